// Tests of the patch-from-curves build through the operator module: a patch
// on four prepared boundary edges of a doubly curved surface with that
// surface as the support of edge 1, measured against the edges and the
// surface; the update after a moved curve; a failed consistency check; the
// alternatives; the failures before the operator; the modelling inspection.
#include <algorithm>

#include "BLXAssertionRecorder.h"
#include "BLXErrors.h"
#include "BLXPatchFromCurves2TestSupport.h"
#include "DRXError.h"
#include "DRXObjectModeler.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorCgCurve.h"
#include "KorCgTestContinuity.h"
#include "KorPatchFromCurves2.h"

using namespace BLXPatchFromCurves2Test;

namespace {
// Null unless the result has exactly one face, so a patch split into several faces fails the tests
// as much as a missing one.
const KorCgSurface* Pfc2ResultSurface(const DRXSpecObject* feature) {
  std::vector<const KorBrEntity*> faces;
  DRXListCells(feature->GetResult(), 0, faces);
  return faces.size() == 1 ? static_cast<const KorBrFace*>(faces[0])->geometry() : nullptr;
}

// Takes the first edge only; the datum curves used here are expected to consist of one.
const KorCgCurve* Pfc2DatumCurve(const DRXSpecObject* datum) {
  std::vector<const KorBrEntity*> edges;
  DRXListCells(datum->GetGeometry(), 1, edges);
  return edges.empty() ? nullptr : static_cast<const KorBrEdge*>(edges[0])->geometry();
}

// Largest distance of the curve's points (33 samples) from the surface.
double CurveToSurface(const KorCgCurve& curve, const KorCgSurface& surface) {
  // Sampling can miss the true maximum, so the value is a lower bound. That suits its use: a
  // sample farther away than the reported deviation disproves the report.
  double worst = 0.0;
  for (int k = 0; k <= 32; ++k) {
    // Dividing by 32 over 33 steps includes both ends of the curve, where the patch meets its
    // neighbours.
    const double t = curve.start_param() + (curve.end_param() - curve.start_param()) * k / 32.0;
    const Kor3dPoint p = curve.position(t);
    worst = std::max(worst, (surface.position(KorCgTest_closest_uv(surface, p)) - p).length());
  }
  return worst;
}

// Fails the test without ending it if the attribute cannot be read, and then returns 0.0.
double Parm(DRXSpecObject* feature, int index) {
  double value = 0.0;
  EXPECT_EQ(Access(feature)->GetParmAttrib(index, value, nullptr), S_OK);
  return value;
}

// A feature on the four boundary curves, the surface as support of edge 1
// with tangent continuity.
DRXSpecObject* PatchOnTheBoundary(Part& part) {
  // The common starting point: curve i goes to edge i, and just edge 1 receives a continuity and a
  // support. The feature is not updated yet, so tests can change attributes first.
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  for (int i = 0; i < 4; ++i) {
    DRXSpecObject* sub = part.SetEdge(feature, i, i);
    // Null tells the caller that the setup failed; the tests check it with ASSERT_NE before going
    // on.
    if (!sub) return nullptr;
    if (i == 0) Access(sub)->SetListOfIntAttrib(BLXPrepareCurvesAttributes::Continuities, {1}, nullptr);
  }
  BLXListOfSpecObj supports{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(part.Support()))};
  Access(feature)->SetListOfSpecObjAttrib(A::Support1, supports, nullptr);
  return feature;
}
}  // namespace

