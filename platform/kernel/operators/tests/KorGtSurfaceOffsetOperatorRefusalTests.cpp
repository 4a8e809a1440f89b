// Tests of the refusals of KorGtSurfaceOffsetOperator: offsets that fold
// (a swallowtail), collapse, come back inside out or leave the model space
// end in a failure with a defect and a message and hand out no surface;
// offsets just short of those limits are still made. Each degenerate case is
// confirmed by the test's own measurement of the exact offset. Tolerances
// that are not numbers are refused as such distances are.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "KorGtSurfaceOffsetOperator.h"
#include "KorOperatorsTestSupport.h"

using namespace offset_test;

namespace {

// Counts the samples of an n x n grid where the exact offset S + d N (the
// test's own, differentiated by central differences) has its normal reversed
// against the surface's, or has almost none (|Ou x Ov| below 1e-6 |Su x Sv|).
struct ExactShape {
  int reversed = 0;
  int collapsed = 0;
  int samples = 0;
};

ExactShape measure_exact_offset(const KorCgSurface& s, double d, int n) {
  ExactShape shape;
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const double hu = 1e-5 * (hi.u() - lo.u()), hv = 1e-5 * (hi.v() - lo.v());
  for (int j = 1; j < n; ++j)
    for (int i = 1; i < n; ++i) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / n, lo.v() + (hi.v() - lo.v()) * j / n);
      const Kor3dVector ou =
          (exact_offset(s, KorUVPar(uv.u() + hu, uv.v()), d) - exact_offset(s, KorUVPar(uv.u() - hu, uv.v()), d)) /
          (2 * hu);
      const Kor3dVector ov =
          (exact_offset(s, KorUVPar(uv.u(), uv.v() + hv), d) - exact_offset(s, KorUVPar(uv.u(), uv.v() - hv), d)) /
          (2 * hv);
      Kor3dPoint p;
      Kor3dVector su, sv;
      s.evaluate(uv, &p, &su, &sv);
      const Kor3dVector ns = su * sv;
      const double j_ratio = ((ou * ov) % ns) / ns.sq_length();
      ++shape.samples;
      if (std::fabs(j_ratio) < 1e-6)
        ++shape.collapsed;
      else if (j_ratio < 0)
        ++shape.reversed;
    }
  return shape;
}

struct Refusal {
  const char* name;
  std::unique_ptr<KorCgSplineSurface> surface;
  double distance;
  bool direction;
  KorGt::ResultDefect defect;
  const char* says;
};

TEST(SurfaceOffsetRefusal, DegenerateOffsetsAreRefusedWithADefectAndAMessage) {
  Refusal cases[] = {
      // Smallest radius of the wave about 1.15: 2.0 passes it on both sides.
      {"swallowtail", make_wave(0.87), 2.0, true, KorGt::RESULT_FOLDED, "folds over itself"},
      {"swallowtail inward", make_wave(0.87), 2.0, false, KorGt::RESULT_FOLDED, "folds over itself"},
      {"onto the axis", make_quarter_cylinder(20.0, 30.0), 20.0, false, KorGt::RESULT_COLLAPSED, "collapses"},
      {"through the axis", make_quarter_cylinder(20.0, 30.0), 30.0, false, KorGt::RESULT_INSIDE_OUT, "inside out"},
  };
  for (Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // The test's own look at the exact offset agrees that it is degenerate.
    const ExactShape shape = measure_exact_offset(*c.surface, c.direction ? c.distance : -c.distance, 40);
    switch (c.defect) {
      case KorGt::RESULT_FOLDED:
        EXPECT_GT(shape.reversed, shape.samples / 20);
        EXPECT_LT(shape.reversed, shape.samples);
        break;
      case KorGt::RESULT_COLLAPSED:
        EXPECT_EQ(shape.collapsed, shape.samples);
        break;
      default:
        EXPECT_EQ(shape.reversed, shape.samples);
        break;
    }

    KorGtSurfaceOffsetOperator op(c.surface.get(), c.distance, c.direction);
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(op.get_result_defect(), c.defect) << r.message().c_str();
    const std::string message = r.message().c_str();
    EXPECT_EQ(message.rfind("KorGtSurfaceOffsetOperator: the result ", 0), 0u) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    KorCgEntity* e = nullptr;
    EXPECT_TRUE(op.get_offset_surface(e).failed());
    EXPECT_EQ(e, nullptr);
  }
}

TEST(SurfaceOffsetRefusal, DistancesBeyondTheModelSpaceAreRefusedBeforeAnyWork) {
  const auto wave = make_wave(0.87);
  for (double d : {1e300, 1e7, -1e7, 1.000001e6}) {
    SCOPED_TRACE(d);
    KorGtSurfaceOffsetOperator op(wave.get(), d);
    const auto start = std::chrono::steady_clock::now();
    const KorResult r = op.perform_operation();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(op.get_result_defect(), KorGt::RESULT_OUTSIDE_MODEL);
    EXPECT_EQ(op.get_number_of_passes(), 0);
    EXPECT_NE(std::string(r.message().c_str()).find("outside the model space"), std::string::npos);
    EXPECT_LT(seconds, 0.5);  // no fit was attempted (the wave's first fit alone takes longer under the sanitizers)
  }
  // One corner of a variable offset is enough.
  KorGtSurfaceOffsetOperator op;
  op.set_surface(wave.get());
  const double corners[4] = {1.0, 2.0, 5e6, 1.0};
  op.set_offset_distance(corners);
  EXPECT_TRUE(op.perform_operation().failed());
  EXPECT_EQ(op.get_result_defect(), KorGt::RESULT_OUTSIDE_MODEL);
}

