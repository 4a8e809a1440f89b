// Curve-end and edge parameter helpers: setting a curve end from a
// neighbour's jet (checked by the curves' own derivatives), curve-end infos,
// edge curves and parameters, the snapped range test and index ranges.
#include "KorDMTopoParams.h"

#include <gtest/gtest.h>

#include <memory>

#include "KorAssertionRecorder.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgControlPointCurve.h"
#include "KorCgJets.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgPolygon.h"
#include "KorDMObject.h"
#include "KorSbQrtBSpline.h"

namespace {

// A clamped cubic with four spans and seven control points. x runs from shift to shift + 6, so
// shifts 0 and 6 make two curves that meet in x; their y and z differ there as long as the waves
// do.
KorCgSplineCurve seven_point_cubic(double shift, double wave) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0, 3.0, 4.0}, {4, 1, 1, 1, 4});
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 7; ++i) points.append(Kor3dPoint(shift + i, wave * ((i % 2) ? 1.0 : -0.5), 0.1 * i * wave));
  return KorCgSplineCurve(basis, points);
}

// Takes the position and three derivatives at one end, evaluated from inside the curve: from the
// right at the start, from the left at the end.
KorDMJet params_end_jet(const KorCgCurve& curve, bool start) {
  KorDMJet jet;
  curve.evaluate(start ? curve.start_param() : curve.end_param(), start ? KorEvalFromRight : KorEvalFromLeft,
                 &jet.position, &jet.d1, &jet.d2, &jet.d3);
  return jet;
}

// The first 2 names the start of the curve and the 3 after it is the level: position, tangent
// direction and curvature are taken over from the jet, while the far end must keep its own.
TEST(KorDMTopoSetCrvDerivative, SecondCurveTakesTheFirstsEndJetAtLevelThree) {
  const KorCgSplineCurve first = seven_point_cubic(0.0, 1.0);
  KorCgSplineCurve second = seven_point_cubic(6.0, -0.7);
  const KorCgSplineCurve before = second;
  const KorDMJet jet = params_end_jet(first, false);
  ASSERT_TRUE(KorDMTopoSetCrvDerivative(&second, 2, 3, 3, jet));

  const KorDMJet a = params_end_jet(first, false), b = params_end_jet(second, true);
  EXPECT_LE(a.position.distance(b.position), 1e-12);
  // The angle is compared, not the length, because the two curves may pass the joint at different
  // speeds. Curvature vectors do not depend on speed, so they can be compared directly.
  EXPECT_LE(a.d1.angle(b.d1), 1e-10);
  const KorCgCurveJet ka(a.position, a.d1, a.d2, a.d3), kb(b.position, b.d1, b.d2, b.d3);
  EXPECT_LE((ka.curvature_vector() - kb.curvature_vector()).length(), 1e-9 * ka.curvature_vector().length());
  const KorDMJet kept_before = params_end_jet(before, false), kept_after = params_end_jet(second, false);
  EXPECT_LE(kept_before.position.distance(kept_after.position), 1e-12);
  EXPECT_LE((kept_before.d1 - kept_after.d1).length(), 1e-12);
  EXPECT_LE((kept_before.d2 - kept_after.d2).length(), 1e-12);
  int moved = 0;
  for (std::size_t i = 0; i < 7; ++i) moved += before.control_point(i).distance(second.control_point(i)) > 0.0;
  // Position and first two derivatives at a clamped end depend on the three nearest control
  // points, so level 3 moves three of the seven. The far end rests on the last three, which stay
  // put.
  EXPECT_EQ(moved, 3);
}

