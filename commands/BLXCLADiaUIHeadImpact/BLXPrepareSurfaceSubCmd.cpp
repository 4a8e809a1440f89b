// The prepare-surface sub-command of the head-impact command.
#include "BLXPrepareSurfaceSubCmd.h"

BLXPrepareSurfaceSubCmd::BLXPrepareSurfaceSubCmd(BLXStateCommand* command, int id, int parentWidget, int a,
                                                 const GUID& component, int b, int c, const GUID* second, bool d)
    : BLXRecordingSubCmd(command, id, parentWidget, {a, b, c, second ? 1 : 0, d ? 1 : 0}), component_(component) {}

void BLXPrepareSurfaceSubCmd::UseDirectionManipulators(int kind) {
  Call("UseDirectionManipulators", {kind});
}

void BLXPrepareSurfaceSubCmd::ShowManipulators(bool show) {
  Call("ShowManipulators", {show ? 1 : 0});
  shown_ = show;
}
