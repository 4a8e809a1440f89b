// BLXCellRestructuringParameters: defaults and the operator-usage and
// degenerated-edge-tolerance rules.
#include "BLXCellRestructuringParameters.h"

#include <numbers>

// Sets the defaults of the cell restructuring settings and keeps the few rules that link one field
// to another. The two operator-usage setters write the same field, so the last call decides. The
// default angular correction, pi / 360, is about 0.00873 radians or 0.5 degrees.
BLXCellRestructuringParameters::BLXCellRestructuringParameters()
    : restructuringType_(1),
      reductionDeviationTolerance_(0.001),
      reductionAngularCorrection_(std::numbers::pi / 360.0),
      useReductionMaxDeviation_(false),
      useAngularCorrection_(false),
      cellRestructuringEnabled_(true),
      operatorUsage_(GenericOperatorOnly),
      bezierSingleCellsHandledBySpecializedOperator_(false),
      absorptionInheritTargetQualifier_(true),
      allowClosedTopologyForCellReduction_(true),
      setModelResolution_(false),
      avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_(false),
      propagateShellNormalFlag_(false),
      cleanDegeneratedEdges_(true),
      setDegeneratedEdgeTolerance_(true),
      recomputationOfTopologicalTolerances_(false),
      automaticOrderIncreaseForC2_(false),
      decreaseInnerMultiplicitiesForC2_(false),
      applyBugfixForPartialWireReduction_(false),
      degeneratedEdgeTolerance_(1e-8) {}

BLXCellRestructuringParameters::~BLXCellRestructuringParameters() = default;

// Passing false resets the usage alone; the Bezier flag keeps its value, so true followed by false
// leaves it set.
void BLXCellRestructuringParameters::SetSpecializedInsteadOfGenericOperator(bool value) {
  if (value) {
    operatorUsage_ = SpecializedInsteadOfGeneric;
    bezierSingleCellsHandledBySpecializedOperator_ = true;
  } else {
    operatorUsage_ = GenericOperatorOnly;
  }
}

// Passing false also cancels a mode chosen through SetSpecializedInsteadOfGenericOperator.
void BLXCellRestructuringParameters::SetSpecializedAndGenericOperatorUsage(bool value) {
  operatorUsage_ = value ? SpecializedAndGeneric : GenericOperatorOnly;
}

void BLXCellRestructuringParameters::EnableSetDegeneratedEdgeTolerance(double tolerance) {
  degeneratedEdgeTolerance_ = tolerance;
  setDegeneratedEdgeTolerance_ = true;
}

// Writes tolerance only when enabled, giving 1e-8 by default; otherwise the caller's variable
// keeps its value.
bool BLXCellRestructuringParameters::IsSetDegeneratedEdgeToleranceEnabled(double& tolerance) const {
  if (setDegeneratedEdgeTolerance_) tolerance = degeneratedEdgeTolerance_;
  return setDegeneratedEdgeTolerance_;
}
