// Quick surfacing: knot normals and the faces traced as closed loops of
// connections. Not built yet: every step refuses (no faces).
#include "KorDMFuncQuickSurfacing.h"

void KorDMFuncQuickSurfacing::compute_normals() {}

void KorDMFuncQuickSurfacing::compute_faces() {}

void KorDMFuncQuickSurfacing::compute_face(Knot*, int) {}

void KorDMFuncQuickSurfacing::compute_special_face() {}

void KorDMFuncQuickSurfacing::create_single_face(const KorArray<Knot*>&) {}
