// Closest points of surfaces to a point: seeded Newton, sampling plus Newton,
// and for control-point surfaces a hierarchy of Bezier boxes that prunes the
// search (cached per surface).
#include "KelCgDist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "KorApEval.h"

using korap::CurvePoint;
using korap::SurfaceEvaluator;
#include "KelCgDistInternal.h"

namespace {
// ------------------------------------------------------------ surface Newton

struct SurfaceHit {
  double u = 0.0, v = 0.0;
  double d2 = std::numeric_limits<double>::infinity();
  Kor3dPoint foot;
  int iterations = 0;
  bool converged = false;
  bool boundary = false;
};

inline double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Safeguarded Newton on the gradient of |S(u, v) - P|^2 / 2 inside the box.
// Eval gives S and its partials up to second order (eval2, as
// SurfaceEvaluator).
template <class Eval>
SurfaceHit surface_newton(const Eval& ev, const Kor3dPoint& P, double u, double v, const KorUVPar& lo,
                          const KorUVPar& hi, double tol) {
  SurfaceHit h;
  u = std::clamp(u, lo.u(), hi.u());
  v = std::clamp(v, lo.v(), hi.v());
  double buf[2][18];
  double* e = buf[0];
  double* en = buf[1];
  ev.eval2(u, v, e);
  const double* pd = P.data();
  double F[3] = {e[0] - pd[0], e[1] - pd[1], e[2] - pd[2]};
  double d2 = dot3(F, F);
  for (int it = 0; it < kMaxIterations; ++it) {
    h.iterations = it + 1;
    const double* Su = e + 3;
    const double* Sv = e + 6;
    const double guu = dot3(Su, Su), gvv = dot3(Sv, Sv), guv = dot3(Su, Sv);
    const double gu = dot3(Su, F), gv = dot3(Sv, F);
    // Stationary (the components pointing out of the box do not count).
    const bool u_blocked = (u <= lo.u() && gu > 0.0) || (u >= hi.u() && gu < 0.0);
    const bool v_blocked = (v <= lo.v() && gv > 0.0) || (v >= hi.v() && gv < 0.0);
    const bool u_ok = u_blocked || std::fabs(gu) <= tol * std::sqrt(guu);
    const bool v_ok = v_blocked || std::fabs(gv) <= tol * std::sqrt(gvv);
    if (u_ok && v_ok) {
      h.converged = true;
      break;
    }
    const double h00 = guu + dot3(e + 9, F), h01 = guv + dot3(e + 12, F), h11 = gvv + dot3(e + 15, F);
    double du = 0.0, dv = 0.0;
    if (u_blocked && !v_blocked) {
      dv = -gv / (h11 > 0.1 * gvv ? h11 : gvv);
    } else if (v_blocked && !u_blocked) {
      du = -gu / (h00 > 0.1 * guu ? h00 : guu);
    } else {
      const double det = h00 * h11 - h01 * h01;
      if (h00 > 0.0 && det > 1e-12 * (guu * gvv + 1e-300)) {
        du = -(h11 * gu - h01 * gv) / det;
        dv = -(h00 * gv - h01 * gu) / det;
      } else {
        // Not convex here: Gauss-Newton with a little damping.
        const double damp = 1e-9 * (guu + gvv) + 1e-300;
        const double a = guu + damp, b = guv, c = gvv + damp;
        const double dg = a * c - b * b;
        if (!(dg > 0.0)) break;
        du = -(c * gu - b * gv) / dg;
        dv = -(a * gv - b * gu) / dg;
      }
    }
    double un = std::clamp(u + du, lo.u(), hi.u());
    double vn = std::clamp(v + dv, lo.v(), hi.v());
    if (un == u && vn == v) {
      h.converged = true;
      break;
    }
    {
      // A step that moves the point by less than the tolerance is taken to
      // first order: near the solution Newton's error is the square of the
      // step, far below the tolerance, and the evaluation is saved.
      const double mu = un - u, mv = vn - v;
      double lin[3];
      for (int c = 0; c < 3; ++c) lin[c] = Su[c] * mu + Sv[c] * mv;
      if (dot3(lin, lin) <= tol * tol) {
        u = un;
        v = vn;
        for (int c = 0; c < 3; ++c) {
          e[c] += lin[c];
          F[c] += lin[c];
        }
        d2 = dot3(F, F);
        h.converged = true;
        break;
      }
    }
    ev.eval2(un, vn, en);
    double Fn[3] = {en[0] - pd[0], en[1] - pd[1], en[2] - pd[2]};
    double dn = dot3(Fn, Fn);
    for (int k = 0; k < kMaxHalvings && dn > d2; ++k) {
      du *= 0.5;
      dv *= 0.5;
      un = std::clamp(u + du, lo.u(), hi.u());
      vn = std::clamp(v + dv, lo.v(), hi.v());
      ev.eval2(un, vn, en);
      for (int c = 0; c < 3; ++c) Fn[c] = en[c] - pd[c];
      dn = dot3(Fn, Fn);
    }
    if (dn > d2) {
      h.converged = true;
      break;
    }
    const double mx = en[0] - e[0], my = en[1] - e[1], mz = en[2] - e[2];
    const double moved2 = mx * mx + my * my + mz * mz;
    u = un;
    v = vn;
    std::swap(e, en);
    for (int c = 0; c < 3; ++c) F[c] = Fn[c];
    d2 = dn;
    if (moved2 <= tol * tol) {
      h.converged = true;
      break;
    }
  }
  h.u = u;
  h.v = v;
  h.d2 = d2;
  h.foot = Kor3dPoint(e[0], e[1], e[2]);
  h.boundary = u == lo.u() || u == hi.u() || v == lo.v() || v == hi.v();
  return h;
}

bool surface_better(const SurfaceHit& a, const SurfaceHit& b) {
  const double scale = 1e-12 * std::max(1.0, std::max(a.d2, b.d2));
  if (std::fabs(a.d2 - b.d2) <= scale) return a.u < b.u || (a.u == b.u && a.v < b.v);
  return a.d2 < b.d2;
}

bool hit_is_finite(const SurfaceHit& h) {
  return std::isfinite(h.u) && std::isfinite(h.v) && std::isfinite(h.d2) && finite(h.foot);
}

// Inner parameters of one direction of a control-point surface where it is
// at most C0 (a crease: multiplicity at least the degree), ascending, with
// the range's ends around them.
std::vector<double> crease_cuts(const KorCgSurface& s, int dir, double lo, double hi) {
  std::vector<double> cuts{lo};
  if (const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(&s)) {
    const KorSbQrtBSpline& b = dir == 0 ? cp->basis_u() : cp->basis_v();
    for (std::size_t i = 1; i + 1 < b.n_bp(); ++i)
      if (b.bp_mult(i) >= b.degree() && b.bp_val(i) > lo && b.bp_val(i) < hi) cuts.push_back(b.bp_val(i));
  }
  cuts.push_back(hi);
  return cuts;
}

// The smooth pieces [cuts[k], cuts[k + 1]] that hold t: one, or the two on
// either side when t lies on a crease.
void pieces_at(const std::vector<double>& cuts, double t, std::size_t out[2], int& n) {
  n = 0;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    if (t < cuts[k] || t > cuts[k + 1]) continue;
    out[n++] = k;
    if (n == 2) return;
  }
  if (n == 0) out[n++] = t < cuts.front() ? 0 : cuts.size() - 2;
}

