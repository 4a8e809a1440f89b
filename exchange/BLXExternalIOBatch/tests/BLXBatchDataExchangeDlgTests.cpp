// The batch job's frame: controls, places and sensitivities, the file dialogs,
// the transfer list, the parameters it writes and the options dialog.
#include <gtest/gtest.h>

#include "BLXBatchDataExchangeDlg.h"
#include "BLXExternalIOBatchTestSupport.h"
#include "DRXMsgCatalog.h"

namespace {

// The frame in a job tree, driven as the runner drives it.
class FrameTestsJob : public BatchTestsJob {
 public:
  // The base class has already set up the job folder and the environment by the time the frame is
  // built. `root_` is declared before `frame_`, so the parent exists when the frame is created
  // under it. Keep that member order.
  FrameTestsJob() : root_(nullptr, "Job"), frame_(new BLXBatchDataExchangeDlg(&root_, "BatchJob")) {
    // Cleared after the frame is built, so the notifications a test counts come from its own
    // actions.
    DRXDlgNotify::ClearShown();
  }
  // This body runs first, then `root_` goes with its dialogs, and only then does the base class
  // restore the environment and delete the job folder.
  ~FrameTestsJob() { DRXDlgNotify::ClearShown(); }
  BLXBatchDataExchangeDlg& Frame() { return *frame_; }
  template <class T>
  T* Find(const char* name) {
    // Gives null both when no control has the name and when the control has another type, so an
    // `ASSERT_NE` against null checks the type as well.
    return dynamic_cast<T*>(root_.FindLastByName(name));
  }
  // Finds the file dialog that is currently open, whichever of the two buttons opened it. A closed
  // dialog can stay in the tree until delayed destruction is flushed, so those already marked are
  // skipped. If both kinds were open, the later name in the list would win.
  DRXDlgStdFile* OpenFile() {
    DRXDlgStdFile* found = nullptr;
    for (const char* name : {"BrowseDir", "BrwoseFile"})
      if (auto* f = Find<DRXDlgStdFile>(name); f && !f->IsDestructionRequested()) found = f;
    return found;
  }
  // Plays the whole folder choice: press the browse button, fill in the dialog, confirm. An
  // `ASSERT` in a void helper leaves only the helper, so the calling test goes on after a failure
  // here.
  void ChooseFolder(const std::string& folder) {
    Find<DRXDlgPushButton>("_BtnBrowseTargetDir")->Fire("Activate");
    DRXDlgStdFile* file = OpenFile();
    ASSERT_NE(file, nullptr);
    file->SetDirectory(DRXUnicodeString(folder));
    file->Fire("Ok");
    // Destroys the confirmed dialog now, so that a later search by name does not meet it again.
    DRXDialog::FlushDelayedDestruction(&root_);
  }
  void SelectType(int line) {
    auto* combo = Find<DRXDlgCombo>("ComExtOutput");
    combo->SetSelect(line);
    combo->Fire("Select");
  }
  // Plays the file choice for several names in one folder. The selection holds full paths: folder
  // "/j/in" and name "a.blix" give "/j/in/a.blix". The files need not exist, and several tests add
  // names that were never written. An output folder and a type should be chosen beforehand, except
  // where a test is about their absence.
  void AddFiles(const std::string& folder, const std::vector<std::string>& names) {
    Find<DRXDlgPushButton>("_BtnAddFile")->Fire("Activate");
    DRXDlgStdFile* file = OpenFile();
    ASSERT_NE(file, nullptr);
    file->SetDirectory(DRXUnicodeString(folder));
    DRXListValDRXUnicodeString selection;
    for (const std::string& n : names) selection.Append(DRXUnicodeString(folder + "/" + n));
    file->SetSelection(selection);
    file->Fire("Ok");
    DRXDialog::FlushDelayedDestruction(&root_);
  }
  DRXDlgMultiList* List() { return Find<DRXDlgMultiList>("MtlFicTrans"); }
  DRXDialog& Root() { return root_; }

