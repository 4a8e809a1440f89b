// The three sub-commands the surface-offset command attaches: the
// approximation settings, the output options and the result with its
// deviation item. Each reads the feature into its sub-panel and writes the
// sub-panel back into the feature through its facet.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BLXApproximationAttributeDefinition.h"
#include "BLXCLAShapeSurfaceOffset2Facets.h"
#include "KorUtlNumberText.h"

namespace {

// The command's feature through a facet's command.
BLXIAttributeAccess_var SubCmdAccess(BLXUIFacet* facet) {
  // Each link is tested before it is followed, so a missing facet, command or host ends in a null
  // feature pointer. The callers then find the access empty and return S_OK instead of
  // dereferencing null.
  BLXIStateCommandAccess* command = facet ? facet->GetCommand() : nullptr;
  DRXStateCommand* host = command ? command->GetHostCommand() : nullptr;
  return BLXIAttributeAccess_var(host ? host->GiveMyFeature().get() : nullptr);
}

// The caller names the widget's class and the cast checks it: with no sub-command, no panel, or a
// widget of another class under this id, the result is null. T must therefore match the class that
// CreateSubPanel adds under the same id.
template <class T>
T* SubCmdWidget(BLXSubCommandBase* sub, int id) {
  BLXSubPanel* panel = sub ? sub->GetPanel() : nullptr;
  return panel ? dynamic_cast<T*>(panel->GetWidget(id)) : nullptr;
}

// A sub-panel in the command panel's widget `parent` (the panel itself when it has none).
BLXSubPanel* SubCmdPanel(BLXSubPanel* commandPanel, int parent, const DRXString& name) {
  DRXDialog* frame = commandPanel ? commandPanel->GetWidget(parent) : nullptr;
  return new BLXSubPanel(frame ? frame : commandPanel, name.c_str());
}

// Seventeen significant digits let any finite double be read back to the same value, at the price
// of texts such as 0.10000000000000001 for 0.1. The longest such text is far shorter than the
// buffer.
std::string SubCmdNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Ids are local to one sub-panel, which is why 1 can stand for a different widget in each of the
// three. CreateSubPanel and the facet code must use the same constants, as the lookup goes by id.
constexpr int kApproxEnabledWidget = 1, kApproxToleranceWidget = 2;
constexpr int kOneOutputWidget = 1;
constexpr int kDeviationCheckWidget = 1, kDeviationValueWidget = 2, kDeviationPositionWidget = 3;

// Holds no copy of the settings: both methods look up the feature and the widgets anew on each
// call, so the facet can be built before the sub-panel exists.
class ApproximationSubCmdFacet : public BLXUIFacet {
 public:
  explicit ApproximationSubCmdFacet(BLXSubCommandBase* sub) : sub_(sub) {}
  HRESULT GetFeatureDataCore() override {
    BLXIAttributeAccess_var access = SubCmdAccess(this);
    auto* enabled = SubCmdWidget<DRXDlgCheckButton>(sub_, kApproxEnabledWidget);
    auto* tolerance = SubCmdWidget<DRXDlgEditor>(sub_, kApproxToleranceWidget);
    if (!access || !enabled || !tolerance) return S_OK;  // nothing to show
    unsigned char on = 0;
    double value = 0.0;
    // Both attributes are read before either widget is touched, so a failed read returns its code
    // and leaves the panel as it was.
    if (HRESULT hr = access->GetBoolAttrib(BLXApproximationAttributes::ApproxEnabled, on, &IID_BLXIApproximation);
        FAILED(hr))
      return hr;
    if (HRESULT hr = access->GetDoubleAttrib(BLXApproximationAttributes::Tolerance, value, &IID_BLXIApproximation);
        FAILED(hr))
      return hr;
    enabled->SetState(on ? DRXDlgChecked : DRXDlgUnchecked);
    tolerance->SetText(DRXUnicodeString(SubCmdNumber(value).c_str()));
    return S_OK;
  }
  HRESULT SetFeatureDataCore() override {
    BLXIAttributeAccess_var access = SubCmdAccess(this);
    auto* enabled = SubCmdWidget<DRXDlgCheckButton>(sub_, kApproxEnabledWidget);
    auto* tolerance = SubCmdWidget<DRXDlgEditor>(sub_, kApproxToleranceWidget);
    if (!access || !enabled || !tolerance) return S_OK;
    // The text is kept in a local string because `end` points into its characters and is read
    // after the parse. The number must reach the terminator, so anything left behind it fails, as
    // do 0 and negative values. This holds with the box unchecked too, since the tolerance is
    // written either way.
    const std::string text = tolerance->GetText().str();
    const char* end = nullptr;
    double value = 0.0;
    // A tolerance must be a finite positive length ("C" syntax whatever the locale).
    if (korutl::read_double(text.c_str(), value, end) != korutl::NumberRead::ok || *end != '\0' || value <= 0.0)
      return E_FAIL;
    // Nothing is written before the text has passed, so a refused tolerance leaves the flag
    // unchanged as well. If the flag write fails, its code is returned and the tolerance is not
    // written.
    if (HRESULT hr = access->SetBoolAttrib(BLXApproximationAttributes::ApproxEnabled,
                                           enabled->GetState() == DRXDlgChecked, &IID_BLXIApproximation);
        FAILED(hr))
      return hr;
    return access->SetDoubleAttrib(BLXApproximationAttributes::Tolerance, value, &IID_BLXIApproximation);
  }

