// Scan picks, flat and express selection on a scan of a box with rounded
// edges: the regions against counts by construction and brute-force
// distances, projector drops and diagnosis requests counted through the
// trace and the base, undo and redo of the mesh selection, bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMMeshRegion.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMPickInfo.h"
#include "KorDMProjBase.h"
#include "KorJournalRecorder.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorScRegionSelection.h"

namespace {

// The cross-section of a box 6 wide (x) and 4 high (z) whose edges along y
// are rounded with radius 1: flat sides in steps of 0.5, each quarter arc in
// four steps of pi/8. Starts at the right end of the top side and runs over
// the top to the left (nine points on the top side, the ends included).
constexpr double kBoxWidth = 6.0, kBoxHeight = 4.0, kBoxRadius = 1.0, kBoxStep = 0.5;
constexpr int kArcSteps = 4;
constexpr int kTopPoints = 9;  // top side, both arc ends included
constexpr int kRows = 9;       // y = 0, 0.5, ..., 4

std::vector<std::pair<double, double>> rounded_box_profile() {
  std::vector<std::pair<double, double>> p;
  auto side = [&](double x0, double z0, double x1, double z1) {
    const int n = static_cast<int>(std::lround(std::hypot(x1 - x0, z1 - z0) / kBoxStep));
    for (int i = 0; i < n; ++i) p.emplace_back(x0 + (x1 - x0) * i / n, z0 + (z1 - z0) * i / n);
  };
  auto arc = [&](double cx, double cz, double from) {
    for (int i = 0; i < kArcSteps; ++i) {
      const double a = from + i * M_PI / (2 * kArcSteps);
      p.emplace_back(cx + kBoxRadius * std::cos(a), cz + kBoxRadius * std::sin(a));
    }
  };
  const double r = kBoxRadius, w = kBoxWidth, h = kBoxHeight;
  side(w - r, h, r, h);
  arc(r, h - r, M_PI / 2);
  side(0, h - r, 0, r);
  arc(r, r, M_PI);
  side(r, 0, w - r, 0);
  arc(w - r, r, 3 * M_PI / 2);
  side(w, r, w, h - r);
  arc(w - r, h - r, 0);
  return p;
}

// The scan: the profile swept along y over kRows rows, two triangles a cell;
// vertex number = profile index + profile size * row. The whole mesh is one
// component.
KorScMesh1* rounded_box_scan(double x_shift = 0.0) {
  const auto profile = rounded_box_profile();
  const int n = static_cast<int>(profile.size());
  auto* mesh = new KorScMesh1();
  std::vector<KorScVertex*> v;
  for (int r = 0; r < kRows; ++r)
    for (const auto& [x, z] : profile) v.push_back(mesh->create_vertex(Kor3dPoint(x + x_shift, kBoxStep * r, z)));
  for (int r = 0; r + 1 < kRows; ++r)
    for (int i = 0; i < n; ++i) {
      const int a = i + n * r, b = (i + 1) % n + n * r, d = a + n, e = b + n;
      mesh->create_face(KorArray<KorScVertex*>{v[a], v[b], v[e]});
      mesh->create_face(KorArray<KorScVertex*>{v[a], v[e], v[d]});
    }
  return mesh;
}

KorScMesh* scan_mesh(const KorDMObject* object) {
  return static_cast<KorScMesh*>(object->get_working_entity());
}

// Numbers of the vertices the mesh has selected.
std::set<int> selected_numbers(const KorDMObject* object) {
  std::set<int> out;
  int k = 0;
  for (KorScMeshVertexIterator it(scan_mesh(object)); !it.done(); it.next(), ++k)
    if (scan_mesh(object)->is_selected(it.current_item())) out.insert(k);
  return out;
}

// The vertices within `radius` of `centre`, by number (brute force).
std::set<int> numbers_within(const KorDMObject* object, const Kor3dPoint& centre, double radius) {
  std::set<int> out;
  int k = 0;
  for (KorScMeshVertexIterator it(scan_mesh(object)); !it.done(); it.next(), ++k)
    if (it.current_item()->point().distance(centre) <= radius) out.insert(k);
  return out;
}

std::size_t count_lines(const KorJournalRecorder& journal, const std::string& line) {
  std::size_t n = 0;
  for (const std::string& l : journal.lines()) n += l == line ? 1 : 0;
  return n;
}

const std::string kDropLine = "in: KorDMProjBase::delete_projectors";

// A line straight down onto the top side at (x, y).
Kor3dLine down_at(double x, double y) {
  return Kor3dLine(Kor3dPoint(x, y, 10), Kor3dVector(0, 0, -1));
}

// A base with one or two rounded-box scans, a modifier attached and a
// journal recording the trace. Objects are owned by the test (no cache) or by
// the cache.
struct BoxScene {
  KorCMCache* cache;
  KorJournalRecorder journal;
  KorDMProjBase base;
  KorDMModify modifier;
  std::vector<KorDMObject*> scans;
  explicit BoxScene(int n_scans, KorCMCache* c = nullptr)
      : cache(c), base(c), modifier(&base, nullptr, nullptr, nullptr) {
    for (int i = 0; i < n_scans; ++i) {
      KorCgEntity* entity = rounded_box_scan(10.0 * i);
      scans.push_back(new KorDMObject(entity, c));
      EXPECT_TRUE(base.add_proj_object(scans.back(), true));
    }
    base.attach_modifier(&modifier);
    base.set_debug_level(1);  // the trace counts the projector drops
    base.attach_journal(&journal);
    journal.clear();
  }
  ~BoxScene() {
    base.attach_journal(nullptr);
    if (cache) return;
    for (KorDMObject* o : scans) {
      base.remove_proj_object(o, true);
      o->delete_object(false);
    }
  }
  std::size_t drops() const { return count_lines(journal, kDropLine); }
};

}  // namespace

