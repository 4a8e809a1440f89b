// The tubing operator's own component: its version table (through the
// registration), versions below -1 and above the head, the localizations, and
// the run tables: kernel states, tolerances and the arc normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BLXApproximationMappingParameters.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXTraceCapture.h"
#include "BLXTubingParameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// The tests check the tubing component's version handling and its helper functions without running
// an operator. A stored version goes into a configuration, the versioning service reads it from
// there, and registration adapts the component. The mapping components are then registered against
// that adapted component, so their localizations can follow its version. The arc, tolerance and
// state helpers are called directly with values on both sides of their limits.
constexpr double kPi = 3.14159265358979323846;

// Flattens the settings into one list that can be compared and printed: the journal type first,
// then the flags as 0 or 1 in the order of their declaration.
std::vector<int> TubingFlags(const BLXTubingBehaviour& b) {
  return {b.SurfaceJournalType, b.RecognizeShellTopology, b.UseTargetQualifierForFaceCreation, b.UseMinKink,
          b.BehaviourOfVersion6};
}

TEST(TubingParameters, SettingsByStoredVersion) {
  struct Case {
    short stored;
    std::vector<int> expected;
  };
  // The rows take both sides of each change in the table: 0 and 1, 1 and 2, 4 and 5, 5 and 6. The
  // row -1 stores nothing and must equal the head; -2 is a stored version below that.
  for (const Case& c :
       {Case{0, {2, 0, 0, 0, 0}}, Case{1, {2, 1, 1, 0, 0}}, Case{2, {3, 1, 1, 0, 0}}, Case{4, {3, 1, 1, 0, 0}},
        Case{5, {3, 1, 1, 1, 0}}, Case{6, {3, 1, 1, 1, 1}}, Case{-1, {3, 1, 1, 1, 1}}, Case{-2, {2, 0, 0, 0, 0}}}) {
    BLXTubingParameters p;
    // Before registration the journal type is 0, a value no version gives, so the later comparison
    // proves that the adaptation wrote the settings.
    EXPECT_EQ(TubingFlags(p), (std::vector<int>{0, 1, 1, 1, 1}));
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (c.stored != -1) configuration->SetVersion(GUID_BLXTubingParameters, c.stored);
    BLXUtlAlgorithmVersioningService service(configuration);
    BLXTraceCapture trace;
    EXPECT_EQ(p.RegisterVersionAndProperlyAdaptParameters(service, &p), S_OK) << c.stored;
    EXPECT_EQ(TubingFlags(p), c.expected) << c.stored;
    // Even -2 is adapted without a trace line; only a version above the head is reported.
    EXPECT_TRUE(trace.Lines().empty());
  }
  BLXTraceCapture trace;
  BLXTubingBehaviour settings;
  // Version 7 goes straight to the static adaptation, without configuration or service.
  EXPECT_EQ(BLXTubingParameters::AdaptTo(7, settings), S_OK);
  EXPECT_EQ(trace.Lines(),
            (std::vector<std::string>{"A version problem found:", "Stored version  = 7", "Current version = 6"}));
  EXPECT_EQ(TubingFlags(settings), (std::vector<int>{3, 1, 1, 1, 1}));
}

