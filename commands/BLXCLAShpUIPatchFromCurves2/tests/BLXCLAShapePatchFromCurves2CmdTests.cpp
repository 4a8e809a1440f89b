// The patch-from-curves command in designer sessions: a patch created on four
// picked curves with a support and a continuity, measured against the curves;
// the result items and the alternative; an edit; the command's tables
// (sub-commands, selection states, context menus, dashboard, attribute
// traffic with its hook lines) and its refusals.
#include "BLXAssertionRecorder.h"
#include "BLXPatchFromCurvesCommandTestSupport.h"

using namespace BLXPfcCommandTest;

namespace {

// Picks the four curves one per edge, the support surface for edges 1 and 2,
// continuity value 3 on edge 2 (the operator wants a support where it is to
// be continuous).
void PickTheBoundary(DRXDesignerSession& session, BLXCLAShapePatchFromCurves2Cmd* command, const Part& part) {
  const char* const edges[] = {"Edge1", "Edge2", "Edge3", "Edge4"};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PickIn(session, command, edges[i], part.Curve(i))) << i;
  ASSERT_TRUE(PickIn(session, command, "Support1", part.Support()));
  ASSERT_TRUE(PickIn(session, command, "Support2", part.Support()));
  ASSERT_TRUE(session.SetWidget("Continuity2", "2"));  // line 2: continuity value 3
}

}  // namespace

TEST_F(CommandSession, APatchIsCreatedOnFourPickedCurvesAndMeetsThemWithinItsDeviations) {
  Part part;
  DRXDesignerSession session(part.Document());
  BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(part.Patches().size(), 1u);
  DRXSpecObject* feature = part.Patches()[0];
  PickTheBoundary(session, command, part);
  // Each edge holds a prepare-curves sub-feature with its curve; edge 2 asks for continuity 2.
  for (int i = 0; i < 4; ++i) {
    DRXBaseUnknown_var sub;
    BLXListOfSpecObj inputs;
    ASSERT_EQ(Access(feature)->GetSpecObjAttrib(A::Edge1 + i, sub, nullptr, BLXIAttributeAccess::BLX_Elements, &inputs),
              S_OK);
    ASSERT_TRUE(sub);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(BLXGetSpecObject(inputs[0]), part.Curve(i));
  }
  BLXListOfSpecObj supports;
  ASSERT_EQ(Access(feature)->GetListOfSpecObjAttrib(A::Support1, supports, nullptr, BLXIAttributeAccess::BLX_Elements),
            S_OK);
  ASSERT_EQ(supports.size(), 1u);
  EXPECT_EQ(BLXGetSpecObject(supports[0]), part.Support());

  ASSERT_TRUE(session.Apply());
  ASSERT_EQ(feature->GetResultStatus(), 1) << (feature->GetUpdateError() ? feature->GetUpdateError()->IsA() : "");
  const KorCgSurface* patch = ResultSurface(feature);
  ASSERT_NE(patch, nullptr);
  for (int i = 0; i < 4; ++i) {
    const double reported = ParmAttrib(feature, A::G0DeviationEdge1 + i);
    EXPECT_LE(CurveToSurface(part.Curve(i), *patch), reported + 1e-6) << i;
    EXPECT_LT(reported, 1e-3) << i;
  }
  // The 28 result items show the feature's deviations; the continuity widget the code.
  auto* result = SubCommand<BLXResultSubCmd>(command, 7);
  ASSERT_EQ(result->GetItems().size(), 28u);
  for (const BLXResultSubCmd::Item& item : result->GetItems()) {
    EXPECT_TRUE(item.shown) << item.attribute;
    EXPECT_EQ(item.value, ParmAttrib(feature, item.attribute)) << item.attribute;
  }
  EXPECT_EQ(command->GetPfcPanel()->GetContinuityValue(58), 3);
  const int used = IntAttrib(feature, A::ResAlternative);
  EXPECT_GE(used, 0);
  EXPECT_EQ(command->GetAlternativeCounter(), used);

  // The alternative button: Alternative = counter + 4, ResAlternative reset at
  // once, and the update gives the operator's next solution.
  ASSERT_TRUE(session.SetWidget("ButtonAlternative", ""));
  EXPECT_EQ(IntAttrib(feature, A::Alternative), used + 4);
  const int next = IntAttrib(feature, A::ResAlternative);
  EXPECT_EQ(next, (used + 1) % 4);
  EXPECT_EQ(command->GetAlternativeCounter(), next);
  ASSERT_NE(ResultSurface(feature), nullptr);

  ASSERT_TRUE(session.Ok());
  EXPECT_EQ(session.GetRunningCommand(), nullptr);
  EXPECT_TRUE(session.GetErrors().empty());
}

