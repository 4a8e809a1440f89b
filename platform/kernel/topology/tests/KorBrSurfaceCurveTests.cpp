// Curves on surfaces: space evaluation S(c(t)) with its derivatives, uv
// evaluation, iso kinds and natural sides, boxes, splitting and range
// extraction, and their space curves.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>

#include "KelCg.h"
#include "KorTopologyTestSupport.h"

using namespace breptest;

namespace {

// A curved bicubic surface over [0, 1]^2.
KorCgSplineSurface* bump() {
  Owned<KorBrFace> face(KorBrTest_make_bicubic_face());
  return static_cast<KorCgSplineSurface*>(face->detach_geometry());
}

KorBrSplSurfaceCurve* diagonal_arc(const KorCgSurface* s) {
  const KorSbQrtBSpline basis(2, {0.0, 0.5, 1.0}, {3, 1, 3});
  KorArray<KorUVPar> pts{KorUVPar(0.1, 0.2), KorUVPar(0.4, 0.9), KorUVPar(0.7, 0.1), KorUVPar(0.9, 0.8)};
  return new KorBrSplSurfaceCurve(s, basis, pts);
}

}  // namespace

TEST(BrepSurfaceCurve, SpaceEvaluationFollowsTheChainRule) {
  Owned<KorCgSplineSurface> s(bump());
  Owned<KorBrSplSurfaceCurve> c(diagonal_arc(s.get()));
  ASSERT_TRUE(c->is_valid());
  for (double t : {0.05, 0.3, 0.61, 0.95}) {
    Kor3dPoint p;
    Kor3dVector d1, d2, d3;
    c->evaluate(t, KorEvalFromRight, &p, &d1, &d2, &d3);
    EXPECT_LT(p.distance(s->position(c->uv(t))), 1e-14);
    const double h = 1e-4;
    Kor3dPoint pm, pp;
    Kor3dVector d1m, d1p, d2m, d2p;
    c->evaluate(t - h, KorEvalFromRight, &pm, &d1m, &d2m);
    c->evaluate(t + h, KorEvalFromRight, &pp, &d1p, &d2p);
    EXPECT_LT(((pp - pm) / (2 * h) - d1).length(), 1e-6 * (1 + d1.length()));
    EXPECT_LT(((d1p - d1m) / (2 * h) - d2).length(), 1e-5 * (1 + d2.length()));
    EXPECT_LT(((d2p - d2m) / (2 * h) - d3).length(), 1e-4 * (1 + d3.length()));
  }
  KorUVPar uv;
  KorUVVec du;
  c->evaluate_uv(0.0, uv, &du);
  EXPECT_EQ(uv, KorUVPar(0.1, 0.2));
  // Breakpoints of the uv curve are the curve's discontinuities.
  EXPECT_EQ(c->n_discont(8), 3u);
  EXPECT_DOUBLE_EQ(c->discont(1, 8), 0.5);
}

TEST(BrepSurfaceCurve, IsoKindsAndNaturalSides) {
  Owned<KorCgPlane> plane(unit_plane());
  struct Case {
    KorUVPar a, b;
    KorBrSrfCrvIsoKind kind;
    bool natural;
    int side;
    bool reversed;
  };
  const Case cases[] = {{KorUVPar(0, 0), KorUVPar(1, 0), KorBrSrfCrvIsoV, true, 1, false},
                        {KorUVPar(1, 1), KorUVPar(1, 0), KorBrSrfCrvIsoU, true, 2, true},
                        {KorUVPar(1, 1), KorUVPar(0, 1), KorBrSrfCrvIsoV, true, 3, true},
                        {KorUVPar(0, 0.2), KorUVPar(0, 0.7), KorBrSrfCrvIsoU, true, 4, false},
                        {KorUVPar(0.5, 0), KorUVPar(0.5, 1), KorBrSrfCrvIsoU, false, 0, false},
                        {KorUVPar(0, 0), KorUVPar(1, 1), KorBrSrfCrvNoIso, false, 0, false}};
  for (const Case& c : cases) {
    Owned<KorBrSplSurfaceCurve> curve(KorBrSplSurfaceCurve::make_segment(plane.get(), c.a, c.b, 0, 1));
    EXPECT_EQ(curve->compute_iso_kind(), c.kind);
    EXPECT_EQ(curve->iso_kind(), c.kind);
    int side = -1;
    bool reversed = false;
    EXPECT_EQ(curve->is_natural_boundary(side, reversed), c.natural);
    EXPECT_EQ(side, c.side);
    EXPECT_EQ(reversed, c.reversed);
  }
}

