// Mesh feature lines of the projection base: the kinds on real scans (an open
// box, a sphere), picks for the thresholds, explicit edges, free, undo, the
// feature-line object, drawing, and the projection onto the lines.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCgBezierCurve.h"
#include "KorCgSplineCurve.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMProjDiagOptions.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

constexpr double kFeatTestPi = 3.141592653589793;

// An open box scan: the top (z = n) and the four walls of the cube [0, n]^3,
// no bottom, on a unit grid; every unit square is cut into two triangles
// along the diagonal from its first corner, faces oriented outwards. Vertices
// shared along the box edges.
KorScMesh* feattest_open_box(int n, double dx = 0.0) {
  auto* mesh = new KorScMesh1();
  std::map<std::tuple<int, int, int>, KorScVertex*> vertices;
  auto at = [&](int x, int y, int z) {
    KorScVertex*& v = vertices[{x, y, z}];
    if (!v) v = mesh->create_vertex(Kor3dPoint(x + dx, y, z));
    return v;
  };
  // Each side: origin o and unit steps a, b with a x b pointing outwards.
  struct Side {
    int o[3], a[3], b[3];
  };
  const Side sides[] = {
      {{0, 0, n}, {1, 0, 0}, {0, 1, 0}},  // top, +z
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},  // y = 0, -y
      {{0, n, 0}, {0, 0, 1}, {1, 0, 0}},  // y = n, +y
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},  // x = 0, -x
      {{n, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // x = n, +x
  };
  for (const Side& s : sides) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        auto corner = [&](int di, int dj) {
          return at(s.o[0] + (i + di) * s.a[0] + (j + dj) * s.b[0], s.o[1] + (i + di) * s.a[1] + (j + dj) * s.b[1],
                    s.o[2] + (i + di) * s.a[2] + (j + dj) * s.b[2]);
        };
        mesh->create_face(KorArray<KorScVertex*>{corner(0, 0), corner(1, 0), corner(1, 1)});
        mesh->create_face(KorArray<KorScVertex*>{corner(0, 0), corner(1, 1), corner(0, 1)});
      }
  }
  return mesh;
}

// A sphere zone of radius r about the origin between the polar angles 20 and
// 160 degrees, on a latitude-longitude grid of triangles.
KorScMesh* feattest_sphere(double r, int n_lat, int n_lon) {
  auto* mesh = new KorScMesh1();
  std::vector<std::vector<KorScVertex*>> rows;
  for (int i = 0; i <= n_lat; ++i) {
    const double theta = (20.0 + 140.0 * i / n_lat) * kFeatTestPi / 180.0;
    std::vector<KorScVertex*> row;
    for (int j = 0; j < n_lon; ++j) {
      const double phi = 2.0 * kFeatTestPi * j / n_lon;
      row.push_back(mesh->create_vertex(
          Kor3dPoint(r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta))));
    }
    rows.push_back(row);
  }
  for (int i = 0; i < n_lat; ++i)
    for (int j = 0; j < n_lon; ++j) {
      const int k = (j + 1) % n_lon;
      mesh->create_face(KorArray<KorScVertex*>{rows[i][j], rows[i + 1][j], rows[i + 1][k]});
      mesh->create_face(KorArray<KorScVertex*>{rows[i][j], rows[i + 1][k], rows[i][k]});
    }
  return mesh;
}

