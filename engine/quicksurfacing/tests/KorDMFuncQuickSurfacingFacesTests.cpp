// Tests of quick surfacing's knot normals, faces, fallback face and display.
// The networks are built knot by knot and connection by connection, so that
// each case shows the geometry it needs; pieces, inner lines and outlines
// are checked against the tests' own measure of the polylines.
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorCgBezierCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorDMTestDatabase.h"
#include "KorDMUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"

struct QsFacesTag;

template <>
struct KorDMFuncQuickSurfacingTestAccess<QsFacesTag> {
  using F = KorDMFuncQuickSurfacing;
  static F::Knot* new_knot(F& f) { return f.new_knot(); }
  static void compute_normals(F& f) { f.compute_normals(); }
  static void compute_faces(F& f) { f.compute_faces(); }
  static void create_single_face(F& f, const KorArray<F::Knot*>& knots) { f.create_single_face(knots); }
  static void draw(F& f) { f.draw(); }
  static void set_proj_base(F& f, KorDMProjBase* base) { f.proj_base_ = base; }
};

namespace {

using QsfAccess = KorDMFuncQuickSurfacingTestAccess<QsFacesTag>;
using QsfKnot = KorDMFuncQuickSurfacing::Knot;
using QsfConnection = KorDMFuncQuickSurfacing::Connection;
using QsfFace = KorDMFuncQuickSurfacing::Face;
using QsfLines = std::vector<std::pair<std::string, int>>;

constexpr double kQsfTol = 1e-9;

// A session whose modifier holds the function and a view.
struct QsfScene {
  QsfScene() : control(&db, nullptr, &view, nullptr), modifier(control.get_proj_base(), nullptr, &view, nullptr) {
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
    function.attach_modifier(&modifier);
    KorDMFuncQuickSurfacingParameter p;
    p.object_set = &objects;
    EXPECT_TRUE(function.set_parameter(p));
  }

  QsfKnot* knot(double x, double y, double z = 0.0) {
    QsfKnot* k = QsfAccess::new_knot(function);
    k->point = Kor3dPoint(x, y, z);
    function.knots().append(k);
    return k;
  }
  // A connection from a to b along the polyline a, interior..., b; its end
  // directions follow the polyline's first and last segment. The knot with
  // the lower creation number starts it.
  QsfConnection* link(QsfKnot* a, QsfKnot* b, const KorArray<Kor3dPoint>& interior = {}) {
    KorArray<Kor3dPoint> points;
    points.append(a->point);
    points.append(interior);
    points.append(b->point);
    return link_along(a, b, points);
  }
  QsfConnection* link_along(QsfKnot* a, QsfKnot* b, KorArray<Kor3dPoint> points) {
    if (a->serial > b->serial) {
      std::swap(a, b);
      points.reverse();
    }
    auto* c = new QsfConnection;
    c->start = a;
    c->end = b;
    c->points = points;
    const std::size_t n = points.size();
    const Kor3dVector first = points[1] - points[0], last = points[n - 1] - points[n - 2];
    if (first.length() > 0.0) c->start_dir = Kor3dDirection(first);
    if (last.length() > 0.0) c->end_dir = Kor3dDirection(last);
    KorArray<QsfConnection*>*& list = function.connections()[a];
    if (!list) list = new KorArray<QsfConnection*>;
    list->append(c);
    a->links.append(c);
    b->links.append(c);
    return c;
  }
  // Knots at the points, in this order, joined in a closed chain by straight
  // connections.
  std::vector<QsfKnot*> loop(std::initializer_list<Kor3dPoint> points) {
    std::vector<QsfKnot*> k;
    for (const Kor3dPoint& p : points) k.push_back(knot(p.x(), p.y(), p.z()));
    for (std::size_t i = 0; i < k.size(); ++i) link(k[i], k[(i + 1) % k.size()]);
    return k;
  }
  void normals_and_faces() {
    QsfAccess::compute_normals(function);
    QsfAccess::compute_faces(function);
  }
  std::vector<QsfConnection*> all_connections() {
    std::vector<QsfConnection*> out;
    for (const auto& entry : function.connections())
      for (QsfConnection* c : *entry.second) out.push_back(c);
    return out;
  }

  KorDMTestDatabase db;
  KorDiDraw view;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects{&control, 1, 1};
  KorDMFuncQuickSurfacing function{10.0, 25.0, 0.01, 3, false};
};

double qsf_length(const KorArray<Kor3dPoint>& points) {
  double length = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) length += points[i].distance(points[i - 1]);
  return length;
}

// The point at a share of a polyline's length, walked by the test itself.
Kor3dPoint qsf_point_at(const KorArray<Kor3dPoint>& points, double share) {
  double rest = share * qsf_length(points);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double d = points[i].distance(points[i - 1]);
    if (rest <= d && d > 0.0) return Kor3dPoint::interpolate(points[i - 1], points[i], rest / d);
    rest -= d;
  }
  return points.last();
}

// Points of a circular arc of the xy plane, centre (cx, cy), from angle a0 to
// a1, with `n` segments.
KorArray<Kor3dPoint> qsf_arc(double cx, double cy, double r, double a0, double a1, int n) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + (a1 - a0) * i / n;
    points.append(Kor3dPoint(cx + r * std::cos(a), cy + r * std::sin(a), 0.0));
  }
  return points;
}

void qsf_expect_near(const Kor3dPoint& p, const Kor3dPoint& q, double tol = kQsfTol) {
  EXPECT_LT(p.distance(q), tol) << "(" << p.x() << ", " << p.y() << ", " << p.z() << ") against (" << q.x() << ", "
                                << q.y() << ", " << q.z() << ")";
}

// A grid of (n + 1) x (n + 1) knots of spacing 1 in the xy plane with its
// straight connections (each with a point in the middle).
std::vector<std::vector<QsfKnot*>> qsf_grid(QsfScene& s, int n) {
  std::vector<std::vector<QsfKnot*>> k(n + 1, std::vector<QsfKnot*>(n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) k[i][j] = s.knot(i, j);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      if (i < n) s.link(k[i][j], k[i + 1][j], {Kor3dPoint(i + 0.5, j, 0.0)});
      if (j < n) s.link(k[i][j], k[i][j + 1], {Kor3dPoint(i, j + 0.5, 0.0)});
    }
  return k;
}

