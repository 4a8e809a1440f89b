// Tests of the global surface-offset operator's own component (its version
// table) and of the localization of its approximation mapping.
#include <gtest/gtest.h>

#include "BLXApproximationMappingParameters.h"
#include "BLXAssertionRecorder.h"
#include "BLXGlobalSurfaceOffsetParameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {

// One row of the version table test: the version put into the configuration, then the two flags
// and the result expected from registration. A stored value of -1 means that no version is put
// there at all.
struct GlobalOffsetVersionCase {
  short stored;
  unsigned char algorithm4;
  unsigned char algorithm5;
  HRESULT result;
};

class GlobalOffsetVersionTable : public ::testing::TestWithParam<GlobalOffsetVersionCase> {};

TEST_P(GlobalOffsetVersionTable, FlagsFollowTheStoredVersion) {
  const GlobalOffsetVersionCase& c = GetParam();
  BLXGlobalSurfaceOffsetParameters parameters;
  EXPECT_EQ(parameters.GetVersionId(), GUID_BLXGlobalSurfaceOffsetParameters);
  // Both flags must be 0 before registration, since the rows with a refused version expect exactly
  // these values to survive.
  EXPECT_EQ(parameters.OffsetAlgorithm4Enabled, 0);
  EXPECT_EQ(parameters.OffsetAlgorithm5Allowed, 0);
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  if (c.stored != -1) configuration->SetVersion(GUID_BLXGlobalSurfaceOffsetParameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // Constructed ahead of the registration so that an assertion raised during it is counted.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), c.result);
  EXPECT_EQ(parameters.OffsetAlgorithm4Enabled, c.algorithm4);
  EXPECT_EQ(parameters.OffsetAlgorithm5Allowed, c.algorithm5);
  // Ties the two signs of refusal together: an assertion is recorded exactly when the result is a
  // failure, so a silent E_FAIL or an assertion beside S_OK both fail the test.
  EXPECT_EQ(hooks.Count() > 0, FAILED(c.result));
}

// The row with -1 expects the same flags as stored version 2, because the table lists both under
// one condition. Versions 3 and 7 match no entry, so registration gives E_FAIL and the flags stay
// 0.
INSTANTIATE_TEST_SUITE_P(
    Table, GlobalOffsetVersionTable,
    ::testing::Values(GlobalOffsetVersionCase{0, 0, 0, S_OK}, GlobalOffsetVersionCase{1, 1, 0, S_OK},
                      GlobalOffsetVersionCase{2, 1, 1, S_OK}, GlobalOffsetVersionCase{-1, 1, 1, S_OK},
                      GlobalOffsetVersionCase{3, 0, 0, E_FAIL}, GlobalOffsetVersionCase{7, 0, 0, E_FAIL}));

// One row of the localization test. The two last fields name the branch expected to act; with both
// false the component must equal the reference.
struct GlobalOffsetLocalizationCase {
  short mappingVersion;
  bool specific;
  int constraint;
  bool toleranceChanged;  // SetChangeTolerance / SetTolerance
  bool precisionForced;   // mode 1, forced tolerance, SetChangePrecision / SetPrecision
};

class GlobalOffsetLocalization : public ::testing::TestWithParam<GlobalOffsetLocalizationCase> {};

TEST_P(GlobalOffsetLocalization, ActsOnlyOnStoredVersionZeroWithTheCopiedFlag) {
  const GlobalOffsetLocalizationCase& c = GetParam();
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  if (c.mappingVersion != -1)
    configuration->SetVersion(BLXApproximationMappingParameters::ComponentId(), c.mappingVersion);
  BLXUtlAlgorithmVersioningService service(configuration);
  BLXGlobalSurfaceOffsetParameters own;
  // No version is stored for this component, so it registers at its head version whatever the row
  // says about the mapping.
  ASSERT_EQ(own.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  // The reference: the same stored version without the localization.
  BLXApproximationMappingParameters before;
  ASSERT_EQ(before.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  BLXApproximationMappingParameters mapping(
      new BLXGlobalSurfaceOffsetApproximationMappingParametersLocalization(c.specific, c.constraint, 0.125));
  ASSERT_EQ(mapping.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  // Where the localization should not act, the expected value comes from the reference, so the
  // test assumes no defaults of the mapping component.
  EXPECT_EQ(mapping.GetChangeTolerance(), c.toleranceChanged ? true : before.GetChangeTolerance());
  if (c.toleranceChanged) {
    EXPECT_EQ(mapping.GetTolerance(), 0.125);
  }
  EXPECT_EQ(mapping.GetChangePrecision(), c.precisionForced ? true : before.GetChangePrecision());
  EXPECT_EQ(mapping.GetForceEnableTolerance(), c.precisionForced ? true : before.GetForceEnableTolerance());
  if (c.precisionForced) {
    EXPECT_EQ(mapping.GetPrecision(), 0.125);
    EXPECT_EQ(static_cast<int>(mapping.GetApproximationMode()), 1);
  }
}

// Constraints 1 and 0 both take the precision branch, as only 2 selects the tolerance. The last
// three rows each miss a condition: the flag is off, the stored version is 1, or no version is
// stored.
INSTANTIATE_TEST_SUITE_P(Table, GlobalOffsetLocalization,
                         ::testing::Values(GlobalOffsetLocalizationCase{0, true, 2, true, false},
                                           GlobalOffsetLocalizationCase{0, true, 1, false, true},
                                           GlobalOffsetLocalizationCase{0, true, 0, false, true},
                                           GlobalOffsetLocalizationCase{0, false, 2, false, false},
                                           GlobalOffsetLocalizationCase{1, true, 2, false, false},
                                           GlobalOffsetLocalizationCase{-1, true, 1, false, false}));

TEST(GlobalOffsetLocalizationArguments, RefusesAMissingComponent) {
  // Flag and constraint are chosen so that only the null check stands before a setter call on the
  // component.
  BLXGlobalSurfaceOffsetApproximationMappingParametersLocalization localization(true, 2, 0.1);
  EXPECT_EQ(localization.Localize(nullptr, nullptr), E_FAIL);
}

}  // namespace
