// Headless dialogs: the tree, callbacks, lists and delayed destruction.
#include <gtest/gtest.h>

#include <memory>

#include "DRXDialog.h"

namespace {

// Builds small dialog trees in memory and checks lookup by name, notification callbacks, deferred
// deletion, list and combo lines, and recorded notices. Trees have their root on the stack;
// children are created with new, get their parent through the constructor and are never deleted by
// the test. Fire stands in for user input, and the results are read back through getters.
TEST(DRXDialog, ChildrenBelongToTheirParentAndAreFoundByName) {
  DRXDlgFrame root(nullptr, "Root");
  auto* tools = new DRXDlgToolsOptionsFrame(&root, "Tools", "", 1);
  auto* combo = new DRXDlgCombo(tools->GetOptionsFrame(), "Combo", 0x40000);
  // The combo sits inside the options frame of a child, so the search has to descend below the
  // root's direct children.
  EXPECT_EQ(root.FindByName("Combo"), combo);
  EXPECT_EQ(root.FindByName("Nothing"), nullptr);
  EXPECT_EQ(tools->GetOptionsFrame()->GetParent(), tools);
  combo->SetGridConstraints(2, 7, 1, 1, 30);
  EXPECT_EQ(combo->GetGridConstraints(), (DRXDlgGrid{2, 7, 1, 1, 30}));
}

TEST(DRXDialog, FireRunsTheCallbacksOfThatNotificationWithTheirData) {
  DRXDlgFrame root(nullptr, "Root");
  auto* button = new DRXDlgCheckButton(&root, "Check");
  long seen = -1;
  int others = 0;
  button->AddAnalyseNotificationCB(
      button, "Modify", [&](DRXDialog*, long data) { seen = data; }, 4);
  button->AddAnalyseNotificationCB(button, "Activate", [&](DRXDialog*, long) { ++others; });
  // Fire answers how many callbacks it ran: one for Modify, none for Select, which has no
  // callback.
  EXPECT_EQ(button->Fire("Modify"), 1);
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(others, 0);
  EXPECT_EQ(button->Fire("Select"), 0);
}

TEST(DRXDialog, DelayedDestructionDeletesOnlyMarkedDialogs) {
  DRXDlgFrame root(nullptr, "Root");
  auto* keep = new DRXDlgLabel(&root, "Keep");
  auto* file = new DRXDlgStdFile(&root, "File", 512);
  // This label is not marked itself; it has to disappear because its parent does.
  new DRXDlgLabel(file, "Inside");
  file->RequestDelayedDestruction();
  EXPECT_EQ(root.FindByName("File"), file);  // still there until the flush
  // From here on file dangles, so the checks look dialogs up by name instead of using the pointer.
  DRXDialog::FlushDelayedDestruction(&root);
  EXPECT_EQ(root.FindByName("File"), nullptr);
  EXPECT_EQ(root.FindByName("Inside"), nullptr);
  EXPECT_EQ(root.FindByName("Keep"), keep);
}

TEST(DRXDlgMultiList, ClearingALineMovesTheFollowingLinesUp) {
  DRXDlgFrame root(nullptr, "Root");
  auto* list = new DRXDlgMultiList(&root, "List");
  const DRXUnicodeString titles[2] = {"A", "B"};
  list->SetColumnTitles(2, titles);
  for (const char* name : {"l0", "l1", "l2"}) {
    ASSERT_TRUE(list->SetColumnItem(0, name));
    ASSERT_TRUE(list->SetColumnItem(1, DRXUnicodeString(std::string(name) + "b")));
  }
  // Two titles give columns 0 and 1, so column 2 is refused.
  EXPECT_FALSE(list->SetColumnItem(2, "x"));
  ASSERT_EQ(list->GetLineCount(), 3);
  DRXRawCollint select;
  select.Append(0);
  select.Append(2);
  list->SetSelect(select);
  EXPECT_EQ(list->GetSelectCount(), 2);
  EXPECT_TRUE(list->ClearLine(0));
  EXPECT_EQ(list->GetColumnItem(0, 0), "l1");
  EXPECT_EQ(list->GetColumnItem(1, 1), "l2b");
  EXPECT_FALSE(list->ClearLine(5));
  EXPECT_EQ(list->GetColumnItem(7, 0), "");
}

TEST(DRXDlgCombo, SelectingALineThatDoesNotExistSelectsNothing) {
  DRXDlgCombo combo(nullptr, "Combo");
  combo.SetLine("a");
  combo.SetLine("b");
  EXPECT_TRUE(combo.SetSelect(1));
  EXPECT_FALSE(combo.SetSelect(2));
  EXPECT_EQ(combo.GetSelect(), -1);
  EXPECT_EQ(combo.GetLine(-1), "");
}

TEST(DRXDlgNotify, BlockingDisplaysAreRecorded) {
  // The record is static and outlives each notify object, so it is emptied before and after use.
  DRXDlgNotify::ClearShown();
  DRXDlgNotify notify(nullptr, "notif1", 0x8040200);
  notify.DisplayBlocked("message", notify.GetText());
  ASSERT_EQ(DRXDlgNotify::GetShown().size(), 1u);
  EXPECT_EQ(DRXDlgNotify::GetShown()[0].title, "notif1");
  EXPECT_EQ(DRXDlgNotify::GetShown()[0].message, "message");
  DRXDlgNotify::ClearShown();
}

}  // namespace
