// Tests of the KelCg operations: degree elevation (exact) and reduction
// (measured deviation), parameter transformation, conversions (lines exactly,
// ellipses as rational quadratics), knot insertion with continuity and snap,
// knot removal within a tolerance, arc length of a circle and its inverse,
// Bezier conversion and weight normalisation.
#include "KelCg.h"
#include "KorGeometryTestSupport.h"
#include "KorSb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using geomtest::dist;
using geomtest::kPi;

// The control points advance by about one unit in x per coefficient, with scattered offsets in x,
// y and z. The cubic pieces therefore differ from each other, so lowering the degree or dropping
// an interior knot cannot be exact. The tests below rely on that when they expect a deviation
// above zero.
KorCgSplineCurve wavy_cubic() {
  const KorSbQrtBSpline b = geomtest::cubic_basis();
  KorArray<Kor3dPoint> p;
  const std::vector<double> r = geomtest::random_values(b.n_coeff() * 3, 77);
  for (size_t i = 0; i < b.n_coeff(); ++i) p.append(Kor3dPoint(i + r[3 * i] * 0.3, r[3 * i + 1], r[3 * i + 2]));
  return KorCgSplineCurve(b, p, nullptr);
}

// Compares both curves at the same parameter on 301 evenly spaced samples, ends included. A curve
// with the same shape but another parametrisation therefore counts as different, and the result is
// a lower bound of the true maximum. The range may go beyond that of a curve, which then is
// evaluated on its extension.
double max_dist(const KorCgCurve& a, const KorCgCurve& b, double t0, double t1) {
  double d = 0.0;
  for (int k = 0; k <= 300; ++k) {
    const double t = t0 + (t1 - t0) * k / 300.0;
    d = std::max(d, a.position(t).distance(b.position(t)));
  }
  return d;
}

// One curve is changed in place through the degrees 3, 5, 3 and 2, so each step starts from the
// result of the step before. Comparing with the starting cubic stays valid because the first two
// steps reproduce it to within 1e-10.
TEST(Operations, DegreeElevationIsExactAndReductionIsMeasured) {
  const KorCgSplineCurve orig = wavy_cubic();
  KorCgSplineCurve c = orig;
  // A deviation is not negative, so -1 shows up if the call leaves the output unwritten.
  double dev = -1.0;
  ASSERT_TRUE(KelCgCrvChangeDegree(&c, 5, &dev).ok());
  EXPECT_EQ(c.degree(), 5);
  EXPECT_EQ(dev, 0.0);
  EXPECT_LT(max_dist(orig, c, 0.0, 3.0), 1e-12);
  // back to 3: the elevated curve is exactly a cubic, so the reduction is exact
  ASSERT_TRUE(KelCgCrvChangeDegree(&c, 3, &dev).ok());
  EXPECT_EQ(c.degree(), 3);
  EXPECT_LT(dev, 1e-10);
  EXPECT_LT(max_dist(orig, c, 0.0, 3.0), 1e-10);
  // to 2: an approximation whose reported deviation is the measured one
  ASSERT_TRUE(KelCgCrvChangeDegree(&c, 2, &dev).ok());
  EXPECT_GT(dev, 1e-6);
  // The reported and the sampled maximum may come from different parameters, hence the margin of 5
  // percent. The check above keeps dev clear of zero, without which a relative margin would mean
  // nothing.
  EXPECT_NEAR(dev, max_dist(orig, c, 0.0, 3.0), 0.05 * dev);
  EXPECT_LT(dist(c.start_position(), orig.start_position()), 1e-12);
  EXPECT_LT(dist(c.end_position(), orig.end_position()), 1e-12);
  // bad requests leave the curve alone
  const KorCgSplineCurve before = c;
  // Degree 0 and one degree above the maximum are the nearest values outside the permitted range
  // at either end.
  EXPECT_TRUE(KelCgCrvChangeDegree(&c, 0, nullptr).failed());
  EXPECT_TRUE(KelCgCrvChangeDegree(&c, KorSb::max_degree() + 1, nullptr).failed());
  EXPECT_LT(max_dist(before, c, 0.0, 3.0), 1e-15);
  // A line reports degree 1 but has no degree that can be changed, so the request fails although 3
  // is a valid degree for a spline.
  KorCgLine line(Kor3dPoint(), Kor3dVector(1, 0, 0));
  EXPECT_TRUE(KelCgCrvChangeDegree(&line, 3, nullptr).failed());
  EXPECT_EQ(KelCgCrvGetDegree(&line), 1);
  EXPECT_EQ(KelCgCrvGetDegree(nullptr), -1);
}

