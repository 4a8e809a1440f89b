// Geometry change of modelled objects: a face updated with a face of the same
// boundary layout keeps its half-edge objects and takes surface and edge
// curves; a face of another layout is rebuilt and stays in its sets (with and
// without a cache); undo brings back the previous face with half-edge
// versions bound to its edges.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorDMControl.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"

namespace {

KorDMObject* geometry_face_object(KorBrFace* face, KorCMCache* cache) {
  KorCgEntity* entity = face;
  return new KorDMObject(entity, cache);
}

// The object must hold a face, as the result of the cast is used unchecked. For a planar square of
// side s the parameters (1, 1) give the corner (s, s, 0), so one point is enough to tell the
// squares of different size apart.
Kor3dPoint face_point(const KorDMObject* object, double u, double v) {
  const KorBrFace* face = KorBrFace::cast(object->get_working_entity());
  Kor3dPoint p;
  face->geometry()->evaluate(KorUVPar(u, v), &p);
  return p;
}

// Every half-edge object stands for the directed edge of its face with the
// same index and holds that edge's curve.
void expect_bound_to(const KorDMObject* face_object) {
  KorArray<KorBrDirEdge*> edges;
  KorBrFace::cast(face_object->get_working_entity())->get_diredges(edges);
  const KorArray<KorDMObject*>& half_edges = face_object->get_half_edges();
  // In a helper this assertion returns only from the helper. It protects the index loop, while the
  // calling test goes on with the failure recorded.
  ASSERT_EQ(half_edges.size(), edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    EXPECT_EQ(half_edges[i]->get_related_dir_edge(), edges[i]) << i;
    EXPECT_EQ(half_edges[i]->get_working_entity(), edges[i]->geometry()) << i;
    // The stored entity is checked as well as the working one, so a half-edge that still keeps the
    // curve of an earlier face version is noticed.
    EXPECT_EQ(half_edges[i]->get_stored_entity(), edges[i]->geometry()) << i;
  }
}

}  // namespace

TEST(KorDMObjectGeometry, AFaceOfTheSameLayoutIsUpdatedInPlace) {
  KorAssertionRecorder recorder;
  std::unique_ptr<KorDMObject> face(geometry_face_object(KorBrTest_make_planar_square(1.0), nullptr));
  // Kept in an array of its own, because get_half_edges returns a reference to the list that the
  // update might change.
  const KorArray<KorDMObject*> before = face->get_half_edges();
  // The given face stays with the test: the update reads from it but does not take it over, and
  // its edges are read again further down.
  std::unique_ptr<KorBrFace> larger(KorBrTest_make_planar_square(2.0));
  // Any result except a refusal is accepted here; the checks that follow pin down what the update
  // did.
  EXPECT_NE(face->update_geometry(larger.get(), false), KorDMGeometry::Refused);
  // The arrays hold pointers, so equality means that the same half-edge objects are still there in
  // the same order.
  EXPECT_EQ(face->get_half_edges(), before);
  EXPECT_NEAR(face_point(face.get(), 1.0, 1.0).distance(Kor3dPoint(2, 2, 0)), 0.0, 1e-12);
  expect_bound_to(face.get());
  // The edge curves are the given face's, on this face's surface.
  KorArray<KorBrDirEdge*> given;
  larger->get_diredges(given);
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto* curve = KorBrSurfaceCurve::cast(before[i]->get_working_entity());
    EXPECT_EQ(curve->surface_ref(), KorBrFace::cast(face->get_working_entity())->geometry());
    for (double t : {0.0, 0.5, 1.0}) {
      // Maps t from 0 to 1 onto the curve's own range, giving both ends and the middle. The same s
      // is then used on the given curve, so the two curves must agree in their parameter as well
      // as their shape.
      const double s = curve->start_param() + (curve->end_param() - curve->start_param()) * t;
      EXPECT_NEAR(curve->position(s).distance(given[i]->geometry()->position(s)), 0.0, 1e-12);
    }
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMObjectGeometry, AFaceOfAnotherLayoutIsRebuiltAndStaysInItsSets) {
  // The rebuild has to give the same result with and without a cache, though old data must be kept
  // for undo only in the first case.
  for (bool cached : {false, true}) {
    KorAssertionRecorder recorder;
    KorCMCache cache;
    KorCMCache* used = cached ? &cache : nullptr;
    {
      KorDMControl control(nullptr, nullptr, nullptr, used);
      KorDMObjectSet set(&control, 1, 1);
      KorDMObject* face = geometry_face_object(KorBrTest_make_planar_square(1.0), used);
      if (cached) {
        ASSERT_TRUE(cache.open_step(2));
      }
      // In the cached run the addition and the rebuild fall into one step, so the rebuild works on
      // an object whose membership is new in that same step.
      ASSERT_TRUE(set.add_object(face, false, false));
      const KorArray<KorDMObject*> before = face->get_half_edges();
      std::unique_ptr<KorBrFace> holed(KorBrTest_make_square_with_hole(0.2));
      // The square has four directed edges and the holed face five, so the half-edge objects
      // cannot be matched one to one and the layout counts as changed.
      EXPECT_EQ(face->update_geometry(holed.get(), false), KorDMGeometry::ClassChanged) << cached;
      // The object itself must survive the rebuild under the same address, since sets and other
      // holders keep pointers to it. Only its half-edge objects are exchanged.
      EXPECT_TRUE(KorDMObject::is_registered(face));
      EXPECT_TRUE(face->is_valid()) << cached;
      // Membership is recorded on both sides, in the set and in the object, and a rebuild must
      // leave the two in agreement.
      EXPECT_TRUE(set.is_member(face));
      EXPECT_TRUE(face->is_in_object_set(&set));
      ASSERT_EQ(face->get_half_edges().size(), 5u);
      // The old pointers are only compared here and not followed, as the rebuild may have ended
      // the objects behind them.
      for (KorDMObject* half_edge : face->get_half_edges()) EXPECT_FALSE(before.contains(half_edge));
      expect_bound_to(face);
      if (cached) {
        ASSERT_TRUE(cache.close_step());
      }
      EXPECT_TRUE(recorder.empty()) << cached;
    }
  }
}

