// Scan-mesh regions on a sheet bent up over a rounded edge: flat areas and
// components, radius and selection rules against independent counts, undo and
// redo of the mesh selection, the region display, bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorDMMeshRegion.h"
#include "KorDMObject.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorScRegionSelection.h"

// A region owns its vertex grid and display attribute: no copies.
static_assert(!std::is_copy_constructible_v<KorDMMeshRegion> && !std::is_copy_assignable_v<KorDMMeshRegion>);

namespace {

constexpr int kRegionColumns = 13;
constexpr int kRegionRows = 4;

// A sheet swept along y (rows 0..3, spacing 1): flat along x from 0 to 3
// (columns 0..6), up a quarter circle of radius 1 about (3, 1) in steps of
// pi/8 (columns 7..10; the strips' normals turn by pi/16, 3pi/16, 5pi/16,
// 7pi/16), then up the wall x = 4 (columns 11, 12; normal turned by pi/2).
// Two triangles a cell.
KorScMesh1* region_sheet() {
  auto* mesh = new KorScMesh1();
  std::vector<std::pair<double, double>> profile;
  for (int i = 0; i <= 6; ++i) profile.emplace_back(0.5 * i, 0.0);
  for (int k = 1; k <= 4; ++k) profile.emplace_back(3.0 + std::sin(k * M_PI / 8), 1.0 - std::cos(k * M_PI / 8));
  profile.emplace_back(4.0, 2.0);
  profile.emplace_back(4.0, 3.0);
  std::vector<KorScVertex*> v;
  for (int r = 0; r < kRegionRows; ++r)
    for (const auto& [x, z] : profile) v.push_back(mesh->create_vertex(Kor3dPoint(x, r, z)));
  for (int r = 0; r + 1 < kRegionRows; ++r)
    for (int c = 0; c + 1 < kRegionColumns; ++c) {
      const int a = c + kRegionColumns * r, b = a + 1, d = a + kRegionColumns, e = d + 1;
      mesh->create_face(KorArray<KorScVertex*>{v[a], v[b], v[e]});
      mesh->create_face(KorArray<KorScVertex*>{v[a], v[e], v[d]});
    }
  return mesh;
}

KorScMesh* region_mesh(KorDMObject* object) {
  return static_cast<KorScMesh*>(object->get_working_entity());
}

// The present mesh's vertices in creation order (column + 13 * row).
std::vector<KorScVertex*> region_vertices(KorDMObject* object) {
  std::vector<KorScVertex*> out;
  for (KorScMeshVertexIterator it(region_mesh(object)); !it.done(); it.next()) out.push_back(it.current_item());
  return out;
}

// The mesh's selection and the region hold the same vertices.
void expect_region_is_mesh_selection(const KorDMMeshRegion& region, KorDMObject* object) {
  std::size_t selected = 0;
  for (KorScVertex* v : region_vertices(object)) {
    EXPECT_EQ(region_mesh(object)->is_selected(v), region.contains(v));
    selected += region_mesh(object)->is_selected(v) ? 1 : 0;
  }
  EXPECT_EQ(selected, region.n_selected_vertices());
  EXPECT_EQ(region_mesh(object)->n_selected_vertices(), selected);
}

struct RegionScene {
  KorDMObject* object;
  bool cached;  // the cache owns the object
  explicit RegionScene(KorCMCache* cache = nullptr) : cached(cache != nullptr) {
    KorCgEntity* entity = region_sheet();
    object = new KorDMObject(entity, cache);
  }
  ~RegionScene() {
    if (!cached) object->delete_object(false);
  }
};

}  // namespace

TEST(KorDMMeshRegion, FlatRegionTakesTheFlatColumnsBelowHalfPiAndTheComponentFromIt) {
  const double tol = Kor3dResObj::same_angle_tol();
  const struct {
    double angle;
    int columns;
  } rows[] = {{0.1, 7}, {M_PI / 4, 9}, {M_PI / 2 - tol - 1e-6, 11}, {M_PI / 2 - tol, 13}, {3.0, 13}};
  for (const auto& row : rows) {
    RegionScene scene;
    KorDMMeshRegion region(scene.object);
    const std::vector<KorScVertex*> v = region_vertices(scene.object);
    ASSERT_TRUE(region.flat_region(v[2 + kRegionColumns], row.angle, true)) << row.angle;
    EXPECT_EQ(region.n_selected_vertices(), static_cast<std::size_t>(row.columns * kRegionRows)) << row.angle;
    for (std::size_t i = 0; i < v.size(); ++i)
      EXPECT_EQ(region.contains(v[i]), static_cast<int>(i % kRegionColumns) < row.columns) << row.angle << " " << i;
    expect_region_is_mesh_selection(region, scene.object);
    // Taking the same area out empties the region; a second time changes nothing.
    EXPECT_TRUE(region.flat_region(v[2 + kRegionColumns], row.angle, false));
    EXPECT_EQ(region.n_selected_vertices(), 0u);
    EXPECT_FALSE(region.flat_region(v[2 + kRegionColumns], row.angle, false));
    EXPECT_FALSE(region_mesh(scene.object)->anything_selected());
  }
}

