// KorGt_complete_bezier_net: the inner points of a control net from its
// boundary by the bilinearly blended Coons rule on the index grid: with
// s = i / (n - 1) and t = j / (m - 1),
//   P(i, j) = (1 - s) P(0, j) + s P(n-1, j) + (1 - t) P(i, 0) + t P(i, m-1)
//           - [(1 - s)(1 - t) P(0, 0) + s (1 - t) P(n-1, 0)
//              + (1 - s) t P(0, m-1) + s t P(n-1, m-1)].
// net[i][j] is the point of u index i and v index j; the boundary rows and
// columns stay. Failure for fewer than 2 x 2 points, rows of different
// lengths or a boundary point that is not finite.
#pragma once

#include "Kor3d.h"
#include "KorAnalysisExport.h"
#include "KorArray.h"
#include "KorResult.h"

KOR_ANALYSIS_API KorResult KorGt_complete_bezier_net(KorArray<KorArray<Kor3dPoint>>& net);
