// Tests of the curve-generation function's curve construction: degrees,
// control points and knots by mode, representation, order, continuity and
// closure; interpolation of the points; the joints the topology reports;
// regeneration; chord parameters and tangents; curve points after an
// adjustment; the polygon conversion; curves from entities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "CurveGenerateTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMTopoCont.h"

namespace {

using Access = KorDMFuncCurveGenerateTestAccess;

// One row of the construction table: the parameters, the number of points
// and what the curves must look like.
struct CrvBuildRow {
  const char* name;
  int mode;
  int rep_type;
  int order;
  int continuity;
  bool open;
  std::size_t n_points;
  // Per curve: degree, control points, and for a single spline its knot
  // multiplicities (empty: not checked).
  KorArray<int> degrees;
  KorArray<int> n_control_points;
  KorArray<int> mults;
};

std::ostream& operator<<(std::ostream& out, const CrvBuildRow& row) {
  return out << row.name;
}

// Multiplicities of a curve's breakpoints.
KorArray<int> crvbuild_mults(const KorCgControlPointCurve& curve) {
  KorArray<double> values;
  KorArray<int> mults;
  curve.basis().get_bp(values, mults);
  return mults;
}

const CrvBuildRow kCrvBuildRows[] = {
    // Mode 1, Bezier spans: lines, raised to order - 1; Hermite cubics raised likewise.
    {"LinesOrder2", 1, 1, 2, 0, true, 3, {1, 1}, {2, 2}, {}},
    {"LinesRaisedToCubics", 1, 1, 4, 0, true, 3, {3, 3}, {4, 4}, {}},
    {"HermiteCubics", 1, 1, 4, 1, true, 4, {3, 3, 3}, {4, 4, 4}, {}},
    {"HermiteRaisedForCurvature", 1, 1, 4, 2, true, 4, {5, 5, 5}, {6, 6, 6}, {}},
    {"HermiteRaisedForTorsion", 1, 1, 2, 3, true, 3, {7, 7}, {8, 8}, {}},
    {"HermiteClosed", 1, 1, 4, 1, false, 4, {3, 3, 3, 3}, {4, 4, 4, 4}, {}},
    // Mode 1, one spline through all points.
    {"Polyline", 1, 2, 2, 0, true, 4, {1}, {4}, {2, 1, 1, 2}},
    {"PolylineRaised", 1, 2, 4, 0, true, 4, {3}, {10}, {4, 3, 3, 4}},
    {"HermiteSpline", 1, 2, 4, 1, true, 4, {3}, {8}, {4, 2, 2, 4}},
    {"HermiteSplineRaised", 1, 2, 6, 2, true, 4, {5}, {14}, {6, 4, 4, 6}},
    {"HermiteSplineOfPolygonRep", 1, 3, 4, 1, true, 5, {3}, {10}, {4, 2, 2, 2, 4}},
    {"HermiteSplineClosed", 1, 2, 4, 1, false, 4, {3}, {10}, {4, 2, 2, 2, 4}},
    // Mode 2, Bezier chain: segments of up to `order` points sharing their ends.
    {"ChainQuadratics", 2, 1, 3, 0, true, 5, {2, 2}, {3, 3}, {}},
    {"ChainCubicAndLine", 2, 1, 4, 0, true, 5, {3, 1}, {4, 2}, {}},
    {"ChainClosed", 2, 1, 4, 0, false, 4, {3, 1}, {4, 2}, {}},
    // Mode 2, a clamped uniform spline over the points.
    {"ClampedCubic", 2, 2, 4, 0, true, 6, {3}, {6}, {4, 1, 1, 4}},
    {"ClampedDegreeCappedByPoints", 2, 2, 8, 0, true, 6, {5}, {6}, {6, 6}},
    {"ClampedClosed", 2, 2, 4, 0, false, 4, {3}, {5}, {4, 1, 4}},
};

class KorDMFuncCurveGenerateBuildTable : public ::testing::TestWithParam<CrvBuildRow> {};

}  // namespace

TEST_P(KorDMFuncCurveGenerateBuildTable, CurvesHaveTheDegreesControlPointsAndKnotsOfTheirRow) {
  const CrvBuildRow& row = GetParam();
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(row.order, 1, row.continuity, row.mode, row.rep_type, row.open);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(row.n_points);
  s.append_points(points);
  const KorArray<KorDMObject*>& curves = s.curves();
  ASSERT_EQ(curves.size(), row.degrees.size());
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const KorCgControlPointCurve* curve = CrvGenScene::curve_of(curves[i]);
    ASSERT_NE(curve, nullptr) << i;
    EXPECT_EQ(curve->degree(), row.degrees[i]) << i;
    EXPECT_EQ(static_cast<int>(curve->n_control_points()), row.n_control_points[i]) << i;
  }
  if (!row.mults.empty()) {
    const KorArray<int> mults = crvbuild_mults(*CrvGenScene::curve_of(curves[0]));
    ASSERT_EQ(mults.size(), row.mults.size());
    for (std::size_t i = 0; i < mults.size(); ++i) EXPECT_EQ(mults[i], row.mults[i]) << i;
  }
  // Every point drives exactly one curve; the closing point drives nothing.
  const KorDMFuncCurveGenerate::LocalData* data = s.function.local_data();
  EXPECT_EQ(data->update_objects.size(), points.size());
  EXPECT_EQ(data->point_infos[0]->points.size(), points.size());
  EXPECT_TRUE(crvgen_quiet(recorder));
}