// A regular polygon of n sides about the origin, each side with two interior
// points; the side midpoints and their mean.
Kor3dPoint qsf_polygon(QsfScene& s, int n, std::vector<Kor3dPoint>& midpoints) {
  std::vector<QsfKnot*> k;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    k.push_back(s.knot(3.0 * std::cos(a), 3.0 * std::sin(a)));
  }
  Kor3dVector sum;
  for (int i = 0; i < n; ++i) {
    const Kor3dPoint p = k[i]->point, q = k[(i + 1) % n]->point;
    s.link(k[i], k[(i + 1) % n], {Kor3dPoint::interpolate(p, q, 0.2), Kor3dPoint::interpolate(p, q, 0.7)});
    midpoints.push_back(Kor3dPoint::interpolate(p, q, 0.5));
    sum += midpoints.back().vector() / n;
  }
  return Kor3dPoint(sum);
}

// A lens of two arcs of radius 10 between (-6, 0) and (6, 0), bulging up and
// down; both arcs run from the left knot to the right one.
void qsf_lens(QsfScene& s, KorArray<Kor3dPoint>& upper, KorArray<Kor3dPoint>& lower) {
  QsfKnot* a = s.knot(-6, 0);
  QsfKnot* b = s.knot(6, 0);
  const double half = std::asin(0.6);
  upper = qsf_arc(0, -8, 10, std::numbers::pi / 2 + half, std::numbers::pi / 2 - half, 24);
  lower = qsf_arc(0, 8, 10, -std::numbers::pi / 2 - half, -std::numbers::pi / 2 + half, 24);
  s.link_along(a, b, upper);
  s.link_along(a, b, lower);
}

}  // namespace

// ---- knot normals -------------------------------------------------------------------------------

