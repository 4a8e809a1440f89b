// Tests of the closest-point searches (curves and surfaces, global and
// seeded), the closest-approach pairs of curves and polylines and the
// line-surface intersection, against closed forms and brute force.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../src/KorApEval.h"
#include "KelCgDist.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"

namespace {

// Cubic test curve over [0, 1]. The 7 simple breakpoints leave 5 interior knots, which with degree
// 3 needs 5 + 4 = 9 control points, the count the loop appends; change one number and the other
// must follow. x climbs steadily while y swings within 2 and z within 1, so the distance to a
// point can have several local minima.
KorCgSplineCurve wavy_curve() {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < 9; ++i) pts.append(Kor3dPoint(i, 2.0 * d(gen), d(gen)));
  return KorCgSplineCurve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 7, 1), pts);
}

// A graph surface S(u, v) = (u, v, f(u, v)) over [0, 1]^2: control points at
// the Greville abscissae, so that x = u and y = v hold exactly.
KorCgSplineSurface graph_surface(int n, unsigned seed, double amplitude) {
  // n control points take n - 2 breakpoints, since the n - 4 interior knots plus 4 make n. So n
  // must be at least 4.
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), static_cast<size_t>(n - 2), 1);
  KorArray<double> knots;
  b.get_knots(knots);
  std::vector<double> greville(static_cast<std::size_t>(n));
  // Each abscissa is the mean of three successive knots. For n = 6 the breakpoints are 0, 1/3,
  // 2/3, 1 and the means are 0, 1/9, 1/3, 2/3, 8/9, 1. Evenly spaced x values would not reproduce
  // x = u, and the intersection tests read u and v straight off x and y.
  for (int i = 0; i < n; ++i) greville[i] = (knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3.0;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-amplitude, amplitude);
  KorArray<Kor3dPoint> pts;
  // u runs fastest: the inner index moves x, the outer one y. Swapping the loops would exchange u
  // and v, and x = u would no longer hold.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) pts.append(Kor3dPoint(greville[i], greville[j], d(gen)));
  return KorCgSplineSurface(b, b, pts, nullptr, true);
}

// Brute force: the best of dense samples, polished by golden-section on the
// best bracket.
double brute_curve_distance(const KorCgCurve& c, const Kor3dPoint& p, double lo, double hi) {
  // On [0, 1] the samples lie 5e-5 apart, so the bracket polished below is at most 1e-4 wide. The
  // result is right only if the sample nearest to the point lies in the valley of the true
  // minimum.
  const int n = 20000;
  double best = INFINITY, bt = lo;
  for (int k = 0; k <= n; ++k) {
    const double t = lo + (hi - lo) * k / n;
    const double d = c.position(t).distance(p);
    if (d < best) {
      best = d;
      bt = t;
    }
  }
  // One sample step to either side of the best sample, cut back to the interval so that the polish
  // cannot leave it when the best sample is an end.
  double a = std::max(lo, bt - (hi - lo) / n), b = std::min(hi, bt + (hi - lo) / n);
  // Each round keeps about 0.618 of the bracket, so 100 rounds shrink it to rounding level.
  for (int it = 0; it < 100; ++it) {
    const double m1 = a + (b - a) * 0.381966, m2 = a + (b - a) * 0.618034;
    if (c.position(m1).distance(p) < c.position(m2).distance(p))
      b = m2;
    else
      a = m1;
  }
  // Either value is a distance at a real parameter in the interval, so the result is not below the
  // true minimum beyond rounding. Keeping the best sample covers a polish that ends at a worse
  // place.
  return std::min(best, c.position(0.5 * (a + b)).distance(p));
}

