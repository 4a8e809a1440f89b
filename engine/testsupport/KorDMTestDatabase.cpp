// KorDMTestDatabase: items, keys, sub-items of faces, display attributes and
// failure switches of the in-memory test database.
#include "KorDMTestDatabase.h"

#include <string>

#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"

// Keeps items in a map from a running number to a record and answers the key-based database calls
// from it. A call turns its key into a number through id_of and find, then works on the record
// found. Entities come in through store, which clones them and, for a face, has make_sub_items
// store its surface, directed edges and edge curves as items of their own; erase takes such a
// group out again. The switches that make a call fail are tested before the stored items are
// touched.
int KorDMTestDbKey::live = 0;
int KorDMTestDbNote::live = 0;

namespace {

// Skips null boundaries and null loops. make_sub_items, replace_item_object and get_sub_item_keys
// all pair edges with sub-item slots by position in this list, so a change of order affects all
// three.
void diredges_in_order(const KorBrFace* face, KorArray<KorBrDirEdge*>& out) {
  out.set_size(0);
  for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
    const KorBrBoundary* boundary = face->boundary(b);
    if (!boundary) continue;
    for (KorBrLoop* loop : {boundary->loop1(), boundary->loop2()})
      if (loop)
        for (std::size_t k = 0; k < loop->n_diredges(); ++k) out.append(loop->diredge(k));
  }
}

// A null key or a key of another class gives -1. Ids start at 1, so find then meets no entry and
// its callers need no null check of their own.
int id_of(const KorDbItemKey* key) {
  const auto* own = dynamic_cast<const KorDMTestDbKey*>(key);
  return own ? own->id() : -1;
}

}  // namespace

bool KorDMTestDbKey::is_same_key(const KorDbItemKey* other) const {
  const auto* own = dynamic_cast<const KorDMTestDbKey*>(other);
  return own && own->id_ == id_;
}

KorString KorDMTestDbKey::get_path() const {
  return KorString("item " + std::to_string(id_));
}

// Sub-items are map entries themselves, so one flat pass reaches every entity and attribute once,
// without following subs.
KorDMTestDatabase::~KorDMTestDatabase() {
  for (auto& entry : items_) {
    delete entry.second.entity;
    delete entry.second.attribute;
  }
  items_.clear();
}

// A switch stays on until a second call turns it off; it does not wear off after one failure.
void KorDMTestDatabase::set_failure(Operation operation, bool fail) {
  if (fail)
    failures_.insert(operation);
  else
    failures_.erase(operation);
}

// An unknown key is ignored. The flag is only recorded for is_item_protected; delete_item and
// replace_item_object do not consult it.
void KorDMTestDatabase::set_protected(const KorDbItemKey* key, bool protect) {
  if (Item* item = find(key)) item->is_protected = protect;
}

const KorCgEntity* KorDMTestDatabase::item_entity(int id) const {
  const auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.entity;
}

// A slot can hold -1: the edge had no curve, or that sub-item was deleted on its own.
std::vector<int> KorDMTestDatabase::sub_items(int face_id) const {
  const auto it = items_.find(face_id);
  return it == items_.end() ? std::vector<int>() : it->second.subs;
}

int KorDMTestDatabase::n_writes(int id) const {
  const auto it = items_.find(id);
  return it == items_.end() ? 0 : it->second.writes;
}

KorDMTestDatabase::Item* KorDMTestDatabase::find(const KorDbItemKey* key) {
  const auto it = items_.find(id_of(key));
  return it == items_.end() ? nullptr : &it->second;
}

const KorDMTestDatabase::Item* KorDMTestDatabase::find(const KorDbItemKey* key) const {
  const auto it = items_.find(id_of(key));
  return it == items_.end() ? nullptr : &it->second;
}

int KorDMTestDatabase::store(const KorCgEntity& entity, int parent) {
  // Numbers only go up, so a key to an erased item finds nothing rather than a newer item. A face
  // takes its number before its parts: as the first item it is 1, its surface 2, the first
  // directed edge 3 and that edge's curve 4.
  const int id = next_id_++;
  Item& item = items_[id];
  item.entity = entity.clone();
  item.parent = parent;
  item.writes = 1;
  if (KorBrFace::cast(item.entity)) make_sub_items(id);
  return id;
}

