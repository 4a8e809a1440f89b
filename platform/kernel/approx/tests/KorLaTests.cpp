// Tests of the dense matrix and vector (KorLaDblMat, KorLaDblVec) and of the
// korla_* routines: storage order, shapes, products, inverse, solvers, the
// soft assertions of misuse and the debug print.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KorAssertionRecorder.h"
#include "KorJournal.h"
#include "KorLa.h"

namespace {

// The same seed gives the same matrix again, with entries drawn from [-1, 1) in column order.
KorLaDblMat random_matrix(int r, int c, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  KorLaDblMat m(r, c);
  for (int j = 0; j < c; ++j)
    for (int i = 0; i < r; ++i) m(i, j) = dist(gen);
  return m;
}

// A shape mismatch is recorded as a failure but does not stop the comparison, which runs over the
// shape of a.
double max_diff(const KorLaDblMat& a, const KorLaDblMat& b) {
  EXPECT_EQ(a.rows(), b.rows());
  EXPECT_EQ(a.cols(), b.cols());
  double d = 0.0;
  for (int i = 0; i < a.rows(); ++i)
    for (int j = 0; j < a.cols(); ++j) d = std::max(d, std::fabs(a(i, j) - b(i, j)));
  return d;
}

TEST(KorLaDblMat, ConstructorPutsValueOnDiagonalAndStoresColumnByColumn) {
  const KorLaDblMat axes(3, 2, 1.0);
  EXPECT_EQ(axes.rows(), 3);
  EXPECT_EQ(axes.cols(), 2);
  const double expected[] = {1, 0, 0, 0, 1, 0};  // column 0, then column 1
  for (int k = 0; k < 6; ++k) EXPECT_EQ(axes.data()[k], expected[k]) << k;
  EXPECT_TRUE(KorLaDblMat().is_empty());
  const KorLaDblMat z(2, 2, 0.0);
  EXPECT_EQ(z.max_abs(), 0.0);

  KorLaDblMat m{{1, 2, 3}, {4, 5, 6}};
  EXPECT_EQ(m(1, 0), 4.0);
  // The braces list rows while storage goes by columns, so column 2 of {1, 2, 3}, {4, 5, 6} is the
  // contiguous pair 3, 6.
  EXPECT_EQ(m.column(2)[0], 3.0);
  EXPECT_EQ(m.column(2)[1], 6.0);
  EXPECT_EQ(m.column(3), nullptr);
}

TEST(KorLaDblMat, ResizeKeepsPositionsOrClears) {
  KorLaDblMat m{{1, 2}, {3, 4}};
  // Elements keep their (row, column) place, not their storage offset: the stored 1, 3, 2, 4 has
  // to become 1, 3, 0, 2, 4, 0, 0, 0, 0.
  m.resize(3, 3, true);
  EXPECT_EQ(m(0, 1), 2.0);
  EXPECT_EQ(m(1, 0), 3.0);
  EXPECT_EQ(m(2, 2), 0.0);
  m.resize(1, 2, true);
  EXPECT_EQ(m(0, 0), 1.0);
  EXPECT_EQ(m(0, 1), 2.0);
  m.resize(2, 2, false);
  EXPECT_EQ(m.max_abs(), 0.0);
}

TEST(KorLaDblMat, ProductsTransposeAndDiagonal) {
  const KorLaDblMat a{{1, 2}, {3, 4}, {5, 6}};
  const KorLaDblMat b{{1, 0, 2}, {0, 1, 3}};
  const KorLaDblMat ab = a * b;
  const KorLaDblMat expected{{1, 2, 8}, {3, 4, 18}, {5, 6, 28}};
  // Exact comparison is possible because small integers multiply and add without rounding; the
  // last entry of row 0 is 1 * 2 + 2 * 3 = 8.
  EXPECT_EQ(max_diff(ab, expected), 0.0);
  EXPECT_EQ(max_diff(a.tr(), KorLaDblMat{{1, 3, 5}, {2, 4, 6}}), 0.0);
  KorLaDblMat t(a);
  // Transposing in place must also swap the shape, here from 3 x 2 to 2 x 3.
  t.transpose();
  EXPECT_EQ(t, a.tr());

  KorLaDblMat c(3, 3);
  c.initialize(7.0);
  // The second argument shifts the diagonal to the right: offset 1 sets (0, 1) and (1, 2) and
  // leaves the 7s elsewhere.
  c.set_diagonal(1.0, 1);
  EXPECT_EQ(c(0, 1), 1.0);
  EXPECT_EQ(c(1, 2), 1.0);
  EXPECT_EQ(c(0, 0), 7.0);
  EXPECT_EQ(c(2, 0), 7.0);

  KorLaDblMat d(a);
  // The product is 3 x 3 while d starts as 3 x 2, so the assignment has to take on the new shape.
  d *= b;
  EXPECT_EQ(d, ab);
  const KorLaDblVec v{1.0, -1.0};
  const KorLaDblVec av = a * v;
  ASSERT_EQ(av.size(), 3);
  EXPECT_EQ(av[2], -1.0);
  EXPECT_EQ(max_diff(2.0 * a - a, a), 0.0);
}

TEST(KorLaDblMat, InverseOfRegularMatrix) {
  const KorLaDblMat a = random_matrix(6, 6, 7);
  const KorLaDblMat product = a * a.inv();
  EXPECT_LT(max_diff(product, KorLaDblMat(6, 6, 1.0)), 1e-12);
  const KorLaDblMat d{{2, 1}, {1, 3}};
  EXPECT_NEAR(d.determinant(), 5.0, 1e-14);
}

struct MisuseCase {
  const char* name;
  int line;
};

TEST(KorLaDblMat, MisuseReportsAndAnswersNeutrally) {
  // Created before the first misuse, so that the reports line up one to one, in order, with the
  // table below.
  KorAssertionRecorder rec;
  KorLaDblMat a(2, 3, 1.0);
  EXPECT_EQ(a(2, 0), 0.0);
  a(5, 5) = 42.0;  // lands in a scratch cell
  EXPECT_EQ(a.max_abs(), 1.0);
  // Both operands are 2 x 3, so the inner sizes 3 and 2 do not match. Misuse with a matrix or
  // vector result answers with an empty one.
  EXPECT_TRUE((a * a).is_empty());
  EXPECT_TRUE((a + KorLaDblMat(3, 3)).is_empty());
  EXPECT_TRUE((a * KorLaDblVec(2)).is_empty());
  EXPECT_TRUE(a.inv().is_empty());
  KorLaDblVec v(2);
  EXPECT_EQ(v(3), 0.0);
  EXPECT_EQ(v * KorLaDblVec(3), 0.0);
  const MisuseCase expected[] = {{"read", 10},   {"write", 10},   {"product", 20}, {"sum", 21},
                                 {"matvec", 22}, {"inverse", 30}, {"vector", 40},  {"dot", 41}};
  // Must stop the test on a mismatch, because the loop indexes the records by the table's length.
  ASSERT_EQ(rec.count(), std::size(expected));
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    EXPECT_EQ(rec.records()[k].stem, "korladblmat") << expected[k].name;
    EXPECT_EQ(rec.records()[k].line, expected[k].line) << expected[k].name;
  }
}

