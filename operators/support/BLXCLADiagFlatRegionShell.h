// BLXCLADiagFlatRegionShell: the input/output class of the diag flat region shell operator: its inputs
// and outputs with their defaults (the comments give them), and the input
// test before a run (Check).
#pragma once

#include "BLXBody.h"
#include "BLXIDiagFlatRegionShellOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLADiagFlatRegionShell : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLADiagFlatRegionShell)
 public:
  ~BLXCLADiagFlatRegionShell() override;

  // The body whose shells are analysed. Default null.
  BLXBody_var& GetShell() { return shell_; }
  void SetShell(const BLXBody_var& value) { shell_ = value; }
  // Output: absolute vertex values of all meshes, mesh after mesh.
  DRXRawColldouble& GetVertexFlatAngles() { return angles_; }
  void SetVertexFlatAngles(DRXRawColldouble& value) { angles_ = value; }
  // Output: the number of vertices of each mesh, in mesh order.
  DRXRawCollint& GetVertexFlatAnglesPerMesh() { return perMesh_; }
  void SetVertexFlatAnglesPerMesh(DRXRawCollint& value) { perMesh_ = value; }
  // Non-zero: the tessellation also limits the edge length. Default 0.
  unsigned char GetTesselationLengthEnabled() { return lengthEnabled_; }
  void SetTesselationLengthEnabled(unsigned char value) { lengthEnabled_ = value; }
  // 0 also asks the tessellation for normals; 1 the analysis' type 0, any other its type 1. Default 0.
  BLXIDiagFlatRegionShellOperator::FlatRegionTypeValues GetFlatRegionType() { return type_; }
  void SetFlatRegionType(BLXIDiagFlatRegionShellOperator::FlatRegionTypeValues value) { type_ = value; }
  // Edge length of the tessellation (used when enabled and above 0). Default 10.
  double GetTesselationLength() { return tessellationLength_; }
  void SetTesselationLength(double value) { tessellationLength_ = value; }
  // Absolute tolerance of the tessellation. Default 0.1.
  double GetTolerance() { return tolerance_; }
  void SetTolerance(double value) { tolerance_ = value; }
  // The test length L. Default 100.
  double GetLength() { return length_; }
  void SetLength(double value) { length_ = value; }
  // The test distance d. Default 1.
  double GetDistance() { return distance_; }
  void SetDistance(double value) { distance_ = value; }
  // Output: faces whose tessellation failed. Default 0.
  int GetNumberOfIgnoredFaces() { return ignored_; }
  void SetNumberOfIgnoredFaces(int value) { ignored_ = value; }

  // 0, or 1 (BLXOperatorState::NoInput) when the body to analyse is missing or
  // was disposed of. The run itself tests only for a missing body (1).
  int Check() const;

 protected:
  BLXCLADiagFlatRegionShell();

 private:
  BLXBody_var shell_;
  DRXRawColldouble angles_;
  DRXRawCollint perMesh_;
  unsigned char lengthEnabled_;
  BLXIDiagFlatRegionShellOperator::FlatRegionTypeValues type_;
  double tessellationLength_;
  double tolerance_;
  double length_;
  double distance_;
  int ignored_;
};
