// The adjust protocol of the topology managers (first cut): a modelling
// function that changes objects prepares one adjust record for the topology
// of its modifier and one per face topology that its objects touch, changes
// the objects, then runs the adjustment. The records say which objects were
// modified; the topologies readjust from them (objects_are_modified, adjust).
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorHashMap.h"

class KorDMObject;
class KorDMTopo;
class KorDMTopoAdjustInfo;

// Deletes every record of `face_infos` and clears it; then `info` lists the
// objects for `topo`, and every face (a face object or the mother face of a
// half-edge object) that has a topology of its own gets a new record listing
// its objects among `objects` (owned by the map). The four flags, `object`
// and `object_info` are kept for the full protocol.
BLX_BASICS_API void prepare_adjust_aux(bool flag1, bool flag2, bool flag3, bool flag4, KorArray<KorDMObject*>& objects,
                                       KorDMTopo& topo, KorDMTopoAdjustInfo& info,
                                       KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*>& face_infos,
                                       KorDMObject* object, KorDMTopoAdjustInfo* object_info);

// For every face record: the face's topology is told its modified objects and
// adjusted (kordmtopo_utils 3773 when the face has no topology or the
// adjustment fails); then the same for `topo` with `info` (3781). False when
// any adjustment failed.
BLX_BASICS_API bool adjust_aux(KorDMTopo& topo, const KorDMTopoAdjustInfo& info,
                               const KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*>& face_infos);
