// The associativity settings page, its editor and the editor factory.
#include "BLXCLAShpAssPage.h"

#include <string>

#include "BLXAssertion.h"
#include "BLXCLACfgAddin.h"
#include "BLXCommandDefinition.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"

namespace {

// Builds a page of radio and check buttons from the workbench's commands and keeps it in step with
// the stored associativity settings. BuildPage creates the buttons and then calls ReadValues,
// which sets their states and passes through ApplyScope into WriteValues; later changes arrive in
// OnModify and are written at once. keys_ and checks_ run in parallel, keys_ counted from 1 and
// checks_ from 0, and a command's position in keys_ is also its notification id. The editor works
// on the management interface of the same settings, so it saves, rolls back or resets what the
// page has already written. The factory hands out that editor by name and is registered at load.
constexpr const char* kAssPageCatalogue = "BLXCLAShpAssPageDlg";
constexpr const char* kAssPageSource = "BLXCLAAssociativity.m/src/BLXCLAShpAssPageDlg";
constexpr int kAtAssUnknownModifyId = 295;
constexpr int kAssButtonsPerRow = 4;

// The state read for `key`; checked when it cannot be read.
int ReadAssState(BLXICLAShpAssSettingAtt* settings, const char* key) {
  int state = DRXDlgChecked;
  // Set again on failure, so the result does not depend on what a failed call left in state.
  if (FAILED(settings->GetSettingState(DRXString(key), state))) state = DRXDlgChecked;
  return state;
}

std::string AssNumbered(const char* prefix, int number) {
  return std::string(prefix) + std::to_string(number);
}

// The mode-2 commands of a container, in order, with their definitions.
std::vector<BLXCommandDefinition*> AssociativeCommands(BLXWorkBenchContainerItem& container) {
  std::vector<BLXCommandDefinition*> taken;
  // Items count from 1. Nested containers are skipped, not searched, and the cast to a command
  // item relies on the IsCommandItem test before it.
  for (int j = 1; j <= container.GetNumItems(); ++j) {
    BLXWorkBenchItem* sub = container.GetItem(j);
    if (!sub || sub->IsContainer() || !sub->IsCommandItem() || !sub->CheckAvailability(true)) continue;
    BLXCommandDefinition* definition = static_cast<BLXWorkBenchCommandItem*>(sub)->GetCommandDefinition();
    if (definition && definition->GetFeatureCreationMode() == BLXCommandDefinition::Associative)
      taken.push_back(definition);
  }
  return taken;
}

}  // namespace

BLXCLAShpAssPageDlg::BLXCLAShpAssPageDlg(DRXDialog* parent) : DRXDlgFrame(parent, "BLXCLAShpAssPageDlg", 0x80001) {
  // The result is not checked: on failure settings_ is null, and the methods that build, read or
  // write then return without doing anything.
  BLXCLAShpAssGetSettingInterface(IID_BLXICLAShpAssSettingAtt, reinterpret_cast<void**>(&settings_));
}

BLXCLAShpAssPageDlg::~BLXCLAShpAssPageDlg() {
  if (settings_) settings_->Release();
  settings_ = nullptr;
}

DRXString BLXCLAShpAssPageDlg::GetResourceFilename(int level) const {
  // Each class in the chain takes one level: level 0 gives this page's catalogue, while level 1
  // asks the base class for its level 0.
  if (level <= 0) return DRXString(kAssPageCatalogue);
  return DRXDlgFrame::GetResourceFilename(level - 1);
}

