// Tests of the kernel's 3D values against closed forms: vector algebra and
// tolerant tests, directions, lines and their intersections, planes, frames,
// transforms (inverse round trips, composition, rotations), the rotation
// matrix helpers, boxes, intervals, parameter points and the debug dumps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Kor3d.h"
#include "KorAssertionRecorder.h"
#include "KorInterval.h"
#include "KorJournalRecorder.h"
#include "KorMatrix.h"
#include "KorUVPar.h"

namespace {

using Hook = std::pair<std::string, int>;
constexpr double kPi = 3.14159265358979323846;

// The tolerance is absolute and applies to each component, not to the distance between the two
// vectors.
void expect_near(const Kor3dVector& a, const Kor3dVector& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x(), b.x(), tol);
  EXPECT_NEAR(a.y(), b.y(), tol);
  EXPECT_NEAR(a.z(), b.z(), tol);
}
void expect_near(const Kor3dPoint& a, const Kor3dPoint& b, double tol = 1e-12) {
  expect_near(a.vector(), b.vector(), tol);
}

// Here % is the dot product and * the cross product: a % b is 12 and a * b is (27, 6, -13), whose
// dot product with a is 27 + 12 - 39 = 0. Small integers are exact in a double, so most checks can
// ask for equality.
TEST(Kor3dValues, VectorAlgebraClosedForms) {
  const Kor3dVector a(1, 2, 3), b(4, -5, 6);
  EXPECT_EQ(a % b, 4 - 10 + 18);
  EXPECT_EQ(a * b, Kor3dVector(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
  EXPECT_EQ(b * a, -(a * b));
  EXPECT_DOUBLE_EQ((a * b) % a, 0.0);
  EXPECT_DOUBLE_EQ(Kor3dVector(3, 4, 12).length(), 13.0);
  EXPECT_EQ(a + b - b, a);
  EXPECT_EQ(2.0 * a, Kor3dVector(2, 4, 6));
  EXPECT_EQ(a / 2.0, Kor3dVector(0.5, 1, 1.5));
  EXPECT_DOUBLE_EQ(a[1], 2.0);
  expect_near(Kor3dVector(3, 4, 0).normalized(), Kor3dVector(0.6, 0.8, 0));
  // Only the direction of the target counts: its length 5 does not scale the result, which is the
  // z part of a.
  expect_near(a.project_onto(Kor3dVector(0, 0, 5)), Kor3dVector(0, 0, 3));
  EXPECT_NEAR(Kor3dVector(1, 0, 0).angle(Kor3dVector(1, 1, 0)), kPi / 4, 1e-15);
  // The cosine of this angle differs from -1 by about 5e-19, which a double cannot hold, so a
  // plain arccosine would answer pi and miss the 1e-9.
  EXPECT_NEAR(Kor3dVector(1, 0, 0).angle(Kor3dVector(-1, 1e-9, 0)), kPi - 1e-9, 1e-15);
  Kor3dVector zero;
  // A null vector has no direction: the call answers false and leaves it null.
  EXPECT_FALSE(zero.normalize());
  EXPECT_EQ(zero, Kor3dVector());
}

// A difference of points is a vector, here (3, 4, 0) with length 5. Adding two points is allowed
// so that means can be formed: half of (5, 6, 2) is the midpoint, as interpolate also gives at
// 0.5.
TEST(Kor3dValues, PointArithmetic) {
  const Kor3dPoint p(1, 1, 1), q(4, 5, 1);
  EXPECT_EQ(q - p, Kor3dVector(3, 4, 0));
  EXPECT_DOUBLE_EQ(p.distance(q), 5.0);
  EXPECT_EQ(p + Kor3dVector(1, 0, 0), Kor3dPoint(2, 1, 1));
  EXPECT_EQ(p + q, Kor3dPoint(5, 6, 2));
  EXPECT_EQ(0.5 * (p + q), Kor3dPoint(2.5, 3, 1));
  EXPECT_EQ(Kor3dPoint::interpolate(p, q, 0.5), Kor3dPoint(2.5, 3, 1));
}

TEST(Kor3dValues, TolerantTestsAtTheirTolerances) {
  // The tolerances are read from the kernel, so the cases follow a changed setting. The factors
  // 0.9 and 1.1 straddle the limit closely but leave room for rounding.
  const double pt = Kor3dResObj::same_point_tol();
  const double at = Kor3dResObj::same_angle_tol();
  EXPECT_TRUE(Kor3dPoint(1, 2, 3).geom_equal(Kor3dPoint(1, 2, 3 + 0.9 * pt)));
  EXPECT_FALSE(Kor3dPoint(1, 2, 3).geom_equal(Kor3dPoint(1, 2, 3 + 1.1 * pt)));
  EXPECT_TRUE(Kor3dVector(0, 0.9 * pt, 0).geom_zero());
  EXPECT_FALSE(Kor3dVector(0, 1.1 * pt, 0).geom_zero());
  // The second vector points the other way and is five times longer, so neither sense nor length
  // may matter. Its y part is scaled by the same 5, which leaves an angle of half the tolerance,
  // then of twice.
  EXPECT_TRUE(Kor3dVector(1, 0, 0).parallel(Kor3dVector(-5, 5 * 0.5 * at, 0)));
  EXPECT_FALSE(Kor3dVector(1, 0, 0).parallel(Kor3dVector(-5, 5 * 2 * at, 0)));
  EXPECT_TRUE(Kor3dVector(1, 0, 0).orthogonal(Kor3dVector(0.5 * at, 1, 0)));
  EXPECT_FALSE(Kor3dVector(1, 0, 0).orthogonal(Kor3dVector(2 * at, 1, 0)));
  // A null vector counts as both parallel and orthogonal to any other, so callers that need a real
  // direction have to test for null themselves.
  EXPECT_TRUE(Kor3dVector().parallel(Kor3dVector(1, 2, 3)));
  EXPECT_TRUE(Kor3dVector().orthogonal(Kor3dVector(1, 2, 3)));
  const double r = Kor3dResObj::model_extent();
  EXPECT_FALSE(Kor3dPoint(r, 0, 0).out_of_range());
  // Each coordinate lies within the extent, but the distance from the origin is about 1.13 r: the
  // range is a sphere, not a cube.
  EXPECT_TRUE(Kor3dPoint(r * 0.8, r * 0.8, 0).out_of_range());
}

TEST(Kor3dValues, DirectionsAreUnitAndRefuseNullVectors) {
  // Declared before the first direction is built, so that a report from any call below is
  // recorded.
  KorAssertionRecorder hooks;
  const Kor3dDirection d(0, 3, 4);
  EXPECT_DOUBLE_EQ(d.vector().length(), 1.0);
  expect_near(d.vector(), Kor3dVector(0, 0.6, 0.8), 1e-15);
  EXPECT_EQ(Kor3dDirection(), Kor3dDirection::z_dir());
  expect_near(Kor3dDirection::x_dir() * Kor3dDirection::y_dir(), Kor3dVector(0, 0, 1));
  EXPECT_DOUBLE_EQ(Kor3dDirection::x_dir() % Kor3dDirection::y_dir(), 0.0);
  EXPECT_EQ(-Kor3dDirection::x_dir(), Kor3dDirection(-1, 0, 0));
  // The changes turn the direction by about 1.2e-13 and 1.2e-7 radians, on either side of the
  // angle tolerance.
  EXPECT_TRUE(d.geom_equal(Kor3dDirection(0, 3, 4 + 1e-12)));
  EXPECT_FALSE(d.geom_equal(Kor3dDirection(0, 3, 4 + 1e-6)));
  EXPECT_NEAR(Kor3dDirection::x_dir().angle(Kor3dDirection(1, 1, 0)), kPi / 4, 1e-15);
  EXPECT_TRUE(hooks.empty());

  // The refused inputs come after the check for an empty record, so the valid directions above are
  // proved silent first.
  const Kor3dDirection null_dir = Kor3dVector().direction();
  EXPECT_TRUE(null_dir.is_null());
  const Kor3dDirection nan_dir(std::nan(""), 0, 0);
  EXPECT_TRUE(nan_dir.is_null());
  // One entry for each refused input: null and NaN components take the same report position.
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"kor3ddirection", 31}, {"kor3ddirection", 31}}));
}