TEST(KorLaDblMat, SingularInverseGivesPseudoInverse) {
  KorAssertionRecorder rec;
  // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0.
  const KorLaDblMat a{{1, 2}, {2, 4}};
  KorLaDblMat copy(a);
  // A failed in-place inversion returns false and leaves the matrix as it was, whereas inv()
  // reports an assertion and answers the pseudo-inverse.
  EXPECT_FALSE(copy.invert());
  EXPECT_EQ(copy, a);
  const KorLaDblMat p = a.inv();
  EXPECT_TRUE(rec.contains("korladblmat", 31));
  // A P A = A is a defining property of a pseudo-inverse and holds even though A P is not the
  // identity.
  EXPECT_LT(max_diff(a * p * a, a), 1e-12);
}

TEST(KorLaDblVec, ArithmeticAndNormalize) {
  KorLaDblVec v{3.0, 4.0};
  EXPECT_DOUBLE_EQ(v.norm(), 5.0);
  const KorLaDblVec ones{1.0, 1.0};
  EXPECT_DOUBLE_EQ(v * ones, 7.0);
  // Returns the length before scaling, so 3 becomes 3 / 5 = 0.6. A null vector returns 0 and stays
  // null.
  EXPECT_DOUBLE_EQ(v.normalize(), 5.0);
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  KorLaDblVec z(3);
  EXPECT_EQ(z.normalize(), 0.0);
  EXPECT_EQ(z.sq_norm(), 0.0);
  const KorLaDblVec s = KorLaDblVec{1, 2} + 2.0 * KorLaDblVec{1, 1} - KorLaDblVec{3, 4};
  EXPECT_EQ(s, (KorLaDblVec{0, 0}));
}