TEST(KorDMProjBaseScanPick, APickOnTheScanHoldsTheHitFacesVerticesWeightedToTheHitPoint) {
  BoxScene scene(1);
  KorDMObject* scan = scene.scans[0];
  // Straight down onto the top (z = 4), and slanted onto the left wall (x = 0).
  struct Row {
    Kor3dLine line;
    Kor3dPoint expected;
  } rows[] = {{down_at(2.3, 1.7), Kor3dPoint(2.3, 1.7, 4.0)},
              {Kor3dLine(Kor3dPoint(-2, 1.1, 0.4), Kor3dVector(1, 0.5, 1)), Kor3dPoint(0, 2.1, 2.4)}};
  for (const Row& row : rows) {
    std::unique_ptr<KorDMPickKP> pick(KorDMProjBaseTestAccess::scan_pick(scene.base, scan, row.line));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->get_object(), scan);
    EXPECT_LT(pick->geometry(false).distance(row.expected), 1e-12);
    // Three key points, the vertices of one face, weights summing to 1.
    ASSERT_EQ(pick->get_vertices().size(), 3u);
    double sum = 0.0;
    for (double w : pick->get_values()) {
      EXPECT_GE(w, -1e-15);
      sum += w;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    std::set<const KorScVertex*> picked;
    for (const KorDMKP* kp : pick->get_vertices())
      picked.insert(static_cast<const KorDMMeshKP*>(kp)->vertex_on(*scan->get_working_entity()));
    bool is_a_face = false;
    for (KorScMeshFaceIterator f(scan_mesh(scan)); !f.done(); f.next())
      is_a_face = is_a_face || picked == std::set<const KorScVertex*>(f.current_item()->vertices().begin(),
                                                                      f.current_item()->vertices().end());
    EXPECT_TRUE(is_a_face);
  }
  // Lines that miss, point away, or have no direction give no pick.
  for (const Kor3dLine& miss : {down_at(20, 1), Kor3dLine(Kor3dPoint(3, 2, 10), Kor3dVector(0, 0, 1)),
                                Kor3dLine(Kor3dPoint(3, 2, 10), Kor3dVector(0, 0, 0))})
    EXPECT_EQ(KorDMProjBaseTestAccess::scan_pick(scene.base, scan, miss), nullptr);
}