TEST(Operations, SurfaceDegreeChange) {
  KorArray<Kor3dPoint> p;
  // The u index runs fastest: four points in u and three in v, matching degrees 3 and 2. The term
  // 0.2 * j * j gives the heights a second difference of 0.4 in v, so the surface is truly
  // quadratic there and degree 1 in v must lose shape.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) p.append(Kor3dPoint(i, j, 0.3 * i * j - 0.1 * i * i + 0.2 * j * j));
  KorCgBezierSurface s(3, 2, p, nullptr, true);
  const KorCgBezierSurface orig = s;
  double dev = -1.0;
  ASSERT_TRUE(KelCgSrfChangeDegrees(&s, {5, 4}, &dev).ok());
  EXPECT_EQ(s.degree_u(), 5);
  EXPECT_EQ(s.degree_v(), 4);
  EXPECT_TRUE(KelCgSrfNumEqual(&s, &orig, 1e-12));
  // Only v drops below the degree the shape needs; u stays at 5, so the deviation comes from the v
  // direction alone.
  ASSERT_TRUE(KelCgSrfChangeDegrees(&s, {5, 1}, &dev).ok());
  EXPECT_GT(dev, 1e-3);
  EXPECT_FALSE(KelCgSrfNumEqual(&s, &orig, 1e-6));
  KorCgPlane pl;
  EXPECT_TRUE(KelCgSrfChangeDegrees(&pl, {2, 2}, nullptr).failed());
}

// Shows how each curve type treats a new range: a spline takes over the new limits as its
// parameters, a Bezier curve is rescaled to [0, 1], and an ellipse keeps its angles. The caller
// owns each returned curve, so h takes them over one after another.
TEST(Operations, ParamTrafoExtendsAlongTheSamePolynomial) {
  const KorCgSplineCurve orig = wavy_cubic();
  KorCgCurve* e = nullptr;
  ASSERT_TRUE(KelCgCurveParamTrafo(&orig, -0.5, 3.5, e).ok());
  std::unique_ptr<KorCgCurve> h(e);
  EXPECT_EQ(e->start_param(), -0.5);
  EXPECT_EQ(e->end_param(), 3.5);
  EXPECT_LT(max_dist(orig, *e, -0.5, 3.5), 1e-10);  // the original extends its end polynomials too
  // a Bezier curve comes back over [0, 1]
  KorCgBezierCurve bez({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(3, 1, 0), Kor3dPoint(4, 0, 1)});
  KorCgCurve* r = nullptr;
  ASSERT_TRUE(KelCgCurveParamTrafo(&bez, 0.25, 1.5, r).ok());
  h.reset(r);
  EXPECT_EQ(r->start_param(), 0.0);
  EXPECT_EQ(r->end_param(), 1.0);
  // The new parameter maps linearly onto [0.25, 1.5]: 0.3 gives 0.25 + 1.25 * 0.3 = 0.625, and 1.0
  // gives 1.5, which lies beyond the end of the source curve.
  for (double t : {0.0, 0.3, 1.0}) EXPECT_LT(dist(r->position(t), bez.position(0.25 + 1.25 * t)), 1e-12);
  // ellipses and lines keep their parametrisation
  const KorCgEllipse el(0.0, 1.0, Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 2, 0));
  ASSERT_TRUE(KelCgCurveParamTrafo(&el, 0.5, 3.0, r).ok());
  h.reset(r);
  EXPECT_LT(dist(r->position(2.5), el.position(2.5)), 1e-15);
  // A reversed range fails and sets the output pointer to null. The ellipse from the call before
  // is not lost, since h still owns it.
  EXPECT_TRUE(KelCgCurveParamTrafo(&el, 1.0, 0.5, r).failed());
  EXPECT_EQ(r, nullptr);
  EXPECT_TRUE(KelCgCurveParamTrafo(nullptr, 0.0, 1.0, r).failed());
}

