// The move function's drag step: the move modes' constraints on the
// displacement, the fixed steps, the scalar with the unwrapped angle, the
// application to the move table (steps never accumulate), the restore of
// surface curves that leave their surface, refused drags and the tangents
// shown at the pick. The strategies are set up by hand so that each
// displacement is checked on the moved geometry itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorBrSurfaceCurve.h"
#include "KorCMCache.h"
#include "KorCgPlane.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMKPMod.h"
#include "KorDMModify.h"
#include "KorDMMove.h"
#include "KorDMMoveKP.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMPickInfo.h"
#include "KorInterval.h"
#include "MoveDragTestSupport.h"
#include "MoveTestSupport.h"

namespace {

// Each test fills a move function's table with strategies, feeds it drags and compares the result
// with samples taken before the first drag. Targets go in directly through doit_imp, or as pick
// lines and points stored by set_move_dynamic_doit and then used by doit. Because the samples are
// taken once, an expected displacement is the whole way from the start, not the way from the last
// step. Two small local strategies replace the real ones where a test needs raw uv shifts or only
// a count of calls. An assertion recorder runs beside the drags: it must stay empty, except where
// a refused drag has to be reported.
constexpr double kDragNaN = std::numeric_limits<double>::quiet_NaN();

// A strategy that shifts the uv control points of a surface curve by the
// displacement's x and y from where they were at the start, whatever the
// surface's range.
class DragUVShift : public KorDMMove {
 public:
  // Reads uv control points 0 and 1 once, at construction, so the strategy must be made while the
  // curve is still in its start position. The object needs a working entity, since the pointer is
  // dereferenced unchecked.
  explicit DragUVShift(KorDMObject* moved) : KorDMMove(moved, no_par()) {
    const KorCgEntity* entity = moved->get_working_entity();
    for (int i = 0; i < 2; ++i) start_.push_back(KorDMCurveKP(i).geometry(*entity));
  }
  // Writes start plus displacement, so calling it twice with the same d gives the same curve. The
  // entity is fetched again on each call and not kept, because putting a curve back may give the
  // object another one. Nothing is clamped: u = 0.7 shifted by 0.5 becomes 1.2, which is how a
  // test drives the curve off its surface.
  void modify(const Kor3dVector& d, double, const KorArray<double>&, KorDMFastOps*, Kor3dLine*) override {
    KorCgEntity* entity = get_object()->get_working_entity();
    for (int i = 0; i < 2; ++i) KorDMCurveKP(i).set_geometry(*entity, start_[i] + Kor3dVector(d.x(), d.y(), 0.0));
  }

 private:
  // Gives the base constructor a null pointer that is an lvalue of static lifetime, so a reference
  // bound to it stays valid as long as the strategy lives. The variable is shared by all instances
  // of this class.
  static KorDMPar*& no_par() {
    static KorDMPar* none = nullptr;
    return none;
  }
  // Start positions in uv, stored as points; modify reads them but does not update them, which
  // keeps steps from adding up.
  std::vector<Kor3dPoint> start_;
};

// A strategy that only counts its steps.
class DragCountingMove : public KorDMMove {
 public:
  // The counter belongs to the caller and must outlive the strategy, which keeps only its address.
  DragCountingMove(KorDMObject* moved, int* steps) : KorDMMove(moved, no_par()), steps_(steps) {}
  // Leaves the geometry alone, so the counter tells exactly how often the move function asked this
  // strategy.
  void modify(const Kor3dVector&, double, const KorArray<double>&, KorDMFastOps*, Kor3dLine*) override { ++*steps_; }

 private:
  static KorDMPar*& no_par() {
    static KorDMPar* none = nullptr;
    return none;
  }
  int* steps_;
};

// Expected position after a turn about the z axis through the origin, counterclockwise for
// positive angles seen from +z; z is kept. For example (1, 0, 2) turned by pi / 2 gives (0, 1, 2).
Kor3dPoint drag_turned(const Kor3dPoint& p, double angle) {
  return Kor3dPoint(std::cos(angle) * p.x() - std::sin(angle) * p.y(),
                    std::sin(angle) * p.x() + std::cos(angle) * p.y(), p.z());
}

}  // namespace