// Call this once per page: keys_ and checks_ are only appended to, so a second call would enter
// every command twice.
void BLXCLAShpAssPageDlg::BuildPage() {
  if (!settings_) return;
  auto* scope = new DRXDlgToolsOptionsFrame(this, "Associativity", "", 2);
  scope->SetGridConstraints(1, 0, 1, 1, 8);
  local_ = new DRXDlgRadioButton(scope->GetOptionsFrame(), "Local", 0);
  local_->SetGridConstraints(0, 1, 1, 1, 2);
  global_ = new DRXDlgRadioButton(scope->GetOptionsFrame(), "Global", 0);
  global_->SetGridConstraints(0, 2, 1, 1, 2);
  local_->AddAnalyseNotificationCB(
      this, "Modify", [this](DRXDialog*, long id) { OnModify(id); }, kLocalId);
  global_->AddAnalyseNotificationCB(
      this, "Modify", [this](DRXDialog*, long id) { OnModify(id); }, kGlobalId);

  BLXWorkBench* workbench = BLXCLACfgAddin::GetWorkbench(false);
  auto* commands = new DRXDlgToolsOptionsFrame(this, "WKT", "", 2);
  commands->SetGridConstraints(2, 0, 1, 1, 8);
  // Without a workbench the count is 0, and the page offers just the two radio buttons.
  const int top = workbench ? workbench->GetNumItems() : 0;
  int frames = 0;
  for (int i = 1; i <= top; ++i) {
    BLXWorkBenchItem* item = workbench->GetItem(i);
    if (!item || !item->IsContainer()) continue;
    auto& container = static_cast<BLXWorkBenchContainerItem&>(*item);
    if (!container.CheckAvailability(true) || container.GetNumItems() <= 0) continue;
    const std::vector<BLXCommandDefinition*> taken = AssociativeCommands(container);
    // A container with nothing to show gets no frame and uses up no row. If only items 1 and 3
    // qualify, they become "Frame1" in row 1 and "Frame3" in row 2.
    if (taken.empty()) continue;
    auto* frame = new DRXDlgFrame(commands->GetOptionsFrame(), AssNumbered("Frame", i).c_str(), 1);
    frame->SetTitle(container.GetTitle());
    frame->SetGridConstraints(++frames, 0, 1, 1, 8);
    for (int k = 0; k < static_cast<int>(taken.size()); ++k) {
      keys_.Append(taken[k]->GetSpecialClassName());
      auto* button = new DRXDlgCheckButton(frame, AssNumbered("Button", k).c_str(), 0);
      button->SetTitle(taken[k]->GetTitle());
      // Fills rows of four from the left: k = 5 gives row 5 / 4 = 1 and column 5 % 4 = 1.
      button->SetGridConstraints(k / kAssButtonsPerRow, k % kAssButtonsPerRow, 1, 1, 2);
      // The key was appended above, so Size() is this command's position from 1; id 3 leads to
      // keys_[3] and checks_[2]. These ids must stay below kLocalId, which OnModify tests first.
      button->AddAnalyseNotificationCB(
          this, "Modify", [this](DRXDialog*, long id) { OnModify(id); }, keys_.Size());
      checks_.push_back(button);
    }
  }
  // Has to come last, since it walks all keys and buttons entered above.
  ReadValues();
}

// "Global" has no key of its own and is shown as the opposite of "Local". Because ApplyScope ends
// in WriteValues, reading also writes the shown states back, including the checked default of a
// key that could not be read.
void BLXCLAShpAssPageDlg::ReadValues() {
  if (!settings_ || !local_ || !global_) return;
  const int local = ReadAssState(settings_, "Local");
  local_->SetState(local);
  global_->SetState(local == DRXDlgChecked ? DRXDlgUnchecked : DRXDlgChecked);
  for (int p = 1; p <= keys_.Size(); ++p) checks_[p - 1]->SetState(ReadAssState(settings_, keys_[p].c_str()));
  ApplyScope();
}

// The check buttons can be operated only under "Local". Under "Global" they keep their states,
// which are still written.
void BLXCLAShpAssPageDlg::ApplyScope() {
  const bool each = local_ && local_->GetState() == DRXDlgChecked;
  for (DRXDlgCheckButton* button : checks_) button->SetSensitivity(each ? DRXDlgSensitive : DRXDlgInsensitive);
  WriteValues();
}

void BLXCLAShpAssPageDlg::WriteState(const char* key, const DRXDlgCheckButton* button) {
  if (!settings_ || !button) return;
  // Hands over the raw button state; the controller stores "1" for 0x40000 and "0" for anything
  // else.
  settings_->SetSettingState(DRXString(key), button->GetState());  // a failed write is not looked at
}

void BLXCLAShpAssPageDlg::WriteValues() {
  if (!settings_) return;
  WriteState("Local", local_);
  for (int p = 1; p <= keys_.Size(); ++p) WriteState(keys_[p].c_str(), checks_[p - 1]);
}

