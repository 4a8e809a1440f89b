// The patch-from-curves panel: its widget table, layout calls and combo texts,
// the dependent widgets for two, three and four edges, and the panel facet's
// answer to each widget.
#include "BLXPatchFromCurvesCommandTestSupport.h"

using namespace BLXPfcCommandTest;

namespace {

// One expected creation. Parent 1 is the only parent without a row; the others come before their
// children. Ids of the edge widgets run in steps of one: for edge e the curve selector is 48 + e,
// the support 52 + e, the continuity 56 + e and the check boxes 61 + e, 65 + e and 69 + e.
struct WidgetRow {
  int id, type, parent, row, column;
  const char* resource;
};

// The panel's widgets in creation order.
const WidgetRow kWidgets[] = {
    {2, 4, 1, 101, 100, "ContainerHidden"},
    {3, 4, 1, 102, 100, "ContainerHidden"},
    {4, 4, 1, 103, 100, "ContainerHidden"},
    {5, 4, 1, 104, 100, "ContainerHidden"},
    {15, 21, 1, 0, 0, "FrameSelection"},
    {16, 5, 15, 0, 0, "FrameEdge1"},
    {20, 21, 16, 0, 0, "FrameSelection"},
    {49, 30, 20, 0, 0, "Edge1"},
    {53, 30, 20, 1, 0, "Support1"},
    {24, 21, 16, 1, 0, "FrameContinuity"},
    {38, 6, 24, 0, 0, "LabelContinuity"},
    {57, 28, 24, 0, 1, "Continuity1"},
    {6, 4, 24, 0, 2, "ContainerDummy"},
    {62, 12, 24, 0, 3, "CheckProject"},
    {66, 12, 24, 0, 4, "CheckLinear"},
    {70, 12, 24, 0, 5, "CheckReparam"},
    {17, 5, 15, 0, 1, "FrameEdge2"},
    {21, 21, 17, 0, 0, "FrameSelection"},
    {50, 30, 21, 0, 0, "Edge2"},
    {54, 30, 21, 1, 0, "Support2"},
    {25, 21, 17, 1, 0, "FrameContinuity"},
    {39, 6, 25, 0, 0, "LabelContinuity"},
    {58, 28, 25, 0, 1, "Continuity2"},
    {7, 4, 25, 0, 2, "ContainerDummy"},
    {63, 12, 25, 0, 3, "CheckProject"},
    {67, 12, 25, 0, 4, "CheckLinear"},
    {71, 12, 25, 0, 5, "CheckReparam"},
    {18, 5, 15, 1, 0, "FrameEdge3"},
    {22, 21, 18, 0, 0, "FrameSelection"},
    {51, 30, 22, 0, 0, "Edge3"},
    {55, 30, 22, 1, 0, "Support3"},
    {26, 21, 18, 1, 0, "FrameContinuity"},
    {40, 6, 26, 0, 0, "LabelContinuity"},
    {59, 28, 26, 0, 1, "Continuity3"},
    {8, 4, 26, 0, 2, "ContainerDummy"},
    {64, 12, 26, 0, 3, "CheckProject"},
    {68, 12, 26, 0, 4, "CheckLinear"},
    {72, 12, 26, 0, 5, "CheckReparam"},
    {19, 5, 15, 1, 1, "FrameEdge4"},
    {23, 21, 19, 0, 0, "FrameSelection"},
    {52, 30, 23, 0, 0, "Edge4"},
    {56, 30, 23, 1, 0, "Support4"},
    {27, 21, 19, 1, 0, "FrameContinuity"},
    {41, 6, 27, 0, 0, "LabelContinuity"},
    {60, 28, 27, 0, 1, "Continuity4"},
    {9, 4, 27, 0, 2, "ContainerDummy"},
    {65, 12, 27, 0, 3, "CheckProject"},
    {69, 12, 27, 0, 4, "CheckLinear"},
    {73, 12, 27, 0, 5, "CheckReparam"},
    {10, 2, 1, 1, 0, "TabContainer"},
    {11, 3, 10, 0, 0, "TabPageOption"},
    {29, 5, 11, 0, 0, "FrameEdgeCount"},
    {48, 14, 29, 0, 0, "EdgeCount"},
    {46, 6, 29, 1, 0, "LabelEdgeCount"},
    {30, 5, 11, 0, 1, "FrameParameter"},
    {14, 21, 30, 0, 0, "InvisibleFrameApproximation"},
    {74, 12, 30, 1, 0, "CheckAdapt"},
    {75, 7, 30, 2, 0, "ButtonAlternative"},
    {31, 5, 11, 0, 2, "FrameAlignment"},
    {47, 6, 31, 0, 0, "LabelFormula"},
    {61, 28, 31, 0, 1, "ContinuityFormula"},
    {33, 25, 1, 2, 0, "MoreLess"},
    {32, 21, 33, 0, 0, "FrameDeviation"},
};

// Gives each test a fresh part with a running creation command, and keeps the panel, its facet and
// the new feature at hand. A failed assertion in SetUp keeps the test body from running.
class PanelSession : public CommandSession {
 protected:
  void SetUp() override {
    session_ = std::make_unique<DRXDesignerSession>(part_.Document());
    command_ = StartCommand(*session_);
    ASSERT_NE(command_, nullptr);
    panel_ = command_->GetPfcPanel();
    ASSERT_NE(panel_, nullptr);
    facet_ = command_->GetFacetsAccess()->Get(BLXFacetsAccess::Panel);
    feature_ = Patches(part_)[0];
  }
  void TearDown() override {
    // The session goes first, while the part is still alive. The raw pointers below must not be
    // used after this.
    session_.reset();
    CommandSession::TearDown();
  }
  // Sets the edge count through the combo (a designer's change) and the dependent widgets.
  void SetEdgeCount(int n) {
    ASSERT_TRUE(session_->SetWidget("EdgeCount", std::to_string(n - 2)));
    command_->SetAllDependentWidgets();
  }

