// The kernel's continuity measurement along a boundary, confirmed by the
// independent brute-force measurement of the test library: hinged planes
// (G1 = the hinge angle), a gap (G0), a cylinder against its tangent plane
// (G2 = 100 %), the distance from a curve, and refused input.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <memory>

#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"
#include "KorCgTestContinuity.h"
#include "KorGtBoundaryContinuity.h"

namespace {
// The plane z = 0 over x in [0, 1], y in [-1, 0]: side 2 (v = vmax) runs along the x axis.
std::unique_ptr<KorCgPlane> BasePlane() {
  return std::make_unique<KorCgPlane>(Kor3dPoint(0, -1, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
}

// A plane through the x axis, rising at `angle` from y = 0 on, lifted by `gap`.
std::unique_ptr<KorCgPlane> HingedPlane(double angle, double gap) {
  return std::make_unique<KorCgPlane>(Kor3dPoint(0, 0, gap), Kor3dVector(1, 0, 0),
                                      Kor3dVector(0, std::cos(angle), std::sin(angle)));
}

struct HingeCase {
  double angle;
  double gap;
};

void PrintTo(const HingeCase& c, std::ostream* os) {
  *os << "angle " << c.angle << " gap " << c.gap;
}

class BoundaryContinuityHinge : public ::testing::TestWithParam<HingeCase> {};

TEST_P(BoundaryContinuityHinge, GapAndAngleMatchTheIndependentMeasure) {
  const HingeCase c = GetParam();
  auto base = BasePlane();
  auto other = HingedPlane(c.angle, c.gap);
  KorGtBoundaryContinuity m;
  ASSERT_TRUE(korgt_measure_boundary_continuity(*base, 2, *other, 11, 1, m).ok());
  const KorCgTestContinuity own = KorCgTest_boundary_continuity(*base, 2, *other, 11);
  EXPECT_NEAR(m.deviation[0], c.gap, 1e-9);
  EXPECT_NEAR(own.g0, c.gap, 1e-7);
  EXPECT_NEAR(m.deviation[1], c.angle, 1e-9);
  EXPECT_NEAR(own.g1, m.deviation[1], 1e-6);
  EXPECT_LT(m.deviation[2], 0.0);  // not asked
  EXPECT_EQ(m.samples, 11);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundaryContinuityHinge,
                         ::testing::Values(HingeCase{0.0, 0.0}, HingeCase{0.1, 0.0}, HingeCase{0.5, 0.01},
                                           HingeCase{1.2, 0.0}, HingeCase{0.0, 0.25}));

TEST(BoundaryContinuity, CylinderAgainstItsTangentPlaneDiffersByTheWholeCurvature) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_quarter_cylinder_face(2.0, 3.0));
  const KorCgSurface& cylinder = *face->geometry();
  // Side 3 (u = umin) is the line x = 2, y = 0; the plane x = 2 continues it toward y < 0.
  KorCgPlane plane(Kor3dPoint(2, -1, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 3));
  KorGtBoundaryContinuity m;
  ASSERT_TRUE(korgt_measure_boundary_continuity(cylinder, 3, plane, 9, 3, m).ok());
  const KorCgTestContinuity own = KorCgTest_boundary_continuity(cylinder, 3, plane, 9);
  EXPECT_LT(m.deviation[0], 1e-9);
  EXPECT_LT(m.deviation[1], 1e-9);
  EXPECT_NEAR(m.deviation[2], 1.0, 1e-6);
  EXPECT_NEAR(own.g2, m.deviation[2], 1e-3);
  EXPECT_GE(m.deviation[3], 0.0);

  // The cylinder against itself: nothing differs.
  ASSERT_TRUE(korgt_measure_boundary_continuity(cylinder, 1, cylinder, 9, 2, m).ok());
  EXPECT_LT(m.deviation[0], 1e-9);
  EXPECT_LT(m.deviation[2], 1e-6);
}

TEST(BoundaryContinuity, DistanceFromACurve) {
  auto base = BasePlane();
  KorCgLine line(Kor3dPoint(0, 0, 0.5), Kor3dVector(1, 0, 0));
  KorGtBoundaryContinuity m;
  ASSERT_TRUE(korgt_measure_boundary_distance(*base, 2, line, 7, m).ok());
  EXPECT_NEAR(m.deviation[0], 0.5, 1e-9);
  EXPECT_NEAR(KorCgTest_boundary_distance(*base, 2, line, 7), 0.5, 1e-9);
  EXPECT_LT(m.deviation[1], 0.0);
}

TEST(BoundaryContinuity, RefusesBadInput) {
  auto base = BasePlane();
  auto other = HingedPlane(0.2, 0.0);
  KorGtBoundaryContinuity m;
  EXPECT_TRUE(korgt_measure_boundary_continuity(*base, 4, *other, 5, 1, m).failed());
  EXPECT_TRUE(korgt_measure_boundary_continuity(*base, -1, *other, 5, 1, m).failed());
  EXPECT_TRUE(korgt_measure_boundary_continuity(*base, 0, *other, 1, 1, m).failed());
  EXPECT_TRUE(korgt_measure_boundary_continuity(*base, 0, *other, 5, 4, m).failed());
  EXPECT_TRUE(korgt_measure_boundary_continuity(*base, 0, nullptr, 0, 5, 1, m).failed());
  EXPECT_LT(m.deviation[0], 0.0);
}
}  // namespace
