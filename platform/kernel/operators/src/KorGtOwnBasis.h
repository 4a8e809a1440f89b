// The geometry of a kernel operator on its own basis, shared by the
// smoothing and the refit operators: the coefficient rows a boundary
// transition quality keeps, and a surface or curve as the polynomial spline
// it is (a control-point geometry's own spline; a plane or line as the exact
// affine spline over its range). Internal to the operators library and free
// of the fitting machinery.
#pragma once

#include "KorResult.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"

class KorCgCurve;
class KorCgSurface;

namespace korgt_basis {
// Kept coefficient rows of a boundary transition quality: -1 none (DC), 0 the
// boundary (C0), 1 also the cross tangents (G1, C1), 2 (G2, C2), 3 (higher).
int keep_level(int quality);

// The surface as a polynomial spline: fails for an invalid or rational
// surface and for kinds without a basis. Messages start with `who`.
KorResult surface_spline(const KorCgSurface* surface, const char* who, KorSbQrt2Spline& out);
// The curve alike.
KorResult curve_spline(const KorCgCurve* curve, const char* who, KorSbQrt1Spline& out);
}  // namespace korgt_basis
