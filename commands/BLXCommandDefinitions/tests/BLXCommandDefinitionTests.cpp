// Command definitions: own-command names, header, texts, the feature-creation
// mode read from the associativity settings, and the environment modes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "BLXCommandDefinition.h"
#include "BLXCommandDefinitionsTestSupport.h"
#include "DRXEnvironment.h"
#include "DRXSettingRepository.h"

namespace {

// An own command "BLXTestShapeCmd" of the library "BLXUITestShape".
class TestOwnDefinition : public BLXCommandDefinitionBLIXAdapter {
 public:
  // The defaults are the one mode that consults the settings and the repository the tests write
  // to. Only the repository pointer is kept, so the text must outlive the definition; string
  // literals do.
  TestOwnDefinition(FeatureCreationMode mode = Associative, const char* repository = "BLXTestAss")
      : BLXCommandDefinitionBLIXAdapter(nullptr), mode_(mode), repository_(repository) {}
  DRXString GetName() override { return DRXString("Shape"); }
  DRXString GetClassNamePrefix() override { return DRXString("BLXTest"); }
  DRXString GetLibraryNamePrefix() override { return DRXString("BLXUITest"); }
  FeatureCreationMode GetFeatureCreationMode() override { return mode_; }

 protected:
  // This override is what leads the adapter to the test's repository; an empty name leaves it
  // without settings to consult.
  DRXString GetAssociativitySettingsRepositoryName() const override { return DRXString(repository_); }

