// The editor framework: factories by late type and the settings-dialog driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DRXEditor.h"

namespace {

// Opens a settings dialog on a fake editor and checks the order of the calls it receives. The
// driver finds the editor by name through a registered factory, then works on its DRXIUserSettings
// interface, whose methods append a word to this log. The log is global because the factory
// creates the editor without arguments, leaving no way to pass one in.
std::vector<std::string> editorCalls;

class EditorTestsEditor : public DRXEditor {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_DRXIUserSettings) {
      *out = &settings_;
      // The settings view forwards Release to the editor, so the reference handed out must be
      // counted on the editor.
      AddRef();
      return S_OK;
    }
    return DRXEditor::QueryInterface(iid, out);
  }

 private:
  // The view is a member, not a separate allocation: it lives exactly as long as the editor and
  // keeps no count of its own.
  struct Settings : DRXExtension<DRXIUserSettings> {
    using DRXExtension<DRXIUserSettings>::DRXExtension;
    HRESULT CreateEditorPage(DRXDialog* parent) override {
      new DRXDlgLabel(parent, "PageLabel");
      editorCalls.push_back("create");
      return S_OK;
    }
    HRESULT RefreshEditorPage(DRXSettingRepository*) override {
      editorCalls.push_back("refresh");
      return S_OK;
    }
    HRESULT SaveEditorSettings(DRXSettingRepository*) override {
      editorCalls.push_back("save");
      return S_OK;
    }
    HRESULT CancelEditorSettings(DRXSettingRepository*) override {
      editorCalls.push_back("cancel");
      return S_OK;
    }
    HRESULT CloseWindowFromEditor() override {
      editorCalls.push_back("close");
      return S_OK;
    }
    HRESULT ResetEditorSettings() override {
      editorCalls.push_back("reset");
      return S_OK;
    }
  } settings_{this};
};

class EditorTestsFactory : public DRXEditorFactory {
 public:
  bool IsEditorName(const DRXUnicodeString& name) override { return name == "EditorTestsEditor"; }
  DRXBaseUnknown* CreateEditor(const DRXUnicodeString&) override { return new EditorTestsEditor(); }
};

DRXBaseUnknown* MakeEditorTestsFactory() {
  return new EditorTestsFactory();
}

TEST(DRXSettingsDialogDriver, OpensThePageAndConfirmsInTheHostOrder) {
  DRXEditorManager::RegisterFactory("DRXEditorManager2", MakeEditorTestsFactory);
  // The log is shared by the whole program, so entries from earlier runs must go first.
  editorCalls.clear();
  {
    DRXSettingsDialogDriver driver;
    ASSERT_EQ(driver.Open("EditorTestsEditor"), S_OK);
    EXPECT_NE(driver.GetDialog().FindByName("PageLabel"), nullptr);
    driver.Ok();
    driver.Cancel();
  }
  // Open gives create and refresh, Ok gives close and save, Cancel gives close and cancel. The
  // driver is already destroyed here, so a call made by its destructor would show up too.
  EXPECT_EQ(editorCalls, (std::vector<std::string>{"create", "refresh", "close", "save", "close", "cancel"}));
}

TEST(DRXSettingsDialogDriver, UnknownEditorOpensNothing) {
  DRXSettingsDialogDriver driver;
  EXPECT_EQ(driver.Open("NoSuchEditor"), E_FAIL);
  // After a failed Open there is no editor to confirm, so Ok fails as well.
  EXPECT_EQ(driver.Ok(), E_FAIL);
  EXPECT_FALSE(DRXEditorManager::RegisterFactory(nullptr, MakeEditorTestsFactory));
}

}  // namespace
