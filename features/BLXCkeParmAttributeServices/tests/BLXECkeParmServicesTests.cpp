// The services component through the host runtime: value texts per kind, an
// unknown kind formatted as a length after the assertion hook, no volatile
// factory, and the result-quality deviations formatted with their units.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXAssertionRecorder.h"
#include "BLXICkeParmServices.h"
#include "BLXOperatorResultQualities.h"
#include "DRXCkeParm.h"

TEST(CkeParmServicesComponent, FormatsEachKindAsItsParameterShowsIt) {
  BLXICkeParmServices_var services;
  ASSERT_EQ(BLXCreateCkeParmServices(services), S_OK);
  ASSERT_TRUE(services);
  EXPECT_EQ(services->GetValueAsText(0, 25.0).str(), "25mm");
  EXPECT_EQ(services->GetValueAsText(1, std::acos(-1.0)).str(), "180deg");
  EXPECT_EQ(services->GetValueAsText(2, 1.5).str(), "1.5");
  EXPECT_EQ(services->GetValueAsText(3, 2.0e6).str(), "2e+06mm2");  // a parameter holding 2 m²
  BLXAssertionRecorder hooks;
  EXPECT_EQ(services->GetValueAsText(7, 25.0).str(), "25mm");
  EXPECT_EQ(hooks.CountOf("BLXECkeParmServices", 85), 1);
  DRXCkeFailNext(DRXCkeFailPoint::VolatileFactory);
  EXPECT_EQ(services->GetValueAsText(0, 25.0).str(), "");
  DRXCkeFailNext(DRXCkeFailPoint::CreateParm);
  EXPECT_EQ(services->GetValueAsText(0, 25.0).str(), "");
  DRXCkeClearFailures();
}

TEST(CkeParmServicesComponent, DeviationCodeCarriesTwoLengthTexts) {
  BLXApproximationParameters limits;
  limits.SetApproxEnabled(true);
  limits.SetTolerance(0.1);
  BLXOperatorResultQualities q;
  q.SetResultDeviation(0.25);
  DRXListValDRXUnicodeString arguments;
  EXPECT_EQ(q.check(limits, arguments), 21);
  ASSERT_EQ(arguments.Size(), 2);
  EXPECT_EQ(arguments[1].str(), "0.1mm");
  EXPECT_EQ(arguments[2].str(), "0.25mm");
}
