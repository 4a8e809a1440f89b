// Key-point picks: the weighted position on curves and meshes, the reduction
// to a key-point pair, deep copies and what the constructor accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMPickInfo.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

// Releases the object through delete_object(false), also when a failed ASSERT leaves the test
// early.
struct PickObjectDeleter {
  void operator()(KorDMObject* object) const { object->delete_object(false); }
};
using PickObjectPtr = std::unique_ptr<KorDMObject, PickObjectDeleter>;

// Five breakpoints make four cubic spans and so 4 + 3 = 7 coefficients, one for each of the seven
// points.
PickObjectPtr pick_test_curve() {
  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(i, 0.3 * i * i, 1.0 - 0.2 * i));
  KorCgEntity* entity = new KorCgSplineCurve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 5, 1), pts);
  return PickObjectPtr(new KorDMObject(entity, nullptr));
}

// Key points 0..n-1 of a curve with the given values.
KorDMPickKP curve_pick(KorDMObject* object, const std::vector<double>& values) {
  KorArray<KorDMKP*> kps;
  KorArray<double> vals;
  for (std::size_t i = 0; i < values.size(); ++i) {
    kps.append(new KorDMCurveKP(static_cast<int>(i)));
    vals.append(values[i]);
  }
  // The class cannot be copied, so the pick is built directly in the return expression and lands
  // in the caller's variable.
  return KorDMPickKP(object, kps, vals);
}

}  // namespace

// Pick results are copied only through clone.
static_assert(!std::is_copy_constructible_v<KorDMPickPT> && !std::is_copy_assignable_v<KorDMPickPT>);
static_assert(!std::is_copy_constructible_v<KorDMPickKP> && !std::is_copy_assignable_v<KorDMPickKP>);

TEST(KorDMPickKP, ThePositionIsTheValueWeightedSumOfTheKeyPoints) {
  PickObjectPtr curve = pick_test_curve();
  const auto* spline = static_cast<const KorCgSplineCurve*>(curve->get_working_entity());
  const Kor3dPoint a = spline->control_point(1), b = spline->control_point(2);
  // Key point 0 has weight 0 and adds nothing, which leaves the midpoint of control points 1 and
  // 2.
  KorDMPickKP half = curve_pick(curve.get(), {0.0, 0.5, 0.5});
  EXPECT_LT(half.geometry(false).distance(Kor3dPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2, (a.z() + b.z()) / 2)),
            1e-15);
  EXPECT_LT(half.geometry(true).distance(half.geometry(false)), 1e-15);

  // Three vertices of a mesh face with barycentric values land inside the face.
  KorScMesh1* mesh = new KorScMesh1();
  KorScVertex* v[3] = {mesh->create_vertex(Kor3dPoint(0, 0, 0)), mesh->create_vertex(Kor3dPoint(4, 0, 0)),
                       mesh->create_vertex(Kor3dPoint(0, 2, 2))};
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[2]});
  KorCgEntity* entity = mesh;
  PickObjectPtr scan(new KorDMObject(entity, nullptr));
  // The sum is 0.2 * (0, 0, 0) + 0.3 * (4, 0, 0) + 0.5 * (0, 2, 2) = (1.2, 1, 1). The third key
  // point is given by its index instead of a vertex pointer and must lead to the same vertex.
  KorDMPickKP on_mesh(scan.get(), KorArray<KorDMKP*>{new KorDMMeshKP(v[0]), new KorDMMeshKP(v[1]), new KorDMMeshKP(2)},
                      KorArray<double>{0.2, 0.3, 0.5});
  EXPECT_LT(on_mesh.geometry(false).distance(Kor3dPoint(1.2, 1.0, 1.0)), 1e-15);
  ASSERT_EQ(on_mesh.get_vertices().size(), 3u);
  EXPECT_EQ(on_mesh.get_values()[2], 0.5);

  // Without key points or object: the origin.
  EXPECT_EQ(KorDMPickKP(curve.get(), {}, {}).geometry(false).distance(Kor3dPoint()), 0.0);
  EXPECT_EQ(KorDMPickKP(nullptr, KorArray<KorDMKP*>{new KorDMCurveKP(1)}, KorArray<double>{1.0})
                .geometry(false)
                .distance(Kor3dPoint()),
            0.0);
}

