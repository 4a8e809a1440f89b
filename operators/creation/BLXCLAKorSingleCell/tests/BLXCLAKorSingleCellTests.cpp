// The single-cell operator through the component runtime: a 2x2 chessboard of
// one bicubic surface becomes that surface (measured independently), a
// support with a hole gives 2, no factory gives 2, a kernel failure 5 with the
// deviation outputs written, continuity 2 reported and taken as 1; the result
// quality codes 21 to 29 from real limits the cell cannot keep (table).
#include <gtest/gtest.h>

#include <memory>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXISingleCellOperator.h"
#include "BLXKorBody.h"
#include "DRXComponentRuntime.h"
#include "DRXSoftwareConfiguration.h"
#include "KelCg.h"
#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtSingleCell.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestContinuity.h"
#include "KorGtOperatorResultQualities.h"

using namespace BLXBodyFixtures;

namespace {
using CellError = DRX_var<DRXError>;

class SingleCellModule : public ::testing::Test {
 protected:
  BLXISingleCellOperator_var Create() {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXISingleCellOperator, op, f, &topData)) || !op) return nullptr;
    return BLXISingleCellOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXISingleCellOperator* op) { return BLXITopologicalOperator_var(op); }
  // Runs the operator with approximation to 1e-7; the first face of the
  // result body (null when the run or the result fails).
  static const KorBrFace* RunToTightTolerance(BLXISingleCellOperator* op, BLXBody_var& result) {
    BLXApproximationParameters approximation;
    approximation.SetApproxEnabled(true);
    approximation.SetTolerance(1e-7);
    Base(op)->SetApproximationParameters(approximation);
    if (Base(op)->Run() != 0 || Base(op)->GetResult(result) != S_OK) {
      ADD_FAILURE() << "the run or its result failed";
      return nullptr;
    }
    return BLXGetBodyFirstFace(result);
  }
  // A 2x2 chessboard of the bicubic face's surface as one shell body.
  BLXBody_var Chessboard() { return Chessboard(*bicubic->geometry(), 2); }
  // An n x n chessboard of the surface's uv box as one shell body.
  BLXBody_var Chessboard(const KorCgSurface& s, int n) {
    KorArray<KorBrFace*> faces;
    const KorUVPar lo = s.uv_min(), hi = s.uv_max();
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const KorUVPar a(lo.u() + (hi.u() - lo.u()) * i / n, lo.v() + (hi.v() - lo.v()) * j / n);
        const KorUVPar b(lo.u() + (hi.u() - lo.u()) * (i + 1) / n, lo.v() + (hi.v() - lo.v()) * (j + 1) / n);
        KorCgSurface* piece = nullptr;
        EXPECT_TRUE(KelCgSurfaceParamTrafo(&s, a, b, piece).ok());
        faces.append(new KorBrFace(piece, true));
      }
    KorBrShell* shell = nullptr;
    EXPECT_TRUE(KorBr_CreateShell(faces, shell).ok());
    return EntityBody(factory, shell);
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
  std::unique_ptr<KorBrFace> bicubic{KorBrTest_make_bicubic_face()};
};

TEST_F(SingleCellModule, ChessboardOfOneSurfaceBecomesThatSurface) {
  BLXISingleCellOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  BLXBody_var support = Chessboard();
  op->SetSupport(support);
  BLXBody_var result;
  const KorBrFace* cell = RunToTightTolerance(op, result);
  ASSERT_NE(cell, nullptr);
  EXPECT_LT(KorCgTest_surface_distance(*cell->geometry(), *bicubic->geometry(), 9), 1e-6);
  EXPECT_LT(KorCgTest_surface_distance(*bicubic->geometry(), *cell->geometry(), 9), 1e-6);
  DRXRawColldouble values;
  DRXListValDRXMathPoint points;
  EXPECT_LE(op->GetDeviationSupport(values, points), 1e-6);
  EXPECT_EQ(values.Size(), points.Size());
  EXPECT_GT(values.Size(), 0);
  EXPECT_LT(op->GetDeviationBoundary(values, points), 1e-6);
  EXPECT_EQ(values.Size(), 4);
}

