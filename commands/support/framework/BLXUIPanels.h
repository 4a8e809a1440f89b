// Panels and other dialog objects of the interactive framework: the main
// panel of a command (OK and Apply sensitivity), sub-panels that number their
// widgets, the selector widget, the warning dialog (recorded), the dashboard
// and the manipulators with their handler.
//
// Choices callers rely on:
//   - sensitivity 8 enabled, 16 disabled; the main panel starts with both buttons enabled;
//   - a sub-panel's widgets are children of the sub-panel, addressed by the
//     number the command's panel gives them and found by name by drivers;
//   - dashboard items are numbered by the caller; 20 to 22 are the apply-mode
//     items, whose "on" state lets GetApplyModeValue decide (0 apply, 1 apply on
//     request, other values preview);
//   - manipulator events: 37 drag, 38 click; drag details: 1 end of a drag,
//     2 a drag step, 0 the start of a drag.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "BLXUIFrameworkExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCkeParm.h"
#include "DRXDialog.h"
#include "DRXMath.h"

class BLXIStateCommandAccess;
class DRXNotification;

// The main panel of a command; its parent is the host's application window.
class BLX_UI_FRAMEWORK_API BLXMainPanelBase : public DRXDlgDialog {
 public:
  BLXMainPanelBase(BLXIStateCommandAccess* command, const char* name, std::uint32_t layout, bool useApply);
  ~BLXMainPanelBase() override;
  // What the panel's OK button sends to its command (a DRXDiaOKNotification
  // kept by the panel), or null when it cannot be made.
  DRXNotification* GetDiaOKNotification();
  const char* GetKind() const override { return "BLXMainPanelBase"; }
  BLXIStateCommandAccess* GetCommand() const noexcept { return command_; }
  std::uint32_t GetLayout() const noexcept { return layout_; }
  bool UsesApply() const noexcept { return useApply_; }
  int GetOKSensitivity() const noexcept { return ok_; }
  void SetOKSensitivity(int sensitivity);
  int GetApplySensitivity() const noexcept { return apply_; }
  void SetApplySensitivity(int sensitivity);
  // Calls of the two setters (tests check that unchanged values are not set again).
  int GetSensitivitySetCount() const noexcept { return sets_; }
  DRXString GetResourceFilename(int level) const override;

 private:
  BLXIStateCommandAccess* command_;
  DRXNotification* okNotification_ = nullptr;  // one reference
  std::uint32_t layout_;
  bool useApply_;
  int ok_ = DRXDlgSensitive, apply_ = DRXDlgSensitive;
  int sets_ = 0;
};

// A command's own panel inside the main panel, with numbered widgets.
class BLX_UI_FRAMEWORK_API BLXSubPanel : public DRXDlgFrame {
 public:
  BLXSubPanel(DRXDialog* parent, const char* name);
  // Out of line: command modules derive panels without instantiating the widget map.
  ~BLXSubPanel() override;
  const char* GetKind() const override { return "BLXSubPanel"; }
  // Numbers `widget` (a child of this panel); an auto-apply widget applies at
  // each change. False for a null widget or a number already given.
  bool AddWidget(int id, DRXDialog* widget, bool autoApply = false);
  DRXDialog* GetWidget(int id) const;
  // The number of the widget named `name`, or -1.
  int FindWidgetId(const char* name) const;
  bool IsAutoApply(int id) const;
  // Makes widget `id` (numbered or not yet) apply at each change.
  void MarkAutoApply(int id);
  const std::map<int, DRXDialog*>& GetWidgets() const noexcept { return widgets_; }

  // Check buttons and sensitivity of numbered widgets: false for a widget of
  // another kind or none; a missing widget is left alone.
  bool GetCheckButtonChecked(int id) const;
  void SetCheckButtonChecked(int id, bool checked);
  void SetEnabled(int id, bool enabled);
  bool IsEnabled(int id) const;

  // Parameter widgets: the widget showing panel parameter `parmId` is bound to
  // `parm` (it shows its value from then on); E_FAIL when no parameter widget
  // of the panel carries that identifier or the widget number differs, or for
  // a null parameter. The further arguments are the host's and unused.
  HRESULT ReplaceWidgetParm(int widgetId, int parmId, DRXCkeParm* parm, void* unused, bool flag1, bool flag2);
  // The value of panel parameter `parmId` in mm (the length reading); 0 when
  // the panel has no such parameter.
  double GetParmValueDouble(int parmId) const;
  class BLXParmWidget* FindParmWidget(int parmId) const;

