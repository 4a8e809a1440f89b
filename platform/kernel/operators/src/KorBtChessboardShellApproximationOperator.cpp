// KorBtChessboardShellApproximationOperator: faces regrouped into
// chessboards of cells with common boundaries; KorBt_merge_result_shells.
#include "KorBtChessboardShellApproximationOperator.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "KorBr.h"
#include "KorBrContainer.h"
#include "KorBrOperations.h"
#include "KorBtModelSupport.h"
#include "KorBtShellReassemblyOperator.h"
#include "KorBtSideRows.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGtCellFit.h"
#include "KorGtShellApproximateGeometryOperator.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {
// Points compared along a side (fractions 0, 1/4, 1/2, 3/4, 1).
constexpr int kChessSidePoints = 5;
// Passes of the boundary-row join (corners of four cells settle).
constexpr int kChessJoinPasses = 48;
// Relative tolerance of equal parameters (box sides, breakpoints).
constexpr double kChessParamTol = 1e-9;

// One input face and, when it is a cell, its sides and its place.
struct ChessCell {
  // The input face; it is kept by pointer and is not deleted anywhere in the run, so it has to
  // outlive the operation.
  KorBrFace* face = nullptr;
  const KorCgSurface* surface = nullptr;
  // True when the face covers its surface's whole parameter box. The sides, neighbours and grid
  // frame below are filled for cells alone.
  bool is_cell = false;
  // Sides are numbered 0 at u low, 1 at u high, 2 at v low and 3 at v high. So s < 2 means that u
  // changes across the side, and an odd s means the upper end; the placement code relies on both.
  Kor3dPoint side[4][kChessSidePoints];
  // Index of the neighbouring cell in the run's cell list, -1 for a free side. Links are set in
  // pairs, so the neighbour's entry points back here.
  int neighbour[4] = {-1, -1, -1, -1};
  int neighbour_side[4] = {0, 0, 0, 0};
  // Whether the two sides' parameters run against each other along the common boundary.
  bool neighbour_reversed[4] = {false, false, false, false};
  // Visited mark of the walk in chess_place_group.
  bool placed = false;
  // Grid square relative to the cell the walk started from, which lies at (0, 0); both can be
  // negative.
  int gi = 0, gj = 0;
  // The grid frame: the parameter along grid direction I (0 u, 1 v), and the
  // signs of the parameters along I and along J.
  int p_i = 0, s_i = 1, s_j = 1;
  // Set once the cell has been given to a board or approximated in place. The main loop skips such
  // cells, so each face yields its result once.
  bool done = false;
};

// The surface point at fraction f along side s of the box.
Kor3dPoint chess_side_point(const KorCgSurface* s, int side, double f) {
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  // Both parameters are computed at fraction f, but each side uses one of them and holds the other
  // at an end of the box. Along sides 0 and 1 the point therefore moves with rising v, along sides
  // 2 and 3 with rising u.
  const double u = lo.u() + (hi.u() - lo.u()) * f, v = lo.v() + (hi.v() - lo.v()) * f;
  switch (side) {
    case 0:
      return s->position(KorUVPar(lo.u(), v));
    case 1:
      return s->position(KorUVPar(hi.u(), v));
    case 2:
      return s->position(KorUVPar(u, lo.v()));
    default:
      return s->position(KorUVPar(u, hi.v()));
  }
}

// Whether the face is bounded by its surface's whole parameter box.
bool chess_face_is_cell(const KorBrFace* face) {
  const KorCgSurface* s = face->geometry();
  KorInterval u, v;
  if (!s || !KorBr_face_is_trimmed_at_isocurves(face, u, v, true)) return false;
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  // The tolerance grows with the span but does not fall below 1e-9: a span of 500 allows 5e-7, a
  // span of 0.1 still allows 1e-9.
  const double tu = kChessParamTol * std::max(1.0, hi.u() - lo.u()),
               tv = kChessParamTol * std::max(1.0, hi.v() - lo.v());
  // The last two conditions reject an empty box. chess_fraction divides by both spans and depends
  // on this for each cell on a board.
  return std::fabs(u.start() - lo.u()) <= tu && std::fabs(u.end() - hi.u()) <= tu &&
         std::fabs(v.start() - lo.v()) <= tv && std::fabs(v.end() - hi.v()) <= tv && hi.u() > lo.u() && hi.v() > lo.v();
}

// Whether sides a and b coincide within tol: 1 along each other, -1 against,
// 0 not.
int chess_sides_meet(const Kor3dPoint (&a)[kChessSidePoints], const Kor3dPoint (&b)[kChessSidePoints], double tol) {
  bool along = true, against = true;
  for (int k = 0; k < kChessSidePoints; ++k) {
    along = along && a[k].distance(b[k]) <= tol;
    // The opposite run pairs point k with point 4 - k, so the fraction 1/4 of one side is compared
    // with 3/4 of the other.
    against = against && a[k].distance(b[kChessSidePoints - 1 - k]) <= tol;
  }
  // Both flags can hold at once, for example when a side shrinks to a point within the tolerance;
  // it then counts as running along.
  return along ? 1 : against ? -1 : 0;
}

// Whether the two faces use one edge.
bool chess_share_edge(const KorBrFace* a, const KorBrFace* b) {
  // Edges are compared by identity, not by shape: two edges lying on each other do not count as
  // shared.
  KorArray<KorBrEdge*> ea, eb;
  a->get_edges(ea);
  b->get_edges(eb);
  for (KorBrEdge* e : ea)
    if (eb.contains(e)) return true;
  return false;
}

// The grid direction (0 I, 1 J) and sign of the cell's parameter p.
std::pair<int, int> chess_image(const ChessCell& c, int p) {
  // A sign of 1 means that the parameter grows with the grid direction, -1 that it falls.
  return p == c.p_i ? std::make_pair(0, c.s_i) : std::make_pair(1, c.s_j);
}

