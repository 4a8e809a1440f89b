// BLXCLADiagFlatRegionDisc: the input/output class of the diag flat region disc operator: its inputs
// and outputs with their defaults (the comments give them), and the input
// test before a run (Check).
#pragma once

#include "BLXBody.h"
#include "BLXIDiagFlatRegionDiscOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLADiagFlatRegionDisc : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLADiagFlatRegionDisc)
 public:
  ~BLXCLADiagFlatRegionDisc() override;

  // Kept only: the run builds the disc from centre, normal and radius. Default null.
  BLXBody_var& GetDisc() { return disc_; }
  void SetDisc(const BLXBody_var& value) { disc_ = value; }
  // The body whose faces are analysed. Default null.
  BLXBody_var& GetShell() { return shell_; }
  void SetShell(const BLXBody_var& value) { shell_ = value; }
  // Output: absolute vertex values of the disc mesh (1-based).
  DRXRawColldouble& GetVertexFlatAngles() { return angles_; }
  void SetVertexFlatAngles(DRXRawColldouble& value) { angles_ = value; }
  // Centre of the disc. Default the origin.
  DRXMathPoint GetDiscCenter() { return centre_; }
  void SetDiscCenter(const DRXMathPoint& value) { centre_ = value; }
  // Output: the direction of least curvature. Default the x axis.
  DRXMathDirection GetDirection() { return direction_; }
  void SetDirection(const DRXMathDirection& value) { direction_ = value; }
  // Normal of the disc. Default the z axis.
  DRXMathDirection GetDiscNormal() { return normal_; }
  void SetDiscNormal(const DRXMathDirection& value) { normal_ = value; }
  // Radius of the disc. Default 10.
  double GetDiscRadius() { return radius_; }
  void SetDiscRadius(double value) { radius_ = value; }
  // The deviation the analysis tolerates. Default 0.1.
  double GetDistance() { return distance_; }
  void SetDistance(double value) { distance_ = value; }
  // Output: the largest distance found. Default 0.
  double GetMaxDistance() { return maxDistance_; }
  void SetMaxDistance(double value) { maxDistance_ = value; }
  // Isoparametric steps of the disc's tessellation in u. Default 10.
  int GetIsoStepsU() { return stepsU_; }
  void SetIsoStepsU(int value) { stepsU_ = value; }
  // Isoparametric steps of the disc's tessellation in v. Default 10.
  int GetIsoStepsV() { return stepsV_; }
  void SetIsoStepsV(int value) { stepsV_ = value; }

  // 0, or 2 (BLXOperatorState::UnusableInput) when the disc cannot be built:
  // a radius that is not above 0 (or not finite), a centre or normal that is not
  // finite or a null normal, fewer than 1 isoparametric step in u or v.
  int Check() const;

 protected:
  BLXCLADiagFlatRegionDisc();

 private:
  BLXBody_var disc_;
  BLXBody_var shell_;
  DRXRawColldouble angles_;
  DRXMathPoint centre_;
  DRXMathDirection direction_;
  DRXMathDirection normal_;
  double radius_;
  double distance_;
  double maxDistance_;
  int stepsU_;
  int stepsV_;
};
