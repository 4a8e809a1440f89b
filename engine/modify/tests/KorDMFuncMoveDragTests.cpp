// Drags of the move function through its modifier, with the selection, the
// weights, the drag step and the topology adjustment together: a chain of
// three G2 curves and a row of three G2 surfaces. Every check measures the
// geometry itself (positions and derivatives of the entities).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgJets.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorDMControl.h"
#include "KorDMFuncMove.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMParam.h"
#include "KorDMTopo.h"
#include "KorGtSurfaceContinuity.h"
#include "KorSbQrtBSpline.h"
#include "MoveDragTestSupport.h"

namespace {

KorDMParam::Topo chain_topo_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

// Key-point picks (pick kind 2) or point picks (1), law 3 (or `law`) with
// falloff in both directions, extrapolation option 1 in move mode 4.
KorDMParam::Move chain_move_record(int move_mode = 0, int pick_kind = 2, int law = 3) {
  return KorDMParam::Move(pick_kind, 1, move_mode, KorArray<bool>(3, false), KorArray<bool>(2, true),
                          KorArray<int>(2, law), false, 0.0, 0.0, Kor3dDirection::z_dir(), Kor3dPoint(),
                          Kor3dDirection::z_dir(), 5.0, true, false, false, false, 1);
}

const KorCgSplineCurve* chain_spline(const KorDMObject* object) {
  return dynamic_cast<const KorCgSplineCurve*>(object->get_working_entity());
}

// Position, first and second derivative at one end, evaluated on the curve's side.
struct ChainJet {
  Kor3dPoint p;
  Kor3dVector d1, d2;
};
ChainJet chain_jet(const KorDMObject* object, bool at_end) {
  const KorCgCurve* curve = chain_spline(object);
  ChainJet jet;
  const double t = at_end ? curve->end_param() : curve->start_param();
  curve->evaluate(t, at_end ? KorEvalFromLeft : KorEvalFromRight, &jet.p, &jet.d1, &jet.d2, nullptr);
  return jet;
}

// The curvature vector (d1 x d2) x d1 / |d1|^4.
Kor3dVector chain_curvature(const ChainJet& jet) {
  const double s = jet.d1.sq_length();
  return ((jet.d1 * jet.d2) * jet.d1) / (s * s);
}

// The joint of a's end and b's start is G2: gap, tangent angle, curvature.
void chain_expect_g2(const KorDMObject* a, const KorDMObject* b, const std::string& what) {
  const ChainJet ja = chain_jet(a, true), jb = chain_jet(b, false);
  EXPECT_LE(ja.p.distance(jb.p), 1e-12) << what;
  EXPECT_LE(ja.d1.angle(jb.d1), 1e-10) << what;
  const Kor3dVector ka = chain_curvature(ja), kb = chain_curvature(jb);
  EXPECT_LE((ka - kb).length(), 1e-9 * std::max(ka.length(), kb.length())) << what;
}

// A modifier whose objects to modify are the three curves, connected G2 by
// its topology, with the move function as its dynamic function.
struct ChainSession {
  ChainSession() : objects(&control, 1, 1) {
    for (KorCgCurve* piece : KorBrTest_make_cubic_chain(3)) {
      KorCgEntity* entity = piece;
      curves.push_back(new KorDMObject(entity, nullptr));
      objects.add_object(curves.back(), true, false);
    }
    objects.attach_to_modifier(&modifier, 1);
    KorDMTopo* topo = modifier.get_topo(1);
    topo->set_parameter(chain_topo_settings());
    topo->connect_all(2, 2, 2, 1, nullptr);
    modifier.attach_dynamic_function(&function);
  }
  KorArray<Kor3dPoint> control_points(int curve) const {
    KorArray<Kor3dPoint> out;
    const KorCgSplineCurve* c = chain_spline(curves[curve]);
    for (std::size_t i = 0; i < c->n_control_points(); ++i) out.append(c->control_point(i));
    return out;
  }
  // Starts a drag of control point `index` of the middle curve, viewed along -z.
  bool start(int index, int move_mode = 0, int law = 3) {
    function.set_general_parameter(chain_move_record(move_mode, 2, law));
    const Kor3dPoint at = chain_spline(curves[1])->control_point(index);
    function.set_move_dynamic_init(Kor3dLine(at + Kor3dVector(0, 0, 10), Kor3dVector(0, 0, -1)),
                                   KorArray<double>(2, 0.5), Kor3dDirection::y_dir(), 1.0, nullptr, 0, 1, curves[1], 0,
                                   0.01, KorDMFuncMove::EdgeInfos(), 3, 2);
    return modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output);
  }
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects;
  std::vector<KorDMObject*> curves;
  KorDMFuncMove function;
  KorDMOutput output;
};