INSTANTIATE_TEST_SUITE_P(Rows, KorDMFuncCurveGenerateBuildTable, ::testing::ValuesIn(kCrvBuildRows),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The normalised chord-length parameters of points, measured here.
KorArray<double> crvbuild_chords(const KorArray<Kor3dPoint>& points) {
  KorArray<double> t(points.size(), 0.0);
  for (std::size_t i = 1; i < points.size(); ++i) t[i] = t[i - 1] + points[i - 1].distance(points[i]);
  for (std::size_t i = 1; i < points.size(); ++i) t[i] /= t[points.size() - 1];
  return t;
}

}  // namespace

TEST(KorDMFuncCurveGenerateBuild, ModeOneCurvesPassThroughEveryPoint) {
  struct Case {
    int rep_type;
    int order;
    int continuity;
  };
  for (const Case c : {Case{1, 2, 0}, Case{1, 4, 1}, Case{1, 6, 2}, Case{1, 8, 3}, Case{2, 2, 0}, Case{2, 4, 1},
                       Case{2, 6, 2}, Case{2, 8, 3}}) {
    SCOPED_TRACE(testing::Message() << "rep " << c.rep_type << " order " << c.order << " cont " << c.continuity);
    KorAssertionRecorder recorder;
    CrvGenScene s;
    s.configure(c.order, 1, c.continuity, 1, c.rep_type, true);
    const KorArray<Kor3dPoint> points = crvgen_zigzag(6);
    s.append_points(points);
    const KorArray<KorDMObject*>& curves = s.curves();
    if (c.rep_type == 1) {
      // Span i runs from point i to point i + 1.
      ASSERT_EQ(curves.size(), points.size() - 1);
      for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const KorCgControlPointCurve* curve = CrvGenScene::curve_of(curves[i]);
        EXPECT_LT(curve->point_at(curve->start_param()).distance(points[i]), 1e-12) << i;
        EXPECT_LT(curve->point_at(curve->end_param()).distance(points[i + 1]), 1e-12) << i;
      }
    } else {
      // The spline meets point i at its chord-length parameter.
      ASSERT_EQ(curves.size(), 1u);
      const KorCgControlPointCurve* curve = CrvGenScene::curve_of(curves[0]);
      const KorArray<double> t = crvbuild_chords(points);
      for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_LT(curve->point_at(t[i], KorEvalFromLeft).distance(points[i]), 1e-12) << i;
    }
    EXPECT_TRUE(crvgen_quiet(recorder));
  }
}

