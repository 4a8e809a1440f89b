// KorDMMoveRotation: the rotation move: a curve, surface or face turns about
// an axis by an angle that is full where the law weight is 1 and fades out
// with a Bezier law of the parameter (a surface: u-law times v-law). The
// frames, weights and on-plane flags of the discretization points are fixed
// at construction; each step is the closed-form rotation of every point by
// angle x weight followed by a refit.
//
// Under a symmetry that mirrors the object in itself, points on the far half
// from the pick turn the mirrored way (about the mirrored centre and axis,
// with the weight of their mirrored parameter); points on the plane return
// onto it after each step.
#pragma once

#include "KorDMMove.h"

class BLX_BASICS_API KorDMMoveRotation : public KorDMMove {
 public:
  // law_degrees: the law degree in u (entry 0) and, for surfaces, in v
  // (entry 1); a direction without entry gets no law (weight 0). A centre
  // or axis that is not finite, or a null axis, is refused (kordmmove 411):
  // the move then changes nothing.
  KorDMMoveRotation(KorDMObject* object, KorDMPar*& par, const KorArray<int>& law_degrees, const Kor3dPoint& centre,
                    const Kor3dDirection& axis);
  ~KorDMMoveRotation() override;

  // Uses `value` (the angle in radians) and `ops`.
  void modify(const Kor3dVector& displacement, double value, const KorArray<double>& ratios, KorDMFastOps* ops,
              Kor3dLine* pick_line) override;

  const KorArray<double>& get_laws() const { return laws; }
  const KorArray<bool>& get_on_plane() const { return on_plane; }
  const KorArray<Kor3dPoint>& get_start_points() const { return start_points; }
  const KorDMApprox* get_approx() const { return approx; }

 private:
  KorCgEntity* snapshot = nullptr;  // owned
  KorArray<Kor3dPoint> start_points;
  KorArray<double> laws;
  KorArray<Kor3dVector> radials;
  KorArray<Kor3dVector> tangentials;
  KorArray<bool> on_plane;
  KorDMApprox* approx = nullptr;  // owned
  bool usable = false;
};