// The first half changes and then destroys the original before it looks at the clone, so key
// points or values shared between the two would show. The second half gives the constructor lists
// that do not fit together.
TEST(KorDMPickKP, ACloneOwnsCopiesAndTheConstructorMendsItsValues) {
  PickObjectPtr curve = pick_test_curve();
  auto pick = std::make_unique<KorDMPickKP>(curve.get(), KorArray<KorDMKP*>{new KorDMCurveKP(3), new KorDMCurveKP(1)},
                                            KorArray<double>{0.25, 0.75});
  pick->set_original_point(Kor3dPoint(1, 2, 3));
  pick->set_vector(Kor3dVector(0, 0, 2));
  std::unique_ptr<KorDMPickInfo> copy(pick->clone());
  // Taken before set_mode, which changes the weights of the original. The clone has to keep giving
  // this point.
  const Kor3dPoint before = pick->geometry(false);
  ASSERT_EQ(pick->set_mode(1), 1);  // changes the original only
  pick.reset();
  auto* kp_copy = static_cast<KorDMPickKP*>(copy.get());
  ASSERT_EQ(kp_copy->get_vertices().size(), 2u);
  EXPECT_EQ(kp_copy->get_vertices()[0]->get_index(), 3);
  EXPECT_EQ(copy->geometry(false).distance(before), 0.0);
  EXPECT_EQ(copy->get_object(), curve.get());
  EXPECT_EQ(copy->get_original_point().distance(Kor3dPoint(1, 2, 3)), 0.0);
  EXPECT_EQ((copy->get_vector() - Kor3dVector(0, 0, 2)).length(), 0.0);
  Kor3dDirection normal;
  EXPECT_FALSE(copy->get_normal(normal));  // a curve has no normal

  // Lists of different lengths are reported and cut to the shorter; null key
  // points leave with their values; non-finite values count 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  {
    KorAssertionRecorder recorder;
    // Four points and three values are cut to three pairs, which drops key point 3. The null point
    // leaves together with its 9.0, and the NaN of key point 2 becomes 0. Key points 0 and 2
    // remain, with the values 0.5 and 0.
    KorDMPickKP mended(curve.get(),
                       KorArray<KorDMKP*>{new KorDMCurveKP(0), nullptr, new KorDMCurveKP(2), new KorDMCurveKP(3)},
                       KorArray<double>{0.5, 9.0, nan});
    EXPECT_EQ(recorder.count_of("kordmpickinfo", 186), 1u);
    ASSERT_EQ(mended.get_vertices().size(), 2u);
    ASSERT_EQ(mended.get_values().size(), 2u);
    EXPECT_EQ(mended.get_values()[0], 0.5);
    EXPECT_EQ(mended.get_values()[1], 0.0);
    EXPECT_EQ(mended.get_vertices()[1]->get_index(), 2);
    // The surplus value is dropped and the remaining 0.5 is not scaled up to 1, so the picked
    // point is half of control point 4.
    KorDMPickKP fewer_points(curve.get(), KorArray<KorDMKP*>{new KorDMCurveKP(4)}, KorArray<double>{0.5, 0.5});
    EXPECT_EQ(recorder.count_of("kordmpickinfo", 186), 2u);
    EXPECT_EQ(fewer_points.get_values().size(), 1u);
    const Kor3dPoint c4 = static_cast<const KorCgSplineCurve*>(curve->get_working_entity())->control_point(4);
    EXPECT_LT(fewer_points.get_original_point().distance(Kor3dPoint(0.5 * c4.x(), 0.5 * c4.y(), 0.5 * c4.z())), 1e-15);
  }
}

// ---- key-point classes, parameters and tangents ------------------------------------------------

namespace {

// A bicubic B-spline surface over a 6 x 5 control grid (clamped uniform
// knots: u breakpoints 0, 1/3, 2/3, 1; v breakpoints 0, 1/2, 1).
PickObjectPtr pick_test_surface() {
  // The points are stored with i running fastest, six to a row. The sine makes the heights uneven,
  // so mixing up two control points changes the results.
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i) pts.append(Kor3dPoint(i, 0.8 * j, 0.3 * std::sin(1.1 * i + 0.7 * j)));
  KorCgEntity* entity = new KorCgSplineSurface(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 4, 1),
                                               KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 3, 1), pts, nullptr, true);
  return PickObjectPtr(new KorDMObject(entity, nullptr));
}

