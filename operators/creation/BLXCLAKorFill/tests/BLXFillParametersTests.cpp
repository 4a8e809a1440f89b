// The fill operator's own component: its version table (through the
// registration, as a model stores it), the version-problem trace lines and
// assertion of versions it cannot use, and both localizations.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "BLXApproximationMappingParameters.h"
#include "BLXAssertionRecorder.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXFillParameters.h"
#include "BLXTraceCapture.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// Checks how the fill component turns a stored version into settings. Each row of the first table
// puts a version, or none, into a new configuration, registers the component through a versioning
// service and compares its settings, the assertion count and the trace. One test calls AdaptTo
// directly with a version above the head. The second table registers the fill component first,
// then hands it with the same service to the two mapping components and reads what they map.
struct FillVersionCase {
  short stored;  // -1: no entry
  BLXFillBehaviour expected;
  bool problem;  // two trace lines and an assertion
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. The stored version is enough to name a row, because no two rows share one.
void PrintTo(const FillVersionCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class FillParametersTable : public ::testing::TestWithParam<FillVersionCase> {};

TEST_P(FillParametersTable, SettingsByStoredVersion) {
  const FillVersionCase& c = GetParam();
  BLXFillParameters p;
  EXPECT_EQ(p.GetVersionId(), GUID_BLXFillParameters);
  // Read before registration so that a registration without effect cannot go unnoticed: the
  // journal type starts at 0, and every row but the one for -4 expects 2 or 3 afterwards.
  EXPECT_EQ(p.SurfaceJournalType, 0);  // construction values
  EXPECT_TRUE(p.RecognizeShellTopology);
  EXPECT_FALSE(p.QualifyCopyTargets);
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  // For -1 nothing is written, so the service finds no entry for the component. That row expects
  // the same settings as version 7: a model without an entry gets the head behaviour.
  if (c.stored != -1) configuration->SetVersion(GUID_BLXFillParameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // Both recorders must exist before the registration below, since the assertion and the trace
  // lines arise during that call.
  BLXAssertionRecorder hooks;
  BLXTraceCapture trace;
  // S_OK is expected for the problem row too: a version that cannot be used is reported by trace
  // and assertion, not by the result code.
  EXPECT_EQ(p.RegisterVersionAndProperlyAdaptParameters(service, &p), S_OK);
  EXPECT_TRUE(p.IsComponentRegistered());
  const BLXFillBehaviour& e = c.expected;
  EXPECT_EQ(p.SurfaceJournalType, e.SurfaceJournalType);
  EXPECT_EQ(p.RecognizeShellTopology, e.RecognizeShellTopology);
  EXPECT_EQ(p.UseTargetQualifierForFaceCreation, e.UseTargetQualifierForFaceCreation);
  EXPECT_EQ(p.UseContinuityPositions, e.UseContinuityPositions);
  EXPECT_EQ(p.CheckReferenceInput, e.CheckReferenceInput);
  EXPECT_EQ(p.BehaviourOfVersion5, e.BehaviourOfVersion5);
  EXPECT_EQ(p.BehaviourOfVersion6, e.BehaviourOfVersion6);
  EXPECT_EQ(p.QualifyCopyTargets, e.QualifyCopyTargets);
  // Rows without a problem expect zero assertions and an empty trace, so a usable version that
  // starts to report something fails here as well.
  EXPECT_EQ(hooks.Count(), c.problem ? 1 : 0);
  const std::vector<std::string> lines =
      c.problem ? std::vector<std::string>{"A version problem found:", "Stored version  = " + std::to_string(c.stored)}
                : std::vector<std::string>{};
  EXPECT_EQ(trace.Lines(), lines);
}

// The inner braces fill BLXFillBehaviour in its declaration order. Seven of the values are plain
// booleans, so reordering its fields would still compile but shift the expectations. Versions 2
// and 3 share one set of settings. The last flag holds up to version 6 and drops at 7, while the
// unusable -4 expects it true again, unlike a newly constructed component.
INSTANTIATE_TEST_SUITE_P(
    Versions, FillParametersTable,
    ::testing::Values(FillVersionCase{0, {2, false, false, false, false, false, false, true}, false},
                      FillVersionCase{1, {2, true, true, false, false, false, false, true}, false},
                      FillVersionCase{2, {3, true, true, false, false, false, false, true}, false},
                      FillVersionCase{3, {3, true, true, false, false, false, false, true}, false},
                      FillVersionCase{4, {3, true, true, true, true, false, false, true}, false},
                      FillVersionCase{5, {3, true, true, true, true, true, false, true}, false},
                      FillVersionCase{6, {3, true, true, true, true, true, true, true}, false},
                      FillVersionCase{7, {3, true, true, true, true, true, true, false}, false},
                      FillVersionCase{-1, {3, true, true, true, true, true, true, false}, false},
                      FillVersionCase{-4, {0, true, true, false, false, false, false, true}, true}));

TEST(FillParameters, VersionAboveTheHeadWritesAllFiveLinesAndStillSucceeds) {
  BLXAssertionRecorder hooks;
  BLXTraceCapture trace;
  BLXFillBehaviour settings;
  // Set to a value other than the expected 0, so the check below proves that AdaptTo overwrites
  // the settings it is given even when it does not know the version.
  settings.SurfaceJournalType = 3;
  EXPECT_EQ(BLXFillParameters::AdaptTo(9, settings), S_OK);
  EXPECT_EQ(settings.SurfaceJournalType, 0);
  EXPECT_TRUE(settings.BehaviourOfVersion6);
  EXPECT_FALSE(settings.QualifyCopyTargets);
  // Version 9 is reported twice: first against the current version 7, in three lines, then again
  // in the two-line form that the table above expects for -4. Only one assertion accompanies the
  // two reports.
  EXPECT_EQ(trace.Lines(),
            (std::vector<std::string>{"A version problem found:", "Stored version  = 9", "Current version = 7",
                                      "A version problem found:", "Stored version  = 9"}));
  EXPECT_EQ(hooks.Count(), 1);
}

// Expected mapping results for one stored version, where -1 again means no entry. One flag serves
// two switches because they change together in every row.
struct FillLocalizationCase {
  short stored;
  int fusion;
  bool specialized;  // specialised operator and ignoring of the enabled switch
};

void PrintTo(const FillLocalizationCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class FillLocalizations : public ::testing::TestWithParam<FillLocalizationCase> {};

TEST_P(FillLocalizations, FollowTheStoredVersion) {
  const FillLocalizationCase& c = GetParam();
  BLXFillParameters own;
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  // The fill component's identifier is the only one stored, yet the results of both mapping
  // components differ between rows, so they follow the fill operator's version.
  if (c.stored != -1) configuration->SetVersion(GUID_BLXFillParameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // A fatal check, because the component is passed on to both mapping components and their results
  // would say nothing if it had not adapted.
  ASSERT_EQ(own.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  BLXApproximationMappingParameters approximation(BLXMakeFillApproximationLocalization());
  ASSERT_EQ(approximation.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  EXPECT_EQ(approximation.GetCellFusionType(), c.fusion);
  BLXCellRestructuringMappingParameters cells(BLXMakeFillCellRestructuringLocalization());
  ASSERT_EQ(cells.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  EXPECT_EQ(cells.UseSpecializedInsteadOfGenericOperator(), c.specialized);
  EXPECT_EQ(cells.IgnoreCellRestructuringEnabledSwitch(), c.specialized);
  BLXCellRestructuringParameters mapped;
  cells.MapToCellRestructuringParameters(mapped);
  EXPECT_TRUE(mapped.IsBezierSingleCellsHandledBySpecializedOperator());  // Bezier single-cell mode off
}

// The rows sit on both sides of each change: the specialized operator ends between 1 and 2, and
// the fusion type goes from 0 to 1 between 6 and 7. No entry again behaves like 7.
INSTANTIATE_TEST_SUITE_P(Versions, FillLocalizations,
                         ::testing::Values(FillLocalizationCase{0, 0, true}, FillLocalizationCase{1, 0, true},
                                           FillLocalizationCase{2, 0, false}, FillLocalizationCase{6, 0, false},
                                           FillLocalizationCase{7, 1, false}, FillLocalizationCase{-1, 1, false}));
}  // namespace
