// Headless dialogs of the host.
#include "DRXDialog.h"

#include <algorithm>
#include <cstring>

// Keeps a tree of dialog objects in memory and draws nothing. Constructing a dialog with a parent
// enters it in the parent's child list, and its destructor takes it out again, so that list is
// both the ownership record and the path that the searches and the delayed destruction walk. The
// controls store what they are given, and a driver reads it back or fires callbacks by
// notification name. Shown notifications and busy cursor requests are kept apart from the tree, in
// state shared by the whole process.
DRXDialog::DRXDialog(DRXDialog* parent, const char* name, long style) : parent_(parent), name_(name), style_(style) {
  if (parent_) parent_->children_.push_back(this);
}

// The loop ends because each deleted child calls Detach on this dialog and so shortens children_.
// Iterating over the vector instead would break, since it changes with every delete.
DRXDialog::~DRXDialog() {
  // Children first, newest first; each detaches itself from this dialog.
  while (!children_.empty()) delete children_.back();
  if (parent_) parent_->Detach(this);
}

void DRXDialog::Detach(DRXDialog* child) noexcept {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

// Tests this dialog before its children, so a parent wins over a descendant of the same name.
DRXDialog* DRXDialog::FindByName(const char* name) {
  if (!name) return nullptr;
  if (name_ == name) return this;
  for (DRXDialog* c : children_)
    if (DRXDialog* found = c->FindByName(name)) return found;
  return nullptr;
}

// Walks the exact reverse of FindByName: children from the back, this dialog last. "Last"
// therefore means last in tree order; among siblings that is the newest.
DRXDialog* DRXDialog::FindLastByName(const char* name) {
  if (!name) return nullptr;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if (DRXDialog* found = (*it)->FindLastByName(name)) return found;
  return name_ == name ? this : nullptr;
}

void DRXDialog::SetGridConstraints(int row, int column, int width, int height, int justification) {
  grid_ = DRXDlgGrid{row, column, width, height, justification};
}

void DRXDialog::SetRectangle(int x, int y, int width, int height) {
  rectangle_[0] = x;
  rectangle_[1] = y;
  rectangle_[2] = width;
  rectangle_[3] = height;
}

// An empty callback is refused here because Fire would throw on calling it. Registering the same
// callback twice keeps both entries, and Fire runs both.
void DRXDialog::AddAnalyseNotificationCB(DRXDialog*, const char* notification, DRXDlgCallback callback, long data) {
  if (!notification || !callback) return;
  callbacks_.push_back(Registration{notification, std::move(callback), data});
}

// Callbacks added during the run wait for the next Fire. A callback that wants this dialog gone
// must mark it for delayed destruction, as `this` is still passed to the callbacks after it.
int DRXDialog::Fire(const char* notification) {
  if (!notification) return 0;
  // A callback may register more callbacks or mark this dialog: run a copy.
  const std::vector<Registration> registered = callbacks_;
  int n = 0;
  for (const Registration& r : registered)
    if (r.notification == notification) {
      r.callback(this, r.data);
      ++n;
    }
  return n;
}

int DRXDialog::CountCallbacks(const char* notification) const {
  if (!notification) return 0;
  return static_cast<int>(std::count_if(callbacks_.begin(), callbacks_.end(),
                                        [&](const Registration& r) { return r.notification == notification; }));
}

void DRXDialog::FlushDelayedDestruction(DRXDialog* root) {
  if (!root) return;
  // Each round walks the tree afresh from root and ends at its first deletion; the loop stops
  // after a round that finds no marked dialog. A marked child takes its whole subtree along,
  // marked or not.
  for (bool again = true; again;) {
    again = false;
    std::vector<DRXDialog*> pending{root};
    while (!pending.empty() && !again) {
      DRXDialog* d = pending.back();
      pending.pop_back();
      for (DRXDialog* c : d->children_) {
        if (c->delayed_) {
          delete c;  // changes d's children: start over
          again = true;
          break;
        }
        pending.push_back(c);
      }
    }
  }
}

DRXString DRXDlgFrame::GetResourceFilename(int) const {
  return DRXString();
}

// The base is complete when options_ is created, so the inner frame can register as a child of
// this one. It is deleted with the other children and needs no delete of its own.
DRXDlgToolsOptionsFrame::DRXDlgToolsOptionsFrame(DRXDialog* parent, const char* name, const char* secondName,
                                                 long style)
    : DRXDlgFrame(parent, name, style), secondName_(secondName), options_(new DRXDlgFrame(this, "OptionsFrame", 0)) {}

DRXUnicodeString DRXDlgCombo::GetLine(int index) const {
  if (index < 0 || index >= GetLineCount()) return DRXUnicodeString();
  return lines_[static_cast<std::size_t>(index)];
}

bool DRXDlgCombo::SetSelect(int index) {
  if (index < 0 || index >= GetLineCount()) {
    selected_ = -1;
    return false;
  }
  selected_ = index;
  return true;
}

void DRXDlgMultiList::SetColumnTitles(int count, const DRXUnicodeString* titles) {
  titles_.clear();
  for (int i = 0; titles && i < count; ++i) titles_.push_back(titles[i]);
}

void DRXDlgMultiList::SetColumnTextWidths(int count, const int* widths) {
  widths_.clear();
  for (int i = 0; widths && i < count; ++i) widths_.push_back(widths[i]);
}

bool DRXDlgMultiList::SetColumnItem(int column, const DRXUnicodeString& text, int line, int) {
  const int columns = static_cast<int>(titles_.size());
  if (column < 0 || column >= columns) return false;
  if (line == -1) {
    // An empty list gets its first line whatever the column, as there is no last line to fill yet.
    if (column == 0 || rows_.empty()) {
      rows_.emplace_back(static_cast<std::size_t>(columns));
      // selected_ runs parallel to rows_, one flag per line; code that adds or removes a row must
      // do the same here.
      selected_.push_back(false);
    }
    line = GetLineCount() - 1;
  }
  if (line < 0 || line >= GetLineCount()) return false;
  rows_[static_cast<std::size_t>(line)][static_cast<std::size_t>(column)] = text;
  return true;
}

DRXUnicodeString DRXDlgMultiList::GetColumnItem(int line, int column) const {
  if (line < 0 || line >= GetLineCount()) return DRXUnicodeString();
  const auto& row = rows_[static_cast<std::size_t>(line)];
  if (column < 0 || column >= static_cast<int>(row.size())) return DRXUnicodeString();
  return row[static_cast<std::size_t>(column)];
}

int DRXDlgMultiList::GetSelectCount() const {
  return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void DRXDlgMultiList::GetSelect(DRXRawCollint& lines) const {
  lines.RemoveAll();
  for (std::size_t i = 0; i < selected_.size(); ++i)
    if (selected_[i]) lines.Append(static_cast<int>(i));
}

// Replaces the whole selection; indexes outside the list are skipped.
void DRXDlgMultiList::SetSelect(const DRXRawCollint& lines) {
  std::fill(selected_.begin(), selected_.end(), false);
  for (int line : lines)
    if (line >= 0 && line < GetLineCount()) selected_[static_cast<std::size_t>(line)] = true;
}

bool DRXDlgMultiList::ClearLine(int line) {
  if (line < 0 || line >= GetLineCount()) return false;
  rows_.erase(rows_.begin() + line);
  selected_.erase(selected_.begin() + line);
  return true;
}

DRXDlgStdFile::DRXDlgStdFile(DRXDialog* parent, const char* name, long style, long flags,
                             const DRXListValDRXString* fileTypes)
    : DRXDialog(parent, name, style), flags_(flags) {
  if (fileTypes) types_ = *fileTypes;
}

// The count is ignored; both texts are stored as given.
void DRXDlgStdFile::SetFilterStrings(const DRXUnicodeString& label, const DRXUnicodeString& filter, int) {
  filterLabel_ = label;
  filter_ = filter;
}

namespace {
std::vector<DRXDlgNotify::Shown>& ShownList() {
  static std::vector<DRXDlgNotify::Shown> shown;
  return shown;
}
int busyCursorCount = 0;
}  // namespace

// The text starts as the dialog's name until SetText replaces it.
DRXDlgNotify::DRXDlgNotify(DRXDialog* parent, const char* name, long style) : DRXDialog(parent, name, style) {
  text_ = DRXUnicodeString(name);
}

void DRXDlgNotify::DisplayBlocked(const DRXUnicodeString& message, const DRXUnicodeString& title) {
  ShownList().push_back(Shown{GetName(), message, title});
}

// Hands out the live list, not a copy: later displays and ClearShown change what the caller sees.
const std::vector<DRXDlgNotify::Shown>& DRXDlgNotify::GetShown() {
  return ShownList();
}

void DRXDlgNotify::ClearShown() {
  ShownList().clear();
}

// Only counts up; ResetBusyCursorCount is the one way back to zero.
void DRXApplicationFrame::SetBusyCursor() {
  ++busyCursorCount;
}
int DRXApplicationFrame::GetBusyCursorCount() {
  return busyCursorCount;
}
void DRXApplicationFrame::ResetBusyCursorCount() {
  busyCursorCount = 0;
}
