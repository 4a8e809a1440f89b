// Quick surfacing: the intake of the selected curves, the order of the
// structure steps, clearing the structure, the conversion of the surfaces
// into meshes, chord-length parameters and the knot points.
#include "KorDMFuncQuickSurfacing.h"

void KorDMFuncQuickSurfacing::set_selected_curves(const KorArray<KorCgEntity*>&) {}

void KorDMFuncQuickSurfacing::get_knots(KorArray<Kor3dPoint>& points) const {
  points.resize(0);
}

void KorDMFuncQuickSurfacing::compute_structure() {}

void KorDMFuncQuickSurfacing::clear_structure() {}

void KorDMFuncQuickSurfacing::convert_objects() {}

void KorDMFuncQuickSurfacing::compute_parameters(const KorArray<Kor3dPoint>&, KorArray<double>& pars) const {
  pars.resize(0);
}
