// Tests of the BLXmath least squares under equality constraints (lglse_, lglse1_) against
// dense Eigen references (direct solves and the KKT system), with every reachable status
// code, and of the weighted matrix application lgloes_.
#include "BLXmath.h"
#include "BLXmathTestSupport.h"
#include "KorTrackedAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using mathtest::kNaN;

struct ConstrainedProblem {
  // C is p x n and A is m x n. Without constraints C and d have zero rows but keep their column
  // counts.
  Eigen::MatrixXd C, d, A, b;  // d: p x l, b: m x l
};

struct Solved {
  Eigen::MatrixXd x;  // n x l
  // Starts at a value outside the expected codes, so a call that did not write its status cannot
  // pass for success.
  int status = -99;
};

// Takes the sizes from the matrices and converts them to the library's orders: C and A by columns,
// d and b with the right-hand-side index first. The call works on copies, so pr can still be used
// for the references afterwards.
Solved solve(const ConstrainedProblem& pr) {
  const int p = static_cast<int>(pr.C.rows()), n = static_cast<int>(pr.A.cols()), m = static_cast<int>(pr.A.rows());
  const int l = static_cast<int>(pr.b.cols());
  auto C = mathtest::to_columns(pr.C), A = mathtest::to_columns(pr.A);
  auto d = mathtest::rhs_first(pr.d), b = mathtest::rhs_first(pr.b);
  // An empty vector may return a null data pointer; one unused value gives the call a real address
  // when p is 0.
  if (C.empty()) C.push_back(0);
  if (d.empty()) d.push_back(0);
  // NaN marks entries the call did not write: they would make the norms in the tests NaN and fail
  // the comparisons.
  std::vector<double> x(static_cast<size_t>(n) * l, kNaN);
  Solved s;
  lglse_(&l, &n, &p, &m, C.data(), d.data(), A.data(), b.data(), x.data(), &s.status);
  s.x = mathtest::from_rhs_first(x.data(), n, l);
  return s;
}

// Minimiser of |A x - b| under C x = d from the KKT system.
Eigen::MatrixXd kkt_reference(const ConstrainedProblem& pr) {
  const int p = static_cast<int>(pr.C.rows()), n = static_cast<int>(pr.A.cols());
  // The system is [A'A C'; C 0] [x; multipliers] = [A'b; d], and the lower right p x p block stays
  // zero. That block makes the matrix indefinite, hence the LU with full pivoting; topRows(n)
  // drops the multipliers.
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(n + p, n + p);
  K.topLeftCorner(n, n) = pr.A.transpose() * pr.A;
  K.topRightCorner(n, p) = pr.C.transpose();
  K.bottomLeftCorner(p, n) = pr.C;
  Eigen::MatrixXd rhs(n + p, pr.b.cols());
  rhs.topRows(n) = pr.A.transpose() * pr.b;
  rhs.bottomRows(p) = pr.d;
  return K.fullPivLu().solve(rhs).topRows(n);
}

// With p = 0 and m = n the least-squares residual is zero, so the result must equal the plain
// solution of A x = b.
TEST(MathConstrainedLeastSquares, SquareSystemEveryRightHandSide) {
  mathtest::Random rnd(21u);
  const int n = 6, l = 4;
  ConstrainedProblem pr{Eigen::MatrixXd(0, n), Eigen::MatrixXd(0, l), rnd.matrix(n, n), rnd.matrix(n, l)};
  pr.A.diagonal().array() += 2.0;
  const Solved s = solve(pr);
  ASSERT_EQ(s.status, 0);
  EXPECT_LT((s.x - pr.A.lu().solve(pr.b)).norm(), 1e-12);
}

TEST(MathConstrainedLeastSquares, OverdeterminedMatchesDenseLeastSquares) {
  mathtest::Random rnd(22u);
  const int m = 9, n = 4, l = 2;
  ConstrainedProblem pr{Eigen::MatrixXd(0, n), Eigen::MatrixXd(0, l), rnd.matrix(m, n), rnd.matrix(m, l)};
  const Solved s = solve(pr);
  ASSERT_EQ(s.status, 0);
  // The normal equations give the reference here. They square the condition number, which is
  // harmless for a small random matrix.
  const Eigen::MatrixXd ref = (pr.A.transpose() * pr.A).ldlt().solve(pr.A.transpose() * pr.b);
  EXPECT_LT((s.x - ref).norm(), 1e-12);
}