TEST(Operations, SurfaceParamTrafo) {
  KorArray<Kor3dPoint> p;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) p.append(Kor3dPoint(i, j, (i - 1) * (j - 1)));
  const KorCgBezierSurface bez(2, 2, p, nullptr, true);
  KorCgSurface* r = nullptr;
  ASSERT_TRUE(KelCgSurfaceParamTrafo(&bez, KorUVPar(-0.5, 0.2), KorUVPar(1.0, 1.5), r).ok());
  std::unique_ptr<KorCgSurface> h(r);
  EXPECT_TRUE(r->isA(KorCgBezierSurface::type_id()));
  const KorUVPar uv(0.3, 0.6);
  // For the rescaled Bezier surface (0.3, 0.6) corresponds to (-0.05, 0.98) on the source, because
  // each direction is mapped by its own offset and width.
  EXPECT_LT(dist(r->position(uv), bez.position(KorUVPar(-0.5 + 1.5 * 0.3, 0.2 + 1.3 * 0.6))), 1e-12);
  KorCgSplineSurface* sp = nullptr;
  ASSERT_TRUE(KelCgSrfCreateSplineSurface(&bez, sp).ok());
  std::unique_ptr<KorCgSurface> h2(sp);
  ASSERT_TRUE(KelCgSurfaceParamTrafo(sp, KorUVPar(0.2, 0.2), KorUVPar(0.8, 1.4), r).ok());
  h.reset(r);
  // The spline surface keeps its parameters, so both sides use the same pair. The v value 1.3 is
  // inside the new range but past the end of the source at 1, which tests the extension.
  EXPECT_LT(dist(r->position(KorUVPar(0.5, 1.3)), bez.position(KorUVPar(0.5, 1.3))), 1e-12);
  // One reversed direction, here u from 0.8 to 0.2, is enough for a refusal even though v is in
  // order.
  EXPECT_TRUE(KelCgSurfaceParamTrafo(sp, KorUVPar(0.8, 0.2), KorUVPar(0.2, 1.4), r).failed());
}

