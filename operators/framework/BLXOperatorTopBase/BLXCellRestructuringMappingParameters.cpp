// Cell-restructuring mapping component (type 3): per-version switches and the
// mapping onto an operator's cell-restructuring parameters.
#include "BLXCellRestructuringMappingParameters.h"

#include "BLXOperatorComponentIdentifiers.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "src/BLXTopBaseSupport.h"

namespace {
const char* const kSource = "BLXCellRestructuringMappingParameters";

// Switches of each known version; the first five switches of the component
// are not versioned.
struct VersionRow {
  bool closedTopology;
  bool modelResolution;
  bool avoidSurfacecurveDiscontinuities;
  bool propagateShellNormal;
  bool cleanDegeneratedEdges;
  bool setDegeneratedEdgeTolerance;
  double degeneratedEdgeTolerance;
  bool recomputeTopologicalTolerances;
  bool orderIncreaseC2;
  bool decreaseMultiplicitiesC2;
  bool partialWireFix;
};

constexpr VersionRow kVersions[] = {
    /* 0 */ {false, true, false, false, false, false, 1e-8, true, false, false, false},
    /* 1 */ {true, false, true, true, true, true, 1e-8, true, false, false, false},
    /* 2 */ {true, false, true, true, true, false, 1e-8, true, false, false, false},
    /* 3 */ {true, false, true, true, true, true, 0.001, true, false, false, false},
    /* 4 */ {true, true, true, true, true, true, 0.001, false, false, false, false},
    /* 5 */ {true, true, true, true, true, true, 0.001, false, true, true, true},
};
static_assert(sizeof(kVersions) / sizeof(kVersions[0]) == BLXCellRestructuringMappingParameters::HeadVersion + 1);
}  // namespace

BLXCellRestructuringMappingParameters::BLXCellRestructuringMappingParameters(
    BLXOperatorComponentParametersLocalization* localization)
    : BLXOperatorComponentParameters(localization),
      _ignoreCellRestructuringEnabledSwitch(false),
      _useNoRestructuringInsteadOfBezierSingleCells(false),
      _objDepAbsorptionInheritTargetQualifier(true),
      _useSpecializedInsteadOfGenericOperator(false),
      _useSpecializedAndGenericOperator(false),
      _allowClosedTopologyForCellReduction(true),
      _setModelResolution(false),
      _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly(false),
      _propagateShellNormalFlag(false),
      _cleanDegeneratedEdges(false),
      _setDegeneratedEdgeTolerance(false),
      _recomputationOfTopologicalTolerances(false),
      _automaticOrderIncreaseForC2(false),
      _decreaseInnerMultiplicitiesForC2(false),
      _applyBugfixForPartialWireReduction(false),
      _degeneratedEdgeTolerance(1e-8) {}

BLXCellRestructuringMappingParameters::~BLXCellRestructuringMappingParameters() = default;

const GUID& BLXCellRestructuringMappingParameters::ComponentId() {
  return GUID_BLXCellRestructuringMappingParameters;
}

const GUID& BLXCellRestructuringMappingParameters::GetVersionId() const {
  return ComponentId();
}

HRESULT BLXCellRestructuringMappingParameters::AdaptParametersToCurrentVersion(
    const BLXOperatorComponentParameters* ownParameters) {
  const VersionRow* row = BLXTopBase::VersionTableRow(kVersions, GetVersion(), kSource, 197);
  if (!row) return E_FAIL;
  _allowClosedTopologyForCellReduction = row->closedTopology;
  _setModelResolution = row->modelResolution;
  _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly = row->avoidSurfacecurveDiscontinuities;
  _propagateShellNormalFlag = row->propagateShellNormal;
  _cleanDegeneratedEdges = row->cleanDegeneratedEdges;
  _setDegeneratedEdgeTolerance = row->setDegeneratedEdgeTolerance;
  _degeneratedEdgeTolerance = row->degeneratedEdgeTolerance;
  _recomputationOfTopologicalTolerances = row->recomputeTopologicalTolerances;
  _automaticOrderIncreaseForC2 = row->orderIncreaseC2;
  _decreaseInnerMultiplicitiesForC2 = row->decreaseMultiplicitiesC2;
  _applyBugfixForPartialWireReduction = row->partialWireFix;
  return BLXTopBase::Localize<BLXCellRestructuringMappingParametersLocalization>(this, Localization(), ownParameters,
                                                                                 kSource, 217);
}

bool BLXCellRestructuringMappingParameters::IsSetDegeneratedEdgeToleranceEnabled(double& tolerance) const {
  if (_setDegeneratedEdgeTolerance) tolerance = _degeneratedEdgeTolerance;
  return _setDegeneratedEdgeTolerance;
}

