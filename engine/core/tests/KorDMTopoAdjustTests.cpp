// The adjuster base: working copies of polygons, and adjusters held by the
// object's versioned data under the undo cache (undo restores the previous
// adjuster; the last release deletes it).
#include "KorDMTopoAdjust.h"

#include <gtest/gtest.h>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorSbQrtBSpline.h"

namespace {

// Adds one to an int of the test when it is destroyed, so the test can see the moment the
// reference count lets the adjuster go. The destructor writes through the stored pointer, so the
// int has to outlive the adjuster.
class TrackedAdjust : public KorDMTopoAdjust {
 public:
  TrackedAdjust(KorDMObject* object, int* deleted) : KorDMTopoAdjust(object), deleted_(deleted) {}
  ~TrackedAdjust() override { ++*deleted_; }
  // Leaves the object alone: the tests call generate_copy and update_from_copy themselves, so an
  // adjustment step would only disturb the geometry they compare.
  bool update_object(bool) override { return true; }

 private:
  int* deleted_;
};

TEST(KorDMTopoAdjustCopies, PolygonsAreRestoredExactly) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 4; ++i) points.append(Kor3dPoint(i, 0.5 * i * i, 0.1));
  KorCgEntity* entity = new KorCgPolygon(points);
  KorDMObject* object = new KorDMObject(entity, nullptr);
  int deleted = 0;
  auto* adjust = new TrackedAdjust(object, &deleted);
  // The object takes the one reference to the adjuster. That is why remove_topo_adjuster further
  // down brings the deletion count to 1 with no delete in the test.
  object->set_topo_adjuster(adjust);
  // The copy has to be taken before the point is moved, because it is the state that
  // update_from_copy brings back.
  adjust->generate_copy(false);
  auto* polygon = static_cast<KorCgPolygon*>(object->get_working_entity());
  ASSERT_TRUE(polygon->set_point(2, Kor3dPoint(9, 9, 9)).ok());
  adjust->update_from_copy(false);
  // The distance must be exactly 0.0, with no tolerance: point 2 returns from (9, 9, 9) to (2, 2,
  // 0.1) by having its stored coordinates put back, not by an inverse calculation that could
  // round.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(polygon->get_point(i).distance(points[i]), 0.0);
  adjust->update_from_copy(false);  // the copy stays for later passes
  EXPECT_NE(adjust->get_copy(false), nullptr);
  object->remove_topo_adjuster();
  EXPECT_EQ(deleted, 1);
  object->delete_object(false);
}

TEST(KorDMTopoAdjustCopies, UndoRestoresThePreviousAdjusterAndTheLastReleaseDeletesIt) {
  // Both counters stand outside the block because the adjusters may be deleted as late as the
  // cache's own destruction at its end, and their destructors still write here.
  int deleted_a = 0, deleted_b = 0;
  {
    KorCMCache cache;
    KorCgEntity* entity = basics_test_curve(1.0);
    KorDMObject* object = new KorDMObject(entity, &cache);
    auto* a = new TrackedAdjust(object, &deleted_a);
    auto* b = new TrackedAdjust(object, &deleted_b);
    // Each assignment gets a closed step of its own, so the undo can stop between them. The number
    // given to undo_redo acts as the step to stand at: 1 shows a again, 2 brings b back.
    ASSERT_TRUE(cache.open_step(1));
    object->set_topo_adjuster(a);
    ASSERT_TRUE(cache.close_step());
    ASSERT_TRUE(cache.open_step(2));
    object->set_topo_adjuster(b);
    ASSERT_TRUE(cache.close_step());
    EXPECT_EQ(object->get_topo_adjuster(), b);
    ASSERT_TRUE(cache.undo_redo(1));
    EXPECT_EQ(object->get_topo_adjuster(), a);
    ASSERT_TRUE(cache.undo_redo(2));
    EXPECT_EQ(object->get_topo_adjuster(), b);
    EXPECT_EQ(deleted_a + deleted_b, 0);  // both still held by a version
    object->delete_object(false);
  }
  EXPECT_EQ(deleted_a, 1);
  EXPECT_EQ(deleted_b, 1);
}

