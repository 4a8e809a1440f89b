// The associativity settings page through the host's settings dialog: the
// page built from a test workbench, the values it shows and stores, the
// feature-creation mode the definitions then answer, Cancel and saving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXCLACfgAddin.h"
#include "BLXCLAShpAssPage.h"
#include "BLXOwnCommandDefinitions.h"
#include "DRXEnvironment.h"
#include "DRXSettingRepository.h"

namespace {

// The digits in kMode2 and kMode1 are the values the tests expect Mode() to return: 2 for a
// command that is associative now, 1 for one that is not.
constexpr BLXCommandDefinition::FeatureCreationMode kMode2 = BLXCommandDefinition::Associative;
constexpr BLXCommandDefinition::FeatureCreationMode kMode1 = BLXCommandDefinition::Unassociative;

// The third argument is the prefix of the setting key, so it must stay equal to the prefix in
// Key(). Definitions made with the same name share one key, which the twice-listed command A
// relies on.
BLXCommandDefinition* NewDefinition(const char* name, BLXCommandDefinition::FeatureCreationMode mode) {
  return new BLXOwnCommandDefinition(nullptr, name, "BLXTestAss", "BLXTestAssUI", mode);
}

// The test workbench:
//   1 "C1": five mode-2 commands A..E, an unavailable mode-2 command, a mode-1
//           command and a nested container;
//   2 "C2": only a mode-1 command;
//   3 "C3": command A again and a mode-2 command F;
//   4 a plain item; 5 an empty container; 6 an unavailable container with a mode-2 command.
std::unique_ptr<BLXWorkBench> TestWorkbench() {
  // Containers are added in the order of the numbers above, because the page names its frames
  // after that position. Inserting a container before "C3" would rename "Frame3" and break the
  // lookups in the tests.
  auto workbench = std::make_unique<BLXWorkBench>();
  BLXWorkBenchContainerItem& c1 = workbench->AddContainer("C1", DRXUnicodeString("First"));
  // Five commands are one more than a row of four buttons holds, so the fifth shows the wrap to
  // the next row.
  for (const char* name : {"A", "B", "C", "D", "E"}) c1.AddCommand(name, NewDefinition(name, kMode2));
  c1.AddCommand("U", NewDefinition("U", kMode2))->SetAvailable(false);
  c1.AddCommand("M", NewDefinition("M", kMode1));
  c1.AddItem(std::make_unique<BLXWorkBenchContainerItem>("Nested", DRXUnicodeString("Nested")));
  workbench->AddContainer("C2", DRXUnicodeString("Second")).AddCommand("N", NewDefinition("N", kMode1));
  BLXWorkBenchContainerItem& c3 = workbench->AddContainer("C3", DRXUnicodeString("Third"));
  // A second definition object, but with the name and therefore the key of the first "A". Two
  // buttons then stand for one stored value.
  c3.AddCommand("A", NewDefinition("A", kMode2));
  c3.AddCommand("F", NewDefinition("F", kMode2));
  workbench->AddItem(std::make_unique<BLXWorkBenchItem>("Plain"));
  workbench->AddContainer("C5", DRXUnicodeString("Empty"));
  BLXWorkBenchContainerItem& c6 = workbench->AddContainer("C6", DRXUnicodeString("Off"));
  // The command itself is available and in mode 2, so that the state of its container is the one
  // reason for leaving it out.
  c6.AddCommand("G", NewDefinition("G", kMode2));
  c6.SetAvailable(false);
  return workbench;
}

// Builds the key under which the page stores a command's check: "A" gives "BLXTestAssACmd".
std::string Key(const char* name) {
  return std::string("BLXTestAss") + name + "Cmd";
}

// An empty repository, a fresh controller and the test workbench; all put back at the end.
class ScopedAssState {
 public:
  // Declare this object before opening a dialog, since the page is built from the workbench and
  // repository found at that moment. Passing false installs a null workbench.
  explicit ScopedAssState(bool withWorkbench = true) {
    DRXSettingRepository::ResetAllForTests();
    BLXCLAShpAssResetControllerForTests();
    BLXCLACfgAddin::SetWorkbenchForTests(withWorkbench ? TestWorkbench() : nullptr);
  }
  ~ScopedAssState() {
    BLXCLAShpAssResetControllerForTests();
    // Asking for the workbench with true builds the product's own again, so the test workbench
    // does not reach the next test.
    BLXCLACfgAddin::GetWorkbench(true);
    DRXSettingRepository::ResetAllForTests();
  }
  static DRXSettingRepository* Repository() { return DRXSettingRepository::GetRepository("BLXCLAShpAss"); }
  static std::string Stored(const std::string& key) {
    DRXString text("<none>");
    Repository()->ReadSetting(key.c_str(), text);
    return text.c_str();
  }
  static void Store(const std::string& key, const std::string& text) {
    Repository()->WriteSetting(key.c_str(), DRXString(text.c_str()));
  }
  // The current mode of the first command item of that name.
  static int Mode(const char* name) {
    // The false argument keeps the installed workbench instead of building a new one. The name
    // must be one that the workbench holds, because the item found is used directly. "A" gives the
    // item in "C1", not the one in "C3".
    BLXWorkBenchCommandItem* item = BLXCLACfgAddin::GetWorkbench(false)->FindCommand(name);
    auto* adapter = dynamic_cast<BLXCommandDefinitionAdapter*>(item->GetCommandDefinition());
    return adapter->GetCurrentFeatureCreationMode();
  }
};

// Opens the settings dialog on construction. As a local declared after ScopedAssState it is
// destroyed first, so the dialog is gone before the controller and the workbench are replaced.
struct OpenedAssPage {
  DRXSettingsDialogDriver driver;
  OpenedAssPage() { EXPECT_EQ(driver.Open("BLXCLAShpAssPageEdt"), S_OK); }
  BLXCLAShpAssPageDlg* Page() {
    // Gives null when the dialog holds no such page, which is how the test without a controller
    // sees that nothing was built.
    return dynamic_cast<BLXCLAShpAssPageDlg*>(driver.GetDialog().FindByName("BLXCLAShpAssPageDlg"));
  }
  // The name must belong to a radio button, but the result is returned as a check button so that
  // Toggle() accepts both kinds.
  DRXDlgCheckButton* Radio(const char* name) {
    return dynamic_cast<DRXDlgRadioButton*>(driver.GetDialog().FindByName(name));
  }
  DRXDlgCheckButton* Check(const char* frame, int k) {
    // Button names start again at "Button0" in each frame, so the frame has to be found first and
    // the button looked up inside it. A search of the whole dialog could not tell the two
    // "Button0" apart.
    DRXDialog* f = driver.GetDialog().FindByName(frame);
    return f ? dynamic_cast<DRXDlgCheckButton*>(f->FindByName(("Button" + std::to_string(k)).c_str())) : nullptr;
  }
  // Acts like a click by the user: the state is set first, so that the handler run by "Modify"
  // already finds the new value on the button.
  void Toggle(DRXDlgCheckButton* button, int state) {
    button->SetState(state);
    button->Fire("Modify");
  }
};

// The commands in button order: five from "C1", then two from "C3". "A" appears twice because both
// containers list it, so the seven buttons have six different keys.
const char* const kListed[7] = {"A", "B", "C", "D", "E", "A", "F"};

TEST(BLXCLAShpAssPage, BuildsAFramePerContainerWithAssociativeCommands) {
  ScopedAssState state;
  OpenedAssPage page;
  BLXCLAShpAssPageDlg* dlg = page.Page();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->GetStyle(), 0x80001);
  EXPECT_EQ(dlg->GetResourceFilename(0), "BLXCLAShpAssPageDlg");
  EXPECT_EQ(dlg->GetResourceFilename(1), "");
  struct FrameRow {
    const char* name;
    int row;
  };
  for (const FrameRow& f : {FrameRow{"Associativity", 1}, FrameRow{"WKT", 2}}) {
    auto* frame = dynamic_cast<DRXDlgToolsOptionsFrame*>(dlg->FindByName(f.name));
    ASSERT_NE(frame, nullptr) << f.name;
    EXPECT_EQ(frame->GetStyle(), 2);
    EXPECT_EQ(frame->GetSecondName(), "");
    EXPECT_EQ(frame->GetGridConstraints(), (DRXDlgGrid{f.row, 0, 1, 1, 8}));
  }
  // Both radio buttons share row 0 and differ in the column, 1 for "Local" and 2 for "Global".
  EXPECT_EQ(page.Radio("Local")->GetGridConstraints(), (DRXDlgGrid{0, 1, 1, 1, 2}));
  EXPECT_EQ(page.Radio("Global")->GetGridConstraints(), (DRXDlgGrid{0, 2, 1, 1, 2}));

