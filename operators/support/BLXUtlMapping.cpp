// The datum-mode mapping between host bodies and kernel containers.
#include "BLXUtlMapping.h"

#include <cstdio>

#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBtCopyFactory.h"
#include "KorCgEntity.h"
#include "KorObjectDependency.h"

// Marks kernel entities with adjustment flags, copies a body's members into a kernel container,
// and makes a body from a container with a journal of where each member came from. The two
// conversions meet in the wrapper: map_container stores each copy under its body position, and
// map_body follows the recorder back from each result member until it reaches one of those copies.
// Both calls therefore need the same wrapper for a source to be found.
KOR_DEFINE_TYPE(BLXUtlMappingAdjustments);

BLXUtlMappingAdjustments* BLXUtlMappingAdjustments::find(const KorCgEntity* entity) {
  if (!entity) return nullptr;
  return dynamic_cast<BLXUtlMappingAdjustments*>(entity->find_attrib(BLXUtlMappingAdjustments::type_id()));
}

bool BLXUtlMappingAdjustments::get_uv_exchanged_from_object(const KorCgEntity* entity) {
  const BLXUtlMappingAdjustments* mark = find(entity);
  return mark && mark->uv_exchanged;
}

bool BLXUtlMappingAdjustments::get_vertices_exchanged_from_object(const KorCgEntity* entity) {
  const BLXUtlMappingAdjustments* mark = find(entity);
  return mark && mark->vertices_exchanged;
}

namespace {
// Returns the existing mark or attaches a new one, so setting one flag leaves the other as it was.
// It gives null for a null entity or a refused attribute, and the setters then do nothing.
BLXUtlMappingAdjustments* mark_of(KorCgEntity* entity) {
  BLXUtlMappingAdjustments* mark = BLXUtlMappingAdjustments::find(entity);
  if (mark || !entity) return mark;
  mark = new BLXUtlMappingAdjustments;
  if (!entity->add_attrib(mark)) {
    delete mark;
    return nullptr;
  }
  return mark;
}
}  // namespace

void BLXUtlMappingAdjustments::set_uv_exchanged(KorCgEntity* entity, bool exchanged) {
  if (BLXUtlMappingAdjustments* mark = mark_of(entity)) mark->uv_exchanged = exchanged;
}

void BLXUtlMappingAdjustments::set_vertices_exchanged(KorCgEntity* entity, bool exchanged) {
  if (BLXUtlMappingAdjustments* mark = mark_of(entity)) mark->vertices_exchanged = exchanged;
}

// Compares addresses only and returns the first match. Positions start at 1, which leaves 0 free
// to mean unknown.
int BLXUtlZpkObjectDependency::position_of(const KorCgEntity* kernel) const {
  for (std::size_t i = 0; i < entities_.size(); ++i)
    if (entities_[i] == kernel) return positions_[i];
  return 0;
}

BLXUtlZpkObjectDependency* BLXUtlHX2ToQrtMap::create_zpk_object_dependency(KorObjectDependency* recorder, bool, bool) {
  return recorder ? new BLXUtlZpkObjectDependency(recorder) : nullptr;
}

KorBtContainer* BLXUtlHX2ToQrtObjMap::map_container(const BLXBody* body, DRXGeoFactory_var&,
                                                    BLXUtlZpkObjectDependency* wrapper, int, int, int, int, int, int,
                                                    int, int, int, int) {
  const KorBtContainer* source = BLXGetBodyContainer(body);
  if (!source || !wrapper) return nullptr;
  KorArray<KorCgEntity*> members;
  source->get_members_in_order_of_addition(members);
  auto* container = new KorBtContainer;
  KorBtCopyFactory copier;
  for (std::size_t i = 0; i < members.size(); ++i) {
    KorCgEntity* copy = copier.make_copy(members[i]);
    // A copy that was not added does not belong to the container yet, so it is deleted separately
    // before the container is destroyed; for a failed copy the delete acts on null and does
    // nothing.
    if (!copy || container->add_member(copy).failed()) {
      delete copy;
      KorBt_destroy_container(container);
      return nullptr;
    }
    wrapper->record(static_cast<int>(i) + 1, copy);
  }
  return container;
}

KorResult BLXUtlQrtToHX2ObjMap::map_body(const KorBtContainer* container, DRXGeoFactory_var& factory, BLXBody_var& body,
                                         const BLXUtlZpkObjectDependency* wrapper, DRXCGMJournalList* journal, int) {
  body = NULL_var;
  if (!container || !factory || !journal) return KorResult::failure("map_body: missing container, factory or journal");
  if (FAILED(BLXCreateBodyFromContainerCopy(factory, container, body)) || !body)
    return KorResult::failure("map_body: the body cannot be made");
  // Without a wrapper there is no recorder, the search below is skipped and each member is
  // journalled as new.
  KorObjectDependency* recorder = wrapper ? wrapper->get_kernel_recorder() : nullptr;
  for (std::size_t i = 0; i < container->size(); ++i) {
    // Sources are followed back through the recorder (copies of copies)
    // until one of the conversion's entities is met.
    int source = 0;
    KorArray<const KorObject*> layer;
    // The search starts from the container's own member, not from its copy in the new body,
    // because the container's entities are the ones handed to the recorder.
    layer.append(container->member(i));
    // Goes back one generation per pass and stops at the first known source, when no sources are
    // left, or after 8 generations, so the search ends even if records form a loop. For example, a
    // first member made from X, where X was made from the copy of body member 3, finds nothing in
    // pass one and 3 in pass two, giving "1 from 3".
    for (int depth = 0; depth < 8 && recorder && !source && !layer.empty(); ++depth) {
      KorArray<const KorObject*> next;
      for (const KorObject* o : layer) {
        KorArray<const KorObject*> sources;
        if (recorder->get_source_objects(o, sources).failed()) continue;
        for (const KorObject* s : sources) {
          // The first hit in a generation wins. A source that is not a KorCgEntity casts to null
          // and matches no recorded copy.
          if (!source) source = wrapper->position_of(dynamic_cast<const KorCgEntity*>(s));
          next.append(s);
        }
      }
      layer = next;
    }
    // A 20-digit index, " from " and a 10-digit position take 37 characters with the terminator,
    // so the text fits.
    char text[64];
    if (source)
      std::snprintf(text, sizeof text, "%zu from %d", i + 1, source);
    else
      std::snprintf(text, sizeof text, "%zu new", i + 1);
    journal->AddItem(DRXString(text));
  }
  return KorResult();
}