// Runs one drag per case and checks three results that must agree: the stored displacement, the
// scalar and the geometry itself. Modes without a scalar must report 0.
TEST(KorDMFuncMoveDisplace, ModesConstrainTheDragAndGiveTheirScalar) {
  const double r = std::sqrt(0.5);
  Kor3dCoordSys global;
  // Unit axes at 45 degrees. Locking the first one removes the drag's part along it: (3, 4) has
  // 3.5 in both x and y along (r, r), which leaves (-0.5, 0.5).
  Kor3dCoordSys turned(Kor3dPoint(), Kor3dVector(r, r, 0), Kor3dVector(-r, r, 0), Kor3dVector(0, 0, 1));
  // Axes of length 4, 3 and 2 show that a lock depends on an axis's direction and not on its
  // length: with y and z locked, the drag (3, 4, 5) leaves exactly (3, 0, 0).
  Kor3dCoordSys scaled(Kor3dPoint(), Kor3dVector(4, 0, 0), Kor3dVector(0, 3, 0), Kor3dVector(0, 0, 2));
  struct Case {
    const char* name;
    // The class matters in mode 2: class 1 and class 2 both follow the pick vector, but only 2
    // gives a length ratio, while 3 removes the part along the vector instead.
    int mode, kp_class;
    Kor3dCoordSys* frame;
    const char* locks;  // the locked axes: "x", "z", ... ("-" for none)
    Kor3dDirection move_direction;
    Kor3dVector view, pick_vector;
    bool fixed_step;
    double step_length, scale;
    Kor3dVector drag, diff;
    double offset;
  };
  const Kor3dDirection x = Kor3dDirection::x_dir(), z = Kor3dDirection::z_dir();
  const Kor3dVector down(0, 0, -1), up(0, 0, 1), none;
  const Kor3dVector drag(3, 4, 5);
  // Some numbers behind the table: when the view is parallel to the single direction, the drag's y
  // part, 4, replaces its z part, 5, with the sign of the view. The pair's scalar is 3 / 2 = 1.5,
  // the part along the tangent over the pick vector's length, whereas the offset is a true length,
  // 5, although its normal has length 2. A drag of (15, 20, 0) has length 25 and direction (0.6,
  // 0.8), so one step of 10 gives (6, 8, 0); the second step that would fit is not taken.
  const Case cases[] = {
      {"locks without a frame stay free", 0, 1, nullptr, "xyz", z, down, none, false, 0, 1, drag, drag, 0},
      {"locked x of the global frame", 0, 1, &global, "x--", z, down, none, false, 0, 1, drag, Kor3dVector(0, 4, 5), 0},
      {"locked x and z of the global frame", 0, 1, &global, "x-z", z, down, none, false, 0, 1, drag,
       Kor3dVector(0, 4, 0), 0},
      {"locked first axis of a turned frame", 0, 1, &turned, "x--", z, down, none, false, 0, 1, drag,
       Kor3dVector(-0.5, 0.5, 5), 0},
      {"locked axes of a scaled frame", 0, 1, &scaled, "-yz", z, down, none, false, 0, 1, drag, Kor3dVector(3, 0, 0),
       0},
      {"scaled drag", 0, 1, nullptr, "---", z, down, none, false, 0, 0.5, drag, Kor3dVector(1.5, 2, 2.5), 0},
      {"one direction", 1, 1, nullptr, "---", x, down, none, false, 0, 1, drag, Kor3dVector(3, 0, 0), 0},
      {"looking along the direction: measured along y", 1, 1, nullptr, "---", z, up, none, false, 0, 1, drag,
       Kor3dVector(0, 0, 4), 0},
      {"looking against the direction: reversed", 1, 1, nullptr, "---", z, down, none, false, 0, 1, drag,
       Kor3dVector(0, 0, -4), 0},
      {"cell: the normal part removed", 2, 3, nullptr, "---", z, down, Kor3dVector(0, 0, 2), false, 0, 1, drag,
       Kor3dVector(3, 4, 0), 0},
      {"pair: along the tangent with the length ratio", 2, 2, nullptr, "---", z, down, Kor3dVector(2, 0, 0), false, 0,
       1, drag, Kor3dVector(3, 0, 0), 1.5},
      {"pair against the tangent: negative ratio", 2, 2, nullptr, "---", z, down, Kor3dVector(2, 0, 0), false, 0, 1,
       Kor3dVector(-3, 4, 5), Kor3dVector(-3, 0, 0), -1.5},
      {"pair with a zero pick vector: no scalar", 2, 2, nullptr, "---", z, down, none, false, 0, 1, drag, none, 0},
      {"single key point: along the tangent", 2, 1, nullptr, "---", z, down, Kor3dVector(0, 3, 0), false, 0, 1, drag,
       Kor3dVector(0, 4, 0), 0},
      {"along the normal", 3, 1, nullptr, "---", z, down, Kor3dVector(0, 0, 3), false, 0, 1, drag, Kor3dVector(0, 0, 5),
       0},
      {"extrapolation without fixed step is free", 4, 1, nullptr, "---", z, down, Kor3dVector(1, 0, 0), false, 0, 1,
       drag, drag, 0},
      {"extrapolation with fixed step follows the tangent", 4, 1, nullptr, "---", z, down, Kor3dVector(1, 0, 0), true,
       10, 1, Kor3dVector(30, 4, 5), Kor3dVector(10, 0, 0), 0},
      {"fixed step: 9.99 moves nothing", 0, 1, nullptr, "---", z, down, none, true, 10, 1, Kor3dVector(9.99, 0, 0),
       none, 0},
      {"fixed step: 25 moves one step along the drag", 0, 1, nullptr, "---", z, down, none, true, 10, 1,
       Kor3dVector(15, 20, 0), Kor3dVector(6, 8, 0), 0},
      {"offset along the normal", 5, 1, nullptr, "---", z, down, Kor3dVector(0, 0, 2), false, 0, 1, drag,
       Kor3dVector(0, 0, 5), 5},
      {"offset against the normal is negative", 5, 1, nullptr, "---", z, down, Kor3dVector(0, 0, 2), false, 0, 1,
       Kor3dVector(3, 4, -5), Kor3dVector(0, 0, -5), -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    DragSession session(drag_curve());
    DragSettings s;
    s.move_mode = c.mode;
    // A lock is set when its letter occurs anywhere in the string: "-yz" gives false, true, true.
    for (int k = 0; k < 3; ++k) s.locks[k] = std::string(c.locks).find("xyz"[k]) != std::string::npos;
    s.fixed_step = c.fixed_step;
    s.step_length = c.step_length;
    s.move_direction = c.move_direction;
    KorDMPickKP* pick = drag_cp_pick(session.object);
    pick->set_vector(c.pick_vector);
    // Mode 5 moves key points here (the offset strategy has its own test).
    session.start(s, pick, c.view, Kor3dDirection::y_dir(), c.scale, c.frame);
    session.function.set_pick_class(c.kp_class, KorArray<bool>(2, false), KorArray<int>(2, 0));
    // Taken after the start and before the drag, so the gap below measures this drag alone.
    const std::vector<Kor3dPoint> start = drag_samples(session.object);
    // doit_imp takes an absolute target, hence the pick's original point plus the raw drag;
    // constraints and scale are applied inside.
    session.function.doit_imp(pick->get_original_point() + c.drag);
    const Kor3dVector diff = session.function.diff();
    EXPECT_LT((diff - c.diff).length(), 1e-12) << diff.x() << " " << diff.y() << " " << diff.z();
    EXPECT_NEAR(session.function.offset(), c.offset, 1e-12);
    // The object moved by the displacement: every key point has weight 1.
    EXPECT_LT(drag_gap(session.object, start, c.diff), 1e-12);
    EXPECT_TRUE(recorder.empty());
  }
}

// Sends several inputs through one session and compares all of them with the same start samples.
// After (1, 0, 0) and then (0, 2, 0) the curve must stand at (0, 2, 0); adding steps up would give
// (1, 2, 0).
TEST(KorDMFuncMoveDisplace, StepsStartFromTheGeometryAtInitThroughEveryEntryState) {
  KorAssertionRecorder recorder;
  DragSession session(drag_curve());
  KorDMFuncMove& f = session.function;
  KorDMPickKP* pick = drag_cp_pick(session.object);
  const Kor3dPoint picked = pick->get_original_point();
  session.start(DragSettings(), pick);
  const std::vector<Kor3dPoint> start = drag_samples(session.object);
  // Drags by pick line: the pick's position is carried onto the line (the
  // line runs along z, so the drag is the line's offset in x and y).
  const Kor3dVector steps[] = {{1, 0, 0}, {0, 2, 0}, {-0.5, 0.25, 0}};
  for (const Kor3dVector& step : steps) {
    // The line starts 7 above the target and runs down, yet the drag has no z part, because the
    // pick is carried to its nearest place on the line and not to the line's start point.
    f.set_move_dynamic_doit(Kor3dLine(picked + step + Kor3dVector(0, 0, 7), Kor3dVector(0, 0, -1)));
    ASSERT_TRUE(f.doit(false));
    EXPECT_LT(drag_gap(session.object, start, step), 1e-12);
    // Checks one position without the gap helper. Sample 12 has to be the one at parameter 0.5, so
    // this depends on the spacing of drag_samples.
    EXPECT_LT(move_curve_of(session.object)->position(0.5).distance(start[12] + step), 1e-12);
  }
  // A target point, once; the next doit runs from the pick line again.
  f.set_move_dynamic_doit(picked + Kor3dVector(0, 0, 3));
  ASSERT_TRUE(f.doit(false));
  // The point target is used up by this doit: the function is left in entry state 2, one of the
  // states for a drag by line.
  EXPECT_EQ(f.entry_state(), 2);
  EXPECT_LT(drag_gap(session.object, start, Kor3dVector(0, 0, 3)), 1e-12);
  // New ratios re-apply the stored displacement.
  f.set_move_dynamic_doit(KorArray<double>(2, 1.0));
  ASSERT_TRUE(f.doit(false));
  EXPECT_LT(drag_gap(session.object, start, Kor3dVector(0, 0, 3)), 1e-12);
  // A static move by line to a target.
  const Kor3dPoint target = picked + Kor3dVector(-2, 1, 1);
  // The static input is given before init and again after it, so that the doit below runs from it
  // and not from the dynamic entry set in between.
  f.set_move_static(Kor3dLine(picked, Kor3dVector(0, 0, -1)), KorArray<double>(2, 1.0), nullptr, target, 1, 1,
                    session.object, 1, 0.1, KorDMFuncMove::EdgeInfos(), 3, 2);
  f.set_move_dynamic_init();
  bool reinit = false, references = false;
  ASSERT_TRUE(f.init(reinit, references));
  f.set_move_static(Kor3dLine(picked, Kor3dVector(0, 0, -1)), KorArray<double>(2, 1.0), nullptr, target, 1, 1,
                    session.object, 1, 0.1, KorDMFuncMove::EdgeInfos(), 3, 2);
  ASSERT_TRUE(f.doit(false));
  // The distance still counts from the first start samples: the (0, 0, 3) left by the earlier drag
  // must not remain in the result.
  EXPECT_LT(drag_gap(session.object, start, target - picked), 1e-12);
  EXPECT_TRUE(recorder.empty());
}

// Targets lie on the circle through the pick, at known angles from it. An arc tangent alone only
// knows angles within half a turn, so the function has to choose the turn that lies nearest to its
// last angle.
TEST(KorDMFuncMoveDisplace, RotationAngleIsUnwrappedAcrossTurnsAndQuantised) {
  KorAssertionRecorder recorder;
  DragSession session(drag_curve());
  KorDMFuncMove& f = session.function;
  DragSettings s;
  s.move_mode = 6;
  KorDMPickKP* pick = drag_cp_pick(session.object);
  const Kor3dPoint picked = pick->get_original_point();
  session.start(s, pick);
  // Set after the start and before the first drag: it makes the pick the zero direction, and the
  // last angle begins at 0.
  f.set_rotation_frame(picked);
  EXPECT_EQ(f.last_angle(), 0.0);
  const std::vector<Kor3dPoint> start = drag_samples(session.object);
  const double picked_angle = std::atan2(picked.y(), picked.x());
  const double radius = std::hypot(picked.x(), picked.y());
  // Up past half a turn and on over two full turns, then back below zero.
  std::vector<double> degrees;
  // Neighbouring angles must differ by less than 180 degrees, or the turn would be ambiguous; here
  // they differ by 40 going up and by at most 50 coming down to -200. Going from 180 to 220, the
  // raw angle is -140, and adding 360 gives 220, the value close to the last one.
  for (int d = 20; d <= 740; d += 40) degrees.push_back(d);
  for (int d = 700; d >= -230; d -= 50) degrees.push_back(d);
  for (double d : degrees) {
    const double angle = d * std::numbers::pi / 180.0;
    // The height 9 differs from the pick's on purpose of the check: only the angle about the axis
    // may count, and the turned curve keeps its z.
    const Kor3dPoint target(radius * std::cos(picked_angle + angle), radius * std::sin(picked_angle + angle), 9.0);
    f.doit_imp(target);
    // Stops the test at the first wrong angle, since later angles are unwrapped from it and would
    // fail as well.
    ASSERT_NEAR(f.offset(), angle, 1e-12) << d;
    EXPECT_NEAR(f.last_angle(), angle, 1e-12) << d;
    // The curve turned about the z axis through the origin by that angle.
    const std::vector<Kor3dPoint> now = drag_samples(session.object);
    for (std::size_t k = 0; k < now.size(); k += 6) EXPECT_LT(now[k].distance(drag_turned(start[k], angle)), 1e-9) << d;
  }
  EXPECT_TRUE(recorder.empty());

  // Fixed steps of 0.5: below a step nothing turns, beyond it exactly one
  // step with the drag's sign.
  DragSession stepped(drag_curve());
  s.fixed_step = true;
  s.step_angle = 0.5;
  KorDMPickKP* second = drag_cp_pick(stepped.object);
  stepped.start(s, second);
  stepped.function.set_rotation_frame(second->get_original_point());
  // 2.0 would hold four steps of 0.5 but gives one, and -0.49 stays just below a step. The largest
  // jump, from 2.0 to -0.49, is still less than pi, so unwrapping does not disturb the signs.
  const struct { double angle, offset; } quantised[] = {{0.3, 0.0}, {0.7, 0.5}, {2.0, 0.5}, {-0.49, 0.0}, {-0.7, -0.5}};
  for (const auto& q : quantised) {
    // The second session has the same curve and the same pick, so the polar angle and radius
    // computed from the first pick hold here too.
    const double a = picked_angle + q.angle;
    stepped.function.doit_imp(Kor3dPoint(radius * std::cos(a), radius * std::sin(a), 0.0));
    EXPECT_NEAR(stepped.function.offset(), q.offset, 1e-15) << q.angle;
  }
  EXPECT_TRUE(recorder.empty());
}

// Spoils one input per case and expects a single report, with geometry, stored displacement and
// last angle all left as they were.
TEST(KorDMFuncMoveDisplace, UnusableDragsMoveNothing) {
  struct Case {
    const char* name;
    double target_x, scale, step_length, step_angle;
    int mode;
    bool fixed_step;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"target not finite", kDragNaN, 1.0, 0.0, 0.0, 0, false},
      {"target infinite", inf, 1.0, 0.0, 0.0, 0, false},
      {"scale not finite", 1.0, kDragNaN, 0.0, 0.0, 0, false},
      {"step length not finite", 1.0, 1.0, kDragNaN, 0.0, 0, true},
      {"negative step length", 20.0, 1.0, -10.0, 0.0, 0, true},
      {"step angle not finite", 1.0, 1.0, 0.0, kDragNaN, 6, true},
      {"rotation with a target not finite", kDragNaN, 1.0, 0.0, 0.0, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    DragSession session(drag_curve());
    DragSettings s;
    s.move_mode = c.mode;
    s.fixed_step = c.fixed_step;
    s.step_length = c.step_length;
    s.step_angle = c.step_angle;
    KorDMPickKP* pick = drag_cp_pick(session.object);
    const Kor3dPoint picked = pick->get_original_point();
    session.start(s, pick, Kor3dVector(0, 0, -1), Kor3dDirection::y_dir(), c.scale);
    session.function.set_rotation_frame(picked);
    const std::vector<Kor3dPoint> start = drag_samples(session.object);
    // The extra 1.0 in y keeps the drag from being zero, so an unmoved curve shows a refusal and
    // not a drag that had nowhere to go.
    session.function.doit_imp(Kor3dPoint(c.target_x, picked.y() + 1.0, picked.z()));
    EXPECT_EQ(recorder.stems_and_lines(), (std::vector<std::pair<std::string, int>>{{"kordmfuncmove", 1487}}));
    // The bound is far tighter than the 1e-12 used for real moves, because the curve should not
    // have been written at all.
    EXPECT_LT(drag_gap(session.object, start, Kor3dVector()), 1e-15);
    EXPECT_EQ(session.function.diff(), Kor3dVector());
    EXPECT_EQ(session.function.last_angle(), 0.0);
  }
  // A pick line that is not finite gives no drag position either, nor does a
  // drag without a pick.
  KorAssertionRecorder recorder;
  // With neither a pick nor a move table, the function must report and return before it uses
  // either.
  KorDMFuncMove unpicked;
  unpicked.doit_imp(Kor3dPoint(1, 2, 3));
  EXPECT_TRUE(recorder.contains("kordmfuncmove", 1487));
  EXPECT_EQ(unpicked.diff(), Kor3dVector());
  // Without this, the report from the drag without a pick would satisfy the check on the pick line
  // below.
  recorder.clear();
  DragSession session(drag_curve());
  session.start(DragSettings(), drag_cp_pick(session.object));
  const std::vector<Kor3dPoint> start = drag_samples(session.object);
  session.function.set_move_dynamic_doit(Kor3dLine(Kor3dPoint(kDragNaN, 0, 0), Kor3dVector(0, 0, 1)));
  // A refused drag is not a failure of doit: it returns true, and only the recorder shows that
  // nothing was moved.
  EXPECT_TRUE(session.function.doit(false));
  EXPECT_TRUE(recorder.contains("kordmfuncmove", 1487));
  EXPECT_LT(drag_gap(session.object, start, Kor3dVector()), 1e-15);
}

// Drags a uv curve first within its plane's range and then beyond it, and expects the second drag
// to fall back to the result of the first one, without a report.
TEST(KorDMFuncMoveDisplace, SurfaceCurveLeavingItsSurfaceIsPutBack) {
  KorAssertionRecorder recorder;
  // Bounds the plane to [0, 1] in u and v; an edge is needed for the curve to be able to leave.
  const KorInterval unit(0.0, 1.0);
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &unit, &unit);
  DragSession session(new KorBrBezSurfaceCurve(&plane, KorArray<KorUVPar>{KorUVPar(0.2, 0.3), KorUVPar(0.7, 0.6)}));
  KorDMObject* curve = session.object;
  session.function.set_general_parameter(drag_record(DragSettings()));
  session.function.pick_ref() = drag_cp_pick(curve, 0);
  // The strategy records its start points here, before the first drag: (0.2, 0.3) and (0.7, 0.6).
  session.install(new DragUVShift(curve));
  const auto* sc = KorBrSurfaceCurve::cast(curve->get_working_entity());
  ASSERT_NE(sc, nullptr);
  const Kor3dPoint picked = session.function.pick_ref()->get_original_point();
  // Inside: the curve follows.
  session.function.doit_imp(picked + Kor3dVector(0.1, 0.2, 0));
  // The ends follow the drag's x and y as uv: 0.2 + 0.1 = 0.3 and 0.3 + 0.2 = 0.5; the other end
  // goes to (0.8, 0.8).
  EXPECT_LT(sc->uv(0.0).distance(KorUVPar(0.3, 0.5)), 1e-12);
  EXPECT_LT(sc->uv(1.0).distance(KorUVPar(0.8, 0.8)), 1e-12);
  // Beyond u = 1: the curve of the last step comes back in the same doit.
  session.function.doit_imp(picked + Kor3dVector(0.5, 0.0, 0));
  // Cast again, because putting the curve back may have replaced the working entity and the old
  // pointer might then dangle.
  sc = KorBrSurfaceCurve::cast(curve->get_working_entity());
  ASSERT_NE(sc, nullptr);
  // Only the far end left, with u = 0.7 + 0.5 = 1.2, while this end would have been at 0.7; the
  // whole curve goes back all the same. It returns to the last good step, (0.3, 0.5), and not to
  // the start, (0.2, 0.3).
  EXPECT_LT(sc->uv(0.0).distance(KorUVPar(0.3, 0.5)), 1e-12);
  EXPECT_LT(sc->uv(1.0).distance(KorUVPar(0.8, 0.8)), 1e-12);
  EXPECT_TRUE(recorder.empty());
}