// Any finite non-null vector gives a unit direction along it, at every
// magnitude a double holds; the reference is computed in extended precision,
// whose exponent range squares these components without overflow or underflow.
TEST(Kor3dValues, DirectionsOfExtremeMagnitudesAreUnitAndStable) {
  KorAssertionRecorder hooks;
  auto check = [](double x, double y, double z, const std::string& what) {
    const Kor3dDirection d(x, y, z);
    const long double lx = x, ly = y, lz = z;
    const long double len = std::sqrt(lx * lx + ly * ly + lz * lz);
    // Four units of double epsilon, about 8.9e-16, leave room for a few roundings and no more.
    const double tol = 4.0 * std::numeric_limits<double>::epsilon();
    EXPECT_NEAR(static_cast<double>(d.x()), static_cast<double>(lx / len), tol) << what;
    EXPECT_NEAR(static_cast<double>(d.y()), static_cast<double>(ly / len), tol) << what;
    EXPECT_NEAR(static_cast<double>(d.z()), static_cast<double>(lz / len), tol) << what;
    const long double dx = d.x(), dy = d.y(), dz = d.z();
    EXPECT_NEAR(static_cast<double>(std::sqrt(dx * dx + dy * dy + dz * dz)), 1.0, tol) << what;
    // Normalising a direction again keeps it: what is written is read back.
    EXPECT_EQ(Kor3dDirection(d.x(), d.y(), d.z()), d) << what;
  };
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double big = std::numeric_limits<double>::max();
  // Squaring 1e160 overflows and squaring 1e-200 gives zero, so a length taken from plain squares
  // would be infinite or null here. The last entries mix the largest and smallest doubles and use
  // subnormal components in the ratio 3 to 4.
  for (const Kor3dVector& v : {Kor3dVector(1e160, 0, 0), Kor3dVector(1e160, 1e160, 1e160), Kor3dVector(1e-200, 0, 0),
                               Kor3dVector(1e-200, -1e-200, 1e-200), Kor3dVector(1e-160, 1e-160, 0),
                               Kor3dVector(0, 0, -1e-160), Kor3dVector(tiny, tiny, 0), Kor3dVector(big, big, big),
                               Kor3dVector(-big, tiny, 1.0), Kor3dVector(3e-310, 4e-310, 0)}) {
    check(v.x(), v.y(), v.z(),
          "(" + std::to_string(v.x()) + ", " + std::to_string(v.y()) + ", " + std::to_string(v.z()) + ")");
  }
  // Generated vectors: each component zero or of a random sign and decimal
  // exponent between -320 and 308.
  const unsigned seed = 6511;
  // The seed is fixed and appears with the instance number in each message, so a failing vector
  // can be generated again.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> exponent(-320, 308);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> kind(0, 5);
  for (int instance = 0; instance < 2000; ++instance) {
    double c[3];
    for (double& value : c) {
      const int k = kind(gen);
      // Kind 0 gives a zero component, the odd kinds 1, 3 and 5 a negative one, and 2 and 4 a
      // positive one.
      value = k == 0 ? 0.0 : (k % 2 ? -1.0 : 1.0) * mantissa(gen) * std::pow(10.0, exponent(gen));
      // A mantissa of 5 with exponent 308 exceeds the largest double, about 1.8e308, and becomes
      // infinite; the largest double of the same sign takes its place, since the test covers
      // finite input only.
      if (std::isinf(value)) value = std::copysign(big, value);
    }
    // Three zeros, about one case in 216, would be a null vector, which is refused; it becomes the
    // x direction.
    if (c[0] == 0.0 && c[1] == 0.0 && c[2] == 0.0) c[0] = 1.0;
    check(c[0], c[1], c[2], "seed " + std::to_string(seed) + " instance " + std::to_string(instance));
  }
  // Neither the chosen nor the generated vectors may cause a report.
  EXPECT_TRUE(hooks.empty());
}

