// The patch-from-patches operator through the component runtime: a 2x2 shell
// cut from one bicubic surface with its corner vertices gives the surface back
// and both deviations agree with the test's own measurement; a 3x3 wave shell
// stays within the tolerance; kinked shells, shared corners, faces without a
// shell and corner bodies without a vertex give 2; an output present gives 3;
// with the tolerance off the minimum orders are raised to 4.
#include <gtest/gtest.h>

#include <memory>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXIPatchFromPatchesOperator.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "BLXPatchFromPatchesParameters.h"
#include "DRXComponentRuntime.h"
#include "DRXSoftwareConfiguration.h"
#include "KelCg.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestContinuity.h"

using namespace BLXBodyFixtures;

namespace {
using PatchError = DRX_var<DRXError>;

// Runs the operator as a client would: it is created through the factory by interface, fed with
// bodies, run, and read back through its getters. The fixture owns the geometry factory, the
// configuration and a bicubic face, and its helpers cut a surface into a shell, wrap points as
// vertex bodies and set a tolerance. A test creates the operator first, then sets the surfaces and
// corners, then runs it. The failure tests start from valid input and spoil one thing, so that the
// code 2 can be put down to it.
class PatchFromPatchesModule : public ::testing::Test {
 protected:
  // A new configuration replaces the fixture's old one on each call, so operators made in the same
  // test do not share stored versions. The version has to be in place before the top data is built
  // and the operator created, because the component is registered on the way. Gives null when the
  // creation fails.
  BLXIPatchFromPatchesOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXPatchFromPatchesParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIPatchFromPatchesOperator, op, f, &topData)) || !op) return nullptr;
    return BLXIPatchFromPatchesOperator_var(op.get());
  }
  // Run, GetResult, GetState and the approximation parameters are reached through the topological
  // interface, the corners and deviations through the specific one; this switches from the second
  // to the first.
  static BLXITopologicalOperator_var Base(BLXIPatchFromPatchesOperator* op) { return BLXITopologicalOperator_var(op); }

  // An n x n chessboard of the surface's uv box as one shell body.
  BLXBody_var Chessboard(const KorCgSurface& s, int n) {
    KorArray<KorBrFace*> faces;
    // Neighbouring pieces compute their common limit with the same expression, so it is bit for
    // bit the same value. For n = 2 on a box from 0 to 1, piece 0 ends at 1 * (0 + 1) / 2 = 0.5
    // and piece 1 starts at 1 * 1 / 2 = 0.5.
    const KorUVPar lo = s.uv_min(), hi = s.uv_max();
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        KorCgSurface* piece = nullptr;
        EXPECT_TRUE(KelCgSurfaceParamTrafo(
                        &s, KorUVPar(lo.u() + (hi.u() - lo.u()) * i / n, lo.v() + (hi.v() - lo.v()) * j / n),
                        KorUVPar(lo.u() + (hi.u() - lo.u()) * (i + 1) / n, lo.v() + (hi.v() - lo.v()) * (j + 1) / n),
                        piece)
                        .ok());
        faces.append(new KorBrFace(piece, true));
      }
    // The faces are joined into a shell because the operator looks for one; bare faces are
    // refused, as a later test shows.
    KorBrShell* shell = nullptr;
    EXPECT_TRUE(KorBr_CreateShell(faces, shell).ok());
    return EntityBody(factory, shell);
  }
  BLXBody_var Vertex(const Kor3dPoint& p) { return EntityBody(factory, new KorBrVertex(p)); }
  // The four corners of the surface's uv box, counter-clockwise from its start.
  void SetCorners(BLXIPatchFromPatchesOperator* op, const KorCgSurface& s) {
    // The corners go round the box, not row by row: low-low, high-low, high-high, low-high.
    const KorUVPar lo = s.uv_min(), hi = s.uv_max();
    op->SetPatchCorner1(Vertex(s.position(lo)));
    op->SetPatchCorner2(Vertex(s.position(KorUVPar(hi.u(), lo.v()))));
    op->SetPatchCorner3(Vertex(s.position(hi)));
    op->SetPatchCorner4(Vertex(s.position(KorUVPar(lo.u(), hi.v()))));
  }
  // Starts from default parameters, so everything set on the operator's approximation before is
  // replaced.
  void Tolerance(BLXIPatchFromPatchesOperator* op, double tolerance) {
    BLXApproximationParameters approximation;
    approximation.SetApproxEnabled(true);
    approximation.SetToleranceEnabled(true);
    approximation.SetTolerance(tolerance);
    Base(op)->SetApproximationParameters(approximation);
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
  // Serves as source for the shells and as reference for the measurements; made anew for each
  // test, since the fixture is.
  std::unique_ptr<KorBrFace> bicubic{KorBrTest_make_bicubic_face()};
};