TEST(KorApBasisDers2, MatchesTheGeneralRecursion) {
  // The Newton iterations use their own second-derivative basis routine.
  const KorSbQrtBSpline bases[] = {
      KorSbQrtBSpline(1, {0.0, 0.4, 1.0}, {2, 1, 2}),
      KorSbQrtBSpline(2, {0.0, 0.5, 0.7, 1.0}, {3, 2, 1, 3}),
      KorSbQrtBSpline(3, {-2.0, 0.0, 0.1, 3.0}, {4, 3, 1, 4}),
      KorSbQrtBSpline(5, {0.0, 1.0, 2.0, 2.5}, {6, 1, 4, 6}),
      KorSbQrtBSpline(3, {0.0, 0.25, 0.5, 0.75, 1.0}, {1, 1, 1, 1, 1}),
  };
  // The bases cover degrees 1 to 5, uneven spans, repeated interior knots and, in the last one,
  // simple knots at the ends too.
  for (const KorSbQrtBSpline& b : bases) {
    ASSERT_TRUE(b.is_valid());
    const int p = b.degree();
    for (int k = 0; k <= 40; ++k) {
      const double t = b.start_param() + (b.end_param() - b.start_param()) * k / 40.0;
      const double tm = b.map_param(t, KorEvalFromRight);
      // Derivatives can jump at a repeated knot, so the parameter and the span are both taken from
      // the right, and both routines get the same span. Otherwise they could be compared on
      // different polynomial pieces.
      const std::size_t span = b.span(tm, KorEvalFromRight);
      double mine[3 * (KORSB_MAX_DEGREE + 1)], ref[3 * (KORSB_MAX_DEGREE + 1)];
      korap::basis_ders2(b.knots(), span, p, tm, mine);
      b.basis_derivs(span, tm, 2, ref);
      // The tolerance grows with the value because second derivatives get large on short spans. In
      // the third basis k = 16 gives t = 0, where the piece (1 - t / 0.1)^3 on [0, 0.1] has second
      // derivative 6 / 0.01 = 600, so about 6e-8 is allowed there.
      for (int i = 0; i < 3 * (p + 1); ++i)
        EXPECT_NEAR(mine[i], ref[i], 1e-10 * (1.0 + std::fabs(ref[i]))) << p << " " << t;
    }
  }
}

TEST(KelCgCrvDistPt, GlobalSearchAgreesWithBruteForce) {
  const KorCgSplineCurve c = wavy_curve();
  std::mt19937 gen(6);
  // The box reaches past the curve's x range of 0 to 8 on both sides, so feet at the ends of the
  // curve can occur as well as interior ones.
  std::uniform_real_distribution<double> x(-1.0, 9.0), y(-3.0, 3.0);
  for (int k = 0; k < 40; ++k) {
    const Kor3dPoint p(x(gen), y(gen), y(gen));
    double t = -1, d = -1;
    KelCgDistInfo info;
    ASSERT_TRUE(KelCgCrvDistPt(&c, p, 1e-9, t, d, nullptr, &info).ok());
    EXPECT_NEAR(c.position(t).distance(p), d, 1e-12);
    // One-sided, as the search may beat the brute force but must not lose to it. The check above
    // ties d to the returned t, so a distance that is too small cannot slip through here.
    EXPECT_LE(d, brute_curve_distance(c, p, 0.0, 1.0) + 1e-9) << k;
    EXPECT_GE(info.n_starts, 1);
    // At an end of the interval the nearest point need not have a perpendicular foot, so the angle
    // is tested for interior answers only.
    if (!info.on_boundary) {
      // Interior foot point: the distance vector is normal to the curve.
      const Kor3dVector tangent = c.derivative(t, 1);
      EXPECT_LT(std::fabs((c.position(t) - p) % tangent) / tangent.length(), 1e-8) << k;
    }
  }
}

// One row of a closed-form table: a target point with the parameter and distance worked out by
// hand. The name only labels a failure.
struct AnalyticCase {
  const char* name;
  Kor3dPoint point;
  double expected_t;
  double expected_distance;
};

