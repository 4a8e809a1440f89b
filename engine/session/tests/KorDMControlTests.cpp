// The modelling session: its tables of modifiers, creators, functions and
// object sets with their edge cases, the function factory by id, the order in
// which it ends what it owns, undo of its tables under a cache, and the road
// the overcrowning operator takes through it.
#include "KorDMControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgSplineSurface.h"
#include "KorDMCreate.h"
#include "KorDMFuncCrowning.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMFuncPatchGenerate.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMFunctions.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"

namespace {

using ControlLines = std::vector<std::pair<std::string, int>>;

// A set that records, when it is destroyed, which of the session's other
// parts still exist.
struct WitnessSet : KorDMObjectSet {
  // The log is held by reference and the three parts as bare addresses. The vector must therefore
  // outlive the session, because the set writes to it from its destructor.
  WitnessSet(KorDMControl* control, std::vector<std::string>& log, const KorDMUndoRedo* function,
             const KorDMUndoRedo* proj_base, const KorDMUndoRedo* modifier)
      : KorDMObjectSet(control, 7, 1), log_(log), function_(function), proj_base_(proj_base), modifier_(modifier) {}
  // Each part may already be destroyed at this point, so its address is only put to is_instance
  // and never dereferenced here.
  ~WitnessSet() override {
    log_.push_back(std::string("set: function ") + (KorDMUndoRedo::is_instance(function_) ? "alive" : "gone") +
                   ", projection base " + (KorDMUndoRedo::is_instance(proj_base_) ? "alive" : "gone") + ", modifier " +
                   (KorDMUndoRedo::is_instance(modifier_) ? "alive" : "gone"));
  }
  std::vector<std::string>& log_;
  const KorDMUndoRedo* function_;
  const KorDMUndoRedo* proj_base_;
  const KorDMUndoRedo* modifier_;
};

// Compares positions on a grid of 5 by 5 parameters, both ends included: a range from 0 to 2 is
// sampled at 0, 0.5, 1, 1.5 and 2. The parameters come from the first surface alone, so the second
// must be defined over the same range.
bool same_surface_samples(const KorCgSurface& a, const KorCgSurface& b) {
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const KorUVPar uv(a.uv_min().u() + (a.uv_max().u() - a.uv_min().u()) * i / 4.0,
                        a.uv_min().v() + (a.uv_max().v() - a.uv_min().v()) * j / 4.0);
      Kor3dPoint pa, pb;
      a.evaluate(uv, &pa);
      b.evaluate(uv, &pb);
      if (pa.distance(pb) > 1e-12) return false;
    }
  return true;
}

}  // namespace

