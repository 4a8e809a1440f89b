// Kernel linear algebra: raw-array vector routines and the dense solvers
// (least squares, SPD, symmetric eigen, SVD) on KorLaDblMat through Eigen.
#include "KorLa.h"

#include <Eigen/Dense>

#include <cmath>

namespace {
using EMat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor>;
using ECMap = Eigen::Map<const EMat>;

// A view on the column-major storage of m, without a copy; it must not outlive m or a change of
// its shape.
ECMap map(const KorLaDblMat& m) {
  return ECMap(m.data(), m.rows(), m.cols());
}

// Taking an EMat makes Eigen evaluate blocks and expressions first, so data() is contiguous and
// can be copied in one run.
KorLaDblMat from(const EMat& e) {
  return KorLaDblMat(static_cast<int>(e.rows()), static_cast<int>(e.cols()), e.data());
}

bool all_finite(const KorLaDblMat& m) {
  const double* p = m.data();
  for (std::size_t k = 0; k < m.n_elements(); ++k)
    if (!std::isfinite(p[k])) return false;
  return true;
}
}  // namespace

// Squared distance of x and y, or squared length of x when y is null. Squares are summed unscaled,
// so entries near 1e200 overflow here but not in korla_norm.
double korla_sq_norm(int n, const double* x, const double* y) {
  if (n <= 0 || !x) return 0.0;
  double s = 0.0;
  if (y) {
    for (int i = 0; i < n; ++i) {
      const double d = x[i] - y[i];
      s += d * d;
    }
  } else {
    for (int i = 0; i < n; ++i) s += x[i] * x[i];
  }
  return s;
}

double korla_norm(int n, const double* x, const double* y) {
  if (n <= 0 || !x) return 0.0;
  // Scaled accumulation keeps very large and very small entries exact enough.
  double scale = 0.0;
  for (int i = 0; i < n; ++i) scale = std::fmax(scale, std::fabs(y ? x[i] - y[i] : x[i]));
  // Returning early avoids dividing by zero or infinity below. For (3e200, 4e200) the scale is
  // 4e200, the ratios 0.75 and 1 sum to 1.5625 in squares, and the result is 1.25 times the scale,
  // 5e200.
  if (scale == 0.0 || !std::isfinite(scale)) return scale;
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = (y ? x[i] - y[i] : x[i]) / scale;
    s += d * d;
  }
  return scale * std::sqrt(s);
}

// Each flag divides the product by the length of that vector; with both set the result is the
// cosine. For x = (3,4), y = (2,0): plain 6, unit_x 1.2, both 0.6. A zero vector with its flag set
// gives 0.
double korla_scalprod(int n, const double* x, const double* y, bool unit_x, bool unit_y) {
  if (n <= 0 || !x || !y) return 0.0;
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * y[i];
  if (unit_x) {
    const double l = korla_norm(n, x);
    if (l == 0.0) return 0.0;
    s /= l;
  }
  if (unit_y) {
    const double l = korla_norm(n, y);
    if (l == 0.0) return 0.0;
    s /= l;
  }
  return s;
}

// Returns the length before scaling. With a zero or infinite length x stays as it was, so the
// caller must look at the result.
double korla_normalize(int n, double* x) {
  if (n <= 0 || !x) return 0.0;
  const double len = korla_norm(n, x);
  if (len > 0.0 && std::isfinite(len))
    for (int i = 0; i < n; ++i) x[i] /= len;
  return len;
}

// out must not overlap x, because it is cleared before x is read. A null or zero x yields the
// first axis; a nonzero x with n = 1 has no orthogonal direction, and false leaves out at zero.
bool korla_ortho_vec(int n, const double* x, double* out) {
  if (n <= 0 || !out) return false;
  for (int i = 0; i < n; ++i) out[i] = 0.0;
  const double len = x ? korla_norm(n, x) : 0.0;
  if (!(len > 0.0)) {
    out[0] = 1.0;
    return true;
  }
  if (n == 1) return false;
  // The axis with the smallest share in x is farthest from parallel to it.
  int axis = 0;
  for (int i = 1; i < n; ++i)
    if (std::fabs(x[i]) < std::fabs(x[axis])) axis = i;
  out[axis] = 1.0;
  // Removes from the axis its component along x. For x = (1,2,2) the axis is 0 and s = 1/9, so out
  // = (8/9, -2/9, -2/9) before normalising.
  const double s = x[axis] / (len * len);
  for (int i = 0; i < n; ++i) out[i] -= s * x[i];
  korla_normalize(n, out);
  return true;
}

