// Tests of the surfaces of quick surfacing: where a connection lies on the
// surfaces of a face and how the two faces' pieces are merged, the surfaces
// of four-, three- and two-sided faces fitted to their boundary data, and the
// continuity along shared connections after the adjust passes, measured on
// the surfaces' own evaluation.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCgBezierCurve.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMTestDatabase.h"
#include "KorDMTopo.h"
#include "KorDMTopoCont.h"
#include "KorDiDraw.h"

using QsFace = KorDMFuncQuickSurfacing::Face;
using QsConnection = KorDMFuncQuickSurfacing::Connection;

struct QsSurfacesTag {};

template <>
struct KorDMFuncQuickSurfacingTestAccess<QsSurfacesTag> {
  static void topo_info(KorDMFuncQuickSurfacing& f, QsFace* face, QsConnection* c, KorArray<KorDMObject*>& objects,
                        KorArray<KorUVPar>& uvs, KorArray<double>& ends) {
    f.compute_topo_info(face, c, objects, uvs, ends);
  }
  static void surfaces(KorDMFuncQuickSurfacing& f, bool full) { f.compute_surfaces(full); }
  static void surface(KorDMFuncQuickSurfacing& f, QsFace* face, bool full) { f.compute_surface(face, full); }
  static void single_topology(KorDMFuncQuickSurfacing& f, QsConnection* c) { f.set_single_topology(c); }
  static void merge(KorArray<KorDMObject*>& oa, KorArray<KorUVPar>& ua, KorArray<double>& ea,
                    KorArray<KorDMObject*>& ob, KorArray<KorUVPar>& ub, KorArray<double>& eb) {
    KorDMFuncQuickSurfacing::merge_topo_info(oa, ua, ea, ob, ub, eb);
  }
};

namespace {

using QsSrfAccess = KorDMFuncQuickSurfacingTestAccess<QsSurfacesTag>;
using QsSrfLines = std::vector<std::pair<std::string, int>>;

constexpr double kQsSrfPosTol = 1e-3;
constexpr double kQsSrfAngleTol = 0.01;  // radians
// How close a fitted (smoothed) surface comes to its boundary data.
constexpr double kQsSrfFitTol = 0.02;

// A session with one object set of objects to modify whose modifier holds
// the function; its topology manager for that set is active.
struct QsSrfScene {
  explicit QsSrfScene(bool tangent = false, int rep_type = 1, int order = 4, int segments = 1, double smoothing = 0.1,
                      KorCMCache* cache = nullptr)
      : control(&db, nullptr, &view, cache),
        modifier(control.get_proj_base(), nullptr, &view, cache),
        function(10.0, 25.0, 0.01, 3, tangent) {
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
    function.attach_modifier(&modifier);
    modifier.get_topo(1)->set_parameter(KorDMParam::Topo(1, true, false, false, kQsSrfPosTol, kQsSrfAngleTol, 0.05,
                                                         kQsSrfAngleTol, kQsSrfPosTol, kQsSrfAngleTol, 0.05,
                                                         kQsSrfAngleTol, false, false, false, false, 28, 24, 11, 19));
    KorDMFuncQuickSurfacingParameter p;
    p.object_set = &objects;
    p.rep_type = rep_type;
    p.order = order;
    p.segments = segments;
    p.smoothing_factor = smoothing;
    EXPECT_TRUE(function.set_parameter(p));
  }
  KorDMTestDatabase db;
  KorDiDraw view;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects{&control, 1, 1};
  KorDMFuncQuickSurfacing function;
};

const KorCgSurface* qs_srf(const KorDMObject* object) {
  return object ? dynamic_cast<const KorCgSurface*>(object->get_working_entity()) : nullptr;
}

// Chord-length parameters of a polyline, 0 to 1.
KorArray<double> qs_chord_pars(const KorArray<Kor3dPoint>& points) {
  KorArray<double> pars;
  double total = 0.0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (k > 0) total += points[k].distance(points[k - 1]);
    pars.append(total);
  }
  for (double& t : pars) t = total > 0.0 ? t / total : 0.0;
  return pars;
}

KorArray<Kor3dPoint> qs_sample(const std::function<Kor3dPoint(double)>& curve, int n) {
  KorArray<Kor3dPoint> points;
  for (int k = 0; k <= n; ++k) points.append(curve(static_cast<double>(k) / n));
  return points;
}

// Distance of a point from the surface's edge between two uv points (the
// edge sampled densely, then the best sample refined by bisection).
double qs_edge_distance(const KorCgSurface* s, const KorUVPar& from, const KorUVPar& to, const Kor3dPoint& p,
                        double* at = nullptr) {
  auto point = [&](double t) { return s->position(KorUVPar::interpolate(from, to, t)); };
  constexpr int kSteps = 200;
  int best = 0;
  double best_d = p.distance(point(0.0));
  for (int k = 1; k <= kSteps; ++k) {
    const double d = p.distance(point(static_cast<double>(k) / kSteps));
    if (d < best_d) {
      best_d = d;
      best = k;
    }
  }
  double lo = std::max(0.0, (best - 1.0) / kSteps);
  double hi = std::min(1.0, (best + 1.0) / kSteps);
  for (int it = 0; it < 60; ++it) {
    const double m1 = lo + (hi - lo) / 3.0;
    const double m2 = hi - (hi - lo) / 3.0;
    if (p.distance(point(m1)) < p.distance(point(m2)))
      hi = m2;
    else
      lo = m1;
  }
  const double t = 0.5 * (lo + hi);
  if (at) *at = t;
  return std::min(best_d, p.distance(point(t)));
}

Kor3dVector qs_normal(const KorCgSurface* s, const KorUVPar& uv) {
  Kor3dPoint p;
  Kor3dVector du;
  Kor3dVector dv;
  s->evaluate(uv, &p, &du, &dv);
  Kor3dVector n = du * dv;
  n.normalize();
  return n;
}

// Largest gap and normal angle between two surface edges that should
// coincide: samples of the first edge against the second.
struct QsEdgeJoin {
  double gap = 0.0;
  double angle = 0.0;
};
QsEdgeJoin qs_edge_join(const KorCgSurface* a, const KorUVPar& a0, const KorUVPar& a1, const KorCgSurface* b,
                        const KorUVPar& b0, const KorUVPar& b1) {
  QsEdgeJoin join;
  for (int k = 0; k <= 10; ++k) {
    const KorUVPar uv = KorUVPar::interpolate(a0, a1, k / 10.0);
    double t = 0.0;
    join.gap = std::max(join.gap, qs_edge_distance(b, b0, b1, a->position(uv), &t));
    const double c = std::fabs(qs_normal(a, uv) % qs_normal(b, KorUVPar::interpolate(b0, b1, t)));
    join.angle = std::max(join.angle, std::acos(std::min(1.0, c)));
  }
  return join;
}

// Largest distance of the surface's edge from a polyline's true curve
// (sampled densely).
double qs_edge_to_curve(const KorCgSurface* s, const KorUVPar& from, const KorUVPar& to,
                        const std::function<Kor3dPoint(double)>& curve) {
  const KorArray<Kor3dPoint> dense = qs_sample(curve, 2000);
  double worst = 0.0;
  for (int k = 0; k <= 20; ++k) {
    const Kor3dPoint p = s->position(KorUVPar::interpolate(from, to, k / 20.0));
    double best = 1e300;
    for (std::size_t x = 0; x + 1 < dense.size(); ++x) {
      const Kor3dVector d = dense[x + 1] - dense[x];
      const double t = std::clamp(((p - dense[x]) % d) / std::max(d.sq_length(), 1e-300), 0.0, 1.0);
      best = std::min(best, p.distance(dense[x] + d * t));
    }
    worst = std::max(worst, best);
  }
  return worst;
}

// ---- hand-made faces -------------------------------------------------------------------------------

// A face of n sides for the lists of compute_topo_info: one connection a
// side, or those given.
QsFace* qs_topo_face(std::size_t n_sides) {
  auto* face = new QsFace();
  for (std::size_t s = 0; s < n_sides; ++s) {
    face->sides.append(new KorArray<QsConnection*>());
    face->side_reversed.append(new KorArray<bool>());
    face->side_pars.append(KorArray<double>{0.0});
  }
  return face;
}

// A four-sided face whose sides are the given curves (each running along the
// loop), one polyline piece per side.
QsFace* qs_quad_face(const std::function<Kor3dPoint(double)> sides[4], int samples = 12) {
  auto* face = new QsFace();
  for (int s = 0; s < 4; ++s) {
    face->piece_points.append(qs_sample(sides[s], samples));
    face->piece_pars.append(qs_chord_pars(face->piece_points.last()));
  }
  return face;
}

// A face of n >= 3 sides with corners on a graph z = f(x, y): straight sides
// in plan, halved, and n straight inner lines from the side midpoints to the
// mean of the midpoints.
QsFace* qs_polygon_face(const KorArray<Kor3dPoint>& corners, const std::function<double(double, double)>& f,
                        int samples = 8) {
  const std::size_t n = corners.size();
  auto* face = new QsFace();
  auto lift = [&f](const Kor3dPoint& a, const Kor3dPoint& b, double t) {
    const double x = a.x() + t * (b.x() - a.x());
    const double y = a.y() + t * (b.y() - a.y());
    return Kor3dPoint(x, y, f(x, y));
  };
  Kor3dPoint centre(0.0, 0.0, 0.0);
  KorArray<Kor3dPoint> mids;
  for (std::size_t s = 0; s < n; ++s) {
    const Kor3dPoint& a = corners[s];
    const Kor3dPoint& b = corners[(s + 1) % n];
    face->piece_points.append(qs_sample([&](double t) { return lift(a, b, 0.5 * t); }, samples));
    face->piece_points.append(qs_sample([&](double t) { return lift(a, b, 0.5 + 0.5 * t); }, samples));
    mids.append(lift(a, b, 0.5));
    centre = centre + lift(a, b, 0.5) * (1.0 / n);
  }
  for (std::size_t s = 0; s < n; ++s) {
    face->sides.append(new KorArray<QsConnection*>());
    face->side_reversed.append(new KorArray<bool>());
    face->side_pars.append(KorArray<double>{0.0, 1.0});
    face->inner_points.append(KorArray<Kor3dPoint>{mids[s], centre});
  }
  for (const KorArray<Kor3dPoint>& piece : face->piece_points) face->piece_pars.append(qs_chord_pars(piece));
  for (const KorArray<Kor3dPoint>& line : face->inner_points) face->inner_pars.append(qs_chord_pars(line));
  return face;
}

// A smooth bicubic wave over [0, 6] x [0, 6]: its isolines are cubics.
double qs_wave_cubic(double t) {
  return t * (t - 3.0) * (t - 6.0) / 10.4;
}
double qs_wave(double x, double y) {
  return 0.15 * (qs_wave_cubic(x) + qs_wave_cubic(y)) + 0.05 * qs_wave_cubic(x) * qs_wave_cubic(y);
}

