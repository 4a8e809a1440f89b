// Tests of KorBtWireProjectionOperator: a line projected normally and along a
// direction onto the wave lies on it within the precision, the far test, and
// the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KelCgDist.h"
#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtWireProjectionOperator.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {

// These cases project a straight line onto a wave-shaped shell, along the surface normals or along
// a fixed direction, and measure the result independently of the operator. The helpers build the
// line as a one-edge wire and the wave as a one-face shell, and sample the distance from the
// resulting wires back to the surface. Wire and shell stay with the test while the operator works
// on plain pointers, so both must outlive it. Settings can be changed between runs of one
// operator, which the far test relies on.
std::unique_ptr<KorBrWire> projection_line(const Kor3dPoint& a, const Kor3dPoint& b) {
  KorArray<Kor3dPoint> pts{a, b};
  KorArray<KorCgCurve*> curves{new KorCgSplineCurve(KorSbQrtBSpline(1, {0.0, 1.0}, {2, 2}), pts, nullptr)};
  KorArray<KorBrWire*> wires;
  KorBr_CreateWires(curves, wires, 1e-6, 0);
  return std::unique_ptr<KorBrWire>(wires[0]);
}

std::unique_ptr<KorBrShell> wave_target() {
  return std::unique_ptr<KorBrShell>(KorBrTest_make_shell(new KorBrFace(KorBrTest_make_wave_surface(), true)));
}

// Largest distance of the result wires from the surface, sampled.
double distance_from_surface(const KorArray<KorBrWire*>& wires, const KorCgSurface* surface) {
  // An empty list of wires gives 0 and would pass any upper limit, so the number of wires has to
  // be checked before this result means anything.
  double worst = 0.0;
  for (const KorBrWire* w : wires)
    for (std::size_t i = 0; i < w->n_edges(); ++i) {
      const KorCgCurve* c = w->edge(i)->geometry();
      for (int k = 0; k <= 50; ++k) {
        KorUVPar uv;
        double d = 0.0;
        // Fills uv and d with the closest surface point and its distance. The search tolerance of
        // 1e-9 lies well below the 1e-6 asserted on the outcome.
        KelCgSrfDistPt(surface, c->position(c->range().param(k / 50.0)), 1e-9, uv, d);
        worst = std::max(worst, d);
      }
    }
  return worst;
}

TEST(KorBtWireProjectionOperator, NormalAndDirectionalProjectionsLieOnTheWave) {
  auto shell = wave_target();
  // Normally from a line that crosses the wave, closer to it than its radii
  // of curvature; along -z from a line high above it.
  auto low = projection_line(Kor3dPoint(1, 1.5, 0.2), Kor3dPoint(9, 8, 0.2));
  auto high = projection_line(Kor3dPoint(1, 1.5, 3), Kor3dPoint(9, 8, 3));
  for (bool directional : {false, true}) {
    KorBtWireProjectionOperator op(directional ? high.get() : low.get(), shell.get());
    op.set_projection_precision(1e-3);
    // The normal pass leaves mode, type and direction at their defaults.
    if (directional) {
      op.set_projection_mode(KorBtWireProjectionOperator::OperatorSettingsMode);
      op.set_projection_type(KorBtWireProjectionOperator::DirectionalProjection);
      op.set_projection_direction(Kor3dDirection(0, 0, -1));
    }
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.normal()) << r.message().c_str();
    ASSERT_EQ(op.get_result_wires().size(), 1u);
    EXPECT_GT(op.get_deviation(), 0.0);
    // The precision bounds the deviation the operator reports; the distance to the surface below
    // is held a thousand times tighter.
    EXPECT_LE(op.get_deviation(), 1e-3);
    EXPECT_LE(distance_from_surface(op.get_result_wires(), shell->face(0)->geometry()), 1e-6);
    const KorBrWire* w = op.get_result_wires()[0];
    if (directional) {
      // Straight below the line: x and y of the ends kept.
      const Kor3dPoint s = w->start_vertex()->geometry(), e = w->end_vertex()->geometry();
      // Moving along -z can change z alone, so the ends must keep the line's x and y.
      EXPECT_NEAR(s.x(), 1.0, 1e-6);
      EXPECT_NEAR(s.y(), 1.5, 1e-6);
      EXPECT_NEAR(e.x(), 9.0, 1e-6);
      EXPECT_NEAR(e.y(), 8.0, 1e-6);
    }
  }
}

TEST(KorBtWireProjectionOperator, FarSamplesAreDroppedWithTheFarTest) {
  auto shell = wave_target();
  auto wire = projection_line(Kor3dPoint(1, 1.5, 3), Kor3dPoint(9, 8, 3));
  KorBtWireProjectionOperator op(wire.get(), shell.get(), nullptr, KorBtWireProjectionOperator::OperatorSettingsMode,
                                 KorBtWireProjectionOperator::DirectionalProjection, Kor3dDirection(0, 0, -1));
  op.set_far_test_flag(true);
  // With a limit of 1 every sample is too far away, and a projection with no samples left must
  // fail instead of giving an empty result.
  op.set_far_distance(1.0);  // the line lies at least 2.13 above the wave
  const KorResult r = op.perform_operation();
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(KorBtErr::error_number(r), KorBtErr::GeometryFailed);
  // The count equals the number of samples the operator takes on this line, so a change to its
  // sampling changes this number.
  EXPECT_EQ(op.get_n_dropped_samples(), 49);
  // Only the limit changes before the same operator runs again, so neither the failure nor the
  // dropped samples may carry over.
  op.set_far_distance(10.0);
  EXPECT_TRUE(op.perform_operation().ok());
}

TEST(KorBtWireProjectionOperator, FailuresCarryTheirNumbers) {
  auto shell = wave_target();
  auto wire = projection_line(Kor3dPoint(1, 1.5, 3), Kor3dPoint(9, 8, 3));
  // Wire and shell are left out one at a time, so each NoInput can be traced to a single missing
  // input.
  KorBtWireProjectionOperator no_wire(nullptr, shell.get());
  EXPECT_EQ(KorBtErr::error_number(no_wire.perform_operation()), KorBtErr::NoInput);
  KorBtWireProjectionOperator no_shell(wire.get(), nullptr);
  EXPECT_EQ(KorBtErr::error_number(no_shell.perform_operation()), KorBtErr::NoInput);
  KorBtWireProjectionOperator bad(wire.get(), shell.get());
  // Zero is the edge case: the precision has to be greater than zero.
  bad.set_projection_precision(0.0);
  EXPECT_EQ(KorBtErr::error_number(bad.perform_operation()), KorBtErr::BadSetting);
  KorBrContainer input;
  // The input model is available even though the run before it failed, and it lists the wire ahead
  // of the shell.
  ASSERT_TRUE(bad.get_input_model(&input).ok());
  ASSERT_EQ(input.size(), 2u);
  EXPECT_EQ(*input.member(0)->name(), KorString("ProjectionWire"));
  EXPECT_EQ(*input.member(1)->name(), KorString("TargetShell"));
}

}  // namespace