TEST(KorDMTopoSetCrvDerivative, LevelZeroEndsAndKindsAndFailures) {
  KorCgSplineCurve curve = seven_point_cubic(6.0, -0.7);
  const KorCgSplineCurve before = curve;
  const KorDMJet jet = params_end_jet(seven_point_cubic(0.0, 1.0), false);
  // Level 0 asks for nothing: the call succeeds and no control point may move at all.
  EXPECT_TRUE(KorDMTopoSetCrvDerivative(&curve, 2, 0, 3, jet));
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(before.control_point(i).distance(curve.control_point(i)), 0.0);
  // Ends are numbered 2 for the start and 3 for the end; 1 and 4 are refused, and so is an entity
  // that is not a curve.
  EXPECT_FALSE(KorDMTopoSetCrvDerivative(&curve, 1, 2, 0, jet));
  EXPECT_FALSE(KorDMTopoSetCrvDerivative(&curve, 4, 2, 0, jet));
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  EXPECT_FALSE(KorDMTopoSetCrvDerivative(&plane, 2, 2, 0, jet));
  // A failed alignment is reported as such; the curve is unchanged.
  KorDMJet broken = jet;
  broken.d1 = Kor3dVector(std::nan(""), 0, 0);
  EXPECT_FALSE(KorDMTopoSetCrvDerivative(&curve, 3, 2, 0, broken));
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(before.control_point(i).distance(curve.control_point(i)), 0.0);
  KorAssertionRecorder recorder;
  EXPECT_TRUE(KorDMTopoSetCrvDerivative(&curve, 3, 7, 0, jet));  // reported, clamped to 4
  EXPECT_EQ(recorder.count(), 1u);
  // Level 4 reaches up to the third derivative. Its bound grows with the length of d3.
  const KorDMJet end = params_end_jet(curve, false);
  EXPECT_LE(end.position.distance(jet.position), 1e-12);
  EXPECT_LE((end.d3 - jet.d3).length(), 1e-8 * (1.0 + jet.d3.length()));
}

TEST(KorDMTopoParams, CurveEndInfosAndDistances) {
  KorCgEntity* line = new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), KorInterval(0.0, 10.0));
  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < 3; ++i) pts.append(Kor3dPoint(i, 0, 0));
  KorCgEntity* poly = new KorCgPolygon(pts);
  KorCgEntity* plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorDMObject* curve = new KorDMObject(line, nullptr);
  KorDMObject* polygon = new KorDMObject(poly, nullptr);
  KorDMObject* surface = new KorDMObject(plane, nullptr);
  // The nearer end decides: on a line over [0, 10], 2.0 gives the start, 2, and 8.0 the end, 3.
  // The middle, 5.0, goes to the end.
  EXPECT_EQ(KorDMTopoGetCrvParInfo(curve, 2.0), 2);
  EXPECT_EQ(KorDMTopoGetCrvParInfo(curve, 8.0), 3);
  EXPECT_EQ(KorDMTopoGetCrvParInfo(curve, 5.0), 3);
  EXPECT_EQ(KorDMTopoGetCrvParInfo(polygon, 0.0), 2);
  EXPECT_EQ(KorDMTopoGetCrvParInfo(polygon, 0.5), 3);
  {
    KorAssertionRecorder recorder;
    // A surface and a null object have no curve ends: both give 0 with a report.
    EXPECT_EQ(KorDMTopoGetCrvParInfo(surface, 0.0), 0);
    EXPECT_EQ(KorDMTopoGetCrvParInfo(nullptr, 0.0), 0);
    EXPECT_EQ(recorder.count(), 2u);
  }
  EXPECT_DOUBLE_EQ(KorDMTopoUVDistance(KorUVPar(1, 1), KorUVPar(4, 5)), 5.0);
  curve->delete_object(false);
  polygon->delete_object(false);
  surface->delete_object(false);
}

