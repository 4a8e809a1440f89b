// Tracing of silhouette and draft lines against the analytic sets: the
// circles of a sphere, the lines of a cylinder, the vertical line of a
// quarter cylinder face, the polygons of a tessellated sphere, and the
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KelCgSrfDirAngle.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {
// Traces curves where a surface, face or mesh meets a direction at a given angle and checks them
// against shapes whose answer is known exactly. Tests hand the output arrays of a Traced object to
// KelCgSrfDirAngle, then measure the returned polygons or surface curves by their distance from
// the true set and their summed length. Distance alone would accept a missing piece and length
// alone a wrong place, so the circle tests use both. The refusal tests expect a failed status and
// output arrays that stay empty.
constexpr double kHalfPi = 1.5707963267948966;

// Owns the curves the tracer appends and deletes them when the test ends. Declare it after the
// surface or mesh being traced: locals are destroyed in reverse order, so the curves go while the
// surface they refer to is still alive.
struct Traced {
  KorArray<KorCgCurve*> space;
  KorArray<KorBrSurfaceCurve*> surface;
  ~Traced() {
    for (KorCgCurve* c : space) delete c;
    for (KorBrSurfaceCurve* c : surface) delete c;
  }
};

// Distance of a point from the circle of radius r about the z axis in the
// plane z = h.
double CircleDistance(const Kor3dPoint& p, double r, double h) {
  // The radial and axial errors are the two legs of a right triangle. For r = 5 and h = 0 the
  // point (3, 4, 1) has a radial error of 0 and an axial one of 1, so its distance is 1.
  return std::hypot(std::hypot(p.x(), p.y()) - r, p.z() - h);
}

// Largest distance of a polygon's points and chord midpoints from a set.
template <class Distance>
double PolygonDeviation(const KorCgPolygon& polygon, Distance distance) {
  // Points can lie exactly on a circle while the chord between them cuts inside it, and that sag
  // is largest near the middle, so midpoints are measured too. A polygon without points gives 0.
  double worst = 0.0;
  for (std::size_t i = 0; i < polygon.n_points(); ++i) {
    worst = std::max(worst, distance(polygon.get_point(i)));
    if (i + 1 < polygon.n_points())
      worst = std::max(worst, distance(Kor3dPoint::interpolate(polygon.get_point(i), polygon.get_point(i + 1), 0.5)));
  }
  return worst;
}

double Length(const KorCgPolygon& polygon) {
  double l = 0.0;
  // The test i + 1 < n leaves the sum at 0 for an empty or one-point polygon, where n - 1 on an
  // unsigned count could wrap around.
  for (std::size_t i = 0; i + 1 < polygon.n_points(); ++i) l += polygon.get_point(i).distance(polygon.get_point(i + 1));
  return l;
}

// The angle lies between the surface normal and the z direction, so height must equal 10
// cos(angle). For kHalfPi + 0.3 that is -10 sin(0.3), about -2.955.
struct SphereCase {
  const char* name;
  double angle;   // traced angle
  double height;  // z of the circle on the sphere of radius 10
};

class SphereDirAngle : public ::testing::TestWithParam<SphereCase> {};

TEST_P(SphereDirAngle, TracesTheCircleOfTheAngleWithinTheLengthTolerance) {
  const SphereCase& c = GetParam();
  std::unique_ptr<KorCgSplineSurface> sphere(KorCgTest_make_sphere(Kor3dPoint(), 10.0));
  Traced out;
  const double tol = 0.01;
  // Only the space curves are requested here; the null pointers leave the other outputs out.
  ASSERT_TRUE(KelCgSrfDirAngle(sphere.get(), Kor3dDirection(0, 0, 1), c.angle, 0.1, tol, &out.space, nullptr, nullptr,
                               nullptr, 3)
                  .normal());
  // The number of pieces is left open because the circle may come back cut into several. The total
  // length and the meeting ends below show that they form one full turn.
  ASSERT_GE(out.space.size(), 1u);
  // Pythagoras on the sphere: a height of 2.955 leaves a radius of 10 * sqrt(1 - 0.0873), about
  // 9.553.
  const double radius = 10.0 * std::sqrt(1.0 - (c.height / 10.0) * (c.height / 10.0));
  double total = 0.0;
  for (KorCgCurve* curve : out.space) {
    const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve);
    ASSERT_NE(polygon, nullptr);
    EXPECT_LE(PolygonDeviation(*polygon, [&](const Kor3dPoint& p) { return CircleDistance(p, radius, c.height); }),
              tol);
    // A chord that sags 0.01 on a radius of 10 spans about 0.09 radians, which makes an inscribed
    // polygon only about 0.02 shorter than the circle. The 0.1 allowed below therefore covers the
    // chords but not a lost or repeated piece.
    total += Length(*polygon);
  }
  // The pieces cover the whole circle once.
  EXPECT_NEAR(total, 2.0 * M_PI * radius, 0.01 * radius);
  // Their ends meet: the first starts where the last ends.
  EXPECT_LE(out.space[0]->start_position().distance(out.space[out.space.size() - 1]->end_position()), 1e-6);
}

