// The patch generator's hand-over of its result object: stored in the
// database of its set's controller under a new or a given key, a given key
// that is not taken over deleted with (or without) its item, the reports of
// failed stores and removals, no key left alive; refused parameters; copies
// share the set.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgBezierSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncGenerate.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTestDatabase.h"

namespace {

int hand_over_key_id(const KorDbItemKey* key) {
  const auto* own = dynamic_cast<const KorDMTestDbKey*>(key);
  return own ? own->id() : -1;
}

// A dome to modify, a database behind the session and the set that takes
// the result; the generator attached to the modifier.
struct HandOverScene {
  HandOverScene() {
    KorCgEntity* dome = basics_test_dome(1.0);
    objects.add_object(new KorDMObject(dome, nullptr), true, false);
    objects.attach_to_modifier(&modifier, 1);
    modifier.attach_static_function(&generate);
    generate.set_parameter(&results, 1, 2, false, 1, 0.01, 0.0);
  }
  // An automatic patch, finished: the generator then holds a result object.
  bool make_result() {
    KorCgEntity* patch = nullptr;
    if (!generate.generate_auto_patch(nullptr, patch)) return false;
    if (generate.post_process(patch)) return true;
    delete patch;
    return false;
  }
  // The result object belongs to the set that post_process put it in.
  void drop(KorDMObject* object) {
    if (object && results.is_member(object))
      results.remove_object(object, false, false);
    else
      delete object;
  }
  // An item of another entity already in the database, protected when
  // asked; its id.
  int add_old_item(bool protect) {
    std::unique_ptr<KorCgEntity> old(basics_test_curve());
    KorDbItemKey* item = nullptr;
    if (!db.add_item(*old, item, nullptr).ok()) return -1;
    const int id = hand_over_key_id(item);
    if (protect) db.set_protected(item, true);
    delete item;
    return id;
  }
  KorDMTestDatabase db;
  KorDMControl control{&db, nullptr, nullptr, nullptr};
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObjectSet results{&control, 2, 1};
  KorDMFuncGenerate generate;
};

}  // namespace

TEST(KorDMFuncGenerateHandOver, TheResultIsStoredUnderANewOrTheGivenKey) {
  const int keys_before = KorDMTestDbKey::live;
  struct Case {
    const char* name;
    bool given_key;  // the key of an item already in the database
  };
  for (const Case& c : {Case{"new key", false}, Case{"given key", true}}) {
    SCOPED_TRACE(c.name);
    {
      KorAssertionRecorder recorder;
      HandOverScene scene;
      const int item_id = scene.add_old_item(false);
      ASSERT_GE(item_id, 0);
      ASSERT_TRUE(scene.make_result());
      KorDMObject* object =
          scene.generate.get_new_object(true, c.given_key ? KorDMTestDatabase::key_of(item_id) : nullptr);
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(scene.generate.get_result_object(), nullptr);
      EXPECT_EQ(object->get_db_obj(), &scene.db);
      const int id = hand_over_key_id(object->get_db_item_key(true));
      ASSERT_TRUE(scene.db.has_item(id));
      EXPECT_EQ(id == item_id, c.given_key);
      EXPECT_EQ(scene.db.n_items(), c.given_key ? 1 : 2);
      // The item holds the patch: its corners are the object's.
      const auto* stored = dynamic_cast<const KorCgBezierSurface*>(scene.db.item_entity(id));
      const auto* held = dynamic_cast<const KorCgBezierSurface*>(object->get_working_entity());
      ASSERT_NE(stored, nullptr);
      ASSERT_NE(held, nullptr);
      for (double u : {0.0, 1.0})
        for (double v : {0.0, 1.0}) {
          Kor3dPoint a, b;
          stored->evaluate(KorUVPar(u, v), &a);
          held->evaluate(KorUVPar(u, v), &b);
          EXPECT_EQ(a.distance(b), 0.0);
        }
      EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
      EXPECT_EQ(scene.generate.get_new_object(true, nullptr), nullptr);
      scene.drop(object);
    }
    EXPECT_EQ(KorDMTestDbKey::live, keys_before);
  }
}

