// Tests of the curve classes: the rational quadratic circle, derivatives of
// rational curves against finite differences, jets, lines, ellipses, polygons,
// reversal, splitting, trimming and extension, type identity and bad input.
#include "KelCg.h"
#include "KorGeometryTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

using geomtest::dist;
using geomtest::kPi;

// Quarter circle of radius 1 as a rational quadratic Bezier curve.
KorCgBezierCurve quarter_circle() {
  // The corner point is where the end tangents meet, and its weight sqrt(0.5) = cos(45 degrees)
  // makes the arc exact. At t = 0.5 the weighted factors are 0.25, 0.3536 and 0.25, so x = (0.25 +
  // 0.3536) / 0.8536 = 0.7071, on the circle.
  KorArray<Kor3dPoint> p{Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)};
  KorArray<double> w{1.0, std::sqrt(0.5), 1.0};
  return KorCgBezierCurve(p, &w);
}

// Full circle of radius 1 as a rational quadratic spline (four quarters).
KorCgSplineCurve full_circle() {
  const double s = std::sqrt(0.5);
  // The first point is repeated at the end so that the curve closes. The corners are given as
  // plain positions, with their weights kept apart.
  KorArray<Kor3dPoint> p{Kor3dPoint(1, 0, 0),  Kor3dPoint(1, 1, 0),  Kor3dPoint(0, 1, 0),
                         Kor3dPoint(-1, 1, 0), Kor3dPoint(-1, 0, 0), Kor3dPoint(-1, -1, 0),
                         Kor3dPoint(0, -1, 0), Kor3dPoint(1, -1, 0), Kor3dPoint(1, 0, 0)};
  KorArray<double> w{1, s, 1, s, 1, s, 1, s, 1};
  // The multiplicities add up to 12 knots, less degree + 1 = 3 leaves 9 coefficients, one for each
  // point. Double inner breakpoints make each unit interval a quarter arc of its own.
  const KorSbQrtBSpline b(2, {0.0, 1.0, 2.0, 3.0, 4.0}, {3, 2, 2, 2, 3});
  return KorCgSplineCurve(b, p, &w);
}

// Checks each derivative against a central difference of the one below it, so an error shows at
// the order where it arises. The parameter must lie more than h from a breakpoint, or the
// difference would mix two pieces.
void expect_fd_derivatives(const KorCgCurve& c, double t, double tol) {
  const double h = 1e-5;
  Kor3dPoint p;
  Kor3dVector d1, d2, d3;
  c.evaluate(t, KorEvalFromRight, &p, &d1, &d2, &d3);
  EXPECT_LT(dist(d1, (c.position(t + h) - c.position(t - h)) / (2 * h)), tol);
  EXPECT_LT(dist(d2, (c.derivative(t + h, 1) - c.derivative(t - h, 1)) / (2 * h)), tol);
  // The third derivative gets ten times the tolerance, because differences of second derivatives
  // are larger and lose more digits.
  EXPECT_LT(dist(d3, (c.derivative(t + h, 2) - c.derivative(t - h, 2)) / (2 * h)), 10 * tol);
}

TEST(Curves, RationalQuadraticCircleHasRadiusOne) {
  const KorCgBezierCurve q = quarter_circle();
  ASSERT_TRUE(q.is_valid());
  EXPECT_TRUE(q.is_rational());
  const KorCgSplineCurve f = full_circle();
  ASSERT_TRUE(f.is_valid());
  for (int k = 0; k <= 200; ++k) {
    EXPECT_NEAR(q.position(k / 200.0).vector().length(), 1.0, 1e-12);
    // Runs over [0, 4] and lands on the inner breakpoints at k = 50, 100 and 150, so the joints
    // between quarters are checked too.
    EXPECT_NEAR(f.position(4.0 * k / 200.0).vector().length(), 1.0, 1e-12);
  }
  EXPECT_TRUE(f.closed());
  EXPECT_NEAR(q.weight(1), std::sqrt(0.5), 1e-15);
  // The point comes back as it was passed in, not multiplied by its weight, which would give
  // (0.707, 0.707, 0).
  EXPECT_LT(dist(q.control_point(1), Kor3dPoint(1, 1, 0)), 1e-15);
}