// Heights are written with sin because cos(pi/2 + 0.3) = -sin(0.3). The last argument turns the
// name field into the test suffix, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Angles, SphereDirAngle,
                         ::testing::Values(SphereCase{"Silhouette", kHalfPi, 0.0},
                                           SphereCase{"DraftBelow", kHalfPi + 0.3, -10.0 * std::sin(0.3)},
                                           SphereCase{"DraftAbove", kHalfPi - 0.3, 10.0 * std::sin(0.3)}),
                         [](const ::testing::TestParamInfo<SphereCase>& info) { return info.param.name; });

TEST(KelCgSrfDirAngle, CylinderSilhouetteIsTheTwoLinesAtPlusMinusTheRadius) {
  // The cylinder runs along x from -3 to 7 with radius 5. Its normal is perpendicular to z where z
  // = 0, which gives the lines y = 5 and y = -5, each 10 long.
  std::unique_ptr<KorCgSplineSurface> cylinder(KorCgTest_make_cylinder_x(5.0, -3.0, 7.0));
  Traced out;
  ASSERT_TRUE(KelCgSrfDirAngle(cylinder.get(), Kor3dDirection(0, 0, 1), kHalfPi, 0.05, 1e-3, &out.space, nullptr,
                               nullptr, nullptr, 3)
                  .ok());
  ASSERT_EQ(out.space.size(), 2u);
  // Counting the sides separately catches the same line returned twice, which the size check alone
  // would accept.
  int plus = 0, minus = 0;
  for (KorCgCurve* curve : out.space) {
    const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve);
    ASSERT_NE(polygon, nullptr);
    const double y = polygon->get_point(0).y();
    (y > 0 ? plus : minus)++;
    for (std::size_t i = 0; i < polygon->n_points(); ++i) {
      EXPECT_NEAR(polygon->get_point(i).z(), 0.0, 1e-9);
      EXPECT_NEAR(polygon->get_point(i).y(), y > 0 ? 5.0 : -5.0, 1e-9);
    }
    // From one end of the cylinder to the other.
    EXPECT_NEAR(std::fabs(curve->end_position().x() - curve->start_position().x()), 10.0, 1e-6);
  }
  EXPECT_EQ(plus, 1);
  EXPECT_EQ(minus, 1);
}

TEST(KelCgSrfDirAngle, SurfaceCurvesLieOnTheSetInSpace) {
  // A centre away from the origin shows that the position of the sphere is carried into the
  // result.
  std::unique_ptr<KorCgSplineSurface> sphere(KorCgTest_make_sphere(Kor3dPoint(1, 2, 3), 10.0));
  Traced out;
  const double tol = 0.005;
  // This time the space slot is null and only surface curves are requested, so each output works
  // without the other.
  ASSERT_TRUE(KelCgSrfDirAngle(sphere.get(), Kor3dDirection(1, 1, 0), kHalfPi, 0.1, tol, nullptr, &out.surface, nullptr,
                               nullptr, 3)
                  .ok());
  ASSERT_GE(out.surface.size(), 1u);
  // The great circle through the centre perpendicular to (1, 1, 0).
  const Kor3dVector n = Kor3dVector(1, 1, 0).normalized();
  for (KorBrSurfaceCurve* curve : out.surface) {
    // The curve must refer to the very surface passed in, compared by address.
    EXPECT_EQ(curve->surface_ref(), sphere.get());
    const KorInterval r = curve->range();
    for (int k = 0; k <= 400; ++k) {
      const Kor3dPoint p = curve->position(r.start() + (r.end() - r.start()) * k / 400.0);
      const Kor3dVector q = p - Kor3dPoint(1, 2, 3);
      // The % operator is the dot product. It splits q into its part along n, which should be 0,
      // and the rest in the plane, whose length should be 10; the hypotenuse of the two errors is
      // the distance from the great circle.
      const double offPlane = q % n;
      const double inPlane = (q - n * offPlane).length();
      EXPECT_LE(std::hypot(offPlane, inPlane - 10.0), tol);
    }
  }
}