TEST(KorDMFuncCurveGenerateBuild, ClosedAndChainCurvesPassThroughEveryPoint) {
  // Closed mode-1 sets and mode-2 chains, open and closed. Every point is
  // measured twice: on the curve and at the parameter or control point it
  // drives, and against the curves' own structure (span ends, breakpoints,
  // segment ends), the closing point included.
  struct Case {
    int mode;
    int rep_type;
    int order;
    int continuity;
    bool open;
  };
  for (const Case c :
       {Case{1, 1, 2, 0, false}, Case{1, 1, 4, 1, false}, Case{1, 1, 6, 2, false}, Case{1, 2, 2, 0, false},
        Case{1, 2, 4, 1, false}, Case{1, 2, 8, 3, false}, Case{2, 1, 3, 0, true}, Case{2, 1, 4, 0, true},
        Case{2, 1, 3, 0, false}, Case{2, 1, 4, 0, false}, Case{2, 2, 4, 0, true}, Case{2, 2, 4, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " rep " << c.rep_type << " order " << c.order << " cont "
                                    << c.continuity << (c.open ? " open" : " closed"));
    KorAssertionRecorder recorder;
    CrvGenScene s;
    s.configure(c.order, 1, c.continuity, c.mode, c.rep_type, c.open);
    const KorArray<Kor3dPoint> points = crvgen_zigzag(6);
    s.append_points(points);
    const std::size_t n = points.size();
    // The defining points with the closing one: P[n] = P[0] when closed.
    const std::size_t n_all = c.open ? n : n + 1;
    const auto point = [&](std::size_t i) { return points[i % n]; };
    const KorArray<KorDMObject*> curves = s.curves();
    ASSERT_FALSE(curves.empty());

    // What every point drives lies on it.
    const KorDMFuncCurveGenerate::LocalData* data = s.function.local_data();
    ASSERT_EQ(data->update_objects.size(), n);
    for (std::size_t j = 0; j < n; ++j) {
      const KorCgControlPointCurve* curve = CrvGenScene::curve_of(data->update_objects[j]);
      ASSERT_NE(curve, nullptr) << j;
      if (c.mode == 1) {
        ASSERT_EQ(data->update_pars.size(), n);
        EXPECT_LT(curve->point_at(data->update_pars[j]->get_param()).distance(points[j]), 1e-12) << j;
      } else {
        ASSERT_EQ(data->update_kps.size(), n);
        const int index = data->update_kps[j]->get_index();
        ASSERT_LT(static_cast<std::size_t>(index), curve->n_control_points()) << j;
        EXPECT_LT(curve->control_point(static_cast<std::size_t>(index)).distance(points[j]), 1e-12) << j;
      }
    }

    // The curves' own structure meets the points in order.
    if (c.rep_type == 1) {
      // Consecutive segments; in mode 1 one per span, in mode 2 the ends of
      // segments of up to `order` points.
      const std::size_t step = c.mode == 1 ? 1 : static_cast<std::size_t>(c.order - 1);
      ASSERT_EQ(curves.size(), (n_all - 1 + step - 1) / step);
      for (std::size_t i = 0; i < curves.size(); ++i) {
        const KorCgControlPointCurve* curve = CrvGenScene::curve_of(curves[i]);
        const std::size_t first = i * step, last = std::min(first + step, n_all - 1);
        EXPECT_LT(curve->point_at(curve->start_param()).distance(point(first)), 1e-12) << i;
        EXPECT_LT(curve->point_at(curve->end_param()).distance(point(last)), 1e-12) << i;
      }
    } else if (c.mode == 1) {
      // One spline meeting point i at its breakpoint i.
      ASSERT_EQ(curves.size(), 1u);
      const KorCgControlPointCurve* curve = CrvGenScene::curve_of(curves[0]);
      KorArray<double> breakpoints;
      KorArray<int> mults;
      curve->basis().get_bp(breakpoints, mults);
      ASSERT_EQ(breakpoints.size(), n_all);
      for (std::size_t i = 0; i < n_all; ++i)
        EXPECT_LT(curve->point_at(breakpoints[i], KorEvalFromLeft).distance(point(i)), 1e-12) << i;
    } else {
      // A clamped spline over the points: it starts and ends at the first
      // and the last of them.
      ASSERT_EQ(curves.size(), 1u);
      const KorCgControlPointCurve* curve = CrvGenScene::curve_of(curves[0]);
      EXPECT_LT(curve->point_at(curve->start_param()).distance(point(0)), 1e-12);
      EXPECT_LT(curve->point_at(curve->end_param()).distance(point(n_all - 1)), 1e-12);
    }
    EXPECT_TRUE(crvgen_quiet(recorder));
  }
}

TEST(KorDMFuncCurveGenerateBuild, JointsOfBezierSpansMeetTheAskedContinuityAfterTheTopologyAdjustment) {
  for (int continuity = 1; continuity <= 3; ++continuity) {
    SCOPED_TRACE(continuity);
    KorAssertionRecorder recorder;
    CrvGenScene s;
    s.configure(4, 1, continuity, 1, 1, true);
    s.append_points(crvgen_zigzag(5));
    const KorArray<KorDMObject*> curves = s.curves();
    ASSERT_EQ(curves.size(), 4u);
    // The topology records one joint per pair of consecutive spans at the asked levels.
    const KorArray<BasicsTopoJoint> joints = basics_topo_joints(*s.modifier.get_topo(1));
    ASSERT_EQ(joints.size(), 3u);
    for (const BasicsTopoJoint& joint : joints) {
      EXPECT_EQ(joint.cont.pos_info, 2);
      EXPECT_EQ(joint.cont.tan_info, 2);
      EXPECT_EQ(joint.cont.cur_info, continuity >= 2 ? 2 : 1);
      EXPECT_EQ(joint.cont.tor_info, continuity == 3 ? 2 : 1);
    }
    bool global_modelling = true;
    bool references = true;
    ASSERT_TRUE(s.function.init(global_modelling, references));
    EXPECT_FALSE(global_modelling);
    EXPECT_FALSE(references);
    for (std::size_t i = 0; i + 1 < curves.size(); ++i) {
      const KorCgControlPointCurve* a = CrvGenScene::curve_of(curves[i]);
      const KorCgControlPointCurve* b = CrvGenScene::curve_of(curves[i + 1]);
      EXPECT_GE(crvgen_joint_level(*a, *b, 1e-6), continuity) << i;
    }
    EXPECT_TRUE(crvgen_quiet(recorder));
  }
}

TEST(KorDMFuncCurveGenerateBuild, ClosedChainJoinsTheLastCurveBackToTheFirst) {
  for (const int rep_type : {1, 2}) {
    SCOPED_TRACE(rep_type);
    KorAssertionRecorder recorder;
    CrvGenScene s;
    s.configure(4, 1, 0, 2, rep_type, false);
    const KorArray<Kor3dPoint> points = crvgen_zigzag(4);
    s.append_points(points);
    const KorArray<KorDMObject*>& curves = s.curves();
    const KorCgControlPointCurve* first = CrvGenScene::curve_of(curves[0]);
    const KorCgControlPointCurve* last = CrvGenScene::curve_of(curves.last());
    EXPECT_LT(last->point_at(last->end_param()).distance(first->point_at(first->start_param())), 1e-12);
    EXPECT_LT(first->point_at(first->start_param()).distance(points[0]), 1e-12);
    // The closing point is not kept and drives nothing.
    EXPECT_EQ(s.function.local_data()->point_infos[0]->points.size(), 4u);
    EXPECT_EQ(s.function.local_data()->update_kps.size(), 4u);
    const KorArray<BasicsTopoJoint> joints = basics_topo_joints(*s.modifier.get_topo(1));
    ASSERT_EQ(joints.size(), curves.size());
    bool closes = false;
    for (const BasicsTopoJoint& joint : joints)
      closes |= (joint.object1 == curves.last() && joint.object2 == curves[0]) ||
                (joint.object1 == curves[0] && joint.object2 == curves.last());
    EXPECT_TRUE(closes);
    EXPECT_TRUE(crvgen_quiet(recorder));
  }
}

TEST(KorDMFuncCurveGenerateBuild, RegenerationKeepsTheCurveObjectsAndDropsOnlySurplusOnes) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, true);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(5);
  s.append_points(points);
  const KorArray<KorDMObject*> before = s.curves();
  ASSERT_EQ(before.size(), 4u);
  // Moving a point rebuilds the same spans in the same objects.
  ASSERT_TRUE(s.function.set_point(2, points[2] + Kor3dVector(0.0, 0.0, 0.5)));
  const KorArray<KorDMObject*>& after = s.curves();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
  const KorCgControlPointCurve* moved = CrvGenScene::curve_of(after[1]);
  EXPECT_LT(moved->point_at(moved->end_param()).distance(points[2] + Kor3dVector(0.0, 0.0, 0.5)), 1e-12);
  // Removing a point keeps the first three objects and takes the fourth out of the set.
  s.function.remove_point(4);
  ASSERT_EQ(s.curves().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(s.curves()[i], before[i]) << i;
  EXPECT_FALSE(s.objects.is_member(before[3]));
  EXPECT_EQ(s.objects.n_objects(), 3);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateBuild, AFirstSetOfOnePointRemovesEveryCurve) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, true);
  s.append_points(crvgen_zigzag(3));
  ASSERT_EQ(s.objects.n_objects(), 2);
  s.function.remove_point(2);
  s.function.remove_point(1);
  EXPECT_TRUE(s.curves().empty());
  EXPECT_EQ(s.objects.n_objects(), 0);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateBuild, ALaterSetUnderTwoPointsIsSkipped) {
  KorAssertionRecorder recorder;
  for (const std::size_t later : {std::size_t{0}, std::size_t{1}}) {
    CrvGenScene s;
    s.configure(4, 1, 1, 1, 1, false);
    KorArray<KorArray<Kor3dPoint>> sets;
    sets.append(crvgen_zigzag(3));
    sets.append(KorArray<Kor3dPoint>(later, Kor3dPoint(5.0, 5.0, 5.0)));
    Access::set_point_sets(s.function, sets);
    Access::generate_curve(s.function, false);
    // The first (closed) set gives three spans; the short set neither grows nor shrinks.
    EXPECT_EQ(s.curves().size(), 3u);
    EXPECT_EQ(s.function.local_data()->point_infos[0]->points.size(), 3u);
    EXPECT_EQ(s.function.local_data()->point_infos[1]->points.size(), later);
  }
  EXPECT_TRUE(crvgen_quiet(recorder));
}

