// BLXStateCommand: construction, graph, life-cycle events, delegations to the
// framework, apply, preview, OK, feature creation, undo and redo of an apply,
// and callbacks.
#include "BLXStateCommand.h"

#include "BLXAssertion.h"
#include "BLXUIInterfaces.h"
#include "BLXUITrace.h"
#include "DRXEnvironment.h"
#include "DRXError.h"
#include "DRXGSMMultiSel.h"

// Connects the host's dialog command to the bases of the framework. The host calls the life-cycle
// methods and actions here, and they pass the work to the selection state handler and to the bases
// found through basesAccess_, any of which may be null. BuildGraph sets up panel, selection
// states, undo methods and manipulators in a fixed order, and CleanCommand takes them down. Apply,
// OK and the simulated apply meet in DoApplyAction, while a preview only updates feature data,
// manipulators and display. The flags buildGraph_, okPressed_, cleaning_ and activity_ tell shared
// methods which phase the command is in.
DRX_IMPLEMENT_CLASS(BLXNotification_SimulateApply, DRXNotification)
DRX_IMPLEMENT_CLASS(BLXStateCommand, DRXStStateCommand)

namespace {

constexpr const char* kStateCommandSource = "BLXUICommand.m/src/BLXStateCommand";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNoDefinition = 122;
constexpr int kAtMultiSelEdit = 405;
constexpr int kAtPostProcessReplace = 538;

// Dashboard items whose "on" state lets the dashboard's apply mode decide.
constexpr int kDashboardApplyItems[] = {20, 21, 22};
// Manipulator kind masks.
constexpr int kMaskBuild = 62;
// The masks are sums of bits: 62 is 2+4+8+16+32, 48 is 16+32, 36 is 4+32. The build mask thus
// covers each of the other three.
constexpr int kMaskApplied = 48;
constexpr int kMaskPreview = 36;
constexpr int kMaskSelection = 4;

// Live state commands of the process (the host's command thread only).
int gStateCommandCount = 0;

// Runs a body between the performance points of a mode.
template <class F>
auto WithPerformancePoints(int mode, F&& body) {
  // The result is kept in a local so that the stop point comes after the body and before the
  // return. The body must return a value.
  BLXUtlCheckPerformanceAgent::MakeStartPoint(mode);
  auto result = body();
  BLXUtlCheckPerformanceAgent::MakeStopPoint(mode);
  return result;
}

}  // namespace

// The definition is tested in each argument because the base is constructed before the body can
// check it. The argument after the command mode is 0 with an object to edit and 1 without one.
BLXStateCommand::BLXStateCommand(BLXCommandDefinition* iDefinition, const DRXISpecObject_var& iSpec)
    : DRXStStateCommand(iDefinition ? iDefinition->GetClassNameW().c_str() : "BLXStateCommand",
                        iDefinition && iDefinition->IsParallel() ? DRXCmdParallelBit : 0,
                        iDefinition ? iDefinition->GetCommandMode() : 0, iSpec ? 0 : 1, iSpec, 2),
      handler_(new BLXSelectionStateHandler()) {
  definition_ = iDefinition;
  if (!definition_)
    DRXFatalError("AssertionFailed:ipCmdDef != NULL", nullptr, nullptr, nullptr, kStateCommandSource, kAtNoDefinition);
  // Holds the definition for the life of the command; the destructor gives this reference back.
  definition_->AddRef();
  // The two variables are process-wide, so only the first live command sets them and only the last
  // one to go resets them. With two commands the count goes 0, 1, 2 and back, and the environment
  // is touched at 0 to 1 and at 1 to 0.
  if (gStateCommandCount == 0) {
    DRXPutEnv("DRXStR17SP3NewDBManager=1");
    DRXPutEnv("DRXStR18UpdateAnalysisV2=1");
  }
  ++gStateCommandCount;
}

BLXStateCommand::~BLXStateCommand() {
  if (definition_) definition_->Release();
  definition_ = nullptr;
  // Borrowed from the derived class, so it is cleared and not deleted, unlike handler_, which the
  // constructor allocates.
  basesAccess_ = nullptr;
  mainPanel_ = nullptr;  // left to delayed destruction
  delete handler_;
  handler_ = nullptr;
  // Null unless a simulated apply has asked for the notification, as it is created on first use.
  if (simulateApplyNotification_) simulateApplyNotification_->Release();
  if (--gStateCommandCount == 0) {
    DRXPutEnv("DRXStR17SP3NewDBManager=");
    DRXPutEnv("DRXStR18UpdateAnalysisV2=");
  }
}

