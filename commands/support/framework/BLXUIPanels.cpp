// Panels, selector widget, warning dialog, dashboard and manipulators of the
// interactive framework.
#include "BLXUIPanels.h"

#include <algorithm>
#include <new>

#include "BLXUIBases.h"
#include "DRXCommand.h"

// Holds the state behind a command's panels, warnings, dashboard and on-screen manipulators.
// Widgets come from BLXMakePanelWidget, get a number through AddWidget, and are then reached by
// that number, or by panel parameter through FindParmWidget. Manipulators sit in one list in the
// order they were added. An index within a kind is counted from that list at each call, so a
// removal shifts the later indexes of that kind. Warnings go into one list shared by the whole
// process until it is cleared.
DRX_IMPLEMENT_CLASS(BLXDashboard, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(BLXManipulator, DRXBaseUnknown)

BLXMainPanelBase::BLXMainPanelBase(BLXIStateCommandAccess* command, const char* name, std::uint32_t layout,
                                   bool useApply)
    : DRXDlgDialog(DRXCommandEngine::GetApplicationWindow(), name),
      command_(command),
      layout_(layout),
      useApply_(useApply) {}

BLXMainPanelBase::~BLXMainPanelBase() {
  // Stays null when the notification was never asked for, hence the test.
  if (okNotification_) okNotification_->Release();
}

DRXNotification* BLXMainPanelBase::GetDiaOKNotification() {
  // Made on the first request and then reused, so repeated calls return the same object. If the
  // allocation fails the member stays null and the next call tries again. The panel keeps its
  // reference, so a caller must not release the result.
  if (!okNotification_) okNotification_ = new (std::nothrow) DRXDiaOKNotification();
  return okNotification_;
}

void BLXMainPanelBase::SetOKSensitivity(int sensitivity) {
  // Counts each call, even one that sets the value already held, so callers have to compare first
  // if they want to avoid a redundant set.
  ++sets_;
  ok_ = sensitivity;
}

void BLXMainPanelBase::SetApplySensitivity(int sensitivity) {
  ++sets_;
  apply_ = sensitivity;
}

DRXString BLXMainPanelBase::GetResourceFilename(int level) const {
  // Each class in the chain uses up one level: 0 gives this class's name, while 2 asks the base
  // class for its level 1.
  return level <= 0 ? DRXString("BLXMainPanelBase") : DRXDlgDialog::GetResourceFilename(level - 1);
}

BLXSubPanel::BLXSubPanel(DRXDialog* parent, const char* name) : DRXDlgFrame(parent, name) {}

BLXSubPanel::~BLXSubPanel() = default;

bool BLXSubPanel::AddWidget(int id, DRXDialog* widget, bool autoApply) {
  // The first widget to take a number keeps it. Refusing null here lets the loops over the map use
  // each widget without a test.
  if (!widget || widgets_.count(id)) return false;
  widgets_[id] = widget;
  if (autoApply) autoApply_.push_back(id);
  return true;
}

DRXDialog* BLXSubPanel::GetWidget(int id) const {
  auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

int BLXSubPanel::FindWidgetId(const char* name) const {
  // The map runs in ascending order of number, so when two widgets share a name the lowest number
  // is returned. A null name matches nothing.
  for (const auto& [id, widget] : widgets_)
    if (name && widget->GetName() == name) return id;
  return -1;
}

bool BLXSubPanel::IsAutoApply(int id) const {
  return std::find(autoApply_.begin(), autoApply_.end(), id) != autoApply_.end();
}

void BLXSubPanel::MarkAutoApply(int id) {
  if (!IsAutoApply(id)) autoApply_.push_back(id);
}

BLXSelectorWidget::BLXSelectorWidget(DRXDialog* parent, const char* name) : DRXDlgMultiList(parent, name) {
  const DRXUnicodeString title("Objects");
  SetColumnTitles(1, &title);
}

void BLXSelectorWidget::SelectorCB(BLXCallBackData*) {
  ++callbacks_;
}

namespace {
std::vector<BLXWarningDialog::Shown>& WarningsShown() {
  // Built on first use, so a warning can be recorded even while other static objects are being
  // initialised.
  static std::vector<BLXWarningDialog::Shown> shown;
  return shown;
}
}  // namespace

void BLXWarningDialog::Show(const char* name, const DRXUnicodeString& title, const DRXUnicodeString& message,
                            const DRXUnicodeString& detail, int style) {
  // A null name is stored as empty text, because a std::string must not be built from a null
  // pointer.
  WarningsShown().push_back({name ? name : "", title.str(), message.str(), detail.str(), style});
}
const std::vector<BLXWarningDialog::Shown>& BLXWarningDialog::GetShown() {
  return WarningsShown();
}
void BLXWarningDialog::ClearShown() {
  WarningsShown().clear();
}

bool BLXDashboard::SetItemState(int item, bool on) {
  // Only items given at construction can get a state, so states_ never holds an unknown number.
  if (std::find(items_.begin(), items_.end(), item) == items_.end()) return false;
  states_[item] = on;
  return true;
}

bool BLXDashboard::GetItemState(int item) const {
  auto it = states_.find(item);
  // An item that was never set has no entry and reads as off.
  return it != states_.end() && it->second;
}

bool BLXDashboardSupport::GetState(const BLXDashboard* dashboard, int item) {
  return dashboard && dashboard->GetItemState(item);
}

BLXManipulator::BLXManipulator(int kind, const DRXMathPoint& origin, const DRXMathVector& direction, double scale,
                               DRXCkeParm* driven)
    : kind_(kind), origin_(origin), direction_(direction), scale_(scale), driven_(driven) {}

BLXManipulatorHandler::~BLXManipulatorHandler() {
  for (BLXManipulator* m : manipulators_) m->Release();
}

void BLXManipulatorHandler::Add(BLXManipulator* manipulator) {
  if (!manipulator) return;
  // The list owns one reference per entry. A manipulator added twice is listed twice and holds two
  // references, which the removals and the destructor give back one by one.
  manipulator->AddRef();
  manipulators_.push_back(manipulator);
}

void BLXManipulatorHandler::Remove(int mask) {
  auto keep = std::stable_partition(manipulators_.begin(), manipulators_.end(), [&](BLXManipulator* m) {
    // Bit tests cover kinds 0 to 30 only, and a kind outside that range is kept whatever the mask,
    // since the shift would leave the positive range of an int. Example: mask 6 has bits 1 and 2
    // set, so kinds 1 and 2 go.
    return m->GetKind() < 0 || m->GetKind() > 30 || !(mask & (1 << m->GetKind()));
  });
  // stable_partition leaves the rejected pointers intact behind `keep`, so they can be released
  // before being erased; remove_if would leave unspecified values there.
  for (auto it = keep; it != manipulators_.end(); ++it) (*it)->Release();
  manipulators_.erase(keep, manipulators_.end());
}

BLXManipulator* BLXManipulatorHandler::Get(int index) const {
  if (index < 0 || index >= static_cast<int>(manipulators_.size())) return nullptr;
  return manipulators_[index];
}

void BLXManipulator::AddContextMenuItem(int code, const std::string& text) {
  if (code < 0 || code > 63) return;
  // The menu only grows: code 5 on an empty menu makes six entries, with 0 to 4 left empty. Codes
  // outside 0 to 63 are ignored.
  if (static_cast<int>(menu.size()) <= code) menu.resize(code + 1);
  menu[code] = text;
}

// ---- vector-parameter manipulators and parameter widgets ------------------------------

void BLXManipulator::SetPlacement(const DRXMathPoint& origin, const DRXMathVector& direction) {
  origin_ = origin;
  direction_ = direction;
  ++placements_;
}

int BLXManipulatorHandler::GetNumManipulators(int kind) const {
  return static_cast<int>(std::count_if(manipulators_.begin(), manipulators_.end(),
                                        [kind](BLXManipulator* m) { return m->GetKind() == kind; }));
}

BLXManipulator* BLXManipulatorHandler::CreateVectorParamManipulator(int kind, int, int, int, int, int, DRXCkeParm* parm,
                                                                    bool) {
  // Drags are given in mm; the manipulator base turns them into m for a
  // length parameter, so the arrow's own scale is one.
  auto* made = new BLXManipulator(kind, DRXMathPoint(), DRXMathVector(), 1.0, parm);
  Add(made);
  // Add took the handler's own reference, so the one from creation is given up here. The returned
  // pointer is valid as long as the handler or someone else holds a reference.
  made->Release();
  return made;
}

BLXManipulator* BLXManipulatorHandler::GetManipulator(int kind, int index) const {
  // With no manipulator of the kind, -1 stays -1 and the next test returns null.
  if (index == -1) index = GetNumManipulators(kind) - 1;
  if (index < 0) return nullptr;
  // The index counts down only on a matching kind. For kinds 3, 5, 3 and index 1 of kind 3, the
  // first match lowers it to 0, the 5 is skipped and the last one is returned.
  for (BLXManipulator* m : manipulators_)
    if (m->GetKind() == kind && index-- == 0) return m;
  return nullptr;
}

// `seen` advances only for the given kind, so other kinds are kept and do not use up the count. A
// count of 0 removes all of the kind.
void BLXManipulatorHandler::RemoveUnusedManipulators(int kind, int count) {
  int seen = 0;
  auto keep = std::stable_partition(manipulators_.begin(), manipulators_.end(),
                                    [&](BLXManipulator* m) { return m->GetKind() != kind || seen++ < count; });
  for (auto it = keep; it != manipulators_.end(); ++it) (*it)->Release();
  manipulators_.erase(keep, manipulators_.end());
}

bool BLXManipulatorHandler::SetShowMode(bool show, int kind, int index) {
  BLXManipulator* m = GetManipulator(kind, index);
  if (m) m->SetVisible(show);
  return m != nullptr;
}

int BLXManipulatorHandler::IndexInKind(const BLXManipulator* manipulator) const {
  int index = 0;
  for (BLXManipulator* m : manipulators_) {
    if (m == manipulator) return manipulator->GetKind() == m->GetKind() ? index : -1;
    // Counts the earlier entries of the same kind: in kinds 3, 5, 3 the last one has index 1. Null
    // is never listed and gives -1.
    if (manipulator && m->GetKind() == manipulator->GetKind()) ++index;
  }
  return -1;
}

void BLXManipulatorHandler::RemoveManipulator(int kind, int index) {
  int position = 0;
  auto keep = std::stable_partition(manipulators_.begin(), manipulators_.end(), [&](BLXManipulator* m) {
    if (m->GetKind() != kind) return true;
    // A negative index rejects each manipulator of the kind; otherwise only the one whose position
    // equals the index is rejected.
    return index >= 0 && position++ != index;
  });
  for (auto it = keep; it != manipulators_.end(); ++it) (*it)->Release();
  manipulators_.erase(keep, manipulators_.end());
}

bool BLXSubPanel::GetCheckButtonChecked(int id) const {
  // The cast yields null both for a missing number and for a widget of another kind, so one test
  // covers both.
  auto* check = dynamic_cast<DRXDlgCheckButton*>(GetWidget(id));
  return check && check->GetState() == DRXDlgChecked;
}

void BLXSubPanel::SetCheckButtonChecked(int id, bool checked) {
  if (auto* check = dynamic_cast<DRXDlgCheckButton*>(GetWidget(id)))
    check->SetState(checked ? DRXDlgChecked : DRXDlgUnchecked);
}

void BLXSubPanel::SetEnabled(int id, bool enabled) {
  if (DRXDialog* widget = GetWidget(id)) widget->SetSensitivity(enabled ? DRXDlgSensitive : DRXDlgInsensitive);
}

bool BLXSubPanel::IsEnabled(int id) const {
  DRXDialog* widget = GetWidget(id);
  return widget && widget->GetSensitivity() == DRXDlgSensitive;
}

BLXParmWidget* BLXSubPanel::FindParmWidget(int parmId) const {
  // If several widgets carry the same parameter, the one with the lowest widget number wins, and
  // ReplaceWidgetParm then accepts only that number.
  for (const auto& [id, widget] : widgets_)
    if (auto* parm = dynamic_cast<BLXParmWidget*>(widget); parm && parm->GetParmId() == parmId) return parm;
  return nullptr;
}

HRESULT BLXSubPanel::ReplaceWidgetParm(int widgetId, int parmId, DRXCkeParm* parm, void*, bool, bool) {
  BLXParmWidget* widget = FindParmWidget(parmId);
  // Both identifiers must lead to the same widget, and nothing is changed on failure.
  if (!parm || !widget || GetWidget(widgetId) != widget) return E_FAIL;
  widget->SetParm(parm);
  return S_OK;
}

double BLXSubPanel::GetParmValueDouble(int parmId) const {
  BLXParmWidget* widget = FindParmWidget(parmId);
  return widget && widget->GetParm() ? widget->GetParm()->GetLengthValue() : 0.0;
}

// The result is not yet numbered; the caller passes it to AddWidget for that. The two parameter
// arguments matter only for type 23.
DRXDialog* BLXMakePanelWidget(int type, DRXDialog* parent, const char* name, int parmType, int parmId) {
  switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 21:
    case 25:
      return new DRXDlgFrame(parent, name);
    case 6:
      return new DRXDlgLabel(parent, name);
    case 7:
      return new DRXDlgPushButton(parent, name);
    case 12:
      return new DRXDlgCheckButton(parent, name);
    case 14:
      return new DRXDlgCombo(parent, name);
    case 23:
      return new BLXParmWidget(parent, name, parmType, parmId);
    case 28: {
      auto* continuity = new DRXDlgCombo(parent, name);
      for (const char* line : {"1", "2", "3", "4"}) continuity->SetLine(DRXUnicodeString(line));
      // Selects by position, so 0 is the line "1"; the lines have to be added first.
      continuity->SetSelect(0);
      return continuity;
    }
    case 30:
      return new BLXSelectorWidget(parent, name);
    default:
      return nullptr;
  }
}
