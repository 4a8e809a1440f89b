// The closing step of the surface pass: the drawn-in untrimmed spline
// neighbours move together, in one least-squares solve over all of their
// control points, so that every shared edge next to them meets the levels its
// record asks for at once. The edges' rows, imposed one neighbour at a time,
// disagree where a neighbour's rows along two of its sides share control
// points near a corner; here every edge and corner is one system, and the
// surfaces the pass may not move (the changed ones and those beyond the
// drawn-in ring) hold their side.
//
// Each shared edge is linearised around the present surfaces: along the edge
// the side A is written through the side B as a reparametrisation would,
//   A_c  = p B_c + q B_a,
//   A_cc = p^2 B_cc + 2 p q B_ca + q^2 B_aa + r B_c + w B_a,
// with c the inward cross and a the along direction of each side and p, q,
// r, w fitted at every sample; the displacements d of the movable nets then
// satisfy, in the least-squares sense,
//   dA - dB = B - A,
//   dA_c - p dB_c - q dB_a = -(A_c - p B_c - q B_a),
//   dA_cc - p^2 dB_cc - ... = -(residual of the second relation),
// for the levels the record requires. Relations with fixed p, q, r, w are
// linear in both surfaces, so what holds for the surfaces before and for the
// displacement holds for their sum; a few Gauss-Newton rounds refit them.
// The displacements are kept small and smooth by the first and second
// differences of each net. The symmetric system is solved by a Cholesky factorisation in
// envelope form after a reverse Cuthill-McKee ordering; large systems whose
// envelope fills far beyond their factor's nonzeros by a sparse one
// (KorDMTopoSparse.h).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <numeric>
#include <queue>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "KorCgJets.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCont.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoSparse.h"
#include "KorSbBasisFuns.h"
#include "KorSbQrtBSpline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// The weight of the nets' second differences against the edge equations, the
// share of a plain displacement that keeps the system definite and the weight
// of the position equations against the derivative ones (a gap of the
// position tolerance weighs as much as an angle of the angle tolerance).
constexpr double kNetSmoothing = 1e-9;
constexpr double kNetRidge = 1e-9;
// The weight of the nets' first differences (the integral of the squared
// gradient of the displacement over the net's parameters). It outweighs the
// ridge where the rows leave control points free, so that a displacement
// the rows impose next to a side fades smoothly into the net instead of
// ending in a bend at the last row the rows reach. (Much more spreads it too
// far on fine nets, where the second differences, counted per control
// point, weigh far less than the gradient.)
constexpr double kNetMembrane = 3e-7;
constexpr double kNetPositionWeight = 100.0;
// The weight of the rows of a corner inside a side of a net against the
// edges' rows.
constexpr double kNetCornerWeight = 1e3;
// Rows whose right-hand sides are all below this are met.
constexpr double kNetConverged = 1e-13;
// A round whose rows' coefficients differ from those of the last factored
// round by at most this share of each row's largest coefficient reuses that
// factor (a chord step: the relations' coefficients have settled, and the
// step converges as a refactored one would).
constexpr double kNetChordChange = 1e-2;
// Samples along an edge per coefficient of the longer side basis.
constexpr int kNetSamplesPerCoefficient = 2;
// The spans across an edge next to its side that an edge left off its levels
// halves (those of the rows carrying the levels).
constexpr int kNetFinerAcross = 2;
// Breakpoints carried across an edge closer than this share of a side's
// range to one the side has already are put on that one (see net_insert).
constexpr double kNetBreakMerge = 1e-4;
// A side along an edge with this many coefficients has no longer every span
// halved: only those where the edge is furthest off its levels, up to
// kNetFinerBound coefficients.
constexpr std::size_t kNetFinerMost = 48;
constexpr std::size_t kNetFinerBound = 192;
// The spans halved beyond kNetFinerMost: those whose edge residual reaches
// this share of the largest along the side.
constexpr double kNetFinerWorstShare = 0.25;
// Points inside each span at which the residual is measured.
constexpr int kNetFinerSpanPoints = 5;
// Where the samples next to a knot of lowered continuity lie, as a share of
// the span they sit in.
constexpr double kNetKnotSide = 1e-3;
// Rows of control points a changed surface moves next to a side on a
// symmetry plane with tangent continuity (one fewer for position alone).
constexpr std::size_t kNetPlaneRows = 3;
// The most an edge's curvature rows weigh more than the others' for being
// flatter across than the edges' typical curvature.
constexpr double kNetCurvatureBoost = 4.0;

struct NetSurface {
  KorDMObject* object = nullptr;
  KorCgSplineSurface* surface = nullptr;
  std::size_t nu = 0, nv = 0;
  bool movable = true;
  // A changed surface joined to a symmetry plane: it keeps its net and its
  // shape except for the rows next to its sides on the plane, which must
  // take the plane's conditions.
  bool plane_rows_only = false;
  // The unknown of control point (i, j) at i * nv + j; -1 for a point that
  // holds (next to a side whose levels are fixed).
  std::vector<long> unknown;
  long at(std::size_t i, std::size_t j) const { return unknown[i * nv + j]; }
};

// One side of an edge: a movable net (index into the surfaces) or a surface
// that holds.
struct NetSide {
  int net = -1;
  const KorCgSurface* surface = nullptr;
  KorDM::SrfEdgeInfo info = 0;
};

struct NetEdge {
  const KorDMSrfCont* record = nullptr;
  bool swapped = false;  // side[0] is the record's side 2
  NetSide side[2];
  bool pos = false, tan = false, cur = false;
};

// A side of a movable net whose record holds some of its levels as they are
// (position, tangent plane, curvature): its along parameters t0..t1.
struct NetHold {
  int net = -1;
  KorDM::SrfEdgeInfo info = 0;
  double t0 = 0.0, t1 = 0.0;
  bool level[3] = {false, false, false};
};

// A side of a movable net joined to a symmetry plane (the xy plane of a
// coordinate system): it lies in the plane, and with tangent continuity its
// cross derivative has no part in the plane across the side, so that the
// piece and its mirror image meet without a kink.
struct NetPlane {
  int net = -1;
  KorDM::SrfEdgeInfo info = 0;
  double t0 = 0.0, t1 = 0.0;
  Kor3dPoint origin;
  Kor3dVector normal;
  bool pos = false, tan = false;
  // The axis of the solve's frame along the normal (-1: the frame has none,
  // and the rows hold every coordinate).
  int axis = -1;
};

// The frame the solve runs in: the world's, turned so that the normal of
// every symmetry plane is one of its axes, where the planes allow it (their
// normals parallel or perpendicular to one another). A plane's rows then hold
// the coordinate across it, or those in it, alone.
struct NetFrame {
  bool on = false;
  Kor3dVector e[3];
  Kor3dVector to(const Kor3dVector& v) const { return on ? Kor3dVector(v % e[0], v % e[1], v % e[2]) : v; }
  Kor3dVector from(const Kor3dVector& v) const { return on ? e[0] * v.x() + e[1] * v.y() + e[2] * v.z() : v; }
};

NetFrame net_frame(std::vector<NetPlane>& planes) {
  NetFrame f;
  if (planes.empty()) return f;
  constexpr double kParallel = 1e-12;
  int axes = 0;
  for (const NetPlane& p : planes) {
    bool known = false, across = true;
    for (int a = 0; a < axes; ++a) {
      const double c = std::fabs(p.normal % f.e[a]);
      if (c > 1.0 - kParallel) known = true;
      if (c > kParallel) across = false;
    }
    if (known) continue;
    if (!across || axes == 3) return NetFrame();
    f.e[axes++] = p.normal.normalized();
  }
  if (axes == 1) {
    const Kor3dVector& n = f.e[0];
    const Kor3dVector t = std::fabs(n.x()) < 0.9 ? Kor3dVector(1, 0, 0) : Kor3dVector(0, 1, 0);
    f.e[1] = (t - n * (t % n)).normalized();
  }
  if (axes <= 2) f.e[2] = (f.e[0] * f.e[1]).normalized();
  f.on = true;
  for (NetPlane& p : planes) {
    for (int a = 0; a < 3; ++a)
      if (std::fabs(p.normal % f.e[a]) > 1.0 - kParallel) p.axis = a;
    p.origin = Kor3dPoint() + f.to(p.origin - Kor3dPoint());
    p.normal = f.to(p.normal);
  }
  return f;
}

// The cross (inward) and along directions in uv of a natural side (1 v-min,
// 2 u-max, 3 v-max, 4 u-min); the along direction is the side's parameter.
void net_side_dirs(KorDM::SrfEdgeInfo info, double c[2], double a[2]) {
  switch (info) {
    case 1:
      c[0] = 0, c[1] = 1, a[0] = 1, a[1] = 0;
      break;
    case 2:
      c[0] = -1, c[1] = 0, a[0] = 0, a[1] = 1;
      break;
    case 3:
      c[0] = 0, c[1] = -1, a[0] = 1, a[1] = 0;
      break;
    default:
      c[0] = 1, c[1] = 0, a[0] = 0, a[1] = 1;
      break;
  }
}

// Position and the derivatives in the side's directions: [0] point, [1] c,
// [2] a, [3] cc, [4] ca, [5] aa.
struct NetJet {
  Kor3dVector d[6];
};

// The NetJet of a surface's second-order jet.
NetJet net_jet_of(const KorCgSurfaceJet& j, KorDM::SrfEdgeInfo info) {
  double c[2], a[2];
  net_side_dirs(info, c, a);
  NetJet out;
  out.d[0] = j.position() - Kor3dPoint(0, 0, 0);
  out.d[1] = j.du() * c[0] + j.dv() * c[1];
  out.d[2] = j.du() * a[0] + j.dv() * a[1];
  out.d[3] = j.duu() * (c[0] * c[0]) + j.duv() * (2.0 * c[0] * c[1]) + j.dvv() * (c[1] * c[1]);
  out.d[4] = j.duu() * (c[0] * a[0]) + j.duv() * (c[0] * a[1] + c[1] * a[0]) + j.dvv() * (c[1] * a[1]);
  out.d[5] = j.duu() * (a[0] * a[0]) + j.duv() * (2.0 * a[0] * a[1]) + j.dvv() * (a[1] * a[1]);
  return out;
}

NetJet net_jet(const KorCgSurface& s, KorDM::SrfEdgeInfo info, const KorUVPar& uv) {
  KorCgSurfaceJet j;
  s.evaluate_jet(uv, j, 2);
  return net_jet_of(j, info);
}

// The coefficients of a net's control points in the six quantities of a
// NetJet at uv: per entry the control point (i * nv + j), its unknown (-1
// for a point that holds) and six weights. A control point whose six weights
// all vanish there (the rows beyond the second across a side) is left out:
// it would only widen the rows and couple unknowns the quantities do not.
struct NetStencilEntry {
  std::size_t point = 0;
  long index = -1;
  double w[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};
// The entries of a stencil where they are stored.
struct NetStencilView {
  const NetStencilEntry* first = nullptr;
  const NetStencilEntry* last = nullptr;
  const NetStencilEntry* begin() const { return first; }
  const NetStencilEntry* end() const { return last; }
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
};
struct NetStencil {
  std::vector<NetStencilEntry> entries;
  operator NetStencilView() const { return {entries.data(), entries.data() + entries.size()}; }
};

// The basis functions and their derivatives of one direction at the last
// parameter asked for (the stencils along a side share the parameter across
// it).
struct NetBasisAt {
  bool known = false;
  double t = 0.0;
  std::size_t span = 0;
  double ders[3 * (KORSB_MAX_DEGREE + 1)] = {};
  void at(const KorSbQrtBSpline& b, double x) {
    if (known && x == t) return;
    known = true;
    t = x;
    span = korsb_find_span(b.knots(), b.n_coeff(), b.degree(), x, KorEvalFromRight);
    std::fill(std::begin(ders), std::end(ders), 0.0);
    korsb_ders_basis_funs(b.knots(), span, b.degree(), x, 2, ders);
  }
};

// Appends the entries of the stencil at uv to `out` (`bu`, `bv`: the
// directions' bases at the parameters of the last stencil of the same net).
void net_stencil_into(const NetSurface& n, KorDM::SrfEdgeInfo info, const KorUVPar& uv, NetBasisAt& bu_at,
                      NetBasisAt& bv_at, std::vector<NetStencilEntry>& out) {
  const KorSbQrtBSpline& bu = n.surface->basis_u();
  const KorSbQrtBSpline& bv = n.surface->basis_v();
  const int pu = bu.degree(), pv = bv.degree();
  bu_at.at(bu, uv.u());
  bv_at.at(bv, uv.v());
  const std::size_t ku = bu_at.span, kv = bv_at.span;
  const double* du = bu_at.ders;
  const double* dv = bv_at.ders;
  double c[2], a[2];
  net_side_dirs(info, c, a);
  // A function whose value and derivatives all vanish at the parameter
  // leaves its row (column) of control points out as a whole.
  const auto vanishes = [](const double* d, int p, int i) {
    return d[i] == 0.0 && d[(p + 1) + i] == 0.0 && d[2 * (p + 1) + i] == 0.0;
  };
  for (int i = 0; i <= pu; ++i) {
    if (vanishes(du, pu, i)) continue;
    for (int j = 0; j <= pv; ++j) {
      if (vanishes(dv, pv, j)) continue;
      const double n0 = du[i] * dv[j];
      const double nu_ = du[(pu + 1) + i] * dv[j], nv_ = du[i] * dv[(pv + 1) + j];
      const double nuu = du[2 * (pu + 1) + i] * dv[j], nuv = du[(pu + 1) + i] * dv[(pv + 1) + j],
                   nvv = du[i] * dv[2 * (pv + 1) + j];
      const std::size_t ci = ku - pu + i, cj = kv - pv + j;
      NetStencilEntry e;
      e.point = ci * n.nv + cj;
      e.index = n.at(ci, cj);
      e.w[0] = n0;
      e.w[1] = nu_ * c[0] + nv_ * c[1];
      e.w[2] = nu_ * a[0] + nv_ * a[1];
      e.w[3] = nuu * c[0] * c[0] + 2.0 * nuv * c[0] * c[1] + nvv * c[1] * c[1];
      e.w[4] = nuu * c[0] * a[0] + nuv * (c[0] * a[1] + c[1] * a[0]) + nvv * c[1] * a[1];
      e.w[5] = nuu * a[0] * a[0] + 2.0 * nuv * a[0] * a[1] + nvv * a[1] * a[1];
      if (std::any_of(std::begin(e.w), std::end(e.w), [](double w) { return w != 0.0; })) out.push_back(e);
    }
  }
}

// A spline surface whose second-order jets are summed from its bases as
// NetBasisAt makes them (a plain polynomial net of three coordinates; null
// for a surface of another kind).
const KorSbQrt2Spline* net_summed_spline(const KorCgSurface& s) {
  if (typeid(s) != typeid(KorCgSplineSurface)) return nullptr;
  const auto& spline = static_cast<const KorCgSplineSurface&>(s);
  const KorSbQrt2Spline& map = spline.spl2_map();
  if (!map.is_valid() || spline.is_rational() || map.dim() != 3 || map.qrt_bspline_u().is_periodic() ||
      map.qrt_bspline_v().is_periodic())
    return nullptr;
  return &map;
}

// net_jet at uv with the bases there (`bu_at`, `bv_at` at uv's parameters,
// as net_stencil_into leaves them) where `map` (net_summed_spline of s)
// sums the jet from them: the same numbers without making the bases again.
NetJet net_jet_at(const KorCgSurface& s, const KorSbQrt2Spline* map, KorDM::SrfEdgeInfo info, const KorUVPar& uv,
                  NetBasisAt& bu_at, NetBasisAt& bv_at) {
  // (Outside the range the surface's evaluation clamps uv first.)
  if (!map || !(uv.u() >= map->start_param_u() && uv.u() <= map->end_param_u() && uv.v() >= map->start_param_v() &&
                uv.v() <= map->end_param_v()))
    return net_jet(s, info, uv);
  bu_at.at(map->qrt_bspline_u(), uv.u());
  bv_at.at(map->qrt_bspline_v(), uv.v());
  double o[18];
  if (!map->evaluate_derivs_from(bu_at.span, bu_at.ders, bv_at.span, bv_at.ders, 2, o)) return net_jet(s, info, uv);
  KorCgSurfaceJet j;
  j.set_position(Kor3dPoint(o[0], o[1], o[2]));
  for (int total = 1; total <= 2; ++total)
    for (int k = 0; k <= total; ++k) {
      const int slot = KorCgSurfaceJet::slot(total - k, k);
      j.set_partial(total - k, k, Kor3dVector(o[slot * 3], o[slot * 3 + 1], o[slot * 3 + 2]));
    }
  j.set_order(2);
  return net_jet_of(j, info);
}

NetStencil net_stencil(const NetSurface& n, KorDM::SrfEdgeInfo info, const KorUVPar& uv) {
  NetStencil st;
  st.entries.reserve(
      static_cast<std::size_t>((n.surface->basis_u().degree() + 1) * (n.surface->basis_v().degree() + 1)));
  NetBasisAt bu_at, bv_at;
  net_stencil_into(n, info, uv, bu_at, bv_at, st.entries);
  return st;
}

// One equation: sum coefficient x unknown = rhs (a vector: one column per
// coordinate), with its weight folded into the coefficients.
struct NetRow {
  std::vector<std::size_t> index;
  std::vector<double> coeff;
  Kor3dVector rhs;
  // The coefficients stay the same from round to round (only the right-hand
  // side follows the surfaces): the row's part of the matrix is assembled
  // once.
  bool constant = false;
  // The coordinates the row holds (bit c for coordinate c): a row on a
  // symmetry plane holds the part across the plane or the parts in it only.
  unsigned mask = 7;
  // What row of the edges' rows this is (0: none): a row met again at its
  // place in the next round keeps its unknowns (and, constant, its
  // coefficients).
  std::size_t tag = 0;
};

// The rows of one round, kept from round to round so that their storage is
// reused.
class NetRows {
 public:
  // A fresh row at the end.
  NetRow& next(bool constant) {
    if (used_ == rows_.size()) rows_.emplace_back();
    NetRow& r = rows_[used_++];
    r.index.clear();
    r.coeff.clear();
    r.rhs = Kor3dVector();
    r.constant = constant;
    r.mask = 7;
    r.tag = 0;
    return r;
  }
  // A fresh row at the end, or the same row as the last round had at this
  // place (`kept`: its unknowns, and its coefficients where they stay, are
  // there already).
  NetRow& again(bool constant, std::size_t tag, bool& kept) {
    if (used_ == rows_.size()) rows_.emplace_back();
    NetRow& r = rows_[used_++];
    kept = tag != 0 && r.tag == tag && r.constant == constant && r.mask == 7u;
    if (!kept) {
      r.index.clear();
      r.coeff.clear();
    }
    r.rhs = Kor3dVector();
    r.constant = constant;
    r.mask = 7;
    r.tag = tag;
    return r;
  }
  void reserve(std::size_t count) { rows_.reserve(count); }
  // Drops the last row again.
  void drop_last() { --used_; }
  void clear() { used_ = 0; }
  // Clears the rows and forgets which rows they were (the storage stays).
  void forget() {
    for (NetRow& r : rows_) r.tag = 0;
    used_ = 0;
  }
  std::size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }
  const NetRow* begin() const { return rows_.data(); }
  const NetRow* end() const { return rows_.data() + used_; }