TEST(KorDMFuncQuickSurfacingNormals, ACylinderGridGetsRadialNormalsOrientedAlike) {
  KorAssertionRecorder recorder;
  QsfScene s;
  // Knots on a cylinder of radius 5 about the x axis: rings at x = 0, 2, 4,
  // each of six knots 30 degrees apart, joined along x and around (arcs).
  const double r = 5.0;
  const double step = std::numbers::pi / 6.0;
  std::vector<std::vector<QsfKnot*>> k(3, std::vector<QsfKnot*>(6));
  auto ring_point = [&](double x, double a) { return Kor3dPoint(x, r * std::cos(a), r * std::sin(a)); };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 6; ++j) {
      const Kor3dPoint p = ring_point(2.0 * i, j * step);
      k[i][j] = s.knot(p.x(), p.y(), p.z());
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 6; ++j) {
      if (i < 2) s.link(k[i][j], k[i + 1][j]);
      if (j < 5) {
        KorArray<Kor3dPoint> interior;
        for (int m = 1; m < 8; ++m) interior.append(ring_point(2.0 * i, (j + m / 8.0) * step));
        s.link(k[i][j], k[i][j + 1], interior);
      }
    }
  QsfAccess::compute_normals(s.function);

  double sign = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 6; ++j) {
      const Kor3dVector radial(0.0, std::cos(j * step), std::sin(j * step));
      const double along = k[i][j]->normal % radial;
      EXPECT_GT(std::fabs(along), 0.999) << "knot " << i << ", " << j;
      if (sign == 0.0) sign = along;
      EXPECT_GT(along * sign, 0.0) << "knot " << i << ", " << j << " is oriented against the others";
      EXPECT_EQ(k[i][j]->group, nullptr);
    }
  for (const QsfConnection* c : s.all_connections()) EXPECT_TRUE(c->consistent);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncQuickSurfacingNormals, ALoneLinkGivesTheZNormalAndTwoSeparatePartsAreReported) {
  KorAssertionRecorder recorder;
  QsfScene s;
  // Part one: a triangle in the plane z = 0 with a dangling connection (its
  // free knot comes first, so the orientation spreads away from it); part
  // two: a triangle standing in the plane x = 10.
  QsfKnot* dangling = s.knot(-1, -1, 1);
  const std::vector<QsfKnot*> t1 = s.loop({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
  s.link(t1[0], dangling);
  const std::vector<QsfKnot*> t2 = s.loop({{10, 0, 0}, {10, 4, 0}, {10, 0, 3}});
  QsfKnot *b = t1[1], *c = t1[2], *d = t2[0], *e = t2[1], *f = t2[2];
  QsfAccess::compute_normals(s.function);

  EXPECT_EQ(dangling->normal, Kor3dDirection::z_dir());
  EXPECT_EQ(recorder.stems_and_lines(), (QsfLines{{"kordmfuncquicksurfacing", 2315},
                                                  {"kordmfuncquicksurfacing", 2328},
                                                  {"kordmfuncquicksurfacing", 2392}}));
  // Each part keeps one orientation of its own plane.
  for (QsfKnot* k : {b, c}) EXPECT_NEAR(k->normal % Kor3dVector(0, 0, 1), b->normal % Kor3dVector(0, 0, 1), 1e-9);
  EXPECT_NEAR(std::fabs(b->normal.z()), 1.0, 1e-9);
  for (QsfKnot* k : {e, f}) EXPECT_NEAR(k->normal.x(), d->normal.x(), 1e-9);
  EXPECT_NEAR(std::fabs(d->normal.x()), 1.0, 1e-9);
  for (const QsfConnection* conn : s.all_connections()) EXPECT_TRUE(conn->consistent);
}

TEST(KorDMFuncQuickSurfacingNormals, AHalfTwistedRingKeepsTheTreeOrientationAndMarksWhereItFlips) {
  KorAssertionRecorder recorder;
  QsfScene s;
  // A strip of 16 rungs around a circle of radius 10, turning half a turn
  // about its centre line on the way round: no orientation of its normals
  // closes. Rails run along both edges; the last ones cross to the other edge.
  constexpr int kRungs = 16;
  auto strip = [](double a, double across) {
    const double r = 10.0 + across * std::cos(0.5 * a);
    return Kor3dPoint(r * std::cos(a), r * std::sin(a), across * std::sin(0.5 * a));
  };
  std::vector<std::pair<QsfKnot*, QsfKnot*>> rungs;
  for (int k = 0; k < kRungs; ++k) {
    const double a = 2.0 * std::numbers::pi * k / kRungs;
    const Kor3dPoint p = strip(a, 1.5), q = strip(a, -1.5);
    rungs.emplace_back(s.knot(p.x(), p.y(), p.z()), s.knot(q.x(), q.y(), q.z()));
  }
  for (int k = 0; k < kRungs; ++k) {
    s.link(rungs[k].first, rungs[k].second);
    const auto& next = rungs[(k + 1) % kRungs];
    s.link(rungs[k].first, k + 1 < kRungs ? next.first : next.second);
    s.link(rungs[k].second, k + 1 < kRungs ? next.second : next.first);
  }
  QsfAccess::compute_normals(s.function);

  // The network is one part; the cycle that cannot close is marked: a
  // connection is consistent exactly when the normals at its ends point alike.
  int inconsistent = 0;
  for (const QsfConnection* c : s.all_connections()) {
    const double alike = c->start->normal % c->end->normal;
    EXPECT_GT(std::fabs(alike), 0.5);
    EXPECT_EQ(c->consistent, alike > 0.0);
    inconsistent += c->consistent ? 0 : 1;
  }
  EXPECT_GT(inconsistent, 0);
  bool flipped_reported = false;
  for (const auto& report : recorder.stems_and_lines()) {
    EXPECT_EQ(report, std::make_pair(std::string("kordmfuncquicksurfacing"), 2370));
    flipped_reported = flipped_reported || report.second == 2370;
  }
  EXPECT_TRUE(flipped_reported);
}

// ---- faces --------------------------------------------------------------------------------------

TEST(KorDMFuncQuickSurfacingFaces, ATwoByTwoGridGivesFourCellsAndNoOuterFace) {
  KorAssertionRecorder recorder;
  QsfScene s;
  qsf_grid(s, 2);
  s.normals_and_faces();

  ASSERT_EQ(s.function.faces().size(), 4u);
  std::vector<Kor3dPoint> centres;
  for (const QsfFace* face : s.function.faces()) {
    ASSERT_EQ(face->sides.size(), 4u);
    ASSERT_EQ(face->piece_points.size(), 4u);
    EXPECT_TRUE(face->inner_points.empty());
    Kor3dVector sum;
    for (std::size_t p = 0; p < 4; ++p) {
      const KorArray<Kor3dPoint>& piece = face->piece_points[p];
      EXPECT_NEAR(qsf_length(piece), 1.0, kQsfTol);
      EXPECT_NEAR(piece.first().distance(piece.last()), 1.0, kQsfTol);
      // Consecutive pieces meet at the corners.
      qsf_expect_near(piece.last(), face->piece_points[(p + 1) % 4].first());
      sum += piece.first().vector();
      ASSERT_EQ(face->piece_pars[p].size(), piece.size());
      EXPECT_EQ(face->piece_pars[p].first(), 0.0);
      EXPECT_EQ(face->piece_pars[p].last(), 1.0);
      EXPECT_EQ(face->side_pars[p].size(), 2u);
    }
    centres.push_back(Kor3dPoint(sum * 0.25));
  }
  for (const Kor3dPoint& cell :
       {Kor3dPoint(0.5, 0.5, 0), Kor3dPoint(1.5, 0.5, 0), Kor3dPoint(0.5, 1.5, 0), Kor3dPoint(1.5, 1.5, 0)}) {
    int found = 0;
    for (const Kor3dPoint& c : centres) found += c.distance(cell) < kQsfTol;
    EXPECT_EQ(found, 1) << "cell at " << cell.x() << ", " << cell.y();
  }
  // The four inner connections carry two faces, the eight outer ones one.
  for (const QsfConnection* c : s.all_connections()) {
    const Kor3dPoint mid = c->points[1];
    const bool outer = mid.x() == 0.0 || mid.x() == 2.0 || mid.y() == 0.0 || mid.y() == 2.0;
    EXPECT_NE(c->face1, nullptr);
    EXPECT_EQ(c->face2 == nullptr, outer);
    EXPECT_NE(c->face1, c->face2);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncQuickSurfacingFaces, LinkFlagsLeftSetByAnEarlierWalkAreClearedFirst) {
  KorAssertionRecorder recorder;
  QsfScene s;
  const std::vector<QsfKnot*> k = s.loop({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
  QsfAccess::compute_normals(s.function);
  for (QsfKnot* knot : k) knot->link_used = KorArray<bool>(knot->links.size(), true);
  QsfAccess::compute_faces(s.function);
  ASSERT_EQ(s.function.faces().size(), 1u);
  EXPECT_EQ(s.function.faces()[0]->sides.size(), 3u);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncQuickSurfacingFaces, AStartInTheMiddleOfASideIsMergedIntoOneSide) {
  KorAssertionRecorder recorder;
  QsfScene s;
  // The first knot lies in the middle of the square's lower side, so every
  // walk starts there.
  const QsfKnot* m = s.loop({{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}})[0];
  s.normals_and_faces();

  ASSERT_EQ(s.function.faces().size(), 1u);
  const QsfFace* face = s.function.faces()[0];
  ASSERT_EQ(face->sides.size(), 4u);
  // The merged side comes first: two connections, the knot m half way.
  ASSERT_EQ(face->sides[0]->size(), 2u);
  ASSERT_EQ(face->side_pars[0].size(), 3u);
  EXPECT_NEAR(face->side_pars[0][1], 0.5, kQsfTol);
  EXPECT_EQ(face->side_pars[0][2], 1.0);
  EXPECT_NEAR(qsf_length(face->piece_points[0]), 2.0, kQsfTol);
  EXPECT_TRUE(face->piece_points[0].contains(m->point));
  EXPECT_TRUE(recorder.empty());
}

struct QsfPolygonCase {
  const char* name;
  int sides;
};

class KorDMFuncQuickSurfacingPolygonFaces : public ::testing::TestWithParam<QsfPolygonCase> {};

// A regular polygon of n sides (each with two interior points) gives 2n
// half-side pieces and n inner lines from the side midpoints to their mean.
TEST_P(KorDMFuncQuickSurfacingPolygonFaces, HalvesEverySideAndJoinsTheMidpointsToTheirMean) {
  KorAssertionRecorder recorder;
  QsfScene s;
  const int n = GetParam().sides;
  std::vector<Kor3dPoint> midpoints;
  const Kor3dPoint centre = qsf_polygon(s, n, midpoints);
  const double side = midpoints[0].distance(midpoints[1]) / std::cos(std::numbers::pi / n);
  s.normals_and_faces();

  ASSERT_EQ(s.function.faces().size(), 1u);
  const QsfFace* face = s.function.faces()[0];
  ASSERT_EQ(face->sides.size(), static_cast<std::size_t>(n));
  ASSERT_EQ(face->piece_points.size(), static_cast<std::size_t>(2 * n));
  ASSERT_EQ(face->inner_points.size(), static_cast<std::size_t>(n));
  ASSERT_EQ(face->piece_pars.size(), face->piece_points.size());
  ASSERT_EQ(face->inner_pars.size(), face->inner_points.size());
  for (int p = 0; p < 2 * n; ++p) {
    const KorArray<Kor3dPoint>& piece = face->piece_points[p];
    EXPECT_NEAR(qsf_length(piece), 0.5 * side, kQsfTol) << "piece " << p;
    qsf_expect_near(piece.last(), face->piece_points[(p + 1) % (2 * n)].first());
  }
  for (int i = 0; i < n; ++i) {
    const KorArray<Kor3dPoint>& line = face->inner_points[i];
    ASSERT_EQ(line.size(), 2u);
    // Line i starts where the second half of side i begins: a side midpoint.
    qsf_expect_near(line.first(), face->piece_points[2 * i + 1].first());
    int found = 0;
    for (const Kor3dPoint& m : midpoints) found += m.distance(line.first()) < kQsfTol;
    EXPECT_EQ(found, 1);
    qsf_expect_near(line.last(), centre);
    EXPECT_EQ(face->inner_pars[i].last(), 1.0);
  }
  EXPECT_TRUE(recorder.empty());
}

INSTANTIATE_TEST_SUITE_P(Polygons, KorDMFuncQuickSurfacingPolygonFaces,
                         ::testing::Values(QsfPolygonCase{"Triangle", 3}, QsfPolygonCase{"Pentagon", 5},
                                           QsfPolygonCase{"Hexagon", 6}),
                         [](const ::testing::TestParamInfo<QsfPolygonCase>& info) { return info.param.name; });

TEST(KorDMFuncQuickSurfacingFaces, ALensGivesSixThirdsAndFiveInnerLines) {
  KorAssertionRecorder recorder;
  QsfScene s;
  KorArray<Kor3dPoint> upper, lower;
  qsf_lens(s, upper, lower);
  s.normals_and_faces();

  ASSERT_EQ(s.function.faces().size(), 1u);
  const QsfFace* face = s.function.faces()[0];
  ASSERT_EQ(face->sides.size(), 2u);
  ASSERT_EQ(face->piece_points.size(), 6u);
  ASSERT_EQ(face->inner_points.size(), 5u);
  const double third = qsf_length(upper) / 3.0;
  for (std::size_t p = 0; p < 6; ++p) EXPECT_NEAR(qsf_length(face->piece_points[p]), third, 1e-9) << "piece " << p;

  // a1, a2 at one and two thirds of side 0; b1, b2 likewise along side 1.
  const KorArray<Kor3dPoint> side0 = face->sides[0]->first()->points;
  const bool side0_upper = side0[12].y() > 0.0;
  KorArray<Kor3dPoint> walk0 = side0_upper ? upper : lower;
  KorArray<Kor3dPoint> walk1 = side0_upper ? lower : upper;
  if (face->side_reversed[0]->first())
    walk0.reverse();
  else
    walk1.reverse();
  const Kor3dPoint a1 = qsf_point_at(walk0, 1.0 / 3.0), a2 = qsf_point_at(walk0, 2.0 / 3.0);
  const Kor3dPoint b1 = qsf_point_at(walk1, 1.0 / 3.0), b2 = qsf_point_at(walk1, 2.0 / 3.0);
  qsf_expect_near(face->piece_points[1].first(), a1);
  qsf_expect_near(face->piece_points[1].last(), a2);
  qsf_expect_near(face->piece_points[4].first(), b1);
  qsf_expect_near(face->piece_points[4].last(), b2);
  // The interior points lie 30 and 70 percent of the way from mid(a1, b2) to mid(a2, b1).
  const Kor3dPoint m1 = Kor3dPoint::interpolate(a1, b2, 0.5), m2 = Kor3dPoint::interpolate(a2, b1, 0.5);
  const Kor3dPoint q0 = Kor3dPoint::interpolate(m1, m2, 0.3), q1 = Kor3dPoint::interpolate(m1, m2, 0.7);
  const Kor3dPoint expected[5][2] = {{a1, q0}, {a2, q1}, {b1, q1}, {b2, q0}, {q0, q1}};
  for (std::size_t i = 0; i < 5; ++i) {
    ASSERT_EQ(face->inner_points[i].size(), 2u);
    qsf_expect_near(face->inner_points[i].first(), expected[i][0]);
    qsf_expect_near(face->inner_points[i].last(), expected[i][1]);
  }
  EXPECT_TRUE(recorder.empty());
}

struct QsfUnprojectedCase {
  const char* name;
  int sides;  // 2: the lens; else a regular polygon
  QsfLines reports;
};

class KorDMFuncQuickSurfacingUnprojected : public ::testing::TestWithParam<QsfUnprojectedCase> {};

// With a projection base that hits nothing, the interior points and the
// centre stay where they were built, with a report for each.
TEST_P(KorDMFuncQuickSurfacingUnprojected, InteriorPointsThatCannotBeProjectedStayWithAReport) {
  KorAssertionRecorder recorder;
  QsfScene s;
  QsfAccess::set_proj_base(s.function, s.modifier.get_proj_base());
  std::vector<Kor3dPoint> midpoints;
  KorArray<Kor3dPoint> upper, lower;
  Kor3dPoint centre;
  if (GetParam().sides == 2)
    qsf_lens(s, upper, lower);
  else
    centre = qsf_polygon(s, GetParam().sides, midpoints);
  s.normals_and_faces();
  ASSERT_EQ(s.function.faces().size(), 1u);
  const QsfFace* face = s.function.faces()[0];
  if (GetParam().sides == 2) {
    // The interior points keep their mix of the thirds' ends.
    const Kor3dPoint a1 = face->piece_points[1].first(), a2 = face->piece_points[1].last();
    const Kor3dPoint b1 = face->piece_points[4].first(), b2 = face->piece_points[4].last();
    qsf_expect_near(face->inner_points[4].first(),
                    Kor3dPoint(0.35 * a1.vector() + 0.15 * a2.vector() + 0.15 * b1.vector() + 0.35 * b2.vector()));
    qsf_expect_near(face->inner_points[4].last(),
                    Kor3dPoint(0.15 * a1.vector() + 0.35 * a2.vector() + 0.35 * b1.vector() + 0.15 * b2.vector()));
  } else {
    for (const KorArray<Kor3dPoint>& line : face->inner_points) qsf_expect_near(line.last(), centre);
  }
  EXPECT_EQ(recorder.stems_and_lines(), GetParam().reports);
}

INSTANTIATE_TEST_SUITE_P(Faces, KorDMFuncQuickSurfacingUnprojected,
                         ::testing::Values(
                             QsfUnprojectedCase{
                                 "Lens", 2, {{"kordmfuncquicksurfacing", 2678}, {"kordmfuncquicksurfacing", 2678}}},
                             QsfUnprojectedCase{"Triangle", 3, {{"kordmfuncquicksurfacing", 2716}}},
                             QsfUnprojectedCase{"Pentagon", 5, {{"kordmfuncquicksurfacing", 2716}}}),
                         [](const ::testing::TestParamInfo<QsfUnprojectedCase>& info) { return info.param.name; });

TEST(KorDMFuncQuickSurfacingFaces, ALoopWithoutCornersGetsOneSideAndNoPieces) {
  KorAssertionRecorder recorder;
  QsfScene s;
  // A circle of two half circles: the turns at both knots are 0.
  QsfKnot* a = s.knot(10, 0);
  QsfKnot* b = s.knot(-10, 0);
  s.link_along(a, b, qsf_arc(0, 0, 10, 0.0, std::numbers::pi, 36));
  s.link_along(a, b, qsf_arc(0, 0, 10, 2.0 * std::numbers::pi, std::numbers::pi, 36));
  s.normals_and_faces();

  ASSERT_FALSE(s.function.faces().empty());
  for (const QsfFace* face : s.function.faces()) {
    EXPECT_EQ(face->sides.size(), 1u);
    EXPECT_EQ(face->sides[0]->size(), 2u);
    EXPECT_TRUE(face->piece_points.empty());
    EXPECT_TRUE(face->inner_points.empty());
  }
  for (const QsfConnection* c : s.all_connections()) EXPECT_EQ(c->face1, nullptr);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncQuickSurfacingFaces, AWalkAlongAnInconsistentConnectionIsDroppedWithAReport) {
  KorAssertionRecorder recorder;
  QsfScene s;
  s.loop({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
  QsfAccess::compute_normals(s.function);
  s.all_connections()[1]->consistent = false;
  QsfAccess::compute_faces(s.function);

  EXPECT_TRUE(s.function.faces().empty());
  EXPECT_TRUE(recorder.contains("kordmfuncquicksurfacing", 2497));
  for (const QsfConnection* conn : s.all_connections()) EXPECT_EQ(conn->face1, nullptr);
}

TEST(KorDMFuncQuickSurfacingFaces, AConnectionThatAlreadyBoundsTwoFacesIsReportedAndKeepsThem) {
  KorAssertionRecorder recorder;
  QsfScene s;
  s.loop({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
  QsfAccess::compute_normals(s.function);
  // One connection already lies between two faces (held by the test).
  QsfFace left, right;
  QsfConnection* taken = s.all_connections()[1];
  taken->face1 = &left;
  taken->face2 = &right;
  QsfAccess::compute_faces(s.function);

  // The triangle is still traced and cut; the taken connection is reported
  // and stays between its two faces, the others bound the new face.
  ASSERT_EQ(s.function.faces().size(), 1u);
  const QsfFace* face = s.function.faces()[0];
  EXPECT_EQ(recorder.stems_and_lines(), (QsfLines{{"kordmfuncquicksurfacing", 2595}}));
  EXPECT_EQ(taken->face1, &left);
  EXPECT_EQ(taken->face2, &right);
  for (const QsfConnection* conn : s.all_connections()) {
    if (conn != taken) {
      EXPECT_TRUE(conn->face1 == face || conn->face2 == face);
    }
  }
  EXPECT_EQ(face->piece_points.size(), 6u);
  taken->face1 = taken->face2 = nullptr;
}

TEST(KorDMFuncQuickSurfacingFaces, ASideOfZeroLengthDropsTheFaceWithNoPiecesLeft) {
  KorAssertionRecorder recorder;
  QsfScene s;
  // A square whose upper side shrank to a point: its two upper corners
  // coincide, while the connection directions still turn as in a square.
  QsfKnot* a = s.knot(0, 0);
  QsfKnot* b = s.knot(2, 0);
  QsfKnot* c = s.knot(1, 2);
  QsfKnot* d = s.knot(1, 2);
  s.link(a, b);
  QsfConnection* bc = s.link(b, c);
  QsfConnection* cd = s.link(c, d);
  QsfConnection* da = s.link(d, a);
  bc->end_dir = Kor3dDirection(0, 1, 0);
  cd->start_dir = cd->end_dir = Kor3dDirection(-1, 0, 0);
  da->start_dir = Kor3dDirection(0, -1, 0);
  // Oriented by hand: the degenerate corner gives the orientation step nothing to go by.
  for (QsfKnot* k : {a, b, c, d}) k->normal = Kor3dDirection::z_dir();
  for (QsfConnection* conn : s.all_connections()) conn->consistent = true;
  QsfAccess::compute_faces(s.function);

  EXPECT_TRUE(s.function.faces().empty());
  EXPECT_EQ(recorder.stems_and_lines(), (QsfLines{{"kordmfuncquicksurfacing", 2643}}));
  for (const QsfConnection* conn : s.all_connections()) {
    EXPECT_EQ(conn->face1, nullptr);
    EXPECT_EQ(conn->face2, nullptr);
  }
}

// ---- the fallback face --------------------------------------------------------------------------

TEST(KorDMFuncQuickSurfacingSingleFace, FourLinkedCornersGiveFourPiecesAndATrackedBilinearSurface) {
  KorAssertionRecorder recorder;
  QsfScene s;
  QsfKnot* k0 = s.knot(0, 0, 0);
  QsfKnot* k1 = s.knot(3, 0, 1);
  QsfKnot* k2 = s.knot(3, 2, 0);
  QsfKnot* k3 = s.knot(0, 2, 2);
  s.link(k0, k1, {Kor3dPoint(1.5, -0.5, 0.5)});
  s.link(k1, k2);
  s.link(k2, k3);
  s.link(k3, k0);
  QsfAccess::create_single_face(s.function, KorArray<QsfKnot*>{k0, k1, k2, k3});

  ASSERT_EQ(s.function.faces().size(), 1u);
  const QsfFace* face = s.function.faces()[0];
  EXPECT_TRUE(face->sides.empty());
  ASSERT_EQ(face->piece_points.size(), 4u);
  const QsfKnot* corners[4] = {k0, k1, k2, k3};
  for (std::size_t i = 0; i < 4; ++i) {
    // Piece i runs from corner i to corner i + 1, whatever way its connection runs.
    EXPECT_EQ(face->piece_points[i].first(), corners[i]->point);
    EXPECT_EQ(face->piece_points[i].last(), corners[(i + 1) % 4]->point);
    EXPECT_EQ(face->piece_pars[i].last(), 1.0);
  }
  ASSERT_EQ(face->surfaces.size(), 1u);
  KorDMObject* object = face->surfaces[0];
  EXPECT_TRUE(s.objects.is_member(object));
  ASSERT_EQ(s.function.get_new_surfaces().size(), 1u);
  EXPECT_EQ(s.function.get_new_surfaces()[0], object);
  const auto* surface = dynamic_cast<const KorCgBezierSurface*>(object->get_working_entity());
  ASSERT_NE(surface, nullptr);
  // Bilinear over the corners: the corners at the parameter corners, the
  // middle at their mean.
  qsf_expect_near(surface->position(KorUVPar(0, 0)), k0->point);
  qsf_expect_near(surface->position(KorUVPar(1, 0)), k1->point);
  qsf_expect_near(surface->position(KorUVPar(1, 1)), k2->point);
  qsf_expect_near(surface->position(KorUVPar(0, 1)), k3->point);
  qsf_expect_near(surface->position(KorUVPar(0.5, 0.5)),
                  Kor3dPoint((k0->point.vector() + k1->point.vector() + k2->point.vector() + k3->point.vector()) / 4));
  EXPECT_TRUE(recorder.empty());
}

struct QsfSingleFaceFault {
  const char* name;
  bool three_corners;  // else four corners not in cycle order
  int line;
};

class KorDMFuncQuickSurfacingSingleFaceFaults : public ::testing::TestWithParam<QsfSingleFaceFault> {};

TEST_P(KorDMFuncQuickSurfacingSingleFaceFaults, LeaveNoFaceAndNoSurface) {
  KorAssertionRecorder recorder;
  QsfScene s;
  const std::vector<QsfKnot*> k = s.loop({{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}});
  const KorArray<QsfKnot*> corners =
      GetParam().three_corners ? KorArray<QsfKnot*>{k[0], k[1], k[2]} : KorArray<QsfKnot*>{k[0], k[2], k[1], k[3]};
  QsfAccess::create_single_face(s.function, corners);
  EXPECT_TRUE(s.function.faces().empty());
  EXPECT_TRUE(s.function.get_new_surfaces().empty());
  EXPECT_EQ(s.objects.n_objects(), 0);
  EXPECT_EQ(recorder.stems_and_lines(), (QsfLines{{"kordmfuncquicksurfacing", GetParam().line}}));
}

INSTANTIATE_TEST_SUITE_P(Faults, KorDMFuncQuickSurfacingSingleFaceFaults,
                         ::testing::Values(QsfSingleFaceFault{"ThreeCorners", true, 3649},
                                           QsfSingleFaceFault{"CornersOutOfCycleOrder", false, 3678}),
                         [](const ::testing::TestParamInfo<QsfSingleFaceFault>& info) { return info.param.name; });

// ---- display ------------------------------------------------------------------------------------

namespace {

// A triangle with an inner knot, its normals and its face, shown at level 2.
struct QsfShowScene : QsfScene {
  QsfShowScene() {
    a = knot(0, 0);
    b = knot(4, 0);
    c = knot(0, 3);
    inner = knot(2, 0);
    inner->inner = true;
    link(a, b, {Kor3dPoint(1, 0, 0), Kor3dPoint(3, 0, 0)});
    link(b, c);
    link(c, a, {Kor3dPoint(0, 1.5, 0)});
    normals_and_faces();
    modifier.set_view_level(2);
  }
  void draw() { QsfAccess::draw(function); }
  const KorDiRecordedItem* item(std::size_t k) { return view.find(function.display_items()[k]); }

  QsfKnot* a = nullptr;
  QsfKnot* b = nullptr;
  QsfKnot* c = nullptr;
  QsfKnot* inner = nullptr;
};

// The looks of the five items: point array (mode) or direction array, and
// the first three appearance fields.
struct QsfShowLook {
  bool directions;
  int mode;
  int appearance[3];
};
constexpr QsfShowLook kQsfShowLooks[5] = {
    {false, 0, {20, 2, 2}}, {true, 0, {20, 1, 2}}, {false, 1, {20, 1, 2}},
    {false, 1, {21, 1, 2}}, {true, 0, {25, 1, 2}},
};

}  // namespace

TEST(KorDMFuncQuickSurfacingDisplay, AtLevelTwoTheFiveItemsShowTheStructure) {
  KorAssertionRecorder recorder;
  QsfShowScene s;
  ASSERT_EQ(s.function.faces().size(), 1u);
  s.draw();
  ASSERT_EQ(s.view.n_items(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    const KorDiRecordedItem* item = s.item(k);
    ASSERT_NE(item, nullptr) << "item " << k;
    const auto* attribute = item->attribute_as<KorDaGaAttrib>();
    ASSERT_NE(attribute, nullptr);
    for (std::size_t f = 0; f < 3; ++f) EXPECT_EQ(attribute->appearance(f), kQsfShowLooks[k].appearance[f]);
    if (kQsfShowLooks[k].directions) {
      const auto* directions = item->content_as<KorDi3dDirectionArrayItem>();
      ASSERT_NE(directions, nullptr) << "item " << k;
      EXPECT_EQ(directions->length(), 0.1);
    } else {
      const auto* points = item->content_as<KorDi3dPointArrayItem>();
      ASSERT_NE(points, nullptr) << "item " << k;
      EXPECT_EQ(points->representation_mode(), kQsfShowLooks[k].mode);
    }
  }

  // 0: every knot, the inner one included.
  const auto* knots = s.item(0)->content_as<KorDi3dPointArrayItem>();
  EXPECT_EQ(std::vector<Kor3dPoint>(knots->points().begin(), knots->points().end()),
            (std::vector<Kor3dPoint>{s.a->point, s.b->point, s.c->point, s.inner->point}));
  // 1: the normals of the knots that are not inner.
  const auto* normals = s.item(1)->content_as<KorDi3dDirectionArrayItem>();
  ASSERT_EQ(normals->n_points(), 3u);
  const QsfKnot* outer[3] = {s.a, s.b, s.c};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(normals->points()[i], outer[i]->point);
    qsf_expect_near(normals->end_point(i), outer[i]->point + outer[i]->normal * 0.1);
  }
  // 2: every segment of every connection as a pair.
  const auto* segments = s.item(2)->content_as<KorDi3dPointArrayItem>();
  std::vector<std::pair<Kor3dPoint, Kor3dPoint>> expected_segments;
  for (const QsfConnection* conn : s.all_connections())
    for (std::size_t i = 1; i < conn->points.size(); ++i)
      expected_segments.emplace_back(conn->points[i - 1], conn->points[i]);
  ASSERT_EQ(segments->n_segments(), expected_segments.size());
  EXPECT_EQ(expected_segments.size(), 6u);
  for (std::size_t i = 0; i < expected_segments.size(); ++i) {
    Kor3dPoint p, q;
    ASSERT_TRUE(segments->segment(i, p, q));
    EXPECT_EQ(p, expected_segments[i].first);
    EXPECT_EQ(q, expected_segments[i].second);
  }
  // 3: the face's boundary points at 90 percent about their mean.
  const QsfFace* face = s.function.faces()[0];
  std::vector<Kor3dPoint> boundary;
  Kor3dVector sum;
  for (const KorArray<Kor3dPoint>& piece : face->piece_points)
    for (const Kor3dPoint& p : piece) {
      boundary.push_back(p);
      sum += p.vector();
    }
  const Kor3dPoint mean(sum / static_cast<double>(boundary.size()));
  const auto* outline = s.item(3)->content_as<KorDi3dPointArrayItem>();
  ASSERT_EQ(outline->n_points(), boundary.size());
  for (std::size_t i = 0; i < boundary.size(); ++i) {
    qsf_expect_near(outline->points()[i], mean + (boundary[i] - mean) * 0.9);
    EXPECT_NEAR(outline->points()[i].distance(mean), 0.9 * boundary[i].distance(mean), kQsfTol);
  }
  // 4: at both ends of every connection, the direction into it.
  const auto* ends = s.item(4)->content_as<KorDi3dDirectionArrayItem>();
  const std::vector<QsfConnection*> conns = s.all_connections();
  ASSERT_EQ(ends->n_points(), 2 * conns.size());
  for (std::size_t i = 0; i < conns.size(); ++i) {
    const QsfConnection* conn = conns[i];
    EXPECT_EQ(ends->points()[2 * i], conn->start->point);
    EXPECT_EQ(ends->points()[2 * i + 1], conn->end->point);
    // Both point from the knot into the connection's polyline.
    EXPECT_GT((ends->end_point(2 * i) - conn->start->point) % (conn->points[1] - conn->points[0]), 0.0);
    EXPECT_GT(
        (ends->end_point(2 * i + 1) - conn->end->point) % (conn->points[conn->points.size() - 2] - conn->points.last()),
        0.0);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncQuickSurfacingDisplay, LevelOneRemovesTheItemsAndLevelTwoBringsThemBackWithTheSameAttributes) {
  KorAssertionRecorder recorder;
  QsfShowScene s;
  s.draw();
  ASSERT_EQ(s.view.n_items(), 5u);
  std::vector<int> numbers, attributes;
  for (std::size_t k = 0; k < 5; ++k) {
    numbers.push_back(s.item(k)->item_number());
    attributes.push_back(s.item(k)->attribute_identity());
  }
  s.modifier.set_view_level(1);
  s.draw();
  EXPECT_EQ(s.view.n_items(), 0u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(s.function.display_items()[k], nullptr);

  s.modifier.set_view_level(2);
  s.draw();
  ASSERT_EQ(s.view.n_items(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NE(s.item(k)->item_number(), numbers[k]);
    EXPECT_EQ(s.item(k)->attribute_identity(), attributes[k]);
  }
  // A redraw updates the items under their keys.
  s.draw();
  EXPECT_EQ(s.view.n_items(), 5u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(s.item(k)->n_updates(), 2);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncQuickSurfacingDisplay, KnotsWithoutConnectionsShowOnlyKnotsAndNormals) {
  KorAssertionRecorder recorder;
  QsfScene s;
  s.knot(0, 0);
  s.knot(1, 1);
  s.modifier.set_view_level(2);
  QsfAccess::draw(s.function);
  EXPECT_EQ(s.view.n_items(), 2u);
  EXPECT_NE(s.function.display_items()[0], nullptr);
  EXPECT_NE(s.function.display_items()[1], nullptr);
  for (std::size_t k = 2; k < 5; ++k) EXPECT_EQ(s.function.display_items()[k], nullptr);
}

TEST(KorDMFuncQuickSurfacingDisplay, AFaceWithoutPiecesIsReportedAndAddsNoOutline) {
  KorAssertionRecorder recorder;
  QsfShowScene s;
  // A second face with one side and no pieces.
  auto* bare = new QsfFace;
  s.function.faces().append(bare);
  s.draw();
  EXPECT_EQ(recorder.stems_and_lines(), (QsfLines{{"kordmfuncquicksurfacing", 4605}}));
  std::size_t boundary = 0;
  for (const KorArray<Kor3dPoint>& piece : s.function.faces()[0]->piece_points) boundary += piece.size();
  EXPECT_EQ(s.item(3)->content_as<KorDi3dPointArrayItem>()->n_points(), boundary);

  // With both faces bare, the outline item leaves the view.
  recorder.clear();
  s.function.faces()[0]->piece_points.set_size(0);
  s.draw();
  EXPECT_EQ(s.function.display_items()[3], nullptr);
  EXPECT_EQ(s.view.n_items(), 4u);
  EXPECT_EQ(recorder.stems_and_lines(),
            (QsfLines{{"kordmfuncquicksurfacing", 4605}, {"kordmfuncquicksurfacing", 4605}}));
}

TEST(KorDMFuncQuickSurfacingDisplay, InvalidDataRemovesEveryItem) {
  KorAssertionRecorder recorder;
  QsfShowScene s;
  s.draw();
  ASSERT_EQ(s.view.n_items(), 5u);
  s.function.delete_object();
  ASSERT_FALSE(s.function.is_valid());
  QsfAccess::draw(s.function);
  EXPECT_EQ(s.view.n_items(), 0u);
}

TEST(KorDMFuncQuickSurfacingDisplay, RefusedViewOperationsAreReportedPerItem) {
  KorAssertionRecorder recorder;
  QsfShowScene s;
  // Every insertion refused: each item reports its insertion and its update.
  s.view.fail_next(KorDiDraw::AddItem, 5);
  s.draw();
  EXPECT_EQ(s.view.n_items(), 0u);
  EXPECT_EQ(recorder.stems_and_lines(), (QsfLines{{"kordmfuncquicksurfacing", 4477},
                                                  {"kordmfuncquicksurfacing", 4479},
                                                  {"kordmfuncquicksurfacing", 4519},
                                                  {"kordmfuncquicksurfacing", 4521},
                                                  {"kordmfuncquicksurfacing", 4568},
                                                  {"kordmfuncquicksurfacing", 4570},
                                                  {"kordmfuncquicksurfacing", 4626},
                                                  {"kordmfuncquicksurfacing", 4628},
                                                  {"kordmfuncquicksurfacing", 4676},
                                                  {"kordmfuncquicksurfacing", 4678}}));
  // Shown, then every update refused: the update lines alone.
  s.draw();
  ASSERT_EQ(s.view.n_items(), 5u);
  recorder.clear();
  s.view.fail_next(KorDiDraw::UpdateItem, 5);
  s.draw();
  EXPECT_EQ(recorder.stems_and_lines(), (QsfLines{{"kordmfuncquicksurfacing", 4479},
                                                  {"kordmfuncquicksurfacing", 4521},
                                                  {"kordmfuncquicksurfacing", 4570},
                                                  {"kordmfuncquicksurfacing", 4628},
                                                  {"kordmfuncquicksurfacing", 4678}}));
}

// ---- through the curve intake -------------------------------------------------------------------

namespace {

KorArray<KorCgEntity*> qsf_lines(const std::vector<std::pair<Kor3dPoint, Kor3dPoint>>& ends) {
  KorArray<KorCgEntity*> lines;
  for (const auto& [a, b] : ends) lines.append(new KorCgBezierCurve({a, b}));
  return lines;
}

// The object set holds exactly the new surfaces, and every surface of a face
// is one of them.
void qsf_expect_tracked(QsfScene& s) {
  const KorArray<KorDMObject*>& surfaces = s.function.get_new_surfaces();
  EXPECT_EQ(static_cast<std::size_t>(s.objects.n_objects()), surfaces.size());
  for (KorDMObject* object : surfaces) EXPECT_TRUE(s.objects.is_member(object));
  for (const QsfFace* face : s.function.faces())
    for (KorDMObject* object : face->surfaces) EXPECT_TRUE(surfaces.contains(object));
}

}  // namespace

TEST(KorDMFuncQuickSurfacingFaces, ACurveGridOfTwoByTwoCellsGivesFourFourSidedFaces) {
  QsfScene s;
  std::vector<std::pair<Kor3dPoint, Kor3dPoint>> ends;
  for (int j = 0; j <= 2; ++j) {
    ends.emplace_back(Kor3dPoint(0, j, 0), Kor3dPoint(2, j, 0));
    ends.emplace_back(Kor3dPoint(j, 0, 0), Kor3dPoint(j, 2, 0));
  }
  s.function.set_selected_curves(qsf_lines(ends));

  ASSERT_EQ(s.function.faces().size(), 4u);
  std::vector<Kor3dPoint> centres;
  for (const QsfFace* face : s.function.faces()) {
    ASSERT_EQ(face->sides.size(), 4u);
    ASSERT_EQ(face->piece_points.size(), 4u);
    Kor3dVector sum;
    for (const KorArray<Kor3dPoint>& piece : face->piece_points) {
      EXPECT_NEAR(qsf_length(piece), 1.0, 1e-6);
      sum += piece.first().vector() * 0.25;
    }
    centres.push_back(Kor3dPoint(sum));
  }
  for (const Kor3dPoint& cell :
       {Kor3dPoint(0.5, 0.5, 0), Kor3dPoint(1.5, 0.5, 0), Kor3dPoint(0.5, 1.5, 0), Kor3dPoint(1.5, 1.5, 0)}) {
    int found = 0;
    for (const Kor3dPoint& c : centres) found += c.distance(cell) < 1e-6;
    EXPECT_EQ(found, 1) << "cell at " << cell.x() << ", " << cell.y();
  }
  qsf_expect_tracked(s);
}

TEST(KorDMFuncQuickSurfacingSingleFace, ANetworkThatFitsNoFallbackIsReportedAndGetsNoFace) {
  KorAssertionRecorder recorder;
  QsfScene s;
  // Three parallel curves: no knot, no loop and no arrangement to close.
  s.function.set_selected_curves(qsf_lines({{Kor3dPoint(0, 0, 0), Kor3dPoint(10, 0, 0)},
                                            {Kor3dPoint(0, 5, 0), Kor3dPoint(10, 5, 0)},
                                            {Kor3dPoint(0, 10, 0), Kor3dPoint(10, 10, 0)}}));
  EXPECT_TRUE(s.function.faces().empty());
  EXPECT_TRUE(s.function.get_new_surfaces().empty());
  EXPECT_EQ(s.objects.n_objects(), 0);
  EXPECT_TRUE(recorder.contains("kordmfuncquicksurfacing", 3259));
}

TEST(KorDMFuncQuickSurfacingSingleFace, TwoCurvesWithoutCrossingGetOneFaceWhoseSurfaceIsTracked) {
  KorAssertionRecorder recorder;
  QsfScene s;
  s.function.set_selected_curves(
      qsf_lines({{Kor3dPoint(0, 0, 0), Kor3dPoint(3, 0, 0)}, {Kor3dPoint(0, 2, 0.5), Kor3dPoint(3, 2, 0.5)}}));
  ASSERT_EQ(s.function.faces().size(), 1u);
  const QsfFace* face = s.function.faces()[0];
  EXPECT_TRUE(face->sides.empty());
  ASSERT_EQ(face->piece_points.size(), 4u);
  // The pieces run around the face: the two curves and the straight sides
  // joining their ends pairwise.
  for (std::size_t i = 0; i < 4; ++i)
    qsf_expect_near(face->piece_points[i].last(), face->piece_points[(i + 1) % 4].first());
  double total = 0.0;
  for (const KorArray<Kor3dPoint>& piece : face->piece_points) total += qsf_length(piece);
  EXPECT_NEAR(total, 3.0 + 3.0 + 2.0 * std::hypot(2.0, 0.5), 1e-9);
  // One surface over the one face: the fitted surface replaces the bilinear one.
  EXPECT_EQ(s.function.get_new_surfaces().size(), 1u);
  qsf_expect_tracked(s);
}
