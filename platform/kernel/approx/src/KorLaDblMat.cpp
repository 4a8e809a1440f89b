// KorLaDblMat and KorLaDblVec: element access, shape changes, arithmetic and
// the inverse (Eigen behind the scenes), with the soft assertions listed in
// the header.
#include "KorLaDblMat.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

#include "KorAssert.h"

namespace {
// Passed with one of the positions below to each soft assertion; the pair identifies the report.
constexpr const char* kSource = "korladblmat";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMatrixIndexOutside = 10;
constexpr int kAtProductShapes = 20;
// Shared by += and -=, and so also by the + and - operators built on them.
constexpr int kAtSumShapes = 21;
constexpr int kAtMatrixVectorShapes = 22;
constexpr int kAtInverseNotSquare = 30;
// Reported by inv() only; invert() signals a singular matrix through its return value alone.
constexpr int kAtInverseSingular = 31;
constexpr int kAtVectorIndexOutside = 40;
// Shared by dot, += and -= of the vector class.
constexpr int kAtVectorSizes = 41;

using EMat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor>;
using EMap = Eigen::Map<EMat>;
using ECMap = Eigen::Map<const EMat>;

// Target for writes through an index out of range, shared by matrix and vector. It is zeroed at
// each request, so an earlier stray write is not read back. Two such references name the same
// cell.
double& scratch_cell() {
  static double cell = 0.0;
  cell = 0.0;
  return cell;
}

// Clamps before the conversion, because a negative int would become a huge size. Multiplying as
// size_t keeps 50000 x 50000 from overflowing int.
std::size_t n_of(int rows, int cols) {
  return static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(cols, 0));
}

void write_values(KorJournal& journal, const std::vector<double>& values, int indent) {
  kor_arraydebug(journal, static_cast<int>(values.size()), values.data(), static_cast<int>(values.size()),
                 journal.width(), journal.precision(), indent);
}
}  // namespace

// ---------------------------------------------------------------- matrix

KorLaDblMat::KorLaDblMat(int rows, int cols, double d)
    : rows_(std::max(rows, 0)), cols_(std::max(cols, 0)), a_(n_of(rows, cols), 0.0) {
  // d goes on the main diagonal only, also for non-square shapes: (3, 3, 1.0) builds the identity,
  // not a matrix of ones.
  if (d != 0.0) set_diagonal(d, 0);
}

KorLaDblMat::KorLaDblMat(int rows, int cols, const double* column_major)
    : rows_(std::max(rows, 0)), cols_(std::max(cols, 0)), a_(n_of(rows, cols), 0.0) {
  // The array must hold rows * cols values, column after column: 1, 2, 3, 4 as 2 x 2 has the first
  // row 1, 3. Null leaves zeros.
  if (column_major) std::copy(column_major, column_major + a_.size(), a_.begin());
}

// The lists are rows while storage goes by columns, so the width must be known before values are
// placed. Short rows are padded with zeros: {{1,2},{3}} is stored as 1, 3, 2, 0.
KorLaDblMat::KorLaDblMat(std::initializer_list<std::initializer_list<double>> rows) {
  rows_ = static_cast<int>(rows.size());
  cols_ = 0;
  for (const auto& r : rows) cols_ = std::max(cols_, static_cast<int>(r.size()));
  a_.assign(n_of(rows_, cols_), 0.0);
  int i = 0;
  for (const auto& r : rows) {
    int j = 0;
    for (double v : r) a_[static_cast<std::size_t>(j++) * rows_ + i] = v;
    ++i;
  }
}

// Element (i, j) sits at j * rows_ + i, so (1, 2) of a 4 x 3 matrix is at offset 9. An index
// outside is reported, and a value written through the returned reference is lost.
double& KorLaDblMat::operator()(int i, int j) {
  if (i < 0 || j < 0 || i >= rows_ || j >= cols_) {
    qrt_soft_assertion(kSource, kAtMatrixIndexOutside);
    return scratch_cell();
  }
  return a_[static_cast<std::size_t>(j) * rows_ + i];
}

