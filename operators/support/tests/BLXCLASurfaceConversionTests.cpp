// Tests of the surface-conversion input/output class: the input test, the
// resolution a run works with, and the ownership of the output lists.
#include <gtest/gtest.h>

#include <limits>

#include "BLXCLASurfaceConversion.h"
#include "DRXString.h"

namespace {

class ProbeSurfaceConversion : public BLXCLASurfaceConversion {
 public:
  const DRXString* GetOperatorId() override {
    static const DRXString id("ProbeSurfaceConversion");
    return &id;
  }
  int Run() override { return Check(); }

 protected:
  HRESULT AttachOperatorComponentParameters() override { return S_OK; }
  BLXOperatorComponentParameters* CreateOperatorParameters() override { return nullptr; }
};

TEST(SurfaceConversionIO, CheckRefusesAMissingOrDisposedBodyOnly) {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  DRX_var<ProbeSurfaceConversion> op = DRXAdopt(new ProbeSurfaceConversion);
  EXPECT_EQ(op->GetPrepareSurfaces(), nullptr);
  EXPECT_EQ(op->GetModelResolution(), 0.0);
  EXPECT_EQ(op->GetDeviationList(), nullptr);
  EXPECT_EQ(op->GetDeviationPositionList(), nullptr);
  EXPECT_EQ(op->Check(), 2);
  BLXBody_var body = factory->CreateBody();
  op->SetPrepareSurfaces(body);
  EXPECT_EQ(op->Check(), 0);
  // A resolution the run cannot use is taken as 0, not refused.
  struct Case {
    double given, used;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{0.01, 0.01}, Case{0.0, 0.0}, Case{-0.5, 0.0}, Case{nan, 0.0}, Case{inf, 0.0}}) {
    op->SetModelResolution(c.given);
    EXPECT_EQ(op->Check(), 0);
    EXPECT_EQ(op->GetUsableModelResolution(), c.used) << c.given;
  }
  factory->Remove(body);
  EXPECT_EQ(op->Check(), 2);
}

TEST(SurfaceConversionIO, OutputListsAreReplacedAndGoWithTheOperator) {
  DRX_var<ProbeSurfaceConversion> op = DRXAdopt(new ProbeSurfaceConversion);
  auto* first = new DRXRawColldouble();
  op->SetDeviationList(first);
  op->SetDeviationList(first);  // the same list again is kept
  EXPECT_EQ(op->GetDeviationList(), first);
  auto* second = new DRXRawColldouble();
  second->Append(0.5);
  op->SetDeviationList(second);  // the first is freed (LeakSanitizer)
  EXPECT_EQ(op->GetDeviationList(), second);
  op->SetDeviationPositionList(new DRXListValDRXMathPoint());
  op->SetDeviationPositionList(new DRXListValDRXMathPoint());
  EXPECT_NE(op->GetDeviationPositionList(), nullptr);
}

}  // namespace
