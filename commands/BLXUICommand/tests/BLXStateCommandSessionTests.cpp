// A scripted designer session on the test command: typed values, an
// auto-apply widget, a manipulator drag, the dashboard, Apply, undo and OK,
// and the session errors of steps the command cannot take.
#include <gtest/gtest.h>

#include "BLXUICommandTestSupport.h"
#include "DRXDesignerSession.h"

namespace blx_uitest {
namespace {

class BLXStateCommandSession : public CommandFixture {};

TEST_F(BLXStateCommandSession, ADesignerWorksTheCommandThroughTheHost) {
  DRXDesignerSession session(document_.get());
  TestCommand* command = MakeCommand(false);
  command->facet->parm = DRXAdopt(DRXGetVolatileParmFactory()->CreateLength("Distance", 0.005));
  command->facet->dashboardItems = {20, 21, 22};
  ASSERT_TRUE(session.Start("shape", [command] {
    DRXCommandEngine::StartCommand(command);
    return command;
  }));
  DRXCkeParm* parm = command->facet->parm.get();
  EXPECT_TRUE(session.SetWidget("Distance", "12mm"));
  EXPECT_DOUBLE_EQ(parm->GetLengthValue(), 12.0);
  EXPECT_TRUE(session.SetWidget("Distance", "twelve"));  // the widget takes it, the parameter does not
  EXPECT_DOUBLE_EQ(parm->GetLengthValue(), 12.0);
  const int builds = FeatureCounters().builds;
  EXPECT_TRUE(session.SetWidget("Invert", "1"));  // auto-apply
  EXPECT_EQ(FeatureCounters().builds, builds + 1);
  command->facet->manipMode = 1;
  EXPECT_TRUE(session.Drag(0, 0.04, 1));
  EXPECT_DOUBLE_EQ(parm->GetLengthValue(), 0.02);  // the drag is in mm
  EXPECT_TRUE(session.SetDashboardItem(20, true));
  command->facet->writesDistance = true;
  command->facet->distanceToWrite = 7.0;
  EXPECT_TRUE(session.Apply());
  EXPECT_EQ(GetDistance(feature_), 7.0);
  EXPECT_TRUE(session.Undo());
  EXPECT_NE(GetDistance(feature_), 7.0);
  EXPECT_TRUE(session.Redo());
  EXPECT_EQ(GetDistance(feature_), 7.0);
  // Steps the command cannot take.
  EXPECT_FALSE(session.SetWidget("Offset", "3"));
  EXPECT_FALSE(session.Drag(4, 1.0, 1));
  EXPECT_FALSE(session.Menu(0, 3));
  EXPECT_FALSE(session.SetDashboardItem(99, true));
  EXPECT_EQ(session.GetErrors().size(), 4u);
  EXPECT_TRUE(session.Ok());
  EXPECT_EQ(session.GetRunningCommand(), nullptr);
}

}  // namespace
}  // namespace blx_uitest
