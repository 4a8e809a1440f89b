// Object sets: membership both ways, modifiers and creators with their
// object types, refusals with their lines, lookups by key, deletion and undo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorDMControl.h"
#include "KorDMCreate.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorDMTopo.h"
#include "KorJournalRecorder.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

KorDMObject* set_test_object(double lift = 1.0) {
  KorCgEntity* entity = basics_test_curve(lift);
  return new KorDMObject(entity, nullptr);
}

// Every test gets a fresh fixture, so reports and attachments do not carry over. Sets declared
// inside a test end before these members do, which keeps the control, the modifier and the
// recorder alive while a set lets its objects go.
struct SetFixture : ::testing::Test {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMCreate creater;
};

}  // namespace

using KorDMObjectSetFixture = SetFixture;

TEST_F(KorDMObjectSetFixture, AddingTwiceIsRefusedAndKeepsTheFirstMembership) {
  KorDMObjectSet set(&control, 4, 1);
  KorDMObject* object = set_test_object();
  ASSERT_TRUE(set.add_object(object, true, false));
  EXPECT_FALSE(set.add_object(object, true, false));
  EXPECT_FALSE(set.add_object(nullptr, true, false));
  // Both refusals, the repeated object and the null pointer, report the same line. The whole list
  // is compared in order, so an additional report fails the test just as a missing one does.
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmobjectset", 331}, {"kordmobjectset", 331}}));
  // One on each side: the refused second addition must not count the object twice in the set or
  // the set twice in the object.
  EXPECT_EQ(set.n_objects(), 1);
  EXPECT_EQ(object->n_object_sets(), 1);
  EXPECT_EQ(set.get_operation_id(), 4);
  EXPECT_EQ(set.get_object_type(), 1);
}

TEST_F(KorDMObjectSetFixture, AModifierGivesEveryMemberItsTypeAndTakesItBack) {
  KorDMObjectSet set(&control, 1, 2);
  KorDMObject* a = set_test_object(1.0);
  KorDMObject* b = set_test_object(2.0);
  // One object joins before the modifier and one after it, so both ways of receiving the type are
  // covered: handed out on attaching and given on adding.
  ASSERT_TRUE(set.add_object(a, true, false));
  ASSERT_TRUE(set.attach_to_modifier(&modifier, 2));
  ASSERT_TRUE(set.add_object(b, true, false));  // a member added later gets it too
  for (KorDMObject* o : {a, b}) EXPECT_EQ(o->get_object_type(&modifier), 2);
  EXPECT_EQ(modifier.get_objects(2)->size(), 2u);
  EXPECT_TRUE(set.attach_to_modifier(&modifier, 2));  // same type: nothing more
  // A set can have only one type with a given modifier. Asking for another one is refused and
  // leaves the first attachment as it was, which the queries below confirm.
  EXPECT_FALSE(set.attach_to_modifier(&modifier, 1));
  EXPECT_EQ(set.get_modifier(2), &modifier);
  EXPECT_EQ(set.get_modifier(1), nullptr);
  EXPECT_EQ(set.get_object_type(&modifier), 2);
  EXPECT_EQ(set.get_topo(), modifier.get_topo(2));
  // Detaching must undo both sides: the members forget the modifier, and the modifier's list for
  // type 2 becomes empty.
  ASSERT_TRUE(set.detach_from_modifier(&modifier));
  for (KorDMObject* o : {a, b}) EXPECT_FALSE(o->is_attached_to(&modifier));
  EXPECT_TRUE(modifier.get_objects(2)->empty());
  EXPECT_FALSE(set.detach_from_modifier(&modifier));
  EXPECT_EQ(set.get_object_type(&modifier), 0);
  // Four reports for the four calls that fail, in call order: attaching with type 1, asking for
  // the modifier of type 1, detaching a second time, and asking for the type after detaching.
  // Attaching again with the same type leaves none.
  EXPECT_EQ(
      recorder.stems_and_lines(),
      (Lines{{"kordmobjectset", 461}, {"kordmobjectset_i", 116}, {"kordmobjectset", 493}, {"kordmobjectset_i", 129}}));
}

