// BLXCLAPatchFromPatches: the input/output class of the patch-from-patches
// operator: the prepared surfaces, the four corner bodies, the G0 tolerance
// (default 0.1), the G1 angle tolerance (default 0.02618 rad), the G0
// extension factor of the corner search (default 50), and the surface and
// boundary deviations with their positions (outputs; 0.0 and the origin until
// a run writes them). Its operator identifier is "BLXCLAPatchFromPatches",
// which the plug-in keeps.
#pragma once

#include "BLXBody.h"
#include "BLXIPatchFromPatchesOperator.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXMath.h"
#include "DRXString.h"

class BLX_OPERATOR_SUPPORT_API BLXCLAPatchFromPatches : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAPatchFromPatches)
 public:
  ~BLXCLAPatchFromPatches() override;

  // The same pointer for every object.
  const DRXString* GetOperatorId() override;

  BLXBody_var& GetPrepareSurfaces() { return surfaces_; }
  void SetPrepareSurfaces(const BLXBody_var& body) { surfaces_ = body; }
  BLXBody_var& GetPatchCorner1() { return corners_[0]; }
  void SetPatchCorner1(const BLXBody_var& body) { corners_[0] = body; }
  BLXBody_var& GetPatchCorner2() { return corners_[1]; }
  void SetPatchCorner2(const BLXBody_var& body) { corners_[1] = body; }
  BLXBody_var& GetPatchCorner3() { return corners_[2]; }
  void SetPatchCorner3(const BLXBody_var& body) { corners_[2] = body; }
  BLXBody_var& GetPatchCorner4() { return corners_[3]; }
  void SetPatchCorner4(const BLXBody_var& body) { corners_[3] = body; }
  double GetG0ToleranceLength() const { return g0_; }
  void SetG0ToleranceLength(double value) { g0_ = value; }
  double GetG1ToleranceAngle() const { return g1_; }
  void SetG1ToleranceAngle(double value) { g1_ = value; }
  int GetG0ExtensionFactor() const { return extension_; }
  void SetG0ExtensionFactor(int value) { extension_ = value; }
  double GetDeviationSurface() const { return deviationSurface_; }
  void SetDeviationSurface(double value) { deviationSurface_ = value; }
  double GetDeviationBoundary() const { return deviationBoundary_; }
  void SetDeviationBoundary(double value) { deviationBoundary_ = value; }
  const DRXMathPoint& GetDeviationPositionSurface() const { return positionSurface_; }
  void SetDeviationPositionSurface(const DRXMathPoint& p) { positionSurface_ = p; }
  const DRXMathPoint& GetDeviationPositionBoundary() const { return positionBoundary_; }
  void SetDeviationPositionBoundary(const DRXMathPoint& p) { positionBoundary_ = p; }

 protected:
  // The defaults are those of the operator; the plug-in constructs with them.
  explicit BLXCLAPatchFromPatches(double g0 = 0.1, double g1 = 0.02618, int extension = 50,
                                  const BLXBody_var& surfaces = BLXBody_var(),
                                  const BLXBody_var& corner1 = BLXBody_var(),
                                  const BLXBody_var& corner2 = BLXBody_var(),
                                  const BLXBody_var& corner3 = BLXBody_var(),
                                  const BLXBody_var& corner4 = BLXBody_var());

 private:
  BLXBody_var surfaces_;
  BLXBody_var corners_[4];
  double g0_, g1_;
  int extension_;
  double deviationSurface_ = 0.0, deviationBoundary_ = 0.0;
  DRXMathPoint positionSurface_, positionBoundary_;
};