TEST(KelCgCrvDistPt, ClosedFormsOnLinesCirclesAndPolygons) {
  // The axis vectors carry the radius 2 and the parameter is the angle. The outside point is 3
  // from the centre in the plane and 0.5 above it, so its distance is hypot(3 - 2, 0.5); the
  // inside point is 0.5 from the centre, which gives 2 - 0.5 = 1.5.
  const KorCgEllipse circle(0.0, 2.0 * M_PI, Kor3dPoint(1, 1, 0), Kor3dVector(2, 0, 0), Kor3dVector(0, 2, 0));
  const KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), KorInterval(0.0, 5.0));
  KorArray<Kor3dPoint> pp;
  pp.append(Kor3dPoint(0, 0, 0));
  pp.append(Kor3dPoint(1, 0, 0));
  pp.append(Kor3dPoint(1, 1, 0));
  const KorCgPolygon poly(pp);
  const AnalyticCase circle_cases[] = {
      {"outside", Kor3dPoint(1 + 3 * std::cos(1.0), 1 + 3 * std::sin(1.0), 0.5), 1.0, std::hypot(1.0, 0.5)},
      {"inside", Kor3dPoint(1 + 0.5 * std::cos(4.0), 1 + 0.5 * std::sin(4.0), 0), 4.0, 1.5},
  };
  for (const auto& ac : circle_cases) {
    double t, d;
    ASSERT_TRUE(KelCgCrvDistPt(&circle, ac.point, 1e-9, t, d).ok());
    EXPECT_NEAR(t, ac.expected_t, 1e-9) << ac.name;
    // The distance can be held tighter than the parameter: around a smooth minimum away from the
    // curve it changes only with the square of the parameter error.
    EXPECT_NEAR(d, ac.expected_distance, 1e-12) << ac.name;
  }
  const AnalyticCase line_cases[] = {
      {"above", Kor3dPoint(2.5, 1, 1), 2.5, std::sqrt(2.0)},
      {"beyond end", Kor3dPoint(7, 0, 0), 5.0, 2.0},
      {"before start", Kor3dPoint(-1, 1, 0), 0.0, std::sqrt(2.0)},
  };
  for (const auto& ac : line_cases) {
    double t, d;
    KelCgDistInfo info;
    ASSERT_TRUE(KelCgCrvDistPt(&line, ac.point, 1e-9, t, d, nullptr, &info).ok());
    EXPECT_NEAR(t, ac.expected_t, 1e-12) << ac.name;
    EXPECT_NEAR(d, ac.expected_distance, 1e-12) << ac.name;
  }
  // Both segments have length 1 and the parameter runs on through the corner, so (1, 0.75) is at 1
  // + 0.75 = 1.75. At the corner no tangent is normal to the distance vector: for (2, -1, 0) the
  // distance falls along the first segment and rises along the second, so the minimum is the kink
  // itself at t = 1.
  const AnalyticCase poly_cases[] = {
      {"first segment", Kor3dPoint(0.25, -1, 0), 0.25, 1.0},
      {"second segment", Kor3dPoint(2, 0.75, 0), 1.75, 1.0},
      {"corner", Kor3dPoint(2, -1, 0), 1.0, std::sqrt(2.0)},
  };
  for (const auto& ac : poly_cases) {
    double t, d;
    ASSERT_TRUE(KelCgCrvDistPt(&poly, ac.point, 1e-9, t, d).ok());
    EXPECT_NEAR(t, ac.expected_t, 1e-7) << ac.name;
    EXPECT_NEAR(d, ac.expected_distance, 1e-9) << ac.name;
  }
}

TEST(KelCgCrvDistPt, LinearSurfaceCurvesFindPointsOnEverySegment) {
  // uv polylines (degree 1, breaks at 0.25, 0.5, 0.75) whose third segment
  // [0.5, 0.75] runs in -u, on a plane and on a twisted bilinear surface: a
  // point of the curve is found at distance 0 and at its own parameter, and
  // every answer matches dense sampling.
  const KorCgPlane plane(Kor3dPoint(1.0, -2.0, 0.5), Kor3dVector(2.0, 0.0, 0.0), Kor3dVector(0.0, 3.0, 1.0));
  // The corner heights 0, 0.5, 0.3 and -1 give z = 0.5 u + 0.3 v - 1.8 u v. Because of the u v
  // term, a straight uv segment becomes a curved piece in space, so degree 1 in uv does not mean a
  // polygon here.
  KorArray<Kor3dPoint> corners;
  for (const Kor3dPoint& q : {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0.5), Kor3dPoint(0, 2, 0.3), Kor3dPoint(2, 2, -1)})
    corners.append(q);
  const KorSbQrtBSpline linear(1, {0.0, 1.0}, {2, 2});
  const KorCgSplineSurface bilinear(linear, linear, corners, nullptr, true);
  const KorSbQrtBSpline polyline(1, {0.0, 0.25, 0.5, 0.75, 1.0}, {2, 1, 1, 1, 2});
  // v increases from point to point, so the curve does not cross itself on either surface and
  // every point has one parameter. The checks of t against t0 depend on this; keep it when
  // changing the points.
  KorArray<KorUVPar> uvs;
  for (const KorUVPar& q :
       {KorUVPar(0.1, 0.1), KorUVPar(0.5, 0.2), KorUVPar(0.9, 0.4), KorUVPar(0.1, 0.6), KorUVPar(0.6, 0.9)})
    uvs.append(q);
  const KorCgSurface* surfaces[] = {&plane, &bilinear};
  for (const KorCgSurface* surface : surfaces) {
    // The curve gets the address of a local surface, which must outlive it; both surfaces are
    // declared outside the loop.
    const KorBrSplSurfaceCurve curve(surface, polyline, uvs);
    ASSERT_TRUE(curve.is_valid());
    ASSERT_EQ(curve.degree(), 1);
    // Twelfths hit both ends and, at k = 3, 6 and 9, the breaks 0.25, 0.5 and 0.75, where the
    // direction jumps.
    for (int k = 0; k <= 12; ++k) {
      const double t0 = k / 12.0;
      const Kor3dPoint on = curve.position(t0);
      double t = -1.0, d = -1.0;
      ASSERT_TRUE(KelCgCrvDistPt(&curve, on, 1e-9, t, d).ok());
      // Looser than elsewhere: at distance 0 the distance grows in proportion to the parameter
      // error, not with its square.
      EXPECT_NEAR(d, 0.0, 1e-7) << "t0 " << t0;
      EXPECT_NEAR(t, t0, 1e-6) << "t0 " << t0;
      // Off the curve (lifted along z and shifted): the brute-force distance.
      const Kor3dPoint off = on + Kor3dVector(0.05, -0.03, 0.2);
      ASSERT_TRUE(KelCgCrvDistPt(&curve, off, 1e-9, t, d).ok());
      EXPECT_NEAR(d, brute_curve_distance(curve, off, 0.0, 1.0), 1e-7) << "t0 " << t0;
      EXPECT_NEAR(curve.position(t).distance(off), d, 1e-12);
    }
    // The piece [0.5, 0.75] alone (an interval of the curve) behaves alike.
    const KorInterval piece(0.5, 0.75);
    for (int k = 0; k <= 10; ++k) {
      // Runs from 0.5 to 0.75 inclusive, so both ends of the piece are searched for as well.
      const double t0 = 0.5 + 0.025 * k;
      double t = -1.0, d = -1.0;
      ASSERT_TRUE(KelCgCrvDistPt(&curve, curve.position(t0), 1e-9, t, d, &piece).ok());
      EXPECT_NEAR(d, 0.0, 1e-7) << "t0 " << t0;
      EXPECT_NEAR(t, t0, 1e-6) << "t0 " << t0;
      // Seeded at the upper end, where the next segment turns away: the
      // search runs back along this segment.
      ASSERT_TRUE(KelCgCrvDistPt(&curve, curve.position(t0), 1e-9, t, d, 0.75, &piece).ok());
      EXPECT_NEAR(d, 0.0, 1e-7) << "seeded, t0 " << t0;
      EXPECT_NEAR(t, t0, 1e-6) << "seeded, t0 " << t0;
    }
  }
}