  // Frames keep their container's number; their rows count the frames made.
  auto* wkt = dynamic_cast<DRXDlgToolsOptionsFrame*>(dlg->FindByName("WKT"))->GetOptionsFrame();
  // Six items in the workbench give two frames. "C2" has no mode-2 command, "Plain" is no
  // container, "C5" is empty and "C6" is unavailable. "Frame3" therefore sits in row 2, as the
  // second frame made.
  ASSERT_EQ(wkt->GetChildren().size(), 2u);
  EXPECT_EQ(wkt->GetChildren()[0]->GetName(), "Frame1");
  EXPECT_EQ(wkt->GetChildren()[0]->GetGridConstraints(), (DRXDlgGrid{1, 0, 1, 1, 8}));
  EXPECT_EQ(wkt->GetChildren()[0]->GetStyle(), 1);
  EXPECT_EQ(wkt->GetChildren()[0]->GetTitle(), DRXUnicodeString("First"));
  EXPECT_EQ(wkt->GetChildren()[1]->GetName(), "Frame3");
  EXPECT_EQ(wkt->GetChildren()[1]->GetGridConstraints(), (DRXDlgGrid{2, 0, 1, 1, 8}));

  // Five commands fill row 0 and start row 1; the others are not listed.
  ASSERT_EQ(wkt->GetChildren()[0]->GetChildren().size(), 5u);
  for (int k = 0; k < 5; ++k) {
    DRXDlgCheckButton* b = page.Check("Frame1", k);
    ASSERT_NE(b, nullptr) << k;
    // Four buttons to a row: k = 3 gives row 0, column 3, and k = 4 gives row 1, column 0.
    EXPECT_EQ(b->GetGridConstraints(), (DRXDlgGrid{k / 4, k % 4, 1, 1, 2})) << k;
    EXPECT_EQ(b->GetStyle(), 0);
  }
  EXPECT_EQ(wkt->GetChildren()[1]->GetChildren().size(), 2u);
  // The key list counts from 1 while kListed counts from 0, hence the p - 1 in the comparison.
  // Position 6 holds the second "A".
  ASSERT_EQ(dlg->GetKeys().Size(), 7);
  for (int p = 1; p <= 7; ++p) EXPECT_EQ(std::string(dlg->GetKeys()[p].c_str()), Key(kListed[p - 1])) << p;
  EXPECT_EQ(dlg->GetCheckButtons().size(), 7u);
}