int BLXStateCommand::GetLiveCount() {
  return gStateCommandCount;
}

// ---- bases ---------------------------------------------------------------------------

BLXDashboardBase* BLXStateCommand::Dashboard() const {
  // Like the six accessors below, returns null while no access object is attached, which is the
  // case before Configure. Callers therefore test the result each time.
  return basesAccess_ ? basesAccess_->GetDashboardBase() : nullptr;
}
BLXDisplayBase* BLXStateCommand::Display() const {
  return basesAccess_ ? basesAccess_->GetDisplayBase() : nullptr;
}
BLXFeatureBase* BLXStateCommand::Feature() const {
  return basesAccess_ ? basesAccess_->GetFeatureBase() : nullptr;
}
BLXManipulatorBase* BLXStateCommand::Manipulators() const {
  return basesAccess_ ? basesAccess_->GetManipulatorBase() : nullptr;
}
BLXPanelBase* BLXStateCommand::Panel() const {
  return basesAccess_ ? basesAccess_->GetPanelBase() : nullptr;
}
BLXParmBase* BLXStateCommand::Parm() const {
  return basesAccess_ ? basesAccess_->GetParmBase() : nullptr;
}
BLXSettingsBase* BLXStateCommand::Settings() const {
  return basesAccess_ ? basesAccess_->GetSettingsBase() : nullptr;
}

// ---- resources and identity ----------------------------------------------------------

DRXString BLXStateCommand::GetResourceFilename(int i) {
  return i <= 0 ? DRXString("BLXStateCommand") : DRXStStateCommand::GetResourceFilename(i - 1);
}
DRXString BLXStateCommand::GetResourceClass(int i) {
  return i <= 0 ? DRXString("BLXStateCommand") : DRXStStateCommand::GetResourceClass(i - 1);
}
int BLXStateCommand::IsOtherResourceFile(int i) {
  return i <= 0 ? 0 : DRXStStateCommand::IsOtherResourceFile(i - 1);
}

// Tests a single bit of the behaviour value; the constructor passes that bit when the definition
// is parallel.
bool BLXStateCommand::CommandIsInParallelMode() const {
  return (GetBehavior() & DRXCmdParallelBit) != 0;
}

// ---- main panel and graph ------------------------------------------------------------

void BLXStateCommand::Initialize() {
  // Keeps an existing panel, so a repeated call creates no second one. With a definition that has
  // no main panel the pointer stays null, and BuildGraph then skips its panel steps.
  if (mainPanel_) return;
  if (!definition_)
    mainPanel_ = new BLXMainPanelBase(this, "BLXStateCommandDefaultPanel", 0, true);
  else if (definition_->HasAMainPanel())
    mainPanel_ = new BLXMainPanelBase(this, definition_->GetPanelName().c_str(),
                                      definition_->GetInitialLayoutForMainPanel(), definition_->UseApplyForMainPanel());
}