  // Declared before the session, which works on this part's document, so that it is destroyed
  // after it.
  Part part_;
  std::unique_ptr<DRXDesignerSession> session_;
  BLXCLAShapePatchFromCurves2Cmd* command_ = nullptr;
  BLXCLAShapePatchFromCurves2Panel* panel_ = nullptr;
  BLXUIFacet* facet_ = nullptr;
  DRXSpecObject* feature_ = nullptr;
};

}  // namespace

TEST_F(PanelSession, ThePanelCreatesItsWidgetsInOrderWithTheirLayout) {
  const auto& made = panel_->GetCreations();
  // The sizes must match before the loop, since it indexes both tables with the same i.
  ASSERT_EQ(made.size(), std::size(kWidgets));
  for (std::size_t i = 0; i < made.size(); ++i) {
    const WidgetRow& w = kWidgets[i];
    EXPECT_EQ(std::make_tuple(made[i].id, made[i].type, made[i].parent, made[i].row, made[i].column, made[i].resource),
              std::make_tuple(w.id, w.type, w.parent, w.row, w.column, std::string(w.resource)))
        << i;
    // The label under the edge count list is the only widget with a different first attachment
    // value.
    EXPECT_EQ(made[i].attach[0], w.id == 46 ? 126 : 30) << w.id;
    EXPECT_EQ(std::vector<int>(made[i].attach + 1, made[i].attach + 4), std::vector<int>({1, 1, 1}));
    EXPECT_NE(panel_->GetWidget(w.id), nullptr);
  }
  for (int id = 2; id <= 5; ++id) EXPECT_FALSE(panel_->GetWidget(id)->IsVisible());
  const auto& calls = panel_->GetLayoutCalls();
  // It returns a count, so comparing with 1 catches a call made twice as well as a missing one.
  const auto has = [&](const std::string& call) { return std::count(calls.begin(), calls.end(), call); };
  // Only the first and the last call are fixed in place. The others may come in any order between
  // them.
  EXPECT_EQ(calls.front(), "SetFrameResizableColumn(1,0,1)");
  EXPECT_EQ(calls.back(), "AddAutoApplyMode(75)");
  EXPECT_TRUE(panel_->IsAutoApply(75));
  for (int e = 1; e <= 4; ++e) {
    EXPECT_EQ(has("InitContinuity(" + std::to_string(56 + e) + ",1,1,1,1,0,1,0)"), 1);
    // For edge 2 this expects selector 50 with label 35, and below it support 54 with label 43.
    EXPECT_EQ(has("SetSelectorLabelData(" + std::to_string(48 + e) + "," + std::to_string(33 + e) + ",Curve)"), 1);
    EXPECT_EQ(has("SetSelectorLabelData(" + std::to_string(52 + e) + "," + std::to_string(41 + e) + ",Support)"), 1);
    EXPECT_EQ(has("SetContainerRectDimensions(" + std::to_string(5 + e) + ",12,12)"), 1);
    EXPECT_EQ(has("SetContainerRectDimensions(" + std::to_string(1 + e) + ",1,1)"), 1);
  }
  EXPECT_EQ(has("InitContinuity(61,1,1,1,1,0,1,0)"), 1);
  EXPECT_EQ(has("SetFrameResizableColumn(14,1,1)"), 1);
  EXPECT_EQ(has("SetFrameResizableRow(14,0,1)"), 1);
  auto* combo = dynamic_cast<DRXDlgCombo*>(panel_->GetWidget(48));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->GetLineCount(), 3);
  EXPECT_EQ(combo->GetLine(0), DRXUnicodeString("Two edges"));
  EXPECT_EQ(combo->GetLine(2), DRXUnicodeString("Four edges"));
}

