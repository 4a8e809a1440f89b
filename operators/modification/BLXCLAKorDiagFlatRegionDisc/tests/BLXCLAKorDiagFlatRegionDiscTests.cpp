// The flat-region diagnosis under a disc through the component runtime: the
// disc on top of a cylinder (maximum distance, direction of least
// curvature, vertex angles), discs that cannot be built (2 before any
// analysis) and the states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXIDiagFlatRegionDiscOperator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorScMesh.h"

using namespace BLXBodyFixtures;

namespace {
// The fixture supplies the operator and a cylinder body, both made with the same factory.
class FlatRegionDiscModule : public ::testing::Test {
 protected:
  // Failure is reported as a null operator and not as a test failure of its own.
  BLXIDiagFlatRegionDiscOperator_var Create() {
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIDiagFlatRegionDiscOperator, op, f, &topData)) || !op)
      return nullptr;
    return BLXIDiagFlatRegionDiscOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIDiagFlatRegionDiscOperator* op) {
    return BLXITopologicalOperator_var(op);
  }
  // The cylinder has radius 10 about the x axis and reaches from x = -20 to 20, well beyond the
  // discs used here.
  BLXBody_var Cylinder() {
    return ShellBody(factory, new KorBrFace(KorCgTest_make_cylinder_x(10.0, -20.0, 20.0), true));
  }
  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
};

// The disc touches the cylinder along its top line z = 10, so each expected value follows from the
// circular cross-section.
TEST_F(FlatRegionDiscModule, DiscOnTopOfACylinder) {
  BLXIDiagFlatRegionDiscOperator_var op = Create();
  BLXBody_var body = Cylinder();
  op->SetShell(body);
  op->SetDiscCenter(DRXMathPoint(0, 0, 10));
  op->SetDiscNormal(DRXMathDirection(0, 0, 1));
  op->SetDiscRadius(3.0);
  op->SetIsoStepsU(8);
  op->SetIsoStepsV(8);
  ASSERT_EQ(Base(op)->Run(), 0);
  // The vertices farthest from the axis lie at y = 3 or -3. Straight below them the cylinder has z
  // = sqrt(100 - 9) = 9.539, so the distance along the disc normal is 0.461. The shortest distance
  // to the surface would be smaller, sqrt(109) - 10 = 0.440.
  EXPECT_NEAR(op->GetMaxDistance(), 10.0 - std::sqrt(91.0), 1e-9);
  // The cylinder is straight along its axis, so the least curvature runs along x; either sign is a
  // correct answer.
  EXPECT_NEAR(std::fabs(op->GetDirection().GetX()), 1.0, 1e-9);
  const DRXRawColldouble& angles = op->GetVertexFlatAngles();
  ASSERT_GT(angles.Size(), 0);
  // At y = 3 the surface normal leans from the disc normal by asin(3 / 10), about 0.305 radians.
  EXPECT_NEAR(*std::max_element(angles.begin(), angles.end()), std::asin(0.3), 1e-9);
  EXPECT_GE(*std::min_element(angles.begin(), angles.end()), 0.0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const auto* mesh = dynamic_cast<const KorScMesh*>(BLXGetBodyContainer(result)->member(0));
  ASSERT_NE(mesh, nullptr);
  // The values carry no vertex numbers, so there must be exactly one for each mesh vertex.
  EXPECT_EQ(static_cast<int>(mesh->n_vertices()), angles.Size());
}

// Each case spoils a single setting, the radius or one step count, and leaves the others usable.
struct BadDiscCase {
  const char* name;
  double radius;
  int stepsU, stepsV;
};

class FlatRegionBadDisc : public FlatRegionDiscModule, public ::testing::WithParamInterface<BadDiscCase> {};

TEST_P(FlatRegionBadDisc, Gives2BeforeAnyAnalysisAndKeepsTheOutputs) {
  const BadDiscCase& c = GetParam();
  BLXIDiagFlatRegionDiscOperator_var op = Create();
  BLXBody_var body = Cylinder();
  op->SetShell(body);
  // The 7 is a marker: finding it unchanged after the run shows that the refused run wrote no
  // distance.
  op->SetMaxDistance(7.0);
  op->SetDiscRadius(c.radius);
  op->SetIsoStepsU(c.stepsU);
  op->SetIsoStepsV(c.stepsV);
  EXPECT_EQ(Base(op)->Run(), 2);
  EXPECT_EQ(op->GetMaxDistance(), 7.0);
}

INSTANTIATE_TEST_SUITE_P(
    Discs, FlatRegionBadDisc,
    ::testing::Values(BadDiscCase{"ZeroRadius", 0.0, 4, 4}, BadDiscCase{"NegativeRadius", -1.0, 4, 4},
                      BadDiscCase{"NaNRadius", std::nan(""), 4, 4}, BadDiscCase{"InfiniteRadius", HUGE_VAL, 4, 4},
                      BadDiscCase{"NoStepsU", 1.0, 0, 4}, BadDiscCase{"NegativeStepsV", 1.0, 4, -2}),
    [](const ::testing::TestParamInfo<BadDiscCase>& info) { return info.param.name; });

TEST_F(FlatRegionDiscModule, NoBodyGives1) {
  BLXIDiagFlatRegionDiscOperator_var op = Create();
  EXPECT_EQ(Base(op)->Run(), 1);
}

// The step counts pass the input check, which only asks for at least 1, so the run gets as far as
// the tessellation. A grid of 2000 by 2000 steps would need 2001 x 2001, about 4 million vertices;
// it yields no mesh, and the state is 5 instead of 2.
TEST_F(FlatRegionDiscModule, StepsBeyondTheVertexLimitAreAKernelFailure) {
  BLXIDiagFlatRegionDiscOperator_var op = Create();
  BLXBody_var body = Cylinder();
  op->SetShell(body);
  op->SetDiscCenter(DRXMathPoint(0, 0, 10));
  op->SetDiscRadius(3.0);
  op->SetIsoStepsU(2000);
  op->SetIsoStepsV(2000);
  EXPECT_EQ(Base(op)->Run(), 5);
}
}  // namespace