TEST(KorDMProjBaseScanPick, ThePickCoreTakesTheVertexTheEdgeOrTheFaceOfTheParameter) {
  BoxScene scene(1);
  KorDMObject* scan = scene.scans[0];
  KorScMesh* mesh = scan_mesh(scan);
  KorScFace* face = mesh->first_face();
  KorScEdge* edge = face->edge(1);
  KorScVertex* vertex = face->vertex(2);
  // Two weights: the edge's end vertices with those weights.
  std::unique_ptr<KorDMPickKP> on_edge(
      KorDMProjBaseTestAccess::scan_pick_core(scene.base, scan, new KorDMMeshPar(edge, 0.3, 0.7)));
  ASSERT_NE(on_edge, nullptr);
  ASSERT_EQ(on_edge->get_vertices().size(), 2u);
  const auto* first = static_cast<const KorDMMeshKP*>(on_edge->get_vertices()[0]);
  EXPECT_EQ(first->vertex_on(*mesh), edge->start_vertex());
  EXPECT_EQ(KorDMMeshKP(edge->start_vertex()).get_index(), first->get_index());
  EXPECT_EQ(static_cast<const KorDMMeshKP*>(on_edge->get_vertices()[1])->vertex_on(*mesh), edge->end_vertex());
  EXPECT_EQ(on_edge->get_values()[0], 0.3);
  EXPECT_EQ(on_edge->get_values()[1], 0.7);
  // No weights: one key point, weight 1.
  std::unique_ptr<KorDMPickKP> at_vertex(
      KorDMProjBaseTestAccess::scan_pick_core(scene.base, scan, new KorDMMeshPar(vertex)));
  ASSERT_NE(at_vertex, nullptr);
  ASSERT_EQ(at_vertex->get_vertices().size(), 1u);
  EXPECT_EQ(at_vertex->get_values()[0], 1.0);
  EXPECT_EQ(at_vertex->geometry(false).distance(vertex->point()), 0.0);
  // A face: its vertices in face order.
  std::unique_ptr<KorDMPickKP> on_face(KorDMProjBaseTestAccess::scan_pick_core(
      scene.base, scan, new KorDMMeshPar(face, KorArray<double>{0.5, 0.25, 0.25})));
  ASSERT_NE(on_face, nullptr);
  ASSERT_EQ(on_face->get_vertices().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<const KorDMMeshKP*>(on_face->get_vertices()[i])->vertex_on(*mesh), face->vertex(i));
  // No parameter, another kind, a vertex of another mesh, no object: no pick (and nothing leaks).
  std::unique_ptr<KorScMesh1> other(rounded_box_scan());
  for (KorDMPar* par : {static_cast<KorDMPar*>(nullptr), static_cast<KorDMPar*>(new KorDMCurvePar(0.5)),
                        static_cast<KorDMPar*>(new KorDMMeshPar(other->first_vertex()))})
    EXPECT_EQ(KorDMProjBaseTestAccess::scan_pick_core(scene.base, scan, par), nullptr);
  EXPECT_EQ(KorDMProjBaseTestAccess::scan_pick_core(scene.base, nullptr, new KorDMMeshPar(vertex)), nullptr);
}

TEST(KorDMProjBaseScanPick, AFlatRegionFromAFaceSeedTakesThatFlatSideAndNearHalfPiTheComponent) {
  const int n_profile = static_cast<int>(rounded_box_profile().size());
  const double tol = Kor3dResObj::same_angle_tol();
  // Angle -> profile points taken in every row: the top side; with the first
  // arc strip on both sides (its chord turned by pi/16); every strip but the
  // walls (turned by 7pi/16, the walls by pi/2); the component.
  struct Row {
    double angle;
    int points;
  } rows[] = {
      {0.1, kTopPoints}, {0.25, kTopPoints + 2}, {1.4, kTopPoints + 2 * kArcSteps}, {M_PI / 2 - tol, n_profile}};
  for (const Row& row : rows) {
    BoxScene scene(1);
    KorDMObject* scan = scene.scans[0];
    ASSERT_TRUE(scene.base.scan_region_flat(scan, down_at(3.1, 2.1), row.angle, true, false)) << row.angle;
    const std::set<int> got = selected_numbers(scan);
    // By construction: the top side is profile points 0..8; the arcs follow it
    // on the left (9, 10, ...) and end in it on the right (..., n-2, n-1).
    const int m = (row.points - kTopPoints) / 2;
    std::set<int> expected;
    for (int r = 0; r < kRows; ++r)
      for (int i = 0; i < n_profile; ++i)
        if (row.points == n_profile || i <= kTopPoints - 1 + m || i >= n_profile - m)
          expected.insert(i + n_profile * r);
    EXPECT_EQ(got.size(), static_cast<std::size_t>(row.points * kRows)) << row.angle;
    EXPECT_EQ(got, expected) << row.angle;
    EXPECT_EQ(scene.base.get_scan_region(scan)->n_selected_vertices(), got.size());
    EXPECT_EQ(scene.drops(), 1u);
    EXPECT_EQ(scene.base.n_diagnosis_requests(), 1);
  }
}