 private:
  DRXDlgFrame root_;
  BLXBatchDataExchangeDlg* frame_;  // belongs to root_
};

// Expected texts are built from the frame's own catalogue, so the tests pin down which key is used
// and not its wording.
std::string Msg(const char* key) {
  return DRXMsgCatalog::BuildMessage("BLXBatchDataExchangeDlg", key, nullptr, 0, "").str();
}

struct PlaceCase {
  const char* name;
  DRXDlgGrid grid;
};

class BLXBatchDataExchangeDlgPlaces : public ::testing::TestWithParam<PlaceCase> {};

// Each case builds a new job and frame, so no case depends on what another one did to the
// controls.
TEST_P(BLXBatchDataExchangeDlgPlaces, ControlsSitAtTheirGridPlaces) {
  FrameTestsJob job;
  DRXDialog* control = job.Root().FindByName(GetParam().name);
  ASSERT_NE(control, nullptr);
  // The grid is compared as a whole, so a change to any one of its five numbers fails the case.
  EXPECT_EQ(control->GetGridConstraints(), GetParam().grid);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, BLXBatchDataExchangeDlgPlaces,
    ::testing::Values(PlaceCase{"_GlobalToolsFrame", {0, 0, 1, 1, 30}}, PlaceCase{"_LblTargetDir", {1, 2, 2, 1, 30}},
                      PlaceCase{"EdtTargetDir", {2, 2, 2, 1, 30}}, PlaceCase{"_BtnBrowseTargetDir", {2, 4, 1, 1, 30}},
                      PlaceCase{"Options", {10, 6, 1, 1, 30}}, PlaceCase{"_LblExtOutput", {1, 7, 2, 1, 30}},
                      PlaceCase{"ComExtOutput", {2, 7, 1, 1, 30}}, PlaceCase{"_LblMultiList", {5, 2, 2, 1, 30}},
                      PlaceCase{"MtlFicTrans", {6, 2, 9, 1, 30}}, PlaceCase{"_BtnAddFile", {7, 2, 1, 1, 30}},
                      PlaceCase{"_BtnRemoveFile", {8, 2, 1, 1, 30}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) {
      // The control's name becomes the test's name. GoogleTest wants no underscores there, so each
      // one turns into 'U': "_BtnAddFile" is listed as "UBtnAddFile".
      std::string n = info.param.name;
      for (char& c : n)
        if (c == '_') c = 'U';
      return n;
    });

TEST(BLXBatchDataExchangeDlg, BuildsItsControlsWithStylesTextsAndSensitivities) {
  FrameTestsJob job;
  EXPECT_EQ(job.Frame().GetStyle(), 0xc0001);
  EXPECT_EQ(job.Frame().GetResourceFilename(0), "BLXBatchDataExchangeDlg");
  EXPECT_EQ(job.Frame().GetResourceFilename(1), "");
  auto* combo = job.Find<DRXDlgCombo>("ComExtOutput");
  // Fatal on a wrong count, because the next lines read entries 0 and 1.
  ASSERT_EQ(combo->GetLineCount(), 2);
  EXPECT_EQ(combo->GetLine(0), "BLIX");
  EXPECT_EQ(combo->GetLine(1), "DRXPart");
  EXPECT_EQ(combo->GetStyle(), 0x40000);
  EXPECT_EQ(combo->GetVisibleTextWidth(), 11);
  EXPECT_EQ(job.Find<DRXDlgEditor>("EdtTargetDir")->GetVisibleTextWidth(), 30);
  EXPECT_EQ(job.Find<DRXDlgEditor>("EdtTargetDir")->GetStyle(), 0x4000000);
  EXPECT_EQ(job.Find<DRXDlgPushButton>("Options")->GetTitle().str(), Msg("FrameButtons.Options.Title"));
  EXPECT_EQ(job.Find<DRXDlgPushButton>("Options")->GetSensitivity(), 8);
  // The same value that the removal test sees again once the selected lines are gone; with lines
  // selected it is 8.
  EXPECT_EQ(job.Find<DRXDlgPushButton>("_BtnRemoveFile")->GetSensitivity(), 16);
  DRXDlgMultiList* list = job.List();
  EXPECT_EQ(list->GetStyle(), 0xc0000);
  // One width for each column, in the order file name, input folder, output folder, output type.
  // The later tests read columns 0 to 3 in that order.
  EXPECT_EQ(list->GetColumnWidths(), (std::vector<int>{12, 28, 28, 10}));
  EXPECT_EQ(list->GetVisibleColumnCount(), 4);
  EXPECT_EQ(list->GetVisibleLineCount(), 15);
  ASSERT_EQ(list->GetColumnTitles().size(), 4u);
  EXPECT_EQ(list->GetColumnTitles()[3].str(), Msg("GlobalFrame.MultList.Ext"));
  EXPECT_EQ(job.Find<DRXDlgToolsOptionsFrame>("_GlobalToolsFrame")->GetStyle(), 1);
}

// Uses the plain job and not the one with a frame, because here the resource path has to change
// before the frame is constructed.
TEST(BLXBatchDataExchangeDlg, WithoutItsCatalogueTheFrameIsEmptyAndWritesNothing) {
  BatchTestsJob job;
  const char* old = DRXGetEnv("DRX_RESOURCE_PATH");
  // The value is copied before the variable is overwritten; afterwards `old` serves only to tell
  // whether there was a value.
  const std::string kept = old ? old : "";
  // Points the catalogue search at the job's input folder, which is still empty, so the frame
  // finds no catalogue of its own there.
  DRXPutEnv(("DRX_RESOURCE_PATH=" + job.Path("in")).c_str());
  DRXDlgFrame root(nullptr, "Job");
  auto* frame = new BLXBatchDataExchangeDlg(&root, "BatchJob");
  // Put back straight after construction and before the first check, so that the catalogue is
  // missing for the constructor alone.
  DRXPutEnv(old ? ("DRX_RESOURCE_PATH=" + kept).c_str() : "DRX_RESOURCE_PATH=");
  EXPECT_TRUE(frame->GetChildren().empty());
  DRXBatchParameters parameters;
  // A frame without controls has no transfers to write, and says so with a failure code.
  EXPECT_EQ(frame->WriteBatchParameters(&parameters), E_FAIL);
}

// Choosing BLIX as the output type means that the inputs are parts, so the file dialog must offer
// part files. The test then follows one input through the list and into the written parameters.
TEST(BLXBatchDataExchangeDlg, BlixLineFiltersOnPartsAndParametersCarryBlix) {
  FrameTestsJob job;
  const std::string cube = job.WriteCubePart();
  job.ChooseFolder(job.Out());
  EXPECT_EQ(job.Find<DRXDlgEditor>("EdtTargetDir")->GetText().str(), job.Out());
  job.SelectType(0);
  // Pressed directly and not through `AddFiles`, because the dialog must stay open while its
  // settings are checked.
  job.Find<DRXDlgPushButton>("_BtnAddFile")->Fire("Activate");
  DRXDlgStdFile* file = job.OpenFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetName(), "BrwoseFile");
  EXPECT_EQ(file->GetStyle(), 512);
  EXPECT_EQ(file->GetFlags(), 0x2000000);
  EXPECT_EQ(file->GetFilter(), "*.DRXPart");
  EXPECT_EQ(file->GetFilterLabel(), "(*.DRXPart)");
  ASSERT_EQ(file->GetFileTypes().Size(), 1);
  // This collection counts from 1: its size is 1 and its single entry is at index 1.
  EXPECT_EQ(file->GetFileTypes()[1], "DRXPart");
  // Cancelling must close the dialog without adding lines; the count of 2 further down would show
  // any extra one.
  file->Fire("Cancel");
  DRXDialog::FlushDelayedDestruction(&job.Root());
  EXPECT_EQ(job.OpenFile(), nullptr);
  // The same file is given twice on purpose. Duplicates are kept, so there are two lines and later
  // two inputs.
  job.AddFiles(job.Path("in"), {"cube.DRXPart", "cube.DRXPart"});
  ASSERT_EQ(job.List()->GetLineCount(), 2);
  EXPECT_EQ(job.List()->GetColumnItem(0, 0), "cube.DRXPart");
  EXPECT_EQ(job.List()->GetColumnItem(0, 1).str(), job.Path("in"));
  EXPECT_EQ(job.List()->GetColumnItem(0, 3), "BLIX");
  EXPECT_EQ(job.Frame().GetLastInputFolder().str(), job.Path("in"));
  DRXBatchParameters parameters;
  ASSERT_EQ(job.Frame().WriteBatchParameters(&parameters), S_OK);
  ASSERT_EQ(parameters.GetInput().size(), 2u);
  EXPECT_EQ(parameters.GetInput()[0].value, cube);  // folder, "/", name
  // Each transfer writes two output entries, first the folder and then the type. Two transfers
  // give four entries: folders at 0 and 2, types at 1 and 3. The type names are numbered from 1,
  // so entry 3 is "OutputExtension2".
  ASSERT_EQ(parameters.GetOutput().size(), 4u);
  EXPECT_EQ(parameters.GetOutput()[1].name, "OutputExtension1");
  // The list shows "BLIX" but the parameter carries it in lower case.
  EXPECT_EQ(parameters.GetOutput()[1].value, "blix");
  EXPECT_EQ(parameters.GetOutput()[3].name, "OutputExtension2");
  EXPECT_EQ(parameters.GetOutput()[2].filter, "*");
}

// A line takes its output folder at the moment it is added. Choosing another folder later affects
// new lines only, so one job can write to several places.
TEST(BLXBatchDataExchangeDlg, EarlierLinesKeepTheirOutputFolder) {
  FrameTestsJob job;
  // The folder has to exist, since choosing a missing one brings up a notification.
  std::filesystem::create_directory(job.Path("second"));
  job.ChooseFolder(job.Out());
  job.SelectType(1);
  job.AddFiles(job.Path("in"), {"a.blix"});
  job.ChooseFolder(job.Path("second"));
  job.AddFiles(job.Path("in"), {"b.blix"});
  ASSERT_EQ(job.List()->GetLineCount(), 2);
  EXPECT_EQ(job.List()->GetColumnItem(0, 2).str(), job.Out());
  EXPECT_EQ(job.List()->GetColumnItem(1, 2).str(), job.Path("second"));
  EXPECT_EQ(job.List()->GetColumnItem(1, 3), "DRXPart");
}

// Makes the full trip from the frame through the saved job file to the interfaces the batch
// process reads. The folder and the second file name contain blanks and '&', which a format such
// as XML must escape, so a lost or doubled escape shows up as a changed path.
TEST(BLXBatchDataExchangeDlg, WrittenParametersReadBackUnchangedInTheBatchProcess) {
  FrameTestsJob job;
  std::filesystem::create_directory(job.Path("in/R&D folder"));
  job.ChooseFolder(job.Out());
  job.SelectType(1);
  job.AddFiles(job.Path("in/R&D folder"), {"a b.blix", "c&d.blix"});
  DRXBatchParameters parameters;
  ASSERT_EQ(job.Frame().WriteBatchParameters(&parameters), S_OK);
  // Saved under the path that the job's constructor put into DRX_BATCH_PARAMETERS, which ties the
  // reader opened next to this file. Saving must therefore come first.
  ASSERT_EQ(parameters.Save(job.Path("job.xml").c_str()), S_OK);
  DRXIBatchZPK* zpk = GetDRXIBatchZPK();
  ASSERT_NE(zpk, nullptr);
  DRXIBatchSection* input = nullptr;
  ASSERT_EQ(zpk->GetInputSection(input), S_OK);
  DRXIBatchElementList* list = nullptr;
  ASSERT_EQ(input->GetElementList(list), S_OK);
  int count = 0;
  list->GetCount(count);
  ASSERT_EQ(count, 2);
  DRXIBatchValue* element = nullptr;
  // Elements count from 0 here, so index 1 is the second file, the one with '&' in its name.
  ASSERT_EQ(list->GetElement(1, element), S_OK);
  DRXUnicodeString value;
  element->GetValue(value);
  EXPECT_EQ(value.str(), job.Path("in/R&D folder/c&d.blix"));
  // Every interface obtained here carries a reference that the test has to give back, the inner
  // ones before those they came from.
  element->Release();
  list->Release();
  input->Release();
  DRXIBatchSection* output = nullptr;
  ASSERT_EQ(zpk->GetOutputSection(output), S_OK);
  DRXIBatchValue* argument = nullptr;
  // Number 2 belongs to the second transfer. "DRXPart" comes back with its capitals, unlike the
  // lower-case "blix".
  ASSERT_EQ(output->GetSimpleArg("OutputExtension2", argument), S_OK);
  argument->GetValue(value);
  EXPECT_EQ(value, "DRXPart");
  argument->Release();
  output->Release();
  zpk->Release();
}

// The type is chosen first, so the missing output folder is the only thing that can stop the files
// from being added.
TEST(BLXBatchDataExchangeDlg, AddingFilesBeforeAFolderShowsNoOutputDirAndAddsNothing) {
  FrameTestsJob job;
  job.SelectType(0);
  job.AddFiles(job.Path("in"), {"a.DRXPart"});
  EXPECT_EQ(job.List()->GetLineCount(), 0);
  ASSERT_EQ(DRXDlgNotify::GetShown().size(), 1u);
  EXPECT_EQ(DRXDlgNotify::GetShown()[0].name, "notif2");
  EXPECT_EQ(DRXDlgNotify::GetShown()[0].message.str(), Msg("GlobalFrame.NoOutputDir"));
  DRXBatchParameters parameters;
  // With an empty list there is no job to describe, so writing the parameters fails.
  EXPECT_EQ(job.Frame().WriteBatchParameters(&parameters), E_FAIL);
}

struct FolderCase {
  const char* name;
  const char* key;  // null: nothing shown
};

class BLXBatchDataExchangeDlgFolders : public ::testing::TestWithParam<FolderCase> {};

// A poor choice of folder is reported but not refused. In all four cases the folder is taken over
// and the text in the field is selected, ready to be typed over.
TEST_P(BLXBatchDataExchangeDlgFolders, UnusableFoldersAreReportedAndStillUsed) {
  FrameTestsJob job;
  const std::string name = GetParam().name;
  std::string folder;
  // The path of a real file, so the name exists but is not a folder.
  if (name == "NotAFolder") folder = job.WriteCubePart();
  if (name == "Missing") folder = job.Path("missing");
  if (name == "Empty") folder = "";
  if (name == "NotWritable") {
    folder = job.Out();
    // The folder itself is an ordinary one. The refusal is simulated and armed just before the
    // choice, so that the frame's own access check is the one to meet it.
    DRXRefuseNextWriteAccess();
  }
  job.ChooseFolder(folder);
  if (GetParam().key) {
    // Exactly one message is expected, and the count is checked before entry 0 is read.
    ASSERT_EQ(DRXDlgNotify::GetShown().size(), 1u);
    EXPECT_EQ(DRXDlgNotify::GetShown()[0].name, "notif1");
    EXPECT_EQ(DRXDlgNotify::GetShown()[0].title, "notif1");
    EXPECT_EQ(DRXDlgNotify::GetShown()[0].message.str(), Msg(GetParam().key));
  } else {
    EXPECT_TRUE(DRXDlgNotify::GetShown().empty());
  }
  EXPECT_TRUE(job.Find<DRXDlgEditor>("EdtTargetDir")->IsAllSelected());
  EXPECT_EQ(job.Frame().GetOutputFolder().str(), folder);
  EXPECT_EQ(job.Root().FindByName("notif1"), nullptr);  // handed to delayed destruction
}

INSTANTIATE_TEST_SUITE_P(Folders, BLXBatchDataExchangeDlgFolders,
                         ::testing::Values(FolderCase{"NotAFolder", "GlobalFrame.NotADirectory"},
                                           FolderCase{"NotWritable", "GlobalFrame.NoWritePermission"},
                                           FolderCase{"Missing", "GlobalFrame.Inexistant"},
                                           FolderCase{"Empty", nullptr}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// Two neighbouring lines are removed from the middle of four. This catches a removal that walks
// upwards with stale indices: taking 1 from a, b, c, d leaves a, c, d, and taking 2 would then hit
// d, leaving a and c and not a and d.
TEST(BLXBatchDataExchangeDlg, RemovingSelectedLinesRemovesExactlyThose) {
  FrameTestsJob job;
  job.ChooseFolder(job.Out());
  job.SelectType(1);
  job.AddFiles(job.Path("in"), {"a.blix", "b.blix", "c.blix", "d.blix"});
  DRXRawCollint selected;
  selected.Append(1);
  selected.Append(2);
  job.List()->SetSelect(selected);
  job.List()->Fire("Select");
  auto* remove = job.Find<DRXDlgPushButton>("_BtnRemoveFile");
  // The remove button follows the selection: 8 while lines are selected, 16 again after the
  // removal, without a further selection event.
  EXPECT_EQ(remove->GetSensitivity(), 8);
  remove->Fire("Activate");
  EXPECT_EQ(remove->GetSensitivity(), 16);
  ASSERT_EQ(job.List()->GetLineCount(), 2);
  EXPECT_EQ(job.List()->GetColumnItem(0, 0), "a.blix");
  EXPECT_EQ(job.List()->GetColumnItem(1, 0), "d.blix");
  // An empty selection reported by the list must leave the button at 16 too.
  job.List()->SetSelect(DRXRawCollint());
  job.List()->Fire("Select");
  EXPECT_EQ(remove->GetSensitivity(), 16);
}

TEST(BLXBatchDataExchangeOptions, EmbedsTheOptionsPageAndSavesOnOk) {
  FrameTestsJob job;
  // Reset first, so that the count of 2 comes from opening the options alone.
  DRXApplicationFrame::ResetBusyCursorCount();
  job.Find<DRXDlgPushButton>("Options")->Fire("Activate");
  EXPECT_EQ(DRXApplicationFrame::GetBusyCursorCount(), 2);
  auto* options = job.Find<BLXBatchDataExchangeOptions>("PanelOptions");
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->GetStyle(), 0x1041e00);
  EXPECT_EQ(options->GetRectangle()[2], 800);
  EXPECT_EQ(options->GetTitle().str(),
            DRXMsgCatalog::BuildMessage("BLXExtIOOptionsPageEdt", "TabPage.Title", nullptr, 0, "").str());
  auto* page = job.Find<DRXEditorPage>("ContPropContainer");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetRectangle()[2], 600);
  // The page's controls hang in the same dialog tree as the frame, so they are found by name from
  // the job's root.
  auto* shells = job.Find<DRXDlgCombo>("MappingOptionsShells");
  ASSERT_NE(shells, nullptr);
  shells->SetSelect(2);
  shells->Fire("Select");
  options->Fire("Ok");
  DRXDialog::FlushDelayedDestruction(&job.Root());
  EXPECT_EQ(job.Root().FindByName("PanelOptions"), nullptr);
  EXPECT_EQ(BLXExtIOOptions::shell_map_option(), BLXExtIOOptions::ShellSplit);
  DRXSettingRepository::GetRepository("BLXExtIOOptions")->Rollback();
  EXPECT_EQ(BLXExtIOOptions::shell_map_option(), BLXExtIOOptions::ShellSplit);  // saved, so committed
}

// The options page writes a change at once, so the query reads 0 while the panel is still open.
// Cancel therefore has to undo it by a rollback. The expected 1 is the default of that key,
// because the job starts with reset settings.
TEST(BLXBatchDataExchangeOptions, CancelRollsTheChoiceBack) {
  FrameTestsJob job;
  job.Find<DRXDlgPushButton>("Options")->Fire("Activate");
  auto* check = job.Find<DRXDlgCheckButton>("ImportCurves");
  ASSERT_NE(check, nullptr);
  check->SetState(DRXDlgUnchecked);
  check->Fire("Modify");
  EXPECT_EQ(BLXExtIOOptions::geo_mapped(BLXExtIOOptions::ImportCurves), 0);
  job.Find<DRXDialog>("PanelOptions")->Fire("Cancel");
  EXPECT_EQ(BLXExtIOOptions::geo_mapped(BLXExtIOOptions::ImportCurves), 1);
}

}  // namespace
