// The patch-from-curves command: creates and edits a patch-from-curves
// feature spanned by two to four boundary curves, each with optional
// supports. It attaches four prepare-curves sub-commands (one per edge), the
// result sub-command with the 28 deviation items, the approximation, output
// and topology sub-commands; declares one selection state with support per
// edge; and moves the feature's attributes through its feature facet. Its
// panel facet keeps the dependent widgets, its dashboard facet offers the
// apply-mode items.
#pragma once

#include "BLXCLAShapePatchFromCurves2Panel.h"
#include "BLXCLAShpUIPatchFromCurves2Export.h"
#include "BLXCommandBase.h"

class BLX_PFC_COMMAND_API BLXCLAShapePatchFromCurves2Cmd : public BLXCommandBase {
  DRX_DECLARE_CLASS(BLXCLAShapePatchFromCurves2Cmd)
 public:
  explicit BLXCLAShapePatchFromCurves2Cmd(BLXCommandDefinition* iDefinition);
  ~BLXCLAShapePatchFromCurves2Cmd() override;

  DRXString GetResourceFilename(int i) override;
  DRXString GetResourceClass(int i) override;
  int IsOtherResourceFile(int i) override;
  void CreatePanel() override;
  void CreateSelectionStates() override;
  void CreateFeature(DRXBaseUnknown_var& ioFeature) override;
  void ConfigureSelectionStateContextMenu(BLXSelectionState* iState, DRXRawCollint& ioItems) override;
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;

  // The value written to the feature's "Alternative".
  int GetAlternativeCounter() const noexcept { return alternative_; }
  void SetAlternativeCounter(int value) noexcept { alternative_ = value; }
  // The command's panel, or null before the graph is built.
  BLXCLAShapePatchFromCurves2Panel* GetPfcPanel();

 private:
  int alternative_ = -1;
};

// Feature to panel and back, and the alternative after an apply.
class BLX_PFC_COMMAND_API BLXCLAShapePatchFromCurves2CmdFeatureFacet : public BLXUIFacet {
 public:
  explicit BLXCLAShapePatchFromCurves2CmdFeatureFacet(BLXCLAShapePatchFromCurves2Cmd* command) : command_(command) {}
  ~BLXCLAShapePatchFromCurves2CmdFeatureFacet() override { command_ = nullptr; }
  HRESULT SetFeatureDataCore() override;
  HRESULT GetFeatureDataCore() override;
  bool ApplyActionCore(bool request) override;
  void DetachCommand() noexcept { command_ = nullptr; }

 private:
  BLXCLAShapePatchFromCurves2Cmd* command_;
};

// Widget callbacks and dependent widgets.
class BLX_PFC_COMMAND_API BLXCLAShapePatchFromCurves2CmdPanelFacet : public BLXUIFacet {
 public:
  explicit BLXCLAShapePatchFromCurves2CmdPanelFacet(BLXCLAShapePatchFromCurves2Cmd* command) : command_(command) {}
  ~BLXCLAShapePatchFromCurves2CmdPanelFacet() override { command_ = nullptr; }
  int PanelCBCore(int iWidget) override;
  void SetDependentWidgetsCore() override;
  void DetachCommand() noexcept { command_ = nullptr; }

 private:
  BLXCLAShapePatchFromCurves2Cmd* command_;
};

class BLX_PFC_COMMAND_API BLXCLAShapePatchFromCurves2CmdDashboardFacet : public BLXUIFacet {
 public:
  void GetDashboardItemsCore(std::vector<int>& ioItems) override;
};

// The exported creator: a new command on the definition, or null when the
// allocation fails.
BLX_PFC_COMMAND_API BLXCommandBase* fctCreateBLXCLAShapePatchFromCurves2Cmd(BLXCommandDefinition* iDefinition);
