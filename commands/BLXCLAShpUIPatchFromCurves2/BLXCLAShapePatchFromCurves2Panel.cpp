// The patch-from-curves panel.
#include "BLXCLAShapePatchFromCurves2Panel.h"

#include <algorithm>

#include "BLXPatchFromCurvesSubCommands.h"
#include "DRXMsgCatalog.h"

namespace {

// Builds a tree of numbered widgets and gives access to them by number. The constructor creates
// parents before children, since CreateWidget looks a parent up by its number and refuses a
// missing one. The getters and setters cast the widget found to the kind they need, and do nothing
// or return a default when it doesn't fit. Creations, layout calls and icons are also kept as
// plain records that can be read back.
constexpr const char* kPfcPanelCatalog = "BLXCLAShapePatchFromCurves2Panel";

}  // namespace

BLXCLAShapePatchFromCurves2Panel::BLXCLAShapePatchFromCurves2Panel(DRXDlgDialog* iParent) : BLXSubPanel(iParent, "") {
  // The panel registers itself as number 1, the root parent; without this, each CreateWidget call
  // below would fail.
  AddWidget(1, this);
  Layout("SetFrameResizableColumn", {1, 0, 1});
  // Containers 2 to 5 stay hidden; the command passes the same numbers, k + 1, to its
  // prepare-curves sub-commands.
  for (int id = 2; id <= 5; ++id) {
    CreateWidget(99 + id, 100, 4, id, 1, "ContainerHidden", 30, 1, 1, 1);
    Layout("SetContainerRectDimensions", {id, 1, 1});
    SetHidden(id, true);
  }
  CreateWidget(0, 0, 21, 15, 1, "FrameSelection", 30, 1, 1, 1);
  for (int e = 1; e <= 4; ++e) {
    const std::string n = std::to_string(e);
    // Each kind of widget has its own block of four numbers, offset by the edge. For edge 3 the
    // frames are 18, 22 and 26, the selectors 51 and 55, the continuity 59 and the check buttons
    // 64, 68 and 72. The command's tables and ranges rely on these offsets, so change both
    // together.
    const int frame = 15 + e, selection = 19 + e, continuity = 23 + e;
    // Places the edges in a grid of two columns: edge 3 goes to row 1, column 0.
    CreateWidget((e - 1) / 2, (e - 1) % 2, 5, frame, 15, ("FrameEdge" + n).c_str(), 30, 1, 1, 1);
    CreateWidget(0, 0, 21, selection, frame, "FrameSelection", 30, 1, 1, 1);
    Layout("SetFrameResizableColumn", {selection, 0, 1});
    CreateWidget(0, 0, 30, 48 + e, selection, ("Edge" + n).c_str(), 30, 1, 1, 1);
    Layout("SetSelectorLabelData", {48 + e, 33 + e}, "Curve");
    CreateWidget(1, 0, 30, 52 + e, selection, ("Support" + n).c_str(), 30, 1, 1, 1);
    Layout("SetSelectorLabelData", {52 + e, 41 + e}, "Support");
    CreateWidget(1, 0, 21, continuity, frame, "FrameContinuity", 30, 1, 1, 1);
    CreateWidget(0, 0, 6, 37 + e, continuity, "LabelContinuity", 30, 1, 1, 1);
    CreateWidget(0, 1, 28, 56 + e, continuity, ("Continuity" + n).c_str(), 30, 1, 1, 1);
    Layout("InitContinuity", {56 + e, 1, 1, 1, 1, 0, 1, 0});
    CreateWidget(0, 2, 4, 5 + e, continuity, "ContainerDummy", 30, 1, 1, 1);
    Layout("SetContainerRectDimensions", {5 + e, 12, 12});
    CreateWidget(0, 3, 12, 61 + e, continuity, "CheckProject", 30, 1, 1, 1);
    CreateWidget(0, 4, 12, 65 + e, continuity, "CheckLinear", 30, 1, 1, 1);
    CreateWidget(0, 5, 12, 69 + e, continuity, "CheckReparam", 30, 1, 1, 1);
  }
  CreateWidget(1, 0, 2, 10, 1, "TabContainer", 30, 1, 1, 1);
  CreateWidget(0, 0, 3, 11, 10, "TabPageOption", 30, 1, 1, 1);
  CreateWidget(0, 0, 5, 29, 11, "FrameEdgeCount", 30, 1, 1, 1);
  Layout("SetFrameResizableColumn", {29, 0, 1});
  CreateWidget(0, 0, 14, 48, 29, "EdgeCount", 30, 1, 1, 1);
  // The order matters: the facets turn the combo index into an edge count by adding 2, so "Two"
  // must come first.
  for (const char* key : {"EdgeCount.Two", "EdgeCount.Three", "EdgeCount.Four"}) {
    AppendComboText(48, DRXMsgCatalog::BuildMessage(kPfcPanelCatalog, key, nullptr, 0, ""), -1);
  }
  CreateWidget(1, 0, 6, 46, 29, "LabelEdgeCount", 126, 1, 1, 1);
  CreateWidget(0, 1, 5, 30, 11, "FrameParameter", 30, 1, 1, 1);
  // The command hands this frame's number to its approximation sub-command, as it does with frame
  // 32 and the result sub-command.
  CreateWidget(0, 0, 21, 14, 30, "InvisibleFrameApproximation", 30, 1, 1, 1);
  Layout("SetFrameResizableColumn", {14, 1, 1});
  Layout("SetFrameResizableRow", {14, 0, 1});
  CreateWidget(1, 0, 12, 74, 30, "CheckAdapt", 30, 1, 1, 1);
  CreateWidget(2, 0, 7, 75, 30, "ButtonAlternative", 30, 1, 1, 1);
  CreateWidget(0, 2, 5, 31, 11, "FrameAlignment", 30, 1, 1, 1);
  CreateWidget(0, 0, 6, 47, 31, "LabelFormula", 30, 1, 1, 1);
  CreateWidget(0, 1, 28, 61, 31, "ContinuityFormula", 30, 1, 1, 1);
  Layout("InitContinuity", {61, 1, 1, 1, 1, 0, 1, 0});
  CreateWidget(2, 0, 25, 33, 1, "MoreLess", 30, 1, 1, 1);
  CreateWidget(0, 0, 21, 32, 33, "FrameDeviation", 30, 1, 1, 1);
  AddAutoApplyMode(75);
}