// Checks the stored deviations against independent measurements on the resulting face, then
// changes one curve and checks that the patch follows.
TEST(PatchFromCurves2Build, PatchMeetsItsEdgesWithinTheReportedDeviations) {
  Part part;
  DRXSpecObject* feature = PatchOnTheBoundary(part);
  ASSERT_NE(feature, nullptr);
  ASSERT_EQ(feature->Update(), S_OK) << (feature->GetUpdateError() ? feature->GetUpdateError()->IsA() : "");
  EXPECT_EQ(feature->GetResultStatus(), 1);
  const KorCgSurface* patch = Pfc2ResultSurface(feature);
  ASSERT_NE(patch, nullptr);
  for (int i = 0; i < 4; ++i) {
    const double reported = Parm(feature, A::G0DeviationEdge1 + i);
    const double measured = CurveToSurface(*Pfc2DatumCurve(part.Curve(i)), *patch);
    EXPECT_GE(reported, 0.0) << i;
    EXPECT_LT(reported, 1e-3) << i;
    // The report has to cover what is really there; 1e-6 allows for the closest-point search.
    EXPECT_LE(measured, reported + 1e-6) << i;
  }
  // Tangent to the support along edge 1, as reported.
  double g1 = 1.0;
  // Which side of the patch runs along edge 1 is not assumed: all four are compared with the
  // support and the best one counts.
  for (int side = 0; side < 4; ++side)
    g1 = std::min(g1, KorCgTest_boundary_continuity(*patch, side, *part.Surface(), 9).g1);
  EXPECT_LT(g1, 1e-3);
  EXPECT_LE(Parm(feature, A::G1DeviationEdge1), 1e-3);
  // Corners: at the surface's corners, closed within the gap.
  std::vector<DRXMathPoint> corners;
  for (int k = 0; k < 4; ++k) {
    DRXMathPoint corner;
    ASSERT_EQ(Access(feature)->GetPointAttrib(A::PositionCorner1 + k, corner, nullptr), S_OK);
    corners.push_back(corner);
    // The default is -1, so a value of zero or more also shows that the build wrote it.
    EXPECT_GE(Parm(feature, A::G0DeviationCorner1 + k), 0.0);
    EXPECT_LT(Parm(feature, A::G0DeviationCorner1 + k), 1e-6);
    // The order of the corners is left open; each has to coincide with one of the four surface
    // corners.
    double nearest = 1e300;
    for (double u : {0.0, 1.0})
      for (double v : {0.0, 1.0}) {
        const Kor3dPoint p = part.Surface()->position(KorUVPar(u, v));
        nearest = std::min(nearest, corner.DistanceTo(DRXMathPoint(p.x(), p.y(), p.z())));
      }
    EXPECT_LT(nearest, 1e-6) << k;
  }
  // Without this, four positions on the same surface corner would pass the check above.
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) EXPECT_GT(corners[a].DistanceTo(corners[b]), 1.0);
  // Neither the default -1 nor a valid alternative, so the result can only come from the
  // attribute.
  int alternative = -5;
  ASSERT_EQ(Access(feature)->GetIntAttrib(A::ResAlternative, alternative, nullptr), S_OK);
  EXPECT_EQ(alternative, 0);
  EXPECT_TRUE(feature->IsUpToDate());

  // Lifting the middle of the curve opposite edge 1 changes the patch.
  const Kor3dPoint middleBefore = patch->position(KorUVPar(0.5, 0.9));
  // Same ends, the inner control points of the row v = 1 raised by 4 mm.
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // Only the two inner control points of the last row move. For a cubic with end knots of
      // multiplicity four this raises the middle of that curve by (3/8 + 3/8) * 4 = 3 mm and
      // leaves its ends in place, so the corners stay closed.
      const double lift = j == 3 && (i == 1 || i == 2) ? 4.0 : 0.0;
      points.append(Kor3dPoint(40.0 * i / 3.0, 40.0 * j / 3.0,
                               6.0 * std::sin(kPi * i / 3.0) * std::sin(kPi * j / 3.0) + 2.0 * i / 3.0 + lift));
    }
  std::unique_ptr<KorCgSplineSurface> raised(new KorCgSplineSurface(basis, basis, points, nullptr, true));
  // Replaces the geometry of the curve itself; the feature must notice the change through the
  // sub-feature that prepares it.
  ASSERT_EQ(part.Curve(2)->ReplaceGeometry(KorBrTest_make_isoparametric_wire(raised.get(), 1, 1.0)), S_OK);
  EXPECT_FALSE(feature->IsUpToDate());
  ASSERT_EQ(feature->Update(), S_OK);
  const KorCgSurface* moved = Pfc2ResultSurface(feature);
  ASSERT_NE(moved, nullptr);
  // Measured at v = 0.9, just inside the moved edge, so the rise is smaller than the full 3 mm.
  EXPECT_GT(moved->position(KorUVPar(0.5, 0.9)).z() - middleBefore.z(), 0.5);
  EXPECT_LE(CurveToSurface(*Pfc2DatumCurve(part.Curve(2)), *moved), Parm(feature, A::G0DeviationEdge1 + 2) + 1e-6);
}