TEST(KorDMProjBaseScanPick, FlatSelectionReplacesDropsAndAsksOnlyOnAChange) {
  BoxScene scene(2);
  KorDMObject* left = scene.scans[0];
  KorDMObject* right = scene.scans[1];
  ASSERT_TRUE(scene.base.scan_region_flat(right, down_at(13.1, 2.1), 0.1, true, false));
  ASSERT_EQ(selected_numbers(right).size(), static_cast<std::size_t>(kTopPoints * kRows));
  scene.journal.clear();
  // The same flat region again: nothing changes, nothing is dropped.
  EXPECT_FALSE(scene.base.scan_region_flat(right, down_at(13.1, 2.1), 0.1, true, false));
  EXPECT_EQ(scene.drops(), 0u);
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 1);
  // Replace on the other scan: the right one is freed, the left one holds its top.
  EXPECT_TRUE(scene.base.scan_region_flat(left, down_at(3.1, 2.1), 0.1, true, true));
  EXPECT_TRUE(selected_numbers(right).empty());
  EXPECT_EQ(selected_numbers(left).size(), static_cast<std::size_t>(kTopPoints * kRows));
  EXPECT_GE(scene.drops(), 1u);
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 2);
  // Replace always counts as a change, even when the same region comes back.
  EXPECT_TRUE(scene.base.scan_region_flat(left, down_at(3.1, 2.1), 0.1, true, true));
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 3);
  // Removing (add false) the top again.
  EXPECT_TRUE(scene.base.scan_region_flat(left, down_at(3.1, 2.1), 0.1, false, false));
  EXPECT_TRUE(selected_numbers(left).empty());
}

TEST(KorDMProjBaseScanPick, FlatSelectionRefusesBadInputWithoutChange) {
  BoxScene scene(1);
  KorDMObject* scan = scene.scans[0];
  ASSERT_TRUE(scene.base.scan_region_flat(scan, down_at(3.1, 2.1), 0.1, true, false));
  const std::set<int> before = selected_numbers(scan);
  scene.journal.clear();
  KorAssertionRecorder recorder;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Bad angles are refused before the replace would clear anything.
  for (double angle : {-0.1, nan, inf}) {
    EXPECT_FALSE(scene.base.scan_region_flat(scan, down_at(1.4, 0.6), angle, true, true)) << angle;
  }
  EXPECT_EQ(recorder.count_of("kordmprojbase", 815), 3u);
  // A line that misses the scan.
  EXPECT_FALSE(scene.base.scan_region_flat(scan, down_at(30, 2), 0.1, true, true));
  // Null, and an object that is no mesh.
  KorCgEntity* surface =
      new KorCgSplineSurface(KorSbQrtBSpline(3, KorInterval(0, 1), 1, 1), KorSbQrtBSpline(3, KorInterval(0, 1), 1, 1),
                             KorArray<Kor3dPoint>(16, Kor3dPoint()), nullptr, true);
  auto* not_a_mesh = new KorDMObject(surface, nullptr);
  EXPECT_FALSE(scene.base.scan_region_flat(nullptr, down_at(3, 2), 0.1, true, false));
  EXPECT_FALSE(scene.base.scan_region_flat(not_a_mesh, down_at(3, 2), 0.1, true, false));
  EXPECT_EQ(recorder.count_of("kordmprojbase", 814), 2u);
  not_a_mesh->delete_object(false);
  // A mesh that is no projection object has no region (and is not searched).
  KorCgEntity* loose_mesh = rounded_box_scan();
  auto* loose = new KorDMObject(loose_mesh, nullptr);
  EXPECT_FALSE(scene.base.scan_region_flat(loose, down_at(3.1, 2.1), 0.1, true, false));
  EXPECT_FALSE(scan_mesh(loose)->anything_selected());
  loose->delete_object(false);
  EXPECT_EQ(selected_numbers(scan), before);
  EXPECT_EQ(scene.drops(), 0u);
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 1);
}

