// Two faces of three to six sides that share one curve, made by a seeded
// generator on planes and on doubly curved graphs, built with position and
// with tangent continuity. Every result is measured by the tests' own means:
// the distance of the surfaces' edges from the network's polylines, the
// closest points of both faces to points of the shared curve and the normals
// there from the surfaces' own derivatives.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KelCgDist.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorCgControlPointSurface.h"
#include "KorCgPolygon.h"
#include "KorCgSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMTestDatabase.h"
#include "KorDMTopo.h"
#include "KorDiDraw.h"

namespace {

constexpr double kQsJoinPositionTolerance = 1e-3;
constexpr double kQsJoinAngleTolerance = 1e-2;

// A session whose modifier holds the function, with the topology manager's
// position tolerance 1e-3 and angle tolerance 1e-2.
struct QsJoinScene {
  explicit QsJoinScene(bool tangent)
      : control(&db, nullptr, &view, nullptr),
        modifier(control.get_proj_base(), nullptr, &view, nullptr),
        function(10.0, 25.0, 0.01, 3, tangent) {
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
    function.attach_modifier(&modifier);
    modifier.get_topo(1)->set_parameter(KorDMParam::Topo(
        1, true, false, false, kQsJoinPositionTolerance, kQsJoinAngleTolerance, 0.05, 0.01, kQsJoinPositionTolerance,
        kQsJoinAngleTolerance, 0.05, 0.01, false, false, false, false, 28, 24, 11, 19));
  }
  KorDMTestDatabase db;
  KorDiDraw view;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects{&control, 1, 1};
  KorDMFuncQuickSurfacing function;
};

// The height field the network lies on: a plane (all zero) or a doubly
// curved graph a (x^2 + y^2) + b x y.
struct QsJoinField {
  double a = 0.0;
  double b = 0.0;
  double z(double x, double y) const { return a * (x * x + y * y) + b * x * y; }
};

// A network of two faces: face A with na sides on x < 0 and face B with nb
// sides on x > 0 share the side from (0, -1) to (0, 1). Each side is a dense
// polyline on the field; the outer corners are moved at random.
struct QsJoinNetwork {
  std::vector<std::vector<Kor3dPoint>> sides;  // the polylines
  std::size_t shared = 0;                      // index of the shared side
};

std::vector<Kor3dPoint> qs_join_side(const Kor3dPoint& p, const Kor3dPoint& q, const QsJoinField& field,
                                     bool straight) {
  std::vector<Kor3dPoint> points;
  const int n = straight ? 1 : 32;
  for (int k = 0; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    const double x = p.x() + (q.x() - p.x()) * t, y = p.y() + (q.y() - p.y()) * t;
    points.emplace_back(x, y, field.z(x, y));
  }
  return points;
}

// The corners of a polygon of n sides with the side (0, -1) - (0, 1), on the
// side of x given by `sign`, each outer corner moved by up to `jitter`.
std::vector<Kor3dPoint> qs_join_corners(int n, double sign, double jitter, std::mt19937& rng) {
  std::uniform_real_distribution<double> move(-jitter, jitter);
  const double half = std::numbers::pi / n;
  const double radius = 1.0 / std::sin(half);
  const double cx = sign * radius * std::cos(half);
  std::vector<Kor3dPoint> corners;
  for (int k = 0; k < n; ++k) {
    const double angle = (sign > 0 ? std::numbers::pi : 0.0) + half + 2.0 * half * k;
    double x = cx + radius * std::cos(angle), y = radius * std::sin(angle);
    if (k != 0 && k != n - 1) {
      x += move(rng);
      y += move(rng);
    }
    corners.emplace_back(x, y, 0.0);
  }
  return corners;
}

QsJoinNetwork qs_join_network(int na, int nb, const QsJoinField& field, bool straight, double jitter,
                              std::mt19937& rng) {
  QsJoinNetwork network;
  const std::vector<Kor3dPoint> a = qs_join_corners(na, -1.0, jitter, rng);
  const std::vector<Kor3dPoint> b = qs_join_corners(nb, 1.0, jitter, rng);
  // Corner n - 1 to corner 0 is the shared side in both lists.
  network.sides.push_back(qs_join_side(a[na - 1], a[0], field, straight));
  network.shared = 0;
  for (int k = 0; k + 1 < na; ++k) network.sides.push_back(qs_join_side(a[k], a[k + 1], field, straight));
  for (int k = 0; k + 1 < nb; ++k) network.sides.push_back(qs_join_side(b[k], b[k + 1], field, straight));
  return network;
}

KorArray<KorCgEntity*> qs_join_entities(const QsJoinNetwork& network) {
  KorArray<KorCgEntity*> entities;
  for (const auto& side : network.sides) {
    KorArray<Kor3dPoint> points;
    for (const Kor3dPoint& point : side) points.append(point);
    entities.append(new KorCgPolygon(points));
  }
  return entities;
}

double qs_join_polyline_distance(const std::vector<Kor3dPoint>& polyline, const Kor3dPoint& p) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < polyline.size(); ++i) {
    const Kor3dPoint a = polyline[i], b = polyline[i + 1];
    const Kor3dVector v = b - a;
    double t = v.sq_length() > 0.0 ? ((p - a) % v) / v.sq_length() : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::fmin(best, p.distance(a + v * t));
  }
  return best;
}

