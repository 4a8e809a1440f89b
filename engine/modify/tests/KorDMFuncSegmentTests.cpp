#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMFuncSegment.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "MoveTestSupport.h"

namespace {

constexpr const char* kSegStem = "kordmfuncsegment";

// The parameters a request produced (owned, deleted with the holder).
struct SegParams {
  KorArray<KorDMPar*> list;
  SegParams() = default;
  SegParams(const SegParams&) = delete;
  SegParams& operator=(const SegParams&) = delete;
  ~SegParams() {
    for (std::size_t i = 0; i < list.size(); ++i) delete list[i];
  }
  std::vector<double> curve_values() const {
    std::vector<double> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (const auto* c = dynamic_cast<const KorDMCurvePar*>(list[i])) out.push_back(c->get_param());
      if (const auto* p = dynamic_cast<const KorDMPolygonPar*>(list[i])) out.push_back(p->get_param());
    }
    return out;
  }
  std::vector<KorUVPar> uvs() const {
    std::vector<KorUVPar> out;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (const auto* s = dynamic_cast<const KorDMSurfacePar*>(list[i])) out.push_back(s->get_uv());
    return out;
  }
};

KorArray<Kor3dPoint> seg_points(std::initializer_list<Kor3dPoint> points) {
  KorArray<Kor3dPoint> out;
  for (const Kor3dPoint& p : points) out.append(p);
  return out;
}

// A cubic spline along a wave with 4 segments, breaks at 0, 1/4, 1/2, 3/4, 1.
KorCgSplineCurve* seg_wave_curve() {
  return move_spline_curve(7, [](double s) { return Kor3dPoint(10.0 * s, std::sin(3.0 * s), 0.5 * s * s); });
}

// A cubic Bezier straight line of the given length, parametrised by arc length.
KorCgBezierCurve* seg_line(double length) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 4; ++i) points.append(Kor3dPoint(length * i / 3.0, 0.0, 0.0));
  return new KorCgBezierCurve(points);
}

KorCgPolygon* seg_polygon(int n) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < n; ++i) points.append(Kor3dPoint(i, 0.2 * i * i, 0.0));
  return new KorCgPolygon(points);
}

// A cubic spline surface with 3 x 3 segments over [0, 1]^2 (breaks at thirds).
KorCgSplineSurface* seg_surface() {
  return move_spline_surface(6, 6, [](double u, double v) { return Kor3dPoint(4.0 * u, 3.0 * v, 0.3 * u * v); });
}

void seg_expect_values(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

}  // namespace

