// The window layout stand-in: the current layout, its window and view modes.
#include <gtest/gtest.h>

#include <cmath>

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

// The viewpoint starts isometric; standard views set it by name; directions
// that are not finite, vanish or are parallel are refused and change nothing.
TEST(DRXViewer, ViewpointAndStandardViews) {
  DRXViewer viewer;
  EXPECT_EQ(viewer.GetViewpoint().sight[0], -1.0);
  EXPECT_EQ(viewer.GetViewpoint().up[2], 1.0);
  EXPECT_FALSE(viewer.GetViewpoint().perspective);
  ASSERT_TRUE(viewer.SetStandardView("top"));
  EXPECT_EQ(viewer.GetViewpoint().sight[2], -1.0);
  EXPECT_EQ(viewer.GetViewpoint().up[1], 1.0);
  EXPECT_FALSE(viewer.SetStandardView("sideways"));
  EXPECT_EQ(viewer.GetViewpoint().sight[2], -1.0);
  DRXViewpoint bad;
  bad.sight[0] = std::nan("");
  EXPECT_FALSE(viewer.SetViewpoint(bad));
  bad = DRXViewpoint();
  bad.sight[0] = bad.sight[1] = bad.sight[2] = 0.0;
  EXPECT_FALSE(viewer.SetViewpoint(bad));
  bad = DRXViewpoint();
  bad.up[0] = bad.up[1] = bad.up[2] = 2.0;
  EXPECT_FALSE(viewer.SetViewpoint(bad));
  EXPECT_EQ(viewer.GetViewpoint().sight[2], -1.0);
  DRXViewpoint perspective;
  perspective.perspective = true;
  ASSERT_TRUE(viewer.SetViewpoint(perspective));
  EXPECT_TRUE(viewer.GetViewpoint().perspective);
}
