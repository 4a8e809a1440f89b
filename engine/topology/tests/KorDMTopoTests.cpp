// The topology manager: settings and their clamping, membership, the lazy
// meshes with their records and adjusters, connections of curve ends and of
// a curve end with a plane, matching, the readjustment of connected curves
// (checked on the curves' own derivatives), fixing, queries, the display
// and undo of its data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgJets.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoCont.h"
#include "KorDMTopoParams.h"
#include "KorDMTopoUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorGtCurveContinuity.h"
#include "KorJournalRecorder.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

using FaceInfos = KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*>;

// The first two arguments land where the settings test reads topology_on and vertex_option, and
// the display switch is off. The eight tolerances are 1e-6, which the matching and sorting tests
// at distances of 1e-6 and 2e-6 rely on.
KorDMParam::Topo manager_settings(bool keep = true, bool align = false) {
  return KorDMParam::Topo(1, keep, align, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

// A cubic spline with simple inner knots over [0, 4 n], cut at 4, 8, ... into
// n clamped curves of seven control points, meeting with C2 continuity.
std::vector<KorCgCurve*> cubic_pieces(int n, double lift = 0.3) {
  // The pieces share their parameter scale as well as their ends: for three of them the ranges are
  // [0, 4], [4, 8] and [8, 12], the values used as connect parameters below.
  return KorBrTest_make_cubic_chain(n, lift);
}

// The cast is unchecked, so the object must hold a spline curve. The working entity is fetched
// afresh on each call and not kept across an adjustment or an undo.
KorCgSplineCurve* spline(KorDMObject* object) {
  return static_cast<KorCgSplineCurve*>(object->get_working_entity());
}

KorCgCurveJet jet_at(const KorDMObject* object, bool at_end) {
  const auto* c = static_cast<const KorCgCurve*>(object->get_working_entity());
  const double t = at_end ? c->end_param() : c->start_param();
  Kor3dPoint p;
  Kor3dVector d1, d2, d3;
  // Each end is evaluated from inside the curve, from the left at its end and from the right at
  // its start, so the three derivatives belong to this curve's own last or first span.
  c->evaluate(t, at_end ? KorEvalFromLeft : KorEvalFromRight, &p, &d1, &d2, &d3);
  return KorCgCurveJet(p, d1, d2, d3);
}

// Returns a copy, so a snapshot taken before an adjustment can be compared exactly with the points
// after it.
KorArray<Kor3dPoint> control_points(KorDMObject* object) {
  KorArray<Kor3dPoint> out;
  const KorCgSplineCurve* c = spline(object);
  for (std::size_t i = 0; i < c->n_control_points(); ++i) out.append(c->control_point(i));
  return out;
}

// Every control point moved: a bend growing along the curve and a shift.
void bend(KorDMObject* object, double amount) {
  // With amount 1 the first point moves by (0.1, 0.2, 0) and the seventh by (0.1, 2, -1.8). Both
  // ends move, by different amounts, so the joints on either side open.
  KorCgSplineCurve* c = spline(object);
  for (std::size_t i = 0; i < c->n_control_points(); ++i) {
    const double s = static_cast<double>(i);
    ASSERT_TRUE(c->set_control_point(i, c->control_point(i) +
                                            Kor3dVector(0.1 * amount, amount * (0.2 + 0.05 * s * s), -0.3 * amount * s))
                    .ok());
  }
}

// The joint between `a`'s end and `b`'s start meets G2 by measurement.
void expect_g2_joint(const KorDMObject* a, const KorDMObject* b, const char* what) {
  // The check uses the geometry and not the recorded levels. Tangents are compared by angle and
  // curvature by its vector, since G2 allows the two curves to run through the joint at different
  // speeds.
  const KorCgCurveJet ja = jet_at(a, true);
  const KorCgCurveJet jb = jet_at(b, false);
  EXPECT_LE(ja.position().distance(jb.position()), 1e-12) << what;
  EXPECT_LE(ja.d1().angle(jb.d1()), 1e-10) << what;
  const Kor3dVector ka = ja.curvature_vector();
  const Kor3dVector kb = jb.curvature_vector();
  // The bound is relative to the larger curvature, so it is as strict for flat curves as for
  // strongly bent ones.
  EXPECT_LE((ka - kb).length(), 1e-9 * std::max(ka.length(), kb.length())) << what;
}

void expect_same_jet(const KorCgCurveJet& a, const KorCgCurveJet& b, double tolerance, const char* what) {
  EXPECT_LE(a.position().distance(b.position()), tolerance) << what;
  // Derivatives grow with their order, so the tolerance is scaled by 1 plus the length of the
  // reference derivative.
  for (int order = 1; order <= 3; ++order)
    EXPECT_LE((a.derivative(order) - b.derivative(order)).length(), tolerance * (1.0 + b.derivative(order).length()))
        << what << " order " << order;
}

// Three curves A, B, C of seven control points, G2 at A-B and B-C.
struct ChainFixture : ::testing::Test {
  // Builds the curves and makes them members, but connects nothing. The meshes do not exist until
  // a test calls connect_all or a connect function.
  void SetUp() override {
    const std::vector<KorCgCurve*> pieces = cubic_pieces(3);
    for (KorCgCurve* piece : pieces) {
      KorCgEntity* entity = piece;
      curves.push_back(new KorDMObject(entity, cache()));
    }
    topo = new KorDMTopo(14, cache());
    topo->set_parameter(manager_settings());
    for (KorDMObject* c : curves) ASSERT_TRUE(topo->add_object(c, false));
  }
  // The infos in the face map belong to the fixture, so they are deleted here. The topology goes
  // before the curves that are its members.
  void TearDown() override {
    for (const auto& entry : face_infos) delete entry.second;
    topo->delete_object(false);
    for (KorDMObject* c : curves) c->delete_object(false);
  }
  // Null means that objects and topology are built without undo. The undo fixture overrides this,
  // and SetUp picks the cache up through the virtual call.
  virtual KorCMCache* cache() { return nullptr; }
  KorDMObject* a() const { return curves[0]; }
  KorDMObject* b() const { return curves[1]; }
  KorDMObject* c() const { return curves[2]; }

  std::vector<KorDMObject*> curves;
  KorDMTopo* topo = nullptr;
  KorDMTopoAdjustInfo info;
  FaceInfos face_infos;
};

using KorDMTopoChain = ChainFixture;

// Asks for the levels (2, 2, 2, 1) at the given parameters and writes what the geometry really
// meets to `out`, in the order position, tangent, curvature, torsion. The result is nonzero if the
// comparison succeeded.
int match_levels(KorDMTopo* topo, KorDMObject* x, double tx, KorDMObject* y, double ty, int out[4]) {
  KorDM::PosInfo pos = 0;
  KorDM::TanInfo tan = 0;
  KorDM::CurInfo cur = 0;
  KorDM::TorInfo tor = 0;
  const bool ok = topo->compute_matching(x, y, tx, ty, 2, 2, 2, 1, pos, tan, cur, tor);
  out[0] = pos;
  out[1] = tan;
  out[2] = cur;
  out[3] = tor;
  return ok;
}

}  // namespace

// ---- settings -------------------------------------------------------------------------

TEST(KorDMTopoSettings, ParametersMapToTheRecordAndAreClamped) {
  KorDMTopo topo;
  // Each group of four tolerances holds values outside its range: a negative one, an angle above a
  // right angle, a factor above 1 and NaN.
  KorDMParam::Topo p(2, true, false, true, -1.0, 2.0, 1.5, std::numeric_limits<double>::quiet_NaN(), 0.5, 2.0, 1.5,
                     -3.0, true, false, true, false, 1, 2, 3, 4);
  topo.set_parameter(p);
  KorDMParam::Topo out;
  out.object_type = 7;
  topo.get_parameter(out);
  EXPECT_EQ(out.object_type, 7);  // not the topology's
  EXPECT_TRUE(out.topology_on);
  EXPECT_FALSE(out.vertex_option);
  EXPECT_TRUE(out.display_switch);
  // Lower values stop at 0, the second tolerance at half of pi (2.0 becomes about 1.571) and the
  // third at 1. NaN becomes 0, so it cannot slip through a later comparison. The 0.5 of the
  // display group is in range and stays.
  const double match[4] = {0.0, M_PI / 2.0, 1.0, 0.0};
  const double display[4] = {0.5, M_PI / 2.0, 1.0, 0.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out.tolerances_1[i], match[i]) << i;
    EXPECT_EQ(out.tolerances_2[i], display[i]) << i;
    EXPECT_EQ(out.display_flags[i], p.display_flags[i]) << i;
    EXPECT_EQ(out.display_values[i], i + 1) << i;
  }
}

TEST(KorDMTopoSettings, RedrawsOnlyOnChangeAndRebuildsItemsOnAColourChange) {
  // View and journal are declared before the topology, so they are destroyed after it and it can
  // still reach both while it goes.
  KorDiDraw view;
  KorJournalRecorder journal;
  KorDMTopo topo;
  topo.attach_journal(&journal);
  topo.set_debug_level(1);
  topo.attach_view(&view);
  KorDMParam::Topo p = manager_settings();
  p.display_switch = true;
  topo.set_parameter(p);
  journal.clear();
  // The same settings a second time must not reach draw(), so the journal, cleared just before,
  // stays empty.
  topo.set_parameter(p);
  EXPECT_EQ(journal.text(), "");
  // One colour value differs. That is enough for a new draw, although the levels and the curves
  // are the same.
  p.display_values[0] = 5;
  topo.set_parameter(p);
  EXPECT_NE(journal.text().find("in: KorDMTopo::draw"), std::string::npos);
}

TEST(KorDMTopoSettings, DisplayOperationsTraceAndTheOthersDoNot) {
  KorJournalRecorder journal;
  KorDiDraw view;
  KorDMTopo topo;
  topo.attach_journal(&journal);
  topo.set_debug_level(1);
  topo.attach_view(&view);
  topo.set_view_level(2);
  topo.set_debug_view_info();
  topo.draw();
  // attach_view and set_view_level account for three lines each: themselves, a draw and a
  // set_debug_view_info. The two direct calls add one line each, which makes eight.
  const std::vector<std::string> expected = {
      "in: KorDMTopo::attach_view",         "in: KorDMTopo::draw", "in: KorDMTopo::set_debug_view_info",
      "in: KorDMTopo::set_view_level",      "in: KorDMTopo::draw", "in: KorDMTopo::set_debug_view_info",
      "in: KorDMTopo::set_debug_view_info", "in: KorDMTopo::draw"};
  std::vector<std::string> lines;
  // Blank lines in the journal are dropped, so the comparison is about the order of the calls and
  // not about layout.
  for (const std::string& line : journal.lines())
    if (!line.empty()) lines.push_back(line);
  EXPECT_EQ(lines, expected);
  journal.clear();
  topo.attach_view(&view);  // the same view: only the trace line
  topo.set_parameter(manager_settings());
  KorArray<KorDMObject*> none;
  KorDMTopoAdjustInfo info;
  topo.prepare_adjust(none, false, true, info, nullptr);
  topo.adjust(info);
  std::vector<std::string> after;
  for (const std::string& line : journal.lines())
    if (!line.empty()) after.push_back(line);
  // The second line comes from set_parameter, whose settings differ from the default ones. The
  // preparation and the adjustment, also called above, leave no trace.
  EXPECT_EQ(after, (std::vector<std::string>{"in: KorDMTopo::attach_view", "in: KorDMTopo::draw"}));
}

