// The head-impact diagnosis through the component runtime: identity, the
// states of its table, the vertex values of exact shapes (a sphere, the
// inside of a cylinder with an inverting foot point, an individual layer),
// ignored faces and the separate bodies' count and flag rules.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXDiagHeadImpactParameters.h"
#include "BLXIDiagHeadImpactOperator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

using namespace BLXBodyFixtures;

namespace {
// Each test gets a fresh factory and creates its operator through the component runtime instead of
// constructing the class, so the plug-in registration is exercised as well.
class HeadImpactModule : public ::testing::Test {
 protected:
  // Gives null when the creation fails or yields no operator; IdentityAndDefaults is the test that
  // asserts on it.
  BLXIDiagHeadImpactOperator_var Create() {
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIDiagHeadImpactOperator, op, f, &topData)) || !op) return nullptr;
    return BLXIDiagHeadImpactOperator_var(op.get());
  }
  // Run, GetResult and the identity calls are made through the general operator interface, while
  // the inputs and outputs of the diagnosis are reached through its own interface.
  static BLXITopologicalOperator_var Base(BLXIDiagHeadImpactOperator* op) { return BLXITopologicalOperator_var(op); }
  // One face of radius 10, so an unhindered vertex is expected to carry 1/10 = 0.1; the tests
  // below build on that number.
  BLXBody_var Sphere() { return ShellBody(factory, new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true)); }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
};

// Restores the tessellation failure switch.
struct NoPendingTessellationFailures {
  // The switch is static and would leak into later tests. A destructor resets it even when a
  // failing ASSERT leaves the test body early.
  ~NoPendingTessellationFailures() { ScTesselationFactory::fail_next(0); }
};

TEST_F(HeadImpactModule, IdentityAndDefaults) {
  BLXIDiagHeadImpactOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  EXPECT_EQ(*Base(op)->GetOperatorId(), "BLXCLAKorDiagHeadImpact");
  EXPECT_EQ(Base(op)->GetStoredVersion(), 0);
  EXPECT_EQ(op->GetObjectW().get(), nullptr);
  EXPECT_EQ(op->GetNumberOfIgnoredFaces(), 0);
  op->SetRadius(5.0);
  EXPECT_EQ(op->GetRadius(), 5.0);
}

TEST_F(HeadImpactModule, NoBodyGives2) {
  BLXIDiagHeadImpactOperator_var op = Create();
  // The object is the one input checked before any work, so an operator without settings is enough
  // to reach this state.
  EXPECT_EQ(Base(op)->Run(), 2);
}

TEST_F(HeadImpactModule, SphereVerticesAllCarryOneOverTheRadius) {
  BLXIDiagHeadImpactOperator_var op = Create();
  BLXBody_var body = Sphere();
  op->SetObject(body);
  op->SetRadius(80.0);
  op->SetTolerance(0.1);
  ASSERT_EQ(Base(op)->Run(), 0);
  const DRXRawColldouble& values = op->GetVertexCurvatures();
  ASSERT_EQ(op->GetVertexCurvaturesPerMesh().Size(), 1);
  // One face gives one mesh, so the single count, at 1-based position 1, must equal the length of
  // the whole value list.
  ASSERT_EQ(values.Size(), op->GetVertexCurvaturesPerMesh()[1]);
  // Keeps the loop below from passing on an empty or nearly empty list.
  ASSERT_GT(values.Size(), 10);
  for (double v : values) EXPECT_NEAR(v, 0.1, 1e-9);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBtContainer* meshes = BLXGetBodyContainer(result);
  ASSERT_EQ(meshes->size(), 1u);
  const auto* mesh = dynamic_cast<const KorScMesh*>(meshes->member(0));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(static_cast<int>(mesh->n_vertices()), values.Size());
}

TEST_F(HeadImpactModule, FootPointWithFlagMinusOneAnalysesTheInsideOfACylinder) {
  BLXIDiagHeadImpactOperator_var op = Create();
  BLXBody_var body = ShellBody(factory, new KorBrFace(KorCgTest_make_cylinder_x(10.0, -40.0, 40.0), true));
  op->SetObject(body);
  op->SetRadius(5.0);
  DRXListValDRXMathPoint feet;
  // The cylinder has radius 10 about the x axis, so the point with y = 10 and z = 0 lies on it and
  // its flag decides for the shell.
  feet.Append(DRXMathPoint(0.0, 10.0, 0.0));
  DRXRawCollint flags;
  flags.Append(-1);
  op->SetShellNormalFootPoints(feet);
  op->SetInvertNormalFlags(flags);
  ASSERT_EQ(Base(op)->Run(), 0);
  // The ball of radius 5 fits inside the radius of 10. The size is still 1/10, and the sign turns
  // negative because the inverted side is the hollow one.
  for (double v : op->GetVertexCurvatures()) EXPECT_NEAR(v, -0.1, 1e-9);
}

TEST_F(HeadImpactModule, IndividualLayerOfFiveGivesAFifteenth) {
  BLXIDiagHeadImpactOperator_var op = Create();
  BLXBody_var body = Sphere();
  op->SetObject(body);
  op->SetTolerance(0.3);
  DRXListValBLXBody_var individual;
  // A second sphere of the same size and place as the analysed one, so that the layer covers every
  // vertex.
  individual.Append(Sphere());
  op->SetIndividualObjects(individual);
  DRXRawColldouble thickness;
  thickness.Append(5.0);
  op->SetIndividualParams(thickness);  // no flags: not inverted
  ASSERT_EQ(Base(op)->Run(), 0);
  // The layer of 5 on the radius of 10 acts like a sphere of radius 15, hence 1/15 instead of 0.1.
  for (double v : op->GetVertexCurvatures()) EXPECT_NEAR(v, 1.0 / 15.0, 1e-9);
}

