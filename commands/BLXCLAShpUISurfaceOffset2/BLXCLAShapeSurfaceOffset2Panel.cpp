// The surface-offset panel and the feature, panel, parm, dashboard and
// selection facets of the command.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BLXCLAShapeSurfaceOffset2Facets.h"
#include "BLXFeaturePropertyBase.h"
#include "BLXGSMMultiSelAccessBase.h"
#include "BLXGeoUtils.h"
#include "DRXMsgCatalog.h"
#include "KorUtlNumberText.h"

namespace {

namespace W = BLXSurfaceOffset2Widgets;
namespace A = BLXSurfaceOffset2Attributes;

// Display properties of the surface-offset types.
constexpr int kPropertyDisplayNormals = 1;
constexpr int kPropertyDisplayNormalScaled = 2;
// Index for the double property calls, while the two constants above go to the bool ones.
constexpr int kPropertyScaleValue = 0;

DRXUnicodeString SurfaceOffset2PanelText(const char* key) {
  return DRXMsgCatalog::BuildMessage("BLXCLAShapeSurfaceOffset2Panel", key, nullptr, 0, key);
}

// Callers test the result before use, because a null command leaves nothing to query.
BLXIPropertyAccess_var SurfaceOffset2Properties(BLXCLAShapeSurfaceOffset2Cmd* command) {
  return BLXIPropertyAccess_var(command ? command->GiveMyFeature().get() : nullptr);
}

}  // namespace

// ---- shared reads and writes -------------------------------------------------------------

namespace BLXSurfaceOffset2UI {

BLXIAttributeAccess_var Access(BLXCLAShapeSurfaceOffset2Cmd* command) {
  return BLXIAttributeAccess_var(command ? command->GiveMyFeature().get() : nullptr);
}

// Writes type only on success, and then it is 1 (constant) or 2 (variable). Any other stored value
// gives E_FAIL, so callers may treat "not 1" as 2.
HRESULT ReadOffsetType(BLXIAttributeAccess* access, int& type) {
  if (!access) return E_FAIL;
  int value = 0;
  const HRESULT hr = access->GetIntAttrib(A::OffsetTypeValue, value, &IID_BLXISurfaceOffset2Shared);
  if (FAILED(hr)) return hr;
  if (value != 1 && value != 2) return E_FAIL;
  type = value;
  return S_OK;
}

// Reads the flag and stores its opposite: 0 becomes 1, any nonzero value becomes 0. If the read
// fails nothing is written, so an unknown state is never overwritten.
HRESULT InvertFlag(DRXBaseUnknown* object, int index, const GUID* component) {
  BLXIAttributeAccess_var access(object);
  unsigned char flag = 0;
  if (!access) return E_FAIL;
  const HRESULT hr = access->GetBoolAttrib(index, flag, component);
  if (FAILED(hr)) return hr;
  return access->SetBoolAttrib(index, flag ? 0 : 1, component);
}

// A null panel, a missing widget or one of another class reads as unchecked.
bool IsChecked(BLXSubPanel* panel, int widget) {
  auto* check = panel ? dynamic_cast<DRXDlgCheckButton*>(panel->GetWidget(widget)) : nullptr;
  return check && check->GetState() == DRXDlgChecked;
}

void SetChecked(BLXSubPanel* panel, int widget, bool checked) {
  if (auto* check = panel ? dynamic_cast<DRXDlgCheckButton*>(panel->GetWidget(widget)) : nullptr)
    check->SetState(checked ? DRXDlgChecked : DRXDlgUnchecked);
}

// Gives a usable factor in each failing case: a null panel or a widget that is no editor also
// yields 1. Out-of-range input is not clamped to the nearest limit, so "250" gives 250 but both
// "0.5" and "20000" give 1.
double GetSpinnerValue(BLXSubPanel* panel, int widget) {
  auto* editor = panel ? dynamic_cast<DRXDlgEditor*>(panel->GetWidget(widget)) : nullptr;
  if (!editor) return 1.0;
  const std::string text = editor->GetText().str();
  const char* end = nullptr;
  double value = 0.0;
  // The spinner's range is 1 to 10000; anything else reads as its low end
  // ("C" syntax whatever the locale).
  if (korutl::read_double(text.c_str(), value, end) != korutl::NumberRead::ok || value < 1.0 || value > 10000.0)
    return 1.0;
  return value;
}

void SetSpinnerValue(BLXSubPanel* panel, int widget, double value) {
  if (auto* editor = panel ? dynamic_cast<DRXDlgEditor*>(panel->GetWidget(widget)) : nullptr) {
    char text[64];
    // %g drops trailing zeros and keeps six significant digits, so 1.0 shows as "1" and 1234.567
    // as "1234.57".
    std::snprintf(text, sizeof text, "%g", value);
    editor->SetText(DRXUnicodeString(text));
  }
}

// Returns -1 when there is no combo. Callers compare against 0 and 1, so a missing combo is turned
// down like any other invalid index.
int GetComboIndex(BLXSubPanel* panel, int widget) {
  auto* combo = panel ? dynamic_cast<DRXDlgCombo*>(panel->GetWidget(widget)) : nullptr;
  return combo ? combo->GetSelect() : -1;
}

}  // namespace BLXSurfaceOffset2UI

