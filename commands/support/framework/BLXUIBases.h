// The product's interactive framework (stand-in): the callback record, the
// interface through which the framework reaches its state command, facets and
// the two access objects, the common base and the eight bases of a command or
// sub-command (dashboard, display, feature, manipulator, panel, parm, settings,
// sub-command handler), and the selection states with their handler.
//
// What the framework does, once for every command:
//   - a widget change goes to the facets' PanelCBCore (the command's first,
//     then each sub-command's); the highest answer decides: 1 previews
//     (SimulateApply(false, 2)), 2 applies (SimulateApply(true, 2)); an
//     auto-apply widget applies at once (SimulateApply(true, 1));
//   - the feature base's ApplyAction writes the facets' data, updates the
//     feature (its build runs), then calls ApplyActionCore; it answers false
//     when a write or the update fails (for a multi-selection: the update of
//     its elements, whatever its variant templates, which hold no input, give);
//   - on Cancel the feature base puts every feature of the part back as it was
//     when the feature base was initialised (so the elements and sub-features
//     that the command wrote through its feature too), removes the features
//     the command's feature came to hold since, and removes the feature the
//     command created with all it holds; removed features are not brought
//     back, and nothing else is rolled back;
//   - a selection state writes its objects through the feature's
//     BLXISelection::SetSelectionSet(set, objects, component), reads them back
//     when it is entered, then calls SetFeatureSelectionCore; its undo puts the
//     previous list back;
//   - the parm base binds each parameter a facet describes to its widget: a
//     value typed there (mm) changes the parameter;
//   - the manipulator base forwards the kind masks to the facets; a drag sets
//     the driven parameter to the signed length along the arrow divided by its
//     scale and sends event 37 to ManipCBCore, a click event 38, a menu item
//     ManipContextCBCore;
//   - the facets' LoadSettingsCore runs once the panel exists;
//   - the facets access owns the facets (a facet given in several slots is
//     deleted once);
//   - CleanCommand of each base removes the callback records it registered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "BLXIAttributeAccess.h"
#include "BLXUIFrameworkExport.h"
#include "BLXUIPanels.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXSettingRepository.h"
#include "DRXStateCommand.h"

class BLXCommonBase;
class BLXUIFacet;
class BLXSelectorWidget;
class BLXSelectionState;
class BLXSelectionStateHandler;
class BLXCommandDefinition;

// The record of one callback registered by a state command for a base, a facet
// or a selector widget. The state command allocates, fills and frees it.
struct BLXCallBackData {
  BLXCommonBase* commonBase = nullptr;
  BLXUIFacet* facet = nullptr;
  BLXSelectorWidget* selectorWidget = nullptr;
  int callbackId = 0;
  int registrationId = 0;  // 0: not registered
  void* clientData = nullptr;
  bool eventSubscription = false;  // false: a command's notification; true: a component's event
  DRXNotification* lastNotification = nullptr;
  DRXBaseUnknown* sender = nullptr;  // the sending command, or the publishing component
  const char* lastEvent = nullptr;
};

