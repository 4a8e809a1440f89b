// The adjust operator's own parameter component: both flags by stored
// version, the refusal of unknown versions, and the data-mapping
// localization by the two stored versions.
#include <gtest/gtest.h>

#include <string>

#include "BLXAdjustParameters.h"
#include "BLXAssertionRecorder.h"
#include "BLXDataMappingParameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// One row of the version table. The stored value goes through AdjustRegister, and the two flags
// are compared as numbers, so a flag must be exactly 0 or 1.
struct AdjustVersionCase {
  short stored;  // -1: new model
  HRESULT result;
  unsigned char withoutVertices, dependency;
};

// Registers the component with a fresh configuration. The version is stored before the service is
// built; for -1 nothing is stored, which is how a new model looks to the component.
HRESULT AdjustRegister(BLXOperatorComponentParameters& parameters, const GUID& id, short stored) {
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  if (stored != -1) configuration->SetVersion(id, stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  return parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters);
}

class AdjustParametersTable : public ::testing::TestWithParam<AdjustVersionCase> {};

// The recorder exists before the registration so that it catches the assertion: one for a refused
// version, none for an accepted one.
TEST_P(AdjustParametersTable, FlagsByStoredVersion) {
  const AdjustVersionCase& c = GetParam();
  BLXAdjustParameters parameters;
  BLXAssertionRecorder hooks;
  EXPECT_EQ(AdjustRegister(parameters, GUID_BLXAdjustParameters, c.stored), c.result);
  EXPECT_EQ(parameters.CopyWithoutLocationVertices, c.withoutVertices);
  EXPECT_EQ(parameters.CopyDependencyOption, c.dependency);
  EXPECT_EQ(hooks.Count(), c.result == S_OK ? 0 : 1);
}

// Only version 3 gives the flags of a new model, 1 and 0; version 2 still has the dependency
// option at 1. The refused -3 must also show 1 and 0.
INSTANTIATE_TEST_SUITE_P(Versions, AdjustParametersTable,
                         ::testing::Values(AdjustVersionCase{-1, S_OK, 1, 0}, AdjustVersionCase{0, S_OK, 0, 1},
                                           AdjustVersionCase{1, S_OK, 0, 1}, AdjustVersionCase{2, S_OK, 1, 1},
                                           AdjustVersionCase{3, S_OK, 1, 0}, AdjustVersionCase{-3, E_FAIL, 1, 0}),
                         [](const auto& info) {
                           // GoogleTest takes no minus sign in a case name, so -3 becomes VM3
                           // while 3 becomes V3.
                           const short v = info.param.stored;
                           return v == -1 ? std::string("NewModel")
                                          : (v < 0 ? "VM" : "V") + std::to_string(v < 0 ? -v : v);
                         });

// Data-mapping stored version 0: adjustments off for own version 0, on
// otherwise; any other data-mapping version keeps what that component set.
TEST(AdjustLocalization, ByBothStoredVersions) {
  // In the rows with mapping version 0 the preset is the opposite of the expected value, so a
  // localization that did nothing would fail them. The two rows with mapping -1 expect the preset
  // back.
  struct Case {
    short mapping, own;
    bool preset, expected;
  } cases[] = {{0, 0, true, false},  {0, 1, false, true}, {0, 2, false, true},  {0, 3, false, true},
               {0, -1, false, true}, {-1, 0, true, true}, {-1, 0, false, false}};
  for (const Case& c : cases) {
    BLXDataMappingParameters mapping;
    BLXAdjustParameters own;
    AdjustRegister(own, GUID_BLXAdjustParameters, c.own);
    AdjustRegister(mapping, mapping.GetVersionId(), c.mapping);
    // The preset comes after both registrations, as registering may set the same switch itself.
    if (c.preset)
      mapping.EnableMappingAdjustments();
    else
      mapping.DisableMappingAdjustments();
    BLXAdjustDataMappingParametersLocalization localization;
    EXPECT_EQ(localization.Localize(&mapping, &own), S_OK);
    EXPECT_EQ(mapping.UseMappingAdjustments(), c.expected) << c.mapping << " " << c.own;
  }
}
}  // namespace
