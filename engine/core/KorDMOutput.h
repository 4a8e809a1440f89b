// KorDMOutput: the result of one modelling step: the objects the step changed
// (in the order the modifier reports them, not owned) and two object maps
// carried along with the list. An object leaves the list and maps when it
// ends (its destructor calls forget), so that no output keeps a pointer to a
// destroyed object.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorHashMap.h"

class KorDMObject;

class BLX_BASICS_API KorDMOutput {
 public:
  KorDMOutput();
  ~KorDMOutput();
  KorDMOutput(const KorDMOutput&) = delete;
  KorDMOutput& operator=(const KorDMOutput& other);

  void reset();
  // Appends other's list and merges its maps; appending an output to itself
  // copies it first (the list doubles).
  void append(const KorDMOutput& other);
  // Drops every mention of the object (list entries and map keys).
  void forget(const KorDMObject* object);
  // Every live output (the static output of the session among them).
  static void forget_everywhere(const KorDMObject* object);

  KorArray<KorDMObject*> objects;
  KorScHashMap<KorDMObject*, void*> map1;
  KorScHashMap<KorDMObject*, void*> map2;
};
