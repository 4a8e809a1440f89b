// The modification session: refusals of sets and notifications, the merge of
// modification types, picking switched off, a face's registration following
// its modelling mode, removal of objects that are no longer valid, the
// topology managers' end, and the function protocol watched through a
// recording function and the trace journal.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgSplineCurve.h"
#include "KorDMControl.h"
#include "KorDMFunc.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMParam.h"
#include "KorDMPick.h"
#include "KorDMPickInfo.h"
#include "KorDMPickTestSupport.h"
#include "KorDMTopo.h"
#include "KorJournalRecorder.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

// The new object takes the curve over: a test that wants the geometry back calls release_entity
// and then has to own what it gets. The tests never delete the object themselves but hand it to a
// KorDMObjectSet.
KorDMObject* modses_curve(double lift) {
  KorCgEntity* entity = basics_test_curve(lift);
  return new KorDMObject(entity, nullptr);
}

// A planar square has four half-edges, which is the number the mode test counts on once the face
// is in mode 2.
KorDMObject* modses_face() {
  KorCgEntity* entity = KorBrTest_make_planar_square();
  return new KorDMObject(entity, nullptr);
}

// Writes what the modifier calls into one event list and, on request,
// changes its targets: references first, so that the output's order is the
// modifier's.
class ModSesRecordingFunc : public KorDMFunc {
 public:
  // The values run and references are what init will answer to the modifier, and init_ok = false
  // makes init refuse. The event list belongs to the test and must outlive the function.
  ModSesRecordingFunc(std::vector<std::string>* events, bool run, bool references, bool init_ok = true)
      : events_(events), run_(run), references_(references), init_ok_(init_ok) {}
  // The targets are reported as modified before the result is returned, so a refusing init reports
  // them too. These reports are what lets the modifier list objects in its output right after
  // init, before any step has changed geometry.
  bool init(bool& run, bool& references) override {
    events_->push_back("init");
    run = run_;
    references = references_;
    for (KorDMObject* o : targets) o->is_modified(1, false);
    return init_ok_;
  }
  bool doit(bool references) override {
    events_->push_back(references ? "doit refs" : "doit");
    for (KorDMObject* o : targets) {
      // The counter advances once per target, so no two updates use the same curve. With two
      // targets the first step gives lifts 1.75 and 2.0, the second 2.25 and 2.5. The temporary
      // curve stays owned here and is gone after the iteration, and a target that is not a curve
      // is only recorded, not moved.
      std::unique_ptr<KorCgSplineCurve> moved(basics_test_curve(1.5 + 0.25 * ++steps_));
      if (o->is_gen_curve()) o->update_geometry(moved.get(), false);
    }
    // The result is read on each step, so a test can let a step fail in the middle of a run by
    // clearing doit_ok.
    return doit_ok;
  }
  bool exit() override {
    events_->push_back("exit");
    return true;
  }
  void draw() override { events_->push_back("draw"); }
  // Not owned. The order is the order of the is_modified calls, which the tests set against the
  // order they expect in the output.
  std::vector<KorDMObject*> targets;
  bool doit_ok = true;

 private:
  std::vector<std::string>* events_;
  bool run_, references_, init_ok_;
  int steps_ = 0;
};

// A modifier with a curve to modify and a curve as reference.
struct ModSesScene {
  // Both sets are filled first and attached afterwards, so attaching has to register the objects
  // they already hold. Type 1 is the role of objects to modify, type 2 that of references. The
  // checks are EXPECT_TRUE because gtest's fatal assertions cannot be used in a constructor.
  ModSesScene() {
    object = modses_curve(1.0);
    reference = modses_curve(3.0);
    EXPECT_TRUE(objects.add_object(object, false, false));
    EXPECT_TRUE(references.add_object(reference, false, false));
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
    EXPECT_TRUE(references.attach_to_modifier(&modifier, 2));
  }
  // The declaration order matters. The modifier's initializer uses the control and the journal, so
  // both must stand above it, and on destruction the sets go first, then the modifier, then the
  // control and last the journal.
  KorJournalRecorder journal;
  KorDMControl control;
  KorDMModify modifier{control.get_proj_base(), &journal};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObjectSet references{&control, 1, 2};
  KorDMObject* object = nullptr;
  KorDMObject* reference = nullptr;
};

