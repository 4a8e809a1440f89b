// BLXCellRestructuringMappingParameters: versioned parameter component of
// type 3. Holds the cell-restructuring switches of one algorithm version and
// maps them onto the cell-restructuring parameters a caller gives an operator.
#pragma once

#include "BLXCellRestructuringParameters.h"
#include "BLXOperatorTopBaseExport.h"
#include "BLXTopologyMappingParameters.h"

class BLX_OPERATOR_TOP_BASE_API BLXCellRestructuringMappingParameters : public BLXTopologyMappingParameters {
 public:
  // Takes ownership of the localization.
  explicit BLXCellRestructuringMappingParameters(BLXOperatorComponentParametersLocalization* localization = nullptr);
  ~BLXCellRestructuringMappingParameters() override;

  const GUID& GetVersionId() const override;
  static const GUID& ComponentId();
  static constexpr short HeadVersion = 5;

  bool IgnoreCellRestructuringEnabledSwitch() const { return ignoreCellRestructuringEnabledSwitch_; }
  bool UseNoRestructuringInsteadOfBezierSingleCells() const { return useNoRestructuringInsteadOfBezierSingleCells_; }
  bool ShouldObjDepAbsorptionInheritTargetQualifier() const { return objDepAbsorptionInheritTargetQualifier_; }
  bool UseSpecializedInsteadOfGenericOperator() const { return useSpecializedInsteadOfGenericOperator_; }
  bool UseSpecializedAndGenericOperator() const { return useSpecializedAndGenericOperator_; }
  bool AllowClosedTopologyForCellReduction() const { return allowClosedTopologyForCellReduction_; }
  bool IsAutomaticOrderIncreaseForC2Enabled() const { return automaticOrderIncreaseForC2_; }
  bool IsDecreaseInnerMultiplicitiesForC2Enabled() const { return decreaseInnerMultiplicitiesForC2_; }
  bool IsApplyBugfixForPartialWireReductionEnabled() const { return applyBugfixForPartialWireReduction_; }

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
  bool ignoreCellRestructuringEnabledSwitch_;
  bool useNoRestructuringInsteadOfBezierSingleCells_;
  bool objDepAbsorptionInheritTargetQualifier_;
  bool useSpecializedInsteadOfGenericOperator_;
  bool useSpecializedAndGenericOperator_;
  bool allowClosedTopologyForCellReduction_;
  bool automaticOrderIncreaseForC2_;
  bool decreaseInnerMultiplicitiesForC2_;
  bool applyBugfixForPartialWireReduction_;
};