double KorLaDblMat::operator()(int i, int j) const {
  if (i < 0 || j < 0 || i >= rows_ || j >= cols_) {
    qrt_soft_assertion(kSource, kAtMatrixIndexOutside);
    return 0.0;
  }
  return a_[static_cast<std::size_t>(j) * rows_ + i];
}

// Points at rows_ contiguous values inside the storage; a resize or assignment of the matrix makes
// it stale. Unlike element access, a bad index gives null without a report.
double* KorLaDblMat::column(int j) {
  if (j < 0 || j >= cols_ || rows_ == 0) return nullptr;
  return a_.data() + static_cast<std::size_t>(j) * rows_;
}

const double* KorLaDblMat::column(int j) const {
  if (j < 0 || j >= cols_ || rows_ == 0) return nullptr;
  return a_.data() + static_cast<std::size_t>(j) * rows_;
}

// Always builds new storage, because a changed row count moves the elements: going from 2 to 3
// rows shifts (0, 1) from offset 2 to 3. New cells are zero, and without keep all cells are, even
// for an unchanged shape.
void KorLaDblMat::resize(int rows, int cols, bool keep) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  std::vector<double> b(n_of(rows, cols), 0.0);
  if (keep) {
    const int rr = std::min(rows, rows_), cc = std::min(cols, cols_);
    for (int j = 0; j < cc; ++j)
      for (int i = 0; i < rr; ++i)
        b[static_cast<std::size_t>(j) * rows + i] = a_[static_cast<std::size_t>(j) * rows_ + i];
  }
  a_.swap(b);
  rows_ = rows;
  cols_ = cols;
}

void KorLaDblMat::initialize(double value) {
  std::fill(a_.begin(), a_.end(), value);
}

// Positive k selects a diagonal above the main one, negative k one below; other elements keep
// their values. On 3 x 3, k = 1 writes (0, 1) and (1, 2), while row 2 falls outside and is
// skipped.
void KorLaDblMat::set_diagonal(double value, int k) {
  for (int i = 0; i < rows_; ++i) {
    const int j = i + k;
    if (j >= 0 && j < cols_) a_[static_cast<std::size_t>(j) * rows_ + i] = value;
  }
}

void KorLaDblMat::transpose() {
  *this = tr();
}

// Element (i, j) moves to (j, i) in a matrix whose column length is cols_, hence the stride cols_
// on the left side.
KorLaDblMat KorLaDblMat::tr() const {
  KorLaDblMat t(cols_, rows_);
  for (int j = 0; j < cols_; ++j)
    for (int i = 0; i < rows_; ++i)
      t.a_[static_cast<std::size_t>(i) * cols_ + j] = a_[static_cast<std::size_t>(j) * rows_ + i];
  return t;
}

// Non-square input is reported and gives an empty matrix. When invert() refuses, that is reported
// too, but the caller still gets the pseudo-inverse in the same shape, so a filled result does not
// prove that A was invertible.
KorLaDblMat KorLaDblMat::inv() const {
  if (!is_square()) {
    qrt_soft_assertion(kSource, kAtInverseNotSquare);
    return KorLaDblMat();
  }
  KorLaDblMat r(*this);
  if (r.invert()) return r;
  qrt_soft_assertion(kSource, kAtInverseSingular);
  ECMap a(a_.data(), rows_, cols_);
  Eigen::CompleteOrthogonalDecomposition<EMat> cod(a);
  EMat p = cod.pseudoInverse();
  return KorLaDblMat(rows_, cols_, p.data());
}