 private:
  std::vector<NetRow> rows_;
  std::size_t used_ = 0;
};

// Adds `factor` times the quantities `k` of a stencil to a row.
// (The rows keep their storage from round to round: appending within it
// costs no allocation.)
void net_add(NetRow& row, NetStencilView st, int k, double factor) {
  row.index.reserve(row.index.size() + st.size());
  row.coeff.reserve(row.coeff.size() + st.size());
  for (const NetStencilEntry& e : st) {
    if (e.index < 0) continue;
    row.index.push_back(static_cast<std::size_t>(e.index));
    row.coeff.push_back(factor * e.w[k]);
  }
}

// The coefficient of a stencil's entry in the combination sum_k factor[k]
// times the quantities k.
inline double net_combined(const NetStencilEntry& e, const double factor[6]) {
  double c = 0.0;
  for (int k = 0; k < 6; ++k)
    if (factor[k] != 0.0) c += factor[k] * e.w[k];
  return c;
}

// Adds the combination sum_k factor[k] times the quantities k of a stencil.
void net_add_combined(NetRow& row, NetStencilView st, const double factor[6]) {
  row.index.reserve(row.index.size() + st.size());
  row.coeff.reserve(row.coeff.size() + st.size());
  for (const NetStencilEntry& e : st) {
    if (e.index < 0) continue;
    row.index.push_back(static_cast<std::size_t>(e.index));
    row.coeff.push_back(net_combined(e, factor));
  }
}

// The coefficients of a row kept from the last round written again from
// `at` on, as net_add and net_add_combined write them.
void net_set(NetRow& row, std::size_t& at, NetStencilView st, int k, double factor) {
  for (const NetStencilEntry& e : st)
    if (e.index >= 0) row.coeff[at++] = factor * e.w[k];
}
void net_set_combined(NetRow& row, std::size_t& at, NetStencilView st, const double factor[6]) {
  for (const NetStencilEntry& e : st)
    if (e.index >= 0) row.coeff[at++] = net_combined(e, factor);
}

// The quantities of a stencil on a net's control points (those of `wanted`,
// bit k for quantity k; the others stay zero).
NetJet net_stencil_jet(NetStencilView st, const std::vector<Kor3dVector>& points, unsigned wanted = 63u) {
  NetJet j;
  if (wanted == 63u) {
    for (const NetStencilEntry& e : st) {
      const Kor3dVector& p = points[e.point];
      for (int k = 0; k < 6; ++k) j.d[k] = j.d[k] + p * e.w[k];
    }
    return j;
  }
  if (wanted == 0b1011u) {
    for (const NetStencilEntry& e : st) {
      const Kor3dVector& p = points[e.point];
      j.d[0] = j.d[0] + p * e.w[0];
      j.d[1] = j.d[1] + p * e.w[1];
      j.d[3] = j.d[3] + p * e.w[3];
    }
    return j;
  }
  for (const NetStencilEntry& e : st) {
    const Kor3dVector& p = points[e.point];
    for (int k = 0; k < 6; ++k)
      if (wanted & (1u << k)) j.d[k] = j.d[k] + p * e.w[k];
  }
  return j;
}

// Adds up the coefficients of an unknown that a row names more than once.
void net_compact(NetRow& row) {
  std::vector<std::size_t> order(row.index.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return row.index[a] < row.index[b]; });
  std::vector<std::size_t> index;
  std::vector<double> coeff;
  for (std::size_t k : order) {
    if (!index.empty() && index.back() == row.index[k])
      coeff.back() += row.coeff[k];
    else {
      index.push_back(row.index[k]);
      coeff.push_back(row.coeff[k]);
    }
  }
  row.index.swap(index);
  row.coeff.swap(coeff);
}

// The unknowns a row names (a view of its list).
struct NetIndexSpan {
  const std::size_t* data = nullptr;
  std::size_t size = 0;
  const std::size_t* begin() const { return data; }
  const std::size_t* end() const { return data + size; }
  bool operator==(const NetIndexSpan& o) const { return size == o.size && std::equal(data, data + size, o.data); }
};