// A grid of cells x cells four-sided faces over isolines of the wave, one
// connection per cell edge, each shared edge recorded with its two faces.
struct QsGrid {
  QsGrid(KorDMFuncQuickSurfacing& f, int cells, double step) : cells_(cells) {
    auto knot = [&](int i, int j) { return Kor3dPoint(i * step, j * step, qs_wave(i * step, j * step)); };
    for (int i = 0; i <= cells; ++i)
      for (int j = 0; j <= cells; ++j) {
        auto* k = new KorDMFuncQuickSurfacing::Knot();
        k->point = knot(i, j);
        k->serial = i * (cells + 1) + j + 1;
        f.knots().append(k);
      }
    auto knot_at = [&](int i, int j) { return f.knots()[static_cast<std::size_t>(i * (cells + 1) + j)]; };
    // h(i, j): (i, j) -> (i + 1, j); v(i, j): (i, j) -> (i, j + 1).
    auto make = [&](int i0, int j0, int i1, int j1) {
      auto* c = new QsConnection();
      c->start = knot_at(i0, j0);
      c->end = knot_at(i1, j1);
      c->points = qs_sample(line(i0 * step, j0 * step, i1 * step, j1 * step), 10);
      KorArray<QsConnection*>** list = f.connections().find(c->start);
      if (!list) {
        f.connections().enter(c->start, new KorArray<QsConnection*>());
        list = f.connections().find(c->start);
      }
      (*list)->append(c);
      return c;
    };
    for (int i = 0; i <= cells; ++i)
      for (int j = 0; j <= cells; ++j) {
        h_.push_back(i < cells ? make(i, j, i + 1, j) : nullptr);
        v_.push_back(j < cells ? make(i, j, i, j + 1) : nullptr);
      }
    for (int i = 0; i < cells; ++i)
      for (int j = 0; j < cells; ++j) {
        auto* face = new QsFace();
        QsConnection* loop[4] = {h(i, j), v(i + 1, j), h(i, j + 1), v(i, j)};
        const bool back[4] = {false, false, true, true};
        for (int s = 0; s < 4; ++s) {
          face->sides.append(new KorArray<QsConnection*>{loop[s]});
          face->side_reversed.append(new KorArray<bool>{back[s]});
          face->side_pars.append(KorArray<double>{0.0, 1.0});
          KorArray<Kor3dPoint> piece = loop[s]->points;
          if (back[s]) std::reverse(piece.begin(), piece.end());
          face->piece_pars.append(qs_chord_pars(piece));
          face->piece_points.append(piece);
          (loop[s]->face1 ? loop[s]->face2 : loop[s]->face1) = face;
        }
        f.faces().append(face);
      }
  }
  static std::function<Kor3dPoint(double)> line(double x0, double y0, double x1, double y1) {
    return [=](double t) {
      const double x = x0 + t * (x1 - x0);
      const double y = y0 + t * (y1 - y0);
      return Kor3dPoint(x, y, qs_wave(x, y));
    };
  }
  QsConnection* h(int i, int j) const { return h_[static_cast<std::size_t>(i * (cells_ + 1) + j)]; }
  QsConnection* v(int i, int j) const { return v_[static_cast<std::size_t>(i * (cells_ + 1) + j)]; }
  int cells_;
  std::vector<QsConnection*> h_;
  std::vector<QsConnection*> v_;
};

}  // namespace

// ---- where a connection lies on a face -------------------------------------------------------------

TEST(KorDMFuncQuickSurfacingTopoInfo, PiecesFollowTheSideMapsOfEachSideCount) {
  // Surfaces of the face are told apart by their index (the objects
  // themselves are only passed through).
  std::vector<std::unique_ptr<int>> tags;
  struct Case {
    const char* name;
    std::size_t n_sides;
    std::size_t side;
    double a, b;
    bool reversed;
    std::vector<int> surfaces;
    std::vector<std::pair<double, double>> uvs;
    std::vector<double> ends;
  };
  const double third = 1.0 / 3.0;
  const Case cases[] = {
      // Four sides: one piece on the one surface, by the side's map.
      {"four_side0", 4, 0, 0.0, 1.0, false, {0}, {{0, 0}, {1, 0}}, {1}},
      {"four_side1_reversed", 4, 1, 0.0, 1.0, true, {0}, {{1, 1}, {1, 0}}, {1}},
      {"four_side2_part", 4, 2, 0.25, 0.75, false, {0}, {{0.75, 1}, {0.25, 1}}, {1}},
      {"four_side3", 4, 3, 0.0, 1.0, false, {0}, {{0, 1}, {0, 0}}, {1}},
      // Two sides: thirds on the other side's corner surface, the middle
      // surface and this side's corner surface.
      {"two_example", 2, 0, 0.2, 0.5, false, {3, 0}, {{1, 0.6}, {1, 1}, {0, 0}, {0.5, 0}}, {(third - 0.2) / 0.3, 1}},
      {"two_example_reversed",
       2,
       0,
       0.2,
       0.5,
       true,
       {0, 3},
       {{0.5, 0}, {0, 0}, {1, 1}, {1, 0.6}},
       {(0.5 - third) / 0.3, 1}},
      {"two_whole_side1",
       2,
       1,
       0.0,
       1.0,
       false,
       {1, 2, 3},
       {{1, 0}, {1, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 0}},
       {third, 2 * third, 1}},
      {"two_snapped_to_third", 2, 0, 0.0, 0.3349, false, {3}, {{1, 0}, {1, 1}}, {1}},
      {"two_snapped_from_two_thirds", 2, 1, 0.6626, 1.0, false, {3}, {{0, 0}, {1, 0}}, {1}},
      // Three and five sides: halves on the surfaces at the side's two corners.
      {"three_across_half", 3, 1, 0.3, 0.8, false, {0, 1}, {{1, 0.6}, {1, 1}, {0, 0}, {0.6, 0}}, {0.4, 1}},
      {"three_side0_first_half", 3, 0, 0.0, 0.5, false, {2}, {{1, 0}, {1, 1}}, {1}},
      {"five_snapped_half", 5, 4, 0.497, 1.0, true, {4}, {{1, 0}, {0, 0}}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    KorDMFuncQuickSurfacing f(10.0, 25.0, 0.01, 3, false);
    std::unique_ptr<QsFace> face(qs_topo_face(c.n_sides));
    const std::size_t n_surfaces = c.n_sides == 4 ? 1 : (c.n_sides == 2 ? 4 : c.n_sides);
    std::vector<KorDMObject*> fake;
    for (std::size_t k = 0; k < n_surfaces; ++k) {
      tags.push_back(std::make_unique<int>(0));
      fake.push_back(reinterpret_cast<KorDMObject*>(tags.back().get()));
      face->surfaces.append(fake.back());
    }
    QsConnection before, target, after;
    // The connection sits between two others on its side.
    face->sides[c.side]->append(&before);
    face->sides[c.side]->append(&target);
    face->sides[c.side]->append(&after);
    face->side_pars[c.side] = KorArray<double>{0.0, c.a, c.b, 1.0};
    *face->side_reversed[c.side] = KorArray<bool>{false, c.reversed, false};
    if (c.a == 0.0) {
      face->side_pars[c.side] = KorArray<double>{0.0, c.b, 1.0};
      face->sides[c.side]->remove(0);
      *face->side_reversed[c.side] = KorArray<bool>{c.reversed, false};
    }

    KorArray<KorDMObject*> objects;
    KorArray<KorUVPar> uvs;
    KorArray<double> ends;
    QsSrfAccess::topo_info(f, face.get(), &target, objects, uvs, ends);
    EXPECT_TRUE(recorder.empty());
    ASSERT_EQ(objects.size(), c.surfaces.size());
    for (std::size_t k = 0; k < objects.size(); ++k) {
      EXPECT_EQ(objects[k], fake[c.surfaces[k]]) << k;
    }
    ASSERT_EQ(uvs.size(), c.uvs.size());
    for (std::size_t k = 0; k < uvs.size(); ++k) {
      EXPECT_NEAR(uvs[k].u(), c.uvs[k].first, 1e-12) << k;
      EXPECT_NEAR(uvs[k].v(), c.uvs[k].second, 1e-12) << k;
    }
    ASSERT_EQ(ends.size(), c.ends.size());
    for (std::size_t k = 0; k < ends.size(); ++k) {
      EXPECT_NEAR(ends[k], c.ends[k], 1e-12) << k;
    }
  }
}

TEST(KorDMFuncQuickSurfacingTopoInfo, MissingConnectionAndEmptyExtentAreReported) {
  KorDMFuncQuickSurfacing f(10.0, 25.0, 0.01, 3, false);
  std::unique_ptr<QsFace> face(qs_topo_face(3));
  QsConnection on_face, elsewhere;
  face->sides[0]->append(&on_face);
  face->side_pars[0] = KorArray<double>{0.6, 0.6};
  face->side_reversed[0]->append(false);
  int tag = 0;
  for (int k = 0; k < 3; ++k) face->surfaces.append(reinterpret_cast<KorDMObject*>(&tag));

  KorArray<KorDMObject*> objects{nullptr};
  KorArray<KorUVPar> uvs{KorUVPar(5, 5)};
  KorArray<double> ends{7.0};
  {
    KorAssertionRecorder recorder;
    QsSrfAccess::topo_info(f, face.get(), &elsewhere, objects, uvs, ends);
    EXPECT_EQ(recorder.stems_and_lines(), (QsSrfLines{{"kordmfuncquicksurfacing", 3006}}));
    EXPECT_TRUE(objects.empty());
    EXPECT_TRUE(uvs.empty());
    EXPECT_TRUE(ends.empty());
  }
  {
    // An extent of no length is reported; the lists stay consistent (one
    // piece, end 1) and nothing is divided by zero.
    KorAssertionRecorder recorder;
    QsSrfAccess::topo_info(f, face.get(), &on_face, objects, uvs, ends);
    EXPECT_EQ(recorder.stems_and_lines(), (QsSrfLines{{"kordmfuncquicksurfacing", 3011}}));
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], 1.0);
    ASSERT_EQ(uvs.size(), 2u);
    EXPECT_TRUE(std::isfinite(uvs[0].u()) && std::isfinite(uvs[1].v()));
  }
}

// ---- merging the two faces' pieces -----------------------------------------------------------------