TEST(KorDMTopoAdjustCopies, AFacesSurfaceIsRestoredExactly) {
  // One span from 0 to 1 of degree 2 with multiplicity 3 at both ends gives 6 - 2 - 1 = 3 control
  // points in each direction, hence the nine points below.
  const KorSbQrtBSpline b(2, {0.0, 1.0}, {3, 3});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) points.append(Kor3dPoint(i, j, 0.2 * i * j));
  KorCgEntity* entity = new KorBrFace(new KorCgSplineSurface(b, b, points, nullptr, true), true);
  KorDMObject* object = new KorDMObject(entity, nullptr);
  int deleted = 0;
  TrackedAdjust adjust(object, &deleted);
  // This adjuster lives on the stack and is not attached to the object, so the test takes a
  // reference by hand and keeps it.
  adjust.add_ref();
  adjust.generate_copy(false);
  // For a face the copy holds the surface beneath it, not the face itself.
  ASSERT_NE(dynamic_cast<const KorCgSplineSurface*>(adjust.get_copy(false)), nullptr);
  auto* surface = static_cast<KorCgSplineSurface*>(KorBrFace::cast(object->get_working_entity())->geometry());
  const Kor3dPoint before = surface->position(KorUVPar(0.3, 0.6));
  ASSERT_TRUE(surface->set_control_point(1, 1, Kor3dPoint(5, 5, 5)).ok());
  // Shows that the edit really matters at this parameter. The middle control point weighs 0.42 *
  // 0.48 = 0.2016 there and moves by about 7.42, which shifts the surface by about 1.5.
  EXPECT_GT(surface->position(KorUVPar(0.3, 0.6)).distance(before), 0.1);
  adjust.update_from_copy(false);
  // The surface pointer fetched before the restore is used again, so update_from_copy has to write
  // into the existing surface and not put another one in its place.
  EXPECT_EQ(surface->position(KorUVPar(0.3, 0.6)).distance(before), 0.0);
  object->delete_object(false);
}

}  // namespace

namespace {

// A plain adjuster without a deletion counter; the test below reads the reference count from
// n_refs instead.
class CountingAdjust : public KorDMTopoAdjust {
 public:
  explicit CountingAdjust(KorDMObject* object) : KorDMTopoAdjust(object) {}
  bool update_object(bool) override { return true; }
};

}  // namespace

TEST(KorDMTopoAdjust, WorkingCopiesRestoreTheGeometryOfTheirSlot) {
  KorCgEntity* entity = basics_test_curve();
  auto* curve = new KorDMObject(entity, nullptr);
  auto* adjust = new CountingAdjust(curve);
  curve->set_topo_adjuster(adjust);
  EXPECT_EQ(adjust->n_refs(), 1);
  adjust->generate_copy(false);
  ASSERT_NE(adjust->get_copy(false), nullptr);
  auto* shape = static_cast<KorCgSplineCurve*>(curve->get_working_entity());
  const Kor3dPoint before = shape->position(0.9);
  ASSERT_TRUE(shape->set_control_point(1, Kor3dPoint(1, 9, 9)).ok());
  adjust->update_from_copy(false);
  EXPECT_LT(shape->position(0.9).distance(before), 1e-15);
  // Unlike update_from_copy, which keeps the copy for another pass, reset_copy drops it, and
  // get_copy answers null from then on.
  adjust->reset_copy(false);
  EXPECT_EQ(adjust->get_copy(false), nullptr);

  KorCgEntity* square = KorBrTest_make_planar_square(2.0);
  auto* face = new KorDMObject(square, nullptr);
  CountingAdjust face_adjust(face);
  face_adjust.add_ref();
  face_adjust.generate_copy(false);
  ASSERT_NE(dynamic_cast<const KorCgSurface*>(face_adjust.get_copy(false)), nullptr);
  face->delete_object(false);
  curve->remove_topo_adjuster();  // the last reference: the adjuster goes
  curve->delete_object(false);
}

TEST(KorDMCrvTopoAdjust, AnAdjusterForAnObjectThatIsNoCurveIsReported) {
  KorAssertionRecorder recorder;
  // The recorder has to exist first, since the report is made inside the constructor. Construction
  // still completes, and update_object then answers true with nothing to adjust.
  KorDMCrvTopoAdjust nothing(nullptr, nullptr);
  EXPECT_TRUE(recorder.contains("kordmtopoadjust", 120));
  EXPECT_TRUE(nothing.update_object(false));
}
