// The operations that no operator module of this system serves, with the
// number of their own methods, shared by the outside test operator module and
// its tests; and what that module answers on each method.
#pragma once

#include "BLXOperationSlots.h"
#include "BLXOperatorInterfaces.h"
#include "DRXGuid.h"

// Internal linkage: the module and the test program each hold their own copy.
#define DRX_GUID(name, text) constexpr GUID name = DRXGuidFromText(text);
#include "BLXOutsideOperatorIdentifiers.def"
#undef DRX_GUID

// X(Op, count): BLXI<Op>Operator declares `count` methods of its own, in the
// order of the operator table.
#define BLX_OUTSIDE_OPERATIONS(X) \
  X(AcceleratedSurface, 18)       \
  X(CellRestructuring, 3)         \
  X(Conversion, 6)                \
  X(CornerFillet, 54)             \
  X(CreateGapMain, 29)            \
  X(CreateGapSide, 38)            \
  X(CurveBlend, 70)               \
  X(CurveOffset, 48)              \
  X(DiagDeviation, 23)            \
  X(DiagGap, 28)                  \
  X(DiagIsoCurvature, 24)         \
  X(DiagSSI, 18)                  \
  X(Extrapolation, 17)            \
  X(ExtrapolationFeat, 11)        \
  X(FeatureModeling, 40)          \
  X(Fillet, 75)                   \
  X(FilletFlange, 84)             \
  X(Flange, 75)                   \
  X(GlobalBlend, 61)              \
  X(Helix, 22)                    \
  X(Loft, 68)                     \
  X(Move, 6)                      \
  X(Order, 27)                    \
  X(PlaneSections, 37)            \
  X(PrepareCurves, 34)            \
  X(RevolSurface, 36)             \
  X(ShapeDevelop, 8)              \
  X(ShapeMapping, 26)             \
  X(ShapeModeling, 33)            \
  X(StylingCorner, 74)            \
  X(SurfaceBlend, 84)             \
  X(SurfaceBlend2, 88)            \
  X(SurfaceCheckerNoneTop, 32)    \
  X(SurfaceCheckerTop, 38)        \
  X(SurfaceOffset, 30)            \
  X(Trim, 48)                     \
  X(MergeBodies, 3)

// The number of a two-digit place (01 read as a literal is octal; 08 and 09
// are no numbers at all).
#define BLX_SLOT_NUMBER(nn) (1##nn - 100)

// Row of each outside operation in the list above, from 0.
enum BLXOutsideOperation : int {
#define BLX_OUTSIDE_ROW(Op, count) BLXOutside##Op,
  BLX_OUTSIDE_OPERATIONS(BLX_OUTSIDE_ROW)
#undef BLX_OUTSIDE_ROW
};

// What method `slot` (from 1) of the interface of operation `row` answers in
// the outside test operator module: a success code naming both, so that a
// call that lands in another method or another interface's view shows.
constexpr HRESULT BLXOutsideSlotCode(int row, int slot) {
  return static_cast<HRESULT>(((row + 1) << 8) | slot);
}

// Operator identifier of the outside test operator.
#define BLX_TEST_OUTSIDE_OPERATOR_ID "BLXTestOutsideOperator"
