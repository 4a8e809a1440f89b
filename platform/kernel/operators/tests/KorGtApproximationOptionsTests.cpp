// Tests of KorGtApproximationOptions, KorGtModelTolerances and the settings
// constructor of KorGtOperator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KorBrContainer.h"
#include "KorGtApproximationOptions.h"
#include "KorGtOperator.h"

namespace {

// Checks that approximation settings are stored separately for each direction pair and that an
// operator takes them over. The pairs (1, 0), (2, 0) and (2, 1) address the settings, and the
// tests read a pair back beside its neighbours so that a value stored in the wrong slot shows up.
// Setters report a refused pair by returning false, while getters answer with the unset values.
// ProbeOperator inherits the base constructors and gives perform_operation() a trivial body, so
// the operator tests can build one and inspect its settings without running anything.
class ProbeOperator : public KorGtOperator {
 public:
  using KorGtOperator::KorGtOperator;
  KorResult perform_operation() override { return KorResult(); }
};

TEST(KorGtApproximationOptions, DefaultsLeaveOrdersAndSegmentsUnset) {
  const KorGtApproximationOptions o;
  EXPECT_TRUE(o.use_deviation_tolerance());
  EXPECT_DOUBLE_EQ(o.get_tolerance(), 1e-3);
  EXPECT_DOUBLE_EQ(o.effective_tolerance(), KorGtApproximationOptions::default_tolerance());
  EXPECT_EQ(o.get_bettering_strategy(), KorGtApproximationOptions::IncreaseSegmentationOnly);
  EXPECT_EQ(o.get_geometry_continuity(), KorCg::C0);
  const int pairs[3][2] = {{1, 0}, {2, 0}, {2, 1}};
  for (const auto& p : pairs) {
    // Starting from 0 makes the check meaningful: the -1 that marks an unset order must have been
    // written by the getter.
    int a = 0, b = 0;
    o.get_approximation_order(p[0], p[1], a, b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    o.get_segmentation_range(p[0], p[1], a, b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(o.get_maximum_segmentation(p[0], p[1]), -1);
    EXPECT_EQ(o.get_default_order(p[0], p[1]), -1);
  }
}

TEST(KorGtApproximationOptions, DirectionsAreKeptApart) {
  KorGtApproximationOptions o;
  EXPECT_TRUE(o.set_approximation_order(2, 0, 3, 6));
  EXPECT_TRUE(o.set_approximation_order(2, 1, 2, 4));
  EXPECT_TRUE(o.set_segmentation_range(2, 1, 2, 20));
  EXPECT_TRUE(o.set_maximum_segmentation(1, 0, 50));
  EXPECT_TRUE(o.set_smoothing_factor(2, 1, 0.25));
  EXPECT_TRUE(o.set_default_order(2, 0, 5));
  int a, b;
  o.get_approximation_order(2, 0, a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 6);
  o.get_approximation_order(2, 1, a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 4);
  // Pair (1, 0) received a maximum segmentation but no order, so its order must still read -1; one
  // setting of a pair does not fill in another.
  o.get_approximation_order(1, 0, a, b);
  EXPECT_EQ(b, -1);
  o.get_segmentation_range(2, 1, a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 20);
  o.get_segmentation_range(2, 0, a, b);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(o.get_maximum_segmentation(1, 0), 50);
  EXPECT_EQ(o.get_maximum_segmentation(2, 0), -1);
  EXPECT_DOUBLE_EQ(o.get_smoothing_factor(2, 1), 0.25);
  EXPECT_DOUBLE_EQ(o.get_smoothing_factor(2, 0), 0.0);
  EXPECT_EQ(o.get_default_order(2, 0), 5);
}

TEST(KorGtApproximationOptions, UnknownDirectionsAreRefused) {
  KorGtApproximationOptions o;
  // Equal directions and a first direction of 3 name no pair, so every setter must return false
  // for them.
  const int bad[4][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}};
  for (const auto& p : bad) {
    EXPECT_FALSE(o.set_approximation_order(p[0], p[1], 2, 4));
    EXPECT_FALSE(o.set_segmentation_range(p[0], p[1], 1, 4));
    EXPECT_FALSE(o.set_maximum_segmentation(p[0], p[1], 4));
    EXPECT_FALSE(o.set_smoothing_factor(p[0], p[1], 1.0));
    EXPECT_FALSE(o.set_default_order(p[0], p[1], 4));
    int a = 0, b = 0;
    o.get_approximation_order(p[0], p[1], a, b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_DOUBLE_EQ(o.get_smoothing_factor(p[0], p[1]), 0.0);
  }
}

// The stored tolerance counts only while its switch is on and the value is finite and positive.
// For example, 0.05 is used as given when switched on, but gives 1e-3 when switched off.
TEST(KorGtApproximationOptions, EffectiveToleranceFallsBackOnUnusableValues) {
  struct Case {
    bool use;
    double tolerance;
    double expected;
  } cases[] = {
      {true, 0.05, 0.05},
      {false, 0.05, 1e-3},
      {true, 0.0, 1e-3},
      {true, -1.0, 1e-3},
      {true, std::numeric_limits<double>::quiet_NaN(), 1e-3},
      {true, std::numeric_limits<double>::infinity(), 1e-3},
  };
  for (const Case& c : cases) {
    KorGtApproximationOptions o;
    o.use_deviation_tolerance(c.use);
    o.set_tolerance(c.tolerance);
    EXPECT_DOUBLE_EQ(o.effective_tolerance(), c.expected) << c.use << " " << c.tolerance;
  }
}

TEST(KorGtOperator, SettingsConstructorFillsBothGroups) {
  ProbeOperator op(0.02, 0.026, 0.1, KorGt::ACCURACY_BIASED, 0.02, 7, 0.2, KorCg::C2, 1e-6);
  EXPECT_DOUBLE_EQ(op.get_model_resolution(), 0.02);
  EXPECT_DOUBLE_EQ(op.get_bend_angle(), 0.026);
  EXPECT_DOUBLE_EQ(op.get_max_gap(), 0.1);
  const KorGtApproximationOptions& o = op.approximation_options();
  EXPECT_EQ(o.get_approximation_mode(), KorGt::ACCURACY_BIASED);
  EXPECT_TRUE(o.use_deviation_tolerance());
  EXPECT_DOUBLE_EQ(o.get_tolerance(), 0.02);
  // The constructor stores the smoothing factor 0.2, yet its switch stays off; storing the value
  // does not enable it.
  EXPECT_FALSE(o.use_smoothing_factor());
  int a, b;
  o.get_approximation_order(2, 1, a, b);
  // The single order argument 7 becomes the upper limit, and the lower limit stays unset at -1.
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, 7);
  EXPECT_DOUBLE_EQ(o.get_smoothing_factor(1, 0), 0.2);
  EXPECT_EQ(o.get_geometry_continuity(), KorCg::C2);
  EXPECT_DOUBLE_EQ(o.get_precision(), 1e-6);
  // The pointer and the reference accessor must reach the same object, so a change made through
  // one is seen through the other.
  EXPECT_EQ(op.get_approximation_options(), &op.approximation_options());
}

TEST(KorGtOperator, OptionsCopyIntoAnOperator) {
  KorGtApproximationOptions given;
  given.set_tolerance(0.3);
  given.set_approximation_order(2, 0, 4, 4);
  ProbeOperator op;
  op.set_approximation_options(given);
  int a, b;
  // The operator answers option queries itself, so the copied values are read here without going
  // through approximation_options().
  op.get_approximation_order(2, 0, a, b);
  EXPECT_EQ(a, 4);
  EXPECT_DOUBLE_EQ(op.effective_tolerance(), 0.3);
  EXPECT_EQ(op.get_operation_behaviour(), 0);
  op.set_operation_behaviour(3);
  EXPECT_EQ(op.get_operation_behaviour(), 3);
  // A geometry operator has no B-rep models: nothing is added.
  KorBrContainer models;
  EXPECT_TRUE(op.get_input_model(&models).ok());
  EXPECT_TRUE(op.get_result_model(&models).ok());
  EXPECT_TRUE(models.empty());
  EXPECT_TRUE(op.get_input_model(nullptr).failed());
}

}  // namespace
