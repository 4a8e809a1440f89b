// Hostile edits of curves and surfaces: a breakpoint multiplicity near INT_MAX is
// refused (it overflowed the multiplicity sum), and a transformation that would move a
// definition beyond the doubles fails and leaves the entity where it was (it used to
// stop half-way, or succeed with infinite values).
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorGeometryTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

KorCgSplineCurve wavy_curve(double far_point) {
  const KorSbQrtBSpline basis = geomtest::cubic_basis();
  KorArray<Kor3dPoint> points;
  const std::vector<double> r = geomtest::random_values(basis.n_coeff() * 3, 5);
  for (size_t i = 0; i < basis.n_coeff(); ++i) points.append(Kor3dPoint(r[3 * i], r[3 * i + 1], r[3 * i + 2]));
  points[basis.n_coeff() - 2] = Kor3dPoint(far_point, 0.0, 1.0);
  const KorArray<double> weights{1.0, 2.0, 0.5, 1.0, 3.0, 1.0, 1.0};
  return KorCgSplineCurve(basis, points, &weights);
}

KorCgSplineSurface wavy_surface(double far_point) {
  const KorSbQrtBSpline basis = geomtest::cubic_basis();
  const size_t n = basis.n_coeff();
  KorArray<Kor3dPoint> points;
  const std::vector<double> r = geomtest::random_values(n * n, 9);
  for (size_t j = 0; j < n; ++j)
    for (size_t i = 0; i < n; ++i)
      points.append(Kor3dPoint(static_cast<double>(i), static_cast<double>(j), r[i + j * n]));
  points[points.size() - 1] = Kor3dPoint(far_point, far_point, 0.0);
  return KorCgSplineSurface(basis, basis, points, nullptr, true);
}

// Positions along the curve or over the surface, to compare before and after.
std::vector<Kor3dPoint> samples(const KorCgCurve& c) {
  std::vector<Kor3dPoint> p;
  for (int k = 0; k <= 30; ++k) p.push_back(c.position(c.start_param() + (c.end_param() - c.start_param()) * k / 30.0));
  return p;
}
std::vector<Kor3dPoint> samples(const KorCgSurface& s) {
  std::vector<Kor3dPoint> p;
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) p.push_back(s.position(KorUVPar(0.5 * i, 0.5 * j)));
  return p;
}

bool same(const std::vector<Kor3dPoint>& a, const std::vector<Kor3dPoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (!(a[k].x() == b[k].x() && a[k].y() == b[k].y() && a[k].z() == b[k].z())) return false;
  return true;
}

TEST(SplineEditsHostile, HugeMultiplicityIsRefused) {
  const KorCgSplineCurve original = wavy_curve(4.0);
  for (double value : {1.0, 2.0, 1.5}) {  // simple and double breakpoints, and a new value
    for (int mult : {INT_MAX, INT_MAX - 1, 5}) {
      SCOPED_TRACE(testing::Message() << "value " << value << " mult " << mult);
      KorCgSplineCurve c = original;
      const KorResult r = c.insert_bp(value, mult);
      ASSERT_TRUE(r.failed());
      EXPECT_NE(r.message().str().find("exceed degree + 1"), std::string::npos) << r.message().c_str();
      EXPECT_TRUE(c.basis().equals(original.basis()));
    }
  }
  // The seam of a periodic spline.
  const KorSbQrtBSpline loop_basis(3, {0.0, 1.0, 2.0, 3.0, 4.0}, {1, 1, 1, 1, 1});
  const KorArray<Kor3dPoint> corners{Kor3dPoint(0, 0, 0), Kor3dPoint(3, 0, 1), Kor3dPoint(3, 2, 0),
                                     Kor3dPoint(-1, 2, 0)};
  KorCgSplineCurve loop(loop_basis, corners);
  ASSERT_TRUE(loop.is_valid());
  EXPECT_TRUE(loop.insert_bp(0.0, INT_MAX).failed());
  EXPECT_TRUE(loop.basis().equals(loop_basis));
  // A surface, in both directions.
  const KorCgSplineSurface surface = wavy_surface(4.0);
  for (KorSurfaceParDir dir : {KorDirU, KorDirV}) {
    KorCgSplineSurface s = surface;
    EXPECT_TRUE(s.insert_bp(dir, 1.0, INT_MAX).failed());
    EXPECT_TRUE(s.basis_u().equals(surface.basis_u()) && s.basis_v().equals(surface.basis_v()));
  }
  // Multiplicities that fit still go in exactly.
  KorCgSplineCurve c = original;
  ASSERT_TRUE(c.insert_bp(1.0, 2).ok());
  EXPECT_EQ(c.basis().bp_mult(1), 3);
  for (double t : {0.3, 1.0, 1.7, 2.9}) EXPECT_LT(c.position(t).distance(original.position(t)), 1e-12);
}

