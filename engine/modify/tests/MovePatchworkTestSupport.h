// Shared fixtures of the move function's patchwork drags: a seeded
// generator of rows x cols patchworks of spline pieces cut exactly (by
// blossoming) from one polynomial graph, so every shared edge starts C2; a
// modifier over them connected G2 by its topology; and an independent
// measurement of the shared edges (closest points by Newton steps on the
// neighbour, normals and normal curvatures from each surface's own
// evaluation) and of folds (normal orientation, |Su x Sv|).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorCMCache.h"
#include "KorCgJets.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestPatchworks.h"
#include "KorDMControl.h"
#include "KorDMFuncMove.h"
#include "KorDMKPMod.h"
#include "KorDMModify.h"
#include "KorDMMove.h"
#include "KorDMMoveKP.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMParam.h"
#include "KorDMTopo.h"
#include "KorRCPtr.h"
#include "KorSbQrtBSpline.h"

// One patchwork: rows x cols pieces of n x n control points of degree p,
// piece (r, c) over [c, c + 1] x [r, r + 1] in (x, y) with (u, v) = (x - c,
// y - r), the graph z = sum coeff[a][b] x^a y^b (a, b <= 3).
struct PatchworkSpec {
  int rows = 2, cols = 2, n = 7, degree = 3;
  double coeff[4][4] = {};
  std::uint32_t seed = 0;
  std::string describe() const {
    return "seed " + std::to_string(seed) + " (" + std::to_string(rows) + "x" + std::to_string(cols) + " pieces of " +
           std::to_string(n) + "x" + std::to_string(n) + " poles, degree " + std::to_string(degree) + ")";
  }
};

// The graph of a bicubic polynomial with moderate slopes over a unit piece.
inline PatchworkSpec patchwork_spec(std::uint32_t seed, int rows, int cols, int n, int degree) {
  PatchworkSpec spec;
  spec.rows = rows;
  spec.cols = cols;
  spec.n = n;
  spec.degree = degree;
  spec.seed = seed;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  const double scale[4] = {0.0, 0.1, 0.12, 0.03};
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; a + b <= 3; ++b) spec.coeff[a][b] = any(rng) * scale[std::max(a, b)];
  return spec;
}

// The blossoms of 1, x, x^2, ..., x^p at control point i of a clamped
// uniform basis of degree p with n control points over [start, start + 1].
inline std::vector<double> patchwork_blossoms(int i, int n, int p, double start) {
  std::vector<double> args;
  for (int k = 1; k <= p; ++k) args.push_back(start + std::clamp((i + k - p) / static_cast<double>(n - p), 0.0, 1.0));
  // Elementary symmetric functions e_0..e_p, divided by the binomials.
  std::vector<double> e(p + 1, 0.0);
  e[0] = 1.0;
  for (double x : args)
    for (int m = p; m >= 1; --m) e[m] += e[m - 1] * x;
  double binom = 1.0;
  for (int m = 0; m <= p; ++m) {
    e[m] /= binom;
    binom = binom * (p - m) / (m + 1);
  }
  return e;
}

inline std::vector<KorCgSplineSurface*> make_patchwork(const PatchworkSpec& spec) {
  const int n = spec.n, p = spec.degree;
  const KorSbQrtBSpline basis(p, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - p + 1), 1);
  std::vector<KorCgSplineSurface*> pieces;
  for (int r = 0; r < spec.rows; ++r)
    for (int c = 0; c < spec.cols; ++c) {
      KorArray<Kor3dPoint> points;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const std::vector<double> x = patchwork_blossoms(i, n, p, c), y = patchwork_blossoms(j, n, p, r);
          double z = 0.0;
          for (int a = 0; a <= 3; ++a)
            for (int b = 0; b <= 3; ++b) z += spec.coeff[a][b] * x[a] * y[b];
          points.append(Kor3dPoint(x[1], y[1], z));
        }
      pieces.push_back(new KorCgSplineSurface(basis, basis, points, nullptr, true));
    }
  return pieces;
}

// Tolerances of the patchwork topology: distance, normal angle, curvature ratio.
constexpr double kPatchDistance = 1e-6, kPatchAngle = 1e-3, kPatchRatio = 0.05;

// A modifier whose objects to modify are the pieces of a patchwork, versioned
// under a cache, connected G2 by its topology, with the move function as its
// dynamic function.
// The laws by which a drag's pick spreads its move over the picked piece,
// per parameter direction: the law's type and whether its falloff is on.
struct PatchworkLaws {
  int type[2] = {3, 3};
  bool falloff[2] = {true, true};
};

