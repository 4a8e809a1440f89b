// BLXConvert3d: conversions between the kernel's 3D values (Kor3dPoint,
// Kor3dVector, Kor3dDirection, Kor3dPlane and their KorArray arrays) and the host's
// (DRXMathPoint, DRXMathVector, DRXMathDirection and their lists).
//
// Coordinates are copied unchanged (both sides use model units). The array
// conversions replace the whole target, element i of the source becoming
// element i (position i + 1 in a host list) of the target.
#pragma once

#include "BLXOperatorSupportExport.h"
#include "DRXMath.h"
#include "Kor3d.h"
#include "KorArray.h"

class BLX_OPERATOR_SUPPORT_API BLXConvert3d {
 public:
  static DRXMathPoint Point(const Kor3dPoint& point);
  static Kor3dPoint Point(const DRXMathPoint& point);
  static DRXMathVector Vector(const Kor3dVector& vector);
  static Kor3dVector Vector(const DRXMathVector& vector);
  // A null kernel direction (the kernel's answer for a null vector) has no
  // host counterpart: it reports to the product assertion hook and gives the
  // host's default direction, the x axis.
  static DRXMathDirection Direction(const Kor3dDirection& direction);
  static Kor3dDirection Direction(const DRXMathDirection& direction);

  // Planes: origin and axes carried over (the host's first and second
  // directions are the kernel's x and y axes). A kernel plane with a null
  // normal or x axis reports to the product assertion hook and gives the
  // host's xy plane through its origin.
  static DRXMathPlane Plane(const Kor3dPlane& plane);
  static Kor3dPlane Plane(const DRXMathPlane& plane);

  static void PointArray(const KorArray<Kor3dPoint>& points, DRXListValDRXMathPoint& out);
  static void PointArray(const DRXListValDRXMathPoint& points, KorArray<Kor3dPoint>& out);
  static void VectorArray(const KorArray<Kor3dVector>& vectors, DRXListValDRXMathVector& out);
  static void VectorArray(const DRXListValDRXMathVector& vectors, KorArray<Kor3dVector>& out);
  static void DirectionArray(const KorArray<Kor3dDirection>& directions, DRXListValDRXMathDirection& out);
  static void DirectionArray(const DRXListValDRXMathDirection& directions, KorArray<Kor3dDirection>& out);
  static void PlaneArray(const KorArray<Kor3dPlane>& planes, DRXListValDRXMathPlane& out);
  static void PlaneArray(const DRXListValDRXMathPlane& planes, KorArray<Kor3dPlane>& out);
};
