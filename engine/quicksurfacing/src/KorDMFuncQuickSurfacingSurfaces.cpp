// Quick surfacing: the four-sided surfaces of each face, fitted to the
// face's boundary pieces and joined inside the face. Not built yet: no
// surfaces are made.
#include "KorDMFuncQuickSurfacing.h"

void KorDMFuncQuickSurfacing::compute_surfaces(bool) {}

void KorDMFuncQuickSurfacing::compute_surface(Face*, bool) {}

void KorDMFuncQuickSurfacing::compute_object(KorDMObject*, const KorArray<Kor3dPoint>&, const KorArray<double>&,
                                             const KorArray<Kor3dPoint>&, const KorArray<double>&,
                                             const KorArray<Kor3dPoint>&, const KorArray<double>&,
                                             const KorArray<Kor3dPoint>&, const KorArray<double>&,
                                             const KorArray<bool>&) {}
