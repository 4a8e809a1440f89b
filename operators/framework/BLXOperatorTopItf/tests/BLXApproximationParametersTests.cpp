// Tests of BLXApproximationParameters, BLXReparametrizationParameters and
// BLXToleranceControlOptions: defaults, accessors, the synchronisation of the
// option sets, the shared neutral set and the task-context rule.
#include "BLXApproximationParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "BLXAssertionRecorder.h"

namespace {
using TCO = BLXToleranceControlOptions;
using AP = BLXApproximationParameters;

// A quiet NaN compares unequal even to itself, which is the property NaNToleranceNeverAgrees
// depends on.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- defaults --------------------------------------------------------------

struct DefaultCase {
  const char* name;
  // Returning double lets one table hold flags, integers and real values alike; a flag reads as 0
  // or 1.
  std::function<double(const AP&)> get;
  double expected;
};

// A default that changes has to be changed here too. The setter test compares against a fresh
// object instead of literals, so it would not notice a shifted default.
TEST(ApproximationParameters, DefaultsAreTheSystemDefaults) {
  const std::vector<DefaultCase> cases = {
      {"ApproxEnabled", [](const AP& p) { return p.GetApproxEnabled(); }, 0},
      {"ToleranceEnabled", [](const AP& p) { return p.GetToleranceEnabled(); }, 1},
      {"Tolerance", [](const AP& p) { return p.GetTolerance(); }, 1.0},
      {"Precision", [](const AP& p) { return p.GetPrecision(); }, 0.001},
      {"MinOrderU", [](const AP& p) { return p.GetMinOrderU(); }, -1},
      {"MaxOrderU", [](const AP& p) { return p.GetMaxOrderU(); }, -1},
      {"MinOrderV", [](const AP& p) { return p.GetMinOrderV(); }, -1},
      {"MaxOrderV", [](const AP& p) { return p.GetMaxOrderV(); }, -1},
      {"MinSegmentsU", [](const AP& p) { return p.GetMinSegmentsU(); }, -1},
      {"MaxSegmentsU", [](const AP& p) { return p.GetMaxSegmentsU(); }, -1},
      {"MinSegmentsV", [](const AP& p) { return p.GetMinSegmentsV(); }, -1},
      {"MaxSegmentsV", [](const AP& p) { return p.GetMaxSegmentsV(); }, -1},
      {"UseSmoothing", [](const AP& p) { return p.GetUseSmoothing(); }, 0},
      {"Smoothing", [](const AP& p) { return p.GetSmoothing(); }, -1.0},
      {"ApproximationMode", [](const AP& p) { return p.GetApproximationMode(); }, 0},
      {"ModificationPreference", [](const AP& p) { return p.GetModificationPreference(); }, 0},
      {"RefineStrategy", [](const AP& p) { return p.GetRefineStrategy(); }, 0},
      {"RemoveSegmentStrategy", [](const AP& p) { return p.GetRemoveSegmentStrategy(); }, 0},
      {"DesiredContinuity", [](const AP& p) { return p.GetDesiredContinuity(); }, 2},
      {"AdditionalMeasuringParameters", [](const AP& p) { return p.GetNumberOfAdditionalMeasuringParameters(); }, 1},
      {"UseMultFromDesiredContinuity", [](const AP& p) { return p.GetUseMultFromDesiredContinuityForInitialBspline(); },
       1},
      {"LimitPostMatchingToG0", [](const AP& p) { return p.GetLimitPostMatchingToG0Deviation(); }, 1},
      {"CellFusionHandledByVersioned",
       [](const AP& p) { return p.AreCellFusionParametersHandledByVersionedOperatorParameters(); }, 1},
      {"CellFusionType", [](const AP& p) { return p.GetCellFusionType(); }, 0},
      {"BodyTypeOfFusedCells", [](const AP& p) { return p.GetBodyTypeOfFusedCells(); }, 1},
      {"TransitionQuality", [](const AP& p) { return p.GetTransitionQuality(); }, 2},
      {"G0LengthTolerance", [](const AP& p) { return p.GetG0LengthTolerance(); }, 0.001},
      {"G1AngleTolerance", [](const AP& p) { return p.GetG1AngleTolerance(); }, 0.004363323129985824},
      {"G2RelativeTolerance", [](const AP& p) { return p.GetG2RelativeTolerance(); }, 5.0},
      {"G3AngleTolerance", [](const AP& p) { return p.GetG3AngleTolerance(); }, 0.1308996938995747},
  };
  const AP p;
  // The row name is streamed into the message because all rows share this one expectation, and a
  // failure would otherwise not tell which default is off.
  for (const DefaultCase& c : cases) EXPECT_DOUBLE_EQ(c.get(p), c.expected) << c.name;
}

// These settings live in a nested object with accessors of its own, so they are checked here and
// not through the table of plain getters.
TEST(ApproximationParameters, DefaultReparametrizationParameters) {
  const AP p;
  const BLXReparametrizationParameters& r = p.GetReparametrizationParameters();
  EXPECT_EQ(r.GetReparametrizationMode(), 0);
  EXPECT_TRUE(r.GetEachDiscontIsAFixPoint());
  EXPECT_EQ(r.GetApproxTol(), 0.0);
  EXPECT_EQ(r.GetContinuity(), 0);
  EXPECT_EQ(r.GetAlgorithm(), 1);
  EXPECT_EQ(r.GetMappingType(), 0);
  EXPECT_EQ(r.GetParameterType(), 0);
}

// Only G1 is inspected, because asking for a set synchronises G0 first: the G0 tolerance would
// read 1.0 instead of the neutral 0.0. The recorder exists before the value does, so reports
// raised during construction would be counted as well.
TEST(ApproximationParameters, DefaultOptionSetsCarryTheirTaskContextsAndNeutralValues) {
  BLXAssertionRecorder hooks;
  AP p;
  for (TCO::TaskContext context : {TCO::TaskContext1, TCO::TaskContext2}) {
    const TCO& set = p.GetToleranceControlOptions(context);
    EXPECT_TRUE(set.isA(context));
    // Starting from -1.0 proves that the getter really wrote the 0.0. With a start value of 0.0 a
    // getter that wrote nothing would pass too.
    double g1 = -1.0;
    ASSERT_TRUE(set.GetTolerance(TCO::G1, g1));
    EXPECT_EQ(g1, 0.0);
    EXPECT_FALSE(set.GetToleranceEnabled(TCO::G1));
  }
  EXPECT_EQ(hooks.Count(), 0);
}

// ---- accessors -------------------------------------------------------------

// Each setter stores its own member and no other: after setting one value to
// something unusual, every other accessor still reads its default.
struct AccessorCase {
  const char* name;
  // Applies one fixed change through a single setter; the value it stores has to match the row's
  // value field.
  std::function<void(AP&)> set;
  std::function<double(const AP&)> get;
  // Must differ from the default of the same accessor. A row that stored its default again could
  // not show that the setter works, nor that a copy carries the member.
  double value;
};

// The static vector is built on the first call and the same object is returned afterwards.
// EachSetterChangesOnlyItsOwnValue compares row addresses across two calls, so returning a new
// vector each time would break its check for the row under test.
const std::vector<AccessorCase>& AccessorCases() {
  static const std::vector<AccessorCase> cases = {
      {"ApproxEnabled", [](AP& p) { p.SetApproxEnabled(true); }, [](const AP& p) { return p.GetApproxEnabled(); }, 1},
      {"ToleranceEnabled", [](AP& p) { p.SetToleranceEnabled(false); },
       [](const AP& p) { return p.GetToleranceEnabled(); }, 0},
      {"Tolerance", [](AP& p) { p.SetTolerance(0.25); }, [](const AP& p) { return p.GetTolerance(); }, 0.25},
      {"Precision", [](AP& p) { p.SetPrecision(0.02); }, [](const AP& p) { return p.GetPrecision(); }, 0.02},
      {"MinOrderU", [](AP& p) { p.SetMinOrderU(3); }, [](const AP& p) { return p.GetMinOrderU(); }, 3},
      {"MaxOrderU", [](AP& p) { p.SetMaxOrderU(9); }, [](const AP& p) { return p.GetMaxOrderU(); }, 9},
      {"MinOrderV", [](AP& p) { p.SetMinOrderV(4); }, [](const AP& p) { return p.GetMinOrderV(); }, 4},
      {"MaxOrderV", [](AP& p) { p.SetMaxOrderV(8); }, [](const AP& p) { return p.GetMaxOrderV(); }, 8},
      {"MinSegmentsU", [](AP& p) { p.SetMinSegmentsU(2); }, [](const AP& p) { return p.GetMinSegmentsU(); }, 2},
      {"MaxSegmentsU", [](AP& p) { p.SetMaxSegmentsU(20); }, [](const AP& p) { return p.GetMaxSegmentsU(); }, 20},
      {"MinSegmentsV", [](AP& p) { p.SetMinSegmentsV(5); }, [](const AP& p) { return p.GetMinSegmentsV(); }, 5},
      {"MaxSegmentsV", [](AP& p) { p.SetMaxSegmentsV(30); }, [](const AP& p) { return p.GetMaxSegmentsV(); }, 30},
      {"UseSmoothing", [](AP& p) { p.SetUseSmoothing(true); }, [](const AP& p) { return p.GetUseSmoothing(); }, 1},
      {"Smoothing", [](AP& p) { p.SetSmoothing(0.7); }, [](const AP& p) { return p.GetSmoothing(); }, 0.7},
      {"ApproximationMode", [](AP& p) { p.SetApproximationMode(17); },
       [](const AP& p) { return p.GetApproximationMode(); }, 17},
      {"ModificationPreference", [](AP& p) { p.SetModificationPreference(6); },
       [](const AP& p) { return p.GetModificationPreference(); }, 6},
      {"RefineStrategy", [](AP& p) { p.SetRefineStrategy(3); }, [](const AP& p) { return p.GetRefineStrategy(); }, 3},
      {"RemoveSegmentStrategy", [](AP& p) { p.SetRemoveSegmentStrategy(4); },
       [](const AP& p) { return p.GetRemoveSegmentStrategy(); }, 4},
      {"DesiredContinuity", [](AP& p) { p.SetDesiredContinuity(7); },
       [](const AP& p) { return p.GetDesiredContinuity(); }, 7},
      {"AdditionalMeasuringParameters", [](AP& p) { p.SetNumberOfAdditionalMeasuringParameters(11); },
       [](const AP& p) { return p.GetNumberOfAdditionalMeasuringParameters(); }, 11},
      {"UseMultFromDesiredContinuity", [](AP& p) { p.SetUseMultFromDesiredContinuityForInitialBspline(false); },
       [](const AP& p) { return p.GetUseMultFromDesiredContinuityForInitialBspline(); }, 0},
      {"LimitPostMatchingToG0", [](AP& p) { p.SetLimitPostMatchingToG0Deviation(false); },
       [](const AP& p) { return p.GetLimitPostMatchingToG0Deviation(); }, 0},
      {"CellFusionHandledByVersioned",
       [](AP& p) { p.DisableHandlingOfCellFusionParametersByVersionedOperatorParameters(); },
       [](const AP& p) { return p.AreCellFusionParametersHandledByVersionedOperatorParameters(); }, 0},
      {"CellFusionType", [](AP& p) { p.SetCellFusionType(12); }, [](const AP& p) { return p.GetCellFusionType(); }, 12},
      {"BodyTypeOfFusedCells", [](AP& p) { p.SetBodyTypeOfFusedCells(13); },
       [](const AP& p) { return p.GetBodyTypeOfFusedCells(); }, 13},
      {"TransitionQuality", [](AP& p) { p.SetTransitionQuality(14); },
       [](const AP& p) { return p.GetTransitionQuality(); }, 14},
      {"G0LengthTolerance", [](AP& p) { p.SetG0LengthTolerance(0.5); },
       [](const AP& p) { return p.GetG0LengthTolerance(); }, 0.5},
      {"G1AngleTolerance", [](AP& p) { p.SetG1AngleTolerance(0.6); },
       [](const AP& p) { return p.GetG1AngleTolerance(); }, 0.6},
      {"G2RelativeTolerance", [](AP& p) { p.SetG2RelativeTolerance(0.8); },
       [](const AP& p) { return p.GetG2RelativeTolerance(); }, 0.8},
      {"G3AngleTolerance", [](AP& p) { p.SetG3AngleTolerance(0.9); },
       [](const AP& p) { return p.GetG3AngleTolerance(); }, 0.9},
  };
  return cases;
}

// Works through every pair of rows: one setter is applied, then all other getters are compared
// with an untouched object. A new accessor therefore only needs a table row to be checked against
// all the existing ones.
TEST(ApproximationParameters, EachSetterChangesOnlyItsOwnValue) {
  const AP defaults;
  for (const AccessorCase& changed : AccessorCases()) {
    // A new object for each row keeps changes from piling up. With a shared one, the second row
    // would already find the first row's value in place of the default.
    AP p;
    changed.set(p);
    EXPECT_DOUBLE_EQ(changed.get(p), changed.value) << changed.name;
    for (const AccessorCase& other : AccessorCases()) {
      // Identity is decided by address, not by name, so two rows that happened to share a name
      // would still be compared with each other.
      if (&other == &changed) continue;
      EXPECT_DOUBLE_EQ(other.get(p), other.get(defaults)) << changed.name << " changed " << other.name;
    }
  }
}

// The accessor table only covers switching the flag off, since it is on by default. This test adds
// the way back.
TEST(ApproximationParameters, CellFusionHandlingFlagTogglesBothWays) {
  AP p;
  p.DisableHandlingOfCellFusionParametersByVersionedOperatorParameters();
  EXPECT_FALSE(p.AreCellFusionParametersHandledByVersionedOperatorParameters());
  p.EnableHandlingOfCellFusionParametersByVersionedOperatorParameters();
  EXPECT_TRUE(p.AreCellFusionParametersHandledByVersionedOperatorParameters());
}

// Covers both ways to change the nested settings: handing in a whole object, which is copied, and
// writing through the reference returned by the non-const getter.
TEST(ApproximationParameters, ReparametrizationParametersAreCopiedInAndEditableInPlace) {
  BLXReparametrizationParameters r;
  r.SetReparametrizationMode(2);
  r.SetEachDiscontIsAFixPoint(false);
  r.SetApproxTol(0.01);
  r.SetContinuity(1);
  r.SetAlgorithm(3);
  r.SetMappingType(4);
  r.SetParameterType(5);

  AP p;
  p.SetReparametrizationParameters(r);
  r.SetAlgorithm(99);  // the value holds a copy
  // as_const selects the const getter, so the read-only path is checked here although p itself is
  // not const. The reference still points into p.
  const BLXReparametrizationParameters& stored = std::as_const(p).GetReparametrizationParameters();
  EXPECT_EQ(stored.GetReparametrizationMode(), 2);
  EXPECT_FALSE(stored.GetEachDiscontIsAFixPoint());
  EXPECT_EQ(stored.GetApproxTol(), 0.01);
  EXPECT_EQ(stored.GetContinuity(), 1);
  EXPECT_EQ(stored.GetAlgorithm(), 3);
  EXPECT_EQ(stored.GetMappingType(), 4);
  EXPECT_EQ(stored.GetParameterType(), 5);

  // The change goes straight into p through the returned reference, with no setter call
  // afterwards. If this getter returned a copy, the next expectation would still read 4.
  p.GetReparametrizationParameters().SetMappingType(6);
  EXPECT_EQ(std::as_const(p).GetReparametrizationParameters().GetMappingType(), 6);
}

// Only -1 means unlimited. The neighbours 0 and -2 are tested to rule out a check such as "less
// than 1" or "negative". The loop then ties the defaults to that marker: all four segment limits
// start out unlimited.
TEST(ApproximationParameters, UnlimitedNumberOfSegments) {
  EXPECT_EQ(AP::GetUnlimitedNumberOfSegments(), -1);
  EXPECT_TRUE(AP::IsUnlimitedNumberOfSegments(AP::GetUnlimitedNumberOfSegments()));
  EXPECT_FALSE(AP::IsUnlimitedNumberOfSegments(0));
  EXPECT_FALSE(AP::IsUnlimitedNumberOfSegments(-2));
  const AP p;
  for (int limit : {p.GetMinSegmentsU(), p.GetMaxSegmentsU(), p.GetMinSegmentsV(), p.GetMaxSegmentsV()})
    EXPECT_TRUE(AP::IsUnlimitedNumberOfSegments(limit));
}

// ---- synchronisation of the option sets ------------------------------------

TEST(ApproximationParameters, FreshValueAgreesOnZeroUntilSynchronised) {
  BLXAssertionRecorder hooks;
  AP p;
  double g0 = -1.0;
  // GetTolerance succeeds only when the option sets of both contexts agree. Before any
  // synchronisation both still hold 0.0, so the answer is 0.0 although the value's own tolerance
  // is already 1.0.
  ASSERT_TRUE(p.GetTolerance(TCO::G0, g0));
  EXPECT_EQ(g0, 0.0);

  (void)p.GetToleranceControlOptions(TCO::TaskContext1);
  ASSERT_TRUE(p.GetTolerance(TCO::G0, g0));
  EXPECT_EQ(g0, 1.0);  // the tolerance in approximation mode 0

  // Changing the mode does not touch the option sets by itself; they keep the 1.0 of the last
  // synchronisation until one of them is requested again.
  p.SetApproximationMode(1);
  ASSERT_TRUE(p.GetTolerance(TCO::G0, g0));
  EXPECT_EQ(g0, 1.0);  // GetTolerance itself does not synchronise
  (void)p.GetToleranceControlOptions(TCO::TaskContext2);
  // Only context 2 was requested, yet the call succeeds with 0.001. As both sets have to agree,
  // this shows that a request for either one updates the two together.
  ASSERT_TRUE(p.GetTolerance(TCO::G0, g0));
  EXPECT_EQ(g0, 0.001);  // the precision in every other mode
  EXPECT_EQ(hooks.Count(), 0);
}

// Requesting a set through a const reference still updates the stored sets, as the later
// GetTolerance on the same view shows. Const access to this class is therefore not free of writes,
// which matters to callers that share one object.
TEST(ApproximationParameters, ConstAccessSynchronisesToo) {
  AP p;
  p.SetTolerance(0.3);
  const AP& view = p;
  double g0 = -1.0;
  ASSERT_TRUE(view.GetToleranceControlOptions(TCO::TaskContext1).GetTolerance(TCO::G0, g0));
  EXPECT_EQ(g0, 0.3);
  ASSERT_TRUE(view.GetTolerance(TCO::G0, g0));
  EXPECT_EQ(g0, 0.3);
}

TEST(ApproximationParameters, SynchronisationTouchesOnlyG0AndTheContext2EnabledFlag) {
  AP p;
  TCO first(TCO::TaskContext1);
  first.SetTolerance(TCO::G0, 7.0);
  first.SetTolerance(TCO::G1, 0.11);
  first.SetToleranceEnabled(TCO::G0, true);
  first.SetToleranceEnabled(TCO::G1, true);
  TCO second(TCO::TaskContext2);
  second.SetTolerance(TCO::G0, 8.0);
  second.SetTolerance(TCO::G1, 0.22);
  second.SetToleranceEnabled(TCO::G0, true);
  p.SetToleranceControlOptions(first);
  p.SetToleranceControlOptions(second);
  // Set to false because the second set was stored with its G0 flag on. The flag has to flip
  // during synchronisation, so a set left alone would fail the check below.
  p.SetToleranceEnabled(false);
  p.SetTolerance(0.4);

  // Both references point at sets inside p. The second request synchronises again, which changes
  // nothing here because no setter of p runs in between.
  const TCO& one = p.GetToleranceControlOptions(TCO::TaskContext1);
  const TCO& two = p.GetToleranceControlOptions(TCO::TaskContext2);
  double value = 0.0;
  ASSERT_TRUE(one.GetTolerance(TCO::G0, value));
  EXPECT_EQ(value, 0.4);
  ASSERT_TRUE(two.GetTolerance(TCO::G0, value));
  EXPECT_EQ(value, 0.4);
  ASSERT_TRUE(one.GetTolerance(TCO::G1, value));
  EXPECT_EQ(value, 0.11);
  ASSERT_TRUE(two.GetTolerance(TCO::G1, value));
  EXPECT_EQ(value, 0.22);
  EXPECT_TRUE(one.GetToleranceEnabled(TCO::G0));   // context 1 keeps its own flag
  EXPECT_FALSE(two.GetToleranceEnabled(TCO::G0));  // context 2 follows the tolerance-enabled flag
  EXPECT_TRUE(one.GetToleranceEnabled(TCO::G1));
  EXPECT_FALSE(two.GetToleranceEnabled(TCO::G1));
}

// The context is a plain int so that a row can name a context outside the known ones, such as 5;
// the test casts it at the call.
struct EnabledCase {
  int context;
  TCO::Continuity continuity;
  bool toleranceEnabled;
  bool expected;
};

// No set is requested beforehand, so GetToleranceEnabled has to bring the flag over by itself. The
// two context 2 rows for G0 differ only in the flag and expect different answers; in the remaining
// rows the flag must have no effect.
TEST(ApproximationParameters, GetToleranceEnabledSynchronisesAndChoosesTheSet) {
  const std::vector<EnabledCase> cases = {
      {2, TCO::G0, true, true},  {2, TCO::G0, false, false},  // context 2 G0 follows the flag
      {1, TCO::G0, true, false}, {1, TCO::G0, false, false},  // context 1 G0 is not synchronised
      {2, TCO::G1, true, false}, {0, TCO::G0, true, false},   // neutral set: all false
      {5, TCO::G0, true, false},
  };
  for (const EnabledCase& c : cases) {
    // Each case starts from a fresh value, so a flag synchronised by an earlier row cannot
    // influence the next one.
    AP p;
    p.SetToleranceEnabled(c.toleranceEnabled);
    EXPECT_EQ(p.GetToleranceEnabled(static_cast<TCO::TaskContext>(c.context), c.continuity), c.expected)
        << "context " << c.context << " continuity " << c.continuity << " enabled " << c.toleranceEnabled;
  }
}

// Storing a set does not synchronise, so context 1 still holds 0.0 for G0 while context 2 holds
// 0.5. GetTolerance has no common value to return and reports the disagreement.
TEST(ApproximationParameters, DisagreeingOptionSetsAreReported) {
  AP p;
  TCO second(TCO::TaskContext2);
  second.SetTolerance(TCO::G0, 0.5);
  p.SetToleranceControlOptions(second);

  BLXAssertionRecorder hooks;
  // 42.0 is a value that neither set holds, so finding it afterwards proves that a failed call
  // leaves the output alone.
  double value = 42.0;
  EXPECT_FALSE(p.GetTolerance(TCO::G0, value));
  EXPECT_EQ(value, 42.0);
  EXPECT_EQ(hooks.Entries(), (std::vector<BLXAssertionRecorder::Entry>{{"BLXApproximationParameters", 170}}));
}

// The same tolerance reaches both sets, but NaN is not equal to NaN, so the comparison fails
// exactly as it does for two different numbers. The caller gets false and never sees the NaN.
TEST(ApproximationParameters, NaNToleranceNeverAgrees) {
  AP p;
  p.SetTolerance(kNaN);
  (void)p.GetToleranceControlOptions(TCO::TaskContext1);  // both sets now hold NaN
  BLXAssertionRecorder hooks;
  double value = 42.0;
  EXPECT_FALSE(p.GetTolerance(TCO::G0, value));
  EXPECT_EQ(value, 42.0);
  EXPECT_TRUE(hooks.Contains("BLXApproximationParameters", 170));
}

// The expected list also fixes the order. Both sets are asked and each reports the unknown
// continuity, so a failure of the first does not skip the second; after that the value adds its
// own report.
TEST(ApproximationParameters, UnknownContinuityIsReportedByBothSetsAndTheValue) {
  AP p;
  BLXAssertionRecorder hooks;
  double value = 42.0;
  EXPECT_FALSE(p.GetTolerance(static_cast<TCO::Continuity>(2), value));
  EXPECT_EQ(value, 42.0);
  EXPECT_EQ(hooks.Entries(), (std::vector<BLXAssertionRecorder::Entry>{{"BLXToleranceControlOptions", 172},
                                                                       {"BLXToleranceControlOptions", 172},
                                                                       {"BLXApproximationParameters", 170}}));
}

// ---- the shared neutral set -------------------------------------------------

TEST(ApproximationParameters, OtherTaskContextsShareOneNeutralSet) {
  // Created first so that the closing count covers the whole test: contexts such as 7 and -3 are
  // answered quietly with the neutral set and are not treated as errors.
  BLXAssertionRecorder hooks;
  AP a;
  const AP b;
  TCO& zero = a.GetToleranceControlOptions(TCO::TaskContextNone);
  TCO& seven = a.GetToleranceControlOptions(static_cast<TCO::TaskContext>(7));
  // The neutral set is shared between objects, not merely between the contexts of one object. This
  // one comes from a const value and must still have the same address.
  const TCO& fromOther = b.GetToleranceControlOptions(static_cast<TCO::TaskContext>(-3));
  EXPECT_EQ(&zero, &seven);
  EXPECT_EQ(&zero, &fromOther);
  // The sets for contexts 1 and 2 belong to the value itself. If one of them were the shared set,
  // writing to it would reach every other value.
  EXPECT_NE(&zero, &a.GetToleranceControlOptions(TCO::TaskContext1));
  EXPECT_NE(&zero, &a.GetToleranceControlOptions(TCO::TaskContext2));

  EXPECT_TRUE(zero.isA(TCO::TaskContextNone));
  // Walks all continuities through NCont and ContIt, so that a continuity added later is checked
  // without changing the loop.
  for (int i = 0; i < TCO::NCont(); ++i) {
    double value = -1.0;
    ASSERT_TRUE(zero.GetTolerance(TCO::ContIt(i), value));
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(zero.GetToleranceEnabled(TCO::ContIt(i)));
  }
  // Synchronisation never reaches the neutral set.
  a.SetTolerance(3.0);
  (void)a.GetToleranceControlOptions(TCO::TaskContextNone);
  double value = -1.0;
  // The tolerance of 3.0 would show up here if requesting the neutral set copied the value's
  // settings into it, and through the shared object it would then appear in other values too.
  ASSERT_TRUE(zero.GetTolerance(TCO::G0, value));
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(hooks.Count(), 0);
}

// ---- SetToleranceControlOptions --------------------------------------------

TEST(ApproximationParameters, SetToleranceControlOptionsReplacesTheSetOfItsContext) {
  // Both contexts are run, because replacing the wrong set would go unnoticed if only one were
  // tried.
  for (TCO::TaskContext context : {TCO::TaskContext1, TCO::TaskContext2}) {
    AP p;
    TCO options(context);
    // G1 carries the test value since requesting a set overwrites G0. A G0 tolerance of 0.125
    // would already have been replaced by the default 1.0 when it is read back.
    options.SetTolerance(TCO::G1, 0.125);
    options.SetToleranceEnabled(TCO::G1, true);
    p.SetToleranceControlOptions(options);

    const TCO& replaced = p.GetToleranceControlOptions(context);
    // The set of the opposite context must still be neutral, which shows that the options were
    // filed by their own context and not stored in both places.
    const TCO& other =
        p.GetToleranceControlOptions(context == TCO::TaskContext1 ? TCO::TaskContext2 : TCO::TaskContext1);
    double value = 0.0;
    ASSERT_TRUE(replaced.GetTolerance(TCO::G1, value));
    EXPECT_EQ(value, 0.125);
    EXPECT_TRUE(replaced.GetToleranceEnabled(TCO::G1));
    EXPECT_TRUE(replaced.isA(context));
    ASSERT_TRUE(other.GetTolerance(TCO::G1, value));
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(other.GetToleranceEnabled(TCO::G1));
  }
}

// Context 0 is refused like 3 and 7, although it is a known context for a set on its own. A value
// stores sets for contexts 1 and 2 only, so there is no place for the others.
TEST(ApproximationParameters, SetToleranceControlOptionsRefusesOtherContexts) {
  for (int context : {0, 3, 7}) {
    AP p;
    TCO options(static_cast<TCO::TaskContext>(context));
    options.SetTolerance(TCO::G1, 0.5);
    // Installed after the options are built, so that the single expected entry can only come from
    // the refusal.
    BLXAssertionRecorder hooks;
    p.SetToleranceControlOptions(options);
    EXPECT_EQ(hooks.Entries(), (std::vector<BLXAssertionRecorder::Entry>{{"BLXApproximationParameters", 192}}))
        << "context " << context;
    for (TCO::TaskContext own : {TCO::TaskContext1, TCO::TaskContext2}) {
      double value = -1.0;
      // Had the refused options been filed under one of the two contexts, its G1 tolerance would
      // read 0.5 here.
      ASSERT_TRUE(p.GetToleranceControlOptions(own).GetTolerance(TCO::G1, value));
      EXPECT_EQ(value, 0.0) << "context " << context;
    }
  }
}

// ---- copies ----------------------------------------------------------------

TEST(ApproximationParameters, CopiesAreMemberWiseAndKeepTheTaskContexts) {
  BLXAssertionRecorder hooks;
  AP source;
  // Gives every accessor in the table a value other than its default, so a member forgotten in a
  // copy shows up as a default in the loop below.
  for (const AccessorCase& c : AccessorCases()) c.set(source);
  BLXReparametrizationParameters r;
  r.SetParameterType(9);
  source.SetReparametrizationParameters(r);
  TCO first(TCO::TaskContext1);
  first.SetTolerance(TCO::G1, 0.75);
  first.SetToleranceEnabled(TCO::G1, true);
  source.SetToleranceControlOptions(first);

  const AP constructed(source);
  // Built with defaults first and assigned afterwards, so that the assignment operator runs.
  // Writing both on one line would use the copy constructor a second time.
  AP assigned;
  assigned = source;
  // The cast gives both list elements the same pointer type; constructed is const and assigned is
  // not, and the braced list needs one common type to be deduced.
  for (const AP* copy : {&constructed, static_cast<const AP*>(&assigned)}) {
    for (const AccessorCase& c : AccessorCases()) EXPECT_DOUBLE_EQ(c.get(*copy), c.value) << c.name;
    EXPECT_EQ(copy->GetReparametrizationParameters().GetParameterType(), 9);
    const TCO& one = copy->GetToleranceControlOptions(TCO::TaskContext1);
    const TCO& two = copy->GetToleranceControlOptions(TCO::TaskContext2);
    EXPECT_TRUE(one.isA(TCO::TaskContext1));
    EXPECT_TRUE(two.isA(TCO::TaskContext2));
    double value = 0.0;
    // G1 is read because it survives the synchronisation that the two requests above trigger. The
    // 0.75 can therefore only have come from the source.
    ASSERT_TRUE(one.GetTolerance(TCO::G1, value));
    EXPECT_EQ(value, 0.75);
    EXPECT_TRUE(one.GetToleranceEnabled(TCO::G1));
  }
  EXPECT_EQ(hooks.Count(), 0);
}

// ---- BLXToleranceControlOptions ---------------------------------------------

TEST(ToleranceControlOptions, ConstructedFromAContextIsNeutralOtherwise) {
  // Context 9 is included because a new set starts at context 0, from which any context is
  // accepted, even an unknown one.
  for (int context : {0, 1, 2, 9}) {
    const TCO options(static_cast<TCO::TaskContext>(context));
    EXPECT_EQ(options.GetTaskContext(), context);
    EXPECT_TRUE(options.isA(static_cast<TCO::TaskContext>(context)));
    // isA has to match exactly: a set in context 2 must not answer to 3.
    EXPECT_FALSE(options.isA(static_cast<TCO::TaskContext>(context + 1)));
    for (int i = 0; i < TCO::NCont(); ++i) {
      double value = -1.0;
      ASSERT_TRUE(options.GetTolerance(TCO::ContIt(i), value));
      EXPECT_EQ(value, 0.0);
      EXPECT_FALSE(options.GetToleranceEnabled(TCO::ContIt(i)));
    }
  }
}

// ContIt turns a loop index into a continuity. The loops in the other tests rely on the indices 0
// to NCont() - 1 covering G0 and G1.
TEST(ToleranceControlOptions, ContinuityEnumeration) {
  EXPECT_EQ(TCO::NCont(), 2);
  EXPECT_EQ(TCO::ContIt(0), TCO::G0);
  EXPECT_EQ(TCO::ContIt(1), TCO::G1);
}

// The two tolerances differ, and only the G1 flag is switched on, so values stored under the wrong
// continuity or a flag shared by both would be caught.
TEST(ToleranceControlOptions, TolerancesAndFlagsPerContinuity) {
  BLXAssertionRecorder hooks;
  TCO options(TCO::TaskContext1);
  options.SetTolerance(TCO::G0, 0.01);
  options.SetTolerance(TCO::G1, 0.02);
  options.SetToleranceEnabled(TCO::G1, true);
  double g0 = 0.0;
  double g1 = 0.0;
  ASSERT_TRUE(options.GetTolerance(TCO::G0, g0));
  ASSERT_TRUE(options.GetTolerance(TCO::G1, g1));
  EXPECT_EQ(g0, 0.01);
  EXPECT_EQ(g1, 0.02);
  EXPECT_FALSE(options.GetToleranceEnabled(TCO::G0));
  EXPECT_TRUE(options.GetToleranceEnabled(TCO::G1));
  EXPECT_EQ(hooks.Count(), 0);
}

// Continuity 5 is reported under position 154 and its 0.3 lands in G0. The G1 check makes sure
// that the fallback writes to that one entry only.
TEST(ToleranceControlOptions, UnknownContinuityOnSetToleranceStoresG0) {
  TCO options(TCO::TaskContext2);
  BLXAssertionRecorder hooks;
  options.SetTolerance(static_cast<TCO::Continuity>(5), 0.3);
  EXPECT_EQ(hooks.Entries(), (std::vector<BLXAssertionRecorder::Entry>{{"BLXToleranceControlOptions", 154}}));
  double g0 = 0.0;
  double g1 = -1.0;
  ASSERT_TRUE(options.GetTolerance(TCO::G0, g0));
  ASSERT_TRUE(options.GetTolerance(TCO::G1, g1));
  EXPECT_EQ(g0, 0.3);
  EXPECT_EQ(g1, 0.0);
}

// Tries one value below the range, the first one above it and one far outside. Each call has to
// fail, leave 42.0 in place and add one report, which makes three in total.
TEST(ToleranceControlOptions, UnknownContinuityOnGetToleranceWritesNothing) {
  const TCO options(TCO::TaskContext1);
  BLXAssertionRecorder hooks;
  for (int continuity : {-1, 2, 1000}) {
    double value = 42.0;
    EXPECT_FALSE(options.GetTolerance(static_cast<TCO::Continuity>(continuity), value));
    EXPECT_EQ(value, 42.0);
  }
  EXPECT_EQ(hooks.CountOf("BLXToleranceControlOptions", 172), 3);
}

// Setting a flag for an unknown continuity is ignored, and reading it gives false without looking
// into the array. The last two checks show that none of the ignored calls switched on a real flag.
TEST(ToleranceControlOptions, UnknownContinuityFlagsStayInsideTheSet) {
  TCO options(TCO::TaskContext1);
  for (int continuity : {-1, 2, 1000}) {
    options.SetToleranceEnabled(static_cast<TCO::Continuity>(continuity), true);
    EXPECT_FALSE(options.GetToleranceEnabled(static_cast<TCO::Continuity>(continuity)));
  }
  EXPECT_FALSE(options.GetToleranceEnabled(TCO::G0));
  EXPECT_FALSE(options.GetToleranceEnabled(TCO::G1));
}

TEST(ToleranceControlOptions, CopyTakesContextAndValues) {
  TCO source(TCO::TaskContext2);
  source.SetTolerance(TCO::G0, 0.1);
  source.SetTolerance(TCO::G1, 0.2);
  source.SetToleranceEnabled(TCO::G0, true);

  const TCO copy(source);
  // Starts in context 1 so that the assignment has to change the context as well as the values;
  // starting in context 2 would hide a context left behind.
  TCO assigned(TCO::TaskContext1);
  assigned = source;
  for (const TCO* o : {&copy, static_cast<const TCO*>(&assigned)}) {
    EXPECT_TRUE(o->isA(TCO::TaskContext2));
    double value = 0.0;
    ASSERT_TRUE(o->GetTolerance(TCO::G0, value));
    EXPECT_EQ(value, 0.1);
    ASSERT_TRUE(o->GetTolerance(TCO::G1, value));
    EXPECT_EQ(value, 0.2);
    EXPECT_TRUE(o->GetToleranceEnabled(TCO::G0));
    EXPECT_FALSE(o->GetToleranceEnabled(TCO::G1));
  }
}

// Through the alias, source and target are the same object, so the assignment takes its early way
// out and has to leave tolerance and context untouched.
TEST(ToleranceControlOptions, SelfAssignmentKeepsEverything) {
  TCO options(TCO::TaskContext1);
  options.SetTolerance(TCO::G1, 0.6);
  TCO& alias = options;
  options = alias;
  double value = 0.0;
  ASSERT_TRUE(options.GetTolerance(TCO::G1, value));
  EXPECT_EQ(value, 0.6);
  EXPECT_TRUE(options.isA(TCO::TaskContext1));
}

// The new set first takes context 1 from the source and then changes to 2. That is allowed because
// 1 is a known context, so nothing is reported and the G1 values come along.
TEST(ToleranceControlOptions, CopyWithANewContext) {
  TCO source(TCO::TaskContext1);
  source.SetTolerance(TCO::G1, 0.4);
  source.SetToleranceEnabled(TCO::G1, true);
  BLXAssertionRecorder hooks;
  const TCO moved(TCO::TaskContext2, source);
  EXPECT_TRUE(moved.isA(TCO::TaskContext2));
  double value = 0.0;
  ASSERT_TRUE(moved.GetTolerance(TCO::G1, value));
  EXPECT_EQ(value, 0.4);
  EXPECT_TRUE(moved.GetToleranceEnabled(TCO::G1));
  EXPECT_EQ(hooks.Count(), 0);
}

// A set whose context lies outside 0..2 keeps it: assignments and re-contexted
// copies report the attempt and leave the context as it was, values are still
// copied.
TEST(ToleranceControlOptions, ContextOutsideTheKnownOnesIsKept) {
  TCO odd(static_cast<TCO::TaskContext>(7));
  TCO other(TCO::TaskContext1);
  other.SetTolerance(TCO::G0, 0.9);

  BLXAssertionRecorder hooks;
  // The set already carries 7, so the request for context 1 is refused and reported. Copying the
  // values is a separate step, which is why the 0.9 still arrives.
  odd = other;
  EXPECT_EQ(odd.GetTaskContext(), 7);
  double value = 0.0;
  ASSERT_TRUE(odd.GetTolerance(TCO::G0, value));
  EXPECT_EQ(value, 0.9);
  EXPECT_EQ(hooks.Entries(), (std::vector<BLXAssertionRecorder::Entry>{{"BLXToleranceControlOptions", 130}}));

  // Empties the record so that each expected list describes one operation; otherwise the report of
  // the assignment above would be counted again.
  hooks.Clear();
  const TCO recontexted(TCO::TaskContext1, odd);  // the copy takes 7, then refuses 1
  EXPECT_EQ(recontexted.GetTaskContext(), 7);
  // One entry, not two: taking over 7 in the fresh copy is accepted silently, and only the
  // following request for context 1 is refused.
  EXPECT_EQ(hooks.Entries(), (std::vector<BLXAssertionRecorder::Entry>{{"BLXToleranceControlOptions", 130}}));

  hooks.Clear();
  const TCO plainCopy(odd);  // a copy starts neutral and takes any context
  EXPECT_EQ(plainCopy.GetTaskContext(), 7);
  EXPECT_EQ(hooks.Count(), 0);
}

// Moves one set from context 1 to 2, then to 0 and finally to 4. The rule looks at the context
// being left, not the one requested, so the step to 4 is still accepted silently; from there no
// further change would be.
TEST(ToleranceControlOptions, KnownContextsMayChangeFreely) {
  BLXAssertionRecorder hooks;
  TCO options(TCO::TaskContext1);
  options = TCO(TCO::TaskContext2);
  EXPECT_TRUE(options.isA(TCO::TaskContext2));
  options = TCO(TCO::TaskContextNone);
  EXPECT_TRUE(options.isA(TCO::TaskContextNone));
  options = TCO(static_cast<TCO::TaskContext>(4));
  EXPECT_EQ(options.GetTaskContext(), 4);
  EXPECT_EQ(hooks.Count(), 0);
}
}  // namespace
