// The sweep input/output class.
#include "BLXCLASweep.h"

// Hands the four deviation records in and out as whole triples of maximum, values and positions.
// The getters share one helper that fills the caller's two lists and returns the maximum, while
// each setter replaces its own record and leaves the other three alone.
DRX_IMPLEMENT_CLASS(BLXCLASweep, BLXTopOperator)

BLXCLASweep::BLXCLASweep() = default;
BLXCLASweep::~BLXCLASweep() = default;

namespace {
// Overwrites both output lists, so earlier contents are lost even when the stored lists are empty.
// The maximum is passed through as stored and is not computed from the values.
double Read(double maximum, const DRXRawColldouble& storedValues, const DRXListValDRXMathPoint& storedPositions,
            DRXRawColldouble& values, DRXListValDRXMathPoint& positions) {
  values = storedValues;
  positions = storedPositions;
  return maximum;
}
}  // namespace

// Before the first matching setter call this returns -1.0 and leaves both of the caller's lists
// empty.
double BLXCLASweep::GetDeviationGuide(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const {
  return Read(guideDeviation_.maximum, guideDeviation_.values, guideDeviation_.positions, values, positions);
}
double BLXCLASweep::GetDeviationProfile(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const {
  return Read(profileDeviation_.maximum, profileDeviation_.values, profileDeviation_.positions, values, positions);
}
double BLXCLASweep::GetDeviationGuide2(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const {
  return Read(guide2Deviation_.maximum, guide2Deviation_.values, guide2Deviation_.positions, values, positions);
}
double BLXCLASweep::GetDeviationSurface(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const {
  return Read(surfaceDeviation_.maximum, surfaceDeviation_.values, surfaceDeviation_.positions, values, positions);
}

void BLXCLASweep::SetDeviationProfile(double maximum, const DRXRawColldouble& values,
                                      const DRXListValDRXMathPoint& positions) {
  // The braces fill the record in its declaration order: maximum, values, positions. All three are
  // replaced together, so no part of an earlier result stays behind.
  profileDeviation_ = {maximum, values, positions};
}
void BLXCLASweep::SetDeviationGuide(double maximum, const DRXRawColldouble& values,
                                    const DRXListValDRXMathPoint& positions) {
  guideDeviation_ = {maximum, values, positions};
}
void BLXCLASweep::SetDeviationGuide2(double maximum, const DRXRawColldouble& values,
                                     const DRXListValDRXMathPoint& positions) {
  guide2Deviation_ = {maximum, values, positions};
}
void BLXCLASweep::SetDeviationSurface(double maximum, const DRXRawColldouble& values,
                                      const DRXListValDRXMathPoint& positions) {
  surfaceDeviation_ = {maximum, values, positions};
}