// Reads the control point straight from the surface, so expected positions do not depend on the
// pick code under test.
Kor3dPoint pick_control_point(const KorDMObject& surface, int i, int j) {
  return static_cast<const KorCgSplineSurface*>(surface.get_working_entity())
      ->control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
}

// The corners of grid cell (2, 1) in cell order.
constexpr int kPickCell[4][2] = {{2, 1}, {3, 1}, {3, 2}, {2, 2}};

}  // namespace

// The rows cover picks on a grid cell, where neighbours in the list share an edge and entries two
// apart are opposite, and picks with other numbers of key points. Each one checks the answer, the
// new order, the weights and the position derived from them.
TEST(KorDMPickKP, SetModeReducesAsTheKeyPointClassAsks) {
  PickObjectPtr surface = pick_test_surface();
  struct Row {
    const char* name;
    std::vector<double> values;
    int first_corner;  // four values: the cell's corners from this one on; else key points (i, 0)
    int request;
    int answer;
    std::vector<int> kept;  // positions (of the given key points) after the change
    std::vector<double> weights;
  };
  // For two points of a cell the heaviest corner is joined by its heavier neighbour, never by the
  // opposite corner, and each takes over the weight across from it. With 0.5, 0.1, 0.3, 0.1 the
  // 0.3 is opposite and the neighbours tie, so corners 0 and 1 get 0.5 + 0.1 = 0.6 and 0.1 + 0.3 =
  // 0.4. Requests from 4 up choose automatically: one point above 0.81, two at exactly 0.81, and
  // all four where the two largest reach only 0.9.
  const Row rows[] = {
      {"one point of a cell", {0.4, 0.3, 0.2, 0.1}, 0, 1, 1, {0, 1}, {1, 0}},
      {"one point, mode 0", {0.2, 0.3, 0.4, 0.1}, 0, 0, 0, {2, 1}, {1, 0}},
      {"two points of a cell", {0.1, 0.2, 0.3, 0.4}, 0, 2, 2, {3, 2, 1, 0}, {0.5, 0.5, 0, 0}},
      {"two points, heaviest other opposite", {0.5, 0.1, 0.3, 0.1}, 0, 2, 2, {0, 1, 2, 3}, {0.6, 0.4, 0, 0}},
      {"two points, heavier neighbour before", {0.4, 0.1, 0.3, 0.2}, 0, 2, 2, {0, 3, 2, 1}, {0.5, 0.5, 0, 0}},
      {"automatic, exactly 0.81", {0.81, 0.19, 0.0, 0.0}, 0, 4, 2, {0, 1, 2, 3}, {0.81, 0.19, 0, 0}},
      {"automatic, above 0.81", {0.85, 0.05, 0.05, 0.05}, 0, 9, 1, {0, 1}, {1, 0}},
      {"automatic, two largest 0.9", {0.05, 0.45, 0.45, 0.05}, 1, 4, 3, {3, 0, 1, 2}, {0.05, 0.05, 0.45, 0.45}},
      {"all of a cell already first", {0.25, 0.25, 0.25, 0.25}, 0, 3, 3, {0, 1, 2, 3}, {0.25, 0.25, 0.25, 0.25}},
      {"all of two", {0.3, 0.7}, -1, 3, 2, {0, 1}, {0.3, 0.7}},
      {"automatic of two", {0.6, 0.4}, -1, 7, 2, {0, 1}, {0.6, 0.4}},
      {"two of three", {0.2, 0.5, 0.3}, -1, 2, 2, {1, 2}, {0.7, 0.3}},
      {"two of five", {0.1, 0.1, 0.5, 0.2, 0.1}, -1, 2, 2, {2, 3}, {0.6, 0.4}},
      {"one of five", {0.1, 0.1, 0.5, 0.2, 0.1}, -1, 1, 1, {2, 3}, {1, 0}},
      {"one alone", {1.0}, -1, 1, 1, {0}, {1.0}},
      {"none, automatic", {}, -1, 4, 1, {}, {}},
      {"none, two", {}, -1, 2, 0, {}, {}},
  };
  for (const Row& row : rows) {
    const std::size_t n = row.values.size();
    KorArray<KorDMKP*> kps;
    KorArray<double> values;
    std::vector<std::pair<int, int>> given;
    for (std::size_t k = 0; k < n; ++k) {
      // The modulo wraps around the cell. With first_corner 1 the fourth key point is (1 + 3) % 4
      // = 0, grid point (2, 1). Keeping all four then turns the list back so that this corner
      // comes first, and its weight moves with it.
      const int i = row.first_corner >= 0 ? kPickCell[(row.first_corner + k) % 4][0] : static_cast<int>(k);
      const int j = row.first_corner >= 0 ? kPickCell[(row.first_corner + k) % 4][1] : 0;
      given.emplace_back(i, j);
      kps.append(new KorDMSurfaceKP(i, j));
      values.append(row.values[k]);
    }
    KorDMPickKP pick(surface.get(), kps, values);
    EXPECT_EQ(pick.set_mode(row.request), row.answer) << row.name;
    ASSERT_EQ(pick.get_vertices().size(), row.kept.size()) << row.name;
    ASSERT_EQ(pick.get_values().size(), row.kept.size()) << row.name;
    Kor3dPoint sum;
    for (std::size_t k = 0; k < row.kept.size(); ++k) {
      const KorDMKP* kp = pick.get_vertices()[k];
      EXPECT_EQ(kp->get_index(), given[row.kept[k]].first) << row.name << " " << k;
      EXPECT_EQ(kp->get_index2(), given[row.kept[k]].second) << row.name << " " << k;
      EXPECT_NEAR(pick.get_values()[k], row.weights[k], 1e-15) << row.name << " " << k;
      // Reordering may not leave the same key point in the list twice.
      for (std::size_t l = 0; l < k; ++l) EXPECT_FALSE(kp->is_equal(*pick.get_vertices()[l])) << row.name;
      sum = sum + row.weights[k] * pick_control_point(*surface, kp->get_index(), kp->get_index2());
    }
    // The stored pick point has to follow the reduction, so it is compared with the new weights
    // and not with the ones given.
    EXPECT_LT(pick.get_original_point().distance(sum), 1e-14) << row.name;
  }
}