TEST(KorLaRoutines, NormsAndProducts) {
  // Squaring 3e200 would exceed the range of a double, so the norm cannot be taken as the plain
  // root of the sum of squares.
  const double x[] = {3e200, 4e200};
  EXPECT_DOUBLE_EQ(korla_norm(2, x), 5e200);  // no overflow
  const double a[] = {1, 2, 3}, b[] = {1, 0, 3};
  EXPECT_DOUBLE_EQ(korla_norm(3, a, b), 2.0);
  EXPECT_DOUBLE_EQ(korla_sq_norm(3, a, b), 4.0);
  EXPECT_DOUBLE_EQ(korla_sq_norm(3, a), 14.0);
  EXPECT_DOUBLE_EQ(korla_scalprod(3, a, b), 10.0);
  // The two flags divide by the lengths of a and b, which gives the cosine of their angle. With a
  // null vector the answer is 0, not a division by zero.
  EXPECT_NEAR(korla_scalprod(3, a, b, true, true), 10.0 / (std::sqrt(14.0) * std::sqrt(10.0)), 1e-15);
  const double zero[] = {0, 0, 0};
  EXPECT_EQ(korla_scalprod(3, a, zero, true, true), 0.0);
  EXPECT_EQ(korla_norm(0, a), 0.0);
  EXPECT_EQ(korla_norm(3, nullptr), 0.0);
  double c[] = {0, 3, 4};
  EXPECT_DOUBLE_EQ(korla_normalize(3, c), 5.0);
  EXPECT_DOUBLE_EQ(c[2], 0.8);
}

TEST(KorLaRoutines, OrthoVecIsUnitAndOrthogonal) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int n = 2; n <= 6; ++n)
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<double> x(n), out(n);
      for (double& v : x) v = dist(gen);
      ASSERT_TRUE(korla_ortho_vec(n, x.data(), out.data()));
      EXPECT_NEAR(korla_norm(n, out.data()), 1.0, 1e-14);
      EXPECT_NEAR(korla_scalprod(n, x.data(), out.data()), 0.0, 1e-14);
    }
  double one[] = {2.0}, out1[1];
  // In one dimension no unit vector is orthogonal to a non-null one, so the routine has to refuse.
  EXPECT_FALSE(korla_ortho_vec(1, one, out1));
  double zero[] = {0, 0, 0}, outz[3];
  // Each unit vector is orthogonal to the null vector; the routine settles on the first axis.
  EXPECT_TRUE(korla_ortho_vec(3, zero, outz));
  EXPECT_EQ(outz[0], 1.0);
}

TEST(KorLaRoutines, LinearSolveLeastSquaresAndRankDeficiency) {
  // Over-determined: the solution satisfies the normal equations.
  const KorLaDblMat a = random_matrix(8, 3, 11);
  const KorLaDblMat b = random_matrix(8, 2, 12);
  KorLaDblMat x;
  int rank = -1;
  ASSERT_TRUE(korla_linearsolve(a, b, x, 1e-14, &rank).normal());
  EXPECT_EQ(rank, 3);
  // At a least-squares solution the residual is orthogonal to the columns of a, although the
  // residual itself is not zero.
  EXPECT_LT((a.tr() * (a * x - b)).max_abs(), 1e-12);

  // Rank deficient: minimum-norm solution, orthogonal to the null space.
  KorLaDblMat d{{1, 1, 0}, {2, 2, 0}, {0, 0, 1}};
  // The first two equations both say x + y = 2, so the solutions are (1 + s, 1 - s, 3). The
  // shortest has s = 0, and the null space is spanned by (1, -1, 0).
  const KorLaDblMat rhs{{2}, {4}, {3}};
  KorLaDblMat nz;
  const KorResult r = korla_linearsolve(d, rhs, x, 1e-14, &rank, &nz);
  EXPECT_TRUE(r.is_warning());
  EXPECT_EQ(rank, 2);
  EXPECT_NEAR(x(0, 0), 1.0, 1e-12);
  EXPECT_NEAR(x(1, 0), 1.0, 1e-12);
  EXPECT_NEAR(x(2, 0), 3.0, 1e-12);
  ASSERT_EQ(nz.cols(), 1);
  EXPECT_LT((d * nz).max_abs(), 1e-12);
  EXPECT_LT((nz.tr() * x).max_abs(), 1e-12);
}

