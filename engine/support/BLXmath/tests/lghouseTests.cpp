// Tests of the BLXmath Householder building blocks: the reflection in both forms with their
// status codes, pivoted QR against a reconstruction of the factorised matrix, and the
// triangular solves against dense Eigen solves.
#include "BLXmath.h"
#include "BLXmathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using mathtest::kNaN;

// Applies the reflection kept in (u, up) at pivot lp with l1, m to a dense vector.
Eigen::VectorXd reflect(const std::vector<double>& u, double up, int lp, int l1, int m, Eigen::VectorXd c) {
  // The pivot component of the reflection vector is up, since u(lp) holds the new pivot value; the
  // reflection is c + v (v.c) / b with b = up * u(lp). For u = (-5, 0, 4), up = 8 and c = (3, 0,
  // 4): b = -40, s = 40 / -40 = -1, and c becomes (-5, 0, 0). b must not be zero.
  const double b = up * u[lp - 1];
  double s = c[lp - 1] * up;
  for (int i = l1; i <= m; ++i) s += c[i - 1] * u[i - 1];
  s /= b;
  c[lp - 1] += s * up;
  for (int i = l1; i <= m; ++i) c[i - 1] += s * u[i - 1];
  return c;
}

// The pivot 2 and the range 4 to 6 leave rows 1 and 3 outside the reflection, so the test can tell
// a skipped row from a transformed one.
TEST(MathHouseholder, ConstructZeroesTheVectorAndPreservesLengths) {
  mathtest::Random rnd;
  const int m = 6, lp = 2, l1 = 4;
  std::vector<double> u(m);
  for (auto& x : u) x = rnd.uniform();
  // This is a copy, not a view: lghtr_ overwrites u, and the original values are needed for the
  // checks below.
  const Eigen::VectorXd x0 = Eigen::Map<Eigen::VectorXd>(u.data(), m);
  // Two further vectors in c (stride 1, vector stride m) transformed alongside.
  const Eigen::MatrixXd C0 = rnd.matrix(m, 2);
  auto c = mathtest::to_columns(C0);
  const int mode = 1, iue = 1, ice = 1, icv = m, ncv = 2;
  const double tol = 1e-12;
  double up = 0;
  int status = -1;
  lghtr_(&mode, &lp, &l1, &m, u.data(), &iue, &up, c.data(), &ice, &icv, &ncv, &tol, &status);
  ASSERT_EQ(status, 0);
  // The pivot holds -sign(x_lp) times the length of the reflected part.
  const double len = std::sqrt(x0[1] * x0[1] + x0[3] * x0[3] + x0[4] * x0[4] + x0[5] * x0[5]);
  EXPECT_NEAR(std::fabs(u[lp - 1]), len, 1e-14);
  // The new pivot takes the opposite sign, so that up = x_lp - u(lp) adds two magnitudes and loses
  // no digits to cancellation.
  EXPECT_LT(u[lp - 1] * x0[lp - 1], 0.0);
  // Applying the stored reflection to x0 gives u(lp) at lp and zeros at l1..m.
  const Eigen::VectorXd hx = reflect(u, up, lp, l1, m, x0);
  EXPECT_NEAR(hx[lp - 1], u[lp - 1], 1e-14);
  for (int i = l1; i <= m; ++i) EXPECT_NEAR(hx[i - 1], 0.0, 1e-14);
  // Exact equality is right here because reflect() does not write rows outside lp and l1..m.
  EXPECT_EQ(hx[0], x0[0]);
  EXPECT_EQ(hx[2], x0[2]) << "rows between lp and l1 are untouched";
  for (int j = 0; j < 2; ++j) {
    const Eigen::VectorXd expected = reflect(u, up, lp, l1, m, C0.col(j));
    const Eigen::VectorXd got = mathtest::from_columns(c.data(), m, 2).col(j);
    EXPECT_LT((got - expected).norm(), 1e-14);
    // A reflection is orthogonal, so the length of a transformed vector must not change.
    EXPECT_NEAR(got.norm(), C0.col(j).norm(), 1e-14);
  }
  // Mode 2 applies the same reflection to a new vector.
  Eigen::VectorXd y = Eigen::VectorXd::LinSpaced(m, 1, 2);
  std::vector<double> yc(y.data(), y.data() + m);
  // Mode 2 reuses the u and up left by the construction above, so this call has to come after it.
  const int apply = 2, one = 1;
  lghtr_(&apply, &lp, &l1, &m, u.data(), &iue, &up, yc.data(), &ice, &icv, &one, &tol, &status);
  EXPECT_EQ(status, 0);
  const Eigen::VectorXd ye = reflect(u, up, lp, l1, m, y);
  for (int i = 0; i < m; ++i) EXPECT_NEAR(yc[i], ye[i], 1e-14);
}

