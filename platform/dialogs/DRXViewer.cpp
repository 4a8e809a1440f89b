// The host's window layout: current layout, window and viewer modes.
#include "DRXViewer.h"

namespace {
DRXFrmLayout* g_currentLayout = nullptr;
}  // namespace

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

void DRXFrmLayout::SetHasWindow(bool has) {
  if (has && !window_) window_ = std::make_unique<DRXFrmWindow>();
  if (!has) window_.reset();
}