// The journal's lines that start with one of the prefixes.
std::vector<std::string> modses_lines(const KorJournalRecorder& journal, const std::vector<std::string>& prefixes) {
  std::vector<std::string> kept;
  for (const std::string& line : journal.lines())
    for (const std::string& prefix : prefixes)
      if (line.rfind(prefix, 0) == 0) kept.push_back(line);
  return kept;
}

}  // namespace

// The rows call the modifier directly instead of going through the set, which is never attached
// here. This gives full control over the type passed with an object and lets each refusal be
// provoked on its own.
TEST(KorDMModifySession, RefusedSetsAndNotificationsReportAndChangeNothing) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier;  // every argument null
  KorDMObjectSet set(&control, 1, 1);
  KorCgEntity* frame_entity = new KorDMCoordSys(Kor3dCoordSys());
  auto* frame = new KorDMObject(frame_entity, nullptr);
  ASSERT_TRUE(set.add_object(frame, false, false));
  struct Row {
    const char* what;
    // The call is wrapped so that it runs inside the loop, after the recorder has been cleared,
    // and not while the table is built.
    std::function<bool()> call;
    bool result;
    Lines reports;
  };
  // The rows depend on their order. The fourth registers the coordinate system as a reference;
  // only then is the fifth a duplicate, and only then does the removal as type 1 meet an object
  // that is held under the other type. Each expected report is a file stem and a line, so a row
  // pins down which check spoke and not just that one did.
  const std::vector<Row> rows = {
      {"detach a set never attached",
       [&] { return modifier.remove_object_set(&set, 1); },
       true,
       {{"kordmmodify", 537}}},
      {"null object added",
       [&] { return modifier.object_is_added(&set, nullptr, 1, true, false); },
       false,
       {{"kordmmodify", 554}}},
      {"coordinate system to modify",
       [&] { return modifier.object_is_added(&set, frame, 1, true, false); },
       false,
       {{"kordmmodify", 566}}},
      {"coordinate system as reference",
       [&] { return modifier.object_is_added(&set, frame, 2, true, false); },
       true,
       {}},
      {"the same reference again",
       [&] { return modifier.object_is_added(&set, frame, 2, true, false); },
       false,
       {{"kordmmodify", 600}}},
      {"object type 4 added", [&] { return modifier.object_is_added(&set, frame, 4, true, false); }, false, {}},
      {"null object removed",
       [&] { return modifier.object_is_removed(&set, nullptr, 2, true, false); },
       false,
       {{"kordmmodify", 654}}},
      {"reference removed as object",
       [&] { return modifier.object_is_removed(&set, frame, 1, true, false); },
       false,
       {{"kordmmodify", 671}}},
      {"null mode change", [&] { return modifier.set_modeling_mode(nullptr, 0); }, false, {{"kordmmodify", 865}}},
      {"mode of a non-face", [&] { return modifier.set_modeling_mode(frame, 2); }, true, {{"kordmmodify", 952}}},
      {"null property", [&] { return modifier.set_property(nullptr); }, false, {{"kordmmodify", 842}}},
      {"null modification", [&] { return modifier.object_is_modified(&set, nullptr, 1, false); }, false, {}},
      {"projection objects without base",
       [&] { return modifier.get_objects(3) != nullptr; },
       false,
       {{"kordmmodify", 969}}},
  };
  for (const Row& row : rows) {
    recorder.clear();
    EXPECT_EQ(row.call(), row.result) << row.what;
    // The whole list is compared, so the rows with an empty list also prove that nothing was
    // reported, for example that a null modification is refused silently.
    EXPECT_EQ(recorder.stems_and_lines(), row.reports) << row.what;
  }
  // Of all the calls in the table only the accepted reference has left a trace: no object of type
  // 1, and one of type 2 although it was offered twice and its removal was tried under the wrong
  // type.
  EXPECT_EQ(modifier.get_objects(1)->size(), 0u);
  EXPECT_EQ(modifier.get_objects(2)->size(), 1u);
  // With the matching type the removal goes through, and it must clear the topology manager of
  // that type as well as the map.
  EXPECT_TRUE(modifier.object_is_removed(&set, frame, 2, true, false));
  EXPECT_EQ(modifier.get_objects(2)->size(), 0u);
  EXPECT_FALSE(modifier.get_topo(2)->contains(frame));
}

