// Tests of the approximation mapper: the product's approximation parameters
// into a kernel operator's approximation options, and the tolerance it maps
// as the limit the product's quality check holds the result to.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "KorCg.h"
#include "KorGtApproximationOptions.h"
#include "KorGtOperatorResultQualities.h"

namespace {

// Everything the mapper may touch, read back from the options.
struct Snapshot {
  // Enumerations are held as plain int. In order, segments and smoothing the first index 0, 1, 2
  // stands for the dimension and direction pairs (1,0), (2,0), (2,1); the second index of a range
  // is 0 for the minimum and 1 for the maximum.
  bool use_tolerance;
  double tolerance, precision;
  int order[3][2], segments[3][2];
  bool use_smoothing;
  double smoothing[3];
  int continuity, mode, refine, remove, measuring, fusion, transition;
  double g0, g1, g2, g3;

  // Copies each value out through the getters, so a snapshot taken before a mapping call stays as
  // it was while the options object itself is changed.
  explicit Snapshot(const KorGtApproximationOptions& o) {
    use_tolerance = o.use_deviation_tolerance();
    tolerance = o.get_tolerance();
    precision = o.get_precision();
    // Dimension 1 has the single direction 0, dimension 2 has directions 0 and 1. The row number
    // in this table is the first index of the three arrays, so a new pair needs larger arrays and
    // longer loops in ExpectSame as well.
    const int pairs[3][2] = {{1, 0}, {2, 0}, {2, 1}};
    for (int i = 0; i < 3; ++i) {
      o.get_approximation_order(pairs[i][0], pairs[i][1], order[i][0], order[i][1]);
      o.get_segmentation_range(pairs[i][0], pairs[i][1], segments[i][0], segments[i][1]);
      smoothing[i] = o.get_smoothing_factor(pairs[i][0], pairs[i][1]);
    }
    use_smoothing = o.use_smoothing_factor();
    continuity = o.get_geometry_continuity();
    mode = o.get_approximation_mode();
    refine = o.get_refine_strategy();
    remove = o.get_remove_segment_strategy();
    measuring = o.get_number_of_additional_measuring_parameters();
    fusion = o.get_cell_fusion_type();
    transition = o.get_transition_quality();
    g0 = o.get_G0_length_tolerance();
    g1 = o.get_G1_angle_tolerance();
    g2 = o.get_G2_relative_tolerance();
    g3 = o.get_G3_angle_tolerance();
  }
  // Field-wise, so that a failing row names the field.
  friend void ExpectSame(const Snapshot& a, const Snapshot& b) {
    // Being a friend defined inside the struct, this function is found only through its Snapshot
    // arguments. It uses EXPECT and not ASSERT, so one run reports every field that differs.
    // Doubles are compared exactly, because an untouched option must come back bit for bit and not
    // just close.
    EXPECT_EQ(a.use_tolerance, b.use_tolerance);
    EXPECT_EQ(a.tolerance, b.tolerance);
    EXPECT_EQ(a.precision, b.precision);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) {
        // The failure text of the macro shows only the letters i and j, so the indexes are
        // streamed in to tell which pair and which bound differ.
        EXPECT_EQ(a.order[i][j], b.order[i][j]) << "order " << i << "," << j;
        EXPECT_EQ(a.segments[i][j], b.segments[i][j]) << "segments " << i << "," << j;
      }
    EXPECT_EQ(a.use_smoothing, b.use_smoothing);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.smoothing[i], b.smoothing[i]) << i;
    EXPECT_EQ(a.continuity, b.continuity);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.refine, b.refine);
    EXPECT_EQ(a.remove, b.remove);
    EXPECT_EQ(a.measuring, b.measuring);
    EXPECT_EQ(a.fusion, b.fusion);
    EXPECT_EQ(a.transition, b.transition);
    EXPECT_EQ(a.g0, b.g0);
    EXPECT_EQ(a.g1, b.g1);
    EXPECT_EQ(a.g2, b.g2);
    EXPECT_EQ(a.g3, b.g3);
  }
};

