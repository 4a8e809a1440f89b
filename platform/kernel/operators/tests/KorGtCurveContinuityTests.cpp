// Tests of curve-end alignment, the curvature-curve tangent and the curve-jet
// deviation measures, checked by the curves' own evaluation and by analytic
// jets.
#include "KorGtCurveContinuity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "KorBrSurfaceCurve.h"
#include "KorCgControlPointCurve.h"
#include "KorCgJets.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgPolygon.h"
#include "KorSbQrtBSpline.h"

namespace {

// Aligns curve ends to target jets (a position with up to three derivatives) and checks the result
// by evaluating the curves again. The alignment tests keep a copy of the curve, align it, then
// compare the aligned end with the target and the rest with the copy. One form takes a single jet
// with the end to align, 1 for the start and 2 for the end; the other takes a start jet and an end
// jet together. end_jet() evaluates each end from inside the parameter range. The curvature
// tangent and the G0 to G3 deviations are tested on analytic jets with known answers.
KorCgCurveJet end_jet(const KorCgCurve& curve, bool start) {
  KorCgCurveJet jet;
  curve.evaluate_jet(start ? curve.start_param() : curve.end_param(), start ? KorEvalFromRight : KorEvalFromLeft, jet,
                     3);
  return jet;
}

// The multiplicities 4, 1, 1, 1, 4 sum to 11, and 11 - 3 - 1 gives the seven control points of a
// cubic, so p must point to at least seven points.
KorCgSplineCurve cubic7(const Kor3dPoint* p, const KorArray<double>* weights = nullptr) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0, 3.0, 4.0}, {4, 1, 1, 1, 4});
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 7; ++i) points.append(p[i]);
  return KorCgSplineCurve(basis, points, weights);
}

// The first curve ends at (6, 0, 0) and the second starts at (6.3, 0.4, 0), so they do not meet
// until one has been aligned.
const Kor3dPoint kFirst[7] = {{0, 0, 0}, {1, 1, 0}, {2, 0.5, 0.3}, {3, 1.5, 0}, {4, 0.2, 0.4}, {5, 1, 0}, {6, 0, 0}};
const Kor3dPoint kSecond[7] = {{6.3, 0.4, 0}, {7, -1, 0.5}, {8, 1, 1}, {9, 0, 0.2},
                               {10, 1, 0.1},  {11, 0.5, 0}, {12, 0, 0}};

// Counts exact changes: even a rounding-sized shift is a moved point. The loop runs over the
// points of `before`, so `after` must have at least as many.
int moved_points(const KorCgControlPointCurve& before, const KorCgControlPointCurve& after) {
  int moved = 0;
  for (std::size_t i = 0; i < before.n_control_points(); ++i)
    if (before.control_point(i).distance(after.control_point(i)) > 0.0) ++moved;
  return moved;
}

// Orders above `degree` are not compared, and `tol` is absolute for the position and the
// derivatives alike.
void expect_jets_equal(const KorCgCurveJet& a, const KorCgCurveJet& b, int degree, double tol) {
  EXPECT_LE(a.position().distance(b.position()), tol);
  for (int k = 1; k <= degree; ++k) EXPECT_LE((a.derivative(k) - b.derivative(k)).length(), tol) << "order " << k;
}

