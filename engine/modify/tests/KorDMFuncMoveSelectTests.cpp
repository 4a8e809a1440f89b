// The move function's selection: what a pick along a line takes (tolerance,
// key points before points), the move table it builds (the picked object's
// weights, the neighbours at a shared end, rigid partners, preselected key
// points) and the entry states around init. The moves are checked by running
// the table's strategies and reading the curves' own control points and
// derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgJets.h"
#include "KorCgSplineCurve.h"
#include "KorDMControl.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMMove.h"
#include "KorDMMoveExtrapolation.h"
#include "KorDMMoveExtrapolationMulti.h"
#include "KorDMMoveKP.h"
#include "KorDMMoveRotation.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMPick.h"
#include "KorDMPickTestSupport.h"
#include "KorDMTopo.h"
#include "KorSbQrtBSpline.h"
#include "KorScMesh.h"
#include "MoveTestSupport.h"

namespace {

KorDMParam::Move movesel_record(int pick_kind, int move_mode, int law, bool follow) {
  return KorDMParam::Move(pick_kind, 1, move_mode, KorArray<bool>(3, false), KorArray<bool>(2, follow),
                          KorArray<int>(2, law), false, 0.0, 0.0, Kor3dDirection::z_dir(), Kor3dPoint(),
                          Kor3dDirection::z_dir(), 5.0, true, false, false, false, 1);
}

// A vertical line from ten units above p down through it.
Kor3dLine movesel_line_through(const Kor3dPoint& p) {
  return Kor3dLine(p + Kor3dVector(0.0, 0.0, 10.0), Kor3dVector(0.0, 0.0, -1.0));
}

const KorCgSplineCurve* movesel_spline(const KorDMObject* object) {
  return dynamic_cast<const KorCgSplineCurve*>(object->get_working_entity());
}

std::vector<Kor3dPoint> movesel_control_points(const KorDMObject* object) {
  std::vector<Kor3dPoint> out;
  const KorCgSplineCurve* c = movesel_spline(object);
  for (std::size_t i = 0; i < c->n_control_points(); ++i) out.push_back(c->control_point(i));
  return out;
}

// Three clamped cubic curves of seven control points cut from one C2 spline,
// objects to modify of a modifier whose topology joins them G2.
struct MoveSelChain {
  MoveSelChain() : objects(&control, 1, 1) {
    const std::vector<KorCgCurve*> pieces = move_c2_chain();
    for (int k = 0; k < 3; ++k) {
      KorCgEntity* entity = pieces[static_cast<std::size_t>(k)];
      curves[k] = new KorDMObject(entity, nullptr);
      objects.add_object(curves[k], true, false);
    }
    objects.attach_to_modifier(&modifier, 1);
    move_join_g2(*modifier.get_topo(1));
    function.attach_modifier(&modifier);
  }
  KorDMObject* a() const { return curves[0]; }
  KorDMObject* b() const { return curves[1]; }
  KorDMObject* c() const { return curves[2]; }
  Kor3dPoint cp(const KorDMObject* object, int i) const {
    return movesel_control_points(object)[static_cast<std::size_t>(i)];
  }

  // A static move by line through p on `object` (null: the function finds it).
  bool select(const Kor3dLine& line, KorDMObject* object, double tolerance) {
    function.set_move_static(line, KorArray<double>(2, 0.5), nullptr, Kor3dPoint(), 0, 1, object, 1, tolerance,
                             KorDMFuncMove::EdgeInfos(), 3, 2);
    bool reinit = false, references = false;
    return function.init(reinit, references);
  }
  // Runs every strategy of the move table with displacement d.
  void apply(const Kor3dVector& d, const KorArray<double>& ratios = KorArray<double>(2, 0.5)) {
    ASSERT_NE(function.modified_infos(), nullptr);
    for (const auto& entry : *function.modified_infos())
      if (entry.second && entry.second->get()) entry.second->get()->modify(d, 0.0, ratios, nullptr, nullptr);
  }

  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects;
  KorDMObject* curves[3] = {nullptr, nullptr, nullptr};
  KorDMFuncMove function;
};

// Power law 3 with falloff over seven key points with the range [lo, hi].
double movesel_law3(int i, int lo, int hi) {
  if (i >= lo && i <= hi) return 1.0;
  const double base = i < lo ? static_cast<double>(i) / lo : (6.0 - i) / (6.0 - hi);
  return base * base;
}

}  // namespace