// Compares the shown tangents with central differences of the geometry. Their length is the
// diagonal of the bounding box, so it says nothing about the speed of the parametrisation.
TEST(KorDMFuncMoveDisplace, ExitShowsTheTangentsAtThePick) {
  KorAssertionRecorder recorder;
  // A curve with the ratio law in its direction: one tangent of the box's length.
  {
    DragSession session(drag_curve());
    DragSettings s;
    s.laws = KorArray<int>(2, 8);
    KorDMPickPT* pick = new KorDMPickPT(session.object, new KorDMCurvePar(0.25), Kor3dPoint());
    // The pick is built with an empty point; its real position comes from evaluating its own
    // parameter on the object.
    pick->set_original_point(pick->geometry(false));
    session.start(s, pick);
    session.function.set_pick_class(2, KorArray<bool>(2, true), KorArray<int>(2, 8));
    // The tangents are shown after a drag by line (entry states 0 to 2).
    session.function.set_move_dynamic_doit(Kor3dLine(Kor3dPoint(), Kor3dVector(0, 0, 1)));
    ASSERT_TRUE(session.function.exit());
    const KorArray<Kor3dVector>& tangents = session.function.pick_tangents();
    // Two laws are set, but a curve has one direction and so shows one tangent.
    ASSERT_EQ(tangents.size(), 1u);
    const KorCgCurve* curve = move_curve_of(session.object);
    // Only the direction of this short chord is used, so it need not be divided by the parameter
    // step.
    const Kor3dVector chord = curve->position(0.25 + 1e-6) - curve->position(0.25 - 1e-6);
    const double x = curve->bbox().diagonal().length();
    EXPECT_NEAR(tangents[0].length(), x, 1e-9);
    EXPECT_LT(tangents[0].normalized().angle(chord), 1e-6);
  }
  // A surface: the ratio law in v only shows the v direction; other laws
  // show nothing, and the earlier tangents are gone.
  const struct {
    int law_u, law_v;
    bool u, v;
  } cases[] = {{8, 8, true, true}, {0, 8, false, true}, {3, 3, false, false}};
  for (const auto& c : cases) {
    DragSession session(move_spline_surface(
        5, 6, [](double s, double t) { return Kor3dPoint(3.0 * s, 2.0 * t + 0.3 * s * s, std::sin(s + t)); }));
    DragSettings s;
    KorDMPickPT* pick = new KorDMPickPT(session.object, new KorDMSurfacePar(KorUVPar(0.4, 0.7)), Kor3dPoint());
    pick->set_original_point(pick->geometry(false));
    session.start(s, pick);
    // A leftover from an earlier display; in the case with law 3 in both directions the array must
    // end up empty, so exit has to clear it even when it adds nothing.
    session.function.pick_tangents().append(Kor3dVector(1, 1, 1));
    KorArray<int> laws;
    laws.append(c.law_u);
    laws.append(c.law_v);
    session.function.set_pick_class(3, KorArray<bool>(2, true), laws);
    session.function.set_move_dynamic_doit(Kor3dLine(Kor3dPoint(), Kor3dVector(0, 0, 1)));
    session.function.exit();
    const KorArray<Kor3dVector>& tangents = session.function.pick_tangents();
    ASSERT_EQ(tangents.size(), (c.u ? 1u : 0u) + (c.v ? 1u : 0u));
    const KorCgSurface* surface = move_surface_of(session.object);
    const double x = surface->bbox().diagonal().length();
    const Kor3dVector du = surface->position(KorUVPar(0.4 + 1e-6, 0.7)) - surface->position(KorUVPar(0.4 - 1e-6, 0.7));
    const Kor3dVector dv = surface->position(KorUVPar(0.4, 0.7 + 1e-6)) - surface->position(KorUVPar(0.4, 0.7 - 1e-6));
    // The u tangent comes first when both are shown; with only v shown, k stays 0 and the v
    // tangent is the first entry.
    std::size_t k = 0;
    if (c.u) {
      EXPECT_NEAR(tangents[k].length(), x, 1e-9);
      EXPECT_LT(tangents[k++].normalized().angle(du), 1e-6);
    }
    if (c.v) {
      EXPECT_NEAR(tangents[k].length(), x, 1e-9);
      EXPECT_LT(tangents[k].normalized().angle(dv), 1e-6);
    }
  }
  EXPECT_TRUE(recorder.empty());
}