// Two changes of one object are merged by taking the larger type, whatever their order: 1 then 2
// and 2 then 1 both keep 2. A later, weaker change must not hide a stronger one.
TEST(KorDMModifySession, ModificationTypesKeepTheLargerOne) {
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base());
  KorDMObjectSet set(&control, 1, 1);
  const struct {
    KorDM::ModificationType first, second, kept;
  } rows[] = {{1, 0, 1}, {0, 1, 1}, {1, 2, 2}, {2, 1, 2}, {0, 0, 0}, {2, 0, 2}};
  std::vector<KorDMObject*> curves;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // Every row gets a curve of its own, so that the merge of one row cannot disturb another.
    curves.push_back(modses_curve(1.0 + static_cast<double>(i)));
    ASSERT_TRUE(set.add_object(curves.back(), false, false));
  }
  ASSERT_TRUE(set.attach_to_modifier(&modifier, 1));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    curves[i]->is_modified(rows[i].first, false);
    curves[i]->is_modified(rows[i].second, false);
  }
  const auto& modified = modifier.get_modified(1);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // The lookup gives null for an object without a record. The row 0, 0 therefore shows that type
    // 0 is recorded too, which is different from not being modified at all.
    const KorDM::ModificationType* kept = modified.find(curves[i]);
    ASSERT_NE(kept, nullptr) << i;
    EXPECT_EQ(*kept, rows[i].kept) << rows[i].first << ", " << rows[i].second;
  }
  // Changes of objects to modify are kept apart from those of references.
  EXPECT_TRUE(modifier.get_modified(2).empty());
  // Undo slots start afresh.
  modifier.enable_undo(1, 5);
  EXPECT_TRUE(modifier.get_modified(1).empty());
}

// The switch governs adding only. If removal looked at it too, an object registered before picking
// was switched off would stay in the pick after it had left the set.
TEST(KorDMModifySession, WithPickingOffNewObjectsStayOutOfThePicksButRemovalsReachThem) {
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base());
  KorDMObjectSet set(&control, 1, 1);
  KorDMObject* early = modses_curve(1.0);
  KorDMObject* late = modses_curve(2.0);
  ASSERT_TRUE(set.add_object(early, false, false));
  ASSERT_TRUE(set.attach_to_modifier(&modifier, 1));
  EXPECT_TRUE(modifier.get_pick(1)->contains(early));
  // Switching off does not empty the pick: the early curve, registered while picking was on, is
  // still there for the removal below to take out.
  modifier.disable_pick();
  EXPECT_FALSE(modifier.is_pick_enabled());
  ASSERT_TRUE(set.add_object(late, false, false));
  // The new curve is a full member of the session, in the map and in the topology manager, and is
  // missing from the pick alone.
  EXPECT_TRUE(modifier.get_objects(1)->contains(late));
  EXPECT_TRUE(modifier.get_topo(1)->contains(late));
  EXPECT_FALSE(modifier.get_pick(1)->contains(late));
  ASSERT_TRUE(set.remove_object(early, false, false));
  EXPECT_FALSE(modifier.get_pick(1)->contains(early));
  EXPECT_EQ(modifier.get_pick(1)->n_objects(), 0u);
}

