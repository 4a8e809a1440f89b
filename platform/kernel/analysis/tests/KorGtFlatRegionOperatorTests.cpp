// Flat regions on exact spheres and a cylinder: scaled curvatures against
// the zero-curvature tolerance (type 1), flat angles within the ball against
// 2 asin(b / 2R) (type 0), the disc on a cylinder (type 2), and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorAnalysisTestDisc.h"
#include "KorAnalysisTestSupport.h"
#include "KorBrFace.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorGtFlatRegionOperator.h"
#include "KorScAttrib.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {
using analysis_test::Meshed;
using analysis_test::MeshOfFace;
using analysis_test::ValueOf;

// The zero-curvature tolerance of test length L and distance d.
double ZeroTolerance(double L, double d) {
  // This is the curvature of the circle whose cap over a chord L has height d: R = (4 d^2 + L^2) /
  // (8 d). For L = 100 and d = 1 it gives 8 / 10004, about 0.0008, a radius of 1250.5.
  return 8.0 * d / (4.0 * d * d + L * L);
}

// The two radii lie on either side of 1250.5. Radius 1000 has curvature 0.001, above the
// tolerance, and gives 50 * 0.001 = 0.05; radius 2000 has 0.0005, below it, and gives 0.
struct CurvatureCase {
  const char* name;
  double radius;
  double expected;
};

class FlatRegionType1 : public ::testing::TestWithParam<CurvatureCase> {};

