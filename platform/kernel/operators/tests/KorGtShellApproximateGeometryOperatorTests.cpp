// Tests of KorGtShellApproximateGeometryOperator: a rational quarter cylinder
// becomes a non-rational B-spline within the tolerance of the exact cylinder
// (measured here) with a report that bounds the measurement, a plane becomes
// its exact bilinear B-spline, a surface already within the options keeps its
// geometry, a 2 x 2 shell keeps its shared edges, and refusals leave the
// shell as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorGtShellApproximateGeometryOperator.h"
#include "KorOperatorsTestSupport.h"

namespace {

// The wave z = 0.87 sin(x) sin(y) over [0, 4]^2 cut at x = 2, y = 2 into
// four faces sewn into one shell.
KorBrShell* approximate_wave_shell() {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(12, 4.0));
  KorArray<KorBrFace*> faces;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      KorCgSplineSurface* part = wave->clone();
      part->trim_extend(KorInterval(2.0 * i, 2.0 * i + 2.0), KorInterval(2.0 * j, 2.0 * j + 2.0));
      faces.append(new KorBrFace(part, true));
    }
  KorBrShell* shell = nullptr;
  KorBr_CreateShell(faces, shell);
  return shell;
}

TEST(KorGtShellApproximateGeometry, RationalCylinderBecomesPolynomialWithinTheTolerance) {
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_quarter_cylinder_face(20.0, 10.0)));
  ASSERT_TRUE(shell->face(0)->geometry()->is_rational());
  KorGtShellApproximateGeometryOperator op(shell.get(), 1e-6, 1e-6, 0.02, 0.026, 1e-4);
  ASSERT_TRUE(op.perform_operation().ok());
  const auto* s = dynamic_cast<const KorCgSplineSurface*>(shell->face(0)->geometry());
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->is_rational());
  const double worst = offset_test::cylinder_radial_error(s, 20.0);
  EXPECT_LE(worst, 1e-4);
  Kor3dPoint point, position;
  const double reported = op.get_maximum_deviation_per_shell(point, position);
  EXPECT_GE(reported + 1e-12, worst);
  EXPECT_LE(reported, 1e-4);
  EXPECT_NEAR(point.distance(position), reported, 1e-12);
  EXPECT_TRUE(op.get_result_qualities().has_orders());
}

TEST(KorGtShellApproximateGeometry, PlaneBecomesItsBilinearSplineAndSplinesWithinTheOptionsStay) {
  std::unique_ptr<KorBrShell> square(KorBrTest_make_shell(KorBrTest_make_planar_square(10.0)));
  KorGtShellApproximateGeometryOperator op(square.get());
  ASSERT_TRUE(op.perform_operation().ok());
  const auto* s = dynamic_cast<const KorCgSplineSurface*>(square->face(0)->geometry());
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->position(KorUVPar(0.3, 0.7)).distance(Kor3dPoint(3.0, 7.0, 0.0)), 0.0, 1e-12);
  Kor3dPoint point, position;
  EXPECT_NEAR(op.get_maximum_deviation_per_shell(point, position), 0.0, 1e-12);

  std::unique_ptr<KorBrShell> wave(approximate_wave_shell());
  const KorCgSurface* before = wave->face(2)->geometry();
  KorGtShellApproximateGeometryOperator keep(wave.get(), 1e-6, 1e-6, 0.02, 0.026, 1e-3);
  ASSERT_TRUE(keep.perform_operation().ok());
  EXPECT_EQ(wave->face(2)->geometry(), before);
  EXPECT_EQ(keep.get_maximum_deviation_per_shell(point, position), 0.0);
}

TEST(KorGtShellApproximateGeometry, ShellKeepsItsSharedEdgesOrIsLeftAsItWas) {
  // Fewer orders than the wave has: every face is fitted again.
  std::unique_ptr<KorBrShell> wave(approximate_wave_shell());
  KorGtShellApproximateGeometryOperator op(wave.get(), 1e-3, 1e-3, 0.02, 0.026, 1e-3);
  op.set_approximation_order(2, 0, 5, 5);
  op.set_approximation_order(2, 1, 5, 5);
  ASSERT_TRUE(op.perform_operation().ok());
  KorArray<KorBrEdge*> edges;
  wave->get_edges(edges);
  int shared = 0;
  for (KorBrEdge* e : edges) shared += e->n_diredges() == 2 ? 1 : 0;
  EXPECT_EQ(shared, 4);
  for (std::size_t f = 0; f < 4; ++f) EXPECT_EQ(wave->face(f)->geometry()->degree_u(), 4);
  EXPECT_TRUE(wave->check_validity().ok()) << wave->check_validity().message().c_str();

  // One cubic segment per face cannot follow the wave: the seams would part
  // beyond a tight edge tolerance, and nothing changes.
  std::unique_ptr<KorBrShell> tight(approximate_wave_shell());
  const KorCgSurface* before = tight->face(0)->geometry();
  KorGtShellApproximateGeometryOperator refused(tight.get(), 1e-9, 1e-9, 0.02, 0.026, 1e-6);
  for (int dir = 0; dir < 2; ++dir) {
    refused.set_approximation_order(2, dir, 4, 4);
    refused.set_segmentation_range(2, dir, 1, 1);
    refused.set_maximum_segmentation(2, dir, 1);
  }
  EXPECT_TRUE(refused.perform_operation().failed());
  EXPECT_EQ(tight->face(0)->geometry(), before);

  KorGtShellApproximateGeometryOperator none;
  EXPECT_TRUE(none.perform_operation().failed());
}

}  // namespace