TEST(KorDMFuncMoveSelect, APickIsTakenOnlyWithinTheToleranceOfTheLine) {
  struct Case {
    const char* name;
    int pick_kind;
    double offset, tolerance;
    bool taken;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"key point near", 2, 0.05, 0.1, true},      {"key point far", 2, 0.3, 0.1, false},
      {"point near", 1, 0.0, 0.1, true},           {"point far", 1, 0.3, 0.1, false},
      {"negative tolerance", 2, 0.0, -1.0, false}, {"tolerance not a number", 2, 0.0, nan, false},
  };
  for (const Case& c : cases) {
    KorAssertionRecorder recorder;
    MoveSelChain chain;
    chain.function.set_general_parameter(movesel_record(c.pick_kind, 0, 3, true));
    // The line passes beside control point 3 of the middle curve (or its
    // curve point) by the offset across the chain.
    const Kor3dPoint at = c.pick_kind == 2 ? chain.cp(chain.b(), 3) : movesel_spline(chain.b())->position(6.0);
    const Kor3dLine line = movesel_line_through(at + Kor3dVector(0.0, c.offset, 0.0));
    EXPECT_EQ(chain.select(line, nullptr, c.tolerance), c.taken) << c.name;
    EXPECT_EQ(chain.function.picked_object(), c.taken ? chain.b() : nullptr) << c.name;
    EXPECT_EQ(chain.function.has_modified(), c.taken) << c.name;
    chain.function.exit();
  }
  // A line that is not finite picks nothing.
  MoveSelChain chain;
  chain.function.set_general_parameter(movesel_record(2, 0, 3, true));
  EXPECT_FALSE(chain.select(Kor3dLine(Kor3dPoint(nan, 0.0, 0.0), Kor3dVector(0.0, 0.0, -1.0)), chain.b(), 1.0));
  EXPECT_EQ(chain.function.modified_infos() ? chain.function.modified_infos()->size() : 0u, 0u);
}

TEST(KorDMFuncMoveSelect, AKeyPointWithinToleranceIsPreferredToAPoint) {
  // Curve A lies straight in z = 0 with control point 2 on the line; the
  // arch B (z = 5, nearer the eye) passes through the line while its control
  // polygon does not: a point pick alone takes B, the key point decides for A.
  {
    KorAssertionRecorder recorder;
    KorDMControl control;
    KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
    KorDMObjectSet objects(&control, 1, 1);
    KorArray<Kor3dPoint> pa;
    for (int i = 0; i < 5; ++i) pa.append(Kor3dPoint(i, 3.5, 0.0));
    // B(1/2) = (2, 3.5, 5); its control polygon runs at y = 4 there.
    KorArray<Kor3dPoint> pb{Kor3dPoint(0, 2, 5), Kor3dPoint(1, 4, 5), Kor3dPoint(3, 4, 5), Kor3dPoint(4, 2, 5)};
    KorCgEntity* ea = new KorCgSplineCurve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 3, 1), pa);
    KorCgEntity* eb = new KorCgSplineCurve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 2, 1), pb);
    KorDMObject* objs[2] = {new KorDMObject(ea, nullptr), new KorDMObject(eb, nullptr)};
    for (KorDMObject* o : objs) objects.add_object(o, true, false);
    objects.attach_to_modifier(&modifier, 1);
    KorDMFuncMove f;
    f.attach_modifier(&modifier);
    f.set_general_parameter(movesel_record(1, 0, 3, true));
    const Kor3dLine line = movesel_line_through(Kor3dPoint(2.0, 3.5, 0.0));
    KorArray<KorDM::PickType> all;
    all.append(1);  // curves
    std::unique_ptr<KorDMPickPT> point(modifier.get_pick(1)->pick_point(line, 0, &all, nullptr, nullptr));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->get_object(), objs[1]);
    EXPECT_LT(line.distance(point->geometry(false)), 1e-9);
    f.set_move_static(line, KorArray<double>(), nullptr, Kor3dPoint(), 0, 1, nullptr, 1, 0.01,
                      KorDMFuncMove::EdgeInfos(), 3, 2);
    bool reinit = false, references = false;
    EXPECT_TRUE(f.init(reinit, references));
    EXPECT_EQ(f.picked_object(), objs[0]);
    f.exit();
  }
}