// The sampled global search: local minima of the samples (per polynomial
// piece), each refined by the seeded Newton step inside the smooth piece
// that holds it, and on every side of a crease it lies on (across a crease
// the distance has a kink that stops the Newton step short).
SurfaceHit sampled_closest(const SurfaceEvaluator& ev, const Kor3dPoint& point, const KorUVPar& lo, const KorUVPar& hi,
                           double tol, int& n_starts) {
  const KorCgSurface& surface = ev.surface();
  const std::vector<double> us = korap::surface_samples(surface, 0);
  const std::vector<double> vs = korap::surface_samples(surface, 1);
  std::vector<double> pts;
  ev.grid(us, vs, pts);
  std::vector<double> d2(us.size() * vs.size());
  for (std::size_t k = 0; k < d2.size(); ++k) {
    const double dx = pts[3 * k] - point.x(), dy = pts[3 * k + 1] - point.y(), dz = pts[3 * k + 2] - point.z();
    d2[k] = dx * dx + dy * dy + dz * dz;
  }
  const std::vector<std::size_t> starts = grid_minima(d2, us.size(), vs.size());
  SurfaceHit best;
  if (!starts.empty()) {
    const std::size_t k = starts.front();
    best.u = us[k % us.size()];
    best.v = vs[k / us.size()];
    best.d2 = d2[k];
    best.foot = Kor3dPoint(pts[3 * k], pts[3 * k + 1], pts[3 * k + 2]);
  }
  const std::vector<double> cu = crease_cuts(surface, 0, lo.u(), hi.u());
  const std::vector<double> cv = crease_cuts(surface, 1, lo.v(), hi.v());
  n_starts = 0;
  for (std::size_t s = 0; s < starts.size() && s < kMaxStarts; ++s) {
    const std::size_t k = starts[s];
    const double u = us[k % us.size()], v = vs[k / us.size()];
    std::size_t pu[2], pv[2];
    int nu = 0, nv = 0;
    pieces_at(cu, u, pu, nu);
    pieces_at(cv, v, pv, nv);
    for (int a = 0; a < nu; ++a)
      for (int b = 0; b < nv; ++b) {
        const KorUVPar plo(cu[pu[a]], cv[pv[b]]), phi(cu[pu[a] + 1], cv[pv[b] + 1]);
        const SurfaceHit h = surface_newton(ev, point, u, v, plo, phi, tol);
        ++n_starts;
        if (surface_better(h, best) || (h.d2 <= best.d2 && !best.converged)) best = h;
      }
  }
  return best;
}