// Inverts in place and reports nothing. On false the elements are unchanged, which lets inv() go
// on from the original values; an empty matrix counts as inverted.
bool KorLaDblMat::invert() {
  if (!is_square()) return false;
  if (rows_ == 0) return true;
  for (double v : a_)
    if (!std::isfinite(v)) return false;
  EMap a(a_.data(), rows_, cols_);
  Eigen::FullPivLU<EMat> lu(a);
  // Relative threshold: a pivot below 1e-14 of the largest counts as zero.
  lu.setThreshold(1e-14);
  if (!lu.isInvertible()) return false;
  EMat inverse = lu.inverse();
  // Safe to overwrite only now: lu works on its own copy, and the inverse has been evaluated in
  // full.
  std::copy(inverse.data(), inverse.data() + a_.size(), a_.begin());
  return true;
}

// Non-square and empty matrices both give 0 without a report, so 0 alone does not mean singular.
double KorLaDblMat::determinant() const {
  if (!is_square() || rows_ == 0) return 0.0;
  ECMap a(a_.data(), rows_, cols_);
  return a.fullPivLu().determinant();
}

// An index outside yields an empty vector silently, whereas set_row and set_col report it.
KorLaDblVec KorLaDblMat::row(int i) const {
  if (i < 0 || i >= rows_) return KorLaDblVec();
  KorLaDblVec v(cols_);
  for (int j = 0; j < cols_; ++j) v[j] = a_[static_cast<std::size_t>(j) * rows_ + i];
  return v;
}

KorLaDblVec KorLaDblMat::col(int j) const {
  if (j < 0 || j >= cols_) return KorLaDblVec();
  return KorLaDblVec(rows_, a_.data() + static_cast<std::size_t>(j) * rows_);
}

// The length of v must equal the column count. A wrong length is reported under the same position
// as a wrong index, and the matrix stays unchanged.
void KorLaDblMat::set_row(int i, const KorLaDblVec& v) {
  if (i < 0 || i >= rows_ || v.size() != cols_) {
    qrt_soft_assertion(kSource, kAtMatrixIndexOutside);
    return;
  }
  for (int j = 0; j < cols_; ++j) a_[static_cast<std::size_t>(j) * rows_ + i] = v[j];
}

void KorLaDblMat::set_col(int j, const KorLaDblVec& v) {
  if (j < 0 || j >= cols_ || v.size() != rows_) {
    qrt_soft_assertion(kSource, kAtMatrixIndexOutside);
    return;
  }
  std::copy(v.data(), v.data() + rows_, a_.begin() + static_cast<std::ptrdiff_t>(j) * rows_);
}

// An empty matrix gives 0. A NaN element loses the comparison and does not show in the result.
double KorLaDblMat::max_abs() const {
  double m = 0.0;
  for (double v : a_) m = std::max(m, std::fabs(v));
  return m;
}

double KorLaDblMat::frobenius_norm() const {
  double s = 0.0;
  for (double v : a_) s += v * v;
  return std::sqrt(s);
}

KorLaDblMat operator*(const KorLaDblMat& a, const KorLaDblMat& b) {
  if (a.cols_ != b.rows_) {
    qrt_soft_assertion(kSource, kAtProductShapes);
    return KorLaDblMat();
  }
  KorLaDblMat r(a.rows_, b.cols_);
  // Leaves before empty storage is mapped. With a zero inner dimension only, the product below
  // still runs and gives zeros.
  if (a.rows_ == 0 || b.cols_ == 0) return r;
  ECMap ea(a.a_.data(), a.rows_, a.cols_);
  ECMap eb(b.a_.data(), b.rows_, b.cols_);
  EMap er(r.a_.data(), r.rows_, r.cols_);
  // noalias skips Eigen's temporary; this is allowed because r is fresh storage that neither
  // operand shares.
  er.noalias() = ea * eb;
  return r;
}

// The product is built apart and then assigned, so a matrix may be multiplied by itself. The
// column count becomes that of b, and mismatched shapes leave this matrix empty.
KorLaDblMat& KorLaDblMat::operator*=(const KorLaDblMat& b) {
  *this = *this * b;
  return *this;
}

