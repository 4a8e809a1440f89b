// Tests of the random polylines and polygons: closing polylines (sizes with
// and without the flag, kept points), the triangle distortion, random paths
// (planarity, step lengths, fitting into the model space) and the
// self-intersections of a polyline.
#include <gtest/gtest.h>

#include <cmath>

#include "Kor3dResObj.h"
#include "KorAssertionRecorder.h"
#include "Utl3dUtil.h"
#include "UtlTestGeometrySupport.h"

namespace {

// Feeds points to close_polygon, distort_triangle, brown and brownie_points and mostly checks
// sizes, distances and angles that must hold whichever random numbers are drawn. Where the draws
// themselves matter, a UtlRefSequence synced with the generator predicts them; it must be taken
// before the call and advanced by as many numbers as the call uses. The open polyline built here,
// from (0, 0, 0) to (3, 0, 0), is the input of two closing tests, which change copies and compare
// them with it. In the vector arithmetic * is the cross product and % the scalar product.
KorArray<Kor3dPoint> polyline_test_open_four() {
  return KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 1.5, 0.5), Kor3dPoint(3, 0, 0)};
}

TEST(UtlPolyline, ClosePolygonWithoutFlagKeepsTheWantedSize) {
  KorAssertionRecorder recorder;
  const KorArray<Kor3dPoint> open = polyline_test_open_four();
  KorArray<Kor3dPoint> all = open;
  close_polygon(all, false, 10);
  // The four points, two inner points on the way back and the start again make 4 + 2 + 1 = 7; the
  // result is not filled up to the wanted 10.
  ASSERT_EQ(all.size(), 7u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(all[i], open[i]);
  EXPECT_TRUE(all[6].geom_equal(all[0]));
  // The way back: the inner points turned about the axis first -> last keep
  // their distance from it.
  const Kor3dLine axis(open[0], open[3]);
  EXPECT_NEAR(axis.distance(all[4]), axis.distance(open[2]), 1e-12);
  EXPECT_NEAR(axis.distance(all[5]), axis.distance(open[1]), 1e-12);

  KorArray<Kor3dPoint> three = open;
  // A wanted size below the 7 reached above shortens the polyline, but the start and the closing
  // point remain.
  close_polygon(three, false, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0], open[0]);
  EXPECT_TRUE(three[2].geom_equal(open[0]));
  EXPECT_TRUE(recorder.empty());
}

TEST(UtlPolyline, ClosePolygonWithFlagRunsBackAlongTheFirstEdge) {
  KorAssertionRecorder recorder;
  const KorArray<Kor3dPoint> open = polyline_test_open_four();
  KorArray<Kor3dPoint> all = open;
  close_polygon(all, true, 10);
  ASSERT_EQ(all.size(), 7u);
  const Kor3dVector first_edge = open[1] - open[0];
  // The polygon ends at its start, so this vector leaves the start just as the first edge does.
  // Its length may lie between 0.5 and 1.5 times sqrt(2), about 0.707 to 2.121.
  const Kor3dVector last = all[5] - all[6];
  EXPECT_GE(last.length(), 0.5 * first_edge.length() - 1e-12);
  EXPECT_LE(last.length(), 1.5 * first_edge.length() + 1e-12);
  EXPECT_LE(first_edge.angle(last), 0.05 + 1e-12);
  KorArray<Kor3dPoint> five = open;
  close_polygon(five, true, 3);
  // With the flag a wanted size of 3 yields 5 points, and not 3 as without it.
  EXPECT_EQ(five.size(), 5u);
  EXPECT_TRUE(five[4].geom_equal(five[0]));
  EXPECT_TRUE(recorder.empty());
}

TEST(UtlPolyline, ClosePolygonOfAClosedPolylineChangesNothing) {
  // The last point is 1e-8 away from the first, which already counts as closed.
  KorArray<Kor3dPoint> closed{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1e-8, 0, 0)};
  const KorArray<Kor3dPoint> before = closed;
  // A number drawn inside close_polygon would put the generator ahead of ref and make the final
  // comparison fail.
  UtlRefSequence ref = UtlRefSequence::synced();
  close_polygon(closed, false, 3);
  EXPECT_EQ(closed.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(closed[i], before[i]);
  EXPECT_DOUBLE_EQ(random_value(0, 1), ref.next_value(0, 1));  // nothing drawn
}

TEST(UtlPolyline, ClosePolygonOfFewerThanTwoPointsReportsAndChangesNothing) {
  KorAssertionRecorder recorder;
  KorArray<Kor3dPoint> one{Kor3dPoint(1, 2, 3)};
  close_polygon(one, true, 5);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], Kor3dPoint(1, 2, 3));
  KorArray<Kor3dPoint> none;
  close_polygon(none, false, 3);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(recorder.count_of("utl_3dutil", 395), 2u);
}