// The corner values must be stored although the run fails, while edge values and ResAlternative
// must stay untouched.
TEST(PatchFromCurves2Build, AFailedConsistencyCheckKeepsTheCornersAndReturnsTheOperatorsError) {
  Part part;
  DRXSpecObject* feature = PatchOnTheBoundary(part);
  ASSERT_NE(feature, nullptr);
  // A value the build would not produce for these edges, planted to reveal any write after the
  // failed run.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Access(feature)->SetParmLengthAttrib(A::G0DeviationEdge1 + i, 0.5, nullptr), 0);
  // Must come before the update: it makes the next consistency check fail.
  KorPatchFromCurves2::set_next_consistency_failure(23);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(feature->Update(), E_FAIL);
  EXPECT_EQ(feature->GetResultStatus(), 0);
  ASSERT_NE(feature->GetUpdateError(), nullptr);
  // The two checks together show that the operator's own error came through: the build's
  // substitute for a missing error would be an internal error.
  EXPECT_NE(dynamic_cast<BLXProductError*>(feature->GetUpdateError()), nullptr);
  EXPECT_EQ(dynamic_cast<BLXInternalError*>(feature->GetUpdateError()), nullptr);
  for (int k = 0; k < 4; ++k) {
    EXPECT_GE(Parm(feature, A::G0DeviationCorner1 + k), 0.0) << k;  // written by the check (was -1)
    DRXMathPoint corner;
    EXPECT_EQ(Access(feature)->GetPointAttrib(A::PositionCorner1 + k, corner, nullptr), S_OK);
    EXPECT_EQ(Parm(feature, A::G0DeviationEdge1 + k), 0.5) << k;  // untouched
  }
  // Starts at 0 so that the -1 below must have been read from the feature.
  int alternative = 0;
  ASSERT_EQ(Access(feature)->GetIntAttrib(A::ResAlternative, alternative, nullptr), S_OK);
  EXPECT_EQ(alternative, -1);
}

TEST(PatchFromCurves2Build, AlternativesReachTheOperatorAsStated) {
  // Alternative, ResAlternative, ResAlternative after the build.
  const int table[][3] = {{5, -1, 2}, {2, 0, 0}, {-1, 3, 3}, {6, -1, 3}};
  // Rows one and four ask for the next alternative: 5 % 4 = 1 becomes 2 and 6 % 4 = 2 becomes 3.
  // In the other two ResAlternative is set, so Alternative is ignored and the given number comes
  // back.
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << row[0] << " " << row[1]);
    // A new part for each row, because a build stores its alternative and would influence the
    // following one.
    Part part;
    DRXSpecObject* feature = PatchOnTheBoundary(part);
    ASSERT_NE(feature, nullptr);
    ASSERT_EQ(Access(feature)->SetIntAttrib(A::Alternative, row[0], nullptr), S_OK);
    ASSERT_EQ(Access(feature)->SetIntAttrib(A::ResAlternative, row[1], nullptr), S_OK);
    ASSERT_EQ(feature->Update(), S_OK);
    int result = -9;
    ASSERT_EQ(Access(feature)->GetIntAttrib(A::ResAlternative, result, nullptr), S_OK);
    EXPECT_EQ(result, row[2]);
  }
}

TEST(PatchFromCurves2Build, EdgesBeyondTheEdgeCountAreNotRead) {
  Part part;
  DRXSpecObject* feature = PatchOnTheBoundary(part);
  ASSERT_NE(feature, nullptr);
  // The build's loop then ends after edge 3, and the operator receives an empty fourth slot.
  ASSERT_EQ(Access(feature)->SetIntAttrib(A::EdgeCount, 3, nullptr), S_OK);
  // Edge 4 holds no preparation: reading it would fail the build with
  // internal error 8 before the operator.
  ASSERT_EQ(Access(feature)->SetSpecObjAttrib(A::Edge1 + 3, part.Curve(3), nullptr), S_OK);
  ASSERT_EQ(feature->Update(), S_OK);
  // A patch on the three edges.
  EXPECT_NE(Pfc2ResultSurface(feature), nullptr);
  for (int i = 0; i < 3; ++i)
    EXPECT_LE(CurveToSurface(*Pfc2DatumCurve(part.Curve(i)), *Pfc2ResultSurface(feature)),
              Parm(feature, A::G0DeviationEdge1 + i) + 1e-6);
}