// Options that differ from the kernel defaults in every field, so that an
// unmapped field shows.
KorGtApproximationOptions Seeded() {
  KorGtApproximationOptions o;
  // Called with an argument this name sets the flag, called without one it reads it, as in
  // Snapshot. The same holds for use_smoothing_factor.
  o.use_deviation_tolerance(true);
  o.set_tolerance(0.5);
  o.set_precision(0.05);
  // Each pair gets a range of its own, 2 to 3, 3 to 4 and 5 to 6, so a range left over from here
  // can be told from -1, the value of an unset bound.
  o.set_approximation_order(1, 0, 2, 3);
  o.set_approximation_order(2, 0, 3, 4);
  o.set_approximation_order(2, 1, 5, 6);
  o.set_segmentation_range(1, 0, 1, 2);
  o.set_segmentation_range(2, 0, 3, 4);
  o.set_segmentation_range(2, 1, 5, 6);
  o.use_smoothing_factor(true);
  // The loop fills (2,0) and (2,1), the line after it (1,0). Together these are the three factors
  // that Snapshot reads.
  for (int dir = 0; dir < 2; ++dir) o.set_smoothing_factor(2, dir, 0.7);
  o.set_smoothing_factor(1, 0, 0.7);
  o.set_geometry_continuity(KorCg::C3);
  o.set_approximation_mode(KorGt::ACCURACY_BIASED);
  o.set_refine_strategy(KorAp::NO_REFINE);
  o.set_remove_segment_strategy(KorSb::UniformlyDistributedSegments);
  o.set_number_of_additional_measuring_parameters(9);
  o.set_cell_fusion_type(KorAp::EnableCellFusionWithG2Only);
  o.set_transition_quality(KorAp::G_inf);
  // Four different values, so that limits written to the wrong one of G0 to G3 show up in a
  // comparison.
  o.set_G0_length_tolerance(0.9);
  o.set_G1_angle_tolerance(0.8);
  o.set_G2_relative_tolerance(0.7);
  o.set_G3_angle_tolerance(0.6);
  return o;
}

// S_FALSE is a success code, so a caller testing only for failure goes on with the operator's own
// values. That is why the exact code is compared here.
TEST(MapApproximationOptions, ApproximationOffLeavesTheOperatorsOwnValues) {
  BLXApproximationParameters parameters;  // approximation off by default
  // Both values differ from the seeded ones, tolerance 0.5 and segment maxima 2, 4 and 6 for the
  // three pairs, so mapping them in spite of the switch would alter the snapshot.
  parameters.SetTolerance(1e-6);
  parameters.SetMaxSegmentsU(2);
  KorGtApproximationOptions options = Seeded();
  const Snapshot before(options);
  EXPECT_EQ(BLXMapApproximationOptions(parameters, options, 0), S_FALSE);
  ExpectSame(Snapshot(options), before);
  // The second entry point takes no direction and must follow the same rule. The first snapshot
  // still serves, since the call before it changed nothing.
  EXPECT_EQ(BLXMapApproximationParameters(parameters, options), S_FALSE);
  ExpectSame(Snapshot(options), before);
}

TEST(MapApproximationOptions, AnUnknownParameterDirectionChangesNothing) {
  BLXApproximationParameters parameters;
  // Approximation is switched on so that the bad direction is the one reason left for refusing the
  // call.
  parameters.SetApproxEnabled(true);
  KorGtApproximationOptions options = Seeded();
  const Snapshot before(options);
  // Directions 0 and 1 are the valid ones; -1 and 2 lie right beside them. The options are shared
  // by the rounds, so the check after each call also shows that nothing was written before the
  // direction was refused.
  for (int direction : {-1, 2, 7}) {
    EXPECT_EQ(BLXMapApproximationOptions(parameters, options, direction), E_INVALIDARG) << direction;
    ExpectSame(Snapshot(options), before);
  }
}

