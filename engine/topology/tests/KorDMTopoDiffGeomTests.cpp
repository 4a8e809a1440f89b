// Differential-geometry helpers: chain-rule forms against a bicubic's own
// derivatives along directions (finite differences), cross-boundary sets as
// the control rows of a cubic, curve and surface-curve jets, and the screw
// normals over random cases.
#include "KorDMTopoDiffGeom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KorAssertionRecorder.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgJets.h"
#include "KorCgPlane.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {

// A single bicubic span over the unit square. The control points are evenly spaced in x and y, so
// these coordinates are linear in the parameters, and z alone has derivatives beyond the first. No
// inner knot can disturb the finite differences.
KorCgSplineSurface bicubic_patch() {
  const KorSbQrtBSpline b(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) points.append(Kor3dPoint(i, j, std::sin(1.0 + i * 0.9) * std::cos(0.4 * j + 0.3 * i)));
  return KorCgSplineSurface(b, b, points, nullptr, false);
}

// The surface point at uv + s d.
Kor3dPoint along(const KorCgSurface& s, const KorUVPar& uv, const KorUVVec& d, double h) {
  return s.position(KorUVPar(uv.u() + h * d.du(), uv.v() + h * d.dv()));
}

// Each form combines the partial derivatives of the surface into a derivative along given
// directions. The reference values come from positions alone, so a wrong factor in a form cannot
// cancel out.
TEST(KorDMTopoDiffGeom, ChainRuleFormsGiveDirectionalDerivativesOfABicubic) {
  const KorCgSplineSurface s = bicubic_patch();
  const KorUVPar uv(0.4, 0.55);
  KorCgSurfaceJet x;
  s.evaluate_jet(uv, x, 3);
  const KorUVVec d(0.6, -0.8);
  // Central differences are off by the order of h * h = 1e-6, and dividing by h cubed magnifies
  // rounding. That is why the bounds below loosen from 1e-5 to 1e-3 with the order.
  const double h = 1e-3;
  const Kor3dVector p0 = along(s, uv, d, 0).vector();
  const Kor3dVector pp = along(s, uv, d, h).vector(), pm = along(s, uv, d, -h).vector();
  const Kor3dVector pp2 = along(s, uv, d, 2 * h).vector(), pm2 = along(s, uv, d, -2 * h).vector();
  const Kor3dVector fd1 = (pp - pm) * (1.0 / (2 * h));
  const Kor3dVector fd2 = (pp - 2.0 * p0 + pm) * (1.0 / (h * h));
  // For f(t) = t cubed the bracket gives 8 - 2 - 2 + 8 = 12 times h cubed, and the factor leaves
  // 6, the third derivative.
  const Kor3dVector fd3 = (pp2 - 2.0 * pp + 2.0 * pm - pm2) * (1.0 / (2 * h * h * h));
  EXPECT_LE((get_dx(d, x.du(), x.dv()) - fd1).length(), 1e-5);
  EXPECT_LE((get_d2x(d, d, x.duu(), x.duv(), x.dvv()) - fd2).length(), 1e-4);
  EXPECT_LE((get_d3x(d, d, d, x.duuu(), x.duuv(), x.duvv(), x.dvvv()) - fd3).length(), 1e-3);
  // Unit directions pick the partials; mixed directions are symmetric.
  EXPECT_EQ(get_dx(KorUVVec(1, 0), x.du(), x.dv()), x.du());
  EXPECT_EQ(get_d2x(KorUVVec(0, 1), KorUVVec(0, 1), x.duu(), x.duv(), x.dvv()), x.dvv());
  // Two u directions and one v direction must pick duuv.
  EXPECT_EQ(get_d3x(KorUVVec(1, 0), KorUVVec(1, 0), KorUVVec(0, 1), x.duuu(), x.duuv(), x.duvv(), x.dvvv()), x.duuv());
  const KorUVVec a(0.3, 0.7), b(-1.1, 0.2), c(0.5, 0.5);
  // With coefficients 1, 0, 1 the form is the plain dot product of a with itself.
  EXPECT_NEAR(get_F2(a, a, 1, 0, 1), 0.09 + 0.49, 1e-15);
  // Reordering the three directions must not change the value, as mixed partials do not depend on
  // the order of differentiation.
  EXPECT_NEAR(get_F3(a, b, c, 1.5, -2, 0.7, 3), get_F3(c, a, b, 1.5, -2, 0.7, 3), 1e-14);
}

