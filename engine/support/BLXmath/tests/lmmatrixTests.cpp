// Tests of the BLXmath small-matrix routines: products and transposes, motions of points,
// cofactors, rotations from axes and vector pairs, norms, quadratic roots, the view/world
// transformations, febew and MathRotVector.
#include "BLXmath.h"
#include "BLXmathTestSupport.h"
#include "KorTrackedAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using mathtest::from_cols3;
using mathtest::from_rows3;

using mathtest::kPi;

// Both checks are needed: a reflection also satisfies R^T R = I, and the determinant of +1 rules
// it out.
void expect_rotation(const Eigen::Matrix3d& R, double tol = 1e-12) {
  EXPECT_LT((R.transpose() * R - Eigen::Matrix3d::Identity()).norm(), tol);
  EXPECT_NEAR(R.determinant(), 1.0, tol);
}

TEST(MathMatrix3, TransposeAndProductAllowAliasing) {
  mathtest::Random rnd;
  const Eigen::Matrix3d A = rnd.matrix(3, 3), B = rnd.matrix(3, 3);
  auto a = mathtest::to_columns(A), b = mathtest::to_columns(B);
  double c[9];
  lmmul3_(a.data(), b.data(), c);
  EXPECT_LT((from_cols3(c) - A * B).norm(), 1e-14);
  // The output overwrites an input, so an element stored before its last use would spoil the
  // product. From here on a holds A B and no longer A.
  lmmul3_(a.data(), b.data(), a.data());  // C is A
  EXPECT_LT((from_cols3(a.data()) - A * B).norm(), 1e-14);
  auto b2 = mathtest::to_columns(B);
  // c still holds A B from the first call, so the expected product is A B B, with the second
  // factor overwritten this time.
  lmmul3_(c, b2.data(), b2.data());  // C is B
  EXPECT_LT((from_cols3(b2.data()) - A * B * B).norm(), 1e-13);
  // In place, each pair of mirrored elements has to be exchanged; a plain copy would lose one of
  // the two.
  lmmtra_(c, c);
  EXPECT_LT((from_cols3(c) - (A * B).transpose()).norm(), 1e-14);
}

TEST(MathMatrixGeneral, RowOrderProductAndMatrixVector) {
  mathtest::Random rnd;
  const int l = 2, m = 3, n = 4;
  const Eigen::MatrixXd A = rnd.matrix(l, m), B = rnd.matrix(m, n);
  std::vector<double> a(l * m), b(m * n), c(l * n);
  // lmmulm_ takes row order: element (i, k) of the 2 x 3 matrix is at 3 i + k, so (1, 0) is at 3.
  // This differs from the column order of lmmul3_.
  for (int i = 0; i < l; ++i)
    for (int k = 0; k < m; ++k) a[i * m + k] = A(i, k);
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < n; ++j) b[k * n + j] = B(k, j);
  lmmulm_(&l, &m, &n, a.data(), b.data(), c.data());
  const Eigen::MatrixXd C = A * B;
  for (int i = 0; i < l; ++i)
    for (int j = 0; j < n; ++j) EXPECT_NEAR(c[i * n + j], C(i, j), 1e-14);

  // lmmlvn_ with a leading dimension larger than the row count.
  const int ld = 5, rows = 3, cols = 2;
  const Eigen::MatrixXd M = rnd.matrix(rows, cols);
  // The columns start 5 apart though they have 3 rows: M(0, 1) is at index 5, and places 3 and 4
  // are padding that must not enter the product.
  auto mv = mathtest::to_columns(M, ld);
  const double x2[2] = {0.3, -0.7}, x3[3] = {1.5, 2, -1};
  double y[3] = {0, 0, 0};
  // Kind 1 gives M x, from two values to three; kind 2 gives M^T x, from three to two. The second
  // call therefore has just two results to compare.
  const int plain = 1, transposed = 2;
  lmmlvn_(&plain, &ld, &rows, &cols, mv.data(), x2, y);
  const Eigen::Vector3d ay = M * Eigen::Vector2d(x2[0], x2[1]);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(y[i], ay[i], 1e-14);
  lmmlvn_(&transposed, &ld, &rows, &cols, mv.data(), x3, y);
  const Eigen::Vector2d aty = M.transpose() * Eigen::Vector3d(x3[0], x3[1], x3[2]);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(y[i], aty[i], 1e-14);
  // A leading dimension below the row count is refused: y stays as it was.
  const int bad_ld = 2;
  double keep[3] = {42, 42, 42};
  lmmlvn_(&plain, &bad_ld, &rows, &cols, mv.data(), x2, keep);
  EXPECT_EQ(keep[0], 42);
}

