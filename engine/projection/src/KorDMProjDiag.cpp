// Projection diagnoses: removal of their display items.
#include "KorDMProjDiag.h"

#include "KorDMUtils.h"

KorDMProjDiag::~KorDMProjDiag() = default;

void KorDMProjDiag::clear_display(KorDiDraw* view) {
  if (!view) return;
  for (KorDiItemKey*& key : items_) KorDMUtils_view3(view, key);
  items_.clear();
}
