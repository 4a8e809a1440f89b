// The move strategy base (middle of the domain, symmetry layout) and the
// offset move, measured on the objects' own evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "KorAssertionRecorder.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCgPolygon.h"
#include "KorDMFastOps.h"
#include "KorDMMove.h"
#include "MoveTestSupport.h"

namespace {

// A bare strategy to read what the base constructor derives.
class BaseOnlyMove : public KorDMMove {
 public:
  BaseOnlyMove(KorDMObject* object, KorDMPar*& par) : KorDMMove(object, par) {}
  void modify(const Kor3dVector&, double, const KorArray<double>&, KorDMFastOps*, Kor3dLine*) override {}
};

KorDMProperty* move_symmetry_x() {
  return new KorDMPropertySymmetric(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
}

}  // namespace

TEST(KorDMMove, SymmetryLayoutOfCurvesPolygonsAndSurfaces) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  struct Row {
    const char* name;
    Kor3dVector chord;
    std::int64_t mirror_dir;
  };
  // Chord against the plane normal (1, 0, 0): within 45 degrees crosses the
  // plane; exactly 45 degrees lies in it.
  for (const Row& row :
       {Row{"along the normal", Kor3dVector(2, 0.5, 0), 0}, Row{"exactly 45 degrees", Kor3dVector(1, 1, 0), 1},
        Row{"in the plane", Kor3dVector(0, 2, 0), 1}}) {
    SCOPED_TRACE(row.name);
    KorDMObject* curve = objects.add(
        move_spline_curve(7, [&](double s) { return Kor3dPoint(-0.5, 0, 0) + s * row.chord; }), move_symmetry_x());
    KorDMPar* par = new KorDMCurvePar(0.7);
    BaseOnlyMove move(curve, par);
    EXPECT_EQ(par, nullptr);
    ASSERT_NE(move.get_symmetry(), nullptr);
    EXPECT_EQ(move.get_mirror_dir(), row.mirror_dir);
    EXPECT_DOUBLE_EQ(move.get_mid_par().u(), 0.5);
    if (row.mirror_dir == 0) {
      EXPECT_EQ(move.get_last_index(), 6u);
      EXPECT_FALSE(move.get_picked_lower_half());
    }
  }
  {
    // Polygon of 6 points: the middle is 2.5; index 2 + 0.5 is the lower half.
    KorArray<Kor3dPoint> pts;
    for (int i = 0; i < 6; ++i) pts.append(Kor3dPoint(i - 2.5, 0.1 * i, 0));
    KorDMObject* polygon = objects.add(new KorCgPolygon(pts), move_symmetry_x());
    const double half = 0.5;
    KorDMPar* par = new KorDMPolygonPar(2, &half);
    BaseOnlyMove move(polygon, par);
    EXPECT_DOUBLE_EQ(move.get_mid_par().u(), 2.5);
    EXPECT_EQ(move.get_mirror_dir(), 0);
    EXPECT_EQ(move.get_last_index(), 5u);
    EXPECT_TRUE(move.get_picked_lower_half());
    KorDMPar* upper = new KorDMPolygonPar(3);
    BaseOnlyMove move_upper(polygon, upper);
    EXPECT_FALSE(move_upper.get_picked_lower_half());
  }
  {
    // A surface whose u and v derivatives make the same angle with the
    // normal mirrors across v; one along the normal in u mirrors across u.
    KorDMObject* diagonal = objects.add(
        move_bezier_patch([](double s, double t) { return Kor3dPoint(s + t, s - t, 0); }), move_symmetry_x());
    KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.2, 0.8));
    BaseOnlyMove tie(diagonal, par);
    EXPECT_EQ(tie.get_mirror_dir(), 1);
    EXPECT_EQ(tie.get_last_index(), 3u);
    EXPECT_FALSE(tie.get_picked_lower_half());
    KorDMObject* across_u = objects.add(
        move_bezier_patch([](double s, double t) { return Kor3dPoint(2 * s - 1, t, 0); }), move_symmetry_x());
    KorDMPar* par_u = new KorDMSurfacePar(KorUVPar(0.2, 0.8));
    BaseOnlyMove by_u(across_u, par_u);
    EXPECT_EQ(by_u.get_mirror_dir(), 0);
    EXPECT_TRUE(by_u.get_picked_lower_half());
    EXPECT_DOUBLE_EQ(by_u.get_mid_par().v(), 0.5);
  }
  {
    // No symmetric property, and no object.
    KorDMObject* plain = objects.add(move_spline_curve(5, [](double s) { return Kor3dPoint(s, 0, 0); }));
    KorDMPar* par = nullptr;
    BaseOnlyMove move(plain, par);
    EXPECT_EQ(move.get_symmetry(), nullptr);
    EXPECT_TRUE(recorder.empty());
    KorDMPar* orphan_par = new KorDMCurvePar(0.1);
    BaseOnlyMove orphan(nullptr, orphan_par);
    EXPECT_EQ(orphan_par, nullptr);
    EXPECT_TRUE(recorder.contains("kordmmove", 132));
  }
}

