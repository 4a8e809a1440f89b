// The exchange options page: controls, grid places, values shown, writes at
// once, Cancel rolling back, the editor through the host's settings dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BLXExtIOOptionsPage.h"
#include "BLXExternalIOOptionsTestSupport.h"
#include "BLXTraceCapture.h"
#include "DRXEditor.h"

namespace {

// Checks the options page by opening it through the host's settings dialog driver, finding
// controls by name and comparing them with what the repository holds. A user's action is played by
// setting a control's state and then firing its notification, which runs the page's callback.
// Tests that open the page first create a ScopedExtIOState and prepare stored values or failures,
// because opening already reads the settings. The last tests cover the missing controller, the
// factory and direct creation of the editor.
DRXDlgCheckButton* PageCheck(DRXDialog& root, const char* name) {
  return dynamic_cast<DRXDlgCheckButton*>(root.FindByName(name));
}

DRXDlgCombo* PageCombo(DRXDialog& root, const char* name) {
  return dynamic_cast<DRXDlgCombo*>(root.FindByName(name));
}

// The page opened through the host's settings dialog, as the user sees it.
struct OpenedPage {
  DRXSettingsDialogDriver driver;
  // Opening creates the page and fills it, so the controls can be checked right away. Declared
  // after the state in each test, the page is also destroyed before it.
  explicit OpenedPage() { EXPECT_EQ(driver.Open("BLXExtIOOptionsPageEdt"), S_OK); }
  DRXDialog& Root() { return driver.GetDialog(); }
};

TEST(BLXExtIOOptionsPage, WithoutExtensionsThreeAttributeButtonsEachWay) {
  ScopedExtIOState state(false);
  OpenedPage page;
  for (const char* name :
       {"ImportColors", "ImportLayers", "ImportLists", "ExportColors", "ExportLayers", "ExportSelectionSets"})
    EXPECT_NE(PageCheck(page.Root(), name), nullptr) << name;
  // Looks for the bare name without a cast, so a control of any type under that name would fail
  // the test.
  for (const char* name : {"ImportSelectionSets", "ImportLights", "ExportDisplaySets", "ExportLights"})
    EXPECT_EQ(page.Root().FindByName(name), nullptr) << name;
}

TEST(BLXExtIOOptionsPage, WithExtensionsFiveAttributeButtonsEachWay) {
  ScopedExtIOState state(true);
  OpenedPage page;
  // One button from beyond the first three in each group is enough to show that the count rose:
  // ImportLights has index 4, ExportDisplaySets index 3.
  EXPECT_NE(PageCheck(page.Root(), "ImportLights"), nullptr);
  EXPECT_NE(PageCheck(page.Root(), "ExportDisplaySets"), nullptr);
}

TEST(BLXExtIOOptionsPage, FreshRepositoryShowsTheDefaults) {
  ScopedExtIOState state;
  OpenedPage page;
  for (const char* name :
       {"ImportPoints", "ImportRawData", "ImportCurves", "ImportScans", "ImportSurfaces", "ImportFaces", "ImportWires",
        "ImportShells", "ImportWorkplanes", "ExportPoints", "ExportCurves", "ExportSurfaces", "ExportPointClouds",
        "ExportMeshes", "ExportSurfaceJoins", "ExportCurveJoins", "ExportAxisSystems", "ExportPlanes"})
    EXPECT_EQ(PageCheck(page.Root(), name)->GetState(), DRXDlgChecked) << name;
  // These three flags and the four combos below are the seven keys whose default is 0.
  for (const char* name : {"ImportSurfaceAsPlane", "ExportHidden", "TruncateUnderlyingSurface"})
    EXPECT_EQ(PageCheck(page.Root(), name)->GetState(), DRXDlgUnchecked) << name;
  for (const char* name :
       {"MappingOptionsRawData", "MappingOptionsScans", "MappingOptionsWires", "MappingOptionsShells"})
    EXPECT_EQ(PageCombo(page.Root(), name)->GetSelect(), 0) << name;
  DRXDlgCombo* workplanes = PageCombo(page.Root(), "MappingOptionsWorkplanes");
  // The workplane mapping defaults to 1, so its second line is selected.
  EXPECT_EQ(workplanes->GetSelect(), 1);
  EXPECT_EQ(workplanes->GetLine(1), "Axis system");  // the catalogue's text of "Combo.MappedWorkplanes.Axis"
}

TEST(BLXExtIOOptionsPage, FramesControlsAndGridPlaces) {
  ScopedExtIOState state;
  OpenedPage page;
  auto* dlg = dynamic_cast<BLXExtIOOptionsPageDlg*>(page.Root().FindByName("GeometryElementTO"));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->GetStyle(), 0x80001);
  EXPECT_EQ(dlg->GetResourceFilename(0), "BLXExtIOOptionsPageDlg");
  // Level 1 goes to the base class as level 0, which has no catalogue name of its own.
  EXPECT_EQ(dlg->GetResourceFilename(1), "");
  const char* frames[6] = {"ImportOptions",  "ImportAttributes", "ImportAddOptions",
                           "ExportGeometry", "ExportAttributes", "ExportAddOptions"};
  const long styles[6] = {2, 6, 6, 6, 6, 6};
  for (int f = 0; f < 6; ++f) {
    auto* frame = dynamic_cast<DRXDlgToolsOptionsFrame*>(dlg->FindByName(frames[f]));
    // Asserted, not just expected, because the next lines use the pointer.
    ASSERT_NE(frame, nullptr) << frames[f];
    EXPECT_EQ(frame->GetParent(), dlg);
    EXPECT_EQ(frame->GetStyle(), styles[f]);
    EXPECT_EQ(frame->GetSecondName(), "");
    EXPECT_EQ(frame->GetGridConstraints(), (DRXDlgGrid{f, 0, 1, 1, 30}));
  }
  auto* shells = PageCheck(*dlg, "ImportShells");
  // ImportShells is entry 7 of the geometry buttons, counted from 0, so the button and its combo
  // share grid row 7.
  EXPECT_EQ(shells->GetGridConstraints(), (DRXDlgGrid{7, 2, 1, 1, 30}));
  // The parent is the inner options frame, not the frame found by name.
  EXPECT_EQ(shells->GetParent(),
            dynamic_cast<DRXDlgToolsOptionsFrame*>(dlg->FindByName("ImportOptions"))->GetOptionsFrame());
  auto* combo = PageCombo(*dlg, "MappingOptionsShells");
  EXPECT_EQ(combo->GetStyle(), 0x200000);
  EXPECT_EQ(combo->GetGridConstraints(), (DRXDlgGrid{7, 4, 1, 1, 30}));
  EXPECT_EQ(combo->GetLineCount(), 3);
  auto* curves = dlg->FindByName("MappedCurves");
  ASSERT_NE(curves, nullptr);
  EXPECT_EQ(curves->GetStyle(), 0x100000);
  // Curves have a single mapping, so a label stands in column 4 where other rows have a combo.
  EXPECT_EQ(curves->GetGridConstraints(), (DRXDlgGrid{2, 4, 1, 1, 94}));
  EXPECT_EQ(PageCheck(*dlg, "TruncateUnderlyingSurface")->GetGridConstraints(), (DRXDlgGrid{1, 2, 1, 1, 30}));
}

