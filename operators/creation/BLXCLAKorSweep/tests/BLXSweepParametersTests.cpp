// The sweep operator's own component: its version table (through the
// registration), versions below -1 and above the head, the localizations, and
// the state and tolerance tables of the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BLXApproximationMappingParameters.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXDataMappingParameters.h"
#include "BLXSweepParameters.h"
#include "BLXTraceCapture.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// Puts the seven settings into one vector in a fixed order, so a single comparison covers them.
// The expected rows below follow this order, with the kernel level first and the six switches
// after it as 0 or 1.
std::vector<int> Flags(const BLXSweepBehaviour& b) {
  return {b.KernelLevel, b.BehaviourOfVersion4,  b.BehaviourOfVersion1, b.BehaviourOfVersion1Second,
          b.UseMinKink,  b.LegacyBeforeVersion5, b.LegacyBeforeVersion7};
}

TEST(SweepParameters, SettingsByStoredVersion) {
  struct Case {
    short stored;
    std::vector<int> expected;
  };
  // Read as stored version, then the row in the order of Flags. Stored 5 turns on the minimum kink
  // and ends the behaviour before version 5; stored 7 ends the one before version 7. No stored
  // version gives the row of 8, and -4 gives the row of 1.
  const Case cases[] = {{0, {2, 0, 0, 0, 0, 1, 1}},  {1, {2, 0, 1, 1, 0, 1, 1}}, {2, {3, 0, 1, 1, 0, 1, 1}},
                        {3, {5, 0, 1, 1, 0, 1, 1}},  {4, {5, 1, 1, 1, 0, 1, 1}}, {5, {5, 1, 1, 1, 1, 0, 1}},
                        {6, {8, 1, 1, 1, 1, 0, 1}},  {7, {8, 1, 1, 1, 1, 0, 0}}, {8, {9, 1, 1, 1, 1, 0, 0}},
                        {-1, {9, 1, 1, 1, 1, 0, 0}}, {-4, {2, 0, 1, 1, 0, 1, 1}}};
  for (const Case& c : cases) {
    // A new component for each row: the construction values differ from most rows, so a setting
    // that the adaptation failed to write would show.
    BLXSweepParameters p;
    EXPECT_EQ(Flags(p), (std::vector<int>{0, 1, 1, 1, 1, 0, 0}));  // construction values
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    // -1 stands for nothing stored and is left out of the configuration, while -4 is written and
    // has to be recognised as a version below -1.
    if (c.stored != -1) configuration->SetVersion(GUID_BLXSweepParameters, c.stored);
    BLXUtlAlgorithmVersioningService service(configuration);
    BLXTraceCapture trace;
    EXPECT_EQ(p.RegisterVersionAndProperlyAdaptParameters(service, &p), S_OK) << c.stored;
    EXPECT_EQ(Flags(p), c.expected) << c.stored;
    EXPECT_TRUE(trace.Lines().empty());
  }
}

TEST(SweepParameters, VersionAboveTheHeadWritesThreeLinesAndTakesVersionEight) {
  // The capture has to exist before AdaptTo runs, since the three lines are written during that
  // call.
  BLXTraceCapture trace;
  BLXSweepBehaviour settings;
  // 12 lies above the head version 8. The call still succeeds, and the settings become those of
  // the row for 8.
  EXPECT_EQ(BLXSweepParameters::AdaptTo(12, settings), S_OK);
  EXPECT_EQ(trace.Lines(),
            (std::vector<std::string>{"A version problem found:", "Stored version  = 12", "Current version = 8"}));
  EXPECT_EQ(Flags(settings), (std::vector<int>{9, 1, 1, 1, 1, 0, 0}));
}

TEST(SweepParameters, Localizations) {
  struct Case {
    short stored;
    int fusion;
    bool specialized;
  };
  // The two localizations switch at different versions: the specialized operator is dropped from 4
  // on, the fusion type becomes 1 from 6 on. The cases sit on both sides of each step.
  for (const Case& c : {Case{0, 0, true}, Case{3, 0, true}, Case{4, 0, false}, Case{5, 0, false}, Case{6, 1, false},
                        Case{-1, 1, false}}) {
    BLXSweepParameters own;
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (c.stored != -1) configuration->SetVersion(GUID_BLXSweepParameters, c.stored);
    BLXUtlAlgorithmVersioningService service(configuration);
    // The operator's own component is registered first, because the three mapping components below
    // receive it as the second argument of their registration.
    ASSERT_EQ(own.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
    BLXDataMappingParameters data(BLXMakeSweepDataLocalization());
    // Switched on beforehand, so the check for false shows that the localization switched it off.
    data.EnableReparametrization();
    ASSERT_EQ(data.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
    EXPECT_FALSE(data.IsReparametrizationEnabled()) << c.stored;
    BLXApproximationMappingParameters approximation(BLXMakeSweepApproximationLocalization());
    ASSERT_EQ(approximation.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
    EXPECT_EQ(approximation.GetCellFusionType(), c.fusion) << c.stored;
    BLXCellRestructuringMappingParameters cells(BLXMakeSweepCellRestructuringLocalization());
    ASSERT_EQ(cells.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
    EXPECT_EQ(cells.UseSpecializedInsteadOfGenericOperator(), c.specialized) << c.stored;
    EXPECT_EQ(cells.IgnoreCellRestructuringEnabledSwitch(), c.specialized) << c.stored;
    BLXCellRestructuringParameters mapped;
    cells.MapToCellRestructuringParameters(mapped);
    EXPECT_TRUE(mapped.IsBezierSingleCellsHandledBySpecializedOperator());
  }
}

TEST(SweepParameters, RunTables) {
  // Numbers 100 to 104 map to 21 to 25 one by one. 7 shares state 26 with 105, while -1 and 0 give
  // the general failure 5.
  for (const auto& [number, state] : std::vector<std::pair<int, int>>{
           {-1, 5}, {0, 5}, {100, 21}, {101, 22}, {102, 23}, {103, 24}, {104, 25}, {105, 26}, {7, 26}})
    EXPECT_EQ(BLXSweepStateOfKernelError(number), state) << number;
  struct Case {
    bool use;
    double kink;
    std::vector<double> expected;
  };
  // The kink replaces the second tolerance when it is positive and below 0.01: 0.005 does, 0.5 and
  // -0.2 leave 0.01. The fourth value takes the kink unchanged whenever its use is switched on.
  for (const Case& c : {Case{false, 0.005, {0.02, 0.01, 0, 0}}, Case{true, 0.005, {0.02, 0.005, 0, 0.005}},
                        Case{true, 0.5, {0.02, 0.01, 0, 0.5}}, Case{true, -0.2, {0.02, 0.01, 0, -0.2}}}) {
    double t[4];
    BLXSweepTolerances(c.use, c.kink, t);
    EXPECT_EQ(std::vector<double>(t, t + 4), c.expected) << c.kink;
  }
}
}  // namespace