// Fraction of the grid frame (s along I, t along J) for a fraction (a along
// u, b along v) of the cell's own box, and back.
KorUVPar chess_to_grid(const ChessCell& c, double a, double b) {
  // The swap comes first, then the signs, because the signs belong to the grid directions and not
  // to u and v. With p_i = 1, s_i = -1, s_j = 1, the fraction (0.2, 0.7) gives x = 0.7, y = 0.2
  // and so (0.3, 0.2).
  const double x = c.p_i == 0 ? a : b, y = c.p_i == 0 ? b : a;
  return KorUVPar(c.s_i > 0 ? x : 1.0 - x, c.s_j > 0 ? y : 1.0 - y);
}
KorUVPar chess_from_grid(const ChessCell& c, double s, double t) {
  // Undone in the opposite order, signs before swap: with the same frame (0.3, 0.2) gives x = 0.7,
  // y = 0.2 and, swapped, (0.2, 0.7) again.
  const double x = c.s_i > 0 ? s : 1.0 - s, y = c.s_j > 0 ? t : 1.0 - t;
  return c.p_i == 0 ? KorUVPar(x, y) : KorUVPar(y, x);
}

// Place of a uv point within the surface's box, each parameter scaled to 0..1. The box must have a
// positive span both ways.
KorUVPar chess_fraction(const KorCgSurface* s, const KorUVPar& uv) {
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  return KorUVPar((uv.u() - lo.u()) / (hi.u() - lo.u()), (uv.v() - lo.v()) / (hi.v() - lo.v()));
}
// Inverse of chess_fraction: turns fractions of the box back into the surface's own parameters.
KorUVPar chess_at_fraction(const KorCgSurface* s, const KorUVPar& f) {
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  return KorUVPar(lo.u() + (hi.u() - lo.u()) * f.u(), lo.v() + (hi.v() - lo.v()) * f.v());
}

// Breakpoints of a basis mapped onto [0, 1] with their multiplicities
// (inner ones only).
void chess_add_inner_bps(const KorSbQrtBSpline& b, std::map<double, int>& bps) {
  // Scaling to [0, 1] makes cells with different parameter ranges comparable: a breakpoint at 3 on
  // a basis over [2, 6] becomes 0.25.
  const double a0 = b.start_param(), len = b.end_param() - b.start_param();
  for (std::size_t k = 1; k + 1 < b.n_bp(); ++k) {
    const double x = (b.bp_val(k) - a0) / len;
    // The first key not below x - tolerance is the only candidate needed to recognise a breakpoint
    // already listed. The key found first stays and only its multiplicity can grow, so nearly
    // equal values from several cells do not become separate breakpoints.
    auto near = bps.lower_bound(x - kChessParamTol);
    if (near != bps.end() && std::fabs(near->first - x) <= kChessParamTol)
      near->second = std::max(near->second, b.bp_mult(k));
    else
      bps.emplace(x, b.bp_mult(k));
  }
}

// Inserts the breakpoints the basis of direction dir lacks.
KorResult chess_refine(KorCgSplineSurface* s, int dir, const std::map<double, int>& bps) {
  for (const auto& [x, mult] : bps) {
    // Fetched again for each breakpoint, because the insertion of the pass before has changed the
    // basis.
    const KorSbQrtBSpline& b = dir == 0 ? s->basis_u() : s->basis_v();
    const double a0 = b.start_param(), len = b.end_param() - b.start_param();
    const long at = b.find_bp(a0 + x * len, kChessParamTol * len);
    const int present = at >= 0 ? b.bp_mult(static_cast<std::size_t>(at)) : 0;
    if (mult <= present) continue;
    // An existing breakpoint is addressed by its exact value, so that its multiplicity rises
    // instead of a second breakpoint appearing a rounding error beside it. If 3 are wanted and 1
    // is present, 2 are inserted.
    const double value = at >= 0 ? b.bp_val(static_cast<std::size_t>(at)) : a0 + x * len;
    const KorResult r = s->insert_bp(dir, value, mult - present);
    if (r.failed()) return r;
  }
  return KorResult();
}

