// The surface-intersection wrapper: the curves on both surfaces trace the
// same space curve (sampled), are copied deeply, bound the box together and
// are asked for by index; validity by table.
#include "KorSSIResult.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "KorCgBezierSurface.h"

namespace {

// Corner pij at (u, v) = (i, j); the net holds control point (i, j) at
// index i * 2 + j.
KorCgBezierSurface* ssi_bilinear(const Kor3dPoint& p00, const Kor3dPoint& p10, const Kor3dPoint& p01,
                                 const Kor3dPoint& p11) {
  return new KorCgBezierSurface(1, 1, KorArray<Kor3dPoint>{p00, p01, p10, p11}, nullptr, false);
}

// The floor z = 0 over [0, 4]^2 and the wall x = 2 over y in [0, 4], z in
// [-2, 2]; they meet on the line x = 2, z = 0.
struct SsiPair {
  std::unique_ptr<KorCgBezierSurface> floor{
      ssi_bilinear(Kor3dPoint(0, 0, 0), Kor3dPoint(4, 0, 0), Kor3dPoint(0, 4, 0), Kor3dPoint(4, 4, 0))};
  std::unique_ptr<KorCgBezierSurface> wall{
      ssi_bilinear(Kor3dPoint(2, 0, -2), Kor3dPoint(2, 4, -2), Kor3dPoint(2, 0, 2), Kor3dPoint(2, 4, 2))};
  KorBrSurfaceCurve* on_floor() const {
    return new KorBrBezSurfaceCurve(floor.get(), KorArray<KorUVPar>{KorUVPar(0.5, 0.0), KorUVPar(0.5, 1.0)});
  }
  KorBrSurfaceCurve* on_wall() const {
    return new KorBrBezSurfaceCurve(wall.get(), KorArray<KorUVPar>{KorUVPar(0.0, 0.5), KorUVPar(1.0, 0.5)});
  }
};

}  // namespace

TEST(KorSSIResult, BothCurvesTraceTheIntersectionAndAreCopiedDeeply) {
  SsiPair pair;
  auto result = std::make_unique<KorSSIResult>(pair.on_floor(), pair.on_wall());
  ASSERT_TRUE(result->is_valid());
  EXPECT_TRUE(result->isA(KorCurvedDiagnosisResult::type_id()));
  EXPECT_EQ(result->get_surface_curve(2), nullptr);
  EXPECT_EQ(result->get_surface_curve(-1), nullptr);
  EXPECT_EQ(static_cast<const KorCgCurve*>(result->get_surface_curve(0)), result->get_curve());

  std::unique_ptr<KorSSIResult> copy(result->clone());
  result.reset();
  const KorBrSurfaceCurve* first = copy->get_surface_curve(0);
  const KorBrSurfaceCurve* second = copy->get_surface_curve(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->surface_ref(), pair.floor.get());
  EXPECT_EQ(second->surface_ref(), pair.wall.get());
  Kor3dBBox sampled;
  for (int k = 0; k <= 8; ++k) {
    Kor3dPoint a, b;
    first->evaluate(k / 8.0, KorEvalFromRight, &a);
    second->evaluate(k / 8.0, KorEvalFromRight, &b);
    EXPECT_LT(a.distance(b), 1e-12);
    EXPECT_LT(a.distance(Kor3dPoint(2.0, 4.0 * k / 8.0, 0.0)), 1e-12);
    sampled.add(a);
  }
  // The box holds both curves.
  const Kor3dBBox box = copy->bbox();
  EXPECT_LE(box.min().x(), sampled.min().x());
  EXPECT_LE(box.min().y(), sampled.min().y());
  EXPECT_GE(box.max().y(), sampled.max().y());
  EXPECT_TRUE(copy->transform(Kor3dTransform::translation(Kor3dVector(1, 0, 0))).failed());
}

TEST(KorSSIResult, IsValidOnlyWithBothCurvesAndAFiniteValue) {
  SsiPair pair;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    bool first;
    bool second;
    double value;
    bool valid;
  };
  for (const Case& c : {Case{"both", true, true, 0.0, true}, Case{"no first", false, true, 0.0, false},
                        Case{"no second", true, false, 0.0, false}, Case{"value not finite", true, true, nan, false}}) {
    const KorSSIResult result(c.first ? pair.on_floor() : nullptr, c.second ? pair.on_wall() : nullptr, c.value);
    EXPECT_EQ(result.is_valid(), c.valid) << c.name;
  }
  // A curve whose surface is gone is no valid part of a result.
  KorBrSurfaceCurve* loose = pair.on_wall();
  loose->set_surface_ref(nullptr);
  EXPECT_FALSE(KorSSIResult(pair.on_floor(), loose).is_valid());
}
