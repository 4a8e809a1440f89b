// The version table of the patch-from-curves (second generation) operator's
// own parameter component, and its cell-restructuring localization.
#include <gtest/gtest.h>

#include <ostream>

#include "BLXAssertionRecorder.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXPatchFromCurves2Parameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// Checks how a stored version changes the patch-from-curves component, through two tables of
// cases. The first test registers a fresh component against a configuration and compares the
// result code, both flags, the registered state and the number of reports. The second registers
// the component the same way, adapts a cell-restructuring mapping with the same service, and reads
// the effect from a separate cell parameter object. In both, the version is written to the
// configuration before the service is built on it, and registration comes before the checks.
struct Pfc2ParametersCase {
  short stored;  // -1: no entry
  HRESULT result;
  bool qualify;
  bool newJournaling;
  bool registered;
};

void PrintTo(const Pfc2ParametersCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class PatchFromCurves2ParametersTable : public ::testing::TestWithParam<Pfc2ParametersCase> {};

// The component starts with false and true, so a row shows an effect only where it differs from
// that pair: version 0 turns both flags round, version 1 clears only the journaling flag. Version
// 3 must fail and leave the starting pair as it was.
TEST_P(PatchFromCurves2ParametersTable, FlagsByStoredVersion) {
  const Pfc2ParametersCase& c = GetParam();
  BLXPatchFromCurves2Parameters parameters;
  EXPECT_EQ(parameters.GetVersionId(), GUID_BLXPatchFromCurves2Parameters);
  EXPECT_FALSE(parameters.QualifyCopyTargets);  // construction values
  EXPECT_TRUE(parameters.NewJournaling);
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  // With -1 the configuration stays empty; the table expects the same outcome for it as for
  // version 2.
  if (c.stored != -1) configuration->SetVersion(GUID_BLXPatchFromCurves2Parameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // Created before the registration so that a report made during that call is counted; only the
  // refused version 3 is expected to make one.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), c.result);
  EXPECT_EQ(parameters.QualifyCopyTargets, c.qualify);
  EXPECT_EQ(parameters.NewJournaling, c.newJournaling);
  EXPECT_EQ(parameters.IsComponentRegistered(), c.registered);
  EXPECT_EQ(hooks.Count(), c.registered ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Versions, PatchFromCurves2ParametersTable,
                         ::testing::Values(Pfc2ParametersCase{0, S_OK, true, false, true},
                                           Pfc2ParametersCase{1, S_OK, false, false, true},
                                           Pfc2ParametersCase{2, S_OK, false, true, true},
                                           Pfc2ParametersCase{-1, S_OK, false, true, true},
                                           Pfc2ParametersCase{3, E_FAIL, false, true, false}));

struct Pfc2LocalizationCase {
  short stored;
  // The Bezier single-cell mode switched off (cells then go to the specialised
  // operator). A new model (-1) records the head version 2 first.
  bool disabled;
};

void PrintTo(const Pfc2LocalizationCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class PatchFromCurves2CellLocalization : public ::testing::TestWithParam<Pfc2LocalizationCase> {};

TEST_P(PatchFromCurves2CellLocalization, DisablesBezierSingleCellsFromVersionTwo) {
  const Pfc2LocalizationCase& c = GetParam();
  BLXPatchFromCurves2Parameters own;
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  if (c.stored != -1) configuration->SetVersion(GUID_BLXPatchFromCurves2Parameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // ASSERT rather than EXPECT: the mapping below is adapted with this component as its second
  // argument, so its outcome means nothing unless the registration succeeded.
  ASSERT_EQ(own.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  BLXCellRestructuringMappingParameters mapping(BLXMakePatchFromCurves2CellRestructuringLocalization());
  ASSERT_EQ(mapping.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  BLXCellRestructuringParameters cells;
  mapping.MapToCellRestructuringParameters(cells);
  EXPECT_EQ(cells.IsBezierSingleCellsHandledBySpecializedOperator(), c.disabled);
}

INSTANTIATE_TEST_SUITE_P(Versions, PatchFromCurves2CellLocalization,
                         ::testing::Values(Pfc2LocalizationCase{-1, true}, Pfc2LocalizationCase{0, false},
                                           Pfc2LocalizationCase{1, false}, Pfc2LocalizationCase{2, true}));
}  // namespace