void BLXStateCommand::BuildGraph() {
  // While this is set, UpdateCompleteManipulatorsAfterSelectionChange does nothing, so the
  // selection changes further down do not rebuild manipulators that this method creates itself.
  buildGraph_ = true;
  PreBuildGraph();
  if (Dashboard()) Dashboard()->Initialize(*this);
  Initialize();
  if (mainPanel_) {
    CreatePanel();
    if (Dashboard()) Dashboard()->Activate(definition_);
    if (Panel()) Panel()->Initialize();
    if (Parm()) Parm()->Initialize();
  }
  // The states must exist before the handler initializes them and before the parm base sets up its
  // callbacks.
  CreateSelectionStates();
  handler_->InitializeSelectionStates();
  if (Parm()) Parm()->InitializeCallbacks();
  // The handler calls back through these lambdas, which capture this command, so they must not be
  // called once it is destroyed.
  handler_->Initialize([this](DRXDialogAgent* a, void* d) { return SelectionFilter(a, d); },
                       [this](void* d) { return DoSelectionState(d); },
                       [this](void* d) { return UndoSelectionState(d); },
                       [this](void* d) { return RedoSelectionState(d); }, [this](void* d) { return UndoApplyBase(d); },
                       [this](void* d) { return RedoApplyBase(d); });
  if (DRXDiaAction* action = Action()) {
    // The apply action gets the same undo and redo methods as the handler, so both routes end in
    // GlobalUndoStep.
    action->SetUndoMethod([this](void* d) { return UndoApplyBase(d); });
    action->SetRedoMethod([this](void* d) { return RedoApplyBase(d); });
    SetApplyAction(action);
    // Gives up the reference obtained from Action() once SetApplyAction has received the action.
    action->Release();
  }
  if (Feature()) Feature()->Initialize();
  if (BLXManipulatorBase* m = Manipulators()) {
    m->CleanManipulators(kMaskBuild);
    m->CreateManipulators(kMaskBuild);
    m->UpdateManipulators(kMaskBuild);
  }
  // The host builds its part only now, when selection states, apply action and manipulators are in
  // place.
  DRXStStateCommand::BuildGraph();
  UpdateDialogBoxTitle();
  handler_->PrepareRefresh(-1);
  // The current state is remembered before it is left, so that it can be entered afresh. If there
  // was none, the command stays without a selection state.
  BLXSelectionState* current = handler_->GetCurrentSelectionState();
  handler_->ChangeToNoSelectionState();
  if (current) handler_->ChangeToSelectionState(current);
  buildGraph_ = false;
}

void BLXStateCommand::InitCommand() {
  BLXUtlCheckPerformanceAgent::MakeStartPoint(7);
  DRXStStateCommand::InitCommand();
  if (BLXSettingsBase* settings = Settings(); settings && definition_) {
    // The settings are initialized under the definition's special class name and loaded before
    // InitCommandCore, so a concrete command finds them loaded there.
    settings->Initialize(definition_->GetSpecialClassName());
    DRXStateCommand::LoadSettings(settings->GetSettings());
  }
  InitCommandCore();
  BLXUtlCheckPerformanceAgent::MakeStopPoint(7);
}

void BLXStateCommand::CleanCommand() {
  // Set before anything is taken down: CB and CBsync drop whatever arrives from here on, so no
  // callback reaches a base or facet that is being cleaned.
  cleaning_ = true;
  // The concrete command's hook runs while the panel and the bases are still uncleaned.
  CleanCommandCore();
  handler_->CleanCommand();
  if (Parm()) Parm()->CleanCommand();
  if (Panel()) Panel()->CleanCommand();
  if (mainPanel_) {
    // The panel is not deleted directly. Clearing the pointer makes a second CleanCommand skip
    // this step and lets Initialize see that there is no panel.
    mainPanel_->RequestDelayedDestruction();
    mainPanel_ = nullptr;
  }
  if (Manipulators()) Manipulators()->CleanCommand();
  if (Display()) Display()->CleanCommand();
  if (Dashboard()) Dashboard()->CleanCommand();
  DRXStStateCommand::CleanCommand();
}

void BLXStateCommand::RequestDelayedDestruction() {
  // Only a definition with command mode 3 is cleaned here, before the host is asked for the
  // destruction.
  if (definition_ && definition_->GetCommandMode() == 3) CleanCommand();
  DRXStStateCommand::RequestDelayedDestruction();
}

// ---- activation ----------------------------------------------------------------------

int BLXStateCommand::Activate(DRXCommand* iCmd, DRXNotification* iNotif) {
  BLXUtlCheckPerformanceAgent::MakeStartPoint(6);
  // Set first, because the sensitivity of manipulators and the notification in SimulateApply
  // depend on it.
  activity_ = Active;
  // The kind test makes the cast below valid. Post-processing needs an activation of type 1 and a
  // replace command that was launched; if it fails, an assertion is reported and the activation
  // goes on.
  if (iNotif && iNotif->IsAKindOf("DRXStateActivateNotification") &&
      static_cast<DRXStateActivateNotification*>(iNotif)->GetType() == 1 && Feature() &&
      Feature()->WasReplaceCommandLaunched()) {
    if (FAILED(Feature()->PostProcessReplaceOperation())) BLXSoftAssertion(kStateCommandSource, kAtPostProcessReplace);
  }
  // The host's result is kept and returned after the framework's own steps, none of which can
  // change it.
  const int result = DRXStStateCommand::Activate(iCmd, iNotif);
  if (Dashboard()) Dashboard()->Activate(definition_);
  ActivateCore(iCmd, iNotif);
  handler_->Activate();
  if (Feature()) Feature()->Activate();
  if (Manipulators()) Manipulators()->RefreshAllManipulators();
  BLXUtlCheckPerformanceAgent::MakeStopPoint(6);
  return result;
}

