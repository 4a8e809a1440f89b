// Iterators over the parts of faces and shells.
#include "KorBrIterators.h"

#include "KorBrFace.h"
#include "KorBrShell.h"

// Collects the edges, directed edges or faces of one face or shell into the array an iterator
// hands in; with no face or shell set, the array stays as it came.
void KorBrFaceEdgeItr::fill(KorArray<KorBrEdge*>& items) const {
  if (face_) face_->get_edges(items);
}

void KorBrFaceDirEdgeItr::fill(KorArray<KorBrDirEdge*>& items) const {
  if (face_) face_->get_diredges(items);
}

void KorBrShellFaceItr::fill(KorArray<KorBrFace*>& items) const {
  if (!shell_) return;
  for (std::size_t i = 0; i < shell_->n_faces(); ++i) items.append(shell_->face(i));
}

void KorBrShellEdgeItr::fill(KorArray<KorBrEdge*>& items) const {
  if (shell_) shell_->get_edges(items);
}
