// Selection states and their handler.
#include "BLXSelectionStateHandler.h"

#include <algorithm>

#include "BLXIGSMMultiSel.h"
#include "BLXUITrace.h"

// A null name becomes an empty string, because building a std::string from a null pointer is
// undefined. The component pointer is stored as given, so the GUID behind it must outlive the
// state.
BLXSelectionState::BLXSelectionState(const char* name, int set, const GUID* component, int widgetId)
    : name_(name ? name : ""), set_(set), component_(component), widgetId_(widgetId) {}

// The states are owned here, so pointers handed out by CreateSelectionState and FindSelectionState
// end with the handler. The dialog states they point to belong to the host command and are not
// deleted.
BLXSelectionStateHandler::~BLXSelectionStateHandler() {
  for (BLXSelectionState* state : states_) delete state;
}

// Only the record is made here. The dialog state and agent come from InitializeSelectionStates, so
// a state created after that call stays out of the dialog until it runs again.
BLXSelectionState* BLXSelectionStateHandler::CreateSelectionState(const char* name, int set, const GUID* component,
                                                                  int widgetId) {
  auto* state = new BLXSelectionState(name, set, component, widgetId);
  states_.push_back(state);
  return state;
}

BLXSelectionState* BLXSelectionStateHandler::CreateSelectionStateWithSupport(
    BLXSubCommand* subCommand, int uiSet, int arg3, int set, const GUID* component, bool arg6, DRXDialog* panel,
    DRXDialog* secondPanel, int widget, int arg10, int arg11, int arg12, int arg13, int arg14, DRXUnicodeString* title,
    bool arg16, BLXIStateCommandAccess* supportOwner, int supportSet, int supportUISet, const GUID* supportComponent,
    bool arg21, DRXDialog* supportPanel, int supportWidget, DRXUnicodeString* supportTitle, bool arg25) {
  // The arguments are recorded before anything can fail, so a call that answers null still appears
  // in GetSupportStateArgs.
  supportArgs_.push_back({subCommand, uiSet,        arg3,          set,          component,
                          arg6,       panel,        secondPanel,   widget,       arg10,
                          arg11,      arg12,        arg13,         arg14,        title,
                          arg16,      supportOwner, supportSet,    supportUISet, supportComponent,
                          arg21,      supportPanel, supportWidget, supportTitle, arg25});
  // Ownership of both titles passes to the handler even when the answer is null, so the caller
  // must not delete them. The recorded pointers stay valid as long as the handler lives.
  if (title) titles_.emplace_back(title);
  if (supportTitle) titles_.emplace_back(supportTitle);
  auto* curvePanel = dynamic_cast<BLXSubPanel*>(panel);
  auto* supportSubPanel = dynamic_cast<BLXSubPanel*>(supportPanel);
  DRXDialog* curveWidget = curvePanel ? curvePanel->GetWidget(widget) : nullptr;
  DRXDialog* supportSelector = supportSubPanel ? supportSubPanel->GetWidget(supportWidget) : nullptr;
  // Both selectors are looked up before either state is created, so a missing widget, or a panel
  // that is not a BLXSubPanel, never leaves a curve state without its support state.
  if (!curveWidget || !supportSelector) return nullptr;
  BLXSelectionState* curve = CreateSelectionState(curveWidget->GetName().c_str(), set, component, widget);
  curve->subCommand_ = subCommand;
  curve->uiSet_ = uiSet;
  BLXSelectionState* support =
      CreateSelectionState(supportSelector->GetName().c_str(), supportSet, supportComponent, supportWidget);
  // The support state keeps its null sub-command, which marks it as owned by the command:
  // WriteSelection then asks no sub-command to accept its objects.
  support->uiSet_ = supportUISet;
  return curve;
}

BLXSelectionState* BLXSelectionStateHandler::FindSelectionState(const char* name) const {
  // The null test comes first because comparing a std::string with a null pointer is undefined.
  // When names repeat, the state created first wins.
  for (BLXSelectionState* state : states_)
    if (name && state->GetName() == name) return state;
  return nullptr;
}

void BLXSelectionStateHandler::InitializeSelectionStates() {
  Trace("InitializeSelectionStates");
  DRXStateCommand* host = GetStateCommand() ? GetStateCommand()->GetHostCommand() : nullptr;
  if (!host) return;
  if (!noSelection_) noSelection_ = host->AddDialogState("BLXNoSelectionState");
  for (BLXSelectionState* state : states_) {
    // States that already have a dialog state are skipped, so a repeated call builds only those
    // added since and keeps existing agents.
    if (state->state_) continue;
    state->menuItems_ = DRXRawCollint();
    GetStateCommand()->ConfigureSelectionStateContextMenu(state, state->menuItems_);
    state->state_ = host->AddDialogState(state->GetName().c_str());
    state->agent_ = DRXAdopt(new DRXDialogAgent(state->GetName().c_str()));
    state->state_->AddDialogAgent(state->agent_.get());
  }
}