int BLXStateCommand::Desactivate(DRXCommand* iCmd, DRXNotification* iNotif) {
  BLXUtlCheckPerformanceAgent::MakeStartPoint(6);
  // Changed before the manipulators are refreshed, so a sensitivity query made during the refresh
  // already gets false outside parallel mode.
  activity_ = Deactivated;
  handler_->Desactivate();
  if (Feature()) Feature()->Desactivate(iNotif);
  DesactivateCore(iCmd, iNotif);
  if (Manipulators()) Manipulators()->RefreshAllManipulators();
  // The reverse of Activate: the framework's steps come first and the host's deactivation last.
  const int result = DRXStStateCommand::Desactivate(iCmd, iNotif);
  BLXUtlCheckPerformanceAgent::MakeStopPoint(6);
  return result;
}

int BLXStateCommand::Cancel(DRXCommand* iCmd, DRXNotification* iNotif) {
  // The feature base cancels before the host's Cancel runs.
  if (Feature()) Feature()->Cancel();
  return DRXStStateCommand::Cancel(iCmd, iNotif);
}

// ---- delegations ---------------------------------------------------------------------

DRXBaseUnknown* BLXStateCommand::GetGlobalUndo() {
  return Feature() ? Feature()->GetGlobalUndoObject() : nullptr;
}

bool BLXStateCommand::UpdateOKAction(void* iData) {
  if (Feature()) Feature()->UpdateOKAction(GiveMyFeature());
  return DRXStStateCommand::UpdateOKAction(iData);
}

bool BLXStateCommand::CancelAction(void* iData) {
  return WithPerformancePoints(5, [&] { return DRXStStateCommand::CancelAction(iData); });
}

void BLXStateCommand::SetAllDependentWidgets() {
  if (Panel()) Panel()->SetDependentWidgets();
}

void BLXStateCommand::SetAllDependentSelections() {
  // Without bases there is nothing to refresh. The states are enabled or disabled before the
  // feature base sets its dependent selections.
  if (!basesAccess_) return;
  handler_->RefreshEnabledDisabledModeOfStates();
  if (Feature()) Feature()->SetDependentSelections();
}

bool BLXStateCommand::ComputeOKSensitivity() {
  // Without a panel base the answer is false, which makes SetOKSensitivity disable OK and Apply
  // alike.
  return Panel() && Panel()->ComputeOKSensitivity();
}
bool BLXStateCommand::ComputeAPPLYSensitivity() {
  return Panel() && Panel()->ComputeAPPLYSensitivity();
}

void BLXStateCommand::UpdateCompleteDisplay() {
  if (Display()) Display()->LocalDisplay();
}

// This and the methods below pass the host's calls to the selection state handler, which holds the
// logic. No null test is needed, as handler_ exists from the constructor to the destructor.
int BLXStateCommand::IsTransitionOK(unsigned from, unsigned to) {
  return handler_->IsTransitionOKBase(from, to);
}
int BLXStateCommand::StateChanged(unsigned from, unsigned to) {
  return handler_->StateChangedBase(from, to);
}
int BLXStateCommand::StateChangedUndone(unsigned from, unsigned to) {
  return handler_->StateChangedUndoneBase(from, to);
}
int BLXStateCommand::StateChangedRedone(unsigned from, unsigned to) {
  return handler_->StateChangedRedoneBase(from, to);
}
bool BLXStateCommand::SelectionFilter(DRXDialogAgent* agent, void* data) {
  return handler_->SelectionFilterBase(agent, data);
}
bool BLXStateCommand::DoSelectionState(void* data) {
  return handler_->DoSelectionStateBase(data);
}
bool BLXStateCommand::UndoSelectionState(void* data) {
  return handler_->UndoSelectionStateBase(data);
}
bool BLXStateCommand::RedoSelectionState(void* data) {
  return handler_->RedoSelectionStateBase(data);
}