double qs_join_network_distance(const QsJoinNetwork& network, const Kor3dPoint& p) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& side : network.sides) best = std::fmin(best, qs_join_polyline_distance(side, p));
  return best;
}

const KorCgSurface* qs_join_surface(const KorDMObject* object) {
  return object ? dynamic_cast<const KorCgSurface*>(object->get_working_entity()) : nullptr;
}

// The point of a surface at a fraction of its parameter range.
KorUVPar qs_join_uv(const KorCgSurface& surface, double fu, double fv) {
  const KorInterval u = surface.range_u(), v = surface.range_v();
  return KorUVPar(u.start() + (u.end() - u.start()) * fu, v.start() + (v.end() - v.start()) * fv);
}

// What a build gave, measured.
struct QsJoinMeasure {
  int faces = 0;
  int surfaces = 0;
  int edges = 0;          // surface edges that must lie on the network
  int edges_on = 0;       // of those, the ones within the position tolerance
  double edge_off = 0.0;  // the largest distance of such an edge from the network
  double out_of_plane = 0.0;
  double shared_uncovered = 0.0;  // largest distance of a shared-curve point from either face
  double gap = 0.0;               // largest distance between the two faces' closest points
  double angle = 0.0;             // largest angle between their normals
  double inner_gap = 0.0;         // the same between neighbouring surfaces inside one face
  double inner_angle = 0.0;
  int held = 0;  // surfaces left with an edge held in the topology manager
};

// The unit normal of a surface at a parameter, from its own derivatives
// (null where they are parallel).
Kor3dVector qs_join_normal(const KorCgSurface& surface, const KorUVPar& uv) {
  Kor3dPoint at;
  Kor3dVector du, dv;
  surface.evaluate(uv, &at, &du, &dv);
  return (du * dv).normalized();
}

// The angle between two lines along the normals (pi / 2 for a null one).
double qs_join_normal_angle(const Kor3dVector& a, const Kor3dVector& b) {
  if (!(a.length() > 0.5) || !(b.length() > 0.5)) return std::numbers::pi / 2;
  return std::acos(std::fmin(1.0, std::fabs(a % b)));
}