TEST(KelCgCrvDistPt, SeededSearchFindsTheLocalMinimumAndStaysInTheInterval) {
  // Above the centre of an ellipse: the two ends of the minor axis are local
  // minima; each seed finds its own.
  const KorCgEllipse ellipse(0.0, 2.0 * M_PI, Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0), Kor3dVector(0, 1, 0));
  // Both minor axis ends are sqrt(1 + 0.25) away, an exact tie, so only the seed decides which one
  // is returned. Each seed starts 0.3 rad from its minimum.
  const Kor3dPoint p(0.0, 0.0, 0.5);
  double t, d;
  ASSERT_TRUE(KelCgCrvDistPt(&ellipse, p, 1e-9, t, d, 0.5 * M_PI + 0.3).ok());
  EXPECT_NEAR(t, 0.5 * M_PI, 1e-9);
  EXPECT_NEAR(d, std::sqrt(1.25), 1e-12);
  ASSERT_TRUE(KelCgCrvDistPt(&ellipse, p, 1e-9, t, d, 1.5 * M_PI - 0.3).ok());
  EXPECT_NEAR(t, 1.5 * M_PI, 1e-9);
  EXPECT_NEAR(d, std::sqrt(1.25), 1e-12);
  // From a local maximum of the distance the search descends to a minimum.
  const KorCgEllipse circle(0.0, 2.0 * M_PI, Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  // The squared distance is 1.01 - 0.2 sin t, largest at 1.5 pi and least at 0.5 pi. At the seed
  // its second derivative is negative, so a plain Newton step would run to the maximum; the search
  // has to go downhill instead, to 1 - 0.1 = 0.9.
  ASSERT_TRUE(KelCgCrvDistPt(&circle, Kor3dPoint(0, 0.1, 0), 1e-9, t, d, 1.5 * M_PI - 0.3).ok());
  EXPECT_NEAR(t, 0.5 * M_PI, 1e-9);
  EXPECT_NEAR(d, 0.9, 1e-12);
  // Interval: the search stays inside and stops at its end.
  const KorInterval quarter(0.0, 0.25 * M_PI);
  KelCgDistInfo info;
  // The free minimum at 0.5 pi lies outside the interval, and the distance falls all the way to
  // 0.25 pi. The answer is therefore the end itself, and the call without a seed below must agree.
  ASSERT_TRUE(KelCgCrvDistPt(&circle, Kor3dPoint(0, 2, 0), 1e-9, t, d, 0.1, &quarter, &info).ok());
  EXPECT_DOUBLE_EQ(t, 0.25 * M_PI);
  EXPECT_TRUE(info.on_boundary);
  ASSERT_TRUE(KelCgCrvDistPt(&circle, Kor3dPoint(0, 2, 0), 1e-9, t, d, &quarter).ok());
  EXPECT_DOUBLE_EQ(t, 0.25 * M_PI);
}

