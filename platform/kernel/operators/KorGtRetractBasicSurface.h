// KorGt_retract_basic_surface: crops the surface of a face to the face's uv
// box (KorBrUtils::KorBrFace_GetUVRanges, clamped to the surface's range).
// The parametrisation stays: a point of the face has the same uv on the new
// surface, so the face keeps its loops and its edges as they are. A
// control-point surface becomes a spline surface over the box (a Bezier
// surface is cropped as the spline it is, not re-parametrised), a plane a
// plane over the box; other surfaces are cropped by their own trim_extend.
//
//   with_margin   false: exactly the uv box; true: the box widened by 1% of
//                 its size on each side (still inside the surface's range)
//   replace       true: the face takes the new surface (its surface curves
//                 follow) and `surface` points to it, owned by the face;
//                 false: `surface` is a new surface owned by the caller and
//                 the face keeps its own
//
// Failures (`surface` null, the face unchanged): a null face, a face without
// surface, a uv box outside the surface's range, a surface that cannot be
// cropped.
#pragma once

#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBrFace;
class KorCgSurface;

KOR_OPERATORS_API KorResult KorGt_retract_basic_surface(KorBrFace* face, KorCgSurface*& surface, bool with_margin,
                                                        bool replace);
