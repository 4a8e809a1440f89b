// Segmentation of modelled objects: where an object's segment boundaries are
// inserted, split, trimmed or removed. compute_segment_parameters turns a
// caller's request (positions, a count or a spacing, the mode) into the list
// of parameters on the object's geometry at which its segmentation changes.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"

class KorDMObject;
class KorDMPar;

// Most parameters one request may produce; a request asking for more is
// refused with a report and appends nothing.
inline constexpr int kMaxSegmentParameters = 100000;

// Appends the parameters at which `object` is segmented (KorDMCurvePar,
// KorDMPolygonPar or KorDMSurfacePar, owned by the caller).
//   insertion      the insertion family (insert, split, trim); false: removal
//                  or a polygon mode
//   split          admits positions next to existing break points
//   polygon_mode   polygon refine or filter: each point gives its parameter
//   segment_count  pieces per segment; -1: from `spacing` (largest piece
//                  length); 0: at the points
// Answers whether a parameter was appended (and true in polygon mode on a
// polygon). Refused with a report, appending nothing: no object, a face or
// surface-curve object in the wrong modelling mode, a count below -1, a
// spacing that is not a positive number with count -1, NaN points, more
// parameters than kMaxSegmentParameters.
BLX_BASICS_API bool compute_segment_parameters(KorDMObject* object, const KorArray<Kor3dPoint>& points, bool insertion,
                                               bool split, bool polygon_mode, int segment_count, double spacing,
                                               KorArray<KorDMPar*>& parameters);
