// The feature-conversion panel.
#include "BLXFeatureConversionPanel.h"

namespace {

// Describes one widget of a table from which the constructor builds the panel: each parent is
// looked up by id among the widgets already added, starting with the panel itself as 1.
struct ConversionPanelWidget {
  int id, type, parent, row, column;
  const char* resource;
};
// Order matters: frame 2 must come before labels 3 and 4, which name it as parent. A row whose
// parent is not found is skipped.
constexpr ConversionPanelWidget kConversionPanelWidgets[] = {
    {2, 21, 1, 0, 0, "FrameLabel"}, {3, 6, 2, 0, 0, "LabelConversion1"}, {4, 6, 2, 1, 0, "LabelConversion2"}};

}  // namespace

BLXFeatureConversionPanel::BLXFeatureConversionPanel(DRXDlgDialog* iParent) : BLXSubPanel(iParent, "") {
  AddWidget(1, this);
  for (const ConversionPanelWidget& w : kConversionPanelWidgets) {
    DRXDialog* parent = GetWidget(w.parent);
    DRXDialog* widget = parent ? BLXMakePanelWidget(w.type, parent, w.resource) : nullptr;
    if (!widget) continue;
    widget->SetGridConstraints(w.row, w.column, 1, 1, 30);
    AddWidget(w.id, widget);
  }
}

BLXFeatureConversionPanel::~BLXFeatureConversionPanel() = default;

DRXString BLXFeatureConversionPanel::GetResourceFilename(int) const {
  return DRXString("BLXFeatureConversionPanel");
}