TEST(KorDMFuncSegmentParams, UniformSubdivisionOfCurvesAndPolygons) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorDMObject* wave = objects.add(seg_wave_curve());
  KorDMObject* polygon = objects.add(seg_polygon(4));
  {
    // Every break segment of a spline is divided into three.
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(wave, KorArray<Kor3dPoint>(), true, false, false, 3, 0.0, out.list));
    std::vector<double> want;
    for (int s = 0; s < 4; ++s)
      for (int k = 1; k < 3; ++k) want.push_back(0.25 * s + 0.25 * k / 3.0);
    seg_expect_values(out.curve_values(), want);
  }
  {
    // A polygon's last segment stays undivided.
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(polygon, KorArray<Kor3dPoint>(), true, false, false, 2, 0.0, out.list));
    seg_expect_values(out.curve_values(), {0.5, 1.5});
    const auto* second = dynamic_cast<const KorDMPolygonPar*>(out.list[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->get_index(), 1);
    EXPECT_NEAR(second->get_fraction(), 0.5, 1e-15);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncSegmentParams, SpacingCountsPiecesByArcLength) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  struct Row {
    double length;
    std::vector<double> want;
  };
  // Spacing 10: length 25 gives three pieces, 9.99 a single one.
  for (const Row& row : {Row{25.0, {1.0 / 3.0, 2.0 / 3.0}}, Row{9.99, {}}, Row{40.0, {0.2, 0.4, 0.6, 0.8}}}) {
    SCOPED_TRACE(row.length);
    KorDMObject* line = objects.add(seg_line(row.length));
    SegParams out;
    EXPECT_EQ(compute_segment_parameters(line, KorArray<Kor3dPoint>(), true, false, false, -1, 10.0, out.list),
              !row.want.empty());
    seg_expect_values(out.curve_values(), row.want);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncSegmentParams, InsertionAtPoints) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineCurve* curve = seg_wave_curve();
  const Kor3dPoint inner = curve->position(0.4);
  const Kor3dPoint at_break = curve->position(0.5 + 1e-7);
  const Kor3dPoint near_end = curve->position(1.0 - 1e-9);
  KorDMObject* wave = objects.add(curve);
  struct Row {
    const char* name;
    Kor3dPoint point;
    bool split;
    int count;
    std::vector<double> want;
  };
  const Row rows[] = {
      {"inner point", inner, false, 0, {0.4}},
      {"next to a break, no split", at_break, false, 0, {}},
      {"next to a break, split", at_break, true, 0, {0.5 + 1e-7}},
      {"next to the end, split", near_end, true, 0, {}},
      // The point picks its break segment [0.25, 0.5], divided into three.
      {"segment by count", inner, false, 3, {0.25 + 0.25 / 3.0, 0.25 + 0.5 / 3.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SegParams out;
    EXPECT_EQ(
        compute_segment_parameters(wave, seg_points({row.point}), true, row.split, false, row.count, 0.0, out.list),
        !row.want.empty());
    const std::vector<double> got = out.curve_values();
    ASSERT_EQ(got.size(), row.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], row.want[i], 1e-8);
  }
  {
    // A Bezier line keeps its whole range as the segment.
    KorDMObject* line = objects.add(seg_line(9.0));
    SegParams out;
    EXPECT_TRUE(
        compute_segment_parameters(line, seg_points({Kor3dPoint(2, 1, 0)}), true, false, false, 3, 0.0, out.list));
    seg_expect_values(out.curve_values(), {1.0 / 3.0, 2.0 / 3.0});
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncSegmentParams, PolygonModeProjectsEveryPoint) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorDMObject* polygon = objects.add(seg_polygon(5));
  const auto* geometry = dynamic_cast<const KorCgPolygon*>(polygon->get_working_entity());
  const Kor3dPoint a = geometry->position(2.25);
  const Kor3dPoint b = geometry->position(0.5);
  SegParams out;
  EXPECT_TRUE(compute_segment_parameters(polygon, seg_points({a, b}), false, false, true, 0, 0.0, out.list));
  const std::vector<double> got = out.curve_values();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0], 2.25, 1e-6);
  EXPECT_NEAR(got[1], 0.5, 1e-6);
  // The parameters land on the points they came from.
  Kor3dPoint at;
  ASSERT_TRUE(out.list[0]->evaluate(*geometry, at));
  EXPECT_LT(at.distance(a), 1e-6);
  // With no points polygon mode still succeeds on a polygon.
  SegParams none;
  EXPECT_TRUE(compute_segment_parameters(polygon, KorArray<Kor3dPoint>(), false, false, true, 0, 0.0, none.list));
  EXPECT_EQ(none.list.size(), 0u);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncSegmentParams, RemovalPicksInnerBreaks) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineCurve* curve = seg_wave_curve();
  const Kor3dPoint near_half = curve->position(0.52) + Kor3dVector(0, 0.01, 0);
  const Kor3dPoint from = curve->position(0.2);
  const Kor3dPoint to = curve->position(0.8);
  KorDMObject* wave = objects.add(curve);
  KorDMObject* polygon = objects.add(seg_polygon(6));
  KorDMObject* bezier = objects.add(seg_line(5.0));
  struct Row {
    const char* name;
    KorDMObject* object;
    KorArray<Kor3dPoint> points;
    std::vector<double> want;
  };
  const Row rows[] = {
      {"spline, one point", wave, seg_points({near_half}), {0.5}},
      {"spline, range", wave, seg_points({to, from}), {0.25, 0.5, 0.75}},
      {"polygon, one point", polygon, seg_points({Kor3dPoint(3.1, 1.9, 0)}), {3.0}},
      {"polygon, range", polygon, seg_points({Kor3dPoint(0.4, 0, 0), Kor3dPoint(2.5, 1.25, 0)}), {1.0, 2.0}},
      {"bezier", bezier, seg_points({Kor3dPoint(2, 0, 0)}), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SegParams out;
    EXPECT_EQ(compute_segment_parameters(row.object, row.points, false, false, false, 0, 0.0, out.list),
              !row.want.empty());
    seg_expect_values(out.curve_values(), row.want);
  }
  {
    // Three points do not describe a removal.
    SegParams out;
    EXPECT_FALSE(
        compute_segment_parameters(wave, seg_points({from, to, near_half}), false, false, false, 0, 0.0, out.list));
    EXPECT_TRUE(recorder.contains(kSegStem, 1815));
  }
}

