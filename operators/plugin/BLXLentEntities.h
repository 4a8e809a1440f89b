// BLXLentEntities: the entities of a kernel container lent to a call that
// takes them over for a while and hands back, slot by slot, the entity each
// slot ends with (the modelling engine's batch functions). Such a call may
// free an entity and hand back a new one in its slot; a container, shell or
// wire still holding the old one would then hold a freed entity. So every
// lent entity leaves its holder while it is lent, and what comes back takes
// its place:
//   - lending: the container's entities are listed as KorBt_extract_from_container
//     lists them with decomposition (shells give their faces, wires their
//     edges, in order); the faces leave their shells, the edges their wires
//     and the members the container;
//   - giving back (GiveBack, or the end of the object): each shell and wire
//     takes, in its former order, what came back in the slots of its faces
//     or edges; the container takes its members back in their former order,
//     a lent member replaced by what came back in its slot. What came back
//     but no longer fits its shell or wire (not a face, not an edge) is added
//     to the container after its members; an empty slot adds nothing.
// The call owns the entities while they are lent: an entity it frees and
// replaces is not touched again.
#pragma once

#include <vector>

#include "BLXOperatorPluginExport.h"
#include "KorArray.h"

class KorBrContainer;
class KorBrShell;
class KorBrWire;
class KorCgEntity;

class BLX_OPERATOR_PLUGIN_API BLXLentEntities {
 public:
  // Lends the container's entities; nothing is lent for a null container
  // (ok() false).
  explicit BLXLentEntities(KorBrContainer* container);
  // Gives back what is still lent.
  ~BLXLentEntities();
  BLXLentEntities(const BLXLentEntities&) = delete;
  BLXLentEntities& operator=(const BLXLentEntities&) = delete;

  bool ok() const { return container_ != nullptr; }
  // The slots handed to the call; the call may replace their entities.
  KorArray<KorCgEntity*>& entities() { return slots_; }
  // Puts the entities of the slots back into place (once).
  void GiveBack();

 private:
  struct Holder {
    KorBrShell* shell = nullptr;
    KorBrWire* wire = nullptr;
    KorArray<KorCgEntity*> parts;  // in the holder's order
  };
  KorCgEntity* Returned(KorCgEntity* lent) const;

  KorBrContainer* container_;
  KorArray<KorCgEntity*> lent_;     // as lent, parallel to the slots
  KorArray<KorCgEntity*> slots_;    // what the call hands back
  KorArray<KorCgEntity*> members_;  // the container's members, in order
  KorArray<KorCgEntity*> kept_;     // the shells and wires among them (never lent)
  std::vector<Holder> holders_;
  bool given_back_ = false;
};