TEST(KorDMMeshRegion, AVertexTheMeshHasSelectedAlreadyStaysOutOfTheRegion) {
  RegionScene scene;
  KorDMMeshRegion region(scene.object);
  const std::vector<KorScVertex*> v = region_vertices(scene.object);
  ASSERT_TRUE(region_mesh(scene.object)->select(v[0]));
  ASSERT_TRUE(region.flat_region(v[2], 0.1, true));
  EXPECT_FALSE(region.contains(v[0]));
  EXPECT_EQ(region.n_selected_vertices(), 7u * kRegionRows - 1);
  EXPECT_TRUE(region_mesh(scene.object)->is_selected(v[0]));
  // Clearing resets the mesh's whole selection, also what other code selected.
  EXPECT_TRUE(region.remove_region_mesh());
  EXPECT_FALSE(region_mesh(scene.object)->anything_selected());
  EXPECT_EQ(region.n_selected_vertices(), 0u);
  EXPECT_TRUE(region.remove_region_mesh());  // nothing held: true as well
}

TEST(KorDMMeshRegion, CircularRegionTakesTheVerticesWithinTheRadiusOnTheFirstGrid) {
  RegionScene scene;
  KorDMMeshRegion region(scene.object);
  const Kor3dPoint centre(3.2, 1.4, 0.3);
  const double radius = 1.1;
  EXPECT_FALSE(region.has_vertex_grid());
  ASSERT_TRUE(region.circular_region(centre, radius, true));
  EXPECT_TRUE(region.has_vertex_grid());
  std::size_t inside = 0;
  for (KorScVertex* v : region_vertices(scene.object)) {
    const bool near = v->point().distance(centre) <= radius;
    EXPECT_EQ(region.contains(v), near);
    inside += near ? 1 : 0;
  }
  EXPECT_GT(inside, 3u);
  EXPECT_EQ(region.n_selected_vertices(), inside);
  // A vertex added later is not in the grid; a second query over it finds it not.
  KorScVertex* late = region_mesh(scene.object)->create_vertex(Kor3dPoint(3.2, 1.4, 0.3));
  EXPECT_FALSE(region.circular_region(centre, radius, true));
  EXPECT_FALSE(region.contains(late));
  EXPECT_TRUE(region.circular_region(centre, radius, false));
  EXPECT_EQ(region.n_selected_vertices(), 0u);
  expect_region_is_mesh_selection(region, scene.object);
}

TEST(KorDMMeshRegion, SelectedRegionTakesThePickedFacesVerticesOrThePickedPoints) {
  const Kor3dBBox box(Kor3dPoint(0.8, 0.5, -1), Kor3dPoint(3.2, 2.5, 5));
  RegionScene scene;
  KorDMMeshRegion region(scene.object);
  ASSERT_TRUE(region.selected_region(KorScRegionSelection(box), true));
  // Independently: the vertices of the faces lying in the box.
  std::size_t expected = 0;
  for (KorScVertex* v : region_vertices(scene.object)) {
    bool in_face = false;
    for (KorScMeshFaceIterator f(region_mesh(scene.object)); !f.done() && !in_face; f.next()) {
      bool all_in = true;
      for (KorScVertex* w : f.current_item()->vertices()) all_in = all_in && box.contains(w->point());
      in_face = all_in && f.current_item()->contains(v);
    }
    EXPECT_EQ(region.contains(v), in_face);
    expected += in_face ? 1 : 0;
  }
  EXPECT_GT(expected, 0u);
  EXPECT_EQ(region.n_selected_vertices(), expected);
  EXPECT_FALSE(region.selected_region(KorScRegionSelection(box), true));  // nothing new
  // A point cloud: the points in the box.
  auto* cloud = new KorScMesh1();
  for (int i = 0; i < 10; ++i) cloud->create_vertex(Kor3dPoint(0.5 * i, 1.0, 0.0));
  KorCgEntity* entity = cloud;
  auto* points = new KorDMObject(entity, nullptr);
  {
    KorDMMeshRegion on_points(points);
    ASSERT_TRUE(on_points.selected_region(KorScRegionSelection(box), true));
    EXPECT_EQ(on_points.n_selected_vertices(), 5u);  // x = 1.0 .. 3.0
    expect_region_is_mesh_selection(on_points, points);
  }
  points->delete_object(false);
}

