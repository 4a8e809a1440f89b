// The kernel's consistency codes as operator states with their message
// arguments, with and without the knowledge-parameter services component.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXICkeParmServices.h"
#include "BLXPatchFromCurves2Errors.h"
#include "DRXComponentRuntime.h"

namespace {
// Services standing in for the feature-model side: "<kind>:<value>".
class Pfc2FakeCkeParmServices : public BLXICkeParmServices {
  DRX_DECLARE_CLASS(Pfc2FakeCkeParmServices)
 public:
  DRXUnicodeString GetValueAsText(int kind, double value) override {
    DRXUnicodeString number;
    number.BuildFromNum(value, "%g");
    // The prefix shows which kind the mapping passed, so a length formatted as an angle would
    // fail: a gap of 0.25 reads "0:0.25", an angle of 0.03 reads "1:0.03".
    return DRXUnicodeString(std::to_string(kind) + ":") + number;
  }
};

// Shared switch between the class object function and Pfc2ServedServices. The registration itself
// stays in place throughout, and only the answer changes.
bool g_pfc2ServicesServed = false;

HRESULT Pfc2FakeServicesClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!g_pfc2ServicesServed) {
    // The out pointer is cleared along with the error, so that creation ends without an object and
    // the mapping takes its "%g" path.
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  return DRXServeClassObject<DRXClassFactoryOf<Pfc2FakeCkeParmServices>>(
      clsid, CLSID_BLXFactoryAccessCkeParmServicesComponent, iid, out);
}

// The fake is registered at load, so that it answers before the services
// module of the build: outside a Pfc2ServedServices nothing serves the class.
const bool g_pfc2FakeRegistered =
    DRXRegisterClassObject(CLSID_BLXFactoryAccessCkeParmServicesComponent, Pfc2FakeServicesClassObject);

// Serves the services component while it lives.
class Pfc2ServedServices {
 public:
  Pfc2ServedServices() {
    EXPECT_TRUE(g_pfc2FakeRegistered);
    g_pfc2ServicesServed = true;
  }
  // Resetting in the destructor also covers a test body that leaves early, so that a later test
  // starts without the services.
  ~Pfc2ServedServices() { g_pfc2ServicesServed = false; }
};

std::vector<std::string> Texts(const DRXListValDRXUnicodeString& list) {
  std::vector<std::string> out;
  // The list counts from 1 to Size(), unlike the vector that is filled from it.
  for (int i = 1; i <= list.Size(); ++i) out.push_back(list[i].str());
  return out;
}

// The corner values all differ, so an argument taken from the wrong corner or the wrong array
// shows in the text.
const double kCornerG0[4] = {0.125, 0.25, 0.5, 0.75};
const double kCornerG1[4] = {0.01, 0.02, 0.03, 0.04};

BLXApproximationParameters WithTolerances() {
  BLXApproximationParameters a;
  // Without this the mapping treats the tolerances as unknown, whatever the options below contain.
  a.SetApproxEnabled(true);
  a.SetTolerance(0.05);
  // Both task contexts agree, so the parameters yield the tolerances.
  for (auto context : {BLXToleranceControlOptions::TaskContext1, BLXToleranceControlOptions::TaskContext2}) {
    BLXToleranceControlOptions options(context);
    options.SetTolerance(BLXToleranceControlOptions::G0, 0.05);
    options.SetTolerance(BLXToleranceControlOptions::G1, 0.002);
    options.SetToleranceEnabled(BLXToleranceControlOptions::G1, true);
    a.SetToleranceControlOptions(options);
  }
  return a;
}

struct Pfc2ErrorCase {
  int code;
  int state;
  std::vector<std::string> plain;     // arguments without the services
  std::vector<std::string> services;  // arguments with the fake services
};

// GoogleTest finds this function by the argument's type and prints the code as the parameter in
// its messages.
void PrintTo(const Pfc2ErrorCase& c, std::ostream* os) {
  *os << "code " << c.code;
}

class PatchFromCurves2Errors : public ::testing::TestWithParam<Pfc2ErrorCase> {};