 private:
  // Not owned: the facet has no destructor that deletes it, and the sub-command must outlive the
  // facet's calls.
  BLXSubCommandBase* sub_;
};

class OutputSubCmdFacet : public BLXUIFacet {
 public:
  explicit OutputSubCmdFacet(BLXSubCommandBase* sub) : sub_(sub) {}
  HRESULT GetFeatureDataCore() override {
    BLXIAttributeAccess_var access = SubCmdAccess(this);
    auto* check = SubCmdWidget<DRXDlgCheckButton>(sub_, kOneOutputWidget);
    unsigned char on = 0;
    // A missing feature or widget counts as success, so an incomplete panel does not make the read
    // fail.
    if (!access || !check) return S_OK;
    if (HRESULT hr = access->GetBoolAttrib(BLXSurfaceOffset2Attributes::CreateOneOutputPerInputElement, on,
                                           &IID_BLXISurfaceOffset2Shared);
        FAILED(hr))
      return hr;
    check->SetState(on ? DRXDlgChecked : DRXDlgUnchecked);
    return S_OK;
  }
  HRESULT SetFeatureDataCore() override {
    BLXIAttributeAccess_var access = SubCmdAccess(this);
    auto* check = SubCmdWidget<DRXDlgCheckButton>(sub_, kOneOutputWidget);
    if (!access || !check) return S_OK;
    // Any state other than checked is stored as false.
    return access->SetBoolAttrib(BLXSurfaceOffset2Attributes::CreateOneOutputPerInputElement,
                                 check->GetState() == DRXDlgChecked, &IID_BLXISurfaceOffset2Shared);
  }

 private:
  BLXSubCommandBase* sub_;
};

// Display only: it has no write-back, and refreshes the deviation both when the feature is read
// and when an action is applied. It keeps the concrete sub-command type because it calls
// ShowDeviation.
class ResultSubCmdFacet : public BLXUIFacet {
 public:
  explicit ResultSubCmdFacet(BLXResultSubCmd* sub) : sub_(sub) {}
  HRESULT GetFeatureDataCore() override {
    sub_->ShowDeviation();
    return S_OK;
  }
  bool ApplyActionCore(bool) override {
    // The result of ShowDeviation is dropped on purpose here: a feature without a deviation shows
    // empty fields, and the apply action still reports success.
    sub_->ShowDeviation();
    return true;
  }

 private:
  BLXResultSubCmd* sub_;
};

}  // namespace

// ---- approximation ---------------------------------------------------------------------

BLXApproximationSubCmd::BLXApproximationSubCmd(BLXStateCommand* iCommand, int iSubCommandID, int iParentWidgetID, int,
                                               const bool (&)[11], int)
    : BLXSubCommandBase(iCommand, iSubCommandID, iParentWidgetID) {}

// Only the feature facet is set; the other references keep what the caller put in them.
void BLXApproximationSubCmd::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*&, BLXManipulatorFacet*&,
                                          BLXPanelFacet*&, BLXParmFacet*&, BLXSettingsFacet*&, BLXDashboardFacet*&,
                                          BLXSelectionFacet*&) {
  feature = new ApproximationSubCmdFacet(this);
}

BLXSubPanel* BLXApproximationSubCmd::CreateSubPanel(BLXSubPanel* const iParent, const DRXString& iName) {
  BLXSubPanel* panel = SubCmdPanel(iParent, GetParentWidgetID(), iName);
  panel->AddWidget(kApproxEnabledWidget, new DRXDlgCheckButton(panel, "CheckButtonApproximation"));
  panel->AddWidget(kApproxToleranceWidget, new DRXDlgEditor(panel, "EditorApproximationTolerance"));
  return panel;
}

