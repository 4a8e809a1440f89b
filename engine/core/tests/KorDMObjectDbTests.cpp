// Database binding of modelled objects on the test database: curves,
// surfaces and faces stored and reloaded, faces with sub-item keys on their
// half-edge objects, a re-store after a layout change, a second database,
// removal, half-edge objects without key, failing writes and bad answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMTestDatabase.h"

namespace {

using DbLines = std::vector<std::pair<std::string, int>>;

// Answers -1 for a null key as well as for a key of another type, because the dynamic_cast gives
// null in both cases. Tests can compare ids without checking the key first.
int key_id(const KorDbItemKey* key) {
  const auto* own = dynamic_cast<const KorDMTestDbKey*>(key);
  return own ? own->id() : -1;
}

KorDMObject* db_object(KorCgEntity* entity) {
  return new KorDMObject(entity, nullptr);
}

// The largest distance at 17 evenly spaced parameters, ends included. Both curves are evaluated at
// parameters from a's range, so b must cover that range too.
double db_curve_gap(const KorCgCurve& a, const KorCgCurve& b) {
  double worst = 0.0;
  for (int i = 0; i <= 16; ++i) {
    const double t = a.start_param() + (a.end_param() - a.start_param()) * i / 16.0;
    worst = std::max(worst, a.position(t).distance(b.position(t)));
  }
  return worst;
}

}  // namespace

// Balances the live keys around every test. Locals of a test body are destroyed before TearDown
// runs, so databases, objects and keys must all have let go by then. A key that is not handed over
// or released fails the test here, even if its own checks passed.
struct KorDMObjectDbFixture : ::testing::Test {
  void SetUp() override { keys_before = KorDMTestDbKey::live; }
  void TearDown() override {
    EXPECT_EQ(KorDMTestDbKey::live, keys_before);
    EXPECT_EQ(KorDMTestDbNote::live, 0);
  }
  KorAssertionRecorder recorder;
  int keys_before = 0;
};

TEST_F(KorDMObjectDbFixture, CurveAndSurfaceAreStoredAndReloaded) {
  KorDMTestDatabase db;
  std::unique_ptr<KorDMObject> curve(db_object(basics_test_curve(1.0)));
  ASSERT_TRUE(curve->store_in_db(&db, false));
  ASSERT_NE(curve->get_db_item_key(true), nullptr);
  EXPECT_EQ(curve->get_db_obj(), &db);
  const int id = key_id(curve->get_db_item_key(true));
  // Another curve written under the key comes back through a reload.
  std::unique_ptr<KorCgSplineCurve> other(basics_test_curve(2.0));
  // Changes the item behind the object's back, so the object still holds the old curve until
  // update_entity_from_db reads the item again.
  ASSERT_TRUE(db.replace_item_object(curve->get_db_item_key(true), *other).ok());
  ASSERT_TRUE(curve->update_entity_from_db());
  EXPECT_LT(db_curve_gap(*static_cast<KorCgCurve*>(curve->get_working_entity()), *other), 1e-12);
  // A new object loads the same item.
  KorDbItemKey* key = KorDMTestDatabase::key_of(id);
  bool loaded = false;
  // The constructor takes the key over and clears the caller's pointer. The object is distinct
  // from the first one, yet is_same_as answers true because both are bound to the same item.
  std::unique_ptr<KorDMObject> again(new KorDMObject(&db, key, &loaded, nullptr));
  EXPECT_EQ(key, nullptr);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(again->is_same_as(curve.get()));
  EXPECT_LT(db_curve_gap(*static_cast<KorCgCurve*>(again->get_working_entity()), *other), 1e-12);

  std::unique_ptr<KorDMObject> surface(db_object(KorBrTest_make_wave_surface(5, 2.0, 0.3)));
  ASSERT_TRUE(surface->store_in_db(&db, false));
  // A null database means the one the object is already bound to. The item then counts two writes,
  // one from adding it and one from this call.
  ASSERT_TRUE(surface->store_in_db(nullptr, false));  // written again under its key
  EXPECT_EQ(db.n_writes(key_id(surface->get_db_item_key(true))), 2);
  EXPECT_TRUE(recorder.empty());
}

