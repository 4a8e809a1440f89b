// The topology connection function run by a modifier: a curve chain joined
// G2 from a list, two surfaces joined G1 by one connection, set-ups that are
// refused and the role flag. Joints are measured on the entities themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "Kor3d.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorCgCurve.h"
#include "KorCgJets.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncTopo.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMTopo.h"
#include "KorDMTopoConnectPar.h"
#include "KorSb.h"
#include "MoveTestSupport.h"

namespace {

// A modifier with a set of objects to modify and a set of references.
struct TopoFuncSession {
  // Declared ahead of the two sets because both take its address when they are built.
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet geometry{&control, 1, 1};
  KorDMObjectSet references{&control, 1, 2};
  KorDMFuncTopo function;
  TopoFuncSession() {
    geometry.attach_to_modifier(&modifier, 1);
    references.attach_to_modifier(&modifier, 2);
    // Ends closer than 1e-6 are joined; tangents and curvatures within wide
    // tolerances take the requested levels.
    const KorDMParam::Topo settings(1, true, false, false, 1e-6, 0.2, 0.5, 0.2, 1e-6, 0.2, 0.5, 0.2, false, false,
                                    false, false, 28, 24, 11, 19);
    // The modifier keeps one topology for the objects to modify and another for the references.
    // Both get the same settings, so the tests differ by role and not by tolerance.
    modifier.get_topo(1)->set_parameter(settings);
    modifier.get_topo(2)->set_parameter(settings);
    modifier.attach_static_function(&function);
  }
  // The function is the last member and so is destroyed first. Detaching it here, before any
  // member goes, keeps the modifier from holding a pointer to a dead function.
  ~TopoFuncSession() { modifier.detach_static_function(); }
  // Picks the set by role, and the set in turn decides which of the modifier's topologies the
  // object belongs to. The check is EXPECT because gtest's ASSERT macros do not work in a function
  // that returns a value.
  KorDMObject* add(KorCgEntity* entity, bool reference = false) {
    auto* object = new KorDMObject(entity, nullptr);
    EXPECT_TRUE((reference ? references : geometry).add_object(object, true, false));
    return object;
  }
  bool run() {
    KorDMOutput output;
    return modifier.apply_static_function(Kor3dDirection(), output);
  }
};

// Three cubic curves cut from one C2 spline, with the middle one's inner
// legs bent so that both joints are only G0.
std::vector<KorCgCurve*> topo_func_chain() {
  // The caller receives the three curves as raw pointers and must either put them into objects or
  // delete them.
  const std::vector<KorCgCurve*> pieces = move_c2_chain();
  auto* middle = static_cast<KorCgSplineCurve*>(pieces[1]);
  const std::size_t n = middle->n_control_points();
  // Moves the second and the second to last control points but not the end points. The ends
  // therefore still meet, while the tangents, which run from an end point to its neighbour, turn
  // away.
  EXPECT_TRUE(middle->set_control_point(1, middle->control_point(1) + Kor3dVector(0, 0.02, 0.01)).ok());
  EXPECT_TRUE(middle->set_control_point(n - 2, middle->control_point(n - 2) + Kor3dVector(0, -0.01, 0.02)).ok());
  return pieces;
}

KorCgCurveJet topo_func_jet(const KorDMObject* object, bool at_end) {
  return move_curve_jet(object, at_end);
}

// Gap, tangent angle and relative curvature difference at a's end and b's start.
struct TopoFuncJoint {
  // The angle is between the tangents; the curvature value is a ratio without a unit.
  double gap, angle, curvature;
};
TopoFuncJoint topo_func_joint(const KorDMObject* a, const KorDMObject* b) {
  // Assumes that the curves run head to tail, the end of a meeting the start of b; otherwise the
  // gap and angle would be taken at the wrong ends.
  const KorCgCurveJet ja = topo_func_jet(a, true);
  const KorCgCurveJet jb = topo_func_jet(b, false);
  const Kor3dVector ka = ja.curvature_vector();
  const Kor3dVector kb = jb.curvature_vector();
  // Dividing by the longer curvature vector makes the measure independent of scale: vectors of
  // length 2 and 1 in the same direction give 0.5. At least one curve must bend at the joint,
  // since two zero vectors would give 0 / 0.
  return {ja.position().distance(jb.position()), ja.d1().angle(jb.d1()),
          (ka - kb).length() / std::max(ka.length(), kb.length())};
}

// The cast is unchecked, so the object must hold a surface.
const KorCgSurface* topo_func_surface(const KorDMObject* object) {
  return static_cast<const KorCgSurface*>(object->get_working_entity());
}

// Largest gap and normal angle along a's u-max edge against b's u-min edge.
std::pair<double, double> topo_func_edge_deviation(const KorDMObject* a, const KorDMObject* b) {
  const KorCgSurface* sa = topo_func_surface(a);
  const KorCgSurface* sb = topo_func_surface(b);
  double gap = 0.0, angle = 0.0;
  for (int i = 0; i < 50; ++i) {
    // Runs from 0 to exactly 1, so both corners are included. The same fraction is used on both
    // edges, which requires them to run in the same direction with matching parameters; otherwise
    // even a perfect joint would show a gap.
    const double s = i / 49.0;
    const KorUVPar ua(sa->uv_max().u(), sa->uv_min().v() + s * (sa->uv_max().v() - sa->uv_min().v()));
    const KorUVPar ub(sb->uv_min().u(), sb->uv_min().v() + s * (sb->uv_max().v() - sb->uv_min().v()));
    gap = std::max(gap, sa->position(ua).distance(sb->position(ub)));
    // Compares oriented normals, so surfaces facing opposite ways would give an angle near pi
    // rather than 0.
    angle = std::max(angle, sa->normal(ua).angle(sb->normal(ub)));
  }
  return {gap, angle};
}

}  // namespace

