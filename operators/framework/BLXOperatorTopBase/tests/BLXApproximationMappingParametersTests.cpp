// Mapping of the caller's approximation and cell-restructuring parameters
// through the approximation (type 2) and cell-restructuring (type 3)
// components.
#include <gtest/gtest.h>

#include "BLXApproximationMappingParameters.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXTopBaseTestSupport.h"

using namespace BLXTopBaseTest;

namespace {
// Checks what the two mapping components write onto a caller's parameter object: which values they
// overwrite, which they write only when a switch asks for it, and which they leave alone. Tests
// that depend on a version's settings first call this helper, which stores a version number under
// the component's identifier in a new configuration and registers the component against it; the
// others use setters on an unregistered component. Each test then maps onto a target and reads the
// target back. A failed assertion here ends only the helper, so the calling test still goes on.
void RegisterAt(BLXOperatorComponentParameters& component, short stored) {
  auto configuration = MakeConfiguration({{component.GetVersionId(), stored}});
  BLXUtlAlgorithmVersioningService service(configuration);
  ASSERT_EQ(component.RegisterVersionAndProperlyAdaptParameters(service, nullptr), S_OK);
}
}  // namespace

TEST(TopBaseApproximationMapping, CopiesTheVersionedSettings) {
  BLXApproximationMappingParameters component;
  RegisterAt(component, 0);
  BLXApproximationParameters target;
  // Each of the six values set here differs from the one expected after mapping, for example mode
  // 5 against 0 and continuity 0 against 2, so an equality below can hold only if the mapping
  // wrote the value.
  target.SetApproximationMode(5);
  target.SetModificationPreference(6);
  target.SetRefineStrategy(7);
  target.SetRemoveSegmentStrategy(8);
  target.SetDesiredContinuity(0);
  target.SetNumberOfAdditionalMeasuringParameters(9);
  component.MapToApproximationParameters(target);
  EXPECT_EQ(target.GetApproximationMode(), 0);
  EXPECT_EQ(target.GetModificationPreference(), 1);
  EXPECT_EQ(target.GetRefineStrategy(), 0);
  EXPECT_EQ(target.GetRemoveSegmentStrategy(), 0);  // version 0
  EXPECT_EQ(target.GetDesiredContinuity(), 2);
  EXPECT_EQ(target.GetNumberOfAdditionalMeasuringParameters(), 3);
  EXPECT_FALSE(target.GetUseMultFromDesiredContinuityForInitialBspline());
  EXPECT_FALSE(target.GetLimitPostMatchingToG0Deviation());
}

// The order ranges trade places, U 2 to 5 with V 3 to 7, while the segment ranges stay at 1 to 4
// and 2 to 9. All four minimum and maximum pairs differ, so a mixed-up direction would show.
TEST(TopBaseApproximationMapping, SwapExchangesOrdersButNotSegments) {
  BLXApproximationMappingParameters component;
  component.SetSwapOrderUV(true);
  BLXApproximationParameters target;
  target.SetMinOrderU(2);
  target.SetMaxOrderU(5);
  target.SetMinOrderV(3);
  target.SetMaxOrderV(7);
  target.SetMinSegmentsU(1);
  target.SetMaxSegmentsU(4);
  target.SetMinSegmentsV(2);
  target.SetMaxSegmentsV(9);
  component.MapToApproximationParameters(target);
  EXPECT_EQ(target.GetMinOrderU(), 3);
  EXPECT_EQ(target.GetMaxOrderU(), 7);
  EXPECT_EQ(target.GetMinOrderV(), 2);
  EXPECT_EQ(target.GetMaxOrderV(), 5);
  EXPECT_EQ(target.GetMinSegmentsU(), 1);
  EXPECT_EQ(target.GetMaxSegmentsU(), 4);
  EXPECT_EQ(target.GetMinSegmentsV(), 2);
  EXPECT_EQ(target.GetMaxSegmentsV(), 9);

  // The target still holds the exchanged orders. Another exchange would turn the minimum U order
  // from 3 back to 2, so 3 proves that mapping with the switch off leaves the orders alone.
  component.SetSwapOrderUV(false);
  component.MapToApproximationParameters(target);
  EXPECT_EQ(target.GetMinOrderU(), 3);
}

