// The panel of the surface-offset command, its six facets and its three
// sub-commands (approximation, output, result with the deviation item).
#pragma once

#include <string>

#include "BLXCLAShapeSurfaceOffset2Cmd.h"
#include "BLXCLAShpMdlSurfaceOffset2.h"
#include "BLXIGSMMultiSel.h"

// Widget numbers of the panel.
namespace BLXSurfaceOffset2Widgets {
constexpr int Panel = 1, ContainerHidden = 2, ContainerHidden2 = 3, TabContainer1 = 4, TabOptions = 5,
              ParmSpinnerDistance = 6, InvisibleFrameTop = 7, InvisibleFrameType = 8, InvisibleFrameSelection = 9,
              FrameDistance = 10, FrameSpinnerDistance = 11, FrameParameter = 12, FrameOutput = 13, MoreLess = 14,
              LabelType = 15, LabelSelectionElement = 16, ComboBoxType = 17, SurfaceSelSet = 18,
              SurfaceVariableSelSet = 19, CheckButtonDisplayNormals = 20, CheckButtonScaling = 21, SpinnerScaling = 22,
              InvisiblePushButtonType = 23, PushButtonInvert = 24;
}  // namespace BLXSurfaceOffset2Widgets

// Reads and writes of the command's feature shared by the facets.
namespace BLXSurfaceOffset2UI {
// The feature's attribute access (null without feature or access).
BLXIAttributeAccess_var Access(BLXCLAShapeSurfaceOffset2Cmd* command);
// "OffsetTypeValue": S_OK with 1 or 2, else a failure.
HRESULT ReadOffsetType(BLXIAttributeAccess* access, int& type);
// Reads bool `index` of `component` on `object` and writes back its opposite.
HRESULT InvertFlag(DRXBaseUnknown* object, int index, const GUID* component);
// The panel's check button / spinner state (false, 1.0 without the widget).
bool IsChecked(BLXSubPanel* panel, int widget);
void SetChecked(BLXSubPanel* panel, int widget, bool checked);
double GetSpinnerValue(BLXSubPanel* panel, int widget);
void SetSpinnerValue(BLXSubPanel* panel, int widget, double value);
int GetComboIndex(BLXSubPanel* panel, int widget);
}  // namespace BLXSurfaceOffset2UI

class BLXCLAShapeSurfaceOffset2ParmFacet;

class BLXCLAShapeSurfaceOffset2Panel : public BLXSubPanel {
 public:
  explicit BLXCLAShapeSurfaceOffset2Panel(DRXDlgDialog* iMainPanel);
  ~BLXCLAShapeSurfaceOffset2Panel() override;
  DRXString GetResourceFilename(int level) const override;
};

class BLXCLAShapeSurfaceOffset2FeatureFacet : public BLXUIFacet {
 public:
  explicit BLXCLAShapeSurfaceOffset2FeatureFacet(BLXCLAShapeSurfaceOffset2Cmd* command) : command_(command) {}
  ~BLXCLAShapeSurfaceOffset2FeatureFacet() override;
  HRESULT SetFeatureDataCore() override;
  HRESULT GetFeatureDataCore() override;
  bool ApplyActionCore(bool request) override;

 private:
  // The spinner shows the feature's distance.
  void ShowDistance();
  BLXCLAShapeSurfaceOffset2ParmFacet* ParmFacet() const;
  BLXCLAShapeSurfaceOffset2Cmd* command_;
};

class BLXCLAShapeSurfaceOffset2PanelFacet : public BLXUIFacet {
 public:
  explicit BLXCLAShapeSurfaceOffset2PanelFacet(BLXCLAShapeSurfaceOffset2Cmd* command) : command_(command) {}
  ~BLXCLAShapeSurfaceOffset2PanelFacet() override;
  int PanelCBCore(int iWidget) override;
  void SetDependentWidgetsCore() override;
  bool SetOKSensitivityCore() override;

 private:
  BLXCLAShapeSurfaceOffset2Cmd* command_;
};

// The spinner and the constant arrows drive a working copy of
// "OffsetDistanceConstant"; the feature facet writes it into the feature
// through its attribute access (so that the feature and its elements see the
// change) and reads it back from the feature.
class BLXCLAShapeSurfaceOffset2ParmFacet : public BLXUIFacet {
 public:
  ~BLXCLAShapeSurfaceOffset2ParmFacet() override;
  int NParmsToBeHandled() override { return 1; }
  HRESULT GetParmDescriptionCore(int i, DRXCkeParm*& parm, int& widgetId) override;
  using BLXUIFacet::IsParmHandled;
  bool IsParmHandled(int i) const { return i == 0; }
  // The working copy (made from the feature's value on first use), or null.
  DRXCkeParm* GetDistance();
  // The copy takes the feature's value / the feature takes the copy's.
  HRESULT ReadFromFeature();
  HRESULT WriteToFeature();