// A row of a net's smoothing: at most four unknowns, no right-hand side.
struct NetSmallRow {
  std::size_t index[4] = {0, 0, 0, 0};
  double coeff[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t count = 0;
};

// The factor's storage runs this far past its last entry, so that the dot
// products below may read a whole block of eight past their end.
constexpr std::size_t kNetDotPad = 8;

// The dot products of the solve, each in eight independent sums: sum l takes
// the products l, l + 8, l + 16, ... in turn, and the eight are added up in
// pairs at the end. The sums are held in vectors of W lanes (2, or 4 where
// the processor has them), so that one instruction takes W products: the
// same operations on the same values, whatever W. A last block of fewer
// than eight products is read whole, the products past the end masked to
// +0.0 (a sum that starts at +0.0 never is -0.0, so adding +0.0 leaves it as
// it is): a loop of varying length would cost a mispredicted exit per dot
// product.
template <int W>
struct NetLaneTypes;
template <>
struct NetLaneTypes<2> {
  typedef double Lanes __attribute__((vector_size(16)));
  typedef std::int64_t Bits __attribute__((vector_size(16)));
};
template <>
struct NetLaneTypes<4> {
  typedef double Lanes __attribute__((vector_size(32)));
  typedef std::int64_t Bits __attribute__((vector_size(32)));
};

template <int W>
struct NetDotSums {
  using Lanes = typename NetLaneTypes<W>::Lanes;
  using Bits = typename NetLaneTypes<W>::Bits;
  static constexpr int kVectors = 8 / W;
  Lanes s[kVectors] = {};
  // The products of a whole block of eight.
  void block(const double* a, const double* b) {
    for (int q = 0; q < kVectors; ++q) {
      Lanes x, y;
      std::memcpy(&x, a + W * q, sizeof x);
      std::memcpy(&y, b + W * q, sizeof y);
      s[q] += x * y;
    }
  }
  // The first `rest` products of a block (rest <= 8 reads the whole block).
  void part(const double* a, const double* b, std::size_t rest) {
    Bits limit, lane;
    for (int l = 0; l < W; ++l) limit[l] = static_cast<std::int64_t>(rest);
    for (int q = 0; q < kVectors; ++q) {
      Lanes x, y;
      std::memcpy(&x, a + W * q, sizeof x);
      std::memcpy(&y, b + W * q, sizeof y);
      for (int l = 0; l < W; ++l) lane[l] = W * q + l;
      const Lanes p = x * y;
      s[q] += reinterpret_cast<Lanes>(reinterpret_cast<Bits>(p) & (lane < limit));
    }
  }
  double total() const {
    double t[8];
    std::memcpy(t, s, sizeof t);
    return ((t[0] + t[1]) + (t[2] + t[3])) + ((t[4] + t[5]) + (t[6] + t[7]));
  }
};

// The factor takes its rows kNetBlock at a time: the layout starts every
// row of a block at the block's first column, so that the entries of a block
// in the columns of another one are the products of the same stretches of
// rows.
constexpr std::size_t kNetBlock = 4;

// The products of the factor's entries are added in four sums: sum q takes
// the products q, q + 4, q + 8, ... of a stretch in turn, and the total is
// (s0 + s1) + (s2 + s3); in vectors of W lanes, the same operations on the
// same values whatever W. This is the sum of a and b over `count` values
// taken one product at a time.
double net_quad(const double* a, const double* b, std::size_t count) {
  double s[4] = {0.0, 0.0, 0.0, 0.0};
  for (std::size_t k = 0; k < count; ++k) s[k & 3u] += a[k] * b[k];
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// net_quad's sums of the four rows a[r] with the two rows b0 and b1, read
// once for all eight (the factor's time is almost all here). The pointers
// must be readable for three values past `count`: a last stretch of fewer
// than four products is read whole, the products past the end masked to
// +0.0 (a sum that starts at +0.0 never is -0.0, so adding +0.0 leaves it as
// it is).
template <int W>
void net_tile(const double* const a[4], const double* b0, const double* b1, std::size_t count, double out[4][2]) {
  using Lanes = typename NetLaneTypes<W>::Lanes;
  using Bits = typename NetLaneTypes<W>::Bits;
  constexpr int kVectors = 4 / W;
  Lanes s[4][2][kVectors] = {};
  // The products of vector v of the stretch from k (those past the end
  // masked where `masked`).
  const auto take = [&](std::size_t k, int v, auto masked, const Bits& keep) {
    Lanes x0, x1;
    std::memcpy(&x0, b0 + k + W * v, sizeof x0);
    std::memcpy(&x1, b1 + k + W * v, sizeof x1);
    for (int r = 0; r < 4; ++r) {
      Lanes y;
      std::memcpy(&y, a[r] + k + W * v, sizeof y);
      Lanes p0 = y * x0, p1 = y * x1;
      if constexpr (decltype(masked)::value) {
        p0 = reinterpret_cast<Lanes>(reinterpret_cast<Bits>(p0) & keep);
        p1 = reinterpret_cast<Lanes>(reinterpret_cast<Bits>(p1) & keep);
      }
      s[r][0][v] += p0;
      s[r][1][v] += p1;
    }
  };
  std::size_t k = 0;
  const Bits all = {};
  for (; k + 4 <= count; k += 4)
    for (int v = 0; v < kVectors; ++v) take(k, v, std::false_type(), all);
  if (k < count) {
    Bits limit, lane;
    for (int l = 0; l < W; ++l) limit[l] = static_cast<std::int64_t>(count - k);
    for (int v = 0; v < kVectors; ++v) {
      for (int l = 0; l < W; ++l) lane[l] = W * v + l;
      take(k, v, std::true_type(), lane < limit);
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) {
      double t[4];
      std::memcpy(t, s[r][c], sizeof t);
      out[r][c] = (t[0] + t[1]) + (t[2] + t[3]);
    }
}

// The dot products of a with x, y and z over `count` values (NetDotSums' sums,
// a read once for the three).
template <int W>
void net_dot3(const double* a, const double* x, const double* y, const double* z, std::size_t count, double& ax,
              double& ay, double& az) {
  NetDotSums<W> dx, dy, dz;
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    dx.block(a + k, x + k);
    dy.block(a + k, y + k);
    dz.block(a + k, z + k);
  }
  if (k < count) {
    dx.part(a + k, x + k, count - k);
    dy.part(a + k, y + k, count - k);
    dz.part(a + k, z + k, count - k);
  }
  ax = dx.total();
  ay = dy.total();
  az = dz.total();
}

// Whether the factor and the solve run on vectors of four lanes (the same
// operations as on two: no result changes).
#if defined(__x86_64__) || defined(__i386__)
#define NET_WIDE_LANES 1
bool net_wide_lanes() {
  static const bool wide = __builtin_cpu_supports("avx");
  return wide;
}
#else
bool net_wide_lanes() {
  return false;
}
#endif

// Fronts of at most so many columns are joined to their parents whatever
// zeros they carry; up to the second, where at most three tenths are zeros
// (and beyond, a tenth).
constexpr std::size_t kSparseSmallFront = 16;
constexpr std::size_t kSparseJoinedFront = 64;

// The minimum degree order of the unknowns of a pattern (n unknowns,
// adjacency lists as NetSparseFactor takes them) and the structure of each
// pivot's column of the factor: the unknowns it still shares a nonzero with
// when it is eliminated. The elimination runs on the quotient graph (the
// pivots eliminated so far stand for the cliques they made), the degrees
// bounded as by approximate minimum degree: a variable's own neighbours, the
// new pivot's and, for each other pivot it meets, those of that pivot's
// that the new one does not hold. A pivot whose variables the new one all
// holds is absorbed into it. Ties go to the variable whose degree was set
// last.
void net_minimum_degree(std::size_t n, const std::vector<std::size_t>& start, const std::vector<std::size_t>& adjacent,
                        std::vector<std::uint32_t>& order, std::vector<std::vector<std::uint32_t>>& structure) {
  enum : unsigned char { kVariable, kElement, kAbsorbed };
  std::vector<unsigned char> state(n, kVariable);
  // Per variable its variable neighbours and the elements it meets; per
  // element (in `vars`) its variables.
  std::vector<std::vector<std::uint32_t>> vars(n), elems(n);
  for (std::size_t v = 0; v < n; ++v)
    for (std::size_t k = start[v]; k < start[v + 1]; ++k)
      if (adjacent[k] != v) vars[v].push_back(static_cast<std::uint32_t>(adjacent[k]));
  // Degree lists.
  std::vector<long> head(n + 1, -1), next(n, -1), prev(n, -1);
  std::vector<std::size_t> degree(n, 0);
  const auto insert = [&](std::size_t v, std::size_t d) {
    degree[v] = d;
    prev[v] = -1;
    next[v] = head[d];
    if (head[d] >= 0) prev[static_cast<std::size_t>(head[d])] = static_cast<long>(v);
    head[d] = static_cast<long>(v);
  };
  const auto remove = [&](std::size_t v) {
    if (prev[v] >= 0)
      next[static_cast<std::size_t>(prev[v])] = next[v];
    else
      head[degree[v]] = next[v];
    if (next[v] >= 0) prev[static_cast<std::size_t>(next[v])] = prev[v];
  };
  for (std::size_t v = 0; v < n; ++v) insert(v, std::min(vars[v].size(), n - 1));
  std::vector<std::uint64_t> mark(n, 0), seen(n, 0);
  std::vector<std::size_t> outside(n, 0);
  std::uint64_t stamp = 0;
  std::size_t least = 0;
  order.clear();
  order.reserve(n);
  structure.assign(n, {});
  std::vector<std::uint32_t> pivot;
  for (std::size_t k = 0; k < n; ++k) {
    while (head[least] < 0) ++least;
    const std::size_t p = static_cast<std::size_t>(head[least]);
    remove(p);
    ++stamp;
    mark[p] = stamp;
    pivot.clear();
    for (std::uint32_t v : vars[p])
      if (state[v] == kVariable && mark[v] != stamp) {
        mark[v] = stamp;
        pivot.push_back(v);
      }
    for (std::uint32_t e : elems[p]) {
      if (state[e] != kElement) continue;
      for (std::uint32_t v : vars[e])
        if (state[v] == kVariable && mark[v] != stamp) {
          mark[v] = stamp;
          pivot.push_back(v);
        }
      state[e] = kAbsorbed;
      std::vector<std::uint32_t>().swap(vars[e]);
    }
    state[p] = kElement;
    vars[p] = pivot;
    std::vector<std::uint32_t>().swap(elems[p]);
    order.push_back(static_cast<std::uint32_t>(p));
    structure[p] = pivot;
    // Each other element's variables outside the new pivot's.
    for (std::uint32_t i : pivot)
      for (std::uint32_t e : elems[i]) {
        if (state[e] != kElement) continue;
        if (seen[e] != stamp) {
          seen[e] = stamp;
          outside[e] = vars[e].size();
        }
        --outside[e];
      }
    const std::size_t left = n - k - 1;
    for (std::uint32_t i : pivot) {
      remove(i);
      std::size_t d = pivot.size() - 1;
      std::vector<std::uint32_t>& e_list = elems[i];
      std::size_t kept = 0;
      for (std::uint32_t e : e_list) {
        if (state[e] != kElement) continue;
        if (outside[e] == 0) {
          // All its variables are the new pivot's.
          state[e] = kAbsorbed;
          std::vector<std::uint32_t>().swap(vars[e]);
          continue;
        }
        d += outside[e];
        e_list[kept++] = e;
      }
      e_list.resize(kept);
      e_list.push_back(static_cast<std::uint32_t>(p));
      std::vector<std::uint32_t>& a_list = vars[i];
      kept = 0;
      for (std::uint32_t v : a_list)
        if (state[v] == kVariable && mark[v] != stamp) a_list[kept++] = v;
      a_list.resize(kept);
      d += kept;
      d = std::min(d, left > 0 ? left - 1 : 0);
      insert(i, d);
      least = std::min(least, d);
    }
  }
}

}  // namespace

namespace kor_topo_detail {

NetSparseFactor::NetSparseFactor(std::size_t n, const std::vector<std::size_t>& start,
                                 const std::vector<std::size_t>& adjacent)
    : n_(n) {
  std::vector<std::uint32_t> eliminated;
  std::vector<std::vector<std::uint32_t>> pivots;
  net_minimum_degree(n, start, adjacent, eliminated, pivots);
  // The elimination tree of that order, then its postorder (the same
  // factor's structure, with the columns of a chain next to each other).
  std::vector<std::uint32_t> place(n);
  for (std::size_t k = 0; k < n; ++k) place[eliminated[k]] = static_cast<std::uint32_t>(k);
  std::vector<long> parent(n, -1);
  for (std::size_t k = 0; k < n; ++k) {
    std::uint32_t first = static_cast<std::uint32_t>(n);
    for (std::uint32_t v : pivots[eliminated[k]]) first = std::min(first, place[v]);
    if (first < n) parent[k] = first;
  }
  std::vector<std::size_t> child_start(n + 1, 0), child(n);
  for (std::size_t k = 0; k < n; ++k)
    if (parent[k] >= 0) ++child_start[static_cast<std::size_t>(parent[k]) + 1];
  for (std::size_t k = 0; k < n; ++k) child_start[k + 1] += child_start[k];
  {
    std::vector<std::size_t> fill(child_start.begin(), child_start.end() - 1);
    for (std::size_t k = 0; k < n; ++k)
      if (parent[k] >= 0) child[fill[static_cast<std::size_t>(parent[k])]++] = k;
  }
  std::vector<std::size_t> post;
  post.reserve(n);
  {
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    for (std::size_t root = 0; root < n; ++root) {
      if (parent[root] >= 0) continue;
      stack.emplace_back(root, child_start[root]);
      while (!stack.empty()) {
        auto& [v, at] = stack.back();
        if (at < child_start[v + 1]) {
          const std::size_t c = child[at++];
          stack.emplace_back(c, child_start[c]);
        } else {
          post.push_back(v);
          stack.pop_back();
        }
      }
    }
  }
  order_.resize(n);
  std::vector<std::uint32_t> at(n);  // caller's unknown -> place
  for (std::size_t i = 0; i < n; ++i) {
    order_[i] = eliminated[post[i]];
    at[order_[i]] = static_cast<std::uint32_t>(i);
  }
  std::vector<std::vector<std::uint32_t>> below(n);
  std::vector<long> up(n, -1);
  std::vector<std::size_t> children(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::uint32_t v : pivots[order_[i]]) below[i].push_back(at[v]);
    std::sort(below[i].begin(), below[i].end());
    if (!below[i].empty()) {
      up[i] = below[i].front();
      ++children[below[i].front()];
    }
  }
  // Supernodes: a column joins the one before it where it is that column's
  // only parent and holds the rest of its structure (the fundamental ones).
  // Then a supernode joins the next one where that is its parent and the
  // zeros the joined front carries stay few: fronts of one or two columns
  // cost more in moving their values than in their products.
  struct Group {
    std::size_t first, columns, zeros;
    std::vector<std::uint32_t> rows;  // its columns, then the rows below them
    std::size_t top;                  // its last column
  };
  const auto entries_of = [](std::size_t k, std::size_t m) { return k * m - k * (k - 1) / 2; };
  std::vector<Group> groups;
  for (std::size_t i = 0; i < n; ++i) {
    const bool joins =
        i > 0 && up[i - 1] == static_cast<long>(i) && children[i] == 1 && below[i - 1].size() == below[i].size() + 1;
    if (joins) {
      ++groups.back().columns;
      groups.back().top = i;
    } else {
      groups.push_back(Group{i, 1, 0, {}, i});
    }
  }
  for (Group& g : groups) {
    for (std::size_t c = g.first; c <= g.top; ++c) g.rows.push_back(static_cast<std::uint32_t>(c));
    g.rows.insert(g.rows.end(), below[g.top].begin(), below[g.top].end());
  }
  std::vector<Group> joined;
  std::vector<std::uint32_t> merged;
  for (Group& g : groups) {
    while (!joined.empty()) {
      Group& c = joined.back();
      // (A group's parent is the column after its top; the one before g in
      // the order is its child where that column is one of g's.)
      if (up[c.top] < static_cast<long>(g.first) || up[c.top] > static_cast<long>(g.top)) break;
      merged.clear();
      std::set_union(c.rows.begin(), c.rows.end(), g.rows.begin(), g.rows.end(), std::back_inserter(merged));
      const std::size_t k = c.columns + g.columns, m = merged.size();
      const std::size_t held =
          entries_of(c.columns, c.rows.size()) - c.zeros + entries_of(g.columns, g.rows.size()) - g.zeros;
      const std::size_t all = entries_of(k, m), zeros = all - held;
      const bool join =
          k <= kSparseSmallFront || (k <= kSparseJoinedFront && 10 * zeros <= 3 * all) || 10 * zeros <= all;
      if (!join) break;
      g.first = c.first;
      g.columns = k;
      g.zeros = zeros;
      g.rows = merged;
      joined.pop_back();
    }
    joined.push_back(std::move(g));
  }
  std::vector<std::size_t> node_of(n, 0);
  for (std::size_t s = 0; s < joined.size(); ++s) {
    Supernode node;
    node.first = joined[s].first;
    node.columns = joined[s].columns;
    for (std::size_t c = node.first; c < node.first + node.columns; ++c) node_of[c] = s;
    nodes_.push_back(node);
  }
  for (std::size_t s = 0; s < nodes_.size(); ++s) {
    Supernode& node = nodes_[s];
    const std::vector<std::uint32_t>& rows = joined[s].rows;
    node.rows_at = rows_.size();
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    node.rows = rows.size();
    node.values_at = factor_size_;
    factor_size_ += node.rows * node.columns;
    front_size_ = std::max(front_size_, node.rows * node.rows);
    widest_ = std::max(widest_, node.columns);
    if (node.rows > node.columns) {
      node.parent = static_cast<long>(node_of[rows[node.columns]]);
      ++nodes_[static_cast<std::size_t>(node.parent)].children;
    }
    const double k = static_cast<double>(node.columns), m = static_cast<double>(node.rows);
    work_ += 0.5 * m * k * k + 0.5 * (m - k) * (m - k) * k;
  }
  // The entries each front takes, and where its update goes in its parent's.
  for (std::size_t s = 0; s < nodes_.size(); ++s) {
    Supernode& node = nodes_[s];
    node.entries_at = entries_.size();
    const std::uint32_t* rows = rows_.data() + node.rows_at;
    const auto local = [&](std::uint32_t place_of) {
      return static_cast<std::size_t>(std::lower_bound(rows, rows + node.rows, place_of) - rows);
    };
    for (std::size_t c = node.first; c < node.first + node.columns; ++c) {
      const std::uint32_t v = order_[c];
      const std::size_t col = c - node.first;
      entries_.emplace_back(v, v);
      entry_to_.push_back(static_cast<std::uint32_t>(col * node.rows + col));
      for (std::size_t k = start[v]; k < start[v + 1]; ++k) {
        const std::uint32_t w = static_cast<std::uint32_t>(adjacent[k]);
        if (w == v || at[w] < c) continue;
        entries_.emplace_back(std::max(v, w), std::min(v, w));
        entry_to_.push_back(static_cast<std::uint32_t>(local(at[w]) * node.rows + col));
      }
    }
    node.map_at = map_.size();
    if (node.parent >= 0) {
      const Supernode& up_node = nodes_[static_cast<std::size_t>(node.parent)];
      const std::uint32_t* up_rows = rows_.data() + up_node.rows_at;
      for (std::size_t r = node.columns; r < node.rows; ++r)
        map_.push_back(
            static_cast<std::uint32_t>(std::lower_bound(up_rows, up_rows + up_node.rows, rows[r]) - up_rows));
    }
  }
  // The most the stack of pending updates holds.
  std::size_t held = 0;
  std::vector<std::size_t> pending;
  for (std::size_t s = 0; s < nodes_.size(); ++s) {
    for (std::size_t c = 0; c < nodes_[s].children; ++c) {
      const std::size_t u = nodes_[pending.back()].rows - nodes_[pending.back()].columns;
      held -= u * u;
      pending.pop_back();
    }
    if (nodes_[s].parent >= 0) {
      const std::size_t u = nodes_[s].rows - nodes_[s].columns;
      held += u * u;
      pending.push_back(s);
      stack_size_ = std::max(stack_size_, held);
    }
  }
}

template <int W>
bool NetSparseFactor::factor_fronts(const double* values, const std::vector<std::size_t>& at,
                                    std::vector<double>& factor) const {
  factor.resize(factor_size_ + kNetDotPad);
  // (net_tile reads up to three values past a row's stretch.)
  thread_local std::vector<double> front, stack;
  thread_local std::vector<std::size_t> pending;
  if (front.size() < front_size_ + kNetDotPad) front.resize(front_size_ + kNetDotPad);
  if (stack.size() < stack_size_ + kNetDotPad) stack.resize(stack_size_ + kNetDotPad);
  pending.clear();
  std::size_t top = 0;
  for (std::size_t s = 0; s < nodes_.size(); ++s) {
    const Supernode& node = nodes_[s];
    const std::size_t m = node.rows, k = node.columns;
    double* f = front.data();
    for (std::size_t r = 0; r < m; ++r) std::fill(f + r * m, f + r * m + r + 1, 0.0);
    const std::size_t entries_end = s + 1 < nodes_.size() ? nodes_[s + 1].entries_at : entries_.size();
    for (std::size_t e = node.entries_at; e < entries_end; ++e) f[entry_to_[e]] += values[at[e]];
    // The children's updates, the last ones on the stack.
    for (std::size_t c = 0; c < node.children; ++c) {
      const Supernode& kid = nodes_[pending.back()];
      pending.pop_back();
      const std::size_t u = kid.rows - kid.columns;
      top -= u * u;
      const double* update = stack.data() + top;
      const std::uint32_t* map = map_.data() + kid.map_at;
      for (std::size_t a = 0; a < u; ++a) {
        double* row = f + map[a] * m;
        const double* from = update + a * u;
        for (std::size_t b = 0; b <= a; ++b) row[map[b]] += from[b];
      }
    }
    // The front's first k columns, four at a time: the products of the
    // columns before them first, then each column of the four in turn.
    for (std::size_t c0 = 0; c0 < k; c0 += 4) {
      const std::size_t cb = std::min<std::size_t>(4, k - c0);
      if (c0 > 0)
        for (std::size_t i0 = c0; i0 < m; i0 += 4) {
          const std::size_t rb = std::min<std::size_t>(4, m - i0);
          double sums[4][4];
          if (rb == 4 && cb == 4) {
            const double* a[4] = {f + i0 * m, f + (i0 + 1) * m, f + (i0 + 2) * m, f + (i0 + 3) * m};
            double half[4][2];
            for (std::size_t q = 0; q < 4; q += 2) {
              net_tile<W>(a, f + (c0 + q) * m, f + (c0 + q + 1) * m, c0, half);
              for (std::size_t r = 0; r < 4; ++r) {
                sums[r][q] = half[r][0];
                sums[r][q + 1] = half[r][1];
              }
            }
          } else {
            for (std::size_t r = 0; r < rb; ++r)
              for (std::size_t q = 0; q < cb; ++q) sums[r][q] = net_quad(f + (i0 + r) * m, f + (c0 + q) * m, c0);
          }
          for (std::size_t r = 0; r < rb; ++r)
            for (std::size_t q = 0; q < cb && c0 + q <= i0 + r; ++q) f[(i0 + r) * m + c0 + q] -= sums[r][q];
        }
      for (std::size_t q = 0; q < cb; ++q) {
        const std::size_t j = c0 + q;
        double* rj = f + j * m;
        double d = rj[j];
        for (std::size_t p = c0; p < j; ++p) d -= rj[p] * rj[p];
        if (!(d > 0.0) || !std::isfinite(d)) return false;
        const double l = std::sqrt(d);
        rj[j] = l;
        const double inverse = 1.0 / l;
        for (std::size_t i = j + 1; i < m; ++i) {
          double* ri = f + i * m;
          double sum = ri[j];
          for (std::size_t p = c0; p < j; ++p) sum -= ri[p] * rj[p];
          ri[j] = sum * inverse;
        }
      }
    }
    double* l = factor.data() + node.values_at;
    for (std::size_t r = 0; r < m; ++r)
      for (std::size_t c = 0; c < k; ++c) l[r * k + c] = c <= r ? f[r * m + c] : 0.0;
    if (node.parent < 0) continue;
    // The update of the rows below: their entries less the products of
    // their rows of the factor.
    const std::size_t u = m - k;
    double* update = stack.data() + top;
    top += u * u;
    pending.push_back(s);
    for (std::size_t a0 = 0; a0 < u; a0 += 4) {
      const std::size_t rb = std::min<std::size_t>(4, u - a0);
      for (std::size_t b0 = 0; b0 < a0 + rb; b0 += 2) {
        double sums[4][2];
        if (rb == 4 && b0 + 1 < u) {
          const double* a[4] = {f + (k + a0) * m, f + (k + a0 + 1) * m, f + (k + a0 + 2) * m, f + (k + a0 + 3) * m};
          net_tile<W>(a, f + (k + b0) * m, f + (k + b0 + 1) * m, k, sums);
        } else {
          for (std::size_t r = 0; r < rb; ++r)
            for (std::size_t q = 0; q < 2 && b0 + q < u; ++q)
              sums[r][q] = net_quad(f + (k + a0 + r) * m, f + (k + b0 + q) * m, k);
        }
        for (std::size_t r = 0; r < rb; ++r)
          for (std::size_t q = 0; q < 2; ++q) {
            const std::size_t a = a0 + r, b = b0 + q;
            if (b <= a) update[a * u + b] = f[(k + a) * m + k + b] - sums[r][q];
          }
      }
    }
  }
  return true;
}

#ifdef NET_WIDE_LANES
__attribute__((target("avx"), flatten)) bool NetSparseFactor::factor_wide(const double* values,
                                                                          const std::vector<std::size_t>& at,
                                                                          std::vector<double>& factor) const {
  return factor_fronts<4>(values, at, factor);
}
#else
bool NetSparseFactor::factor_wide(const double* values, const std::vector<std::size_t>& at,
                                  std::vector<double>& factor) const {
  return factor_fronts<2>(values, at, factor);
}
#endif

bool NetSparseFactor::factor(const double* values, const std::vector<std::size_t>& at,
                             std::vector<double>& factor) const {
  if (at.size() != entries_.size()) return false;
  // (The solve reads up to kNetDotPad values past a row of the factor.)
  if (net_wide_lanes()) return factor_wide(values, at, factor);
  return factor_fronts<2>(values, at, factor);
}

template <int W>
void NetSparseFactor::substitute(const double* factor, double* const y[3]) const {
  thread_local std::vector<double> z;
  z.resize(3 * widest_ + kNetDotPad);
  for (const Supernode& node : nodes_) {
    const std::size_t m = node.rows, k = node.columns, f = node.first;
    const double* l = factor + node.values_at;
    const std::uint32_t* rows = rows_.data() + node.rows_at;
    for (std::size_t q = 0; q < k; ++q) {
      const double* lq = l + q * k;
      double d[3];
      net_dot3<W>(lq, y[0] + f, y[1] + f, y[2] + f, q, d[0], d[1], d[2]);
      for (int c = 0; c < 3; ++c) y[c][f + q] = (y[c][f + q] - d[c]) / lq[q];
    }
    for (std::size_t r = k; r < m; ++r) {
      double d[3];
      net_dot3<W>(l + r * k, y[0] + f, y[1] + f, y[2] + f, k, d[0], d[1], d[2]);
      for (int c = 0; c < 3; ++c) y[c][rows[r]] -= d[c];
    }
  }
  for (std::size_t s = nodes_.size(); s-- > 0;) {
    const Supernode& node = nodes_[s];
    const std::size_t m = node.rows, k = node.columns, f = node.first;
    const double* l = factor + node.values_at;
    const std::uint32_t* rows = rows_.data() + node.rows_at;
    double* zc[3] = {z.data(), z.data() + k, z.data() + 2 * k};
    std::fill(z.data(), z.data() + 3 * k, 0.0);
    double* __restrict z0 = zc[0];
    double* __restrict z1 = zc[1];
    double* __restrict z2 = zc[2];
    for (std::size_t r = k; r < m; ++r) {
      const double* __restrict lr = l + r * k;
      const double y0 = y[0][rows[r]], y1 = y[1][rows[r]], y2 = y[2][rows[r]];
      for (std::size_t q = 0; q < k; ++q) {
        z0[q] += lr[q] * y0;
        z1[q] += lr[q] * y1;
        z2[q] += lr[q] * y2;
      }
    }
    for (std::size_t q = k; q-- > 0;) {
      const double inverse = 1.0 / l[q * k + q];
      for (int c = 0; c < 3; ++c) {
        double sum = y[c][f + q] - zc[c][q];
        for (std::size_t r = q + 1; r < k; ++r) sum -= l[r * k + q] * y[c][f + r];
        y[c][f + q] = sum * inverse;
      }
    }
  }
}

#ifdef NET_WIDE_LANES
__attribute__((target("avx"), flatten)) void NetSparseFactor::substitute_wide(const double* factor,
                                                                              double* const y[3]) const {
  substitute<4>(factor, y);
}
#else
void NetSparseFactor::substitute_wide(const double* factor, double* const y[3]) const {
  substitute<2>(factor, y);
}
#endif

void NetSparseFactor::solve(const std::vector<double>& factor, double* const* x, int count) const {
  // Up to three right-hand sides at a time (a row of the factor read once
  // for the three); the arrays and the factor run kNetDotPad values past
  // their ends for net_dot3.
  thread_local std::vector<double> part;
  part.resize(3 * (n_ + kNetDotPad));
  double* y[3] = {part.data(), part.data() + n_ + kNetDotPad, part.data() + 2 * (n_ + kNetDotPad)};
  for (int c0 = 0; c0 < count; c0 += 3) {
    const int group = std::min(3, count - c0);
    for (int c = 0; c < 3; ++c) {
      const double* from = x[c0 + std::min(c, group - 1)];
      for (std::size_t i = 0; i < n_; ++i) y[c][i] = from[order_[i]];
    }
    if (net_wide_lanes())
      substitute_wide(factor.data(), y);
    else
      substitute<2>(factor.data(), y);
    for (int c = 0; c < group; ++c)
      for (std::size_t i = 0; i < n_; ++i) x[c0 + c][order_[i]] = y[c][i];
  }
}

}  // namespace kor_topo_detail

namespace {

// Makes room for n values in the storage of a matrix, a factor or a base,
// with some to spare: that storage goes round between the systems of a pass,
// whose sizes differ, and would otherwise be given up and taken anew (fresh
// pages) whenever a smaller one meets a larger system.
void net_room(std::vector<double>& v, std::size_t n) {
  if (v.capacity() >= n) return;
  v.clear();
  v.reserve(n + n / 4);
}
// `to` made a copy of `from` in such storage.
void net_copy(std::vector<double>& to, const std::vector<double>& from) {
  net_room(to, from.size());
  to.assign(from.begin(), from.end());
}

// The sparse factor of a pattern and where each entry it reads lies in the
// envelope the system is assembled in.
struct NetSparse {
  NetSparse(std::size_t n, const std::vector<std::size_t>& start, const std::vector<std::size_t>& adjacent)
      : factor(n, start, adjacent) {}
  kor_topo_detail::NetSparseFactor factor;
  std::vector<std::size_t> at;
};
// Systems of at least so many unknowns are factored sparsely where that
// takes at most this share of the envelope factor's multiply-adds. (On
// systems of 3,500 unknowns the sparse factor took two fifths of the
// envelope's multiply-adds but no less time, its fronts being small; on
// systems of 10,000 a fifth, and a quarter of the time.)
constexpr std::size_t kNetSparseFrom = 5000;
constexpr double kNetSparseShare = 0.35;

// A matrix factored: its entries as assembled and its factor (n = 0 for
// none); `lent` while a system holds the factor, `used` the clock of its last
// use.
struct NetFactored {
  std::size_t n = 0;
  int count = 0;
  std::vector<std::size_t> first;
  std::shared_ptr<const NetSparse> sparse;  // the sparse pattern it was factored on (none: the envelope)
  std::vector<double> matrix[3], factor[3];
  bool lent = false;
  std::uint64_t used = 0;
  bool holds(std::size_t n_of, int count_of, const std::vector<std::size_t>& first_of, const NetSparse* sparse_of,
             const std::vector<double> (&values)[3]) const {
    if (n == 0 || n != n_of || count != count_of || sparse.get() != sparse_of || first != first_of) return false;
    for (int c = 0; c < count; ++c)
      if (matrix[c].size() != values[c].size() ||
          std::memcmp(matrix[c].data(), values[c].data(), values[c].size() * sizeof(double)) != 0)
        return false;
    return true;
  }
};
// The last matrices factored on this thread.
constexpr std::size_t kNetFactored = 3;
NetFactored* net_factored() {
  thread_local NetFactored entries[kNetFactored];
  return entries;
}
std::uint64_t& net_factored_clock() {
  thread_local std::uint64_t clock = 0;
  return clock;
}

// The symmetric definite system of the normal equations in envelope form.
// With rows that hold some coordinates only, every coordinate has a matrix
// of its own (`split`); otherwise one matrix serves all three.
class NetSystem {
 public:
  // The storage of the matrices and of their base is taken over from the
  // last system on this thread and handed back (no fresh pages for every
  // solve).
  NetSystem(std::size_t n, bool split) : n_(n), count_(split ? 3 : 1) {
    for (int c = 0; c < 3; ++c) {
      values_[c].swap(spare()[c]);
      values_[c].clear();
      base_[c].swap(spare()[3 + c]);
      base_[c].clear();
    }
  }
  ~NetSystem() {
    settle();
    for (int c = 0; c < 3; ++c) {
      spare()[c].swap(values_[c]);
      spare()[3 + c].swap(base_[c]);
    }
  }
  NetSystem(const NetSystem&) = delete;
  NetSystem& operator=(const NetSystem&) = delete;