// What the framework needs of its state command; BLXStateCommand implements it.
class BLX_UI_FRAMEWORK_API BLXIStateCommandAccess {
 public:
  virtual ~BLXIStateCommandAccess() = default;
  virtual DRXStateCommand* GetHostCommand() = 0;
  virtual BLXCommandDefinition* GetCommandDefinition() = 0;
  virtual DRXDlgDialog* GetMainPanel() = 0;
  virtual bool SimulateApply(bool request, int mode) = 0;
  virtual bool IsInBuildGraphMode() = 0;
  virtual bool IsOkButtonPressed() = 0;
  virtual void UpdateCompleteManipulatorsAfterSelectionChange() = 0;
  virtual bool GetGlobalManipulatorVisibility() = 0;
  virtual bool GetGlobalManipulatorSensitivity() = 0;
  virtual void ConfigureSelectionStateContextMenu(BLXSelectionState* state, DRXRawCollint& items) = 0;
  virtual BLXCallBackData* AddCB(BLXCommonBase* base, int id, DRXCommand* sender, const char* notification,
                                 void* data) = 0;
  virtual BLXCallBackData* AddCB(BLXCommonBase* base, int id, DRXBaseUnknown* publisher, const char* event,
                                 void* data) = 0;
  virtual BLXCallBackData* AddCBFacet(BLXUIFacet* facet, int id, DRXCommand* sender, const char* notification,
                                      void* data) = 0;
  virtual BLXCallBackData* AddCBFacet(BLXUIFacet* facet, int id, DRXBaseUnknown* publisher, const char* event,
                                      void* data) = 0;
  virtual BLXCallBackData* AddCBSelectorWidget(BLXSelectorWidget* widget, int id, DRXCommand* sender,
                                               const char* notification, void* data) = 0;
  virtual void RemoveCB(BLXCallBackData*& data) = 0;
};

// A facet: what a command adds to a base. Every operation has a neutral default.
// The facet types of the eight slots are the same class: one facet object may
// serve several slots.
class BLX_UI_FRAMEWORK_API BLXUIFacet {
 public:
  virtual ~BLXUIFacet() = default;
  BLXIStateCommandAccess* GetCommand() const noexcept { return command_; }
  void SetCommand(BLXIStateCommandAccess* command) noexcept { command_ = command; }

  // Feature to panel, panel to feature: S_OK or a failure.
  virtual HRESULT GetFeatureDataCore() { return S_OK; }
  virtual HRESULT SetFeatureDataCore() { return S_OK; }
  virtual HRESULT SetFeatureSelectionCore(int /*set*/, const BLXListOfSpecObj& /*objects*/) { return S_OK; }
  virtual bool ApplyActionCore(bool /*request*/) { return true; }
  // The possible apply mode of a widget change: 0 nothing, 1 preview, 2 apply.
  virtual int PanelCBCore(int /*widgetId*/) { return 0; }
  virtual void SetDependentWidgetsCore() {}
  // Whether the facet lets OK be pressed (every facet must agree).
  virtual bool SetOKSensitivityCore() { return true; }
  // Whether `object` may join selection set `set` of `component`, which holds
  // `current` already (every facet must agree).
  virtual bool AcceptSelectionCore(int /*set*/, const GUID* /*component*/, DRXBaseUnknown* /*object*/,
                                   const BLXListOfSpecObj& /*current*/) {
    return true;
  }
  virtual void CreateManipulatorsCore(int /*mask*/, BLXManipulatorHandler& /*handler*/) {}
  virtual void UpdateManipulatorsCore(int /*mask*/, BLXManipulatorHandler& /*handler*/) {}
  // Event 37 drag (detail: 0 start, 2 step, 1 end), 38 click; the possible apply mode.
  virtual int ManipCBCore(int /*event*/, BLXManipulator* /*manipulator*/, int /*detail*/) { return 0; }
  virtual int ManipContextCBCore(BLXManipulator* /*manipulator*/, int /*item*/) { return 0; }
  virtual int NParmsToBeHandled() { return 0; }
  // Parameter i (0-based) and the number of its widget.
  virtual HRESULT GetParmDescriptionCore(int /*i*/, DRXCkeParm*& /*parm*/, int& /*widgetId*/) { return E_FAIL; }
  virtual bool IsParmHandled(DRXCkeParm* /*parm*/) { return false; }
  virtual void LoadSettingsCore(DRXSettingRepository* /*repository*/) {}
  virtual void GetDashboardItemsCore(std::vector<int>& /*items*/) {}
  virtual void RunCB(BLXCallBackData* /*data*/) {}

 private:
  BLXIStateCommandAccess* command_ = nullptr;
};
using BLXFeatureFacet = BLXUIFacet;
using BLXDisplayFacet = BLXUIFacet;
using BLXManipulatorFacet = BLXUIFacet;
using BLXPanelFacet = BLXUIFacet;
using BLXParmFacet = BLXUIFacet;
using BLXSettingsFacet = BLXUIFacet;
using BLXDashboardFacet = BLXUIFacet;
using BLXSelectionFacet = BLXUIFacet;

