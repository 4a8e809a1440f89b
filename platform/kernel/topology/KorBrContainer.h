// Kernel containers: KorBrContainer (a set of kernel entities, members kept in
// the order they were added; the container takes a counted reference on each
// member and lets go of them when it goes) and KorBtContainer (the container
// the topology operators fill), with the free functions that destroy, copy
// and list containers.
//
// Order: iteration (begin/end, member(i)) and get_members_in_order_of_addition
// give the same order, the order of addition; removing a member keeps the
// order of the others.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorCgEntity.h"
#include "KorObject.h"
#include "KorResult.h"
#include "KorString.h"
#include "KorTopologyExport.h"

class KOR_TOPOLOGY_API KorBrContainer : public KorObject {
  KOR_DECLARE_TYPE(KorBrContainer, KorObject)
 public:
  using const_iterator = KorCgEntity* const*;

  KorBrContainer() = default;
  KorBrContainer(const KorBrContainer&) = delete;
  KorBrContainer& operator=(const KorBrContainer&) = delete;
  // Lets go of every member (deleted when no other holder is left).
  ~KorBrContainer() override;

  static KorBrContainer* cast(KorDynObj* object) { return dynamic_cast<KorBrContainer*>(object); }
  static const KorBrContainer* cast(const KorDynObj* object) { return dynamic_cast<const KorBrContainer*>(object); }

  // A new container of the same class holding deep copies of the members
  // (sub-entities shared between members stay shared among the copies).
  KorBrContainer* clone() const override;

  // Takes a member (counted reference). Null: failure. A member already
  // present: a warning, nothing changes.
  KorResult add_member(KorCgEntity* entity);
  // Hands a member back without deleting it; failure when it is not a member.
  KorResult remove_member(KorCgEntity* entity);
  bool is_member(const KorCgEntity* entity) const;

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  KorCgEntity* member(std::size_t index) const { return index < members_.size() ? members_[index] : nullptr; }
  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }
  // The members in order of addition (the array is emptied first).
  void get_members_in_order_of_addition(KorArray<KorCgEntity*>& members) const;
  // Lets go of every member.
  void clear();
  // The box of all members.
  Kor3dBBox bbox() const;

 private:
  KorArray<KorCgEntity*> members_;
  std::unordered_set<const KorCgEntity*> index_;
};

class KOR_TOPOLOGY_API KorBtContainer : public KorBrContainer {
  KOR_DECLARE_TYPE(KorBtContainer, KorBrContainer)
 public:
  KorBtContainer() = default;
  static KorBtContainer* cast(KorDynObj* object) { return dynamic_cast<KorBtContainer*>(object); }
  static const KorBtContainer* cast(const KorDynObj* object) { return dynamic_cast<const KorBtContainer*>(object); }
  KorBtContainer* clone() const override;
};

// Destroys the container and its members (members still held elsewhere
// survive until their last holder lets go). Null: nothing, success.
KOR_TOPOLOGY_API KorResult KorBr_destroy_container(KorBrContainer* container);
KOR_TOPOLOGY_API KorResult KorBt_destroy_container(KorBtContainer* container);

// Adds deep copies of the source's members to the target, in order (one copy
// run: sub-entities shared between members stay shared). Failure for a null
// container or when an entity cannot be copied (what was copied stays).
KOR_TOPOLOGY_API KorResult KorBr_copy_container_contents(const KorBrContainer* source, KorBrContainer* target);

// Lists the container's entities into `entities`, in container order:
//   decompose   shells give their faces and wires their edges (each in their
//               order) instead of themselves
//   reset       the array is emptied first (otherwise the entities are
//               appended)
// With a type name only the entities that accept it (isA) are listed.
// Failure for a null container.
KOR_TOPOLOGY_API KorResult KorBt_extract_from_container(const KorBrContainer* container,
                                                        KorArray<KorCgEntity*>& entities, const KorString* type_name,
                                                        bool decompose, bool reset);

// Finds entities by name: every entity of the container (members, then
// depth-first their sub-entities: faces, boundaries, loops, directed edges,
// edges, vertices, wire edges) that accepts the type name (any entity for
// null) and whose name attribute equals the reference text, in that order,
// each once. `entity` receives the first one (null when none). Failure for a
// null container.
KOR_TOPOLOGY_API KorResult KorBr_extract_from_container(KorBrContainer* model, KorString reference,
                                                        const KorString* type_name, const KorCgEntity*& entity,
                                                        KorArray<const KorCgEntity*>& entities);