// ---- manipulators --------------------------------------------------------------------

void BLXStateCommand::UpdateManipulatorList() {
  // Without a manipulator base the list stays empty and is still handed over.
  std::vector<DRXBaseUnknown*> list;
  if (Manipulators()) Manipulators()->GetListOfAllManipulators(list);
  SetListOfManipulators(list);
}

HRESULT BLXStateCommand::UpdateManipulatorsVisibility() {
  if (!Manipulators() || !Manipulators()->GetManips()) return E_FAIL;
  Manipulators()->RefreshAllManipulators();
  return S_OK;
}

HRESULT BLXStateCommand::UpdateManipulatorsSensitivity() {
  return UpdateManipulatorsVisibility();
}

bool BLXStateCommand::GetGlobalManipulatorVisibility() {
  // Outside parallel mode manipulators are visible even when the command is deactivated; only
  // their sensitivity drops. In parallel mode exactly 2 counts as visible.
  if (!CommandIsInParallelMode()) return true;
  return GetRequiredManipulatorsVisibility() == 2;
}

bool BLXStateCommand::GetGlobalManipulatorSensitivity() {
  // In parallel mode the required value decides and activity_ is ignored. Otherwise the
  // manipulators are sensitive unless the command is deactivated.
  const int value = CommandIsInParallelMode()  ? GetRequiredManipulatorsSensitivity()
                    : activity_ == Deactivated ? DRXDlgInsensitive
                                               : DRXDlgSensitive;
  return value == DRXDlgSensitive;
}

void BLXStateCommand::UpdateCompleteManipulatorsAfterSelectionChange() {
  BLXManipulatorBase* m = Manipulators();
  // During BuildGraph the manipulators are created with mask 62, which includes the selection bit
  // 4, so the work here would be repeated.
  if (buildGraph_ || !m) return;
  m->CleanManipulators(kMaskSelection);
  m->CreateManipulators(kMaskSelection);
  m->UpdateManipulators(kMaskSelection);
}

// ---- designer actions ----------------------------------------------------------------

bool BLXStateCommand::DriveManipulator(int index, int action, double value, int detail) {
  BLXManipulatorBase* m = Manipulators();
  if (!m) return false;
  // Action 0 drags and uses both value and detail, 1 clicks and uses neither, 2 opens the context
  // menu and uses only detail. Any other number is refused with false.
  switch (action) {
    case 0:
      return m->Drag(index, value, detail);
    case 1:
      return m->Click(index);
    case 2:
      return m->ContextMenu(index, detail);
    default:
      return false;
  }
}

int BLXStateCommand::GetManipulatorCount() {
  BLXManipulatorHandler* handler = Manipulators() ? Manipulators()->GetManips() : nullptr;
  return handler ? static_cast<int>(handler->GetManipulators().size()) : 0;
}

bool BLXStateCommand::SetDashboardItem(int item, bool on) {
  BLXDashboard* dashboard = Dashboard() ? Dashboard()->GetDashboard() : nullptr;
  // Subscribers hear of the change only when the dashboard accepts it; a refused item returns
  // false and publishes nothing.
  if (!dashboard || !dashboard->SetItemState(item, on)) return false;
  DRXEventSubscriber::Publish(dashboard, "DashboardChanged", nullptr);
  return true;
}

// ---- apply, preview, OK --------------------------------------------------------------

bool BLXStateCommand::DoApplyAction(bool iRequest) {
  // False without a feature base. A failed apply does not end the method: manipulators, display
  // and selection state are still brought up to date below.
  const bool applied = Feature() && Feature()->ApplyAction(iRequest);
  if (!basesAccess_) return applied;
  // Settings are saved only for a requested apply that succeeded, not for one called with iRequest
  // false.
  if (applied && iRequest && Settings()) Settings()->SaveSettings(false);
  // OkAction sets this flag, so an apply made by OK leaves out the refresh of manipulators,
  // display and selection state.
  if (okPressed_) return applied;
  if (BLXManipulatorBase* m = Manipulators()) {
    // While dynamicModification_ is set the existing manipulators are kept and only updated.
    if (!dynamicModification_) m->CreateManipulators(kMaskApplied);
    m->UpdateManipulators(kMaskApplied);
  }
  if (Display()) Display()->LocalDisplay();
  handler_->ChangeToNoSelectionState();
  return applied;
}

