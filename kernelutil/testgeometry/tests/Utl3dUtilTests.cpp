// Tests of the 3D test utilities: random values against the model of the
// shared sequence, orthogonal vectors, rotations, triple products, segment
// intersection with end snapping, the point-on-line test, de Casteljau
// subdivision and the journal lines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Utl3dUtil.h"
#include "UtlTestGeometrySupport.h"

namespace {

// Checks the 3D helpers against values worked out by hand or rebuilt from a second copy of the
// random sequence. That copy is synced before the first draw and must then advance exactly as the
// shared sequence does, so the order of the ref calls is part of the test. Vector results go
// through util3d_near, while exact comparisons are kept for small whole numbers, zero results and
// text. Output arguments hold recognisable values beforehand, which shows whether a call wrote to
// them.
constexpr double kUtil3dPi = 3.14159265358979323846;

::testing::AssertionResult util3d_near(const Kor3dVector& a, const Kor3dVector& b, double tol) {
  // The tolerance bounds the length of the whole difference, not each component on its own.
  if ((a - b).length() <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x() << ", " << a.y() << ", " << a.z() << ") != (" << b.x() << ", "
                                       << b.y() << ", " << b.z() << ")";
}

// The draws add up to 2 for the direction, 3 for the vector, 6 for the line, 6 for the plane and 3
// for the point. A helper that draws once more or once less puts every later comparison out of
// step.
TEST(Utl3dUtil, RandomValuesDrawInTheirOrder) {
  UtlRefSequence ref = UtlRefSequence::synced();
  const Kor3dDirection d = random_direction();
  // Only x and z are drawn; y is 1 - x, so x = 0.25 gives y = 0.75 and the vector cannot be zero
  // before it is normalised. Two separate declarators fix the order of the draws, which function
  // arguments would not.
  const double x = ref.next_value(-1, 1), z = ref.next_value(-1, 1);
  EXPECT_TRUE(util3d_near(d.vector(), Kor3dVector(x, 1 - x, z) / Kor3dVector(x, 1 - x, z).length(), 1e-15));
  const Kor3dVector v = random_vector(10);
  // The length factor is drawn before the components. With f in [-0.2, 0.2] the length is 10 * (1
  // + f), hence the bounds 8 and 12 below.
  const double f = ref.next_value(-0.2, 0.2);
  const double x2 = ref.next_value(-1, 1), z2 = ref.next_value(-1, 1);
  const Kor3dVector w(x2, 1 - x2, z2);
  EXPECT_TRUE(util3d_near(v, w * ((f + 1) * 10 / w.length()), 1e-13));
  EXPECT_GE(v.length(), 8 - 1e-12);
  EXPECT_LE(v.length(), 12 + 1e-12);
  const Kor3dLine line = random_line(30, 2);
  EXPECT_DOUBLE_EQ(line.point().x(), ref.next_value(-10, 10));
  EXPECT_DOUBLE_EQ(line.point().y(), ref.next_value(-10, 10));
  EXPECT_DOUBLE_EQ(line.point().z(), ref.next_value(-10, 10));
  // The line takes three further draws after its point. They are skipped without comparing values,
  // only to keep ref in step.
  ref.skip(3);
  const Kor3dPlane plane = random_plane(3);
  ref.skip(6);
  EXPECT_NEAR(plane.normal().vector().length(), 1, 1e-15);
  const Kor3dPoint p = random_point(5);
  ref.skip(3);
  // The same 20 percent spread applied to 5 gives at least 4.
  EXPECT_GE(p.vector().length(), 4 - 1e-12);
  // This last draw agrees only if all the skip counts above are right.
  EXPECT_DOUBLE_EQ(random_value(0, 1), ref.next_value(0, 1));
}

TEST(Utl3dUtil, NumericalSameWithinTheRelativeTolerance) {
  EXPECT_TRUE(numerical_same(Kor3dPoint(1, 2, 3), Kor3dPoint(1, 2, 3 + 1e-12)));
  EXPECT_FALSE(numerical_same(Kor3dPoint(1, 2, 3), Kor3dPoint(1, 2, 3.001)));
  // A difference of 1e-4 on 1e8 is 1e-12 in relation to the size, so it passes although it is far
  // larger than the 1e-12 accepted above in absolute terms.
  EXPECT_TRUE(numerical_same(Kor3dVector(1e8, 0, 0), Kor3dVector(1e8 + 1e-4, 0, 0)));
  EXPECT_FALSE(numerical_same(Kor3dDirection(1, 0, 0), Kor3dDirection(0, 1, 0)));
}

TEST(Utl3dUtil, OrthogonalVectorTable) {
  struct Case {
    Kor3dVector v, expected;
  };
  // Each expected vector has its 0 where v has its smallest magnitude, and the last such place on
  // a tie. For (3, -4, 12) that is x: the other two are swapped with one sign changed, giving (0,
  // -12, -4), and scaled from length sqrt(160) to 13.
  const std::vector<Case> cases = {
      {Kor3dVector(1, 1, 1), Kor3dVector(-1, 1, 0) * std::sqrt(1.5)},
      {Kor3dVector(0, 0, 1), Kor3dVector(-1, 0, 0)},
      {Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)},
      {Kor3dVector(3, -4, 12), Kor3dVector(0, -12, -4) * (13 / std::sqrt(160.0))},
  };
  for (const Case& c : cases) {
    const Kor3dVector w = orthogonal_vector(c.v);
    EXPECT_TRUE(util3d_near(w, c.expected, 1e-14));
    // Between two vectors % is the scalar product, here 48 - 48 = 0 for the last row before
    // scaling.
    EXPECT_NEAR(w % c.v, 0, 1e-13);
    EXPECT_NEAR(w.length(), c.v.length(), 1e-14);
  }
}

TEST(Utl3dUtil, RotationAndTripleProduct) {
  // A positive angle turns against the right-hand rule: a quarter turn about +z takes +x to -y.
  EXPECT_TRUE(util3d_near(rotate_vector(Kor3dVector(1, 0, 0), Kor3dVector(0, 0, 1), kUtil3dPi / 2),
                          Kor3dVector(0, -1, 0), 1e-15));
  // An axis seven times as long gives the same image, so only its direction counts.
  EXPECT_TRUE(util3d_near(rotate_vector(Kor3dVector(1, 0, 0), Kor3dVector(0, 0, 7), kUtil3dPi / 2),
                          Kor3dVector(0, -1, 0), 1e-15));
  // Rodrigues' formula with the angle negated, written out.
  const Kor3dVector v(1, 2, 3), k = Kor3dVector(1, 1, 0) / std::sqrt(2.0);
  const double t = 0.7;
  // Here * between vectors is the cross product, and k must have length 1 for the formula to hold.
  const Kor3dVector expected = v * std::cos(-t) + (k * v) * std::sin(-t) + k * ((k % v) * (1 - std::cos(-t)));
  EXPECT_TRUE(util3d_near(rotate_vector(v, Kor3dVector(2, 2, 0), t), expected, 1e-14));
  EXPECT_EQ(triple_product(Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1)), 1);
  // Exchanging the first two vectors flips the sign and doubling the third doubles the value,
  // hence -2.
  EXPECT_EQ(triple_product(Kor3dVector(0, 1, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 0, 2)), -2);
}