// The cells of a board (on their grid squares, one degree per direction,
// one knot vector per column and row, common boundary rows) as one surface
// over [0, bi] x [0, bj]: the nets side by side, the joins breakpoints of
// multiplicity degree (exact). Null when the cells do not fit together.
KorCgSplineSurface* chess_fuse(const std::vector<std::unique_ptr<KorCgSplineSurface>>& surf, int bi, int bj) {
  // The first cell sets the degrees; the loop over the net refuses a board where another cell
  // differs.
  const int pu = surf[0]->degree_u(), pv = surf[0]->degree_v();
  // Builds the joined basis of one direction from cells that already lie on unit intervals, so
  // their inner breakpoints are taken unchanged. Two cubic cells without inner breakpoints give
  // the values 0, 1, 2 with multiplicities 4, 3, 4: 11 knots and 7 coefficients, which is 4 + 4
  // less the shared one.
  auto basis = [&](int count, int degree, auto&& cell_basis) {
    KorArray<double> bps;
    KorArray<int> mults;
    bps.append(0.0);
    mults.append(degree + 1);
    for (int c = 0; c < count; ++c) {
      const KorSbQrtBSpline& b = cell_basis(c);
      for (std::size_t k = 1; k + 1 < b.n_bp(); ++k) {
        bps.append(b.bp_val(k));
        mults.append(b.bp_mult(k));
      }
      bps.append(c + 1.0);
      mults.append(c + 1 < count ? degree : degree + 1);
    }
    return KorSbQrtBSpline(degree, bps, mults);
  };
  // The u basis is read from the bottom row of cells and the v basis from the first column. This
  // presumes that fit_board has given every column and every row one knot vector.
  const KorSbQrtBSpline bu =
      basis(bi, pu, [&](int i) -> const KorSbQrtBSpline& { return surf[static_cast<std::size_t>(i)]->basis_u(); });
  const KorSbQrtBSpline bv =
      basis(bj, pv, [&](int j) -> const KorSbQrtBSpline& { return surf[static_cast<std::size_t>(bi * j)]->basis_v(); });
  if (!bu.is_valid() || !bv.is_valid()) return nullptr;
  const std::size_t nu = bu.n_coeff(), nv = bv.n_coeff();
  KorArray<Kor3dPoint> net;
  net.set_size(nu * nv);
  std::size_t v0 = 0;
  for (int j = 0; j < bj; ++j) {
    std::size_t u0 = 0;
    const std::size_t cv = surf[static_cast<std::size_t>(bi * j)]->n_control_points_v();
    for (int i = 0; i < bi; ++i) {
      const KorCgSplineSurface* c = surf[static_cast<std::size_t>(i + bi * j)].get();
      if (c->degree_u() != pu || c->degree_v() != pv || c->n_control_points_v() != cv ||
          c->n_control_points_u() != surf[static_cast<std::size_t>(i)]->n_control_points_u())
        return nullptr;
      for (std::size_t b = 0; b < cv; ++b)
        for (std::size_t a = 0; a < c->n_control_points_u(); ++a) {
          // Refuses the board rather than write outside the net when the cells' counts do not add
          // up to those of the joined bases.
          if (u0 + a >= nu || v0 + b >= nv) return nullptr;
          // The net runs fastest in u. On a join two cells write the same slot and the later one
          // stays, so the result reproduces both cells only if their common rows were made equal
          // beforehand.
          net[(u0 + a) + nu * (v0 + b)] = c->control_point(a, b);
        }
      // Advances by one less than the cell's count, since its last row is also the first of the
      // next cell: after a cell with 4 coefficients the next starts at 3.
      u0 += c->n_control_points_u() - 1;
    }
    v0 += cv - 1;
  }
  return new KorCgSplineSurface(bu, bv, net, nullptr, true);
}

// Deletes the faces and empties the list, so that no pointer to a deleted face stays behind on the
// failure paths.
void chess_delete_faces(KorArray<KorBrFace*>& faces) {
  for (KorBrFace* f : faces) delete f;
  faces.set_size(0);
}

// Turns every face of the shell when the result face's normal at `uv` points
// against the input face's normal at `input_uv`.
void chess_orient_like(KorBrShell* shell, const KorBrFace* result, const KorUVPar& uv, const KorBrFace* input,
                       const KorUVPar& input_uv) {
  Kor3dVector a, b;
  // Nothing is turned when either normal cannot be had, or when the two are perpendicular.
  if (!result->oriented_normal(uv, a) || !input->oriented_normal(input_uv, b) || (a % b) >= 0.0) return;
  // All faces are turned together, because turning the tested one alone would change how it is
  // oriented relative to its neighbours.
  for (std::size_t f = 0; f < shell->n_faces(); ++f)
    shell->face(f)->set_reversed_to_shell_normal(!shell->face(f)->reversed_to_shell_normal());
}

// The range of orders and segment counts over the faces, and the deviation.
struct ChessQualities {
  // Index 0 is u and index 1 is v. The numbers mean nothing until `any` is true.
  int min_order[2] = {0, 0}, max_order[2] = {0, 0}, min_seg[2] = {0, 0}, max_seg[2] = {0, 0};
  bool any = false;
  void add(const KorBrShell* shell) {
    for (std::size_t f = 0; f < shell->n_faces(); ++f) {
      int order[2], segments[2];
      if (!KorGtOperatorResultQualitiesServices::surface_orders_and_segments(shell->face(f)->geometry(), order,
                                                                             segments))
        continue;
      for (int d = 0; d < 2; ++d) {
        min_order[d] = any ? std::min(min_order[d], order[d]) : order[d];
        max_order[d] = any ? std::max(max_order[d], order[d]) : order[d];
        min_seg[d] = any ? std::min(min_seg[d], segments[d]) : segments[d];
        max_seg[d] = any ? std::max(max_seg[d], segments[d]) : segments[d];
      }
      // Set after both directions are done, so the first face counted starts the ranges of u and v
      // instead of being compared with the initial zeros.
      any = true;
    }
  }
};
}  // namespace

// `approximate_every_cell` off lets fit_board keep a copy of a surface that already meets the
// options; `keep_tangent_continuity` is passed on to the joining of neighbouring boundary rows.
KorBtChessboardShellApproximationOperator::KorBtChessboardShellApproximationOperator(
    KorObjectDependency* recorder, double model_resolution, double bend_angle, double tolerance,
    KorCg::TransitionQuality continuity, bool keep_tangent_continuity, bool approximate_every_cell)
    : KorBtOperator(model_resolution, bend_angle, 0.05, KorGt::SHAPE_BIASED, tolerance, -1, 0.0, continuity, 0.05),
      tangent_(keep_tangent_continuity),
      every_cell_(approximate_every_cell) {
  set_dependency_recorder(recorder);
}

// Deletes the result shells that were not fetched. The input faces are left alone.
KorBtChessboardShellApproximationOperator::~KorBtChessboardShellApproximationOperator() {
  release_results();
}

// Adds the shell's faces, not the shell itself. A face added before is skipped and keeps its
// earlier flag, so one that came through add_surface can still meet others by position alone. Each
// append to faces_ needs one to from_shell_, as the two lists share their indices.
void KorBtChessboardShellApproximationOperator::add_shell(KorBrShell* shell) {
  if (!shell) return;
  for (std::size_t f = 0; f < shell->n_faces(); ++f) {
    KorBrFace* face = shell->face(f);
    if (!face || faces_.contains(face)) continue;
    faces_.append(face);
    from_shell_.push_back(true);
  }
}

// Adds a single face. Its flag is false, so it may join any other cell whose side coincides with
// one of its own, without a common edge.
void KorBtChessboardShellApproximationOperator::add_surface(KorBrFace* face) {
  if (!face || faces_.contains(face)) return;
  faces_.append(face);
  from_shell_.push_back(false);
}

