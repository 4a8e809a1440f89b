// Result qualities: the record's flags and the check of each code against the
// approximation limits, with and without the knowledge-parameter services
// component that formats deviations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "BLXICkeParmServices.h"
#include "BLXOperatorResultQualities.h"
#include "BLXTopBaseTestSupport.h"
#include "DRXComponentRuntime.h"

using namespace BLXTopBaseTest;

namespace {
// A services component standing in for the feature-model side: "<kind>:<value>".
class FakeCkeParmServices : public BLXICkeParmServices {
  // Pairs with the DRX_IMPLEMENT_CLASS line below the unnamed namespace, which names
  // BLXICkeParmServices as the base.
  DRX_DECLARE_CLASS(FakeCkeParmServices)
 public:
  // The kind number in front shows which sort of deviation was formatted: a G0 deviation of 0.25
  // becomes "0:0.25" and a G1 deviation of 0.02 becomes "1:0.02". The %g format keeps 0.1 as
  // "0.1", so the expected texts can be written as short literals.
  DRXUnicodeString GetValueAsText(int kind, double value) override {
    DRXUnicodeString number;
    number.BuildFromNum(value, "%g");
    DRXUnicodeString text(std::to_string(kind) + ":");
    return text + number;
  }
};

// Process-wide switch read by FakeServicesClassObject. It starts off, so a test sees no services
// component unless it holds a ServedServices.
bool g_servicesServed = false;

// While the switch is off this answers E_NOTIMPL, the very result that
// CreationFailsWhileNoModuleServesIt expects to come back from BLXCreateCkeParmServices. While it
// is on, the request goes to a class factory for the fake.
HRESULT FakeServicesClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!g_servicesServed) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  return DRXServeClassObject<DRXClassFactoryOf<FakeCkeParmServices>>(
      clsid, CLSID_BLXFactoryAccessCkeParmServicesComponent, iid, out);
}

// The fake is registered at load, so that it answers before the services
// module of the build: outside a ServedServices nothing serves the class.
const bool g_fakeServicesRegistered =
    DRXRegisterClassObject(CLSID_BLXFactoryAccessCkeParmServicesComponent, FakeServicesClassObject);

// Serves the services component while it lives.
class ServedServices {
 public:
  // Also reports a failed registration at load, since without it the switch would have no effect
  // and the formatted texts would not come from the fake.
  ServedServices() {
    EXPECT_TRUE(g_fakeServicesRegistered);
    g_servicesServed = true;
  }
  // Runs on an early return from a failed ASSERT too, so the next test starts with the switch off.
  // It sets false rather than the former value, so an inner instance would end the service of an
  // outer one.
  ~ServedServices() { g_servicesServed = false; }
};

// Limits with approximation on, tolerance 0.1 (G0 checked in task context 2)
// and a G1 tolerance of 0.01 enabled.
BLXApproximationParameters Limits() {
  // Returned by value, so each test may alter its own limits. The order and segment limits stay
  // unset here; a case that wants one checked has to set it.
  BLXApproximationParameters limits;
  limits.SetApproxEnabled(true);
  limits.SetTolerance(0.1);
  BLXToleranceControlOptions options(BLXToleranceControlOptions::TaskContext2);
  options.SetTolerance(BLXToleranceControlOptions::G1, 0.01);
  options.SetToleranceEnabled(BLXToleranceControlOptions::G1, true);
  limits.SetToleranceControlOptions(options);
  return limits;
}

// Positions count from 1: the limit is at 1 and the achieved value at 2.
std::string Text(const DRXListValDRXUnicodeString& list, int position) {
  return list[position].str();
}
}  // namespace

DRX_IMPLEMENT_CLASS(FakeCkeParmServices, BLXICkeParmServices)

