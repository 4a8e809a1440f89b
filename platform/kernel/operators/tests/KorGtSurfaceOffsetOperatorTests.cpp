// Tests of KorGtSurfaceOffsetOperator on surfaces: exact planes, the quarter
// cylinder, variable corner distances, the measured deviation against an
// independent measurement, the approximation limits and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "KelCgDist.h"
#include "KorCgLine.h"
#include "KorCgSplineSurface.h"
#include "KorGt.h"
#include "KorGtSurfaceOffsetOperator.h"
#include "KorJournalRecorder.h"
#include "KorOperatorsTestSupport.h"

using namespace offset_test;

namespace {

// Runs the operator and hands back the result surface (owned).
std::unique_ptr<KorCgSurface> result_of(const KorGtSurfaceOffsetOperator& op) {
  KorCgEntity* e = nullptr;
  const KorResult r = op.get_offset_surface(e);
  EXPECT_TRUE(r.ok());
  auto* s = dynamic_cast<KorCgSurface*>(e);
  EXPECT_NE(s, nullptr);
  // The caller owns what the operator hands out, so an entity that is not a surface is deleted
  // here instead of leaking, and the test gets a null pointer.
  if (!s) delete e;
  return std::unique_ptr<KorCgSurface>(s);
}

// Direction and sign of the distance combine into one signed shift: 5.0 with direction false ends
// at z = -5, and -2.5 with direction true at z = -2.5. The parameter box has to survive the offset
// unchanged.
TEST(SurfaceOffsetPlane, ConstantDistanceGivesTheShiftedPlaneExactly) {
  struct Case {
    bool direction;
    double distance;
    double z;
  } cases[] = {{true, 5.0, 5.0}, {false, 5.0, -5.0}, {true, -2.5, -2.5}, {false, 0.0, 0.0}};
  const auto plane = make_plane();
  for (const Case& c : cases) {
    KorGtSurfaceOffsetOperator op;
    op.set_surface(plane.get());
    op.set_offset_distance(c.distance);
    op.set_offset_direction(c.direction);
    ASSERT_TRUE(op.perform_operation().normal());
    const auto result = result_of(op);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isA(KorCgPlane::type_id()));
    EXPECT_EQ(result->uv_min(), plane->uv_min());
    EXPECT_EQ(result->uv_max(), plane->uv_max());
    for (double u : {0.0, 3.3, 10.0})
      for (double v : {0.0, 2.0, 6.0}) {
        const Kor3dPoint p = result->position(KorUVPar(u, v));
        EXPECT_DOUBLE_EQ(p.z(), c.z);
        // The plane is parametrised by length from the origin, so x equals u and y equals v; a
        // result that slid sideways or was reparametrised would fail here even at the right
        // height.
        EXPECT_NEAR(p.x(), u, 1e-12);
        EXPECT_NEAR(p.y(), v, 1e-12);
      }
    Kor3dPoint point, position;
    double deviation = -1.0;
    ASSERT_TRUE(op.get_deviation(point, position, deviation).ok());
    EXPECT_LE(deviation, 1e-12);
    EXPECT_NEAR(position.z(), c.z, 1e-12);
  }
}