// A pick inside a cell that is reduced to two points should slide straight across onto the nearer
// edge and keep its parameter along that edge.
TEST(KorDMPickKP, TwoPointsOfACellPickLieOnTheEdgeAtTheCellParameter) {
  PickObjectPtr surface = pick_test_surface();
  // Cell parameters (a, b) and the corner expected heaviest.
  const double cases[][2] = {{0.3, 0.2}, {0.7, 0.1}, {0.6, 0.9}, {0.2, 0.6}};
  for (const auto& c : cases) {
    const double a = c[0], b = c[1];
    KorArray<KorDMKP*> kps;
    for (const auto& corner : kPickCell) kps.append(new KorDMSurfaceKP(corner[0], corner[1]));
    // Bilinear weights in cell order. For a = 0.3 and b = 0.2 they are 0.56, 0.24, 0.06 and 0.14.
    // Corner 0 is heaviest and corner 1 its heavier neighbour, which gets 0.24 + 0.06 = 0.3,
    // exactly a.
    KorDMPickKP pick(surface.get(), kps, KorArray<double>{(1 - a) * (1 - b), a * (1 - b), a * b, (1 - a) * b});
    ASSERT_EQ(pick.set_mode(2), 2);
    const KorDMKP* k = pick.get_vertices()[0];
    const KorDMKP* s = pick.get_vertices()[1];
    const Kor3dPoint pk = pick_control_point(*surface, k->get_index(), k->get_index2());
    const Kor3dPoint ps = pick_control_point(*surface, s->get_index(), s->get_index2());
    // The cell parameter along the edge from k to s: a when the edge runs in
    // the first grid direction, b otherwise; measured from k.
    const bool along_u = k->get_index2() == s->get_index2();
    double t = along_u ? a : b;
    // If the heaviest corner is the far end of the edge, the parameter runs the other way. With a
    // = 0.7 and b = 0.1 the edge goes from (3, 1) to (2, 1), and t becomes 1 - 0.7 = 0.3.
    if ((along_u && k->get_index() > s->get_index()) || (!along_u && k->get_index2() > s->get_index2())) t = 1 - t;
    EXPECT_LT(pick.geometry(false).distance(pk + t * (ps - pk)), 1e-14) << a << " " << b;
  }
}