// ---- chord parameters and tangents

namespace {

struct CrvAkimaCase {
  const char* name;
  bool open;
  KorArray<Kor3dPoint> points;
  KorArray<double> parameters;
  KorArray<Kor3dVector> tangents;
};

void crvbuild_expect_data(const CrvAkimaCase& c) {
  SCOPED_TRACE(c.name);
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, c.open);
  KorArray<KorArray<Kor3dPoint>> sets;
  sets.append(c.points);
  Access::set_point_sets(s.function, sets);
  Access::update_data(s.function, 0);
  const KorDMFuncCurveGenerate::PointInfo& info = *s.function.local_data()->point_infos[0];
  ASSERT_EQ(info.parameters.size(), c.parameters.size());
  ASSERT_EQ(info.tangents.size(), c.tangents.size());
  for (std::size_t i = 0; i < c.parameters.size(); ++i) EXPECT_NEAR(info.parameters[i], c.parameters[i], 1e-15) << i;
  for (std::size_t i = 0; i < c.tangents.size(); ++i)
    EXPECT_LT((info.tangents[i] - c.tangents[i]).length(), 1e-12)
        << i << " " << info.tangents[i].x() << " " << info.tangents[i].y();
  EXPECT_TRUE(crvgen_quiet(recorder));
}

}  // namespace