// The id must name an item that holds a face. Old sub-items are dropped and the new ones get new
// numbers, so keys to the old ones find nothing afterwards.
void KorDMTestDatabase::make_sub_items(int face_id) {
  for (int sub : items_[face_id].subs) erase(sub);
  items_[face_id].subs.clear();
  const KorBrFace* face = KorBrFace::cast(items_[face_id].entity);
  std::vector<int> subs;
  // Without a surface no slot is kept for it: five edges then give 10 entries instead of 11. An
  // even count never equals 1 + 2 * n, so the layout tests elsewhere fail for such a face and slot
  // 0 is read only when it is the surface.
  if (face->geometry()) subs.push_back(store(*face->geometry(), face_id));
  KorArray<KorBrDirEdge*> diredges;
  diredges_in_order(face, diredges);
  for (KorBrDirEdge* diredge : diredges) {
    subs.push_back(store(*diredge, face_id));
    // -1 holds the place of a missing curve, which keeps edge i at slot 1 + 2 * i and its curve at
    // 2 + 2 * i.
    subs.push_back(diredge->geometry() ? store(*diredge->geometry(), face_id) : -1);
  }
  items_[face_id].subs = subs;
}

void KorDMTestDatabase::erase(int id) {
  const auto it = items_.find(id);
  // Lets callers pass -1 slots and ids already gone.
  if (it == items_.end()) return;
  // Copied because erasing the entry destroys the original list before the loop below reads it.
  const std::vector<int> subs = it->second.subs;
  delete it->second.entity;
  delete it->second.attribute;
  items_.erase(it);
  for (int sub : subs) erase(sub);
}

bool KorDMTestDatabase::contains_item(const KorDbItemKey* key) const {
  return find(key) != nullptr;
}

const KorString* KorDMTestDatabase::get_type_id(const KorDbItemKey* key) {
  const Item* item = find(key);
  return item && item->entity ? item->entity->type() : nullptr;
}

bool KorDMTestDatabase::same_type(const KorDbItemKey* key, const KorString* type_name) {
  const Item* item = find(key);
  // isA also accepts base types, so this is not a test for the exact type.
  return item && item->entity && type_name && item->entity->isA(type_name);
}

KorDbItemKey* KorDMTestDatabase::parent_key(const KorDbItemKey* key) {
  const Item* item = find(key);
  return item && item->parent >= 0 ? new KorDMTestDbKey(item->parent) : nullptr;
}

KorResult KorDMTestDatabase::get_item_object(const KorDbItemKey* key, KorObject*& object) {
  const Item* item = find(key);
  object = item && item->entity ? item->entity->clone() : nullptr;
  return object ? KorResult::success() : KorResult::failure("no such item");
}

KorResult KorDMTestDatabase::delete_item(const KorDbItemKey* key) {
  if (failing(DeleteItem)) return KorResult::failure("deletion switched off");
  if (!find(key)) return KorResult::failure("no such item");
  const int id = id_of(key);
  const int parent = items_[id].parent;
  if (parent >= 0 && items_.count(parent)) {
    // The slot is blanked, not removed: a shorter list would shift the later slots and break the
    // position arithmetic.
    for (int& sub : items_[parent].subs)
      if (sub == id) sub = -1;
  }
  erase(id);
  return KorResult::success();
}