TEST_F(SingleCellModule, TrimKeepsTheSupportsOuterLoopInTheResultBody) {
  BLXISingleCellOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  BLXBody_var support = Chessboard();
  op->SetSupport(support);
  op->SetTrimMode(BLXISingleCellOperator::Trim);
  BLXBody_var result;
  const KorBrFace* cell = RunToTightTolerance(op, result);
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->natural_boundary());
  KorArray<KorBrDirEdge*> edges;
  cell->get_diredges(edges);
  EXPECT_EQ(edges.size(), 8u);  // two free edges of the 2x2 chessboard per side
  EXPECT_LT(KorCgTest_surface_distance(*cell->geometry(), *bicubic->geometry(), 9), 1e-6);
}

TEST_F(SingleCellModule, SupportWithAHoleGivesTwo) {
  BLXISingleCellOperator_var op = Create();
  BLXBody_var support = ShellBody(factory, KorBrTest_make_square_with_hole(0.25));
  op->SetSupport(support);
  EXPECT_EQ(Base(op)->Run(), 2);
  CellError e = DRXAdopt(Base(op)->GetState());
  DRXRawColldouble values;
  DRXListValDRXMathPoint points;
  EXPECT_EQ(op->GetDeviationSupport(values, points), -1.0);
}

TEST_F(SingleCellModule, MissingInputAndFactory) {
  BLXISingleCellOperator_var op = Create();
  EXPECT_EQ(Base(op)->Run(), 2);  // no support
  CellError e1 = DRXAdopt(Base(op)->GetState());
  BLXBody_var support = Chessboard();
  op->SetSupport(support);
  BLXBody_var none;
  op->SetReference(1, none);
  EXPECT_EQ(Base(op)->Run(), 2);  // a reference asked for and missing
  CellError e2 = DRXAdopt(Base(op)->GetState());
  op->SetReference(0, none);
  op->SetMaximalIterations(-1);
  EXPECT_EQ(Base(op)->Run(), 2);  // a negative iteration count
  CellError e3 = DRXAdopt(Base(op)->GetState());

  void* pointer = nullptr;
  ASSERT_EQ(DRXCreateInstance(CLSID_BLXFactoryAccessKorSingleCell, nullptr, 0, IID_BLXISingleCellOperator, &pointer),
            S_OK);
  BLXISingleCellOperator_var bare = DRXAdopt(static_cast<BLXISingleCellOperator*>(pointer));
  bare->SetSupport(support);
  EXPECT_EQ(Base(bare)->Run(), 2);  // no geometry factory
  CellError e4 = DRXAdopt(Base(bare)->GetState());
}

TEST_F(SingleCellModule, KernelFailureGivesFiveAndContinuityTwoIsReported) {
  BLXISingleCellOperator_var op = Create();
  BLXBody_var support = Chessboard();
  op->SetSupport(support);
  KorBtSingleCell::set_next_failure();
  EXPECT_EQ(Base(op)->Run(), 5);
  CellError e = DRXAdopt(Base(op)->GetState());
  DRXRawColldouble values;
  DRXListValDRXMathPoint points;
  EXPECT_EQ(op->GetDeviationSupport(values, points), -1.0);
  BLXAssertionRecorder hooks;
  op->SetContinuity(static_cast<BLXISingleCellOperator::Continuity>(2));
  EXPECT_EQ(Base(op)->Run(), 0);
  EXPECT_EQ(hooks.CountOf("BLXCLAKorSingleCell"), 1);
}

// Limits the cell cannot keep reach the product's quality check: the tolerance
// with too few segments allowed (21), a minimum order above the cell's highest
// (degree 9: 22, 23), a maximum order below the least (degree 1: 24, 25), a
// minimum segment count above 64 (26, 27), a maximum of none (28, 29). The
// error names the limit and what the cell has; limits it can keep give 0.
struct QualityCase {
  const char* name;
  void (*limit)(BLXApproximationParameters&);
  bool wave;  // the wave support, which one cubic span cannot follow
  int code;
  const char* limitText;
  const char* achievedText;
};