TEST(MapApproximationOptions, DefaultParametersGiveTheProductDefaults) {
  BLXApproximationParameters parameters;
  parameters.SetApproxEnabled(true);
  KorGtApproximationOptions options = Seeded();
  // Starting from seeded options proves that the defaults are really written: a field the mapper
  // skipped would still hold its seeded value, for example 9 measuring parameters where 1 is
  // expected.
  ASSERT_EQ(BLXMapApproximationOptions(parameters, options, 0), S_OK);
  const Snapshot s(options);
  EXPECT_TRUE(s.use_tolerance);
  EXPECT_EQ(s.tolerance, 1.0);
  EXPECT_EQ(s.precision, 0.001);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      // The seeded ranges must be overwritten with -1. Skipping an unset bound would leave the 2
      // to 6 from Seeded in force as if the user had asked for it.
      EXPECT_EQ(s.order[i][j], -1) << "unset orders stay unset";
      EXPECT_EQ(s.segments[i][j], -1) << "unset segment counts stay unset";
    }
  EXPECT_FALSE(s.use_smoothing);
  // This value does not go through BLXMapContinuityCode, which turns code 2 into C1. The two
  // numberings must not be mixed.
  EXPECT_EQ(s.continuity, KorCg::G1);  // desired continuity 2, passed through
  EXPECT_EQ(s.mode, KorGt::SHAPE_BIASED);
  EXPECT_EQ(s.refine, KorAp::UNLIMITED_BISECTION);
  EXPECT_EQ(s.remove, KorSb::SegmentLengthRanked);
  EXPECT_EQ(s.measuring, 1);
  EXPECT_EQ(s.fusion, KorAp::DisableCellFusion);
  EXPECT_EQ(s.transition, KorAp::G2);
  // The expected limits are read from the parameters, so this test pins that they are copied and
  // not what their default numbers are.
  EXPECT_EQ(s.g0, parameters.GetG0LengthTolerance());
  EXPECT_EQ(s.g1, parameters.GetG1AngleTolerance());
  EXPECT_EQ(s.g2, parameters.GetG2RelativeTolerance());
  EXPECT_EQ(s.g3, parameters.GetG3AngleTolerance());
  // With use_tolerance on, the tolerance in force is the mapped one, here 1.0.
  EXPECT_EQ(options.effective_tolerance(), 1.0);
}

// One row per mapped value: how the parameters are set, the direction, and
// what the options must then hold.
struct MapCase {
  // Also becomes the last part of the gtest test name, so it must be unique within the table and
  // made of letters, digits and underscores.
  const char* name;
  // Runs on parameters that already have approximation switched on and are otherwise at their
  // defaults, so a row sets only what it is about.
  std::function<void(BLXApproximationParameters&)> arrange;
  int direction;
  std::function<void(const KorGtApproximationOptions&)> expect;
};
// gtest finds this overload through the namespace of MapCase, so it has to stay beside the struct.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const MapCase& c, std::ostream* os) {
  *os << c.name;
}
class MapApproximationRow : public ::testing::TestWithParam<MapCase> {};

// The options are seeded before the mapping, so what a row expects has to come from the mapper.
// The ASSERT ends the row when mapping fails, which keeps its expectations from reporting mere
// leftovers.
TEST_P(MapApproximationRow, MapsTheValue) {
  BLXApproximationParameters parameters;
  parameters.SetApproxEnabled(true);
  GetParam().arrange(parameters);
  KorGtApproximationOptions options = Seeded();
  ASSERT_EQ(BLXMapApproximationOptions(parameters, options, GetParam().direction), S_OK);
  GetParam().expect(options);
}