TEST(Curves, RationalDerivativesAndCurvature) {
  const KorCgBezierCurve q = quarter_circle();
  for (double t : {0.1, 0.5, 0.83}) {
    expect_fd_derivatives(q, t, 1e-6);
    KorCgCurveJet jet;
    q.evaluate_jet(t, KorEvalFromRight, jet);
    EXPECT_NEAR(jet.curvature(), 1.0, 1e-12);
    // the curvature vector points to the centre
    const Kor3dVector k = jet.curvature_vector();
    // The circle is centred at the origin with radius 1, so the vector to the centre is the
    // negated position, and its length 1 equals the curvature.
    EXPECT_LT(dist(k, -jet.position().vector()), 1e-12);
    EXPECT_NEAR(jet.torsion(), 0.0, 1e-12);
  }
  const KorCgSplineCurve f = full_circle();
  // These parameters stay clear of the breakpoints 1, 2 and 3, as the finite differences need.
  for (double t : {0.3, 1.7, 3.2}) expect_fd_derivatives(f, t, 1e-6);
}

TEST(Curves, ControlPointCurveRefusesBadInput) {
  KorArray<Kor3dPoint> p{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(2, 1, 0)};
  KorArray<double> zero{1.0, 0.0, 1.0};
  KorArray<double> neg{1.0, -2.0, 1.0};
  KorArray<double> two{1.0, 1.0};
  EXPECT_FALSE(KorCgBezierCurve(p, &zero).is_valid());
  EXPECT_FALSE(KorCgBezierCurve(p, &neg).is_valid());
  EXPECT_FALSE(KorCgBezierCurve(p, &two).is_valid());
  KorArray<Kor3dPoint> nan = p;
  nan[1] = Kor3dPoint(std::numeric_limits<double>::quiet_NaN(), 0, 0);
  KorCgSplineCurve s;
  // The basis has 3 + 3 - 3 = 3 coefficients and so fits the three points, which leaves the NaN as
  // the sole reason for refusal.
  const KorResult r = s.set(KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), nan, nullptr);
  EXPECT_TRUE(r.failed());
  EXPECT_FALSE(s.is_valid());
  // wrong count for the basis
  EXPECT_TRUE(s.set(geomtest::cubic_basis(), p, nullptr).failed());
  // invalid basis
  EXPECT_TRUE(s.set(KorSbQrtBSpline(2, {1.0, 0.0}, {3, 3}), p, nullptr).failed());
  // the spline function hand-over refuses other dimensions and zero weights
  EXPECT_TRUE(s.set_spl1_map(nullptr).failed());
  // Dimension 2 has no room for x, y and z. The next line passes a spline of dimension 4 whose
  // coefficients were not set, so it is refused for its weights instead.
  EXPECT_TRUE(s.set_spl1_map(new KorSbQrt1Spline(KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), 2)).failed());
  EXPECT_TRUE(s.set_spl1_map(new KorSbQrt1Spline(KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), 4)).failed());
  KorCgBezierCurve ok(p);
  EXPECT_TRUE(ok.set_weight(1, 0.0).failed());
  EXPECT_TRUE(ok.set_control_point(9, Kor3dPoint()).failed());
  EXPECT_FALSE(KorCgBezierCurve().is_valid());
}

TEST(Curves, SettingAWeightMakesTheCurveRational) {
  KorCgBezierCurve c({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0)});
  ASSERT_FALSE(c.is_rational());
  // The ends are copied first because set_weight changes the curve in place.
  const Kor3dPoint ends[2] = {c.start_position(), c.end_position()};
  // With weights 1, 3, 1 the factors at t = 0.5 are 0.25, 1.5 and 0.25, so y rises from 0.5 to 1.5
  // / 2 = 0.75. The end points do not depend on the middle weight.
  ASSERT_TRUE(c.set_weight(1, 3.0).ok());
  EXPECT_TRUE(c.is_rational());
  EXPECT_EQ(c.weight(1), 3.0);
  EXPECT_LT(dist(c.control_point(1), Kor3dPoint(1, 1, 0)), 1e-15);
  EXPECT_LT(dist(c.start_position(), ends[0]), 1e-15);
  EXPECT_LT(dist(c.end_position(), ends[1]), 1e-15);
  // a heavier middle weight pulls the curve towards the control point
  EXPECT_GT(c.position(0.5).y(), 0.5);
}

