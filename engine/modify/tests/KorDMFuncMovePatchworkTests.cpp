// Drags of the move function on generated patchworks connected G2: every
// step is measured independently (shared edges: gap, normal angle, normal
// curvature; every piece: no turned or collapsed normal), and undo of the
// whole drag restores every surface bit for bit. A failure prints its seed.
// MOVE_PATCHWORK_INSTANCES sets the instances per class and runs the whole
// ranges (pieces of 4 x 4 to 16 x 16 poles, drags of 5 to 20 steps); by
// default one instance per class of pieces up to 7 x 7 and drags of up to 6
// steps keeps the sanitizer run short. The figures of every class are printed.
// MOVE_PATCHWORK_SEED_OFFSET shifts every generated drag's seed (instances no
// run has seen before); the offset goes with the seed into a failure's trace.
// MOVE_PATCHWORK_STEPS gives every drag whose steps are drawn that many.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <numbers>

#include "KorAssertionRecorder.h"
#include "KorDMGeometry.h"
#include "KorDMKPMod.h"
#include "KorDMMoveKP.h"
#include "KorDMUtils.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrtBSpline.h"
#include "MovePatchworkTestSupport.h"

namespace {

// How near the picked point ends every step to where the drag puts it, in
// shares of the piece's size: the move puts it there and the readjustment
// keeps the picked surface, so it is off by rounding (and, for a point of
// the surface, by the parameter the pick found) only.
constexpr double kPickedPointHeld = 1e-9;

// Worst figures of one class over its instances and steps.
struct ClassFigures {
  int instances = 0, steps = 0, cut_back = 0, within = 0, folds = 0;
  int stalled = 0;        // steps of which nothing was taken
  double followed = 0.0;  // the sum of the steps' fractions taken
  EdgeFigures worst;
  double least_orientation = 1.0;
  // How far the picked point lies from where the drag puts it, in shares of
  // the step asked and of the piece's size, over the steps it was measured at.
  double drift = 0.0, offset = 0.0;
  int measured = 0;
  int fallbacks = 0;  // drags whose continued falloff gave way
  int rests = 0;      // steps whose rest the own laws took from a continued falloff
  // The most control points the pieces held together after a step.
  std::size_t most_points = 0;
  // Of the steps cut back, those whose whole step folds the picked piece by
  // itself (its own laws, no neighbour), and those whose share taken does;
  // and of the others, those whose whole step folds the piece under the
  // field the drag planned for it (widened to its seams, or continued
  // across them), no neighbour moving.
  int alone_folds = 0, alone_folds_taken = 0, field_folds = 0;
  // Drags that left a piece they did not pick turned over against its state
  // at the drag's start somewhere (each step's turn within the fold check's
  // bound), and the least scalar product of such normals over the class; of
  // those drags, the ones whose picked piece has turned over nowhere (a
  // neighbour that follows a seam the drag turned over turns with it).
  int turned_from_start = 0, turned_alone_from_start = 0;
  double least_from_start = 1.0;
  // One step's worst seam figures and least normal turn.
  void take(const EdgeFigures& f, double orientation) {
    worst.gap = std::max(worst.gap, f.gap);
    worst.angle = std::max(worst.angle, f.angle);
    worst.ratio = std::max(worst.ratio, f.ratio);
    least_orientation = std::min(least_orientation, orientation);
  }
  // One step's share of what was asked.
  void take_share(double share) {
    ++steps;
    if (share < 1.0) ++cut_back;
    if (share == 0.0) ++stalled;
    followed += share;
  }
  // One step's seams held to the tolerances given, and taken into the figures.
  void expect_within(const EdgeFigures& f, double orientation, double gap_tol, double angle_tol, double ratio_tol) {
    EXPECT_LE(f.gap, gap_tol);
    EXPECT_LE(f.angle, angle_tol);
    EXPECT_LE(f.ratio, ratio_tol);
    take(f, orientation);
    if (f.gap <= gap_tol && f.angle <= angle_tol && f.ratio <= ratio_tol) ++within;
  }
  void print(const char* name) const {
    std::printf(
        "%-46s instances %3d steps %4d within tolerance %4d cut back %3d (none taken %3d, mean share taken %.2f) folds "
        "%3d | gap %.2e angle %.2e curvature %.3f least normal turn cos %.3f picked point off by %.2e of a step, "
        "%.2e of the piece (%d steps measured) | cut-back %d (the picked piece alone folds %d, at the share taken "
        "%d; under its planned field only %d) | turned over against the start %d (least cos %.3f; the picked piece "
        "not %d)\n",
        name, instances, steps, within, cut_back, stalled, steps ? followed / steps : 1.0, folds, worst.gap,
        worst.angle, worst.ratio, least_orientation, drift, offset, measured, cut_back, alone_folds, alone_folds_taken,
        field_folds, turned_from_start, least_from_start, turned_alone_from_start);
  }
};

int patch_instances() {
  const char* text = std::getenv("MOVE_PATCHWORK_INSTANCES");
  return text ? std::max(0, std::atoi(text)) : 0;
}

// The shift of every generated drag's seed, 0 unless MOVE_PATCHWORK_SEED_OFFSET says.
std::uint64_t patch_seed_offset() {
  const char* text = std::getenv("MOVE_PATCHWORK_SEED_OFFSET");
  return text ? std::strtoull(text, nullptr, 10) : 0u;
}

// MOVE_PATCHWORK_FIRST starts each class at that instance (to run one drag
// of a class again: its instance index, with MOVE_PATCHWORK_INSTANCES one more).
int patch_first_instance() {
  const char* text = std::getenv("MOVE_PATCHWORK_FIRST");
  return text ? std::max(0, std::atoi(text)) : 0;
}

// MOVE_PATCHWORK_STEPS gives every generated drag that many steps (longer
// drags than the drawn ones: a designer may drag on and on).
int patch_steps() {
  const char* text = std::getenv("MOVE_PATCHWORK_STEPS");
  return text ? std::max(0, std::atoi(text)) : 0;
}

// MOVE_PATCHWORK_VERBOSE prints every generated drag with a step cut back,
// with its seed and the shares its steps took.
bool patch_verbose() {
  return std::getenv("MOVE_PATCHWORK_VERBOSE") != nullptr;
}

// MOVE_PATCHWORK_CLASS runs only the classes whose name contains it.
bool patch_class_wanted(const std::string& name) {
  const char* text = std::getenv("MOVE_PATCHWORK_CLASS");
  return !text || name.find(text) != std::string::npos;
}

// One drag on one generated patchwork: pick kind 2 (control point) or 1
// (surface point), at `place` 0 next to an inner edge, 1 next to an inner
// corner, 2 in the middle of the most surrounded piece.
void patch_drag(std::uint32_t seed, int grid, int pick_kind, int place, bool full, ClassFigures& figures) {
  std::mt19937 rng(seed * 7919u + 13u);
  const int degree = std::uniform_int_distribution<int>(3, 5)(rng);
  const int n = std::uniform_int_distribution<int>(std::max(4, degree + 1), full ? 16 : 7)(rng);
  KorAssertionRecorder recorder;
  PatchworkSession s(patchwork_spec(seed, grid, grid, n, degree));
  SCOPED_TRACE(s.spec.describe() + " pick kind " + std::to_string(pick_kind) + " place " + std::to_string(place));
  const std::vector<Kor3dPoint> before = s.control_points();
  const int k = grid == 3 ? s.piece(1, 1) : 0;
  // Towards the inner edge at u-max (the side shared in both grids).
  const int ci = place == 2 ? n / 2 : n - 2, cj = place == 1 ? n - 2 : n / 2;
  const double fu = place == 2 ? 0.5 : 0.93, fv = place == 1 ? 0.93 : 0.5;
  const Kor3dPoint at = pick_kind == 2 ? s.surface(k)->control_point(ci, cj) : s.surface(k)->position(KorUVPar(fu, fv));
  ASSERT_TRUE(s.cache.open_step(2));
  ASSERT_TRUE(s.start(k, at, pick_kind));
  // The falloff goes on into the neighbours the readjustment draws in.
  EXPECT_FALSE(s.function.continued_neighbours().empty());
  ++figures.instances;
  std::vector<Kor3dVector> normals = patch_normals(s);
  const int steps = std::uniform_int_distribution<int>(5, full ? 20 : 6)(rng);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  Kor3dPoint target = at;
  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Up to a tenth of the piece's size per step.
    Kor3dVector drag(any(rng), any(rng), any(rng));
    drag = drag.normalized() * (0.1 * std::fabs(any(rng)));
    target = target + drag;
    s.function.set_move_dynamic_doit(target);
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    figures.take_share(s.function.last_step_fraction());
    const EdgeFigures f = patch_worst_edges(s);
    const std::vector<Kor3dVector> now = patch_normals(s);
    const double orientation = patch_least_orientation(now, normals);
    normals = now;
    // No fold, ever: no normal turned over or collapsed, none turned against its neighbour's.
    EXPECT_GT(orientation, 0.0);
    EXPECT_LT(f.angle, 0.5 * std::numbers::pi);
    // Every shared edge keeps the tolerances.
    figures.expect_within(f, orientation, kPatchDistance, kPatchAngle, kPatchRatio);
  }
  // Undo of the whole drag restores every surface bit for bit.
  end_drag_and_expect_undo(s, before);
}

}  // namespace

TEST(KorDMFuncMovePatchwork, DragsKeepEverySharedEdgeNeverFoldAndUndoRestoresEverySurface) {
  const int asked = patch_instances();
  const bool full = asked > 0;
  const int instances = full ? asked : 1;
  SCOPED_TRACE("MOVE_PATCHWORK_SEED_OFFSET " + std::to_string(patch_seed_offset()));
  const char* places[] = {"edge", "corner", "middle"};
  for (int grid : {2, 3})
    for (int pick_kind : {2, 1})
      for (int place = 0; place < 3; ++place) {
        const std::string name = std::to_string(grid) + "x" + std::to_string(grid) + " " +
                                 (pick_kind == 2 ? "control point" : "surface point") + " next to " + places[place];
        if (!patch_class_wanted(name)) continue;
        ClassFigures figures;
        for (int i = 0; i < instances; ++i)
          patch_drag(static_cast<std::uint32_t>(1000 * grid + 100 * pick_kind + 10 * place + i + patch_seed_offset()),
                     grid, pick_kind, place, full, figures);
        figures.print(name.c_str());
      }
}

// The drag that folded a neighbour: a 2 x 2 patchwork of 12 x 12 bicubic
// pieces, a control point next to the inner corner lifted by 0.03 per step.
// The falloff goes on into the three neighbours at the corner, flat across
// the shared edges next to the pick: every step is taken whole, and every
// shared edge keeps the tolerances.
TEST(KorDMFuncMovePatchwork, ADragNextToTheInnerCornerKeepsTheEdgesWithWholeSteps) {
  KorAssertionRecorder recorder;
  PatchworkSession s(patchwork_spec(1, 2, 2, 12, 3));
  SCOPED_TRACE(s.spec.describe());
  const Kor3dPoint at = s.surface(0)->control_point(10, 10);
  ASSERT_TRUE(s.cache.open_step(2));
  ASSERT_TRUE(s.start(0, at));
  EXPECT_EQ(s.function.continued_neighbours().size(), 3u);
  std::vector<Kor3dVector> normals = patch_normals(s);
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    s.function.set_move_dynamic_doit(at + Kor3dVector(0, 0, 0.03 * step));
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    EXPECT_EQ(s.function.last_step_fraction(), 1.0);
    EXPECT_NEAR(s.surface(0)->control_point(10, 10).z() - at.z(), 0.03 * step, 1e-12);
    const EdgeFigures f = patch_worst_edges(s);
    EXPECT_LE(f.gap, kPatchDistance);
    EXPECT_LE(f.angle, kPatchAngle);
    EXPECT_LE(f.ratio, kPatchRatio);
    const std::vector<Kor3dVector> now = patch_normals(s);
    EXPECT_GT(patch_least_orientation(now, normals), 0.0);
    normals = now;
  }
  EXPECT_EQ(s.function.cut_back_steps(), 0);
  EXPECT_EQ(s.function.falloff_fallbacks(), 0);
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  ASSERT_TRUE(s.cache.close_step());
}

// A drag that folds the picked piece itself: the control point next to the
// inner corner pulled across the piece towards its free sides, further per
// step than the falloff's slope there allows (the piece would turn over
// between the pick and its free sides). Every such step is cut back to the
// largest part that does not fold (reported), and the drag goes on from
// there.
TEST(KorDMFuncMovePatchwork, AStepThatWouldFoldIsCutBackAndReported) {
  for (std::uint32_t seed : {1u, 2u}) {
    // The steps cut back, checked on the picked piece by itself after the drag.
    std::vector<PickedAloneStep> cut;
    {
      KorAssertionRecorder recorder;
      PatchworkSession s(patchwork_spec(seed, 2, 2, 12, 3));
      SCOPED_TRACE(s.spec.describe());
      const Kor3dPoint at = s.surface(0)->control_point(10, 10);
      ASSERT_TRUE(s.cache.open_step(2));
      ASSERT_TRUE(s.start(0, at));
      std::vector<Kor3dVector> normals = patch_normals(s);
      double pulled = 0.0;
      for (int step = 1; step <= 2; ++step) {
        SCOPED_TRACE(step);
        PickedAloneStep taken(*s.surface(0), s.surface(0)->control_point(10, 10), 2, 1.0);
        const Kor3dPoint target = at + Kor3dVector(-0.6 * step, -0.6 * step, 0);
        s.function.set_move_dynamic_doit(target);
        ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
        if (s.function.last_step_fraction() < 1.0) {
          taken.asked = target - taken.picked;
          taken.share = s.function.last_step_fraction();
          cut.push_back(std::move(taken));
        }
        const EdgeFigures f = patch_worst_edges(s);
        const std::vector<Kor3dVector> now = patch_normals(s);
        EXPECT_GT(patch_least_orientation(now, normals), 0.0);
        EXPECT_LT(f.angle, 0.5 * std::numbers::pi);
        normals = now;
        // The picked control point is where the accepted part of the drag put it.
        const double x = at.x() - s.surface(0)->control_point(10, 10).x();
        EXPECT_GE(x, pulled - 1e-12);
        EXPECT_LE(x, 0.6 * step + 1e-9);
        pulled = x;
      }
      EXPECT_GE(s.function.cut_back_steps(), 1);
      EXPECT_EQ(recorder.count_of("kordmfuncmove", 3301), static_cast<std::size_t>(s.function.cut_back_steps()));
      EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
      ASSERT_TRUE(s.cache.close_step());
    }
    // Each step cut back would have folded the picked piece by itself: the
    // piece's own fold, not the neighbours', held it back.
    for (const PickedAloneStep& step : cut) {
      const PickedAloneFigures alone = step.check();
      EXPECT_TRUE(alone.folds_whole()) << "seed " << seed << " cos " << alone.whole.least_orientation;
      EXPECT_LT(alone.holds, 1.0);
    }
  }
}

// The check of a step cut back: the picked piece by itself, moved by the
// step with its own laws, folds or does not. A control point next to a
// corner of a piece of 12 x 12 poles pulled across the piece towards its
// free sides turns the piece over between the pick and those sides (from
// some part of the step on, which then holds no more); lifted by 0.4 (a
// ninth of the piece from its side) it turns the normals between the pick
// and that side by more than a right angle, as the drags' fold check counts
// a fold; lifted a little, or pulled a little, it does not. The largest
// part that holds is found to a 64th: it holds, a 64th more folds.
TEST(KorDMFuncMovePatchwork, ThePickedPieceByItselfFoldsUnderAStepAcrossItAndNotUnderALift) {
  struct Case {
    Kor3dVector asked;
    bool folds;
  };
  const Case cases[] = {
      {Kor3dVector(-0.6, -0.6, 0.0), true},     {Kor3dVector(-1.2, -0.4, 0.1), true},
      {Kor3dVector(0.0, 0.0, 0.1), false},      {Kor3dVector(-0.04, -0.04, 0.0), false},
      {Kor3dVector(0.03, -0.05, -0.08), false}, {Kor3dVector(0.0, 0.0, 0.4), true},
  };
  for (std::uint32_t seed : {1u, 2u, 5u}) {
    const PatchworkSpec spec = patchwork_spec(seed, 2, 2, 12, 3);
    const std::vector<KorCgSplineSurface*> pieces = make_patchwork(spec);
    const std::unique_ptr<KorCgSplineSurface> piece(pieces[0]);
    for (std::size_t k = 1; k < pieces.size(); ++k) delete pieces[k];
    const Kor3dPoint at = piece->control_point(10, 10);
    for (const Case& c : cases) {
      SCOPED_TRACE(spec.describe() + " step " + std::to_string(c.asked.x()) + " " + std::to_string(c.asked.y()) + " " +
                   std::to_string(c.asked.z()));
      const PickedAloneFigures alone = patch_picked_alone(*piece, at, 2, c.asked, 0.5, 1.0);
      ASSERT_TRUE(alone.made);
      // The picked control point went where the whole step puts it.
      EXPECT_LE(alone.off, 1e-12);
      EXPECT_EQ(alone.folds_whole(), c.folds)
          << "cos " << alone.whole.least_orientation << " area " << alone.whole.least_area << " at "
          << alone.whole.where.u() << " " << alone.whole.where.v() << " holds " << alone.holds;
      if (!c.folds) {
        EXPECT_FALSE(alone.folds_taken());
        EXPECT_EQ(alone.holds, 1.0);
        continue;
      }
      EXPECT_LT(alone.holds, 1.0);
      // The largest part that holds does not fold the piece, a 64th more does.
      EXPECT_FALSE(patch_picked_alone(*piece, at, 2, c.asked, alone.holds, 1.0).folds_taken());
      EXPECT_TRUE(patch_picked_alone(*piece, at, 2, c.asked, alone.holds + 1.0 / 64.0, 1.0).folds_taken());
    }
    // The check moves a copy: the piece stays as it was.
    EXPECT_TRUE(piece->control_point(10, 10) == at);
  }
}

// Pieces whose sides coincide but which the topology does not join promise
// nothing across them: a drag next to such a side opens a kink freely, with
// no step cut back.
TEST(KorDMFuncMovePatchwork, PiecesTheTopologyDoesNotJoinAreNotHeldTogether) {
  for (std::uint32_t seed : {3u, 4u}) {
    KorAssertionRecorder recorder;
    PatchworkSession s(patchwork_spec(seed, 2, 2, 8, 3), false);
    SCOPED_TRACE(s.spec.describe());
    const Kor3dPoint at = s.surface(0)->control_point(6, 3);
    ASSERT_TRUE(s.cache.open_step(2));
    ASSERT_TRUE(s.start(0, at));
    for (int step = 1; step <= 3; ++step) {
      SCOPED_TRACE(step);
      s.function.set_move_dynamic_doit(at + Kor3dVector(0, 0, 0.02 * step));
      ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
      EXPECT_NEAR(s.surface(0)->control_point(6, 3).z(), at.z() + 0.02 * step, 1e-9);
    }
    // The kink the drag opened is there, and no step was held back for it.
    EXPECT_GT(patch_worst_edges(s).angle, 10 * kPatchAngle);
    EXPECT_EQ(s.function.cut_back_steps(), 0);
    EXPECT_EQ(recorder.count_of("kordmfuncmove", 3301), 0u);
    EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
    ASSERT_TRUE(s.cache.close_step());
  }
}

namespace {

// Worst figures of the displacement field of one class of drags.
struct FieldFigures {
  int instances = 0, steps = 0, continued = 0, fell_back = 0;
  double ridge = 0.0, least_reach = 1.0;
  void print(const char* name) const {
    std::printf(
        "%-34s instances %3d (continued %3d, fell back %3d) steps %4d | worst ridge %.3f least share at the first "
        "edge %.3f\n",
        name, instances, continued, fell_back, steps, ridge, least_reach);
  }
};

// A control-point drag next to an inner edge (place 0), an inner corner (1)
// or in the middle (2) of a piece of a generated patchwork (n x n poles, n
// from 7, degree 3 to 5; the pick clear of the three rows along each side
// that a match up to curvature sets): after every step the
// displacement since the start, measured from the surfaces' own evaluation
// along the drag, is followed on rays from the pick across the shared edges
// into the neighbours (towards the edge, the corner and the diagonal; from
// the middle every way): it decays from the pick without rising again or
// turning against the drag, and the shared edge the ray meets first moves
// with the drag.
void field_drag(std::uint32_t seed, int grid, int place, bool full, FieldFigures& figures) {
  std::mt19937 rng(seed * 104729u + 7u);
  const int degree = std::uniform_int_distribution<int>(3, 5)(rng);
  const int n = std::uniform_int_distribution<int>(std::max(7, degree + 2), full ? 16 : 9)(rng);
  KorAssertionRecorder recorder;
  PatchworkSession s(patchwork_spec(seed, grid, grid, n, degree));
  SCOPED_TRACE(s.spec.describe() + " place " + std::to_string(place));
  const int k = grid == 3 ? s.piece(1, 1) : 0;
  // Next to an edge or a corner: the fourth row from it, the first one clear
  // of the rows a match up to curvature sets along the edge.
  const int ci = place == 2 ? n / 2 : n - 4, cj = place == 1 ? n - 4 : n / 2;
  const Kor3dPoint at = s.surface(k)->control_point(ci, cj);
  const auto start = patch_copies(s);
  ASSERT_TRUE(s.start(k, at));
  ++figures.instances;
  // An inner pick next to drawn-in neighbours continues its falloff into them.
  if (s.function.continued_neighbours().empty()) ADD_FAILURE() << "the falloff ends at the picked piece";
  // The rays in the plane: towards the shared edge at u-max, and from a
  // corner pick also towards v-max and the corner; from the middle every way.
  std::vector<std::pair<double, double>> rays = {{1.0, 0.0}};
  if (place == 1) rays.insert(rays.end(), {{0.0, 1.0}, {1.0, 1.0}});
  if (place == 2) rays.insert(rays.end(), {{0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}});
  const int steps = std::uniform_int_distribution<int>(2, full ? 8 : 3)(rng);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  Kor3dPoint target = at;
  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Up to a tenth of the piece's size per step, mostly off the surface.
    Kor3dVector drag(0.3 * any(rng), 0.3 * any(rng), any(rng) > -0.6 ? 1.0 : -1.0);
    drag = drag.normalized() * (0.02 + 0.08 * std::fabs(any(rng)));
    target = target + drag;
    s.function.set_move_dynamic_doit(target);
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    ++figures.steps;
    if (s.function.last_step_fraction() < 1.0) continue;  // a cut-back step ends short of the target
    const bool continued = !s.function.continued_neighbours().empty();
    const Kor3dVector e = (target - at).normalized();
    for (const auto& [dx, dy] : rays) {
      SCOPED_TRACE("ray " + std::to_string(dx) + " " + std::to_string(dy));
      const ProfileFigures f = patch_profile(s, start, at.x(), at.y(), dx, dy, e);
      // The field decays from the pick without a ridge: it rises again or
      // turns against the drag by at most a quarter of the pick's share (the
      // residual the readjustment leaves, mostly at a neighbour's far free
      // corner); a profile that does not move along the drag at the pick
      // counts as a ridge.
      EXPECT_LE(f.ridge, 0.25);
      // The edge next to the pick moves with it (a middle pick reaches its
      // edges with less), unless the drag fell back to the picked piece's
      // own laws.
      if (place != 2 && continued) {
        EXPECT_GE(f.reach, 0.2);
      }
      figures.ridge = std::max(figures.ridge, f.ridge);
      if (continued) figures.least_reach = std::min(figures.least_reach, f.reach);
    }
  }
  // A drag falls back to the picked piece's own laws at most once, and then
  // ends without continued neighbours.
  EXPECT_LE(s.function.falloff_fallbacks(), 1);
  EXPECT_EQ(s.function.continued_neighbours().empty(), s.function.falloff_fallbacks() == 1);
  figures.fell_back += s.function.falloff_fallbacks();
  if (!s.function.continued_neighbours().empty()) ++figures.continued;
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
}

}  // namespace

