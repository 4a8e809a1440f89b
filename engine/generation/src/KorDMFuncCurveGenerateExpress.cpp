// The curve-generation function's express points (curve mode 3: pick lines,
// preview, snapping) and automatic curves (mode 4: chained polygons). Not
// built yet: each operation refuses and changes nothing.
#include "KorDMFuncCurveGenerate.h"

void KorDMFuncCurveGenerate::set_snap_objects(const KorArray<const KorDbItemKey*>&) {}

bool KorDMFuncCurveGenerate::set_point_express(const Kor3dLine&, const Kor3dPlane&, bool, double, bool) {
  return false;
}

bool KorDMFuncCurveGenerate::preview(const Kor3dLine&, const Kor3dPlane&) {
  return false;
}

bool KorDMFuncCurveGenerate::snap_point(Kor3dPoint&) {
  return false;
}

bool KorDMFuncCurveGenerate::set_auto_curve(const KorArray<KorCgEntity*>&) {
  return false;
}

bool KorDMFuncCurveGenerate::compute_auto_curve() {
  return false;
}
