// The command and sub-command bases: configuration with and without a base,
// sub-commands and their checks, accessors without bases.
#include <gtest/gtest.h>

#include "BLXUICommandTestSupport.h"

namespace blx_uitest {
namespace {

// Fixture for tests of commands that are built and configured but never started, so apart from the
// adopted one in the last test each test gives its command back with Release.
class BLXCommandBaseTest : public CommandFixture {};

TEST_F(BLXCommandBaseTest, ConfigureConnectsEveryBaseToBothAccessesAndTheCommand) {
  TestCommandOptions options;
  options.withSubCommand = true;
  TestCommand* command = MakeCommand(false, options);
  ASSERT_NE(command->GetBasesAccess(), nullptr);
  ASSERT_NE(command->GetFacetsAccess(), nullptr);
  BLXCommonBase* bases[] = {command->GetPanelBase(),       command->GetParmBase(),
                            command->GetManipulatorBase(), &command->GetSelectionStateHandler(),
                            command->GetDisplayBase(),     command->GetFeatureBase(),
                            command->GetSettingsBase(),    command->GetDashboardBase()};
  // Each base is compared with the accesses the command itself returns, so a base connected to
  // some other object's access fails here even though its pointer is not null. The cast names the
  // interface part of the command, its second base class, because the bases keep that interface
  // and not the command type.
  for (BLXCommonBase* base : bases) {
    EXPECT_EQ(base->GetFacetsAccess(), command->GetFacetsAccess());
    EXPECT_EQ(base->GetBasesAccess(), command->GetBasesAccess());
    EXPECT_EQ(base->GetStateCommand(), static_cast<BLXIStateCommandAccess*>(command));
  }
  EXPECT_TRUE(command->GetDashboardBase()->IsOfCommand());
  EXPECT_EQ(command->facet->GetCommand(), static_cast<BLXIStateCommandAccess*>(command));
  // One facet in every slot is deleted once (the sanitizer would see a double delete).
  EXPECT_EQ(command->GetFacetsAccess()->Distinct().size(), 1u);
  // The sub-command: its own bases, the owning command.
  TestSubCommand* sub = command->sub;
  ASSERT_NE(sub, nullptr);
  // Positions count from 1, so with one sub-command position 1 finds it and 2 is past the end. The
  // ID is a separate key: 7 finds the same sub-command, and an unknown ID such as 8 gives null.
  EXPECT_EQ(command->GetSubCommandHandler()->GetNumber(), 1);
  EXPECT_EQ(command->GetSubCommandHandler()->GetSubCommand(1), sub);
  EXPECT_EQ(command->GetSubCommandHandler()->GetSubCommandByID(7), sub);
  EXPECT_EQ(command->GetSubCommandHandler()->GetSubCommand(2), nullptr);
  EXPECT_EQ(command->GetSubCommandHandler()->GetSubCommandByID(8), nullptr);
  EXPECT_EQ(sub->GetStateCommand(), command);
  EXPECT_EQ(sub->GetParentWidgetID(), kInvertWidget);
  EXPECT_FALSE(sub->GetDashboardBase()->IsOfCommand());
  EXPECT_EQ(sub->GetFeatureBase()->GetStateCommand(), static_cast<BLXIStateCommandAccess*>(command));
  // A sub-command's bases share the sub-command's own accesses but answer to the owning command.
  // The check after this one shows that connecting the sub-command did not move the command's own
  // handler to the sub-command's access.
  EXPECT_EQ(sub->GetFeatureBase()->GetBasesAccess(), sub->GetBasesAccess());
  EXPECT_EQ(command->GetSelectionStateHandler().GetBasesAccess(), command->GetBasesAccess());
  command->Release();
}

// For a command the connection is all or nothing: without the display base the feature and panel
// bases stay unconnected too, although both access objects exist. Code that runs on such a command
// must expect null from a base's accessors.
TEST_F(BLXCommandBaseTest, AMissingBaseLeavesEveryBaseUnconnectedButTheCommandGetsItsAccess) {
  TestCommandOptions options;
  options.withoutDisplayBase = true;
  TestCommand* command = MakeCommand(false, options);
  ASSERT_NE(command->GetBasesAccess(), nullptr);
  ASSERT_NE(command->GetFacetsAccess(), nullptr);
  EXPECT_EQ(command->GetBasesAccess()->GetDisplayBase(), nullptr);
  EXPECT_EQ(command->GetFeatureBase()->GetBasesAccess(), nullptr);
  EXPECT_EQ(command->GetPanelBase()->GetStateCommand(), nullptr);
  // The state command still has the bases access: the settings were looked up.
  ASSERT_NE(command->GetLoadedSettings(), nullptr);
  command->Release();
}

// Unlike a command, a sub-command connects the bases it has and skips the missing one.
TEST_F(BLXCommandBaseTest, ASubCommandWithAMissingBaseConnectsTheOthers) {
  TestCommand* command = MakeCommand(false);
  auto* sub = new TestSubCommand(command, 3, false);
  sub->Configure();
  EXPECT_EQ(sub->GetDisplayBase(), nullptr);
  EXPECT_EQ(sub->GetPanelBase()->GetStateCommand(), static_cast<BLXIStateCommandAccess*>(command));
  EXPECT_EQ(sub->GetDashboardBase()->GetFacetsAccess(), sub->GetFacetsAccess());
  // The call takes the pointer by reference and clears it, so the sub-command must not be used or
  // deleted through this variable afterwards.
  command->GetSubCommandHandler()->AttachSubCommand(sub);
  EXPECT_EQ(sub, nullptr);  // handed over
  command->Release();
}

TEST_F(BLXCommandBaseTest, WithoutSubCommandsTheChecksRunOnlyTheCommandsOwn) {
  TestCommand* command = MakeCommand(false);
  // Take returns the recorded lines and empties the trace. Calling it here drops what construction
  // recorded, so the comparison below sees the two checks only.
  BLXUITrace::Take();
  command->CheckObjectInEditionModeWithSubCmds();
  command->CheckObjectInCreationModeWithSubCmds();
  EXPECT_EQ(BLXUITrace::Take(),
            (std::vector<std::string>{"Command.CheckObjectInEditionMode", "Command.CheckObjectInCreationMode"}));
  // Without a handler at all, the same.
  delete command->GetSubCommandHandler();
  command->GetSubCommandHandler() = nullptr;
  command->CheckObjectInEditionModeWithSubCmds();
  EXPECT_EQ(BLXUITrace::Take(), (std::vector<std::string>{"Command.CheckObjectInEditionMode"}));
  command->Release();
}

TEST_F(BLXCommandBaseTest, AccessorsAnswerNullWithoutTheirBase) {
  TestCommand* command = MakeCommand(false);
  EXPECT_EQ(command->GetManips(), nullptr);  // no manipulators created yet
  delete command->GetManipulatorBase();
  command->GetManipulatorBase() = nullptr;
  delete command->GetPanelBase();
  command->GetPanelBase() = nullptr;
  EXPECT_EQ(command->GetManips(), nullptr);
  BLXSubPanel panel(nullptr, "Loose");
  command->SetPanel(&panel);  // no panel base: nothing happens
  EXPECT_EQ(command->GetPanel(), nullptr);
  auto* sub = new TestSubCommand(command, 1);
  sub->SetPanel(&panel);
  EXPECT_EQ(sub->GetPanel(), &panel);
  EXPECT_EQ(sub->GetManips(), nullptr);
  sub->SetUseAnotherMyFeature(true);
  sub->SetForceManipulatorUpdate(true);
  sub->SetAnotherMyFeature(feature_);
  EXPECT_TRUE(sub->GetUseAnotherMyFeature());
  EXPECT_TRUE(sub->GetForceManipulatorUpdate());
  EXPECT_EQ(sub->GetAnotherMyFeature().get(), feature_);
  // This sub-command was never attached to a handler, so the test deletes it, and does so while
  // the panel on the stack, whose address it holds, still exists.
  delete sub;
  command->Release();
}

BLXCommandBase* CreateBaseTestCommand(BLXCommandDefinition* definition) {
  TestCommandOptions options;
  options.configure = false;
  return new TestCommand(definition, options);
}

TEST_F(BLXCommandBaseTest, ARegisteredCreatorGetsTheDefinitionTheHeaderCarries) {
  // The order matters: a null creator is refused without taking the name, the first real creator
  // gets it, and a second registration under the same name is refused.
  EXPECT_FALSE(BLXRegisterCommandCreator("BLXUITestBaseCmd", nullptr));
  EXPECT_TRUE(BLXRegisterCommandCreator("BLXUITestBaseCmd", CreateBaseTestCommand));
  EXPECT_FALSE(BLXRegisterCommandCreator("BLXUITestBaseCmd", CreateBaseTestCommand));
  DRXCommandCreator creator = DRXFindCommandCreator("BLXUITestBaseCmd");
  ASSERT_TRUE(creator);
  definition_ = DRXAdopt(new TestDefinition());
  bool predefined = true;
  int type = 0, option = 0;
  void* data = nullptr;
  // The data pointer filled in here is what the creator receives, and the new command must end up
  // with the very same definition. Null data gives no command at all, which matters because the
  // command's constructor stops the process on a null definition.
  definition_->GetHeaderCreationInfo(predefined, type, data, option);
  auto command = DRXAdopt(creator(data));
  ASSERT_TRUE(command);
  EXPECT_EQ(static_cast<BLXStateCommand*>(command.get())->GetCommandDefinition(), definition_.get());
  EXPECT_EQ(creator(nullptr), nullptr);
}

}  // namespace
}  // namespace blx_uitest
