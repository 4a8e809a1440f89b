// The exchange options page: the dialog frame BLXExtIOOptionsPageDlg (a check
// button per import or export flag, a combo per mapping choice, each change
// written at once into "BLXExtIOOptions"), the settings editor
// BLXExtIOOptionsPageEdt that the host's settings dialog and the batch
// options dialog drive, its factory, and CreateOptionsPageEdt.
#pragma once

#include "BLXExtIOOptions.h"
#include "BLXExternalIOOptionsExport.h"
#include "DRXDialog.h"
#include "DRXEditor.h"
#include "DRXIniSetting.h"

class BLX_EXTERNAL_I_O_OPTIONS_API BLXExtIOOptionsPageDlg : public DRXDlgFrame {
 public:
  static constexpr int kGeomRows = 9;

  explicit BLXExtIOOptionsPageDlg(DRXDialog* parent);
  ~BLXExtIOOptionsPageDlg() override;

  DRXString GetResourceFilename(int level) const override;
  void BuildPage();
  void ReadValues();

  // The callbacks of the groups, with the index of the control in its group.
  void OnImportGeometry(int i);
  void OnMapping(int i);
  void OnImportAttribute(int i);
  void OnImportOption(int i);
  void OnExportGeometry(int i);
  void OnExportAttribute(int i);
  void OnExportOption(int i);

  // Number of mapping choices of geometry row i (1 when the row has no combo).
  static int MappingChoices(int row);
  bool HasSettings() const noexcept { return settings_ != nullptr; }

 private:
  void WriteCheck(DRXDlgCheckButton* button, const char* key);

  DRXDlgCheckButton* importGeometry_[9] = {};
  DRXDlgCombo* mapping_[9] = {};
  DRXDlgCheckButton* importAttributes_[5] = {};
  DRXDlgCheckButton* importOptions_[3] = {};
  DRXDlgCheckButton* exportGeometry_[9] = {};
  DRXDlgCheckButton* exportAttributes_[5] = {};
  DRXDlgCheckButton* exportOptions_[2] = {};
  BLXIExtIOOptionsSettingAtt* settings_ = nullptr;  // owned reference; null without controller
};

class BLX_EXTERNAL_I_O_OPTIONS_API BLXExtIOOptionsPageEdt : public DRXEditor {
  DRX_DECLARE_CLASS(BLXExtIOOptionsPageEdt)
 public:
  BLXExtIOOptionsPageEdt();
  ~BLXExtIOOptionsPageEdt() override;

  HRESULT CreateEditorPage(DRXDialog* parent);
  HRESULT RefreshEditorPage(DRXSettingRepository* unused);
  HRESULT SaveEditorSettings(DRXSettingRepository* unused);
  HRESULT CancelEditorSettings(DRXSettingRepository* unused);
  HRESULT ResetEditorSettings();
  BLXExtIOOptionsPageDlg* GetPage() const noexcept { return page_; }

 private:
  BLXExtIOOptionsPageDlg* page_ = nullptr;         // belongs to the host dialog tree
  DRXIIniSettingManagment* management_ = nullptr;  // owned reference
};

class BLX_EXTERNAL_I_O_OPTIONS_API BLXIExtIOOptionsPageEdtFactory : public DRXIGenericFactory {
  DRX_DECLARE_INTERFACE(BLXIExtIOOptionsPageEdtFactory)
};

class BLX_EXTERNAL_I_O_OPTIONS_API BLXExtIOOptionsPageEdtFactory : public BLXIExtIOOptionsPageEdtFactory {
  DRX_DECLARE_CLASS(BLXExtIOOptionsPageEdtFactory)
 public:
  bool IsEditorName(const DRXUnicodeString& name) override;
  DRXBaseUnknown* CreateEditor(const DRXUnicodeString& name) override;
};

class BLX_EXTERNAL_I_O_OPTIONS_API BLXExtIOCreateOptionsPageEdt {
 public:
  // A new options editor answering DRXIUserSettings (the caller owns the
  // reference), or null.
  static DRXIUserSettings* CreateOptionsPageEdt();
};