TEST(KorDMObjectGeometry, UndoBringsBackThePreviousFaceWithItsHalfEdgeVersions) {
  KorAssertionRecorder recorder;
  KorCMCache cache;
  {
    KorDMControl control(nullptr, nullptr, nullptr, &cache);
    KorDMObjectSet set(&control, 1, 1);
    KorDMObject* face = geometry_face_object(KorBrTest_make_planar_square(1.0), &cache);
    ASSERT_TRUE(cache.open_step(2));
    ASSERT_TRUE(set.add_object(face, false, false));
    ASSERT_TRUE(cache.close_step());
    // Address of the face version that belongs to code 2. It is compared after the update and
    // again after the undo, to tell a real return to that version from an equal copy.
    const KorBrFace* first = KorBrFace::cast(face->get_working_entity());
    ASSERT_TRUE(cache.open_step(3));
    std::unique_ptr<KorBrFace> larger(KorBrTest_make_planar_square(3.0));
    EXPECT_NE(face->update_geometry(larger.get(), false), KorDMGeometry::Refused);
    ASSERT_TRUE(cache.close_step());
    // Under a cache the update must work on another face and not overwrite the first one,
    // otherwise there would be nothing for undo to bring back.
    EXPECT_NE(KorBrFace::cast(face->get_working_entity()), first);
    EXPECT_NEAR(face_point(face, 1.0, 1.0).distance(Kor3dPoint(3, 3, 0)), 0.0, 1e-12);
    expect_bound_to(face);

    ASSERT_TRUE(cache.undo_redo(2));
    EXPECT_EQ(KorBrFace::cast(face->get_working_entity()), first);
    EXPECT_NEAR(face_point(face, 1.0, 1.0).distance(Kor3dPoint(1, 1, 0)), 0.0, 1e-12);
    // Undo exchanges the face, and with it all directed edges. Each half-edge object must move
    // back with it, or it would refer to an edge of the larger face.
    expect_bound_to(face);

    ASSERT_TRUE(cache.undo_redo(3));
    EXPECT_NEAR(face_point(face, 1.0, 1.0).distance(Kor3dPoint(3, 3, 0)), 0.0, 1e-12);
    expect_bound_to(face);
    // Preparing through a half-edge object prepares its face.
    ASSERT_TRUE(cache.open_step(4));
    // Read before the call, so that the check asks for exactly one further version and does not
    // depend on how many the steps above left behind.
    const std::size_t versions = face->n_geometry_versions();
    EXPECT_TRUE(face->get_half_edges()[0]->prepare_for_geometry_modification());
    EXPECT_EQ(face->n_geometry_versions(), versions + 1);
    // The new version brings its own directed edges, so the half-edge objects have to be bound
    // again even though no shape has changed.
    expect_bound_to(face);
    ASSERT_TRUE(cache.close_step());
  }
  // Checked after the inner block, so that reports made while the set and the control end are
  // counted too.
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMObjectGeometry, AnEntityTheLayerRefusesChangesNothing) {
  KorAssertionRecorder recorder;
  KorCgEntity* entity = basics_test_curve();
  std::unique_ptr<KorDMObject> curve(new KorDMObject(entity, nullptr));
  // Asked from the object, because the constructor has set the local entity variable to null.
  const KorCgEntity* own = curve->get_working_entity();
  // A surface offered to an object that holds a curve. It stays owned by the test, whatever the
  // object answers.
  std::unique_ptr<KorCgSurface> surface(KorBrTest_make_wave_surface(4, 1.0, 0.1));
  EXPECT_EQ(curve->update_geometry(surface.get(), false), KorDMGeometry::Refused);
  // The pointer must be the same as before, so a refused update neither replaces the curve nor
  // puts a copy in its place.
  EXPECT_EQ(curve->get_working_entity(), own);
  EXPECT_TRUE(recorder.empty());
}
