// Degenerate offsets through the operator factory: a distance above the
// smallest concave radius (a swallowtail), equal to it (the face collapses
// onto the axis), inward beyond it (inside out) and outside the model space
// end in the kernel-failure state 6 with its resource error, whose message
// carries the kernel's reason; the reason is also written to the operation's
// journal, and no result body, no deviation output is produced.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXSurfaceOffset2TestSupport.h"
#include "DRXMath.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

using namespace SurfaceOffset2Test;

namespace {
using ErrorHandle = DRX_var<DRXError>;

// The shared bicubic 20 x 20 wave over [0, 10]^2: radii of curvature down to
// about 1.15 on both sides.
KorBrFace* MakeWaveFace() {
  return new KorBrFace(KorBrTest_make_wave_surface(), true);
}

struct RefusalCase {
  const char* name;
  std::function<KorBrFace*()> face;
  double distance;
  unsigned char invert;
  const char* reason;  // in the kernel's message
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class SurfaceOffset2Refusal : public ::testing::TestWithParam<RefusalCase> {
 protected:
  void SetUp() override {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    journal = std::make_unique<DRXCGMJournalList>(configuration);
    DRXTopData topData(configuration, journal.get());
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var base;
    ASSERT_EQ(BLXCreateTopologicalOperator(IID_BLXISurfaceOffset2Operator, base, f, &topData), S_OK);
    op = BLXISurfaceOffset2Operator_var(base.get());
    ASSERT_NE(op.get(), nullptr);
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
  std::unique_ptr<DRXCGMJournalList> journal;
  BLXISurfaceOffset2Operator_var op;
};

TEST_P(SurfaceOffset2Refusal, EndsInTheKernelFailureStateWithAMessage) {
  const RefusalCase& c = GetParam();
  BLXBody_var input = BLXBodyFixtures::ShellBody(factory, c.face());
  ASSERT_NE(input.get(), nullptr);
  op->SetSurface(input);
  op->SetOffsetDistanceConstant(c.distance);
  op->SetOffsetInvertFlagConstant(c.invert);
  const double deviationBefore = op->GetDeviationValue();
  const DRXMathPoint positionBefore = op->GetDeviationPosition();

  BLXITopologicalOperator_var base = Base(op);
  ASSERT_EQ(base->Run(), 6);
  ErrorHandle error = DRXAdopt(base->GetState());
  ASSERT_NE(error.get(), nullptr);
  const auto* resource = dynamic_cast<const BLXResourceError*>(error.get());
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->GetErrorNumber(), 1);
  EXPECT_EQ(error->GetMessageKey(), "Error_1");
  // The message says why: the catalogue's text, then the kernel's reason.
  const std::string message = error->GetNLSMessage().str();
  EXPECT_EQ(message.rfind("The result body could not be built: ", 0), 0u) << message;
  EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  EXPECT_EQ(message.find("KorGtSurfaceOffsetOperator"), std::string::npos) << message;

  // The kernel's reason, in the operation's journal.
  ASSERT_GE(journal->GetItemCount(), 1);
  const std::string last = journal->GetItems()[journal->GetItemCount()].c_str();
  EXPECT_EQ(last.rfind("KorGtSurfaceOffsetOperator: ", 0), 0u) << last;
  EXPECT_NE(last.find(c.reason), std::string::npos) << last;

  // Nothing was made and the outputs stay as they were.
  BLXBody_var result;
  EXPECT_NE(base->GetResult(result), S_OK);
  EXPECT_EQ(result.get(), nullptr);
  EXPECT_EQ(op->GetDeviationValue(), deviationBefore);
  EXPECT_EQ(op->GetDeviationPosition().GetZ(), positionBefore.GetZ());

  // The operator runs again: an ordinary distance on the same input is made.
  op->SetOffsetDistanceConstant(0.1);
  op->SetOffsetInvertFlagConstant(0);
  ASSERT_EQ(base->Run(), 0);
  ErrorHandle none = DRXAdopt(base->GetState());
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_EQ(base->GetResult(result), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    DegenerateOffsets, SurfaceOffset2Refusal,
    ::testing::Values(
        // Radii down to about 1.15 on the concave side of the wave: 2.0 folds part of it.
        RefusalCase{"Swallowtail", MakeWaveFace, 2.0, 0, "folds over itself"},
        // The cylinder's normal points away from the axis; inverted, the
        // offset runs towards it: at the radius onto the axis, beyond it
        // through the axis.
        RefusalCase{"CollapseOntoTheAxis", [] { return KorBrTest_make_quarter_cylinder_face(20.0, 10.0); }, 20.0, 1,
                    "collapses"},
        RefusalCase{"InsideOut", [] { return KorBrTest_make_quarter_cylinder_face(20.0, 10.0); }, 30.0, 1,
                    "inside out"},
        RefusalCase{"FarBeyondTheModelSpace", [] { return KorBrTest_make_planar_square(10.0); }, 1e300, 0,
                    "outside the model space"},
        RefusalCase{"BeyondTheModelSpace", KorBrTest_make_bicubic_face, 1e7, 0, "outside the model space"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
