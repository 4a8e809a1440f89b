// Side curves of a surface record, cutting a curve to an interval and
// joining the curves of consecutive edges (checked on the curves' own points).
#include <gtest/gtest.h>

#include <memory>

#include "KorAssertionRecorder.h"
#include "KorCgBezierCurve.h"
#include "KorCgSplineCurve.h"
#include "KorDMSrfCont.h"
#include "KorDMTopoParams.h"

namespace {

// Builds a one-span spline on the straight line between two points, owned by the caller. With all
// weights 1 the position is linear in the parameter. With rational set, control point 1 weighs 2
// and the speed varies: for degree 2 from x = 0 to 1, the position at 0.25 is 0.4375 / 1.375,
// about 0.318.
KorCgSplineCurve* curves_line(int degree, const Kor3dPoint& from, const Kor3dPoint& to, bool rational = false) {
  const KorSbQrtBSpline basis(degree, {0.0, 1.0}, {degree + 1, degree + 1});
  KorArray<Kor3dPoint> pts;
  KorArray<double> w;
  for (int i = 0; i <= degree; ++i) {
    pts.append(from + (to - from) * (static_cast<double>(i) / degree));
    w.append(rational && i == 1 ? 2.0 : 1.0);
  }
  return new KorCgSplineCurve(basis, pts, rational ? &w : nullptr);
}

}  // namespace

TEST(KorDMTopoCurves, JoiningRaisesDegreesKeepsPositionAtTheMidpointAndReportsJointParameters) {
  std::unique_ptr<KorCgCurve> a(curves_line(2, Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)));
  std::unique_ptr<KorCgCurve> b(curves_line(3, Kor3dPoint(1, 2, 0), Kor3dPoint(2, 2, 0)));
  KorArray<double> params;
  std::unique_ptr<KorCgCurve> joined(KorDMTopoGetCurveFromCurves({a.get(), b.get()}, {false, false}, params));
  ASSERT_NE(joined, nullptr);
  // The quadratic piece is raised to the higher of the two degrees. Each piece then keeps an
  // interval of length 1, hence joints at 0, 1 and 2.
  EXPECT_EQ(joined->degree(), 3);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0], 0.0);
  EXPECT_EQ(params[1], 1.0);
  EXPECT_EQ(params[2], 2.0);
  const auto* spline = dynamic_cast<const KorCgSplineCurve*>(joined.get());
  ASSERT_NE(spline, nullptr);
  // Multiplicity 3 in a cubic ensures continuity of position and no more, so the tangents on both
  // sides of the joint stay independent.
  EXPECT_EQ(spline->basis().bp_mult(1), 3);
  // The ends 2 apart meet at their midpoint.
  EXPECT_NEAR(joined->position(1.0).distance(Kor3dPoint(1, 1, 0)), 0.0, 1e-12);
  // The outer ends stay where they were; just the joint moves, by 1 from each side.
  EXPECT_NEAR(joined->position(0.0).distance(Kor3dPoint(0, 0, 0)), 0.0, 1e-12);
  EXPECT_NEAR(joined->position(2.0).distance(Kor3dPoint(2, 2, 0)), 0.0, 1e-12);
}

TEST(KorDMTopoCurves, AReversedPieceAndAPlainPieceNextToARationalOneJoinExactly) {
  std::unique_ptr<KorCgCurve> a(curves_line(2, Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), true));
  std::unique_ptr<KorCgCurve> b(curves_line(2, Kor3dPoint(3, 0, 0), Kor3dPoint(1, 0, 0)));
  KorArray<double> params;
  // The second flag reverses b, which runs from x = 3 to 1, so that it starts where a ends.
  std::unique_ptr<KorCgCurve> joined(KorDMTopoGetCurveFromCurves({a.get(), b.get()}, {false, true}, params));
  ASSERT_NE(joined, nullptr);
  EXPECT_TRUE(joined->is_rational());
  // Each piece keeps its points: the second piece (reversed, weights 1) runs from 1 to 3.
  for (double t : {0.0, 0.5, 1.0}) EXPECT_NEAR(joined->position(t).distance(a->position(t)), 0.0, 1e-12) << t;
  for (double t : {0.0, 0.5, 1.0})
    EXPECT_NEAR(joined->position(1.0 + t).distance(b->position(1.0 - t)), 0.0, 1e-12) << t;
}

// The array comes in holding 7.0 to show that it is neither cleared nor filled when there is
// nothing to join.
TEST(KorDMTopoCurves, NoCurvesGiveNullAndLeaveTheParameters) {
  KorArray<double> params{7.0};
  EXPECT_EQ(KorDMTopoGetCurveFromCurves({}, {}, params), nullptr);
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0], 7.0);
}

TEST(KorDMTopoCurves, CuttingBackwardsStartsAtTheFirstParameterAndABezierBecomesASpline) {
  KorCgCurve* c = curves_line(3, Kor3dPoint(0, 0, 0), Kor3dPoint(4, 0, 0));
  // Both points are read before the call because it changes the curve: x = 3 at 0.75 and x = 1 at
  // 0.25. The part must run from 3 back to 1.
  const Kor3dPoint at_a = c->position(0.75);
  const Kor3dPoint at_b = c->position(0.25);
  KorDMTopoGetCurvePart(c, 0.75, 0.25);
  EXPECT_NEAR(c->start_position().distance(at_a), 0.0, 1e-12);
  EXPECT_NEAR(c->end_position().distance(at_b), 0.0, 1e-12);
  delete c;
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0)};
  KorCgCurve* bezier = new KorCgBezierCurve(pts);
  // The call may put another curve object behind the caller's pointer, so other copies of the
  // pointer must not be used afterwards. Over the full interval the control points stay the same.
  KorDMTopoGetCurvePart(bezier, 0.0, 1.0);
  auto* spline = dynamic_cast<KorCgSplineCurve*>(bezier);
  ASSERT_NE(spline, nullptr);
  KorArray<Kor3dPoint> now;
  spline->get_control_points(now);
  EXPECT_EQ(now, pts);
  delete bezier;
}

// Rows run from 0 to 3. One past the end and a negative row are each reported and give null.
TEST(KorDMTopoCurves, ASideCurveRowOutsideZeroToThreeIsReportedAndNull) {
  KorAssertionRecorder recorder;
  KorDMSrfCont record;
  EXPECT_EQ(record.get_crvs1(4, false), nullptr);
  EXPECT_EQ(record.get_crvs2(-1, false), nullptr);
  EXPECT_EQ(recorder.count_of("kordmtopo_utils", 2502), 2u);
  // An active record hands back what it holds, even nothing.
  record.mod_info[1].active = true;
  EXPECT_EQ(record.get_crvs1(2, true), nullptr);
}