TEST(MathConstrainedLeastSquares, ConstraintsMatchTheKktSolution) {
  mathtest::Random rnd(23u);
  struct Shape {
    int p, n, m, l;
  };
  // The shape with p = 3, n = 4, m = 1 has just enough rows, 3 + 1 = 4: A alone could not fix the
  // unknowns, but together with the constraints it does.
  for (const Shape sh : {Shape{1, 3, 4, 1}, Shape{2, 5, 6, 3}, Shape{3, 4, 1, 2}, Shape{4, 16, 20, 1}}) {
    ConstrainedProblem pr{rnd.matrix(sh.p, sh.n), rnd.matrix(sh.p, sh.l), rnd.matrix(sh.m, sh.n),
                          rnd.matrix(sh.m, sh.l)};
    const Solved s = solve(pr);
    ASSERT_EQ(s.status, 0) << sh.p << " constraints";
    EXPECT_LT((pr.C * s.x - pr.d).norm(), 1e-11) << "the constraints hold";
    // Looser than the constraint check above, since the reference itself goes through A'A and
    // loses accuracy.
    EXPECT_LT((s.x - kkt_reference(pr)).norm(), 1e-9);
  }
}

// With p = n the constraints alone determine x, so A and b must have no influence on the result.
TEST(MathConstrainedLeastSquares, AsManyConstraintsAsUnknowns) {
  mathtest::Random rnd(24u);
  const int n = 4, l = 2;
  ConstrainedProblem pr{rnd.matrix(n, n), rnd.matrix(n, l), rnd.matrix(3, n), rnd.matrix(3, l)};
  pr.C.diagonal().array() += 2.0;
  const Solved s = solve(pr);
  ASSERT_EQ(s.status, 0);
  EXPECT_LT((s.x - pr.C.lu().solve(pr.d)).norm(), 1e-12);
}

TEST(MathConstrainedLeastSquares, ManyRightHandSidesFitTheWorkSpace) {
  // More right-hand sides than max(n, 3): the work space grows to hold them.
  mathtest::Random rnd(25u);
  // Here m l = 45, while 3 * max(p, n, 3) is 9.
  const int n = 2, m = 5, l = 9;
  ConstrainedProblem pr{Eigen::MatrixXd(0, n), Eigen::MatrixXd(0, l), rnd.matrix(m, n), rnd.matrix(m, l)};
  const Solved s = solve(pr);
  ASSERT_EQ(s.status, 0);
  const Eigen::MatrixXd ref = (pr.A.transpose() * pr.A).ldlt().solve(pr.A.transpose() * pr.b);
  EXPECT_LT((s.x - ref).norm(), 1e-12);
}

