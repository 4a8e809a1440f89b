// The curve-generation function's display: the point sets and the express
// preview curves in the view of the attached modifier.
#include "KorDMFuncCurveGenerate.h"
#include "KorDMUtils.h"

void KorDMFuncCurveGenerate::draw() {
  KorDMFunc::draw();
  if (!parameters_set_ || !get_view()) return;
  KorDiDraw* view = get_view();
  for (KorDiItemKey*& key : point_item_keys_) KorDMUtils_view3(view, key);
  point_item_keys_.resize(0);
  for (KorDiItemKey*& key : preview_item_keys_) KorDMUtils_view3(view, key);
}
