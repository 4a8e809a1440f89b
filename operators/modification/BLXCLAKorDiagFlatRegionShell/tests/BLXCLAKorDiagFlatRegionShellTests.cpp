// The flat-region diagnosis of a shell through the component runtime: the
// zero-curvature tolerance table, the values on exact spheres by flat-region
// type, and the states.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXDiagFlatRegionShellTolerance.h"
#include "BLXIDiagFlatRegionShellOperator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrFace.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "ScTesselationFactory.h"

using namespace BLXBodyFixtures;

namespace {
// Holds the factory from which the operator and the input bodies of a test are made.
class FlatRegionShellModule : public ::testing::Test {
 protected:
  // A null return stands for a failed creation; the status code itself is not passed on.
  BLXIDiagFlatRegionShellOperator_var Create() {
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIDiagFlatRegionShellOperator, op, f, &topData)) || !op)
      return nullptr;
    return BLXIDiagFlatRegionShellOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIDiagFlatRegionShellOperator* op) {
    return BLXITopologicalOperator_var(op);
  }
  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
};

// The table calls the tolerance function directly, without an operator or a body.
struct ToleranceCase {
  const char* name;
  double length, distance, expected;
};

class ZeroCurvatureTolerance : public ::testing::TestWithParam<ToleranceCase> {};

TEST_P(ZeroCurvatureTolerance, IsOneOverTheArcRadiusOrTheFallback) {
  const ToleranceCase& c = GetParam();
  EXPECT_DOUBLE_EQ(BLXFlatRegionZeroCurvatureTolerance(c.length, c.distance), c.expected);
}

// The rows with d = 0 rely on floating-point division: with L = 100 the radius is infinite and 1 /
// R is 0, while 0 / 0 is not a number, fails the comparison and takes the fallback. With d = -1
// the radius is -1250.5, which also leads to 0.01.
INSTANTIATE_TEST_SUITE_P(Table, ZeroCurvatureTolerance,
                         ::testing::Values(ToleranceCase{"L100d1", 100.0, 1.0, 8.0 / (4.0 + 10000.0)},
                                           ToleranceCase{"FlatDistance", 100.0, 0.0, 0.0},
                                           ToleranceCase{"Nothing", 0.0, 0.0, 0.01},
                                           ToleranceCase{"NegativeDistance", 100.0, -1.0, 0.01}),
                         [](const ::testing::TestParamInfo<ToleranceCase>& info) { return info.param.name; });

struct SphereCase {
  const char* name;
  double radius;
  int type;
  double expected;
};

class FlatRegionShellSpheres : public FlatRegionShellModule, public ::testing::WithParamInterface<SphereCase> {};

// A sphere has the same curvature everywhere, so every vertex must show the same value, curvature
// times half the length. For radius 1000 that is 0.001 x 50 = 0.05. For radius 2000 the curvature
// 0.0005 lies below the tolerance of about 0.0008 and counts as 0.
TEST_P(FlatRegionShellSpheres, CurvatureTypeScalesByHalfTheLength) {
  const SphereCase& c = GetParam();
  BLXIDiagFlatRegionShellOperator_var op = Create();
  BLXBody_var body = ShellBody(factory, new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), c.radius), true));
  op->SetShell(body);
  // The tolerance grows with the sphere, so both radii are tessellated equally finely in
  // proportion.
  op->SetTolerance(c.radius * 0.01);
  op->SetLength(100.0);
  op->SetDistance(1.0);
  op->SetFlatRegionType(static_cast<BLXIDiagFlatRegionShellOperator::FlatRegionTypeValues>(c.type));
  ASSERT_EQ(Base(op)->Run(), 0);
  // One face gives one mesh, whose count must cover the entire value list.
  ASSERT_EQ(op->GetVertexFlatAnglesPerMesh().Size(), 1);
  EXPECT_EQ(op->GetVertexFlatAngles().Size(), op->GetVertexFlatAnglesPerMesh()[1]);
  for (double v : op->GetVertexFlatAngles()) EXPECT_NEAR(v, c.expected, 1e-9);
}

// Types 0 and 2 share an expected value because Run passes both to the kernel as the same type.
INSTANTIATE_TEST_SUITE_P(Types, FlatRegionShellSpheres,
                         ::testing::Values(SphereCase{"Radius1000Type0", 1000.0, 0, 0.05},
                                           SphereCase{"Radius1000Type2", 1000.0, 2, 0.05},
                                           SphereCase{"Radius2000Type0", 2000.0, 0, 0.0}),
                         [](const ::testing::TestParamInfo<SphereCase>& info) { return info.param.name; });

TEST_F(FlatRegionShellModule, NoBodyGives1) {
  BLXIDiagFlatRegionShellOperator_var op = Create();
  EXPECT_EQ(Base(op)->Run(), 1);
}

// The body itself converts without trouble, so the state comes from the empty mesh list alone.
TEST_F(FlatRegionShellModule, NoFaceTessellatedGives21) {
  BLXIDiagFlatRegionShellOperator_var op = Create();
  BLXBody_var cube = CubeBody(factory);
  op->SetShell(cube);
  op->SetTolerance(0.0);  // refused by the tessellation for every face
  EXPECT_EQ(Base(op)->Run(), 21);
  EXPECT_EQ(op->GetNumberOfIgnoredFaces(), 0);
}

// Run passes the length on as it is, giving a ball radius of -5. The faces are tessellated first,
// so the failure comes from the analysis and is reported as 5, not as unusable input.
TEST_F(FlatRegionShellModule, NegativeLengthIsAKernelFailure) {
  BLXIDiagFlatRegionShellOperator_var op = Create();
  BLXBody_var cube = CubeBody(factory);
  op->SetShell(cube);
  op->SetLength(-10.0);
  EXPECT_EQ(Base(op)->Run(), 5);
}
}  // namespace
