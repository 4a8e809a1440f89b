// The flat disc of the analyses' tests: the rational biquadratic Bezier
// surface whose boundary is the circle of radius r about c in the plane with
// normal n, with its centre control point completed by the Coons rule and
// weight 0.
#pragma once

#include "Kor3d.h"

class KorCgBezierSurface;

KorCgBezierSurface* KorAnalysisTest_make_disc(const Kor3dPoint& centre, const Kor3dVector& normal, double radius);