TEST(KorDMPickKP, ParameterAndTangentFollowTheObjectKind) {
  PickObjectPtr curve = pick_test_curve();
  PickObjectPtr surface = pick_test_surface();
  // Curve: Greville abscissae of the clamped uniform cubic basis with
  // breakpoints 0, 1/4, 1/2, 3/4, 1 are 0, 1/12, 1/4, 1/2, 3/4, 11/12, 1.
  {
    KorDMPickKP pick(curve.get(), KorArray<KorDMKP*>{new KorDMCurveKP(2), new KorDMCurveKP(3)},
                     KorArray<double>{0.25, 0.75});
    std::unique_ptr<KorDMPar> par(pick.parameter());
    const auto* cp = dynamic_cast<const KorDMCurvePar*>(par.get());
    ASSERT_NE(cp, nullptr);
    // The curve parameter is the weighted sum of the Greville abscissae of the key points: 0.25 *
    // 1/4 + 0.75 * 1/2 = 0.4375.
    EXPECT_NEAR(cp->get_param(), 0.25 * 0.25 + 0.75 * 0.5, 1e-15);
    Kor3dVector tangent;
    ASSERT_TRUE(pick.get_tangent(tangent));
    const auto* spline = static_cast<const KorCgSplineCurve*>(curve->get_working_entity());
    // With two key points the tangent is the plain difference from the first to the second control
    // point; the weights play no part.
    EXPECT_LT((tangent - (spline->control_point(3) - spline->control_point(2))).length(), 1e-15);
  }
  // Surface cell at (a, b): u = 1/3 + a/3 and v = 1/6 + b/3 (Greville
  // abscissae 1/3, 2/3 and 1/6, 1/2 of the cell's corners).
  {
    const double a = 0.3, b = 0.8;
    KorArray<KorDMKP*> kps;
    for (const auto& corner : kPickCell) kps.append(new KorDMSurfaceKP(corner[0], corner[1]));
    // The order matches kPickCell: for a = 0.3 and b = 0.8 the weights are 0.14, 0.06, 0.24 and
    // 0.56.
    const double w[4] = {(1 - a) * (1 - b), a * (1 - b), a * b, (1 - a) * b};
    KorDMPickKP pick(surface.get(), kps, KorArray<double>{w[0], w[1], w[2], w[3]});
    std::unique_ptr<KorDMPar> par(pick.parameter());
    const auto* sp = dynamic_cast<const KorDMSurfacePar*>(par.get());
    ASSERT_NE(sp, nullptr);
    EXPECT_NEAR(sp->get_uv().u(), 1.0 / 3 + a / 3, 1e-15);
    EXPECT_NEAR(sp->get_uv().v(), 1.0 / 6 + b / 3, 1e-15);
    Kor3dVector tangent, untouched(9, 9, 9);
    ASSERT_TRUE(pick.get_tangent(tangent));
    const Kor3dPoint p[4] = {pick_control_point(*surface, 2, 1), pick_control_point(*surface, 3, 1),
                             pick_control_point(*surface, 3, 2), pick_control_point(*surface, 2, 2)};
    // The cell tangent adds up the two edges in the second grid direction, corner 1 to 2 and
    // corner 0 to 3, each scaled by the weight of its starting corner. It is not normalized.
    EXPECT_LT((tangent - (w[1] * (p[2] - p[1]) + w[0] * (p[3] - p[0]))).length(), 1e-15);
    KorDMPickKP single(surface.get(), KorArray<KorDMKP*>{new KorDMSurfaceKP(1, 1)}, KorArray<double>{1.0});
    // One key point gives no direction. The call returns false and leaves the caller's vector as
    // it was, unlike a point pick without a parameter, which writes (0, 0, 1).
    EXPECT_FALSE(single.get_tangent(untouched));
    EXPECT_EQ((untouched - Kor3dVector(9, 9, 9)).length(), 0.0);
  }
  // Polygon: index of the first key point, local parameter 1 - w0.
  {
    KorArray<Kor3dPoint> pts;
    for (int i = 0; i < 6; ++i) pts.append(Kor3dPoint(i, i % 2, 0));
    KorCgEntity* entity = new KorCgPolygon(pts);
    PickObjectPtr polygon(new KorDMObject(entity, nullptr));
    KorDMPickKP pick(polygon.get(), KorArray<KorDMKP*>{new KorDMPolygonKP(3), new KorDMPolygonKP(4)},
                     KorArray<double>{0.25, 0.75});
    std::unique_ptr<KorDMPar> par(pick.parameter());
    const auto* pp = dynamic_cast<const KorDMPolygonPar*>(par.get());
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ(pp->get_index(), 3);
    EXPECT_EQ(pp->get_fraction(), 0.75);
  }
}