bool BLXStateCommand::ApplyAction(void*) {
  return WithPerformancePoints(5, [&] { return DoApplyAction(true); });
}

bool BLXStateCommand::OkAction(void* iData) {
  // Must be set before ApplyAction, whose call to DoApplyAction reads it, and is reset before the
  // host's OkAction.
  okPressed_ = true;
  const bool applied = ApplyAction(iData);
  if (applied && Settings()) {
    DRXSettingRepository* repository = Settings()->GetSettings();
    // The command writes its settings into the repository first, since SaveRepository then stores
    // what the repository holds.
    SaveSettings(repository);
    Settings()->SaveRepository();
  }
  if (BLXFeatureBase* feature = Feature()) {
    // Called after a failed apply too; the argument tells the feature base which case it is.
    feature->OkAction(applied);
    if (feature->WasReplaceCommandLaunched()) {
      DRXDialogState* update = GetUpdateState();
      DRXStateCondition* condition =
          new DRXStateCondition(this, [this](void* d) { return IsReplaceNotCmdLaunched(d); });
      // A condition already on the update state is combined with the new one, so it keeps its
      // effect instead of being replaced.
      if (update && update->GetCondition()) {
        auto* both = new DRXStateCondition(5, update->GetCondition(), condition);
        condition->Release();  // the conjunction holds it now
        condition = both;
      }
      if (update) update->SetCondition(condition);
      condition->Release();  // the update state holds it, or nobody needs it
    }
  }
  okPressed_ = false;
  return DRXStStateCommand::OkAction(iData);
}

// True once the feature base reports a launched replace command, and false without a feature base.
// OkAction makes this a condition of the update state.
bool BLXStateCommand::IsReplaceNotCmdLaunched(void*) {
  return Feature() && Feature()->WasReplaceCommandLaunched();
}

bool BLXStateCommand::SimulateApply(bool iRequest, int iMode) {
  // Preview starts as 2 and the other modes as 0. The dashboard's own value replaces it only in
  // the dashboard mode with item 20, 21 or 22 on; with all three off m stays 0, which applies.
  int m = iMode == Preview ? 2 : 0;
  if (iMode == DecidedByDashboard && Dashboard() && Dashboard()->GetDashboard()) {
    const BLXDashboard* dashboard = Dashboard()->GetDashboard();
    bool on = false;
    for (int item : kDashboardApplyItems) on = on || BLXDashboardSupport::GetState(dashboard, item);
    if (on) m = dashboard->GetApplyModeValue();
  }
  // 0 always applies, 1 applies only on request, and other values preview. If item 21 is on and
  // the dashboard's value is 1, a call with iRequest true commits, and one with false falls
  // through to the preview.
  if (m == 0 || (m == 1 && iRequest)) {
    // A committed apply is one undoable step, as a press of Apply is.
    const bool result = iRequest ? RunTransaction([this] { return DoApplyAction(true); }) : DoApplyAction(false);
    // Sent after the transaction has ended, whether or not the apply succeeded, but only for a
    // requested apply on an active command with a main panel.
    if (mainPanel_ && iRequest && activity_ != Deactivated) SendNotification(this, GetSimulateApplyTransactionNotif());
    return result;
  }
  // The preview passes the data to the feature without ApplyAction, a transaction or a
  // notification, and returns true in every case.
  if (Feature()) Feature()->SetFeatureData();
  if (BLXManipulatorBase* manipulators = Manipulators()) {
    if (!dynamicModification_) manipulators->CreateManipulators(kMaskPreview);
    manipulators->UpdateManipulators(kMaskPreview);
  }
  if (Display()) Display()->LocalDisplay();
  return true;
}

DRXNotification* BLXStateCommand::GetSimulateApplyTransactionNotif() {
  // One object is created on first use and sent again each time. The command holds the reference
  // and releases it in the destructor, so callers must not release it.
  if (!simulateApplyNotification_) simulateApplyNotification_ = new BLXNotification_SimulateApply();
  return simulateApplyNotification_;
}

