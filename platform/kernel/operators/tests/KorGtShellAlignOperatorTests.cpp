// Tests of KorGtShellAlignOperator: two bicubic patches meeting at a kink
// aligned to C0, G1 and C1 (gaps and angles measured independently), work on
// a copy, other layouts and qualities.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "KelCgDist.h"
#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtOperator.h"
#include "KorCgSplineSurface.h"
#include "KorGtShellAlignOperator.h"
#include "KorSbQrtBSpline.h"

namespace {

// Patch A over x in [0, 1] (flat, a little bump), patch B turned up by
// `kink` radians about the line x = 1: they share the side x = 1.
std::unique_ptr<KorBrShell> kinked_patches(double kink) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> a, b;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double x = i / 3.0, y = j / 3.0;
      a.append(Kor3dPoint(x, y, (i == 1 && j == 1) ? 0.1 : 0.0));
      b.append(Kor3dPoint(1.0 + x * std::cos(kink), y, x * std::sin(kink)));
    }
  KorArray<KorBrFace*> faces{new KorBrFace(new KorCgSplineSurface(basis, basis, a, nullptr, true), true),
                             new KorBrFace(new KorCgSplineSurface(basis, basis, b, nullptr, true), true)};
  KorBrShell* shell = nullptr;
  EXPECT_TRUE(KorBr_CreateShell(faces, shell).ok());
  return std::unique_ptr<KorBrShell>(shell);
}

// Largest angle between the two faces' normals along x = 1, measured on the
// surfaces directly (closest points of B to points of A).
double seam_angle(const KorBrShell* shell, double* gap) {
  const KorCgSurface* a = shell->face(0)->geometry();
  const KorCgSurface* b = shell->face(1)->geometry();
  double angle = 0.0;
  *gap = 0.0;
  for (int k = 0; k <= 20; ++k) {
    Kor3dPoint pa, pb;
    Kor3dVector ua, va, ub, vb;
    a->evaluate(KorUVPar(1.0, k / 20.0), &pa, &ua, &va);
    KorUVPar uv;
    double d = 0.0;
    KelCgSrfDistPt(b, pa, 1e-12, uv, d);
    b->evaluate(uv, &pb, &ub, &vb);
    *gap = std::max(*gap, d);
    angle = std::max(angle, std::acos(std::min(1.0, std::fabs((ua * va).normalized() % (ub * vb).normalized()))));
  }
  return angle;
}

TEST(KorGtShellAlignOperator, AlignsAKinkToTheQualityAskedOnACopy) {
  auto shell = kinked_patches(0.3);
  double gap = 0.0;
  const double before = seam_angle(shell.get(), &gap);
  ASSERT_GT(before, 0.25);
  for (KorCg::TransitionQuality q : {KorCg::C0, KorCg::G1, KorCg::C1}) {
    KorGtShellAlignOperator op;
    op.set_shell(shell.get(), true);
    op.set_align_quality(q);
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.normal()) << r.message().c_str();
    const KorBrShell* result = op.get_result_shell();
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result, shell.get());
    EXPECT_EQ(op.get_n_aligned_edges(), 1);
    const double angle = seam_angle(result, &gap);
    EXPECT_LE(gap, 1e-9) << q;
    EXPECT_LE(op.get_measured_gap(), 1e-9) << q;
    if (q == KorCg::C0) {
      EXPECT_NEAR(angle, before, 1e-9);  // already meeting: nothing moves
      EXPECT_LE(op.get_largest_move(), 1e-12);
    } else {
      EXPECT_LE(angle, op.get_bend_angle()) << q;
      EXPECT_LE(angle, 1e-6) << q;
      EXPECT_LE(op.get_measured_angle(), 1e-6) << q;
      EXPECT_GT(op.get_largest_move(), 0.01);
    }
  }
  // The caller's shell kept its kink.
  EXPECT_NEAR(seam_angle(shell.get(), &gap), before, 1e-12);
}

TEST(KorGtShellAlignOperator, OtherLayoutsStayAndHigherQualitiesFail) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  KorGtShellAlignOperator op;
  op.set_shell(cube.get(), false);
  op.set_align_quality(KorCg::G2);
  const KorResult r = op.perform_operation();
  EXPECT_TRUE(r.failed());
  EXPECT_NE(std::string(r.message().c_str()).find("4"), std::string::npos);  // names the quality
  op.set_align_quality(KorCg::DC);
  EXPECT_TRUE(op.perform_operation().normal());
  EXPECT_EQ(op.get_result_shell(), cube.get());
  KorGtShellAlignOperator none;
  EXPECT_EQ(KorBtErr::error_number(none.perform_operation()), KorBtErr::NoInput);

  // A shared edge next to a trimmed face is left as it is, with a warning.
  auto pair = kinked_patches(0.3);
  pair->face(0)->set_natural_boundary(false);
  KorGtShellAlignOperator trimmed;
  trimmed.set_shell(pair.get(), true);
  const KorResult w = trimmed.perform_operation();
  EXPECT_TRUE(w.is_warning()) << w.message().c_str();
  EXPECT_EQ(trimmed.get_n_aligned_edges(), 0);
}

}  // namespace
