// Tests of the BLXmath banded least squares: blocks of banded rows accumulated with
// lgbla_ and solved with lgbls_ against a dense Eigen least-squares solution, the
// transposed and plain triangle solves against the dense triangle, and the status codes.
#include "BLXmath.h"
#include "BLXmathTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A banded problem: rows grouped by their first non-zero column jt, nb columns each.
struct Band {
  // The last group of rows starts at column n - nb + 1 = 5, so its three columns end exactly at
  // column 7 and no band runs past n.
  int n = 7, nb = 3, nrhs = 2;
  // Columns count from 1, and rows with equal values must stand next to each other, because
  // accumulate() turns one run of equal entries into one block.
  std::vector<int> jt;   // first column of each row
  Eigen::MatrixXd A, B;  // dense rows and right-hand sides
};

// Makes three rows for each start column 1 to 5, which gives 15 equations for 7 unknowns.
Band make_band(mathtest::Random& rnd) {
  Band band;
  for (int j = 1; j <= band.n - band.nb + 1; ++j)
    for (int r = 0; r < 3; ++r) band.jt.push_back(j);
  const int rows = static_cast<int>(band.jt.size());
  band.A = Eigen::MatrixXd::Zero(rows, band.n);
  band.B = rnd.matrix(rows, band.nrhs);
  // Adding 2 puts the leading entry between 1 and 3 while the other two stay at most 1 in size, so
  // the first entry of a row cannot vanish. The - 1 turns the one-based jt into an Eigen column.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < band.nb; ++c) band.A(r, band.jt[r] - 1 + c) = rnd.uniform() + (c == 0 ? 2.0 : 0.0);
  return band;
}

// Accumulates the rows block by block (one block per jt) into G.
struct Accumulated {
  // Column-major with mdg rows: nb band columns first, then one column per right-hand side. ip and
  // ir are one-based and must both be 1 before the first block; lgbla_ carries its progress in
  // them from block to block.
  std::vector<double> G;
  int mdg = 0, ip = 1, ir = 1;
};

Accumulated accumulate(const Band& band) {
  Accumulated acc;
  // With n = 7 and nb = 3 this gives 15 rows. The rows of a block, ir to ir + mt - 1, have to fit
  // in them.
  acc.mdg = band.n + band.nb + 1 + 4;
  const int ncol = band.nb + band.nrhs;
  acc.G.assign(static_cast<size_t>(acc.mdg) * ncol, 0.0);
  const double tol = 1e-12;
  size_t r = 0;
  while (r < band.jt.size()) {
    const int jt = band.jt[r];
    int mt = 0;
    // Counts and copies the run of rows sharing jt. The row at r matches itself, so mt is at least
    // 1 and the outer loop moves on.
    while (r + mt < band.jt.size() && band.jt[r + mt] == jt) {
      const int row = acc.ir + mt;
      // The band is stored shifted to the left: for jt = 3, columns 3, 4 and 5 of A go to columns
      // 1, 2 and 3 of G.
      for (int c = 0; c < band.nb; ++c)
        acc.G[(row - 1) + static_cast<size_t>(c) * acc.mdg] = band.A(r + mt, jt - 1 + c);
      for (int k = 0; k < band.nrhs; ++k)
        acc.G[(row - 1) + static_cast<size_t>(band.nb + k) * acc.mdg] = band.B(r + mt, k);
      ++mt;
    }
    // ir is passed by address and the next block is written from the row it then names, so the
    // blocks must go in one after the other in the order of jt.
    lgbla_(acc.G.data(), &acc.mdg, &band.nb, &acc.ip, &acc.ir, &mt, &jt, &band.nrhs, &tol);
    r += mt;
  }
  return acc;
}

// Dense upper triangle held in the band storage.
Eigen::MatrixXd dense_triangle(const Accumulated& acc, const Band& band) {
  Eigen::MatrixXd R = Eigen::MatrixXd::Zero(band.n, band.n);
  for (int i = 1; i <= band.n; ++i) {
    // Up to row ip the diagonal sits in band column 1; below that it moves one column right per
    // row. With ip = 5, row 6 has L = 1 and its diagonal in column 2, row 7 has L = 2 and only
    // column 3 left.
    const int L = std::max(0, i - acc.ip);
    for (int j = i; j <= band.n; ++j) {
      const int col = j - i + 1 + L;
      if (col <= band.nb) R(i - 1, j - 1) = acc.G[(i - 1) + static_cast<size_t>(col - 1) * acc.mdg];
    }
  }
  return R;
}

// The reference works on the dense rows and never sees G, so an error in packing, accumulation or
// back substitution shows as a difference in X.
TEST(MathBandedLeastSquares, AccumulateAndSolveMatchesDenseLeastSquares) {
  mathtest::Random rnd(31u);
  const Band band = make_band(rnd);
  Accumulated acc = accumulate(band);
  std::vector<double> X(static_cast<size_t>(band.nrhs) * band.n);
  const int mode = 1;
  const double tol = 1e-12;
  int status = -1;
  lgbls_(&mode, acc.G.data(), &acc.mdg, &band.nb, &acc.ip, &band.n, &band.nrhs, &tol, X.data(), &status);
  ASSERT_EQ(status, 0);
  const Eigen::MatrixXd ref = band.A.colPivHouseholderQr().solve(band.B);
  EXPECT_LT((mathtest::from_rhs_first(X.data(), band.n, band.nrhs) - ref).norm(), 1e-10);
}

