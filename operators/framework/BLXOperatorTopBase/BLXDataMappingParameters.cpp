// Data mapping component (type 1): per-version switches of the mapping between
// host data and kernel data.
#include "BLXDataMappingParameters.h"

#include "BLXOperatorComponentIdentifiers.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "src/BLXTopBaseSupport.h"

namespace {
const char* const kSource = "BLXDataMappingParameters";

struct VersionRow {
  bool reparametrization;
  bool modelResolution;
  bool avoidSurfacecurveDiscontinuities;
  bool cleanDegeneratedEdges;
  bool setDegeneratedEdgeTolerance;
  bool recomputeTopologicalTolerances;
  bool propagateShellNormal;
  bool objectDependencySplit;
  bool restrictUsExtension;
  bool keepIsoLinesOneSegment;
  double degeneratedEdgeTolerance;
};

constexpr VersionRow kVersions[] = {
    /* 0 */ {false, true, false, false, true, true, false, false, false, false, 1e-8},
    /* 1 */ {true, true, false, false, true, true, false, false, false, false, 1e-8},
    /* 2 */ {true, true, false, true, true, true, false, false, false, false, 1e-8},
    /* 3 */ {true, false, true, true, true, true, true, false, false, false, 1e-8},
    /* 4 */ {true, false, true, true, false, true, true, false, false, false, 1e-8},
    /* 5 */ {true, false, true, true, false, true, true, true, false, false, 1e-8},
    /* 6 */ {true, false, true, true, true, true, true, true, false, false, 0.001},
    /* 7 */ {true, true, true, true, true, false, true, true, true, false, 0.001},
    /* 8 */ {true, true, true, true, true, false, true, true, true, true, 0.001},
};
static_assert(sizeof(kVersions) / sizeof(kVersions[0]) == BLXDataMappingParameters::HeadVersion + 1);
}  // namespace

BLXDataMappingParameters::BLXDataMappingParameters(BLXOperatorComponentParametersLocalization* localization)
    : BLXOperatorComponentParameters(localization),
      _extrapolationCutOff(false),
      _reparametrization(false),
      _mappingAdjustments(true),
      _setModelResolution(false),
      _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly(false),
      _cleanDegeneratedEdges(false),
      _setDegeneratedEdgeTolerance(false),
      _recomputationOfTopologicalTolerances(false),
      _fixShellBeforeQrtImport(false),
      _propagateShellNormalFlag(false),
      _map3DCurveToSplineCurve(false),
      _objectDependencyConsiderSplitModificational(true),
      _restrictUsExtensionAndIncreaseIsotol(false),
      _keepIsoLinesOneSegment(false),
      _degeneratedEdgeTolerance(1e-8) {}

BLXDataMappingParameters::~BLXDataMappingParameters() = default;

const GUID& BLXDataMappingParameters::ComponentId() {
  return GUID_BLXDataMappingParameters;
}

const GUID& BLXDataMappingParameters::GetVersionId() const {
  return ComponentId();
}

HRESULT BLXDataMappingParameters::AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) {
  const VersionRow* row = BLXTopBase::VersionTableRow(kVersions, GetVersion(), kSource, 271);
  if (!row) return E_FAIL;
  // Mapping adjustments are not versioned; these three are the same in every version.
  _extrapolationCutOff = true;
  _fixShellBeforeQrtImport = false;
  _map3DCurveToSplineCurve = false;

  _reparametrization = row->reparametrization;
  _setModelResolution = row->modelResolution;
  _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly = row->avoidSurfacecurveDiscontinuities;
  _cleanDegeneratedEdges = row->cleanDegeneratedEdges;
  _setDegeneratedEdgeTolerance = row->setDegeneratedEdgeTolerance;
  _recomputationOfTopologicalTolerances = row->recomputeTopologicalTolerances;
  _propagateShellNormalFlag = row->propagateShellNormal;
  _objectDependencyConsiderSplitModificational = row->objectDependencySplit;
  _restrictUsExtensionAndIncreaseIsotol = row->restrictUsExtension;
  _keepIsoLinesOneSegment = row->keepIsoLinesOneSegment;
  _degeneratedEdgeTolerance = row->degeneratedEdgeTolerance;
  return BLXTopBase::Localize<BLXDataMappingParametersLocalization>(this, Localization(), ownParameters, kSource, 289);
}

