// Internal evaluation helpers of the closest-point and intersection code:
// uniform access to curve and surface positions with first and second
// derivatives (the spline fast path where the entity has one), and the
// sample parameters that bracket every local extremum (per polynomial piece).
#pragma once

#include <optional>
#include <vector>

#include "Kor3d.h"
#include "KorCgCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorInterval.h"

namespace korap {

struct CurvePoint {
  Kor3dPoint p;
  Kor3dVector d1, d2;
};

inline CurvePoint eval_curve(const KorCgCurve& c, double t, bool from_left = false) {
  CurvePoint r;
  c.evaluate(t, from_left ? KorEvalFromLeft : KorEvalFromRight, &r.p, &r.d1, &r.d2, nullptr);
  return r;
}

// The non-zero basis functions of degree p at t in span k and their first and
// second derivatives: d[0..p] values, d[p+1..2p+1] first, d[2p+2..3p+2]
// second derivatives (laid out like korsb_ders_basis_funs with nd = 2). The
// derivatives come from the lower-degree functions of the same Cox-de Boor
// triangle (d/dt N_i,p = p (N_i,p-1 / (u_i+p - u_i) - N_i+1,p-1 / (u_i+p+1 - u_i+1)),
// applied twice), which is several times cheaper than the general recursion.
inline void basis_ders2(const double* U, std::size_t k, int p, double t, double* d) {
  double left[KORSB_MAX_DEGREE + 1], right[KORSB_MAX_DEGREE + 1];
  double N[KORSB_MAX_DEGREE + 1], Nm1[KORSB_MAX_DEGREE + 1], Nm2[KORSB_MAX_DEGREE + 1];
  // inv[j][r] = 1 / (u_(k+r+1) - u_(k+1-j+r)): the reciprocal denominators of
  // stage j of the triangle, which are also those of the derivative formula.
  double inv[KORSB_MAX_DEGREE + 1][KORSB_MAX_DEGREE + 1];
  N[0] = 1.0;
  if (p == 1) Nm1[0] = 1.0;
  if (p == 2) Nm2[0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - U[k + 1 - j];
    right[j] = U[k + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double den = right[r + 1] + left[j - r];
      const double iv = den != 0.0 ? 1.0 / den : 0.0;
      inv[j][r] = iv;
      const double temp = N[r] * iv;
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
    if (j == p - 2)
      for (int r = 0; r <= j; ++r) Nm2[r] = N[r];
    if (j == p - 1)
      for (int r = 0; r <= j; ++r) Nm1[r] = N[r];
  }
  const int s = p + 1;
  for (int r = 0; r <= p; ++r) d[r] = N[r];
  // Derivatives of the degree-deg functions from the degree deg-1 ones.
  auto deriv = [&](int deg, const double* lower, double* out) {
    const double* iv = inv[deg];
    out[0] = -deg * lower[0] * iv[0];
    for (int r = 1; r < deg; ++r) out[r] = deg * (lower[r - 1] * iv[r - 1] - lower[r] * iv[r]);
    out[deg] = deg * lower[deg - 1] * iv[deg - 1];
  };
  if (p == 0) {
    d[1] = d[2] = 0.0;
    return;
  }
  deriv(p, Nm1, d + s);
  if (p == 1) {
    d[2 * s] = d[2 * s + 1] = 0.0;
    return;
  }
  double D1m[KORSB_MAX_DEGREE + 1];
  deriv(p - 1, Nm2, D1m);
  deriv(p, D1m, d + 2 * s);
}

// Position and partials up to second order of a polynomial tensor-product
// spline into 3-space, straight from the basis (span lookup and Cox-de Boor
// derivatives, then the 4 x 4 (degree + 1 squared) contraction): the inner
// loop of the closest-point Newton iteration.
class FastSplineSurface {
 public:
  explicit FastSplineSurface(const KorSbQrt2Spline& s)
      : bu_(s.qrt_bspline_u()), bv_(s.qrt_bspline_v()), c_(s.coeff_data()), nu_(s.n_coeff_u()) {}

  // out: S, Su, Sv, Suu, Suv, Svv (three values each).
  void eval2(double u, double v, double* out) const {
    const int pu = bu_.degree(), pv = bv_.degree();
    u = bu_.map_param(u, KorEvalFromRight);
    v = bv_.map_param(v, KorEvalFromRight);
    const std::size_t su = bu_.span(u, KorEvalFromRight), sv = bv_.span(v, KorEvalFromRight);
    double du[3 * (KORSB_MAX_DEGREE + 1)], dv[3 * (KORSB_MAX_DEGREE + 1)];
    basis_ders2(bu_.knots(), su, pu, u, du);
    basis_ders2(bv_.knots(), sv, pv, v, dv);
    const int su1 = pu + 1, sv1 = pv + 1;
    // Local accumulators: out may alias nothing, but the compiler cannot know.
    double acc[18] = {};
    const bool plain_u = !bu_.is_periodic();
    for (int j = 0; j <= pv; ++j) {
      const std::size_t iv = bv_.coeff_index(sv - pv + j);
      const double* row = c_ + 3 * iv * nu_;
      // Row j contracted with the u basis: value, first and second u derivative.
      double r0[3] = {0, 0, 0}, r1[3] = {0, 0, 0}, r2[3] = {0, 0, 0};
      for (int i = 0; i <= pu; ++i) {
        const std::size_t iu = plain_u ? su - pu + i : bu_.coeff_index(su - pu + i);
        const double* c = row + 3 * iu;
        const double n0 = du[i], n1 = du[su1 + i], n2 = du[2 * su1 + i];
        for (int k = 0; k < 3; ++k) {
          r0[k] += n0 * c[k];
          r1[k] += n1 * c[k];
          r2[k] += n2 * c[k];
        }
      }
      const double m0 = dv[j], m1 = dv[sv1 + j], m2 = dv[2 * sv1 + j];
      for (int k = 0; k < 3; ++k) {
        acc[k] += m0 * r0[k];       // S
        acc[3 + k] += m0 * r1[k];   // Su
        acc[6 + k] += m1 * r0[k];   // Sv
        acc[9 + k] += m0 * r2[k];   // Suu
        acc[12 + k] += m1 * r1[k];  // Suv
        acc[15 + k] += m2 * r0[k];  // Svv
      }
    }
    for (int k = 0; k < 18; ++k) out[k] = acc[k];
  }

 private:
  const KorSbQrtBSpline& bu_;
  const KorSbQrtBSpline& bv_;
  const double* c_;
  std::size_t nu_;
};

// Position and partials up to second order of a surface, with a direct path
// for control-point surfaces (no virtual call, no allocation).
class SurfaceEvaluator {
 public:
  explicit SurfaceEvaluator(const KorCgSurface& s) : s_(s), cp_(dynamic_cast<const KorCgControlPointSurface*>(&s)) {
    if (cp_ && cp_->is_valid() && !cp_->is_rational() && cp_->spl2_map().dim() == 3) fast_.emplace(cp_->spl2_map());
  }

  // out: S, Su, Sv, Suu, Suv, Svv (three values each).
  void eval2(double u, double v, double* out) const {
    if (fast_) {
      fast_->eval2(u, v, out);
      return;
    }
    if (cp_ && cp_->evaluate_derivs(u, v, 2, out)) return;
    KorCgSurfaceJet jet;
    s_.evaluate_jet(KorUVPar(u, v), jet, 2);
    put(out, 0, jet.position().vector());
    put(out, 1, jet.du());
    put(out, 2, jet.dv());
    put(out, 3, jet.duu());
    put(out, 4, jet.duv());
    put(out, 5, jet.dvv());
  }

  Kor3dPoint position(double u, double v) const {
    if (cp_) return cp_->point_at(u, v);
    return s_.position(KorUVPar(u, v));
  }

  // Positions of the grid us x vs into out (u fastest, three values each).
  void grid(const std::vector<double>& us, const std::vector<double>& vs, std::vector<double>& out) const;

  const KorCgSurface& surface() const { return s_; }

 private:
  static void put(double* out, int slot, const Kor3dVector& v) {
    out[3 * slot] = v.x();
    out[3 * slot + 1] = v.y();
    out[3 * slot + 2] = v.z();
  }

  const KorCgSurface& s_;
  const KorCgControlPointSurface* cp_;
  std::optional<FastSplineSurface> fast_;
};

// Boundaries of the polynomial pieces of a curve over [lo, hi] (the ends,
// every breakpoint inside; an eighth of a turn for trigonometric curves) and,
// in steps, the number of samples per piece that brackets every extremum.
std::vector<double> curve_pieces(const KorCgCurve& c, double lo, double hi, int* steps = nullptr);
// Sample parameters of a curve over [lo, hi]: the ends, every breakpoint
// inside and `per_piece` steps inside every polynomial piece.
std::vector<double> curve_samples(const KorCgCurve& c, double lo, double hi);
// Sample parameters of a surface per direction (same rule on its bases).
std::vector<double> surface_samples(const KorCgSurface& s, int dir);

}  // namespace korap