// The number of key points decides what the parameter names: one a vertex, two an edge, three a
// face. The connection must really exist in the mesh, otherwise a report is made.
TEST(KorDMPickKP, MeshParametersNameTheVertexEdgeOrFaceOfTheKeyPoints) {
  // Two triangles sharing the edge v1-v2, and a lone vertex.
  KorScMesh1* mesh = new KorScMesh1();
  KorScVertex* v[5] = {mesh->create_vertex(Kor3dPoint(0, 0, 0)), mesh->create_vertex(Kor3dPoint(2, 0, 0.5)),
                       mesh->create_vertex(Kor3dPoint(0, 2, -0.5)), mesh->create_vertex(Kor3dPoint(2, 2, 1)),
                       mesh->create_vertex(Kor3dPoint(5, 5, 5))};
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[2]});
  mesh->create_face(KorArray<KorScVertex*>{v[1], v[3], v[2]});
  KorCgEntity* entity = mesh;
  PickObjectPtr scan(new KorDMObject(entity, nullptr));
  struct Row {
    const char* name;
    std::vector<int> vertices;
    std::vector<double> weights;
    int report;  // expected report position, 0 none
    int expect;  // 0 null, 1 vertex, 2 edge, 3 face, 4 no face (face null)
  };
  // The second face is v1, v3, v2. Key points in that order find it; the order 1, 2, 3 is reported
  // and gives a parameter without a face. v0 and v3 share no edge and v4 belongs to no face, so
  // the rows that use them get no parameter at all.
  const Row rows[] = {
      {"vertex", {3}, {1.0}, 0, 1},
      {"edge against its direction", {2, 1}, {0.3, 0.7}, 0, 2},
      {"second face", {1, 3, 2}, {0.2, 0.5, 0.3}, 0, 3},
      {"face vertices out of order", {1, 2, 3}, {0.2, 0.5, 0.3}, 328, 4},
      {"no edge between two", {0, 3}, {0.5, 0.5}, 282, 0},
      {"no edge for a face", {0, 4, 1}, {0.5, 0.25, 0.25}, 293, 0},
      {"no weight", {}, {}, 334, 0},
  };
  for (const Row& row : rows) {
    KorArray<KorDMKP*> kps;
    KorArray<double> values;
    for (std::size_t k = 0; k < row.vertices.size(); ++k) {
      kps.append(new KorDMMeshKP(v[row.vertices[k]]));
      values.append(row.weights[k]);
    }
    KorDMPickKP pick(scan.get(), kps, values);
    // Created after the pick, so it counts only what parameter() reports.
    KorAssertionRecorder recorder;
    std::unique_ptr<KorDMPar> par(pick.parameter());
    EXPECT_EQ(recorder.count(), row.report ? 1u : 0u) << row.name;
    if (row.report) {
      EXPECT_TRUE(recorder.contains("kordmpickinfo", row.report)) << row.name;
    }
    if (row.expect == 0) {
      EXPECT_EQ(par, nullptr) << row.name;
      continue;
    }
    const auto* mp = dynamic_cast<const KorDMMeshPar*>(par.get());
    ASSERT_NE(mp, nullptr) << row.name;
    EXPECT_EQ(mp->get_edge() != nullptr, row.expect == 2) << row.name;
    EXPECT_EQ(mp->get_face() != nullptr, row.expect == 3) << row.name;
    // A parameter without a face has nothing to evaluate, so the position check is left out for
    // this row.
    if (row.expect == 4) continue;
    // The parameter evaluates to the pick's point.
    Kor3dPoint at;
    ASSERT_TRUE(mp->evaluate(*mesh, at)) << row.name;
    EXPECT_LT(at.distance(pick.geometry(false)), 1e-15) << row.name;
  }
  // A pick on an object of no handled kind.
  KorCgEntity* frame = new KorDMCoordSys(Kor3dCoordSys());
  PickObjectPtr coord(new KorDMObject(frame, nullptr));
  KorDMPickKP other(coord.get(), KorArray<KorDMKP*>{new KorDMCurveKP(0)}, KorArray<double>{1.0});
  KorAssertionRecorder recorder;
  EXPECT_EQ(std::unique_ptr<KorDMPar>(other.parameter()), nullptr);
  EXPECT_TRUE(recorder.contains("kordmpickinfo", 341));
}