TEST(TubingParameters, Localizations) {
  struct Case {
    short stored;
    int fusion;
    bool specialized;
  };
  // The cell restructuring changes between versions 2 and 3, the fusion type between 5 and 6.
  for (const Case& c : {Case{0, 0, true}, Case{2, 0, true}, Case{3, 0, false}, Case{5, 0, false}, Case{6, 1, false},
                        Case{-1, 1, false}}) {
    BLXTubingParameters own;
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (c.stored != -1) configuration->SetVersion(GUID_BLXTubingParameters, c.stored);
    BLXUtlAlgorithmVersioningService service(configuration);
    // The tubing component has to be adapted first, because it is passed to both mapping
    // components below as the source for their localizations.
    ASSERT_EQ(own.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
    BLXApproximationMappingParameters approximation(BLXMakeTubingApproximationLocalization());
    ASSERT_EQ(approximation.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
    // The approximation component's own head value is 0, so a 1 here can only come from the tubing
    // localization.
    EXPECT_EQ(approximation.GetCellFusionType(), c.fusion) << c.stored;
    BLXCellRestructuringMappingParameters cells(BLXMakeTubingCellRestructuringLocalization());
    ASSERT_EQ(cells.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
    EXPECT_EQ(cells.UseSpecializedInsteadOfGenericOperator(), c.specialized) << c.stored;
    EXPECT_EQ(cells.IgnoreCellRestructuringEnabledSwitch(), c.specialized) << c.stored;
    BLXCellRestructuringParameters mapped;
    cells.MapToCellRestructuringParameters(mapped);
    EXPECT_TRUE(mapped.IsBezierSingleCellsHandledBySpecializedOperator());
  }
}

TEST(TubingParameters, ArcNormalisation) {
  const double degree = kPi / 180.0;
  struct Case {
    double s, e, expectedS, expectedE;
  };
  // Worked rows: 7 pi/2 loses two whole turns and becomes -pi/2. A start of 3 pi becomes pi, which
  // puts the end 0 below it, so the end rises to 2 pi. An end of 2 pi is first lowered to 0, and
  // the empty arc then becomes a full turn again.
  for (const Case& c : {Case{0, 0, 0, 2 * kPi}, Case{0, 2 * kPi, 0, 2 * kPi}, Case{0, 0.9 * degree, 0, 2 * kPi},
                        Case{0, 1.1 * degree, 0, 1.1 * degree}, Case{kPi / 2, -kPi / 2, kPi / 2, 3 * kPi / 2},
                        Case{7 * kPi / 2, kPi, -kPi / 2, kPi}, Case{3 * kPi, 0, kPi, 2 * kPi},
                        Case{-3 * kPi, -kPi / 2, -kPi, -kPi / 2}}) {
    // Copies, because the function changes its arguments in place.
    double s = c.s, e = c.e;
    ASSERT_TRUE(BLXTubingNormalizeArc(s, e)) << c.s << " " << c.e;
    EXPECT_NEAR(s, c.expectedS, 1e-12) << c.s << " " << c.e;
    EXPECT_NEAR(e, c.expectedE, 1e-12) << c.s << " " << c.e;
  }
  // Huge angles end at once inside a half turn; non-finite ones are refused.
  double s = 1e300, e = -1e300;
  ASSERT_TRUE(BLXTubingNormalizeArc(s, e));
  // Only bounds are checked: near 1e300 neighbouring doubles lie much further apart than a turn,
  // so no exact angle can be expected.
  EXPECT_LE(std::fabs(s), kPi);
  EXPECT_GE(e, s);
  EXPECT_LE(e - s, 2 * kPi);
  // Each bad value is tried as start and as end. The second call can reuse a and b because a
  // refused call leaves them untouched.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    double a = bad, b = 1.0;
    EXPECT_FALSE(BLXTubingNormalizeArc(a, b));
    EXPECT_FALSE(BLXTubingNormalizeArc(b, a));
  }
}

TEST(TubingParameters, RunTables) {
  // The number 1 shows that a positive number without an entry of its own gives 23, just as 102
  // does.
  for (const auto& [number, state] :
       std::vector<std::pair<int, int>>{{-2, 5}, {0, 5}, {100, 21}, {101, 22}, {102, 23}, {1, 23}})
    EXPECT_EQ(BLXTubingStateOfKernelError(number), state) << number;
  double t[4];
  // The same kink of 0.004 is ignored here, but below it replaces 0.01 as second tolerance and
  // also appears as the fourth.
  BLXTubingTolerances(false, 0.004, t);
  EXPECT_EQ(std::vector<double>(t, t + 4), (std::vector<double>{0.02, 0.01, 0, 0}));
  BLXTubingTolerances(true, 0.004, t);
  EXPECT_EQ(std::vector<double>(t, t + 4), (std::vector<double>{0.02, 0.004, 0, 0.004}));
}
}  // namespace
