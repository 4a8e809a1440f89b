// Head impact on exact shapes: the curvature of a sphere where the ball
// touches it, the inside of a cylinder with a ball that fits and one that
// does not, a plane over the sphere that hides what an independent ball test
// hides, a wave whose vertices are hidden exactly where a brute-force ball
// test over every triangle says, an individual layer, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "KorAnalysisTestSupport.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorGtHeadImpactOperator.h"
#include "KorScAttrib.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {
using analysis_test::Meshed;
using analysis_test::ValueOf;

Meshed MeshOf(KorCgSurface* surface, double tolerance = 0.05) {
  return analysis_test::MeshOfFace(surface, tolerance, 0.0, true);
}

TEST(KorGtHeadImpactOperator, SphereSeenFromOutsideHasCurvatureOneOverItsRadiusEverywhere) {
  Meshed sphere = MeshOf(KorCgTest_make_sphere(Kor3dPoint(), 10.0));
  ASSERT_NE(sphere.mesh, nullptr);
  KorGtHeadImpactOperator op;
  op.set_ball_radius(80.0);
  op.set_curvature_radius(5.0);
  op.set_mesh_tolerance(0.1);
  op.add_input_surface(sphere.face.get(), sphere.mesh.get(), false);
  ASSERT_TRUE(op.perform_operation().ok());
  KorScMeshVertexIterator it(sphere.mesh.get());
  for (it.reset(); !it.done(); it.next()) EXPECT_NEAR(ValueOf(it.current_item()), 0.1, 1e-9);
  // 0.1 is below 1 / 5: nothing sharper than the curvature radius.
  EXPECT_EQ(op.get_number_of_sharp_vertices(), 0);
}

struct CylinderCase {
  const char* name;
  double ball;
  double expected;
};

class HeadImpactInsideCylinder : public ::testing::TestWithParam<CylinderCase> {};