TEST(KorDMFuncMovePatchwork, TheFalloffOfADragContinuesAcrossSharedEdgesWithoutARidge) {
  const int asked = patch_instances();
  const bool full = asked > 0;
  const int instances = full ? asked : 2;
  SCOPED_TRACE("MOVE_PATCHWORK_SEED_OFFSET " + std::to_string(patch_seed_offset()));
  const char* places[] = {"edge", "corner", "middle"};
  for (int grid : {2, 3})
    for (int place = 0; place < 3; ++place) {
      const std::string name = std::to_string(grid) + "x" + std::to_string(grid) + " field next to " + places[place];
      if (!patch_class_wanted(name)) continue;
      FieldFigures figures;
      for (int i = 0; i < instances; ++i)
        field_drag(static_cast<std::uint32_t>(5000 + 1000 * grid + 100 * place + i + patch_seed_offset()), grid, place,
                   full, figures);
      figures.print(name.c_str());
    }
}

namespace {

// The pick of a drag on a generated patchwork: piece k at uv (control point
// kind 2: the pole nearest to uv, clear of the piece's outer rows).
struct GeneratedPick {
  int piece = 0;
  KorUVPar uv;
  KorUVPar unit;  // uv over the piece's parameter ranges taken to [0, 1]
};

// The generators of the generated drags by `grid`: a grid of `grid` x
// `grid` pieces, (0) a star of `valence` pieces round an inner point, (-1) a
// T junction (two pieces over one long piece, their shared side ending
// inside its upper side), (-2) `valence` pieces (2 or 3) filling a half turn
// round a point of the outer boundary. Numbered for the seeds (grids of 2
// and 3 by their size, T junctions 4, half turns 5, grids of 4 and 5 by
// their size and 2) and named for the classes.
KorCgTestPatchwork generated_patchwork(std::uint64_t seed, int grid, int valence,
                                       const KorCgTestPatchworkOptions& options = {}) {
  return grid == -1   ? KorCgTest_make_t_patchwork(seed)
         : grid == -2 ? KorCgTest_make_star_patchwork(seed, valence, true)
         : grid == 0  ? KorCgTest_make_star_patchwork(seed, valence, false)
                      : KorCgTest_make_grid_patchwork(seed, grid, options);
}
int generator_number(int grid) {
  return grid >= 4 ? grid + 2 : grid >= 0 ? grid : 3 - grid;
}
std::string generator_name(int grid) {
  return grid > 0     ? std::to_string(grid) + "x" + std::to_string(grid)
         : grid == 0  ? std::string("star")
         : grid == -1 ? std::string("T junction")
                      : std::string("boundary star");
}

// The middle of a free side (place 3: no seam runs along it), the corner
// where two free sides meet (place 4: an outer corner of the patchwork) or
// the corner where a seam ends on a free side (place 5: the free end of a
// seam) of the piece with the most seams that has one (of the `n` pieces),
// in [0, 1] over the piece's ranges; false where no piece has one. Sides
// are numbered as the generator's (0 v-min, 1 u-max, 2 v-max, 3 u-min),
// corner k lying between sides k and k + 1.
bool generated_outer_pick(const KorCgTestPatchwork& w, int n, int place, int& piece, KorUVPar& unit) {
  std::vector<std::array<bool, 4>> free(static_cast<std::size_t>(n));
  for (auto& sides : free) sides.fill(true);
  for (const KorCgTestSeam& seam : w.seams)
    for (const KorCgTestSide& side : {seam.first, seam.second}) free[side.piece][side.side] = false;
  for (const KorCgTestSide& side : w.plane_sides) free[side.piece][side.side] = false;
  const KorUVPar side_uv[4] = {{0.5, 0.0}, {1.0, 0.5}, {0.5, 1.0}, {0.0, 0.5}};
  const KorUVPar corner_uv[4] = {{1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}, {0.0, 0.0}};
  int most = -1;
  for (int k = 0; k < n; ++k) {
    const auto& f = free[static_cast<std::size_t>(k)];
    const int shared = static_cast<int>(std::count(f.begin(), f.end(), false));
    for (int side = 0; side < 4; ++side) {
      const bool next = f[static_cast<std::size_t>((side + 1) % 4)];
      const bool fits = place == 3 ? f[side] : place == 4 ? f[side] && next : f[side] != next;
      if (!fits || shared <= most) continue;
      most = shared;
      piece = k;
      unit = place == 3 ? side_uv[side] : corner_uv[side];
    }
  }
  return most >= 0;
}

// The row of n control points a pick at `unit` (of [0, 1]) drags, never
// one on a side.
int patch_pick_row(double unit, int n) {
  return std::clamp(static_cast<int>(std::lround(unit * (n - 1))), 1, n - 2);
}

// The control points of every piece of the session together.
std::size_t patch_control_points(const PatchworkSession& s) {
  std::size_t points = 0;
  for (int k = 0; k < static_cast<int>(s.pieces.size()); ++k)
    points += s.surface(k)->n_control_points_u() * s.surface(k)->n_control_points_v();
  return points;
}

// Next to an inner edge (place 0), an inner corner (1) or in the middle (2)
// of the most surrounded piece: the grid's middle piece (its u-max side and
// its (u-max, v-max) corner), a star's first piece (a side it shares, the
// star's inner point); next to a free side (3), an outer corner (4) or a
// seam's free end (5) as generated_outer_pick finds them.
GeneratedPick generated_pick(const PatchworkSession& s, bool star, int place) {
  GeneratedPick pick;
  pick.piece =
      star ? 0 : s.piece(s.spec.rows / 2 - (s.spec.rows == 2 ? 1 : 0), s.spec.cols / 2 - (s.spec.cols == 2 ? 1 : 0));
  const auto inward = [](double t) { return t <= 0.0 ? 0.07 : t >= 1.0 ? 0.93 : t; };
  KorUVPar uv(0.5, 0.5);
  if (place >= 3) {
    EXPECT_TRUE(generated_outer_pick(s.generated, static_cast<int>(s.pieces.size()), place, pick.piece, uv))
        << "no piece with a free side";
  }
  const KorUVPar lo = s.surface(pick.piece)->uv_min(), hi = s.surface(pick.piece)->uv_max();
  const auto unit = [&](const KorUVPar& at) {
    return KorUVPar((at.u() - lo.u()) / (hi.u() - lo.u()), (at.v() - lo.v()) / (hi.v() - lo.v()));
  };
  if (place == 0) {
    int side = 1;
    if (star)
      for (const KorCgTestSeam& seam : s.generated.seams) {
        if (seam.first.piece == pick.piece) side = seam.first.side;
        if (seam.second.piece == pick.piece) side = seam.second.side;
      }
    else
      side = KorCgTest_turned_side(s.generated, pick.piece, side);
    uv = unit(KorCgTest_side_uv(*s.surface(pick.piece), side, 0.5));
  } else if (place == 1) {
    uv = KorCgTest_turned_uv(s.generated, pick.piece, KorUVPar(1.0, 1.0));
    if (star)
      for (const KorCgTestCorner& corner : s.generated.corners)
        for (const KorCgTestCorner::Member& member : corner.members)
          if (member.piece == pick.piece && corner.members.size() > 2) uv = unit(member.uv);
  }
  pick.unit = KorUVPar(inward(uv.u()), inward(uv.v()));
  pick.uv = KorUVPar(lo.u() + (hi.u() - lo.u()) * pick.unit.u(), lo.v() + (hi.v() - lo.v()) * pick.unit.v());
  return pick;
}

// The share of a drag's displacement by which the pick moves the picked
// point: a control point picked moves by the whole displacement; a point of
// a surface moves by the value at its parameter of the weights its pick
// gives the surface's control points (the laws of both directions at the
// pick, by the types the drag picks with: their product, a spline over the
// surface's bases, is below 1 inside the range).
double patch_pick_moves_by(const KorCgSplineSurface& surface, const KorUVPar& uv, int pick_kind,
                           const PatchworkLaws& laws = {}) {
  if (pick_kind == 2) return 1.0;
  const std::unique_ptr<KorSbQrtBSpline> bu(base_u(&surface)), bv(base_v(&surface));
  if (!bu || !bv) return 1.0;
  const std::unique_ptr<KorSbQrt1Spline> lu(law(*bu, uv.u(), laws.type[0])), lv(law(*bv, uv.v(), laws.type[1]));
  double a = 1.0, b = 1.0;
  if (!lu || !lv || !lu->evaluate(uv.u(), 0, &a) || !lv->evaluate(uv.v(), 0, &b)) ADD_FAILURE() << "no law at the pick";
  return a * b;
}

// One drag on one patchwork of the topology's generator (jittered pieces,
// each with its own degrees and knots) as generated_patchwork makes it, a
// half turn of two or three pieces as `valence` is even or odd; a star's, T
// junction's or half turn's first piece is picked. The same checks
// as the drags above, from the generator's seam measurement, and a dense
// fold check of every piece against its state before the step.
// `poles` above `poles_degree` gives every piece of a grid the same basis of
// that many poles and that degree in both directions (fine pieces).
// The steps cut back go to `cut` (to be checked on the picked piece by
// itself once the drag's session has gone). `reoriented` turns the pieces'
// parameters and mirrors some of them (KorCgTest_turn_pieces): neighbours
// meet side to side in any way, some with their normals facing apart.
// `placed` moves the patchwork anywhere, scaled and steeper
// (KorCgTest_place_patchwork). `any_law` picks by a law drawn for each
// direction, its falloff on or off. `steady` drags every step in the
// direction of the first one (a designer pulling one way gets much further
// than a random walk: up to twice a piece's size in 20 steps).
void generated_drag_steps(std::uint64_t seed, int grid, int valence, int pick_kind, int place, bool full,
                          ClassFigures& figures, int fixed_steps, int poles, int poles_degree,
                          std::vector<PickedAloneStep>& cut, bool reoriented, bool placed, bool any_law,
                          int seam_samples, bool tangent_only, bool steady) {
  std::mt19937 rng(static_cast<std::uint32_t>(seed * 7919u + 29u));
  KorAssertionRecorder recorder;
  KorCgTestPatchworkOptions options;
  options.max_degree = full ? 5 : 4;
  options.poles = poles;
  options.poles_degree = poles_degree;
  const bool star = grid <= 0;
  KorCgTestPatchwork made = generated_patchwork(seed, grid, grid == -2 ? 2 + valence % 2 : valence, options);
  if (reoriented) KorCgTest_turn_pieces(made, seed * 31u + 7u, true, true);
  // A placed patchwork lies anywhere at a scale from a hundredth to a
  // hundred, its heights up to four times steeper; the topology's tolerances
  // stay as they are.
  double scale = 0.0;
  if (placed) {
    KorCgTestRandom draw(seed * 131u + 17u);
    scale = std::pow(10.0, draw.uniform(-2.0, 2.0));
    KorCgTest_place_patchwork(made, seed * 131u + 19u, scale, 3.0, draw.uniform(1.0, 4.0));
  }
  PatchworkSession s(std::move(made), std::max(grid, 1), std::max(grid, 1), tangent_only ? 1 : 2);
  if (placed) s.pick_tolerance *= scale;
  // Any law a designer may pick by: a power law (1, a move of the whole
  // piece, to 7) or the ratio law (8) in each direction, its falloff on three
  // times in four. (Drawn apart: the patchwork and the drag stay those of
  // the plain class.)
  if (any_law) {
    KorCgTestRandom draw(seed * 137u + 23u);
    for (int dir = 0; dir < 2; ++dir) {
      s.laws.type[dir] = draw.integer(1, 8);
      s.laws.falloff[dir] = draw.chance(0.75);
    }
  }
  SCOPED_TRACE(s.generated.text + " pick kind " + std::to_string(pick_kind) + " place " + std::to_string(place) +
               " laws " + std::to_string(s.laws.type[0]) + (s.laws.falloff[0] ? "" : " (no falloff)") + ", " +
               std::to_string(s.laws.type[1]) + (s.laws.falloff[1] ? "" : " (no falloff)"));
  const std::vector<Kor3dPoint> before = s.control_points();
  const GeneratedPick pick = generated_pick(s, star, place);
  const KorCgSplineSurface& picked = *s.surface(pick.piece);
  const int nu = picked.n_control_points_u(), nv = picked.n_control_points_v();
  const int ci = patch_pick_row(pick.unit.u(), nu);
  const int cj = patch_pick_row(pick.unit.v(), nv);
  const Kor3dPoint at = pick_kind == 2 ? picked.control_point(ci, cj) : picked.position(pick.uv);
  // The start of the drag may cut the pieces finer but keeps every shape.
  const auto shapes_before = patch_copies(s);
  ASSERT_TRUE(s.cache.open_step(2));
  // (Viewed from the patchwork's top, or along the picked point's normal where it is placed.)
  Kor3dVector towards(0, 0, -1);
  if (placed) {
    Kor3dPoint p;
    Kor3dVector su, sv;
    picked.evaluate(pick.uv, &p, &su, &sv);
    towards = (su * sv).normalized() * -1.0;
  }
  ASSERT_TRUE(s.start(pick.piece, at, pick_kind, towards));
  EXPECT_LE(patch_shape_moved(s, shapes_before), 1e-9 * s.generated.size) << "the start changed a piece's shape";
  ++figures.instances;
  std::vector<Kor3dVector> normals;
  patch_fold_figures(s, normals);
  const std::vector<Kor3dVector> start_normals = normals;
  double from_start = 1.0, own_from_start = 1.0;
  const int drawn = std::uniform_int_distribution<int>(full ? 5 : 2, full ? 20 : 3)(rng);
  const int steps = fixed_steps > 0 ? fixed_steps : patch_steps() > 0 ? patch_steps() : drawn;
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  Kor3dPoint target = at;
  Kor3dVector accepted;  // the displacement the drag has taken so far
  const double moves_by = patch_pick_moves_by(picked, pick.uv, pick_kind, s.laws);
  bool known = true;
  // The picked point: the picked control point (while the net keeps its
  // size) or the picked point of the surface.
  auto picked_point = [&](bool& known) {
    const KorCgSplineSurface& now = *s.surface(pick.piece);
    known = known && (pick_kind == 1 || (static_cast<int>(now.n_control_points_u()) == nu &&
                                         static_cast<int>(now.n_control_points_v()) == nv));
    return pick_kind == 2 ? (known ? now.control_point(ci, cj) : at) : now.position(pick.uv);
  };
  Kor3dVector way;  // the direction of a steady drag
  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    Kor3dVector drag(any(rng), any(rng), any(rng));
    if (steady && step == 1) way = drag;
    if (steady) drag = way;
    drag = drag.normalized() * (0.1 * s.generated.size * std::fabs(any(rng)));
    target = target + drag;
    // The picked piece and point as the step finds them (kept for a step cut back).
    const KorCgSplineSurface& picked_now = *s.surface(pick.piece);
    PickedAloneStep taken(picked_now, pick_kind == 2 ? at + accepted : picked_now.position(pick.uv), pick_kind,
                          s.generated.size);
    s.function.set_move_dynamic_doit(target);
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    const double share = s.function.last_step_fraction();
    figures.take_share(share);
    // The step takes its share of the way from the displacement taken so
    // far to the one asked, and the picked point moves by the pick's share
    // of that displacement from where it was picked.
    const Kor3dVector asked = (target - at) - accepted;
    if (share < 1.0) {
      taken.asked = asked;
      taken.share = share;
      taken.step = step;
      taken.uv = pick.uv;
      taken.field = patch_planned_field(s, pick.piece);
      taken.laws = s.laws;
      cut.push_back(std::move(taken));
    }
    accepted = accepted + asked * share;
    const Kor3dPoint now = picked_point(known);
    if (known) {
      const double off = now.distance(at + accepted * moves_by);
      figures.drift = std::max(figures.drift, off / asked.length());
      figures.offset = std::max(figures.offset, off / s.generated.size);
      ++figures.measured;
      EXPECT_LE(off, kPickedPointHeld * s.generated.size)
          << "picked point off by " << off << " (the drag's step " << asked.length() << ")";
    }
    const EdgeFigures f = patch_worst_seams(s, seam_samples);
    const FoldFigures fold = patch_fold_figures(s, normals, 97, &start_normals, pick.piece);
    from_start = std::min(from_start, fold.least_from_start);
    own_from_start = std::min(own_from_start, fold.least_own_from_start);
    // No fold, ever: no normal turned over or collapsed on any piece, none
    // turned against its neighbour's across a seam.
    EXPECT_GT(fold.least_orientation, 0.0) << "piece " << fold.piece << " at " << fold.where.u() << " "
                                           << fold.where.v() << " (picked " << pick.piece << ")";
    EXPECT_GT(fold.least_area, 1e-6);
    EXPECT_LT(f.angle, 0.5 * std::numbers::pi);
    if (patch_folded(fold)) ++figures.folds;
    // Every seam keeps the tolerances (those the topology holds it to).
    figures.expect_within(f, fold.least_orientation, kPatchDistance, kPatchAngle,
                          tangent_only ? std::numeric_limits<double>::infinity() : kPatchRatio);
    figures.most_points = std::max(figures.most_points, patch_control_points(s));
  }
  figures.fallbacks += s.function.falloff_fallbacks();
  figures.rests += s.function.falloff_rests();
  if (from_start <= 0.0) ++figures.turned_from_start;
  if (from_start <= 0.0 && own_from_start > 0.0) ++figures.turned_alone_from_start;
  figures.least_from_start = std::min(figures.least_from_start, from_start);
  if (from_start <= 0.0 && patch_verbose())
    std::printf(
        "drag seed %llu turned a piece it did not pick over against its start (cos %.3f; the picked piece "
        "%.3f)\n",
        static_cast<unsigned long long>(seed), from_start, own_from_start);
  end_drag_and_expect_undo(s, before);
}

// A generated drag (see generated_drag_steps), and every step it cut back
// checked on the picked piece by itself: did the step asked fold that piece
// with its own laws, no neighbour following (then cutting back was all the
// drag could do), or would the piece have taken it (the network did not
// follow)? MOVE_PATCHWORK_VERBOSE prints each drag with a step cut back:
// its seed, and the share each such step took with what the piece by
// itself does (where the whole step folds it, and the largest part it takes).
void generated_drag(std::uint64_t seed, int grid, int valence, int pick_kind, int place, bool full,
                    ClassFigures& figures, int fixed_steps = 0, int poles = 0, int poles_degree = 3,
                    bool reoriented = false, bool placed = false, bool any_law = false, int seam_samples = 51,
                    bool tangent_only = false, bool steady = false) {
  std::vector<PickedAloneStep> cut;
  const int steps_before = figures.steps;
  generated_drag_steps(seed, grid, valence, pick_kind, place, full, figures, fixed_steps, poles, poles_degree, cut,
                       reoriented, placed, any_law, seam_samples, tangent_only, steady);
  std::string shares;
  for (const PickedAloneStep& step : cut) {
    SCOPED_TRACE("step " + std::to_string(step.step) + " cut back, the picked piece by itself");
    const PickedAloneFigures alone = step.check();
    EXPECT_TRUE(alone.made) << "the picked piece by itself was not picked";
    EXPECT_LE(alone.off, kPickedPointHeld * step.size) << "the piece by itself picked another point";
    // A point of the surface moves by the share its pick gives it.
    if (step.pick_kind == 1) {
      EXPECT_LE((alone.moved - step.asked * patch_pick_moves_by(*step.before, step.uv, 1, step.laws)).length(),
                kPickedPointHeld * step.size)
          << "the piece by itself picked another point";
    }
    figures.alone_folds += alone.folds_whole() ? 1 : 0;
    figures.alone_folds_taken += alone.folds_taken() ? 1 : 0;
    const PickedAloneFigures field = step.check_field();
    const bool field_folds = !alone.folds_whole() && field.folds_whole();
    figures.field_folds += field_folds ? 1 : 0;
    char text[256];
    if (alone.folds_whole())
      std::snprintf(text, sizeof text, " (alone folds: cos %.3f area %.1e at %.3f %.3f, holds %.3f%s)",
                    alone.whole.least_orientation, alone.whole.least_area, alone.whole.where.u(), alone.whole.where.v(),
                    alone.holds, alone.folds_taken() ? ", folds at the share taken" : "");
    else if (field_folds)
      std::snprintf(text, sizeof text,
                    " (alone takes it whole: cos %.3f; its planned field folds it: cos %.3f area %.1e at %.3f %.3f, "
                    "holds %.3f)",
                    alone.whole.least_orientation, field.whole.least_orientation, field.whole.least_area,
                    field.whole.where.u(), field.whole.where.v(), field.holds);
    else
      std::snprintf(text, sizeof text, " (alone takes it whole: cos %.3f area %.1e%s)", alone.whole.least_orientation,
                    alone.whole.least_area, field.made ? ", so does its planned field" : "");
    shares += " step " + std::to_string(step.step) + " " + std::to_string(step.share) + text;
  }
  if (!cut.empty() && patch_verbose())
    std::printf("drag seed %llu grid %d valence %d pick kind %d place %d steps %d cut back:%s\n",
                static_cast<unsigned long long>(seed), grid, valence, pick_kind, place, figures.steps - steps_before,
                shares.c_str());
}

}  // namespace