// Edges on the network: a four-sided face's four edges; for three, five and
// more sides, each corner surface's edges v = 0 and u = 1 (the halves of two
// sides); a two-sided face is not made here.
QsJoinMeasure qs_join_measure(const KorDMFuncQuickSurfacing& function, const QsJoinNetwork& network) {
  QsJoinMeasure m;
  m.faces = static_cast<int>(function.faces().size());
  struct Edge {
    double fu0, fv0, fu1, fv1;
  };
  const Edge all[4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};
  std::vector<std::vector<const KorCgSurface*>> face_surfaces;
  for (const KorDMFuncQuickSurfacing::Face* face : function.faces()) {
    std::vector<const KorCgSurface*> list;
    const bool four = face->surfaces.size() == 1;
    for (const KorDMObject* object : face->surfaces) {
      const KorCgSurface* surface = qs_join_surface(object);
      if (!surface) continue;
      ++m.surfaces;
      list.push_back(surface);
      for (int e = 0; e < (four ? 4 : 2); ++e) {
        double off = 0.0;
        for (int k = 0; k <= 24; ++k) {
          const double t = k / 24.0;
          const Kor3dPoint p = surface->position(qs_join_uv(*surface, all[e].fu0 + (all[e].fu1 - all[e].fu0) * t,
                                                            all[e].fv0 + (all[e].fv1 - all[e].fv0) * t));
          off = std::fmax(off, qs_join_network_distance(network, p));
        }
        ++m.edges;
        m.edges_on += off <= kQsJoinPositionTolerance ? 1 : 0;
        m.edge_off = std::fmax(m.edge_off, off);
      }
      for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
          m.out_of_plane =
              std::fmax(m.out_of_plane, std::fabs(surface->position(qs_join_uv(*surface, i / 8.0, j / 8.0)).z()));
    }
    face_surfaces.push_back(list);
    // Inside a face of three, five or six sides, surface i ends along the
    // line it shares with surface i + 1 at v = 1: points of that edge, the
    // closest point of the neighbour and the normals of both there.
    for (std::size_t i = 0; !four && list.size() > 2 && i < list.size(); ++i) {
      const KorCgSurface* a = list[i];
      const KorCgSurface* b = list[(i + 1) % list.size()];
      for (int k = 1; k < 20; ++k) {
        const KorUVPar at = qs_join_uv(*a, k / 20.0, 1.0);
        const Kor3dPoint p = a->position(at);
        KorUVPar uv;
        double d = 0.0;
        if (!KelCgSrfDistPt(b, p, 1e-10, uv, d, nullptr).ok()) {
          m.inner_gap = std::numeric_limits<double>::infinity();
          continue;
        }
        m.inner_gap = std::fmax(m.inner_gap, d);
        m.inner_angle = std::fmax(m.inner_angle, qs_join_normal_angle(qs_join_normal(*a, at), qs_join_normal(*b, uv)));
      }
    }
  }
  if (face_surfaces.size() != 2) return m;
  // Along the shared curve, away from its ends: the closest point of each
  // face (over its surfaces) and the normal there.
  const std::vector<Kor3dPoint>& shared = network.sides[network.shared];
  for (int k = 1; k < 40; ++k) {
    const double t = k / 40.0 * (shared.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(t), shared.size() - 2);
    const Kor3dPoint q = shared[i] + (shared[i + 1] - shared[i]) * (t - i);
    Kor3dPoint foot[2];
    Kor3dVector normal[2];
    for (int f = 0; f < 2; ++f) {
      double best = std::numeric_limits<double>::infinity();
      for (const KorCgSurface* surface : face_surfaces[f]) {
        KorUVPar uv;
        double d = 0.0;
        Kor3dPoint p;
        if (!KelCgSrfDistPt(surface, q, 1e-10, uv, d, &p).ok()) continue;
        if (d >= best) continue;
        best = d;
        Kor3dPoint at;
        Kor3dVector du, dv;
        surface->evaluate(uv, &at, &du, &dv);
        foot[f] = at;
        normal[f] = du * dv;
      }
      m.shared_uncovered = std::fmax(m.shared_uncovered, best);
    }
    m.gap = std::fmax(m.gap, foot[0].distance(foot[1]));
    const double la = normal[0].length(), lb = normal[1].length();
    if (la > 0.0 && lb > 0.0) {
      const double c = std::fabs(normal[0] % normal[1]) / (la * lb);
      m.angle = std::fmax(m.angle, std::acos(std::fmin(1.0, c)));
    } else {
      m.angle = std::numbers::pi / 2;
    }
  }
  return m;
}

std::string qs_join_describe(const QsJoinMeasure& m) {
  char text[400];
  std::snprintf(text, sizeof text,
                "faces %d surfaces %d edges on curves %d/%d (worst %.3g) out of plane %.3g shared uncovered %.3g "
                "gap %.3g angle %.3g inside faces gap %.3g angle %.3g",
                m.faces, m.surfaces, m.edges_on, m.edges, m.edge_off, m.out_of_plane, m.shared_uncovered, m.gap,
                m.angle, m.inner_gap, m.inner_angle);
  return text;
}