// Scans in a projection base, removed and freed at the end.
struct FeatureScene {
  KorCMCache* cache;
  KorDMProjBase base;
  std::vector<KorDMObject*> objects;
  explicit FeatureScene(KorCMCache* c = nullptr) : cache(c), base(c) {
    base.set_parameter(
        KorDMParam::Proj(4, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
  }
  ~FeatureScene() {
    for (KorDMObject* o : objects) {
      base.remove_proj_object(o, true);
      if (!cache) o->delete_object(false);
    }
  }
  KorDMObject* add(KorCgEntity* entity) {
    auto* object = new KorDMObject(entity, cache);
    objects.push_back(object);
    EXPECT_TRUE(base.add_proj_object(object, true));
    return object;
  }
  const KorArray<KorScEdge*>& edges() const { return *base.get_feature_edges(); }
};

// Whether the point lies on an edge line of the cube [dx, dx + n] x [0, n]^2
// (two of its coordinates at a face of the cube).
bool feattest_on_cube_edge(const Kor3dPoint& p, int n, double dx = 0.0) {
  const double c[3] = {p.x() - dx, p.y(), p.z()};
  int at_face = 0;
  for (double v : c)
    if (std::fabs(v) < 1e-12 || std::fabs(v - n) < 1e-12) ++at_face;
  return at_face >= 2;
}

}  // namespace

TEST(KorDMProjBaseFeature, SharpBendsFollowTheBoxEdgesAndThePickedAngleIsWrittenBack) {
  constexpr int n = 4;
  FeatureScene scene;
  scene.add(feattest_open_box(n));
  EXPECT_FALSE(scene.base.feature_lines_in_use());
  EXPECT_EQ(scene.base.get_feature_line_object(), nullptr);

  // The top rim and the four vertical edges: 8 n unit edges, all on the
  // box's edges; flat edges (bend 0) never pass.
  double angle = 1.0;
  ASSERT_TRUE(scene.base.scan_feature_line_sharp_bend(true, false, Kor3dLine(), 0.0, angle));
  EXPECT_TRUE(scene.base.feature_lines_in_use());
  ASSERT_EQ(scene.edges().size(), 8u * n);
  for (const KorScEdge* e : scene.edges()) {
    EXPECT_TRUE(feattest_on_cube_edge(e->start_vertex()->point(), n));
    EXPECT_TRUE(feattest_on_cube_edge(e->end_vertex()->point(), n));
  }

  // A pick next to the rim edge (1, 0, n)-(2, 0, n) on the top: its bend,
  // a right angle, is written back and gives the same lines.
  angle = 3.0;
  ASSERT_TRUE(scene.base.scan_feature_line_sharp_bend(
      false, true, Kor3dLine(Kor3dPoint(1.6, 0.1, n + 5.0), Kor3dVector(0, 0, -1)), 0.01, angle));
  EXPECT_NEAR(angle, kFeatTestPi / 2.0, 1e-12);
  EXPECT_EQ(scene.edges().size(), 8u * n);

  // Angles out of range are clamped and written back: 0 takes every inner
  // edge, pi none of this box's.
  const std::size_t n_inner = [&] {
    std::size_t count = 0;
    for (KorScMeshEdgeIterator it(static_cast<KorScMesh*>(scene.objects[0]->get_working_entity())); !it.done();
         it.next())
      if (it.current_item()->n_adj_faces() == 2) ++count;
    return count;
  }();
  struct Row {
    double given, written;
    std::size_t n_edges;
  } rows[] = {{-0.5, 0.0, n_inner}, {7.0, kFeatTestPi, 0u}};
  for (const Row& row : rows) {
    angle = row.given;
    ASSERT_TRUE(scene.base.scan_feature_line_sharp_bend(false, false, Kor3dLine(), 0.0, angle));
    EXPECT_EQ(angle, row.written);
    EXPECT_EQ(scene.edges().size(), row.n_edges) << row.given;
  }

  // Picks that miss the box, or lie on a single vertex's side of nothing,
  // answer false and keep the lines; so does an angle that is not a number.
  angle = kFeatTestPi / 2.0;
  ASSERT_TRUE(scene.base.scan_feature_line_sharp_bend(false, false, Kor3dLine(), 0.0, angle));
  const KorArray<KorScEdge*> before = scene.edges();
  double picked = 0.3;
  EXPECT_FALSE(scene.base.scan_feature_line_sharp_bend(
      false, true, Kor3dLine(Kor3dPoint(20, 20, 20), Kor3dVector(0, 0, -1)), 0.01, picked));
  EXPECT_EQ(picked, 0.3);
  double nan = std::nan("");
  EXPECT_FALSE(scene.base.scan_feature_line_sharp_bend(false, false, Kor3dLine(), 0.0, nan));
  EXPECT_TRUE(scene.edges() == before);
}

TEST(KorDMProjBaseFeature, BoundaryOfTwoScansMakesOneObjectWithTheFirstScansEdgesFirst) {
  constexpr int n = 3;
  FeatureScene scene;
  scene.add(feattest_open_box(n));
  scene.add(feattest_open_box(n, 10.0));
  scene.base.scan_feature_line_boundary(true);
  // The open bottom of each box, 4 n edges, the first box's first.
  ASSERT_EQ(scene.edges().size(), 8u * n);
  for (std::size_t i = 0; i < scene.edges().size(); ++i)
    for (const KorScVertex* v : {scene.edges()[i]->start_vertex(), scene.edges()[i]->end_vertex()}) {
      EXPECT_EQ(v->point().z(), 0.0);
      EXPECT_EQ(v->point().x() >= 10.0, i >= 4u * n) << i;
    }

  KorDMObject* lines = scene.base.get_feature_line_object();
  ASSERT_NE(lines, nullptr);
  const auto* scan = dynamic_cast<const KorScMesh*>(lines->get_working_entity());
  ASSERT_NE(scan, nullptr);
  // Two closed loops: shared vertices stay shared, no faces, edges in order.
  EXPECT_EQ(scan->n_faces(), 0u);
  EXPECT_EQ(scan->n_edges(), 8u * n);
  EXPECT_EQ(scan->n_vertices(), 8u * n);
  std::size_t i = 0;
  for (KorScMeshEdgeIterator it(scan); !it.done(); it.next(), ++i) {
    EXPECT_EQ(it.current_item()->start_vertex()->point().distance(scene.edges()[i]->start_vertex()->point()), 0.0);
    EXPECT_EQ(it.current_item()->end_vertex()->point().distance(scene.edges()[i]->end_vertex()->point()), 0.0);
  }
  // Asked again, the same object, not rebuilt.
  EXPECT_EQ(scene.base.get_feature_line_object(), lines);
  EXPECT_EQ(lines->get_working_entity(), scan);

  // Free empties the object's scan and ends the use.
  scene.base.scan_feature_line_free(false);
  EXPECT_FALSE(scene.base.feature_lines_in_use());
  EXPECT_EQ(scene.base.get_feature_line_object(), nullptr);
  EXPECT_EQ(static_cast<const KorScMesh*>(lines->get_working_entity())->n_vertices(), 0u);
}

TEST(KorDMProjBaseFeature, ACurvaturePickOnASphereOfRadiusTenGivesThatRadius) {
  FeatureScene scene;
  scene.add(feattest_sphere(10.0, 40, 80));
  double radius = 0.0, radius_min = 0.0, radius_max = 0.0;
  // Without values (no initialisation yet) the pick finds no curvature.
  const Kor3dLine down_on_equator(Kor3dPoint(30.0, 0.31, 0.17), Kor3dVector(-1, 0, 0));
  EXPECT_FALSE(
      scene.base.scan_feature_line_curvature(false, true, down_on_equator, 0.01, radius, radius_min, radius_max));
  EXPECT_FALSE(scene.base.feature_lines_in_use());

  ASSERT_TRUE(
      scene.base.scan_feature_line_curvature(true, true, down_on_equator, 0.01, radius, radius_min, radius_max));
  EXPECT_NEAR(radius, 10.0, 0.2);
  EXPECT_TRUE(scene.base.is_curvature_displayed());
  // The range comes from the scan's own curvature values.
  double c_min = 0.0, c_max = 0.0;
  scene.base.get_feature_curvature_range(c_min, c_max);
  EXPECT_NEAR(radius_min, std::sqrt(2.0 / c_max), 1e-12);
  EXPECT_NEAR(radius_max, std::sqrt(2.0 / c_min), 1e-12);
  EXPECT_LE(radius_min, radius);
  EXPECT_GE(radius_max, radius);
  double low = 0.0, high = 0.0;
  scene.base.get_feature_radius_range(low, high);
  EXPECT_EQ(low, radius_min);
  EXPECT_NEAR(high, 2.0 * radius - radius_min, 1e-12);
  EXPECT_TRUE(scene.base.feature_lines_in_use());
}

TEST(KorDMProjBaseFeature, CurvatureRangesAndRadiiWithoutPick) {
  FeatureScene scene;
  scene.add(feattest_sphere(10.0, 20, 40));
  KorAssertionRecorder recorder;
  double radius = 10.0, radius_min = 5.0, radius_max = 20.0;
  // A radius of 0 asks for the curvature 10000000: nothing reaches it.
  radius = 0.0;
  ASSERT_TRUE(scene.base.scan_feature_line_curvature(true, false, Kor3dLine(), 0.0, radius, radius_min, radius_max));
  EXPECT_TRUE(scene.base.feature_lines_in_use());
  EXPECT_TRUE(scene.edges().empty());
  EXPECT_TRUE(recorder.contains("kordmprojbase", 1339));
  // A radius inside the range is not reported; the lines of an open box
  // beside the sphere (its edges curve, its sides are flat) border the
  // box's edges.
  scene.add(feattest_open_box(3, 30.0));
  recorder.clear();
  radius = 2.0;
  ASSERT_TRUE(scene.base.scan_feature_line_curvature(true, false, Kor3dLine(), 0.0, radius, radius_min, radius_max));
  EXPECT_TRUE(recorder.contains("kordmprojbase", 1339));
  recorder.clear();
  radius = 15.0;
  ASSERT_TRUE(scene.base.scan_feature_line_curvature(false, false, Kor3dLine(), 0.0, radius, radius_min, radius_max));
  EXPECT_TRUE(recorder.empty());
  const std::size_t n_rim = scene.edges().size();
  EXPECT_GT(n_rim, 0u);
  for (const KorScEdge* e : scene.edges()) EXPECT_GE(e->start_vertex()->point().x(), 30.0);
  // A range given upside down is reported and changes nothing.
  radius_min = 20.0;
  radius_max = 5.0;
  EXPECT_FALSE(scene.base.scan_feature_line_curvature(false, false, Kor3dLine(), 0.0, radius, radius_min, radius_max));
  EXPECT_TRUE(recorder.contains("kordmprojbase", 1309));
  EXPECT_EQ(scene.edges().size(), n_rim);
  double low = 0.0, high = 0.0;
  scene.base.get_feature_radius_range(low, high);
  EXPECT_EQ(low, 5.0);
  EXPECT_EQ(high, 20.0);
}

TEST(KorDMProjBaseFeature, ExplicitEdgesFreeAndUndo) {
  constexpr int n = 2;
  KorCMCache cache;
  {
    FeatureScene scene(&cache);
    ASSERT_TRUE(cache.open_step(1));
    KorDMObject* box = scene.add(feattest_open_box(n));
    scene.base.scan_feature_line_boundary(true);
    ASSERT_TRUE(cache.close_step());
    const KorArray<KorScEdge*> boundary = scene.edges();
    ASSERT_EQ(boundary.size(), 4u * n);

    // An empty list is reported and changes nothing.
    KorAssertionRecorder recorder;
    scene.base.scan_feature_line_explicit(KorArray<KorScEdge*>());
    EXPECT_TRUE(recorder.contains("kordmprojbase", 1476));
    EXPECT_TRUE(scene.base.feature_lines_in_use());
    EXPECT_TRUE(scene.edges() == boundary);

    // Two edges of the box given explicitly.
    KorArray<KorScEdge*> chosen;
    KorScMeshEdgeIterator it(static_cast<KorScMesh*>(box->get_working_entity()));
    chosen.append(it.current_item());
    it.next();
    chosen.append(it.current_item());
    ASSERT_TRUE(cache.open_step(2));
    scene.base.scan_feature_line_explicit(chosen);
    ASSERT_TRUE(cache.close_step());
    EXPECT_TRUE(scene.edges() == chosen);
    ASSERT_TRUE(cache.open_step(3));
    scene.base.scan_feature_line_free(true);
    ASSERT_TRUE(cache.close_step());
    EXPECT_FALSE(scene.base.feature_lines_in_use());

    // Undo and redo bring back each step's lines.
    struct Row {
      int code;
      bool used;
      const KorArray<KorScEdge*>* edges;
    } rows[] = {{2, true, &chosen}, {1, true, &boundary}, {0, false, nullptr}, {3, false, nullptr}};
    for (const Row& row : rows) {
      ASSERT_TRUE(cache.undo_redo(row.code));
      EXPECT_EQ(scene.base.feature_lines_in_use(), row.used) << row.code;
      if (row.edges) {
        EXPECT_TRUE(scene.edges() == *row.edges) << row.code;
      }
    }
  }
}

TEST(KorDMProjBaseFeature, LinesAndCurvatureColoursAreDrawnAndFreeRemovesThem) {
  KorDiDraw view;
  FeatureScene scene;
  scene.base.attach_view(&view);
  scene.base.set_view_level(2);
  scene.add(feattest_sphere(10.0, 12, 24));
  scene.add(feattest_open_box(4, 30.0));
  double radius = 8.0, radius_min = 4.0, radius_max = 12.0;
  ASSERT_TRUE(scene.base.scan_feature_line_curvature(true, false, Kor3dLine(), 0.0, radius, radius_min, radius_max));
  // One line item of 2 points per edge, one coloured mesh per scan over the
  // curvatures of the radius range.
  const auto lines = view.items_of_kind("KorDi3dPointArrayItem");
  ASSERT_EQ(lines.size(), 1u);
  const auto* item = lines[0]->content_as<KorDi3dPointArrayItem>();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->points().size(), 2 * scene.edges().size());
  EXPECT_EQ(item->representation_mode(), 1);
  for (std::size_t i = 0; i < scene.edges().size(); ++i)
    EXPECT_EQ(item->points()[2 * i].distance(scene.edges()[i]->start_vertex()->point()), 0.0);
  const auto colours = view.items_of_kind("KorDiColoredMeshItem");
  ASSERT_EQ(colours.size(), 2u);
  const auto* coloured = colours[0]->content_as<KorDiColoredMeshItem>();
  ASSERT_NE(coloured, nullptr);
  EXPECT_NEAR(coloured->scale().low(), 2.0 / (12.0 * 12.0), 1e-15);
  EXPECT_NEAR(coloured->scale().high(), 2.0 / (4.0 * 4.0), 1e-15);
  EXPECT_EQ(coloured->mesh().positions.size(),
            static_cast<const KorScMesh*>(scene.objects[0]->get_working_entity())->n_vertices());

