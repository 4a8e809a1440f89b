// The moving-frames operator's own component: its version table (through the
// registration, as a model stores it), the version-problem lines of a stored
// version above the head, the data localization, and the state, coupling
// and tolerance tables of the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXDataMappingParameters.h"
#include "BLXMovingFramesParameters.h"
#include "BLXTraceCapture.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// One row of expected settings, written out independently of the production table so that an
// accidental change there is caught.
struct FramesVersionCase {
  short stored;  // -1: no entry
  Kor3dVector plane, alignment;
  int journal, output, bend;
  bool shellNormal, useMinKink;
};

// Checks the values before and after registration on a new component per row, so nothing carries
// over between versions.
TEST(MovingFramesParameters, SettingsByStoredVersion) {
  const Kor3dVector zero(0, 0, 0);
  const FramesVersionCase cases[] = {
      {0, Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1), 1, 2, 0, false, false},
      {1, zero, zero, 1, 2, 0, false, false},
      {2, zero, zero, 3, 2, 0, false, false},
      {3, zero, zero, 3, 2, 1, true, false},
      {4, zero, zero, 3, 2, 1, true, true},
      {-1, zero, zero, 3, 2, 1, true, true},
      {-7, zero, zero, 3, 2, 1, true, true},  // unknown: the head's values, no lines
  };
  for (const FramesVersionCase& c : cases) {
    BLXMovingFramesParameters p;
    EXPECT_EQ(p.GetVersionId(), GUID_BLXMovingFramesParameters);
    // No version gives a journal type of 0, so this start value proves that the later one came
    // from the adaptation; the run also relies on it to recognise parameters that were not
    // adapted.
    EXPECT_EQ(p.SurfaceJournalType, 0);  // construction values
    EXPECT_EQ(p.JournalOutputType, 2);
    EXPECT_EQ(p.BendSmoothType, 1);
    EXPECT_TRUE(p.ConsiderShellNormal);
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    // For -1 no entry is stored, which must lead to the head's settings through the row that lists
    // -1.
    if (c.stored != -1) configuration->SetVersion(GUID_BLXMovingFramesParameters, c.stored);
    BLXUtlAlgorithmVersioningService service(configuration);
    BLXAssertionRecorder hooks;
    BLXTraceCapture trace;
    // The component is passed as its own second argument, because it is the operator's own
    // component that is being registered.
    EXPECT_EQ(p.RegisterVersionAndProperlyAdaptParameters(service, &p), S_OK) << c.stored;
    EXPECT_EQ(p.PlaneVector, c.plane) << c.stored;
    EXPECT_EQ(p.AlignmentVector, c.alignment) << c.stored;
    EXPECT_EQ(p.SurfaceJournalType, c.journal) << c.stored;
    EXPECT_EQ(p.JournalOutputType, c.output) << c.stored;
    EXPECT_EQ(p.BendSmoothType, c.bend) << c.stored;
    EXPECT_EQ(p.ConsiderShellNormal, c.shellNormal) << c.stored;
    EXPECT_EQ(p.UseMinKink, c.useMinKink) << c.stored;
    // Both recorders must stay empty for every row, also for -7: an unknown version below the head
    // is accepted silently.
    EXPECT_EQ(hooks.Count(), 0);
    EXPECT_TRUE(trace.Lines().empty());
  }
}

// Calls the static adaptation directly, so no configuration is needed to try a version that lies
// above the head.
TEST(MovingFramesParameters, VersionAboveTheHeadWritesThreeLinesAndTakesTheHead) {
  BLXTraceCapture trace;
  BLXMovingFramesBehaviour settings;
  EXPECT_EQ(BLXMovingFramesParameters::AdaptTo(9, settings), S_OK);
  // Compares the complete list, so a missing, extra or reordered line fails as well as a changed
  // text.
  EXPECT_EQ(trace.Lines(),
            (std::vector<std::string>{"A version problem found:", "Stored version  = 9", "Current version = 4"}));
  // Journal type 3 and the used kink together match only the head row, and the struct starts with
  // 0 here, so the fallback must have copied it.
  EXPECT_EQ(settings.SurfaceJournalType, 3);
  EXPECT_TRUE(settings.UseMinKink);
}

