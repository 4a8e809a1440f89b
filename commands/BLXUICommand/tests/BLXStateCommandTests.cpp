// The state command: construction and the environment switches, the graph, the
// life-cycle events with and without main panel or bases, the resource chain,
// manipulator visibility and sensitivity, cleaning and callbacks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BLXAssertionRecorder.h"
#include "BLXUICommandTestSupport.h"
#include "DRXEnvironment.h"

namespace blx_uitest {
namespace {

using Lines = std::vector<std::string>;

// Runs a TestCommand through its life and checks two things at each stage: the state it reports
// and the lines that the command, its bases, its facet and its handler leave in BLXUITrace. Take
// returns the lines gathered so far and empties the trace, so a test calls it once to drop earlier
// lines, performs one step, then compares the next Take with an expected list. The order of the
// lines is part of what is checked. Commands come from MakeCommand or, where the definition needs
// special settings, are built by hand, and then are either released directly or handed to
// DRXCommandEngine.
class BLXStateCommandTest : public CommandFixture {};

// EXPECT_DEATH runs its statement in a child process, so the assertion ends that process and the
// test run goes on.
TEST_F(BLXStateCommandTest, AStateCommandWithoutDefinitionStopsTheProcess) {
  TestCommandOptions options;
  options.configure = false;
  // The second argument is a regular expression, hence the escaped parentheses around the place of
  // the assertion.
  EXPECT_DEATH(TestCommand(nullptr, options),
               "AssertionFailed:ipCmdDef != NULL \\(BLXUICommand.m/src/BLXStateCommand, 122\\)");
}

// The switches follow the number of live commands, not a single one: with two alive, releasing the
// first leaves them set, and only the second release takes them away.
TEST_F(BLXStateCommandTest, TheSwitchesHoldWhileAnyStateCommandLives) {
  // A command left alive by an earlier test would keep the switches set and spoil the null check
  // that follows.
  ASSERT_EQ(BLXStateCommand::GetLiveCount(), 0);
  EXPECT_EQ(DRXGetEnv("DRXStR17SP3NewDBManager"), nullptr);
  TestCommand* first = MakeCommand(false);
  EXPECT_STREQ(DRXGetEnv("DRXStR17SP3NewDBManager"), "1");
  EXPECT_STREQ(DRXGetEnv("DRXStR18UpdateAnalysisV2"), "1");
  // MakeCommand puts a new definition in definition_; the first command keeps its own reference to
  // the old one.
  TestCommand* second = MakeCommand(true);
  first->Release();
  EXPECT_STREQ(DRXGetEnv("DRXStR17SP3NewDBManager"), "1");
  second->Release();
  EXPECT_EQ(DRXGetEnv("DRXStR17SP3NewDBManager"), nullptr);
  EXPECT_EQ(DRXGetEnv("DRXStR18UpdateAnalysisV2"), nullptr);
}

// The mode follows from the feature in the definition: with a feature the command edits and
// GetMode gives 0, with none it creates and GetMode gives 1.
TEST_F(BLXStateCommandTest, TheHostBaseIsBuiltFromTheDefinition) {
  TestCommand* editing = MakeCommand(false);
  EXPECT_EQ(editing->GetName(), "BLXUITestShapeCmd");
  EXPECT_EQ(editing->GetMode(), 0);
  EXPECT_EQ(editing->GetStylingVersion(), 2);
  EXPECT_FALSE(editing->CommandIsInParallelMode());
  EXPECT_EQ(definition_->GetRefCount(), 2u);  // the test's and the command's
  editing->Release();
  EXPECT_EQ(definition_->GetRefCount(), 1u);
  // The first definition is down to the test's reference here, so the assignment frees it.
  definition_ = DRXAdopt(new TestDefinition());
  definition_->parallel = true;
  definition_->SetCommandMode(3);
  // Built by hand because MakeCommand would replace definition_ and lose the parallel flag and
  // mode 3 set above.
  auto* creating = new TestCommand(definition_.get(), {});
  EXPECT_EQ(creating->GetBehavior(), DRXCmdParallelBit);
  EXPECT_TRUE(creating->CommandIsInParallelMode());
  EXPECT_EQ(creating->GetCommandMode(), 3);
  EXPECT_EQ(creating->GetMode(), 1);
  creating->Release();
}

// The TestCommand constructor ends with InitCommand, so the lines are already in the trace when
// MakeCommand returns and no separate call is made.
TEST_F(BLXStateCommandTest, InitCommandLoadsTheCommandsOwnSettings) {
  TestCommand* command = MakeCommand(false);
  EXPECT_EQ(BLXUITrace::Take(), (Lines{"Perf.Start(7)", "SettingsBase.Initialize(BLXUITestShapeCmd)",
                                       "Command.InitCommandCore", "Perf.Stop(7)"}));
  ASSERT_NE(command->GetLoadedSettings(), nullptr);
  EXPECT_EQ(command->GetLoadedSettings()->GetName(), "BLXUITestShapeCmd");
  command->Release();
}

// The lines of BuildGraph for a command that edits a feature, in order. A base records its own
// line before the facet call it makes, as with CreateManipulators and CreateManipulatorsCore. The
// mask 62 is 2+4+8+16+32, so bits 1 to 5 are set; RecordingFacet tests bit 2 (value 4) of it for
// its arrow.
const Lines kBuildGraphWithPanel = {
    "Command.CheckObjectInEditionMode",  // the feature, asked before the bases
    "DashboardBase.Initialize",
    "Command.CreatePanel",
    "DashboardBase.Activate",
    "PanelBase.Initialize",
    "Facet.GetFeatureDataCore",
    "Facet.LoadSettingsCore(BLXUITestShapeCmd)",
    "ParmBase.Initialize",
    "Command.CreateSelectionStates",
    "Handler.InitializeSelectionStates",
    "ParmBase.InitializeCallbacks",
    "Handler.Initialize",
    "FeatureBase.Initialize",
    "ManipulatorBase.CleanManipulators(62)",
    "ManipulatorBase.CreateManipulators(62)",
    "Facet.CreateManipulatorsCore(62)",
    "ManipulatorBase.UpdateManipulators(62)",
    "Facet.UpdateManipulatorsCore(62)",
    "Handler.PrepareRefresh(-1)",
    "Handler.ChangeToNoSelectionState",
};

// Kept apart from the graph list because activation also happens without a new graph, when a
// command gets control back from another one.
const Lines kActivate = {"Perf.Start(6)",    "DashboardBase.Activate", "Command.ActivateCore",
                         "Handler.Activate", "FeatureBase.Activate",   "ManipulatorBase.RefreshAllManipulators",
                         "Perf.Stop(6)"};

// Starting through the engine builds the graph and activates at once, so the expected trace is the
// two lists joined.
TEST_F(BLXStateCommandTest, BuildGraphAndActivateFollowTheirStepLists) {
  TestCommand* command = MakeCommand(false);
  // Drops the lines that construction and InitCommand recorded.
  BLXUITrace::Take();
  DRXCommandEngine::StartCommand(command);
  Lines expected = kBuildGraphWithPanel;
  expected.insert(expected.end(), kActivate.begin(), kActivate.end());
  EXPECT_EQ(BLXUITrace::Take(), expected);
  EXPECT_FALSE(command->IsInBuildGraphMode());
  ASSERT_NE(command->GetMainPanel(), nullptr);
  EXPECT_EQ(command->GiveMyPanel(), command->GetMainPanel());
  EXPECT_EQ(command->GetMainPanel()->GetName(), "BLXUITestShapePanel");
  // GetPanel gives the sub-panel that CreatePanel passed to SetPanel, whereas GiveMyPanel gives
  // the main panel around it.
  EXPECT_EQ(command->GetPanel(), command->subPanel);
  ASSERT_NE(command->GetApplyAction(), nullptr);
  EXPECT_TRUE(command->GetApplyAction()->HasUndoMethod());
  EXPECT_TRUE(command->GetApplyAction()->HasRedoMethod());
  EXPECT_EQ(command->GetTitleUpdateCount(), 1);
  EXPECT_EQ(command->GiveMyFeature().get(), feature_);
}

// The definition still carries the feature, so this is an editing command and the check in edition
// mode stays in the list.
TEST_F(BLXStateCommandTest, WithoutMainPanelTheGraphSkipsThePanelSteps) {
  definition_ = DRXAdopt(new TestDefinition(DRXISpecObject_var(feature_)));
  definition_->mainPanel = false;
  auto* command = new TestCommand(definition_.get(), {});
  BLXUITrace::Take();
  // Called directly and not through the engine, so no activation lines follow.
  command->BuildGraph();
  Lines expected;
  // Derives the list from the full one, so a new step needs adding in one place only. Six of the
  // 20 lines go and 14 stay. A result of 0 from rfind(text, 0) means that the line starts with
  // that text. ParmBase.Initialize is compared as a whole, since a prefix test would also drop
  // ParmBase.InitializeCallbacks, which still runs.
  for (const std::string& line : kBuildGraphWithPanel)
    if (line != "Command.CreatePanel" && line != "DashboardBase.Activate" && line.rfind("PanelBase", 0) != 0 &&
        line.rfind("Facet.GetFeatureData", 0) != 0 && line.rfind("Facet.LoadSettings", 0) != 0 &&
        line != "ParmBase.Initialize")
      expected.push_back(line);
  EXPECT_EQ(BLXUITrace::Take(), expected);
  EXPECT_EQ(command->GetMainPanel(), nullptr);
  command->Release();
}

// With configure off the TestCommand constructor returns before Configure and InitCommand, so no
// bases exist. The command's own hooks and the handler still run; the lines of the bases and the
// facet are absent.
TEST_F(BLXStateCommandTest, WithoutBasesEveryStepThatNeedsThemIsSkipped) {
  TestCommandOptions options;
  options.configure = false;
  TestCommand* command = MakeCommand(false, options);
  command->InitCommand();  // the settings lookup needs the settings base: skipped
  DRXCommandEngine::StartCommand(command);
  EXPECT_EQ(BLXUITrace::Take(),
            (Lines{"Perf.Start(7)", "Command.InitCommandCore", "Perf.Stop(7)", "Command.CheckObjectInEditionMode",
                   "Command.CreatePanel", "Command.CreateSelectionStates", "Handler.InitializeSelectionStates",
                   "Handler.Initialize", "Handler.PrepareRefresh(-1)", "Handler.ChangeToNoSelectionState",
                   "Perf.Start(6)", "Command.ActivateCore", "Handler.Activate", "Perf.Stop(6)"}));
  // Queries that depend on a base answer with a plain refusal (false, null or E_FAIL) and do not
  // crash.
  EXPECT_FALSE(command->ComputeOKSensitivity());
  EXPECT_EQ(command->GetGlobalUndo(), nullptr);
  EXPECT_EQ(command->UpdateManipulatorsVisibility(), E_FAIL);
  EXPECT_FALSE(command->SimulateApply(true, 1));
  // Carries the false answer of ComputeOKSensitivity over to the panel, where both OK and Apply
  // turn insensitive.
  command->SetOKSensitivity();
  auto* panel = dynamic_cast<BLXMainPanelBase*>(command->GetMainPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetOKSensitivity(), DRXDlgInsensitive);
  EXPECT_EQ(panel->GetApplySensitivity(), DRXDlgInsensitive);
}

TEST_F(BLXStateCommandTest, DesactivateFollowsItsStepListAndASharedCommandReactivatesIt) {
  TestCommand* command = MakeCommand(false);
  DRXCommandEngine::StartCommand(command);
  BLXUITrace::Take();
  // The parallel bit lets this command take over while the first one is only deactivated and can
  // come back.
  auto* other = new DRXCommand("Other", DRXCmdParallelBit);
  DRXCommandEngine::StartCommand(other);
  EXPECT_EQ(BLXUITrace::Take(),
            (Lines{"Perf.Start(6)", "Handler.Desactivate", "FeatureBase.Desactivate", "Command.DesactivateCore",
                   "ManipulatorBase.RefreshAllManipulators", "Perf.Stop(6)"}));
  EXPECT_EQ(command->GetActivityMode(), BLXStateCommand::Deactivated);
  // Deactivated outside parallel mode: visible, insensitive.
  EXPECT_TRUE(command->GetGlobalManipulatorVisibility());
  // Only the sensitivity follows the activity mode here; it returns to true once the other command
  // ends.
  EXPECT_FALSE(command->GetGlobalManipulatorSensitivity());
  DRXCommandEngine::EndCommand(other);
  Lines reactivated = kActivate;
  EXPECT_EQ(BLXUITrace::Take(), reactivated);  // no replace launched: no post-processing
  EXPECT_EQ(command->GetActivityMode(), BLXStateCommand::Active);
  EXPECT_TRUE(command->GetGlobalManipulatorSensitivity());
}

// Post-processing needs both a launched replace and a notification of type 1. It runs right after
// Perf.Start(6), before the usual activation steps, which is why its line has index 1.
TEST_F(BLXStateCommandTest, ActivationAfterAReplacePostProcessesItAndReportsAFailure) {
  BLXAssertionRecorder recorder;
  TestCommand* command = MakeCommand(false);
  DRXCommandEngine::StartCommand(command);
  // Set while the command is active, so that the flag is waiting when control comes back from the
  // other command.
  command->GetFeatureBase()->SetReplaceCommandLaunched(true);
  auto* other = new DRXCommand("Other", DRXCmdParallelBit);
  DRXCommandEngine::StartCommand(other);
  BLXUITrace::Take();
  DRXCommandEngine::EndCommand(other);  // an activate notification of type 1
  Lines lines = BLXUITrace::Take();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "FeatureBase.PostProcessReplaceOperation");
  EXPECT_EQ(recorder.Count(), 0);
  // From here post-processing fails. The launched flag is not set again, yet the next type 1
  // activation still reports the failure.
  command->GetFeatureBase()->SetPostProcessResult(E_FAIL);
  auto notification = DRXAdopt(new DRXStateActivateNotification(1));
  command->Activate(nullptr, notification.get());
  EXPECT_TRUE(recorder.Contains("BLXStateCommand", 538));
  // The result is still E_FAIL, so the empty recorder shows that type 0 does not get as far as
  // post-processing.
  auto typeZero = DRXAdopt(new DRXStateActivateNotification(0));
  // Cleared so that the count below covers the type 0 activation alone.
  recorder.Clear();
  command->Activate(nullptr, typeZero.get());
  EXPECT_EQ(recorder.Count(), 0);
}

// Of the values tried, visibility 2 shows the manipulators while 1 and 0 hide them, and
// sensitivity 8 enables them while 16 disables them. The third row, hidden but sensitive, shows
// that the two answers are independent.
TEST_F(BLXStateCommandTest, InParallelModeTheHostDecidesManipulatorVisibilityAndSensitivity) {
  definition_ = DRXAdopt(new TestDefinition(DRXISpecObject_var(feature_)));
  definition_->parallel = true;
  auto* command = new TestCommand(definition_.get(), {});
  struct {
    int visibility, sensitivity;
    bool visible, sensitive;
  } rows[] = {{2, 8, true, true}, {1, 16, false, false}, {0, 8, false, true}};
  for (const auto& row : rows) {
    command->SetRequiredManipulators(row.visibility, row.sensitivity);
    command->SetActivityMode(BLXStateCommand::Deactivated);  // does not count in parallel mode
    EXPECT_EQ(command->GetGlobalManipulatorVisibility(), row.visible);
    EXPECT_EQ(command->GetGlobalManipulatorSensitivity(), row.sensitive);
  }
  command->Release();
}

// Each class answers index 0 itself and passes a higher index minus one to its base. Index 2
// reaches BLXCommandBase as 1 and BLXStateCommand as 0; index 3 runs past the last class and gives
// an empty name.
TEST_F(BLXStateCommandTest, TheResourceChainPassesEachIndexDownOneClass) {
  TestCommand* command = MakeCommand(false);
  const char* expected[] = {"BLXUITestShapeCmd", "BLXCommandBase", "BLXStateCommand", ""};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(command->GetResourceFilename(i), expected[i]) << i;
  EXPECT_EQ(command->GetResourceClass(0), "BLXCommandBase");
  EXPECT_EQ(command->GetResourceClass(1), "BLXStateCommand");
  // A negative index is treated like 0.
  EXPECT_EQ(command->GetResourceClass(-5), "BLXCommandBase");
  EXPECT_EQ(command->IsOtherResourceFile(0), 0);
  EXPECT_EQ(command->IsOtherResourceFile(2), 0);
  command->Release();
}

TEST_F(BLXStateCommandTest, CleanCommandFollowsItsStepListAndLeavesThePanelToDelayedDestruction) {
  TestCommand* command = MakeCommand(false);
  DRXCommandEngine::StartCommand(command);
  // Saved now because the command forgets its main panel during CleanCommand, while the checks
  // below still need the object.
  DRXDialog* panel = command->GetMainPanel();
  BLXUITrace::Take();
  command->CleanCommand();
  EXPECT_EQ(BLXUITrace::Take(), (Lines{"Command.CleanCommandCore", "Handler.CleanCommand", "ParmBase.CleanCommand",
                                       "PanelBase.CleanCommand", "ManipulatorBase.CleanCommand",
                                       "DisplayBase.CleanCommand", "DashboardBase.CleanCommand"}));
  EXPECT_TRUE(command->IsCleaning());
  EXPECT_EQ(command->GetMainPanel(), nullptr);
  EXPECT_TRUE(panel->IsDestructionRequested());
  // The application window still owns the panel at this point: cleaning only requests the
  // destruction, and the idle step carries it out.
  EXPECT_EQ(DRXCommandEngine::GetApplicationWindow()->FindByName("BLXUITestShapePanel"), panel);
  DRXCommandEngine::EndCommand(command);
  DRXCommandEngine::Idle();  // not cleaned again; the panel goes
  EXPECT_EQ(BLXUITrace::Take(), Lines{});
  EXPECT_EQ(DRXCommandEngine::GetApplicationWindow()->FindByName("BLXUITestShapePanel"), nullptr);
}

TEST_F(BLXStateCommandTest, CommandMode3CleansBeforeDelayedDestruction) {
  TestCommand* command = MakeCommand(false);
  // The command shares this definition object, so the mode reaches it although it was set after
  // construction.
  definition_->SetCommandMode(3);
  DRXCommandEngine::StartCommand(command);
  BLXUITrace::Take();
  // The request itself runs the cleaning; no idle step is needed for the first line to appear.
  command->RequestDelayedDestruction();
  EXPECT_TRUE(command->IsCleaning());
  EXPECT_EQ(BLXUITrace::Take().front(), "Command.CleanCommandCore");
}

// Callbacks: a record per registration, dispatched to its one target.
TEST_F(BLXStateCommandTest, CallbacksReachTheirTargetUntilCleanedAndRemoveCBFreesTheRecord) {
  // Three kinds of target are registered: a base, a facet and a selector widget. The base listens
  // to an event of an outside publisher, the other two to a notification sent by the command
  // itself, which is why eventSubscription differs.
  TestCommand* command = MakeCommand(false);
  DRXCommandEngine::StartCommand(command);
  auto publisher = DRXAdopt(new DRXBaseUnknown());
  BLXCommonBase* base = command->GetDisplayBase();
  BLXCallBackData* onBase = command->AddCB(base, 11, publisher.get(), "Changed", nullptr);
  BLXCallBackData* onFacet = command->AddCBFacet(command->facet, 12, command, "BLXNotification_SimulateApply", nullptr);
  auto* selector = static_cast<BLXSelectorWidget*>(command->subPanel->GetWidget(kSurfacesWidget));
  BLXCallBackData* onSelector =
      command->AddCBSelectorWidget(selector, 13, command, "BLXNotification_SimulateApply", nullptr);
  ASSERT_NE(onBase, nullptr);
  EXPECT_TRUE(onBase->eventSubscription);
  EXPECT_EQ(onBase->sender, publisher.get());
  EXPECT_GT(onBase->registrationId, 0);
  EXPECT_FALSE(onFacet->eventSubscription);

  // Publish returns the number of subscribers it reached.
  EXPECT_EQ(DRXEventSubscriber::Publish(publisher.get(), "Changed", nullptr), 1);
  EXPECT_EQ(base->GetCallbackRunCount(), 1);
  EXPECT_STREQ(onBase->lastEvent, "Changed");
  // One notification serves both records that wait for it, the facet's and the selector's.
  command->SendNotification(command, command->GetSimulateApplyTransactionNotif());
  EXPECT_EQ(command->facet->callbacks, 1);
  EXPECT_EQ(selector->GetCallbackCount(), 1);
  EXPECT_EQ(onFacet->sender, command);
  EXPECT_EQ(onFacet->lastNotification, command->GetSimulateApplyTransactionNotif());

  // RemoveCB takes the caller's pointer by reference, frees the record and sets the pointer to
  // null, which makes the second call harmless.
  command->RemoveCB(onSelector);
  EXPECT_EQ(onSelector, nullptr);
  command->RemoveCB(onSelector);  // twice: nothing happens
  // A variable is needed because RemoveCB changes the pointer it is given.
  BLXCallBackData* null = nullptr;
  command->RemoveCB(null);
  auto* unregistered = new BLXCallBackData{};
  command->RemoveCB(unregistered);  // registration 0: only freed
  EXPECT_EQ(unregistered, nullptr);

  command->CleanCommand();  // from here on, callbacks are ignored
  // Still 1: cleaning leaves the registration in place, and the command drops the event on
  // arrival, so the run count of the base stays at 1.
  EXPECT_EQ(DRXEventSubscriber::Publish(publisher.get(), "Changed", nullptr), 1);
  EXPECT_EQ(base->GetCallbackRunCount(), 1);
  // Records made through AddCB outlast CleanCommand, so the test gives them back itself.
  command->RemoveCB(onBase);
  command->RemoveCB(onFacet);
}

TEST_F(BLXStateCommandTest, ABasesRecordsGoWithCleanCommandAndADestroyedCommandHearsNothing) {
  TestCommand* command = MakeCommand(false);
  // The parameter has to be there before the start, because the parameter base subscribes to it
  // while the graph is built.
  command->facet->parm = DRXAdopt(DRXGetVolatileParmFactory()->CreateLength("Distance", 0.005));
  DRXCommandEngine::StartCommand(command);
  DRXCkeParm* parm = command->facet->parm.get();
  // The parm base subscribed to its parameter.
  EXPECT_EQ(command->CountCallbacks(), 1);
  command->CleanCommand();
  EXPECT_EQ(command->CountCallbacks(), 0);
  // 0 means that nobody is subscribed any more, unlike an event that arrives and is then ignored.
  EXPECT_EQ(DRXEventSubscriber::Publish(parm, "ParmChanged", nullptr), 0);
  // A record a base registers after cleaning: it goes with the base, and the
  // host drops the registration of the destroyed command.
  auto publisher = DRXAdopt(new DRXBaseUnknown());
  // ASSERT, because without a subscription the final 0 would prove nothing.
  ASSERT_NE(command->GetDisplayBase()->Subscribe(1, publisher.get(), "Changed"), nullptr);
  DRXCommandEngine::EndCommand(command);
  DRXCommandEngine::Idle();
  EXPECT_EQ(DRXEventSubscriber::Publish(publisher.get(), "Changed", nullptr), 0);
}

// The selection is kept twice, in the state and as an id list on the feature. The steps take the
// feature's list from a,b back to a by undo, to a,b again by redo, and to b alone when a is picked
// a second time.
TEST_F(BLXStateCommandTest, SelectingWritesTheSetThroughTheFeatureAndUndoPutsThePreviousListBack) {
  TestCommand* command = MakeCommand(false);
  DRXCommandEngine::StartCommand(command);
  DRXSpecObject* a = model_->CreateFeature(kFeatureType, nullptr);
  DRXSpecObject* b = model_->CreateFeature(kFeatureType, nullptr);
  BLXSelectionState* surfaces = command->GetSelectionStateHandler().FindSelectionState("Surfaces");
  ASSERT_NE(surfaces, nullptr);
  command->GetSelectionStateHandler().ChangeToSelectionState(surfaces);
  BLXUITrace::Take();
  EXPECT_TRUE(command->GiveValue("Surfaces", a));
  EXPECT_TRUE(command->GiveValue("Surfaces", b));
  EXPECT_EQ(GetSelectionIds(feature_), (std::vector<int>{a->GetId(), b->GetId()}));
  Lines lines = BLXUITrace::Take();
  EXPECT_EQ(lines[0], "Handler.DoSelectionState(Surfaces)");
  // The arguments are the set number and the count of objects. RecordingFacet only logs the call,
  // so the list itself gets to the feature through its BLXISelection extension.
  EXPECT_EQ(lines[1], "Facet.SetFeatureSelectionCore(1,1)");
  // The mask is 4, a single bit, where building the graph used 62.
  EXPECT_EQ(lines[2], "ManipulatorBase.CleanManipulators(4)");  // after a selection change
  EXPECT_TRUE(command->UndoStateChange());
  EXPECT_EQ(GetSelectionIds(feature_), (std::vector<int>{a->GetId()}));
  EXPECT_TRUE(command->RedoStateChange());
  EXPECT_EQ(GetSelectionIds(feature_), (std::vector<int>{a->GetId(), b->GetId()}));
  EXPECT_TRUE(command->GiveValue("Surfaces", a));  // selected again: taken out
  EXPECT_EQ(GetSelectionIds(feature_), (std::vector<int>{b->GetId()}));
  // Entering the state reads the list back from the feature.
  SetDistance(feature_, 1.0);
  // Writes the attribute behind the handler's back: the state still holds b until it is entered
  // again and reads a from the feature.
  feature_->SetAttribute(kComponent, DRXAttrType::SpecObjList, 1, DRXAttrValue{{}, {}, {a->GetId()}, {}});
  command->GetSelectionStateHandler().ChangeToSelectionState(surfaces);
  ASSERT_EQ(surfaces->GetObjects().size(), 1u);
  EXPECT_TRUE(surfaces->GetObjects()[0]->IsEqual(a));
  // A write the feature refuses changes nothing.
  FeatureCounters().failSelection = true;
  EXPECT_FALSE(command->GiveValue("Surfaces", b));
  EXPECT_EQ(GetSelectionIds(feature_), (std::vector<int>{a->GetId()}));
  EXPECT_FALSE(command->GiveValue("NoSuchState", a));
}

}  // namespace
}  // namespace blx_uitest
