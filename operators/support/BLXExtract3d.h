// BLXExtract3d: directions read from the geometry of host bodies.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorSupportExport.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXExtract3d {
 public:
  // The direction a curve or plane body stands for, as a unit vector. The
  // body's container is read in order; the first member that gives a
  // direction is taken:
  //  - a straight curve (a line, or a curve whose points all lie on the chord)
  //    as a bare curve, an edge or a wire's first edge: the direction from its
  //    start to its end (the edge's sense, not its curve's);
  //  - a planar face (a shell's first face, or a bare face) or a bare plane:
  //    the oriented normal (a face reversed to its shell gives the flipped
  //    surface normal);
  //  - any other curve, by `method`:
  //      0 the chord from the start point to the end point (a closed curve has
  //        none);
  //      1 the normal of the curve's plane, turning counter-clockwise with the
  //        curve (the area vector of its sampled polygon, closed by the chord);
  //        a curve that is not planar, or spans no area, has none.
  // `orientation` 1 keeps the direction, -1 reverses it.
  // S_OK with `direction` set; E_INVALIDARG for another orientation or
  // method, E_FAIL when the body gives no direction (a non-planar face, a
  // closed curve with method 0, an empty body); on failure `direction` is
  // left as it was.
  static HRESULT DirectionFromCurveOrPlane(const BLXBody_var& body, DRXMathVector& direction, int orientation,
                                           int method);
};