// The eight facets of a command or sub-command: feature, display, manipulator,
// panel, parm, settings, dashboard, selection. Owns them.
class BLX_UI_FRAMEWORK_API BLXFacetsAccess {
 public:
  virtual ~BLXFacetsAccess() = default;
  enum Slot { Feature, Display, Manipulator, Panel, Parm, Settings, Dashboard, Selection, SlotCount };
  virtual BLXUIFacet* Get(Slot slot) const = 0;
  // The distinct facets, in slot order.
  virtual std::vector<BLXUIFacet*> Distinct() const = 0;
};

class BLX_UI_FRAMEWORK_API BLXFacetsAccessAdapter : public BLXFacetsAccess {
 public:
  BLXFacetsAccessAdapter(BLXFeatureFacet* feature, BLXDisplayFacet* display, BLXManipulatorFacet* manipulator,
                         BLXPanelFacet* panel, BLXParmFacet* parm, BLXSettingsFacet* settings,
                         BLXDashboardFacet* dashboard, BLXSelectionFacet* selection);
  ~BLXFacetsAccessAdapter() override;
  BLXFacetsAccessAdapter(const BLXFacetsAccessAdapter&) = delete;
  BLXFacetsAccessAdapter& operator=(const BLXFacetsAccessAdapter&) = delete;
  BLXUIFacet* Get(Slot slot) const override { return facets_[slot]; }
  std::vector<BLXUIFacet*> Distinct() const override;

 private:
  BLXUIFacet* facets_[SlotCount];
};

class BLXDashboardBase;
class BLXDisplayBase;
class BLXFeatureBase;
class BLXManipulatorBase;
class BLXPanelBase;
class BLXParmBase;
class BLXSettingsBase;
class BLXSubCommandHandler;

// The eight bases of a command or sub-command (not owned).
class BLX_UI_FRAMEWORK_API BLXBasesAccess {
 public:
  virtual ~BLXBasesAccess() = default;
  virtual BLXDashboardBase* GetDashboardBase() const = 0;
  virtual BLXDisplayBase* GetDisplayBase() const = 0;
  virtual BLXFeatureBase* GetFeatureBase() const = 0;
  virtual BLXManipulatorBase* GetManipulatorBase() const = 0;
  virtual BLXPanelBase* GetPanelBase() const = 0;
  virtual BLXParmBase* GetParmBase() const = 0;
  virtual BLXSettingsBase* GetSettingsBase() const = 0;
  virtual BLXSubCommandHandler* GetSubCommandHandler() const = 0;
};

class BLX_UI_FRAMEWORK_API BLXBasesAccessAdapter : public BLXBasesAccess {
 public:
  BLXBasesAccessAdapter(BLXDashboardBase* dashboard, BLXDisplayBase* display, BLXFeatureBase* feature,
                        BLXManipulatorBase* manipulator, BLXPanelBase* panel, BLXParmBase* parm,
                        BLXSettingsBase* settings, BLXSubCommandHandler* subCommands)
      : dashboard_(dashboard),
        display_(display),
        feature_(feature),
        manipulator_(manipulator),
        panel_(panel),
        parm_(parm),
        settings_(settings),
        subCommands_(subCommands) {}
  BLXDashboardBase* GetDashboardBase() const override { return dashboard_; }
  BLXDisplayBase* GetDisplayBase() const override { return display_; }
  BLXFeatureBase* GetFeatureBase() const override { return feature_; }
  BLXManipulatorBase* GetManipulatorBase() const override { return manipulator_; }
  BLXPanelBase* GetPanelBase() const override { return panel_; }
  BLXParmBase* GetParmBase() const override { return parm_; }
  BLXSettingsBase* GetSettingsBase() const override { return settings_; }
  BLXSubCommandHandler* GetSubCommandHandler() const override { return subCommands_; }

