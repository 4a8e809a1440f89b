// Tests of the global surface-offset input/output class: the input test
// Check() and the ownership of the output lists it holds.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "BLXCLAGlobalSurfaceOffset.h"
#include "DRXString.h"
#include "KorSb.h"

namespace {

class ProbeGlobalOffset : public BLXCLAGlobalSurfaceOffset {
 public:
  const DRXString* GetOperatorId() override {
    static const DRXString id("ProbeGlobalOffset");
    return &id;
  }
  int Run() override { return Check(); }

 protected:
  HRESULT AttachOperatorComponentParameters() override { return S_OK; }
  BLXOperatorComponentParameters* CreateOperatorParameters() override { return nullptr; }
};

struct GlobalOffsetIO : ::testing::Test {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  DRX_var<ProbeGlobalOffset> op = DRXAdopt(new ProbeGlobalOffset);
  void OneBody() {
    DRXListValBLXBody_var list;
    list.Append(factory->CreateBody());
    op->SetSurfaceList(list);
  }
};

TEST_F(GlobalOffsetIO, CheckRefusesWhatTheRunCannotUse) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(op->Check(), 2);  // no body
  OneBody();
  EXPECT_EQ(op->Check(), 0);
  const std::function<void(ProbeGlobalOffset&)> refused[] = {
      [&](ProbeGlobalOffset& o) { o.SetOffsetDistance(nan); },
      [&](ProbeGlobalOffset& o) { o.SetG1ToleranceAngle(std::numeric_limits<double>::infinity()); },
      [&](ProbeGlobalOffset& o) { o.SetDeltaOrder(-1); },
      [&](ProbeGlobalOffset& o) { o.SetDeltaOrder(KorSb::max_degree() + 2); },
      [&](ProbeGlobalOffset& o) { o.SetApproximationToleranceLength(nan); },
  };
  for (const auto& set : refused) {
    DRX_var<ProbeGlobalOffset> probe = DRXAdopt(new ProbeGlobalOffset);
    probe->SetSurfaceList(op->GetSurfaceList());
    set(*probe);
    EXPECT_EQ(probe->Check(), 2);
  }
  // The delta order and tolerance length count only with the specific
  // approximation flag; the largest order itself is taken.
  op->SetSpecificApproximationFlag(0);
  op->SetDeltaOrder(-1);
  EXPECT_EQ(op->Check(), 0);
  op->SetSpecificApproximationFlag(1);
  op->SetDeltaOrder(KorSb::max_degree() + 1);
  EXPECT_EQ(op->Check(), 0);
  // A null body in the list.
  DRXListValBLXBody_var withNull;
  withNull.Append(BLXBody_var());
  op->SetSurfaceList(withNull);
  EXPECT_EQ(op->Check(), 2);
}

TEST_F(GlobalOffsetIO, OutputListsAreReplacedAndTheDirectionListStaysTheCallers) {
  auto* first = new DRXRawColldouble();
  op->SetDeviationList(first);
  op->SetDeviationList(first);  // the same list again is kept
  EXPECT_EQ(op->GetDeviationList(), first);
  op->SetDeviationList(new DRXRawColldouble());
  EXPECT_NE(op->GetDeviationList(), nullptr);
  double a = 0.0, b = 0.0;
  EXPECT_EQ(op->GetLargestEdgeDeviation(a, b), 0);
  op->SetLargestEdgeDeviation(0.5, 0.25);
  EXPECT_EQ(op->GetLargestEdgeDeviation(a, b), 1);
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(b, 0.25);
  op->SetEdgeDeviationPositionList(new DRXListValDRXMathPoint(), new DRXListValDRXMathPoint());
  DRXRawCollint directions;
  directions.Append(-1);
  op->SetChangeOffsetDirectionList(&directions);
  op = nullptr;  // the lists go with the operator, the direction list stays
  EXPECT_EQ(directions.Size(), 1);
}

}  // namespace
