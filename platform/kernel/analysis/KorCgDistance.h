// KorCg_distance: the closest point of a surface to a point over the whole
// surface (the kernel's global closest-point search, KelCgSrfDistPt), with
// the foot point's parameter, the foot point and the distance.
#pragma once

#include "Kor3d.h"
#include "KorAnalysisExport.h"
#include "KorResult.h"
#include "KorUVPar.h"

class KorCgSurface;

// tolerance: the distance accuracy of the search (<= 0: the point tolerance).
// Failure (outputs unchanged) for a null or invalid surface or a NaN point.
KOR_ANALYSIS_API KorResult KorCg_distance(const Kor3dPoint& point, const KorCgSurface* surface, double tolerance,
                                          KorUVPar& uv, Kor3dPoint* foot = nullptr, double* distance = nullptr);