TEST(BrepSurfaceCurve, BoxHoldsTheCurveAndStaysNearIt) {
  Owned<KorCgSplineSurface> s(bump());
  Owned<KorBrSplSurfaceCurve> c(
      KorBrSplSurfaceCurve::make_segment(s.get(), KorUVPar(0.1, 0.1), KorUVPar(0.2, 0.3), 0, 1));
  const Kor3dBBox box = c->bbox();
  for (int k = 0; k <= 50; ++k) EXPECT_TRUE(box.contains(c->position(k / 50.0), 1e-12));
  // Much smaller than the surface's box.
  EXPECT_LT(box.diagonal().length(), 0.5 * s->bbox().diagonal().length());
  EXPECT_TRUE(c->transform(Kor3dTransform::translation(Kor3dVector(1, 0, 0))).failed());
}

TEST(BrepSurfaceCurve, SplitAndExtractKeepTheParametrisation) {
  Owned<KorCgSplineSurface> s(bump());
  Owned<KorBrSplSurfaceCurve> c(diagonal_arc(s.get()));
  Owned<KorBrSplSurfaceCurve> whole(c->clone());
  KorCgCurve* second = nullptr;
  ASSERT_TRUE(c->split_right(0.4, second).ok());
  Owned<KorCgCurve> own(second);
  auto* sc = KorBrSurfaceCurve::cast(second);
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->surface_ref(), s.get());
  EXPECT_DOUBLE_EQ(c->end_param(), 0.4);
  EXPECT_DOUBLE_EQ(sc->start_param(), 0.4);
  for (double t : {0.1, 0.39}) EXPECT_LT(c->position(t).distance(whole->position(t)), 1e-13);
  for (double t : {0.41, 0.9}) EXPECT_LT(sc->position(t).distance(whole->position(t)), 1e-13);

  KorBrSurfaceCurve* part = nullptr;
  ASSERT_TRUE(KorBrUtils::KorBrSurfaceCurve_ExtractCurveRange(whole.get(), KorInterval(0.2, 0.7), part).ok());
  Owned<KorBrSurfaceCurve> own_part(part);
  ASSERT_NE(part, nullptr);
  EXPECT_NEAR(part->start_param(), 0.2, part->same_par_tol());
  EXPECT_NEAR(part->end_param(), 0.7, part->same_par_tol());
  EXPECT_LT(part->position(0.5).distance(whole->position(0.5)), 1e-13);
  KorBrSurfaceCurve* none = nullptr;
  ASSERT_TRUE(KorBrUtils::KorBrSurfaceCurve_ExtractCurveRange(whole.get(), KorInterval(0.0, 1.0), none).ok());
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(KorBrUtils::KorBrSurfaceCurve_ExtractCurveRange(whole.get(), KorInterval(0.5, 1.5), none).failed());

  // A Bezier surface curve gives a spline piece with the same parameters.
  KorArray<KorUVPar> pts{KorUVPar(0.1, 0.1), KorUVPar(0.5, 0.9), KorUVPar(0.9, 0.2)};
  Owned<KorBrBezSurfaceCurve> bez(new KorBrBezSurfaceCurve(s.get(), pts));
  ASSERT_TRUE(KorBrUtils::KorBrSurfaceCurve_ExtractCurveRange(bez.get(), KorInterval(0.25, 0.75), part).ok());
  Owned<KorBrSurfaceCurve> bez_part(part);
  EXPECT_TRUE(part->isA(KorBrSplSurfaceCurve::type_id()));
  EXPECT_LT(part->position(0.6).distance(bez->position(0.6)), 1e-13);
}