 private:
  BLXIAttributeAccess_var FeatureAccess();
  DRXCkeParm_var distance_;
};

class BLXCLAShapeSurfaceOffset2DashboardFacet : public BLXUIFacet {
 public:
  ~BLXCLAShapeSurfaceOffset2DashboardFacet() override;
  void GetDashboardItemsCore(std::vector<int>& ioItems) override;
};

class BLXCLAShapeSurfaceOffset2SelectionFacet : public BLXUIFacet {
 public:
  explicit BLXCLAShapeSurfaceOffset2SelectionFacet(BLXCLAShapeSurfaceOffset2Cmd* command) : command_(command) {}
  ~BLXCLAShapeSurfaceOffset2SelectionFacet() override;
  void UpdateSelectionStatesCore();
  // Objects of the set's selection types (faces, surface features and datums
  // with faces), each cell once.
  bool AcceptSelectionCore(int set, const GUID* component, DRXBaseUnknown* object,
                           const BLXListOfSpecObj& current) override;

 private:
  BLXCLAShapeSurfaceOffset2Cmd* command_;
};

class BLXCLAShapeSurfaceOffset2ManipulatorFacet : public BLXUIFacet {
 public:
  explicit BLXCLAShapeSurfaceOffset2ManipulatorFacet(BLXCLAShapeSurfaceOffset2Cmd* command) : command_(command) {}
  ~BLXCLAShapeSurfaceOffset2ManipulatorFacet() override;
  void CreateManipulatorsCore(int mask, BLXManipulatorHandler& handler) override;
  void UpdateManipulatorsCore(int mask, BLXManipulatorHandler& handler) override;
  void CleanManipulatorsCore(int mask);
  int ManipCBCore(int event, BLXManipulator* manipulator, int detail) override;
  int ManipContextCBCore(BLXManipulator* manipulator, int item) override;
  // The context item `item` on manipulator `index` (the offset type decides the kind).
  int ManipContextCBCore(int iKind, int iIndex, int iItem);
  void ResetManipulators();
  void AddContextMenus(int iKind, int iIndex, bool iWithSpread);
  const BLXListOfSpecObj& GetRememberedSurfaces() const noexcept { return remembered_; }

 private:
  BLXManipulatorHandler* Handler() const;
  DRXCkeParm* ConstantDistance() const;
  // A variable arrow's working copy goes into its corner's distance.
  HRESULT WriteCornerDistance(BLXManipulator* arrow);
  BLXCLAShapeSurfaceOffset2Cmd* command_;
  BLXListOfSpecObj remembered_;
};

// ---- sub-commands

// The approximation settings of the feature: the tolerance (mm) in the editor
// "ApproximationTolerance" of its sub-panel, read from and written to the
// feature's approximation component.
class BLXApproximationSubCmd : public BLXSubCommandBase {
 public:
  BLXApproximationSubCmd(BLXStateCommand* iCommand, int iSubCommandID, int iParentWidgetID, int iOption,
                         const bool (&iFlags)[11], int iLast);
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;
  BLXSubPanel* CreateSubPanel(BLXSubPanel* const iParent, const DRXString& iName) override;
};

// The output options of the feature: the check button "CheckButtonOneOutputPerInput"
// for the shared "CreateOneOutputPerInputElement".
class BLXOutputSubCmd : public BLXSubCommandBase {
 public:
  BLXOutputSubCmd(BLXStateCommand* iCommand, int iSubCommandID, int iParentWidgetID, DRXBaseUnknown* iMultiResult);
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;
  BLXSubPanel* CreateSubPanel(BLXSubPanel* const iParent, const DRXString& iName) override;
};

// The result of the last build: after each apply its deviation items show the
// feature's largest deviation ("DeviationValue", mm) and where it lies
// ("DeviationPosition", "x y z").
class BLXResultSubCmd : public BLXSubCommandBase {
 public:
  static constexpr unsigned _UndefinedID = 0xFFFFFFFFu;
  BLXResultSubCmd(BLXStateCommand* iCommand, int iSubCommandID, int iParentWidgetID, bool iA, bool iB, bool iC, bool iD,
                  bool iE, int iFirst, int iSecond, bool iFlag, unsigned iMask, bool iLast);
  void AddDeviationItem(int iType, int iIndex, int iKind, const char* iName, unsigned iId, bool iShown);
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;
  BLXSubPanel* CreateSubPanel(BLXSubPanel* const iParent, const DRXString& iName) override;
  // Shows the feature's deviation in the items: false when it cannot be read.
  bool ShowDeviation();

 private:
  std::string itemName_;
};
