// The product workbench: its items and headers, an own command started from
// its header out of its module by name, host headers and refusals.
#include <gtest/gtest.h>

#include "BLXCLACfgAddin.h"
#include "BLXOwnCommandDefinitions.h"
#include "DRXSettingRepository.h"

namespace {

// An own command whose library is the test command module.
class WorkbenchTestDefinition : public BLXCommandDefinitionBLIXAdapter {
 public:
  // Keeps the pointers and copies no text, so pass string literals or strings that outlive the
  // definition.
  WorkbenchTestDefinition(const char* libraryPrefix, const char* name)
      : BLXCommandDefinitionBLIXAdapter(nullptr), libraryPrefix_(libraryPrefix), name_(name) {}
  // Enters both the class and the library name: "Shape" gives the class "BLXUITestShapeCmd" and,
  // with the prefix "BLXUITestCmd", the library "BLXUITestCmdShape".
  DRXString GetName() override { return DRXString(name_); }
  DRXString GetClassNamePrefix() override { return DRXString("BLXUITest"); }
  DRXString GetLibraryNamePrefix() override { return DRXString(libraryPrefix_); }
  FeatureCreationMode GetFeatureCreationMode() override { return Unassociative; }

 private:
  const char* libraryPrefix_;
  const char* name_;
};

class BLXCLACfgAddinTest : public ::testing::Test {
 protected:
  // The engine is shared by the whole process; without the reset, commands started in one test
  // would still be on the stack when another expects it to be empty.
  void TearDown() override { DRXCommandEngine::Reset(); }
};

TEST_F(BLXCLACfgAddinTest, TheWorkbenchHoldsTheOwnAndTheHostCommands) {
  BLXWorkBench* workbench = BLXCLACfgAddin::GetWorkbench(false);
  ASSERT_NE(workbench, nullptr);
  EXPECT_EQ(BLXCLACfgAddin::GetWorkbench(false), workbench);  // kept by the add-in
  ASSERT_EQ(workbench->GetNumItems(), 2);
  // Positions count from 1, so with two containers 0 and 3 are the nearest positions outside on
  // either side.
  EXPECT_EQ(workbench->GetItem(0), nullptr);
  EXPECT_EQ(workbench->GetItem(3), nullptr);
  BLXWorkBenchItem* shape = workbench->GetItem(1);
  ASSERT_TRUE(shape->IsContainer());
  EXPECT_FALSE(shape->IsCommandItem());
  EXPECT_TRUE(shape->CheckAvailability(true));
  auto* own = static_cast<BLXWorkBenchContainerItem*>(shape);
  EXPECT_EQ(own->GetNumItems(), 3);
  // Counts the definitions the factory really made, since a type answered with null adds no item.
  EXPECT_EQ(static_cast<BLXWorkBenchContainerItem*>(workbench->GetItem(2))->GetNumItems(), 130);
  BLXWorkBenchItem* first = own->GetItem(1);
  ASSERT_TRUE(first->IsCommandItem());
  auto* offset = static_cast<BLXWorkBenchCommandItem*>(first);
  BLXCommandDefinition* definition = offset->GetCommandDefinition();
  // The three names share the base "SurfaceOffset2": class prefix + base + "Cmd", library prefix +
  // base, and class prefix + base + "Panel".
  EXPECT_EQ(definition->GetClassNameW(), "BLXCLAShapeSurfaceOffset2Cmd");
  EXPECT_EQ(definition->GetLibraryName(), "BLXCLAShpUISurfaceOffset2");
  EXPECT_EQ(definition->GetPanelName(), "BLXCLAShapeSurfaceOffset2Panel");
  EXPECT_EQ(definition->GetFeatureCreationMode(), BLXCommandDefinition::Associative);
  // Own, because the header data this definition reports is the definition itself.
  EXPECT_EQ(offset->GetHeader().GetKind(), BLXCommandHeader::Own);
  ASSERT_NE(workbench->FindCommand("BLXCLAShapePatchFromCurves2Cmd"), nullptr);
  auto* heads = workbench->FindCommand("BLXCLADiagHeadImpactCmd");
  ASSERT_NE(heads, nullptr);
  EXPECT_EQ(heads->GetCommandDefinition()->GetLibraryName(), "BLXCLADiaUIHeadImpact");
  // Host items are found by their definition class, own items by their command class, hence the
  // different style of name.
  auto* affinity = workbench->FindCommand("BLXVuxAffinityDef");
  EXPECT_EQ(affinity->GetHeader().GetKind(), BLXCommandHeader::Predefined);
  EXPECT_EQ(affinity->GetHeader().GetPredefinedType(), 32);
  EXPECT_EQ(affinity->GetTitle(), DRXUnicodeString("Affinity"));
  EXPECT_EQ(workbench->FindCommand("BLXVuxApplyDressDef")->GetHeader().GetKind(), BLXCommandHeader::Named);
  EXPECT_EQ(workbench->FindCommand("BLXVuxApplyDressDef")->GetHeader().GetHeaderName(), "DRXApplyDressHdr");
  // This definition reports neither a predefined type nor header data, so the header keeps its
  // initial kind.
  EXPECT_EQ(workbench->FindCommand("BLXVuxBreakDef")->GetHeader().GetKind(), BLXCommandHeader::HostDefault);
  EXPECT_EQ(workbench->FindCommand("NoSuchItem"), nullptr);
  // Has to stay last: the rebuild destroys the workbench that the pointers above lead into.
  EXPECT_NE(BLXCLACfgAddin::GetWorkbench(true), nullptr);
}

TEST_F(BLXCLACfgAddinTest, AssociativeOwnCommandsFollowTheAssociativitySettings) {
  BLXCLAShapeSurfaceOffset2Def offset;
  BLXCLADiagHeadImpactDef heads;
  // The setting is written after both definitions exist, which shows that the mode is read when
  // asked for and not fixed at construction.
  DRXSettingRepository::GetRepository("BLXCLAShpAss")->WriteSetting("Local", DRXString("0"));
  EXPECT_EQ(offset.GetCurrentFeatureCreationMode(), BLXCommandDefinition::Unassociative);
  DRXSettingRepository::GetRepository("BLXCLAShpAss")->WriteSetting("Local", DRXString("1"));
  EXPECT_EQ(offset.GetCurrentFeatureCreationMode(), BLXCommandDefinition::Associative);
  // Stays unassociative although the setting is now "1", because this definition names no
  // associativity repository.
  EXPECT_EQ(heads.GetCurrentFeatureCreationMode(), BLXCommandDefinition::Unassociative);
  // Repositories outlive the test, so the written "1" would otherwise reach later tests.
  DRXSettingRepository::ResetAllForTests();
}

TEST_F(BLXCLACfgAddinTest, AnOwnCommandStartsFromItsHeaderOutOfItsModuleByName) {
  BLXWorkBenchContainerItem container("Tests", DRXUnicodeString("Tests"));
  // The item name is only a label for lookup; the command started is determined by the
  // definition's class and library names.
  BLXWorkBenchCommandItem* item =
      container.AddCommand("BLXUITestShapeCmd", new WorkbenchTestDefinition("BLXUITestCmd", "Shape"));
  ASSERT_EQ(item->GetHeader().GetKind(), BLXCommandHeader::Own);
  // Follows the own path: load "BLXUITestCmdShape", find the creator registered for
  // "BLXUITestShapeCmd", create the command and hand it to the engine.
  DRXCommand* command = item->GetHeader().Start();
  ASSERT_NE(command, nullptr) << item->GetHeader().GetLastError();
  EXPECT_EQ(command->GetName(), "BLXUITestShapeCmd");
  EXPECT_TRUE(command->IsAKindOf("BLXCommandBase"));
  EXPECT_EQ(DRXCommandEngine::GetRunningCommand(), command);
  EXPECT_TRUE(DRXFindCommandCreator("BLXUITestShapeCmd"));  // registered when the module was loaded
  // Held by the item, its header and the command.
  EXPECT_EQ(item->GetCommandDefinition()->GetRefCount(), 3u);
}

TEST_F(BLXCLACfgAddinTest, AMissingLibraryOrClassStartsNothing) {
  BLXWorkBenchContainerItem container("Tests", DRXUnicodeString("Tests"));
  // Fails at the first step, the loading: prefix and base name join to "BLXNoSuchLibraryShape",
  // the name the error has to mention.
  auto* noLibrary = container.AddCommand("A", new WorkbenchTestDefinition("BLXNoSuchLibrary", "Shape"));
  EXPECT_EQ(noLibrary->GetHeader().Start(), nullptr);
  EXPECT_NE(noLibrary->GetHeader().GetLastError().find("BLXNoSuchLibraryShape"), std::string::npos);
  // The module exists but creates no "BLXUITestOtherCmd".
  auto* other = container.AddCommand("C", new WorkbenchTestDefinition("BLXUITestCmdShape", ""));
  // Fails one step later than the case above: the library loads, but no creator answers to the
  // class name, so the error reads differently.
  EXPECT_EQ(other->GetHeader().Start(), nullptr);
  EXPECT_NE(other->GetHeader().GetLastError().find("creates no command"), std::string::npos);
  // Neither failed start may leave anything on the engine's stack.
  EXPECT_EQ(DRXCommandEngine::GetStackSize(), 0);
  EXPECT_EQ(container.AddCommand("D", nullptr), nullptr);
  // The null definition was refused before an item was made, so the two failing commands remain
  // the only items.
  EXPECT_EQ(container.GetNumItems(), 2);
}

TEST_F(BLXCLACfgAddinTest, HostHeadersStartRecordedHostCommands) {
  // Uses the shared workbench, which is built here if no earlier test has done so; the test does
  // not depend on the order of tests.
  BLXWorkBench* workbench = BLXCLACfgAddin::GetWorkbench(false);
  DRXCommand* predefined = workbench->FindCommand("BLXVuxAffinityDef")->GetHeader().Start();
  ASSERT_NE(predefined, nullptr);
  // The recorded name is the fixed prefix followed by the type number, 32 for this definition.
  EXPECT_EQ(predefined->GetName(), "DRXPredefinedHeader32");
  DRXCommand* named = workbench->FindCommand("BLXVuxApplyDressDef")->GetHeader().Start();
  EXPECT_EQ(named->GetName(), "DRXApplyDressHdr");
  DRXCommand* host = workbench->FindCommand("BLXVuxBreakDef")->GetHeader().Start();
  // With no command from the definition itself, the header names the recorded one after the
  // definition's class name, not after the item's name "BLXVuxBreakDef".
  EXPECT_EQ(host->GetName(), "DRXBreakCmd");
  EXPECT_EQ(DRXCommandEngine::GetRunningCommand(), host);  // each exclusive: the earlier ones ended
}

}  // namespace
