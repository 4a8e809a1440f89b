// Key-point weights of the move function beyond curves: scan meshes by key
// points, pairs of surface control points (rows, columns, control-net
// differences, normals, short candidate lists), surfaces by picked point,
// polygons by key points and the orientation of normals. Each builder's
// modifications are run through a key-point move and the moved entities'
// own points are compared with independently computed shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMMoveKP.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMPickTestSupport.h"
#include "KorScMesh.h"
#include "MoveTestSupport.h"

namespace {

using WeightLines = std::vector<std::pair<std::string, int>>;

// Gives the function a complete record in which only the move mode varies. The lists have their
// full lengths, three locks and two options, so no report about short lists disturbs the recorder
// checks.
void weights_mode(KorDMFuncMove& f, int move_mode) {
  f.set_general_parameter(KorDMParam::Move(2, 1, move_mode, KorArray<bool>(3, false), KorArray<bool>(2, false),
                                           KorArray<int>(2, 1), false, 0.0, 0.0, Kor3dDirection::z_dir(), Kor3dPoint(),
                                           Kor3dDirection::z_dir(), 1.0, true, false, false, false, 1));
}

// Owns a list of key points given to a builder (read only there).
struct WeightKPs {
  ~WeightKPs() {
    for (KorDMKP* kp : list) delete kp;
  }
  KorArray<KorDMKP*> list;
};

// Copies the control net by value, so one call before and one after a move can be compared. The
// object must hold a spline surface. With u running fastest, point (i, j) is at i + n * j for n
// points in u, and the next entry is its neighbour in u.
std::vector<Kor3dPoint> weights_net(const KorDMObject* object) {
  const auto* s = dynamic_cast<const KorCgSplineSurface*>(object->get_working_entity());
  std::vector<Kor3dPoint> out;
  for (std::size_t j = 0; j < s->n_control_points_v(); ++j)
    for (std::size_t i = 0; i < s->n_control_points_u(); ++i) out.push_back(s->control_point(i, j));
  return out;
}

}  // namespace

// Vertices of a mesh have no row to fall off along, so a vertex moves either fully or not at all.
// Only law 1 with falloff spreads to the whole mesh; law 3 with falloff still moves nothing but
// the candidates.
TEST(KorDMFuncMoveWeights, ScanMeshKeyPointsMoveOnlyThePickedVerticesOrTheWholeMesh) {
  struct Case {
    const char* name;
    int kp_class, law;
    bool follow;
    std::vector<int> candidates;
    std::vector<int> moved;  // empty: every vertex
  };
  // The last case gives a pair class a single candidate. On a mesh this is accepted without a
  // report, whereas a surface refuses it in a test further below.
  const Case cases[] = {
      {"single vertex", 1, 2, true, {5}, {5}},          {"law 1 with falloff", 1, 1, true, {5}, {}},
      {"law 1 without falloff", 1, 1, false, {5}, {5}}, {"cell of three", 3, 3, true, {0, 1, 5}, {0, 1, 5}},
      {"pair of one candidate", 2, 3, false, {9}, {9}},
  };
  for (const Case& c : cases) {
    KorAssertionRecorder recorder;
    MoveObjects objects;
    KorDMObject* object = objects.add(pick_test_scan());
    const auto* mesh = dynamic_cast<const KorScMesh*>(object->get_working_entity());
    ASSERT_NE(mesh, nullptr);
    std::vector<Kor3dPoint> before;
    for (std::size_t i = 0; i < mesh->n_vertices(); ++i) before.push_back(mesh->vertex_by_number(i)->point());
    KorDMFuncMove f;
    f.set_pick_class(c.kp_class, KorArray<bool>(2, c.follow), KorArray<int>(2, c.law));
    WeightKPs kps;
    for (int v : c.candidates) kps.list.append(new KorDMMeshKP(v));
    KorDMPar* par = nullptr;
    KorDMMoveKP move(object, par);
    f.add_modified_scan_kps_kp(object, false, kps.list, &move, 1.0);
    const Kor3dVector d(0.0, 0.5, 1.0);
    move.modify(d, 0.0, KorArray<double>(2, 1.0), nullptr, nullptr);
    const auto* moved = dynamic_cast<const KorScMesh*>(object->get_working_entity());
    for (std::size_t i = 0; i < before.size(); ++i) {
      // An empty list stands for the whole mesh, so it must be tested before the search, which
      // would find nothing in it.
      const bool moves = c.moved.empty() || std::count(c.moved.begin(), c.moved.end(), static_cast<int>(i)) > 0;
      // Vertices that should stay are compared as well, with a zero shift, so a vertex moved by
      // mistake fails the test.
      EXPECT_LT(moved->vertex_by_number(i)->point().distance(before[i] + (moves ? 1.0 : 0.0) * d), 1e-12)
          << c.name << " " << i;
    }
    EXPECT_TRUE(recorder.stems_and_lines().empty()) << c.name;
  }
}

