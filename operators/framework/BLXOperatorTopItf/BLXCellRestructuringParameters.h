// BLXCellRestructuringParameters: how an operator restructures (reduces,
// merges) the cells of its result body.
#pragma once

#include "BLXOperatorTopItfExport.h"

// Holds the settings for restructuring result cells and runs no restructuring itself. Most
// settings are independent fields whose inline accessors neither check values nor touch other
// fields. Two groups are coupled and are therefore handled out of line: the operator usage, where
// one stored number answers two yes/no questions and one setter also affects the Bezier flag, and
// the degenerated-edge tolerance, where a flag decides whether the stored number is handed out.
// The object owns no outside resource, so a copy is a complete, separate set of settings.
class BLX_OPERATOR_TOP_ITF_API BLXCellRestructuringParameters {
 public:
  // Handed on to the kernel's restructuring unchanged; only the default is fixed.
  using RestructuringType = int;

  // Which restructuring operator runs.
  enum OperatorUsage : int { GenericOperatorOnly = 0, SpecializedInsteadOfGeneric = 1, SpecializedAndGeneric = 2 };

  // The fields carry no initializers of their own, so this constructor has to give each one its
  // default; a field added below needs a line there too, or it starts indeterminate.
  BLXCellRestructuringParameters();
  // Memberwise copying is enough because every field is a plain number or flag. It also copies a
  // degenerated-edge tolerance whose flag is off.
  BLXCellRestructuringParameters(const BLXCellRestructuringParameters&) = default;
  BLXCellRestructuringParameters& operator=(const BLXCellRestructuringParameters&) = default;
  virtual ~BLXCellRestructuringParameters();

  RestructuringType GetRestructuringType() const { return restructuringType_; }
  void SetRestructuringType(RestructuringType value) { restructuringType_ = value; }
  // Storing either number here does not switch on the use flags that follow; a caller sets number
  // and flag separately, unlike the degenerated-edge tolerance further down.
  double GetReductionDeviationTolerance() const { return reductionDeviationTolerance_; }
  void SetReductionDeviationTolerance(double value) { reductionDeviationTolerance_ = value; }
  double GetReductionAngularCorrection() const { return reductionAngularCorrection_; }
  void SetReductionAngularCorrection(double value) { reductionAngularCorrection_ = value; }
  bool GetUseReductionMaxDeviation() const { return useReductionMaxDeviation_; }
  void SetUseReductionMaxDeviation(bool value) { useReductionMaxDeviation_ = value; }
  bool GetUseAngularCorrection() const { return useAngularCorrection_; }
  void SetUseAngularCorrection(bool value) { useAngularCorrection_ = value; }
  bool GetCellRestructuringEnabled() const { return cellRestructuringEnabled_; }
  void SetCellRestructuringEnabled(bool value) { cellRestructuringEnabled_ = value; }

  // Operator usage. Choosing the specialised operator instead of the generic
  // one also hands Bezier single cells to it; turning that off keeps the
  // Bezier flag.
  bool UseSpecializedInsteadOfGenericOperator() const { return operatorUsage_ == SpecializedInsteadOfGeneric; }
  // Writes the same field as the setter for the combined usage below, so the order of calls to the
  // two matters.
  void SetSpecializedInsteadOfGenericOperator(bool value);
  bool UseSpecializedAndGenericOperator() const { return operatorUsage_ == SpecializedAndGeneric; }
  // Both usage queries compare one field, so they can never be true together: with 2 stored this
  // mode's query is true and the other false, and with 0 both are false.
  void SetSpecializedAndGenericOperatorUsage(bool value);

  bool IsBezierSingleCellsHandledBySpecializedOperator() const {
    return bezierSingleCellsHandledBySpecializedOperator_;
  }
  // Can be called on its own, whatever the operator usage is. To keep false together with the
  // specialised-instead-of-generic mode, call it after choosing that mode, since choosing it sets
  // this flag.
  void SetBezierSingleCellsHandledBySpecializedOperator(bool value) {
    bezierSingleCellsHandledBySpecializedOperator_ = value;
  }
  bool ShouldAnAbsorptionEntryInheritTargetQualifier() const { return absorptionInheritTargetQualifier_; }
  void SetAbsorptionInheritTargetQualifier(bool value) { absorptionInheritTargetQualifier_ = value; }
  bool GetAllowClosedTopologyForCellReduction() const { return allowClosedTopologyForCellReduction_; }
  void SetAllowClosedTopologyForCellReduction(bool value) { allowClosedTopologyForCellReduction_ = value; }