TEST(KorGtAlignCurveEnd, SplineStartTakesTheNeighboursEndJetAtCurvatureLevel) {
  const KorCgSplineCurve first = cubic7(kFirst);
  KorCgSplineCurve second = cubic7(kSecond);
  const KorCgSplineCurve before = second;
  KorCgCurveJet target = end_jet(first, false);
  // Cutting the jet to degree 2 leaves position, first and second derivative to meet, which fixes
  // three control points at the aligned end.
  target.set_jet_degree(2);
  // The 3 after the end number is how many points stay fixed at the other end. Three moved and
  // three kept make 6, which fits into seven, so no knot is needed.
  ASSERT_TRUE(KorGt_align_curve_end(&second, target, 1, 3, 2).ok());

  ASSERT_EQ(second.n_control_points(), 7u);
  EXPECT_EQ(moved_points(before, second), 3);
  const KorCgCurveJet a = end_jet(first, false);
  const KorCgCurveJet b = end_jet(second, true);
  EXPECT_LE(a.position().distance(b.position()), 1e-12);
  // Tangent direction and curvature vector are compared instead of raw derivatives, because these
  // are what curvature continuity means whatever the parametrisation.
  EXPECT_LE(a.d1().angle(b.d1()), 1e-10);
  const Kor3dVector k1 = a.curvature_vector(), k2 = b.curvature_vector();
  EXPECT_LE((k1 - k2).length(), 1e-9 * k1.length());
  // The derivatives up to order 2 at the far end depend on the last three control points, which
  // had to stay where they were.
  expect_jets_equal(end_jet(before, false), end_jet(second, false), 2, 1e-12);
}

TEST(KorGtAlignCurveEnd, BezierBoundAtBothEndsIsRaisedAndKeepsItsRange) {
  KorCgBezierCurve curve({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}});
  const KorCgBezierCurve before = curve;
  const KorCgCurveJet target(Kor3dPoint(0, 0.5, 0), Kor3dVector(2, 1, 0), Kor3dVector(0, 5, 1), Kor3dVector(), 2);
  ASSERT_TRUE(KorGt_align_curve_end(&curve, target, 1, 3, 2).ok());
  // Three moved and three kept points need six, but a cubic Bezier has four. Six points mean
  // degree 5, so the degree must rise by at least two.
  EXPECT_GE(curve.degree(), 5);
  // The range must survive the degree raise, since derivatives are taken with respect to the
  // parameter and another range would rescale them.
  EXPECT_EQ(curve.start_param(), 0.0);
  EXPECT_EQ(curve.end_param(), 1.0);
  expect_jets_equal(end_jet(curve, true), target, 2, 1e-9);
  expect_jets_equal(end_jet(before, false), end_jet(curve, false), 2, 1e-9);
}

TEST(KorGtAlignCurveEnd, RationalSplineKeepsItsWeightsAndGetsKnotsWhenCrowded) {
  KorArray<double> weights;
  for (double w : {1.0, 2.0, 0.5, 1.5, 1.0, 0.7, 1.0}) weights.append(w);
  KorCgSplineCurve curve = cubic7(kSecond, &weights);
  const KorCgSplineCurve before = curve;
  const KorCgCurveJet target(Kor3dPoint(13, 1, 0), Kor3dVector(3, 0, 1), Kor3dVector(1, 2, 0), Kor3dVector(0, 0, 4), 3);
  // Four points at the end and four kept at the start need an eighth point;
  // the knot goes near the aligned end, the kept end's weights stay.
  ASSERT_TRUE(KorGt_align_curve_end(&curve, target, 2, 4, 2).ok());
  EXPECT_GE(curve.n_control_points(), 8u);
  ASSERT_TRUE(curve.is_rational());
  // Exact equality is required: a knot inserted too close to the start would blend these weights
  // with their neighbours.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(curve.weight(i), before.weight(i));
  EXPECT_EQ(curve.weight(curve.n_control_points() - 1), before.weight(6));
  expect_jets_equal(end_jet(curve, false), target, 3, 1e-8);
  expect_jets_equal(end_jet(before, true), end_jet(curve, true), 3, 1e-8);
}