TEST(Operations, ConversionsToSplineForm) {
  // line: exact
  const KorCgLine line(Kor3dPoint(1, 1, 0), Kor3dVector(2, 0, 0), KorInterval(-1.0, 2.0));
  KorCgCurve* c = nullptr;
  ASSERT_TRUE(KelCgCrvCreateFromCrv(&line).spline_curve_as_curve(c).ok());
  std::unique_ptr<KorCgCurve> h(c);
  EXPECT_TRUE(c->isA(KorCgSplineCurve::type_id()));
  EXPECT_LT(max_dist(line, *c, -1.0, 2.0), 1e-14);
  // ellipse: rational quadratic, exact in shape and at the breakpoints
  const KorCgEllipse el(0.3, 4.0, Kor3dPoint(0, 0, 1), Kor3dVector(3, 0, 0), Kor3dVector(0, 1, 0));
  ASSERT_TRUE(KelCgCrvCreateFromCrv(&el).spline_curve_as_curve(c).ok());
  // The call has overwritten c, but h still held the line's spline until now; reset deletes that
  // one and takes the new curve.
  h.reset(c);
  const KorCgSplineCurve* s = static_cast<const KorCgSplineCurve*>(c);
  EXPECT_TRUE(s->is_rational());
  EXPECT_EQ(s->degree(), 2);
  EXPECT_EQ(s->basis().n_bp(), 4u);  // 3.7 rad in three pieces of at most a quarter turn
  for (size_t i = 0; i < s->basis().n_bp(); ++i) {
    const double t = s->basis().bp_val(i);
    EXPECT_LT(dist(s->position(t), el.position(t)), 1e-12);
  }
  // Between breakpoints the parameter of a rational quadratic is not the angle, so comparing
  // positions at equal parameters would fail. The points are put into the ellipse equation x * x /
  // 9 + y * y = 1 instead.
  for (int k = 0; k <= 100; ++k) {
    const Kor3dPoint p = s->position(0.3 + 3.7 * k / 100.0);
    EXPECT_NEAR(p.x() * p.x() / 9.0 + p.y() * p.y(), 1.0, 1e-12);
    EXPECT_NEAR(p.z(), 1.0, 1e-14);
  }
  // polygon: degree 1 with a breakpoint at every point
  KorCgPolygon pg(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0)});
  ASSERT_TRUE(KelCgCrvCreateFromCrv(&pg).spline_curve_as_curve(c).ok());
  h.reset(c);
  EXPECT_LT(max_dist(pg, *c, 0.0, 2.0), 1e-15);
  // Bezier form only for one piece
  KorCgBezierCurve* b = nullptr;
  // This polygon has two segments and so two pieces, which one Bezier curve cannot hold. The arc
  // below spans 1 rad, less than a quarter turn, and fits in one.
  EXPECT_TRUE(KelCgCrvCreateFromCrv(&pg).bezier_curve(b).failed());
  const KorCgEllipse arc(0.0, 1.0, Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  ASSERT_TRUE(KelCgCrvCreateFromCrv(&arc).bezier_curve(b).ok());
  h.reset(b);
  // Parameter 0.4 is not the angle 0.4 on the Bezier curve, so only the distance from the centre
  // is checked.
  EXPECT_NEAR(b->position(0.4).vector().length(), 1.0, 1e-12);
}

TEST(Operations, ConvertIfPossibleAndNormalize) {
  KorCgCurve* c =
      new KorCgSplineCurve(KorSbQrtBSpline(2, {1.0, 3.0}, {3, 3}),
                           KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0)});
  // Taken before the conversion, which may replace the object behind c. The middle of [1, 3] is 2,
  // and it becomes 0.5 on the Bezier range [0, 1].
  const Kor3dPoint mid = c->position(2.0);
  EXPECT_TRUE(convert_if_possible_to_bezier(c));
  std::unique_ptr<KorCgCurve> h(c);
  EXPECT_TRUE(c->isA(KorCgBezierCurve::type_id()));
  EXPECT_LT(dist(c->position(0.5), mid), 1e-15);
  KorCgCurve* keep = c;
  // A curve that already is a Bezier curve gives false and the pointer stays the same, so h
  // remains its owner.
  EXPECT_FALSE(convert_if_possible_to_bezier(c));
  EXPECT_EQ(c, keep);
  // uniform weights: the rational curve becomes polynomial; otherwise the first weight becomes 1
  KorArray<double> w{2.0, 2.0, 2.0};
  KorCgBezierCurve r(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0)}, &w);
  const Kor3dPoint before = r.position(0.3);
  EXPECT_TRUE(normalize_if_possible(&r));
  EXPECT_FALSE(r.is_rational());
  EXPECT_LT(dist(r.position(0.3), before), 1e-15);
  KorArray<double> w2{2.0, 1.0, 4.0};
  KorCgBezierCurve r2(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0)}, &w2);
  const Kor3dPoint b2 = r2.position(0.7);
  EXPECT_TRUE(normalize_if_possible(&r2));
  EXPECT_TRUE(r2.is_rational());
  // Dividing the weights 2, 1, 4 by the first gives 1, 0.5, 2. A common factor cancels in the
  // rational quotient, so the points do not move.
  EXPECT_EQ(r2.weight(0), 1.0);
  EXPECT_LT(dist(r2.position(0.7), b2), 1e-15);
  // The first call already made r polynomial, so nothing is left to normalise and the result is
  // false.
  EXPECT_FALSE(normalize_if_possible(&r));
}