void BLXCLAShpAssPageDlg::OnModify(long id) {
  if (id == kLocalId) {
    // Only the button that is now checked acts, clearing its counterpart and writing once; a
    // notification from a button that became unchecked is ignored.
    if (local_ && local_->GetState() == DRXDlgChecked) {
      if (global_) global_->SetState(DRXDlgUnchecked);
      ApplyScope();
    }
    return;
  }
  if (id == kGlobalId) {
    if (global_ && global_->GetState() == DRXDlgChecked) {
      if (local_) local_->SetState(DRXDlgUnchecked);
      ApplyScope();
    }
    return;
  }
  // The range test covers both lookups, as keys_ starts at 1 and checks_ at 0.
  if (id >= 1 && id <= keys_.Size()) {
    WriteState(keys_[static_cast<int>(id)].c_str(), checks_[static_cast<std::size_t>(id - 1)]);
    WriteValues();
    return;
  }
  BLXSoftAssertion(kAssPageSource, kAtAssUnknownModifyId);
}

// ---- the editor --------------------------------------------------------------------

DRX_IMPLEMENT_CLASS(BLXCLAShpAssPageEdt, DRXEditor)
DRXFillDictionary(BLXCLAShpAssPageEdt, DRXIUserSettings, DRXCreateUserSettingsOf<BLXCLAShpAssPageEdt>)

    BLXCLAShpAssPageEdt::BLXCLAShpAssPageEdt() {
  BLXCLAShpAssGetSettingInterface(IID_DRXIIniSettingManagment, reinterpret_cast<void**>(&management_));
}

BLXCLAShpAssPageEdt::~BLXCLAShpAssPageEdt() {
  if (management_) management_->Release();
  management_ = nullptr;
}

HRESULT BLXCLAShpAssPageEdt::CreateEditorPage(DRXDialog* parent) {
  // Without management no page is made and page_ stays null, yet the host still gets S_OK.
  if (!management_) return S_OK;
  page_ = new BLXCLAShpAssPageDlg(parent);
  page_->BuildPage();
  return S_OK;
}

HRESULT BLXCLAShpAssPageEdt::RefreshEditorPage(DRXSettingRepository*) {
  return S_OK;
}

HRESULT BLXCLAShpAssPageEdt::SaveEditorSettings(DRXSettingRepository*) {
  // The values are already in the repository, written by the page at each change; this only has
  // them saved.
  return management_ ? management_->SaveRepository() : S_OK;
}

HRESULT BLXCLAShpAssPageEdt::CancelEditorSettings(DRXSettingRepository*) {
  if (!management_) return S_OK;
  // The rollback must come before the commit, or the cancelled values would be committed. Only the
  // commit's result is returned.
  management_->Rollback();
  return management_->Commit();
}

HRESULT BLXCLAShpAssPageEdt::ResetEditorSettings() {
  return management_ ? management_->ResetToAdminValues() : S_OK;
}

// ---- the factory -------------------------------------------------------------------

DRX_IMPLEMENT_INTERFACE(BLXICLAShpAssPageEdtFactory, DRXIGenericFactory)
DRX_IMPLEMENT_CLASS(BLXCLAShpAssPageEdtFactory, BLXICLAShpAssPageEdtFactory)

bool BLXCLAShpAssPageEdtFactory::IsEditorName(const DRXUnicodeString& name) {
  return name == "BLXCLAShpAssPageEdt";
}

DRXBaseUnknown* BLXCLAShpAssPageEdtFactory::CreateEditor(const DRXUnicodeString& name) {
  return DRXCreateEditorByName<BLXCLAShpAssPageEdt>(name);
}

namespace {
DRXBaseUnknown* CreateAssFactory() {
  return DRXNew<BLXCLAShpAssPageEdtFactory>();
}
// Initialising this constant performs the registration when the library is loaded. The second
// manager is tried only if the first registration succeeded.
const bool assFactoryRegistered = DRXEditorManager::RegisterFactory("DRXEditorManager2", CreateAssFactory) &&
                                  DRXEditorManager::RegisterFactory("DRXUserSettingsManager", CreateAssFactory);
}  // namespace
