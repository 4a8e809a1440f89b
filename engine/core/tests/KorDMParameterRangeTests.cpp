// Parameter-range adjustment: breakpoints mapped onto the reference's range
// (a backwards range reverses the direction), the shape unchanged (sampled
// within 1e-12), conversions of Bezier targets and faces, polygons, and the
// refusals that leave the target as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorDMUtils.h"

namespace {

using RangeLines = std::vector<std::pair<std::string, int>>;

// Largest distance between old(t) and new(map(t)) over samples of old's range.
double curve_shape_gap(const KorCgCurve& before, const KorCgCurve& after) {
  const double c = before.start_param(), d = before.end_param();
  const double a = after.start_param(), b = after.end_param();
  double worst = 0.0;
  for (int i = 0; i <= 40; ++i) {
    const double t = c + (d - c) * i / 40.0;
    // Pairs points at the same fraction of both ranges. With before over [0, 1] and after over [0,
    // 2], t = 0.25 is compared with s = 0.5. The division needs a range of before that is not
    // empty. Both ends are sampled, 41 points in all.
    const double s = a + (t - c) / (d - c) * (b - a);
    worst = std::max(worst, before.position(t).distance(after.position(s)));
  }
  return worst;
}

}  // namespace

// a may be larger than b. The expected breakpoints are listed ascending even then, because a
// reversed range shows in the direction of the curve and not in the order of its knots.
struct RangeCase {
  double a, b;                   // reference range (a line's)
  std::vector<double> expected;  // breakpoints of the result, ascending
};

TEST(KorDMParameterRange, CurveBreakpointsMapOntoTheReferenceRange) {
  // The breakpoints 0, 1, 2 keep their proportions: on [1, 5] the middle one lands on 3. From 4
  // back to 0 they map to 4, 2, 0 and are stored as 0, 2, 4.
  const RangeCase cases[] = {
      {1.0, 5.0, {1.0, 3.0, 5.0}},
      {-2.0, 0.0, {-2.0, -1.0, 0.0}},
      {4.0, 0.0, {0.0, 2.0, 4.0}},  // given backwards: the direction reverses
  };
  for (const RangeCase& c : cases) {
    KorAssertionRecorder recorder;
    KorCgLine reference(Kor3dPoint(), Kor3dVector(1, 0, 0), KorInterval(c.a, c.b));
    // A cubic over [0, 2] with one inner breakpoint at 1.
    const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0}, {4, 1, 4});
    // Multiplicities 4 + 1 + 4 give nine knots, which for a cubic means five coefficients, one for
    // each of the five weights below.
    KorArray<Kor3dPoint> points;
    for (std::size_t i = 0; i < basis.n_coeff(); ++i) points.append(Kor3dPoint(i, (i % 2) ? 1.0 : -1.0, 0.5 * i));
    const KorArray<double> weights{1.0, 2.0, 0.5, 1.0, 1.5};
    std::unique_ptr<KorCgSplineCurve> original(new KorCgSplineCurve(basis, points, &weights));
    // The call may put another object behind target, so it works on a clone. The original stays
    // unchanged for the comparison of shapes.
    KorCgEntity* target = original->clone();
    adjust_parameter_range(&reference, target);
    auto* result = dynamic_cast<KorCgSplineCurve*>(target);
    ASSERT_NE(result, nullptr);
    KorArray<double> values;
    KorArray<int> mults;
    result->basis().get_bp(values, mults);
    ASSERT_EQ(values.size(), c.expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_DOUBLE_EQ(values[i], c.expected[i]);
    EXPECT_TRUE(result->is_rational());
    // The shape stays: old(t) is new(t mapped), the mapping running backwards
    // for a backwards range.
    double worst = 0.0;
    for (int i = 0; i <= 40; ++i) {
      const double t = 2.0 * i / 40.0;
      // Runs from c.a at t = 0 to c.b at t = 2. For the range from 4 to 0, t = 0.5 gives (4 * 1.5
      // + 0.5 * 0) / 2 = 3, so the samples run down the new range.
      const double s = (c.a * (2.0 - t) + t * c.b) / 2.0;
      worst = std::max(worst, original->position(t).distance(result->position(s)));
    }
    EXPECT_LT(worst, 1e-12) << c.a << " " << c.b;
    EXPECT_TRUE(recorder.empty());
    delete target;
  }
}

TEST(KorDMParameterRange, SameRangeKeepsTheObjectAndOtherKindsAreConverted) {
  KorAssertionRecorder recorder;
  KorCgLine reference(Kor3dPoint(), Kor3dVector(1, 0, 0), KorInterval(0.0, 2.0));
  KorCgEntity* target = basics_test_curve();
  KorCgEntity* same = target;
  adjust_parameter_range(&reference, target);
  EXPECT_EQ(target, same);
  delete target;

  // A Bezier curve over [0, 1] becomes a spline over the reference's range.
  std::unique_ptr<KorCgCurve> bezier(
      new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(2, 0, 1)}));
  // The Bezier clone is replaced by a spline of another class. After the call the test deletes
  // only what target then points to.
  target = bezier->clone();
  adjust_parameter_range(&reference, target);
  ASSERT_TRUE(dynamic_cast<KorCgSplineCurve*>(target));
  EXPECT_LT(curve_shape_gap(*bezier, *static_cast<KorCgCurve*>(target)), 1e-12);
  delete target;
  EXPECT_TRUE(recorder.empty());
}

