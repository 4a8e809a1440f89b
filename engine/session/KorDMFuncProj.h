// KorDMFuncProj: the modelling function that re-projects modelled objects
// without changing them otherwise. It marks the chosen objects (all objects
// of one role of its modifier, or a given list) as modified, so that the
// modifier projects them after the step as its projection settings say.
// set_projection arms it; a run (init, doit, exit) disarms it again.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFunc.h"

class KorDMObject;

class BLX_BASICS_API KorDMFuncProj : public KorDMFunc {
 public:
  KorDMFuncProj() = default;
  // Each function owns its own copy of the list.
  KorDMFuncProj(const KorDMFuncProj& other);
  KorDMFuncProj& operator=(const KorDMFuncProj& other);
  ~KorDMFuncProj() override;

  // With `objects` a copy of the list is kept (the caller keeps its array),
  // otherwise every object of the type is re-projected.
  void set_projection(KorDM::ObjectType type, const KorArray<KorDMObject*>* objects);

  bool init(bool& run_global_modeller, bool& references) override;
  bool doit(bool references) override;
  bool exit() override;

  int get_state() const { return state; }
  const KorArray<KorDMObject*>* get_object_list() const { return object_list; }

 private:
  int state = 0;
  KorDM::ObjectType object_type = 0;
  KorArray<KorDMObject*>* object_list = nullptr;  // owned copy
};
