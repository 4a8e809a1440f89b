// The disc of the flat-region diagnosis: a rational biquadratic Bezier
// surface over a 3 x 3 net in the plane through the centre c with normal n
// (a Kor3dPlane of the point and the direction, no reference direction);
// row by row the plane parameters (r, 0), (r, r), (0, r) / (r, -r), centre,
// (-r, r) / (0, -r), (-r, -r), (-r, 0) with weights sqrt 2, 1, sqrt 2 /
// 1, 0, 1 / sqrt 2, 1, sqrt 2, so that its four boundary curves are quarter
// circles of radius r about c. The centre point is completed by
// KorGt_complete_bezier_net and keeps weight 0. A new surface owned by the
// caller; null when it cannot be made.
#pragma once

#include "Kor3d.h"

class KorCgBezierSurface;

KorCgBezierSurface* BLXMakeFlatRegionDisc(const Kor3dPoint& centre, const Kor3dDirection& normal, double radius);