bool BLXStateCommand::SetOKSensitivity() {
  const bool ok = Panel() && Panel()->ComputeOKSensitivity();
  auto* panel = dynamic_cast<BLXMainPanelBase*>(mainPanel_);
  // The cast also gives null when there is no main panel. The computed state is then returned
  // without touching a button.
  if (!panel) return ok;
  const int okValue = ok ? DRXDlgSensitive : DRXDlgInsensitive;
  // The button is set only when its value differs, which avoids needless updates of the panel.
  if (panel->GetOKSensitivity() != okValue) panel->SetOKSensitivity(okValue);
  // Apply can be sensitive only when OK is: with ok false its own computation is not even called.
  const bool apply = ok && Panel() && Panel()->ComputeAPPLYSensitivity();
  const int applyValue = apply ? DRXDlgSensitive : DRXDlgInsensitive;
  if (panel->GetApplySensitivity() != applyValue) panel->SetApplySensitivity(applyValue);
  return ok;
}

void BLXStateCommand::RefreshAll() {
  // Does nothing unless pcsRefresh_ is set and the bases are attached.
  if (!pcsRefresh_ || !basesAccess_) return;
  if (Feature()) Feature()->Refresh();
  if (Display()) Display()->LocalDisplay();
}

// ---- feature ---------------------------------------------------------------------------

int BLXStateCommand::CreateMyFeature() {
  // Mode 1 creates: the feature is made and set before the checks run on it, and the result of
  // SetMyFeature is returned. Any other mode edits an existing feature and returns 0.
  if (GetMode() == 1) {
    DRXBaseUnknown_var handle;
    CreateFeature(handle);
    const int result = SetMyFeature(handle);
    CheckObjectInCreationModeWithSubCmds();
    return result;
  }
  const DRXBaseUnknown_var& feature = GiveMyFeature();
  if (DRXIGSMMultiSelAccess_var element = feature.get(); element && definition_) {
    // Starts as a failure, so a missing key, servant or interface is reported just like a failed
    // call. The report does not stop the edition.
    HRESULT rc = E_FAIL;
    const GUID* key = definition_->GetRelatedFeatureKey();
    BLXIFeatureFactoryServant_var servant;
    if (SUCCEEDED(definition_->GetRelatedFactoryServant(servant)) && key && servant) {
      DRX_var<BLXIFeatureFactoryServant> typed = servant.get();
      rc = typed ? typed->AddToMultiSelection(feature.get(), *key) : E_FAIL;
    }
    if (FAILED(rc)) BLXSoftAssertion(kStateCommandSource, kAtMultiSelEdit);
  }
  // A Cancel puts back what the edition checks change too.
  if (Feature()) Feature()->KeepStartState();
  CheckObjectInEditionModeWithSubCmds();
  return 0;
}

bool BLXStateCommand::GlobalUndoStep(bool undo) {
  BLXUtlCheckPerformanceAgent::MakeStartPoint(8);
  HRESULT rc = E_FAIL;
  // The feature data must be obtained first. If that fails, or there is no feature base, no step
  // is made and the result is false.
  if (Feature()) rc = Feature()->GetFeatureData();
  if (SUCCEEDED(rc)) {
    // A feature without this interface is left alone, and the method still returns true because
    // only rc counts.
    if (BLXIGlobalUndo_var global = GiveMyFeature().get()) {
      if (undo)
        global->Undo();
      else
        global->Redo();
    }
  }
  BLXUtlCheckPerformanceAgent::MakeStopPoint(8);
  return SUCCEEDED(rc);
}

bool BLXStateCommand::UndoApplyBase(void*) {
  return GlobalUndoStep(true);
}
bool BLXStateCommand::RedoApplyBase(void*) {
  return GlobalUndoStep(false);
}

// ---- callbacks -----------------------------------------------------------------------

BLXCallBackData* BLXStateCommand::AddNotificationCB(BLXCallBackData* record, DRXCommand* sender,
                                                    const char* notification) {
  // RemoveCB reads this flag to choose the matching way to unregister. The record itself travels
  // as the callback's data, so it must live as long as the registration.
  record->eventSubscription = false;
  record->registrationId = AddAnalyseNotificationCB(
      sender, notification,
      [this](DRXCommand* s, DRXNotification* n, void* d) { CB(s, n, static_cast<BLXCallBackData*>(d)); }, record);
  return record;
}