 private:
  std::map<int, DRXDialog*> widgets_;
  std::vector<int> autoApply_;
};

// A parameter widget: an editor showing a knowledge parameter of the panel
// (panel parameter `parmId`). It starts with a length parameter of its own
// (0 mm); a typed value (mm) changes the parameter shown.
class BLX_UI_FRAMEWORK_API BLXParmWidget : public DRXDlgEditor {
 public:
  BLXParmWidget(DRXDialog* parent, const char* name, int parmType, int parmId);
  const char* GetKind() const override { return "BLXParmWidget"; }
  int GetParmType() const noexcept { return parmType_; }
  int GetParmId() const noexcept { return parmId_; }
  DRXCkeParm* GetParm() const noexcept { return parm_.get(); }
  // Shows `parm` (its text) from now on; null keeps the current one.
  void SetParm(DRXCkeParm* parm);
  // Takes the typed text (mm for lengths) into the parameter shown; false
  // when it does not read as a finite number.
  bool TakeText();

 private:
  int parmType_, parmId_;
  DRXCkeParm_var parm_;
};

// A new widget of a panel's widget table by its type: 2, 3, 4, 5, 21 and 25
// frames (containers, frames, tab container and page, more/less), 6 label,
// 7 push button, 12 check button, 14 combo, 23 parameter editor (`parmType`,
// `parmId`), 28 continuity combo (lines "1" to "4", the first selected),
// 30 selector; null for any other type.
BLX_UI_FRAMEWORK_API DRXDialog* BLXMakePanelWidget(int type, DRXDialog* parent, const char* name, int parmType = 0,
                                                   int parmId = 0);

// A colour of the viewer's palette.
struct BLXColor {
  explicit BLXColor(int i = -1) : index(i) {}
  int index;  // -1: the framework's default
};

// A list of selected objects that a selection state fills.
class BLX_UI_FRAMEWORK_API BLXSelectorWidget : public DRXDlgMultiList {
 public:
  BLXSelectorWidget(DRXDialog* parent, const char* name);
  const char* GetKind() const override { return "BLXSelectorWidget"; }
  // Called with the record of a callback registered for the widget.
  virtual void SelectorCB(struct BLXCallBackData* data);
  int GetCallbackCount() const noexcept { return callbacks_; }

 private:
  int callbacks_ = 0;
};

// Warnings shown to the designer; each display is recorded with its texts,
// style and name and returns at once.
class BLX_UI_FRAMEWORK_API BLXWarningDialog {
 public:
  struct Shown {
    std::string name;
    std::string title, message, detail;
    int style;
  };
  static void Show(const char* name, const DRXUnicodeString& title, const DRXUnicodeString& message,
                   const DRXUnicodeString& detail, int style);
  static const std::vector<Shown>& GetShown();
  static void ClearShown();
};

// The dashboard of a command: items with an on/off state and the apply mode.
class BLX_UI_FRAMEWORK_API BLXDashboard : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(BLXDashboard)
 public:
  explicit BLXDashboard(std::vector<int> items) : items_(std::move(items)) {}
  const std::vector<int>& GetItems() const noexcept { return items_; }
  // False for an item the dashboard does not have.
  bool SetItemState(int item, bool on);
  bool GetItemState(int item) const;
  int GetApplyModeValue() const noexcept { return applyMode_; }
  void SetApplyModeValue(int value) noexcept { applyMode_ = value; }

 private:
  std::vector<int> items_;
  std::map<int, bool> states_;
  int applyMode_ = 0;
};

class BLX_UI_FRAMEWORK_API BLXDashboardSupport {
 public:
  // The item's state; false without dashboard or item.
  static bool GetState(const BLXDashboard* dashboard, int item);
};