// One build of a generated network, measured.
struct QsJoinCase {
  int na, nb;
  QsJoinField field;
  bool straight;
  double jitter;
  unsigned seed;
};

QsJoinMeasure qs_join_build(const QsJoinCase& c, bool tangent, double smoothing = 0.0) {
  std::mt19937 rng(c.seed);
  const QsJoinNetwork network = qs_join_network(c.na, c.nb, c.field, c.straight, c.jitter, rng);
  QsJoinScene s(tangent);
  KorDMFuncQuickSurfacingParameter p;
  p.object_set = &s.objects;
  p.smoothing_factor = smoothing;
  EXPECT_TRUE(s.function.set_parameter(p));
  s.function.set_selected_curves(qs_join_entities(network));
  QsJoinMeasure m = qs_join_measure(s.function, network);
  // The build holds the edges on the curves only while it readjusts.
  for (const KorDMFuncQuickSurfacing::Face* face : s.function.faces())
    for (KorDMObject* object : face->surfaces) {
      KorScFace* mesh_face = nullptr;
      KorScEdge* edge = nullptr;
      KorDMObject* edge_object = nullptr;
      KorDMTopoGetSrfEdgeInfo(object, KorUVPar(0.5, 0.0), mesh_face, edge, edge_object, nullptr);
      if (mesh_face && !KorDMTopoIsFreeFace(mesh_face, false)) ++m.held;
    }
  return m;
}

std::string qs_join_trace(const QsJoinCase& c, bool tangent, const QsJoinMeasure& m) {
  return "seed " + std::to_string(c.seed) + " sides " + std::to_string(c.na) + "/" + std::to_string(c.nb) +
         (tangent ? " tangent " : " position ") + qs_join_describe(m);
}

// The named shapes (a pentagon beside a triangle, two triangles, a square
// beside a pentagon, on z = 0.05 (x^2 + y^2)), then generated ones.
std::vector<QsJoinCase> qs_join_curved_cases() {
  std::vector<QsJoinCase> cases = {
      {5, 3, {0.05, 0.0}, false, 0.0, 0}, {3, 3, {0.05, 0.0}, false, 0.0, 0}, {4, 5, {0.05, 0.0}, false, 0.0, 0}};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(100 + seed);
    std::uniform_real_distribution<double> coefficient(0.03, 0.08);
    const double a = coefficient(rng), b = coefficient(rng) - 0.05;
    cases.push_back({3 + static_cast<int>(seed % 4), 3 + static_cast<int>((seed / 4) % 4), {a, b}, false, 0.15, seed});
  }
  return cases;
}

// More generated networks: sides drawn from 3 to 6 for both faces, bowls
// up to `bowl` and saddles up to two thirds of it, of either sign, corners
// moved by up to a quarter.
std::vector<QsJoinCase> qs_join_varied_cases(unsigned count, unsigned first_seed = 7000, double bowl_limit = 0.12) {
  std::vector<QsJoinCase> cases;
  for (unsigned seed = first_seed + 1; seed <= first_seed + count; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sides(3, 6);
    std::uniform_real_distribution<double> bowl(-bowl_limit, bowl_limit),
        saddle(-bowl_limit * 2 / 3, bowl_limit * 2 / 3), jitter(0.0, 0.25);
    const int na = sides(rng), nb = sides(rng);
    const double a = bowl(rng), b = saddle(rng);
    cases.push_back({na, nb, {a, b}, false, jitter(rng), seed});
  }
  return cases;
}

// The tangent target: normals across the shared side and across the lines
// between the surfaces inside each face within the angle tolerance, every
// edge on its side within the position tolerance, the faces closed.
void qs_join_expect_tangent(const QsJoinMeasure& m) {
  EXPECT_EQ(m.faces, 2);
  EXPECT_EQ(m.edges_on, m.edges);
  EXPECT_LE(m.shared_uncovered, kQsJoinPositionTolerance);
  EXPECT_LE(m.gap, kQsJoinPositionTolerance);
  EXPECT_LE(m.angle, kQsJoinAngleTolerance);
  EXPECT_LE(m.inner_gap, kQsJoinPositionTolerance);
  EXPECT_LE(m.inner_angle, kQsJoinAngleTolerance);
}

}  // namespace