TEST(Curves, LineEllipsePolygonEvaluation) {
  const KorCgLine line(Kor3dPoint(1, 2, 3), Kor3dVector(2, 0, 0));
  EXPECT_TRUE(line.is_valid());
  EXPECT_LT(dist(line.end_position(), Kor3dPoint(3, 2, 3)), 1e-15);
  EXPECT_LT(dist(line.position(-1.0), Kor3dPoint(-1, 2, 3)), 1e-15);  // beyond the range
  // The direction has unit length, although the line's own vector has length 2.
  EXPECT_LT(dist(line.direction(0.3), Kor3dVector(1, 0, 0)), 1e-15);

  // The parameter is the angle: a point is centre + cos(t) * axis 1 + sin(t) * axis 2. The range
  // covers half the ellipse.
  const KorCgEllipse el(0.0, kPi, Kor3dPoint(0, 0, 1), Kor3dVector(2, 0, 0), Kor3dVector(0, 1, 0));
  ASSERT_TRUE(el.is_valid());
  EXPECT_LT(dist(el.position(0.5 * kPi), Kor3dPoint(0, 1, 1)), 1e-15);
  EXPECT_LT(dist(el.plane_normal(), Kor3dVector(0, 0, 1)), 1e-15);
  expect_fd_derivatives(el, 0.7, 1e-6);
  const Kor3dBBox box = el.bbox();
  // The largest y lies at t = pi / 2, inside the range, so a box built from the two ends alone
  // would miss it.
  EXPECT_NEAR(box.max().y(), 1.0, 1e-12);
  EXPECT_NEAR(box.min().x(), -2.0, 1e-12);

  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)};
  const KorCgPolygon pg(pts);
  // A polygon is parametrised by point index, so three points span [0, 2] and 1.5 is halfway along
  // the second segment.
  EXPECT_EQ(pg.end_param(), 2.0);
  EXPECT_LT(dist(pg.position(1.5), Kor3dPoint(1, 0.5, 0)), 1e-15);
  // The derivative jumps at a vertex; the evaluation side selects the incoming or the outgoing
  // segment.
  EXPECT_LT(dist(pg.derivative(1.0, 1, KorEvalFromLeft), Kor3dVector(1, 0, 0)), 1e-15);
  EXPECT_LT(dist(pg.derivative(1.0, 1, KorEvalFromRight), Kor3dVector(0, 1, 0)), 1e-15);
  // One corner gives a count of 3, as the start and the end are counted as well.
  EXPECT_EQ(pg.n_discont(KorCg::G1), 3u);
  EXPECT_LT(dist(pg.get_point(7), Kor3dPoint()), 1e-15);  // out of range: neutral point
}

TEST(Curves, EllipseNormalizeKeepsThePoints) {
  // The axes are skew on purpose: their dot product is -1 + 2 = 1, so normalize has real work to
  // do.
  KorCgEllipse el(0.2, 2.0, Kor3dPoint(1, 0, 0), Kor3dVector(1, 1, 0), Kor3dVector(-1, 2, 0));
  const KorCgEllipse orig = el;
  ASSERT_TRUE(el.normalize().ok());
  EXPECT_NEAR(el.axis_1() % el.axis_2(), 0.0, 1e-12);
  EXPECT_GE(el.axis_1().length(), el.axis_2().length());
  for (int k = 0; k <= 10; ++k) {
    const double f = k / 10.0;
    // Normalizing may shift the parameter range, so both curves are compared at equal offsets from
    // their own start; 1.8 is the length of the range 0.2 to 2.0.
    EXPECT_LT(dist(el.position(el.start_param() + f * 1.8), orig.position(orig.start_param() + f * 1.8)), 1e-12);
  }
}

struct ReverseCase {
  const char* name;
  // Returns a new curve that the caller owns, so each test works on its own object.
  std::function<KorCgCurve*()> make;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReverseCase; otherwise a failing parameter is printed as raw bytes.
void PrintTo(const ReverseCase& c, std::ostream* os) {
  *os << c.name;
}

class CurvesReverse : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(CurvesReverse, ReverseRunsBackwardsOverTheSameRange) {
  std::unique_ptr<KorCgCurve> c(GetParam().make());
  std::unique_ptr<KorCgCurve> r(c->clone());
  ASSERT_TRUE(r->reverse().ok());
  const double a = c->start_param(), b = c->end_param();
  EXPECT_EQ(r->start_param(), a);
  EXPECT_EQ(r->end_param(), b);
  for (int k = 0; k <= 10; ++k) {
    const double t = a + (b - a) * k / 10.0;
    // Reversal maps t to a + b - t. On the line's range [-1, 3], t = 0 of the reversed curve must
    // give the original point at 2.
    EXPECT_LT(dist(r->position(t), c->position(a + b - t)), 1e-12) << GetParam().name << " " << t;
  }
}

// The last argument turns each case name into the test's suffix, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CurvesReverse,
    ::testing::Values(ReverseCase{"line",
                                  [] {
                                    return static_cast<KorCgCurve*>(
                                        new KorCgLine(Kor3dPoint(1, 0, 0), Kor3dVector(0, 2, 1), KorInterval(-1, 3)));
                                  }},
                      ReverseCase{"ellipse",
                                  [] {
                                    return static_cast<KorCgCurve*>(new KorCgEllipse(
                                        0.3, 2.5, Kor3dPoint(), Kor3dVector(2, 0, 0), Kor3dVector(0, 1, 1)));
                                  }},
                      ReverseCase{"polygon",
                                  [] {
                                    return static_cast<KorCgCurve*>(new KorCgPolygon(KorArray<Kor3dPoint>{
                                        Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(3, 1, 1)}));
                                  }},
                      ReverseCase{"circle", [] { return static_cast<KorCgCurve*>(full_circle().clone()); }}),
    [](const ::testing::TestParamInfo<ReverseCase>& info) { return std::string(info.param.name); });