TEST(KorDMFuncMoveSelect, KeyPointPickMovesTheCurveByTheLawAndLeavesItsNeighboursAlone) {
  KorAssertionRecorder recorder;
  MoveSelChain chain;
  chain.function.set_general_parameter(movesel_record(2, 0, 3, true));
  const std::vector<Kor3dPoint> before = movesel_control_points(chain.b());
  const std::vector<Kor3dPoint> before_a = movesel_control_points(chain.a());
  ASSERT_TRUE(chain.select(movesel_line_through(chain.cp(chain.b(), 3)), chain.b(), 0.01));
  EXPECT_EQ(chain.function.kp_class(), 1);
  ASSERT_EQ(chain.function.modified_infos()->size(), 1u);
  const Kor3dVector d(0.2, -0.4, 0.7);
  chain.apply(d);
  const std::vector<Kor3dPoint> after = movesel_control_points(chain.b());
  for (int i = 0; i < 7; ++i) {
    EXPECT_LT(after[i].distance(before[i] + movesel_law3(i, 3, 3) * d), 1e-12) << i;
  }
  EXPECT_NEAR((after[1] - before[1]).length(), d.length() / 9.0, 1e-12);
  const std::vector<Kor3dPoint> after_a = movesel_control_points(chain.a());
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(after_a[i], before_a[i]) << i;
  }
  EXPECT_TRUE(chain.function.exit());
  EXPECT_TRUE(recorder.stems_and_lines().empty());
}

TEST(KorDMFuncMoveSelect, APickAtASharedEndWidensTheRangeAndMovesTheNeighbourThere) {
  struct Case {
    int law;
    bool follow;
  };
  for (const Case c : {Case{3, true}, Case{8, false}}) {
    KorAssertionRecorder recorder;
    MoveSelChain chain;
    chain.function.set_general_parameter(movesel_record(2, 0, c.law, c.follow));
    ASSERT_EQ(chain.modifier.get_topo(1)->get_crv_match_level(chain.b(), 2), 3);
    const std::vector<Kor3dPoint> a0 = movesel_control_points(chain.a());
    const std::vector<Kor3dPoint> b0 = movesel_control_points(chain.b());
    const std::vector<Kor3dPoint> c0 = movesel_control_points(chain.c());
    ASSERT_TRUE(chain.select(movesel_line_through(b0[0]), chain.b(), 0.01)) << c.law;
    ASSERT_TRUE(chain.function.modified_infos()->contains(chain.a())) << c.law;
    EXPECT_FALSE(chain.function.modified_infos()->contains(chain.c())) << c.law;
    const Kor3dVector d(0.1, 0.5, -0.3);
    chain.apply(d);
    // Start level 3 of B: key points 0..2 of B and 4..6 of A take the full move.
    const std::vector<Kor3dPoint> a1 = movesel_control_points(chain.a());
    const std::vector<Kor3dPoint> b1 = movesel_control_points(chain.b());
    for (int i = 0; i < 7; ++i) {
      const double wb = c.law == 3 ? movesel_law3(i, 0, 2) : (i <= 2 ? 1.0 : i == 6 ? 0.0 : std::pow(0.5, i - 2));
      const double wa = c.law == 3 ? movesel_law3(i, 4, 6) : (i >= 4 ? 1.0 : i == 0 ? 0.0 : std::pow(0.5, 4 - i));
      EXPECT_LT(b1[i].distance(b0[i] + wb * d), 1e-12) << c.law << " B " << i;
      EXPECT_LT(a1[i].distance(a0[i] + wa * d), 1e-12) << c.law << " A " << i;
    }
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(movesel_control_points(chain.c())[i], c0[i]);
    }
    // The joint A-B keeps G2, measured on the curves themselves.
    const KorCgCurveJet ja = move_curve_jet(chain.a(), true);
    const KorCgCurveJet jb = move_curve_jet(chain.b(), false);
    EXPECT_LE(ja.position().distance(jb.position()), 1e-12);
    EXPECT_LE(ja.d1().angle(jb.d1()), 1e-10);
    EXPECT_LE((ja.curvature_vector() - jb.curvature_vector()).length(), 1e-9 * ja.curvature_vector().length());
    chain.function.exit();
    EXPECT_TRUE(recorder.stems_and_lines().empty()) << c.law;
  }
}

