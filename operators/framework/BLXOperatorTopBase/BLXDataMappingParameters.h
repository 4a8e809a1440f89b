// BLXDataMappingParameters: versioned parameter component of type 1. Holds the
// switches of one algorithm version that decide how an operator maps host data
// to the kernel and back; the operators read them directly.
#pragma once

#include "BLXOperatorTopBaseExport.h"
#include "BLXTopologyMappingParameters.h"

// Offers read access to the data-mapping switches of one algorithm version and lets callers
// override them one by one. Registration, inherited from the base class, fills the members through
// AdaptParametersToCurrentVersion; before that the getters return the constructor's values. A
// setter called after registration changes its switch and clears the registered flag, while a
// further registration restores the versioned values.
class BLX_OPERATOR_TOP_BASE_API BLXDataMappingParameters : public BLXTopologyMappingParameters {
 public:
  // Takes ownership of the localization.
  explicit BLXDataMappingParameters(BLXOperatorComponentParametersLocalization* localization = nullptr);
  ~BLXDataMappingParameters() override;

  const GUID& GetVersionId() const override;
  static const GUID& ComponentId();
  // Highest version this software can replay; registration refuses a stored version above it.
  // Raise it together with a new row in the version table, whose size is checked against it.
  static constexpr short HeadVersion = 8;

  bool IsExtrapolationCutOffEnabled() const { return extrapolationCutOff_; }
  bool IsReparametrizationEnabled() const { return reparametrization_; }
  bool UseMappingAdjustments() const { return mappingAdjustments_; }
  bool IsFixShellBeforeQrtImportEnabled() const { return fixShellBeforeQrtImport_; }
  bool IsMap3DCurveToSplineCurveEnabled() const { return map3DCurveToSplineCurve_; }
  bool IsObjectDependencyConsiderSplitModificational() const { return objectDependencyConsiderSplitModificational_; }
  bool IsRestrictUsExtensionAndIncreaseIsotolEnabled() const { return restrictUsExtensionAndIncreaseIsotol_; }
  bool IsTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbsEnabled() const { return keepIsoLinesOneSegment_; }

  // Switches; each clears the registered flag.
  void EnableExtrapolationCutOff();
  void DisableExtrapolationCutOff();
  void EnableReparametrization();
  void DisableReparametrization();
  void EnableMappingAdjustments();
  void DisableMappingAdjustments();
  void EnableFixShellBeforeQrtImport();
  void DisableFixShellBeforeQrtImport();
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
  // Called by the base class once the stored version is known; a failure here keeps the component
  // from being marked registered.
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) override;

 private:
  bool extrapolationCutOff_;
  bool reparametrization_;
  // The one switch here that adapting to a version does not assign, so a caller's choice outlasts
  // that step.
  bool mappingAdjustments_;
  bool fixShellBeforeQrtImport_;
  bool map3DCurveToSplineCurve_;
  bool objectDependencyConsiderSplitModificational_;
  bool restrictUsExtensionAndIncreaseIsotol_;
  bool keepIsoLinesOneSegment_;
};
