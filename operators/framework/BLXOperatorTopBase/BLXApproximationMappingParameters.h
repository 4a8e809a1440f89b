// BLXApproximationMappingParameters: versioned parameter component of type 2.
// Holds the approximation values of one algorithm version and maps them onto
// the approximation parameters a caller gives an operator.
#ifndef BLXApproximationMappingParameters_H
#define BLXApproximationMappingParameters_H

#include "BLXApproximationParameters.h"
#include "BLXOperatorComponentParameters.h"
#include "BLXReparametrizationParameters.h"

class BLXApproximationMappingParametersLocalization;

class BLXApproximationMappingParameters : public BLXOperatorComponentParameters {
 public:
  // Sets the head-version values; takes ownership of the localization.
  explicit BLXApproximationMappingParameters(BLXOperatorComponentParametersLocalization* localization = nullptr);
  ~BLXApproximationMappingParameters() override;

  const GUID& GetVersionId() const override;
  static const GUID& ComponentId();
  static constexpr short HeadVersion = 3;

  // Every setter clears the registered flag, except SetReparametrizationParameters.
  BLXApproximationParameters::ApproximationMode GetApproximationMode() const { return _approximationMode; }
  void SetApproximationMode(BLXApproximationParameters::ApproximationMode value);
  BLXApproximationParameters::ModificationPreference GetModificationPreference() const {
    return _modificationPreference;
  }
  void SetModificationPreference(BLXApproximationParameters::ModificationPreference value);
  BLXApproximationParameters::RefineStrategy GetRefineStrategy() const { return _refineStrategy; }
  void SetRefineStrategy(BLXApproximationParameters::RefineStrategy value);
  BLXApproximationParameters::RemoveSegmentStrategy GetRemoveSegmentStrategy() const { return _removeSegmentStrategy; }
  void SetRemoveSegmentStrategy(BLXApproximationParameters::RemoveSegmentStrategy value);
  BLXApproximationParameters::DesiredContinuity GetDesiredContinuity() const { return _desiredContinuity; }
  void SetDesiredContinuity(BLXApproximationParameters::DesiredContinuity value);
  int GetNumberOfAdditionalMeasuringParameters() const { return _numberOfAdditionalMeasuringParameters; }
  void SetNumberOfAdditionalMeasuringParameters(int value);
  // These two store whether the argument equals 1.
  bool GetUseMultFromDesiredContinuityForInitialBspline() const {
    return _useMultFromDesiredContinuityForInitialBspline;
  }
  void SetUseMultFromDesiredContinuityForInitialBspline(int value);
  bool GetLimitPostMatchingToG0Deviation() const { return _limitPostMatchingToG0Deviation; }
  void SetLimitPostMatchingToG0Deviation(int value);
  bool GetSwapOrderUV() const { return _swapOrderUV; }
  void SetSwapOrderUV(bool value);
  bool GetForceEnableTolerance() const { return _forceEnableTolerance; }
  void SetForceEnableTolerance(bool value);
  bool GetChangeTolerance() const { return _changeTolerance; }
  void SetChangeTolerance(bool value);
  double GetTolerance() const { return _tolerance; }
  void SetTolerance(double value);
  bool GetChangePrecision() const { return _changePrecision; }
  void SetChangePrecision(bool value);
  double GetPrecision() const { return _precision; }
  void SetPrecision(double value);
  const BLXReparametrizationParameters& GetReparametrizationParameters() const { return _reparametrization; }
  // Copies the values and keeps the registered flag.
  void SetReparametrizationParameters(const BLXReparametrizationParameters& value);
  BLXApproximationParameters::CellFusionType GetCellFusionType() const { return _cellFusionType; }
  void SetCellFusionType(BLXApproximationParameters::CellFusionType value);
  BLXApproximationParameters::BodyTypeOfFusedCells GetBodyTypeOfFusedCells() const { return _bodyTypeOfFusedCells; }
  void SetBodyTypeOfFusedCells(BLXApproximationParameters::BodyTypeOfFusedCells value);
  BLXApproximationParameters::TransitionQuality GetTransitionQuality() const { return _transitionQuality; }
  void SetTransitionQuality(BLXApproximationParameters::TransitionQuality value);
  double GetG0LengthTolerance() const { return _g0LengthTolerance; }
  void SetG0LengthTolerance(double value);
  double GetG1AngleTolerance() const { return _g1AngleTolerance; }
  void SetG1AngleTolerance(double value);
  double GetG2RelativeTolerance() const { return _g2RelativeTolerance; }
  void SetG2RelativeTolerance(double value);
  double GetG3AngleTolerance() const { return _g3AngleTolerance; }
  void SetG3AngleTolerance(double value);

  // Applies this component's values to a copy of the caller's parameters.
  // The target's reparametrization mode is never changed; the cell-fusion and
  // G0 to G3 values only when the target lets versioned parameters handle them.
  void MapToApproximationParameters(BLXApproximationParameters& target) const;

 protected:
  short GetHeadVersion() const override { return HeadVersion; }
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) override;

 private:
  void SetHeadValues();

  BLXApproximationParameters::ApproximationMode _approximationMode;
  BLXApproximationParameters::ModificationPreference _modificationPreference;
  BLXApproximationParameters::RefineStrategy _refineStrategy;
  BLXApproximationParameters::RemoveSegmentStrategy _removeSegmentStrategy;
  BLXApproximationParameters::DesiredContinuity _desiredContinuity;
  int _numberOfAdditionalMeasuringParameters;
  bool _useMultFromDesiredContinuityForInitialBspline;
  bool _limitPostMatchingToG0Deviation;
  bool _swapOrderUV;
  bool _forceEnableTolerance;
  bool _changeTolerance;
  bool _changePrecision;
  double _tolerance;
  double _precision;
  BLXReparametrizationParameters _reparametrization;
  BLXApproximationParameters::CellFusionType _cellFusionType;
  BLXApproximationParameters::BodyTypeOfFusedCells _bodyTypeOfFusedCells;
  BLXApproximationParameters::TransitionQuality _transitionQuality;
  double _g0LengthTolerance;
  double _g1AngleTolerance;
  double _g2RelativeTolerance;
  double _g3AngleTolerance;
};

#endif