TEST(KelCgCrvDistPt, BadInputFails) {
  const KorCgSplineCurve c = wavy_curve();
  double t = 7, d = 7;
  const Kor3dPoint nan_point(std::nan(""), 0, 0);
  // A default interval counts as empty and is refused; it does not stand for the whole curve,
  // which is what a null pointer selects.
  const KorInterval empty;
  EXPECT_TRUE(KelCgCrvDistPt(nullptr, Kor3dPoint(), 0.0, t, d).failed());
  EXPECT_TRUE(KelCgCrvDistPt(&c, nan_point, 0.0, t, d).failed());
  EXPECT_TRUE(KelCgCrvDistPt(&c, Kor3dPoint(), 0.0, t, d, std::nan("")).failed());
  EXPECT_TRUE(KelCgCrvDistPt(&c, Kor3dPoint(), 0.0, t, d, &empty).failed());
  KorCgSplineCurve invalid;
  EXPECT_TRUE(KelCgCrvDistPt(&invalid, Kor3dPoint(), 0.0, t, d).failed());
  // One check serves all the calls above: a failed call must leave t alone, so it still holds its
  // starting value.
  EXPECT_EQ(t, 7.0);
}

TEST(KelCgSrfDistPt, GlobalSearchAgreesWithBruteForce) {
  const KorCgSplineSurface s = graph_surface(12, 3, 0.15);
  std::mt19937 gen(4);
  // x and y reach 0.2 outside the unit square, so some of the nearest points can lie on the
  // boundary of the surface.
  std::uniform_real_distribution<double> x(-0.2, 1.2), z(-0.5, 0.5);
  const int n = 300;
  for (int k = 0; k < 15; ++k) {
    const Kor3dPoint p(x(gen), x(gen), z(gen));
    KorUVPar uv;
    double d;
    Kor3dPoint foot;
    ASSERT_TRUE(KelCgSrfDistPt(&s, p, 1e-9, uv, d, &foot).ok());
    EXPECT_NEAR(s.position(uv).distance(p), d, 1e-12);
    EXPECT_NEAR(foot.distance(s.position(uv)), 0.0, 1e-12);
    double brute = INFINITY;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i)
        brute = std::min(brute, s.position(KorUVPar(i / double(n), j / double(n))).distance(p));
    // The grid holds points of the surface, so its best distance cannot be less than the true one,
    // and the search must do at least as well. The next check bounds the gap from the other side.
    EXPECT_LE(d, brute + 1e-9) << k;
    EXPECT_GT(d, brute - 1e-3) << k;  // the grid is within a few 1e-4 of the truth
  }
}

TEST(KelCgSrfDistPt, PlaneAndBoundaryClosedForms) {
  // The axis vectors span the plane over u and v in [0, 1], so it covers x from 0 to 2 and y from
  // 0 to 3 at z = 1. (1, 1.5, 4) drops to u = 1 / 2, v = 1.5 / 3 at distance 3; (5, 1.5, 1) is 3
  // beyond the edge x = 2.
  const KorCgPlane plane(Kor3dPoint(0, 0, 1), Kor3dVector(2, 0, 0), Kor3dVector(0, 3, 0));
  KorUVPar uv;
  double d;
  KelCgDistInfo info;
  ASSERT_TRUE(KelCgSrfDistPt(&plane, Kor3dPoint(1, 1.5, 4), 1e-9, uv, d, nullptr, &info).ok());
  EXPECT_NEAR(uv.u(), 0.5, 1e-12);
  EXPECT_NEAR(uv.v(), 0.5, 1e-12);
  EXPECT_NEAR(d, 3.0, 1e-12);
  EXPECT_FALSE(info.on_boundary);
  // Beyond the u end: the foot runs along the boundary.
  ASSERT_TRUE(KelCgSrfDistPt(&plane, Kor3dPoint(5, 1.5, 1), 1e-9, uv, d, nullptr, &info).ok());
  EXPECT_DOUBLE_EQ(uv.u(), 1.0);
  EXPECT_NEAR(uv.v(), 0.5, 1e-12);
  EXPECT_NEAR(d, 3.0, 1e-12);
  EXPECT_TRUE(info.on_boundary);
  // Seeded on a wavy surface: a point right above a surface point comes back to it.
  const KorCgSplineSurface s = graph_surface(10, 8, 0.05);
  const KorUVPar target(0.37, 0.61);
  Kor3dVector n;
  ASSERT_TRUE(s.normal(target, n));
  // The offset is small against the bends of this gentle surface, so the starting point stays the
  // local closest point. Much further out, another part of the surface could be nearer.
  const Kor3dPoint p = s.position(target) + n * 0.01;
  ASSERT_TRUE(KelCgSrfDistPt(&s, p, 1e-9, uv, d, KorUVPar(0.35, 0.63), nullptr, &info).ok());
  EXPECT_NEAR(uv.u(), target.u(), 1e-9);
  EXPECT_NEAR(uv.v(), target.v(), 1e-9);
  EXPECT_NEAR(d, 0.01, 1e-10);
  EXPECT_TRUE(info.converged);
  // A seeded search makes a single start, from the seed.
  EXPECT_EQ(info.n_starts, 1);
}