TEST(KorGtAlignCurveEnd, PolygonSetsItsEndPointAndTheNextOne) {
  KorArray<Kor3dPoint> points;
  for (const Kor3dPoint& p : {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(2, 1, 0), Kor3dPoint(3, 1, 0)})
    points.append(p);
  KorCgPolygon polygon(points);
  const KorCgCurveJet target(Kor3dPoint(3, 2, 0), Kor3dVector(0.5, 0.5, 0), Kor3dVector(), Kor3dVector(), 1);
  ASSERT_TRUE(KorGt_align_curve_end(&polygon, target, 2, 2, 2).ok());
  ASSERT_EQ(polygon.n_points(), 4u);
  EXPECT_EQ(polygon.get_point(3).distance(Kor3dPoint(3, 2, 0)), 0.0);
  // The neighbour of the end point lies one first derivative back: (3, 2, 0) - (0.5, 0.5, 0) =
  // (2.5, 1.5, 0).
  EXPECT_LE(polygon.get_point(2).distance(Kor3dPoint(2.5, 1.5, 0)), 1e-15);
  EXPECT_EQ(polygon.get_point(0).distance(Kor3dPoint(0, 0, 0)), 0.0);
  EXPECT_EQ(polygon.get_point(1).distance(Kor3dPoint(1, 0, 0)), 0.0);
  // Two moved and two kept points do not fit into three.
  KorArray<Kor3dPoint> three;
  for (int i = 0; i < 3; ++i) three.append(points[static_cast<std::size_t>(i)]);
  KorCgPolygon short_polygon(three);
  EXPECT_FALSE(KorGt_align_curve_end(&short_polygon, target, 2, 2, 2).ok());
  // The refused call must leave even the end point alone, which is still the original (2, 1, 0).
  EXPECT_EQ(short_polygon.get_point(2).distance(points[2]), 0.0);
}

TEST(KorGtAlignCurveEnd, SurfaceCurveAlignsItsUvCurve) {
  const KorInterval ur(0.0, 10.0), vr(0.0, 10.0);
  // Unit axes from the origin make u equal x and v equal y, so the expected uv values can be read
  // directly from the target jet.
  const KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &ur, &vr);
  KorArray<KorUVPar> uv;
  for (const KorUVPar& p : {KorUVPar(1, 1), KorUVPar(3, 2), KorUVPar(5, 5), KorUVPar(8, 6)}) uv.append(p);
  KorBrBezSurfaceCurve curve(&plane, uv);
  ASSERT_TRUE(curve.is_valid());
  // The z parts 7 and 5 have no counterpart in the uv curve; only (2, 1) and (1, 3) are expected
  // back.
  const KorCgCurveJet target(Kor3dPoint(2, 1, 7), Kor3dVector(1, 3, 5), Kor3dVector(), Kor3dVector(), 1);
  ASSERT_TRUE(KorGt_align_curve_end(&curve, target, 1, 1, 2).ok());
  KorUVPar at;
  KorUVVec d1;
  curve.evaluate_uv(curve.start_param(), at, &d1);
  EXPECT_NEAR(at.u(), 2.0, 1e-12);
  EXPECT_NEAR(at.v(), 1.0, 1e-12);
  EXPECT_NEAR(d1.du(), 1.0, 1e-12);
  EXPECT_NEAR(d1.dv(), 3.0, 1e-12);
  curve.evaluate_uv(curve.end_param(), at);
  EXPECT_NEAR(at.u(), 8.0, 1e-12);
  EXPECT_NEAR(at.v(), 6.0, 1e-12);
  // The curve still refers to the caller's plane and not to a copy, so the plane has to outlive
  // the curve.
  EXPECT_EQ(curve.surface_ref(), &plane);
}