// The same pair pick is moved in three ways. Mode 0 applies the drag vector with the law, mode 2
// goes along the differences of the control net and mode 5 along the normals.
TEST(KorDMFuncMoveWeights, SurfacePairsMoveByRowOrColumnAlongTheLawTheNetOrTheNormals) {
  // Law 3 with falloff over eight control points, range [a, a].
  auto law3 = [](int k, int a) {
    if (k == a) return 1.0;
    // For a = 3, index 1 gets (1/3)^2 = 1/9 and index 5 gets ((7 - 5) / (7 - 3))^2 = 1/4.
    const double base = k < a ? static_cast<double>(k) / a : (7.0 - k) / (7.0 - a);
    return base * base;
  };
  struct Case {
    const char* name;
    int move_mode;
    std::vector<std::pair<int, int>> candidates;
    bool flat;
  };
  // The first two candidates decide between row and column: equal first indices mean a row,
  // otherwise a column. Mode 2 also needs the neighbouring row, given here as candidates three and
  // four.
  const Case cases[] = {
      {"row pair", 0, {{3, 2}, {3, 3}}, false},
      {"column pair", 0, {{2, 4}, {3, 4}}, false},
      {"net differences", 2, {{3, 2}, {3, 3}, {4, 3}, {4, 2}}, false},
      {"normals", 5, {{3, 2}, {3, 3}}, true},
  };
  for (const Case& c : cases) {
    KorAssertionRecorder recorder;
    MoveObjects objects;
    KorDMObject* object = objects.add(move_spline_surface(8, 8, [&](double u, double v) {
      return Kor3dPoint(7.0 * u, 7.0 * v, c.flat ? 0.0 : std::sin(u) * std::cos(2.0 * v));
    }));
    const std::vector<Kor3dPoint> before = weights_net(object);
    KorDMFuncMove f;
    weights_mode(f, c.move_mode);
    f.set_pick_class(2, KorArray<bool>(2, true), KorArray<int>(2, 3));
    WeightKPs kps;
    for (const auto& [i, j] : c.candidates) kps.list.append(new KorDMSurfaceKP(i, j));
    KorDMPar* par = nullptr;
    KorDMMoveKP move(object, par);
    f.add_modified_surface_kps_kp(object, false, kps.list, &move, 1.0);
    const Kor3dVector d(0.3, -0.2, 1.0);
    const double s = 0.5;
    // Both a drag vector and a distance are passed in each case. Mode 0 uses only the vector,
    // modes 2 and 5 only the distance, so mixing them up would show in the result.
    move.modify(d, s, KorArray<double>(2, 1.0), nullptr, nullptr);
    const std::vector<Kor3dPoint> after = weights_net(object);
    const int first_i = c.candidates[0].first, first_j = c.candidates[0].second;
    const bool on_row = c.candidates[1].first == first_i;
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i) {
        const std::size_t k = static_cast<std::size_t>(i + 8 * j);
        // In modes 2 and 5 only the picked line moves, in spite of the falloff flag; the remaining
        // control points are expected to keep their places.
        const bool on_line = on_row ? i == first_i : j == first_j;
        Kor3dVector expected;
        if (c.move_mode == 0) {
          // The share depends on one index alone, so a whole row or column of the net moves by the
          // same amount.
          expected = (on_row ? law3(i, first_i) : law3(j, first_j)) * d;
        } else if (c.move_mode == 2) {
          // Row 3 moves towards row 4 by s of the control-net difference.
          if (on_line) expected = s * (before[k + 1] - before[k]);
        } else if (on_line) {
          // Flat net with u along x and v along y: the normal is +z.
          expected = Kor3dVector(0.0, 0.0, s);
        }
        EXPECT_LT(after[k].distance(before[k] + expected), 1e-12) << c.name << " " << i << " " << j;
      }
    EXPECT_TRUE(recorder.stems_and_lines().empty()) << c.name;
  }
}