  // Orders the unknowns (reverse Cuthill-McKee on the rows' couplings) and
  // lays out the envelope; `rows` are the rows' lists of unknowns.
  void layout(const std::vector<NetIndexSpan>& rows) {
    // The passes over one patchwork (the steps of a drag) solve systems of
    // the same pattern again and again: the layouts of the last patterns are
    // kept (per thread) and taken again for the same pattern, unknown for
    // unknown (the layout depends on the pattern alone).
    settle();
    memo_ = nullptr;
    std::vector<Memo>& memos = net_memos();
    thread_local std::vector<std::uint32_t> key;
    std::size_t length = 1 + rows.size();
    for (const NetIndexSpan& r : rows) length += r.size;
    key.resize(length);
    std::uint32_t* to = key.data();
    *to++ = static_cast<std::uint32_t>(n_);
    for (const NetIndexSpan& r : rows) {
      *to++ = static_cast<std::uint32_t>(r.size);
      for (std::size_t a : r) *to++ = static_cast<std::uint32_t>(a);
    }
    const bool fits32 = n_ < 0xffffffffu;
    std::size_t found = memos.size();
    for (std::size_t m = 0; fits32 && m < memos.size(); ++m)
      if (memos[m].key == key) found = m;
    if (found < memos.size()) {
      position_ = memos[found].position;
      first_ = memos[found].first;
      start_ = memos[found].start;
      sparse_ = memos[found].sparse;
      // The one found goes first (the oldest is the one given up).
      std::rotate(memos.begin(), memos.begin() + static_cast<std::ptrdiff_t>(found),
                  memos.begin() + static_cast<std::ptrdiff_t>(found) + 1);
      memo_ = &memos.front();
    } else {
      arrange(rows);
      if (fits32) {
        if (memos.size() < kMemos) memos.emplace_back();
        std::rotate(memos.begin(), memos.end() - 1, memos.end());
        Memo& m = memos.front();
        m.key.swap(key);
        m.position = position_;
        m.first = first_;
        m.start = start_;
        m.sparse = sparse_;
        m.base_key.clear();
        for (std::vector<double>& b : m.base) b.clear();
        memo_ = &m;
      }
    }
    // (The matrices are made by take_base or start_matrix.)
    rhs_.assign(n_, Kor3dVector());
    sorted_for_.clear();
  }
  // Zero matrices of the layout.
  void start_matrix() {
    for (int c = 0; c < count_; ++c) {
      net_room(values_[c], start_[n_] + kNetDotPad);
      values_[c].assign(start_[n_] + kNetDotPad, 0.0);
    }
  }

  // Takes the base matrices kept for this pattern where they were made of
  // the coefficients `key` (then also the base of later rounds).
  bool take_base(const std::vector<double>& key) {
    // (Compared bit for bit.)
    if (!memo_ || memo_->base_count != count_ || memo_->base_key.empty() || memo_->base_key.size() != key.size() ||
        std::memcmp(memo_->base_key.data(), key.data(), key.size() * sizeof(double)) != 0)
      return false;
    for (int c = 0; c < count_; ++c) net_copy(values_[c], memo_->base[c]);
    // (The base of later rounds is the kept one: this system's pattern stays
    // the first one kept until the next layout.)
    base_kept_ = true;
    return true;
  }
  // Keeps the base matrices (those of keep_base) for this pattern, made of
  // the coefficients `key`.
  void give_base(const std::vector<double>& key) {
    if (!memo_) return;
    memo_->base_key = key;
    memo_->base_count = count_;
    for (int c = 0; c < 3; ++c) net_copy(memo_->base[c], c < count_ ? base_[c] : std::vector<double>());
  }

  // Orders the unknowns (reverse Cuthill-McKee on the rows' couplings) and
  // lays out the envelope.
  void arrange(const std::vector<NetIndexSpan>& rows) {
    // A row that names the same unknowns as an earlier one (the levels of one
    // sample, the samples of one span) adds no coupling: each list of
    // unknowns is kept once, at its first row (a hash table of the lists).
    std::vector<const NetIndexSpan*> distinct;
    distinct.reserve(rows.size());
    {
      std::size_t slots = 16;
      while (slots < 2 * rows.size()) slots *= 2;
      std::vector<const NetIndexSpan*> table(slots, nullptr);
      for (const NetIndexSpan& r : rows) {
        std::size_t h = r.size * 0x9e3779b97f4a7c15ull;
        for (std::size_t a : r) h = (h ^ a) * 0x100000001b3ull;
        h ^= h >> 29;
        for (std::size_t s = h & (slots - 1);; s = (s + 1) & (slots - 1)) {
          if (!table[s]) {
            table[s] = &r;
            distinct.push_back(&r);
            break;
          }
          if (*table[s] == r) break;
        }
      }
    }
    // The rows at each unknown, then its couplings through them, each listed
    // once (a stamp per unknown marks those already listed); both in
    // compressed lists.
    std::vector<std::size_t> incident_start(n_ + 1, 0);
    for (const NetIndexSpan* r : distinct)
      for (std::size_t a : *r) ++incident_start[a + 1];
    for (std::size_t v = 0; v < n_; ++v) incident_start[v + 1] += incident_start[v];
    std::vector<std::size_t> incident(incident_start[n_]);
    {
      std::vector<std::size_t> fill(incident_start.begin(), incident_start.end() - 1);
      for (std::size_t r = 0; r < distinct.size(); ++r)
        for (std::size_t a : *distinct[r]) incident[fill[a]++] = r;
    }
    std::vector<std::size_t> adjacent_start(n_ + 1, 0), adjacent;
    std::vector<std::size_t> stamp(n_, static_cast<std::size_t>(-1));
    for (std::size_t v = 0; v < n_; ++v) {
      stamp[v] = v;
      for (std::size_t k = incident_start[v]; k < incident_start[v + 1]; ++k)
        for (std::size_t w : *distinct[incident[k]])
          if (stamp[w] != v) {
            stamp[w] = v;
            adjacent.push_back(w);
          }
      adjacent_start[v + 1] = adjacent.size();
    }
    const auto degree = [&](std::size_t v) { return adjacent_start[v + 1] - adjacent_start[v]; };
    std::vector<std::size_t> order;
    order.reserve(n_);
    std::vector<bool> seen(n_, false);
    std::vector<std::size_t> by_degree(n_);
    std::iota(by_degree.begin(), by_degree.end(), 0);
    std::stable_sort(by_degree.begin(), by_degree.end(),
                     [&](std::size_t a, std::size_t b) { return degree(a) < degree(b); });
    std::vector<std::size_t> next;
    // A pseudo-peripheral start of a component (the far end of repeated
    // breadth-first searches): the search's levels stay narrow.
    std::vector<std::size_t> level(n_, 0), reached;
    std::vector<bool> in(n_, false);
    const auto far_end = [&](std::size_t from, std::size_t& depth) {
      reached.clear();
      reached.push_back(from);
      std::fill(in.begin(), in.end(), false);
      in[from] = true;
      level[from] = 0;
      for (std::size_t h = 0; h < reached.size(); ++h) {
        const std::size_t v = reached[h];
        for (std::size_t k = adjacent_start[v]; k < adjacent_start[v + 1]; ++k) {
          const std::size_t w = adjacent[k];
          if (!in[w]) {
            in[w] = true;
            level[w] = level[v] + 1;
            reached.push_back(w);
          }
        }
      }
      depth = level[reached.back()];
      std::size_t best = reached.back();
      for (std::size_t v : reached)
        if (level[v] == depth && degree(v) < degree(best)) best = v;
      return best;
    };
    for (std::size_t start : by_degree) {
      if (seen[start]) continue;
      std::size_t depth = 0, further = 0;
      std::size_t at = far_end(start, depth);
      for (int round = 0; round < 8; ++round) {
        const std::size_t beyond = far_end(at, further);
        if (further <= depth) break;
        depth = further;
        at = beyond;
      }
      start = at;
      // The order itself is the queue of the breadth-first search.
      std::size_t head = order.size();
      order.push_back(start);
      seen[start] = true;
      while (head < order.size()) {
        const std::size_t v = order[head++];
        next.clear();
        for (std::size_t k = adjacent_start[v]; k < adjacent_start[v + 1]; ++k) {
          const std::size_t w = adjacent[k];
          if (!seen[w]) {
            seen[w] = true;
            next.push_back(w);
          }
        }
        std::sort(next.begin(), next.end(), [&](std::size_t a, std::size_t b) { return degree(a) < degree(b); });
        order.insert(order.end(), next.begin(), next.end());
      }
    }
    std::reverse(order.begin(), order.end());
    position_.assign(n_, 0);
    for (std::size_t k = 0; k < n_; ++k) position_[order[k]] = k;
    first_.assign(n_, 0);
    for (std::size_t v = 0; v < n_; ++v) {
      std::size_t f = position_[v];
      for (std::size_t k = adjacent_start[v]; k < adjacent_start[v + 1]; ++k) f = std::min(f, position_[adjacent[k]]);
      first_[position_[v]] = f;
    }
    // The rows of a block start together (factor_blocks).
    for (std::size_t b = 0; b < n_; b += kNetBlock) {
      const auto begin = first_.begin() + static_cast<std::ptrdiff_t>(b);
      const auto end = first_.begin() + static_cast<std::ptrdiff_t>(std::min(n_, b + kNetBlock));
      std::fill(begin, end, *std::min_element(begin, end));
    }
    start_.assign(n_ + 1, 0);
    for (std::size_t k = 0; k < n_; ++k) start_[k + 1] = start_[k] + (k - first_[k] + 1);
    sparse_.reset();
    if (n_ < kNetSparseFrom) return;
    // The couplings by place in the envelope, for the sparse factor's order.
    std::vector<std::size_t> place_start(n_ + 1, 0), place_adjacent(adjacent.size());
    for (std::size_t v = 0; v < n_; ++v) place_start[position_[v] + 1] = degree(v);
    for (std::size_t k = 0; k < n_; ++k) place_start[k + 1] += place_start[k];
    for (std::size_t v = 0; v < n_; ++v) {
      std::size_t to = place_start[position_[v]];
      for (std::size_t k = adjacent_start[v]; k < adjacent_start[v + 1]; ++k)
        place_adjacent[to++] = position_[adjacent[k]];
    }
    auto sparse = std::make_shared<NetSparse>(n_, place_start, place_adjacent);
    double envelope = 0.0;
    for (std::size_t k = 0; k < n_; ++k)
      envelope += 0.5 * static_cast<double>(k - first_[k]) * static_cast<double>(k - first_[k]);
    if (!(sparse->factor.work() < kNetSparseShare * envelope)) return;
    sparse->at.reserve(sparse->factor.entries().size());
    for (const auto& [r, c] : sparse->factor.entries()) sparse->at.push_back(start_[r] - first_[r] + c);
    sparse_ = std::move(sparse);
  }

  // Adds a row's part of the normal equations: its matrix, its right-hand
  // side or both.
  void add(const NetRow& r, bool matrix, bool rhs) { add(&r, 1, matrix, rhs); }
  // Adds the parts of `count` rows at once that name the same unknowns in
  // the same order (the levels of one sample); at most three.
  void add(const NetRow* group, std::size_t rows, bool matrix, bool rhs) {
    const NetRow& r = group[0];
    const std::size_t count = r.index.size();
    if (rhs)
      for (std::size_t g = 0; g < rows; ++g)
        for (std::size_t m = 0; m < count; ++m) {
          Kor3dVector& b = rhs_[position_[group[g].index[m]]];
          b = b + masked_rhs(group[g]) * group[g].coeff[m];
        }
    if (!matrix) return;
    // The entries by their place in the system, so that each one meets
    // those before it in the lower triangle (a row has a few dozen entries:
    // sorted by insertion).
    // (The samples of one span name the same unknowns as the sample before
    // them: their order is the one found for it.)
    if (!(sorted_for_ == r.index)) {
      sorted_for_ = r.index;
      order_.resize(count);
      at_.resize(count);
      for (std::size_t m = 0; m < count; ++m) {
        const std::size_t place = position_[r.index[m]];
        std::size_t k = m;
        for (; k > 0 && at_[k - 1] > place; --k) {
          at_[k] = at_[k - 1];
          order_[k] = order_[k - 1];
        }
        at_[k] = place;
        order_[k] = m;
      }
    }
    // (Only the groups' own rows are read below.)
    for (std::size_t g = 0; g < rows; ++g) sorted_[g].resize(count);
    for (std::size_t m = 0; m < count; ++m)
      for (std::size_t g = 0; g < rows; ++g) sorted_[g][m] = group[g].coeff[order_[m]];
    const double* c0 = sorted_[0].data();
    const double* c1 = sorted_[1].data();
    const double* c2 = sorted_[2].data();
    // Rows of one group hold the same coordinates (`group_of`).
    for (int c = 0; c < count_; ++c) {
      if (count_ > 1 && !(r.mask & (1u << c))) continue;
      for (std::size_t m = 0; m < count; ++m) {
        const std::size_t a = at_[m];
        double* row = &values_[c][start_[a] - first_[a]];
        // Entries of one unknown named twice follow each other: both meet
        // each other.
        std::size_t end = m + 1;
        while (end < count && at_[end] == a) ++end;
        const double d0 = c0[m], d1 = rows >= 2 ? c1[m] : 0.0, d2 = rows >= 3 ? c2[m] : 0.0;
        if (rows == 1)
          for (std::size_t l = 0; l < end; ++l) row[at_[l]] += d0 * c0[l];
        else if (rows == 2)
          for (std::size_t l = 0; l < end; ++l) row[at_[l]] += d0 * c0[l] + d1 * c1[l];
        else
          for (std::size_t l = 0; l < end; ++l) row[at_[l]] += d0 * c0[l] + d1 * c1[l] + d2 * c2[l];
      }
    }
  }
  // Adds a row's part of the right-hand side.
  void add_rhs(const NetRow& r) {
    const Kor3dVector b = masked_rhs(r);
    const std::size_t count = r.index.size();
    for (std::size_t m = 0; m < count; ++m) {
      Kor3dVector& x = rhs_[position_[r.index[m]]];
      x = x + b * r.coeff[m];
    }
  }
  // The right-hand side of a row in the coordinates it holds.
  Kor3dVector masked_rhs(const NetRow& r) const {
    if (count_ == 1 || r.mask == 7u) return r.rhs;
    return Kor3dVector((r.mask & 1u) ? r.rhs.x() : 0.0, (r.mask & 2u) ? r.rhs.y() : 0.0,
                       (r.mask & 4u) ? r.rhs.z() : 0.0);
  }
  // The rows from `r` on (up to three) that share its unknowns and whether
  // their coefficients stay.
  static std::size_t group_of(const NetRow* r, const NetRow* end) {
    std::size_t count = 1;
    while (count < 3 && r + count != end && r[count].constant == r->constant && r[count].mask == r->mask &&
           r[count].index == r->index)
      ++count;
    return count;
  }
  // Adds the matrix of a smoothing row.
  void add_small(const NetSmallRow& r) {
    for (int c = 0; c < count_; ++c)
      for (std::size_t m = 0; m < r.count; ++m) {
        const std::size_t a = position_[r.index[m]];
        double* row = &values_[c][start_[a] - first_[a]];
        for (std::size_t l = 0; l < r.count; ++l) {
          const std::size_t b = position_[r.index[l]];
          if (b <= a) row[b] += r.coeff[m] * r.coeff[l];
        }
      }
  }
  template <class Rows>
  void add_rows(const Rows& rows) {
    for (const NetRow& r : rows) add(r, true, true);
  }
  // Keeps the present matrices as the part every round starts from.
  void keep_base() {
    for (int c = 0; c < count_; ++c) net_copy(base_[c], values_[c]);
    base_kept_ = false;
  }
  void start_rhs() { std::fill(rhs_.begin(), rhs_.end(), Kor3dVector()); }
  void start_from_base() {
    settle();
    for (int c = 0; c < count_; ++c) net_copy(values_[c], base_kept_ && memo_ ? memo_->base[c] : base_[c]);
    std::fill(rhs_.begin(), rhs_.end(), Kor3dVector());
  }
  void add_diagonal(double value) {
    for (int c = 0; c < count_; ++c)
      for (std::size_t k = 0; k < n_; ++k) at(c, k, k) += value;
  }
  double diagonal_mean() const {
    double sum = 0.0;
    for (int c = 0; c < count_; ++c)
      for (std::size_t k = 0; k < n_; ++k) sum += values_[c][start_[k + 1] - 1];
    return n_ ? sum / static_cast<double>(n_ * count_) : 0.0;
  }

