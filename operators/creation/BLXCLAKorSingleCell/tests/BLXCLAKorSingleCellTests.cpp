// The single-cell operator through the component runtime: a 2x2 chessboard of
// one bicubic surface becomes that surface (measured independently), a
// support with a hole gives 2, no factory gives 2, a kernel failure 5 with the
// deviation outputs written, continuity 2 reported and taken as 1.
#include <gtest/gtest.h>

#include <memory>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXISingleCellOperator.h"
#include "BLXKorBody.h"
#include "DRXComponentRuntime.h"
#include "DRXSoftwareConfiguration.h"
#include "KelCg.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtSingleCell.h"
#include "KorCgTestContinuity.h"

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
  // A 2x2 chessboard of the bicubic face's surface as one shell body.
  BLXBody_var Chessboard() {
    KorArray<KorBrFace*> faces;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        KorCgSurface* piece = nullptr;
        EXPECT_TRUE(KelCgSurfaceParamTrafo(bicubic->geometry(), KorUVPar(i * 0.5, j * 0.5),
                                           KorUVPar(i * 0.5 + 0.5, j * 0.5 + 0.5), piece)
                        .ok());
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
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetTolerance(1e-7);
  Base(op)->SetApproximationParameters(approximation);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBrFace* cell = BLXGetBodyFirstFace(result);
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
}  // namespace