// Each target, whatever its kind, ends up as a spline surface over u from 1 to 3 and v from -1 to
// 0. The range ends are compared exactly and the shape within the tolerance.
TEST(KorDMParameterRange, SurfacesMapBothDirectionsAndBezierAndFaceTargetsAreConverted) {
  KorAssertionRecorder recorder;
  const KorInterval ur(1.0, 3.0), vr(-1.0, 0.0);
  KorCgPlane reference(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &ur, &vr);
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(5, 2.0, 0.4));
  // entity is a clone given to the adjustment, while shape belongs to an object that outlives it
  // and serves as the reference. For the face that is its geometry, since the result is a surface
  // and no longer a face.
  struct Target {
    std::string name;
    KorCgEntity* entity;
    const KorCgSurface* shape;
  };
  KorArray<Kor3dPoint> net;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) net.append(Kor3dPoint(i, j, 0.2 * i * j));
  std::unique_ptr<KorCgBezierSurface> bezier(new KorCgBezierSurface(2, 2, net, nullptr, true));
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  const Target targets[] = {{"spline", wave->clone(), wave.get()},
                            {"bezier", bezier->clone(), bezier.get()},
                            {"face", face->clone(), face->geometry()}};
  for (const Target& t : targets) {
    KorCgEntity* target = t.entity;
    adjust_parameter_range(&reference, target);
    auto* result = dynamic_cast<KorCgSplineSurface*>(target);
    ASSERT_NE(result, nullptr) << t.name;
    EXPECT_EQ(result->uv_min().u(), 1.0);
    EXPECT_EQ(result->uv_max().u(), 3.0);
    EXPECT_EQ(result->uv_min().v(), -1.0);
    EXPECT_EQ(result->uv_max().v(), 0.0);
    const KorUVPar lo = t.shape->uv_min(), hi = t.shape->uv_max();
    double worst = 0.0;
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j) {
        const double fu = i / 6.0, fv = j / 6.0;
        const Kor3dPoint before =
            t.shape->position(KorUVPar(lo.u() + fu * (hi.u() - lo.u()), lo.v() + fv * (hi.v() - lo.v())));
        // The same fractions on the new ranges: fu = 0.5 and fv = 0.5 give u = 2 and v = -0.5.
        const Kor3dPoint after = result->position(KorUVPar(1.0 + 2.0 * fu, -1.0 + fv));
        worst = std::max(worst, before.distance(after));
      }
    EXPECT_LT(worst, 1e-12) << t.name;
    delete target;
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMParameterRange, RefusalsAndPolygonsReportTheirLines) {
  // Each row owns both entities, which are deleted at the end of its pass through the loop.
  // target_kept tells whether the pointer must be the same after the call.
  struct Row {
    std::string name;
    KorCgEntity* reference;
    KorCgEntity* target;
    bool target_kept;
    RangeLines lines;
  };
  const KorInterval flat(0.0, 0.0), unit(0.0, 1.0);
  const KorArray<Kor3dPoint> three{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)};
  const KorArray<Kor3dPoint> four{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)};
  std::vector<Row> rows;
  rows.push_back({"zero-length curve",
                  new KorCgLine(Kor3dPoint(), Kor3dVector(1, 0, 0), KorInterval(1.0, 1.0)),
                  basics_test_curve(),
                  true,
                  {{"kordm_utils", 490}}});
  rows.push_back({"curve for a surface",
                  new KorCgLine(Kor3dPoint(), Kor3dVector(1, 0, 0)),
                  KorBrTest_make_wave_surface(4, 1.0, 0.1),
                  true,
                  {{"kordm_utils", 490}}});
  rows.push_back({"zero-length surface",
                  new KorCgPlane(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &flat, &unit),
                  KorBrTest_make_wave_surface(4, 1.0, 0.1),
                  true,
                  {{"kordm_utils", 635}}});
  // For polygons the number of points takes the place of the range. Equal counts leave the target
  // alone without a report; with different counts the target is replaced by one with the
  // reference's three points, and a report is made as well.
  rows.push_back({"same polygon count", new KorCgPolygon(three), new KorCgPolygon(three), true, {}});
  rows.push_back(
      {"other polygon count", new KorCgPolygon(three), new KorCgPolygon(four), false, {{"kordm_utils", 654}}});
  rows.push_back({"no reference", nullptr, basics_test_curve(), true, {{"kordm_utils", 493}}});
  for (Row& row : rows) {
    KorAssertionRecorder recorder;
    // Used only to compare addresses, since the object behind it may have been replaced by then.
    KorCgEntity* before = row.target;
    adjust_parameter_range(row.reference, row.target);
    EXPECT_EQ(row.target == before, row.target_kept) << row.name;
    EXPECT_EQ(recorder.stems_and_lines(), row.lines) << row.name;
    if (!row.target_kept) {
      ASSERT_NE(dynamic_cast<KorCgPolygon*>(row.target), nullptr);
      EXPECT_EQ(static_cast<KorCgPolygon*>(row.target)->n_points(), 3u);
    }
    delete row.reference;
    delete row.target;
  }
}
