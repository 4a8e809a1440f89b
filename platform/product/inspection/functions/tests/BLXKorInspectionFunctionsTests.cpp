// The function-evaluation inspection through the inspection factory: linear
// interpolation, the shape-preserving cubic (exact on data of one slope, no
// overshoot, monotone on monotone data), periodic wrapping and refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXInspectionItf.h"

namespace {

// Checks functions given as sample points and values, evaluated through a handle that is created
// without a geometry factory. The helper reports a failed creation without stopping, so a test
// that gets a null handle has to stop by itself. One test compares results with values worked out
// by hand, and the other makes invalid calls that must return E_FAIL and leave the caller's result
// alone.
BLXIInspectionFunctionsInspection_var MakeFunctions() {
  BLXIBaseInspection_var base;
  EXPECT_GE(BLXCreateBaseInspectionWithoutGeoFactory(IID_BLXIInspectionFunctionsInspection, base), 0);
  return BLXIInspectionFunctionsInspection_var(base);
}

DRXRawColldouble Values(std::initializer_list<double> values) {
  DRXRawColldouble list;
  for (double v : values) list.Append(v);
  return list;
}

TEST(BLXKorInspectionFunctions, LinearAndShapePreservingShapes) {
  auto f = MakeFunctions();
  ASSERT_TRUE(f);
  const DRXRawColldouble x = Values({0.0, 0.5, 1.0}), y = Values({10.0, 20.0, 40.0});
  double r = 0;
  // 0.25 is halfway between the points 0 and 0.5, so the result is 10 + 0.5 * (20 - 10) = 15.
  ASSERT_EQ(f->Evaluate(x, y, BLXIInspectionFunctionsInspection::Linear, 0.25, 0.0, 1.0, false, r), S_OK);
  EXPECT_DOUBLE_EQ(r, 15.0);
  // Past the last point without wrapping, the last value is held. Extending the last segment,
  // whose slope is 40, would give 80 instead.
  ASSERT_EQ(f->Evaluate(x, y, BLXIInspectionFunctionsInspection::Linear, 2.0, 0.0, 1.0, false, r), S_OK);
  EXPECT_DOUBLE_EQ(r, 40.0);
  // Data on one line: the cubic is that line.
  const DRXRawColldouble line = Values({1.0, 2.0, 3.0});
  // The slope is 2 throughout, so 0.3 gives 1 + 2 * 0.3 = 1.6.
  ASSERT_EQ(f->Evaluate(x, line, BLXIInspectionFunctionsInspection::ShapePreserving, 0.3, 0.0, 1.0, false, r), S_OK);
  EXPECT_NEAR(r, 1.6, 1e-12);
  // A step: no overshoot, monotone, the data at the points.
  const DRXRawColldouble xs = Values({0, 1, 2, 3}), step = Values({0, 0, 1, 1});
  // Starts below the allowed range, so the first sample passes the monotone check.
  double previous = -1.0;
  for (double t = 0.0; t <= 3.0; t += 0.05) {
    ASSERT_EQ(f->Evaluate(xs, step, BLXIInspectionFunctionsInspection::ShapePreserving, t, 0, 3, false, r), S_OK);
    EXPECT_GE(r, -1e-15);
    EXPECT_LE(r, 1.0 + 1e-15);
    EXPECT_GE(r, previous - 1e-15);
    previous = r;
  }
  // Checked apart from the loop, because repeated adding of 0.05 may miss 2.0 by a rounding error.
  ASSERT_EQ(f->Evaluate(xs, step, BLXIInspectionFunctionsInspection::ShapePreserving, 2.0, 0, 3, false, r), S_OK);
  EXPECT_DOUBLE_EQ(r, 1.0);
  // Periodic: 1.25 wraps to 0.25 on [0, 1].
  ASSERT_EQ(f->Evaluate(x, y, BLXIInspectionFunctionsInspection::Linear, 1.25, 0.0, 1.0, true, r), S_OK);
  EXPECT_DOUBLE_EQ(r, 15.0);
}

TEST(BLXKorInspectionFunctions, RefusalsLeaveTheResult) {
  auto f = MakeFunctions();
  // A marker value that the valid inputs here would not give; the last check finds it unchanged
  // only if no refused call wrote to it.
  double r = 7.0;
  const auto linear = BLXIInspectionFunctionsInspection::Linear;
  EXPECT_EQ(f->Evaluate(Values({0, 1}), Values({1}), linear, 0.5, 0, 1, false, r), E_FAIL);
  EXPECT_EQ(f->Evaluate(Values({}), Values({}), linear, 0.5, 0, 1, false, r), E_FAIL);
  // Two equal points leave an interval of zero width, which has no slope.
  EXPECT_EQ(f->Evaluate(Values({0, 0}), Values({1, 2}), linear, 0.5, 0, 1, false, r), E_FAIL);
  EXPECT_EQ(f->Evaluate(Values({0, 1}), Values({1, NAN}), linear, 0.5, 0, 1, false, r), E_FAIL);
  EXPECT_EQ(f->Evaluate(Values({0, 1}), Values({1, 2}), linear, NAN, 0, 1, false, r), E_FAIL);
  EXPECT_EQ(f->Evaluate(Values({0, 1}), Values({1, 2}), static_cast<BLXIInspectionFunctionsInspection::Shape>(5), 0.5,
                        0, 1, false, r),
            E_FAIL);
  // Wrapping needs a period of some length, and here it starts and ends at 1.
  EXPECT_EQ(f->Evaluate(Values({0, 1}), Values({1, 2}), linear, 0.5, 1, 1, true, r), E_FAIL);
  EXPECT_EQ(r, 7.0);
}

}  // namespace
