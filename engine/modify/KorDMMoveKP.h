// KorDMMoveKP: the key-point move of one modelled object: a list of key-point
// modifications, at most one per key point, applied together at each step.
// Under a symmetric property (type 3; layout as in KorDMMove) append pairs
// every modification on the picked half with its mirror partner (its
// complement) and drops those on the far half, so the picked half drives
// the whole object; a key point exactly in the middle is its own partner.
#pragma once

#include "KorDMMove.h"

class KorDMKPMod;

class BLX_BASICS_API KorDMMoveKP : public KorDMMove {
 public:
  // Takes the parameter over and clears it (kordmmove 132 on a null object).
  KorDMMoveKP(KorDMObject* object, KorDMPar*& par);
  ~KorDMMoveKP() override;

  // Takes the modification over and clears the pointer in every case
  // (kordmmove 1787 for null, 1842 when the complement is not taken).
  void append(KorDMKPMod*& mod);
  // Applies every modification in order on the object's working entity (a
  // face's surface) with the move's symmetry.
  void modify(const Kor3dVector& displacement, double value, const KorArray<double>& ratios, KorDMFastOps* ops,
              Kor3dLine* pick_line) override;

  const KorArray<KorDMKPMod*>& get_mods() const { return mods; }

 private:
  KorArray<KorDMKPMod*> mods;  // owned
};