TEST(KorDMProjBaseScanPick, AnExpressSelectionRebuildsOnlyAtTheExitAndOnlyAfterAChange) {
  BoxScene scene(1);
  KorDMObject* scan = scene.scans[0];
  const double radius = 1.2;
  // First circle, a second one along the drag, the second again.
  EXPECT_TRUE(scene.base.scan_region_express_init(scan, down_at(2.0, 1.0), radius, true, false));
  EXPECT_EQ(selected_numbers(scan), numbers_within(scan, Kor3dPoint(2.0, 1.0, 4.0), radius));
  scene.base.scan_region_express_doit(scan, down_at(2.6, 1.9), radius, true, false);
  scene.base.scan_region_express_doit(scan, down_at(2.6, 1.9), radius, true, false);
  std::set<int> expected = numbers_within(scan, Kor3dPoint(2.0, 1.0, 4.0), radius);
  for (int k : numbers_within(scan, Kor3dPoint(2.6, 1.9, 4.0), radius)) expected.insert(k);
  EXPECT_EQ(selected_numbers(scan), expected);
  EXPECT_EQ(scene.drops(), 0u);  // nothing during the drag
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 0);
  scene.base.scan_region_express_exit(scan);
  EXPECT_EQ(scene.drops(), 1u);
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 1);

  // A selection in which no step changes anything leaves everything alone.
  scene.journal.clear();
  EXPECT_FALSE(scene.base.scan_region_express_init(scan, down_at(2.0, 1.0), radius, true, false));
  scene.base.scan_region_express_doit(scan, down_at(2.6, 1.9), radius, true, false);
  scene.base.scan_region_express_exit(scan);
  EXPECT_EQ(scene.drops(), 0u);
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 1);

  // Deselecting (add false) on a later step counts at the exit.
  EXPECT_FALSE(scene.base.scan_region_express_init(scan, down_at(20, 1), radius, false, false));  // misses
  scene.base.scan_region_express_doit(scan, down_at(2.0, 1.0), radius, false, false);
  scene.base.scan_region_express_exit(scan);
  for (int k : numbers_within(scan, Kor3dPoint(2.0, 1.0, 4.0), radius)) expected.erase(k);
  EXPECT_EQ(selected_numbers(scan), expected);
  EXPECT_EQ(scene.drops(), 1u);
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 2);

  // A selection whose first step misses does not inherit the last one's change.
  EXPECT_FALSE(scene.base.scan_region_express_init(scan, down_at(20, 1), radius, true, false));
  scene.base.scan_region_express_exit(scan);
  EXPECT_EQ(scene.drops(), 1u);
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 2);
}

