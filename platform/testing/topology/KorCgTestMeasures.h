// Independent measurements of offset surfaces, shared by the tests and the
// benchmarks: the exact offset point of a surface, and the largest distance of
// a result surface from the exact offset, matched by parameter on a grid.
#pragma once

#include <functional>

#include "Kor3d.h"
#include "KorUVPar.h"

class KorCgSurface;

// The exact offset S(uv) + d N(uv) of a surface (unit normal along Su x Sv).
Kor3dPoint KorCgTest_exact_offset(const KorCgSurface& surface, const KorUVPar& uv, double distance);

// The largest distance found, and where on the result it lies (-1 for an empty grid).
struct KorCgTestDeviation {
  double deviation = -1.0;
  Kor3dPoint position;
};

// Largest |R(uv) - (S(uv) + d(uv) N(uv))| over an n x n grid (n >= 2) of the uv box
// [lo, hi], where R is the result and S the input surface.
KorCgTestDeviation KorCgTest_offset_deviation(const KorCgSurface& result, const KorCgSurface& input, const KorUVPar& lo,
                                              const KorUVPar& hi,
                                              const std::function<double(const KorUVPar&)>& distance, int n);