TEST(KelCgSrfDistPt, BadInputFails) {
  const KorCgSplineSurface s = graph_surface(6, 1, 0.1);
  KorUVPar uv;
  double d;
  EXPECT_TRUE(KelCgSrfDistPt(nullptr, Kor3dPoint(), 0.0, uv, d).failed());
  EXPECT_TRUE(KelCgSrfDistPt(&s, Kor3dPoint(0, std::nan(""), 0), 0.0, uv, d).failed());
  EXPECT_TRUE(KelCgSrfDistPt(&s, Kor3dPoint(), 0.0, uv, d, KorUVPar(std::nan(""), 0.0)).failed());
  KorCgSplineSurface invalid;
  EXPECT_TRUE(KelCgSrfDistPt(&invalid, Kor3dPoint(), 0.0, uv, d).failed());
}

TEST(KelCgCrvDistCrv, SkewLinesAndCircleWithLine) {
  const KorCgLine a(Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0));
  const KorCgLine b(Kor3dPoint(1, -1, 1), Kor3dVector(0, 2, 0));
  KorArray<double> pa, pb, dist;
  ASSERT_TRUE(KelCgCrvDistCrv(&a, &b, 1e-6, pa, pb, dist).ok());
  // Only a lower bound on the count, as further local pairs may follow; the best pair comes first.
  ASSERT_GE(pa.size(), 1u);
  EXPECT_NEAR(pa[0], 0.5, 1e-9);
  EXPECT_NEAR(pb[0], 0.5, 1e-9);
  EXPECT_NEAR(dist[0], 1.0, 1e-12);
  // A unit circle and a line through its centre: two crossings at distance 0.
  const KorCgEllipse circle(0.0, 2.0 * M_PI, Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  const KorCgLine diameter(Kor3dPoint(-2, 0, 0), Kor3dVector(4, 0, 0));
  ASSERT_TRUE(KelCgCrvDistCrv(&circle, &diameter, 1e-6, pa, pb, dist).ok());
  ASSERT_GE(pa.size(), 2u);
  EXPECT_NEAR(dist[0], 0.0, 1e-9);
  EXPECT_NEAR(dist[1], 0.0, 1e-9);
  // Both distances are zero up to rounding, so either crossing may come first. Sorting the
  // parameters makes the comparison independent of that order.
  std::vector<double> ts{pa[0], pa[1]};
  std::sort(ts.begin(), ts.end());
  EXPECT_NEAR(ts[0], 0.0, 1e-7);  // (1, 0): the circle's start
  EXPECT_NEAR(ts[1], M_PI, 1e-7);
  // The pairs come in order of increasing distance, with the three arrays matched by index.
  for (std::size_t k = 1; k < dist.size(); ++k) EXPECT_LE(dist[k - 1], dist[k]);
}

TEST(KelCgPlgnDistPlgn, CrossingAndParallelPolylines) {
  KorArray<Kor3dPoint> a, b;
  a.append(Kor3dPoint(0, 0, 0));
  a.append(Kor3dPoint(2, 0, 0));
  a.append(Kor3dPoint(4, 0, 0));
  b.append(Kor3dPoint(3, -1, 0.5));
  b.append(Kor3dPoint(3, 1, 0.5));
  KorArray<double> sq, pa, pb;
  KorArray<int> sa, sb;
  ASSERT_TRUE(KelCgPlgnDistPlgn(a, b, 1e-6, sq, sa, pa, sb, pb).ok());
  ASSERT_EQ(sq.size(), 1u);
  // This call returns squared distances: the gap in z is 0.5, hence 0.25. The place on each
  // polyline is a segment index and a fraction of that segment; x = 3 is halfway along segment 1
  // of a, from 2 to 4.
  EXPECT_NEAR(sq[0], 0.25, 1e-15);
  EXPECT_EQ(sa[0], 1);
  EXPECT_NEAR(pa[0], 0.5, 1e-15);
  EXPECT_EQ(sb[0], 0);
  EXPECT_NEAR(pb[0], 0.5, 1e-15);
  KorArray<Kor3dPoint> single;
  single.append(Kor3dPoint());
  // A single point has no segment, so the call must fail.
  EXPECT_TRUE(KelCgPlgnDistPlgn(a, single, 1e-6, sq, sa, pa, sb, pb).failed());
}