struct PatchworkSession {
  // `joined` false leaves the pieces apart (their sides still coincide);
  // `backwards` makes the pieces' objects last to first (the model's order
  // stays, their addresses usually come in the other order).
  explicit PatchworkSession(const PatchworkSpec& patchwork, bool joined = true, bool backwards = false)
      : spec(patchwork), objects(&control, 1, 1) {
    connect(make_patchwork(spec), joined, backwards);
  }
  // The pieces of a patchwork of the topology's generator (taken over): a
  // grid keeps its rows and columns in `spec`, the seams in `generated`.
  // `curvature` 1 joins them G1 only (their tangent planes held, not their
  // curvature).
  PatchworkSession(KorCgTestPatchwork&& patchwork, int rows, int cols, int curvature = 2)
      : generated(std::move(patchwork)), objects(&control, 1, 1), curvature_level(curvature) {
    spec.rows = rows;
    spec.cols = cols;
    std::vector<KorCgSplineSurface*> taken;
    taken.swap(generated.pieces);
    connect(taken);
  }
  // The two faces of a trimmed pair of the topology's generator (taken
  // over), which meet along a curve inside their surfaces.
  explicit PatchworkSession(KorCgTestTrimmedPair&& pair) : trimmed(std::move(pair)), objects(&control, 1, 1) {
    spec.rows = 1;
    spec.cols = 2;
    connect(std::vector<KorBrFace*>{trimmed.faces[0], trimmed.faces[1]});
    trimmed.faces[0] = trimmed.faces[1] = nullptr;
  }
  template <class Entity>
  void connect(const std::vector<Entity*>& surfaces, bool joined = true, bool backwards = false) {
    EXPECT_TRUE(cache.open_step(1));
    std::vector<KorDMObject*> made(surfaces.size());
    for (std::size_t k = 0; k < surfaces.size(); ++k) {
      const std::size_t at = backwards ? surfaces.size() - 1 - k : k;
      KorCgEntity* entity = surfaces[at];
      made[at] = new KorDMObject(entity, &cache);
    }
    for (KorDMObject* piece : made) {
      pieces.push_back(piece);
      objects.add_object(piece, true, false);
    }
    objects.attach_to_modifier(&modifier, 1);
    KorDMTopo* topo = modifier.get_topo(1);
    topo->set_parameter(KorDMParam::Topo(1, true, false, false, kPatchDistance, kPatchAngle, kPatchRatio, 1e-3,
                                         kPatchDistance, kPatchAngle, kPatchRatio, 1e-3, false, false, false, false, 28,
                                         24, 11, 19));
    if (joined) topo->connect_all(2, 2, curvature_level, 1, nullptr);
    modifier.attach_dynamic_function(&function);
    EXPECT_TRUE(cache.close_step());
  }
  // The spline surface of piece k (of its face, for a face).
  const KorCgSplineSurface* surface(int k) const {
    const KorCgEntity* entity = pieces[k]->get_working_entity();
    if (const KorBrFace* face = KorBrFace::cast(entity))
      return dynamic_cast<const KorCgSplineSurface*>(face->geometry());
    return dynamic_cast<const KorCgSplineSurface*>(entity);
  }
  int piece(int r, int c) const { return r * spec.cols + c; }
  // Starts a key-point (pick_kind 2) or point (1) drag at `at` on piece k,
  // viewed along -z, by `laws` (law 3 with falloff in both directions unless
  // set otherwise).
  // (The pick line runs through `at` along `towards`, from ten units before it.)
  bool start(int k, const Kor3dPoint& at, int pick_kind = 2, const Kor3dVector& towards = Kor3dVector(0, 0, -1)) {
    KorArray<bool> falloff(2, true);
    KorArray<int> types(2, 3);
    for (std::size_t dir = 0; dir < 2; ++dir) {
      falloff[dir] = laws.falloff[dir];
      types[dir] = laws.type[dir];
    }
    function.set_general_parameter(KorDMParam::Move(pick_kind, 1, 0, KorArray<bool>(3, false), falloff, types, false,
                                                    0.0, 0.0, Kor3dDirection::z_dir(), Kor3dPoint(),
                                                    Kor3dDirection::z_dir(), 5.0, true, false, false, false, 1));
    function.set_move_dynamic_init(Kor3dLine(at - towards * 10.0, towards), KorArray<double>(2, 0.5),
                                   Kor3dDirection::y_dir(), 1.0, nullptr, 0, 1, pieces[k], 0, pick_tolerance,
                                   KorDMFuncMove::EdgeInfos(), 3, 2);
    return modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output);
  }
  // Every control point of every piece.
  std::vector<Kor3dPoint> control_points() const {
    std::vector<Kor3dPoint> out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      KorArray<Kor3dPoint> points;
      surface(static_cast<int>(k))->get_control_points(points);
      out.insert(out.end(), points.begin(), points.end());
    }
    return out;
  }
  // How far from the pick line a control point is picked.
  double pick_tolerance = 0.01;
  // The laws start() picks by.
  PatchworkLaws laws;
  PatchworkSpec spec;
  KorCgTestPatchwork generated;
  KorCgTestTrimmedPair trimmed;
  KorCMCache cache;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects;
  std::vector<KorDMObject*> pieces;
  KorDMFuncMove function;
  KorDMOutput output;
  // The curvature level the pieces are joined with (2: G2).
  int curvature_level = 2;
};

// Every control point bit for bit as before (undo restores them exactly).
inline void expect_control_points_equal(const std::vector<Kor3dPoint>& now, const std::vector<Kor3dPoint>& before) {
  ASSERT_EQ(now.size(), before.size());
  for (std::size_t i = 0; i < now.size(); ++i)
    ASSERT_TRUE(now[i].x() == before[i].x() && now[i].y() == before[i].y() && now[i].z() == before[i].z()) << i;
}

// Ends a drag as one step of the cache and undoes it: every control point
// comes back bit for bit.
template <class Session>
void end_drag_and_expect_undo(Session& s, const std::vector<Kor3dPoint>& before) {
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  ASSERT_TRUE(s.cache.close_step());
  ASSERT_TRUE(s.cache.undo_redo(1));
  expect_control_points_equal(s.control_points(), before);
}

// ---- the independent measurement

// The uv on s nearest to point, by Newton steps from `guess`, kept in the range.
inline KorUVPar patch_closest_uv(const KorCgSurface& s, const Kor3dPoint& point, KorUVPar guess) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  for (int it = 0; it < 30; ++it) {
    Kor3dPoint p;
    Kor3dVector su, sv;
    s.evaluate(guess, &p, &su, &sv);
    const Kor3dVector r = point - p;
    const double a = su % su, b = su % sv, c = sv % sv, det = a * c - b * b;
    if (!(det > 0.0)) break;
    const double ru = r % su, rv = r % sv;
    const double du = (c * ru - b * rv) / det, dv = (a * rv - b * ru) / det;
    const KorUVPar next(std::clamp(guess.u() + du, lo.u(), hi.u()), std::clamp(guess.v() + dv, lo.v(), hi.v()));
    const double moved = std::fabs(next.u() - guess.u()) + std::fabs(next.v() - guess.v());
    guess = next;
    if (moved < 1e-15) break;
  }
  return guess;
}