  // Cholesky of the matrices (they become their factor); false where the
  // system is not definite.
  bool factor() {
    // A pass that tries one solve and then another on the same surfaces
    // assembles the same matrix again (the tries alternate): the factors of
    // the last matrices met (per thread) are taken again where the matrix is
    // the same bit for bit. A factor goes to its entry when this system's
    // matrices are made anew (until then this system holds it: no copy).
    NetFactored* entries = net_factored();
    NetFactored* oldest = nullptr;
    for (std::size_t f = 0; f < kNetFactored; ++f) {
      NetFactored& e = entries[f];
      if (e.lent) continue;
      if (e.holds(n_, count_, first_, sparse_.get(), values_)) {
        e.used = ++net_factored_clock();
        lend(e);
        return true;
      }
      if (!oldest || e.used < oldest->used) oldest = &e;
    }
    // The factor is made next to the matrices, which the entry then keeps
    // (no copy).
    std::vector<double>(&factor)[3] = net_factor_storage();
    if (!factor_into(factor)) return false;
    // (Every entry held by a system solving within a solve: nothing kept.)
    if (!oldest) {
      for (int c = 0; c < count_; ++c) values_[c].swap(factor[c]);
      return true;
    }
    NetFactored& kept = *oldest;
    kept.count = count_;
    kept.first = first_;
    kept.sparse = sparse_;
    for (int c = 0; c < count_; ++c) {
      kept.matrix[c].swap(values_[c]);
      values_[c].swap(factor[c]);
    }
    kept.n = n_;
    kept.used = ++net_factored_clock();
    // The factor in this system's matrices is the entry's (settle() hands
    // it over).
    for (std::vector<double>& f : kept.factor) f.clear();
    kept.lent = true;
    lent_ = &kept;
    return true;
  }
  // Takes the factor of entry e into this system's matrices (swapped: the
  // entry holds this system's former storage until settle()). While an entry
  // is lent, its factor is in the matrices of the system that holds it.
  void lend(NetFactored& e) {
    for (int c = 0; c < count_; ++c) values_[c].swap(e.factor[c]);
    e.lent = true;
    lent_ = &e;
  }
  // Gives the factor taken by lend back to its entry.
  void settle() {
    if (!lent_) return;
    for (int c = 0; c < count_; ++c) values_[c].swap(lent_->factor[c]);
    lent_->lent = false;
    lent_ = nullptr;
  }
  // The factor of the matrices into `factor` (the matrices stay as they
  // are).
  bool factor_into(std::vector<double> (&factor)[3]) {
    if (sparse_) {
      for (int c = 0; c < count_; ++c) {
        net_room(factor[c], sparse_->factor.factor_size());
        if (!sparse_->factor.factor(values_[c].data(), sparse_->at, factor[c])) return false;
      }
      return true;
    }
#ifdef NET_WIDE_LANES
    if (net_wide_lanes()) return factor_into_wide(factor);
#endif
    return factor_blocks<2>(factor);
  }
#ifdef NET_WIDE_LANES
  __attribute__((target("avx"), flatten)) bool factor_into_wide(std::vector<double> (&factor)[3]) {
    return factor_blocks<4>(factor);
  }
#endif
  // The factor block by block of rows. Entry (i, j) below the diagonal,
  // j in the block of columns starting at c0, is made of its products up to
  // c0 (from the later of the two rows' firsts: net_quad's sums) and then of
  // those from c0 to j - 1 one after the other; the columns of a block's
  // first that come before a whole block take their products one after the
  // other from the block's first on.
  template <int W>
  bool factor_blocks(std::vector<double> (&factor)[3]) {
    // The diagonal's inverses: a product instead of a division per entry.
    inverse_.assign(n_, 0.0);
    for (int c = 0; c < count_; ++c) {
      // (The tiles read past their ends into values never taken: the
      // storage runs as far as the matrices'.)
      net_room(factor[c], values_[c].size());
      factor[c].resize(values_[c].size());
      const double* a = values_[c].data();
      double* l = factor[c].data();
      // Entry (i, k) is at row(i) + k.
      const auto row = [&](std::size_t i) { return start_[i] - first_[i]; };
      // Entry (i, j) from what is left of its sum after the products before
      // `from`: the products from there to j - 1 one after the other.
      const auto finish = [&](std::size_t i, std::size_t j, std::size_t from, double sum) {
        double* ri = l + row(i);
        const double* rj = l + row(j);
        for (std::size_t k = from; k < j; ++k) sum -= ri[k] * rj[k];
        if (j == i) {
          if (!(sum > 0.0) || !std::isfinite(sum)) return false;
          ri[i] = std::sqrt(sum);
          inverse_[i] = 1.0 / ri[i];
        } else {
          ri[j] = sum * inverse_[j];
        }
        return true;
      };
      for (std::size_t i0 = 0; i0 < n_; i0 += kNetBlock) {
        const std::size_t rows = std::min(kNetBlock, n_ - i0);
        const std::size_t f = first_[i0];
        const std::size_t whole = std::min(i0, (f + kNetBlock - 1) / kNetBlock * kNetBlock);
        for (std::size_t j = f; j < whole; ++j)
          for (std::size_t r = 0; r < rows; ++r)
            if (!finish(i0 + r, j, f, a[row(i0 + r) + j])) return false;
        // The whole blocks of columns before the block's own, then its own
        // (the products up to i0 first, then its rows in turn).
        for (std::size_t c0 = whole; c0 <= i0; c0 += kNetBlock) {
          const std::size_t from = std::max(f, first_[c0]);
          const std::size_t count = c0 - from;
          const std::size_t columns = c0 < i0 ? kNetBlock : rows;
          double sums[4][4];
          if (rows == kNetBlock && columns == kNetBlock) {
            const double* ri[4];
            for (std::size_t r = 0; r < 4; ++r) ri[r] = l + row(i0 + r) + from;
            double half[4][2];
            for (std::size_t q = 0; q < 4; q += 2) {
              net_tile<W>(ri, l + row(c0 + q) + from, l + row(c0 + q + 1) + from, count, half);
              for (std::size_t r = 0; r < 4; ++r) {
                sums[r][q] = half[r][0];
                sums[r][q + 1] = half[r][1];
              }
            }
          } else {
            for (std::size_t r = 0; r < rows; ++r)
              for (std::size_t q = 0; q < columns; ++q)
                sums[r][q] = net_quad(l + row(i0 + r) + from, l + row(c0 + q) + from, count);
          }
          if (rows == kNetBlock && c0 < i0) {
            // (finish's operations, the four rows side by side.)
            const double* b1 = l + row(c0 + 1);
            const double* b2 = l + row(c0 + 2);
            const double* b3 = l + row(c0 + 3);
            const double t10 = b1[c0], t20 = b2[c0], t21 = b2[c0 + 1], t30 = b3[c0], t31 = b3[c0 + 1], t32 = b3[c0 + 2];
            const double v0 = inverse_[c0], v1 = inverse_[c0 + 1], v2 = inverse_[c0 + 2], v3 = inverse_[c0 + 3];
            for (std::size_t r = 0; r < 4; ++r) {
              double* x = l + row(i0 + r) + c0;
              const double* y = a + row(i0 + r) + c0;
              const double x0 = (y[0] - sums[r][0]) * v0;
              const double x1 = ((y[1] - sums[r][1]) - x0 * t10) * v1;
              const double x2 = (((y[2] - sums[r][2]) - x0 * t20) - x1 * t21) * v2;
              const double x3 = ((((y[3] - sums[r][3]) - x0 * t30) - x1 * t31) - x2 * t32) * v3;
              x[0] = x0;
              x[1] = x1;
              x[2] = x2;
              x[3] = x3;
            }
            continue;
          }
          for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t q = 0; q < columns && c0 + q <= i0 + r; ++q) {
              const std::size_t i = i0 + r, j = c0 + q;
              if (!finish(i, j, c0, a[row(i) + j] - sums[r][q])) return false;
            }
        }
      }
    }
    return true;
  }
  // The forward and back substitution of the three coordinates x0, x1, x2
  // with the one factor.
  template <int W>
  void substitute(double* x0, double* x1, double* x2) const {
    using Lanes = typename NetDotSums<W>::Lanes;
    const double* values = values_[0].data();
    for (std::size_t i = 0; i < n_; ++i) {
      const double* row = values + (start_[i] - first_[i]);
      // Per coordinate a dot product in independent sums.
      const std::size_t f = first_[i], count = i - f;
      double d0 = 0.0, d1 = 0.0, d2 = 0.0;
      net_dot3<W>(row + f, x0 + f, x1 + f, x2 + f, count, d0, d1, d2);
      const double s0 = x0[i] - d0;
      const double s1 = x1[i] - d1;
      const double s2 = x2[i] - d2;
      const double inverse = 1.0 / row[i];
      x0[i] = s0 * inverse;
      x1[i] = s1 * inverse;
      x2[i] = s2 * inverse;
    }
    for (std::size_t i = n_; i-- > 0;) {
      const double* row = values + (start_[i] - first_[i]);
      const double inverse = 1.0 / row[i];
      const double y0 = x0[i] * inverse, y1 = x1[i] * inverse, y2 = x2[i] * inverse;
      x0[i] = y0;
      x1[i] = y1;
      x2[i] = y2;
      // (W at a time: the same operations per entry.)
      Lanes p0, p1, p2;
      for (int l = 0; l < W; ++l) {
        p0[l] = y0;
        p1[l] = y1;
        p2[l] = y2;
      }
      std::size_t k = first_[i];
      for (; k + W <= i; k += W) {
        Lanes a, v0, v1, v2;
        std::memcpy(&a, row + k, sizeof a);
        std::memcpy(&v0, x0 + k, sizeof v0);
        std::memcpy(&v1, x1 + k, sizeof v1);
        std::memcpy(&v2, x2 + k, sizeof v2);
        v0 = v0 - p0 * a;
        v1 = v1 - p1 * a;
        v2 = v2 - p2 * a;
        std::memcpy(x0 + k, &v0, sizeof v0);
        std::memcpy(x1 + k, &v1, sizeof v1);
        std::memcpy(x2 + k, &v2, sizeof v2);
      }
      for (; k < i; ++k) {
        const double a = row[k];
        x0[k] = x0[k] - y0 * a;
        x1[k] = x1[k] - y1 * a;
        x2[k] = x2[k] - y2 * a;
      }
    }
  }
#ifdef NET_WIDE_LANES
  __attribute__((target("avx"), flatten)) void substitute_wide(double* x0, double* x1, double* x2) const {
    substitute<4>(x0, x1, x2);
  }
#endif

  // The solution per unknown (in the callers' numbering).
  std::vector<Kor3dVector> solve() {
    std::vector<Kor3dVector> y;
    if (sparse_) {
      std::vector<double> part(3 * n_);
      double* x[3] = {part.data(), part.data() + n_, part.data() + 2 * n_};
      for (std::size_t i = 0; i < n_; ++i)
        for (int c = 0; c < 3; ++c) x[c][i] = rhs_[i][static_cast<std::size_t>(c)];
      if (count_ == 1) {
        sparse_->factor.solve(values_[0], x, 3);
      } else {
        for (int c = 0; c < 3; ++c) sparse_->factor.solve(values_[c], x + c, 1);
      }
      y.resize(n_);
      for (std::size_t i = 0; i < n_; ++i) y[i] = Kor3dVector(x[0][i], x[1][i], x[2][i]);
    } else if (count_ == 1) {
      // The coordinates in arrays of their own: the inner loops then run over
      // contiguous values (the same operations in the same order per
      // coordinate).
      // (net_dot reads up to seven values past its end: the arrays run that
      // far, as the factor does.)
      std::vector<double> part(3 * n_ + kNetDotPad);
      double* x0 = part.data();
      double* x1 = x0 + n_;
      double* x2 = x1 + n_;
      for (std::size_t i = 0; i < n_; ++i) {
        x0[i] = rhs_[i].x();
        x1[i] = rhs_[i].y();
        x2[i] = rhs_[i].z();
      }
#ifdef NET_WIDE_LANES
      if (net_wide_lanes())
        substitute_wide(x0, x1, x2);
      else
#endif
        substitute<2>(x0, x1, x2);
      y.resize(n_);
      for (std::size_t i = 0; i < n_; ++i) y[i] = Kor3dVector(x0[i], x1[i], x2[i]);
    } else {
      std::vector<double> part[3];
      for (int c = 0; c < 3; ++c) {
        std::vector<double>& x = part[c];
        x.resize(n_);
        for (std::size_t i = 0; i < n_; ++i) x[i] = rhs_[i][static_cast<std::size_t>(c)];
        for (std::size_t i = 0; i < n_; ++i) {
          double s = x[i];
          for (std::size_t k = first_[i]; k < i; ++k) s -= x[k] * at(c, i, k);
          x[i] = s / at(c, i, i);
        }
        for (std::size_t i = n_; i-- > 0;) {
          x[i] /= at(c, i, i);
          for (std::size_t k = first_[i]; k < i; ++k) x[k] -= x[i] * at(c, i, k);
        }
      }
      y.resize(n_);
      for (std::size_t i = 0; i < n_; ++i) y[i] = Kor3dVector(part[0][i], part[1][i], part[2][i]);
    }
    std::vector<Kor3dVector> out(n_);
    for (std::size_t v = 0; v < n_; ++v) out[v] = y[position_[v]];
    return out;
  }

 private:
  double& at(int c, std::size_t i, std::size_t j) {
    return values_[c][start_[i] + (j - first_[i])];
  }
  // The layouts of the last patterns met (and the base matrices made on
  // them), the most recent first.
  struct Memo {
    std::vector<std::uint32_t> key;
    std::vector<std::size_t> position, first, start;
    std::shared_ptr<const NetSparse> sparse;
    std::vector<double> base_key;
    int base_count = 0;
    std::vector<double> base[3];
  };
  static constexpr std::size_t kMemos = 4;
  static std::vector<Memo>& net_memos() {
    thread_local std::vector<Memo> memos;
    return memos;
  }
  // This system's pattern among them (until the next layout on this thread).
  Memo* memo_ = nullptr;
  // Whether the base is the one kept with memo_.
  bool base_kept_ = false;
  // The entry whose factor this system's matrices hold (lend).
  NetFactored* lent_ = nullptr;
  static std::vector<double> (&net_factor_storage())[3] {
    thread_local std::vector<double> storage[3];
    return storage;
  }
  static std::vector<double> (&spare())[6] {
    thread_local std::vector<double> storage[6];
    return storage;
  }
  std::size_t n_;
  int count_;
  std::vector<std::size_t> position_, first_, start_;
  // The sparse factor's pattern where it does much less work than the
  // envelope's (none: the envelope factor).
  std::shared_ptr<const NetSparse> sparse_;
  std::vector<double> values_[3], base_[3], inverse_;
  std::vector<Kor3dVector> rhs_;
  // A row's places and coefficients in the system's order, kept for their
  // storage.
  std::vector<std::size_t> at_, order_, sorted_for_;
  std::vector<double> sorted_[3];
};

bool net_plain_spline(const KorCgSplineSurface* s) {
  return s && !s->is_rational() && s->basis_u().is_clamped() && s->basis_v().is_clamped() &&
         s->n_control_points_u() >= 2 && s->n_control_points_v() >= 2;
}

// The along parameter of a side at uv (1 and 3 run along u).
double net_along(KorDM::SrfEdgeInfo info, const KorUVPar& uv) {
  return (info == 1 || info == 3) ? uv.u() : uv.v();
}

// The uv of a natural side at its along parameter t.
KorUVPar net_side_uv(const KorCgSurface& s, KorDM::SrfEdgeInfo info, double t) {
  switch (info) {
    case 1:
      return KorUVPar(t, s.uv_min().v());
    case 2:
      return KorUVPar(s.uv_max().u(), t);
    case 3:
      return KorUVPar(t, s.uv_max().v());
    default:
      return KorUVPar(s.uv_min().u(), t);
  }
}

// The along parameters of both sides at the record's first and last sample
// (the edge's ends).
bool net_edge_ends(const NetEdge& e, double t1[2], double t2[2]) {
  const KorArray<KorDMSrfContSingleData*>& samples = e.record->data.samples;
  if (samples.size() < 2) return false;
  const KorDMSrfContSingleData* ends[2] = {samples[0], samples.last()};
  for (int k = 0; k < 2; ++k) {
    if (!ends[k] || !ends[k]->par1 || !ends[k]->par2) return false;
    const KorUVPar a = (e.swapped ? ends[k]->par2 : ends[k]->par1)->get_uv();
    const KorUVPar b = (e.swapped ? ends[k]->par1 : ends[k]->par2)->get_uv();
    t1[k] = net_along(e.side[0].info, a);
    t2[k] = net_along(e.side[1].info, b);
  }
  return t1[0] != t1[1] && t2[0] != t2[1];
}

// The samples of an edge: `count` pairs spaced along it (closer towards its
// ends) and three in every span of either side's basis, side 2's parameter
// mapped affinely from side 1's by the edge's ends (sides of one edge run
// alike; a pairing taken from the surfaces' closest points would follow
// whatever gap the change opened). A sample met more than once (the sides'
// spans coincide) is listed once with the number of times in `repeats`.
void net_samples(const NetEdge& e, const KorCgSurface& A, const KorCgSurface& B, std::size_t count,
                 std::vector<KorUVPar>& uv1, std::vector<KorUVPar>& uv2, std::vector<int>& repeats) {
  double t1[2], t2[2];
  if (!net_edge_ends(e, t1, t2)) return;
  std::vector<double> fractions;
  for (std::size_t k = 0; k < count; ++k)
    fractions.push_back(0.5 - 0.5 * std::cos(M_PI * static_cast<double>(k) / static_cast<double>(count - 1)));
  // Every span of either side's basis along the edge gets samples of its
  // own: a short span between close breakpoints is otherwise free to bend.
  for (int k = 0; k < 2; ++k) {
    const auto* spline = dynamic_cast<const KorCgSplineSurface*>(k == 0 ? &A : &B);
    if (!spline) continue;
    const KorDM::SrfEdgeInfo info = e.side[k].info;
    const KorSbQrtBSpline& basis = (info == 1 || info == 3) ? spline->basis_u() : spline->basis_v();
    const double* t = k == 0 ? t1 : t2;
    for (std::size_t i = 0; i + 1 < basis.n_bp(); ++i)
      for (double at : {0.25, 0.5, 0.75}) {
        const double x = basis.bp_val(i) + at * (basis.bp_val(i + 1) - basis.bp_val(i));
        const double f = (x - t[0]) / (t[1] - t[0]);
        if (f > 0.0 && f < 1.0) fractions.push_back(f);
      }
    // A breakpoint where the side is less smooth than the levels the edge
    // holds (a knot made to follow a kink of the other side) lets the side's
    // curvature (or tangent) across the edge jump there: the samples inside
    // the spans leave the spans' ends free, and the edge came off its levels
    // several times over right at such a knot. Samples just inside the spans
    // on either side hold both ends.
    const int levels = e.cur ? 2 : e.tan ? 1 : 0;
    for (std::size_t i = 1; i + 1 < basis.n_bp(); ++i) {
      if (basis.degree() - basis.bp_mult(i) >= levels) continue;
      const double at = basis.bp_val(i);
      for (const double x :
           {at - kNetKnotSide * (at - basis.bp_val(i - 1)), at + kNetKnotSide * (basis.bp_val(i + 1) - at)}) {
        const double f = (x - t[0]) / (t[1] - t[0]);
        if (f > 0.0 && f < 1.0) fractions.push_back(f);
      }
    }
  }
  std::sort(fractions.begin(), fractions.end());
  for (std::size_t k = 0; k < fractions.size(); ++k) {
    const double f = fractions[k];
    if (k > 0 && f == fractions[k - 1]) {
      ++repeats.back();
      continue;
    }
    repeats.push_back(1);
    uv1.push_back(net_side_uv(A, e.side[0].info, t1[0] + f * (t1[1] - t1[0])));
    uv2.push_back(net_side_uv(B, e.side[1].info, t2[0] + f * (t2[1] - t2[0])));
  }
}

// Least-squares x, y of v = x e + y f.
void net_fit2(const Kor3dVector& v, const Kor3dVector& e, const Kor3dVector& f, double& x, double& y) {
  const double ee = e % e, ef = e % f, ff = f % f, ve = v % e, vf = v % f;
  const double det = ee * ff - ef * ef;
  if (!(std::fabs(det) > 1e-300)) {
    x = y = 0.0;
    return;
  }
  x = (ve * ff - vf * ef) / det;
  y = (vf * ee - ve * ef) / det;
}

// The rows of one edge at the present surfaces.
// What an edge's rows need that stays the same from round to round: the
// sample pairs, the movable sides' stencils, the holding sides' jets.
struct NetEdgeCache {
  // The movable sides' stencils, one after the other (sample s from
  // offset[k][s] to offset[k][s + 1]).
  std::vector<NetStencilEntry> entries[2];
  std::vector<std::size_t> offset[2];
  NetStencilView stencil(int k, std::size_t s) const {
    const NetStencilEntry* base = entries[k].data();
    return {base + offset[k][s], base + offset[k][s + 1]};
  }
  std::vector<NetJet> fixed[2];
  std::size_t samples = 0;
  double h = 0.0, weight = 0.0;
  // Per sample the factor of its rows: the root of the times it is met.
  std::vector<double> scale;
  // The largest normal curvature across the edge at its samples (both
  // sides), and the factor of its curvature rows.
  double curvature = 0.0, curvature_factor = 1.0;
};