TEST_F(CommandSession, AnEditShowsTheFeatureAndRebuildsItWithTheChangedContinuity) {
  Part part;
  DRXSpecObject* feature = nullptr;
  int used = -1;
  {
    DRXDesignerSession session(part.Document());
    BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session);
    ASSERT_NE(command, nullptr);
    PickTheBoundary(session, command, part);
    ASSERT_TRUE(session.Ok());
    ASSERT_EQ(part.Patches().size(), 1u);
    feature = part.Patches()[0];
    used = IntAttrib(feature, A::ResAlternative);
  }
  DRXDesignerSession session(part.Document());
  BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session, feature);
  ASSERT_NE(command, nullptr);
  BLXCLAShapePatchFromCurves2Panel* panel = command->GetPfcPanel();
  EXPECT_EQ(panel->GetComboIndex(48), 2);
  EXPECT_EQ(panel->GetContinuityValue(58), 3);
  EXPECT_EQ(panel->GetContinuityValue(57), 1);
  EXPECT_EQ(command->GetAlternativeCounter(), IntAttrib(feature, A::Alternative));
  EXPECT_EQ(SubCommand<BLXPrepareCurvesSubCmd>(command, 2)->GetRequiredContinuity(), 2);
  // Edge 2 back to continuity value 1 (required continuity 0), written at once.
  ASSERT_TRUE(session.SetWidget("Continuity2", "0"));
  DRXBaseUnknown_var sub;
  ASSERT_EQ(Access(feature)->GetSpecObjAttrib(A::Edge1 + 1, sub, nullptr, BLXIAttributeAccess::BLX_Objects, nullptr),
            S_OK);
  BLXListOfInt codes;
  ASSERT_EQ(BLXIAttributeAccess_var(sub.get())->GetListOfIntAttrib(2, codes, nullptr), S_OK);
  EXPECT_EQ(codes, BLXListOfInt{0});
  ASSERT_TRUE(session.Ok());
  EXPECT_EQ(session.GetRunningCommand(), nullptr);
  ASSERT_EQ(feature->GetResultStatus(), 1);
  EXPECT_TRUE(feature->IsUpToDate());
  const KorCgSurface* patch = ResultSurface(feature);
  ASSERT_NE(patch, nullptr);
  for (int i = 0; i < 4; ++i)
    EXPECT_LE(CurveToSurface(part.Curve(i), *patch), ParmAttrib(feature, A::G0DeviationEdge1 + i) + 1e-6) << i;
  EXPECT_GE(used, 0);
  EXPECT_TRUE(session.GetErrors().empty());
}

TEST_F(CommandSession, CancellingACreationRemovesTheFeatureAndAContinuityWithoutSupportFailsTheUpdate) {
  Part part;
  DRXDesignerSession session(part.Document());
  BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  const char* const edges[] = {"Edge1", "Edge2", "Edge3", "Edge4"};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PickIn(session, command, edges[i], part.Curve(i)));
  ASSERT_TRUE(session.SetWidget("Continuity3", "1"));  // tangent, but edge 3 has no support
  EXPECT_FALSE(session.Apply());
  DRXSpecObject* feature = part.Patches()[0];
  EXPECT_EQ(feature->GetResultStatus(), 0);
  ASSERT_NE(feature->GetUpdateError(), nullptr);
  EXPECT_TRUE(feature->GetUpdateError()->IsAKindOf("BLXInputError"));
  ASSERT_TRUE(session.Cancel());
  EXPECT_TRUE(part.Patches().empty());
}