KorResult KorDMTestDatabase::replace_item_object(const KorDbItemKey* key, const KorObject& object) {
  if (failing(ReplaceItem)) return KorResult::failure("writing switched off");
  Item* item = find(key);
  const auto* entity = dynamic_cast<const KorCgEntity*>(&object);
  if (!item) return KorResult::failure("no such item");
  if (!entity) return KorResult::failure("not a kernel entity");
  delete item->entity;
  item->entity = entity->clone();
  // Counts for the replaced item only; sub-items rewritten below keep their own counts.
  ++item->writes;
  if (KorBrFace::cast(item->entity)) {
    // The face's sub-items keep their numbers while the layout holds.
    const KorBrFace* face = KorBrFace::cast(item->entity);
    KorArray<KorBrDirEdge*> diredges;
    diredges_in_order(face, diredges);
    // Only the number of edges is compared. With five edges and 11 slots the entities are
    // exchanged in place and keys to sub-items stay good; any other count makes make_sub_items
    // renumber them all.
    if (item->subs.size() != 1 + 2 * diredges.size()) {
      make_sub_items(id_of(key));
    } else {
      auto rewrite = [this](int sub, const KorCgEntity* e) {
        // Tested before items_[sub], which would create a record for an unknown id.
        if (sub < 0 || !items_.count(sub) || !e) return;
        delete items_[sub].entity;
        items_[sub].entity = e->clone();
      };
      const std::vector<int> subs = item->subs;
      rewrite(subs[0], face->geometry());
      for (std::size_t i = 0; i < diredges.size(); ++i) {
        rewrite(subs[1 + 2 * i], diredges[i]);
        rewrite(subs[2 + 2 * i], diredges[i]->geometry());
      }
    }
  }
  return KorResult::success();
}

// The parent is recorded by number only. The new item is not entered in the parent's subs, which
// list just a face's own parts in fixed slots.
KorResult KorDMTestDatabase::add_item(const KorObject& object, KorDbItemKey*& new_key, const KorDbItemKey* parent) {
  new_key = nullptr;
  if (failing(AddItem)) return KorResult::failure("adding switched off");
  const auto* entity = dynamic_cast<const KorCgEntity*>(&object);
  if (!entity) return KorResult::failure("not a kernel entity");
  new_key = new KorDMTestDbKey(store(*entity, parent ? id_of(parent) : -1));
  return KorResult::success();
}

// Copies the entity alone: attribute, protection, state and shown start at their defaults. A
// copied face gets sub-items of its own, and the AddItem switch has no effect here.
KorResult KorDMTestDatabase::copy_item(const KorDbItemKey* key, KorDbItemKey*& new_key, const KorDbItemKey* parent) {
  new_key = nullptr;
  const Item* item = find(key);
  if (!item || !item->entity) return KorResult::failure("no such item");
  new_key = new KorDMTestDbKey(store(*item->entity, parent ? id_of(parent) : -1));
  return KorResult::success();
}

// A null parent counts the items stored without one, since their parent is -1. Sub-items count
// under their face.
int KorDMTestDatabase::n_items(const KorDbItemKey* parent) const {
  const int id = parent ? id_of(parent) : -1;
  int n = 0;
  for (const auto& entry : items_)
    if (entry.second.parent == id) ++n;
  return n;
}

KorResult KorDMTestDatabase::get_graphic_state(const KorDbItemKey* key, int& state) const {
  const Item* item = find(key);
  state = item ? item->state : 0;
  return item ? KorResult::success() : KorResult::failure("no such item");
}

KorResult KorDMTestDatabase::set_graphic_state(const KorDbItemKey* key, int state) {
  Item* item = find(key);
  if (!item) return KorResult::failure("no such item");
  item->state = state;
  return KorResult::success();
}

bool KorDMTestDatabase::is_shown(const KorDbItemKey* key) const {
  const Item* item = find(key);
  return item && item->shown;
}

KorResult KorDMTestDatabase::set_shown(const KorDbItemKey* key, bool shown) {
  Item* item = find(key);
  if (!item) return KorResult::failure("no such item");
  item->shown = shown;
  return KorResult::success();
}

KorResult KorDMTestDatabase::get_face_item(const KorDbItemKey* key, KorBrFace*& face) {
  face = nullptr;
  if (failing(GetFaceItem)) return KorResult::failure("reading faces switched off");
  const Item* item = find(key);
  const KorBrFace* stored = item ? KorBrFace::cast(item->entity) : nullptr;
  if (!stored) return KorResult::failure("no face under the key");
  face = stored->clone();
  return KorResult::success();
}

KorDbItemKey* KorDMTestDatabase::get_face_key(const KorDbItemKey* key) {
  if (failing(GetFaceKey)) return nullptr;
  const Item* item = find(key);
  // Only a directed edge with a parent qualifies; keys of the surface, an edge curve or the face
  // itself give null.
  if (!item || !item->entity || !item->entity->isA(KorBrDirEdge::type_id()) || item->parent < 0) return nullptr;
  return new KorDMTestDbKey(item->parent);
}