TEST(KorDMMoveOffset, PlanarPatchMovesAlongItsNormalAndStepsDoNotAccumulate) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgBezierSurface* original =
      move_bezier_patch([](double s, double t) { return Kor3dPoint(3 * s + 0.4 * t * t, 2 * t + s * t, 0); });
  std::unique_ptr<KorCgSurface> start(original->clone());
  KorDMObject* patch = objects.add(original);
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.5, 0.5));
  KorDMMoveOffset move(patch, par);
  const Kor3dVector normal = start->normal(KorUVPar(0.5, 0.5));
  for (double value : {2.0, 1.0, -0.5}) {
    SCOPED_TRACE(value);
    move.modify(Kor3dVector(), value, KorArray<double>(), nullptr, nullptr);
    const double worst = move_max_over_grid(12, [&](double u, double v) {
      return move_surface_of(patch)
          ->position(KorUVPar(u, v))
          .distance(start->position(KorUVPar(u, v)) + value * normal);
    });
    EXPECT_LT(worst, 1e-9);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveOffset, SphericalPatchReachesTheLargerRadiusWithinTheFit) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  double sphere_deviation = 0.0;
  KorDMObject* patch = objects.add(move_sphere_patch(10.0, sphere_deviation));
  ASSERT_LT(sphere_deviation, 1e-3);
  const KorUVPar middle(0.5, 0.5);
  const double outward =
      move_surface_of(patch)->normal(middle) % move_surface_of(patch)->position(middle).vector() > 0 ? 1 : -1;
  KorDMPar* par = new KorDMSurfacePar(middle);
  KorDMMoveOffset move(patch, par);
  move.modify(Kor3dVector(), outward, KorArray<double>(), nullptr, nullptr);
  ASSERT_NE(move.get_approx(), nullptr);
  const double fit = move.get_approx()->get_deviation();
  // At the fitted samples the radius is 11 within the two fits' deviations.
  const double at_samples = move_max_over_grid(8, [&](double u, double v) {
    return std::fabs(move_surface_of(patch)->position(KorUVPar(u, v)).vector().length() - 11.0);
  });
  EXPECT_LE(at_samples, fit + 1.1 * sphere_deviation + 1e-9);
  const double everywhere = move_max_over_grid(40, [&](double u, double v) {
    return std::fabs(move_surface_of(patch)->position(KorUVPar(u, v)).vector().length() - 11.0);
  });
  EXPECT_LT(everywhere, 1e-3);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveOffset, CurveWithFlippingNormalsIsOffsetToOneSide) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  // An S in the xy plane: the principal normal turns over at the inflection.
  KorCgSplineCurve* s_curve =
      move_spline_curve(9, [](double s) { return Kor3dPoint(4 * s, std::sin(2 * M_PI * s), 0); });
  std::unique_ptr<KorCgCurve> start(s_curve->clone());
  KorDMObject* curve = objects.add(s_curve);
  KorDMPar* par = new KorDMCurvePar(0.25);
  KorDMMoveOffset move(curve, par);
  move.modify(Kor3dVector(), 0.2, KorArray<double>(), nullptr, nullptr);
  const auto* moved = dynamic_cast<const KorCgCurve*>(curve->get_working_entity());
  int left = 0, right = 0;
  for (int i = 1; i < 40; ++i) {
    const double t = i / 40.0;
    const Kor3dVector left_normal = Kor3dVector(0, 0, 1) * start->derivative(t, 1).normalized();
    const double side = (moved->position(t) - start->position(t)) % left_normal;
    if (side > 0.1) ++left;
    if (side < -0.1) ++right;
  }
  // At the pick (t = 0.25, a crest) the principal normal points down: right side.
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 39);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveOffset, SurfaceCurveDrivenOutOfItsFaceStaysAsBefore) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  // The curve lies on the unit plane; the search structure holds a larger
  // plane of the same parametrisation, so an offset beyond v = 1 leaves the
  // curve's surface.
  const KorInterval unit(0.0, 1.0), wide(-1.0, 2.0);
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &unit, &unit);
  KorDMObject* wider =
      objects.add(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &wide, &wide));
  KorDMObject* curve =
      objects.add(new KorBrBezSurfaceCurve(&plane, KorArray<KorUVPar>{KorUVPar(0.1, 0.7), KorUVPar(0.9, 0.8)}));
  KorDMFastOps ops;
  ops.add_object(wider, 3);
  KorDMPar* par = new KorDMCurvePar(0.5);
  KorDMMoveOffset move(curve, par);
  const auto* sc = KorBrSurfaceCurve::cast(curve->get_working_entity());
  // A small offset stays inside and moves the curve across its direction.
  move.modify(Kor3dVector(), 0.1, KorArray<double>(), &ops, nullptr);
  const double moved = sc->uv(0.5).distance(KorUVPar(0.5, 0.75));
  EXPECT_NEAR(moved, 0.1, 1e-9);
  const KorUVPar inside_start = sc->uv(0.0), inside_end = sc->uv(1.0);
  // A large one would leave the surface: the curve stays as after the last step.
  move.modify(Kor3dVector(), 0.5, KorArray<double>(), &ops, nullptr);
  EXPECT_TRUE(sc->uv(0.0).geom_equal(inside_start));
  EXPECT_TRUE(sc->uv(1.0).geom_equal(inside_end));
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveOffset, RefusesNonFiniteValuesAndWorksWithoutObject) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgBezierSurface* original = move_bezier_patch([](double s, double t) { return Kor3dPoint(s, t, 0); });
  std::unique_ptr<KorCgSurface> start(original->clone());
  KorDMObject* patch = objects.add(original);
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.5, 0.5));
  KorDMMoveOffset move(patch, par);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    move.modify(Kor3dVector(), bad, KorArray<double>(), nullptr, nullptr);
    EXPECT_EQ(move_surface_of(patch)->position(KorUVPar(0.3, 0.6)), start->position(KorUVPar(0.3, 0.6)));
  }
  EXPECT_EQ(recorder.count_of("kordmmove", 399), 2u);
  KorDMPar* none = nullptr;
  KorDMMoveOffset orphan(nullptr, none);
  orphan.modify(Kor3dVector(), 1.0, KorArray<double>(), nullptr, nullptr);
  EXPECT_TRUE(recorder.contains("kordmmove", 265));
}