// Generated drags whose steps cut back are checked on the picked piece by
// itself. A control point next to a shared side of a generated star of
// five, pulled 16 steps: the last step turns the picked piece's normals
// over along its side v = 0 (at u about 0.74) with the piece's own laws and
// no neighbour at all, from about 0.63 of the step on (the drag takes 0.75
// of it, where its continued falloff still holds): every step the drag cuts
// back is that piece's own fold. A control point next to the middle
// piece's shared side of a generated 3 x 3 grid, 13 steps: the piece by
// itself takes every step whole (its normals turn by about 5 degrees at
// most), and so does the field the drag planned for it, so a step cut back
// there is the network's failure to follow, not the designer's fold. A
// control point next to the free end of a 2 x 2 grid's seam, one row from
// the free side: its pick alone moves the piece's row along the seam not at
// all, but in the patchwork the range widens to that seam, and the field
// the drag planned moves that row with the pick. Steps 3 and 4 drag it
// towards the free side; under that field the strip between the two rows
// turns over next to the seam's end (by itself, no neighbour moving) beyond
// about half of each step, and the drag takes 0.56 and 0.44 of them.
TEST(KorDMFuncMovePatchwork, AStepCutBackIsToldFromAFoldOfThePickedPieceByItself) {
  enum class Cause { network, own_laws, planned_field };
  struct Row {
    std::uint64_t seed;
    int grid, valence, place;
    Cause cause;
  };
  for (const Row& row : {Row{8249060, 0, 5, 0, Cause::own_laws}, Row{22360, 3, 6, 0, Cause::network},
                         Row{50013315, 2, 6, 5, Cause::planned_field}}) {
    SCOPED_TRACE("seed " + std::to_string(row.seed));
    ClassFigures figures;
    generated_drag(row.seed, row.grid, row.valence, 2, row.place, true, figures);
    EXPECT_EQ(figures.folds, 0);
    // Whether the last steps are cut back at all hangs on the last digits of
    // the solves (the sanitizer build takes 8249060 whole): what is cut back
    // is told right. AStepThatWouldFoldIsCutBackAndReported cuts back its own
    // folds in every build.
    if (row.cause == Cause::own_laws) {
      EXPECT_EQ(figures.alone_folds, figures.cut_back);
    }
    if (row.cause == Cause::network) {
      EXPECT_EQ(figures.alone_folds + figures.field_folds, 0);
    }
    // (Step 4 of the third drag nearly folds the piece under its own laws:
    // in the sanitizer build it does.)
    if (row.cause == Cause::planned_field) {
      EXPECT_GT(figures.field_folds, 0);
      EXPECT_EQ(figures.alone_folds + figures.field_folds, figures.cut_back);
    }
  }
}

// The check of a step on the picked piece by itself picks the picked
// control point or surface point even where the piece's net and surface lie
// across the usual pick line in front of that point (its last row folded
// back over it, as a long drag can turn a piece over).
TEST(KorDMFuncMovePatchwork, ThePickedPieceByItselfIsPickedWhereItLiesOverThePickedPoint) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 6; ++i) points.append(i < 5 ? Kor3dPoint(i, j, 0.0) : Kor3dPoint(0.5, j, 1.0));
  const KorCgSplineSurface piece(basis, basis, points, nullptr, true);
  ASSERT_EQ(piece.n_control_points_u(), 6u);
  const Kor3dVector asked(0.0, 0.0, 0.2);
  for (int kind : {2, 1}) {
    SCOPED_TRACE("pick kind " + std::to_string(kind));
    const KorUVPar uv(0.3, 0.5);
    const Kor3dPoint picked = kind == 2 ? piece.control_point(1, 2) : piece.position(uv);
    {
      // The usual line, from above, picks another point of this piece.
      KorCgTestPatchwork one;
      one.pieces.push_back(dynamic_cast<KorCgSplineSurface*>(piece.clone()));
      one.size = 5.0;
      PatchworkSession s(std::move(one), 1, 1);
      ASSERT_TRUE(s.cache.open_step(2));
      ASSERT_TRUE(s.start(0, picked, kind));
      ASSERT_NE(s.function.pick_ref(), nullptr);
      EXPECT_GT(s.function.pick_ref()->get_original_point().distance(picked), 1e-3);
      EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
      EXPECT_TRUE(s.cache.close_step());
    }
    const PickedAloneFigures alone = patch_picked_alone(piece, picked, kind, asked, 1.0, 5.0, &uv);
    ASSERT_TRUE(alone.made);
    if (kind == 2) {
      EXPECT_LE(alone.off, 1e-9 * 5.0) << "the piece by itself picked another control point";
    } else {
      EXPECT_LE((alone.moved - asked * patch_pick_moves_by(piece, uv, 1)).length(), 1e-9 * 5.0)
          << "the piece by itself picked another point";
    }
  }
}

// The outer places of the generated drags lie where their names say, told
// from the pieces' geometry alone (not from the generator's list of seams):
// the middle of a free side and an outer corner touch no other piece; at the
// free end of a seam the corner touches another piece, and of its two sides
// one runs along another piece and the other along none.
TEST(KorDMFuncMovePatchwork, TheOuterPlacesOfTheGeneratedDragsLieWhereTheirNamesSay) {
  for (bool reoriented : {false, true})
    for (int grid : {2, 3, 0, -1, -2})
      for (std::uint64_t i = 0; i < 6; ++i) {
        const std::uint64_t seed = 71000u + 100u * static_cast<unsigned>(generator_number(grid)) + i;
        KorCgTestPatchwork w =
            generated_patchwork(seed, grid, grid == -2 ? 2 + static_cast<int>(i % 2) : 3 + static_cast<int>(i % 4));
        if (reoriented) KorCgTest_turn_pieces(w, seed * 31u + 7u, true, true);
        const std::vector<std::unique_ptr<KorCgSplineSurface>> owned(w.pieces.begin(), w.pieces.end());
        SCOPED_TRACE(w.text);
        const int n = static_cast<int>(w.pieces.size());
        // The distance from p to the sides of every piece but `own`, sampled
        // finely (a point of a seam lies within a ten-thousandth or so).
        const auto to_others = [&](int own, const Kor3dPoint& p) {
          double least = HUGE_VAL;
          for (int k = 0; k < n; ++k) {
            if (k == own) continue;
            const KorCgSurface& other = *w.pieces[static_cast<std::size_t>(k)];
            for (int side = 0; side < 4; ++side)
              for (int t = 0; t <= 4000; ++t)
                least = std::min(least, other.position(KorCgTest_side_uv(other, side, t / 4000.0)).distance(p));
          }
          return least;
        };
        const double near = 1e-3 * w.size, far = 0.05 * w.size;
        for (int place : {3, 4, 5}) {
          SCOPED_TRACE("place " + std::to_string(place));
          int piece = -1;
          KorUVPar unit;
          ASSERT_TRUE(generated_outer_pick(w, n, place, piece, unit));
          const KorCgSurface& s = *w.pieces[static_cast<std::size_t>(piece)];
          const KorUVPar lo = s.uv_min(), hi = s.uv_max();
          const auto at = [&](double u, double v) {
            return s.position(KorUVPar(lo.u() + (hi.u() - lo.u()) * u, lo.v() + (hi.v() - lo.v()) * v));
          };
          const double here = to_others(piece, at(unit.u(), unit.v()));
          if (place == 3) {
            EXPECT_GT(here, far) << "the middle of the side touches another piece";
            continue;
          }
          // The middles of the two sides that meet at the corner.
          const double side_u = to_others(piece, at(unit.u(), 0.5)), side_v = to_others(piece, at(0.5, unit.v()));
          if (place == 4) {
            EXPECT_GT(here, far) << "the corner touches another piece";
            EXPECT_GT(std::min(side_u, side_v), far) << "a side at the corner runs along another piece";
          } else {
            EXPECT_LT(here, near) << "the corner touches no other piece";
            EXPECT_LT(std::min(side_u, side_v), near) << "no side at the corner runs along another piece";
            EXPECT_GT(std::max(side_u, side_v), far) << "both sides at the corner run along other pieces";
          }
        }
      }
}

// The same drags on the patchworks of the topology's generator: jittered
// grids of 2 x 2 to 5 x 5 pieces and stars of 3 to 6 pieces around an inner
// point, every piece with its own degrees and knots, so the bases of two
// neighbours do not match along their shared side. (On every grid a pick
// next to an edge, a corner or the middle takes an inner piece; on grids of
// 4 x 4 and more, one whose corners all join four pieces.)
TEST(KorDMFuncMovePatchwork, DragsOnGeneratedPatchworksKeepEverySeamNeverFoldAndUndo) {
  const int asked = patch_instances();
  const bool full = asked > 0;
  const int instances = full ? asked : 1;
  SCOPED_TRACE("MOVE_PATCHWORK_SEED_OFFSET " + std::to_string(patch_seed_offset()));
  const char* places[] = {"edge", "corner", "middle", "free side", "outer corner", "free end of a seam"};
  // Every class also with its pieces reoriented, placed anywhere, picked by
  // any law, dragged steadily one way (see generated_drag_steps), and joined
  // G1 only (their curvature free across the seams); grids, stars round an
  // inner point, T junctions and half turns round a point of the outer
  // boundary.
  for (const char* variant : {"", "reoriented ", "placed ", "any law ", "tangent only ", "steady "})
    for (int grid : {2, 3, 4, 5, 0, -1, -2})
      for (int pick_kind : {2, 1})
        for (int place = 0; place < 6; ++place) {
          const bool reoriented = variant[0] == 'r', placed = variant[0] == 'p', any_law = variant[0] == 'a',
                     tangent_only = variant[0] == 't', steady = variant[0] == 's';
          const std::string name = std::string("generated ") + variant + generator_name(grid) + " " +
                                   (pick_kind == 2 ? "control point" : "surface point") + " next to " + places[place];
          if (!patch_class_wanted(name)) continue;
          const int generator = generator_number(grid);
          // The quick run takes one place a generator and pick kind, in turn.
          const int turn =
              (reoriented ? 1 : 0) + (placed ? 2 : 0) + (any_law ? 3 : 0) + (tangent_only ? 4 : 0) + (steady ? 5 : 0);
          // (Grids of 5 x 5 pieces in full runs only: a drag there takes as
          // long as several on the smaller grids.)
          if (!full && (place != (generator + pick_kind + turn) % 6 || grid == 5)) continue;
          ClassFigures figures;
          for (int i = full ? patch_first_instance() : 0; i < instances; ++i) {
            // (The outer places end in 5: no seed of theirs is one of another class.)
            const std::uint64_t seed = 9000u + 100u * static_cast<unsigned>(generator) +
                                       30u * static_cast<unsigned>(pick_kind) + 10u * static_cast<unsigned>(place) +
                                       (place >= 3 ? 5u : 0u) + 1000u * static_cast<unsigned>(i) + patch_seed_offset();
            generated_drag(seed, grid, 3 + (i + place + pick_kind) % 4, pick_kind, place, full, figures, 0, 0, 3,
                           reoriented, placed, any_law, 51, tangent_only, steady);
          }
          figures.print(name.c_str());
        }
}

