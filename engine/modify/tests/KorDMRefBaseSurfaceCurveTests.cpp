// Curves on surfaces under a global modeller: the followed points are taken
// into the surface's parameter plane, so the curve stays on its surface while
// it follows its references; checked by sampling the moved curve against its
// surface and against translated copies of the original, not through the
// modeller.
#include <gtest/gtest.h>

#include <memory>

#include "GlobalModellingTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrSurfaceCurve.h"
#include "KorDMRef.h"
#include "KorDMRefBase.h"

namespace {

// A cubic uv curve of five control points on the surface.
KorBrSplSurfaceCurve* sc_curve(const KorCgSurface* surface, const KorArray<KorUVPar>& uv) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  return new KorBrSplSurfaceCurve(surface, basis, uv);
}

const KorArray<KorUVPar> kScMiddle{{0.30, 0.35}, {0.40, 0.55}, {0.50, 0.40}, {0.58, 0.62}, {0.66, 0.50}};

const KorBrSurfaceCurve& sc_of(const KorDMObject* object) {
  return *KorBrSurfaceCurve::cast(object->get_working_entity());
}

// Largest distance between the curve's space points and its surface at its
// uv points (41 samples).
double sc_off_surface(const KorBrSurfaceCurve& curve) {
  return gm_curve_gap(curve, [&](double t) { return curve.surface_ref()->position(curve.uv(t)); });
}

// Binds the curve to one reference under the parameters and builds its relation.
void sc_bind(KorDMRef& modeller, KorDMObject* reference, KorDMObject* curve, const KorDMParam::GlobMod& params) {
  modeller.set_parameter(params);
  modeller.add_ref_object(reference, true, true);
  modeller.add_object(curve, true);
  modeller.update_relations(false);
}

bool sc_step(KorDMRef& modeller, KorDMObject* object) {
  KorDMRefBase* relation = modeller.get_relation(object);
  if (!relation || !relation->init(true)) return false;
  return relation->doit(nullptr, nullptr, nullptr);
}

}  // namespace

// A flat carrier with x = -5 + 20 u, y = -5 + 20 v: a reference plane below
// it moved within its plane carries the curve by the same shift, exactly,
// whether it follows through its discretisation, its defining points, or its
// displacements added to a base fit.
TEST(KorDMRefBaseSurfaceCurve, CurveOnAFlatCarrierFollowsAnInPlaneShift) {
  struct Row {
    bool only_kp;
    double smoothing;
  } const rows[] = {{false, 0.0}, {true, 0.0}, {false, 0.5}};
  const Kor3dVector shift(1.0, 0.6, 0.0);
  for (const Row& r : rows) {
    const std::unique_ptr<KorCgSurface> carrier(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
    GmObjects owner;
    KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, -1.0, 0.0));
    KorDMObject* curve = owner.add(sc_curve(carrier.get(), kScMiddle));
    const std::unique_ptr<KorCgCurve> curve0(static_cast<KorCgCurve*>(curve->get_working_entity()->clone()));
    KorDMRef modeller;
    sc_bind(modeller, plane, curve, gm_params(3, false, r.only_kp, false, 50.0, r.smoothing));
    const KorDMRefBase* relation = modeller.get_relation(curve);
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->is_defining_points(), r.only_kp);
    EXPECT_EQ(relation->is_difference_mode(), r.smoothing > 0.0);
    if (r.only_kp) {
      EXPECT_EQ(relation->n_infos(), 5u);
    }

    KorAssertionRecorder reports;
    ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(shift)).ok());
    EXPECT_TRUE(sc_step(modeller, curve)) << r.only_kp << r.smoothing;
    EXPECT_TRUE(reports.empty());
    const KorBrSurfaceCurve& moved = sc_of(curve);
    EXPECT_EQ(moved.surface_ref(), carrier.get());
    EXPECT_LT(sc_off_surface(moved), 1e-12);
    EXPECT_LT(gm_curve_gap(moved, [&](double t) { return curve0->position(t) + shift; }), 1e-9)
        << r.only_kp << r.smoothing;
    for (std::size_t i = 0; i < kScMiddle.size(); ++i) {
      EXPECT_NEAR(moved.control_point(i).u(), kScMiddle[i].u() + 0.05, 1e-9);
      EXPECT_NEAR(moved.control_point(i).v(), kScMiddle[i].v() + 0.03, 1e-9);
    }
  }
}