// Normal curvature of s at uv in the tangent direction d (projected into the tangent plane), normal n.
inline double patch_normal_curvature(const KorCgSurface& s, const KorUVPar& uv, const Kor3dVector& d,
                                     const Kor3dVector& n) {
  KorCgSurfaceJet jet;
  s.evaluate_jet(uv, jet, 2);
  const Kor3dVector su = jet.du(), sv = jet.dv();
  const double e = su % su, f = su % sv, g = sv % sv, det = e * g - f * f;
  const double a = (g * (d % su) - f * (d % sv)) / det, b = (e * (d % sv) - f * (d % su)) / det;
  const double second = a * a * (jet.duu() % n) + 2 * a * b * (jet.partial(1, 1) % n) + b * b * (jet.partial(0, 2) % n);
  const double first = a * a * e + 2 * a * b * f + b * b * g;
  return second / first;
}

inline Kor3dVector patch_normal(const KorCgSurface& s, const KorUVPar& uv) {
  Kor3dPoint p;
  Kor3dVector su, sv;
  s.evaluate(uv, &p, &su, &sv);
  return (su * sv).normalized();
}

struct EdgeFigures {
  double gap = 0.0;    // largest closest-point distance
  double angle = 0.0;  // largest oriented normal angle (a fold shows as about pi)
  double ratio = 0.0;  // largest normal-curvature difference over the largest curvature on the edge
};

// The shared edge of pieces a and b (b to the right of a when `across_u`,
// else above it) at `samples` points of a's side.
inline EdgeFigures patch_edge_figures(const KorCgSurface& a, const KorCgSurface& b, bool across_u, int samples = 51) {
  EdgeFigures out;
  double largest = 1e-2, worst_difference = 0.0;
  for (int i = 0; i < samples; ++i) {
    const double r = i / static_cast<double>(samples - 1);
    const KorUVPar ua = across_u ? KorUVPar(a.uv_max().u(), r) : KorUVPar(r, a.uv_max().v());
    const KorUVPar guess = across_u ? KorUVPar(b.uv_min().u(), r) : KorUVPar(r, b.uv_min().v());
    const Kor3dPoint p = a.position(ua);
    const KorUVPar ub = patch_closest_uv(b, p, guess);
    out.gap = std::max(out.gap, b.position(ub).distance(p));
    const Kor3dVector na = patch_normal(a, ua), nb = patch_normal(b, ub);
    out.angle = std::max(out.angle, std::acos(std::clamp(na % nb, -1.0, 1.0)));
    // Across the edge: the tangent-plane direction normal to the edge tangent.
    Kor3dPoint q;
    Kor3dVector su, sv;
    a.evaluate(ua, &q, &su, &sv);
    const Kor3dVector t = (across_u ? sv : su).normalized();
    const Kor3dVector d = (na * t).normalized();
    const Kor3dVector db = (d - (d % nb) * nb).normalized();
    const double ka = patch_normal_curvature(a, ua, d, na), kb = patch_normal_curvature(b, ub, db, nb);
    largest = std::max({largest, std::fabs(ka), std::fabs(kb)});
    worst_difference = std::max(worst_difference, std::fabs(ka - kb));
  }
  out.ratio = worst_difference / largest;
  return out;
}

// Every shared edge of the patchwork, worst figures.
inline EdgeFigures patch_worst_edges(const PatchworkSession& s) {
  EdgeFigures worst;
  auto take = [&worst](const EdgeFigures& f) {
    worst.gap = std::max(worst.gap, f.gap);
    worst.angle = std::max(worst.angle, f.angle);
    worst.ratio = std::max(worst.ratio, f.ratio);
  };
  for (int r = 0; r < s.spec.rows; ++r)
    for (int c = 0; c < s.spec.cols; ++c) {
      if (c + 1 < s.spec.cols) take(patch_edge_figures(*s.surface(s.piece(r, c)), *s.surface(s.piece(r, c + 1)), true));
      if (r + 1 < s.spec.rows)
        take(patch_edge_figures(*s.surface(s.piece(r, c)), *s.surface(s.piece(r + 1, c)), false));
    }
  return worst;
}

// Normals of every piece on an m x m grid (the orientation a fold would turn).
inline std::vector<Kor3dVector> patch_normals(const PatchworkSession& s, int m = 25) {
  std::vector<Kor3dVector> out;
  for (std::size_t k = 0; k < s.pieces.size(); ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) {
        Kor3dPoint p;
        Kor3dVector su, sv;
        s.surface(static_cast<int>(k))->evaluate(KorUVPar(i / (m - 1.0), j / (m - 1.0)), &p, &su, &sv);
        const Kor3dVector cross = su * sv;
        // |Su x Sv| against |Su||Sv|: a collapsed point counts as a turned normal.
        out.push_back(cross.length() > 1e-6 * su.length() * sv.length() ? cross.normalized() : Kor3dVector());
      }
  return out;
}

// The smallest scalar product of the normals now with those before (-1: a
// normal turned over; 0: a collapsed point).
inline double patch_least_orientation(const std::vector<Kor3dVector>& now, const std::vector<Kor3dVector>& before) {
  double least = 1.0;
  for (std::size_t k = 0; k < now.size(); ++k) least = std::min(least, now[k] % before[k]);
  return least;
}

// ---- the displacement field of a drag