// The cells (polynomial pieces) of a clamped control-point surface as Bezier
// patches: every cell cut into m equal pieces per direction (m from 1 to 8,
// so that the whole net has about kNetSteps steps per direction) and the
// control net refined until every cut has the degree as multiplicity. The
// points of cell (a, b) are then rows a su .. a su + su and columns
// b sv .. b sv + sv of the net (su = m pu). Each cell lies in the convex hull
// of its points (positive weights for rational surfaces), so the distance of
// a point from a box around them bounds its distance from the cell from
// below: an oriented box per cell (along the patch's own u direction and
// normal, tight for the nearly flat patches of a fine net), and axis-aligned
// boxes over groups of three by three cells (more on large nets).
//
// The search visits the cells whose bound is below the best distance found
// so far, nearest bound first. In a cell it starts the seeded Newton step,
// kept inside the cell, from every local minimum of the distances to the
// cell's net points (the refined net follows the patch closely, as dense
// samples would), and from a corner (a surface point) nearer than all it
// found. Inside a cell the surface is one polynomial, so a crease is always
// a cell side and is approached from both cells.
class BezierHierarchy {
 public:
  // Cells per group side: three, or more on nets so large that groups of
  // three would number more than kMaxGroupSide per side.
  static constexpr int kGroup = 3;
  static constexpr int kMaxGroupSide = 16;
  // Net steps per direction over the whole surface the refinement aims at,
  // and the most net points a hierarchy holds (larger surfaces are sampled).
  static constexpr int kNetSteps = 24;
  static constexpr double kMaxNetPoints = 1 << 18;

  // A lower bound of the squared distance and the group or cell it bounds.
  struct Bound {
    double d2;
    int index;
  };

  bool build(const KorCgControlPointSurface& s) {
    const KorSbQrt2Spline& spl = s.spl2_map();
    const KorSbQrtBSpline& bu = spl.qrt_bspline_u();
    const KorSbQrtBSpline& bv = spl.qrt_bspline_v();
    if (!spl.is_valid() || !bu.is_clamped() || !bv.is_clamped()) return false;
    const int dim = spl.dim();
    if (dim != (s.is_rational() ? 4 : 3)) return false;
    // The content the hierarchy was built from (a cached one is reused only
    // for the same content).
    coeffs_ = spl.coeffs();
    bp_u_ = bu.bp_values();
    bp_v_ = bv.bp_values();
    mult_u_ = bu.bp_mults();
    mult_v_ = bv.bp_mults();
    pu_ = bu.degree();
    pv_ = bv.degree();
    rational_ = s.is_rational();

    nsu_ = static_cast<int>(bu.n_segments());
    nsv_ = static_cast<int>(bv.n_segments());
    // Each cell is cut into m equal pieces per direction before the Bezier
    // nets are taken, more for coarse nets: the net of the pieces lies closer
    // to the surface, for the bounds and the starts alike.
    const int mu = std::clamp((kNetSteps + nsu_ - 1) / nsu_, 1, 8),
              mv = std::clamp((kNetSteps + nsv_ - 1) / nsv_, 1, 8);
    if ((static_cast<double>(nsu_) * mu * pu_ + 1) * (static_cast<double>(nsv_) * mv * pv_ + 1) > kMaxNetPoints)
      return false;
    su_ = pu_ * mu;
    sv_ = pv_ * mv;
    KorSbQrt2Spline bez(spl);
    for (int dir = 0; dir < 2; ++dir) {
      const KorSbQrtBSpline& b = dir == 0 ? bu : bv;
      const int m = dir == 0 ? mu : mv;
      std::vector<double> bps;
      for (std::size_t k = 0; k + 1 < b.n_bp(); ++k)
        for (int q = 0; q < m; ++q) bps.push_back(b.bp_val(k) + (b.bp_val(k + 1) - b.bp_val(k)) * q / m);
      bps.push_back(b.end_param());
      std::vector<int> mults(bps.size(), b.degree());
      mults.front() = mults.back() = b.degree() + 1;
      const KorSbQrtBSpline full(b.degree(), bps.size(), bps.data(), mults.data());
      if (!full.is_valid()) return false;
      KorSbQrt1Spline curve = bez.as_curve(dir);
      if (curve.refine_to(full).failed() || bez.from_curve(dir, curve).failed()) return false;
    }
    ncu_ = static_cast<std::size_t>(nsu_) * su_ + 1;
    const std::size_t ncv = static_cast<std::size_t>(nsv_) * sv_ + 1;
    if (bez.n_coeff_u() != ncu_ || bez.n_coeff_v() != ncv) return false;
    net_.resize(ncu_ * ncv * 3);
    const double* c = bez.coeff_data();
    for (std::size_t k = 0; k < ncu_ * ncv; ++k) {
      const double w = rational_ ? c[4 * k + 3] : 1.0;
      if (!(w > 0.0)) return false;  // the hull holds for positive weights only
      for (int q = 0; q < 3; ++q) net_[3 * k + q] = c[dim * k + q] / w;
    }
    for (double x : net_)
      if (!std::isfinite(x)) return false;

    cells_.resize(static_cast<std::size_t>(nsu_) * nsv_);
    mu_ = mu;
    mv_ = mv;
    pieces_.resize(cells_.size() * mu * mv);
    for (int b = 0; b < nsv_; ++b)
      for (int a = 0; a < nsu_; ++a) {
        const std::size_t c = a + static_cast<std::size_t>(b) * nsu_;
        build_box(a * su_, b * sv_, su_, sv_, cells_[c]);
        for (int q = 0; q < mv; ++q)
          for (int p = 0; p < mu; ++p)
            build_box(a * su_ + p * pu_, b * sv_ + q * pv_, pu_, pv_, pieces_[c * mu * mv + p + q * mu]);
      }
    group_ = std::max(kGroup, (std::max(nsu_, nsv_) + kMaxGroupSide - 1) / kMaxGroupSide);
    ngu_ = (nsu_ + group_ - 1) / group_;
    ngv_ = (nsv_ + group_ - 1) / group_;
    group_box_.resize(static_cast<std::size_t>(ngu_) * ngv_ * 6);
    for (int gb = 0; gb < ngv_; ++gb)
      for (int ga = 0; ga < ngu_; ++ga) {
        double* box = group_box_.data() + 6 * (ga + static_cast<std::size_t>(gb) * ngu_);
        for (int q = 0; q < 3; ++q) {
          box[q] = HUGE_VAL;
          box[3 + q] = -HUGE_VAL;
        }
        for (int b = gb * group_; b < std::min(nsv_, (gb + 1) * group_); ++b)
          for (int a = ga * group_; a < std::min(nsu_, (ga + 1) * group_); ++a)
            for (int j = 0; j <= sv_; ++j)
              for (int i = 0; i <= su_; ++i) {
                const double* p = point(a * su_ + i, b * sv_ + j);
                for (int q = 0; q < 3; ++q) {
                  box[q] = std::min(box[q], p[q]);
                  box[3 + q] = std::max(box[3 + q], p[q]);
                }
              }
      }
    return true;
  }

