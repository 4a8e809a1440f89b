// The approximation mappers: the product's approximation parameters
// (BLXApproximationParameters) into the options of a kernel geometry operator
// (KorGtApproximationOptions).
//
// With approximation off (GetApproxEnabled() false) the caller asks for no
// control of the approximation: the options keep the operator's own values
// (the kernel then works to its default tolerance, 1e-3 mm) and the mappers
// answer S_FALSE.
//
// With approximation on, the options receive:
//   tolerance       the G0 tolerance that the product's result-quality check
//                   applies (tolerance-control options of task context 2):
//                   GetTolerance() in approximation mode 0, GetPrecision()
//                   in the other modes; use_deviation_tolerance follows
//                   GetToleranceEnabled(), and with the tolerance off the
//                   kernel uses its default tolerance. So the kernel works to
//                   the limit its result is checked against.
//   precision       set_precision(GetPrecision())
//   orders          U limits to the surface direction the parameter direction
//                   names (below) and to curves (1, 0); V limits to the other
//                   surface direction; -1 (unset) stays -1, so the operator
//                   chooses for itself
//   segments        set_segmentation_range likewise; -1 stays -1
//   smoothing       use_smoothing_factor(GetUseSmoothing()), and the smoothing
//                   value for curves and both surface directions
//   continuity      GetDesiredContinuity() as KorCg::TransitionQuality
//   transition      cell fusion (KorAp::CellFusionType), transition quality
//                   (KorAp::TransitionQuality), the G0 to G3 tolerances
//   strategies      approximation mode (KorGt::OperatorMode), refine strategy
//                   (KorAp::RefineStrategy), remove-segment strategy
//                   (KorSb::RemoveSegmentStrategy), additional measuring
//                   parameters
// The product's enumeration values are the kernel's, passed through
// unchanged; a value outside the kernel's set is reported to the product
// assertion hook and that option keeps its value. The modification
// preference, the body type of fused cells and the reparametrization
// parameters have no counterpart in these options and are not mapped.
//
// Surface parameter direction: 0 maps U to the surface's u (dir 0) and V to
// v (dir 1); 1 exchanges them (for results whose u runs along the product's
// V). Any other value: E_INVALIDARG and nothing is changed.
#pragma once

#include "BLXApproximationParameters.h"
#include "BLXOperatorSupportExport.h"
#include "DRXHostTypes.h"

class KorGtApproximationOptions;

BLX_OPERATOR_SUPPORT_API HRESULT BLXMapApproximationOptions(const BLXApproximationParameters& parameters,
                                                            KorGtApproximationOptions& options,
                                                            int surfaceParameterDirection);

// The same with surface parameter direction 0, for the operators that take
// the mapped parameters as a whole.
BLX_OPERATOR_SUPPORT_API HRESULT BLXMapApproximationParameters(const BLXApproximationParameters& parameters,
                                                               KorGtApproximationOptions& options);

// A plug-in's continuity code as a kernel transition quality
// (KorCg::TransitionQuality): 1 -> C0, 2 -> C1, 3 -> C2, 4 -> C3, any other
// code -> DC (no condition).
BLX_OPERATOR_SUPPORT_API int BLXMapContinuityCode(int code);