TEST_F(PanelSession, DependentWidgetsFollowTheEdgeCount) {
  // Enabled widgets per edge count: edge 3 group, edge 4 group, adapt, alternative.
  const int third[] = {64, 68, 70, 72, 40, 59};
  // Reparametrization boxes depend on their partner's edge: 70 and 72 belong to edges 1 and 3 and
  // need a third edge, 71 and 73 to edges 2 and 4 and need a fourth. So with two edges all four
  // are disabled.
  const int fourth[] = {65, 69, 71, 73, 41, 60};
  const char* const icons[] = {"TwoEdges", "ThreeEdges", "FourEdges"};
  for (int n : {2, 3, 4}) {
    SetEdgeCount(n);
    EXPECT_EQ(panel_->GetIcon(46), icons[n - 2]);
    for (int id : third) EXPECT_EQ(panel_->IsEnabled(id), n > 2) << n << " " << id;
    for (int id : fourth) EXPECT_EQ(panel_->IsEnabled(id), n > 3) << n << " " << id;
    for (int id : {62, 63, 66, 67, 57, 58}) EXPECT_TRUE(panel_->IsEnabled(id)) << n << " " << id;
    EXPECT_EQ(panel_->IsEnabled(74), n < 4) << n;
    // The alternative button also depends on whether the command could be confirmed, so that part
    // is asked from the command instead of being fixed here.
    EXPECT_EQ(panel_->IsEnabled(75), n < 4 && command_->ComputeOKSensitivity()) << n;
    auto* sub3 = SubCommand<BLXPrepareCurvesSubCmd>(command_, 3);
    auto* sub4 = SubCommand<BLXPrepareCurvesSubCmd>(command_, 4);
    // An edge that is not in use must not be checked for its number of curves, or the missing
    // curve would count as an input error.
    EXPECT_EQ(sub3->IsCheckingChains(), n > 2);
    EXPECT_EQ(sub3->IsCheckingLinks(), n > 2);
    EXPECT_EQ(sub4->IsCheckingChains(), n > 3);
    EXPECT_EQ(sub4->IsCheckingLinks(), n > 3);
    // Calls pile up over the rounds, so only the last one tells the present state: manipulators
    // are hidden exactly when the edge is not in use.
    EXPECT_EQ(sub3->GetCalls().back() == "HideContinuityManipulators()", n < 3) << n;
    EXPECT_EQ(sub4->GetCalls().back() == "HideContinuityManipulators()", n < 4) << n;
    EXPECT_EQ(IntAttrib(feature_, A::EdgeCount), n);  // written at once
    // A changed edge count makes the solution found earlier meaningless, so it is reset to -1.
    EXPECT_EQ(IntAttrib(feature_, A::ResAlternative), -1);
  }
}