TEST(KorDMFuncQuickSurfacingMerge, BreakpointsOfBothFacesGiveCommonPieces) {
  int tags[6] = {};
  KorDMObject* o[6];
  for (int k = 0; k < 6; ++k) o[k] = reinterpret_cast<KorDMObject*>(&tags[k]);
  struct Side {
    std::vector<int> objects;
    std::vector<std::pair<double, double>> uvs;
    std::vector<double> ends;
  };
  struct Case {
    const char* name;
    Side a, b;  // as compute_topo_info gives them
    Side merged_a, merged_b;
    std::vector<int> reports;
  };
  const double third = 1.0 / 3.0;
  const Case cases[] = {
      // A whole side of a two-sided face against one four-sided face: the
      // single piece is cut at one and two thirds.
      {"thirds_cut_single_piece",
       {{0, 1, 2}, {{1, 0}, {1, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 0}}, {third, 2 * third, 1}},
       {{3}, {{0, 1}, {0, 0}}, {1}},
       {{0, 1, 2}, {{1, 0}, {1, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 0}}, {}},
       {{3, 3, 3}, {{0, 1}, {0, 2 * third}, {0, 2 * third}, {0, third}, {0, third}, {0, 0}}, {}},
       {}},
      // The same with the faces exchanged.
      {"single_piece_first",
       {{3}, {{0, 1}, {0, 0}}, {1}},
       {{0, 1}, {{1, 0.5}, {1, 1}, {0, 0}, {1, 0}}, {0.25, 1}},
       {{3, 3}, {{0, 1}, {0, 0.75}, {0, 0.75}, {0, 0}}, {}},
       {{0, 1}, {{1, 0.5}, {1, 1}, {0, 0}, {1, 0}}, {}},
       {}},
      // Breakpoints at 0.505 and 0.5 are one.
      {"close_breakpoints_coincide",
       {{0, 1}, {{0, 0}, {0.505, 0}, {0.505, 0}, {1, 0}}, {0.505, 1}},
       {{2, 3}, {{1, 1}, {1, 0.5}, {1, 0.5}, {1, 0}}, {0.5, 1}},
       {{0, 1}, {{0, 0}, {0.505, 0}, {0.505, 0}, {1, 0}}, {}},
       {{2, 3}, {{1, 1}, {1, 0.5}, {1, 0.5}, {1, 0}}, {}},
       {}},
      // Interleaved breakpoints: 0.2 and 0.6 against 0.4.
      {"interleaved",
       {{0, 1, 2}, {{0, 0}, {0.2, 0}, {0.2, 0}, {0.6, 0}, {0.6, 0}, {1, 0}}, {0.2, 0.6, 1}},
       {{3, 4}, {{0, 0}, {0, 0.4}, {0, 0.4}, {0, 1}}, {0.4, 1}},
       {{0, 1, 1, 2}, {{0, 0}, {0.2, 0}, {0.2, 0}, {0.4, 0}, {0.4, 0}, {0.6, 0}, {0.6, 0}, {1, 0}}, {}},
       {{3, 3, 4, 4}, {{0, 0}, {0, 0.2}, {0, 0.2}, {0, 0.4}, {0, 0.4}, {0, 0.6}, {0, 0.6}, {0, 1}}, {}},
       {}},
      // A piece of no length is skipped instead of divided by.
      {"zero_length_piece_skipped",
       {{0, 5, 1}, {{0, 0}, {0.5, 0}, {0.5, 0}, {0.5, 0}, {0.5, 0}, {1, 0}}, {0.5, 0.5, 1}},
       {{3}, {{0, 0}, {0, 1}}, {1}},
       {{0, 1}, {{0, 0}, {0.5, 0}, {0.5, 0}, {1, 0}}, {}},
       {{3, 3}, {{0, 0}, {0, 0.5}, {0, 0.5}, {0, 1}}, {}},
       {}},
  };
  auto fill = [&o](const Side& side, KorArray<KorDMObject*>& objects, KorArray<KorUVPar>& uvs, KorArray<double>& ends) {
    for (int k : side.objects) objects.append(o[k]);
    for (const auto& uv : side.uvs) uvs.append(KorUVPar(uv.first, uv.second));
    for (double e : side.ends) ends.append(e);
  };
  auto check = [&o](const Side& want, const KorArray<KorDMObject*>& objects, const KorArray<KorUVPar>& uvs) {
    ASSERT_EQ(objects.size(), want.objects.size());
    for (std::size_t k = 0; k < objects.size(); ++k) {
      EXPECT_EQ(objects[k], o[want.objects[k]]) << k;
    }
    ASSERT_EQ(uvs.size(), want.uvs.size());
    for (std::size_t k = 0; k < uvs.size(); ++k) {
      EXPECT_NEAR(uvs[k].u(), want.uvs[k].first, 1e-12) << k;
      EXPECT_NEAR(uvs[k].v(), want.uvs[k].second, 1e-12) << k;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    KorArray<KorDMObject*> oa, ob;
    KorArray<KorUVPar> ua, ub;
    KorArray<double> ea, eb;
    fill(c.a, oa, ua, ea);
    fill(c.b, ob, ub, eb);
    QsSrfAccess::merge(oa, ua, ea, ob, ub, eb);
    EXPECT_TRUE(recorder.empty());
    check(c.merged_a, oa, ua);
    check(c.merged_b, ob, ub);
  }
}

TEST(KorDMFuncQuickSurfacingMerge, ListsOfUnequalReachStopAtTheShorterAndReport) {
  // B holds a sliver piece beyond A's last breakpoint (within the merge
  // distance of its end): the merge stops when A ends and reports the
  // unequal lists instead of reading past A.
  int tags[3] = {};
  KorDMObject* o[3] = {reinterpret_cast<KorDMObject*>(&tags[0]), reinterpret_cast<KorDMObject*>(&tags[1]),
                       reinterpret_cast<KorDMObject*>(&tags[2])};
  KorArray<KorDMObject*> oa{o[0]};
  KorArray<KorUVPar> ua{KorUVPar(0, 0), KorUVPar(1, 0)};
  KorArray<double> ea{1.0};
  KorArray<KorDMObject*> ob{o[1], o[2]};
  KorArray<KorUVPar> ub{KorUVPar(0, 0), KorUVPar(0, 0.995), KorUVPar(0, 0.995), KorUVPar(0, 1)};
  KorArray<double> eb{0.995, 1.0};
  KorAssertionRecorder recorder;
  QsSrfAccess::merge(oa, ua, ea, ob, ub, eb);
  EXPECT_EQ(recorder.stems_and_lines(),
            (QsSrfLines{{"kordmfuncquicksurfacing", 2950}, {"kordmfuncquicksurfacing", 2951}}));
  EXPECT_EQ(oa.size(), 1u);
  EXPECT_EQ(ob.size(), 2u);
}

// ---- surfaces of a face ----------------------------------------------------------------------------

TEST(KorDMFuncQuickSurfacingSurfaces, StraightBoundaryDataIsReproducedExactly) {
  // A four-sided face with straight sides (a twisted quadrilateral): the
  // surface's edges are those straight lines, parameter by parameter, for
  // Bezier and B-spline surfaces alike (unsmoothed on several spans, where
  // smoothing would bend the line's evenly spaced control points).
  const Kor3dPoint p00(0, 0, 0), p10(4, 0, 1), p11(5, 3, 0), p01(-1, 2, 2);
  auto seg = [](Kor3dPoint a, Kor3dPoint b) {
    return std::function<Kor3dPoint(double)>([a, b](double t) { return Kor3dPoint::interpolate(a, b, t); });
  };
  const std::function<Kor3dPoint(double)> sides[4] = {seg(p00, p10), seg(p10, p11), seg(p11, p01), seg(p01, p00)};
  struct Case {
    int rep_type, order, segments;
    std::size_t n_u;
  };
  for (const Case c : {Case{1, 4, 1, 4}, Case{2, 4, 3, 6}, Case{1, 2, 1, 2}}) {
    SCOPED_TRACE(c.rep_type * 100 + c.order * 10 + c.segments);
    KorAssertionRecorder recorder;
    QsSrfScene scene(false, c.rep_type, c.order, c.segments, c.segments > 1 ? 0.0 : 0.1);
    scene.function.faces().append(qs_quad_face(sides));
    QsSrfAccess::surfaces(scene.function, true);
    ASSERT_EQ(scene.function.faces()[0]->surfaces.size(), 1u);
    const KorDMObject* object = scene.function.faces()[0]->surfaces[0];
    EXPECT_EQ(scene.function.get_new_surfaces().size(), 1u);
    EXPECT_TRUE(scene.objects.is_member(const_cast<KorDMObject*>(object)));
    const auto* s = dynamic_cast<const KorCgControlPointSurface*>(qs_srf(object));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->n_control_points_u(), c.n_u);
    EXPECT_EQ(s->n_control_points_v(), c.n_u);
    EXPECT_EQ(c.rep_type == 1, dynamic_cast<const KorCgBezierSurface*>(s) != nullptr);
    for (int k = 0; k <= 10; ++k) {
      const double t = k / 10.0;
      EXPECT_LT(s->position(KorUVPar(t, 0)).distance(Kor3dPoint::interpolate(p00, p10, t)), 1e-9) << t;
      EXPECT_LT(s->position(KorUVPar(1, t)).distance(Kor3dPoint::interpolate(p10, p11, t)), 1e-9) << t;
      EXPECT_LT(s->position(KorUVPar(t, 1)).distance(Kor3dPoint::interpolate(p01, p11, t)), 1e-9) << t;
      EXPECT_LT(s->position(KorUVPar(0, t)).distance(Kor3dPoint::interpolate(p00, p01, t)), 1e-9) << t;
    }
  }
}

TEST(KorDMFuncQuickSurfacingSurfaces, PolygonFacesGiveOneSurfacePerCornerJoinedAlongInnerLines) {
  // Triangle and pentagon on a gently curved graph: one surface per corner,
  // corner (1, 0) at the face's corner, (0, 1) at the centre; neighbours
  // meet along the inner lines.
  auto graph = [](double x, double y) { return 0.1 * std::sin(x) + 0.05 * y * y; };
  struct Case {
    const char* name;
    KorArray<Kor3dPoint> corners;
  };
  KorArray<Kor3dPoint> pentagon;
  for (int k = 0; k < 5; ++k)
    pentagon.append(
        Kor3dPoint(3 * std::cos(2 * std::numbers::pi * k / 5), 3 * std::sin(2 * std::numbers::pi * k / 5), 0));
  const Case cases[] = {{"triangle", {Kor3dPoint(0, 0, 0), Kor3dPoint(4, 0, 0), Kor3dPoint(1, 3, 0)}},
                        {"pentagon", pentagon}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    QsSrfScene scene;
    QsFace* face = qs_polygon_face(c.corners, graph);
    scene.function.faces().append(face);
    QsSrfAccess::surfaces(scene.function, true);
    EXPECT_TRUE(recorder.empty());
    const std::size_t n = c.corners.size();
    ASSERT_EQ(face->surfaces.size(), n);
    EXPECT_EQ(scene.objects.n_objects(), static_cast<int>(n));
    const Kor3dPoint centre = face->inner_points[0].last();
    for (std::size_t i = 0; i < n; ++i) {
      const KorCgSurface* s = qs_srf(face->surfaces[i]);
      ASSERT_NE(s, nullptr);
      const Kor3dPoint& corner = c.corners[(i + 1) % n];
      EXPECT_LT(s->position(KorUVPar(1, 0)).distance(Kor3dPoint(corner.x(), corner.y(), graph(corner.x(), corner.y()))),
                kQsSrfFitTol);
      EXPECT_LT(s->position(KorUVPar(0, 1)).distance(centre), kQsSrfFitTol);
      // Along inner line i + 1: edge v = 1 of this surface, u = 0 of the next.
      const KorCgSurface* next = qs_srf(face->surfaces[(i + 1) % n]);
      const QsEdgeJoin join = qs_edge_join(s, KorUVPar(1, 1), KorUVPar(0, 1), next, KorUVPar(0, 0), KorUVPar(0, 1));
      EXPECT_LT(join.gap, kQsSrfPosTol) << i;
    }
  }
}

