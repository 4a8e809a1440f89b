// The invert operator's own parameter component: the revert flag by stored
// version and the refusal of unknown versions with its trace lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXInvertParameters.h"
#include "BLXTraceCapture.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// Each row pairs a stored version with the outcome expected of it. The one test registers a fresh
// parameter object against a configuration holding that version, then compares the return code,
// flag, registration state, assertion count and trace lines.
struct InvertVersionCase {
  // Since -1 means that no version is set, a row cannot cover a stored -1.
  short stored;  // -1: new model
  HRESULT result;
  unsigned char revert;
  std::vector<std::string> trace;
};

class InvertParametersTable : public ::testing::TestWithParam<InvertVersionCase> {};

TEST_P(InvertParametersTable, RevertFlagByStoredVersion) {
  const InvertVersionCase& c = GetParam();
  BLXInvertParameters parameters;
  // Pins the constructor's value, so the refused row's 1 shows a flag left unchanged.
  EXPECT_EQ(parameters.RevertMappingAdjustments, 1);
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  if (c.stored != -1) configuration->SetVersion(GUID_BLXInvertParameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // Both recorders must exist before the registration call to catch what it reports.
  BLXAssertionRecorder hooks;
  BLXTraceCapture trace;
  EXPECT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), c.result);
  EXPECT_EQ(parameters.RevertMappingAdjustments, c.revert);
  EXPECT_EQ(parameters.IsComponentRegistered(), c.result == S_OK);
  EXPECT_EQ(hooks.Count(), c.result == S_OK ? 0 : 1);
  EXPECT_EQ(trace.Lines(), c.trace);
}

INSTANTIATE_TEST_SUITE_P(Versions, InvertParametersTable,
                         ::testing::Values(InvertVersionCase{-1, S_OK, 1, {}}, InvertVersionCase{0, S_OK, 0, {}},
                                           InvertVersionCase{1, S_OK, 1, {}},
                                           InvertVersionCase{
                                               -2, E_FAIL, 1, {"A version problem found:", "Stored version  = -2"}}),
                         [](const auto& info) {
                           // GoogleTest names allow no minus sign, so -2 becomes "VM2" while 0
                           // becomes "V0".
                           const short v = info.param.stored;
                           return v == -1 ? std::string("NewModel")
                                          : (v < 0 ? "VM" : "V") + std::to_string(v < 0 ? -v : v);
                         });
}  // namespace
