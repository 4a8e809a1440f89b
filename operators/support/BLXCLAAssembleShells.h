// BLXCLAAssembleShells: the input/output class of the assemble-shells
// operator: the input bodies, the model resolution, the non-manifold
// permissions and the outputs (number of result shells, one foot point and
// normal per shell, non-manifold positions, input spec indices); and the
// host body's pass-through query.
#pragma once

#include "BLXBody.h"
#include "BLXIAssembleShellsOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// The pass-through query of a host body: true for a body with kernel content
// that holds at least one shell and all of whose shells are closed (such a
// body needs no sewing and goes to the result as it is).
BLX_OPERATOR_SUPPORT_API bool BLXIsPassThroughBody(const BLXBody* body);

class BLX_OPERATOR_SUPPORT_API BLXCLAAssembleShells : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAAssembleShells)
 public:
  // Model resolution when none is set.
  static constexpr double kDefaultModelResolution = 0.001;

  ~BLXCLAAssembleShells() override;

  DRXListValBLXBody_var& GetSurfaces() { return surfaces_; }
  void SetSurfaces(const DRXListValBLXBody_var& bodies) { surfaces_ = bodies; }
  double GetModelResolution() { return resolution_; }
  void SetModelResolution(double resolution) { resolution_ = resolution; }
  unsigned char GetEdgesNonManifoldPermitted() { return nmEdges_; }
  void SetEdgesNonManifoldPermitted(unsigned char permitted) { nmEdges_ = permitted; }
  unsigned char GetVerticesNonManifoldPermitted() { return nmVertices_; }
  void SetVerticesNonManifoldPermitted(unsigned char permitted) { nmVertices_ = permitted; }
  // Held only. Default 3.
  int GetNumberOfCheckPoints() { return checkPoints_; }
  void SetNumberOfCheckPoints(int count) { checkPoints_ = count; }
  int GetNumberOfResultShells() { return resultShells_; }
  void SetNumberOfResultShells(int count) { resultShells_ = count; }
  DRXListValDRXMathPoint& GetShellNormalFootPoints() { return footPoints_; }
  void SetShellNormalFootPoints(const DRXListValDRXMathPoint& points) { footPoints_ = points; }
  DRXListValDRXMathDirection& GetShellNormalDirections() { return directions_; }
  void SetShellNormalDirections(const DRXListValDRXMathDirection& directions) { directions_ = directions; }
  DRXListValDRXMathPoint& GetNonManifoldPositions() { return nonManifold_; }
  void SetNonManifoldPositions(const DRXListValDRXMathPoint& points) { nonManifold_ = points; }
  DRXRawCollint& GetInputSpecIndicesPointer() { return indicesPointer_; }
  void SetInputSpecIndicesPointer(const DRXRawCollint& pointer) { indicesPointer_ = pointer; }
  DRXRawCollint& GetInputSpecIndices() { return indices_; }
  void SetInputSpecIndices(const DRXRawCollint& indices) { indices_ = indices; }

  // 0; 2 for a model resolution that is not positive or not finite. The run
  // of the plug-in does not call it (the kernel refuses such a resolution).
  int Check() const;

 protected:
  BLXCLAAssembleShells();

 private:
  DRXListValBLXBody_var surfaces_;
  double resolution_ = kDefaultModelResolution;
  unsigned char nmEdges_ = 0;
  unsigned char nmVertices_ = 0;
  int checkPoints_ = 3;
  int resultShells_ = 0;
  DRXListValDRXMathPoint footPoints_;
  DRXListValDRXMathDirection directions_;
  DRXListValDRXMathPoint nonManifold_;
  DRXRawCollint indicesPointer_;
  DRXRawCollint indices_;
};
