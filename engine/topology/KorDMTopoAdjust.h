// KorDMTopoAdjust: the reference-counted adjuster of a modelled object in a
// topology manager, with one working copy of the object's geometry per entity
// slot; the concrete adjusters (curve, surface, trimmed face) implement
// update_object. KorDMCrvTopoAdjust is the adjuster of a curve-like object:
// it knows the object's edge in its topology's curve mesh and bends the
// object's ends to the targets the topology left in the joint records.
#pragma once

#include "BLXbasicsExport.h"
#include "KorDMUndoRedo.h"

class KorCgEntity;
class KorDMObject;
class KorScEdge;
class KorScMesh;

class BLX_BASICS_API KorDMTopoAdjust : public KorDMRCObj {
 public:
  KorDMTopoAdjust(const KorDMTopoAdjust&) = delete;
  KorDMTopoAdjust& operator=(const KorDMTopoAdjust&) = delete;
  // Deletes both working copies.
  ~KorDMTopoAdjust() override;

  KorDMObject* get_object() const { return object_; }
  const KorCgEntity* get_copy(bool second_slot) const { return second_slot ? second_copy_ : first_copy_; }
  // Deletes the slot's working copy.
  void reset_copy(bool second_slot);
  // A new working copy of the object's geometry in the slot (a face gives its
  // surface; a mesh or an empty slot gives none).
  void generate_copy(bool second_slot);
  // Writes the working copy back into the object's geometry in the slot (a
  // face's surface for a face); other kinds are reported (kordmtopoadjust 91).
  void update_from_copy(bool second_slot);
  // Rewrites the object's geometry in the slot from the mesh's continuity data.
  virtual bool update_object(bool second_slot) = 0;

 protected:
  explicit KorDMTopoAdjust(KorDMObject* object) : object_(object) {}

 private:
  KorCgEntity*& copy_slot(bool second_slot) { return second_slot ? second_copy_ : first_copy_; }
  KorDMObject* object_;
  KorCgEntity* first_copy_ = nullptr;   // owned
  KorCgEntity* second_copy_ = nullptr;  // owned
};

class BLX_BASICS_API KorDMCrvTopoAdjust : public KorDMTopoAdjust {
 public:
  // The object must be curve-like (reported otherwise, kordmtopoadjust 120).
  KorDMCrvTopoAdjust(KorDMObject* object, KorScEdge* edge);
  ~KorDMCrvTopoAdjust() override = default;

  KorScEdge*& get_edge() { return edge_; }
  // The curve mesh of the edge given at construction (edges that replace it
  // later lie in the same mesh); compared, never dereferenced.
  const KorScMesh* get_mesh() const { return mesh_; }
  // Sets each end whose vertex record is active for the slot to its target
  // jet, keeping the other end up to the other record's target count. A
  // surface curve pushed out of its face's range is put back. False when a
  // derivative setting failed.
  bool update_object(bool second_slot) override;

 private:
  KorScEdge* edge_;        // borrowed
  const KorScMesh* mesh_;  // borrowed
};