TEST(BLXExtIOOptionsPage, SplitIsStoredAtOnceAndCancelUndoesIt) {
  ScopedExtIOState state;
  OpenedPage page;
  DRXDlgCombo* shells = PageCombo(page.Root(), "MappingOptionsShells");
  ASSERT_TRUE(shells->SetSelect(2));
  shells->Fire("Select");
  EXPECT_EQ(ScopedExtIOState::Stored("IdMappedShells"), 2);
  EXPECT_EQ(BLXExtIOOptions::shell_map_option(), BLXExtIOOptions::ShellSplit);
  page.driver.Cancel();
  EXPECT_EQ(ScopedExtIOState::Stored("IdMappedShells", 0), 0);
  // A stored 0 would read the same as a missing key, so HasSetting is needed to show that Cancel
  // removed the key.
  EXPECT_FALSE(ScopedExtIOState::Repository()->HasSetting("IdMappedShells"));
}

TEST(BLXExtIOOptionsPage, UncheckingExportMeshesStoresZeroAndOkKeepsIt) {
  ScopedExtIOState state;
  OpenedPage page;
  DRXDlgCheckButton* meshes = PageCheck(page.Root(), "ExportMeshes");
  meshes->SetState(DRXDlgUnchecked);
  meshes->Fire("Modify");
  EXPECT_EQ(ScopedExtIOState::Stored("IdExportMeshes"), 0);
  page.driver.Ok();
  // Ok has saved the 0, so a later rollback has nothing to undo. Had the value only been written,
  // it would be lost here.
  ScopedExtIOState::Repository()->Rollback();
  EXPECT_EQ(ScopedExtIOState::Stored("IdExportMeshes"), 0);
}