TEST(KorDMFuncMoveSelect, RigidPartnersMoveWithFullWeightAndRigidPicksAreRefusedInModesFourAndFive) {
  struct Case {
    int move_mode;
    bool taken;
  };
  for (const Case c : {Case{0, true}, Case{4, false}, Case{5, false}}) {
    KorAssertionRecorder recorder;
    MoveSelChain chain;
    for (KorDMObject* o : {chain.a(), chain.b()}) {
      KorDMProperty* rigid = new KorDMProperty(2);
      o->set_property(rigid);
    }
    chain.function.set_general_parameter(movesel_record(2, c.move_mode, 3, false));
    const std::vector<Kor3dPoint> a0 = movesel_control_points(chain.a());
    const std::vector<Kor3dPoint> b0 = movesel_control_points(chain.b());
    const std::vector<Kor3dPoint> c0 = movesel_control_points(chain.c());
    EXPECT_EQ(chain.select(movesel_line_through(b0[3]), chain.b(), 0.01), c.taken) << c.move_mode;
    if (!c.taken) {
      EXPECT_EQ(chain.function.picked_object(), nullptr);
      continue;
    }
    ASSERT_EQ(chain.function.rigid_neighbours().size(), 1u);
    EXPECT_EQ(chain.function.rigid_neighbours()[0], chain.a());
    // The rigid pick's own falloff becomes law 1 with falloff: it moves whole.
    EXPECT_EQ(chain.function.active_falloff_types()[0], 1);
    EXPECT_TRUE(chain.function.active_falloff_enabled()[1]);
    const Kor3dVector d(-0.3, 0.2, 0.4);
    chain.apply(d);
    for (int i = 0; i < 7; ++i) {
      EXPECT_LT(movesel_control_points(chain.a())[i].distance(a0[i] + d), 1e-12) << i;
      EXPECT_LT(movesel_control_points(chain.b())[i].distance(b0[i] + d), 1e-12) << i;
      EXPECT_EQ(movesel_control_points(chain.c())[i], c0[i]) << i;
    }
    chain.function.exit();
  }
}

