// Cell-restructuring mapping component (type 3): per-version switches and the
// mapping onto an operator's cell-restructuring parameters.
#include "BLXCellRestructuringMappingParameters.h"

#include "BLXOperatorComponentIdentifiers.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "src/BLXTopBaseSupport.h"

namespace {
// Turns the version stored for this component into cell-restructuring switches and writes those
// switches onto a caller's parameter object. Registration in the base class finds the version and
// calls AdaptParametersToCurrentVersion, which copies one row of kVersions into the members, some
// of them inherited, and then hands over to Localize. MapToCellRestructuringParameters only reads
// the members, so the component has to be registered first if the mapping is to follow the stored
// version. A setter used in between drops the registered state, and the next registration writes
// the versioned members from the table again.
const char* const kCellRestructuringMappingSource = "BLXCellRestructuringMappingParameters";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCellRestructuringUnknownVersion = 197;
constexpr int kAtCellRestructuringForeignLocalization = 217;

// Switches of each known version; the first five switches of the component
// are not versioned.
struct VersionRow {
  // The rows of kVersions fill these fields by position, and all but one are bool, so two swapped
  // columns would still compile. Keep this order and the columns of the table in step.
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

// The index is the version number, so append new rows and leave the existing ones alone: they
// reproduce the behaviour of stored models. For example, version 2 differs from 1 only by turning
// setDegeneratedEdgeTolerance off, version 3 turns it on again with 0.001 instead of 1e-8, and
// version 5 differs from 4 only in the last three switches.
constexpr VersionRow kVersions[] = {
    /* 0 */ {false, true, false, false, false, false, 1e-8, true, false, false, false},
    /* 1 */ {true, false, true, true, true, true, 1e-8, true, false, false, false},
    /* 2 */ {true, false, true, true, true, false, 1e-8, true, false, false, false},
    /* 3 */ {true, false, true, true, true, true, 0.001, true, false, false, false},
    /* 4 */ {true, true, true, true, true, true, 0.001, false, false, false, false},
    /* 5 */ {true, true, true, true, true, true, 0.001, false, true, true, true},
};
// Ties the table to the head version: six rows for versions 0 to 5. A new row without a raised
// HeadVersion, or the reverse, stops the build.
static_assert(sizeof(kVersions) / sizeof(kVersions[0]) == BLXCellRestructuringMappingParameters::HeadVersion + 1);
}  // namespace

// These values hold until the first registration. The first five stay as set here or by a setter
// when a version row is applied; the other four are overwritten by it.
BLXCellRestructuringMappingParameters::BLXCellRestructuringMappingParameters(
    BLXOperatorComponentParametersLocalization* localization)
    : BLXTopologyMappingParameters(localization),
      ignoreCellRestructuringEnabledSwitch_(false),
      useNoRestructuringInsteadOfBezierSingleCells_(false),
      objDepAbsorptionInheritTargetQualifier_(true),
      useSpecializedInsteadOfGenericOperator_(false),
      useSpecializedAndGenericOperator_(false),
      allowClosedTopologyForCellReduction_(true),
      automaticOrderIncreaseForC2_(false),
      decreaseInnerMultiplicitiesForC2_(false),
      applyBugfixForPartialWireReduction_(false) {}

BLXCellRestructuringMappingParameters::~BLXCellRestructuringMappingParameters() = default;

const GUID& BLXCellRestructuringMappingParameters::ComponentId() {
  return GUID_BLXCellRestructuringMappingParameters;
}

const GUID& BLXCellRestructuringMappingParameters::GetVersionId() const {
  return ComponentId();
}

// Replaces every versioned switch, including one changed by a setter since the last registration.
// Localize runs last, so it starts from the values of the version, and its result decides whether
// the base class marks the component registered.
HRESULT BLXCellRestructuringMappingParameters::AdaptParametersToCurrentVersion(
    const BLXOperatorComponentParameters* ownParameters) {
  const VersionRow* row = BLXTopBase::VersionTableRow(kVersions, GetVersion(), kCellRestructuringMappingSource,
                                                      kAtCellRestructuringUnknownVersion);
  // Leaves before the first assignment, so a version without a row keeps the previous switches and
  // skips the localization.
  if (!row) return E_FAIL;
  allowClosedTopologyForCellReduction_ = row->closedTopology;
  setModelResolution_ = row->modelResolution;
  avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_ = row->avoidSurfacecurveDiscontinuities;
  propagateShellNormalFlag_ = row->propagateShellNormal;
  cleanDegeneratedEdges_ = row->cleanDegeneratedEdges;
  setDegeneratedEdgeTolerance_ = row->setDegeneratedEdgeTolerance;
  degeneratedEdgeTolerance_ = row->degeneratedEdgeTolerance;
  recomputationOfTopologicalTolerances_ = row->recomputeTopologicalTolerances;
  automaticOrderIncreaseForC2_ = row->orderIncreaseC2;
  decreaseInnerMultiplicitiesForC2_ = row->decreaseMultiplicitiesC2;
  applyBugfixForPartialWireReduction_ = row->partialWireFix;
  return BLXTopBase::Localize<BLXCellRestructuringMappingParametersLocalization>(
      this, Localization(), ownParameters, kCellRestructuringMappingSource, kAtCellRestructuringForeignLocalization);
}

// Works in two parts. The unversioned switches up to the absorption qualifier write to the target
// only in one direction and otherwise leave the caller's value; the versioned ones after them
// overwrite the target whether they are on or off.
void BLXCellRestructuringMappingParameters::MapToCellRestructuringParameters(
    BLXCellRestructuringParameters& target) const {
  if (ignoreCellRestructuringEnabledSwitch_) target.SetCellRestructuringEnabled(true);
  // With both selections off, neither setter is called and the caller's choice of operator stays.
  if (useSpecializedInsteadOfGenericOperator_)
    target.SetSpecializedInsteadOfGenericOperator(true);
  else if (useSpecializedAndGenericOperator_)
    target.SetSpecializedAndGenericOperatorUsage(true);
  if (useNoRestructuringInsteadOfBezierSingleCells_) target.SetBezierSingleCellsHandledBySpecializedOperator(true);
  // Only the switched-off state is passed on: a caller who already has false here keeps it even
  // when this component's switch is true.
  if (!objDepAbsorptionInheritTargetQualifier_) target.SetAbsorptionInheritTargetQualifier(false);

  target.SetAllowClosedTopologyForCellReduction(allowClosedTopologyForCellReduction_);
  if (avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_)
    target.EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  else
    target.DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  if (setModelResolution_)
    target.EnableSetModelResolution();
  else
    target.DisableSetModelResolution();
  target.SetPropagateShellNormalFlag(propagateShellNormalFlag_);
  if (cleanDegeneratedEdges_)
    target.EnableCleanDegeneratedEdges();
  else
    target.DisableCleanDegeneratedEdges();
  // The tolerance reaches the target only with its switch on. Version 2 holds 1e-8 but has the
  // switch off, so the target gets the Disable call and no number.
  if (setDegeneratedEdgeTolerance_)
    target.EnableSetDegeneratedEdgeTolerance(degeneratedEdgeTolerance_);
  else
    target.DisableSetDegeneratedEdgeTolerance();
  if (recomputationOfTopologicalTolerances_)
    target.EnableRecomputationOfTopologicalTolerances();
  else
    target.DisableRecomputationOfTopologicalTolerances();
  target.SetAutomaticOrderIncreaseForC2(automaticOrderIncreaseForC2_);
  target.SetDecreaseInnerMultiplicitiesForC2(decreaseInnerMultiplicitiesForC2_);
  target.SetApplyBugfixForPartialWireReduction(applyBugfixForPartialWireReduction_);
}

// Switches. Each one marks the component changed.
#define BLX_SWITCH(Name, Member, Value) BLX_TOPBASE_SWITCH(BLXCellRestructuringMappingParameters, Name, Member, Value)

// The Bezier single-cell pair writes inverted values because its member stores the opposite
// meaning: enabling the mode sets it to false. The two operator selections have only their Disable
// halves here, since enabling one must also clear the other and the macro takes a single member.
BLX_SWITCH(EnableIgnoringCellRestructuringEnabledSwitch, ignoreCellRestructuringEnabledSwitch_, true)
BLX_SWITCH(DisableIgnoringCellRestructuringEnabledSwitch, ignoreCellRestructuringEnabledSwitch_, false)
BLX_SWITCH(EnableUsageOfBezierSingleCellMode, useNoRestructuringInsteadOfBezierSingleCells_, false)
BLX_SWITCH(DisableUsageOfBezierSingleCellMode, useNoRestructuringInsteadOfBezierSingleCells_, true)
BLX_SWITCH(EnableInheritanceOfTargetQualifiersForAbsorption, objDepAbsorptionInheritTargetQualifier_, true)
BLX_SWITCH(DisableInheritanceOfTargetQualifiersForAbsorption, objDepAbsorptionInheritTargetQualifier_, false)
BLX_SWITCH(DisableUsageOfSpecializedInsteadOfGenericOperator, useSpecializedInsteadOfGenericOperator_, false)
BLX_SWITCH(DisableUsageOfSpecializedAndGenericOperator, useSpecializedAndGenericOperator_, false)
BLX_SWITCH(EnableClosedTopologyForCellReduction, allowClosedTopologyForCellReduction_, true)
BLX_SWITCH(DisableClosedTopologyForCellReduction, allowClosedTopologyForCellReduction_, false)
BLX_SWITCH(EnableAutomaticOrderIncreaseForC2, automaticOrderIncreaseForC2_, true)
BLX_SWITCH(DisableAutomaticOrderIncreaseForC2, automaticOrderIncreaseForC2_, false)
BLX_SWITCH(EnableDecreaseInnerMultiplicitiesForC2, decreaseInnerMultiplicitiesForC2_, true)
BLX_SWITCH(DisableDecreaseInnerMultiplicitiesForC2, decreaseInnerMultiplicitiesForC2_, false)
BLX_SWITCH(EnableApplyBugfixForPartialWireReduction, applyBugfixForPartialWireReduction_, true)
BLX_SWITCH(DisableApplyBugfixForPartialWireReduction, applyBugfixForPartialWireReduction_, false)

#undef BLX_SWITCH

void BLXCellRestructuringMappingParameters::EnableUsageOfSpecializedInsteadOfGenericOperator() {
  useSpecializedInsteadOfGenericOperator_ = true;
  useSpecializedAndGenericOperator_ = false;
  ParameterHasBeenChanged();
}

void BLXCellRestructuringMappingParameters::EnableUsageOfSpecializedAndGenericOperator() {
  useSpecializedAndGenericOperator_ = true;
  // Needed for this selection to take effect: the mapping tests the other flag first and would
  // skip this one if both were true.
  useSpecializedInsteadOfGenericOperator_ = false;
  ParameterHasBeenChanged();
}