// Like the assertion after it, this stops the build if the function becomes copyable.
static_assert(!std::is_copy_constructible_v<KorDMFuncTopo>);
static_assert(!std::is_copy_assignable_v<KorDMFuncTopo>);

TEST(KorDMFuncTopo, AListOfThreeCurvesIsConnectedAndAdjustedToG2ThroughTheStaticStep) {
  KorAssertionRecorder recorder;
  TopoFuncSession s;
  std::vector<KorDMObject*> curves;
  for (KorCgCurve* piece : topo_func_chain()) curves.push_back(s.add(piece));
  // Both joints must be visibly bent at the start, or the checks after the run would prove
  // nothing.
  ASSERT_GT(topo_func_joint(curves[0], curves[1]).angle, 1e-3);
  ASSERT_GT(topo_func_joint(curves[1], curves[2]).angle, 1e-3);

  // The order in the list is the order of the chain: the checks below expect joints between
  // neighbours, 0 with 1 and 1 with 2.
  s.function.set_parameter(KorArray<KorDMObject*>{curves[0], curves[1], curves[2]}, 2, 2, 2, 1);
  EXPECT_EQ(s.function.get_mode(), 3);
  // The curves were added as objects to modify, so the function has to pick the modifier's first
  // topology.
  EXPECT_EQ(s.function.get_topology(), s.modifier.get_topo(1));
  ASSERT_TRUE(s.run());
  // Three curves have two joints.
  for (int k = 0; k < 2; ++k) {
    const TopoFuncJoint j = topo_func_joint(curves[k], curves[k + 1]);
    EXPECT_LE(j.gap, 1e-12) << k;
    EXPECT_LE(j.angle, 1e-10) << k;
    EXPECT_LE(j.curvature, 1e-9) << k;
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncTopo, TwoBicubicSurfacesAreJoinedG1ByOneConnection) {
  KorAssertionRecorder recorder;
  TopoFuncSession s;
  KorDMObject* a = s.add(KorCgTest_make_graph_piece(kBasicsQuadric, 0.0, 0.0));
  KorCgSplineSurface* lifted = KorCgTest_make_graph_piece(kBasicsQuadric, 1.0, 0.0);
  // Lifts the first two control point columns along the u-min edge, by 0.02 for i = 0 and 0.01 for
  // i = 1. The unequal amounts open the edge and also tilt the surface across it, so both position
  // and normal need correcting.
  for (std::size_t j = 0; j < lifted->n_control_points_v(); ++j)
    for (std::size_t i = 0; i < 2; ++i)
      ASSERT_TRUE(
          lifted->set_control_point(i, j, lifted->control_point(i, j) + Kor3dVector(0, 0, 0.02 - 0.01 * i)).ok());
  KorDMObject* b = s.add(lifted);
  ASSERT_GT(topo_func_edge_deviation(a, b).first, 1e-3);

  // Each connection parameter names a point on the edge to be joined: u-max on a and u-min on b,
  // the same two edges that the deviation helper measures.
  KorDMTopoConnectPar pa(KorUVPar(topo_func_surface(a)->uv_max().u(), 0.5));
  KorDMTopoConnectPar pb(KorUVPar(topo_func_surface(b)->uv_min().u(), 0.5));
  const Kor3dVector none;
  s.function.set_parameter(a, b, pa, pb, true, 2, none, 2, 0.0, 1, 1);
  // A connection of two objects gives mode 1, where a list gives 3 and an object set gives 2.
  EXPECT_EQ(s.function.get_mode(), 1);
  ASSERT_TRUE(s.run());
  const auto [gap, angle] = topo_func_edge_deviation(a, b);
  EXPECT_LE(gap, 1e-6);
  EXPECT_LE(angle, 1e-6);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncTopo, RefusedListsLeaveTheFunctionUnsetAndInitReportsNothingToAdjust) {
  TopoFuncSession s;
  const std::vector<KorCgCurve*> pieces = topo_func_chain();
  KorCgEntity* entity = pieces[0];
  // This object is put into neither set, which is what makes the list below unacceptable.
  KorDMObject* outside = new KorDMObject(entity, nullptr);
  // The other two pieces are not handed to any object, so the test has to free them itself.
  delete pieces[1];
  delete pieces[2];
  KorAssertionRecorder recorder;
  s.function.set_parameter(KorArray<KorDMObject*>{outside}, 2, 2, 2, 1);
  EXPECT_TRUE(recorder.contains("kordmfunctopo", 172));
  EXPECT_EQ(s.function.get_mode(), 0);
  // Both flags start as true, so that finding gm false afterwards shows that init wrote it even
  // though it failed.
  bool gm = true, refs = true;
  EXPECT_FALSE(s.function.init(gm, refs));
  EXPECT_TRUE(recorder.contains("kordmfunctopo", 280));
  EXPECT_FALSE(gm);
  // Called without a successful init, the step must return false.
  EXPECT_FALSE(s.function.doit(false));
  // An empty list and a null set or first object are refused likewise.
  s.function.set_parameter(KorArray<KorDMObject*>{}, 1, 1, 1, 1);
  EXPECT_EQ(s.function.get_mode(), 0);
  // Selects the overload that takes an object set.
  s.function.set_parameter(nullptr);
  EXPECT_TRUE(recorder.contains("kordmfunctopo", 137));
  EXPECT_EQ(s.function.get_mode(), 0);
  KorDMTopoConnectPar p0(0.0), p1(0.0);
  s.function.set_parameter(nullptr, nullptr, p0, p1, true, 2, Kor3dVector(), 2, 0.0, 1, 1);
  EXPECT_TRUE(recorder.contains("kordmfunctopo", 105));
  EXPECT_EQ(s.function.get_mode(), 0);
  // No set holds this object, so it is removed by hand.
  outside->delete_object(false);
}

TEST(KorDMFuncTopo, AMixedListKeepsTheFirstRoleAndLevelsOneSucceedWithoutChanges) {
  TopoFuncSession s;
  const std::vector<KorCgCurve*> pieces = topo_func_chain();
  KorDMObject* g0 = s.add(pieces[0]);
  // The middle curve goes into the reference set, which makes the list below mixed.
  KorDMObject* r1 = s.add(pieces[1], true);
  KorDMObject* g2 = s.add(pieces[2]);
  KorAssertionRecorder recorder;
  // The first entry, g0, is an object to modify, so the reference r1 is reported and dropped while
  // g2 behind it is kept.
  s.function.set_parameter(KorArray<KorDMObject*>{g0, r1, g2}, 1, 1, 1, 1);
  EXPECT_TRUE(recorder.contains("kordmfunctopo", 194));
  ASSERT_EQ(s.function.get_objects().size(), 2u);
  EXPECT_EQ(s.function.get_objects()[0], g0);
  EXPECT_EQ(s.function.get_objects()[1], g2);
  // Taken after the set-up but before init and doit, so it shows whether those two steps move the
  // curve.
  const Kor3dPoint before = topo_func_jet(g2, false).position();
  bool gm = true, refs = true;
  EXPECT_TRUE(s.function.init(gm, refs));
  // The flag started as true, so init must have cleared it for a list of objects to modify.
  EXPECT_FALSE(refs);
  EXPECT_TRUE(s.function.doit(false));
  EXPECT_LE(topo_func_jet(g2, false).position().distance(before), 1e-15);

  // A list of references sets the reference flag.
  s.function.set_parameter(KorArray<KorDMObject*>{r1}, 1, 1, 1, 1);
  EXPECT_EQ(s.function.get_topology(), s.modifier.get_topo(2));
  EXPECT_TRUE(s.function.init(gm, refs));
  // The earlier init left the flag false, so this one must have set it.
  EXPECT_TRUE(refs);
}

TEST(KorDMFuncTopo, AnObjectSetIsReadjustedToItsExistingConnections) {
  KorAssertionRecorder recorder;
  TopoFuncSession s;
  std::vector<KorDMObject*> curves;
  for (KorCgCurve* piece : topo_func_chain()) curves.push_back(s.add(piece));
  // The set-up by object set further down works on connections that already exist, and this run
  // creates them.
  s.function.set_parameter(KorArray<KorDMObject*>{curves[0], curves[1], curves[2]}, 2, 2, 1, 1);
  ASSERT_TRUE(s.run());
  // Break the first joint's tangent again; the set's run restores it.
  auto* middle = static_cast<KorCgSplineCurve*>(curves[1]->get_working_entity());
  // Moving the second control point turns the tangent at the first joint but leaves the end point
  // in place, so the joint stays closed and only its angle breaks.
  ASSERT_TRUE(middle->set_control_point(1, middle->control_point(1) + Kor3dVector(0, 0.03, 0)).ok());
  ASSERT_GT(topo_func_joint(curves[0], curves[1]).angle, 1e-3);
  // Names no curves or levels; the function has to find the joint from the connections made
  // before.
  s.function.set_parameter(&s.geometry);
  EXPECT_EQ(s.function.get_mode(), 2);
  EXPECT_EQ(s.function.get_object_type(), 1);
  ASSERT_TRUE(s.run());
  EXPECT_LE(topo_func_joint(curves[0], curves[1]).gap, 1e-12);
  EXPECT_LE(topo_func_joint(curves[0], curves[1]).angle, 1e-10);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncTopo, ASurfaceCurveIsConnectedInItsMotherFacesTopology) {
  TopoFuncSession s;
  KorDMObject* face = s.add(new KorBrFace(KorCgTest_make_graph_piece(kBasicsQuadric, 0.0, 0.0), true));
  // Set before the half edges and the face's own topology are requested, both of which the test
  // depends on.
  face->set_modeling_mode(2);
  const KorArray<KorDMObject*>& edges = face->get_half_edges();
  ASSERT_GE(edges.size(), 2u);
  // The function should look for the mother face's topology only for curves on a surface, so the
  // test first confirms that the edge is one.
  ASSERT_TRUE(edges[0]->is_surface_curve());
  ASSERT_NE(face->get_face_topo(), nullptr);
  const auto* first = static_cast<const KorCgCurve*>(edges[0]->get_working_entity());
  const auto* second = static_cast<const KorCgCurve*>(edges[1]->get_working_entity());
  // Joins the end of the first edge to the start of the second, the same pair of points that is
  // measured after each run.
  KorDMTopoConnectPar p0(first->end_param()), p1(second->start_param());
  const Kor3dVector none;
  s.function.set_parameter(edges[0], edges[1], p0, p1, true, 2, none, 1, 0.0, 1, 1);
  EXPECT_EQ(s.function.get_mode(), 1);
  EXPECT_EQ(s.function.get_topology(), face->get_face_topo());
  // Shows that the topology is the face's own and not the one the modifier keeps for its objects.
  EXPECT_NE(s.function.get_topology(), s.modifier.get_topo(1));
  // Two runs: the second init frees the face's adjust record of the first (LeakSanitizer checks), and the
  // connected ends meet after each.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(s.run());
    // Both curves are fetched again after every run, so that the distance is measured on what the
    // objects hold then and not through pointers taken before it.
    const auto* a = static_cast<const KorCgCurve*>(edges[0]->get_working_entity());
    const auto* b = static_cast<const KorCgCurve*>(edges[1]->get_working_entity());
    EXPECT_LT(a->position(a->end_param()).distance(b->position(b->start_param())), 1e-9);
  }
}