// The normal curvature of a side across its edge (perpendicular to the edge
// in the tangent plane) from its jet.
double net_cross_curvature(const NetJet& j) {
  Kor3dVector n = j.d[1] * j.d[2];
  if (!n.normalize()) return 0.0;
  const Kor3dVector t = n * j.d[2];
  // t = x c + y a.
  double x = 0.0, y = 0.0;
  net_fit2(t, j.d[1], j.d[2], x, y);
  const Kor3dVector first = j.d[1] * x + j.d[2] * y;
  const double length = first % first;
  if (!(length > 0.0)) return 0.0;
  return ((j.d[3] * (x * x) + j.d[4] * (2.0 * x * y) + j.d[5] * (y * y)) % n) / length;
}

// The curvature rows of every edge in units of its own target: a curvature
// difference is held to a share of the largest curvature across its edge, so
// an edge that is nearly flat across (while its neighbours curve) needs its
// rows met far more closely than the others. Its rows weigh the more, by the
// ratio of the edges' typical curvature to its own (up to
// kNetCurvatureBoost); the others keep their weights.
void net_curvature_factors(const std::vector<NetEdge>& edges, std::vector<NetEdgeCache>& caches) {
  std::vector<double> all;
  for (std::size_t k = 0; k < edges.size(); ++k)
    if (edges[k].cur && caches[k].curvature > 0.0) all.push_back(caches[k].curvature);
  if (all.size() < 2) return;
  std::nth_element(all.begin(), all.begin() + static_cast<long>(all.size() / 2), all.end());
  const double typical = all[all.size() / 2];
  for (std::size_t k = 0; k < edges.size(); ++k) {
    // Only an edge along a surface that holds: a seam between two moving
    // nets is free to turn, and more weight on its rows only stiffens it.
    if (!edges[k].cur || (edges[k].side[0].net >= 0) == (edges[k].side[1].net >= 0)) continue;
    const double own = std::max(caches[k].curvature, typical / kNetCurvatureBoost);
    caches[k].curvature_factor = std::max(1.0, typical / own);
  }
}

// The parametric step between the first rows of control points across a
// side of `s` along u (along v where `along_u` is false), `across` rows
// spread evenly over the range across: the unit the derivative rows take.
double net_cross_step(const KorCgSurface& s, bool along_u, std::size_t across) {
  const double range = along_u ? s.uv_max().v() - s.uv_min().v() : s.uv_max().u() - s.uv_min().u();
  return range / static_cast<double>(std::max<std::size_t>(across, 2) - 1);
}

NetEdgeCache net_edge_cache(const NetEdge& e, const std::vector<NetSurface>& nets) {
  NetEdgeCache cache;
  const KorCgSurface* surface[2];
  for (int k = 0; k < 2; ++k) surface[k] = e.side[k].net >= 0 ? nets[e.side[k].net].surface : e.side[k].surface;
  std::size_t least = 8;
  for (const NetSide& s : e.side)
    if (s.net >= 0) {
      const NetSurface& n = nets[s.net];
      least = std::max(least, kNetSamplesPerCoefficient * ((s.info == 1 || s.info == 3) ? n.nu : n.nv));
    }
  std::vector<KorUVPar> uv[2];
  std::vector<int> repeats;
  net_samples(e, *surface[0], *surface[1], least, uv[0], uv[1], repeats);
  cache.samples = uv[0].size();
  std::size_t met = 0;
  for (int r : repeats) {
    met += static_cast<std::size_t>(r);
    cache.scale.push_back(r == 1 ? 1.0 : std::sqrt(static_cast<double>(r)));
  }
  for (int k = 0; k < 2; ++k) {
    // (The jets of a side are summed from the bases its stencils take.)
    const KorSbQrt2Spline* summed = net_summed_spline(*surface[k]);
    NetBasisAt bu_at, bv_at;
    std::vector<NetJet> moving;
    if (e.side[k].net >= 0) {
      const NetSurface& n = nets[e.side[k].net];
      cache.entries[k].reserve(uv[k].size() * static_cast<std::size_t>((n.surface->basis_u().degree() + 1) *
                                                                       (n.surface->basis_v().degree() + 1)));
      cache.offset[k].push_back(0);
      for (const KorUVPar& p : uv[k]) {
        net_stencil_into(n, e.side[k].info, p, bu_at, bv_at, cache.entries[k]);
        cache.offset[k].push_back(cache.entries[k].size());
        if (e.cur) moving.push_back(net_jet_at(*surface[k], summed, e.side[k].info, p, bu_at, bv_at));
      }
    } else {
      for (const KorUVPar& p : uv[k])
        cache.fixed[k].push_back(net_jet_at(*surface[k], summed, e.side[k].info, p, bu_at, bv_at));
    }
    if (e.cur) {
      for (std::size_t i = 0; i < uv[k].size(); ++i) {
        const NetJet& j = e.side[k].net >= 0 ? moving[i] : cache.fixed[k][i];
        cache.curvature = std::max(cache.curvature, std::fabs(net_cross_curvature(j)));
      }
    }
  }
  // Cross steps of side A's first rows, for the units of the derivative rows.
  const NetSide& sa = e.side[0];
  const bool along_u = sa.info == 1 || sa.info == 3;
  std::size_t n = 8;
  if (sa.net >= 0) n = along_u ? nets[sa.net].nv : nets[sa.net].nu;
  cache.h = net_cross_step(*surface[0], along_u, n);
  cache.weight = 1.0 / std::sqrt(static_cast<double>(std::max<std::size_t>(met, 1)));
  return cache;
}

// The rows of one edge at the present nets (`points`: each net's control
// points at i * nv + j).
void net_edge_rows(std::size_t edge, const NetEdge& e, const NetEdgeCache& cache,
                   const std::vector<std::vector<Kor3dVector>>& points, NetRows& rows) {
  const NetSide& sa = e.side[0];
  const NetSide& sb = e.side[1];
  const double h = cache.h;
  const bool shared = sa.net >= 0 && sa.net == sb.net;
  // The derivative rows' coefficients follow the fitted relation only where
  // side B moves.
  const bool fixed_relation = sb.net < 0;
  const auto push = [&](NetRow& row) {
    if (row.index.empty()) {
      rows.drop_last();
      return;
    }
    if (shared) net_compact(row);
  };
  // The rows of one sample and level are named by the edge, the sample and
  // the level (none on an edge whose sides are one net: its rows are
  // compacted).
  const auto tag = [&](std::size_t k, std::size_t level) {
    return shared ? std::size_t(0) : ((edge + 1) << 40) | (k << 2) | level;
  };
  bool kept = false;
  for (std::size_t k = 0; k < cache.samples; ++k) {
    const double weight = cache.weight * cache.scale[k];
    // Side A's rows read its point, cross derivative and second cross
    // derivative only.
    const NetJet ja = sa.net >= 0 ? net_stencil_jet(cache.stencil(0, k), points[sa.net], 0b1011u) : cache.fixed[0][k];
    const NetJet jb = sb.net >= 0 ? net_stencil_jet(cache.stencil(1, k), points[sb.net]) : cache.fixed[1][k];
    if (e.pos) {
      const double wp = weight * kNetPositionWeight;
      NetRow& row = rows.again(true, tag(k, 0), kept);
      if (!kept) {
        if (sa.net >= 0) net_add(row, cache.stencil(0, k), 0, wp);
        if (sb.net >= 0) net_add(row, cache.stencil(1, k), 0, -wp);
      }
      row.rhs = (jb.d[0] - ja.d[0]) * wp;
      push(row);
    }
    double p = 0.0, q = 0.0;
    net_fit2(ja.d[1], jb.d[1], jb.d[2], p, q);
    if (e.tan) {
      const double s = weight * h;
      NetRow& row = rows.again(fixed_relation, tag(k, 1), kept);
      const double f[6] = {0.0, -p * s, -q * s, 0.0, 0.0, 0.0};
      if (!kept) {
        if (sa.net >= 0) net_add(row, cache.stencil(0, k), 1, s);
        if (sb.net >= 0) net_add_combined(row, cache.stencil(1, k), f);
      } else if (!fixed_relation) {
        std::size_t at = 0;
        if (sa.net >= 0) net_set(row, at, cache.stencil(0, k), 1, s);
        if (sb.net >= 0) net_set_combined(row, at, cache.stencil(1, k), f);
      }
      row.rhs = (ja.d[1] - jb.d[1] * p - jb.d[2] * q) * (-s);
      push(row);
    }
    if (e.cur) {
      const Kor3dVector known = jb.d[3] * (p * p) + jb.d[4] * (2.0 * p * q) + jb.d[5] * (q * q);
      double r = 0.0, w = 0.0;
      net_fit2(ja.d[3] - known, jb.d[1], jb.d[2], r, w);
      const double s = weight * h * h * cache.curvature_factor;
      NetRow& row = rows.again(fixed_relation, tag(k, 2), kept);
      const double f[6] = {0.0, -r * s, -w * s, -p * p * s, -2.0 * p * q * s, -q * q * s};
      if (!kept) {
        if (sa.net >= 0) net_add(row, cache.stencil(0, k), 3, s);
        if (sb.net >= 0) net_add_combined(row, cache.stencil(1, k), f);
      } else if (!fixed_relation) {
        std::size_t at = 0;
        if (sa.net >= 0) net_set(row, at, cache.stencil(0, k), 3, s);
        if (sb.net >= 0) net_set_combined(row, at, cache.stencil(1, k), f);
      }
      row.rhs = (ja.d[3] - known - jb.d[1] * r - jb.d[2] * w) * (-s);
      push(row);
    }
  }
}

// The parameters t0..t1 along one side of a net at which its rows are
// written (evenly, and one in every quarter of each span of the side's
// basis), and the cross step of the net's first rows there.
std::vector<double> net_side_params(const NetSurface& n, KorDM::SrfEdgeInfo info, double t0, double t1, double& h) {
  const bool along_u = info == 1 || info == 3;
  const KorSbQrtBSpline& basis = along_u ? n.surface->basis_u() : n.surface->basis_v();
  std::vector<double> ts;
  const std::size_t count = std::max<std::size_t>(8, kNetSamplesPerCoefficient * basis.n_coeff());
  for (std::size_t k = 0; k < count; ++k)
    ts.push_back(t0 + (t1 - t0) * static_cast<double>(k) / static_cast<double>(count - 1));
  const double lo = std::min(t0, t1), hi = std::max(t0, t1);
  for (std::size_t i = 0; i + 1 < basis.n_bp(); ++i)
    for (double at : {0.25, 0.5, 0.75}) {
      const double x = basis.bp_val(i) + at * (basis.bp_val(i + 1) - basis.bp_val(i));
      if (x > lo && x < hi) ts.push_back(x);
    }
  h = net_cross_step(*n.surface, along_u, along_u ? n.nv : n.nu);
  return ts;
}

// The rows that keep a held side's levels where they are.
void net_hold_rows(const NetHold& hold, const std::vector<NetSurface>& nets, std::vector<NetRow>& rows) {
  const NetSurface& n = nets[hold.net];
  double h = 0.0;
  const std::vector<double> ts = net_side_params(n, hold.info, hold.t0, hold.t1, h);
  const double weight = 1.0 / std::sqrt(static_cast<double>(ts.size()));
  const int quantity[3] = {0, 1, 3};
  const double scale[3] = {kNetPositionWeight, h, h * h};
  for (double t : ts) {
    const NetStencil st = net_stencil(n, hold.info, net_side_uv(*n.surface, hold.info, t));
    for (int l = 0; l < 3; ++l) {
      if (!hold.level[l]) continue;
      NetRow row;
      net_add(row, st, quantity[l], weight * scale[l]);
      net_compact(row);
      rows.push_back(std::move(row));
    }
  }
}

// The rows of a side on a symmetry plane at the present net.
void net_plane_rows(const NetPlane& plane, const std::vector<NetSurface>& nets,
                    const std::vector<std::vector<Kor3dVector>>& points, NetRows& rows) {
  const NetSurface& n = nets[plane.net];
  double h = 0.0;
  const std::vector<double> ts = net_side_params(n, plane.info, plane.t0, plane.t1, h);
  const double weight = 1.0 / std::sqrt(static_cast<double>(ts.size()));
  const Kor3dVector o = plane.origin - Kor3dPoint();
  for (double t : ts) {
    const NetStencil st = net_stencil(n, plane.info, net_side_uv(*n.surface, plane.info, t));
    const NetJet j = net_stencil_jet(st, points[plane.net]);
    // In the solve's frame the position row holds the coordinate across the
    // plane only (the side may slide in the plane) and the tangent row those
    // in the plane only (the cross derivative may take any part across it).
    const unsigned across = plane.axis >= 0 ? 1u << plane.axis : 7u;
    {
      NetRow& row = rows.next(true);
      const double wp = weight * kNetPositionWeight;
      net_add(row, st, 0, wp);
      row.rhs = plane.normal * (-((j.d[0] - o) % plane.normal) * wp);
      row.mask = across;
      if (row.index.empty()) rows.drop_last();
    }
    if (plane.tan) {
      double lambda = 0.0, q = 0.0;
      net_fit2(j.d[1], plane.normal, j.d[2], lambda, q);
      const double f[6] = {0.0, weight * h, -q * weight * h, 0.0, 0.0, 0.0};
      NetRow& row = rows.next(false);
      net_add_combined(row, st, f);
      row.rhs = (j.d[1] - plane.normal * lambda - j.d[2] * q) * (-weight * h);
      row.mask = plane.axis >= 0 ? 7u & ~across : 7u;
      if (row.index.empty()) rows.drop_last();
    }
  }
}

// The rows of a corner that lies inside a side of a net: its point there
// onto the corner's point and its derivatives there into the corner's
// tangent plane (each displaced by its part along the normal), weighted to
// outweigh the edges' rows.
void net_corner_point_rows(const kor_topo_detail::SrfNetworkCornerPoint& c, const std::vector<NetSurface>& nets,
                           const std::vector<std::vector<Kor3dVector>>& points, NetRows& rows) {
  int k = -1;
  for (std::size_t m = 0; m < nets.size(); ++m)
    if (nets[m].object == c.object && nets[m].movable) k = static_cast<int>(m);
  if (k < 0) return;
  const NetSurface& n = nets[static_cast<std::size_t>(k)];
  const NetStencil st = net_stencil(n, 1, c.uv);
  const NetJet j = net_stencil_jet(st, points[static_cast<std::size_t>(k)]);
  const double hu = (n.surface->uv_max().u() - n.surface->uv_min().u()) / static_cast<double>(n.nu - 1);
  const double hv = (n.surface->uv_max().v() - n.surface->uv_min().v()) / static_cast<double>(n.nv - 1);
  {
    NetRow& row = rows.next(false);
    const double w = kNetCornerWeight * kNetPositionWeight;
    net_add(row, st, 0, w);
    row.rhs = ((c.point - Kor3dPoint()) - j.d[0]) * w;
    net_compact(row);
    if (row.index.empty()) rows.drop_last();
  }
  if (!c.tangent) return;
  // With side 1's directions, quantity 1 is the v derivative, 2 the u one.
  for (int q = 1; q <= 2; ++q) {
    NetRow& row = rows.next(false);
    const double w = kNetCornerWeight * (q == 1 ? hv : hu);
    net_add(row, st, q, w);
    row.rhs = c.normal * (-(j.d[q] % c.normal) * w);
    net_compact(row);
    if (row.index.empty()) rows.drop_last();
  }
}

// Second differences of a net's displacement along u, along v and across.
void net_smoothing_rows(const NetSurface& n, double weight, std::vector<NetSmallRow>& rows) {
  const auto id = [&](std::size_t i, std::size_t j) { return n.at(i, j); };
  const auto add = [&](std::initializer_list<long> index, std::initializer_list<double> coeff) {
    NetSmallRow row;
    const double* c = coeff.begin();
    for (long u : index) {
      if (u >= 0) {
        row.index[row.count] = static_cast<std::size_t>(u);
        row.coeff[row.count++] = *c * weight;
      }
      ++c;
    }
    if (row.count > 0) rows.push_back(row);
  };
  for (std::size_t i = 0; i < n.nu; ++i)
    for (std::size_t j = 0; j < n.nv; ++j) {
      if (i + 2 < n.nu) add({id(i, j), id(i + 1, j), id(i + 2, j)}, {1.0, -2.0, 1.0});
      if (j + 2 < n.nv) add({id(i, j), id(i, j + 1), id(i, j + 2)}, {1.0, -2.0, 1.0});
      if (i + 1 < n.nu && j + 1 < n.nv)
        add({id(i, j), id(i + 1, j), id(i, j + 1), id(i + 1, j + 1)}, {M_SQRT2, -M_SQRT2, -M_SQRT2, M_SQRT2});
    }
}

// The Greville abscissae of a basis, mapped onto 0..1.
std::vector<double> net_greville(const KorSbQrtBSpline& b) {
  const std::size_t n = b.n_coeff();
  const int p = b.degree();
  const double* t = b.knots();
  const double t0 = b.start_param(), range = std::max(b.end_param() - b.start_param(), 1e-300);
  std::vector<double> g(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= p; ++k) sum += t[i + static_cast<std::size_t>(k)];
    g[i] = p > 0 ? (sum / p - t0) / range : (static_cast<double>(i) + 0.5) / static_cast<double>(n);
  }
  return g;
}

// First differences of a net's displacement along u and along v: the sum
// over the net of the squared gradient of the displacement, with each
// difference taken over the Greville spacing of its two control points and
// weighted by the width across it that its row of control points stands
// for. The sum stands for the same integral however many control points the
// net has, and a short knot span weighs a steep displacement across it more.
void net_membrane_rows(const NetSurface& n, double weight, std::vector<NetSmallRow>& rows) {
  if (!(weight > 0.0) || n.nu < 2 || n.nv < 2) return;
  const std::vector<double> gu = net_greville(n.surface->basis_u()), gv = net_greville(n.surface->basis_v());
  // The width a row of control points stands for across it.
  const auto width = [](const std::vector<double>& g, std::size_t j) {
    const double lo = j == 0 ? g[0] : 0.5 * (g[j - 1] + g[j]);
    const double hi = j + 1 == g.size() ? g.back() : 0.5 * (g[j] + g[j + 1]);
    return hi - lo;
  };
  // (Coinciding abscissae are taken this share of an even spacing apart.)
  constexpr double kLeastSpacing = 1e-6;
  const double hu = 1.0 / static_cast<double>(n.nu - 1), hv = 1.0 / static_cast<double>(n.nv - 1);
  const auto add = [&](long a, long b, double c) {
    NetSmallRow row;
    for (const auto& [u, f] : {std::pair<long, double>{a, c}, std::pair<long, double>{b, -c}})
      if (u >= 0) {
        row.index[row.count] = static_cast<std::size_t>(u);
        row.coeff[row.count++] = f;
      }
    if (row.count > 0 && std::isfinite(c)) rows.push_back(row);
  };
  for (std::size_t i = 0; i < n.nu; ++i)
    for (std::size_t j = 0; j < n.nv; ++j) {
      if (i + 1 < n.nu) {
        const double du = std::max(gu[i + 1] - gu[i], kLeastSpacing * hu);
        add(n.at(i, j), n.at(i + 1, j), weight * std::sqrt(width(gv, j) / du));
      }
      if (j + 1 < n.nv) {
        const double dv = std::max(gv[j + 1] - gv[j], kLeastSpacing * hv);
        add(n.at(i, j), n.at(i, j + 1), weight * std::sqrt(width(gu, i) / dv));
      }
    }
}

