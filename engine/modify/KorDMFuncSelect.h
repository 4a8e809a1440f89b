// KorDMFuncSelect: finds what lies under a pick line among the objects of the
// modifier it is attached to: the nearest object with the parameter of the
// picked point, or the nearest control points. It asks the modifier's
// geometry pick and reference pick, drops hits farther from the line than a
// given distance and, between a geometry hit and a reference hit, keeps the
// one nearer to the start of the line (the reference hit on a tie). It is a
// modelling function only to be attached to a modifier: running it refuses.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFunc.h"
#include "KorHashMap.h"

class KorDMObject;
class KorDMPar;
class KorDMPickKP;

class BLX_BASICS_API KorDMFuncSelect : public KorDMFunc {
 public:
  KorDMFuncSelect();
  ~KorDMFuncSelect() override;

  // Running the function is refused: each step reports and answers false
  // (init also clears both flags).
  bool init(bool& run_global_modeller, bool& references) override;
  bool doit(bool references) override;
  bool exit() override;

  // Point search. `filter`: 1 only the geometry pick, 2 only the reference
  // pick, anything else both. Both outputs are set to null first (what they
  // held is not deleted). On a hit within `largest_distance` of the line
  // (a hit exactly at it counts), `object` is the object hit and `parameter`
  // a new parameter of the hit point that the caller owns; both stay null
  // when nothing is found. A line whose point or vector is not finite, a
  // null vector or a NaN distance finds nothing and is reported.
  void find_object(int filter, const Kor3dLine& line, double largest_distance, KorDM::PickMode mode,
                   KorDMObject*& object, KorDMPar*& parameter, KorArray<KorDM::PickType>* types,
                   KorScHashMap<KorDMObject*, int>* object_filter);
  // Control-point search with the same filter, bound and refusals. Each
  // pick's hit is reduced to its nearest key point first (mode 1) and
  // measured there. `result` is set to null first (what it held is not
  // deleted), then to the hit kept, which the caller owns; null when nothing
  // is found.
  void find_object(int filter, const Kor3dLine& line, double largest_distance, KorDM::PickMode mode,
                   KorDMPickKP*& result, KorArray<KorDM::PickType>* types,
                   KorScHashMap<KorDMObject*, int>* object_filter);
};