// Vectors normalise in place to a unit vector along them at every magnitude
// a double holds (reference in extended precision, as for directions); a
// null vector or one with a component that is not finite stays and answers
// false.
TEST(Kor3dValues, VectorsOfExtremeMagnitudesNormalizeToUnit) {
  auto check = [](const Kor3dVector& v, const std::string& what) {
    Kor3dVector u = v;
    // ASSERT leaves just this lambda, so a vector that fails to normalise skips its own
    // comparisons while the remaining vectors are still checked.
    ASSERT_TRUE(u.normalize()) << what;
    // The copying and the in-place form must agree exactly, not merely within a tolerance.
    EXPECT_EQ(v.normalized(), u) << what;
    const long double lx = v.x(), ly = v.y(), lz = v.z();
    const long double len = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double tol = 4.0 * std::numeric_limits<double>::epsilon();
    EXPECT_NEAR(u.x(), static_cast<double>(lx / len), tol) << what;
    EXPECT_NEAR(u.y(), static_cast<double>(ly / len), tol) << what;
    EXPECT_NEAR(u.z(), static_cast<double>(lz / len), tol) << what;
  };
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double big = std::numeric_limits<double>::max();
  for (const Kor3dVector& v : {Kor3dVector(1e160, 0, 0), Kor3dVector(1e160, 1e160, 1e160), Kor3dVector(1e-200, 0, 0),
                               Kor3dVector(1e-200, -1e-200, 1e-200), Kor3dVector(1e-160, 1e-160, 0),
                               Kor3dVector(0, 0, -1e-160), Kor3dVector(tiny, tiny, 0), Kor3dVector(big, big, big),
                               Kor3dVector(-big, tiny, 1.0), Kor3dVector(3e-310, 4e-310, 0), Kor3dVector(1, 2, 3)})
    check(v, "(" + std::to_string(v.x()) + ", " + std::to_string(v.y()) + ", " + std::to_string(v.z()) + ")");
  // Vectors are drawn as in the direction test, but from another seed, so the two tests do not
  // repeat the same cases.
  const unsigned seed = 6512;
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> exponent(-320, 308);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> kind(0, 5);
  for (int instance = 0; instance < 2000; ++instance) {
    double c[3];
    for (double& value : c) {
      const int k = kind(gen);
      value = k == 0 ? 0.0 : (k % 2 ? -1.0 : 1.0) * mantissa(gen) * std::pow(10.0, exponent(gen));
      if (std::isinf(value)) value = std::copysign(big, value);
    }
    if (c[0] == 0.0 && c[1] == 0.0 && c[2] == 0.0) c[0] = 1.0;
    check(Kor3dVector(c[0], c[1], c[2]), "seed " + std::to_string(seed) + " instance " + std::to_string(instance));
  }
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (const Kor3dVector& v :
       {Kor3dVector(), Kor3dVector(inf, 0, 0), Kor3dVector(1, nan, 0), Kor3dVector(-inf, 1, 1)}) {
    Kor3dVector u = v;
    EXPECT_FALSE(u.normalize());
    // Compares bytes because NaN is unequal to itself: an == test would fail for the untouched
    // vector that holds one.
    EXPECT_TRUE(std::memcmp(u.data(), v.data(), sizeof(double) * 3) == 0);
  }
}