TEST_P(FlatRegionType1, BallRadiusTimesCurvatureAboveTheZeroTolerance) {
  const CurvatureCase& c = GetParam();
  // The mesh tolerance grows with the radius, 10 and 20 here, so both spheres are meshed equally
  // finely in angle.
  Meshed sphere = MeshOfFace(KorCgTest_make_sphere(Kor3dPoint(), c.radius), c.radius * 0.01, 0.0);
  ASSERT_NE(sphere.mesh, nullptr);
  KorGtFlatRegionOperator op(0);
  op.set_flat_region_type(1);
  op.set_ball_radius(50.0);  // L = 100
  op.set_curvature_radius(1.0);
  op.set_zero_curvature_tolerance(ZeroTolerance(100.0, 1.0));
  op.add_input_surface(sphere.face.get(), sphere.mesh.get());
  ASSERT_TRUE(op.perform_operation().ok());
  KorScMeshVertexIterator it(sphere.mesh.get());
  for (it.reset(); !it.done(); it.next()) EXPECT_NEAR(ValueOf(it.current_item()), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Spheres, FlatRegionType1,
                         ::testing::Values(CurvatureCase{"Radius1000", 1000.0, 0.05},
                                           CurvatureCase{"Radius2000", 2000.0, 0.0}),
                         [](const ::testing::TestParamInfo<CurvatureCase>& info) { return info.param.name; });

// A sphere of radius 100 has a cap about 0.5 high over a chord of 20. That exceeds the distance
// 0.1, so the angle 2 asin(0.05), about 0.1 rad, is reported; it stays within the distance 1.0, so
// that case reports 0.
struct AngleCase {
  const char* name;
  double distance;
  double expected;
};

class FlatRegionType0 : public ::testing::TestWithParam<AngleCase> {};

TEST_P(FlatRegionType0, LargestNormalAngleWithinTheBallUnlessTheCapIsFlatEnough) {
  const AngleCase& c = GetParam();
  // A patch of the sphere of radius 100 about the equator.
  KorCgSplineSurface* sphere = KorCgTest_make_sphere(Kor3dPoint(), 100.0);
  ASSERT_TRUE(sphere->trim_extend(KorInterval(0.0, 0.4), KorInterval(0.8, 1.2)).ok());
  const double edge = 2.0;
  Meshed patch = MeshOfFace(sphere, 0.05, edge);
  ASSERT_NE(patch.mesh, nullptr);
  KorGtFlatRegionOperator op(0);
  op.set_flat_region_type(0);
  op.set_ball_radius(10.0);  // L = 20
  // For type 0 this setter carries the distance the cap height is held against, not a radius of
  // the sphere.
  op.set_curvature_radius(c.distance);
  op.add_input_surface(patch.face.get(), patch.mesh.get());
  ASSERT_TRUE(op.perform_operation().ok());
  int inner = 0;
  KorScMeshVertexIterator it(patch.mesh.get());
  for (it.reset(); !it.done(); it.next()) {
    const Kor3dPoint p = it.current_item()->point();
    // Inner vertices: the whole ball lies on the patch (15 from its sides).
    const double az = std::atan2(p.y(), p.x()), el = std::asin(p.z() / 100.0);
    // The patch spans about 0.63 rad of azimuth from 0 and about 0.31 rad of elevation to either
    // side of the equator, which is why only the elevation is tested by its absolute value.
    const double azMax = 0.4 * M_PI / 2.0, elMax = 0.2 * M_PI / 2.0;
    // Angles times 100 are arc lengths on this sphere. The margin of 15 covers the ball radius 10
    // and an edge length of 2; nearer the sides the ball would reach past the patch and find
    // smaller angles.
    if (az * 100.0 < 15.0 || (azMax - az) * 100.0 < 15.0 || (elMax - std::fabs(el)) * 100.0 < 15.0) continue;
    ++inner;
    // The largest angle is found among mesh vertices, and the farthest one in the ball may fall
    // short of its rim by about an edge. An edge of 2 spans 2 / 100 = 0.02 rad, hence the
    // tolerance.
    EXPECT_NEAR(ValueOf(it.current_item()), c.expected, edge / 100.0) << p.x() << " " << p.y() << " " << p.z();
  }
  // Guards against a pass in which the margin test skipped nearly every vertex.
  EXPECT_GT(inner, 10);
}

INSTANTIATE_TEST_SUITE_P(Distances, FlatRegionType0,
                         ::testing::Values(AngleCase{"HeightAboveDistance", 0.1, 2.0 * std::asin(0.05)},
                                           AngleCase{"HeightWithinDistance", 1.0, 0.0}),
                         [](const ::testing::TestParamInfo<AngleCase>& info) { return info.param.name; });

TEST(KorGtFlatRegionOperator, DiscOnTopOfACylinder) {
  std::unique_ptr<KorBrFace> cylinder(new KorBrFace(KorCgTest_make_cylinder_x(10.0, -20.0, 20.0), true));
  // The disc touches the cylinder along its top line z = 10, so the gap between them grows only
  // with |y|.
  std::unique_ptr<KorCgBezierSurface> disc(KorAnalysisTest_make_disc(Kor3dPoint(0, 0, 10), Kor3dVector(0, 0, 1), 3.0));
  ASSERT_NE(disc, nullptr);
  ScTesselationFactory tessellator;
  tessellator.set_tesselation_by_isoparameter(12, 12);
  tessellator.set_normal_generation(true);
  tessellator.set_uv_attribute_generation(true);
  std::unique_ptr<KorScMesh> mesh(tessellator.tesselate_as_mesh(disc.get()));
  ASSERT_NE(mesh, nullptr);
  KorGtFlatRegionOperator op(0);
  op.set_flat_region_type(2);
  op.set_tolerated_deviation(0.5);
  // The cylinder comes without a mesh because type 2 puts its values on the vertices of the disc's
  // mesh.
  op.add_input_surface(cylinder.get(), nullptr);
  op.set_input_disc(Kor3dPoint(0, 0, 10), 3.0, mesh.get());
  ASSERT_TRUE(op.perform_operation().ok());
  // The gap is widest at |y| = 3, where the cylinder has height sqrt(100 - 9), about 9.539. The
  // distance 0.461 stays below the tolerated 0.5.
  EXPECT_NEAR(op.get_max_distance(), 10.0 - std::sqrt(91.0), 1e-9);
  const Kor3dVector direction = op.get_minimal_curvature_direction();
  // A cylinder is straight along its axis, here x. The direction may come out with either sign, so
  // only its size is compared.
  EXPECT_NEAR(std::fabs(direction.x()), 1.0, 1e-9);
  int rim = 0;
  KorScMeshVertexIterator it(mesh.get());
  for (it.reset(); !it.done(); it.next()) {
    const Kor3dPoint p = it.current_item()->point();
    // Every value is the angle between the disc normal and the cylinder normal below.
    EXPECT_NEAR(ValueOf(it.current_item()), std::asin(std::fabs(p.y()) / 10.0), 1e-9);
    // Picks the vertices farthest from the axis line, at y = 3 or y = -3, where the angle peaks at
    // asin(0.3), about 0.305 rad. The count below makes sure the mesh has such vertices.
    if (std::fabs(std::fabs(p.y()) - 3.0) < 1e-9) {
      ++rim;
      EXPECT_NEAR(ValueOf(it.current_item()), std::asin(0.3), 1e-9);
    }
  }
  EXPECT_GT(rim, 0);
}

TEST(KorGtFlatRegionOperator, RefusesMissingInputsAndBadSettings) {
  KorGtFlatRegionOperator none(0);
  EXPECT_TRUE(none.perform_operation().failed());
  KorGtFlatRegionOperator noDisc(2);
  EXPECT_TRUE(noDisc.perform_operation().failed());
  KorGtFlatRegionOperator badType(3);
  EXPECT_TRUE(badType.perform_operation().failed());
  std::unique_ptr<KorBrFace> face(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true));
  KorGtFlatRegionOperator noMesh(0);
  noMesh.set_ball_radius(1.0);
  // The same null mesh that the disc test passes for type 2 is refused here, since type 0 has no
  // vertices to put values on.
  noMesh.add_input_surface(face.get(), nullptr);
  EXPECT_TRUE(noMesh.perform_operation().failed());
}

