// KorAp2MApproximationParameters: the approximation settings of the
// modelling-layer operators. They are the geometry operators' approximation
// options (tolerances, orders, segments, continuity, transition tolerances),
// so the product's approximation mapper fills them with the same code.
#pragma once

#include "KorGtApproximationOptions.h"
#include "KorModellingExport.h"

class KOR_MODELLING_API KorAp2MApproximationParameters : public KorGtApproximationOptions {
 public:
  KorAp2MApproximationParameters() = default;
  KorAp2MApproximationParameters(const KorAp2MApproximationParameters&) = default;
  KorAp2MApproximationParameters& operator=(const KorAp2MApproximationParameters&) = default;
  ~KorAp2MApproximationParameters() override;
};
