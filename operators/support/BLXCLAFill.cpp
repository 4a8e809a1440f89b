// The fill input/output class.
#include "BLXCLAFill.h"

// Hands the point and angle deviations over as sets of maximum, values and positions, which the
// protected setters store and the virtual getters read back.
DRX_IMPLEMENT_CLASS(BLXCLAFill, BLXTopOperator)

BLXCLAFill::BLXCLAFill() = default;
BLXCLAFill::~BLXCLAFill() = default;

// Both lists are overwritten, whatever they held. Before the first SetPointDeviation the result is
// -1.0 with empty lists, so a negative maximum means nothing was stored.
double BLXCLAFill::GetPointDeviation(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) {
  values = pointValues_;
  positions = pointPositions_;
  return pointMax_;
}

double BLXCLAFill::GetAngleDeviation(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) {
  values = angleValues_;
  positions = anglePositions_;
  return angleMax_;
}

void BLXCLAFill::SetPointDeviation(double maximum, const DRXRawColldouble& values,
                                   const DRXListValDRXMathPoint& positions) {
  pointMax_ = maximum;
  pointValues_ = values;
  pointPositions_ = positions;
}

void BLXCLAFill::SetAngleDeviation(double maximum, const DRXRawColldouble& values,
                                   const DRXListValDRXMathPoint& positions) {
  angleMax_ = maximum;
  angleValues_ = values;
  anglePositions_ = positions;
}
