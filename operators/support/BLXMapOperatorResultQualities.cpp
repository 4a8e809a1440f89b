// The result-quality record made from a kernel operator's achieved qualities.
#include "BLXMapOperatorResultQualities.h"

#include "KorGtOperatorResultQualities.h"

// Copies the achieved qualities from the kernel's record into the product's through the inherited
// setters, once, at construction. Each group is read only after its has_ query confirms it, so an
// unknown value is never set.
BLXMapOperatorResultQualities::BLXMapOperatorResultQualities(const KorGtOperatorResultQualities& qualities) {
  if (qualities.has_g0_deviation()) SetResultDeviation(qualities.get_g0_deviation());
  if (qualities.has_g1_deviation()) SetResultG1Deviation(qualities.get_g1_deviation());
  // One query covers all four orders, and another all four segment counts, so each group is set
  // whole or not at all.
  if (qualities.has_orders()) {
    SetResultMinOrderU(qualities.get_min_order_u());
    SetResultMaxOrderU(qualities.get_max_order_u());
    SetResultMinOrderV(qualities.get_min_order_v());
    SetResultMaxOrderV(qualities.get_max_order_v());
  }
  if (qualities.has_segments()) {
    SetResultMinNumOfSegmentsU(qualities.get_min_segments_u());
    SetResultMaxNumOfSegmentsU(qualities.get_max_segments_u());
    SetResultMinNumOfSegmentsV(qualities.get_min_segments_v());
    SetResultMaxNumOfSegmentsV(qualities.get_max_segments_v());
  }
  if (qualities.has_curve_reparametrization()) SetCurveReparametrization(qualities.get_curve_reparametrization());
}

BLXMapOperatorResultQualities::~BLXMapOperatorResultQualities() = default;