// Puts four entries in one table: a strategy, a null pointer, an empty reference pointer and
// another strategy. The middle two must be passed over without a report, and the last one as soon
// as its object has ended.
TEST(KorDMFuncMoveDisplace, EntriesWithoutStrategyAndEndedObjectsAreSkipped) {
  KorAssertionRecorder recorder;
  KorCMCache cache;
  ASSERT_TRUE(cache.open_step(1));
  std::vector<KorDMObject*> objects;
  for (int k = 0; k < 4; ++k) {
    KorCgEntity* entity = drag_curve();
    // The objects are created within an open cache step, so that ending one later is recorded by
    // the cache.
    objects.push_back(new KorDMObject(entity, &cache));
  }
  ASSERT_TRUE(cache.close_step());
  int steps[2] = {0, 0};
  KorDMFuncMove f;
  // The pick's original point is the origin, so the target itself is the displacement, which the
  // check of diff below relies on.
  f.pick_ref() = new KorDMPickPT(objects[0], nullptr, Kor3dPoint());
  f.modified_infos() = new KorDMFuncMove::MoveTable;
  f.modified_infos()->enter(objects[0], new KorRCPtr<KorDMMove>(new DragCountingMove(objects[0], &steps[0])));
  f.modified_infos()->enter(objects[1], nullptr);
  f.modified_infos()->enter(objects[2], new KorRCPtr<KorDMMove>());
  f.modified_infos()->enter(objects[3], new KorRCPtr<KorDMMove>(new DragCountingMove(objects[3], &steps[1])));
  f.doit_imp(Kor3dPoint(1, 2, 3));
  EXPECT_EQ(steps[0], 1);
  EXPECT_EQ(steps[1], 1);
  // The last object ends (deleted under the cache): its strategy is no longer asked.
  ASSERT_TRUE(cache.open_step(2));
  objects[3]->delete_object(true);
  // The rest of the test means something only if the object has really ended, hence the assert.
  ASSERT_FALSE(objects[3]->is_valid());
  f.doit_imp(Kor3dPoint(2, 2, 3));
  ASSERT_TRUE(cache.close_step());
  // The first strategy is asked again and the ended one is not, so one dead entry does not stop
  // the others.
  EXPECT_EQ(steps[0], 2);
  EXPECT_EQ(steps[1], 1);
  EXPECT_EQ(f.diff(), Kor3dVector(2, 2, 3));
  ASSERT_TRUE(cache.open_step(3));
  // Removes the three objects that are still valid, in a step of their own; objects[3] is left out
  // because it has already ended.
  for (KorDMObject* object : {objects[0], objects[1], objects[2]}) object->delete_object(false);
  ASSERT_TRUE(cache.close_step());
  EXPECT_TRUE(recorder.empty());
}
