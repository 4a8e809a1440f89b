// The adjust protocol of the topology managers: a modelling function that
// changes objects calls prepare_adjust_aux before the change and adjust_aux
// after it. The first prepares the topology of the objects and, for every
// trimmed face whose boundary curves are among them, the face's own
// topology (one info per face, held in the caller's map); the second adjusts
// each face's topology, then the given one. Repeating the change and
// adjust_aux with the same infos starts each pass from the same neighbours.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorHashMap.h"

class KorDMObject;
class KorDMTopo;
class KorDMTopoAdjustInfo;
class KorCgSurface;

// second_slot: the entity slot of the pass; modify_neighbours: the pass may
// change objects the caller did not list; report_all: info's modified
// objects hold every listed object that is not a surface curve (else only
// the faces added here); prepare_drawn_in: objects appended to `objects`
// are prepared for modification. `objects` gets the added faces and the
// drawn-in objects appended. The map's infos belong to the caller (deleted
// here first). `prepared_info` (taken over) is an info that connect_single
// prepared: it serves the first face or is copied into `info`.
BLX_BASICS_API void prepare_adjust_aux(bool second_slot, bool modify_neighbours, bool report_all, bool prepare_drawn_in,
                                       KorArray<KorDMObject*>& objects, KorDMTopo& topo, KorDMTopoAdjustInfo& info,
                                       KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*>& face_infos,
                                       KorDMObject* driver, KorDMTopoAdjustInfo* prepared_info);

// Each face topology told its modified objects and adjusted (kordmtopo_utils
// 3773 when a face has no topology or its adjustment fails), then `topo`
// (3781). False when any adjustment failed.
BLX_BASICS_API bool adjust_aux(KorDMTopo& topo, const KorDMTopoAdjustInfo& info,
                               const KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*>& face_infos);

// Whether two surfaces are the same net: both with control points, the same
// bases, control points and weights bit for bit.
BLX_BASICS_API bool same_control_net(const KorCgSurface& a, const KorCgSurface& b);
