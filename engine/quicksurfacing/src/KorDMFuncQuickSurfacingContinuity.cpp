// Quick surfacing: the continuity connections between the surfaces of the
// two faces along a shared connection. Not built yet: no topology
// information, no connections.
#include "KorDMFuncQuickSurfacing.h"

void KorDMFuncQuickSurfacing::compute_topo_info(Face*, Connection*, KorArray<KorDMObject*>& objects,
                                                KorArray<KorUVPar>& uvs, KorArray<double>& ends) {
  objects.resize(0);
  uvs.resize(0);
  ends.resize(0);
}

void KorDMFuncQuickSurfacing::set_single_topology(Connection*) {}

void KorDMFuncQuickSurfacing::set_topology() {}
