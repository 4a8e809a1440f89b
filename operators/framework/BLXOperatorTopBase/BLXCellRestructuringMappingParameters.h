// BLXCellRestructuringMappingParameters: versioned parameter component of
// type 3. Holds the cell-restructuring switches of one algorithm version and
// maps them onto the cell-restructuring parameters a caller gives an operator.
#ifndef BLXCellRestructuringMappingParameters_H
#define BLXCellRestructuringMappingParameters_H

#include "BLXCellRestructuringParameters.h"
#include "BLXOperatorComponentParameters.h"

class BLXCellRestructuringMappingParameters : public BLXOperatorComponentParameters {
 public:
  // Takes ownership of the localization.
  explicit BLXCellRestructuringMappingParameters(BLXOperatorComponentParametersLocalization* localization = nullptr);
  ~BLXCellRestructuringMappingParameters() override;

  const GUID& GetVersionId() const override;
  static const GUID& ComponentId();
  static constexpr short HeadVersion = 5;

  bool IgnoreCellRestructuringEnabledSwitch() const { return _ignoreCellRestructuringEnabledSwitch; }
  bool UseNoRestructuringInsteadOfBezierSingleCells() const { return _useNoRestructuringInsteadOfBezierSingleCells; }
  bool ShouldObjDepAbsorptionInheritTargetQualifier() const { return _objDepAbsorptionInheritTargetQualifier; }
  bool UseSpecializedInsteadOfGenericOperator() const { return _useSpecializedInsteadOfGenericOperator; }
  bool UseSpecializedAndGenericOperator() const { return _useSpecializedAndGenericOperator; }
  bool AllowClosedTopologyForCellReduction() const { return _allowClosedTopologyForCellReduction; }
  bool IsSetModelResolutionEnabled() const { return _setModelResolution; }
  bool IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled() const {
    return _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly;
  }
  bool IsPropagateShellNormalFlagEnabled() const { return _propagateShellNormalFlag; }
  bool IsCleanDegeneratedEdgesEnabled() const { return _cleanDegeneratedEdges; }
  // Writes the tolerance only when enabled.
  bool IsSetDegeneratedEdgeToleranceEnabled(double& tolerance) const;
  bool IsRecomputationOfTopologicalTolerancesEnabled() const { return _recomputationOfTopologicalTolerances; }
  bool IsAutomaticOrderIncreaseForC2Enabled() const { return _automaticOrderIncreaseForC2; }
  bool IsDecreaseInnerMultiplicitiesForC2Enabled() const { return _decreaseInnerMultiplicitiesForC2; }
  bool IsApplyBugfixForPartialWireReductionEnabled() const { return _applyBugfixForPartialWireReduction; }

  // Switches; each clears the registered flag.
  void EnableIgnoringCellRestructuringEnabledSwitch();
  void DisableIgnoringCellRestructuringEnabledSwitch();
  // Bezier single-cell mode on means: restructure them (no plain "no restructuring").
  void EnableUsageOfBezierSingleCellMode();
  void DisableUsageOfBezierSingleCellMode();
  void EnableInheritanceOfTargetQualifiersForAbsorption();
  void DisableInheritanceOfTargetQualifiersForAbsorption();
  // The two operator selections exclude each other: enabling one disables the other.
  void EnableUsageOfSpecializedInsteadOfGenericOperator();
  void DisableUsageOfSpecializedInsteadOfGenericOperator();
  void EnableUsageOfSpecializedAndGenericOperator();
  void DisableUsageOfSpecializedAndGenericOperator();
  void EnableClosedTopologyForCellReduction();
  void DisableClosedTopologyForCellReduction();
  void EnableSetModelResolution();
  void DisableSetModelResolution();
  void EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  void DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  void EnablePropagateShellNormalFlag();
  void DisablePropagateShellNormalFlag();
  void EnableCleanDegeneratedEdges();
  void DisableCleanDegeneratedEdges();
  void EnableSetDegeneratedEdgeTolerance();
  void DisableSetDegeneratedEdgeTolerance();
  void EnableRecomputationOfTopologicalTolerances();
  void DisableRecomputationOfTopologicalTolerances();
  void EnableAutomaticOrderIncreaseForC2();
  void DisableAutomaticOrderIncreaseForC2();
  void EnableDecreaseInnerMultiplicitiesForC2();
  void DisableDecreaseInnerMultiplicitiesForC2();
  void EnableApplyBugfixForPartialWireReduction();
  void DisableApplyBugfixForPartialWireReduction();

  // Applies the switches to a copy of the caller's parameters; values no step
  // sets keep the caller's value.
  void MapToCellRestructuringParameters(BLXCellRestructuringParameters& target) const;

 protected:
  short GetHeadVersion() const override { return HeadVersion; }
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) override;

 private:
  bool _ignoreCellRestructuringEnabledSwitch;
  bool _useNoRestructuringInsteadOfBezierSingleCells;
  bool _objDepAbsorptionInheritTargetQualifier;
  bool _useSpecializedInsteadOfGenericOperator;
  bool _useSpecializedAndGenericOperator;
  bool _allowClosedTopologyForCellReduction;
  bool _setModelResolution;
  bool _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly;
  bool _propagateShellNormalFlag;
  bool _cleanDegeneratedEdges;
  bool _setDegeneratedEdgeTolerance;
  bool _recomputationOfTopologicalTolerances;
  bool _automaticOrderIncreaseForC2;
  bool _decreaseInnerMultiplicitiesForC2;
  bool _applyBugfixForPartialWireReduction;
  double _degeneratedEdgeTolerance;
};

#endif