// Straight sides in z = 0: every face comes back as plane pieces exactly,
// every edge on its side, the shared side covered from both faces, built
// with position and with tangent continuity.
TEST(KorDMFuncQuickSurfacingJoin, PlanarNetworksGivePlanarFacesOnTheirSides) {
  std::vector<QsJoinCase> cases = {{5, 3, {}, true, 0.0, 0}, {3, 3, {}, true, 0.0, 0}, {4, 5, {}, true, 0.0, 0}};
  for (unsigned seed = 1; seed <= 12; ++seed)
    cases.push_back({3 + static_cast<int>(seed % 4), 3 + static_cast<int>((seed / 4) % 4), {}, true, 0.15, seed});
  for (const QsJoinCase& c : cases) {
    for (bool tangent : {false, true}) {
      const QsJoinMeasure m = qs_join_build(c, tangent);
      SCOPED_TRACE(qs_join_trace(c, tangent, m));
      EXPECT_EQ(m.faces, 2);
      EXPECT_EQ(m.edges_on, m.edges);
      EXPECT_LE(m.out_of_plane, 1e-12);
      EXPECT_LE(m.shared_uncovered, kQsJoinPositionTolerance);
    }
  }
}

// Polylines on doubly curved graphs. Built with position continuity, every
// face's boundary stays on its sides within the position tolerance and the
// faces meet along the shared side. Built tangent, no face folds: every edge
// stays within ten position tolerances of its side, the faces meet and their
// normals across the shared side stay well apart from a fold.
TEST(KorDMFuncQuickSurfacingJoin, CurvedNetworksKeepTheirFacesOnTheirSidesAndDoNotFold) {
  for (const QsJoinCase& c : qs_join_curved_cases()) {
    for (bool tangent : {false, true}) {
      const QsJoinMeasure m = qs_join_build(c, tangent);
      SCOPED_TRACE(qs_join_trace(c, tangent, m));
      EXPECT_EQ(m.faces, 2);
      EXPECT_LE(m.shared_uncovered, kQsJoinPositionTolerance);
      EXPECT_LE(m.gap, kQsJoinPositionTolerance);
      if (!tangent) {
        EXPECT_EQ(m.edges_on, m.edges);
      } else {
        EXPECT_LE(m.edge_off, 10.0 * kQsJoinPositionTolerance);
        EXPECT_LE(m.angle, 0.5);
      }
    }
  }
}

// The tangent target on the same networks, on more generated ones and on
// more strongly curved ones (bowls up to 0.15, where a four-sided face's
// whole sides, fitted at their own parameters, stay within the tolerance).
TEST(KorDMFuncQuickSurfacingJoin, TangentBuildsOnCurvedNetworksJoinWithinTheAngleTolerance) {
  std::vector<QsJoinCase> cases = qs_join_curved_cases();
  for (const QsJoinCase& c : qs_join_varied_cases(20)) cases.push_back(c);
  for (const QsJoinCase& c : qs_join_varied_cases(10, 7500, 0.15)) cases.push_back(c);
  for (const QsJoinCase& c : qs_join_varied_cases(12, 8100, 0.15)) cases.push_back(c);
  for (const QsJoinCase& c : cases) {
    const QsJoinMeasure m = qs_join_build(c, true);
    SCOPED_TRACE(qs_join_trace(c, true, m));
    qs_join_expect_tangent(m);
  }
}

