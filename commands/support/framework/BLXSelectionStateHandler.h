// Selection states of a command and their handler: each state is a host
// dialog state with one agent; a value the designer gives to the agent adds
// the object to the state's list (or takes it out when it is there already),
// writes the list through the feature's BLXISelection and tells the facets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "BLXIAttributeAccess.h"
#include "BLXUIBases.h"
#include "BLXUIFrameworkExport.h"

class BLX_UI_FRAMEWORK_API BLXSelectionState {
 public:
  BLXSelectionState(const char* name, int set, const GUID* component, int widgetId);
  const std::string& GetName() const noexcept { return name_; }
  int GetSelectionSet() const noexcept { return set_; }
  const GUID* GetComponent() const noexcept { return component_; }
  int GetWidgetId() const noexcept { return widgetId_; }
  const BLXListOfSpecObj& GetObjects() const noexcept { return objects_; }
  DRXDialogState* GetDialogState() const noexcept { return state_; }
  DRXDialogAgent* GetAgent() const noexcept { return agent_.get(); }
  bool IsEnabled() const noexcept { return enabled_; }
  void SetEnabled(bool enabled) noexcept { enabled_ = enabled; }

 private:
  friend class BLXSelectionStateHandler;
  std::string name_;
  int set_;
  const GUID* component_;
  int widgetId_;
  BLXListOfSpecObj objects_;
  std::vector<BLXListOfSpecObj> undo_, redo_;
  DRXDialogState* state_ = nullptr;  // the host command's
  DRX_var<DRXDialogAgent> agent_;
  bool enabled_ = true;
};

class BLX_UI_FRAMEWORK_API BLXSelectionStateHandler : public BLXCommonBase {
 public:
  using Filter = std::function<bool(DRXDialogAgent*, void*)>;
  using Method = std::function<bool(void*)>;

  BLXSelectionStateHandler() : BLXCommonBase("Handler") {}
  ~BLXSelectionStateHandler() override;

  // A new state (owned by the handler); the command calls it from CreateSelectionStates.
  BLXSelectionState* CreateSelectionState(const char* name, int set, const GUID* component, int widgetId);
  const std::vector<BLXSelectionState*>& GetSelectionStates() const noexcept { return states_; }
  BLXSelectionState* FindSelectionState(const char* name) const;

  // Makes the host states and agents of the selection states.
  void InitializeSelectionStates();
  // Connects the states to the command: the agents' filter, the do, undo and redo
  // of a selection, and the undo and redo of an apply.
  void Initialize(Filter filter, Method doState, Method undoState, Method redoState, Method undoApply,
                  Method redoApply);
  void PrepareRefresh(int state);
  BLXSelectionState* GetCurrentSelectionState() const;
  void ChangeToNoSelectionState();
  // Enters `state`: its list is read back from the feature first.
  void ChangeToSelectionState(BLXSelectionState* state);
  void Activate();
  void Desactivate();
  void RefreshEnabledDisabledModeOfStates();
  void CleanCommand() override;

  bool SelectionFilterBase(DRXDialogAgent* agent, void* value);
  bool DoSelectionStateBase(void* data);
  bool UndoSelectionStateBase(void* data);
  bool RedoSelectionStateBase(void* data);
  int IsTransitionOKBase(unsigned from, unsigned to);
  int StateChangedBase(unsigned from, unsigned to);
  int StateChangedUndoneBase(unsigned from, unsigned to);
  int StateChangedRedoneBase(unsigned from, unsigned to);

 private:
  bool WriteSelection(BLXSelectionState* state, const BLXListOfSpecObj& objects);
  std::vector<BLXSelectionState*> states_;  // owned
  DRXDialogState* noSelection_ = nullptr;   // the host command's
  Filter filter_;
  Method undoApply_, redoApply_;
};