TEST(KorGtAlignCurveEnd, RefusalsLeaveTheCurveUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const KorCgCurveJet good(Kor3dPoint(6, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(), Kor3dVector(), 1);
  const KorCgCurveJet bad(Kor3dPoint(nan, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(), Kor3dVector(), 1);
  // The coordinate 1e12 is finite, so this jet is refused for its size and not for being NaN.
  const KorCgCurveJet far(Kor3dPoint(1e12, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(), Kor3dVector(), 1);
  struct Case {
    const char* name;
    const KorCgCurveJet* jet;
    int end, count, type;
  } cases[] = {
      {"end 0", &good, 0, 1, 2},   {"end 3", &good, 3, 1, 2},  {"count -1", &good, 1, -1, 2},
      {"count 5", &good, 1, 5, 2}, {"type 1", &good, 1, 1, 1}, {"NaN jet", &bad, 1, 1, 2},
      {"far jet", &far, 1, 1, 2},
  };
  // Each case spoils one argument of an otherwise acceptable call. With count 5, two moved and
  // five kept points would just fit into seven, so lack of room is not the reason for that
  // refusal.
  for (const Case& c : cases) {
    KorCgSplineCurve curve = cubic7(kSecond);
    EXPECT_FALSE(KorGt_align_curve_end(&curve, *c.jet, c.end, c.count, c.type).ok()) << c.name;
    EXPECT_EQ(moved_points(cubic7(kSecond), curve), 0) << c.name;
  }
  EXPECT_FALSE(KorGt_align_curve_end(nullptr, good, 1, 1, 2).ok());
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  // A line has no control points to move, so it is refused even when no point has to be kept.
  EXPECT_FALSE(KorGt_align_curve_end(&line, good, 1, 0, 2).ok());
  EXPECT_EQ(line.start_param(), 0.0);
}

// Two-jet form: each end takes its own jet, measured by the curve's own
// derivatives; only the points nearest the aligned ends move.
TEST(KorGtAlignCurveEnd, TwoJetsAlignBothEndsOfASpline) {
  const KorCgSplineCurve neighbour = cubic7(kSecond);
  struct Case {
    const char* name;
    // A degree of 0 leaves that end free, which lets the same table cover one-sided alignment.
    int start_degree, end_degree;
  } cases[] = {{"G2 start, G1 end", 2, 1}, {"G3 start only", 3, 0}, {"G1 end only", 0, 1}, {"G1 both", 1, 1}};
  for (const Case& c : cases) {
    KorCgSplineCurve curve = cubic7(kFirst);
    const KorCgSplineCurve before = curve;
    KorArray<KorCgCurveJet> jets{end_jet(neighbour, true), end_jet(neighbour, false)};
    // The derivatives come from the other curve but the positions are set close to this curve's
    // own ends, so the target is a real change without being a distant one.
    jets[0].set_position(Kor3dPoint(0.2, -0.3, 0.1));
    jets[1].set_position(Kor3dPoint(6.5, 0.4, -0.2));
    jets[0].set_jet_degree(c.start_degree);
    jets[1].set_jet_degree(c.end_degree);
    ASSERT_TRUE(KorGt_align_curve_end(&curve, jets, 0.0, false).ok()) << c.name;
    ASSERT_EQ(curve.n_control_points(), 7u) << c.name;
    // A jet of degree d moves d + 1 points and a free end moves none. With degree 2 at the start
    // and 1 at the end, 3 + 2 = 5 points move and points 3 and 4 must stay exactly.
    const int moved_start = c.start_degree ? c.start_degree + 1 : 0;
    const int moved_end = c.end_degree ? c.end_degree + 1 : 0;
    EXPECT_EQ(moved_points(before, curve), moved_start + moved_end) << c.name;
    for (std::size_t i = static_cast<std::size_t>(moved_start); i < 7u - static_cast<std::size_t>(moved_end); ++i)
      EXPECT_EQ(curve.control_point(i).distance(before.control_point(i)), 0.0) << c.name << " point " << i;
    // The derivative of order k at an end reads the k + 1 points nearest to it. With degree 3 at
    // the start only, points 0 to 3 move, so the free end is compared up to order 6 - 4 = 2; its
    // third derivative would read the moved point 3.
    const KorCgCurveJet start = end_jet(curve, true), end = end_jet(curve, false);
    // A free end keeps the orders that only its unmoved points carry.
    if (c.start_degree)
      expect_jets_equal(start, jets[0], c.start_degree, 1e-9);
    else
      expect_jets_equal(start, end_jet(before, true), std::min(3, 6 - moved_end), 0.0);
    if (c.end_degree)
      expect_jets_equal(end, jets[1], c.end_degree, 1e-9);
    else
      expect_jets_equal(end, end_jet(before, false), std::min(3, 6 - moved_start), 0.0);
  }
}

TEST(KorGtAlignCurveEnd, TwoJetsNeedingTheSamePointsRaiseABezierAndRefineASpline) {
  const KorCgCurveJet start(Kor3dPoint(0, 0.5, 0), Kor3dVector(2, 1, 0), Kor3dVector(0, 5, 1), Kor3dVector(1, 0, 2), 2);
  const KorCgCurveJet end(Kor3dPoint(4, 0.2, 0.3), Kor3dVector(3, -1, 0), Kor3dVector(-2, 0, 4), Kor3dVector(0, 3, 0),
                          3);
  // Degrees 2 and 3 fix three and four points, so both curves below need at least 3 + 4 = 7 points
  // to keep the two ends independent.
  const KorArray<KorCgCurveJet> jets{start, end};

  KorCgBezierCurve bezier({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}});
  ASSERT_TRUE(KorGt_align_curve_end(&bezier, jets, 0.0, false).ok());
  // Seven Bezier points mean degree 6, so the cubic cannot keep its degree here.
  EXPECT_GE(bezier.degree(), 6);
  EXPECT_EQ(bezier.start_param(), 0.0);
  EXPECT_EQ(bezier.end_param(), 1.0);
  expect_jets_equal(end_jet(bezier, true), start, 2, 1e-8);
  expect_jets_equal(end_jet(bezier, false), end, 3, 1e-8);

  // Three plus four moved points, two of them shared by a five-point spline.
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0}, {4, 1, 4});
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 5; ++i) points.append(kFirst[i]);
  KorCgSplineCurve spline(basis, points, nullptr);
  ASSERT_TRUE(KorGt_align_curve_end(&spline, jets, 0.0, false).ok());
  EXPECT_GE(spline.n_control_points(), 7u);
  // A spline gains the missing points through knots, so its degree stays 3 while the point count
  // grows from five to at least seven.
  EXPECT_EQ(spline.degree(), 3);
  EXPECT_EQ(spline.start_param(), 0.0);
  EXPECT_EQ(spline.end_param(), 2.0);
  expect_jets_equal(end_jet(spline, true), start, 2, 1e-8);
  expect_jets_equal(end_jet(spline, false), end, 3, 1e-8);

  // A positive tolerance is the absolute agreement checked; it is met here.
  KorCgSplineCurve checked = cubic7(kFirst);
  ASSERT_TRUE(KorGt_align_curve_end(&checked, jets, 1e-9, false).ok());
  expect_jets_equal(end_jet(checked, false), end, 3, 1e-9);
}