TEST(KorDMFuncCurveGenerateBuild, ChordParametersAndAkimaTangentsOfTheWorkedExamples) {
  const Kor3dVector zero(0.0, 0.0, 0.0);
  // Three points around a corner: the end tangents mirror the middle one about the end chords.
  crvbuild_expect_data({"Corner",
                        true,
                        {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)},
                        {0.0, 0.5, 1.0},
                        {Kor3dVector(3, -1, 0), Kor3dVector(1, 1, 0), Kor3dVector(-1, 3, 0)}});
  crvbuild_expect_data({"TwoPoints",
                        true,
                        {Kor3dPoint(1, 2, 3), Kor3dPoint(4, 6, 3)},
                        {0.0, 1.0},
                        {Kor3dVector(3, 4, 0), Kor3dVector(3, 4, 0)}});
  // Five collinear points: four equal slopes leave the middle point a zero tangent.
  crvbuild_expect_data(
      {"CollinearKeepsZeroInTheMiddle",
       true,
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(3, 0, 0), Kor3dPoint(4, 0, 0)},
       {0.0, 0.25, 0.5, 0.75, 1.0},
       {Kor3dVector(4, 0, 0), Kor3dVector(4, 0, 0), zero, Kor3dVector(4, 0, 0), Kor3dVector(4, 0, 0)}});
}

TEST(KorDMFuncCurveGenerateBuild, AkimaWeightsFollowTheSlopeDifferencesAndClosedSetsWrap) {
  // Open set of six points: the Akima rule at points 2 and 3, measured from
  // the slopes computed here.
  const KorArray<Kor3dPoint> points = crvgen_zigzag(6);
  const KorArray<double> t = crvbuild_chords(points);
  KorArray<Kor3dVector> m;
  for (std::size_t j = 0; j + 1 < points.size(); ++j) m.append((points[j + 1] - points[j]) / (t[j + 1] - t[j]));
  const auto akima = [](const Kor3dVector& a, const Kor3dVector& b, const Kor3dVector& c, const Kor3dVector& d) {
    const double w1 = (b - a).length();
    const double w2 = (d - c).length();
    return c * (w1 / (w1 + w2)) + b * (w2 / (w1 + w2));
  };
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, true);
  KorArray<KorArray<Kor3dPoint>> sets;
  sets.append(points);
  Access::set_point_sets(s.function, sets);
  Access::update_data(s.function, 0);
  const KorArray<Kor3dVector>& T = s.function.local_data()->point_infos[0]->tangents;
  EXPECT_LT((T[2] - akima(m[0], m[1], m[2], m[3])).length(), 1e-12);
  EXPECT_LT((T[3] - akima(m[1], m[2], m[3], m[4])).length(), 1e-12);
  const Kor3dVector t1 = (points[2] - points[0]) / (t[2] - t[0]);
  EXPECT_LT((T[1] - t1).length(), 1e-12);
  EXPECT_LT((T[0] - (m[0] * 2.0 - t1)).length(), 1e-12);

  // A closed square (the closing point repeats the first): every corner has
  // the slopes of its two sides twice, so its tangent is their mean.
  KorArray<Kor3dPoint> square = {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0),
                                 Kor3dPoint(0, 0, 0)};
  s.configure(4, 1, 1, 1, 1, false);
  sets[0] = square;
  Access::set_point_sets(s.function, sets);
  Access::update_data(s.function, 0);
  const KorArray<Kor3dVector>& closed = s.function.local_data()->point_infos[0]->tangents;
  // Slopes of the sides: length 1 over parameter 0.25.
  EXPECT_LT((closed[0] - Kor3dVector(2, -2, 0)).length(), 1e-12);
  EXPECT_LT((closed[1] - Kor3dVector(2, 2, 0)).length(), 1e-12);
  EXPECT_LT((closed[4] - Kor3dVector(2, -2, 0)).length(), 1e-12);
}

// ---- curve points after an adjustment

TEST(KorDMFuncCurveGenerateBuild, UpdatePointsMovesTheCurvePointsOntoTheAdjustedCurves) {
  for (const int rep_type : {1, 2}) {
    SCOPED_TRACE(rep_type);
    KorAssertionRecorder recorder;
    CrvGenScene s;
    s.configure(4, 1, 2, 1, rep_type, true);
    const KorArray<Kor3dPoint> points = crvgen_zigzag(5);
    s.append_points(points);
    bool global_modelling = false;
    bool references = false;
    ASSERT_TRUE(s.function.init(global_modelling, references));
    s.function.update_points();
    const KorArray<Kor3dPoint>& on_curves = s.function.get_points();
    ASSERT_EQ(on_curves.size(), points.size());
    const KorDMFuncCurveGenerate::LocalData& data = *s.function.local_data();
    for (std::size_t j = 0; j < points.size(); ++j) {
      // The point lies where its parameter sits on the curve as it is now.
      const auto* curve = dynamic_cast<const KorCgCurve*>(data.update_objects[j]->get_stored_entity());
      ASSERT_NE(curve, nullptr);
      Kor3dPoint expected;
      curve->evaluate(data.update_pars[j]->get_param(), KorEvalFromRight, &expected);
      EXPECT_LT(on_curves[j].distance(expected), 1e-12) << j;
    }
    EXPECT_TRUE(crvgen_quiet(recorder));
  }
}