TEST(KorDMTopoParams, EdgesOfASurfaceOverOneByTwo) {
  const KorInterval ur(0.0, 1.0), vr(0.0, 2.0);
  KorCgEntity* plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &ur, &vr);
  const KorCgSurface& surface = *static_cast<KorCgSurface*>(plane);
  KorDMObject* object = new KorDMObject(plane, nullptr);
  // Edges 1 and 3 are the lower and upper v borders, 2 and 4 the upper and lower u borders. Each
  // runs in the direction of its growing parameter, so the four do not form a loop: edge 3 goes
  // from (0, 2) to (1, 2), edge 4 from (0, 0) to (0, 2).
  struct Row {
    int edge;
    Kor3dPoint start, end;
  } rows[] = {
      {1, {0, 0, 0}, {1, 0, 0}}, {2, {1, 0, 0}, {1, 2, 0}}, {3, {0, 2, 0}, {1, 2, 0}}, {4, {0, 0, 0}, {0, 2, 0}}};
  for (const Row& r : rows) {
    // The caller owns the returned curve.
    std::unique_ptr<KorCgCurve> c(KorDMTopoGetEdgeCurve(surface, r.edge));
    ASSERT_NE(c, nullptr) << r.edge;
    Kor3dPoint s, e;
    c->evaluate(c->start_param(), KorEvalFromRight, &s);
    c->evaluate(c->end_param(), KorEvalFromLeft, &e);
    EXPECT_LE(s.distance(r.start), 1e-12) << r.edge;
    EXPECT_LE(e.distance(r.end), 1e-12) << r.edge;
  }
  KorAssertionRecorder recorder;
  EXPECT_EQ(KorDMTopoGetEdgeCurve(surface, 5), nullptr);
  EXPECT_EQ(KorDMTopoGetEdgeCurve(surface, 0), nullptr);
  // Edge 2 fixes u at its upper limit 1 and uses the parameter as v. Edge 3 fixes v at 2 and uses
  // it as u.
  const KorUVPar p2 = KorDMTopoEvalUVPar(0.5, object, 2, nullptr);
  EXPECT_EQ(p2.u(), 1.0);
  EXPECT_EQ(p2.v(), 0.5);
  const KorUVPar p3 = KorDMTopoEvalUVPar(0.5, object, 3, nullptr);
  EXPECT_EQ(p3.u(), 0.5);
  EXPECT_EQ(p3.v(), 2.0);
  // For an unknown edge number both coordinates take the parameter, and the call is reported.
  const KorUVPar bad = KorDMTopoEvalUVPar(0.25, object, 6, nullptr);
  EXPECT_EQ(bad.u(), 0.25);
  EXPECT_EQ(bad.v(), 0.25);
  const KorUVPar uv(0.3, 0.7);
  // This is the way back from uv to an edge parameter: edges 1 and 3 read u, edges 2 and 4 read v.
  // Edge 5 needs a boundary object; without one the result is 0 with a report.
  EXPECT_EQ(KorDMTopoFindPar(uv, 1, nullptr), 0.3);
  EXPECT_EQ(KorDMTopoFindPar(uv, 3, nullptr), 0.3);
  EXPECT_EQ(KorDMTopoFindPar(uv, 2, nullptr), 0.7);
  EXPECT_EQ(KorDMTopoFindPar(uv, 4, nullptr), 0.7);
  EXPECT_EQ(KorDMTopoFindPar(uv, 5, nullptr), 0.0);
  double ta = -1, tb = -1;
  KorDMTopoFindParRange(KorUVPar(0.1, 0.2), KorUVPar(0.8, 0.9), 4, nullptr, ta, tb);
  EXPECT_EQ(ta, 0.2);
  EXPECT_EQ(tb, 0.9);
  // An unknown edge leaves both outputs alone, so ta still holds 0.2 from the call before.
  KorDMTopoFindParRange(KorUVPar(0.1, 0.2), KorUVPar(0.8, 0.9), 7, nullptr, ta, tb);
  EXPECT_EQ(ta, 0.2);
  // The five reports are the edge curves 5 and 0, the evaluation on edge 6, the lookup on edge 5
  // without an object, and the range on edge 7.
  EXPECT_EQ(recorder.count(), 5u);
  object->delete_object(false);
}

TEST(KorDMTopoParams, SnappedRangeTestAndIndexRanges) {
  const KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  bool snapped = true;
  KorUVPar out(-1, -1);
  // A parameter 5e-13 past the border still counts as inside and is moved onto it; 2e-12 past is
  // outside.
  EXPECT_TRUE(inside_parameter_range(&plane, KorUVPar(1 + 5e-13, 0.5), &snapped, &out));
  EXPECT_TRUE(snapped);
  EXPECT_EQ(out.u(), 1.0);
  EXPECT_EQ(out.v(), 0.5);
  EXPECT_FALSE(inside_parameter_range(&plane, KorUVPar(1 + 2e-12, 0.5), &snapped, &out));
  EXPECT_FALSE(inside_parameter_range(&plane, KorUVPar(0.5, -1), &snapped, &out));
  EXPECT_FALSE(snapped);
  // The output is written when a parameter was snapped. For a plain inside point it keeps the -1
  // set here, so callers must go on using their own value.
  out = KorUVPar(-1, -1);
  EXPECT_TRUE(inside_parameter_range(&plane, KorUVPar(0.5, 0.5), &snapped, &out));
  EXPECT_FALSE(snapped);
  EXPECT_EQ(out.u(), -1.0);
  // Both output pointers may be null.
  EXPECT_FALSE(inside_parameter_range(nullptr, KorUVPar(0.5, 0.5), nullptr, nullptr));
  EXPECT_FALSE(inside_parameter_range(&plane, KorUVPar(std::nan(""), 0.5), &snapped, nullptr));

  std::uint64_t first = 9, last = 9;
  const KorSbQrtBSpline bezier(3, {0.0, 1.0}, {4, 4});
  // Finds the first and last control points that act at a parameter. Inside the single cubic span
  // all four do; at its end 1.0 the last one alone does.
  get_index_range(bezier, 0.4, false, first, last);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 3u);
  // With true the range grows by one on each side but stays within the points: at 0.0 it is 0 to
  // 1, not -1 to 1.
  get_index_range(bezier, 0.0, true, first, last);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 1u);
  get_index_range(bezier, 1.0, false, first, last);
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(last, 3u);
  const KorSbQrtBSpline spline(3, {0.0, 1.0, 2.0}, {4, 1, 4});
  // At a simple inner knot a cubic has three active points, 1 to 3 of the five; widened, the range
  // covers 0 to 4.
  get_index_range(spline, 1.0, false, first, last);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, 3u);
  get_index_range(spline, 1.0, true, first, last);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 4u);
}