TEST(Utl3dUtil, SegmentIntersectionWithEndSnapping) {
  // The preset point shows later whether a failed call wrote to its output.
  Kor3dPoint out(9, 9, 9);
  EXPECT_TRUE(
      intersect_lines(Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0), Kor3dPoint(1, -1, 0), Kor3dVector(0, 2, 0), out));
  EXPECT_TRUE(util3d_near(out.vector(), Kor3dVector(1, 0, 0), 1e-15));
  out = Kor3dPoint(9, 9, 9);
  // The lines would cross at x = 3, which is parameter 3 on a first segment that ends at 1.
  EXPECT_FALSE(
      intersect_lines(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dPoint(3, -1, 0), Kor3dVector(0, 2, 0), out));
  EXPECT_EQ(out, Kor3dPoint(9, 9, 9));
  // Touching at an end within the point tolerance: the parameter 1 + 1e-8
  // snaps to 1.
  EXPECT_TRUE(intersect_lines(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dPoint(1 + 1e-8, -1, 0),
                              Kor3dVector(0, 1, 0), out));
  EXPECT_NEAR(out.x(), 1, 1e-7);
  // The second segment also touches at its own end: it runs from y = -1 to y = 0.
  EXPECT_NEAR(out.y(), 0, 1e-7);
  // Beyond the tolerance it is no intersection.
  EXPECT_FALSE(
      intersect_lines(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dPoint(1.001, -1, 0), Kor3dVector(0, 2, 0), out));
}

