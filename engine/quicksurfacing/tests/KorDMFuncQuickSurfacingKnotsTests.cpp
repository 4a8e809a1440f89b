// Tests of the quick-surfacing knots: hulls and the hull test, the knots of
// crossing and touching curves and polygons with their clustering and
// merging, triple knots, the removal of dangling curves, the order of the
// knots along a curve and the inner test. Positions are checked against the
// analytic crossing points and the curves' own evaluation.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KorAssertionRecorder.h"
#include "QuickSurfacingNetworkTestSupport.h"

namespace {

using Knot = KorDMFuncQuickSurfacing::Knot;
using ParMap = KorScHashMap<KorDMObject*, KorDMPar*>;
using QsKnotLines = std::vector<std::pair<std::string, int>>;

// Every parameter of the knot lies on its curve at the knot point.
void qs_knot_expect_parameters_at_point(const Knot& knot, double tol) {
  for (const auto& entry : knot.curve_pars) {
    ASSERT_NE(entry.second, nullptr);
    for (const auto& par : *entry.second) {
      const Kor3dPoint p = qs_net_eval(entry.first, par.second);
      EXPECT_LT(p.distance(knot.point), tol);
    }
  }
}

// Where the arc (0, -3), (0, 9), (10, 9), (10, -3) crosses y = 0: its y is
// -3 + 36 t (1 - t), its x 10 (3 t^2 - 2 t^3).
std::vector<Kor3dPoint> qs_arc_crossings() {
  std::vector<Kor3dPoint> points;
  for (double sign : {-1.0, 1.0}) {
    const double t = 0.5 * (1.0 + sign * std::sqrt(2.0 / 3.0));
    points.emplace_back(10.0 * (3.0 * t * t - 2.0 * t * t * t), 0.0, 0.0);
  }
  return points;
}

struct QsCrossingCase {
  const char* name;
  double gap;
  // Builds the two curves into the scene.
  void (*build)(QsNetworkScene&);
  std::vector<Kor3dPoint> expected;  // knot points, in any order
};

void PrintTo(const QsCrossingCase& c, std::ostream* os) {
  *os << c.name;
}

class QsKnotCrossings : public testing::TestWithParam<QsCrossingCase> {};

TEST_P(QsKnotCrossings, KnotsSitWhereTheCurvesMeetWithinTheGap) {
  const QsCrossingCase& c = GetParam();
  QsNetworkScene scene(c.gap);
  c.build(scene);
  scene.knots(false);
  const auto& knots = scene.function.knots();
  ASSERT_EQ(knots.size(), c.expected.size());
  for (const Kor3dPoint& expected : c.expected) {
    bool found = false;
    for (const Knot* knot : knots) {
      if (knot->point.distance(expected) < 1e-6) found = true;
    }
    EXPECT_TRUE(found) << expected.x() << " " << expected.y() << " " << expected.z();
  }
  for (const Knot* knot : knots) {
    // Two curves: one parameter each, keyed by the partner.
    ASSERT_EQ(knot->curve_pars.size(), 2u);
    for (const auto& entry : knot->curve_pars) {
      ASSERT_EQ(entry.second->size(), 1u);
      EXPECT_NE(entry.second->begin()->first, entry.first);
      EXPECT_TRUE(knot->curve_pars.contains(entry.second->begin()->first));
    }
    qs_knot_expect_parameters_at_point(*knot, c.gap);
    // Every knot is listed on exactly its own curves.
    for (KorDMObject* curve : scene.objects) {
      EXPECT_EQ(scene.info(curve).curve_knots.contains(const_cast<Knot*>(knot)), knot->curve_pars.contains(curve));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QsKnotCrossings,
    testing::Values(QsCrossingCase{"LinesCrossOnce",
                                   0.5,
                                   [](QsNetworkScene& s) {
                                     s.line({-2, 1, 0}, {8, 1, 0});
                                     s.line({3, -4, 0}, {3, 6, 0});
                                   },
                                   {{3, 1, 0}}},
                    // An arc over a line, crossing it twice far apart.
                    QsCrossingCase{"ArcCrossesLineTwice", 0.5,
                                   [](QsNetworkScene& s) {
                                     s.line({-1, 0, 0}, {11, 0, 0});
                                     s.cubic({0, -3, 0}, {0, 9, 0}, {10, 9, 0}, {10, -3, 0});
                                   },
                                   // y(t) = -3 + 27 t (1 - t) vanishes at t = (1 -+ sqrt(1 - 4/9)) / 2.
                                   qs_arc_crossings()},
                    // Skew lines 0.4 apart: the knot is the middle of the closest pair.
                    QsCrossingCase{"SkewLinesWithinTheGap",
                                   0.5,
                                   [](QsNetworkScene& s) {
                                     s.line({-5, 0, 0}, {5, 0, 0});
                                     s.line({1, -5, 0.4}, {1, 5, 0.4});
                                   },
                                   {{1, 0, 0.2}}},
                    // A gap equal to the tolerance is not an intersection.
                    QsCrossingCase{"GapEqualToTheToleranceGivesNoKnot",
                                   0.5,
                                   [](QsNetworkScene& s) {
                                     s.line({-5, 0, 0}, {5, 0, 0});
                                     s.line({1, -5, 0.5}, {1, 5, 0.5});
                                   },
                                   {}},
                    QsCrossingCase{"PolygonsCross",
                                   0.5,
                                   [](QsNetworkScene& s) {
                                     s.polygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
                                     s.polygon({{2, -1, 0}, {2, 1, 0}, {6, 1, 0}});
                                   },
                                   {{2, 0, 0}, {4, 1, 0}}},
                    QsCrossingCase{"PolygonCrossesCurve",
                                   0.5,
                                   [](QsNetworkScene& s) {
                                     s.polygon({{0, 0, 0}, {2, 0, 0}, {5, 0, 0}});
                                     s.line({3.5, -2, 0}, {3.5, 2, 0});
                                   },
                                   {{3.5, 0, 0}}},
                    // Closest approaches 0.1 and 0.2 whose middles lie within twice the
                    // gap: one knot at the closer one.
                    QsCrossingCase{"NearDuplicatePairsGiveOneKnotAtTheBetter",
                                   0.5,
                                   [](QsNetworkScene& s) {
                                     s.polygon({{-6, 0, 0}, {6, 0, 0}});
                                     s.polygon({{-5, 1, 0}, {0, 0.1, 0}, {0.3, 1, 0}, {0.6, 0.2, 0}, {5, 1, 0}});
                                   },
                                   {{0, 0.05, 0}}},
                    QsCrossingCase{
                        "DistantPairsGiveTwoKnots",
                        0.5,
                        [](QsNetworkScene& s) {
                          s.polygon({{-6, 0, 0}, {6, 0, 0}});
                          s.polygon({{-5, 1, 0}, {0, 0.1, 0}, {0.8, 1, 0}, {1.2, 1, 0}, {1.6, 0.2, 0}, {5, 1, 0}});
                        },
                        {{0, 0.05, 0}, {1.6, 0.1, 0}}}),
    [](const testing::TestParamInfo<QsCrossingCase>& info) { return std::string(info.param.name); });

TEST(QsKnots, ThreeCurvesThroughOnePointGiveOneKnotWithAveragedParameters) {
  // Two lines and a polygon through (1, 1, 0); with three curves each keeps
  // one averaged parameter keyed by itself.
  QsNetworkScene scene;
  KorDMObject* a = scene.line({-3, 1, 0}, {5, 1, 0});
  KorDMObject* b = scene.line({1, -3, 0}, {1, 5, 0});
  KorDMObject* c = scene.polygon({{-2, -2, 0}, {0.5, 0.5, 0}, {4, 4, 0}});
  scene.knots(false);
  ASSERT_EQ(scene.function.knots().size(), 1u);
  const Knot& knot = *scene.function.knots()[0];
  EXPECT_LT(knot.point.distance(Kor3dPoint(1, 1, 0)), 1e-6);
  ASSERT_EQ(knot.curve_pars.size(), 3u);
  for (KorDMObject* curve : {a, b, c}) {
    ParMap* const* map = knot.curve_pars.find(curve);
    ASSERT_TRUE(map && *map);
    ASSERT_EQ((*map)->size(), 1u);
    EXPECT_EQ((*map)->begin()->first, curve);
    EXPECT_LT(qs_net_eval(curve, (*map)->begin()->second).distance(Kor3dPoint(1, 1, 0)), 1e-6);
    EXPECT_EQ(scene.info(curve).curve_knots.size(), 1u);
  }
}

TEST(QsKnots, TwoKnotsOnACommonCurveAreNotMergedAndTheIntersectionIsDropped) {
  // c crosses a at (0.4, 0) and b at (0, -0.4), 0.57 apart; a and b cross at
  // the origin, within the gap of both knots, which share the curve c.
  QsNetworkScene scene;
  KorDMObject* c = scene.line({-1, -1.4, 0}, {2, 1.6, 0});
  KorDMObject* a = scene.line({-3, 0, 0}, {3, 0, 0});
  KorDMObject* b = scene.line({0, -3, 0}, {0, 3, 0});
  scene.knots(false);
  const auto& knots = scene.function.knots();
  ASSERT_EQ(knots.size(), 2u);
  EXPECT_EQ(scene.info(c).curve_knots.size(), 2u);
  EXPECT_EQ(scene.info(a).curve_knots.size(), 1u);
  EXPECT_EQ(scene.info(b).curve_knots.size(), 1u);
  for (const Knot* knot : knots) {
    EXPECT_EQ(knot->curve_pars.size(), 2u);
    EXPECT_FALSE(knot->curve_pars.contains(a) && knot->curve_pars.contains(b));
  }
}

TEST(QsKnots, KnotsFoundOnBothCurvesOfAPairAreMergedIntoOne) {
  // a meets c at (-0.15, 0) and b meets d at (0.15, -0.15): two knots. The
  // pair a, b then meets at the origin, within the gap of both: the knots are
  // merged into one knot of four curves.
  QsNetworkScene scene;
  KorDMObject* a = scene.line({-3, 0, 0}, {3, 0, 0});
  KorDMObject* b = scene.line({-3, 3, 0}, {3, -3, 0});
  KorDMObject* c = scene.line({-0.15, -3, 0}, {-0.15, 0, 0});
  KorDMObject* d = scene.line({0.15, -3, 0}, {0.15, 3, 0});
  QsNetworkAccess::hulls(scene.function);
  QsNetworkAccess::knots_of_pair(scene.function, a, c);
  QsNetworkAccess::knots_of_pair(scene.function, b, d);
  ASSERT_EQ(scene.function.knots().size(), 2u);
  QsNetworkAccess::knots_of_pair(scene.function, a, b);
  ASSERT_EQ(scene.function.knots().size(), 1u);
  const Knot* knot = scene.function.knots()[0];
  EXPECT_EQ(knot->curve_pars.size(), 4u);
  for (KorDMObject* curve : {a, b, c, d}) {
    ASSERT_EQ(scene.info(curve).curve_knots.size(), 1u);
    EXPECT_EQ(scene.info(curve).curve_knots[0], knot);
  }
  qs_knot_expect_parameters_at_point(*knot, 0.5);
}

TEST(QsKnots, DanglingChainIsRemovedCurveByCurve) {
  // A square of four lines with a chain of two lines hanging from a corner.
  QsNetworkScene scene;
  const Kor3dPoint p0(0, 0, 0), p1(10, 0, 0), p2(10, 10, 0), p3(0, 10, 0);
  KorDMObject* sides[4] = {scene.line(p0, p1), scene.line(p1, p2), scene.line(p2, p3), scene.line(p3, p0)};
  KorDMObject* hang1 = scene.line(p2, {14, 13, 0});
  KorDMObject* hang2 = scene.line({14, 13, 0}, {20, 13, 0});
  {
    QsNetworkScene kept;
    for (KorDMObject* curve : scene.objects) kept.add(curve->get_working_entity()->clone());
    kept.knots(false);
    EXPECT_EQ(kept.function.knots().size(), 5u);
  }
  scene.knots(true);
  const auto& knots = scene.function.knots();
  ASSERT_EQ(knots.size(), 4u);
  for (const Kor3dPoint& corner : {p0, p1, p2, p3}) {
    bool found = false;
    for (const Knot* knot : knots)
      if (knot->point.distance(corner) < 1e-9) {
        found = true;
        EXPECT_EQ(knot->curve_pars.size(), 2u);
      }
    EXPECT_TRUE(found);
  }
  for (KorDMObject* side : sides) {
    EXPECT_EQ(scene.info(side).curve_knots.size(), 2u);
  }
  EXPECT_TRUE(scene.info(hang1).curve_knots.empty());
  EXPECT_TRUE(scene.info(hang2).curve_knots.empty());
}

TEST(QsKnots, TwoCurvesTouchingOnlyEachOtherLeaveAKnotWithoutCurvesThatIsInner) {
  QsNetworkScene scene;
  KorDMObject* a = scene.line({0, 0, 0}, {5, 0, 0});
  KorDMObject* b = scene.line({5, 0, 0}, {5, 5, 0});
  scene.network();
  ASSERT_EQ(scene.function.knots().size(), 1u);
  EXPECT_TRUE(scene.function.knots()[0]->curve_pars.empty());
  EXPECT_TRUE(scene.function.knots()[0]->inner);
  EXPECT_TRUE(scene.info(a).curve_knots.empty());
  EXPECT_TRUE(scene.info(b).curve_knots.empty());
  EXPECT_TRUE(scene.function.connections().empty());
}

TEST(QsKnots, KnotsAreOrderedAlongEachCurve) {
  // A line crossed by four lines given out of order, and a polygon crossed
  // by the same lines in reverse direction.
  QsNetworkScene scene;
  KorDMObject* base = scene.line({0, 0, 0}, {10, 0, 0});
  KorDMObject* poly = scene.polygon({{10, 3, 0}, {5, 3, 0}, {0, 3, 0}});
  for (double x : {7.0, 2.0, 9.0, 4.0}) scene.line({x, -1, 0}, {x, 4, 0});
  scene.network();
  for (KorDMObject* curve : {base, poly}) {
    const auto& list = scene.info(curve).curve_knots;
    ASSERT_EQ(list.size(), 4u);
    // The knots run one way along the curve: their x is monotone, and the
    // parameters of the curve at them rise.
    double last_x = 0.0, last_par = -1.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      ParMap* const* map = list[i]->curve_pars.find(curve);
      ASSERT_TRUE(map && *map && !(*map)->empty());
      const KorDMPar* par = (*map)->begin()->second;
      const double value = par->kind() == KorDMPar::Curve ? dynamic_cast<const KorDMCurvePar*>(par)->get_param()
                                                          : dynamic_cast<const KorDMPolygonPar*>(par)->get_param();
      EXPECT_GT(value, last_par);
      last_par = value;
      if (i > 0) {
        EXPECT_EQ(list[i]->point.x() > last_x, curve == base);
      }
      last_x = list[i]->point.x();
    }
  }
}

struct QsInnerCase {
  const char* name;
  double turn_deg;       // angle between the two curves at the join
  bool second_reversed;  // the second curve runs towards the knot
  bool first_reversed;   // the first curve runs towards the knot
  bool inner;
};

void PrintTo(const QsInnerCase& c, std::ostream* os) {
  *os << c.name;
}

class QsInnerKnots : public testing::TestWithParam<QsInnerCase> {};

TEST_P(QsInnerKnots, EndToEndJoinWithinTheCornerAngleIsInner) {
  const QsInnerCase& c = GetParam();
  // Curve one ends at the origin coming along +x; curve two leaves it turned
  // by the angle. Each curve gets a second knot from a crossing line so that
  // the join stays in the network.
  QsNetworkScene scene;
  const double a = c.turn_deg * std::acos(-1.0) / 180.0;
  const Kor3dPoint far1(-10, 0, 0), far2(10 * std::cos(a), 10 * std::sin(a), 0);
  const Kor3dPoint origin(0, 0, 0);
  scene.line(c.first_reversed ? far1 : origin, c.first_reversed ? origin : far1);
  scene.line(c.second_reversed ? far2 : origin, c.second_reversed ? origin : far2);
  scene.line({-8, -3, 0}, {-8, 3, 0});
  const Kor3dPoint mid2(8 * std::cos(a), 8 * std::sin(a), 0);
  const Kor3dVector across(-3 * std::sin(a), 3 * std::cos(a), 0);
  scene.line(mid2 - across, mid2 + across);
  scene.network(false);
  const Knot* join = nullptr;
  for (const Knot* knot : scene.function.knots())
    if (knot->point.distance(origin) < 1e-6) join = knot;
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->inner, c.inner);
}

INSTANTIATE_TEST_SUITE_P(Cases, QsInnerKnots,
                         testing::Values(QsInnerCase{"Straight", 0.0, false, true, true},
                                         QsInnerCase{"FiveDegrees", 5.0, false, true, true},
                                         QsInnerCase{"FiveDegreesBothLeaving", 5.0, false, false, true},
                                         QsInnerCase{"FiveDegreesBothArriving", 5.0, true, true, true},
                                         QsInnerCase{"FifteenDegrees", 15.0, false, true, false},
                                         QsInnerCase{"RightAngle", 90.0, true, false, false}),
                         [](const testing::TestParamInfo<QsInnerCase>& info) { return std::string(info.param.name); });

TEST(QsKnots, CrossingsAndTripleKnotsAreNotInner) {
  QsNetworkScene scene;
  scene.line({-5, 0, 0}, {5, 0, 0});
  scene.line({0, -5, 0}, {0, 5, 0});
  scene.line({-5, -5, 0}, {5, 5, 0});
  scene.line({3, -5, 0}, {3, 5, 0});
  scene.network(false);
  ASSERT_FALSE(scene.function.knots().empty());
  for (const Knot* knot : scene.function.knots()) {
    EXPECT_GE(knot->curve_pars.size(), 2u);
    EXPECT_FALSE(knot->inner);
  }
}

// The hull test never rejects a pair of curves that come within the gap:
// wherever it answers false, the curves' sampled distance exceeds the gap.
TEST(QsKnots, HullTestRejectsOnlyPairsFartherApartThanTheGap) {
  QsNetworkScene scene(0.5);
  std::vector<KorDMObject*> curves;
  curves.push_back(scene.cubic({0, 0, 0}, {2, 3, 0}, {4, -3, 0}, {6, 0, 0}));
  curves.push_back(scene.cubic({0, 1.6, 0.3}, {2, 4.6, 0.3}, {4, -1.4, 0.3}, {6, 1.6, 0.3}));
  curves.push_back(scene.line({7, -5, 0}, {7, 5, 0}));
  curves.push_back(scene.line({6.4, 0, 0}, {9, 0, 0}));
  curves.push_back(scene.line({-10, 8, 2}, {10, 8, 2}));
  curves.push_back(scene.polygon({{-1, -3, 0}, {3, -2.2, 0}, {8, -3, 0}}));
  curves.push_back(scene.cubic({20, 20, 20}, {21, 22, 20}, {23, 22, 21}, {24, 20, 20}));
  // A closed curve: its hull runs to its middle point.
  curves.push_back(scene.cubic({3, 10, 0}, {0, 14, 0}, {6, 14, 0}, {3, 10, 0}));
  QsNetworkAccess::hulls(scene.function);
  const auto sampled_distance = [](const KorDMObject* a, const KorDMObject* b) {
    const auto* ca = dynamic_cast<const KorCgCurve*>(a->get_working_entity());
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= 400; ++i) {
      const double t = ca->start_param() + (ca->end_param() - ca->start_param()) * i / 400.0;
      best = std::fmin(best, qs_net_distance(b, ca->position(t)));
    }
    return best;
  };
  int rejected = 0;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    // The hull holds its curve: every sample lies within the radius of the
    // axis segment (the radius is measured at the 33 points of the curve's
    // discretisation, so the curve may bulge past it between them by a
    // little).
    const auto& info = scene.info(curves[i]);
    const auto* ci = dynamic_cast<const KorCgCurve*>(curves[i]->get_working_entity());
    for (int k = 0; k <= 50; ++k) {
      const Kor3dPoint p = ci->position(ci->start_param() + (ci->end_param() - ci->start_param()) * k / 50.0);
      const double t = info.hull_axis.find_parameter(p);
      EXPECT_GE(t, 0.0);
      EXPECT_LE(t, 1.0);
      EXPECT_LE(info.hull_axis.distance(p), 1.01 * info.hull_radius + 1e-9);
    }
    for (std::size_t j = i + 1; j < curves.size(); ++j) {
      if (QsNetworkAccess::compare_hulls(scene.function, curves[i], curves[j])) continue;
      ++rejected;
      EXPECT_GT(sampled_distance(curves[i], curves[j]), 0.5) << i << " " << j;
    }
  }
  // The far curve and the line high above are rejected against the others.
  EXPECT_GE(rejected, 7);
}