// In mode 2 a face is represented by its half-edges, in the other modes by itself. The pick and
// the global modeller must switch together and never hold both forms at once.
TEST(KorDMModifySession, AFaceSwitchedBetweenModesMovesPickingAndGlobalModellingToItsHalfEdgesAndBack) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base());
  KorDMObjectSet objects(&control, 1, 1);
  KorDMObjectSet references(&control, 1, 2);
  KorDMObject* face = modses_face();
  KorDMObject* ref_face = modses_face();
  ref_face->set_modeling_mode(2);  // registered through its half-edges from the start
  ASSERT_TRUE(objects.add_object(face, false, false));
  ASSERT_TRUE(references.add_object(ref_face, false, false));
  ASSERT_TRUE(objects.attach_to_modifier(&modifier, 1));
  ASSERT_TRUE(references.attach_to_modifier(&modifier, 2));
  // These references are taken once and read after every switch, so they show the changes made to
  // the same pick and modeller.
  const KorDMPick& pick = *modifier.get_pick(1);
  const KorDMPick& ref_pick = *modifier.get_pick(2);
  const KorDMRef& modeller = modifier.get_glob_modeller();

  EXPECT_FALSE(ref_pick.contains(ref_face));
  ASSERT_FALSE(ref_face->get_half_edges().empty());
  // The mode was set before the face joined any set, so attaching alone has to choose the
  // half-edges; no switch takes place for this face.
  for (KorDMObject* e : ref_face->get_half_edges()) EXPECT_TRUE(ref_pick.contains(e));

  // The second round starts with the same checks as the first and so proves that going back to
  // mode 0 has restored the starting state completely.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(pick.contains(face)) << round;
    EXPECT_TRUE(modeller.is_object(face)) << round;
    EXPECT_EQ(pick.n_objects(), 1u) << round;

    face->set_modeling_mode(2);
    const KorArray<KorDMObject*>& half_edges = face->get_half_edges();
    ASSERT_EQ(half_edges.size(), 4u);
    EXPECT_FALSE(pick.contains(face));
    EXPECT_FALSE(modeller.is_object(face));
    for (KorDMObject* e : half_edges) {
      EXPECT_TRUE(pick.contains(e));
      EXPECT_TRUE(modeller.is_object(e));
    }
    // Four and not five: the half-edges replace the face in the pick and are not added beside it.
    EXPECT_EQ(pick.n_objects(), 4u);
    // A change of the face is recorded as changes of its half-edges.
    face->is_modified(1, false);
    // The change was reported on the face, but the record is looked up under each half-edge, since
    // these are what the modifier holds while the face is in mode 2.
    for (KorDMObject* e : half_edges) EXPECT_NE(modifier.get_modified(1).find(e), nullptr);

    face->set_modeling_mode(0);
    for (KorDMObject* e : half_edges) {
      EXPECT_FALSE(pick.contains(e));
      EXPECT_FALSE(modeller.is_object(e));
    }
  }
  // Between modes other than 2 the face stays picked itself.
  face->set_modeling_mode(1);
  EXPECT_TRUE(pick.contains(face));
  // One entry also shows that no half-edge has stayed behind from the rounds above.
  EXPECT_EQ(pick.n_objects(), 1u);

  // A face leaving in mode 2 takes its half-edges out of the pick.
  ref_face->set_modeling_mode(2);
  ASSERT_TRUE(references.remove_object(ref_face, false, false));
  // The count covers the face and all its half-edges, so a single edge left behind would be
  // noticed.
  EXPECT_EQ(ref_pick.n_objects(), 0u);
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