KorLaDblMat& KorLaDblMat::operator*=(double s) {
  for (double& v : a_) v *= s;
  return *this;
}

// Mismatched shapes empty this matrix besides the report, so its former values are gone; a caller
// can detect the failure by the empty shape.
KorLaDblMat& KorLaDblMat::operator+=(const KorLaDblMat& b) {
  if (rows_ != b.rows_ || cols_ != b.cols_) {
    qrt_soft_assertion(kSource, kAtSumShapes);
    *this = KorLaDblMat();
    return *this;
  }
  for (std::size_t k = 0; k < a_.size(); ++k) a_[k] += b.a_[k];
  return *this;
}

KorLaDblMat& KorLaDblMat::operator-=(const KorLaDblMat& b) {
  if (rows_ != b.rows_ || cols_ != b.cols_) {
    qrt_soft_assertion(kSource, kAtSumShapes);
    *this = KorLaDblMat();
    return *this;
  }
  for (std::size_t k = 0; k < a_.size(); ++k) a_[k] -= b.a_[k];
  return *this;
}

// Works on a copy of a, so both operands stay intact; a mismatch comes back as an empty matrix
// from +=.
KorLaDblMat operator+(const KorLaDblMat& a, const KorLaDblMat& b) {
  KorLaDblMat r(a);
  r += b;
  return r;
}

KorLaDblMat operator-(const KorLaDblMat& a, const KorLaDblMat& b) {
  KorLaDblMat r(a);
  r -= b;
  return r;
}

KorLaDblMat operator*(double s, const KorLaDblMat& a) {
  KorLaDblMat r(a);
  r *= s;
  return r;
}

// Adds up the columns of a weighted by v, which walks the storage in order. For rows (1,2), (3,4)
// and v = (5,6) the columns add (5,15) and (12,24), giving (17,39).
KorLaDblVec operator*(const KorLaDblMat& a, const KorLaDblVec& v) {
  if (a.cols_ != v.size()) {
    qrt_soft_assertion(kSource, kAtMatrixVectorShapes);
    return KorLaDblVec();
  }
  KorLaDblVec r(a.rows_);
  for (int j = 0; j < a.cols_; ++j) {
    const double vj = v[j];
    const double* c = a.a_.data() + static_cast<std::size_t>(j) * a.rows_;
    for (int i = 0; i < a.rows_; ++i) r.data()[i] += c[i] * vj;
  }
  return r;
}

void KorLaDblMat::debug(KorJournal& journal, KorDebug level, bool values, int indent) const {
  if (level < 1) return;
  Kor_DebugIndentation(journal, indent);
  journal << "KorLaDblMat " << rows_ << " x " << cols_ << korEndExpr;
  if (!values) return;
  // Rows are not contiguous in column-major storage, so each is gathered here before printing; the
  // buffer is reused for all rows.
  std::vector<double> r(static_cast<std::size_t>(cols_));
  for (int i = 0; i < rows_; ++i) {
    for (int j = 0; j < cols_; ++j) r[static_cast<std::size_t>(j)] = a_[static_cast<std::size_t>(j) * rows_ + i];
    write_values(journal, r, indent + Kor_DebugIndentStep());
  }
}

// ---------------------------------------------------------------- vector

KorLaDblVec::KorLaDblVec(int n, double value) : v_(static_cast<std::size_t>(std::max(n, 0)), value) {}

// Copies n values from the array, which must hold that many; null gives n zeros and a negative n
// an empty vector.
KorLaDblVec::KorLaDblVec(int n, const double* values) : v_(static_cast<std::size_t>(std::max(n, 0)), 0.0) {
  if (values) std::copy(values, values + v_.size(), v_.begin());
}

double& KorLaDblVec::operator()(int i) {
  if (i < 0 || i >= size()) {
    qrt_soft_assertion(kSource, kAtVectorIndexOutside);
    return scratch_cell();
  }
  return v_[static_cast<std::size_t>(i)];
}

