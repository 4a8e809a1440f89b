// Tests of the quick-surfacing connections: stretches between knots along
// curves and polygons (through inner knots), closed runs without a corner,
// the three fallback networks, the face-walk step and the orientation test
// of the end normals. Points are measured against the curves themselves.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KorAssertionRecorder.h"
#include "QuickSurfacingNetworkTestSupport.h"

namespace {

using Knot = KorDMFuncQuickSurfacing::Knot;
using Connection = KorDMFuncQuickSurfacing::Connection;

constexpr double kQsConnPi = 3.14159265358979323846;

// The common checks of a connection along curves: it runs from the knot that
// comes first to the other, its polyline starts and ends at the knot points
// and lies on the given curves, and its end directions follow the polyline.
void qs_conn_expect_along(const Connection& c, const std::vector<KorDMObject*>& curves) {
  ASSERT_NE(c.start, nullptr);
  ASSERT_NE(c.end, nullptr);
  EXPECT_LT(c.start->serial, c.end->serial);
  ASSERT_GE(c.points.size(), 2u);
  EXPECT_EQ(c.points.first(), c.start->point);
  EXPECT_EQ(c.points.last(), c.end->point);
  for (const Kor3dPoint& p : c.points) {
    double d = 1e9;
    for (KorDMObject* curve : curves) d = std::fmin(d, qs_net_distance(curve, p));
    EXPECT_LT(d, 1e-6);
  }
  const Kor3dVector first = (c.points[1] - c.points[0]).normalized();
  const Kor3dVector last = (c.points.last() - c.points[c.points.size() - 2]).normalized();
  EXPECT_GT(c.start_dir % first, 0.9);
  EXPECT_GT(c.end_dir % last, 0.9);
}

TEST(QsConnections, SquareOfArcsGivesOneConnectionPerSide) {
  // Four cubic arcs bulging outwards: every side is offered from both of its
  // knots and built once.
  QsNetworkScene scene;
  const Kor3dPoint p0(0, 0, 0), p1(10, 0, 0), p2(10, 10, 0), p3(0, 10, 0);
  KorDMObject* sides[4] = {scene.cubic(p0, {3, -2, 0}, {7, -2, 0}, p1), scene.cubic(p1, {12, 3, 0}, {12, 7, 1}, p2),
                           scene.cubic(p2, {7, 12, 0}, {3, 12, 0}, p3), scene.cubic(p3, {-2, 7, 0}, {-2, 3, 0}, p0)};
  scene.network();
  ASSERT_EQ(scene.function.knots().size(), 4u);
  const auto all = QsNetworkAccess::all_connections(scene.function);
  ASSERT_EQ(all.size(), 4u);
  std::set<KorDMObject*> covered;
  for (const Connection* c : all) {
    ASSERT_NE(c->first_curve, nullptr);
    EXPECT_EQ(c->first_curve, c->last_curve);
    covered.insert(c->first_curve);
    qs_conn_expect_along(*c, {c->first_curve});
    // Interior points of the curve's polygon approximation lie between the knots.
    EXPECT_GE(c->points.size(), 3u);
    EXPECT_TRUE(c->start->links.contains(const_cast<Connection*>(c)));
    EXPECT_TRUE(c->end->links.contains(const_cast<Connection*>(c)));
    ASSERT_TRUE(scene.function.connections().contains(c->start));
  }
  EXPECT_EQ(covered, std::set<KorDMObject*>(sides, sides + 4));
  for (const Knot* knot : scene.function.knots()) {
    EXPECT_EQ(knot->links.size(), 2u);
  }
}

TEST(QsConnections, StretchThroughAnInnerKnotFollowsBothCurves) {
  // The bottom side is made of two lines joined straight at (5, 0): one
  // connection from the first to the second.
  QsNetworkScene scene;
  const Kor3dPoint p0(0, 0, 0), m(5, 0, 0), p1(10, 0, 0), p2(10, 10, 0), p3(0, 10, 0);
  KorDMObject* left = scene.line(p0, m);
  KorDMObject* right = scene.line(p1, m);
  scene.line(p1, p2);
  scene.cubic(p2, {7, 12, 0}, {3, 12, 0}, p3);
  scene.line(p3, p0);
  scene.network();
  ASSERT_EQ(scene.function.knots().size(), 5u);
  const auto all = QsNetworkAccess::all_connections(scene.function);
  ASSERT_EQ(all.size(), 4u);
  const Connection* bottom = nullptr;
  for (const Connection* c : all)
    if (c->first_curve == left || c->first_curve == right) bottom = c;
  ASSERT_NE(bottom, nullptr);
  EXPECT_NE(bottom->first_curve, bottom->last_curve);
  EXPECT_TRUE(bottom->last_curve == left || bottom->last_curve == right);
  qs_conn_expect_along(*bottom, {left, right});
  bool through_join = false;
  for (const Kor3dPoint& p : bottom->points)
    if (p.distance(m) < 1e-9) through_join = true;
  EXPECT_TRUE(through_join);
  // The points run monotonically along the side.
  for (std::size_t i = 1; i < bottom->points.size(); ++i) {
    EXPECT_EQ(bottom->points[i].x() > bottom->points[i - 1].x(), bottom->points.last().x() > bottom->points[0].x());
  }
}

struct QsClosedRunCase {
  const char* name;
  Kor3dPoint second_end_handle;  // the inner control point of the lower arc next to (-1, 0)
  std::size_t corners;           // knots that are not inner
};

void PrintTo(const QsClosedRunCase& c, std::ostream* os) {
  *os << c.name;
}

class QsClosedRuns : public testing::TestWithParam<QsClosedRunCase> {};

TEST_P(QsClosedRuns, ClosedRunWithAtMostOneCornerGivesNoConnection) {
  const QsClosedRunCase& c = GetParam();
  QsNetworkScene scene;
  scene.cubic({-1, 0, 0}, {-1, 4.0 / 3, 0}, {1, 4.0 / 3, 0}, {1, 0, 0});
  scene.cubic({1, 0, 0}, {1, -4.0 / 3, 0}, c.second_end_handle, {-1, 0, 0});
  scene.network();
  ASSERT_EQ(scene.function.knots().size(), 2u);
  std::size_t corners = 0;
  for (const Knot* knot : scene.function.knots()) corners += knot->inner ? 0 : 1;
  EXPECT_EQ(corners, c.corners);
  EXPECT_TRUE(scene.function.connections().empty());
  for (const Knot* knot : scene.function.knots()) {
    EXPECT_TRUE(knot->links.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, QsClosedRuns,
                         testing::Values(QsClosedRunCase{"SmoothLoop", {-1, -4.0 / 3, 0}, 0},
                                         QsClosedRunCase{"OneCorner", {-2, -1, 0}, 1}),
                         [](const testing::TestParamInfo<QsClosedRunCase>& info) {
                           return std::string(info.param.name);
                         });

struct QsShapeCase {
  const char* name;
  void (*build)(QsNetworkScene&);
  std::size_t connections;
};

void PrintTo(const QsShapeCase& c, std::ostream* os) {
  *os << c.name;
}

// The four sides of the square with corner (x, y) and side 10.
void qs_conn_square(QsNetworkScene& s, double x, double y) {
  const Kor3dPoint p0(x, y, 0), p1(x + 10, y, 0), p2(x + 10, y + 10, 0), p3(x, y + 10, 0);
  s.line(p0, p1);
  s.line(p1, p2);
  s.line(p2, p3);
  s.line(p3, p0);
}

class QsNetworkShapes : public testing::TestWithParam<QsShapeCase> {};

TEST_P(QsNetworkShapes, EveryStretchBetweenCornersIsOneConnection) {
  const QsShapeCase& c = GetParam();
  QsNetworkScene scene;
  c.build(scene);
  scene.network();
  const auto all = QsNetworkAccess::all_connections(scene.function);
  EXPECT_EQ(all.size(), c.connections);
  for (const Connection* connection : all) qs_conn_expect_along(*connection, scene.objects);
  // Every link of a knot is a connection that starts or ends there.
  for (const Knot* knot : scene.function.knots())
    for (const Connection* link : knot->links) {
      EXPECT_TRUE(link->start == knot || link->end == knot);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QsNetworkShapes,
                         testing::Values(QsShapeCase{"TwoSeparateSquares",
                                                     [](QsNetworkScene& s) {
                                                       qs_conn_square(s, 0, 0);
                                                       qs_conn_square(s, 30, 5);
                                                     },
                                                     8},
                                         QsShapeCase{"SquareWithDiagonal",
                                                     [](QsNetworkScene& s) {
                                                       qs_conn_square(s, 0, 0);
                                                       s.line({0, 0, 0}, {10, 10, 0});
                                                     },
                                                     5},
                                         QsShapeCase{"StarWithoutLoop",
                                                     [](QsNetworkScene& s) {
                                                       s.line({0, 0, 0}, {10, 0, 0});
                                                       s.line({0, 0, 0}, {0, 10, 0});
                                                       s.line({0, 0, 0}, {-7, -7, 0});
                                                     },
                                                     0},
                                         QsShapeCase{"SingleCurve",
                                                     [](QsNetworkScene& s) {
                                                       s.line({0, 0, 0}, {10, 0, 0});
                                                     },
                                                     0}),
                         [](const testing::TestParamInfo<QsShapeCase>& info) { return std::string(info.param.name); });

TEST(QsConnections, PolygonStretchTakesTheVerticesStrictlyBetweenItsKnots) {
  // Knots on vertex 1 and halfway along segment 3: the stretch holds the
  // knot points and vertices 2 and 3 only.
  QsNetworkScene scene;
  KorDMObject* poly = scene.polygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  scene.line({1, -1, 0}, {1, 1, 0});
  scene.line({3.5, -1, 0}, {3.5, 1, 0});
  scene.network(false);
  const auto all = QsNetworkAccess::all_connections(scene.function);
  ASSERT_EQ(all.size(), 1u);
  const Connection& c = *all[0];
  EXPECT_EQ(c.first_curve, poly);
  qs_conn_expect_along(c, {poly});
  std::vector<Kor3dPoint> expected{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3.5, 0, 0}};
  if (c.points.first().x() > 2) expected = {{3.5, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}};
  ASSERT_EQ(c.points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_LT(c.points[i].distance(expected[i]), 1e-9);
  }
}

TEST(QsConnections, PolygonTangentFollowsTheSmoothCurveThroughTheVertices) {
  // A polygon of 36 points on a circle of radius 10 (10 degrees apart): at
  // a vertex its segments turn by 5 degrees either side of the circle's
  // tangent, the fitted tangent follows the circle where the window reaches
  // five vertices to both sides.
  QsNetworkScene scene;
  KorArray<Kor3dPoint> points;
  for (int k = 0; k < 36; ++k) {
    const double a = k * 10.0 * kQsConnPi / 180.0;
    points.append(Kor3dPoint(10 * std::cos(a), 10 * std::sin(a), 0));
  }
  const KorCgPolygon polygon(points);
  const std::pair<int, double> rows[] = {{8, 0.0}, {17, 0.5}, {25, 1.0}, {12, 0.25}};
  for (const auto& [index, fraction] : rows) {
    const double a = (index + fraction) * 10.0 * kQsConnPi / 180.0;
    const Kor3dVector circle_tangent(-std::sin(a), std::cos(a), 0);
    Kor3dDirection dir(0, 0, 1);
    QsNetworkAccess::polygon_tangent(scene.function, &polygon, index, fraction, dir);
    EXPECT_LT(dir.vector().angle(circle_tangent), 1.0 * kQsConnPi / 180.0) << index << " " << fraction;
  }
  // The fit leaves the function's parameters as they were.
  EXPECT_EQ(scene.function.order(), 4);
  EXPECT_EQ(scene.function.rep_type(), 1);
  EXPECT_EQ(scene.function.smoothing_factor(), 0.1);
}

// ---- fallback networks ------------------------------------------------------------------------------------------

// The fallback as the face rebuild runs it: knots without removal, the
// connections, then the fallback network.
bool qs_conn_fallback(QsNetworkScene& scene) {
  scene.network(false);
  return QsNetworkAccess::special_connections(scene.function);
}

// The fallback's one face: four pieces around the four knots, each running
// from one corner to the next along a connection between them.
void qs_conn_expect_single_face(const KorDMFuncQuickSurfacing& f) {
  ASSERT_EQ(f.faces().size(), 1u);
  const KorDMFuncQuickSurfacing::Face& face = *f.faces()[0];
  ASSERT_EQ(face.piece_points.size(), 4u);
  std::vector<const Knot*> corners;
  for (std::size_t i = 0; i < 4; ++i) {
    const KorArray<Kor3dPoint>& piece = face.piece_points[i];
    ASSERT_GE(piece.size(), 2u);
    EXPECT_LT(piece.last().distance(face.piece_points[(i + 1) % 4].first()), 1e-9) << i;
    const Knot* corner = nullptr;
    for (const Knot* knot : f.knots())
      if (knot->point.distance(piece.first()) < 1e-9) corner = knot;
    ASSERT_NE(corner, nullptr) << i;
    corners.push_back(corner);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    const Knot* next = corners[(i + 1) % 4];
    bool linked = false;
    for (const Connection* c : corners[i]->links) linked = linked || c->start == next || c->end == next;
    EXPECT_TRUE(linked) << i;
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(corners[i], corners[j]);
    }
  }
}

// The straight connections of the network, each as the pair of its end points.
std::vector<std::pair<Kor3dPoint, Kor3dPoint>> qs_conn_straight(const KorDMFuncQuickSurfacing& f) {
  std::vector<std::pair<Kor3dPoint, Kor3dPoint>> sides;
  for (const Connection* c : QsNetworkAccess::all_connections(f))
    if (!c->first_curve) sides.emplace_back(c->start->point, c->end->point);
  return sides;
}

bool qs_conn_joins(const std::pair<Kor3dPoint, Kor3dPoint>& side, const Kor3dPoint& a, const Kor3dPoint& b) {
  return (side.first.distance(a) < 1e-9 && side.second.distance(b) < 1e-9) ||
         (side.first.distance(b) < 1e-9 && side.second.distance(a) < 1e-9);
}

class QsFallbackTwoCurves : public testing::TestWithParam<bool> {};

TEST_P(QsFallbackTwoCurves, StraightSidesJoinTheNearerEnds) {
  // Two curves without intersection, the second one either way round: the
  // straight sides join the ends pairwise with the smaller total length.
  QsNetworkScene scene;
  KorDMObject* c1 = scene.cubic({0, 0, 0}, {3, -1, 0}, {7, -1, 0}, {10, 0, 0});
  const bool reversed = GetParam();
  const Kor3dPoint a(0, 5, 0), b(10, 5, 0);
  KorDMObject* c2 = reversed ? scene.line(b, a) : scene.line(a, b);
  ASSERT_TRUE(qs_conn_fallback(scene));
  qs_conn_expect_single_face(scene.function);
  EXPECT_EQ(scene.function.knots().size(), 4u);
  const auto all = QsNetworkAccess::all_connections(scene.function);
  ASSERT_EQ(all.size(), 4u);
  for (const Connection* c : all)
    if (c->first_curve) qs_conn_expect_along(*c, {c1, c2});
  const auto straight = qs_conn_straight(scene.function);
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_TRUE(qs_conn_joins(straight[0], {0, 0, 0}, a) || qs_conn_joins(straight[1], {0, 0, 0}, a));
  EXPECT_TRUE(qs_conn_joins(straight[0], {10, 0, 0}, b) || qs_conn_joins(straight[1], {10, 0, 0}, b));
  for (const Connection* c : all)
    if (!c->first_curve) {
      EXPECT_EQ(c->points.size(), 2u);
    }
  for (const Knot* knot : scene.function.knots()) {
    EXPECT_EQ(knot->links.size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, QsFallbackTwoCurves, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "SecondReversed" : "SameWay");
                         });

TEST(QsConnections, FallbackOfTwoCurvesAtATieJoinsTheFirstStartWithTheSecondEnd) {
  // Both pairings of the ends are equally long: the start of the first curve
  // goes with the end of the second.
  QsNetworkScene scene;
  scene.line({0, 0, 0}, {10, 0, 0});
  scene.line({5, 5, 0}, {5, 15, 0});
  ASSERT_TRUE(qs_conn_fallback(scene));
  qs_conn_expect_single_face(scene.function);
  const auto straight = qs_conn_straight(scene.function);
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_TRUE(qs_conn_joins(straight[0], {0, 0, 0}, {5, 15, 0}) || qs_conn_joins(straight[1], {0, 0, 0}, {5, 15, 0}));
  EXPECT_TRUE(qs_conn_joins(straight[0], {10, 0, 0}, {5, 5, 0}) || qs_conn_joins(straight[1], {10, 0, 0}, {5, 5, 0}));
}

TEST(QsConnections, FallbackOfTwoCrossingCurvesCopiesTheStretchesOntoTheNewSides) {
  QsNetworkScene scene;
  KorDMObject* c1 = scene.cubic({-2, 0, 0}, {2, 2, 0}, {6, 2, 0}, {10, 0, 0});
  KorDMObject* c2 = scene.line({0, -3, 0}, {0, 8, 0});
  ASSERT_TRUE(qs_conn_fallback(scene));
  qs_conn_expect_single_face(scene.function);
  const auto& knots = scene.function.knots();
  ASSERT_EQ(knots.size(), 4u);
  const Knot* k = knots[0];
  ASSERT_EQ(k->curve_pars.size(), 2u);
  const Kor3dPoint n1(10, 0, 0), n2(0, 8, 0);
  const Kor3dPoint m = Kor3dPoint(n1.vector() + n2.vector() - k->point.vector());
  EXPECT_LT(knots[3]->point.distance(m), 1e-12);
  const auto all = QsNetworkAccess::all_connections(scene.function);
  ASSERT_EQ(all.size(), 4u);
  for (const Connection* c : all) {
    ASSERT_EQ(c->points.size() >= 2, true);
    // Every polyline runs from its start knot to its end knot.
    EXPECT_LT(c->points.first().distance(c->start->point), 1e-9);
    EXPECT_LT(c->points.last().distance(c->end->point), 1e-9);
    if (c->first_curve) {
      qs_conn_expect_along(*c, {c1, c2});
      continue;
    }
    // A new side: a copy of the opposite stretch, translated; the side at
    // the far end of c2 copies the stretch along c1.
    const bool along_c1 = c->start->point.distance(n2) < 1e-9 || c->end->point.distance(n2) < 1e-9;
    const Kor3dVector offset = along_c1 ? n2 - k->point : n1 - k->point;
    for (const Kor3dPoint& p : c->points) {
      EXPECT_LT(qs_net_distance(along_c1 ? c1 : c2, p - offset), 1e-6);
    }
    EXPECT_GE(c->points.size(), along_c1 ? 3u : 2u);
  }
}

TEST(QsConnections, FallbackOfOneConnectionClosesTheFaceWithAShiftedCopy) {
  // An arc between two upright lines that it meets at their interiors; the
  // right line reaches as high as the left one, or higher. The closing side
  // is the arc's stretch shifted up by the left line's height at the left end
  // and by the right line's at the right end, in between by a share of both.
  for (const double top : {5.0, 8.0}) {
    SCOPED_TRACE(top);
    QsNetworkScene scene;
    KorDMObject* arc = scene.cubic({0, 0, 0}, {3, 2, 0}, {7, 2, 0}, {10, 0, 0});
    scene.line({0, -2, 0}, {0, 5, 0});
    scene.line({10, -2, 0}, {10, top, 0});
    ASSERT_TRUE(qs_conn_fallback(scene));
    qs_conn_expect_single_face(scene.function);
    ASSERT_EQ(scene.function.knots().size(), 4u);
    const auto all = QsNetworkAccess::all_connections(scene.function);
    ASSERT_EQ(all.size(), 4u);
    const auto straight = qs_conn_straight(scene.function);
    ASSERT_EQ(straight.size(), 1u);
    EXPECT_TRUE(qs_conn_joins(straight[0], {0, 5, 0}, {10, top, 0}));
    const Connection* stretch = nullptr;
    for (const Connection* c : all)
      if (c->first_curve == arc) stretch = c;
    ASSERT_NE(stretch, nullptr);
    for (const Connection* c : all) {
      if (c->first_curve) continue;
      EXPECT_LT(c->points.first().distance(c->start->point), 1e-9);
      EXPECT_LT(c->points.last().distance(c->end->point), 1e-9);
      ASSERT_EQ(c->points.size(), stretch->points.size());
      EXPECT_GE(c->points.size(), 3u);
      // Each point sits straight above a point of the arc's stretch; the lift
      // grows from 5 at the left to the right line's height.
      std::vector<std::pair<double, double>> lifts;
      for (const Kor3dPoint& p : c->points) {
        const Kor3dPoint* below = nullptr;
        for (const Kor3dPoint& q : stretch->points)
          if (std::fabs(q.x() - p.x()) < 1e-9 && std::fabs(q.z() - p.z()) < 1e-9) below = &q;
        ASSERT_NE(below, nullptr) << p.x();
        EXPECT_LT(qs_net_distance(arc, *below), 1e-6);
        lifts.emplace_back(p.x(), p.y() - below->y());
      }
      std::sort(lifts.begin(), lifts.end());
      EXPECT_NEAR(lifts.front().second, 5.0, 1e-9);
      EXPECT_NEAR(lifts.back().second, top, 1e-9);
      for (std::size_t i = 1; i < lifts.size(); ++i) {
        EXPECT_GE(lifts[i].second, lifts[i - 1].second - 1e-12);
      }
      if (top > 5.0) {
        // Inner points take a share of both heights.
        EXPECT_GT(lifts[lifts.size() / 2].second, 5.0 + 1e-6);
        EXPECT_LT(lifts[lifts.size() / 2].second, top - 1e-6);
      }
    }
  }
}

TEST(QsConnections, FallbackRefusesANetworkOfNoCase) {
  // Three curves without a knot fit none of the fallback cases.
  QsNetworkScene scene;
  scene.line({0, 0, 0}, {10, 0, 0});
  scene.line({0, 5, 0}, {10, 5, 0});
  scene.line({0, 10, 0}, {10, 10, 0});
  EXPECT_FALSE(qs_conn_fallback(scene));
  EXPECT_TRUE(scene.function.faces().empty());
  EXPECT_TRUE(scene.function.knots().empty());
  EXPECT_TRUE(scene.function.connections().empty());
}

// ---- face walk and normal orientation ------------------------------------------------------------------------------

// A knot at the origin reached from (-1, 0, 0) along +x, with leaving links
// at the given angles (degrees, counter-clockwise about +z); a link given as
// arriving is stored the other way round.
struct QsWalkCase {
  const char* name;
  std::vector<std::pair<double, bool>> links;  // angle, stored as arriving at the knot
  int expected;                                // option chosen, -1 for none
  bool corner;
};

void PrintTo(const QsWalkCase& c, std::ostream* os) {
  *os << c.name;
}

class QsWalk : public testing::TestWithParam<QsWalkCase> {};

TEST_P(QsWalk, StepTakesTheLeftmostLinkWithinTheTurnAngle) {
  const QsWalkCase& c = GetParam();
  QsNetworkScene scene;
  Knot from, center;
  center.point = Kor3dPoint(0, 0, 0);
  from.point = Kor3dPoint(-1, 0, 0);
  std::vector<Knot> others(c.links.size());
  std::vector<Connection> links(c.links.size() + 1);
  links[0].start = &from;
  links[0].end = &center;
  links[0].start_dir = links[0].end_dir = Kor3dDirection::x_dir();
  from.links.append(&links[0]);
  from.link_used.append(false);
  center.links.append(&links[0]);
  for (std::size_t i = 0; i < c.links.size(); ++i) {
    const double a = c.links[i].first * kQsConnPi / 180.0;
    const Kor3dDirection leaving(std::cos(a), std::sin(a), 0);
    Connection& link = links[i + 1];
    if (c.links[i].second) {
      link.start = &others[i];
      link.end = &center;
      link.end_dir = -leaving;
    } else {
      link.start = &center;
      link.end = &others[i];
      link.start_dir = leaving;
    }
    center.links.append(&link);
  }
  center.link_used.set_size(center.links.size(), false);
  Knot* knot = &from;
  int index = 0;
  const bool corner = QsNetworkAccess::next_knot(scene.function, knot, index);
  EXPECT_EQ(knot, &center);
  EXPECT_TRUE(from.link_used[0]);
  EXPECT_EQ(index, c.expected < 0 ? -1 : c.expected + 1);
  EXPECT_EQ(corner, c.corner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QsWalk,
    testing::Values(QsWalkCase{"LeftBeforeStraightAndRight", {{0, false}, {90, false}, {-20, false}}, 1, true},
                    QsWalkCase{"StraightBeforeRight", {{-20, false}, {0, false}}, 1, false},
                    QsWalkCase{"SlightLeftIsNoCorner", {{5, true}}, 0, false},
                    QsWalkCase{"RightWithinTheTurnAngle", {{-20, false}}, 0, true},
                    QsWalkCase{"RightBeyondTheTurnAngleStops", {{-40, true}}, -1, true},
                    QsWalkCase{"NoLinkLeftStops", {}, -1, true}),
    [](const testing::TestParamInfo<QsWalkCase>& info) { return std::string(info.param.name); });

TEST(QsConnections, WalkStepRefusesALinkOutsideTheKnotsFlags) {
  KorAssertionRecorder recorder;
  QsNetworkScene scene;
  Knot from, to;
  Connection link;
  link.start = &from;
  link.end = &to;
  from.links.append(&link);
  from.link_used.append(false);
  for (int index : {1, -1, 7}) {
    Knot* knot = &from;
    int i = index;
    EXPECT_FALSE(QsNetworkAccess::next_knot(scene.function, knot, i));
    EXPECT_EQ(knot, &from);
    EXPECT_FALSE(from.link_used[0]);
  }
  EXPECT_EQ(recorder.count_of("kordmfuncquicksurfacing", 2755), 3u);
  // A link already used is reported, and the step goes on over it.
  from.link_used[0] = true;
  Knot* knot = &from;
  int used = 0;
  EXPECT_TRUE(QsNetworkAccess::next_knot(scene.function, knot, used));
  EXPECT_EQ(knot, &to);
  EXPECT_EQ(used, -1);
  EXPECT_EQ(recorder.count_of("kordmfuncquicksurfacing", 2755), 4u);
  Knot* none = nullptr;
  int i = 0;
  EXPECT_FALSE(QsNetworkAccess::next_knot(scene.function, none, i));
  EXPECT_TRUE(recorder.contains("kordmfuncquicksurfacing", 2758));
}

TEST(QsConnections, EndNormalsTurningToOppositeSidesAreFlaggedForAlignment) {
  QsNetworkScene scene;
  Knot a, b;
  a.point = Kor3dPoint(0, 0, 0);
  b.point = Kor3dPoint(10, 0, 0);
  Connection c;
  c.start = &a;
  c.end = &b;
  c.start_dir = c.end_dir = Kor3dDirection::x_dir();
  c.points = KorArray<Kor3dPoint>{{0, 0, 0}, {5, 1, 0}, {10, 0, 0}};
  const std::pair<Kor3dDirection, bool> rows[] = {
      {Kor3dDirection(0, 0, 1), false}, {Kor3dDirection(0, 0.6, 0.8), false}, {Kor3dDirection(0, 0, -1), true}};
  for (const auto& [end_normal, flip] : rows) {
    b.normal = end_normal;
    EXPECT_EQ(QsNetworkAccess::align(scene.function, &c), flip);
  }
  EXPECT_FALSE(QsNetworkAccess::align(scene.function, nullptr));
}

}  // namespace