TEST(PatchFromCurves2Build, TheLargestGapOfTheEdgesReachesTheOperator) {
  // Gaps per edge, and whether the build succeeds with the curve opposite
  // edge 1 moved 0.03 mm off its neighbours' ends.
  struct Row {
    // Gap tolerance set on the sub-feature of each edge.
    double gaps[4];
    bool built;
  };
  // The opening is 0.03. In the first row the largest gap, 0.05, covers it; in the second the
  // largest is 0.02 and does not. The deciding value sits on edge 2, so taking the first or last
  // edge's gap, 0.01, would fail the first row.
  const Row rows[] = {{{0.01, 0.05, 0.02, 0.01}, true}, {{0.01, 0.02, 0.02, 0.01}, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gaps[1]);
    Part part;
    const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
    KorArray<Kor3dPoint> points;
    // The whole grid is moved by 0.03 in y, so the curve at v = 1 keeps its shape and just opens
    // up at both ends.
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        points.append(Kor3dPoint(40.0 * i / 3.0, 40.0 * j / 3.0 + 0.03,
                                 6.0 * std::sin(kPi * i / 3.0) * std::sin(kPi * j / 3.0) + 2.0 * i / 3.0));
    std::unique_ptr<KorCgSplineSurface> shifted(new KorCgSplineSurface(basis, basis, points, nullptr, true));
    ASSERT_EQ(part.Curve(2)->ReplaceGeometry(KorBrTest_make_isoparametric_wire(shifted.get(), 1, 1.0)), S_OK);
    DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
    for (int i = 0; i < 4; ++i) {
      DRXSpecObject* sub = part.SetEdge(feature, i, i);
      ASSERT_NE(sub, nullptr);
      // Replaces the tolerance the sub-feature received from the global options when it was
      // created.
      ASSERT_EQ(Access(sub)->SetParmLengthAttrib(BLXPrepareCurvesAttributes::GapTolerance, row.gaps[i], nullptr), S_OK);
    }
    BLXAssertionRecorder hooks;
    // In the second row the update fails, yet the corner deviation read next is available because
    // the build stores corners before it looks at the run state.
    EXPECT_EQ(feature->Update() == S_OK, row.built);
    // The open corners are measured either way.
    EXPECT_NEAR(Parm(feature, A::G0DeviationCorner1 + 2), 0.03, 1e-9);
  }
}

// The build passes small counts on unchanged, so the error has to be the operator's input error
// and not the internal error used for unreadable data.
TEST(PatchFromCurves2Build, FewerThanTwoEdgesReachTheOperatorWhichRefusesThem) {
  for (int count : {0, 1}) {
    SCOPED_TRACE(count);
    Part part;
    DRXSpecObject* feature = PatchOnTheBoundary(part);
    ASSERT_NE(feature, nullptr);
    ASSERT_EQ(Access(feature)->SetIntAttrib(A::EdgeCount, count, nullptr), S_OK);
    BLXAssertionRecorder hooks;
    EXPECT_EQ(feature->Update(), E_FAIL);
    ASSERT_NE(feature->GetUpdateError(), nullptr);
    EXPECT_STREQ(feature->GetUpdateError()->IsA(), "BLXInputError");
  }
}

