// Entities of a container lent to a call that may replace them: taken out of
// their holders while lent, put back in order afterwards.
#include "BLXLentEntities.h"

#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrWire.h"

// Empties a container for the length of a call and rebuilds it from what the call leaves in the
// slots. The constructor records the lent entities, a copy of them as slots, the member order and
// the parts of each shell and wire, and only then detaches anything. GiveBack, run by hand or by
// the destructor, maps each recorded pointer through its slot index to the entity that now stands
// there. Shells and wires are refilled first, then the container.
BLXLentEntities::BLXLentEntities(KorBrContainer* container) : container_(container) {
  if (!container_) return;
  KorBt_extract_from_container(container_, lent_, nullptr, true, true);
  slots_ = lent_;
  container_->get_members_in_order_of_addition(members_);
  for (KorCgEntity* member : members_) {
    Holder holder;
    if (KorBrShell* shell = KorBrShell::cast(member)) {
      holder.shell = shell;
      for (std::size_t i = 0; i < shell->n_faces(); ++i) holder.parts.append(shell->face(i));
    } else if (KorBrWire* wire = KorBrWire::cast(member)) {
      holder.wire = wire;
      for (std::size_t i = 0; i < wire->n_edges(); ++i) holder.parts.append(wire->edge(i));
    } else {
      continue;
    }
    holders_.push_back(holder);
    kept_.append(member);
  }
  // Detaching waits until all parts are listed, since removing faces or edges during the index
  // loops above would shift the remaining ones.
  for (const Holder& holder : holders_)
    for (KorCgEntity* part : holder.parts) {
      if (holder.shell) holder.shell->remove_face(static_cast<KorBrFace*>(part));
      if (holder.wire) holder.wire->remove_edge(static_cast<KorBrEdge*>(part));
    }
  for (KorCgEntity* member : members_) container_->remove_member(member);
}

BLXLentEntities::~BLXLentEntities() {
  GiveBack();
}

// With lent entities {A, B} and slots {A, C}, B gives C. A pointer that was not lent, or whose
// slot was cut off, gives itself; an emptied slot gives null.
KorCgEntity* BLXLentEntities::Returned(KorCgEntity* lent) const {
  const long at = lent_.find(lent);
  if (at < 0 || static_cast<std::size_t>(at) >= slots_.size()) return lent;
  return slots_[static_cast<std::size_t>(at)];
}

void BLXLentEntities::GiveBack() {
  if (!container_ || given_back_) return;
  // Set before the work, so the destructor does not add everything a second time after an explicit
  // call.
  given_back_ = true;
  KorArray<KorCgEntity*> strays;
  for (const Holder& holder : holders_)
    for (KorCgEntity* part : holder.parts) {
      KorCgEntity* back = Returned(part);
      if (!back) continue;
      KorBrFace* face = KorBrFace::cast(back);
      KorBrEdge* edge = KorBrEdge::cast(back);
      if (holder.shell && face && holder.shell->add_face(face).ok()) continue;
      if (holder.wire && edge && holder.wire->add_edge(edge).ok()) continue;
      strays.append(back);
    }
  // A lent member may have been freed: members are told apart by address only.
  for (KorCgEntity* member : members_)
    if (KorCgEntity* back = kept_.contains(member) ? member : Returned(member)) container_->add_member(back);
  for (KorCgEntity* stray : strays) container_->add_member(stray);
}
