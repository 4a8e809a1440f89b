// The host's state commands: conditions, actions, agents, states, the graph
// and the driver's entries.
#include "DRXStateCommand.h"

#include <utility>

#include "DRXAllocation.h"

// Runs a command as a graph of states. A value given to an agent of the current state picks a
// transition, whose condition and action decide whether the state changes; each change is recorded
// so that it can be undone and redone. Apply and OK instead run as transactions, bounded by model
// snapshots and pushed to the command engine. Settle takes the snapshot from which the next
// transaction starts, so it has to follow each change that must not count as part of that
// transaction.
DRX_IMPLEMENT_CLASS(DRXStateCondition, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(DRXDiaAction, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(DRXDialogAgent, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(DRXDialogState, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(DRXStateCommand, DRXCommand)
DRX_IMPLEMENT_CLASS(DRXStStateCommand, DRXStateCommand)

// ---- conditions, actions, agents, states ----------------------------------------

DRXStateCondition::DRXStateCondition(DRXStateCommand*, Method method, void* data)
    : method_(std::move(method)), data_(data) {}

DRXStateCondition::DRXStateCondition(int type, DRXStateCondition* first, DRXStateCondition* second)
    : type_(type), first_(first), second_(second) {
  if (first_) first_->AddRef();
  if (second_) second_->AddRef();
}

DRXStateCondition::~DRXStateCondition() {
  if (first_) first_->Release();
  if (second_) second_->Release();
}

bool DRXStateCondition::Evaluate() {
  // Type 5 requires both operands and treats a missing one as true. The second is not evaluated
  // once the first has failed.
  if (type_ == 5) return (!first_ || first_->Evaluate()) && (!second_ || second_->Evaluate());
  // A condition without a method holds.
  return method_ ? method_(data_) : true;
}

DRXDiaAction::DRXDiaAction(Method doMethod, Method undoMethod, Method redoMethod, void* data)
    : do_(std::move(doMethod)), undo_(std::move(undoMethod)), redo_(std::move(redoMethod)), data_(data) {}

DRXDialogAgent::DRXDialogAgent(const char* name) : name_(name) {}

// A refused value leaves the one accepted earlier in place.
bool DRXDialogAgent::Accept(DRXBaseUnknown* value) {
  if (!value) return false;
  if (filter_ && !filter_(this, value)) return false;
  value_ = value;
  return true;
}

DRXDialogState::DRXDialogState(const char* name) : name_(name) {}

DRXDialogState::~DRXDialogState() {
  for (DRXDialogAgent* agent : agents_) agent->Release();
  if (condition_) condition_->Release();
}

void DRXDialogState::AddDialogAgent(DRXDialogAgent* agent) {
  if (!agent) return;
  agent->AddRef();
  agents_.push_back(agent);
}

// The new condition gets its reference before the old one loses its own, so setting the same
// condition again cannot destroy it.
void DRXDialogState::SetCondition(DRXStateCondition* condition) {
  if (condition) condition->AddRef();
  if (condition_) condition_->Release();
  condition_ = condition;
}

// ---- state command ---------------------------------------------------------------

DRXStateCommand::DRXStateCommand(const char* name, std::uint64_t behavior, int mode, int creationFlag,
                                 const DRXBaseUnknown_var& spec, int version)
    : DRXCommand(name, behavior, mode), creation_(creationFlag == 1), version_(version), spec_(spec) {
  // With creation flag 1, feature_ stays empty until SetMyFeature; with another flag the command
  // works on the given object from the start.
  if (!creation_) feature_ = spec;
}

DRXStateCommand::~DRXStateCommand() {
  // Gives back just what AddTransition took, the condition and the action. The agent pointer of a
  // transition carries no reference.
  for (Transition& t : transitions_) {
    if (t.condition) t.condition->Release();
    if (t.action) t.action->Release();
  }
  if (applyAction_) applyAction_->Release();
  for (DRXDialogState* state : states_) state->Release();
}

DRXDialogState* DRXStateCommand::AddDialogState(const char* name) {
  auto* state = new DRXDialogState(name);
  states_.push_back(state);
  // The first state added this way becomes the starting state.
  if (!current_) current_ = state;
  return state;
}

// The order of calls matters: GiveValue takes the first transition that fits. The agent is stored
// without a reference and serves there for comparison.
void DRXStateCommand::AddTransition(DRXDialogState* from, DRXDialogState* to, DRXDialogAgent* agent,
                                    DRXStateCondition* condition, DRXDiaAction* action) {
  if (!from || !to) return;
  if (condition) condition->AddRef();
  if (action) action->AddRef();
  transitions_.push_back({from, to, agent, condition, action});
}

DRXDialogState* DRXStateCommand::FindState(const char* name) const {
  for (DRXDialogState* state : states_)
    if (state->GetName() == name) return state;
  return nullptr;
}

DRXDiaAction* DRXStateCommand::Action(DRXDiaAction::Method doMethod, DRXDiaAction::Method undoMethod,
                                      DRXDiaAction::Method redoMethod, void* data) {
  return DRXNew<DRXDiaAction>(std::move(doMethod), std::move(undoMethod), std::move(redoMethod), data);
}

// Takes the new reference before dropping the old, as SetCondition does. Transactions already
// pushed keep the action they were made with.
void DRXStateCommand::SetApplyAction(DRXDiaAction* action) {
  if (action) action->AddRef();
  if (applyAction_) applyAction_->Release();
  applyAction_ = action;
}

void DRXStateCommand::Start() {
  BuildGraph();
  Settle();
}

void DRXStateCommand::ModelStepped() {
  Settle();
}

// Without a model the snapshot is null. settledBy_ remembers which model it came from, so that
// RunTransaction does not use it for another one.
void DRXStateCommand::Settle() {
  settledBy_ = DRXCommandEngine::GetModelUndo();
  settled_ = settledBy_ ? settledBy_->Capture() : nullptr;
}

// Puts the update state straight into states_ instead of through AddDialogState, so it does not
// become the starting state. It still takes an index: if this runs first, the update state is 0
// and the first state added later is 1. A second call reuses the state but calls CreateMyFeature
// again.
void DRXStateCommand::PreBuildGraph() {
  if (!updateState_) {
    updateState_ = new DRXDialogState("DRXUpdateState");
    states_.push_back(updateState_);
  }
  CreateMyFeature();
}

void DRXStateCommand::BuildGraph() {}

void DRXStateCommand::CleanCommand() {
  cleaned_ = true;
}

// The flag keeps the cleanup from running again when CleanCommand was already called.
void DRXStateCommand::BeforeDestruction() {
  if (!cleaned_) CleanCommand();
}

bool DRXStateCommand::OkAction(void*) {
  return true;
}
bool DRXStateCommand::ApplyAction(void*) {
  return true;
}
bool DRXStateCommand::CancelAction(void*) {
  return true;
}
bool DRXStateCommand::UpdateOKAction(void*) {
  return true;
}
int DRXStateCommand::IsTransitionOK(unsigned, unsigned) {
  return 1;
}
int DRXStateCommand::StateChanged(unsigned, unsigned) {
  return 0;
}
int DRXStateCommand::StateChangedUndone(unsigned, unsigned) {
  return 0;
}
int DRXStateCommand::StateChangedRedone(unsigned, unsigned) {
  return 0;
}

// Stores the feature even when it is null; -1 then reports that the command has none.
int DRXStateCommand::SetMyFeature(const DRXBaseUnknown_var& feature) {
  feature_ = feature;
  return feature ? 0 : -1;
}

void DRXStateCommand::LoadSettings(DRXSettingRepository* repository) {
  loaded_ = repository;
}
void DRXStateCommand::SaveSettings(DRXSettingRepository*) {
  ++saves_;
}

// The index is the position in states_, so it follows the order of creation. An unknown state
// gives the largest unsigned value.
unsigned DRXStateCommand::StateIndex(DRXDialogState* state) const {
  for (unsigned i = 0; i < states_.size(); ++i)
    if (states_[i] == state) return i;
  return static_cast<unsigned>(-1);
}

// On success the end snapshot also becomes the start of the next transaction. On failure settled_
// stays as it was, so the next successful step also covers what the failed one wrote.
bool DRXStateCommand::RunTransaction(const std::function<bool()>& body) {
  DRXIModelUndo* model = DRXCommandEngine::GetModelUndo();
  // The step starts where the last one left the model: previews written since
  // (a typed value, a dragged arrow) belong to this step.
  std::shared_ptr<void> before = settled_ && settledBy_ == model ? settled_ : model ? model->Capture() : nullptr;
  const bool ok = body();
  // A step that fails records nothing; what it wrote stays, as the designer
  // typed it, until a later step or Cancel.
  if (!ok) return false;
  std::shared_ptr<void> after = model ? model->Capture() : nullptr;
  settled_ = after;
  settledBy_ = model;
  // The lambdas copy this handle and so hold the action themselves; undo and redo keep working
  // after SetApplyAction replaces it or the command is destroyed.
  DRXDiaAction_var action(applyAction_);
  std::function<bool()> undo, redo;
  if (action) {
    undo = [action] { return action->Undo(); };
    redo = [action] { return action->Redo(); };
  }
  DRXCommandEngine::PushTransaction(this, std::move(before), std::move(after), std::move(undo), std::move(redo));
  // A new transaction ends the line of state changes that could be redone.
  undone_.clear();
  return true;
}

bool DRXStateCommand::PressApply() {
  return RunTransaction([this] { return ApplyAction(nullptr); });
}

bool DRXStateCommand::PressOK() {
  const bool ok = RunTransaction([this] { return OkAction(nullptr); });
  DRXStateCondition* condition = updateState_ ? updateState_->GetCondition() : nullptr;
  // If the update state's condition holds, the command moves there and stays active; otherwise it
  // ends.
  if (condition && condition->Evaluate()) {
    current_ = updateState_;
    waiting_ = true;
  } else {
    DRXCommandEngine::EndCommand(this);
  }
  return ok;
}

void DRXStateCommand::PressCancel() {
  CancelAction(nullptr);
  Cancel(this, nullptr);
  DRXCommandEngine::EndCommand(this);
}

bool DRXStateCommand::GiveValue(const char* agentName, DRXBaseUnknown* value) {
  if (!current_ || !agentName) return false;
  DRXDialogAgent* agent = nullptr;
  // The loop does not stop at a match, so among agents of the same name the last one is used.
  for (DRXDialogAgent* a : current_->GetAgents())
    if (a->GetName() == agentName) agent = a;
  if (!agent || !agent->Accept(value)) return false;
  for (int i = 0; i < static_cast<int>(transitions_.size()); ++i) {
    Transition& t = transitions_[i];
    // A transition that does not fit, or whose condition or IsTransitionOK refuses, passes the
    // turn to the next one. A failed action ends the search instead.
    if (t.from != current_ || t.agent != agent) continue;
    if (t.condition && !t.condition->Evaluate()) continue;
    const unsigned from = StateIndex(t.from), to = StateIndex(t.to);
    if (!IsTransitionOK(from, to)) continue;
    if (t.action && !t.action->Do()) break;  // a failed action leaves the state as it was
    current_ = t.to;
    // Stores the undo count with the step, which lets StepStateChange place it among the engine's
    // transactions.
    done_.push_back({i, DRXCommandEngine::GetUndoCount()});
    undone_.clear();
    StateChanged(from, to);
    agent->InitializeAcquisition();
    // Snapshots after the action and StateChanged, so that their changes to the model stay out of
    // the next transaction.
    Settle();
    return true;
  }
  // Resets the agent although no transition was taken, so it is ready for another value.
  agent->InitializeAcquisition();
  return false;
}

// Undo moves the last step from done_ to undone_, and redo moves it back. A step recorded at undo
// count 2 is refused while the count is 3 and can go once the count is 2 again.
bool DRXStateCommand::StepStateChange(bool undo) {
  std::vector<Step>& from = undo ? done_ : undone_;
  std::vector<Step>& to = undo ? undone_ : done_;
  // A transaction made after the step (and not undone) comes first.
  if (from.empty() || from.back().transactions != DRXCommandEngine::GetUndoCount()) return false;
  const Step step = from.back();
  from.pop_back();
  Transition& t = transitions_[step.transition];
  if (t.action) undo ? t.action->Undo() : t.action->Redo();
  current_ = undo ? t.from : t.to;
  // The step keeps its undo count, so the opposite move is tested against the same number.
  to.push_back(step);
  if (undo)
    StateChangedUndone(StateIndex(t.from), StateIndex(t.to));
  else
    StateChangedRedone(StateIndex(t.from), StateIndex(t.to));
  Settle();
  return true;
}

bool DRXStateCommand::UndoStateChange() {
  return StepStateChange(true);
}
bool DRXStateCommand::RedoStateChange() {
  return StepStateChange(false);
}

// Answers 1 for an OK notification whatever PressOK returns, and 0 for other notifications or
// null.
int DRXStateCommand::ReceiveNotification(DRXCommand*, DRXNotification* notification) {
  if (!notification || !notification->IsAKindOf("DRXDiaOKNotification")) return 0;
  PressOK();
  return 1;
}

namespace {
// One slot for the whole process, created on first use and shared by all commands.
DRXBaseUnknown_var& HostCurrentFeature() {
  static DRXBaseUnknown_var feature;
  return feature;
}
}  // namespace

void DRXMMUIStateCommand::SetCurrentFeature(const DRXBaseUnknown_var& feature) {
  HostCurrentFeature() = feature;
}
// Returns the bare pointer without adding a reference; a caller that keeps it beyond the next
// SetCurrentFeature needs its own.
DRXBaseUnknown* DRXMMUIStateCommand::GetCurrentFeature() {
  return HostCurrentFeature().get();
}