TEST(KorDMMeshRegion, UndoAndRedoRestoreTheMeshSelectionVertexForVertex) {
  KorCMCache cache;
  RegionScene scene(&cache);
  KorDMMeshRegion region(scene.object);
  const KorScMesh* original = region_mesh(scene.object);
  ASSERT_TRUE(cache.open_step(1));
  ASSERT_TRUE(region.flat_region(region_vertices(scene.object)[2], 0.1, true));  // 28 vertices
  ASSERT_TRUE(cache.close_step());
  // The step versioned the mesh: the region's vertices are the copy's.
  EXPECT_NE(region_mesh(scene.object), original);
  expect_region_is_mesh_selection(region, scene.object);
  ASSERT_TRUE(cache.open_step(2));
  ASSERT_TRUE(region.circular_region(Kor3dPoint(0, 0, 0), 1.2, false));  // (0,0) (0.5,0) (1,0) (0,1) (0.5,1)
  ASSERT_TRUE(cache.close_step());
  EXPECT_EQ(region.n_selected_vertices(), 23u);
  expect_region_is_mesh_selection(region, scene.object);
  ASSERT_TRUE(cache.open_step(3));
  EXPECT_TRUE(region.remove_region_mesh());
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(4));
  region.delete_object();
  ASSERT_TRUE(cache.close_step());
  const std::size_t counts[] = {0, 28, 23, 0};
  for (int code : {3, 2, 1, 0, 1, 2, 3}) {
    ASSERT_TRUE(cache.undo_redo(code)) << code;
    EXPECT_TRUE(region.is_valid()) << code;
    EXPECT_EQ(region.n_selected_vertices(), counts[code]) << code;
    expect_region_is_mesh_selection(region, scene.object);
  }
  ASSERT_TRUE(cache.undo_redo(2));
  ASSERT_TRUE(cache.undo_redo(4));  // the region deleted: no selection
  EXPECT_FALSE(region.is_valid());
  EXPECT_FALSE(region_mesh(scene.object)->anything_selected());
}

TEST(KorDMMeshRegion, DisplayParametersReachTheRegionAttributeInTheirOrder) {
  KorDiDraw view;  // outlives the object shown on it
  RegionScene scene;
  KorDMMeshRegion region(scene.object);
  region.set_view_parameter(true, 4, 5, 1);  // no view yet: no attribute
  EXPECT_EQ(region.get_region_attrib(), nullptr);
  region.attach_view(&view);
  region.set_view_level(2);
  EXPECT_EQ(scene.object->get_view(), &view);
  EXPECT_EQ(scene.object->get_view_level(), 2);
  const struct {
    bool show;
    int first, second, third;
    double values[6];
  } rows[] = {{true, 4, 5, 1, {4, 1, 5, 1, 2, 0}}, {false, 6, 7, 2, {6, 0, 7, 2, 1, 1}}};
  for (const auto& row : rows) {
    region.set_view_parameter(row.show, row.first, row.second, row.third);
    const auto* attribute = dynamic_cast<const KorDaGaScanAttrib*>(region.get_region_attrib());
    ASSERT_NE(attribute, nullptr);
    const double fixed[5] = {0, 1, 0, 2, 3};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(attribute->setting(14 + i), fixed[i]) << i;
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(attribute->setting(19 + i), row.values[i]) << i;
    bool visible = false;
    KorAttrib *main = nullptr, *face = nullptr, *half = nullptr;
    scene.object->get_view_mode(visible, main, face, half);
    EXPECT_TRUE(visible);
    EXPECT_EQ(main, region.get_region_attrib());
    EXPECT_EQ(face, nullptr);
  }
}

TEST(KorDMMeshRegion, BadAnglesRadiiAndObjectsAreReportedAndChangeNothing) {
  KorAssertionRecorder recorder;
  RegionScene scene;
  KorDMMeshRegion region(scene.object);
  KorScVertex* seed = region_vertices(scene.object)[2];
  for (double angle : {-0.1, std::nan(""), HUGE_VAL}) EXPECT_FALSE(region.flat_region(seed, angle, true));
  EXPECT_EQ(recorder.count_of("kordmmeshregion", 230), 3u);
  for (double radius : {-1.0, std::nan(""), HUGE_VAL}) EXPECT_FALSE(region.circular_region(Kor3dPoint(), radius, true));
  EXPECT_FALSE(region.circular_region(Kor3dPoint(std::nan(""), 0, 0), 1.0, true));
  EXPECT_EQ(recorder.count_of("kordmmeshregion", 330), 4u);
  EXPECT_FALSE(region.flat_region(nullptr, 0.1, true));
  EXPECT_EQ(region.n_selected_vertices(), 0u);
  EXPECT_FALSE(region_mesh(scene.object)->anything_selected());
  KorDMMeshRegion none(nullptr);
  EXPECT_TRUE(recorder.contains("kordmmeshregion", 203));
  EXPECT_FALSE(none.flat_region(seed, 0.1, true));
  EXPECT_FALSE(none.circular_region(Kor3dPoint(), 1.0, true));
  EXPECT_FALSE(none.selected_region(KorScRegionSelection(), true));
  EXPECT_TRUE(none.remove_region_mesh());
}