TEST(KorDMFuncMoveSelect, PreselectedKeyPointsMoveWithWeightOne) {
  KorAssertionRecorder recorder;
  MoveSelChain chain;
  chain.function.set_general_parameter(movesel_record(2, 0, 3, false));
  KorDMPick* context = chain.modifier.get_pick(1);
  ASSERT_NE(context, nullptr);
  KorDMKP* on_c = new KorDMCurveKP(4);
  ASSERT_TRUE(context->add_single_kp_selection(chain.c(), on_c, false));
  KorDMKP* on_b = new KorDMCurveKP(6);
  ASSERT_TRUE(context->add_single_kp_selection(chain.b(), on_b, false));
  const std::vector<Kor3dPoint> b0 = movesel_control_points(chain.b());
  const std::vector<Kor3dPoint> c0 = movesel_control_points(chain.c());
  ASSERT_TRUE(chain.select(movesel_line_through(b0[3]), chain.b(), 0.01));
  const Kor3dVector d(0.0, 0.3, 0.6);
  chain.apply(d);
  for (int i = 0; i < 7; ++i) {
    // B: only the picked key point without falloff, plus its preselected one.
    EXPECT_LT(movesel_control_points(chain.b())[i].distance(b0[i] + (i == 3 || i == 6 ? 1.0 : 0.0) * d), 1e-12) << i;
    // C is moved only through its preselected key point.
    EXPECT_LT(movesel_control_points(chain.c())[i].distance(c0[i] + (i == 4 ? 1.0 : 0.0) * d), 1e-12) << i;
  }
  chain.function.exit();
  EXPECT_TRUE(recorder.stems_and_lines().empty());
}

TEST(KorDMFuncMoveSelect, EntryStatesDecideWhatInitKeeps) {
  KorAssertionRecorder recorder;
  MoveSelChain chain;
  KorDMFuncMove& f = chain.function;
  f.set_general_parameter(movesel_record(2, 0, 8, false));
  const Kor3dLine line = movesel_line_through(chain.cp(chain.b(), 3));
  f.set_move_dynamic_init(line, KorArray<double>(2, 0.5), Kor3dDirection::x_dir(), 1.0, nullptr, 0, 1, chain.b(), 0,
                          0.01, KorDMFuncMove::EdgeInfos(), 3, 2);
  bool reinit = false, references = false;
  ASSERT_TRUE(f.init(reinit, references));
  ASSERT_NE(f.init_pick(), nullptr);
  // An init without exit only resets the run.
  EXPECT_FALSE(f.init(reinit, references));
  EXPECT_FALSE(f.has_modified());
  ASSERT_TRUE(f.init(reinit, references));
  const KorDMMove* strategy = (*f.modified_infos()->find(chain.b()))->get();
  f.exit();
  // New ratios (entry state 3): the same move table.
  f.set_move_dynamic_doit(KorArray<double>(2, 0.25));
  ASSERT_TRUE(f.init(reinit, references));
  ASSERT_NE(f.modified_infos(), nullptr);
  EXPECT_EQ((*f.modified_infos()->find(chain.b()))->get(), strategy);
  f.exit();
  // A target point (entry state 4): init releases the table and answers false.
  f.set_move_dynamic_doit(line);
  f.set_move_dynamic_doit(Kor3dPoint(1.0, 2.0, 3.0));
  EXPECT_EQ(f.entry_state(), 4);
  EXPECT_FALSE(f.init(reinit, references));
  EXPECT_EQ(f.modified_infos(), nullptr);
  // A new drag by line selects again: a new table.
  f.set_move_dynamic_doit(line);
  ASSERT_TRUE(f.init(reinit, references));
  ASSERT_NE(f.modified_infos(), nullptr);
  EXPECT_TRUE(f.modified_infos()->contains(chain.b()));
  f.exit();
  EXPECT_TRUE(recorder.stems_and_lines().empty());
}

namespace {

// Three 8 x 8 pieces of one graph in a row, objects to modify of a modifier
// whose topology joins them G2.
struct MoveSelRow {
  MoveSelRow() : objects(&control, 1, 1) {
    const std::vector<KorCgSplineSurface*> row = move_surface_row(8, 3);
    for (int k = 0; k < 3; ++k) {
      KorCgEntity* entity = row[static_cast<std::size_t>(k)];
      pieces[k] = new KorDMObject(entity, nullptr);
      objects.add_object(pieces[k], true, false);
    }
    objects.attach_to_modifier(&modifier, 1);
    move_join_g2(*modifier.get_topo(1));
    function.attach_modifier(&modifier);
  }
  std::vector<Kor3dPoint> net(int k) const { return weights_of_net(pieces[k]); }
  static std::vector<Kor3dPoint> weights_of_net(const KorDMObject* object) {
    const auto* s = dynamic_cast<const KorCgSplineSurface*>(object->get_working_entity());
    std::vector<Kor3dPoint> out;
    for (std::size_t j = 0; j < 8; ++j)
      for (std::size_t i = 0; i < 8; ++i) out.push_back(s->control_point(i, j));
    return out;
  }
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects;
  KorDMObject* pieces[3] = {nullptr, nullptr, nullptr};
  KorDMFuncMove function;
};

}  // namespace

