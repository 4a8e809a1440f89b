// KorCurveStretch: a stretch of the first curve of a container read over the
// fraction f in [0, 1] of the stretch; shared by the moving frames, the sweep
// and the tubing.
//
// The curve is the first curve, edge or one-edge wire of the container; its
// relative parameter r runs over [0, 1] of its range (an edge's from its start
// to its end). Trim mode 0 takes r in [0, 1]; 1 the stretch [first, second]
// inside [0, 1]; 2 the stretch [first, second] where r outside [0, 1] extends
// the curve along its end tangent by r times its length (r - 1 at the end).
// A pair that is not finite, equal or reversed is refused (modes 1 and 2).
#pragma once

#include "Kor3d.h"

class KorBtContainer;
class KorCgCurve;

class KorCurveStretch {
 public:
  bool set(const KorBtContainer* container, double first, double second, int trim_mode);
  bool set_curve(const KorCgCurve* curve, double t0, double t1, double first, double second, int trim_mode);
  Kor3dPoint point(double f) const;
  // Unit tangent in the direction of increasing f; false where it vanishes.
  bool tangent(double f, Kor3dVector& t) const;
  // Closest point over the stretch (fraction and distance); false for a
  // non-finite point.
  bool closest(const Kor3dPoint& p, double& f, double& distance) const;
  double length() const { return length_; }
  int n_spans() const { return spans_; }
  const KorCgCurve* curve() const { return curve_; }

 private:
  double param(double r) const { return t0_ + r * (t1_ - t0_); }
  Kor3dPoint at(double r) const;
  const KorCgCurve* curve_ = nullptr;
  double t0_ = 0.0, t1_ = 1.0;
  double ra_ = 0.0, rb_ = 1.0;
  double length_ = 0.0;
  int spans_ = 1;
};