// Removal must work from the pointer alone. Were it to give up on an object without geometry, the
// maps, picks, topology managers and modeller would keep entries for an object that has left its
// set.
TEST(KorDMModifySession, AnObjectNoLongerValidStillLeavesMapsPicksTopologyAndModeller) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base());
  KorDMObjectSet objects(&control, 1, 1);
  KorDMObjectSet references(&control, 1, 2);
  KorDMObject* object = modses_curve(1.0);
  KorDMObject* reference = modses_curve(2.0);
  ASSERT_TRUE(objects.add_object(object, false, false));
  ASSERT_TRUE(references.add_object(reference, false, false));
  ASSERT_TRUE(objects.attach_to_modifier(&modifier, 1));
  ASSERT_TRUE(references.attach_to_modifier(&modifier, 2));
  // The change is recorded first so that the removal has an entry in the modified map to clear as
  // well.
  object->is_modified(1, false);
  ASSERT_NE(modifier.get_modified(1).find(object), nullptr);

  // Releasing the entity leaves the object without geometry, which makes it invalid. The caller
  // now owns the geometry, and the smart pointers free it at the end of the test.
  std::unique_ptr<KorCgEntity> taken(object->release_entity());
  std::unique_ptr<KorCgEntity> taken_reference(reference->release_entity());
  ASSERT_FALSE(object->is_valid());
  // The results are not checked; what counts is where the objects are still found afterwards. From
  // here on the test uses both pointers only as keys and does not dereference them.
  objects.remove_object(object, false, false);
  references.remove_object(reference, false, false);
  const KorDMRef& modeller = modifier.get_glob_modeller();
  EXPECT_FALSE(modifier.get_objects(1)->contains(object));
  EXPECT_FALSE(modifier.get_pick(1)->contains(object));
  EXPECT_FALSE(modifier.get_topo(1)->contains(object));
  EXPECT_FALSE(modeller.is_object(object));
  EXPECT_EQ(modifier.get_modified(1).find(object), nullptr);
  EXPECT_FALSE(modifier.get_objects(2)->contains(reference));
  EXPECT_FALSE(modifier.get_pick(2)->contains(reference));
  EXPECT_FALSE(modifier.get_topo(2)->contains(reference));
  EXPECT_FALSE(modeller.is_ref_object(reference));
  // Without its geometry the object is no longer worth a report.
  EXPECT_FALSE(recorder.contains("kordmmodify", 660));
  EXPECT_FALSE(recorder.contains("kordmmodify", 671));
}

// Who destroys the two topology managers depends on the cache. Without one they end with the
// modifier or with delete_object; with one they are handed over to the cache, and this must happen
// exactly once on either path.
TEST(KorDMModifySession, TopologyManagersNeverOutliveTheModifier) {
  // Without a cache (the sanitizer's leak check sees what is left).
  { KorDMModify ended_alone; }
  {
    KorDMModify deleted;
    deleted.delete_object();
    // Without a cache the managers are gone at once, so the accessor has to give null instead of
    // an old pointer.
    EXPECT_EQ(deleted.get_topo(1), nullptr);
    EXPECT_EQ(deleted.get_topo(2), nullptr);
    EXPECT_FALSE(deleted.is_valid());
  }
  // With a cache: handed over once, destroyed by the cache.
  for (const bool delete_first : {false, true}) {
    KorAssertionRecorder recorder;
    KorCMCache cache;
    // The count is compared with its value before the modifier exists, so the test does not depend
    // on where the cache starts counting.
    const std::size_t before = cache.n_handed_over();
    {
      KorDMModify modifier(nullptr, nullptr, nullptr, &cache);
      ASSERT_TRUE(cache.holds(modifier.get_topo(1)));
      ASSERT_TRUE(cache.holds(modifier.get_topo(2)));
      if (delete_first) {
        modifier.delete_object();
        // Unlike the case without a cache, the manager can still be reached after delete_object,
        // and is marked as handed over.
        EXPECT_TRUE(modifier.get_topo(1)->is_handed_over());
      }
    }
    // One for each of the two managers. With delete_first the destructor runs after delete_object,
    // and a second handing over would give before + 4.
    EXPECT_EQ(cache.n_handed_over(), before + 2) << delete_first;
    EXPECT_TRUE(recorder.empty()) << delete_first;
  }
  // Deleting twice is reported.
  KorAssertionRecorder recorder;
  KorDMModify twice;
  twice.delete_object();
  twice.delete_object();
  // Just one entry: the first deletion is silent and the second reports. The modifier's destructor
  // runs only after this check.
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 307}}));
}

