// Shared steps of the topology operators: the input model (copies of the
// inputs, made in one copy run, each named with its reference text) and the
// result lists (counted references on the results, so that containers may
// share them).
#pragma once

#include "KorArray.h"
#include "KorResult.h"

class KorBrContainer;
class KorCgEntity;

namespace korbt_detail {
// Copies of the entities (null entries skipped) into the container, each
// named with the text at the same index. Failure for a null container or an
// entity that cannot be copied.
KorResult copy_inputs(const KorArray<const KorCgEntity*>& entities, const KorArray<const char*>& names,
                      KorBrContainer* container);
// Adds the entities (null entries skipped) to the container. Failure for a
// null container.
KorResult add_results(const KorArray<KorCgEntity*>& entities, KorBrContainer* container);
// A counted reference held by an operator; release lets go (deleting the
// entity when no other holder is left).
void hold(const KorCgEntity* entity);
void release(const KorCgEntity* entity);
}  // namespace korbt_detail
