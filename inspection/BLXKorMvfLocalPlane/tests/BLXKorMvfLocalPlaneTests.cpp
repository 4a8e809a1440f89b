// The moving-frame local plane inspection through the inspection factory, on
// a moving-frames object holding a straight spine over a supporting plane:
// picked points stored as relative spine positions (shared by every
// component on the object), local planes and tangents at the ends, spine
// parameters, and the hook lines of its failures.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXAssertionRecorder.h"
#include "BLXInspectTestFeatures.h"
#include "BLXInspectTestSupport.h"
#include "BLXInspectionItf.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgLine.h"

namespace {

// Checks the inspection against a spine simple enough to work out by hand: x runs from 0 to 4 at y
// = 0.5 while the parameter runs from 0 to 1, so t = x / 4. Most tests put geometry straight into
// a datum object, store a picked point and compare what is read back. The failure test instead
// walks through the missing preconditions in turn, and the last test repeats the end positions on
// a feature produced by a model update.
constexpr const char* kMvfStem = "BLXKorMvfLocalPlane";

KorBrWire* MvfSpineWire() {
  KorArray<KorCgCurve*> curves;
  // The direction's length of 4 matters: it sets both the spine's far end and the tangent length
  // expected below.
  curves.append(new KorCgLine(Kor3dPoint(0, 0.5, 0), Kor3dVector(4, 0, 0)));
  KorArray<KorBrWire*> wires;
  return KorBr_CreateWires(curves, wires, 1e-6, 0).ok() ? wires[0] : nullptr;
}

BLXIMvfLocalPlaneInspection_var MakeLocalPlane(DRXGeoFactory_var& factory) {
  BLXIBaseInspection_var base;
  // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function returning void.
  EXPECT_GE(BLXCreateBaseInspection(IID_BLXIMvfLocalPlaneInspection, base, factory), 0);
  return BLXIMvfLocalPlaneInspection_var(base);
}

TEST(BLXKorMvfLocalPlane, PickedPointBecomesTheSharedSpinePosition) {
  BLXInspectTestPart part;
  DRXISpecObject_var frames = part.Datum({MvfSpineWire(), KorBrTest_make_shell(KorBrTest_make_planar_square(4.0))});
  auto first = MakeLocalPlane(part.Factory());
  auto second = MakeLocalPlane(part.Factory());
  first->SetMovingFrames(frames);
  second->SetMovingFrames(frames);
  // The nearest spine point is (1, 0.5, 0), so the offsets in y and z drop out and t = 1 / 4 =
  // 0.25.
  const double picked[3] = {1, 3, 2};
  ASSERT_TRUE(first->SetParameterFromPoint(picked));
  double t1 = 0, t2 = 0;
  ASSERT_TRUE(first->GetParameter(t1));
  ASSERT_TRUE(second->GetParameter(t2));
  EXPECT_NEAR(t1, 0.25, 1e-9);
  // Exact equality is right here: both inspections compute from the same stored number and the
  // same geometry.
  EXPECT_EQ(t1, t2);
}

// A point picked past one end of the spine, and the plane origin expected at that end.
struct MvfEndCase {
  const char* name;
  double picked[3];
  double origin[3];
};

class BLXKorMvfLocalPlaneEnds : public ::testing::TestWithParam<MvfEndCase> {};

TEST_P(BLXKorMvfLocalPlaneEnds, PlaneAtTheClampedEndFollowsTheSupport) {
  BLXInspectTestPart part;
  DRXISpecObject_var frames = part.Datum({MvfSpineWire(), KorBrTest_make_shell(KorBrTest_make_planar_square(4.0))});
  auto inspection = MakeLocalPlane(part.Factory());
  inspection->SetMovingFrames(frames);
  ASSERT_TRUE(inspection->SetParameterFromPoint(GetParam().picked));
  double plane[9], tangent[3];
  ASSERT_TRUE(inspection->GetLocalPlane(plane, tangent));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(plane[i], GetParam().origin[i], 1e-9);
  // The support's normal, then tangent x normal; the tangent keeps its length.
  const double expected[6] = {0, 0, 1, 0, -1, 0};
  // Entries 3 to 5 are the support's normal (0, 0, 1). Entries 6 to 8 are (1, 0, 0) x (0, 0, 1) =
  // (0, -1, 0), using the unit tangent.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(plane[3 + i], expected[i], 1e-9);
  EXPECT_NEAR(tangent[0], 4.0, 1e-12);
  EXPECT_NEAR(tangent[1], 0.0, 1e-12);
}

// The case names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, BLXKorMvfLocalPlaneEnds,
                         ::testing::Values(MvfEndCase{"BeyondTheEnd", {9, 0, 0}, {4, 0.5, 0}},
                                           MvfEndCase{"BeforeTheStart", {-3, 1, 1}, {0, 0.5, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a support nothing fixes how the axes turn about the spine, so the test checks only the
// origin and, by dot products, that tangent and axes are mutually perpendicular.
TEST(BLXKorMvfLocalPlane, SpineAloneGivesAPlaneNormalToIt) {
  BLXInspectTestPart part;
  DRXISpecObject_var frames = part.Datum({MvfSpineWire()});
  auto inspection = MakeLocalPlane(part.Factory());
  inspection->SetMovingFrames(frames);
  const double picked[3] = {2, 0, 0};
  ASSERT_TRUE(inspection->SetParameterFromPoint(picked));
  double plane[9], tangent[3];
  ASSERT_TRUE(inspection->GetLocalPlane(plane, tangent));
  EXPECT_NEAR(plane[0], 2.0, 1e-9);
  EXPECT_NEAR(plane[3] * tangent[0] + plane[4] * tangent[1] + plane[5] * tangent[2], 0.0, 1e-12);
  EXPECT_NEAR(plane[6] * tangent[0] + plane[7] * tangent[1] + plane[8] * tangent[2], 0.0, 1e-12);
  EXPECT_NEAR(plane[3] * plane[6] + plane[4] * plane[7] + plane[5] * plane[8], 0.0, 1e-12);
}

// The order of steps matters: no frames set, then frames without a stored position, then an object
// without geometry. Each check looks for a different number, so an earlier report cannot satisfy a
// later one.
TEST(BLXKorMvfLocalPlane, FailuresReportTheirHookLines) {
  BLXInspectTestPart part;
  DRXISpecObject_var frames = part.Datum({MvfSpineWire()});
  DRXISpecObject_var empty = part.Datum({});
  auto inspection = MakeLocalPlane(part.Factory());
  BLXAssertionRecorder hooks;
  double t = 42, plane[9], tangent[3];
  const double picked[3] = {1, 1, 1};
  EXPECT_FALSE(inspection->GetParameter(t));
  EXPECT_TRUE(hooks.Contains(kMvfStem, 183));
  EXPECT_FALSE(inspection->SetParameterFromPoint(picked));
  EXPECT_TRUE(hooks.Contains(kMvfStem, 86));
  inspection->SetMovingFrames(frames);
  // The frames are set now, but the earlier pick failed before storing anything, so reading the
  // position is what fails.
  EXPECT_FALSE(inspection->GetParameter(t));
  EXPECT_TRUE(hooks.Contains(kMvfStem, 195));
  EXPECT_FALSE(inspection->GetLocalPlane(plane, tangent));
  EXPECT_TRUE(hooks.Contains(kMvfStem, 147));
  inspection->SetMovingFrames(empty);
  // One failure gives two reports: 231 from Build, then 100 from the method that received null.
  EXPECT_FALSE(inspection->SetParameterFromPoint(picked));
  EXPECT_TRUE(hooks.Contains(kMvfStem, 231));  // an object without geometry gives no container
  EXPECT_TRUE(hooks.Contains(kMvfStem, 100));
  // The failed GetParameter calls must leave the caller's value alone.
  EXPECT_EQ(t, 42.0);
}

}  // namespace

namespace {

TEST(BLXKorMvfLocalPlaneFeature, ABuiltMovingFramesFeatureFollowsItsSpineAndSupport) {
  // Registration has to come before CreateFeature, which asks for the feature type by name.
  ASSERT_TRUE(blx_inspect_test::RegisterTestFeatures());
  BLXInspectTestPart part;
  DRXISpecObject_var spine = part.Datum({MvfSpineWire()});
  DRXISpecObject_var support = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square(4.0))});
  DRXSpecObject* feature = part.Model()->CreateFeature("BLXInspectTestMovingFramesLT", nullptr);
  ASSERT_TRUE(feature);
  blx_inspect_test::LinkInput(feature, 0, dynamic_cast<DRXSpecObject*>(spine->GetImpl()));
  blx_inspect_test::LinkInput(feature, 1, dynamic_cast<DRXSpecObject*>(support->GetImpl()));
  // The feature gets its geometry from this update, so the inspection can only be used after it.
  ASSERT_EQ(part.Model()->Update(), S_OK);
  ASSERT_EQ(feature->GetGeometry()->size(), 2u);
  DRXISpecObject_var frames(feature);
  auto inspection = MakeLocalPlane(part.Factory());
  inspection->SetMovingFrames(frames);
  // r = 0 and r = 1 (picked beyond the ends): origins at the spine's ends,
  // axes the support's normal and tangent x normal.
  struct Row {
    // x is the expected x of the plane's origin; r is the expected spine parameter, equal to the
    // relative position because the range is 0 to 1.
    double picked[3], x, r;
  } rows[] = {{{-3, 1, 1}, 0.0, 0.0}, {{9, 0, 0}, 4.0, 1.0}};
  for (const Row& row : rows) {
    ASSERT_TRUE(inspection->SetParameterFromPoint(row.picked));
    double r = -1, plane[9], tangent[3];
    ASSERT_TRUE(inspection->GetParameter(r));
    // Exact comparison works because the clamp stores exactly 0 or 1 and the blend then returns
    // the end parameter itself.
    EXPECT_EQ(r, row.r);
    ASSERT_TRUE(inspection->GetLocalPlane(plane, tangent));
    const double expected[9] = {row.x, 0.5, 0, 0, 0, 1, 0, -1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(plane[i], expected[i], 1e-9) << i;
  }
  // The position is the feature's own attribute.
  const DRXAttrValue* stored = feature->FindAttribute(GUID{}, DRXAttrType::Double, 0);
  ASSERT_TRUE(stored && !stored->numbers.empty());
  // Each row overwrote the same attribute, so the value left is that of the last row, picked at x
  // = 9 and clamped to 1.
  EXPECT_EQ(stored->numbers[0], 1.0);
}

}  // namespace