namespace {

// A lens: two arcs between A = (0, 0, 0) and B = (6, 0, 0), the thirds of
// each side as pieces and the five straight inner lines of the two interior
// points q0 (near A) and q1 (near B).
QsFace* qs_lens_face() {
  auto arc = [](double sign) {
    return
        [sign](double t) { return Kor3dPoint(6 * t, sign * 2.0 * std::sin(std::numbers::pi * t), 0.3 * t * (1 - t)); };
  };
  auto side0 = arc(-1.0);                                    // A -> B below
  auto side1 = [&](double t) { return arc(1.0)(1.0 - t); };  // B -> A above
  auto* face = new QsFace();
  for (int s = 0; s < 2; ++s) {
    face->sides.append(new KorArray<QsConnection*>());
    face->side_reversed.append(new KorArray<bool>());
    face->side_pars.append(KorArray<double>{0.0, 1.0});
    for (int k = 0; k < 3; ++k) {
      face->piece_points.append(
          qs_sample([&](double t) { return s == 0 ? side0((k + t) / 3.0) : side1((k + t) / 3.0); }, 6));
    }
  }
  const Kor3dPoint a1 = face->piece_points[1].first(), a2 = face->piece_points[1].last();
  const Kor3dPoint b1 = face->piece_points[4].first(), b2 = face->piece_points[4].last();
  const Kor3dPoint q0 = 0.35 * a1 + 0.15 * a2 + 0.15 * b1 + 0.35 * b2;
  const Kor3dPoint q1 = 0.15 * a1 + 0.35 * a2 + 0.35 * b1 + 0.15 * b2;
  for (const auto& line :
       {std::pair{a1, q0}, std::pair{a2, q1}, std::pair{b1, q1}, std::pair{b2, q0}, std::pair{q0, q1}})
    face->inner_points.append(KorArray<Kor3dPoint>{line.first, line.second});
  for (const auto& piece : face->piece_points) face->piece_pars.append(qs_chord_pars(piece));
  for (const auto& line : face->inner_points) face->inner_pars.append(qs_chord_pars(line));
  return face;
}

}  // namespace

TEST(KorDMFuncQuickSurfacingSurfaces, TwoSidedFaceGivesFourSurfacesJoinedInFourPlaces) {
  QsFace* face = qs_lens_face();
  const Kor3dPoint A(0, 0, 0), B(6, 0, 0);
  const Kor3dPoint a1 = face->piece_points[1].first(), b1 = face->piece_points[4].first();
  const Kor3dPoint q0 = face->inner_points[4].first(), q1 = face->inner_points[4].last();

  KorAssertionRecorder recorder;
  QsSrfScene scene;
  scene.function.faces().append(face);
  QsSrfAccess::surfaces(scene.function, true);
  EXPECT_TRUE(recorder.empty());
  ASSERT_EQ(face->surfaces.size(), 4u);
  const KorCgSurface* s[4];
  for (int k = 0; k < 4; ++k) {
    s[k] = qs_srf(face->surfaces[k]);
    ASSERT_NE(s[k], nullptr);
  }
  // Each surface's corners: middle surfaces span a third of their side and
  // reach the interior points; corner surfaces reach A or B.
  EXPECT_LT(s[0]->position(KorUVPar(0, 0)).distance(a1), kQsSrfFitTol);
  EXPECT_LT(s[0]->position(KorUVPar(1, 1)).distance(q1), kQsSrfFitTol);
  EXPECT_LT(s[0]->position(KorUVPar(0, 1)).distance(q0), kQsSrfFitTol);
  EXPECT_LT(s[1]->position(KorUVPar(1, 0)).distance(B), kQsSrfFitTol);
  EXPECT_LT(s[1]->position(KorUVPar(0, 1)).distance(q1), kQsSrfFitTol);
  EXPECT_LT(s[2]->position(KorUVPar(0, 0)).distance(b1), kQsSrfFitTol);
  EXPECT_LT(s[3]->position(KorUVPar(1, 0)).distance(A), kQsSrfFitTol);
  EXPECT_LT(s[3]->position(KorUVPar(0, 1)).distance(q0), kQsSrfFitTol);
  // The four joins: the middles along q0-q1, each middle with its corner,
  // each corner with the other side's middle.
  struct Join {
    int a;
    KorUVPar a0, a1;
    int b;
    KorUVPar b0, b1;
  };
  const Join joins[] = {
      {0, KorUVPar(0, 1), KorUVPar(1, 1), 2, KorUVPar(1, 1), KorUVPar(0, 1)},
      {0, KorUVPar(1, 0), KorUVPar(1, 1), 1, KorUVPar(0, 0), KorUVPar(0, 1)},
      {2, KorUVPar(1, 0), KorUVPar(1, 1), 3, KorUVPar(0, 0), KorUVPar(0, 1)},
      {1, KorUVPar(1, 1), KorUVPar(0, 1), 2, KorUVPar(0, 0), KorUVPar(0, 1)},
      {3, KorUVPar(1, 1), KorUVPar(0, 1), 0, KorUVPar(0, 0), KorUVPar(0, 1)},
  };
  for (const Join& j : joins) {
    const QsEdgeJoin join = qs_edge_join(s[j.a], j.a0, j.a1, s[j.b], j.b0, j.b1);
    EXPECT_LT(join.gap, kQsSrfPosTol) << j.a << "-" << j.b;
  }
}

TEST(KorDMFuncQuickSurfacingSurfaces, RefitWithoutFullKeepsObjectsAndReplacesGeometry) {
  // Without a cache the replaced object ends, and its memory may hold the
  // new object: that it ended shows in the number of live objects. With a
  // cache the step keeps the old object (invalid) for undo, so that the new
  // one is told from it by its address.
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "not cached");
    KorAssertionRecorder recorder;
    KorCMCache cache;
    QsSrfScene scene(false, 1, 4, 1, 0.1, cached ? &cache : nullptr);
    QsGrid grid(scene.function, 1, 2.0);
    auto step = [&](int code, const std::function<void()>& change) {
      if (cached) {
        EXPECT_TRUE(cache.open_step(code));
      }
      change();
      if (cached) {
        EXPECT_TRUE(cache.close_step());
      }
    };
    step(2, [&] { QsSrfAccess::surfaces(scene.function, true); });
    ASSERT_EQ(scene.function.get_new_surfaces().size(), 1u);
    KorDMObject* object = scene.function.get_new_surfaces()[0];
    KorArray<Kor3dPoint> before;
    dynamic_cast<const KorCgControlPointSurface*>(qs_srf(object))->get_control_points(before);

    const int registered = KorDMObject::n_registered();
    step(3, [&] {
      scene.function.order() = 3;
      QsSrfAccess::surfaces(scene.function, false);
    });
    EXPECT_TRUE(recorder.empty());
    ASSERT_EQ(scene.function.get_new_surfaces().size(), 1u);
    EXPECT_EQ(scene.function.get_new_surfaces()[0], object);
    EXPECT_EQ(scene.function.faces()[0]->surfaces[0], object);
    EXPECT_EQ(scene.objects.n_objects(), 1);
    EXPECT_TRUE(scene.objects.is_member(object));
    EXPECT_EQ(KorDMObject::n_registered(), registered);
    const auto* s = dynamic_cast<const KorCgControlPointSurface*>(qs_srf(object));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->n_control_points_u(), 3u);
    EXPECT_NE(before.size(), s->n_control_points());

    // A full computation replaces the object: the old one leaves the set.
    step(4, [&] { QsSrfAccess::surfaces(scene.function, true); });
    ASSERT_EQ(scene.function.get_new_surfaces().size(), 1u);
    KorDMObject* fresh = scene.function.get_new_surfaces()[0];
    EXPECT_TRUE(scene.objects.is_member(fresh));
    EXPECT_TRUE(fresh->is_valid());
    EXPECT_EQ(scene.objects.n_objects(), 1);
    if (cached) {
      EXPECT_NE(fresh, object);
      EXPECT_TRUE(KorDMObject::is_registered(object));
      EXPECT_FALSE(object->is_valid());
      EXPECT_FALSE(scene.objects.is_member(object));
    } else {
      // One object more had the old one not ended.
      EXPECT_EQ(KorDMObject::n_registered(), registered);
    }
    EXPECT_TRUE(recorder.empty());
  }
}

TEST(KorDMFuncQuickSurfacingSurfaces, WhileGeometryIsProjectedTheSurfacesLieOnTheProjectionObjects) {
  // A bicubic bump over [0, 3] x [0, 3] whose border is the flat square and
  // whose middle rises: a face over that square fits a flat surface, which
  // only the projection lifts towards the bump. The projection base's own
  // parameters would project nothing (along y, within 1e-6); the surfaces
  // are projected with the working parameters and the base gets its own back.
  KorArray<Kor3dPoint> bump_net;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) bump_net.append(Kor3dPoint(i, j, (i % 3 != 0 && j % 3 != 0) ? 1.0 : 0.0));
  auto seg = [](Kor3dPoint a, Kor3dPoint b) {
    return std::function<Kor3dPoint(double)>([a, b](double t) { return Kor3dPoint::interpolate(a, b, t); });
  };
  const Kor3dPoint p00(0, 0, 0), p10(3, 0, 0), p11(3, 3, 0), p01(0, 3, 0);
  const std::function<Kor3dPoint(double)> sides[4] = {seg(p00, p10), seg(p10, p11), seg(p11, p01), seg(p01, p00)};
  const KorDMParam::Proj own(2, true, true, 1e-6, 0.0, true, false, true, 3, 8, 2, 9, Kor3dDirection(0, 1, 0));

  for (const bool projected : {false, true}) {
    SCOPED_TRACE(projected ? "projected" : "not projected");
    KorAssertionRecorder recorder;
    QsSrfScene scene;
    KorDMProjBase* base = scene.control.get_proj_base();
    KorCgEntity* bump_entity = new KorCgBezierSurface(3, 3, bump_net, nullptr, true);
    const auto* bump = dynamic_cast<const KorCgSurface*>(bump_entity);
    auto* reference = new KorDMObject(bump_entity, nullptr);
    ASSERT_TRUE(base->add_proj_object(reference, true));
    base->set_parameter(own);
    scene.modifier.set_parameter_proj(
        KorDMParam::ProjControl(false, projected, true, false, false, KorDMProjDiagOptions()));
    ASSERT_EQ(scene.modifier.project_geometry(), projected);
    scene.function.faces().append(qs_quad_face(sides));
    QsSrfAccess::surfaces(scene.function, true);

    ASSERT_EQ(scene.function.get_new_surfaces().size(), 1u);
    const KorCgSurface* s = qs_srf(scene.function.get_new_surfaces()[0]);
    ASSERT_NE(s, nullptr);
    // The boundary stays on the flat square; inside, the projection lifts
    // the surface towards the bump (how closely is the projection's own
    // business), never above it.
    for (const double u : {0.25, 0.5, 0.75})
      for (const double v : {0.25, 0.5, 0.75}) {
        const Kor3dPoint p = s->position(KorUVPar(u, v));
        const double height = bump->position(KorUVPar(p.x() / 3.0, p.y() / 3.0)).z();
        if (projected) {
          EXPECT_GT(p.z(), 0.3 * height) << u << ", " << v;
          EXPECT_LT(p.z(), height + 0.01) << u << ", " << v;
        } else {
          EXPECT_LT(std::fabs(p.z()), 1e-9) << u << ", " << v;
        }
      }
    for (int k = 0; k <= 10; ++k) {
      EXPECT_LT(std::fabs(s->position(KorUVPar(k / 10.0, 0.0)).z()), 1e-6) << k;
    }
    KorDMParam::Proj back;
    base->get_parameter(back);
    EXPECT_EQ(back.projection_type, own.projection_type);
    EXPECT_EQ(back.along_direction, own.along_direction);
    EXPECT_EQ(back.limit_distance, own.limit_distance);
    EXPECT_EQ(back.max_distance, own.max_distance);
    EXPECT_EQ(back.approximation_value, own.approximation_value);
    EXPECT_EQ(back.object_option, own.object_option);
    EXPECT_EQ(back.show_regions, own.show_regions);
    EXPECT_EQ(back.region_value_1 * 100 + back.region_value_2 * 10 + back.region_value_3, 382);
    EXPECT_EQ(back.projection_value, own.projection_value);
    EXPECT_EQ(back.direction, own.direction);
    for (const auto& report : recorder.stems_and_lines()) {
      EXPECT_NE(report.first, "kordmfuncquicksurfacing") << report.second;
    }
    base->remove_proj_object(reference, true);
    reference->delete_object(false);
  }
}