  // The same range again redraws no colours; another one does.
  view.clear_events();
  ASSERT_TRUE(scene.base.scan_feature_line_curvature(false, false, Kor3dLine(), 0.0, radius, radius_min, radius_max));
  EXPECT_EQ(view.n_accepted(KorDiDraw::UpdateItem), 1);  // the lines only
  radius_max = 14.0;
  ASSERT_TRUE(scene.base.scan_feature_line_curvature(false, false, Kor3dLine(), 0.0, radius, radius_min, radius_max));
  EXPECT_EQ(view.n_accepted(KorDiDraw::UpdateItem), 1 + 3);

  // View level 0 shows no lines, level 1 shows them again without colours.
  scene.base.set_view_level(0);
  EXPECT_EQ(view.items_of_kind("KorDi3dPointArrayItem").size(), 0u);
  scene.base.set_view_level(1);
  EXPECT_EQ(view.items_of_kind("KorDi3dPointArrayItem").size(), 1u);
  EXPECT_EQ(view.items_of_kind("KorDiColoredMeshItem").size(), 0u);
  scene.base.set_view_level(2);
  EXPECT_EQ(view.items_of_kind("KorDiColoredMeshItem").size(), 2u);

  // Another kind ends the colouring; free with redraw removes every item.
  scene.base.scan_feature_line_boundary(false);
  EXPECT_FALSE(scene.base.is_curvature_displayed());
  EXPECT_EQ(view.items_of_kind("KorDiColoredMeshItem").size(), 0u);
  EXPECT_EQ(view.items_of_kind("KorDi3dPointArrayItem").size(), 1u);
  scene.base.scan_feature_line_free(true);
  EXPECT_EQ(view.items_of_kind("KorDi3dPointArrayItem").size(), 0u);
  EXPECT_EQ(view.items_of_kind("KorDiColoredMeshItem").size(), 0u);

