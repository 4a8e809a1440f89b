// KorDMTopoAdjustInfo: the record of one adjust pass of a topology manager:
// the mesh vertices, edges and objects it touches, the objects drawn in, the
// objects reported as modified and the entity slot it works on.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorHashMap.h"

class KorDMObject;
class KorScEdge;
class KorScVertex;

class BLX_BASICS_API KorDMTopoAdjustInfo {
 public:
  explicit KorDMTopoAdjustInfo(bool second_slot = false) : second_slot_(second_slot) {}
  KorDMTopoAdjustInfo(const KorDMTopoAdjustInfo& other) { copy(other); }
  KorDMTopoAdjustInfo& operator=(const KorDMTopoAdjustInfo& other) {
    copy(other);
    return *this;
  }
  ~KorDMTopoAdjustInfo() = default;

  // Stores the flag and clears the six maps; the modified objects and the
  // caller's choice of solve_first stay.
  void reset(bool second_slot);
  // Takes the flags, every map entry and (unless `other` is this record) the list.
  void copy(const KorDMTopoAdjustInfo& other);

  bool second_slot() const { return second_slot_; }
  void set_second_slot(bool second_slot) { second_slot_ = second_slot; }

  // Whether a surface pass whose closing solve covers it solves first, from
  // the drawn-in neighbours as they were before the pass, wherever the
  // solve covers it. A drag sets it: each of its steps starts the
  // neighbours from the same state, so the edges' rows, which only bring
  // the solve nearer where two of a neighbour's sides meet at a corner the
  // pass does not settle, are a cost its steps need not pay. Without it the
  // edges' rows go first there.
  bool solve_first() const { return solve_first_; }
  void set_solve_first(bool solve_first) { solve_first_ = solve_first; }

  // The maps are sets: the value is always 0. Every key is borrowed.
  KorScHashMap<KorScVertex*, int> crv_vertices;
  KorScHashMap<KorDMObject*, int> crv_objects;
  KorScHashMap<KorScVertex*, int> srf_vertices;
  KorScHashMap<KorScEdge*, int> srf_edges;
  KorScHashMap<KorDMObject*, int> srf_objects;
  KorScHashMap<KorDMObject*, int> drawn_in_objects;
  KorArray<KorDMObject*> modified_objects;

 private:
  bool second_slot_ = false;
  bool solve_first_ = false;
};
