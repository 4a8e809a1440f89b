// BLXApproximationParameters: how an operator approximates its result
// (tolerances, orders and segment limits, continuity and cell fusion), with the
// reparametrization parameters and the tolerance-control options of task
// contexts 1 and 2.
#pragma once

#include "BLXOperatorTopItfExport.h"
#include "BLXReparametrizationParameters.h"
#include "BLXToleranceControlOptions.h"

class BLX_OPERATOR_TOP_ITF_API BLXApproximationParameters {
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

  bool GetApproxEnabled() const { return approxEnabled_; }
  void SetApproxEnabled(bool value) { approxEnabled_ = value; }
  bool GetToleranceEnabled() const { return toleranceEnabled_; }
  void SetToleranceEnabled(bool value) { toleranceEnabled_ = value; }
  double GetTolerance() const { return tolerance_; }
  void SetTolerance(double value) { tolerance_ = value; }
  double GetPrecision() const { return precision_; }
  void SetPrecision(double value) { precision_ = value; }

  // Orders and segment counts: -1 is "unset" (for segments "unlimited").
  int GetMinOrderU() const { return minOrderU_; }
  void SetMinOrderU(int value) { minOrderU_ = value; }
  int GetMaxOrderU() const { return maxOrderU_; }
  void SetMaxOrderU(int value) { maxOrderU_ = value; }
  int GetMinOrderV() const { return minOrderV_; }
  void SetMinOrderV(int value) { minOrderV_ = value; }
  int GetMaxOrderV() const { return maxOrderV_; }
  void SetMaxOrderV(int value) { maxOrderV_ = value; }
  int GetMinSegmentsU() const { return minSegmentsU_; }
  void SetMinSegmentsU(int value) { minSegmentsU_ = value; }
  int GetMaxSegmentsU() const { return maxSegmentsU_; }
  void SetMaxSegmentsU(int value) { maxSegmentsU_ = value; }
  int GetMinSegmentsV() const { return minSegmentsV_; }
  void SetMinSegmentsV(int value) { minSegmentsV_ = value; }
  int GetMaxSegmentsV() const { return maxSegmentsV_; }
  void SetMaxSegmentsV(int value) { maxSegmentsV_ = value; }

  bool GetUseSmoothing() const { return useSmoothing_; }
  void SetUseSmoothing(bool value) { useSmoothing_ = value; }
  double GetSmoothing() const { return smoothing_; }
  void SetSmoothing(double value) { smoothing_ = value; }

  ApproximationMode GetApproximationMode() const { return approximationMode_; }
  void SetApproximationMode(ApproximationMode value) { approximationMode_ = value; }
  ModificationPreference GetModificationPreference() const { return modificationPreference_; }
  void SetModificationPreference(ModificationPreference value) { modificationPreference_ = value; }
  RefineStrategy GetRefineStrategy() const { return refineStrategy_; }
  void SetRefineStrategy(RefineStrategy value) { refineStrategy_ = value; }
  RemoveSegmentStrategy GetRemoveSegmentStrategy() const { return removeSegmentStrategy_; }
  void SetRemoveSegmentStrategy(RemoveSegmentStrategy value) { removeSegmentStrategy_ = value; }
  DesiredContinuity GetDesiredContinuity() const { return desiredContinuity_; }
  void SetDesiredContinuity(DesiredContinuity value) { desiredContinuity_ = value; }
  int GetNumberOfAdditionalMeasuringParameters() const { return numberOfAdditionalMeasuringParameters_; }
  void SetNumberOfAdditionalMeasuringParameters(int value) { numberOfAdditionalMeasuringParameters_ = value; }

  // The embedded reparametrization parameters.
  const BLXReparametrizationParameters& GetReparametrizationParameters() const { return reparametrization_; }
  BLXReparametrizationParameters& GetReparametrizationParameters() { return reparametrization_; }
  void SetReparametrizationParameters(const BLXReparametrizationParameters& value) { reparametrization_ = value; }

  bool GetUseMultFromDesiredContinuityForInitialBspline() const {
    return useMultFromDesiredContinuityForInitialBspline_;
  }
  void SetUseMultFromDesiredContinuityForInitialBspline(bool value) {
    useMultFromDesiredContinuityForInitialBspline_ = value;
  }
  bool GetLimitPostMatchingToG0Deviation() const { return limitPostMatchingToG0Deviation_; }
  void SetLimitPostMatchingToG0Deviation(bool value) { limitPostMatchingToG0Deviation_ = value; }

  // Whether the approximation mapping component may overwrite the cell-fusion
  // and G0 to G3 values.
  bool AreCellFusionParametersHandledByVersionedOperatorParameters() const {
    return cellFusionHandledByVersionedParameters_;
  }
  void EnableHandlingOfCellFusionParametersByVersionedOperatorParameters() {
    cellFusionHandledByVersionedParameters_ = true;
  }
  void DisableHandlingOfCellFusionParametersByVersionedOperatorParameters() {
    cellFusionHandledByVersionedParameters_ = false;
  }

  CellFusionType GetCellFusionType() const { return cellFusionType_; }
  void SetCellFusionType(CellFusionType value) { cellFusionType_ = value; }
  BodyTypeOfFusedCells GetBodyTypeOfFusedCells() const { return bodyTypeOfFusedCells_; }
  void SetBodyTypeOfFusedCells(BodyTypeOfFusedCells value) { bodyTypeOfFusedCells_ = value; }
  TransitionQuality GetTransitionQuality() const { return transitionQuality_; }
  void SetTransitionQuality(TransitionQuality value) { transitionQuality_ = value; }
  double GetG0LengthTolerance() const { return g0LengthTolerance_; }
  void SetG0LengthTolerance(double value) { g0LengthTolerance_ = value; }
  double GetG1AngleTolerance() const { return g1AngleTolerance_; }
  void SetG1AngleTolerance(double value) { g1AngleTolerance_ = value; }
  double GetG2RelativeTolerance() const { return g2RelativeTolerance_; }
  void SetG2RelativeTolerance(double value) { g2RelativeTolerance_ = value; }
  double GetG3AngleTolerance() const { return g3AngleTolerance_; }
  void SetG3AngleTolerance(double value) { g3AngleTolerance_ = value; }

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

  bool approxEnabled_;
  bool toleranceEnabled_;
  double tolerance_;
  double precision_;
  // Synchronised from const operations as well.
  mutable BLXToleranceControlOptions toleranceControlOptions1_;
  mutable BLXToleranceControlOptions toleranceControlOptions2_;
  int minOrderU_;
  int maxOrderU_;
  int minOrderV_;
  int maxOrderV_;
  int minSegmentsU_;
  int maxSegmentsU_;
  int minSegmentsV_;
  int maxSegmentsV_;
  bool useSmoothing_;
  double smoothing_;
  ApproximationMode approximationMode_;
  ModificationPreference modificationPreference_;
  RefineStrategy refineStrategy_;
  RemoveSegmentStrategy removeSegmentStrategy_;
  DesiredContinuity desiredContinuity_;
  int numberOfAdditionalMeasuringParameters_;
  BLXReparametrizationParameters reparametrization_;
  bool useMultFromDesiredContinuityForInitialBspline_;
  bool limitPostMatchingToG0Deviation_;
  bool cellFusionHandledByVersionedParameters_;
  CellFusionType cellFusionType_;
  BodyTypeOfFusedCells bodyTypeOfFusedCells_;
  TransitionQuality transitionQuality_;
  double g0LengthTolerance_;
  double g1AngleTolerance_;
  double g2RelativeTolerance_;
  double g3AngleTolerance_;
};