TEST(BLXCLAShpAssPage, EmptyRepositoryShowsLocalAndEveryCheckAndStoresOnes) {
  ScopedAssState state;
  OpenedAssPage page;
  EXPECT_EQ(page.Radio("Local")->GetState(), DRXDlgChecked);
  EXPECT_EQ(page.Radio("Global")->GetState(), DRXDlgUnchecked);
  for (DRXDlgCheckButton* b : page.Page()->GetCheckButtons()) {
    EXPECT_EQ(b->GetState(), DRXDlgChecked);
    EXPECT_EQ(b->GetSensitivity(), DRXDlgSensitive);
  }
  // Nothing has been toggled yet, so these values were written by opening the page. The defaults
  // become stored settings at once.
  EXPECT_EQ(ScopedAssState::Stored("Local"), "1");
  for (const char* name : kListed) EXPECT_EQ(ScopedAssState::Stored(Key(name)), "1") << name;
  // U, M and G got no button, so opening the page must leave their keys out of the repository.
  EXPECT_EQ(ScopedAssState::Stored(Key("U")), "<none>");
  EXPECT_EQ(ScopedAssState::Stored(Key("M")), "<none>");
  EXPECT_EQ(ScopedAssState::Stored(Key("G")), "<none>");
  for (const char* name : {"A", "B", "F"}) EXPECT_EQ(ScopedAssState::Mode(name), 2) << name;
}

