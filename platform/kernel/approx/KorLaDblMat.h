// KorLaDblMat and KorLaDblVec: the kernel's small dense matrix and vector of
// doubles (linear-algebra module KorLa). A matrix stores its elements column
// by column: column j of an r-row matrix is r consecutive doubles starting at
// element (0, j), so the columns can be handed to routines that take raw
// vectors with a leading dimension of r.
//
// The heavy numerics (inverse, solves, decompositions) run on Eigen inside the
// library; nothing of it shows here.
//
// Misuse never touches memory outside the storage: an index out of range, a
// product of mismatched shapes or the inverse of a singular matrix reports a
// soft assertion through qrt_assertion_handler (source "korladblmat", lines
// listed below) and answers a neutral value:
//   10  element access out of range (reads give 0, writes go to a scratch cell)
//   20  matrix product of mismatched shapes (result: the empty 0 x 0 matrix)
//   21  sum or difference of mismatched shapes (result: the empty matrix)
//   22  matrix times vector of mismatched shapes (result: the empty vector)
//   30  inverse of a non-square matrix (result: the empty matrix)
//   31  inverse of a singular matrix (result: the Moore-Penrose pseudo-inverse)
//   40  vector access out of range, 41 vector operation of mismatched sizes
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "KorApproxExport.h"
#include "KorJournal.h"

class KorLaDblVec;

class KOR_APPROX_API KorLaDblMat {
 public:
  // The empty 0 x 0 matrix.
  KorLaDblMat() = default;
  // rows x cols with d on the main diagonal and zeros elsewhere: d = 1 gives the
  // identity (or the first coordinate axes when cols < rows), d = 0 the zero
  // matrix. Negative sizes count as 0.
  KorLaDblMat(int rows, int cols, double d = 0.0);
  // rows x cols taken from `column_major` (rows * cols values, column by column).
  KorLaDblMat(int rows, int cols, const double* column_major);
  // Rows given as lists: {{a, b}, {c, d}}. Short rows are padded with zeros.
  KorLaDblMat(std::initializer_list<std::initializer_list<double>> rows);

  KorLaDblMat(const KorLaDblMat&) = default;
  KorLaDblMat(KorLaDblMat&&) noexcept = default;
  KorLaDblMat& operator=(const KorLaDblMat&) = default;
  KorLaDblMat& operator=(KorLaDblMat&&) noexcept = default;
  ~KorLaDblMat() = default;

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int n_rows() const { return rows_; }
  int n_cols() const { return cols_; }
  bool is_empty() const { return rows_ == 0 || cols_ == 0; }
  bool is_square() const { return rows_ == cols_; }

  // Element (i, j), row index first. Checked (see the banner).
  double& operator()(int i, int j);
  double operator()(int i, int j) const;

  // The element array, column by column (rows * cols values).
  double* data() { return a_.data(); }
  const double* data() const { return a_.data(); }
  std::size_t n_elements() const { return a_.size(); }
  // Start of column j (null when j is out of range).
  double* column(int j);
  const double* column(int j) const;

  // New shape. With keep, elements keep their (i, j) positions where both
  // shapes have them and new elements are zero; without keep every element is 0.
  void resize(int rows, int cols, bool keep = true);
  // Every element set to value.
  void initialize(double value);
  // Diagonal k (0 main, k > 0 above, k < 0 below) set to value; the other
  // elements are left as they are.
  void set_diagonal(double value, int k = 0);

  // Transposes in place.
  void transpose();
  // Transposed copy.
  KorLaDblMat tr() const;
  // Inverse (see the banner for non-square and singular matrices).
  KorLaDblMat inv() const;
  // Inverts in place; false (matrix unchanged) for a non-square or singular
  // matrix, without an assertion.
  bool invert();
  // Determinant of a square matrix (0 for a non-square or empty one).
  double determinant() const;

  // Row i and column j as vectors (empty when out of range).
  KorLaDblVec row(int i) const;
  KorLaDblVec col(int j) const;
  void set_row(int i, const KorLaDblVec& v);
  void set_col(int j, const KorLaDblVec& v);