// Index ranges that leave nothing to reflect count as success with status 0, while a column or
// pivot too small for tol gives status 1.
TEST(MathHouseholder, StatusTable) {
  struct Case {
    const char* name;
    int mode, lp, l1, m;
    std::vector<double> u;
    double up;
    double tol;
    int status;
    // Refers to the vector being transformed; u and up are not compared in these rows.
    bool unchanged;
  };
  // In the row with tiny b the pivot 1e-3 passes the tolerance 1e-8, but the product up * u(lp) =
  // 1e-17 does not. That separates the check of b from the check of the pivot.
  const Case cases[] = {
      {"lp not below l1", 1, 2, 2, 3, {1, 2, 3}, 0, 1e-8, 0, true},
      {"l1 beyond m", 1, 1, 4, 3, {1, 2, 3}, 0, 1e-8, 0, true},
      {"lp zero", 1, 0, 1, 3, {1, 2, 3}, 0, 1e-8, 0, true},
      {"column below tol", 1, 1, 2, 3, {1e-9, 0, 1e-9}, 0, 1e-8, 1, true},
      {"column not a number", 1, 1, 2, 3, {kNaN, 1, 0}, 0, 1e-8, 1, true},
      {"apply with small pivot", 2, 1, 2, 3, {1e-9, 1, 1}, -1, 1e-8, 1, true},
      {"apply with tiny b", 2, 1, 2, 3, {1e-3, 1, 1}, 1e-14, 1e-8, 1, true},
      {"construct", 1, 1, 2, 3, {3, 0, 4}, 0, 1e-8, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> u = c.u, vec = {1, 1, 1};
    double up = c.up;
    const int iue = 1, ice = 1, icv = 3, ncv = 1;
    int status = -1;
    lghtr_(&c.mode, &c.lp, &c.l1, &c.m, u.data(), &iue, &up, vec.data(), &ice, &icv, &ncv, &c.tol, &status);
    EXPECT_EQ(status, c.status);
    if (c.unchanged) {
      EXPECT_EQ(vec, std::vector<double>({1, 1, 1}));
    } else {
      // The column (3, 0, 4) has length 5, so the pivot becomes -5 and up = 3 - (-5) = 8.
      EXPECT_NEAR(u[0], -5.0, 1e-15);
      EXPECT_NEAR(up, 8.0, 1e-15);
    }
  }
}

// This form takes no tolerance argument and gives separate codes for cases that lghtr_ reports as
// 1: small pivot 1, small column 3, vanishing product 5.
TEST(MathHouseholder, FixedToleranceFormStatusTable) {
  struct Case {
    const char* name;
    int mode, lp, l1, m, ncv;
    std::vector<double> u;
    // Input in mode 2, where it supplies the stored pivot component; output in mode 1.
    double up_io;
    int status;
  };
  // The pivot 1e-9 is refused as too small, whereas 1e-7 passes and fails later, on the product
  // 1e-7 * 1e-14 = 1e-21.
  const Case cases[] = {
      {"construct and apply", 1, 1, 2, 3, 1, {3, 0, 4}, 0, 0},
      {"construct only", 1, 1, 2, 3, 0, {3, 0, 4}, 0, 0},
      {"apply small pivot", 2, 1, 2, 3, 1, {1e-9, 1, 1}, 1, 1},
      {"unknown mode", 7, 1, 2, 3, 1, {3, 0, 4}, 0, 2},
      {"construct small column", 1, 1, 2, 3, 1, {1e-9, 0, 1e-9}, 0, 3},
      {"negative count", 1, 1, 2, 3, -1, {3, 0, 4}, 0, 4},
      {"apply with vanishing product", 2, 1, 2, 3, 1, {1e-7, 1, 1}, 1e-14, 5},
      {"nothing to do", 1, 3, 4, 3, 1, {3, 0, 4}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> u = c.u, C = {1, 2, 3}, v = {9, 9, 9};
    // The value -7 and the nines in v are markers: they show whether the call wrote its outputs.
    double up_io = c.up_io, up = -7;
    int status = -1;
    lghtrt_(&c.mode, &c.lp, &c.l1, &c.m, u.data(), &up_io, C.data(), &c.ncv, v.data(), &up, &status);
    EXPECT_EQ(status, c.status);
    // The test on lp leaves out the row with nothing to do, which also has mode 1 and status 0 but
    // constructs no reflection.
    if (c.status == 0 && c.mode == 1 && c.lp == 1) {
      EXPECT_NEAR(u[0], -5, 1e-15);
      EXPECT_NEAR(up_io, 8, 1e-15);
      EXPECT_EQ(up, up_io);
      // After a construction v holds the column with its new pivot and the untouched tail, (-5, 0,
      // 4).
      EXPECT_EQ(v, std::vector<double>({u[0], 0, 4}));
      if (c.ncv == 1) {
        // For C = (1, 2, 3), s = (8 + 12) / -40 = -0.5, so C becomes (-3, 2, 1); its squared
        // length stays 14.
        const Eigen::VectorXd e = reflect(u, up_io, 1, 2, 3, Eigen::Vector3d(1, 2, 3));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(C[i], e[i], 1e-14);
      } else {
        EXPECT_EQ(C, std::vector<double>({1, 2, 3}));
      }
    }
    if (c.status == 1 || c.status == 2 || c.status == 3) {
      EXPECT_EQ(v, std::vector<double>({9, 9, 9}));
    }
  }
}

// Rebuilds Q R from the factorised storage and compares with the pivoted matrix.
void expect_factorisation(const Eigen::MatrixXd& A, const std::vector<double>& f, const std::vector<double>& h,
                          const std::vector<int>& ip, int lda) {
  // A matrix with m rows and n columns has k = min(m, n) pivot steps, so a wide matrix has columns
  // that get no reflection of their own.
  const int m = static_cast<int>(A.rows()), n = static_cast<int>(A.cols()), k = std::min(m, n);
  Eigen::MatrixXd R = Eigen::MatrixXd::Zero(m, n);
  // The upper triangle of f is R. What lies below the diagonal belongs to the reflection vectors
  // and must stay out of R.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= std::min(j, m - 1); ++i) R(i, j) = f[i + static_cast<size_t>(j) * lda];
  // Q R: apply the reflections k down to 1 (each its own inverse).
  for (int j = k; j >= 1; --j) {
    // A pivot in the last row has no rows below it and therefore no reflection; this happens at j
    // = 4 for a 4 x 4 matrix.
    if (j + 1 > m) continue;
    std::vector<double> u(m);
    // The entries above the pivot are values of R, which does no harm because reflect() reads u at
    // lp and from l1 on. h[j - 1] supplies the pivot component that R's diagonal displaced.
    for (int i = 0; i < m; ++i) u[i] = f[i + static_cast<size_t>(j - 1) * lda];
    for (int col = 0; col < n; ++col) R.col(col) = reflect(u, h[j - 1], j, j + 1, m, R.col(col));
  }
  Eigen::MatrixXd AP = A;
  // ip records interchanges, not a finished permutation, so they must be replayed in ascending
  // order. For ip = (2, 3, 3), swapping columns 1 and 2 and then 2 and 3 gives the order 2, 3, 1.
  for (int j = 1; j <= k; ++j)
    if (ip[j - 1] != j) {
      AP.col(j - 1).swap(AP.col(ip[j - 1] - 1));
    }
  EXPECT_LT((R - AP).norm(), 1e-12 * (1 + A.norm()));
}

TEST(MathPivotedQR, ReconstructsThePivotedMatrix) {
  mathtest::Random rnd(5u);
  struct Shape {
    int m, n, lda;
  };
  // Tall, square and wide shapes, two of them with lda above m. The padding is NaN, so a routine
  // that mixed it into the factors would make the norm NaN and fail the comparison.
  for (const Shape s : {Shape{5, 3, 5}, Shape{4, 4, 6}, Shape{3, 5, 3}, Shape{6, 2, 7}}) {
    const Eigen::MatrixXd A = rnd.matrix(s.m, s.n);
    auto f = mathtest::to_columns(A, s.lda);
    std::vector<double> h(s.n);
    std::vector<int> ip(s.n);
    lgqrfc_(&s.lda, &s.m, &s.n, f.data(), h.data(), ip.data());
    expect_factorisation(A, f, h, ip, s.lda);
    // The diagonal of R does not increase in magnitude (column pivoting).
    for (int j = 1; j < std::min(s.m, s.n); ++j)
      EXPECT_LE(std::fabs(f[j + j * s.lda]), std::fabs(f[(j - 1) + (j - 1) * s.lda]) * (1 + 1e-12));
  }
}

TEST(MathPivotedQR, LargestColumnMovesToTheFront) {
  const int m = 3, n = 3;
  Eigen::MatrixXd A(3, 3);
  A << 1, 10, 0.5, 0, 10, 0.1, 1, 0, 0.2;
  auto f = mathtest::to_columns(A);
  std::vector<double> h(3);
  std::vector<int> ip(3);
  lgqrfc_(&m, &m, &n, f.data(), h.data(), ip.data());
  // Column 2 is (10, 10, 0) with length sqrt(200), about 14.1, the longest of the three. It is
  // taken first, and that length is the size of the first diagonal entry.
  EXPECT_EQ(ip[0], 2);
  EXPECT_NEAR(std::fabs(f[0]), std::sqrt(200.0), 1e-12);
  expect_factorisation(A, f, h, ip, m);
  // Invalid sizes leave the matrix alone with the identity record.
  const int bad_lda = 2;
  // lda = 2 is too small for three rows. ip still begins with 2 from the call above, so finding 1,
  // 2, 3 afterwards proves that the refused call wrote the record.
  auto g = mathtest::to_columns(A);
  lgqrfc_(&bad_lda, &m, &n, g.data(), h.data(), ip.data());
  EXPECT_EQ(g, mathtest::to_columns(A));
  EXPECT_EQ(ip, std::vector<int>({1, 2, 3}));
}

TEST(MathTriangular, MultipleRightHandSidesBothTriangles) {
  mathtest::Random rnd(9u);
  const int n = 4, l = 3;
  Eigen::MatrixXd R = rnd.matrix(n, n);
  // Moves the diagonal to between 2 and 4, away from zero, so that both triangles can be solved.
  R.diagonal().array() += 3.0;
  const Eigen::MatrixXd Y = rnd.matrix(n, l);
  // The full matrix is passed, with random values in the other triangle too; a solve that read the
  // wrong half would not reproduce Y.
  const auto r = mathtest::to_columns(R);
  for (int mode : {1, 2}) {
    auto B = mathtest::rhs_first(Y);
    int status = -1;
    lgdre_(&mode, &l, &n, r.data(), B.data(), &status);
    ASSERT_EQ(status, 0);
    const Eigen::MatrixXd T = (mode == 1) ? Eigen::MatrixXd(R.triangularView<Eigen::Lower>())
                                          : Eigen::MatrixXd(R.triangularView<Eigen::Upper>());
    EXPECT_LT((T * mathtest::from_rhs_first(B.data(), n, l) - Y).norm(), 1e-12) << "mode " << mode;
  }
}

TEST(MathTriangular, StatusTable) {
  struct Case {
    const char* name;
    int mode, l, n;
    double diag2;
    int status;
  };
  const Case cases[] = {
      {"small diagonal", 2, 1, 2, 1e-9, 1},  {"diagonal not a number", 1, 1, 2, kNaN, 1},
      {"unknown mode", 3, 1, 2, 1, 2},       {"no unknowns", 1, 1, 0, 1, 3},
      {"no right-hand side", 1, 0, 2, 1, 4}, {"regular", 1, 1, 2, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Column-major and symmetric, so both modes see the same numbers. In the regular case 2 x1 = 4
    // gives 2, and 2 + x2 = 5 gives 3.
    const double R[4] = {2, 1, 1, c.diag2};
    double B[2] = {4, 5};
    int status = -1;
    lgdre_(&c.mode, &c.l, &c.n, R, B, &status);
    EXPECT_EQ(status, c.status);
    if (status != 0) {
      // With the NaN in the second diagonal, a forward solve could already have changed B(1) to 2
      // before meeting it. Finding 4 shows that a refused call leaves no partial result.
      EXPECT_EQ(B[0], 4) << "B is unchanged";
      EXPECT_EQ(B[1], 5);
    } else {
      EXPECT_DOUBLE_EQ(B[0], 2);
      EXPECT_DOUBLE_EQ(B[1], 3);
    }
  }
}

TEST(MathTriangular, SingleRightHandSideFourModes) {
  mathtest::Random rnd(10u);
  const int n = 4, lda = 6;
  Eigen::MatrixXd R = rnd.matrix(n, n);
  R.diagonal().array() += 2.0;
  // Leading dimension 6 for 4 rows puts two NaN values under each column, which would spread into
  // x if they were read.
  const auto r = mathtest::to_columns(R, lda);
  const Eigen::VectorXd y = Eigen::VectorXd::LinSpaced(n, -1, 2);
  const Eigen::MatrixXd L = R.triangularView<Eigen::Lower>(), U = R.triangularView<Eigen::Upper>();
  struct Case {
    int mode;
    Eigen::MatrixXd T;
  };
  // Modes below 1 act like 1, and 5 acts like 3; mode 4 is the transposed lower triangle.
  const Case cases[] = {{1, L}, {0, L}, {-3, L}, {2, U}, {3, U.transpose()}, {5, U.transpose()}, {4, L.transpose()}};
  for (const auto& c : cases) {
    std::vector<double> x(y.data(), y.data() + n);
    EXPECT_EQ(lgdre1_(&c.mode, &lda, &n, r.data(), x.data()), 0);
    EXPECT_LT((c.T * Eigen::Map<Eigen::VectorXd>(x.data(), n) - y).norm(), 1e-12) << "mode " << c.mode;
  }
  // n larger than lda: only lda unknowns are solved.
  const int small_lda = 2, big_n = 5;
  // Only the leading 2 x 2 part is solved, 1 / 2 and 1 / 4, and the sevens must survive.
  std::vector<double> x = {1, 1, 7, 7, 7};
  const double R2[4] = {2, 0, 0, 4};
  EXPECT_EQ(lgdre1_(&cases[0].mode, &small_lda, &big_n, R2, x.data()), 0);
  EXPECT_EQ(x, std::vector<double>({0.5, 0.25, 7, 7, 7}));
  // A zero diagonal is reported and x is left alone.
  const double Z[4] = {1, 0, 0, 0};
  std::vector<double> z = {3, 3};
  const int two = 2;
  // z is shared by the four modes on purpose: it has to keep its values after each refusal.
  for (int mode = 1; mode <= 4; ++mode) {
    EXPECT_EQ(lgdre1_(&mode, &two, &two, Z, z.data()), 1);
    EXPECT_EQ(z, std::vector<double>({3, 3}));
  }
}

}  // namespace