// ---- membership and meshes ---------------------------------------------------------------

TEST_F(KorDMTopoChain, BeforeSetParameterNothingConnectsAndAdjustOfAnEmptyInfoIsTrue) {
  // This topology never gets settings. The two curves are members of the fixture's topology at the
  // same time.
  KorDMTopo fresh;
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  KorDMTopoConnectPar p1(4.0), p2(4.0);
  ASSERT_TRUE(fresh.add_object(a(), false));
  ASSERT_TRUE(fresh.add_object(b(), false));
  EXPECT_FALSE(fresh.connect_single(a(), b(), p1, p2, true, 2, Kor3dVector(), 2, 0.0, 2, 1, out, touched));
  EXPECT_EQ(out, nullptr);
  // A leftover entry in the info. The preparation must clear it even though this topology does not
  // connect anything.
  info.crv_objects.enter(a(), 0);
  KorArray<KorDMObject*> list{a()};
  fresh.prepare_adjust(list, false, true, info, nullptr);
  EXPECT_TRUE(info.crv_objects.empty());
  // An info without work counts as success, not as failure, so callers can run the adjustment
  // without asking first.
  EXPECT_TRUE(fresh.adjust(info));
  EXPECT_EQ(fresh.curve_topo(), nullptr);
  // The curves outlive this local topology, so they leave it before it is destroyed.
  fresh.remove_object(a(), false);
  fresh.remove_object(b(), false);
}

TEST_F(KorDMTopoChain, MembershipRefusesDuplicatesAndNullAndBuildsBothMeshesLazily) {
  EXPECT_FALSE(topo->add_object(a(), false));
  EXPECT_FALSE(topo->add_object(nullptr, false));
  EXPECT_FALSE(topo->remove_object(nullptr, false));
  EXPECT_EQ(topo->curve_topo(), nullptr);
  EXPECT_EQ(topo->surface_topo(), nullptr);
  // Level 1 in all four places asks for no joint at all. The call still builds both meshes, which
  // do not exist until then.
  topo->connect_all(1, 1, 1, 1, nullptr);
  ASSERT_NE(topo->curve_topo(), nullptr);
  ASSERT_NE(topo->surface_topo(), nullptr);
  EXPECT_EQ(topo->curve_topo()->n_edges(), 3u);
  // Without joints each of the three curves has two end vertices of its own, which gives six.
  EXPECT_EQ(topo->curve_topo()->n_vertices(), 6u);
  // Each curve's adjuster points at its edge; the records name its ends.
  auto* adjuster = dynamic_cast<KorDMCrvTopoAdjust*>(b()->get_topo_adjuster());
  ASSERT_NE(adjuster, nullptr);
  KorScEdge* edge = nullptr;
  KorScVertex* vertex = nullptr;
  // End 2 is the start of a curve and end 3 its end. The start of B has the parameter 4, as the
  // record checked below says.
  ASSERT_TRUE(topo->find_vertex(b(), 2, edge, vertex));
  EXPECT_EQ(edge, adjuster->get_edge());
  const KorDMCrvCont* start = KorDMTopo::crv_record(vertex);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->object1, b());
  EXPECT_EQ(start->crv_par_info1, 2);
  EXPECT_EQ(dynamic_cast<const KorDMCurvePar*>(start->data.par1)->get_param(), 4.0);
  EXPECT_EQ(start->cont_info.pos_info, 1);
  // Removal takes the edge, its free vertices and the adjuster.
  ASSERT_TRUE(topo->remove_object(b(), false));
  EXPECT_FALSE(topo->remove_object(b(), false));
  EXPECT_EQ(b()->get_topo_adjuster(), nullptr);
  // Removing B takes one of three edges and two of six vertices, since no neighbour shares its
  // ends.
  EXPECT_EQ(topo->curve_topo()->n_edges(), 2u);
  EXPECT_EQ(topo->curve_topo()->n_vertices(), 4u);
  // Entered again once the meshes exist: straight into the curve mesh.
  ASSERT_TRUE(topo->add_object(b(), false));
  EXPECT_EQ(topo->curve_topo()->n_edges(), 3u);
  EXPECT_NE(b()->get_topo_adjuster(), nullptr);
}

TEST(KorDMTopoMesh, APolygonGetsItsPointIndicesAsEndParameters) {
  // Five points have the indices 0 to 4, so end 3 of the curve must carry the index 4. A polygon's
  // record holds an index parameter and not a curve parameter.
  KorCgEntity* entity = new KorCgPolygon(KorArray<Kor3dPoint>{
      Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(2, 1, 0), Kor3dPoint(3, 1, 0), Kor3dPoint(4, 0, 0)});
  auto* polygon = new KorDMObject(entity, nullptr);
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  topo.add_object(polygon, false);
  topo.connect_all(1, 1, 1, 1, nullptr);
  KorScEdge* edge = nullptr;
  KorScVertex* vertex = nullptr;
  ASSERT_TRUE(topo.find_vertex(polygon, 3, edge, vertex));
  const auto* par = dynamic_cast<const KorDMPolygonPar*>(KorDMTopo::crv_record(vertex)->data.par1);
  ASSERT_NE(par, nullptr);
  EXPECT_EQ(par->get_index(), 4);
  // The object is deleted by the test, so it has to leave the topology first.
  topo.remove_object(polygon, false);
  polygon->delete_object(false);
}

// ---- connection and matching ---------------------------------------------------------------

TEST_F(KorDMTopoChain, ConnectAllJoinsTheChainAndMatchLevelsFollow) {
  // The four numbers are the levels asked for position, tangent, curvature and torsion. The chain
  // was cut from one smooth curve, so the first three can be met at both inner joints.
  topo->connect_all(2, 2, 2, 1, nullptr);
  int levels[4];
  ASSERT_TRUE(match_levels(topo, a(), 4.0, b(), 4.0, levels));
  EXPECT_EQ(std::vector<int>(levels, levels + 4), (std::vector<int>{2, 2, 2, 1}));
  ASSERT_TRUE(match_levels(topo, b(), 8.0, c(), 8.0, levels));
  EXPECT_EQ(std::vector<int>(levels, levels + 4), (std::vector<int>{2, 2, 2, 1}));
  // The single number sums up a joint: 3 where position, tangent and curvature match, 0 at a free
  // end.
  EXPECT_EQ(topo->get_crv_match_level(a(), 3), 3);
  EXPECT_EQ(topo->get_crv_match_level(b(), 2), 3);
  EXPECT_EQ(topo->get_crv_match_level(b(), 3), 3);
  EXPECT_EQ(topo->get_crv_match_level(a(), 2), 0);
  EXPECT_EQ(topo->get_crv_match_level(c(), 3), 0);
  // Two joints: the middle curve shares both of its vertices.
  EXPECT_EQ(topo->curve_topo()->n_vertices(), 4u);
  KorDMObject* opposite = nullptr;
  KorDMPar* par = nullptr;
  // The parameter that comes back is a new object for the caller, which is why it is deleted after
  // the check.
  ASSERT_TRUE(topo->get_crv_match_opposite(b(), 2, opposite, par, true));
  EXPECT_EQ(opposite, a());
  ASSERT_NE(dynamic_cast<KorDMCurvePar*>(par), nullptr);
  EXPECT_EQ(static_cast<KorDMCurvePar*>(par)->get_param(), 4.0);
  delete par;
  EXPECT_FALSE(topo->get_crv_match_opposite(a(), 2, opposite, par, true));  // a free end
  KorArray<KorDMTopoConnectInfo> neighbours;
  ASSERT_TRUE(topo->get_neighbors(b(), neighbours, true));
  // Neighbours are listed from the start of the curve to its end, so A comes before C.
  ASSERT_EQ(neighbours.size(), 2u);
  EXPECT_EQ(neighbours[0].neighbor, a());
  EXPECT_EQ(neighbours[1].neighbor, c());
  // Connecting all again keeps the same joints.
  topo->connect_all(2, 2, 2, 1, nullptr);
  EXPECT_EQ(topo->curve_topo()->n_vertices(), 4u);
  EXPECT_EQ(topo->get_crv_match_level(b(), 3), 3);
}

TEST_F(KorDMTopoChain, SeparatingAndRefusingJoins) {
  KorAssertionRecorder recorder;
  topo->connect_all(2, 2, 2, 1, nullptr);
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  KorDMTopoConnectPar end_a(4.0), start_b(4.0), start_a(0.0), end_c(12.0);
  // A joined end cannot take a third curve.
  EXPECT_FALSE(topo->connect_single(c(), a(), end_c, end_a, true, 2, Kor3dVector(), 2, 0.0, 1, 1, out, touched));
  EXPECT_EQ(out, nullptr);
  // All levels 1 separate: two vertices with fresh records, no info.
  ASSERT_TRUE(topo->connect_single(a(), b(), end_a, start_b, true, 1, Kor3dVector(), 1, 0.0, 1, 1, out, touched));
  EXPECT_EQ(out, nullptr);
  // The joint's one vertex becomes two again, so the count goes from four to five.
  EXPECT_EQ(topo->curve_topo()->n_vertices(), 5u);
  EXPECT_EQ(topo->get_crv_match_level(a(), 3), 0);
  // All levels 1 for two ends that are not joined: reported, nothing changes.
  recorder.clear();
  // The call answers true because the wanted state, two separate ends, already holds. The report
  // is the sole sign that there was nothing to separate.
  EXPECT_TRUE(topo->connect_single(a(), c(), start_a, end_c, true, 1, Kor3dVector(), 1, 0.0, 1, 1, out, touched));
  EXPECT_TRUE(recorder.contains("kordmtopocrv", 536));
  EXPECT_EQ(topo->curve_topo()->n_vertices(), 5u);
  // An info handed in is refused and left to its owner.
  KorDMTopoAdjustInfo mine;
  KorDMTopoAdjustInfo* given = &mine;
  recorder.clear();
  EXPECT_FALSE(topo->connect_single(a(), b(), end_a, start_b, true, 2, Kor3dVector(), 2, 0.0, 1, 1, given, touched));
  EXPECT_EQ(given, &mine);
  EXPECT_TRUE(recorder.contains("kordmtopo", 1135));
  EXPECT_EQ(topo->curve_topo()->n_vertices(), 5u);
  // A null object and non-finite offsets and angles are refused before anything changes.
  EXPECT_FALSE(topo->connect_single(nullptr, b(), end_a, start_b, true, 2, Kor3dVector(), 2, 0.0, 1, 1, out, touched));
  EXPECT_TRUE(recorder.contains("kordmtopo", 1086));
  // NaN is put where the level makes the value count: the offset with position level 3 and the
  // angle with tangent level 3.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(
      topo->connect_single(a(), b(), end_a, start_b, true, 3, Kor3dVector(nan, 0, 0), 2, 0.0, 1, 1, out, touched));
  EXPECT_FALSE(topo->connect_single(a(), b(), end_a, start_b, true, 2, Kor3dVector(), 3, nan, 1, 1, out, touched));
  // None of the refused calls has touched the mesh: the count is still the five vertices left by
  // the separation.
  EXPECT_EQ(topo->curve_topo()->n_vertices(), 5u);
  EXPECT_EQ(out, nullptr);
}