  // The items leave a view the base is detached from.
  scene.base.scan_feature_line_boundary(false);
  ASSERT_EQ(view.items_of_kind("KorDi3dPointArrayItem").size(), 1u);
  scene.base.attach_view(nullptr);
  EXPECT_EQ(view.items_of_kind("KorDi3dPointArrayItem").size(), 0u);
}

TEST(KorDMProjBaseFeature, WithLinesInUseACurveResolvesToTypeOneAndProjectsOntoThem) {
  constexpr int n = 4;
  FeatureScene scene;
  scene.add(feattest_open_box(n));
  EXPECT_EQ(scene.base.get_current_projection_type(), 2);
  double angle = 1.0;
  ASSERT_TRUE(scene.base.scan_feature_line_sharp_bend(true, false, Kor3dLine(), 0.0, angle));
  EXPECT_EQ(scene.base.get_current_projection_type(), 1);

  // A point beside the rim lands on its nearest point of the rim.
  Kor3dPoint hit;
  ASSERT_TRUE(scene.base.project_point(Kor3dPoint(1.3, -0.4, n + 0.3), hit));
  EXPECT_NEAR(hit.distance(Kor3dPoint(1.3, 0.0, n)), 0.0, 1e-9);

  // A curve running beside the rim y = 0, z = n is projected onto it.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 5, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i) points.append(Kor3dPoint(0.5 + 0.5 * i, -0.3 + 0.02 * i, n + 0.25));
  KorCgEntity* entity = new KorCgSplineCurve(basis, points);
  auto* curve = new KorDMObject(entity, nullptr);
  KorDMProjDiagOptions options;
  ASSERT_TRUE(scene.base.project_object(curve, options, nullptr));
  const auto* projected = dynamic_cast<const KorCgCurve*>(curve->get_working_entity());
  ASSERT_NE(projected, nullptr);
  for (int k = 0; k <= 20; ++k) {
    const Kor3dPoint p = projected->position(k / 20.0);
    EXPECT_NEAR(p.y(), 0.0, 1e-3) << k;
    EXPECT_NEAR(p.z(), n, 1e-3) << k;
  }
  curve->delete_object(false);

  // A change of the projection objects frees the lines: back to the
  // surface type.
  scene.add(feattest_open_box(2, 20.0));
  EXPECT_FALSE(scene.base.feature_lines_in_use());
  EXPECT_EQ(scene.base.get_current_projection_type(), 2);
}