TEST(TopBaseResultQualitiesRecord, ValueSettersEnableTheirCheck) {
  BLXOperatorResultQualities q;
  EXPECT_FALSE(q.GetCheckMinOrderUEnabled());
  EXPECT_EQ(q.GetResultDeviation(), -1.0);
  EXPECT_EQ(q.GetResultG1Deviation(), -1.0);
  // Storing a value switches on the check of that one quality only; the maximum order in the same
  // direction stays off.
  q.SetResultMinOrderU(3);
  EXPECT_TRUE(q.GetCheckMinOrderUEnabled());
  EXPECT_EQ(q.GetResultMinOrderU(), 3);
  EXPECT_FALSE(q.GetCheckMaxOrderUEnabled());

  // Storing false enables the check as well. That is what lets a reparametrization that was not
  // achieved be reported as code 30.
  q.SetCurveReparametrization(false);
  EXPECT_TRUE(q.GetCheckCurveReparametrizationEnabled());
  // Clearing the flag leaves the stored value as it was, so flag and value can be read
  // independently.
  q.SetCheckCurveReparametrizationEnabled(false);
  EXPECT_FALSE(q.GetCheckCurveReparametrizationEnabled());
  EXPECT_FALSE(q.GetCurveReparametrization());
}

// A fresh record passes although Limits() has active G0 and G1 tolerances, because no setter has
// enabled a check.
TEST(TopBaseResultQualitiesCheck, NothingEnabledPasses) {
  BLXOperatorResultQualities q;
  BLXApproximationParameters limits = Limits();
  DRXListValDRXUnicodeString arguments;
  EXPECT_EQ(q.check(limits, arguments), 0);
  EXPECT_EQ(arguments.Size(), 0);
}

// ---- one violation per code ----------------------------------------------------------

struct QualityCase {
  // Becomes the suffix of the test name, so it has to be unique in the table and made of letters
  // and digits.
  const char* name;
  // Receives the limits as well as the record and runs after Limits(), so a case can add a limit
  // or override one of the defaults.
  std::function<void(BLXOperatorResultQualities&, BLXApproximationParameters&)> setup;
  // Expected return of check; 0 means that nothing was violated.
  int code;
  const char* limitText;     // argument 1 (null: no arguments)
  const char* achievedText;  // argument 2
};

class TopBaseResultQualityCodes : public ::testing::TestWithParam<QualityCase> {};

// Each case runs with the services component served, so the deviation texts can be formatted and
// no assertion may be recorded. DeviationWithoutServicesComponent covers the opposite situation.
TEST_P(TopBaseResultQualityCodes, FirstViolationWithItsArguments) {
  const QualityCase& c = GetParam();
  BLXOperatorResultQualities q;
  BLXApproximationParameters limits = Limits();
  c.setup(q, limits);
  // Has to be alive during check, because the deviation texts are made inside that call.
  ServedServices services;
  DRXListValDRXUnicodeString arguments;
  BLXAssertionRecorder hooks;
  EXPECT_EQ(q.check(limits, arguments), c.code);
  EXPECT_EQ(hooks.Count(), 0);
  // Covers the passing cases and code 30, which reports a violation without arguments.
  if (!c.limitText) {
    EXPECT_EQ(arguments.Size(), 0);
    return;
  }
  // Stops the test on a wrong size, since the two reads below need both positions to exist.
  ASSERT_EQ(arguments.Size(), 2);
  EXPECT_EQ(Text(arguments, 1), c.limitText);
  EXPECT_EQ(Text(arguments, 2), c.achievedText);
}

