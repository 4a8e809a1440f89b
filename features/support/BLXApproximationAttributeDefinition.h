// The feature framework's approximation and cell-restructuring components
// (keyed by BLXIApproximation and BLXICellRestructuring): one attribute per
// scalar field of BLXApproximationParameters and BLXCellRestructuringParameters,
// each defaulting to the field's default; and the two map functions that fill
// an operator's parameter values from a feature's components.
//
// Not carried: the reparametrization parameters and the tolerance-control
// option sets of BLXApproximationParameters (they follow the tolerance,
// precision and tolerance switch when the operator synchronises them).
#pragma once

#include "BLXApproximationParameters.h"
#include "BLXCellRestructuringParameters.h"
#include "BLXFeatureAttributeDefinition.h"
#include "BLXFeatureSupportExport.h"

class BLX_FEATURE_SUPPORT_API BLXApproximationAttributeDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXApproximationLT"; }
  int n_bool_attributes(short, short) const override;
  const BLXAttributeDefData* const* bool_attribute_data_as_array(short, short) const override;
  int n_int_attributes(short, short) const override;
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override;
  int n_double_attributes(short, short) const override;
  const BLXAttributeDefData* const* double_attribute_data_as_array(short, short) const override;
};

class BLX_FEATURE_SUPPORT_API BLXCellRestructuringAttributeDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXCellRestructuringLT"; }
  int n_bool_attributes(short, short) const override;
  const BLXAttributeDefData* const* bool_attribute_data_as_array(short, short) const override;
  int n_int_attributes(short, short) const override;
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override;
  int n_double_attributes(short, short) const override;
  const BLXAttributeDefData* const* double_attribute_data_as_array(short, short) const override;
};

// The cell-fusion extension of the approximation (keyed by
// BLXIApproximationCellFusionExtension): knowledge parameters 0 "G0Tolerance"
// (length, 0.01 mm), 1 "G1Tolerance" (angle, 0.5 degree), 2 "G2Tolerance"
// (real, 5 percent), 3 "G3Tolerance" (angle, 15 degrees); ints 0
// "CellFusionType" and 1 "BodyTypeOfFusedCells" (0: no fusion).
class BLX_FEATURE_SUPPORT_API BLXApproximationCellFusionExtensionAttributeDefinition
    : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXApproximationCellFusionExtensionLT"; }
  int n_int_attributes(short, short) const override { return 2; }
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override;
  int n_parm_attributes(short, short) const override { return 4; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override;
};

// Index of each field in its type's table.
namespace BLXApproximationAttributes {
enum Bool : int { ApproxEnabled, ToleranceEnabled, UseSmoothing, UseMultFromDesiredContinuity, LimitPostMatching };
enum Int : int {
  MinOrderU,
  MaxOrderU,
  MinOrderV,
  MaxOrderV,
  MinSegmentsU,
  MaxSegmentsU,
  MinSegmentsV,
  MaxSegmentsV,
  ApproximationMode,
  ModificationPreference,
  RefineStrategy,
  RemoveSegmentStrategy,
  DesiredContinuity,
  AdditionalMeasuringParameters,
  CellFusionType,
  BodyTypeOfFusedCells,
  TransitionQuality
};
enum Double : int {
  Tolerance,
  Precision,
  Smoothing,
  G0LengthTolerance,
  G1AngleTolerance,
  G2RelativeTolerance,
  G3AngleTolerance
};
}  // namespace BLXApproximationAttributes

namespace BLXCellRestructuringAttributes {
enum Bool : int {
  Enabled,
  UseReductionMaxDeviation,
  UseAngularCorrection,
  SpecializedInsteadOfGeneric,
  SpecializedAndGeneric,
  BezierSingleCellsBySpecialized,
  AbsorptionInheritsTargetQualifier,
  AllowClosedTopologyForReduction,
  PropagateShellNormal,
  AutomaticOrderIncreaseForC2,
  DecreaseInnerMultiplicitiesForC2,
  PartialWireReductionFix
};
enum Int : int { RestructuringType };
enum Double : int { ReductionDeviationTolerance, ReductionAngularCorrection };
}  // namespace BLXCellRestructuringAttributes

// Fill the parameters from the feature's approximation (cell-restructuring)
// component; 0, or the first failing read (negative).
BLX_FEATURE_SUPPORT_API HRESULT BLXApproximationMapToTopOperator(BLXIAttributeAccess* feature,
                                                                 BLXApproximationParameters& parameters);
BLX_FEATURE_SUPPORT_API HRESULT BLXCellRestructuringMapToTopOperator(BLXIAttributeAccess* feature,
                                                                     BLXCellRestructuringParameters& parameters);
