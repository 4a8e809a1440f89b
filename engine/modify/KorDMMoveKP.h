// KorDMMoveKP: the key-point move of one modelled object (first cut): a list
// of key-point modifications, at most one per key point, applied together at
// each step. Under a symmetric property (type 3) of a curve, polygon, surface
// or face the move keeps the property and its symmetry layout, pairs every
// modification on the picked half with its mirror partner and drops those on
// the far half.
//
// Symmetry layout: a curve or polygon is symmetric in itself (mirror_dir 0,
// control point i mirrors n - 1 - i) when its chord lies within 45 degrees of
// the plane's normal, and lies in the plane otherwise (mirror_dir 1, every
// point its own partner); a surface (a face's surface) mirrors across u
// (mirror_dir 0) when its u derivative at the middle of its range is more
// closely aligned with the normal than its v derivative, else across v
// (mirror_dir 1). The picked half is the lower one unless the move's
// parameter lies beyond the middle.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"

class KorCgEntity;
class KorDMFastOps;
class KorDMKPMod;
class KorDMObject;
class KorDMPar;
class KorDMPropertySymmetric;

class BLX_BASICS_API KorDMMoveKP {
 public:
  // Takes the parameter over and clears it (kordmmove 132 on a null object).
  KorDMMoveKP(KorDMObject* object, KorDMPar*& par);
  virtual ~KorDMMoveKP();
  KorDMMoveKP(const KorDMMoveKP&) = delete;
  KorDMMoveKP& operator=(const KorDMMoveKP&) = delete;

  // Takes the modification over and clears the pointer in every case
  // (kordmmove 1787 for null, 1842 when the complement is not taken).
  void append(KorDMKPMod*& mod);
  // Applies every modification in order on the object's working entity (a
  // face's surface).
  virtual void modify(const Kor3dVector& vector, double factor, const KorArray<double>& weights, KorDMFastOps* fast_ops,
                      Kor3dLine* line);

  const KorArray<KorDMKPMod*>& get_mods() const { return mods; }
  const KorDMPropertySymmetric* get_symmetry() const { return symmetry; }
  int get_mirror_dir() const { return mirror_dir; }
  int get_last_index() const { return last_index; }
  bool get_picked_lower_half() const { return picked_lower_half; }

 private:
  KorCgEntity* entity() const;

  KorDMObject* object;
  KorDMPar* par;                               // owned
  KorDMPropertySymmetric* symmetry = nullptr;  // owned copy of the object's property
  int mirror_dir = 0;
  bool picked_lower_half = true;
  int last_index = 0;
  KorArray<KorDMKPMod*> mods;  // owned
};
