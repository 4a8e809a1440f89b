// Shared steps of the topology operators: input and result models.
#include "KorBtModelSupport.h"

#include "KorBrContainer.h"
#include "KorBrEntity.h"
#include "KorBtCopyFactory.h"
#include "KorCgEntity.h"

namespace korbt_detail {

KorResult copy_inputs(const KorArray<const KorCgEntity*>& entities, const KorArray<const char*>& names,
                      KorBrContainer* container) {
  if (!container) return KorResult::failure("get_input_model: no container");
  KorArray<const KorCgEntity*> originals;
  KorArray<const char*> labels;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    if (!entities[i]) continue;
    originals.append(entities[i]);
    labels.append(i < names.size() ? names[i] : "");
  }
  if (originals.empty()) return KorResult();
  // One run: the first entity is copied, the others ride along as related
  // entities, so that sub-entities shared between inputs stay shared.
  KorArray<const KorCgEntity*> related;
  for (std::size_t i = 1; i < originals.size(); ++i) related.append(originals[i]);
  KorBtCopyFactory copier;
  KorCgEntity* first = copier.make_copy(originals[0], &related);
  KorArray<KorCgEntity*> copies;
  copies.append(first);
  for (const KorCgEntity* c : related) copies.append(const_cast<KorCgEntity*>(c));
  KorResult result;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    KorCgEntity* c = copies[i];
    if (!c) {
      result = KorResult::failure("get_input_model: an input cannot be copied");
      continue;
    }
    c->set_name(KorString(labels[i]));
    if (container->is_member(c)) continue;  // an input given twice
    hold(c);
    container->add_member(c);
    release(c);
  }
  return result;
}

KorResult add_results(const KorArray<KorCgEntity*>& entities, KorBrContainer* container) {
  if (!container) return KorResult::failure("get_result_model: no container");
  for (KorCgEntity* e : entities)
    if (e && !container->is_member(e)) container->add_member(e);
  return KorResult();
}

void hold(const KorCgEntity* entity) {
  if (entity) entity->add_ref();
}

void release(const KorCgEntity* entity) {
  KorBr_release(entity);
}

}  // namespace korbt_detail