// The start point of the closed curve has two parameters, 0 and 1. The range takes the one that
// lies on the same side of the seam as the other point.
TEST(KorDMTopoParams, RangesOnAClosedBoundaryCurveAroundItsSeam) {
  KorCgEntity* plane_entity = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorDMObject* surface = new KorDMObject(plane_entity, nullptr);
  const auto* plane = static_cast<const KorCgSurface*>(surface->get_working_entity());
  // A closed uv square over [0, 1], starting and ending at (0.2, 0.2).
  const KorSbQrtBSpline basis(1, {0.0, 0.25, 0.5, 0.75, 1.0}, {2, 1, 1, 1, 2});
  KorArray<KorUVPar> uv;
  for (const KorUVPar& p :
       {KorUVPar(0.2, 0.2), KorUVPar(0.8, 0.2), KorUVPar(0.8, 0.8), KorUVPar(0.2, 0.8), KorUVPar(0.2, 0.2)})
    uv.append(p);
  KorCgEntity* boundary = new KorBrSplSurfaceCurve(plane, basis, uv);
  KorDMObject* edge_object = new KorDMObject(boundary, nullptr);
  double ta = -1, tb = -1;
  // (0.68, 0.2) lies 0.48 along the first side of length 0.6, so tb = 0.25 * 0.8 = 0.2 and the
  // seam point counts as 0.
  KorDMTopoFindParRange(KorUVPar(0.2, 0.2), KorUVPar(0.68, 0.2), 5, edge_object, ta, tb);
  EXPECT_EQ(ta, 0.0);
  EXPECT_NEAR(tb, 0.2, 1e-9);
  // (0.2, 0.68) lies on the last side, 0.12 past its beginning at 0.75, so tb = 0.8 and the seam
  // point counts as 1.
  KorDMTopoFindParRange(KorUVPar(0.2, 0.2), KorUVPar(0.2, 0.68), 5, edge_object, ta, tb);
  EXPECT_EQ(ta, 1.0);
  EXPECT_NEAR(tb, 0.8, 1e-9);
  // Away from the seam the results follow the order of the arguments, so ta may be larger than tb.
  KorDMTopoFindParRange(KorUVPar(0.8, 0.5), KorUVPar(0.44, 0.2), 5, edge_object, ta, tb);
  EXPECT_NEAR(ta, 0.375, 1e-9);
  EXPECT_NEAR(tb, 0.1, 1e-9);
  // A seam point on its own, with no second point to decide, gives the start parameter 0.
  EXPECT_EQ(KorDMTopoFindPar(KorUVPar(0.2, 0.2), 5, edge_object), 0.0);
  EXPECT_NEAR(KorDMTopoFindPar(KorUVPar(0.8, 0.5), 5, edge_object), 0.375, 1e-9);
  const KorUVPar at = KorDMTopoEvalUVPar(0.375, surface, 5, edge_object);
  EXPECT_NEAR(at.u(), 0.8, 1e-12);
  EXPECT_NEAR(at.v(), 0.5, 1e-12);
  // The boundary curve was built on the plane held by surface, so it goes first.
  edge_object->delete_object(false);
  surface->delete_object(false);
}

}  // namespace
