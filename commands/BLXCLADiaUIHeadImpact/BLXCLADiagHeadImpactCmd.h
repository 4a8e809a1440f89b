// The head-impact diagnosis command: the designer selects the objects to
// diagnose, sets the tessellation, topology and radius options, and may give
// some objects a distance of their own (separate or individual objects), each
// shown and edited with an arrow on the object. The command creates a
// head-impact diagnosis function through the container's diagnosis-function
// factory and moves values between its panel and the function through its
// facets; the function's update runs the diagnosis.
//
// Environment switches (presence only, read whenever a command or panel is
// built): BLX_ENABLE_APPLY_MODES adds the result sub-command and its frame,
// BLX_UI_SHOW_TOPOLOGY gives the topology sub-command a frame.
#pragma once

#include "BLXCLADiaUIHeadImpactExport.h"
#include "BLXCLADiagHeadImpactPanel.h"
#include "BLXCommandBase.h"

class BLX_HEAD_IMPACT_COMMAND_API BLXCLADiagHeadImpactCmd : public BLXCommandBase {
  DRX_DECLARE_CLASS(BLXCLADiagHeadImpactCmd)
 public:
  explicit BLXCLADiagHeadImpactCmd(BLXCommandDefinition* iDefinition);
  ~BLXCLADiagHeadImpactCmd() override;

  DRXString GetResourceFilename(int i) override;
  DRXString GetResourceClass(int i) override;
  int IsOtherResourceFile(int i) override;
  // Warns once when the current view shows no textures.
  void InitCommandCore() override;
  void CreatePanel() override;
  void CreateSelectionStates() override;
  void CreateFeature(DRXBaseUnknown_var& ioFeature) override;
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;

  // The command's panel, or null before the graph is built.
  BLXCLADiagHeadImpactPanel* GetHeadImpactPanel();
};

// The record the parm facet fills for each parameter it handles.
struct BLXHeadImpactParmDescriptor {
  int attribute = -1;
  const GUID* component = nullptr;
  int widget = -1;
  int parmId = -1;
  bool flag = true;
  int value = -1;
};

// Diagnosis function to panel and back, per-object lists kept as long as the
// selections, the ignored-face warning after an apply.
class BLX_HEAD_IMPACT_COMMAND_API BLXCLADiagHeadImpactFeatureFacet : public BLXUIFacet {
 public:
  explicit BLXCLADiagHeadImpactFeatureFacet(BLXCLADiagHeadImpactCmd* command) : command_(command) {}
  ~BLXCLADiagHeadImpactFeatureFacet() override { command_ = nullptr; }
  HRESULT SetFeatureSelectionCore(int set, const BLXListOfSpecObj& objects) override;
  HRESULT SetFeatureDataCore() override;
  HRESULT GetFeatureDataCore() override;
  bool ApplyActionCore(bool request) override;

 private:
  BLXCLADiagHeadImpactCmd* command_;
};

class BLX_HEAD_IMPACT_COMMAND_API BLXCLADiagHeadImpactPanelFacet : public BLXUIFacet {
 public:
  explicit BLXCLADiagHeadImpactPanelFacet(BLXCLADiagHeadImpactCmd* command) : command_(command) {}
  ~BLXCLADiagHeadImpactPanelFacet() override { command_ = nullptr; }
  int PanelCBCore(int iWidget) override;
  void SetDependentWidgetsCore() override;

 private:
  BLXCLADiagHeadImpactCmd* command_;
};

// Binds the parameter widgets 31 to 34 to the diagnosis function's
// parameters 0 to 3 (component IID_BLXIDiagHeadImpact).
class BLX_HEAD_IMPACT_COMMAND_API BLXCLADiagHeadImpactParmFacet : public BLXUIFacet {
 public:
  int NParmsToBeHandled() override { return 4; }
  // S_OK with the descriptor of parameter i (0 to 3); E_FAIL and the
  // descriptor unchanged otherwise.
  HRESULT GetParmDescription(int i, BLXHeadImpactParmDescriptor& ioDescriptor) const;
  // The framework's form: the described parameter of the command's function.
  HRESULT GetParmDescriptionCore(int i, DRXCkeParm*& parm, int& widgetId) override;
  using BLXUIFacet::IsParmHandled;
  bool IsParmHandled(int i) const { return static_cast<unsigned>(i) < 4u; }
};

class BLX_HEAD_IMPACT_COMMAND_API BLXCLADiagHeadImpactSettingsFacet : public BLXUIFacet {
 public:
  explicit BLXCLADiagHeadImpactSettingsFacet(BLXCLADiagHeadImpactCmd* command) : command_(command) {}
  ~BLXCLADiagHeadImpactSettingsFacet() override { command_ = nullptr; }
  void LoadSettingsCore(DRXSettingRepository* repository) override;

 private:
  BLXCLADiagHeadImpactCmd* command_;
};

class BLX_HEAD_IMPACT_COMMAND_API BLXCLADiagHeadImpactDashboardFacet : public BLXUIFacet {
 public:
  void GetDashboardItemsCore(std::vector<int>& ioItems) override;
};

// One arrow per object with a distance of its own: kind 0 the separate
// objects, kind 1 the individual ones.
class BLX_HEAD_IMPACT_COMMAND_API BLXCLADiagHeadImpactManipulatorFacet : public BLXUIFacet {
 public:
  explicit BLXCLADiagHeadImpactManipulatorFacet(BLXCLADiagHeadImpactCmd* command) : command_(command) {}
  ~BLXCLADiagHeadImpactManipulatorFacet() override { command_ = nullptr; }
  void CreateManipulatorsCore(int mask, BLXManipulatorHandler& handler) override;
  void UpdateManipulatorsCore(int mask, BLXManipulatorHandler& handler) override;
  int ManipCBCore(int event, BLXManipulator* manipulator, int detail) override;
  // The event as the framework's event object gives it: manipulator kind and
  // index, event kind and detail code.
  int HandleManipulatorEvent(int kind, int index, int eventKind, int detail);

 private:
  BLXCLADiagHeadImpactCmd* command_;
};

// The exported creator: a new command on the definition, or null when the
// allocation fails.
BLX_HEAD_IMPACT_COMMAND_API BLXCommandBase* fctCreateBLXCLADiagHeadImpactCmd(BLXCommandDefinition* iDefinition);