TEST(TopBaseApproximationMapping, ToleranceAndPrecisionOnlyWhenAsked) {
  BLXApproximationMappingParameters component;
  // Storing the numbers in the component is not enough: the first mapping leaves 2.0 and 0.2 in
  // the target because neither change switch has been set.
  component.SetTolerance(0.5);
  component.SetPrecision(0.05);
  BLXApproximationParameters target;
  target.SetToleranceEnabled(false);
  target.SetTolerance(2.0);
  target.SetPrecision(0.2);
  component.MapToApproximationParameters(target);
  EXPECT_FALSE(target.GetToleranceEnabled());
  EXPECT_EQ(target.GetTolerance(), 2.0);
  EXPECT_EQ(target.GetPrecision(), 0.2);

  component.SetForceEnableTolerance(true);
  component.SetChangeTolerance(true);
  component.SetChangePrecision(true);
  component.MapToApproximationParameters(target);
  EXPECT_TRUE(target.GetToleranceEnabled());
  EXPECT_EQ(target.GetTolerance(), 0.5);
  EXPECT_EQ(target.GetPrecision(), 0.05);

  // Forcing never disables.
  component.SetForceEnableTolerance(false);
  // The target is already enabled by the previous mapping, so a mapping that simply copied the
  // force switch would turn it off here.
  component.MapToApproximationParameters(target);
  EXPECT_TRUE(target.GetToleranceEnabled());
}

TEST(TopBaseApproximationMapping, KeepsTheCallersReparametrizationMode) {
  BLXApproximationMappingParameters component;
  BLXApproximationParameters target;
  // Mode and algorithm both start with values of the caller's; mode 4 survives the mapping while
  // algorithm 9 is replaced by 1, which separates the kept setting from the overwritten ones.
  target.GetReparametrizationParameters().SetReparametrizationMode(4);
  target.GetReparametrizationParameters().SetAlgorithm(9);
  component.MapToApproximationParameters(target);
  const BLXReparametrizationParameters& r = target.GetReparametrizationParameters();
  EXPECT_EQ(r.GetReparametrizationMode(), 4);
  EXPECT_EQ(r.GetAlgorithm(), 1);
  EXPECT_EQ(r.GetApproxTol(), 0.001);
  EXPECT_EQ(r.GetContinuity(), 1);
  EXPECT_TRUE(r.GetEachDiscontIsAFixPoint());
}

TEST(TopBaseApproximationMapping, CellFusionOnlyWhenHandledByVersionedParameters) {
  BLXApproximationMappingParameters component;
  component.SetCellFusionType(1);
  component.SetBodyTypeOfFusedCells(3);
  component.SetTransitionQuality(4);
  component.SetG0LengthTolerance(0.01);
  component.SetG1AngleTolerance(0.02);
  component.SetG2RelativeTolerance(0.03);
  component.SetG3AngleTolerance(0.04);

  // A newly constructed target leaves cell fusion to the versioned parameters, so the component's
  // values all arrive without any further call.
  BLXApproximationParameters handled;
  component.MapToApproximationParameters(handled);
  EXPECT_EQ(handled.GetCellFusionType(), 1);
  EXPECT_EQ(handled.GetBodyTypeOfFusedCells(), 3);
  EXPECT_EQ(handled.GetTransitionQuality(), 4);
  EXPECT_EQ(handled.GetG0LengthTolerance(), 0.01);
  EXPECT_EQ(handled.GetG1AngleTolerance(), 0.02);
  EXPECT_EQ(handled.GetG2RelativeTolerance(), 0.03);
  EXPECT_EQ(handled.GetG3AngleTolerance(), 0.04);

  BLXApproximationParameters own;
  // Handling must be switched off before the mapping, as the mapping looks at the target's own
  // choice.
  own.DisableHandlingOfCellFusionParametersByVersionedOperatorParameters();
  // The copy records the target's starting values, so the comparison does not depend on what those
  // defaults are.
  const BLXApproximationParameters before(own);
  component.MapToApproximationParameters(own);
  EXPECT_EQ(own.GetCellFusionType(), before.GetCellFusionType());
  EXPECT_EQ(own.GetBodyTypeOfFusedCells(), before.GetBodyTypeOfFusedCells());
  EXPECT_EQ(own.GetTransitionQuality(), before.GetTransitionQuality());
  EXPECT_EQ(own.GetG0LengthTolerance(), before.GetG0LengthTolerance());
  EXPECT_EQ(own.GetG3AngleTolerance(), before.GetG3AngleTolerance());
}