 private:
  BLXDashboardBase* dashboard_;
  BLXDisplayBase* display_;
  BLXFeatureBase* feature_;
  BLXManipulatorBase* manipulator_;
  BLXPanelBase* panel_;
  BLXParmBase* parm_;
  BLXSettingsBase* settings_;
  BLXSubCommandHandler* subCommands_;
};

// What the framework needs of a sub-command; BLXSubCommandBase implements it.
class BLX_UI_FRAMEWORK_API BLXSubCommand {
 public:
  virtual ~BLXSubCommand() = default;
  virtual int GetSubCommandID() const = 0;
  virtual BLXFacetsAccess* GetSubCommandFacets() const = 0;
  virtual void CheckObjectInCreationMode() {}
  virtual void CheckObjectInEditionMode() {}
  // Asked before a selection state that the sub-command owns writes `objects`
  // into selection set `set`; false refuses the pick (the list stays as it
  // was) and says why in `why`.
  virtual bool AcceptSelection(int /*set*/, const BLXListOfSpecObj& /*objects*/, std::string& /*why*/) { return true; }
};

// Base of the bases and of the selection-state handler: the access objects,
// the state command, the callback records it registered.
class BLX_UI_FRAMEWORK_API BLXCommonBase {
 public:
  explicit BLXCommonBase(const char* traceName) : traceName_(traceName) {}
  virtual ~BLXCommonBase();
  BLXCommonBase(const BLXCommonBase&) = delete;
  BLXCommonBase& operator=(const BLXCommonBase&) = delete;

  void AddFacetsAccess(BLXFacetsAccess* facets);
  void AddBasesAccess(BLXBasesAccess* bases);
  void AddStateCommand(BLXIStateCommandAccess* command);
  BLXFacetsAccess* GetFacetsAccess() const noexcept { return facets_; }
  BLXBasesAccess* GetBasesAccess() const noexcept { return bases_; }
  BLXIStateCommandAccess* GetStateCommand() const noexcept { return command_; }

  // A callback registered through the state command arrives here.
  virtual void RunCB(BLXCallBackData* data);
  // Removes the callback records this base registered.
  virtual void CleanCommand();
  int GetCallbackRunCount() const noexcept { return callbacksRun_; }

  // Registers (through the state command) a callback on `publisher`'s `event`
  // that comes back to RunCB; kept until CleanCommand. Null without command.
  BLXCallBackData* Subscribe(int id, DRXBaseUnknown* publisher, const char* event);

 protected:
  void Trace(const std::string& what) const;
  // The command's facets, then every sub-command's (each facet once).
  std::vector<BLXUIFacet*> AllFacets() const;
  // Only this base's own facets.
  std::vector<BLXUIFacet*> OwnFacets() const;
  // The feature of the command (the host command's current feature), or null.
  DRXBaseUnknown* GetFeature() const;

 private:
  const char* traceName_;
  BLXFacetsAccess* facets_ = nullptr;
  BLXBasesAccess* bases_ = nullptr;
  BLXIStateCommandAccess* command_ = nullptr;
  std::vector<BLXCallBackData*> records_;
  int callbacksRun_ = 0;
};

class BLX_UI_FRAMEWORK_API BLXDashboardBase : public BLXCommonBase {
 public:
  explicit BLXDashboardBase(bool ofCommand) : BLXCommonBase("DashboardBase"), ofCommand_(ofCommand) {}
  ~BLXDashboardBase() override;
  bool IsOfCommand() const noexcept { return ofCommand_; }
  // Creates the dashboard from the facets' items (none: no dashboard); the
  // subscriber hears its "DashboardChanged" events.
  void Initialize(DRXEventSubscriber& subscriber);
  void Activate(BLXCommandDefinition* definition);
  BLXDashboard* GetDashboard() const noexcept { return dashboard_; }
  void CleanCommand() override;

