// The rigid best fit at model scale: the rank decisions of lmmatc_ and lmmat_ follow the
// size of the data, so that degenerate targets (on a line, in one point) give the
// identity rotation at any coordinates, and true rotations are found at any scale.
#include "BLXmath.h"
#include "BLXmathTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mathtest::from_cols3;
using mathtest::from_rows3;

// One lmmat_ answer in the form B ~ R (A + t), the shift being applied before the rotation. The
// status starts at -99, which no check accepts, so a call that never set it would fail.
struct ScaleFit {
  Eigen::Matrix3d R;
  Eigen::Vector3d t;
  int status = -99;
};

ScaleFit fit(const std::vector<Eigen::Vector3d>& A, const std::vector<Eigen::Vector3d>& B) {
  const int n = static_cast<int>(A.size());
  std::vector<double> a, b;
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < 3; ++i) {
      a.push_back(A[k][i]);
      b.push_back(B[k][i]);
    }
  const int no_rotation = 0, weighted = 0, want = 1;
  double R[9], t[3], residual = 0;
  ScaleFit f;
  lmmat_(&no_rotation, &n, &weighted, nullptr, a.data(), b.data(), R, t, &want, &residual, &f.status);
  // lmmat_ writes R row by row, while lmmatc_ below writes its matrix by columns. Swapping the
  // readers would give the transpose, which is the inverse rotation.
  f.R = from_rows3(R);
  f.t = Eigen::Vector3d(t[0], t[1], t[2]);
  return f;
}

Eigen::Vector3d centroid(const std::vector<Eigen::Vector3d>& P) {
  Eigen::Vector3d c = Eigen::Vector3d::Zero();
  for (const auto& p : P) c += p;
  return c / static_cast<double>(P.size());
}

TEST(MathRigidFitScale, DegenerateTargetsGiveTheIdentityAtModelScale) {
  mathtest::Random rnd(5u);
  for (double scale : {1.0, 10.0, 1e3, 1e4, 1e6}) {
    for (int trial = 0; trial < 8; ++trial) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " trial " << trial);
      const Eigen::Vector3d dir = Eigen::Vector3d(rnd.uniform(), rnd.uniform(), rnd.uniform()).normalized();
      // The base lies at least half the scale from zero on each axis, so centring the points
      // leaves rounding errors. Near 1e6 neighbouring doubles are about 1e-10 apart, and a fixed
      // rank limit could take that noise for a second direction.
      const Eigen::Vector3d base =
          scale * Eigen::Vector3d(rnd.uniform(0.5, 1), rnd.uniform(0.5, 1), rnd.uniform(0.5, 1));
      std::vector<Eigen::Vector3d> spread, line, point;
      for (int k = 0; k < 6; ++k) {
        spread.push_back(scale * Eigen::Vector3d(rnd.uniform(), rnd.uniform(), rnd.uniform()));
        line.push_back(base + dir * (scale * rnd.uniform()));
        point.push_back(base);
      }
      // Targets on a line, targets in one point, and both sets on lines.
      const std::vector<Eigen::Vector3d>* pairs[][2] = {{&spread, &line}, {&spread, &point}, {&line, &spread}};
      for (const auto& pair : pairs) {
        const ScaleFit f = fit(*pair[0], *pair[1]);
        EXPECT_EQ(f.status, 0);
        // The comparison is exact on purpose: a rotation computed from rounding noise would differ
        // from the identity in some digit.
        EXPECT_EQ(f.R, Eigen::Matrix3d::Identity()) << f.R;
        // With R the identity, t is just the centroid difference. The bound grows with the
        // coordinates, to 1e-6 at scale 1e6.
        EXPECT_LT((f.t - (centroid(*pair[1]) - centroid(*pair[0]))).norm(), 1e-12 * scale);
      }
    }
  }
}

TEST(MathRigidFitScale, RotationsAreFoundAtEveryScale) {
  mathtest::Random rnd(9u);
  for (double scale : {1e-6, 1e-3, 1.0, 1e3, 1e6}) {
    for (double offset : {0.0, 1e3}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " offset " << offset);
      const Eigen::Matrix3d Q = rnd.rotation();
      const Eigen::Vector3d shift(rnd.uniform(), rnd.uniform(), rnd.uniform());
      std::vector<Eigen::Vector3d> A, B;
      for (int k = 0; k < 5; ++k) {
        A.push_back(Eigen::Vector3d::Constant(offset) +
                    scale * Eigen::Vector3d(rnd.uniform(), rnd.uniform(), rnd.uniform()));
        // The shift is added before Q, so the t expected from the fit is scale * shift.
        B.push_back(Q * (A.back() + scale * shift));
      }
      const ScaleFit f = fit(A, B);
      ASSERT_EQ(f.status, 0);
      // The rotation is known to the relative precision of the points' extent.
      const double precision = 1e-15 * (1.0 + offset / scale);
      // Centring loses digits when the offset dwarfs the extent. At scale 1e-6 and offset 1e3 the
      // ratio is 1e9, precision is 1e-6 and the bound 1e-3; with offset 0 the bound is 1e-12.
      EXPECT_LT((f.R - Q).norm(), 1e3 * precision) << f.R;
      for (size_t k = 0; k < A.size(); ++k)
        EXPECT_LT((f.R * (A[k] + f.t) - B[k]).norm(), 1e3 * precision * scale + 1e-12 * offset);
    }
  }
}

TEST(MathPolarRotationScale, RankCodesDoNotDependOnTheScale) {
  mathtest::Random rnd(4u);
  const Eigen::Vector3d u = Eigen::Vector3d(rnd.uniform(), rnd.uniform(), rnd.uniform());
  const Eigen::Vector3d v = Eigen::Vector3d(rnd.uniform(), rnd.uniform(), rnd.uniform());
  const Eigen::Matrix3d rank1 = u * v.transpose();
  // A sum of two outer products has rank two at most, and random factors reach it.
  const Eigen::Matrix3d rank2 = rank1 + Eigen::Vector3d(rnd.uniform(), rnd.uniform(), rnd.uniform()) *
                                            Eigen::Vector3d(rnd.uniform(), rnd.uniform(), rnd.uniform()).transpose();
  Eigen::Matrix3d full = rnd.matrix(3, 3);
  // Negating a 3x3 matrix negates its determinant, so the regular case has a positive one.
  if (full.determinant() < 0) full = -full;
  struct Case {
    const char* name;
    Eigen::Matrix3d H;
    int s;
  } cases[] = {{"rank one", rank1, 1}, {"rank two", rank2, 2}, {"regular", full, 3}};
  for (double scale : {1e-3, 1.0, 1e3, 1e6, 1e9}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at scale " << scale);
      const auto h = mathtest::to_columns(scale * c.H);
      double Q[9] = {0};
      int s = -5;
      lmmatc_(h.data(), Q, &s);
      EXPECT_EQ(s, c.s);
      // Below rank two the rotation is not determined, so Q is left unread.
      if (s >= 2) {
        const Eigen::Matrix3d R = from_cols3(Q);
        EXPECT_LT((R.transpose() * R - Eigen::Matrix3d::Identity()).norm(), 1e-10);
        EXPECT_NEAR(R.determinant(), 1.0, 1e-10);
      }
    }
  }
}

}  // namespace
