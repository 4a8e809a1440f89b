// KorBtCopyFactory: deep copies of entities and containers with dependency
// records.
#include "KorBtCopyFactory.h"

#include "KorBrContainer.h"
#include "KorBrCopier.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrGeom.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtSourceObject.h"
#include "KorObjectDependency.h"

namespace {

// The copier's list of pairs drives the recording. Without sub_entities only pairs marked top are
// passed on.
void record_pairs(KorObjectDependency* recorder, const KorBrCopier& copier, bool sub_entities, bool modification,
                  int qualifier) {
  if (!recorder) return;
  const int type = modification ? KorObjectDependency::Modification : KorObjectDependency::Copy;
  for (const KorBrCopier::Pair& p : copier.pairs()) {
    if (!p.top && !sub_entities) continue;
    // A qualifier of 0 stands for none and is passed as null.
    recorder->record_dependency(p.original, p.copy, type, qualifier ? &qualifier : nullptr);
  }
}

void mark_sources(const KorBrCopier& copier) {
  for (const KorBrCopier::Pair& p : copier.pairs()) KorBt_set_source_object(p.copy, p.original);
}

// Replaces the entries by their copies, copying those not copied yet; the
// extra copies are collected.
void map_related(KorBrCopier& copier, KorArray<const KorCgEntity*>* related, KorArray<KorCgEntity*>* extras) {
  if (!related) return;
  // The entries are taken by reference, so the caller's array is rewritten in place. An entry that
  // cannot be copied becomes null, and null entries stay null.
  for (const KorCgEntity*& e : *related) {
    if (!e) continue;
    KorCgEntity* c = copier.lookup(e);
    if (!c) {
      // Using the same copier records this copy in its pairs too, so later marking and recording
      // cover it.
      c = copier.copy(e);
      if (c && extras) extras->append(c);
    }
    e = c;
  }
}

}  // namespace

void KorBtCopyFactory::set_dependency_options(bool record_sub_entities, bool record_as_modification, int qualifier) {
  record_sub_entities_ = record_sub_entities;
  record_as_modification_ = record_as_modification;
  qualifier_ = qualifier;
}

// One copier serves the entity and the related entries, so a related entry that was copied along
// with the entity, such as a vertex of a copied edge, maps to that very copy. Null comes back for
// no entity or a failed copy, and related is then unchanged.
KorCgEntity* KorBtCopyFactory::make_copy(const KorCgEntity* entity, KorArray<const KorCgEntity*>* related) {
  if (!entity) return nullptr;
  KorBrCopier copier;
  KorCgEntity* copy = copier.copy(entity);
  if (!copy) return nullptr;
  // Mapping comes before marking and recording, because it can add pairs that both must see. No
  // extras are collected, so entries copied separately are reachable by the caller through
  // related.
  map_related(copier, related, nullptr);
  if (mark_sources_) mark_sources(copier);
  record_pairs(recorder_, copier, record_sub_entities_, record_as_modification_, qualifier_);
  return copy;
}

KorBrShell* KorBtCopyFactory::make_copy(const KorBrShell* shell, KorArray<const KorCgEntity*>* related) {
  // The cast to the base type selects the general overload; without it the call would come back to
  // this one. The other typed overloads follow the same pattern.
  return static_cast<KorBrShell*>(make_copy(static_cast<const KorCgEntity*>(shell), related));
}

KorBrFace* KorBtCopyFactory::make_copy(const KorBrFace* face, KorArray<const KorCgEntity*>* related) {
  return static_cast<KorBrFace*>(make_copy(static_cast<const KorCgEntity*>(face), related));
}

KorBrWire* KorBtCopyFactory::make_copy(const KorBrWire* wire, KorArray<const KorCgEntity*>* related) {
  return static_cast<KorBrWire*>(make_copy(static_cast<const KorCgEntity*>(wire), related));
}

KorBrEdge* KorBtCopyFactory::make_copy(const KorBrEdge* edge, KorArray<const KorCgEntity*>* related) {
  return static_cast<KorBrEdge*>(make_copy(static_cast<const KorCgEntity*>(edge), related));
}

KorBrVertex* KorBtCopyFactory::make_copy(const KorBrVertex* vertex, KorArray<const KorCgEntity*>* related) {
  return static_cast<KorBrVertex*>(make_copy(static_cast<const KorCgEntity*>(vertex), related));
}

KorResult KorBtCopyFactory::copy_container(const KorBrContainer* source, KorBrContainer* target,
                                           const KorString* type_name, KorArray<const KorCgEntity*>* entities) {
  if (!source || !target) return kor_br::fail("KorBtCopyFactory::copy_container: no container");
  // A single copier for all members lets the entries in entities be matched with copies made for
  // any of them.
  KorBrCopier copier;
  KorResult result;
  for (const KorCgEntity* m : *source) {
    // Without a type name all members are copied; otherwise those of another type are skipped.
    if (type_name && !m->isA(type_name)) continue;
    KorCgEntity* c = copier.copy(m);
    if (!c) {
      result = kor_br::fail("KorBtCopyFactory::copy_container: an entity cannot be copied");
      // Copying stops at the first failure, but the copies already added stay in the target.
      break;
    }
    target->add_member(c);
  }
  if (result.ok()) {
    KorArray<KorCgEntity*> extras;
    map_related(copier, entities, &extras);
    // Entries of entities that were not among the copied members get copies of their own, and the
    // target takes these in as members too.
    for (KorCgEntity* c : extras) target->add_member(c);
  }
  // This also runs after a failure, so the copies that did reach the target still get their source
  // and their records.
  if (mark_sources_) mark_sources(copier);
  record_pairs(recorder_, copier, record_sub_entities_, record_as_modification_, qualifier_);
  return result;
}
