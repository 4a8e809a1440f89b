// The assemble-shells operator's own parameter component: the five flags by
// stored version and the refusal of unknown versions.
#include <gtest/gtest.h>

#include <string>

#include "BLXAssembleShellsParameters.h"
#include "BLXAssertionRecorder.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// One row of the version table; the stored value -1 means that no version is put into the
// configuration.
struct AssembleVersionCase {
  short stored;  // -1: new model
  HRESULT result;
  bool flags[5];  // centre face, track, boundary, copy dependency, no single pass-through
};

class AssembleParametersTable : public ::testing::TestWithParam<AssembleVersionCase> {};

// Registers the component against a fresh configuration and compares the return value, the five
// flags and the number of assertions. The recorder must exist before the registration to catch the
// one assertion of a refusal.
TEST_P(AssembleParametersTable, FlagsByStoredVersion) {
  const AssembleVersionCase& c = GetParam();
  BLXAssembleShellsParameters parameters;
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  if (c.stored != -1) configuration->SetVersion(GUID_BLXAssembleShellsParameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), c.result);
  // The order must match the flags of the case, since they are compared by index; a failure
  // message with flag 3 means the copy dependency.
  const bool flags[5] = {parameters.KeepCentreFaceOrientation, parameters.TrackInputSpecIndices,
                         parameters.BoundaryEdgesOnly, parameters.CopyDependencyOption,
                         parameters.DisableSingleShellPassThrough};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(flags[k], c.flags[k]) << "flag " << k;
  EXPECT_EQ(hooks.Count(), c.result == S_OK ? 0 : 1);
}

// A new model gets the flags of head version 4, so a new head version changes the first row as
// well. The refused version 5 expects the values the component is constructed with, which differ
// from version 4 only in the last flag; this shows that a refusal changes nothing.
INSTANTIATE_TEST_SUITE_P(Versions, AssembleParametersTable,
                         ::testing::Values(AssembleVersionCase{-1, S_OK, {false, true, true, false, true}},
                                           AssembleVersionCase{0, S_OK, {false, false, false, true, false}},
                                           AssembleVersionCase{1, S_OK, {true, false, false, true, false}},
                                           AssembleVersionCase{2, S_OK, {false, true, true, true, false}},
                                           AssembleVersionCase{3, S_OK, {false, true, true, false, false}},
                                           AssembleVersionCase{4, S_OK, {false, true, true, false, true}},
                                           AssembleVersionCase{5, E_FAIL, {false, true, true, false, false}}),
                         [](const auto& info) {
                           // GoogleTest allows no minus sign in a case name, so -1 gets a name of
                           // its own. Another negative version in the table would need the same
                           // treatment.
                           const short v = info.param.stored;
                           return v == -1 ? std::string("NewModel") : "V" + std::to_string(v);
                         });
}  // namespace
