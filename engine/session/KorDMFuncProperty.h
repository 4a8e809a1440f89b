// KorDMFuncProperty: the modelling function that re-imposes the symmetric
// property (type 3) on every object of one role of its modifier, and its
// static apply_property, which re-imposes it on one object through a
// key-point move whose modifications place each mirror partner.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFunc.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorHashMap.h"

class KorDMObject;

class BLX_BASICS_API KorDMFuncProperty : public KorDMFunc {
 public:
  KorDMFuncProperty();
  // A copy's adjustment records are its own, made by its next init.
  KorDMFuncProperty(const KorDMFuncProperty& other);
  KorDMFuncProperty& operator=(const KorDMFuncProperty& other);
  ~KorDMFuncProperty() override;

  void set_object_type(KorDM::ObjectType type) { object_type = type; }

  bool init(bool& run_global_modeller, bool& references) override;
  // False when an object could not be made symmetric (the others still are,
  // and the topology is adjusted).
  bool doit(bool references) override;
  bool exit() override { return true; }

  const KorArray<KorDMObject*>& get_selected() const { return objects; }

  // Re-imposes the object's symmetric property on its working entity (on the
  // stored one with `stored`). True and nothing done for a null object or a
  // property of another type; false (kordmfuncproperty 210) for an object
  // without entity or of a kind without key points.
  static bool apply_property(KorDMObject* object, bool stored);

 private:
  KorDM::ObjectType object_type = 0;
  KorArray<KorDMObject*> objects;  // not owned
  KorDMTopoAdjustInfo adjust_info;
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> adjust_map;  // records owned
};