TEST(Operations, KnotInsertionWithContinuityAndSnap) {
  KorCgCurve* c =
      new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(3, 1, 0), Kor3dPoint(4, 0, 1)});
  std::unique_ptr<KorCgCurve> orig(c->clone());
  // Each parameter is paired with the continuity wanted there, and the list need not be sorted. On
  // a cubic the knot multiplicity is 3 minus the continuity: C2 at 0.5 gives 1, and C0 at 0.26
  // gives 3. The parameter 0.26 is within 0.1 of 0.25 and moves onto it.
  ASSERT_TRUE(KelCgCrvInsertKnots(c, KorArray<double>{0.5, 0.25, 0.26}, KorArray<int>{2, 1, 0}, 0.1).ok());
  std::unique_ptr<KorCgCurve> h(c);
  ASSERT_TRUE(c->isA(KorCgSplineCurve::type_id()));  // the Bezier curve was replaced
  const KorCgSplineCurve* s = static_cast<const KorCgSplineCurve*>(c);
  ASSERT_EQ(s->basis().n_bp(), 4u);
  EXPECT_EQ(s->basis().bp_val(1), 0.25);
  EXPECT_EQ(s->basis().bp_mult(1), 3);  // 0.26 snapped onto 0.25 and raised it to C0
  EXPECT_EQ(s->basis().bp_val(2), 0.5);
  EXPECT_EQ(s->basis().bp_mult(2), 1);
  EXPECT_LT(max_dist(*orig, *c, 0.0, 1.0), 1e-12);
  // A parameter outside [0, 1] is refused, and so is a continuity list whose length differs from
  // the parameter list. Neither call may replace or alter the curve, since s still points to it.
  EXPECT_TRUE(KelCgCrvInsertKnots(c, KorArray<double>{1.5}, KorArray<int>{1}, 0.1).failed());
  EXPECT_TRUE(KelCgCrvInsertKnots(c, KorArray<double>{0.7}, KorArray<int>{}, 0.1).failed());
  EXPECT_EQ(s->basis().n_bp(), 4u);
}

TEST(Operations, KnotRemovalWithinTolerance) {
  const KorCgSplineCurve orig = wavy_cubic();
  KorCgSplineCurve c = orig;
  ASSERT_TRUE(c.insert_bp(0.5, 1).ok());
  ASSERT_TRUE(c.insert_bp(2.5, 2).ok());
  double dev = -1.0;
  const double tol = 1e-9;
  // Knots that were only inserted carry no shape, so taking them out restores the starting curve
  // within rounding. The tolerance is passed by pointer because null means that no limit applies.
  ASSERT_TRUE(KelCgCrvRemoveKnots(&c, KorArray<double>{0.5, 2.5}, &tol, &dev).ok());
  EXPECT_LT(dev, 1e-9);
  EXPECT_EQ(c.basis().n_bp(), orig.basis().n_bp());
  EXPECT_LT(max_dist(orig, c, 0.0, 3.0), 1e-10);
  // an original knot cannot go within a tight tolerance: failure, curve unchanged
  const KorCgSplineCurve before = c;
  EXPECT_TRUE(KelCgCrvRemoveKnots(&c, KorArray<double>{1.0}, &tol, &dev).failed());
  EXPECT_EQ(c.basis().n_bp(), before.basis().n_bp());
  // without a tolerance it goes, with the measured deviation reported
  ASSERT_TRUE(KelCgCrvRemoveKnots(&c, KorArray<double>{1.0}, nullptr, &dev).ok());
  EXPECT_EQ(c.basis().n_bp(), before.basis().n_bp() - 1);
  EXPECT_GT(dev, 0.0);
  EXPECT_NEAR(dev, max_dist(before, c, 0.0, 3.0), 0.05 * dev);
  // There is no breakpoint at 0.123. That is an error even without a tolerance, not a removal with
  // nothing to do.
  EXPECT_TRUE(KelCgCrvRemoveKnots(&c, KorArray<double>{0.123}, nullptr, &dev).failed());
}