double KorLaDblVec::operator()(int i) const {
  if (i < 0 || i >= size()) {
    qrt_soft_assertion(kSource, kAtVectorIndexOutside);
    return 0.0;
  }
  return v_[static_cast<std::size_t>(i)];
}

void KorLaDblVec::resize(int n, bool keep) {
  n = std::max(n, 0);
  // With keep the leading values survive and growth adds zeros: (1,2,3) becomes (1,2) at size 2
  // and (1,2,3,0) at size 4. Without it everything is zeroed.
  if (!keep)
    v_.assign(static_cast<std::size_t>(n), 0.0);
  else
    v_.resize(static_cast<std::size_t>(n), 0.0);
}

void KorLaDblVec::initialize(double value) {
  std::fill(v_.begin(), v_.end(), value);
}

double KorLaDblVec::sq_norm() const {
  double s = 0.0;
  for (double x : v_) s += x * x;
  return s;
}

// Takes the root of plain squares, without the scaling of korla_norm, so entries beyond about
// 1e154 overflow to infinity.
double KorLaDblVec::norm() const {
  return std::sqrt(sq_norm());
}

// Returns the length before scaling: (3,4) becomes (0.6,0.8) and 5 is returned. A zero vector
// stays zero and returns 0.
double KorLaDblVec::normalize() {
  const double len = norm();
  if (len > 0.0)
    for (double& x : v_) x /= len;
  return len;
}

// Different sizes give 0, the same value as for orthogonal vectors; only the report tells them
// apart.
double KorLaDblVec::dot(const KorLaDblVec& other) const {
  if (other.size() != size()) {
    qrt_soft_assertion(kSource, kAtVectorSizes);
    return 0.0;
  }
  double s = 0.0;
  for (std::size_t k = 0; k < v_.size(); ++k) s += v_[k] * other.v_[k];
  return s;
}

KorLaDblVec& KorLaDblVec::operator+=(const KorLaDblVec& b) {
  if (b.size() != size()) {
    qrt_soft_assertion(kSource, kAtVectorSizes);
    // As with matrix sums, a mismatch empties the left operand, and operator+ passes that empty
    // vector on.
    v_.clear();
    return *this;
  }
  for (std::size_t k = 0; k < v_.size(); ++k) v_[k] += b.v_[k];
  return *this;
}

KorLaDblVec& KorLaDblVec::operator-=(const KorLaDblVec& b) {
  if (b.size() != size()) {
    qrt_soft_assertion(kSource, kAtVectorSizes);
    v_.clear();
    return *this;
  }
  for (std::size_t k = 0; k < v_.size(); ++k) v_[k] -= b.v_[k];
  return *this;
}

KorLaDblVec& KorLaDblVec::operator*=(double s) {
  for (double& x : v_) x *= s;
  return *this;
}

KorLaDblVec operator+(const KorLaDblVec& a, const KorLaDblVec& b) {
  KorLaDblVec r(a);
  r += b;
  return r;
}

// The subtraction runs on a copy of a, so neither operand changes; different sizes return an empty
// vector.
KorLaDblVec operator-(const KorLaDblVec& a, const KorLaDblVec& b) {
  KorLaDblVec r(a);
  r -= b;
  return r;
}

KorLaDblVec operator*(double s, const KorLaDblVec& a) {
  KorLaDblVec r(a);
  r *= s;
  return r;
}

void KorLaDblVec::debug(KorJournal& journal, KorDebug level, bool values, int indent) const {
  if (level < 1) return;
  Kor_DebugIndentation(journal, indent);
  journal << "KorLaDblVec " << size() << korEndExpr;
  // The size line above is printed even for an empty vector; the values follow one indentation
  // step deeper.
  if (values && !v_.empty()) write_values(journal, v_, indent + Kor_DebugIndentStep());
}
