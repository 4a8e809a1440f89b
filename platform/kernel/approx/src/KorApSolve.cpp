// Faired least-squares solvers (dense with exact constraints by null-space
// elimination, sparse with LDL^T), with the fallbacks for data that do not
// determine every coefficient: a minimal fairing weight, then the smallest
// solution.
#include "KorApSolve.h"

#include <Eigen/SparseCholesky>

#include <algorithm>
#include <cmath>

namespace korap {

namespace {
using EMat = Eigen::MatrixXd;

// Judges the diagonal D of an L D L^T factorisation: every pivot must be positive and above
// kPivotTolerance times the largest. Pivots 4 and 1e-12 fail, because 1e-12 is below 4e-12. An
// empty system passes.
bool well_posed(const Eigen::VectorXd& d) {
  if (d.size() == 0) return true;
  const double dmax = d.maxCoeff();
  const double dmin = d.minCoeff();
  return std::isfinite(dmax) && dmax > 0.0 && dmin > kPivotTolerance * dmax;
}

// Solves H y = g when H is positive definite enough; false otherwise.
bool try_ldlt(const EMat& H, const EMat& g, EMat& y) {
  Eigen::LDLT<EMat> ldlt(H);
  // Eigen's LDLT also reports success on semi-definite matrices, so the pivots have to be checked
  // separately before the solve.
  if (ldlt.info() != Eigen::Success || !well_posed(ldlt.vectorD())) return false;
  y = ldlt.solve(g);
  return y.allFinite();
}
}  // namespace

KorResult solve_faired_lsq(const EMat& N, const EMat& R, const EMat& K, double smoothing, const EMat& C, const EMat& D,
                           FitSolution& out) {
  const Eigen::Index n = N.rows();
  const Eigen::Index dim = R.cols();
  const double trN = N.trace();
  const double trK = K.size() ? K.trace() : 0.0;
  const bool have_energy = trK > 0.0 && std::isfinite(trK);
  // The trace ratio makes smoothing independent of the scale of N and K: smoothing 0.01 with
  // traces 50 and 2000 gives lambda 0.00025.
  double lambda = (smoothing > 0.0 && have_energy) ? smoothing * trN / trK : 0.0;

  // Exact constraints: x = xc + Z y with C xc = D and C Z = 0.
  EMat xc = EMat::Zero(n, dim);
  EMat Z;
  bool constrained = C.rows() > 0;
  if (constrained) {
    Eigen::CompleteOrthogonalDecomposition<EMat> cod(C);
    cod.setThreshold(1e-12);
    xc = cod.solve(D);
    const double scale = 1.0 + D.cwiseAbs().maxCoeff() + C.cwiseAbs().maxCoeff() * xc.cwiseAbs().maxCoeff();
    // Redundant but consistent rows pass, since only the residual counts. The rows x0 = 1 and x0 =
    // 2 give x0 = 1.5, a residual of 0.5, and are rejected.
    if (!xc.allFinite() || (C * xc - D).cwiseAbs().maxCoeff() > 1e-9 * scale)
      return KorResult::failure("the exact constraints contradict each other");
    const Eigen::Index rc = cod.rank();
    Eigen::ColPivHouseholderQR<EMat> qr(C.transpose());
    qr.setThreshold(1e-12);
    // The leading rc columns of the full Q span the rows of C; the rest are orthogonal to them,
    // which gives C Z = 0. Two independent constraints on 5 coefficients leave a 5 x 3 Z.
    const EMat Q = qr.householderQ() * EMat::Identity(n, n);
    Z = Q.rightCols(n - std::min<Eigen::Index>(rc, n));
  }
  const Eigen::Index nfree = constrained ? Z.cols() : n;
  if (nfree == 0) {
    out.x = xc;
    out.lambda = lambda;
    out.underdetermined = false;
    return KorResult::success();
  }

  // Puts x = xc + Z y into the normal equations: Z^T H Z y = Z^T (R - H xc). Both sides depend on
  // lam through H, so a changed lambda needs both rebuilt.
  auto reduced = [&](double lam, EMat& Hr, EMat& gr) {
    const EMat H = lam > 0.0 ? EMat(N + lam * K) : N;
    const EMat g = constrained ? EMat(R - H * xc) : R;
    if (constrained) {
      Hr = Z.transpose() * H * Z;
      gr = Z.transpose() * g;
    } else {
      Hr = H;
      gr = g;
    }
  };

  EMat Hr, gr, y;
  reduced(lambda, Hr, gr);
  bool under = false;
  bool ok = try_ldlt(Hr, gr, y);
  if (!ok) {
    // Stays true even when the minimal fairing rescues the solve, so the caller learns that the
    // data alone were not enough.
    under = true;
    if (lambda == 0.0 && have_energy && trN > 0.0) {
      lambda = kMinimalFairing * trN / trK;
      reduced(lambda, Hr, gr);
      ok = try_ldlt(Hr, gr, y);
    }
    if (!ok) {
      // Even the energy leaves freedom: the smallest solution.
      Eigen::CompleteOrthogonalDecomposition<EMat> cod(Hr);
      cod.setThreshold(kPivotTolerance);
      // xc lies in the row space of C and Z is orthonormal to it, so the smallest y also gives the
      // smallest x.
      y = cod.solve(gr);
      if (!y.allFinite()) return KorResult::failure("the normal equations cannot be solved");
    }
  }
  out.x = constrained ? EMat(xc + Z * y) : y;
  out.lambda = lambda;
  out.underdetermined = under;
  return KorResult::success();
}

bool solve_plain_sparse(const SpMat& N, const EMat& R, EMat& x) {
  Eigen::SimplicialLDLT<SpMat> ldlt(N);
  if (ldlt.info() != Eigen::Success || !well_posed(ldlt.vectorD())) return false;
  // x is left alone when the factorisation is rejected, but may be overwritten before a false
  // return if the solution is not finite.
  x = ldlt.solve(R);
  return ldlt.info() == Eigen::Success && x.allFinite();
}

KorResult solve_faired_sparse(const SpMat& N, const EMat& R, const SpMat& K, const EMat& Kc, double smoothing,
                              FitSolution& out) {
  const double trN = trace(N);
  const double trK = K.nonZeros() ? trace(K) : 0.0;
  const bool have_energy = trK > 0.0 && std::isfinite(trK);
  double lambda = (smoothing > 0.0 && have_energy) ? smoothing * trN / trK : 0.0;
  const bool coupled = Kc.size() > 0;

  Eigen::SimplicialLDLT<SpMat> ldlt;
  auto attempt = [&](double lam, double ridge, EMat& x) {
    SpMat H = lam > 0.0 ? SpMat(N + lam * K) : N;
    if (ridge > 0.0) {
      SpMat I(H.rows(), H.cols());
      I.setIdentity();
      H += ridge * I;
    }
    ldlt.compute(H);
    if (ldlt.info() != Eigen::Success || !well_posed(ldlt.vectorD())) return false;
    // Kc belongs to the energy and is weighted by the same lam as K; without fairing it must not
    // touch the right-hand side.
    const EMat g = (coupled && lam > 0.0) ? EMat(R - lam * Kc) : R;
    x = ldlt.solve(g);
    return ldlt.info() == Eigen::Success && x.allFinite();
  };

  EMat x;
  bool under = false;
  bool ok = attempt(lambda, 0.0, x);
  if (!ok) {
    under = true;
    if (lambda == 0.0 && have_energy && trN > 0.0) {
      lambda = kMinimalFairing * trN / trK;
      ok = attempt(lambda, 0.0, x);
    }
    if (!ok) {
      double dmax = 0.0;
      for (Eigen::Index k = 0; k < N.rows(); ++k) dmax = std::max(dmax, N.coeff(k, k));
      // The ridge lies a factor of 100 above the pivot tolerance: with a largest diagonal entry of
      // 8 it is 8e-10, against a limit near 8e-12. The floor keeps it positive when N is zero.
      const double ridge = std::max(dmax, 1e-300) * 1e-10;
      ok = attempt(lambda, ridge, x);
      if (!ok) return KorResult::failure("the normal equations cannot be solved");
    }
  }
  out.x = x;
  out.lambda = lambda;
  out.underdetermined = under;
  return KorResult::success();
}

}  // namespace korap
