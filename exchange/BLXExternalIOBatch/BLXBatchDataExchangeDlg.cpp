// The batch job's frame and the options dialog.
#include "BLXBatchDataExchangeDlg.h"

#include "BLXBatchConverter.h"
#include "BLXExtIOOptionsPage.h"
#include "DRXPaths.h"

namespace {
// Builds the frame in which the user collects transfers, turns the collected lines into batch
// parameters, and opens a separate dialog that edits the exchange options. The constructor wires
// the buttons to their handlers; a file chooser reports back through its own callbacks, which then
// have it destroyed. An output folder must be chosen before the files, since OnFilesChosen adds no
// line while outputFolder_ is null. A list line carries the name, input folder, output folder and
// output type, and WriteBatchParameters takes the job from these lines alone. The options dialog
// shares no state with the list; it works on the host's setting repository.
constexpr const char* kCatalogue = "BLXBatchDataExchangeDlg";
constexpr int kJustify = 30;
// The order is the column order: item 0 is the name, 1 the input folder, 2 the output folder and 3
// the type, in OnFilesChosen as in WriteBatchParameters. kColumnWidths follows it too.
constexpr const char* kColumnKeys[4] = {"GlobalFrame.MultList.Name", "GlobalFrame.MultList.Input",
                                        "GlobalFrame.MultList.Output", "GlobalFrame.MultList.Ext"};
constexpr int kColumnWidths[4] = {12, 28, 28, 10};
}  // namespace

BLXBatchDataExchangeDlg::BLXBatchDataExchangeDlg(DRXDialog* parent, const DRXString& name)
    : DRXBatchFrame(parent, name, 0xc0001) {
  // Without the catalogue no widget is made and the pointers keep their null defaults, which is
  // why the handlers test list_, typeCombo_ and removeButton_ before use. WriteBatchParameters
  // then answers E_FAIL.
  if (FAILED(catalogue_.LoadMsgCatalog(kCatalogue))) return;

  toolsFrame_ = new DRXDlgToolsOptionsFrame(this, "_GlobalToolsFrame", "", 1);
  toolsFrame_->SetGridConstraints(0, 0, 1, 1, kJustify);
  optionsFrame_ = toolsFrame_->GetOptionsFrame();
  if (!optionsFrame_) return;

  folderLabel_ = new DRXDlgLabel(optionsFrame_, "_LblTargetDir", 0);
  folderEditor_ = new DRXDlgEditor(optionsFrame_, "EdtTargetDir", 0x4000000);
  browseButton_ = new DRXDlgPushButton(optionsFrame_, "_BtnBrowseTargetDir", 0);
  folderEditor_->SetVisibleTextWidth(30);
  folderLabel_->SetGridConstraints(1, 2, 2, 1, kJustify);
  folderEditor_->SetGridConstraints(2, 2, 2, 1, kJustify);
  browseButton_->SetGridConstraints(2, 4, 1, 1, kJustify);
  browseButton_->AddAnalyseNotificationCB(this, "Activate", [this](DRXDialog*, long) { OnBrowseFolder(); });

  optionsButton_ = new DRXDlgPushButton(optionsFrame_, "Options", 0);
  optionsButton_->SetTitle(Msg("FrameButtons.Options.Title"));
  optionsButton_->SetSensitivity(DRXDlgSensitive);
  optionsButton_->SetGridConstraints(10, 6, 1, 1, kJustify);
  optionsButton_->AddAnalyseNotificationCB(this, "Activate", [this](DRXDialog*, long) { OnOptions(); });

  typeLabel_ = new DRXDlgLabel(optionsFrame_, "_LblExtOutput", 0);
  typeCombo_ = new DRXDlgCombo(optionsFrame_, "ComExtOutput", 0x40000);
  typeCombo_->SetLine("BLIX");
  typeCombo_->SetLine("DRXPart");
  typeCombo_->SetVisibleTextWidth(11);
  typeLabel_->SetGridConstraints(1, 7, 2, 1, kJustify);
  typeCombo_->SetGridConstraints(2, 7, 1, 1, kJustify);

  listLabel_ = new DRXDlgLabel(optionsFrame_, "_LblMultiList", 0);
  list_ = new DRXDlgMultiList(optionsFrame_, "MtlFicTrans", 0xc0000);
  listLabel_->SetGridConstraints(5, 2, 2, 1, kJustify);
  list_->SetGridConstraints(6, 2, 9, 1, kJustify);
  DRXUnicodeString titles[4];
  for (int c = 0; c < 4; ++c) titles[c] = Msg(kColumnKeys[c]);
  list_->SetColumnTitles(4, titles);
  list_->SetColumnTextWidths(4, kColumnWidths);
  list_->SetVisibleColumnCount(4);
  list_->SetVisibleLineCount(15);
  list_->AddAnalyseNotificationCB(this, "Select", [this](DRXDialog*, long) { OnListSelect(); });

  addButton_ = new DRXDlgPushButton(optionsFrame_, "_BtnAddFile", 0);
  removeButton_ = new DRXDlgPushButton(optionsFrame_, "_BtnRemoveFile", 0);
  addButton_->SetGridConstraints(7, 2, 1, 1, kJustify);
  removeButton_->SetGridConstraints(8, 2, 1, 1, kJustify);
  removeButton_->SetSensitivity(DRXDlgInsensitive);
  addButton_->AddAnalyseNotificationCB(this, "Activate", [this](DRXDialog*, long) { OnAddFiles(); });
  removeButton_->AddAnalyseNotificationCB(this, "Activate", [this](DRXDialog*, long) { OnRemoveFiles(); });
}