TEST(KorGtAlignCurveEnd, TwoJetRefusalsLeaveTheCurveUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const KorCgCurveJet good(Kor3dPoint(6, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(), Kor3dVector(), 1);
  const KorCgCurveJet g3(Kor3dPoint(6, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1), 3);
  const KorCgCurveJet bad(Kor3dPoint(nan, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(), Kor3dVector(), 1);
  const KorCgCurveJet far(Kor3dPoint(1e12, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(), Kor3dVector(), 1);
  // A jet carries three derivatives, so a claimed degree of 7 has nothing behind it and must be
  // refused.
  const KorCgCurveJet wild(Kor3dPoint(6, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(), Kor3dVector(), 7);
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0}, {4, 1, 4});
  KorArray<Kor3dPoint> five;
  for (int i = 0; i < 5; ++i) five.append(kSecond[i]);
  struct Case {
    const char* name;
    const KorCgCurveJet *start, *end;
    double tolerance;
    bool keep_structure;
    bool five_points;
  } cases[] = {
      {"NaN start jet", &bad, &good, 0.0, false, false},
      {"far end jet", &good, &far, 0.0, false, false},
      {"jet degree 7", &wild, &good, 0.0, false, false},
      {"negative tolerance", &good, &good, -1.0, false, false},
      {"NaN tolerance", &good, &good, nan, false, false},
      {"overlap with the structure kept", &g3, &g3, 0.0, true, true},
      {"tolerance the result cannot meet", &g3, &g3, 1e-300, false, false},
  };
  // Two degree 3 jets need 4 + 4 = 8 points. The five-point spline may not gain any while its
  // structure is kept, so it is refused; in the last case points may be added, but a tolerance of
  // 1e-300 is far below double rounding and the finished result fails the check.
  for (const Case& c : cases) {
    KorCgSplineCurve curve = c.five_points ? KorCgSplineCurve(basis, five, nullptr) : cubic7(kSecond);
    const KorCgSplineCurve before = curve;
    const KorArray<KorCgCurveJet> jets{*c.start, *c.end};
    EXPECT_FALSE(KorGt_align_curve_end(&curve, jets, c.tolerance, c.keep_structure).ok()) << c.name;
    // The count is asserted first because a failed attempt must not leave inserted knots behind,
    // and moved_points() indexes both curves by the count of the first.
    ASSERT_EQ(curve.n_control_points(), before.n_control_points()) << c.name;
    EXPECT_EQ(moved_points(before, curve), 0) << c.name;
  }
  const KorArray<KorCgCurveJet> jets{good, good};
  EXPECT_FALSE(KorGt_align_curve_end(nullptr, jets, 0.0, false).ok());
  // The array must hold one jet for each end, so a single jet and three jets are both refused.
  for (const KorArray<KorCgCurveJet>& count :
       {KorArray<KorCgCurveJet>{good}, KorArray<KorCgCurveJet>{good, good, good}}) {
    KorCgSplineCurve curve = cubic7(kSecond);
    EXPECT_FALSE(KorGt_align_curve_end(&curve, count, 0.0, false).ok()) << count.size() << " jets";
    EXPECT_EQ(moved_points(cubic7(kSecond), curve), 0);
  }
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  EXPECT_FALSE(KorGt_align_curve_end(&line, jets, 0.0, false).ok());
  // Degree 0 at both ends imposes nothing.
  KorCgSplineCurve curve = cubic7(kSecond);
  KorArray<KorCgCurveJet> none{g3, far};
  none[0].set_jet_degree(0);
  none[1].set_jet_degree(0);
  // The second jet still holds the position 1e12 that was refused above; at degree 0 it is
  // ignored, so the call succeeds and moves nothing.
  EXPECT_TRUE(KorGt_align_curve_end(&curve, none, 0.0, false).ok());
  EXPECT_EQ(moved_points(cubic7(kSecond), curve), 0);
}

TEST(KorGtAlignCurveEnd, TwoJetsOnAPolygonSetBothEnds) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 5; ++i) points.append(Kor3dPoint(i, 0, 0));
  KorCgPolygon polygon(points);
  const KorArray<KorCgCurveJet> jets{
      KorCgCurveJet(Kor3dPoint(0, 1, 0), Kor3dVector(1, 1, 0), Kor3dVector(), Kor3dVector(), 1),
      KorCgCurveJet(Kor3dPoint(4, 2, 0), Kor3dVector(1, 0, 0), Kor3dVector(), Kor3dVector(), 1)};
  ASSERT_TRUE(KorGt_align_curve_end(&polygon, jets, 0.0, false).ok());
  EXPECT_EQ(polygon.get_point(0).distance(Kor3dPoint(0, 1, 0)), 0.0);
  // The second point is the start position plus the first derivative: (0, 1, 0) + (1, 1, 0) = (1,
  // 2, 0).
  EXPECT_EQ(polygon.get_point(1).distance(Kor3dPoint(1, 2, 0)), 0.0);
  EXPECT_EQ(polygon.get_point(2).distance(Kor3dPoint(2, 0, 0)), 0.0);
  // At the end the derivative is subtracted: (4, 2, 0) - (1, 0, 0) = (3, 2, 0). The middle point
  // belongs to neither end and stays.
  EXPECT_EQ(polygon.get_point(3).distance(Kor3dPoint(3, 2, 0)), 0.0);
  EXPECT_EQ(polygon.get_point(4).distance(Kor3dPoint(4, 2, 0)), 0.0);
  KorArray<Kor3dPoint> three;
  for (int i = 0; i < 3; ++i) three.append(points[static_cast<std::size_t>(i)]);
  KorCgPolygon short_polygon(three);
  // Two points for each end make four, and a polygon of three is refused although its structure
  // was not asked to be kept.
  EXPECT_FALSE(KorGt_align_curve_end(&short_polygon, jets, 0.0, false).ok());
  EXPECT_EQ(short_polygon.get_point(0).distance(points[0]), 0.0);
}

