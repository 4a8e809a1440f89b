// Cropping a face's surface to the face: the new surface spans the face's uv
// box (with a margin when asked), keeps the parametrisation (same points at
// the same uv, the face stays valid), a Bezier-form surface is not
// re-parametrised, the face takes the surface only when asked, and faces
// without surface fail.
#include <gtest/gtest.h>

#include <memory>

#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorGtRetractBasicSurface.h"

namespace {
// A face over u in [0, 1], v in [0, 1] of a surface reaching u in [-0.5, 1.5]
// and v in [0, 1.25].
std::unique_ptr<KorBrFace> RetractWideFace() {
  auto face = std::make_unique<KorBrFace>(KorBrTest_make_wave_surface(8, 10.0, 0.87), true);
  const KorUVPar lo = face->geometry()->uv_min(), hi = face->geometry()->uv_max();
  KorCgSurface* wide = face->geometry()->clone();
  const double du = hi.u() - lo.u(), dv = hi.v() - lo.v();
  EXPECT_TRUE(
      wide->trim_extend(KorInterval(lo.u() - 0.5 * du, hi.u() + 0.5 * du), KorInterval(lo.v(), hi.v() + 0.25 * dv))
          .ok());
  face->set_natural_boundary(false);
  face->attach_geometry(wide);
  return face;
}

struct RetractCase {
  const char* name;
  bool margin;
  bool replace;
};

class RetractTable : public ::testing::TestWithParam<RetractCase> {};

TEST_P(RetractTable, TheSurfaceSpansTheFaceAndKeepsItsParametrisation) {
  const RetractCase& c = GetParam();
  std::unique_ptr<KorBrFace> face = RetractWideFace();
  std::unique_ptr<KorCgSurface> before(face->geometry()->clone());
  KorInterval u, v;
  ASSERT_TRUE(face->get_uv_ranges(u, v).ok());
  KorCgSurface* cropped = nullptr;
  ASSERT_TRUE(KorGt_retract_basic_surface(face.get(), cropped, c.margin, c.replace).ok());
  ASSERT_NE(cropped, nullptr);
  std::unique_ptr<KorCgSurface> owned(c.replace ? nullptr : cropped);
  EXPECT_EQ(face->geometry() == cropped, c.replace);
  const double mu = c.margin ? 0.01 * u.length() : 0.0, mv = c.margin ? 0.01 * v.length() : 0.0;
  EXPECT_NEAR(cropped->uv_min().u(), u.start() - mu, 1e-12);
  EXPECT_NEAR(cropped->uv_max().u(), u.end() + mu, 1e-12);
  // v starts at the surface's own start: the margin stops there.
  EXPECT_NEAR(cropped->uv_min().v(), v.start(), 1e-12);
  EXPECT_NEAR(cropped->uv_max().v(), v.end() + mv, 1e-12);
  double m = 0.0;
  for (int j = 0; j <= 12; ++j)
    for (int i = 0; i <= 12; ++i) {
      const KorUVPar uv(u.start() + u.length() * i / 12, v.start() + v.length() * j / 12);
      m = std::max(m, (cropped->position(uv) - before->position(uv)).length());
    }
  EXPECT_LT(m, 1e-12);
  EXPECT_TRUE(face->check_validity().ok());
}

INSTANTIATE_TEST_SUITE_P(Table, RetractTable,
                         ::testing::Values(RetractCase{"ExactReplaced", false, true},
                                           RetractCase{"ExactForTheCaller", false, false},
                                           RetractCase{"WithMargin", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KorGtRetractBasicSurface, ABezierFormSurfaceKeepsItsParameters) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  const KorUVPar lo = face->geometry()->uv_min(), hi = face->geometry()->uv_max();
  const Kor3dPoint corner = face->geometry()->position(hi);
  KorCgSurface* cropped = nullptr;
  ASSERT_TRUE(KorGt_retract_basic_surface(face.get(), cropped, false, true).ok());
  EXPECT_EQ(cropped->uv_min(), lo);
  EXPECT_EQ(cropped->uv_max(), hi);
  EXPECT_LT((cropped->position(hi) - corner).length(), 1e-12);
}

TEST(KorGtRetractBasicSurface, FacesWithoutSurfaceFail) {
  KorCgSurface* cropped = reinterpret_cast<KorCgSurface*>(1);
  EXPECT_TRUE(KorGt_retract_basic_surface(nullptr, cropped, false, true).failed());
  EXPECT_EQ(cropped, nullptr);
  KorBrFace bare;
  EXPECT_TRUE(KorGt_retract_basic_surface(&bare, cropped, false, false).failed());
  EXPECT_EQ(cropped, nullptr);
}
}  // namespace
