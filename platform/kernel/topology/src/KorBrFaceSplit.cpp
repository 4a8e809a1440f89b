// Splitting a trimmed face along isolines, and the uv resolution of a face.
#include "KorBrFaceSplit.h"

#include <algorithm>
#include <cmath>

#include "KelCg.h"
#include "Kor3dResObj.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrFactory.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorCgBezierSurface.h"
#include "KorCgSplineSurface.h"

namespace {

// Samples per directed edge when looking for crossings, and bisection steps.
constexpr int kSamplesPerEdge = 64;
// Eighty halvings shrink the bracket by a factor of about 1e24, beyond what a double resolves, so
// the root is as sharp as the arithmetic allows.
constexpr int kBisectionSteps = 80;
// Pieces of edges shorter than this (in curve parameter) are dropped: the
// line passes through a vertex there.
constexpr double kDegenerateParam = 1e-12;

double coordinate(const KorUVPar& uv, int kind) {
  return kind == 0 ? uv.u() : uv.v();
}

// Where a loop meets the isoline: the index of the directed edge in that loop, the curve parameter
// there, and the uv point.
struct Crossing {
  std::size_t edge = 0;
  double t = 0.0;
  KorUVPar uv;
};

// A piece of a directed edge between loop-direction parameters s0 and s1.
struct Segment {
  const KorBrDirEdge* edge = nullptr;  // null: the closing segment on the line
  // s0 is greater than s1 when the curve runs against the loop, so lengths are taken with fabs and
  // ranges are sorted before use.
  double s0 = 0.0;
  double s1 = 0.0;
};

// Samples every directed edge in loop direction and bisects wherever the side changes, so
// crossings come out in loop order. The uv curve alone is used; space curves play no part.
void find_crossings(const KorBrLoop* loop, int kind, double value, KorArray<Crossing>& out) {
  out.set_size(0);
  for (std::size_t k = 0; k < loop->n_diredges(); ++k) {
    const KorBrDirEdge* edge = loop->diredge(k);
    const KorBrSurfaceCurve* curve = edge ? edge->surface_curve(0) : nullptr;
    if (!curve) continue;
    const double a = edge->loop_start_param();
    const double b = edge->loop_end_param();
    auto f = [&](double s) { return coordinate(curve->uv(s), kind) - value; };
    double s_prev = a;
    double f_prev = f(a);
    for (int i = 1; i <= kSamplesPerEdge; ++i) {
      const double s = a + (b - a) * i / kSamplesPerEdge;
      const double fs = f(s);
      // Zero counts as the upper side. Samples of -0.1, 0, 0.2 give one crossing and 0.2, 0, 0.3
      // give none, so a line through a vertex between two edges is not counted twice.
      if ((f_prev < 0.0) != (fs < 0.0)) {
        double lo = s_prev, hi = s;
        double f_lo = f_prev;
        for (int step = 0; step < kBisectionSteps; ++step) {
          const double mid = 0.5 * (lo + hi);
          const double fm = f(mid);
          // Throughout the bisection lo and hi lie on different sides of the line. The names
          // follow the loop direction: on a reversed edge lo is the larger parameter.
          if ((fm < 0.0) == (f_lo < 0.0)) {
            lo = mid;
            f_lo = fm;
          } else {
            hi = mid;
          }
        }
        // The end on the line's side that the sign test counts (f >= 0).
        const double root = f_lo < 0.0 ? hi : lo;
        out.append(Crossing{k, root, curve->uv(root)});
      }
      s_prev = s;
      f_prev = fs;
    }
  }
}

// The surface restricted to one side of the line, in its own parametrisation.
KorCgSurface* side_surface(const KorCgSurface* surface, int kind, double value, bool below) {
  // Only one limit of the uv box moves: with u from 0 to 10 and a line at u = 4, the lower side is
  // 0 to 4 and the upper 4 to 10. The caller owns the result; null means the restriction failed.
  KorUVPar lo = surface->uv_min();
  KorUVPar hi = surface->uv_max();
  if (below)
    hi = kind == 0 ? KorUVPar(value, hi.v()) : KorUVPar(hi.u(), value);
  else
    lo = kind == 0 ? KorUVPar(value, lo.v()) : KorUVPar(lo.u(), value);
  KorCgSurface* result = nullptr;
  if (!KelCgSurfaceParamTrafo(surface, lo, hi, result).ok()) {
    delete result;
    return nullptr;
  }
  return result;
}

class SplitBuilder : public KorBrBuilder {
 public:
  // A curve over [s0, s1] (loop direction) of the edge, on `surface`.
  KorResult add_piece(KorBrLoop* loop, const KorCgSurface* surface, const Segment& segment) {
    KorBrSurfaceCurve* curve = nullptr;
    KorInterval interval(0.0, 1.0);
    bool reversed = false;
    if (!segment.edge) {
      return KorResult::failure("closing segment must be added with add_line");
    }
    // The extraction takes an increasing interval; the direction in the loop is carried by the
    // reversed flag instead.
    interval = KorInterval(std::min(segment.s0, segment.s1), std::max(segment.s0, segment.s1));
    reversed = segment.edge->reversed_from_loop();
    const KorBrSurfaceCurve* whole = segment.edge->surface_curve(0);
    if (!KorBrUtils::KorBrSurfaceCurve_ExtractCurveRange(whole, interval, curve).ok()) {
      delete curve;
      return KorResult::failure("an edge piece could not be cut");
    }
    // The whole range: the curve itself is copied.
    if (!curve) curve = whole->clone();
    interval = KorInterval(curve->start_param(), curve->end_param());
    // The uv values can stay as they are because the restricted surface keeps the original
    // parameters; only the reference changes to the piece's surface.
    curve->set_surface_ref(surface);
    KorBrDirEdge* made = nullptr;
    const KorResult result = construct_diredge(made, curve, interval, nullptr, loop, reversed, false);
    // The curve belongs to this method until construct_diredge succeeds, so a refusal has to
    // delete it here.
    if (!result.ok()) delete curve;
    return result;
  }
  KorResult add_line(KorBrLoop* loop, const KorCgSurface* surface, const KorUVPar& a, const KorUVPar& b) {
    // The segment is made from a to b, already in loop direction, hence the range 0 to 1 and no
    // reversal.
    KorBrSurfaceCurve* curve = KorBrSplSurfaceCurve::make_segment(surface, a, b, 0.0, 1.0);
    KorBrDirEdge* made = nullptr;
    const KorResult result = construct_diredge(made, curve, KorInterval(0.0, 1.0), nullptr, loop, false, false);
    if (!result.ok()) delete curve;
    return result;
  }
  KorResult add_hole(KorBrFace* face, const KorCgSurface* surface, const KorBrLoop* hole) {
    KorBrBoundary* boundary = nullptr;
    KorBrLoop* loop = nullptr;
    KorResult result = construct_boundary(boundary, face, nullptr, nullptr);
    if (result.ok()) result = construct_loop(loop, boundary);
    // Each directed edge is taken over its full range and in its old order and direction, so the
    // hole stays a hole in the new face.
    for (std::size_t k = 0; result.ok() && k < hole->n_diredges(); ++k) {
      const KorBrDirEdge* edge = hole->diredge(k);
      result = add_piece(loop, surface, Segment{edge, edge->loop_start_param(), edge->loop_end_param()});
    }
    return result;
  }
};

// One piece: the loop path, the closing line from the path's end back to its
// start, and the holes on its side.
KorBrFace* build_piece(const KorBrFace* face, const KorCgSurface* base, int kind, double value, bool below,
                       const KorArray<Segment>& path, const KorUVPar& from, const KorUVPar& to,
                       const KorArray<const KorBrLoop*>& holes, KorResult& result) {
  KorCgSurface* surface = side_surface(base, kind, value, below);
  if (!surface) {
    result = KorResult::failure("the surface could not be restricted to one side of the isoline");
    return nullptr;
  }
  SplitBuilder builder;
  KorBrFace* piece = nullptr;
  result = builder.construct_face(piece, surface, nullptr, face->orientation(), KorBrFace::TrimmedBoundary);
  // Until the face exists the surface has no other owner; afterwards the face's destructor deletes
  // it.
  if (!result.ok()) {
    delete surface;
    return nullptr;
  }
  KorBrBoundary* boundary = nullptr;
  KorBrLoop* loop = nullptr;
  // The outer boundary is made before the holes because split_once takes boundary 0 as the outer
  // one when the piece is split again.
  result = builder.construct_boundary(boundary, piece, nullptr, nullptr);
  if (result.ok()) result = builder.construct_loop(loop, boundary);
  for (std::size_t i = 0; result.ok() && i < path.size(); ++i) result = builder.add_piece(loop, surface, path[i]);
  if (result.ok()) result = builder.add_line(loop, surface, from, to);
  for (std::size_t i = 0; result.ok() && i < holes.size(); ++i) result = builder.add_hole(piece, surface, holes[i]);
  if (result.ok()) result = piece->check_validity();
  if (!result.ok()) {
    // Deleting the piece also releases the boundaries attached to it and the restricted surface.
    delete piece;
    return nullptr;
  }
  return piece;
}

void append_segment(KorArray<Segment>& path, const KorBrDirEdge* edge, double s0, double s1) {
  if (std::fabs(s1 - s0) > kDegenerateParam) path.append(Segment{edge, s0, s1});
}

// The loop path from crossing `a` to crossing `b` in loop direction.
void path_between(const KorBrLoop* loop, const Crossing& a, const Crossing& b, bool a_first, KorArray<Segment>& path) {
  // Collects the loop from a to b, wrapping past the last edge. With 4 edges, a on edge 3 and b on
  // edge 1 it gives the tail of edge 3, all of edge 0 and the head of edge 1.
  path.set_size(0);
  const std::size_t n = loop->n_diredges();
  const KorBrDirEdge* first = loop->diredge(a.edge);
  // On a shared edge only the flag tells the short way from the long one: with a first the path is
  // the stretch between them, otherwise it runs around the whole loop and comes back to the same
  // edge.
  if (a.edge == b.edge && a_first) {
    append_segment(path, first, a.t, b.t);
    return;
  }
  append_segment(path, first, a.t, first->loop_end_param());
  for (std::size_t k = (a.edge + 1) % n; k != b.edge; k = (k + 1) % n) {
    const KorBrDirEdge* edge = loop->diredge(k);
    append_segment(path, edge, edge->loop_start_param(), edge->loop_end_param());
  }
  const KorBrDirEdge* last = loop->diredge(b.edge);
  append_segment(path, last, last->loop_start_param(), b.t);
}

KorResult split_once(const KorBrFace* face, const KorGtIsoline& isoline, KorArray<KorBrFace*>& out, bool& missed) {
  missed = false;
  const int kind = isoline.kind;
  const double value = isoline.value;
  const KorBrBoundary* outer_boundary = face->boundary(0);
  const KorBrLoop* outer = outer_boundary ? outer_boundary->loop1() : nullptr;
  if (!outer || !face->geometry()) return KorResult::failure("the face has no outer loop");
  KorArray<Crossing> crossings;
  find_crossings(outer, kind, value, crossings);
  // A miss is reported apart from other failures, so the caller can keep the face whole and go on
  // with the next isoline.
  if (crossings.empty()) {
    missed = true;
    return KorResult::failure("the isoline misses the face");
  }
  if (crossings.size() != 2) return KorResult::failure("the outer loop crosses the isoline more than twice");
  KorArray<const KorBrLoop*> holes_below;
  KorArray<const KorBrLoop*> holes_above;
  for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
    const KorBrBoundary* boundary = face->boundary(b);
    if (!boundary) continue;
    for (const KorBrLoop* loop : {boundary->loop1(), boundary->loop2()}) {
      if (!loop || loop == outer) continue;
      KorArray<Crossing> hole_crossings;
      find_crossings(loop, kind, value, hole_crossings);
      if (!hole_crossings.empty()) return KorResult::failure("the isoline crosses a hole of the face");
      const KorBrDirEdge* edge = loop->diredge(0);
      // The hole has no crossing, so one of its points tells the side of the whole loop.
      const bool below = edge && coordinate(edge->surface_curve(0)->uv(edge->loop_start_param()), kind) < value;
      (below ? holes_below : holes_above).append(loop);
    }
  }
  // The loop's own order tells which crossing comes first on a shared edge.
  Crossing a = crossings[0];
  Crossing b = crossings[1];
  // Distance from the loop's start is compared, not the raw parameter: on an edge running from 1
  // to 0, crossings at 0.7 and 0.2 lie 0.3 and 0.8 from the start, so 0.7 comes first.
  const KorBrDirEdge* shared = outer->diredge(a.edge);
  const bool a_first =
      a.edge != b.edge || std::fabs(a.t - shared->loop_start_param()) <= std::fabs(b.t - shared->loop_start_param());
  if (!a_first) std::swap(a, b);
  // The crossing points lie exactly on the line.
  KorUVPar on_a = kind == 0 ? KorUVPar(value, a.uv.v()) : KorUVPar(a.uv.u(), value);
  KorUVPar on_b = kind == 0 ? KorUVPar(value, b.uv.v()) : KorUVPar(b.uv.u(), value);
  KorArray<Segment> path1;
  KorArray<Segment> path2;
  // Both paths follow the outer loop's direction, which keeps the material on the left in both
  // pieces. The closing line therefore runs from b to a in one piece and from a to b in the other.
  path_between(outer, a, b, true, path1);
  path_between(outer, b, a, false, path2);
  if (path1.empty() || path2.empty()) return KorResult::failure("the isoline only touches the face");
  // Which side path1 runs on: its longest piece's middle.
  const Segment* longest = &path1[0];
  // Path ends lie on the line, where rounding would decide the side; the middle of the longest
  // piece is used to get away from it.
  for (const Segment& s : path1)
    if (std::fabs(s.s1 - s.s0) > std::fabs(longest->s1 - longest->s0)) longest = &s;
  const KorUVPar middle = longest->edge->surface_curve(0)->uv(0.5 * (longest->s0 + longest->s1));
  const bool path1_below = coordinate(middle, kind) < value;