// Shells already fetched have left a null pointer in their slot, and deleting null does nothing.
void KorBtChessboardShellApproximationOperator::release_results() {
  for (Result& r : results_) delete r.shell;
  results_.clear();
  qualities_.clear();
}

// Also forgets the input, whereas release_results drops the results alone and lets the same faces
// be run again.
void KorBtChessboardShellApproximationOperator::clear() {
  release_results();
  faces_.set_size(0);
  from_shell_.clear();
}

// Passes ownership to the caller. The slot stays, now null, so the other indices do not shift, the
// deviation can still be read, and a second call for the same index returns null.
KorBrShell* KorBtChessboardShellApproximationOperator::get_result_shell(int i) {
  if (i < 0 || i >= n_result_shells()) return nullptr;
  KorBrShell* shell = results_[static_cast<std::size_t>(i)].shell;
  results_[static_cast<std::size_t>(i)].shell = nullptr;
  return shell;
}

double KorBtChessboardShellApproximationOperator::get_maximum_deviation(int i, Kor3dPoint& point,
                                                                        Kor3dPoint& position) const {
  // An index out of range gives -1 and leaves both points untouched.
  if (i < 0 || i >= n_result_shells()) return -1.0;
  const Result& r = results_[static_cast<std::size_t>(i)];
  point = r.point;
  position = r.position;
  return r.deviation;
}

// The state of one run, shared by its steps.
struct KorBtChessboardShellApproximationOperator::Run {
  explicit Run(const KorGtApproximationOptions& o) : options(o) {}
  const KorGtApproximationOptions options;
  double tol = 0.0;
  std::vector<ChessCell> cells;
  // Kept apart from results_ until the whole run has succeeded, so a failure halfway leaves no
  // partial results.
  std::vector<Result> made;  // the result shells so far (deleted on failure)
  ChessQualities ranges;
  // Collects the outcomes of the single approximations, so that what they report reaches the
  // caller of a successful run.
  KorResult result;
};

namespace {

// The cells and which of their sides meet (each side with at most one
// other); faces of added shells meet only where their shell joins them.
KorResult chess_collect_cells(const KorArray<KorBrFace*>& faces, const std::vector<bool>& from_shell, double tol,
                              std::vector<ChessCell>& cells) {
  cells.assign(faces.size(), ChessCell());
  for (std::size_t c = 0; c < cells.size(); ++c) {
    ChessCell& cell = cells[c];
    cell.face = faces[c];
    cell.surface = cell.face->geometry();
    // One face without a surface stops the whole run, before anything has been built.
    if (!cell.surface)
      return KorBtErr::make_result(2, KorBtErr::InvalidInput, "face " + std::to_string(c) + " has no surface");
    cell.is_cell = chess_face_is_cell(cell.face);
    if (cell.is_cell)
      for (int s = 0; s < 4; ++s)
        for (int k = 0; k < kChessSidePoints; ++k)
          cell.side[s][k] = chess_side_point(cell.surface, s, k / (kChessSidePoints - 1.0));
  }
  // Each pair is tried once, with b after a, so a face is never its own neighbour, even where its
  // surface closes on itself. The first match wins: when three sides coincide, the order in which
  // the faces were added decides which two are linked.
  for (std::size_t a = 0; a < cells.size(); ++a)
    for (std::size_t b = a + 1; b < cells.size() && cells[a].is_cell; ++b) {
      if (!cells[b].is_cell) continue;
      // Two faces that both came from shells need a common edge; coinciding sides alone do not
      // link them. If either was added singly, position is enough.
      if (from_shell[a] && from_shell[b] && !chess_share_edge(cells[a].face, cells[b].face)) continue;
      for (int sa = 0; sa < 4; ++sa)
        for (int sb = 0; sb < 4 && cells[a].neighbour[sa] < 0; ++sb) {
          if (cells[b].neighbour[sb] >= 0) continue;
          const int meet = chess_sides_meet(cells[a].side[sa], cells[b].side[sb], tol);
          if (meet == 0) continue;
          cells[a].neighbour[sa] = static_cast<int>(b);
          cells[a].neighbour_side[sa] = sb;
          cells[a].neighbour_reversed[sa] = meet < 0;
          cells[b].neighbour[sb] = static_cast<int>(a);
          cells[b].neighbour_side[sb] = sa;
          cells[b].neighbour_reversed[sb] = meet < 0;
        }
    }
  return KorResult::success();
}

// The group of cells reached from `first`, each placed on the grid (its
// place and the turn of its parameters); false when the placements
// contradict each other.
bool chess_place_group(std::vector<ChessCell>& cells, std::size_t first, std::vector<int>& group) {
  bool grid = true;
  cells[first].placed = true;
  std::deque<int> queue{static_cast<int>(first)};
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop_front();
    group.push_back(at);
    const ChessCell& a = cells[static_cast<std::size_t>(at)];
    for (int s = 0; s < 4; ++s) {
      const int bi = a.neighbour[s];
      if (bi < 0) continue;
      ChessCell& b = cells[static_cast<std::size_t>(bi)];
      // The parameter that changes when the side is crossed; the other one runs along the side.
      const int across = s < 2 ? 0 : 1;
      auto [axis, sign] = chess_image(a, across);
      // Leaving through an odd side goes with the parameter, through an even side against it. From
      // side 0 of an unturned cell the step is -1 along I.
      sign *= s % 2 == 1 ? 1 : -1;  // the step from a to b
      const int sign_along = chess_image(a, 1 - across).second;
      const int sb = a.neighbour_side[s];
      const int across_b = sb < 2 ? 0 : 1;
      // The step enters b through side sb. Coming in at the low end, b's parameter grows along the
      // step; at the high end it falls.
      const int sign_across_b = sb % 2 == 1 ? -sign : sign;
      const int sign_along_b = a.neighbour_reversed[s] ? -sign_along : sign_along;
      // Example: an unturned cell at (0, 0) meets side 3 of b with its side 1, both running the
      // same way. The step is +1 along I, b's v falls along it and b's u rises along J, so p_i =
      // 1, s_i = -1, s_j = 1 and b lies at (1, 0).
      ChessCell frame;
      if (axis == 0) {
        frame.p_i = across_b;
        frame.s_i = sign_across_b;
        frame.s_j = sign_along_b;
      } else {
        frame.p_i = 1 - across_b;
        frame.s_i = sign_along_b;
        frame.s_j = sign_across_b;
      }
      const int gi = a.gi + (axis == 0 ? sign : 0), gj = a.gj + (axis == 1 ? sign : 0);
      if (b.placed) {
        // A cell reached on two paths must get the same square and frame from both. Three cells
        // around one corner fail here: the side that should lead to (1, 1) leads back to the cell
        // at (0, 1). The walk still goes on, so that the group is complete and every cell in it
        // gets done.
        if (b.gi != gi || b.gj != gj || b.p_i != frame.p_i || b.s_i != frame.s_i || b.s_j != frame.s_j) grid = false;
        continue;
      }
      b.placed = true;
      b.gi = gi;
      b.gj = gj;
      b.p_i = frame.p_i;
      b.s_i = frame.s_i;
      b.s_j = frame.s_j;
      queue.push_back(bi);
    }
  }
  return grid;
}

