// The refit operator's own parameter component: the seven behaviour flags by
// stored version, the refusal of unknown versions (head + 1 among them), and
// the cell-restructuring localization by stored version.
#include <gtest/gtest.h>

#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXRefitParameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// Registers a fresh parameter component against a fresh configuration for each table row and
// compares the return code, the seven flags, the registration state and the number of assertions.
// Where registration succeeded, the same component then feeds the cell-restructuring localization,
// whose choice is the last value compared. Rows reach the test body through GetParam and share no
// state, so their order does not matter. A separate test passes null for either argument of
// Localize and expects a refusal.
struct RefitVersionCase {
  short stored;  // -1: new model
  HRESULT result;
  unsigned char flags[7];
  bool specialised;  // the localization's choice
};

class RefitParametersTable : public ::testing::TestWithParam<RefitVersionCase> {};

TEST_P(RefitParametersTable, FlagsAndLocalizationByStoredVersion) {
  const RefitVersionCase& c = GetParam();
  BLXRefitParameters parameters;
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  // The -1 row leaves the configuration without an entry for this component, which is how a new
  // model is told from a stored one; -1 itself is never set as a version.
  if (c.stored != -1) configuration->SetVersion(GUID_BLXRefitParameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), c.result);
  const BLXRefitBehaviour& b = parameters.GetBehaviour();
  // The order here must match the flag columns of the table below, since the two are compared by
  // index only.
  const unsigned char flags[7] = {b.ControlPointDistributionEnabled,
                                  b.TargetModelFirstFlag,
                                  b.TargetModelSecondFlag,
                                  b.ParameterClassificationEnabled,
                                  b.FixedDirectionTargetModelExtension,
                                  b.CopyDependencyOption,
                                  b.DirectionFromCurveOrPlaneMethod};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(flags[k], c.flags[k]) << "flag " << k;
  EXPECT_EQ(parameters.IsComponentRegistered(), c.result == S_OK);
  // The recorder was built before the registration call, so it counts what that call reports: none
  // on success, exactly one for a refused version.
  EXPECT_EQ(hooks.Count(), c.result == S_OK ? 0 : 1);
  // Refused rows stop here, so the last column of the rows for 6 and -4 is not compared.
  if (c.result != S_OK) return;

  BLXCellRestructuringMappingParameters mapping;
  BLXRefitCellRestructuringMappingParametersLocalization localization;
  EXPECT_EQ(localization.Localize(&mapping, &parameters), S_OK);
  EXPECT_EQ(mapping.UseSpecializedInsteadOfGenericOperator(), c.specialised);
}

// Unknown versions keep the construction values.
INSTANTIATE_TEST_SUITE_P(Versions, RefitParametersTable,
                         ::testing::Values(RefitVersionCase{-1, S_OK, {1, 1, 0, 1, 0, 0, 1}, false},
                                           RefitVersionCase{0, S_OK, {0, 0, 0, 0, 1, 1, 0}, true},
                                           RefitVersionCase{1, S_OK, {0, 0, 0, 0, 1, 1, 0}, false},
                                           RefitVersionCase{2, S_OK, {1, 1, 0, 1, 1, 1, 0}, false},
                                           RefitVersionCase{3, S_OK, {1, 1, 0, 1, 0, 1, 0}, false},
                                           RefitVersionCase{4, S_OK, {1, 1, 0, 1, 0, 0, 0}, false},
                                           RefitVersionCase{5, S_OK, {1, 1, 0, 1, 0, 0, 1}, false},
                                           RefitVersionCase{6, E_FAIL, {1, 1, 0, 1, 0, 0, 1}, false},
                                           RefitVersionCase{-4, E_FAIL, {1, 1, 0, 1, 0, 0, 1}, false}),
                         [](const auto& info) {
                           // Test names may not hold a minus sign, so -4 becomes VM4 while 3
                           // becomes V3.
                           const short v = info.param.stored;
                           return v == -1 ? std::string("NewModel")
                                          : (v < 0 ? "VM" : "V") + std::to_string(v < 0 ? -v : v);
                         });

TEST(RefitParametersTable, LocalizationRefusesMissingComponents) {
  BLXRefitCellRestructuringMappingParametersLocalization localization;
  BLXRefitParameters parameters;
  BLXCellRestructuringMappingParameters mapping;
  EXPECT_EQ(localization.Localize(nullptr, &parameters), E_FAIL);
  EXPECT_EQ(localization.Localize(&mapping, nullptr), E_FAIL);
}
}  // namespace