TEST(KorDMProjBaseScanPick, RegionOperationsFreeTheFeatureLinesAlsoWhenNothingChanges) {
  // Each operation runs where it changes no region (so no projector drop
  // frees the lines on the way): after a flat region of the top, or on a scan
  // with no region. The lines go all the same, except for the free that keeps
  // a scan and the later steps of an express selection.
  const KorScRegionSelection everything;
  const struct {
    const char* name;
    bool top_selected;
    std::function<void(KorDMProjBase&, KorDMObject*)> run;
    bool lines_left;
  } rows[] = {
      {"flat region again", true,
       [](KorDMProjBase& b, KorDMObject* s) {
         EXPECT_FALSE(b.scan_region_flat(s, down_at(3.1, 2.1), 0.1, true, false));
       },
       false},
      {"express first step", true,
       [](KorDMProjBase& b, KorDMObject* s) {
         EXPECT_FALSE(b.scan_region_express_init(s, down_at(3.0, 2.0), 0.4, true, false));
         b.scan_region_express_exit(s);
       },
       false},
      {"express later step", true,
       [](KorDMProjBase& b, KorDMObject* s) { b.scan_region_express_doit(s, down_at(3.0, 2.0), 0.4, true, false); },
       true},
      {"selection", false,
       [&everything](KorDMProjBase& b, KorDMObject*) {
         EXPECT_FALSE(b.scan_region_selection(everything, false, false));
       },
       false},
      {"free all", false, [](KorDMProjBase& b, KorDMObject*) { b.scan_region_free(nullptr); }, false},
      {"free keeping the scan", true, [](KorDMProjBase& b, KorDMObject* s) { b.scan_region_free(s); }, true},
  };
  for (const auto& row : rows) {
    BoxScene scene(1);
    KorDMObject* scan = scene.scans[0];
    if (row.top_selected) {
      ASSERT_TRUE(scene.base.scan_region_flat(scan, down_at(3.1, 2.1), 0.1, true, false)) << row.name;
    }
    const std::set<int> region = selected_numbers(scan);
    // The open ends of the swept scan (y = 0 and y = 4) are its boundary.
    scene.base.scan_feature_line_boundary(true);
    ASSERT_TRUE(scene.base.feature_lines_in_use()) << row.name;
    ASSERT_FALSE(scene.base.get_feature_edges()->empty()) << row.name;
    scene.journal.clear();
    row.run(scene.base, scan);
    EXPECT_EQ(scene.drops(), 0u) << row.name;
    EXPECT_EQ(selected_numbers(scan), region) << row.name;
    EXPECT_EQ(scene.base.feature_lines_in_use(), row.lines_left) << row.name;
    EXPECT_EQ(scene.base.get_feature_edges()->empty(), !row.lines_left) << row.name;
  }
}

TEST(KorDMProjBaseScanPick, ClearAllCountsAsAChangeAsSoonAsAScanHasARegion) {
  BoxScene scene(2);
  KorDMObject* left = scene.scans[0];
  KorDMObject* right = scene.scans[1];
  // Nothing selected anywhere, a circle off the scan's top (the pick hits, the
  // circle of radius 0 takes only a vertex when one lies on the hit point).
  EXPECT_TRUE(scene.base.scan_region_express_init(left, down_at(2.2, 1.2), 0.0, true, true));
  EXPECT_TRUE(selected_numbers(left).empty());
  scene.base.scan_region_express_exit(left);
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 1);
  // With clear_all the other scan's region goes.
  ASSERT_TRUE(scene.base.scan_region_flat(right, down_at(13.1, 2.1), 0.1, true, false));
  EXPECT_TRUE(scene.base.scan_region_express_init(left, down_at(2.0, 1.0), 1.0, true, true));
  EXPECT_TRUE(selected_numbers(right).empty());
  EXPECT_EQ(selected_numbers(left), numbers_within(left, Kor3dPoint(2.0, 1.0, 4.0), 1.0));
  scene.base.scan_region_express_exit(left);
}