TEST(KorDMTopoMatching, TangentAngleIsRecordedWithTheSignsOfTheTangents) {
  // Two straight lines meeting at a corner of 0.4 radians.
  KorCgEntity* first = new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(-1, 0, 0), Kor3dPoint(0, 0, 0)});
  KorCgEntity* second =
      new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(std::cos(0.4), std::sin(0.4), 0)});
  auto* p = new KorDMObject(first, nullptr);
  auto* q = new KorDMObject(second, nullptr);
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  topo.add_object(p, false);
  topo.add_object(q, false);
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  KorDMTopoConnectPar at_p(1.0), at_q(0.0);
  ASSERT_TRUE(topo.connect_single(p, q, at_p, at_q, true, 2, Kor3dVector(), 2, 0.0, 1, 1, out, touched));
  // The info belongs to the caller. It is deleted without being run, so the lines keep their
  // corner and the angle stays measurable.
  delete out;
  out = nullptr;
  touched.clear();
  KorScEdge* edge = nullptr;
  KorScVertex* vertex = nullptr;
  ASSERT_TRUE(topo.find_vertex(p, 3, edge, vertex));
  const KorDMCrvCont* r = KorDMTopo::crv_record(vertex);
  // Tangent level 2 asks for a common tangent, yet the record keeps the angle found between the
  // lines, 0.4, as cosine and sine.
  EXPECT_NEAR(r->data.cos_angle, std::cos(0.4), 1e-15);
  EXPECT_NEAR(r->data.sin_angle, std::sin(0.4), 1e-15);
  // Level 3 asks for an angle. The given one is -0.5, but the sine in the record comes out
  // positive, so its sign is taken from how the tangents lie and not from the argument.
  ASSERT_TRUE(topo.connect_single(p, q, at_p, at_q, true, 2, Kor3dVector(), 3, -0.5, 1, 1, out, touched));
  delete out;
  // The pointer to the record is still good, since joining the same two ends again updates the
  // existing record.
  EXPECT_NEAR(r->data.cos_angle, std::cos(0.5), 1e-15);
  EXPECT_NEAR(r->data.sin_angle, std::sin(0.5), 1e-15);
  topo.remove_object(p, false);
  topo.remove_object(q, false);
  p->delete_object(false);
  q->delete_object(false);
}

// ---- adjustment ------------------------------------------------------------------------------

TEST_F(KorDMTopoChain, BendingTheMiddleCurveReadjustsBothNeighboursToG2) {
  KorDMParam::Topo p = manager_settings();
  // The display flags are on so that the state while dragging shows up as items in the view, which
  // the test counts before and after the adjustment.
  for (int i = 0; i < 4; ++i) p.display_flags[i] = true;
  topo->set_parameter(p);
  KorDiDraw view;
  topo->attach_view(&view);
  topo->connect_all(2, 2, 2, 1, nullptr);
  // Kept to show that the change at the joints does not travel through A and C to their far ends.
  const KorCgCurveJet free_a = jet_at(a(), false);
  const KorCgCurveJet free_c = jet_at(c(), true);
  KorArray<KorDMObject*> objects{b()};
  // Preparation comes before the bend, since the neighbours' shapes at this moment are what later
  // passes start from. The second flag lets neighbours move, and B is named as the driver.
  prepare_adjust_aux(false, true, false, false, objects, *topo, info, face_infos, b(), nullptr);
  // The neighbours are drawn in and appended.
  EXPECT_EQ(objects.size(), 3u);
  EXPECT_TRUE(info.drawn_in_objects.contains(a()));
  EXPECT_TRUE(info.drawn_in_objects.contains(c()));
  bend(b(), 1.0);
  const KorArray<Kor3dPoint> bent = control_points(b());
  // Drawn between preparation and adjustment, the one phase in which the point items are expected.
  topo->draw();
  EXPECT_FALSE(view.items_of_kind("KorDi3dPointArrayItem").empty());
  ASSERT_TRUE(adjust_aux(*topo, info, face_infos));
  expect_g2_joint(a(), b(), "A-B");
  expect_g2_joint(b(), c(), "B-C");
  // The driver keeps the shape it was given, bit for bit. A and C do all the moving.
  EXPECT_EQ(control_points(b()), bent);
  // Seven control points suffice for both ends: the first four of a clamped cubic determine
  // position and three derivatives at the free end, and the remaining three carry the G2 joint.
  expect_same_jet(jet_at(a(), false), free_a, 1e-12, "free end of A");
  expect_same_jet(jet_at(c(), true), free_c, 1e-12, "free end of C");
  int levels[4];
  ASSERT_TRUE(match_levels(topo, a(), 4.0, b(), 4.0, levels));
  EXPECT_EQ(std::vector<int>(levels, levels + 4), (std::vector<int>{2, 2, 2, 1}));
  ASSERT_TRUE(match_levels(topo, b(), 8.0, c(), 8.0, levels));
  EXPECT_EQ(std::vector<int>(levels, levels + 4), (std::vector<int>{2, 2, 2, 1}));
  topo->draw();
  // The adjustment has finished, so the next draw must take the point items away again.
  EXPECT_TRUE(view.items_of_kind("KorDi3dPointArrayItem").empty());
  // A drag: every pass starts again from the neighbours as they were prepared.
  const KorArray<Kor3dPoint> a_before_drag = control_points(a());
  // This change to A between two passes must be lost, because a pass restores the prepared shape
  // first. Otherwise the corrections of many small drag steps would add up.
  ASSERT_TRUE(spline(a())->set_control_point(0, Kor3dPoint(50, 50, 50)).ok());
  bend(b(), -0.5);
  // The same info is run a second time without a new preparation, as happens for every step of a
  // drag.
  ASSERT_TRUE(adjust_aux(*topo, info, face_infos));
  EXPECT_EQ(control_points(a())[0], a_before_drag[0]);
  expect_g2_joint(a(), b(), "A-B after the second pass");
  expect_g2_joint(b(), c(), "B-C after the second pass");
  // The view is local to the test, while the topology lives on until TearDown, so it has to let go
  // of the view here.
  topo->attach_view(nullptr);
}

TEST_F(KorDMTopoChain, WithoutPermissionToModifyNeighboursTheBentCurveFollows) {
  topo->connect_all(2, 2, 2, 1, nullptr);
  const KorArray<Kor3dPoint> a_before = control_points(a());
  const KorArray<Kor3dPoint> c_before = control_points(c());
  KorArray<KorDMObject*> objects{b()};
  // The second flag is off, so A and C may not move and there is no driver. B itself has to give
  // way at both ends.
  prepare_adjust_aux(false, false, false, false, objects, *topo, info, face_infos, nullptr, nullptr);
  EXPECT_TRUE(info.drawn_in_objects.empty());
  bend(b(), 0.7);
  ASSERT_TRUE(adjust_aux(*topo, info, face_infos));
  // Exact equality, since curves that are not drawn in must not even be rewritten.
  EXPECT_EQ(control_points(a()), a_before);
  EXPECT_EQ(control_points(c()), c_before);
  expect_g2_joint(a(), b(), "A-B");
  expect_g2_joint(b(), c(), "B-C");
}

TEST_F(KorDMTopoChain, LeadRulesOfTheJoints) {
  topo->connect_all(2, 2, 2, 1, nullptr);
  KorScEdge* edge = nullptr;
  KorScVertex* ab = nullptr;
  ASSERT_TRUE(topo->find_vertex(b(), 2, edge, ab));
  const KorDMCrvCont* r = KorDMTopo::crv_record(ab);
  // The lead values below depend on which curve is side 1, so this is made certain first.
  ASSERT_EQ(r->object1, a());  // the joint was made from A's end
  struct Row {
    std::vector<KorDMObject*> changed;
    bool neighbours;
    KorDMObject* driver;
    int lead;
  };
  // Lead 1 means that both sides move, 2 that side 1 (A) leads and 3 that side 2 (B) leads. A
  // changed curve leads if its neighbour may move and follows if not. If both changed they meet,
  // unless a driver decides.
  const std::vector<Row> rows = {
      {{b()}, true, nullptr, 3},       // g: the changed side 2 leads
      {{b()}, false, nullptr, 2},      // g: without permission it follows
      {{a()}, true, nullptr, 2},       // e
      {{a()}, false, nullptr, 3},      // e
      {{a(), b()}, true, nullptr, 1},  // b
      {{a(), b()}, true, b(), 3},      // b with a driver
      {{a(), b()}, true, a(), 2},      // b with a driver
  };
  for (const Row& row : rows) {
    KorArray<KorDMObject*> list;
    for (KorDMObject* o : row.changed) list.append(o);
    // The same info serves every row. Each preparation starts it afresh, so no row sees the result
    // of the one before.
    topo->prepare_adjust(list, false, row.neighbours, info, row.driver);
    EXPECT_TRUE(r->mod_info[0].active);
    EXPECT_EQ(r->mod_info[0].lead, row.lead);
  }
  // Immovable sides: a fixed-property curve leads (c, d, f), two of them move together (a).
  KorDMProperty* fixed = new KorDMProperty(1);
  a()->set_property(fixed);
  KorArray<KorDMObject*> list{b()};
  topo->prepare_adjust(list, false, true, info, nullptr);
  EXPECT_EQ(r->mod_info[0].lead, 2);
  // The far joint of a drawn-in neighbour moves both sides together.
  KorScVertex* bc = nullptr;
  ASSERT_TRUE(topo->find_vertex(c(), 2, edge, bc));
  list = KorArray<KorDMObject*>{a()};
  // A null property takes the restriction off A again, so the next preparation sees three movable
  // curves.
  KorDMProperty* none = nullptr;
  a()->set_property(none);
  topo->prepare_adjust(list, false, true, info, nullptr);
  // A is the changed curve here and B its drawn-in neighbour. B moves at A's joint, so its other
  // joint with C has to be worked on too, and neither side leads there.
  EXPECT_TRUE(info.crv_vertices.contains(bc));
  EXPECT_EQ(KorDMTopo::crv_record(bc)->mod_info[0].lead, 1);
}

TEST_F(KorDMTopoChain, ConnectSingleAtACTwoJointPreparesAnAdjustmentToG3) {
  // Separate A-B and move B away, then join with all four levels.
  bend(b(), 0.01);
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  KorDMTopoConnectPar end_a(4.0), start_b(4.0);
  // The flag after the two parameters is false, so the first curve alone may move. With true, as
  // in the test of the gap, both curves are listed as touched. Torsion level 2 is what asks for
  // G3.
  ASSERT_TRUE(topo->connect_single(a(), b(), end_a, start_b, false, 2, Kor3dVector(), 2, 0.0, 2, 2, out, touched));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(touched.size(), 1u);  // only A follows
  const KorArray<Kor3dPoint> b_before = control_points(b());
  // The info returned by the connection is run directly, without a preparation of its own.
  ASSERT_TRUE(topo->adjust(*out));
  delete out;
  EXPECT_EQ(control_points(b()), b_before);
  expect_g2_joint(a(), b(), "A-B");
  // The deviation covers the third order as well. Its bound is wider than the ones for G2, because
  // third derivatives are measured less exactly.
  EXPECT_LE(KorGt_G3_deviation(jet_at(a(), true), jet_at(b(), false), 0), 1e-8);
}

