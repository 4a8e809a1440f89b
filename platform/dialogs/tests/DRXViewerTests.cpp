// The window layout stand-in: the current layout, its window and view modes.
#include <gtest/gtest.h>

#include "DRXViewer.h"

TEST(DRXFrmLayout, CurrentLayoutWindowAndViewModes) {
  EXPECT_EQ(DRXFrmLayout::GetCurrentLayout(), nullptr);
  {
    DRXFrmLayout layout;
    DRXFrmLayout::SetCurrentLayout(&layout);
    ASSERT_EQ(DRXFrmLayout::GetCurrentLayout(), &layout);
    DRXViewer* viewer = layout.GetCurrentWindow()->GetViewer();
    EXPECT_EQ(viewer->ViewMode(8), 0);
    viewer->SetViewMode(8, true);
    EXPECT_EQ(viewer->ViewMode(8), 1);
    EXPECT_EQ(viewer->ViewMode(7), 0);
    viewer->SetViewMode(8, false);
    EXPECT_EQ(viewer->ViewMode(8), 0);
    layout.SetHasWindow(false);
    EXPECT_EQ(layout.GetCurrentWindow(), nullptr);
    layout.SetHasWindow(true);
    EXPECT_NE(layout.GetCurrentWindow(), nullptr);
  }
  // A destroyed layout is no longer current.
  EXPECT_EQ(DRXFrmLayout::GetCurrentLayout(), nullptr);
}