TEST_F(PanelSession, EachWidgetCallbackAnswersItsApplyModeAndEffect) {
  struct Row {
    int widget, mode;
  };
  // Widgets 48 and 75 stand last because they change the counter. It is 1 up to there, 48 sets it
  // to -1, and 75 then raises it to 3.
  const Row rows[] = {{1, 0},  {47, 0}, {49, 0}, {52, 0}, {56, 0}, {57, 1}, {60, 1}, {61, 1}, {62, 1},
                      {65, 1}, {69, 1}, {70, 1}, {73, 1}, {74, 1}, {76, 0}, {-1, 0}, {48, 1}, {75, 1}};
  command_->SetAlternativeCounter(1);
  for (const Row& row : rows) {
    const int before = command_->GetAlternativeCounter();
    // The return value is the apply mode: 1 for widgets whose change is applied at once, 0 for the
    // selectors and for ids the panel facet does not handle.
    EXPECT_EQ(facet_->PanelCBCore(row.widget), row.mode) << row.widget;
    if (row.widget == 48)
      EXPECT_EQ(command_->GetAlternativeCounter(), -1);
    else if (row.widget == 75)
      EXPECT_EQ(command_->GetAlternativeCounter(), before + 4);
    else
      EXPECT_EQ(command_->GetAlternativeCounter(), before) << row.widget;
  }
  // The alternative button from counter 1: 5, ResAlternative -1 at once, Alternative 5 by the auto-apply.
  command_->SetAlternativeCounter(1);
  ASSERT_EQ(Access(feature_)->SetIntAttrib(A::ResAlternative, 3, nullptr), S_OK);
  session_->SetWidget("ButtonAlternative", "");
  EXPECT_EQ(IntAttrib(feature_, A::Alternative), 5);
  // Continuity values 2 to 4 require 1 to 3; any other value 0.
  for (int value : {1, 2, 3, 4}) {
    // The value is set on the panel and the callback is then called by hand, which passes it to
    // the sub-command of edge 3. Value 4 arrives as 3, and value 1 as 0.
    panel_->SetContinuityValue(59, value);
    facet_->PanelCBCore(59);
    EXPECT_EQ(SubCommand<BLXPrepareCurvesSubCmd>(command_, 3)->GetRequiredContinuity(), value >= 2 ? value - 1 : 0);
  }
}

TEST_F(PanelSession, CheckingAReparametrizationUnchecksItsPartner) {
  // (checked before: button, partner) -> partner after the check of the first.
  const int pairs[][2] = {{72, 70}, {70, 72}, {71, 73}, {73, 71}};
  // Both directions of each pair are tried, since either box must be able to displace the other.
  for (const auto& pair : pairs) {
    panel_->SetCheckButtonChecked(pair[1], true);
    // Both boxes are checked at this point. The callback settles the conflict in favour of the
    // widget it is called for.
    panel_->SetCheckButtonChecked(pair[0], true);
    EXPECT_EQ(facet_->PanelCBCore(pair[0]), 1);
    EXPECT_FALSE(panel_->GetCheckButtonChecked(pair[1])) << pair[0];
    EXPECT_TRUE(panel_->GetCheckButtonChecked(pair[0]));
    // Unchecking changes nothing else.
    panel_->SetCheckButtonChecked(pair[1], true);
    // The callback must look at the state of its own box. If it cleared the partner on every
    // change, unchecking one box would wipe the other.
    panel_->SetCheckButtonChecked(pair[0], false);
    facet_->PanelCBCore(pair[0]);
    EXPECT_TRUE(panel_->GetCheckButtonChecked(pair[1]));
    // Leaves both boxes clear, so the next pair starts from the same state.
    panel_->SetCheckButtonChecked(pair[1], false);
  }
}