TEST_F(PatchFromPatchesModule, ShellOfOneBicubicGivesItBackWithMeasuredDeviations) {
  BLXIPatchFromPatchesOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  EXPECT_STREQ(Base(op)->GetOperatorId()->c_str(), "BLXCLAPatchFromPatches");
  // These defaults are what the shell check works with in this and the following tests: the corner
  // threshold is 50 x 0.1 = 5, compared with squared distances.
  EXPECT_EQ(op->GetG0ToleranceLength(), 0.1);
  EXPECT_EQ(op->GetG1ToleranceAngle(), 0.02618);
  EXPECT_EQ(op->GetG0ExtensionFactor(), 50);
  op->SetPrepareSurfaces(Chessboard(*bicubic->geometry(), 2));
  SetCorners(op, *bicubic->geometry());
  // Tighter than the bounds of 1e-6 checked below, which leaves room for the sampling and the
  // closest-point search.
  Tolerance(op, 1e-7);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBtContainer* container = BLXGetBodyContainer(result);
  ASSERT_NE(container, nullptr);
  // Four faces went in and a single member must come out.
  ASSERT_EQ(container->size(), 1u);
  const auto* surface = dynamic_cast<const KorCgSurface*>(container->member(0));
  ASSERT_NE(surface, nullptr);
  // Measured both ways, since a surface covering only part of the other could be close to it in
  // one direction and far in the other.
  EXPECT_LT(KorCgTest_surface_distance(*surface, *bicubic->geometry(), 9), 1e-6);
  EXPECT_LT(KorCgTest_surface_distance(*bicubic->geometry(), *surface, 9), 1e-6);
  // The reported surface deviation is the distance of its position from the shell.
  const DRXMathPoint at = op->GetDeviationPositionSurface();
  const Kor3dPoint p(at.GetX(), at.GetY(), at.GetZ());
  const KorUVPar uv = KorCgTest_closest_uv(*bicubic->geometry(), p);
  // Measures the deviation again independently: the closest point of the source surface to the
  // reported position must lie as far away as the operator says.
  EXPECT_NEAR(bicubic->geometry()->position(uv).distance(p), op->GetDeviationSurface(), 1e-8);
  EXPECT_LT(op->GetDeviationSurface(), 1e-6);
  EXPECT_LT(op->GetDeviationBoundary(), 1e-6);
  // The boundary position lies on the patch's boundary, on the shell's rim.
  const DRXMathPoint rim = op->GetDeviationPositionBoundary();
  const Kor3dPoint q(rim.GetX(), rim.GetY(), rim.GetZ());
  EXPECT_LT(bicubic->geometry()->position(KorCgTest_closest_uv(*bicubic->geometry(), q)).distance(q), 1e-6);
}

TEST_F(PatchFromPatchesModule, WaveShellStaysWithinTheTolerance) {
  // Unlike the bicubic, this surface is not expected back exactly; the check is that the
  // deviation, both reported and measured, keeps to the tolerance of 1e-3.
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(8, 6.0, 0.87));
  BLXIPatchFromPatchesOperator_var op = Create();
  op->SetPrepareSurfaces(Chessboard(*wave, 3));
  SetCorners(op, *wave);
  Tolerance(op, 1e-3);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  EXPECT_LE(op->GetDeviationSurface(), 1e-3);
  const auto* surface = dynamic_cast<const KorCgSurface*>(BLXGetBodyContainer(result)->member(0));
  ASSERT_NE(surface, nullptr);
  EXPECT_LE(KorCgTest_surface_distance(*surface, *wave, 7), 1e-3);
}