// ---- the surface row

// Tolerances of the surface topology: distance, tangent angle, curvature ratio, torsion angle.
constexpr double kRowDistance = 1e-6, kRowAngle = 1e-3, kRowRatio = 0.05;
KorDMParam::Topo row_topo_settings() {
  return KorDMParam::Topo(1, true, false, false, kRowDistance, kRowAngle, kRowRatio, 1e-3, kRowDistance, kRowAngle,
                          kRowRatio, 1e-3, false, false, false, false, 28, 24, 11, 19);
}

// Three 20 x 20 bicubic pieces of one paraboloid graph over [0, 3] x [0, 1]
// in a row (left, middle, right), connected G2 by the modifier's topology;
// objects versioned under the cache.
struct RowSession {
  RowSession() : objects(&control, 1, 1) {
    const KorCgTestQuadraticGraph graph{0.2, 0.15, 0.1, 1.5, 0.5};
    EXPECT_TRUE(cache.open_step(1));
    for (int k = 0; k < 3; ++k) {
      KorCgEntity* entity = KorCgTest_make_graph_piece(graph, k, 0.0, 0.0, 20);
      surfaces.push_back(new KorDMObject(entity, &cache));
      objects.add_object(surfaces.back(), true, false);
    }
    objects.attach_to_modifier(&modifier, 1);
    KorDMTopo* topo = modifier.get_topo(1);
    topo->set_parameter(row_topo_settings());
    topo->connect_all(2, 2, 2, 1, nullptr);
    modifier.attach_dynamic_function(&function);
    EXPECT_TRUE(cache.close_step());
  }
  const KorCgSplineSurface* surface(int k) const {
    return dynamic_cast<const KorCgSplineSurface*>(surfaces[k]->get_working_entity());
  }
  // Positions at n + 1 points along the edge u = u of surface k.
  std::vector<Kor3dPoint> edge(int k, double u, int n = 50) const {
    std::vector<Kor3dPoint> out;
    for (int i = 0; i <= n; ++i) out.push_back(surface(k)->position(KorUVPar(u, i / static_cast<double>(n))));
    return out;
  }
  KorCMCache cache;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects;
  std::vector<KorDMObject*> surfaces;
  KorDMFuncMove function;
  KorDMOutput output;
};

// The shared edge u = u of surfaces a (left) and b (right) meets the
// topology's tolerances at 50 samples: gap, normal angle, curvature across.
void row_expect_g2(const RowSession& s, int a, int b, double u, const std::string& what) {
  double gap = 0.0, angle = 0.0, ratio = 0.0;
  for (int i = 0; i <= 50; ++i) {
    const KorUVPar uv(u, i / 50.0);
    KorCgSurfaceJet ja, jb;
    s.surface(a)->evaluate_jet(uv, ja, 2, KorEvalFromLeft, KorEvalFromRight);
    s.surface(b)->evaluate_jet(uv, jb, 2, KorEvalFromRight, KorEvalFromRight);
    gap = std::max(gap, KorGt_G0_deviation(ja, jb));
    angle = std::max(angle, KorGt_G1_deviation(ja, jb, 0.0));
    ratio = std::max(ratio, KorGt_G2_deviation(ja, jb, Kor3dVector(0.0, 1.0, 0.0)));
  }
  EXPECT_LE(gap, kRowDistance) << what;
  EXPECT_LE(angle, kRowAngle) << what;
  EXPECT_LE(ratio, kRowRatio) << what;
}