TEST_F(KorDMObjectSetFixture, ModifierRefusalsReportTheirLines) {
  KorDMObjectSet projection(&control, 1, 3);
  EXPECT_FALSE(projection.attach_to_modifier(&modifier, 3));  // the modifier takes types 1 and 2 only
  EXPECT_FALSE(projection.attach_to_modifier(nullptr, 1));
  // Two refused calls leave three reports, because the modifier reports the type it does not take
  // in its own source before the set reports the failed attachment.
  EXPECT_EQ(recorder.stems_and_lines(),
            (Lines{{"kordmmodify", 439}, {"kordmobjectset", 454}, {"kordmobjectset", 464}}));
}

TEST_F(KorDMObjectSetFixture, CreatersAreToldOfEveryChangeAndTraceIt) {
  KorJournalRecorder journal;
  KorDMCreate traced(&journal);
  traced.set_debug_level(1);
  // Drops whatever was written while the creater was set up, so that the list below holds only the
  // lines caused by the set and its object.
  journal.clear();
  KorDMObjectSet set(&control, 1, 1);
  KorDMObject* object = set_test_object();
  ASSERT_TRUE(set.attach_to_creater(&traced, 1));
  ASSERT_TRUE(set.add_object(object, true, false));
  EXPECT_EQ(object->get_object_type(&traced), 1);
  // The object does not know the creater directly as a listener of the test; the message has to
  // travel through the set it belongs to.
  object->is_modified(1, false);
  ASSERT_TRUE(set.detach_from_creater(&traced));
  EXPECT_FALSE(object->is_attached_to(&traced));
  // Attaching, adding and modifying write one line each. Detaching writes two: the set is taken
  // away first, and then its remaining member is reported as removed.
  EXPECT_EQ(journal.lines(),
            (std::vector<std::string>{"in: KorDMCreate::add_object_set", "in: KorDMCreate::object_is_added",
                                      "in: KorDMCreate::object_is_modified", "in: KorDMCreate::remove_object_set",
                                      "in: KorDMCreate::object_is_removed"}));
  EXPECT_TRUE(recorder.empty());
}

TEST_F(KorDMObjectSetFixture, RemovingFromTheLastSetDeletesTheObject) {
  const int registered = KorDMObject::n_registered();
  KorDMObjectSet set(&control, 1, 1);
  KorDMObject* object = set_test_object();
  ASSERT_TRUE(set.add_object(object, true, false));
  ASSERT_TRUE(set.remove_object(object, true, false));
  // The baseline was taken before the object was made, so an equal count means that leaving the
  // last set destroyed it.
  EXPECT_EQ(KorDMObject::n_registered(), registered);
  KorDMObject* other = set_test_object();
  EXPECT_FALSE(set.remove_object(other, true, false));
  EXPECT_TRUE(recorder.contains("kordmobjectset", 388));
  // The refused removal does not delete an object that was never a member, so the test has to free
  // it.
  other->delete_object(false);
}

TEST_F(KorDMObjectSetFixture, WithoutControlTheSetReportsAndStillAdds) {
  KorDMObjectSet set(nullptr, 1, 1);
  ASSERT_TRUE(set.add_object(set_test_object(), true, false));
  // A missing control costs exactly one report and does not stop the addition, so the set still
  // takes the object and has to let it go at its end.
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmobjectset", 286}}));
}