TEST(KorDMFuncCurveGenerateBuild, UpdatePointsInABezierChainMovesTheDefiningPointsWithTheControlPoints) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(3, 1, 0, 2, 1, true);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(5);
  s.append_points(points);
  // Move the second segment's middle control point behind the function's back.
  KorDMObject* second = s.curves()[1];
  KorCgEntity* moved = second->get_working_entity()->clone();
  ASSERT_TRUE(dynamic_cast<KorCgBezierCurve*>(moved)->set_control_point(1, Kor3dPoint(9, 9, 9)).is_ok());
  second->update_geometry(moved, false);
  delete moved;
  s.function.update_points();
  EXPECT_LT(s.function.get_points()[3].distance(Kor3dPoint(9, 9, 9)), 1e-12);
  EXPECT_LT(s.function.local_data()->point_infos[0]->points[3].distance(Kor3dPoint(9, 9, 9)), 1e-12);
  EXPECT_LT(s.function.get_points()[1].distance(points[1]), 1e-12);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateBuild, UpdatePointsWithPerPointArraysOutOfStepCopiesOrReports) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, true);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(4);
  s.append_points(points);
  // Another number of curve objects than points: the points are copied.
  Access::data(s.function).update_objects.resize(2);
  s.function.update_points();
  ASSERT_EQ(s.function.get_points().size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(s.function.get_points()[i], points[i]) << i;
  EXPECT_TRUE(crvgen_quiet(recorder));
  // As many objects as points but neither key points nor parameters for all of them.
  s.append_points({Kor3dPoint(9, 0, 0)});
  delete Access::data(s.function).update_pars.last();
  Access::data(s.function).update_pars.resize(Access::data(s.function).update_pars.size() - 1);
  s.function.update_points();
  EXPECT_TRUE(recorder.contains("kordmfunccurvegenerate", 1513));
}

// ---- polygon conversion

TEST(KorDMFuncCurveGenerateBuild, PolygonsBecomeCurvesThroughTheHermiteSamplesOfTheirPoints) {
  struct Case {
    int rep_type;
    int order;
    int segments;
    std::size_t n;
    int degree;
    int n_control_points;
  };
  // Order capped by the number of points; segments capped by n - m + 1.
  for (const Case c :
       {Case{1, 4, 1, 3, 2, 3}, Case{2, 4, 5, 3, 2, 3}, Case{2, 4, 3, 8, 3, 6}, Case{1, 6, 1, 9, 5, 6}}) {
    SCOPED_TRACE(testing::Message() << "rep " << c.rep_type << " n " << c.n);
    KorAssertionRecorder recorder;
    CrvGenScene s;
    s.configure(c.order, c.segments, 0, 4, c.rep_type, true);
    // Points on a parabola: the Hermite samples lie near it.
    KorArray<Kor3dPoint> points;
    for (std::size_t i = 0; i < c.n; ++i) {
      const double x = static_cast<double>(i) / static_cast<double>(c.n - 1);
      points.append(Kor3dPoint(x, x * x, 0.0));
    }
    KorArray<KorArray<Kor3dPoint>> sets;
    sets.append(points);
    Access::set_point_sets(s.function, sets);
    Access::update_data(s.function, 0);
    KorArray<KorCgEntity*> entities;
    entities.append(new KorCgPolygon(points));
    Access::convert_to_curve(s.function, entities);
    const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(entities[0]);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->degree(), c.degree);
    EXPECT_EQ(static_cast<int>(curve->n_control_points()), c.n_control_points);
    // The fitted curve runs from near the first to near the last point and stays near the parabola.
    EXPECT_LT(curve->point_at(curve->start_param()).distance(points[0]), 0.05);
    EXPECT_LT(curve->point_at(curve->end_param()).distance(points.last()), 0.05);
    for (int k = 0; k <= 20; ++k) {
      const Kor3dPoint p =
          curve->point_at(curve->start_param() + (curve->end_param() - curve->start_param()) * k / 20.0);
      EXPECT_LT(std::fabs(p.y() - p.x() * p.x()), 0.05) << k;
    }
    delete entities[0];
    EXPECT_TRUE(crvgen_quiet(recorder));
  }
}

