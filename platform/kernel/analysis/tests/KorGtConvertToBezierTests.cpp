// Ellipse arcs converted to rational quadratic curves: every point of the
// result lies on the ellipse (measured by its implicit equation in the
// ellipse's own frame), the ends and the parameter map agree with the
// ellipse, and bad input is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "KorCgEllipse.h"
#include "KorCgSplineCurve.h"
#include "KorGtConvertToBezier.h"

namespace {

// |(x, y)| - 1 in the frame of the axes: x, y solve p - c = x a1 + y a2 (the
// axes are conjugate, not necessarily perpendicular), plus the distance from
// the ellipse's plane.
double cb_off_ellipse(const KorCgEllipse& e, const Kor3dPoint& p) {
  const Kor3dVector d = p - e.center();
  const Kor3dVector& a = e.axis_1();
  const Kor3dVector& b = e.axis_2();
  const double aa = a % a, ab = a % b, bb = b % b, da = d % a, db = d % b;
  const double det = aa * bb - ab * ab;
  const double x = (da * bb - db * ab) / det, y = (db * aa - da * ab) / det;
  const Kor3dVector in_plane = a * x + b * y;
  return std::fabs(std::hypot(x, y) - 1.0) + (d - in_plane).length();
}

}  // namespace

TEST(KorGtConvertToBezier, ArcsBecomeExactRationalCurvesWithTheirParametersMapped) {
  struct Row {
    double start, end;
    bool bezier;
  } const rows[] = {{0.3, 1.2, true},
                    {-0.5, 0.5 * std::numbers::pi - 0.5, true},
                    {0.0, 2.5, false},
                    {1.0, 1.0 + std::numbers::pi, false},
                    {0.0, 2.0 * std::numbers::pi, false}};
  // Conjugate, skew axes in a tilted plane.
  const KorCgEllipse shape(0.0, 1.0, Kor3dPoint(1, -2, 3), Kor3dVector(4, 0, 1), Kor3dVector(1, 2, -0.5));
  for (const Row& r : rows) {
    const KorCgEllipse e(r.start, r.end, shape.center(), shape.axis_1(), shape.axis_2());
    KorCgCurve* made = nullptr;
    ASSERT_TRUE(KorGt_convert_to_bezier(&e, made).ok()) << r.start;
    const std::unique_ptr<KorCgCurve> curve(made);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(dynamic_cast<KorCgBezierCurve*>(made) != nullptr, r.bezier) << r.start;
    EXPECT_TRUE(curve->is_rational());
    EXPECT_LT(curve->position(curve->start_param()).distance(e.position(r.start)), 1e-12) << r.start;
    EXPECT_LT(curve->position(curve->end_param()).distance(e.position(r.end)), 1e-12) << r.start;
    if (!r.bezier) {
      EXPECT_DOUBLE_EQ(curve->start_param(), r.start);
      EXPECT_DOUBLE_EQ(curve->end_param(), r.end);
    }
    for (int k = 0; k <= 60; ++k) {
      const double s = curve->start_param() + (curve->end_param() - curve->start_param()) * k / 60.0;
      EXPECT_LT(cb_off_ellipse(e, curve->position(s)), 1e-12) << r.start << " at " << s;
      const double t = r.start + (r.end - r.start) * k / 60.0;
      const double mapped = KorGt_bezier_parameter_of_ellipse(e, t);
      EXPECT_LT(curve->position(mapped).distance(e.position(t)), 1e-12) << r.start << " at " << t;
    }
  }
}

TEST(KorGtConvertToBezier, DegenerateEllipsesAndRangesAreRefused) {
  const KorCgEllipse parallel(0.0, 1.0, Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(2, 0, 0));
  const KorCgEllipse too_long(0.0, 7.0, Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  const KorCgEllipse empty(1.0, 1.0, Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  const KorCgEllipse infinite(0.0, INFINITY, Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  for (const KorCgEllipse* e : {static_cast<const KorCgEllipse*>(nullptr), &parallel, &too_long, &empty, &infinite}) {
    KorCgCurve* made = reinterpret_cast<KorCgCurve*>(0x1);
    EXPECT_TRUE(KorGt_convert_to_bezier(e, made).failed());
    EXPECT_EQ(made, nullptr);
    if (e) {
      EXPECT_TRUE(std::isnan(KorGt_bezier_parameter_of_ellipse(*e, 0.5)));
    }
  }
}