// A list that is too short must be refused as a whole: one report and no modification, not a move
// built from the candidates that happen to be there.
TEST(KorDMFuncMoveWeights, ShortCandidateListsAreReportedAndNothingIsReadPastThem) {
  struct Case {
    const char* name;
    int move_mode, kp_class;
    int n_candidates;
  };
  // Mode 2 reads the fourth candidate of a pair; a pair reads two.
  const Case cases[] = {{"net differences from two", 2, 2, 2}, {"pair of one", 0, 2, 1}};
  for (const Case& c : cases) {
    KorAssertionRecorder recorder;
    MoveObjects objects;
    KorDMObject* object =
        objects.add(move_spline_surface(6, 6, [](double u, double v) { return Kor3dPoint(u, v, u * v); }));
    KorDMFuncMove f;
    weights_mode(f, c.move_mode);
    f.set_pick_class(c.kp_class, KorArray<bool>(2, true), KorArray<int>(2, 3));
    WeightKPs kps;
    // Gives (2, 2) and then (2, 3), a proper row pair as far as it goes, so the length of the list
    // is the only reason for the refusal.
    for (int k = 0; k < c.n_candidates; ++k) kps.list.append(new KorDMSurfaceKP(2, 2 + k));
    KorDMPar* par = nullptr;
    KorDMMoveKP move(object, par);
    f.add_modified_surface_kps_kp(object, false, kps.list, &move, 1.0);
    EXPECT_TRUE(move.get_mods().empty()) << c.name;
    EXPECT_EQ(recorder.stems_and_lines(), (WeightLines{{"kordmfuncmove", 807}})) << c.name;
  }
}

// The counterpart of the picked point on a curve, with the weights of the u and v bases
// multiplied. The surface is sampled on a grid of 11 by 11 points, as no single control point
// belongs to the pick.
TEST(KorDMFuncMoveWeights, SurfacePointPickFollowsTheLawsOfBothBases) {
  KorAssertionRecorder recorder;
  const Kor3dVector d(0.2, 0.4, -1.0);
  for (int law : {1, 4}) {
    MoveObjects objects;
    KorDMObject* object = objects.add(
        move_spline_surface(7, 6, [](double u, double v) { return Kor3dPoint(6.0 * u, 5.0 * v, std::sin(u + v)); }));
    const auto* surface = move_surface_of(object);
    const KorUVPar picked(0.4, 0.6);
    std::vector<Kor3dPoint> before;
    for (int j = 0; j <= 10; ++j)
      for (int i = 0; i <= 10; ++i) before.push_back(surface->position(KorUVPar(i / 10.0, j / 10.0)));
    // Taken before the move, because the pick at (0.4, 0.6) is judged by how far it travels.
    const Kor3dPoint picked_before = surface->position(picked);
    KorDMFuncMove f;
    f.set_pick_class(3, KorArray<bool>(2, true), KorArray<int>(2, law));
    KorDMPar* par = nullptr;
    KorDMMoveKP move(object, par);
    f.add_modified_surface_kps_pt(object, new KorDMSurfacePar(picked), &move, true);
    // 7 by 6 control points, each with its own modification.
    ASSERT_EQ(move.get_mods().size(), 42u) << law;
    move.modify(d, 0.0, KorArray<double>(2, 1.0), nullptr, nullptr);
    for (int j = 0; j <= 10; ++j)
      for (int i = 0; i <= 10; ++i) {
        const Kor3dVector shift = move_surface_of(object)->position(KorUVPar(i / 10.0, j / 10.0)) -
                                  before[static_cast<std::size_t>(i + 11 * j)];
        const double share = shift.dot(d) / d.dot(d);
        EXPECT_LT((shift - share * d).length(), 1e-12) << law;
        EXPECT_GE(share, -1e-12);
        // A product of two shares within 0 and 1 stays within them, so the bounds of the curve
        // case hold here too.
        EXPECT_LE(share, 1.0 + 1e-12);
        if (law == 1) {
          EXPECT_NEAR(share, 1.0, 1e-12);
        }
      }
    const double picked_share = (move_surface_of(object)->position(picked) - picked_before).dot(d) / d.dot(d);
    // Law 1 must carry the picked point along completely; for law 4 more than half the drag is
    // asked for, which rules out weights gathered in the wrong place.
    EXPECT_GT(picked_share, law == 1 ? 1.0 - 1e-12 : 0.5) << law;
  }
  EXPECT_TRUE(recorder.stems_and_lines().empty());
}