// U gets 3 to 5 and V gets 4 to 8. The ranges differ in both bounds, so the rows for direction 0
// and direction 1 can tell a swap from a straight copy.
void Orders(BLXApproximationParameters& p) {
  p.SetMinOrderU(3);
  p.SetMaxOrderU(5);
  p.SetMinOrderV(4);
  p.SetMaxOrderV(8);
}
// As with the orders, U with 1 to 10 and V with 2 to 20 differ in both bounds, so a swap is
// visible.
void Segments(BLXApproximationParameters& p) {
  p.SetMinSegmentsU(1);
  p.SetMaxSegmentsU(10);
  p.SetMinSegmentsV(2);
  p.SetMaxSegmentsV(20);
}
// The flag orders picks the getter: true reads the order range, false the segment range. Both
// results start at 0, which no row expects, so a getter that wrote nothing would fail the check.
void ExpectRange(const KorGtApproximationOptions& o, bool orders, int dim, int dir, int lo, int hi) {
  int a = 0, b = 0;
  if (orders)
    o.get_approximation_order(dim, dir, a, b);
  else
    o.get_segmentation_range(dim, dir, a, b);
  EXPECT_EQ(a, lo) << dim << "," << dir;
  EXPECT_EQ(b, hi) << dim << "," << dir;
}