// The events show the order in which the modifier calls the function, the output shows what it
// tells the caller to redraw. Both are followed through a normal run, a restarted run and a run
// with a failing step.
TEST(KorDMModifySession, FunctionRunsCallInitDoitExitAndDrawInOrderAndListGeometryFirst) {
  KorAssertionRecorder recorder;
  ModSesScene s;
  std::vector<std::string> events;
  ModSesRecordingFunc function(&events, false, true);
  // The reference stands first on purpose. The output is expected with the object to modify first,
  // so it cannot simply be repeating the order of the reports.
  function.targets = {s.reference, s.object};
  KorDMOutput output;

  s.modifier.attach_dynamic_function(&function);
  ASSERT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  EXPECT_TRUE(s.modifier.is_running());
  EXPECT_EQ(output.objects, (KorArray<KorDMObject*>{s.object, s.reference}));
  for (int step = 0; step < 2; ++step) {
    // If a step appended to the output, it would hold more than two entries here. It has to be
    // rebuilt from what the run has modified.
    output.objects.append(s.reference);  // stale entries go
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(output));
    EXPECT_EQ(output.objects, (KorArray<KorDMObject*>{s.object, s.reference})) << step;
  }
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  EXPECT_FALSE(s.modifier.is_running());
  // Drawing follows init and each step but not exit. The steps are recorded as "doit refs" because
  // the function's init answered true for references.
  EXPECT_EQ(events, (std::vector<std::string>{"init", "draw", "doit refs", "draw", "doit refs", "draw", "exit"}));
  EXPECT_TRUE(recorder.empty()) << recorder.count();

  // A second init while running is reported and starts the run afresh.
  events.clear();
  ASSERT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  ASSERT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  // Only the second init reports, and it still succeeds. The events at the end show that no exit
  // is called in between.
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 1483}}));
  EXPECT_TRUE(s.modifier.is_running());
  // A failed step is reported; the output is still filled.
  function.doit_ok = false;
  EXPECT_FALSE(s.modifier.apply_dynamic_function_doit(output));
  // A caller can thus redraw what a failed step may already have changed. The events below show
  // that the draw call follows the failed step too.
  EXPECT_EQ(output.objects, (KorArray<KorDMObject*>{s.object, s.reference}));
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  // The recorder is not cleared between the two faults, so the earlier report comes first and exit
  // adds none.
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 1483}, {"kordmmodify", 1545}}));
  EXPECT_EQ(events, (std::vector<std::string>{"init", "draw", "init", "draw", "doit refs", "draw", "exit"}));
}

// A static run does init, one step and exit in a single call. The attached dynamic function must
// be in place again afterwards and must not have been called, whether the run succeeded or was
// refused.
TEST(KorDMModifySession, StaticRunsRestoreTheDynamicFunctionAndAlwaysReachExit) {
  KorAssertionRecorder recorder;
  ModSesScene s;
  std::vector<std::string> dynamic_events, static_events;
  ModSesRecordingFunc dynamic(&dynamic_events, false, false);
  ModSesRecordingFunc refusing(&static_events, false, false, false);
  KorDMOutput output;
  s.modifier.attach_dynamic_function(&dynamic);
  s.modifier.attach_static_function(&refusing);
  EXPECT_FALSE(s.modifier.apply_static_function(Kor3dDirection::z_dir(), output));
  // After a refused init there is neither a step nor a draw, but exit is still called, so the
  // function can release what its init had set up.
  EXPECT_EQ(static_events, (std::vector<std::string>{"init", "exit"}));
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 1480}, {"kordmmodify", 1490}}));
  EXPECT_EQ(s.modifier.get_dynamic_function(), &dynamic);
  EXPECT_FALSE(s.modifier.is_running());

  recorder.clear();
  static_events.clear();
  ModSesRecordingFunc working(&static_events, false, false);
  working.targets = {s.object};
  s.modifier.attach_static_function(&working);
  EXPECT_TRUE(s.modifier.apply_static_function(Kor3dDirection::z_dir(), output));
  // The step is recorded as plain "doit" since this function answers false for references.
  EXPECT_EQ(static_events, (std::vector<std::string>{"init", "draw", "doit", "draw", "exit"}));
  EXPECT_TRUE(dynamic_events.empty());
  EXPECT_EQ(s.modifier.get_dynamic_function(), &dynamic);
  EXPECT_FALSE(s.modifier.is_running());
  EXPECT_TRUE(recorder.empty()) << recorder.count();

  // Without functions or a run.
  s.modifier.detach_dynamic_function();
  EXPECT_FALSE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  EXPECT_FALSE(s.modifier.apply_dynamic_function_doit(output));
  EXPECT_FALSE(s.modifier.apply_dynamic_function_exit());
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 1470}, {"kordmmodify", 1490}, {"kordmmodify", 1568}}));
}

