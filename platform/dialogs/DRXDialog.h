// Headless dialogs of the host: a tree of dialog objects that records what
// the code asks of each control (name, style, grid place, texts, lines, check
// states, selections, sensitivity, visibility) and runs the callbacks that a
// driver (a test, the batch runner) fires by notification name.
//
// Ownership: a dialog created with a parent belongs to the parent and is
// deleted with it; RequestDelayedDestruction marks a dialog, and
// DRXDialog::FlushDelayedDestruction (called by the driver between events)
// deletes the marked ones. A dialog without a parent belongs to its creator.
//
// Values the host leaves to its dialog framework and this stand-in fixes:
//   sensitivity 8 enabled, 16 disabled (the default is enabled);
//   check states 0x40000 checked, 0x80000 unchecked (the default);
//   notification names "Activate" (push buttons), "Modify" (check buttons,
//   editors), "Select" (combos, lists), "Ok", "Cancel", "WindowClose".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DRXCollections.h"
#include "DRXDialogsExport.h"
#include "DRXString.h"
#include "DRXUnicodeString.h"

inline constexpr int DRXDlgSensitive = 8;
inline constexpr int DRXDlgInsensitive = 16;
inline constexpr int DRXDlgChecked = 0x40000;
inline constexpr int DRXDlgUnchecked = 0x80000;

class DRXDialog;
// A callback receives the control that notified and the data given at registration.
using DRXDlgCallback = std::function<void(DRXDialog* sender, long data)>;

struct DRXDlgGrid {
  int row = -1, column = -1, width = 0, height = 0, justification = 0;
  friend bool operator==(const DRXDlgGrid&, const DRXDlgGrid&) = default;
};

class DRX_DIALOGS_API DRXDialog {
 public:
  DRXDialog(DRXDialog* parent, const char* name, long style = 0);
  virtual ~DRXDialog();
  DRXDialog(const DRXDialog&) = delete;
  DRXDialog& operator=(const DRXDialog&) = delete;

  // Kind of control, for drivers and tests ("DRXDlgCombo" ...).
  virtual const char* GetKind() const { return "DRXDialog"; }
  const DRXString& GetName() const noexcept { return name_; }
  long GetStyle() const noexcept { return style_; }
  DRXDialog* GetParent() const noexcept { return parent_; }
  const std::vector<DRXDialog*>& GetChildren() const noexcept { return children_; }
  // The first dialog of the subtree (this one included, depth first) with that name, or null.
  DRXDialog* FindByName(const char* name);
  // The last such dialog (the most recently created one among namesakes), or null.
  DRXDialog* FindLastByName(const char* name);

  void SetGridConstraints(int row, int column, int width, int height, int justification);
  const DRXDlgGrid& GetGridConstraints() const noexcept { return grid_; }
  void SetTitle(const DRXUnicodeString& title) { title_ = title; }
  const DRXUnicodeString& GetTitle() const noexcept { return title_; }
  void SetSensitivity(int sensitivity) { sensitivity_ = sensitivity; }
  int GetSensitivity() const noexcept { return sensitivity_; }
  void SetVisibility(int visible) { visible_ = visible != 0; }
  bool IsVisible() const noexcept { return visible_; }
  void SetRectangle(int x, int y, int width, int height);
  const int* GetRectangle() const noexcept { return rectangle_; }
  void Attach4Sides(DRXDialog* to) { attached_ = to; }
  DRXDialog* GetAttachment() const noexcept { return attached_; }

  // Callbacks: `owner` is recorded only (the host uses it to disconnect).
  void AddAnalyseNotificationCB(DRXDialog* source, const char* notification, DRXDlgCallback callback, long data = 0);
  // Runs every callback registered on this dialog for the notification, in
  // registration order; answers their number.
  int Fire(const char* notification);
  int CountCallbacks(const char* notification) const;

  void RequestDelayedDestruction() noexcept { delayed_ = true; }
  bool IsDestructionRequested() const noexcept { return delayed_; }
  // Deletes every dialog of the subtree marked for delayed destruction (not `root` itself).
  static void FlushDelayedDestruction(DRXDialog* root);

 private:
  struct Registration {
    std::string notification;
    DRXDlgCallback callback;
    long data;
  };
  void Detach(DRXDialog* child) noexcept;

  DRXDialog* parent_;
  DRXString name_;
  long style_;
  std::vector<DRXDialog*> children_;  // owned
  std::vector<Registration> callbacks_;
  DRXDlgGrid grid_;
  DRXUnicodeString title_;
  int sensitivity_ = DRXDlgSensitive;
  bool visible_ = true;
  int rectangle_[4] = {0, 0, 0, 0};
  DRXDialog* attached_ = nullptr;
  bool delayed_ = false;
};

