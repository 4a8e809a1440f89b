// Tests of the BLXmath rigid best fit and inversion: lmmatc_ against an SVD polar
// decomposition, lmmat_ against a weighted Kabsch fit computed with Eigen, and lminv_
// against Eigen inverses, with every status code.
#include "BLXmath.h"
#include "BLXmathTestSupport.h"
#include "KorTrackedAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using mathtest::from_cols3;
using mathtest::from_rows3;

using mathtest::kNaN;

// Proper rotation nearest to H (the polar factor, with the smallest singular direction
// flipped for a negative determinant).
Eigen::Matrix3d proper_polar(const Eigen::Matrix3d& H) {
  // Eigen sorts the singular values in decreasing order, so the third columns of U and V belong to
  // the smallest one.
  Eigen::JacobiSVD<Eigen::Matrix3d> svd(H, Eigen::ComputeFullU | Eigen::ComputeFullV);
  // U V^T is orthogonal but may be a reflection. A third factor of -1 then makes the determinant
  // +1 at the least cost, because it flips the weakest direction.
  Eigen::Vector3d s(1, 1, (svd.matrixU() * svd.matrixV().transpose()).determinant() < 0 ? -1 : 1);
  return svd.matrixU() * s.asDiagonal() * svd.matrixV().transpose();
}

struct Fit {
  Eigen::Matrix3d Q;
  Eigen::Vector3d t;
};

// Weighted Kabsch reference in the library's form B ~ Q (A + t).
Fit kabsch(const std::vector<Eigen::Vector3d>& A, const std::vector<Eigen::Vector3d>& B, const std::vector<double>& w) {
  Eigen::Vector3d ca = Eigen::Vector3d::Zero(), cb = Eigen::Vector3d::Zero();
  double ws = 0;
  for (size_t k = 0; k < A.size(); ++k) {
    ca += w[k] * A[k];
    cb += w[k] * B[k];
    ws += w[k];
  }
  // The weight sum must not be zero here; the callers pass positive weights.
  ca /= ws;
  cb /= ws;
  Eigen::Matrix3d H = Eigen::Matrix3d::Zero();
  // B stands on the left and A on the right, so the polar factor of H turns A onto B. The opposite
  // order would give the inverse rotation.
  for (size_t k = 0; k < A.size(); ++k) H += w[k] * (B[k] - cb) * (A[k] - ca).transpose();
  Fit fit;
  fit.Q = proper_polar(H);
  // The centroids must match, cb = Q (ca + t), which solved for t gives Q^T cb - ca.
  fit.t = fit.Q.transpose() * cb - ca;
  return fit;
}

struct Result {
  Eigen::Matrix3d R;
  Eigen::Vector3d t;
  double residual = 0;
  int status = -99;
};

// Packs the points as x, y, z triples for lmmat_ and unpacks its answer. A null w selects the
// unweighted fit, and the flag and the pointer are set together so that they cannot disagree.
Result run_lmmat(const std::vector<Eigen::Vector3d>& A, const std::vector<Eigen::Vector3d>& B,
                 const std::vector<double>* w, int no_rotation = 0, int want_residual = 1) {
  const int n = static_cast<int>(A.size());
  std::vector<double> a, b;
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < 3; ++i) {
      a.push_back(A[k][i]);
      b.push_back(B[k][i]);
    }
  const int weighted = w ? 1 : 0;
  // The odd start value keeps a residual that was never written from passing as 0.
  double R[9], t[3], residual = 12345;
  Result r;
  lmmat_(&no_rotation, &n, &weighted, w ? w->data() : nullptr, a.data(), b.data(), R, t, &want_residual, &residual,
         &r.status);
  r.R = from_rows3(R);
  r.t = Eigen::Vector3d(t[0], t[1], t[2]);
  r.residual = residual;
  return r;
}

std::vector<Eigen::Vector3d> random_points(mathtest::Random& rnd, int n, double scale = 3.0) {
  std::vector<Eigen::Vector3d> p;
  for (int k = 0; k < n; ++k) p.emplace_back(rnd.uniform() * scale, rnd.uniform() * scale, rnd.uniform() * scale);
  return p;
}

// GoogleTest builds a new fixture for each test, so each one starts from seed 7 and its data do
// not depend on which tests ran before. Adding a draw inside a test changes the later data of that
// test alone.
class MathRigidFit : public ::testing::Test {
 protected:
  mathtest::Random rnd{7u};
};