TEST(KorDMFuncQuickSurfacingSurfaces, FacesOfTooFewSidesOrMissingPiecesGetNoSurface) {
  struct Case {
    const char* name;
    std::function<QsFace*()> make;
    int line;
  };
  const Case cases[] = {
      {"one_side",
       [] {
         auto* face = new QsFace();
         face->sides.append(new KorArray<QsConnection*>());
         face->side_reversed.append(new KorArray<bool>());
         return face;
       },
       3803},
      {"no_pieces",
       [] {
         auto* face = new QsFace();
         for (int s = 0; s < 3; ++s) {
           face->sides.append(new KorArray<QsConnection*>());
           face->side_reversed.append(new KorArray<bool>());
         }
         return face;
       },
       4173},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    QsSrfScene scene;
    scene.function.faces().append(c.make());
    QsSrfAccess::surfaces(scene.function, true);
    EXPECT_TRUE(scene.function.get_new_surfaces().empty());
    EXPECT_EQ(scene.objects.n_objects(), 0);
    EXPECT_EQ(recorder.stems_and_lines(), (QsSrfLines{{"kordmfuncquicksurfacing", c.line}}));
  }
  KorAssertionRecorder recorder;
  QsSrfScene scene;
  QsSrfAccess::surface(scene.function, nullptr, true);
  EXPECT_EQ(recorder.stems_and_lines(), (QsSrfLines{{"kordmfuncquicksurfacing", 3792}}));
}

TEST(KorDMFuncQuickSurfacingSurfaces, WithoutTopologyEveryJoinAndPassReportsButSurfacesAreMade) {
  KorAssertionRecorder recorder;
  KorDMFuncQuickSurfacing f(10.0, 25.0, 0.01, 2, false);
  QsFace* face = qs_polygon_face({Kor3dPoint(0, 0, 0), Kor3dPoint(4, 0, 0), Kor3dPoint(1, 3, 0)},
                                 [](double, double) { return 0.0; });
  f.faces().append(face);
  QsSrfAccess::surfaces(f, true);
  ASSERT_EQ(face->surfaces.size(), 3u);
  for (KorDMObject* object : face->surfaces) {
    EXPECT_NE(qs_srf(object), nullptr);
  }
  // Three surfaces not taken by a set, three joins without topology, two
  // passes without topology.
  EXPECT_EQ(recorder.stems_and_lines(), (QsSrfLines{{"kordmfuncquicksurfacing", 3996},
                                                    {"kordmfuncquicksurfacing", 3996},
                                                    {"kordmfuncquicksurfacing", 3996},
                                                    {"kordmfuncquicksurfacing", 4023},
                                                    {"kordmfuncquicksurfacing", 4023},
                                                    {"kordmfuncquicksurfacing", 4023},
                                                    {"kordmfuncquicksurfacing", 3780},
                                                    {"kordmfuncquicksurfacing", 3780}}));
  // The next full computation ends the objects no set holds. The new ones
  // may take the old ones' memory: that the old ones ended shows in the
  // number of live objects (three more had they not).
  const int registered = KorDMObject::n_registered();
  recorder.clear();
  QsSrfAccess::surfaces(f, true);
  ASSERT_EQ(f.get_new_surfaces().size(), 3u);
  for (KorDMObject* object : f.get_new_surfaces()) {
    EXPECT_TRUE(KorDMObject::is_registered(object));
    EXPECT_TRUE(object->is_valid());
  }
  EXPECT_EQ(KorDMObject::n_registered(), registered);
  for (KorDMObject* object : f.get_new_surfaces()) object->delete_object(false);
  f.new_surfaces().resize(0);
}

// ---- continuity across faces -----------------------------------------------------------------------

TEST(KorDMFuncQuickSurfacingContinuity, GridOfWaveIsolinesClosesWithinTolerance) {
  // 4 x 4 four-sided faces over cubic isolines of a smooth bicubic wave
  // (fitted with the default smoothing): one bicubic surface per face, each
  // edge within 0.01 of its network curve, and after the adjust passes every
  // shared edge closed within the position tolerance. With the tangent flag
  // the normals across every shared edge agree within the angle tolerance
  // too, and the edges still follow the network.
  for (const bool tangent : {false, true}) {
    SCOPED_TRACE(tangent ? "tangent" : "position");
    KorAssertionRecorder recorder;
    QsSrfScene scene(tangent);
    constexpr int kCells = 4;
    constexpr double kStep = 1.5;
    QsGrid grid(scene.function, kCells, kStep);
    QsSrfAccess::surfaces(scene.function, true);
    EXPECT_TRUE(recorder.empty());
    ASSERT_EQ(scene.function.get_new_surfaces().size(), 16u);
    auto surface = [&](int i, int j) {
      return qs_srf(scene.function.faces()[static_cast<std::size_t>(i * kCells + j)]->surfaces[0]);
    };
    for (int i = 0; i < kCells; ++i)
      for (int j = 0; j < kCells; ++j) {
        const auto* s = dynamic_cast<const KorCgBezierSurface*>(surface(i, j));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->degree_u(), 3);
        EXPECT_EQ(s->degree_v(), 3);
        const double x0 = i * kStep, y0 = j * kStep, x1 = x0 + kStep, y1 = y0 + kStep;
        EXPECT_LT(qs_edge_to_curve(s, KorUVPar(0, 0), KorUVPar(1, 0), QsGrid::line(x0, y0, x1, y0)), 0.01);
        EXPECT_LT(qs_edge_to_curve(s, KorUVPar(1, 0), KorUVPar(1, 1), QsGrid::line(x1, y0, x1, y1)), 0.01);
        EXPECT_LT(qs_edge_to_curve(s, KorUVPar(0, 1), KorUVPar(1, 1), QsGrid::line(x0, y1, x1, y1)), 0.01);
        EXPECT_LT(qs_edge_to_curve(s, KorUVPar(0, 0), KorUVPar(0, 1), QsGrid::line(x0, y0, x0, y1)), 0.01);
        if (i + 1 < kCells) {
          const QsEdgeJoin join =
              qs_edge_join(s, KorUVPar(1, 0), KorUVPar(1, 1), surface(i + 1, j), KorUVPar(0, 0), KorUVPar(0, 1));
          EXPECT_LT(join.gap, kQsSrfPosTol) << i << "," << j << " u";
          if (tangent) {
            EXPECT_LT(join.angle, kQsSrfAngleTol) << i << "," << j << " u";
          }
        }
        if (j + 1 < kCells) {
          const QsEdgeJoin join =
              qs_edge_join(s, KorUVPar(0, 1), KorUVPar(1, 1), surface(i, j + 1), KorUVPar(0, 0), KorUVPar(1, 0));
          EXPECT_LT(join.gap, kQsSrfPosTol) << i << "," << j << " v";
          if (tangent) {
            EXPECT_LT(join.angle, kQsSrfAngleTol) << i << "," << j << " v";
          }
        }
      }
  }
}

TEST(KorDMFuncQuickSurfacingContinuity, OnlyConnectionsBetweenTwoFacesOfTwoSidesOrMoreAreJoined) {
  // A connection with one face, or with a one-sided face, is left alone;
  // a connection between two faces is joined (and, with the topology
  // switched off, reported).
  KorAssertionRecorder recorder;
  QsSrfScene scene;
  QsGrid grid(scene.function, 2, 1.0);
  QsSrfAccess::surfaces(scene.function, true);
  recorder.clear();
  QsSrfAccess::single_topology(scene.function, nullptr);
  QsSrfAccess::single_topology(scene.function, grid.h(0, 0));  // border: one face
  QsFace lone;
  lone.sides.append(new KorArray<QsConnection*>{grid.v(1, 0)});
  lone.side_reversed.append(new KorArray<bool>{false});
  QsConnection half = *grid.v(1, 0);
  half.face2 = &lone;
  QsSrfAccess::single_topology(scene.function, &half);
  EXPECT_TRUE(recorder.empty());

  KorDMFuncQuickSurfacing bare(10.0, 25.0, 0.01, 3, false);
  QsSrfAccess::single_topology(bare, grid.v(1, 0));
  EXPECT_EQ(recorder.stems_and_lines(), (QsSrfLines{{"kordmfuncquicksurfacing", 2970}}));
}

// ---- the whole pipeline from a curve network -------------------------------------------------------

namespace {

// The isoline of the wave at x = c (along y) or y = c (along x) over [0, 6]:
// a cubic, given exactly as a Bezier curve by its ends and end derivatives.
KorCgEntity* qs_wave_isoline(bool along_y, double c) {
  auto derivative = [](double t) { return (3.0 * t * t - 18.0 * t + 18.0) / 10.4; };
  auto point = [&](double t) { return along_y ? Kor3dPoint(c, t, qs_wave(c, t)) : Kor3dPoint(t, c, qs_wave(t, c)); };
  auto slope = [&](double t) {
    const double dz = derivative(t) * (0.15 + 0.05 * qs_wave_cubic(c));
    return along_y ? Kor3dVector(0.0, 6.0, 6.0 * dz) : Kor3dVector(6.0, 0.0, 6.0 * dz);
  };
  return new KorCgBezierCurve({point(0.0), point(0.0) + slope(0.0) / 3.0, point(6.0) - slope(6.0) / 3.0, point(6.0)});
}

// The network of n + 1 isolines in each direction, `step` apart.
KorArray<KorCgEntity*> qs_wave_network(int n, double step) {
  KorArray<KorCgEntity*> network;
  for (int k = 0; k <= n; ++k) {
    network.append(qs_wave_isoline(true, step * k));
    network.append(qs_wave_isoline(false, step * k));
  }
  return network;
}

// One edge of a surface, as a uv segment.
struct QsSrfEdge {
  const KorCgSurface* surface;
  KorUVPar from, to;
};

// The edges of every new surface of the function that lie against an edge of
// another new surface (their middles coincide), as pairs.
// The four edges of every new surface of the function, with its object.
struct QsObjectEdge {
  KorDMObject* object;
  QsSrfEdge edge;
};

std::vector<QsObjectEdge> qs_object_edges(const KorDMFuncQuickSurfacing& f) {
  std::vector<QsObjectEdge> edges;
  for (KorDMObject* object : f.get_new_surfaces()) {
    const KorCgSurface* s = qs_srf(object);
    if (!s) continue;
    const KorUVPar c[4] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 1), KorUVPar(0, 1)};
    for (int k = 0; k < 4; ++k) edges.push_back({object, {s, c[k], c[(k + 1) % 4]}});
  }
  return edges;
}