  // True when the hierarchy was built from a surface of this content.
  // Memory held, roughly.
  std::size_t bytes() const {
    return (coeffs_.size() + net_.size() + group_box_.size()) * sizeof(double) +
           (cells_.size() + pieces_.size()) * sizeof(Cell);
  }

  // Compared bit for bit: any change of a value, even to an equal one of
  // another sign of zero, counts as a change.
  bool same_content(const KorCgControlPointSurface& s) const {
    const KorSbQrt2Spline& spl = s.spl2_map();
    return s.is_rational() == rational_ && spl.degree_u() == pu_ && spl.degree_v() == pv_ &&
           same_bits(spl.qrt_bspline_u().bp_values(), bp_u_) && same_bits(spl.qrt_bspline_v().bp_values(), bp_v_) &&
           same_bits(spl.qrt_bspline_u().bp_mults(), mult_u_) && same_bits(spl.qrt_bspline_v().bp_mults(), mult_v_) &&
           same_bits(spl.coeffs(), coeffs_);
  }

  SurfaceHit closest(const SurfaceEvaluator& ev, const Kor3dPoint& P, double tol, int& n_starts) const {
    SurfaceHit best;
    bool found = false;
    n_starts = 0;
    const double* x = P.data();
    auto by_bound = [](const Bound& l, const Bound& r) { return l.d2 < r.d2 || (l.d2 == r.d2 && l.index < r.index); };
    std::vector<Bound>& groups = group_order_;
    std::vector<Bound>& cells = cell_order_;
    groups.clear();
    for (int g = 0; g < ngu_ * ngv_; ++g) groups.push_back({box_d2(group_box_.data() + 6 * g, x), g});
    // The groups are taken nearest first; only the few that open are ever
    // put in order (selection, not a full sort).
    auto next_nearest = [&](std::vector<Bound>& list, std::size_t from) {
      std::size_t k = from;
      for (std::size_t m = from + 1; m < list.size(); ++m)
        if (by_bound(list[m], list[k])) k = m;
      std::swap(list[from], list[k]);
    };
    if (!groups.empty()) next_nearest(groups, 0);
    // Cells of the groups still open, nearest bound first; groups are opened
    // while their bound is below the nearest cell bound left.
    cells.clear();
    std::size_t next_group = 0, next_cell = 0;
    for (;;) {
      while (next_group < groups.size() &&
             (next_cell == cells.size() || groups[next_group].d2 <= cells[next_cell].d2) &&
             open(groups[next_group].d2, best.d2, found)) {
        const int g = groups[next_group++].index;
        if (next_group < groups.size()) next_nearest(groups, next_group);
        const int ga = g % ngu_, gb = g / ngu_;
        const std::size_t first_new = cells.size();
        for (int b = gb * group_; b < std::min(nsv_, (gb + 1) * group_); ++b)
          for (int a = ga * group_; a < std::min(nsu_, (ga + 1) * group_); ++a) {
            const int c = a + b * nsu_;
            const double d2 = cells_[c].bound_d2(x);
            if (open(d2, best.d2, found)) cells.push_back({d2, c});
          }
        (void)first_new;
        if (next_cell < cells.size()) next_nearest(cells, next_cell);
      }
      if (next_cell == cells.size() || !open(cells[next_cell].d2, best.d2, found)) break;
      const int c = cells[next_cell++].index;
      if (next_cell < cells.size()) next_nearest(cells, next_cell);
      // The boxes of the cell's pieces bound it more tightly.
      if (mu_ * mv_ > 1) {
        double piece_d2 = HUGE_VAL;
        const Cell* piece = pieces_.data() + static_cast<std::size_t>(c) * mu_ * mv_;
        for (int k = 0; k < mu_ * mv_; ++k) piece_d2 = std::min(piece_d2, piece[k].bound_d2(x));
        if (!open(piece_d2, best.d2, found)) continue;
      }
      search_cell(ev, P, tol, c, best, found, n_starts);
    }
    return best;
  }