BLXBatchDataExchangeDlg::~BLXBatchDataExchangeDlg() {
  catalogue_.UnloadMsgCatalog();
}

// Level 0 or below names this class's own catalogue; a higher level goes to the base with one
// taken off, so level 2 reaches DRXBatchFrame as 1.
DRXString BLXBatchDataExchangeDlg::GetResourceFilename(int level) const {
  if (level <= 0) return DRXString(kCatalogue);
  return DRXBatchFrame::GetResourceFilename(level - 1);
}

DRXUnicodeString BLXBatchDataExchangeDlg::Msg(const char* key) const {
  return DRXMsg::BuildMessage(catalogue_.GetCatalogMsg(DRXString(key)));
}

// Asks for destruction instead of deleting, because the callers include callbacks of the very
// dialog that is to go. Null is ignored.
void BLXBatchDataExchangeDlg::DestroyLater(DRXDialog* dialog) {
  if (dialog) dialog->RequestDelayedDestruction();
}

// With a null key no message is displayed, yet the notify dialog is still created and handed to
// DestroyLater.
void BLXBatchDataExchangeDlg::Notify(const char* name, const char* key) {
  auto* notify = new DRXDlgNotify(optionsFrame_ ? optionsFrame_ : this, name, 0x8040200);
  if (key) notify->DisplayBlocked(Msg(key), notify->GetText());
  DestroyLater(notify);
}

void BLXBatchDataExchangeDlg::OnListSelect() {
  if (!list_ || !removeButton_) return;
  removeButton_->SetSensitivity(list_->GetSelectCount() > 0 ? DRXDlgSensitive : DRXDlgInsensitive);
}

void BLXBatchDataExchangeDlg::OnRemoveFiles() {
  if (!list_ || !removeButton_) return;
  removeButton_->SetSensitivity(DRXDlgInsensitive);
  DRXRawCollint selected;
  list_->GetSelect(selected);
  // From the last line up, so that each removal leaves the lines still to remove in place.
  for (int k = selected.Size(); k >= 1; --k) list_->ClearLine(selected[k]);
}

void BLXBatchDataExchangeDlg::OnBrowseFolder() {
  auto* file = new DRXDlgStdFile(this, "BrowseDir", 512);
  file->SetTitle(Msg("_GlobalToolsFrame.IconAndOptionsFrame.OptionsFrame._BrowseDir.Title"));
  if (!outputFolder_.IsNull()) file->SetDirectory(outputFolder_);
  file->AddAnalyseNotificationCB(this, "Ok", [this, file](DRXDialog*, long) { OnFolderChosen(file); });
  file->AddAnalyseNotificationCB(this, "Cancel", [file](DRXDialog*, long) { DestroyLater(file); });
  file->AddAnalyseNotificationCB(this, "WindowClose", [file](DRXDialog*, long) { DestroyLater(file); });
  file->Show();
}

