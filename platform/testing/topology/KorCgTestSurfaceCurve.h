// A curve lying exactly on a surface, for the tests of fills and
// projections: C(t) = S(c + r (cos t, sin t)) in the surface's uv, t over
// [0, 2 pi] (closed), with exact first and second derivatives from the
// surface's partials. The surface is not owned and must outlive the curve.
// KorCgTest_make_uv_circle_curve gives a new curve owned by the caller.
#pragma once

#include "Kor3d.h"
#include "KorUVPar.h"

class KorCgCurve;
class KorCgSurface;

KorCgCurve* KorCgTest_make_uv_circle_curve(const KorCgSurface* surface, const KorUVPar& centre, double radius_u,
                                           double radius_v);
