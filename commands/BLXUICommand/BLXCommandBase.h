// BLXCommandBase, the base of every concrete command, and BLXSubCommandBase,
// the base of the sub-commands a command attaches: each owns the eight bases
// of the interactive framework and the two access objects through which bases
// and facets find each other.
//
// Order of construction of a concrete command: the BLXCommandBase constructor,
// Configure, the creation, attachment and configuration of each sub-command,
// InitCommand.
#pragma once

#include "BLXStateCommand.h"
#include "BLXUIBases.h"
#include "BLXUICommandExport.h"

class BLX_UI_COMMAND_API BLXCommandBase : public BLXStateCommand {
  DRX_DECLARE_CLASS(BLXCommandBase)
 public:
  explicit BLXCommandBase(BLXCommandDefinition* iDefinition);
  ~BLXCommandBase() override;

  DRXString GetResourceFilename(int i) override;
  DRXString GetResourceClass(int i) override;
  int IsOtherResourceFile(int i) override;
  void CheckObjectInCreationModeWithSubCmds() override;
  void CheckObjectInEditionModeWithSubCmds() override;

  // The concrete command creates the facets it needs and leaves the others null.
  virtual void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                            BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                            BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) = 0;
  virtual void CheckObjectInCreationMode() {}
  virtual void CheckObjectInEditionMode() {}

  void Configure();

  BLXBasesAccessAdapter*& GetBasesAccess() { return basesAccessAdapter_; }
  BLXFacetsAccessAdapter*& GetFacetsAccess() { return facetsAccess_; }
  BLXDashboardBase*& GetDashboardBase() { return dashboard_; }
  BLXDisplayBase*& GetDisplayBase() { return display_; }
  BLXFeatureBase*& GetFeatureBase() { return feature_; }
  BLXManipulatorBase*& GetManipulatorBase() { return manipulator_; }
  BLXSettingsBase*& GetSettingsBase() { return settings_; }
  BLXPanelBase*& GetPanelBase() { return panel_; }
  BLXParmBase*& GetParmBase() { return parm_; }
  BLXSubCommandHandler*& GetSubCommandHandler() { return subCommands_; }
  BLXManipulatorHandler* GetManips();
  void SetPanel(BLXSubPanel* panel);
  BLXSubPanel* GetPanel();

 private:
  BLXBasesAccessAdapter* basesAccessAdapter_ = nullptr;
  BLXFacetsAccessAdapter* facetsAccess_ = nullptr;
  BLXDashboardBase* dashboard_ = nullptr;
  BLXDisplayBase* display_ = nullptr;
  BLXFeatureBase* feature_ = nullptr;
  BLXManipulatorBase* manipulator_ = nullptr;
  BLXPanelBase* panel_ = nullptr;
  BLXParmBase* parm_ = nullptr;
  BLXSettingsBase* settings_ = nullptr;
  BLXSubCommandHandler* subCommands_ = nullptr;
};

class BLX_UI_COMMAND_API BLXSubCommandBase : public BLXSubCommand {
 public:
  BLXSubCommandBase(BLXStateCommand* iCommand, int iSubCommandID, int iParentWidgetID);
  ~BLXSubCommandBase() override;
  BLXSubCommandBase(const BLXSubCommandBase&) = delete;
  BLXSubCommandBase& operator=(const BLXSubCommandBase&) = delete;

  virtual void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                            BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                            BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) = 0;
  virtual BLXSubPanel* CreateSubPanel(BLXSubPanel* const iParent, const DRXString& iName) = 0;
  virtual void SetSelectorToSubPanel(BLXSelectorWidget*) {}
  void CheckObjectInCreationMode() override {}
  void CheckObjectInEditionMode() override {}

  void Configure();

  int GetSubCommandID() const override { return id_; }
  BLXFacetsAccess* GetSubCommandFacets() const override { return facetsAccess_; }
  BLXBasesAccessAdapter*& GetBasesAccess() { return basesAccess_; }
  BLXFacetsAccessAdapter*& GetFacetsAccess() { return facetsAccess_; }
  BLXStateCommand* GetStateCommand() const { return command_; }
  int GetParentWidgetID() const { return parentWidget_; }
  BLXDashboardBase*& GetDashboardBase() { return dashboard_; }
  BLXDisplayBase*& GetDisplayBase() { return display_; }
  BLXFeatureBase*& GetFeatureBase() { return feature_; }
  BLXManipulatorBase*& GetManipulatorBase() { return manipulator_; }
  BLXSettingsBase*& GetSettingsBase() { return settings_; }
  BLXPanelBase*& GetPanelBase() { return panel_; }
  BLXParmBase*& GetParmBase() { return parm_; }
  BLXSubCommandHandler*& GetSubCommandHandler() { return subCommands_; }
  BLXManipulatorHandler* GetManips();
  void SetPanel(BLXSubPanel* panel);
  BLXSubPanel* GetPanel();

  void SetUseAnotherMyFeature(bool use) { useAnother_ = use; }
  bool GetUseAnotherMyFeature() const { return useAnother_; }
  void SetAnotherMyFeature(const DRXISpecObject_var& feature) { another_ = feature; }
  DRXISpecObject_var& GetAnotherMyFeature() { return another_; }
  void SetForceManipulatorUpdate(bool force) { forceManipulators_ = force; }
  bool GetForceManipulatorUpdate() const { return forceManipulators_; }

 private:
  BLXBasesAccessAdapter* basesAccess_ = nullptr;
  BLXFacetsAccessAdapter* facetsAccess_ = nullptr;
  BLXStateCommand* command_;
  int id_;
  int parentWidget_;
  BLXDashboardBase* dashboard_ = nullptr;
  BLXDisplayBase* display_ = nullptr;
  BLXFeatureBase* feature_ = nullptr;
  BLXManipulatorBase* manipulator_ = nullptr;
  BLXPanelBase* panel_ = nullptr;
  BLXParmBase* parm_ = nullptr;
  BLXSettingsBase* settings_ = nullptr;
  BLXSubCommandHandler* subCommands_ = nullptr;
  bool useAnother_ = false;
  bool forceManipulators_ = false;
  DRXISpecObject_var another_;
};