// Three conditions have to hold together: the function's init answers true for run and for
// references, and the parameter's flag is on. The first row meets all three, and each other row
// misses exactly one.
TEST(KorDMModifySession, TheGlobalModellerRunsOnlyWhenTheFunctionAndTheFlagAskForIt) {
  struct Row {
    bool run, references, global;
    bool modeller_runs;
  };
  const Row rows[] = {
      {true, true, true, true},
      {true, true, false, false},
      {true, false, true, false},  // the function changes no references
      {false, true, true, false},
  };
  for (const Row& row : rows) {
    ModSesScene s;
    ASSERT_TRUE(s.modifier.set_parameter_glob_mod(
        KorDMParam::GlobMod(row.global, 3, false, false, Kor3dDirection::z_dir(), false, false, 50.0, 0.0)));
    // Without a debug level the calls would write no trace lines, and the journal is the only
    // witness of the modeller's init, step and exit.
    s.modifier.set_debug_level(1);
    std::vector<std::string> events;
    ModSesRecordingFunc function(&events, row.run, row.references);
    // The target also ensures that the output is not empty, which the draw counts at the end of
    // the loop need.
    function.targets = {s.reference};
    KorDMOutput output;
    s.modifier.attach_dynamic_function(&function);
    // Drops the lines written while the scene was set up, so that only the run is compared.
    s.journal.clear();
    ASSERT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
    EXPECT_EQ(s.modifier.runs_glob_modeller(), row.modeller_runs);
    s.modifier.apply_dynamic_function_doit(output);
    s.modifier.apply_dynamic_function_exit();
    const std::vector<std::string> run_lines = modses_lines(
        s.journal, {"in: KorDMRef::init", "in: KorDMRef::doit", "in: KorDMRef::exit", "in: KorDMModify::apply"});
    // The expected lines are built in call order: a modeller line comes directly after the
    // modifier's line of the same phase. That makes six lines when the modeller runs and three
    // when it does not.
    std::vector<std::string> expected{"in: KorDMModify::apply_dynamic_function_init"};
    if (row.modeller_runs) expected.push_back("in: KorDMRef::init");
    expected.push_back("in: KorDMModify::apply_dynamic_function_doit");
    if (row.modeller_runs) expected.push_back("in: KorDMRef::doit");
    expected.push_back("in: KorDMModify::apply_dynamic_function_exit");
    if (row.modeller_runs) expected.push_back("in: KorDMRef::exit");
    EXPECT_EQ(run_lines, expected) << row.run << row.references << row.global;
    // Each fill of a non-empty output draws the picks, topologies, modeller
    // and both projection steps: after init and after the step.
    EXPECT_EQ(modses_lines(s.journal, {"in: KorDMProj::draw"}).size(), 4u);
    // Two fills with one modeller give 2, and two fills with two projection steps give the 4
    // above. The counts hold for every row, so the modeller is drawn even when it does not run.
    EXPECT_EQ(modses_lines(s.journal, {"in: KorDMRef::draw"}).size(), 2u);
    s.modifier.attach_journal(nullptr);
  }
}

