// The approximation mappers.
#include "BLXMapApproximationOptions.h"

#include "BLXAssertion.h"
#include "BLXToleranceControlOptions.h"
#include "KorCg.h"
#include "KorGt.h"
#include "KorGtApproximationOptions.h"
#include "KorSb.h"

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtContinuityOutOfRange = 56;
constexpr int kAtModeOutOfRange = 59;
constexpr int kAtRefineStrategyOutOfRange = 62;
constexpr int kAtRemoveSegmentStrategyOutOfRange = 65;
constexpr int kAtCellFusionOutOfRange = 70;
constexpr int kAtTransitionQualityOutOfRange = 73;

namespace {

// A product enumeration value inside the kernel's range [first, last], or a
// report and false.
bool InRange(int value, int first, int last, int line) {
  // Both ends count as inside. On false the caller skips its setter, so that option keeps the
  // value it had and the mapping goes on with the next one.
  if (value >= first && value <= last) return true;
  // The caller's fixed number takes the place of the real line, so a report tells which
  // enumeration was refused.
  BLXSoftAssertion(__FILE__, line);
  return false;
}

}  // namespace

HRESULT BLXMapApproximationOptions(const BLXApproximationParameters& parameters, KorGtApproximationOptions& options,
                                   int surfaceParameterDirection) {
  // Tested before the enabled switch, so a bad direction gives E_INVALIDARG even with
  // approximation off.
  if (surfaceParameterDirection != 0 && surfaceParameterDirection != 1) return E_INVALIDARG;
  // S_FALSE passes SUCCEEDED(), so a caller that must know whether anything was mapped has to
  // compare with S_OK.
  if (!parameters.GetApproxEnabled()) return S_FALSE;

  // The deviation limit is the G0 tolerance the product's quality check
  // applies (task context 2): the tolerance in approximation mode 0, the
  // precision in the others, and enabled with the tolerance switch.
  const BLXToleranceControlOptions& control =
      parameters.GetToleranceControlOptions(BLXToleranceControlOptions::TaskContext2);
  const bool toleranceEnabled = control.GetToleranceEnabled(BLXToleranceControlOptions::G0);
  // The variable starts from the general tolerance, so it holds a defined value even if the
  // control call does not write it.
  double tolerance = parameters.GetTolerance();
  control.GetTolerance(BLXToleranceControlOptions::G0, tolerance);
  options.use_deviation_tolerance(toleranceEnabled);
  // With the switch off the old tolerance stays in the options; the precision is written either
  // way.
  if (toleranceEnabled) options.set_tolerance(tolerance);
  options.set_precision(parameters.GetPrecision());

  // Surface direction of the product's U and V.
  const int dirU = surfaceParameterDirection == 0 ? 0 : 1;
  // The two directions always differ, so both surface directions get their limits. For direction
  // 1, dirU is 1 and dirV is 0: the U orders go to surface direction 1 and the V orders to 0.
  const int dirV = 1 - dirU;
  // The first argument is 1 for curves and 2 for surfaces. A curve has a single direction, and it
  // takes the U limits.
  options.set_approximation_order(1, 0, parameters.GetMinOrderU(), parameters.GetMaxOrderU());
  options.set_approximation_order(2, dirU, parameters.GetMinOrderU(), parameters.GetMaxOrderU());
  options.set_approximation_order(2, dirV, parameters.GetMinOrderV(), parameters.GetMaxOrderV());
  options.set_segmentation_range(1, 0, parameters.GetMinSegmentsU(), parameters.GetMaxSegmentsU());
  options.set_segmentation_range(2, dirU, parameters.GetMinSegmentsU(), parameters.GetMaxSegmentsU());
  options.set_segmentation_range(2, dirV, parameters.GetMinSegmentsV(), parameters.GetMaxSegmentsV());

  // One smoothing value serves both surface directions, so exchanging U and V makes no difference
  // here and the directions are written as plain 0 and 1.
  options.use_smoothing_factor(parameters.GetUseSmoothing());
  options.set_smoothing_factor(1, 0, parameters.GetSmoothing());
  options.set_smoothing_factor(2, 0, parameters.GetSmoothing());
  options.set_smoothing_factor(2, 1, parameters.GetSmoothing());

  // The enumerations are read as plain integers and cast only after the range test. The test knows
  // just the two end values, so it relies on the kernel's values between them being contiguous.
  const int continuity = parameters.GetDesiredContinuity();
  if (InRange(continuity, KorCg::DC, KorCg::Max, kAtContinuityOutOfRange))
    options.set_geometry_continuity(static_cast<KorCg::TransitionQuality>(continuity));
  const int mode = parameters.GetApproximationMode();
  if (InRange(mode, KorGt::SHAPE_BIASED, KorGt::ACCURACY_BIASED, kAtModeOutOfRange))
    options.set_approximation_mode(static_cast<KorGt::OperatorMode>(mode));
  const int refine = parameters.GetRefineStrategy();
  if (InRange(refine, KorAp::UNLIMITED_BISECTION, KorAp::NO_REFINE, kAtRefineStrategyOutOfRange))
    options.set_refine_strategy(static_cast<KorAp::RefineStrategy>(refine));
  const int remove = parameters.GetRemoveSegmentStrategy();
  if (InRange(remove, KorSb::SegmentLengthRanked, KorSb::UniformlyDistributedSegments,
              kAtRemoveSegmentStrategyOutOfRange))
    options.set_remove_segment_strategy(static_cast<KorSb::RemoveSegmentStrategy>(remove));
  options.set_number_of_additional_measuring_parameters(parameters.GetNumberOfAdditionalMeasuringParameters());

  // A refused fusion type does not hold back the transition quality or the tolerances below, as
  // each option is handled on its own.
  const int fusion = parameters.GetCellFusionType();
  if (InRange(fusion, KorAp::DisableCellFusion, KorAp::EnableCellFusionWithG2Only, kAtCellFusionOutOfRange))
    options.set_cell_fusion_type(static_cast<KorAp::CellFusionType>(fusion));
  const int transition = parameters.GetTransitionQuality();
  if (InRange(transition, KorAp::G0, KorAp::G_inf, kAtTransitionQualityOutOfRange))
    options.set_transition_quality(static_cast<KorAp::TransitionQuality>(transition));
  options.set_G0_length_tolerance(parameters.GetG0LengthTolerance());
  options.set_G1_angle_tolerance(parameters.GetG1AngleTolerance());
  options.set_G2_relative_tolerance(parameters.GetG2RelativeTolerance());
  options.set_G3_angle_tolerance(parameters.GetG3AngleTolerance());
  // S_OK also covers a run in which enumeration values were refused; those show up only in the
  // assertion reports.
  return S_OK;
}

HRESULT BLXMapApproximationParameters(const BLXApproximationParameters& parameters,
                                      KorGtApproximationOptions& options) {
  // S_FALSE and S_OK are handed on unchanged; E_INVALIDARG cannot occur with direction 0.
  return BLXMapApproximationOptions(parameters, options, 0);
}

// The result is a plain int, so a caller that passes it to a kernel setter has to cast it. Zero,
// negative codes and codes from 5 up end in the default case.
int BLXMapContinuityCode(int code) {
  switch (code) {
    case 1:
      return KorCg::C0;
    case 2:
      return KorCg::C1;
    case 3:
      return KorCg::C2;
    case 4:
      return KorCg::C3;
    default:
      return KorCg::DC;
  }
}