// Pairs the parts of the caller's face with the stored sub-items by position. The map is filled
// with pointers into the face passed in, so lookups must use that face's parts, not those of the
// stored copy.
bool KorDMTestDatabase::get_sub_item_keys(const KorDbItemKey* face_key, const KorBrFace* face,
                                          KorScHashMap<const KorCgEntity*, KorDbItemKey*>& keys) {
  if (failing(GetSubItemKeys)) return false;
  const Item* item = find(face_key);
  if (!item || !face) return false;
  KorArray<KorBrDirEdge*> diredges;
  diredges_in_order(face, diredges);
  if (item->subs.size() != 1 + 2 * diredges.size()) return false;
  auto enter = [&keys](const KorCgEntity* entity, int sub) {
    if (!entity || sub < 0) return;
    // The new key takes the place of one entered earlier for the same entity, as when the map is
    // filled twice from one face.
    delete keys.retrieve(entity);
    keys.enter(entity, new KorDMTestDbKey(sub));
  };
  enter(face->geometry(), item->subs[0]);
  for (std::size_t i = 0; i < diredges.size(); ++i) {
    // Curve keys are still entered with the switch on: a face with five edges, all with curves,
    // yields 6 keys instead of 11.
    if (!failing(SubKeysMissEdges)) enter(diredges[i], item->subs[1 + 2 * i]);
    enter(diredges[i]->geometry(), item->subs[2 + 2 * i]);
  }
  return true;
}

KorResult KorDMTestDatabase::get_item_entity(const KorDbItemKey* key, KorCgEntity*& entity, KorObject*& second,
                                             bool flag) {
  (void)flag;
  entity = nullptr;
  second = nullptr;
  if (failing(GetItemEntity)) return KorResult::failure("reading switched off");
  const Item* item = find(key);
  if (!item || !item->entity) return KorResult::failure("no such item");
  // Made before the GetItemEntityNull test, so that case hands out a second object beside a null
  // entity and the caller still has to delete it.
  second = new KorDMTestDbNote();
  if (failing(GetItemEntityNull)) return KorResult::success();
  entity = item->entity->clone();
  return KorResult::success();
}

bool KorDMTestDatabase::is_item_of_type(const KorDbItemKey* key, const KorString* type_name) {
  const Item* item = find(key);
  return item && item->entity && item->entity->isA(type_name);
}

bool KorDMTestDatabase::is_item_protected(const KorDbItemKey* key) {
  const Item* item = find(key);
  return item && item->is_protected;
}

bool KorDMTestDatabase::has_display_attribute(const KorDbItemKey* key) {
  const Item* item = find(key);
  return item && item->attribute;
}

KorResult KorDMTestDatabase::get_display_attribute(const KorDbItemKey* key, KorDynObj*& attribute, bool flag) {
  (void)flag;
  attribute = nullptr;
  if (failing(GetDisplayAttribute)) return KorResult::failure("reading attributes switched off");
  const Item* item = find(key);
  if (!item || !item->attribute) return KorResult::failure("no attribute");
  attribute = item->attribute->clone();
  return KorResult::success();
}

KorResult KorDMTestDatabase::remove_display_attribute(const KorDbItemKey* key) {
  if (failing(RemoveDisplayAttribute)) return KorResult::failure("removing attributes switched off");
  Item* item = find(key);
  if (!item) return KorResult::failure("no such item");
  // Deleting null does nothing, so an item without an attribute also ends in success.
  delete item->attribute;
  item->attribute = nullptr;
  return KorResult::success();
}

KorResult KorDMTestDatabase::set_display_attribute(const KorDbItemKey* key, const KorDynObj* attribute) {
  if (failing(SetDisplayAttribute)) return KorResult::failure("writing attributes switched off");
  Item* item = find(key);
  // A null attribute is a failure, not a way to remove the stored one.
  if (!item || !attribute) return KorResult::failure("no such item or no attribute");
  delete item->attribute;
  item->attribute = attribute->clone();
  return KorResult::success();
}