// The pair is given as 4 and then 3, so the builder must put the range in order itself before it
// measures distances from it.
TEST(KorDMFuncMoveWeights, PolygonKeyPointPairFollowsTheRatioLaw) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 9; ++i) points.append(Kor3dPoint(i, 0.1 * i * i, 0.0));
  KorDMObject* object = objects.add(new KorCgPolygon(points));
  KorDMFuncMove f;
  f.set_pick_class(2, KorArray<bool>(2, false), KorArray<int>(2, 8));
  WeightKPs kps;
  kps.list.append(new KorDMPolygonKP(4));
  kps.list.append(new KorDMPolygonKP(3));
  KorDMPar* par = nullptr;
  KorDMMoveKP move(object, par);
  f.add_modified_polygon_kps_kp(object, false, kps.list, &move, 1.0);
  const Kor3dVector d(0.0, 0.0, 2.0);
  // With ratio 0.5, point 1 lies two steps below the range and gets 0.25, and point 7 lies three
  // above it and gets 0.125.
  move.modify(d, 0.0, KorArray<double>(2, 0.5), nullptr, nullptr);
  const auto* moved = dynamic_cast<const KorCgPolygon*>(object->get_working_entity());
  // Range 3..4; the end points stay, the others fall off by 0.5 a step.
  const double share[9] = {0.0, 0.25, 0.5, 1.0, 1.0, 0.5, 0.25, 0.125, 0.0};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_LT(moved->get_point(i).distance(points[i] + share[i] * d), 1e-12) << i;
  }
  EXPECT_TRUE(recorder.stems_and_lines().empty());
}

// A start that points against the pick vector is turned first. From there each normal outside the
// starts is turned to agree with its inner neighbour. In the first case 1 stays, 2 is turned, then
// 0 follows 1, 3 follows 2, and 4 agrees already.
TEST(KorDMFuncMoveWeights, NormalsAreOrientedFromTheTwoStartsOutwards) {
  const Kor3dVector up(0.0, 0.0, 1.0);
  struct Case {
    const char* name;
    std::vector<double> signs;  // z of each normal before
    int first, second;
    Kor3dVector pick;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"starts turned to the pick", {-1, 1, -1, -1, 1}, 1, 2, up, {1, 1, 1, 1, 1}},
      {"against a downward pick", {1, 1, 1, 1, 1}, 1, 2, -up, {-1, -1, -1, -1, -1}},
      {"between the starts as evaluated", {1, -1, 1, 1}, 0, 3, up, {1, -1, 1, 1}},
      {"without pick vector the starts stay", {-1, 1, -1}, 1, 1, Kor3dVector(), {1, 1, 1}},
  };
  for (const Case& c : cases) {
    KorArray<Kor3dVector> normals;
    // The small x part tells a reversed vector from one whose z alone has changed sign.
    for (double s : c.signs) normals.append(Kor3dVector(0.1, 0.0, s));
    KorDMFuncMove::orient_normals(normals, c.first, c.second, c.pick);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(normals[i].z(), c.expected[i]) << c.name << " " << i;
      // Expected sign times old sign is 1 for a normal left alone and -1 for a turned one, so x
      // must be 0.1 or -0.1 accordingly.
      EXPECT_EQ(normals[i].x(), 0.1 * c.expected[i] * c.signs[i]) << c.name << " " << i;
    }
  }
}
