/*
 * Checks a polyline-thinning operator from outside: the points go in through the constructor, the
 * settings follow, perform_operation runs, and only then are the kept points and the largest
 * deviation read back. A distance measure written here judges the result, so the operator's own
 * figure is compared with an independent one. Accepted input must keep both ends exactly, while
 * refused input must report failure and leave no points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorStPointFilterOperator.h"

namespace {

// Distance of p from the polyline, measured here.
double pf_distance_to_polyline(const Kor3dPoint& p, const KorArray<Kor3dPoint>& line) {
  // Starting from infinity, a line of fewer than two points yields infinity and so fails an upper
  // bound on the distance.
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t j = 0; j + 1 < line.size(); ++j) {
    // Foot of the perpendicular, clamped to the segment.
    const Kor3dPoint& a = line[j];
    const Kor3dPoint& b = line[j + 1];
    const double dx = b.x() - a.x(), dy = b.y() - a.y(), dz = b.z() - a.z();
    const double len2 = dx * dx + dy * dy + dz * dz;
    // Coincident ends give len2 = 0; s = 0 then measures to a instead of dividing by zero.
    double s = len2 > 0.0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy + (p.z() - a.z()) * dz) / len2 : 0.0;
    s = std::clamp(s, 0.0, 1.0);
    best = std::min(best, p.distance(Kor3dPoint(a.x() + s * dx, a.y() + s * dy, a.z() + s * dz)));
  }
  return best;
}

}  // namespace

TEST(KorStPointFilterOperator, ThinsASineWithinTheDeviationKeepingBothEnds) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i <= 400; ++i) points.append(Kor3dPoint(i * 0.025, std::sin(i * 0.025), 0.0));
  // A cluster of near-duplicates in the middle.
  points.insert(200, Kor3dPoint(5.0 + 1e-5, std::sin(5.0), 0.0));
  for (double deviation : {0.001, 0.01, 0.1}) {
    SCOPED_TRACE(deviation);
    KorStPointFilterOperator filter(points);
    filter.set_mode(1);
    filter.set_tolerance(0.5 * deviation);
    filter.set_deviation(deviation);
    ASSERT_TRUE(filter.perform_operation().ok());
    const KorArray<Kor3dPoint>& thin = filter.get_points();
    ASSERT_GE(thin.size(), 2u);
    // 401 samples and the inserted one make 402 points, so fewer than 100 may remain even at the
    // tightest deviation.
    EXPECT_LT(thin.size(), points.size() / 4);
    EXPECT_EQ(thin[0].distance(points[0]), 0.0);
    EXPECT_EQ(thin[thin.size() - 1].distance(points[points.size() - 1]), 0.0);
    double worst = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) worst = std::max(worst, pf_distance_to_polyline(points[i], thin));
    EXPECT_LE(worst, deviation);
    EXPECT_NEAR(filter.get_max_deviation(), worst, 1e-12);
  }
}

TEST(KorStPointFilterOperator, MergesCloseEndsAndRefusesBadInput) {
  {
    // Everything within the tolerance of the ends: only the ends remain.
    KorArray<Kor3dPoint> points{{0, 0, 0}, {0.01, 0, 0}, {0.99, 0.5, 0}, {1, 0, 0}};
    KorStPointFilterOperator filter(points);
    // The second point is 0.01 from the start, inside the 0.05 tolerance. The third is 0.5 from
    // its nearest end, but also only 0.5 off the straight line between the ends, which the 0.6
    // deviation allows.
    filter.set_tolerance(0.05);
    filter.set_deviation(0.6);
    ASSERT_TRUE(filter.perform_operation().ok());
    ASSERT_EQ(filter.get_points().size(), 2u);
    EXPECT_EQ(filter.get_points()[1].distance(Kor3dPoint(1, 0, 0)), 0.0);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    KorArray<Kor3dPoint> points;
    int mode;
    double tolerance;
    double deviation;
  };
  // Each row departs from plain input in one respect, so a refusal can be traced to that respect.
  const Row rows[] = {
      {"one point", KorArray<Kor3dPoint>{{0, 0, 0}}, 1, 0.1, 0.1},
      {"other mode", KorArray<Kor3dPoint>{{0, 0, 0}, {1, 0, 0}}, 2, 0.1, 0.1},
      {"NaN point", KorArray<Kor3dPoint>{{0, 0, 0}, {nan, 0, 0}, {1, 0, 0}}, 1, 0.1, 0.1},
      {"negative deviation", KorArray<Kor3dPoint>{{0, 0, 0}, {1, 0, 0}}, 1, 0.1, -1.0},
      {"NaN tolerance", KorArray<Kor3dPoint>{{0, 0, 0}, {1, 0, 0}}, 1, nan, 0.1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KorStPointFilterOperator filter(row.points);
    filter.set_mode(row.mode);
    filter.set_tolerance(row.tolerance);
    filter.set_deviation(row.deviation);
    EXPECT_TRUE(filter.perform_operation().failed());
    EXPECT_EQ(filter.get_points().size(), 0u);
  }
}