  void EnableSetModelResolution() { setModelResolution_ = true; }
  void DisableSetModelResolution() { setModelResolution_ = false; }
  bool IsSetModelResolutionEnabled() const { return setModelResolution_; }

  void EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly() {
    avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_ = true;
  }
  void DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly() {
    avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_ = false;
  }
  bool IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled() const {
    return avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_;
  }

  bool GetPropagateShellNormalFlag() const { return propagateShellNormalFlag_; }
  void SetPropagateShellNormalFlag(bool value) { propagateShellNormalFlag_ = value; }

  // Separate from the degenerated-edge tolerance below: either can be enabled without the other.
  void EnableCleanDegeneratedEdges() { cleanDegeneratedEdges_ = true; }
  void DisableCleanDegeneratedEdges() { cleanDegeneratedEdges_ = false; }
  bool IsCleanDegeneratedEdgesEnabled() const { return cleanDegeneratedEdges_; }

  // Stores the tolerance and sets the flag; disabling keeps the tolerance.
  void EnableSetDegeneratedEdgeTolerance(double tolerance);
  void DisableSetDegeneratedEdgeTolerance() { setDegeneratedEdgeTolerance_ = false; }
  // Returns the flag; writes the tolerance only when the flag is set.
  bool IsSetDegeneratedEdgeToleranceEnabled(double& tolerance) const;

  void EnableRecomputationOfTopologicalTolerances() { recomputationOfTopologicalTolerances_ = true; }
  void DisableRecomputationOfTopologicalTolerances() { recomputationOfTopologicalTolerances_ = false; }
  bool IsRecomputationOfTopologicalTolerancesEnabled() const { return recomputationOfTopologicalTolerances_; }

  bool GetAutomaticOrderIncreaseForC2() const { return automaticOrderIncreaseForC2_; }
  void SetAutomaticOrderIncreaseForC2(bool value) { automaticOrderIncreaseForC2_ = value; }
  bool GetDecreaseInnerMultiplicitiesForC2() const { return decreaseInnerMultiplicitiesForC2_; }
  void SetDecreaseInnerMultiplicitiesForC2(bool value) { decreaseInnerMultiplicitiesForC2_ = value; }
  bool GetApplyBugfixForPartialWireReduction() const { return applyBugfixForPartialWireReduction_; }
  void SetApplyBugfixForPartialWireReduction(bool value) { applyBugfixForPartialWireReduction_ = value; }

 private:
  RestructuringType restructuringType_;
  double reductionDeviationTolerance_;
  double reductionAngularCorrection_;
  bool useReductionMaxDeviation_;
  bool useAngularCorrection_;
  bool cellRestructuringEnabled_;
  // Holds an OperatorUsage value but is declared as int, so the type does not restrict it to 0, 1
  // and 2; any other number would make both usage queries false.
  int operatorUsage_;
  bool bezierSingleCellsHandledBySpecializedOperator_;
  bool absorptionInheritTargetQualifier_;
  bool allowClosedTopologyForCellReduction_;
  bool setModelResolution_;
  bool avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_;
  bool propagateShellNormalFlag_;
  bool cleanDegeneratedEdges_;
  bool setDegeneratedEdgeTolerance_;
  bool recomputationOfTopologicalTolerances_;
  bool automaticOrderIncreaseForC2_;
  bool decreaseInnerMultiplicitiesForC2_;
  bool applyBugfixForPartialWireReduction_;
  // Meaningful only while setDegeneratedEdgeTolerance_ is true. After enabling with 0.01 and then
  // disabling, 0.01 stays here, but the query returns false and leaves the caller's variable
  // untouched, so callers must test the result before reading it.
  double degeneratedEdgeTolerance_;
};