TEST_F(HeadImpactModule, SeparateBodiesAddNothingWhenTheirCountDiffersFromTheValues) {
  BLXIDiagHeadImpactOperator_var op = Create();
  BLXBody_var body = Sphere();
  op->SetObject(body);
  op->SetRadius(20.0);
  op->SetTolerance(0.3);
  // A plane just above the sphere would hide its top.
  DRXListValBLXBody_var separate;
  // Three bodies against the two values below: AddOtherSurfaces returns before adding any of them,
  // not even the two that could be paired.
  for (int i = 0; i < 3; ++i)
    separate.Append(ShellBody(
        factory,
        new KorBrFace(new KorCgPlane(Kor3dPoint(-30, -30, 14), Kor3dVector(60, 0, 0), Kor3dVector(0, 60, 0)), true)));
  op->SetSeparateObjects(separate);
  DRXRawColldouble distances;
  distances.Append(1.0);
  distances.Append(1.0);
  op->SetSeparateParams(distances);
  ASSERT_EQ(Base(op)->Run(), 0);
  // 0.1 at every vertex, the top included, shows that no plane took part; state 0 shows that the
  // mismatch is no error.
  for (double v : op->GetVertexCurvatures()) EXPECT_NEAR(v, 0.1, 1e-9);
}

TEST_F(HeadImpactModule, SeparatePlaneWithoutFlagsHidesTheTop) {
  BLXIDiagHeadImpactOperator_var op = Create();
  BLXBody_var body = Sphere();
  op->SetObject(body);
  op->SetRadius(20.0);
  op->SetTolerance(0.3);
  DRXListValBLXBody_var separate;
  // The sphere's top is at z = 10 and the plane at z = 14. A ball of radius 20 has no room in that
  // gap, so it cannot reach the top, but it still reaches the sphere from elsewhere.
  separate.Append(ShellBody(
      factory,
      new KorBrFace(new KorCgPlane(Kor3dPoint(-30, -30, 14), Kor3dVector(60, 0, 0), Kor3dVector(0, 60, 0)), true)));
  op->SetSeparateObjects(separate);
  DRXRawColldouble distances;
  distances.Append(1.0);
  op->SetSeparateParams(distances);  // the flag list stays empty: not inverted
  ASSERT_EQ(Base(op)->Run(), 0);
  int hidden = 0, shown = 0;
  for (double v : op->GetVertexCurvatures()) {
    if (std::fabs(v) < 1e-12)
      ++hidden;
    else if (std::fabs(v - 0.1) < 1e-9)
      ++shown;
  }
  EXPECT_GT(hidden, 0);
  EXPECT_GT(shown, 0);
  // A vertex is either out of reach with 0 or touched with the full 0.1. A value in between would
  // be counted in neither group and make this sum too small.
  EXPECT_EQ(hidden + shown, op->GetVertexCurvatures().Size());
}

TEST_F(HeadImpactModule, FaceThatCannotBeTessellatedIsCountedAndLeftOut) {
  NoPendingTessellationFailures restore;
  BLXIDiagHeadImpactOperator_var op = Create();
  BLXBody_var cube = CubeBody(factory);
  op->SetObject(cube);
  // Only the first of the cube's six faces fails, so five meshes remain and the run still
  // succeeds.
  ScTesselationFactory::fail_next(1);
  ASSERT_EQ(Base(op)->Run(), 0);
  EXPECT_EQ(op->GetNumberOfIgnoredFaces(), 1);
  EXPECT_EQ(op->GetVertexCurvaturesPerMesh().Size(), 5);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  EXPECT_EQ(BLXGetBodyContainer(result)->size(), 5u);
}

TEST_F(HeadImpactModule, NoFaceTessellatedGives21WithEmptyOutputs) {
  NoPendingTessellationFailures restore;
  BLXIDiagHeadImpactOperator_var op = Create();
  BLXBody_var cube = CubeBody(factory);
  op->SetObject(cube);
  // One failure for each of the six faces, which leaves no mesh at all.
  ScTesselationFactory::fail_next(6);
  EXPECT_EQ(Base(op)->Run(), 21);
  // Zero and not six: Run reports no ignored faces when there is no mesh, and state 21 tells the
  // case apart from a clean run.
  EXPECT_EQ(op->GetNumberOfIgnoredFaces(), 0);
  EXPECT_EQ(op->GetVertexCurvatures().Size(), 0);
  EXPECT_EQ(op->GetVertexCurvaturesPerMesh().Size(), 0);
  BLXBody_var result;
  EXPECT_EQ(Base(op)->GetResult(result), E_FAIL);
}

TEST_F(HeadImpactModule, BallRadiusNotAboveZeroIsAKernelFailure) {
  BLXIDiagHeadImpactOperator_var op = Create();
  BLXBody_var body = Sphere();
  op->SetObject(body);
  // NaN compares false with everything, so a check written as "radius <= 0" would let it pass;
  // state 5 shows that it is refused.
  op->SetRadius(std::nan(""));
  EXPECT_EQ(Base(op)->Run(), 5);
}
}  // namespace
