// Principal curvatures of a face at a parameter (private to the library).
#pragma once

#include "Kor3d.h"
#include "KorUVPar.h"

class KorCgSurfaceEval;

namespace kor_analysis {

struct Curvature {
  double k1 = 0.0, k2 = 0.0;  // signed, convex (bending away from `side`) positive; |k1| >= |k2|
  Kor3dVector d1, d2;         // principal directions (unit) of k1 and k2
  Kor3dVector normal;         // unit normal on `side`
};

// The curvatures at uv with the normal turned to the side of `flip` (false:
// Su x Sv). Where the frame degenerates, uv moves towards the box centre by
// a thousandth of the box, up to 20 times. False when no frame is found.
bool principal_curvatures(const KorCgSurfaceEval& surface, const KorUVPar& uv, bool flip, Curvature& out);

}  // namespace kor_analysis
