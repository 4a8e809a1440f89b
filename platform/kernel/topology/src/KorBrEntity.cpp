// KorBrEntity (release rule, validity report).
#include "KorBrEntity.h"

#include "KorAssert.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtDeletedWhileHeld = 60;
}  // namespace

KOR_DEFINE_TYPE(KorBrEntity);

void KorBr_release(const KorObject* object) {
  if (!object) return;
  object->remove_ref();
  if (object->n_refs() == 0) delete object;
}

KorBrEntity::~KorBrEntity() {
  // A holder still references the entity: it keeps a dangling pointer.
  if (n_refs() > 0) qrt_soft_assertion("korbrentity", kAtDeletedWhileHeld);
}

KorResult KorBrEntity::check_validity() const {
  return is_valid() ? KorResult() : KorResult::failure(KorString(class_name().c_str()) + KorString(": not valid"));
}
