// Data mapping component (type 1): per-version switches of the mapping between
// host data and kernel data.
#include "BLXDataMappingParameters.h"

#include "BLXOperatorComponentIdentifiers.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "src/BLXTopBaseSupport.h"

namespace {
// Turns the version stored for this component into the switches that steer data mapping. The base
// class calls AdaptParametersToCurrentVersion during registration; it picks a row of
// kDataMappingVersions, copies it into own and inherited members, sets three values that are equal
// in all versions, and ends with Localize. The setters change single members afterwards and drop
// the registered state, and registering again overwrites what they did to a versioned switch.
const char* const kDataMappingSource = "BLXDataMappingParameters";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtDataMappingUnknownVersion = 271;
constexpr int kAtDataMappingForeignLocalization = 289;

// Filled by position from the table below. The column order is not that of the members, and the
// tolerance comes last, so check each column against this list when adding a row.
struct DataMappingVersionRow {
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

// Indexed by version number; existing rows must stay as they are so that stored models keep their
// behaviour. For example, version 4 only turns setDegeneratedEdgeTolerance off, version 5 only
// adds objectDependencySplit, and version 6 turns the tolerance on again and raises it from 1e-8
// to 0.001.
constexpr DataMappingVersionRow kDataMappingVersions[] = {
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
// Nine rows for versions 0 to 8: the table and HeadVersion can only grow together.
static_assert(sizeof(kDataMappingVersions) / sizeof(kDataMappingVersions[0]) ==
              BLXDataMappingParameters::HeadVersion + 1);
}  // namespace

// Valid only until registration, apart from mappingAdjustments_. Some values then change for
// certain or by version: extrapolationCutOff_ goes from false to true, and
// objectDependencyConsiderSplitModificational_ becomes false for versions 0 to 4.
BLXDataMappingParameters::BLXDataMappingParameters(BLXOperatorComponentParametersLocalization* localization)
    : BLXTopologyMappingParameters(localization),
      extrapolationCutOff_(false),
      reparametrization_(false),
      mappingAdjustments_(true),
      fixShellBeforeQrtImport_(false),
      map3DCurveToSplineCurve_(false),
      objectDependencyConsiderSplitModificational_(true),
      restrictUsExtensionAndIncreaseIsotol_(false),
      keepIsoLinesOneSegment_(false) {}

BLXDataMappingParameters::~BLXDataMappingParameters() = default;

const GUID& BLXDataMappingParameters::ComponentId() {
  return GUID_BLXDataMappingParameters;
}

const GUID& BLXDataMappingParameters::GetVersionId() const {
  return ComponentId();
}

HRESULT BLXDataMappingParameters::AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) {
  const DataMappingVersionRow* row =
      BLXTopBase::VersionTableRow(kDataMappingVersions, GetVersion(), kDataMappingSource, kAtDataMappingUnknownVersion);
  // Nothing has been assigned yet, so an unknown version leaves all switches as they were.
  if (!row) return E_FAIL;
  // Mapping adjustments are not versioned; these three are the same in every version.
  extrapolationCutOff_ = true;
  // Assigned even though the constructor sets the same values, because a setter may have changed
  // them since; each registration brings them back to false.
  fixShellBeforeQrtImport_ = false;
  map3DCurveToSplineCurve_ = false;

  reparametrization_ = row->reparametrization;
  setModelResolution_ = row->modelResolution;
  avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_ = row->avoidSurfacecurveDiscontinuities;
  cleanDegeneratedEdges_ = row->cleanDegeneratedEdges;
  setDegeneratedEdgeTolerance_ = row->setDegeneratedEdgeTolerance;
  recomputationOfTopologicalTolerances_ = row->recomputeTopologicalTolerances;
  propagateShellNormalFlag_ = row->propagateShellNormal;
  objectDependencyConsiderSplitModificational_ = row->objectDependencySplit;
  restrictUsExtensionAndIncreaseIsotol_ = row->restrictUsExtension;
  keepIsoLinesOneSegment_ = row->keepIsoLinesOneSegment;
  // Copied for each version, also for 4 and 5, where setDegeneratedEdgeTolerance is false. The
  // number alone therefore does not tell whether the tolerance is to be used.
  degeneratedEdgeTolerance_ = row->degeneratedEdgeTolerance;
  // Runs after the row has been copied, so the localization works on the values of the version. If
  // it fails, the switches already hold the new row although the registration reports a failure.
  return BLXTopBase::Localize<BLXDataMappingParametersLocalization>(
      this, Localization(), ownParameters, kDataMappingSource, kAtDataMappingForeignLocalization);
}

// Switches. Each one marks the component changed.
#define BLX_SWITCH(Name, Member, Value) BLX_TOPBASE_SWITCH(BLXDataMappingParameters, Name, Member, Value)

// Each pair writes one member and has no effect on the others. Apart from mappingAdjustments_, a
// value set here lasts only until the next registration, which assigns these members again.
BLX_SWITCH(EnableExtrapolationCutOff, extrapolationCutOff_, true)
BLX_SWITCH(DisableExtrapolationCutOff, extrapolationCutOff_, false)
BLX_SWITCH(EnableReparametrization, reparametrization_, true)
BLX_SWITCH(DisableReparametrization, reparametrization_, false)
BLX_SWITCH(EnableMappingAdjustments, mappingAdjustments_, true)
BLX_SWITCH(DisableMappingAdjustments, mappingAdjustments_, false)
BLX_SWITCH(EnableFixShellBeforeQrtImport, fixShellBeforeQrtImport_, true)
BLX_SWITCH(DisableFixShellBeforeQrtImport, fixShellBeforeQrtImport_, false)
BLX_SWITCH(EnableMap3DCurveToSplineCurve, map3DCurveToSplineCurve_, true)
BLX_SWITCH(DisableMap3DCurveToSplineCurve, map3DCurveToSplineCurve_, false)
BLX_SWITCH(EnableObjectDependencyConsiderSplitModificational, objectDependencyConsiderSplitModificational_, true)
BLX_SWITCH(DisableObjectDependencyConsiderSplitModificational, objectDependencyConsiderSplitModificational_, false)
BLX_SWITCH(EnableRestrictUsExtensionAndIncreaseIsotol, restrictUsExtensionAndIncreaseIsotol_, true)
BLX_SWITCH(DisableRestrictUsExtensionAndIncreaseIsotol, restrictUsExtensionAndIncreaseIsotol_, false)
BLX_SWITCH(EnableTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbs, keepIsoLinesOneSegment_, true)
BLX_SWITCH(DisableTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbs, keepIsoLinesOneSegment_, false)

#undef BLX_SWITCH
