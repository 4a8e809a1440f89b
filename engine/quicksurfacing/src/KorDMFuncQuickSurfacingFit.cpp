// Quick surfacing: splitting a polyline at a fraction of its chord length,
// refining it against its target geometry, and fitting a curve to it.
#include "KorDMFuncQuickSurfacing.h"

void KorDMFuncQuickSurfacing::split_point_set(KorArray<Kor3dPoint>&, KorArray<Kor3dPoint>&, double) {}

void KorDMFuncQuickSurfacing::refine_point_set(KorArray<Kor3dPoint>&, const KorCgCurve*) {}

void KorDMFuncQuickSurfacing::compute_approximating_curve(const KorArray<Kor3dPoint>&, const KorArray<double>&, bool,
                                                          KorDMObject*& object, KorSbBSpline*&) {
  object = nullptr;
}
