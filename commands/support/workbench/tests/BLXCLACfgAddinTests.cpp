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
  WorkbenchTestDefinition(const char* libraryPrefix, const char* name)
      : BLXCommandDefinitionBLIXAdapter(nullptr), libraryPrefix_(libraryPrefix), name_(name) {}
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
  void TearDown() override { DRXCommandEngine::Reset(); }
};

TEST_F(BLXCLACfgAddinTest, TheWorkbenchHoldsTheOwnAndTheHostCommands) {
  auto workbench = BLXCLACfgAddin::GetWorkbench();
  ASSERT_EQ(workbench->GetContainers().size(), 2u);
  EXPECT_EQ(workbench->GetContainers()[0]->GetItems().size(), 3u);
  EXPECT_EQ(workbench->GetContainers()[1]->GetItems().size(), 130u);
  BLXWorkBenchCommandItem* offset = workbench->FindItem("BLXCLAShapeSurfaceOffset2Cmd");
  ASSERT_NE(offset, nullptr);
  BLXCommandDefinition* definition = offset->GetCommandDefinition();
  EXPECT_EQ(definition->GetLibraryName(), "BLXCLAShpUISurfaceOffset2");
  EXPECT_EQ(definition->GetPanelName(), "BLXCLAShapeSurfaceOffset2Panel");
  EXPECT_EQ(offset->GetHeader().GetKind(), BLXCommandHeader::Own);
  ASSERT_NE(workbench->FindItem("BLXCLAShapePatchFromCurves2Cmd"), nullptr);
  auto* heads = workbench->FindItem("BLXCLADiagHeadImpactCmd");
  ASSERT_NE(heads, nullptr);
  EXPECT_EQ(heads->GetCommandDefinition()->GetLibraryName(), "BLXCLADiaUIHeadImpact");
  EXPECT_EQ(workbench->FindItem("BLXVuxAffinityDef")->GetHeader().GetKind(), BLXCommandHeader::Predefined);
  EXPECT_EQ(workbench->FindItem("BLXVuxAffinityDef")->GetHeader().GetPredefinedType(), 32);
  EXPECT_EQ(workbench->FindItem("BLXVuxApplyDressDef")->GetHeader().GetKind(), BLXCommandHeader::Named);
  EXPECT_EQ(workbench->FindItem("BLXVuxApplyDressDef")->GetHeader().GetHeaderName(), "DRXApplyDressHdr");
  EXPECT_EQ(workbench->FindItem("BLXVuxBreakDef")->GetHeader().GetKind(), BLXCommandHeader::HostDefault);
  EXPECT_EQ(workbench->FindItem("NoSuchItem"), nullptr);
}

TEST_F(BLXCLACfgAddinTest, AssociativeOwnCommandsFollowTheAssociativitySettings) {
  BLXCLAShapeSurfaceOffset2Def offset;
  BLXCLADiagHeadImpactDef heads;
  DRXSettingRepository::GetRepository("BLXCLAShpAss")->WriteSetting("Local", DRXString("0"));
  EXPECT_EQ(offset.GetCurrentFeatureCreationMode(), BLXCommandDefinition::Unassociative);
  DRXSettingRepository::GetRepository("BLXCLAShpAss")->WriteSetting("Local", DRXString("1"));
  EXPECT_EQ(offset.GetCurrentFeatureCreationMode(), BLXCommandDefinition::Associative);
  EXPECT_EQ(heads.GetCurrentFeatureCreationMode(), BLXCommandDefinition::Unassociative);
  DRXSettingRepository::ResetAllForTests();
}

TEST_F(BLXCLACfgAddinTest, AnOwnCommandStartsFromItsHeaderOutOfItsModuleByName) {
  BLXWorkBenchContainer container("Tests");
  BLXWorkBenchCommandItem* item =
      container.AddItem("BLXUITestShapeCmd", new WorkbenchTestDefinition("BLXUITestCmd", "Shape"));
  ASSERT_EQ(item->GetHeader().GetKind(), BLXCommandHeader::Own);
  DRXCommand* command = item->GetHeader().Start();
  ASSERT_NE(command, nullptr) << item->GetHeader().GetLastError();
  EXPECT_EQ(command->GetName(), "BLXUITestShapeCmd");
  EXPECT_TRUE(command->IsAKindOf("BLXCommandBase"));
  EXPECT_EQ(DRXCommandEngine::GetRunningCommand(), command);
  EXPECT_NE(DRXFindCommandCreator("BLXUITestShapeCmd"), nullptr);  // registered when the module was loaded
  // Held by the item, its header and the command.
  EXPECT_EQ(item->GetCommandDefinition()->GetRefCount(), 3u);
}

TEST_F(BLXCLACfgAddinTest, AMissingLibraryOrClassStartsNothing) {
  BLXWorkBenchContainer container("Tests");
  auto* noLibrary = container.AddItem("A", new WorkbenchTestDefinition("BLXNoSuchLibrary", "Shape"));
  EXPECT_EQ(noLibrary->GetHeader().Start(), nullptr);
  EXPECT_NE(noLibrary->GetHeader().GetLastError().find("BLXNoSuchLibraryShape"), std::string::npos);
  // The module exists but creates no "BLXUITestOtherCmd".
  auto* other = container.AddItem("C", new WorkbenchTestDefinition("BLXUITestCmdShape", ""));
  EXPECT_EQ(other->GetHeader().Start(), nullptr);
  EXPECT_NE(other->GetHeader().GetLastError().find("creates no command"), std::string::npos);
  EXPECT_EQ(DRXCommandEngine::GetStackSize(), 0);
  EXPECT_EQ(container.AddItem("D", nullptr), nullptr);
}

TEST_F(BLXCLACfgAddinTest, HostHeadersStartRecordedHostCommands) {
  auto workbench = BLXCLACfgAddin::GetWorkbench();
  DRXCommand* predefined = workbench->FindItem("BLXVuxAffinityDef")->GetHeader().Start();
  ASSERT_NE(predefined, nullptr);
  EXPECT_EQ(predefined->GetName(), "DRXPredefinedHeader32");
  DRXCommand* named = workbench->FindItem("BLXVuxApplyDressDef")->GetHeader().Start();
  EXPECT_EQ(named->GetName(), "DRXApplyDressHdr");
  DRXCommand* host = workbench->FindItem("BLXVuxBreakDef")->GetHeader().Start();
  EXPECT_EQ(host->GetName(), "DRXBreakCmd");
  EXPECT_EQ(DRXCommandEngine::GetRunningCommand(), host);  // each exclusive: the earlier ones ended
}

}  // namespace