TEST_F(MathRigidFit, RecoversRotationAndTranslationExactly) {
  for (int trial = 0; trial < 10; ++trial) {
    // The count runs from 3 to 12. Three points always lie in a plane, so the first trial has a
    // covariance of rank two at most, and the larger sets are spatial.
    const int n = 3 + trial;
    const auto A = random_points(rnd, n);
    const Eigen::Matrix3d Q = rnd.rotation();
    const Eigen::Vector3d t(rnd.uniform() * 5, rnd.uniform() * 5, rnd.uniform() * 5);
    std::vector<Eigen::Vector3d> B;
    for (const auto& p : A) B.push_back(Q * (p + t));
    std::vector<double> w(n);
    // The data fit exactly, so positive weights cannot change the answer, and both weight choices
    // are held to the same Q and t.
    for (auto& x : w) x = rnd.uniform(0.5, 2.0);
    const std::vector<double>* weight_choices[] = {nullptr, &w};
    for (const std::vector<double>* weights : weight_choices) {
      const Result r = run_lmmat(A, B, weights);
      ASSERT_EQ(r.status, 0);
      EXPECT_LT((r.R - Q).norm(), 1e-9) << "trial " << trial;
      EXPECT_LT((r.t - t).norm(), 1e-9);
      EXPECT_EQ(r.residual, 0.0) << "distances below 1e-8 count as zero";
    }
  }
}

TEST_F(MathRigidFit, CoplanarPointsUseTheRankTwoPath) {
  for (int n : {3, 4, 7}) {
    std::vector<Eigen::Vector3d> A;
    // With z = 0 in all points the third column of the covariance vanishes. Two directions remain,
    // and the third follows from the demand for a proper rotation.
    for (int k = 0; k < n; ++k) A.emplace_back(rnd.uniform() * 4, rnd.uniform() * 4, 0.0);
    const Eigen::Matrix3d Q = rnd.rotation();
    const Eigen::Vector3d t(1, -2, 3);
    std::vector<Eigen::Vector3d> B;
    for (const auto& p : A) B.push_back(Q * (p + t));
    const Result r = run_lmmat(A, B, nullptr);
    ASSERT_EQ(r.status, 0);
    EXPECT_LT((r.R - Q).norm(), 1e-8) << n << " points";
    EXPECT_LT((r.t - t).norm(), 1e-8);
  }
}

TEST_F(MathRigidFit, NoisyWeightedFitMatchesKabschReference) {
  for (int trial = 0; trial < 8; ++trial) {
    const int n = 12;
    const auto A = random_points(rnd, n);
    const Eigen::Matrix3d Q = rnd.rotation();
    std::vector<Eigen::Vector3d> B;
    for (const auto& p : A)
      B.push_back(Q * (p + Eigen::Vector3d(0.5, 0.1, -1)) +
                  0.05 * Eigen::Vector3d(rnd.uniform(), rnd.uniform(), rnd.uniform()));
    // Noise makes the best fit differ from Q and depend on the weights, so the comparison is with
    // the Kabsch result and not with the rotation that built B.
    std::vector<double> w(n);
    for (auto& x : w) x = rnd.uniform(0.1, 3.0);
    const Fit ref = kabsch(A, B, w);
    const Result r = run_lmmat(A, B, &w);
    ASSERT_EQ(r.status, 0);
    EXPECT_LT((r.R - ref.Q).norm(), 1e-9);
    EXPECT_LT((r.t - ref.t).norm(), 1e-9);
    double worst = 0;
    // The residual is the largest single distance after the fit. The weights steer the fit but do
    // not enter this distance.
    for (int k = 0; k < n; ++k) worst = std::max(worst, (ref.Q * (A[k] + ref.t) - B[k]).norm());
    EXPECT_NEAR(r.residual, worst, 1e-9);
  }
}

TEST_F(MathRigidFit, MirroredSetsGiveAProperRotation) {
  for (int trial = 0; trial < 10; ++trial) {
    const auto A = random_points(rnd, 8);
    const Eigen::Matrix3d Q = rnd.rotation();
    // The mirror has determinant -1, so no rotation maps A onto B exactly, and the covariance has
    // a negative determinant.
    const Eigen::Matrix3d mirror = Eigen::Vector3d(-1, 1, 1).asDiagonal();
    std::vector<Eigen::Vector3d> B;
    for (const auto& p : A) B.push_back(Q * mirror * p);
    // Unit weights in the reference stand against a null weight pointer in lmmat_, so the two must
    // mean the same.
    const std::vector<double> w(A.size(), 1.0);
    const Fit ref = kabsch(A, B, w);
    const Result r = run_lmmat(A, B, nullptr);
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.R.determinant(), 1.0, 1e-10);
    EXPECT_LT((r.R.transpose() * r.R - Eigen::Matrix3d::Identity()).norm(), 1e-10);
    // The bound is looser than in the other fits: after the flip the rotation depends on the
    // difference of the two smallest singular values, and a small difference magnifies rounding
    // errors.
    EXPECT_LT((r.R - ref.Q).norm(), 1e-7) << "trial " << trial;
    EXPECT_GT(r.residual, 0.0);
  }
}

