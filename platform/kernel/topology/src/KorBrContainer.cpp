// Kernel containers and the free functions that destroy, copy and list them.
#include "KorBrContainer.h"

#include <unordered_set>

#include "KorBrCopier.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrEntity.h"
#include "KorBrFace.h"
#include "KorBrGeom.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtCopyFactory.h"

// Keeps members in an array for order and in a hash index for membership tests, and holds one
// reference on each member. The two structures change together in add_member, remove_member and
// clear, so a new path that alters one must alter the other. Copying is handed to a fresh
// KorBtCopyFactory per call. Of the two extract functions, one lists members, optionally opened by
// one level, and the other walks down the topology to find entities by name.
KOR_DEFINE_TYPE(KorBrContainer);
KOR_DEFINE_TYPE(KorBtContainer);

KorBrContainer::~KorBrContainer() {
  clear();
}

KorBrContainer* KorBrContainer::clone() const {
  auto* copy = new KorBrContainer();
  KorBr_copy_container_contents(this, copy);
  return copy;
}

KorBtContainer* KorBtContainer::clone() const {
  auto* copy = new KorBtContainer();
  KorBr_copy_container_contents(this, copy);
  return copy;
}

// A second addition of the same entity answers a warning and takes no second reference, so one
// remove_member always balances one successful addition.
KorResult KorBrContainer::add_member(KorCgEntity* entity) {
  if (!entity) return kor_br::fail("KorBrContainer::add_member: no entity");
  if (index_.count(entity)) return KorResult::warning(KorString("KorBrContainer::add_member: already a member"));
  members_.append(entity);
  index_.insert(entity);
  entity->add_ref();
  return KorResult();
}

KorResult KorBrContainer::remove_member(KorCgEntity* entity) {
  if (!entity || !index_.count(entity)) return kor_br::fail("KorBrContainer::remove_member: not a member");
  const long at = members_.find(entity);
  if (at >= 0) members_.remove(static_cast<std::size_t>(at));
  index_.erase(entity);
  entity->remove_ref();
  return KorResult();
}

bool KorBrContainer::is_member(const KorCgEntity* entity) const {
  return entity && index_.count(entity) > 0;
}

void KorBrContainer::get_members_in_order_of_addition(KorArray<KorCgEntity*>& members) const {
  members = members_;
}

void KorBrContainer::clear() {
  // The members move to a local array and the index is emptied before the first release, so the
  // container already reads as empty should a release lead back to it.
  KorArray<KorCgEntity*> held;
  held.swap(members_);
  index_.clear();
  for (KorCgEntity* e : held) KorBr_release(e);
}

Kor3dBBox KorBrContainer::bbox() const {
  Kor3dBBox box;
  for (const KorCgEntity* e : members_) box.add(e->bbox());
  return box;
}

KorResult KorBr_destroy_container(KorBrContainer* container) {
  delete container;
  return KorResult();
}

KorResult KorBt_destroy_container(KorBtContainer* container) {
  delete container;
  return KorResult();
}

KorResult KorBr_copy_container_contents(const KorBrContainer* source, KorBrContainer* target) {
  KorBtCopyFactory factory;
  return factory.copy_container(source, target);
}

// With decompose, a shell or wire is replaced by its faces or edges: a shell of 6 faces plus a
// wire of 4 edges gives 10 entries, without it 2. The type filter then sees the pieces, so a shell
// itself is not listed. Nothing removes duplicates, and an edge shared by two wires appears twice.
// With reset the array is emptied even when the container is null.
KorResult KorBt_extract_from_container(const KorBrContainer* container, KorArray<KorCgEntity*>& entities,
                                       const KorString* type_name, bool decompose, bool reset) {
  if (reset) entities.clear();
  if (!container) return kor_br::fail("KorBt_extract_from_container: no container");
  auto take = [&](KorCgEntity* e) {
    if (e && (!type_name || e->isA(type_name))) entities.append(e);
  };
  for (KorCgEntity* m : *container) {
    if (decompose) {
      if (KorBrShell* s = KorBrShell::cast(m)) {
        for (std::size_t i = 0; i < s->n_faces(); ++i) take(s->face(i));
        continue;
      }
      if (KorBrWire* w = KorBrWire::cast(m)) {
        for (std::size_t i = 0; i < w->n_edges(); ++i) take(w->edge(i));
        continue;
      }
    }
    take(m);
  }
  return KorResult();
}

namespace {

// Depth-first walk over an entity and its sub-entities, each once.
void walk(const KorCgEntity* e, std::unordered_set<const KorCgEntity*>& seen, KorArray<const KorCgEntity*>& out) {
  // The insertion tests and marks in one step, so an edge reached from two faces is listed once
  // and the recursion ends even on a cycle. The parent is appended before its parts. Curves and
  // surfaces are not descended into.
  if (!e || !seen.insert(e).second) return;
  out.append(e);
  if (auto* s = KorBrShell::cast(e)) {
    for (std::size_t i = 0; i < s->n_faces(); ++i) walk(s->face(i), seen, out);
  } else if (auto* f = KorBrFace::cast(e)) {
    for (std::size_t i = 0; i < f->n_boundaries(); ++i) walk(f->boundary(i), seen, out);
  } else if (auto* b = KorBrBoundary::cast(e)) {
    walk(b->loop1(), seen, out);
    walk(b->loop2(), seen, out);
  } else if (auto* l = KorBrLoop::cast(e)) {
    for (std::size_t i = 0; i < l->n_diredges(); ++i) walk(l->diredge(i), seen, out);
  } else if (auto* d = KorBrDirEdge::cast(e)) {
    walk(d->edge(), seen, out);
  } else if (auto* ed = KorBrEdge::cast(e)) {
    walk(ed->start_vertex(), seen, out);
    walk(ed->end_vertex(), seen, out);
  } else if (auto* w = KorBrWire::cast(e)) {
    for (std::size_t i = 0; i < w->n_edges(); ++i) walk(w->edge(i), seen, out);
  }
}

}  // namespace

// Matches are listed in walk order and `entity` is the first of them. Finding no match is still a
// success, with a null `entity` and an empty array, so callers must test the outputs and not just
// the result.
KorResult KorBr_extract_from_container(KorBrContainer* model, KorString reference, const KorString* type_name,
                                       const KorCgEntity*& entity, KorArray<const KorCgEntity*>& entities) {
  entity = nullptr;
  entities.clear();
  if (!model) return kor_br::fail("KorBr_extract_from_container: no container");
  std::unordered_set<const KorCgEntity*> seen;
  KorArray<const KorCgEntity*> all;
  for (const KorCgEntity* m : *model) walk(m, seen, all);
  for (const KorCgEntity* e : all) {
    if (type_name && !e->isA(type_name)) continue;
    // Only a KorBrEntity carries a name here; other entities, and those with a null name, are
    // passed over.
    const KorBrEntity* b = dynamic_cast<const KorBrEntity*>(e);
    const KorString* name = b ? b->name() : nullptr;
    if (name && *name == reference) entities.append(e);
  }
  if (!entities.is_empty()) entity = entities[0];
  return KorResult();
}
