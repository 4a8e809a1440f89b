// The host's state commands, headless: dialog states with agents, transitions
// guarded by conditions, actions with do, undo and redo methods, the apply
// action, the update state, the command's feature and settings, and the
// driver entry points (Apply, OK, Cancel, a value given to an agent, undo and
// redo of a state change).
//
// Choices of this stand-in that callers rely on:
//   - GetMode() is 1 for a command built without spec object (creation), 0 otherwise;
//   - the host asks for the command's feature (CreateMyFeature) in PreBuildGraph,
//     before the bases are initialised;
//   - a condition of type 5 is the conjunction of its two conditions, each
//     evaluated in order (the second only when the first holds);
//   - after OK the command ends unless its update state has a condition that
//     holds; it then waits in the update state (IsWaitingInUpdateState);
//   - Apply and OK that succeed are one model transaction each (DRXCommandEngine);
//     its model before is the model as the command's last step left it (its
//     start, a state change, a transaction, or an undo or redo of one), so
//     what a preview wrote since, typed values included, is undone with it;
//   - a state change made before the command's last transaction is undone
//     (UndoStateChange) only once that transaction is, so that undo steps
//     back in the order the designer worked;
//   - a command that ends is cleaned (CleanCommand) at the latest just before
//     it is destroyed at the idle step.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DRXCommand.h"
#include "DRXSettingRepository.h"

class DRXStateCommand;

// A condition: a method of a command, or (type 5) the conjunction of two conditions.
class DRX_DIALOGS_API DRXStateCondition : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXStateCondition)
 public:
  using Method = std::function<bool(void*)>;
  DRXStateCondition(DRXStateCommand* command, Method method, void* data = nullptr);
  // Type 5: takes a reference on both conditions.
  DRXStateCondition(int type, DRXStateCondition* first, DRXStateCondition* second);
  ~DRXStateCondition() override;

  int GetType() const noexcept { return type_; }
  DRXStateCondition* GetFirst() const noexcept { return first_; }
  DRXStateCondition* GetSecond() const noexcept { return second_; }
  bool Evaluate();

 private:
  int type_ = 0;
  Method method_;
  void* data_ = nullptr;
  DRXStateCondition* first_ = nullptr;
  DRXStateCondition* second_ = nullptr;
};

// An action with do, undo and redo methods (each may be empty).
class DRX_DIALOGS_API DRXDiaAction : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXDiaAction)
 public:
  using Method = std::function<bool(void*)>;
  DRXDiaAction(Method doMethod, Method undoMethod, Method redoMethod, void* data);
  void SetUndoMethod(Method method) { undo_ = std::move(method); }
  void SetRedoMethod(Method method) { redo_ = std::move(method); }
  bool HasUndoMethod() const noexcept { return static_cast<bool>(undo_); }
  bool HasRedoMethod() const noexcept { return static_cast<bool>(redo_); }
  // Each answers true for an empty method.
  bool Do() { return do_ ? do_(data_) : true; }
  bool Undo() { return undo_ ? undo_(data_) : true; }
  bool Redo() { return redo_ ? redo_(data_) : true; }

 private:
  Method do_, undo_, redo_;
  void* data_;
};
DRX_DECLARE_HANDLE(DRXDiaAction)
DRX_DECLARE_HANDLE(DRXStateCondition)

// An agent of a dialog state: it receives a value (a selected object) from the driver.
class DRX_DIALOGS_API DRXDialogAgent : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXDialogAgent)
 public:
  // Filter applied to a value before the agent accepts it.
  using Filter = std::function<bool(DRXDialogAgent*, void*)>;
  explicit DRXDialogAgent(const char* name);
  const DRXString& GetName() const noexcept { return name_; }
  void SetFilter(Filter filter) { filter_ = std::move(filter); }
  // Offers a value: false when the filter refuses it (nothing changes).
  bool Accept(DRXBaseUnknown* value);
  DRXBaseUnknown* GetValue() const noexcept { return value_; }
  bool IsOutputSet() const noexcept { return value_ != nullptr; }
  void InitializeAcquisition() { value_ = nullptr; }

 private:
  DRXString name_;
  Filter filter_;
  DRXBaseUnknown_var value_;
};