std::vector<std::pair<QsSrfEdge, QsSrfEdge>> qs_shared_edges(const KorDMFuncQuickSurfacing& f) {
  std::vector<QsSrfEdge> edges;
  for (const QsObjectEdge& e : qs_object_edges(f)) edges.push_back(e.edge);
  auto middle = [](const QsSrfEdge& e) { return e.surface->position(KorUVPar::interpolate(e.from, e.to, 0.5)); };
  std::vector<std::pair<QsSrfEdge, QsSrfEdge>> pairs;
  for (std::size_t a = 0; a < edges.size(); ++a)
    for (std::size_t b = a + 1; b < edges.size(); ++b)
      if (edges[a].surface != edges[b].surface && middle(edges[a]).distance(middle(edges[b])) < 0.05)
        pairs.emplace_back(edges[a], edges[b]);
  return pairs;
}

QsEdgeJoin qs_pair_join(const std::pair<QsSrfEdge, QsSrfEdge>& pair) {
  return qs_edge_join(pair.first.surface, pair.first.from, pair.first.to, pair.second.surface, pair.second.from,
                      pair.second.to);
}

}  // namespace

TEST(KorDMFuncQuickSurfacingNetwork, FiveByFiveWaveIsolinesGiveSixteenClosedBicubicSurfaces) {
  // The network's curves go in through the curve intake; the surfaces are
  // measured against the wave's isolines and against each other.
  for (const bool tangent : {false, true}) {
    SCOPED_TRACE(tangent ? "tangent" : "position");
    KorAssertionRecorder recorder;
    QsSrfScene scene(tangent);
    scene.function.set_selected_curves(qs_wave_network(4, 1.5));
    EXPECT_TRUE(recorder.empty());
    ASSERT_EQ(scene.function.get_new_surfaces().size(), 16u);
    EXPECT_EQ(scene.objects.n_objects(), 16);

    for (KorDMObject* object : scene.function.get_new_surfaces()) {
      const auto* s = dynamic_cast<const KorCgBezierSurface*>(qs_srf(object));
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->degree_u(), 3);
      EXPECT_EQ(s->degree_v(), 3);
      // Each edge follows the isoline it was fitted to: the one of constant x
      // or y through both of its ends.
      const KorUVPar c[4] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 1), KorUVPar(0, 1)};
      for (int k = 0; k < 4; ++k) {
        const Kor3dPoint a = s->position(c[k]);
        const Kor3dPoint b = s->position(c[(k + 1) % 4]);
        const bool along_y = std::fabs(a.x() - b.x()) < std::fabs(a.y() - b.y());
        const double at = 1.5 * std::round((along_y ? a.x() : a.y()) / 1.5);
        const auto curve = along_y ? QsGrid::line(at, 0.0, at, 6.0) : QsGrid::line(0.0, at, 6.0, at);
        EXPECT_LT(qs_edge_to_curve(s, c[k], c[(k + 1) % 4], curve), 0.01) << k;
      }
    }
    // 24 shared curve pieces in the 4 x 4 patchwork, each closed (and with
    // the tangent flag smooth) after the adjust passes.
    const auto shared = qs_shared_edges(scene.function);
    EXPECT_EQ(shared.size(), 24u);
    for (const auto& pair : shared) {
      const QsEdgeJoin join = qs_pair_join(pair);
      EXPECT_LT(join.gap, kQsSrfPosTol);
      if (tangent) {
        EXPECT_LT(join.angle, kQsSrfAngleTol);
      }
    }
  }
}

TEST(KorDMFuncQuickSurfacingNetwork, TriangleAndLensAreCoveredBySurfacesJoinedInsideTheFace) {
  struct Case {
    const char* name;
    std::function<KorArray<KorCgEntity*>()> network;
    std::size_t surfaces;
    std::size_t inner_joins;
  };
  const Case cases[] = {
      {"triangle",
       [] {
         const Kor3dPoint a(0, 0, 0), b(4, 0, 0.3), c(1, 3, 0.6);
         return KorArray<KorCgEntity*>{new KorCgBezierCurve({a, b}), new KorCgBezierCurve({b, c}),
                                       new KorCgBezierCurve({c, a})};
       },
       3, 3},
      {"lens",
       [] {
         const Kor3dPoint a(0, 0, 0), b(6, 0, 0);
         return KorArray<KorCgEntity*>{new KorCgBezierCurve({a, Kor3dPoint(2, -2.5, 0.3), Kor3dPoint(4, -2.5, 0.3), b}),
                                       new KorCgBezierCurve({a, Kor3dPoint(2, 2.5, 0.3), Kor3dPoint(4, 2.5, 0.3), b})};
       },
       4, 5},
  };
  // Built with the tangent flag, the normals across every join inside the
  // face also agree within the topology's tangent tolerance.
  for (const bool tangent : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (tangent ? " tangent" : " position"));
      KorAssertionRecorder recorder;
      QsSrfScene scene(tangent);
      scene.function.set_selected_curves(c.network());
      EXPECT_EQ(recorder.stems_and_lines(), QsSrfLines());
      ASSERT_EQ(scene.function.faces().size(), 1u);
      EXPECT_EQ(scene.function.faces()[0]->surfaces.size(), c.surfaces);
      EXPECT_EQ(scene.function.get_new_surfaces().size(), c.surfaces);
      const auto shared = qs_shared_edges(scene.function);
      EXPECT_EQ(shared.size(), c.inner_joins);
      for (const auto& pair : shared) {
        const QsEdgeJoin join = qs_pair_join(pair);
        EXPECT_LT(join.gap, kQsSrfPosTol);
        if (tangent) {
          EXPECT_LT(join.angle, kQsSrfAngleTol);
        }
      }
    }
  }
}

namespace {

// A square and a triangle on a saddle-shaped graph sharing the curve x = 3.
double qs_saddle_height(double x, double y) {
  return 0.06 * x * y - 0.04 * x * x + 0.03 * y * y;
}

KorArray<KorCgEntity*> qs_square_and_triangle() {
  // The graph over a straight line in plan is a parabola: an exact quadratic
  // Bezier curve.
  auto lifted = [](double x0, double y0, double x1, double y1) -> KorCgEntity* {
    const double xm = 0.5 * (x0 + x1), ym = 0.5 * (y0 + y1);
    const double zm = 2.0 * qs_saddle_height(xm, ym) - 0.5 * (qs_saddle_height(x0, y0) + qs_saddle_height(x1, y1));
    return new KorCgBezierCurve({Kor3dPoint(x0, y0, qs_saddle_height(x0, y0)), Kor3dPoint(xm, ym, zm),
                                 Kor3dPoint(x1, y1, qs_saddle_height(x1, y1))});
  };
  return KorArray<KorCgEntity*>{lifted(0, 0, 3, 0), lifted(3, 0, 3, 3),   lifted(3, 3, 0, 3),
                                lifted(0, 3, 0, 0), lifted(3, 0, 5, 1.5), lifted(5, 1.5, 3, 3)};
}

// The surface edges along the square and triangle's shared curve x = 3,
// longest first.
std::vector<QsObjectEdge> qs_edges_on_shared_curve(const KorDMFuncQuickSurfacing& f) {
  std::vector<QsObjectEdge> on;
  for (const QsObjectEdge& e : qs_object_edges(f)) {
    const Kor3dPoint a = e.edge.surface->position(e.edge.from), b = e.edge.surface->position(e.edge.to);
    if (std::fabs(a.x() - 3.0) < 1e-3 && std::fabs(b.x() - 3.0) < 1e-3) on.push_back(e);
  }
  auto length = [](const QsObjectEdge& e) {
    return e.edge.surface->position(e.edge.from).distance(e.edge.surface->position(e.edge.to));
  };
  std::sort(on.begin(), on.end(), [&](const QsObjectEdge& a, const QsObjectEdge& b) { return length(a) > length(b); });
  return on;
}

// How far the edge reaches in y.
double qs_length_in_y(const QsObjectEdge& e) {
  return std::fabs(e.edge.surface->position(e.edge.to).y() - e.edge.surface->position(e.edge.from).y());
}

}  // namespace

TEST(KorDMFuncQuickSurfacingNetwork, AFourSidedAndAThreeSidedFaceJoinAlongTheirSharedCurve) {
  // The square covers the shared curve with one surface edge, the triangle
  // with the edges of its two corner surfaces, each half of it. The square's
  // surface is joined with both of them, and each triangle edge lies on the
  // square's.
  KorAssertionRecorder recorder;
  QsSrfScene scene;
  scene.function.set_selected_curves(qs_square_and_triangle());
  EXPECT_EQ(recorder.stems_and_lines(), QsSrfLines());
  ASSERT_EQ(scene.function.faces().size(), 2u);
  ASSERT_EQ(scene.function.get_new_surfaces().size(), 4u);

  // One whole edge of the square, two halves from the triangle.
  const std::vector<QsObjectEdge> on_shared = qs_edges_on_shared_curve(scene.function);
  ASSERT_EQ(on_shared.size(), 3u);
  EXPECT_NEAR(qs_length_in_y(on_shared[0]), 3.0, 1e-4);
  // The triangle's halves meet where the shared curve's length is halved
  // (measured on the curve itself).
  double half_y = 0.0;
  {
    auto point = [](double y) { return Kor3dPoint(3.0, y, qs_saddle_height(3.0, y)); };
    constexpr int kSteps = 30000;
    std::vector<double> run(kSteps + 1, 0.0);
    for (int k = 1; k <= kSteps; ++k)
      run[k] = run[k - 1] + point(3.0 * k / kSteps).distance(point(3.0 * (k - 1) / kSteps));
    int k = 0;
    while (run[k] < 0.5 * run[kSteps]) ++k;
    half_y = 3.0 * k / kSteps;
  }
  const QsSrfEdge& whole = on_shared[0].edge;
  for (std::size_t k = 1; k < 3; ++k) {
    const QsSrfEdge& half = on_shared[k].edge;
    const double y0 = half.surface->position(half.from).y(), y1 = half.surface->position(half.to).y();
    EXPECT_LT(std::min(std::fabs(y0 - half_y), std::fabs(y1 - half_y)), 1e-3) << k;
    const QsEdgeJoin join = qs_edge_join(half.surface, half.from, half.to, whole.surface, whole.from, whole.to);
    EXPECT_LT(join.gap, kQsSrfPosTol) << k;
  }
  EXPECT_NEAR(qs_length_in_y(on_shared[1]) + qs_length_in_y(on_shared[2]), 3.0, 1e-4);

  // The topology records the square's surface next to the triangle's two
  // corner surfaces, and no other surface.
  KorDMTopo* topo = scene.modifier.get_topo(1);
  ASSERT_NE(topo, nullptr);
  KorArray<KorDMTopoConnectInfo> infos;
  ASSERT_TRUE(topo->get_neighbors(on_shared[0].object, infos, false));
  std::vector<KorDMObject*> neighbours;
  for (const KorDMTopoConnectInfo& info : infos)
    if (info.neighbor) neighbours.push_back(info.neighbor);
  std::sort(neighbours.begin(), neighbours.end());
  neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
  std::vector<KorDMObject*> halves{on_shared[1].object, on_shared[2].object};
  std::sort(halves.begin(), halves.end());
  EXPECT_EQ(neighbours, halves);
}

