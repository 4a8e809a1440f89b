// The head-impact panel: its widget table, the optional frames and the
// sub-commands for each combination of the two environment switches.
#include <cstdlib>
#include <string>

#include "BLXHeadImpactCommandTestSupport.h"
#include "DRXEnvironment.h"

using namespace BLXHeadImpactTest;

namespace {

// Sets or removes an environment switch for a scope and puts it back.
class HeadImpactSwitch {
 public:
  // The old value is read before the new one is written, since the destructor needs what was there
  // earlier and not the test's own setting. Switching on writes the name followed by "=1",
  // switching off writes the name and "=" with nothing after it.
  HeadImpactSwitch(const char* name, bool on) : name_(name) {
    // The value is copied into a string because the pointer may not outlive the write below. The
    // comma keeps both assignments under the one condition, so had_ turns true only when a value
    // was found.
    if (const char* old = DRXGetEnv(name)) old_ = old, had_ = true;
    DRXPutEnv((name_ + (on ? "=1" : "=")).c_str());
  }
  // A switch that was absent at the start is written back as the name and "=", the same text the
  // constructor uses for off.
  ~HeadImpactSwitch() { DRXPutEnv((name_ + "=" + (had_ ? old_ : "")).c_str()); }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// One expected entry of the panel's creation record, compared field by field with what
// GetCreations returns.
struct HeadImpactWidgetRow {
  int id, type, parent, row, column;
  const char* resource;
  // -1 marks a widget without a parameter. The test also derives the expected parmType from it: 1
  // for a row with a parameter, -1 otherwise.
  int parmId;
};

// The order of the rows is itself checked, so a new widget must be entered where the panel creates
// it. Each parent comes before its children: frame 11, then 18 inside it, then 35 inside 18. Ids
// 15 and 20 have no row because they appear only with a switch on.
const HeadImpactWidgetRow kHeadImpactWidgets[] = {
    {1, 21, 0, 0, 0, "DialogMain", -1},
    {8, 4, 1, 100, 100, "Container_Hidden", -1},
    {16, 21, 1, 0, 0, "InvisibleFrame_Selection", -1},
    {38, 30, 16, 0, 0, "ObjectSelSet", -1},
    {9, 5, 1, 1, 0, "Frame_Tessallation", -1},
    {2, 12, 9, 0, 0, "CheckButton_Length", -1},
    {31, 23, 9, 0, 1, "Parm_Length", 25},
    {22, 6, 9, 0, 2, "Label_Tolerance", -1},
    {32, 23, 9, 0, 3, "Parm_Tolerance", 26},
    {10, 5, 1, 2, 0, "Frame_Options", -1},
    {14, 5, 10, 0, 0, "Frame_Topology", -1},
    {3, 12, 14, 0, 0, "CheckButton_SharpBend", -1},
    {4, 12, 14, 1, 0, "CheckButton_Edge", -1},
    {17, 21, 10, 0, 1, "InvisibleFrame_Options", -1},
    {23, 6, 17, 0, 0, "Label_Radius", -1},
    {33, 23, 17, 0, 1, "Parm_Radius", 27},
    {24, 6, 17, 1, 0, "Label_CurvatureRadius", -1},
    {34, 23, 17, 1, 1, "Parm_CurvatureRadius", 28},
    {11, 5, 1, 3, 0, "Frame_Parameters", -1},
    {5, 12, 11, 0, 0, "CheckButton_Separate", -1},
    {39, 30, 11, 0, 1, "SeparateObjectsSelSet", -1},
    {18, 21, 11, 0, 2, "InvisibleFrame_ParmSeparate", -1},
    {35, 23, 18, 0, 0, "Parm_Separate", 29},
    {6, 12, 11, 1, 0, "CheckButton_Individual", -1},
    {40, 30, 11, 1, 1, "IndividualObjectsSelSet", -1},
    {19, 21, 11, 1, 2, "InvisibleFrame_ParmIndividual", -1},
    {36, 23, 19, 0, 0, "Parm_Individual", 30},
    {12, 5, 1, 4, 0, "Frame_Orientation", -1},
    {7, 12, 12, 0, 0, "CheckButton_ShowNormals", -1},
    {37, 7, 12, 0, 1, "PushButton_Reset", -1},
};

}  // namespace

TEST_F(HeadImpactSession, PanelWidgetsAreCreatedInTableOrder) {
  // Both switches must be off before the panel is constructed, or the optional frames would add
  // entries the table lacks.
  HeadImpactSwitch topology("BLX_UI_SHOW_TOPOLOGY", false), modes("BLX_ENABLE_APPLY_MODES", false);
  DRXDlgDialog parent(nullptr, "Parent");
  BLXCLADiagHeadImpactPanel panel(&parent);
  const auto& made = panel.GetCreations();
  // A differing count stops the test here, which keeps the index into the table within bounds
  // below.
  ASSERT_EQ(made.size(), std::size(kHeadImpactWidgets));
  for (std::size_t i = 0; i < made.size(); ++i) {
    const HeadImpactWidgetRow& r = kHeadImpactWidgets[i];
    EXPECT_EQ(made[i].id, r.id) << i;
    EXPECT_EQ(made[i].type, r.type) << r.id;
    EXPECT_EQ(made[i].parent, r.parent) << r.id;
    EXPECT_EQ(made[i].row, r.row) << r.id;
    EXPECT_EQ(made[i].column, r.column) << r.id;
    EXPECT_EQ(made[i].resource, r.resource) << r.id;
    EXPECT_EQ(made[i].parmId, r.parmId) << r.id;
    EXPECT_EQ(made[i].parmType, r.parmId < 0 ? -1 : 1) << r.id;
    if (r.id != 1) {
      EXPECT_EQ(panel.FindWidgetId(r.resource), r.id);
    }
  }
  // The two auto-apply calls carry parameter ids, while IsAutoApply below is asked by widget id:
  // parameters 29 and 30 belong to widgets 35 and 36.
  EXPECT_EQ(panel.GetLayoutCalls(), (std::vector<std::string>{"SetContainerRectDimensions(8,1,1)", "SetHidden(8,1)",
                                                              "SetSelectorLabelData(38,21,Label_Elements)",
                                                              "AddAutoApplyMode(30)", "AddAutoApplyMode(29)"}));
  EXPECT_TRUE(panel.IsAutoApply(35));
  EXPECT_TRUE(panel.IsAutoApply(36));
  EXPECT_FALSE(panel.IsAutoApply(31));
  EXPECT_EQ(panel.GetResourceFilename(0), DRXString("BLXCLADiagHeadImpactPanel"));
  // Index 1 continues with the base class's own index 0.
  EXPECT_EQ(panel.GetResourceFilename(1), panel.BLXSubPanel::GetResourceFilename(0));
  // A parameter widget's panel parameter: 0 mm until a value is typed or it is rebound.
  EXPECT_EQ(panel.GetParmValueDouble(29), 0.0);
  // No row of the table has parameter id 24, and the answer is then 0.
  EXPECT_EQ(panel.GetParmValueDouble(24), 0.0);
  // Rebinding is refused when widget and parameter id do not belong together (36 carries 30, not
  // 29), and in the next check when the pair matches but the new parameter is null.
  EXPECT_EQ(panel.ReplaceWidgetParm(36, 29, panel.FindParmWidget(30)->GetParm(), nullptr, false, false), E_FAIL);
  EXPECT_EQ(panel.ReplaceWidgetParm(35, 29, nullptr, nullptr, false, false), E_FAIL);
}

// Runs the command once for each of the four switch combinations on one shared part, checking the
// sub-commands and then the optional frames among the panel's creations.
TEST_F(HeadImpactSession, TheSwitchesAddTheResultSubCommandAndTheOptionalFrames) {
  struct Case {
    bool topology, modes;
    int subCommands, row15, row20;  // -1: no such widget
  };
  // The optional frames follow the fixed ones, whose last row is 4. Frame 20 therefore sits in row
  // 5 when alone and in row 6 when frame 15 has taken row 5.
  const Case cases[] = {
      {false, false, 2, -1, -1}, {false, true, 3, -1, 5}, {true, false, 2, 5, -1}, {true, true, 3, 5, 6}};
  Part part;
  Layout layout(true);
  for (const Case& c : cases) {
    // Set before the command starts, and declared before the session so that they are restored
    // only after it is destroyed.
    HeadImpactSwitch topology("BLX_UI_SHOW_TOPOLOGY", c.topology), modes("BLX_ENABLE_APPLY_MODES", c.modes);
    DRXDesignerSession session(part.Document());
    BLXCLADiagHeadImpactCmd* command = StartCommand(session);
    ASSERT_NE(command, nullptr);
    BLXSubCommandHandler* handler = command->GetSubCommandHandler();
    ASSERT_EQ(handler->GetNumber(), c.subCommands) << c.topology << c.modes;
    auto* surface = dynamic_cast<BLXPrepareSurfaceSubCmd*>(handler->GetSubCommand(1));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetSubCommandID(), 1);
    EXPECT_EQ(surface->GetParentWidgetID(), 8);
    EXPECT_EQ(surface->GetComponent(), IID_BLXIDiagHeadImpact);
    EXPECT_EQ(surface->GetArguments(), (std::vector<int>{0, 0, -1, 0, 1}));
    EXPECT_EQ(surface->GetCalls().front(), "UseDirectionManipulators(1)");
    auto* topologySub = dynamic_cast<BLXTopologySubCmd*>(handler->GetSubCommand(2));
    ASSERT_NE(topologySub, nullptr);
    // The topology sub-command is expected in all four cases and names widget 15 as its parent
    // even when the panel has not created that widget.
    EXPECT_EQ(topologySub->GetParentWidgetID(), 15);
    EXPECT_EQ(topologySub->GetArguments(), (std::vector<int>{0}));
    // Sub-command 3 is looked up only with the modes switch on; otherwise the handler holds just
    // two.
    if (c.modes) {
      auto* result = dynamic_cast<BLXResultSubCmd*>(handler->GetSubCommand(3));
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result->GetSubCommandID(), 3);
      EXPECT_EQ(result->GetParentWidgetID(), 20);
      EXPECT_EQ(result->GetArguments(), (std::vector<int>{0, 0, 0, 0, 0, -1, -1, 0, 249, 1}));
    }
    BLXCLADiagHeadImpactPanel* panel = command->GetHeadImpactPanel();
    const int rows[] = {c.row15, c.row20};
    const int ids[] = {15, 20};
    for (int k = 0; k < 2; ++k) {
      const auto& made = panel->GetCreations();
      auto it = std::find_if(made.begin(), made.end(), [&](const auto& m) { return m.id == ids[k]; });
      if (rows[k] < 0) {
        EXPECT_TRUE(it == made.end()) << ids[k];
      } else {
        ASSERT_TRUE(it != made.end()) << ids[k];
        EXPECT_EQ(it->row, rows[k]);
        EXPECT_EQ(it->parent, 1);
      }
    }
    // Each case ends its command before the next iteration starts another on the same document.
    ASSERT_TRUE(session.Cancel());
  }
}