TEST(BLXCLAShpAssPage, GlobalDisablesTheChecksAndMakesEveryCommandUnassociative) {
  ScopedAssState state;
  OpenedAssPage page;
  page.Toggle(page.Check("Frame1", 1), DRXDlgUnchecked);  // B off, kept under Global
  page.Toggle(page.Radio("Global"), DRXDlgChecked);
  EXPECT_EQ(page.Radio("Local")->GetState(), DRXDlgUnchecked);
  // Under Global the checks are greyed but keep their states, so B stays off and comes back off
  // when Local is chosen again.
  for (DRXDlgCheckButton* b : page.Page()->GetCheckButtons()) EXPECT_EQ(b->GetSensitivity(), DRXDlgInsensitive);
  EXPECT_EQ(page.Check("Frame1", 1)->GetState(), DRXDlgUnchecked);
  EXPECT_EQ(ScopedAssState::Stored("Local"), "0");
  EXPECT_EQ(ScopedAssState::Stored(Key("B")), "0");
  // C is still stored as "1" although its mode becomes 1 below: "Local" at "0" outweighs the value
  // of the single command without overwriting it.
  EXPECT_EQ(ScopedAssState::Stored(Key("C")), "1");
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) EXPECT_EQ(ScopedAssState::Mode(name), 1) << name;
  EXPECT_EQ(ScopedAssState::Mode("M"), 1);

  page.Toggle(page.Radio("Local"), DRXDlgChecked);
  EXPECT_EQ(page.Radio("Global")->GetState(), DRXDlgUnchecked);
  EXPECT_EQ(page.Check("Frame1", 0)->GetSensitivity(), DRXDlgSensitive);
  EXPECT_EQ(ScopedAssState::Stored("Local"), "1");
  // With Local back on, each command follows its own stored value again: B has "0" and answers 1,
  // C has "1" and answers 2.
  EXPECT_EQ(ScopedAssState::Mode("B"), 1);
  EXPECT_EQ(ScopedAssState::Mode("C"), 2);
}

TEST(BLXCLAShpAssPage, OneCheckOffUnderLocalGivesModeOneForThatCommandOnly) {
  ScopedAssState state;
  OpenedAssPage page;
  // Button 0 of "Frame3" is the second listing of A, so F is button 1.
  page.Toggle(page.Check("Frame3", 1), DRXDlgUnchecked);  // F
  EXPECT_EQ(ScopedAssState::Stored(Key("F")), "0");
  EXPECT_EQ(ScopedAssState::Mode("F"), 1);
  for (const char* name : {"A", "B", "C", "D", "E"}) EXPECT_EQ(ScopedAssState::Mode(name), 2) << name;
  // Unchecking a radio button that is off changes nothing.
  page.Toggle(page.Radio("Global"), DRXDlgUnchecked);
  EXPECT_EQ(page.Radio("Local")->GetState(), DRXDlgChecked);
  EXPECT_EQ(ScopedAssState::Stored("Local"), "1");
}

TEST(BLXCLAShpAssPage, ATwiceListedKeyKeepsTheLaterButtonsState) {
  ScopedAssState state;
  OpenedAssPage page;
  // After a change the buttons are stored in list order. The first A writes "0", then the second,
  // still checked, writes "1" to the same key, so "1" remains.
  page.Toggle(page.Check("Frame1", 0), DRXDlgUnchecked);  // A, first listing
  EXPECT_EQ(ScopedAssState::Stored(Key("A")), "1");
  EXPECT_EQ(ScopedAssState::Mode("A"), 2);
  page.Toggle(page.Check("Frame3", 0), DRXDlgUnchecked);  // A, second listing
  EXPECT_EQ(ScopedAssState::Stored(Key("A")), "0");
  // The same rule the other way round: the first A writes "1" and the second, still off, puts "0"
  // over it.
  page.Toggle(page.Check("Frame1", 0), DRXDlgChecked);
  EXPECT_EQ(ScopedAssState::Stored(Key("A")), "0");
}

TEST(BLXCLAShpAssPage, StoredTextsOtherThanOneShowUnchecked) {
  ScopedAssState state;
  // A text of 65536 ones starts like the valid "1" but must not count as it, so the whole text has
  // to match. It also shows that a very long value is handled.
  const std::string big(64 * 1024, '1');
  ScopedAssState::Store(Key("B"), "true");
  ScopedAssState::Store(Key("C"), "");
  ScopedAssState::Store(Key("D"), big);
  ScopedAssState::Store(Key("E"), "0");
  OpenedAssPage page;
  // A has no stored value and shows the default, checked. The other four have texts other than
  // "1".
  const int expected[5] = {DRXDlgChecked, DRXDlgUnchecked, DRXDlgUnchecked, DRXDlgUnchecked, DRXDlgUnchecked};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(page.Check("Frame1", k)->GetState(), expected[k]) << k;
  // Opening the page also normalises the repository: "true", the empty text and the long text are
  // each replaced by "0".
  for (const char* name : {"B", "C", "D", "E"}) EXPECT_EQ(ScopedAssState::Stored(Key(name)), "0") << name;

  for (const std::string& local : {std::string("true"), std::string(""), big}) {
    ScopedAssState::Store("Local", local);
    // Reads the repository again into the open page. The check on the stored value below shows
    // that the odd text is replaced by "0" here as well, not just when the page opens.
    page.Page()->ReadValues();
    EXPECT_EQ(page.Radio("Global")->GetState(), DRXDlgChecked);
    EXPECT_EQ(ScopedAssState::Stored("Local"), "0");
    EXPECT_EQ(ScopedAssState::Mode("A"), 1);
  }
}

