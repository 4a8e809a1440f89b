// Tests of the adaptor's failure injection: the armed calls fail with a null
// container or body after the skipped ones, the calls after them succeed
// again, and the scoped switch disarms what it armed.
#include "BLXTopAdaptorFailure.h"

#include <gtest/gtest.h>

#include "BLXBodyFixtures.h"
#include "BLXOperatorSupportTestSupport.h"
#include "BLXTopAdaptor.h"
#include "KorBrContainer.h"
#include "KorBrTestShapes.h"

using BLXOperatorSupportTest::ProbeSurfaceOffset;

namespace {
struct AdaptorFailure : ::testing::Test {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  DRX_var<ProbeSurfaceOffset> op = DRXAdopt(new ProbeSurfaceOffset);
  BLXTopAdaptor adaptor;
  BLXBody_var body;

  AdaptorFailure() {
    op->SetFactory(factory);
    adaptor.set_operator(op);
    body = BLXBodyFixtures::ShellBody(factory, KorBrTest_make_bicubic_face());
  }
};

TEST_F(AdaptorFailure, ConversionFailsForTheArmedCallsOnly) {
  BLXTopAdaptorFailureScope scope(BLXTopAdaptorFailPoint::Conversion, 1, 1);
  KorBtContainer* container = nullptr;
  EXPECT_TRUE(adaptor.get_container(body, container).ok());
  EXPECT_NE(container, nullptr);
  EXPECT_TRUE(adaptor.get_container(body, container).failed());
  EXPECT_EQ(container, nullptr);
  EXPECT_TRUE(adaptor.get_container(body, container).ok());
  EXPECT_NE(container, nullptr);
}

TEST_F(AdaptorFailure, ListConversionFailsOnTheArmedBodyAndEmptiesTheArray) {
  BLXTopAdaptorFailureScope scope(BLXTopAdaptorFailPoint::Conversion, 1, 1);
  DRXListValBLXBody_var bodies;
  bodies.Append(body);
  bodies.Append(body);
  KorArray<KorBtContainer*> containers;
  EXPECT_TRUE(adaptor.get_containers(bodies, containers).failed());
  EXPECT_TRUE(containers.is_empty());
}

TEST_F(AdaptorFailure, ResultBodyFailsUntilTheScopeEnds) {
  KorBtContainer* container = nullptr;
  ASSERT_TRUE(adaptor.get_container(body, container).ok());
  adaptor.result_container()->add_member(container->member(0));
  BLXBody_var result;
  {
    BLXTopAdaptorFailureScope scope(BLXTopAdaptorFailPoint::ResultBody, 5);
    EXPECT_TRUE(adaptor.get_result_body(result).failed());
    EXPECT_EQ(result.get(), nullptr);
    EXPECT_TRUE(adaptor.get_result_body(result).failed());
  }
  EXPECT_TRUE(adaptor.get_result_body(result).ok());
  EXPECT_NE(result.get(), nullptr);
}
// The shell switch is asked by the operator itself; it counts on its own and
// leaves the adaptor's conversions and result bodies alone.
TEST_F(AdaptorFailure, ResultShellSwitchCountsOnItsOwn) {
  BLXTopAdaptorFailureScope scope(BLXTopAdaptorFailPoint::ResultShell, 1, 1);
  KorBtContainer* container = nullptr;
  EXPECT_TRUE(adaptor.get_container(body, container).ok());
  adaptor.result_container()->add_member(container->member(0));
  BLXBody_var result;
  EXPECT_TRUE(adaptor.get_result_body(result).ok());
  EXPECT_FALSE(BLXTopAdaptor_take_failure(BLXTopAdaptorFailPoint::ResultShell));
  EXPECT_TRUE(BLXTopAdaptor_take_failure(BLXTopAdaptorFailPoint::ResultShell));
  EXPECT_FALSE(BLXTopAdaptor_take_failure(BLXTopAdaptorFailPoint::ResultShell));
}
}  // namespace
