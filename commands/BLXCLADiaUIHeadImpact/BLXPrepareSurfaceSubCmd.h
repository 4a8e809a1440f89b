// The prepare-surface sub-command of the head-impact command (stand-in of the
// framework's): it records how it was made and configured. While
// ShowManipulators(true), it shows one arrow (manipulator kind 2) per analysed
// object at the object's foot point along its face normal, turned when the
// object's entry of integer list 1 is -1; a click on arrow i flips entry i + 1
// between -1 (analysed from the other side) and 1, the list growing with 1s.
#pragma once

#include <string>
#include <vector>
#include "BLXCLADiaUIHeadImpactExport.h"

#include "BLXCommandBase.h"

class BLX_HEAD_IMPACT_COMMAND_API BLXPrepareSurfaceSubCmd : public BLXSubCommandBase {
 public:
  BLXPrepareSurfaceSubCmd(BLXStateCommand* command, int id, int parentWidget, int a, const GUID& component, int b,
                          int c, const GUID* second, bool d);
  void UseDirectionManipulators(int kind);
  void ShowManipulators(bool show);
  bool ShowsManipulators() const noexcept { return shown_; }
  const GUID& GetComponent() const noexcept { return component_; }
  // The constructor's further arguments (booleans and identifiers as 0 or 1)
  // and the configuration calls ("UseDirectionManipulators(1)").
  const std::vector<int>& GetArguments() const noexcept { return arguments_; }
  const std::vector<std::string>& GetCalls() const noexcept { return calls_; }
  BLXSubPanel* CreateSubPanel(BLXSubPanel* const parent, const DRXString& name) override;
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;

  // The manipulator kind of the arrows.
  static constexpr int kArrowKind = 2;
  // Makes the arrows anew (none while hidden).
  void CreateArrows(BLXManipulatorHandler& handler);
  // The possible apply mode of an event on an arrow: 1 after a click, else 0.
  int ArrowEvent(int event, BLXManipulator* manipulator);

 private:
  DRXBaseUnknown* Feature() const;
  GUID component_;
  std::vector<int> arguments_;
  std::vector<std::string> calls_;
  bool shown_ = false;
};
