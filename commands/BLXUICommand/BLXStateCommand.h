// BLXStateCommand: the base of every interactive command of the product. A
// host styling state command that keeps the command's definition, builds the
// main panel, answers the host's life-cycle events with fixed sequences of
// calls on its bases and selection-state handler, applies, previews and
// commits, creates or adopts its feature, and registers and dispatches the
// callbacks of its bases, facets and selector widgets.
//
// While at least one state command exists, the process environment holds
// "DRXStR17SP3NewDBManager=1" and "DRXStR18UpdateAnalysisV2=1".
#pragma once

#include "BLXCommandDefinition.h"
#include "BLXSelectionStateHandler.h"
#include "BLXUIBases.h"
#include "BLXUICommandExport.h"
#include "DRXStateCommand.h"

// The notification a command sends itself after a committed SimulateApply.
class BLX_UI_COMMAND_API BLXNotification_SimulateApply : public DRXNotification {
  DRX_DECLARE_CLASS(BLXNotification_SimulateApply)
 public:
  BLXNotification_SimulateApply() = default;
};

class BLX_UI_COMMAND_API BLXStateCommand : public DRXStStateCommand, public BLXIStateCommandAccess {
  DRX_DECLARE_CLASS(BLXStateCommand)
 public:
  enum ActivityMode { Active = 0, Deactivated = 1 };
  enum SimulateApplyMode { Preview = 0, Apply = 1, DecidedByDashboard = 2 };

  // Takes a reference on the definition; a null definition stops the process.
  BLXStateCommand(BLXCommandDefinition* iDefinition, const DRXISpecObject_var& iSpec);
  ~BLXStateCommand() override;

  // ---- host events and actions ----
  void RequestDelayedDestruction() override;
  int Activate(DRXCommand* iCmd, DRXNotification* iNotif) override;
  int Desactivate(DRXCommand* iCmd, DRXNotification* iNotif) override;
  int Cancel(DRXCommand* iCmd, DRXNotification* iNotif) override;
  virtual DRXBaseUnknown* GetGlobalUndo();
  DRXString GetResourceFilename(int i) override;
  DRXString GetResourceClass(int i) override;
  int IsOtherResourceFile(int i) override;
  void BuildGraph() override;
  bool OkAction(void* iData) override;
  bool ApplyAction(void* iData) override;
  bool CancelAction(void* iData) override;
  bool UpdateOKAction(void* iData) override;
  DRXDialog* GiveMyPanel() override { return mainPanel_; }
  virtual HRESULT UpdateManipulatorsVisibility();
  virtual HRESULT UpdateManipulatorsSensitivity();
  int IsTransitionOK(unsigned from, unsigned to) override;
  int StateChanged(unsigned from, unsigned to) override;
  int StateChangedUndone(unsigned from, unsigned to) override;
  int StateChangedRedone(unsigned from, unsigned to) override;
  void InitCommand() override;
  void CleanCommand() override;
  int CreateMyFeature() override;

  // ---- the command's own operations ----
  virtual void InitCommandCore() {}
  virtual void CleanCommandCore() {}
  virtual void CreatePanel() = 0;
  virtual void CreateSelectionStates() = 0;
  virtual void CreateFeature(DRXBaseUnknown_var& oFeature) = 0;
  virtual void CheckObjectInCreationModeWithSubCmds() = 0;
  virtual void CheckObjectInEditionModeWithSubCmds() = 0;
  virtual void ActivateCore(DRXCommand*, DRXNotification*) {}
  virtual void DesactivateCore(DRXCommand*, DRXNotification*) {}
  void ConfigureSelectionStateContextMenu(BLXSelectionState*, DRXRawCollint&) override {}

  // ---- identity and parts ----
  BLXCommandDefinition* GetCommandDefinition() override { return definition_; }
  BLXSelectionStateHandler& GetSelectionStateHandler() { return *handler_; }
  void AddBasesAccess(BLXBasesAccess* access) { basesAccess_ = access; }
  DRXDlgDialog* GetMainPanel() override { return mainPanel_; }
  DRXStateCommand* GetHostCommand() override { return this; }
  // Creates the main panel as the definition says.
  void Initialize();