// Copies of every piece (the state a drag starts from).
inline std::vector<std::unique_ptr<KorCgSurface>> patch_copies(const PatchworkSession& s) {
  std::vector<std::unique_ptr<KorCgSurface>> out;
  for (std::size_t k = 0; k < s.pieces.size(); ++k)
    out.emplace_back(dynamic_cast<KorCgSurface*>(s.surface(static_cast<int>(k))->clone()));
  return out;
}

// The displacement since `start` at (x, y) of the patchwork's plane (the
// piece over that place, at the same parameter before and now), along e.
inline double patch_displacement_along(const PatchworkSession& s,
                                       const std::vector<std::unique_ptr<KorCgSurface>>& start, double x, double y,
                                       const Kor3dVector& e) {
  const int c = std::clamp(static_cast<int>(std::floor(x)), 0, s.spec.cols - 1);
  const int r = std::clamp(static_cast<int>(std::floor(y)), 0, s.spec.rows - 1);
  const KorUVPar uv(std::clamp(x - c, 0.0, 1.0), std::clamp(y - r, 0.0, 1.0));
  const int k = s.piece(r, c);
  return (s.surface(k)->position(uv) - start[static_cast<std::size_t>(k)]->position(uv)) % e;
}

// The shape of the displacement along e on the ray from (x, y) in direction
// (dx, dy) of the plane to the patchwork's border, in shares of the
// displacement at the ray's start: `ridge`, how far it rises again after it
// has fallen, or turns against e (a fold line or a dent of the surfaces
// along the way; 0 for a falloff that decays smoothly from the pick), and
// `reach`, the share left where the ray leaves the piece it starts on.
struct ProfileFigures {
  double ridge = 0.0, reach = 0.0, peak = 0.0;
};
inline ProfileFigures patch_profile(const PatchworkSession& s, const std::vector<std::unique_ptr<KorCgSurface>>& start,
                                    double x, double y, double dx, double dy, const Kor3dVector& e, int samples = 120) {
  ProfileFigures out;
  // The ray's length up to the border.
  double t_max = 1e9;
  if (dx > 0) t_max = std::min(t_max, (s.spec.cols - x) / dx);
  if (dx < 0) t_max = std::min(t_max, -x / dx);
  if (dy > 0) t_max = std::min(t_max, (s.spec.rows - y) / dy);
  if (dy < 0) t_max = std::min(t_max, -y / dy);
  const double first = patch_displacement_along(s, start, x, y, e);
  out.peak = first;
  if (!(first > 0.0)) {
    out.ridge = 1.0;
    return out;
  }
  const int c0 = static_cast<int>(std::floor(x)), r0 = static_cast<int>(std::floor(y));
  double lowest = 1.0;
  bool left = false;
  for (int k = 1; k <= samples; ++k) {
    const double t = t_max * k / samples;
    const double px = x + t * dx, py = y + t * dy;
    const double q = patch_displacement_along(s, start, px, py, e) / first;
    out.ridge = std::max({out.ridge, q - lowest, -q});
    lowest = std::min(lowest, q);
    if (!left && (static_cast<int>(std::floor(px)) != c0 || static_cast<int>(std::floor(py)) != r0)) {
      left = true;
      out.reach = q;
    }
  }
  return out;
}

// ---- patchworks of the topology's generator

// Every seam of a generated patchwork by the generator's own measurement
// (closest points, normals and normal curvatures from the surfaces' own
// evaluation) at 51 points (or `samples`): worst gap, oriented normal angle
// (a fold across the seam shows as more than pi / 2) and curvature ratio.
inline EdgeFigures patch_worst_seams(const PatchworkSession& s, int samples = 51) {
  EdgeFigures worst;
  for (const KorCgTestSeam& seam : s.generated.seams) {
    const KorCgTestSeamFigures f =
        KorCgTest_measure_seam(*s.surface(seam.first.piece), seam.first, *s.surface(seam.second.piece), seam.second,
                               samples, 0.0, seam.opposed);
    worst.gap = std::max(worst.gap, f.gap);
    worst.angle = std::max(worst.angle, f.angle);
    // Against the largest curvature along the seam, as above at least 1e-2
    // (a nearly flat seam is not held to a share of its own tiny curvature).
    worst.ratio = std::max(worst.ratio, f.curvature * f.largest_curvature / std::max(f.largest_curvature, 1e-2));
  }
  return worst;
}

// How far any piece has moved since `start` (copies of the pieces), over an
// (m + 1) x (m + 1) grid of each copy's parameters: a change of a piece's
// basis (knots, degrees) keeps its shape.
inline double patch_shape_moved(const PatchworkSession& s, const std::vector<std::unique_ptr<KorCgSurface>>& start,
                                int m = 20) {
  if (start.size() != s.pieces.size()) return HUGE_VAL;
  double out = 0.0;
  for (std::size_t k = 0; k < start.size(); ++k) {
    const KorCgSurface& before = *start[k];
    const KorCgSurface& now = *s.surface(static_cast<int>(k));
    const KorUVPar lo = before.uv_min(), hi = before.uv_max();
    for (int j = 0; j <= m; ++j)
      for (int i = 0; i <= m; ++i) {
        const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / m, lo.v() + (hi.v() - lo.v()) * j / m);
        out = std::max(out, now.position(uv).distance(before.position(uv)));
      }
  }
  return out;
}