TEST(BrepSurfaceCurve, TakeDefinitionConvertsBetweenForms) {
  Owned<KorCgPlane> plane(unit_plane());
  KorArray<KorUVPar> pts{KorUVPar(0, 0), KorUVPar(0.5, 1), KorUVPar(1, 0)};
  Owned<KorBrBezSurfaceCurve> bez(new KorBrBezSurfaceCurve(plane.get(), pts));
  Owned<KorBrSplSurfaceCurve> spl(new KorBrSplSurfaceCurve());
  ASSERT_TRUE(spl->take_definition(*bez).ok());
  EXPECT_EQ(spl->surface_ref(), plane.get());
  EXPECT_LT(spl->position(0.3).distance(bez->position(0.3)), 1e-14);
  Owned<KorBrBezSurfaceCurve> back(new KorBrBezSurfaceCurve());
  ASSERT_TRUE(back->take_definition(*spl).ok());
  EXPECT_LT(back->position(0.7).distance(bez->position(0.7)), 1e-14);
  Owned<KorBrSplSurfaceCurve> two(diagonal_arc(plane.get()));
  EXPECT_TRUE(back->take_definition(*two).failed());  // two segments are no Bezier curve
}

TEST(BrepSurfaceCurve, SpaceCurveStaysWithinTheTolerance) {
  Owned<KorCgSplineSurface> s(bump());
  Owned<KorBrSplSurfaceCurve> c(diagonal_arc(s.get()));
  for (double tol : {1e-2, 1e-4, 1e-7}) {
    KorCgCurve* curve = nullptr;
    double deviation = -1.0;
    ASSERT_TRUE(KorBrUtils::KorBrSurfaceCurve_Get3dCurve(c.get(), KorInterval(0.1, 0.9), tol, curve, &deviation).ok());
    Owned<KorCgCurve> own(curve);
    EXPECT_LE(deviation, tol);
    EXPECT_DOUBLE_EQ(curve->start_param(), 0.1);
    EXPECT_DOUBLE_EQ(curve->end_param(), 0.9);
    double worst = 0.0;
    for (int k = 0; k <= 997; ++k) {
      const double t = 0.1 + 0.8 * k / 997.0;
      worst = std::max(worst, curve->position(t).distance(c->position(t)));
    }
    EXPECT_LE(worst, 1.5 * tol) << "tolerance " << tol;
  }
  KorCgCurve* curve = nullptr;
  EXPECT_TRUE(KorBrUtils::KorBrSurfaceCurve_Get3dCurve(c.get(), KorInterval(0.5, 0.5), 1e-3, curve).failed());
  EXPECT_TRUE(KorBrUtils::KorBrSurfaceCurve_Get3dCurve(c.get(), KorInterval(0.1, 0.5), 0.0, curve).failed());
  EXPECT_EQ(curve, nullptr);
}

namespace {
// A curve on a surface that counts its space evaluations (the work of the
// arc-length quadrature).
class CountingSurfaceCurve : public KorBrBezSurfaceCurve {
 public:
  using KorBrBezSurfaceCurve::KorBrBezSurfaceCurve;
  void evaluate(double t, KorEvalLimit limit, Kor3dPoint* point, Kor3dVector* d1 = nullptr, Kor3dVector* d2 = nullptr,
                Kor3dVector* d3 = nullptr) const override {
    ++evaluations;
    KorBrBezSurfaceCurve::evaluate(t, limit, point, d1, d2, d3);
  }
  mutable long evaluations = 0;
};
}  // namespace