 private:
  // The polynomial of cell (a, b) from its Bezier pieces (non-rational
  // surfaces): the same function as the spline there, evaluated without
  // looking up spans, from the Bernstein polynomials of the piece that holds
  // (u, v) (the one to the right at a cut, as the spline is).
  class PieceEvaluator {
   public:
    PieceEvaluator(const BezierHierarchy& h, int a, int b)
        : h_(h),
          i0_(a * h.su_),
          j0_(b * h.sv_),
          u0_(h.bp_u_[a]),
          v0_(h.bp_v_[b]),
          hu_((h.bp_u_[a + 1] - h.bp_u_[a]) / h.mu_),
          hv_((h.bp_v_[b + 1] - h.bp_v_[b]) / h.mv_) {}

    // out: S, Su, Sv, Suu, Suv, Svv (three values each).
    void eval2(double u, double v, double* out) const {
      if (h_.pu_ == 3 && h_.pv_ == 3)
        eval2_degrees<3, 3>(u, v, out);  // the common bicubic case, unrolled
      else
        eval2_degrees<0, 0>(u, v, out);
    }

   private:
    // NU, NV: the degrees when known at compile time (0: read them at run time).
    template <int NU, int NV>
    void eval2_degrees(double u, double v, double* out) const {
      double s = (u - u0_) / hu_, t = (v - v0_) / hv_;
      const int p = dist_piece_index(s, h_.mu_);
      const int q = dist_piece_index(t, h_.mv_);
      s -= p;
      t -= q;
      const int nu = NU > 0 ? NU : h_.pu_, nv = NV > 0 ? NV : h_.pv_;
      double bu[3][KORSB_MAX_DEGREE + 1], bv[3][KORSB_MAX_DEGREE + 1];
      bernstein2(nu, s, 1.0 / hu_, bu);
      bernstein2(nv, t, 1.0 / hv_, bv);
      double acc[18] = {};
      for (int j = 0; j <= nv; ++j) {
        double r0[3] = {0, 0, 0}, r1[3] = {0, 0, 0}, r2[3] = {0, 0, 0};
        const double* row = h_.point(i0_ + p * nu, j0_ + q * nv + j);
        for (int i = 0; i <= nu; ++i) {
          const double* c = row + 3 * i;
          for (int k = 0; k < 3; ++k) {
            r0[k] += bu[0][i] * c[k];
            r1[k] += bu[1][i] * c[k];
            r2[k] += bu[2][i] * c[k];
          }
        }
        for (int k = 0; k < 3; ++k) {
          acc[k] += bv[0][j] * r0[k];
          acc[3 + k] += bv[0][j] * r1[k];
          acc[6 + k] += bv[1][j] * r0[k];
          acc[9 + k] += bv[0][j] * r2[k];
          acc[12 + k] += bv[1][j] * r1[k];
          acc[15 + k] += bv[2][j] * r0[k];
        }
      }
      for (int k = 0; k < 18; ++k) out[k] = acc[k];
    }

