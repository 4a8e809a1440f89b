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

  // Stores the flag and clears the six maps; the modified objects stay.
  void reset(bool second_slot);
  // Takes the flag, every map entry and (unless `other` is this record) the list.
  void copy(const KorDMTopoAdjustInfo& other);

  bool second_slot() const { return second_slot_; }
  void set_second_slot(bool second_slot) { second_slot_ = second_slot; }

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
};
