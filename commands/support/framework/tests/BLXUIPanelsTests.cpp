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
  EXPECT_TRUE(panel->AddWidget(2, check, true));
  EXPECT_FALSE(panel->AddWidget(1, check));  // number taken
  EXPECT_FALSE(panel->AddWidget(3, nullptr));
  EXPECT_EQ(panel->GetWidget(1), editor);
  EXPECT_EQ(panel->GetWidget(9), nullptr);
  EXPECT_EQ(panel->FindWidgetId("Invert"), 2);
  EXPECT_EQ(panel->FindWidgetId("Nothing"), -1);
  EXPECT_EQ(panel->FindWidgetId(nullptr), -1);
  EXPECT_TRUE(panel->IsAutoApply(2));
  EXPECT_FALSE(panel->IsAutoApply(1));
}

TEST(BLXMainPanelBase, LivesUnderTheApplicationWindowWithBothButtonsEnabled) {
  auto* panel = new BLXMainPanelBase(nullptr, "MainPanel", 3, false);
  EXPECT_EQ(panel->GetParent(), DRXCommandEngine::GetApplicationWindow());
  EXPECT_EQ(panel->GetOKSensitivity(), DRXDlgSensitive);
  EXPECT_EQ(panel->GetApplySensitivity(), DRXDlgSensitive);
  EXPECT_EQ(panel->GetLayout(), 3u);
  EXPECT_FALSE(panel->UsesApply());
  EXPECT_EQ(panel->GetResourceFilename(0), "BLXMainPanelBase");
  panel->RequestDelayedDestruction();
  DRXCommandEngine::Idle();
  EXPECT_EQ(DRXCommandEngine::GetApplicationWindow()->FindByName("MainPanel"), nullptr);
  DRXCommandEngine::Reset();
}

TEST(BLXDashboard, OnlyItsOwnItemsHaveAState) {
  auto dashboard = DRXAdopt(new BLXDashboard({20, 22}));
  EXPECT_TRUE(dashboard->SetItemState(22, true));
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
  auto odd = DRXAdopt(new BLXManipulator(40, {}, {1, 0, 0}, 1.0, nullptr));
  handler.Add(a.get());
  handler.Add(b.get());
  handler.Add(odd.get());
  handler.Add(nullptr);
  EXPECT_EQ(a->GetRefCount(), 2u);
  handler.Remove(36);  // kinds 2 and 5
  ASSERT_EQ(handler.GetManipulators().size(), 1u);
  EXPECT_EQ(handler.Get(0), odd.get());  // a kind no mask can name stays
  EXPECT_EQ(handler.Get(1), nullptr);
  EXPECT_EQ(handler.Get(-1), nullptr);
  EXPECT_EQ(a->GetRefCount(), 1u);
}

TEST(BLXWarningDialog, RecordsTextsStyleAndName) {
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

}  // namespace