TEST(BLXCLAShpAssPage, UnreadableValuesShowChecked) {
  ScopedAssState state;
  ScopedAssState::Store("Local", "0");
  OpenedAssPage page;
  EXPECT_EQ(page.Radio("Global")->GetState(), DRXDlgChecked);
  // The failure hits one read, and "Local" is the first value that ReadValues() asks for. A failed
  // read counts as checked, so the page shows Local although "0" was stored.
  DRXSettingRepository::FailNextRead();  // "Local"
  page.Page()->ReadValues();
  EXPECT_EQ(page.Radio("Local")->GetState(), DRXDlgChecked);
  ScopedAssState::Store(Key("A"), "0");
  page.Page()->ReadValues();  // both listings of A show the stored "0"
  EXPECT_EQ(page.Check("Frame1", 0)->GetState(), DRXDlgUnchecked);
  EXPECT_EQ(page.Check("Frame3", 0)->GetState(), DRXDlgUnchecked);
}

TEST(BLXCLAShpAssPage, UnknownModifyIdReportsAndChangesNothing) {
  ScopedAssState state;
  OpenedAssPage page;
  BLXAssertionRecorder recorder;
  // The seven listed buttons make 8 the first number past the list, and 0 and -1 lie before it.
  for (long id : {0L, 8L, -1L, 999L, 1002L}) page.Page()->OnModify(id);
  EXPECT_EQ(recorder.CountOf("BLXCLAShpAssPageDlg", 295), 5);
  // The total equals the count for the one report position, so no other assertion was raised on
  // the way.
  EXPECT_EQ(recorder.Count(), 5);
  EXPECT_EQ(ScopedAssState::Stored("Local"), "1");
}

TEST(BLXCLAShpAssPage, WithoutWorkbenchTwoRadioButtonsAndAnEmptyFrame) {
  // The page must cope with a null workbench: the "WKT" frame is still made but stays empty, and
  // the radio buttons still store their value.
  ScopedAssState state(false);
  OpenedAssPage page;
  ASSERT_NE(page.Radio("Local"), nullptr);
  ASSERT_NE(page.Radio("Global"), nullptr);
  auto* wkt = dynamic_cast<DRXDlgToolsOptionsFrame*>(page.Page()->FindByName("WKT"));
  ASSERT_NE(wkt, nullptr);
  EXPECT_TRUE(wkt->GetOptionsFrame()->GetChildren().empty());
  EXPECT_EQ(page.Page()->GetKeys().Size(), 0);
  EXPECT_EQ(ScopedAssState::Stored("Local"), "1");
}

TEST(BLXCLAShpAssPage, ProductWorkbenchListsItsTwoAssociativeCommands) {
  ScopedAssState state;
  // This has to come after ScopedAssState, which installs the test workbench, and before the
  // dialog opens, which builds the page from the current one.
  BLXCLACfgAddin::GetWorkbench(true);  // the product's own workbench
  OpenedAssPage page;
  ASSERT_NE(page.Page(), nullptr);
  ASSERT_EQ(page.Page()->GetKeys().Size(), 2);
  EXPECT_EQ(page.Page()->GetKeys()[1], "BLXCLAShapeSurfaceOffset2Cmd");
  EXPECT_EQ(page.Page()->GetKeys()[2], "BLXCLAShapePatchFromCurves2Cmd");
  EXPECT_EQ(page.driver.GetDialog().FindByName("Frame2"), nullptr);  // host commands: none associative
  page.Toggle(page.Check("Frame1", 1), DRXDlgUnchecked);
  // These definitions are new objects outside the workbench, so their modes must come from the
  // stored settings. Button 1 is the second key, which makes the patch command answer 1 and the
  // offset command 2.
  BLXCLAShapeSurfaceOffset2Def offset;
  BLXCLAShapePatchFromCurves2Def patch;
  EXPECT_EQ(offset.GetCurrentFeatureCreationMode(), 2);
  EXPECT_EQ(patch.GetCurrentFeatureCreationMode(), 1);
}