// Inserts a breakpoint `mult` times, at an existing one within `tol` or
// within kNetBreakMerge of the range: the same breakpoint of two sides,
// carried across an edge whose sides' parameters map onto each other only
// nearly affinely, lands a few millionths of the range apart, and the span
// between the two is too short for the solve to hold (its control points,
// whose basis lives almost wholly inside it, bend the curvatures across the
// edge far off there while every row around it is met).
bool net_insert(KorCgSplineSurface& s, int dir, double value, int mult, double tol) {
  const KorSbQrtBSpline& b = dir == 0 ? s.basis_u() : s.basis_v();
  if (!(value > b.start_param() + tol && value < b.end_param() - tol)) return false;
  const long at = b.find_bp(value, std::max(tol, kNetBreakMerge * (b.end_param() - b.start_param())));
  const double x = at >= 0 ? b.bp_val(static_cast<std::size_t>(at)) : value;
  const int has = at >= 0 ? b.bp_mult(static_cast<std::size_t>(at)) : 0;
  const int want = std::min(mult, b.degree());
  if (has >= want) return false;
  return s.insert_bp(dir == 0 ? KorDirU : KorDirV, x, want - has).ok();
}

// Halves the longest spans of one direction until it has `least` coefficients.
bool net_least(KorCgSplineSurface& s, int dir, std::size_t least) {
  bool changed = false;
  for (int guard = 0; guard < 64; ++guard) {
    const KorSbQrtBSpline& b = dir == 0 ? s.basis_u() : s.basis_v();
    if (b.n_coeff() >= least) break;
    std::size_t longest = 0;
    for (std::size_t i = 1; i + 1 < b.n_bp(); ++i)
      if (b.bp_val(i + 1) - b.bp_val(i) > b.bp_val(longest + 1) - b.bp_val(longest)) longest = i;
    if (!s.insert_bp(dir == 0 ? KorDirU : KorDirV, 0.5 * (b.bp_val(longest) + b.bp_val(longest + 1)), 1).ok()) break;
    changed = true;
  }
  return changed;
}

// Refines the movable nets (their geometry stays as it is) so that along
// every shared edge a movable side holds the other side's curves: its degree
// and, where the two sides' parameters map affinely onto each other, its
// breakpoints with the multiplicities that keep their continuity; sides of
// curvature edges get at least seven coefficients both ways (three rows at
// either end), of tangent edges five.
void net_refine(std::vector<NetSurface>& nets, const std::vector<NetEdge>& edges) {
  for (int pass = 0; pass < 3; ++pass) {
    bool changed = false;
    for (const NetEdge& e : edges)
      for (int k = 0; k < 2; ++k) {
        const NetSide& own = e.side[k];
        const NetSide& other = e.side[1 - k];
        if (own.net < 0 || nets[own.net].plane_rows_only) continue;
        KorCgSplineSurface& s = *nets[own.net].surface;
        const std::size_t least = e.cur ? 7 : e.tan ? 5 : 2;
        changed = net_least(s, 0, least) || changed;
        changed = net_least(s, 1, least) || changed;
        const auto* o =
            other.net >= 0 ? nets[other.net].surface : dynamic_cast<const KorCgSplineSurface*>(other.surface);
        if (!o) continue;
        const int dir = (own.info == 1 || own.info == 3) ? 0 : 1;
        const int odir = (other.info == 1 || other.info == 3) ? 0 : 1;
        double ends1[2], ends2[2];
        if (!net_edge_ends(e, ends1, ends2)) continue;
        const double* ts = k == 0 ? ends1 : ends2;
        const double* to = k == 0 ? ends2 : ends1;
        const KorSbQrtBSpline own_basis = dir == 0 ? s.basis_u() : s.basis_v();
        const KorSbQrtBSpline& ob = odir == 0 ? o->basis_u() : o->basis_v();
        const double range = own_basis.end_param() - own_basis.start_param();
        const double tol = 1e-7 * range;
        if (ob.degree() > own_basis.degree()) {
          if ((dir == 0 ? s.change_degree_u(ob.degree()) : s.change_degree_v(ob.degree())).ok()) changed = true;
        }
        const double a = (ts[1] - ts[0]) / (to[1] - to[0]), b = ts[0] - a * to[0];
        const int degree = (dir == 0 ? s.basis_u() : s.basis_v()).degree();
        // An edge that ends inside the side (a T vertex, where the side meets
        // two neighbours that join there only geometrically, each at its own
        // parametric speed): a breakpoint there that keeps one order of
        // continuity less than the edges' levels, so that the side can follow
        // both (continuity to the levels themselves leaves it too stiff there,
        // a plain kink too loose for the solve's rows).
        const int levels = e.cur ? 2 : e.tan ? 1 : 0;
        for (double end : {ts[0], ts[1]}) changed = net_insert(s, dir, end, degree - levels + 1, tol) || changed;
        const double lo = std::min(to[0], to[1]), hi = std::max(to[0], to[1]);
        for (std::size_t i = 1; i + 1 < ob.n_bp(); ++i) {
          const double x = ob.bp_val(i);
          if (!(x > lo && x < hi)) continue;
          changed = net_insert(s, dir, a * x + b, ob.bp_mult(i) + degree - ob.degree(), tol) || changed;
        }
      }
    if (!changed) break;
  }
}

// The residual of an edge's relations at share f of it on the surfaces as
// they are (side A's written through side B's, as its rows have them), each
// level weighted as the solve weighs its rows; the largest of the levels.
// `h` is the cross step of side A's first rows.
double net_edge_residual(const NetEdge& e, const std::vector<NetSurface>& nets, const double t1[2], const double t2[2],
                         double h, double f) {
  const KorCgSurface* s[2];
  for (int k = 0; k < 2; ++k) s[k] = e.side[k].net >= 0 ? nets[e.side[k].net].surface : e.side[k].surface;
  const NetJet ja = net_jet(*s[0], e.side[0].info, net_side_uv(*s[0], e.side[0].info, t1[0] + f * (t1[1] - t1[0])));
  const NetJet jb = net_jet(*s[1], e.side[1].info, net_side_uv(*s[1], e.side[1].info, t2[0] + f * (t2[1] - t2[0])));
  double worst = 0.0;
  if (e.pos) worst = std::max(worst, (jb.d[0] - ja.d[0]).length() * kNetPositionWeight);
  double p = 0.0, q = 0.0;
  net_fit2(ja.d[1], jb.d[1], jb.d[2], p, q);
  if (e.tan) worst = std::max(worst, (ja.d[1] - jb.d[1] * p - jb.d[2] * q).length() * h);
  if (e.cur) {
    const Kor3dVector known = jb.d[3] * (p * p) + jb.d[4] * (2.0 * p * q) + jb.d[5] * (q * q);
    double r = 0.0, w = 0.0;
    net_fit2(ja.d[3] - known, jb.d[1], jb.d[2], r, w);
    worst = std::max(worst, (ja.d[3] - known - jb.d[1] * r - jb.d[2] * w).length() * h * h);
  }
  return worst;
}

// The largest residual of an edge inside each span of a side along it
// (measured on the surfaces as the last solve left them), with the span's
// index, in the order of the spans; spans outside the edge are left out.
std::vector<std::pair<double, std::size_t>> net_span_residuals(const std::vector<NetSurface>& nets, const NetEdge& e,
                                                               const NetSide& side) {
  std::vector<std::pair<double, std::size_t>> spans;
  const KorCgSplineSurface& s = *nets[side.net].surface;
  const int along = (side.info == 1 || side.info == 3) ? 0 : 1;
  const KorSbQrtBSpline& a = along == 0 ? s.basis_u() : s.basis_v();
  double ends1[2], ends2[2];
  if (!net_edge_ends(e, ends1, ends2)) return spans;
  const double* ts = &side == &e.side[0] ? ends1 : ends2;
  // The cross step of side A's first rows, as the edge's rows take it.
  const NetSide& sa = e.side[0];
  if (sa.net < 0) return spans;
  const NetSurface& na = nets[sa.net];
  const bool a_along_u = sa.info == 1 || sa.info == 3;
  const double h = net_cross_step(*na.surface, a_along_u,
                                  a_along_u ? na.surface->n_control_points_v() : na.surface->n_control_points_u());
  for (std::size_t i = 0; i + 1 < a.n_bp(); ++i) {
    double largest = -1.0;
    for (int m = 0; m < kNetFinerSpanPoints; ++m) {
      const double x =
          a.bp_val(i) + (a.bp_val(i + 1) - a.bp_val(i)) * (m + 0.5) / static_cast<double>(kNetFinerSpanPoints);
      const double f = (x - ts[0]) / (ts[1] - ts[0]);
      if (!(f > 0.0 && f < 1.0)) continue;
      largest = std::max(largest, net_edge_residual(e, nets, ends1, ends2, h, f));
    }
    if (!(largest >= 0.0) || !std::isfinite(largest)) continue;
    spans.emplace_back(largest, i);
  }
  return spans;
}

// Halves the spans along the edge of a side with kNetFinerMost coefficients
// or more where the edge is furthest off its levels (measured inside each
// span on the surfaces as the last solve left them), the worst first, up to
// kNetFinerBound coefficients. Halving every span of such a side costs
// unknowns everywhere, while the relations that leave the edge off vary fast
// in a few places only (next to where a drag shears a piece along its side).
void net_finer_worst(std::vector<NetSurface>& nets, const NetEdge& e, const NetSide& side) {
  KorCgSplineSurface& s = *nets[side.net].surface;
  const int along = (side.info == 1 || side.info == 3) ? 0 : 1;
  const KorSbQrtBSpline a = along == 0 ? s.basis_u() : s.basis_v();
  std::vector<std::pair<double, std::size_t>> spans = net_span_residuals(nets, e, side);
  double worst = 0.0;
  for (const auto& span : spans) worst = std::max(worst, span.first);
  if (!(worst > 0.0)) return;
  std::sort(spans.begin(), spans.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  std::size_t coefficients = a.n_coeff();
  for (const auto& [residual, i] : spans) {
    if (residual < kNetFinerWorstShare * worst || coefficients >= kNetFinerBound) break;
    if (s.insert_bp(along == 0 ? KorDirU : KorDirV, 0.5 * (a.bp_val(i) + a.bp_val(i + 1)), 1).ok()) ++coefficients;
  }
}

// The spans of a side next to one end of its edge where the edge is off
// only there: those whose residual reaches kNetFinerWorstShare of the
// largest along the side, where they run on from that end and make up at most
// half of the side's spans. None where the edge is off elsewhere too.
std::vector<std::size_t> net_corner_spans(const std::vector<NetSurface>& nets, const NetEdge& e, const NetSide& side) {
  const std::vector<std::pair<double, std::size_t>> spans = net_span_residuals(nets, e, side);
  if (spans.size() < 2) return {};
  double worst = 0.0;
  for (const auto& span : spans) worst = std::max(worst, span.first);
  if (!(worst > 0.0)) return {};
  std::vector<bool> off(spans.size());
  std::size_t count = 0;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    off[k] = spans[k].first >= kNetFinerWorstShare * worst;
    if (off[k]) ++count;
  }
  if (2 * count > spans.size()) return {};
  // The off spans must be the first `count` from one end.
  const auto run_from = [&](bool first) {
    for (std::size_t k = 0; k < count; ++k)
      if (!off[first ? k : spans.size() - 1 - k]) return false;
    return true;
  };
  const bool first = run_from(true);
  if (!first && !run_from(false)) return {};
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < count; ++k) out.push_back(spans[first ? k : spans.size() - 1 - k].second);
  return out;
}

// Halves, on the movable sides of the edges of `records`, every span along
// the edge and the first spans across it (those of the rows that carry the
// edge's levels), so that the side can follow relations that vary faster than
// its spans allow; a side facing a surface the pass does not move takes that
// surface's breakpoints along the edge with less continuity (see below). A
// side along an edge off only next to one of its ends cuts the spans there
// in four (net_corner_spans), unless `corner_spans` is false. A side with
// kNetFinerMost coefficients along the edge or more halves only the spans
// where the edge is furthest off (net_finer_worst). Whether a side had spans
// cut in four.
bool net_finer(std::vector<NetSurface>& nets, const std::vector<NetEdge>& edges,
               const std::vector<const KorDMSrfCont*>& records, bool corner_spans) {
  bool cut = false;
  for (const NetEdge& e : edges) {
    if (std::find(records.begin(), records.end(), e.record) == records.end()) continue;
    for (const NetSide& side : e.side) {
      if (side.net < 0 || nets[side.net].plane_rows_only) continue;
      KorCgSplineSurface& s = *nets[side.net].surface;
      const int along = (side.info == 1 || side.info == 3) ? 0 : 1;
      const KorSbQrtBSpline a = along == 0 ? s.basis_u() : s.basis_v();
      // (A side already fine along the edge halves its worst spans alone.)
      if (a.n_coeff() >= kNetFinerMost) {
        if (a.n_coeff() < kNetFinerBound) net_finer_worst(nets, e, side);
        continue;
      }
      // Where the edge is off its levels only next to one of its ends, the
      // spans there are cut in four rather than halved: the control points a
      // corner holds fix the side over its first span, where the edge comes
      // off, and a halving leaves that span too long for the side to follow
      // the relations next to the corner.
      const std::vector<std::size_t> corner =
          corner_spans ? net_corner_spans(nets, e, side) : std::vector<std::size_t>{};
      if (!corner.empty()) cut = true;
      for (std::size_t i : corner)
        for (double f : {0.25, 0.5, 0.75})
          (void)s.insert_bp(along == 0 ? KorDirU : KorDirV, a.bp_val(i) + f * (a.bp_val(i + 1) - a.bp_val(i)), 1);
      for (std::size_t i = 0; i + 1 < a.n_bp(); ++i)
        if (std::find(corner.begin(), corner.end(), i) == corner.end())
          (void)s.insert_bp(along == 0 ? KorDirU : KorDirV, 0.5 * (a.bp_val(i) + a.bp_val(i + 1)), 1);
      // A side facing a surface the pass does not move follows that
      // surface's first (tangent edges) or first and second (curvature
      // edges) derivatives, which are continuous at its breakpoints to one or
      // two orders fewer than the surface itself: a knot of a cubic leaves a
      // kink in its second derivative along the side, and in its curvature
      // across the side wherever its parameters do not cross the side at
      // right angles. Held to the surface's own continuity there, the side
      // cannot follow the kink, and the edge stays off its levels (or near
      // them) at the knot, whatever its spans.
      const std::size_t k = &side == &e.side[0] ? 0 : 1;
      const NetSide& other = e.side[1 - k];
      const auto* o = other.net < 0 ? dynamic_cast<const KorCgSplineSurface*>(other.surface) : nullptr;
      double ends1[2], ends2[2];
      const int levels = e.cur ? 2 : e.tan ? 1 : 0;
      if (o && levels > 0 && net_edge_ends(e, ends1, ends2)) {
        const double* ts = k == 0 ? ends1 : ends2;
        const double* to = k == 0 ? ends2 : ends1;
        const int odir = (other.info == 1 || other.info == 3) ? 0 : 1;
        const KorSbQrtBSpline& ob = odir == 0 ? o->basis_u() : o->basis_v();
        const KorSbQrtBSpline own = along == 0 ? s.basis_u() : s.basis_v();
        const double tol = 1e-7 * (own.end_param() - own.start_param());
        const double ratio = (ts[1] - ts[0]) / (to[1] - to[0]), shift = ts[0] - ratio * to[0];
        const double lo = std::min(to[0], to[1]), hi = std::max(to[0], to[1]);
        for (std::size_t i = 1; i + 1 < ob.n_bp(); ++i) {
          const double x = ob.bp_val(i);
          if (!(x > lo && x < hi)) continue;
          (void)net_insert(s, along, ratio * x + shift, ob.bp_mult(i) + own.degree() - ob.degree() + levels, tol);
        }
      }
      // Across: the spans next to the side (side 1 and 4 at the start of the
      // range, 2 and 3 at its end).
      const KorSbQrtBSpline c = along == 0 ? s.basis_v() : s.basis_u();
      const bool at_start = side.info == 1 || side.info == 4;
      const std::size_t spans = c.n_bp() - 1;
      for (int k = 0; k < kNetFinerAcross && static_cast<std::size_t>(k) < spans; ++k) {
        const std::size_t i = at_start ? static_cast<std::size_t>(k) : spans - 1 - static_cast<std::size_t>(k);
        (void)s.insert_bp(along == 0 ? KorDirV : KorDirU, 0.5 * (c.bp_val(i) + c.bp_val(i + 1)), 1);
      }
    }
  }
  return cut;
}

// The edges next to the movable nets; a net with an edge this step cannot
// write down (a face, an offset, an angle, a plane) stays as it is.
void net_collect_edges(KorScMesh* mesh, std::vector<NetSurface>& nets, std::vector<NetEdge>& edges,
                       std::vector<NetHold>& holds, std::vector<NetPlane>& planes) {
  const auto net_of = [&](const KorDMObject* o) {
    for (std::size_t k = 0; k < nets.size(); ++k)
      if (nets[k].object == o && nets[k].movable) return static_cast<int>(k);
    return -1;
  };
  for (bool changed = true; changed;) {
    changed = false;
    edges.clear();
    holds.clear();
    planes.clear();
    for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
      const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(it.current_item());
      if (!r || !r->object1) continue;
      const int n1 = net_of(r->object1), n2 = r->object2 ? net_of(r->object2) : -1;
      if (n1 < 0 && n2 < 0) continue;
      const KorDMContInfo& c = r->cont_info;
      for (int k = 0; k < 2; ++k) {
        const int n = k == 0 ? n1 : n2;
        const KorArray<bool>& fixed = k == 0 ? c.fixed1 : c.fixed2;
        if (n < 0 || fixed.size() < 3 || !(fixed[0] || fixed[1] || fixed[2])) continue;
        NetHold h;
        h.net = n;
        h.info = k == 0 ? r->srf_edge_info1 : r->srf_edge_info2;
        bool first = true;
        for (const KorDMSrfContSingleData* d : r->data.samples) {
          const KorDMSurfacePar* par = d ? (k == 0 ? d->par1 : d->par2) : nullptr;
          if (!par) continue;
          const double t = net_along(h.info, par->get_uv());
          if (first) h.t0 = t;
          h.t1 = t;
          first = false;
        }
        for (int l = 0; l < 3; ++l) h.level[l] = fixed[l];
        if (h.info < 1 || h.info > 4 || first || h.t0 == h.t1) {
          nets[n].movable = false;
          changed = true;
          break;
        }
        holds.push_back(h);
      }
      if (changed) break;
      if (!r->object2) continue;  // a free side
      if (r->object1->is_coord_sys() || r->object2->is_coord_sys()) {
        const bool plane1 = r->object1->is_coord_sys();
        const int n = plane1 ? n2 : n1;
        const auto* frame =
            dynamic_cast<const KorDMCoordSys*>((plane1 ? r->object1 : r->object2)->get_working_entity());
        if (n < 0) continue;
        NetPlane plane;
        plane.net = n;
        plane.info = plane1 ? r->srf_edge_info2 : r->srf_edge_info1;
        bool first = true;
        for (const KorDMSrfContSingleData* d : r->data.samples) {
          const KorDMSurfacePar* par = d ? (plane1 ? d->par2 : d->par1) : nullptr;
          if (!par) continue;
          const double t = net_along(plane.info, par->get_uv());
          if (first) plane.t0 = t;
          plane.t1 = t;
          first = false;
        }
        if (frame) {
          plane.origin = frame->get_coord_sys().origin();
          plane.normal = frame->get_coord_sys().z_axis().normalized();
        }
        plane.pos = c.pos_info >= 2;
        plane.tan = c.tan_info >= 2 && plane.pos;
        if (!frame || first || plane.t0 == plane.t1 || plane.info < 1 || plane.info > 4 ||
            !(plane.normal.length() > 0.5)) {
          nets[n].movable = false;
          changed = true;
          break;
        }
        if (plane.pos) planes.push_back(plane);
        continue;
      }
      const auto* s1 = dynamic_cast<const KorCgSurface*>(r->object1->get_working_entity());
      const auto* s2 = dynamic_cast<const KorCgSurface*>(r->object2->get_working_entity());
      bool plain = s1 && s2 && !r->object1->is_face() && !r->object2->is_face() && r->srf_edge_info1 >= 1 &&
                   r->srf_edge_info1 <= 4 && r->srf_edge_info2 >= 1 && r->srf_edge_info2 <= 4 &&
                   r->data.samples.size() >= 2;
      // (Normals that face apart along the edge, a piece parametrised the
      // other way round, ask for nothing else: the rows below are those of
      // the geometry alone, which the orientation does not enter. Left out
      // of the solve, such an edge held both of its pieces, and the pass
      // answered false on generated patchworks with some pieces mirrored.)
      for (const KorDMSrfContSingleData* s : r->data.samples)
        if (!s || !s->par1 || !s->par2 || s->offset.length() > 0.0 || std::fabs(s->sin_angle) > 1e-12) plain = false;
      if (!plain) {
        for (int n : {n1, n2})
          if (n >= 0) {
            nets[n].movable = false;
            changed = true;
          }
        if (changed) break;
        continue;
      }
      NetEdge e;
      e.record = r;
      e.side[0] = NetSide{n1, s1, r->srf_edge_info1};
      e.side[1] = NetSide{n2, s2, r->srf_edge_info2};
      // A side that holds is written as side B: its relation's coefficients
      // then multiply known derivatives only.
      e.swapped = n1 < 0;
      if (e.swapped) std::swap(e.side[0], e.side[1]);
      e.pos = c.pos_info >= 2;
      e.tan = c.tan_info >= 2 && e.pos;
      e.cur = c.cur_info >= 2 && e.tan;
      if (e.pos) edges.push_back(e);
    }
  }
}

