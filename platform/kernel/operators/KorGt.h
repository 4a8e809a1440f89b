// Kernel geometry operators (KorGt): shared enumerations of the operators and
// of their approximation options, and the corner order of a surface's
// parameter box that the operators and the modelling layer share.
#pragma once

#include "KorUVPar.h"

namespace KorGt {
// What an approximating operator favours when it cannot have both.
enum OperatorMode { SHAPE_BIASED = 0, ACCURACY_BIASED = 1 };

// Side of a curve on a surface, seen along the surface normal.
enum SideIndicator { SIDE_UNKNOWN = 0, LEFT_SIDE = 1, RIGHT_SIDE = 2 };

// Corner slots of a parameter box [umin, umax] x [vmin, vmax], in the kernel's
// corner order: the slots run once around the box, starting at its lower
// corner and going up the v side first. Every corner array of the kernel (the
// four distances of a variable offset, the corner codes of
// map_surface_orientation_according_to_edges, the corner points of a preview)
// is indexed this way.
//   slot 0  (umin, vmin)
//   slot 1  (umin, vmax)
//   slot 2  (umax, vmax)
//   slot 3  (umax, vmin)
enum CornerSlot { CORNER_UMIN_VMIN = 0, CORNER_UMIN_VMAX = 1, CORNER_UMAX_VMAX = 2, CORNER_UMAX_VMIN = 3 };

// The parameter of a corner slot of the box [lo, hi]; slots outside 0..3
// answer lo.
inline KorUVPar corner_parameter(int slot, const KorUVPar& lo, const KorUVPar& hi) {
  switch (slot) {
    case CORNER_UMIN_VMAX:
      return KorUVPar(lo.u(), hi.v());
    case CORNER_UMAX_VMAX:
      return KorUVPar(hi.u(), hi.v());
    case CORNER_UMAX_VMIN:
      return KorUVPar(hi.u(), lo.v());
    default:
      return lo;
  }
}

// The corner slot at the box side ends (is_umax, is_vmax).
inline int corner_slot(bool is_umax, bool is_vmax) {
  if (!is_umax) return is_vmax ? CORNER_UMIN_VMAX : CORNER_UMIN_VMIN;
  return is_vmax ? CORNER_UMAX_VMAX : CORNER_UMAX_VMIN;
}
}  // namespace KorGt

// Enumerations of the approximation module that the approximation options of
// the geometry operators carry.
namespace KorAp {
// How spans are split when an approximation refines.
enum RefineStrategy {
  UNLIMITED_BISECTION = 0,
  LIMITED_BISECTION = 1,
  UNLIMITED_UNIFORM = 2,
  LIMITED_UNIFORM = 3,
  NO_REFINE = 4
};
// Whether and how neighbouring cells of a result are fused.
enum CellFusionType {
  DisableCellFusion = 0,
  EnableCellFusionWithoutDivision = 1,
  EnableCellFusionWithDivision = 2,
  EnableCellFusionWithG2Only = 3
};
// Transition quality between cells of an approximated result.
enum TransitionQuality { G0 = 0, G1 = 1, G2 = 2, G3 = 3, G_inf = 4 };
// How the transition deviation is measured.
enum TransitionQualityDevType { SurfDeviation = 0, DurixDeviation = 1, DurixDeviationG3Mirrored = 2 };
}  // namespace KorAp