TEST(KelCgSrfDirAngle, FaceClipsByItsBoundaryAndIgnoresItsOrientation) {
  // On x^2 + y^2 = 4, x, y >= 0: the silhouette along (1, -1, 0) is the
  // vertical line at 45 degrees, from z = 0 to z = 3.
  for (unsigned char orientation : {0, 1}) {
    std::unique_ptr<KorBrFace> face(KorBrTest_make_quarter_cylinder_face(2.0, 3.0));
    // The orientation flag is the only thing that differs between the two passes, and both must
    // meet the same expectations.
    ASSERT_TRUE(face->set_orientation(orientation).ok());
    Traced out;
    ASSERT_TRUE(KelCgSrfDirAngle(face.get(), Kor3dDirection(1, -1, 0), kHalfPi, 0.1, 1e-3, &out.space, nullptr, nullptr,
                                 nullptr, 3)
                    .ok());
    // The full cylinder would also have a line at 225 degrees. Only the one at 45 degrees lies in
    // the quarter x, y >= 0, at x = y = 2 cos(45 degrees) = sqrt(2).
    ASSERT_EQ(out.space.size(), 1u);
    const Kor3dPoint a = out.space[0]->start_position(), b = out.space[0]->end_position();
    // The absolute value leaves open whether the line runs up or down.
    EXPECT_NEAR(std::fabs(a.z() - b.z()), 3.0, 1e-6);
    for (const Kor3dPoint& p : {a, b}) {
      EXPECT_NEAR(p.x(), std::sqrt(2.0), 1e-6);
      EXPECT_NEAR(p.y(), std::sqrt(2.0), 1e-6);
    }
  }
}

TEST(KelCgSrfDirAngle, NothingWhereTheSurfaceNeverReachesTheAngle) {
  // A plane has the same normal everywhere, so its angle to the direction is constant and there is
  // no place where it passes through kHalfPi. That counts as success with empty outputs, unlike
  // the refusals below.
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square(5.0));
  Traced out;
  ASSERT_TRUE(KelCgSrfDirAngle(square.get(), Kor3dDirection(0, 0, 1), kHalfPi, 0.1, 1e-3, &out.space, &out.surface,
                               nullptr, nullptr, 3)
                  .ok());
  EXPECT_EQ(out.space.size(), 0u);
  EXPECT_EQ(out.surface.size(), 0u);
}