double row_distance(const std::vector<Kor3dPoint>& a, const std::vector<Kor3dPoint>& b) {
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, a[i].distance(b[i]));
  return worst;
}

}  // namespace

TEST(KorDMFuncMoveDrag, CurveChainKeepsBothJointsG2AtEveryStep) {
  KorAssertionRecorder recorder;
  ChainSession s;
  const KorArray<Kor3dPoint> start = s.control_points(1);
  const KorArray<Kor3dPoint> first_start = s.control_points(0);
  ASSERT_TRUE(s.start(3));
  ASSERT_NE(s.function.pick_ref(), nullptr);
  EXPECT_EQ(s.function.pick_ref()->get_object(), s.curves[1]);
  const Kor3dPoint picked = start[3];
  for (int step = 1; step <= 20; ++step) {
    SCOPED_TRACE(step);
    const Kor3dVector drag(0.05 * step * std::cos(0.4 * step), 0.08 * step, 0.02 * step * std::sin(0.3 * step));
    Kor3dVector moved;
    if (step % 2) {
      // A new pick line: the picked control point ends on it.
      const Kor3dLine line(picked + drag + Kor3dVector(0.3, -0.2, 10.0), Kor3dVector(0.3, -0.2, 10.0) * -1.0);
      s.function.set_move_dynamic_doit(line);
      ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
      const Kor3dPoint cp = chain_spline(s.curves[1])->control_point(3);
      EXPECT_LE(cp.distance(line.image(cp)), 1e-9);
      moved = cp - picked;
    } else {
      s.function.set_move_dynamic_doit(Kor3dLine(picked, Kor3dVector(0, 0, -1)));
      s.function.set_move_dynamic_doit(picked + drag);
      ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
      EXPECT_LE(chain_spline(s.curves[1])->control_point(3).distance(picked + drag), 1e-9);
      moved = drag;
    }
    // Law 3 with falloff: control point i of the middle curve moves (i / 3)^2
    // below the pick and ((6 - i) / 3)^2 above it, from where it started.
    const KorArray<Kor3dPoint> now = s.control_points(1);
    for (int i = 0; i < 7; ++i) {
      const double share = std::pow((i <= 3 ? i : 6 - i) / 3.0, 2);
      EXPECT_LE(now[i].distance(start[i] + share * moved), 1e-9) << i;
    }
    chain_expect_g2(s.curves[0], s.curves[1], "first joint");
    chain_expect_g2(s.curves[1], s.curves[2], "second joint");
    // The output lists the three curves, the dragged one first.
    ASSERT_EQ(s.output.objects.size(), 3u);
    EXPECT_EQ(s.output.objects[0], s.curves[1]);
  }
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  // The neighbours were readjusted to keep the joints.
  const KorArray<Kor3dPoint> first = s.control_points(0);
  EXPECT_GT(first[6].distance(first_start[6]) + first[5].distance(first_start[5]), 1e-6);
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMFuncMoveDrag, PickAtAJointWidensTheRangeByTheMatchLevel) {
  // G2 at the start joint (match level 3): control points 0 to 2 move fully,
  // the others by the law counted from the widened range's end: the power
  // law from 2 to the far end 6, the ratio law by the pick's ratio 0.5 per
  // key point with the far end staying.
  struct Case {
    int law;
    double (*share)(int i);
  };
  const Case cases[] = {
      {3, [](int i) { return i <= 2 ? 1.0 : std::pow((6.0 - i) / 4.0, 2); }},
      {8, [](int i) { return i <= 2   ? 1.0
                             : i == 6 ? 0.0
                                      : std::pow(0.5, i - 2); }},
  };
  for (const Case& c : cases) {
    KorAssertionRecorder recorder;
    ChainSession s;
    const KorArray<Kor3dPoint> start = s.control_points(1);
    ASSERT_TRUE(s.start(0, 0, c.law)) << c.law;
    const Kor3dVector drag(0.1, 0.3, -0.2);
    s.function.set_move_dynamic_doit(Kor3dLine(start[0], Kor3dVector(0, 0, -1)));
    s.function.set_move_dynamic_doit(start[0] + drag);
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output)) << c.law;
    const KorArray<Kor3dPoint> now = s.control_points(1);
    for (int i = 0; i < 7; ++i) EXPECT_LE(now[i].distance(start[i] + c.share(i) * drag), 1e-9) << c.law << " " << i;
    chain_expect_g2(s.curves[0], s.curves[1], "first joint");
    chain_expect_g2(s.curves[1], s.curves[2], "second joint");
    EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
    EXPECT_TRUE(recorder.empty()) << c.law << " " << recorder.count();
  }
}