// A dense fold check of every piece: on an m x m grid of each piece's own
// parameters (m = 97 sees a fold down to about 1 % of a piece's width), the
// smallest |Su x Sv| / (|Su| |Sv|) and the smallest scalar product of each
// unit normal with the one at the same parameter in `before` (captured by the
// same call with before empty). Given the normals at the drag's start
// (`start`, from the same call), also the smallest scalar product with those
// on every piece but `own`: a piece the drag did not pick that has turned over
// against its start, a step at a time, each turn small; and the same on `own`.
struct FoldFigures {
  double least_area = 1.0, least_orientation = 1.0;
  int piece = -1;  // where the normal turned furthest
  KorUVPar where;
  double least_from_start = 1.0;
  double least_own_from_start = 1.0;
};
// The uv of point (i, j) of an m x m grid over a surface's ranges, and the
// unit normal there (zero where Su x Sv collapses) with the share
// |Su x Sv| / (|Su| |Sv|) left there.
inline KorUVPar patch_grid_uv(const KorCgSurface& surface, int i, int j, int m) {
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  return KorUVPar(lo.u() + (hi.u() - lo.u()) * i / (m - 1.0), lo.v() + (hi.v() - lo.v()) * j / (m - 1.0));
}
inline Kor3dVector patch_unit_normal(const KorCgSurface& surface, const KorUVPar& uv, double& area) {
  Kor3dPoint p;
  Kor3dVector su, sv;
  surface.evaluate(uv, &p, &su, &sv);
  const Kor3dVector cross = su * sv;
  const double scale = su.length() * sv.length();
  area = scale > 0.0 ? cross.length() / scale : 0.0;
  return cross.length() > 0.0 ? cross.normalized() : Kor3dVector();
}
inline FoldFigures patch_fold_figures(const PatchworkSession& s, std::vector<Kor3dVector>& normals, int m = 97,
                                      const std::vector<Kor3dVector>* start = nullptr, int own = -1) {
  FoldFigures out;
  const bool compare = !normals.empty();
  std::size_t at = 0;
  for (std::size_t k = 0; k < s.pieces.size(); ++k) {
    const KorCgSurface& surface = *s.surface(static_cast<int>(k));
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i) {
        const KorUVPar uv = patch_grid_uv(surface, i, j, m);
        double area = 0.0;
        const Kor3dVector n = patch_unit_normal(surface, uv, area);
        out.least_area = std::min(out.least_area, area);
        if (compare && n % normals[at] < out.least_orientation) {
          out.least_orientation = n % normals[at];
          out.piece = static_cast<int>(k);
          out.where = uv;
        }
        if (start && at < start->size()) {
          double& least = static_cast<int>(k) == own ? out.least_own_from_start : out.least_from_start;
          least = std::min(least, n % (*start)[at]);
        }
        if (compare)
          normals[at] = n;
        else
          normals.push_back(n);
        ++at;
      }
  }
  return out;
}

// The same check of one surface against `before` at the same parameters.
inline FoldFigures patch_piece_fold(const KorCgSurface& now, const KorCgSurface& before, int m = 97) {
  FoldFigures out;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      const KorUVPar uv = patch_grid_uv(now, i, j, m);
      double area = 0.0, was_area = 0.0;
      const Kor3dVector n = patch_unit_normal(now, uv, area);
      const Kor3dVector was = patch_unit_normal(before, uv, was_area);
      out.least_area = std::min(out.least_area, area);
      if (n % was < out.least_orientation) {
        out.least_orientation = n % was;
        out.piece = 0;
        out.where = uv;
      }
    }
  return out;
}

// After a step of a drag: every shared seam within the topology's
// tolerances and no piece turned over since `normals` were taken (taken
// anew for the next step).
inline void patch_expect_step_held(const PatchworkSession& s, std::vector<Kor3dVector>& normals) {
  const EdgeFigures f = patch_worst_seams(s);
  EXPECT_LE(f.gap, kPatchDistance);
  EXPECT_LE(f.angle, kPatchAngle);
  EXPECT_LE(f.ratio, kPatchRatio);
  EXPECT_GT(patch_fold_figures(s, normals).least_orientation, 0.0);
}

// ---- the displacement field across the seams of a generated patchwork

// The slope of a piece's displacement field along e (its points carried by
// their own parameters from `before` to `now`) at uv in the unit direction m
// of the tangent plane before, from the piece's own first derivatives.
inline double patch_field_slope(const KorCgSurface& now, const KorCgSurface& before, const KorUVPar& uv,
                                const Kor3dVector& m, const Kor3dVector& e) {
  Kor3dPoint p0, p1;
  Kor3dVector su0, sv0, su1, sv1;
  before.evaluate(uv, &p0, &su0, &sv0);
  now.evaluate(uv, &p1, &su1, &sv1);
  const double aa = su0 % su0, ab = su0 % sv0, bb = sv0 % sv0, am = su0 % m, bm = sv0 % m;
  const double det = aa * bb - ab * ab;
  if (!(det > 0.0)) return 0.0;
  const double a = (am * bb - bm * ab) / det, b = (bm * aa - am * ab) / det;
  return a * ((su1 - su0) % e) + b * ((sv1 - sv0) % e);
}

// A point of a generated patchwork's seam, at fraction f of its first side:
// its parameters on either piece (before the drag, the second piece's the
// nearer of the two ways along its side), the point, and the unit direction
// across the seam in the first piece's tangent plane, out of that piece.
struct SeamPoint {
  KorUVPar ua, ub;
  Kor3dPoint p;
  Kor3dVector m;
};
inline SeamPoint patch_seam_point(const KorCgSurface& a0, const KorCgSurface& b0, const KorCgTestSeam& seam, double f) {
  SeamPoint out;
  out.ua = KorCgTest_side_uv(a0, seam.first.side, f);
  Kor3dVector su, sv;
  a0.evaluate(out.ua, &out.p, &su, &sv);
  const Kor3dVector along = seam.first.side % 2 == 0 ? su : sv;
  out.m = ((su * sv) * along).normalized();
  // Out of the first piece: against its parameter's way into it.
  const Kor3dVector inward = seam.first.side % 2 == 0 ? sv : su;
  const bool towards = seam.first.side == 0 || seam.first.side == 3;
  if ((out.m % inward > 0.0) == towards) out.m = -1.0 * out.m;
  double best = 1e300;
  for (double g : {f, 1.0 - f}) {
    const KorUVPar guess = patch_closest_uv(b0, out.p, KorCgTest_side_uv(b0, seam.second.side, g));
    const double d = b0.position(guess).distance(out.p);
    if (d < best) {
      best = d;
      out.ub = guess;
    }
  }
  return out;
}