KorResult korla_linearsolve(const KorLaDblMat& A, const KorLaDblMat& B, KorLaDblMat& X, double eps, int* rank,
                            KorLaDblMat* nullspace) {
  if (A.rows() != B.rows())
    return KorResult::failure("korla_linearsolve: the right-hand side has another row count than the matrix");
  if (A.is_empty()) return KorResult::failure("korla_linearsolve: empty matrix");
  if (!all_finite(A) || !all_finite(B)) return KorResult::failure("korla_linearsolve: non-finite input");
  const double threshold = eps > 0.0 ? eps : 1e-14;
  Eigen::CompleteOrthogonalDecomposition<EMat> cod(map(A));
  cod.setThreshold(threshold);
  const int r = static_cast<int>(cod.rank());
  const int n = A.cols();
  // A B without columns is allowed, for callers that want only the rank or the null space; X is
  // then n x 0.
  EMat x = B.cols() > 0 ? EMat(cod.solve(map(B))) : EMat(n, 0);
  // The solution is complete before X is written, so X may be the same object as B, but not as A,
  // which is still read below.
  X = from(x);
  if (rank) *rank = r;
  if (nullspace) {
    // Null space of A: the complement of the row space, from the full QR of A^T.
    if (r >= n) {
      *nullspace = KorLaDblMat(n, 0);
    } else {
      Eigen::ColPivHouseholderQR<EMat> qr(map(A).transpose());
      qr.setThreshold(threshold);
      EMat q = qr.householderQ() * EMat::Identity(n, n);
      const int qr_rank = static_cast<int>(qr.rank());
      *nullspace = from(q.rightCols(n - qr_rank));
    }
  }
  // Only a rank below the smaller dimension warns, and the outputs are set by then. A 2 x 3 matrix
  // of rank 2 succeeds although its null space has one column.
  if (r < std::min(A.rows(), n)) return KorResult::warning("korla_linearsolve: rank-deficient system");
  return KorResult::success();
}

KorResult korla_spd_solve(const KorLaDblMat& A, const KorLaDblMat& B, KorLaDblMat& X) {
  if (!A.is_square() || A.rows() != B.rows()) return KorResult::failure("korla_spd_solve: shapes do not match");
  if (A.is_empty()) return KorResult::failure("korla_spd_solve: empty matrix");
  if (!all_finite(A) || !all_finite(B)) return KorResult::failure("korla_spd_solve: non-finite input");
  // Eigen's LLT reads only the lower triangle by default; an asymmetric A is not noticed.
  Eigen::LLT<EMat> llt(map(A));
  if (llt.info() != Eigen::Success) return KorResult::failure("korla_spd_solve: matrix not positive definite");
  X = from(llt.solve(map(B)));
  return KorResult::success();
}

KorResult korla_symmetric_eigen(const KorLaDblMat& A, KorLaDblVec& values, KorLaDblMat& vectors) {
  if (!A.is_square() || A.is_empty()) return KorResult::failure("korla_symmetric_eigen: needs a square matrix");
  if (!all_finite(A)) return KorResult::failure("korla_symmetric_eigen: non-finite input");
  // Averaging with the transpose removes small asymmetries: 2 and 4 in mirrored places both become
  // 3.
  EMat s = 0.5 * (map(A) + map(A).transpose());
  Eigen::SelfAdjointEigenSolver<EMat> es(s);
  if (es.info() != Eigen::Success) return KorResult::failure("korla_symmetric_eigen: no convergence");
  // Eigen sorts the eigenvalues in increasing order; column k of vectors belongs to values[k].
  values = KorLaDblVec(A.rows(), es.eigenvalues().data());
  vectors = from(es.eigenvectors());
  return KorResult::success();
}

KorResult korla_svd(const KorLaDblMat& A, KorLaDblMat& U, KorLaDblVec& S, KorLaDblMat& V) {
  if (A.is_empty()) return KorResult::failure("korla_svd: empty matrix");
  if (!all_finite(A)) return KorResult::failure("korla_svd: non-finite input");
  // Thin factors keep min(rows, cols) columns: a 5 x 3 matrix gives U 5 x 3, S of 3 values in
  // decreasing order and V 3 x 3. V is returned untransposed, so A = U diag(S) V^T.
  Eigen::JacobiSVD<EMat> svd(map(A), Eigen::ComputeThinU | Eigen::ComputeThinV);
  U = from(svd.matrixU());
  V = from(svd.matrixV());
  S = KorLaDblVec(static_cast<int>(svd.singularValues().size()), svd.singularValues().data());
  return KorResult::success();
}