TEST_F(KorDMTopoChain, TangentLevelThreeKeepsTheRequiredAngle) {
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  KorDMTopoConnectPar end_a(4.0), start_b(4.0);
  // The curves were smooth here. Level 3 with 0.5 turns the end of A until the tangents stand 0.5
  // radians apart, with curvature and torsion left free.
  ASSERT_TRUE(topo->connect_single(a(), b(), end_a, start_b, false, 2, Kor3dVector(), 3, 0.5, 1, 1, out, touched));
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(topo->adjust(*out));
  delete out;
  const KorCgCurveJet ja = jet_at(a(), true);
  const KorCgCurveJet jb = jet_at(b(), false);
  EXPECT_LE(ja.position().distance(jb.position()), 1e-12);
  EXPECT_NEAR(ja.d1().angle(jb.d1()), 0.5, 1e-10);
}

TEST_F(KorDMTopoChain, APlaneJointPutsTheEndOnThePlaneAlongItsNormal) {
  const Kor3dCoordSys frame(Kor3dPoint(0, 0, 0.25), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1));
  KorCgEntity* entity = new KorDMCoordSys(frame);
  auto* plane = new KorDMObject(entity, nullptr);
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  // A plane has no curve parameter, so a default one is passed for its side.
  KorDMTopoConnectPar start_a(0.0), none;
  // Position level 5 asks for a point on the plane and tangent level 6 for a tangent along its
  // normal. Only the curve can move, so the flag for moving both is false.
  ASSERT_TRUE(topo->connect_single(a(), plane, start_a, none, false, 5, Kor3dVector(), 6, 0.0, 4, 4, out, touched));
  // The topology holds its own copy: the caller's object is its own to delete.
  plane->delete_object(false);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(topo->adjust(*out));
  delete out;
  out = nullptr;
  const KorCgCurveJet j = jet_at(a(), false);
  // The end reaches the height of the frame's origin. Where in the plane it lands is not checked,
  // because the joint does not prescribe it.
  EXPECT_NEAR(j.position().z(), 0.25, 1e-12);
  EXPECT_LE(j.d1().angle(Kor3dVector(0, 0, 1)), 1e-10);
  EXPECT_EQ(topo->n_coord_systems(), 1);
  // A second frame in the same plane shares the first.
  KorCgEntity* again = new KorDMCoordSys(
      Kor3dCoordSys(Kor3dPoint(3, 1, 0.25), Kor3dVector(0, 1, 0), Kor3dVector(-1, 0, 0), Kor3dVector(0, 0, 2)));
  auto* coplanar = new KorDMObject(again, nullptr);
  KorDMTopoConnectPar end_c(12.0);
  touched.clear();
  ASSERT_TRUE(topo->connect_single(c(), coplanar, end_c, none, false, 5, Kor3dVector(), 6, 0.0, 4, 4, out, touched));
  delete out;
  coplanar->delete_object(false);
  EXPECT_EQ(topo->n_coord_systems(), 1);
}

TEST_F(KorDMTopoChain, AlignedControlLegsMeetAtTheRatioOfTheirLengths) {
  topo->connect_all(2, 2, 1, 1, nullptr);
  KorScEdge* edge = nullptr;
  KorScVertex* v = nullptr;
  ASSERT_TRUE(topo->find_vertex(a(), 3, edge, v));
  KorDMCrvCont& r = *KorDMTopo::crv_record(v);
  // Legs of lengths 1 and 3 on a line.
  KorCgSplineCurve* ca = spline(a());
  KorCgSplineCurve* cb = spline(b());
  const Kor3dPoint e(10, 0, 0);
  // The last leg of A runs from (9, 0, 0) to (10, 0, 0), length 1, and the first leg of B from
  // (10, 0, 0) to (10, 3, 0), length 3.
  ASSERT_TRUE(ca->set_control_point(5, Kor3dPoint(9, 0, 0)).ok());
  ASSERT_TRUE(ca->set_control_point(6, e).ok());
  ASSERT_TRUE(cb->set_control_point(0, e).ok());
  ASSERT_TRUE(cb->set_control_point(1, Kor3dPoint(10, 3, 0)).ok());
  KorDMTopoAlignCrvEndLegs(r, ca, cb);
  // The common point lies on the straight line between the inner points (9, 0, 0) and (10, 3, 0),
  // divided 1 to 3 like the legs. A quarter of (1, 3, 0) added to (9, 0, 0) gives (9.25, 0.75, 0).
  const Kor3dPoint expected(9.25, 0.75, 0.0);
  EXPECT_LE(ca->control_point(6).distance(expected), 1e-15);
  EXPECT_LE(cb->control_point(0).distance(expected), 1e-15);
}

// ---- fixing ----------------------------------------------------------------------------------

TEST_F(KorDMTopoChain, FixingNeedsFourFlagsAndSetsOnlyOpenChainEnds) {
  KorAssertionRecorder recorder;
  topo->connect_all(2, 2, 2, 1, nullptr);
  // The map names the curves to be fixed. The value 0 entered for each is not looked at again in
  // this test.
  KorMap<KorDMObject*, KorDM::SrfEdgeInfo> all;
  for (KorDMObject* o : curves) all.enter(o, 0);
  // Four flags are needed, for position, tangent, curvature and torsion. Three are reported and
  // nothing is fixed.
  topo->fix_all(all, KorArray<bool>{true, true, false});
  EXPECT_TRUE(recorder.contains("kordmtopo", 1245));
  const KorDMCurvePar at_start(0.0);
  topo->fix_modify(a(), at_start, KorArray<bool>{true}, false);
  EXPECT_TRUE(recorder.contains("kordmtopo", 1290));
  EXPECT_TRUE(basics_topo_joints(*topo).size() == 2u);  // nothing fixed yet
  topo->fix_all(all, KorArray<bool>{true, false, false, false});
  const KorArray<BasicsTopoJoint> joints = basics_topo_joints(*topo);
  int fixed_ends = 0;
  // Fixed ends are listed next to the real joints, but without a second object. Of the six curve
  // ends two qualify: the start of A and the end of C.
  for (const BasicsTopoJoint& j : joints)
    if (j.cont.fixed1[0]) {
      ++fixed_ends;
      EXPECT_EQ(j.object2, nullptr);
    }
  EXPECT_EQ(fixed_ends, 2);
  // The inner joints are not affected by fixing the whole chain and keep their level.
  EXPECT_EQ(topo->get_crv_match_level(b(), 2), 3);
  // A fixed position has no opposite.
  topo->fix_modify(b(), at_start, KorArray<bool>{true, false, false, false}, false);
  topo->fix_modify(a(), KorDMCurvePar(4.0), KorArray<bool>{true, false, false, false}, false);
  KorDMObject* opposite = nullptr;
  KorDMPar* par = nullptr;
  EXPECT_FALSE(topo->get_crv_match_opposite(a(), 3, opposite, par, false));
  // Unfixing clears both ends of every listed curve.
  topo->fix_all(all, KorArray<bool>{false, false, false, false});
  for (const BasicsTopoJoint& j : basics_topo_joints(*topo)) EXPECT_FALSE(j.cont.fixed1[0]);
  // A fixed free end is held where it was.
  const Kor3dPoint start = jet_at(a(), false).position();
  // Fixing stores the end as it is at this moment. The point is moved after that, so the
  // adjustment has something to bring back.
  topo->fix_modify(a(), at_start, KorArray<bool>{true, true, false, false}, false);
  ASSERT_TRUE(spline(a())->set_control_point(0, start + Kor3dVector(0, 0, 1)).ok());
  KorArray<KorDMObject*> list{a()};
  // No neighbours may move here. The stored end is the one thing that pulls the curve.
  topo->prepare_adjust(list, false, false, info, nullptr);
  ASSERT_TRUE(topo->adjust(info));
  // The start had been lifted by 1 in z and is back at the stored position.
  EXPECT_LE(jet_at(a(), false).position().distance(start), 1e-12);
}

TEST_F(KorDMTopoChain, RigidCurvesFormComponentsUnlessAJointFixesThem) {
  topo->connect_all(2, 2, 1, 1, nullptr);
  for (KorDMObject* o : {a(), b()}) {
    // Property 2 makes a curve rigid: it can move as a whole but not change its shape. C gets none
    // and so belongs to no component.
    KorDMProperty* rigid = new KorDMProperty(2);
    o->set_property(rigid);
  }
  KorArray<KorScHashMap<KorDMObject*, void*>*> components;
  components.append(new KorScHashMap<KorDMObject*, void*>());  // deleted by the query
  topo->get_movable_rigid_components(components, false);
  // The old entry has been replaced, not added to. A and B share a joint, so they can move only
  // together and form one component.
  ASSERT_EQ(components.size(), 1u);
  EXPECT_TRUE(components[0]->contains(a()));
  EXPECT_TRUE(components[0]->contains(b()));
  // Fixes the tangent at the joint of A and B and leaves its position free. One fixed property is
  // enough to hold the component.
  topo->fix_modify(a(), KorDMCurvePar(4.0), KorArray<bool>{false, true, false, false}, false);
  // With true the component is reported in spite of the fixed joint, with false it is left out.
  // Each query replaces the contents of the array.
  topo->get_movable_rigid_components(components, true);
  EXPECT_EQ(components.size(), 1u);
  topo->get_movable_rigid_components(components, false);
  EXPECT_EQ(components.size(), 0u);
  for (auto* component : components) delete component;
}

// ---- sorting ---------------------------------------------------------------------------------

TEST_F(KorDMTopoChain, SortingFindsChainsInArrayOrder) {
  KorList<KorList<KelCgSortInfo<KorDMObject*>>*> chains;
  // The curves are handed over out of order. They come back as one chain from A over B to C.
  topo->sort_curves(KorArray<KorDMObject*>{c(), a(), b()}, chains);
  ASSERT_EQ(chains.size(), 1u);
  const KorList<KelCgSortInfo<KorDMObject*>>& chain = *chains[0];
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0].entity, a());
  EXPECT_EQ(chain[2].entity, c());
  // Index 0 marks a curve that runs in the direction of its chain. The next test has one with
  // index 1.
  for (const auto& element : chain) EXPECT_EQ(element.index, 0);
  // The inner lists are allocated by the sorting and belong to the caller.
  for (auto* list : chains) delete list;
}

TEST(KorDMTopoSorting, ThreeEndsInOnePointGiveThreeChainsAndAReversedCurveIsMarked) {
  const Kor3dPoint o(0, 0, 0);
  std::vector<KorDMObject*> objects;
  for (const Kor3dPoint& q : {Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(0, 0, 1)}) {
    KorCgEntity* e = new KorCgPolygon(KorArray<Kor3dPoint>{o, q});
    objects.push_back(new KorDMObject(e, nullptr));
  }
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  KorList<KorList<KelCgSortInfo<KorDMObject*>>*> chains;
  // With three ends in the origin there is no unique way to go on, so none of them is linked and
  // each curve is its own chain.
  topo.sort_curves(KorArray<KorDMObject*>{objects[0], objects[1], objects[2]}, chains);
  EXPECT_EQ(chains.size(), 3u);
  for (auto* list : chains) delete list;
  // The lists were deleted just before. Clearing removes the stale pointers before the next
  // sorting fills the array.
  chains.clear();
  topo.sort_curves(KorArray<KorDMObject*>{objects[0], objects[1]}, chains);
  ASSERT_EQ(chains.size(), 1u);
  // Both lines start in the origin, so one has to be walked backwards. The chain goes from (0, 1,
  // 0) to the origin and on to (1, 0, 0), and the second object carries the mark 1.
  EXPECT_EQ((*chains[0])[0].entity, objects[1]);
  EXPECT_EQ((*chains[0])[0].index, 1);
  for (auto* list : chains) delete list;
  // Exactly the tolerance apart: no coincidence; a negative tolerance acts as its absolute value.
  KorDMSortCurve element(objects[0], objects[0]->get_working_entity(), -1e-6);
  EXPECT_EQ(element.tolerance(), 1e-6);
  // Coincidence means strictly less than the tolerance: 1e-6 apart fails and half of that passes.
  // The matching of curve ends below, in contrast, accepts the tolerance itself.
  EXPECT_FALSE(element.coincide(Kor3dPoint(0, 0, 0), Kor3dPoint(1e-6, 0, 0)));
  EXPECT_TRUE(element.coincide(Kor3dPoint(0, 0, 0), Kor3dPoint(0.5e-6, 0, 0)));
  for (KorDMObject* object : objects) object->delete_object(false);
}