namespace {

// Seeded drags on the generator's patchworks that once folded, left a seam
// off its tolerances or stalled, each with the story of its fault: no fold,
// every step within the tolerances, and of the steps cut back, those not
// taken at all and the share of the drag followed what each row asks
// (a negative bound or a share of 0 asks nothing). Which step of a long drag
// stalls hangs on the last digits of the solves, and two compilers stall on
// different seeds: the rows ask what both builds do.
struct SeededDrag {
  const char* name;
  std::uint64_t seed;
  int grid, valence, pick_kind, place;
  bool full;
  int steps, poles, poles_degree;
  int most_cut_back, most_stalled;
  double least_followed;           // share of the drag's steps
  double least_normal_turn = 0.0;  // cosine of the largest turn of a normal in a step
  bool reoriented = false;         // the pieces turned and some mirrored (see generated_drag_steps)
  bool any_law = false;            // picked by a law drawn for each direction (see generated_drag_steps)
  std::size_t most_points = 0;     // the most control points the pieces may hold together (0: any)
  bool placed = false;             // the patchwork turned, scaled and steepened (see generated_drag_steps)
  int seam_samples = 51;           // the points each seam is measured at after every step
  bool tangent_only = false;       // the pieces joined G1 only (see generated_drag_steps)
};

const SeededDrag kSeededDrags[] = {
    // A drag next to the middle piece's shared side of a generated 3 x 3 grid
    // whose readjustment, pulling the neighbour alone, turned a strip of it over
    // next to that neighbour's own shared side (narrower than the guard's grid
    // of samples; the dense check along the knot spans cut the step back): the
    // falloff now continues into the neighbour, whose basis differs, a solve that
    // folds is tried again with stiffer nets, and the drag is followed whole
    // within the tolerances without a fold.
    {"ADragThatFoldedANeighbourNarrowlyIsFollowedWhole", 9330, 3, 3, 1, 0, false, 6, 0, 3, 0, -1, 0.0, 0.0},
    // A control point dragged next to the shared side of a generated 2 x 2 grid
    // whose pieces have their own degrees and knots: at the ninth step the difference
    // of the normal curvatures across that side peaks narrowly at a knot,
    // between evenly spaced samples (half a hundredth of the side from it, the
    // difference is about half as large). The guard measures the seams at the
    // knots and searches the peaks between its samples, so every step holds the
    // seams within the tolerances.
    {"ACurvaturePeakBetweenEvenlySpacedSamplesIsHeld", 49260, 2, 5, 2, 0, true, 9, 0, 3, -1, -1, 0.0, 0.0},
    // A control point dragged next to the shared side of a generated 2 x 2 grid
    // whose picked piece is cubic with simple knots along that side, and whose
    // pieces' parameters cross the side at different angles. The curvature across
    // the side of the picked piece has a kink at each of its knots there (its
    // second derivative along the side has one); the neighbour held those knots
    // with the picked piece's own continuity and could not follow the kink: after
    // every readjustment the difference of the normal curvatures peaked at a knot
    // at 0.9 to 0.96 of its tolerance, and 13 of the 20 steps were cut back, 8 not
    // taken at all. Along a side the readjustment leaves near its levels, the
    // neighbour takes those knots with as much less continuity as the levels ask.
    {"ANeighbourFollowsTheKinksOfTheCurvatureAcrossASideAtThePickedPiecesKnots", 58260, 2, 6, 2, 0, true, 0, 0, 3, -1,
     -1, 0.75, 0.0},
    // A point in the middle of a piece of a generated 2 x 2 grid of fine pieces
    // (16 x 16 poles, degree 4), dragged 14 steps: the falloff continues into
    // the three neighbours, and the readjustment has only a residual to close.
    // The edges' rows, imposed one side at a time, met the levels but turned
    // two neighbours next to their corners by 35 to 40 degrees at the first
    // step already, and further at every later one; from the thirteenth step no
    // part of a step held (the closing solve, the only state that met the
    // levels, turned them back by 85 degrees at once). The closing solve is
    // tried where the rows turn a drawn-in neighbour far, and stays where it
    // meets the levels and turns it less: every step is taken whole.
    {"TheReadjustmentClosesAContinuedFalloffWithoutTwistingTheNeighbours", 2180250, 2, 4, 1, 2, true, 14, 16, 4, 0, -1,
     0.0, 0.8},
    // A point dragged next to a shared side of a star of three pieces: the two
    // neighbours across the picked piece's sides share a side with each other at
    // the star's inner point, where no single piece closes the corner. The
    // falloff does not continue into them there (it would carry two fields onto
    // one side, and the readjustment turned a strip of a neighbour over at the
    // first step), and no step folds.
    {"APointDragNextToASideOfAStarOfThreeFoldsNoNeighbour", 16030, 0, 3, 1, 0, true, 3, 0, 3, -1, -1, 0.0, 0.0},
    // A surface point dragged next to a shared side of a generated star of six
    // pieces, 15 steps. The closing solve met the edges' levels by pinching a
    // drawn-in neighbour (|Su x Sv| down to about 2 % of where the pass found it
    // at a point), the guards took that state, and from the sixth step on the
    // step guard refused every part of every step (a fold of the neighbour
    // between its samples). A pinch counts as a fold of the pass now: the drag
    // is followed on without a step of which nothing was taken.
    {"AReadjustmentThatPinchesANeighbourDoesNotStallTheDrag", 31030, 0, 6, 1, 0, true, 0, 0, 3, -1, 0, 0.9, 0.0},
    // A surface point dragged in the middle of a piece of a generated star of
    // three. From the drag's start, the readjustment of every part of a later
    // step, down to a sixty-fourth, landed on a neighbour turned far from the
    // accepted step, and the rest of the drag was not taken at all (half of the
    // drag followed). Where no part holds, the neighbours now start from the
    // accepted step.
    {"AStepOfWhichNoPartHoldsIsTriedFromTheAcceptedStep", 14050, 0, 3, 1, 2, true, 0, 0, 3, -1, -1, 0.75, 0.0},
    // A surface point dragged next to the inner point of a generated star of
    // three, whose two other pieces the falloff continues into. Beyond the three
    // rows matched across each shared side, the neighbours' field fell as a
    // square, steepest right there, where the picked field is nearly flat. In the
    // release build the readjustment then left the seam between the two
    // neighbours open by 0.08 rad from the eighth step on, and from the ninth no
    // part of a step was taken (less than half the drag followed). The fall now
    // starts with the matched rows' slope, and the drag is followed on.
    {"AFalloffContinuedNextToAStarsInnerPointFallsWithoutACrease", 47040, 0, 3, 1, 1, true, 0, 0, 3, -1, 2, 0.75, 0.0},
    // A control point dragged next to the shared side of a generated star of
    // five: the drag turned the picked piece's normal along that side by more
    // than a right angle from where it started, and the neighbour must follow it
    // as far. Every pass starts the neighbour from where the drag started; its
    // rows and its solve turned the neighbour over instead, the safety net
    // counted any state past a right angle from that start as a fold, and from
    // there no part of the drag's steps was taken (5 of its 9 steps). The
    // neighbour is now held to the orientation the last pass left it in, and
    // solved from there: the drag is followed on, the turn cut back in parts.
    {"ADragThatTurnsAPieceBeyondARightAngleAlongASideStillMovesItsNeighbour", 57060, 0, 5, 2, 0, true, 0, 0, 3, -1, 2,
     0.5, 0.0},
    // A control point dragged in the middle of a piece of a generated star of
    // six, 20 steps. Nothing turned beyond a right angle, but every pass left an
    // edge a little off its levels and then solved once more from the
    // neighbours as the last pass had left them, which met the levels; from the
    // eighth step that solve folded a neighbour, the pass fell back to its rows'
    // result, and the step guard found the moved piece folded against the
    // accepted step in every part (half of the drag followed, 8 steps of which
    // nothing was taken). The solve from where the pass found the neighbours
    // runs only where a side started the pass turned over or a surface folded:
    // the drag is followed whole.
    {"ANeighbourLeftNearItsLevelsIsNotSolvedFromTheLastPassAlone", 6136080, 0, 6, 2, 2, true, 0, 0, 3, -1, 1, 0.85,
     0.0},
    // A control point dragged 20 steps in the middle of a piece of a generated
    // 2 x 2 grid of fine pieces (16 x 16 poles, degree 3), the falloff continued
    // into the neighbours. A continued neighbour was placed from where the drag
    // found it on every part of a step, the passes' work up to the accepted step
    // left out: no part of 9 of the 20 steps held, even with the other
    // neighbours started from the accepted step, and less than half of the drag
    // was followed. Where no part holds, the continued neighbours now start from
    // the accepted step too.
    {"AContinuedNeighbourIsStartedFromTheAcceptedStepWhereNoPartHolds", 3789280, 2, 4, 2, 2, true, 20, 16, 3, -1, -1,
     0.65, 0.0},
    // A control point next to the inner point of a generated star of three
    // dragged 16 steps. The passes left both continued neighbours on finer nets
    // than the drag started them on, and those kept starting every part of a step
    // from where the drag found them: from the second step nothing held, even
    // with the other neighbours started from the accepted step (15 of the 16 steps
    // not taken in one build). A continued neighbour on a finer net now starts
    // near its accepted state (its key points moved by the difference of the two
    // surfaces there).
    {"AContinuedNeighbourOnAFinerNetStartsNearTheAcceptedStep", 7326070, 0, 3, 2, 1, true, 0, 0, 3, -1, -1, 0.75, 0.0},
    // Drags next to the inner point of generated stars of four whose neighbour
    // of the picked piece has few control points across their shared side. The
    // rows that carry the falloff across that side up to curvature spanned the
    // whole neighbour: its weights went down to -5.6 (31070) or up to 2.4
    // (48040) where the pick moves by 1, turned it over at its far end before
    // the readjustment ran, and the step guard took nothing of most steps. The
    // neighbour is cut finer next to the side first now: the drags are followed
    // whole.
    {"AFalloffCarriedIntoANeighbourOfFewRowsDoesNotStallTheDragOfAControlPoint", 31070, 0, 4, 2, 1, true, 0, 0, 3, 0,
     -1, 0.0, 0.0},
    {"AFalloffCarriedIntoANeighbourOfFewRowsDoesNotStallTheDragOfASurfacePoint", 48040, 0, 4, 1, 1, true, 0, 0, 3, 0,
     -1, 0.0, 0.0},
    // A control point dragged next to the shared side of a piece of a
    // generated 2 x 2 grid, 14 steps. A neighbour the falloff continues into
    // had four rows across its side next to the picked piece: the three
    // matched to the picked piece there moved by up to 0.9, and the fourth,
    // its far side, by 0. The falloff fell to 0 within that one span, and
    // two steps were cut back. Such a neighbour is cut finer where the
    // falloff falls now, and the drag is followed whole.
    {"AFalloffContinuedIntoANeighbourOfFourRowsHasRowsToFallOver", 4156260, 2, 4, 2, 0, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    // A surface point dragged next to the middle piece's shared side of a
    // generated 3 x 3 grid, 15 steps. The readjustment keeps a seam of the
    // picked piece closed but slides one side along the other by about twenty
    // times the distance tolerance (the points at the same fraction of the two
    // sides lie that far apart, the closest points within a thousandth of it):
    // the step guard, reading the gap at the same fractions, cut five steps back
    // (one with nothing taken). The gap is that of the closest points now: the
    // drag is followed whole, every seam within the tolerances by the
    // generator's own measure.
    {"ASeamTheReadjustmentSlidesAlongItselfIsNoGap", 42330, 3, 3, 1, 0, true, 0, 0, 3, 0, -1, 0.0, 0.0},
    // A surface point dragged next to a corner of the middle piece of a
    // generated 3 x 3 grid, 10 steps. Two neighbours along a seam both hold
    // breakpoints about a ten-thousandth of the side apart, and inside that
    // short span their curvatures across the seam bent apart to twice the
    // level. The readjustment read its seams at evenly spaced points and next
    // to the breakpoints alone, and kept the nets of its first attempt
    // wherever every seam read within half its levels there; the step guard,
    // which samples inside every knot span and searches the peaks between its
    // samples, refused that state: six of the ten steps were cut back and
    // about half of the drag was followed. The readjustment measures inside
    // short spans now, and keeps its first attempt only where the seams read
    // within by a dense measure with a search of their peaks.
    {"ACurvaturePeakInsideAShortKnotSpanIsSeenByTheReadjustment", 2937340, 3, 6, 1, 1, true, 0, 0, 3, -1, -1, 0.75,
     0.0},
    // A surface point dragged next to a corner of the middle piece of a
    // generated 3 x 3 grid, 9 steps. The corner of a neighbour on a seam of the
    // picked piece holds its first control points, which fix the neighbour over
    // its first span along that seam; the curvatures across the seam bent apart
    // inside that span, and every pass left them just under the level. Made
    // finer along the seam, every span halved, the neighbour did not bring the
    // seam back within by enough: 7 of the 9 steps were cut back in the release
    // build (3 not taken at all), 3 in the sanitizer build. A seam off its
    // levels only next to one of its ends now has the spans there cut in four:
    // the drag is followed whole.
    {"ASeamOffOnlyNextToACornerIsMadeFinestThere", 6130340, 3, 6, 1, 1, true, 0, 0, 3, 1, 0, 0.0, 0.0},
    // A surface point dragged next to the inner point of a generated star of
    // three, 14 steps. In one build, from the tenth step on, the passes left a
    // seam of the picked piece open by one to two distance tolerances (and
    // answered false), and the step guard let a seam the topology holds open
    // by a small slack beyond its last accepted gap at every step: step by step
    // it reached 1.6 times the tolerance. The slack ends at the tolerance now:
    // every step stays within it. The first three rows of the two neighbours
    // carry the picked field round the inner point through the map of the
    // parameters; on these coarse, skewed pieces they rose to 5.6 times the
    // field's largest weight, a ridge the readjustment had to take out at every
    // step (9 steps cut back, 3 of them not taken at all, in the release
    // build; 3 cut back in the other). No draw of the laws at the corner
    // towards their values at the sides brings those rows within their bound
    // here: the laws are now drawn as far as the rows rise least, and one step
    // is cut back in either build.
    {"ASeamIsNotOpenedBeyondTheToleranceASlackAtATime", 2955040, 0, 3, 1, 1, true, 0, 0, 3, 2, -1, 0.0, 0.0},
    // A surface point dragged next to the inner point of a generated star of
    // three, the falloff continued into both neighbours. From the seventh step
    // the passes answered false for every part of every step, down to a
    // sixty-fourth, with the neighbours started from their accepted states as
    // well (they had reached the accepted state once and reached none near it
    // again), and the rest of the drag (6 of its 12 steps) was not taken at
    // all. Where no part of a step holds under the continued falloff
    // and the passes from the accepted states close none, the falloff gives way
    // to the picked piece's own laws, and the drag goes on.
    {"AContinuedFalloffThePassesCannotCloseGivesWay", 27040, 0, 3, 1, 1, true, 0, 0, 3, -1, 2, 0.35, 0.0},
    // A point next to the inner corner of a generated 2 x 2 grid, within the
    // last spans of the picked piece next to both its shared sides: its laws
    // peaked at those sides, and the three neighbours' rows, matched to them up
    // to curvature, carried the field on rising to 1.6 and 1.9 times the picked
    // piece's largest weight, and let it fall to 0 over the rest of the
    // neighbour. The diagonal neighbour turned over there, far from the seams
    // (the falloff alone, before any readjustment): from the sixth step on
    // steps were cut back, and the last four of the 15 were not taken at all.
    // The laws are drawn towards flat at such sides, just so far that the rows
    // rise by no more than a quarter, and the drag is followed.
    {"AFalloffCarriedPastAGridsInnerCornerDoesNotTurnTheNeighboursOver", 53240, 2, 5, 1, 1, true, 0, 0, 3, -1, 1, 0.85,
     0.5},
    // A control point dragged next to a shared side of a generated star of six,
    // 14 steps: the drag shears the picked piece along that side, and the
    // neighbour's curvature across it has to follow a relation that varies fast
    // where the shear is. The passes had made the neighbour's net fine along
    // that side already, a side that fine was made no finer, and the
    // readjustment left the side's curvature off its level: 5 (11 in the other
    // build) of the 14 steps were not taken at all, less than a fifth of the
    // drag followed. Such a side now halves the spans where the side is
    // furthest off, and the passes close it.
    {"ANeighbourAlreadyFineAlongAShearedSideGetsFinerWhereItIsOff", 2930060, 0, 6, 2, 0, true, 0, 0, 3, -1, 7, 0.25,
     0.0},
    // A surface point dragged next to a shared side of a generated star of
    // three, 20 steps. From the fourteenth step on, the passes of every part of
    // a step beyond the first one the march took turned the neighbour the
    // falloff continues into by more than sixty degrees in a thin strip along
    // its seam with the other neighbour (from the drag's start they landed far
    // from the accepted state), and the step guard cut eight of the 20 steps
    // back, the last ones to a few sixty-fourths (two thirds of the drag
    // followed). The rest of a step taken in part is tried once more with the
    // neighbours started from the accepted step: the drag is followed nearly
    // whole.
    {"TheRestOfAStepTakenInPartIsTriedFromTheAcceptedStep", 6116030, 0, 3, 1, 0, true, 0, 0, 3, 3, -1, 0.85, 0.0},
    // A control point dragged next to a shared side of a generated star of
    // six, 12 steps, on a coarse piece (6 x 7 control points) whose other
    // shared side, three rows from the point, meets the first at the star's
    // inner point: the falloff ends at that side, and the rows held along it
    // took the point's row as well. The falloff did not continue, and the
    // picked piece moved by its own laws, its side's row held and the row next
    // to it moved fully: after the first step its |Su x Sv| along the side was
    // down to a seventh of what it was, the neighbour could not follow it up
    // to curvature, and every step was cut back, nine of the 12 to nothing.
    // Only the rows a match up to curvature sets are held there now, the
    // falloff continues into the neighbour, and the drag is followed whole.
    {"AFalloffEndingThreeRowsFromAPointNextToASideStillContinuesAcrossIt", 6130060, 0, 6, 2, 0, true, 0, 0, 3, 3, 1,
     0.75, 0.0},
    // A control point next to a side of a piece of a generated star of six,
    // three rows from the piece's other shared side, along which rows are
    // held, 19 steps. The field along the first side rises from those held
    // rows to the pick within one span; carried into the neighbour across it
    // through the skewed map of their parameters, the neighbour's third row
    // took weights of 7 and -7 where the pick moves by 1, the neighbour
    // folded inside on the first step, and every step was cut back, 15 of
    // them to nothing (12 and 4 in the other build). The rows next to such a
    // side fall by the law's factor across now, and the readjustment matches
    // them: the drag is followed.
    {"AFieldRisingNextToHeldRowsIsNotCarriedSkewedIntoTheNeighbour", 10060, 0, 6, 2, 0, true, 0, 0, 3, 5, 1, 0.75, 0.0},
    // A control point next to a side of a piece of a generated star of six,
    // three rows from the piece's other shared side, along which rows are
    // held, 19 steps. The neighbour across the first side meets the piece
    // skewed; its rows fell by the law's factor across times the field at
    // their own place along the side, so that next to the seam they stood
    // still while the seam's tangent turned with the field rising from the
    // held rows: at the fourteenth step the neighbour folded at the seam
    // before any readjustment, and two steps were cut back (to 0.78 and
    // 0.34). The rows next to the seam now carry the field through the map
    // of the parameters, held within its values a key point or two along,
    // and the rows beyond read it where the map takes them: the drag is
    // followed whole.
    {"ANeighbourMeetingAPieceSkewedFollowsTheTurnOfTheSeamNextToHeldRows", 3342060, 0, 6, 2, 0, true, 0, 0, 3, 1, 0,
     0.97, 0.0},
    // A control point next to a side of a piece of a generated star of three,
    // 18 steps. Once the drag had come to about a third of the piece, the
    // continued falloff's own placement folded the picked piece at that side
    // in every part of a step larger than a few hundredths of it; the twelfth
    // step was cut back to 0.66, next to that fold, and from there even 1/64
    // of each later step folded the neighbour. The passes held every time, so
    // the falloff never gave way, and the next five steps took nothing. A
    // continued falloff that holds in no part of a step gives way to the
    // picked piece's own laws now: only the twelfth step is cut back.
    {"AContinuedFalloffHoldingInNoPartOfAStepGivesWay", 2959060, 0, 3, 2, 0, true, 0, 0, 3, 1, 0, 0.95, 0.0},
    // A control point next to the inner point of a generated star of five.
    // Before the first step a neighbour of degree 5 across the picked piece
    // was cut finer onto the picked piece's knots next to two of its own
    // knots 5e-6 apart; the kernel took the new coefficients from the piece
    // between those two knots, and the neighbour's far side moved by 4e-2,
    // opening its seam with the next piece. The guard holds only the seams
    // that start within the tolerances, so the readjustment closed that seam
    // on its own and left its curvature at 0.058 of the level on six steps.
    // Refinements keep the shapes now, and every step holds every seam.
    {"ANeighbourCutFinerNextToCloseKnotsKeepsItsShape", 156070, 0, 5, 2, 1, true, 0, 0, 3, -1, -1, 0.0, 0.0},
    // A surface point dragged next to the inner point of a generated star of
    // six, 17 steps. From the eleventh step on, the readjustment's finer nets
    // stopped where every side read within a third of its levels at the usual
    // samples, while between them the difference of the normal curvatures
    // across one side peaked at 1.25 to 1.55 of its level: the pass answered
    // true, the step guard refused that side, and five steps were cut back,
    // two of them to nothing. The finer nets now go by the sides measured
    // with a search of their peaks, and the drag is followed whole.
    {"ACurvaturePeakBetweenTheUsualSamplesOfASideGetsFinerNets", 34040, 0, 6, 1, 1, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    // A control point next to the inner point of a generated star of five,
    // 18 steps. The last piece round that point is coarse, five rows along
    // its side shared with the piece before it: the first row from that side
    // alone carried the field through the map, and next to the picked piece
    // it met the last piece's own third row across their shared side, which
    // a match up to curvature sets at -0.87 where the carried rows move by
    // 0.99. The piece folded between those rows, and 14 of the 18 steps were
    // cut back, 3 of them to nothing. Where the carried rows part from its
    // own by more than the field's range, the last piece keeps its own rows
    // next to the picked piece up to the corner now: the drag is followed.
    {"AFirstRowCarriedRoundAStarsInnerPointLeavesTheLastPiecesOwnRowsAtTheCorner", 8232070, 0, 5, 2, 1, true, 0, 0, 3,
     2, 0, 0.9, 0.0},
    // A control point next to a shared side of a generated star of three,
    // 11 steps, on a piece of five control points along that side: the point
    // lies two rows from the piece's other shared side (which meets the first
    // at the star's inner point) and two from its free side opposite. Not
    // nearer to the corner's side than to the opposite one, the falloff
    // continued into both neighbours without going round the corner: the two
    // neighbours, which share a side there, each carried their own field onto
    // it, the readjustment left the seam between them open (by 0.03) or
    // turned one over, and the last 5 steps were cut back (about two thirds
    // of the drag followed). A free side opposite asks nothing of the range
    // now: the field goes round the corner, and the drag is followed whole.
    {"AFalloffNoNearerToAStarsInnerPointThanToAFreeSideGoesRoundIt", 2927060, 0, 3, 2, 0, true, 0, 0, 3, 0, 0, 0.0,
     0.0},
    // A control point dragged next to a shared side of the middle piece of a
    // generated 3 x 3 grid, 19 steps. Made finer along the seam between a
    // neighbour and a corner piece, each side took the other's breakpoints
    // (three times over, the pieces' degrees apart), and the same breakpoint
    // of the two, carried across a seam whose sides' parameters map onto each
    // other only nearly affinely, landed about three millionths of the side
    // apart. Inside that short span the solve bent the curvatures across the
    // seam tens to hundreds of times their level apart, so no attempt at the
    // corners held and every pass went back to its start: 14 steps were cut
    // back, the last 12 with nothing taken. Breakpoints that near are one now,
    // and the drag is followed whole.
    {"ABreakpointCarriedAcrossASeamLandsOnTheOneItNearlyMeets", 3355360, 3, 3, 2, 0, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    // A surface point dragged next to the middle of the middle piece of a
    // generated 3 x 3 grid, 7 steps. The readjustment's attempts at the
    // corners left the seam between a neighbour and a corner piece hundreds
    // of times its levels off after the nets were made finer along it, and
    // put the two back: every step was cut back to an eighth of it or less,
    // the last four with nothing taken. With breakpoints carried across a
    // seam put on the ones they nearly meet, the drag is followed whole in
    // the release build, and one step is cut back in the sanitizer build.
    {"ACornerPieceSeamMadeFinerStaysWithinAtTheCorners", 1143350, 3, 3, 1, 2, true, 0, 0, 3, 1, 0, 0.0, 0.0},
    // A surface point dragged next to the inner point of a generated star of
    // three, 19 steps. The readjustment made the neighbour across the picked
    // side finer along it and took the picked piece's knots there with less
    // continuity (to follow the kink of the curvature across the side at each
    // of them); its samples lay inside the spans only, and just past such a
    // knot, a third of the way along the side, the neighbour's curvature across
    // the side jumped to three or four times the level while every sample held.
    // Four steps were cut back, the last with nothing taken. Samples on either
    // side of such a knot hold both spans' ends now: the drag is followed whole.
    {"ACurvatureJumpAtANeighboursKnotOfLoweredContinuityIsHeld", 1155040, 0, 3, 1, 1, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    // A control point in the middle of the middle piece of a generated 3 x 3
    // grid, dragged 10 steps. A corner piece had few rows across from its
    // side shared with a neighbour to its free side; the field it carries
    // from that neighbour fell to 0 within its last spans, and next to the
    // free side, far from the pick, the piece creased step by step: at
    // the tenth step its normals there turned by more than the guard lets a
    // step turn them, and the step was cut back to 0.95. A corner piece with
    // too few rows for its field to fall over is cut finer there, as a
    // neighbour across a side is: the drag is followed whole.
    {"ACornerPieceWithFewRowsTowardsItsFreeSideIsCutFinerThere", 39380, 3, 5, 2, 2, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    // A control point next to a shared side of the middle piece of a
    // generated 3 x 3 grid, dragged 10 steps. The neighbour across that side
    // has four rows across and lies between two corner pieces, so it may not
    // be cut finer; the field's expansion up to curvature across the side
    // set its third row at -1.25 to -1.67 where the pick moves by 1, and a
    // corner piece that carries its field on turned over along a line far
    // from the pick: steps 7 and 8 were cut back to 0.72 and 0.34. The
    // carried rows are drawn towards the law beyond them until they keep near
    // the field's range: the drag is followed whole.
    {"ACarriedRowOfACoarseNeighbourKeepsNearTheFieldsRange", 2935360, 3, 3, 2, 0, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    // Surface points dragged next to the inner point of generated stars, the
    // falloff continued into every other piece. The pass closes the residual
    // the falloff leaves across the picked piece's sides (some twenty times
    // the curvature level) and holds no edge worse than it found it: measured
    // against that residual, it answered true with a side of the picked piece
    // left at 0.9 to 1.1 of the level, and the step guard, which holds a side
    // to 0.95 of it, refused the step (star of five, 17 steps: the eleventh
    // cut back to 0.98, the side read 0.952 of the level; star of six, 19
    // steps: the eighteenth cut back to 0.64, 1.08 of it). A pass that leaves
    // a held side beyond that share is run once more from where it left the
    // surfaces (its safety net then measures against a seam next to its
    // levels), and the nearer of the two stays: both drags are followed whole.
    {"APassLeavingAHeldSideJustBeyondItsShareIsRunAgain", 57040, 0, 5, 1, 1, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    {"APassLeavingAHeldSideJustBeyondItsLevelIsRunAgain", 1118040, 0, 6, 1, 1, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    // A surface point dragged next to the corner of the middle piece of a
    // generated 3 x 3 grid, 10 steps. The neighbour across the picked piece's
    // far side has four rows across it and may not be cut finer (both of its
    // other sides are shared with corner pieces): its three rows next to the
    // side, matched to the law's value, slope and curvature there, set its third
    // row at 2.3 where the law's largest weight is 1. Step by step the rows next
    // to the neighbour's free side were drawn together until its normals there
    // turned by about a right angle against the start; steps 2 and 6 were cut
    // back, and no part of step 7 held. The matched rows are now held near the
    // law's range: the drag is followed whole, and no normal turns by more than
    // 60 degrees.
    {"AMatchedRowOfANeighbourThatMayNotBeCutFinerKeepsNearTheLawsRange", 26340, 3, 6, 1, 1, true, 0, 0, 3, 0, 0, 0.0,
     0.5},
    // Control points dragged next to a side (star of six, 15 steps) and next
    // to a corner (star of three, 13 steps) of a piece of generated stars,
    // the falloff continued into the neighbours. From some way into the drag
    // the continued falloff held in a part of a step only (in the first, its
    // own placement folds a ring piece next to the shared side before any
    // pass, more so the further the drag goes): steps 11 and 13 of the first
    // were cut back to 0.83 and 0.34, step 13 of the second to 0.84. The
    // rest of a step that held only in part is taken with the picked piece's
    // own laws from the part that held, every part checked against the
    // step's start, and the falloff goes on at the next step: both drags are
    // followed whole.
    {"TheRestOfAStepAContinuedFalloffHoldsInPartIsTakenWithTheOwnLaws", 8222060, 0, 6, 2, 0, true, 0, 0, 3, 0, 0, 0.0,
     0.0},
    {"TheRestOfAStepAContinuedFalloffHoldsInPartIsTakenNextToACorner", 6138070, 0, 3, 2, 1, true, 0, 0, 3, 0, 0, 0.0,
     0.0},
    // Control points dragged where the falloff continues into the
    // neighbours: in the middle of a piece of a generated 2 x 2 grid (17
    // steps) and next to the inner point of a generated star of six (16
    // steps). Once the drag had come far enough, the falloff's own placement
    // folded a neighbour it continues into before any pass, and the pass left
    // the fold (the picked piece held). A part of each step short of the fold
    // held, and every later step met the same fold while the drag pulled on:
    // the grid's steps 12, 15, 16 and 17 were cut back to 0.70, 0.31, 0.13
    // and 0.06, the star's steps 13 to 16 to 0.22, 0.02, 0.05 and nothing. The
    // picked piece's own laws carry the rest of such a step: both drags are
    // followed whole.
    {"ADragPastAFoldOfTheContinuedFalloffIsFollowedOnAGrid", 4127280, 2, 5, 2, 2, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    {"ADragPastAFoldOfTheContinuedFalloffIsFollowedOnAStar", 6229070, 0, 6, 2, 1, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    // A surface point dragged next to the inner point of a generated star of
    // three, 17 steps. The laws round the inner point were drawn flat over
    // three rows at the corner and fell steeply right beyond; the rows the
    // neighbours carry through the map of the parameters took that slope
    // along the sides, the curvature across the side between the picked piece
    // and a neighbour crept up to its level, and steps 13 and 15 were cut
    // back to 0.31 and 0.61. The draw fades over two more rows now: the drag
    // is followed whole, and no normal turns by more than 60 degrees in a step.
    {"ALawDrawnAtAStarsInnerPointFadesIntoTheRowsBeyond", 5351040, 0, 3, 1, 1, true, 0, 0, 3, 0, 0, 0.0, 0.5},
    // Surface points dragged next to the inner point of generated stars of five
    // and of three. Round the inner point each piece carries the field of the
    // piece before it through the map of the parameters; a carried row was
    // dropped only where it left the field's range by more than that range,
    // and on the star of five a coarse piece (4 x 4 poles) opposite the picked
    // one took 1.43 next to -0.81 in its first row at its outer end, where the
    // pick moved the field's largest weight by 0.84. Its outer side turned a
    // little further with every step, each turn within the step guard's bound,
    // until it faced the other way: steps 12 to 14 were cut back to 0.19, 0.05
    // and nothing. On the star of three steps 12, 13 and 16 were cut back, 13
    // to nothing. The carried rows are now drawn towards the product field until
    // they leave its range by no more than rows carried across a side may: the
    // drag on the star of five is followed whole, the one on the star of three
    // takes every step but one whole, none of them not at all.
    {"ARowCarriedRoundAStarsInnerPointKeepsNearTheFieldsRange", 2989040, 0, 5, 1, 1, true, 0, 0, 3, 0, 0, 0.0, 0.0},
    {"ARowCarriedRoundAStarOfThreesInnerPointKeepsNearTheFieldsRange", 3367040, 0, 3, 1, 1, true, 0, 0, 3, 1, 0, 0.0,
     0.0},
    // A control point dragged in the middle of a piece of a generated star of
    // four, 17 steps, the falloff continued into the other pieces. Its own
    // placement turned the free end of the picked piece's seam with a
    // neighbour a little further over at every step, each step within what
    // the guard lets a normal turn against the step before: by step 6 both
    // corners there had turned by 166 degrees against the drag's start. No
    // step could leave that state: turning the corner back read as a fold,
    // turning it further folded it; steps 7 to 9 were cut back to 0.80, 0.09
    // and 0.02, and steps 10 to 17 took nothing. A step of the continued
    // falloff that turns a surface over against the start is taken with the
    // picked piece's own laws where they hold it whole: the drag is followed
    // whole.
    {"AFalloffTurningAStripOverAgainstTheStartGivesWayToTheOwnLaws", 8342080, 0, 4, 2, 2, true, 0, 0, 3, 0, 0, 0.0,
     0.0},
    // A control point next to the middle piece's shared side of a generated
    // 3 x 3 grid (13 steps) and a surface point next to the inner point of a
    // generated star of five (12 steps), every piece's parameters turned and
    // some pieces mirrored, so that neighbours meet with their normals facing
    // apart along some seams. The network solve of the readjustment left such
    // a seam out, and with it both its pieces: the pass answered false on
    // most steps, the grid's first step was cut back to 0.33 and no later
    // step took anything, the star's second step was cut back to 0.31. The
    // solve's rows are those of the geometry alone and hold either way round:
    // both drags are followed whole.
    {"NeighboursWhoseNormalsFaceApartFollowADragOnAGrid", 11360, 3, 3, 2, 0, true, 0, 0, 3, 0, 0, 0.0, 0.0, true},
    {"NeighboursWhoseNormalsFaceApartFollowADragOnAStar", 9040, 0, 5, 1, 1, true, 0, 0, 3, 0, 0, 0.0, 0.0, true},
    // A control point next to the point of the outer boundary round which a
    // generated half turn of three pieces meets, 17 steps. The falloff went on
    // into the neighbour across the picked piece's seam but not into the
    // third piece, which shares only that point with the picked piece: the
    // neighbour moved along their seam while the third piece stood still, and
    // the readjustment closed that seam only by turning the neighbour's rows
    // next to the point over. 13 steps were cut back, steps 10 to 17 to
    // nothing, though the picked piece by itself took them whole. The falloff
    // now goes on round the point through every piece there, and the
    // neighbour reads the picked piece's law along their seam where the map
    // of the parameters takes its key points: of the steps still cut back
    // (3 in the optimised build, 8 in the sanitizer build, whose drag parts
    // from the other's after a few steps) all but one fold the picked piece
    // by itself, and at most one is not taken at all.
    {"AFalloffGoesOnRoundAPointOfTheOuterBoundary", 50038570, -2, 3, 2, 1, true, 0, 0, 3, -1, 2, 0.55, 0.0},
    // A control point next to the free end of the seam between the two
    // pieces of a generated T junction that lie along the long one, picked by
    // law 3 without falloff across that seam and by the ratio law along it,
    // 17 steps. The step guard held the sides that coincide whole, and the
    // sides of the two pieces along the long one's, each a part of it, were
    // left to the readjustment: step 17 was taken whole with one of them at a
    // curvature ratio of 0.063 (the tolerance 0.05) in the optimised build
    // (the sanitizer build's drag parts from it earlier and never came off).
    // The guard holds those sides too, at the topology's samples and halfway
    // between them: every step stays within the tolerances.
    {"ASideAlongPartOfAnotherIsHeldToTheTolerances", 51015515, -1, 4, 2, 5, true, 0, 0, 3, -1, -1, 0.0, 0.0, false,
     true},
    // A control point next to the free end of the seam between the two
    // pieces of a generated T junction (pieces reoriented) that lie along the
    // long one, 20 steps. The guard held the angle and curvature of the sides
    // along part of the long one's, not how far they open: step 14 was taken
    // whole with one of them 1.1e-6 apart at the end of the shorter side (the
    // tolerance 1e-6) in the optimised build (the sanitizer build's drag
    // parts from it after a few steps). The guard holds their distance as a
    // pair's, from either side's points to the other's nearest within the
    // part they share.
    {"ASideAlongPartOfAnotherStaysClosed", 74018515, -1, 3, 2, 5, true, 0, 0, 3, -1, -1, 0.0, 0.0, true},
    // A control point in the middle of the centre piece of a generated 3 x 3
    // grid, picked by laws drawn for it, 5 steps. The steps the falloff did
    // not carry went to the readjustment, whose rounds of finer nets along
    // the seams it left off grew the neighbours' nets, and the drag kept them
    // step after step: the pieces held 5,800 control points after step 4 and
    // 19,200 after step 5 (its solves then took seconds, and later steps of
    // the drag minutes). The rounds stop at a bound of the neighbours'
    // control points.
    {"TheNeighboursNetsGrowNoFinerThanABound", 74012380, 3, 6, 2, 2, true, 5, 0, 3, -1, -1, 0.0, 0.0, false, true,
     14000},
    // A control point next to a free side of a generated 2 x 2 grid placed
    // in space and scaled to a tenth, 14 steps. A seam whose curvature peaks
    // at 0.04 was taken by the step guard against a curvature of 0.2 (a
    // hundredth of a radian over the pieces' size), so that steps 4 and 11
    // were taken whole with its curvature difference at 6 % and 10 % of that
    // peak. The guard takes no curvature above 1e-2 as flat.
    {"ANearlyFlatSeamOfASmallPatchworkIsHeldToTheTolerances", 75018295, 2, 5, 2, 3, true, 0, 0, 3, -1, -1, 0.0, 0.0,
     false, false, 0, true},
    // Seams measured at 401 points each. A control point next to the corner of
    // a generated 2 x 2 grid, picked by law 2 with no falloff both ways, 18
    // steps: at step 16 a shared side stood 1.15e-6 apart between the guard's
    // samples (6.0e-7 at 51 points). And a control point next to the free end
    // of a seam of a reoriented T junction whose T lies near the long side's
    // end, 16 steps: at step 8 a side along part of the long one stood 1.005e-6
    // apart (8.4e-7 at 51 points; the guard read 5.2e-7 at its samples, their
    // midpoints and the peaks among those). The guard now measures the
    // distance of a pair at its dense points with a search of the peaks, and
    // that of a part side also at the breakpoints of both sides.
    {"AGapBetweenTheSamplesOfASeamIsHeld", 78017270, 2, 6, 2, 1, true, 0, 0, 3, -1, -1, 0.0, 0.0, false, true, 0, false,
     401},
    {"AGapBetweenTheSamplesOfAPartSideIsHeld", 78012515, -1, 5, 2, 5, true, 0, 0, 3, -1, -1, 0.0, 0.0, true, false, 0,
     false, 401},
    // Seams measured at 401 points. A control point next to the free end of a
    // seam of a generated 3 x 3 grid, 14 steps: both pieces of that seam
    // roll tightly across it next to the outer side (their normals turn by
    // about 160 degrees within a hundredth of the side, without a fold), and
    // from step 7 the normal angle peaked at 2.2e-2 inside the roll (3.7e-3
    // at the nearest of the 401 points, 1e-4 at 51; the guard's samples either
    // side of the roll read 9e-5). The guard now splits the samples wherever
    // the normals turn fast between two of them.
    {"ANarrowRollAcrossASeamIsMeasuredWhereItsNormalsTurn", 79014415, 3, 3, 2, 5, true, 0, 0, 3, -1, -1, 0.0, 0.0,
     false, false, 0, false, 401},
    // A surface point next to the outer corner of a generated 3 x 3 grid,
    // picked by any law: at step 14, cut back, the pick of the picked piece by
    // itself that checks the step found nothing along the vertical lines
    // through the point (the piece stands nearly upright there) and the check
    // gave up; it now tries the next line.
    {"ACutBackStepIsCheckedWhereAPickLineGrazesThePiece", 80010375, 3, 5, 1, 4, true, 0, 0, 3, -1, -1, 0.0, 0.0, false,
     true},
    // Seams measured at 401 points. A control point next to the free end of
    // the seam between the two short pieces of a generated T junction, 17
    // steps: at step 6 the curvature across that seam climbs from 1 to 7.8
    // over the last fortieth of it, and the difference of the two pieces'
    // curvatures peaked at 7.5 % of the largest half a hundredth from its end
    // (2.3 % at 51 points); the guard's samples there, a sixty-fourth apart,
    // read 1.2 %, under the level at which it searches for peaks. The guard
    // now also splits the samples where the curvature changes by more than a
    // quarter of its largest between two of them.
    {"ACurvatureClimbingToASeamsFreeEndIsMeasuredWhereItClimbs", 83012515, -1, 5, 2, 5, true, 0, 0, 3, -1, -1, 0.0, 0.0,
     false, false, 0, false, 401},
    // Seams measured at 401 points, the pieces joined G1 only. A control
    // point next to an inner side of a generated 3 x 3 grid, placed, 20
    // steps: at step 16 a piece creases across a seam near one of its ends
    // (the curvature across climbs from 250 to 8e4 within a fiftieth of the
    // seam), and the normal angle peaked at 1.1e-3 inside the crease (7.4e-4
    // at 51 points); the guard's samples either side read at most 1.9e-4,
    // under the level at which it searches for peaks. The guard now splits
    // the samples where the curvature climbs so on a side held to its
    // tangent planes alone too.
    // (Kept on two lines as the rows above: the formatter sets a list of
    // twenty values one to a line.)
    // clang-format off
    {"ACreaseAcrossATangentOnlySeamIsMeasuredWhereItCreases", 92014360, 3, 6, 2, 0, true, 0, 0, 3, -1, -1, 0.0, 0.0,
     false, false, 0, true, 401, true},
    // clang-format on
};

}  // namespace

class KorDMFuncMovePatchworkSeededDrag : public ::testing::TestWithParam<SeededDrag> {};

TEST_P(KorDMFuncMovePatchworkSeededDrag, IsFollowedWithoutAFoldAndWithinTheTolerances) {
  const SeededDrag& d = GetParam();
  ClassFigures figures;
  generated_drag(d.seed, d.grid, d.valence, d.pick_kind, d.place, d.full, figures, d.steps, d.poles, d.poles_degree,
                 d.reoriented, d.placed, d.any_law, d.seam_samples, d.tangent_only);
  EXPECT_EQ(figures.folds, 0);
  EXPECT_EQ(figures.within, figures.steps);
  if (d.most_cut_back >= 0) {
    EXPECT_LE(figures.cut_back, d.most_cut_back);
  }
  if (d.most_stalled >= 0) {
    EXPECT_LE(figures.stalled, d.most_stalled);
  }
  if (d.least_followed > 0.0) {
    EXPECT_GT(figures.followed, d.least_followed * figures.steps);
  }
  if (d.least_normal_turn > 0.0) {
    EXPECT_GT(figures.least_orientation, d.least_normal_turn);
  }
  if (d.most_points > 0) {
    EXPECT_LE(figures.most_points, d.most_points);
  }
  figures.print((std::string(d.name).substr(0, 30) + " seed " + std::to_string(d.seed)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Generated, KorDMFuncMovePatchworkSeededDrag, ::testing::ValuesIn(kSeededDrags),
                         [](const ::testing::TestParamInfo<SeededDrag>& info) { return std::string(info.param.name); });

// A control point next to a shared side or corner of a generated
// patchwork, dragged until the continued falloff strains the readjustment
// and gives way to the picked piece's own laws. The new move was once built
// on the piece as the accepted step had left it, and the whole displacement
// was added again on top (a 3 x 3 grid, seed 10360, ended that step 0.054
// of the piece off where the drag put it, and every later step kept it off;
// neither that drag nor a 2 x 2 grid's, seed 38260, gives way any longer).
// The move is built on the piece's net at the start of the drag: on stars
// and grids whose falloff gives way, the picked point ends every step where
// the drag puts it.
TEST(KorDMFuncMovePatchwork, AFalloffThatGivesWayLeavesThePickedPointWhereTheDragPutsIt) {
  // (Whether a drag's falloff gives way, and at which step, hangs on the
  // last digits of the readjustment's solves, and on the laws the falloff
  // starts from; at least one of these drags gives way with either compiler
  // the system is built with. Most of these gave way before the nets'
  // displacements faded smoothly from their sides, before the rows next to
  // a continued side stopped being carried skewed and before the pass's
  // finer rounds went on past one that was not better; of the stars', some
  // still give way in the sanitizer build. A point next to a corner of a
  // 3 x 3 grid's piece gave way in the optimised build until the matched
  // rows of the neighbours that may not be cut finer were held near the
  // law's range; a control point next to a 3 x 3 grid's side does. Since
  // the picked piece's own laws take the rest of a step that the falloff
  // holds in part only, most of these give way for such steps rather than
  // for the rest of the drag: both count.)
  struct Case {
    std::uint64_t seed;
    int grid, valence, pick_kind, place, steps;
  };
  int fallbacks = 0;
  for (const Case& c : {Case{18070, 0, 3, 2, 1, 12}, Case{31040, 0, 3, 1, 1, 0}, Case{35040, 0, 3, 1, 1, 0},
                        Case{34040, 0, 3, 1, 1, 0}, Case{42070, 0, 3, 2, 1, 0}, Case{50040, 0, 3, 1, 1, 0},
                        Case{6143040, 0, 3, 1, 1, 0}, Case{6114070, 0, 3, 2, 1, 0}, Case{6134040, 0, 6, 1, 1, 0},
                        Case{2927060, 0, 3, 2, 0, 0}, Case{26340, 3, 0, 1, 1, 8}, Case{3351360, 3, 0, 2, 0, 0}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    ClassFigures figures;
    generated_drag(c.seed, c.grid, c.valence, c.pick_kind, c.place, true, figures, c.steps);
    EXPECT_EQ(figures.measured, figures.steps);
    EXPECT_LE(figures.offset, kPickedPointHeld);
    EXPECT_LE(figures.fallbacks, 1);
    fallbacks += figures.fallbacks + figures.rests;
    if (figures.fallbacks + figures.rests > 0)
      std::printf("seed %llu: the falloff gave way for the drag %d, for the rest of a step %d\n",
                  static_cast<unsigned long long>(c.seed), figures.fallbacks, figures.rests);
    const std::string grid = std::to_string(c.grid);
    figures.print(((c.grid ? "generated " + grid + "x" + grid : "generated star " + std::to_string(c.valence)) +
                   (c.place == 0 ? " next to edge" : " next to corner") + ", seed " + std::to_string(c.seed))
                      .c_str());
  }
  EXPECT_GE(fallbacks, 1);
}

// A control point in the middle of a piece of a generated star of three
// pieces, a net of four control points across a shared side that the
// falloff does not continue across: the rows it holds along such a side (to
// keep that side's continuity) took in every row, the picked one too, and
// the control point did not move at all (0.094 of the piece off where the
// drag put it after three steps). The falloff does not continue there; the
// pick moves by the piece's own laws and follows every step.
TEST(KorDMFuncMovePatchwork, APickWithinTheRowsHeldAlongASideStillMoves) {
  ClassFigures figures;
  generated_drag(9080, 0, 3, 2, 2, false, figures, 3);
  EXPECT_EQ(figures.measured, figures.steps);
  EXPECT_LE(figures.offset, kPickedPointHeld);
  EXPECT_EQ(figures.within, figures.steps);
  EXPECT_EQ(figures.folds, 0);
  figures.print("generated star control point next to middle, seed 9080");
}

// Pieces whose bases differ along their shared sides (the generator's grids:
// each piece its own degrees and knots): a pick next to a shared side
// continues its falloff into the neighbour there, whether a control point
// or a point of the surface is dragged; the neighbour's field meets the
// picked piece's along the whole side, and lifting the pick by a hundredth
// of the piece's size a step is followed whole, with the seams within the
// tolerances.
TEST(KorDMFuncMovePatchwork, TheFalloffContinuesAcrossSidesWhoseBasesDiffer) {
  for (std::uint64_t seed : {101u, 202u, 303u, 404u})
    for (int pick_kind : {2, 1}) {
      KorAssertionRecorder recorder;
      KorCgTestPatchworkOptions options;
      options.max_degree = 4;
      PatchworkSession s(KorCgTest_make_grid_patchwork(seed, 2, options), 2, 2);
      SCOPED_TRACE(s.generated.text + " pick kind " + std::to_string(pick_kind));
      const GeneratedPick pick = generated_pick(s, false, 0);
      const KorCgSplineSurface& picked = *s.surface(pick.piece);
      const int nu = picked.n_control_points_u(), nv = picked.n_control_points_v();
      // A control point clear of the rows a match sets along the side.
      if (pick_kind == 2 && (nu < 7 || nv < 7)) continue;
      const Kor3dPoint at = pick_kind == 2 ? picked.control_point(nu - 4, nv / 2) : picked.position(pick.uv);
      ASSERT_TRUE(s.cache.open_step(2));
      ASSERT_TRUE(s.start(pick.piece, at, pick_kind));
      EXPECT_FALSE(s.function.continued_neighbours().empty());
      std::vector<Kor3dVector> normals;
      patch_fold_figures(s, normals);
      for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        s.function.set_move_dynamic_doit(at + Kor3dVector(0, 0, 0.01 * step * s.generated.size));
        ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
        EXPECT_EQ(s.function.last_step_fraction(), 1.0);
        patch_expect_step_held(s, normals);
      }
      EXPECT_EQ(s.function.cut_back_steps(), 0);
      EXPECT_EQ(s.function.falloff_fallbacks(), 0);
      EXPECT_FALSE(s.function.continued_neighbours().empty());
      EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
      ASSERT_TRUE(s.cache.close_step());
    }
}

// A control point of the middle piece of a generated 3 x 3 grid (skewed
// pieces, each with its own knots: the map of the parameters across every
// seam is not affine), three rows from a side and clear of the rows a match
// sets along the others, lifted by a hundredth of the piece's size a step.
// The falloff continues into all eight neighbours, four of them diagonally
// across a corner between two others, and carries every seam so nearly that
// a step runs at most one readjustment pass, which holds: each step is taken
// whole, within the topology's tolerances. (Fitted onto the picked piece's
// knots alone, the neighbours' rows left the seams next to the picked piece
// up to 2.5 times the curvature tolerance off, and the diagonals' corner
// blocks, averaged between the two neighbours' rows, opened the seams
// between the neighbours and the diagonals; a pass then could not make the
// corners exact without leaving a seam next to the picked piece off its
// levels, and the steps were retried in parts and cut back.)
TEST(KorDMFuncMovePatchwork, TheContinuedFalloffCarriesTheSeamsOfASkewedGridWithItsOwnKnots) {
  int instances = 0, passes = 0, steps = 0;
  for (std::uint64_t seed : {7u, 58u, 113u}) {
    KorAssertionRecorder recorder;
    KorCgTestPatchworkOptions options;
    options.max_degree = 3 + static_cast<int>(seed % 2);
    options.poles = 9 + static_cast<int>(seed % 4);
    PatchworkSession s(KorCgTest_make_grid_patchwork(seed, 3, options), 3, 3);
    SCOPED_TRACE(s.generated.text);
    const std::vector<Kor3dPoint> before = s.control_points();
    const int middle = s.piece(1, 1);
    const KorCgSplineSurface& picked = *s.surface(middle);
    const int nu = picked.n_control_points_u(), nv = picked.n_control_points_v();
    const Kor3dPoint at = picked.control_point(nu - 4, nv / 2);
    ASSERT_TRUE(s.cache.open_step(2));
    ASSERT_TRUE(s.start(middle, at, 2));
    EXPECT_EQ(s.function.continued_neighbours().size(), 8u);
    ++instances;
    std::vector<Kor3dVector> normals;
    patch_fold_figures(s, normals);
    for (int step = 1; step <= 3; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const int passes_before = s.function.readjustment_passes();
      s.function.set_move_dynamic_doit(at + Kor3dVector(0, 0, 0.01 * step * s.generated.size));
      ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
      ++steps;
      EXPECT_LE(s.function.readjustment_passes() - passes_before, 1);
      EXPECT_EQ(s.function.last_step_fraction(), 1.0);
      patch_expect_step_held(s, normals);
    }
    passes += s.function.readjustment_passes();
    EXPECT_EQ(s.function.readjustment_passes(true), 0);
    EXPECT_EQ(s.function.cut_back_steps(), 0);
    EXPECT_EQ(s.function.falloff_fallbacks(), 0);
    end_drag_and_expect_undo(s, before);
  }
  EXPECT_EQ(instances, 3);
  std::printf("skewed 3 x 3 grids with their own knots: %d steps, %d readjustment passes\n", steps, passes);
}

// The same grids of 12 x 12-pole pieces dragged a tenth of a piece's size
// at a step, forth and back: the falloff leaves a residual across the seams
// that one pass closes, and each step is taken whole. (The pass left the
// curvature across a seam next to the picked piece at 0.98 of its level by
// its own measure, which the step guard, holding the seams to 0.95 of their
// levels, refused: every step forth was cut back, to 0.83 and to 0.02 of
// itself on these two grids, after up to thirteen passes.)
TEST(KorDMFuncMovePatchwork, StepsOfATenthOfAPieceOnASkewedGridWithItsOwnKnotsAreTakenWhole) {
  int instances = 0;
  for (std::uint64_t seed : {7u, 58u}) {
    KorAssertionRecorder recorder;
    KorCgTestPatchworkOptions options;
    options.max_degree = 3;
    options.poles = 12;
    PatchworkSession s(KorCgTest_make_grid_patchwork(seed, 3, options), 3, 3);
    SCOPED_TRACE(s.generated.text);
    const std::vector<Kor3dPoint> before = s.control_points();
    const int middle = s.piece(1, 1);
    const Kor3dPoint at = s.surface(middle)->control_point(8, 6);
    ASSERT_TRUE(s.cache.open_step(2));
    ASSERT_TRUE(s.start(middle, at, 2));
    EXPECT_EQ(s.function.continued_neighbours().size(), 8u);
    ++instances;
    std::vector<Kor3dVector> normals;
    patch_fold_figures(s, normals);
    for (double lift : {0.1, 0.05, 0.1}) {
      SCOPED_TRACE("lift " + std::to_string(lift));
      s.function.set_move_dynamic_doit(at + Kor3dVector(0, 0, lift * s.generated.size));
      ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
      EXPECT_EQ(s.function.last_step_fraction(), 1.0);
      patch_expect_step_held(s, normals);
    }
    EXPECT_EQ(s.function.cut_back_steps(), 0);
    EXPECT_EQ(s.function.falloff_fallbacks(), 0);
    end_drag_and_expect_undo(s, before);
  }
  EXPECT_EQ(instances, 2);
}

namespace {

// A drag of the multi-object extrapolation on a 3 x 3 patchwork: the corner
// piece 0 picked on its free side at v-min, pieces 1 and 2 (along that row)
// in the edge map; the pieces' objects made first to last or (`backwards`)
// last to first. The pieces of the move table (by their place in the model),
// each step's share taken and every piece's control points after each step
// (the readjustment run); `ascending` whether the pieces of the edge map lay
// at ascending addresses.
struct MultiDrag {
  std::vector<int> table;
  std::vector<double> values;
  bool ascending = false;
};
MultiDrag multi_extrapolation_drag(std::uint32_t seed, bool backwards) {
  KorAssertionRecorder recorder;
  PatchworkSession s(patchwork_spec(seed, 3, 3, 7, 3), true, backwards);
  MultiDrag out;
  KorDMFuncMove::EdgeInfos edges;
  edges.enter(s.pieces[1], 1);
  edges.enter(s.pieces[2], 1);
  out.ascending = s.pieces[1] < s.pieces[2];
  s.function.set_general_parameter(KorDMParam::Move(
      1, 1, 4, KorArray<bool>(3, false), KorArray<bool>(2, true), KorArray<int>(2, 3), false, 0.0, 0.0,
      Kor3dDirection::z_dir(), Kor3dPoint(), Kor3dDirection::z_dir(), 5.0, true, false, false, false, 3));
  const Kor3dPoint at = s.surface(0)->position(KorUVPar(0.5, 0.0));
  s.function.set_move_dynamic_init(Kor3dLine(at + Kor3dVector(0, 0, 10), Kor3dVector(0, 0, -1)),
                                   KorArray<double>(2, 0.5), Kor3dDirection::y_dir(), 1.0, nullptr, 0, 1, s.pieces[0],
                                   0, 0.01, edges, 3, 2);
  EXPECT_TRUE(s.cache.open_step(2));
  EXPECT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), s.output));
  if (const KorDMFuncMove::MoveTable* table = s.function.modified_infos())
    for (const auto& entry : *table)
      out.table.push_back(
          static_cast<int>(std::find(s.pieces.begin(), s.pieces.end(), entry.first) - s.pieces.begin()));
  for (int step = 1; step <= 3; ++step) {
    s.function.set_move_dynamic_doit(at + Kor3dVector(0.0, -0.06 * step, 0.05 * step));
    EXPECT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    out.values.push_back(s.function.last_step_fraction());
    for (const Kor3dPoint& p : s.control_points()) out.values.insert(out.values.end(), {p.x(), p.y(), p.z()});
  }
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(s.cache.close_step());
  return out;
}

}  // namespace

// The same drag again in one process, the pieces' objects made last to first
// or first to last in turn and blocks of the heap held between the tries, so
// that the pieces of the edge map lie at addresses in either order: the move
// table, whose order the readjustment follows, holds the pieces in the
// model's order every time, and the surfaces come out the same to the last
// bit.
TEST(KorDMFuncMovePatchwork, RepeatedDragsGiveTheSameSurfaces) {
  std::vector<std::unique_ptr<char[]>> held;
  bool ascending = false, descending = false;
  for (const std::uint32_t seed : {41u, 42u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const MultiDrag first = multi_extrapolation_drag(seed, false);
    EXPECT_EQ(first.table, (std::vector<int>{0, 1, 2}));
    (first.ascending ? ascending : descending) = true;
    // Until the addresses came in both orders (in this test), at least twice.
    for (int attempt = 0; attempt < 2 || (attempt < 8 && !(ascending && descending)); ++attempt) {
      for (int b = 0; b < 40; ++b) held.push_back(std::make_unique<char[]>(32 + 48 * ((b * 7 + attempt) % 11)));
      const MultiDrag again = multi_extrapolation_drag(seed, attempt % 2 == 0);
      (again.ascending ? ascending : descending) = true;
      EXPECT_EQ(again.table, first.table) << "attempt " << attempt;
      ASSERT_EQ(again.values.size(), first.values.size());
      std::size_t differ = 0;
      double largest = 0.0;
      for (std::size_t k = 0; k < again.values.size(); ++k)
        if (again.values[k] != first.values[k]) {
          ++differ;
          largest = std::fmax(largest, std::fabs(again.values[k] - first.values[k]));
        }
      EXPECT_EQ(differ, 0u) << "attempt " << attempt << ": " << differ << " values differ, by up to " << largest;
    }
  }
  EXPECT_TRUE(ascending && descending) << "the pieces' addresses always came in the same order";
}

namespace {

// A drag of a tenth of a piece on the generator's skewed 3 x 3 grid of
// 12 x 12-pole pieces with their own knots (a control point of the middle
// piece, forth and back): each step's readjustment pass solves the systems of
// the neighbours' nets. Each step's share taken, the passes run so far and
// every piece's control points after each step.
std::vector<double> readjusted_drag(std::uint64_t seed) {
  KorAssertionRecorder recorder;
  KorCgTestPatchworkOptions options;
  options.max_degree = 3;
  options.poles = 12;
  PatchworkSession s(KorCgTest_make_grid_patchwork(seed, 3, options), 3, 3);
  const int middle = s.piece(1, 1);
  const Kor3dPoint at = s.surface(middle)->control_point(8, 6);
  EXPECT_TRUE(s.cache.open_step(2));
  EXPECT_TRUE(s.start(middle, at, 2));
  std::vector<double> out;
  for (double lift : {0.1, 0.05}) {
    s.function.set_move_dynamic_doit(at + Kor3dVector(0, 0, lift * s.generated.size));
    EXPECT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    out.push_back(s.function.last_step_fraction());
    out.push_back(static_cast<double>(s.function.readjustment_passes()));
    for (const Kor3dPoint& p : s.control_points()) out.insert(out.end(), {p.x(), p.y(), p.z()});
  }
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(s.cache.close_step());
  return out;
}

}  // namespace

// The same drag with readjustment passes again in one process: right after
// itself (its passes assemble the same matrices as the first drag's, whose
// factors the solve keeps and takes again) and after a drag on another grid
// (whose matrices took their place). The surfaces come out the same to the
// last bit every time.
TEST(KorDMFuncMovePatchwork, RepeatedDragsThatReadjustGiveTheSameSurfaces) {
  const std::vector<double> first = readjusted_drag(7);
  ASSERT_GE(first.size(), 2u);
  EXPECT_GT(first[1], 0.0) << "the first step ran no readjustment pass";
  const std::vector<double> again = readjusted_drag(7);
  const std::vector<double> other = readjusted_drag(58);
  const std::vector<double> after = readjusted_drag(7);
  EXPECT_NE(other, first);
  for (const auto& [name, repeated] : {std::pair("right after", &again), std::pair("after another drag", &after)}) {
    ASSERT_EQ(repeated->size(), first.size()) << name;
    std::size_t differ = 0;
    double largest = 0.0;
    for (std::size_t k = 0; k < first.size(); ++k)
      if ((*repeated)[k] != first[k]) {
        ++differ;
        largest = std::fmax(largest, std::fabs((*repeated)[k] - first[k]));
      }
    EXPECT_EQ(differ, 0u) << name << ": " << differ << " values differ, by up to " << largest;
  }
}

namespace {

// Figures of drags whose pick lies on or next to a shared side.
struct SeamPickFigures {
  int instances = 0, steps = 0, whole = 0;
  double followed = 0.0, ridge = 0.0;
  // Per drag: its worst ridge over its steps taken whole (drags with none
  // taken whole are not counted), and the worst bend of its shape across
  // the seam over bands of a hundredth and of a two-hundredth of the piece
  // (see patch_seam_bend).
  std::vector<double> drag_ridges;
  std::vector<std::array<double, 2>> drag_bends;
};

// A drag of a control point on a shared side's own row (pick kind 2) or of
// a point of a shared side (kind 1) of a generated grid (`grid` x `grid`) or
// star (grid 0, `valence` pieces): the middle of a side the picked piece
// shares, lifted by a hundredth of the piece's size a step. The piece
// across the side moves with the pick (the falloff continues into it); the
// field the drag moves the pieces by has one slope across the seam the
// pick lies on, on every step taken whole (no ridge, no crease along the
// seam); every seam keeps the tolerances, nothing folds, and undo restores
// every surface bit for bit. With `next_to` the pick lies next to the side
// instead (the point or the control point of the row next to it, in the
// middle of the side, as the generated drags next to an edge pick), and the
// same holds of the piece across the side.
void seam_pick_drag(std::uint64_t seed, int grid, int valence, int pick_kind, SeamPickFigures& figures,
                    bool next_to = false, double ridge_limit = -1.0) {
  KorAssertionRecorder recorder;
  KorCgTestPatchworkOptions options;
  options.max_degree = 4;
  const bool star = grid == 0;
  PatchworkSession s(generated_patchwork(seed, grid, valence, options), std::max(grid, 1), std::max(grid, 1));
  SCOPED_TRACE(s.generated.text + " pick kind " + std::to_string(pick_kind));
  const std::vector<Kor3dPoint> before = s.control_points();
  const GeneratedPick pick = generated_pick(s, star, 0);
  // The side of the picked piece the pick lies on, and the piece across it.
  int side = -1, across = -1;
  for (const KorCgTestSeam& seam : s.generated.seams) {
    const KorUVPar on = pick.uv;
    for (const auto& [mine, other] : {std::pair(seam.first, seam.second), std::pair(seam.second, seam.first)}) {
      if (mine.piece != pick.piece) continue;
      const bool lies = (mine.side == 0 && on.v() < 0.1) || (mine.side == 1 && on.u() > 0.9) ||
                        (mine.side == 2 && on.v() > 0.9) || (mine.side == 3 && on.u() < 0.1);
      if (lies && side < 0) {
        side = mine.side;
        across = other.piece;
      }
    }
  }
  ASSERT_GE(side, 0);
  const KorCgSplineSurface& picked = *s.surface(pick.piece);
  const KorUVPar uv = next_to ? pick.uv : KorCgTest_side_uv(picked, side, 0.5);
  const int nu = picked.n_control_points_u(), nv = picked.n_control_points_v();
  const int row = next_to ? 1 : 0;
  const int ci = side == 1 ? nu - 1 - row : side == 3 ? row : nu / 2;
  const int cj = side == 2 ? nv - 1 - row : side == 0 ? row : nv / 2;
  const Kor3dPoint at = pick_kind == 2 ? picked.control_point(ci, cj) : picked.position(uv);
  const auto start = patch_copies(s);
  // The start of the drag may cut the pieces finer but keeps every shape.
  ASSERT_TRUE(s.cache.open_step(2));
  ASSERT_TRUE(s.start(pick.piece, at, pick_kind));
  EXPECT_LE(patch_shape_moved(s, start), 1e-9 * s.generated.size) << "the start changed a piece's shape";
  ++figures.instances;
  // The piece that shares the picked side moves with the pick's field.
  EXPECT_GE(s.function.continued_neighbours().find(s.pieces[static_cast<std::size_t>(across)]), 0)
      << "piece " << across << " across side " << side << " of piece " << pick.piece;
  std::vector<Kor3dVector> normals;
  patch_fold_figures(s, normals);
  const Kor3dVector lift(0.0, 0.0, 0.01 * s.generated.size);
  double drag_ridge = -1.0, drag_where = 0.0;
  std::array<double, 2> drag_bend = {0.0, 0.0};
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    s.function.set_move_dynamic_doit(at + lift * step);
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    ++figures.steps;
    figures.followed += s.function.last_step_fraction();
    patch_expect_step_held(s, normals);
    if (s.function.last_step_fraction() < 1.0) continue;
    ++figures.whole;
    const double moved =
        (s.surface(pick.piece)->position(uv) - start[static_cast<std::size_t>(pick.piece)]->position(uv)).length();
    const SeamRidgeFigures r = patch_seam_ridge(s, start, lift.normalized(), moved, pick.piece, across);
    // Next to the side the field is not flat across it: its slope there is
    // carried over the two pieces' normalised parameters, which cross the
    // seam at their own rates, so the slopes part a little.
    const double most = ridge_limit >= 0.0 ? ridge_limit : next_to ? 0.25 : 0.1;
    EXPECT_LE(r.ridge, most) << "seam " << r.seam << " at " << r.where;
    figures.ridge = std::max(figures.ridge, r.ridge);
    if (r.ridge > drag_ridge) {
      drag_ridge = r.ridge;
      drag_where = r.where;
    }
    if (ridge_limit > 1.0) {
      // (Only the full runs measure the shape: it is not asserted.)
      for (int b = 0; b < 2; ++b)
        drag_bend[b] = std::max(
            drag_bend[b],
            patch_seam_bend(s, start, lift.normalized(), moved, b == 0 ? 0.01 : 0.005, pick.piece, across).ridge);
    }
  }
  if (drag_ridge >= 0.0) {
    figures.drag_ridges.push_back(drag_ridge);
    figures.drag_bends.push_back(drag_bend);
    if (patch_verbose())
      std::printf(
          "crease seed %llu valence %d pick kind %d ridge %.3f at %.2f of the seam; the shape bends by %.3f over a "
          "hundredth, %.3f over a two-hundredth\n",
          static_cast<unsigned long long>(seed), valence, pick_kind, drag_ridge, drag_where, drag_bend[0],
          drag_bend[1]);
  }
  end_drag_and_expect_undo(s, before);
}

}  // namespace

// Picks on a shared side: a control point of the side's own row or a point
// of the side, on generated grids of 2 x 2 and 3 x 3 pieces and (points)
// stars of 3 and 5 pieces. Both pieces at the side move with the pick, the
// field is flat across the seam, and the drag is followed: at least 85 %
// of the steps' shares over all of them (a field that is creased along the
// seam left the readjustment more than it carries, and most steps were cut
// back).
TEST(KorDMFuncMovePatchwork, APickOnASharedSideMovesBothPiecesWithAFieldSmoothAcrossTheSeam) {
  SeamPickFigures figures;
  for (std::uint64_t seed : {105u, 226u})
    for (int grid : {2, 3})
      for (int pick_kind : {2, 1}) seam_pick_drag(seed, grid, 4, pick_kind, figures);
  for (int valence : {3, 5}) seam_pick_drag(100u + static_cast<std::uint64_t>(valence), 0, valence, 1, figures);
  ASSERT_GT(figures.steps, 0);
  EXPECT_GE(figures.followed / figures.steps, 0.85);
  std::printf("picks on a shared side: instances %d steps %d (whole %d) mean share taken %.2f worst ridge %.3f\n",
              figures.instances, figures.steps, figures.whole, figures.followed / figures.steps, figures.ridge);
}

// A point next to a side a star's piece shares, in the middle of the side
// (away from the inner point, where its other shared side ends), on stars
// of three, five and six pieces: the piece across the side moves with it,
// with a field smooth across the seam, as across the sides of a grid.
TEST(KorDMFuncMovePatchwork, APickNextToASideOfAStarMovesThePieceAcrossWithAFieldSmoothAcrossTheSeam) {
  SeamPickFigures figures;
  for (std::uint64_t seed : {311u, 742u, 1563u})
    for (int valence : {3, 5, 6})
      seam_pick_drag(seed + static_cast<std::uint64_t>(valence), 0, valence, 1, figures, true);
  ASSERT_GT(figures.steps, 0);
  EXPECT_GE(figures.followed / figures.steps, 0.85);
  std::printf(
      "picks next to a side of a star: instances %d steps %d (whole %d) mean share taken %.2f worst ridge %.3f\n",
      figures.instances, figures.steps, figures.whole, figures.followed / figures.steps, figures.ridge);
}

// A control point next to a side a star's piece shares (on the row next to
// the side, in the middle of it), on stars of three to six pieces: the
// piece across the side moves with it, and after every readjustment the
// field is as smooth across the seam as for a point next to a side. (A
// coarse piece round the inner point takes rows along both of its sides
// there: the readjustment must not leave it twisted next to the corner, a
// ridge across the seam.)
TEST(KorDMFuncMovePatchwork, AControlPointNextToASideOfAStarMovesThePieceAcrossWithAFieldSmoothAcrossTheSeam) {
  SeamPickFigures figures;
  for (std::uint64_t seed : {311u, 742u, 1563u, 2001u})
    for (int valence : {3, 4, 5, 6})
      seam_pick_drag(seed + static_cast<std::uint64_t>(valence), 0, valence, 2, figures, true);
  ASSERT_GT(figures.steps, 0);
  EXPECT_GE(figures.followed / figures.steps, 0.85);
  std::printf(
      "control points next to a side of a star: instances %d steps %d (whole %d) mean share taken %.2f worst ridge "
      "%.3f\n",
      figures.instances, figures.steps, figures.whole, figures.followed / figures.steps, figures.ridge);
}

namespace {

// Figures of drags picked exactly at an inner corner.
struct CornerPickFigures {
  int instances = 0, steps = 0, whole = 0, within = 0, folds = 0, stalled = 0;
  double followed = 0.0, least = 1.0, drift = 0.0, offset = 0.0;
  EdgeFigures worst;
  void print(const char* name) const {
    std::printf(
        "%-46s instances %3d steps %4d within tolerance %4d cut back %3d (none taken %3d, mean share taken %.2f, "
        "least %.2f) folds %3d | gap %.2e angle %.2e curvature %.3f corner off by %.2e of a step, %.2e of the piece\n",
        name, instances, steps, within, steps - whole, stalled, steps ? followed / steps : 1.0, least, folds, worst.gap,
        worst.angle, worst.ratio, drift, offset);
  }
};

// A drag picked exactly at the inner corner of a generated 2 x 2 grid
// (`valence` 0), where its four pieces meet, or at the inner point of a
// generated star of `valence` pieces: the corner control point of piece 0
// (pick kind 2; every piece has one at the same place) or the corner point
// of its surface (kind 1), dragged `steps` steps of a quarter to all of
// `reach` of a piece's size in random directions. After every step every
// seam keeps the tolerances by the independent measurement and nothing
// folds; undo restores every surface bit for bit. Each step's share taken
// (at least `least_share`), and how far the corner lies from where that
// share of the drag puts it (in shares of the step), go into the figures;
// the seams are measured at each number of points of `seam_samples`. (The
// grid's pieces take degrees up to `max_degree`.)
void corner_pick_drag(std::uint64_t seed, int valence, int pick_kind, int steps, double reach, double least_share,
                      CornerPickFigures& figures, std::initializer_list<int> seam_samples = {51}, int max_degree = 4) {
  std::mt19937 rng(static_cast<std::uint32_t>(seed * 2654435761u + 17u));
  KorAssertionRecorder recorder;
  KorCgTestPatchworkOptions options;
  options.max_degree = max_degree;
  const bool star = valence > 0;
  PatchworkSession s(
      star ? KorCgTest_make_star_patchwork(seed, valence, false) : KorCgTest_make_grid_patchwork(seed, 2, options),
      star ? 1 : 2, star ? 1 : 2);
  SCOPED_TRACE(s.generated.text + " pick kind " + std::to_string(pick_kind));
  const std::vector<Kor3dPoint> before = s.control_points();
  const KorCgSplineSurface& picked = *s.surface(0);
  KorUVPar corner = picked.uv_max();
  if (star)
    for (const KorCgTestCorner& inner : s.generated.corners)
      for (const KorCgTestCorner::Member& member : inner.members)
        if (member.piece == 0 && inner.members.size() > 2) corner = member.uv;
  const KorUVPar lo = picked.uv_min(), hi = picked.uv_max();
  const int ci = corner.u() > 0.5 * (lo.u() + hi.u()) ? picked.n_control_points_u() - 1 : 0;
  const int cj = corner.v() > 0.5 * (lo.v() + hi.v()) ? picked.n_control_points_v() - 1 : 0;
  const Kor3dPoint at = pick_kind == 2 ? picked.control_point(ci, cj) : picked.position(corner);
  ASSERT_LE(at.distance(picked.position(corner)), 1e-9);
  // The corner is the one all the pieces share.
  for (int k = 1; k < static_cast<int>(s.pieces.size()); ++k) {
    const KorCgSurface& other = *s.surface(k);
    const KorUVPar lo = other.uv_min(), hi = other.uv_max();
    double nearest = 1e300;
    for (const KorUVPar& uv : {lo, hi, KorUVPar(lo.u(), hi.v()), KorUVPar(hi.u(), lo.v())})
      nearest = std::min(nearest, other.position(uv).distance(at));
    ASSERT_LE(nearest, 1e-9) << "piece " << k;
  }
  ASSERT_TRUE(s.cache.open_step(2));
  ASSERT_TRUE(s.start(0, at, pick_kind));
  ++figures.instances;
  std::vector<Kor3dVector> normals;
  patch_fold_figures(s, normals);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  Kor3dPoint target = at;
  Kor3dVector accepted;  // the displacement the drag has taken so far
  const double moves_by = patch_pick_moves_by(picked, corner, pick_kind);
  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    Kor3dVector drag(any(rng), any(rng), any(rng));
    drag = drag.normalized() * (reach * s.generated.size * (0.25 + 0.75 * std::fabs(any(rng))));
    target = target + drag;
    s.function.set_move_dynamic_doit(target);
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    const double share = s.function.last_step_fraction();
    ++figures.steps;
    figures.followed += share;
    figures.least = std::min(figures.least, share);
    if (share == 1.0) ++figures.whole;
    if (share == 0.0) ++figures.stalled;
    const Kor3dVector asked = (target - at) - accepted;
    accepted = accepted + asked * share;
    const Kor3dPoint now = s.surface(0)->position(corner);
    const double off = now.distance(at + accepted * moves_by);
    figures.drift = std::max(figures.drift, off / asked.length());
    figures.offset = std::max(figures.offset, off / s.generated.size);
    // The corner goes where the drag puts it: every piece's corner there is
    // moved by the share of the drag taken (the pieces round it either move
    // with the pick or by their own picks there), and the readjustment keeps
    // the point they share, so it is off by rounding only. (Where the
    // continued falloff gave way, the picked piece's own move was built on
    // the piece as the accepted step had left it, and the corner ended up to
    // 2.5 times the step off.)
    EXPECT_LE(off, kPickedPointHeld * s.generated.size)
        << "corner off by " << off << " on a step of " << asked.length();
    EdgeFigures f;
    for (const int samples : seam_samples) {
      const EdgeFigures e = patch_worst_seams(s, samples);
      f.gap = std::max(f.gap, e.gap);
      f.angle = std::max(f.angle, e.angle);
      f.ratio = std::max(f.ratio, e.ratio);
    }
    const FoldFigures fold = patch_fold_figures(s, normals);
    if (fold.least_orientation <= 0.0 || fold.least_area <= 1e-6 || f.angle >= 0.5 * std::numbers::pi) ++figures.folds;
    if (f.gap <= kPatchDistance && f.angle <= kPatchAngle && f.ratio <= kPatchRatio) ++figures.within;
    EXPECT_GT(fold.least_orientation, 0.0)
        << "piece " << fold.piece << " at " << fold.where.u() << " " << fold.where.v();
    EXPECT_GT(fold.least_area, 1e-6);
    EXPECT_LT(f.angle, 0.5 * std::numbers::pi);
    EXPECT_LE(f.gap, kPatchDistance);
    EXPECT_LE(f.angle, kPatchAngle);
    EXPECT_LE(f.ratio, kPatchRatio);
    figures.worst.gap = std::max(figures.worst.gap, f.gap);
    figures.worst.angle = std::max(figures.worst.angle, f.angle);
    figures.worst.ratio = std::max(figures.worst.ratio, f.ratio);
    // Most of every step is taken: a designer dragging the corner sees the
    // pieces follow it, a step cut back at most by a tenth (where a whole
    // step would fold).
    EXPECT_GE(share, least_share);
  }
  end_drag_and_expect_undo(s, before);
}

}  // namespace

namespace {

// Figures of drags next to a star's inner point.
struct StarCornerFigures {
  int instances = 0, steps = 0, whole = 0, carried = 0;
  double followed = 0.0, ridge = 0.0;
  void print(const char* name) const {
    std::printf("%s: instances %d (all pieces carried %d) steps %d (whole %d) mean share taken %.2f worst ridge %.3f\n",
                name, instances, carried, steps, whole, steps ? followed / steps : 1.0, ridge);
  }
};

// A drag next to the inner point of a generated star of `valence` pieces:
// a control point of piece 0 in the second row from both of its sides there
// (pick kind 2) or a point of it as near (kind 1). With `lift` the pick is
// lifted by that share of the piece's size a step, and the field the drag
// moves the pieces by has one slope across every seam on the steps taken
// whole (no ridge); otherwise it is dragged `steps` steps in random
// directions by up to a tenth of the piece's size. Every piece round the
// point moves with the pick (the falloff goes on round the corner, not only
// into the two pieces across the picked piece's sides); every seam keeps the
// tolerances, nothing folds, and undo restores every surface bit for bit.
void star_corner_drag(std::uint64_t seed, int valence, int pick_kind, double lift, int steps,
                      StarCornerFigures& figures) {
  KorAssertionRecorder recorder;
  PatchworkSession s(KorCgTest_make_star_patchwork(seed, valence, false), 1, 1);
  SCOPED_TRACE(s.generated.text + " pick kind " + std::to_string(pick_kind));
  const std::vector<Kor3dPoint> before = s.control_points();
  const GeneratedPick pick = generated_pick(s, true, 1);
  const KorCgSplineSurface& picked = *s.surface(pick.piece);
  const int nu = picked.n_control_points_u(), nv = picked.n_control_points_v();
  const int ci = patch_pick_row(pick.unit.u(), nu);
  const int cj = patch_pick_row(pick.unit.v(), nv);
  const Kor3dPoint at = pick_kind == 2 ? picked.control_point(ci, cj) : picked.position(pick.uv);
  const auto start = patch_copies(s);
  // The start of the drag may cut the pieces finer but keeps every shape.
  ASSERT_TRUE(s.cache.open_step(2));
  ASSERT_TRUE(s.start(pick.piece, at, pick_kind));
  EXPECT_LE(patch_shape_moved(s, start), 1e-9 * s.generated.size) << "the start changed a piece's shape";
  ++figures.instances;
  int left_out = -1;
  for (int k = 0; k < valence; ++k)
    if (k != pick.piece && s.function.continued_neighbours().find(s.pieces[static_cast<std::size_t>(k)]) < 0)
      left_out = k;
  EXPECT_LT(left_out, 0) << "piece " << left_out << " does not move with the pick";
  if (left_out < 0) ++figures.carried;
  std::vector<Kor3dVector> normals;
  patch_fold_figures(s, normals);
  std::mt19937 rng(static_cast<std::uint32_t>(seed * 7919u + 31u));
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  Kor3dPoint target = at;
  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    Kor3dVector drag(0.0, 0.0, lift * s.generated.size);
    if (!(lift > 0.0)) {
      drag = Kor3dVector(any(rng), any(rng), any(rng));
      drag = drag.normalized() * (0.1 * s.generated.size * std::fabs(any(rng)));
    }
    target = target + drag;
    s.function.set_move_dynamic_doit(target);
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    ++figures.steps;
    figures.followed += s.function.last_step_fraction();
    patch_expect_step_held(s, normals);
    if (!(lift > 0.0) || s.function.last_step_fraction() < 1.0) continue;
    ++figures.whole;
    const double moved =
        (s.surface(pick.piece)->position(pick.uv) - start[static_cast<std::size_t>(pick.piece)]->position(pick.uv))
            .length();
    const SeamRidgeFigures r = patch_seam_ridge(s, start, Kor3dVector(0.0, 0.0, 1.0), moved);
    EXPECT_LE(r.ridge, 0.5) << "seam " << r.seam << " at " << r.where;
    figures.ridge = std::max(figures.ridge, r.ridge);
  }
  end_drag_and_expect_undo(s, before);
}

}  // namespace

// Picks exactly at the corner where the four pieces of a generated 2 x 2
// grid meet (the pieces with their own degrees and knots): the control point
// every piece there has, or the corner point of a surface, dragged five steps
// of up to a twentieth of a piece's size each. Every piece at the corner
// moves with the pick, and the drag is followed whole with the seams held.
// (The passes refine the picked piece's net onto its neighbours' bases along
// the shared sides; its moves, built on the net it had at init, must place
// their key points on that net again: placed on the refined one, they
// scrambled it at the second step, every further step folded at once and was
// refused, and a drag took a fifth of what was asked.)
TEST(KorDMFuncMovePatchwork, APickExactlyAtTheCornerOfFourPiecesIsFollowedWithTheSeamsHeld) {
  CornerPickFigures figures;
  for (std::uint64_t seed : {311u, 422u, 533u, 644u})
    for (int pick_kind : {2, 1}) corner_pick_drag(seed, 0, pick_kind, 5, 0.05, 0.9, figures);
  ASSERT_GT(figures.steps, 0);
  std::printf(
      "corner picks on 2x2 grids: instances %d steps %d (whole %d) mean share taken %.2f least %.2f corner off by "
      "%.2f of a step | gap %.2e angle %.2e curvature %.3f\n",
      figures.instances, figures.steps, figures.whole, figures.followed / figures.steps, figures.least, figures.drift,
      figures.worst.gap, figures.worst.angle, figures.worst.ratio);
}

// A point of the surface picked exactly at the corner where the four pieces
// of a generated 2 x 2 grid meet, dragged eight steps of up to a tenth of a
// piece's size. Every piece's corner there moves by the drag, and where the
// readjustment has nothing drawn in it moves the pieces themselves: it kept
// no point of theirs and set their shared corner by its solve, 0.011 off
// the drag on a step of 0.028 at the eighth step. It keeps the corner the
// pieces share where the drag put it, and the corner follows every step.
TEST(KorDMFuncMovePatchwork, ACornerDraggedWherePiecesMeetStaysWhereTheDragPutsIt) {
  CornerPickFigures figures;
  corner_pick_drag(574030u, 0, 1, 8, 0.1, 0.0, figures, {51}, 5);
  ASSERT_EQ(figures.steps, 8);
  EXPECT_EQ(figures.within, figures.steps);
  EXPECT_EQ(figures.folds, 0);
  EXPECT_LE(figures.drift, 1e-9);
  figures.print("a corner dragged where four pieces meet");
}

// A control point next to the inner point of generated stars of three
// pieces (each piece its own degrees and knots) lifted a fiftieth of the
// piece's size a step: the two pieces across the picked piece's sides share
// a side at the point, and the falloff goes on round the point through
// both, so the field has no ridge along any seam and the lift is followed
// (with each of the two carrying the picked piece's field by itself, their
// shared seam took two fields: a crease up to sixteen times the pick's
// slope, and a share of 0.88 of the steps taken).
TEST(KorDMFuncMovePatchwork, ALiftNextToTheInnerPointOfAStarOfThreeIsFollowedWithoutARidge) {
  StarCornerFigures figures;
  for (std::uint64_t seed = 1003; seed <= 6003; seed += 1000) star_corner_drag(seed, 3, 2, 0.02, 2, figures);
  ASSERT_GT(figures.steps, 0);
  EXPECT_GE(figures.followed / figures.steps, 0.9);
  figures.print("lifts next to the inner point of a star of three");
}

namespace {

// The weights (u fastest) that the move of `object` gives the control points
// of its net `net`; empty where the object has no move of key points of that net.
std::vector<double> patch_move_weights(const KorDMFuncMove& f, KorDMObject* object, const KorCgSplineSurface& net) {
  KorRCPtr<KorDMMove>** holder = f.modified_infos() ? f.modified_infos()->find(object) : nullptr;
  const auto* move = holder && *holder ? dynamic_cast<const KorDMMoveKP*>((*holder)->get()) : nullptr;
  if (!move) return {};
  const std::size_t nu = net.n_control_points_u(), nv = net.n_control_points_v();
  std::vector<double> out(nu * nv, 0.0);
  for (const KorDMKPMod* mod : move->get_mods()) {
    const auto* weighted = dynamic_cast<const KorDMKPModWeight*>(mod);
    const KorDMKP* kp = weighted ? weighted->used_kp() : nullptr;
    if (!kp || kp->get_index() < 0 || kp->get_index2() < 0 || static_cast<std::size_t>(kp->get_index()) >= nu ||
        static_cast<std::size_t>(kp->get_index2()) >= nv)
      return {};
    out[static_cast<std::size_t>(kp->get_index2()) * nu + static_cast<std::size_t>(kp->get_index())] =
        weighted->get_weight();
  }
  return out;
}

// The field of weights `w` over the net of `s` at uv: its value and its
// gradient in space (in the tangent plane of the surface there), from the
// spline the weights span on the surface's bases.
struct PatchWeightField {
  double value = 0.0;
  Kor3dVector gradient;
};
PatchWeightField patch_weight_field(const KorCgSplineSurface& s, const std::vector<double>& w, const KorUVPar& uv) {
  std::unique_ptr<KorCgSplineSurface> field(s.clone());
  const std::size_t nu = s.n_control_points_u(), nv = s.n_control_points_v();
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i) (void)field->set_control_point(i, j, Kor3dPoint(w[j * nu + i], 0.0, 0.0));
  Kor3dPoint p, f;
  Kor3dVector su, sv, fu, fv;
  s.evaluate(uv, &p, &su, &sv);
  field->evaluate(uv, &f, &fu, &fv);
  // The gradient g = a su + b sv with g . su = f_u and g . sv = f_v.
  const double uu = su % su, uv2 = su % sv, vv = sv % sv, det = uu * vv - uv2 * uv2;
  PatchWeightField out;
  out.value = f.x();
  if (!(det > 0.0)) return out;
  const double a = (fu.x() * vv - fv.x() * uv2) / det, b = (fv.x() * uu - fu.x() * uv2) / det;
  out.gradient = su * a + sv * b;
  return out;
}

// The fraction of side `side` of `s` whose point lies closest to p (the
// closest of 64 even samples, then a golden-section search between its
// neighbours).
double patch_side_closest(const KorCgSurface& s, int side, const Kor3dPoint& p) {
  auto distance = [&](double r) { return s.position(KorCgTest_side_uv(s, side, r)).distance(p); };
  int best = 0;
  for (int k = 1; k <= 64; ++k)
    if (distance(k / 64.0) < distance(best / 64.0)) best = k;
  double lo = std::max(0, best - 1) / 64.0, hi = std::min(64, best + 1) / 64.0;
  const double g = 0.5 * (std::sqrt(5.0) - 1.0);
  for (int k = 0; k < 80; ++k) {
    const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    if (distance(a) < distance(b))
      hi = b;
    else
      lo = a;
  }
  return 0.5 * (lo + hi);
}

}  // namespace

// Points of the surface picked next to the inner point of generated stars of
// three pieces (each piece its own degrees and knots): the falloff goes on
// round the point into the two other pieces, which share a seam there. Read
// from both pieces in space, the field the moves give them (the spline their
// weights span) keeps one value across that seam, and next to the inner
// point its slopes across the seam part no further than along the rest of
// it. (The last piece round the point kept there the rows its own
// continuation across the picked piece's side gave it: next to the point the
// slopes parted by up to 0.63 of the field's largest slope, 0.45 more than
// along the rest of that seam.) How many seams part all along by more than
// a twentieth of that slope is printed: where a piece has too few rows to
// carry the field's second-order expansion through the map of the
// parameters (or it would carry the field far beyond its range), its first
// row still carries the slope, and only where that row alone would carry
// the field far beyond its range does the piece take the product of the
// fields along its two sides (which parted the slopes all along the seam by
// 0.6 to 1.5 times the field's largest slope in 23 of these 60 stars when
// no row was carried in either case).
TEST(KorDMFuncMovePatchwork, TheFieldsCarriedRoundTheInnerPointOfAStarOfThreeMeetOnTheSeamBetweenTheNeighbours) {
  int measured = 0, parted_all_along = 0;
  double worst_slope = 0.0, worst_value = 0.0;
  for (std::uint64_t seed = 1003; seed <= 60003; seed += 1000) {
    KorAssertionRecorder recorder;
    PatchworkSession s(KorCgTest_make_star_patchwork(seed, 3, false), 1, 1);
    SCOPED_TRACE(s.generated.text);
    const GeneratedPick pick = generated_pick(s, true, 1);
    ASSERT_TRUE(s.cache.open_step(2));
    ASSERT_TRUE(s.start(pick.piece, s.surface(pick.piece)->position(pick.uv), 1));
    const KorCgTestSeam* seam = nullptr;
    for (const KorCgTestSeam& candidate : s.generated.seams)
      if (candidate.first.piece != pick.piece && candidate.second.piece != pick.piece) seam = &candidate;
    ASSERT_NE(seam, nullptr);
    const KorCgSplineSurface& a = *s.surface(seam->first.piece);
    const KorCgSplineSurface& b = *s.surface(seam->second.piece);
    const std::vector<double> wa =
        patch_move_weights(s.function, s.pieces[static_cast<std::size_t>(seam->first.piece)], a);
    const std::vector<double> wb =
        patch_move_weights(s.function, s.pieces[static_cast<std::size_t>(seam->second.piece)], b);
    ASSERT_FALSE(wa.empty() || wb.empty()) << "the falloff does not go on round the inner point";
    ++measured;
    // The inner point, and the end of the seam's first side there.
    const Kor3dPoint picked_corner =
        s.surface(pick.piece)->position(KorUVPar(pick.uv.u() < 0.5 ? 0.0 : 1.0, pick.uv.v() < 0.5 ? 0.0 : 1.0));
    const int side_a = seam->first.side, side_b = seam->second.side;
    const bool from_end = a.position(KorCgTest_side_uv(a, side_a, 1.0)).distance(picked_corner) <
                          a.position(KorCgTest_side_uv(a, side_a, 0.0)).distance(picked_corner);
    // Along the seam from the inner point: the largest slope of the field,
    // and how far the two pieces' values and slopes across the seam part,
    // next to the inner point (the first tenth of the seam) and beyond.
    double largest = 0.0, near = 0.0, beyond = 0.0, value = 0.0, top = 0.0;
    for (int k = 0; k <= 90; ++k) {
      const double r = k / 100.0, ra = from_end ? 1.0 - r : r;
      const KorUVPar uva = KorCgTest_side_uv(a, side_a, ra);
      Kor3dPoint p;
      Kor3dVector su, sv;
      a.evaluate(uva, &p, &su, &sv);
      const KorUVPar uvb = KorCgTest_side_uv(b, side_b, patch_side_closest(b, side_b, p));
      const PatchWeightField fa = patch_weight_field(a, wa, uva), fb = patch_weight_field(b, wb, uvb);
      // Across the seam in a's tangent plane.
      const Kor3dVector along = a.position(KorCgTest_side_uv(a, side_a, std::min(1.0, ra + 1e-4))) -
                                a.position(KorCgTest_side_uv(a, side_a, std::max(0.0, ra - 1e-4)));
      const Kor3dVector across = ((su * sv) * along).normalized();
      const double parted = std::fabs(fa.gradient % across - fb.gradient % across);
      largest = std::max({largest, fa.gradient.length(), fb.gradient.length()});
      top = std::max({top, std::fabs(fa.value), std::fabs(fb.value)});
      (r <= 0.1 ? near : beyond) = std::max(r <= 0.1 ? near : beyond, parted);
      value = std::max(value, std::fabs(fa.value - fb.value));
    }
    ASSERT_GT(largest, 0.0);
    // The field meets on the seam next to the inner point as it does beyond.
    EXPECT_LE(near, beyond + 0.05 * largest)
        << "slopes across the seam part by " << near / largest << " of the largest next to the inner point, "
        << beyond / largest << " beyond";
    EXPECT_LE(value, 1e-3 * top);
    worst_slope = std::max(worst_slope, (near - beyond) / largest);
    if (beyond > 0.05 * largest) ++parted_all_along;
    worst_value = std::max(worst_value, value / top);
  }
  EXPECT_GT(measured, 0);
  std::printf(
      "fields round the inner point of stars of three: %d seams (%d parting all along), slopes next to the point "
      "part by at most %.4f of the largest more than beyond, values by %.2e\n",
      measured, parted_all_along, worst_slope, worst_value);
}

// Control points next to the inner point of generated stars of five and six
// pieces (each piece its own degrees and knots) lifted a fiftieth of the
// piece's size a step: the falloff goes on round the point through every
// piece there, not only into the two pieces across the picked piece's
// sides. (The others were left to the readjustment, which pulled them after
// those two: here a ridge along the seams of 0.27 of the pick's slope per
// piece size.) Every piece moves with the pick, the field has no ridge
// along any seam on the steps taken whole (about 0.11 here), and the lift
// is followed.
TEST(KorDMFuncMovePatchwork, ALiftNextToTheInnerPointOfAStarOfFiveOrSixCarriesEveryPieceRoundIt) {
  StarCornerFigures figures;
  for (const std::uint64_t seed : {1005u, 2006u, 3005u, 4006u, 5005u, 6006u})
    star_corner_drag(seed, static_cast<int>(seed % 10), 2, 0.02, 2, figures);
  EXPECT_EQ(figures.carried, figures.instances);
  ASSERT_GT(figures.steps, 0);
  EXPECT_GE(figures.followed / figures.steps, 0.9);
  EXPECT_GT(figures.whole, 0);
  EXPECT_LE(figures.ridge, 0.2);
  figures.print("lifts next to the inner point of a star of five or six");
}

// Points of the surface dragged in random directions next to the inner
// point of generated stars of 3, 5 and 6 pieces: every piece round the point
// moves with the pick, every seam keeps the tolerances and nothing folds at
// any step (the share of the steps taken is printed).
TEST(KorDMFuncMovePatchwork, DragsOfAPointNextToAStarsInnerPointCarryEveryPieceRoundIt) {
  StarCornerFigures figures;
  for (const std::uint64_t seed : {7003u, 31005u, 7006u})
    star_corner_drag(seed, static_cast<int>(seed % 10), 1, 0.0, 3, figures);
  EXPECT_EQ(figures.carried, figures.instances);
  figures.print("drags of a point next to a star's inner point");
}

// The same picks exactly at the inner point of generated stars of three to
// six pieces, every piece with its own degrees and knots. Next to the inner
// point the difference of the curvatures across a seam peaks between the
// guard's samples at twice what they read (a step read 0.025 of the
// curvature tolerance's 0.05 there, below where the guard searched for
// peaks, and was shown at 0.052); the guard also measures each side
// against the nearest points of its neighbour's. Every step shown keeps the
// seams, and every piece round the point moves with the pick as one (by
// one smooth field of the distance from the point, one field along every
// seam): each step is taken whole or nearly. (Each piece moved by its own
// key-point pick, with laws over its own rows, the fields parted along the
// seams between pieces of other numbers of rows: a mean share of 0.73 of
// the steps here, some steps not taken at all.)
TEST(KorDMFuncMovePatchwork, APickExactlyAtTheInnerPointOfAStarIsShownOnlyWithTheSeamsHeld) {
  CornerPickFigures figures;
  for (std::uint64_t seed : {536u})
    for (int valence = 3; valence <= 6; ++valence)
      for (int pick_kind : {2}) corner_pick_drag(seed, valence, pick_kind, 5, 0.05, 0.9, figures);
  ASSERT_GT(figures.steps, 0);
  EXPECT_GE(figures.followed / figures.steps, 0.95);
  std::printf(
      "corner picks on stars: instances %d steps %d (whole %d) mean share taken %.2f least %.2f corner off by "
      "%.2f of a step | gap %.2e angle %.2e curvature %.3f\n",
      figures.instances, figures.steps, figures.whole, figures.followed / figures.steps, figures.least, figures.drift,
      figures.worst.gap, figures.worst.angle, figures.worst.ratio);
}

// Drags picked exactly at the inner corner of generated 2 x 2 grids and at
// the inner point of generated stars (every piece with its own degrees and
// knots), control points and points of the surface, dragged by steps of up
// to a tenth of a piece: every piece round the corner moves by one smooth
// field of the distance from it, so the pieces go on meeting across every
// seam there, and every step is taken whole with the seams held. (Each
// piece moved by the laws of a point pick at its corner, falling from it
// with a slope, the field was creased across every seam through the
// corner; the readjustment could not take the crease out once the corner
// had moved a little, and each of these drags was cut back at most of its
// steps, many of them not taken at all.)
TEST(KorDMFuncMovePatchwork, DragsExactlyAtAnInnerCornerAreTakenWhole) {
  struct Drag {
    std::uint64_t seed;
    int valence, pick_kind, steps;
  };
  for (const Drag& d :
       {Drag{571060u, 0, 2, 4}, Drag{971030u, 0, 1, 5}, Drag{970360u, 3, 2, 5}, Drag{974430u, 4, 1, 5}}) {
    CornerPickFigures figures;
    corner_pick_drag(d.seed, d.valence, d.pick_kind, d.steps, 0.1, 1.0, figures, {51}, 5);
    EXPECT_EQ(figures.whole, figures.steps) << "seed " << d.seed;
    EXPECT_EQ(figures.within, figures.steps) << "seed " << d.seed;
    EXPECT_EQ(figures.folds, 0) << "seed " << d.seed;
    figures.print(("a drag exactly at a corner, seed " + std::to_string(d.seed)).c_str());
  }
}

// A point exactly at the inner corner of a generated 2 x 2 grid dragged by a
// tenth of a piece a step: the readjustment left a seam open by 1.6e-7 to
// 5e-7, within the topology's tolerance of 1e-6 but wider than its last
// accepted gap by more than the guard let a side open in one step, and the
// drag stalled (most steps not taken at all, however small the part). A
// seam the topology holds may open anywhere within nine tenths of its
// tolerance: every step is taken whole, and the independent measurement
// holds every seam to the tolerance.
TEST(KorDMFuncMovePatchwork, ASeamMayOpenWithinItsToleranceBeyondItsLastGap) {
  CornerPickFigures figures;
  corner_pick_drag(1785030u, 0, 1, 8, 0.1, 1.0, figures, {51}, 5);
  EXPECT_EQ(figures.whole, figures.steps);
  EXPECT_EQ(figures.within, figures.steps);
  EXPECT_EQ(figures.folds, 0);
  figures.print("a drag exactly at a corner whose seams open within the tolerance");
}

// A control point exactly at the inner point of a generated star of three
// pieces dragged three steps. It once showed a fold: at the third step the
// pieces, each moved by its own pick, squeezed a neighbour's corner until it
// turned over in a patch narrower than the guard's dense samples (about a
// hundredth of the piece next to the point, where the normals at the samples
// round it had turned by two degrees at most). The guard now also looks
// between its samples where the area between Su and Sv thins, and such a
// pick carries every piece round the point as one: nothing folds and every
// step keeps the seams.
TEST(KorDMFuncMovePatchwork, AFoldNarrowerThanTheGuardsSamplesAtAStarsInnerPointIsNeverShown) {
  CornerPickFigures figures;
  corner_pick_drag(428u, 3, 2, 3, 0.05, 0.0, figures);
  ASSERT_EQ(figures.steps, 3);
  EXPECT_EQ(figures.folds, 0);
  EXPECT_EQ(figures.within, figures.steps);
  figures.print("a corner pick that once folded narrowly");
}

// The same drag at the inner point of a star of six pieces, the seams
// measured at every step as the independent measure does, at 41 to 101
// evenly spaced points (six such measures). Next to the inner point the largest curvature of a
// seam peaks within a fiftieth of it; the guard took that peak in full into
// the ratio it holds the difference of the curvatures to, where a measure
// whose samples straddle the peak divides by less: the guard read less
// than 0.0475 where such measures read up to 0.074. It takes as largest
// only what holds over a stretch that every such measure samples.
TEST(KorDMFuncMovePatchwork, TheCurvatureOfASeamNextToAStarsInnerPointHoldsForEveryEvenMeasure) {
  CornerPickFigures figures;
  corner_pick_drag(428u, 6, 2, 3, 0.05, 0.0, figures, {41, 45, 51, 61, 81, 101});
  ASSERT_EQ(figures.steps, 3);
  EXPECT_EQ(figures.within, figures.steps);
  figures.print("a corner pick measured at 41 to 101 points");
}

// A control point exactly at the inner point of a generated star of three
// pieces dragged three steps of up to a tenth of a piece each. Next to the
// dragged point the normals turn by more than 60 degrees in one step while
// every piece stays regular (no normal turned over, |Su x Sv| well away from
// zero): the guard counted every turn beyond 60 degrees as a fold and cut
// the drag back to a share of 0.58 of its steps (two of them to 0.41 and
// 0.34). Every step is now taken whole or nearly, and nothing folds by the
// independent check.
TEST(KorDMFuncMovePatchwork, ALargeTurnOfTheNormalsNextToADraggedCornerIsNoFold) {
  CornerPickFigures figures;
  corner_pick_drag(915u, 3, 2, 3, 0.1, 0.75, figures, {51}, 5);
  ASSERT_EQ(figures.steps, 3);
  EXPECT_GE(figures.followed / figures.steps, 0.9);
  EXPECT_EQ(figures.folds, 0);
  EXPECT_EQ(figures.within, figures.steps);
  figures.print("a corner dragged a tenth of a piece a step");
}

namespace {

// The unit normals of face k of a trimmed pair on a grid over its part of
// the plane (a collapsed point gives the zero vector).
std::vector<Kor3dVector> trimmed_normals(const PatchworkSession& s, int k) {
  std::vector<Kor3dVector> out;
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 20; ++j) {
      const double x = 2.0 * i / 40.0, y = j / 20.0;
      if (!s.trimmed.inside(k, x, y)) continue;
      Kor3dPoint p;
      Kor3dVector su, sv;
      s.surface(k)->evaluate(s.trimmed.uv_of(k, x, y), &p, &su, &sv);
      const Kor3dVector cross = su * sv;
      out.push_back(cross.length() > 1e-6 * su.length() * sv.length() ? cross.normalized() : Kor3dVector());
    }
  return out;
}

// What the topology holds a seam along a trimming curve to: the follower's
// side is fitted to the leader's within a thousandth (positions and
// derivatives) and its tangent plane within a hundredth of a radian, not to
// the distance tolerance of shared sides.
constexpr double kTrimmedSeamGap = 1e-3, kTrimmedSeamAngle = 1e-2;

// A drag on a trimmed pair of the topology's generator (two faces cut from
// one field that meet along a curve inside their surfaces): face 0 picked
// next to the shared curve (place 0) or in the middle of its part (2), a
// control point of its surface (pick kind 2) or a point of it (1), dragged
// 5 to 20 steps (at most `most_steps`) of up to a tenth of the face's size.
// After every step the shared curve keeps the topology's gap and normal
// angle for such seams (closest points
// and normals from the surfaces' own evaluation), neither face turns a
// normal over inside its part, and undo restores both surfaces bit for bit.
void trimmed_drag(std::uint64_t seed, int pick_kind, int place, ClassFigures& figures, int most_steps = 20) {
  std::mt19937 rng(static_cast<std::uint32_t>(seed * 7919u + 41u));
  KorAssertionRecorder recorder;
  PatchworkSession s(KorCgTest_make_trimmed_pair(seed));
  SCOPED_TRACE(s.trimmed.text + " pick kind " + std::to_string(pick_kind) + " place " + std::to_string(place));
  const std::vector<Kor3dPoint> before = s.control_points();
  // Next to the shared curve: a tenth of the face's width inside it at a
  // random height; in the middle: half way between its outer side and the curve.
  const double t = std::uniform_real_distribution<double>(0.3, 0.7)(rng);
  const KorUVPar on_curve = s.trimmed.shared_uv(0, t);
  const double x_curve = s.trimmed.origin_x[0] + s.trimmed.scale_x[0] * on_curve.u();
  const double y = s.trimmed.origin_y[0] + s.trimmed.scale_y[0] * on_curve.v();
  const double x = place == 0 ? x_curve - 0.1 : 0.5 * x_curve;
  ASSERT_TRUE(s.trimmed.inside(0, x, y));
  const KorUVPar uv = s.trimmed.uv_of(0, x, y);
  const KorCgSplineSurface& picked = *s.surface(0);
  const int nu = picked.n_control_points_u(), nv = picked.n_control_points_v();
  const int ci = patch_pick_row(uv.u(), nu);
  const int cj = patch_pick_row(uv.v(), nv);
  const Kor3dPoint at = pick_kind == 2 ? picked.control_point(ci, cj) : picked.position(uv);
  ASSERT_TRUE(s.cache.open_step(2));
  ASSERT_TRUE(s.start(0, at, pick_kind));
  ++figures.instances;
  std::vector<Kor3dVector> normals[2] = {trimmed_normals(s, 0), trimmed_normals(s, 1)};
  const int steps = std::min(std::uniform_int_distribution<int>(5, 20)(rng), most_steps);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  Kor3dPoint target = at;
  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    Kor3dVector drag(any(rng), any(rng), any(rng));
    drag = drag.normalized() * (0.1 * s.trimmed.size * std::fabs(any(rng)));
    target = target + drag;
    s.function.set_move_dynamic_doit(target);
    ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
    const double share = s.function.last_step_fraction();
    figures.take_share(share);
    const KorCgTestSeamFigures seam = KorCgTest_measure_trimmed_seam(*s.surface(0), *s.surface(1), s.trimmed, 51);
    double orientation = 1.0;
    for (int k = 0; k < 2; ++k) {
      const std::vector<Kor3dVector> now = trimmed_normals(s, k);
      orientation = std::min(orientation, patch_least_orientation(now, normals[k]));
      normals[k] = now;
    }
    EXPECT_GT(orientation, 0.0);
    if (!(orientation > 0.0)) ++figures.folds;
    EdgeFigures f;
    f.gap = seam.gap;
    f.angle = seam.angle;
    figures.expect_within(f, orientation, kTrimmedSeamGap, kTrimmedSeamAngle, std::numeric_limits<double>::infinity());
  }
  end_drag_and_expect_undo(s, before);
}

}  // namespace

// The bend of a shape across a seam, measured where the shape lies, tells a
// crease from a smooth field: on generated 2 x 2 grids (each piece with its
// own knots), a tilt of every piece (its net moved by one affine field,
// which moves the surface by that field) bends next to nothing; a ramp of
// one piece that starts at the seam, the piece across unmoved, creases the
// seam by as much over both bands.
TEST(KorDMFuncMovePatchwork, TheBendOfADraggedShapeAcrossASeamTellsACreaseFromASmoothField) {
  const Kor3dVector e(0.0, 0.0, 1.0);
  for (std::uint64_t seed : {31u, 47u, 112u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (bool ramp : {false, true}) {
      PatchworkSession s(KorCgTest_make_grid_patchwork(seed, 2), 2, 2);
      const auto start = patch_copies(s);
      // The piece across the first piece's u-max side.
      int across = -1;
      for (const KorCgTestSeam& seam : s.generated.seams) {
        if (seam.first.piece == 0 && seam.first.side == 1) across = seam.second.piece;
        if (seam.second.piece == 0 && seam.second.side == 1) across = seam.first.piece;
      }
      ASSERT_GE(across, 0);
      const double shift = 0.05 * s.generated.size;
      for (int k = 0; k < static_cast<int>(s.pieces.size()); ++k) {
        if (ramp && k != 0) continue;
        auto* piece = const_cast<KorCgSplineSurface*>(s.surface(k));
        const std::size_t nu = piece->n_control_points_u();
        for (std::size_t i = 0; i < nu; ++i)
          for (std::size_t j = 0; j < piece->n_control_points_v(); ++j) {
            const Kor3dPoint p = piece->control_point(i, j);
            // The ramp is zero on the seam's row and rises into the piece.
            const double by = ramp ? static_cast<double>(nu - 1 - i) / static_cast<double>(nu - 1)
                                   : (0.6 * p.x() - 0.8 * p.y()) / s.generated.size;
            ASSERT_FALSE(piece->set_control_point(i, j, p + e * (shift * by)).failed());
          }
      }
      const double wide = patch_seam_bend(s, start, e, shift, 0.01, 0, across).ridge;
      const double narrow = patch_seam_bend(s, start, e, shift, 0.005, 0, across).ridge;
      if (!ramp) {
        // (The bands' chords on the curved pieces only, halving with the band.)
        EXPECT_LT(wide, 1e-2);
        EXPECT_LT(narrow, 0.6 * wide);
      } else {
        EXPECT_GT(wide, 0.5);
        EXPECT_NEAR(narrow / wide, 1.0, 0.1);
      }
    }
  }
}

// The crease along the seam next to a star's piece, measured over many
// stars (full runs only): a control point next to a side the star's first
// piece shares, in the middle of it (on coarse pieces three rows from the
// inner point, where the falloff ends), lifted three hundredths of a piece
// in three steps, as in the test of a control point next to a side of a
// star. Per drag, the worst difference of the field's slopes across the
// seam either side (at 19 points of it, in shares of the pick's
// displacement per piece size) over its steps taken whole (over the
// pieces' parameters: see patch_seam_ridge); printed per
// valence: the drags, the worst, the mean, and how many part by more than a
// quarter and by more than a half. Then the shape's bend across the seam
// where it lies (patch_seam_bend) over bands of a hundredth and a
// two-hundredth of the piece: the worst and the mean of each, and the most
// the narrower band keeps of the wider's where that is over 0.1. Every step
// keeps the seams and folds nothing, as everywhere; the figures are
// printed, neither is held to a bound here.
TEST(KorDMFuncMovePatchwork, FullRunsMeasureTheCreaseAcrossTheSeamNextToAStarsSide) {
  const int instances = patch_instances();
  if (instances <= 0) GTEST_SKIP() << "run with MOVE_PATCHWORK_INSTANCES set";
  if (!patch_class_wanted("star control point crease next to a side")) GTEST_SKIP() << "class not asked for";
  const std::uint64_t offset = patch_seed_offset();
  SCOPED_TRACE("MOVE_PATCHWORK_SEED_OFFSET " + std::to_string(offset));
  for (int valence : {3, 4, 5, 6}) {
    SeamPickFigures figures;
    for (int i = 0; i < instances; ++i) {
      const std::uint64_t seed =
          60000u + 100u * static_cast<unsigned>(valence) + 1000u * static_cast<unsigned>(i) + offset;
      seam_pick_drag(seed, 0, valence, 2, figures, true, 1e9);
    }
    double worst = 0.0, sum = 0.0;
    int over_quarter = 0, over_half = 0;
    for (double r : figures.drag_ridges) {
      worst = std::max(worst, r);
      sum += r;
      over_quarter += r > 0.25 ? 1 : 0;
      over_half += r > 0.5 ? 1 : 0;
    }
    const std::size_t n = figures.drag_ridges.size();
    std::printf(
        "star control point crease next to a side, valence %d: drags %d (measured %zu) steps %d (whole %d) worst "
        "ridge %.3f mean %.3f over 0.25 %d over 0.5 %d\n",
        valence, figures.instances, n, figures.steps, figures.whole, worst, n ? sum / static_cast<double>(n) : 0.0,
        over_quarter, over_half);
    // The shape's bend across the seam over the two bands: a smooth shape
    // halves it with the band, a crease keeps it.
    double bend[2] = {0.0, 0.0}, bend_sum[2] = {0.0, 0.0}, kept = 0.0;
    for (const std::array<double, 2>& b : figures.drag_bends) {
      for (int k = 0; k < 2; ++k) {
        bend[k] = std::max(bend[k], b[k]);
        bend_sum[k] += b[k];
      }
      if (b[0] > 0.1) kept = std::max(kept, b[1] / b[0]);
    }
    const double count = std::max<double>(1.0, static_cast<double>(figures.drag_bends.size()));
    std::printf(
        "  the shape across the seam, valence %d: worst bend %.3f over a hundredth of the piece (mean %.3f), %.3f "
        "over a two-hundredth (mean %.3f); where over 0.1, the narrower band keeps at most %.2f of it\n",
        valence, bend[0], bend_sum[0] / count, bend[1], bend_sum[1] / count, kept);
  }
}

// The classes only the full run (MOVE_PATCHWORK_INSTANCES) drags: picks
// exactly at the inner corner of generated 2 x 2 grids (degrees up to 5) and
// at the inner point of stars of 3 to 6 pieces, control points and points of
// the surface, dragged 5 to 20 steps of up to a tenth of a piece's size; and
// long drags of 20 steps on generated 2 x 2 and 3 x 3 grids of fine pieces
// (12 to 16 poles, degree 3 to 5, every piece the same basis); and drags on
// the generator's trimmed pairs. Every step keeps every seam within the
// tolerances by the independent measurement and folds nothing; undo
// restores every surface bit for bit.
TEST(KorDMFuncMovePatchwork, FullRunsDragExactCornersAndFinePiecesLong) {
  const int instances = patch_instances();
  if (instances <= 0) GTEST_SKIP() << "run with MOVE_PATCHWORK_INSTANCES set";
  const std::uint64_t offset = patch_seed_offset();
  SCOPED_TRACE("MOVE_PATCHWORK_SEED_OFFSET " + std::to_string(offset));
  for (int valence : {0, 3, 4, 5, 6})
    for (int pick_kind : {2, 1}) {
      const std::string name = std::string("generated ") +
                               (valence ? "star " + std::to_string(valence) : std::string("2x2")) + " " +
                               (pick_kind == 2 ? "control point" : "surface point") + " exactly at the corner";
      if (!patch_class_wanted(name)) continue;
      CornerPickFigures figures;
      for (int i = 0; i < instances; ++i) {
        const std::uint64_t seed = 70000u + 100u * static_cast<unsigned>(valence) +
                                   30u * static_cast<unsigned>(pick_kind) + 1000u * static_cast<unsigned>(i) + offset;
        std::mt19937 rng(static_cast<std::uint32_t>(seed * 31u + 5u));
        const int steps = std::uniform_int_distribution<int>(5, 20)(rng);
        corner_pick_drag(seed, valence, pick_kind, steps, 0.1, 0.0, figures, {51}, 5);
      }
      figures.print(name.c_str());
    }
  const char* places[] = {"edge", "corner", "middle"};
  for (int grid : {2, 3})
    for (int pick_kind : {2, 1})
      for (int place = 0; place < 3; ++place) {
        const std::string name = "generated " + std::to_string(grid) + "x" + std::to_string(grid) + " fine " +
                                 (pick_kind == 2 ? "control point" : "surface point") + " next to " + places[place] +
                                 ", 20 steps";
        if (!patch_class_wanted(name)) continue;
        ClassFigures figures;
        for (int i = 0; i < instances; ++i) {
          const std::uint64_t seed = 80000u + 100u * static_cast<unsigned>(grid) +
                                     30u * static_cast<unsigned>(pick_kind) + 10u * static_cast<unsigned>(place) +
                                     1000u * static_cast<unsigned>(i) + offset;
          std::mt19937 rng(static_cast<std::uint32_t>(seed * 131u + 3u));
          const int degree = std::uniform_int_distribution<int>(3, 5)(rng);
          // Every third instance the finest pieces, 16 x 16 poles.
          const int poles = i % 3 == 0 ? 16 : std::uniform_int_distribution<int>(12, 16)(rng);
          generated_drag(seed, grid, 4, pick_kind, place, true, figures, 20, poles, degree);
        }
        figures.print(name.c_str());
      }
  // (A face is dragged by points of its surface: a key-point pick of a face
  // finds none.)
  for (int pick_kind : {1})
    for (int place : {0, 2}) {
      const std::string name = std::string("generated trimmed pair ") +
                               (pick_kind == 2 ? "control point" : "surface point") +
                               (place == 0 ? " next to the shared curve" : " in the middle");
      if (!patch_class_wanted(name)) continue;
      ClassFigures figures;
      for (int i = 0; i < instances; ++i)
        trimmed_drag(90000u + 30u * static_cast<unsigned>(pick_kind) + 10u * static_cast<unsigned>(place) +
                         1000u * static_cast<unsigned>(i) + offset,
                     pick_kind, place, figures);
      figures.print(name.c_str());
    }
}

// A surface point of a generated trimmed pair next to the shared curve,
// dragged three steps: at the second the readjustment of the other face
// answered true with the shared curve open by a third of the face's size.
// The guard measures the seams along trimming curves too (closest points
// along either face's side of the curve, gap and normal angle) and never
// shows a step that opens one beyond the topology's tolerances for them.
TEST(KorDMFuncMovePatchwork, ADragOnATrimmedPairNeverShowsAnOpenSeam) {
  ClassFigures figures;
  trimmed_drag(598030u, 1, 0, figures, 3);
  ASSERT_EQ(figures.steps, 3);
  EXPECT_EQ(figures.within, figures.steps);
  figures.print("a trimmed pair dragged next to the shared curve");
}
// A point of a generated trimmed pair next to the shared curve dragged four
// steps: three were cut back (one not taken at all) for turns of the
// normal outside the face, on the part of its surface the trimming hides
// and the readjustment does not hold. Only the part inside the face is
// shown, and only there is a fold looked for: every step is taken whole,
// folds nothing inside either face and keeps the seam.
TEST(KorDMFuncMovePatchwork, ADragOnATrimmedPairIsNotCutBackForTheSurfaceOutsideTheFace) {
  ClassFigures figures;
  trimmed_drag(790030u, 1, 0, figures, 4);
  ASSERT_EQ(figures.steps, 4);
  EXPECT_EQ(figures.cut_back, 0);
  EXPECT_EQ(figures.within, figures.steps);
  EXPECT_EQ(figures.folds, 0);
  figures.print("a trimmed pair dragged whole");
}

namespace {

// Drags one after another on one generated patchwork, as a designer works
// on it: `drags` drags of `steps` steps each, every one a control point or
// a point of the surface in turn, of the most surrounded piece (next to its
// edge, its corner and in its middle in turn), pulled up to a tenth of a
// piece a step, each drag one step of the cache. After every step every
// seam keeps the tolerances, and all the pieces together hold no more
// control points than the readjustment lets the nets of one pass grow to.
// `most`: the most control points the pieces held.
void drags_one_after_another(std::uint64_t seed, int grid, int valence, int poles, int drags, int steps,
                             std::size_t& most) {
  std::mt19937 rng(static_cast<std::uint32_t>(seed * 7919u + 31u));
  KorAssertionRecorder recorder;
  KorCgTestPatchworkOptions options;
  options.poles = poles;
  PatchworkSession s(generated_patchwork(seed, grid, valence, options), std::max(grid, 1), std::max(grid, 1));
  SCOPED_TRACE(s.generated.text);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  for (int d = 1; d <= drags; ++d) {
    SCOPED_TRACE("drag " + std::to_string(d));
    const GeneratedPick pick = generated_pick(s, grid <= 0, d % 3);
    const KorCgSplineSurface& picked = *s.surface(pick.piece);
    const int nu = picked.n_control_points_u(), nv = picked.n_control_points_v();
    const int ci = patch_pick_row(pick.unit.u(), nu);
    const int cj = patch_pick_row(pick.unit.v(), nv);
    const int kind = d % 2 == 1 ? 2 : 1;
    const Kor3dPoint at = kind == 2 ? picked.control_point(ci, cj) : picked.position(pick.uv);
    ASSERT_TRUE(s.cache.open_step(d + 1));
    ASSERT_TRUE(s.start(pick.piece, at, kind));
    Kor3dPoint target = at;
    for (int step = 1; step <= steps; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const Kor3dVector drag(any(rng), any(rng), any(rng));
      target = target + drag.normalized() * (0.1 * s.generated.size * std::fabs(any(rng)));
      s.function.set_move_dynamic_doit(target);
      ASSERT_TRUE(s.modifier.apply_dynamic_function_doit(s.output));
      const EdgeFigures f = patch_worst_seams(s);
      EXPECT_LE(f.gap, kPatchDistance);
      EXPECT_LE(f.angle, kPatchAngle);
      EXPECT_LE(f.ratio, kPatchRatio);
      const std::size_t points = patch_control_points(s);
      most = std::max(most, points);
      EXPECT_LE(points, 12000u) << "the nets grew drag after drag";
    }
    EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
    ASSERT_TRUE(s.cache.close_step());
  }
}

}  // namespace

// A designer drags again and again on one patchwork. The neighbours a drag
// draws in are cut finer where its field needs it, and the readjustment
// gives the nets along every shared side each other's breakpoints, so what
// one drag cut into a neighbour comes back through its neighbours as the
// next drag's source: cut again at every drag, the neighbours of the
// skewed 3 x 3 grid of 12 x 12-pole pieces went from 12 to 21, 39 and 75
// poles a direction in three drags of its middle piece (33,000 control
// points, seconds and gigabytes a step). A neighbour is cut finer for a
// drag's field only while its net is coarse, the pieces hold no more
// control points than the readjustment lets its nets grow to, and every
// seam holds after every step. (More instances with
// MOVE_PATCHWORK_INSTANCES, eight drags of three steps each.)
TEST(KorDMFuncMovePatchwork, DragsOneAfterAnotherKeepTheNetsBounded) {
  struct Row {
    int grid, valence, poles;
  };
  const int instances = std::max(1, patch_instances());
  const bool full = patch_instances() > 0;
  for (const Row& row : {Row{3, 4, 12}, Row{3, 4, 0}, Row{2, 4, 0}, Row{0, 5, 0}, Row{-1, 4, 0}, Row{-2, 3, 0}}) {
    for (int i = patch_first_instance(); i < instances; ++i) {
      const std::uint64_t seed = 7 + 1000u * static_cast<std::uint64_t>(i) + 100u * generator_number(row.grid) +
                                 static_cast<std::uint64_t>(row.poles) + patch_seed_offset();
      SCOPED_TRACE("seed " + std::to_string(seed));
      std::size_t most = 0;
      drags_one_after_another(seed, row.grid, row.valence, row.poles, full ? 8 : 5, full ? 3 : 2, most);
      if (full)
        std::printf("%s (%d poles) seed %llu: at most %zu control points\n", generator_name(row.grid).c_str(),
                    row.poles, static_cast<unsigned long long>(seed), most);
    }
  }
}
