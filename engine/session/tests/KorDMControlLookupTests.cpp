// Session lookup by database key (a directed edge's key leads to the
// half-edge object of its face), loading through the session, the static
// output written back, and the process-wide projection parameters.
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
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTestDatabase.h"

namespace {

using LookupLines = std::vector<std::pair<std::string, int>>;

// Null or a key of another class fails the cast and gives -1, so a -1 in a failed expectation
// means that no test database key was there.
int lookup_key_id(const KorDbItemKey* key) {
  const auto* own = dynamic_cast<const KorDMTestDbKey*>(key);
  return own ? own->id() : -1;
}

// Restores the process-wide projection parameters of the session.
struct ProjParameterScope {
  // Both members are filled through out parameters in the constructor body. Since the destructor
  // writes them back, the settings return even when a fatal assertion leaves the test early.
  ProjParameterScope() { KorDMControl::get_proj_parameter(proj, control); }
  ~ProjParameterScope() { KorDMControl::set_proj_parameter(proj, control); }
  KorDMParam::Proj proj;
  KorDMParam::ProjControl control;
};

}  // namespace

TEST(KorDMControlLookup, ADirectedEdgesKeyBuildsTheFaceOnceAndFindsItsHalfEdges) {
  KorAssertionRecorder recorder;
  // Taken before any key exists. The comparison after the inner block then covers the keys made by
  // the session, its objects and the test itself.
  const int keys_before = KorDMTestDbKey::live;
  KorDMTestDatabase db;
  std::unique_ptr<KorBrFace> brep(KorBrTest_make_planar_square(1.0));
  // The test owns this key: it is needed only to learn the id of the stored face and is deleted
  // once the sub-items have been read.
  KorDbItemKey* face_key = nullptr;
  ASSERT_TRUE(db.add_item(*brep, face_key, nullptr).ok());
  const std::vector<int> subs = db.sub_items(lookup_key_id(face_key));
  delete face_key;
  {
    KorDMControl session(&db, nullptr, nullptr, nullptr);
    // Baseline taken with the session already built, so the differences below count only what
    // create_object makes.
    const int registered = KorDMObject::n_registered();
    // Directed edge k, counted from zero, is taken at index 2k + 1 of the sub-items: index 3 is k
    // = 1, and index 7 further down is k = 3, which is why it must match get_half_edges()[3].
    KorDbItemKey* edge_key = KorDMTestDatabase::key_of(subs[3]);  // the second directed edge
    KorDMObject* half_edge = session.create_object(edge_key);
    // create_object takes the key over and nulls the caller's pointer, so the test must not delete
    // it.
    EXPECT_EQ(edge_key, nullptr);
    ASSERT_NE(half_edge, nullptr);
    EXPECT_TRUE(half_edge->is_half_edge());
    EXPECT_EQ(lookup_key_id(half_edge->get_db_item_key(true)), subs[3]);
    KorDMObject* face = half_edge->get_mother_face();
    ASSERT_NE(face, nullptr);
    // Asking for one edge builds the whole face: one object for the face and four for the sides of
    // the square, 5 in all.
    EXPECT_EQ(KorDMObject::n_registered(), registered + 5);
    // Another edge of the same face: found through the registry, nothing built.
    KorDbItemKey* other_key = KorDMTestDatabase::key_of(subs[7]);
    KorDMObject* other = session.create_object(other_key);
    EXPECT_EQ(KorDMObject::n_registered(), registered + 5);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->get_mother_face(), face);
    EXPECT_EQ(face->get_half_edges()[3], other);
    // A plain key finds its object itself.
    std::unique_ptr<KorDbItemKey> plain(KorDMTestDatabase::key_of(lookup_key_id(face->get_db_item_key(true))));
    EXPECT_EQ(session.find_object(plain.get()), face);
    EXPECT_TRUE(recorder.empty());
    // Deleting the face has to release the keys of its half-edges as well, or the live count after
    // the block would stay too high.
    delete face;
  }
  EXPECT_EQ(KorDMTestDbKey::live, keys_before);
}

TEST(KorDMControlLookup, KeysWithoutDatabaseOrObjectAnswerAsStated) {
  KorAssertionRecorder recorder;
  KorDMTestDatabase db;
  KorDMControl no_db;
  KorCgEntity* entity = basics_test_curve();
  std::unique_ptr<KorDMObject> curve(new KorDMObject(entity, nullptr));
  // Storing gives the object its database key, whose id is read next.
  ASSERT_TRUE(curve->store_in_db(&db, false));
  // Without a database object no key is converted: the key is looked up as it is.
  std::unique_ptr<KorDbItemKey> key(KorDMTestDatabase::key_of(lookup_key_id(curve->get_db_item_key(true))));
  // The key is a new one with the same id, not the object's own, so the match goes by content and
  // not by address.
  EXPECT_EQ(no_db.find_object(key.get()), curve.get());
  std::unique_ptr<KorDbItemKey> unknown(KorDMTestDatabase::key_of(999));
  EXPECT_EQ(no_db.find_object(unknown.get()), nullptr);
  EXPECT_TRUE(recorder.empty());
  // create_object takes its key by reference, so even a null key needs a variable.
  KorDbItemKey* none = nullptr;
  EXPECT_EQ(no_db.create_object(none), nullptr);
  EXPECT_EQ(recorder.stems_and_lines(), (LookupLines{{"kordmcontrol", 539}}));

  // An item that already has an object: that object, the key deleted.
  KorDMControl session(&db, nullptr, nullptr, nullptr);
  // create_object consumes what it is given, while key stays with its unique_ptr, so a clone is
  // handed in.
  KorDbItemKey* again = static_cast<KorDbItemKey*>(key->clone());
  EXPECT_EQ(session.create_object(again), curve.get());
  EXPECT_EQ(again, nullptr);
}