// Must run after InitializeSelectionStates, since states without a dialog state are passed over.
// The callbacks are stored before the host is checked, so they are kept even without a host.
void BLXSelectionStateHandler::Initialize(Filter filter, Method doState, Method undoState, Method redoState,
                                          Method undoApply, Method redoApply) {
  Trace("Initialize");
  filter_ = std::move(filter);
  undoApply_ = std::move(undoApply);
  redoApply_ = std::move(redoApply);
  DRXStateCommand* host = GetStateCommand() ? GetStateCommand()->GetHostCommand() : nullptr;
  if (!host) return;
  for (BLXSelectionState* state : states_) {
    if (!state->state_) continue;
    state->agent_->SetFilter(filter_);
    DRX_var<DRXDiaAction> action = DRXAdopt(host->Action(doState, undoState, redoState, state));
    // The transition leads from the state back to itself, so one pick follows another without
    // leaving it. The state travels as the action's data and comes back as the void pointer of the
    // do, undo and redo methods.
    host->AddTransition(state->state_, state->state_, state->agent_.get(), nullptr, action.get());
  }
}

void BLXSelectionStateHandler::PrepareRefresh(int state) {
  Trace("PrepareRefresh(" + std::to_string(state) + ")");
}

BLXSelectionState* BLXSelectionStateHandler::GetCurrentSelectionState() const {
  DRXStateCommand* host = GetStateCommand() ? GetStateCommand()->GetHostCommand() : nullptr;
  if (!host) return nullptr;
  // The first test keeps a state that has no dialog state yet from matching a host whose current
  // state is null.
  for (BLXSelectionState* state : states_)
    if (state->state_ && state->state_ == host->GetCurrentState()) return state;
  return nullptr;
}

void BLXSelectionStateHandler::ChangeToNoSelectionState() {
  Trace("ChangeToNoSelectionState");
  DRXStateCommand* host = GetStateCommand() ? GetStateCommand()->GetHostCommand() : nullptr;
  if (host && noSelection_) host->SetCurrentState(noSelection_);
}

void BLXSelectionStateHandler::ChangeToSelectionState(BLXSelectionState* state) {
  Trace("ChangeToSelectionState(" + (state ? state->GetName() : std::string()) + ")");
  DRXStateCommand* host = GetStateCommand() ? GetStateCommand()->GetHostCommand() : nullptr;
  if (!host || !state || !state->state_) return;
  // The list is read back from the feature on entry.
  DRXBaseUnknown* feature = GetFeature();
  // If the feature has no BLXISelection or the read fails, the list already held is kept and the
  // state is entered all the same.
  if (DRX_var<BLXISelection> selection = feature; selection) {
    BLXListOfSpecObj objects;
    if (SUCCEEDED(selection->GetSelectionSet(state->GetSelectionSet(), objects, state->GetComponent())))
      state->objects_ = objects;
  }
  host->SetCurrentState(state->state_);
}

void BLXSelectionStateHandler::Activate() {
  Trace("Activate");
}
void BLXSelectionStateHandler::Desactivate() {
  Trace("Desactivate");
}
void BLXSelectionStateHandler::RefreshEnabledDisabledModeOfStates() {
  Trace("RefreshEnabledDisabledModeOfStates");
}

void BLXSelectionStateHandler::CleanCommand() {
  BLXCommonBase::CleanCommand();
  // Clearing the agents' filter stops them from calling back into the command after cleaning. The
  // states and their lists remain.
  for (BLXSelectionState* state : states_)
    if (state->agent_) state->agent_->SetFilter(nullptr);
}

// The agent identifies the state, and an agent of no state is refused. One refusing facet is
// enough to reject the value. The value must have been passed as a DRXBaseUnknown pointer, because
// the cast from void checks nothing.
bool BLXSelectionStateHandler::SelectionFilterBase(DRXDialogAgent* agent, void* value) {
  for (BLXSelectionState* state : states_) {
    if (state->GetAgent() != agent) continue;
    if (!state->IsEnabled() || !value) return false;
    auto* object = static_cast<DRXBaseUnknown*>(value);
    for (BLXUIFacet* facet : AllFacets())
      if (!facet->AcceptSelectionCore(state->GetSelectionSet(), state->GetComponent(), object, state->GetObjects()))
        return false;
    return true;
  }
  return false;
}