TEST(KorDMFuncGenerateHandOver, KeysNotTakenOverAreDeletedAndFailuresReported) {
  const int keys_before = KorDMTestDbKey::live;
  using Reports = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* name;
    bool result;       // a result object is waiting
    bool key;          // the key of the item is given
    bool store;        // store_in_database
    bool protect;      // the key's item is protected
    bool fail_store;   // the database refuses new items
    bool object_back;  // an object is handed over
    bool item_kept;    // the key's item is still there afterwards
    Reports reports;
  };
  const std::vector<Case> cases = {
      {"not stored: the key is dropped, its item kept", true, true, false, false, false, true, true, {}},
      {"no result: the key's item is deleted",
       false,
       true,
       true,
       false,
       false,
       false,
       false,
       {{"kordmfuncgenerate", 974}}},
      {"no result, protected item",
       false,
       true,
       true,
       true,
       false,
       false,
       true,
       {{"kordmfuncgenerate", 965}, {"kordmfuncgenerate", 974}}},
      {"the store fails: handed over all the same", true, false, true, false, true, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      KorAssertionRecorder recorder;
      HandOverScene scene;
      const int item_id = scene.add_old_item(c.protect);
      ASSERT_GE(item_id, 0);
      if (c.result) {
        ASSERT_TRUE(scene.make_result());
      }
      scene.db.set_failure(KorDMTestDatabase::AddItem, c.fail_store);
      recorder.clear();
      KorDMObject* object =
          scene.generate.get_new_object(c.store, c.key ? KorDMTestDatabase::key_of(item_id) : nullptr);
      EXPECT_EQ(object != nullptr, c.object_back);
      EXPECT_EQ(scene.db.has_item(item_id), c.item_kept);
      EXPECT_EQ(scene.generate.get_result_object(), nullptr);
      if (c.fail_store) {
        // (the object's own store reports its failure too)
        EXPECT_TRUE(recorder.contains("kordmfuncgenerate", 974));
        EXPECT_EQ(scene.db.n_items(), 1);
      } else {
        EXPECT_EQ(recorder.stems_and_lines(), c.reports);
      }
      if (object && !c.store) {
        EXPECT_EQ(object->get_db_obj(), nullptr);
      }
      scene.drop(object);
      scene.db.set_failure(KorDMTestDatabase::AddItem, false);
    }
    EXPECT_EQ(KorDMTestDbKey::live, keys_before);
  }
}

TEST(KorDMFuncGenerateHandOver, RefusedParametersKeepThePreviousOnesAndCopiesShareTheSet) {
  KorAssertionRecorder recorder;
  KorDMObjectSet set;
  KorDMFuncGenerate generate;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  generate.set_parameter(&set, 2, 5, true, 3, nan, 0.0);
  generate.set_parameter(&set, 2, 5, true, 3, 0.1, inf);
  EXPECT_FALSE(generate.has_parameters());
  EXPECT_EQ(recorder.stems_and_lines(),
            (std::vector<std::pair<std::string, int>>{{"kordmfuncgenerate", 160}, {"kordmfuncgenerate", 160}}));

  generate.set_parameter(&set, 2, 5, true, 3, 0.1, 0.25);
  generate.set_parameter(nullptr, 1, 2, false, 1, -nan, 0.0);
  const KorDMFuncGenerate copy(generate);
  KorDMFuncGenerate assigned;
  assigned = generate;
  for (const KorDMFuncGenerate* g : std::vector<const KorDMFuncGenerate*>{&generate, &copy, &assigned}) {
    EXPECT_TRUE(g->has_parameters());
    EXPECT_EQ(g->get_object_set(), &set);
    EXPECT_EQ(g->get_rep_type(), 2);
    EXPECT_EQ(g->get_order(), 5);
    EXPECT_TRUE(g->get_use_relative_tolerance());
    EXPECT_EQ(g->get_relative_tolerance(), 3);
    EXPECT_EQ(g->get_tolerance(), 0.1);
    EXPECT_EQ(g->get_smoothing_factor(), 0.25);
  }
}

TEST(KorDMFuncGenerateHandOver, StaticStepsRunWhileAResultWaitsInAnAttachedSet) {
  using Reports = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* name;
    KorDM::ObjectType attach;  // 0: the result set is not attached
    bool ok;
    bool references;
    Reports reports;
  };
  const std::vector<Case> cases = {
      {"objects", 1, true, false, {}},
      {"references", 2, true, true, {}},
      {"not attached", 0, false, false, {{"kordmobjectset_i", 129}, {"kordmfuncgenerate", 999}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    HandOverScene scene;
    if (c.attach != 0) {
      ASSERT_TRUE(scene.results.attach_to_modifier(&scene.modifier, c.attach));
    }
    ASSERT_TRUE(scene.make_result());
    recorder.clear();
    bool global = true, references = !c.references;
    EXPECT_EQ(scene.generate.init(global, references), c.ok);
    EXPECT_FALSE(global);
    EXPECT_EQ(references, c.references);
    EXPECT_EQ(recorder.stems_and_lines(), c.reports);
    EXPECT_TRUE(scene.generate.doit(references));
    EXPECT_TRUE(scene.generate.exit());
    // Handed over, the result is gone: the steps have nothing to run on.
    scene.drop(scene.generate.get_new_object(false, nullptr));
    EXPECT_FALSE(scene.generate.doit(references));
  }
}