void BLXBatchDataExchangeDlg::OnFolderChosen(DRXDlgStdFile* fileDialog) {
  if (!fileDialog) return;
  if (folderEditor_) {
    DRXUnicodeString folder = fileDialog->GetDirectory();
    // The check may rewrite folder to its resolved form, so on success the editor shows the
    // resolved path and not the text the dialog gave.
    const int code = BLXBatchCheckOutputFolder(folder);
    if (code == 0) {
      folderEditor_->ClearLine();
      folderEditor_->SetText(folder);
    } else {
      folderEditor_->SetSelection();
      const char* key = code == 1   ? "GlobalFrame.NotADirectory"
                        : code == 2 ? "GlobalFrame.NoWritePermission"
                        : code == 3 ? "GlobalFrame.Inexistant"
                                    : nullptr;
      Notify("notif1", key);
    }
  }
  outputFolder_ = fileDialog->GetDirectory();
  fileDialog->SetVisibility(0);
  DestroyLater(fileDialog);
}

void BLXBatchDataExchangeDlg::OnAddFiles() {
  DRXListValDRXString types;
  DRXUnicodeString label, filter;
  const int line = typeCombo_ ? typeCombo_->GetSelect() : -1;
  if (line == 0) {
    types.Append("DRXPart");
    label = "(*.DRXPart)";
    filter = "*.DRXPart";
  } else if (line == 1) {
    types.Append("blix");
    label = "(*.blix)";
    filter = "*.blix";
  }
  auto* file = new DRXDlgStdFile(this, "BrwoseFile", 512, 0x2000000, &types);
  file->SetTitle(Msg("_GlobalToolsFrame.IconAndOptionsFrame.OptionsFrame._BrowseFile.Title"));
  file->SetFilterStrings(label, filter, 1);
  if (!lastInputFolder_.IsNull()) file->SetDirectory(lastInputFolder_);
  file->AddAnalyseNotificationCB(this, "Ok", [this, file](DRXDialog*, long) { OnFilesChosen(file); });
  file->AddAnalyseNotificationCB(this, "Cancel", [file](DRXDialog*, long) { DestroyLater(file); });
  file->AddAnalyseNotificationCB(this, "WindowClose", [file](DRXDialog*, long) { DestroyLater(file); });
  file->Show();
}

void BLXBatchDataExchangeDlg::OnFilesChosen(DRXDlgStdFile* fileDialog) {
  if (!fileDialog) return;
  // The chosen files are dropped here and lastInputFolder_ keeps its value; the user has to pick
  // an output folder and choose the files again.
  if (outputFolder_.IsNull()) {
    Notify("notif2", "GlobalFrame.NoOutputDir");
  } else {
    // Read once, so all files of one selection get the same output type.
    const DRXUnicodeString type = typeCombo_ ? typeCombo_->GetLine(typeCombo_->GetSelect()) : DRXUnicodeString();
    for (const DRXUnicodeString& path : fileDialog->GetSelection()) {
      if (!list_) break;
      DRXString folder, name;
      DRXSplitPath(path.ConvertToChar(), folder, name);
      list_->SetColumnItem(0, DRXUnicodeString(name), -1, 64);
      list_->SetColumnItem(1, DRXUnicodeString(folder), -1, 64);
      list_->SetColumnItem(2, outputFolder_, -1, 64);
      list_->SetColumnItem(3, type, -1, 64);
    }
    lastInputFolder_ = fileDialog->GetDirectory();
  }
  DestroyLater(fileDialog);
}