TEST(KorDMProjBaseFeature, HighlightAndSplitLinesBorderTheirLatitudeOnASphere) {
  // On a sphere about the origin the normal's angle to z is the polar angle:
  // the highlight region (angle at least a) and the split region (cosine at
  // least c) are bounded by a circle of latitude, and the lines lie on the
  // grid row just inside the region.
  constexpr int n_lat = 28;           // 5 degree rows from 20 to 160 degrees
  const double step = 140.0 / n_lat;  // degrees
  FeatureScene scene;
  scene.add(feattest_sphere(10.0, n_lat, 36));
  auto polar = [](const KorScVertex* v) {
    const Kor3dPoint& p = v->point();
    return std::acos(p.z() / std::sqrt(p.x() * p.x() + p.y() * p.y() + p.z() * p.z())) * 180.0 / kFeatTestPi;
  };
  struct Row {
    bool highlight;
    double value;      // angle (radians) or cosine
    double low, high;  // polar angles of the line's vertices, degrees
  } rows[] = {
      {true, 92.5 * kFeatTestPi / 180.0, 95.0, 95.0 + 1e-6},
      {true, 47.5 * kFeatTestPi / 180.0, 50.0, 50.0 + 1e-6},
      {false, std::cos(92.5 * kFeatTestPi / 180.0), 90.0 - 1e-6, 90.0},
      {false, std::cos(47.5 * kFeatTestPi / 180.0), 45.0 - 1e-6, 45.0},
  };
  for (const Row& row : rows) {
    double angle = row.value;
    if (row.highlight)
      ASSERT_TRUE(
          scene.base.scan_feature_line_highlight(true, false, Kor3dLine(), 0.0, Kor3dDirection::z_dir(), angle));
    else
      scene.base.scan_feature_line_split_line(true, Kor3dDirection::z_dir(), row.value);
    ASSERT_EQ(scene.edges().size(), 36u) << row.value;
    for (const KorScEdge* e : scene.edges())
      for (const KorScVertex* v : {e->start_vertex(), e->end_vertex()}) {
        EXPECT_GE(polar(v), row.low - 1e-9) << row.value;
        EXPECT_LE(polar(v), row.high + 1e-9) << row.value;
      }
  }

  // A highlight pick at a polar angle of about 62 degrees takes the angle
  // there (weighted over the face picked) and writes it back; the values
  // are those of the highlight initialisation (the split line's cosines
  // would be read without it).
  const double theta = 62.0 * kFeatTestPi / 180.0;
  const Kor3dPoint target(10.0 * std::sin(theta), 0.05, 10.0 * std::cos(theta));
  double angle = 0.0;
  ASSERT_TRUE(scene.base.scan_feature_line_highlight(true, true,
                                                     Kor3dLine(target + Kor3dVector(20, 0, 0), Kor3dVector(-1, 0, 0)),
                                                     0.01, Kor3dDirection::z_dir(), angle));
  EXPECT_NEAR(angle * 180.0 / kFeatTestPi, 62.0, step / 2.0);
  EXPECT_FALSE(scene.base.is_curvature_displayed());

  // A zero or non-finite direction cannot give values: reported, the lines
  // stay as they were.
  const KorArray<KorScEdge*> before = scene.edges();
  for (const Kor3dVector& bad : {Kor3dVector(0, 0, 0), Kor3dVector(std::nan(""), 0, 1)}) {
    KorAssertionRecorder recorder;
    double kept = 1.0;
    EXPECT_FALSE(scene.base.scan_feature_line_highlight(true, false, Kor3dLine(), 0.0, Kor3dDirection(bad), kept));
    scene.base.scan_feature_line_split_line(true, Kor3dDirection(bad), 0.0);
    EXPECT_EQ(recorder.count_of("kordmprojbase", 1477), 2u);
    EXPECT_TRUE(scene.edges() == before);
  }
}

