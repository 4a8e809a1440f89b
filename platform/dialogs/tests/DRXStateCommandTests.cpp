// State commands: conditions (type 5), actions, agents and transitions with
// undo and redo, Apply and OK as transactions, the update state and cleaning
// before destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DRXStateCommand.h"

namespace {

// Checks state commands by logging: this command's overrides append a word for each call, and the
// tests compare the whole log, so order counts as much as content. Some tests drive a command on
// the stack directly. Others create it with new and start it in the static DRXCommandEngine, which
// keeps the stack and the undo list and destroys ended commands when Idle runs.
class StateTestCommand : public DRXStateCommand {
 public:
  // The log is borrowed, not owned, and must outlive the command, including a command the engine
  // destroys later.
  explicit StateTestCommand(std::vector<std::string>* log)
      : DRXStateCommand("StateTest", 0, 0, 1, nullptr, 2), log_(log) {}
  // The comma operator logs first and then yields the result, so a refused Apply still leaves an
  // entry.
  bool ApplyAction(void*) override { return log_->push_back("Apply"), applies; }
  bool OkAction(void*) override { return log_->push_back("Ok"), true; }
  bool CancelAction(void*) override { return log_->push_back("CancelAction"), true; }
  int Cancel(DRXCommand*, DRXNotification*) override { return log_->push_back("Cancel"), 0; }
  void CleanCommand() override {
    log_->push_back("Clean");
    DRXStateCommand::CleanCommand();
  }
  // The two state numbers are written without a separator: a change from state 0 to state 1 logs
  // Changed01.
  int StateChanged(unsigned from, unsigned to) override {
    log_->push_back("Changed" + std::to_string(from) + std::to_string(to));
    return 0;
  }
  int StateChangedUndone(unsigned from, unsigned to) override {
    log_->push_back("Undone" + std::to_string(from) + std::to_string(to));
    return 0;
  }
  bool applies = true;