HRESULT BLXBatchDataExchangeDlg::WriteBatchParameters(DRXBatchParameters* parameters) {
  // An empty list is an error here and not an empty job; batchmain would answer a job without
  // inputs with 214.
  if (!parameters || !list_ || list_->GetLineCount() == 0) return E_FAIL;
  DRXListValDRXUnicodeString inputs, folders, types;
  // Falls back to the text as it stands when the path cannot be resolved, so a folder that does
  // not exist still reaches the parameters and fails later, in its own transfer.
  auto resolved = [](const DRXUnicodeString& text) {
    DRXString real;
    return DRXGetRealPath(text.ToString(), real, 0) == 0 ? DRXUnicodeString(real) : text;
  };
  for (int i = 0; i < list_->GetLineCount(); ++i) {
    // The folder and the name joined with this platform's separator "/".
    inputs.Append(resolved(list_->GetColumnItem(i, 1)) + DRXUnicodeString("/") + list_->GetColumnItem(i, 0));
    folders.Append(resolved(list_->GetColumnItem(i, 2)));
    const DRXUnicodeString type = list_->GetColumnItem(i, 3);
    // The converter tells the types apart by case: "blix" gives a model file, whereas "BLIX" would
    // give a part document. The combo's text therefore has to be put into lower case here.
    types.Append(type == "BLIX" ? DRXUnicodeString("blix") : type);
  }
  parameters->BeginInput();
  for (const DRXUnicodeString& input : inputs) parameters->InsertFile("FileToProcess", input, "", 1);
  parameters->EndInput();
  parameters->BeginOutput();
  // Folder n and the argument OutputExtension followed by n belong to input n, counted from 1: the
  // second transfer is the second file, the second folder and OutputExtension2.
  for (int n = 1; n <= folders.Size(); ++n) {
    parameters->InsertFolder("OutputFolder", folders[n], folders[n], 1, "*");
    DRXString number;
    number.BuildFromNum(n, "%d");
    parameters->InsertSimpleArg(DRXString("OutputExtension") + number, types[n]);
  }
  return parameters->EndOutput();
}

void BLXBatchDataExchangeDlg::OnOptions() {
  DRXApplicationFrame::SetBusyCursor();
  auto* options = new BLXBatchDataExchangeOptions(this, "PanelOptions");
  options->SetVisibility(1);
}

// ---- the options dialog

BLXBatchDataExchangeOptions::BLXBatchDataExchangeOptions(DRXDialog* parent, const char* name)
    : DRXDlgDialog(parent, name, 0x1041e00),
      repository_(DRXSettingRepository::GetRepository("Interoperability", 0, 1, nullptr)) {
  SetRectangle(250, 250, 800, 450);
  SetVisibility(1);
  Attach4Sides(this);
  // Closing the window takes the same path as Ok, so the changes are saved; only Cancel drops
  // them.
  AddAnalyseNotificationCB(this, "WindowClose", [this](DRXDialog*, long) { OnOptionsOk(); });
  AddAnalyseNotificationCB(this, "Ok", [this](DRXDialog*, long) { OnOptionsOk(); });
  AddAnalyseNotificationCB(this, "Cancel", [this](DRXDialog*, long) { OnOptionsCancel(); });
  DRXApplicationFrame::SetBusyCursor();
  if (DRXIUserSettings* created = BLXExtIOCreateOptionsPageEdt::CreateOptionsPageEdt()) {
    // editor_ holds a reference of its own, so the one that came with the creation is given back
    // at once.
    editor_ = created;
    created->Release();
  }
  // Without an editor the dialog stays empty but can still be closed, as both closing handlers
  // test editor_.
  if (!editor_) return;
  auto* page = new DRXEditorPage(this, "ContPropContainer", 0);
  page->Attach4Sides(this);
  DRXMsgCatalog catalogue;
  if (SUCCEEDED(catalogue.LoadMsgCatalog("BLXExtIOOptionsPageEdt")))
    SetTitle(DRXMsg::BuildMessage(catalogue.GetCatalogMsg("TabPage.Title")));
  page->SetRectangle(200, 200, 600, 400);
  editor_->CreateEditorPage(page);
  editor_->RefreshEditorPage(repository_);
}

BLXBatchDataExchangeOptions::~BLXBatchDataExchangeOptions() {
  repository_ = nullptr;
}

void BLXBatchDataExchangeOptions::OnOptionsOk() {
  if (editor_) {
    editor_->CloseWindowFromEditor();
    editor_->SaveEditorSettings(repository_);
  }
  // The commit follows SaveEditorSettings, so that the values the editor has just put into the
  // repository are part of it. The cancel path makes no commit.
  if (repository_) repository_->Commit();
  SetVisibility(0);
  RequestDelayedDestruction();
}

void BLXBatchDataExchangeOptions::OnOptionsCancel() {
  if (editor_) {
    editor_->CloseWindowFromEditor();
    editor_->CancelEditorSettings(repository_);
  }
  SetVisibility(0);
  RequestDelayedDestruction();
}