  const KorCgSurface* base = face->geometry();
  KorCgSplineSurface* spline = nullptr;
  // A Bezier surface is cut through a temporary spline form; other surface kinds are cut directly.
  if (dynamic_cast<const KorCgBezierSurface*>(base)) {
    if (!KelCgSrfCreateSplineSurface(base, spline).ok() || !spline) {
      delete spline;
      return KorResult::failure("the Bezier surface has no spline form");
    }
    base = spline;
  }
  KorResult result;
  KorBrFace* first = build_piece(face, base, kind, value, path1_below, path1, on_b, on_a,
                                 path1_below ? holes_below : holes_above, result);
  KorBrFace* second = nullptr;
  if (first)
    second = build_piece(face, base, kind, value, !path1_below, path2, on_a, on_b,
                         path1_below ? holes_above : holes_below, result);
  // The temporary spline has to outlive both build_piece calls, since base points to it.
  delete spline;
  if (!first || !second) {
    delete first;
    delete second;
    return result.ok() ? KorResult::failure("a piece of the face was refused") : result;
  }
  // The lower side always comes first, whichever path it was built from, so the order of the
  // output does not depend on where the loop starts.
  out.append(path1_below ? first : second);
  out.append(path1_below ? second : first);
  return KorResult::success();
}

}  // namespace