 private:
  bool ofCommand_;
  BLXDashboard* dashboard_ = nullptr;  // one reference
};

class BLX_UI_FRAMEWORK_API BLXDisplayBase : public BLXCommonBase {
 public:
  explicit BLXDisplayBase(bool ofCommand) : BLXCommonBase("DisplayBase"), ofCommand_(ofCommand) {}
  bool IsOfCommand() const noexcept { return ofCommand_; }
  void LocalDisplay();
  int GetDisplayCount() const noexcept { return displays_; }
  void CleanCommand() override;

 private:
  bool ofCommand_;
  int displays_ = 0;
};

class BLX_UI_FRAMEWORK_API BLXFeatureBase : public BLXCommonBase {
 public:
  explicit BLXFeatureBase(bool ofCommand) : BLXCommonBase("FeatureBase"), ofCommand_(ofCommand) {}
  bool IsOfCommand() const noexcept { return ofCommand_; }
  // Where a new feature goes: the insertion object of the part that the
  // current editor's active path starts with; null without editor or part.
  static DRXBaseUnknown* GetCurrentFeatContainer();
  // Whether the command's feature is empty: no feature, or a main feature
  // whose selection sets are all empty.
  bool IsObjectEmpty() const;
  // Remembers the feature, and every other feature of its part, as they are
  // now, for Cancel (a state kept by KeepStartState for the same feature stays).
  void Initialize();
  // Remembers the edited feature as it is before the edition checks change it.
  void KeepStartState();
  void SetDependentSelections();
  DRXBaseUnknown* GetGlobalUndoObject();
  // Puts the features back as at Initialize and removes those the command
  // made, or removes the one the command created (see above).
  void Cancel();
  bool UpdateOKAction(const DRXBaseUnknown_var& feature);
  // The replace operation: starts a shared replace command over the running
  // command that, when it ends, re-routes every reference to a replaced
  // element (outside the element's owners) onto the replacing element of the
  // same position and updates the objects it re-routed. The command runs until
  // ended (DRXCommandEngine::EndCommand); WasReplaceCommandLaunched holds from
  // here until the post-process that follows its end (PostProcessReplaceOperation,
  // on the next activation). E_FAIL for lists of different lengths or empty ones.
  HRESULT InitializeReplaceOperationPostProcess(const BLXListOfSpecObj& replaced, const BLXListOfSpecObj& replacing,
                                                int option);
  // Whether the last replace operation left a reference where it was.
  bool WasThereAnyErrorInReplaceOperationPostProcess() const;
  // Test switch: while set, the replace command moves no reference and reports
  // an error.
  static void SetReplaceRefused(bool refused);
  HRESULT PostProcessReplaceOperation();
  bool WasReplaceCommandLaunched() const noexcept { return replaceLaunched_; }
  void SetReplaceCommandLaunched(bool launched) noexcept { replaceLaunched_ = launched; }
  void SetPostProcessResult(HRESULT rc) noexcept { postProcess_ = rc; }
  void Activate();
  void Desactivate(DRXNotification* notification);
  bool ApplyAction(bool request);
  void OkAction(bool applied);
  HRESULT SetFeatureData();
  HRESULT GetFeatureData();
  void Refresh();

 private:
  struct Snapshot;
  struct ReplaceState;
  bool ofCommand_;
  bool replaceLaunched_ = false;
  std::shared_ptr<ReplaceState> replace_;
  HRESULT postProcess_ = S_OK;
  std::shared_ptr<Snapshot> start_;
};

class BLX_UI_FRAMEWORK_API BLXManipulatorBase : public BLXCommonBase {
 public:
  BLXManipulatorBase() : BLXCommonBase("ManipulatorBase") {}
  ~BLXManipulatorBase() override;
  void CleanManipulators(int mask);
  void CreateManipulators(int mask);
  void UpdateManipulators(int mask);
  void RefreshAllManipulators();
  void GetListOfAllManipulators(std::vector<DRXBaseUnknown*>& list) const;
  // The handler, made by the first CreateManipulators; null before.
  BLXManipulatorHandler* GetManips() const noexcept { return handler_; }
  void CleanCommand() override;