    // Bernstein polynomials of degree n at s in [0, 1] with their first and
    // second derivatives, those scaled by `scale` and its square (d/du of
    // s = (u - u0) / h).
    static void bernstein2(int n, double s, double scale, double b[3][KORSB_MAX_DEGREE + 1]) {
      double tri[KORSB_MAX_DEGREE + 1][KORSB_MAX_DEGREE + 1];  // tri[d][i]: degree d
      tri[0][0] = 1.0;
      const double r = 1.0 - s;
      for (int d = 1; d <= n; ++d) {
        tri[d][0] = r * tri[d - 1][0];
        for (int i = 1; i < d; ++i) tri[d][i] = r * tri[d - 1][i] + s * tri[d - 1][i - 1];
        tri[d][d] = s * tri[d - 1][d - 1];
      }
      for (int i = 0; i <= n; ++i) {
        b[0][i] = tri[n][i];
        const double lower = i < n ? tri[n - 1][i] : 0.0, lower_left = i > 0 ? tri[n - 1][i - 1] : 0.0;
        b[1][i] = n >= 1 ? n * (lower_left - lower) * scale : 0.0;
        double second = 0.0;
        if (n >= 2) {
          const double a0 = i >= 2 ? tri[n - 2][i - 2] : 0.0, a1 = (i >= 1 && i - 1 <= n - 2) ? tri[n - 2][i - 1] : 0.0,
                       a2 = i <= n - 2 ? tri[n - 2][i] : 0.0;
          second = n * (n - 1) * (a0 - 2.0 * a1 + a2) * scale * scale;
        }
        b[2][i] = second;
      }
    }

    const BezierHierarchy& h_;
    int i0_, j0_;
    double u0_, v0_, hu_, hv_;
  };

  struct Cell {
    double center[3];
    double axis[3][3];    // orthonormal rows
    double lo[3], hi[3];  // extents of the Bezier points along the axes, from the center

    double bound_d2(const double* x) const {
      const double r[3] = {x[0] - center[0], x[1] - center[1], x[2] - center[2]};
      double d2 = 0.0;
      for (int q = 0; q < 3; ++q) {
        const double t = axis[q][0] * r[0] + axis[q][1] * r[1] + axis[q][2] * r[2];
        const double d = t < lo[q] ? lo[q] - t : (t > hi[q] ? t - hi[q] : 0.0);
        d2 += d * d;
      }
      return d2;
    }
  };

  const double* point(int i, int j) const { return net_.data() + 3 * (static_cast<std::size_t>(i) + j * ncu_); }