// Checks the properties and not one particular answer, as many vectors are orthogonal to a given
// one. The inputs include axis-aligned vectors and one with a very small component, and a null
// vector has to give a null vector.
TEST(Kor3dValues, OrthogonalVectorHasTheSameLength) {
  for (const Kor3dVector& v :
       {Kor3dVector(1, 0, 0), Kor3dVector(0, 0, -2), Kor3dVector(1, 2, 3), Kor3dVector(-4, 1e-3, 7)}) {
    const Kor3dVector w = Kor3d_orthogonal_vector(v);
    EXPECT_NEAR(w % v, 0.0, 1e-12);
    EXPECT_NEAR(w.length(), v.length(), 1e-12);
  }
  EXPECT_EQ(Kor3d_orthogonal_vector(Kor3dVector()), Kor3dVector());
}

TEST(Kor3dLines, ParameterFootPointAndDistance) {
  KorAssertionRecorder hooks;
  const Kor3dLine line(Kor3dPoint(1, 0, 0), Kor3dPoint(3, 0, 0));  // t = 0 at x = 1, t = 1 at x = 3
  // The foot point is at x = 2, half way between the defining points at 1 and 3, so the parameter
  // is 0.5. It is measured in lengths of the line's vector, not in model units.
  EXPECT_DOUBLE_EQ(line.find_parameter(Kor3dPoint(2, 5, 0)), 0.5);
  // The foot point lies beyond the second defining point: the line is unbounded and not clipped to
  // 0..1.
  EXPECT_EQ(line.image(Kor3dPoint(5, -1, 2)), Kor3dPoint(5, 0, 0));
  // The foot point is (2, 0, 0), which leaves the offset (0, 3, 4) with length 5.
  EXPECT_DOUBLE_EQ(line.distance(Kor3dPoint(2, 3, 4)), 5.0);
  EXPECT_EQ(line.evaluate(2.0), Kor3dPoint(5, 0, 0));
  EXPECT_TRUE(hooks.empty());
  // A line with a null vector acts as its point: the parameter is 0 and the distance is the one
  // between the points, here that of the offset (3, 4, 0).
  const Kor3dLine point_line(Kor3dPoint(1, 1, 1), Kor3dVector());
  EXPECT_TRUE(point_line.is_degenerate());
  EXPECT_EQ(point_line.find_parameter(Kor3dPoint(4, 5, 1)), 0.0);
  EXPECT_DOUBLE_EQ(point_line.distance(Kor3dPoint(4, 5, 1)), 5.0);
  // A single entry for everything done with the degenerate line, so the distance query does not
  // add a second report.
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"kor3dline", 57}}));
}

TEST(Kor3dLines, IntersectionTypesAndParameters) {
  // s is the expected parameter on line a, and t the one on line b.
  struct Case {
    Kor3dLine a, b;
    Kor3d::IntersectionType type;
    double s, t;
  };
  // For parallel and coincident lines s is 0, the start of a, and t is its foot point on b: 3 - 2t
  // = 0 gives 1.5, and 4 + 2t = 0 gives -2. A degenerate line gives 0 for both.
  const Case cases[] = {
      // Crossing at (1, 0, 0): s on the x axis segment 0..2, t on the y line.
      {Kor3dLine(Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0)), Kor3dLine(Kor3dPoint(1, -1, 0), Kor3dVector(0, 2, 0)),
       Kor3d::Intersecting, 0.5, 0.5},
      // Skew: closest points (0, 0, 0) and (0, 0, 1).
      {Kor3dLine(Kor3dPoint(-1, 0, 0), Kor3dVector(1, 0, 0)), Kor3dLine(Kor3dPoint(0, -2, 1), Kor3dVector(0, 2, 0)),
       Kor3d::Skew, 1.0, 1.0},
      {Kor3dLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)), Kor3dLine(Kor3dPoint(3, 1, 0), Kor3dVector(-2, 0, 0)),
       Kor3d::Parallel, 0.0, 1.5},
      {Kor3dLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)), Kor3dLine(Kor3dPoint(4, 0, 0), Kor3dVector(2, 0, 0)),
       Kor3d::Coincident, 0.0, -2.0},
      {Kor3dLine(Kor3dPoint(0, 0, 0), Kor3dVector()), Kor3dLine(Kor3dPoint(4, 0, 0), Kor3dVector(2, 0, 0)),
       Kor3d::Degenerate, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    // Values that no case expects, so a parameter left unwritten by intersect() shows up as a
    // failure, also for parallel and degenerate lines.
    double s = -99, t = -99;
    Kor3dPoint mid;
    EXPECT_EQ(c.a.intersect(c.b, s, t, &mid), c.type);
    EXPECT_NEAR(s, c.s, 1e-14);
    EXPECT_NEAR(t, c.t, 1e-14);
  }
  double s, t;
  Kor3dPoint at;
  ASSERT_EQ(cases[1].a.intersect(cases[1].b, s, t, &at), Kor3d::Skew);
  // For skew lines the reported point is midway between the closest points (0, 0, 0) and (0, 0,
  // 1).
  expect_near(at, Kor3dPoint(0, 0, 0.5));
}