TEST_F(MathRigidFit, FewPointsOrNoRotationGiveTheCentroidShift) {
  const auto A = random_points(rnd, 5);
  std::vector<Eigen::Vector3d> B;
  const Eigen::Matrix3d Q = rnd.rotation();
  for (const auto& p : A) B.push_back(Q * p + Eigen::Vector3d(1, 2, 3));
  struct Case {
    int n, no_rotation;
  };
  // One or two points cannot fix a rotation, so they give the identity even with no_rotation at 0.
  // The last two cases have enough points and switch the rotation off by the flag.
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{5, 1}, Case{3, 1}}) {
    const std::vector<Eigen::Vector3d> a(A.begin(), A.begin() + c.n), b(B.begin(), B.begin() + c.n);
    Eigen::Vector3d ca = Eigen::Vector3d::Zero(), cb = Eigen::Vector3d::Zero();
    for (int k = 0; k < c.n; ++k) {
      ca += a[k] / c.n;
      cb += b[k] / c.n;
    }
    const Result r = run_lmmat(a, b, nullptr, c.no_rotation);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.R, Eigen::Matrix3d::Identity());
    // Under the identity B ~ R (A + t) becomes B ~ A + t, so t is the plain difference of the
    // centroids.
    EXPECT_LT((r.t - (cb - ca)).norm(), 1e-14);
    double worst = 0;
    for (int k = 0; k < c.n; ++k) worst = std::max(worst, (a[k] + r.t - b[k]).norm());
    // Distances below 1e-8 are reported as exactly 0. That applies to the single point, which the
    // shift fits up to rounding; the other cases keep their true worst distance.
    EXPECT_NEAR(r.residual, worst < 1e-8 ? 0.0 : worst, 1e-12);
  }
}

TEST_F(MathRigidFit, DegenerateCovarianceKeepsTheIdentity) {
  // All first points equal (zero covariance) and all on a line (rank one).
  const std::vector<Eigen::Vector3d> same(4, Eigen::Vector3d(1, 1, 1));
  std::vector<Eigen::Vector3d> line, moved;
  for (int k = 0; k < 4; ++k) {
    // The first points step by (1, 2, 0) and the targets by (-1, 0, 3), so the covariance is a
    // single outer product. A turn about the line would change nothing, hence no unique rotation
    // exists.
    line.emplace_back(k, 2.0 * k, 0);
    moved.emplace_back(-k + 5.0, 0, 3.0 * k);
  }
  const std::vector<Eigen::Vector3d>* firsts[] = {&same, &line};
  for (const auto* a : firsts) {
    const Result r = run_lmmat(*a, moved, nullptr);
    // A degenerate covariance is not an error: the call succeeds and falls back to the identity.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.R, Eigen::Matrix3d::Identity());
  }
}

// One row of the failure table. A non-zero fail_alloc forces an allocation failure, and an empty w
// is passed as a null pointer.
struct StatusCase {
  const char* name;
  int n;
  int weighted;
  std::vector<double> w;
  double poison;  // value written into the first point (0: none)
  int fail_alloc;
  int status;
};

