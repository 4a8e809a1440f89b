// BLXTopologyMappingParameters: the topology switches that the data mapping
// and the cell-restructuring mapping components share (model resolution,
// surface-curve discontinuities, degenerated edges and their tolerance,
// topological tolerances, the shell normal flag), with their reads and
// their Enable/Disable pairs. Each component's version table sets them.
#pragma once

#include "BLXOperatorComponentParameters.h"
#include "BLXOperatorTopBaseExport.h"

class BLX_OPERATOR_TOP_BASE_API BLXTopologyMappingParameters : public BLXOperatorComponentParameters {
 public:
  ~BLXTopologyMappingParameters() override;

  bool IsSetModelResolutionEnabled() const { return setModelResolution_; }
  bool IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled() const {
    return avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_;
  }
  bool IsCleanDegeneratedEdgesEnabled() const { return cleanDegeneratedEdges_; }
  // Writes the tolerance only when enabled.
  bool IsSetDegeneratedEdgeToleranceEnabled(double& tolerance) const;
  bool IsRecomputationOfTopologicalTolerancesEnabled() const { return recomputationOfTopologicalTolerances_; }
  bool IsPropagateShellNormalFlagEnabled() const { return propagateShellNormalFlag_; }

  // Switches; each clears the registered flag.
  void EnableSetModelResolution();
  void DisableSetModelResolution();
  void EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  void DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly();
  void EnableCleanDegeneratedEdges();
  void DisableCleanDegeneratedEdges();
  void EnableSetDegeneratedEdgeTolerance();
  void DisableSetDegeneratedEdgeTolerance();
  void EnableRecomputationOfTopologicalTolerances();
  void DisableRecomputationOfTopologicalTolerances();
  void EnablePropagateShellNormalFlag();
  void DisablePropagateShellNormalFlag();

 protected:
  // Takes ownership of the localization. Every switch starts off, the
  // degenerated-edge tolerance at 1e-8.
  explicit BLXTopologyMappingParameters(BLXOperatorComponentParametersLocalization* localization);

  bool setModelResolution_ = false;
  bool avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly_ = false;
  bool cleanDegeneratedEdges_ = false;
  bool setDegeneratedEdgeTolerance_ = false;
  bool recomputationOfTopologicalTolerances_ = false;
  bool propagateShellNormalFlag_ = false;
  double degeneratedEdgeTolerance_ = 1e-8;
};