TEST(KorDMProjBaseFeature, TheNearerOfCurveAndFeatureLineWinsAndTheCurveOnATie) {
  constexpr int n = 4;
  FeatureScene scene;
  scene.add(feattest_open_box(n));
  // A straight curve 2 above the rim y = 0, z = n.
  scene.add(new KorCgBezierCurve({Kor3dPoint(0, 0, n + 2.0), Kor3dPoint(n, 0, n + 2.0)}));
  double angle = 1.0;
  ASSERT_TRUE(scene.base.scan_feature_line_sharp_bend(true, false, Kor3dLine(), 0.0, angle));
  ASSERT_EQ(scene.base.get_current_projection_type(), 1);
  struct Row {
    double z;
    double landed;
  } rows[] = {{n + 1.6, n + 2.0}, {n + 0.4, n}, {n + 1.0, n + 2.0}};
  for (const Row& row : rows) {
    Kor3dPoint hit;
    ASSERT_TRUE(scene.base.project_point(Kor3dPoint(1.5, 0.0, row.z), hit)) << row.z;
    EXPECT_NEAR(hit.distance(Kor3dPoint(1.5, 0.0, row.landed)), 0.0, 1e-9) << row.z;
  }
}

TEST(KorDMProjBaseFeature, UnderTypeOneADiagnosisMeasuresAgainstTheFeatureLinesWhenNearerOrAlone) {
  constexpr int n = 4;
  // A straight curve at height z over the rim y = 0, z = n; its samples go to
  // the rim (n) or to the reference curve 2 above it, the nearer one winning
  // and the curve on a tie; without reference curve the rim takes them all.
  const struct {
    bool reference;
    double z;
    double landed;
  } rows[] = {{true, n + 0.4, n}, {true, n + 1.6, n + 2.0}, {true, n + 1.0, n + 2.0}, {false, n + 1.6, n}};
  for (const auto& row : rows) {
    FeatureScene scene;
    scene.add(feattest_open_box(n));
    if (row.reference) scene.add(new KorCgBezierCurve({Kor3dPoint(0, 0, n + 2.0), Kor3dPoint(n, 0, n + 2.0)}));
    double angle = 1.0;
    ASSERT_TRUE(scene.base.scan_feature_line_sharp_bend(true, false, Kor3dLine(), 0.0, angle));
    ASSERT_EQ(scene.base.get_current_projection_type(), 1);
    KorCgEntity* entity = new KorCgBezierCurve({Kor3dPoint(0.5, 0, row.z), Kor3dPoint(3.5, 0, row.z)});
    auto* curve = new KorDMObject(entity, nullptr);
    KorDMProjDiagOptions options;
    options.flags[1] = true;
    ASSERT_TRUE(scene.base.compute_deviation(curve, options)) << row.z;
    const KorDMProjDiag* d = curve->get_proj_diag();
    ASSERT_GT(d->get_number_points(), 1) << row.z;
    for (int i = 0; i < d->get_number_points(); ++i) {
      const Kor3dPoint s = d->get_orig_point(i);
      EXPECT_NEAR(s.z(), row.z, 1e-12);
      EXPECT_TRUE(d->is_projected(i)) << row.z << " " << i;
      EXPECT_LT(d->get_proj_point(i).distance(Kor3dPoint(s.x(), 0.0, row.landed)), 1e-9) << row.z << " " << i;
      EXPECT_NEAR(d->get_distance(i), std::fabs(row.landed - row.z), 1e-9) << row.z << " " << i;
    }
    curve->delete_object(false);
  }
}