KorResult KorGt_split_face_at_isolines(const KorBrFace* face, const KorArray<KorGtIsoline>& isolines,
                                       KorArray<KorBrFace*>& pieces, bool keep_input, bool trimmed) {
  (void)keep_input;
  (void)trimmed;
  // Cleared before the first check, so the caller finds an empty array after any failure.
  pieces.set_size(0);
  if (!face) return KorResult::failure("no face to split");
  for (const KorGtIsoline& isoline : isolines)
    if (!std::isfinite(isoline.value) || (isoline.kind != 0 && isoline.kind != 1))
      return KorResult::failure("an isoline that is not finite or of no kind");
  KorArray<KorBrFace*> current;
  // The splitting works on a copy; the input face is never changed or deleted here, and the pieces
  // returned belong to the caller.
  current.append(face->clone());
  bool split_any = false;
  // Each isoline is applied to all pieces so far. For u from 0 to 10 and lines at 2 and 5, the
  // first gives 0-2 and 2-10; the second misses 0-2, which is kept, and cuts 2-10 into 2-5 and
  // 5-10.
  for (const KorGtIsoline& isoline : isolines) {
    KorArray<KorBrFace*> next;
    for (std::size_t i = 0; i < current.size(); ++i) {
      KorBrFace* piece = current[i];
      KorArray<KorBrFace*> parts;
      bool missed = false;
      const KorResult result = split_once(piece, isoline, parts, missed);
      if (result.ok()) {
        split_any = true;
        for (KorBrFace* part : parts) next.append(part);
        delete piece;
      } else if (missed) {
        next.append(piece);
      } else {
        // Pieces from here on are still held in `current`, earlier ones in `next`.
        for (std::size_t j = i; j < current.size(); ++j) delete current[j];
        for (KorBrFace* f : next) delete f;
        return result;
      }
    }
    current = next;
  }
  // Isolines that miss are tolerated as long as one of them cuts; if none does, the untouched copy
  // is deleted and the call fails.
  if (!split_any) {
    for (KorBrFace* f : current) delete f;
    return KorResult::failure("the isoline misses the face");
  }
  pieces = current;
  return KorResult::success();
}

// Gives the uv steps that move a point by about the point tolerance, judged at the fastest spot
// found on a 9 by 9 grid over the surface's whole uv box. Without a surface both steps are zero.
KorUVVec KorBrFace_uv_resolution(const KorBrFace& face) {
  const KorCgSurface* surface = face.geometry();
  if (!surface) return KorUVVec(0.0, 0.0);
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  double max_u = 0.0;
  double max_v = 0.0;
  for (int i = 0; i <= 8; ++i) {
    for (int j = 0; j <= 8; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / 8.0, lo.v() + (hi.v() - lo.v()) * j / 8.0);
      Kor3dPoint p;
      Kor3dVector du, dv;
      surface->evaluate(uv, &p, &du, &dv);
      max_u = std::max(max_u, du.length());
      max_v = std::max(max_v, dv.length());
    }
  }
  const double tolerance = Kor3dResObj::same_point_tol();
  // The largest derivative gives the smallest, most cautious step: a tolerance of 0.01 and a du
  // length of 100 give 0.0001. A direction in which every sampled derivative vanishes gets 0
  // instead of a division by zero.
  return KorUVVec(max_u > 0.0 ? tolerance / max_u : 0.0, max_v > 0.0 ? tolerance / max_v : 0.0);
}