TEST(SurfaceOffsetPlane, VariableDistanceGivesTheBilinearOffsetExactly) {
  const auto plane = make_plane();
  const double d[4] = {1.0, 2.0, 3.0, 4.0};
  KorGtSurfaceOffsetOperator op;
  op.set_surface(plane.get());
  bool ok = false;
  KorUVPar corners[4];
  // This overload also reports where the four distances apply. It reads the box of the surface,
  // which is why the surface is set first.
  op.set_offset_distance(d, ok, corners);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(op.perform_operation().normal());
  const auto result = result_of(op);
  const KorUVPar expected_corners[4] = {{0, 0}, {0, 6}, {10, 6}, {10, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(corners[k], expected_corners[k]) << k;
    const Kor3dPoint p = result->position(corners[k]);
    EXPECT_NEAR(p.z(), d[k], 1e-12) << k;
    EXPECT_NEAR(p.x(), corners[k].u(), 1e-12);
  }
  // At the centre the four corners weigh the same: (1 + 2 + 3 + 4) / 4 = 2.5.
  EXPECT_NEAR(result->position(KorUVPar(5, 3)).z(), 2.5, 1e-12);
  // A quarter of the way along both directions the corner weights are 0.5625, 0.1875, 0.0625 and
  // 0.1875, which gives 0.5625 + 0.375 + 0.1875 + 0.75 = 1.875.
  EXPECT_NEAR(result->position(KorUVPar(2.5, 1.5)).z(), blend(d, plane->uv_min(), plane->uv_max(), {2.5, 1.5}), 1e-12);
}

// One run on the cylinder of radius 20 offset by 5; radius is the expected outcome, 25 outward and
// 15 inward.
struct CylinderCase {
  bool direction;
  double tolerance;
  double radius;
};

// GoogleTest finds this function through the namespace of its argument and uses it to describe a
// failing parameter; without it the raw bytes of the struct would be printed.
void PrintTo(const CylinderCase& c, std::ostream* os) {
  *os << (c.direction ? "outward" : "inward") << " tolerance " << c.tolerance << " radius " << c.radius;
}

class SurfaceOffsetCylinder : public ::testing::TestWithParam<CylinderCase> {};

// Checks the result against the geometry of a cylinder alone: the distance from the z axis must be
// the expected radius at 121 x 121 samples, whatever the parametrisation of the result does along
// the surface.
TEST_P(SurfaceOffsetCylinder, SampledPointsLieOnTheOffsetCylinder) {
  const CylinderCase c = GetParam();
  const auto cyl = make_quarter_cylinder(20.0, 30.0);
  KorGtSurfaceOffsetOperator op(cyl.get(), 5.0, c.direction);
  op.set_tolerance(c.tolerance);
  ASSERT_TRUE(op.perform_operation().normal());
  EXPECT_DOUBLE_EQ(op.get_used_tolerance(), c.tolerance);
  const auto result = result_of(op);
  double worst = 0.0;
  const int n = 120;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const Kor3dPoint p = result->position(KorUVPar(double(i) / n, double(j) / n));
      worst = std::max(worst, std::fabs(std::hypot(p.x(), p.y()) - c.radius));
      // The offset of a cylinder does not move points along its axis, so the height stays within 0
      // to 30 but for the approximation error.
      EXPECT_GE(p.z(), -c.tolerance);
      EXPECT_LE(p.z(), 30.0 + c.tolerance);
    }
  EXPECT_LE(worst, c.tolerance);
  Kor3dPoint point, position;
  double deviation;
  ASSERT_TRUE(op.get_deviation(point, position, deviation).ok());
  EXPECT_LE(deviation, c.tolerance);
  // The radial error never exceeds the parameter-matched deviation.
  EXPECT_LE(worst, deviation * 1.05 + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Radii, SurfaceOffsetCylinder,
                         ::testing::Values(CylinderCase{true, 1e-3, 25.0}, CylinderCase{false, 1e-3, 15.0},
                                           CylinderCase{true, 1e-5, 25.0}),
                         [](const ::testing::TestParamInfo<CylinderCase>& info) {
                           // Names within a suite must be unique and may hold no dots or minus
                           // signs, so the index stands in for the tolerance: cases 0 and 2 are
                           // both outward and become OutwardTolerance0 and OutwardTolerance2.
                           return std::string(info.param.direction ? "Outward" : "Inward") + "Tolerance" +
                                  std::to_string(info.index);
                         });

// Measures each corner twice: against the exact offset at the same parameter, and as the shortest
// distance back to the original surface. The second check does not depend on the test's own offset
// formula.
TEST(SurfaceOffsetVariable, EachCornerDistanceIsMetAtItsCorner) {
  const auto srf = make_bicubic();
  const double d[4] = {0.5, 1.25, 2.0, 3.5};
  for (bool direction : {true, false}) {
    KorGtSurfaceOffsetOperator op;
    op.set_surface(srf.get());
    op.set_offset_distance(d);
    op.set_offset_direction(direction);
    ASSERT_TRUE(op.perform_operation().normal());
    EXPECT_TRUE(op.is_variable_offset());
    const auto result = result_of(op);
    const double tol = op.get_used_tolerance();
    for (int k = 0; k < 4; ++k) {
      const KorUVPar uv = KorGt::corner_parameter(k, srf->uv_min(), srf->uv_max());
      // Direction false reverses the four distances together, so the expected point lies on the
      // other side of the surface.
      const Kor3dPoint expected = exact_offset(*srf, uv, direction ? d[k] : -d[k]);
      EXPECT_LE(result->position(uv).distance(expected), tol) << "corner " << k;
      // The corner point lies at distance d[k] from the surface.
      double dist = 0.0;
      KorUVPar foot;
      ASSERT_TRUE(KelCgSrfDistPt(srf.get(), result->position(uv), 1e-9, foot, dist).ok());
      // The measured distance has no sign, so it is compared with d[k] itself in both directions.
      EXPECT_NEAR(dist, d[k], tol) << "corner " << k;
    }
  }
}

// Checks that the reported deviation can be relied on: its two points, its parameter and its size
// have to fit together, and a separate sampling of the same result has to find a similar maximum.
TEST(SurfaceOffsetDeviation, AgreesWithAnIndependentMeasurement) {
  struct Case {
    const char* name;
    std::unique_ptr<KorCgSplineSurface> surface;
    bool variable;
    // Only d[0] counts when variable is false; the zeros after it are fillers.
    double d[4];
    double tolerance;
  } cases[] = {
      {"bicubic constant", make_bicubic(), false, {3.0, 0, 0, 0}, 1e-3},
      {"bicubic variable", make_bicubic(), true, {-1.0, 2.0, 0.5, 4.0}, 1e-4},
      {"wave", make_wave(0.87), false, {0.5, 0, 0, 0}, 1e-3},
      {"cylinder coarse", make_quarter_cylinder(20.0, 30.0), false, {5.0, 0, 0, 0}, 0.05},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorGtSurfaceOffsetOperator op;
    op.set_surface(c.surface.get());
    if (c.variable)
      op.set_offset_distance(c.d);
    else
      op.set_offset_distance(c.d[0]);
    op.set_tolerance(c.tolerance);
    ASSERT_TRUE(op.perform_operation().normal());
    const auto result = result_of(op);
    Kor3dPoint point, position;
    double deviation;
    ASSERT_TRUE(op.get_deviation(point, position, deviation).ok());
    KorUVPar uv;
    ASSERT_TRUE(op.get_deviation_parameter(uv).ok());
    EXPECT_LE(deviation, c.tolerance);
    // These offsets are approximated, so some error must remain; a deviation of zero would mean
    // that nothing was measured.
    EXPECT_GT(deviation, 0.0);

    // The reported points are the exact offset and the result at the
    // reported parameter, and their distance is the deviation.
    const KorUVPar lo = c.surface->uv_min(), hi = c.surface->uv_max();
    // The signed distance wanted at a parameter. The checks below share it, so constant and
    // variable cases run through the same code.
    auto distance_at = [&](const KorUVPar& p) { return c.variable ? blend(c.d, lo, hi, p) : c.d[0]; };
    EXPECT_LE(point.distance(exact_offset(*c.surface, uv, distance_at(uv))), 1e-9);
    EXPECT_LE(position.distance(result->position(uv)), 1e-9);
    EXPECT_NEAR(point.distance(position), deviation, 1e-12);

    // A denser, differently placed sampling finds about the same largest
    // deviation: never clearly more, and not much less.
    const double independent = independent_deviation(*c.surface, *result, lo, hi, distance_at);
    // With a reported deviation of 8e-4, for instance, the independent value has to lie between
    // 4e-4 and 8.8e-4. The upper bound catches a deviation reported too small, the lower one a
    // deviation reported too large.
    EXPECT_LE(independent, deviation * 1.1);
    EXPECT_GE(independent, deviation * 0.5);

    // Exact offset points lie within the deviation of the result surface.
    for (double s : {0.13, 0.5, 0.77})
      for (double t : {0.21, 0.64}) {
        const KorUVPar p(lo.u() + s * (hi.u() - lo.u()), lo.v() + t * (hi.v() - lo.v()));
        double dist = 0.0;
        KorUVPar foot;
        ASSERT_TRUE(KelCgSrfDistPt(result.get(), exact_offset(*c.surface, p, distance_at(p)), 1e-10, foot, dist).ok());
        // The nearest point of the result can be no farther away than the point at the same
        // parameter, so the largest parameter-matched deviation also bounds this distance; 1e-9
        // allows for the projection.
        EXPECT_LE(dist, deviation + 1e-9);
      }
  }
}

TEST(SurfaceOffsetApproximation, ResultStartsFromTheSurfaceBasis) {
  // The bicubic's breakpoints stay in the result; the surface is C2 at u = 1,
  // the offset C1, so the breakpoint gets multiplicity 2.
  const auto srf = make_bicubic();
  KorGtSurfaceOffsetOperator op(srf.get(), 2.0);
  op.set_tolerance(1.0);  // loose: no refinement needed
  ASSERT_TRUE(op.perform_operation().normal());
  // A single pass means the first fit was accepted, so the basis inspected below is the starting
  // one and not the product of refinement.
  EXPECT_EQ(op.get_number_of_passes(), 1);
  const auto result = result_of(op);
  const auto* spl = dynamic_cast<const KorCgSplineSurface*>(result.get());
  ASSERT_NE(spl, nullptr);
  EXPECT_EQ(spl->degree_u(), 3);
  EXPECT_EQ(spl->degree_v(), 3);
  const KorSbQrtBSpline& bu = spl->basis_u();
  // Three breakpoints make two segments in u, and index 1 is the inner one, at u = 1. In v there
  // are just the two ends.
  ASSERT_EQ(bu.n_bp(), 3u);
  EXPECT_DOUBLE_EQ(bu.bp_val(1), 1.0);
  // A spline of degree 3 is C(3 - m) at a breakpoint of multiplicity m: multiplicity 2 gives C1,
  // and multiplicity 1 gives the C2 asked for further down.
  EXPECT_EQ(bu.bp_mult(1), 2);
  EXPECT_EQ(spl->basis_v().n_bp(), 2u);

  // Asking for C2 keeps the breakpoint simple.
  op.set_geometry_continuity(KorCg::C2);
  // The same operator runs again with its surface, distance and loose tolerance kept, so the
  // continuity is the only change.
  ASSERT_TRUE(op.perform_operation().normal());
  const auto smooth = result_of(op);
  EXPECT_EQ(dynamic_cast<const KorCgSplineSurface*>(smooth.get())->basis_u().bp_mult(1), 1);
}

// Sets a tolerance that cannot be reached within the given limits. The operator then has to stop
// at the limits, still hand out its best result with a warning, and report the deviation honestly.
TEST(SurfaceOffsetApproximation, LimitsAreKeptAndAMissedToleranceIsAWarning) {
  const auto wave = make_wave(0.87);
  KorGtSurfaceOffsetOperator op(wave.get(), 0.5);
  op.set_tolerance(1e-9);
  // The second argument selects u (0) or v (1); the minimum and the maximum follow, with -1 where
  // no bound is set. The largest order 4 corresponds to degree 3, which is what the check on the
  // result uses.
  op.set_approximation_order(2, 0, -1, 4);
  op.set_approximation_order(2, 1, -1, 4);
  op.set_segmentation_range(2, 0, -1, 20);
  // The v direction gets its limit through the setter that takes a maximum only, so both ways of
  // limiting the segments are covered.
  op.set_maximum_segmentation(2, 1, 18);
  const KorResult r = op.perform_operation();
  EXPECT_TRUE(r.is_warning()) << r.message().c_str();
  Kor3dPoint point, position;
  double deviation;
  ASSERT_TRUE(op.get_deviation(point, position, deviation).ok());
  // Confirms that the tolerance really was missed, so the warning has its proper cause.
  EXPECT_GT(deviation, 1e-9);
  const auto result = result_of(op);
  const auto* spl = dynamic_cast<const KorCgSplineSurface*>(result.get());
  ASSERT_NE(spl, nullptr);
  EXPECT_LE(spl->degree_u(), 3);
  EXPECT_LE(spl->basis_u().n_segments(), 20u);
  EXPECT_LE(spl->basis_v().n_segments(), 18u);
  // The deviation reported is the result's: measured independently it agrees.
  const double independent = independent_deviation(
      *wave, *result, wave->uv_min(), wave->uv_max(), [](const KorUVPar&) { return 0.5; }, 150, 0);
  EXPECT_LE(independent, deviation * 1.1);
  EXPECT_GE(independent, deviation * 0.5);
}

// A tolerance of 1.0 is met without refinement, so anything beyond the starting basis must come
// from the minimums. The surface starts with 2 x 1 segments and order 4: v has to rise to 5
// segments and u to order 6, while the segments in u and the order in v stay as they were.
TEST(SurfaceOffsetApproximation, MinimumSegmentsAndOrdersAreReached) {
  const auto srf = make_bicubic();
  KorGtSurfaceOffsetOperator op(srf.get(), 1.0);
  op.set_tolerance(1.0);
  op.set_segmentation_range(2, 1, 5, -1);
  op.set_approximation_order(2, 0, 6, -1);
  ASSERT_TRUE(op.perform_operation().normal());
  KorGtOperatorResultQualities q;
  ASSERT_TRUE(op.get_result_qualities(q).ok());
  EXPECT_GE(q.get_min_segments_v(), 5);
  EXPECT_EQ(q.get_min_segments_u(), 2);
  EXPECT_EQ(q.get_min_order_u(), 6);
  EXPECT_EQ(q.get_min_order_v(), 4);
}

// Distance 6 with tolerance 1e-5 is too demanding for the first fit. Without a strategy the
// operator stops there with a warning; with any of the other four it has to reach the tolerance.
TEST(SurfaceOffsetApproximation, BetteringStrategiesImproveTheFirstFit) {
  const auto srf = make_bicubic();
  struct Case {
    KorGtApproximationOptions::BetteringStrategy strategy;
    bool met;
  } cases[] = {{KorGtApproximationOptions::None, false},
               {KorGtApproximationOptions::IncreaseOrderOnly, true},
               {KorGtApproximationOptions::IncreaseSegmentationOnly, true},
               {KorGtApproximationOptions::IncreaseOrderPrimarily, true},
               {KorGtApproximationOptions::IncreaseSegmentationPrimarily, true}};
  for (const Case& c : cases) {
    KorGtSurfaceOffsetOperator op(srf.get(), 6.0);
    op.set_tolerance(1e-5);
    op.set_bettering_strategy(c.strategy);
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.ok()) << c.strategy;
    // ok() also accepts a warning, while normal() does not, so the two together separate a missed
    // tolerance from a failure.
    EXPECT_EQ(r.normal(), c.met) << c.strategy << " " << r.message().c_str();
    if (c.strategy == KorGtApproximationOptions::None) {
      EXPECT_EQ(op.get_number_of_passes(), 1);
    }
    KorGtOperatorResultQualities q;
    ASSERT_TRUE(op.get_result_qualities(q).ok());
    EXPECT_TRUE(q.has_g0_deviation());
    // The qualities have to tell the same story as the result code: the deviation is within 1e-5
    // exactly when the strategy was expected to meet it.
    EXPECT_EQ(q.get_g0_deviation() <= 1e-5, c.met);
    if (c.strategy == KorGtApproximationOptions::IncreaseOrderOnly) {
      // The bicubic starts at order 4 and this strategy may not add segments, so the improvement
      // has to show as a higher order.
      EXPECT_GT(q.get_max_order_u(), 4);
    }
  }
}