using namespace BLXSurfaceOffset2UI;

// ---- panel -------------------------------------------------------------------------------

BLXCLAShapeSurfaceOffset2Panel::BLXCLAShapeSurfaceOffset2Panel(DRXDlgDialog* iMainPanel) : BLXSubPanel(iMainPanel, "") {
  AddWidget(W::Panel, this);
  // Puts a widget into one grid cell and registers it under its id. Row and column count within
  // the widget's own parent, which is why many widgets share cell 0, 0.
  auto at = [this](int id, DRXDialog* widget, int row, int column, bool autoApply = false) {
    widget->SetGridConstraints(row, column, 1, 1, 30);
    AddWidget(id, widget, autoApply);
    return widget;
  };
  // Looks the parent up by id, so a container has to be registered by an earlier at() call than
  // its children. Moving a child above its frame would hand it a parent that is not there yet.
  auto parent = [this](int id) { return GetWidget(id); };
  // The two hidden frames are one unit in size, invisible, and sit in far cells (100 and 101),
  // away from rows 0 to 2 that hold the visible frames.
  DRXDialog* hidden = at(W::ContainerHidden, new DRXDlgFrame(this, "ContainerHidden"), 100, 100);
  hidden->SetRectangle(0, 0, 1, 1);
  hidden->SetVisibility(0);
  at(W::SurfaceVariableSelSet, new BLXSelectorWidget(parent(W::ContainerHidden), "SurfaceVariableSelSet"), 0, 0);
  DRXDialog* hidden2 = at(W::ContainerHidden2, new DRXDlgFrame(this, "ContainerHidden2"), 101, 101);
  hidden2->SetRectangle(0, 0, 1, 1);
  hidden2->SetVisibility(0);
  at(W::InvisibleFrameTop, new DRXDlgFrame(this, "InvisibleFrameTop"), 0, 0);
  at(W::LabelType, new DRXDlgLabel(parent(W::InvisibleFrameTop), "LabelType"), 0, 0);
  at(W::InvisibleFrameType, new DRXDlgFrame(parent(W::InvisibleFrameTop), "InvisibleFrameType"), 0, 1);
  auto* combo = new DRXDlgCombo(parent(W::InvisibleFrameType), "ComboBoxType");
  at(W::ComboBoxType, combo, 0, 0);
  at(W::InvisiblePushButtonType, new DRXDlgPushButton(parent(W::InvisibleFrameType), "InvisiblePushButtonType"), 0, 1);
  at(W::LabelSelectionElement, new DRXDlgLabel(parent(W::InvisibleFrameTop), "LabelSelectionElement"), 1, 0);
  at(W::InvisibleFrameSelection, new DRXDlgFrame(parent(W::InvisibleFrameTop), "InvisibleFrameSelection"), 1, 1);
  at(W::SurfaceSelSet, new BLXSelectorWidget(parent(W::InvisibleFrameSelection), "SurfaceSelSet"), 0, 0);
  at(W::TabContainer1, new DRXDlgFrame(this, "TabContainer1"), 1, 0);
  at(W::TabOptions, new DRXDlgFrame(parent(W::TabContainer1), "TabOptions"), 0, 0);
  at(W::FrameDistance, new DRXDlgFrame(parent(W::TabOptions), "FrameDistance"), 0, 0);
  at(W::FrameSpinnerDistance, new DRXDlgFrame(parent(W::FrameDistance), "FrameSpinnerDistance"), 0, 0);
  at(W::ParmSpinnerDistance, new DRXDlgEditor(parent(W::FrameSpinnerDistance), "ParmSpinnerDistance"), 0, 0);
  // The invert button applies at once.
  at(W::PushButtonInvert, new DRXDlgPushButton(parent(W::FrameDistance), "PushButtonInvert"), 0, 1, true);
  at(W::FrameParameter, new DRXDlgFrame(parent(W::TabOptions), "FrameParameter"), 1, 0);
  at(W::CheckButtonDisplayNormals, new DRXDlgCheckButton(parent(W::FrameParameter), "CheckButtonDisplayNormals"), 0, 0);
  at(W::CheckButtonScaling, new DRXDlgCheckButton(parent(W::FrameParameter), "CheckButtonScaling"), 0, 1);
  auto* spinner = new DRXDlgEditor(parent(W::FrameParameter), "SpinnerScaling");
  // Starts at the same value GetSpinnerValue falls back to, so an untouched field and an
  // unreadable one mean the same scale.
  spinner->SetText(DRXUnicodeString("1"));
  at(W::SpinnerScaling, spinner, 0, 2);
  at(W::MoreLess, new DRXDlgFrame(this, "MoreLess"), 2, 0);
  at(W::FrameOutput, new DRXDlgFrame(parent(W::MoreLess), "FrameOutput"), 0, 0);
  combo->SetLine(SurfaceOffset2PanelText("Offset.Constant"));
  combo->SetLine(SurfaceOffset2PanelText("Offset.Variable"));
}