// ---- undo ------------------------------------------------------------------------------------

namespace {

// The same chain with undo. SetUp calls cache() after construction is complete, so the override
// and cache_ are both in place when the objects ask for them.
struct CachedChainFixture : ChainFixture {
  KorCMCache* cache() override { return &cache_; }
  void SetUp() override {
    // Building the chain and joining it make up step 1. This is the state to which the test goes
    // back.
    ASSERT_TRUE(cache_.open_step(1));
    ChainFixture::SetUp();
    topo->connect_all(2, 2, 2, 1, nullptr);
    ASSERT_TRUE(cache_.close_step());
  }
  void TearDown() override {
    for (const auto& entry : face_infos) delete entry.second;
    face_infos.clear();
    // A test that stops at a failed assertion may leave its step open. It has to be closed before
    // the clean-up can open its own.
    if (cache_.step_open()) cache_.close_step();
    // Deleting the topology and the curves is recorded too, so it needs an open step, with a code
    // above the last one used.
    ASSERT_TRUE(cache_.open_step(cache_.get_last_code() + 1));
    topo->delete_object(false);
    for (KorDMObject* c : curves) c->delete_object(false);
    cache_.close_step();
  }
  KorCMCache cache_;
};

}  // namespace

using KorDMTopoUndo = CachedChainFixture;

TEST_F(KorDMTopoUndo, AnAdjustStepUndoneAndRedoneRestoresCurvesRecordsAndAdjusters) {
  KorDiDraw view;
  KorDMParam::Topo p = manager_settings();
  p.display_switch = true;
  topo->set_parameter(p);
  topo->attach_view(&view);
  const KorArray<Kor3dPoint> a_before = control_points(a());
  const KorArray<Kor3dPoint> b_before = control_points(b());
  // The address is kept, since the test is about which version of the mesh is current and not just
  // about equal contents.
  const KorScMesh* mesh_before = topo->curve_topo();
  ASSERT_TRUE(cache_.open_step(2));
  KorArray<KorDMObject*> objects{b()};
  prepare_adjust_aux(false, true, false, false, objects, *topo, info, face_infos, b(), nullptr);
  // Each of the three curves announces its change before the first point moves, so that the step
  // keeps the old shape for undo.
  b()->prepare_for_geometry_modification();
  a()->prepare_for_geometry_modification();
  c()->prepare_for_geometry_modification();
  bend(b(), 1.0);
  ASSERT_TRUE(adjust_aux(*topo, info, face_infos));
  // Copy-on-write: the step works on a fresh mesh, the old one is kept for undo.
  EXPECT_NE(topo->curve_topo(), mesh_before);
  const KorArray<Kor3dPoint> a_after = control_points(a());
  const KorScMesh* mesh_after = topo->curve_topo();
  ASSERT_TRUE(cache_.close_step());
  // The argument is the code of the step to go to: 1 is the state after SetUp, 2 the state after
  // the adjustment.
  ASSERT_TRUE(cache_.undo_redo(1));
  EXPECT_EQ(control_points(a()), a_before);
  EXPECT_EQ(control_points(b()), b_before);
  EXPECT_EQ(topo->curve_topo(), mesh_before);
  for (KorDMObject* o : curves) {
    auto* adjuster = dynamic_cast<KorDMCrvTopoAdjust*>(o->get_topo_adjuster());
    ASSERT_NE(adjuster, nullptr);
    // The adjusters must have gone back with the mesh. An edge of the later version would lead the
    // next operation into a mesh that is no longer current.
    EXPECT_EQ(adjuster->get_edge()->mesh(), mesh_before);
  }
  EXPECT_EQ(topo->get_crv_match_level(b(), 2), 3);
  EXPECT_EQ(topo->get_marker_texts().size(), 2u);  // the markers follow the restored version
  ASSERT_TRUE(cache_.undo_redo(2));
  EXPECT_EQ(control_points(a()), a_after);
  // Redo brings the very same mesh back instead of building an equal one, so the two addresses
  // match.
  EXPECT_EQ(topo->curve_topo(), mesh_after);
  EXPECT_EQ(dynamic_cast<KorDMCrvTopoAdjust*>(a()->get_topo_adjuster())->get_edge()->mesh(), mesh_after);
  expect_g2_joint(a(), b(), "A-B redone");
  topo->attach_view(nullptr);
}

// ---- a closed loop ---------------------------------------------------------------------------

namespace {

// Curve k of a loop of three around a wavy circle: a clamped cubic of n
// control points from angle 2 pi k / 3 to 2 pi (k + 1) / 3.
KorCgCurve* loop_piece(int k, int n) {
  // A cubic with n control points needs n + 4 knots. The ends count four times each and the n - 4
  // inner breaks once: for n = 7 these are 0 to 4, 11 knots in all, and for n = 4 there is no
  // inner break.
  KorArray<double> breaks;
  KorArray<int> mults;
  for (int i = 0; i <= n - 3; ++i) {
    breaks.append(i);
    mults.append(i == 0 || i == n - 3 ? 4 : 1);
  }
  const KorSbQrtBSpline basis(3, breaks, mults);
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < n; ++i) {
    // The last point of piece k has the angle 2 pi (k + 1) / 3, the same as the first point of the
    // next piece. The pieces therefore meet in position, while tangents and curvature still have
    // to be joined.
    const double angle = 2.0 * M_PI * (k + static_cast<double>(i) / (n - 1)) / 3.0;
    points.append(Kor3dPoint(4.0 * std::cos(angle), 3.0 * std::sin(angle), 0.5 * std::sin(3.0 * angle)));
  }
  return new KorCgSplineCurve(basis, points);
}

}  // namespace

// The parameter is the number of control points of the first curve. The other two have seven.
class KorDMTopoLoop : public ::testing::TestWithParam<int> {};

TEST_P(KorDMTopoLoop, TheFarJointMovesBothSidesAndStaysG2) {
  std::vector<KorDMObject*> loop;
  for (int k = 0; k < 3; ++k) {
    // G2 at both ends takes three control points per end, six in all. The first curve cannot offer
    // them when it has four, and so the second parameter covers this case.
    KorCgEntity* entity = loop_piece(k, k == 0 ? GetParam() : 7);
    loop.push_back(new KorDMObject(entity, nullptr));
  }
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  for (KorDMObject* o : loop) topo.add_object(o, false);
  // Join the three joints with G2 requirements, each adjusted with its own info.
  for (int k = 0; k < 3; ++k) {
    KorDMObject* x = loop[static_cast<std::size_t>(k)];
    KorDMObject* y = loop[static_cast<std::size_t>((k + 1) % 3)];
    // The end parameter depends on the number of points, 4 for seven and 1 for four, and is
    // therefore read from the curve.
    KorDMTopoConnectPar at_x(static_cast<const KorCgCurve*>(x->get_working_entity())->end_param());
    KorDMTopoConnectPar at_y(0.0);
    KorArray<KorDMObject*> touched;
    KorDMTopoAdjustInfo* out = nullptr;
    // Both curves may move at each joint. The third joint closes the loop and works on the first
    // curve again.
    ASSERT_TRUE(topo.connect_single(x, y, at_x, at_y, true, 2, Kor3dVector(), 2, 0.0, 2, 1, out, touched));
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(topo.adjust(*out));
    delete out;
  }
  // Checked after all three joints are made, so that a later join which spoils an earlier one is
  // noticed.
  for (int k = 0; k < 3; ++k) expect_g2_joint(loop[static_cast<std::size_t>(k)], loop[(k + 1) % 3], "joined");
  KorDMTopoAdjustInfo info;
  FaceInfos face_infos;
  KorArray<KorDMObject*> objects{loop[1]};
  prepare_adjust_aux(false, true, false, false, objects, topo, info, face_infos, loop[1], nullptr);
  KorScEdge* edge = nullptr;
  KorScVertex* far = nullptr;
  // The start of the first curve is its joint with the third. The curve that will be bent has no
  // part in it, but both of its neighbours do.
  ASSERT_TRUE(topo.find_vertex(loop[0], 2, edge, far));
  EXPECT_EQ(KorDMTopo::crv_record(far)->mod_info[0].lead, 1);
  bend(loop[1], 0.3);
  ASSERT_TRUE(adjust_aux(topo, info, face_infos));
  expect_g2_joint(loop[0], loop[1], "A-B");
  expect_g2_joint(loop[1], loop[2], "B-C");
  expect_g2_joint(loop[2], loop[0], "C-A (far)");
  for (KorDMObject* o : loop) {
    // The objects leave the local topology before they are deleted.
    topo.remove_object(o, false);
    o->delete_object(false);
  }
}

INSTANTIATE_TEST_SUITE_P(NeighbourControlPoints, KorDMTopoLoop, ::testing::Values(7, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 7 ? std::string("SevenControlPoints")
                                                  : std::string("FourControlPointsRefined");
                         });

// ---- a trimmed face's own topology ---------------------------------------------------------------

TEST(KorDMTopoFace, MovingABoundaryCurveEndInUvMovesItsNeighbourAndKeepsTheLoopClosed) {
  KorAssertionRecorder recorder;
  KorCgEntity* brep = KorBrTest_make_planar_square();
  auto* face = new KorDMObject(brep, nullptr);
  const KorArray<KorDMObject*> half_edges = face->get_half_edges();
  ASSERT_EQ(half_edges.size(), 4u);
  // The boundary curves are connected in a topology that belongs to the face. The manager created
  // below has no members of its own.
  ASSERT_NE(face->get_face_topo(), nullptr);
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  KorDMTopoAdjustInfo info;
  FaceInfos face_infos;
  KorDMObject* moved = half_edges[0];
  KorArray<KorDMObject*> objects{moved};
  prepare_adjust_aux(false, true, true, false, objects, topo, info, face_infos, nullptr, nullptr);
  // The work for the boundary goes into an info for the face, while the main info does not list
  // the face as a surface.
  ASSERT_EQ(face_infos.size(), 1u);
  EXPECT_TRUE(objects.find(face) >= 0);  // the face follows its curves
  EXPECT_FALSE(info.srf_objects.contains(face));
  auto* curve = KorBrSurfaceCurve::cast(moved->get_working_entity());
  ASSERT_NE(curve, nullptr);
  const std::size_t last = curve->n_control_points() - 1;
  const KorUVPar old_end = curve->control_point(last);
  // The end moves halfway towards the middle of the square: a corner at (1, 0) would go to (0.75,
  // 0.25). The new point lies inside, so the loop stays in the domain.
  const KorUVPar new_end(0.5 * old_end.u() + 0.25, 0.5 * old_end.v() + 0.25);
  ASSERT_TRUE(curve->set_control_point(last, new_end).ok());
  ASSERT_TRUE(adjust_aux(topo, info, face_infos));
  // Every curve end meets another curve's end at the same uv point; the
  // neighbour that met the old end now meets the new one.
  std::vector<KorUVPar> ends;
  for (KorDMObject* he : half_edges) {
    const auto* c = KorBrSurfaceCurve::cast(he->get_working_entity());
    KorUVPar s, e;
    c->evaluate_uv(c->start_param(), s);
    c->evaluate_uv(c->end_param(), e);
    ends.push_back(s);
    ends.push_back(e);
    // Points at 21 parameters of each curve are tested, because ends in the right place do not
    // exclude a curve that leaves the square in between.
    for (int i = 0; i <= 20; ++i) {
      KorUVPar uv;
      c->evaluate_uv(c->start_param() + (c->end_param() - c->start_param()) * i / 20.0, uv);
      EXPECT_GE(uv.u(), -1e-12);
      EXPECT_LE(uv.u(), 1.0 + 1e-12);
      EXPECT_GE(uv.v(), -1e-12);
      EXPECT_LE(uv.v(), 1.0 + 1e-12);
    }
  }
  int at_new_end = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    int partners = 0;
    // The eight ends are compared without tolerance. Exactly one partner for each means that the
    // loop is closed, with no gap and no third curve at a corner.
    for (std::size_t j = 0; j < ends.size(); ++j)
      if (j != i && ends[i].u() == ends[j].u() && ends[i].v() == ends[j].v()) ++partners;
    EXPECT_EQ(partners, 1) << i;
    if (KorDMTopoUVDistance(ends[i], new_end) < 1e-12) ++at_new_end;
  }
  // The end that was moved and the start or end of its neighbour, which has followed.
  EXPECT_EQ(at_new_end, 2);
  // The infos in the map belong to the caller, also after the adjustment.
  for (const auto& entry : face_infos) delete entry.second;
  face->delete_object(false);
}