TEST(KorDMProjBaseFeature, ScansWithoutFacesOrVerticesGiveNoLinesNoPickAndNoSamples) {
  FeatureScene scene;
  auto* cloud_mesh = new KorScMesh1();
  for (int i = 0; i < 5; ++i) cloud_mesh->create_vertex(Kor3dPoint(i, 0, 0));
  scene.add(cloud_mesh);
  KorDMObject* empty = scene.add(new KorScMesh1());
  KorDiDraw view;
  scene.base.attach_view(&view);
  scene.base.set_view_level(2);

  scene.base.scan_feature_line_boundary(true);
  EXPECT_TRUE(scene.edges().empty());
  double angle = 1.0;
  EXPECT_TRUE(scene.base.scan_feature_line_sharp_bend(true, false, Kor3dLine(), 0.0, angle));
  EXPECT_TRUE(scene.edges().empty());
  // A pick straight through a point of the cloud finds no face.
  const Kor3dLine through(Kor3dPoint(2, 0, 5), Kor3dVector(0, 0, -1));
  EXPECT_FALSE(scene.base.scan_feature_line_sharp_bend(false, true, through, 1.0, angle));
  double radius = 1.0, radius_min = 0.5, radius_max = 2.0;
  EXPECT_FALSE(scene.base.scan_feature_line_curvature(true, true, through, 1.0, radius, radius_min, radius_max));
  EXPECT_TRUE(scene.edges().empty());
  // Nothing to draw: the view holds no item.
  EXPECT_EQ(view.n_items(), 0u);

  // A diagnosis of the empty scan holds no sample and draws nothing.
  KorDMProjDiagOptions options;
  options.flags[0] = options.flags[1] = true;
  scene.base.compute_deviation(empty, options);
  const KorDMProjDiag* d = empty->get_proj_diag();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get_number_points(), 0);
  EXPECT_EQ(view.n_items(), 0u);
  empty->delete_proj_diag();
  scene.base.attach_view(nullptr);
}
