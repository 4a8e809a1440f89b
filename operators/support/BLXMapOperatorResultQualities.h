// BLXMapOperatorResultQualities: the result-quality record of the product
// (BLXOperatorResultQualities) made from what a kernel operator achieved
// (KorGtOperatorResultQualities), for BLXTopOperator::CheckOperatorResultQualities.
//
// Only the values the kernel knows are set (and so checked): the G0 and G1
// deviations, the smallest and largest orders and segment counts in u and v,
// and whether curves were reparametrized. An unknown value keeps its check
// off. The kernel's u and v are the product's U and V.
#pragma once

#include "BLXOperatorResultQualities.h"
#include "BLXOperatorSupportExport.h"

class KorGtOperatorResultQualities;

class BLX_OPERATOR_SUPPORT_API BLXMapOperatorResultQualities : public BLXOperatorResultQualities {
 public:
  explicit BLXMapOperatorResultQualities(const KorGtOperatorResultQualities& qualities);
  ~BLXMapOperatorResultQualities() override;
};
