// Control-point picks: the key points of the element under the line with
// their weights, the corner and end picks of mode 3, the pick types and the
// filter, scan meshes searched as themselves.
#include <gtest/gtest.h>

#include <memory>

#include "KorAssertionRecorder.h"
#include "KorDMPick.h"
#include "KorDMPickTestSupport.h"

namespace {

struct ControlScene {
  std::unique_ptr<KorDMObject> grid{pick_test_object(pick_test_grid())};
  std::unique_ptr<KorDMObject> curve{pick_test_object(pick_test_cubic())};
  std::unique_ptr<KorDMObject> polygon{pick_test_object(pick_test_polygon())};
  std::unique_ptr<KorDMObject> scan{pick_test_object(pick_test_scan())};
  KorDMPick pick{nullptr};
  ControlScene() {
    for (KorDMObject* o : {grid.get(), curve.get(), polygon.get(), scan.get()}) EXPECT_TRUE(pick.add_object(o, true));
  }
};

// A line from ten units above `p` down through it, slightly tilted.
Kor3dLine control_line_through(const Kor3dPoint& p) {
  const Kor3dVector d(0.05, -0.08, -1.0);
  return Kor3dLine(p - d * 10.0, d);
}

Kor3dPoint control_point_of(const KorDMObject& object, int i, int j) {
  return KorDMSurfaceKP(i, j).geometry(*object.get_working_entity());
}

// (kind, i, j) of every key point of a pick.
KorArray<int> control_codes(const KorDMPickKP& hit) {
  KorArray<int> codes;
  for (const KorDMKP* kp : hit.get_vertices()) codes.append(100 * kp->kind() + 10 * kp->get_index() + kp->get_index2());
  return codes;
}

// A skewed grid of 6 x 5 control points (i, j) at i (2, 0.5) + j (-2, 0.8):
// its diagonal from corner 0 to corner 3 is short, the other one long, so
// the corners (umin, vmin) and (umax, vmax) can be equally near a line that
// is far from the other two.
KorCgSplineSurface* control_skewed_grid() {
  const KorSbQrtBSpline basis_u(3, KorInterval(0.0, 1.0), 4, 1);
  const KorSbQrtBSpline basis_v(3, KorInterval(0.0, 1.0), 3, 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i) points.append(Kor3dPoint(2.0 * i - 2.0 * j, 0.5 * i + 0.8 * j, 0.1 * i * j));
  return new KorCgSplineSurface(basis_u, basis_v, points, nullptr, true);
}

}  // namespace