BLXCLAShapePatchFromCurves2Panel::~BLXCLAShapePatchFromCurves2Panel() = default;

DRXString BLXCLAShapePatchFromCurves2Panel::GetResourceFilename(int i) const {
  // Index 0 names this panel's catalog; higher indices go to the base class, reduced by one.
  return i <= 0 ? DRXString(kPfcPanelCatalog) : BLXSubPanel::GetResourceFilename(i - 1);
}

bool BLXCLAShapePatchFromCurves2Panel::CreateWidget(int row, int column, int type, int id, int parent,
                                                    const char* resource, int a, int b, int c, int d) {
  DRXDialog* parentWidget = GetWidget(parent);
  // A number that is already taken is refused, so an existing widget is never replaced.
  if (!parentWidget || GetWidget(id)) return false;
  DRXDialog* widget = BLXMakePanelWidget(type, parentWidget, resource);
  if (!widget) return false;
  // Of the four trailing arguments only the first reaches the grid, always with a span of one row
  // and one column; the others are merely recorded.
  widget->SetGridConstraints(row, column, 1, 1, a);
  AddWidget(id, widget);
  // Recorded only after success, so the list holds no refused creations. A null resource is stored
  // as an empty string.
  creations_.push_back(Creation{row, column, type, id, parent, resource ? resource : "", {a, b, c, d}});
  return true;
}

bool BLXCLAShapePatchFromCurves2Panel::GetCheckButtonChecked(int id) const {
  // The cast gives null both for an unknown number and for a widget of another kind, and both read
  // as unchecked.
  auto* check = dynamic_cast<DRXDlgCheckButton*>(GetWidget(id));
  return check && check->GetState() == DRXDlgChecked;
}