// The boards of a placed group: the group itself when it fills its grid
// rectangle with neighbours meeting across every inner side, otherwise each
// cell on its own grid of one. Every cell of the group is done afterwards.
void chess_group_boards(std::vector<ChessCell>& cells, const std::vector<int>& group, bool grid,
                        std::vector<std::vector<int>>& boards, std::vector<std::pair<int, int>>& sizes) {
  // Starting from 0 is right because the group always contains the start cell at (0, 0).
  int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
  for (int c : group) {
    i0 = std::min(i0, cells[static_cast<std::size_t>(c)].gi);
    i1 = std::max(i1, cells[static_cast<std::size_t>(c)].gi);
    j0 = std::min(j0, cells[static_cast<std::size_t>(c)].gj);
    j1 = std::max(j1, cells[static_cast<std::size_t>(c)].gj);
  }
  const int ni = i1 - i0 + 1, nj = j1 - j0 + 1;
  std::vector<int> at(static_cast<std::size_t>(ni * nj), -1);
  // The number of cells must equal the rectangle's area; with the test for doubly used squares
  // below, that leaves no square empty.
  if (grid && static_cast<int>(group.size()) == ni * nj) {
    for (int c : group) {
      int& slot = at[static_cast<std::size_t>((cells[static_cast<std::size_t>(c)].gi - i0) +
                                              ni * (cells[static_cast<std::size_t>(c)].gj - j0))];
      if (slot >= 0) grid = false;
      slot = c;
    }
    // Whether cell y is linked to any side of cell x.
    auto meet = [&](int x, int y) {
      for (int s = 0; s < 4; ++s)
        if (cells[static_cast<std::size_t>(x)].neighbour[s] == y) return true;
      return false;
    };
    for (int j = 0; j < nj && grid; ++j)
      for (int i = 0; i < ni && grid; ++i) {
        const int c = at[static_cast<std::size_t>(i + ni * j)];
        // Looking right and up covers each inner side once. It is needed even on a full rectangle:
        // four cells in a 2 by 2 block may hang together through three sides and be open along the
        // fourth.
        if (c < 0 || (i + 1 < ni && !meet(c, at[static_cast<std::size_t>(i + 1 + ni * j)])) ||
            (j + 1 < nj && !meet(c, at[static_cast<std::size_t>(i + ni * (j + 1))])))
          grid = false;
      }
  } else {
    grid = false;
  }
  if (grid) {
    // The board lists its cells row by row, i + ni * j. All later steps take a cell's square from
    // this position and no longer from gi and gj.
    boards.push_back(at);
    sizes.emplace_back(ni, nj);
  } else {
    for (int c : group) {
      ChessCell& cell = cells[static_cast<std::size_t>(c)];
      // The frame from the failed placement is dropped, so the single cell is fitted in its own u
      // and v.
      cell.p_i = 0;
      cell.s_i = cell.s_j = 1;
      boards.push_back({c});
      sizes.emplace_back(1, 1);
    }
  }
  for (int c : group) cells[static_cast<std::size_t>(c)].done = true;
}

// The largest deviation of a board's result from its input faces, measured
// at the same place of the grid: into one's deviation, point and position.
template <class ResultOf, class Deviation>
void chess_measure_board(const std::vector<ChessCell>& cells, const std::vector<int>& cell_of, int bi,
                         const std::vector<std::unique_ptr<KorCgSplineSurface>>& surf, bool fused,
                         const ResultOf& result_of, Deviation& one) {
  one.deviation = 0.0;
  for (std::size_t k = 0; k < cell_of.size(); ++k) {
    const ChessCell& cell = cells[static_cast<std::size_t>(cell_of[k])];
    const KorCgSplineSurface* s = result_of(k);
    // Square of the cell on the board, from its position in the row-by-row list.
    const double gi = static_cast<double>(k % static_cast<std::size_t>(bi));
    const double gj = static_cast<double>(k / static_cast<std::size_t>(bi));
    Kor3dPoint p, q;
    // The samples are derived from the cell's own spline even when the board is fused, so that
    // they belong to this cell and not to the whole board.
    const double d = korgt_detail::measured_distance(
        cell.surface, s,
        korgt_detail::measurement_samples(fused ? surf[k].get() : s,
                                          KorBtChessboardShellApproximationOperator::kCellSamples),
        [&](const KorUVPar& uv) {
          // Maps the cell's uv to the place on the result. With a box [0, 10] x [0, 4], the frame
          // p_i = 1, s_i = -1, s_j = 1 and the square (2, 1), the point (2.5, 0.4) has the
          // fractions (0.25, 0.1), the grid place (0.9, 0.25) and the result parameters (2.9,
          // 1.25).
          const KorUVPar f = chess_fraction(cell.surface, uv);
          const KorUVPar g = chess_to_grid(cell, f.u(), f.v());
          return KorUVPar(gi + g.u(), gj + g.v());
        },
        p, q);
    // The first cell is always taken over, so the two points are set even when the deviation is
    // zero everywhere.
    if (d > one.deviation || k == 0) {
      one.deviation = d;
      one.point = p;
      one.position = q;
    }
  }
}

}  // namespace

