// BLXDataMappingParameters: versioned parameter component of type 1. Holds the
// switches of one algorithm version that decide how an operator maps host data
// to the kernel and back; the operators read them directly.
#ifndef BLXDataMappingParameters_H
#define BLXDataMappingParameters_H

#include "BLXOperatorComponentParameters.h"

class BLXDataMappingParameters : public BLXOperatorComponentParameters {
 public:
  // Takes ownership of the localization.
  explicit BLXDataMappingParameters(BLXOperatorComponentParametersLocalization* localization = nullptr);
  ~BLXDataMappingParameters() override;

  const GUID& GetVersionId() const override;
  static const GUID& ComponentId();
  static constexpr short HeadVersion = 8;

  bool IsExtrapolationCutOffEnabled() const { return _extrapolationCutOff; }
  bool IsReparametrizationEnabled() const { return _reparametrization; }
  bool UseMappingAdjustments() const { return _mappingAdjustments; }
  bool IsSetModelResolutionEnabled() const { return _setModelResolution; }
  bool IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled() const {
    return _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly;
  }
  bool IsCleanDegeneratedEdgesEnabled() const { return _cleanDegeneratedEdges; }
  // Writes the tolerance only when enabled.
  bool IsSetDegeneratedEdgeToleranceEnabled(double& tolerance) const;
  bool IsRecomputationOfTopologicalTolerancesEnabled() const { return _recomputationOfTopologicalTolerances; }
  bool IsFixShellBeforeQrtImportEnabled() const { return _fixShellBeforeQrtImport; }
  bool IsPropagateShellNormalFlagEnabled() const { return _propagateShellNormalFlag; }
  bool IsMap3DCurveToSplineCurveEnabled() const { return _map3DCurveToSplineCurve; }
  bool IsObjectDependencyConsiderSplitModificational() const { return _objectDependencyConsiderSplitModificational; }
  bool IsRestrictUsExtensionAndIncreaseIsotolEnabled() const { return _restrictUsExtensionAndIncreaseIsotol; }
  bool IsTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbsEnabled() const { return _keepIsoLinesOneSegment; }

  // Switches; each clears the registered flag.
  void EnableExtrapolationCutOff();
  void DisableExtrapolationCutOff();
  void EnableReparametrization();
  void DisableReparametrization();
  void EnableMappingAdjustments();
  void DisableMappingAdjustments();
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
  void EnableFixShellBeforeQrtImport();
  void DisableFixShellBeforeQrtImport();
  void EnablePropagateShellNormalFlag();
  void DisablePropagateShellNormalFlag();
  void EnableMap3DCurveToSplineCurve();
  void DisableMap3DCurveToSplineCurve();
  void EnableObjectDependencyConsiderSplitModificational();
  void DisableObjectDependencyConsiderSplitModificational();
  void EnableRestrictUsExtensionAndIncreaseIsotol();
  void DisableRestrictUsExtensionAndIncreaseIsotol();
  void EnableTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbs();
  void DisableTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbs();

 protected:
  short GetHeadVersion() const override { return HeadVersion; }
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) override;

 private:
  bool _extrapolationCutOff;
  bool _reparametrization;
  bool _mappingAdjustments;
  bool _setModelResolution;
  bool _avoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly;
  bool _cleanDegeneratedEdges;
  bool _setDegeneratedEdgeTolerance;
  bool _recomputationOfTopologicalTolerances;
  bool _fixShellBeforeQrtImport;
  bool _propagateShellNormalFlag;
  bool _map3DCurveToSplineCurve;
  bool _objectDependencyConsiderSplitModificational;
  bool _restrictUsExtensionAndIncreaseIsotol;
  bool _keepIsoLinesOneSegment;
  double _degeneratedEdgeTolerance;
};

#endif