TEST(KelCgSrfDirAngle, MeshPolygonsRunOnTheMeshNearTheTrueCircle) {
  // The zone of the sphere between the latitudes of +-45 degrees.
  std::unique_ptr<KorCgSplineSurface> sphere(KorCgTest_make_sphere(Kor3dPoint(), 10.0));
  // The v range from 0.5 to 1.5 cuts off both poles, so this test meets no collapsed side.
  // WholeSphereMesh covers the poles.
  ASSERT_TRUE(sphere->trim_extend(KorInterval(0.0, 4.0), KorInterval(0.5, 1.5)).ok());
  ScTesselationFactory tessellator;
  tessellator.set_tesselation_by_absolute_tolerance(0.05);
  tessellator.set_normal_generation(true);
  std::unique_ptr<KorScMesh> mesh(tessellator.tesselate_as_mesh(sphere.get()));
  ASSERT_NE(mesh, nullptr);
  Traced out;
  ASSERT_TRUE(KelCgSrfDirAngle(mesh.get(), Kor3dDirection(0, 0, 1), kHalfPi, 0.1, 1e-3, &out.space, &out.surface,
                               nullptr, nullptr, 3)
                  .ok());
  // A mesh yields space polygons only. Passing a surface slot as well is accepted and leaves it
  // empty.
  EXPECT_EQ(out.surface.size(), 0u);
  ASSERT_GE(out.space.size(), 1u);
  double total = 0.0;
  for (KorCgCurve* curve : out.space) {
    const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve);
    ASSERT_NE(polygon, nullptr);
    // Each cut lies on a mesh edge, whose chord stays within the mesh tolerance of the sphere.
    EXPECT_LE(PolygonDeviation(*polygon, [](const Kor3dPoint& p) { return std::fabs(p.z()); }), 0.2);
    // The bound is the mesh tolerance of 0.05 plus 0.001 of slack.
    for (std::size_t i = 0; i < polygon->n_points(); ++i)
      EXPECT_NEAR(polygon->get_point(i).vector().length(), 10.0, 0.051);
    total += Length(*polygon);
  }
  EXPECT_NEAR(total, 2.0 * M_PI * 10.0, 0.2);
}

// A whole sphere of radius 10, tessellated: its poles are collapsed sides
// with one mesh vertex per parameter, and the normals there come from the
// surface's limit. Each circle of the angle is one closed polygon near the
// true circle (also through the poles, and near the north pole where a
// reversed pole normal made a spurious ring).
struct WholeSphereCase {
  const char* name;
  // Need not have unit length, as (1, 1, 0) shows; the test normalises it before measuring.
  Kor3dVector direction;
  double angle;
};

// Shares one mesh between all its cases through a static pointer, so no case may change or delete
// it.
class WholeSphereMesh : public ::testing::TestWithParam<WholeSphereCase> {
 protected:
  // One tessellation for all cases.
  static void SetUpTestSuite() {
    // The sphere is destroyed when this function returns, so the cases work on a mesh that
    // outlives its surface.
    std::unique_ptr<KorCgSplineSurface> sphere(KorCgTest_make_sphere(Kor3dPoint(), 10.0));
    ScTesselationFactory tessellator;
    tessellator.set_tesselation_by_absolute_tolerance(0.05);
    tessellator.set_normal_generation(true);
    mesh = tessellator.tesselate_as_mesh(sphere.get());
  }
  static void TearDownTestSuite() {
    delete mesh;
    mesh = nullptr;
  }
  static KorScMesh* mesh;
};

KorScMesh* WholeSphereMesh::mesh = nullptr;

TEST_P(WholeSphereMesh, EachCircleIsOneClosedPolygon) {
  const WholeSphereCase& c = GetParam();
  // The mesh is made outside the test body, so each case checks for itself that the tessellation
  // succeeded.
  ASSERT_NE(mesh, nullptr);
  Traced out;
  ASSERT_TRUE(
      KelCgSrfDirAngle(mesh, Kor3dDirection(c.direction), c.angle, 0.1, 1e-3, &out.space, nullptr, nullptr, nullptr, 3)
          .ok());
  // Exactly one curve is required: a spurious ring at a pole or a circle broken there would raise
  // the count.
  ASSERT_EQ(out.space.size(), 1u);
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(out.space[0]);
  ASSERT_NE(polygon, nullptr);
  // A closed polygon repeats its first point, so even a triangle has four.
  ASSERT_GT(polygon->n_points(), 3u);
  // With tolerance 0 the last point must repeat the first exactly, not merely lie close to it.
  EXPECT_TRUE(polygon->get_point(0).geom_equal(polygon->get_point(polygon->n_points() - 1), 0.0));
  const Kor3dVector d = c.direction / c.direction.length();
  // For an angle of 0.3 the height is about 9.553 and the radius about 2.955. The height is
  // measured along d, so with direction -z the circle lies near the south pole.
  const double height = 10.0 * std::cos(c.angle), radius = 10.0 * std::sin(c.angle);
  EXPECT_LE(PolygonDeviation(*polygon,
                             [&](const Kor3dPoint& p) {
                               const double along = p.vector() % d;
                               // Rounding can make the difference slightly negative for a point
                               // almost on the axis, and sqrt would then give NaN; the max keeps
                               // it at 0.
                               const double across = std::sqrt(std::max(0.0, p.vector().sq_length() - along * along));
                               return std::hypot(across - radius, along - height);
                             }),
            0.2);
  // One percent is about 0.63 for the great circles and about 0.19 for the small ones near the
  // poles.
  EXPECT_NEAR(Length(*polygon), 2.0 * M_PI * radius, 0.01 * 2.0 * M_PI * radius);
}