TEST_F(KorDMObjectDbFixture, AFaceLoadsWithTheSubItemKeysOnItsHalfEdges) {
  KorDMTestDatabase db;
  std::unique_ptr<KorBrFace> brep(KorBrTest_make_square_with_hole(0.25));
  KorDbItemKey* key = nullptr;
  ASSERT_TRUE(db.add_item(*brep, key, nullptr).ok());
  // Order of the sub-item ids: index 0 belongs to the face, then two follow for each half-edge.
  // Half-edge i has index 1 + 2 * i for get_db_item_key(true) and 2 + 2 * i for
  // get_db_item_key(false), so the last of the five, i = 4, uses 9 and 10.
  const std::vector<int> subs = db.sub_items(key_id(key));
  bool loaded = false;
  std::unique_ptr<KorDMObject> face(new KorDMObject(&db, key, &loaded, nullptr));
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(face->is_face());
  EXPECT_EQ(key_id(face->get_db_item_key(false)), subs[0]);
  const KorArray<KorDMObject*>& half_edges = face->get_half_edges();
  ASSERT_EQ(half_edges.size(), 5u);
  for (std::size_t i = 0; i < half_edges.size(); ++i) {
    EXPECT_EQ(key_id(half_edges[i]->get_db_item_key(true)), subs[1 + 2 * i]);
    EXPECT_EQ(key_id(half_edges[i]->get_db_item_key(false)), subs[2 + 2 * i]);
    EXPECT_EQ(half_edges[i]->get_db_obj(), &db);
  }
  // A half-edge object reloads its face.
  EXPECT_TRUE(half_edges[0]->update_entity_from_db());
  // Writing a half-edge object writes its directed edge under its key.
  const int edge_writes = db.n_writes(subs[1]);
  EXPECT_TRUE(face->get_half_edges()[0]->store_in_db(nullptr, false));
  EXPECT_EQ(db.n_writes(subs[1]), edge_writes + 1);
}

TEST_F(KorDMObjectDbFixture, AFaceStoredAfterALayoutChangeGetsNewKeysAndFalse) {
  KorDMTestDatabase db;
  std::unique_ptr<KorDMObject> face(db_object(KorBrTest_make_planar_square(1.0)));
  ASSERT_TRUE(face->store_in_db(&db, false));
  const int old_id = key_id(face->get_db_item_key(true));
  const int old_edge = key_id(face->get_half_edges()[0]->get_db_item_key(true));
  ASSERT_NE(old_edge, -1);
  std::unique_ptr<KorBrFace> holed(KorBrTest_make_square_with_hole(0.2));
  // The square has four half-edges and the holed face five, so the stored sub-items no longer
  // match the object. The test keeps ownership of the face passed in.
  ASSERT_EQ(face->update_geometry(holed.get(), false), KorDMGeometry::ClassChanged);
  recorder.clear();
  // False does not mean that nothing was stored. The face was written as a new item and the old
  // one removed, so ids noted earlier are no longer valid and the caller has to read the keys
  // again.
  EXPECT_FALSE(face->store_in_db(nullptr, false));
  EXPECT_EQ(recorder.stems_and_lines(), (DbLines{{"kordmobject", 1080}}));
  const int new_id = key_id(face->get_db_item_key(true));
  EXPECT_NE(new_id, old_id);
  EXPECT_FALSE(db.has_item(old_id));
  ASSERT_TRUE(db.has_item(new_id));
  EXPECT_TRUE(db.item_entity(new_id)->isA(KorBrFace::type_id()));
  // The new item brings its own sub-items, and the half-edge objects must carry those keys instead
  // of the ones from the first store.
  const std::vector<int> subs = db.sub_items(new_id);
  ASSERT_EQ(face->get_half_edges().size(), 5u);
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(key_id(face->get_half_edges()[i]->get_db_item_key(true)), subs[1 + 2 * i]);
  // The same layout is written in place.
  EXPECT_TRUE(face->store_in_db(nullptr, false));
  EXPECT_EQ(key_id(face->get_db_item_key(true)), new_id);
}

TEST_F(KorDMObjectDbFixture, ASecondDatabaseAndAKeylessHalfEdgeAreRefusedUntouched) {
  KorDMTestDatabase db;
  KorDMTestDatabase other;
  std::unique_ptr<KorDMObject> curve(db_object(basics_test_curve()));
  ASSERT_TRUE(curve->store_in_db(&db, false));
  // An object stays with its first database. The refused call leaves the binding alone, adds
  // nothing to the other database and leaves two reports, in this order.
  EXPECT_FALSE(curve->store_in_db(&other, false));
  EXPECT_EQ(curve->get_db_obj(), &db);
  EXPECT_EQ(other.n_items(), 0);
  EXPECT_EQ(recorder.stems_and_lines(), (DbLines{{"kordmobject", 1003}, {"kordmobject", 1223}}));

  recorder.clear();
  std::unique_ptr<KorDMObject> face(db_object(KorBrTest_make_planar_square(1.0)));
  // The face was not stored, so its half-edge has no key yet. A half-edge object without a key
  // cannot be added as an item of its own and is refused.
  KorDMObject* half_edge = face->get_half_edges()[0];
  EXPECT_FALSE(half_edge->store_in_db(&other, false));
  EXPECT_EQ(other.n_items(), 0);
  EXPECT_EQ(half_edge->get_db_item_key(true), nullptr);
  EXPECT_EQ(recorder.stems_and_lines(), (DbLines{{"kordmobject", 1144}}));
}