BLXCLAShapeSurfaceOffset2Panel::~BLXCLAShapeSurfaceOffset2Panel() = default;

// Level 0 or below names this panel's own resource, and higher levels go to the base class one
// step down, so level 2 here is level 1 there.
DRXString BLXCLAShapeSurfaceOffset2Panel::GetResourceFilename(int level) const {
  return level <= 0 ? DRXString("BLXCLAShapeSurfaceOffset2Panel") : BLXSubPanel::GetResourceFilename(level - 1);
}

// ---- feature facet -----------------------------------------------------------------------

BLXCLAShapeSurfaceOffset2FeatureFacet::~BLXCLAShapeSurfaceOffset2FeatureFacet() = default;

// Fills the panel from the feature. A type outside 1 and 2, or a missing combo, makes the result
// E_FAIL but does not stop the work: the check buttons, the scale and the distance are still
// loaded.
HRESULT BLXCLAShapeSurfaceOffset2FeatureFacet::GetFeatureDataCore() {
  BLXIAttributeAccess_var access = Access(command_);
  BLXSubPanel* panel = command_ ? command_->GetPanel() : nullptr;
  BLXIPropertyAccess_var properties = SurfaceOffset2Properties(command_);
  if (!access || !panel || !properties) return E_FAIL;
  int type = 0;
  if (HRESULT hr = access->GetIntAttrib(A::OffsetTypeValue, type, &IID_BLXISurfaceOffset2Shared); FAILED(hr)) return hr;
  HRESULT result = S_OK;
  auto* combo = dynamic_cast<DRXDlgCombo*>(panel->GetWidget(W::ComboBoxType));
  if ((type == 1 || type == 2) && combo)
    combo->SetSelect(type - 1);
  else
    result = E_FAIL;
  // Shared by both reads below. A property that cannot be read leaves its check button as it was
  // and does not change the result.
  unsigned char flag = 0;
  if (SUCCEEDED(properties->GetBoolProperty(kPropertyDisplayNormals, flag)))
    SetChecked(panel, W::CheckButtonDisplayNormals, flag != 0);
  if (SUCCEEDED(properties->GetBoolProperty(kPropertyDisplayNormalScaled, flag)))
    SetChecked(panel, W::CheckButtonScaling, flag != 0);
  double scale = 1.0;
  if (SUCCEEDED(properties->GetDoubleProperty(kPropertyScaleValue, scale)))
    SetSpinnerValue(panel, W::SpinnerScaling, scale);
  ShowDistance();
  return result;
}