TEST(Kor3dPlanes, ParametersEvaluateAndProject) {
  // Neither input is ready for use: the normal has length 2 and the reference (1, 1, 5) leans out
  // of the plane. Dropping its z part and scaling gives the x axis, and normal cross x axis gives
  // the y axis.
  const Kor3dPlane plane(Kor3dPoint(1, 2, 3), Kor3dDirection(0, 0, 2), Kor3dVector(1, 1, 5));
  expect_near(plane.x_axis().vector(), Kor3dVector(1, 1, 0).normalized());
  expect_near(plane.y_axis().vector(), Kor3dVector(-1, 1, 0).normalized());
  const Kor3dPoint p(4, -2, 7);
  // The parameters ignore the height above the plane, so evaluating them gives the foot point (4,
  // -2, 3) and not p itself.
  const KorUVPar uv = plane.find_parameter(p);
  expect_near(plane.evaluate(uv), Kor3dPoint(4, -2, 3));
  expect_near(plane.project(p), Kor3dPoint(4, -2, 3));
  // Positive on the side the normal points to: 7 - 3 = 4 for p, 0 - 3 = -3 for the origin.
  EXPECT_DOUBLE_EQ(plane.signed_distance(p), 4.0);
  EXPECT_DOUBLE_EQ(plane.signed_distance(Kor3dPoint(0, 0, 0)), -3.0);

  const Kor3dPlane by_default;
  EXPECT_EQ(by_default.normal(), Kor3dDirection::z_dir());
  EXPECT_EQ(by_default.x_axis(), Kor3dDirection::x_dir());
  // Without a reference vector the plane picks its own x axis; the test asks only that it is
  // orthogonal to the normal, not which one it is.
  const Kor3dPlane no_reference(Kor3dPoint(), Kor3dDirection(1, 1, 1));
  EXPECT_NEAR(no_reference.x_axis() % no_reference.normal(), 0.0, 1e-15);

  double t = 0;
  Kor3dPoint hit;
  // The line reaches z = 6t, so it meets the plane z = 3 at t = 0.5. A line parallel to the plane
  // answers false, and the hit point argument may be left out.
  EXPECT_TRUE(plane.intersect(Kor3dLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 6)), t, &hit));
  EXPECT_DOUBLE_EQ(t, 0.5);
  expect_near(hit, Kor3dPoint(0, 0, 3));
  EXPECT_FALSE(plane.intersect(Kor3dLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)), t));
}

TEST(Kor3dPlanes, ThreePointsAndCollinearRefusal) {
  KorAssertionRecorder hooks;
  // The first two points give the x axis. The edges (2, 0, 0) and (0, 5, 0) have the cross product
  // (0, 0, 10), hence the normal along z.
  const Kor3dPlane plane(Kor3dPoint(0, 0, 1), Kor3dPoint(2, 0, 1), Kor3dPoint(0, 5, 1));
  EXPECT_EQ(plane.normal(), Kor3dDirection::z_dir());
  EXPECT_EQ(plane.x_axis(), Kor3dDirection::x_dir());
  EXPECT_TRUE(hooks.empty());
  // Collinear points fix no normal. The case is reported, yet the result is still a usable plane
  // through the line: its normal is orthogonal to (1, 1, 1) and it contains the third point.
  const Kor3dPlane line_plane(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 1), Kor3dPoint(3, 3, 3));
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"kor3dplane", 62}}));
  EXPECT_NEAR(line_plane.normal() % Kor3dVector(1, 1, 1), 0.0, 1e-15);
  EXPECT_TRUE(line_plane.contains(Kor3dPoint(3, 3, 3)));
}

// The diagonal entries lie between 5 and 9, while the two others beside each add up to at most 4
// in size, so the matrix always has an inverse.
Kor3dTransform random_affine(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  auto v = [&] { return Kor3dVector(u(rng), u(rng), u(rng)); };
  // Diagonally dominant, so well conditioned.
  return Kor3dTransform(v() + Kor3dVector(7, 0, 0), v() + Kor3dVector(0, 7, 0), v() + Kor3dVector(0, 0, 7), v());
}