// ---- point picks ---------------------------------------------------------------------------

TEST(KorDMPickPT, ClassParameterNormalAndTangentByObjectKind) {
  PickObjectPtr curve = pick_test_curve();
  PickObjectPtr surface = pick_test_surface();
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 2, 0)};
  KorCgEntity* poly_entity = new KorCgPolygon(pts);
  PickObjectPtr polygon(new KorDMObject(poly_entity, nullptr));
  KorScMesh1* mesh = new KorScMesh1();
  KorScVertex* mv[3] = {mesh->create_vertex(Kor3dPoint(0, 0, 0)), mesh->create_vertex(Kor3dPoint(1, 0, 0)),
                        mesh->create_vertex(Kor3dPoint(0, 1, 0))};
  mesh->create_face(KorArray<KorScVertex*>{mv[0], mv[1], mv[2]});
  KorCgEntity* mesh_entity = mesh;
  PickObjectPtr scan(new KorDMObject(mesh_entity, nullptr));
  KorCgEntity* frame = new KorDMCoordSys(Kor3dCoordSys());
  PickObjectPtr coord(new KorDMObject(frame, nullptr));

  // The key-point class, whatever is asked.
  const std::pair<KorDMObject*, int> classes[] = {{curve.get(), 2}, {polygon.get(), 2}, {surface.get(), 3},
                                                  {scan.get(), 3},  {coord.get(), 0},   {nullptr, 0}};
  // A point pick has no key points to reduce, so set_mode answers by object kind alone: 2 for
  // curve and polygon, 3 for surface and mesh, 0 for a coordinate system or no object. Requests 1
  // and 4 get the same answer.
  for (const auto& [object, expected] : classes) {
    KorDMPar* par = nullptr;
    KorDMPickPT pick(object, par);
    EXPECT_EQ(pick.set_mode(1), expected);
    EXPECT_EQ(pick.set_mode(4), expected);
  }

  // Surface: the normal and the u derivative against central differences of
  // the surface's own positions.
  {
    const auto* s = static_cast<const KorCgSurface*>(surface->get_working_entity());
    // Both values lie inside a knot span, away from the breakpoints 1/3 and 2/3 in u and 1/2 in v,
    // so the differences below stay within one polynomial piece.
    const KorUVPar uv(0.37, 0.61);
    KorDMPar* par = new KorDMSurfacePar(uv);
    // This constructor takes the pointer by reference and sets it to null, so the caller no longer
    // holds the parameter. That is why a named variable is passed here.
    KorDMPickPT pick(surface.get(), par);
    EXPECT_EQ(par, nullptr);
    EXPECT_LT(pick.get_original_point().distance(s->position(uv)), 1e-15);
    // The error of a central difference falls with the square of h, while rounding grows with 1 /
    // h. At 1e-6 both stay well below the tolerances used here.
    const double h = 1e-6;
    const Kor3dVector xu =
        (s->position(KorUVPar(uv.u() + h, uv.v())) - s->position(KorUVPar(uv.u() - h, uv.v()))) * (0.5 / h);
    const Kor3dVector xv =
        (s->position(KorUVPar(uv.u(), uv.v() + h)) - s->position(KorUVPar(uv.u(), uv.v() - h))) * (0.5 / h);
    // The product of two vectors is the cross product, scaled here to length 1 for the comparison
    // with a direction.
    const Kor3dVector n = (xu * xv) * (1.0 / (xu * xv).length());
    Kor3dDirection normal;
    ASSERT_TRUE(pick.get_normal(normal));
    EXPECT_LT((Kor3dVector(normal.x(), normal.y(), normal.z()) - n).length(), 1e-6);
    Kor3dVector tangent;
    ASSERT_TRUE(pick.get_tangent(tangent));
    EXPECT_LT((tangent - xu).length(), 1e-5 * xu.length());
  }
  // No parameter: tangent (0, 0, 1) and false; no normal, no parameter.
  {
    KorDMPar* none = nullptr;
    KorDMPickPT pick(surface.get(), none);
    // Starts with other values to show that the call writes (0, 0, 1) even though it returns
    // false.
    Kor3dVector tangent(5, 5, 5);
    EXPECT_FALSE(pick.get_tangent(tangent));
    EXPECT_EQ((tangent - Kor3dVector(0, 0, 1)).length(), 0.0);
    Kor3dDirection normal;
    EXPECT_FALSE(pick.get_normal(normal));
    EXPECT_EQ(std::unique_ptr<KorDMPar>(pick.parameter()), nullptr);
  }
  // Parameters rebuilt by kind: a curve parameter on a polygon fits nothing;
  // a vertex number on a mesh names the vertex.
  {
    // This constructor takes the parameter and the picked point directly. The parameter is not
    // checked against the object here; the mismatch shows only when parameter() is asked and
    // returns null.
    KorDMPickPT on_polygon(polygon.get(), new KorDMCurvePar(0.5), Kor3dPoint());
    EXPECT_EQ(std::unique_ptr<KorDMPar>(on_polygon.parameter()), nullptr);
    KorDMPickPT on_mesh(scan.get(), new KorDMPolygonPar(2), Kor3dPoint(0, 0.9, 0));
    std::unique_ptr<KorDMPar> par(on_mesh.parameter());
    const auto* mp = dynamic_cast<const KorDMMeshPar*>(par.get());
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(mp->get_vertex(), mv[2]);
    Kor3dDirection normal;
    ASSERT_TRUE(on_mesh.get_normal(normal));
    // The triangle lies in the plane z = 0. The absolute value leaves open which side the normal
    // points to.
    EXPECT_NEAR(std::fabs(normal.z()), 1.0, 1e-15);
    const double fraction = 0.25;
    // Segment 1 runs from (1, 0, 0) to (1, 2, 0). Its tangent is the full difference (0, 2, 0),
    // and the fraction 0.25 gives the point (1, 0.5, 0).
    KorDMPickPT on_segment(polygon.get(), new KorDMPolygonPar(1, &fraction), Kor3dPoint());
    Kor3dVector tangent;
    ASSERT_TRUE(on_segment.get_tangent(tangent));
    EXPECT_EQ((tangent - Kor3dVector(0, 2, 0)).length(), 0.0);
    EXPECT_LT(on_segment.geometry(false).distance(Kor3dPoint(1, 0.5, 0)), 1e-15);
  }
}