// Rereads the distance from the feature so that the editor shows the stored value, and reports
// success even if there was nothing to show.
bool BLXCLAShapeSurfaceOffset2FeatureFacet::ApplyActionCore(bool) {
  ShowDistance();
  return true;
}

// Null when the command, its facets or a parm facet of this class is missing, so callers have to
// test it.
BLXCLAShapeSurfaceOffset2ParmFacet* BLXCLAShapeSurfaceOffset2FeatureFacet::ParmFacet() const {
  BLXFacetsAccessAdapter* facets = command_ ? command_->GetFacetsAccess() : nullptr;
  return facets ? dynamic_cast<BLXCLAShapeSurfaceOffset2ParmFacet*>(facets->Get(BLXFacetsAccess::Parm)) : nullptr;
}

void BLXCLAShapeSurfaceOffset2FeatureFacet::ShowDistance() {
  BLXCLAShapeSurfaceOffset2ParmFacet* parms = ParmFacet();
  BLXSubPanel* panel = command_ ? command_->GetPanel() : nullptr;
  auto* spinner = panel ? dynamic_cast<DRXDlgEditor*>(panel->GetWidget(W::ParmSpinnerDistance)) : nullptr;
  // ReadFromFeature must run first: it refreshes the facet's parm, and its success guarantees that
  // GetDistance on the next line is not null.
  if (!parms || !spinner || FAILED(parms->ReadFromFeature())) return;
  spinner->SetText(DRXUnicodeString(parms->GetDistance()->GetValueText()));
}

// Stores the panel in the feature in a fixed order: type, then variant for a multi-selection, then
// distance, then display properties. A failure in one of the first three keeps the display
// properties from being written.
HRESULT BLXCLAShapeSurfaceOffset2FeatureFacet::SetFeatureDataCore() {
  BLXIAttributeAccess_var access = Access(command_);
  BLXSubPanel* panel = command_ ? command_->GetPanel() : nullptr;
  BLXIPropertyAccess_var properties = SurfaceOffset2Properties(command_);
  if (!access || !panel || !properties) return E_FAIL;
  const int index = GetComboIndex(panel, W::ComboBoxType);
  if (index != 0 && index != 1) return E_FAIL;
  const int type = index + 1;
  HRESULT result = access->SetIntAttrib(A::OffsetTypeValue, type, &IID_BLXISurfaceOffset2Shared);
  // Tests for exactly S_OK, so another success code such as S_FALSE skips the variant switch yet
  // still passes the SUCCEEDED test below and lets the distance be written.
  if (result == S_OK && command_->IsMultiSelection()) result = command_->SwitchVariant(type);
  // The distance the spinner or an arrow gave goes through the feature, which
  // hands it to its elements.
  if (SUCCEEDED(result))
    if (BLXCLAShapeSurfaceOffset2ParmFacet* parms = ParmFacet()) result = parms->WriteToFeature();
  if (SUCCEEDED(result)) {
    // The results of these three writes are ignored, so a display property that cannot be stored
    // does not fail the whole apply.
    properties->SetBoolProperty(kPropertyDisplayNormals, IsChecked(panel, W::CheckButtonDisplayNormals));
    properties->SetBoolProperty(kPropertyDisplayNormalScaled, IsChecked(panel, W::CheckButtonScaling));
    properties->SetDoubleProperty(kPropertyScaleValue, GetSpinnerValue(panel, W::SpinnerScaling));
  }
  return result;
}

// ---- panel facet -------------------------------------------------------------------------

BLXCLAShapeSurfaceOffset2PanelFacet::~BLXCLAShapeSurfaceOffset2PanelFacet() = default;