// With smoothing, a reference that did not move leaves the curve at its base
// fit (the displacements are zero; they must not be taken for positions).
TEST(KorDMRefBaseSurfaceCurve, UnmovedReferenceLeavesASmoothedCurveAtItsBaseFit) {
  const std::unique_ptr<KorCgSurface> carrier(gm_surface(6, 0.0, 5.0, 0.0, 0.3));
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, -3.0, 0.0));
  KorDMObject* curve = owner.add(sc_curve(carrier.get(), kScMiddle));
  KorDMRef modeller;
  sc_bind(modeller, plane, curve, gm_params(3, false, false, false, 50.0, 2.0));
  const KorDMRefBase* relation = modeller.get_relation(curve);
  ASSERT_TRUE(relation && relation->is_difference_mode());
  const auto* base = dynamic_cast<const KorCgCurve*>(relation->get_base_fit());
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(sc_step(modeller, curve));
  EXPECT_LT(gm_curve_gap(sc_of(curve), [&](double t) { return base->position(t); }), 1e-9);
  EXPECT_LT(sc_off_surface(sc_of(curve)), 1e-12);
}

// On a curved carrier the followed points leave the surface; the curve takes
// their foot points: what remains between a followed point and the curve is
// along the surface normal, up to the fit's deviation (a cubic uv curve of
// five control points cannot take the foot points' distortion exactly; the
// bound is below 1.5 % of the shift).
TEST(KorDMRefBaseSurfaceCurve, CurveOnACurvedCarrierTakesTheFootPointsOfTheFollowedPoints) {
  const Kor3dVector shift(0.3, 0.2, 0.0);
  const std::unique_ptr<KorCgSurface> carrier(gm_surface(6, 0.0, 5.0, 0.0, 0.3));
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, -3.0, 0.0));
  KorDMObject* curve = owner.add(sc_curve(carrier.get(), kScMiddle));
  const std::unique_ptr<KorCgCurve> curve0(static_cast<KorCgCurve*>(curve->get_working_entity()->clone()));
  KorDMRef modeller;
  sc_bind(modeller, plane, curve, gm_params());
  ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(shift)).ok());
  EXPECT_TRUE(sc_step(modeller, curve));
  const KorBrSurfaceCurve& moved = sc_of(curve);
  EXPECT_LT(sc_off_surface(moved), 1e-12);
  double worst_tangential = 0.0;
  for (int k = 0; k <= 40; ++k) {
    const double t = k / 40.0;
    const Kor3dPoint p = moved.position(t);
    EXPECT_GT(p.distance(curve0->position(t)), 0.25);
    Kor3dVector n;
    ASSERT_TRUE(carrier->normal(moved.uv(t), n));
    n = n.normalized();
    const Kor3dVector rest = curve0->position(t) + shift - p;
    worst_tangential = std::max(worst_tangential, (rest - n * (rest % n)).length());
  }
  EXPECT_LT(worst_tangential, 5e-3);
}

// Followed points beyond the carrier's range have their foot points on its
// border; a fit that overshoots the border is taken back to the curve as it
// was before the step.
TEST(KorDMRefBaseSurfaceCurve, FitLeavingTheCarrierIsRepairedFromTheCurveBeforeTheStep) {
  const std::unique_ptr<KorCgSurface> carrier(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 40.0, -1.0, 0.0));
  const KorArray<KorUVPar> near_border{{0.60, 0.20}, {0.70, 0.35}, {0.80, 0.50}, {0.90, 0.65}, {0.99, 0.80}};
  KorDMObject* curve = owner.add(sc_curve(carrier.get(), near_border));
  KorDMRef modeller;
  sc_bind(modeller, plane, curve, gm_params());
  ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(Kor3dVector(3.0, 0, 0))).ok());
  KorAssertionRecorder reports;
  EXPECT_TRUE(sc_step(modeller, curve));
  EXPECT_TRUE(reports.empty());
  const KorBrSurfaceCurve& moved = sc_of(curve);
  for (std::size_t i = 0; i < near_border.size(); ++i) {
    EXPECT_EQ(moved.control_point(i).u(), near_border[i].u());
    EXPECT_EQ(moved.control_point(i).v(), near_border[i].v());
  }
}

// A curve that lost its surface cannot take its points into a parameter
// plane: the step is reported and refused, the curve unchanged.
TEST(KorDMRefBaseSurfaceCurve, CurveWithoutSurfaceIsReportedAndLeftUnchanged) {
  const std::unique_ptr<KorCgSurface> carrier(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, -1.0, 0.0));
  KorDMObject* curve = owner.add(sc_curve(carrier.get(), kScMiddle));
  KorDMRef modeller;
  sc_bind(modeller, plane, curve, gm_params());
  ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(Kor3dVector(1, 0, 0))).ok());
  KorBrSurfaceCurve::cast(curve->get_working_entity())->set_surface_ref(nullptr);
  KorAssertionRecorder reports;
  EXPECT_FALSE(sc_step(modeller, curve));
  EXPECT_TRUE(reports.contains("kordmrefbase", 1210));
  for (std::size_t i = 0; i < kScMiddle.size(); ++i)
    EXPECT_EQ(sc_of(curve).control_point(i).distance(kScMiddle[i]), 0.0);
}