bool BLXDataMappingParameters::IsSetDegeneratedEdgeToleranceEnabled(double& tolerance) const {
  if (_setDegeneratedEdgeTolerance) tolerance = _degeneratedEdgeTolerance;
  return _setDegeneratedEdgeTolerance;
}

// Switches. Each one marks the component changed.
#define BLX_SWITCH(Name, Member, Value) BLX_TOPBASE_SWITCH(BLXDataMappingParameters, Name, Member, Value)

BLX_SWITCH(EnableExtrapolationCutOff, _extrapolationCutOff, true)
BLX_SWITCH(DisableExtrapolationCutOff, _extrapolationCutOff, false)
BLX_SWITCH(EnableReparametrization, _reparametrization, true)
BLX_SWITCH(DisableReparametrization, _reparametrization, false)
BLX_SWITCH(EnableMappingAdjustments, _mappingAdjustments, true)
BLX_SWITCH(DisableMappingAdjustments, _mappingAdjustments, false)
BLX_SWITCH(EnableSetModelResolution, _setModelResolution, true)
BLX_SWITCH(DisableSetModelResolution, _setModelResolution, false)
BLX_SWITCH(EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly,
           _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly, true)
BLX_SWITCH(DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly,
           _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly, false)
BLX_SWITCH(EnableCleanDegeneratedEdges, _cleanDegeneratedEdges, true)
BLX_SWITCH(DisableCleanDegeneratedEdges, _cleanDegeneratedEdges, false)
BLX_SWITCH(EnableSetDegeneratedEdgeTolerance, _setDegeneratedEdgeTolerance, true)
BLX_SWITCH(DisableSetDegeneratedEdgeTolerance, _setDegeneratedEdgeTolerance, false)
BLX_SWITCH(EnableRecomputationOfTopologicalTolerances, _recomputationOfTopologicalTolerances, true)
BLX_SWITCH(DisableRecomputationOfTopologicalTolerances, _recomputationOfTopologicalTolerances, false)
BLX_SWITCH(EnableFixShellBeforeQrtImport, _fixShellBeforeQrtImport, true)
BLX_SWITCH(DisableFixShellBeforeQrtImport, _fixShellBeforeQrtImport, false)
BLX_SWITCH(EnablePropagateShellNormalFlag, _propagateShellNormalFlag, true)
BLX_SWITCH(DisablePropagateShellNormalFlag, _propagateShellNormalFlag, false)
BLX_SWITCH(EnableMap3DCurveToSplineCurve, _map3DCurveToSplineCurve, true)
BLX_SWITCH(DisableMap3DCurveToSplineCurve, _map3DCurveToSplineCurve, false)
BLX_SWITCH(EnableObjectDependencyConsiderSplitModificational, _objectDependencyConsiderSplitModificational, true)
BLX_SWITCH(DisableObjectDependencyConsiderSplitModificational, _objectDependencyConsiderSplitModificational, false)
BLX_SWITCH(EnableRestrictUsExtensionAndIncreaseIsotol, _restrictUsExtensionAndIncreaseIsotol, true)
BLX_SWITCH(DisableRestrictUsExtensionAndIncreaseIsotol, _restrictUsExtensionAndIncreaseIsotol, false)
BLX_SWITCH(EnableTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbs, _keepIsoLinesOneSegment, true)
BLX_SWITCH(DisableTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbs, _keepIsoLinesOneSegment, false)

#undef BLX_SWITCH