TEST(KorLaRoutines, SolversRejectBadInput) {
  KorLaDblMat x;
  EXPECT_TRUE(korla_linearsolve(KorLaDblMat(3, 2, 1.0), KorLaDblMat(2, 1), x, 0.0).failed());
  EXPECT_TRUE(korla_linearsolve(KorLaDblMat(), KorLaDblMat(), x, 0.0).failed());
  KorLaDblMat nan(2, 2, 1.0);
  // A NaN in the matrix must be reported as a failure, not carried into the solution.
  nan(0, 1) = std::nan("");
  EXPECT_TRUE(korla_linearsolve(nan, KorLaDblMat(2, 1), x, 0.0).failed());
  // Symmetric but indefinite: the determinant is 1 - 4 = -3, so no Cholesky factor exists.
  EXPECT_TRUE(korla_spd_solve(KorLaDblMat{{1, 2}, {2, 1}}, KorLaDblMat(2, 1), x).failed());
  ASSERT_TRUE(korla_spd_solve(KorLaDblMat{{4, 2}, {2, 3}}, KorLaDblMat{{2}, {1}}, x).ok());
  EXPECT_NEAR(x(0, 0), 0.5, 1e-15);
  EXPECT_NEAR(x(1, 0), 0.0, 1e-15);
}

TEST(KorLaRoutines, EigenAndSvdReconstruct) {
  const KorLaDblMat a = random_matrix(5, 5, 21);
  const KorLaDblMat s = 0.5 * (a + a.tr());
  KorLaDblVec values;
  KorLaDblMat vectors;
  ASSERT_TRUE(korla_symmetric_eigen(s, values, vectors).ok());
  // The eigenvalues come in ascending order, and column k of the vectors belongs to value k; the
  // reconstruction below depends on that pairing.
  for (int k = 1; k < 5; ++k) EXPECT_LE(values[k - 1], values[k]);
  KorLaDblMat lambda(5, 5);
  for (int k = 0; k < 5; ++k) lambda(k, k) = values[k];
  EXPECT_LT(max_diff(vectors * lambda * vectors.tr(), s), 1e-12);

  const KorLaDblMat m = random_matrix(6, 4, 22);
  KorLaDblMat u, v;
  KorLaDblVec sv;
  ASSERT_TRUE(korla_svd(m, u, sv, v).ok());
  // A 4 x 4 sigma fits the product only if u has 4 columns, so the decomposition of the 6 x 4
  // matrix must be the thin one.
  KorLaDblMat sigma(4, 4);
  for (int k = 0; k < 4; ++k) sigma(k, k) = sv[k];
  EXPECT_LT(max_diff(u * sigma * v.tr(), m), 1e-12);
}

TEST(KorLaDblMat, DebugPrintsShapeAndRows) {
  KorBufferJournal journal;
  const KorLaDblMat m{{1, 2}, {3, 4}};
  m.debug(journal, 0, true, 0);
  EXPECT_TRUE(journal.text().is_empty());
  // Without the flag only the shape line is printed, indented by 2; the rows follow only when the
  // flag is set.
  m.debug(journal, 2, false, 2);
  EXPECT_EQ(journal.text(), "  KorLaDblMat 2 x 2\n");
  journal.clear();
  m.debug(journal, 2, true, 0);
  EXPECT_TRUE(journal.text().contains("KorLaDblMat 2 x 2\n"));
  EXPECT_TRUE(journal.text().contains("3"));
  EXPECT_TRUE(journal.text().contains("4"));
}

}  // namespace
