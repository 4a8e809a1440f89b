// Tests of the shadow-border input/output class: defaults, the lists it keeps
// without owning them, and the input test Check().
#include <gtest/gtest.h>

#include <cmath>

#include "BLXCLAShadowBorder.h"

namespace {
class ShadowBorderProbe : public BLXCLAShadowBorder {
 public:
  const DRXString* GetOperatorId() override {
    static const DRXString id("ShadowBorderProbe");
    return &id;
  }
  int Run() override { return Check(); }

 protected:
  HRESULT AttachOperatorComponentParameters() override { return S_OK; }
  BLXOperatorComponentParameters* CreateOperatorParameters() override { return nullptr; }
};

TEST(ShadowBorderIO, DefaultsTraceFacesWithNoDirections) {
  DRX_var<ShadowBorderProbe> op = DRXAdopt(new ShadowBorderProbe);
  EXPECT_EQ(op->GetSurfaceList().Size(), 0);
  EXPECT_EQ(op->GetViewdirectionList(), nullptr);
  EXPECT_EQ(op->GetDraftangleList(), nullptr);
  EXPECT_EQ(op->GetViewpointList(), nullptr);
  EXPECT_EQ(op->GetTraceMethod(), BLXIShadowBorderOperator::TraceFaces);
  EXPECT_EQ(op->GetFaceTreatment(), BLXIShadowBorderOperator::TrimmedFace);
  EXPECT_EQ(op->GetInvertNormal(), 0);
  EXPECT_GT(op->GetTraceLengthTolerance(), 0.0);
  EXPECT_GT(op->GetTraceAngleTolerance(), 0.0);
  EXPECT_EQ(op->GetLargestDeviation(), 0.0);
  // Nothing to trace along is acceptable: the run makes no border.
  EXPECT_EQ(op->Check(), 0);
}

TEST(ShadowBorderIO, CheckReadsOnlyAsManyDraftAnglesAsItNeeds) {
  DRX_var<ShadowBorderProbe> op = DRXAdopt(new ShadowBorderProbe);
  DRXMathVector a(0, 0, 1), b(1, 0, 0);
  DRXListPtrDRXMathVector directions;
  directions.Append(&a);
  directions.Append(&b);
  DRXRawColldouble drafts;
  drafts.Append(0.1);
  op->SetViewdirectionList(&directions);
  op->SetDraftangleList(&drafts);
  EXPECT_EQ(op->Check(), 2);  // one angle for two directions
  drafts.Append(0.2);
  EXPECT_EQ(op->Check(), 0);
  drafts.Append(std::nan(""));  // a third angle is read by nobody, but it must still be a number
  EXPECT_EQ(op->Check(), 2);
  // The class keeps the caller's lists.
  EXPECT_EQ(op->GetViewdirectionList(), &directions);
  EXPECT_EQ(op->GetDraftangleList(), &drafts);
}

TEST(ShadowBorderIO, CheckRefusesADisposedOrMissingBody) {
  DRX_var<ShadowBorderProbe> op = DRXAdopt(new ShadowBorderProbe);
  DRXListValBLXBody_var bodies;
  bodies.Append(BLXBody_var());
  op->SetSurfaceList(bodies);
  EXPECT_EQ(op->Check(), 2);
}
}  // namespace
