// Panels, dashboard, manipulators and the warning dialog of the interactive framework.
#include <gtest/gtest.h>

#include "BLXUIPanels.h"
#include "DRXCommand.h"

namespace {

TEST(BLXSubPanel, NumbersWidgetsOnceAndFindsThemByName) {
  DRXDlgFrame root(nullptr, "Root");
  auto* panel = new BLXSubPanel(&root, "Panel");
  auto* editor = new DRXDlgEditor(panel, "Distance");
  auto* check = new DRXDlgCheckButton(panel, "Invert");
  EXPECT_TRUE(panel->AddWidget(1, editor));
  // The third argument turns on auto-apply for this widget; widget 1 was added without it and
  // answers false below.
  EXPECT_TRUE(panel->AddWidget(2, check, true));
  // A refused call changes nothing: number 1 still leads to the editor afterwards.
  EXPECT_FALSE(panel->AddWidget(1, check));  // number taken
  EXPECT_FALSE(panel->AddWidget(3, nullptr));
  EXPECT_EQ(panel->GetWidget(1), editor);
  EXPECT_EQ(panel->GetWidget(9), nullptr);
  EXPECT_EQ(panel->FindWidgetId("Invert"), 2);
  // An unknown name and a null name both give -1, so a caller needs no null check of its own.
  EXPECT_EQ(panel->FindWidgetId("Nothing"), -1);
  EXPECT_EQ(panel->FindWidgetId(nullptr), -1);
  EXPECT_TRUE(panel->IsAutoApply(2));
  EXPECT_FALSE(panel->IsAutoApply(1));
}

TEST(BLXMainPanelBase, LivesUnderTheApplicationWindowWithBothButtonsEnabled) {
  auto* panel = new BLXMainPanelBase(nullptr, "MainPanel", 3, false);
  // The null parent passed to the constructor is replaced by the application window.
  EXPECT_EQ(panel->GetParent(), DRXCommandEngine::GetApplicationWindow());
  EXPECT_EQ(panel->GetOKSensitivity(), DRXDlgSensitive);
  EXPECT_EQ(panel->GetApplySensitivity(), DRXDlgSensitive);
  EXPECT_EQ(panel->GetLayout(), 3u);
  EXPECT_FALSE(panel->UsesApply());
  EXPECT_EQ(panel->GetResourceFilename(0), "BLXMainPanelBase");
  // The panel is expected to be gone once Idle has run, so the pointer must not be used after that
  // call.
  panel->RequestDelayedDestruction();
  DRXCommandEngine::Idle();
  EXPECT_EQ(DRXCommandEngine::GetApplicationWindow()->FindByName("MainPanel"), nullptr);
  DRXCommandEngine::Reset();
}

TEST(BLXDashboard, OnlyItsOwnItemsHaveAState) {
  auto dashboard = DRXAdopt(new BLXDashboard({20, 22}));
  EXPECT_TRUE(dashboard->SetItemState(22, true));
  // Item 21 is not in the list {20, 22}, so setting it is refused. Reading it later gives false,
  // the same answer as for item 20, which exists but is off; GetState alone cannot tell the two
  // apart.
  EXPECT_FALSE(dashboard->SetItemState(21, true));
  EXPECT_TRUE(BLXDashboardSupport::GetState(dashboard.get(), 22));
  EXPECT_FALSE(BLXDashboardSupport::GetState(dashboard.get(), 20));
  EXPECT_FALSE(BLXDashboardSupport::GetState(dashboard.get(), 21));
  EXPECT_FALSE(BLXDashboardSupport::GetState(nullptr, 22));
}

TEST(BLXManipulatorHandler, RemovesTheKindsOfAMaskAndHoldsOneReferenceEach) {
  BLXManipulatorHandler handler;
  auto a = DRXAdopt(new BLXManipulator(2, {}, {0, 0, 1}, 1.0, nullptr));
  auto b = DRXAdopt(new BLXManipulator(5, {}, {1, 0, 0}, 1.0, nullptr));
  // Kind 40 would need bit 40, which a 32-bit mask does not have.
  auto odd = DRXAdopt(new BLXManipulator(40, {}, {1, 0, 0}, 1.0, nullptr));
  handler.Add(a.get());
  handler.Add(b.get());
  handler.Add(odd.get());
  handler.Add(nullptr);
  // One reference is held by the local variable and one by the handler; after the removal only the
  // local one is left.
  EXPECT_EQ(a->GetRefCount(), 2u);
  // Each kind is one bit of the mask: 1 << 2 is 4 and 1 << 5 is 32, together 36.
  handler.Remove(36);  // kinds 2 and 5
  ASSERT_EQ(handler.GetManipulators().size(), 1u);
  // The list closes up after a removal: the survivor moves from index 2 to 0, and index 1 is then
  // out of range, as is -1.
  EXPECT_EQ(handler.Get(0), odd.get());  // a kind no mask can name stays
  EXPECT_EQ(handler.Get(1), nullptr);
  EXPECT_EQ(handler.Get(-1), nullptr);
  EXPECT_EQ(a->GetRefCount(), 1u);
}

TEST(BLXWarningDialog, RecordsTextsStyleAndName) {
  // The list of shown dialogs is static and outlives a test, so it is cleared before and after to
  // keep the count of 1 independent of other tests.
  BLXWarningDialog::ClearShown();
  BLXWarningDialog::Show("BLXUpdateWarning", DRXUnicodeString("Title"), DRXUnicodeString("Message"),
                         DRXUnicodeString("Detail"), 2);
  ASSERT_EQ(BLXWarningDialog::GetShown().size(), 1u);
  const auto& shown = BLXWarningDialog::GetShown()[0];
  EXPECT_EQ(shown.name, "BLXUpdateWarning");
  EXPECT_EQ(shown.title, "Title");
  EXPECT_EQ(shown.message, "Message");
  EXPECT_EQ(shown.detail, "Detail");
  EXPECT_EQ(shown.style, 2);
  BLXWarningDialog::ClearShown();
}

TEST(BLXSubPanel, ParameterWidgetsCheckButtonsAndSensitivity) {
  DRXDlgFrame root(nullptr, "Root");
  auto* panel = new BLXSubPanel(&root, "Panel");
  auto* distance = new BLXParmWidget(panel, "Distance", 1, 29);
  auto* check = new DRXDlgCheckButton(panel, "Invert");
  ASSERT_TRUE(panel->AddWidget(35, distance));
  ASSERT_TRUE(panel->AddWidget(5, check));
  // A parameter of its own at 0 mm; a typed value in mm changes it.
  EXPECT_EQ(panel->FindParmWidget(29), distance);
  EXPECT_EQ(panel->FindParmWidget(30), nullptr);
  EXPECT_EQ(panel->GetParmValueDouble(29), 0.0);
  // No widget is bound to parameter 30, and the answer is 0.0 as well, so a zero does not prove
  // that the parameter exists.
  EXPECT_EQ(panel->GetParmValueDouble(30), 0.0);
  distance->SetText(DRXUnicodeString("12 mm"));
  EXPECT_TRUE(distance->TakeText());
  EXPECT_NEAR(panel->GetParmValueDouble(29), 12.0, 1e-12);
  // Text that is no number is refused and the last good value, 12 mm, stays.
  distance->SetText(DRXUnicodeString("twelve"));
  EXPECT_FALSE(distance->TakeText());
  EXPECT_NEAR(panel->GetParmValueDouble(29), 12.0, 1e-12);
  // Rebound to another parameter, which it shows from then on.
  DRXCkeParm_var other = DRXAdopt(DRXGetVolatileParmFactory()->CreateLength("Other", 0.007));
  // The three refusals differ in cause: widget 5 is a check button, widget 35 is bound to 29 and
  // not to 30, and the new parameter is null.
  EXPECT_EQ(panel->ReplaceWidgetParm(5, 29, other.get(), nullptr, false, false), E_FAIL);
  EXPECT_EQ(panel->ReplaceWidgetParm(35, 30, other.get(), nullptr, false, false), E_FAIL);
  EXPECT_EQ(panel->ReplaceWidgetParm(35, 29, nullptr, nullptr, false, false), E_FAIL);
  EXPECT_EQ(panel->ReplaceWidgetParm(35, 29, other.get(), nullptr, false, false), S_OK);
  EXPECT_EQ(distance->GetParm(), other.get());
  // The factory was given 0.007 in metres, while the panel answers in millimetres, hence 7.
  EXPECT_NEAR(panel->GetParmValueDouble(29), 7.0, 1e-12);
  EXPECT_EQ(distance->GetText(), DRXUnicodeString(other->GetValueText()));
  // Check buttons and sensitivity; other widgets answer false and are left alone.
  panel->SetCheckButtonChecked(5, true);
  EXPECT_TRUE(panel->GetCheckButtonChecked(5));
  EXPECT_FALSE(panel->GetCheckButtonChecked(35));
  // No widget has number 99; the call must pass without effect.
  panel->SetCheckButtonChecked(99, true);
  panel->SetEnabled(35, false);
  EXPECT_FALSE(panel->IsEnabled(35));
  EXPECT_TRUE(panel->IsEnabled(5));
  // An unknown number reads as disabled, not as an error.
  EXPECT_FALSE(panel->IsEnabled(99));
}

TEST(BLXManipulatorHandler, VectorParameterManipulatorsAreCountedByKind) {
  BLXManipulatorHandler handler;
  DRXCkeParm_var parm = DRXAdopt(DRXGetVolatileParmFactory()->CreateLength("D", 0.005));
  // The order matters for the checks below: kind 0 ends up at overall positions 0, 2 and 3, and
  // kind 1 at position 1.
  for (int kind : {0, 1, 0, 0})
    ASSERT_NE(handler.CreateVectorParamManipulator(kind, 0, 1, 1, 0, 0, parm, false), nullptr);
  EXPECT_EQ(handler.GetNumManipulators(0), 3);
  EXPECT_EQ(handler.GetNumManipulators(1), 1);
  EXPECT_EQ(handler.GetNumManipulators(2), 0);
  // An index of -1 asks for the last manipulator of the kind, here overall position 3.
  BLXManipulator* last = handler.GetManipulator(0, -1);
  EXPECT_EQ(last, handler.Get(3));
  // The second argument counts within the kind: index 1 of kind 0 is overall position 2.
  // IndexInKind goes the other way and turns position 2 back into 1.
  EXPECT_EQ(handler.GetManipulator(0, 1), handler.Get(2));
  EXPECT_EQ(handler.GetManipulator(0, 3), nullptr);
  EXPECT_EQ(handler.GetManipulator(2, -1), nullptr);
  EXPECT_EQ(handler.IndexInKind(handler.Get(2)), 1);
  EXPECT_EQ(handler.IndexInKind(handler.Get(1)), 0);
  EXPECT_EQ(handler.IndexInKind(nullptr), -1);
  // Not placed yet: a zero vector is not drawn; placed, it is as given.
  EXPECT_FALSE(last->IsDrawn());
  last->SetPlacement(DRXMathPoint(1, 2, 3), DRXMathVector(0, 0, 16));
  EXPECT_TRUE(last->IsDrawn());
  EXPECT_EQ(last->GetDirection().GetZ(), 16.0);
  // Hiding is separate from placement: the arrow keeps its vector of length 16 and is still not
  // drawn.
  EXPECT_TRUE(handler.SetShowMode(false, 0, -1));
  EXPECT_FALSE(last->IsDrawn());
  // Kind 1 has a single manipulator, at index 0, so index 4 reaches nothing and the call answers
  // false.
  EXPECT_FALSE(handler.SetShowMode(true, 1, 4));
  // One unit along the arrow is one mm of the driven length (the manipulator
  // base turns mm into m for a length parameter; the head-impact session
  // drags an arrow to 7 mm end to end).
  EXPECT_EQ(last->GetScale(), 1.0);
  // The second argument is how many of the kind to keep: kind 0 drops from three to one, the one
  // at overall position 0, and kind 1 is untouched.
  handler.RemoveUnusedManipulators(0, 1);
  EXPECT_EQ(handler.GetNumManipulators(0), 1);
  EXPECT_EQ(handler.GetNumManipulators(1), 1);
  EXPECT_EQ(handler.GetManipulator(0, 0), handler.Get(0));
  // Keeping 0 removes the whole kind, which leaves just the one manipulator of kind 0.
  handler.RemoveUnusedManipulators(1, 0);
  EXPECT_EQ(handler.GetManipulators().size(), 1u);
}

}  // namespace