TEST_F(KorDMObjectSetFixture, FindsMembersAndHalfEdgesByKey) {
  KorDMObjectSet set(&control, 1, 1);
  KorDMObject* object = set_test_object();
  KorDbItemKey* key = new BasicsTestItemKey(5);
  object->set_db_item_key(key, true);
  KorCgEntity* face_entity = KorBrTest_make_planar_square();
  auto* face = new KorDMObject(face_entity, nullptr);
  ASSERT_EQ(face->get_half_edges().size(), 4u);
  KorDbItemKey* edge_key = new BasicsTestItemKey(9);
  // The key sits on a half-edge, while only its face becomes a member. The search must therefore
  // look into the half-edges of its members.
  face->get_half_edges()[2]->set_db_item_key(edge_key, false);
  ASSERT_TRUE(set.add_object(object, true, false));
  ASSERT_TRUE(set.add_object(face, true, false));
  // New key objects with the same numbers as those stored above, so a match has to come from
  // comparing keys and not addresses.
  const BasicsTestItemKey five(5), nine(9), other(1);
  EXPECT_EQ(set.find_object(&five, false), object);
  // The answer is the half-edge object that carries the key, not the face that is the member.
  EXPECT_EQ(set.find_object(&nine, false), face->get_half_edges()[2]);
  EXPECT_EQ(set.find_object(&nine, true), nullptr);  // only in modelling mode 2
  // Set on the face only; the half-edges receive the mode from it, and that makes the restricted
  // search below succeed.
  face->set_modeling_mode(2);
  EXPECT_EQ(set.find_object(&nine, true), face->get_half_edges()[2]);
  EXPECT_EQ(set.find_object(&other, false), nullptr);
  EXPECT_EQ(set.find_object(nullptr, false), nullptr);
  EXPECT_TRUE(recorder.contains("kordmobjectset", 401));
}

TEST_F(KorDMObjectSetFixture, ProjectionBaseFollowsTheMembers) {
  // Declared before the set, so it is still there when the set ends.
  KorDMProjBase base(nullptr);
  KorDMObjectSet set(&control, 1, 3);
  EXPECT_TRUE(set.attach_to_proj_base(&base));
  EXPECT_FALSE(set.attach_to_proj_base(&base));
  KorDMObject* object = set_test_object();
  ASSERT_TRUE(set.add_object(object, true, false));
  EXPECT_TRUE(base.is_proj_object(object));
  object->is_modified(0, false);  // not expected with a projection base: reported, then refreshed
  // The list holds only the report from is_modified, so the repeated attachment above is refused
  // without a report.
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmobjectset", 595}}));
  EXPECT_TRUE(base.is_proj_object(object));
  // The base has to drop the object during this call, since leaving its only set also destroys it
  // and a kept pointer would dangle.
  ASSERT_TRUE(set.remove_object(object, true, false));
  EXPECT_FALSE(base.is_proj_object(object));
}

TEST_F(KorDMObjectSetFixture, DeleteObjectEmptiesTheSetAndUndoBringsItBack) {
  KorCMCache cache;
  {
    // The inner block ends the set before the cache that holds its undo data.
    KorDMObjectSet set(&control, 1, 1);
    ASSERT_TRUE(set.attach_to_modifier(&modifier, 1));
    KorCgEntity* entity = basics_test_curve();
    auto* object = new KorDMObject(entity, &cache);
    // Done before a step is opened, so the membership belongs to the starting state, code 0, to
    // which the undo returns.
    ASSERT_TRUE(set.add_object(object, true, false));
    ASSERT_TRUE(cache.open_step(1));
    set.delete_object();
    ASSERT_TRUE(cache.close_step());
    // The set object itself still exists after delete_object; it is only marked invalid, which is
    // what makes these queries and the undo possible.
    EXPECT_FALSE(set.is_valid());
    EXPECT_FALSE(object->is_valid());
    EXPECT_FALSE(modifier.has_object_set(&set));
    set.delete_object();  // again: reported, steps run
    EXPECT_TRUE(recorder.contains("kordmobjectset", 168));
    ASSERT_TRUE(cache.undo_redo(0));
    EXPECT_TRUE(set.is_valid());
    EXPECT_TRUE(set.is_member(object));
    EXPECT_TRUE(object->is_valid());
    EXPECT_TRUE(modifier.has_object_set(&set));
    // The type is found through the set's attachment to the modifier, so it comes back only if
    // membership and attachment were both restored.
    EXPECT_EQ(object->get_object_type(&modifier), 1);
  }
  // the modifier's topologies were handed to the cache when it ends below
}
