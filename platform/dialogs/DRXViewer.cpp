// The host's window layout: current layout, window and viewer modes.
#include "DRXViewer.h"

#include <cmath>

namespace {
// Not an owning pointer: SetCurrentLayout stores whatever it is given, and the layout's destructor
// clears it when that layout is the current one, so it doesn't dangle.
DRXFrmLayout* g_currentLayout = nullptr;

struct ViewerStandardView {
  const char* name;
  DRXViewpoint viewpoint;
};
constexpr ViewerStandardView kViewerStandardViews[] = {
    {"iso", {{-1.0, -1.0, -1.0}, {0.0, 0.0, 1.0}, false}}, {"front", {{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, false}},
    {"back", {{0.0, -1.0, 0.0}, {0.0, 0.0, 1.0}, false}},  {"left", {{1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, false}},
    {"right", {{-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, false}}, {"top", {{0.0, 0.0, -1.0}, {0.0, 1.0, 0.0}, false}},
    {"bottom", {{0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}, false}},
};
}  // namespace

bool DRXViewer::SetViewpoint(const DRXViewpoint& viewpoint) {
  const double* s = viewpoint.sight;
  const double* u = viewpoint.up;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(s[i]) || !std::isfinite(u[i])) return false;
  // The cross product's squared length is ss * uu * sin², so the test against 1e-12 (the square of
  // 1e-6) holds for directions of any length. For sight (-1, -1, -1) and up (0, 0, 1), ss is 3, uu
  // is 1 and the cross product is (-1, 1, 0), giving 2 against 3e-12: accepted. The negated
  // comparisons also refuse a NaN from overflowing products.
  const double ss = s[0] * s[0] + s[1] * s[1] + s[2] * s[2], uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double cx = s[1] * u[2] - s[2] * u[1], cy = s[2] * u[0] - s[0] * u[2], cz = s[0] * u[1] - s[1] * u[0];
  // Parallel within a millionth of a radian.
  if (!(ss > 0.0) || !(uu > 0.0) || !(cx * cx + cy * cy + cz * cz > 1e-12 * ss * uu)) return false;
  viewpoint_ = viewpoint;
  return true;
}

bool DRXViewer::SetStandardView(const std::string& name) {
  for (const ViewerStandardView& view : kViewerStandardViews)
    if (name == view.name) return SetViewpoint(view.viewpoint);
  return false;
}

void DRXViewer::SetViewMode(int mode, bool on) {
  if (on)
    modes_.insert(mode);
  else
    modes_.erase(mode);
}

DRXFrmLayout::DRXFrmLayout() : window_(std::make_unique<DRXFrmWindow>()) {}

DRXFrmLayout::~DRXFrmLayout() {
  if (g_currentLayout == this) g_currentLayout = nullptr;
}

DRXFrmLayout* DRXFrmLayout::GetCurrentLayout() {
  return g_currentLayout;
}

void DRXFrmLayout::SetCurrentLayout(DRXFrmLayout* layout) {
  g_currentLayout = layout;
}

// Asking for a window twice keeps the existing one with its modes and viewpoint. Removing it
// destroys its viewer, so pointers from GetCurrentWindow end there, and a later window starts from
// the defaults.
void DRXFrmLayout::SetHasWindow(bool has) {
  if (has && !window_) window_ = std::make_unique<DRXFrmWindow>();
  if (!has) window_.reset();
}