TEST(Kor3dTransforms, InverseRoundTripsRigidAndAffine) {
  std::mt19937 rng(7);
  // The axis (1, 2, 2) has length 3, and the result must still be rigid, so rotation() may not let
  // the axis length scale the map.
  const Kor3dTransform rigid = Kor3dTransform::rotation(Kor3dPoint(1, -2, 3), Kor3dVector(1, 2, 2), 0.7) *
                               Kor3dTransform::translation(Kor3dVector(5, 0, -1));
  EXPECT_TRUE(rigid.is_rigid());
  std::vector<Kor3dTransform> maps{rigid, Kor3dTransform::scaling(Kor3dPoint(1, 1, 1), 2.5)};
  for (int i = 0; i < 5; ++i) maps.push_back(random_affine(rng));
  for (const Kor3dTransform& m : maps) {
    const Kor3dTransform inv = m.inverse();
    // Both orders are checked, and then points and vectors separately, because the translation
    // moves points but not vectors.
    EXPECT_TRUE((m * inv).is_identity(1e-12));
    EXPECT_TRUE((inv * m).is_identity(1e-12));
    const Kor3dPoint p(0.3, -7, 2);
    expect_near(inv.apply(m.apply(p)), p, 1e-11);
    const Kor3dVector v(1, 2, -3);
    expect_near(inv.apply(m.apply(v)), v, 1e-11);
  }
}

TEST(Kor3dTransforms, RotationAndCompositionClosedForms) {
  // The axis passes through x = 1, so the point (2, 0, 5) has the offset (1, 0), which turns to
  // (0, 1) and lands at (1, 1, 5).
  const Kor3dTransform quarter = Kor3dTransform::rotation(Kor3dPoint(1, 0, 0), Kor3dVector(0, 0, 3), kPi / 2);
  expect_near(quarter.apply(Kor3dPoint(2, 0, 5)), Kor3dPoint(1, 1, 5));
  expect_near(quarter.apply(Kor3dVector(1, 0, 0)), Kor3dVector(0, 1, 0));
  EXPECT_NEAR(quarter.determinant(), 1.0, 1e-15);
  const Kor3dTransform shift = Kor3dTransform::translation(Kor3dVector(0, 0, 1));
  // (shift * quarter) rotates first, then shifts.
  expect_near((shift * quarter).apply(Kor3dPoint(2, 0, 0)), Kor3dPoint(1, 1, 1));
  // The shift runs along the rotation axis, so the opposite order gives the same point.
  expect_near((quarter * shift).apply(Kor3dPoint(2, 0, 0)), Kor3dPoint(1, 1, 1));
  // Two quarter turns make a half turn about x = 1, which takes x = 2 to x = 0.
  expect_near((quarter * quarter).apply(Kor3dPoint(2, 0, 0)), Kor3dPoint(0, 0, 0));
  // Vectors ignore the translation; directions come back unit.
  expect_near(shift.apply(Kor3dVector(1, 2, 3)), Kor3dVector(1, 2, 3));
  // The constructor takes the images of the three axes and then the translation. Doubling x takes
  // (1, 1, 0) to (2, 1, 0), which a direction must scale back to unit length.
  const Kor3dTransform stretch(Kor3dVector(2, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1), Kor3dVector());
  EXPECT_FALSE(stretch.is_rigid());
  expect_near(stretch.apply(Kor3dDirection(1, 1, 0)).vector(), Kor3dVector(2, 1, 0).normalized());
  Kor3dDirection d(1, 1, 0);
  d.apply(stretch);
  expect_near(d.vector(), Kor3dVector(2, 1, 0).normalized());
}

TEST(Kor3dTransforms, SingularInverseIsReportedAndAnswersIdentity) {
  KorAssertionRecorder hooks;
  // The third axis image is the sum of the first two, so the determinant is 0 and no inverse
  // exists.
  const Kor3dTransform flat(Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(1, 1, 0), Kor3dVector(1, 2, 3));
  // Starts as a recognisable translation, to show that a failed invert() leaves its output
  // argument alone.
  Kor3dTransform out = Kor3dTransform::translation(Kor3dVector(9, 9, 9));
  EXPECT_FALSE(flat.invert(out));
  EXPECT_EQ(out.translation_vector(), Kor3dVector(9, 9, 9));
  // inverse() has no way to return failure, so it answers the identity; a caller that must know
  // uses the result of invert().
  EXPECT_TRUE(flat.inverse().is_identity());
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"kor3dtransform", 73}}));
}

