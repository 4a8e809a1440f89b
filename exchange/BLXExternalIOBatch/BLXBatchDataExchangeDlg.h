// The batch job's frame (input files, output folder, output type, exchange
// options) that writes the batch parameters, and the options dialog that
// embeds the exchange-options editor.
#pragma once

#include "DRXBatch.h"
#include "DRXDialog.h"
#include "DRXEditor.h"
#include "DRXMsgCatalog.h"
#include "DRXSettingRepository.h"
#include "DRXUnicodeString.h"

// Holds the state that lasts between the choosers' callbacks and the writing of the parameters,
// and declares the dialog that edits the exchange options. The widget pointers are null until the
// constructor has made the widgets and stay null when it returns early. The transfers live in
// list_ alone, from which WriteBatchParameters builds the job; the two folder members only serve
// the filling of that list.
class BLXBatchDataExchangeDlg : public DRXBatchFrame {
 public:
  BLXBatchDataExchangeDlg(DRXDialog* parent, const DRXString& name);
  ~BLXBatchDataExchangeDlg() override;

  DRXString GetResourceFilename(int level) const override;
  HRESULT WriteBatchParameters(DRXBatchParameters* parameters) override;

  void OnBrowseFolder();
  void OnFolderChosen(DRXDlgStdFile* fileDialog);
  void OnOptions();
  void OnListSelect();
  void OnAddFiles();
  void OnFilesChosen(DRXDlgStdFile* fileDialog);
  void OnRemoveFiles();
  static void DestroyLater(DRXDialog* dialog);

  const DRXUnicodeString& GetOutputFolder() const noexcept { return outputFolder_; }
  const DRXUnicodeString& GetLastInputFolder() const noexcept { return lastInputFolder_; }

 private:
  DRXUnicodeString Msg(const char* key) const;
  void Notify(const char* name, const char* key);

  DRXMsgCatalog catalogue_;
  DRXDialog* optionsFrame_ = nullptr;
  DRXDlgToolsOptionsFrame* toolsFrame_ = nullptr;
  DRXDlgLabel* folderLabel_ = nullptr;
  DRXDlgEditor* folderEditor_ = nullptr;
  DRXDlgPushButton* browseButton_ = nullptr;
  // Copied into each line as it is added; a later choice leaves the earlier lines unchanged.
  DRXUnicodeString outputFolder_;
  DRXDlgPushButton* optionsButton_ = nullptr;
  DRXDlgLabel* typeLabel_ = nullptr;
  DRXDlgCombo* typeCombo_ = nullptr;
  DRXDlgLabel* listLabel_ = nullptr;
  DRXDlgMultiList* list_ = nullptr;
  DRXDlgPushButton* addButton_ = nullptr;
  DRXDlgPushButton* removeButton_ = nullptr;
  // Updated only when a selection was accepted, so the next file chooser opens there.
  DRXUnicodeString lastInputFolder_;
};

class BLXBatchDataExchangeOptions : public DRXDlgDialog {
 public:
  BLXBatchDataExchangeOptions(DRXDialog* parent, const char* name);
  ~BLXBatchDataExchangeOptions() override;

  void OnOptionsOk();
  void OnOptionsCancel();
  DRXIUserSettings* GetEditor() const noexcept { return editor_; }

 private:
  // Stays null when no editor could be created; both closing handlers then skip it.
  DRXIUserSettings_var editor_;
  DRXSettingRepository* repository_ = nullptr;  // the host's; not owned
};
