// BLXApproximationMappingParameters: versioned parameter component of type 2.
// Holds the approximation values of one algorithm version and maps them onto
// the approximation parameters a caller gives an operator.
#pragma once

#include "BLXApproximationParameters.h"
#include "BLXOperatorComponentParameters.h"
#include "BLXOperatorTopBaseExport.h"
#include "BLXReparametrizationParameters.h"

// The component stands between a stored algorithm version and the approximation parameters that an
// operator works with. Registration leads to the adaptation, which fills the members for the
// stored version and then applies the localization given at construction. The mapping afterwards
// copies the members into a target, partly under the control of switches kept here and of one
// question asked of the target. Values set by hand therefore have to come after the adaptation and
// before the mapping.
class BLXApproximationMappingParametersLocalization;

class BLX_OPERATOR_TOP_BASE_API BLXApproximationMappingParameters : public BLXOperatorComponentParameters {
 public:
  // Sets the head-version values; takes ownership of the localization.
  explicit BLXApproximationMappingParameters(BLXOperatorComponentParametersLocalization* localization = nullptr);
  ~BLXApproximationMappingParameters() override;

  const GUID& GetVersionId() const override;
  // Static, so that the identifier is available without an instance.
  static const GUID& ComponentId();
  // Raising this number also needs a new case in AdaptParametersToCurrentVersion: that switch
  // names version 3 as the head, and a number it does not list ends in E_FAIL.
  static constexpr short HeadVersion = 3;

  // Every setter clears the registered flag, except SetReparametrizationParameters.
  BLXApproximationParameters::ApproximationMode GetApproximationMode() const { return approximationMode_; }
  void SetApproximationMode(BLXApproximationParameters::ApproximationMode value);
  BLXApproximationParameters::ModificationPreference GetModificationPreference() const {
    return modificationPreference_;
  }
  void SetModificationPreference(BLXApproximationParameters::ModificationPreference value);
  BLXApproximationParameters::RefineStrategy GetRefineStrategy() const { return refineStrategy_; }
  void SetRefineStrategy(BLXApproximationParameters::RefineStrategy value);
  BLXApproximationParameters::RemoveSegmentStrategy GetRemoveSegmentStrategy() const { return removeSegmentStrategy_; }
  // Version 0 uses strategy 0, versions 1 to 3 use 1, unless a localization sets another.
  void SetRemoveSegmentStrategy(BLXApproximationParameters::RemoveSegmentStrategy value);
  BLXApproximationParameters::DesiredContinuity GetDesiredContinuity() const { return desiredContinuity_; }
  void SetDesiredContinuity(BLXApproximationParameters::DesiredContinuity value);
  int GetNumberOfAdditionalMeasuringParameters() const { return numberOfAdditionalMeasuringParameters_; }
  void SetNumberOfAdditionalMeasuringParameters(int value);
  // These two store whether the argument equals 1.
  bool GetUseMultFromDesiredContinuityForInitialBspline() const {
    return useMultFromDesiredContinuityForInitialBspline_;
  }
  void SetUseMultFromDesiredContinuityForInitialBspline(int value);
  bool GetLimitPostMatchingToG0Deviation() const { return limitPostMatchingToG0Deviation_; }
  void SetLimitPostMatchingToG0Deviation(int value);
  bool GetSwapOrderUV() const { return swapOrderUV_; }
  // When true, the mapping exchanges the target's minimum and maximum orders of U and V. Mapping
  // twice onto the same target would exchange them back.
  void SetSwapOrderUV(bool value);
  bool GetForceEnableTolerance() const { return forceEnableTolerance_; }
  // True turns the target's tolerance on; false leaves it as the caller set it and does not turn
  // it off.
  void SetForceEnableTolerance(bool value);
  bool GetChangeTolerance() const { return changeTolerance_; }
  // Decides whether the value of SetTolerance replaces the caller's tolerance. It is independent
  // of SetForceEnableTolerance, which only concerns whether the tolerance is enabled.
  void SetChangeTolerance(bool value);
  double GetTolerance() const { return tolerance_; }
  void SetTolerance(double value);
  bool GetChangePrecision() const { return changePrecision_; }
  // Decides in the same way whether the value of SetPrecision replaces the caller's precision.
  void SetChangePrecision(bool value);
  double GetPrecision() const { return precision_; }
  void SetPrecision(double value);
  // A reference to the member itself, so a later adaptation or setter call changes what the caller
  // sees through it.
  const BLXReparametrizationParameters& GetReparametrizationParameters() const { return reparametrization_; }
  // Copies the values and keeps the registered flag.
  void SetReparametrizationParameters(const BLXReparametrizationParameters& value);
  BLXApproximationParameters::CellFusionType GetCellFusionType() const { return cellFusionType_; }
  void SetCellFusionType(BLXApproximationParameters::CellFusionType value);
  BLXApproximationParameters::BodyTypeOfFusedCells GetBodyTypeOfFusedCells() const { return bodyTypeOfFusedCells_; }
  void SetBodyTypeOfFusedCells(BLXApproximationParameters::BodyTypeOfFusedCells value);
  BLXApproximationParameters::TransitionQuality GetTransitionQuality() const { return transitionQuality_; }
  void SetTransitionQuality(BLXApproximationParameters::TransitionQuality value);
  double GetG0LengthTolerance() const { return g0LengthTolerance_; }
  void SetG0LengthTolerance(double value);
  double GetG1AngleTolerance() const { return g1AngleTolerance_; }
  // In radians; the head value corresponds to 0.25 degrees.
  void SetG1AngleTolerance(double value);
  double GetG2RelativeTolerance() const { return g2RelativeTolerance_; }
  void SetG2RelativeTolerance(double value);
  double GetG3AngleTolerance() const { return g3AngleTolerance_; }
  // In radians as well; the head value corresponds to 7.5 degrees.
  void SetG3AngleTolerance(double value);