TEST(Operations, SurfaceKnotInsertionAndRemoval) {
  KorArray<Kor3dPoint> p;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) p.append(Kor3dPoint(i, j, std::sin(i + 2.0 * j)));
  KorCgSurface* s = new KorCgBezierSurface(3, 3, p, nullptr, true);
  std::unique_ptr<KorCgSurface> orig(s->clone());
  // The pairs hold the u values first, then the v values. On this bicubic surface C1 at v = 0.5
  // gives multiplicity 2, and 0.5 and 0.7 stay apart because their distance exceeds the snap of
  // 0.05.
  ASSERT_TRUE(KelCgSrfInsertKnots(s, {KorArray<double>{0.3}, KorArray<double>{0.5, 0.7}},
                                  {KorArray<int>{2}, KorArray<int>{1, 2}}, {0.05, 0.05})
                  .ok());
  std::unique_ptr<KorCgSurface> h(s);
  ASSERT_TRUE(s->isA(KorCgSplineSurface::type_id()));
  const KorCgSplineSurface* sp = static_cast<const KorCgSplineSurface*>(s);
  EXPECT_EQ(sp->basis_u().n_bp(), 3u);
  EXPECT_EQ(sp->basis_v().n_bp(), 4u);
  EXPECT_EQ(sp->basis_v().bp_mult(1), 2);
  EXPECT_TRUE(KelCgSrfNumEqual(s, orig.get(), 1e-12));
  const double tol = 1e-9;
  double dev = -1.0;
  ASSERT_TRUE(KelCgSrfRemoveKnots(s, {KorArray<double>{0.3}, KorArray<double>{0.5, 0.7}}, &tol, &dev).ok());
  EXPECT_LT(dev, 1e-9);
  // Reading through sp relies on the removal having edited the spline surface in place. After the
  // conversion below sp must not be used, as s then points to another object.
  EXPECT_EQ(sp->basis_u().n_bp(), 2u);
  EXPECT_TRUE(KelCgSrfNumEqual(s, orig.get(), 1e-10));
  EXPECT_TRUE(convert_if_possible_to_bezier(s));
  // The conversion has put a new surface into s and the test leaves the old one to it. Hence
  // release, which drops the old pointer without deleting it, before h takes the new one.
  h.release();
  h.reset(s);
  EXPECT_TRUE(s->isA(KorCgBezierSurface::type_id()));
}