TEST_P(PatchFromCurves2Errors, StateAndArguments) {
  const Pfc2ErrorCase& c = GetParam();
  const BLXApproximationParameters a = WithTolerances();
  {
    // This first pass must come before served is constructed. Its block also ends the first
    // recorder, so the second one below counts from zero.
    BLXAssertionRecorder hooks;
    const BLXPatchFromCurves2Error e = BLXPatchFromCurves2MapConsistencyCode(c.code, 0.001, kCornerG0, kCornerG1, a);
    EXPECT_EQ(e.state, c.state);
    EXPECT_EQ(e.classified, c.state != 2);
    EXPECT_EQ(Texts(e.arguments), c.plain);
    const bool formatsValues = (c.code >= 30 && c.code <= 33) || c.code >= 80;
    // The missing services are reported once per mapping and not once per value, so 81 gives one
    // assertion for its two formatted lengths. The test on the state excludes 94, which is above
    // 80 but not a listed code.
    EXPECT_EQ(hooks.CountOf("BLXPatchFromCurves2Errors"), formatsValues && c.state != 2 ? 1 : 0);
  }
  Pfc2ServedServices served;
  BLXAssertionRecorder hooks;
  const BLXPatchFromCurves2Error e = BLXPatchFromCurves2MapConsistencyCode(c.code, 0.001, kCornerG0, kCornerG1, a);
  EXPECT_EQ(e.state, c.state);
  EXPECT_EQ(Texts(e.arguments), c.services);
  EXPECT_EQ(hooks.Count(), 0);
}

std::string Degrees(double radians) {
  // Uses the same conversion and format as the mapping's fallback, so the expected texts agree to
  // the last digit.
  char text[64];
  std::snprintf(text, sizeof text, "%g", radians * 180.0 / M_PI);
  return text;
}

// States 21 to 29 each have at least one code. 33 and 30 test the wrap of the corner index, taking
// 0.125 from index 0 and 0.25 from index 1, and the last rows are rejected codes.
INSTANTIATE_TEST_SUITE_P(
    Codes, PatchFromCurves2Errors,
    ::testing::Values(Pfc2ErrorCase{11, 21, {"2"}, {"2"}}, Pfc2ErrorCase{23, 22, {"4"}, {"4"}},
                      Pfc2ErrorCase{33, 23, {"4", "1", "0.001", "0.125"}, {"4", "1", "0:0.001", "0:0.125"}},
                      Pfc2ErrorCase{30, 23, {"1", "2", "0.001", "0.25"}, {"1", "2", "0:0.001", "0:0.25"}},
                      Pfc2ErrorCase{42, 24, {"3"}, {"3"}}, Pfc2ErrorCase{50, 25, {}, {}},
                      Pfc2ErrorCase{61, 26, {"2"}, {"2"}}, Pfc2ErrorCase{73, 27, {"4"}, {"4"}},
                      Pfc2ErrorCase{81, 28, {"2", "0.05", "0.25"}, {"2", "0:0.05", "0:0.25"}},
                      Pfc2ErrorCase{92, 29, {"3", Degrees(0.002), Degrees(0.03)}, {"3", "1:0.002", "1:0.03"}},
                      Pfc2ErrorCase{0, 2, {}, {}}, Pfc2ErrorCase{14, 2, {}, {}}, Pfc2ErrorCase{51, 2, {}, {}},
                      Pfc2ErrorCase{94, 2, {}, {}}, Pfc2ErrorCase{-30, 2, {}, {}}));

TEST(PatchFromCurves2ErrorsTolerance, AnUnsetToleranceIsNeverFormatted) {
  BLXApproximationParameters off;  // approximation off: no tolerance
  BLXAssertionRecorder hooks;
  const BLXPatchFromCurves2Error e = BLXPatchFromCurves2MapConsistencyCode(80, 0.001, kCornerG0, kCornerG1, off);
  EXPECT_EQ(e.state, 28);
  // The empty text keeps its place in the list, so the corner gap remains the third argument and
  // is still formatted.
  EXPECT_EQ(Texts(e.arguments), (std::vector<std::string>{"1", "", "0.125"}));
  EXPECT_EQ(hooks.CountOf("BLXPatchFromCurves2Errors"), 2);  // no services, no tolerance
}
}  // namespace

DRX_IMPLEMENT_CLASS(Pfc2FakeCkeParmServices, BLXICkeParmServices)