TEST(Kor3dFrames, TransformIntoAndOutOfAFrame) {
  // A general (sheared, scaled) frame.
  const Kor3dCoordSys frame(Kor3dPoint(1, 2, 3), Kor3dVector(2, 0, 0), Kor3dVector(1, 1, 0), Kor3dVector(0, 0, -1));
  // The second argument picks the way: 0 takes world coordinates into the frame, 1 takes frame
  // coordinates out to the world.
  const Kor3dTransform into(frame, 0), out_of(frame, 1);
  const Kor3dPoint local(0.5, -2, 4);
  const Kor3dPoint global = frame.to_global(local);
  // Origin plus 0.5, -2 and 4 times the axes: x is 1 + 1 - 2 = 0, y is 2 - 2 = 0 and z is 3 - 4 =
  // -1.
  expect_near(global, Kor3dPoint(1 + 1 - 2, 2 - 2, 3 - 4));
  expect_near(into.apply(global), local);
  expect_near(out_of.apply(local), global);
  expect_near(frame.to_local(global), local);
  // A world direction in an orthonormal frame reads as its components.
  const Kor3dCoordSys turned(Kor3dPoint(), Kor3dVector(0, 1, 0), Kor3dVector(-1, 0, 0), Kor3dVector(0, 0, 1));
  EXPECT_TRUE(turned.is_orthonormal());
  EXPECT_FALSE(frame.is_orthonormal());
  Kor3dDirection world(1, 0, 0);
  world.apply(Kor3dTransform(turned, 0));
  // World x is opposite to the frame's y axis and orthogonal to the other two, so its components
  // are (0, -1, 0).
  expect_near(world.vector(), Kor3dVector(0, -1, 0));

  KorAssertionRecorder hooks;
  EXPECT_EQ(frame.axis(1), Kor3dVector(1, 1, 0));
  // The valid indices are 0 to 2; index 3 answers a null vector and leaves one report.
  EXPECT_EQ(frame.axis(3), Kor3dVector());
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"kor3dcoordsys", 44}}));
}

TEST(Kor3dRotationMatrix, TurnsOneVectorOntoAnother) {
  struct Case {
    Kor3dVector from, to;
  };
  // The pairs cover a general turn, vectors already parallel, and opposite ones. For opposite
  // vectors the cross product vanishes, so it cannot supply the rotation axis.
  const Case cases[] = {{{1, 0, 0}, {0, 1, 0}},
                        {{1, 2, 3}, {-3, 1, 0.5}},
                        {{0, 0, 2}, {0, 0, 5}},
                        {{1, 1, 0}, {-2, -2, 0}},  // opposite: a half turn
                        {{0, 0, 1}, {0, 0, -1}}};
  for (const Case& c : cases) {
    KorMatrix<double> r;
    ASSERT_TRUE(Kor3d_get_rotation_matrix(c.from, c.to, r, false));
    Kor3dVector v = c.from;
    ASSERT_TRUE(Kor3d_apply(r, v));
    // Directions are compared because the lengths of `from` and `to` may differ: (0, 0, 2) is
    // turned towards (0, 0, 5) but keeps its length 2.
    expect_near(v.normalized(), c.to.normalized());
    EXPECT_NEAR(v.length(), c.from.length(), 1e-12);
    KorMatrix<double> back;
    // The last argument true asks for the inverse rotation, which must bring the turned vector
    // back to where it started.
    ASSERT_TRUE(Kor3d_get_rotation_matrix(c.from, c.to, back, true));
    ASSERT_TRUE(Kor3d_apply(back, v));
    expect_near(v, c.from);
  }
  KorMatrix<double> r;
  // A null vector has no direction to turn from: the call answers false, and r(0, 0) must read 1
  // afterwards.
  EXPECT_FALSE(Kor3d_get_rotation_matrix(Kor3dVector(), Kor3dVector(1, 0, 0), r, false));
  EXPECT_EQ(r(0, 0), 1.0);
  Kor3dVector v(1, 2, 3);
  // A matrix of the wrong shape is refused, and the vector keeps its value.
  KorMatrix<double> wrong(2, 3);
  EXPECT_FALSE(Kor3d_apply(wrong, v));
  EXPECT_EQ(v, Kor3dVector(1, 2, 3));
}

TEST(Kor3dBoxes, GrowAndTest) {
  // A new box is empty and contains nothing, not even the origin; the first point added becomes
  // both of its corners.
  Kor3dBBox box;
  EXPECT_TRUE(box.is_empty());
  EXPECT_FALSE(box.contains(Kor3dPoint()));
  box.add(Kor3dPoint(1, 2, 3));
  box.add(Kor3dPoint(-1, 5, 0));
  EXPECT_EQ(box.min(), Kor3dPoint(-1, 2, 0));
  EXPECT_EQ(box.max(), Kor3dPoint(1, 5, 3));
  EXPECT_EQ(box.center(), Kor3dPoint(0, 3.5, 1.5));
  EXPECT_TRUE(box.contains(Kor3dPoint(0, 3, 1)));
  EXPECT_FALSE(box.contains(Kor3dPoint(0, 6, 1)));
  // The corners come unordered in y, 5 before 4, so the constructor has to sort them. The boxes
  // meet only at x = 1, z = 3, and touching counts as intersecting.
  EXPECT_TRUE(box.intersects(Kor3dBBox(Kor3dPoint(1, 5, 3), Kor3dPoint(4, 4, 4))));
  // Starting at x = 1.5 leaves a gap of 0.5, which the tolerance in the next check just closes.
  EXPECT_FALSE(box.intersects(Kor3dBBox(Kor3dPoint(1.5, 5, 3), Kor3dPoint(4, 4, 4))));
  EXPECT_TRUE(box.intersects(Kor3dBBox(Kor3dPoint(1.5, 5, 3), Kor3dPoint(4, 4, 4)), 0.5));
  box.enlarge(1);
  // Enlarging moves each side out by 1, so the diagonal (2, 3, 3) grows by 2 in each component.
  EXPECT_EQ(box.diagonal(), Kor3dVector(4, 5, 5));
  EXPECT_EQ(Kor3dBBox().diagonal(), Kor3dVector());
}