TEST(UtlPolyline, DistortTriangleWithoutSpreadKeepsTheCornerAndDrawsThree) {
  UtlRefSequence ref = UtlRefSequence::synced();
  Kor3dPoint p1(1, 2, 3);
  distort_triangle(p1, Kor3dPoint(4, 0, 0), Kor3dPoint(0, 5, 1), 0);
  EXPECT_NEAR(p1.distance(Kor3dPoint(1, 2, 3)), 0, 1e-14);
  // Three numbers are used up even with spread 0. The comparison then draws one on either side,
  // which leaves both sequences level for the second half.
  ref.skip(3);
  EXPECT_DOUBLE_EQ(random_value(0, 1), ref.next_value(0, 1));
  // With a spread the corner moves by (s1 - 1) a + (s2 - 1) b + h n.
  const Kor3dPoint p2(4, 0, 0), p3(0, 5, 1);
  Kor3dPoint q(1, 2, 3);
  const Kor3dVector a = q - p2, b = q - p3;
  // These draws must follow the order inside distort_triangle: the factor for a, the one for b,
  // then the height, which is scaled by the mean length of both edges. The spread -0.2 counts by
  // its amount, hence the range 0.8 to 1.2.
  const double s1 = ref.next_value(0.8, 1.2), s2 = ref.next_value(0.8, 1.2);
  const double h = ref.next_value(-0.2, 0.2) * ((b.length() + a.length()) * 0.5);
  const Kor3dVector n = (a * b) / (a * b).length();
  distort_triangle(q, p2, p3, -0.2);
  const Kor3dPoint expected = Kor3dPoint(1, 2, 3) + a * (s1 - 1) + b * (s2 - 1) + n * h;
  EXPECT_NEAR(q.distance(expected), 0, 1e-13);
}

TEST(UtlPolyline, BrownWithoutFlagIsPlanarWithStepsOfLengthB) {
  KorArray<Kor3dPoint> pts;
  // A count of 1 still yields the start and one step.
  brown(50, 2, pts, 1, false);
  EXPECT_EQ(pts.size(), 2u);
  brown(50, 2, pts, 40, false);
  ASSERT_GE(pts.size(), 3u);
  ASSERT_LE(pts.size(), 40u);
  // All points lie in the plane through the origin orthogonal to o = the
  // orthogonal vector of the first point.
  const Kor3dVector o = orthogonal_vector(pts[0].vector());
  for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_NEAR(pts[i].vector() % o, 0, 1e-9) << i;
  for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_NEAR(pts[i].distance(pts[i - 1]), 2, 1e-12) << i;
  // It stops once beyond the reach of 8 b, or at the count.
  if (pts.size() < 40) {
    EXPECT_GT(pts[pts.size() - 1].distance(pts[0]), 16);
  }
}

TEST(UtlPolyline, BrownWithFlagStepsOutOfThePlaneByAtMostAThird) {
  KorArray<Kor3dPoint> pts;
  brown(50, 1, pts, 30, true);
  ASSERT_GE(pts.size(), 3u);
  // The division makes this a unit vector provided that orthogonal_vector keeps the length of its
  // argument.
  const Kor3dVector side = orthogonal_vector(pts[0].vector()) / pts[0].vector().length();
  for (std::size_t i = 1; i < pts.size(); ++i) {
    EXPECT_LE(std::fabs((pts[i] - pts[i - 1]) % side), 0.3 + 1e-12) << i;
    // With at most 1 in the plane and 0.3 across it, a step is no longer than sqrt(1.09), about
    // 1.044.
    EXPECT_LE(pts[i].distance(pts[i - 1]), std::sqrt(1 + 0.09) + 1e-12) << i;
  }
}

TEST(UtlPolyline, BrownLeavingTheModelSpaceIsScaledAboutItsStart) {
  KorArray<Kor3dPoint> pts;
  const double extent = Kor3dResObj::model_extent();
  brown(10, extent / 2, pts, 30, false);
  ASSERT_GE(pts.size(), 2u);
  const double r0 = pts[0].vector().length();
  double farthest = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    EXPECT_LE(pts[i].vector().length(), extent + 1e-6) << i;
    farthest = std::max(farthest, pts[i].distance(pts[0]));
  }
  // A point is at most r0 plus its distance from the start away from the origin, so a distance up
  // to extent - r0 keeps it in the model space.
  EXPECT_LE(farthest, extent - r0 + 1e-6);
  // Equal steps stay equal after the scaling.
  for (std::size_t i = 2; i < pts.size(); ++i) EXPECT_NEAR(pts[i].distance(pts[i - 1]), pts[1].distance(pts[0]), 1e-6);
}

TEST(UtlPolyline, BrowniePointsOfTheFivePointExample) {
  KorAssertionRecorder recorder;
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(2, 1, 0), Kor3dPoint(1, 1, 0),
                           Kor3dPoint(1, -1, 0)};
  // Filled beforehand to show that old content is dropped.
  KorArray<Kor3dPoint> out{Kor3dPoint(5, 5, 5)};
  // The last edge runs along x = 1 from y = 1 to y = -1 and crosses the first edge at (1, 0, 0).
  // Corners shared by neighbouring edges do not count as intersections.
  brownie_points(pts, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].distance(Kor3dPoint(1, 0, 0)), 0, 1e-15);
  EXPECT_TRUE(recorder.empty());
  KorArray<Kor3dPoint> zigzag{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(3, 1, 0),
                              Kor3dPoint(4, 0, 0)};
  brownie_points(zigzag, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
