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

// The eight bases and the two access objects that a command and a sub-command
// each own, with their accessors. The dashboard, display and feature bases are
// built with the flag true for a command and false for a sub-command.
class BLX_UI_COMMAND_API BLXBasesOwner {
 public:
  explicit BLXBasesOwner(bool ofCommand);
  // Deletes the bases access, the facets access, then the eight bases in the
  // order dashboard, display, feature, manipulator, panel, parm, settings,
  // sub-command handler. Facets are deleted by the facets access.
  virtual ~BLXBasesOwner();
  BLXBasesOwner(const BLXBasesOwner&) = delete;
  BLXBasesOwner& operator=(const BLXBasesOwner&) = delete;

  // The concrete class creates the facets it needs and leaves the others null.
  virtual void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                            BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                            BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) = 0;

  BLXBasesAccessAdapter*& GetBasesAccess() { return basesAccess_; }
  BLXFacetsAccessAdapter*& GetFacetsAccess() { return facetsAccess_; }
  BLXDashboardBase*& GetDashboardBase() { return dashboard_; }
  BLXDisplayBase*& GetDisplayBase() { return display_; }
  BLXFeatureBase*& GetFeatureBase() { return feature_; }
  BLXManipulatorBase*& GetManipulatorBase() { return manipulator_; }
  BLXSettingsBase*& GetSettingsBase() { return settings_; }
  BLXPanelBase*& GetPanelBase() { return panel_; }
  BLXParmBase*& GetParmBase() { return parm_; }
  BLXSubCommandHandler*& GetSubCommandHandler() { return subCommands_; }
  // The manipulator base's handler, or null without a manipulator base.
  BLXManipulatorHandler* GetManips();
  // Gives the sub-panel to the panel base; nothing without a panel base.
  void SetPanel(BLXSubPanel* panel);
  BLXSubPanel* GetPanel();

 protected:
  // Steps 1 to 3 of configuring: the bases access over the eight bases, the
  // facets (CreateFacets), the facets access over them.
  void CreateAccessObjects();
  // Connects `base` (when there is one) to both access objects and `command`.
  void Connect(BLXCommonBase* base, BLXIStateCommandAccess* command);

 private:
  BLXBasesAccessAdapter* basesAccess_ = nullptr;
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

class BLX_UI_COMMAND_API BLXCommandBase : public BLXStateCommand, public BLXBasesOwner {
  DRX_DECLARE_CLASS(BLXCommandBase)
 public:
  explicit BLXCommandBase(BLXCommandDefinition* iDefinition);
  ~BLXCommandBase() override;

  DRXString GetResourceFilename(int i) override;
  DRXString GetResourceClass(int i) override;
  int IsOtherResourceFile(int i) override;
  void CheckObjectInCreationModeWithSubCmds() override;
  void CheckObjectInEditionModeWithSubCmds() override;

  virtual void CheckObjectInCreationMode() {}
  virtual void CheckObjectInEditionMode() {}

  void Configure();
};

class BLX_UI_COMMAND_API BLXSubCommandBase : public BLXSubCommand, public BLXBasesOwner {
 public:
  BLXSubCommandBase(BLXStateCommand* iCommand, int iSubCommandID, int iParentWidgetID);
  ~BLXSubCommandBase() override;

  virtual BLXSubPanel* CreateSubPanel(BLXSubPanel* const iParent, const DRXString& iName) = 0;
  virtual void SetSelectorToSubPanel(BLXSelectorWidget*) {}
  void CheckObjectInCreationMode() override {}
  void CheckObjectInEditionMode() override {}

  void Configure();

  int GetSubCommandID() const override { return id_; }
  BLXFacetsAccess* GetSubCommandFacets() const override;
  BLXStateCommand* GetStateCommand() const { return command_; }
  int GetParentWidgetID() const { return parentWidget_; }

  void SetUseAnotherMyFeature(bool use) { useAnother_ = use; }
  bool GetUseAnotherMyFeature() const { return useAnother_; }
  void SetAnotherMyFeature(const DRXISpecObject_var& feature) { another_ = feature; }
  DRXISpecObject_var& GetAnotherMyFeature() { return another_; }
  void SetForceManipulatorUpdate(bool force) { forceManipulators_ = force; }
  bool GetForceManipulatorUpdate() const { return forceManipulators_; }

 private:
  BLXStateCommand* command_;
  int id_;
  int parentWidget_;
  bool useAnother_ = false;
  bool forceManipulators_ = false;
  DRXISpecObject_var another_;
};

// The creator a command plug-in registers under its command class name when it
// is loaded: a new command on the definition, or null when the allocation fails.
using BLXCommandCreator = BLXCommandBase* (*)(BLXCommandDefinition* iDefinition);

// Registers `creator` with the host under `className`; the host hands it the
// definition that the workbench header carries. False for a null name or
// creator, or a name registered already.
BLX_UI_COMMAND_API bool BLXRegisterCommandCreator(const char* className, BLXCommandCreator creator);