TEST(KorDMControl, AnAllNullSessionHasItsProjectionBaseAndSet) {
  KorAssertionRecorder recorder;
  // Made with new because it ends through delete_object at the bottom of the test, with no cache
  // that would keep it for an undo.
  auto* session = new KorDMControl(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(session->get_cache(), nullptr);
  ASSERT_NE(session->get_proj_base(), nullptr);
  ASSERT_NE(session->get_proj_object_set(), nullptr);
  EXPECT_EQ(session->get_proj_object_set()->get_operation_id(), -1);
  EXPECT_EQ(session->get_proj_object_set()->get_object_type(), 3);
  // The projection set is an ordinary entry of the table. Counts of sets in a session therefore
  // start at one, not at zero.
  ASSERT_EQ(session->get_tables()->all_object_sets.size(), 1u);
  EXPECT_EQ(session->get_tables()->all_object_sets[0], session->get_proj_object_set());
  EXPECT_EQ(session->get_type_name(), KorString("KorDMControl"));
  EXPECT_EQ(KorDMUndoRedo::get_current_undo_code(), 1);
  session->delete_object(false);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMControl, TablesFollowTheirEdgeCases) {
  KorAssertionRecorder recorder;
  KorDMControl session;
  KorDMModify* modifier = session.create_modifier(30);
  // Asking again for the modifier of an operation hands out the existing one without a report. The
  // creator below also returns the existing one but does report, which is why the recorder is
  // checked between its two calls.
  EXPECT_EQ(session.create_modifier(30), modifier);
  EXPECT_EQ(session.n_owned_modifiers(), 1);
  // Creating a modifier also makes it the current one of the projection base.
  EXPECT_EQ(session.get_proj_base()->get_modifier(), modifier);
  KorDMCreate* creater = session.create_creater(30);
  EXPECT_TRUE(recorder.empty());
  EXPECT_EQ(session.create_creater(30), creater);
  EXPECT_EQ(recorder.stems_and_lines(), (ControlLines{{"kordmcontrol", 703}}));

  KorDMObjectSet* set = new KorDMObjectSet(&session, 30, 1);
  // add_object_set nulls its argument on success, so the address is kept aside for the later
  // checks.
  KorDMObjectSet* kept = set;
  ASSERT_TRUE(session.add_object_set(set));
  EXPECT_EQ(set, nullptr);
  set = kept;
  // A set that is already listed is refused and the pointer is left as it was: ownership moves
  // only when the answer is true.
  EXPECT_FALSE(session.add_object_set(set));
  EXPECT_EQ(set, kept);
  KorDMObjectSet* none = nullptr;
  EXPECT_FALSE(session.add_object_set(none));
  // Never handed to the session, and declared after it, so this set ends first. Removing it must
  // fail and leave the caller's pointer unchanged.
  KorDMObjectSet stranger(&session, 31, 1);
  KorDMObjectSet* absent = &stranger;
  EXPECT_FALSE(session.remove_object_set(absent));
  EXPECT_EQ(absent, &stranger);
  ASSERT_TRUE(session.remove_object_set(set));
  EXPECT_EQ(set, nullptr);
  // Reading the removed set is allowed because the session still owns it; removal only makes it
  // invalid.
  EXPECT_FALSE(kept->is_valid());
  // The two are the projection set and the removed one. The stranger is not counted, although it
  // was constructed with this session.
  EXPECT_EQ(session.n_owned_object_sets(), 2);  // removed sets stay owned

  // Drops the report of the repeated creator, so that the final comparison holds just the two
  // refused removals.
  recorder.clear();
  EXPECT_TRUE(session.remove_modifier(30));
  EXPECT_FALSE(modifier->is_valid());
  EXPECT_FALSE(session.remove_modifier(30));
  EXPECT_TRUE(session.remove_creater(30));
  EXPECT_FALSE(session.remove_creater(30));
  EXPECT_EQ(recorder.stems_and_lines(), (ControlLines{{"kordmcontrol", 682}, {"kordmcontrol", 725}}));
}

// One row of the factory test: the id asked for, whether a function is expected, and a word that
// selects the class to check for. For an id that builds nothing the word is not read.
struct FunctionCase {
  int id;
  bool built;
  std::string kind;
};

class KorDMControlFunctions : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(KorDMControlFunctions, TheFactoryBuildsTheKindOfEachId) {
  const FunctionCase& c = GetParam();
  KorAssertionRecorder recorder;
  KorDMControl session;
  // Each case has a session of its own and the same operation 5, so nothing built by another case
  // can be found here.
  KorDMFunc* function = session.get_function(5, static_cast<KorDMControl::FunctionId>(c.id), true);
  ASSERT_EQ(function != nullptr, c.built);
  if (!c.built) {
    EXPECT_EQ(recorder.stems_and_lines(), (ControlLines{{"kordmcontrol", 784}}));
    // The inner table made for the operation stays, empty.
    ASSERT_TRUE(session.get_tables()->all_functions.contains(5));
    EXPECT_TRUE(session.get_tables()->all_functions.retrieve(5)->empty());
    return;
  }
  EXPECT_TRUE(recorder.empty());
  // Each word is paired with one class, so a word that is missing from this list matches nothing
  // and fails the test.
  const bool matches = (c.kind == "move" && dynamic_cast<KorDMFuncMove*>(function)) ||
                       (c.kind == "curve" && dynamic_cast<KorDMFuncCurveGenerate*>(function)) ||
                       (c.kind == "patch" && dynamic_cast<KorDMFuncPatchGenerate*>(function)) ||
                       (c.kind == "quick" && dynamic_cast<KorDMFuncQuickSurfacing*>(function)) ||
                       (c.kind == "crowning" && dynamic_cast<KorDMFuncCrowning*>(function)) ||
                       (c.kind == "smooth" && dynamic_cast<KorDMFuncSmooth*>(function)) ||
                       (c.kind == "scan" && dynamic_cast<KorDMFuncScan*>(function)) ||
                       (c.kind == "globmod" && dynamic_cast<KorDMFuncGlobMod*>(function));
  EXPECT_TRUE(matches);
  // A second request with building allowed still finds the first function, and the number of owned
  // functions stays at one.
  EXPECT_EQ(session.get_function(5, static_cast<KorDMControl::FunctionId>(c.id), true), function);
  EXPECT_EQ(session.n_owned_functions(), 1);
  // Steps refuse until each function is built in full; the crowning
  // function's run without vectors succeeds, and quick surfacing's steps
  // only report and answer true.
  EXPECT_EQ(function->apply(), c.kind == "crowning" || c.kind == "quick");
}

// Ids 1 to 8 each build a class of their own, and 9 stands for an id the factory does not know.
// The lambda names the cases by id, for example Id9, which keeps the names unique as GoogleTest
// requires.
INSTANTIATE_TEST_SUITE_P(Ids, KorDMControlFunctions,
                         ::testing::Values(FunctionCase{1, true, "move"}, FunctionCase{2, true, "curve"},
                                           FunctionCase{3, true, "patch"}, FunctionCase{4, true, "quick"},
                                           FunctionCase{5, true, "crowning"}, FunctionCase{6, true, "smooth"},
                                           FunctionCase{7, true, "scan"}, FunctionCase{8, true, "globmod"},
                                           FunctionCase{9, false, "none"}),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

TEST(KorDMControl, FunctionDefaultsAndLookupsWithoutBuilding) {
  KorAssertionRecorder recorder;
  KorDMControl session;
  auto* quick = dynamic_cast<KorDMFuncQuickSurfacing*>(session.get_function(3, KorDMControl::QuickSurfacing, true));
  ASSERT_NE(quick, nullptr);
  // Angles are kept in radians: 10 degrees is about 0.1745 and 25 degrees about 0.4363.
  EXPECT_DOUBLE_EQ(quick->corner_angle(), 10.0 * std::numbers::pi / 180.0);
  EXPECT_DOUBLE_EQ(quick->turn_angle(), 25.0 * std::numbers::pi / 180.0);
  EXPECT_EQ(quick->refine_tolerance(), 0.01);
  EXPECT_EQ(quick->adjust_passes(), 3);
  EXPECT_EQ(quick->tangent_info(), 1);

  // Operation 40 has no modifier, so its crowning function is built without one and nothing is
  // reported. For operation 41 the modifier is created first, and the function picks it up while
  // it is being built.
  auto* lonely = dynamic_cast<KorDMFuncCrowning*>(session.get_function(40, KorDMControl::Crowning, true));
  ASSERT_NE(lonely, nullptr);
  EXPECT_EQ(lonely->get_crowning_modifier(), nullptr);
  EXPECT_EQ(lonely->get_modifier(), nullptr);
  KorDMModify* modifier = session.create_modifier(41);
  auto* crowning = dynamic_cast<KorDMFuncCrowning*>(session.get_function(41, KorDMControl::Crowning, true));
  ASSERT_NE(crowning, nullptr);
  EXPECT_EQ(crowning->get_crowning_modifier(), modifier);
  EXPECT_EQ(crowning->get_modifier(), modifier);

  // With building switched off, an unknown operation and a known one that lacks this kind both
  // answer null. The lookup also leaves no inner table behind for operation 50, unlike a failed
  // build, which leaves an empty one.
  EXPECT_EQ(session.get_function(50, KorDMControl::Move, false), nullptr);
  EXPECT_EQ(session.get_function(3, KorDMControl::Move, false), nullptr);
  EXPECT_FALSE(session.get_tables()->all_functions.contains(50));

  KorDMFunc* move30 = session.get_function(30, KorDMControl::Move, true);
  KorDMFunc* move32 = session.get_function(32, KorDMControl::Move, true);
  // Filled with three nulls on purpose: a final size of 2 shows that the list is replaced and not
  // appended to, which would give 5.
  KorArray<KorDMFunc*> all{nullptr, nullptr, nullptr};
  session.get_all_functions(KorDMControl::Move, all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all.contains(move30) && all.contains(move32));

  // Move was the only function of operation 30, so its inner table goes with it.
  EXPECT_TRUE(session.remove_function(30, KorDMControl::Move));
  EXPECT_FALSE(move30->is_valid());
  EXPECT_FALSE(session.get_tables()->all_functions.contains(30));
  EXPECT_EQ(session.get_function(30, KorDMControl::Move, false), nullptr);
  EXPECT_TRUE(recorder.empty());
  // The two refusals differ: operation 30 has no table any more, while operation 32 has one that
  // holds no Scan function. Each reports from its own place, in this order.
  EXPECT_FALSE(session.remove_function(30, KorDMControl::Move));
  EXPECT_FALSE(session.remove_function(32, KorDMControl::Scan));
  EXPECT_EQ(recorder.stems_and_lines(), (ControlLines{{"kordmcontrol", 861}, {"kordmcontrol", 858}}));
}

TEST(KorDMControl, EndsFunctionsThenSetsThenProjectionBaseThenModifiers) {
  KorAssertionRecorder recorder;
  std::vector<std::string> log;
  // Counted before the session exists, so that the equal count at the end proves that the object
  // inside the set ended too.
  const int registered = KorDMObject::n_registered();
  auto* session = new KorDMControl();
  KorDMModify* modifier = session->create_modifier(7);
  KorDMFunc* function = session->get_function(7, KorDMControl::Smooth, true);
  // Uses operation 7 like the modifier and the function, and receives the addresses of three parts
  // that the same session will destroy.
  KorDMObjectSet* set = new WitnessSet(session, log, function, session->get_proj_base(), modifier);
  KorCgEntity* entity = basics_test_curve();
  set->add_object(new KorDMObject(entity, nullptr), false, false);
  // Ties the set to the modifier. The modifier must therefore outlive the set, which is the part
  // of the order the log checks.
  ASSERT_TRUE(set->attach_to_modifier(modifier, 1));
  // From here on the session owns the set and set is null, so only deleting the session can run
  // the witness destructor.
  ASSERT_TRUE(session->add_object_set(set));
  // A removed modifier and function are ended too, without a second deletion.
  session->create_modifier(8);
  session->remove_modifier(8);
  session->get_function(8, KorDMControl::Scan, true);
  session->remove_function(8, KorDMControl::Scan);
  delete session;
  // Exactly one entry means that the set was destroyed once. The log belongs to the test and can
  // still be read after the session is gone.
  EXPECT_EQ(log, (std::vector<std::string>{"set: function gone, projection base alive, modifier alive"}));
  EXPECT_EQ(KorDMObject::n_registered(), registered);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMControl, UndoRestoresTheTablesOfTheSession) {
  KorAssertionRecorder recorder;
  KorCMCache cache;
  auto* session = new KorDMControl(nullptr, nullptr, nullptr, &cache);
  // Step 2 holds everything that is made and step 3 everything that is removed, so going back to 2
  // must undo the removals alone.
  ASSERT_TRUE(cache.open_step(2));
  KorDMModify* modifier = session->create_modifier(1);
  KorDMCreate* creater = session->create_creater(1);
  KorDMFunc* function = session->get_function(1, KorDMControl::Move, true);
  KorDMObjectSet* set = new KorDMObjectSet(session, 1, 1);
  KorDMObjectSet* kept = set;
  ASSERT_TRUE(session->add_object_set(set));
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(3));
  ASSERT_TRUE(session->remove_modifier(1));
  ASSERT_TRUE(session->remove_creater(1));
  ASSERT_TRUE(session->remove_function(1, KorDMControl::Move));
  // Adding the set nulled the variable, so the address is put back before the removal, which takes
  // its argument by reference too.
  set = kept;
  ASSERT_TRUE(session->remove_object_set(set));
  ASSERT_TRUE(cache.close_step());
  EXPECT_FALSE(session->get_tables()->all_modifiers.contains(1));

  ASSERT_TRUE(cache.undo_redo(2));
  // Asked for again after the undo, so the checks do not rely on a pointer taken before the tables
  // were restored.
  const KorDMControl_Data* tables = session->get_tables();
  EXPECT_EQ(tables->all_modifiers.retrieve(1), modifier);
  EXPECT_EQ(tables->all_creaters.retrieve(1), creater);
  ASSERT_TRUE(tables->all_functions.contains(1));
  EXPECT_EQ(tables->all_functions.retrieve(1)->retrieve(KorDMControl::Move), function);
  EXPECT_TRUE(tables->all_object_sets.contains(kept));
  // The same addresses are listed and valid again: undo revives the removed parts and does not
  // build new ones.
  EXPECT_TRUE(modifier->is_valid() && creater->is_valid() && function->is_valid() && kept->is_valid());

  // Going forward to step 3 repeats the removals, and the modifier turns invalid once more.
  ASSERT_TRUE(cache.undo_redo(3));
  EXPECT_FALSE(session->get_tables()->all_modifiers.contains(1));
  EXPECT_FALSE(session->get_tables()->all_object_sets.contains(kept));
  EXPECT_FALSE(modifier->is_valid());
  // The session is deleted while its cache still exists; the cache is a local of the test and ends
  // later.
  delete session;
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMControl, TheOvercrowningRoadLeavesTheEntitiesIntact) {
  KorAssertionRecorder recorder;
  const int registered = KorDMObject::n_registered();
  std::unique_ptr<KorCgSurface> original(KorBrTest_make_wave_surface(6, 4.0, 0.5));
  std::unique_ptr<KorCgSurface> reference_original(KorBrTest_make_wave_surface(5, 4.0, 0.2));
  // The session works on clones. The originals never enter it and serve as the yardstick for the
  // comparison at the end.
  KorCgEntity* surface = original->clone();
  KorCgEntity* reference = reference_original->clone();
  auto* session = new KorDMControl(nullptr, nullptr, nullptr, nullptr);
  KorDMModify* modifier = session->create_modifier(32);
  modifier->set_view_level(0);
  // The last argument tells the two sets of operation 32 apart: 1 for the objects to change, 2 for
  // the references. The same numbers are used when the sets are attached to the modifier.
  auto* objects = new KorDMObjectSet(session, 32, 1);
  auto* references = new KorDMObjectSet(session, 32, 2);
  KorDMObject* object = new KorDMObject(surface, nullptr);
  KorDMObject* reference_object = new KorDMObject(reference, nullptr);
  ASSERT_TRUE(objects->add_object(object, false, false));
  ASSERT_TRUE(references->add_object(reference_object, false, false));
  ASSERT_TRUE(objects->attach_to_modifier(modifier, 1));
  ASSERT_TRUE(references->attach_to_modifier(modifier, 2));
  // A separate variable is handed over because add_object_set nulls it, and it can then be loaded
  // with the second set.
  KorDMObjectSet* handed = objects;
  ASSERT_TRUE(session->add_object_set(handed));
  handed = references;
  ASSERT_TRUE(session->add_object_set(handed));
  // The modifier of operation 32 must exist by now, since the crowning function takes it over when
  // it is built.
  KorDMFunc* crowning = session->get_function(32, KorDMControl::Crowning, true);
  ASSERT_NE(crowning, nullptr);
  EXPECT_EQ(crowning->get_modifier(), modifier);
  modifier->attach_static_function(crowning);
  // A crowning step without vectors runs and changes nothing.
  EXPECT_TRUE(modifier->apply_static_function(Kor3dDirection::z_dir(), KorDMControl::get_output()));
  // The entities are taken out before the session ends, because the session ends the sets and,
  // with them, the objects that hold these entities.
  std::unique_ptr<KorCgEntity> back(object->release_entity());
  std::unique_ptr<KorCgEntity> reference_back(reference_object->release_entity());
  session->delete_object(false);
  // Fatal, since both pointers are dereferenced next. The casts hold because clones of surfaces
  // went in.
  ASSERT_TRUE(back && reference_back);
  EXPECT_TRUE(same_surface_samples(*original, static_cast<const KorCgSurface&>(*back)));
  EXPECT_TRUE(same_surface_samples(*reference_original, static_cast<const KorCgSurface&>(*reference_back)));
  EXPECT_EQ(KorDMObject::n_registered(), registered);
  // The static output outlives the session, so an object left in it would be a pointer to
  // something already destroyed.
  EXPECT_TRUE(KorDMControl::get_output().objects.empty());
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}
