// Tests of the result-quality mapper: what a kernel operator achieved into
// the product's quality record, and the product's check on it.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "BLXApproximationParameters.h"
#include "BLXMapOperatorResultQualities.h"
#include "KorGtOperatorResultQualities.h"

namespace {

// A default-constructed kernel record knows none of its values. Each must come out with its check
// switched off, because a placeholder compared with a limit could report a violation that never
// happened.
TEST(MapOperatorResultQualities, UnknownKernelValuesStayUnchecked) {
  const KorGtOperatorResultQualities nothing;
  const BLXMapOperatorResultQualities mapped(nothing);
  EXPECT_FALSE(mapped.GetCheckDeviationEnabled());
  EXPECT_FALSE(mapped.GetCheckG1DeviationEnabled());
  EXPECT_FALSE(mapped.GetCheckMinOrderUEnabled());
  EXPECT_FALSE(mapped.GetCheckMaxOrderVEnabled());
  EXPECT_FALSE(mapped.GetCheckMinSegmentsUEnabled());
  EXPECT_FALSE(mapped.GetCheckMaxSegmentsVEnabled());
  EXPECT_FALSE(mapped.GetCheckCurveReparametrizationEnabled());
  // Nothing to check: no violation whatever the limits.
  BLXApproximationParameters limits;
  limits.SetApproxEnabled(true);
  // So tight that practically any real deviation would exceed it; the result 0 therefore shows
  // that the unknown deviation was skipped.
  limits.SetTolerance(1e-12);
  DRXListValDRXUnicodeString arguments;
  EXPECT_EQ(mapped.check(limits, arguments), 0);
}

TEST(MapOperatorResultQualities, KnownKernelValuesAreCopiedAndChecked) {
  KorGtOperatorResultQualities kernel;
  kernel.set_g0_deviation(0.004);
  kernel.set_g1_deviation(0.01);
  // The arguments are minimum U, maximum U, minimum V, maximum V, as the getters below confirm.
  // The four numbers differ, here and for the segments, so a mix-up of bound or direction shows.
  kernel.set_orders(4, 6, 3, 5);
  kernel.set_segments(2, 7, 1, 9);
  kernel.set_curve_reparametrization(true);
  const BLXMapOperatorResultQualities mapped(kernel);
  EXPECT_TRUE(mapped.GetCheckDeviationEnabled());
  EXPECT_EQ(mapped.GetResultDeviation(), 0.004);
  EXPECT_TRUE(mapped.GetCheckG1DeviationEnabled());
  EXPECT_EQ(mapped.GetResultG1Deviation(), 0.01);
  EXPECT_EQ(mapped.GetResultMinOrderU(), 4);
  EXPECT_EQ(mapped.GetResultMaxOrderU(), 6);
  EXPECT_EQ(mapped.GetResultMinOrderV(), 3);
  EXPECT_EQ(mapped.GetResultMaxOrderV(), 5);
  EXPECT_EQ(mapped.GetResultMinNumOfSegmentsU(), 2);
  EXPECT_EQ(mapped.GetResultMaxNumOfSegmentsU(), 7);
  EXPECT_EQ(mapped.GetResultMinNumOfSegmentsV(), 1);
  EXPECT_EQ(mapped.GetResultMaxNumOfSegmentsV(), 9);
  // Two separate facts: the first says that the value is known and may be checked, the second is
  // the value itself.
  EXPECT_TRUE(mapped.GetCheckCurveReparametrizationEnabled());
  EXPECT_TRUE(mapped.GetCurveReparametrization());
}

// The product check on mapped kernel values: one row per limit.
struct QualityCase {
  const char* name;
  // Applied on top of the base limits set in the test, so a row can replace the tolerance 0.01
  // given there.
  std::function<void(BLXApproximationParameters&)> limits;
  // The code that check returns, 0 when no limit is violated.
  int expected;
};
void PrintTo(const QualityCase& c, std::ostream* os) {
  *os << c.name;
}
class MappedQualityCheck : public ::testing::TestWithParam<QualityCase> {};

// The base values pass: deviation 0.004 is under 0.01, and no orders or segment counts are
// limited. Each row changes one limit at most, so the code returned belongs to that limit.
TEST_P(MappedQualityCheck, GivesTheFirstViolatedLimit) {
  KorGtOperatorResultQualities kernel;
  kernel.set_g0_deviation(0.004);
  kernel.set_orders(4, 4, 4, 4);
  kernel.set_segments(3, 3, 5, 5);
  BLXApproximationParameters limits;
  limits.SetApproxEnabled(true);
  limits.SetTolerance(0.01);
  GetParam().limits(limits);
  DRXListValDRXUnicodeString arguments;
  EXPECT_EQ(BLXMapOperatorResultQualities(kernel).check(limits, arguments), GetParam().expected);
}

// The kernel result has order 4 in both directions, 3 segments in U and 5 in V. A minimum fails
// when it lies above the result, such as order 5 over 4 giving 22, and a maximum when it lies
// below, such as 2 segments under 3 giving 28.
INSTANTIATE_TEST_SUITE_P(
    Table, MappedQualityCheck,
    ::testing::Values(
        QualityCase{"WithinEveryLimit", [](BLXApproximationParameters&) {}, 0},
        QualityCase{"DeviationEqualToTolerance", [](BLXApproximationParameters& p) { p.SetTolerance(0.004); }, 0},
        QualityCase{"ToleranceTighterThanDeviation", [](BLXApproximationParameters& p) { p.SetTolerance(0.001); }, 21},
        QualityCase{"MinOrderUAboveResult", [](BLXApproximationParameters& p) { p.SetMinOrderU(5); }, 22},
        QualityCase{"MaxOrderVBelowResult", [](BLXApproximationParameters& p) { p.SetMaxOrderV(3); }, 25},
        QualityCase{"MinSegmentsVAboveResult", [](BLXApproximationParameters& p) { p.SetMinSegmentsV(6); }, 27},
        QualityCase{"MaxSegmentsUBelowResult", [](BLXApproximationParameters& p) { p.SetMaxSegmentsU(2); }, 28}),
    [](const ::testing::TestParamInfo<QualityCase>& info) { return std::string(info.param.name); });

}  // namespace
