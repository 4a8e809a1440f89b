// KorCurveStretch: reading a curve stretch by fraction.
#include "KorBtCurveStretch.h"

#include <algorithm>
#include <cmath>

#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"

namespace {
// Reads a curve as a stretch addressed by fraction, 0 at its start and 1 at its end. A successful
// set must come first, because the reading methods dereference the stored curve pointer. Setting
// picks one curve from a container, stores its range and trim ratios, and measures its length with
// chords. Point, tangent and closest then turn a fraction into a ratio of the whole curve, where
// ratios outside 0 to 1 lie on straight extensions.
constexpr int kLengthChords = 256;
constexpr int kClosestSamples = 512;
}  // namespace

bool KorCurveStretch::set(const KorBtContainer* container, double first, double second, int trim_mode) {
  if (!container) return false;
  for (KorCgEntity* m : *container) {
    const KorBrEdge* edge = KorBrEdge::cast(m);
    // A wire counts only when it has exactly one edge; otherwise the loop moves on to the next
    // entity.
    if (const auto* wire = KorBrWire::cast(m))
      if (wire->n_edges() == 1) edge = wire->edge(0);
    if (edge && edge->geometry())
      return set_curve(edge->geometry(), edge->start_param(), edge->end_param(), first, second, trim_mode);
    if (const auto* c = dynamic_cast<const KorCgCurve*>(m))
      return set_curve(c, c->start_param(), c->end_param(), first, second, trim_mode);
  }
  return false;
}

bool KorCurveStretch::set_curve(const KorCgCurve* curve, double t0, double t1, double first, double second,
                                int trim_mode) {
  if (!curve || !curve->is_valid() || !std::isfinite(t0) || !std::isfinite(t1) || t0 == t1) return false;
  curve_ = curve;
  t0_ = t0;
  t1_ = t1;
  ra_ = 0.0;
  rb_ = 1.0;
  if (trim_mode == 1 || trim_mode == 2) {
    // The negated comparison rejects equal ends as well as reversed ones. Mode 1 must also stay
    // within the curve, while mode 2 may run past either end.
    if (!std::isfinite(first) || !std::isfinite(second) || !(first < second)) return false;
    if (trim_mode == 1 && (first < 0.0 || second > 1.0)) return false;
    ra_ = first;
    rb_ = second;
  }
  length_ = 0.0;
  Kor3dPoint previous = at(0.0);
  for (int i = 1; i <= kLengthChords; ++i) {
    const Kor3dPoint p = at(static_cast<double>(i) / kLengthChords);
    length_ += p.distance(previous);
    previous = p;
  }
  if (!(length_ > 1e-9) || !std::isfinite(length_)) return false;
  // The cap keeps the count within int before one is added: n breaks separate n + 1 spans.
  const std::size_t breaks = curve->n_discont(0);
  spans_ = static_cast<int>(std::min<std::size_t>(breaks, 100000)) + 1;
  // The stretch itself must have length (not only the whole curve).
  return point(0.0).distance(point(1.0)) > 0.0 || (rb_ - ra_) * length_ > 1e-9;
}

Kor3dPoint KorCurveStretch::at(double r) const {
  // The whole curve's length is not known while it is measured: extensions
  // are only read after set_curve.
  if (r < 0.0 && length_ > 0.0) {
    // The sign makes the tangent follow rising r even when t1_ is below t0_. With length 8, r =
    // -0.25 lands 2 units before the start.
    Kor3dVector t = curve_->derivative(param(0.0), 1) * (t1_ > t0_ ? 1.0 : -1.0);
    t.normalize();
    return curve_->position(param(0.0)) + t * (r * length_);
  }
  if (r > 1.0 && length_ > 0.0) {
    Kor3dVector t = curve_->derivative(param(1.0), 1, KorEvalFromLeft) * (t1_ > t0_ ? 1.0 : -1.0);
    t.normalize();
    return curve_->position(param(1.0)) + t * ((r - 1.0) * length_);
  }
  return curve_->position(param(std::clamp(r, 0.0, 1.0)));
}

Kor3dPoint KorCurveStretch::point(double f) const {
  return at(ra_ + f * (rb_ - ra_));
}

bool KorCurveStretch::tangent(double f, Kor3dVector& t) const {
  // Extensions are straight, so clamping gives them the tangent of the nearer curve end.
  double r = std::clamp(ra_ + f * (rb_ - ra_), 0.0, 1.0);
  const KorEvalLimit limit = r >= 1.0 ? KorEvalFromLeft : KorEvalFromRight;
  t = curve_->derivative(param(r), 1, limit) * (t1_ > t0_ ? 1.0 : -1.0);
  return t.normalize();
}

bool KorCurveStretch::closest(const Kor3dPoint& p, double& f, double& distance) const {
  if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z())) return false;
  int best = 0;
  double bestDistance = -1.0;
  for (int i = 0; i <= kClosestSamples; ++i) {
    const double d = point(static_cast<double>(i) / kClosestSamples).distance(p);
    if (bestDistance < 0.0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  // The bracket spans one sample either side of the best, cut at the ends: best = 0 gives 0 to
  // 1/512. Each pass below keeps two thirds of it.
  double lo = std::max(0.0, (best - 1.0) / kClosestSamples), hi = std::min(1.0, (best + 1.0) / kClosestSamples);
  for (int k = 0; k < 80; ++k) {
    const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
    if (point(a).distance(p) < point(b).distance(p))
      hi = b;
    else
      lo = a;
  }
  f = 0.5 * (lo + hi);
  distance = point(f).distance(p);
  // The search ends short of an end of the stretch that is the answer.
  for (double end : {0.0, 1.0}) {
    const double d = point(end).distance(p);
    // On a tie the end wins over the searched fraction, and 1 wins over 0.
    if (d <= distance) {
      f = end;
      distance = d;
    }
  }
  return true;
}