// Returns 1 for a widget handled here, even if the action behind it failed, and 0 for an unknown
// widget or when the manipulator facet or the panel is missing.
int BLXCLAShapeSurfaceOffset2PanelFacet::PanelCBCore(int iWidget) {
  BLXFacetsAccessAdapter* facets = command_ ? command_->GetFacetsAccess() : nullptr;
  auto* manipulators =
      facets ? dynamic_cast<BLXCLAShapeSurfaceOffset2ManipulatorFacet*>(facets->Get(BLXFacetsAccess::Manipulator))
             : nullptr;
  BLXSubPanel* panel = command_ ? command_->GetPanel() : nullptr;
  if (!manipulators || !panel) return 0;
  BLXIAttributeAccess_var access = Access(command_);
  switch (iWidget) {
    case W::ComboBoxType: {
      const int index = GetComboIndex(panel, W::ComboBoxType);
      if (index != 0 && index != 1) return 1;
      if (!access) return 1;
      // Index 0 is the constant type. The manipulators counted under 1 are removed before the type
      // changes, whether or not the write below succeeds.
      if (index == 0)
        if (BLXManipulatorHandler* handler = command_->GetManips(); handler && handler->GetNumber(1) > 0)
          handler->RemoveManipulator(1, -1);
      // The type is written at once, not left for SetFeatureDataCore, because the selection update
      // below reads it from the feature and not from the combo.
      HRESULT hr = access->SetIntAttrib(A::OffsetTypeValue, index + 1, &IID_BLXISurfaceOffset2Shared);
      if (hr == S_OK && command_->IsMultiSelection()) hr = command_->SwitchVariant(index + 1);
      if (hr == S_OK) manipulators->ResetManipulators();
      // Runs even after a failed write: it goes by the stored type, so the selectors then keep
      // following the feature. The facets pointer is known to be set, since the manipulator facet
      // came from it.
      if (auto* selection =
              dynamic_cast<BLXCLAShapeSurfaceOffset2SelectionFacet*>(facets->Get(BLXFacetsAccess::Selection)))
        selection->UpdateSelectionStatesCore();
      return 1;
    }
    case W::CheckButtonDisplayNormals:
      if (BLXIPropertyAccess_var properties = SurfaceOffset2Properties(command_))
        properties->SetBoolProperty(kPropertyDisplayNormals, IsChecked(panel, W::CheckButtonDisplayNormals));
      return 1;
    // Nothing is stored for these two here. SetFeatureDataCore writes both values, and
    // SetDependentWidgetsCore reads the check button to enable the spinner.
    case W::CheckButtonScaling:
    case W::SpinnerScaling:
      return 1;
    case W::PushButtonInvert: {
      // Flips the flag of each element of the constant type separately, so a mixed set stays
      // mixed: flags 1, 0 become 0, 1. An element that fails is passed over and the rest are still
      // inverted.
      BLXListOfSpecObj elements;
      if (SUCCEEDED(command_->GetSurfaceList(1, BLXIAttributeAccess::BLX_Objects, elements)))
        for (const DRXBaseUnknown_var& element : elements)
          InvertFlag(element.get(), A::OffsetInvertFlagConstant, &IID_BLXISurfaceOffset2);
      return 1;
    }
    default:
      return 0;
  }
}

// The scale can be edited only while scaling is checked, and inverting is offered only for the
// constant type. A combo without a valid choice (index -1) also disables the invert button.
void BLXCLAShapeSurfaceOffset2PanelFacet::SetDependentWidgetsCore() {
  BLXSubPanel* panel = command_ ? command_->GetPanel() : nullptr;
  if (!panel) return;
  if (DRXDialog* spinner = panel->GetWidget(W::SpinnerScaling))
    spinner->SetSensitivity(IsChecked(panel, W::CheckButtonScaling) ? DRXDlgSensitive : DRXDlgInsensitive);
  if (DRXDialog* invert = panel->GetWidget(W::PushButtonInvert))
    invert->SetSensitivity(GetComboIndex(panel, W::ComboBoxType) == 0 ? DRXDlgSensitive : DRXDlgInsensitive);
}