// A state of the dialog graph: its agents and an optional condition.
class DRX_DIALOGS_API DRXDialogState : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXDialogState)
 public:
  explicit DRXDialogState(const char* name);
  ~DRXDialogState() override;
  const DRXString& GetName() const noexcept { return name_; }
  // The state takes a reference on the agent.
  void AddDialogAgent(DRXDialogAgent* agent);
  const std::vector<DRXDialogAgent*>& GetAgents() const noexcept { return agents_; }
  // The state takes a reference on the condition and lets go of the previous one.
  void SetCondition(DRXStateCondition* condition);
  DRXStateCondition* GetCondition() const noexcept { return condition_; }

 private:
  DRXString name_;
  std::vector<DRXDialogAgent*> agents_;  // one reference each
  DRXStateCondition* condition_ = nullptr;
};

// The host state command: the graph, the feature, settings and the driver's entries.
class DRX_DIALOGS_API DRXStateCommand : public DRXCommand {
  DRX_DECLARE_CLASS(DRXStateCommand)
 public:
  DRXStateCommand(const char* name, std::uint64_t behavior, int mode, int creationFlag, const DRXBaseUnknown_var& spec,
                  int version);
  ~DRXStateCommand() override;

  // 1: built without spec object (creation); 0: edition.
  int GetMode() const noexcept { return creation_ ? 1 : 0; }
  int GetStylingVersion() const noexcept { return version_; }
  const DRXBaseUnknown_var& GetSpecObject() const noexcept { return spec_; }

  // ---- graph ----
  // A new state owned by the command (the first one is the initial state).
  DRXDialogState* AddDialogState(const char* name);
  // A transition taken when `agent` of `from` receives a value and `condition`
  // (optional) holds; `action` (optional) runs on the way. The transition takes
  // a reference on the condition and the action.
  void AddTransition(DRXDialogState* from, DRXDialogState* to, DRXDialogAgent* agent, DRXStateCondition* condition,
                     DRXDiaAction* action);
  DRXDialogState* GetCurrentState() const noexcept { return current_; }
  // Moves to `state` (one of the command's) without a transition.
  void SetCurrentState(DRXDialogState* state) { current_ = state; }
  DRXDialogState* FindState(const char* name) const;
  int GetStateCount() const noexcept { return static_cast<int>(states_.size()); }
  // A new action (one reference for the caller), or null when the allocation fails.
  DRXDiaAction* Action(DRXDiaAction::Method doMethod = nullptr, DRXDiaAction::Method undoMethod = nullptr,
                       DRXDiaAction::Method redoMethod = nullptr, void* data = nullptr);
  // The action recorded with each Apply and OK for undo and redo (a reference is taken).
  void SetApplyAction(DRXDiaAction* action);
  DRXDiaAction* GetApplyAction() const noexcept { return applyAction_; }
  // The state the command enters after OK; created in PreBuildGraph.
  DRXDialogState* GetUpdateState() const noexcept { return updateState_; }
  bool IsWaitingInUpdateState() const noexcept { return waiting_; }

  // ---- life cycle (overridden by the product's command) ----
  void Start() override;
  virtual void PreBuildGraph();
  virtual void BuildGraph();
  virtual void UpdateDialogBoxTitle() { ++titleUpdates_; }
  int GetTitleUpdateCount() const noexcept { return titleUpdates_; }
  virtual void InitCommand() {}
  virtual void CleanCommand();
  bool IsCleaned() const noexcept { return cleaned_; }
  virtual bool OkAction(void* data);
  virtual bool ApplyAction(void* data);
  virtual bool CancelAction(void* data);
  virtual bool UpdateOKAction(void* data);
  virtual int IsTransitionOK(unsigned from, unsigned to);
  virtual int StateChanged(unsigned from, unsigned to);
  virtual int StateChangedUndone(unsigned from, unsigned to);
  virtual int StateChangedRedone(unsigned from, unsigned to);
  virtual DRXDialog* GiveMyPanel() { return nullptr; }

  // ---- feature ----
  // Asked in PreBuildGraph; the base adopts nothing and answers 0.
  virtual int CreateMyFeature() { return 0; }
  int SetMyFeature(const DRXBaseUnknown_var& feature);
  const DRXBaseUnknown_var& GiveMyFeature() const noexcept { return feature_; }

  // ---- settings ----
  virtual void LoadSettings(DRXSettingRepository* repository);
  virtual void SaveSettings(DRXSettingRepository* repository);
  DRXSettingRepository* GetLoadedSettings() const noexcept { return loaded_; }
  int GetSaveSettingsCount() const noexcept { return saves_; }

