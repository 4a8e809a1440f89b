// Selection states of a command and their handler: each state is a host
// dialog state with one agent; a value the designer gives to the agent adds
// the object to the state's list (or takes it out when it is there already),
// writes the list through the feature's BLXISelection and tells the facets.
#pragma once

#include <functional>
#include <memory>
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
  // The sub-command that owns the state (null: the command), the number the
  // state reports as its user-interface selection set, and the context-menu
  // integers the command added for it.
  BLXSubCommand* GetSubCommand() const noexcept { return subCommand_; }
  int GetUISelectionSetId() const noexcept { return uiSet_; }
  const DRXRawCollint& GetContextMenuItems() const noexcept { return menuItems_; }
  // Why the owner last refused a pick (empty: no refusal).
  const std::string& GetLastRefusal() const noexcept { return refusal_; }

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
  BLXSubCommand* subCommand_ = nullptr;
  int uiSet_ = -1;
  DRXRawCollint menuItems_;
  std::string refusal_;
};

// The 25 arguments of CreateSelectionStateWithSupport as given: the curve part
// (owner, user-interface set, feature set and component, panels, selector
// widget), the title, and the support part (owner, its two set numbers,
// component, panel and selector widget).
struct BLXSelectionStateWithSupportArgs {
  BLXSubCommand* subCommand = nullptr;
  int uiSet = 0, arg3 = 0, set = 0;
  const GUID* component = nullptr;
  bool arg6 = false;
  DRXDialog* panel = nullptr;
  DRXDialog* secondPanel = nullptr;
  int widget = 0, arg10 = 0, arg11 = 0, arg12 = 0, arg13 = 0, arg14 = 0;
  DRXUnicodeString* title = nullptr;
  bool arg16 = false;
  BLXIStateCommandAccess* supportOwner = nullptr;
  int supportSet = 0, supportUISet = 0;
  const GUID* supportComponent = nullptr;
  bool arg21 = false;
  DRXDialog* supportPanel = nullptr;
  int supportWidget = 0;
  DRXUnicodeString* supportTitle = nullptr;
  bool arg25 = false;
};

class BLX_UI_FRAMEWORK_API BLXSelectionStateHandler : public BLXCommonBase {
 public:
  using Filter = std::function<bool(DRXDialogAgent*, void*)>;
  using Method = std::function<bool(void*)>;

  BLXSelectionStateHandler() : BLXCommonBase("Handler") {}
  ~BLXSelectionStateHandler() override;

  // A new state (owned by the handler); the command calls it from CreateSelectionStates.
  BLXSelectionState* CreateSelectionState(const char* name, int set, const GUID* component, int widgetId);
  // A state for an input with its support: the curve part, owned by
  // `subCommand`, writes feature set `set` and is named after its selector
  // widget; the support part, owned by the command, writes set `supportSet`
  // and is named after its own selector widget. Takes over `title`
  // (and `supportTitle`). Answers the curve part, or null when a selector
  // widget is missing from its panel.
  BLXSelectionState* CreateSelectionStateWithSupport(BLXSubCommand* subCommand, int uiSet, int arg3, int set,
                                                     const GUID* component, bool arg6, DRXDialog* panel,
                                                     DRXDialog* secondPanel, int widget, int arg10, int arg11,
                                                     int arg12, int arg13, int arg14, DRXUnicodeString* title,
                                                     bool arg16, BLXIStateCommandAccess* supportOwner, int supportSet,
                                                     int supportUISet, const GUID* supportComponent, bool arg21,
                                                     DRXDialog* supportPanel, int supportWidget,
                                                     DRXUnicodeString* supportTitle, bool arg25);
  // The arguments of each CreateSelectionStateWithSupport call, in call order.
  const std::vector<BLXSelectionStateWithSupportArgs>& GetSupportStateArgs() const noexcept { return supportArgs_; }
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
  std::vector<BLXSelectionStateWithSupportArgs> supportArgs_;
  std::vector<std::unique_ptr<DRXUnicodeString>> titles_;
  DRXDialogState* noSelection_ = nullptr;  // the host command's
  Filter filter_;
  Method undoApply_, redoApply_;
};
