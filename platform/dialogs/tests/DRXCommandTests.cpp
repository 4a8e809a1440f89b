// The command engine: event and notification callbacks, the command stack
// with exclusive and shared commands, delayed destruction and model undo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DRXCommand.h"

namespace {

// A command that records its life-cycle events into a shared log.
class EngineLogCommand : public DRXCommand {
 public:
  EngineLogCommand(const char* name, std::vector<std::string>* log, bool shared = false)
      : DRXCommand(name, shared ? DRXCmdParallelBit : 0), log_(log) {}
  // The destructor writes to the log too, so the log must outlive the command, even one the engine
  // destroys later.
  ~EngineLogCommand() override { log_->push_back(std::string(GetName().c_str()) + ".Destroyed"); }
  int Activate(DRXCommand*, DRXNotification* n) override {
    // The notification's type is appended only for a DRXStateActivateNotification, so a log entry
    // tells a plain "Activate" from an "Activate1".
    auto* a =
        n && n->IsAKindOf("DRXStateActivateNotification") ? static_cast<DRXStateActivateNotification*>(n) : nullptr;
    log_->push_back(std::string(GetName().c_str()) + ".Activate" + (a ? std::to_string(a->GetType()) : ""));
    return 0;
  }
  int Desactivate(DRXCommand*, DRXNotification*) override {
    log_->push_back(std::string(GetName().c_str()) + ".Desactivate");
    return 0;
  }
  int Cancel(DRXCommand*, DRXNotification*) override {
    log_->push_back(std::string(GetName().c_str()) + ".Cancel");
    return 0;
  }

