// Tests of the surface-conversion operator's own component: its version
// table.
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXSurfaceConversionParameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {

// One row of the table: the stored version, the three flags expected once registration has run,
// and its expected HRESULT. A stored value of -1 means that no version is written at all.
struct ConversionVersionCase {
  short stored;
  unsigned char shellApproximation;
  unsigned char copyDependency;
  unsigned char split;
  HRESULT result;
};

class ConversionVersionTable : public ::testing::TestWithParam<ConversionVersionCase> {};

TEST_P(ConversionVersionTable, FlagsFollowTheStoredVersion) {
  const ConversionVersionCase& c = GetParam();
  BLXSurfaceConversionParameters parameters;
  EXPECT_EQ(parameters.GetVersionId(), GUID_BLXSurfaceConversionParameters);
  EXPECT_EQ(BLXSurfaceConversionParameters::HeadVersion, 3);
  // Construction values.
  EXPECT_EQ(parameters.ShellApproximationEnabled, 1);
  // The construction values 1, 0, 1 are also the flags that the row for version 3, the head,
  // expects.
  EXPECT_EQ(parameters.CopyDependencyOption, 0);
  EXPECT_EQ(parameters.SplitIntoSingleSegmentsEnabled, 1);
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  // Only -1 skips the entry; -5 is really stored and must be refused.
  if (c.stored != -1) configuration->SetVersion(GUID_BLXSurfaceConversionParameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // Created before registration so that assertions raised there are counted.
  BLXAssertionRecorder hooks;
  // The component adapts itself: with version 0 stored, the flags go from 1, 0, 1 to 0, 1, 0.
  EXPECT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), c.result);
  EXPECT_EQ(parameters.ShellApproximationEnabled, c.shellApproximation);
  EXPECT_EQ(parameters.CopyDependencyOption, c.copyDependency);
  EXPECT_EQ(parameters.SplitIntoSingleSegmentsEnabled, c.split);
  // An assertion must accompany a failure and may not occur on success: the rows -5, 4 and 9 need
  // at least one, the others none.
  EXPECT_EQ(hooks.Count() > 0, FAILED(c.result));
}

// Versions above the head are refused by registration with the values of a
// new object.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionVersionTable,
    ::testing::Values(ConversionVersionCase{0, 0, 1, 0, S_OK}, ConversionVersionCase{1, 1, 1, 0, S_OK},
                      ConversionVersionCase{2, 1, 0, 0, S_OK}, ConversionVersionCase{3, 1, 0, 1, S_OK},
                      ConversionVersionCase{-1, 1, 0, 1, S_OK}, ConversionVersionCase{-5, 1, 0, 1, E_FAIL},
                      ConversionVersionCase{4, 1, 0, 1, E_FAIL}, ConversionVersionCase{9, 1, 0, 1, E_FAIL}));

}  // namespace