TEST(BLXExtIOOptionsPage, StoredMappingOutsideTheLinesShowsTheFirstLine) {
  ScopedExtIOState state;
  ScopedExtIOState::Store("IdMappedWires", 7);
  ScopedExtIOState::Store("IdMappedScans", -4);
  OpenedPage page;
  EXPECT_EQ(PageCombo(page.Root(), "MappingOptionsWires")->GetSelect(), 0);
  EXPECT_EQ(PageCombo(page.Root(), "MappingOptionsScans")->GetSelect(), 0);
  // The query answers 0 for the same stored 7, so the page and the exchange code agree.
  EXPECT_EQ(BLXExtIOOptions::wire_map_option(), 0);
}

TEST(BLXExtIOOptionsPage, UnreadableKeyShowsItsDefault) {
  ScopedExtIOState state;
  ScopedExtIOState::Store("IdImportPoints", 0);
  OpenedPage page;
  auto* dlg = dynamic_cast<BLXExtIOOptionsPageDlg*>(page.Root().FindByName("GeometryElementTO"));
  EXPECT_EQ(PageCheck(page.Root(), "ImportPoints")->GetState(), DRXDlgUnchecked);
  // ReadValues starts with the first geometry key, so the failure hits that one. The button then
  // shows the default 1 although 0 is stored.
  DRXSettingRepository::FailNextRead();  // the first key read: "IdImportPoints"
  dlg->ReadValues();
  EXPECT_EQ(PageCheck(page.Root(), "ImportPoints")->GetState(), DRXDlgChecked);
}

TEST(BLXExtIOOptionsPage, ReadValuesWritesInitializationToTheTrace) {
  ScopedExtIOState state;
  // Has to exist before the page opens, since opening runs ReadValues, which writes the line.
  BLXTraceCapture capture;
  OpenedPage page;
  ASSERT_FALSE(capture.Lines().empty());
  EXPECT_EQ(capture.Lines().front(), "initialization");
}

TEST(BLXExtIOOptionsPage, WithoutControllerNoPageIsBuilt) {
  ScopedExtIOState state;
  // Comes before the page opens because the editor and the frame fetch their interfaces in their
  // constructors.
  BLXExtIOResetControllerForTests(true);
  OpenedPage page;
  EXPECT_EQ(page.Root().FindByName("GeometryElementTO"), nullptr);
  EXPECT_EQ(page.driver.Ok(), S_OK);
  DRXDialog parent(nullptr, "Parent");
  // The editor stops before it creates a frame, so the frame is made directly to reach the guard
  // in BuildPage itself.
  BLXExtIOOptionsPageDlg dlg(&parent);
  dlg.BuildPage();
  EXPECT_TRUE(dlg.GetChildren().empty());
  EXPECT_FALSE(dlg.HasSettings());
}

TEST(BLXExtIOOptionsPageEdtFactory, NamesOnlyItsEditor) {
  BLXExtIOOptionsPageEdtFactory factory;
  EXPECT_TRUE(factory.IsEditorName("BLXExtIOOptionsPageEdt"));
  // The page's class name is close to the editor's but must not be accepted.
  EXPECT_FALSE(factory.IsEditorName("BLXExtIOOptionsPageDlg"));
}

TEST(BLXExtIOCreateOptionsPageEdt, GivesAUserSettingsInterfaceTheCallerOwns) {
  ScopedExtIOState state;
  DRXIUserSettings* editor = BLXExtIOCreateOptionsPageEdt::CreateOptionsPageEdt();
  ASSERT_NE(editor, nullptr);
  // A count of 1 shows that the reference from creation was given back and only the caller's is
  // left.
  EXPECT_EQ(editor->GetRefCount(), 1u);
  DRXDialog parent(nullptr, "Parent");
  // The page is built here without the settings dialog driver, straight through the returned
  // interface.
  editor->CreateEditorPage(&parent);
  EXPECT_NE(parent.FindByName("GeometryElementTO"), nullptr);
  editor->Release();
}

}  // namespace
