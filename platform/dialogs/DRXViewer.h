// The host's window layout (stand-in): the current layout, its current window
// and that window's viewer with its view modes.
//
// Choices callers rely on:
//   - there is no current layout until one is set (a session or a test sets
//     it); the layout owns its windows, a window its viewer;
//   - a view mode is a number; ViewMode(m) answers 1 when mode m is on, 0
//     otherwise (mode 8: textures); every mode starts off;
//   - the viewer looks at the model from its viewpoint: a sight direction
//     (from the eye into the scene), an up direction and a projection; it
//     starts at the isometric view (sight (-1, -1, -1), up (0, 0, 1),
//     orthographic).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "DRXDialogsExport.h"

struct DRXViewpoint {
  double sight[3] = {-1.0, -1.0, -1.0};
  double up[3] = {0.0, 0.0, 1.0};
  bool perspective = false;
};

class DRX_DIALOGS_API DRXViewer {
 public:
  int ViewMode(int mode) const { return modes_.count(mode) ? 1 : 0; }
  void SetViewMode(int mode, bool on);

  const DRXViewpoint& GetViewpoint() const noexcept { return viewpoint_; }
  // Refused (false, the viewpoint unchanged) for a direction that is not
  // finite or vanishes, and for an up direction parallel to the sight.
  bool SetViewpoint(const DRXViewpoint& viewpoint);
  // A standard view, z up: "iso" (sight (-1, -1, -1)), "front" (along +y),
  // "back" (-y), "left" (+x), "right" (-x), each with up +z; "top" (along -z)
  // and "bottom" (+z), each with up +y. Orthographic. False (unchanged) for
  // another name.
  bool SetStandardView(const std::string& name);

 private:
  std::set<int> modes_;
  DRXViewpoint viewpoint_;
};

class DRX_DIALOGS_API DRXFrmWindow {
 public:
  DRXViewer* GetViewer() noexcept { return &viewer_; }

 private:
  DRXViewer viewer_;
};

class DRX_DIALOGS_API DRXFrmLayout {
 public:
  DRXFrmLayout();
  ~DRXFrmLayout();
  DRXFrmLayout(const DRXFrmLayout&) = delete;
  DRXFrmLayout& operator=(const DRXFrmLayout&) = delete;
  // The current layout, or null.
  static DRXFrmLayout* GetCurrentLayout();
  // Makes `layout` current (null: none); a layout destroyed while current is
  // no longer current.
  static void SetCurrentLayout(DRXFrmLayout* layout);
  // The current window, or null when the layout has none.
  DRXFrmWindow* GetCurrentWindow() noexcept { return window_.get(); }
  // Gives the layout a window (made current) or takes it away.
  void SetHasWindow(bool has);

 private:
  std::unique_ptr<DRXFrmWindow> window_;
};
