// The pick context's own state: key-point objects of curves, polygons,
// control grids and scan meshes, pending modifications, the key-point
// selection, undo under a cache and refused input.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <type_traits>

#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorDMPick.h"
#include "KorDMPickTestSupport.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorJournalRecorder.h"
#include "KorScRegionSelection.h"

namespace {

// Null comes back both when the context gives no key-point object for the object and when that
// object's working entity is not a scan mesh. The mesh is looked up anew on each call and stays
// owned by its key-point object, so a pointer kept across a rebuild or an undo may no longer be
// the current mesh.
const KorScMesh* context_kp_mesh(const KorDMPick& pick, const KorDMObject* object) {
  const KorDMObject* kp = pick.get_kp_object(object);
  return kp ? dynamic_cast<const KorScMesh*>(kp->get_working_entity()) : nullptr;
}

// The map stores list pointers, so find yields a pointer to a pointer, null when the object has no
// entry. A missing entry and an empty list both count as 0; a test that must tell them apart has
// to ask contains as well.
std::size_t context_selected(const KorDMPick& pick, KorDMObject* object) {
  const KorDMPick::KPList* const* list = pick.get_pre_defined_kps()->find(object);
  return list ? (*list)->size() : 0;
}

// add_single_kp_selection takes the key-point pointer by reference and may null it, so a new
// expression cannot be passed to it directly. The by-value parameter gives it a variable to clear.
// The caller hands the key point over and must not use it again, whatever the return value.
bool context_select(KorDMPick& pick, KorDMObject* object, KorDMKP* kp, bool remove = false) {
  return pick.add_single_kp_selection(object, kp, remove);
}

}  // namespace

// The context takes over key points given by raw pointer and ends the key-point objects it made. A
// copy would leave two contexts answerable for the same ones, so copying has to fail at compile
// time.
static_assert(!std::is_copy_constructible_v<KorDMPick> && !std::is_copy_assignable_v<KorDMPick>);

// Checks the key-point mesh of each object against its control structure by counts, then by
// position. The curve and the polygon are open chains, so n points give n - 1 edges and no face: 6
// give 5, and 5 give 4.
TEST(KorDMPickContext, KeyPointObjectsStandForTheControlStructures) {
  PickTestScene scene;
  struct Row {
    const KorDMObject* object;
    KorArray<int> counts;
    std::size_t vertices, edges, faces;
  };
  // 6 x 5 grid: 30 vertices, 20 cells, 5 * 5 + 6 * 4 = 49 edges.
  const Row rows[] = {
      {scene.grid.get(), {6, 5}, 30, 49, 20}, {scene.curve.get(), {6}, 6, 5, 0}, {scene.polygon.get(), {5}, 5, 4, 0}};
  for (const Row& row : rows) {
    const KorDMPick::Info* info = scene.pick.get_info(row.object);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kp_counts, row.counts);
    const KorScMesh* mesh = context_kp_mesh(scene.pick, row.object);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->n_vertices(), row.vertices);
    EXPECT_EQ(mesh->n_edges(), row.edges);
    EXPECT_EQ(mesh->n_faces(), row.faces);
    // Every vertex lies at its key point's control point, read on the object.
    ASSERT_EQ(info->vertex_kps.size(), row.vertices);
    for (std::size_t n = 0; n < row.vertices; ++n)
      EXPECT_EQ(
          mesh->vertex_by_number(n)->point().distance(info->vertex_kps[n]->geometry(*row.object->get_working_entity())),
          0.0);
  }
  // Grid vertices run row by row: number i * nv + j is control point (i, j).
  const KorDMKP* kp = scene.pick.get_info(scene.grid.get())->vertex_kps[3 * 5 + 2];
  // Entry 3 * 5 + 2 = 17 must decode to (3, 2). A mesh numbered column by column would have the
  // same counts, and only the two indices tell the directions apart.
  EXPECT_EQ(kp->kind(), KorDMKP::Surface);
  EXPECT_EQ(kp->get_index(), 3);
  EXPECT_EQ(kp->get_index2(), 2);
  // A scan mesh is its own key-point object.
  EXPECT_EQ(scene.pick.get_info(scene.scan.get()), nullptr);
  EXPECT_TRUE(scene.pick.contains(scene.scan.get()));
}