TEST(MathMatrixPoints, MoveRotateAndTranslatePoints) {
  mathtest::Random rnd;
  const Eigen::Matrix3d R = rnd.rotation();
  double rowm[9], colm[9];
  // The same rotation is kept in both orders, because lmrot3_ reads its matrix by rows and lmmvp3_
  // by columns. A mix-up would turn the points backwards.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      rowm[3 * i + j] = R(i, j);
      colm[i + 3 * j] = R(i, j);
    }
  const int n = 2;
  double P[6] = {1, 2, 3, -1, 0.5, 4};
  const double c[3] = {0.2, -0.3, 1}, t[3] = {5, 6, 7};
  double Q[6];
  lmrot3_(rowm, c, P, &n, Q);
  for (int k = 0; k < n; ++k) {
    const Eigen::Vector3d p(P[3 * k], P[3 * k + 1], P[3 * k + 2]);
    // The rotation is about c: the centre is subtracted before the turn and added back after it,
    // so a point at c would stay in place.
    const Eigen::Vector3d rc = R * (p - Eigen::Vector3d(c[0], c[1], c[2])) + Eigen::Vector3d(c[0], c[1], c[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Q[3 * k + i], rc[i], 1e-14);
  }
  // Input and output are the same array, so the three coordinates of a point must be read before
  // the first is written.
  lmmvp3_(colm, &n, P, P);
  // P has been overwritten, so the first point is written out again as (1, 2, 3).
  const Eigen::Vector3d p0 = R * Eigen::Vector3d(1, 2, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(P[i], p0[i], 1e-14);
  lmmvs3_(P, &n, t, P);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(P[i], p0[i] + t[i], 1e-14);
}

TEST(MathMatrixCofactors, CofactorsAreDeterminantTimesInverseTranspose) {
  mathtest::Random rnd;
  const Eigen::Matrix3d M = rnd.matrix(3, 3);
  auto m = mathtest::to_columns(M);
  double F[9];
  lmadj_(m.data(), F);
  // The inverse serves the expected value alone and needs a regular M. Cofactors themselves need
  // no division and exist for a singular matrix too.
  const Eigen::Matrix3d expected = M.determinant() * M.inverse().transpose();
  EXPECT_LT((from_cols3(F) - expected).norm(), 1e-13);
  // The same for row order storage, and in place.
  lmadj_(m.data(), m.data());
  EXPECT_LT((from_cols3(m.data()) - expected).norm(), 1e-13);
  // A singular matrix has cofactors of rank one.
  const double S[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  // The second triple is twice the first, so S has rank two and its cofactor matrix rank one, with
  // determinant zero.
  lmadj_(S, F);
  EXPECT_NEAR(from_cols3(F).determinant(), 0.0, 1e-12);
}

TEST(MathMatrixRotations, AxisAngleAndReflection) {
  const double axis[3] = {0, 0, 1};
  // At 30 degrees the sine is 0.5 and the cosine about 0.866, so the x axis must go to (0.866,
  // 0.5, 0). Unequal values would expose a swap of the two arguments.
  const double s = std::sin(kPi / 6), c = std::cos(kPi / 6);
  double M[9];
  lmdre3_(axis, &s, &c, M);
  const Eigen::Matrix3d R = from_rows3(M);
  expect_rotation(R);
  const Eigen::Vector3d x = R * Eigen::Vector3d::UnitX();
  EXPECT_NEAR(x[0], c, 1e-15);
  EXPECT_NEAR(x[1], s, 1e-15) << "positive sine turns x towards y about +z";

  // The expected matrix is I - 2 v v^T / |v|^2 = diag(1, -1, 1). The length 2 of v tests the
  // division: without it the middle element would be 1 - 2 * 4 = -7.
  const double v[3] = {0, 2, 0}, two = 2.0;
  int st = -1;
  lmspi3_(v, &two, M, &st);
  EXPECT_EQ(st, 0);
  const Eigen::Matrix3d H = from_rows3(M);
  EXPECT_LT((H - Eigen::Vector3d(1, -1, 1).asDiagonal().toDenseMatrix()).norm(), 1e-15);
  double keep[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
  // A length of 1e-9 is too short for a direction, so the call gives status 1 and leaves the
  // matrix untouched, as the fives show.
  const double shortv[3] = {1e-9, 0, 0};
  lmspi3_(shortv, &two, keep, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(keep[0], 5);
}

TEST(MathMatrixRotations, TurnUnitVectorWithFallbacks) {
  const Eigen::Vector3d a = Eigen::Vector3d(1, 2, -1).normalized();
  const Eigen::Vector3d b = Eigen::Vector3d(-0.5, 0.3, 2).normalized();
  const double f[3] = {0, 0, 1};
  double M[9];
  lmdvec_(a.data(), b.data(), f, M);
  Eigen::Matrix3d R = from_rows3(M);
  expect_rotation(R);
  EXPECT_LT((R * a - b).norm(), 1e-14);

  // Opposite directions with a unit fallback perpendicular to a: the half turn about it.
  const double x[3] = {1, 0, 0}, mx[3] = {-1, 0, 0};
  // Opposite vectors have a zero cross product and so no axis of their own. The fallback z
  // supplies it, and the half turn about z is diag(-1, -1, 1).
  lmdvec_(x, mx, f, M);
  R = from_rows3(M);
  expect_rotation(R);
  EXPECT_LT((R - Eigen::Vector3d(-1, -1, 1).asDiagonal().toDenseMatrix()).norm(), 1e-15);
  // With a fallback shorter than 0.99999999: the reflection in the plane normal to a.
  const double shortf[3] = {0, 0, 0.5};
  lmdvec_(x, mx, shortf, M);
  R = from_rows3(M);
  // A reflection also sends x to -x, but its determinant is -1, so expect_rotation would not fit
  // here.
  EXPECT_NEAR(R.determinant(), -1.0, 1e-15);
  EXPECT_LT((R - Eigen::Vector3d(-1, 1, 1).asDiagonal().toDenseMatrix()).norm(), 1e-15);
  // Equal directions: the identity.
  lmdvec_(x, x, f, M);
  EXPECT_LT((from_rows3(M) - Eigen::Matrix3d::Identity()).norm(), 1e-15);
}

// lmdpl_ has to turn a1 towards b1 and the plane of a1, a2 onto that of b1, b2. A zero vector
// stands for one that is not given.
struct PairCase {
  const char* name;
  double a1[3], a2[3], b1[3], b2[3];
  int status;
};

TEST(MathMatrixRotations, TurnVectorPairsStatusTable) {
  const Eigen::Matrix3d Rt = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 1, 0).normalized()).toRotationMatrix();
  const Eigen::Vector3d a1(1, 0.2, 0), a2(0.3, 1, 0.5);
  // The factors 2 and 0.5 change the lengths and leave the angle between the vectors alone, so the
  // pairs still count as congruent: only directions matter.
  const Eigen::Vector3d b1 = Rt * a1 * 2.0, b2 = Rt * a2 * 0.5;
  PairCase congruent{"congruent pairs", {}, {}, {}, {}, 1};
  for (int i = 0; i < 3; ++i) {
    congruent.a1[i] = a1[i];
    congruent.a2[i] = a2[i];
    congruent.b1[i] = b1[i];
    congruent.b2[i] = b2[i];
  }
  // Status 1 means that both vectors are matched, 0 that the turn exists but the angles differ or
  // the second pair is absent, and negative that there is no result. In the second row the angle
  // is 90 degrees on one side and 45 on the other, so a2 reaches the right plane but not the
  // direction of b2.
  const PairCase cases[] = {
      congruent,
      {"different angles", {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 1, 0}, 0},
      {"single vectors", {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, 0},
      {"single vectors parallel", {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, -1},
      {"first vector missing", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, -1},
      {"one optional vector", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, -1},
      {"parallel pair", {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double M[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    int st = 99;
    lmdpl_(c.a1, c.a2, c.b1, c.b2, M, &st);
    EXPECT_EQ(st, c.status);
    if (st < 0) {
      EXPECT_EQ(M[0], 9) << "a failure leaves M alone";
      // M still holds the nines and is no rotation, so the geometric checks are skipped.
      continue;
    }
    const Eigen::Matrix3d R = from_rows3(M);
    expect_rotation(R);
    const Eigen::Vector3d ua = Eigen::Vector3d(c.a1[0], c.a1[1], c.a1[2]).normalized();
    const Eigen::Vector3d ub = Eigen::Vector3d(c.b1[0], c.b1[1], c.b1[2]).normalized();
    EXPECT_LT((R * ua - ub).norm(), 1e-12);
    const Eigen::Vector3d ua2(c.a2[0], c.a2[1], c.a2[2]), ub2(c.b2[0], c.b2[1], c.b2[2]);
    // Single vectors span no plane, and normalizing their zero partner would give no usable
    // normal.
    if (ua2.norm() > 0) {
      // The plane of the first pair goes onto the plane of the second, same orientation.
      const Eigen::Vector3d na = ua.cross(ua2.normalized()).normalized();
      const Eigen::Vector3d nb = ub.cross(ub2.normalized()).normalized();
      EXPECT_LT((R * na - nb).norm(), 1e-12);
    }
    if (c.status == 1) {
      // Rt is fully determined when both pairs match; with status 0 there is no such reference.
      EXPECT_LT((R - Rt).norm(), 1e-12);
    }
  }
}

TEST(MathMatrixNorms, RankCountAndNormKinds) {
  mathtest::Random rnd;
  const int ld = 4, m = 3, n = 3;
  Eigen::MatrixXd A = rnd.matrix(m, n);
  // This diagonal element lies below the tolerance of 1e-8, so it must not be counted.
  A(1, 1) = 1e-9;
  auto a = mathtest::to_columns(A, ld);
  const double tol = 1e-8;
  // lmtrkn_ counts the diagonal elements above the tolerance. That is no true rank for a general
  // matrix like this one, so the expected number comes from the diagonal as well.
  const int expected_rank = (std::fabs(A(0, 0)) > tol) + (std::fabs(A(2, 2)) > tol);
  EXPECT_EQ(lmtrkn_(&ld, &n, a.data(), &tol), expected_rank);
  // Listed in the order of the kinds: 1 largest column sum, 2 largest row sum, 3 root of the sum
  // of squares, 4 largest element. With ld = 4 and three rows, the padding must stay out of all
  // four.
  const double kinds[] = {A.cwiseAbs().colwise().sum().maxCoeff(), A.cwiseAbs().rowwise().sum().maxCoeff(), A.norm(),
                          A.cwiseAbs().maxCoeff()};
  for (int kind = 1; kind <= 4; ++kind) EXPECT_NEAR(lmnrmn_(&kind, &ld, &m, &n, a.data()), kinds[kind - 1], 1e-14);
  const int other = 7, bad_ld = 2;
  EXPECT_EQ(lmnrmn_(&other, &ld, &m, &n, a.data()), 0.0);
  const int one = 1;
  EXPECT_EQ(lmnrmn_(&one, &bad_ld, &m, &n, a.data()), 0.0) << "leading dimension below the rows";
}

// The coefficients are in ascending order, c[0] + c[1] x + c[2] x^2, and the roots are stored as
// pairs of real and imaginary part.
struct QuadraticCase {
  double c[3];
  int count, kind;
  double roots[4];
};

TEST(MathMatrixRoots, QuadraticTable) {
  // The first row has the discriminant 1 + 24 = 25 and the roots (-1 + 5) / 2 = 2 and (-1 - 5) / 2
  // = -3. The count covers real roots, so 1 +- 2i gives count 0 with kind 2. Coefficients of 1e-11
  // are taken as zero: with 4 left over nothing solves the equation, with nothing left every x
  // does, marked by -1.
  const QuadraticCase cases[] = {
      {{-6, 1, 1}, 2, 2, {2, 0, -3, 0}},        // (x - 2)(x + 3)
      {{5, -2, 1}, 0, 2, {1, 2, 1, -2}},        // 1 +- 2i
      {{1, -2, 1}, 2, 2, {1, 0, 1, 0}},         // double root
      {{4, 2, 0}, 1, 1, {-2, 0, 0, 0}},         // linear
      {{4, 1e-11, 1e-11}, 0, 0, {0, 0, 0, 0}},  // no solution
      {{1e-11, 0, 0}, -1, -1, {0, 0, 0, 0}},    // every x
  };
  for (const auto& c : cases) {
    int count = 9, kind = 9;
    double roots[4] = {0, 0, 0, 0};
    lm2pwu_(c.c, &count, &kind, roots);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(kind, c.kind);
    // Kind 2 fills two complex roots, kind 1 a single one; for the other kinds there is nothing to
    // compare.
    const int used = (kind == 2) ? 4 : (kind == 1 ? 2 : 0);
    for (int i = 0; i < used; ++i) EXPECT_NEAR(roots[i], c.roots[i], 1e-12);
  }
}

TEST(MathMatrixView, WorldAndViewRoundTrip) {
  mathtest::Random rnd;
  const Eigen::Matrix3d R = rnd.rotation();
  double colm[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) colm[i + 3 * j] = R(i, j);
  const double t[3] = {1, -2, 0.5}, d = -10.0;
  const int n = 2;
  const double P[6] = {0.3, 0.4, 2, -1, 1, -3};
  // With central at 1 the points are just turned and shifted; with 0 the eye distance d enters as
  // well. The z values 2 and -3 stay clear of d = -10, where the perspective cannot be undone.
  for (int central : {1, 0}) {
    double W[6], V[6];
    ltmbw3_(P, &n, colm, t, nullptr, &central, nullptr, &d, W);
    // The same nine values serve both ways: read in row order they are the inverse rotation.
    ltmwb3_(W, &n, colm, t, nullptr, &central, nullptr, &d, V);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(V[i], P[i], 1e-12) << "central " << central;
    if (central) {
      const Eigen::Vector3d w = R * Eigen::Vector3d(P[0], P[1], P[2]) + Eigen::Vector3d(t[0], t[1], t[2]);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(W[i], w[i], 1e-14);
    }
  }
  // A point in the eye plane has no view image.
  const double eye[3] = {1, 1, d};
  const double zero[3] = {0, 0, 0};
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const int one = 1, perspective = 0;
  double V[3];
  // With the identity and no shift, z equals d and the perspective division has a zero divisor.
  // The call marks x and y with 1e307 and keeps z.
  ltmwb3_(eye, &one, I, zero, nullptr, &perspective, nullptr, &d, V);
  EXPECT_EQ(V[0], 1e307);
  EXPECT_EQ(V[1], 1e307);
  EXPECT_EQ(V[2], d);
}

// The composed motions of febew against a direct computation.
Eigen::Vector3d turn(const double* M, const double* c, const Eigen::Vector3d& p) {
  const Eigen::Vector3d cc(c[0], c[1], c[2]);
  return from_rows3(M) * (p - cc) + cc;
}

TEST(MathMatrixFebew, KindTable) {
  mathtest::Random rnd;
  // Two rotations in row order, the first at M[0] and the second at M[9].
  double M[18];
  const Eigen::Matrix3d R1 = rnd.rotation(), R2 = rnd.rotation();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      M[3 * i + j] = R1(i, j);
      M[9 + 3 * i + j] = R2(i, j);
    }
  // Four triples: the first shift, the first centre at T + 3, the second shift at T + 6 and the
  // second centre at T + 9. Kind 1 has no shift and takes its centre from T itself.
  const double T[12] = {1, 2, 3, 0.5, 0.5, 0.5, -1, 0, 2, 3, 3, -3};
  const Eigen::Vector3d p0(0.7, -0.2, 1.1);
  // The range goes one step beyond both ends: -1 and 6 are no valid kinds and must leave the point
  // as it is.
  for (int kind = -1; kind <= 6; ++kind) {
    Eigen::Vector3d e = p0;
    const Eigen::Vector3d t1(T[0], T[1], T[2]), t2(T[6], T[7], T[8]);
    switch (kind) {
      case 0:
        e = p0 + t1;
        break;
      case 1:
        e = turn(M, T, p0);
        break;
      case 2:
        e = turn(M, T + 3, p0 + t1);
        break;
      case 3:
        e = turn(M, T + 3, p0 + t1);
        break;
      case 4:
        e = turn(M, T + 3, p0 + t1) + t2;
        break;
      case 5:
        // The motions are applied from the inside out: shift, turn, second shift, second turn.
        // Rotations and shifts do not commute, so another order would give another point.
        e = turn(M + 9, T + 9, turn(M, T + 3, p0 + t1) + t2);
        break;
      default:
        break;
    }
    const int plain = 3, homogeneous = 2, one = 1;
    double P[3] = {p0[0], p0[1], p0[2]};
    febew(&plain, &kind, T, M, &one, P);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(P[i], e[i], 1e-13) << "kind " << kind;
    const double w = 2.5;
    // A homogeneous point carries its coordinates multiplied by w. The motion acts on the divided
    // position and the result is multiplied again, so e * w is expected and w itself must stay
    // exactly the same.
    double H[4] = {p0[0] * w, p0[1] * w, p0[2] * w, w};
    febew(&homogeneous, &kind, T, M, &one, H);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(H[i], e[i] * w, 1e-12) << "homogeneous kind " << kind;
    EXPECT_EQ(H[3], w);
  }
}

TEST(MathMatrixFebew, HomogeneousEdgeCases) {
  const double T[3] = {1, 1, 1};
  const double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const int homogeneous = 2, kind = 0, two = 2;
  // A point at infinity (w = 0) has no position and stays as it is.
  double H[8] = {1, 2, 3, 0, 2, 2, 2, 2};
  febew(&homogeneous, &kind, T, M, &two, H);
  EXPECT_EQ(H[0], 1);
  EXPECT_EQ(H[3], 0);
  // The second point (2, 2, 2, 2) is the position (1, 1, 1). Shifted by 1 it is (2, 2, 2), and
  // times w = 2 it is stored as 4; adding the shift without regard to w would give 3.
  EXPECT_NEAR(H[4], 4, 1e-15);
  // Without scratch memory the points stay unchanged.
  double G[4] = {2, 2, 2, 2};
  const size_t live = kor_alloc_live_blocks();
  kor_alloc_fail_next(1);
  const int one = 1;
  // febew returns no status, so unchanged points are the one sign of the failure.
  febew(&homogeneous, &kind, T, M, &one, G);
  kor_alloc_fail_next(0);
  EXPECT_EQ(G[0], 2);
  EXPECT_EQ(kor_alloc_live_blocks(), live);
}

TEST(MathRotVector, TurnsDirectionsIncludingOpposite) {
  const double dirs[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-0.2, 0.1, 5}, {3, -3, 0.001}};
  for (const auto& a : dirs)
    for (const auto& b : dirs)
      for (double sign : {1.0, -1.0}) {
        // The factor 3 checks that lengths do not matter. The sign pairs each direction with its
        // own opposite too, where the cross product gives no axis and another must be chosen.
        const double bb[3] = {sign * b[0] * 3, sign * b[1] * 3, sign * b[2] * 3};
        double R[9];
        MathRotVector(a, bb, R);
        const Eigen::Matrix3d Rm = from_rows3(R);
        expect_rotation(Rm);
        const Eigen::Vector3d ua = Eigen::Vector3d(a[0], a[1], a[2]).normalized();
        const Eigen::Vector3d ub = Eigen::Vector3d(bb[0], bb[1], bb[2]).normalized();
        EXPECT_LT((Rm * ua - ub).norm(), 1e-6);
      }
  // A vector too short to give a direction: the identity.
  const double a[3] = {1, 0, 0}, tiny[3] = {1e-7, 0, 0};
  double R[9];
  MathRotVector(a, tiny, R);
  EXPECT_LT((from_rows3(R) - Eigen::Matrix3d::Identity()).norm(), 1e-15);
}

}  // namespace
