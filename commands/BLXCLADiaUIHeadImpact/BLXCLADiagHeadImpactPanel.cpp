// The head-impact panel.
#include "BLXCLADiagHeadImpactPanel.h"

#include "DRXEnvironment.h"

namespace {

constexpr const char* kHeadImpactPanelCatalog = "BLXCLADiagHeadImpactPanel";

}  // namespace

BLXCLADiagHeadImpactPanel::BLXCLADiagHeadImpactPanel(DRXDlgDialog* iParent) : BLXSubPanel(iParent, "") {
  // The value is not looked at, so a variable set to 0 turns its frame on as well.
  const bool topology = DRXGetEnv("BLX_UI_SHOW_TOPOLOGY") != nullptr;
  const bool applyModes = DRXGetEnv("BLX_ENABLE_APPLY_MODES") != nullptr;
  // The panel registers itself as widget 1 before anything else, because CreateWidget refuses a
  // parent it cannot find and the top-level frames name 1 as theirs.
  AddWidget(1, this);
  // The panel does not pass through CreateWidget, so its own entry in the record is written by
  // hand.
  creations_.push_back(Creation{0, 0, 21, 1, 0, "DialogMain", -1, -1});
  CreateWidget(100, 100, 4, 8, 1, "Container_Hidden");
  Layout("SetContainerRectDimensions(8,1,1)");
  Layout("SetHidden(8,1)");
  if (DRXDialog* hidden = GetWidget(8)) hidden->SetVisibility(0);
  CreateWidget(0, 0, 21, 16, 1, "InvisibleFrame_Selection");
  CreateWidget(0, 0, 30, 38, 16, "ObjectSelSet");
  Layout("SetSelectorLabelData(38,21,Label_Elements)");
  CreateWidget(1, 0, 5, 9, 1, "Frame_Tessallation");
  CreateWidget(0, 0, 12, 2, 9, "CheckButton_Length");
  // For type 23 the last two arguments are the parameter type and identifier. The identifier is
  // the widget number less 6 throughout: 31 shows 25, and 36 shows 30.
  CreateWidget(0, 1, 23, 31, 9, "Parm_Length", 1, 25);
  CreateWidget(0, 2, 6, 22, 9, "Label_Tolerance");
  CreateWidget(0, 3, 23, 32, 9, "Parm_Tolerance", 1, 26);
  CreateWidget(2, 0, 5, 10, 1, "Frame_Options");
  // A frame must be created before the widgets inside it: 14 needs 10, and 3 and 4 need 14.
  CreateWidget(0, 0, 5, 14, 10, "Frame_Topology");
  CreateWidget(0, 0, 12, 3, 14, "CheckButton_SharpBend");
  CreateWidget(1, 0, 12, 4, 14, "CheckButton_Edge");
  CreateWidget(0, 1, 21, 17, 10, "InvisibleFrame_Options");
  CreateWidget(0, 0, 6, 23, 17, "Label_Radius");
  CreateWidget(0, 1, 23, 33, 17, "Parm_Radius", 1, 27);
  CreateWidget(1, 0, 6, 24, 17, "Label_CurvatureRadius");
  CreateWidget(1, 1, 23, 34, 17, "Parm_CurvatureRadius", 1, 28);
  CreateWidget(3, 0, 5, 11, 1, "Frame_Parameters");
  CreateWidget(0, 0, 12, 5, 11, "CheckButton_Separate");
  CreateWidget(0, 1, 30, 39, 11, "SeparateObjectsSelSet");
  CreateWidget(0, 2, 21, 18, 11, "InvisibleFrame_ParmSeparate");
  CreateWidget(0, 0, 23, 35, 18, "Parm_Separate", 1, 29);
  CreateWidget(1, 0, 12, 6, 11, "CheckButton_Individual");
  CreateWidget(1, 1, 30, 40, 11, "IndividualObjectsSelSet");
  CreateWidget(1, 2, 21, 19, 11, "InvisibleFrame_ParmIndividual");
  CreateWidget(0, 0, 23, 36, 19, "Parm_Individual", 1, 30);
  CreateWidget(4, 0, 5, 12, 1, "Frame_Orientation");
  CreateWidget(0, 0, 12, 7, 12, "CheckButton_ShowNormals");
  CreateWidget(0, 1, 7, 37, 12, "PushButton_Reset");
  if (topology) CreateWidget(5, 0, 21, 15, 1, "InvisibleTopology");
  // The row depends on the topology frame, so no row stays empty when that frame is absent.
  if (applyModes) CreateWidget(topology ? 6 : 5, 0, 21, 20, 1, "InvisibleFrameApplyModes");
  Layout("AddAutoApplyMode(30)");
  Layout("AddAutoApplyMode(29)");
  // Panel parameters 30 and 29 are shown by widgets 36 and 35.
  MarkAutoApply(36);
  MarkAutoApply(35);
}

BLXCLADiagHeadImpactPanel::~BLXCLADiagHeadImpactPanel() = default;

DRXString BLXCLADiagHeadImpactPanel::GetResourceFilename(int i) const {
  // Index 0 and below name this panel's catalog; higher ones move down by one, so 1 asks the base
  // class for its 0.
  return i <= 0 ? DRXString(kHeadImpactPanelCatalog) : BLXSubPanel::GetResourceFilename(i - 1);
}

bool BLXCLADiagHeadImpactPanel::CreateWidget(int row, int column, int type, int id, int parent, const char* resource,
                                             int parmType, int parmId) {
  DRXDialog* parentWidget = GetWidget(parent);
  // A number already in use is refused and the first widget stays; a refused call leaves no entry
  // in the record.
  if (!parentWidget || GetWidget(id)) return false;
  DRXDialog* widget = BLXMakePanelWidget(type, parentWidget, resource, parmType, parmId);
  if (!widget) return false;
  widget->SetGridConstraints(row, column, 1, 1, 30);
  AddWidget(id, widget);
  // Parameter arguments passed with another type are recorded as -1. A null resource becomes an
  // empty string, since a std::string cannot be built from a null pointer.
  creations_.push_back(Creation{row, column, type, id, parent, resource ? resource : "", type == 23 ? parmType : -1,
                                type == 23 ? parmId : -1});
  return true;
}

void BLXCLADiagHeadImpactPanel::Layout(const std::string& call) {
  layout_.push_back(call);
}