// ---- the adjust protocol ---------------------------------------------------------------------------

TEST_F(KorDMTopoChain, AnEmptyListStillResetsTheInfoAndAdjustsNothing) {
  topo->connect_all(2, 2, 2, 1, nullptr);
  // Data left from an earlier pass. An empty list must clear it, or the adjustment below would
  // work on A.
  info.crv_objects.enter(a(), 0);
  info.modified_objects.append(a());
  KorArray<KorDMObject*> none;
  prepare_adjust_aux(false, true, false, false, none, *topo, info, face_infos, nullptr, nullptr);
  EXPECT_TRUE(face_infos.empty());
  EXPECT_TRUE(info.crv_objects.empty());
  EXPECT_TRUE(info.modified_objects.empty());
  const int before = topo->n_adjusts();
  EXPECT_TRUE(adjust_aux(*topo, info, face_infos));
  // The counter goes up by one even though there was nothing to do, so it counts calls and not
  // changes.
  EXPECT_EQ(topo->n_adjusts(), before + 1);
}

TEST_F(KorDMTopoChain, APreparedInfoWithoutSurfaceCurvesIsCopiedAndDeleted) {
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* prepared = nullptr;
  KorDMTopoConnectPar end_a(4.0), start_b(4.0);
  bend(b(), 0.01);
  // The connection leaves a ready info for the move of A. The test passes it on instead of running
  // it.
  ASSERT_TRUE(topo->connect_single(a(), b(), end_a, start_b, false, 2, Kor3dVector(), 2, 0.0, 2, 1, prepared, touched));
  ASSERT_NE(prepared, nullptr);
  // The prepared info is given away: its contents are copied into `info` and the original is
  // deleted, so it must not be used or deleted here afterwards.
  prepare_adjust_aux(false, true, true, true, touched, *topo, info, face_infos, nullptr, prepared);
  // LeakSanitizer sees the prepared info go; the copy carries its pass.
  EXPECT_TRUE(info.crv_objects.contains(a()));
  ASSERT_TRUE(adjust_aux(*topo, info, face_infos));
  expect_g2_joint(a(), b(), "A-B");
}

TEST(KorDMTopoProtocol, APreparedInfoServesOneFaceOnlyAndTheOthersGetTheirOwn) {
  KorAssertionRecorder recorder;
  KorCgEntity* first = KorBrTest_make_planar_square();
  KorCgEntity* second = KorBrTest_make_planar_square(2.0);
  auto* f1 = new KorDMObject(first, nullptr);
  auto* f2 = new KorDMObject(second, nullptr);
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  KorDMTopoAdjustInfo info;
  FaceInfos face_infos;
  auto* prepared = new KorDMTopoAdjustInfo(false);
  // Two boundary curves of the first face and one of the second, so one prepared info has to be
  // shared out among two faces.
  KorArray<KorDMObject*> objects{f1->get_half_edges()[0], f1->get_half_edges()[1], f2->get_half_edges()[0]};
  prepare_adjust_aux(false, true, true, false, objects, topo, info, face_infos, nullptr, prepared);
  // The report says that one prepared info cannot serve two faces. The work goes on all the same.
  EXPECT_TRUE(recorder.contains("kordmtopo_utils", 3712));
  ASSERT_EQ(face_infos.size(), 2u);
  // The first face takes over the prepared info itself, with no copy, and the second gets a new
  // one. Both then belong to the map, and the loop at the end deletes each once.
  EXPECT_EQ(*face_infos.find(f1), prepared);
  EXPECT_NE(*face_infos.find(f2), prepared);
  // Each info lists the curves of its own face, two for the first and one for the second.
  EXPECT_EQ((*face_infos.find(f1))->modified_objects.size(), 2u);
  EXPECT_EQ((*face_infos.find(f2))->modified_objects.size(), 1u);
  // Both faces were appended to the list.
  EXPECT_GE(objects.find(f1), 0);
  EXPECT_GE(objects.find(f2), 0);
  EXPECT_TRUE(adjust_aux(topo, info, face_infos));
  for (const auto& entry : face_infos) delete entry.second;  // each once
  f1->delete_object(false);
  f2->delete_object(false);
}

// ---- more edge cases of the curve half ------------------------------------------------------------

static_assert(!std::is_copy_constructible_v<KorDMTopo>, "topologies do not share versions or display items");
static_assert(!std::is_copy_assignable_v<KorDMTopo>, "topologies do not share versions or display items");

namespace {

// The parameter of a polyline is the index of its points, so two points give the range 0 to 1. The
// object belongs to the caller.
KorDMObject* polyline(std::initializer_list<Kor3dPoint> points) {
  KorCgEntity* entity = new KorCgPolygon(KorArray<Kor3dPoint>(points));
  return new KorDMObject(entity, nullptr);
}

// Deletes its objects at the end of a test. It is declared before the topology, so the topology is
// destroyed first.
struct OwnedObjects {
  ~OwnedObjects() {
    for (KorDMObject* o : list) o->delete_object(false);
  }
  KorDMObject* add(KorDMObject* o) {
    list.push_back(o);
    return o;
  }
  std::vector<KorDMObject*> list;
};

}  // namespace

TEST_F(KorDMTopoChain, EndToEndJoinsNegateTheFollowingTangent) {
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  // Both parameters name the end of a curve, 4 for A and 8 for B. The curves then run towards each
  // other.
  KorDMTopoConnectPar end_a(4.0), end_b(8.0);
  ASSERT_TRUE(topo->connect_single(a(), b(), end_a, end_b, false, 2, Kor3dVector(), 2, 0.0, 1, 1, out, touched));
  ASSERT_TRUE(topo->adjust(*out));
  delete out;
  const KorCgCurveJet ja = jet_at(a(), true);
  const KorCgCurveJet jb = jet_at(b(), true);
  EXPECT_LE(ja.position().distance(jb.position()), 1e-12);
  // For a smooth passage the tangents must be opposite. The sum is tested and not the angle, so
  // the lengths have to agree as well.
  EXPECT_LE((ja.d1() + jb.d1()).length(), 1e-10 * jb.d1().length());
}

TEST_F(KorDMTopoChain, AGapJointMovedByBothSidesKeepsTheOffsetAroundTheMiddle) {
  // A and B still meet at this point. With both sides moving, it has to stay the middle of the
  // gap.
  const Kor3dPoint middle = jet_at(a(), true).position();
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  KorDMTopoConnectPar end_a(4.0), start_b(4.0);
  const Kor3dVector gap(1, 0, 0);
  // The offset is the start of B minus the end of A. Shared out equally it puts them at the middle
  // minus and plus (0.5, 0, 0). The tangent level is 1, so directions are free.
  ASSERT_TRUE(topo->connect_single(a(), b(), end_a, start_b, true, 3, gap, 1, 0.0, 1, 1, out, touched));
  EXPECT_EQ(touched.size(), 2u);
  ASSERT_TRUE(topo->adjust(*out));
  delete out;
  const Kor3dPoint pa = jet_at(a(), true).position();
  const Kor3dPoint pb = jet_at(b(), false).position();
  EXPECT_LE(((pb - pa) - gap).length(), 1e-12);
  EXPECT_LE((pa + 0.5 * (pb - pa)).distance(middle), 1e-12);
}

TEST(KorDMTopoMesh, RemovingCurvesLeavesFreshRecordsForTheOthers) {
  OwnedObjects owned;
  const Kor3dPoint p(0, 0, 0), q(1, 0, 0), r(1, 1, 0);
  KorDMObject* x = owned.add(polyline({p, q}));
  KorDMObject* y = owned.add(polyline({q, p}));
  KorDMObject* z = owned.add(polyline({q, r}));
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  for (KorDMObject* o : {x, y, z}) topo.add_object(o, false);
  // Joins two ends in position only and drops the info without running it, since this test is
  // about the mesh and its records.
  auto join = [&topo](KorDMObject* o1, double t1, KorDMObject* o2, double t2) {
    KorArray<KorDMObject*> touched;
    KorDMTopoAdjustInfo* out = nullptr;
    KorDMTopoConnectPar p1(t1), p2(t2);
    const bool done = topo.connect_single(o1, o2, p1, p2, true, 2, Kor3dVector(), 1, 0.0, 1, 1, out, touched);
    delete out;
    return done;
  };
  // x and y closed into a two-curve loop: one edge names both.
  ASSERT_TRUE(join(x, 1.0, y, 0.0));
  ASSERT_TRUE(join(y, 1.0, x, 0.0));
  EXPECT_EQ(topo.curve_topo()->n_edges(), 2u);  // the loop's edge and z's
  ASSERT_TRUE(topo.remove_object(y, false));
  // Again two edges, but not the same ones: the loop's edge has become the edge of x alone, next
  // to that of z.
  EXPECT_EQ(topo.curve_topo()->n_edges(), 2u);
  KorScEdge* edge = nullptr;
  KorScVertex* v = nullptr;
  // Both ends of x were joined to y, so both records must be back to one object and level 1.
  for (KorDM::CrvParInfo end : {2, 3}) {
    ASSERT_TRUE(topo.find_vertex(x, end, edge, v));
    const KorDMCrvCont* rec = KorDMTopo::crv_record(v);
    EXPECT_EQ(rec->object2, nullptr);
    EXPECT_EQ(rec->cont_info.pos_info, 1);
  }
  // A joined neighbour keeps its end with a fresh record.
  ASSERT_TRUE(join(z, 0.0, x, 1.0));
  // The position is fixed while z is joined to x. The fresh record must not take this flag over.
  topo.fix_modify(z, KorDMPolygonPar(0), KorArray<bool>{true, false, false, false}, false);
  ASSERT_TRUE(topo.remove_object(x, false));
  // The end of z outlives the removal of its partner and can still be found.
  ASSERT_TRUE(topo.find_vertex(z, 2, edge, v));
  const KorDMCrvCont* rec = KorDMTopo::crv_record(v);
  EXPECT_EQ(rec->object1, z);
  EXPECT_EQ(rec->object2, nullptr);
  EXPECT_FALSE(rec->cont_info.fixed1[0]);
  topo.remove_object(z, false);
}

