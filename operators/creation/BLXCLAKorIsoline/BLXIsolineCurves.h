// The isolines of one face: the distribution and number procedures of the
// isoline operator, on a face's own isoparametric curves.
//
// Direction 1 makes curves of constant V (the stepped parameter is V, the
// curves run in U), direction 0 curves of constant U. Ranges are the face's
// range_u() and range_v(). A limit [a, b] (relative, over the other
// parameter's range, taken in increasing order) trims each curve this call
// made with trim_extend. Only the curves a call appends are limited: the list
// is never read beyond them. Curves that come out degenerate (shorter than
// the point tolerance) are dropped. Each call answers how many curves it
// appended.
#pragma once

#include "KorArray.h"

class KorBrFace;
class KorCgCurve;

// n = BLXIsolineDistributionCount(r0, r1, d) isolines at r0 + i d.
int BLXIsolineDistribution(const KorBrFace& face, int direction, double r0, double r1, double d, bool limit, double a,
                           double b, KorArray<KorCgCurve*>& curves);
// m > 1: at the start, the end, then m - 2 evenly inside; m <= 1: one at x.
int BLXIsolineNumber(const KorBrFace& face, int direction, int m, double x, bool limit, double a, double b,
                     KorArray<KorCgCurve*>& curves);
