// Global-modification function: the feature-design list, init by mode, the
// swap of targets in doit and exit, the coordinate-system move and undo of
// the mode.
#include <gtest/gtest.h>

#include "GlobalModellingTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorDMControl.h"
#include "KorDMFuncGlobMod.h"
#include "KorDMModify.h"
#include "KorDMObjectSet.h"

namespace {

// A session with one modifier and its two sets; the sets own the objects.
struct GlobModSession {
  // Declared first because members initialise in declaration order and the initialiser of modifier
  // already calls control.
  KorDMControl control;
  KorDMModify* modifier = control.create_modifier(5);
  KorDMObjectSet* sets[2] = {nullptr, nullptr};
  // Builds one set for type 1 and one for type 2. The tests below treat type 2 as the reference
  // set, which must be empty for a coordinate-system move to start.
  GlobModSession() {
    for (int type = 1; type <= 2; ++type) {
      auto* set = new KorDMObjectSet(&control, 5, type);
      set->attach_to_modifier(modifier, type);
      sets[type - 1] = set;
      control.add_object_set(set);
    }
  }
  // The type must be 1 or 2, since type - 1 indexes sets directly. The returned pointer is
  // borrowed, so a test must not delete it.
  KorDMObject* add(KorCgEntity* entity, int type) {
    auto* object = new KorDMObject(entity, nullptr);
    sets[type - 1]->add_object(object, true, false);
    return object;
  }
};

Kor3dPoint gm_shifted(const KorCgCurve& curve, double t, const Kor3dVector& by) {
  return curve.position(t) + by;
}

}  // namespace

