// Tests of the patch-from-patches build through the operator module: four
// pieces of one surface become that surface through its corners, with both
// deviations measured independently; a preparation of two shells; the
// failures; a saved part rebuilt.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXErrors.h"
#include "BLXPatchFromPatchesTestSupport.h"
#include "DRXError.h"
#include "DRXObjectModeler.h"
#include "KorBrContainer.h"
#include "KorCgTestContinuity.h"

using namespace BLXPatchFromPatchesTest;

namespace {
// Judges the build from outside, by comparing the result geometry with the original surface and
// reading back the deviations that Update leaves on the feature. Each test makes a Part, wires a
// feature through Patch, may spoil an input or preset a value, then calls Update and reads the
// outputs through the helpers here. The result may be a body with a single face, whose geometry is
// taken, or a bare surface among the container's members. With neither, PfpResultSurface gives
// null, which the failure test for two shells relies on.
const KorCgSurface* PfpResultSurface(const DRXSpecObject* feature) {
  const KorBrContainer* result = feature->GetResult();
  if (!result) return nullptr;
  std::vector<const KorBrEntity*> faces;
  DRXListCells(result, 0, faces);
  if (faces.size() == 1) return static_cast<const KorBrFace*>(faces[0])->geometry();
  for (KorCgEntity* member : *result)
    if (auto* surface = dynamic_cast<const KorCgSurface*>(member)) return surface;
  return nullptr;
}

// A failed read is recorded without stopping the test. The start value -99.0 then also fails the
// comparisons made with it, such as those with 0.5 or the lower bound 0.0.
double PfpParm(DRXSpecObject* feature, int index) {
  double value = -99.0;
  EXPECT_EQ(Access(feature)->GetParmAttrib(index, value, nullptr), S_OK);
  return value;
}

Kor3dPoint PfpPoint(DRXSpecObject* feature, int index) {
  DRXMathPoint p;
  EXPECT_EQ(Access(feature)->GetPointAttrib(index, p, nullptr), S_OK);
  return Kor3dPoint(p.GetX(), p.GetY(), p.GetZ());
}
}  // namespace

// The pieces are an exact 2 x 2 split of one surface and Patch sets a tolerance of 1e-7, so the
// result can be held to 1e-6 against that surface.
TEST(PatchFromPatchesBuild, FourPiecesBecomeTheirSurfaceThroughTheCorners) {
  Part part;
  DRXSpecObject* feature = part.Patch(part.Pieces());
  ASSERT_NE(feature, nullptr);
  ASSERT_EQ(feature->Update(), S_OK) << (feature->GetUpdateError() ? feature->GetUpdateError()->IsA() : "");
  const KorCgSurface* result = PfpResultSurface(feature);
  ASSERT_NE(result, nullptr);
  const KorCgSurface& original = *part.Surface();
  const double distance = KorCgTest_surface_distance(*result, original, 9);
  // Measured both ways, because a result that covers only a part of the original could lie on it
  // exactly and still leave the rest uncovered.
  const double back = KorCgTest_surface_distance(original, *result, 9);
  EXPECT_LT(std::max(distance, back), 1e-6);
  // Through the corners.
  for (int k = 0; k < 4; ++k) {
    auto* vertex = dynamic_cast<const KorBrVertex*>(part.Corner(k)->GetCell());
    ASSERT_NE(vertex, nullptr);
    const Kor3dPoint c = vertex->geometry();
    EXPECT_LT(result->position(KorCgTest_closest_uv(*result, c)).distance(c), 1e-6) << k;
  }
  // The surface deviation is the distance of its position from the pieces,
  // the boundary position lies on the pieces' rim.
  const double surfaceDeviation = PfpParm(feature, A::DeviationValueSurface);
  const Kor3dPoint at = PfpPoint(feature, A::DeviationPositionSurface);
  // The reported position should lie on the result, so its distance from the original, which
  // stands for the pieces, has to reproduce the reported value.
  EXPECT_NEAR(original.position(KorCgTest_closest_uv(original, at)).distance(at), surfaceDeviation, 1e-6);
  // The distance measured here may not exceed the deviation the feature reports, apart from the
  // 1e-6 of slack.
  EXPECT_LE(distance, surfaceDeviation + 1e-6);
  const double boundaryDeviation = PfpParm(feature, A::DeviationValueBoundary);
  EXPECT_GE(boundaryDeviation, 0.0);
  EXPECT_LT(boundaryDeviation, 1e-6);
  const Kor3dPoint rim = PfpPoint(feature, A::DeviationPositionBoundary);
  EXPECT_LT(original.position(KorCgTest_closest_uv(original, rim)).distance(rim), 1e-6);
}