TEST(KorDMPickControlPoint, ALineThroughAGridCellGivesItsCornersWithBilinearWeights) {
  ControlScene scene;
  struct Row {
    int i, j;
    double a, b;
  };
  const Row rows[] = {{0, 0, 0.25, 0.6}, {2, 1, 0.5, 0.5}, {4, 3, 0.8, 0.15}, {3, 2, 0.1, 0.9}};
  for (const Row& row : rows) {
    const Kor3dPoint p00 = control_point_of(*scene.grid, row.i, row.j);
    const Kor3dPoint p10 = control_point_of(*scene.grid, row.i + 1, row.j);
    const Kor3dPoint p11 = control_point_of(*scene.grid, row.i + 1, row.j + 1);
    const Kor3dPoint p01 = control_point_of(*scene.grid, row.i, row.j + 1);
    const double a = row.a, b = row.b;
    const double w[4] = {(1 - a) * (1 - b), a * (1 - b), a * b, (1 - a) * b};
    const Kor3dPoint on_cell = Kor3dPoint(0, 0, 0) + (p00 - Kor3dPoint(0, 0, 0)) * w[0] +
                               (p10 - Kor3dPoint(0, 0, 0)) * w[1] + (p11 - Kor3dPoint(0, 0, 0)) * w[2] +
                               (p01 - Kor3dPoint(0, 0, 0)) * w[3];
    const Kor3dLine line = control_line_through(on_cell);
    KorResult result;
    std::unique_ptr<KorDMPickKP> hit(scene.pick.pick_control_point(line, 0, nullptr, nullptr, false, &result));
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(hit->get_object(), scene.grid.get());
    const int s = 100 * KorDMKP::Surface;
    EXPECT_EQ(control_codes(*hit), (KorArray<int>{s + 10 * row.i + row.j, s + 10 * (row.i + 1) + row.j,
                                                  s + 10 * (row.i + 1) + row.j + 1, s + 10 * row.i + row.j + 1}));
    ASSERT_EQ(hit->get_values().size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(hit->get_values()[k], w[k], 1e-12);
    EXPECT_LT(hit->geometry(false).distance(on_cell), 1e-12 * 10);
    EXPECT_LT(line.distance(hit->geometry(false)), 1e-9);
  }
}

TEST(KorDMPickControlPoint, ModeThreeGivesTheNearestCornerOfTheGrid) {
  std::unique_ptr<KorDMObject> grid(pick_test_object(control_skewed_grid()));
  KorDMPick pick(nullptr);
  ASSERT_TRUE(pick.add_object(grid.get(), true));
  const auto cell_centre = [&](int i, int j) {
    const Kor3dPoint a = control_point_of(*grid, i, j), c = control_point_of(*grid, i + 1, j + 1);
    return a + (c - a) * 0.5;
  };
  const int s = 100 * KorDMKP::Surface;
  struct Row {
    int cell_i, cell_j;
    KorArray<int> codes;
  };
  const Row rows[] = {{0, 0, {s + 0, s + 10, s + 11, s + 1}},
                      {0, 3, {s + 4, s + 3, s + 13, s + 14}},
                      {4, 0, {s + 50, s + 51, s + 41, s + 40}},
                      {4, 3, {s + 54, s + 44, s + 43, s + 53}}};
  for (const Row& row : rows)
    for (const bool flag : {false, true}) {
      const Kor3dPoint centre = cell_centre(row.cell_i, row.cell_j);
      std::unique_ptr<KorDMPickKP> hit(pick.pick_control_point(
          Kor3dLine(centre + Kor3dVector(0, 0, 10), Kor3dVector(0, 0, -1)), 3, nullptr, nullptr, flag, nullptr));
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(control_codes(*hit), row.codes);
      EXPECT_EQ(hit->get_values(), (KorArray<double>{1.0, 0.0, 0.0, 0.0}));
    }
  // A vertical line exactly halfway between corners 0 and 3 (the others are
  // far): corner 0 wins the tie.
  const auto* surface = dynamic_cast<const KorCgSurface*>(grid->get_working_entity());
  Kor3dPoint c0, c3;
  surface->evaluate(surface->uv_min(), &c0);
  surface->evaluate(surface->uv_max(), &c3);
  const Kor3dLine halfway(Kor3dPoint(0.5 * c3.x(), 0.5 * c3.y(), 10.0), Kor3dVector(0, 0, -1));
  ASSERT_EQ(c0.x(), 0.0);
  ASSERT_EQ(c0.y(), 0.0);
  ASSERT_EQ(halfway.distance(c0), halfway.distance(c3));
  std::unique_ptr<KorDMPickKP> hit(pick.pick_control_point(halfway, 3, nullptr, nullptr, false, nullptr));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(control_codes(*hit), (KorArray<int>{s + 0, s + 10, s + 11, s + 1}));
}

TEST(KorDMPickControlPoint, ModeThreeGivesTheNearerEndOfACurve) {
  ControlScene scene;
  const int c = 100 * KorDMKP::Curve;
  struct Row {
    Kor3dPoint through;  // a point of the control polygon
    KorArray<int> codes;
    KorArray<double> values;
  };
  // Control points (2i, 7 or 9, 5); (5, 8, 5) is as far from the start as
  // from the end: the end wins.
  const Row rows[] = {{Kor3dPoint(1, 8, 5), {c + 0, c + 10}, {1.0, 0.0}},
                      {Kor3dPoint(9, 8, 5), {c + 40, c + 50}, {0.0, 1.0}},
                      {Kor3dPoint(5, 8, 5), {c + 40, c + 50}, {0.0, 1.0}}};
  for (const Row& row : rows) {
    std::unique_ptr<KorDMPickKP> hit(scene.pick.pick_control_point(
        Kor3dLine(row.through + Kor3dVector(0, 0, 10), Kor3dVector(0, 0, -1)), 3, nullptr, nullptr, false, nullptr));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->get_object(), scene.curve.get());
    EXPECT_EQ(control_codes(*hit), row.codes);
    EXPECT_EQ(hit->get_values(), row.values);
  }
  // Mode 0 on the same edge gives its two control points with (1 - s, s).
  std::unique_ptr<KorDMPickKP> hit(scene.pick.pick_control_point(
      Kor3dLine(Kor3dPoint(4.5, 7.5, 15), Kor3dVector(0, 0, -1)), 0, nullptr, nullptr, false, nullptr));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(control_codes(*hit), (KorArray<int>{c + 20, c + 30}));
  ASSERT_EQ(hit->get_values().size(), 2u);
  EXPECT_NEAR(hit->get_values()[0], 0.75, 1e-12);
  EXPECT_NEAR(hit->get_values()[1], 0.25, 1e-12);
}