TEST(KorDMFuncQuickSurfacingNetwork, BuiltTangentTheSquareAndTriangleStayClosedWhereTheTriangleEndsInsideTheSquare) {
  // The triangle's two halves of the shared curve end inside the square's one
  // surface edge. The patchwork stays closed and meets tangentially across
  // both halves as well as inside the triangle. Nothing is reported.
  KorAssertionRecorder recorder;
  QsSrfScene scene(true);
  scene.function.set_selected_curves(qs_square_and_triangle());
  EXPECT_EQ(recorder.stems_and_lines(), QsSrfLines());
  ASSERT_EQ(scene.function.get_new_surfaces().size(), 4u);
  const std::vector<QsObjectEdge> on_shared = qs_edges_on_shared_curve(scene.function);
  ASSERT_EQ(on_shared.size(), 3u);
  const QsSrfEdge& whole = on_shared[0].edge;
  for (std::size_t k = 1; k < 3; ++k) {
    const QsSrfEdge& half = on_shared[k].edge;
    const QsEdgeJoin join = qs_edge_join(half.surface, half.from, half.to, whole.surface, whole.from, whole.to);
    EXPECT_LT(join.gap, kQsSrfPosTol) << k;
    EXPECT_LT(join.angle, kQsSrfAngleTol) << k;
  }
  // The three inner joins of the triangle (the square's surface has no
  // neighbour inside its face).
  const auto inner = qs_shared_edges(scene.function);
  std::size_t in_triangle = 0;
  for (const auto& pair : inner) {
    if (pair.first.surface == whole.surface || pair.second.surface == whole.surface) continue;
    ++in_triangle;
    const QsEdgeJoin join = qs_pair_join(pair);
    EXPECT_LT(join.gap, kQsSrfPosTol);
    EXPECT_LT(join.angle, kQsSrfAngleTol);
  }
  EXPECT_EQ(in_triangle, 3u);
}

TEST(KorDMFuncQuickSurfacingNetwork,
     ThreeSpanSurfacesStayClosedAndTangentWhereAGridAndATriangleCoverOneCurveInOtherPieces) {
  // A 3 x 3 grid of polylines on z = 0.4 sin(x) cos(0.7 y) with a triangle on
  // its right side: the side x = 6 is covered by three square edges and by
  // the triangle's two halves, so vertices of either face lie inside the
  // other's surface edges, near the knots of the three-span surfaces. After
  // the adjust passes every surface edge meets every surface edge lying
  // against it within the tolerances, and no pass fails. Where the two
  // triangle pieces meet inside the middle square's edge, that edge is one
  // polynomial piece while the pieces' edges join there with their own
  // curvatures: on the shared curve the gap may reach twice the tolerance.
  // At the default smoothing and without.
  for (const double smoothing : {0.1, 0.0}) {
    SCOPED_TRACE("smoothing " + std::to_string(smoothing));
    KorAssertionRecorder recorder;
    QsSrfScene scene(true, 2, 4, 3, smoothing);
    auto z = [](double x, double y) { return 0.4 * std::sin(x) * std::cos(0.7 * y); };
    std::vector<std::vector<Kor3dPoint>> curves;
    auto polyline = [&](const std::function<Kor3dPoint(double)>& plan, int n) -> KorCgEntity* {
      KorArray<Kor3dPoint> points;
      for (int m = 0; m <= n; ++m) {
        const Kor3dPoint p = plan(static_cast<double>(m) / n);
        points.append(Kor3dPoint(p.x(), p.y(), z(p.x(), p.y())));
      }
      curves.emplace_back(points.begin(), points.end());
      return new KorCgPolygon(points);
    };
    KorArray<KorCgEntity*> network;
    for (int k = 0; k <= 3; ++k) {
      const double c = 2.0 * k;
      network.append(polyline([c](double t) { return Kor3dPoint(c, 6.0 * t, 0.0); }, 60));
      network.append(polyline([c](double t) { return Kor3dPoint(6.0 * t, c, 0.0); }, 60));
    }
    network.append(polyline([](double t) { return Kor3dPoint(6.0 + 2.0 * t, 3.0 * t, 0.0); }, 30));
    network.append(polyline([](double t) { return Kor3dPoint(8.0 - 2.0 * t, 3.0 + 3.0 * t, 0.0); }, 30));
    scene.function.set_selected_curves(network);
    for (const auto& line : recorder.stems_and_lines()) {
      EXPECT_NE(line, (std::pair<std::string, int>("kordmfuncquicksurfacing", 3780)));
      EXPECT_NE(line, (std::pair<std::string, int>("kordmtopo_utils", 2011)));
    }
    ASSERT_EQ(scene.function.get_new_surfaces().size(), 12u);
    std::vector<QsSrfEdge> edges;
    for (const QsObjectEdge& e : qs_object_edges(scene.function)) edges.push_back(e.edge);
    ASSERT_EQ(edges.size(), 48u);
    // Samples inside each edge against the nearest point of every other
    // surface's edge that passes close by.
    // Edges no sample of which lies within 0.25 of the point (their samples
    // are at most 0.2 apart) pass farther than 0.05 and are not searched.
    std::vector<std::vector<Kor3dPoint>> coarse;
    for (const QsSrfEdge& e : edges) {
      coarse.emplace_back();
      for (int k = 0; k <= 20; ++k)
        coarse.back().push_back(e.surface->position(KorUVPar::interpolate(e.from, e.to, k / 20.0)));
    }
    bool on_x6 = false;
    for (const QsSrfEdge& a : edges)
      for (int k = 1; k < 10; ++k) {
        const KorUVPar uv = KorUVPar::interpolate(a.from, a.to, k / 10.0);
        const Kor3dPoint p = a.surface->position(uv);
        for (std::size_t i = 0; i < edges.size(); ++i) {
          const QsSrfEdge& b = edges[i];
          if (b.surface == a.surface) continue;
          double near = HUGE_VAL;
          for (const Kor3dPoint& q : coarse[i]) near = std::min(near, q.distance(p));
          if (near > 0.25) continue;
          double t = 0.0;
          const double gap = qs_edge_distance(b.surface, b.from, b.to, p, &t);
          if (gap > 0.05) continue;
          const bool shared = std::fabs(p.x() - 6.0) < 0.05;
          on_x6 = on_x6 || shared;
          EXPECT_LT(gap, shared ? 2.0 * kQsSrfPosTol : kQsSrfPosTol) << p.x() << " " << p.y();
          const double cs =
              std::fabs(qs_normal(a.surface, uv) % qs_normal(b.surface, KorUVPar::interpolate(b.from, b.to, t)));
          EXPECT_LT(std::acos(std::min(1.0, cs)), kQsSrfAngleTol) << p.x() << " " << p.y();
        }
      }
    EXPECT_TRUE(on_x6);
    // The edges lying on network curves (all but the triangle's inner lines)
    // stay on them within the position tolerance: the readjustment holds them
    // there (it took edges beside the knots inside the other face's edges
    // up to 0.056 off their curves), and the faces on both sides of a curve
    // take the same smoothed curve, also with several spans (each face
    // smoothing its own pieces left edges 6e-3 off their curves). The build
    // then joins within the tolerances and reports nothing.
    auto to_network = [&](const Kor3dPoint& p) {
      double best = HUGE_VAL;
      for (const auto& c : curves)
        for (std::size_t x = 0; x + 1 < c.size(); ++x) {
          const Kor3dVector d = c[x + 1] - c[x];
          const double t = std::clamp(((p - c[x]) % d) / (d % d), 0.0, 1.0);
          best = std::min(best, p.distance(c[x] + d * t));
        }
      return best;
    };
    double off = 0.0;
    std::size_t on_network = 0;
    for (const QsSrfEdge& e : edges) {
      if (to_network(e.surface->position(KorUVPar::interpolate(e.from, e.to, 0.5))) > 0.1) continue;
      ++on_network;
      for (int k = 0; k <= 40; ++k)
        off = std::max(off, to_network(e.surface->position(KorUVPar::interpolate(e.from, e.to, k / 40.0))));
    }
    EXPECT_EQ(on_network, 42u);
    const auto lines = recorder.stems_and_lines();
    const bool reported = std::find(lines.begin(), lines.end(),
                                    std::pair<std::string, int>("kordmfuncquicksurfacing", 4175)) != lines.end();
    EXPECT_LE(off, kQsSrfPosTol);
    EXPECT_FALSE(reported);
    // Every edge held for the readjustment is found on its surface's face
    // of the topology's mesh, with vertices inside it.
    EXPECT_FALSE(recorder.contains("kordmtoposrf", 3404));
    EXPECT_FALSE(recorder.contains("kordmtoposrf", 3405));
  }
}

TEST(KorDMFuncQuickSurfacingNetwork, SmoothingChangeRefitsTheSameObjectsAndGapToleranceReplacesThem) {
  KorAssertionRecorder recorder;
  QsSrfScene scene(false, 1, 4, 1, 0.0);
  scene.function.set_selected_curves(qs_wave_network(2, 3.0));
  const KorArray<KorDMObject*> first = scene.function.get_new_surfaces();
  ASSERT_EQ(first.size(), 4u);
  KorArray<Kor3dPoint> before;
  dynamic_cast<const KorCgControlPointSurface*>(qs_srf(first[0]))->get_control_points(before);

  // Smoothing: the same objects, in the set, with new geometry, still closed
  // along their shared curves.
  KorDMFuncQuickSurfacingParameter p;
  scene.function.get_parameter(p);
  p.smoothing_factor = 0.3;
  EXPECT_FALSE(scene.function.set_parameter(p));
  ASSERT_EQ(scene.function.get_new_surfaces().size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(scene.function.get_new_surfaces()[k], first[k]);
    EXPECT_TRUE(scene.objects.is_member(first[k]));
  }
  KorArray<Kor3dPoint> after;
  dynamic_cast<const KorCgControlPointSurface*>(qs_srf(first[0]))->get_control_points(after);
  ASSERT_EQ(after.size(), before.size());
  double moved = 0.0;
  for (std::size_t k = 0; k < after.size(); ++k) moved = std::max(moved, after[k].distance(before[k]));
  EXPECT_GT(moved, 1e-6);
  const auto shared = qs_shared_edges(scene.function);
  EXPECT_EQ(shared.size(), 4u);
  for (const auto& pair : shared) {
    EXPECT_LT(qs_pair_join(pair).gap, kQsSrfPosTol);
  }

  // The gap tolerance rebuilds everything: new objects replace the old ones
  // in the set, and the old ones end. The new ones may take the old ones'
  // memory: that the old ones ended shows in the number of live objects.
  const int registered = KorDMObject::n_registered();
  p.gap_tolerance = 0.4;
  EXPECT_TRUE(scene.function.set_parameter(p));
  ASSERT_EQ(scene.function.get_new_surfaces().size(), 4u);
  EXPECT_EQ(scene.objects.n_objects(), 4);
  for (KorDMObject* object : scene.function.get_new_surfaces()) {
    EXPECT_TRUE(scene.objects.is_member(object));
  }
  EXPECT_EQ(KorDMObject::n_registered(), registered);
  for (const auto& report : recorder.stems_and_lines()) {
    EXPECT_NE(report.first, "kordmfuncquicksurfacing");
  }
}

