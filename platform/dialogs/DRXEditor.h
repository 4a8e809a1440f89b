// The settings-editor framework of the host: the editor interface of a
// settings page (DRXIUserSettings), the editor base (DRXEditor), editor
// factories (DRXIGenericFactory, DRXEditorFactory) registered as extensions of
// the editor manager's late type "DRXEditorManager2", and the driver of the
// host's settings dialog (DRXSettingsDialogDriver).
#pragma once

#include <vector>

#include "DRXAllocation.h"
#include "DRXBaseUnknown.h"
#include "DRXDialog.h"
#include "DRXDialogsExport.h"
#include "DRXSettingRepository.h"
#include "DRXUnicodeString.h"

#define DRX_GUID(name, text) DRX_DIALOGS_API DRX_GUID_DECLARE(name, text)
#include "DRXDialogsIdentifiers.def"
#undef DRX_GUID

class DRX_DIALOGS_API DRXIUserSettings : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIUserSettings)
 public:
  virtual HRESULT CreateEditorPage(DRXDialog* parent) = 0;
  virtual HRESULT RefreshEditorPage(DRXSettingRepository* repository) = 0;
  virtual HRESULT SaveEditorSettings(DRXSettingRepository* repository) = 0;
  virtual HRESULT CancelEditorSettings(DRXSettingRepository* repository) = 0;
  virtual HRESULT CloseWindowFromEditor() = 0;
  virtual HRESULT ResetEditorSettings() = 0;
};
DRX_DECLARE_HANDLE(DRXIUserSettings)

// The DRXIUserSettings view of an editor class `E` that implements the six
// operations itself; DRXCreateUserSettingsOf<E> is the creator that the
// editor's class dictionary registers for the interface.
template <class E>
class DRXUserSettingsOf : public DRXExtension<DRXIUserSettings> {
 public:
  using DRXExtension<DRXIUserSettings>::DRXExtension;
  HRESULT CreateEditorPage(DRXDialog* parent) override { return Editor().CreateEditorPage(parent); }
  HRESULT RefreshEditorPage(DRXSettingRepository* r) override { return Editor().RefreshEditorPage(r); }
  HRESULT SaveEditorSettings(DRXSettingRepository* r) override { return Editor().SaveEditorSettings(r); }
  HRESULT CancelEditorSettings(DRXSettingRepository* r) override { return Editor().CancelEditorSettings(r); }
  HRESULT CloseWindowFromEditor() override { return Editor().CloseWindowFromEditor(); }
  HRESULT ResetEditorSettings() override { return Editor().ResetEditorSettings(); }

 private:
  E& Editor() { return *static_cast<E*>(GetExtendedObject()); }
};

template <class E>
DRXBaseUnknown* DRXCreateUserSettingsOf(DRXBaseUnknown* extended) {
  return extended ? DRXNew<DRXUserSettingsOf<E>>(extended) : nullptr;
}

// What an editor factory hands out for `name`: a new editor of class `E`
// answering the interface the runtime knows by that name, or the editor
// itself when `name` is its class; null (and the editor gone) otherwise or
// when the allocation fails. The caller owns one reference.
template <class E>
DRXBaseUnknown* DRXCreateEditorByName(const DRXUnicodeString& name) {
  auto* editor = DRXNew<E>();
  if (!editor) return nullptr;
  void* out = nullptr;
  editor->QueryInterfaceByName(name.ToString().c_str(), &out);
  if (!out && editor->IsAKindOf(name.ToString().c_str())) {
    editor->AddRef();
    out = static_cast<DRXBaseUnknown*>(editor);
  }
  editor->Release();
  return static_cast<DRXBaseUnknown*>(out);
}

// Base of editors: closing the window is the host's (counted for tests).
class DRX_DIALOGS_API DRXEditor : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXEditor)
 public:
  DRXEditor() = default;
  HRESULT CloseWindowFromEditor();
  int GetCloseCount() const noexcept { return closed_; }

 private:
  int closed_ = 0;
};

class DRX_DIALOGS_API DRXIGenericFactory : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIGenericFactory)
 public:
  virtual bool IsEditorName(const DRXUnicodeString& name) = 0;
  // A new editor (one reference for the caller), or null.
  virtual DRXBaseUnknown* CreateEditor(const DRXUnicodeString& name) = 0;
};
DRX_DECLARE_HANDLE(DRXIGenericFactory)

class DRX_DIALOGS_API DRXEditorFactory : public DRXIGenericFactory {
  DRX_DECLARE_CLASS(DRXEditorFactory)
 public:
  bool IsEditorName(const DRXUnicodeString&) override { return false; }
  DRXBaseUnknown* CreateEditor(const DRXUnicodeString&) override { return nullptr; }
};

// The editor manager: every factory registered on the manager's late types.
// Several libraries extend the same late type, so the manager keeps a list of
// creators per type (the dictionary keeps one per (type, interface)).
class DRX_DIALOGS_API DRXEditorManager {
 public:
  using FactoryCreator = DRXBaseUnknown* (*)();
  // Registers a factory creator under a late type ("DRXEditorManager2"); false
  // for null arguments or a creator already registered there.
  static bool RegisterFactory(const char* lateType, FactoryCreator creator);
  // The factories of the late type that name `editorName`, asked in
  // registration order: the editor of the first one (one reference), or null.
  static DRXBaseUnknown* CreateEditor(const char* lateType, const DRXUnicodeString& editorName);
};

// The host's settings dialog around one editor: opens its page, and confirms,
// cancels or resets it in the host's order.
class DRX_DIALOGS_API DRXSettingsDialogDriver {
 public:
  DRXSettingsDialogDriver();
  ~DRXSettingsDialogDriver();
  DRXSettingsDialogDriver(const DRXSettingsDialogDriver&) = delete;
  DRXSettingsDialogDriver& operator=(const DRXSettingsDialogDriver&) = delete;

  // Creates the editor named `editorName` through the editor manager, builds
  // its page in the dialog and refreshes it: S_OK, or E_FAIL without such an editor.
  HRESULT Open(const char* editorName, DRXSettingRepository* repository = nullptr);
  // The dialog the page lives in.
  DRXDlgDialog& GetDialog() noexcept { return dialog_; }
  DRXIUserSettings* GetEditor() const noexcept { return editor_; }
  HRESULT Ok();
  HRESULT Cancel();
  HRESULT Reset();

 private:
  DRXDlgDialog dialog_;
  DRXIUserSettings_var editor_;
  DRXSettingRepository* repository_ = nullptr;
};