// A refused second registration must leave the count at four, and an object that was never added
// cannot be removed. Removing the scan afterwards covers an object for which the context keeps no
// info record.
TEST(KorDMPickContext, RegistrationIsRefusedTwiceAndRemovalEndsTheKeyPointObject) {
  PickTestScene scene;
  EXPECT_FALSE(scene.pick.add_object(scene.grid.get(), true));
  EXPECT_EQ(scene.pick.n_objects(), 4u);
  std::unique_ptr<KorDMObject> stranger(pick_test_object(pick_test_cubic(1.0)));
  EXPECT_FALSE(scene.pick.remove_object(stranger.get(), true));

  // The pointer is fetched before the removal because the context cannot supply it afterwards.
  // From then on it serves only as a value to look up with is_registered and must not be
  // dereferenced.
  const KorDMObject* kp_object = scene.pick.get_kp_object(scene.curve.get());
  ASSERT_TRUE(KorDMObject::is_registered(kp_object));
  ASSERT_TRUE(scene.pick.remove_object(scene.curve.get(), true));
  EXPECT_FALSE(KorDMObject::is_registered(kp_object));
  EXPECT_FALSE(scene.pick.contains(scene.curve.get()));
  ASSERT_TRUE(scene.pick.remove_object(scene.scan.get(), true));
  EXPECT_EQ(scene.pick.get_objects(), (KorArray<KorDMObject*>{scene.grid.get(), scene.polygon.get()}));
}

// Two records for one object merge to the larger kind, whatever their order: 1 then 2 and 2 then 1
// both leave 2. The selection survives only if both kinds are 0, so a later 0 does not bring back
// what a 1 dropped.
TEST(KorDMPickContext, PendingModificationsMergeAndNonZeroKindsDropTheSelection) {
  struct Row {
    int first, second, pending;
    bool selection_kept;
  };
  const Row rows[] = {{1, 0, 1, false}, {1, 2, 2, false}, {2, 1, 2, false}, {0, 1, 1, false}, {0, 0, 0, true}};
  for (const Row& row : rows) {
    // Each row needs its own scene, since pending kinds and selections stay in the context and
    // would carry over into the next row.
    PickTestScene scene;
    ASSERT_TRUE(context_select(scene.pick, scene.grid.get(), new KorDMSurfaceKP(1, 1)));
    EXPECT_TRUE(scene.pick.object_is_modified(scene.grid.get(), row.first));
    EXPECT_TRUE(scene.pick.object_is_modified(scene.grid.get(), row.second));
    EXPECT_EQ(scene.pick.pending_modification(scene.grid.get()), row.pending);
    EXPECT_EQ(context_selected(scene.pick, scene.grid.get()), row.selection_kept ? 1u : 0u);
  }
  PickTestScene scene;
  std::unique_ptr<KorDMObject> stranger(pick_test_object(pick_test_cubic(1.0)));
  // Neither an object that is not held nor the unknown kind 7 may leave a record. The value -1
  // means nothing is pending, which is different from a pending kind 0.
  EXPECT_FALSE(scene.pick.object_is_modified(stranger.get(), 1));
  EXPECT_FALSE(scene.pick.object_is_modified(scene.grid.get(), 7));
  EXPECT_EQ(scene.pick.pending_modification(scene.grid.get()), -1);
}