BLXCallBackData* BLXStateCommand::AddEventCB(BLXCallBackData* record, DRXBaseUnknown* publisher, const char* event) {
  record->eventSubscription = true;
  // Stored at registration because RemoveCallback needs the publisher again. For notifications the
  // sender is filled in by CB on each call.
  record->sender = publisher;
  record->registrationId = AddCallback(
      publisher, event,
      [this](const char* e, DRXBaseUnknown* p, DRXNotification* n, void* d, int) {
        CBsync(e, p, n, static_cast<BLXCallBackData*>(d));
      },
      record);
  return record;
}

BLXCallBackData* BLXStateCommand::AddCB(BLXCommonBase* base, int id, DRXCommand* sender, const char* notification,
                                        void* data) {
  // Each AddCB variant fills just one of the first three pointers, and that pointer decides where
  // CB delivers. The caller gets the record and ends it with RemoveCB.
  auto* record = new BLXCallBackData{base, nullptr, nullptr, id, 0, data};
  return AddNotificationCB(record, sender, notification);
}

BLXCallBackData* BLXStateCommand::AddCB(BLXCommonBase* base, int id, DRXBaseUnknown* publisher, const char* event,
                                        void* data) {
  auto* record = new BLXCallBackData{base, nullptr, nullptr, id, 0, data};
  return AddEventCB(record, publisher, event);
}

BLXCallBackData* BLXStateCommand::AddCBFacet(BLXUIFacet* facet, int id, DRXCommand* sender, const char* notification,
                                             void* data) {
  auto* record = new BLXCallBackData{nullptr, facet, nullptr, id, 0, data};
  return AddNotificationCB(record, sender, notification);
}

BLXCallBackData* BLXStateCommand::AddCBFacet(BLXUIFacet* facet, int id, DRXBaseUnknown* publisher, const char* event,
                                             void* data) {
  auto* record = new BLXCallBackData{nullptr, facet, nullptr, id, 0, data};
  return AddEventCB(record, publisher, event);
}

BLXCallBackData* BLXStateCommand::AddCBSelectorWidget(BLXSelectorWidget* widget, int id, DRXCommand* sender,
                                                      const char* notification, void* data) {
  auto* record = new BLXCallBackData{nullptr, nullptr, widget, id, 0, data};
  return AddNotificationCB(record, sender, notification);
}

void BLXStateCommand::CB(DRXCommand* sender, DRXNotification* notification, BLXCallBackData* record) {
  // Drops calls that arrive once CleanCommand has begun.
  if (cleaning_ || !record) return;
  record->sender = sender;
  record->lastNotification = notification;
  // The first pointer that is set receives the record, which is not read again after that call.
  if (record->commonBase)
    record->commonBase->RunCB(record);
  else if (record->facet)
    record->facet->RunCB(record);
  else if (record->selectorWidget)
    record->selectorWidget->SelectorCB(record);
}

void BLXStateCommand::CBsync(const char* event, DRXBaseUnknown*, DRXNotification* notification,
                             BLXCallBackData* record) {
  if (cleaning_ || !record) return;
  record->lastEvent = event;
  record->lastNotification = notification;
  // There is no selector widget branch, because AddCBSelectorWidget registers notifications only
  // and these arrive in CB.
  if (record->commonBase)
    record->commonBase->RunCB(record);
  else if (record->facet)
    record->facet->RunCB(record);
}

void BLXStateCommand::RemoveCB(BLXCallBackData*& ioData) {
  if (!ioData) return;
  // An id of 0 means there is no registration to undo, so the record is just deleted. Otherwise it
  // is unregistered first, so that no callback can arrive with a deleted record.
  if (ioData->registrationId != 0) {
    if (ioData->eventSubscription)
      RemoveCallback(ioData->sender, ioData->registrationId);
    else
      RemoveAnalyseNotificationCB(ioData->registrationId);
  }
  delete ioData;
  // Clears the caller's pointer, which turns a second call with it into a no-op.
  ioData = nullptr;
}
