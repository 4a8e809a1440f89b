// Key-point modifications: weight factors, the three moving kinds, the
// symmetry step, and the pick-line placement on a surface curve.
#include <gtest/gtest.h>

#include <type_traits>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorDMFastOps.h"
#include "KorDMGeometry.h"
#include "KorDMKPMod.h"

namespace {

KorCgPolygon kpmod_polygon() {
  return KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(1, 0, 0), Kor3dPoint(2, 1, 0), Kor3dPoint(3, 0, 1)});
}

Kor3dPoint kpmod_point(const KorCgPolygon& polygon, int i) {
  return polygon.get_point(static_cast<std::size_t>(i));
}

}  // namespace

TEST(KorDMKPMod, MovesByKindWeightsAndExponents) {
  struct Row {
    std::string name;
    int kind;  // 0 weight, 1 vector, 2 angle
    double value;
    int i, j;
    KorArray<double> weights;
    double factor;
    Kor3dPoint expected;  // key point 0 starts at (1, 0, 0)
    bool reports_missing_weight;
  };
  const Kor3dVector step(0.0, 0.0, 2.0);
  const double pi = std::numbers::pi;
  const std::vector<Row> rows{
      {"WeightExponentsZero", 0, 1.5, 0, 0, {7.0, 9.0}, 0.0, Kor3dPoint(1, 0, 3), false},
      {"WeightOneMinusOne", 0, 1.0, 1, -1, {0.5, 2.0}, 0.0, Kor3dPoint(1, 0, 0.5), false},
      {"WeightSquaredCubed", 0, 1.0, 2, 3, {2.0, 0.5}, 0.0, Kor3dPoint(1, 0, 1), false},
      {"WeightMissingCountsAsOne", 0, 1.0, 1, 1, {3.0}, 0.0, Kor3dPoint(1, 0, 6), true},
      {"VectorIgnoresTheStep", 1, 0.0, 0, 0, {1.0, 1.0}, 0.5, Kor3dPoint(1.5, 0.5, 0), false},
      {"AngleZero", 2, 1.0, 0, 0, {1.0, 1.0}, 0.0, Kor3dPoint(1, 0, 0), false},
      {"AnglePi", 2, pi, 0, 0, {1.0, 1.0}, 1.0, Kor3dPoint(-1, 0, 0), false},
      {"AngleHalfPiByWeight", 2, pi, -1, 0, {2.0, 5.0}, 1.0, Kor3dPoint(0, 1, 0), false},
  };
  for (const Row& row : rows) {
    KorAssertionRecorder recorder;
    KorCgPolygon polygon = kpmod_polygon();
    KorDMKP* kp = new KorDMPolygonKP(0);
    KorDMKPMod* mod = nullptr;
    if (row.kind == 0)
      mod = new KorDMKPModWeight(polygon, kp, row.value, row.i, row.j);
    else if (row.kind == 1)
      mod = new KorDMKPModVector(polygon, kp, Kor3dVector(1.0, 1.0, 0.0), row.i, row.j);
    else
      mod = new KorDMKPModAngle(polygon, kp, row.value, Kor3dPoint(0, 0, 5), Kor3dDirection(0, 0, 1), row.i, row.j);
    EXPECT_EQ(kp, nullptr);
    mod->modify(polygon, step, row.factor, row.weights, nullptr, nullptr, nullptr);
    EXPECT_NEAR((kpmod_point(polygon, 0) - row.expected).length(), 0.0, 1e-12) << row.name;
    EXPECT_EQ(recorder.contains("kordmkpmod_i", 60), row.reports_missing_weight) << row.name;
    // Every step starts from the origin again.
    mod->modify(polygon, step, row.factor, row.weights, nullptr, nullptr, nullptr);
    EXPECT_NEAR((kpmod_point(polygon, 0) - row.expected).length(), 0.0, 1e-12) << row.name;
    delete mod;
  }
}

