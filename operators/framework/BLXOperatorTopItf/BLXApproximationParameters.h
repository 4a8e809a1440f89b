// BLXApproximationParameters: how an operator approximates its result
// (tolerances, orders and segment limits, continuity and cell fusion), with the
// reparametrization parameters and the tolerance-control options of task
// contexts 1 and 2.
#ifndef BLXApproximationParameters_H
#define BLXApproximationParameters_H

#include "BLXReparametrizationParameters.h"
#include "BLXToleranceControlOptions.h"

class BLXApproximationParameters {
 public:
  // Enumerations are handed on to the kernel's approximation unchanged; only
  // their defaults are fixed here.
  using ApproximationMode = int;
  using ModificationPreference = int;
  using RefineStrategy = int;
  using RemoveSegmentStrategy = int;
  using DesiredContinuity = int;
  using CellFusionType = int;
  using BodyTypeOfFusedCells = int;
  using TransitionQuality = int;
  using TaskContext = BLXToleranceControlOptions::TaskContext;

  BLXApproximationParameters();
  BLXApproximationParameters(const BLXApproximationParameters&) = default;
  BLXApproximationParameters& operator=(const BLXApproximationParameters&) = default;
  virtual ~BLXApproximationParameters();

  bool GetApproxEnabled() const { return _approxEnabled; }
  void SetApproxEnabled(bool value) { _approxEnabled = value; }
  bool GetToleranceEnabled() const { return _toleranceEnabled; }
  void SetToleranceEnabled(bool value) { _toleranceEnabled = value; }
  double GetTolerance() const { return _tolerance; }
  void SetTolerance(double value) { _tolerance = value; }
  double GetPrecision() const { return _precision; }
  void SetPrecision(double value) { _precision = value; }

  // Orders and segment counts: -1 is "unset" (for segments "unlimited").
  int GetMinOrderU() const { return _minOrderU; }
  void SetMinOrderU(int value) { _minOrderU = value; }
  int GetMaxOrderU() const { return _maxOrderU; }
  void SetMaxOrderU(int value) { _maxOrderU = value; }
  int GetMinOrderV() const { return _minOrderV; }
  void SetMinOrderV(int value) { _minOrderV = value; }
  int GetMaxOrderV() const { return _maxOrderV; }
  void SetMaxOrderV(int value) { _maxOrderV = value; }
  int GetMinSegmentsU() const { return _minSegmentsU; }
  void SetMinSegmentsU(int value) { _minSegmentsU = value; }
  int GetMaxSegmentsU() const { return _maxSegmentsU; }
  void SetMaxSegmentsU(int value) { _maxSegmentsU = value; }
  int GetMinSegmentsV() const { return _minSegmentsV; }
  void SetMinSegmentsV(int value) { _minSegmentsV = value; }
  int GetMaxSegmentsV() const { return _maxSegmentsV; }
  void SetMaxSegmentsV(int value) { _maxSegmentsV = value; }

  bool GetUseSmoothing() const { return _useSmoothing; }
  void SetUseSmoothing(bool value) { _useSmoothing = value; }
  double GetSmoothing() const { return _smoothing; }
  void SetSmoothing(double value) { _smoothing = value; }

  ApproximationMode GetApproximationMode() const { return _approximationMode; }
  void SetApproximationMode(ApproximationMode value) { _approximationMode = value; }
  ModificationPreference GetModificationPreference() const { return _modificationPreference; }
  void SetModificationPreference(ModificationPreference value) { _modificationPreference = value; }
  RefineStrategy GetRefineStrategy() const { return _refineStrategy; }
  void SetRefineStrategy(RefineStrategy value) { _refineStrategy = value; }
  RemoveSegmentStrategy GetRemoveSegmentStrategy() const { return _removeSegmentStrategy; }
  void SetRemoveSegmentStrategy(RemoveSegmentStrategy value) { _removeSegmentStrategy = value; }
  DesiredContinuity GetDesiredContinuity() const { return _desiredContinuity; }
  void SetDesiredContinuity(DesiredContinuity value) { _desiredContinuity = value; }
  int GetNumberOfAdditionalMeasuringParameters() const { return _numberOfAdditionalMeasuringParameters; }
  void SetNumberOfAdditionalMeasuringParameters(int value) { _numberOfAdditionalMeasuringParameters = value; }

  // The embedded reparametrization parameters.
  const BLXReparametrizationParameters& GetReparametrizationParameters() const { return _reparametrization; }
  BLXReparametrizationParameters& GetReparametrizationParameters() { return _reparametrization; }
  void SetReparametrizationParameters(const BLXReparametrizationParameters& value) { _reparametrization = value; }

