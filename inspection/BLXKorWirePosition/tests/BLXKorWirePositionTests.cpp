// The wire position inspection through the inspection factory: positions by
// relative arc length, projections with and without a start value, the
// cached length and closed flag, the mapping's edge marks and the hook lines
// of its failures, on polylines whose lengths are known in closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXAssertionRecorder.h"
#include "BLXInspectTestSupport.h"
#include "BLXInspectionItf.h"
#include "BLXUtlMappingAdjustments.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgLine.h"

namespace {

// Searched for together with the literal report numbers, which therefore have to stay as they are.
constexpr const char* kWireStem = "BLXKorWirePosition";

// Uses EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
BLXIWirePositionInspection_var MakeWirePosition(DRXGeoFactory_var& factory) {
  BLXIBaseInspection_var base;
  EXPECT_GE(BLXCreateBaseInspection(IID_BLXIWirePositionInspection, base, factory), 0);
  return BLXIWirePositionInspection_var(base);
}

// Compares per coordinate, so a failure names the one that is off.
void ExpectAt(const double* got, double x, double y, double z) {
  EXPECT_NEAR(got[0], x, 1e-9);
  EXPECT_NEAR(got[1], y, 1e-9);
  EXPECT_NEAR(got[2], z, 1e-9);
}

TEST(BLXKorWirePosition, EvaluatesByRelativeLengthWithDirectionsAtJoints) {
  BLXInspectTestPart part;
  DRXISpecObject_var path =
      part.Datum({KorBrTest_make_polyline_wire({Kor3dPoint(0, 0, 0), Kor3dPoint(3, 0, 0), Kor3dPoint(3, 4, 0)})});
  auto inspection = MakeWirePosition(part.Factory());
  inspection->SetObject(path);
  double p[3], before[3], after[3];
  // Null directions are allowed, so a caller may ask for the point alone.
  ASSERT_TRUE(inspection->EvaluateAtRelativeLength(0.0, p, nullptr, nullptr));
  ExpectAt(p, 0, 0, 0);
  ASSERT_TRUE(inspection->EvaluateAtRelativeLength(1.0, p, nullptr, nullptr));
  ExpectAt(p, 3, 4, 0);
  // Exactly at the corner the two directions differ, which shows that they are taken from either
  // side.
  ASSERT_TRUE(inspection->EvaluateAtRelativeLength(3.0 / 7.0, p, before, after));
  ExpectAt(p, 3, 0, 0);
  ExpectAt(before, 1, 0, 0);
  ExpectAt(after, 0, 1, 0);
  EXPECT_NEAR(inspection->GetLength(), 7.0, 1e-9);
  EXPECT_FALSE(inspection->IsClosed());
  BLXAssertionRecorder hooks;
  // A marker value shows that a rejected call does not write the point.
  p[0] = 42;
  // Just above 1 must already fail: the range has no tolerance and the value is not clamped.
  EXPECT_FALSE(inspection->EvaluateAtRelativeLength(1.0000001, p, before, after));
  EXPECT_TRUE(hooks.Contains(kWireStem, 124));
  EXPECT_EQ(p[0], 42.0);
}

// A point to project and the relative length expected for its foot; the name labels the case in
// the test output.
struct WireProjectionCase {
  const char* name;
  Kor3dPoint point;
  double relative;
};

class BLXKorWirePositionProjection : public ::testing::TestWithParam<WireProjectionCase> {};

// The path has length 7, so the expected values are arc lengths over 7.
TEST_P(BLXKorWirePositionProjection, ProjectsToTheRelativeLengthOfTheFoot) {
  BLXInspectTestPart part;
  DRXISpecObject_var path =
      part.Datum({KorBrTest_make_polyline_wire({Kor3dPoint(0, 0, 0), Kor3dPoint(3, 0, 0), Kor3dPoint(3, 4, 0)})});
  auto inspection = MakeWirePosition(part.Factory());
  inspection->SetObject(path);
  const Kor3dPoint q = GetParam().point;
  const double point[3] = {q.x(), q.y(), q.z()};
  double relative = -1, foot[3];
  ASSERT_TRUE(inspection->ProjectPoint(point, relative, foot, nullptr, nullptr));
  EXPECT_NEAR(relative, GetParam().relative, 1e-9);
}

// (5,2,0) has its foot at (3,2,0), arc length 3 + 2 = 5. (3,9,0) and (-2,0,1) lie beyond the ends
// and are held to 1 and 0. (1.5,-1,2) drops to x = 1.5 on the first side, giving 1.5/7.
INSTANTIATE_TEST_SUITE_P(Cases, BLXKorWirePositionProjection,
                         ::testing::Values(WireProjectionCase{"OnSecondPiece", Kor3dPoint(5, 2, 0), 5.0 / 7.0},
                                           WireProjectionCase{"BeyondTheEnd", Kor3dPoint(3, 9, 0), 1.0},
                                           WireProjectionCase{"BeforeTheStart", Kor3dPoint(-2, 0, 1), 0.0},
                                           WireProjectionCase{"AboveTheFirstPiece", Kor3dPoint(1.5, -1, 2), 1.5 / 7.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BLXKorWirePosition, StartValueChoosesTheBranchOfAnOpenCurveOnly) {
  BLXInspectTestPart part;
  // A U shape with sides 4, 1 and 4, total 9, whose long sides run at y = 0 and y = 1.
  DRXISpecObject_var hook = part.Datum({KorBrTest_make_polyline_wire(
      {Kor3dPoint(0, 0, 0), Kor3dPoint(4, 0, 0), Kor3dPoint(4, 1, 0), Kor3dPoint(0, 1, 0)})});
  auto inspection = MakeWirePosition(part.Factory());
  inspection->SetObject(hook);
  // Lies 0.5 from both long sides, so distance alone cannot decide between them.
  const double point[3] = {1, 0.5, 0};
  double relative = 0, foot[3];
  // Equally near to both long sides: from the start the first one wins.
  ASSERT_TRUE(inspection->ProjectPointWithStartValue(point, 0.8, false, relative, foot, nullptr, nullptr));
  // The foot is (1,0,0) at arc length 1. The start value 0.8 is passed but switched off, so it
  // must have no effect.
  EXPECT_NEAR(relative, 1.0 / 9.0, 1e-9);
  ASSERT_TRUE(inspection->ProjectPointWithStartValue(point, 0.8, true, relative, foot, nullptr, nullptr));
  // Start 0.8 means arc length 7.2, on the third side at x = 1.8. The search from there finds
  // (1,1,0) at arc length 4 + 1 + 3 = 8.
  EXPECT_NEAR(relative, 8.0 / 9.0, 1e-9);
  ExpectAt(foot, 1, 1, 0);

  // A closed path of length 16, since its last point repeats the first.
  DRXISpecObject_var square = part.Datum({KorBrTest_make_polyline_wire(
      {Kor3dPoint(0, 0, 0), Kor3dPoint(4, 0, 0), Kor3dPoint(4, 4, 0), Kor3dPoint(0, 4, 0), Kor3dPoint(0, 0, 0)})});
  inspection->SetObject(square);
  EXPECT_TRUE(inspection->IsClosed());
  const double nearStart[3] = {1, 0.5, 0};
  // Start 0.6 means arc length 9.6, on the far side, yet it is ignored on a closed curve. The
  // whole-curve search finds (1,0,0) at arc length 1, hence 1/16.
  ASSERT_TRUE(inspection->ProjectPointWithStartValue(nearStart, 0.6, true, relative, foot, nullptr, nullptr));
  EXPECT_NEAR(relative, 1.0 / 16.0, 1e-9);
}

// Uses GetLength and IsClosed alone, because an evaluation or projection in between would convert
// again and refresh the cached values.
TEST(BLXKorWirePosition, CacheHoldsUntilTheObjectIsReplaced) {
  BLXInspectTestPart part;
  DRXISpecObject_var path = part.Datum({KorBrTest_make_polyline_wire({Kor3dPoint(0, 0, 0), Kor3dPoint(3, 0, 0)})});
  auto inspection = MakeWirePosition(part.Factory());
  inspection->SetObject(path);
  EXPECT_NEAR(inspection->GetLength(), 3.0, 1e-9);
  EXPECT_FALSE(inspection->IsClosed());
  // The geometry changes behind the cache: the cached answers stay.
  auto* datum = dynamic_cast<DRXSpecObject*>(path->GetImpl());
  // The new path is a closed triangle, so both length and closed flag would change if they were
  // read again.
  ASSERT_EQ(datum->ReplaceGeometry(KorBrTest_make_polyline_wire(
                {Kor3dPoint(0, 0, 0), Kor3dPoint(0, 5, 0), Kor3dPoint(5, 5, 0), Kor3dPoint(0, 0, 0)})),
            S_OK);
  EXPECT_NEAR(inspection->GetLength(), 3.0, 1e-9);
  EXPECT_FALSE(inspection->IsClosed());
  // Setting the object again forgets both.
  inspection->SetObject(path);
  // Two sides of 5 and a diagonal of 5√2, about 17.07 in total.
  EXPECT_NEAR(inspection->GetLength(), 10.0 + 5.0 * std::sqrt(2.0), 1e-9);
  EXPECT_TRUE(inspection->IsClosed());
}

TEST(BLXKorWirePosition, MarkedEdgeRunsTheOtherWay) {
  BLXInspectTestPart part;
  KorBrWire* wire = KorBrTest_make_polyline_wire({Kor3dPoint(0, 0, 0), Kor3dPoint(3, 0, 0)});
  // The mark has to be on the edge before the inspection converts the wire, as that is when marked
  // edges are turned round.
  BLXUtlMappingAdjustments::set_vertices_exchanged_to_object(wire->edge(0), true);
  DRXISpecObject_var path = part.Datum({wire});
  auto inspection = MakeWirePosition(part.Factory());
  inspection->SetObject(path);
  double p[3];
  ASSERT_TRUE(inspection->EvaluateAtRelativeLength(0.0, p, nullptr, nullptr));
  // With the edge turned round, relative length 0 lies at the drawn end (3,0,0) instead of the
  // origin.
  ExpectAt(p, 3, 0, 0);
}

TEST(BLXKorWirePosition, NoWireReportsItsHookLines) {
  BLXInspectTestPart part;
  // Has geometry but no wire, so the conversion succeeds and the search for a wire fails.
  DRXISpecObject_var shell = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square())});
  DRXISpecObject_var empty = part.Datum({});
  auto inspection = MakeWirePosition(part.Factory());
  inspection->SetObject(shell);
  BLXAssertionRecorder hooks;
  const double q[3] = {0, 0, 0};
  double p[3], relative = 0;
  EXPECT_FALSE(inspection->EvaluateAtRelativeLength(0.5, p, nullptr, nullptr));
  // One failing call gives two reports: the missing wire itself and the evaluation's own number
  // for having no curve. The later calls differ in the second.
  EXPECT_TRUE(hooks.Contains(kWireStem, 454));
  EXPECT_TRUE(hooks.Contains(kWireStem, 143));
  EXPECT_FALSE(inspection->ProjectPoint(q, relative, nullptr, nullptr, nullptr));
  EXPECT_TRUE(hooks.Contains(kWireStem, 214));
  EXPECT_FALSE(inspection->ProjectPointWithStartValue(q, 0.2, true, relative, nullptr, nullptr, nullptr));
  EXPECT_TRUE(hooks.Contains(kWireStem, 300));
  // No length was ever measured for this object, so the answer is 0 along with a report.
  EXPECT_EQ(inspection->GetLength(), 0.0);
  EXPECT_TRUE(hooks.Contains(kWireStem, 388));
  EXPECT_FALSE(inspection->IsClosed());
  EXPECT_TRUE(hooks.Contains(kWireStem, 421));
  inspection->SetObject(empty);
  // Earlier reports are dropped so that the next check can be met only by the call that follows.
  hooks.Clear();
  EXPECT_FALSE(inspection->ProjectPoint(q, relative, nullptr, nullptr, nullptr));
  // An object without geometry counts as an empty conversion, not a failed one, so the report is
  // the one for the missing container.
  EXPECT_TRUE(hooks.Contains(kWireStem, 208));
  // A NaN coordinate is turned away before any conversion starts.
  const double bad[3] = {NAN, 0, 0};
  EXPECT_FALSE(inspection->ProjectPoint(bad, relative, nullptr, nullptr, nullptr));
}

}  // namespace