TEST(TopBaseCellRestructuringMapping, HeadVersionOntoDefaults) {
  BLXCellRestructuringMappingParameters component;
  // -1 stands for the head version, the last row of a version table.
  RegisterAt(component, -1);
  BLXCellRestructuringParameters target;
  // Both flags start false but end differently: the first must stay false because nothing forces
  // it, the second must become true because it is copied.
  target.SetCellRestructuringEnabled(false);
  target.SetAllowClosedTopologyForCellReduction(false);
  component.MapToCellRestructuringParameters(target);

  // Switches that are off leave the caller's values.
  EXPECT_FALSE(target.GetCellRestructuringEnabled());
  EXPECT_FALSE(target.UseSpecializedInsteadOfGenericOperator());
  EXPECT_FALSE(target.UseSpecializedAndGenericOperator());
  EXPECT_FALSE(target.IsBezierSingleCellsHandledBySpecializedOperator());
  EXPECT_TRUE(target.ShouldAnAbsorptionEntryInheritTargetQualifier());
  // Copied values.
  EXPECT_TRUE(target.GetAllowClosedTopologyForCellReduction());
  EXPECT_TRUE(target.IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled());
  EXPECT_TRUE(target.IsSetModelResolutionEnabled());
  EXPECT_TRUE(target.GetPropagateShellNormalFlag());
  EXPECT_TRUE(target.IsCleanDegeneratedEdgesEnabled());
  // Starting from 0.0 ensures that the 0.001 checked below was written by the read.
  double tolerance = 0.0;
  EXPECT_TRUE(target.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  EXPECT_EQ(tolerance, 0.001);
  // Later versions do not only add settings: this one is off in the head version but on in version
  // 0.
  EXPECT_FALSE(target.IsRecomputationOfTopologicalTolerancesEnabled());
  EXPECT_TRUE(target.GetAutomaticOrderIncreaseForC2());
  EXPECT_TRUE(target.GetDecreaseInnerMultiplicitiesForC2());
  EXPECT_TRUE(target.GetApplyBugfixForPartialWireReduction());
}

TEST(TopBaseCellRestructuringMapping, VersionZeroClearsWhatLaterVersionsSet) {
  BLXCellRestructuringMappingParameters component;
  RegisterAt(component, 0);
  BLXCellRestructuringParameters target;
  // These settings are turned on beforehand so that a false result proves the mapping also writes
  // the off state, rather than only switching things on.
  target.EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  target.SetPropagateShellNormalFlag(true);
  target.EnableSetDegeneratedEdgeTolerance(0.5);
  target.SetApplyBugfixForPartialWireReduction(true);
  component.MapToCellRestructuringParameters(target);
  EXPECT_FALSE(target.GetAllowClosedTopologyForCellReduction());
  EXPECT_FALSE(target.IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled());
  EXPECT_FALSE(target.GetPropagateShellNormalFlag());
  EXPECT_FALSE(target.IsCleanDegeneratedEdgesEnabled());
  EXPECT_TRUE(target.IsRecomputationOfTopologicalTolerancesEnabled());
  EXPECT_FALSE(target.GetApplyBugfixForPartialWireReduction());
  // Disabled, and the caller's tolerance is kept for a later enabling.
  double tolerance = -1.0;
  // The variable starts at -1.0, a value no check expects, so the 0.5 found at the end must come
  // from the read after the tolerance has been enabled again.
  EXPECT_FALSE(target.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  target.EnableSetDegeneratedEdgeTolerance(0.5);
  EXPECT_TRUE(target.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  EXPECT_EQ(tolerance, 0.5);
}

// The component is never registered here, so its switches come from the setters alone and not from
// a version table.
TEST(TopBaseCellRestructuringMapping, SwitchesThatOnlySet) {
  BLXCellRestructuringMappingParameters component;
  component.EnableIgnoringCellRestructuringEnabledSwitch();
  component.EnableUsageOfSpecializedInsteadOfGenericOperator();
  component.DisableInheritanceOfTargetQualifiersForAbsorption();
  BLXCellRestructuringParameters target;
  // Starting from false shows that ignoring the caller's switch forces cell restructuring on; the
  // head version test shows the same false surviving without it.
  target.SetCellRestructuringEnabled(false);
  component.MapToCellRestructuringParameters(target);
  EXPECT_TRUE(target.GetCellRestructuringEnabled());
  EXPECT_TRUE(target.UseSpecializedInsteadOfGenericOperator());
  // Choosing the specialised operator hands Bezier single cells to it as well.
  EXPECT_TRUE(target.IsBezierSingleCellsHandledBySpecializedOperator());
  EXPECT_FALSE(target.ShouldAnAbsorptionEntryInheritTargetQualifier());

  BLXCellRestructuringMappingParameters both;
  both.EnableUsageOfSpecializedAndGenericOperator();
  // Bezier single cell mode is disabled last, yet the target must still report these cells as
  // handled by the specialised operator: choosing both operators implies it, whatever this switch
  // says.
  both.DisableUsageOfBezierSingleCellMode();
  BLXCellRestructuringParameters second;
  both.MapToCellRestructuringParameters(second);
  EXPECT_TRUE(second.UseSpecializedAndGenericOperator());
  EXPECT_TRUE(second.IsBezierSingleCellsHandledBySpecializedOperator());
}