  bool GetUseMultFromDesiredContinuityForInitialBspline() const {
    return _useMultFromDesiredContinuityForInitialBspline;
  }
  void SetUseMultFromDesiredContinuityForInitialBspline(bool value) {
    _useMultFromDesiredContinuityForInitialBspline = value;
  }
  bool GetLimitPostMatchingToG0Deviation() const { return _limitPostMatchingToG0Deviation; }
  void SetLimitPostMatchingToG0Deviation(bool value) { _limitPostMatchingToG0Deviation = value; }

  // Whether the approximation mapping component may overwrite the cell-fusion
  // and G0 to G3 values.
  bool AreCellFusionParametersHandledByVersionedOperatorParameters() const {
    return _cellFusionHandledByVersionedParameters;
  }
  void EnableHandlingOfCellFusionParametersByVersionedOperatorParameters() {
    _cellFusionHandledByVersionedParameters = true;
  }
  void DisableHandlingOfCellFusionParametersByVersionedOperatorParameters() {
    _cellFusionHandledByVersionedParameters = false;
  }

  CellFusionType GetCellFusionType() const { return _cellFusionType; }
  void SetCellFusionType(CellFusionType value) { _cellFusionType = value; }
  BodyTypeOfFusedCells GetBodyTypeOfFusedCells() const { return _bodyTypeOfFusedCells; }
  void SetBodyTypeOfFusedCells(BodyTypeOfFusedCells value) { _bodyTypeOfFusedCells = value; }
  TransitionQuality GetTransitionQuality() const { return _transitionQuality; }
  void SetTransitionQuality(TransitionQuality value) { _transitionQuality = value; }
  double GetG0LengthTolerance() const { return _g0LengthTolerance; }
  void SetG0LengthTolerance(double value) { _g0LengthTolerance = value; }
  double GetG1AngleTolerance() const { return _g1AngleTolerance; }
  void SetG1AngleTolerance(double value) { _g1AngleTolerance = value; }
  double GetG2RelativeTolerance() const { return _g2RelativeTolerance; }
  void SetG2RelativeTolerance(double value) { _g2RelativeTolerance = value; }
  double GetG3AngleTolerance() const { return _g3AngleTolerance; }
  void SetG3AngleTolerance(double value) { _g3AngleTolerance = value; }

  // Tolerance-control options. Both forms synchronise the option sets with the
  // tolerance, precision and tolerance-enabled values first (the const form
  // too). Context 1 and 2 give the value's own sets, any other context the
  // shared neutral set, which callers must not write through.
  const BLXToleranceControlOptions& GetToleranceControlOptions(TaskContext context) const;
  BLXToleranceControlOptions& GetToleranceControlOptions(TaskContext context);
  // Replaces the set of the given options' task context (1 or 2); any other
  // context is reported and nothing is stored.
  void SetToleranceControlOptions(const BLXToleranceControlOptions& options);

  // The tolerance of a continuity when both option sets agree on it (no
  // synchronisation); otherwise reported and false.
  bool GetTolerance(BLXToleranceControlOptions::Continuity continuity, double& tolerance) const;
  // Synchronises, then the enabled flag of that continuity in the chosen set.
  bool GetToleranceEnabled(TaskContext context, BLXToleranceControlOptions::Continuity continuity) const;

  static int GetUnlimitedNumberOfSegments() { return -1; }
  static bool IsUnlimitedNumberOfSegments(int n) { return n == -1; }

 private:
  void SynchronizeToleranceControlOptions() const;
  // The shared neutral set (task context 0), built at load, destroyed at unload.
  static BLXToleranceControlOptions s_neutralToleranceControlOptions;

  bool _approxEnabled;
  bool _toleranceEnabled;
  double _tolerance;
  double _precision;
  // Synchronised from const operations as well.
  mutable BLXToleranceControlOptions _toleranceControlOptions1;
  mutable BLXToleranceControlOptions _toleranceControlOptions2;
  int _minOrderU;
  int _maxOrderU;
  int _minOrderV;
  int _maxOrderV;
  int _minSegmentsU;
  int _maxSegmentsU;
  int _minSegmentsV;
  int _maxSegmentsV;
  bool _useSmoothing;
  double _smoothing;
  ApproximationMode _approximationMode;
  ModificationPreference _modificationPreference;
  RefineStrategy _refineStrategy;
  RemoveSegmentStrategy _removeSegmentStrategy;
  DesiredContinuity _desiredContinuity;
  int _numberOfAdditionalMeasuringParameters;
  BLXReparametrizationParameters _reparametrization;
  bool _useMultFromDesiredContinuityForInitialBspline;
  bool _limitPostMatchingToG0Deviation;
  bool _cellFusionHandledByVersionedParameters;
  CellFusionType _cellFusionType;
  BodyTypeOfFusedCells _bodyTypeOfFusedCells;
  TransitionQuality _transitionQuality;
  double _g0LengthTolerance;
  double _g1AngleTolerance;
  double _g2RelativeTolerance;
  double _g3AngleTolerance;
};

#endif