// Analytic jets of the helix (a cos t, a sin t, b t); b = 0 is a circle.
KorCgCurveJet helix_jet(double a, double b, double t) {
  return KorCgCurveJet(
      Kor3dPoint(a * std::cos(t), a * std::sin(t), b * t), Kor3dVector(-a * std::sin(t), a * std::cos(t), b),
      Kor3dVector(-a * std::cos(t), -a * std::sin(t), 0), Kor3dVector(a * std::sin(t), -a * std::cos(t), 0), 3);
}

TEST(KorGtCurvatureCurveTangent, IsTheArcLengthDerivativeOfTheCurvatureVector) {
  for (double t : {0.0, 0.7, 2.0}) {
    const double h = 1e-5;
    const KorCgCurveJet jet = helix_jet(2.0, 0.5, t);
    Kor3dVector dk;
    ASSERT_TRUE(KorGt_curvature_curve_tangent(jet, dk));
    // The central difference gives the derivative by the parameter; dividing by the speed as well
    // turns it into one by arc length. The speed is sqrt(4 + 0.25), about 2.06, so leaving it out
    // would be noticed.
    const Kor3dVector diff =
        (helix_jet(2.0, 0.5, t + h).curvature_vector() - helix_jet(2.0, 0.5, t - h).curvature_vector()) *
        (1.0 / (2.0 * h * jet.d1().length()));
    EXPECT_LE((dk - diff).length(), 1e-8);
  }
  // Starting from a non-zero vector shows that a failed call clears its output. The jet below has
  // a zero first derivative, so no arc length exists to differentiate by.
  Kor3dVector dk(1, 1, 1);
  KorCgCurveJet flat(Kor3dPoint(), Kor3dVector(), Kor3dVector(1, 0, 0), Kor3dVector(), 3);
  EXPECT_FALSE(KorGt_curvature_curve_tangent(flat, dk));
  EXPECT_EQ(dk.length(), 0.0);
}