TEST(Curves, SplitRightKeepsBothHalves) {
  KorCgSplineCurve c = full_circle();
  const KorCgSplineCurve orig = c;
  KorCgCurve* second = nullptr;
  // The curve itself keeps the left part and the right part comes back as a new object. 1.3 lies
  // inside the second quarter, so the split cannot just reuse an existing breakpoint.
  ASSERT_TRUE(c.split_right(1.3, second).ok());
  std::unique_ptr<KorCgCurve> hold(second);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(c.end_param(), 1.3);
  EXPECT_EQ(second->start_param(), 1.3);
  for (double t : {0.2, 1.0, 1.29}) EXPECT_LT(dist(c.position(t), orig.position(t)), 1e-12);
  for (double t : {1.31, 2.5, 4.0}) EXPECT_LT(dist(second->position(t), orig.position(t)), 1e-12);
  KorCgCurve* none = nullptr;
  // The curve now ends at 1.3, so 5.0 is out of range; the output pointer must stay null.
  EXPECT_TRUE(c.split_right(5.0, none).failed());
  EXPECT_EQ(none, nullptr);

  KorCgPolygon pg(
      KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(3, 0, 0)});
  // This overwrites the pointer while hold still owns the earlier half; the reset below frees that
  // half and takes over the new one.
  ASSERT_TRUE(pg.split_right(1.5, second).ok());
  hold.reset(second);
  // The split point is added to both sides: x = 0, 1, 1.5 on the left and 1.5, 2, 3 on the right.
  EXPECT_EQ(pg.n_points(), 3u);
  EXPECT_EQ(static_cast<KorCgPolygon*>(second)->n_points(), 3u);
  EXPECT_LT(dist(second->start_position(), Kor3dPoint(1.5, 0, 0)), 1e-15);
}

TEST(Curves, TypeIdentityAndClone) {
  const KorCgSplineCurve c = full_circle();
  EXPECT_TRUE(c.isA(KorCgSplineCurve::type_id()));
  EXPECT_TRUE(c.isA(KorCgControlPointCurve::type_id()));
  EXPECT_TRUE(c.isA(KorCgCurve::type_id()));
  EXPECT_TRUE(c.isA(KorCgEntity::type_id()));
  EXPECT_FALSE(c.isA(KorCgBezierCurve::type_id()));
  EXPECT_FALSE(c.isA(KorCgSurface::type_id()));
  EXPECT_EQ(c.class_name(), KorString("KorCgSplineCurve"));
  std::unique_ptr<KorCgEntity> copy(c.clone());
  // A clone has the same type but an identity of its own.
  EXPECT_NE(copy->identity(), c.identity());
  EXPECT_TRUE(copy->isA(KorCgSplineCurve::type_id()));
}

TEST(Curves, TransformMovesControlPointsAndKeepsWeights) {
  KorCgSplineCurve c = full_circle();
  ASSERT_TRUE(c.transform(Kor3dTransform::translation(Kor3dVector(0, 0, 5))).ok());
  for (int k = 0; k < 8; ++k) {
    // Even k gives the quarter ends, where a point of weight 1 is met exactly; odd k gives quarter
    // middles, which depend on the corner weights. A shift that disregarded the weights would show
    // up there as z other than 5.
    const Kor3dPoint p = c.position(k * 0.5);
    EXPECT_NEAR(p.z(), 5.0, 1e-14);
    EXPECT_NEAR(std::hypot(p.x(), p.y()), 1.0, 1e-12);
  }
}

}  // namespace
