// Exact merging of shell faces: two spline faces meeting along a whole
// iso-boundary become one surface that reproduces both (checked against the
// original surfaces pointwise); faces that do not join stay apart.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBtSimplify.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {

// Degree 2 x 3 poles over x in [x0, x0 + 1], y in [0, 3]; the height depends
// on x and y only, so neighbours share their common pole row.
KorCgSplineSurface* SimplifyPatch(double x0, double y0 = 0.0) {
  const KorSbQrtBSpline bu(2, {0.0, 1.0}, {3, 3});
  const KorSbQrtBSpline bv(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 3; ++i) {
      const double x = x0 + 0.5 * i, y = y0 + j;
      points.append(Kor3dPoint(x, y, 0.3 * std::sin(x + 0.7 * y)));
    }
  return new KorCgSplineSurface(bu, bv, points, nullptr, true);
}

KorBtContainer* ShellOf(std::initializer_list<KorCgSplineSurface*> surfaces) {
  KorArray<KorBrFace*> faces;
  for (KorCgSplineSurface* s : surfaces) faces.append(new KorBrFace(s, true));
  KorBrShell* shell = nullptr;
  KorBrShellOptions options;
  options.orientate = false;
  if (KorBr_CreateShell(faces, shell, &options).failed()) return nullptr;
  auto* c = new KorBtContainer;
  c->add_member(shell);
  return c;
}

TEST(KorBtSimplify, FacesJoiningAlongAWholeBoundaryBecomeOneExactSurface) {
  std::unique_ptr<KorCgSplineSurface> a(SimplifyPatch(0.0)), b(SimplifyPatch(1.0));
  KorBtContainer* source = ShellOf({SimplifyPatch(0.0), SimplifyPatch(1.0)});
  ASSERT_NE(source, nullptr);
  KorBtContainer* result = nullptr;
  ASSERT_TRUE(KorBt_simplify_container_objects(source, result, true, 1e-9).ok());
  ASSERT_NE(result, nullptr);
  const KorBrShell* shell = KorBrShell::cast(result->member(0));
  ASSERT_NE(shell, nullptr);
  ASSERT_EQ(shell->n_faces(), 1u);
  auto* merged = dynamic_cast<const KorCgSplineSurface*>(shell->face(0)->geometry());
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->n_control_points_u(), 5u);
  EXPECT_EQ(merged->uv_max().u(), 2.0);
  for (double u : {0.0, 0.3, 1.0, 1.4, 2.0})
    for (double v : {0.0, 0.6, 1.0}) {
      const Kor3dPoint expected = u <= 1.0 ? a->position(KorUVPar(u, v)) : b->position(KorUVPar(u - 1.0, v));
      EXPECT_NEAR(merged->position(KorUVPar(u, v)).distance(expected), 0.0, 1e-12) << u << " " << v;
    }
  KorBt_destroy_container(result);
  // Without merging, or with faces apart, the faces stay.
  ASSERT_TRUE(KorBt_simplify_container_objects(source, result, false, 1e-9).ok());
  EXPECT_EQ(KorBrShell::cast(result->member(0))->n_faces(), 2u);
  KorBt_destroy_container(result);
  KorBt_destroy_container(source);
  source = ShellOf({SimplifyPatch(0.0), SimplifyPatch(1.0, 0.5)});
  ASSERT_TRUE(KorBt_simplify_container_objects(source, result, true, 1e-9).ok());
  EXPECT_EQ(KorBrShell::cast(result->member(0))->n_faces(), 2u);
  KorBt_destroy_container(result);
  KorBt_destroy_container(source);
}

TEST(KorBtSimplify, RefusesMissingSourceAndBadTolerance) {
  KorBtContainer* result = reinterpret_cast<KorBtContainer*>(&result);
  EXPECT_FALSE(KorBt_simplify_container_objects(nullptr, result, true, 0.0).ok());
  EXPECT_EQ(result, nullptr);
  KorBtContainer empty;
  EXPECT_FALSE(KorBt_simplify_container_objects(&empty, result, true, NAN).ok());
  EXPECT_FALSE(KorBt_simplify_container_objects(&empty, result, true, -1.0).ok());
}

}  // namespace