TEST(QsKnots, BrokenCurvesGiveNoKnotAndNoFault) {
  // A polygon with a non-finite point, a polygon collapsed to one point and a
  // zero-length line beside a sound crossing.
  KorAssertionRecorder recorder;
  QsNetworkScene scene;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  scene.polygon({{0, 0, 0}, {nan, 1, 0}, {2, 2, 0}});
  scene.polygon({{3, 3, 0}, {3, 3, 0}});
  scene.line({3, 3, 0}, {3, 3, 0});
  scene.line({-5, 1, 0}, {5, 1, 0});
  scene.line({0.5, -5, 0}, {0.5, 5, 0});
  scene.knots(false);
  for (const Knot* knot : scene.function.knots()) {
    EXPECT_TRUE(std::isfinite(knot->point.x()) && std::isfinite(knot->point.y()) && std::isfinite(knot->point.z()));
    qs_knot_expect_parameters_at_point(*knot, 0.5);
  }
  bool crossing = false;
  for (const Knot* knot : scene.function.knots())
    if (knot->point.distance(Kor3dPoint(0.5, 1, 0)) < 1e-6) crossing = true;
  EXPECT_TRUE(crossing);
  // The collapsed polygon and the zero-length line, in selection order, each
  // report a closed curve whose middle point meets its ends and a hull
  // without an axis; the polygon with the non-finite point reports nothing,
  // and the connections add no report.
  const QsKnotLines hull_reports{{"kordmfuncquicksurfacing", 952},
                                 {"kordmfuncquicksurfacing", 984},
                                 {"kordmfuncquicksurfacing", 952},
                                 {"kordmfuncquicksurfacing", 984}};
  EXPECT_EQ(recorder.stems_and_lines(), hull_reports);
  QsNetworkAccess::connections(scene.function);
  EXPECT_EQ(recorder.stems_and_lines(), hull_reports);
}

TEST(QsKnots, GapToleranceThatAdmitsNoDistanceGivesNoKnot) {
  for (double gap : {std::numeric_limits<double>::quiet_NaN(), 0.0, -1.0}) {
    KorAssertionRecorder recorder;
    QsNetworkScene scene(gap);
    scene.line({-5, 0, 0}, {5, 0, 0});
    scene.line({0, -5, 0}, {0, 5, 0});
    scene.network();
    EXPECT_EQ(recorder.stems_and_lines(), QsKnotLines()) << gap;
    EXPECT_TRUE(scene.function.knots().empty()) << gap;
    EXPECT_TRUE(scene.function.connections().empty()) << gap;
  }
}

}  // namespace
