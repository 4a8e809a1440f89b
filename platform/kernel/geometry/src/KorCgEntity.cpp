// KorCgEntity: attribute list, name attribute and delete notification.
#include "KorCgEntity.h"

#include <utility>
#include <vector>

// Manages the attributes attached to an entity and tells registered listeners when an entity is
// destroyed. Attributes are reference counted: an entity adds a reference when it takes one and
// drops it on removal or destruction. The name is itself an attribute, so naming, copying and
// lookup all go through the same list.
KOR_DEFINE_TYPE(KorNameAttrib);

namespace {

using Listener = std::pair<KorCgDeleteListener, void*>;

// Built on first use, so that libraries may register from their static
// initialisers in any order.
std::vector<Listener>& delete_listeners() {
  static std::vector<Listener> listeners;
  return listeners;
}

// The attribute is deleted with its last reference, so callers must not touch the pointer
// afterwards.
void release(KorAttrib* attrib) {
  attrib->remove_ref();
  if (attrib->n_refs() == 0) delete attrib;
}

}  // namespace

// Function and context together identify a listener, so one function may be registered with
// several contexts.
bool KorCg_add_delete_listener(KorCgDeleteListener listener, void* context) {
  if (!listener) return false;
  std::vector<Listener>& all = delete_listeners();
  for (const Listener& l : all)
    if (l.first == listener && l.second == context) return false;
  all.emplace_back(listener, context);
  return true;
}

bool KorCg_remove_delete_listener(KorCgDeleteListener listener, void* context) {
  std::vector<Listener>& all = delete_listeners();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->first == listener && it->second == context) {
      all.erase(it);
      return true;
    }
  return false;
}

KorCgEntity::KorCgEntity(const KorCgEntity& other) : KorObject(other) {
  copy_attribs_from(other);
}

KorCgEntity& KorCgEntity::operator=(const KorCgEntity& other) {
  KorObject::operator=(other);
  return *this;
}

KorCgEntity::~KorCgEntity() {
  // Walked by index with the bound read afresh, so that a listener that
  // (against the rule) changes the list cannot make the walk leave it.
  const std::vector<Listener>& all = delete_listeners();
  // Listeners run before the attributes are released and can still read them. The derived parts
  // are already gone by now, so the pointer is good for its identity and the entity members.
  for (std::size_t i = 0; i < all.size(); ++i) all[i].first(this, all[i].second);
  for (KorAttrib* a : attribs_) release(a);
}

bool KorCgEntity::add_attrib(KorAttrib* attrib) {
  if (!attrib || attribs_.contains(attrib)) return false;
  attribs_.append(attrib);
  attrib->add_ref();
  return true;
}

bool KorCgEntity::remove_attrib(KorAttrib* attrib) {
  const long at = attrib ? attribs_.find(attrib) : -1;
  if (at < 0) return false;
  attribs_.remove(static_cast<std::size_t>(at));
  release(attrib);
  return true;
}

KorAttrib* KorCgEntity::find_attrib(const KorString* type_name) const {
  for (KorAttrib* a : attribs_)
    if (a->isA(type_name)) return a;
  return nullptr;
}

const KorString* KorCgEntity::name() const {
  const KorNameAttrib* a = dynamic_cast<const KorNameAttrib*>(find_attrib(KorNameAttrib::type_id()));
  return a ? &a->get_name() : nullptr;
}

// Replaces any earlier name; an empty string leaves the entity unnamed.
void KorCgEntity::set_name(const KorString& name) {
  while (KorAttrib* a = find_attrib(KorNameAttrib::type_id())) remove_attrib(a);
  if (!name.is_empty()) add_attrib(new KorNameAttrib(name));
}

void KorCgEntity::copy_attribs_from(const KorCgEntity& other) {
  if (&other == this) return;
  for (KorAttrib* a : other.attribs_) {
    if (!a->propagate()) continue;
    // A sharable attribute is attached to both entities and gains a reference; others are cloned,
    // so later edits stay separate.
    if (a->sharable()) {
      add_attrib(a);
    } else {
      KorAttrib* copy = dynamic_cast<KorAttrib*>(a->clone());
      if (copy && !add_attrib(copy)) delete copy;
    }
  }
}
