// The patch-from-curves operator (second generation) through the component
// runtime: identity and defaults, result fields before a run, out-of-range
// indices, a planar quadrilateral and a bicubic patch rebuilt from its own
// boundary (both confirmed by the test library's own measurement), codes from
// real input and from the kernel's failure switch, the stored versions, and
// supports listed twice.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXIPatchFromCurves2Operator.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "BLXPatchFromCurves2Parameters.h"
#include "DRXMath.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"
#include "KorCgTestContinuity.h"
#include "KorPatchFromCurves2.h"

using namespace BLXBodyFixtures;

namespace {
using Pfc2Error = DRX_var<DRXError>;

class PatchFromCurves2Module : public ::testing::Test {
 protected:
  BLXIPatchFromCurves2Operator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXPatchFromCurves2Parameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIPatchFromCurves2Operator, op, f, &topData)) || !op) return nullptr;
    return BLXIPatchFromCurves2Operator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIPatchFromCurves2Operator* op) { return BLXITopologicalOperator_var(op); }

  BLXBody_var LineBody(const Kor3dPoint& a, const Kor3dPoint& b) {
    return EntityBody(factory, new KorCgLine(a, b - a));
  }
  // The quadrilateral's four sides as edge bodies 1 to 4.
  void Quadrilateral(BLXIPatchFromCurves2Operator* op, const Kor3dPoint (&p)[4]) {
    for (int k = 0; k < 4; ++k) {
      BLXBody_var body = LineBody(p[k], p[(k + 1) % 4]);
      op->SetEdgeBody(k, body);
    }
  }
  static const KorCgSurface* ResultSurface(const BLXBody* body) {
    const KorBrFace* face = BLXGetBodyFirstFace(body);
    return face ? face->geometry() : nullptr;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

const Kor3dPoint kQuad[4] = {{0, 0, 2}, {4, 0.5, 2}, {3.5, 3, 2}, {-0.5, 2.5, 2}};

TEST_F(PatchFromCurves2Module, IdentityDefaultsAndFieldsBeforeARun) {
  BLXIPatchFromCurves2Operator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  BLXITopologicalOperator_var base = Base(op);
  EXPECT_EQ(*base->GetOperatorId(), "BLXCLAKorPatchFromCurves2");
  EXPECT_STREQ(base->IsA(), "BLXCLAKorPatchFromCurves2");
  EXPECT_EQ(base->GetStoredVersion(), 2);
  EXPECT_EQ(op->GetGap(), 0.001);
  EXPECT_EQ(op->GetAlternative(), 0);
  EXPECT_EQ(op->GetTransition(3), 0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(op->GetG0DeviationEdge(k), -1.0);
    EXPECT_EQ(op->GetG2DeviationEdge(k), -1.0);
    EXPECT_EQ(op->GetT1DeviationCorner(k), -1.0);
    EXPECT_EQ(op->GetPositionCorner(k).GetX(), 0.0);
  }
}

TEST_F(PatchFromCurves2Module, IndicesOutsideTheEdgesReportAndReadNothing) {
  BLXIPatchFromCurves2Operator_var op = Create();
  BLXAssertionRecorder hooks;
  BLXBody_var body = LineBody(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  op->SetEdgeBody(4, body);
  EXPECT_EQ(op->GetEdgeBody(4).get(), nullptr);
  EXPECT_EQ(op->GetEdgeBody(-1).get(), nullptr);
  op->SetTransition(7, 2);
  EXPECT_EQ(op->GetTransition(7), 0);
  EXPECT_EQ(op->GetSupportBodies(4).Size(), 0);
  EXPECT_EQ(op->GetG1DeviationEdge(4), -1.0);
  EXPECT_EQ(op->GetG0DeviationCorner(-1), -1.0);
  EXPECT_EQ(hooks.Count(), 8);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(op->GetEdgeBody(k).get(), nullptr);
}

TEST_F(PatchFromCurves2Module, PlanarQuadrilateralGivesThePlane) {
  BLXIPatchFromCurves2Operator_var op = Create();
  Quadrilateral(op, kQuad);
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_EQ(base->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(base->GetResult(result), S_OK);
  const KorCgSurface* s = ResultSurface(result);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) EXPECT_NEAR(s->position(KorUVPar(i / 8.0, j / 8.0)).z(), 2.0, 1e-9);
  for (int k = 0; k < 4; ++k) {
    EXPECT_LT(op->GetG0DeviationEdge(k), 1e-9);
    EXPECT_EQ(op->GetG0DeviationCorner(k), 0.0);
    EXPECT_EQ(op->GetPositionCorner(k).DistanceTo(DRXMathPoint(kQuad[k].x(), kQuad[k].y(), kQuad[k].z())), 0.0);
    KorCgLine side(kQuad[k], kQuad[(k + 1) % 4] - kQuad[k]);
    EXPECT_LT(KorCgTest_boundary_distance(*s, k, side, 9), 1e-9);
  }
}

TEST_F(PatchFromCurves2Module, BicubicBoundaryWithThePatchAsSupportGivesThePatchBack) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  const KorCgSurface& s = *face->geometry();
  BLXIPatchFromCurves2Operator_var op = Create();
  const int kinds[4] = {1, 0, 1, 0};
  const double values[4] = {0.0, 1.0, 1.0, 0.0};
  for (int k = 0; k < 4; ++k) {
    KorCgCurve* curve = nullptr;
    ASSERT_TRUE(s.extract_isoparametric_curve(kinds[k], values[k], curve).ok());
    BLXBody_var edge = EntityBody(factory, curve);
    op->SetEdgeBody(k, edge);
    DRXListValBLXBody_var supports;
    supports.Append(ShellBody(factory, face->clone()));
    op->SetSupportBodies(k, supports);
    op->SetTransition(k, 1);
  }
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_EQ(base->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(base->GetResult(result), S_OK);
  const KorCgSurface* patch = ResultSurface(result);
  ASSERT_NE(patch, nullptr);
  EXPECT_LT(KorCgTest_surface_distance(*patch, s, 9), 1e-6);
  for (int k = 0; k < 4; ++k) {
    EXPECT_LT(KorCgTest_boundary_continuity(*patch, k, s, 9).g1, 1e-6);
    EXPECT_LT(op->GetG1DeviationEdge(k), 1e-6);
    EXPECT_GE(op->GetG1DeviationEdge(k), 0.0);
  }
}

TEST_F(PatchFromCurves2Module, MissingSecondEdgeGivesTwoWithoutArguments) {
  BLXIPatchFromCurves2Operator_var op = Create();
  BLXBody_var body = LineBody(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  op->SetEdgeBody(0, body);
  BLXITopologicalOperator_var base = Base(op);
  EXPECT_EQ(base->Run(), 2);
  Pfc2Error error = DRXAdopt(base->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInputError");
  EXPECT_EQ(op->GetG0DeviationCorner(0), -1.0);  // the check did not run
}

TEST_F(PatchFromCurves2Module, GapFromRealInputGivesTwentyThreeWithItsArguments) {
  BLXIPatchFromCurves2Operator_var op = Create();
  Kor3dPoint p[4] = {kQuad[0], kQuad[1], kQuad[2], kQuad[3]};
  Quadrilateral(op, p);
  BLXBody_var moved = LineBody(Kor3dPoint(4, 0.6, 2), kQuad[2]);  // starts 0.1 from the end of edge 1
  op->SetEdgeBody(1, moved);
  BLXITopologicalOperator_var base = Base(op);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(base->Run(), 23);
  Pfc2Error error = DRXAdopt(base->GetState());
  ASSERT_NE(error.get(), nullptr);
  auto* product = dynamic_cast<BLXProductError*>(error.get());
  ASSERT_NE(product, nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInputError");
  EXPECT_NEAR(op->GetG0DeviationCorner(1), 0.1, 1e-12);
  BLXBody_var none;
  EXPECT_EQ(base->GetResult(none), E_FAIL);
  EXPECT_EQ(op->GetG0DeviationEdge(0), -1.0);  // edge fields untouched by a failed check
}

TEST_F(PatchFromCurves2Module, KernelCodesWithoutATableRowGiveTwo) {
  for (int code : {14, 51}) {
    BLXIPatchFromCurves2Operator_var op = Create();
    Quadrilateral(op, kQuad);
    KorPatchFromCurves2::set_next_consistency_failure(code);
    BLXITopologicalOperator_var base = Base(op);
    EXPECT_EQ(base->Run(), 2) << code;
    Pfc2Error error = DRXAdopt(base->GetState());
  }
}

TEST_F(PatchFromCurves2Module, StoredVersionAboveTheHeadGivesFour) {
  BLXAssertionRecorder hooks;
  BLXIPatchFromCurves2Operator_var op = Create(3);
  ASSERT_NE(op.get(), nullptr);
  Quadrilateral(op, kQuad);
  BLXITopologicalOperator_var base = Base(op);
  EXPECT_EQ(base->Run(), 4);
  Pfc2Error error = DRXAdopt(base->GetState());
}

TEST_F(PatchFromCurves2Module, AlternativesGiveOneSurfaceAndAreWrittenBack) {
  BLXIPatchFromCurves2Operator_var op = Create();
  Quadrilateral(op, kQuad);
  op->SetNextAlternative(1);
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_EQ(base->Run(), 0);
  EXPECT_EQ(op->GetAlternative(), 1);
  BLXBody_var first;
  ASSERT_EQ(base->GetResult(first), S_OK);
  ASSERT_EQ(base->Run(), 0);
  EXPECT_EQ(op->GetAlternative(), 2);
  BLXBody_var second;
  ASSERT_EQ(base->GetResult(second), S_OK);
  EXPECT_LT(KorCgTest_surface_distance(*ResultSurface(first), *ResultSurface(second), 7), 1e-9);
}

TEST_F(PatchFromCurves2Module, SupportListedTwiceMergesOnce) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  BLXIPatchFromCurves2Operator_var op = Create();
  KorCgCurve* curve = nullptr;
  ASSERT_TRUE(face->geometry()->extract_isoparametric_curve(1, 0.0, curve).ok());
  BLXBody_var e0 = EntityBody(factory, curve);
  op->SetEdgeBody(0, e0);
  KorCgCurve* curve1 = nullptr;
  ASSERT_TRUE(face->geometry()->extract_isoparametric_curve(0, 1.0, curve1).ok());
  BLXBody_var e1 = EntityBody(factory, curve1);
  op->SetEdgeBody(1, e1);
  BLXBody_var support = ShellBody(factory, face->clone());
  DRXListValBLXBody_var twice;
  twice.Append(support);
  twice.Append(support);
  op->SetSupportBodies(0, twice);
  op->SetTransition(0, 1);
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_EQ(base->Run(), 0);
  // The same face reached twice is one support: its one shell lies in the model once.
  auto* access = dynamic_cast<BLXOperatorPluginAccess*>(base.get());
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->GetAdaptor().n_input_containers(), 4);
  BLXBody_var result;
  EXPECT_EQ(base->GetResult(result), S_OK);
}
}  // namespace