// OK needs a valid stored type and at least one surface in the list of that type. Surfaces held
// only for the other type do not count.
bool BLXCLAShapeSurfaceOffset2PanelFacet::SetOKSensitivityCore() {
  BLXIAttributeAccess_var access = Access(command_);
  int type = 0;
  if (!access || FAILED(ReadOffsetType(access.get(), type))) return false;
  BLXListOfSpecObj list;
  return SUCCEEDED(command_->GetSurfaceList(type, BLXIAttributeAccess::BLX_Objects, list)) && !list.empty();
}

// ---- parm facet --------------------------------------------------------------------------

BLXCLAShapeSurfaceOffset2ParmFacet::~BLXCLAShapeSurfaceOffset2ParmFacet() = default;

// Reaches the feature through the host command, and a null at any step ends in a null access that
// both callers check.
BLXIAttributeAccess_var BLXCLAShapeSurfaceOffset2ParmFacet::FeatureAccess() {
  BLXIStateCommandAccess* command = GetCommand();
  DRXStateCommand* host = command ? command->GetHostCommand() : nullptr;
  return BLXIAttributeAccess_var(host ? host->GiveMyFeature().get() : nullptr);
}

// Reads the feature only while no parm exists yet. Later calls return the held parm without
// rereading, so a distance edited but not yet written is kept. The facet owns the parm, and null
// means the feature could not be read.
DRXCkeParm* BLXCLAShapeSurfaceOffset2ParmFacet::GetDistance() {
  if (!distance_ && SUCCEEDED(ReadFromFeature())) return distance_.get();
  return distance_.get();
}

// Takes the stored value into the facet's own parm, replacing any edit not yet passed to
// WriteToFeature.
HRESULT BLXCLAShapeSurfaceOffset2ParmFacet::ReadFromFeature() {
  BLXIAttributeAccess_var access = FeatureAccess();
  DRXCkeParm_var stored;
  if (!access ||
      FAILED(access->GetParmAttrib(A::OffsetDistanceConstant, stored, &IID_BLXISurfaceOffset2Shared, false)) || !stored)
    return E_FAIL;
  // The parm is created once and afterwards only given new values, so a pointer handed out by
  // GetParmDescriptionCore still refers to the current object.
  if (!distance_) {
    distance_ = DRXAdopt(DRXGetVolatileParmFactory()->CreateLength("OffsetDistanceConstant", stored->GetValue()));
    return distance_ ? S_OK : E_FAIL;
  }
  return distance_->SetValue(stored->GetValue());
}

HRESULT BLXCLAShapeSurfaceOffset2ParmFacet::WriteToFeature() {
  BLXIAttributeAccess_var access = FeatureAccess();
  // With no parm there is no distance to store, which counts as success; only a missing feature is
  // an error.
  if (!access || !distance_) return access ? S_OK : E_FAIL;
  return access->SetParmLengthAttrib(A::OffsetDistanceConstant, distance_->GetLengthValue(),
                                     &IID_BLXISurfaceOffset2Shared);
}

// The facet offers a single parm, at index 0, tied to the distance spinner. On E_FAIL neither
// output is touched.
HRESULT BLXCLAShapeSurfaceOffset2ParmFacet::GetParmDescriptionCore(int i, DRXCkeParm*& parm, int& widgetId) {
  if (i != 0 || !GetDistance()) return E_FAIL;
  parm = GetDistance();  // the facet keeps it
  widgetId = W::ParmSpinnerDistance;
  return S_OK;
}

// ---- dashboard facet ---------------------------------------------------------------------

BLXCLAShapeSurfaceOffset2DashboardFacet::~BLXCLAShapeSurfaceOffset2DashboardFacet() = default;

void BLXCLAShapeSurfaceOffset2DashboardFacet::GetDashboardItemsCore(std::vector<int>& ioItems) {
  // Items are appended in this order, 10 ahead of 9, and whatever the caller already put in the
  // list stays.
  for (int item : {6, 7, 8, 10, 9, 11, 17, 18, 20, 21, 22}) ioItems.push_back(item);
}