// Common path of do, undo and redo. The owning sub-command is asked first, then the feature is
// written, and only then does the state's list change, so a false answer leaves that list as it
// was. Without a BLXISelection the list is still kept in the state. Facets and manipulators come
// last, when feature and list agree.
bool BLXSelectionStateHandler::WriteSelection(BLXSelectionState* state, const BLXListOfSpecObj& objects) {
  DRXBaseUnknown* feature = GetFeature();
  DRX_var<BLXISelection> selection = feature;
  state->refusal_.clear();
  if (state->subCommand_ && !state->subCommand_->AcceptSelection(state->GetSelectionSet(), objects, state->refusal_)) {
    if (state->refusal_.empty()) state->refusal_ = "refused";
    return false;
  }
  // A failure here leaves the refusal text empty, so that text tells a sub-command's refusal from
  // a failed write.
  if (selection && FAILED(selection->SetSelectionSet(state->GetSelectionSet(), objects, state->GetComponent())))
    return false;
  state->objects_ = objects;
  for (BLXUIFacet* facet : AllFacets()) facet->SetFeatureSelectionCore(state->GetSelectionSet(), objects);
  if (GetStateCommand()) GetStateCommand()->UpdateCompleteManipulatorsAfterSelectionChange();
  return true;
}

// Toggles the picked object. With the list {A, B}, picking B writes {A}, while picking C writes
// {A, B, C}.
bool BLXSelectionStateHandler::DoSelectionStateBase(void* data) {
  auto* state = static_cast<BLXSelectionState*>(data);
  if (!state || !state->GetAgent() || !state->GetAgent()->GetValue()) return false;
  Trace("DoSelectionState(" + state->GetName() + ")");
  DRXBaseUnknown* value = state->GetAgent()->GetValue();
  BLXListOfSpecObj objects = state->objects_;
  // IsEqual is used instead of comparing pointers, and empty entries are skipped before the call.
  auto it =
      std::find_if(objects.begin(), objects.end(), [&](const DRXBaseUnknown_var& o) { return o && o->IsEqual(value); });
  if (it != objects.end())
    objects.erase(it);
  else
    objects.emplace_back(value);
  // The old list is copied first because WriteSelection replaces it. It reaches the undo stack
  // only after a successful write, so a refused pick leaves both stacks untouched.
  BLXListOfSpecObj previous = state->objects_;
  if (!WriteSelection(state, objects)) return false;
  state->undo_.push_back(std::move(previous));
  state->redo_.clear();
  return true;
}

// Each undo entry is a whole list, not a single change. After picking A and then B the stack holds
// {} and {A}; undoing writes {A} and puts {A, B} on the redo stack.
bool BLXSelectionStateHandler::UndoSelectionStateBase(void* data) {
  auto* state = static_cast<BLXSelectionState*>(data);
  if (!state || state->undo_.empty()) return false;
  Trace("UndoSelectionState(" + state->GetName() + ")");
  BLXListOfSpecObj previous = std::move(state->undo_.back());
  state->undo_.pop_back();
  // The current list must be saved before WriteSelection overwrites it.
  state->redo_.push_back(state->objects_);
  return WriteSelection(state, previous);
}

// Mirror of the undo. A new successful pick clears the redo stack, so redo works only directly
// after undos.
bool BLXSelectionStateHandler::RedoSelectionStateBase(void* data) {
  auto* state = static_cast<BLXSelectionState*>(data);
  if (!state || state->redo_.empty()) return false;
  Trace("RedoSelectionState(" + state->GetName() + ")");
  BLXListOfSpecObj next = std::move(state->redo_.back());
  state->redo_.pop_back();
  state->undo_.push_back(state->objects_);
  return WriteSelection(state, next);
}

// Answers 1 for every pair of states, so no transition is held back here.
int BLXSelectionStateHandler::IsTransitionOKBase(unsigned, unsigned) {
  return 1;
}
int BLXSelectionStateHandler::StateChangedBase(unsigned from, unsigned to) {
  Trace("StateChanged(" + std::to_string(from) + "," + std::to_string(to) + ")");
  return 0;
}
int BLXSelectionStateHandler::StateChangedUndoneBase(unsigned, unsigned) {
  return 0;
}
int BLXSelectionStateHandler::StateChangedRedoneBase(unsigned, unsigned) {
  return 0;
}
