// The version table of the first-generation patch-from-curves operator's own
// component and its two localizations.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "BLXApproximationMappingParameters.h"
#include "BLXAssertionRecorder.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXPatchFromCurvesParameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// One expected row of the version table. For a refused version the four settings are those the
// component had before registration, because a refusal leaves them unchanged.
struct PfcParametersCase {
  short stored;  // -1: no entry
  HRESULT result;
  int journaling;
  bool consistency, resultOption, qualify;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Failing cases then print their stored version instead of raw bytes.
void PrintTo(const PfcParametersCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class PatchFromCurvesParametersTable : public ::testing::TestWithParam<PfcParametersCase> {};

TEST_P(PatchFromCurvesParametersTable, SettingsByStoredVersion) {
  const PfcParametersCase& c = GetParam();
  BLXPatchFromCurvesParameters p;
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  // For -1 the configuration is left without an entry, which is how an operator with no stored
  // version looks to the service.
  if (c.stored != -1) configuration->SetVersion(GUID_BLXPatchFromCurvesParameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  BLXAssertionRecorder hooks;
  // The component is passed as its own owner here. The localization tests below pass the own
  // parameters as owner of a mapping component instead.
  EXPECT_EQ(p.RegisterVersionAndProperlyAdaptParameters(service, &p), c.result);
  EXPECT_EQ(p.JournalingMethod, c.journaling);
  EXPECT_EQ(p.ConsistencyOption, c.consistency);
  EXPECT_EQ(p.ResultOption, c.resultOption);
  EXPECT_EQ(p.QualifyCopyTargets, c.qualify);
  // A known version has to register silently; a refused one reports exactly once.
  EXPECT_EQ(hooks.Count(), c.result == S_OK ? 0 : 1);
}

// The cases take in each version from 0 to 8, no entry, and 9 as the first unknown one. Row 9
// expects 0, true, true, false, which are the initial values of BLXPatchFromCurvesBehaviour and
// happen to equal the head row; the E_FAIL tells the two apart.
INSTANTIATE_TEST_SUITE_P(Versions, PatchFromCurvesParametersTable,
                         ::testing::Values(PfcParametersCase{0, S_OK, 0, false, false, true},
                                           PfcParametersCase{1, S_OK, 1, false, false, true},
                                           PfcParametersCase{2, S_OK, 2, false, false, true},
                                           PfcParametersCase{3, S_OK, 0, false, false, true},
                                           PfcParametersCase{4, S_OK, 0, false, false, true},
                                           PfcParametersCase{5, S_OK, 0, true, false, true},
                                           PfcParametersCase{6, S_OK, 0, true, true, true},
                                           PfcParametersCase{7, S_OK, 0, true, true, true},
                                           PfcParametersCase{8, S_OK, 0, true, true, false},
                                           PfcParametersCase{-1, S_OK, 0, true, true, false},
                                           PfcParametersCase{9, E_FAIL, 0, true, true, false}));

// A -1 in continuity or fusion means that the localization must not touch that setting. The test
// then compares with an unlocalized component instead of a fixed number.
struct PfcLocalizationCase {
  short stored;
  int continuity;  // desired continuity after localization (-1: the head default kept)
  double g1;
  int fusion;  // cell fusion type (-1: the head default kept)
};

void PrintTo(const PfcLocalizationCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class PatchFromCurvesApproximationLocalization : public ::testing::TestWithParam<PfcLocalizationCase> {};

TEST_P(PatchFromCurvesApproximationLocalization, GapAndAngleCopiedAtAttachTime) {
  const PfcLocalizationCase& c = GetParam();
  BLXPatchFromCurvesParameters own;
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  configuration->SetVersion(GUID_BLXPatchFromCurvesParameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // The own component registers first, because the localization's conditions are judged by the
  // version it has stored, and the mapping receives it as owner below.
  ASSERT_EQ(own.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  // This component has no localization but registers with the same service and owner, so any
  // difference between the two comes from the localization alone.
  BLXApproximationMappingParameters defaults;
  BLXApproximationMappingParameters mapping(BLXMakePatchFromCurvesApproximationLocalization(0.02, 0.0174533));
  ASSERT_GE(defaults.RegisterVersionAndProperlyAdaptParameters(service, &own), 0);
  ASSERT_GE(mapping.RegisterVersionAndProperlyAdaptParameters(service, &own), 0);
  EXPECT_EQ(mapping.GetG0LengthTolerance(), 0.02);
  // The tolerance absorbs the conversion for stored 3: 0.0174533 rad is about 1.0000004 degrees,
  // not exactly 1.0.
  EXPECT_NEAR(mapping.GetG1AngleTolerance(), c.g1, 1e-5);
  EXPECT_EQ(mapping.GetDesiredContinuity(), c.continuity < 0 ? defaults.GetDesiredContinuity() : c.continuity);
  EXPECT_EQ(mapping.GetCellFusionType(), c.fusion < 0 ? defaults.GetCellFusionType() : c.fusion);
}

// Versions 3 and 4 lie on either side of the change from degrees to radians; 7 is the first
// version to set the cell fusion type. Version 4 also shows that fusion stays at its default below
// 7.
INSTANTIATE_TEST_SUITE_P(Versions, PatchFromCurvesApproximationLocalization,
                         ::testing::Values(PfcLocalizationCase{3, 1, 1.0, -1},
                                           PfcLocalizationCase{4, -1, 0.0174533, -1},
                                           PfcLocalizationCase{7, -1, 0.0174533, 1}));

// Versions 1 and 2 lie on either side of the switch, so the flag has to be on for 1 and off for 2.
TEST(PatchFromCurvesCellLocalization, OldVersionsUseTheSpecialisedAndGenericOperator) {
  for (short stored : {short(1), short(2)}) {
    BLXPatchFromCurvesParameters own;
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    configuration->SetVersion(GUID_BLXPatchFromCurvesParameters, stored);
    BLXUtlAlgorithmVersioningService service(configuration);
    ASSERT_EQ(own.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
    BLXCellRestructuringMappingParameters mapping(BLXMakePatchFromCurvesCellRestructuringLocalization());
    ASSERT_GE(mapping.RegisterVersionAndProperlyAdaptParameters(service, &own), 0);
    BLXCellRestructuringParameters cells;
    // The switches are read from a fresh parameter object after mapping, which checks what a
    // consumer of the mapping receives and not just what the localization stored.
    mapping.MapToCellRestructuringParameters(cells);
    EXPECT_EQ(cells.UseSpecializedAndGenericOperator(), stored < 2) << stored;
  }
}
}  // namespace
