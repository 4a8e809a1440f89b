// The tri-tangent fillet operator's own component: its version table through
// the registration (the first matching row, no trace), the cell-restructuring
// localization by stored version, and the run's tables (transition quality,
// segment type, the states of kernel failures).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "BLXCellRestructuringMappingParameters.h"
#include "BLXTraceCapture.h"
#include "BLXTriTangentFilletParameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// Registers `component` in a model that stored `stored` for the own component
// (-1: nothing stored).
HRESULT RegisterIn(short stored, BLXTriTangentFilletParameters& own, BLXOperatorComponentParameters& component) {
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  // For -1 no version is set, so the configuration is left without an entry for the own component
  // instead of holding a literal -1. Both version tests below expect the outcome of version 5 for
  // it.
  if (stored != -1) configuration->SetVersion(GUID_BLXTriTangentFilletParameters, stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // The localization chooses by the version of own, so own has to be registered with the same
  // service before the other component is. When component is own itself this step is skipped and
  // it registers once.
  if (&component != &own) {
    EXPECT_EQ(own.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  }
  return component.RegisterVersionAndProperlyAdaptParameters(service, &own);
}

TEST(TriTangentFilletParameters, SettingsByStoredVersion) {
  struct Case {
    short stored;
    bool reset;
    int kernel;
  };
  // Versions -2 and -30 are expected to behave like 1 and 2, not like 0. For 5 and -1 the expected
  // values equal the defaults checked right after construction.
  for (const Case& c : {Case{0, true, 0}, Case{1, true, 1}, Case{2, true, 1}, Case{3, true, 2}, Case{4, true, 4},
                        Case{5, false, 0}, Case{-1, false, 0}, Case{-2, true, 1}, Case{-30, true, 1}}) {
    BLXTriTangentFilletParameters own;
    EXPECT_FALSE(own.ResetKernelVersion);
    EXPECT_EQ(own.KernelVersion, 0);
    // The capture is created before the registration and lives for one case, so the empty list
    // below speaks for that registration alone.
    BLXTraceCapture trace;
    EXPECT_EQ(RegisterIn(c.stored, own, own), S_OK) << c.stored;
    EXPECT_EQ(own.ResetKernelVersion, c.reset) << c.stored;
    EXPECT_EQ(own.KernelVersion, c.kernel) << c.stored;
    EXPECT_TRUE(trace.Lines().empty());
  }
  // A stored version above the head never reaches the adaptation.
  BLXTriTangentFilletParameters own;
  EXPECT_EQ(RegisterIn(6, own, own), E_FAIL);
}

TEST(TriTangentFilletParameters, CellRestructuringLocalization) {
  struct Case {
    short stored;
    bool old;
  };
  // Here -3 sides with 0, whereas the settings test above puts negative versions with 1. -1 again
  // goes with the newest version.
  for (const Case& c :
       {Case{0, true}, Case{-3, true}, Case{1, false}, Case{4, false}, Case{5, false}, Case{-1, false}}) {
    BLXTriTangentFilletParameters own;
    BLXCellRestructuringMappingParameters cells(BLXMakeTriTangentFilletCellRestructuringLocalization());
    // A failed registration ends the whole test, because the getters below would then read
    // parameters that were never localized.
    ASSERT_EQ(RegisterIn(c.stored, own, cells), S_OK) << c.stored;
    EXPECT_EQ(cells.IgnoreCellRestructuringEnabledSwitch(), c.old) << c.stored;
    EXPECT_EQ(cells.ShouldObjDepAbsorptionInheritTargetQualifier(), !c.old) << c.stored;
    EXPECT_EQ(cells.UseNoRestructuringInsteadOfBezierSingleCells(), c.old) << c.stored;
  }
}

TEST(TriTangentFilletParameters, LargestDeviationStartsBelowEveryValue) {
  KorArray<double> values;
  EXPECT_EQ(BLXTriTangentFilletLargestDeviation(values), -1.0);
  for (double v : {0.2, 0.5, 0.5}) values.append(v);
  EXPECT_EQ(BLXTriTangentFilletLargestDeviation(values), 0.5);
  values.clear();
  values.append(-3.0);
  // -3.0 does not exceed the starting value -1.0, so the result is the same as for an empty array
  // and the two cannot be told apart by it.
  EXPECT_EQ(BLXTriTangentFilletLargestDeviation(values), -1.0);
}

TEST(TriTangentFilletParameters, RunTables) {
  // Values outside 0 to 3 share quality 2 with the value 1.
  for (const auto& [gk, quality] :
       std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 4}, {3, 6}, {4, 2}, {7, 2}, {-1, 2}})
    EXPECT_EQ(BLXTriTangentFilletTransitionQuality(gk), quality) << gk;
  // The mapping is not a plain shift: 0 gives 3, 1 and 2 keep their number, 3 to 5 go up by one,
  // and values outside that range give 0.
  for (const auto& [parametrization, type] :
       std::vector<std::pair<int, int>>{{0, 3}, {1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 6}, {6, 0}, {-1, 0}})
    EXPECT_EQ(BLXTriTangentFilletSegmentType(parametrization), type) << parametrization;
  struct Case {
    int condition;
    int indicator;  // 0: none reported
    int state;
  };
  // Condition 4 ignores the indicator. Under 5 and 6 the indicator selects the state, and under 5
  // the indicators 9 and 13 give the same 22 as none at all. Conditions 0, 3 and 7 give the
  // general state 5.
  for (const Case& c : {Case{4, 0, 21},  Case{4, 2, 21},  Case{5, 0, 22}, Case{5, 1, 23},  Case{5, 7, 23},
                        Case{5, 4, 24},  Case{5, 8, 24},  Case{5, 9, 22}, Case{5, 10, 25}, Case{5, 11, 26},
                        Case{5, 12, 27}, Case{5, 13, 22}, Case{6, 0, 28}, Case{6, 3, 29},  Case{6, 6, 30},
                        Case{6, 10, 31}, Case{6, 12, 33}, Case{3, 1, 5},  Case{0, 0, 5},   Case{7, 0, 5}}) {
    const int indicator = c.indicator;
    EXPECT_EQ(BLXTriTangentFilletStateOfKernelError(c.condition, c.indicator ? &indicator : nullptr), c.state)
        << c.condition << " " << c.indicator;
  }
}
}  // namespace