TEST_F(MathRigidFit, StatusTable) {
  // Codes: 1 for a count that is not positive, 2 for a zero weight sum, 3 for values that are not
  // finite, 4 for missing scratch memory. A negative weight alone is accepted: 1 - 0.5 + 2 + 1 =
  // 3.5 gives status 0, while 1 - 1 + 2 - 2 = 0 gives 2.
  const StatusCase cases[] = {
      {"no points", 0, 0, {}, 0, 0, 1},
      {"negative count", -3, 0, {}, 0, 0, 1},
      {"weights sum to zero", 4, 1, {1, -1, 2, -2}, 0, 0, 2},
      {"all weights zero", 4, 1, {0, 0, 0, 0}, 0, 0, 2},
      {"mixed signs but non-zero sum", 4, 1, {1, -0.5, 2, 1}, 0, 0, 0},
      {"point not a number", 4, 0, {}, kNaN, 0, 3},
      {"point infinite", 4, 0, {}, INFINITY, 0, 3},
      {"weight not a number", 4, 1, {1, kNaN, 1, 1}, 0, 0, 3},
      {"no scratch memory", 4, 0, {}, 0, 1, 4},
  };
  const auto A = random_points(rnd, 4);
  const Eigen::Matrix3d Q = rnd.rotation();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> a, b;
    for (const auto& p : A)
      for (int i = 0; i < 3; ++i) {
        a.push_back(p[i]);
        b.push_back((Q * p)[i]);
      }
    // NaN compares unequal to 0, so this test lets it through like infinity. The value lands in
    // the y coordinate of the first point.
    if (c.poison != 0) a[1] = c.poison;
    const int no_rotation = 0, want = 1;
    // The sevens show that a failing call really writes its defaults: identity, zero shift and
    // residual -1.
    double R[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7}, t[3] = {7, 7, 7}, residual = 7;
    int status = -99;
    // Taken before the call and compared after it, so scratch memory kept on an early return shows
    // up as a difference.
    const size_t live = kor_alloc_live_blocks();
    if (c.fail_alloc) kor_alloc_fail_next(1);
    lmmat_(&no_rotation, &c.n, &c.weighted, c.w.empty() ? nullptr : c.w.data(), a.data(), b.data(), R, t, &want,
           &residual, &status);
    // Clears the request before the checks run, so that a forced failure cannot carry over into
    // later allocations.
    kor_alloc_fail_next(0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(kor_alloc_live_blocks(), live);
    if (status != 0) {
      EXPECT_EQ(from_rows3(R), Eigen::Matrix3d::Identity());
      EXPECT_EQ(t[0], 0.0);
      EXPECT_EQ(residual, -1.0) << "the residual stays at -1";
    }
  }
}

// ---------------------------------------------------------------- lmmatc_

TEST(MathPolarRotation, RankCodesAndRotation) {
  mathtest::Random rnd(3u);
  const Eigen::Matrix3d full = rnd.matrix(3, 3);
  const Eigen::Vector3d u(1, 2, 0.5), v(-1, 0.3, 2);
  const Eigen::Matrix3d rank1 = u * v.transpose();
  // The second outer product adds a new direction on both sides, so the rank rises from one to
  // two.
  const Eigen::Matrix3d rank2 = rank1 + Eigen::Vector3d(0, 1, -1) * Eigen::Vector3d(2, 0, 1).transpose();
  Eigen::Matrix3d negative = full;
  // Negating one column negates the determinant and leaves the rank at three.
  if (negative.determinant() > 0) negative.col(0) *= -1;
  struct Case {
    const char* name;
    Eigen::Matrix3d H;
    int s;
  };
  const Case cases[] = {
      {"zero", Eigen::Matrix3d::Zero(), 0},
      {"rank one", rank1, 1},
      {"rank two", rank2, 2},
      {"regular", full.determinant() > 0 ? full : Eigen::Matrix3d(-full), 3},
      {"negative determinant", negative, 3},
  };
  // The code tells the rank and not the sign: the negative determinant also gives 3, and its Q
  // must be the proper rotation from proper_polar. Below rank two the nearest rotation is not
  // unique, so Q goes unchecked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto h = mathtest::to_columns(c.H);
    double Q[9] = {0};
    int s = -5;
    lmmatc_(h.data(), Q, &s);
    EXPECT_EQ(s, c.s);
    if (s >= 2) {
      EXPECT_LT((from_cols3(Q) - proper_polar(c.H)).norm(), 1e-8);
    }
  }
  const auto h = mathtest::to_columns(full);
  double Q[9];
  int s = 0;
  // A regular matrix is used because its path needs scratch memory for an inversion. The refusal
  // gives -1, apart from the rank codes 0 to 3.
  kor_alloc_fail_next(1);
  lmmatc_(h.data(), Q, &s);
  kor_alloc_fail_next(0);
  EXPECT_EQ(s, -1) << "no scratch memory for the inversion";
}

// ---------------------------------------------------------------- lminv_