  // ---- mode flags ----
  void EnableDynamicModificationMode() { dynamicModification_ = true; }
  void DisableDynamicModificationMode() { dynamicModification_ = false; }
  bool IsInDynamicModificationMode() { return dynamicModification_; }
  bool IsInBuildGraphMode() override { return buildGraph_; }
  bool IsOkButtonPressed() override { return okPressed_; }
  void SetActivityMode(ActivityMode mode) { activity_ = mode; }
  ActivityMode GetActivityMode() const { return activity_; }
  void DisablePCSRefresh() { pcsRefresh_ = false; }
  void EnablePCSRefresh() { pcsRefresh_ = true; }
  bool CommandIsInParallelMode() const;
  bool IsCleaning() const noexcept { return cleaning_; }
  static int GetLiveCount();

  // ---- delegations ----
  void SetAllDependentWidgets();
  void SetAllDependentSelections();
  bool ComputeOKSensitivity();
  bool ComputeAPPLYSensitivity();
  void UpdateCompleteDisplay();
  void UpdateManipulatorList();
  bool GetGlobalManipulatorVisibility() override;
  bool GetGlobalManipulatorSensitivity() override;
  void UpdateCompleteManipulatorsAfterSelectionChange() override;

  // ---- designer actions (manipulator base, dashboard base) ----
  bool DriveManipulator(int index, int action, double value, int detail) override;
  int GetManipulatorCount() override;
  bool SetDashboardItem(int item, bool on) override;

  // ---- apply, preview, OK ----
  bool SimulateApply(bool iRequest, int iMode) override;
  DRXNotification* GetSimulateApplyTransactionNotif();
  bool SetOKSensitivity();
  void RefreshAll();

  // ---- callbacks ----
  BLXCallBackData* AddCB(BLXCommonBase* base, int id, DRXCommand* sender, const char* notification,
                         void* data) override;
  BLXCallBackData* AddCB(BLXCommonBase* base, int id, DRXBaseUnknown* publisher, const char* event,
                         void* data) override;
  BLXCallBackData* AddCBFacet(BLXUIFacet* facet, int id, DRXCommand* sender, const char* notification,
                              void* data) override;
  BLXCallBackData* AddCBFacet(BLXUIFacet* facet, int id, DRXBaseUnknown* publisher, const char* event,
                              void* data) override;
  BLXCallBackData* AddCBSelectorWidget(BLXSelectorWidget* widget, int id, DRXCommand* sender, const char* notification,
                                       void* data) override;
  void RemoveCB(BLXCallBackData*& ioData) override;

 private:
  bool DoApplyAction(bool iRequest);
  bool UndoApplyBase(void* iData);
  bool RedoApplyBase(void* iData);
  bool GlobalUndoStep(bool undo);
  bool IsReplaceNotCmdLaunched(void* iData);
  bool SelectionFilter(DRXDialogAgent* agent, void* data);
  bool DoSelectionState(void* data);
  bool UndoSelectionState(void* data);
  bool RedoSelectionState(void* data);
  BLXCallBackData* AddNotificationCB(BLXCallBackData* record, DRXCommand* sender, const char* notification);
  BLXCallBackData* AddEventCB(BLXCallBackData* record, DRXBaseUnknown* publisher, const char* event);
  void CB(DRXCommand* sender, DRXNotification* notification, BLXCallBackData* record);
  void CBsync(const char* event, DRXBaseUnknown* publisher, DRXNotification* notification, BLXCallBackData* record);

  BLXDashboardBase* Dashboard() const;
  BLXDisplayBase* Display() const;
  BLXFeatureBase* Feature() const;
  BLXManipulatorBase* Manipulators() const;
  BLXPanelBase* Panel() const;
  BLXParmBase* Parm() const;
  BLXSettingsBase* Settings() const;

  BLXCommandDefinition* definition_ = nullptr;  // one reference
  DRXDlgDialog* mainPanel_ = nullptr;           // a BLXMainPanelBase; delayed destruction
  ActivityMode activity_ = Active;
  BLXBasesAccess* basesAccess_ = nullptr;  // not owned
  BLXSelectionStateHandler* handler_;      // owned
  bool dynamicModification_ = false;
  bool buildGraph_ = false;
  bool okPressed_ = false;
  bool pcsRefresh_ = true;
  bool cleaning_ = false;
  DRXNotification* simulateApplyNotification_ = nullptr;  // one reference
};
