// The topology switches shared by the data mapping and cell-restructuring
// mapping components.
#include "BLXTopologyMappingParameters.h"

#include "src/BLXTopBaseSupport.h"

// Stores the topology switches for the components derived from this class and gives them setters
// and one read that also hands out a number. The constructor only passes the localization on, so
// each switch keeps its in-class default, off, until a setter runs. A setter writes one flag and
// then reports the change to the base, even when the flag already had that value.
BLXTopologyMappingParameters::BLXTopologyMappingParameters(BLXOperatorComponentParametersLocalization* localization)
    : BLXOperatorComponentParameters(localization) {}

BLXTopologyMappingParameters::~BLXTopologyMappingParameters() = default;

bool BLXTopologyMappingParameters::IsSetDegeneratedEdgeToleranceEnabled(double& tolerance) const {
  // With the switch off the caller's variable keeps its old content, so the returned flag decides
  // whether the number may be used; with it on and the default unchanged, the variable becomes
  // 1e-8.
  if (setDegeneratedEdgeTolerance_) tolerance = degeneratedEdgeTolerance_;
  return setDegeneratedEdgeTolerance_;
}

// Switches. Each one marks the component changed.
#define BLX_SWITCH(Name, Member, Value) BLX_TOPBASE_SWITCH(BLXTopologyMappingParameters, Name, Member, Value)

// The pair for the degenerated-edge tolerance flips only the flag; the stored number stays as it
// is through disabling and enabling.
BLX_SWITCH(EnableSetModelResolution, setModelResolution_, true)
BLX_SWITCH(DisableSetModelResolution, setModelResolution_, false)
BLX_SWITCH(EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly,
           avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_, true)
BLX_SWITCH(DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly,
           avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_, false)
BLX_SWITCH(EnableCleanDegeneratedEdges, cleanDegeneratedEdges_, true)
BLX_SWITCH(DisableCleanDegeneratedEdges, cleanDegeneratedEdges_, false)
BLX_SWITCH(EnableSetDegeneratedEdgeTolerance, setDegeneratedEdgeTolerance_, true)
BLX_SWITCH(DisableSetDegeneratedEdgeTolerance, setDegeneratedEdgeTolerance_, false)
BLX_SWITCH(EnableRecomputationOfTopologicalTolerances, recomputationOfTopologicalTolerances_, true)
BLX_SWITCH(DisableRecomputationOfTopologicalTolerances, recomputationOfTopologicalTolerances_, false)
BLX_SWITCH(EnablePropagateShellNormalFlag, propagateShellNormalFlag_, true)
BLX_SWITCH(DisablePropagateShellNormalFlag, propagateShellNormalFlag_, false)

#undef BLX_SWITCH