// Flat angles count the cells of a grid over the vertices in integers: a
// vertex outside the model space (as far as the largest doubles, whose
// offsets overflow) is refused with a message and no value is put.
TEST(KorGtFlatRegionOperator, RefusesVerticesOutsideTheModelSpace) {
  // The sizes fail in different ways: 2e6 is an ordinary number, 1e200 overflows when squared, and
  // 1.7e308 overflows already when two coordinates of opposite sign are subtracted.
  for (const double far : {2e6, 1e200, 1.7e308}) {
    KorCgSplineSurface* sphere = KorCgTest_make_sphere(Kor3dPoint(), 100.0);
    ASSERT_TRUE(sphere->trim_extend(KorInterval(0.0, 0.4), KorInterval(0.8, 1.2)).ok());
    Meshed patch = MeshOfFace(sphere, 0.05, 2.0);
    ASSERT_NE(patch.mesh, nullptr);
    // The two added vertices have opposite signs in x and y, so the extent of the mesh is twice
    // far. For 1.7e308 that is infinite.
    ASSERT_NE(patch.mesh->create_vertex(Kor3dPoint(far, -far, far)), nullptr);
    ASSERT_NE(patch.mesh->create_vertex(Kor3dPoint(-far, far, 0.0)), nullptr);
    KorGtFlatRegionOperator op(0);
    op.set_ball_radius(10.0);
    op.set_curvature_radius(0.1);
    op.add_input_surface(patch.face.get(), patch.mesh.get());
    const KorResult r = op.perform_operation();
    EXPECT_TRUE(r.failed()) << far;
    EXPECT_STREQ(r.message().c_str(), "KorGtFlatRegionOperator: a mesh vertex lies outside the model space") << far;
    KorScMeshVertexIterator it(patch.mesh.get());
    // The ordinary vertices of the patch must have no attribute either, so the refusal has to come
    // before the first value is written.
    for (it.reset(); !it.done(); it.next()) EXPECT_FALSE(it.current_item()->attribute()) << far;
  }
}
}  // namespace