TEST(KorDMMoveOffset, SurfaceCurvePointsWithoutAClosestPointKeepTheirOwnPlace) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  const KorInterval unit(0.0, 1.0);
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &unit, &unit);
  KorDMObject* curve =
      objects.add(new KorBrBezSurfaceCurve(&plane, KorArray<KorUVPar>{KorUVPar(0.1, 0.3), KorUVPar(0.9, 0.4)}));
  KorDMFastOps empty;  // holds no face: every search fails
  KorDMPar* par = new KorDMCurvePar(0.5);
  KorDMMoveOffset move(curve, par);
  move.modify(Kor3dVector(), 0.2, KorArray<double>(), &empty, nullptr);
  EXPECT_TRUE(recorder.contains("kordmmove", 356));
  const auto* sc = KorBrSurfaceCurve::cast(curve->get_working_entity());
  EXPECT_LT(sc->uv(0.0).distance(KorUVPar(0.1, 0.3)), 1e-12);
  EXPECT_LT(sc->uv(1.0).distance(KorUVPar(0.9, 0.4)), 1e-12);
  // Without a search structure the curve's own surface places the points.
  move.modify(Kor3dVector(), 0.1, KorArray<double>(), nullptr, nullptr);
  EXPECT_NEAR(sc->uv(0.5).distance(KorUVPar(0.5, 0.35)), 0.1, 1e-9);
}

TEST(KorDMMoveOffset, LargeSurfaceIsSampledDenselyEnoughToBeRefitted) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  // 20 x 20 control points: more than level 1 samples (9) along each direction.
  KorCgSplineSurface* wave = KorBrTest_make_wave_surface(20, 10.0, 0.87);
  std::unique_ptr<KorCgSurface> start(wave->clone());
  KorDMObject* object = objects.add(wave);
  EXPECT_EQ(KorDMMove::sample_level(wave), 5);
  const KorUVPar lo = start->uv_min(), hi = start->uv_max();
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.5 * (lo.u() + hi.u()), 0.5 * (lo.v() + hi.v())));
  KorDMMoveOffset move(object, par);
  move.modify(Kor3dVector(), 0.2, KorArray<double>(), nullptr, nullptr);
  ASSERT_NE(move.get_approx(), nullptr);
  EXPECT_EQ(move.get_approx()->n_fits(), 1);
  // At the samples the surface lies 0.2 along the start normals, within the fit.
  const KorDMDiscretization* disc = object->get_discretization(5);
  double worst = 0.0;
  for (std::size_t i = 0; i < disc->n_points(); i += 7) {
    const KorUVPar uv = dynamic_cast<const KorDMSurfacePar*>(disc->par(i))->get_uv();
    worst =
        std::max(worst, move_surface_of(object)->position(uv).distance(start->position(uv) + 0.2 * start->normal(uv)));
  }
  EXPECT_LE(worst, move.get_approx()->get_deviation() + 1e-12);
  EXPECT_LT(move.get_approx()->get_deviation(), 0.05);
  EXPECT_TRUE(recorder.empty());
}
