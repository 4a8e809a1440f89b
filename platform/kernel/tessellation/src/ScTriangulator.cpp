// Meshing core of the tessellation.
//
// The region of the parameter plane is triangulated in scaled coordinates
// (u and v multiplied by the mean speeds |Su| and |Sv| of the surface, and,
// with a tolerance, compressed along the direction that bends less), so that
// the Delaunay criterion works on shapes close to those needed in space:
//   1. a frame of two triangles around the region;
//   2. the boundary loops sampled into segments (adaptively, so that each
//      chord follows its curve within the tolerance), their points inserted
//      and each segment enforced as a constrained edge (a missing segment is
//      split at its curve's middle parameter until its pieces appear);
//   3. triangles classified by parity: crossing a boundary segment toggles
//      inside and outside, starting outside at the frame;
//   4. refinement in passes: an inside triangle whose edge midpoints deviate
//      from the surface by more than 3/4 of the tolerance (or whose edges are
//      longer than the edge length) has that edge split; one whose centroid
//      deviates by more than the tolerance gets its centroid inserted. For a
//      quadratic patch the deviation of the linear interpolation inside a
//      triangle is at most 4/3 of the largest edge-midpoint deviation, which
//      is why the edges are held to 3/4 of the tolerance. A boundary segment
//      is split at its curve's middle parameter, so boundary points stay on
//      the trimming curves. A pass that splits boundary segments inserts
//      nothing else, and an interior point is inserted only when the exact
//      inside test accepts it, so no vertex lands outside the true region;
//   5. output of the inside triangles with their vertices, and the measured
//      deviation: the largest distance between a mesh point and the surface
//      point of the same (u, v), sampled at ten points of every triangle.
// Insertion uses a stochastic walk and Lawson flips that never flip a
// constrained edge, which gives a constrained Delaunay triangulation.
#include "ScTriangulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace sc_detail {
namespace {

constexpr int kFrameVertices = 4;
constexpr int kMaxPasses = 200;
constexpr int kMaxSampleDepth = 24;

struct Vtx {
  double x;
  double y;
  KorUVPar uv;
  Kor3dPoint p;
};

struct Tri {
  int v[3];
  int n[3];   // neighbour across edge i (the edge opposite v[i]); -1 on the hull
  bool c[3];  // edge i is a boundary segment
};

struct Seg {
  int a;
  int b;
  int piece;
  double ta;  // curve parameter at a
  double tb;  // curve parameter at b
};

std::uint64_t edge_key(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

enum class LocKind { InTriangle, OnEdge, OnVertex, Outside };

struct Loc {
  LocKind kind;
  int t;
  int i;  // edge index (OnEdge) or vertex index (OnVertex)
};

class Mesher {
 public:
  Mesher(const Domain& domain, const Settings& settings) : d_(domain), s_(settings) {}

  KorResult run(RawMesh& out) {
    compute_scale();
    make_frame();
    KorResult r = build_boundary();
    if (r.failed()) return r;
    r = classify();
    if (r.failed()) return r;
    if (s_.mode == 0) {
      r = iso_grid();
      if (r.failed()) return r;
      r = classify();
      if (r.failed()) return r;
    }
    if (s_.mode == 1 || s_.edge_length > 0.0) {
      r = refine();
      if (r.failed()) return r;
    }
    return output(out);
  }

 private:
  // ---- geometry of the parameter plane
  void compute_scale() {
    const KorUVPar a = d_.uv_min, b = d_.uv_max;
    double su = 0.0, sv = 0.0, ku = 0.0, kv = 0.0;
    int n = 0;
    for (int i = 0; i <= 4; ++i) {
      for (int j = 0; j <= 4; ++j) {
        const KorUVPar uv(a.u() + (b.u() - a.u()) * i / 4.0, a.v() + (b.v() - a.v()) * j / 4.0);
        KorCgSurfaceJet jet;
        d_.surface->evaluate_jet(uv, jet, 2);
        const double lu = jet.du().length(), lv = jet.dv().length();
        if (!std::isfinite(lu) || !std::isfinite(lv)) continue;
        su += lu;
        sv += lv;
        ++n;
        Kor3dVector normal;
        if (lu > 0.0 && lv > 0.0 && jet.unit_normal(normal)) {
          const double cu = std::fabs(jet.duu() % normal) / (lu * lu);
          const double cv = std::fabs(jet.dvv() % normal) / (lv * lv);
          if (std::isfinite(cu)) ku = std::max(ku, cu);
          if (std::isfinite(cv)) kv = std::max(kv, cv);
        }
      }
    }
    su_ = n > 0 ? su / n : 1.0;
    sv_ = n > 0 ? sv / n : 1.0;
    if (!(su_ > 1e-300)) su_ = 1.0;
    if (!(sv_ > 1e-300)) sv_ = 1.0;
    // With a tolerance, a direction in which the surface bends less may take
    // longer triangles: the coordinates are compressed along it by the root
    // of the curvature ratio (at most tenfold), so that Delaunay triangles
    // come out stretched along the flatter direction.
    const double kmax = std::max(ku, kv);
    if (s_.mode == 1 && kmax > 0.0) {
      su_ *= std::sqrt(std::max(ku, 0.01 * kmax) / kmax);
      sv_ *= std::sqrt(std::max(kv, 0.01 * kmax) / kmax);
    }
    const double wx = (b.u() - a.u()) * su_, wy = (b.v() - a.v()) * sv_;
    extent_ = std::max({wx, wy, 1e-300});
    eps_len_ = 1e-11 * extent_;
  }

  double sx(const KorUVPar& uv) const { return (uv.u() - d_.uv_min.u()) * su_; }
  double sy(const KorUVPar& uv) const { return (uv.v() - d_.uv_min.v()) * sv_; }
  Kor3dPoint position(const KorUVPar& uv) const { return d_.surface->position(uv); }

  double orient(const Vtx& a, const Vtx& b, double x, double y) const {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
  }
  double orient(int a, int b, int c) const { return orient(v_[a], v_[b], v_[c].x, v_[c].y); }

  // Positive when d lies inside the circumcircle of the counter-clockwise a, b, c.
  double incircle(int a, int b, int c, int d) const {
    const double adx = v_[a].x - v_[d].x, ady = v_[a].y - v_[d].y;
    const double bdx = v_[b].x - v_[d].x, bdy = v_[b].y - v_[d].y;
    const double cdx = v_[c].x - v_[d].x, cdy = v_[c].y - v_[d].y;
    const double ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
    return ad * (bdx * cdy - cdx * bdy) - bd * (adx * cdy - cdx * ady) + cd * (adx * bdy - bdx * ady);
  }

  // ---- triangulation primitives
  int new_vertex(double x, double y, const KorUVPar& uv, const Kor3dPoint& p) {
    v_.push_back(Vtx{x, y, uv, p});
    vtri_.push_back(-1);
    return static_cast<int>(v_.size()) - 1;
  }

  int new_triangle() {
    t_.push_back(Tri{{-1, -1, -1}, {-1, -1, -1}, {false, false, false}});
    return static_cast<int>(t_.size()) - 1;
  }

  void set_tri(int t, int a, int b, int c, int na, int nb, int nc, bool ca, bool cb, bool cc) {
    Tri& T = t_[t];
    T.v[0] = a;
    T.v[1] = b;
    T.v[2] = c;
    T.n[0] = na;
    T.n[1] = nb;
    T.n[2] = nc;
    T.c[0] = ca;
    T.c[1] = cb;
    T.c[2] = cc;
    vtri_[a] = vtri_[b] = vtri_[c] = t;
  }

  void replace_neighbour(int t, int from, int to) {
    if (t < 0) return;
    for (int& n : t_[t].n) {
      if (n == from) {
        n = to;
        return;
      }
    }
  }

  static int index_of(const Tri& T, int vertex) {
    for (int k = 0; k < 3; ++k) {
      if (T.v[k] == vertex) return k;
    }
    return -1;
  }

  void make_frame() {
    const double m = 0.1 * extent_ + 1e-9;
    const double x1 = (d_.uv_max.u() - d_.uv_min.u()) * su_, y1 = (d_.uv_max.v() - d_.uv_min.v()) * sv_;
    const double xs[4] = {-m, x1 + m, x1 + m, -m};
    const double ys[4] = {-m, -m, y1 + m, y1 + m};
    for (int k = 0; k < kFrameVertices; ++k) {
      const KorUVPar uv(d_.uv_min.u() + xs[k] / su_, d_.uv_min.v() + ys[k] / sv_);
      new_vertex(xs[k], ys[k], uv, Kor3dPoint());
    }
    const int t0 = new_triangle(), t1 = new_triangle();
    // t0 = (0, 1, 2), t1 = (0, 2, 3); they share the edge 0-2.
    set_tri(t0, 0, 1, 2, -1, t1, -1, false, false, false);
    set_tri(t1, 0, 2, 3, -1, -1, t0, false, false, false);
    last_ = t0;
  }

  std::uint32_t random() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_ >> 16;
  }

  Loc locate(double x, double y) {
    int t = (last_ >= 0 && last_ < static_cast<int>(t_.size())) ? last_ : 0;
    const std::size_t limit = 4 * t_.size() + 64;
    for (std::size_t step = 0; step < limit; ++step) {
      const Tri& T = t_[t];
      const int first = static_cast<int>(random() % 3);
      int next = -2;
      for (int kk = 0; kk < 3; ++kk) {
        const int i = (first + kk) % 3;
        const Vtx& a = v_[T.v[(i + 1) % 3]];
        const Vtx& b = v_[T.v[(i + 2) % 3]];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (orient(a, b, x, y) < -eps_len_ * len) {
          next = T.n[i];
          break;
        }
      }
      if (next == -2) return classify_in(t, x, y);
      if (next < 0) return Loc{LocKind::Outside, -1, -1};
      t = next;
    }
    // The walk did not settle (it can circle in a constrained triangulation):
    // search every triangle.
    for (int k = 0; k < static_cast<int>(t_.size()); ++k) {
      const Tri& T = t_[k];
      bool in = true;
      for (int i = 0; i < 3 && in; ++i) {
        const Vtx& a = v_[T.v[(i + 1) % 3]];
        const Vtx& b = v_[T.v[(i + 2) % 3]];
        in = orient(a, b, x, y) >= -eps_len_ * std::hypot(b.x - a.x, b.y - a.y);
      }
      if (in) return classify_in(k, x, y);
    }
    return Loc{LocKind::Outside, -1, -1};
  }

  Loc classify_in(int t, double x, double y) {
    last_ = t;
    const Tri& T = t_[t];
    for (int k = 0; k < 3; ++k) {
      const Vtx& a = v_[T.v[k]];
      if (std::hypot(a.x - x, a.y - y) <= 10.0 * eps_len_) return Loc{LocKind::OnVertex, t, T.v[k]};
    }
    for (int i = 0; i < 3; ++i) {
      const Vtx& a = v_[T.v[(i + 1) % 3]];
      const Vtx& b = v_[T.v[(i + 2) % 3]];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      if (std::fabs(orient(a, b, x, y)) <= eps_len_ * len) return Loc{LocKind::OnEdge, t, i};
    }
    return Loc{LocKind::InTriangle, t, -1};
  }

  void insert_in_triangle(int t, int p, std::vector<std::pair<int, int>>& stack) {
    const Tri T = t_[t];
    const int a = T.v[0], b = T.v[1], c = T.v[2];
    const int t1 = new_triangle(), t2 = new_triangle();
    set_tri(t, p, b, c, T.n[0], t1, t2, T.c[0], false, false);
    set_tri(t1, a, p, c, t, T.n[1], t2, false, T.c[1], false);
    set_tri(t2, a, b, p, t, t1, T.n[2], false, false, T.c[2]);
    replace_neighbour(T.n[1], t, t1);
    replace_neighbour(T.n[2], t, t2);
    stack.emplace_back(t, p);
    stack.emplace_back(t1, p);
    stack.emplace_back(t2, p);
  }

  void insert_on_edge(int t, int i, int p, std::vector<std::pair<int, int>>& stack) {
    const Tri T = t_[t];
    const int x = T.v[i], a = T.v[(i + 1) % 3], b = T.v[(i + 2) % 3];
    const int n_bx = T.n[(i + 1) % 3], n_xa = T.n[(i + 2) % 3];
    const bool c_bx = T.c[(i + 1) % 3], c_xa = T.c[(i + 2) % 3], c_ab = T.c[i];
    const int u = T.n[i];
    const int t2 = new_triangle();
    if (u < 0) {
      set_tri(t, x, a, p, -1, t2, n_xa, c_ab, false, c_xa);
      set_tri(t2, x, p, b, -1, n_bx, t, c_ab, c_bx, false);
      replace_neighbour(n_bx, t, t2);
      stack.emplace_back(t, p);
      stack.emplace_back(t2, p);
      return;
    }
    const Tri U = t_[u];
    int j = 0;
    for (int k = 0; k < 3; ++k) {
      if (U.n[k] == t) j = k;
    }
    const int q = U.v[j];
    // U = (q, b, a): edge (a, q) is opposite b, edge (q, b) opposite a.
    const int n_aq = U.n[(j + 1) % 3], n_qb = U.n[(j + 2) % 3];
    const bool c_aq = U.c[(j + 1) % 3], c_qb = U.c[(j + 2) % 3];
    const int u2 = new_triangle();
    set_tri(t, x, a, p, u2, t2, n_xa, c_ab, false, c_xa);
    set_tri(t2, x, p, b, u, n_bx, t, c_ab, c_bx, false);
    set_tri(u, q, b, p, t2, u2, n_qb, c_ab, false, c_qb);
    set_tri(u2, q, p, a, t, n_aq, u, c_ab, c_aq, false);
    replace_neighbour(n_bx, t, t2);
    replace_neighbour(n_aq, u, u2);
    stack.emplace_back(t, p);
    stack.emplace_back(t2, p);
    stack.emplace_back(u, p);
    stack.emplace_back(u2, p);
  }

  void legalize(std::vector<std::pair<int, int>>& stack) {
    while (!stack.empty()) {
      const auto [t, p] = stack.back();
      stack.pop_back();
      const int k = index_of(t_[t], p);
      if (k < 0) continue;
      const Tri& T = t_[t];
      if (T.c[k] || T.n[k] < 0) continue;
      const int u = T.n[k];
      const Tri& U = t_[u];
      int j = -1;
      for (int m = 0; m < 3; ++m) {
        if (U.n[m] == t) j = m;
      }
      if (j < 0) continue;
      const int q = U.v[j];
      const int a = T.v[(k + 1) % 3], b = T.v[(k + 2) % 3];
      const double scale = extent_ * extent_;
      if (incircle(T.v[0], T.v[1], T.v[2], q) <= 1e-12 * scale * scale) continue;
      // The quadrilateral p, a, q, b must be convex for the flip.
      if (orient(p, a, q) <= 0.0 || orient(p, q, b) <= 0.0) continue;
      flip(t, k, u, j);
      stack.emplace_back(t, p);
      stack.emplace_back(u, p);
    }
  }

  void flip(int t, int k, int u, int j) {
    const Tri T = t_[t];
    const Tri U = t_[u];
    const int p = T.v[k], a = T.v[(k + 1) % 3], b = T.v[(k + 2) % 3];
    const int q = U.v[j];
    const int n_bp = T.n[(k + 1) % 3], n_pa = T.n[(k + 2) % 3];
    const bool c_bp = T.c[(k + 1) % 3], c_pa = T.c[(k + 2) % 3];
    const int n_aq = U.n[(j + 1) % 3], n_qb = U.n[(j + 2) % 3];
    const bool c_aq = U.c[(j + 1) % 3], c_qb = U.c[(j + 2) % 3];
    set_tri(t, p, a, q, n_aq, u, n_pa, c_aq, false, c_pa);
    set_tri(u, p, q, b, n_qb, n_bp, t, c_qb, c_bp, false);
    replace_neighbour(n_aq, u, t);
    replace_neighbour(n_bp, t, u);
  }

  // The triangle t and edge index i of the edge a-b, when it exists.
  bool find_edge(int a, int b, int& t_out, int& i_out) const {
    const int start = vtri_[a];
    if (start < 0) return false;
    for (int direction = 0; direction < 2; ++direction) {
      int t = start;
      for (std::size_t guard = 0; guard < t_.size() + 1; ++guard) {
        const Tri& T = t_[t];
        const int k = index_of(T, a);
        if (k < 0) break;
        const int v1 = T.v[(k + 1) % 3], v2 = T.v[(k + 2) % 3];
        if (v1 == b) {
          t_out = t;
          i_out = (k + 2) % 3;
          return true;
        }
        if (v2 == b) {
          t_out = t;
          i_out = (k + 1) % 3;
          return true;
        }
        const int next = direction == 0 ? T.n[(k + 1) % 3] : T.n[(k + 2) % 3];
        if (next < 0 || next == start) break;
        t = next;
      }
    }
    return false;
  }

  void set_constraint(int t, int i, bool c) {
    t_[t].c[i] = c;
    const int u = t_[t].n[i];
    if (u < 0) return;
    for (int m = 0; m < 3; ++m) {
      if (t_[u].n[m] == t) t_[u].c[m] = c;
    }
  }

  // ---- insertion with the boundary bookkeeping
  // Inserts the point; answers its vertex (an existing one when the point
  // falls on it, `fresh` false) or -1 outside the frame.
  int insert_point(const KorUVPar& uv, bool& fresh) {
    fresh = false;
    const double x = sx(uv), y = sy(uv);
    const Loc loc = locate(x, y);
    if (loc.kind == LocKind::Outside) return -1;
    if (loc.kind == LocKind::OnVertex) return loc.i;
    const int p = new_vertex(x, y, uv, position(uv));
    fresh = true;
    std::vector<std::pair<int, int>> stack;
    if (loc.kind == LocKind::InTriangle) {
      insert_in_triangle(loc.t, p, stack);
    } else {
      const Tri& T = t_[loc.t];
      const int a = T.v[(loc.i + 1) % 3], b = T.v[(loc.i + 2) % 3];
      const bool constrained = T.c[loc.i];
      insert_on_edge(loc.t, loc.i, p, stack);
      if (constrained) split_record(a, b, p);
    }
    legalize(stack);
    return p;
  }

  // The segment a-b was cut at the new vertex p lying on it.
  void split_record(int a, int b, int p) {
    auto it = segs_.find(edge_key(a, b));
    if (it == segs_.end()) return;
    Seg s = it->second;
    segs_.erase(it);
    const Vtx& A = v_[s.a];
    const Vtx& B = v_[s.b];
    const double lx = B.x - A.x, ly = B.y - A.y;
    const double len2 = lx * lx + ly * ly;
    const double f = len2 > 0.0 ? ((v_[p].x - A.x) * lx + (v_[p].y - A.y) * ly) / len2 : 0.5;
    const double tp = s.ta + f * (s.tb - s.ta);
    segs_.emplace(edge_key(s.a, p), Seg{s.a, p, s.piece, s.ta, tp});
    segs_.emplace(edge_key(p, s.b), Seg{p, s.b, s.piece, tp, s.tb});
  }

  // Makes a-b (part of piece `piece` from ta to tb) a constrained edge,
  // splitting it at its curve's middle until its parts are edges.
  KorResult enforce(int a0, int b0, int piece0, double ta0, double tb0) {
    std::vector<std::pair<Seg, int>> work{{Seg{a0, b0, piece0, ta0, tb0}, 0}};
    while (!work.empty()) {
      const Seg s = work.back().first;
      const int depth = work.back().second;
      work.pop_back();
      if (s.a == s.b) continue;
      int t = -1, i = -1;
      if (find_edge(s.a, s.b, t, i)) {
        set_constraint(t, i, true);
        segs_[edge_key(s.a, s.b)] = s;
        continue;
      }
      if (v_.size() >= s_.max_vertices + kFrameVertices) return too_many();
      const double tm = 0.5 * (s.ta + s.tb);
      bool fresh = false;
      const int m = depth < kMaxSampleDepth + 16 ? insert_point(pieces_[s.piece].uv(tm), fresh) : -1;
      if (m < 0 || !fresh) {
        return KorResult::failure("trimming loops of the face touch or cross each other in the parameter plane");
      }
      work.push_back({Seg{m, s.b, s.piece, tm, s.tb}, depth + 1});
      work.push_back({Seg{s.a, m, s.piece, s.ta, tm}, depth + 1});
    }
    return KorResult::success();
  }

  // Splits a recorded boundary segment at its curve's middle parameter.
  KorResult split_segment(std::uint64_t key) {
    auto it = segs_.find(key);
    if (it == segs_.end()) return KorResult::success();
    const Seg s = it->second;
    int t = -1, i = -1;
    if (find_edge(s.a, s.b, t, i)) set_constraint(t, i, false);
    segs_.erase(it);
    if (v_.size() >= s_.max_vertices + kFrameVertices) return too_many();
    const double tm = 0.5 * (s.ta + s.tb);
    bool fresh = false;
    const int m = insert_point(pieces_[s.piece].uv(tm), fresh);
    if (m < 0 || !fresh) {
      return KorResult::failure("trimming loops of the face touch or cross each other in the parameter plane");
    }
    KorResult r = enforce(s.a, m, s.piece, s.ta, tm);
    if (r.ok()) r = enforce(m, s.b, s.piece, tm, s.tb);
    return r;
  }

  KorResult too_many() const {
    return KorResult::failure(KorString("tessellation needs more than ") +
                              KorString(static_cast<int>(std::min<std::size_t>(s_.max_vertices, 2000000000)), 0, ' ') +
                              " vertices: tolerance or edge length too small for the face");
  }

  // ---- boundary
  // Whether the chord from uv(ta) to uv(tb) of a piece needs splitting.
  bool boundary_needs_split(const UvPiece& piece, double ta, double tb) const {
    const KorUVPar ua = piece.uv(ta), ub = piece.uv(tb);
    const Kor3dPoint pa = position(ua), pb = position(ub);
    if (s_.edge_length > 0.0 && pa.distance(pb) > s_.edge_length) return true;
    if (s_.mode == 0) {
      const double dx = std::fabs(ub.u() - ua.u()) * su_, dy = std::fabs(ub.v() - ua.v()) * sv_;
      return dx > cell_x_ * (1.0 + 1e-9) || dy > cell_y_ * (1.0 + 1e-9);
    }
    const Kor3dPoint mid = Kor3dPoint::interpolate(pa, pb, 0.5);
    const KorUVPar um = piece.uv(0.5 * (ta + tb));
    const KorUVPar uc = KorUVPar::interpolate(ua, ub, 0.5);
    const double dev = std::max(position(um).distance(mid), position(uc).distance(mid));
    return dev > 0.75 * s_.tolerance;
  }

  void sample(const UvPiece& piece, double ta, double tb, int depth, std::vector<double>& ts) const {
    if (depth < kMaxSampleDepth && boundary_needs_split(piece, ta, tb)) {
      const double tm = 0.5 * (ta + tb);
      sample(piece, ta, tm, depth + 1, ts);
      sample(piece, tm, tb, depth + 1, ts);
      return;
    }
    ts.push_back(tb);
  }

  // The gap allowed between the end of one piece and the start of the next.
  bool joins(const KorUVPar& a, const KorUVPar& b) const {
    const double scaled = std::hypot((a.u() - b.u()) * su_, (a.v() - b.v()) * sv_);
    if (scaled <= 1e-9 * extent_) return true;
    const double gap = position(a).distance(position(b));
    return gap <= std::max(1e-5, 0.5 * (s_.mode == 1 ? s_.tolerance : 0.0));
  }

  KorResult build_boundary() {
    std::vector<std::vector<int>> loop_pieces;
    if (d_.loops.empty()) {
      const KorUVPar c[4] = {d_.uv_min, KorUVPar(d_.uv_max.u(), d_.uv_min.v()), d_.uv_max,
                             KorUVPar(d_.uv_min.u(), d_.uv_max.v())};
      std::vector<int> ids;
      for (int k = 0; k < 4; ++k) {
        const KorUVPar a = c[k], b = c[(k + 1) % 4];
        pieces_.push_back(UvPiece{[a, b](double t) { return KorUVPar::interpolate(a, b, t); }, 0.0, 1.0});
        ids.push_back(static_cast<int>(pieces_.size()) - 1);
      }
      loop_pieces.push_back(ids);
    } else {
      for (const auto& loop : d_.loops) {
        std::vector<int> ids;
        for (const UvPiece& piece : loop) {
          pieces_.push_back(piece);
          ids.push_back(static_cast<int>(pieces_.size()) - 1);
        }
        loop_pieces.push_back(ids);
      }
    }
    if (s_.mode == 0) {
      const double cx = (d_.uv_max.u() - d_.uv_min.u()) * su_ / std::max(1, s_.iso_u);
      const double cy = (d_.uv_max.v() - d_.uv_min.v()) * sv_ / std::max(1, s_.iso_v);
      cell_x_ = std::max(cx, 1e-12 * extent_);
      cell_y_ = std::max(cy, 1e-12 * extent_);
      cell_ = std::min(cell_x_, cell_y_);
    }

    std::vector<Seg> pending;
    for (const std::vector<int>& ids : loop_pieces) {
      if (ids.empty()) continue;
      int first_vertex = -1, previous = -1;
      for (std::size_t k = 0; k < ids.size(); ++k) {
        const UvPiece& piece = pieces_[ids[k]];
        if (!piece.uv) return KorResult::failure("a trimming curve of the face has no parameter-plane geometry");
        std::vector<double> ts{piece.t_start};
        int initial = 4;
        if (d_.loops.empty() && s_.mode == 0) initial = (k % 2 == 0) ? std::max(1, s_.iso_u) : std::max(1, s_.iso_v);
        for (int s = 0; s < initial; ++s) {
          const double ta = piece.t_start + (piece.t_end - piece.t_start) * s / initial;
          const double tb = piece.t_start + (piece.t_end - piece.t_start) * (s + 1) / initial;
          sample(piece, ta, tb, 0, ts);
        }
        ts.back() = piece.t_end;
        std::vector<int> verts;
        for (std::size_t m = 0; m < ts.size(); ++m) {
          const KorUVPar uv = piece.uv(ts[m]);
          if (!std::isfinite(uv.u()) || !std::isfinite(uv.v())) {
            return KorResult::failure("a trimming curve of the face evaluates to a point that is not finite");
          }
          if (m == 0 && previous >= 0) {
            if (!joins(v_[previous].uv, uv)) {
              return KorResult::failure("a trimming loop of the face is not closed in the parameter plane");
            }
            verts.push_back(previous);
            continue;
          }
          if (m + 1 == ts.size() && k + 1 == ids.size()) {
            if (!joins(v_[first_vertex].uv, uv)) {
              return KorResult::failure("a trimming loop of the face is not closed in the parameter plane");
            }
            verts.push_back(first_vertex);
            continue;
          }
          bool fresh = false;
          const int vtx = insert_point(uv, fresh);
          if (vtx < 0) return KorResult::failure("a trimming curve of the face leaves the parameter range");
          if (v_.size() >= s_.max_vertices + kFrameVertices) return too_many();
          verts.push_back(vtx);
          if (first_vertex < 0) first_vertex = vtx;
        }
        for (std::size_t m = 0; m + 1 < verts.size(); ++m) {
          pending.push_back(Seg{verts[m], verts[m + 1], ids[k], ts[m], ts[m + 1]});
        }
        previous = verts.back();
      }
    }
    for (const Seg& s : pending) {
      KorResult r = enforce(s.a, s.b, s.piece, s.ta, s.tb);
      if (r.failed()) return r;
    }
    return KorResult::success();
  }

  // ---- inside and outside
  KorResult classify() {
    inside_.assign(t_.size(), -1);
    const int start = vtri_[0];
    inside_[start] = 0;
    std::deque<int> queue{start};
    while (!queue.empty()) {
      const int t = queue.front();
      queue.pop_front();
      for (int i = 0; i < 3; ++i) {
        const int u = t_[t].n[i];
        if (u < 0) continue;
        const int parity = inside_[t] ^ (t_[t].c[i] ? 1 : 0);
        if (inside_[u] < 0) {
          inside_[u] = parity;
          queue.push_back(u);
        } else if (inside_[u] != parity) {
          return KorResult::failure("trimming loops of the face cross each other or are not closed");
        }
      }
    }
    bool any = false;
    for (std::size_t t = 0; t < t_.size(); ++t) {
      if (inside_[t] != 1) continue;
      for (int k = 0; k < 3; ++k) {
        if (t_[t].v[k] < kFrameVertices) {
          return KorResult::failure("trimming loops of the face are not closed");
        }
      }
      any = true;
    }
    if (!any) return KorResult::failure("the face encloses no area in the parameter plane");
    return KorResult::success();
  }

  bool inside_exact(const KorUVPar& uv) const { return !d_.inside || d_.inside(uv); }

  // ---- isoparametric grid
  KorResult iso_grid() {
    const int nu = std::max(1, s_.iso_u), nv = std::max(1, s_.iso_v);
    const double du = (d_.uv_max.u() - d_.uv_min.u()) / nu, dv = (d_.uv_max.v() - d_.uv_min.v()) / nv;
    std::vector<const Seg*> segs;
    for (const auto& [key, seg] : segs_) segs.push_back(&seg);
    for (int i = 0; i <= nu; ++i) {
      for (int j = 0; j <= nv; ++j) {
        const KorUVPar uv(i == nu ? d_.uv_max.u() : d_.uv_min.u() + i * du,
                          j == nv ? d_.uv_max.v() : d_.uv_min.v() + j * dv);
        const double x = sx(uv), y = sy(uv);
        // Points close to the boundary would only make slivers.
        bool near = false;
        for (const Seg* s : segs) {
          if (distance_to_segment(x, y, s->a, s->b) < 0.25 * cell_) {
            near = true;
            break;
          }
        }
        if (near || !inside_exact(uv)) continue;
        const Loc loc = locate(x, y);
        if (loc.kind == LocKind::Outside || inside_[loc.t] != 1) continue;
        if (v_.size() >= s_.max_vertices + kFrameVertices) return too_many();
        bool fresh = false;
        insert_point(uv, fresh);
        inside_.resize(t_.size(), 1);  // new triangles of an inside one are inside
      }
    }
    return KorResult::success();
  }

  double distance_to_segment(double x, double y, int a, int b) const {
    const Vtx& A = v_[a];
    const Vtx& B = v_[b];
    const double lx = B.x - A.x, ly = B.y - A.y;
    const double len2 = lx * lx + ly * ly;
    double f = len2 > 0.0 ? ((x - A.x) * lx + (y - A.y) * ly) / len2 : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    return std::hypot(A.x + f * lx - x, A.y + f * ly - y);
  }

  // ---- refinement
  // How far edge a-b is beyond its limits (above 1: it must be split).
  double edge_ratio(int a, int b) const {
    const Vtx& A = v_[a];
    const Vtx& B = v_[b];
    const double len = A.p.distance(B.p);
    if (len <= 1e-12 * std::max(1.0, extent_)) return 0.0;  // nothing left to split
    double ratio = 0.0;
    if (s_.edge_length > 0.0) ratio = len / s_.edge_length;
    if (s_.mode == 1) {
      const Kor3dPoint mid = Kor3dPoint::interpolate(A.p, B.p, 0.5);
      double dev = position(KorUVPar::interpolate(A.uv, B.uv, 0.5)).distance(mid);
      auto it = segs_.find(edge_key(a, b));
      if (it != segs_.end()) {
        const Seg& s = it->second;
        dev = std::max(dev, position(pieces_[s.piece].uv(0.5 * (s.ta + s.tb))).distance(mid));
      }
      ratio = std::max(ratio, dev / (0.75 * s_.tolerance));
    }
    return ratio;
  }

  double centroid_ratio(const Tri& T) const {
    if (s_.mode != 1) return 0.0;
    const Vtx& A = v_[T.v[0]];
    const Vtx& B = v_[T.v[1]];
    const Vtx& C = v_[T.v[2]];
    const KorUVPar uv((A.uv.u() + B.uv.u() + C.uv.u()) / 3.0, (A.uv.v() + B.uv.v() + C.uv.v()) / 3.0);
    const Kor3dPoint mid((A.p.x() + B.p.x() + C.p.x()) / 3.0, (A.p.y() + B.p.y() + C.p.y()) / 3.0,
                         (A.p.z() + B.p.z() + C.p.z()) / 3.0);
    return position(uv).distance(mid) / s_.tolerance;
  }

  KorResult refine() {
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      std::unordered_map<std::uint64_t, double> ratio_of;
      auto ratio = [&](int a, int b) {
        const std::uint64_t key = edge_key(a, b);
        auto it = ratio_of.find(key);
        if (it != ratio_of.end()) return it->second;
        const double r = edge_ratio(a, b);
        ratio_of.emplace(key, r);
        return r;
      };
      std::vector<std::uint64_t> boundary_splits;
      std::unordered_set<std::uint64_t> chosen_edges;
      std::vector<std::pair<int, int>> edge_splits;               // interior edges a-b
      std::vector<int> centroids;                                 // triangles
      std::vector<std::vector<std::uint64_t>> centroid_boundary;  // their boundary segments
      for (std::size_t t = 0; t < t_.size(); ++t) {
        if (inside_[t] != 1) continue;
        const Tri& T = t_[t];
        int worst = -1;
        double worst_ratio = 1.0;
        for (int i = 0; i < 3; ++i) {
          const double r = ratio(T.v[(i + 1) % 3], T.v[(i + 2) % 3]);
          if (r > worst_ratio) {
            worst_ratio = r;
            worst = i;
          }
        }
        if (worst >= 0) {
          const int a = T.v[(worst + 1) % 3], b = T.v[(worst + 2) % 3];
          const std::uint64_t key = edge_key(a, b);
          if (!chosen_edges.insert(key).second) continue;
          if (T.c[worst]) {
            boundary_splits.push_back(key);
          } else {
            edge_splits.emplace_back(a, b);
          }
        } else if (centroid_ratio(T) > 1.0) {
          centroids.push_back(static_cast<int>(t));
          std::vector<std::uint64_t> keys;
          for (int i = 0; i < 3; ++i) {
            if (T.c[i]) keys.push_back(edge_key(T.v[(i + 1) % 3], T.v[(i + 2) % 3]));
          }
          centroid_boundary.push_back(std::move(keys));
        }
      }
      if (boundary_splits.empty() && edge_splits.empty() && centroids.empty()) return KorResult::success();

      std::size_t inserted = 0;
      if (!boundary_splits.empty()) {
        for (std::uint64_t key : boundary_splits) {
          const std::size_t before = v_.size();
          KorResult r = split_segment(key);
          if (r.failed()) return r;
          inserted += v_.size() - before;
        }
      } else {
        std::vector<KorUVPar> points;
        std::vector<int> owner;  // index into centroid_boundary, -1 for an edge midpoint
        for (const auto& [a, b] : edge_splits) {
          points.push_back(KorUVPar::interpolate(v_[a].uv, v_[b].uv, 0.5));
          owner.push_back(-1);
        }
        for (std::size_t c = 0; c < centroids.size(); ++c) {
          const Tri& T = t_[centroids[c]];
          points.emplace_back((v_[T.v[0]].uv.u() + v_[T.v[1]].uv.u() + v_[T.v[2]].uv.u()) / 3.0,
                              (v_[T.v[0]].uv.v() + v_[T.v[1]].uv.v() + v_[T.v[2]].uv.v()) / 3.0);
          owner.push_back(static_cast<int>(c));
        }
        std::vector<std::uint64_t> fallback_splits;
        for (std::size_t k = 0; k < points.size(); ++k) {
          if (v_.size() >= s_.max_vertices + kFrameVertices) return too_many();
          if (!inside_exact(points[k])) {
            // The point lies between a boundary chord and its curve: bring
            // the boundary closer to the curve instead.
            if (owner[k] >= 0) {
              for (std::uint64_t key : centroid_boundary[owner[k]]) fallback_splits.push_back(key);
            }
            continue;
          }
          bool fresh = false;
          insert_point(points[k], fresh);
          inserted += fresh ? 1 : 0;
        }
        for (std::uint64_t key : fallback_splits) {
          const std::size_t before = v_.size();
          KorResult r = split_segment(key);
          if (r.failed()) return r;
          inserted += v_.size() - before;
        }
      }
      KorResult r = classify();
      if (r.failed()) return r;
      if (inserted == 0) return KorResult::success();
    }
    return KorResult::success();
  }