// Bowls up to 0.22 and saddles up to two thirds of that, without smoothing
// and at the default smoothing. A four-sided face's one surface carries the
// whole of every side (a side straight in plan on such a graph is a
// parabola, which its cubic edge holds exactly at the curve's own
// parameters, not at the polyline's chord lengths), and the faces beside it
// meet it wherever along the curve their own pieces end. The planes along
// the curves and the inner lines of faces of three, five and six sides
// follow the faces' own curvature, not a blend of the knots' planes.
TEST(KorDMFuncQuickSurfacingJoin, TangentBuildsOnMoreStronglyCurvedNetworksJoinWithinTheTolerances) {
  const double smoothing = KorDMFuncQuickSurfacingParameter().smoothing_factor;
  for (const QsJoinCase& c : qs_join_varied_cases(20, 7045, 0.22)) {
    for (const double s : {0.0, smoothing}) {
      const QsJoinMeasure m = qs_join_build(c, true, s);
      SCOPED_TRACE(qs_join_trace(c, true, m) + " smoothing " + std::to_string(s));
      qs_join_expect_tangent(m);
    }
  }
  // Bowls up to 0.25 at the default smoothing: the halves of the sides of
  // faces of three, five and six sides are fitted at their own parameters
  // too, so that their surfaces' corners take the knots' planes.
  for (const QsJoinCase& c : qs_join_varied_cases(15, 7000, 0.25)) {
    const QsJoinMeasure m = qs_join_build(c, true, smoothing);
    SCOPED_TRACE(qs_join_trace(c, true, m) + " smoothing " + std::to_string(smoothing));
    qs_join_expect_tangent(m);
  }
}

// At the default smoothing the faces on both sides of a curve take the same
// smoothed curve, no farther from the network than the position tolerance:
// built tangent, the target holds as without smoothing; built with position
// continuity, every edge stays on its side and the faces close.
TEST(KorDMFuncQuickSurfacingJoin, BuildsAtTheDefaultSmoothingKeepTheirEdgesOnTheirCurves) {
  const double smoothing = KorDMFuncQuickSurfacingParameter().smoothing_factor;
  ASSERT_GT(smoothing, 0.0);
  std::vector<QsJoinCase> cases = qs_join_curved_cases();
  for (const QsJoinCase& c : qs_join_varied_cases(12, 7100)) cases.push_back(c);
  for (const QsJoinCase& c : qs_join_varied_cases(6, 7600, 0.15)) cases.push_back(c);
  for (const QsJoinCase& c : cases) {
    for (bool tangent : {true, false}) {
      const QsJoinMeasure m = qs_join_build(c, tangent, smoothing);
      SCOPED_TRACE(qs_join_trace(c, tangent, m) + " smoothing " + std::to_string(smoothing));
      if (tangent) {
        qs_join_expect_tangent(m);
      } else {
        EXPECT_EQ(m.faces, 2);
        EXPECT_EQ(m.edges_on, m.edges);
        EXPECT_LE(m.shared_uncovered, kQsJoinPositionTolerance);
        EXPECT_LE(m.gap, kQsJoinPositionTolerance);
      }
    }
  }
}

// Networks too strongly curved (or boundary curves smoothed too far apart)
// for the surfaces to meet within the angle tolerance: the build says so.
// Whatever a build reaches, a join measured clearly outside the tolerance
// is reported, one measured clearly inside it is not.
TEST(KorDMFuncQuickSurfacingJoin, TangentBuildsThatMissTheAngleToleranceReportIt) {
  struct Strained {
    QsJoinCase c;
    double smoothing;
  };
  std::vector<Strained> cases;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(9000 + seed);
    std::uniform_int_distribution<int> sides(3, 6);
    std::uniform_real_distribution<double> bowl(0.25, 0.35), saddle(-0.15, 0.15);
    const int na = sides(rng), nb = sides(rng);
    const double a = bowl(rng), b = saddle(rng);
    cases.push_back({{na, nb, {a, b}, false, 0.2, 9000 + seed}, 0.0});
  }
  for (const QsJoinCase& c : qs_join_curved_cases()) cases.push_back({c, 0.3});
  for (const Strained& s : cases) {
    KorAssertionRecorder recorder;
    const QsJoinMeasure m = qs_join_build(s.c, true, s.smoothing);
    SCOPED_TRACE(qs_join_trace(s.c, true, m) + " smoothing " + std::to_string(s.smoothing));
    const double worst = std::fmax(m.angle, m.inner_angle);
    const bool reported = recorder.contains("kordmfuncquicksurfacing", 4175);
    // Edges left off their curves miss the target as much as a fold does.
    const bool off = m.edge_off > 2.0 * kQsJoinPositionTolerance;
    if (worst > 2.0 * kQsJoinAngleTolerance || off) {
      EXPECT_TRUE(reported);
    }
    if (worst < 0.5 * kQsJoinAngleTolerance && m.edge_off < 0.5 * kQsJoinPositionTolerance) {
      EXPECT_FALSE(reported);
    }
  }
}