TEST(KorDMFuncMoveSelect, SurfaceRowPiecesAreOneGraph) {
  // The fixture's own check: each piece evaluates to the polynomial graph.
  const std::vector<KorCgSplineSurface*> row = move_surface_row(8, 3);
  for (int k = 0; k < 3; ++k) {
    const KorCgSplineSurface* s = row[static_cast<std::size_t>(k)];
    for (double u : {0.0, 0.13, 0.5, 0.87, 1.0})
      for (double v : {0.0, 0.31, 1.0}) {
        const Kor3dPoint p = s->position(KorUVPar(u, v));
        EXPECT_NEAR(p.x(), k + u, 1e-12);
        EXPECT_NEAR(p.y(), v, 1e-12);
        EXPECT_NEAR(p.z(), move_row_height(k + u, v), 1e-12);
      }
    delete s;
  }
}

TEST(KorDMFuncMoveSelect, SurfaceNeighboursAtThePickedPlaceFollowAndTheEdgeStaysShared) {
  struct Case {
    const char* name;
    int move_mode;
  };
  for (const Case c : {Case{"free", 0}, Case{"normals", 5}}) {
    KorAssertionRecorder recorder;
    MoveSelRow row;
    // A column pair on the middle piece: the line crosses the net on the
    // control edge from (3, 4) to (4, 4); kp_mode 2 keeps the pair.
    KorDMParam::Move record = movesel_record(2, c.move_mode, 3, true);
    record.kp_parameter = 2;
    row.function.set_general_parameter(record);
    const std::vector<Kor3dPoint> before[3] = {row.net(0), row.net(1), row.net(2)};
    const Kor3dPoint on_edge =
        before[1][3 + 8 * 4] + 0.5 * (before[1][4 + 8 * 4] - before[1][3 + 8 * 4]) + Kor3dVector(0.0, 0.01, 0.0);
    row.function.set_move_static(movesel_line_through(on_edge), KorArray<double>(2, 1.0), nullptr, Kor3dPoint(), 0, 1,
                                 row.pieces[1], 2, 0.05, KorDMFuncMove::EdgeInfos(), 3, 2);
    bool reinit = false, references = false;
    ASSERT_TRUE(row.function.init(reinit, references)) << c.name;
    EXPECT_EQ(row.function.kp_class(), 2) << c.name;
    ASSERT_EQ(row.function.pick_kps().size(), 8u) << c.name;
    // The column's ends lie on both shared edges: both neighbours follow.
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(row.function.modified_infos()->contains(row.pieces[k])) << c.name << k;
    }
    const Kor3dVector d(0.0, 0.0, 0.4);
    const double s = 0.25;
    ASSERT_NE(row.function.modified_infos(), nullptr);
    for (const auto& entry : *row.function.modified_infos())
      if (entry.second && entry.second->get())
        entry.second->get()->modify(d, s, KorArray<double>(2, 1.0), nullptr, nullptr);
    const std::vector<Kor3dPoint> after[3] = {row.net(0), row.net(1), row.net(2)};
    if (c.move_mode == 0) {
      // Column 4 of the middle piece moves fully, the neighbours' border
      // control points with it: the shared edges keep coinciding.
      EXPECT_LT(after[1][2 + 8 * 4].distance(before[1][2 + 8 * 4] + d), 1e-12);
      EXPECT_LT(after[0][7 + 8 * 4].distance(before[0][7 + 8 * 4] + d), 1e-12);
      for (int j = 0; j < 8; ++j) {
        EXPECT_LT(after[0][7 + 8 * j].distance(after[1][8 * j]), 1e-12) << j;
        EXPECT_LT(after[1][7 + 8 * j].distance(after[2][8 * j]), 1e-12) << j;
      }
    } else {
      // The middle's column moves by s along the graph's normal at each
      // control point's place (its x and y); the other columns stay.
      for (int i = 0; i < 8; ++i) {
        const Kor3dPoint& p = before[1][static_cast<std::size_t>(i + 8 * 4)];
        const double x = p.x(), y = p.y();
        const Kor3dVector normal =
            Kor3dVector(-(0.3 * x - 0.12 * x * x + 0.1 * y), -(0.4 * y - 0.15 * y * y + 0.1 * x), 1.0).normalized();
        EXPECT_LT(after[1][static_cast<std::size_t>(i + 8 * 4)].distance(p + s * normal), 1e-12) << i;
        EXPECT_LT(
            after[1][static_cast<std::size_t>(i + 8 * 3)].distance(before[1][static_cast<std::size_t>(i + 8 * 3)]),
            1e-12)
            << i;
      }
      // The neighbours' end key points move by weight along the drag, not as offsets.
      const Kor3dVector end_shift = after[0][7 + 8 * 4] - before[0][7 + 8 * 4];
      EXPECT_LT(end_shift.cross(d).length(), 1e-12);
      EXPECT_GT(end_shift.length(), 0.0);
    }
    row.function.exit();
    EXPECT_TRUE(recorder.stems_and_lines().empty()) << c.name;
  }
}

