// The modelling-layer operator base and its approximation settings.
#include "KorBaseOperator.h"

// Keeps the settings modelling operators share and picks the tolerance for their results: the
// user's deviation tolerance when approximation and its use are both on, otherwise the library
// default.
KorAp2MApproximationParameters::~KorAp2MApproximationParameters() = default;

KorBaseOperator::KorBaseOperator(int level, int mode, KorObjectDependency* recorder, KorBtContainer* result,
                                 KorBtContainer* temporary)
    : level_(level), mode_(mode), recorder_(recorder), result_(result), temporary_(temporary) {}

KorBaseOperator::~KorBaseOperator() = default;

double KorBaseOperator::result_tolerance() const {
  if (!approximation_enabled_ || !approximation_.use_deviation_tolerance())
    return KorGtApproximationOptions::default_tolerance();
  const double tolerance = approximation_.get_tolerance();
  // Zero, negative and NaN tolerances all fail this comparison and give the default.
  return tolerance > 0.0 ? tolerance : KorGtApproximationOptions::default_tolerance();
}
