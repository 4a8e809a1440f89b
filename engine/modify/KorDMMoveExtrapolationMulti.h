// KorDMMoveExtrapolationMulti: the extrapolation of the picked surface plus
// one follower extrapolation for every neighbour surface whose chosen edge is
// chained to the picked edge through shared corners (the entity sorter).
// At each step the picked surface moves first; each follower then moves its
// shared corner onto the new position of the corresponding corner of the
// surface it hangs on (its leader). Followers are ordered outward from the
// picked surface, so every leader has moved before its follower.
//
// Edge table: entry 0 is the picked surface's edge, then the neighbours in
// the order of the map (surfaces only, edges 1 to 4). Two corner points
// count as the same when nearer than the tolerance, lowered to half the
// shortest edge of the table and raised to the kernel's point tolerance.
#pragma once

#include "KorDMMoveExtrapolation.h"
#include "KorDeque.h"
#include "KorMap.h"

class BLX_BASICS_API KorDMMoveExtrapolationMulti : public KorDMMoveExtrapolation {
 public:
  // Neighbour entries with a null object are skipped (kordmmove 1622).
  KorDMMoveExtrapolationMulti(KorDMObject* object, KorDMPar*& par, bool corner_mode, bool ratio_mode, bool both_sides,
                              const KorMap<KorDMObject*, KorDM::SrfEdgeInfo>& neighbours, double tolerance);
  ~KorDMMoveExtrapolationMulti() override;

  void modify(const Kor3dVector& displacement, double value, const KorArray<double>& ratios, KorDMFastOps* ops,
              Kor3dLine* pick_line) override;

  std::size_t n_followers() const { return followers.size(); }
  const KorDMObject* get_follower_object(std::size_t i) const;
  const KorDMObject* get_leader(std::size_t i) const { return i < leaders.size() ? leaders[i] : nullptr; }
  double get_tolerance() const { return tolerance_used; }

 private:
  KorDeque<KorDMMoveExtrapolation*> followers;  // owned
  KorDeque<KorDMObject*> leaders;               // not owned
  KorDeque<KorDMPar*> leader_pars;              // owned
  double tolerance_used = 0.0;
};