// Deviations go through the services component and carry its kind prefix, while orders and segment
// counts are plain integers. For example, MinOrderV sets a limit of 4 and an achieved order of 2,
// which gives code 23 with "4" and "2".
INSTANTIATE_TEST_SUITE_P(
    EveryCode, TopBaseResultQualityCodes,
    ::testing::Values(
        QualityCase{"G0", [](auto& q, auto&) { q.SetResultDeviation(0.25); }, 21, "0:0.1", "0:0.25"},
        QualityCase{"G1", [](auto& q, auto&) { q.SetResultG1Deviation(0.02); }, 31, "1:0.01", "1:0.02"},
        QualityCase{"MinOrderU", [](auto& q, auto& l) { l.SetMinOrderU(4); q.SetResultMinOrderU(3); }, 22, "4", "3"},
        QualityCase{"MinOrderV", [](auto& q, auto& l) { l.SetMinOrderV(4); q.SetResultMinOrderV(2); }, 23, "4", "2"},
        QualityCase{"MaxOrderU", [](auto& q, auto& l) { l.SetMaxOrderU(6); q.SetResultMaxOrderU(7); }, 24, "6", "7"},
        QualityCase{"MaxOrderV", [](auto& q, auto& l) { l.SetMaxOrderV(6); q.SetResultMaxOrderV(9); }, 25, "6", "9"},
        QualityCase{"MinSegmentsU", [](auto& q, auto& l) { l.SetMinSegmentsU(2); q.SetResultMinNumOfSegmentsU(1); },
                    26, "2", "1"},
        QualityCase{"MinSegmentsV", [](auto& q, auto& l) { l.SetMinSegmentsV(3); q.SetResultMinNumOfSegmentsV(0); },
                    27, "3", "0"},
        QualityCase{"MaxSegmentsU",
                    [](auto& q, auto& l) { l.SetMaxSegmentsU(10); q.SetResultMaxNumOfSegmentsU(11); }, 28, "10", "11"},
        QualityCase{"MaxSegmentsV",
                    [](auto& q, auto& l) { l.SetMaxSegmentsV(10); q.SetResultMaxNumOfSegmentsV(12); }, 29, "10", "12"},
        QualityCase{"Reparametrization", [](auto& q, auto&) { q.SetCurveReparametrization(false); }, 30, nullptr,
                    nullptr},
        // Equal to the limit is accepted.
        QualityCase{"G0AtTolerance", [](auto& q, auto&) { q.SetResultDeviation(0.1); }, 0, nullptr, nullptr},
        QualityCase{"G1AtTolerance", [](auto& q, auto&) { q.SetResultG1Deviation(0.01); }, 0, nullptr, nullptr},
        QualityCase{"OrdersAtLimits",
                    [](auto& q, auto& l) {
                      // Minimum and maximum coincide in each direction, 3 for U and 4 for V, so
                      // the case fails if either comparison rejects equality.
                      l.SetMinOrderU(3), l.SetMaxOrderU(3), l.SetMinOrderV(4), l.SetMaxOrderV(4);
                      q.SetResultMinOrderU(3), q.SetResultMaxOrderU(3), q.SetResultMinOrderV(4), q.SetResultMaxOrderV(4);
                    },
                    0, nullptr, nullptr},
        QualityCase{"SegmentsAtLimits",
                    [](auto& q, auto& l) {
                      l.SetMinSegmentsU(1), l.SetMaxSegmentsU(8), l.SetMinSegmentsV(1), l.SetMaxSegmentsV(8);
                      q.SetResultMinNumOfSegmentsU(1), q.SetResultMaxNumOfSegmentsU(8);
                      q.SetResultMinNumOfSegmentsV(1), q.SetResultMaxNumOfSegmentsV(8);
                    },
                    0, nullptr, nullptr},
        QualityCase{"ReparametrizationAchieved", [](auto& q, auto&) { q.SetCurveReparametrization(true); }, 0,
                    nullptr, nullptr},
        // An unset limit (-1) is not checked, whatever the result achieved.
        QualityCase{"UnsetLimits",
                    [](auto& q, auto&) {
                      // The setters have switched on all eight order and segment checks, so the
                      // pass comes from the unset limits and not from disabled flags.
                      q.SetResultMinOrderU(0), q.SetResultMinOrderV(2), q.SetResultMaxOrderU(5), q.SetResultMaxOrderV(8);
                      q.SetResultMinNumOfSegmentsU(0), q.SetResultMinNumOfSegmentsV(1);
                      q.SetResultMaxNumOfSegmentsU(40), q.SetResultMaxNumOfSegmentsV(64);
                    },
                    0, nullptr, nullptr},
        // Checks run in order: the G0 deviation comes before the orders.
        QualityCase{"G0BeforeOrders",
                    [](auto& q, auto& l) {
                      // Both qualities are violated: 0.5 exceeds 0.1, and order 9 exceeds 3, which
                      // alone would give 24. Only the G0 code and its arguments come back.
                      q.SetResultDeviation(0.5);
                      l.SetMaxOrderU(3);
                      q.SetResultMaxOrderU(9);
                    },
                    21, "0:0.1", "0:0.5"},
        QualityCase{"OrdersBeforeSegments",
                    [](auto& q, auto& l) {
                      // The segment violation, 5 against 1, is set up first and would give 28. The
                      // result is still 25, so the order inside check decides and not the order of
                      // the setters.
                      l.SetMaxSegmentsU(1), q.SetResultMaxNumOfSegmentsU(5);
                      l.SetMaxOrderV(2), q.SetResultMaxOrderV(3);
                    },
                    25, "2", "3"},
        // A disabled check flag is not tested.
        QualityCase{"FlagOff",
                    [](auto& q, auto& l) {
                      // The flag has to be cleared after the value is stored, because the setter
                      // switches it on. With the flag on, 9 against 2 would give 24.
                      l.SetMaxOrderU(2);
                      q.SetResultMaxOrderU(9);
                      q.SetCheckMaxOrderUEnabled(false);
                    },
                    0, nullptr, nullptr},
        // With the tolerance disabled the G0 deviation is not tested.
        QualityCase{"G0ToleranceDisabled",
                    [](auto& q, auto& l) {
                      // A deviation of 5.0 is far above the 0.1 that Limits() sets, so only the
                      // disabled tolerance explains the pass.
                      l.SetToleranceEnabled(false);
                      q.SetResultDeviation(5.0);
                    },
                    0, nullptr, nullptr},
        // NaN never violates.
        QualityCase{"NaNDeviation",
                    [](auto& q, auto&) {
                      // Every ordered comparison with NaN is false, so a test of the form
                      // "achieved greater than limit" does not fire.
                      q.SetResultDeviation(std::numeric_limits<double>::quiet_NaN());
                      q.SetResultG1Deviation(std::numeric_limits<double>::quiet_NaN());
                    },
                    0, nullptr, nullptr},
        QualityCase{"NaNTolerance",
                    [](auto& q, auto& l) {
                      // The same holds with NaN on the limit side: even a deviation of 1e9 passes.
                      l.SetTolerance(std::numeric_limits<double>::quiet_NaN());
                      q.SetResultDeviation(1e9);
                    },
                    0, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// An achieved count of -5 is below the unset marker -1, so comparing the two without first testing
// for "unset" would wrongly give 26.
TEST(TopBaseResultQualitiesCheck, MinimumAgainstNegativeAchievedStillNeedsASetLimit) {
  BLXOperatorResultQualities q;
  q.SetResultMinNumOfSegmentsU(-5);
  BLXApproximationParameters limits = Limits();
  DRXListValDRXUnicodeString arguments;
  EXPECT_EQ(q.check(limits, arguments), 0);
  // Zero is a real limit, unlike -1, and -5 now falls below it.
  limits.SetMinSegmentsU(0);
  EXPECT_EQ(q.check(limits, arguments), 26);
  ASSERT_EQ(arguments.Size(), 2);
  EXPECT_EQ(Text(arguments, 1), "0");
  EXPECT_EQ(Text(arguments, 2), "-5");
}

TEST(TopBaseResultQualitiesCheck, ReparametrizationLeavesTheArgumentsAlone) {
  BLXOperatorResultQualities q;
  q.SetCurveReparametrization(false);
  BLXApproximationParameters limits = Limits();
  DRXListValDRXUnicodeString arguments;
  // An entry from before the call shows that code 30 neither appends to the list nor clears it.
  arguments.Append(DRXUnicodeString("kept"));
  EXPECT_EQ(q.check(limits, arguments), 30);
  ASSERT_EQ(arguments.Size(), 1);
  EXPECT_EQ(Text(arguments, 1), "kept");
}

// Without a services component the deviation codes still stand, with empty
// arguments, after the assertion hook.
TEST(TopBaseResultQualitiesCheck, DeviationWithoutServicesComponent) {
  // The last member is the number the assertion hook reports next to the class name. It has to
  // follow when the number reported by BLXOperatorResultQualities changes.
  struct Case {
    bool g1;
    int code;
    int line;
  };
  // No ServedServices exists here, so creating the component fails. The deviation of 1.0 is above
  // both tolerances, 0.1 for G0 and 0.01 for G1.
  for (const Case& c : {Case{false, 21, 318}, Case{true, 31, 340}}) {
    BLXOperatorResultQualities q;
    if (c.g1)
      q.SetResultG1Deviation(1.0);
    else
      q.SetResultDeviation(1.0);
    BLXApproximationParameters limits = Limits();
    DRXListValDRXUnicodeString arguments;
    BLXAssertionRecorder hooks;
    EXPECT_EQ(q.check(limits, arguments), c.code);
    // Both positions are filled even without texts, so a reader of the list still finds a limit
    // and an achieved entry.
    ASSERT_EQ(arguments.Size(), 2);
    EXPECT_TRUE(arguments[1].IsNull());
    EXPECT_TRUE(arguments[2].IsNull());
    // One assertion is recorded per check, not one per argument.
    ASSERT_EQ(hooks.Count(), 1);
    EXPECT_TRUE(hooks.Contains("BLXOperatorResultQualities", c.line));
  }
}

TEST(TopBaseResultQualitiesCheck, DeviationToleranceFollowsTheApproximationMode) {
  // In approximation mode 1 the G0 limit is the precision.
  BLXOperatorResultQualities q;
  // 0.05 lies between the two limits in play: it passes against the tolerance of 0.1 and fails
  // against the precision of 0.001.
  q.SetResultDeviation(0.05);
  BLXApproximationParameters limits = Limits();
  DRXListValDRXUnicodeString arguments;
  EXPECT_EQ(q.check(limits, arguments), 0);
  limits.SetApproximationMode(1);
  // Needed only from here on, since the first check passes and has no text to format.
  ServedServices services;
  EXPECT_EQ(q.check(limits, arguments), 21);
  EXPECT_EQ(Text(arguments, 1), "0:0.001");
}

TEST(TopBaseResultQualitiesCheck, SynchronisesTheLimitsOptionSets) {
  BLXOperatorResultQualities q;
  BLXApproximationParameters limits = Limits();
  // Set after Limits() has already handed over its option set, so the tolerance and the options
  // may disagree until they are synchronised.
  limits.SetTolerance(0.3);
  DRXListValDRXUnicodeString arguments;
  q.check(limits, arguments);
  // Starts at a value other than 0.3, so an output that was not written cannot pass.
  double tolerance = 0.0;
  ASSERT_TRUE(limits.GetTolerance(BLXToleranceControlOptions::G0, tolerance));
  EXPECT_EQ(tolerance, 0.3);
}

// With the switch off, the E_NOTIMPL of the class object reaches the caller unchanged and the
// handle stays null.
TEST(TopBaseCkeParmServices, CreationFailsWhileNoModuleServesIt) {
  BLXICkeParmServices_var services;
  EXPECT_EQ(BLXCreateCkeParmServices(services), E_NOTIMPL);
  EXPECT_EQ(services.get(), nullptr);
}

// The runtime is made to report success with a null object. The creation function turns that into
// E_FAIL, so a caller may take success to mean that it has an object.
TEST(TopBaseCkeParmServices, HostSuccessWithoutObjectIsAFailure) {
  BLXICkeParmServices_var services;
  DRXSucceedNextCreateInstanceWithNull();
  EXPECT_EQ(BLXCreateCkeParmServices(services), E_FAIL);
  EXPECT_EQ(services.get(), nullptr);
  // Resets the runtime's switches so that nothing set here reaches a later test.
  DRXClearCreateInstanceSwitches();
}