TEST_F(PatchFromPatchesModule, UnusableShellsAndCornersGiveTwo) {
  // Lives through all the blocks below, so its counts add up; a block that needs its own number
  // has to take the difference.
  BLXAssertionRecorder hooks;
  {
    // Two planes folded by 0.3 rad along their shared edge.
    KorArray<KorBrFace*> faces;
    faces.append(new KorBrFace(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)), true));
    // The second plane starts on the edge x = 1 and rises at 0.3 rad, more than ten times the
    // default G1 angle of 0.02618. The far corners are therefore at x = 1 + cos 0.3, about 1.955,
    // and z = sin 0.3, about 0.296. They match the shell, so the corners are not what fails.
    faces.append(new KorBrFace(
        new KorCgPlane(Kor3dPoint(1, 0, 0), Kor3dVector(std::cos(0.3), 0, std::sin(0.3)), Kor3dVector(0, 1, 0)), true));
    KorBrShell* shell = nullptr;
    ASSERT_TRUE(KorBr_CreateShell(faces, shell).ok());
    BLXIPatchFromPatchesOperator_var op = Create();
    op->SetPrepareSurfaces(EntityBody(factory, shell));
    op->SetPatchCorner1(Vertex(Kor3dPoint(0, 0, 0)));
    op->SetPatchCorner2(Vertex(Kor3dPoint(1 + std::cos(0.3), 0, std::sin(0.3))));
    op->SetPatchCorner3(Vertex(Kor3dPoint(1 + std::cos(0.3), 1, std::sin(0.3))));
    op->SetPatchCorner4(Vertex(Kor3dPoint(0, 1, 0)));
    EXPECT_EQ(Base(op)->Run(), 2);
    PatchError e = DRXAdopt(Base(op)->GetState());
  }
  {
    // Two corners at the same vertex.
    BLXIPatchFromPatchesOperator_var op = Create();
    op->SetPrepareSurfaces(Chessboard(*bicubic->geometry(), 2));
    SetCorners(op, *bicubic->geometry());
    // Parameter (1, 0) is where corner 2 already lies. Both points find the same surface corner,
    // which the check refuses although each distance is zero.
    op->SetPatchCorner3(Vertex(bicubic->geometry()->position(KorUVPar(1, 0))));
    EXPECT_EQ(Base(op)->Run(), 2);
    PatchError e = DRXAdopt(Base(op)->GetState());
  }
  {
    // Faces without a shell: reported, 2.
    BLXIPatchFromPatchesOperator_var op = Create();
    op->SetPrepareSurfaces(BareFacesBody(factory, KorBrTest_make_planar_square(1.0), KorBrTest_make_bicubic_face()));
    SetCorners(op, *bicubic->geometry());
    // Exactly one more report is expected from the operator itself, the one for the missing shell.
    // The shell check is not entered without a shell, so it adds none.
    const int before = hooks.CountOf("BLXCLAKorPatchFromPatches");
    EXPECT_EQ(Base(op)->Run(), 2);
    EXPECT_EQ(hooks.CountOf("BLXCLAKorPatchFromPatches"), before + 1);
    PatchError e = DRXAdopt(Base(op)->GetState());
  }
  {
    // A corner body without a vertex would leave the corner at the origin,
    // which is a corner of this shell: refused all the same.
    BLXIPatchFromPatchesOperator_var op = Create();
    op->SetPrepareSurfaces(Chessboard(*bicubic->geometry(), 2));
    SetCorners(op, *bicubic->geometry());
    // The body does hold an entity, so this differs from the missing body below: the lookup for a
    // vertex is what comes back empty.
    op->SetPatchCorner1(EntityBody(factory, new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0))));
    EXPECT_EQ(Base(op)->Run(), 2);
    PatchError e = DRXAdopt(Base(op)->GetState());
  }
  {
    // A missing corner body.
    BLXIPatchFromPatchesOperator_var op = Create();
    op->SetPrepareSurfaces(Chessboard(*bicubic->geometry(), 2));
    SetCorners(op, *bicubic->geometry());
    // An empty variable replaces the corner set by the helper; the other three stay valid.
    op->SetPatchCorner4(BLXBody_var());
    EXPECT_EQ(Base(op)->Run(), 2);
    PatchError e = DRXAdopt(Base(op)->GetState());
  }
}

TEST_F(PatchFromPatchesModule, OutputPresentGivesThreeWithoutTheShellCheck) {
  BLXIPatchFromPatchesOperator_var op = Create();
  op->SetPrepareSurfaces(Chessboard(*bicubic->geometry(), 2));
  SetCorners(op, *bicubic->geometry());
  ASSERT_EQ(Base(op)->Run(), 0);
  // Nothing is cleared between the runs, so the body of the first one is still there and ends the
  // second before any input is converted.
  EXPECT_EQ(Base(op)->Run(), 3);
  PatchError e = DRXAdopt(Base(op)->GetState());
}

TEST_F(PatchFromPatchesModule, ToleranceOffRaisesTheMinimumOrdersToFour) {
  BLXIPatchFromPatchesOperator_var op = Create();
  op->SetPrepareSurfaces(Chessboard(*bicubic->geometry(), 2));
  SetCorners(op, *bicubic->geometry());
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetToleranceEnabled(false);
  // One order below the limit and one above it: 3 has to be raised to 4, while 5 must stay, which
  // shows that the limit is a minimum and not a fixed value.
  approximation.SetMinOrderU(3);
  approximation.SetMinOrderV(5);
  Base(op)->SetApproximationParameters(approximation);
  // The return code is left unchecked on purpose of the test's subject: the orders are written
  // back before the shell check and the kernel, so they can be read whatever the outcome.
  Base(op)->Run();
  PatchError e = DRXAdopt(Base(op)->GetState());
  EXPECT_EQ(Base(op)->GetApproximationParameters().GetMinOrderU(), 4);
  EXPECT_EQ(Base(op)->GetApproximationParameters().GetMinOrderV(), 5);
}

TEST_F(PatchFromPatchesModule, StoredVersionAboveTheHeadLeavesTheOwnComponentUnregistered) {
  BLXAssertionRecorder hooks;
  // Version 1 is above the component's head version 0. The operator is still created, and only its
  // own component is expected to be missing.
  BLXIPatchFromPatchesOperator_var op = Create(1);
  ASSERT_NE(op.get(), nullptr);
  // The own component is not visible through the operator's interfaces; the cast reaches the
  // plug-in access that exposes it.
  auto* access = dynamic_cast<BLXOperatorPluginAccess*>(Base(op).get());
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->GetOwnComponent(), nullptr);
  // A lower bound only: the test asks that the refusal is reported, not how often.
  EXPECT_GE(hooks.Count(), 1);
}
}  // namespace
