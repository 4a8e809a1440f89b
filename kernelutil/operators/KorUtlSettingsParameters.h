// Kernel settings as parameter lists: the model tolerances (3 doubles) and the
// approximation options (27 parameters) of a kernel geometry operator turned
// into named parameters and written back by name.
//
// Model tolerances, in this order: "model_resolution", "bend_angle", "max_gap".
// Approximation options, in this order:
//   0 "approximation_mode" (OperatorMode)       14 "u_smoothing_factor" (double)
//   1 "deviation_tolerance" (bool)              15 "u_order" (int[])
//   2 "smoothing_factor" (bool)                 16 "u_segments" (int[])
//   3 "parametrization_options" (bool)          17 "v_smoothing_factor" (double)
//   4 "geometry_continuity" (TransitionQuality) 18 "v_order" (int[])
//   5 "bettering_strategy" (BetteringStrategy)  19 "v_segments" (int[])
//   6 "refine_strategy" (RefineStrategy)        20 "cell_fusion_type" (CellFusionType)
//   7 "remove_segment_strategy"                 21 "transition_quality"
//     (RemoveSegmentStrategy)                      (ApTransitionQuality)
//   8 "precision" (double)                      22 "tq_devtype" (TransitionQualityDevType)
//   9 "tolerance" (double)                      23 "G0_length_tolerance" (double)
//  10 "n_additional_measuringpar" (int)         24 "G1_angle_tolerance" (double)
//  11 "t_smoothing_factor" (double)             25 "G2_relative_tolerance" (double)
//  12 "t_order" (int[])                         26 "G3_angle_tolerance" (double)
//  13 "t_segments" (int[])
// t is the curve direction (1, 0), u and v the surface directions (2, 0) and
// (2, 1). An order parameter holds the order range and the default order, a
// segments parameter the segmentation range and the maximum segmentation.
//
// Writing back: each parameter is found by its exact name and must be of its
// row's kind; unknown names, other kinds, order or segment lists of fewer
// than three integers and null entries are reported (soft assertion) and
// skipped. The position in the list does not matter; a later parameter of the
// same name wins.
#pragma once

#include "BLIXutlExport.h"
#include "KorArray.h"
#include "KorGtApproximationOptions.h"
#include "KorUtlParameter.h"

// The settings become new parameters at the rows' indices of `parameters`
// (resized to 3 or 27; what it held is overwritten, not deleted: pass an empty
// list). The new parameters belong to the caller. Null settings leave the
// list as it was.
BLIX_UTL_API void KorUtl_convert_parameter(const KorGtModelTolerances* tolerances,
                                           KorArray<KorUtlParameter*>& parameters);
BLIX_UTL_API void KorUtl_convert_parameter(const KorGtApproximationOptions* options,
                                           KorArray<KorUtlParameter*>& parameters);
// Writes the parameters into existing settings (a null target is reported).
BLIX_UTL_API void KorUtl_convert_parameter(const KorArray<KorUtlParameter*>& parameters,
                                           KorGtModelTolerances* tolerances);
BLIX_UTL_API void KorUtl_convert_parameter(const KorArray<KorUtlParameter*>& parameters,
                                           KorGtApproximationOptions* options);