// Each case damages one input in a way the reading stage must detect, so the operator is never
// run.
TEST(PatchFromCurves2Build, FailuresBeforeTheOperatorAreInternalErrorEight) {
  struct Case {
    const char* name;
    // Applied to a complete feature before its update; a plain function pointer suffices because
    // the lambdas capture nothing.
    void (*spoil)(Part&, DRXSpecObject*);
  };
  // A curve without its preparation, a count beyond the four edges, and an attribute with no
  // object. The first and third both end as a null sub-feature with a successful status.
  const Case cases[] = {
      {"EdgeWithoutSubFeature",
       [](Part& part, DRXSpecObject* f) { Access(f)->SetSpecObjAttrib(A::Edge1 + 1, part.Curve(1), nullptr); }},
      {"EdgeCountAboveFour", [](Part&, DRXSpecObject* f) { Access(f)->SetIntAttrib(A::EdgeCount, 5, nullptr); }},
      {"EmptyEdge", [](Part&, DRXSpecObject* f) { Access(f)->SetSpecObjAttrib(A::Edge1 + 2, nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Part part;
    DRXSpecObject* feature = PatchOnTheBoundary(part);
    ASSERT_NE(feature, nullptr);
    c.spoil(part, feature);
    EXPECT_EQ(feature->Update(), E_FAIL);
    auto* error = dynamic_cast<BLXProductError*>(feature->GetUpdateError());
    ASSERT_NE(error, nullptr);
    EXPECT_NE(dynamic_cast<BLXInternalError*>(error), nullptr);
    // Nothing was written: the corners still read their default.
    EXPECT_EQ(Parm(feature, A::G0DeviationCorner1), -1.0);
  }
}

// The inspection reads continuities straight from the sub-features, so they can be checked before
// the first build; the faces need a result.
TEST(PatchFromCurves2Inspection, ContinuitiesAndResultFaces) {
  Part part;
  DRXSpecObject* feature = PatchOnTheBoundary(part);
  ASSERT_NE(feature, nullptr);
  // One different value per edge, so that any swap between the four outputs shows.
  const int heads[] = {0, 1, 2, 3};
  BLXListOfSpecObj subs;
  for (int i = 0; i < 4; ++i) {
    DRXBaseUnknown_var sub;
    ASSERT_EQ(Access(feature)->GetSpecObjAttrib(A::Edge1 + i, sub, nullptr, 1, nullptr), S_OK);
    // The second entry must have no effect, as only the first is evaluated.
    ASSERT_EQ(BLXIAttributeAccess_var(sub.get())->SetListOfIntAttrib(2, {heads[i], 0}, nullptr), S_OK);
  }
  BLXIFeatureModelingInspection_var inspection(static_cast<DRXBaseUnknown*>(feature));
  ASSERT_TRUE(inspection);
  int type = 0;
  ASSERT_EQ(inspection->GetFeatureModelingType(type), S_OK);
  EXPECT_EQ(type, 7);
  int a = -1, b = -1, c = -1, d = -1;
  ASSERT_EQ(inspection->GetEdgeContinuities(a, b, c, d), S_OK);
  // Edges 1 to 4 answer in c, b, d and a with one added: c = 1, b = 2, d = 3 and a = 4.
  EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({4, 2, 1, 3}));
  int first = 5, second = 5;
  EXPECT_EQ(inspection->GetCountPair(first, second), E_FAIL);
  EXPECT_EQ(first + second, 0);

  int count = -1;
  EXPECT_EQ(inspection->GetResultFaces(count, nullptr), E_FAIL);  // not built yet
  // Built with the continuities the feature started with.
  for (int i = 0; i < 4; ++i) {
    // The distinct values above served the mapping check; edge 1 goes back to 1 and the others to
    // 0 before the build.
    DRXBaseUnknown_var sub;
    ASSERT_EQ(Access(feature)->GetSpecObjAttrib(A::Edge1 + i, sub, nullptr, 1, nullptr), S_OK);
    ASSERT_EQ(BLXIAttributeAccess_var(sub.get())->SetListOfIntAttrib(2, {i == 0 ? 1 : 0}, nullptr), S_OK);
  }
  ASSERT_EQ(feature->Update(), S_OK);
  ASSERT_EQ(inspection->GetResultFaces(count, nullptr), S_OK);
  EXPECT_EQ(count, 1);
  BLXListOfCells faces;
  // The list is new and empty, as the size comparison in GetResultFaces requires.
  ASSERT_EQ(inspection->GetResultFaces(count, &faces), S_OK);
  ASSERT_EQ(faces.size(), 1u);
  // Comparing pointers proves that the face belongs to the feature's own result and not to the
  // body made for counting.
  EXPECT_EQ(static_cast<const KorBrFace*>(faces[0])->geometry(), Pfc2ResultSurface(feature));
}

// Checks that what is stored in the file is enough to obtain the same patch and the same
// measurements.
TEST(PatchFromCurves2Build, ASavedPartRebuildsTheSamePatch) {
  TempFolder folder;
  Part part;
  DRXSpecObject* feature = PatchOnTheBoundary(part);
  ASSERT_NE(feature, nullptr);
  ASSERT_EQ(feature->Update(), S_OK);
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*part.Document(), folder.Path("p.DRXPart").c_str(), message)) << message;
  DRX_var<DRXDocument> reopened = DRXAdopt(DRXReadPartFile(folder.Path("p.DRXPart").c_str(), message));
  ASSERT_TRUE(reopened) << message;
  DRXPartModel* model = DRXGetPartModel(reopened);
  // The identifier survives saving, which is how the feature is found in the reopened part.
  DRXSpecObject* again = model->Find(feature->GetId());
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(model->Update(), S_OK);
  const KorCgSurface* first = Pfc2ResultSurface(feature);
  const KorCgSurface* second = Pfc2ResultSurface(again);
  ASSERT_TRUE(first && second);
  EXPECT_LT(KorCgTest_surface_distance(*first, *second, 7), 1e-9);
  // Covers all 28 deviations, the 16 of the edges and the 12 of the corners. They are compared
  // almost bit for bit, because identical inputs should give identical results.
  for (int i = 0; i < 28; ++i) EXPECT_DOUBLE_EQ(Parm(again, i), Parm(feature, i)) << i;
  unsigned char display = 0;
  ASSERT_EQ(BLXIPropertyAccess_var(static_cast<DRXBaseUnknown*>(again))->GetBoolProperty(16, display), S_OK);
  EXPECT_EQ(display, 1);
}