  // Applies this component's values to a copy of the caller's parameters.
  // The target's reparametrization mode is never changed; the cell-fusion and
  // G0 to G3 values only when the target lets versioned parameters handle them.
  void MapToApproximationParameters(BLXApproximationParameters& target) const;

 protected:
  short GetHeadVersion() const override { return HeadVersion; }
  // Discards values set earlier, including those from setters. Accepts the versions -1 and 0 to 3
  // and returns E_FAIL for others; otherwise the result is that of the localization step.
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) override;

 private:
  // Shared by the constructor and the adaptation, so both start from the same state.
  void SetHeadValues();

  // The plain members from here on have no initialisers and rely on SetHeadValues for their first
  // value.
  BLXApproximationParameters::ApproximationMode approximationMode_;
  BLXApproximationParameters::ModificationPreference modificationPreference_;
  BLXApproximationParameters::RefineStrategy refineStrategy_;
  BLXApproximationParameters::RemoveSegmentStrategy removeSegmentStrategy_;
  BLXApproximationParameters::DesiredContinuity desiredContinuity_;
  int numberOfAdditionalMeasuringParameters_;
  // This flag and the next one are true for the head and false for the stored versions 0 to 2.
  bool useMultFromDesiredContinuityForInitialBspline_;
  bool limitPostMatchingToG0Deviation_;
  // This and the next three are switches for the mapping, all false at the head; in that state the
  // caller's orders, tolerance and precision pass through unchanged.
  bool swapOrderUV_;
  bool forceEnableTolerance_;
  bool changeTolerance_;
  bool changePrecision_;
  // Read by the mapping only while changeTolerance_ is true, as precision_ is only with
  // changePrecision_.
  double tolerance_;
  double precision_;
  // Its fix-point setting is false for versions 0 and 1. Its mode is held here but never reaches a
  // target.
  BLXReparametrizationParameters reparametrization_;
  // From here to the end the values are mapped only if the target leaves cell fusion to the
  // versioned parameters. The stored version does not change them, but a localization can, as the
  // tubing one does with the fusion type.
  BLXApproximationParameters::CellFusionType cellFusionType_;
  BLXApproximationParameters::BodyTypeOfFusedCells bodyTypeOfFusedCells_;
  BLXApproximationParameters::TransitionQuality transitionQuality_;
  double g0LengthTolerance_;
  double g1AngleTolerance_;
  double g2RelativeTolerance_;
  double g3AngleTolerance_;
};