  // ---- manipulators ----
  void SetListOfManipulators(const std::vector<DRXBaseUnknown*>& list) { manipulators_ = list; }
  const std::vector<DRXBaseUnknown*>& GetListOfManipulators() const noexcept { return manipulators_; }
  int GetRequiredManipulatorsVisibility() const noexcept { return requiredVisibility_; }
  int GetRequiredManipulatorsSensitivity() const noexcept { return requiredSensitivity_; }
  void SetRequiredManipulators(int visibility, int sensitivity) {
    requiredVisibility_ = visibility;
    requiredSensitivity_ = sensitivity;
  }

  // ---- designer actions served by the product's framework (the base serves none) ----
  // Manipulator `index`: action 0 drags it by `value` along its arrow (detail 0
  // starts, 2 steps, 1 ends the drag), 1 clicks it, 2 picks its context-menu item
  // `detail`. False when there is no such manipulator or item.
  virtual bool DriveManipulator(int /*index*/, int /*action*/, double /*value*/, int /*detail*/) { return false; }
  virtual int GetManipulatorCount() { return 0; }
  // Sets a dashboard item on or off; false when the command has no such item.
  virtual bool SetDashboardItem(int /*item*/, bool /*on*/) { return false; }

  // ---- driver ----
  // Apply button: the apply action (ApplyAction) as one model transaction.
  bool PressApply();
  // OK button: OkAction as one transaction, then the end of the command (or the update state).
  bool PressOK();
  // Cancel button: CancelAction, the Cancel event, the end of the command.
  void PressCancel();
  // Gives `value` to the agent named `agent` of the current state: the first
  // transition of that agent whose condition holds is taken. False when the state
  // has no such agent, the agent refuses the value, no transition is taken or the
  // transition's action fails (the state then stays as it was).
  bool GiveValue(const char* agent, DRXBaseUnknown* value);
  // A DRXDiaOKNotification presses OK (PressOK).
  int ReceiveNotification(DRXCommand* sender, DRXNotification* notification) override;
  // Undo and redo of the last state change; false when there is none.
  bool UndoStateChange();
  bool RedoStateChange();

  // Idle step: a command not cleaned yet is cleaned before it is released.
  void BeforeDestruction() override;
  // The model is kept as the one the next transaction starts from.
  void ModelStepped() override;

 protected:
  // Runs `body` as one undoable step of the model: the model before and after
  // it and the apply action's undo and redo. When it fails nothing is
  // recorded and the model keeps what the step wrote.
  bool RunTransaction(const std::function<bool()>& body);

 private:
  struct Transition {
    DRXDialogState* from;
    DRXDialogState* to;
    DRXDialogAgent* agent;
    DRXStateCondition* condition;  // one reference, may be null
    DRXDiaAction* action;          // one reference, may be null
  };
  struct Step {
    int transition;
    int transactions;  // the engine's undo depth when the step was made or undone
  };
  unsigned StateIndex(DRXDialogState* state) const;
  bool StepStateChange(bool undo);
  // Keeps the model as it is now as the one the next transaction starts from.
  void Settle();

  bool creation_;
  int version_;
  DRXBaseUnknown_var spec_;
  DRXBaseUnknown_var feature_;
  std::vector<DRXDialogState*> states_;  // one reference each
  std::vector<Transition> transitions_;
  std::vector<Step> done_, undone_;
  std::shared_ptr<void> settled_;       // the model as the last step left it (null: none kept)
  DRXIModelUndo* settledBy_ = nullptr;  // the service that took it
  DRXDialogState* current_ = nullptr;
  DRXDialogState* updateState_ = nullptr;  // one of states_
  DRXDiaAction* applyAction_ = nullptr;    // one reference
  bool waiting_ = false;
  bool cleaned_ = false;
  int titleUpdates_ = 0;
  DRXSettingRepository* loaded_ = nullptr;
  int saves_ = 0;
  std::vector<DRXBaseUnknown*> manipulators_;
  int requiredVisibility_ = 2;
  int requiredSensitivity_ = 8;
};

// The host mechanical modeller's current feature: the feature the designer
// works on, which the part's views show as current. Process-wide.
class DRX_DIALOGS_API DRXMMUIStateCommand {
 public:
  static void SetCurrentFeature(const DRXBaseUnknown_var& feature);
  // The current feature (no reference for the caller), or null.
  static DRXBaseUnknown* GetCurrentFeature();
};

// The host's styling state command: the base the product's state commands derive from.
class DRX_DIALOGS_API DRXStStateCommand : public DRXStateCommand {
  DRX_DECLARE_CLASS(DRXStStateCommand)
 public:
  using DRXStateCommand::DRXStateCommand;
};
