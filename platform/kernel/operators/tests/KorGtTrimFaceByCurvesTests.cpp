// Tests of KorGt_trim_face_by_curves: a bicubic face cut by a crossing curve
// keeps the side holding the chosen point and its new edge lies on the curve
// (sampled); curves projected along a direction; ends extended to the
// boundary within the allowed length; two cuts; the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "KelCgDist.h"
#include "KelCgFit.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineCurve.h"
#include "KorGtTrimFaceByCurves.h"
#include "KorOperatorsTestSupport.h"

namespace {

using UvPath = std::function<KorUVPar(double)>;

// A cubic spline through 201 points S(path(s)), s in [0, 1], of the surface:
// a curve on the surface made without the trim.
std::unique_ptr<KorCgCurve> tfc_curve_on(const KorCgSurface& surface, const UvPath& path,
                                         const Kor3dVector& lift = Kor3dVector(0, 0, 0)) {
  // The lift is added in space after the surface is evaluated, so a curve can float off the
  // surface while its uv path stays known. The path may also leave the uv box, as the plane tests
  // do to make a curve overrun the face.
  KorArray<Kor3dPoint> points;
  for (int i = 0; i <= 200; ++i) points.append(surface.position(path(i / 200.0)) + lift);
  KorCgSplineCurve* curve = nullptr;
  // A failed fit is only recorded here: gtest's ASSERT macros need a void function and this one
  // returns the curve.
  EXPECT_TRUE(KelCgCrvConvertPolygonToSpline(points, curve, 3).ok());
  return std::unique_ptr<KorCgCurve>(curve);
}

// The directed edges of the face that do not run on the border of the
// surface's uv box: the new loop pieces.
KorArray<KorBrDirEdge*> tfc_inner_diredges(const KorBrFace& face) {
  // The limits come from the surface, not from the trimmed face, so a border piece shortened by a
  // cut still counts as border.
  const KorUVPar lo = face.geometry()->uv_min();
  const KorUVPar hi = face.geometry()->uv_max();
  KorArray<KorBrDirEdge*> all, inner;
  face.get_diredges(all);
  for (KorBrDirEdge* d : all) {
    // One point, the middle of the piece's parameter interval, decides for the whole piece. Ends
    // would not do, since a cut that reaches the boundary has its ends on the border too.
    const KorUVPar m = d->surface_curve(0)->uv(d->interval().param(0.5));
    // The distance to the nearest of the four box sides. In a box of 2 by 1, a middle at (1, 0)
    // gives 0 and is skipped, while one at (1, 0.47) gives min(1, 1, 0.47, 0.53) = 0.47 and is
    // taken as a new piece.
    const double border = std::min({m.u() - lo.u(), hi.u() - m.u(), m.v() - lo.v(), hi.v() - m.v()});
    if (border > 1e-6) inner.append(d);
  }
  return inner;
}

// Largest distance from the curve of samples of the new loop pieces: S(c(t))
// of each directed edge and its edge's space curve, 60 samples each; `map`
// turns a sample into the point compared with the curve.
double tfc_edge_distance(const KorBrFace& face, const KorCgCurve& curve,
                         const std::function<Kor3dPoint(const Kor3dPoint&)>& map) {
  // Stays 0 when the face has no inner edge, so a bound on the result means something only
  // together with a check that such edges exist, as the side test makes.
  double worst = 0.0;
  auto measure = [&](const Kor3dPoint& p) {
    double t = 0.0, d = 0.0;
    EXPECT_TRUE(KelCgCrvDistPt(&curve, map(p), 1e-12, t, d).ok());
    worst = std::max(worst, d);
  };
  for (const KorBrDirEdge* d : tfc_inner_diredges(face)) {
    // The upper limit is included, so both ends of each piece are measured as well as its inside.
    for (int i = 0; i <= 60; ++i) {
      measure(d->surface_curve(0)->position(d->interval().param(i / 60.0)));
      const KorBrEdge* edge = d->edge();
      // The edge is sampled over its own range, which need not match the directed edge's interval.
      // That does no harm, because each sample is measured against the curve by itself and the two
      // are not compared with each other.
      if (edge && edge->geometry()) measure(edge->geometry()->position(edge->range().param(i / 60.0)));
    }
  }
  return worst;
}

// The trim options shared by the tests; callers vary only the kept point, the cut counter and the
// trim area. The counter is handed over as a pointer and filled during the trim, so the variable
// must outlive that call. Area 0 is the value used wherever a cut is expected.
KorBrFace_Trim_Options tfc_options(const KorUVPar& keep, int* n_cuts = nullptr, int area = 0) {
  KorBrFace_Trim_Options options;
  options.set(area, keep, 0.0, true, false, 0, 0.0, n_cuts, false, true, false, false);
  return options;
}

// Two uv points on opposite sides of the cut: the first selects the part to keep, the second must
// be outside the result.
struct TfcSideCase {
  const char* name;
  KorUVPar keep;
  KorUVPar dropped;
};

class TrimFaceByCurvesSide : public ::testing::TestWithParam<TfcSideCase> {};

// The curve crosses the bicubic face from the u = 0 side to the u = 2 side,
// wavy.
TEST_P(TrimFaceByCurvesSide, KeepsTheSideOfThePointWithItsNewEdgeOnTheCurve) {
  // The face gets a clone, so the test's own surface stays available for building the curve
  // independently of the face.
  auto surface = offset_test::make_bicubic();
  KorBrFace face(surface->clone(), true);
  auto curve = tfc_curve_on(*surface, [](double s) {
    const double u = 2.0 * s;
    // v stays between 0.30 and 0.60, so the test points at v = 0.1 and v = 0.9 are well clear of
    // the cut. As s runs from 0 to 1 the path starts and ends exactly on the borders u = 0 and u =
    // 2.
    return KorUVPar(u, 0.45 + 0.15 * std::sin(3.0 * u));
  });
  // Starts at a value no count can have, so the check for 1 below proves that the trim wrote it.
  int n_cuts = -1;
  KorArray<KorBrFace*> faces;
  KorGtTrimFaceReport report;
  KorArray<KorCgCurve*> curves{curve.get()};
  const KorResult result = KorGt_trim_face_by_curves(curves, &face, nullptr, 0.001, 0.5,
                                                     tfc_options(GetParam().keep, &n_cuts), faces, &report);
  ASSERT_TRUE(result.ok()) << result.message().c_str();
  ASSERT_EQ(faces.size(), 1u);
  // The caller owns the faces handed out; the unique_ptr releases this one even when a later check
  // fails.
  std::unique_ptr<KorBrFace> kept(faces[0]);
  EXPECT_EQ(n_cuts, 1);
  EXPECT_TRUE(kept->check_validity().ok()) << kept->check_validity().message().c_str();
  EXPECT_TRUE(kept->param_in_face(GetParam().keep));
  EXPECT_FALSE(kept->param_in_face(GetParam().dropped));
  ASSERT_FALSE(tfc_inner_diredges(*kept).empty());
  // The bound is the tolerance given to the trim. No projection direction was passed, so samples
  // are compared with the curve unmoved.
  EXPECT_LE(tfc_edge_distance(*kept, *curve, [](const Kor3dPoint& p) { return p; }), 0.001);
  // The input face is not touched.
  EXPECT_NEAR(KorBrTest_uv_area(face), 2.0, 1e-9);
  // Rough limits that rule out an empty result and an uncut face. The part below the curve has a
  // uv area of about 0.90 and the part above about 1.10, out of 2.
  EXPECT_GT(KorBrTest_uv_area(*kept), 0.1);
  EXPECT_LT(KorBrTest_uv_area(*kept), 1.9);
}

// Both cases use the same two points with their roles swapped, so the same cut is tested once for
// each side.
INSTANTIATE_TEST_SUITE_P(Sides, TrimFaceByCurvesSide,
                         ::testing::Values(TfcSideCase{"below", KorUVPar(1.0, 0.1), KorUVPar(1.0, 0.9)},
                                           TfcSideCase{"above", KorUVPar(1.0, 0.9), KorUVPar(1.0, 0.1)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrimFaceByCurves, TheTwoSidesTogetherCoverTheFace) {
  auto surface = offset_test::make_bicubic();
  KorBrFace face(surface->clone(), true);
  // A slanted cut from (0.7, 0) to (1.1, 1). The left part has area 0.9 and the right part 1.1, so
  // a gap or an overlap between the two results would move the sum away from 2.
  auto curve = tfc_curve_on(*surface, [](double s) { return KorUVPar(0.7 + 0.4 * s, s); });
  KorArray<KorCgCurve*> curves{curve.get()};
  double area = 0.0;
  // At v = 0.5 the cut is at u = 0.9, so these points lie on opposite sides of it.
  for (const KorUVPar keep : {KorUVPar(0.2, 0.5), KorUVPar(1.8, 0.5)}) {
    KorArray<KorBrFace*> faces;
    const KorResult result = KorGt_trim_face_by_curves(curves, &face, nullptr, 0.001, 0.5, tfc_options(keep), faces);
    ASSERT_TRUE(result.ok()) << result.message().c_str();
    std::unique_ptr<KorBrFace> kept(faces[0]);
    area += KorBrTest_uv_area(*kept);
  }
  EXPECT_NEAR(area, 2.0, 1e-4);
}

// A curve 3 above a plane is put onto it along an oblique direction: every
// point of the new edge, moved back along the direction to the curve's
// height, lies on the curve.
TEST(TrimFaceByCurves, ProjectsAlongTheDirectionWhenOneIsGiven) {
  auto plane = offset_test::make_plane();
  KorBrFace face(plane->clone(), true);
  // The path is 15 long in u, more than the plane's width of 10, because the oblique projection
  // shifts the curve by 3 in x and it must still cross the whole face afterwards.
  auto curve = tfc_curve_on(
      *plane, [](double s) { return KorUVPar(-1.0 + 15.0 * s, 3.0 + std::sin(2.0 * s)); }, Kor3dVector(0, 0, 3));
  // Its z component is 1, so the factor 3 - z in the check below lifts a point exactly to height
  // 3: a point at z = 0 moves by (3, 0, 3). Another z component would have to be divided out
  // there.
  const Kor3dVector direction(1.0, 0.0, 1.0);
  KorArray<KorCgCurve*> curves{curve.get()};
  KorArray<KorBrFace*> faces;
  const KorResult result =
      KorGt_trim_face_by_curves(curves, &face, &direction, 0.001, 0.5, tfc_options(KorUVPar(5.0, 0.5)), faces);
  ASSERT_TRUE(result.ok()) << result.message().c_str();
  std::unique_ptr<KorBrFace> kept(faces[0]);
  EXPECT_LE(tfc_edge_distance(*kept, *curve, [&](const Kor3dPoint& p) { return p + direction * (3.0 - p.z()); }),
            0.001);
  EXPECT_TRUE(kept->param_in_face(KorUVPar(5.0, 0.5)));
  EXPECT_FALSE(kept->param_in_face(KorUVPar(5.0, 5.5)));
}

// The allowed extension length and whether the cut is expected to succeed with it.
struct TfcExtensionCase {
  const char* name;
  double extension;
  bool cuts;
};

class TrimFaceByCurvesExtension : public ::testing::TestWithParam<TfcExtensionCase> {};

// The curve stops 0.3 short of both sides of the plane.
TEST_P(TrimFaceByCurvesExtension, ExtendsEndsToTheBoundaryOnlyWithinTheAllowedLength) {
  auto plane = offset_test::make_plane();
  KorBrFace face(plane->clone(), true);
  // The line runs from (0.3, 2.0) to (9.7, 2.5). Measured along its slope, each missing end is
  // just over 0.3 long, so an allowance of 0.5 reaches the sides and 0.2 does not.
  auto curve = tfc_curve_on(*plane, [](double s) { return KorUVPar(0.3 + 9.4 * s, 2.0 + 0.5 * s); });
  KorArray<KorCgCurve*> curves{curve.get()};
  KorArray<KorBrFace*> faces;
  KorGtTrimFaceReport report;
  const KorResult result = KorGt_trim_face_by_curves(curves, &face, nullptr, 0.001, GetParam().extension,
                                                     tfc_options(KorUVPar(5.0, 5.0)), faces, &report);
  EXPECT_EQ(result.ok(), GetParam().cuts) << result.message().c_str();
  // A refused cut must leave the output list empty, and there is then no face to examine.
  if (!GetParam().cuts) {
    EXPECT_TRUE(faces.empty());
    return;
  }
  ASSERT_EQ(faces.size(), 1u);
  std::unique_ptr<KorBrFace> kept(faces[0]);
  // The whole strip below the line is gone, up to the sides.
  EXPECT_FALSE(kept->param_in_face(KorUVPar(0.1, 1.5)));
  EXPECT_FALSE(kept->param_in_face(KorUVPar(9.9, 1.5)));
  // Extended to u = 0 and u = 10, the line has a mean height of 2.25, so 22.5 is cut from the 60
  // of the whole plane and 37.5 remains.
  EXPECT_NEAR(KorBrTest_uv_area(*kept), 60.0 - 10.0 * 2.25, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TrimFaceByCurvesExtension,
                         ::testing::Values(TfcExtensionCase{"within", 0.5, true},
                                           TfcExtensionCase{"beyond", 0.2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrimFaceByCurves, CutsByEveryCurveInTurn) {
  auto plane = offset_test::make_plane();
  KorBrFace face(plane->clone(), true);
  // Both curves overrun the 10 by 6 box by 1 at each end, so this test does not depend on
  // extension.
  auto across = tfc_curve_on(*plane, [](double s) { return KorUVPar(-1.0 + 12.0 * s, 2.0); });
  auto up = tfc_curve_on(*plane, [](double s) { return KorUVPar(6.0, -1.0 + 8.0 * s); });
  KorArray<KorCgCurve*> curves{across.get(), up.get()};
  KorArray<KorBrFace*> faces;
  KorGtTrimFaceReport report;
  const KorResult result =
      KorGt_trim_face_by_curves(curves, &face, nullptr, 0.001, 0.5, tfc_options(KorUVPar(2.0, 4.0)), faces, &report);
  ASSERT_TRUE(result.ok()) << result.message().c_str();
  std::unique_ptr<KorBrFace> kept(faces[0]);
  EXPECT_EQ(report.n_cuts, 2);
  EXPECT_LE(report.deviation, 0.001);
  // The kept point (2, 4) lies left of u = 6 and above v = 2, which leaves a rectangle 6 wide and
  // 4 high. Missing either cut would give a larger area.
  EXPECT_NEAR(KorBrTest_uv_area(*kept), 6.0 * 4.0, 1e-6);
  EXPECT_TRUE(kept->check_validity().ok());
}

// Each case carries its own call, so it can spoil one argument while the rest stay usable.
struct TfcRefusalCase {
  const char* name;
  std::function<KorResult(const KorBrFace&, KorCgCurve*, KorArray<KorBrFace*>&, KorGtTrimFaceReport&)> run;
  // Zero-based index of the curve the report must blame, or -1 when no curve is singled out.
  int failed_curve;
};

class TrimFaceByCurvesRefusal : public ::testing::TestWithParam<TfcRefusalCase> {};

// The face and the curve prepared here would give a proper cut along v = 2, so a refusal comes
// from what the case itself changes.
TEST_P(TrimFaceByCurvesRefusal, HandsOutNoFace) {
  auto plane = offset_test::make_plane();
  KorBrFace face(plane->clone(), true);
  auto curve = tfc_curve_on(*plane, [](double s) { return KorUVPar(-1.0 + 12.0 * s, 2.0); });
  KorArray<KorBrFace*> faces;
  KorGtTrimFaceReport report;
  const KorResult result = GetParam().run(face, curve.get(), faces, report);
  EXPECT_TRUE(result.failed());
  EXPECT_TRUE(faces.empty());
  EXPECT_EQ(report.failed_curve, GetParam().failed_curve);
}

// Takes the face as a pointer so that a case can pass null, and always hands over the report,
// since the test reads the failed curve from it.
KorResult tfc_run(const KorBrFace* face, const KorArray<KorCgCurve*>& curves, const Kor3dVector* direction,
                  double tolerance, double extension, const KorBrFace_Trim_Options& options,
                  KorArray<KorBrFace*>& faces, KorGtTrimFaceReport& report) {
  return KorGt_trim_face_by_curves(curves, face, direction, tolerance, extension, options, faces, &report);
}

// Lies inside the plane and above the cut at v = 2, so it is a proper choice for the cases that
// are not about the point.
const KorUVPar kTfcKeep(2.0, 4.0);
const Kor3dVector kTfcZero(0.0, 0.0, 0.0);
// NaN needs a case apart from zero: ordered comparisons with NaN are false, so a check such as
// "length below a limit" would not catch it.
const Kor3dVector kTfcNaN(std::nan(""), 0.0, 1.0);

INSTANTIATE_TEST_SUITE_P(
    Inputs, TrimFaceByCurvesRefusal,
    ::testing::Values(
        TfcRefusalCase{"NoFace",
                       [](const KorBrFace&, KorCgCurve* c, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         return tfc_run(nullptr, {c}, nullptr, 0.001, 0.5, tfc_options(kTfcKeep), f, r);
                       },
                       -1},
        TfcRefusalCase{"ZeroTolerance",
                       [](const KorBrFace& face, KorCgCurve* c, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         return tfc_run(&face, {c}, nullptr, 0.0, 0.5, tfc_options(kTfcKeep), f, r);
                       },
                       -1},
        TfcRefusalCase{"NaNTolerance",
                       [](const KorBrFace& face, KorCgCurve* c, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         return tfc_run(&face, {c}, nullptr, std::nan(""), 0.5, tfc_options(kTfcKeep), f, r);
                       },
                       -1},
        TfcRefusalCase{"NegativeExtension",
                       [](const KorBrFace& face, KorCgCurve* c, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         return tfc_run(&face, {c}, nullptr, 0.001, -0.5, tfc_options(kTfcKeep), f, r);
                       },
                       -1},
        TfcRefusalCase{"ZeroDirection",
                       [](const KorBrFace& face, KorCgCurve* c, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         return tfc_run(&face, {c}, &kTfcZero, 0.001, 0.5, tfc_options(kTfcKeep), f, r);
                       },
                       -1},
        TfcRefusalCase{"NaNDirection",
                       [](const KorBrFace& face, KorCgCurve* c, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         return tfc_run(&face, {c}, &kTfcNaN, 0.001, 0.5, tfc_options(kTfcKeep), f, r);
                       },
                       -1},
        TfcRefusalCase{"OtherTrimArea",
                       [](const KorBrFace& face, KorCgCurve* c, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         return tfc_run(&face, {c}, nullptr, 0.001, 0.5, tfc_options(kTfcKeep, nullptr, 1), f, r);
                       },
                       -1},
        TfcRefusalCase{"PointOutsideTheFace",
                       [](const KorBrFace& face, KorCgCurve* c, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         // u = 20 is beyond the plane's range of 0 to 10, so there is no part of
                         // the face to keep.
                         return tfc_run(&face, {c}, nullptr, 0.001, 0.5, tfc_options(KorUVPar(20.0, 4.0)), f, r);
                       },
                       -1},
        TfcRefusalCase{"NoCurve",
                       [](const KorBrFace& face, KorCgCurve*, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         return tfc_run(&face, {}, nullptr, 0.001, 0.5, tfc_options(kTfcKeep), f, r);
                       },
                       -1},
        TfcRefusalCase{"NullCurve",
                       [](const KorBrFace& face, KorCgCurve* c, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         // The good curve comes first and the null second, so the expected index 1
                         // also shows that the report names the entry at fault and not simply the
                         // first one.
                         return tfc_run(&face, {c, nullptr}, nullptr, 0.001, 0.5, tfc_options(kTfcKeep), f, r);
                       },
                       1},
        TfcRefusalCase{"PointOnTheCut",
                       [](const KorBrFace& face, KorCgCurve* c, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         // The point (5, 2) lies on the cut line v = 2 and so belongs to neither
                         // side; the report blames curve 0, whose cut runs through it.
                         return tfc_run(&face, {c}, nullptr, 0.001, 0.5, tfc_options(KorUVPar(5.0, 2.0)), f, r);
                       },
                       0},
        TfcRefusalCase{"CurveMissingTheFace",
                       [](const KorBrFace& face, KorCgCurve*, KorArray<KorBrFace*>& f, KorGtTrimFaceReport& r) {
                         // The curve is 50 off the plane, and the direction below runs along x,
                         // parallel to the plane, so projecting along it never meets the face. The
                         // curve must live until the call returns, because the list holds only a
                         // raw pointer to it.
                         auto far = tfc_curve_on(
                             *face.geometry(), [](double s) { return KorUVPar(s, 0.0); }, Kor3dVector(0, 0, 50));
                         const Kor3dVector down(1.0, 0.0, 0.0);
                         return tfc_run(&face, {far.get()}, &down, 0.001, 0.5, tfc_options(kTfcKeep), f, r);
                       },
                       -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
