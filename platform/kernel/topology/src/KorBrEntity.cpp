// KorBrEntity (attributes, release rule) and KorNameAttrib.
#include "KorBrEntity.h"

#include "KorAssert.h"

KOR_DEFINE_TYPE(KorNameAttrib);
KOR_DEFINE_TYPE(KorBrEntity);

void KorBr_release(const KorObject* object) {
  if (!object) return;
  object->remove_ref();
  if (object->n_refs() == 0) delete object;
}

KorBrEntity::~KorBrEntity() {
  // A holder still references the entity: it keeps a dangling pointer.
  if (n_refs() > 0) qrt_soft_assertion("korbrentity", 60);
  for (KorAttrib* a : attribs_) {
    a->remove_ref();
    if (a->n_refs() == 0) delete a;
  }
}

bool KorBrEntity::add_attrib(KorAttrib* attrib) {
  if (!attrib || attribs_.contains(attrib)) return false;
  attribs_.append(attrib);
  attrib->add_ref();
  return true;
}

bool KorBrEntity::remove_attrib(KorAttrib* attrib) {
  const long at = attrib ? attribs_.find(attrib) : -1;
  if (at < 0) return false;
  attribs_.remove(static_cast<std::size_t>(at));
  attrib->remove_ref();
  if (attrib->n_refs() == 0) delete attrib;
  return true;
}

KorAttrib* KorBrEntity::find_attrib(const KorString* type_name) const {
  for (KorAttrib* a : attribs_)
    if (a->isA(type_name)) return a;
  return nullptr;
}

const KorString* KorBrEntity::name() const {
  const KorNameAttrib* a = dynamic_cast<const KorNameAttrib*>(find_attrib(KorNameAttrib::type_id()));
  return a ? &a->get_name() : nullptr;
}

void KorBrEntity::set_name(const KorString& name) {
  while (KorAttrib* a = find_attrib(KorNameAttrib::type_id())) remove_attrib(a);
  if (!name.is_empty()) add_attrib(new KorNameAttrib(name));
}

KorResult KorBrEntity::check_validity() const {
  return is_valid() ? KorResult() : KorResult::failure(KorString(class_name().c_str()) + KorString(": not valid"));
}

void KorBrEntity::copy_attribs_from(const KorBrEntity& other) {
  for (KorAttrib* a : other.attribs_) {
    if (!a->propagate()) continue;
    if (a->sharable()) {
      add_attrib(a);
    } else {
      KorAttrib* copy = dynamic_cast<KorAttrib*>(a->clone());
      if (copy && !add_attrib(copy)) delete copy;
    }
  }
}