// A run must not start from samples that an earlier one has moved. The samples are spoiled twice,
// once before a plain reset and once before init, because either has to bring them back onto the
// curves by itself.
TEST(KorDMModifySession, EachRunStartsFromSamplesOfTheCurrentGeometry) {
  KorAssertionRecorder recorder;
  ModSesScene s;
  std::vector<std::string> events;
  // The function has no targets and so changes no geometry; where the samples lie afterwards is
  // the modifier's doing alone.
  ModSesRecordingFunc function(&events, false, false);
  KorDMOutput output;
  s.modifier.attach_dynamic_function(&function);
  // What a former run left: samples of both objects moved off their curves.
  const auto leave_samples_off = [&] {
    for (KorDMObject* o : {s.object, s.reference})
      for (Kor3dPoint& p : o->get_discretization_for_mod(1)->get_new_points()) p = p + Kor3dVector(0.0, 0.0, 0.25);
  };
  // A failed ASSERT in here leaves only this lambda, and the test goes on; the text passed in
  // tells which of the two calls failed.
  const auto samples_on_curves = [&](const char* when) {
    for (KorDMObject* o : {s.object, s.reference}) {
      const auto* curve = static_cast<const KorCgCurve*>(o->get_working_entity());
      const KorDMDiscretization* d = o->get_discretization(1);
      ASSERT_NE(d, nullptr) << when;
      // Guards the loop below, which would pass without checking anything if there were no
      // samples.
      ASSERT_GT(d->n_points(), 2u) << when;
      for (std::size_t i = 0; i < d->n_points(); ++i)
        EXPECT_LT(curve->position(d->param(i)).distance(d->points()[i]), 1e-12) << when << " " << i;
    }
  };
  leave_samples_off();
  s.modifier.reset_modify_info();
  samples_on_curves("reset");
  // The reset has just repaired the samples, so they are moved off again; otherwise the check
  // after init would prove nothing.
  leave_samples_off();
  ASSERT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  samples_on_curves("init");
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

// The mesh goes through the same calls as the curves: added through a set that is already
// attached, picked, listed by a run and removed.
TEST(KorDMModifySession, ScanMeshesAreHeldPickedRunAndRemovedLikeOtherObjects) {
  KorAssertionRecorder recorder;
  ModSesScene s;
  KorCgEntity* entity = pick_test_scan();
  auto* mesh = new KorDMObject(entity, nullptr);
  ASSERT_TRUE(s.objects.add_object(mesh, false, false));
  ASSERT_TRUE(s.modifier.get_objects(1)->contains(mesh));
  ASSERT_TRUE(s.modifier.get_pick(1)->contains(mesh));

  // The line starts ten direction lengths before the target, at (21, -1, 10.6), and so passes
  // exactly through (22, 1, 0.6), where the hit is expected.
  const Kor3dLine line(Kor3dPoint(22, 1, 0.6) - Kor3dVector(0.1, 0.2, -1.0) * 10.0, Kor3dVector(0.1, 0.2, -1.0));
  // The caller owns the pick result. The scene's curve is in the same pick, so the object of the
  // hit is checked as well as its place.
  std::unique_ptr<KorDMPickPT> hit(s.modifier.get_pick(1)->pick_point(line, 0, nullptr, nullptr, nullptr));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->get_object(), mesh);
  EXPECT_LT(hit->geometry(false).distance(Kor3dPoint(22, 1, 0.6)), 1e-9);
  std::unique_ptr<KorDMPickKP> kp(
      s.modifier.get_pick(1)->pick_control_point(line, 0, nullptr, nullptr, false, nullptr));
  ASSERT_NE(kp, nullptr);
  EXPECT_EQ(kp->get_object(), mesh);

  // A run that changes the mesh lists it with the other objects to modify.
  std::vector<std::string> events;
  ModSesRecordingFunc function(&events, false, false);
  function.targets = {mesh};
  KorDMOutput output;
  s.modifier.attach_dynamic_function(&function);
  ASSERT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  // Only the mesh is listed although the modifier also holds a curve and a reference: the output
  // has what was reported as modified, not all that is registered.
  EXPECT_EQ(output.objects, (KorArray<KorDMObject*>{mesh}));
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());

  ASSERT_TRUE(s.objects.remove_object(mesh, false, false));
  EXPECT_FALSE(s.modifier.get_objects(1)->contains(mesh));
  EXPECT_FALSE(s.modifier.get_pick(1)->contains(mesh));
  // The same line now finds nothing, so the earlier hit came from the mesh and no picking data of
  // it has been left behind.
  std::unique_ptr<KorDMPickPT> none(s.modifier.get_pick(1)->pick_point(line, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}