TEST(KorGtDeviation, CurveJetMeasures) {
  const double pi = M_PI;
  // Arcs of one circle, differently parametrised, meet with every measure 0.
  KorCgCurveJet arc1 = helix_jet(1.0, 0.0, 0.3);
  KorCgCurveJet arc2 = helix_jet(1.0, 0.0, 0.3);
  // Running the same arc twice as fast multiplies the derivative of order k by 2^k, hence the
  // factors 2, 4 and 8; geometric measures must not notice.
  arc2.set_derivative(1, arc1.d1() * 2.0);
  arc2.set_derivative(2, arc1.d2() * 4.0);
  arc2.set_derivative(3, arc1.d3() * 8.0);
  EXPECT_LE(KorGt_G0_deviation(arc1, arc2), 1e-15);
  EXPECT_LE(KorGt_G1_deviation(arc1, arc2), 1e-12);
  EXPECT_LE(KorGt_G2_deviation(arc1, arc2), 1e-12);
  EXPECT_LE(KorGt_G3_deviation(arc1, arc2), 1e-12);
  // Circles of radii 1 and 2 touching on one side at (1, 0, 0).
  const KorCgCurveJet small = helix_jet(1.0, 0.0, 0.0);
  KorCgCurveJet big(Kor3dPoint(1, 0, 0), Kor3dVector(0, 2, 0), Kor3dVector(-2, 0, 0), Kor3dVector(0, -2, 0), 3);
  // The curvatures are 1 and 1/2 with vectors in the same direction, and their difference over
  // their sum is 0.5 / 1.5 = 1/3.
  EXPECT_NEAR(KorGt_G2_deviation(small, big), 1.0 / 3.0, 1e-14);
  // A 0.1 rad kink, and the same with a required angle.
  const KorCgCurveJet kinked(Kor3dPoint(1, 0, 0), Kor3dVector(0, std::cos(0.1), std::sin(0.1)), Kor3dVector(),
                             Kor3dVector(), 1);
  EXPECT_NEAR(KorGt_G1_deviation(small, kinked), 0.1, 1e-14);
  // The required angle is taken off the measured one, so a kink of 0.1 that was asked for counts
  // as no deviation.
  EXPECT_NEAR(KorGt_G1_deviation(small, kinked, 0.1), 0.0, 1e-14);
  // Opposite tangents give pi, not 0: the measure respects the direction in which the curves run.
  EXPECT_NEAR(KorGt_G1_deviation(Kor3dVector(1, 0, 0), Kor3dVector(-1, 0, 0)), pi, 1e-14);
  // G0 with an offset.
  const Kor3dVector offset(0, 0, 1);
  KorCgCurveJet lifted(small);
  lifted.set_position(Kor3dPoint(1, 0, 1.5));
  // The jets are 1.5 apart in z and the offset accounts for 1 of it, which leaves 0.5.
  EXPECT_NEAR(KorGt_G0_deviation(small, lifted, &offset), 0.5, 1e-15);
  // A circle joined to a helix of equal curvature: a / (a^2 + b^2) = 1 / R.
  // The circle lies in the helix's osculating plane, run at unit speed:
  // D1 = T, D2 = k N, D3 = -k^2 T. Its dK/ds is -k^2 T, the helix's has the
  // torsion part k tau B besides: the angle is atan(tau / k).
  const double a = 1.0, b = 0.5;
  const KorCgCurveJet helix = helix_jet(a, b, 0.0);
  // Here k = 1 / 1.25 = 0.8 and tau = 0.5 / 1.25 = 0.4, so the expected G3 angle is atan(0.5),
  // about 0.464.
  const double k = a / (a * a + b * b), tau = b / (a * a + b * b);
  const Kor3dVector t = helix.d1().normalized();
  const Kor3dVector normal = helix.curvature_vector().normalized();
  const KorCgCurveJet circle(helix.position(), t, normal * k, t * (-k * k), 3);
  // Equal curvature is confirmed first, so that the G3 value below comes from the torsion and not
  // from a difference in G2.
  EXPECT_NEAR(circle.curvature(), helix.curvature(), 1e-14);
  EXPECT_NEAR(KorGt_G2_deviation(circle, helix), 0.0, 1e-14);
  EXPECT_NEAR(KorGt_G3_deviation(circle, helix), std::atan(tau / k), 1e-12);
  // Two lines.
  const KorCgCurveJet line1(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(), Kor3dVector(), 3);
  const KorCgCurveJet line2(Kor3dPoint(), Kor3dVector(0, 1, 0), Kor3dVector(), Kor3dVector(), 3);
  // Both curvatures are zero, so a ratio or an angle formed from them must not turn into NaN. The
  // lines meet at a right angle and still give 0, since these measures do not include the G1
  // deviation.
  EXPECT_EQ(KorGt_G3_deviation(line1, line2), 0.0);
  EXPECT_EQ(KorGt_G2_deviation(line1, line2), 0.0);
  // Non-finite input and unknown types are never accepted.
  KorCgCurveJet broken(line1);
  broken.set_derivative(2, Kor3dVector(std::nan(""), 0, 0));
  // Infinity exceeds any finite tolerance, so a caller that only compares the result with a limit
  // rejects the broken jet without a separate check.
  EXPECT_TRUE(std::isinf(KorGt_G2_deviation(broken, line2)));
  EXPECT_TRUE(std::isinf(KorGt_G2_deviation(line1, line2, 1)));
  EXPECT_TRUE(std::isinf(KorGt_G1_deviation(line1, line2, std::nan(""))));
}

}  // namespace