INSTANTIATE_TEST_SUITE_P(Circles, WholeSphereMesh,
                         ::testing::Values(WholeSphereCase{"EquatorAlongZ", Kor3dVector(0, 0, 1), kHalfPi},
                                           WholeSphereCase{"NearTheNorthPole", Kor3dVector(0, 0, 1), 0.3},
                                           WholeSphereCase{"NearTheSouthPole", Kor3dVector(0, 0, -1), 0.3},
                                           WholeSphereCase{"ThroughBothPoles", Kor3dVector(1, 0, 0), kHalfPi},
                                           WholeSphereCase{"ThroughBothPolesSlanted", Kor3dVector(1, 1, 0), kHalfPi}),
                         [](const ::testing::TestParamInfo<WholeSphereCase>& info) { return info.param.name; });

// Each case spoils a single argument of an otherwise valid call, so a failure points at that
// argument.
struct RefusalCase {
  const char* name;
  // False passes a null entity in place of the sphere.
  bool entity;
  Kor3dDirection direction;
  double angle;
  double angleTolerance;
  double lengthTolerance;
  int mode;
};

class KelCgSrfDirAngleRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(KelCgSrfDirAngleRefusals, FailWithoutAppendingAnything) {
  const RefusalCase& c = GetParam();
  std::unique_ptr<KorCgSplineSurface> sphere(KorCgTest_make_sphere(Kor3dPoint(), 10.0));
  Traced out;
  // Both output slots are supplied so that both can be shown to stay empty.
  EXPECT_TRUE(KelCgSrfDirAngle(c.entity ? sphere.get() : nullptr, c.direction, c.angle, c.angleTolerance,
                               c.lengthTolerance, &out.space, &out.surface, nullptr, nullptr, c.mode)
                  .failed());
  EXPECT_EQ(out.space.size(), 0u);
  EXPECT_EQ(out.surface.size(), 0u);
}

// Comparisons of NaN with a number are false, so a check written as x <= 0 would let it through.
// That is why it has cases beside zero and negative values.
const double kNaN = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Inputs, KelCgSrfDirAngleRefusals,
    ::testing::Values(RefusalCase{"NoEntity", false, Kor3dDirection::z_dir(), kHalfPi, 0.1, 0.01, 3},
                      RefusalCase{"NaNAngle", true, Kor3dDirection::z_dir(), kNaN, 0.1, 0.01, 3},
                      RefusalCase{"ZeroLengthTolerance", true, Kor3dDirection::z_dir(), kHalfPi, 0.1, 0.0, 3},
                      RefusalCase{"NaNLengthTolerance", true, Kor3dDirection::z_dir(), kHalfPi, 0.1, kNaN, 3},
                      RefusalCase{"NegativeAngleTolerance", true, Kor3dDirection::z_dir(), kHalfPi, -0.1, 0.01, 3},
                      RefusalCase{"ModeZero", true, Kor3dDirection::z_dir(), kHalfPi, 0.1, 0.01, 0},
                      RefusalCase{"ModeFour", true, Kor3dDirection::z_dir(), kHalfPi, 0.1, 0.01, 4}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(KelCgSrfDirAngle, RefusesAResultMeshSlot) {
  std::unique_ptr<KorCgSplineSurface> sphere(KorCgTest_make_sphere(Kor3dPoint(), 10.0));
  KorScMesh1 mesh;
  Traced out;
  // The arguments are valid except for the non-null mesh slot, so that slot alone causes the
  // refusal.
  EXPECT_TRUE(KelCgSrfDirAngle(sphere.get(), Kor3dDirection::z_dir(), kHalfPi, 0.1, 0.01, &out.space, nullptr, &mesh,
                               nullptr, 3)
                  .failed());
  EXPECT_EQ(out.space.size(), 0u);
}
}  // namespace