// ---- selection facet ---------------------------------------------------------------------

BLXCLAShapeSurfaceOffset2SelectionFacet::~BLXCLAShapeSurfaceOffset2SelectionFacet() = default;

// Brings the two selection states and their selectors into line with the type stored in the
// feature. The type must therefore be written before this is called, as PanelCBCore does.
void BLXCLAShapeSurfaceOffset2SelectionFacet::UpdateSelectionStatesCore() {
  BLXSubPanel* panel = command_ ? command_->GetPanel() : nullptr;
  BLXIAttributeAccess_var access = Access(command_);
  int type = 0;
  if (!panel || !access || FAILED(ReadOffsetType(access.get(), type))) return;
  BLXSelectionStateHandler& handler = command_->GetSelectionStateHandler();
  const auto& states = handler.GetSelectionStates();
  if (states.size() < 2) return;
  // Position decides the role: the first state serves type 1 and the second type 2, so the handler
  // must hold them in that order.
  BLXSelectionState* constant = states[0];
  BLXSelectionState* variable = states[1];
  DRXDialog* constantWidget = panel->GetWidget(constant->GetWidgetId());
  DRXDialog* variableWidget = panel->GetWidget(variable->GetWidgetId());
  // Both widgets are required before anything changes, so a selector is not hidden without its
  // counterpart to show.
  if (!constantWidget || !variableWidget) return;
  // The active selector shows in the selection frame; the other waits hidden.
  auto show = [](DRXDialog* active, DRXDialog* inactive) {
    inactive->SetVisibility(0);
    active->SetVisibility(1);
    active->SetGridConstraints(0, 0, 1, 1, 30);
  };
  // Leaves exactly one of the two states enabled, which the branches below rely on at the next
  // call to tell which type was active.
  auto change = [&handler](BLXSelectionState* outgoing, BLXSelectionState* incoming) {
    outgoing->SetEnabled(false);
    incoming->SetEnabled(true);
    handler.ChangeToSelectionState(incoming);
  };
  // Both enabled means no type has been settled yet. For type 1 it is enough to disable the
  // variable state, since the constant one is already on.
  if (constant->IsEnabled() && variable->IsEnabled()) {
    if (type == 1) {
      variable->SetEnabled(false);
      show(constantWidget, variableWidget);
      handler.ChangeToSelectionState(constant);
    } else {
      show(variableWidget, constantWidget);
      change(constant, variable);
    }
  } else if (constant->IsEnabled() && type == 2) {
    // The type went from 1 to 2: the constant state is still the enabled one, so the variable
    // selector takes its place. The branch after this is the way back.
    show(variableWidget, constantWidget);
    change(constant, variable);
  } else if (variable->IsEnabled() && type == 1) {
    show(constantWidget, variableWidget);
    change(variable, constant);
  } else {
    // The state of the current type stays the current one.
    handler.ChangeToSelectionState(type == 1 ? constant : variable);
  }
}

// Accepts an object only if it resolves to a spec object, passes the check for this selection set
// and is not already held.
bool BLXCLAShapeSurfaceOffset2SelectionFacet::AcceptSelectionCore(int set, const GUID* component,
                                                                  DRXBaseUnknown* object,
                                                                  const BLXListOfSpecObj& current) {
  DRXSpecObject* candidate = BLXGetSpecObject(object);
  BLXISelection_var selection(command_ ? command_->GiveMyFeature().get() : nullptr);
  if (!candidate || !selection) return false;
  // Anything but S_OK refuses the object, so S_FALSE counts as a no as well.
  if (BLXCheckSelectionForSelectionSet(selection.get(), {DRXBaseUnknown_var(object)}, set, component, 0, 0, 0) != S_OK)
    return false;
  // A duplicate is either the same object or a different one for the same cell; picking a face
  // twice through two objects is refused too. Held entries that resolve to no spec object are
  // skipped.
  for (const DRXBaseUnknown_var& held : current) {
    DRXSpecObject* spec = BLXGetSpecObject(held);
    if (spec == candidate || (spec && spec->IsSameCell(candidate))) return false;
  }
  return true;
}