TEST(Operations, ArcLengthOfACircleArcIsExact) {
  const KorCgEllipse circle(0.0, 2.0 * kPi, Kor3dPoint(), Kor3dVector(2, 0, 0), Kor3dVector(0, 2, 0));
  double len = 0.0;
  ASSERT_TRUE(KelCgCrvArcLength(&circle, 0.3, 1.7, len).ok());
  // With radius 2 the length is twice the angle: 1.7 - 0.3 = 1.4 rad gives 2.8.
  EXPECT_NEAR(len, 2.0 * 1.4, 1e-10);
  // the rational quadratic form of the same circle
  KorCgCurve* c = nullptr;
  ASSERT_TRUE(KelCgCrvCreateFromCrv(&circle).spline_curve_as_curve(c).ok());
  std::unique_ptr<KorCgCurve> h(c);
  ASSERT_TRUE(KelCgCrvArcLength(c, c->start_param(), c->end_param(), len).ok());
  EXPECT_NEAR(len, 4.0 * kPi, 1e-10);
  // quarter arcs between breakpoints (the parameters there are the angles)
  ASSERT_TRUE(KelCgCrvArcLength(c, 0.5 * kPi, kPi, len).ok());
  EXPECT_NEAR(len, kPi, 1e-10);
  // The length carries a sign: swapping the limits gives the same value with a minus.
  ASSERT_TRUE(KelCgCrvArcLength(c, kPi, 0.5 * kPi, len).ok());
  EXPECT_NEAR(len, -kPi, 1e-10);
  // inverse: the parameter reached after a given length
  double t = 0.0;
  ASSERT_TRUE(KelCgCrvParamAtArcLength(&circle, 0.3, 2.0, t).ok());
  // Length 2 on radius 2 is an angle of 1 rad, so the walk from 0.3 ends at 1.3.
  EXPECT_NEAR(t, 1.3, 1e-10);
  ASSERT_TRUE(KelCgCrvParamAtArcLength(c, 0.0, kPi, t).ok());
  EXPECT_NEAR(t, 0.5 * kPi, 1e-9);
  // A negative length walks back towards smaller parameters, here by one quarter turn from 0.5 *
  // kPi to 0.
  ASSERT_TRUE(KelCgCrvParamAtArcLength(c, 0.5 * kPi, -kPi, t).ok());
  EXPECT_NEAR(t, 0.0, 1e-9);
  // a line beyond its range
  const KorCgLine line(Kor3dPoint(), Kor3dVector(3, 4, 0));
  ASSERT_TRUE(KelCgCrvParamAtArcLength(&line, 0.0, 20.0, t).ok());
  // The direction (3, 4, 0) has length 5, so each unit of the parameter covers 5 units of length
  // and 20 / 5 = 4.
  EXPECT_NEAR(t, 4.0, 1e-12);
  EXPECT_TRUE(KelCgCrvArcLength(nullptr, 0.0, 1.0, len).failed());
  EXPECT_TRUE(KelCgCrvArcLength(&line, 0.0, std::nan(""), len).failed());
}

}  // namespace

namespace {

TEST(Operations, PolygonApproximationFollowsTheCurve) {
  const KorCgEllipse circle(0.0, 2.0 * kPi, Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorArray<Kor3dPoint> pts;
  KorArray<double> par;
  const KorInterval part(0.5, 2.0);
  ASSERT_TRUE(KelCgCrvApproxPlgn(&circle, 10, pts, par, &part).ok());
  ASSERT_GE(pts.size(), 3u);
  ASSERT_EQ(pts.size(), par.size());
  // The ends of the requested part must be met exactly, without a tolerance, so that neighbouring
  // parts can join.
  EXPECT_EQ(par[0], 0.5);
  EXPECT_EQ(par[par.size() - 1], 2.0);
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_LT(dist(pts[i], circle.position(par[i])), 1e-15);
    if (i > 0) {
      EXPECT_GT(par[i], par[i - 1]);
      // the arc between two points stays close to the chord: sagitta 1 - cos(dt / 2)
      EXPECT_LT(1.0 - std::cos(0.5 * (par[i] - par[i - 1])), 2.0 / 10000.0 + 1e-12);
    }
  }
  // a line needs no inner point; a polygon keeps its corners
  const KorCgLine line(Kor3dPoint(), Kor3dVector(1, 1, 0));
  ASSERT_TRUE(KelCgCrvApproxPlgn(&line, 1, pts, par).ok());
  // The arrays still held the circle's points before this call, so a size of 2 also shows that the
  // output is replaced and not appended to.
  EXPECT_EQ(pts.size(), 2u);
  const KorCgPolygon pg(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)});
  ASSERT_TRUE(KelCgCrvApproxPlgn(&pg, 1, pts, par).ok());
  EXPECT_EQ(pts.size(), 3u);
  EXPECT_TRUE(KelCgCrvApproxPlgn(nullptr, 1, pts, par).failed());
  const KorInterval bad(2.0, 1.0);
  EXPECT_TRUE(KelCgCrvApproxPlgn(&line, 1, pts, par, &bad).failed());
}

}  // namespace