TEST(KorDMFuncMoveSelect, ThePointPickOfEachMoveModeGetsItsStrategy) {
  enum Kind { KeyPoints, Offset, Rotation, Extrapolation, ExtrapolationMulti };
  struct Case {
    int move_mode, option;
    Kind kind;
  };
  const Case cases[] = {{0, 1, KeyPoints}, {3, 1, KeyPoints},     {5, 1, Offset},
                        {6, 1, Rotation},  {4, 1, Extrapolation}, {4, 3, ExtrapolationMulti}};
  for (const Case& c : cases) {
    KorAssertionRecorder recorder;
    MoveSelChain chain;
    KorDMParam::Move record = movesel_record(1, c.move_mode, 3, true);
    record.extrapolation_kind = c.option;
    chain.function.set_general_parameter(record);
    KorDMFuncMove::EdgeInfos edges;
    edges.enter(chain.c(), 2);
    const Kor3dLine line = movesel_line_through(movesel_spline(chain.b())->position(6.0));
    chain.function.set_move_static(line, KorArray<double>(2, 0.5), nullptr, Kor3dPoint(), 0, 1, chain.b(), 1, 0.01,
                                   edges, 3, 2);
    bool reinit = false, references = false;
    ASSERT_TRUE(chain.function.init(reinit, references)) << c.move_mode;
    // A point pick on a curve is of class 2.
    EXPECT_EQ(chain.function.kp_class(), 2) << c.move_mode;
    const KorDMMove* strategy = (*chain.function.modified_infos()->find(chain.b()))->get();
    ASSERT_NE(strategy, nullptr);
    const std::type_info& type = typeid(*strategy);
    const bool kinds[] = {type == typeid(KorDMMoveKP), type == typeid(KorDMMoveOffset),
                          type == typeid(KorDMMoveRotation), type == typeid(KorDMMoveExtrapolation),
                          type == typeid(KorDMMoveExtrapolationMulti)};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(kinds[k], k == c.kind) << c.move_mode << " " << k;
    }
    // The multi-object extrapolation enters the other objects of the edge map
    // without a move of their own.
    KorRCPtr<KorDMMove>* const* other = chain.function.modified_infos()->find(chain.c());
    EXPECT_EQ(other != nullptr, c.kind == ExtrapolationMulti) << c.move_mode;
    if (other) {
      EXPECT_EQ(*other, nullptr);
    }
    chain.function.exit();
  }
}