 private:
  std::vector<std::string>* log_;
};

class DRXCommandEngineTest : public ::testing::Test {
 protected:
  // TearDown runs before the fixture's members are destroyed, so log_ is still there for a command
  // that goes away during the reset.
  void TearDown() override { DRXCommandEngine::Reset(); }
  std::vector<std::string> log_;
};

TEST_F(DRXCommandEngineTest, AnExclusiveCommandCancelsTheRunningOne) {
  DRXCommandEngine::StartCommand(new EngineLogCommand("A", &log_));
  DRXCommandEngine::StartCommand(new EngineLogCommand("B", &log_));
  EXPECT_EQ(DRXCommandEngine::GetStackSize(), 1);
  EXPECT_EQ(DRXCommandEngine::GetRunningCommand()->GetName(), "B");
  // A has left the stack but is destroyed only at this idle step, which is why "A.Destroyed" comes
  // after "B.Activate" in the expected log.
  DRXCommandEngine::Idle();
  EXPECT_EQ(log_, (std::vector<std::string>{"A.Activate", "A.Cancel", "B.Activate", "A.Destroyed"}));
}

TEST_F(DRXCommandEngineTest, ASharedCommandDeactivatesTheRunningOneAndReactivatesItAtItsEnd) {
  DRXCommandEngine::StartCommand(new EngineLogCommand("A", &log_));
  auto* b = new EngineLogCommand("B", &log_, true);
  DRXCommandEngine::StartCommand(b);
  EXPECT_EQ(DRXCommandEngine::GetStackSize(), 2);
  DRXCommandEngine::EndCommand(b);
  // Reading b after EndCommand relies on the delayed destruction: b is only marked here, and Idle
  // then destroys it, so this check must stay before that call.
  EXPECT_TRUE(b->IsDestructionRequested());
  DRXCommandEngine::Idle();
  // A's second activation carries type 1, which sets a return to the top of the stack apart from
  // its first start.
  EXPECT_EQ(log_,
            (std::vector<std::string>{"A.Activate", "A.Desactivate", "B.Activate", "A.Activate1", "B.Destroyed"}));
}

TEST_F(DRXCommandEngineTest, NotificationsReachTheRecipientsCallbacksOfThatClassFromThatSender) {
  auto a = DRXAdopt(new EngineLogCommand("A", &log_));
  auto b = DRXAdopt(new EngineLogCommand("B", &log_));
  std::vector<std::string> heard;
  // The data pointer comes back to the callback unchanged: the "!" given here is joined to the
  // sender's name, which makes the expected "A!".
  const int id = a->AddAnalyseNotificationCB(
      a.get(), "DRXStateActivateNotification",
      [&](DRXCommand* sender, DRXNotification*, void* data) {
        heard.push_back(std::string(sender->GetName().c_str()) + static_cast<const char*>(data));
      },
      const_cast<char*>("!"));
  ASSERT_GT(id, 0);
  auto n = DRXAdopt(new DRXStateActivateNotification(1));
  auto plain = DRXAdopt(new DRXNotification());
  // SendNotification answers how many callbacks it reached, so the 0 answers that follow show that
  // both class and sender must match.
  EXPECT_EQ(a->SendNotification(a.get(), n.get()), 1);
  EXPECT_EQ(a->SendNotification(a.get(), plain.get()), 0);  // another class
  EXPECT_EQ(b->SendNotification(a.get(), n.get()), 0);      // another sender
  EXPECT_EQ(heard, (std::vector<std::string>{"A!"}));
  EXPECT_TRUE(a->RemoveAnalyseNotificationCB(id));
  // An id is good for one removal; the second attempt answers false.
  EXPECT_FALSE(a->RemoveAnalyseNotificationCB(id));
  EXPECT_EQ(a->SendNotification(a.get(), n.get()), 0);
  // A null class name is refused with id 0, hence the check above that a valid id is greater than
  // 0.
  EXPECT_EQ(a->AddAnalyseNotificationCB(
                a.get(), nullptr, [](DRXCommand*, DRXNotification*, void*) {}, nullptr),
            0);
}

TEST_F(DRXCommandEngineTest, ADestroyedSubscriberHearsNothingMore) {
  auto publisher = DRXAdopt(new DRXBaseUnknown());
  int heard = 0;
  auto* subscriber = new DRXEventSubscriber();
  const int id = subscriber->AddCallback(
      publisher.get(), "Changed", [&](const char*, DRXBaseUnknown*, DRXNotification*, void*, int) { ++heard; },
      nullptr);
  ASSERT_GT(id, 0);
  EXPECT_EQ(DRXEventSubscriber::Publish(publisher.get(), "Changed", nullptr), 1);
  EXPECT_EQ(DRXEventSubscriber::Publish(publisher.get(), "Other", nullptr), 0);
  // Removal needs the publisher as well as the id. This one fails and leaves the callback in
  // place, so it is the subscriber's release that silences it.
  EXPECT_FALSE(subscriber->RemoveCallback(nullptr, id));
  // The subscriber is held by a plain pointer with one reference, so this release destroys it, and
  // its callbacks must go with it. The final count of 0 checks that nothing is left registered.
  subscriber->Release();
  EXPECT_EQ(DRXEventSubscriber::Publish(publisher.get(), "Changed", nullptr), 0);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(DRXEventSubscriber::CountAllCallbacks(), 0);
}

TEST_F(DRXCommandEngineTest, ACallbackMayRemoveALaterOneOfTheSameEvent) {
  auto publisher = DRXAdopt(new DRXBaseUnknown());
  auto subscriber = DRXAdopt(new DRXEventSubscriber());
  // Both ids are declared before the lambdas because the first callback captures `later` by
  // reference: its value is known only once the second AddCallback returns, and it is read during
  // Publish.
  int second = 0, later = 0;
  second = subscriber->AddCallback(
      publisher.get(), "E",
      [&](const char*, DRXBaseUnknown* p, DRXNotification*, void*, int) { subscriber->RemoveCallback(p, later); },
      nullptr);
  later = subscriber->AddCallback(
      publisher.get(), "E", [&](const char*, DRXBaseUnknown*, DRXNotification*, void*, int) { ADD_FAILURE(); },
      nullptr);
  // Only the first callback counts. The second is removed while the event is being delivered and
  // would report a failure if it were still called.
  EXPECT_EQ(DRXEventSubscriber::Publish(publisher.get(), "E", nullptr), 1);
  EXPECT_GT(second, 0);
}

// A model that is one number.
class EngineNumberModel : public DRXIModelUndo {
 public:
  std::shared_ptr<void> Capture() override { return std::make_shared<int>(value); }
  // The cast back to int is valid only for a state made by Capture, which stores a copy of the
  // number, so later changes to value don't alter it.
  bool Restore(const std::shared_ptr<void>& s) override {
    value = *static_cast<int*>(s.get());
    return true;
  }
  int value = 0;
};

TEST_F(DRXCommandEngineTest, UndoRestoresTheModelThenCallsTheUndoMethodAndRedoLikewise) {
  EngineNumberModel model;
  DRXCommandEngine::SetModelUndo(&model);
  auto command = DRXAdopt(new EngineLogCommand("A", &log_));
  std::vector<std::string> calls;
  // The state before must be captured ahead of the write: the transaction then holds 0 as its
  // model before and 5 as its model after.
  auto before = model.Capture();
  model.value = 5;
  // Each lambda logs the model's value at the time it runs, so "undo@0" and "redo@5" prove that
  // the model is restored before the method is called.
  DRXCommandEngine::PushTransaction(
      command.get(), before, model.Capture(),
      [&] { return calls.push_back("undo@" + std::to_string(model.value)), true; },
      [&] { return calls.push_back("redo@" + std::to_string(model.value)), true; });
  EXPECT_TRUE(DRXCommandEngine::Undo());
  EXPECT_EQ(model.value, 0);
  // The only transaction is already undone, so a second undo answers false and the redo below is
  // still available.
  EXPECT_FALSE(DRXCommandEngine::Undo());
  EXPECT_TRUE(DRXCommandEngine::Redo());
  EXPECT_EQ(model.value, 5);
  EXPECT_EQ(calls, (std::vector<std::string>{"undo@0", "redo@5"}));
  // Once the command is gone its methods are dropped; the model still goes back.
  command = nullptr;
  EXPECT_TRUE(DRXCommandEngine::Undo());
  EXPECT_EQ(model.value, 0);
  // Still the two calls from before: this last undo put the model back to 0 without running the
  // undo method of the destroyed command.
  EXPECT_EQ(calls.size(), 2u);
}

// The creator's untyped argument is read as a C string and becomes the command's name, which is
// how "Made" reaches GetName below.
DRXCommand* EngineCreateTestCommand(void* data) {
  return new DRXCommand(static_cast<const char*>(data));
}

TEST_F(DRXCommandEngineTest, CreatorsAreRegisteredOncePerClassName) {
  EXPECT_TRUE(DRXRegisterCommandCreator("DRXEngineTestCmd", EngineCreateTestCommand));
  // The first registration of a name stands and a repeat is refused, even with the same function.
  EXPECT_FALSE(DRXRegisterCommandCreator("DRXEngineTestCmd", EngineCreateTestCommand));
  EXPECT_FALSE(DRXRegisterCommandCreator(nullptr, EngineCreateTestCommand));
  EXPECT_FALSE(DRXRegisterCommandCreator("DRXEngineOtherCmd", nullptr));
  DRXCommandCreator found = DRXFindCommandCreator("DRXEngineTestCmd");
  ASSERT_TRUE(found);
  auto made = DRXAdopt(found(const_cast<char*>("Made")));
  EXPECT_EQ(made->GetName(), "Made");
  // The refused registration with a null creator left no entry behind under its name.
  EXPECT_FALSE(DRXFindCommandCreator("DRXEngineOtherCmd"));
  EXPECT_FALSE(DRXFindCommandCreator(nullptr));
  // A library that no module of the dictionary is: nothing is created.
  std::string why;
  EXPECT_EQ(DRXCreateCommandByName("DRXNoSuchCommandLibrary", "DRXEngineTestCmd", nullptr, &why), nullptr);
  // The message must name the library asked for, so that a failed creation can be traced to it.
  // The string is optional, as the next call shows by leaving it out.
  EXPECT_NE(why.find("DRXNoSuchCommandLibrary"), std::string::npos);
  EXPECT_EQ(DRXCreateCommandByName(nullptr, "DRXEngineTestCmd", nullptr), nullptr);
}

}  // namespace
