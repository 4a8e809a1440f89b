// BLXCLAReduction: the input/output class of the reduction operator: the body
// whose one face or edge is reduced, the maximum deviation, the minimum bend
// angle and the segment preservation flag, with their defaults, and the input
// test (Check). PrepareEntity, ReleaseEntity and the three output getters are
// the operator's to override (here they prepare nothing and report zero).
#pragma once

#include "BLXBody.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLAReduction : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAReduction)
 public:
  ~BLXCLAReduction() override;

  // Default null.
  void SetBodyToReduce(BLXBody_var& body) { body_ = body; }
  BLXBody_var& GetBodyToReduce() { return body_; }
  // Model units; default 0.001.
  void SetMaximumDeviation(double deviation) { maxDeviation_ = deviation; }
  double GetMaximumDeviation() const { return maxDeviation_; }
  // Radians; default 0 (no breakpoint is protected).
  void SetMinimumBendAngle(double angle) { bendAngle_ = angle; }
  double GetMinimumBendAngle() const { return bendAngle_; }
  // Only 1 keeps the segments; default 0.
  void SetSegmentPreservationFlag(unsigned char flag) { preserve_ = flag; }
  unsigned char GetSegmentPreservationFlag() const { return preserve_; }

  virtual int PrepareEntity();
  virtual int ReleaseEntity();
  virtual void GetDeviation(DRXMathPoint& position, double& value);
  virtual void GetNumberOfControlPoints(int& before, int& after);
  virtual void GetNumberOfSegments(int& beforeU, int& beforeV, int& afterU, int& afterV);

  // 0, or 2 when the body is missing or was disposed of, or the maximum
  // deviation or the bend angle is negative or not finite.
  int Check() const;

 protected:
  BLXCLAReduction();

 private:
  BLXBody_var body_;
  double maxDeviation_;
  double bendAngle_;
  unsigned char preserve_;
};
