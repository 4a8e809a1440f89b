// BLXCellRestructuringParameters: how an operator restructures (reduces,
// merges) the cells of its result body.
#ifndef BLXCellRestructuringParameters_H
#define BLXCellRestructuringParameters_H

class BLXCellRestructuringParameters {
 public:
  // Handed on to the kernel's restructuring unchanged; only the default is fixed.
  using RestructuringType = int;

  // Which restructuring operator runs.
  enum OperatorUsage : int { GenericOperatorOnly = 0, SpecializedInsteadOfGeneric = 1, SpecializedAndGeneric = 2 };

  BLXCellRestructuringParameters();
  BLXCellRestructuringParameters(const BLXCellRestructuringParameters&) = default;
  BLXCellRestructuringParameters& operator=(const BLXCellRestructuringParameters&) = default;
  virtual ~BLXCellRestructuringParameters();

  RestructuringType GetRestructuringType() const { return _restructuringType; }
  void SetRestructuringType(RestructuringType value) { _restructuringType = value; }
  double GetReductionDeviationTolerance() const { return _reductionDeviationTolerance; }
  void SetReductionDeviationTolerance(double value) { _reductionDeviationTolerance = value; }
  double GetReductionAngularCorrection() const { return _reductionAngularCorrection; }
  void SetReductionAngularCorrection(double value) { _reductionAngularCorrection = value; }
  bool GetUseReductionMaxDeviation() const { return _useReductionMaxDeviation; }
  void SetUseReductionMaxDeviation(bool value) { _useReductionMaxDeviation = value; }
  bool GetUseAngularCorrection() const { return _useAngularCorrection; }
  void SetUseAngularCorrection(bool value) { _useAngularCorrection = value; }
  bool GetCellRestructuringEnabled() const { return _cellRestructuringEnabled; }
  void SetCellRestructuringEnabled(bool value) { _cellRestructuringEnabled = value; }

  // Operator usage. Choosing the specialised operator instead of the generic
  // one also hands Bezier single cells to it; turning that off keeps the
  // Bezier flag.
  bool UseSpecializedInsteadOfGenericOperator() const { return _operatorUsage == SpecializedInsteadOfGeneric; }
  void SetSpecializedInsteadOfGenericOperator(bool value);
  bool UseSpecializedAndGenericOperator() const { return _operatorUsage == SpecializedAndGeneric; }
  void SetSpecializedAndGenericOperatorUsage(bool value);

  bool IsBezierSingleCellsHandledBySpecializedOperator() const {
    return _bezierSingleCellsHandledBySpecializedOperator;
  }
  void SetBezierSingleCellsHandledBySpecializedOperator(bool value) {
    _bezierSingleCellsHandledBySpecializedOperator = value;
  }
  bool ShouldAnAbsorptionEntryInheritTargetQualifier() const { return _absorptionInheritTargetQualifier; }
  void SetAbsorptionInheritTargetQualifier(bool value) { _absorptionInheritTargetQualifier = value; }
  bool GetAllowClosedTopologyForCellReduction() const { return _allowClosedTopologyForCellReduction; }
  void SetAllowClosedTopologyForCellReduction(bool value) { _allowClosedTopologyForCellReduction = value; }

  void EnableSetModelResolution() { _setModelResolution = true; }
  void DisableSetModelResolution() { _setModelResolution = false; }
  bool IsSetModelResolutionEnabled() const { return _setModelResolution; }

  void EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly() {
    _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly = true;
  }
  void DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly() {
    _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly = false;
  }
  bool IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled() const {
    return _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly;
  }

  bool GetPropagateShellNormalFlag() const { return _propagateShellNormalFlag; }
  void SetPropagateShellNormalFlag(bool value) { _propagateShellNormalFlag = value; }

  void EnableCleanDegeneratedEdges() { _cleanDegeneratedEdges = true; }
  void DisableCleanDegeneratedEdges() { _cleanDegeneratedEdges = false; }
  bool IsCleanDegeneratedEdgesEnabled() const { return _cleanDegeneratedEdges; }

  // Stores the tolerance and sets the flag; disabling keeps the tolerance.
  void EnableSetDegeneratedEdgeTolerance(double tolerance);
  void DisableSetDegeneratedEdgeTolerance() { _setDegeneratedEdgeTolerance = false; }
  // Returns the flag; writes the tolerance only when the flag is set.
  bool IsSetDegeneratedEdgeToleranceEnabled(double& tolerance) const;

  void EnableRecomputationOfTopologicalTolerances() { _recomputationOfTopologicalTolerances = true; }
  void DisableRecomputationOfTopologicalTolerances() { _recomputationOfTopologicalTolerances = false; }
  bool IsRecomputationOfTopologicalTolerancesEnabled() const { return _recomputationOfTopologicalTolerances; }

  bool GetAutomaticOrderIncreaseForC2() const { return _automaticOrderIncreaseForC2; }
  void SetAutomaticOrderIncreaseForC2(bool value) { _automaticOrderIncreaseForC2 = value; }
  bool GetDecreaseInnerMultiplicitiesForC2() const { return _decreaseInnerMultiplicitiesForC2; }
  void SetDecreaseInnerMultiplicitiesForC2(bool value) { _decreaseInnerMultiplicitiesForC2 = value; }
  bool GetApplyBugfixForPartialWireReduction() const { return _applyBugfixForPartialWireReduction; }
  void SetApplyBugfixForPartialWireReduction(bool value) { _applyBugfixForPartialWireReduction = value; }

 private:
  RestructuringType _restructuringType;
  double _reductionDeviationTolerance;
  double _reductionAngularCorrection;
  bool _useReductionMaxDeviation;
  bool _useAngularCorrection;
  bool _cellRestructuringEnabled;
  int _operatorUsage;
  bool _bezierSingleCellsHandledBySpecializedOperator;
  bool _absorptionInheritTargetQualifier;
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