TEST(KelCgPlgnDistPlgn, ApproachesAtVerticesTwoSegmentsApartAreBothFound) {
  // A zigzag touching a straight line near two of its vertices, two segments
  // apart (the second at the zigzag's end, then one segment further on): both
  // approaches are local closest pairs, whichever polyline comes first.
  const KorArray<Kor3dPoint> line{Kor3dPoint(0, 0, 0), Kor3dPoint(5, 0, 0), Kor3dPoint(10, 0, 0)};
  const std::vector<KorArray<Kor3dPoint>> zigzags{
      {Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0.001, 0), Kor3dPoint(3, 1, 0), Kor3dPoint(4, 0.002, 0)},
      {Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0.001, 0), Kor3dPoint(3, 1, 0), Kor3dPoint(4, 0.002, 0),
       Kor3dPoint(4.5, 1, 0)}};
  for (std::size_t z = 0; z < zigzags.size(); ++z) {
    for (const bool zigzag_first : {true, false}) {
      KorArray<double> sq, pa, pb;
      KorArray<int> sa, sb;
      const KorArray<Kor3dPoint>& a = zigzag_first ? zigzags[z] : line;
      const KorArray<Kor3dPoint>& b = zigzag_first ? line : zigzags[z];
      ASSERT_TRUE(KelCgPlgnDistPlgn(a, b, 1e-6, sq, sa, pa, sb, pb).ok());
      // The pairs' points on the zigzag, measured from the segments found.
      std::vector<Kor3dPoint> feet;
      for (std::size_t k = 0; k < sq.size(); ++k) {
        const KorArray<Kor3dPoint>& z_points = zigzags[z];
        const int seg = zigzag_first ? sa[k] : sb[k];
        const double par = zigzag_first ? pa[k] : pb[k];
        // A vertex belongs to two segments, so the same foot may be reported as the end of one or
        // the start of the next. Comparing points in space accepts both.
        feet.push_back(Kor3dPoint::interpolate(z_points[seg], z_points[seg + 1], par));
      }
      // Exactly two: the segments that share a vertex must not report its approach twice, and the
      // nearer approach must not swallow the other. The squares 0.001^2 and 0.002^2 then come in
      // increasing order.
      ASSERT_EQ(sq.size(), 2u) << z << zigzag_first;
      EXPECT_NEAR(sq[0], 1e-6, 1e-15);
      EXPECT_NEAR(sq[1], 4e-6, 1e-15);
      EXPECT_NEAR(feet[0].distance(Kor3dPoint(2, 0.001, 0)), 0.0, 1e-12);
      EXPECT_NEAR(feet[1].distance(Kor3dPoint(4, 0.002, 0)), 0.0, 1e-12);
    }
  }
}

TEST(KelCgSrfIntersectLine, VerticalLinesHitAGraphOnce) {
  const KorCgSplineSurface s = graph_surface(10, 2, 0.2);
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> d(0.0, 1.0);
  for (int k = 0; k < 20; ++k) {
    const double x = d(gen), y = d(gen);
    // The direction has length 2, and s counts in multiples of it, not in length: a hit at z = 0.1
    // has s = (0.1 + 5) / 2 = 2.55.
    const Kor3dLine line(Kor3dPoint(x, y, -5), Kor3dVector(0, 0, 2));
    KorArray<KelCgLineSrfHit> hits;
    ASSERT_TRUE(KelCgSrfIntersectLine(&s, line, 1e-9, hits).ok());
    ASSERT_EQ(hits.size(), 1u) << k;
    EXPECT_NEAR(hits[0].uv.u(), x, 1e-9);
    EXPECT_NEAR(hits[0].uv.v(), y, 1e-9);
    EXPECT_NEAR(hits[0].point.z(), s.position(KorUVPar(x, y)).z(), 1e-9);
    EXPECT_NEAR(hits[0].s, (hits[0].point.z() + 5.0) / 2.0, 1e-9);
    EXPECT_FALSE(hits[0].tangent);
  }
  // Outside the uv range nothing is hit; a restricted line interval filters.
  KorArray<KelCgLineSrfHit> hits;
  ASSERT_TRUE(KelCgSrfIntersectLine(&s, Kor3dLine(Kor3dPoint(1.5, 0.5, -5), Kor3dVector(0, 0, 1)), 1e-9, hits).ok());
  EXPECT_TRUE(hits.empty());
  // On this interval the line only climbs from z = -5 to -4, while the control heights keep the
  // surface within 0.2 of z = 0. The crossing near s = 5 is dropped.
  const KorInterval below(0.0, 1.0);
  ASSERT_TRUE(
      KelCgSrfIntersectLine(&s, Kor3dLine(Kor3dPoint(0.5, 0.5, -5), Kor3dVector(0, 0, 1)), 1e-9, hits, &below).ok());
  EXPECT_TRUE(hits.empty());
}

