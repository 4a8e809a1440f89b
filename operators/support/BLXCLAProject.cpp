// The project input/output class and its two support functions.
#include "BLXCLAProject.h"

#include <cmath>

#include "KorBtProject.h"

// Carries the settings and results of one projection, and converts arrays and parameters between
// kernel and host types. The setters store whatever they are given, so Check is where bad values
// are caught.
DRX_IMPLEMENT_CLASS(BLXCLAProject, BLXTopOperator)

void BLXCopy::DoubleArray(const KorArray<double>& source, DRXRawColldouble& target) {
  target.Resize(static_cast<int>(source.size()));
  // The host list counts from 1 and the kernel array from 0: with three elements, source[0] lands
  // in target[1] and source[2] in target[3].
  for (std::size_t i = 0; i < source.size(); ++i) target[static_cast<int>(i) + 1] = source[i];
}

void BLXMapReparametrizationParameters(const BLXReparametrizationParameters& p, KorApParameterMappingParameters& m) {
  m.mode = p.GetReparametrizationMode();
  m.each_discont_fix_point = p.GetEachDiscontIsAFixPoint();
  m.tolerance = p.GetApproxTol();
  m.continuity = p.GetContinuity();
  m.algorithm = p.GetAlgorithm();
  m.mapping_type = p.GetMappingType();
  m.parameter_type = p.GetParameterType();
  m.curve_reparametrization = 1;
}

BLXCLAProject::BLXCLAProject() = default;
BLXCLAProject::~BLXCLAProject() = default;

int BLXCLAProject::Check() const {
  if (direction_ == 1) {
    const double x = vector_.GetX(), y = vector_.GetY(), z = vector_.GetZ();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || (x == 0.0 && y == 0.0 && z == 0.0))
      return BLXOperatorState::UnusableInput;
  }
  // The distance counts only while the flag is exactly 1; otherwise a negative one passes.
  if (useMaxDist_ == 1 && (!std::isfinite(maxDist_) || maxDist_ < 0.0)) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
