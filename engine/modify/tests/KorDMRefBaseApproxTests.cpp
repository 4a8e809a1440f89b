// Entity fitting: control points written in u-major order with weights kept,
// short point lists and other entity kinds refused with the entity unchanged,
// and polygon points written at their own indices.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "GlobalModellingTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMRefBase.h"

TEST(KorDMRefBaseApprox, WriteControlPointsKeepsWeightsAndReadsSurfacesUMajor) {
  const KorSbQrtBSpline basis(2, KorInterval(0.0, 1.0), 2, 1);
  const KorArray<double> weights{2.0, 0.5, 1.0};
  // The weights are unequal, so a write that reset or reordered them would show in the exact
  // comparison below.
  KorCgSplineCurve curve(basis, KorArray<Kor3dPoint>{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, &weights);
  ASSERT_TRUE(write_control_points(&curve, KorArray<Kor3dPoint>{{5, 0, 1}, {6, 2, 1}, {7, 0, 1}}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_LT(curve.control_point(i).distance(Kor3dPoint(5.0 + i, i == 1 ? 2.0 : 0.0, 1.0)), 1e-15);
    EXPECT_EQ(curve.weight(i), weights[i]);
  }
  std::unique_ptr<KorCgSplineSurface> surface(gm_surface(4, 0.0, 1.0, 0.0, 0.0));
  KorArray<Kor3dPoint> points;
  // v runs fastest, so the point for (u, v) stands at index 4 * u + v and its height 10 * u + v
  // names its place. Index 9 is (2, 1) with height 21; read in the other order it would land at
  // (1, 2).
  for (int u = 0; u < 4; ++u)
    for (int v = 0; v < 4; ++v) points.append(Kor3dPoint(u, v, 10.0 * u + v));
  ASSERT_TRUE(write_control_points(surface.get(), points));
  EXPECT_EQ(surface->control_point(2, 1), Kor3dPoint(2, 1, 21));
  EXPECT_EQ(surface->control_point(1, 3), Kor3dPoint(1, 3, 13));
}

TEST(KorDMRefBaseApprox, RefusedWritesLeaveTheEntityUnchanged) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  const KorArray<Kor3dPoint> original{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    KorArray<Kor3dPoint> points;
    int at;
  } const rows[] = {{"fewer points", {{9, 9, 9}, {8, 8, 8}}, 1262},
                    {"empty list", {}, 1262},
                    {"not finite", {{9, 9, 9}, {nan, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 1305}};
  // The rows with too few points stop at the length check. The NaN row has the full four points,
  // so it gets past that and is refused for its second point. Its first point is finite, so a
  // write made while still checking would have changed control point 0, which the loop over all
  // four points would show.
  for (const Row& r : rows) {
    KorCgSplineCurve curve(basis, original);
    KorAssertionRecorder recorder;
    EXPECT_FALSE(write_control_points(&curve, r.points)) << r.name;
    EXPECT_TRUE(recorder.contains("kordmrefbase", r.at)) << r.name;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(curve.control_point(i), original[i]) << r.name;
  }
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  KorAssertionRecorder recorder;
  EXPECT_FALSE(write_control_points(&line, original));
  EXPECT_FALSE(write_control_points(nullptr, original));
  // The line and the null entity end in the same report, hence the count of two.
  EXPECT_EQ(recorder.count_of("kordmrefbase", 1290), 2u);
  EXPECT_EQ(line.root_point(), Kor3dPoint(0, 0, 0));
}

TEST(KorDMRefBaseApprox, PolygonTakesPointsAtItsOwnIndicesAndRefusesAShortList) {
  GmObjects owner;
  KorDMObject* polygon = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  KorDMRefBase relation(polygon, nullptr);
  auto* entity = static_cast<KorCgPolygon*>(polygon->get_working_entity());
  KorArray<Kor3dPoint> moved{{0, 0, 1}, {1, 0, 2}, {2, 0, 3}};
  ASSERT_TRUE(relation.approx_entity(entity, moved, polygon));
  EXPECT_EQ(entity->points(), moved);
  KorAssertionRecorder recorder;
  // One point for three polygon vertices is too few; the polygon must still hold the points of the
  // successful write before it, not a mixture.
  KorArray<Kor3dPoint> short_list{{5, 5, 5}};
  EXPECT_FALSE(relation.approx_entity(entity, short_list, polygon));
  EXPECT_TRUE(recorder.contains("kordmrefbase", 1262));
  EXPECT_EQ(entity->points(), moved);
  // A full list does not help without the object: that argument is required too.
  EXPECT_FALSE(relation.approx_entity(entity, moved, nullptr));
}