// Strongly curved generated networks (bowls up to 0.3): whatever a build
// reaches, every one that misses a target by the tests' own measure (an
// angle across the shared side or an inner line, an edge off its curve, a
// gap) says so, also where it misses only just.
TEST(KorDMFuncQuickSurfacingJoin, EveryMeasuredMissOfAStronglyCurvedNetworkIsReported) {
  for (const QsJoinCase& c : qs_join_varied_cases(10, 7010, 0.3)) {
    KorAssertionRecorder recorder;
    const QsJoinMeasure m = qs_join_build(c, true);
    SCOPED_TRACE(qs_join_trace(c, true, m));
    const bool missed = std::fmax(m.angle, m.inner_angle) > kQsJoinAngleTolerance ||
                        m.edge_off > kQsJoinPositionTolerance ||
                        std::fmax(std::fmax(m.gap, m.inner_gap), m.shared_uncovered) > kQsJoinPositionTolerance;
    if (missed) {
      EXPECT_TRUE(recorder.contains("kordmfuncquicksurfacing", 4175));
    }
  }
}

// Strongly curved generated networks (bowls up to 0.3, five- and six-sided
// faces among them) whose faces the build readjusts or holds on strongly
// turning planes: every edge stays on its curve (the readjustment took
// edges next to the knots up to 0.039 off them, seed 7177), no edge is left
// held in the topology manager afterwards, and the tangent target holds
// (the nets kept their fitted cross derivatives so firmly that they missed
// the planes by up to 1.1e-2 rad, seeds 7177 and 7183). Triangles and
// four-sided faces beside five- and six-sided ones whose bicubic nets could
// not hold the planes along all their edges at once missed them by up to
// 2.0e-2 rad across the shared curve or inside a face (seeds 7059, 20123,
// 30115, also smoothed).
TEST(KorDMFuncQuickSurfacingJoin, StronglyCurvedNetworksJoinWithEveryEdgeOnItsCurve) {
  std::vector<std::pair<QsJoinCase, double>> cases;
  for (const QsJoinCase& c : qs_join_varied_cases(16, 7170, 0.3)) cases.emplace_back(c, 0.0);
  const double smoothing = KorDMFuncQuickSurfacingParameter().smoothing_factor;
  const std::pair<unsigned, double> beside_larger[] = {{7059, 0.0}, {20123, 0.0}, {30115, 0.0}, {30115, smoothing}};
  for (const auto& [seed, s] : beside_larger) cases.emplace_back(qs_join_varied_cases(1, seed - 1, 0.3).front(), s);
  for (const auto& [c, s] : cases) {
    const QsJoinMeasure m = qs_join_build(c, true, s);
    SCOPED_TRACE(qs_join_trace(c, true, m) + " smoothing " + std::to_string(s));
    qs_join_expect_tangent(m);
    EXPECT_EQ(m.held, 0);
  }
}

