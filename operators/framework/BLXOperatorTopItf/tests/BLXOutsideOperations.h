// The operations that no operator module of this system serves, with the
// number of their own methods, shared by the outside test operator module and
// its tests; and what that module answers on each method.
#pragma once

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

// BLX_SLOTS_<n>(X) is X(01) X(02) ... X(<n>): the two-digit places of an
// interface's own methods, for n from 1 to 88.
#define BLX_SLOTS_1(X) X(01)
#define BLX_SLOTS_2(X) BLX_SLOTS_1(X) X(02)
#define BLX_SLOTS_3(X) BLX_SLOTS_2(X) X(03)
#define BLX_SLOTS_4(X) BLX_SLOTS_3(X) X(04)
#define BLX_SLOTS_5(X) BLX_SLOTS_4(X) X(05)
#define BLX_SLOTS_6(X) BLX_SLOTS_5(X) X(06)
#define BLX_SLOTS_7(X) BLX_SLOTS_6(X) X(07)
#define BLX_SLOTS_8(X) BLX_SLOTS_7(X) X(08)
#define BLX_SLOTS_9(X) BLX_SLOTS_8(X) X(09)
#define BLX_SLOTS_10(X) BLX_SLOTS_9(X) X(10)
#define BLX_SLOTS_11(X) BLX_SLOTS_10(X) X(11)
#define BLX_SLOTS_12(X) BLX_SLOTS_11(X) X(12)
#define BLX_SLOTS_13(X) BLX_SLOTS_12(X) X(13)
#define BLX_SLOTS_14(X) BLX_SLOTS_13(X) X(14)
#define BLX_SLOTS_15(X) BLX_SLOTS_14(X) X(15)
#define BLX_SLOTS_16(X) BLX_SLOTS_15(X) X(16)
#define BLX_SLOTS_17(X) BLX_SLOTS_16(X) X(17)
#define BLX_SLOTS_18(X) BLX_SLOTS_17(X) X(18)
#define BLX_SLOTS_19(X) BLX_SLOTS_18(X) X(19)
#define BLX_SLOTS_20(X) BLX_SLOTS_19(X) X(20)
#define BLX_SLOTS_21(X) BLX_SLOTS_20(X) X(21)
#define BLX_SLOTS_22(X) BLX_SLOTS_21(X) X(22)
#define BLX_SLOTS_23(X) BLX_SLOTS_22(X) X(23)
#define BLX_SLOTS_24(X) BLX_SLOTS_23(X) X(24)
#define BLX_SLOTS_25(X) BLX_SLOTS_24(X) X(25)
#define BLX_SLOTS_26(X) BLX_SLOTS_25(X) X(26)
#define BLX_SLOTS_27(X) BLX_SLOTS_26(X) X(27)
#define BLX_SLOTS_28(X) BLX_SLOTS_27(X) X(28)
#define BLX_SLOTS_29(X) BLX_SLOTS_28(X) X(29)
#define BLX_SLOTS_30(X) BLX_SLOTS_29(X) X(30)
#define BLX_SLOTS_31(X) BLX_SLOTS_30(X) X(31)
#define BLX_SLOTS_32(X) BLX_SLOTS_31(X) X(32)
#define BLX_SLOTS_33(X) BLX_SLOTS_32(X) X(33)
#define BLX_SLOTS_34(X) BLX_SLOTS_33(X) X(34)
#define BLX_SLOTS_35(X) BLX_SLOTS_34(X) X(35)
#define BLX_SLOTS_36(X) BLX_SLOTS_35(X) X(36)
#define BLX_SLOTS_37(X) BLX_SLOTS_36(X) X(37)
#define BLX_SLOTS_38(X) BLX_SLOTS_37(X) X(38)
#define BLX_SLOTS_39(X) BLX_SLOTS_38(X) X(39)
#define BLX_SLOTS_40(X) BLX_SLOTS_39(X) X(40)
#define BLX_SLOTS_41(X) BLX_SLOTS_40(X) X(41)
#define BLX_SLOTS_42(X) BLX_SLOTS_41(X) X(42)
#define BLX_SLOTS_43(X) BLX_SLOTS_42(X) X(43)
#define BLX_SLOTS_44(X) BLX_SLOTS_43(X) X(44)
#define BLX_SLOTS_45(X) BLX_SLOTS_44(X) X(45)
#define BLX_SLOTS_46(X) BLX_SLOTS_45(X) X(46)
#define BLX_SLOTS_47(X) BLX_SLOTS_46(X) X(47)
#define BLX_SLOTS_48(X) BLX_SLOTS_47(X) X(48)
#define BLX_SLOTS_49(X) BLX_SLOTS_48(X) X(49)
#define BLX_SLOTS_50(X) BLX_SLOTS_49(X) X(50)
#define BLX_SLOTS_51(X) BLX_SLOTS_50(X) X(51)
#define BLX_SLOTS_52(X) BLX_SLOTS_51(X) X(52)
#define BLX_SLOTS_53(X) BLX_SLOTS_52(X) X(53)
#define BLX_SLOTS_54(X) BLX_SLOTS_53(X) X(54)
#define BLX_SLOTS_55(X) BLX_SLOTS_54(X) X(55)
#define BLX_SLOTS_56(X) BLX_SLOTS_55(X) X(56)
#define BLX_SLOTS_57(X) BLX_SLOTS_56(X) X(57)
#define BLX_SLOTS_58(X) BLX_SLOTS_57(X) X(58)
#define BLX_SLOTS_59(X) BLX_SLOTS_58(X) X(59)
#define BLX_SLOTS_60(X) BLX_SLOTS_59(X) X(60)
#define BLX_SLOTS_61(X) BLX_SLOTS_60(X) X(61)
#define BLX_SLOTS_62(X) BLX_SLOTS_61(X) X(62)
#define BLX_SLOTS_63(X) BLX_SLOTS_62(X) X(63)
#define BLX_SLOTS_64(X) BLX_SLOTS_63(X) X(64)
#define BLX_SLOTS_65(X) BLX_SLOTS_64(X) X(65)
#define BLX_SLOTS_66(X) BLX_SLOTS_65(X) X(66)
#define BLX_SLOTS_67(X) BLX_SLOTS_66(X) X(67)
#define BLX_SLOTS_68(X) BLX_SLOTS_67(X) X(68)
#define BLX_SLOTS_69(X) BLX_SLOTS_68(X) X(69)
#define BLX_SLOTS_70(X) BLX_SLOTS_69(X) X(70)
#define BLX_SLOTS_71(X) BLX_SLOTS_70(X) X(71)
#define BLX_SLOTS_72(X) BLX_SLOTS_71(X) X(72)
#define BLX_SLOTS_73(X) BLX_SLOTS_72(X) X(73)
#define BLX_SLOTS_74(X) BLX_SLOTS_73(X) X(74)
#define BLX_SLOTS_75(X) BLX_SLOTS_74(X) X(75)
#define BLX_SLOTS_76(X) BLX_SLOTS_75(X) X(76)
#define BLX_SLOTS_77(X) BLX_SLOTS_76(X) X(77)
#define BLX_SLOTS_78(X) BLX_SLOTS_77(X) X(78)
#define BLX_SLOTS_79(X) BLX_SLOTS_78(X) X(79)
#define BLX_SLOTS_80(X) BLX_SLOTS_79(X) X(80)
#define BLX_SLOTS_81(X) BLX_SLOTS_80(X) X(81)
#define BLX_SLOTS_82(X) BLX_SLOTS_81(X) X(82)
#define BLX_SLOTS_83(X) BLX_SLOTS_82(X) X(83)
#define BLX_SLOTS_84(X) BLX_SLOTS_83(X) X(84)
#define BLX_SLOTS_85(X) BLX_SLOTS_84(X) X(85)
#define BLX_SLOTS_86(X) BLX_SLOTS_85(X) X(86)
#define BLX_SLOTS_87(X) BLX_SLOTS_86(X) X(87)
#define BLX_SLOTS_88(X) BLX_SLOTS_87(X) X(88)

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