TEST(KorDMKPMod, AngleVectorsAndSymmetryStep) {
  KorAssertionRecorder recorder;
  KorCgPolygon polygon = kpmod_polygon();
  KorDMKP* kp = new KorDMPolygonKP(0);
  KorDMKPModAngle angle(polygon, kp, 1.0, Kor3dPoint(0, 0, 0), Kor3dDirection(0, 0, 1), 0, 0);
  EXPECT_NEAR((angle.get_radial() - Kor3dVector(1, 0, 0)).length(), 0.0, 1e-15);
  EXPECT_NEAR((angle.get_tangential() - Kor3dVector(0, 1, 0)).length(), 0.0, 1e-15);
  ASSERT_NE(angle.used_kp(), nullptr);

  const KorDMPropertySymmetric mirror(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  // Without a complement nothing moves.
  angle.symmetrize(polygon, &mirror);
  EXPECT_TRUE(recorder.contains("kordmkpmod", 74));
  EXPECT_EQ(kpmod_point(polygon, 0), Kor3dPoint(1, 0, 0));
  // The complement goes to the mirror image.
  KorDMKP* partner = new KorDMPolygonKP(2);
  angle.set_complement(partner);
  EXPECT_EQ(partner, nullptr);
  angle.symmetrize(polygon, &mirror);
  EXPECT_EQ(kpmod_point(polygon, 2), Kor3dPoint(-1, 0, 0));
  // A second complement is reported and replaces the first; a null one too.
  KorDMKP* own = new KorDMPolygonKP(0);
  angle.set_complement(own);
  EXPECT_TRUE(recorder.contains("kordmkpmod", 64));
  // A key point that is its own partner goes onto the plane.
  angle.symmetrize(polygon, &mirror);
  EXPECT_EQ(kpmod_point(polygon, 0), Kor3dPoint(0, 0, 0));
  angle.symmetrize(polygon, nullptr);
  EXPECT_TRUE(recorder.contains("kordmkpmod", 73));
  // A property modification only symmetrizes.
  KorDMKP* kp2 = new KorDMPolygonKP(1);
  KorDMKPModProperty property(polygon, kp2);
  property.modify(polygon, Kor3dVector(5, 5, 5), 3.0, KorArray<double>(), nullptr, nullptr, nullptr);
  EXPECT_EQ(kpmod_point(polygon, 1), Kor3dPoint(2, 1, 0));
  // A modification owns its key point and complement: it cannot be copied,
  // so no two copies delete the same key points.
  static_assert(!std::is_copy_constructible_v<KorDMKPModAngle> && !std::is_copy_assignable_v<KorDMKPModWeight>);
}

TEST(KorDMKPMod, OnASurfaceCurveThePickLineHitPlacesTheKeyPoint) {
  KorAssertionRecorder recorder;
  // The plane z = 1 over [0, 2] x [0, 2], x = 2u, y = 2v.
  const KorSbQrtBSpline linear(1, {0.0, 1.0}, {2, 2});
  KorCgEntity* plane = new KorCgSplineSurface(
      linear, linear,
      KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 1), Kor3dPoint(2, 0, 1), Kor3dPoint(0, 2, 1), Kor3dPoint(2, 2, 1)}, nullptr,
      true);
  KorDMGeometry surface(plane, nullptr);
  const auto* srf = static_cast<const KorCgSurface*>(surface.get_working_entity());
  KorBrSplSurfaceCurve curve(srf, KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}),
                             KorArray<KorUVPar>{KorUVPar(0.1, 0.1), KorUVPar(0.5, 0.3), KorUVPar(0.9, 0.2)}, nullptr,
                             KorBrSrfCrvNoIso, false);
  KorDMFastOps fast_ops;
  ASSERT_TRUE(fast_ops.add_object(&surface, 3));
  KorDMKP* kp = new KorDMCurveKP(1);
  KorDMKPModWeight mod(curve, kp, 1.0, 0, 0);
  EXPECT_EQ(mod.get_origin(), Kor3dPoint(0.5, 0.3, 0.0));
  Kor3dLine line(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 1));
  const KorArray<double> weights{1.0, 1.0};
  // Without the search structure or the line nothing moves.
  mod.modify(curve, Kor3dVector(0.2, 0.4, 0.0), 0.0, weights, nullptr, &line, nullptr);
  mod.modify(curve, Kor3dVector(0.2, 0.4, 0.0), 0.0, weights, &fast_ops, nullptr, nullptr);
  EXPECT_EQ(KorDMCurveKP(1).geometry(curve), Kor3dPoint(0.5, 0.3, 0.0));
  // The line from the target (0.7, 0.7, 0) upwards hits the plane at uv (0.35, 0.35).
  mod.modify(curve, Kor3dVector(0.2, 0.4, 0.0), 0.0, weights, &fast_ops, &line, nullptr);
  EXPECT_NEAR((KorDMCurveKP(1).geometry(curve) - Kor3dPoint(0.35, 0.35, 0.0)).length(), 0.0, 1e-9);
  EXPECT_EQ(KorDMKPMod::par_, nullptr);
  // A target beside the plane finds nothing: reported, the key point stays.
  mod.modify(curve, Kor3dVector(5.0, 0.0, 0.0), 0.0, weights, &fast_ops, &line, nullptr);
  EXPECT_TRUE(recorder.contains("kordmkpmod_i", 100));
  EXPECT_NEAR((KorDMCurveKP(1).geometry(curve) - Kor3dPoint(0.35, 0.35, 0.0)).length(), 0.0, 1e-9);
}