// On the collapsed side one partial derivative vanishes, so the cross product gives no normal
// there. The operator must get past that side without failing, and the error there must not spoil
// the inside of the result.
TEST(SurfaceOffsetApproximation, CollapsedSideUsesTheLimitNormal) {
  const auto srf = make_collapsed();
  KorGtSurfaceOffsetOperator op(srf.get(), 1.0);
  const KorResult r = op.perform_operation();
  ASSERT_TRUE(r.ok()) << r.message().c_str();
  const auto result = result_of(op);
  // Away from the collapsed side the result is the offset.
  const Kor3dPoint p = result->position(KorUVPar(0.4, 0.6));
  // The slack of one half allows for a run that ended with a warning, which the check above
  // accepts.
  EXPECT_LE(p.distance(exact_offset(*srf, KorUVPar(0.4, 0.6), 1.0)), op.get_used_tolerance() * 1.5);
}

// The results belong to the caller: the first one stays at z = 1 after the operator has run again
// with distance 4, and two fetches after the same run give two separate objects.
TEST(SurfaceOffsetOperator, RunsAgainWithNewSettingsAndHandsOutCopies) {
  const auto plane = make_plane();
  KorGtSurfaceOffsetOperator op(plane.get(), 1.0);
  ASSERT_TRUE(op.perform_operation().ok());
  const auto first = result_of(op);
  op.set_offset_distance(4.0);
  ASSERT_TRUE(op.perform_operation().ok());
  const auto second = result_of(op);
  const auto third = result_of(op);
  EXPECT_NEAR(first->position(KorUVPar(1, 1)).z(), 1.0, 1e-12);
  EXPECT_NEAR(second->position(KorUVPar(1, 1)).z(), 4.0, 1e-12);
  EXPECT_NE(second.get(), third.get());
  op.clear();
  // Any non-null value would do here. The pointer is never followed; it shows that a failing call
  // resets the output to null instead of leaving it as it was.
  KorCgEntity* e = reinterpret_cast<KorCgEntity*>(&op);
  EXPECT_TRUE(op.get_offset_surface(e).failed());
  EXPECT_EQ(e, nullptr);
  // clear() drops the surface as well as the result, so another run has nothing to work on and
  // fails.
  EXPECT_TRUE(op.perform_operation().failed());
}

