// The overcrowning operator's own parameter component: the dependency flag by
// stored version, the refusal of unknown versions, and the data-mapping
// localization by the two stored versions.
#include "BLXOvercrowningParameters.h"

#include <gtest/gtest.h>

#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXDataMappingParameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// One row gives the stored version, the HRESULT expected from registration and the expected
// CopyDependencyOption. In the two E_FAIL rows the expected 1 is the test's own preset, not a
// value chosen by version.
struct OvercrowningVersionCase {
  short stored;  // -1: new model
  HRESULT result;
  unsigned char dependency;
};

// Registers a component against a fresh configuration. The value -1 skips SetVersion, so the
// configuration has no entry for the identifier, which is how a new model looks; other values, 0
// and negative ones included, are stored as they are. Serves the overcrowning and the data-mapping
// component alike.
HRESULT OvercrowningRegister(BLXOperatorComponentParameters& parameters, const GUID& id, short stored) {
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  if (stored != -1) configuration->SetVersion(id, stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  return parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters);
}

class OvercrowningParametersTable : public ::testing::TestWithParam<OvercrowningVersionCase> {};

TEST_P(OvercrowningParametersTable, DependencyOptionByStoredVersion) {
  const OvercrowningVersionCase& c = GetParam();
  BLXOvercrowningParameters parameters;
  // Set beforehand, so that a refused version visibly leaves it alone.
  parameters.CopyDependencyOption = 1;
  // Has to exist before the registration, so that its count covers the report of a refused
  // version.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(OvercrowningRegister(parameters, GUID_BLXOvercrowningParameters, c.stored), c.result);
  EXPECT_EQ(parameters.CopyDependencyOption, c.dependency);
  EXPECT_EQ(hooks.Count(), c.result == S_OK ? 0 : 1);
}

// Versions 0 and 1 switch the option on, 2 and a new model switch it off, and -3 and 3 are
// refused. The name generator writes -3 as VM3, because a minus sign is not allowed in a test
// name.
INSTANTIATE_TEST_SUITE_P(Versions, OvercrowningParametersTable,
                         ::testing::Values(OvercrowningVersionCase{-1, S_OK, 0}, OvercrowningVersionCase{0, S_OK, 1},
                                           OvercrowningVersionCase{1, S_OK, 1}, OvercrowningVersionCase{2, S_OK, 0},
                                           OvercrowningVersionCase{-3, E_FAIL, 1},
                                           OvercrowningVersionCase{3, E_FAIL, 1}),
                         [](const auto& info) {
                           const short v = info.param.stored;
                           return v == -1 ? std::string("NewModel")
                                          : (v < 0 ? "VM" : "V") + std::to_string(v < 0 ? -v : v);
                         });

TEST(OvercrowningParameters, NewComponentHasTheOptionOffAndItsIdentifier) {
  BLXOvercrowningParameters parameters;
  EXPECT_EQ(parameters.CopyDependencyOption, 0);
  EXPECT_TRUE(parameters.GetVersionId() == GUID_BLXOvercrowningParameters);
}

// Data-mapping stored version 0: adjustments off for own version 0, on
// otherwise; any other data-mapping version keeps what that component set.
TEST(OvercrowningLocalization, ByBothStoredVersions) {
  // The expected value differs from the preset in the rows where Localize must act; the two rows
  // with mapping -1 use both presets to show that it leaves them alone.
  struct Case {
    short mapping, own;
    bool preset, expected;
  } cases[] = {{0, 0, true, false},  {0, 1, false, true}, {0, 2, false, true},
               {0, -1, false, true}, {-1, 0, true, true}, {-1, 0, false, false}};
  for (const Case& c : cases) {
    BLXDataMappingParameters mapping;
    BLXOvercrowningParameters own;
    OvercrowningRegister(own, GUID_BLXOvercrowningParameters, c.own);
    OvercrowningRegister(mapping, mapping.GetVersionId(), c.mapping);
    // Set after both registrations, so that nothing they do to the adjustments can hide what
    // Localize does.
    if (c.preset)
      mapping.EnableMappingAdjustments();
    else
      mapping.DisableMappingAdjustments();
    BLXOvercrowningDataMappingParametersLocalization localization;
    EXPECT_EQ(localization.Localize(&mapping, &own), S_OK);
    EXPECT_EQ(mapping.UseMappingAdjustments(), c.expected) << c.mapping << " " << c.own;
  }
}
}  // namespace