void BLXCLAShapePatchFromCurves2Panel::SetCheckButtonChecked(int id, bool checked) {
  if (auto* check = dynamic_cast<DRXDlgCheckButton*>(GetWidget(id)))
    check->SetState(checked ? DRXDlgChecked : DRXDlgUnchecked);
}

int BLXCLAShapePatchFromCurves2Panel::GetComboIndex(int id) const {
  auto* combo = dynamic_cast<DRXDlgCombo*>(GetWidget(id));
  // The -1 is also what callers turn into an edge count of 1, so they have to cope with a value
  // below two.
  return combo ? combo->GetSelect() : -1;
}

void BLXCLAShapePatchFromCurves2Panel::SetComboIndex(int id, int index) {
  if (auto* combo = dynamic_cast<DRXDlgCombo*>(GetWidget(id))) combo->SetSelect(index);
}

int BLXCLAShapePatchFromCurves2Panel::GetContinuityValue(int id) const {
  return BLXGetContinuityValue(GetWidget(id));
}

void BLXCLAShapePatchFromCurves2Panel::SetContinuityValue(int id, int value) {
  BLXSetContinuityValue(GetWidget(id), value);
}

void BLXCLAShapePatchFromCurves2Panel::SetEnabled(int id, bool enabled) {
  // Unknown numbers are ignored, which lets callers loop over fixed id lists without checking
  // each.
  if (DRXDialog* widget = GetWidget(id)) widget->SetSensitivity(enabled ? DRXDlgSensitive : DRXDlgInsensitive);
}

bool BLXCLAShapePatchFromCurves2Panel::IsEnabled(int id) const {
  DRXDialog* widget = GetWidget(id);
  return widget && widget->GetSensitivity() == DRXDlgSensitive;
}

void BLXCLAShapePatchFromCurves2Panel::SetHidden(int id, bool hidden) {
  if (DRXDialog* widget = GetWidget(id)) widget->SetVisibility(hidden ? 0 : 1);
}

void BLXCLAShapePatchFromCurves2Panel::SetIcon(int id, const char* icon) {
  auto it = std::find_if(icons_.begin(), icons_.end(), [id](const auto& entry) { return entry.first == id; });
  // Adds an entry the first time a number gets an icon and overwrites it afterwards, so a number
  // has at most one. The name is only stored here; no widget is touched.
  if (it == icons_.end()) it = icons_.insert(icons_.end(), {id, std::string()});
  it->second = icon ? icon : "";
}

const std::string& BLXCLAShapePatchFromCurves2Panel::GetIcon(int id) const {
  // Static, so that the reference returned for a number without an icon stays valid. A reference
  // to a stored icon can dangle once SetIcon adds another entry, because the vector may
  // reallocate.
  static const std::string none;
  auto it = std::find_if(icons_.begin(), icons_.end(), [id](const auto& entry) { return entry.first == id; });
  return it == icons_.end() ? none : it->second;
}

// The position argument is ignored, so the order of the calls is what counts.
void BLXCLAShapePatchFromCurves2Panel::AppendComboText(int id, const DRXUnicodeString& text, int) {
  if (auto* combo = dynamic_cast<DRXDlgCombo*>(GetWidget(id))) combo->SetLine(text);
}

void BLXCLAShapePatchFromCurves2Panel::AddAutoApplyMode(int id) {
  // Records the call as text; the next line does the actual marking.
  Layout("AddAutoApplyMode", {id});
  MarkAutoApply(id);
}

// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
// Only writes the call down as text and changes no widget. Values are joined by commas and the
// optional text comes last: values 49 and 34 with "Curve" give
// "SetSelectorLabelData(49,34,Curve)".
void BLXCLAShapePatchFromCurves2Panel::Layout(const std::string& name, std::initializer_list<int> values,
                                              const char* text) {
  std::string call = name + "(";
  bool first = true;
  for (int v : values) {
    call += (first ? "" : ",") + std::to_string(v);
    first = false;
  }
  // The comma is left out when no value came before, so a text on its own gives "name(text)".
  if (text) call += std::string(first ? "" : ",") + text;
  layout_.push_back(call + ")");
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