TEST(MathConstrainedLeastSquares, StatusTable) {
  struct Case {
    const char* name;
    Eigen::MatrixXd C, A;
    int l;
    int status;
  };
  Eigen::MatrixXd first_zero = Eigen::MatrixXd::Identity(3, 3), last_zero = Eigen::MatrixXd::Identity(3, 3);
  first_zero(0, 0) = 0;
  last_zero(2, 2) = 0;
  // 1e-20 and 1e-9 in the same place draw the line between two codes: the first counts as a rank
  // deficiency (3), the second as a small pivot (21).
  Eigen::MatrixXd c_rank(2, 2), c_zero_row(2, 3), c_small(2, 2), a_small(2, 2), a_nan = Eigen::MatrixXd::Identity(2, 2);
  c_rank << 1, 0, 0, 1e-20;
  c_zero_row << 1, 0, 0, 0, 0, 0;
  c_small << 1, 0, 0, 1e-9;
  a_small << 1, 0, 0, 1e-9;
  a_nan(1, 0) = kNaN;
  // The sizes are chosen so that one condition fails at a time. For too few equations, p + m = 1 +
  // 2 = 3 is below n = 4; the 17 constraints on 17 unknowns would otherwise be a valid size.
  const Case cases[] = {
      {"solved", Eigen::MatrixXd(0, 3), Eigen::MatrixXd::Identity(3, 3), 1, 0},
      {"more constraints than unknowns", Eigen::MatrixXd::Identity(3, 2), Eigen::MatrixXd::Identity(2, 2), 1, 1},
      {"too few equations", Eigen::MatrixXd::Identity(1, 4), Eigen::MatrixXd::Identity(2, 4), 1, 2},
      {"rank deficient constraints", c_rank, Eigen::MatrixXd::Identity(1, 2), 1, 3},
      {"last column zero", Eigen::MatrixXd(0, 3), last_zero, 1, 4},
      {"no right-hand side", Eigen::MatrixXd(0, 2), Eigen::MatrixXd::Identity(2, 2), 0, 6},
      {"no unknowns", Eigen::MatrixXd(0, 0), Eigen::MatrixXd(2, 0), 1, 6},
      {"value not a number", Eigen::MatrixXd(0, 2), a_nan, 1, 7},
      {"seventeen constraints", Eigen::MatrixXd::Identity(17, 17), Eigen::MatrixXd::Identity(1, 17), 1, 8},
      {"first column zero", Eigen::MatrixXd(0, 3), first_zero, 1, 11},
      {"zero constraint row", c_zero_row, Eigen::MatrixXd::Identity(3, 3), 1, 13},
      {"small constraint pivot", c_small, Eigen::MatrixXd::Identity(1, 2), 1, 21},
      {"small reduced pivot", Eigen::MatrixXd(0, 2), a_small, 1, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The matrices get at least one column. The case l = 0 cannot go through solve(), which reads
    // l from b, so it calls lglse_ directly below.
    const int l = std::max(c.l, 1);
    ConstrainedProblem pr{c.C, Eigen::MatrixXd::Ones(c.C.rows(), l), c.A, Eigen::MatrixXd::Ones(c.A.rows(), l)};
    if (c.l == 0) {
      const int zero = 0, n = static_cast<int>(c.A.cols()), p = 0, m = static_cast<int>(c.A.rows());
      double C = 0, d = 0, x = 0;
      auto A = mathtest::to_columns(c.A);
      std::vector<double> b(m, 1.0);
      int status = -1;
      lglse_(&zero, &n, &p, &m, &C, &d, A.data(), b.data(), &x, &status);
      EXPECT_EQ(status, c.status);
      continue;
    }
    EXPECT_EQ(solve(pr).status, c.status);
  }
}

TEST(MathConstrainedLeastSquares, CallerWorkSpaceSizesAreChecked) {
  const int l = 1, n = 2, p = 0, m = 2;
  // The first size is 3 * max(p, n, 3) = 9. The table refuses both 10 and 8, so a larger size is
  // not accepted in its place.
  const int good1 = 3 * 3, good2 = 2;
  // The buffers are larger than the sizes passed, so the refusals depend on the numbers given and
  // no case can overrun the memory.
  std::vector<double> W1(64), W2(64), z1(8), z2(8);
  struct Case {
    int size1, size2, status;
  };
  for (const Case c : {Case{good1, good2, 0}, Case{good1 + 1, good2, 5}, Case{good1, 3, 5}, Case{8, good2, 5}}) {
    double C = 0, d = 0, x[2] = {0, 0};
    // A is diagonal with 2 and 4, so b = (2, 8) gives x = (1, 2).
    double A[4] = {2, 0, 0, 4}, b[2] = {2, 8};
    int status = -1;
    lglse1_(&l, &n, &p, &m, &C, &d, A, b, x, &c.size1, &c.size2, W1.data(), W2.data(), z1.data(), z2.data(), &status);
    EXPECT_EQ(status, c.status) << c.size1 << " " << c.size2;
    if (status == 0) {
      EXPECT_DOUBLE_EQ(x[0], 1);
      EXPECT_DOUBLE_EQ(x[1], 2);
    }
  }
  // Ten right-hand sides on two unknowns need m l = 20 values in W1, not 3 max(0, 2, 3) = 9.
  const int ten = 10;
  std::vector<double> A = {2, 0, 0, 4}, b(20, 1.0), x(20);
  double C = 0, d = 0;
  int status = -1;
  const int classic = 9, grown = 20;
  lglse1_(&ten, &n, &p, &m, &C, &d, A.data(), b.data(), x.data(), &classic, &good2, W1.data(), W2.data(), z1.data(),
          z2.data(), &status);
  EXPECT_EQ(status, 5);
  // Runs on the same A and b as the refused call, so the right answer also shows that the refusal
  // left them intact.
  lglse1_(&ten, &n, &p, &m, &C, &d, A.data(), b.data(), x.data(), &grown, &good2, W1.data(), W2.data(), z1.data(),
          z2.data(), &status);
  EXPECT_EQ(status, 0);
  // Unknown 1 is 1 / 2 for the ten right-hand sides and unknown 2 is 1 / 4. If the unknowns came
  // first in x, x[1] would be 0.25.
  EXPECT_DOUBLE_EQ(x[0], 0.5);
  EXPECT_DOUBLE_EQ(x[1], 0.5);  // right-hand side 2 of unknown 1 (right-hand-side index first)
}

TEST(MathConstrainedLeastSquares, NoMemoryForTheWorkSpace) {
  // Sizes whose work space cannot be had: the call reports 5 without touching the data.
  const int l = 1, n = 1 << 20, p = 0, m = 1 << 20;
  double C = 0, d = 0, A = 0, b = 0, x = 0;
  int status = -1;
  lglse_(&l, &n, &p, &m, &C, &d, &A, &b, &x, &status);
  EXPECT_EQ(status, 5);
}

// Entry (i, j) of Y is the sum over c of X(i, c) w(c) M(j, c), so Y has k rows and m columns.
TEST(MathWeightedApplication, RowsTimesWeightedMatrix) {
  mathtest::Random rnd(26u);
  const int n = 3, m = 4, k = 2;
  const Eigen::MatrixXd M = rnd.matrix(m, n), X = rnd.matrix(k, n);
  const Eigen::Vector3d w(0.5, -2, 3);
  auto mat = mathtest::to_columns(M);
  // lgloes_ takes the address of a pointer to the matrix, which lets the table below pass a valid
  // address holding a null pointer.
  double* pm = mat.data();
  auto x = mathtest::to_columns(X);
  std::vector<double> Y(k * m);
  int status = -1;
  lgloes_(&n, &m, &pm, &k, x.data(), w.data(), Y.data(), &status);
  ASSERT_EQ(status, 0);
  const Eigen::MatrixXd expected = (M * w.asDiagonal() * X.transpose()).transpose();
  EXPECT_LT((mathtest::from_columns(Y.data(), k, m) - expected).norm(), 1e-14);

  struct Case {
    const char* name;
    int n, m, k;
    bool null_matrix;
    int fail, status;
  };
  const Case cases[] = {
      {"no rows", 3, 4, 0, false, 0, 1},
      {"no columns", 0, 4, 2, false, 0, 1},
      {"no matrix", 3, 4, 2, true, 0, 1},
      {"first scratch fails", 3, 4, 2, false, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double* none = nullptr;
    std::vector<double> out(8, 7.0);
    // The count of live blocks must be the same after the call, whichever way it ends; a
    // difference would be a leaked scratch vector.
    const size_t live = kor_alloc_live_blocks();
    if (c.fail) kor_alloc_fail_next(1);
    lgloes_(&c.n, &c.m, c.null_matrix ? &none : &pm, &c.k, x.data(), w.data(), out.data(), &status);
    // Disarms the failure in case the call returned without allocating, so that it cannot hit a
    // later allocation.
    kor_alloc_fail_next(0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(kor_alloc_live_blocks(), live);
  }
  // The second scratch vector failing frees the first.
  const size_t live = kor_alloc_live_blocks();
  // This time the first scratch vector is obtained, so returning 5 is not enough: the block count
  // below checks that it was released.
  kor_alloc_fail_next(1, 1);
  lgloes_(&n, &m, &pm, &k, x.data(), w.data(), Y.data(), &status);
  kor_alloc_fail_next(0);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(kor_alloc_live_blocks(), live);
}

}  // namespace