TEST(KorDMPickControlPoint, PickTypesAndFiltersChooseTheSearchedKeyPointObjects) {
  ControlScene scene;
  const Kor3dLine on_curve(Kor3dPoint(1, 8, 15), Kor3dVector(0, 0, -1));
  const Kor3dLine on_polygon(Kor3dPoint(3, -4.75, 15), Kor3dVector(0, 0, -1));
  KorScHashMap<KorDMObject*, int> only_grid;
  only_grid.enter(scene.grid.get(), 7);
  KorScHashMap<KorDMObject*, int> only_curve;
  only_curve.enter(scene.curve.get(), 7);
  KorArray<KorDM::PickType> polygons{4};
  KorArray<KorDM::PickType> curves{1};
  struct Row {
    const Kor3dLine* line;
    KorArray<KorDM::PickType>* types;
    KorScHashMap<KorDMObject*, int>* filter;
    const KorDMObject* expected;
  };
  const Row rows[] = {{&on_curve, &polygons, nullptr, nullptr},
                      {&on_curve, &curves, nullptr, scene.curve.get()},
                      {&on_polygon, &polygons, nullptr, scene.polygon.get()},
                      {&on_curve, &polygons, &only_curve, nullptr},  // types win over the filter
                      {&on_curve, nullptr, &only_grid, nullptr},
                      {&on_curve, nullptr, &only_curve, scene.curve.get()},
                      {&on_curve, nullptr, nullptr, scene.curve.get()}};
  for (const Row& row : rows) {
    KorResult result;
    std::unique_ptr<KorDMPickKP> hit(
        scene.pick.pick_control_point(*row.line, 0, row.types, row.filter, false, &result));
    EXPECT_EQ(hit ? hit->get_object() : nullptr, row.expected);
    EXPECT_EQ(result.failed(), row.expected == nullptr);
  }
}

TEST(KorDMPickControlPoint, AScanMeshFaceGivesMeshKeyPointsOnThatFace) {
  ControlScene scene;
  // (21.3, 1.6) lies in the triangle of vertices 5 (21, 1), 10 (22, 2) and
  // 6 (21, 2) at barycentric weights 0.4, 0.3, 0.3.
  const KorScMesh* mesh = dynamic_cast<const KorScMesh*>(scene.scan->get_working_entity());
  const auto at = [&](std::size_t n) { return mesh->vertex_by_number(n)->point(); };
  const Kor3dPoint expected = at(5) + (at(10) - at(5)) * 0.3 + (at(6) - at(5)) * 0.3;
  const Kor3dLine line = control_line_through(expected);
  std::unique_ptr<KorDMPickKP> hit(scene.pick.pick_control_point(line, 0, nullptr, nullptr, false, nullptr));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->get_object(), scene.scan.get());
  const int m = 100 * KorDMKP::Mesh;
  EXPECT_EQ(control_codes(*hit), (KorArray<int>{m + 50, m + 100, m + 60}));
  ASSERT_EQ(hit->get_values().size(), 3u);
  const double weights[3] = {0.4, 0.3, 0.3};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(hit->get_values()[k], weights[k], 1e-12);
  EXPECT_LT(hit->geometry(false).distance(expected), 1e-12);
  // Its parameter is a mesh parameter on the hit face, evaluating to the hit.
  std::unique_ptr<KorDMPar> par(hit->parameter());
  const auto* mesh_par = dynamic_cast<const KorDMMeshPar*>(par.get());
  ASSERT_NE(mesh_par, nullptr);
  ASSERT_NE(mesh_par->get_face(), nullptr);
  KorArray<KorScVertex*> face_vertices;
  for (KorScVertex* v : mesh_par->get_face()->vertices()) face_vertices.append(v);
  EXPECT_EQ(face_vertices,
            (KorArray<KorScVertex*>{mesh->vertex_by_number(5), mesh->vertex_by_number(10), mesh->vertex_by_number(6)}));
  Kor3dPoint evaluated;
  ASSERT_TRUE(mesh_par->evaluate(*mesh, evaluated));
  EXPECT_LT(evaluated.distance(expected), 1e-12);
  // Every key point is a new mesh key point on the scan's own vertex.
  for (const KorDMKP* kp : hit->get_vertices()) {
    const auto* mesh_kp = dynamic_cast<const KorDMMeshKP*>(kp);
    ASSERT_NE(mesh_kp, nullptr);
    EXPECT_EQ(mesh_kp->get_vertex(), mesh->vertex_by_number(static_cast<std::size_t>(kp->get_index())));
  }
}

TEST(KorDMPickControlPoint, AHitVertexWithoutKeyPointIsDroppedWithItsWeight) {
  ControlScene scene;
  // A stray edge on the curve's key-point mesh from control point 0 to a
  // vertex that stands for nothing.
  auto* mesh = dynamic_cast<KorScMesh*>(scene.pick.get_kp_object(scene.curve.get())->get_working_entity());
  KorScVertex* stray = mesh->create_vertex(Kor3dPoint(0, 7, 9));
  mesh->create_edge(stray, mesh->vertex_by_number(0));
  KorAssertionRecorder recorder;
  std::unique_ptr<KorDMPickKP> hit(scene.pick.pick_control_point(Kor3dLine(Kor3dPoint(-5, 7, 8), Kor3dVector(1, 0, 0)),
                                                                 0, nullptr, nullptr, false, nullptr));
  EXPECT_TRUE(recorder.contains("kordmpick", 1030));
  EXPECT_FALSE(recorder.contains("kordmpick", 1035));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(control_codes(*hit), KorArray<int>{100 * KorDMKP::Curve});
  ASSERT_EQ(hit->get_values().size(), 1u);
  EXPECT_NEAR(hit->get_values()[0], 0.25, 1e-12);  // the line meets the edge at 1/4 from the stray end
}
