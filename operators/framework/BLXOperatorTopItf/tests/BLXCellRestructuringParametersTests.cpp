// Tests of BLXCellRestructuringParameters and BLXBodyCountingParameters:
// defaults, accessors, the operator-usage rules and the degenerated edge
// tolerance.
#include "BLXBodyCountingParameters.h"
#include "BLXCellRestructuringParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <vector>

namespace {
using CRP = BLXCellRestructuringParameters;
using BCP = BLXBodyCountingParameters;

// One row describes one setter and getter pair. The getters return flags, whole numbers and
// tolerances, and all of them are widened to double so one table can hold them: false reads as 0,
// true as 1, and restructuring type 4 as 4.0.
struct CellCase {
  const char* name;
  std::function<void(CRP&)> set;  // sets a value other than the default
  std::function<double(const CRP&)> get;
  double defaultValue;
  // Value that get must return after set has run on a fresh object, for instance 0.05 after
  // SetReductionDeviationTolerance(0.05), or 0 where the row switches off a flag that defaults to
  // on.
  double setValue;
};

// The table is built on the first call and handed out by reference, so a row has the same address
// in each loop. EachAccessorChangesOnlyItsOwnValue relies on that to recognise the row under test;
// returning a copy would break its comparison.
const std::vector<CellCase>& CellCases() {
  // Rows must not influence each other. SetSpecializedInsteadOfGenericOperator(true) also raises
  // the Bezier single cell flag, so its getter is paired here with a call that leaves it at 0, and
  // the switch itself has its own tests below.
  static const std::vector<CellCase> cases = {
      {"RestructuringType", [](CRP& p) { p.SetRestructuringType(4); },
       [](const CRP& p) { return p.GetRestructuringType(); }, 1, 4},
      {"ReductionDeviationTolerance", [](CRP& p) { p.SetReductionDeviationTolerance(0.05); },
       [](const CRP& p) { return p.GetReductionDeviationTolerance(); }, 0.001, 0.05},
      {"ReductionAngularCorrection", [](CRP& p) { p.SetReductionAngularCorrection(0.3); },
       [](const CRP& p) { return p.GetReductionAngularCorrection(); }, 0.008726646259971648, 0.3},
      {"UseReductionMaxDeviation", [](CRP& p) { p.SetUseReductionMaxDeviation(true); },
       [](const CRP& p) { return p.GetUseReductionMaxDeviation(); }, 0, 1},
      {"UseAngularCorrection", [](CRP& p) { p.SetUseAngularCorrection(true); },
       [](const CRP& p) { return p.GetUseAngularCorrection(); }, 0, 1},
      {"CellRestructuringEnabled", [](CRP& p) { p.SetCellRestructuringEnabled(false); },
       [](const CRP& p) { return p.GetCellRestructuringEnabled(); }, 1, 0},
      {"SpecializedInsteadOfGeneric", [](CRP& p) { p.SetSpecializedAndGenericOperatorUsage(false); },
       [](const CRP& p) { return p.UseSpecializedInsteadOfGenericOperator(); }, 0, 0},
      {"SpecializedAndGeneric", [](CRP& p) { p.SetSpecializedAndGenericOperatorUsage(true); },
       [](const CRP& p) { return p.UseSpecializedAndGenericOperator(); }, 0, 1},
      {"BezierSingleCells", [](CRP& p) { p.SetBezierSingleCellsHandledBySpecializedOperator(true); },
       [](const CRP& p) { return p.IsBezierSingleCellsHandledBySpecializedOperator(); }, 0, 1},
      {"AbsorptionInheritsQualifier", [](CRP& p) { p.SetAbsorptionInheritTargetQualifier(false); },
       [](const CRP& p) { return p.ShouldAnAbsorptionEntryInheritTargetQualifier(); }, 1, 0},
      {"AllowClosedTopology", [](CRP& p) { p.SetAllowClosedTopologyForCellReduction(false); },
       [](const CRP& p) { return p.GetAllowClosedTopologyForCellReduction(); }, 1, 0},
      {"SetModelResolution", [](CRP& p) { p.EnableSetModelResolution(); },
       [](const CRP& p) { return p.IsSetModelResolutionEnabled(); }, 0, 1},
      {"AvoidSurfacecurveDiscontinuities", [](CRP& p) { p.EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly(); },
       [](const CRP& p) { return p.IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled(); }, 0, 1},
      {"PropagateShellNormalFlag", [](CRP& p) { p.SetPropagateShellNormalFlag(true); },
       [](const CRP& p) { return p.GetPropagateShellNormalFlag(); }, 0, 1},
      {"CleanDegeneratedEdges", [](CRP& p) { p.DisableCleanDegeneratedEdges(); },
       [](const CRP& p) { return p.IsCleanDegeneratedEdgesEnabled(); }, 1, 0},
      {"SetDegeneratedEdgeTolerance", [](CRP& p) { p.DisableSetDegeneratedEdgeTolerance(); },
       [](const CRP& p) {
         // The getter reports the switch as its return value and the tolerance through its
         // argument. Only the switch counts for this row, so t is dropped; the tolerance tests
         // below check the number.
         double t = -1.0;
         return p.IsSetDegeneratedEdgeToleranceEnabled(t);
       },
       1, 0},
      {"RecomputeTopologicalTolerances", [](CRP& p) { p.EnableRecomputationOfTopologicalTolerances(); },
       [](const CRP& p) { return p.IsRecomputationOfTopologicalTolerancesEnabled(); }, 0, 1},
      {"AutomaticOrderIncreaseForC2", [](CRP& p) { p.SetAutomaticOrderIncreaseForC2(true); },
       [](const CRP& p) { return p.GetAutomaticOrderIncreaseForC2(); }, 0, 1},
      {"DecreaseInnerMultiplicitiesForC2", [](CRP& p) { p.SetDecreaseInnerMultiplicitiesForC2(true); },
       [](const CRP& p) { return p.GetDecreaseInnerMultiplicitiesForC2(); }, 0, 1},
      {"ApplyBugfixForPartialWireReduction", [](CRP& p) { p.SetApplyBugfixForPartialWireReduction(true); },
       [](const CRP& p) { return p.GetApplyBugfixForPartialWireReduction(); }, 0, 1},
  };
  return cases;
}

TEST(CellRestructuringParameters, Defaults) {
  const CRP p;
  for (const CellCase& c : CellCases()) EXPECT_DOUBLE_EQ(c.get(p), c.defaultValue) << c.name;
  // A negative start value cannot be mistaken for the default, so the comparison below proves that
  // the call wrote the tolerance.
  double tolerance = -1.0;
  EXPECT_TRUE(p.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  EXPECT_EQ(tolerance, 1e-8);
}

// Runs each setter on its own object and then reads back the whole table. Two accessors that share
// a field show up here, because the neighbour no longer returns its default.
TEST(CellRestructuringParameters, EachAccessorChangesOnlyItsOwnValue) {
  for (const CellCase& changed : CellCases()) {
    // A new object for each row keeps earlier changes from piling up; with a shared one the check
    // of the other defaults would fail from the second row on.
    CRP p;
    changed.set(p);
    EXPECT_DOUBLE_EQ(changed.get(p), changed.setValue) << changed.name;
    for (const CellCase& other : CellCases()) {
      // Rows are told apart by address, not by value, since many of them hold the same pair of
      // numbers.
      if (&other == &changed) continue;
      EXPECT_DOUBLE_EQ(other.get(p), other.defaultValue) << changed.name << " changed " << other.name;
    }
  }
}

// Each pair is first moved away from its default and then back, so both calls must take effect in
// the right direction. Three of the switches start off and are enabled first; the cleaning of
// degenerated edges starts on and is disabled first.
TEST(CellRestructuringParameters, EnableDisablePairsWorkBothWays) {
  CRP p;
  p.EnableSetModelResolution();
  p.DisableSetModelResolution();
  EXPECT_FALSE(p.IsSetModelResolutionEnabled());
  p.EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  p.DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  EXPECT_FALSE(p.IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled());
  p.DisableCleanDegeneratedEdges();
  p.EnableCleanDegeneratedEdges();
  EXPECT_TRUE(p.IsCleanDegeneratedEdgesEnabled());
  p.EnableRecomputationOfTopologicalTolerances();
  p.DisableRecomputationOfTopologicalTolerances();
  EXPECT_FALSE(p.IsRecomputationOfTopologicalTolerancesEnabled());
}

TEST(CellRestructuringParameters, SpecializedInsteadOfGenericAlsoTakesBezierSingleCells) {
  CRP p;
  p.SetSpecializedInsteadOfGenericOperator(true);
  EXPECT_TRUE(p.UseSpecializedInsteadOfGenericOperator());
  EXPECT_FALSE(p.UseSpecializedAndGenericOperator());
  // The flag is off in a new object, so true can only come from the setter above. The coupling
  // works in one direction: switching the usage off again does not clear the flag.
  EXPECT_TRUE(p.IsBezierSingleCellsHandledBySpecializedOperator());

  p.SetSpecializedInsteadOfGenericOperator(false);
  EXPECT_FALSE(p.UseSpecializedInsteadOfGenericOperator());
  EXPECT_FALSE(p.UseSpecializedAndGenericOperator());
  EXPECT_TRUE(p.IsBezierSingleCellsHandledBySpecializedOperator());  // stays
}

TEST(CellRestructuringParameters, OperatorUsagesExcludeEachOther) {
  CRP p;
  p.SetSpecializedAndGenericOperatorUsage(true);
  EXPECT_TRUE(p.UseSpecializedAndGenericOperator());
  // Unlike the specialized-instead-of-generic setting, the combined usage leaves the Bezier single
  // cell flag at its default.
  EXPECT_FALSE(p.IsBezierSingleCellsHandledBySpecializedOperator());
  p.SetSpecializedInsteadOfGenericOperator(true);
  EXPECT_TRUE(p.UseSpecializedInsteadOfGenericOperator());
  EXPECT_FALSE(p.UseSpecializedAndGenericOperator());
  p.SetSpecializedAndGenericOperatorUsage(true);
  EXPECT_FALSE(p.UseSpecializedInsteadOfGenericOperator());
  // Turning either usage off falls back to the generic operator alone.
  p.SetSpecializedInsteadOfGenericOperator(false);
  // The combined usage was the active one here, yet switching off the other usage cleared it too.
  // A caller that passes false to either setter therefore loses whichever usage was set before.
  EXPECT_FALSE(p.UseSpecializedAndGenericOperator());
  p.SetSpecializedAndGenericOperatorUsage(true);
  p.SetSpecializedAndGenericOperatorUsage(false);
  EXPECT_FALSE(p.UseSpecializedAndGenericOperator());
  EXPECT_FALSE(p.UseSpecializedInsteadOfGenericOperator());
}

TEST(CellRestructuringParameters, DegeneratedEdgeTolerance) {
  CRP p;
  p.EnableSetDegeneratedEdgeTolerance(0.002);
  double tolerance = -1.0;
  EXPECT_TRUE(p.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  EXPECT_EQ(tolerance, 0.002);

  p.DisableSetDegeneratedEdgeTolerance();
  // Puts the marker back, because the variable still holds 0.002 from the earlier read and would
  // hide whether the disabled getter wrote to it.
  tolerance = -1.0;
  EXPECT_FALSE(p.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  EXPECT_EQ(tolerance, -1.0);  // not written while disabled

  // Enabling does two things at once: it turns the switch on and replaces the stored tolerance.
  // The variable still holds -1.0 at this point, so reading 0.003 shows a real write.
  p.EnableSetDegeneratedEdgeTolerance(0.003);
  EXPECT_TRUE(p.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  EXPECT_EQ(tolerance, 0.003);
}

TEST(CellRestructuringParameters, DisablingKeepsTheTolerance) {
  CRP p;
  p.EnableSetDegeneratedEdgeTolerance(0.004);
  p.DisableSetDegeneratedEdgeTolerance();
  CRP copy(p);
  copy.EnableSetDegeneratedEdgeTolerance(0.004);  // re-enabling with the same value
  double tolerance = 0.0;
  ASSERT_TRUE(copy.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  EXPECT_EQ(tolerance, 0.004);
}

TEST(CellRestructuringParameters, CopiesAreMemberWise) {
  CRP source;
  for (const CellCase& c : CellCases()) c.set(source);
  // Must follow the loop, because one row of the table disables this tolerance and the getter
  // would then leave its argument unwritten. It also turns that row's switch back to 1, which is
  // why the copies are compared with the source and not with setValue.
  source.EnableSetDegeneratedEdgeTolerance(0.5);
  const CRP constructed(source);
  CRP assigned;
  // Assigning to an existing object uses the assignment operator, whereas the line above uses the
  // copy constructor; both have to carry every value over.
  assigned = source;
  // The cast gives both pointers the type const CRP*. Without it the braced list would mix two
  // pointer types and the loop would not compile.
  for (const CRP* copy : {&constructed, static_cast<const CRP*>(&assigned)}) {
    for (const CellCase& c : CellCases()) {
      EXPECT_DOUBLE_EQ(c.get(*copy), c.get(source)) << c.name;
    }
    double tolerance = 0.0;
    ASSERT_TRUE(copy->IsSetDegeneratedEdgeToleranceEnabled(tolerance));
    EXPECT_EQ(tolerance, 0.5);
  }
}

// ---- BLXBodyCountingParameters ---------------------------------------------

struct CountCase {
  const char* name;
  // Plain member function pointers are enough here, since each accessor of the counting parameters
  // takes or returns an int.
  void (BCP::*set)(int);
  int (BCP::*get)() const;
};

// The position of a row decides the number it receives in the test below, so the writing and the
// checking loop must both walk the table from front to back.
const std::vector<CountCase> kCountCases = {
    {"NumberCellsDim0", &BCP::SetNumberCellsDim0, &BCP::GetNumberCellsDim0},
    {"NumberCellsDim1", &BCP::SetNumberCellsDim1, &BCP::GetNumberCellsDim1},
    {"NumberCellsDim2", &BCP::SetNumberCellsDim2, &BCP::GetNumberCellsDim2},
    {"MaxOrder", &BCP::SetMaxOrder, &BCP::GetMaxOrder},
    {"MaxOrderU", &BCP::SetMaxOrderU, &BCP::GetMaxOrderU},
    {"MaxOrderV", &BCP::SetMaxOrderV, &BCP::GetMaxOrderV},
    {"MaxSegment", &BCP::SetMaxSegment, &BCP::GetMaxSegment},
    {"MaxSegmentU", &BCP::SetMaxSegmentU, &BCP::GetMaxSegmentU},
    {"MaxSegmentV", &BCP::SetMaxSegmentV, &BCP::GetMaxSegmentV},
};

TEST(BodyCountingParameters, AllCountsStartAtZeroAndAreIndependent) {
  // Adding a virtual function to the class stops the build here.
  static_assert(!std::is_polymorphic_v<BCP>, "the counting parameters are a plain value");
  const BCP fresh;
  for (const CountCase& c : kCountCases) EXPECT_EQ((fresh.*c.get)(), 0) << c.name;

  BCP p;
  int value = 10;
  // Gives the rows the values 10, 11, 12 and so on. As no value repeats, a getter that reads a
  // neighbour's field is caught: MaxOrderU has to return 14, and 13 would mean it reads MaxOrder.
  for (const CountCase& c : kCountCases) (p.*c.set)(value++);
  const BCP copy(p);
  value = 10;
  for (const CountCase& c : kCountCases) {
    EXPECT_EQ((p.*c.get)(), value) << c.name;
    EXPECT_EQ((copy.*c.get)(), value) << c.name;
    ++value;
  }
}
}  // namespace