// ---- output ----------------------------------------------------------------------------

BLXOutputSubCmd::BLXOutputSubCmd(BLXStateCommand* iCommand, int iSubCommandID, int iParentWidgetID, DRXBaseUnknown*)
    : BLXSubCommandBase(iCommand, iSubCommandID, iParentWidgetID) {}

void BLXOutputSubCmd::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*&, BLXManipulatorFacet*&, BLXPanelFacet*&,
                                   BLXParmFacet*&, BLXSettingsFacet*&, BLXDashboardFacet*&, BLXSelectionFacet*&) {
  feature = new OutputSubCmdFacet(this);
}

BLXSubPanel* BLXOutputSubCmd::CreateSubPanel(BLXSubPanel* const iParent, const DRXString& iName) {
  BLXSubPanel* panel = SubCmdPanel(iParent, GetParentWidgetID(), iName);
  panel->AddWidget(kOneOutputWidget, new DRXDlgCheckButton(panel, "CheckButtonOneOutputPerInput"));
  return panel;
}

// ---- result ----------------------------------------------------------------------------

BLXResultSubCmd::BLXResultSubCmd(BLXStateCommand* iCommand, int iSubCommandID, int iParentWidgetID, bool, bool, bool,
                                 bool, bool, int, int, bool, unsigned, bool)
    : BLXSubCommandBase(iCommand, iSubCommandID, iParentWidgetID) {}

// Just the name is kept, and CreateSubPanel reads it, so this call has to come first for the check
// box to appear. A null name is stored as empty, which means no check box.
void BLXResultSubCmd::AddDeviationItem(int, int, int, const char* iName, unsigned, bool) {
  itemName_ = iName ? iName : "";
}

void BLXResultSubCmd::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*&, BLXManipulatorFacet*&, BLXPanelFacet*&,
                                   BLXParmFacet*&, BLXSettingsFacet*&, BLXDashboardFacet*&, BLXSelectionFacet*&) {
  feature = new ResultSubCmdFacet(this);
}

BLXSubPanel* BLXResultSubCmd::CreateSubPanel(BLXSubPanel* const iParent, const DRXString& iName) {
  BLXSubPanel* panel = SubCmdPanel(iParent, GetParentWidgetID(), iName);
  if (!itemName_.empty()) panel->AddWidget(kDeviationCheckWidget, new DRXDlgCheckButton(panel, itemName_.c_str()));
  // Added whether or not there is a deviation item, because ShowDeviation gives up unless it finds
  // both editors.
  panel->AddWidget(kDeviationValueWidget, new DRXDlgEditor(panel, "DeviationValue"));
  panel->AddWidget(kDeviationPositionWidget, new DRXDlgEditor(panel, "DeviationPosition"));
  return panel;
}

// Fills the two editors from the command's feature and returns true only when both a maximum and
// at least one point were obtained.
bool BLXResultSubCmd::ShowDeviation() {
  BLXStateCommand* command = GetStateCommand();
  BLXIDeviation_var deviation(command ? command->GiveMyFeature().get() : nullptr);
  auto* value = SubCmdWidget<DRXDlgEditor>(this, kDeviationValueWidget);
  auto* position = SubCmdWidget<DRXDlgEditor>(this, kDeviationPositionWidget);
  if (!value || !position) return false;
  // Cleared before the queries, so that a failure further down leaves blanks and not the values of
  // an earlier result.
  value->ClearLine();
  position->ClearLine();
  DRXCkeParm_var parameter;
  double maximum = 0.0;
  int kind = 0;
  std::vector<DRXMathPoint> points;
  BLXListOfParm parameters;
  // The tests run left to right: no call is made on a null deviation, and the empty-list test
  // guards the front() below. Both queries must succeed before anything is written, so a maximum
  // never appears without its position.
  if (!deviation || FAILED(deviation->GetMaxDeviation(0, parameter, maximum, kind)) ||
      FAILED(deviation->GetGraphicalDeviations(0, points, parameters, kind)) || points.empty())
    return false;
  value->SetText(DRXUnicodeString(SubCmdNumber(maximum).c_str()));
  // The first point of the list is the one shown, as three numbers separated by blanks: (20, 20,
  // 105) becomes "20 20 105".
  const DRXMathPoint& p = points.front();
  position->SetText(
      DRXUnicodeString((SubCmdNumber(p.GetX()) + " " + SubCmdNumber(p.GetY()) + " " + SubCmdNumber(p.GetZ())).c_str()));
  return true;
}