TEST(KorDMControlLookup, UpdateDataStoresListedObjectsAndSkipsEndedOnes) {
  KorAssertionRecorder recorder;
  KorDMTestDatabase db;
  KorCgEntity* e1 = basics_test_curve(1.0);
  KorCgEntity* e2 = basics_test_curve(2.0);
  KorCgEntity* e3 = basics_test_curve(3.0);
  auto* a = new KorDMObject(e1, nullptr);
  auto* b = new KorDMObject(e2, nullptr);
  auto* c = new KorDMObject(e3, nullptr);
  ASSERT_TRUE(a->store_in_db(&db, false));
  ASSERT_TRUE(b->store_in_db(&db, false));
  ASSERT_TRUE(c->store_in_db(&db, false));
  KorDMOutput& output = KorDMControl::get_output();
  // The output is static and shared by the whole process, so entries left by earlier tests are
  // dropped first.
  output.reset();
  output.objects.append(a);
  output.objects.append(b);
  output.objects.append(c);
  // b ends after it was listed, so update_data meets an entry whose object is gone and must pass
  // over it.
  delete b;
  KorCMCache cache;
  c->attach_cache(&cache);
  ASSERT_TRUE(cache.open_step(2));
  c->delete_object(false);  // under a cache: inactive, kept for undo
  ASSERT_TRUE(cache.close_step());
  const int id_a = lookup_key_id(a->get_db_item_key(true));
  const int id_c = lookup_key_id(c->get_db_item_key(true));
  KorDMControl::update_data();
  // The first write came from store_in_db and the second from update_data. The deleted c stays at
  // its single write from storing.
  EXPECT_EQ(db.n_writes(id_a), 2);
  EXPECT_EQ(db.n_writes(id_c), 1);
  // A deleted object is never found by its key.
  KorDMControl session(&db, nullptr, nullptr, nullptr);
  std::unique_ptr<KorDbItemKey> key_c(KorDMTestDatabase::key_of(id_c));
  EXPECT_EQ(session.find_object(key_c.get()), nullptr);
  EXPECT_TRUE(recorder.empty());
  // Emptied before a is deleted, so that the shared output keeps no pointer to it for later tests.
  output.reset();
  delete a;
}

TEST(KorDMControlLookup, ProjectionDirectionFollowsTheSelector) {
  ProjParameterScope restore;
  struct Row {
    int value;
    Kor3dDirection expected;
    int line;  // 0: no report
  };
  // Selectors 1, 2 and 3 give the axes and 6 gives the direction stored in the parameters.
  // Selectors 4, 5 and 7 report, each at its own place, and leave the caller's direction as it
  // came in.
  const Row rows[] = {{1, Kor3dDirection::x_dir(), 0},    {2, Kor3dDirection::y_dir(), 0},
                      {3, Kor3dDirection::z_dir(), 0},    {6, Kor3dDirection(1, 1, 0), 0},
                      {4, Kor3dDirection(0, -1, 0), 374}, {5, Kor3dDirection(0, -1, 0), 388},
                      {7, Kor3dDirection(0, -1, 0), 396}};
  Kor3dDirection direction(0, -1, 0);
  KorDMControl::get_proj_direction(direction);  // defaults: along_direction false
  EXPECT_EQ(direction.y(), -1.0);
  for (const Row& row : rows) {
    KorAssertionRecorder recorder;
    KorDMParam::Proj proj(4, true, false, 50.0, 0.0, true, false, false, 2, 7, 1, row.value, Kor3dDirection(1, 1, 0));
    KorDMControl::set_proj_parameter(proj, KorDMParam::ProjControl());
    // A fresh start value in each row, equal to none of the directions a valid selector gives, so
    // that "left alone" cannot be mistaken for "written".
    Kor3dDirection got(0, -1, 0);
    KorDMControl::get_proj_direction(got);
    EXPECT_NEAR(got.x(), row.expected.x(), 1e-15) << row.value;
    EXPECT_NEAR(got.y(), row.expected.y(), 1e-15) << row.value;
    EXPECT_NEAR(got.z(), row.expected.z(), 1e-15) << row.value;
    if (row.line)
      EXPECT_EQ(recorder.stems_and_lines(), (LookupLines{{"kordmcontrol", row.line}})) << row.value;
    else
      EXPECT_TRUE(recorder.empty()) << row.value;
  }
  KorDMParam::Proj proj;
  KorDMParam::ProjControl control;
  KorDMControl::get_proj_parameter(proj, control);
  // The last row set selector 7, and reading it back shows that a selector which only leads to a
  // report is still stored unchanged.
  EXPECT_EQ(proj.projection_value, 7);
  EXPECT_TRUE(control.automatic_choice);
}