TEST(KorDMPickPT, ACloneIsIndependentAndKeepsPointAndVector) {
  PickObjectPtr curve = pick_test_curve();
  auto pick = std::make_unique<KorDMPickPT>(curve.get(), new KorDMCurvePar(0.4), Kor3dPoint());
  // This point is not the curve's position at 0.4. The clone has to carry it over as stored, while
  // geometry still comes from the parameter.
  pick->set_original_point(Kor3dPoint(7, 8, 9));
  pick->set_vector(Kor3dVector(1, 0, 0));
  std::unique_ptr<KorDMPickInfo> copy(pick->clone());
  const Kor3dPoint at = pick->geometry(false);
  // The original goes away before the clone is asked, so a parameter shared between the two would
  // be noticed.
  pick.reset();
  EXPECT_LT(copy->geometry(false).distance(at), 1e-15);
  EXPECT_EQ(copy->get_original_point().distance(Kor3dPoint(7, 8, 9)), 0.0);
  EXPECT_EQ((copy->get_vector() - Kor3dVector(1, 0, 0)).length(), 0.0);
  // An object of no handled kind: reported, the clone has no parameter.
  KorCgEntity* frame = new KorDMCoordSys(Kor3dCoordSys());
  PickObjectPtr other(new KorDMObject(frame, nullptr));
  // A curve parameter on a coordinate system is accepted at construction. Copying a parameter
  // depends on the object kind, so the mismatch is reported only by clone.
  KorDMPickPT odd(other.get(), new KorDMCurvePar(0.1), Kor3dPoint(1, 1, 1));
  KorAssertionRecorder recorder;
  std::unique_ptr<KorDMPickPT> odd_copy(odd.clone());
  EXPECT_TRUE(recorder.contains("kordmpickinfo", 170));
  EXPECT_EQ(odd_copy->get_par(), nullptr);
}