// Whether the factor of the rows `factored` (the coefficients of their rows
// whose coefficients change) serves the rows of this round: the same rows,
// each coefficient within kNetChordChange of the row's largest.
bool net_chord_fits(const NetRows& rows, const std::vector<double>& factored) {
  std::size_t at = 0;
  for (const NetRow& r : rows) {
    if (r.constant) continue;
    if (at + r.coeff.size() > factored.size()) return false;
    double scale = 0.0;
    for (double c : r.coeff) scale = std::max(scale, std::fabs(c));
    const double tol = kNetChordChange * scale;
    for (double c : r.coeff)
      if (!(std::fabs(c - factored[at++]) <= tol)) return false;
  }
  return at == factored.size();
}

// Assembles the matrix of this round's rows and factors it; in the first
// round the rows whose coefficients stay (the nets' smoothing, the held
// sides, the constant rows of the edges) also lay out the system and make
// the matrix every later round starts from. False where the system is not
// definite.
bool net_refactor(NetSystem& system, const NetRows& rows, const std::vector<NetRow>& held,
                  const std::vector<NetSmallRow>& smoothing, bool first) {
  if (first) {
    std::vector<NetIndexSpan> all;
    all.reserve(rows.size() + held.size() + smoothing.size());
    for (const NetRow& r : rows) all.push_back({r.index.data(), r.index.size()});
    for (const NetRow& r : held) all.push_back({r.index.data(), r.index.size()});
    for (const NetSmallRow& r : smoothing) all.push_back({r.index, r.count});
    system.layout(all);
    // The base depends on the pattern and on the coefficients that stay
    // (and on which rows hold which coordinates): a pass that met the same
    // ones before takes its base.
    thread_local std::vector<double> key;
    key.clear();
    // (How many rows of each kind: the pattern names their unknowns one
    // after the other.)
    key.push_back(static_cast<double>(smoothing.size()));
    key.push_back(static_cast<double>(held.size()));
    key.push_back(static_cast<double>(rows.size()));
    for (const NetSmallRow& r : smoothing) key.insert(key.end(), r.coeff, r.coeff + r.count);
    for (const NetRow& r : held) key.insert(key.end(), r.coeff.begin(), r.coeff.end());
    for (const NetRow& r : rows) {
      key.push_back(r.constant ? static_cast<double>(r.mask) : -1.0);
      if (r.constant) key.insert(key.end(), r.coeff.begin(), r.coeff.end());
    }
    if (!system.take_base(key)) {
      system.start_matrix();
      for (const NetSmallRow& r : smoothing) system.add_small(r);
      system.add_rows(held);
      for (const NetRow* r = rows.begin(); r != rows.end();) {
        const std::size_t count = NetSystem::group_of(r, rows.end());
        if (r->constant) system.add(r, count, true, false);
        r += count;
      }
      system.keep_base();
      system.give_base(key);
    }
    // The matrices are the base as they stand.
    system.start_rhs();
  } else {
    system.start_from_base();
  }
  // The rows of one sample name the same unknowns: those whose coefficients
  // change go into the matrix together.
  for (const NetRow* r = rows.begin(); r != rows.end();) {
    const std::size_t count = NetSystem::group_of(r, rows.end());
    system.add(r, count, !r->constant, true);
    r += count;
  }
  system.add_diagonal(kNetRidge * std::max(system.diagonal_mean(), 1e-300));
  return system.factor();
}

// Holds the first control points of a net at one of its corners.
void net_hold_corner(NetSurface& n, const kor_topo_detail::SrfNetworkHeldCorner& c) {
  const long i = c.u_end ? static_cast<long>(n.nu) - 1 : 0, j = c.v_end ? static_cast<long>(n.nv) - 1 : 0;
  const long di = c.u_end ? -1 : 1, dj = c.v_end ? -1 : 1;
  const auto hold = [&](long a, long b) {
    if (a >= 0 && b >= 0 && a < static_cast<long>(n.nu) && b < static_cast<long>(n.nv))
      n.unknown[static_cast<std::size_t>(a) * n.nv + static_cast<std::size_t>(b)] = -1;
  };
  hold(i, j);
  if (c.rows >= 2) {
    hold(i + di, j);
    hold(i, j + dj);
  }
  if (c.rows >= 3) {
    hold(i + 2 * di, j);
    hold(i + di, j + dj);
    hold(i, j + 2 * dj);
  }
}

// Numbers the control points of the movable nets that the solve moves; the
// rows of a whole side whose levels hold stay. The count of unknowns.
std::size_t net_number_unknowns(std::vector<NetSurface>& nets, const std::vector<NetHold>& holds,
                                const std::vector<NetPlane>& planes, const kor_topo_detail::SrfNetworkHeld& held) {
  std::size_t unknowns = 0;
  for (std::size_t k = 0; k < nets.size(); ++k) {
    NetSurface& n = nets[k];
    if (!n.movable) continue;
    n.nu = n.surface->n_control_points_u();
    n.nv = n.surface->n_control_points_v();
    n.unknown.assign(n.nu * n.nv, n.plane_rows_only ? -1 : 0);
    // A changed surface on a plane moves the rows next to its sides there
    // only (its side, the row that carries its tangent plane and one more
    // that blends the change into the rest of the net).
    if (n.plane_rows_only)
      for (const NetPlane& plane : planes) {
        if (plane.net != static_cast<int>(k)) continue;
        const std::size_t rows = plane.tan ? kNetPlaneRows : kNetPlaneRows - 1;
        for (std::size_t r = 0; r < rows; ++r)
          for (std::size_t m = 0; m < (plane.info == 1 || plane.info == 3 ? n.nu : n.nv); ++m) {
            std::size_t i = 0, j = 0;
            switch (plane.info) {
              case 1:
                i = m, j = r;
                break;
              case 2:
                i = n.nu - 1 - r, j = m;
                break;
              case 3:
                i = m, j = n.nv - 1 - r;
                break;
              default:
                i = r, j = m;
                break;
            }
            if (i < n.nu && j < n.nv) n.unknown[i * n.nv + j] = 0;
          }
      }
    // A whole side whose levels hold keeps the rows of control points that
    // carry them exactly.
    for (const NetHold& hold : holds) {
      if (hold.net != static_cast<int>(k)) continue;
      const bool along_u = hold.info == 1 || hold.info == 3;
      const KorSbQrtBSpline& b = along_u ? n.surface->basis_u() : n.surface->basis_v();
      const double tol = 1e-9 * (b.end_param() - b.start_param());
      const double lo = std::min(hold.t0, hold.t1), hi = std::max(hold.t0, hold.t1);
      if (!(lo <= b.start_param() + tol && hi >= b.end_param() - tol)) continue;
      const int rows = hold.level[2] ? 3 : hold.level[1] ? 2 : 1;
      for (int r = 0; r < rows; ++r)
        for (std::size_t m = 0; m < (along_u ? n.nu : n.nv); ++m) {
          std::size_t i = 0, j = 0;
          switch (hold.info) {
            case 1:
              i = m, j = static_cast<std::size_t>(r);
              break;
            case 2:
              i = n.nu - 1 - static_cast<std::size_t>(r), j = m;
              break;
            case 3:
              i = m, j = n.nv - 1 - static_cast<std::size_t>(r);
              break;
            default:
              i = static_cast<std::size_t>(r), j = m;
              break;
          }
          if (i < n.nu && j < n.nv) n.unknown[i * n.nv + j] = -1;
        }
    }
    for (const kor_topo_detail::SrfNetworkHeldCorner& c : held.corners)
      if (c.object == n.object) net_hold_corner(n, c);
    for (long& u : n.unknown)
      if (u == 0) u = static_cast<long>(unknowns++);
  }
  return unknowns;
}

// The objects the pass changes (not drawn in) that are joined to a symmetry
// plane.
std::vector<KorDMObject*> net_changed_on_plane(KorScMesh* mesh, const KorDMTopoAdjustInfo& info) {
  std::vector<KorDMObject*> out;
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(it.current_item());
    if (!r || !r->object1 || !r->object2 || r->cont_info.pos_info < 2) continue;
    const bool plane1 = r->object1->is_coord_sys();
    if (plane1 == r->object2->is_coord_sys()) continue;
    KorDMObject* o = plane1 ? r->object2 : r->object1;
    if (!info.srf_objects.contains(o) || info.drawn_in_objects.contains(o)) continue;
    if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  }
  return out;
}

}  // namespace

namespace kor_topo_detail {

bool srf_network_close(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, int rounds,
                       const std::function<const KorCgSplineSurface*(const KorDMObject*)>& before,
                       const std::function<SrfNetworkHeld()>& corners, const SrfNetworkCourse& course) {
  if (!mesh || info.second_slot()) return false;
  std::vector<NetSurface> nets;
  // The drawn-in neighbours move; a pass that draws none in (the objects
  // themselves follow, as when pieces are joined to a plane) moves its
  // objects.
  const KorScHashMap<KorDMObject*, int>& movers =
      info.drawn_in_objects.is_empty() ? info.srf_objects : info.drawn_in_objects;
  for (const auto& entry : movers) {
    KorDMObject* o = entry.first;
    auto* s = o ? dynamic_cast<KorCgSplineSurface*>(o->get_working_entity()) : nullptr;
    if (!net_plain_spline(s) || o->is_face()) continue;
    NetSurface n;
    n.object = o;
    n.surface = s;
    nets.push_back(n);
  }
  // The changed surfaces joined to a symmetry plane take the plane's
  // conditions on their rows next to it: the plane never moves.
  if (!info.drawn_in_objects.is_empty())
    for (KorDMObject* o : net_changed_on_plane(mesh, info)) {
      auto* s = dynamic_cast<KorCgSplineSurface*>(o->get_working_entity());
      if (!net_plain_spline(s) || o->is_face()) continue;
      NetSurface n;
      n.object = o;
      n.surface = s;
      n.plane_rows_only = true;
      nets.push_back(n);
    }
  if (nets.empty()) return false;
  std::vector<NetEdge> edges;
  std::vector<NetHold> holds;
  std::vector<NetPlane> planes;
  net_collect_edges(mesh, nets, edges, holds, planes);
  // The neighbours start from their surfaces before the pass: closed and
  // smooth towards everything that holds, so the fitted relations along
  // those edges are the true ones.
  for (NetSurface& n : nets)
    if (n.movable && before)
      if (const KorCgSplineSurface* old = before(n.object)) *n.surface = *old;
  net_refine(nets, edges);
  if (!course.finer.empty()) {
    const bool cut = net_finer(nets, edges, course.finer, course.corner_spans);
    if (course.corner_spans_cut) *course.corner_spans_cut = cut;
    net_refine(nets, edges);
  }
  SrfNetworkHeld held_corners = corners ? corners() : SrfNetworkHeld();
  if (course.unsplit && !held_corners.split && !held_corners.empty()) {
    *course.unsplit = true;
    return false;
  }
  // The knots the corners took go onto the sides across their edges too (the
  // corners are named by their geometry, which refining keeps).
  if (!held_corners.empty()) net_refine(nets, edges);
  if (course.too_fine && course.too_fine()) {
    if (course.skipped) *course.skipped = true;
    return false;
  }
  // The corners the changed surfaces shared where the pass found them go back
  // to their points and stay there.
  for (const SrfNetworkSharedCorner& c : course.shared) {
    const auto n = std::find_if(nets.begin(), nets.end(), [&](const NetSurface& m) { return m.object == c.object; });
    if (n == nets.end() || !n->movable) continue;
    const std::size_t nu = n->surface->n_control_points_u(), nv = n->surface->n_control_points_v();
    (void)n->surface->set_control_point(c.u_end ? nu - 1 : 0, c.v_end ? nv - 1 : 0, c.point);
    if (std::none_of(held_corners.corners.begin(), held_corners.corners.end(), [&](const SrfNetworkHeldCorner& h) {
          return h.object == c.object && h.u_end == c.u_end && h.v_end == c.v_end;
        })) {
      SrfNetworkHeldCorner h;
      h.object = c.object;
      h.u_end = c.u_end;
      h.v_end = c.v_end;
      held_corners.corners.push_back(h);
    }
  }
  const std::size_t unknowns = net_number_unknowns(nets, holds, planes, held_corners);
  if (unknowns == 0 || (edges.empty() && planes.empty())) return false;

  std::vector<NetSmallRow> smoothing;
  for (const NetSurface& n : nets)
    if (n.movable) {
      net_smoothing_rows(n, std::sqrt(kNetSmoothing * course.stiffness), smoothing);
      net_membrane_rows(n, std::sqrt(kNetMembrane * course.stiffness), smoothing);
    }
  const NetFrame frame = net_frame(planes);
  std::vector<NetEdgeCache> caches;
  for (const NetEdge& e : edges) {
    caches.push_back(net_edge_cache(e, nets));
    for (std::vector<NetJet>& side : caches.back().fixed)
      for (NetJet& j : side)
        for (Kor3dVector& d : j.d) d = frame.to(d);
  }
  net_curvature_factors(edges, caches);
  std::vector<NetRow> held;
  for (const NetHold& hold : holds) net_hold_rows(hold, nets, held);
  bool moved = false;
  NetSystem system(unknowns, frame.on);
  std::vector<std::vector<Kor3dVector>> points(nets.size());
  // The rows' storage is that of the last solve on this thread (its rows
  // forgotten; a solve within a solve has rows of its own).
  thread_local NetRows shared_rows;
  thread_local bool shared_busy = false;
  NetRows own_rows;
  NetRows& rows = shared_busy ? own_rows : shared_rows;
  struct Busy {
    bool& flag;
    bool was;
    ~Busy() { flag = was; }
  } busy{shared_busy, shared_busy};
  shared_busy = true;
  rows.forget();
  {
    std::size_t samples = 0;
    for (const NetEdgeCache& c : caches) samples += c.samples;
    rows.reserve(3 * samples + 64);
  }
  // The coefficients of the rows whose coefficients change, as the factor
  // has them.
  bool factored = false;
  std::vector<double> factored_coeff;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < nets.size(); ++k) {
      const NetSurface& n = nets[k];
      if (!n.movable) continue;
      points[k].resize(n.nu * n.nv);
      for (std::size_t i = 0; i < n.nu; ++i)
        for (std::size_t j = 0; j < n.nv; ++j)
          points[k][i * n.nv + j] = frame.to(n.surface->control_point(i, j) - Kor3dPoint());
    }
    rows.clear();
    for (std::size_t k = 0; k < edges.size(); ++k) net_edge_rows(k, edges[k], caches[k], points, rows);
    for (const NetPlane& plane : planes) net_plane_rows(plane, nets, points, rows);
    for (SrfNetworkCornerPoint c : held_corners.points) {
      // In the solve's frame, as the control points.
      c.point = Kor3dPoint() + frame.to(c.point - Kor3dPoint());
      c.normal = frame.to(c.normal);
      net_corner_point_rows(c, nets, points, rows);
    }
    // Nothing left to close: the surfaces meet their levels already.
    double largest = 0.0;
    for (const NetRow& r : rows) largest = std::max(largest, r.rhs.length());
    if (rows.empty() || largest <= kNetConverged) {
      // Where the neighbours met their levels from the start, that start is
      // the answer.
      if (round == 0 && !rows.empty()) moved = true;
      break;
    }
    if (factored && net_chord_fits(rows, factored_coeff)) {
      // The factor of an earlier round serves: the right-hand side alone.
      // (Row by row: a group's rows add their parts in the same order.)
      system.start_rhs();
      for (const NetRow& r : rows) system.add_rhs(r);
    } else {
      if (!net_refactor(system, rows, held, smoothing, round == 0)) break;
      factored = true;
      factored_coeff.clear();
      for (const NetRow& r : rows)
        if (!r.constant) factored_coeff.insert(factored_coeff.end(), r.coeff.begin(), r.coeff.end());
    }
    const std::vector<Kor3dVector> d = system.solve();
    for (const NetSurface& n : nets) {
      if (!n.movable) continue;
      for (long u : n.unknown) {
        if (u < 0) continue;
        const Kor3dVector& v = d[static_cast<std::size_t>(u)];
        if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z())) return moved;
      }
    }
    for (const NetSurface& n : nets) {
      if (!n.movable) continue;
      for (std::size_t i = 0; i < n.nu; ++i)
        for (std::size_t j = 0; j < n.nv; ++j)
          if (n.at(i, j) >= 0)
            (void)n.surface->set_control_point(
                i, j, n.surface->control_point(i, j) + frame.from(d[static_cast<std::size_t>(n.at(i, j))]));
    }
    moved = true;
  }
  return moved;
}

}  // namespace kor_topo_detail
