// KorBt_merge_wires: joins, in place, wires of an array whose ends meet.
//
// Two open wires whose end vertices lie within the tolerance of each other
// become one: the second's edges are added to the first (turned around when
// needed, so that the chain runs on), the meeting vertices become one vertex
// (the first wire's), and the second wire, now without edges, is deleted and
// taken out of the array. Pairs are looked for in array order (the first
// wire with the earliest partner first) until no pair is left; a wire whose
// ends meet is not joined with itself here. With `geometric` true the ends
// of a wire are its end points; with false its end vertices (the same
// either way for the wires this kernel builds). A dependency recorder, when
// given, receives (removed wire -> kept wire, type 5 Merge) per join.
// Failure for a tolerance that is not above 0 (or NaN); null entries stay.
#pragma once

#include "KorAnalysisExport.h"
#include "KorArray.h"
#include "KorResult.h"

class KorBrWire;
class KorObjectDependency;

KOR_ANALYSIS_API KorResult KorBt_merge_wires(double tolerance, bool geometric, KorArray<KorBrWire*>& wires,
                                             KorObjectDependency* recorder);