  // ---- output
  KorResult output(RawMesh& out) {
    std::vector<int> new_index(v_.size(), -1);
    for (std::size_t t = 0; t < t_.size(); ++t) {
      if (inside_[t] != 1) continue;
      for (int k = 0; k < 3; ++k) new_index[t_[t].v[k]] = 0;
    }
    out.uv.clear();
    out.xyz.clear();
    out.triangles.clear();
    for (std::size_t v = 0; v < v_.size(); ++v) {
      if (new_index[v] < 0) continue;
      const Kor3dPoint& p = v_[v].p;
      if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z())) {
        return KorResult::failure("the surface evaluates to a point that is not finite inside the face");
      }
      new_index[v] = static_cast<int>(out.uv.size());
      out.uv.push_back(v_[v].uv);
      out.xyz.push_back(v_[v].p);
    }
    double deviation = 0.0;
    static const double bary[10][3] = {{0.5, 0.5, 0.0},
                                       {0.0, 0.5, 0.5},
                                       {0.5, 0.0, 0.5},
                                       {1.0 / 3, 1.0 / 3, 1.0 / 3},
                                       {2.0 / 3, 1.0 / 6, 1.0 / 6},
                                       {1.0 / 6, 2.0 / 3, 1.0 / 6},
                                       {1.0 / 6, 1.0 / 6, 2.0 / 3},
                                       {0.5, 0.25, 0.25},
                                       {0.25, 0.5, 0.25},
                                       {0.25, 0.25, 0.5}};
    for (std::size_t t = 0; t < t_.size(); ++t) {
      if (inside_[t] != 1) continue;
      const Tri& T = t_[t];
      for (int k = 0; k < 3; ++k) out.triangles.push_back(new_index[T.v[k]]);
      const Vtx& A = v_[T.v[0]];
      const Vtx& B = v_[T.v[1]];
      const Vtx& C = v_[T.v[2]];
      for (const auto& w : bary) {
        const KorUVPar uv(w[0] * A.uv.u() + w[1] * B.uv.u() + w[2] * C.uv.u(),
                          w[0] * A.uv.v() + w[1] * B.uv.v() + w[2] * C.uv.v());
        const Kor3dPoint p(w[0] * A.p.x() + w[1] * B.p.x() + w[2] * C.p.x(),
                           w[0] * A.p.y() + w[1] * B.p.y() + w[2] * C.p.y(),
                           w[0] * A.p.z() + w[1] * B.p.z() + w[2] * C.p.z());
        deviation = std::max(deviation, position(uv).distance(p));
      }
    }
    out.deviation = deviation;
    if (s_.mode == 1 && deviation > s_.tolerance) {
      return KorResult::warning(KorString("tessellation deviates from the surface by more than the tolerance"));
    }
    return KorResult::success();
  }

  const Domain& d_;
  const Settings& s_;
  double su_ = 1.0;
  double sv_ = 1.0;
  double extent_ = 1.0;
  double eps_len_ = 1e-11;
  double cell_ = 0.0;
  double cell_x_ = 0.0;
  double cell_y_ = 0.0;
  std::vector<Vtx> v_;
  std::vector<Tri> t_;
  std::vector<int> vtri_;
  std::vector<int> inside_;
  std::vector<UvPiece> pieces_;
  std::unordered_map<std::uint64_t, Seg> segs_;
  int last_ = 0;
  std::uint32_t seed_ = 12345u;
};

}  // namespace

KorResult triangulate(const Domain& domain, const Settings& settings, RawMesh& mesh) {
  mesh = RawMesh();
  if (!domain.surface) return KorResult::failure("no surface to tessellate");
  if (!(domain.uv_min.u() < domain.uv_max.u()) || !(domain.uv_min.v() < domain.uv_max.v())) {
    return KorResult::failure("the parameter range of the surface or face is empty");
  }
  Mesher mesher(domain, settings);
  RawMesh out;
  KorResult r = mesher.run(out);
  if (r.failed()) return r;
  mesh = std::move(out);
  return r;
}

}  // namespace sc_detail
