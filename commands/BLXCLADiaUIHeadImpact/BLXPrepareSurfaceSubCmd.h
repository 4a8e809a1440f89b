// The prepare-surface sub-command of the head-impact command (stand-in of the
// framework's): it owns the object state and records how it was made and
// configured; ShowManipulators switches its direction arrows on or off.
#pragma once

#include "BLXCLADiaUIHeadImpactExport.h"
#include "BLXPatchFromCurvesSubCommands.h"

class BLX_HEAD_IMPACT_COMMAND_API BLXPrepareSurfaceSubCmd : public BLXRecordingSubCmd {
 public:
  BLXPrepareSurfaceSubCmd(BLXStateCommand* command, int id, int parentWidget, int a, const GUID& component, int b,
                          int c, const GUID* second, bool d);
  void UseDirectionManipulators(int kind);
  void ShowManipulators(bool show);
  bool ShowsManipulators() const noexcept { return shown_; }
  const GUID& GetComponent() const noexcept { return component_; }

 private:
  GUID component_;
  bool shown_ = false;
};