TEST(KelCgSrfIntersectLine, SlantedLineCrossesAWavySurfaceAtEverySignChange) {
  const KorCgSplineSurface s = graph_surface(14, 9, 0.3);
  const Kor3dPoint o(0.02, 0.1, 0.0);
  // For s in [0, 1] the line runs from (0.02, 0.1) to (0.98, 0.9) in x and y, so the samples below
  // stay inside the unit square. The search has no interval and also sees the short strips just
  // outside that range; the equal counts need them to hold no crossing.
  const Kor3dVector dir(0.96, 0.8, 0.01);
  const Kor3dLine line(o, dir);
  // Expected crossings: sign changes of z_surface - z_line along x = o.x + s dir.x.
  int changes = 0;
  double prev = 0.0;
  const int n = 20000;
  for (int k = 0; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    const Kor3dPoint q = o + dir * t;
    const double f = s.position(KorUVPar(q.x(), q.y())).z() - q.z();
    // The first sample has no predecessor. Zero counts as not positive, so a run such as 0.1, 0,
    // -0.1 gives one change, not two.
    if (k > 0 && (f > 0) != (prev > 0)) ++changes;
    prev = f;
  }
  KorArray<KelCgLineSrfHit> hits;
  ASSERT_TRUE(KelCgSrfIntersectLine(&s, line, 1e-9, hits).ok());
  EXPECT_EQ(static_cast<int>(hits.size()), changes);
  // Guards the test itself: with fewer crossings, comparing counts and order would show little.
  EXPECT_GE(changes, 2);
  for (std::size_t k = 0; k < hits.size(); ++k) {
    EXPECT_NEAR(hits[k].point.distance(line.evaluate(hits[k].s)), 0.0, 1e-9);
    EXPECT_NEAR(hits[k].point.distance(s.position(hits[k].uv)), 0.0, 1e-12);
    if (k > 0) {
      // Strictly increasing s also rules out the same crossing being reported twice.
      EXPECT_LT(hits[k - 1].s, hits[k].s);
    }
  }
  EXPECT_TRUE(KelCgSrfIntersectLine(&s, Kor3dLine(o, Kor3dVector()), 1e-9, hits).failed());
  EXPECT_TRUE(KelCgSrfIntersectLine(nullptr, line, 1e-9, hits).failed());
}

TEST(KelCgSrfIntersectLine, TouchingLineIsFlaggedTangent) {
  // A paraboloid-like Bezier patch z = 1 - (2u-1)^2 - (2v-1)^2 with its top
  // (height 1) at (0.5, 0.5), touched there by a horizontal line.
  KorArray<Kor3dPoint> pts;
  const double z[3] = {0.0, 2.0, 0.0};  // quadratic Bezier values of 4 t (1 - t)
  // x and y are i / 2 and j / 2, so x = u and y = v, and the height is 4u(1 - u) + 4v(1 - v) - 1,
  // which is 1 + 1 - 1 = 1 at the centre.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) pts.append(Kor3dPoint(i * 0.5, j * 0.5, z[i] + z[j] - 1.0));
  const KorCgSplineSurface bump(KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), pts,
                                nullptr, true);
  ASSERT_NEAR(bump.position(KorUVPar(0.5, 0.5)).z(), 1.0, 1e-14);
  KorArray<KelCgLineSrfHit> hits;
  ASSERT_TRUE(KelCgSrfIntersectLine(&bump, Kor3dLine(Kor3dPoint(-1, 0.5, 1.0), Kor3dVector(1, 0, 0)), 1e-7, hits).ok());
  // A touch is a double root, and it must come back as one hit, not two close ones.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_TRUE(hits[0].tangent);
  // Along the line the gap to the surface is (2x - 1)^2, which stays below the tolerance 1e-7 for
  // x within about 1.6e-4 of 0.5. The position of a touch is that uncertain, hence the wide bound.
  EXPECT_NEAR(hits[0].point.x(), 0.5, 1e-3);
}

}  // namespace
