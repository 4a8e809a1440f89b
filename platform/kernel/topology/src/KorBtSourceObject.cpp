// The source object of converted copies (see KorBtSourceObject.h).
#include "KorBtSourceObject.h"

// Ties a copy to the object it was made from through an attribute; an object without that
// attribute counts as its own source.
KOR_DEFINE_TYPE(KorSourceObjectAttrib);

namespace {
const KorSourceObjectAttrib* source_attrib(const KorCgEntity* object) {
  return dynamic_cast<const KorSourceObjectAttrib*>(object->find_attrib(KorSourceObjectAttrib::type_id()));
}
}  // namespace

const KorCgEntity* get_zpk_source_object_from_object(const KorCgEntity* object) {
  if (!object) return nullptr;
  const KorSourceObjectAttrib* attrib = source_attrib(object);
  return attrib ? attrib->source() : object;
}

// Earlier source attributes are removed first, so a copy marked twice keeps the latest source.
void KorBt_set_source_object(KorCgEntity* copy, const KorCgEntity* source) {
  if (!copy || !source) return;
  while (KorAttrib* old = copy->find_attrib(KorSourceObjectAttrib::type_id())) copy->remove_attrib(old);
  copy->add_attrib(new KorSourceObjectAttrib(source));
}