// A frame: a dialog that groups controls (settings pages derive from it).
class DRX_DIALOGS_API DRXDlgFrame : public DRXDialog {
 public:
  using DRXDialog::DRXDialog;
  const char* GetKind() const override { return "DRXDlgFrame"; }
  // Resource chain of dialogs: level 0 is the class's own catalogue; the host
  // base has none (empty text).
  virtual DRXString GetResourceFilename(int level) const;
};

// A window of its own (options dialogs): shown or hidden.
class DRX_DIALOGS_API DRXDlgDialog : public DRXDlgFrame {
 public:
  using DRXDlgFrame::DRXDlgFrame;
  const char* GetKind() const override { return "DRXDlgDialog"; }
};

// A frame with a second name and an inner options frame that holds its controls.
class DRX_DIALOGS_API DRXDlgToolsOptionsFrame : public DRXDlgFrame {
 public:
  DRXDlgToolsOptionsFrame(DRXDialog* parent, const char* name, const char* secondName, long style = 0);
  const char* GetKind() const override { return "DRXDlgToolsOptionsFrame"; }
  const DRXString& GetSecondName() const noexcept { return secondName_; }
  DRXDlgFrame* GetOptionsFrame() const noexcept { return options_; }

 private:
  DRXString secondName_;
  DRXDlgFrame* options_;  // a child of this frame
};

class DRX_DIALOGS_API DRXDlgLabel : public DRXDialog {
 public:
  using DRXDialog::DRXDialog;
  const char* GetKind() const override { return "DRXDlgLabel"; }
};

class DRX_DIALOGS_API DRXDlgPushButton : public DRXDialog {
 public:
  using DRXDialog::DRXDialog;
  const char* GetKind() const override { return "DRXDlgPushButton"; }
};

class DRX_DIALOGS_API DRXDlgCheckButton : public DRXDialog {
 public:
  using DRXDialog::DRXDialog;
  const char* GetKind() const override { return "DRXDlgCheckButton"; }
  void SetState(int state) { state_ = state; }
  int GetState() const noexcept { return state_; }

 private:
  int state_ = DRXDlgUnchecked;
};

// A radio button: a check button of a group; setting its state sends no notification.
class DRX_DIALOGS_API DRXDlgRadioButton : public DRXDlgCheckButton {
 public:
  using DRXDlgCheckButton::DRXDlgCheckButton;
  const char* GetKind() const override { return "DRXDlgRadioButton"; }
};

class DRX_DIALOGS_API DRXDlgEditor : public DRXDialog {
 public:
  using DRXDialog::DRXDialog;
  const char* GetKind() const override { return "DRXDlgEditor"; }
  void SetText(const DRXUnicodeString& text) { text_ = text; }
  const DRXUnicodeString& GetText() const noexcept { return text_; }
  void ClearLine() { text_ = DRXUnicodeString(); }
  void SetVisibleTextWidth(int width) { textWidth_ = width; }
  int GetVisibleTextWidth() const noexcept { return textWidth_; }
  // Selects the whole text (recorded).
  void SetSelection() { allSelected_ = true; }
  bool IsAllSelected() const noexcept { return allSelected_; }

 private:
  DRXUnicodeString text_;
  int textWidth_ = 0;
  bool allSelected_ = false;
};

class DRX_DIALOGS_API DRXDlgCombo : public DRXDialog {
 public:
  using DRXDialog::DRXDialog;
  const char* GetKind() const override { return "DRXDlgCombo"; }
  void SetLine(const DRXUnicodeString& text) { lines_.push_back(text); }
  int GetLineCount() const noexcept { return static_cast<int>(lines_.size()); }
  // The text of line i; empty outside.
  DRXUnicodeString GetLine(int index) const;
  // Selects line i; an index outside the lines selects nothing (-1) and answers false.
  bool SetSelect(int index);
  int GetSelect() const noexcept { return selected_; }
  void SetVisibleTextWidth(int width) { textWidth_ = width; }
  int GetVisibleTextWidth() const noexcept { return textWidth_; }

 private:
  std::vector<DRXUnicodeString> lines_;
  int selected_ = -1;
  int textWidth_ = 0;
};