TEST(KorDMFuncMoveDrag, SurfaceRowKeepsBothSharedEdgesWithinTheTolerancesAndUndoRestoresAll) {
  KorAssertionRecorder recorder;
  RowSession s;
  const std::vector<Kor3dPoint> far_left = s.edge(0, 0.0), far_right = s.edge(2, 3.0);
  const std::vector<Kor3dPoint> left_near_edge = s.edge(0, 0.98, 10);
  std::vector<std::vector<Kor3dPoint>> before;
  for (int k = 0; k < 3; ++k)
    for (double u : {k + 0.0, k + 0.3, k + 0.7, k + 1.0}) before.push_back(s.edge(k, u, 10));
  // Control point (1, 10) of the middle surface, next to its edge with the left one.
  const Kor3dPoint picked = s.surface(1)->control_point(1, 10);
  ASSERT_TRUE(s.cache.open_step(2));
  s.function.set_general_parameter(chain_move_record());
  s.function.set_move_dynamic_init(Kor3dLine(picked + Kor3dVector(0, 0, 10), Kor3dVector(0, 0, -1)),
                                   KorArray<double>(2, 0.5), Kor3dDirection::y_dir(), 1.0, nullptr, 0, 1, s.surfaces[1],
                                   0, 0.01, KorDMFuncMove::EdgeInfos(), 3, 2);
  ASSERT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), s.output));
  ASSERT_NE(s.function.pick_ref(), nullptr);
  EXPECT_EQ(s.function.pick_ref()->get_object(), s.surfaces[1]);
  for (const Kor3dVector& drag : {Kor3dVector(0.01, 0.0, 0.04), Kor3dVector(-0.01, 0.02, 0.08)}) {
    s.function.set_move_dynamic_doit(picked + drag);
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    EXPECT_LE(s.surface(1)->control_point(1, 10).distance(picked + drag), 1e-9);
    row_expect_g2(s, 0, 1, 1.0, "left edge");
    row_expect_g2(s, 1, 2, 2.0, "right edge");
    EXPECT_LE(row_distance(s.edge(0, 0.0), far_left), 1e-12);
    EXPECT_LE(row_distance(s.edge(2, 3.0), far_right), 1e-12);
    // The output lists the three moved surfaces, the dragged one first.
    ASSERT_EQ(s.output.objects.size(), 3u);
    EXPECT_EQ(s.output.objects[0], s.surfaces[1]);
    for (KorDMObject* surface : s.surfaces) EXPECT_TRUE(s.output.objects.contains(surface));
  }
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  ASSERT_TRUE(s.cache.close_step());
  // The left surface followed: it is no longer as it was.
  EXPECT_GT(row_distance(s.edge(0, 0.98, 10), left_near_edge), 1e-6);
  // Undo of the drag restores all three surfaces.
  ASSERT_TRUE(s.cache.undo_redo(1));
  std::size_t at = 0;
  for (int k = 0; k < 3; ++k)
    for (double u : {k + 0.0, k + 0.3, k + 0.7, k + 1.0})
      EXPECT_LE(row_distance(s.edge(k, u, 10), before[at++]), 1e-12) << k << " " << u;
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMFuncMoveDrag, RotationTurnsTheKeyPointsByTheirShareOfTheAngle) {
  KorAssertionRecorder recorder;
  ChainSession s;
  const KorArray<Kor3dPoint> start = s.control_points(1);
  ASSERT_TRUE(s.start(3, 6));
  const Kor3dPoint picked = start[3];
  for (double degrees : {15.0, 40.0, -25.0}) {
    const double a = degrees * std::numbers::pi / 180.0;
    const Kor3dPoint target(std::cos(a) * picked.x() - std::sin(a) * picked.y(),
                            std::sin(a) * picked.x() + std::cos(a) * picked.y(), picked.z() + 1.0);
    s.function.set_move_dynamic_doit(Kor3dLine(picked, Kor3dVector(0, 0, -1)));
    s.function.set_move_dynamic_doit(target);
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    EXPECT_NEAR(s.function.offset(), a, 1e-12);
    // Control point i turns about the z axis by its share (law 3) of the angle.
    const KorArray<Kor3dPoint> now = s.control_points(1);
    for (int i = 0; i < 7; ++i) {
      const double turn = a * std::pow((i <= 3 ? i : 6 - i) / 3.0, 2);
      const Kor3dPoint expected(std::cos(turn) * start[i].x() - std::sin(turn) * start[i].y(),
                                std::sin(turn) * start[i].x() + std::cos(turn) * start[i].y(), start[i].z());
      EXPECT_LE(now[i].distance(expected), 1e-9) << degrees << " " << i;
    }
    chain_expect_g2(s.curves[0], s.curves[1], "first joint");
    chain_expect_g2(s.curves[1], s.curves[2], "second joint");
  }
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMFuncMoveDrag, OffsetMovesASurfaceByTheSignedDrag) {
  KorAssertionRecorder recorder;
  const double radius = 10.0;
  double fit = 0.0;
  DragSession session(move_sphere_patch(radius, fit));
  session.modifier.attach_dynamic_function(&session.function);
  KorDMFuncMove& f = session.function;
  f.set_general_parameter(chain_move_record(5, 1));
  // The line from far out towards the centre meets the patch at its middle.
  const Kor3dPoint on = move_surface_of(session.object)->position(KorUVPar(0.5, 0.5));
  const Kor3dVector radial = on.vector().normalized();
  f.set_move_dynamic_init(Kor3dLine(on + 20.0 * radial, -1.0 * radial), KorArray<double>(2, 1.0),
                          Kor3dDirection::y_dir(), 1.0, nullptr, 0, 1, session.object, 0, 0.01,
                          KorDMFuncMove::EdgeInfos(), 3, 2);
  KorDMOutput output;
  ASSERT_TRUE(session.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  ASSERT_NE(f.pick_ref(), nullptr);
  const Kor3dPoint picked = f.pick_ref()->get_original_point();
  // Outwards by 0.3, then inwards by 0.2 from the start: the patch lies on the
  // sphere of that radius; the scalar's sign follows the pick's normal.
  const double outward = f.pick_ref()->get_vector() % radial > 0.0 ? 1.0 : -1.0;
  for (double d : {0.3, -0.2}) {
    f.set_move_dynamic_doit(Kor3dLine(picked, Kor3dVector(0, 0, -1)));
    f.set_move_dynamic_doit(picked + d * radial);
    ASSERT_TRUE(session.modifier.apply_dynamic_function_doit(output));
    EXPECT_NEAR(f.offset(), outward * d, 1e-9);
    const KorCgSurface* moved = move_surface_of(session.object);
    const double off_sphere = move_max_over_grid(10, [&](double u, double v) {
      return std::abs(moved->position(KorUVPar(u, v)).vector().length() - radius - d);
    });
    EXPECT_LE(off_sphere, 1e-3 + fit) << d;
  }
  EXPECT_TRUE(session.modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

// A point pick keeps the picked point as its original point, so an offset
// drag moves a plane by exactly the dragged amount along its normal, however
// far above the plane and at whatever slant the pick line starts.
TEST(KorDMFuncMoveDrag, OffsetDragIsMeasuredFromThePickedPointWhereverTheLineStarts) {
  const Kor3dPoint foot(1.7, 1.1, 0.0);  // where every pick line meets the plane z = 0
  for (double height : {0.5, 10.0, 37.0})
    for (const Kor3dVector& direction : {Kor3dVector(0, 0, -1), Kor3dVector(0.3, -0.2, -1.0)}) {
      SCOPED_TRACE(::testing::Message() << "height " << height << " slant " << direction.x());
      KorAssertionRecorder recorder;
      DragSession session(
          move_spline_surface(5, 4, [](double s, double t) { return Kor3dPoint(4.0 * s, 3.0 * t, 0.0); }));
      session.modifier.attach_dynamic_function(&session.function);
      KorDMFuncMove& f = session.function;
      f.set_general_parameter(chain_move_record(5, 1));
      const Kor3dPoint start = foot - (height / -direction.z()) * direction;
      f.set_move_dynamic_init(Kor3dLine(start, direction), KorArray<double>(2, 1.0), Kor3dDirection::y_dir(), 1.0,
                              nullptr, 0, 1, session.object, 0, 0.01, KorDMFuncMove::EdgeInfos(), 3, 2);
      KorDMOutput output;
      ASSERT_TRUE(session.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
      ASSERT_NE(f.pick_ref(), nullptr);
      for (double drag : {-3.0, 1.25}) {
        const Kor3dPoint target = foot + Kor3dVector(0.0, 0.0, drag);
        f.set_move_dynamic_doit(Kor3dLine(target, direction));
        f.set_move_dynamic_doit(target);
        ASSERT_TRUE(session.modifier.apply_dynamic_function_doit(output));
        EXPECT_NEAR(std::fabs(f.offset()), std::fabs(drag), 1e-9) << drag;
        const KorCgSurface* moved = move_surface_of(session.object);
        const double off_plane = move_max_over_grid(
            8, [&](double u, double v) { return std::fabs(moved->position(KorUVPar(u, v)).z() - drag); });
        EXPECT_LT(off_plane, 1e-9) << drag;
      }
      EXPECT_TRUE(session.modifier.apply_dynamic_function_exit());
      EXPECT_TRUE(recorder.empty()) << recorder.count();
    }
}

TEST(KorDMFuncMoveDrag, ExtrapolationLengthensACurveToTheDrag) {
  KorAssertionRecorder recorder;
  DragSession session(move_spline_curve(7, [](double t) { return Kor3dPoint(6.0 * t, 0.0, 0.0); }));
  session.modifier.attach_dynamic_function(&session.function);
  KorDMFuncMove& f = session.function;
  f.set_general_parameter(chain_move_record(4, 1));
  const Kor3dPoint end(6.0, 0.0, 0.0);
  f.set_move_dynamic_init(Kor3dLine(end + Kor3dVector(0, 0, 5), Kor3dVector(0, 0, -1)), KorArray<double>(2, 1.0),
                          Kor3dDirection::y_dir(), 1.0, nullptr, 3, 1, session.object, 0, 0.01,
                          KorDMFuncMove::EdgeInfos(), 3, 2);
  KorDMOutput output;
  ASSERT_TRUE(session.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  ASSERT_NE(f.pick_ref(), nullptr);
  for (double to : {8.0, 7.0}) {
    f.set_move_dynamic_doit(Kor3dLine(end + Kor3dVector(to - 6.0, 0, 5), Kor3dVector(0, 0, -1)));
    ASSERT_TRUE(session.modifier.apply_dynamic_function_doit(output));
    const KorCgCurve* curve = move_curve_of(session.object);
    EXPECT_LE(curve->position(curve->end_param()).distance(Kor3dPoint(to, 0, 0)), 1e-6) << to;
    EXPECT_LE(curve->position(curve->start_param()).distance(Kor3dPoint()), 1e-9) << to;
  }
  EXPECT_TRUE(session.modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

namespace {

// A flat bicubic 4 x 4 patch over [-10, 20]^2 in z = 0: control point (1, 1)
// lies at the origin.
KorCgSplineSurface* refdrag_plane() {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) points.append(Kor3dPoint(-10.0 + 10.0 * i, -10.0 + 10.0 * j, 0.0));
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

KorCgSplineCurve* refdrag_curve() {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(0.6 * i, 1.0 + std::sin(1.3 * i), 2.0 + 0.1 * i));
  return new KorCgSplineCurve(basis, points);
}

}  // namespace

TEST(KorDMFuncMoveDrag, DraggingAReferenceListsTheObjectsItCarriesBeforeIt) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base(), nullptr, nullptr, nullptr);
  KorDMObjectSet objects(&control, 1, 1);
  KorDMObjectSet references(&control, 1, 2);
  KorCgEntity* plane_entity = refdrag_plane();
  KorCgEntity* curve_entity = refdrag_curve();
  auto* plane = new KorDMObject(plane_entity, nullptr);
  auto* curve = new KorDMObject(curve_entity, nullptr);
  ASSERT_TRUE(objects.add_object(curve, false, false));
  ASSERT_TRUE(references.add_object(plane, false, false));
  ASSERT_TRUE(objects.attach_to_modifier(&modifier, 1));
  ASSERT_TRUE(references.attach_to_modifier(&modifier, 2));
  ASSERT_TRUE(modifier.set_parameter_glob_mod(
      KorDMParam::GlobMod(true, 3, false, false, Kor3dDirection::z_dir(), false, false, 50.0, 0.0)));
  modifier.update_glob_mod_relations(false);
  const std::unique_ptr<KorCgCurve> curve0(static_cast<KorCgCurve*>(curve->get_working_entity()->clone()));
  const std::unique_ptr<KorCgSurface> plane0(static_cast<KorCgSurface*>(plane->get_working_entity()->clone()));
  KorDMFuncMove function;
  modifier.attach_dynamic_function(&function);
  // Law 1 with falloff: the picked reference moves whole; references and
  // objects, so that the modeller carries the curve along.
  KorDMParam::Move record = chain_move_record(0, 2, 1);
  record.use_references = true;
  function.set_general_parameter(record);
  const Kor3dPoint picked(0.0, 0.0, 0.0);
  function.set_move_dynamic_init(Kor3dLine(picked + Kor3dVector(0, 0, 10), Kor3dVector(0, 0, -1)),
                                 KorArray<double>(2, 0.5), Kor3dDirection::y_dir(), 1.0, nullptr, 0, 2, plane, 0, 0.01,
                                 KorDMFuncMove::EdgeInfos(), 3, 2);
  KorDMOutput output;
  ASSERT_TRUE(modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  ASSERT_NE(function.pick_ref(), nullptr);
  EXPECT_EQ(function.pick_ref()->get_object(), plane);
  for (const Kor3dVector& drag : {Kor3dVector(0.5, -0.25, 1.0), Kor3dVector(-0.2, 0.4, -0.6)}) {
    function.set_move_dynamic_doit(picked + drag);
    ASSERT_TRUE(modifier.apply_dynamic_function_doit(output));
    // The plane and the curve the modeller carries both move by the drag,
    // sampled on each entity.
    const auto* p = static_cast<const KorCgSurface*>(plane->get_working_entity());
    const auto* c = static_cast<const KorCgCurve*>(curve->get_working_entity());
    double plane_gap = 0.0, curve_gap = 0.0;
    for (int k = 0; k <= 20; ++k) {
      const double t = k / 20.0;
      plane_gap = std::max(plane_gap,
                           p->position(KorUVPar(t, 1.0 - t)).distance(plane0->position(KorUVPar(t, 1.0 - t)) + drag));
      curve_gap = std::max(curve_gap, c->position(t).distance(curve0->position(t) + drag));
    }
    EXPECT_LE(plane_gap, 1e-9);
    EXPECT_LE(curve_gap, 1e-9);
    // The object to modify comes before the reference.
    EXPECT_EQ(output.objects, (KorArray<KorDMObject*>{curve, plane}));
  }
  EXPECT_TRUE(modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}