TEST(MathBandedLeastSquares, TriangleSolvesBothWays) {
  mathtest::Random rnd(32u);
  const Band band = make_band(rnd);
  Accumulated acc = accumulate(band);
  const Eigen::MatrixXd R = dense_triangle(acc, band);
  // A zero on the diagonal would make the solves report status 1, so the test stops here if the
  // triangle is singular.
  ASSERT_GT(std::abs(R.diagonal().prod()), 0.0);
  const Eigen::MatrixXd Y = rnd.matrix(band.n, band.nrhs);
  const double tol = 1e-12;
  // Mode 3 solves R X = Y and mode 2 solves with the transpose. X starts as Y and is overwritten,
  // hence the fresh copy per mode; multiplying back by the triangle must return Y.
  for (int mode : {3, 2}) {
    auto X = mathtest::rhs_first(Y);
    int status = -1;
    lgbls_(&mode, acc.G.data(), &acc.mdg, &band.nb, &acc.ip, &band.n, &band.nrhs, &tol, X.data(), &status);
    ASSERT_EQ(status, 0);
    const Eigen::MatrixXd T = (mode == 3) ? R : Eigen::MatrixXd(R.transpose());
    EXPECT_LT((T * mathtest::from_rhs_first(X.data(), band.n, band.nrhs) - Y).norm(), 1e-10) << "mode " << mode;
  }
}

TEST(MathBandedLeastSquares, StatusTable) {
  mathtest::Random rnd(33u);
  const Band band = make_band(rnd);
  const Accumulated acc0 = accumulate(band);
  struct Case {
    const char* name;
    // An ip of -1 stands for the value left by the accumulation. A negative mdg_delta selects a
    // leading dimension of 5, whatever its size.
    int mode, n, nrhs, mdg_delta, ip;
    int zero_diagonal;  // row whose diagonal is cleared (0: none)
    int status;
  };
  // With ip forced to 1, row 7 gets L = 6 and its diagonal would lie in band column 7, past nb =
  // 3. Five right-hand sides are refused in mode 1 but accepted in mode 2.
  const Case cases[] = {
      {"solved", 3, 7, 2, 0, -1, 0, 0},
      {"unknown mode", 4, 7, 2, 0, -1, 0, 1},
      {"zero diagonal plain", 3, 7, 2, 0, -1, 4, 1},
      {"zero diagonal transposed", 2, 7, 2, 0, -1, 4, 1},
      {"band outside G", 3, 7, 2, 0, 1, 0, 1},
      {"band outside G transposed", 2, 7, 2, 0, 1, 0, 1},
      {"five right-hand sides", 1, 7, 5, 0, -1, 0, 2},
      {"five right-hand sides transposed", 2, 7, 5, 0, -1, 0, 0},
      {"no unknowns", 3, 0, 2, 0, -1, 0, 3},
      {"no right-hand side", 3, 7, 0, 0, -1, 0, 3},
      {"leading dimension below n", 3, 7, 2, -100, -1, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Accumulated acc = acc0;
    const int ncol = band.nb + band.nrhs;
    // Extra right-hand sides are further columns at the end of column-major storage, so growing G
    // to 15 * (3 + 5) = 120 values leaves the triangle in place.
    if (c.nrhs > band.nrhs) acc.G.resize(static_cast<size_t>(acc.mdg) * (band.nb + c.nrhs), 1.0);
    (void)ncol;
    if (c.zero_diagonal > 0) {
      // Uses the same shift as dense_triangle() to find the diagonal of the row.
      const int i = c.zero_diagonal, L = std::max(0, i - acc.ip);
      acc.G[(i - 1) + static_cast<size_t>(L) * acc.mdg] = 0.0;
    }
    const int ip = c.ip > 0 ? c.ip : acc.ip;
    const int mdg = c.mdg_delta < 0 ? 5 : acc.mdg;
    // At least one right-hand side is reserved so that X has storage when nrhs is 0.
    std::vector<double> X(static_cast<size_t>(std::max(c.nrhs, 1)) * band.n, 1.0);
    const double tol = 1e-12;
    int status = -1;
    lgbls_(&c.mode, acc.G.data(), &mdg, &band.nb, &ip, &c.n, &c.nrhs, &tol, X.data(), &status);
    EXPECT_EQ(status, c.status);
  }
}

// A block that does not fit must leave both G and ir as they were; a block of zero rows must not
// move ir either.
TEST(MathBandedLeastSquares, AccumulationRefusesRowsOutsideG) {
  std::vector<double> G(4 * 3, 1.0);
  const auto before = G;
  const int mdg = 4, nb = 2, nrhs = 1, mt = 3, jt = 1;
  const double tol = 1e-12;
  int ip = 1, ir = 3;  // rows 3..5 do not fit four rows
  lgbla_(G.data(), &mdg, &nb, &ip, &ir, &mt, &jt, &nrhs, &tol);
  EXPECT_EQ(G, before);
  EXPECT_EQ(ir, 3);
  const int none = 0;
  lgbla_(G.data(), &mdg, &nb, &ip, &ir, &none, &jt, &nrhs, &tol);
  EXPECT_EQ(ir, 3);
}

}  // namespace