// A list of lines with columns. Lines are added by SetColumnItem with line -1
// on column 0; the other columns with line -1 fill the last line.
class DRX_DIALOGS_API DRXDlgMultiList : public DRXDialog {
 public:
  using DRXDialog::DRXDialog;
  const char* GetKind() const override { return "DRXDlgMultiList"; }
  void SetColumnTitles(int count, const DRXUnicodeString* titles);
  void SetColumnTextWidths(int count, const int* widths);
  void SetVisibleColumnCount(int count) { visibleColumns_ = count; }
  void SetVisibleLineCount(int count) { visibleLines_ = count; }
  const std::vector<DRXUnicodeString>& GetColumnTitles() const noexcept { return titles_; }
  const std::vector<int>& GetColumnWidths() const noexcept { return widths_; }
  int GetVisibleColumnCount() const noexcept { return visibleColumns_; }
  int GetVisibleLineCount() const noexcept { return visibleLines_; }

  // Sets column `column` of line `line`; line -1 appends a line for column 0
  // and fills the last line for the other columns. False for a column outside
  // the titles or a line outside the list.
  bool SetColumnItem(int column, const DRXUnicodeString& text, int line = -1, int option = 0);
  int GetLineCount() const noexcept { return static_cast<int>(rows_.size()); }
  // The text at (line, column); empty outside.
  DRXUnicodeString GetColumnItem(int line, int column) const;
  // Selected lines, ascending.
  int GetSelectCount() const;
  void GetSelect(DRXRawCollint& lines) const;
  void SetSelect(const DRXRawCollint& lines);
  // Removes line i (the lines after it move up); false outside.
  bool ClearLine(int line);

 private:
  std::vector<DRXUnicodeString> titles_;
  std::vector<int> widths_;
  int visibleColumns_ = 0;
  int visibleLines_ = 0;
  std::vector<std::vector<DRXUnicodeString>> rows_;
  std::vector<bool> selected_;
};

// The standard file dialog: the driver sets its directory and selection and
// fires "Ok" or "Cancel".
class DRX_DIALOGS_API DRXDlgStdFile : public DRXDialog {
 public:
  DRXDlgStdFile(DRXDialog* parent, const char* name, long style, long flags = 0,
                const DRXListValDRXString* fileTypes = nullptr);
  const char* GetKind() const override { return "DRXDlgStdFile"; }
  long GetFlags() const noexcept { return flags_; }
  const DRXListValDRXString& GetFileTypes() const noexcept { return types_; }
  void SetFilterStrings(const DRXUnicodeString& label, const DRXUnicodeString& filter, int count);
  const DRXUnicodeString& GetFilterLabel() const noexcept { return filterLabel_; }
  const DRXUnicodeString& GetFilter() const noexcept { return filter_; }
  void SetDirectory(const DRXUnicodeString& directory) { directory_ = directory; }
  const DRXUnicodeString& GetDirectory() const noexcept { return directory_; }
  // The selected files, full paths, in the order the user picked them.
  void SetSelection(const DRXListValDRXUnicodeString& files) { selection_ = files; }
  const DRXListValDRXUnicodeString& GetSelection() const noexcept { return selection_; }
  void Show() { shown_ = true; }
  bool IsShown() const noexcept { return shown_; }

 private:
  long flags_;
  DRXListValDRXString types_;
  DRXUnicodeString filterLabel_, filter_;
  DRXUnicodeString directory_;
  DRXListValDRXUnicodeString selection_;
  bool shown_ = false;
};

// A notification window; a blocking display is recorded (message and title)
// in the process-wide list of shown notifications and returns at once.
class DRX_DIALOGS_API DRXDlgNotify : public DRXDialog {
 public:
  DRXDlgNotify(DRXDialog* parent, const char* name, long style);
  const char* GetKind() const override { return "DRXDlgNotify"; }
  void SetText(const DRXUnicodeString& text) { text_ = text; }
  const DRXUnicodeString& GetText() const noexcept { return text_; }
  void DisplayBlocked(const DRXUnicodeString& message, const DRXUnicodeString& title);

  struct Shown {
    DRXString name;
    DRXUnicodeString message;
    DRXUnicodeString title;
  };
  static const std::vector<Shown>& GetShown();
  static void ClearShown();

 private:
  DRXUnicodeString text_;
};

// The container of an editor page inside a dialog.
class DRX_DIALOGS_API DRXEditorPage : public DRXDlgFrame {
 public:
  using DRXDlgFrame::DRXDlgFrame;
  const char* GetKind() const override { return "DRXEditorPage"; }
};

// The application frame: the busy cursor requests are counted.
class DRX_DIALOGS_API DRXApplicationFrame {
 public:
  static void SetBusyCursor();
  static int GetBusyCursorCount();
  static void ResetBusyCursorCount();
};