// The worst ridge of the displacement field along e across the seams of a
// generated patchwork: at 19 inner points of every seam, the field's slope
// across the seam (perpendicular to it in the tangent plane) from the piece
// on either side, each from its own derivatives; a field that is smooth
// across the seam has one slope there, a ridge or a crease two. The
// difference is given in shares of `shift` (the pick's displacement) per
// piece size, with the seam and the fraction where it is worst. `piece` and
// `other` at 0 or more take only the seams of that piece (with that other).
struct SeamRidgeFigures {
  double ridge = 0.0;
  int seam = -1;
  double where = 0.0;
};
// The worst of `measure` (seam, its pieces before the drag, a point of it)
// at 19 inner points of every seam of a generated patchwork (those of
// `piece`, with `other`, where 0 or more); a measure that is NaN is not
// taken.
template <class Measure>
SeamRidgeFigures patch_worst_over_seams(const PatchworkSession& s,
                                        const std::vector<std::unique_ptr<KorCgSurface>>& start, int piece, int other,
                                        const Measure& measure) {
  SeamRidgeFigures out;
  for (std::size_t k = 0; k < s.generated.seams.size(); ++k) {
    const KorCgTestSeam& seam = s.generated.seams[k];
    if (piece >= 0 && seam.first.piece != piece && seam.second.piece != piece) continue;
    if (other >= 0 && seam.first.piece != other && seam.second.piece != other) continue;
    const KorCgSurface& a0 = *start[static_cast<std::size_t>(seam.first.piece)];
    const KorCgSurface& b0 = *start[static_cast<std::size_t>(seam.second.piece)];
    for (int q = 1; q <= 19; ++q) {
      const double f = seam.first.from + (seam.first.to - seam.first.from) * q / 20.0;
      const double value = measure(seam, a0, b0, patch_seam_point(a0, b0, seam, f));
      if (value > out.ridge) out = SeamRidgeFigures{value, static_cast<int>(k), f};
    }
  }
  return out;
}

inline SeamRidgeFigures patch_seam_ridge(const PatchworkSession& s,
                                         const std::vector<std::unique_ptr<KorCgSurface>>& start, const Kor3dVector& e,
                                         double shift, int piece = -1, int other = -1) {
  if (!(shift > 0.0)) return SeamRidgeFigures();
  return patch_worst_over_seams(
      s, start, piece, other,
      [&](const KorCgTestSeam& seam, const KorCgSurface& a0, const KorCgSurface& b0, const SeamPoint& at) {
        const double da = patch_field_slope(*s.surface(seam.first.piece), a0, at.ua, at.m, e);
        const double db = patch_field_slope(*s.surface(seam.second.piece), b0, at.ub, at.m, e);
        return std::fabs(da - db) * s.generated.size / shift;
      });
}

// Where the line q + l e meets s, by Newton from `guess`: l, and whether
// the point met lies on s.
inline bool patch_line_hit(const KorCgSurface& s, const Kor3dPoint& q, const Kor3dVector& e, KorUVPar guess,
                           double& l) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const Kor3dVector back = e * -1.0;
  l = 0.0;
  for (int it = 0; it < 40; ++it) {
    Kor3dPoint p;
    Kor3dVector su, sv;
    s.evaluate(guess, &p, &su, &sv);
    // S(u, v) - l e = q: the step solves [Su Sv -e] (du, dv, dl) = q + l e - S.
    const Kor3dVector r = (q + e * l) - p;
    const double det = su % (sv * back);
    if (!(std::fabs(det) > 0.0)) return false;
    const double du = r % (sv * back) / det, dv = su % (r * back) / det, dl = su % (sv * r) / det;
    guess = KorUVPar(guess.u() + du, guess.v() + dv);
    l += dl;
    if (std::fabs(du) + std::fabs(dv) + std::fabs(dl) < 1e-14) break;
  }
  const double slack = 1e-9 * ((hi.u() - lo.u()) + (hi.v() - lo.v()));
  return guess.u() >= lo.u() - slack && guess.u() <= hi.u() + slack && guess.v() >= lo.v() - slack &&
         guess.v() <= hi.v() + slack;
}

// The bend of the drag's shape across the seams of a generated patchwork:
// the shape's displacement along e is taken where it lies, as the distance
// along e from a point of a piece before the drag to the surfaces now (not
// by the pieces' parameters, which a readjustment may slide along a seam
// without changing any shape). At 19 inner points of every seam its slopes
// over a band `band` (a share of the piece size) wide either side, out of the
// seam across it, are compared: their difference, in shares of `shift` per
// piece size. A smooth shape bends over the bands by a difference that halves
// with the band; a ridge or crease along the seam keeps a difference as the
// band narrows. `piece` and `other` as for patch_seam_ridge.
inline SeamRidgeFigures patch_seam_bend(const PatchworkSession& s,
                                        const std::vector<std::unique_ptr<KorCgSurface>>& start, const Kor3dVector& e,
                                        double shift, double band, int piece = -1, int other = -1) {
  if (!(shift > 0.0)) return SeamRidgeFigures();
  const double h = band * s.generated.size;
  return patch_worst_over_seams(
      s, start, piece, other,
      [&](const KorCgTestSeam& seam, const KorCgSurface& a0, const KorCgSurface& b0, const SeamPoint& at) {
        const KorCgSurface& a1 = *s.surface(seam.first.piece);
        const KorCgSurface& b1 = *s.surface(seam.second.piece);
        const KorUVPar qa = patch_closest_uv(a0, at.p - at.m * h, at.ua);
        const KorUVPar qb = patch_closest_uv(b0, at.p + at.m * h, at.ub);
        const Kor3dPoint pa = a0.position(qa), pb = b0.position(qb);
        // (A seam that the drag slid across a point meets it on the other piece.)
        auto moved = [&](const Kor3dPoint& q, const KorUVPar& on_a, const KorUVPar& on_b, double& l) {
          return patch_line_hit(a1, q, e, on_a, l) || patch_line_hit(b1, q, e, on_b, l);
        };
        double la = 0.0, l0 = 0.0, lb = 0.0;
        if (!moved(pa, qa, at.ub, la) || !moved(at.p, at.ua, at.ub, l0) || !moved(pb, at.ua, qb, lb))
          return std::numeric_limits<double>::quiet_NaN();
        const double da = (l0 - la) / pa.distance(at.p), db = (lb - l0) / pb.distance(at.p);
        return std::fabs(da - db) * s.generated.size / shift;
      });
}

