// BLXCellRestructuringParameters: defaults and the operator-usage and
// degenerated-edge-tolerance rules.
#include "BLXCellRestructuringParameters.h"

#include <numbers>

BLXCellRestructuringParameters::BLXCellRestructuringParameters()
    : _restructuringType(1),
      _reductionDeviationTolerance(0.001),
      _reductionAngularCorrection(std::numbers::pi / 360.0),
      _useReductionMaxDeviation(false),
      _useAngularCorrection(false),
      _cellRestructuringEnabled(true),
      _operatorUsage(GenericOperatorOnly),
      _bezierSingleCellsHandledBySpecializedOperator(false),
      _absorptionInheritTargetQualifier(true),
      _allowClosedTopologyForCellReduction(true),
      _setModelResolution(false),
      _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly(false),
      _propagateShellNormalFlag(false),
      _cleanDegeneratedEdges(true),
      _setDegeneratedEdgeTolerance(true),
      _recomputationOfTopologicalTolerances(false),
      _automaticOrderIncreaseForC2(false),
      _decreaseInnerMultiplicitiesForC2(false),
      _applyBugfixForPartialWireReduction(false),
      _degeneratedEdgeTolerance(1e-8) {}

BLXCellRestructuringParameters::~BLXCellRestructuringParameters() = default;

void BLXCellRestructuringParameters::SetSpecializedInsteadOfGenericOperator(bool value) {
  if (value) {
    _operatorUsage = SpecializedInsteadOfGeneric;
    _bezierSingleCellsHandledBySpecializedOperator = true;
  } else {
    _operatorUsage = GenericOperatorOnly;
  }
}

void BLXCellRestructuringParameters::SetSpecializedAndGenericOperatorUsage(bool value) {
  _operatorUsage = value ? SpecializedAndGeneric : GenericOperatorOnly;
}

void BLXCellRestructuringParameters::EnableSetDegeneratedEdgeTolerance(double tolerance) {
  _degeneratedEdgeTolerance = tolerance;
  _setDegeneratedEdgeTolerance = true;
}

bool BLXCellRestructuringParameters::IsSetDegeneratedEdgeToleranceEnabled(double& tolerance) const {
  if (_setDegeneratedEdgeTolerance) tolerance = _degeneratedEdgeTolerance;
  return _setDegeneratedEdgeTolerance;
}