TEST(KorDMFuncQuickSurfacingNetwork, ASmoothingChangeRefitsEverySurfaceOfATriangleAndALensInPlace) {
  // Each object keeps its place in its face: its corners stay where the
  // face's boundary and inner lines put them, only the fit changes.
  struct Case {
    const char* name;
    std::function<KorArray<KorCgEntity*>()> network;
  };
  const Case cases[] = {
      {"triangle",
       [] {
         const Kor3dPoint a(0, 0, 0), b(4, 0, 0.3), c(1, 3, 0.6);
         return KorArray<KorCgEntity*>{new KorCgBezierCurve({a, Kor3dPoint(2, -0.5, 0.4), b}),
                                       new KorCgBezierCurve({b, c}), new KorCgBezierCurve({c, a})};
       }},
      {"lens",
       [] {
         const Kor3dPoint a(0, 0, 0), b(6, 0, 0);
         return KorArray<KorCgEntity*>{new KorCgBezierCurve({a, Kor3dPoint(2, -2.5, 0.3), Kor3dPoint(4, -2.5, 0.3), b}),
                                       new KorCgBezierCurve({a, Kor3dPoint(2, 2.5, 0.3), Kor3dPoint(4, 2.5, 0.3), b})};
       }},
  };
  const KorUVPar corners[4] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 1), KorUVPar(0, 1)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    QsSrfScene scene(false, 1, 4, 1, 0.0);
    scene.function.set_selected_curves(c.network());
    ASSERT_EQ(scene.function.faces().size(), 1u);
    const KorArray<KorDMObject*> objects = scene.function.faces()[0]->surfaces;
    ASSERT_GE(objects.size(), 3u);
    std::vector<std::vector<Kor3dPoint>> before;
    for (KorDMObject* object : objects) {
      KorArray<Kor3dPoint> net;
      dynamic_cast<const KorCgControlPointSurface*>(qs_srf(object))->get_control_points(net);
      before.emplace_back(net.begin(), net.end());
    }
    std::vector<std::array<Kor3dPoint, 4>> corners_before;
    for (KorDMObject* object : objects) {
      std::array<Kor3dPoint, 4> at;
      for (int k = 0; k < 4; ++k) at[k] = qs_srf(object)->position(corners[k]);
      corners_before.push_back(at);
    }

    KorDMFuncQuickSurfacingParameter p;
    scene.function.get_parameter(p);
    p.smoothing_factor = 0.5;
    EXPECT_FALSE(scene.function.set_parameter(p));
    ASSERT_EQ(scene.function.faces().size(), 1u);
    const KorArray<KorDMObject*>& after = scene.function.faces()[0]->surfaces;
    ASSERT_EQ(after.size(), objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
      EXPECT_EQ(after[i], objects[i]) << i;
      EXPECT_TRUE(scene.objects.is_member(objects[i])) << i;
      KorArray<Kor3dPoint> net;
      dynamic_cast<const KorCgControlPointSurface*>(qs_srf(objects[i]))->get_control_points(net);
      EXPECT_NE(std::vector<Kor3dPoint>(net.begin(), net.end()), before[i]) << i;
      for (int k = 0; k < 4; ++k) {
        EXPECT_LT(qs_srf(objects[i])->position(corners[k]).distance(corners_before[i][k]), kQsSrfPosTol)
            << i << " " << k;
      }
    }
    for (const auto& pair : qs_shared_edges(scene.function)) {
      EXPECT_LT(qs_pair_join(pair).gap, kQsSrfPosTol);
    }
    for (const auto& report : recorder.stems_and_lines()) {
      EXPECT_NE(report.first, "kordmfuncquicksurfacing") << report.second;
    }
  }
}

TEST(KorDMFuncQuickSurfacingNetwork, RefitsAndRebuildsUndoneAndRedoneRestoreGeometryAndObjects) {
  // Under a cache: a refit in place (smoothing) and a rebuild (gap
  // tolerance) undone and redone; the objects a rebuild took out come back
  // with their geometry, and a refit after the undo works on them.
  KorCMCache cache;
  ASSERT_TRUE(cache.open_step(2));
  QsSrfScene scene(false, 1, 4, 1, 0.0, &cache);
  scene.function.set_selected_curves(qs_wave_network(2, 3.0));
  ASSERT_TRUE(cache.close_step());
  const KorArray<KorDMObject*> built = scene.function.get_new_surfaces();
  ASSERT_EQ(built.size(), 4u);
  auto net_of = [](const KorDMObject* object) {
    KorArray<Kor3dPoint> points;
    if (const auto* s = dynamic_cast<const KorCgControlPointSurface*>(qs_srf(object))) s->get_control_points(points);
    return std::vector<Kor3dPoint>(points.begin(), points.end());
  };
  const std::vector<Kor3dPoint> net_built = net_of(built[0]);

  KorDMFuncQuickSurfacingParameter p;
  scene.function.get_parameter(p);
  ASSERT_TRUE(cache.open_step(3));
  p.smoothing_factor = 0.3;
  EXPECT_FALSE(scene.function.set_parameter(p));
  ASSERT_TRUE(cache.close_step());
  const std::vector<Kor3dPoint> net_refit = net_of(built[0]);
  ASSERT_NE(net_refit, net_built);

  ASSERT_TRUE(cache.open_step(4));
  p.gap_tolerance = 0.4;
  EXPECT_TRUE(scene.function.set_parameter(p));
  ASSERT_TRUE(cache.close_step());
  const KorArray<KorDMObject*> rebuilt = scene.function.get_new_surfaces();
  ASSERT_EQ(rebuilt.size(), 4u);
  EXPECT_FALSE(scene.objects.is_member(built[0]));

  ASSERT_TRUE(cache.undo_redo(3));
  EXPECT_EQ(scene.function.get_new_surfaces()[0], built[0]);
  EXPECT_TRUE(scene.objects.is_member(built[0]));
  EXPECT_EQ(scene.objects.n_objects(), 4);
  EXPECT_EQ(net_of(built[0]), net_refit);
  ASSERT_TRUE(cache.undo_redo(2));
  EXPECT_EQ(net_of(built[0]), net_built);
  ASSERT_TRUE(cache.undo_redo(4));
  EXPECT_EQ(scene.function.get_new_surfaces()[0], rebuilt[0]);
  EXPECT_FALSE(scene.objects.is_member(built[0]));
  ASSERT_TRUE(cache.undo_redo(2));

  // A refit on the restored objects: same objects, new geometry.
  ASSERT_TRUE(cache.open_step(5));
  scene.function.get_parameter(p);
  p.smoothing_factor = 0.2;
  EXPECT_FALSE(scene.function.set_parameter(p));
  ASSERT_TRUE(cache.close_step());
  EXPECT_EQ(scene.function.get_new_surfaces()[0], built[0]);
  EXPECT_NE(net_of(built[0]), net_built);
  EXPECT_NE(net_of(built[0]), net_refit);
}

TEST(KorDMFuncQuickSurfacingSurfaces, AFailedBoundaryFitKeepsTheInitialBilinearSurface) {
  // A piece with a point that is not finite cannot be fitted: its surface
  // keeps the bilinear surface over its four corners (reported), the other
  // surfaces are fitted. For the corner surface of a two-sided face the
  // corners (0, 1) and (1, 1) are the inner end and the face end of its inner
  // line.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<QsFace*()> make;
    std::size_t piece;                                                // the piece spoiled
    std::size_t surface;                                              // the surface that keeps its bilinear geometry
    std::function<std::array<Kor3dPoint, 4>(const QsFace*)> corners;  // (0,0), (1,0), (0,1), (1,1)
  };
  auto seg = [](Kor3dPoint a, Kor3dPoint b) {
    return std::function<Kor3dPoint(double)>([a, b](double t) { return Kor3dPoint::interpolate(a, b, t); });
  };
  const Case cases[] = {
      {"four_sides",
       [&] {
         const Kor3dPoint p00(0, 0, 0), p10(4, 0, 1), p11(5, 3, 0), p01(-1, 2, 2);
         const std::function<Kor3dPoint(double)> sides[4] = {seg(p00, p10), seg(p10, p11), seg(p11, p01),
                                                             seg(p01, p00)};
         return qs_quad_face(sides);
       },
       1, 0,
       [](const QsFace* f) {
         return std::array<Kor3dPoint, 4>{f->piece_points[0].first(), f->piece_points[0].last(),
                                          f->piece_points[2].last(), f->piece_points[2].first()};
       }},
      {"lens_corner", qs_lens_face, 2, 1,
       [](const QsFace* f) {
         return std::array<Kor3dPoint, 4>{f->piece_points[2].first(), f->piece_points[2].last(),
                                          f->inner_points[1].last(), f->inner_points[2].first()};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    QsSrfScene scene;
    QsFace* face = c.make();
    face->piece_points[c.piece][2] = Kor3dPoint(nan, 0.0, 0.0);
    scene.function.faces().append(face);
    // The face alone, before any adjust pass moves the joined surfaces.
    QsSrfAccess::surface(scene.function, face, true);
    bool kept_reported = false;
    for (const auto& report : recorder.stems_and_lines())
      kept_reported = kept_reported || report == std::pair<std::string, int>("kordmfuncquicksurfacing", 4172);
    EXPECT_TRUE(kept_reported);
    ASSERT_GT(face->surfaces.size(), c.surface);
    EXPECT_TRUE(scene.objects.is_member(face->surfaces[c.surface]));
    const auto* s = dynamic_cast<const KorCgControlPointSurface*>(qs_srf(face->surfaces[c.surface]));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->degree_u(), 1);
    EXPECT_EQ(s->degree_v(), 1);
    const std::array<Kor3dPoint, 4> want = c.corners(face);
    const KorUVPar at[4] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(0, 1), KorUVPar(1, 1)};
    for (int k = 0; k < 4; ++k) {
      EXPECT_LT(s->position(at[k]).distance(want[k]), 1e-12) << k;
    }
    for (std::size_t k = 0; k < face->surfaces.size(); ++k)
      if (k != c.surface) {
        EXPECT_EQ(qs_srf(face->surfaces[k])->degree_u(), 3) << k;
      }
  }
}