TEST(BLXCLAShpAssPage, CancelRestoresTheCommittedValues) {
  ScopedAssState state;
  ScopedAssState::Store(Key("C"), "0");
  {
    // Opening and confirming once makes C = "0" and Local = "1" the committed state, to which the
    // Cancel below returns.
    OpenedAssPage first;  // the controller commits what it finds
    first.driver.Ok();
  }
  OpenedAssPage page;
  page.Toggle(page.Radio("Global"), DRXDlgChecked);
  page.Toggle(page.Check("Frame1", 2), DRXDlgChecked);
  EXPECT_EQ(ScopedAssState::Stored("Local"), "0");
  // The changes were already in the repository before Cancel, so Cancel has to write the committed
  // values back: "Local" goes from "0" to "1" and C from "1" to "0".
  EXPECT_EQ(page.driver.Cancel(), S_OK);
  EXPECT_EQ(ScopedAssState::Stored("Local"), "1");
  EXPECT_EQ(ScopedAssState::Stored(Key("C")), "0");
  // Both modes are answered under Local again: C is 1 because of its own "0", D is 2 because its
  // check stayed on.
  EXPECT_EQ(ScopedAssState::Mode("C"), 1);
  EXPECT_EQ(ScopedAssState::Mode("D"), 2);
  // Cancel committed the rolled-back values: a second Cancel keeps them.
  page.driver.Cancel();
  EXPECT_EQ(ScopedAssState::Stored(Key("C")), "0");
}

TEST(BLXCLAShpAssPage, ResetReturnsToTheAdministratorValues) {
  ScopedAssState state;
  // The administrator's value is "0", the opposite of the default, so a Reset that went back to
  // the default would be noticed.
  ScopedAssState::Repository()->SetAdminSetting("Local", DRXString("0"));
  OpenedAssPage page;
  EXPECT_EQ(page.driver.Reset(), S_OK);
  EXPECT_EQ(ScopedAssState::Stored("Local"), "0");
  EXPECT_EQ(ScopedAssState::Mode("A"), 1);
}

TEST(BLXCLAShpAssPage, SavedValuesAreSeenByANewProcess) {
  // A writable array is needed because mkdtemp replaces the six X characters in place.
  char pattern[] = "/tmp/blxassXXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  const char* old = DRXGetEnv("DRX_SETTINGS_PATH");
  // The old value is copied before the variable changes, so restoring it does not depend on the
  // pointer from DRXGetEnv staying valid.
  const std::string oldValue = old ? old : "";
  DRXPutEnv(("DRX_SETTINGS_PATH=" + folder).c_str());
  {
    // This block ends the state object while the path still names the temporary folder. The
    // repository is thus reset before the old path returns and the folder is deleted.
    ScopedAssState state;
    {
      OpenedAssPage page;
      // Button 3 of "Frame1" is D. E stays on, so the reload must bring back one value of each
      // kind.
      page.Toggle(page.Check("Frame1", 3), DRXDlgUnchecked);  // D
      EXPECT_EQ(page.driver.Ok(), S_OK);
    }
    ASSERT_EQ(ScopedAssState::Repository()->Reload(), S_OK);  // as a fresh process reads it
    EXPECT_EQ(ScopedAssState::Stored(Key("D")), "0");
    EXPECT_EQ(ScopedAssState::Stored(Key("E")), "1");
    EXPECT_EQ(ScopedAssState::Mode("D"), 1);
    EXPECT_EQ(ScopedAssState::Mode("E"), 2);
  }
  DRXPutEnv(("DRX_SETTINGS_PATH=" + oldValue).c_str());
  std::filesystem::remove_all(folder);
}

