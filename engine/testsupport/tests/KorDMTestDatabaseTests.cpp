// The test database: deep copies under keys, face sub-items with their
// parent, the face key of a directed edge, types, protection, display
// attributes and failure switches.
#include "KorDMTestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorDaGa.h"

// Checks the in-memory database through its public calls: a line and a face with a hole are added,
// read back, switched to fail and deleted. Raw results go into unique_ptr at once because they
// belong to the caller, while the raw pointer stays in use for further calls. The live counters
// are static and shared by the whole process, so the tests depend on earlier objects being gone or
// on a count taken beforehand.
TEST(KorDMTestDatabase, KeepsDeepCopiesAndHandsOutNewOnes) {
  KorDMTestDatabase db;
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  KorDbItemKey* key = nullptr;
  ASSERT_TRUE(db.add_item(line, key, nullptr).ok());
  std::unique_ptr<KorDbItemKey> own(key);
  ASSERT_NE(db.item_entity(static_cast<KorDMTestDbKey*>(key)->id()), &line);
  KorCgEntity* entity = nullptr;
  KorObject* second = nullptr;
  ASSERT_TRUE(db.get_item_entity(key, entity, second, false).ok());
  std::unique_ptr<KorCgEntity> held(entity);
  std::unique_ptr<KorObject> note(second);
  EXPECT_TRUE(entity->isA(KorCgLine::type_id()));
  EXPECT_EQ(KorDMTestDbNote::live, 1);
  EXPECT_TRUE(db.is_item_of_type(key, KorCgCurve::type_id()));
  EXPECT_FALSE(db.is_item_of_type(key, KorBrFace::type_id()));
  db.set_failure(KorDMTestDatabase::GetItemEntity, true);
  KorCgEntity* none = nullptr;
  KorObject* none_second = nullptr;
  EXPECT_FALSE(db.get_item_entity(key, none, none_second, false).ok());
  // A failed read must leave both outputs null, so there is nothing to delete.
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(none_second, nullptr);
}

TEST(KorDMTestDatabase, FaceItemsHaveSubItemsWhoseFaceKeyLeadsBack) {
  // Taken as a baseline; the inner block ends the database and every key holder before the count
  // is compared again.
  const int keys_before = KorDMTestDbKey::live;
  {
    KorDMTestDatabase db;
    std::unique_ptr<KorBrFace> face(KorBrTest_make_square_with_hole(0.25));
    KorDbItemKey* key = nullptr;
    ASSERT_TRUE(db.add_item(*face, key, nullptr).ok());
    std::unique_ptr<KorDbItemKey> face_key(key);
    const int id = static_cast<KorDMTestDbKey*>(key)->id();
    const std::vector<int> subs = db.sub_items(id);
    ASSERT_EQ(subs.size(), 1u + 2u * 5u);  // surface, four outer edges and the hole, each with its curve
    // Slot 0 is the surface, so slot 1 is the first directed edge.
    std::unique_ptr<KorDbItemKey> edge_key(KorDMTestDatabase::key_of(subs[1]));
    EXPECT_TRUE(db.is_item_of_type(edge_key.get(), KorBrDirEdge::type_id()));
    std::unique_ptr<KorDbItemKey> back(db.get_face_key(edge_key.get()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->is_same_key(key));
    std::unique_ptr<KorDbItemKey> parent(db.parent_key(edge_key.get()));
    EXPECT_TRUE(parent && parent->is_same_key(key));
    // A face is not a directed edge, so it has no face key.
    EXPECT_EQ(db.get_face_key(key), nullptr);

    KorScHashMap<const KorCgEntity*, KorDbItemKey*> keys;
    // Passes the caller's face, not the stored copy; the slots match because the copy has the same
    // edges in the same order.
    ASSERT_TRUE(db.get_sub_item_keys(key, face.get(), keys));
    EXPECT_EQ(keys.size(), 11u);
    // The map holds plain pointers, and keys left over would show in the final count.
    for (auto& entry : keys) delete entry.second;

    db.set_protected(key, true);
    EXPECT_TRUE(db.is_item_protected(key));
    // Succeeds although the item is protected: the flag is reported, not enforced. The sub-items
    // go with the face.
    ASSERT_TRUE(db.delete_item(key).ok());
    EXPECT_FALSE(db.has_item(subs[1]));
  }
  EXPECT_EQ(KorDMTestDbKey::live, keys_before);
}

TEST(KorDMTestDatabase, DisplayAttributesAreCopiedInAndOut) {
  KorDMTestDatabase db;
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(0, 1, 0));
  KorDbItemKey* key = nullptr;
  ASSERT_TRUE(db.add_item(line, key, nullptr).ok());
  std::unique_ptr<KorDbItemKey> own(key);
  EXPECT_FALSE(db.has_display_attribute(key));
  KorDaGaCurveAttrib attribute;
  ASSERT_TRUE(db.set_display_attribute(key, &attribute).ok());
  KorDynObj* out = nullptr;
  ASSERT_TRUE(db.get_display_attribute(key, out, true).ok());
  std::unique_ptr<KorDynObj> held(out);
  EXPECT_NE(out, &attribute);
  EXPECT_TRUE(out->isA(KorDaGaCurveAttrib::type_id()));
  db.set_failure(KorDMTestDatabase::RemoveDisplayAttribute, true);
  EXPECT_FALSE(db.remove_display_attribute(key).ok());
  // The switch has to be turned off again, or the next removal would fail as well.
  db.set_failure(KorDMTestDatabase::RemoveDisplayAttribute, false);
  EXPECT_TRUE(db.remove_display_attribute(key).ok());
  EXPECT_FALSE(db.has_display_attribute(key));
}