// The pieces span x from 0 to 30 and the extra face starts at x = 100. The gap of about 70 keeps
// them from joining, so the preparation ends with two shells.
TEST(PatchFromPatchesBuild, TwoShellsAreInputErrorTwoWithoutAnOperator) {
  Part part;
  std::vector<DRXSpecObject*> pieces = part.Pieces();
  std::unique_ptr<KorCgSplineSurface> far(PfpSurface(100.0));
  // The face gets a clone, so the surface held by the unique_ptr keeps its single owner.
  pieces.push_back(part.Datum(KorBrTest_make_shell(new KorBrFace(far->clone(), true))));
  DRXSpecObject* feature = part.Patch(pieces);
  ASSERT_NE(feature, nullptr);
  // Preset before the update, so that reading 0.5 afterwards shows that the failed build wrote no
  // deviation.
  ASSERT_EQ(Access(feature)->SetParmLengthAttrib(A::DeviationValueSurface, 0.5, nullptr), S_OK);
  EXPECT_EQ(feature->Update(), E_FAIL);
  auto* error = dynamic_cast<BLXInputError*>(feature->GetUpdateError());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetErrorNumber(), 2);
  EXPECT_EQ(PfpParm(feature, A::DeviationValueSurface), 0.5);
  EXPECT_EQ(PfpResultSurface(feature), nullptr);
}

// Each case spoils one input of a valid feature. The internal flag tells whether the update must
// end in a BLXInternalError or in some other error.
TEST(PatchFromPatchesBuild, FailuresKeepTheDeviations) {
  struct Case {
    const char* name;
    bool internal;
    // A plain function pointer is enough because the lambdas capture nothing; part and feature
    // come in as arguments.
    void (*spoil)(Part&, DRXSpecObject*);
  };
  const Case cases[] = {
      // A preparation that is no prepare-surfaces feature: nothing is called through it.
      {"PreparationIsNoSubFeature", true,
       [](Part& part, DRXSpecObject* f) { Access(f)->SetSpecObjAttrib(A::PrepareSurfaces, part.Corner(0), nullptr); }},
      {"NoPreparation", true,
       [](Part&, DRXSpecObject* f) { Access(f)->SetSpecObjAttrib(A::PrepareSurfaces, nullptr, nullptr); }},
      // The operator's own refusal: a corner far off the shell.
      {"CornerOffTheShell", false,
       [](Part& part, DRXSpecObject* f) {
         Access(f)->SetSpecObjAttrib(A::PatchCorner1 + 2, part.Datum(new KorBrVertex(Kor3dPoint(500, 500, 500))),
                                     nullptr);
       }},
      // A missing corner reaches the operator, which reports it.
      {"MissingCorner", false,
       [](Part&, DRXSpecObject* f) { Access(f)->SetSpecObjAttrib(A::PatchCorner1 + 1, nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new part for each case, since spoil changes the feature and may add a datum.
    Part part;
    DRXSpecObject* feature = part.Patch(part.Pieces());
    ASSERT_NE(feature, nullptr);
    c.spoil(part, feature);
    for (int i : {A::DeviationValueSurface, A::DeviationValueBoundary})
      ASSERT_EQ(Access(feature)->SetParmLengthAttrib(i, 0.5, nullptr), S_OK);
    BLXAssertionRecorder hooks;
    EXPECT_EQ(feature->Update(), E_FAIL);
    DRXError* error = feature->GetUpdateError();
    ASSERT_NE(error, nullptr);
    // Compared as a bool, so a case fails in both directions: an internal error where the operator
    // should refuse, or the reverse.
    EXPECT_EQ(dynamic_cast<BLXInternalError*>(error) != nullptr, c.internal) << error->IsA();
    EXPECT_EQ(PfpParm(feature, A::DeviationValueSurface), 0.5);
    EXPECT_EQ(PfpParm(feature, A::DeviationValueBoundary), 0.5);
    DRXMathPoint none;
    // The position was never set, so a successful read would mean that the failed update had
    // written one.
    EXPECT_TRUE(FAILED(Access(feature)->GetPointAttrib(A::DeviationPositionSurface, none, nullptr)));
  }
}

TEST(PatchFromPatchesBuild, ASavedPartRebuildsTheSameSurface) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/blxpfpXXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  Part part;
  DRXSpecObject* feature = part.Patch(part.Pieces());
  ASSERT_NE(feature, nullptr);
  ASSERT_EQ(feature->Update(), S_OK);
  std::string message;
  const std::string path = folder + "/p.DRXPart";
  ASSERT_TRUE(DRXWritePartFile(*part.Document(), path.c_str(), message)) << message;
  DRX_var<DRXDocument> reopened = DRXAdopt(DRXReadPartFile(path.c_str(), message));
  // The part is already in memory, so the folder goes before the assertion and a failed read
  // leaves nothing behind.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(reopened) << message;
  DRXPartModel* model = DRXGetPartModel(reopened);
  // The id survives saving and finds the counterpart in the reopened model, while the first part
  // stays alive for the comparison.
  DRXSpecObject* again = model->Find(feature->GetId());
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(model->Update(), S_OK);
  ASSERT_TRUE(PfpResultSurface(again));
  // Compared with the first build and not with the original surface, hence the tighter 1e-9.
  EXPECT_LT(KorCgTest_surface_distance(*PfpResultSurface(again), *PfpResultSurface(feature), 7), 1e-9);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(PfpParm(again, i), PfpParm(feature, i)) << i;
}