// A NaN or infinite tolerance in use fell back to the default tolerance and
// the offset was made; it is refused now, on a spline surface and on a plane,
// before any fit. Not in use (the default tolerance applies), it does not
// matter.
TEST(SurfaceOffsetRefusal, TolerancesThatAreNotNumbersAreRefused) {
  const auto wave = make_wave(0.87);
  const auto plane = make_plane();
  const double inf = std::numeric_limits<double>::infinity();
  for (const KorCgSurface* surface :
       {static_cast<const KorCgSurface*>(wave.get()), static_cast<const KorCgSurface*>(plane.get())})
    for (double tolerance : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
      SCOPED_TRACE(tolerance);
      KorGtSurfaceOffsetOperator op(surface, 0.1);
      op.approximation_options().use_deviation_tolerance(true);
      op.approximation_options().set_tolerance(tolerance);
      const KorResult r = op.perform_operation();
      ASSERT_TRUE(r.failed());
      EXPECT_NE(std::string(r.message().c_str()).find("tolerance is not a finite number"), std::string::npos)
          << r.message().c_str();
      EXPECT_EQ(op.get_number_of_passes(), 0);
      KorCgEntity* result = nullptr;
      op.get_offset_surface(result);
      EXPECT_EQ(result, nullptr);
      op.approximation_options().use_deviation_tolerance(false);
      EXPECT_FALSE(op.perform_operation().failed());
    }
}

TEST(SurfaceOffsetRefusal, ResultsLeavingTheModelSpaceAreRefused) {
  // The surface lies 8e5 above the origin; 3e5 further puts every offset
  // point beyond the radius of the model space, though the distance itself
  // is inside it. Planes are offset exactly and checked the same way.
  auto bicubic = make_bicubic();
  ASSERT_TRUE(bicubic->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 8e5))).ok());
  const KorInterval ur(0.0, 10.0), vr(0.0, 6.0);
  const KorCgPlane plane(Kor3dPoint(0, 0, 8e5), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &ur, &vr);
  for (const KorCgSurface* s :
       {static_cast<const KorCgSurface*>(bicubic.get()), static_cast<const KorCgSurface*>(&plane)}) {
    KorGtSurfaceOffsetOperator op(s, 3e5);
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(op.get_result_defect(), KorGt::RESULT_OUTSIDE_MODEL);
    EXPECT_NE(std::string(r.message().c_str()).find("leaves the model space"), std::string::npos)
        << r.message().c_str();
    // A short offset of the same surface stays inside and is made.
    KorGtSurfaceOffsetOperator near(s, 2.0);
    EXPECT_TRUE(near.perform_operation().ok());
    EXPECT_EQ(near.get_result_defect(), KorGt::RESULT_SOUND);
  }
}

TEST(SurfaceOffsetRefusal, OffsetsShortOfTheLimitsAreStillMade) {
  // Inward by 19.5 on the radius 20: the result is the thin cylinder of
  // radius 0.5, sound though small.
  const auto cyl = make_quarter_cylinder(20.0, 30.0);
  KorGtSurfaceOffsetOperator op(cyl.get(), 19.5, false);
  const KorResult r = op.perform_operation();
  ASSERT_TRUE(r.ok()) << r.message().c_str();
  EXPECT_EQ(op.get_result_defect(), KorGt::RESULT_SOUND);
  KorCgEntity* e = nullptr;
  ASSERT_TRUE(op.get_offset_surface(e).ok());
  std::unique_ptr<KorCgSurface> result(dynamic_cast<KorCgSurface*>(e));
  ASSERT_NE(result, nullptr);
  for (double u : {0.0, 0.3, 0.8})
    for (double v : {0.1, 0.9}) {
      const Kor3dPoint p = result->position(KorUVPar(u, v));
      EXPECT_NEAR(std::hypot(p.x(), p.y()), 0.5, op.get_used_tolerance());
    }
  // The wave offset by less than its smallest radius.
  const auto wave = make_wave(0.87);
  KorGtSurfaceOffsetOperator near(wave.get(), 1.0);
  EXPECT_TRUE(near.perform_operation().ok());
  EXPECT_EQ(near.get_result_defect(), KorGt::RESULT_SOUND);
}

TEST(SurfaceOffsetRefusal, MinimumSegmentsBeyondTheCoefficientBoundAreRefused) {
  const auto wave = make_wave(0.87);
  struct Case {
    int u, v;
  } cases[] = {{3000, 3000}, {1000, 1000}, {250000, 1}, {2147483000, 2147483000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.u) + " x " + std::to_string(c.v));
    KorGtSurfaceOffsetOperator op(wave.get(), 0.5);
    op.set_segmentation_range(2, 0, c.u, c.u);
    op.set_segmentation_range(2, 1, c.v, c.v);
    const auto start = std::chrono::steady_clock::now();
    const KorResult r = op.perform_operation();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(r.failed());
    EXPECT_NE(std::string(r.message().c_str()).find("coefficients"), std::string::npos) << r.message().c_str();
    EXPECT_EQ(op.get_result_defect(), KorGt::RESULT_SOUND);  // an input limit, not a defect of the result
    EXPECT_LT(seconds, 0.5);
  }
  // Within the bound the minimum is met.
  KorGtSurfaceOffsetOperator op(wave.get(), 0.5);
  op.set_tolerance(1.0);
  op.set_segmentation_range(2, 0, 40, -1);
  ASSERT_TRUE(op.perform_operation().ok());
  KorGtOperatorResultQualities q;
  ASSERT_TRUE(op.get_result_qualities(q).ok());
  EXPECT_GE(q.get_min_segments_u(), 40);
}

}  // namespace