// A manipulator: an arrow at a point that drives one parameter (value = signed
// length along the arrow / scale).
class BLX_UI_FRAMEWORK_API BLXManipulator : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(BLXManipulator)
 public:
  BLXManipulator(int kind, const DRXMathPoint& origin, const DRXMathVector& direction, double scale,
                 DRXCkeParm* driven);
  int GetKind() const noexcept { return kind_; }
  const DRXMathPoint& GetOrigin() const noexcept { return origin_; }
  const DRXMathVector& GetDirection() const noexcept { return direction_; }
  double GetScale() const noexcept { return scale_; }
  DRXCkeParm* GetDrivenParameter() const noexcept { return driven_; }
  void SetDrivenParameter(DRXCkeParm* driven) { driven_ = driven; }
  void SetVisible(bool visible) noexcept { visible_ = visible; }
  bool IsVisible() const noexcept { return visible_; }
  void SetSensitive(bool sensitive) noexcept { sensitive_ = sensitive; }
  bool IsSensitive() const noexcept { return sensitive_; }
  // Placement, label and show mode that a command's facet gives the arrow.
  void SetOrigin(const DRXMathPoint& origin) noexcept { origin_ = origin; }
  void SetDirection(const DRXMathVector& direction) noexcept { direction_ = direction; }
  void SetScale(double scale) noexcept { scale_ = scale; }
  const std::string& GetLabel() const noexcept { return label_; }
  void SetLabel(std::string label) { label_ = std::move(label); }
  bool IsShown() const noexcept { return shown_; }
  void SetShown(bool shown) noexcept { shown_ = shown; }
  // Vector-parameter manipulators: colour, placement (point and direction,
  // passed as given), and the Boolean option. A zero direction is not drawn.
  void SetColor(const BLXColor& color) noexcept { color_ = color; }
  const BLXColor& GetColor() const noexcept { return color_; }
  void SetPlacement(const DRXMathPoint& origin, const DRXMathVector& direction);
  void SetOption(bool on) noexcept { option_ = on; }
  bool GetOption() const noexcept { return option_; }
  bool IsDrawn() const { return visible_ && !direction_.IsNull(); }
  int GetPlacementCount() const noexcept { return placements_; }
  // Context menu items offered by the manipulator, indexed by item code (an
  // empty text: no item of that code).
  std::vector<std::string> menu;
  // Offers the item of `code` with `text` (the menu grows to hold the code).
  void AddContextMenuItem(int code, const std::string& text);

 private:
  int kind_;
  DRXMathPoint origin_;
  DRXMathVector direction_;
  double scale_;
  DRXCkeParm_var driven_;
  bool visible_ = true, sensitive_ = true;
  std::string label_;
  bool shown_ = true;
  BLXColor color_;
  bool option_ = true;
  int placements_ = 0;
};

// The manipulators of a command (one reference each).
class BLX_UI_FRAMEWORK_API BLXManipulatorHandler {
 public:
  BLXManipulatorHandler() = default;
  ~BLXManipulatorHandler();
  BLXManipulatorHandler(const BLXManipulatorHandler&) = delete;
  BLXManipulatorHandler& operator=(const BLXManipulatorHandler&) = delete;
  // Takes a reference.
  void Add(BLXManipulator* manipulator);
  // Removes the manipulators whose kind is in `mask` (bit 1 << kind).
  void Remove(int mask);
  const std::vector<BLXManipulator*>& GetManipulators() const noexcept { return manipulators_; }
  BLXManipulator* Get(int index) const;

  // By kind: a manipulator's index is its position among those of its kind,
  // in the order they were added; for GetManipulator index -1 is the last.
  int GetNumber(int kind) const { return GetNumManipulators(kind); }
  int GetNumManipulators(int kind) const;
  BLXManipulator* Get(int kind, int index) const { return index < 0 ? nullptr : GetManipulator(kind, index); }
  BLXManipulator* GetManipulator(int kind, int index) const;
  // A new vector-parameter manipulator of `kind` driving `parm` (placed at
  // the origin with a zero direction until placed; one length unit along the
  // arrow is one mm of the parameter). The enable types and the flag are
  // kept as given.
  BLXManipulator* CreateVectorParamManipulator(int kind, int e1, int e2, int e3, int e4, int e5, DRXCkeParm* parm,
                                               bool flag);
  // The index of `manipulator` within its kind, or -1.
  int IndexInKind(const BLXManipulator* manipulator) const;
  // Removes manipulator `index` of `kind`, or all of that kind for index -1.
  void RemoveManipulator(int kind, int index);
  // Removes the manipulators of `kind` beyond the first `keep`.
  void RemoveUnusedManipulators(int kind, int keep);
  // Shows or hides manipulator `index` of `kind`; false when there is none.
  bool SetShowMode(bool show, int kind, int index);

 private:
  std::vector<BLXManipulator*> manipulators_;
};
