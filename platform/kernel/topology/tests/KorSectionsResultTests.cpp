// The section wrapper: its diagnosed curve is the surface curve, copied
// deeply onto the same surface; it refuses transformations as the surface
// curve does, and is empty without a curve.
#include "KorSectionsResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorCgBezierSurface.h"

namespace {

// z = x^2 / 4 over [0, 4] x [0, 4] (degree 2 in u, 1 in v).
KorCgBezierSurface* sections_parabolic_surface() {
  KorArray<Kor3dPoint> net;
  // Control point (i, j) at index i * 2 + j, i along u.
  for (const Kor3dPoint& p : {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(4, 0, 4)})
    for (double y : {0.0, 4.0}) net.append(Kor3dPoint(p.x(), y, p.z()));
  return new KorCgBezierSurface(2, 1, net, nullptr, false);
}

}  // namespace

TEST(KorSectionsResult, HoldsTheSectionOnItsSurfaceAndCopiesItDeeply) {
  std::unique_ptr<KorCgBezierSurface> surface(sections_parabolic_surface());
  ASSERT_TRUE(surface->is_valid());
  // The section by the plane x = 2: the iso line u = 0.5.
  KorArray<KorUVPar> uv{KorUVPar(0.5, 0.0), KorUVPar(0.5, 1.0)};
  auto result = std::make_unique<KorSectionsResult>(new KorBrBezSurfaceCurve(surface.get(), uv), 0.75);
  ASSERT_TRUE(result->is_valid());
  EXPECT_TRUE(result->isA(KorCurvedDiagnosisResult::type_id()));
  ASSERT_NE(result->get_surface_curve(), nullptr);
  EXPECT_EQ(static_cast<const KorCgCurve*>(result->get_surface_curve()), result->get_curve());

  std::unique_ptr<KorSectionsResult> copy(result->clone());
  result.reset();
  ASSERT_TRUE(copy->is_valid());
  EXPECT_EQ(copy->get_value(), 0.75);
  const KorBrSurfaceCurve* curve = copy->get_surface_curve();
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->surface_ref(), surface.get());
  for (int k = 0; k <= 4; ++k) {
    const double t = curve->start_param() + (curve->end_param() - curve->start_param()) * k / 4.0;
    Kor3dPoint p;
    curve->evaluate(t, KorEvalFromRight, &p);
    EXPECT_NEAR(p.x(), 2.0, 1e-12);
    EXPECT_NEAR(p.z(), 1.0, 1e-12);
    EXPECT_NEAR(p.y(), 4.0 * k / 4.0, 1e-12);
  }
  // The section follows its surface: no transformation of its own.
  EXPECT_TRUE(copy->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 1))).failed());

  const KorSectionsResult empty(nullptr);
  EXPECT_FALSE(empty.is_valid());
  EXPECT_EQ(empty.get_surface_curve(), nullptr);
}
