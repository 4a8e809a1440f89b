// BLXIReductionOperator: operation interface of the reduction operation
// (interface identifier IID_BLXIReductionOperator, component CLSID_BLXFactoryAccessKorReduction;
// served by the operator module BLXCLAKorReduction), and its tie template
// TIEBLXIReductionOperator, the view that forwards every method to the
// same-named method of the operator object.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class DRXMathPoint;

class BLX_OPERATOR_TOP_ITF_API BLXIReductionOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIReductionOperator)

 public:
  // Takes a copy of the one face or edge of the body to reduce; the state code.
  virtual int PrepareEntity() = 0;
  // Lets the prepared entity go and zeroes the counts; 0.
  virtual int ReleaseEntity() = 0;

  virtual void SetBodyToReduce(BLXBody_var& body) = 0;
  virtual BLXBody_var& GetBodyToReduce() = 0;
  virtual void SetMaximumDeviation(double deviation) = 0;
  virtual double GetMaximumDeviation() = 0;
  // Radians: breakpoints where the geometry bends by at least this much stay.
  virtual void SetMinimumBendAngle(double angle) = 0;
  virtual double GetMinimumBendAngle() = 0;
  // Only 1 keeps the segments.
  virtual void SetSegmentPreservationFlag(unsigned char flag) = 0;
  virtual unsigned char GetSegmentPreservationFlag() = 0;

  // Outputs of the last run that produced a result.
  virtual void GetDeviation(DRXMathPoint& position, double& value) = 0;
  virtual void GetNumberOfControlPoints(int& before, int& after) = 0;
  virtual void GetNumberOfSegments(int& beforeU, int& beforeV, int& afterU, int& afterV) = 0;
};
DRX_DECLARE_HANDLE(BLXIReductionOperator)

// The operation-interface view of an operator object of class Impl.
template <class Impl>
class TIEBLXIReductionOperator : public DRXExtension<BLXIReductionOperator> {
 public:
  using DRXExtension<BLXIReductionOperator>::DRXExtension;

  int PrepareEntity() override { return Impl_()->PrepareEntity(); }
  int ReleaseEntity() override { return Impl_()->ReleaseEntity(); }
  void SetBodyToReduce(BLXBody_var& body) override { Impl_()->SetBodyToReduce(body); }
  BLXBody_var& GetBodyToReduce() override { return Impl_()->GetBodyToReduce(); }
  void SetMaximumDeviation(double deviation) override { Impl_()->SetMaximumDeviation(deviation); }
  double GetMaximumDeviation() override { return Impl_()->GetMaximumDeviation(); }
  void SetMinimumBendAngle(double angle) override { Impl_()->SetMinimumBendAngle(angle); }
  double GetMinimumBendAngle() override { return Impl_()->GetMinimumBendAngle(); }
  void SetSegmentPreservationFlag(unsigned char flag) override { Impl_()->SetSegmentPreservationFlag(flag); }
  unsigned char GetSegmentPreservationFlag() override { return Impl_()->GetSegmentPreservationFlag(); }
  void GetDeviation(DRXMathPoint& position, double& value) override { Impl_()->GetDeviation(position, value); }
  void GetNumberOfControlPoints(int& before, int& after) override { Impl_()->GetNumberOfControlPoints(before, after); }
  void GetNumberOfSegments(int& beforeU, int& beforeV, int& afterU, int& afterV) override {
    Impl_()->GetNumberOfSegments(beforeU, beforeV, afterU, afterV);
  }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