TEST(KorDMFuncSegmentParams, SurfaceInsertionAndRemoval) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineSurface* geometry = seg_surface();
  // Points on the v-min edge, at a corner, and beside the surface off an inner break.
  const Kor3dPoint on_edge = geometry->position(KorUVPar(0.5, 0.0)) + Kor3dVector(0, -0.5, 0);
  const Kor3dPoint corner = geometry->position(KorUVPar(1.0, 1.0)) + Kor3dVector(0.3, 0.3, 0);
  const Kor3dPoint inner_break = geometry->position(KorUVPar(1.0 / 3.0, 2.0 / 3.0));
  KorDMObject* surface = objects.add(geometry);
  {
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(surface, seg_points({on_edge}), true, false, false, 0, 0.0, out.list));
    const std::vector<KorUVPar> uvs = out.uvs();
    ASSERT_EQ(uvs.size(), 1u);
    EXPECT_NEAR(uvs[0].u(), 0.5, 1e-6);
    EXPECT_EQ(uvs[0].v(), 0.0);
  }
  {
    SegParams out;
    EXPECT_FALSE(compute_segment_parameters(surface, seg_points({corner}), true, true, false, 0, 0.0, out.list));
  }
  {
    // On the v-min edge with a count: the break segment [1/3, 2/3] in u divided in two.
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(surface, seg_points({on_edge}), true, false, false, 2, 0.0, out.list));
    const std::vector<KorUVPar> uvs = out.uvs();
    ASSERT_EQ(uvs.size(), 1u);
    EXPECT_NEAR(uvs[0].u(), 0.5, 1e-12);
    EXPECT_EQ(uvs[0].v(), 0.0);
  }
  {
    // Uniform subdivision: each of three u and three v segments in two.
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(surface, KorArray<Kor3dPoint>(), true, false, false, 2, 0.0, out.list));
    const std::vector<KorUVPar> uvs = out.uvs();
    ASSERT_EQ(uvs.size(), 6u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(uvs[k].u(), (k + 0.5) / 3.0, 1e-12);
      EXPECT_NEAR(uvs[3 + k].v(), (k + 0.5) / 3.0, 1e-12);
    }
  }
  {
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(surface, seg_points({inner_break}), false, false, false, 0, 0.0, out.list));
    const std::vector<KorUVPar> uvs = out.uvs();
    ASSERT_EQ(uvs.size(), 1u);
    EXPECT_NEAR(uvs[0].u(), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(uvs[0].v(), 2.0 / 3.0, 1e-12);
    // The nearest break pair of a corner point is a corner: nothing.
    SegParams at_corner;
    EXPECT_FALSE(
        compute_segment_parameters(surface, seg_points({corner}), false, false, false, 0, 0.0, at_corner.list));
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncSegmentParams, BadRequestsAreRefused) {
  MoveObjects objects;
  KorDMObject* wave = objects.add(seg_wave_curve());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    KorDMObject* object;
    KorArray<Kor3dPoint> points;
    int count;
    double spacing;
    int line;
  };
  const Row rows[] = {
      {"no object", nullptr, KorArray<Kor3dPoint>(), 2, 0.0, 1550},
      {"count below -1", wave, KorArray<Kor3dPoint>(), -2, 1.0, 1551},
      {"zero spacing", wave, KorArray<Kor3dPoint>(), -1, 0.0, 1551},
      {"NaN spacing", wave, KorArray<Kor3dPoint>(), -1, nan, 1551},
      {"NaN point", wave, seg_points({Kor3dPoint(nan, 0, 0)}), 0, 0.0, 1551},
      {"too many parameters", wave, KorArray<Kor3dPoint>(), 40000, 0.0, 1552},
      {"spacing far too fine", wave, KorArray<Kor3dPoint>(), -1, 1e-12, 1552},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KorAssertionRecorder recorder;
    SegParams out;
    EXPECT_FALSE(
        compute_segment_parameters(row.object, row.points, true, false, false, row.count, row.spacing, out.list));
    EXPECT_EQ(out.list.size(), 0u);
    EXPECT_TRUE(recorder.contains(kSegStem, row.line));
  }
}