TEST(KorParameterValues, IntervalsAndUVPoints) {
  // An empty interval has length 0 and contains no value, which sets it apart from an interval
  // that holds a single one.
  EXPECT_TRUE(KorInterval().is_empty());
  EXPECT_EQ(KorInterval().length(), 0.0);
  EXPECT_FALSE(KorInterval().contains(0.5));
  const KorInterval i(2, 6);
  EXPECT_EQ(i.length(), 4.0);
  EXPECT_TRUE(i.contains(6));
  EXPECT_FALSE(i.contains(6.1));
  EXPECT_TRUE(i.contains(6.1, 0.2));
  // param() and fraction() are opposite maps on 2..6: 2 + 0.25 * 4 = 3, and (5 - 2) / 4 = 0.75.
  EXPECT_EQ(i.param(0.25), 3.0);
  EXPECT_EQ(i.fraction(5), 0.75);
  EXPECT_EQ(i.clamp(9), 6.0);
  // Disjoint intervals give an empty result, not a reversed one.
  EXPECT_TRUE(i.intersection(KorInterval(7, 9)).is_empty());
  EXPECT_EQ(i.intersection(KorInterval(5, 9)), KorInterval(5, 6));
  KorInterval grow;
  // The first value included in an empty interval becomes both ends; the second then extends the
  // lower one to -1.
  grow.include(3);
  grow.include(-1);
  EXPECT_EQ(grow, KorInterval(-1, 3));

  const KorUVPar a(1, 2), b(4, 6);
  EXPECT_EQ(b - a, KorUVVec(3, 4));
  EXPECT_DOUBLE_EQ((b - a).length(), 5.0);
  EXPECT_EQ(a + KorUVVec(3, 4), b);
  EXPECT_EQ(KorUVPar::interpolate(a, b, 0.5), KorUVPar(2.5, 4));
  // The two offsets, 1e-10 and 1e-8, lie on either side of the tolerance for parameter points.
  EXPECT_TRUE(a.geom_equal(KorUVPar(1, 2 + 1e-10)));
  EXPECT_FALSE(a.geom_equal(KorUVPar(1, 2 + 1e-8)));
  EXPECT_DOUBLE_EQ(KorUVVec(1, 0).cross(KorUVVec(0, 1)), 1.0);
}

TEST(Kor3dDumps, OneLineEachAboveLevelOne) {
  KorJournalRecorder j;
  // The last argument is the number of leading blanks. Seven lines are expected from eight calls,
  // since the final one runs at level 1 and writes nothing. The transform is written row by row,
  // with the translation as the fourth number of each row.
  Kor3dPoint(1, 2, 3).debug(j, 2, false, 2);
  Kor3dVector(0.5, 0, -1).debug(j, 3, true, 0);
  Kor3dDirection().debug(j, 2, false, 1);
  Kor3dLine(Kor3dPoint(), Kor3dVector(1, 0, 0)).debug(j, 2, false, 0);
  Kor3dPlane().debug(j, 2, false, 0);
  Kor3dCoordSys().debug(j, 2, false, 0);
  Kor3dTransform::translation(Kor3dVector(1, 2, 3)).debug(j, 2, false, 0);
  Kor3dPoint(9, 9, 9).debug(j, 1, false, 0);
  EXPECT_EQ(j.lines(), (std::vector<std::string>{
                           "  Kor3dPoint (1, 2, 3)",
                           "Kor3dVector (0.5, 0, -1)",
                           " Kor3dDirection (0, 0, 1)",
                           "Kor3dLine point (0, 0, 0) vector (1, 0, 0)",
                           "Kor3dPlane origin (0, 0, 0) normal (0, 0, 1) x-axis (1, 0, 0)",
                           "Kor3dCoordSys origin (0, 0, 0) x (1, 0, 0) y (0, 1, 0) z (0, 0, 1)",
                           "Kor3dTransform (1, 0, 0, 1 | 0, 1, 0, 2 | 0, 0, 1, 3)",
                       }));
}

TEST(Kor3dValues, ComponentIndexBeyondZIsReported) {
  KorAssertionRecorder hooks;
  // An index past z falls back to the z component, here 3.0, and is reported once.
  EXPECT_EQ(Kor3dPoint(1, 2, 3)[3], 3.0);
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"kor3dvalue", 38}}));
}

}  // namespace