TEST(KorDMFuncCurveGenerateBuild, PolygonConversionLeavesWhatItCannotConvert) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 0, 4, 1, true);
  KorArray<KorArray<Kor3dPoint>> sets;
  sets.append(crvgen_zigzag(4));
  sets.append(KorArray<Kor3dPoint>(1, Kor3dPoint(1, 1, 1)));
  Access::set_point_sets(s.function, sets);
  Access::update_data(s.function, 0);
  KorArray<KorCgEntity*> entities;
  KorCgEntity* single = new KorCgPolygon(sets[1]);
  entities.append(basics_test_curve());
  entities.append(single);
  Access::convert_to_curve(s.function, entities);
  // A curve is left as it is, and so is a polygon of one point.
  EXPECT_NE(dynamic_cast<KorCgSplineCurve*>(entities[0]), nullptr);
  EXPECT_EQ(entities[1], single);
  EXPECT_TRUE(crvgen_quiet(recorder));
  // One entity for two point sets: reported, the one converted.
  KorArray<KorCgEntity*> one;
  one.append(new KorCgPolygon(sets[0]));
  Access::convert_to_curve(s.function, one);
  EXPECT_TRUE(recorder.contains("kordmfunccurvegenerate", 2122));
  EXPECT_NE(dynamic_cast<KorCgBezierCurve*>(one[0]), nullptr);
  // A point set without parameters keeps its polygon.
  Access::set_point_sets(s.function, sets);
  KorArray<KorCgEntity*> unparametrised;
  KorCgEntity* polygon = new KorCgPolygon(sets[0]);
  unparametrised.append(polygon);
  unparametrised.append(nullptr);
  Access::convert_to_curve(s.function, unparametrised);
  EXPECT_TRUE(recorder.contains("kordmfunccurvegenerate", 2182));
  EXPECT_EQ(unparametrised[0], polygon);
  for (KorCgEntity* e : entities) delete e;
  for (KorCgEntity* e : one) delete e;
  for (KorCgEntity* e : unparametrised) delete e;
}

TEST(KorDMFuncCurveGenerateBuild, AFailedFitKeepsThePolygonInsteadOfPlaceholderControlPoints) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  // Eight segments of order 4 have eleven control points: more than the
  // seventeen samples of a coarse discretisation can fix once twelve points allow it.
  s.configure(4, 40, 0, 4, 2, true);
  KorArray<KorArray<Kor3dPoint>> sets;
  sets.append(crvgen_zigzag(40));
  Access::set_point_sets(s.function, sets);
  Access::update_data(s.function, 0);
  KorArray<KorCgEntity*> entities;
  KorCgEntity* polygon = new KorCgPolygon(sets[0]);
  entities.append(polygon);
  Access::convert_to_curve(s.function, entities);
  EXPECT_TRUE(recorder.contains("kordmfunccurvegenerate", 2226));
  EXPECT_EQ(entities[0], polygon);
  delete entities[0];
}

TEST(KorDMFuncCurveGenerateBuild, ConvertToPolygonReportsEveryCurveAndChangesNothing) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 3, true);
  s.append_points(crvgen_zigzag(3));
  const KorArray<KorDMObject*> curves = s.curves();
  ASSERT_EQ(curves.size(), 1u);
  const KorCgEntity* before = curves[0]->get_working_entity();
  s.function.get_new_curves(true);
  EXPECT_EQ(recorder.count_of("kordmfunccurvegenerate", 2112), 1u);
  EXPECT_EQ(s.curves()[0], curves[0]);
  EXPECT_EQ(curves[0]->get_working_entity(), before);
}

// ---- curves from entities

TEST(KorDMFuncCurveGenerateBuild, GivenEntitiesBecomeTheNewCurves) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 0, 1, 2, true);
  KorArray<KorCgEntity*> entities;
  entities.append(basics_test_curve(1.0));
  entities.append(basics_test_curve(2.0));
  ASSERT_TRUE(s.function.create_boundary_curves(entities));
  ASSERT_EQ(s.curves().size(), 2u);
  EXPECT_EQ(s.curves()[0]->get_working_entity(), entities[0]);
  EXPECT_TRUE(s.objects.is_member(s.curves()[1]));
  EXPECT_FALSE(s.function.create_boundary_curves(KorArray<KorCgEntity*>()));
  EXPECT_EQ(s.curves().size(), 2u);

  KorCgSplineCurve* single = basics_test_curve(3.0);
  ASSERT_TRUE(s.function.create_curve(single));
  ASSERT_EQ(s.curves().size(), 1u);
  EXPECT_EQ(s.curves()[0]->get_working_entity(), single);
  EXPECT_FALSE(s.function.create_curve(nullptr));
  EXPECT_EQ(recorder.stems_and_lines(), (std::vector<std::pair<std::string, int>>{{"kordmfunccurvegenerate", 1575},
                                                                                  {"kordmfunccurvegenerate", 1659}}));
}

