// The associativity settings page: "Local"/"Global" radio buttons and, per
// container of the product workbench, a frame with a check button for each
// available command whose definition reports feature-creation mode 2. Every
// change is written at once into "BLXCLAShpAss". Also the settings editor
// BLXCLAShpAssPageEdt that the host's settings dialog drives, and its factory.
#pragma once

#include <vector>

#include "BLXCLAAssociativityExport.h"
#include "BLXCLAShpAssSettingCtrl.h"
#include "DRXCollections.h"
#include "DRXDialog.h"
#include "DRXEditor.h"
#include "DRXIniSetting.h"

class BLX_CLA_ASSOCIATIVITY_API BLXCLAShpAssPageDlg : public DRXDlgFrame {
 public:
  static constexpr long kLocalId = 1000;
  static constexpr long kGlobalId = 1001;

  explicit BLXCLAShpAssPageDlg(DRXDialog* parent);
  ~BLXCLAShpAssPageDlg() override;

  DRXString GetResourceFilename(int level) const override;
  void BuildPage();
  void ReadValues();
  void ApplyScope();
  void WriteValues();
  // 1000 "Local", 1001 "Global", 1..keys a command's check button.
  void OnModify(long id);

  bool HasSettings() const noexcept { return settings_ != nullptr; }
  const DRXListValDRXString& GetKeys() const noexcept { return keys_; }
  const std::vector<DRXDlgCheckButton*>& GetCheckButtons() const noexcept { return checks_; }

 private:
  void WriteState(const char* key, const DRXDlgCheckButton* button);

  DRXDlgRadioButton* local_ = nullptr;   // belongs to the dialog tree
  DRXDlgRadioButton* global_ = nullptr;  // belongs to the dialog tree
  DRXListValDRXString keys_;             // page order, from 1
  std::vector<DRXDlgCheckButton*> checks_;
  BLXICLAShpAssSettingAtt* settings_ = nullptr;  // owned reference; null without controller
};

class BLX_CLA_ASSOCIATIVITY_API BLXCLAShpAssPageEdt : public DRXEditor {
  DRX_DECLARE_CLASS(BLXCLAShpAssPageEdt)
 public:
  BLXCLAShpAssPageEdt();
  ~BLXCLAShpAssPageEdt() override;

  HRESULT CreateEditorPage(DRXDialog* parent);
  // The page stores each change at once: nothing to hand over.
  HRESULT RefreshEditorPage(DRXSettingRepository* unused);
  HRESULT SaveEditorSettings(DRXSettingRepository* unused);
  HRESULT CancelEditorSettings(DRXSettingRepository* unused);
  HRESULT ResetEditorSettings();
  BLXCLAShpAssPageDlg* GetPage() const noexcept { return page_; }

 private:
  BLXCLAShpAssPageDlg* page_ = nullptr;            // belongs to the host dialog tree
  DRXIIniSettingManagment* management_ = nullptr;  // owned reference
};

class BLX_CLA_ASSOCIATIVITY_API BLXICLAShpAssPageEdtFactory : public DRXIGenericFactory {
  DRX_DECLARE_INTERFACE(BLXICLAShpAssPageEdtFactory)
};

class BLX_CLA_ASSOCIATIVITY_API BLXCLAShpAssPageEdtFactory : public BLXICLAShpAssPageEdtFactory {
  DRX_DECLARE_CLASS(BLXCLAShpAssPageEdtFactory)
 public:
  bool IsEditorName(const DRXUnicodeString& name) override;
  DRXBaseUnknown* CreateEditor(const DRXUnicodeString& name) override;
};