// Registers the own component first and then the data mapping against it, the order in which the
// operator attaches them.
TEST(MovingFramesParameters, DataLocalizationDisablesReparametrization) {
  // The oldest version, the head and a missing entry stand for the condition that matches any
  // version.
  for (short stored : {0, 4, -1}) {
    BLXMovingFramesParameters own;
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXMovingFramesParameters, stored);
    BLXUtlAlgorithmVersioningService service(configuration);
    ASSERT_EQ(own.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
    BLXDataMappingParameters data(BLXMakeMovingFramesDataLocalization());
    // Switched on beforehand, so the final false can only come from the localization and not from
    // a start value.
    data.EnableReparametrization();
    ASSERT_EQ(data.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
    EXPECT_FALSE(data.IsReparametrizationEnabled()) << stored;
  }
}

// Tests the three pure mappings of the run without an operator, concentrating on the values at and
// beyond their limits.
TEST(MovingFramesParameters, RunTables) {
  struct StateCase {
    int number, state;
  };
  // The value 1 is positive but below the numbered range and so gives 31, not 5; 100 and 103 are
  // the ends of the range and 104 the first number after it.
  for (const StateCase& c : {StateCase{-3, 5}, StateCase{0, 5}, StateCase{1, 31}, StateCase{100, 26},
                             StateCase{101, 27}, StateCase{102, 28}, StateCase{103, 29}, StateCase{104, 31}})
    EXPECT_EQ(BLXMovingFramesStateOfKernelError(c.number), c.state) << c.number;
  struct CouplingCase {
    int mode;
    BLXMovingFramesCoupling c;
  };
  // Mode 17 shows that everything above 4 shares its row, and -1 that a negative mode takes the
  // values of mode 2.
  for (const CouplingCase& c :
       {CouplingCase{0, {-1, 1, 0, 0, 0}}, CouplingCase{1, {-1, 1, 1, 1, 1}}, CouplingCase{2, {-1, 1, 2, 1, 1}},
        CouplingCase{3, {2, 0, 0, 1, 1}}, CouplingCase{4, {2, 0, 2, 1, 1}}, CouplingCase{17, {2, 0, 2, 1, 1}},
        CouplingCase{-1, {-1, 1, 2, 1, 1}}}) {
    const BLXMovingFramesCoupling got = BLXMovingFramesCouplingOf(c.mode);
    EXPECT_EQ(std::vector<int>({got.couplingType, got.mappingType, got.continuity, got.parameterType, got.algorithm}),
              std::vector<int>({c.c.couplingType, c.c.mappingType, c.c.continuity, c.c.parameterType, c.c.algorithm}))
        << c.mode;
  }
  struct ToleranceCase {
    bool use;
    double kink;
    std::vector<double> expected;
  };
  // The same kink of 0.005 with and without use shows the flag's effect. At 0.05 the second entry
  // stays at 0.01 while the last keeps 0.05; -0.5 is also kept there although it cannot tighten
  // anything.
  for (const ToleranceCase& c :
       {ToleranceCase{false, 0.005, {0.02, 0.01, 0, 0}}, ToleranceCase{true, 0.005, {0.02, 0.005, 0, 0.005}},
        ToleranceCase{true, 0.05, {0.02, 0.01, 0, 0.05}}, ToleranceCase{true, -0.5, {0.02, 0.01, 0, -0.5}}}) {
    double t[4];
    BLXMovingFramesTolerances(c.use, c.kink, t);
    // The entries are copied or constant, so equality without a margin is right.
    EXPECT_EQ(std::vector<double>(t, t + 4), c.expected) << c.kink;
  }
}
}  // namespace