  // The oriented box of the net points of rows i0 .. i0 + ni, columns
  // j0 .. j0 + nj.
  void build_box(int i0, int j0, int ni, int nj, Cell& cell) const {
    const double* p00 = point(i0, j0);
    const double* p10 = point(i0 + ni, j0);
    const double* p01 = point(i0, j0 + nj);
    const double* p11 = point(i0 + ni, j0 + nj);
    double du[3], dv[3], n[3];
    for (int q = 0; q < 3; ++q) {
      cell.center[q] = 0.25 * (p00[q] + p10[q] + p01[q] + p11[q]);
      du[q] = p10[q] + p11[q] - p00[q] - p01[q];
      dv[q] = p01[q] + p11[q] - p00[q] - p10[q];
    }
    n[0] = du[1] * dv[2] - du[2] * dv[1];
    n[1] = du[2] * dv[0] - du[0] * dv[2];
    n[2] = du[0] * dv[1] - du[1] * dv[0];
    const double lu = std::sqrt(dot3(du, du)), ln = std::sqrt(dot3(n, n));
    if (lu > 0.0 && ln > 1e-12 * lu * std::sqrt(dot3(dv, dv)) && std::isfinite(ln)) {
      for (int q = 0; q < 3; ++q) {
        cell.axis[0][q] = du[q] / lu;
        cell.axis[2][q] = n[q] / ln;
      }
      const double* t = cell.axis[0];
      const double* m = cell.axis[2];
      cell.axis[1][0] = m[1] * t[2] - m[2] * t[1];
      cell.axis[1][1] = m[2] * t[0] - m[0] * t[2];
      cell.axis[1][2] = m[0] * t[1] - m[1] * t[0];
    } else {
      // A collapsed cell: the axes of the model.
      for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 3; ++q) cell.axis[r][q] = r == q ? 1.0 : 0.0;
    }
    for (int r = 0; r < 3; ++r) {
      cell.lo[r] = HUGE_VAL;
      cell.hi[r] = -HUGE_VAL;
    }
    for (int j = 0; j <= nj; ++j)
      for (int i = 0; i <= ni; ++i) {
        const double* p = point(i0 + i, j0 + j);
        const double rel[3] = {p[0] - cell.center[0], p[1] - cell.center[1], p[2] - cell.center[2]};
        for (int r = 0; r < 3; ++r) {
          const double t = dot3(cell.axis[r], rel);
          cell.lo[r] = std::min(cell.lo[r], t);
          cell.hi[r] = std::max(cell.hi[r], t);
        }
      }
    // Room for the rounding of the projections.
    for (int r = 0; r < 3; ++r) {
      const double slack = 1e-12 * (std::fabs(cell.lo[r]) + std::fabs(cell.hi[r])) + 1e-300;
      cell.lo[r] -= slack;
      cell.hi[r] += slack;
    }
  }

  // Newton runs in cell c from the local minima of the distances to its
  // Bezier points (a point no neighbour in the cell's net undercuts).
  void search_cell(const SurfaceEvaluator& ev, const Kor3dPoint& P, double tol, int c, SurfaceHit& best, bool& found,
                   int& n_starts) const {
    const int a = c % nsu_, b = c / nsu_;
    const double* x = P.data();
    const int mu = su_ + 1, mv = sv_ + 1;
    std::vector<double>& d2 = net_d2_;
    std::vector<char>& started = started_;
    d2.resize(static_cast<std::size_t>(mu) * mv);
    started.assign(d2.size(), 0);
    for (int j = 0; j < mv; ++j)
      for (int i = 0; i < mu; ++i) {
        const double* p = point(a * su_ + i, b * sv_ + j);
        const double dx = p[0] - x[0], dy = p[1] - x[1], dz = p[2] - x[2];
        d2[i + j * mu] = dx * dx + dy * dy + dz * dz;
      }
    const KorUVPar clo(bp_u_[a], bp_v_[b]), chi(bp_u_[a + 1], bp_v_[b + 1]);
    double cell_best = HUGE_VAL;
    auto start = [&](int i, int j) {
      started[i + j * mu] = 1;
      const double u0 = clo.u() + (chi.u() - clo.u()) * i / su_;
      const double v0 = clo.v() + (chi.v() - clo.v()) * j / sv_;
      const SurfaceHit h = rational_ ? surface_newton(ev, P, u0, v0, clo, chi, tol)
                                     : surface_newton(PieceEvaluator(*this, a, b), P, u0, v0, clo, chi, tol);
      ++n_starts;
      cell_best = std::min(cell_best, h.d2);
      if (!found || surface_better(h, best)) {
        best = h;
        found = true;
      }
    };
    for (int j = 0; j < mv; ++j)
      for (int i = 0; i < mu; ++i) {
        const double here = d2[i + j * mu];
        bool minimum = true;
        // Its four neighbours along the net lines (a diagonal neighbour may
        // lie in another valley of the distance).
        const int ni[4] = {i - 1, i + 1, i, i}, nj[4] = {j, j, j - 1, j + 1};
        for (int k = 0; k < 4 && minimum; ++k) {
          if (ni[k] < 0 || ni[k] >= mu || nj[k] < 0 || nj[k] >= mv) continue;
          const int at = ni[k] + nj[k] * mu;
          const double there = d2[at];
          // Strictly smaller neighbours, and equal ones seen earlier, win.
          if (there < here || (there == here && at < i + j * mu)) minimum = false;
        }
        if (minimum) start(i, j);
      }
    // The corners are points of the surface: one nearer than every answer
    // found in the cell shows that the net misled the starts; search from it.
    const int corners[4][2] = {{0, 0}, {su_, 0}, {0, sv_}, {su_, sv_}};
    for (const auto& k : corners)
      if (!started[k[0] + k[1] * mu] && d2[k[0] + k[1] * mu] < cell_best) start(k[0], k[1]);
  }

  template <class T>
  static bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
  }

  // Squared distance of x from the box (min xyz, max xyz).
  static double box_d2(const double* box, const double* x) {
    double d2 = 0.0;
    for (int q = 0; q < 3; ++q) {
      const double below = box[q] - x[q], above = x[q] - box[3 + q];
      const double d = below > 0.0 ? below : (above > 0.0 ? above : 0.0);
      d2 += d * d;
    }
    return d2;
  }

  // A bound still open against the best squared distance: strictly below
  // it, or equal within rounding (a tie may still go to a smaller parameter).
  static bool open(double bound, double best, bool found) { return !found || bound <= best * (1.0 + 1e-12); }

  std::vector<double> coeffs_, bp_u_, bp_v_;
  std::vector<int> mult_u_, mult_v_;
  int pu_ = 0, pv_ = 0;
  bool rational_ = false;
  int nsu_ = 0, nsv_ = 0, ngu_ = 0, ngv_ = 0;
  int su_ = 0, sv_ = 0;  // net steps per cell
  int mu_ = 1, mv_ = 1;  // pieces per cell and direction
  int group_ = kGroup;   // cells per group side
  std::size_t ncu_ = 0;
  std::vector<double> net_, group_box_;
  std::vector<Cell> cells_, pieces_;
  mutable std::vector<Bound> group_order_, cell_order_;
  mutable std::vector<double> net_d2_;
  mutable std::vector<char> started_;
};

