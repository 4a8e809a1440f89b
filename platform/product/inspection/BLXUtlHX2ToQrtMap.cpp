// Host domains and cells to kernel entities.
#include "BLXUtlHX2ToQrtMap.h"

#include "DRXTopology.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrWire.h"

namespace {
// Appends borrowed pointers to the cells inside the entity; they stay valid only while the entity
// that owns them does.
void HX2AppendCells(const KorCgEntity* entity, KorArray<KorCgEntity*>* mapped) {
  if (!mapped) return;
  if (const KorBrShell* shell = KorBrShell::cast(entity)) {
    for (std::size_t i = 0; i < shell->n_faces(); ++i) mapped->append(shell->face(i));
  } else if (const KorBrWire* wire = KorBrWire::cast(entity)) {
    for (std::size_t i = 0; i < wire->n_edges(); ++i) mapped->append(wire->edge(i));
  } else {
    // The cast only fits the array's element type: both callers pass a copy they have just made
    // and may modify.
    mapped->append(const_cast<KorCgEntity*>(entity));
  }
}
}  // namespace

KorBrShell* BLXUtlHX2ToQrtMap::face_copy_as_shell(const KorBrFace* face) {
  KorBrFace* copy = face ? face->clone() : nullptr;
  if (!copy) return nullptr;
  // Read from the source face and set again on the shell's face below, so the result carries the
  // source's flag whatever shell creation did with it.
  const unsigned char orientation = face->orientation();
  KorBrShellOptions options;
  options.orientate = false;
  KorBrShell* shell = nullptr;
  if (!KorBr_CreateShell(copy, shell, &options).ok() || !shell) {
    // Without a shell the clone has no other owner, so it is freed here.
    delete copy;
    return nullptr;
  }
  shell->face(0)->set_orientation(orientation);
  return shell;
}

KorResult BLXUtlHX2ToQrtMap::map_domain(const BLXUtlHX2ToQrtDirective& directive, const DRXDomain* domain,
                                        KorCgEntity*& entity, KorArray<KorCgEntity*>* mapped) {
  entity = nullptr;
  if (!directive.factory()) return KorResult::failure("host to kernel map: no geometry factory");
  if (!domain) return KorResult::failure("host to kernel map: no domain");
  KorCgEntity* copy = nullptr;
  if (const KorBrShell* shell = KorBrShell::cast(domain->GetKorEntity()))
    copy = shell->clone();
  else if (const KorBrWire* wire = KorBrWire::cast(domain->GetKorEntity()))
    copy = wire->clone();
  if (!copy) return KorResult::failure("host to kernel map: the domain is neither a shell nor a wire");
  // Runs only after the copy exists, which keeps `mapped` untouched on failure. The cells listed
  // belong to the copy, not to the host's entity, so deleting the copy ends them too.
  HX2AppendCells(copy, mapped);
  entity = copy;
  return KorResult::success();
}

KorResult BLXUtlHX2ToQrtMap::map_cell(const BLXUtlHX2ToQrtDirective& directive, const DRXCell* cell,
                                      KorCgEntity*& entity, KorArray<KorCgEntity*>* mapped) {
  entity = nullptr;
  if (!directive.factory()) return KorResult::failure("host to kernel map: no geometry factory");
  if (!cell) return KorResult::failure("host to kernel map: no cell");
  KorCgEntity* copy = nullptr;
  if (const KorBrFace* face = KorBrFace::cast(cell->GetKorEntity())) {
    // With the flag, which is on by default, the entity is a shell and `mapped` gets the face
    // inside it. Without it, the entity and the mapped cell are the same face, so it must be
    // deleted once only.
    if (directive.stand_alone_face_as_shell())
      copy = face_copy_as_shell(face);
    else
      copy = face->clone();
  } else if (const KorBrEdge* edge = KorBrEdge::cast(cell->GetKorEntity())) {
    copy = edge->clone();
  }
  // Also reached when the face or edge was of the right kind but its copy could not be made.
  if (!copy) return KorResult::failure("host to kernel map: the cell is neither a face nor an edge");
  HX2AppendCells(copy, mapped);
  entity = copy;
  return KorResult::success();
}