TEST(KorDMFuncCurveGenerateBuild, IsoCurveThroughABoundaryPointCrossesTheSurface) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 0, 1, 2, true);
  KorCgSplineSurface* dome = basics_test_dome();
  const KorUVPar lo = dome->uv_min();
  const KorUVPar hi = dome->uv_max();
  // The boundary v = v min, running in u.
  auto* boundary = new KorBrBezSurfaceCurve(dome, {KorUVPar(lo.u(), lo.v()), KorUVPar(hi.u(), lo.v())});
  const double t = boundary->start_param() + 0.3 * (boundary->end_param() - boundary->start_param());
  const double u_at = boundary->uv(t).u();
  ASSERT_TRUE(s.function.create_iso_curve(boundary, t));
  ASSERT_EQ(s.curves().size(), 1u);
  const auto* iso = dynamic_cast<const KorCgCurve*>(s.curves()[0]->get_working_entity());
  ASSERT_NE(iso, nullptr);
  // It runs from v min to v max at the boundary point's u.
  for (int k = 0; k <= 4; ++k) {
    const double vk = lo.v() + (hi.v() - lo.v()) * k / 4.0;
    Kor3dPoint on_surface;
    dome->evaluate(KorUVPar(u_at, vk), &on_surface);
    Kor3dPoint on_curve;
    iso->evaluate(iso->start_param() + (iso->end_param() - iso->start_param()) * k / 4.0, KorEvalFromRight, &on_curve);
    EXPECT_LT(on_curve.distance(on_surface), 1e-9) << k;
  }
  // A curve across the inside is no natural boundary: refused, nothing changes.
  auto* inner = new KorBrBezSurfaceCurve(
      dome, {KorUVPar(lo.u(), 0.5 * (lo.v() + hi.v())), KorUVPar(hi.u(), 0.6 * (lo.v() + hi.v()))});
  KorDMObject* kept = s.curves()[0];
  EXPECT_FALSE(s.function.create_iso_curve(inner, t));
  EXPECT_FALSE(s.function.create_iso_curve(nullptr, t));
  ASSERT_EQ(s.curves().size(), 1u);
  EXPECT_EQ(s.curves()[0], kept);
  EXPECT_EQ(recorder.count_of("kordmfunccurvegenerate", 1608), 2u);
  delete boundary;
  delete inner;
  delete dome;
}

TEST(KorDMFuncCurveGenerateBuild, AClosedSplineWhoseLastPointRepeatsTheFirstIsNotBuilt) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 2, false);
  KorArray<Kor3dPoint> points = crvgen_zigzag(3);
  s.append_points(points);
  ASSERT_EQ(s.curves().size(), 1u);
  EXPECT_TRUE(CrvGenScene::curve_of(s.curves()[0])->is_valid());
  // The closing point would repeat the last one: no span between them.
  ASSERT_TRUE(s.function.set_point(3, points[0]));
  EXPECT_TRUE(s.curves().empty());
  EXPECT_EQ(s.objects.n_objects(), 0);
  EXPECT_EQ(crvgen_reports(recorder), (std::vector<std::pair<std::string, int>>{{"kordmfunccurvegenerate", 1846}}));
  // The points stay, and get_points still answers one entry per point.
  s.function.update_points();
  EXPECT_EQ(s.function.get_points().size(), 4u);
}

TEST(KorDMFuncCurveGenerateBuild, AfterATangentAdjustmentTheChainPointsFollowTheMovedControlPoints) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(3, 1, 1, 2, 1, true);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(5);
  s.append_points(points);
  const KorArray<KorDMObject*> curves = s.curves();
  ASSERT_EQ(curves.size(), 2u);
  // The zig-zag has a corner at the shared point: the adjustment makes it tangent.
  ASSERT_LT(crvgen_joint_level(*CrvGenScene::curve_of(curves[0]), *CrvGenScene::curve_of(curves[1]), 1e-6), 1);
  bool global_modelling = false;
  bool references = false;
  ASSERT_TRUE(s.function.init(global_modelling, references));
  const auto* first = dynamic_cast<const KorCgBezierCurve*>(curves[0]->get_stored_entity());
  const auto* second = dynamic_cast<const KorCgBezierCurve*>(curves[1]->get_stored_entity());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_GE(crvgen_joint_level(*first, *second, 1e-6), 1);
  s.function.update_points();
  // Point j is control point j of its segment as the curves are now.
  const KorArray<Kor3dPoint>& on_curves = s.function.get_points();
  const KorArray<Kor3dPoint>& defining = s.function.local_data()->point_infos[0]->points;
  const Kor3dPoint expected[] = {first->control_point(0), first->control_point(1), first->control_point(2),
                                 second->control_point(1), second->control_point(2)};
  double moved = 0.0;
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_LT(on_curves[j].distance(expected[j]), 1e-12) << j;
    EXPECT_EQ(defining[j], on_curves[j]) << j;
    moved = std::max(moved, on_curves[j].distance(points[j]));
  }
  EXPECT_GT(moved, 1e-3);
  EXPECT_TRUE(crvgen_quiet(recorder));
}