// Each row becomes a test of its own, named by the lambda at the end, for example
// Table/MapApproximationRow.MapsTheValue/Tolerance. A new mapped value needs only a new row.
INSTANTIATE_TEST_SUITE_P(
    Table, MapApproximationRow,
    ::testing::Values(MapCase{"Tolerance", [](BLXApproximationParameters& p) { p.SetTolerance(0.002); }, 0,
                              [](const KorGtApproximationOptions& o) {
                                EXPECT_TRUE(o.use_deviation_tolerance());
                                EXPECT_EQ(o.get_tolerance(), 0.002);
                                EXPECT_EQ(o.effective_tolerance(), 0.002);
                              }},
                      MapCase{"ToleranceOffUsesTheKernelDefault",
                              [](BLXApproximationParameters& p) {
                                p.SetToleranceEnabled(false);
                                // The 7.0 is set although the tolerance is switched off, to show
                                // that a disabled value has no influence on the tolerance in
                                // force.
                                p.SetTolerance(7.0);
                              },
                              0,
                              [](const KorGtApproximationOptions& o) {
                                EXPECT_FALSE(o.use_deviation_tolerance());
                                EXPECT_EQ(o.effective_tolerance(), KorGtApproximationOptions::default_tolerance());
                              }},
                      MapCase{"Precision", [](BLXApproximationParameters& p) { p.SetPrecision(1e-5); }, 0,
                              [](const KorGtApproximationOptions& o) { EXPECT_EQ(o.get_precision(), 1e-5); }},
                      MapCase{"OrdersDirection0", Orders, 0,
                              [](const KorGtApproximationOptions& o) {
                                // In direction 0 the U range 3 to 5 lands on (2,0) and the V range
                                // 4 to 8 on (2,1). Dimension 1 takes the U range.
                                ExpectRange(o, true, 2, 0, 3, 5);
                                ExpectRange(o, true, 2, 1, 4, 8);
                                ExpectRange(o, true, 1, 0, 3, 5);
                              }},
                      MapCase{"OrdersDirection1SwapsUAndV", Orders, 1,
                              [](const KorGtApproximationOptions& o) {
                                // In direction 1 U goes to (2,1) and V to (2,0). Only dimension 2
                                // is swapped: dimension 1 still takes 3 to 5 from U.
                                ExpectRange(o, true, 2, 1, 3, 5);
                                ExpectRange(o, true, 2, 0, 4, 8);
                                ExpectRange(o, true, 1, 0, 3, 5);
                              }},
                      MapCase{"OnlyMaxOrderSet", [](BLXApproximationParameters& p) { p.SetMaxOrderV(6); }, 0,
                              [](const KorGtApproximationOptions& o) {
                                // Each bound is mapped on its own. With just the V maximum set,
                                // (2,1) becomes -1 to 6, an open minimum with a fixed maximum, and
                                // (2,0) stays open at both ends.
                                ExpectRange(o, true, 2, 0, -1, -1);
                                ExpectRange(o, true, 2, 1, -1, 6);
                              }},
                      MapCase{"SegmentsDirection0", Segments, 0,
                              [](const KorGtApproximationOptions& o) {
                                ExpectRange(o, false, 2, 0, 1, 10);
                                ExpectRange(o, false, 2, 1, 2, 20);
                                ExpectRange(o, false, 1, 0, 1, 10);
                              }},
                      MapCase{"SegmentsDirection1SwapsUAndV", Segments, 1,
                              [](const KorGtApproximationOptions& o) {
                                ExpectRange(o, false, 2, 1, 1, 10);
                                ExpectRange(o, false, 2, 0, 2, 20);
                              }},
                      MapCase{"Smoothing",
                              [](BLXApproximationParameters& p) {
                                p.SetUseSmoothing(true);
                                p.SetSmoothing(0.25);
                              },
                              0,
                              [](const KorGtApproximationOptions& o) {
                                // The product has one factor, the kernel one for each pair, so
                                // 0.25 has to arrive in all three and the flag has to be on.
                                EXPECT_TRUE(o.use_smoothing_factor());
                                EXPECT_EQ(o.get_smoothing_factor(2, 0), 0.25);
                                EXPECT_EQ(o.get_smoothing_factor(2, 1), 0.25);
                                EXPECT_EQ(o.get_smoothing_factor(1, 0), 0.25);
                              }},
                      MapCase{"Continuity", [](BLXApproximationParameters& p) { p.SetDesiredContinuity(KorCg::C2); }, 0,
                              [](const KorGtApproximationOptions& o) {
                                EXPECT_EQ(o.get_geometry_continuity(), KorCg::C2);
                              }},
                      MapCase{"AccuracyBiasedModeWorksToThePrecision",
                              [](BLXApproximationParameters& p) {
                                p.SetApproximationMode(1);
                                p.SetTolerance(0.5);
                                p.SetPrecision(0.002);
                              },
                              0,
                              [](const KorGtApproximationOptions& o) {
                                EXPECT_EQ(o.get_approximation_mode(), KorGt::ACCURACY_BIASED);
                                // In this mode the tolerance given to the kernel is the precision
                                // 0.002 and not the 0.5 set as tolerance.
                                // KernelToleranceIsTheCheckedLimit shows why: the product's check
                                // uses the same limit.
                                EXPECT_EQ(o.get_tolerance(), 0.002);
                                EXPECT_EQ(o.get_precision(), 0.002);
                              }},
                      MapCase{"Strategies",
                              [](BLXApproximationParameters& p) {
                                p.SetRefineStrategy(KorAp::LIMITED_UNIFORM);
                                p.SetRemoveSegmentStrategy(KorSb::UniformlyDistributedSegments);
                                p.SetNumberOfAdditionalMeasuringParameters(3);
                              },
                              0,
                              [](const KorGtApproximationOptions& o) {
                                EXPECT_EQ(o.get_refine_strategy(), KorAp::LIMITED_UNIFORM);
                                EXPECT_EQ(o.get_remove_segment_strategy(), KorSb::UniformlyDistributedSegments);
                                EXPECT_EQ(o.get_number_of_additional_measuring_parameters(), 3);
                              }},
                      MapCase{"Transitions",
                              [](BLXApproximationParameters& p) {
                                p.SetCellFusionType(KorAp::EnableCellFusionWithDivision);
                                p.SetTransitionQuality(KorAp::G1);
                                p.SetG0LengthTolerance(0.01);
                                p.SetG1AngleTolerance(0.02);
                                p.SetG2RelativeTolerance(3.0);
                                p.SetG3AngleTolerance(0.04);
                              },
                              0,
                              [](const KorGtApproximationOptions& o) {
                                EXPECT_EQ(o.get_cell_fusion_type(), KorAp::EnableCellFusionWithDivision);
                                EXPECT_EQ(o.get_transition_quality(), KorAp::G1);
                                EXPECT_EQ(o.get_G0_length_tolerance(), 0.01);
                                EXPECT_EQ(o.get_G1_angle_tolerance(), 0.02);
                                EXPECT_EQ(o.get_G2_relative_tolerance(), 3.0);
                                EXPECT_EQ(o.get_G3_angle_tolerance(), 0.04);
                              }}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST(MapApproximationOptions, ValuesOutsideTheKernelsSetsAreReportedAndKeepTheOption) {
  // Has to exist before the mapping call so that it records the assertions raised there, which are
  // counted at the end by function name.
  BLXAssertionRecorder recorder;
  BLXApproximationParameters parameters;
  parameters.SetApproxEnabled(true);
  // Six settings get a number the kernel does not know, some below and some above the valid ones.
  // Each must be caught by itself, without stopping the others.
  parameters.SetDesiredContinuity(42);
  parameters.SetApproximationMode(-1);
  parameters.SetRefineStrategy(5);
  parameters.SetRemoveSegmentStrategy(2);
  parameters.SetCellFusionType(4);
  parameters.SetTransitionQuality(-3);
  KorGtApproximationOptions options = Seeded();
  const Snapshot before(options);
  // Bad values do not fail the call: it returns S_OK, and only the recorded assertions tell of
  // them.
  ASSERT_EQ(BLXMapApproximationOptions(parameters, options, 0), S_OK);
  const Snapshot after(options);
  EXPECT_EQ(after.continuity, before.continuity);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.refine, before.refine);
  EXPECT_EQ(after.remove, before.remove);
  EXPECT_EQ(after.fusion, before.fusion);
  EXPECT_EQ(after.transition, before.transition);
  // One report for each of the six bad values; a lower count would mean that one was dropped
  // silently.
  EXPECT_EQ(recorder.CountOf("BLXMapApproximationOptions"), 6);
  // The valid values were still mapped: the tolerance is the checked G0 limit,
  // which for any mode but 0 (here -1) is the precision.
  EXPECT_EQ(after.tolerance, parameters.GetPrecision());
  // The seeded precision 0.05 has been replaced, which shows that mapping went on past the refused
  // values.
  EXPECT_EQ(after.precision, parameters.GetPrecision());
}

// The kernel works to the limit its result is checked against: a deviation
// equal to the mapped tolerance passes the product's check, a larger one fails
// with 21, in every approximation mode.
TEST(MapApproximationOptions, KernelToleranceIsTheCheckedLimit) {
  for (int mode : {0, 1}) {
    BLXApproximationParameters parameters;
    parameters.SetApproxEnabled(true);
    parameters.SetApproximationMode(mode);
    // Tolerance and precision are kept apart so that the limit reveals which was used: 0.05 in
    // mode 0, 0.004 in mode 1.
    parameters.SetTolerance(0.05);
    parameters.SetPrecision(0.004);
    KorGtApproximationOptions options;
    ASSERT_EQ(BLXMapApproximationOptions(parameters, options, 0), S_OK);
    const double limit = options.effective_tolerance();
    EXPECT_EQ(limit, mode == 0 ? 0.05 : 0.004) << mode;
    KorGtOperatorResultQualities achieved;
    DRXListValDRXUnicodeString arguments;
    // Only the G0 deviation is set, so the codes below come from that one limit. The deviation is
    // exactly the limit, which must still pass.
    achieved.set_g0_deviation(limit);
    EXPECT_EQ(BLXMapOperatorResultQualities(achieved).check(parameters, arguments), 0) << mode;
    // One percent above the limit: 0.0505 against 0.05 in mode 0, 0.00404 against 0.004 in mode 1.
    // Both must give 21.
    achieved.set_g0_deviation(limit * 1.01);
    EXPECT_EQ(BLXMapOperatorResultQualities(achieved).check(parameters, arguments), 21) << mode;
  }
}

// Continuity codes 1 to 4 are C0 to C3; every other code asks for nothing.
TEST(MapApproximationOptions, ContinuityCodesGiveKernelQualities) {
  // The table starts at code -1, so the entry for a code is at code + 1: code 2 reads expected[3],
  // which is C1. Its seven entries and the loop bounds -1 and 5 have to change together.
  const int expected[] = {KorCg::DC, KorCg::DC, KorCg::C0, KorCg::C1, KorCg::C2, KorCg::C3, KorCg::DC};
  for (int code = -1; code <= 5; ++code) EXPECT_EQ(BLXMapContinuityCode(code), expected[code + 1]) << code;
}

}  // namespace