TEST_P(HeadImpactInsideCylinder, BallThatFitsTouchesTheConcaveSide) {
  const CylinderCase& c = GetParam();
  Meshed cylinder = MeshOf(KorCgTest_make_cylinder_x(10.0, -40.0, 40.0));
  ASSERT_NE(cylinder.mesh, nullptr);
  KorGtHeadImpactOperator op;
  op.set_ball_radius(c.ball);
  op.set_curvature_radius(100.0);
  op.set_mesh_tolerance(0.1);
  op.add_input_surface(cylinder.face.get(), cylinder.mesh.get(), true);  // from the inside
  ASSERT_TRUE(op.perform_operation().ok());
  KorScMeshVertexIterator it(cylinder.mesh.get());
  for (it.reset(); !it.done(); it.next()) {
    // Away from the open ends, where a ball could slip out.
    if (std::fabs(it.current_item()->point().x()) > 30.0) continue;
    EXPECT_NEAR(ValueOf(it.current_item()), c.expected, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Balls, HeadImpactInsideCylinder,
                         ::testing::Values(CylinderCase{"Ball80", 80.0, 0.0}, CylinderCase{"Ball5", 5.0, -0.1}),
                         [](const ::testing::TestParamInfo<CylinderCase>& info) { return info.param.name; });

TEST(KorGtHeadImpactOperator, SeparatePlaneHidesWhatAnIndependentBallTestHides) {
  Meshed sphere = MeshOf(KorCgTest_make_sphere(Kor3dPoint(), 10.0), 0.1);
  ASSERT_NE(sphere.mesh, nullptr);
  // The square [-30, 30]^2 at z = 14, offset by 1 along its normal (+z): z = 15.
  auto* plane = new KorCgPlane(Kor3dPoint(-30, -30, 14), Kor3dVector(60, 0, 0), Kor3dVector(0, 60, 0));
  std::unique_ptr<KorBrFace> square(new KorBrFace(plane, true));
  const double ball = 20.0, tol = 0.1;
  KorGtHeadImpactOperator op;
  op.set_ball_radius(ball);
  op.set_mesh_tolerance(tol);
  op.add_input_surface(sphere.face.get(), sphere.mesh.get(), false);
  op.add_separate_surface(square.get(), 1.0, false);
  ASSERT_TRUE(op.perform_operation().ok());
  int hidden = 0, shown = 0;
  KorScMeshVertexIterator it(sphere.mesh.get());
  for (it.reset(); !it.done(); it.next()) {
    const Kor3dPoint p = it.current_item()->point();
    const Kor3dPoint c = p + (p - Kor3dPoint()).normalized() * ball;
    // Distance from the ball's centre to the square z = 15, |x|, |y| <= 30.
    const double dx = std::max(0.0, std::fabs(c.x()) - 30.0), dy = std::max(0.0, std::fabs(c.y()) - 30.0);
    const double d = std::sqrt(dx * dx + dy * dy + (c.z() - 15.0) * (c.z() - 15.0));
    if (std::fabs(d - (ball - tol)) < 1e-3) continue;  // on the border of the test
    const bool expectHidden = d < ball - tol;
    (expectHidden ? hidden : shown)++;
    EXPECT_NEAR(ValueOf(it.current_item()), expectHidden ? 0.0 : 0.1, 1e-9) << p.x() << " " << p.y() << " " << p.z();
  }
  EXPECT_GT(hidden, 0);
  EXPECT_GT(shown, 0);
}

// Closest distance of p from the triangle (a, b, c): the smallest of the
// distance from the plane when the foot lies inside and the distances from
// the three sides (clamped segments).
double BruteTriangleDistance(const Kor3dPoint& p, const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c) {
  auto segment = [&](const Kor3dPoint& s, const Kor3dPoint& e) {
    const Kor3dVector se = e - s;
    const double l2 = se % se;
    const double t = l2 > 0.0 ? std::clamp(((p - s) % se) / l2, 0.0, 1.0) : 0.0;
    return p.distance(s + se * t);
  };
  double best = std::min({segment(a, b), segment(b, c), segment(c, a)});
  Kor3dVector n = (b - a) * (c - a);
  if (n.normalize()) {
    const double h = (p - a) % n;
    const Kor3dPoint f = p - n * h;
    const double s0 = ((b - a) * (f - a)) % n, s1 = ((c - b) * (f - b)) % n, s2 = ((a - c) * (f - c)) % n;
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) best = std::min(best, std::fabs(h));
  }
  return best;
}

TEST(KorGtHeadImpactOperator, WaveIsHiddenWhereABruteForceBallTestSays) {
  Meshed wave = MeshOf(KorBrTest_make_wave_surface(8, 10.0, 0.87), 0.1);
  ASSERT_NE(wave.mesh, nullptr);
  std::vector<std::array<Kor3dPoint, 3>> triangles;
  KorScMeshFaceIterator faces(wave.mesh.get());
  for (faces.reset(); !faces.done(); faces.next()) {
    const KorScFace* f = faces.current_item();
    for (std::size_t i = 1; i + 1 < f->n_vertices(); ++i)
      triangles.push_back({f->vertex(0)->point(), f->vertex(i)->point(), f->vertex(i + 1)->point()});
  }
  // The curvature values where nothing hides (a ball far smaller than the
  // tolerance), then the ball of radius 2.
  const double ball = 2.0, tol = 0.05;
  std::vector<double> free;
  for (double radius : {1e-3, ball}) {
    KorGtHeadImpactOperator op;
    op.set_ball_radius(radius);
    op.set_mesh_tolerance(tol);
    op.set_curvature_range(-1e3, 1e3);
    op.add_input_surface(wave.face.get(), wave.mesh.get(), false);
    ASSERT_TRUE(op.perform_operation().ok());
    KorScMeshVertexIterator it(wave.mesh.get());
    std::size_t k = 0;
    int hidden = 0, shown = 0;
    for (it.reset(); !it.done(); it.next(), ++k) {
      const KorScVertex* v = it.current_item();
      if (radius != ball) {
        free.push_back(ValueOf(v));
        continue;
      }
      Kor3dVector n;
      ASSERT_TRUE(wave.face->geometry()->normal(v->uv(), n));
      const Kor3dPoint centre = v->point() + n * ball;
      double nearest = HUGE_VAL;
      for (const auto& t : triangles) nearest = std::min(nearest, BruteTriangleDistance(centre, t[0], t[1], t[2]));
      if (std::fabs(nearest - (ball - tol)) < 1e-6) continue;  // on the border of the test
      const bool expectHidden = nearest < ball - tol;
      (expectHidden ? hidden : shown)++;
      EXPECT_NEAR(ValueOf(v), expectHidden ? 0.0 : free[k], 1e-12) << v->point().x() << " " << v->point().y();
    }
    if (radius == ball) {
      EXPECT_GT(hidden, 0);
      EXPECT_GT(shown, 0);
    }
  }
}

TEST(KorGtHeadImpactOperator, IndividualLayerOfFiveGivesAFifteenth) {
  Meshed sphere = MeshOf(KorCgTest_make_sphere(Kor3dPoint(), 10.0), 0.2);
  std::unique_ptr<KorBrFace> layer(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true));
  KorGtHeadImpactOperator op;
  op.set_ball_radius(80.0);
  op.add_input_surface(sphere.face.get(), sphere.mesh.get(), false);
  op.add_individual_surface(layer.get(), 5.0, false);
  ASSERT_TRUE(op.perform_operation().ok());
  KorScMeshVertexIterator it(sphere.mesh.get());
  for (it.reset(); !it.done(); it.next()) EXPECT_NEAR(ValueOf(it.current_item()), 1.0 / 15.0, 1e-9);
}

TEST(KorGtHeadImpactOperator, RefusesMissingInputsAndBadSettings) {
  Meshed sphere = MeshOf(KorCgTest_make_sphere(Kor3dPoint(), 10.0), 0.5);
  {
    KorGtHeadImpactOperator none;
    EXPECT_TRUE(none.perform_operation().failed());
  }
  for (double radius : {0.0, -1.0, std::nan("")}) {
    KorGtHeadImpactOperator op;
    op.set_ball_radius(radius);
    op.add_input_surface(sphere.face.get(), sphere.mesh.get(), false);
    EXPECT_TRUE(op.perform_operation().failed()) << radius;
  }
  KorGtHeadImpactOperator noMesh;
  noMesh.add_input_surface(sphere.face.get(), nullptr, false);
  EXPECT_TRUE(noMesh.perform_operation().failed());
  KorGtHeadImpactOperator badSeparate;
  badSeparate.add_input_surface(sphere.face.get(), sphere.mesh.get(), false);
  badSeparate.add_separate_surface(sphere.face.get(), std::nan(""), false);
  EXPECT_TRUE(badSeparate.perform_operation().failed());
}
}  // namespace