class SingleCellQualities : public SingleCellModule, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(SingleCellQualities, CodeFromTheCellsOwnOrdersSegmentsAndDeviation) {
  const QualityCase& c = GetParam();
  BLXISingleCellOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(8, 6.0, 0.87));
  BLXBody_var support = c.wave ? Chessboard(*wave, 3) : Chessboard();
  op->SetSupport(support);
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetTolerance(c.wave ? 1e-4 : 10.0);
  c.limit(approximation);
  Base(op)->SetApproximationParameters(approximation);
  EXPECT_EQ(Base(op)->Run(), c.code);
  CellError error = DRXAdopt(Base(op)->GetState());
  BLXBody_var result;
  if (c.code == 0) {
    ASSERT_EQ(Base(op)->GetResult(result), S_OK);
    const KorBrFace* face = BLXGetBodyFirstFace(result);
    ASSERT_NE(face, nullptr);
    int order[2] = {0, 0}, segments[2] = {0, 0};
    ASSERT_TRUE(KorGtOperatorResultQualitiesServices::surface_orders_and_segments(face->geometry(), order, segments));
    EXPECT_EQ(order[0], 6);     // the minimum order in u is kept
    EXPECT_LE(segments[1], 2);  // and the maximum segment count in v
    return;
  }
  EXPECT_EQ(Base(op)->GetResult(result), E_FAIL);
  auto* productError = dynamic_cast<BLXProductError*>(error.get());
  ASSERT_NE(productError, nullptr);
  EXPECT_EQ(productError->GetErrorNumber(), c.code);
  EXPECT_STREQ(productError->GetCatalogueName(), "BLXOperatorResultQualities");
  if (c.limitText) {
    ASSERT_EQ(error->GetNLSParameterCount(), 2);
    EXPECT_STREQ(error->GetNLSParameter(1).ConvertToChar(), c.limitText);
    EXPECT_STREQ(error->GetNLSParameter(2).ConvertToChar(), c.achievedText);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SingleCellQualities,
    ::testing::Values(
        QualityCase{"ToleranceWithTwoSegments",
                    [](BLXApproximationParameters& a) {
                      a.SetMaxSegmentsU(2);
                      a.SetMaxSegmentsV(2);
                    },
                    true, 21, nullptr, nullptr},
        QualityCase{"MinOrderU", [](BLXApproximationParameters& a) { a.SetMinOrderU(12); }, false, 22, "12", "10"},
        QualityCase{"MinOrderV", [](BLXApproximationParameters& a) { a.SetMinOrderV(12); }, false, 23, "12", "10"},
        QualityCase{"MaxOrderU", [](BLXApproximationParameters& a) { a.SetMaxOrderU(1); }, false, 24, "1", "2"},
        QualityCase{"MaxOrderV", [](BLXApproximationParameters& a) { a.SetMaxOrderV(1); }, false, 25, "1", "2"},
        QualityCase{"MinSegmentsU", [](BLXApproximationParameters& a) { a.SetMinSegmentsU(100); }, false, 26, "100",
                    "64"},
        QualityCase{"MinSegmentsV", [](BLXApproximationParameters& a) { a.SetMinSegmentsV(100); }, false, 27, "100",
                    "64"},
        QualityCase{"MaxSegmentsU", [](BLXApproximationParameters& a) { a.SetMaxSegmentsU(0); }, false, 28, "0", "1"},
        QualityCase{"MaxSegmentsV", [](BLXApproximationParameters& a) { a.SetMaxSegmentsV(0); }, false, 29, "0", "1"},
        QualityCase{"LimitsKept",
                    [](BLXApproximationParameters& a) {
                      a.SetMinOrderU(6);
                      a.SetMaxSegmentsV(2);
                    },
                    false, 0, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<QualityCase>& info) { return std::string(info.param.name); });
}  // namespace