TEST(Utl3dUtil, PointOnLine) {
  const Kor3dPoint q(1, 2, 3);
  const Kor3dVector e(0.5, -1, 2);
  // The parameter 3 lies past the end of e, so e gives the direction of an unbounded line and not
  // a segment.
  EXPECT_TRUE(point_on_line(q + e * 3, q, e));
  // The offset has length 1 and is perpendicular to e, since 2 * 0.5 - 1 * 1 = 0, so the point is
  // a full unit off the line.
  EXPECT_FALSE(point_on_line(q + e * 3 + Kor3dVector(2, 1, 0) / std::sqrt(5.0), q, e));
}

TEST(Utl3dUtil, DeCasteljauSubdivision) {
  KorArray<Kor3dPoint> ctrl{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)};
  KorArray<Kor3dPoint> left, right;
  // The midpoints (0.5, 0, 0) and (1, 0.5, 0) have the midpoint (0.75, 0.25, 0), which is the
  // curve point. It ends the left polygon and begins the right one.
  const Kor3dPoint p = linear_interpolation(0.5, &ctrl, &left, &right);
  EXPECT_TRUE(util3d_near(p.vector(), Kor3dVector(0.75, 0.25, 0), 1e-15));
  ASSERT_EQ(left.size(), 3u);
  ASSERT_EQ(right.size(), 3u);
  const Kor3dVector l[3] = {{0, 0, 0}, {0.5, 0, 0}, {0.75, 0.25, 0}};
  const Kor3dVector r[3] = {{0.75, 0.25, 0}, {1, 0.5, 0}, {1, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(util3d_near(left[i].vector(), l[i], 1e-15)) << i;
    EXPECT_TRUE(util3d_near(right[i].vector(), r[i], 1e-15)) << i;
  }
  // The Bernstein form at another parameter.
  const double t = 0.3;
  // Both output arrays may be null when only the point is wanted.
  const Kor3dPoint q = linear_interpolation(t, &ctrl, nullptr, nullptr);
  // The first control point is the origin, so its term is left out. The rest is 0.42 * (1, 0, 0) +
  // 0.09 * (1, 1, 0) = (0.51, 0.09, 0).
  const Kor3dVector expected = ctrl[1].vector() * (2 * t * (1 - t)) + ctrl[2].vector() * (t * t);
  EXPECT_TRUE(util3d_near(q.vector(), expected, 1e-15));
  KorArray<Kor3dPoint> empty;
  // The array must hold something beforehand, or the emptiness check below would prove nothing.
  left.append(Kor3dPoint(1, 1, 1));
  EXPECT_EQ(linear_interpolation(0.5, &empty, &left, &right), Kor3dPoint(0, 0, 0));
  EXPECT_TRUE(left.empty());
  EXPECT_TRUE(right.empty());
  // A null control array gives the origin, just as an empty one does.
  EXPECT_EQ(linear_interpolation(0.5, nullptr, &left, &right), Kor3dPoint(0, 0, 0));
}

TEST(Utl3dUtil, JournalLines) {
  KorBufferJournal journal;
  write_vector(journal, Kor3dVector(1, 2, 3));
  write_point(journal, Kor3dPoint(-1, 0.5, 0));
  write_direction(journal, Kor3dDirection(0, 0, 1));
  EXPECT_EQ(journal.text().str(),
            "Vector Components : x = 1 y = 2 z = 3\n"
            "Point Coordinates : x = -1 y = 0.5 z = 0\n"
            "Direction Components : x = 0 y = 0 z = 1\n");
}

}  // namespace