// A kind-0 record has two outcomes, decided by the control structure found at the next pick. With
// unchanged counts the key-point object stays and its vertices move; with changed counts it is
// replaced.
TEST(KorDMPickContext, AMovedControlPointMovesItsVertexAndANewStructureRebuildsTheObject) {
  PickTestScene scene;
  const KorDMObject* grid_kp = scene.pick.get_kp_object(scene.grid.get());
  auto* surface = dynamic_cast<KorCgSplineSurface*>(scene.grid->get_working_entity());
  const Kor3dPoint moved(4.5, 3.1, 2.0);
  // The surface is edited directly, so the context learns of the change only through the
  // object_is_modified call that follows. Without that record the key-point mesh would keep the
  // old position.
  ASSERT_TRUE(surface->set_control_point(2, 2, moved).ok());
  ASSERT_TRUE(scene.pick.object_is_modified(scene.grid.get(), 0));
  // Pending work is carried out at the next pick.
  std::unique_ptr<KorDMPickPT> hit(scene.pick.pick_point(Kor3dPoint(100, 100, 100), 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(scene.pick.pending_modification(scene.grid.get()), -1);
  EXPECT_EQ(scene.pick.get_kp_object(scene.grid.get()), grid_kp);
  // Control point (2, 2) is vertex 2 * 5 + 2 = 12. The distance is compared with exactly 0.0
  // because the vertex has to take the point's coordinates unchanged, with no arithmetic in
  // between.
  EXPECT_EQ(context_kp_mesh(scene.pick, scene.grid.get())->vertex_by_number(2 * 5 + 2)->point().distance(moved), 0.0);

  // A curve of higher degree has one control point more: the kind-0 record
  // rebuilds its key-point object and ends the old one.
  const KorDMObject* curve_kp = scene.pick.get_kp_object(scene.curve.get());
  auto* curve = dynamic_cast<KorCgSplineCurve*>(scene.curve->get_working_entity());
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 7; ++i) points.append(Kor3dPoint(1.5 * i, 8.0, 5.0));
  ASSERT_TRUE(curve->set(KorSbQrtBSpline(4, KorInterval(0.0, 1.0), 4, 1), points, nullptr).ok());
  // The kind is again 0, although the curve now has 7 control points instead of 6. The caller need
  // not announce a changed structure: the counts differ, and that alone forces the rebuild.
  ASSERT_TRUE(scene.pick.object_is_modified(scene.curve.get(), 0));
  hit.reset(scene.pick.pick_point(Kor3dPoint(100, 100, 100), 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(KorDMObject::is_registered(curve_kp));
  EXPECT_EQ(scene.pick.get_info(scene.curve.get())->kp_counts, KorArray<int>{7});
  // The mesh has to be fetched again here, because the key-point object that held the former one
  // has ended.
  const KorScMesh* mesh = context_kp_mesh(scene.pick, scene.curve.get());
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->n_vertices(), 7u);
  EXPECT_EQ(mesh->vertex_by_number(6)->point().distance(points[6]), 0.0);
}

// Key points are compared by value, not by address: a fresh object with the same indices counts as
// a duplicate when adding and finds the stored one when removing. The valid ranges are 0 to 5 by 0
// to 4 on the grid, 0 to 5 on the curve and 0 to 15 on the scan.
TEST(KorDMPickContext, TheSelectionKeepsEachKeyPointOnceAndRefusesWhatTheObjectLacks) {
  PickTestScene scene;
  KorDMPick& pick = scene.pick;
  KorDMObject* grid = scene.grid.get();
  EXPECT_TRUE(context_select(pick, grid, new KorDMSurfaceKP(0, 4)));
  EXPECT_FALSE(context_select(pick, grid, new KorDMSurfaceKP(0, 4)));  // equal: given one deleted
  EXPECT_TRUE(context_select(pick, grid, new KorDMSurfaceKP(5, 0)));
  EXPECT_EQ(context_selected(pick, grid), 2u);
  EXPECT_FALSE(context_select(pick, grid, new KorDMSurfaceKP(2, 2), true));  // not selected
  EXPECT_EQ(context_selected(pick, grid), 2u);

  // Key points outside the grid, of another kind, and objects not held.
  EXPECT_FALSE(context_select(pick, grid, new KorDMSurfaceKP(6, 0)));
  EXPECT_FALSE(context_select(pick, grid, new KorDMSurfaceKP(0, -1)));
  EXPECT_FALSE(context_select(pick, grid, new KorDMCurveKP(0)));
  EXPECT_FALSE(context_select(pick, scene.curve.get(), new KorDMCurveKP(6)));
  EXPECT_TRUE(context_select(pick, scene.scan.get(), new KorDMMeshKP(15)));
  EXPECT_FALSE(context_select(pick, scene.scan.get(), new KorDMMeshKP(16)));
  std::unique_ptr<KorDMObject> stranger(pick_test_object(pick_test_grid()));
  // A named variable is used in place of the helper so that the effect on the caller's pointer can
  // be seen. It is null even after a refusal, so the caller has nothing left to delete.
  KorDMKP* kp = new KorDMSurfaceKP(0, 0);
  EXPECT_FALSE(pick.add_single_kp_selection(stranger.get(), kp, false));
  EXPECT_EQ(kp, nullptr);
  EXPECT_FALSE(pick.get_pre_defined_kps()->contains(stranger.get()));
  {
    // The recorder lives only for this block, so the assertion it holds can come only from the
    // call with the null key point.
    KorAssertionRecorder recorder;
    KorDMKP* none = nullptr;
    EXPECT_FALSE(pick.add_single_kp_selection(grid, none, false));
    EXPECT_TRUE(recorder.contains("kordmpick", 561));
  }

  // Removing the last key points leaves an empty list, which frees nothing.
  EXPECT_TRUE(context_select(pick, grid, new KorDMSurfaceKP(0, 4), true));
  EXPECT_TRUE(context_select(pick, grid, new KorDMSurfaceKP(5, 0), true));
  EXPECT_TRUE(pick.get_pre_defined_kps()->contains(grid));
  EXPECT_EQ(context_selected(pick, grid), 0u);
  // The call returns false because no key point was selected, yet it still drops the empty list
  // from the map, as the contains check after it shows.
  EXPECT_FALSE(pick.free_add_kp_selection(grid));
  EXPECT_FALSE(pick.get_pre_defined_kps()->contains(grid));
  // Null frees every selection: true only when some key point was selected.
  EXPECT_TRUE(pick.free_add_kp_selection(nullptr));
  EXPECT_TRUE(pick.get_pre_defined_kps()->empty());
  EXPECT_FALSE(pick.free_add_kp_selection(nullptr));
  // Removing an object drops its selection.
  EXPECT_TRUE(context_select(pick, scene.polygon.get(), new KorDMPolygonKP(4)));
  EXPECT_TRUE(pick.remove_object(scene.polygon.get(), true));
  EXPECT_TRUE(pick.get_pre_defined_kps()->empty());
}

// Step 1 adds the grid and selects (1, 1), step 2 exchanges that for (4, 3), and step 3 moves
// control point (3, 3). The argument of undo_redo is the step whose end state is wanted, so 3 to 1
// goes back two steps at once and 0 is the state before the grid was added.
TEST(KorDMPickContext, SelectionsAndKeyPointMeshesFollowUndoAndRedo) {
  KorCMCache cache;
  KorDMObject* grid = pick_test_object(pick_test_grid(), &cache);
  {
    KorDMPick pick(&cache);
    ASSERT_TRUE(cache.open_step(1));
    ASSERT_TRUE(pick.add_object(grid, true));
    ASSERT_TRUE(context_select(pick, grid, new KorDMSurfaceKP(1, 1)));
    ASSERT_TRUE(cache.close_step());
    ASSERT_TRUE(cache.open_step(2));
    ASSERT_TRUE(context_select(pick, grid, new KorDMSurfaceKP(4, 3)));
    ASSERT_TRUE(context_select(pick, grid, new KorDMSurfaceKP(1, 1), true));
    ASSERT_TRUE(cache.close_step());
    // Step 3 moves a control point; the key-point mesh follows on a copy.
    ASSERT_TRUE(cache.open_step(3));
    // This has to come before the geometry is touched, so that undoing step 3 can bring back the
    // old control point. The working entity is fetched again after it, not kept from before.
    ASSERT_TRUE(grid->prepare_for_geometry_modification());
    const Kor3dPoint old_point = KorDMSurfaceKP(3, 3).geometry(*grid->get_working_entity());
    const Kor3dPoint new_point(6.5, 4.0, -1.0);
    ASSERT_TRUE(KorDMSurfaceKP(3, 3).set_geometry(*grid->get_working_entity(), new_point));
    ASSERT_TRUE(pick.object_is_modified(grid, 0));
    // Pending work is carried out by a pick, so this one must run while step 3 is open. Only then
    // does the update of the key-point mesh belong to that step and get undone with it. What the
    // pick finds does not matter.
    std::unique_ptr<KorDMPickPT> any(pick.pick_point(Kor3dPoint(100, 100, 100), 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(cache.close_step());
    // The mesh is looked up inside the lambda because undo and redo can change which mesh is
    // current. Vertex 3 * 5 + 3 = 18 stands for control point (3, 3).
    const auto vertex_at = [&] { return context_kp_mesh(pick, grid)->vertex_by_number(3 * 5 + 3)->point(); };
    EXPECT_EQ(vertex_at().distance(new_point), 0.0);

    // Each selected key point becomes 10 * i + j, so (4, 3) reads 43 and (1, 1) reads 11. The
    // second index stays below 5, so no two grid points share a code.
    const auto selected = [&] {
      KorArray<int> codes;
      const KorDMPick::KPList* const* list = pick.get_pre_defined_kps()->find(grid);
      if (list)
        for (const KorDMKP* kp : **list) codes.append(10 * kp->get_index() + kp->get_index2());
      return codes;
    };
    EXPECT_EQ(selected(), KorArray<int>{43});
    ASSERT_TRUE(cache.undo_redo(2));
    EXPECT_EQ(vertex_at().distance(old_point), 0.0);
    ASSERT_TRUE(cache.undo_redo(1));
    EXPECT_EQ(selected(), KorArray<int>{11});
    ASSERT_TRUE(cache.undo_redo(3));
    EXPECT_EQ(selected(), KorArray<int>{43});
    EXPECT_EQ(vertex_at().distance(new_point), 0.0);
    // A pick after redo searches the current key-point mesh.
    std::unique_ptr<KorDMPickKP> kp_hit(
        pick.pick_control_point(Kor3dLine(new_point + Kor3dVector(0.0, 0.0, 10.0), Kor3dVector(0.0, 0.0, -1.0)), 0,
                                nullptr, nullptr, false, nullptr));
    ASSERT_NE(kp_hit, nullptr);
    EXPECT_LT(kp_hit->geometry(false).distance(new_point), 1e-9);
    ASSERT_TRUE(cache.undo_redo(0));
    EXPECT_FALSE(pick.contains(grid));
    ASSERT_TRUE(cache.undo_redo(3));
    EXPECT_TRUE(pick.contains(grid));
  }
  // The grid is deleted only after the inner block has ended the context, which holds a plain
  // pointer to it, and before the cache it was created with goes out of scope.
  grid->delete_object(false);
}

// The lines cover a zero direction, a direction with a NaN or infinite component, and an origin
// with one. Wrapping each returned pointer in a unique_ptr frees the pick should one be returned
// against expectation.
TEST(KorDMPickContext, BadPickInputGivesNoPickAndAFailedResult) {
  PickTestScene scene;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::unique_ptr<KorDMObject> stranger(pick_test_object(pick_test_cubic(1.0)));
  KorScHashMap<KorDMObject*, int> unknown;
  unknown.enter(stranger.get(), 0);
  const Kor3dLine lines[] = {Kor3dLine(Kor3dPoint(5, 3, 10), Kor3dVector(0, 0, 0)),
                             Kor3dLine(Kor3dPoint(5, 3, 10), Kor3dVector(0, nan, -1)),
                             Kor3dLine(Kor3dPoint(5, 3, 10), Kor3dVector(0, 0, -inf)),
                             Kor3dLine(Kor3dPoint(nan, 3, 10), Kor3dVector(0, 0, -1)),
                             Kor3dLine(Kor3dPoint(5, inf, 10), Kor3dVector(0, 0, -1))};
  for (const Kor3dLine& line : lines) {
    KorResult result;
    EXPECT_EQ(std::unique_ptr<KorDMPickPT>(scene.pick.pick_point(line, 0, nullptr, nullptr, &result)), nullptr);
    EXPECT_TRUE(result.failed());
    // The result is reset between the two calls. Otherwise the failure left by pick_point would
    // satisfy the check on pick_control_point as well.
    result = KorResult();
    EXPECT_EQ(std::unique_ptr<KorDMPickKP>(scene.pick.pick_control_point(line, 0, nullptr, nullptr, false, &result)),
              nullptr);
    EXPECT_TRUE(result.failed());
  }
  KorResult result;
  EXPECT_EQ(std::unique_ptr<KorDMPickPT>(scene.pick.pick_point(Kor3dPoint(nan, 0, 0), 0, nullptr, nullptr, &result)),
            nullptr);
  EXPECT_TRUE(result.failed());
  // A filter naming an object the context does not hold.
  const Kor3dLine good(Kor3dPoint(5, 3, 10), Kor3dVector(0, 0, -1));
  result = KorResult();
  EXPECT_EQ(std::unique_ptr<KorDMPickPT>(scene.pick.pick_point(good, 0, nullptr, &unknown, &result)), nullptr);
  EXPECT_TRUE(result.failed());
  result = KorResult();
  EXPECT_EQ(std::unique_ptr<KorDMPickKP>(scene.pick.pick_control_point(good, 0, nullptr, &unknown, false, &result)),
            nullptr);
  EXPECT_TRUE(result.failed());
  // The same line without the filter picks.
  EXPECT_NE(std::unique_ptr<KorDMPickPT>(scene.pick.pick_point(good, 0, nullptr, nullptr, nullptr)), nullptr);
}

TEST(KorDMPickContext, ARegionSelectsAndDeselectsExactlyTheKeyPointsInside) {
  PickTestScene scene;
  // Everything with x <= 4.1: grid control points with 2i + 0.3j <= 4.1, curve
  // points 0..2, polygon points 0..2, no scan vertex (x >= 20).
  const auto in_region = [](const Kor3dPoint& p, double x_max) { return p.x() <= x_max; };
  const Kor3dBBox wide(Kor3dPoint(-10, -10, -10), Kor3dPoint(4.1, 20, 10));
  scene.pick.add_region_kp_selection(KorScRegionSelection(wide), false);
  // Works out the expected number without the region code, by testing the x coordinate of each key
  // point. That is enough because the boxes are meant to be wide enough in y and z for x alone to
  // decide.
  const auto count = [&](double x_max, const KorDMObject* object) {
    std::size_t n = 0;
    for (const KorDMKP* kp : scene.pick.get_info(object)->vertex_kps)
      n += in_region(kp->geometry(*object->get_working_entity()), x_max);
    return n;
  };
  EXPECT_EQ(context_selected(scene.pick, scene.grid.get()), count(4.1, scene.grid.get()));
  EXPECT_EQ(context_selected(scene.pick, scene.curve.get()), 3u);
  EXPECT_EQ(context_selected(scene.pick, scene.polygon.get()), 3u);
  EXPECT_EQ(context_selected(scene.pick, scene.scan.get()), 0u);
  // Taking out a narrower region leaves exactly the key points between.
  const Kor3dBBox narrow(Kor3dPoint(-10, -10, -10), Kor3dPoint(2.1, 20, 10));
  scene.pick.add_region_kp_selection(KorScRegionSelection(narrow), true);
  const KorDMPick::KPList* const* left = scene.pick.get_pre_defined_kps()->find(scene.grid.get());
  ASSERT_NE(left, nullptr);
  EXPECT_EQ((*left)->size(), count(4.1, scene.grid.get()) - count(2.1, scene.grid.get()));
  for (const KorDMKP* kp : **left) {
    const double x = kp->geometry(*scene.grid->get_working_entity()).x();
    EXPECT_GT(x, 2.1);
    EXPECT_LE(x, 4.1);
  }
  // The curve points at x = 0 and x = 2 fall into the narrow box, and only the one at x = 4 stays
  // selected.
  EXPECT_EQ(context_selected(scene.pick, scene.curve.get()), 1u);
  // A scan region selects mesh vertices.
  scene.pick.add_region_kp_selection(
      KorScRegionSelection(Kor3dBBox(Kor3dPoint(19.5, -1, -1), Kor3dPoint(20.5, 1.5, 2))), false);
  // The scan vertices lie one unit apart, so the box ending at y = 1.5 leaves out (20, 2), and x =
  // 20.5 leaves out the next row at 21.
  EXPECT_EQ(context_selected(scene.pick, scene.scan.get()), 2u);  // vertices (20, 0) and (20, 1)
}

// The points of all selected objects share a single item, updated as the selection changes. The
// view is declared outside the block because the context still uses it when it ends, and the last
// check needs it afterwards.
TEST(KorDMPickContext, TheSelectionIsShownAsOnePointItemWhileThereIsOne) {
  KorDiDraw view;
  {
    PickTestScene scene;
    KorDMPick& pick = scene.pick;
    pick.attach_view(&view);
    // An empty selection shows nothing and asks nothing of the view.
    pick.draw();
    EXPECT_TRUE(view.events().empty());
    ASSERT_TRUE(context_select(pick, scene.grid.get(), new KorDMSurfaceKP(2, 3)));
    ASSERT_TRUE(context_select(pick, scene.curve.get(), new KorDMCurveKP(5)));
    ASSERT_EQ(view.n_items(), 1u);
    const KorDiRecordedItem* item = view.items()[0];
    const auto* points = item->content_as<KorDi3dPointArrayItem>();
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->points(), (KorArray<Kor3dPoint>{KorDMSurfaceKP(2, 3).geometry(*scene.grid->get_stored_entity()),
                                                      KorDMCurveKP(5).geometry(*scene.curve->get_stored_entity())}));
    const auto* look = item->attribute_as<KorDaGaAttrib>();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->appearance(0), 11);
    EXPECT_EQ(look->appearance(1), 3);
    EXPECT_EQ(look->appearance(2), 2);

    // The same level does not redraw; level 0 takes the item off, 1 shows it again.
    view.clear_events();
    // Level 1 is already in force, since the item is being shown, so setting it again must cause
    // no event. The events were cleared first so that earlier drawing does not count.
    pick.set_view_level(1);
    EXPECT_TRUE(view.events().empty());
    pick.set_view_level(0);
    EXPECT_EQ(view.n_items(), 0u);
    pick.set_view_level(1);
    EXPECT_EQ(view.n_items(), 1u);
    // Freeing the selection takes it off; a failed removal is reported.
    EXPECT_TRUE(pick.free_add_kp_selection(scene.curve.get()));
    EXPECT_EQ(view.items()[0]->content_as<KorDi3dPointArrayItem>()->points().size(), 1u);
    {
      KorAssertionRecorder recorder;
      // The view is told to refuse the next removal. The selection is freed all the same and the
      // call returns true; the failure shows only as an assertion, and the item stays in the view.
      view.fail_next(KorDiDraw::RemoveItem);
      EXPECT_TRUE(pick.free_add_kp_selection(nullptr));
      EXPECT_TRUE(recorder.contains("kordmpick", 1141));
    }
    // The item the view kept is updated by the next selection, not doubled.
    ASSERT_TRUE(context_select(pick, scene.grid.get(), new KorDMSurfaceKP(0, 0)));
    ASSERT_EQ(view.n_items(), 1u);
    EXPECT_EQ(view.items()[0]->content_as<KorDi3dPointArrayItem>()->points().size(), 1u);
  }
  // The context takes its item off the view when it ends.
  EXPECT_EQ(view.n_items(), 0u);
}

// The journal is declared before the scene, so it is destroyed after the context that writes to
// it. It is cleared once the level is set, so that only the calls below are compared.
TEST(KorDMPickContext, TracesTheCallsAtItsDebugLevel) {
  KorJournalRecorder journal;
  PickTestScene scene;
  scene.pick.attach_journal(&journal);
  scene.pick.set_debug_level(3);
  journal.clear();
  const Kor3dLine line(Kor3dPoint(5, 3, 10), Kor3dVector(0, 0, -1));
  std::unique_ptr<KorDMPickPT> point(scene.pick.pick_point(line, 0, nullptr, nullptr, nullptr));
  std::unique_ptr<KorDMPickKP> control(scene.pick.pick_control_point(line, 0, nullptr, nullptr, false, nullptr));
  EXPECT_FALSE(scene.pick.add_object(scene.grid.get(), true));
  scene.pick.set_debug_level(0);  // written at the old level
  // The whole list is compared, so each call may write just one entry line, with none from nested
  // calls. The refused add_object is traced too, because the line is written on entry, before the
  // outcome is known.
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"in: KorDMPick::pick_point", "in: KorDMPick::pick_control_point",
                                                       "in: KorDMPick::add_object", "in: KorDMPick::set_debug_level"}));
  journal.clear();
  EXPECT_FALSE(scene.pick.remove_object(nullptr, true));
  EXPECT_TRUE(journal.lines().empty());
}