TEST(BLXCLAShpAssPage, WithoutControllerNoPageIsBuilt) {
  struct Row {
    BLXCLAShpAssControllerFailure failure;
    HRESULT expected;
  };
  for (const Row& row : {Row{BLXCLAShpAssControllerFailure::Allocation, E_OUTOFMEMORY},
                         Row{BLXCLAShpAssControllerFailure::SettingAtt, E_FAIL},
                         Row{BLXCLAShpAssControllerFailure::Management, E_FAIL}}) {
    ScopedAssState state;
    // Must follow the construction of ScopedAssState, which resets the controller without a
    // failure and would undo this one.
    BLXCLAShpAssResetControllerForTests(row.failure);
    void* out = nullptr;
    EXPECT_EQ(BLXCLAShpAssGetSettingInterface(IID_BLXICLAShpAssSettingAtt, &out), row.expected);
    EXPECT_EQ(out, nullptr);
    {
      // The dialog itself still opens, as the constructor checks. It merely lacks the page, and
      // its three buttons must still succeed.
      OpenedAssPage page;
      EXPECT_EQ(page.Page(), nullptr);
      EXPECT_EQ(page.driver.Ok(), S_OK);
      EXPECT_EQ(page.driver.Cancel(), S_OK);
      EXPECT_EQ(page.driver.Reset(), S_OK);
    }
    // The parent is declared first so that it outlives the page built on it.
    DRXDialog parent(nullptr, "Parent");
    BLXCLAShpAssPageDlg dlg(&parent);
    // Called directly, building and writing must do nothing without a controller: no child widgets
    // appear and no "Local" key is stored.
    dlg.BuildPage();
    dlg.WriteValues();
    EXPECT_TRUE(dlg.GetChildren().empty());
    EXPECT_FALSE(dlg.HasSettings());
    EXPECT_FALSE(ScopedAssState::Repository()->HasSetting("Local"));
  }
  EXPECT_EQ(BLXCLAShpAssGetSettingInterface(IID_BLXICLAShpAssSettingAtt, nullptr), E_FAIL);
}

TEST(BLXECLAShpAssSettingAtt, ReadsAndWritesCheckStates) {
  ScopedAssState state;
  BLXICLAShpAssSettingAtt* att = nullptr;
  ASSERT_EQ(BLXCLAShpAssGetSettingInterface(IID_BLXICLAShpAssSettingAtt, reinterpret_cast<void**>(&att)), S_OK);
  EXPECT_EQ(att->InitSetting(), S_OK);
  // 7 is no check state, so it shows whether a call set the value or left it alone.
  int s = 7;
  // A key that was not stored is no error: the call succeeds and answers checked, which is why an
  // empty repository shows every check on.
  EXPECT_EQ(att->GetSettingState(DRXString("Missing"), s), S_OK);
  EXPECT_EQ(s, DRXDlgChecked);
  // DRXDlgChecked is stored as "1" and the other values tried as "0". The last one, 5, leaves "K"
  // at "0", which the failed write below must not change.
  for (int written : {DRXDlgChecked, DRXDlgUnchecked, 0, 5}) {
    EXPECT_EQ(att->SetSettingState(DRXString("K"), written), S_OK);
    EXPECT_EQ(ScopedAssState::Stored("K"), written == DRXDlgChecked ? "1" : "0") << written;
  }
  DRXSettingRepository::FailNextRead();
  s = 7;
  EXPECT_EQ(att->GetSettingState(DRXString("K"), s), E_FAIL);
  EXPECT_EQ(s, 7);
  DRXSettingRepository::FailNextWrite();
  EXPECT_EQ(att->SetSettingState(DRXString("K"), DRXDlgChecked), E_FAIL);
  EXPECT_EQ(ScopedAssState::Stored("K"), "0");
  // Gives back the reference obtained from BLXCLAShpAssGetSettingInterface.
  att->Release();
}

TEST(BLXCLAShpAssPageEdtFactory, NamesAndCreatesOnlyItsEditor) {
  ScopedAssState state;
  BLXCLAShpAssPageEdtFactory factory;
  EXPECT_TRUE(factory.IsEditorName("BLXCLAShpAssPageEdt"));
  EXPECT_FALSE(factory.IsEditorName("BLXCLAShpAssPageDlg"));
  DRXBaseUnknown* settings = factory.CreateEditor("DRXIUserSettings");
  ASSERT_NE(settings, nullptr);
  // The new editor comes with one reference that belongs to the caller, who must release it.
  EXPECT_EQ(settings->GetRefCount(), 1u);
  settings->Release();
  // The factory creates its editor for "DRXIUserSettings" and answers null for the name of the
  // controller's interface.
  EXPECT_EQ(factory.CreateEditor("BLXICLAShpAssSettingAtt"), nullptr);
  EXPECT_EQ(DRXEditorManager::CreateEditor("DRXEditorManager2", "BLXCLAShpAssPageDlg"), nullptr);
}

}  // namespace