KorResult KorBtChessboardShellApproximationOperator::perform_operation() {
  // Results of an earlier run that were not fetched are deleted here, even if this run then fails.
  release_results();
  if (faces_.empty()) return KorBtErr::make_result(2, KorBtErr::NoInput, "no faces to approximate");
  begin_recording();
  Run run{KorGtApproximationOptions(approximation_options())};
  // The floor of 1e-9 keeps the comparison of sides and the sewing from working with a zero
  // tolerance.
  run.tol = std::max(get_model_resolution(), 1e-9);
  const KorResult collected = chess_collect_cells(faces_, from_shell_, run.tol, run.cells);
  if (collected.failed()) return collected;

  for (std::size_t first = 0; first < run.cells.size(); ++first) {
    if (run.cells[first].done) continue;
    KorResult step;
    if (!run.cells[first].is_cell) {
      // No cell: approximated in place, on a copy with its trimming.
      step = approximate_in_place(run, first);
    } else {
      std::vector<int> group;
      const bool grid = chess_place_group(run.cells, first, group);
      std::vector<std::vector<int>> boards;
      std::vector<std::pair<int, int>> sizes;
      chess_group_boards(run.cells, group, grid, boards, sizes);
      for (std::size_t board = 0; board < boards.size() && !step.failed(); ++board)
        step = approximate_board(run, boards[board], sizes[board].first, sizes[board].second);
    }
    if (step.failed()) {
      // The shells made so far belong to the run alone and are deleted; results_ was emptied at
      // the start and stays empty.
      for (Result& r : run.made) delete r.shell;
      return step;
    }
  }

  results_ = std::move(run.made);
  double worst = -1.0;
  for (const Result& r : results_) worst = std::max(worst, r.deviation);
  const ChessQualities& ranges = run.ranges;
  if (ranges.any) {
    qualities_.set_orders(ranges.min_order[0], ranges.max_order[0], ranges.min_order[1], ranges.max_order[1]);
    qualities_.set_segments(ranges.min_seg[0], ranges.max_seg[0], ranges.min_seg[1], ranges.max_seg[1]);
  }
  // A negative value means that no deviation was measured, and none is reported then.
  if (worst >= 0.0) qualities_.set_g0_deviation(worst);
  return run.result;
}

KorResult KorBtChessboardShellApproximationOperator::approximate_in_place(Run& run, std::size_t first) {
  ChessCell& cell = run.cells[first];
  // Marked before the work starts; a failure ends the whole run, so the face need not be tried
  // again.
  cell.done = true;
  KorBrFace* copy = cell.face->clone();
  KorBrShell* shell = nullptr;
  if (!copy || KorBr_CreateShell(copy, shell).failed() || !shell) {
    delete copy;
    return KorBtErr::make_result(2, KorBtErr::TopologyFailed, "face " + std::to_string(first) + ": no shell");
  }
  // Carries the input's orientation over to the copy. The board path compares normals instead,
  // because its surfaces may have been swapped or reversed.
  copy->set_reversed_to_shell_normal(cell.face->reversed_to_shell_normal());
  KorGtShellApproximateGeometryOperator in_place(shell, run.tol, run.tol);
  in_place.set_approximation_options(run.options);
  in_place.set_model_resolution(get_model_resolution());
  const KorResult r = in_place.perform_operation();
  if (r.failed()) {
    delete shell;
    // The index in the message counts the faces in the order they were added, starting at 0.
    return KorBtErr::make_result(2, KorBtErr::GeometryFailed,
                                 "face " + std::to_string(first) + ": " + r.message().c_str());
  }
  run.result.merge(r);
  Result one;
  one.shell = shell;
  one.deviation = in_place.get_maximum_deviation_per_shell(one.point, one.position);
  record(cell.face, copy, KorObjectDependency::Generation);
  run.ranges.add(shell);
  run.made.push_back(one);
  return KorResult::success();
}

KorResult KorBtChessboardShellApproximationOperator::approximate_board(Run& run, const std::vector<int>& cell_of,
                                                                       int bi, int bj) {
  const std::size_t n = cell_of.size();
  std::vector<std::unique_ptr<KorCgSplineSurface>> surf(n);
  const KorResult fitted = fit_board(run, cell_of, bi, bj, surf);
  if (fitted.failed()) return fitted;
  std::unique_ptr<KorCgSplineSurface> fused;
  // A board of one cell has nothing to fuse and keeps its own spline.
  if (n > 1 && run.options.get_cell_fusion_type() != KorAp::DisableCellFusion) {
    fused.reset(chess_fuse(surf, bi, bj));
    if (!fused) return KorBtErr::make_result(2, KorBtErr::GeometryFailed, "the cells of a chessboard cannot be fused");
  }
  auto result_of = [&](std::size_t k) -> const KorCgSplineSurface* { return fused ? fused.get() : surf[k].get(); };
  Result one;
  // Has to come before make_board_shell, which gives the surfaces away to the result faces or
  // frees them with the board.
  chess_measure_board(run.cells, cell_of, bi, surf, fused != nullptr, result_of, one);
  const KorResult built = make_board_shell(run, cell_of, bi, bj, surf, fused, one);
  if (built.failed()) return built;
  run.ranges.add(one.shell);
  run.made.push_back(one);
  return KorResult::success();
}