TEST(KorDMFuncGlobMod, FeatureDesignListAppendsReplacesAndRefuses) {
  GmObjects owner;
  KorDMObject* a = owner.add(gm_curve(0.0, 0.0));
  KorDMObject* b = owner.add(gm_curve(0.0, 1.0));
  KorDMFuncGlobMod function;
  struct Row {
    const char* name;
    int index;
    KorDMObject* object;
    bool with_target;
    bool accepted;
    std::size_t count_after;
  };
  // The rows run in order on one function, so each builds on the list left by the previous ones.
  // Index -1 puts a at 0; index 7 exceeds the count of 1, so b lands at 1; index 0 already holds
  // a, so just its target changes; index 1 belongs to b, so a is refused there. The count then
  // stays at 2.
  const Row rows[] = {
      {"append at -1", -1, a, true, true, 1},       {"append beyond the count", 7, b, true, true, 2},
      {"replace in range", 0, a, true, true, 2},    {"object listed under another index", 1, a, true, false, 2},
      {"null object", -1, nullptr, true, false, 2}, {"null target", -1, b, false, false, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const KorCgEntity* before = function.data()->entities.size() > 0 ? function.data()->entities[0] : nullptr;
    KorCgEntity* target = row.with_target ? gm_curve(0.0, 5.0) : nullptr;
    // Keeps the address for the later comparison, because the call sets target to null through its
    // reference parameter.
    const KorCgEntity* given = target;
    EXPECT_EQ(function.set_feature_design(row.index, row.object, target, Kor3dPoint(1, 2, 3), Kor3dPoint(4, 5, 6)),
              row.accepted);
    EXPECT_EQ(target, nullptr);  // taken over or deleted (LeakSanitizer checks the latter)
    EXPECT_EQ(function.data()->objects.size(), row.count_after);
    EXPECT_EQ(function.data()->entities.size(), row.count_after);
    EXPECT_EQ(function.data()->points.size(), 2 * row.count_after);
    if (row.accepted && row.index == 0) {
      // The new curve was allocated while the old target was still in the list, so the two
      // addresses cannot coincide by reuse of freed memory.
      EXPECT_NE(function.data()->entities[0], before);
      EXPECT_EQ(function.data()->entities[0], given);
    }
  }
  EXPECT_EQ(function.mode(), 2);
  EXPECT_TRUE(function.is_feature_design());
  EXPECT_EQ(function.data()->objects[0], a);
  EXPECT_EQ(function.data()->objects[1], b);
  // Each entry holds two points side by side. With two entries, index 1 is the second point of
  // entry 0; were all first points stored ahead of the second ones, it would be (1, 2, 3).
  EXPECT_EQ(function.data()->points[1].distance(Kor3dPoint(4, 5, 6)), 0.0);
}

TEST(KorDMFuncGlobMod, InitAnswersByModeAndList) {
  struct Row {
    const char* name;
    int mode;  // 0 none, 1 dynamic, 2 feature design
    bool listed;
    bool attached;
    bool expected;
    std::vector<std::pair<std::string, int>> reports;
  };
  // Without a mode, init reports both the mode and the empty list; with a dynamic mode and an
  // empty list, just the second. A missing modifier makes init answer false with no report at all.
  const std::vector<Row> rows = {
      {"no mode", 0, false, true, false, {{"kordmfuncglobmod", 438}, {"kordmfuncglobmod", 445}}},
      {"dynamic, empty list", 1, false, true, false, {{"kordmfuncglobmod", 445}}},
      {"dynamic, one reference", 1, true, true, true, {}},
      {"feature design, one reference", 2, true, true, true, {}},
      {"no modifier", 1, true, false, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GlobModSession session;
    KorDMObject* reference = session.add(gm_curve(0.0, 0.0), 2);
    KorDMFuncGlobMod function;
    if (row.attached) session.modifier->attach_dynamic_function(&function);
    KorArray<KorDMObject*> list;
    if (row.listed) list.append(reference);
    if (row.mode == 1) function.set_glob_mod_dynamic(list);
    KorCgEntity* target = gm_curve(0.0, 1.0);
    if (row.mode == 2) function.set_feature_design(-1, reference, target, Kor3dPoint(), Kor3dPoint());
    // Frees the curve in the rows that never hand it over. In mode 2 the function has already
    // taken it and left target null, so this does nothing.
    delete target;
    // Created after the set-up calls, so that the reports compared below belong to init.
    KorAssertionRecorder recorder;
    bool first = false, references = false;
    EXPECT_EQ(function.init(first, references), row.expected);
    EXPECT_EQ(function.is_active(), row.expected);
    EXPECT_EQ(recorder.stems_and_lines(), row.reports);
    if (row.mode == 2) {
      EXPECT_EQ(session.modifier->get_glob_modeller().get_evaluation(reference), 0);
    }
    // The function is destroyed before the session, being declared later, so it must be detached
    // while both still exist.
    session.modifier->detach_dynamic_function();
  }
}

TEST(KorDMFuncGlobMod, FeatureDesignStepsSwapTheTargetInAndBack) {
  GlobModSession session;
  KorCgSplineCurve* original = gm_curve(0.0, 0.0);
  // The session's set owns the original and doit swaps geometry, so the expected values come from
  // an independent clone.
  const std::unique_ptr<KorCgSplineCurve> expected_original(original->clone());
  KorDMObject* reference = session.add(original, 2);
  KorDMFuncGlobMod function;
  session.modifier->attach_dynamic_function(&function);
  const Kor3dVector by(1.0, 2.0, 3.0);
  KorCgEntity* target = gm_moved(*expected_original, by);
  ASSERT_TRUE(function.set_feature_design(-1, reference, target, Kor3dPoint(), Kor3dPoint()));
  bool first = false, references = false;
  ASSERT_TRUE(function.init(first, references));

  // Fetches the working entity anew on each call, because every swap can put a different entity
  // behind the reference.
  const auto curve = [&] { return dynamic_cast<const KorCgCurve*>(reference->get_working_entity()); };
  const auto moved = [&](double t) { return gm_shifted(*expected_original, t, by); };
  const auto unmoved = [&](double t) { return expected_original->position(t); };
  ASSERT_TRUE(function.doit(false));
  ASSERT_NE(curve(), nullptr);
  EXPECT_LT(gm_curve_gap(*curve(), moved), 1e-12);
  // A second doit without exit swaps back, a third in again.
  ASSERT_TRUE(function.doit(false));
  EXPECT_LT(gm_curve_gap(*curve(), unmoved), 1e-12);
  // Three calls leave the target swapped in, which gives exit something to undo. After two calls
  // the original would already be back and the exit check would prove nothing.
  ASSERT_TRUE(function.doit(false));
  EXPECT_LT(gm_curve_gap(*curve(), moved), 1e-12);
  // Exit puts the reference's own geometry back and evaluates it fast again.
  EXPECT_TRUE(function.exit());
  EXPECT_LT(gm_curve_gap(*curve(), unmoved), 1e-12);
  EXPECT_EQ(session.modifier->get_glob_modeller().get_evaluation(reference), 1);
  // Feature design keeps its mode across exit, whereas the dynamic mode 1 drops to 0 there, as the
  // undo test shows.
  EXPECT_EQ(function.mode(), 2);
  session.modifier->detach_dynamic_function();
}

TEST(KorDMFuncGlobMod, CoordinateSystemMoveStartsOnlyWithoutReferences) {
  // A right-handed frame turned a quarter about z: x is (0, 1, 0), y is (-1, 0, 0), and their
  // cross product is (0, 0, 1).
  const Kor3dCoordSys frame(Kor3dPoint(1, 2, 3), Kor3dVector(0, 1, 0), Kor3dVector(-1, 0, 0), Kor3dVector(0, 0, 1));
  {
    GlobModSession session;
    session.add(gm_curve(0.0, 0.0), 2);
    KorDMFuncGlobMod function;
    session.modifier->attach_dynamic_function(&function);
    KorAssertionRecorder recorder;
    function.set_move_coord_sys(&frame, true, &session.control, true);
    EXPECT_TRUE(recorder.contains("kordmfuncglobmod", 342));
    EXPECT_EQ(function.mode(), 0);
    // Starts as true so that the false expected below must have been written by get_coord_sys.
    bool moved = true;
    const Kor3dCoordSys& identity = function.get_coord_sys(moved);
    EXPECT_FALSE(moved);
    EXPECT_EQ(identity.origin().distance(Kor3dPoint()), 0.0);
    EXPECT_EQ((identity.x_axis() - Kor3dVector(1, 0, 0)).length(), 0.0);
    session.modifier->detach_dynamic_function();
  }
  GlobModSession session;
  session.add(gm_curve(0.0, 2.0), 1);
  KorDMFuncGlobMod function;
  session.modifier->attach_dynamic_function(&function);
  function.set_move_coord_sys(&frame, true, &session.control, false);
  ASSERT_EQ(function.mode(), 3);
  // The session put its object in set 1 alone, so this one reference comes from starting the move.
  ASSERT_EQ(session.modifier->get_objects(2)->size(), 1u);
  EXPECT_EQ(function.get_set().n_objects(), 1);
  bool first = true, references = false;
  EXPECT_TRUE(function.init(first, references));
  EXPECT_FALSE(first);  // the flag given at the start
  const Kor3dCoordSys turned(Kor3dPoint(4, 5, 6), Kor3dVector(0, 0, 1), Kor3dVector(0, 1, 0), Kor3dVector(-1, 0, 0));
  // With false as second argument the call updates the running move, and needs no control. The
  // frame read back is this one, not a combination with the starting frame.
  function.set_move_coord_sys(&turned, false, nullptr, false);
  bool moved = false;
  const Kor3dCoordSys now = function.get_coord_sys(moved);
  EXPECT_TRUE(moved);
  EXPECT_EQ(now.origin().distance(Kor3dPoint(4, 5, 6)), 0.0);
  EXPECT_EQ((now.z_axis() - Kor3dVector(-1, 0, 0)).length(), 0.0);
  function.exit();
  EXPECT_EQ(function.mode(), 3);  // mode 3 stays after exit
  // Exit ends a step, while this call ends the move itself: it resets the mode and empties both
  // the function's own set and the modifier's references.
  function.finish_move_coord_sys();
  EXPECT_EQ(function.mode(), 0);
  EXPECT_EQ(function.get_set().n_objects(), 0);
  EXPECT_EQ(session.modifier->get_objects(2)->size(), 0u);
  function.get_coord_sys(moved);
  EXPECT_FALSE(moved);
  session.modifier->detach_dynamic_function();
}

TEST(KorDMFuncGlobMod, ModeChangesAreUndoneWithTheCache) {
  // Declared before the function, so the cache outlives it.
  KorCMCache cache;
  GmObjects owner;
  KorDMObject* reference = owner.add(gm_curve(0.0, 0.0));
  KorDMFuncGlobMod function;
  ASSERT_TRUE(cache.open_step(1));
  function.set_glob_mod_dynamic(KorArray<KorDMObject*>{reference});
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  function.exit();  // mode 1 ends at exit
  ASSERT_TRUE(cache.close_step());
  EXPECT_EQ(function.mode(), 0);
  // Step 1 recorded the change from mode 0 to 1 and step 2 the change back to 0. Going to 1
  // therefore restores the state after step 1, with its single reference, and going to 0 restores
  // the empty state before it.
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_EQ(function.mode(), 1);
  EXPECT_EQ(function.data()->objects.size(), 1u);
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_EQ(function.mode(), 0);
  EXPECT_TRUE(function.data()->objects.empty());
}