// ---- the picked piece by itself

// Whether a piece folded, by the dense check's figures.
inline bool patch_folded(const FoldFigures& f) {
  return f.least_orientation <= 0.0 || f.least_area <= 1e-6;
}

// What a drag step asks of the picked piece by itself: whether the piece, as
// it stood before the step, folds under the step's displacement moved by its
// own laws alone (no neighbour, no readjustment, no step guard), for the
// whole step and for the share of it the drag took, and the largest part of
// the step (in 64ths) it takes without a fold. Where the drag cut a step
// back that the piece alone takes whole, the network did not follow; where
// the piece alone folds, cutting back is all a drag can do.
struct PickedAloneFigures {
  bool made = false;         // the piece by itself was picked and moved
  FoldFigures whole, taken;  // the dense fold check after the whole step and the share taken
  double holds = 1.0;        // the largest share (a 64th apart) that does not fold it
  double off = 0.0;          // how far the picked control point lies from where the whole step puts it
  Kor3dVector moved;         // how far the whole step moved the point at the pick's parameter (given one)
  bool folds_whole() const { return made && patch_folded(whole); }
  bool folds_taken() const { return made && patch_folded(taken); }
};

// The largest part of a step (a 64th apart) under which `folds_at(part,
// nullptr)` finds no fold, by halving (a fold grows with the part).
template <typename FoldsAt>
double patch_largest_part_held(const FoldsAt& folds_at) {
  double lo = 0.0, hi = 1.0;
  while (hi - lo > 1.0 / 64.0) {
    const double mid = 0.5 * (lo + hi);
    (folds_at(mid, nullptr) ? hi : lo) = mid;
  }
  return lo;
}

// The engine's objects version under the newest live cache, and every step
// of it drives them all: the check builds a session (and a cache) of its own,
// so it runs where no other session is alive, after the drag it checks.
// `piece` is the picked piece before the step, `picked` the picked point on
// it now (a control point of its net for pick_kind 2, the surface's point at
// the pick's parameter for 1), `asked` the step's displacement and `share`
// the part of it the drag took. The piece is copied into a session of its
// own and picked there as the drag picks (the same law and falloff); the
// move the function makes for it places its net by the displacement given,
// as each drag step does, without the step guard that would refuse a fold.
inline PickedAloneFigures patch_picked_alone(const KorCgSplineSurface& piece, const Kor3dPoint& picked, int pick_kind,
                                             const Kor3dVector& asked, double share, double size,
                                             const KorUVPar* uv = nullptr, const PatchworkLaws& laws = {}) {
  PickedAloneFigures out;
  KorAssertionRecorder recorder;
  // On a piece the drag has turned far over, the net (for a control point)
  // or the surface (for a point) can lie across the usual pick line in front
  // of the picked point, and the pick takes another point; a line that
  // grazes the surface there picks nothing. Lines along the axes, and then
  // along the surface's normal at the pick, are tried in turn until the pick
  // is the picked point (each in a session of its own: a function picks
  // once).
  std::vector<Kor3dVector> lines = {Kor3dVector(0, 0, -1), Kor3dVector(0, 0, 1),  Kor3dVector(-1, 0, 0),
                                    Kor3dVector(1, 0, 0),  Kor3dVector(0, -1, 0), Kor3dVector(0, 1, 0)};
  if (uv) {
    KorCgSurfaceJet jet;
    piece.evaluate_jet(*uv, jet, 1);
    Kor3dVector normal = jet.du() * jet.dv();
    if (normal.normalize()) {
      lines.push_back(-normal);
      lines.push_back(normal);
    }
  }
  std::unique_ptr<PatchworkSession> session;
  for (const Kor3dVector& towards : lines) {
    KorCgTestPatchwork alone;
    alone.pieces.push_back(dynamic_cast<KorCgSplineSurface*>(piece.clone()));
    alone.size = size;
    auto tried = std::make_unique<PatchworkSession>(std::move(alone), 1, 1);
    tried->laws = laws;
    if (!tried->cache.open_step(2)) return out;
    if (!tried->start(0, picked, pick_kind, towards)) {
      EXPECT_TRUE(tried->cache.close_step());
      continue;
    }
    const KorDMPickInfo* ref = tried->function.pick_ref();
    if (ref && ref->get_original_point().distance(picked) <= 1e-6 * size) {
      session = std::move(tried);
      break;
    }
    EXPECT_TRUE(tried->modifier.apply_dynamic_function_exit());
    EXPECT_TRUE(tried->cache.close_step());
  }
  if (!session) return out;
  PatchworkSession& s = *session;
  KorDMFuncMove::MoveTable* table = s.function.modified_infos();
  KorRCPtr<KorDMMove>** slot = table ? table->find(s.pieces[0]) : nullptr;
  if (!slot || !*slot || !(*slot)->get()) return out;
  KorDMMove& move = *(*slot)->get();
  const KorArray<double> ratios = s.function.ratio();
  Kor3dLine line = s.function.pick_line();
  std::vector<Kor3dVector> before;
  patch_fold_figures(s, before);
  // The piece under `part` of the step, checked against its state before.
  auto folds_at = [&](double part, FoldFigures* figures) {
    std::vector<Kor3dVector> normals = before;
    move.modify(asked * part, 0.0, ratios, nullptr, &line);
    const FoldFigures f = patch_fold_figures(s, normals);
    if (figures) *figures = f;
    return patch_folded(f);
  };
  out.made = true;
  if (share > 0.0) folds_at(share, &out.taken);
  const bool whole = folds_at(1.0, &out.whole);
  // The picked point where the whole step puts it: a control point of the
  // net, or the point at the pick's parameter by the pick's share.
  const KorCgSplineSurface& now = *s.surface(0);
  if (uv) out.moved = now.position(*uv) - piece.position(*uv);
  if (pick_kind == 2) {
    KorArray<Kor3dPoint> points;
    now.get_control_points(points);
    out.off = HUGE_VAL;
    for (const Kor3dPoint& p : points) out.off = std::min(out.off, p.distance(picked + asked));
  }
  if (whole) out.holds = patch_largest_part_held(folds_at);
  move.modify(Kor3dVector(), 0.0, ratios, nullptr, &line);
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(s.cache.close_step());
  return out;
}