KorResult KorBtChessboardShellApproximationOperator::fit_board(Run& run, const std::vector<int>& cell_of, int bi,
                                                               int bj,
                                                               std::vector<std::unique_ptr<KorCgSplineSurface>>& surf) {
  auto fail = [](const std::string& text) { return KorBtErr::make_result(2, KorBtErr::GeometryFailed, text); };
  const KorGtApproximationOptions& options = run.options;
  const std::size_t n = cell_of.size();
  // Marks the cells whose surface was copied instead of approximated; the flags go along with each
  // join below.
  std::vector<bool> kept(n, false);
  // Cells joined to neighbours are fitted to half the tolerance: the
  // common boundary rows and tangent rows move them by up to as much.
  KorGtApproximationOptions joined(options);
  // An effective tolerance of 0.01 leaves 0.005 for the fit and the rest for the movement by the
  // joins.
  joined.set_tolerance(options.effective_tolerance() * 0.5);
  joined.use_deviation_tolerance(true);
  for (std::size_t k = 0; k < n; ++k) {
    const ChessCell& cell = run.cells[static_cast<std::size_t>(cell_of[k])];
    std::unique_ptr<KorCgSurface> fitted;
    if (!every_cell_ && korgt_detail::surface_meets_options(cell.surface, options)) {
      kept[k] = true;
      fitted.reset(cell.surface->clone());
    } else {
      const KorResult r = korgt_detail::approximate_surface(cell.surface, n > 1 ? joined : options, fitted);
      if (r.failed()) return fail("face " + std::to_string(cell_of[k]) + ": " + r.message().c_str());
      run.result.merge(r);
    }
    // Ownership moves in two steps: if the cast gives null, `fitted` still holds the surface and
    // frees it on return; the release follows once surf[k] has it.
    surf[k].reset(dynamic_cast<KorCgSplineSurface*>(fitted.get()));
    if (!surf[k]) return fail("face " + std::to_string(cell_of[k]) + ": no spline approximation");
    fitted.release();
    if (cell.p_i == 1) surf[k]->swap_uv();
    if (cell.s_i < 0) surf[k]->reverse_u();
    if (cell.s_j < 0) surf[k]->reverse_v();
  }
  // One degree per direction, one knot vector per column (u) and row (v).
  int degree[2] = {1, 1};
  // The highest degree on the board is used, so cells are only raised, which keeps their shape.
  // This precedes the knot work because raising a degree also raises the multiplicities of the
  // breakpoints.
  for (const auto& s : surf) {
    degree[0] = std::max(degree[0], s->degree_u());
    degree[1] = std::max(degree[1], s->degree_v());
  }
  for (auto& s : surf)
    if (s->change_degree_u(degree[0]).failed() || s->change_degree_v(degree[1]).failed())
      return fail("the degrees of a chessboard cannot be made one");
  for (int i = 0; i < bi; ++i) {
    // All cells of the column are collected before any is refined, so each receives the union of
    // the inner breakpoints. The positions are fractions, as the cells still have their own
    // parameter ranges here.
    std::map<double, int> bps;
    for (int j = 0; j < bj; ++j) chess_add_inner_bps(surf[static_cast<std::size_t>(i + bi * j)]->basis_u(), bps);
    for (int j = 0; j < bj; ++j)
      if (chess_refine(surf[static_cast<std::size_t>(i + bi * j)].get(), 0, bps).failed())
        return fail("the knots of a chessboard column cannot be made one");
  }
  for (int j = 0; j < bj; ++j) {
    std::map<double, int> bps;
    for (int i = 0; i < bi; ++i) chess_add_inner_bps(surf[static_cast<std::size_t>(i + bi * j)]->basis_v(), bps);
    for (int i = 0; i < bi; ++i)
      if (chess_refine(surf[static_cast<std::size_t>(i + bi * j)].get(), 1, bps).failed())
        return fail("the knots of a chessboard row cannot be made one");
  }
  // Common boundaries (and tangent planes) of grid neighbours.
  std::vector<korbt_detail::SideJoin> pairs;
  for (int j = 0; j < bj; ++j)
    for (int i = 0; i < bi; ++i) {
      const std::size_t k = static_cast<std::size_t>(i + bi * j);
      const std::size_t right = k + 1, up = k + static_cast<std::size_t>(bi);
      // With all cells in the grid frame, side 1 always faces side 0 of the right neighbour and
      // side 3 faces side 2 of the one above, so each inner side is listed once.
      if (i + 1 < bi) pairs.push_back({{surf[k].get(), 1}, {surf[right].get(), 0}, false, kept[k], kept[right]});
      if (j + 1 < bj) pairs.push_back({{surf[k].get(), 3}, {surf[up].get(), 2}, false, kept[k], kept[up]});
    }
  // The rows of two sides can be matched coefficient by coefficient only if their counts and bases
  // agree, so this is checked before any of them is moved.
  for (const korbt_detail::SideJoin& p : pairs)
    if (p.a.count() != p.b.count() || !korbt_detail::same_side_basis(p.a.along(), p.b.along(), false))
      return fail("neighbouring cells do not run on one basis");
  korbt_detail::join_side_rows(pairs, tangent_, kChessJoinPasses);

  // Every cell on its square of the grid, [i, i + 1] x [j, j + 1]; with
  // cell fusion the board becomes one surface over the whole grid.
  for (int j = 0; j < bj; ++j)
    for (int i = 0; i < bi; ++i)
      if (surf[static_cast<std::size_t>(i + bi * j)]
              ->reparametrize(KorInterval(i, i + 1.0), KorInterval(j, j + 1.0))
              .failed())
        return fail("a cell cannot be placed on its grid square");
  return KorResult::success();
}