TEST(MathInverse, SquareGivesTheTransposedInverse) {
  mathtest::Random rnd(11u);
  for (int n : {1, 2, 3, 5, 9}) {
    // The added diagonal shifts the eigenvalues by 2, which helps to keep the random matrix away
    // from a singular one.
    const Eigen::MatrixXd A = rnd.matrix(n, n) + 2.0 * Eigen::MatrixXd::Identity(n, n);
    auto a = mathtest::to_columns(A);
    const auto original = a;
    std::vector<double> X(n * n);
    int status = -1;
    lminv_(&n, &n, a.data(), X.data(), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(a, original) << "the matrix is left unchanged";
    // X holds the inverse transposed, in column order. Read row by row, the same numbers are the
    // plain inverse.
    const Eigen::MatrixXd expected = A.inverse().transpose();
    EXPECT_LT((mathtest::from_columns(X.data(), n, n) - expected).norm(), 1e-11) << n;
  }
}

TEST(MathInverse, RowWiseCallerReadsTheInverse) {
  // A caller holding A row by row (A(k, l) at k n + l) finds A^-1(i, k) at k n + i.
  mathtest::Random rnd(12u);
  const int n = 4;
  const Eigen::MatrixXd A = rnd.matrix(n, n) + 3.0 * Eigen::MatrixXd::Identity(n, n);
  std::vector<double> rowwise(n * n), inv(n * n);
  // Row order read as columns is A^T. Its transposed inverse is A^-1 in column order, so a
  // row-wise caller gets the inverse transposed in its own layout.
  for (int k = 0; k < n; ++k)
    for (int l = 0; l < n; ++l) rowwise[k * n + l] = A(k, l);
  int status = -1;
  lminv_(&n, &n, rowwise.data(), inv.data(), &status);
  ASSERT_EQ(status, 0);
  const Eigen::MatrixXd Ai = A.inverse();
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i) EXPECT_NEAR(inv[k * n + i], Ai(i, k), 1e-12);
}

TEST(MathInverse, WideMatrixGivesTransposedPseudoInverse) {
  mathtest::Random rnd(13u);
  const int n = 2, m = 3;
  const Eigen::MatrixXd A = rnd.matrix(n, m);
  auto a = mathtest::to_columns(A);
  std::vector<double> X(n * m);
  int status = -1;
  lminv_(&n, &m, a.data(), X.data(), &status);
  ASSERT_EQ(status, 0);
  // The right inverse is A^T (A A^T)^-1, here 3 x 2. Its transpose (A A^T)^-1 A has the 2 x 3
  // shape of A, so X needs n * m places.
  const Eigen::MatrixXd expected = (A * A.transpose()).inverse() * A;
  EXPECT_LT((mathtest::from_columns(X.data(), n, m) - expected).norm(), 1e-12);
  // Its transpose is a right inverse: A X^T = I.
  EXPECT_LT((A * mathtest::from_columns(X.data(), n, m).transpose() - Eigen::MatrixXd::Identity(n, n)).norm(), 1e-12);
}

TEST(MathInverse, StatusTable) {
  struct Case {
    const char* name;
    int n, m;
    std::vector<double> A;
    int fail_alloc;
    int status;
  };
  // Codes: 1 when there is no inverse, 2 for sizes that are not positive, 5 for missing scratch
  // memory. A NaN entry gives 1, the same as a singular matrix, whereas lmmat_ has a code of its
  // own for it. For the 3 x 2 matrix A A^T is 3 x 3 but has rank two at most, so it cannot be
  // inverted.
  const Case cases[] = {
      {"singular", 2, 2, {1, 2, 2, 4}, 0, 1},
      {"zero matrix", 2, 2, {0, 0, 0, 0}, 0, 1},
      {"tall has no right inverse", 3, 2, {1, 0, 0, 0, 1, 0}, 0, 1},
      {"not a number", 2, 2, {1, kNaN, 0, 1}, 0, 1},
      {"zero size", 0, 0, {1}, 0, 2},
      {"negative columns", 2, -1, {1, 0, 0, 1}, 0, 2},
      {"no scratch memory", 2, 2, {2, 0, 0, 2}, 1, 5},
      {"regular", 2, 2, {2, 0, 1, 2}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sixteen places cover the largest result of the table, 3 * 2 = 6.
    std::vector<double> a = c.A, X(16, 0.0);
    int status = -1;
    const size_t live = kor_alloc_live_blocks();
    if (c.fail_alloc) kor_alloc_fail_next(1);
    lminv_(&c.n, &c.m, a.data(), X.data(), &status);
    kor_alloc_fail_next(0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(kor_alloc_live_blocks(), live);
  }
}

}  // namespace
