// BLXCLADiagHeadImpact: the input/output class of the diag head impact operator: its inputs
// and outputs with their defaults (the comments give them), and the input
// test before a run (Check).
#pragma once

#include "BLXBody.h"
#include "BLXIDiagHeadImpactOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLADiagHeadImpact : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLADiagHeadImpact)
 public:
  ~BLXCLADiagHeadImpact() override;

  // The body to analyse (its shells). Default null.
  BLXBody_var& GetObjectW() { return object_; }
  void SetObject(const BLXBody_var& value) { object_ = value; }
  // Bodies whose faces are obstacles at their own distance. Default empty.
  DRXListValBLXBody_var& GetSeparateObjects() { return separate_; }
  void SetSeparateObjects(const DRXListValBLXBody_var& value) { separate_ = value; }
  // Bodies whose faces the head meets through a layer of their own thickness. Default empty.
  DRXListValBLXBody_var& GetIndividualObjects() { return individual_; }
  void SetIndividualObjects(const DRXListValBLXBody_var& value) { individual_ = value; }
  // Non-zero: the tessellation also limits the edge length. Default 0.
  unsigned char GetLengthEnabled() { return lengthEnabled_; }
  void SetLengthEnabled(unsigned char value) { lengthEnabled_ = value; }
  // Kept only. Default 0.
  unsigned char GetSeparateParamEnabled() { return separateEnabled_; }
  void SetSeparateParamEnabled(unsigned char value) { separateEnabled_ = value; }
  // Kept only. Default 0.
  unsigned char GetIndividualParamEnabled() { return individualEnabled_; }
  void SetIndividualParamEnabled(unsigned char value) { individualEnabled_ = value; }
  // Edge length of the tessellation (used when enabled and above 0). Default 10.
  double GetLength() { return length_; }
  void SetLength(double value) { length_ = value; }
  // Absolute tolerance of the tessellation. Default 0.1.
  double GetTolerance() { return tolerance_; }
  void SetTolerance(double value) { tolerance_ = value; }
  // Ball radius. Default 80.
  double GetRadius() { return radius_; }
  void SetRadius(double value) { radius_ = value; }
  // Vertices curved more sharply are counted by the analysis. Default 10.
  double GetCurvatureRadius() { return curvatureRadius_; }
  void SetCurvatureRadius(double value) { curvatureRadius_ = value; }
  // Kept only: the run passes the range (-100, 100). Default 100.
  double GetCurvatureRange() { return curvatureRange_; }
  void SetCurvatureRange(double value) { curvatureRange_ = value; }
  // One distance per separate body (1-based, same order). Default empty.
  DRXRawColldouble& GetSeparateParams() { return separateParams_; }
  void SetSeparateParams(DRXRawColldouble& value) { separateParams_ = value; }
  // One thickness per individual body (1-based, same order). Default empty.
  DRXRawColldouble& GetIndividualParams() { return individualParams_; }
  void SetIndividualParams(DRXRawColldouble& value) { individualParams_ = value; }
  // Output: the vertex values of all meshes, mesh after mesh.
  DRXRawColldouble& GetVertexCurvatures() { return curvatures_; }
  void SetVertexCurvatures(DRXRawColldouble& value) { curvatures_ = value; }
  // Output: the number of vertices of each mesh, in mesh order.
  DRXRawCollint& GetVertexCurvaturesPerMesh() { return perMesh_; }
  void SetVertexCurvaturesPerMesh(DRXRawCollint& value) { perMesh_ = value; }
  // One flag per shell-normal foot point (1-based); -1 marks an inverted shell.
  DRXRawCollint& GetInvertNormalFlags() { return invertFlags_; }
  void SetInvertNormalFlags(DRXRawCollint& value) { invertFlags_ = value; }
  // One flag per individual body; 1 inverted, a missing flag not inverted.
  DRXRawCollint& GetInvertIndividualNormalFlags() { return invertIndividual_; }
  void SetInvertIndividualNormalFlags(DRXRawCollint& value) { invertIndividual_ = value; }
  // One flag per separate body; 1 inverted, a missing flag not inverted.
  DRXRawCollint& GetInvertSeparateNormalFlags() { return invertSeparate_; }
  void SetInvertSeparateNormalFlags(DRXRawCollint& value) { invertSeparate_ = value; }
  // Points on the analysed shells, each paired with the invert flag at its position.
  DRXListValDRXMathPoint& GetShellNormalFootPoints() { return footPoints_; }
  void SetShellNormalFootPoints(DRXListValDRXMathPoint& value) { footPoints_ = value; }
  // Output: faces whose tessellation failed. Default 0.
  int GetNumberOfIgnoredFaces() { return ignored_; }
  void SetNumberOfIgnoredFaces(int value) { ignored_ = value; }

  // 0, or 2 (BLXOperatorState::UnusableInput) when the body to analyse is missing
  // or was disposed of. The run itself tests only for a missing body (2).
  int Check() const;

 protected:
  BLXCLADiagHeadImpact();

 private:
  BLXBody_var object_;
  DRXListValBLXBody_var separate_;
  DRXListValBLXBody_var individual_;
  unsigned char lengthEnabled_;
  unsigned char separateEnabled_;
  unsigned char individualEnabled_;
  double length_;
  double tolerance_;
  double radius_;
  double curvatureRadius_;
  double curvatureRange_;
  DRXRawColldouble separateParams_;
  DRXRawColldouble individualParams_;
  DRXRawColldouble curvatures_;
  DRXRawCollint perMesh_;
  DRXRawCollint invertFlags_;
  DRXRawCollint invertIndividual_;
  DRXRawCollint invertSeparate_;
  DRXListValDRXMathPoint footPoints_;
  int ignored_;
};