// The field of piece k in the drag of `s`: the weight (u fastest) by which
// the move the drag has planned for it places each control point relative
// to the displacement, 0 for a control point it does not move. In a
// patchwork the picked piece's field is not the one its pick alone gives
// it: its range widens to a side it shares (by the side's continuity) or
// into the neighbours across it (a continued falloff). Empty where the move
// is not one of plain weights on the piece's net as it stands.
inline std::vector<double> patch_planned_field(PatchworkSession& s, int k) {
  std::vector<double> field;
  KorDMFuncMove::MoveTable* table = s.function.modified_infos();
  KorRCPtr<KorDMMove>** slot = table ? table->find(s.pieces[static_cast<std::size_t>(k)]) : nullptr;
  const auto* move = slot && *slot ? dynamic_cast<const KorDMMoveKP*>((*slot)->get()) : nullptr;
  const KorCgSplineSurface& net = *s.surface(k);
  const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
  if (!move) return field;
  field.assign(static_cast<std::size_t>(nu * nv), 0.0);
  for (const KorDMKPMod* mod : move->get_mods()) {
    const auto* weighted = dynamic_cast<const KorDMKPModWeight*>(mod);
    const KorDMKP* kp = mod ? mod->used_kp() : nullptr;
    const KorArray<int>& exponents = weighted ? weighted->get_exponents() : KorArray<int>();
    const bool plain = std::all_of(exponents.begin(), exponents.end(), [](int e) { return e == 0; });
    if (!weighted || !kp || kp->kind() != KorDMKP::Surface || !plain || kp->get_index() < 0 || kp->get_index() >= nu ||
        kp->get_index2() < 0 || kp->get_index2() >= nv)
      return {};
    field[static_cast<std::size_t>(kp->get_index2() * nu + kp->get_index())] = weighted->get_weight();
  }
  return field;
}

// What a drag step asks of the picked piece by itself under the field the
// drag planned for it (see patch_planned_field): its net placed by the
// field times the step's displacement, no neighbour, no readjustment. `made`
// false where the field does not fit the piece's net.
inline PickedAloneFigures patch_field_alone(const KorCgSplineSurface& piece, const std::vector<double>& field,
                                            const Kor3dVector& asked, double share) {
  PickedAloneFigures out;
  const std::size_t nu = piece.n_control_points_u(), nv = piece.n_control_points_v();
  if (field.size() != nu * nv) return out;
  out.made = true;
  const auto folds_at = [&](double part, FoldFigures* figures) {
    const std::unique_ptr<KorCgSplineSurface> moved(dynamic_cast<KorCgSplineSurface*>(piece.clone()));
    for (std::size_t j = 0; j < nv; ++j)
      for (std::size_t i = 0; i < nu; ++i)
        (void)moved->set_control_point(i, j, piece.control_point(i, j) + asked * (part * field[j * nu + i]));
    const FoldFigures f = patch_piece_fold(*moved, piece);
    if (figures) *figures = f;
    return patch_folded(f);
  };
  if (share > 0.0) folds_at(share, &out.taken);
  if (folds_at(1.0, &out.whole)) out.holds = patch_largest_part_held(folds_at);
  return out;
}

// A step to check by the picked piece by itself once no session is alive: a
// copy of the piece as the step found it, the picked point on it, the pick's
// kind, the step's displacement and the share of it the drag took, and the
// field the drag planned for the piece.
struct PickedAloneStep {
  PickedAloneStep(const KorCgSplineSurface& piece, const Kor3dPoint& at, int kind, double piece_size)
      : before(dynamic_cast<KorCgSplineSurface*>(piece.clone())), picked(at), pick_kind(kind), size(piece_size) {}
  std::unique_ptr<KorCgSplineSurface> before;
  Kor3dPoint picked;
  int pick_kind = 2;
  double size = 1.0;
  Kor3dVector asked;
  double share = 1.0;
  int step = 0;
  KorUVPar uv;                // the pick's parameter on the piece
  std::vector<double> field;  // see patch_planned_field
  PatchworkLaws laws;         // those the drag picks by
  PickedAloneFigures check() const {
    return patch_picked_alone(*before, picked, pick_kind, asked, share, size, &uv, laws);
  }
  PickedAloneFigures check_field() const { return patch_field_alone(*before, field, asked, share); }
};
