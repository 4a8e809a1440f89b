// KorDMFuncOrder: the modelling function that raises and caps the polynomial
// degree of modelled curves, surface curves, surfaces and faces, either of
// every object of one role of its modifier (global change) or of one object
// (local change). The target degree for a degree d, a minimum m and a maximum
// M is min(max(d, m), M). apply_minimum_order runs it once over a modifier's
// objects to modify.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFunc.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorHashMap.h"

class KorDMControl;
class KorDMModify;
class KorDMObject;

class BLX_BASICS_API KorDMFuncOrder : public KorDMFunc {
 public:
  KorDMFuncOrder();
  // A copy's adjustment records are its own, made by its next init.
  KorDMFuncOrder(const KorDMFuncOrder& other);
  KorDMFuncOrder& operator=(const KorDMFuncOrder& other);
  // Deletes the adjustment records.
  ~KorDMFuncOrder() override;

  void set_change_global_order(KorDM::ObjectType type, bool curves, bool surfaces, bool faces, int min_u, int min_v,
                               int max_u, int max_v);
  // Attach the function to its modifier first: the object's role is read there.
  void set_change_local_order(KorDMObject* object, int min_u, int min_v, int max_u, int max_v);

  bool init(bool& run_global_modeller, bool& references) override;
  // False when an object kept its old geometry (the others are still changed
  // and the topology adjusted).
  bool doit(bool references) override;
  bool exit() override { return true; }

  int get_mode() const { return mode; }
  const KorArray<KorDMObject*>& get_selected() const { return objects; }

 private:
  // The entity needs a change (and may take part); `flags` false in a local change.
  bool is_candidate(KorDMObject* object, bool use_flags) const;

  int mode = 0;
  KorDM::ObjectType object_type = 0;
  KorDMObject* object = nullptr;  // not owned
  bool change_curves = false;
  bool change_surfaces = false;
  bool change_faces = false;
  int min_degree_u = 0;
  int min_degree_v = 0;
  int max_degree_u = 0;
  int max_degree_v = 0;
  KorArray<KorDMObject*> objects;  // not owned
  KorDMTopoAdjustInfo adjust_info;
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> adjust_map;  // records owned
};

// Raises every curve, surface curve, surface and face among the modifier's
// objects to modify to degree order - 1 at least and to the kernel's maximum
// at most, as one static step of the modifier (KorDMControl::get_output()
// lists the changed objects). False when order - 1 exceeds the kernel's
// maximum degree, when order is below 2 (nothing to raise to), or without a
// control or modifier; then nothing is touched.
BLX_BASICS_API bool apply_minimum_order(KorDMControl* control, KorDMModify* modifier, int order);