TEST(KorDMFuncMoveSelect, APointPickOnASurfaceAFaceOrAScanIsOfClassThree) {
  struct Case {
    const char* name;
    KorDMObject* (*make)();
    Kor3dPoint (*on)(const KorDMObject*);  // a point of the object, by its own evaluation
  };
  const Case cases[] = {
      {"surface", [] { return pick_test_object(pick_test_grid()); },
       [](const KorDMObject* o) { return move_surface_of(o)->position(KorUVPar(0.4, 0.6)); }},
      {"face", [] { return pick_test_object(KorBrTest_make_bicubic_face()); },
       [](const KorDMObject* o) {
         return KorBrFace::cast(o->get_working_entity())->geometry()->position(KorUVPar(0.45, 0.55));
       }},
      {"scan mesh", [] { return pick_test_object(pick_test_scan()); },
       [](const KorDMObject* o) {
         // The centroid of the triangle of vertices 5, 9 and 10.
         const auto* mesh = dynamic_cast<const KorScMesh*>(o->get_working_entity());
         Kor3dVector sum;
         for (std::size_t i : {5u, 9u, 10u}) sum = sum + mesh->vertex_by_number(i)->point().vector();
         return Kor3dPoint() + sum / 3.0;
       }},
  };
  for (const Case& c : cases) {
    KorAssertionRecorder recorder;
    KorDMControl control;
    KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
    KorDMObjectSet objects(&control, 1, 1);
    KorDMObject* object = c.make();
    ASSERT_TRUE(objects.add_object(object, true, false)) << c.name;
    objects.attach_to_modifier(&modifier, 1);
    KorDMFuncMove function;
    function.attach_modifier(&modifier);
    function.set_general_parameter(movesel_record(1, 0, 3, true));
    function.set_move_static(movesel_line_through(c.on(object)), KorArray<double>(2, 0.5), nullptr, Kor3dPoint(), 0, 1,
                             object, 1, 0.01, KorDMFuncMove::EdgeInfos(), 3, 2);
    bool reinit = false, references = false;
    ASSERT_TRUE(function.init(reinit, references)) << c.name;
    ASSERT_NE(function.pick_ref(), nullptr) << c.name;
    EXPECT_EQ(function.pick_ref()->get_object(), object) << c.name;
    EXPECT_EQ(function.kp_class(), 3) << c.name;
    function.exit();
    EXPECT_TRUE(recorder.stems_and_lines().empty()) << c.name;
  }
}

TEST(KorDMFuncMoveSelect, ANeighbourWithAPropertyFollowsOnlyOutsideModesFourAndFive) {
  struct Case {
    int move_mode;
    bool rigid_neighbour, follows;
  };
  const Case cases[] = {{0, true, true},  {3, true, true},  {4, true, false},
                        {4, false, true}, {5, true, false}, {5, false, true}};
  for (const Case& c : cases) {
    KorAssertionRecorder recorder;
    MoveSelChain chain;
    if (c.rigid_neighbour) {
      KorDMProperty* rigid = new KorDMProperty(2);
      chain.a()->set_property(rigid);
    }
    chain.function.set_general_parameter(movesel_record(2, c.move_mode, 3, true));
    // B's start is A's end: A is the pick's neighbour there.
    ASSERT_TRUE(chain.select(movesel_line_through(chain.cp(chain.b(), 0)), chain.b(), 0.01)) << c.move_mode;
    EXPECT_EQ(chain.function.picked_object(), chain.b());
    EXPECT_EQ(chain.function.modified_infos()->contains(chain.a()), c.follows)
        << c.move_mode << " " << c.rigid_neighbour;
    EXPECT_FALSE(chain.function.modified_infos()->contains(chain.c())) << c.move_mode;
    chain.function.exit();
  }
}