// The same network built twice in one process, with the heap in another
// state the second time (other builds before it, blocks held between): the
// surfaces come out the same to the last bit. The order in which the joins
// are handed to the readjustment must not follow the addresses of the
// network's records.
TEST(KorDMFuncQuickSurfacingJoin, RepeatedBuildsGiveTheSameSurfaces) {
  auto nets = [](const QsJoinCase& c) {
    std::mt19937 rng(c.seed);
    const QsJoinNetwork network = qs_join_network(c.na, c.nb, c.field, c.straight, c.jitter, rng);
    QsJoinScene s(true);
    KorDMFuncQuickSurfacingParameter p;
    p.object_set = &s.objects;
    p.smoothing_factor = 0.0;
    EXPECT_TRUE(s.function.set_parameter(p));
    s.function.set_selected_curves(qs_join_entities(network));
    std::vector<Kor3dPoint> points;
    for (const KorDMFuncQuickSurfacing::Face* face : s.function.faces())
      for (const KorDMObject* object : face->surfaces) {
        const auto* surface =
            object ? dynamic_cast<const KorCgControlPointSurface*>(object->get_working_entity()) : nullptr;
        if (!surface) continue;
        for (std::size_t i = 0; i < surface->n_control_points_u(); ++i)
          for (std::size_t j = 0; j < surface->n_control_points_v(); ++j)
            points.push_back(surface->control_point(i, j));
      }
    return points;
  };
  // Strongly curved networks, on which the readjustment decides the result.
  const std::vector<QsJoinCase> cases = qs_join_varied_cases(8, 7000, 0.3);
  std::vector<std::vector<Kor3dPoint>> first;
  for (const QsJoinCase& c : cases) first.push_back(nets(c));
  std::vector<std::unique_ptr<char[]>> held;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    for (int b = 0; b < 50; ++b) held.push_back(std::make_unique<char[]>(48 + 16 * ((b * 7 + k) % 13)));
    const std::vector<Kor3dPoint> again = nets(cases[cases.size() - 1 - k]);
    const std::vector<Kor3dPoint>& before = first[cases.size() - 1 - k];
    SCOPED_TRACE("seed " + std::to_string(cases[cases.size() - 1 - k].seed));
    ASSERT_EQ(again.size(), before.size());
    double moved = 0.0;
    for (std::size_t i = 0; i < again.size(); ++i) moved = std::fmax(moved, again[i].distance(before[i]));
    EXPECT_EQ(moved, 0.0);
  }
}

// The tangent target on the generator's networks, as many as asked:
// QS_JOIN_INSTANCES networks (default 200) from seed QS_JOIN_FIRST + 1
// (default 7000), bowls up to QS_JOIN_BOWL (default 0.3), at smoothing
// QS_JOIN_SMOOTHING (default 0). Every miss prints its seed and figures,
// and whether the build reported it. Too long for every run: run it with
// --gtest_also_run_disabled_tests.
TEST(KorDMFuncQuickSurfacingJoin, DISABLED_TangentTargetOnAsManyGeneratedNetworksAsAsked) {
  auto number = [](const char* name, double fallback) {
    const char* text = std::getenv(name);
    return text ? std::atof(text) : fallback;
  };
  const auto count = static_cast<unsigned>(number("QS_JOIN_INSTANCES", 200));
  const auto first = static_cast<unsigned>(number("QS_JOIN_FIRST", 7000));
  const double bowl = number("QS_JOIN_BOWL", 0.3), smoothing = number("QS_JOIN_SMOOTHING", 0.0);
  int misses = 0, reported = 0;
  double worst_angle = 0.0, worst_off = 0.0, worst_gap = 0.0;
  for (const QsJoinCase& c : qs_join_varied_cases(count, first, bowl)) {
    KorAssertionRecorder recorder;
    const QsJoinMeasure m = qs_join_build(c, true, smoothing);
    const bool said = recorder.contains("kordmfuncquicksurfacing", 4175);
    const double angle = std::fmax(m.angle, m.inner_angle);
    const double gap = std::fmax(std::fmax(m.gap, m.inner_gap), m.shared_uncovered);
    worst_angle = std::fmax(worst_angle, angle);
    worst_off = std::fmax(worst_off, m.edge_off);
    worst_gap = std::fmax(worst_gap, gap);
    const bool missed =
        m.faces != 2 || m.edges_on != m.edges || angle > kQsJoinAngleTolerance || gap > kQsJoinPositionTolerance;
    if (!missed) continue;
    ++misses;
    reported += said ? 1 : 0;
    ADD_FAILURE() << qs_join_trace(c, true, m) << " a " << c.field.a << " b " << c.field.b
                  << (said ? " reported" : " NOT reported");
  }
  std::printf(
      "%u networks from seed %u, bowls up to %g, smoothing %g: %d misses (%d reported); worst angle %.4g, "
      "edge off %.3g, gap %.3g\n",
      count, first + 1, bowl, smoothing, misses, reported, worst_angle, worst_off, worst_gap);
}