TEST(KorDMTopoMesh, ConnectAllClosesASquareAndLeavesAStarAlone) {
  OwnedObjects owned;
  const Kor3dPoint c0(0, 0, 0), c1(1, 0, 0), c2(1, 1, 0), c3(0, 1, 0);
  // The third side runs from c3 to c2, against the others. Its end therefore meets an end and its
  // start meets a start, and both have to be recognised as joints.
  std::vector<KorDMObject*> square = {owned.add(polyline({c0, c1})), owned.add(polyline({c1, c2})),
                                      owned.add(polyline({c3, c2})), owned.add(polyline({c3, c0}))};
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  for (KorDMObject* o : square) topo.add_object(o, false);
  topo.connect_all(2, 2, 1, 1, nullptr);
  const KorArray<BasicsTopoJoint> joints = basics_topo_joints(topo);
  ASSERT_EQ(joints.size(), 4u);
  for (const BasicsTopoJoint& j : joints) {
    EXPECT_NE(j.object2, nullptr);
    // The position is met at all four corners. The sides stand at right angles, so the tangent
    // level falls back to 1 although 2 was asked for.
    EXPECT_EQ(j.cont.pos_info, 2);
    EXPECT_EQ(j.cont.tan_info, 1);  // corners
  }
  // The closed chain is fixed nowhere: no open end.
  KorMap<KorDMObject*, KorDM::SrfEdgeInfo> all;
  for (KorDMObject* o : square) all.enter(o, 0);
  topo.fix_all(all, KorArray<bool>{true, false, false, false});
  for (const BasicsTopoJoint& j : basics_topo_joints(topo)) EXPECT_FALSE(j.cont.fixed1[0]);
  for (KorDMObject* o : square) topo.remove_object(o, false);

  KorDMTopo star;
  star.set_parameter(manager_settings());
  // Three lines leave the same point. As in the sorting, three ends in one place are not joined to
  // one another.
  for (const Kor3dPoint& tip : {c1, c2, c3}) star.add_object(owned.add(polyline({c0, tip})), false);
  star.connect_all(2, 1, 1, 1, nullptr);
  EXPECT_TRUE(basics_topo_joints(star).empty());
  // The first four owned objects are the sides of the square. The lines of the star come after
  // them.
  for (std::size_t i = 4; i < owned.list.size(); ++i) star.remove_object(owned.list[i], false);
}

TEST_F(KorDMTopoChain, ParameterNeighboursAndConnectParameters) {
  topo->connect_all(2, 2, 1, 1, nullptr);
  KorScHashMap<KorDMObject*, int> neighbours;
  KorDMCurvePar at(4.0);
  // A starts out at distance 0 from the parameter asked for, and 0 is not less than 0.
  topo->get_parameter_neighbors(b(), &at, 0.0, neighbours);
  EXPECT_TRUE(neighbours.empty());  // the comparison is strict
  topo->get_parameter_neighbors(b(), &at, 1e-9, neighbours);
  EXPECT_TRUE(neighbours.contains(a()));
  EXPECT_EQ(neighbours.size(), 1u);
  KorDMTopoConnectPar* own = new KorDMTopoConnectPar(4.0);
  KorDMTopoConnectPar* found = nullptr;
  // Finds the parameter on B that goes with the end of A. The two meet at 4, so that is the
  // answer.
  topo->find_connect_par(false, a(), own, b(), found);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->end_param(), 4.0);
  delete found;
  // The result was deleted above. The pointer is cleared before it is handed in again as an
  // output.
  found = nullptr;
  KorDMTopoConnectPar* far = new KorDMTopoConnectPar(0.0);
  topo->find_connect_par(false, a(), far, c(), found);
  ASSERT_NE(found, nullptr);
  // Of the two ends of C, the one chosen for the start of A is its start, with the parameter 8.
  EXPECT_EQ(found->end_param(), 8.0);
  delete found;
  delete far;
  delete own;
}

TEST(KorDMTopoQueries, RigidObjectsOfATopologyWithoutMeshesAreSingleComponents) {
  OwnedObjects owned;
  KorDMObject* x = owned.add(polyline({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)}));
  KorDMObject* y = owned.add(polyline({Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0)}));
  KorDMProperty* rigid = new KorDMProperty(2);
  x->set_property(rigid);
  // connect_all is not called here, so there are no joints through which objects could be linked.
  // The query must manage without a mesh.
  KorDMTopo topo;
  topo.add_object(x, false);
  topo.add_object(y, false);
  KorArray<KorScHashMap<KorDMObject*, void*>*> components;
  topo.get_movable_rigid_components(components, false);
  // Only x has the rigid property. y is a member too, but it does not appear in the result.
  ASSERT_EQ(components.size(), 1u);
  EXPECT_TRUE(components[0]->contains(x));
  for (auto* component : components) delete component;
  topo.remove_object(x, false);
  topo.remove_object(y, false);
}

TEST_F(KorDMTopoChain, MarkersShowTheLevelsOfTheJoints) {
  KorDiDraw view;
  KorDMParam::Topo p = manager_settings();
  p.display_switch = true;
  topo->set_parameter(p);
  topo->attach_view(&view);
  topo->connect_all(2, 2, 2, 1, nullptr);
  topo->draw();
  ASSERT_EQ(topo->get_marker_texts().size(), 2u);
  // One letter stands for each level that is met, in the order position, tangent, curvature. The
  // torsion level 1 asks for nothing and adds no letter.
  EXPECT_EQ(std::string(topo->get_marker_texts()[0].c_str()), "PTC");  // levels (2, 2, 2, 1) between curves
  const auto markers = view.items_of_kind("KorDi3dStringArrayItem");
  // Both texts sit in one item of the view, not one item per joint.
  ASSERT_EQ(markers.size(), 1u);
  const auto* attribute = markers[0]->attribute_as<KorDaGaAttrib>();
  ASSERT_NE(attribute, nullptr);
  // The same number that the fixture passes to the constructor of the topology.
  EXPECT_EQ(attribute->colour(), 14);
  // Detaching the view removes everything from it.
  topo->attach_view(nullptr);
  EXPECT_EQ(view.n_items(), 0u);
}

TEST(KorDMTopoReports, HookSourcesAndLinesOfTheCallersContracts) {
  OwnedObjects owned;
  KorDMObject* x = owned.add(polyline({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)}));
  KorCgEntity* square = KorBrTest_make_planar_square();
  KorDMObject* face = owned.add(new KorDMObject(square, nullptr));
  KorCgEntity* frame_entity = new KorDMCoordSys(Kor3dCoordSys());
  KorDMObject* frame = owned.add(new KorDMObject(frame_entity, nullptr));
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  topo.add_object(x, false);
  // Builds the meshes, so the calls below fail for the reason each row names and not for want of a
  // mesh.
  topo.connect_all(1, 1, 1, 1, nullptr);
  KorDMTopoAdjustInfo given;
  KorArray<KorDMObject*> touched;
  KorDMTopoConnectPar p1(0.0), p2(0.0);
  struct Row {
    const char* name;
    std::function<void()> call;
    const char* source;
    int line;
  };
  // Each row breaks one rule of the interface and names the source and number under which the
  // report has to appear.
  const std::vector<Row> rows = {
      {"add of another kind", [&] { topo.add_object(frame, false); }, "kordmtopo", 830},
      {"connect of null",
       [&] {
         KorDMTopoAdjustInfo* none = nullptr;
         topo.connect_single(nullptr, x, p1, p2, true, 2, Kor3dVector(), 1, 0.0, 1, 1, none, touched);
       },
       "kordmtopo", 1086},
      {"curve info given",
       [&] {
         // An info that is already set breaks the rule for outputs. It lives on the stack, so the
         // callee must not delete it.
         KorDMTopoAdjustInfo* set = &given;
         topo.connect_single(x, nullptr, p1, p2, true, 2, Kor3dVector(), 1, 0.0, 1, 1, set, touched);
       },
       "kordmtopo", 1135},
      {"surface info given",
       [&] {
         // The same rule on the path for surfaces, which is taken because the first object is a
         // face. It has its own report.
         KorDMTopoAdjustInfo* set = &given;
         topo.connect_single(face, nullptr, p1, p2, true, 2, Kor3dVector(), 1, 0.0, 1, 1, set, touched);
       },
       "kordmtopo", 1163},
      {"fix of another kind",
       [&] {
         topo.fix_modify(frame, KorDMCurvePar(0.0), KorArray<bool>{true, false, false, false}, false);
       },
       "kordmtopo", 1301},
      {"opposite without adjuster",
       [&] {
         KorDMObject* o = nullptr;
         KorDMPar* par = nullptr;
         // This curve is not a member of any topology, so it has no adjuster to answer through.
         KorDMObject* lone = owned.add(polyline({Kor3dPoint(5, 0, 0), Kor3dPoint(6, 0, 0)}));
         topo.get_crv_match_opposite(lone, 2, o, par, false);
       },
       "kordmtopo", 1930},
      {"face without topology",
       [&] {
         FaceInfos infos;
         KorDMTopoAdjustInfo face_info;
         // A plain curve is entered where a face is expected. It has no face topology in which the
         // info could be run.
         infos.enter(x, &face_info);
         KorDMTopoAdjustInfo main;
         adjust_aux(topo, main, infos);
       },
       "kordmtopo_utils", 3773},
  };
  for (const Row& row : rows) {
    // A new recorder for each row, so that a report from an earlier call cannot satisfy a later
    // row.
    KorAssertionRecorder recorder;
    row.call();
    EXPECT_TRUE(recorder.contains(row.source, row.line)) << row.name;
  }
  topo.remove_object(x, false);
  topo.remove_object(frame, false);
}

TEST_F(KorDMTopoChain, LevelsOutsideTheTablesAndVanishingTangentsAreReported) {
  KorAssertionRecorder recorder;
  KorDM::PosInfo pos = 0;
  KorDM::TanInfo tan = 0;
  KorDM::CurInfo cur = 0;
  KorDM::TorInfo tor = 0;
  // None of the four levels is one the tables know. The call answers false and sets position and
  // tangent to 1, no connection, instead of leaving the zeros.
  EXPECT_FALSE(topo->compute_matching(a(), b(), 4.0, 4.0, 9, 7, 5, -1, pos, tan, cur, tor));
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(tan, 1);
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  KorDMTopoConnectPar end_a(4.0), start_b(4.0), start_a(0.0), end_c(12.0);
  // Connecting accepts the unknown position level 9. The report comes later, from the adjustment,
  // which then leaves A untouched.
  ASSERT_TRUE(topo->connect_single(a(), b(), end_a, start_b, false, 9, Kor3dVector(), 2, 0.0, 1, 1, out, touched));
  const KorArray<Kor3dPoint> a_before = control_points(a());
  ASSERT_TRUE(topo->adjust(*out));
  delete out;
  out = nullptr;
  EXPECT_TRUE(recorder.contains("kordmtopocrv", 850));
  EXPECT_EQ(control_points(a()), a_before);
  // A curve end without tangent keeps its position target only.
  KorCgSplineCurve* cc = spline(c());
  // The last two control points coincide, and with them the first derivative at the end of a
  // clamped curve vanishes.
  ASSERT_TRUE(cc->set_control_point(6, cc->control_point(5)).ok());
  touched.clear();
  recorder.clear();
  // The start of A follows an end that has no direction. Tangent and curvature cannot be required
  // there, so the position is met and the rest is reported.
  ASSERT_TRUE(topo->connect_single(a(), c(), start_a, end_c, false, 2, Kor3dVector(), 2, 0.0, 2, 1, out, touched));
  ASSERT_TRUE(topo->adjust(*out));
  delete out;
  EXPECT_TRUE(recorder.contains("kordmtopocrv", 866));
  EXPECT_LE(jet_at(a(), false).position().distance(jet_at(c(), true).position()), 1e-12);
}

