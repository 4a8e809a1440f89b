// The settings-editor framework of the host.
#include "DRXEditor.h"

#include <algorithm>
#include <map>
#include <string>

// Finds a settings editor by name and drives it as the settings dialog would. Libraries register
// factory creators under a late type; the manager asks them in order, and the driver holds the
// resulting editor through its DRXIUserSettings interface. Open has to succeed before Ok, Cancel
// or Reset, which answer E_FAIL without an editor.
#define DRX_GUID(name, text) DRX_DIALOGS_API DRX_GUID_DEFINE(name, text)
#include "DRXDialogsIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(DRXIUserSettings, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIGenericFactory, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(DRXEditor, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(DRXEditorFactory, DRXIGenericFactory)

HRESULT DRXEditor::CloseWindowFromEditor() {
  ++closed_;
  return S_OK;
}

namespace {
// The map is created on first use and never deleted, so it can be used during static
// initialization and at exit.
std::map<std::string, std::vector<DRXEditorManager::FactoryCreator>>& Factories() {
  static auto* factories = new std::map<std::string, std::vector<DRXEditorManager::FactoryCreator>>;
  return *factories;
}
}  // namespace

bool DRXEditorManager::RegisterFactory(const char* lateType, FactoryCreator creator) {
  if (!lateType || !creator) return false;
  auto& list = Factories()[lateType];
  if (std::find(list.begin(), list.end(), creator) != list.end()) return false;
  list.push_back(creator);
  return true;
}

// The first factory that recognizes the name settles the result, even if its CreateEditor then
// answers null.
DRXBaseUnknown* DRXEditorManager::CreateEditor(const char* lateType, const DRXUnicodeString& editorName) {
  if (!lateType) return nullptr;
  auto it = Factories().find(lateType);
  if (it == Factories().end()) return nullptr;
  for (FactoryCreator create : it->second) {
    DRXBaseUnknown* made = create();
    if (!made) continue;
    DRXIGenericFactory_var factory(made);
    // The handle holds its own reference by now, so the one from create() is given back.
    made->Release();
    if (factory && factory->IsEditorName(editorName)) return factory->CreateEditor(editorName);
  }
  return nullptr;
}

DRXSettingsDialogDriver::DRXSettingsDialogDriver() : dialog_(nullptr, "DRXSettingsDialog", 0) {}

DRXSettingsDialogDriver::~DRXSettingsDialogDriver() = default;

HRESULT DRXSettingsDialogDriver::Open(const char* editorName, DRXSettingRepository* repository) {
  DRXBaseUnknown* made = DRXEditorManager::CreateEditor("DRXEditorManager2", DRXUnicodeString(editorName));
  if (!made) return E_FAIL;
  editor_ = made;
  made->Release();
  // The handle stays empty when the created object does not offer DRXIUserSettings.
  if (!editor_) return E_FAIL;
  repository_ = repository;
  editor_->CreateEditorPage(&dialog_);
  editor_->RefreshEditorPage(repository_);
  return S_OK;
}

// The window is closed before the settings are saved; Cancel keeps the same order.
HRESULT DRXSettingsDialogDriver::Ok() {
  if (!editor_) return E_FAIL;
  editor_->CloseWindowFromEditor();
  return editor_->SaveEditorSettings(repository_);
}

HRESULT DRXSettingsDialogDriver::Cancel() {
  if (!editor_) return E_FAIL;
  editor_->CloseWindowFromEditor();
  return editor_->CancelEditorSettings(repository_);
}

HRESULT DRXSettingsDialogDriver::Reset() {
  if (!editor_) return E_FAIL;
  const HRESULT hr = editor_->ResetEditorSettings();
  // Refreshes the page even when the reset fails, so that it shows the editor's present values.
  editor_->RefreshEditorPage(repository_);
  return hr;
}
