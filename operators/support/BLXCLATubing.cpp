// The tubing input/output class.
#include "BLXCLATubing.h"

// Keeps the flags for additional curves, the two deviation results and the optional local plane. A
// deviation is written as one record through a protected setter and read back by copy, with the
// lists in the reference arguments and the maximum as the return value. Until a setter runs, that
// maximum is -1.0 and both lists are empty.
DRX_IMPLEMENT_CLASS(BLXCLATubing, BLXTopOperator)

BLXCLATubing::BLXCLATubing() = default;
BLXCLATubing::~BLXCLATubing() = default;

void BLXCLATubing::SetAdditionalCurveCreationFlag(AdditionalResult kind, unsigned char flag) {
  const int k = static_cast<int>(kind);
  if (k >= 0 && k < 4) additional_[k] = flag;
}

unsigned char BLXCLATubing::GetAdditionalCurveCreationFlag(AdditionalResult kind) const {
  const int k = static_cast<int>(kind);
  return k >= 0 && k < 4 ? additional_[k] : 0;
}

double BLXCLATubing::GetDeviationCircular(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const {
  values = circular_.values;
  positions = circular_.positions;
  return circular_.maximum;
}

double BLXCLATubing::GetDeviationReference(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const {
  values = reference_.values;
  positions = reference_.positions;
  return reference_.maximum;
}

void BLXCLATubing::SetDeviationCircular(double maximum, const DRXRawColldouble& values,
                                        const DRXListValDRXMathPoint& positions) {
  circular_ = {maximum, values, positions};
}

void BLXCLATubing::SetDeviationReference(double maximum, const DRXRawColldouble& values,
                                         const DRXListValDRXMathPoint& positions) {
  reference_ = {maximum, values, positions};
}

void BLXCLATubing::SetLocalPlane(const DRXMathPlane* plane) {
  // The copy is built before reset deletes the old plane, so the pointer from GetLocalPlane may
  // itself be passed in.
  localPlane_.reset(plane ? new DRXMathPlane(*plane) : nullptr);
}