 private:
  std::vector<std::string>* log_;
};

class DRXStateCommandTest : public ::testing::Test {
 protected:
  // The engine is static, so commands left on its stack would reach the next test. TearDown runs
  // before log_ is destroyed, so commands cleaned here can still write to it.
  void TearDown() override { DRXCommandEngine::Reset(); }
  std::vector<std::string> log_;
};

TEST_F(DRXStateCommandTest, ModeOneOnlyWithoutSpecObject) {
  auto spec = DRXAdopt(new DRXBaseUnknown());
  DRXStateCommand creating("C", 0, 0, 1, nullptr, 2), editing("E", 0, 0, 0, spec, 2);
  EXPECT_EQ(creating.GetMode(), 1);
  EXPECT_EQ(editing.GetMode(), 0);
  EXPECT_EQ(editing.GiveMyFeature().get(), spec.get());
  EXPECT_EQ(creating.SetMyFeature(spec), 0);
  // A null feature is refused with -1, while a real one answers 0.
  EXPECT_EQ(creating.SetMyFeature(nullptr), -1);
}

TEST(DRXStateCondition, TypeFiveIsTheConjunctionAndHoldsBothReferences) {
  bool a = true, b = false;
  // The lambdas capture a and b by reference, so changing a variable later changes what the
  // condition answers.
  auto* first = new DRXStateCondition(nullptr, [&](void*) { return a; });
  auto* second = new DRXStateCondition(nullptr, [&](void*) { return b; });
  auto* both = new DRXStateCondition(5, first, second);
  // One reference is the creation reference, the other is held by the combined condition. After
  // the two releases below, only that one keeps them alive.
  EXPECT_EQ(first->GetRefCount(), 2u);
  first->Release();
  second->Release();
  EXPECT_FALSE(both->Evaluate());
  b = true;
  EXPECT_TRUE(both->Evaluate());
  a = false;
  EXPECT_FALSE(both->Evaluate());
  both->Release();  // lets go of both; the sanitizer sees no leak
}

TEST_F(DRXStateCommandTest, AnAgentValueTakesTheFirstTransitionWhoseConditionHoldsAndUndoesIt) {
  StateTestCommand command(&log_);
  DRXDialogState* start = command.AddDialogState("Start");
  DRXDialogState* next = command.AddDialogState("Next");
  auto agent = DRXAdopt(new DRXDialogAgent("Pick"));
  // The value arrives as void*, and the cast relies on callers passing a DRXBaseUnknown pointer.
  // Only notifications pass the filter.
  agent->SetFilter(
      [](DRXDialogAgent*, void* v) { return static_cast<DRXBaseUnknown*>(v)->IsAKindOf("DRXNotification"); });
  start->AddDialogAgent(agent.get());
  auto never = DRXAdopt(new DRXStateCondition(&command, [](void*) { return false; }));
  auto action = DRXAdopt(command.Action([&](void*) { return log_.push_back("do"), true; },
                                        [&](void*) { return log_.push_back("undo"), true; }, nullptr));
  // This transition is added first, so reaching Next shows that a failing condition makes the
  // search go on to the following transition.
  command.AddTransition(start, start, agent.get(), never.get(), nullptr);
  // A null condition does not block the transition.
  command.AddTransition(start, next, agent.get(), nullptr, action.get());
  auto refused = DRXAdopt(new DRXBaseUnknown());
  // The filter refuses a plain object, and an agent name that does not exist is refused too;
  // neither leaves a trace in the log.
  EXPECT_FALSE(command.GiveValue("Pick", refused.get()));
  EXPECT_FALSE(command.GiveValue("Unknown", refused.get()));
  auto value = DRXAdopt(new DRXNotification());
  EXPECT_TRUE(command.GiveValue("Pick", value.get()));
  EXPECT_EQ(command.GetCurrentState(), next);
  EXPECT_TRUE(command.UndoStateChange());
  EXPECT_EQ(command.GetCurrentState(), start);
  // Only one change was made, so nothing is left to undo.
  EXPECT_FALSE(command.UndoStateChange());
  // The action runs before the state notification in both directions: do, then Changed01; undo,
  // then Undone01.
  EXPECT_EQ(log_, (std::vector<std::string>{"do", "Changed01", "undo", "Undone01"}));
}

TEST_F(DRXStateCommandTest, ApplyIsATransactionWithTheApplyActionsMethods) {
  auto* command = new StateTestCommand(&log_);
  DRXCommandEngine::StartCommand(command);
  auto action = DRXAdopt(command->Action());
  action->SetUndoMethod([&](void*) { return log_.push_back("UndoApply"), true; });
  action->SetRedoMethod([&](void*) { return log_.push_back("RedoApply"), true; });
  command->SetApplyAction(action.get());
  EXPECT_TRUE(command->PressApply());
  command->applies = false;
  EXPECT_FALSE(command->PressApply());  // a failed apply is no transaction
  // Apply was logged twice, but only the successful one was recorded.
  EXPECT_EQ(DRXCommandEngine::GetUndoCount(), 1);
  EXPECT_TRUE(DRXCommandEngine::Undo());
  EXPECT_TRUE(DRXCommandEngine::Redo());
  // Redo runs the redo method and does not call ApplyAction again, so Apply appears only for the
  // two presses.
  EXPECT_EQ(log_, (std::vector<std::string>{"Apply", "Apply", "UndoApply", "RedoApply"}));
}

TEST_F(DRXStateCommandTest, OkEndsTheCommandUnlessTheUpdateStateConditionHolds) {
  auto* ending = new StateTestCommand(&log_);
  DRXCommandEngine::StartCommand(ending);
  ending->PreBuildGraph();
  EXPECT_TRUE(ending->PressOK());
  // The command leaves the stack at once but still exists; Clean is logged only when Idle runs.
  EXPECT_EQ(DRXCommandEngine::GetStackSize(), 0);
  DRXCommandEngine::Idle();  // cleaned, then destroyed
  EXPECT_EQ(log_, (std::vector<std::string>{"Ok", "Clean"}));

  auto* waiting = new StateTestCommand(&log_);
  DRXCommandEngine::StartCommand(waiting);
  waiting->PreBuildGraph();
  // A condition that holds keeps the command open after OK, so it moves to the update state and
  // remains on the stack.
  auto condition = DRXAdopt(new DRXStateCondition(waiting, [](void*) { return true; }));
  waiting->GetUpdateState()->SetCondition(condition.get());
  waiting->PressOK();
  EXPECT_TRUE(waiting->IsWaitingInUpdateState());
  EXPECT_EQ(waiting->GetCurrentState(), waiting->GetUpdateState());
  EXPECT_EQ(DRXCommandEngine::GetStackSize(), 1);
}

TEST_F(DRXStateCommandTest, CancelRunsTheActionThenTheEventAndEndsTheCommand) {
  auto* command = new StateTestCommand(&log_);
  DRXCommandEngine::StartCommand(command);
  command->PressCancel();
  DRXCommandEngine::Idle();
  // Cancel follows CancelAction immediately, while Clean waits for Idle.
  EXPECT_EQ(log_, (std::vector<std::string>{"CancelAction", "Cancel", "Clean"}));
}

}  // namespace