TEST(KorDMTopoDiffGeom, ComputeSetGivesTheControlRowsOfTheCrossCubic) {
  const KorCgSplineSurface s = bicubic_patch();
  const KorUVPar uv(0.0, 0.35);
  const KorUVVec dir(1.0, 0.25);
  KorDMSet set;
  compute_set(&s, uv, dir, set);
  // The cubic c(r) = S(uv + r dir) on [0, 1] has, from its own samples, the
  // derivatives D1..D3 at 0; its Bezier control points are P0 + D1/3, ...
  KorCgSurfaceJet x;
  s.evaluate_jet(uv, x, 3);
  const double h = 1e-3;
  const Kor3dVector p0 = along(s, uv, dir, 0).vector();
  // uv lies on the border u = 0, so the step by -h leaves the patch. The difference holds because
  // the position continues the same polynomial there.
  const Kor3dVector d1 = (along(s, uv, dir, h).vector() - along(s, uv, dir, -h).vector()) * (1.0 / (2 * h));
  const Kor3dVector d2 = (along(s, uv, dir, h).vector() - 2.0 * p0 + along(s, uv, dir, -h).vector()) * (1.0 / (h * h));
  // The third derivative comes from the chain-rule form, which the test above checks against
  // differences.
  const Kor3dVector d3 = get_d3x(dir, dir, dir, x.duuu(), x.duuv(), x.duvv(), x.dvvv());
  EXPECT_LE(set.point.distance(Kor3dPoint(p0.x(), p0.y(), p0.z())), 1e-15);
  // Offsets are measured from set.point, not from one row to the next. The third reaches the end
  // of the cubic, D1 + D2/2 + D3/6.
  EXPECT_LE((set.offset1 - d1 * (1.0 / 3.0)).length(), 1e-5);
  EXPECT_LE((set.offset2 - (d1 * (2.0 / 3.0) + d2 * (1.0 / 6.0))).length(), 1e-4);
  EXPECT_LE((set.offset3 - (d1 + d2 * 0.5 + d3 * (1.0 / 6.0))).length(), 1e-4);
  // The % operator is the dot product: the normal must be perpendicular to the u derivative.
  EXPECT_NEAR(set.normal % x.du(), 0.0, 1e-12);
  // On a plane the rows are evenly spaced.
  const KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 2, 0));
  KorDMSet flat;
  // A plane has no second or third derivative, so the offsets are D1/3, 2 D1/3 and D1.
  compute_set(&plane, KorUVPar(0.5, 0.5), KorUVVec(0.3, 1), flat);
  EXPECT_LE((flat.offset2 - 2.0 * flat.offset1).length(), 1e-15);
  EXPECT_LE((flat.offset3 - 3.0 * flat.offset1).length(), 1e-15);
}

// Three calls are refused with one report each: a null surface, a NaN parameter, and a plane where
// a curve is needed. The outputs start with zero offsets and derivatives, so zero lengths
// afterwards show that nothing was written.
TEST(KorDMTopoDiffGeom, WrongEntitiesAndBadInputLeaveOutputsAndReport) {
  KorAssertionRecorder recorder;
  const KorDMSet fresh;
  EXPECT_EQ(fresh.normal, Kor3dDirection::z_dir());
  EXPECT_EQ(fresh.offset3.length(), 0.0);
  const KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorDMSet set;
  compute_set(nullptr, KorUVPar(0, 0), KorUVVec(1, 0), set);
  compute_set(&plane, KorUVPar(std::nan(""), 0), KorUVVec(1, 0), set);
  EXPECT_EQ(set.offset1.length(), 0.0);
  KorDMJet jet;
  compute_jet(&plane, 0.5, KorEvalFromRight, jet);
  EXPECT_EQ(jet.d1.length(), 0.0);
  EXPECT_EQ(recorder.count(), 3u);
}

