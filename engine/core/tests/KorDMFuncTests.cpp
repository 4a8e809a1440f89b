// The modelling-function base: the run protocol, the undo slots with their
// reports, accessors without a modifier and copies with records of their own.
#include "KorDMFunc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorDMModify.h"
#include "KorJournalRecorder.h"

namespace {

using FuncLines = std::vector<std::pair<std::string, int>>;

// A function whose steps answer as told and record their calls.
class ScriptedFunc : public KorDMFunc {
 public:
  // The three answers are fixed for the life of the object, so a test chooses in advance which
  // step refuses.
  ScriptedFunc(bool init_ok, bool doit_ok, bool exit_ok) : init_(init_ok), doit_(doit_ok), exit_(exit_ok) {}
  ScriptedFunc(const ScriptedFunc&) = default;
  // Sets run to false and references to true whatever it answers. The accepting rows of ApplyCase
  // still expect doit to follow, so a false run does not make apply skip it.
  bool init(bool& run, bool& references) override {
    run = false;
    references = true;
    calls.push_back("init");
    return init_;
  }
  // Records the flag it was handed, so the entry "doit references" proves that apply passes on the
  // value init wrote.
  bool doit(bool references) override {
    calls.push_back(references ? "doit references" : "doit");
    return doit_;
  }
  bool exit() override {
    calls.push_back("exit");
    return exit_;
  }
  using KorDMFunc::prepare_for_modification;
  std::vector<std::string> calls;

 private:
  bool init_, doit_, exit_;
};

// One run of apply: the answers the three steps are told to give, then the expected result and the
// exact calls in order.
struct ApplyCase {
  bool init, doit, exit;
  bool result;
  std::vector<std::string> calls;
};

}  // namespace

// A refusing step is itself recorded, but nothing after it is. In the third row doit answers
// false, so exit is missing from the calls although it would have answered true.
TEST(KorDMFunc, ApplyStopsAtTheFirstRefusingStep) {
  const ApplyCase cases[] = {
      {true, true, true, true, {"init", "doit references", "exit"}},
      {true, true, false, false, {"init", "doit references", "exit"}},
      {true, false, true, false, {"init", "doit references"}},
      {false, true, true, false, {"init"}},
  };
  for (const ApplyCase& c : cases) {
    ScriptedFunc function(c.init, c.doit, c.exit);
    EXPECT_EQ(function.apply(), c.result);
    EXPECT_EQ(function.calls, c.calls);
  }
}

// First the function stands alone and its accessors must cope without a modifier, then the same
// object is attached and the accessors must pass on what the modifier holds.
TEST(KorDMFunc, WithoutModifierAccessorsAnswerNeutrally) {
  ScriptedFunc function(true, true, true);
  EXPECT_EQ(function.get_glob_modeller(), nullptr);
  EXPECT_EQ(function.get_dbf(), nullptr);
  EXPECT_EQ(function.get_dbf_level(), 0);
  EXPECT_EQ(function.get_view(), nullptr);
  EXPECT_EQ(function.get_view_level(), 0);
  EXPECT_EQ(function.get_cache(), nullptr);
  EXPECT_FALSE(function.gm_is_active());
  function.draw();  // no journal: nothing to write into

  KorJournalRecorder journal;
  KorDMModify modifier(nullptr, &journal, nullptr, nullptr);
  modifier.set_debug_level(1);
  // Drops lines written during setup, so the comparison at the end sees only what comes after,
  // including anything attaching might write.
  journal.clear();
  modifier.attach_static_function(&function);
  EXPECT_EQ(function.get_modifier(), &modifier);
  EXPECT_EQ(function.get_glob_modeller(), &modifier.get_glob_modeller());
  // gm_is_active returns a reference, and the assignment goes through it into the modifier's own
  // flag, which the next line reads back.
  function.gm_is_active() = true;
  EXPECT_TRUE(modifier.gm_is_active());
  function.draw();
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"in: KorDMFunc::draw"}));
}

TEST(KorDMFunc, UndoSlotsFollowTheDataSetAndReport) {
  KorAssertionRecorder recorder;
  KorCMCache cache;
  ScriptedFunc function(true, true, true);
  // The function is not handed this cache, yet the deletion is recorded under step 2 and the
  // cache's undo reaches it. Code 1 therefore means the state before the deletion.
  ASSERT_TRUE(cache.open_step(2));
  function.delete_object();
  ASSERT_TRUE(cache.close_step());
  EXPECT_FALSE(function.is_valid());
  EXPECT_TRUE(recorder.empty());
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_TRUE(function.is_valid());
  // Here the function is moved directly instead of through the cache. Code 2 finds the deletion
  // record again, so it becomes invalid once more.
  EXPECT_TRUE(function.undo_redo(2));
  EXPECT_FALSE(function.is_valid());
  // Deleting an invalid function reports and still goes through.
  function.delete_object();
  // The list is compared as a whole, so exactly one report is expected. It names a source line,
  // which has to be updated here when code above it in that source moves.
  EXPECT_EQ(recorder.stems_and_lines(), (FuncLines{{"kordmfunc", 83}}));
}

TEST(KorDMFunc, UndoToACodeWithoutRecordLeavesNoCurrentRecord) {
  ScriptedFunc function(true, true, true);
  EXPECT_FALSE(function.undo_redo(-1));  // no record at or below a negative code
  EXPECT_EQ(function.current_data(), nullptr);
  EXPECT_FALSE(function.is_valid());
  // With no current record left, nothing holds the object back from being physically deleted.
  EXPECT_TRUE(function.is_physically_deletable());
}

TEST(KorDMFunc, ACopyHasARecordOfItsOwn) {
  KorAssertionRecorder recorder;
  ScriptedFunc source(true, true, true);
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  source.attach_modifier(&modifier);
  // The copy takes over the modifier but gets its own record. If both shared one, deleting the
  // copy below would also make the source invalid.
  ScriptedFunc copy(source);
  EXPECT_EQ(copy.get_modifier(), &modifier);
  EXPECT_NE(copy.current_data(), source.current_data());
  copy.delete_object();
  EXPECT_FALSE(copy.is_valid());
  EXPECT_TRUE(source.is_valid());
  EXPECT_TRUE(recorder.empty());
}
