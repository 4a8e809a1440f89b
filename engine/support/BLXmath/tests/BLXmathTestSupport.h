// Shared helpers of the BLXmath tests: seeded random data and conversions between the
// library's storage orders and Eigen matrices used as independent references.
#pragma once

#include <Eigen/Dense>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace mathtest {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Deterministic random numbers for the test data.
class Random {
 public:
  explicit Random(unsigned seed = 20240611u) : engine_(seed) {}
  double uniform(double lo = -1.0, double hi = 1.0) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
  Eigen::MatrixXd matrix(int rows, int cols) {
    Eigen::MatrixXd m(rows, cols);
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i) m(i, j) = uniform();
    return m;
  }
  Eigen::Matrix3d rotation() {
    Eigen::Vector3d axis(uniform(), uniform(), uniform());
    axis.normalize();
    return Eigen::AngleAxisd(uniform(-3.0, 3.0), axis).toRotationMatrix();
  }

 private:
  std::mt19937 engine_;
};

// Column-major copy of an Eigen matrix with the given leading dimension (padding is NaN so
// that a routine reading it shows up).
inline std::vector<double> to_columns(const Eigen::MatrixXd& m, int ld = -1) {
  if (ld < 0) ld = static_cast<int>(m.rows());
  std::vector<double> v(static_cast<size_t>(ld) * m.cols(), std::nan(""));
  for (int j = 0; j < m.cols(); ++j)
    for (int i = 0; i < m.rows(); ++i) v[i + static_cast<size_t>(j) * ld] = m(i, j);
  return v;
}

inline Eigen::MatrixXd from_columns(const double* v, int rows, int cols, int ld = -1) {
  if (ld < 0) ld = rows;
  Eigen::MatrixXd m(rows, cols);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) m(i, j) = v[i + static_cast<size_t>(j) * ld];
  return m;
}

// 3x3 matrix read in row order (m[3i + j]) / column order (m[i + 3j]).
inline Eigen::Matrix3d from_rows3(const double* m) {
  Eigen::Matrix3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = m[3 * i + j];
  return r;
}
inline Eigen::Matrix3d from_cols3(const double* m) {
  Eigen::Matrix3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = m[i + 3 * j];
  return r;
}

// Right-hand sides stored with the right-hand-side index first: value k of equation i at
// k + i * l.  The Eigen matrix has one column per right-hand side.
inline std::vector<double> rhs_first(const Eigen::MatrixXd& b) {
  const int rows = static_cast<int>(b.rows()), l = static_cast<int>(b.cols());
  std::vector<double> v(static_cast<size_t>(rows) * l);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < l; ++k) v[k + static_cast<size_t>(i) * l] = b(i, k);
  return v;
}
inline Eigen::MatrixXd from_rhs_first(const double* v, int rows, int l) {
  Eigen::MatrixXd b(rows, l);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < l; ++k) b(i, k) = v[k + static_cast<size_t>(i) * l];
  return b;
}

}  // namespace mathtest