TEST(KorDMTopoDiffGeom, SurfaceCurveJetIsItsUvJet) {
  // The plane lies at z = 5, yet the jet must have z = 0: its x and y are the u and v of the curve
  // in the parameter plane, not a point in space.
  const KorCgPlane plane(Kor3dPoint(0, 0, 5), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorArray<KorUVPar> uv;
  for (const KorUVPar& p : {KorUVPar(0.1, 0.1), KorUVPar(0.4, 0.2), KorUVPar(0.8, 0.9)}) uv.append(p);
  const KorBrBezSurfaceCurve curve(&plane, uv);
  KorDMJet jet;
  compute_jet(&curve, 0.5, KorEvalFromRight, jet);
  EXPECT_EQ(jet.position.z(), 0.0);
  EXPECT_EQ(jet.d1.z(), 0.0);
  // At 0.5 a quadratic Bezier weighs its points 1/4, 1/2, 1/4, so u = 0.025 + 0.2 + 0.2 = 0.425.
  // Its second derivative is twice P0 - 2 P1 + P2, so v gives 2 * 0.6 = 1.2.
  EXPECT_NEAR(jet.position.x(), 0.25 * 0.1 + 0.5 * 0.4 + 0.25 * 0.8, 1e-15);
  EXPECT_NEAR(jet.d2.y(), 2.0 * (0.1 - 0.4 + 0.9), 1e-14);
}

// The result is a unit direction perpendicular to the axis vector whose cosine with the given
// normal is c. Two directions usually qualify, and the sign argument chooses between them: here it
// flips y.
TEST(KorDMTopoScrewNormal, TablesAndRandomCases) {
  Kor3dDirection r;
  ASSERT_TRUE(KorDMTopoScrewNormal(0.5, 1, Kor3dDirection::z_dir(), r, Kor3dVector(1, 0, 0)));
  EXPECT_NEAR(r.y(), -std::sqrt(3.0) / 2, 1e-15);
  EXPECT_NEAR(r.z(), 0.5, 1e-15);
  ASSERT_TRUE(KorDMTopoScrewNormal(0.5, -1, Kor3dDirection::z_dir(), r, Kor3dVector(1, 0, 0)));
  EXPECT_NEAR(r.y(), std::sqrt(3.0) / 2, 1e-15);
  EXPECT_TRUE(KorDMTopoScrewNormal(-1, 1, Kor3dDirection::z_dir(), r, Kor3dVector(1, 0, 0)));
  EXPECT_EQ(r, -Kor3dDirection::z_dir());
  // The axis (0, 1, 1) is tilted 45 degrees against z, so directions perpendicular to it reach
  // cosines of at most about 0.707 in size; -1 is out of reach.
  EXPECT_FALSE(KorDMTopoScrewNormal(-1, 1, Kor3dDirection::z_dir(), r, Kor3dVector(0, 1, 1)));
  const Kor3dDirection kept = r;
  // All directions perpendicular to an axis along z have cosine 0 with z, so 0.5 has no solution.
  // A refusal leaves r as it was.
  EXPECT_FALSE(KorDMTopoScrewNormal(0.5, 1, Kor3dDirection::z_dir(), r, Kor3dVector(0, 0, 2)));
  EXPECT_FALSE(KorDMTopoScrewNormal(std::nan(""), 1, Kor3dDirection::z_dir(), r, Kor3dVector(1, 0, 0)));
  EXPECT_EQ(r, kept);

  // A fixed seed repeats the same cases on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  int solved = 0;
  for (int i = 0; i < 200; ++i) {
    const Kor3dVector v(u(rng), u(rng), u(rng));
    const Kor3dDirection n(Kor3dVector(u(rng), u(rng), u(rng)));
    const double c = 0.9 * u(rng);
    Kor3dDirection out;
    if (!KorDMTopoScrewNormal(c, u(rng), n, out, v)) continue;
    ++solved;
    EXPECT_NEAR(out % v, 0.0, 1e-12);
    EXPECT_NEAR(out % n, c, 1e-12);
  }
  // Cases without a solution are skipped above, so a lower limit on the solved ones keeps the loop
  // from passing without checking anything.
  EXPECT_GT(solved, 50);
}

// Both normals are input and output: each is turned perpendicular to its own axis, and the two
// must then enclose the wanted cosine.
TEST(KorDMTopoScrewNormals, PairsReachTheCosineAcrossTheirAxes) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  int solved = 0;
  for (int i = 0; i < 200; ++i) {
    const Kor3dVector v1(u(rng), u(rng), u(rng));
    // The second axis strays at most 0.3 per component from the first.
    const Kor3dVector v2 = v1 + Kor3dVector(0.3 * u(rng), 0.3 * u(rng), 0.3 * u(rng));
    Kor3dDirection n1(Kor3dVector(u(rng), u(rng), u(rng))), n2(Kor3dVector(u(rng), u(rng), u(rng)));
    const double c = 0.95 * u(rng);
    // Every third case, 67 of the 200, passes 0 as the sign argument.
    const double s = i % 3 == 0 ? 0.0 : u(rng);
    if (!KorDMTopoScrewNormals(c, s, n1, v1, n2, v2)) continue;
    ++solved;
    EXPECT_NEAR(n1 % v1, 0.0, 1e-12);
    EXPECT_NEAR(n2 % v2, 0.0, 1e-12);
    EXPECT_NEAR(n1 % n2, c, 1e-12);
  }
  EXPECT_GT(solved, 30);
  // Opposed axes: refused, normals untouched.
  Kor3dDirection a = Kor3dDirection::z_dir(), b = Kor3dDirection::z_dir();
  EXPECT_FALSE(KorDMTopoScrewNormals(0.5, 1, a, Kor3dVector(1, 0, 0), b, Kor3dVector(-1, 0, 0)));
  EXPECT_EQ(a, Kor3dDirection::z_dir());
  // Equal normals across equal axes with c = 1 stay; N2 = -N1 with c = -1 too.
  EXPECT_TRUE(KorDMTopoScrewNormals(1, 0, a, Kor3dVector(1, 0, 0), b, Kor3dVector(1, 0, 0)));
  EXPECT_LE(a.angle(Kor3dDirection::z_dir()), 1e-15);
  EXPECT_LE(b.angle(Kor3dDirection::z_dir()), 1e-15);
  // The call above may write both normals, so b is set afresh.
  b = -Kor3dDirection::z_dir();
  EXPECT_TRUE(KorDMTopoScrewNormals(-1, 0, a, Kor3dVector(1, 0, 0), b, Kor3dVector(1, 0, 0)));
  EXPECT_LE(b.angle(-Kor3dDirection::z_dir()), 1e-15);
  // A vanishing mean normal (N2 = N1 with c = -1) is refused without NaN.
  a = Kor3dDirection::z_dir();
  b = Kor3dDirection::z_dir();
  EXPECT_FALSE(KorDMTopoScrewNormals(-1, 0, a, Kor3dVector(1, 0, 0), b, Kor3dVector(1, 0, 0)));
  EXPECT_EQ(a, Kor3dDirection::z_dir());
  EXPECT_EQ(b, Kor3dDirection::z_dir());
}

}  // namespace