// The parameter at an arc length along a curve crossing the knot lines of a
// fine bicubic wave (100 control points a side), within the range and far
// along the extension, where the extended surface is known to few digits:
// the search stays within its work bound (2^15 parts of 36 speed evaluations)
// and measures each stretch once from the last bracket end, instead of the
// whole way from the start at every step, with a fresh bound for every
// measurement (3.2 million evaluations here, and tens of seconds in the
// sanitizer build for longer curves). Answers that are given reach the
// length asked for.
TEST(BrepSurfaceCurve, ParameterAtAnArcLengthIsFoundWithinOneWorkBound) {
  constexpr long kBound = (1L << 15) * 36 + 100000;
  for (int poles : {100}) {
    std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(poles, 10.0, 0.87));
    KorArray<KorUVPar> pts{KorUVPar(0.1, 0.2), KorUVPar(3.0, 9.0), KorUVPar(7.0, 1.0), KorUVPar(9.9, 9.7)};
    CountingSurfaceCurve c(wave.get(), pts);
    double whole = 0.0;
    ASSERT_TRUE(KelCgCrvArcLength(&c, 0.0, 1.0, whole).ok());
    for (double share : {0.5, 0.999, 3.0}) {
      c.evaluations = 0;
      double t = 0.0;
      const KorResult r = KelCgCrvParamAtArcLength(&c, 0.0, share * whole, t);
      EXPECT_LE(c.evaluations, kBound) << poles << " poles, " << share << " of the length";
      if (r.failed()) continue;
      double reached = 0.0;
      ASSERT_TRUE(KelCgCrvArcLength(&c, 0.0, t, reached).ok());
      EXPECT_NEAR(reached, share * whole, 1e-9 * std::fabs(share * whole)) << poles << " poles, " << share;
      if (share > 0.0 && share < 1.0) EXPECT_TRUE(r.ok()) << poles << " poles, " << share;
    }
  }
}

// Searches that leave the curve's range run along the surface's extension,
// where the speed of a curve on a finely knotted surface is known to few
// digits far out: beyond its range the search spends at most 2^11 parts of
// 36 speed evaluations, besides the measurement of the range itself, so that
// each answers or refuses soon (instead of spending the whole bound of 2^15
// parts, seconds in the sanitizer build). Answers that are given reach the
// length asked for; lengths just beyond the range are answered (bracketed
// close by, with steps sized by the speed, not a whole range's step).
TEST(BrepSurfaceCurve, ParameterFarAlongTheExtensionAnswersWithinTheExtensionBound) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(100, 10.0, 0.87));
  const struct {
    KorArray<KorUVPar> points;
  } curves[] = {
      {KorArray<KorUVPar>{KorUVPar(0.1, 0.2), KorUVPar(3.0, 9.0), KorUVPar(7.0, 1.0), KorUVPar(9.9, 9.7)}},
      {KorArray<KorUVPar>{KorUVPar(5.0, 0.3), KorUVPar(5.2, 4.0), KorUVPar(4.8, 9.6)}},
      {KorArray<KorUVPar>{KorUVPar(0.5, 0.5), KorUVPar(9.5, 9.5)}},
  };
  for (std::size_t k = 0; k < std::size(curves); ++k) {
    CountingSurfaceCurve c(wave.get(), curves[k].points);
    double whole = 0.0;
    c.evaluations = 0;
    ASSERT_TRUE(KelCgCrvArcLength(&c, 0.0, 1.0, whole).ok());
    const long range_work = c.evaluations;
    const long bound = range_work + (1L << 11) * 36 + 20000;
    for (double share : {1.05, 3.0, 30.0, 1e4, -0.05, -5.0, -1e3}) {
      c.evaluations = 0;
      double t = 0.0;
      const KorResult r = KelCgCrvParamAtArcLength(&c, 0.0, share * whole, t);
      EXPECT_LE(c.evaluations, bound) << "curve " << k << ", " << share << " of the length";
      if (share == 1.05 || share == -0.05)
        EXPECT_TRUE(r.ok()) << "curve " << k << ", " << share << ": " << r.message().c_str();
      if (r.failed()) continue;
      double reached = 0.0;
      ASSERT_TRUE(KelCgCrvArcLength(&c, 0.0, t, reached).ok()) << "curve " << k << ", " << share;
      EXPECT_NEAR(reached, share * whole, 1e-9 * std::fabs(share * whole)) << "curve " << k << ", " << share;
    }
  }
}
