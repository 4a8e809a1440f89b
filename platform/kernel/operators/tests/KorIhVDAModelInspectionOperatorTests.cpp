// The model-quality inspection along inner edges: a shell cut from one
// surface has neither gaps nor kinks; two planes sewn at an angle give one
// kink of that angle, and none when the angle lies outside the G1 range.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KelCg.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgPlane.h"
#include "KorIhVDAModelInspectionOperator.h"

namespace {
// The planes meet along the line x = 1. The first has normal (0, 0, 1), the second (-sin(angle),
// 0, cos(angle)), so the angle between the normals is exactly the angle passed in. A caller can
// therefore compare the reported kink with its own argument.
std::unique_ptr<KorBrShell> FoldedShell(double angle) {
  KorArray<KorBrFace*> faces;
  faces.append(new KorBrFace(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)), true));
  faces.append(new KorBrFace(
      new KorCgPlane(Kor3dPoint(1, 0, 0), Kor3dVector(std::cos(angle), 0, std::sin(angle)), Kor3dVector(0, 1, 0)),
      true));
  KorBrShell* shell = nullptr;
  EXPECT_TRUE(KorBr_CreateShell(faces, shell).ok());
  return std::unique_ptr<KorBrShell>(shell);
}

KorIhVDAModelTolerances VDATolerances(double g1) {
  KorIhVDAModelTolerances t;
  t.model_resolution = 0.1;
  t.min_g1_quality = g1;
  t.quality_points = 9;
  return t;
}

TEST(KorIhVDAModelInspection, FoldedShellGivesOneKink) {
  std::unique_ptr<KorBrShell> shell = FoldedShell(0.3);
  KorIhVDAModelInspectionOperator op({shell.get()}, VDATolerances(0.02618));
  ASSERT_TRUE(op.perform_inspection(3).ok());
  ASSERT_EQ(op.n_reports(), 1u);
  EXPECT_EQ(op.report(0).kind, KorIhVDAModelReport::Kink);
  EXPECT_NEAR(op.report(0).value, 0.3, 1e-9);
  EXPECT_NEAR(op.report(0).position.x(), 1.0, 1e-9);
  // The first run's kink is dropped here, so the count after the second run belongs to that run
  // alone.
  op.clear_reports();
  op.set_tolerances(VDATolerances(0.5));  // the fold lies below the range
  ASSERT_TRUE(op.perform_inspection(3).ok());
  EXPECT_EQ(op.n_reports(), 0u);
  EXPECT_TRUE(op.perform_inspection(1).ok());  // other modes inspect nothing
  KorIhVDAModelTolerances bad = VDATolerances(0.02618);
  // Nine points were accepted above with otherwise equal tolerances, so the failure comes from
  // this value alone.
  bad.quality_points = 1;
  op.set_tolerances(bad);
  EXPECT_TRUE(op.perform_inspection(3).failed());
}

TEST(KorIhVDAModelInspection, ShellOfOneSurfaceIsClean) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  KorArray<KorBrFace*> faces;
  for (int i = 0; i < 2; ++i) {
    KorCgSurface* piece = nullptr;
    // Piece 0 covers u from 0 to 0.5 and piece 1 from 0.5 to 1, both over the full v range. They
    // meet at u = 0.5 with the same points and normals.
    ASSERT_TRUE(KelCgSurfaceParamTrafo(face->geometry(), KorUVPar(0.5 * i, 0), KorUVPar(0.5 * i + 0.5, 1), piece).ok());
    faces.append(new KorBrFace(piece, true));
  }
  KorBrShell* made = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, made).ok());
  std::unique_ptr<KorBrShell> shell(made);
  KorIhVDAModelTolerances t = VDATolerances(0.001);
  // Far tighter than the helper's 0.1, so even a tiny gap at the common edge would count.
  t.model_resolution = 1e-6;
  KorIhVDAModelInspectionOperator op({shell.get()}, t);
  ASSERT_TRUE(op.perform_inspection(3).ok());
  EXPECT_EQ(op.n_reports(), 0u);
  // The same operator has just passed with this shell and these tolerances, so only the switch can
  // make the next run fail.
  KorIhVDAModelInspectionOperator::set_next_failure();
  EXPECT_TRUE(op.perform_inspection(3).failed());
}
}  // namespace