// Uses the distance and tolerance that need more than one pass, and expects one journal line per
// pass.
TEST(SurfaceOffsetOperator, JournalTracesEveryPass) {
  const auto srf = make_bicubic();
  KorJournalRecorder journal;
  KorGtSurfaceOffsetOperator op(srf.get(), 6.0, true, &journal);
  op.set_tolerance(1e-5);
  ASSERT_TRUE(op.perform_operation().normal());
  const std::vector<std::string> lines = journal.lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(op.get_number_of_passes()));
  EXPECT_GT(lines.size(), 1u);
  // rfind with position 0 tests for a prefix, which leaves the measured number at the end open.
  // The first pass shows the basis of the surface itself: degree 3 in both directions and 2 x 1
  // segments.
  EXPECT_EQ(lines[0].rfind("surface offset pass 1: degrees 3 x 3, segments 2 x 1, deviation ", 0), 0u) << lines[0];
}

// Whatever the reason for the refusal, the outcome has to be the same: a failure with a message,
// no surface and no deviation.
TEST(SurfaceOffsetOperator, BadInputIsRefusedWithAFailure) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto bicubic = make_bicubic();
  const auto line_surface = make_flat_line();
  const KorCgSplineSurface empty;
  const KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  struct Case {
    const char* name;
    const KorCgEntity* entity;
    double distance;
    bool variable;
    // Read only when variable is true; it then replaces the third of four otherwise valid
    // distances, so one bad corner has to be enough.
    double corner_nan;
  } cases[] = {
      {"no surface", nullptr, 1.0, false, 0.0},
      {"not a surface", &line, 1.0, false, 0.0},
      {"empty surface", &empty, 1.0, false, 0.0},
      {"NaN distance", bicubic.get(), nan, false, 0.0},
      {"infinite distance", bicubic.get(), inf, false, 0.0},
      {"NaN corner", bicubic.get(), 1.0, true, nan},
      {"no normal anywhere", line_surface.get(), 1.0, false, 0.0},
  };
  for (const Case& c : cases) {
    // The constructor takes any entity and reports nothing, so a missing surface or a line is
    // refused only when the operation is performed.
    KorGtSurfaceOffsetOperator op(c.entity, c.distance);
    if (c.variable) {
      const double d[4] = {1.0, 2.0, c.corner_nan, 1.0};
      op.set_offset_distance(d);
    }
    const KorResult r = op.perform_operation();
    EXPECT_TRUE(r.failed()) << c.name;
    EXPECT_FALSE(r.message().is_empty()) << c.name;
    KorCgEntity* e = nullptr;
    EXPECT_TRUE(op.get_offset_surface(e).failed()) << c.name;
    EXPECT_EQ(e, nullptr);
    Kor3dPoint a, b;
    double dev = 0.0;
    EXPECT_TRUE(op.get_deviation(a, b, dev).failed()) << c.name;
  }
}

// Without a surface there is no box to take corners from: ok turns false and the array keeps its
// values of 7. The distances are stored all the same, so index 2 reads back 3.0 and the offset
// counts as variable.
TEST(SurfaceOffsetOperator, CornerParametersNeedASurface) {
  KorGtSurfaceOffsetOperator op;
  const double d[4] = {1, 2, 3, 4};
  KorUVPar uv[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  bool ok = true;
  op.set_offset_distance(d, ok, uv);
  EXPECT_FALSE(ok);
  EXPECT_EQ(uv[2], KorUVPar(7, 7));
  EXPECT_TRUE(op.is_variable_offset());
  EXPECT_DOUBLE_EQ(op.get_offset_distance(2), 3.0);
}

}  // namespace