TEST(KorDMTopoAdjustment, BothSidesMeetAtTheSpeedRatioOfTheirTangents) {
  OwnedObjects owned;
  KorDMObject* x = owned.add(polyline({Kor3dPoint(-1, 0, 0), Kor3dPoint(0, 0, 0)}));
  KorDMObject* y = owned.add(polyline({Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0.2, 0)}));
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  topo.add_object(x, false);
  topo.add_object(y, false);
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  KorDMTopoConnectPar x_end(1.0), y_start(0.0);
  ASSERT_TRUE(topo.connect_single(x, y, x_end, y_start, true, 2, Kor3dVector(), 2, 0.0, 1, 1, out, touched));
  KorScEdge* edge = nullptr;
  KorScVertex* v = nullptr;
  ASSERT_TRUE(topo.find_vertex(x, 3, edge, v));
  const KorDMCrvCont* r = KorDMTopo::crv_record(v);
  // Neither line leads, so both tangents have to change.
  EXPECT_EQ(r->mod_info[0].lead, 1);
  ASSERT_TRUE(topo.adjust(*out));
  delete out;
  // The speed ratio at the joint, the length of (2, 0.2, 0) divided by that of (1, 0, 0), about
  // 2.01.
  const double k = std::sqrt(4.04);
  const Kor3dVector d1(1, 0, 0), d1p(2, 0.2, 0);
  // What keeps the second tangent from being k times the first, about (-0.01, 0.2, 0). Each side
  // takes half: the first adds rest / (2k), the second subtracts rest / 2. Both then equal (k * d1
  // + d1p) / 2 at the speed of the second curve, so the second is exactly k times the first.
  const Kor3dVector rest = d1p - k * d1;
  EXPECT_LE((r->work_data.jet1.d1 - (d1 + (1.0 / (2.0 * k)) * rest)).length(), 1e-15);
  EXPECT_LE((r->work_data.jet2.d1 - (d1p - 0.5 * rest)).length(), 1e-15);
  EXPECT_LE((r->work_data.jet2.d1 - k * r->work_data.jet1.d1).length(), 1e-15);
  EXPECT_EQ(r->work_data.n_jet1, 2);
  EXPECT_EQ(r->work_data.n_jet2, 2);
  topo.remove_object(x, false);
  topo.remove_object(y, false);
}

TEST_F(KorDMTopoChain, ModifiedObjectsRefreshTheirFixedJets) {
  topo->connect_all(2, 2, 2, 1, nullptr);
  topo->fix_modify(a(), KorDMCurvePar(0.0), KorArray<bool>{true, false, false, false}, false);
  // The fixed end is moved from outside, with no adjustment. The stored position is now out of
  // date.
  ASSERT_TRUE(spline(a())->set_control_point(0, Kor3dPoint(-3, 2, 1)).ok());
  // Telling the topology about the change makes the new position the fixed one. Without this call
  // the next adjustment would pull the end back, as the test of fixing shows.
  topo->objects_are_modified(KorArray<KorDMObject*>{a()}, false);
  KorScEdge* edge = nullptr;
  KorScVertex* v = nullptr;
  ASSERT_TRUE(topo->find_vertex(a(), 2, edge, v));
  const KorDMCrvCont* r = KorDMTopo::crv_record(v);
  EXPECT_TRUE(r->cont_info.fixed1[0]);
  EXPECT_LE(r->data.fixed_jet.position.distance(Kor3dPoint(-3, 2, 1)), 1e-15);
}

TEST_F(KorDMTopoChain, ObjectsOfAnotherTopologyAreRefusedWithAReport) {
  topo->connect_all(2, 2, 2, 1, nullptr);
  KorDMObject* stranger = polyline({Kor3dPoint(0, 0, 0), Kor3dPoint(0, 0, 1)});
  KorDMTopo other;
  other.set_parameter(manager_settings());
  other.add_object(stranger, false);
  // Gives the stranger an edge and an adjuster, though in the mesh of the other topology. It looks
  // like a connected object and must be refused all the same.
  other.connect_all(1, 1, 1, 1, nullptr);
  KorAssertionRecorder recorder;
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  KorDMTopoConnectPar start_a(0.0), start_s(0.0);
  EXPECT_FALSE(
      topo->connect_single(a(), stranger, start_a, start_s, true, 2, Kor3dVector(), 1, 0.0, 1, 1, out, touched));
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(recorder.contains("kordmtopocrv", 521));
  // The query answers 0, the value for a free end, and the report tells the two cases apart.
  EXPECT_EQ(topo->get_crv_match_level(stranger, 2), 0);
  EXPECT_TRUE(recorder.contains("kordmtopo", 1842));
  KorArray<KorDMObject*> list{stranger};
  // An unknown curve in the list is passed over, so the info ends up without vertices to work on.
  topo->prepare_adjust(list, false, true, info, nullptr);
  EXPECT_TRUE(info.crv_vertices.empty());
  // The other topology must not have gained a joint or lost its edge through the refused calls.
  EXPECT_EQ(basics_topo_joints(other).size(), 0u);
  EXPECT_EQ(other.curve_topo()->n_edges(), 1u);
  other.remove_object(stranger, false);
  stranger->delete_object(false);
}

TEST(KorDMTopoMatching, PositionMatchesUpToTheDistanceToleranceItself) {
  OwnedObjects owned;
  KorDMObject* x = owned.add(polyline({Kor3dPoint(-1, 0, 0), Kor3dPoint(0, 0, 0)}));
  // Starts exactly one tolerance away from the end of x. The second line below starts two
  // tolerances away.
  KorDMObject* near = owned.add(polyline({Kor3dPoint(1e-6, 0, 0), Kor3dPoint(1, 0, 0)}));
  KorDMObject* far = owned.add(polyline({Kor3dPoint(2e-6, 0, 0), Kor3dPoint(1, 0, 0)}));
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  KorDM::PosInfo pos = 0;
  KorDM::TanInfo tan = 0;
  KorDM::CurInfo cur = 0;
  KorDM::TorInfo tor = 0;
  EXPECT_TRUE(topo.compute_matching(x, near, 1.0, 0.0, 2, 5, 1, 1, pos, tan, cur, tor));
  // The distance 1e-6 still matches, so this comparison includes its limit.
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(tan, 5);  // measured like 2, kept as asked
  EXPECT_TRUE(topo.compute_matching(x, far, 1.0, 0.0, 2, 2, 2, 2, pos, tan, cur, tor));
  // Twice the tolerance is too far for the position. The tangent is judged on its own and still
  // matches, and the call still answers true.
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(tan, 2);
  EXPECT_EQ(cur, 1);  // polygons have no curvature
  EXPECT_EQ(tor, 1);
}

TEST_F(KorDMTopoChain, TorsionLevelFourTakesTheTorsionOutOfTheFollowingEnd) {
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo* out = nullptr;
  KorDMTopoConnectPar end_a(4.0), start_b(4.0);
  // Makes sure that there is torsion to take away, since the check below would pass on a plane
  // curve anyway.
  ASSERT_GT(std::fabs(jet_at(a(), true).torsion()), 1e-3);
  // Torsion level 4 goes with curvature level 2: the end of A takes over the curvature of B and
  // gives up its own torsion.
  ASSERT_TRUE(topo->connect_single(a(), b(), end_a, start_b, false, 2, Kor3dVector(), 2, 0.0, 2, 4, out, touched));
  ASSERT_TRUE(topo->adjust(*out));
  delete out;
  const KorCgCurveJet j = jet_at(a(), true);
  EXPECT_LE(std::fabs(j.torsion()), 1e-9 * (1.0 + j.curvature()));
  expect_g2_joint(a(), b(), "A-B");
}

TEST(KorDMTopoReports, AFailedAdjustmentIsReportedByTheTopologyAndTheProtocol) {
  // A line has no control points: the kernel cannot bend its end.
  KorCgEntity* line_entity = new KorCgLine(Kor3dPoint(-1, 0, 0), Kor3dVector(1, 0, 0));
  auto* line = new KorDMObject(line_entity, nullptr);
  // With one piece the whole chain is a single curve, and its start is close enough to the line
  // for one joint.
  KorCgEntity* curve_entity = cubic_pieces(1)[0];
  auto* curve = new KorDMObject(curve_entity, nullptr);
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  topo.add_object(line, false);
  topo.add_object(curve, false);
  topo.connect_all(2, 1, 1, 1, nullptr);
  ASSERT_EQ(basics_topo_joints(topo).size(), 1u);
  KorDMTopoAdjustInfo info;
  FaceInfos face_infos;
  KorArray<KorDMObject*> objects{curve};
  // The curve is the driver, so the line would have to follow, which it cannot do.
  prepare_adjust_aux(false, true, false, false, objects, topo, info, face_infos, curve, nullptr);
  bend(curve, 0.5);
  KorAssertionRecorder recorder;
  EXPECT_FALSE(adjust_aux(topo, info, face_infos));
  // Two reports belong to one failure: the topology writes the first, and the protocol around it
  // adds its own and passes the failure on.
  EXPECT_TRUE(recorder.contains("kordmtopo", 1431));
  EXPECT_TRUE(recorder.contains("kordmtopo_utils", 3781));
  topo.remove_object(line, false);
  topo.remove_object(curve, false);
  line->delete_object(false);
  curve->delete_object(false);
}

TEST(KorDMTopoQueries, AConnectParameterEquallyFarFromBothEndsTakesTheEnd) {
  OwnedObjects owned;
  KorDMObject* x = owned.add(polyline({Kor3dPoint(0, 0, 0), Kor3dPoint(0, -1, 0)}));
  // Both ends, (-1, 1, 0) and (1, 1, 0), are the square root of 2 away from the start of x, and
  // the middle point is 2 away. The tie has to be broken by a rule.
  KorDMObject* y = owned.add(polyline({Kor3dPoint(-1, 1, 0), Kor3dPoint(0, 2, 0), Kor3dPoint(1, 1, 0)}));
  KorDMTopo topo;
  topo.set_parameter(manager_settings());
  topo.add_object(x, false);
  topo.add_object(y, false);
  KorDMTopoConnectPar* own = new KorDMTopoConnectPar(0.0);
  KorDMTopoConnectPar* found = nullptr;
  topo.find_connect_par(false, x, own, y, found);
  ASSERT_NE(found, nullptr);
  // The end wins the tie. Its parameter is 2, the index of the last of three points.
  EXPECT_EQ(found->end_param(), 2.0);
  // The meshes were built on the way.
  EXPECT_NE(topo.curve_topo(), nullptr);
  delete own;
  delete found;
  topo.remove_object(x, false);
  topo.remove_object(y, false);
}