  double max_abs() const;
  double frobenius_norm() const;

  KorLaDblMat& operator*=(const KorLaDblMat& b);
  KorLaDblMat& operator*=(double s);
  KorLaDblMat& operator+=(const KorLaDblMat& b);
  KorLaDblMat& operator-=(const KorLaDblMat& b);

  friend KOR_APPROX_API KorLaDblMat operator*(const KorLaDblMat& a, const KorLaDblMat& b);
  friend KOR_APPROX_API KorLaDblMat operator+(const KorLaDblMat& a, const KorLaDblMat& b);
  friend KOR_APPROX_API KorLaDblMat operator-(const KorLaDblMat& a, const KorLaDblMat& b);
  friend KOR_APPROX_API KorLaDblMat operator*(double s, const KorLaDblMat& a);
  friend KorLaDblMat operator*(const KorLaDblMat& a, double s) { return s * a; }
  friend KOR_APPROX_API KorLaDblVec operator*(const KorLaDblMat& a, const KorLaDblVec& v);
  friend bool operator==(const KorLaDblMat& a, const KorLaDblMat& b) {
    return a.rows_ == b.rows_ && a.cols_ == b.cols_ && a.a_ == b.a_;
  }

  // Writes nothing below level 1. Otherwise indent blanks and
  // "KorLaDblMat <rows> x <cols>" with korEndExpr; with `values` one line per
  // row follows (indent plus one step, the journal's width and precision).
  void debug(KorJournal& journal, KorDebug level, bool values, int indent) const;

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<double> a_;
};

class KOR_APPROX_API KorLaDblVec {
 public:
  KorLaDblVec() = default;
  explicit KorLaDblVec(int n, double value = 0.0);
  KorLaDblVec(int n, const double* values);
  KorLaDblVec(std::initializer_list<double> values) : v_(values) {}

  KorLaDblVec(const KorLaDblVec&) = default;
  KorLaDblVec(KorLaDblVec&&) noexcept = default;
  KorLaDblVec& operator=(const KorLaDblVec&) = default;
  KorLaDblVec& operator=(KorLaDblVec&&) noexcept = default;
  ~KorLaDblVec() = default;

  int size() const { return static_cast<int>(v_.size()); }
  bool is_empty() const { return v_.empty(); }
  double& operator()(int i);
  double operator()(int i) const;
  double& operator[](int i) { return (*this)(i); }
  double operator[](int i) const { return (*this)(i); }
  double* data() { return v_.data(); }
  const double* data() const { return v_.data(); }

  // With keep the first min(old, new) entries stay; new entries are zero.
  void resize(int n, bool keep = true);
  void initialize(double value);

  double norm() const;
  double sq_norm() const;
  // Scales to unit length and returns the former length (a zero vector stays).
  double normalize();
  double dot(const KorLaDblVec& other) const;

  KorLaDblVec& operator+=(const KorLaDblVec& b);
  KorLaDblVec& operator-=(const KorLaDblVec& b);
  KorLaDblVec& operator*=(double s);

  friend KOR_APPROX_API KorLaDblVec operator+(const KorLaDblVec& a, const KorLaDblVec& b);
  friend KOR_APPROX_API KorLaDblVec operator-(const KorLaDblVec& a, const KorLaDblVec& b);
  friend KOR_APPROX_API KorLaDblVec operator*(double s, const KorLaDblVec& a);
  friend KorLaDblVec operator*(const KorLaDblVec& a, double s) { return s * a; }
  // Scalar product (0 and an assertion for mismatched sizes).
  friend double operator*(const KorLaDblVec& a, const KorLaDblVec& b) { return a.dot(b); }
  friend bool operator==(const KorLaDblVec& a, const KorLaDblVec& b) { return a.v_ == b.v_; }

  // Nothing below level 1; otherwise indent blanks, "KorLaDblVec <n>" and
  // korEndExpr, then with `values` the entries on one line (indent plus a step).
  void debug(KorJournal& journal, KorDebug level, bool values, int indent) const;

 private:
  std::vector<double> v_;
};