 private:
  // Separate from the adapter's private member of the same name, which holds the command mode.
  FeatureCreationMode mode_;
  const char* repository_;
};

// Pins how the names are put together: "BLXTest" + "Shape" + "Cmd" is the class, the ending
// "Panel" gives the panel, and "BLXUITest" + "Shape" the library. The class name also serves as
// catalogue name and settings key, so changing the scheme would orphan stored settings and text
// files.
TEST(BLXCommandDefinitionBLIXAdapter, OneNameGivesClassPanelLibraryCataloguesAndKey) {
  TestOwnDefinition definition;
  EXPECT_EQ(definition.GetClassNameW(), "BLXTestShapeCmd");
  EXPECT_EQ(definition.GetPanelName(), "BLXTestShapePanel");
  EXPECT_EQ(definition.GetPanelNlsFile(), definition.GetPanelName());
  EXPECT_EQ(definition.GetLibraryName(), "BLXUITestShape");
  EXPECT_EQ(definition.GetSpecialClassName(), definition.GetClassNameW());
  EXPECT_EQ(definition.GetNlsFile(), "BLXTestShapeCmd");
  EXPECT_EQ(definition.GetRscFile(), "BLXTestShapeCmd");
  EXPECT_TRUE(definition.IsParallel());
  EXPECT_TRUE(definition.IsBLIXCommand());
  EXPECT_FALSE(definition.IsVuxCommand());
  EXPECT_TRUE(definition.HasAMainPanel());
  EXPECT_TRUE(definition.UseApplyForMainPanel());
  EXPECT_EQ(definition.GetInitialLayoutForMainPanel(), 0u);
  EXPECT_EQ(definition.CreateCommand(nullptr, 1), nullptr);
  EXPECT_EQ(definition.GetRelatedFeatureKey(), nullptr);
  BLXIFeatureFactoryServant_var servant;
  EXPECT_EQ(definition.GetRelatedFactoryServant(servant), E_FAIL);

  // The start values differ from the expected results, so a value that was never written shows up.
  // The type is the exception: 77 must survive, because it is left alone when the header is not
  // predefined.
  bool predefined = true;
  int type = 77, option = 0;
  void* data = nullptr;
  definition.GetHeaderCreationInfo(predefined, type, data, option);
  EXPECT_FALSE(predefined);
  EXPECT_EQ(type, 77);
  // The header data is the definition itself, so the pointer is good only while the definition
  // lives.
  EXPECT_EQ(data, &definition);
  EXPECT_EQ(option, 1);
}

TEST(BLXCommandDefinitionAdapter, CopiesKeepTheObjectModeAndFlagsWithTheirOwnReference) {
  DRXBaseUnknown_var object = DRXAdopt(new DRXBaseUnknown());
  // Taken after the adoption, so the checks below count only the references that definitions add.
  ULONG before = object->GetRefCount();
  {
    // The adapter is abstract, so a minimal concrete class is needed to exercise its copy
    // operations.
    class Source : public BLXCommandDefinitionBLIXAdapter {
     public:
      explicit Source(const DRXBaseUnknown_var& o) : BLXCommandDefinitionBLIXAdapter(o) {}
      DRXString GetName() override { return DRXString("S"); }
      DRXString GetClassNamePrefix() override { return DRXString("P"); }
      DRXString GetLibraryNamePrefix() override { return DRXString("L"); }
      FeatureCreationMode GetFeatureCreationMode() override { return HostCommand; }
    };
    Source source(object);
    source.SetCommandMode(3);
    Source copy(source);
    EXPECT_EQ(copy.GetSpecObjToEdit().get(), object.get());
    EXPECT_EQ(copy.GetCommandMode(), 3);
    // One reference is held by the source and one by the copy. The temporary returned by
    // GetSpecObjToEdit has already released its own.
    EXPECT_EQ(object->GetRefCount(), before + 2);
    // Starts without an object, so the assignment has to add a third reference and not just
    // replace one.
    Source assigned(nullptr);
    assigned = source;
    EXPECT_EQ(assigned.GetCommandMode(), 3);
    EXPECT_EQ(object->GetRefCount(), before + 3);
  }
  // The inner block has destroyed all three definitions, and each must have given back exactly one
  // reference.
  EXPECT_EQ(object->GetRefCount(), before);
}

// Feature-creation modes: (own mode, repository name, "Local", own key, expected).
struct CreationModeCase {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters and
  // digits.
  const char* name;
  BLXCommandDefinition::FeatureCreationMode mode;
  const char* repository;
  const char* local;  // null: not stored
  const char* own;    // null: not stored
  BLXCommandDefinition::FeatureCreationMode expected;
};

class BLXCommandDefinitionCreationMode : public ::testing::TestWithParam<CreationModeCase> {
 protected:
  // Repositories outlive a single test; without the reset a stored "Local" would leak into the
  // next case.
  void TearDown() override { DRXSettingRepository::ResetAllForTests(); }
};

TEST_P(BLXCommandDefinitionCreationMode, FollowsTheAssociativitySettings) {
  const CreationModeCase& c = GetParam();
  TestOwnDefinition definition(c.mode, c.repository);
  // Written under the fixed name even when the case gives the definition an empty one, which shows
  // that stored values are then ignored.
  if (DRXSettingRepository* repository = DRXSettingRepository::GetRepository("BLXTestAss")) {
    // Null skips the write, while an empty string is stored; the table expects different results
    // for the two.
    if (c.local) repository->WriteSetting("Local", DRXString(c.local));
    if (c.own) repository->WriteSetting("BLXTestShapeCmd", DRXString(c.own));
  }
  EXPECT_EQ(definition.GetCurrentFeatureCreationMode(), c.expected);
}

using M = BLXCommandDefinition::FeatureCreationMode;
// Kept at namespace scope because the case stores only the c_str() pointer, which must stay valid
// until the tests run.
const std::string kSixtyFourKilobytes(65536, '1');
// Only mode 2 follows the settings. With nothing stored it stays 2; "Local" as "0" turns it to 1
// whatever the own key says; "Local" as "1" lets the own key decide, and a missing own key leaves
// it on. Stored values other than "1", such as "true", an empty text or 65536 ones, count as off.
INSTANTIATE_TEST_SUITE_P(
    Table, BLXCommandDefinitionCreationMode,
    ::testing::Values(
        CreationModeCase{"Mode2WithoutRepositoryName", M::Associative, "", "0", "0", M::Associative},
        CreationModeCase{"Mode0IgnoresSettings", M::HostCommand, "BLXTestAss", "0", "0", M::HostCommand},
        CreationModeCase{"Mode1IgnoresSettings", M::Unassociative, "BLXTestAss", "1", "1", M::Unassociative},
        CreationModeCase{"Mode3IgnoresSettings", M::ReplaceLauncher, "BLXTestAss", "0", "0", M::ReplaceLauncher},
        CreationModeCase{"NothingStored", M::Associative, "BLXTestAss", nullptr, nullptr, M::Associative},
        CreationModeCase{"GlobalTurnsEveryCommandOff", M::Associative, "BLXTestAss", "0", "1", M::Unassociative},
        CreationModeCase{"LocalWithoutOwnKey", M::Associative, "BLXTestAss", "1", nullptr, M::Associative},
        CreationModeCase{"LocalOwnKeyOff", M::Associative, "BLXTestAss", "1", "0", M::Unassociative},
        CreationModeCase{"LocalOwnKeyOn", M::Associative, "BLXTestAss", "1", "1", M::Associative},
        CreationModeCase{"LocalStoredAsTrueIsOff", M::Associative, "BLXTestAss", "true", "1", M::Unassociative},
        CreationModeCase{"LocalStoredEmptyIsOff", M::Associative, "BLXTestAss", "", "1", M::Unassociative},
        CreationModeCase{"LocalOf64KilobytesIsOff", M::Associative, "BLXTestAss", kSixtyFourKilobytes.c_str(), "1",
                         M::Unassociative}),
    [](const ::testing::TestParamInfo<CreationModeCase>& info) { return std::string(info.param.name); });

// A read error must not switch associativity off: the stored "0" would give mode 1, but the failed
// read gives 2.
TEST(BLXCommandDefinitionCreationModeRead, AFailedReadLeavesModeTwo) {
  TestOwnDefinition definition;
  DRXSettingRepository::GetRepository("BLXTestAss")->WriteSetting("Local", DRXString("0"));
  // Affects one read only, so the second call below sees the stored "0" and returns mode 1.
  DRXSettingRepository::FailNextRead();
  EXPECT_EQ(definition.GetCurrentFeatureCreationMode(), M::Associative);
  // Read afresh at every call.
  EXPECT_EQ(definition.GetCurrentFeatureCreationMode(), M::Unassociative);
  // This test has no fixture to reset the repositories, so it does so itself.
  DRXSettingRepository::ResetAllForTests();
}

// Environment modes: SetEnvString calls (mode, present) then the expected IsEnvModeSet(0..2).
struct EnvModeCase {
  const char* name;
  // Plain integers, so that the table can also hold modes outside the enumeration, such as 3 and
  // -1.
  std::vector<std::pair<int, bool>> calls;
  bool expected[3];
};

class BLXCommandDefinitionEnvMode : public ::testing::TestWithParam<EnvModeCase> {};

// Replays the calls of one case on a single definition, changing the variable before each, and
// then queries every mode.
TEST_P(BLXCommandDefinitionEnvMode, ALaterModeCountsForTheEarlierOnes) {
  DefinitionsScopedEnv guard("BLX_TEST_ENV_MODE");
  TestOwnDefinition definition;
  for (auto [mode, present] : GetParam().calls) {
    // The variable is set to an empty value on purpose: its presence counts, not its content.
    if (present)
      setenv("BLX_TEST_ENV_MODE", "", 1);
    else
      unsetenv("BLX_TEST_ENV_MODE");
    // EnvMode has int as its fixed underlying type, so casting 3 or -1 is well defined and the
    // range check is left to the adapter.
    definition.SetEnvString(static_cast<BLXCommandDefinition::EnvMode>(mode), "BLX_TEST_ENV_MODE");
  }
  unsetenv("BLX_TEST_ENV_MODE");  // read once, at SetEnvString
  for (int m = 0; m < 3; ++m)
    EXPECT_EQ(definition.IsEnvModeSet(static_cast<BLXCommandDefinition::EnvMode>(m)), GetParam().expected[m])
        << "mode " << m;
  // Numbers outside 0 to 2 must answer false and must not index the three flags.
  EXPECT_FALSE(definition.IsEnvModeSet(static_cast<BLXCommandDefinition::EnvMode>(3)));
  EXPECT_FALSE(definition.IsEnvModeSet(static_cast<BLXCommandDefinition::EnvMode>(-1)));
}

// Each call changes the flag of its own mode only, and a mode counts as set when its flag or a
// later one is on. With the calls (0, on), (2, on), (2, off), flag 0 is still on at the end, so
// mode 0 is set while 1 and 2 are not.
INSTANTIATE_TEST_SUITE_P(
    Table, BLXCommandDefinitionEnvMode,
    ::testing::Values(EnvModeCase{"NothingSet", {}, {false, false, false}},
                      EnvModeCase{"Mode2SetsAll", {{2, true}}, {true, true, true}},
                      EnvModeCase{"Mode0SetsItselfOnly", {{0, true}}, {true, false, false}},
                      EnvModeCase{"Mode1SetsZeroAndOne", {{1, true}}, {true, true, false}},
                      EnvModeCase{"Mode2AbsentAgainClearsAll", {{2, true}, {2, false}}, {false, false, false}},
                      EnvModeCase{"Mode2AbsentKeepsMode0", {{0, true}, {2, true}, {2, false}}, {true, false, false}},
                      EnvModeCase{"Mode3ChangesNothing", {{3, true}}, {false, false, false}},
                      EnvModeCase{"ModeMinus1ChangesNothing", {{-1, true}}, {false, false, false}}),
    [](const ::testing::TestParamInfo<EnvModeCase>& info) { return std::string(info.param.name); });

TEST(BLXCommandDefinitionBLIXAdapter, TextsComeFromTheCommandAndPanelCatalogues) {
  namespace fs = std::filesystem;
  // The process number keeps test runs going on at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("blx_cmddef_" + std::to_string(::getpid()));
  fs::create_directories(dir / "msg");
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before a
  // definition looks for it. Command keys begin with the class name.
  std::ofstream(dir / "msg" / "BLXTestShapeCmd.nls") << "BLXTestShapeCmd.Title = \"Shape\";\n"
                                                        "BLXTestShapeCmd.Help = \"Makes a shape\";\n";
  std::ofstream(dir / "msg" / "BLXTestShapeCmd.rsc") << "BLXTestShapeCmd.Icon = \"I_Shape\";\n";
  // The panel title comes from the panel's own catalogue, under a key without a class prefix.
  std::ofstream(dir / "msg" / "BLXTestShapePanel.nls") << "DialogBoxTitle = \"Shape Definition\";\n";
  DefinitionsScopedEnv guard("DRX_RESOURCE_PATH");
  // Must come before the first text is asked for; the path names the parent of "msg", not "msg"
  // itself.
  setenv("DRX_RESOURCE_PATH", dir.c_str(), 1);
  TestOwnDefinition definition;
  EXPECT_EQ(definition.GetTitle(), DRXUnicodeString("Shape"));
  EXPECT_EQ(definition.GetHelp(), DRXUnicodeString("Makes a shape"));
  EXPECT_EQ(definition.GetIcon(), "I_Shape");
  EXPECT_EQ(definition.GetPanelTitle(), DRXUnicodeString("Shape Definition"));
  // Neither key was written to the files, so a missing entry gives a null string and no
  // placeholder text.
  EXPECT_TRUE(definition.GetShortHelp().IsNull());
  EXPECT_TRUE(definition.GetPressedIcon().IsNull());
  // Reached even when a check above fails, since EXPECT macros do not end the test.
  fs::remove_all(dir);
}

}  // namespace