void BLXCellRestructuringMappingParameters::MapToCellRestructuringParameters(
    BLXCellRestructuringParameters& target) const {
  if (_ignoreCellRestructuringEnabledSwitch) target.SetCellRestructuringEnabled(true);
  if (_useSpecializedInsteadOfGenericOperator)
    target.SetSpecializedInsteadOfGenericOperator(true);
  else if (_useSpecializedAndGenericOperator)
    target.SetSpecializedAndGenericOperatorUsage(true);
  if (_useNoRestructuringInsteadOfBezierSingleCells) target.SetBezierSingleCellsHandledBySpecializedOperator(true);
  if (!_objDepAbsorptionInheritTargetQualifier) target.SetAbsorptionInheritTargetQualifier(false);

  target.SetAllowClosedTopologyForCellReduction(_allowClosedTopologyForCellReduction);
  if (_avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly)
    target.EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  else
    target.DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  if (_setModelResolution)
    target.EnableSetModelResolution();
  else
    target.DisableSetModelResolution();
  target.SetPropagateShellNormalFlag(_propagateShellNormalFlag);
  if (_cleanDegeneratedEdges)
    target.EnableCleanDegeneratedEdges();
  else
    target.DisableCleanDegeneratedEdges();
  if (_setDegeneratedEdgeTolerance)
    target.EnableSetDegeneratedEdgeTolerance(_degeneratedEdgeTolerance);
  else
    target.DisableSetDegeneratedEdgeTolerance();
  if (_recomputationOfTopologicalTolerances)
    target.EnableRecomputationOfTopologicalTolerances();
  else
    target.DisableRecomputationOfTopologicalTolerances();
  target.SetAutomaticOrderIncreaseForC2(_automaticOrderIncreaseForC2);
  target.SetDecreaseInnerMultiplicitiesForC2(_decreaseInnerMultiplicitiesForC2);
  target.SetApplyBugfixForPartialWireReduction(_applyBugfixForPartialWireReduction);
}

// Switches. Each one marks the component changed.
#define BLX_SWITCH(Name, Member, Value) BLX_TOPBASE_SWITCH(BLXCellRestructuringMappingParameters, Name, Member, Value)

BLX_SWITCH(EnableIgnoringCellRestructuringEnabledSwitch, _ignoreCellRestructuringEnabledSwitch, true)
BLX_SWITCH(DisableIgnoringCellRestructuringEnabledSwitch, _ignoreCellRestructuringEnabledSwitch, false)
BLX_SWITCH(EnableUsageOfBezierSingleCellMode, _useNoRestructuringInsteadOfBezierSingleCells, false)
BLX_SWITCH(DisableUsageOfBezierSingleCellMode, _useNoRestructuringInsteadOfBezierSingleCells, true)
BLX_SWITCH(EnableInheritanceOfTargetQualifiersForAbsorption, _objDepAbsorptionInheritTargetQualifier, true)
BLX_SWITCH(DisableInheritanceOfTargetQualifiersForAbsorption, _objDepAbsorptionInheritTargetQualifier, false)
BLX_SWITCH(DisableUsageOfSpecializedInsteadOfGenericOperator, _useSpecializedInsteadOfGenericOperator, false)
BLX_SWITCH(DisableUsageOfSpecializedAndGenericOperator, _useSpecializedAndGenericOperator, false)
BLX_SWITCH(EnableClosedTopologyForCellReduction, _allowClosedTopologyForCellReduction, true)
BLX_SWITCH(DisableClosedTopologyForCellReduction, _allowClosedTopologyForCellReduction, false)
BLX_SWITCH(EnableSetModelResolution, _setModelResolution, true)
BLX_SWITCH(DisableSetModelResolution, _setModelResolution, false)
BLX_SWITCH(EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly,
           _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly, true)
BLX_SWITCH(DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly,
           _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly, false)
BLX_SWITCH(EnablePropagateShellNormalFlag, _propagateShellNormalFlag, true)
BLX_SWITCH(DisablePropagateShellNormalFlag, _propagateShellNormalFlag, false)
BLX_SWITCH(EnableCleanDegeneratedEdges, _cleanDegeneratedEdges, true)
BLX_SWITCH(DisableCleanDegeneratedEdges, _cleanDegeneratedEdges, false)
BLX_SWITCH(EnableSetDegeneratedEdgeTolerance, _setDegeneratedEdgeTolerance, true)
BLX_SWITCH(DisableSetDegeneratedEdgeTolerance, _setDegeneratedEdgeTolerance, false)
BLX_SWITCH(EnableRecomputationOfTopologicalTolerances, _recomputationOfTopologicalTolerances, true)
BLX_SWITCH(DisableRecomputationOfTopologicalTolerances, _recomputationOfTopologicalTolerances, false)
BLX_SWITCH(EnableAutomaticOrderIncreaseForC2, _automaticOrderIncreaseForC2, true)
BLX_SWITCH(DisableAutomaticOrderIncreaseForC2, _automaticOrderIncreaseForC2, false)
BLX_SWITCH(EnableDecreaseInnerMultiplicitiesForC2, _decreaseInnerMultiplicitiesForC2, true)
BLX_SWITCH(DisableDecreaseInnerMultiplicitiesForC2, _decreaseInnerMultiplicitiesForC2, false)
BLX_SWITCH(EnableApplyBugfixForPartialWireReduction, _applyBugfixForPartialWireReduction, true)
BLX_SWITCH(DisableApplyBugfixForPartialWireReduction, _applyBugfixForPartialWireReduction, false)

#undef BLX_SWITCH

void BLXCellRestructuringMappingParameters::EnableUsageOfSpecializedInsteadOfGenericOperator() {
  _useSpecializedInsteadOfGenericOperator = true;
  _useSpecializedAndGenericOperator = false;
  ParameterHasBeenChanged();
}

void BLXCellRestructuringMappingParameters::EnableUsageOfSpecializedAndGenericOperator() {
  _useSpecializedAndGenericOperator = true;
  _useSpecializedInsteadOfGenericOperator = false;
  ParameterHasBeenChanged();
}