// Scaling by 1e300 about the origin: the control points near the origin stay finite,
// the one at 1e10 does not.
const Kor3dTransform kOverflowing = Kor3dTransform::scaling(Kor3dPoint(), 1e300);

TEST(SplineEditsHostile, FailedTransformLeavesCurvesWhereTheyWere) {
  std::vector<std::unique_ptr<KorCgCurve>> curves;
  curves.emplace_back(new KorCgSplineCurve(wavy_curve(1e10)));
  curves.emplace_back(new KorCgLine(Kor3dPoint(1, 2, 3), Kor3dVector(1e10, 0, 0)));
  curves.emplace_back(new KorCgEllipse(0.0, 2.0, Kor3dPoint(1, 1, 0), Kor3dVector(1e10, 0, 0), Kor3dVector(0, 1, 0)));
  curves.emplace_back(
      new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1e10, 1, 0)}));
  for (const auto& curve : curves) {
    SCOPED_TRACE(curve->class_name().c_str());
    ASSERT_TRUE(curve->is_valid());
    const std::vector<Kor3dPoint> before = samples(*curve);
    const KorResult r = curve->transform(kOverflowing);
    EXPECT_TRUE(r.failed());
    EXPECT_NE(r.message().str().find("not a finite number"), std::string::npos) << r.message().c_str();
    EXPECT_TRUE(same(before, samples(*curve))) << "the curve moved";
  }
}

TEST(SplineEditsHostile, FailedTransformLeavesSurfacesWhereTheyWere) {
  KorCgSplineSurface spline = wavy_surface(1e10);
  KorCgPlane plane(Kor3dPoint(1, 1, 1), Kor3dVector(1e10, 0, 0), Kor3dVector(0, 1, 0));
  KorCgSurface* surfaces[] = {&spline, &plane};
  for (KorCgSurface* s : surfaces) {
    SCOPED_TRACE(s->class_name().c_str());
    const std::vector<Kor3dPoint> before = samples(*s);
    const KorResult r = s->transform(kOverflowing);
    EXPECT_TRUE(r.failed());
    EXPECT_NE(r.message().str().find("not a finite number"), std::string::npos) << r.message().c_str();
    EXPECT_TRUE(same(before, samples(*s))) << "the surface moved";
  }
  // A rigid motion still moves every point of the rational curve exactly.
  KorCgSplineCurve curve = wavy_curve(4.0);
  const std::vector<Kor3dPoint> before = samples(curve);
  const Kor3dTransform motion = Kor3dTransform::translation(Kor3dVector(5, -2, 1)) *
                                Kor3dTransform::rotation(Kor3dPoint(1, 0, 0), Kor3dVector(1, 2, 3), 0.7);
  ASSERT_TRUE(curve.transform(motion).ok());
  const std::vector<Kor3dPoint> after = samples(curve);
  for (size_t k = 0; k < before.size(); ++k) EXPECT_LT(after[k].distance(motion.apply(before[k])), 1e-12);
}

}  // namespace