// The hierarchy of a surface, from a per-thread cache of the surfaces
// seen last (at most kEntries, together at most kCacheBytes; reused only
// while their content is unchanged). Null for surfaces without one (not a
// clamped control-point surface, non-positive weights, a net too large):
// they are sampled.
const BezierHierarchy* cached_hierarchy(const KorCgSurface& surface) {
  const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(&surface);
  if (!cp || !cp->is_valid() || !cp->basis_u().is_clamped() || !cp->basis_v().is_clamped()) return nullptr;
  // Enough for the surface sets of a projection (a hundred patches searched
  // point after point) to stay cached.
  constexpr std::size_t kEntries = 128;
  constexpr std::size_t kCacheBytes = std::size_t{32} << 20;
  struct Entry {
    const KorCgSurface* surface = nullptr;
    std::unique_ptr<BezierHierarchy> hierarchy;
    unsigned long used = 0;
  };
  thread_local Entry cache[kEntries];
  thread_local unsigned long clock = 0;
  thread_local std::unique_ptr<BezierHierarchy> uncached;
  ++clock;
  for (Entry& e : cache)
    if (e.surface == &surface && e.hierarchy && e.hierarchy->same_content(*cp)) {
      e.used = clock;
      return e.hierarchy.get();
    }
  auto h = std::make_unique<BezierHierarchy>();
  if (!h->build(*cp)) return nullptr;
  if (h->bytes() > kCacheBytes) {
    uncached = std::move(h);
    return uncached.get();
  }
  // The slot of this surface, else the least recently used; then older
  // entries leave until the cache fits its bytes.
  Entry* slot = nullptr;
  for (Entry& e : cache)
    if (e.surface == &surface) slot = &e;
  if (!slot) {
    slot = &cache[0];
    for (Entry& e : cache)
      if (e.used < slot->used) slot = &e;
  }
  slot->surface = &surface;
  slot->hierarchy = std::move(h);
  slot->used = clock;
  for (;;) {
    std::size_t total = 0;
    Entry* oldest = nullptr;
    for (Entry& e : cache) {
      if (!e.hierarchy) continue;
      total += e.hierarchy->bytes();
      if (&e != slot && (!oldest || e.used < oldest->used)) oldest = &e;
    }
    if (total <= kCacheBytes || !oldest) break;
    oldest->hierarchy.reset();
    oldest->surface = nullptr;
  }
  return slot->hierarchy.get();
}

}  // namespace

// ------------------------------------------------------------ surface / point

KorResult KelCgSrfDistPt(const KorCgSurface* surface, const Kor3dPoint& point, double eps, KorUVPar& uv,
                         double& distance, const KorUVPar& start, Kor3dPoint* foot, KelCgDistInfo* info) {
  const char* where = "KelCgSrfDistPt";
  KorUVPar lo, hi;
  const KorResult r = surface_box(surface, lo, hi);
  if (r.failed()) return dist_fail(where, r.message().c_str());
  if (!finite(point)) return dist_fail(where, "non-finite point");
  if (point.out_of_range()) return dist_fail(where, "point outside the model space");
  if (!std::isfinite(start.u()) || !std::isfinite(start.v())) return dist_fail(where, "non-finite start parameter");
  const SurfaceEvaluator ev(*surface);
  const SurfaceHit h = surface_newton(ev, point, start.u(), start.v(), lo, hi, 1e-3 * tolerance_of(eps));
  if (!hit_is_finite(h)) return dist_fail(where, "no closest point at a finite distance");
  uv = KorUVPar(h.u, h.v);
  distance = std::sqrt(h.d2);
  if (foot) *foot = h.foot;
  fill_info(info, h.iterations, 1, h.converged, h.boundary);
  return KorResult::success();
}

KorResult KelCgSrfDistPt(const KorCgSurface* surface, const Kor3dPoint& point, double eps, KorUVPar& uv,
                         double& distance, Kor3dPoint* foot, KelCgDistInfo* info) {
  const char* where = "KelCgSrfDistPt";
  KorUVPar lo, hi;
  const KorResult r = surface_box(surface, lo, hi);
  if (r.failed()) return dist_fail(where, r.message().c_str());
  if (!finite(point)) return dist_fail(where, "non-finite point");
  if (point.out_of_range()) return dist_fail(where, "point outside the model space");
  const double tol = 1e-3 * tolerance_of(eps);
  const SurfaceEvaluator ev(*surface);
  int n_starts = 0;
  SurfaceHit best;
  if (const BezierHierarchy* h = cached_hierarchy(*surface))
    best = h->closest(ev, point, tol, n_starts);
  else
    best = sampled_closest(ev, point, lo, hi, tol, n_starts);
  if (!hit_is_finite(best)) return dist_fail(where, "no closest point at a finite distance");
  best.boundary = best.u == lo.u() || best.u == hi.u() || best.v == lo.v() || best.v == hi.v();
  uv = KorUVPar(best.u, best.v);
  distance = std::sqrt(best.d2);
  if (foot) *foot = best.foot;
  fill_info(info, best.iterations, n_starts, best.converged, best.boundary);
  return KorResult::success();
}
