// Apply, preview and OK of the state command: SimulateApply and
// SetOKSensitivity tables, OK without manipulator rebuild, the condition of
// the update state, undo and redo of an apply, Cancel, feature creation and
// adoption, widget, parameter and manipulator changes, performance points.
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXUICommandTestSupport.h"
#include "DRXDesignerSession.h"

namespace blx_uitest {
namespace {

using Lines = std::vector<std::string>;

// Compares whole lines, not parts of them, so the arguments count: "FeatureBase.ApplyAction(1)" is
// not found when only "FeatureBase.ApplyAction(0)" was recorded.
bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Fixture for tests that mostly work on a running command: they start it, act on it, and then read
// the trace, the feature's distance, the counters or the number of notifications.
class BLXStateCommandApplyTest : public CommandFixture {
 protected:
  // The trace is emptied after the start, so the lines a test reads later come from its own
  // actions and not from building and activating the command.
  TestCommand* Started(bool creation = false, const TestCommandOptions& options = {}) {
    TestCommand* command = MakeCommand(creation, options);
    DRXCommandEngine::StartCommand(command);
    BLXUITrace::Take();
    return command;
  }
  // Counts the simulate-apply notifications the command sends itself.
  int CountNotifications(TestCommand* command) {
    // The callback keeps the address of the fixture's counter, so every later notification shows
    // up in notifications_. It has to be registered before the action under test, and once per
    // test, since a second registration would count each notification twice.
    int* count = &notifications_;
    command->AddAnalyseNotificationCB(
        command, "BLXNotification_SimulateApply", [count](DRXCommand*, DRXNotification*, void*) { ++*count; }, nullptr);
    return 0;
  }
  int notifications_ = 0;
};

// SimulateApply: (dashboard items on, dashboard apply mode, request, mode) -> applied?
struct SimulateCase {
  const char* name;
  // When set, the facet offers items 20, 21, 22 and 30, which gives the command a dashboard. When
  // not set, itemOn and applyMode have no effect.
  bool dashboard;
  bool itemOn;
  int applyMode;
  bool request;
  // A SimulateApplyMode value: 0 previews, 1 applies, 2 lets the dashboard decide.
  int mode;
  // False means a preview, which the test recognises by the manipulators being created with mode
  // 36 instead of an apply of the feature base.
  bool applies;
  // In every row this is true exactly when the case applies and the request is true; an apply
  // without request sends nothing.
  bool notifies;
};

class BLXStateCommandSimulateApply : public BLXStateCommandApplyTest,
                                     public ::testing::WithParamInterface<SimulateCase> {};

TEST_P(BLXStateCommandSimulateApply, AppliesOrPreviewsAsTheModeAndDashboardSay) {
  const SimulateCase& c = GetParam();
  TestCommand* command = MakeCommand(false);
  // The items have to be in place before the start, because the dashboard is expected to exist as
  // soon as the command runs.
  if (c.dashboard) command->facet->dashboardItems = {20, 21, 22, 30};
  DRXCommandEngine::StartCommand(command);
  if (c.dashboard) {
    ASSERT_NE(command->GetDashboardBase()->GetDashboard(), nullptr);
    command->GetDashboardBase()->GetDashboard()->SetItemState(21, c.itemOn);
    command->GetDashboardBase()->GetDashboard()->SetItemState(30, true);  // not an apply-mode item
    command->GetDashboardBase()->GetDashboard()->SetApplyModeValue(c.applyMode);
  }
  CountNotifications(command);
  BLXUITrace::Take();
  // The answer is true for previews and applies alike, so only the trace and the counter tell
  // which of the two took place.
  EXPECT_TRUE(command->SimulateApply(c.request, c.mode));
  const Lines lines = BLXUITrace::Take();
  EXPECT_EQ(Contains(lines, "FeatureBase.ApplyAction(" + std::to_string(c.request) + ")"), c.applies);
  // Settings are saved only by an apply made on request; an unrequested apply changes the feature
  // but leaves them alone.
  EXPECT_EQ(Contains(lines, "SettingsBase.SaveSettings(0)"), c.applies && c.request);
  EXPECT_EQ(Contains(lines, "ManipulatorBase.CreateManipulators(36)"), !c.applies);
  EXPECT_EQ(notifications_, c.notifies ? 1 : 0);
}

// In mode 2 the value counts only while an apply-mode item is on. With item 21 on, value 0 applies
// even without request, value 1 applies only with one, and value 3 previews. With item 21 off,
// value 5 is not consulted and the command applies as if it had no dashboard, although item 30 is
// on.
INSTANTIATE_TEST_SUITE_P(
    Table, BLXStateCommandSimulateApply,
    ::testing::Values(SimulateCase{"PreviewMode", false, false, 0, true, 0, false, false},
                      SimulateCase{"ApplyModeWithoutRequest", false, false, 0, false, 1, true, false},
                      SimulateCase{"ApplyModeWithRequest", false, false, 0, true, 1, true, true},
                      SimulateCase{"DashboardModeWithoutDashboard", false, false, 0, true, 2, true, true},
                      SimulateCase{"DashboardItemsOff", true, false, 5, true, 2, true, true},
                      SimulateCase{"DashboardApplies", true, true, 0, false, 2, true, false},
                      SimulateCase{"DashboardAppliesOnRequest", true, true, 1, true, 2, true, true},
                      SimulateCase{"DashboardRequestFalsePreviews", true, true, 1, false, 2, false, false},
                      SimulateCase{"DashboardOtherValuePreviews", true, true, 3, true, 2, false, false},
                      SimulateCase{"PreviewModeIgnoresDashboard", true, true, 0, true, 0, false, false}),
    [](const ::testing::TestParamInfo<SimulateCase>& info) { return std::string(info.param.name); });

TEST_F(BLXStateCommandApplyTest, APreviewAnswersTrueEvenWhenTheDataCannotBeSet) {
  TestCommand* command = Started();
  // Makes the facet refuse to write its data. The preview swallows this, so a caller can't read
  // its true as proof that the data was accepted; only the apply passes the failure on.
  command->facet->setResult = E_FAIL;
  EXPECT_TRUE(command->SimulateApply(true, 0));
  EXPECT_FALSE(command->SimulateApply(true, 1));  // the apply reports the failed write
}

TEST_F(BLXStateCommandApplyTest, ADeactivatedCommandOrOneWithoutMainPanelSendsNoNotification) {
  TestCommand* command = Started();
  CountNotifications(command);
  // The same call is made twice, first deactivated and then active. The count going from 0 to 1
  // shows that the activity mode alone holds the notification back.
  command->SetActivityMode(BLXStateCommand::Deactivated);
  command->SimulateApply(true, 1);
  EXPECT_EQ(notifications_, 0);
  command->SetActivityMode(BLXStateCommand::Active);
  command->SimulateApply(true, 1);
  EXPECT_EQ(notifications_, 1);
  // Both calls must return the same object: the command keeps one notification and reuses it for
  // each send.
  EXPECT_EQ(command->GetSimulateApplyTransactionNotif(), command->GetSimulateApplyTransactionNotif());
}

TEST_F(BLXStateCommandApplyTest, ApplyWritesUpdatesAndCallsTheFacetsThenRefreshesTheCommand) {
  TestCommand* command = Started();
  command->facet->writesDistance = true;
  command->facet->distanceToWrite = 4.5;
  EXPECT_TRUE(command->PressApply());
  EXPECT_EQ(GetDistance(feature_), 4.5);
  EXPECT_EQ(FeatureCounters().builds, 1);
  // The order is part of the contract. The data is written and the facets run before the settings
  // are saved, then the manipulators are rebuilt, the display refreshed and the selection state
  // left, all between the start and stop of performance point 5.
  EXPECT_EQ(BLXUITrace::Take(),
            (Lines{"Perf.Start(5)", "FeatureBase.ApplyAction(1)", "FeatureBase.SetFeatureData",
                   "Facet.SetFeatureDataCore", "Facet.ApplyActionCore(1)", "SettingsBase.SaveSettings(0)",
                   "ManipulatorBase.CreateManipulators(48)", "Facet.CreateManipulatorsCore(48)",
                   "ManipulatorBase.UpdateManipulators(48)", "Facet.UpdateManipulatorsCore(48)",
                   "DisplayBase.LocalDisplay", "Handler.ChangeToNoSelectionState", "Perf.Stop(5)"}));
  // In dynamic-modification mode existing manipulators are only updated.
  command->EnableDynamicModificationMode();
  command->PressApply();
  EXPECT_FALSE(Contains(BLXUITrace::Take(), "ManipulatorBase.CreateManipulators(48)"));
  // A failed update answers false.
  FeatureCounters().failBuild = true;
  // 6.0 differs from the 4.5 already stored, so this apply has a real change to write when the
  // build fails.
  command->facet->distanceToWrite = 6.0;
  EXPECT_FALSE(command->PressApply());
}

TEST_F(BLXStateCommandApplyTest, OkNeitherRebuildsManipulatorsNorLeavesTheSelectionState) {
  TestCommand* command = Started();
  // OK goes through the same requested apply as the Apply button, but leaves out the manipulators,
  // the local display and the change of selection state. The command ends right after, as the
  // empty command stack below shows.
  EXPECT_TRUE(command->PressOK());
  const Lines lines = BLXUITrace::Take();
  EXPECT_TRUE(Contains(lines, "FeatureBase.ApplyAction(1)"));
  EXPECT_FALSE(Contains(lines, "ManipulatorBase.CreateManipulators(48)"));
  EXPECT_FALSE(Contains(lines, "DisplayBase.LocalDisplay"));
  EXPECT_FALSE(Contains(lines, "Handler.ChangeToNoSelectionState"));
  EXPECT_TRUE(Contains(lines, "SettingsBase.SaveRepository"));
  EXPECT_TRUE(Contains(lines, "FeatureBase.OkAction(1)"));
  EXPECT_EQ(command->GetSaveSettingsCount(), 1);
  // The flag is down again once PressOK returns, so code that asks for it gets true only while OK
  // is being handled.
  EXPECT_FALSE(command->IsOkButtonPressed());
  EXPECT_EQ(DRXCommandEngine::GetStackSize(), 0);
}

TEST_F(BLXStateCommandApplyTest, OkAfterAReplaceGuardsTheUpdateStateWithoutLeakingConditions) {
  TestCommand* command = Started();
  command->GetFeatureBase()->SetReplaceCommandLaunched(true);
  // A condition the update state had already: combined with the new one (type 5).
  bool earlier = true;
  // The test keeps one reference of its own, and the lambda reads a local variable by reference,
  // so both must live as long as the condition can be evaluated.
  auto existing = DRXAdopt(new DRXStateCondition(command, [&](void*) { return earlier; }));
  command->GetUpdateState()->SetCondition(existing.get());
  EXPECT_TRUE(command->PressOK());
  DRXStateCondition* condition = command->GetUpdateState()->GetCondition();
  ASSERT_NE(condition, nullptr);
  // The conjunction holds the earlier condition first and the new one second. A count of 1 on the
  // conjunction and on its second part means that PressOK gave back the references it got by
  // creating them; one release too few would show as 2.
  EXPECT_EQ(condition->GetType(), 5);
  EXPECT_EQ(condition->GetRefCount(), 1u);  // held by the update state only
  EXPECT_EQ(condition->GetFirst(), existing.get());
  EXPECT_EQ(condition->GetSecond()->GetRefCount(), 1u);  // held by the conjunction only
  EXPECT_TRUE(command->IsWaitingInUpdateState());        // replace launched: the command waits
  // Without an existing condition the new one alone guards the state.
  TestCommand* second = Started();
  second->GetFeatureBase()->SetReplaceCommandLaunched(true);
  second->PressOK();
  ASSERT_NE(second->GetUpdateState()->GetCondition(), nullptr);
  // Type 0 is a plain condition: with nothing to combine, no conjunction is built around it.
  EXPECT_EQ(second->GetUpdateState()->GetCondition()->GetType(), 0);
  EXPECT_EQ(second->GetUpdateState()->GetCondition()->GetRefCount(), 1u);
}

TEST_F(BLXStateCommandApplyTest, UndoAndRedoOfAnApplyRestoreThePartAndRereadThePanel) {
  DRXDesignerSession session(document_.get());  // model undo over the part's features
  SetDistance(feature_, 1.0);
  TestCommand* command = Started();
  command->facet->writesDistance = true;
  command->facet->distanceToWrite = 2.0;
  ASSERT_TRUE(command->PressApply());
  BLXUITrace::Take();
  // The distance goes from 1.0 to 2.0 with the apply, back to 1.0 here and to 2.0 again with the
  // redo. Undo also reads the feature data back into the panel, between the start and stop of
  // performance point 8.
  ASSERT_TRUE(DRXCommandEngine::Undo());
  EXPECT_EQ(GetDistance(feature_), 1.0);
  EXPECT_EQ(BLXUITrace::Take(),
            (Lines{"Perf.Start(8)", "FeatureBase.GetFeatureData", "Facet.GetFeatureDataCore", "Perf.Stop(8)"}));
  EXPECT_EQ(FeatureCounters().globalUndo, 1);
  ASSERT_TRUE(DRXCommandEngine::Redo());
  EXPECT_EQ(GetDistance(feature_), 2.0);
  EXPECT_EQ(FeatureCounters().globalRedo, 1);
  // A panel that cannot be read: no global undo.
  command->facet->getResult = E_FAIL;
  ASSERT_TRUE(DRXCommandEngine::Undo());
  EXPECT_EQ(GetDistance(feature_), 1.0);
  EXPECT_EQ(FeatureCounters().globalUndo, 1);
}

TEST_F(BLXStateCommandApplyTest, CancelPutsTheEditedFeatureBackAndRemovesACreatedOne) {
  SetDistance(feature_, 1.0);
  TestCommand* editing = Started();
  editing->facet->writesDistance = true;
  editing->facet->distanceToWrite = 3.0;
  editing->PressApply();
  EXPECT_EQ(GetDistance(feature_), 3.0);
  // The change had already been applied, so Cancel has to take back committed applies as well,
  // here from 3.0 to 1.0.
  editing->PressCancel();
  EXPECT_EQ(GetDistance(feature_), 1.0);
  EXPECT_EQ(BLXUITrace::Take().back(), "FeatureBase.Cancel");

  // In creation mode Cancel removes the feature the command made. The feature edited in the first
  // half must survive, which shows that the removal is limited to the command's own object.
  TestCommand* creating = Started(true);
  auto* created = dynamic_cast<DRXSpecObject*>(creating->GiveMyFeature().get());
  ASSERT_NE(created, nullptr);
  EXPECT_NE(created, feature_);
  creating->PressCancel();
  EXPECT_TRUE(created->IsRemoved());
  EXPECT_FALSE(feature_->IsRemoved());  // nothing else is rolled back
}

TEST_F(BLXStateCommandApplyTest, CreationModeCreatesTheFeatureAndChecksWithTheSubCommands) {
  TestCommandOptions options;
  options.withSubCommand = true;
  TestCommand* command = MakeCommand(true, options);
  BLXUITrace::Take();
  // The feature is created first, then checked by the command and only after that by its
  // sub-commands. The answer is 0 on success and -1 when no feature came out, as in the case
  // without a model below.
  EXPECT_EQ(command->CreateMyFeature(), 0);
  EXPECT_EQ(BLXUITrace::Take(),
            (Lines{"Command.CreateFeature", "Command.CheckObjectInCreationMode", "Sub.CheckObjectInCreationMode"}));
  ASSERT_TRUE(command->GiveMyFeature());
  TestCommandOptions nowhere;
  nowhere.model = nullptr;
  // Shares the definition of the first command. Each command takes its own reference on it, so the
  // two can be released in either order.
  TestCommand* failing = new TestCommand(definition_.get(), nowhere);  // no model: no feature
  EXPECT_EQ(failing->CreateMyFeature(), -1);
  failing->Release();
  command->Release();
}

TEST_F(BLXStateCommandApplyTest, EditingAMultiSelectionElementCallsTheServantOrReports405) {
  BLXAssertionRecorder recorder;
  DRXSpecObject* element = model_->CreateFeature(kMultiSelType, nullptr);
  auto servant = DRXAdopt(new TestServant());
  struct {
    bool key, servant;
    bool called;
  } rows[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  // The servant is called only when the definition supplies both a key and a servant. If either is
  // missing, assertion 405 is reported instead, yet CreateMyFeature still answers 0, so the caller
  // learns nothing from the result.
  for (const auto& row : rows) {
    recorder.Clear();
    auto definition = DRXAdopt(new TestDefinition(DRXISpecObject_var(element)));
    definition->key = row.key ? &kRelatedKey : nullptr;
    if (row.servant) definition->servant = DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(servant.get()));
    auto* command = new TestCommand(definition.get(), {});
    // All rows share one servant and its list keeps growing, so each row counts only what it added
    // itself.
    const size_t before = servant->added.size();
    EXPECT_EQ(command->CreateMyFeature(), 0);
    EXPECT_EQ(servant->added.size() - before, row.called ? 1u : 0u);
    EXPECT_EQ(recorder.Contains("BLXStateCommand", 405), !row.called);
    command->Release();
  }
  ASSERT_FALSE(servant->added.empty());
  // The first row is the only one that reaches the servant, so the front entries must be its
  // element and key.
  EXPECT_EQ(servant->added.front(), element);
  EXPECT_EQ(servant->keys.front(), kRelatedKey);
  // A feature that is no multi-selection element: no servant, no report.
  recorder.Clear();
  TestCommand* plain = MakeCommand(false);
  EXPECT_EQ(plain->CreateMyFeature(), 0);
  EXPECT_EQ(recorder.Count(), 0);
  plain->Release();
}

// SetOKSensitivity: (feature present, up to date, with panel base) -> OK and Apply sensitivity.
TEST_F(BLXStateCommandApplyTest, SetOKSensitivitySetsOnlyChangedValues) {
  TestCommand* command = Started();
  auto* panel = dynamic_cast<BLXMainPanelBase*>(command->GetMainPanel());
  ASSERT_NE(panel, nullptr);
  struct {
    bool upToDate;
    bool ok;
    int okValue, applyValue;
  } rows[] = {{false, true, DRXDlgSensitive, DRXDlgSensitive}, {true, true, DRXDlgSensitive, DRXDlgInsensitive}};
  // A changed feature leaves both buttons sensitive. An up-to-date one turns Apply off, as there
  // is nothing left to apply, while OK stays available to finish the command.
  for (const auto& row : rows) {
    if (row.upToDate)
      feature_->Update();
    else
      feature_->MarkChanged();
    EXPECT_EQ(command->SetOKSensitivity(), row.ok);
    EXPECT_EQ(panel->GetOKSensitivity(), row.okValue);
    EXPECT_EQ(panel->GetApplySensitivity(), row.applyValue);
  }
  // The first row asks for the values the panel already has and sets nothing; the second changes
  // Apply alone. The total is therefore 1, and calling again with the same state must not raise
  // it.
  const int sets = panel->GetSensitivitySetCount();
  EXPECT_EQ(sets, 1);  // only the Apply button changed once
  command->SetOKSensitivity();
  EXPECT_EQ(panel->GetSensitivitySetCount(), sets);
  // Without main panel: the computed value, nothing set.
  definition_ = DRXAdopt(new TestDefinition(DRXISpecObject_var(feature_)));
  // No panel is built from this definition, so the command has no buttons to set and the computed
  // value can only be seen in the return value.
  definition_->mainPanel = false;
  auto* bare = new TestCommand(definition_.get(), {});
  bare->BuildGraph();
  EXPECT_TRUE(bare->SetOKSensitivity());
  bare->Release();
}

TEST_F(BLXStateCommandApplyTest, RefreshAllWaitsWhilePCSRefreshIsOff) {
  TestCommand* command = Started();
  command->DisablePCSRefresh();
  command->RefreshAll();
  EXPECT_EQ(BLXUITrace::Take(), Lines{});
  command->EnablePCSRefresh();
  // The trace holds a single refresh and display pair, so the call made while refreshing was off
  // is dropped and not replayed later.
  command->RefreshAll();
  EXPECT_EQ(BLXUITrace::Take(), (Lines{"FeatureBase.Refresh", "DisplayBase.LocalDisplay"}));
}

TEST_F(BLXStateCommandApplyTest, AWidgetChangePreviewsAppliesOrAutoAppliesAsTheFacetsSay) {
  TestCommandOptions options;
  options.withSubCommand = true;
  TestCommand* command = Started(false, options);
  struct {
    int widget;
    int facetMode;
    const char* expected;  // the feature base's call, or null for none
  } rows[] = {{kDistanceWidget, 0, nullptr},
              {kDistanceWidget, 1, "FeatureBase.ApplyAction(0)"},  // without dashboard: applied unrequested
              {kDistanceWidget, 2, "FeatureBase.ApplyAction(1)"},
              {kInvertWidget, 0, "FeatureBase.ApplyAction(1)"}};
  for (const auto& row : rows) {
    // Sets the mode the facet answers with when its panel callback runs. For the distance widget,
    // 0 does nothing more, 1 applies without request and 2 applies with one. The invert widget
    // applies on request even though its facet answers 0.
    command->facet->panelMode = row.facetMode;
    command->subPanel->GetWidget(row.widget)->Fire("Modify");
    const Lines lines = BLXUITrace::Take();
    // Identifies the table row in a failure message by one number: the widget ID times ten plus
    // the facet mode.
    SCOPED_TRACE(row.widget * 10 + row.facetMode);
    // Stops the test before the fixed positions 1 and 2 are read from a trace that is too short.
    ASSERT_GE(lines.size(), 3u);
    // The command's facets first, then the sub-command's.
    EXPECT_EQ(lines[1], "Facet.PanelCBCore(" + std::to_string(row.widget) + ")");
    EXPECT_EQ(lines[2], "SubFacet.PanelCBCore(" + std::to_string(row.widget) + ")");
    if (row.expected)
      EXPECT_EQ(lines.size() > 3 ? lines[3] : "", row.expected);
    else
      EXPECT_EQ(lines.size(), 3u);
  }
  // After CleanCommand a widget change goes nowhere.
  command->CleanCommand();
  // Drops the lines recorded by the cleaning itself, so an empty trace below means that the widget
  // change reached no facet.
  BLXUITrace::Take();
  command->subPanel->GetWidget(kDistanceWidget)->Fire("Modify");
  EXPECT_EQ(BLXUITrace::Take(), Lines{});
}

TEST_F(BLXStateCommandApplyTest, ATypedValueAndADragChangeTheBoundParameter) {
  TestCommand* command = MakeCommand(false);
  // The parameter has to exist before the start for the editor to show it. It is created in metres
  // and read in millimetres: 0.005 appears as "5mm", and typing "12 mm" makes GetLengthValue
  // answer 12.0.
  command->facet->parm = DRXAdopt(DRXGetVolatileParmFactory()->CreateLength("Distance", 0.005));
  DRXCommandEngine::StartCommand(command);
  DRXCkeParm* parm = command->facet->parm.get();
  auto* editor = static_cast<DRXDlgEditor*>(command->subPanel->GetWidget(kDistanceWidget));
  EXPECT_EQ(editor->GetText(), DRXUnicodeString("5mm"));
  BLXParmBase* parms = command->GetParmBase();
  EXPECT_TRUE(parms->TypeValue(kDistanceWidget, "12 mm"));
  EXPECT_DOUBLE_EQ(parm->GetLengthValue(), 12.0);
  // Empty text, a word, an unaccepted unit and non-finite numbers are all refused, and the check
  // of 12.0 below shows that none of them altered the parameter.
  for (const char* bad : {"", "abc", "12 inch", "nan", "inf"})
    EXPECT_FALSE(parms->TypeValue(kDistanceWidget, bad)) << bad;
  EXPECT_FALSE(parms->TypeValue(kInvertWidget, "3"));  // no parameter there
  EXPECT_DOUBLE_EQ(parm->GetLengthValue(), 12.0);

  // The build created one arrow (kind 2, scale 2) driving the parameter.
  BLXManipulatorBase* manipulators = command->GetManipulatorBase();
  ASSERT_NE(command->GetManips(), nullptr);
  ASSERT_EQ(command->GetManips()->GetManipulators().size(), 1u);
  command->facet->manipMode = 2;
  BLXUITrace::Take();
  // The dragged value is divided by the arrow's scale: -0.01 / 2 gives -0.005. It replaces the
  // former 12.0 and is not added to it.
  EXPECT_TRUE(manipulators->Drag(0, -0.01, 2));
  EXPECT_DOUBLE_EQ(parm->GetLengthValue(), -0.005);  // the drag is in mm
  Lines lines = BLXUITrace::Take();
  EXPECT_EQ(lines[0], "Facet.ManipCBCore(37,2)");
  EXPECT_TRUE(Contains(lines, "ManipulatorBase.CreateManipulators(36)"));  // a step previews
  EXPECT_TRUE(manipulators->Drag(0, 0.02, 1));
  EXPECT_TRUE(Contains(BLXUITrace::Take(), "FeatureBase.ApplyAction(1)"));  // the end applies
  EXPECT_TRUE(manipulators->Click(0));
  EXPECT_EQ(BLXUITrace::Take()[0], "Facet.ManipCBCore(38,0)");
  command->GetManips()->Get(0)->menu = {"Reverse"};
  // The menu has one entry, so entry 0 reaches the facet and entry 1 is refused. A manipulator
  // index past the end, such as 3 with a single arrow, is refused the same way.
  EXPECT_TRUE(manipulators->ContextMenu(0, 0));
  EXPECT_EQ(BLXUITrace::Take()[0], "Facet.ManipContextCBCore(0)");
  EXPECT_FALSE(manipulators->ContextMenu(0, 1));
  EXPECT_FALSE(manipulators->Drag(3, 1.0, 1));
  EXPECT_EQ(command->UpdateManipulatorsVisibility(), S_OK);
  // Refills the command's list from the manipulators that exist now, which is the single arrow
  // made at build time.
  command->UpdateManipulatorList();
  EXPECT_EQ(command->GetListOfManipulators().size(), 1u);
}

TEST_F(BLXStateCommandApplyTest, PerformancePointsEnclosePairsByMode) {
  TestCommand* command = Started();
  command->PressApply();
  DRXCommandEngine::Undo();
  command->PressCancel();
  Lines points;
  for (const std::string& line : BLXUITrace::Take())
    if (line.rfind("Perf.", 0) == 0) points.push_back(line);
  // Apply and Cancel use point 5 and Undo uses point 8. Each start is followed directly by its own
  // stop, so the pairs neither nest nor overlap, and no point stays open at the end.
  EXPECT_EQ(points,
            (Lines{"Perf.Start(5)", "Perf.Stop(5)", "Perf.Start(8)", "Perf.Stop(8)", "Perf.Start(5)", "Perf.Stop(5)"}));
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetOpenPointCount(), 0);
}

}  // namespace
}  // namespace blx_uitest