KorResult KorBtChessboardShellApproximationOperator::make_board_shell(
    Run& run, const std::vector<int>& cell_of, int bi, int bj, std::vector<std::unique_ptr<KorCgSplineSurface>>& surf,
    std::unique_ptr<KorCgSplineSurface>& fused, Result& one) {
  const std::size_t n = cell_of.size();
  // The result faces: the cells (or the fused board), cut into their
  // segments when asked.
  KorArray<KorBrFace*> faces;
  // Taken down now, because `fused` gives up its surface further on.
  const std::size_t n_surfaces = fused ? 1 : n;
  for (std::size_t k = 0; k < n_surfaces; ++k) {
    KorCgSplineSurface* s = fused ? fused.get() : surf[k].get();
    KorArray<KorCgSplineSurface*> pieces;
    if (split_) {
      const std::vector<double>& bu = s->basis_u().bp_values();
      const std::vector<double>& bv = s->basis_v().bp_values();
      // Every span between breakpoints becomes a piece: 3 breakpoints in u and 4 in v give 2 x 3 =
      // 6 faces.
      for (std::size_t iv = 0; iv + 1 < bv.size(); ++iv)
        for (std::size_t iu = 0; iu + 1 < bu.size(); ++iu) {
          // Each piece is cut from a fresh copy. The surface itself stays with its owner and is
          // freed with the board.
          KorCgSplineSurface* piece = s->clone();
          if (piece->trim_extend(KorInterval(bu[iu], bu[iu + 1]), KorInterval(bv[iv], bv[iv + 1])).failed()) {
            // Three owners to clear: the piece that failed, the pieces of this surface that have
            // no face yet, and the faces made from earlier surfaces.
            delete piece;
            for (KorCgSplineSurface* q2 : pieces) delete q2;
            chess_delete_faces(faces);
            return KorBtErr::make_result(2, KorBtErr::GeometryFailed, "a cell cannot be cut into its segments");
          }
          pieces.append(piece);
        }
    } else {
      pieces.append(fused ? fused.release() : surf[k].release());
    }
    for (KorCgSplineSurface* piece : pieces) {
      auto* face = new KorBrFace(piece, true);
      faces.append(face);
      for (std::size_t c = 0; c < n; ++c)
        if (fused || c == k)
          record(run.cells[static_cast<std::size_t>(cell_of[c])].face, face, KorObjectDependency::Generation);
    }
  }
  KorBrShellOptions sewing;
  // The same tolerance that decided which sides meet.
  sewing.tolerance = run.tol;
  KorBrShell* shell = nullptr;
  const KorResult built = KorBr_CreateShell(faces, shell, &sewing);
  if (built.failed() || !shell) {
    chess_delete_faces(faces);
    return KorBtErr::make_result(2, KorBtErr::TopologyFailed,
                                 std::string("the cells cannot be sewn: ") + built.message().c_str());
  }
  // Turned to the input's side (the first face decides): its centre in
  // grid coordinates names the cell and the place in it.
  const KorCgSurface* r0 = faces[0]->geometry();
  const KorUVPar mid((r0->uv_min().u() + r0->uv_max().u()) * 0.5, (r0->uv_min().v() + r0->uv_max().v()) * 0.5);
  // The floor of the centre is the square's index, clamped in case it falls on the board's edge. A
  // fused board of 2 x 1 has its centre at (1, 0.5), which names cell (1, 0) and the place (0,
  // 0.5) in it.
  const int ci = std::clamp(static_cast<int>(std::floor(mid.u())), 0, bi - 1);
  const int cj = std::clamp(static_cast<int>(std::floor(mid.v())), 0, bj - 1);
  const ChessCell& cell0 = run.cells[static_cast<std::size_t>(cell_of[static_cast<std::size_t>(ci + bi * cj)])];
  // Back from the grid square to the cell's own u and v, so that both normals are taken at
  // corresponding places.
  const KorUVPar own = chess_from_grid(cell0, mid.u() - ci, mid.v() - cj);
  chess_orient_like(shell, faces[0], mid, cell0.face, chess_at_fraction(cell0.surface, own));
  one.shell = shell;
  return KorResult::success();
}

KorResult KorBt_merge_result_shells(KorArray<KorBrShell*>& shells, KorArray<KorBrShell*>& merged,
                                    KorObjectDependency* recorder, KorBrContainer* temporary, double resolution) {
  if (shells.size() < 2) return KorBtErr::make_result(2, KorBtErr::NoInput, "fewer than two shells to merge");
  // Written as a negation so that a NaN resolution is refused as well.
  if (!(resolution > 0.0) || !std::isfinite(resolution))
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "the resolution is not positive");
  KorBtShellReassemblyOperator sewing(recorder, false, false, 3, resolution, true);
  sewing.set_disable_pass_through_of_a_single_shell();
  for (KorBrShell* shell : shells) {
    // Up to here and through a failed sewing the input shells are untouched and stay with the
    // caller.
    if (!shell) return KorBtErr::make_result(2, KorBtErr::NoInput, "a null shell to merge");
    sewing.add_shell(shell);
  }
  const KorResult sewn = sewing.perform_operation();
  if (sewn.failed()) return sewn;
  // The sewn shells outlive the operator: a reference of ours while it lets
  // go of its own, then none (the caller owns them).
  KorArray<KorBrShell*> results;
  for (KorBrShell* s : sewing.get_result_shells()) {
    s->add_ref();
    results.append(s);
  }
  sewing.clear();
  for (KorBrShell* s : results) {
    s->remove_ref();
    // Appended to what the list already holds; `merged` is not emptied first.
    merged.append(s);
  }
  // After success the input shells are used up: each goes to the temporary container, or is
  // deleted when there is none or it refuses the shell. The operator was cleared before this,
  // while the shells still existed.
  for (KorBrShell* shell : shells)
    if (!temporary || temporary->add_member(shell).failed()) delete shell;
  // Emptied so that the caller is not left with pointers to shells it no longer owns.
  shells.set_size(0);
  return sewn;
}
