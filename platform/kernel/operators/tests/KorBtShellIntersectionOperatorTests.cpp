// Tests of KorBtShellIntersectionOperator: a plane cutting a cylinder gives
// its circle within the precision as one closed wire; shells that do not
// meet; the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtShellIntersectionOperator.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"

namespace {

// The plane x = at over y, z in [-2, 2].
std::unique_ptr<KorBrShell> cutting_plane(double at) {
  // The turn comes first and stands the square up in x = 0 with y and z from 0 to 4. The shift
  // then centres it and moves it to x = at; in the other order the shift would be turned as well.
  KorBrFace* face = KorBrTest_make_planar_square(4.0);
  face->transform(Kor3dTransform::rotation(Kor3dPoint(0, 0, 0), Kor3dVector(0, 1, 0), -M_PI / 2));
  face->transform(Kor3dTransform::translation(Kor3dVector(at, -2, -2)));
  return std::unique_ptr<KorBrShell>(KorBrTest_make_shell(face));
}

// The cylinder runs along x with radius 1. A plane at 0.4 crosses it and one at 3.0 misses it.
std::unique_ptr<KorBrShell> unit_cylinder() {
  return std::unique_ptr<KorBrShell>(
      KorBrTest_make_shell(new KorBrFace(KorCgTest_make_cylinder_x(1.0, 0.0, 1.0), true)));
}

TEST(KorBtShellIntersectionOperator, PlaneCutsACylinderInItsCircle) {
  auto plane = cutting_plane(0.4);
  auto cylinder = unit_cylinder();
  KorBtShellIntersectionOperator op(cylinder.get(), plane.get());
  op.set_intersection_precision(1e-4);
  const KorResult r = op.perform_operation();
  ASSERT_TRUE(r.normal()) << r.message().c_str();
  ASSERT_EQ(op.get_result_wires().size(), 1u);
  const KorBrWire* wire = op.get_result_wires()[0];
  EXPECT_EQ(wire->start_vertex(), wire->end_vertex());  // closed
  // The curve only approximates the circle, so a deviation of exactly zero would mean that it had
  // not been measured.
  EXPECT_GT(op.get_deviation(), 0.0);
  EXPECT_LE(op.get_deviation(), 1e-4);
  double length = 0.0, worst = 0.0;
  // The circle may come as several edges, so length and error are gathered over the whole wire.
  for (std::size_t i = 0; i < wire->n_edges(); ++i) {
    const KorCgCurve* c = wire->edge(i)->geometry();
    const KorInterval range = wire->edge(i)->range();
    // Starting from the first sample makes k = 0 add no length while its position is still
    // checked.
    Kor3dPoint prev = c->position(range.start());
    for (int k = 0; k <= 500; ++k) {
      const Kor3dPoint p = c->position(range.param(k / 500.0));
      // The larger of two errors: the distance from the plane and the distance from the cylinder.
      worst = std::max({worst, std::fabs(p.x() - 0.4), std::fabs(std::hypot(p.y(), p.z()) - 1.0)});
      length += p.distance(prev);
      prev = p;
    }
  }
  EXPECT_LE(worst, 1e-4);
  // Summed chords fall short of the true length. With 500 chords on one full circle the loss is
  // about 4e-5, well inside 1e-3.
  EXPECT_NEAR(length, 2.0 * M_PI, 1e-3);
}

// Total length of the wires' edges, sampled.
double wires_length(const KorArray<KorBrWire*>& wires) {
  // Each edge is measured as 200 chords, which is exact up to rounding for the straight cuts
  // below.
  double length = 0.0;
  for (const KorBrWire* w : wires)
    for (std::size_t i = 0; i < w->n_edges(); ++i) {
      const KorCgCurve* c = w->edge(i)->geometry();
      const KorInterval range = w->edge(i)->range();
      for (int k = 1; k <= 200; ++k)
        length += c->position(range.param(k / 200.0)).distance(c->position(range.param((k - 1) / 200.0)));
    }
  return length;
}

TEST(KorBtShellIntersectionOperator, InactiveRegionFlagCutsThroughTheHole) {
  // The square with a hole of radius 0.25 about (0.5, 0.5) cut by x = 0.5:
  // inside the trimming two pieces of length 0.25, through the untrimmed
  // surface one line of length 1.
  std::unique_ptr<KorBrShell> holed(KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25, true)));
  auto plane = cutting_plane(0.5);
  // The flag decides whether trimming counts. With false the cut keeps y from 0 to 0.25 and from
  // 0.75 to 1, two wires of total length 0.5; with true it is one wire of length 1.
  for (bool inactive : {false, true}) {
    KorBtShellIntersectionOperator op(holed.get(), plane.get());
    op.set_intersection_precision(1e-5);
    op.set_inactive_region_intersection_flag(inactive);
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.normal()) << r.message().c_str();
    EXPECT_EQ(op.get_result_wires().size(), inactive ? 1u : 2u);
    EXPECT_NEAR(wires_length(op.get_result_wires()), inactive ? 1.0 : 0.5, 1e-4);
  }
}

TEST(KorBtShellIntersectionOperator, ShellsThatDoNotMeetGiveNoWireAndMissingShellsFail) {
  auto plane = cutting_plane(3.0);
  auto cylinder = unit_cylinder();
  KorBtShellIntersectionOperator op(cylinder.get(), plane.get());
  op.set_intersection_precision(1e-4);
  const KorResult r = op.perform_operation();
  // Shells that do not meet give a warning with an empty list, not a failure, so callers can tell
  // this apart from bad input.
  EXPECT_TRUE(r.is_warning());
  EXPECT_TRUE(op.get_result_wires().empty());
  // The constructor accepts the missing shell; the failure comes from perform_operation().
  KorBtShellIntersectionOperator lonely(cylinder.get(), nullptr);
  EXPECT_EQ(KorBtErr::error_number(lonely.perform_operation()), KorBtErr::NoInput);
  KorBtShellIntersectionOperator coarse(cylinder.get(), plane.get());
  // A precision of 0 can be set, but the operation refuses it before any result is given.
  coarse.set_intersection_precision(0.0);
  EXPECT_EQ(KorBtErr::error_number(coarse.perform_operation()), KorBtErr::BadSetting);
  KorBrContainer input;
  ASSERT_TRUE(op.get_input_model(&input).ok());
  // ASSERT stops here if a shell is absent, since the next lines read both members. Their names
  // follow the order of the constructor's arguments.
  ASSERT_EQ(input.size(), 2u);
  EXPECT_EQ(*input.member(0)->name(), KorString("Shell1"));
  EXPECT_EQ(*input.member(1)->name(), KorString("Shell2"));
}

}  // namespace