  // Designer actions on manipulator `index`: a drag by `length` along the arrow
  // (detail 0 start, 2 step, 1 end), a click, a context-menu item. False for an
  // index past the manipulators.
  bool Drag(int index, double length, int detail);
  bool Click(int index);
  bool ContextMenu(int index, int item);

 private:
  void ApplyMode(int mode);
  BLXManipulatorHandler* handler_ = nullptr;  // owned
};

class BLX_UI_FRAMEWORK_API BLXPanelBase : public BLXCommonBase {
 public:
  BLXPanelBase() : BLXCommonBase("PanelBase") {}
  // Connects the sub-panel's widgets, reads the feature into the panel, loads
  // the facets' settings and sets the dependent widgets.
  void Initialize();
  void SetPanel(BLXSubPanel* panel) { panel_ = panel; }
  BLXSubPanel* GetPanel() const noexcept { return panel_; }
  void SetDependentWidgets();
  // OK needs a feature; Apply also a feature that is not up to date.
  bool ComputeOKSensitivity();
  bool ComputeAPPLYSensitivity();
  void CleanCommand() override;
  // A change of widget `id` (the driver fires the widget's notification);
  // ignored once the base is cleaned.
  void WidgetChanged(int id);

 private:
  BLXSubPanel* panel_ = nullptr;  // a child of the main panel
  bool cleaned_ = false;
};

class BLX_UI_FRAMEWORK_API BLXParmBase : public BLXCommonBase {
 public:
  BLXParmBase() : BLXCommonBase("ParmBase") {}
  void Initialize();
  void InitializeCallbacks();
  void CleanCommand() override;
  // The parameter bound to widget `id`, or null.
  DRXCkeParm* GetBoundParameter(int id) const;
  // A value typed in widget `id`, in mm ("12", "12mm", "-3.5 mm"): the editor shows
  // the text and the change goes to the panel base as a widget change. False
  // (nothing changes) when the widget has no parameter or the text is no finite number.
  bool TypeValue(int id, const std::string& text);
  // The panel base calls it for each widget change: the parameter bound to an
  // editor takes the editor's text. False when there is no such parameter or
  // the text does not read (the parameter keeps its value).
  bool TakeTypedValue(int id);

 private:
  std::vector<std::pair<int, DRXCkeParm_var>> bound_;
};

class BLX_UI_FRAMEWORK_API BLXSettingsBase : public BLXCommonBase {
 public:
  BLXSettingsBase() : BLXCommonBase("SettingsBase") {}
  void Initialize(const DRXString& name);
  DRXSettingRepository* GetSettings() const noexcept { return repository_; }
  void SaveSettings(bool all);
  HRESULT SaveRepository();

 private:
  DRXSettingRepository* repository_ = nullptr;  // the host's
};

// The sub-commands of a command, in attachment order; owns them.
class BLX_UI_FRAMEWORK_API BLXSubCommandHandler {
 public:
  BLXSubCommandHandler() = default;
  ~BLXSubCommandHandler();
  BLXSubCommandHandler(const BLXSubCommandHandler&) = delete;
  BLXSubCommandHandler& operator=(const BLXSubCommandHandler&) = delete;
  // Takes over the sub-command and clears the giver's pointer.
  template <class T>
  void AttachSubCommand(T*& subCommand) {
    Attach(subCommand);
    subCommand = nullptr;
  }
  int GetNumber() const noexcept { return static_cast<int>(subCommands_.size()); }
  // 1-based; null outside.
  BLXSubCommand* GetSubCommand(int i) const;
  BLXSubCommand* GetSubCommandByID(int id) const;

 private:
  void Attach(BLXSubCommand* subCommand);
  std::vector<BLXSubCommand*> subCommands_;
};