TEST(KorDMProjBaseScanPick, ExpressStepsRefuseBadRadiiAndObjectsWithoutChange) {
  BoxScene scene(1);
  KorDMObject* scan = scene.scans[0];
  ASSERT_TRUE(scene.base.scan_region_express_init(scan, down_at(2.0, 1.0), 1.0, true, false));
  scene.base.scan_region_express_exit(scan);
  const std::set<int> before = selected_numbers(scan);
  scene.journal.clear();
  KorAssertionRecorder recorder;
  for (double radius : {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(scene.base.scan_region_express_init(scan, down_at(4.0, 3.0), radius, true, true)) << radius;
    scene.base.scan_region_express_doit(scan, down_at(4.0, 3.0), radius, true, true);
    scene.base.scan_region_express_exit(scan);
  }
  EXPECT_EQ(recorder.count_of("kordmprojbase", 915), 6u);
  EXPECT_FALSE(scene.base.scan_region_express_init(nullptr, down_at(2.0, 1.0), 1.0, true, true));
  EXPECT_EQ(recorder.count_of("kordmprojbase", 914), 1u);
  scene.base.scan_region_express_exit(nullptr);
  EXPECT_EQ(selected_numbers(scan), before);
  EXPECT_EQ(scene.drops(), 0u);
  EXPECT_EQ(scene.base.n_diagnosis_requests(), 1);
}

TEST(KorDMProjBaseScanPick, UndoAndRedoRestoreTheMeshSelectionVertexForVertex) {
  KorCMCache cache;
  ASSERT_TRUE(cache.open_step(1));
  BoxScene scene(2, &cache);
  ASSERT_TRUE(cache.close_step());
  KorDMObject* left = scene.scans[0];
  KorDMObject* right = scene.scans[1];
  std::vector<std::set<int>> states[2];
  auto snapshot = [&] {
    states[0].push_back(selected_numbers(left));
    states[1].push_back(selected_numbers(right));
  };
  snapshot();  // code 1: nothing selected
  ASSERT_TRUE(cache.open_step(2));
  ASSERT_TRUE(scene.base.scan_region_flat(right, down_at(13.1, 2.1), 0.1, true, false));
  ASSERT_TRUE(cache.close_step());
  snapshot();
  ASSERT_TRUE(cache.open_step(3));
  ASSERT_TRUE(scene.base.scan_region_express_init(left, down_at(2.0, 1.0), 1.2, true, false));
  scene.base.scan_region_express_doit(left, down_at(3.5, 2.5), 1.2, true, false);
  scene.base.scan_region_express_exit(left);
  ASSERT_TRUE(cache.close_step());
  snapshot();
  ASSERT_TRUE(cache.open_step(4));
  // The clearing gives the object a copy of its mesh first; the seed is
  // found again on the copy.
  const KorScMesh* before_replace = scan_mesh(left);
  ASSERT_TRUE(scene.base.scan_region_flat(left, down_at(3.1, 2.1), 0.1, true, true));
  ASSERT_TRUE(cache.close_step());
  EXPECT_NE(scan_mesh(left), before_replace);
  snapshot();
  EXPECT_FALSE(states[1][1].empty());
  EXPECT_NE(states[0][2], states[0][1]);
  EXPECT_EQ(states[0][3].size(), static_cast<std::size_t>(kTopPoints * kRows));
  EXPECT_TRUE(states[1][3].empty());  // freed by the replace
  for (int code : {3, 2, 1, 2, 3, 4, 2, 4}) {
    ASSERT_TRUE(cache.undo_redo(code)) << code;
    for (int s = 0; s < 2; ++s) {
      KorDMObject* scan = scene.scans[s];
      EXPECT_EQ(selected_numbers(scan), states[s][code - 1]) << code << " scan " << s;
      // The region holds exactly the mesh's selection.
      const KorDMMeshRegion* region = scene.base.get_scan_region(scan);
      ASSERT_NE(region, nullptr);
      EXPECT_EQ(region->n_selected_vertices(), states[s][code - 1].size()) << code;
      for (KorScMeshVertexIterator it(scan_mesh(scan)); !it.done(); it.next())
        EXPECT_EQ(region->contains(it.current_item()), scan_mesh(scan)->is_selected(it.current_item()));
    }
  }
  // After an undo the picks work on the mesh version the objects hold.
  ASSERT_TRUE(cache.undo_redo(3));
  ASSERT_TRUE(cache.open_step(5));
  EXPECT_TRUE(scene.base.scan_region_flat(left, down_at(3.1, 2.1), 0.1, false, false));
  ASSERT_TRUE(cache.close_step());
  std::set<int> rest = states[0][2];
  for (int r = 0; r < kRows; ++r)
    for (int i = 0; i < kTopPoints; ++i) rest.erase(i + static_cast<int>(rounded_box_profile().size()) * r);
  EXPECT_EQ(selected_numbers(left), rest);
}

TEST(KorDMProjBaseScanPick, APickLineThatMissesIsMovedThroughTheNearestPointOfTheObjects) {
  BoxScene scene(1);
  auto record = [](int type, bool adjust) {
    return KorDMParam::Proj(type, false, false, 50.0, 0.0, false, adjust, false, 2, 7, 1, 5, Kor3dDirection::z_dir());
  };
  const Kor3dLine beside = down_at(8.0, 2.0);  // the right wall is x = 6 for 1 <= z <= 3
  struct Row {
    int type;
    bool adjust;
    bool moves;
  } rows[] = {{3, true, true}, {2, true, true}, {4, true, true}, {1, true, false}, {3, false, false}};
  for (const Row& row : rows) {
    scene.base.set_parameter(record(row.type, row.adjust));
    Kor3dLine line = beside;
    scene.base.adjust_pick_line(line);
    EXPECT_EQ((line.vector() - beside.vector()).length(), 0.0);
    if (!row.moves) {
      EXPECT_EQ(line.origin().distance(beside.origin()), 0.0) << row.type;
      continue;
    }
    EXPECT_NEAR(line.origin().x(), kBoxWidth, 1e-9) << row.type;
    EXPECT_NEAR(line.origin().y(), 2.0, 1e-9) << row.type;
    EXPECT_GE(line.origin().z(), kBoxRadius - 1e-9) << row.type;
    EXPECT_LE(line.origin().z(), kBoxHeight - kBoxRadius + 1e-9) << row.type;
  }
  // A line that hits stays where it is.
  scene.base.set_parameter(record(3, true));
  Kor3dLine hitting = down_at(3.1, 2.1);
  scene.base.adjust_pick_line(hitting);
  EXPECT_EQ(hitting.origin().distance(Kor3dPoint(3.1, 2.1, 10)), 0.0);
  // Without projection objects nothing is near: the line stays.
  KorDMProjBase empty(nullptr);
  empty.set_parameter(record(3, true));
  Kor3dLine alone = beside;
  empty.adjust_pick_line(alone);
  EXPECT_EQ(alone.origin().distance(beside.origin()), 0.0);
}

TEST(KorDMProjBaseScanPick, MeshesWithoutFacesOrVerticesGiveNoPickAndNoChange) {
  KorJournalRecorder journal;
  KorDMProjBase base(nullptr);
  auto* cloud_mesh = new KorScMesh1();
  for (int i = 0; i < 5; ++i) cloud_mesh->create_vertex(Kor3dPoint(i, 0, 0));
  KorCgEntity* entity = cloud_mesh;
  auto* cloud = new KorDMObject(entity, nullptr);
  entity = new KorScMesh1();
  auto* empty = new KorDMObject(entity, nullptr);
  ASSERT_TRUE(base.add_proj_object(cloud, true));
  ASSERT_TRUE(base.add_proj_object(empty, true));
  base.set_debug_level(1);
  base.attach_journal(&journal);
  journal.clear();
  for (KorDMObject* object : {cloud, empty}) {
    const Kor3dLine line(Kor3dPoint(2, 0, 5), Kor3dVector(0, 0, -1));  // straight through a point of the cloud
    EXPECT_EQ(KorDMProjBaseTestAccess::scan_pick(base, object, line), nullptr);
    EXPECT_FALSE(base.scan_region_flat(object, line, 0.1, true, true));
    EXPECT_FALSE(base.scan_region_express_init(object, line, 1.0, true, false));
    base.scan_region_express_exit(object);
    EXPECT_FALSE(scan_mesh(object)->anything_selected());
  }
  EXPECT_EQ(count_lines(journal, kDropLine), 0u);
  // Adjusting a line beside the cloud takes it through the nearest point.
  base.set_parameter(
      KorDMParam::Proj(3, false, false, 50.0, 0.0, false, true, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
  Kor3dLine beside(Kor3dPoint(7, 0, 5), Kor3dVector(0, 0, -1));
  base.adjust_pick_line(beside);
  EXPECT_LT(beside.origin().distance(Kor3dPoint(4, 0, 0)), 1e-9);
  base.attach_journal(nullptr);
  for (KorDMObject* object : {cloud, empty}) {
    base.remove_proj_object(object, true);
    object->delete_object(false);
  }
}