TEST_F(KorDMObjectDbFixture, RemovalKeepsTheKeyAndSparesProtectedItems) {
  KorDMTestDatabase db;
  std::unique_ptr<KorDMObject> curve(db_object(basics_test_curve()));
  ASSERT_TRUE(curve->store_in_db(&db, false));
  const int id = key_id(curve->get_db_item_key(true));
  db.set_protected(curve->get_db_item_key(true), true);
  // The database protects the item, so removal answers false and leaves it in place. Once the
  // protection is lifted, the same call succeeds.
  EXPECT_FALSE(curve->remove_from_db());
  EXPECT_TRUE(db.has_item(id));
  db.set_protected(curve->get_db_item_key(true), false);
  EXPECT_TRUE(curve->remove_from_db());
  EXPECT_FALSE(db.has_item(id));
  // The key outlives the item. It still says which item the object stood for, which the comparison
  // with the twin below depends on.
  ASSERT_NE(curve->get_db_item_key(true), nullptr);
  KorDbItemKey* key = KorDMTestDatabase::key_of(id);
  std::unique_ptr<KorDMObject> twin(db_object(basics_test_curve()));
  // The twin gets a second key with the same id. Both objects count as the same although the item
  // itself has already been removed.
  twin->set_db_item_key(&db, key);
  EXPECT_TRUE(curve->is_same_as(twin.get()));
  // Comparing with null answers false and also leaves a report, the second one in the list below.
  EXPECT_FALSE(curve->is_same_as(nullptr));
  EXPECT_EQ(recorder.stems_and_lines(), (DbLines{{"kordmobject", 1251}, {"kordmobject", 964}}));
}

TEST_F(KorDMObjectDbFixture, AFailedWriteIsRepairedAsANewItemAndStillAnswersFalse) {
  KorDMTestDatabase db;
  std::unique_ptr<KorDMObject> curve(db_object(basics_test_curve()));
  ASSERT_TRUE(curve->store_in_db(&db, false));
  const int id = key_id(curve->get_db_item_key(true));
  db.set_failure(KorDMTestDatabase::ReplaceItem, true);
  // Replacing fails, so the object drops the old item and adds itself as a new one. The curve is
  // stored afterwards under another id, but the answer stays false to show that the write in place
  // failed.
  EXPECT_FALSE(curve->store_in_db(nullptr, false));
  EXPECT_EQ(recorder.stems_and_lines(), (DbLines{{"kordmobject", 1130}}));
  EXPECT_FALSE(db.has_item(id));
  const int repaired = key_id(curve->get_db_item_key(true));
  EXPECT_NE(repaired, id);
  EXPECT_TRUE(db.has_item(repaired));
  // Adding fails as well: nothing is stored and the object keeps no key.
  db.set_failure(KorDMTestDatabase::AddItem, true);
  recorder.clear();
  EXPECT_FALSE(curve->store_in_db(nullptr, false));
  EXPECT_EQ(curve->get_db_item_key(true), nullptr);
  // The reports follow the attempts: the first is the same as for the failed replacement above,
  // and the other two appear only now that adding fails too.
  EXPECT_EQ(recorder.stems_and_lines(), (DbLines{{"kordmobject", 1130}, {"kordmobject", 1219}, {"kordmobject", 1141}}));
}

TEST_F(KorDMObjectDbFixture, BadAnswersLoadNothingAndLeakNothing) {
  KorDMTestDatabase db;
  std::unique_ptr<KorCgSplineCurve> curve(basics_test_curve());
  KorDbItemKey* key = nullptr;
  ASSERT_TRUE(db.add_item(*curve, key, nullptr).ok());
  db.set_failure(KorDMTestDatabase::GetItemEntityNull, true);
  // Starts as true, so the false expected below must have been written by the constructor.
  bool loaded = true;
  std::unique_ptr<KorDMObject> empty(new KorDMObject(&db, key, &loaded, nullptr));
  EXPECT_FALSE(loaded);
  // The object still exists after a failed load and has to be released like any other.
  EXPECT_EQ(recorder.stems_and_lines(), (DbLines{{"kordmobject", 1300}, {"kordmobject", 369}}));
  empty.reset();

  recorder.clear();
  std::unique_ptr<KorBrFace> brep(KorBrTest_make_planar_square(1.0));
  ASSERT_TRUE(db.add_item(*brep, key, nullptr).ok());
  // The database now leaves the edge keys out of its answer. The face loads all the same, with one
  // report for each of its four half-edges.
  db.set_failure(KorDMTestDatabase::SubKeysMissEdges, true);
  std::unique_ptr<KorDMObject> face(new KorDMObject(&db, key, &loaded, nullptr));
  EXPECT_TRUE(loaded);
  EXPECT_EQ(recorder.count_of("kordmobject", 933), 4u);
  for (KorDMObject* half_edge : face->get_half_edges()) {
    // Only the key asked for with true is missing. The one asked for with false arrived, so the
    // two are set independently of each other.
    EXPECT_EQ(half_edge->get_db_item_key(true), nullptr);
    EXPECT_NE(half_edge->get_db_item_key(false), nullptr);
  }
}
