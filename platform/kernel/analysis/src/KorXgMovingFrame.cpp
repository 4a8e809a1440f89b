// A frame moving along a spine: support normals or rotation-minimising.
#include "KorXgMovingFrame.h"

#include <cmath>
#include <limits>

#include "KelCgDist.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgSurface.h"
#include "KorXgPiecewiseCurve.h"

namespace {
// Where the derivative vanishes a default vector comes back instead of a division by zero; the
// constructor looks for this as a length of 0.
Kor3dVector Tangent(const KorCgCurveEval& curve, double t) {
  Kor3dVector d;
  curve.evaluate(t, KorEvalFromRight, nullptr, &d);
  const double l = d.length();
  return l > 0.0 ? d / l : Kor3dVector();
}

// The double reflection of `r` from (x0, t0) to (x1, t1).
Kor3dVector Reflect(const Kor3dPoint& x0, const Kor3dVector& t0, const Kor3dVector& r, const Kor3dPoint& x1,
                    const Kor3dVector& t1) {
  const Kor3dVector v1 = x1 - x0;
  const double c1 = v1 % v1;
  Kor3dVector rl = r, tl = t0;
  // The first reflection is in the plane midway between x0 and x1. It is skipped when the points
  // coincide, as c1 would be a zero divisor.
  if (c1 > 0.0) {
    rl = rl - v1 * (2.0 / c1 * (v1 % rl));
    tl = tl - v1 * (2.0 / c1 * (v1 % tl));
  }
  // The second reflection carries the reflected tangent onto t1, so an `r` perpendicular to t0
  // ends perpendicular to t1 without added twist.
  const Kor3dVector v2 = t1 - tl;
  const double c2 = v2 % v2;
  return c2 > 0.0 ? rl - v2 * (2.0 / c2 * (v2 % rl)) : rl;
}
}  // namespace

// Leaves status 0 when ready, 3 for a wrong mode or step, 1 for a missing curve and 2 for a spine
// that is too short or has a vanishing tangent. valid_ is set last, so after status 2 a spine
// exists and can be evaluated, but get_param and local_frame refuse.
KorXgMovingFrame::KorXgMovingFrame(double step, double reach, double tolerance,
                                   const KorArray<KorXgPiecewiseCurve*>& curves, const KorArray<KorCgEntity*>& supports,
                                   int& status, bool, int mode)
    : step_(step), reach_(reach) {
  status = 0;
  if (mode != 1 || !(step > 0.0 && step <= 1.0)) {
    status = 3;
    return;
  }
  if (curves.empty() || !curves[0] || curves[0]->n_pieces() == 0) {
    status = 1;
    return;
  }
  std::vector<KorXgPiecewiseCurve::Piece> pieces;
  for (std::size_t i = 0; i < curves[0]->n_pieces(); ++i) pieces.push_back(curves[0]->piece(i));
  // The frame owns this copy of the piece list, so it does not depend on curves[0] staying alive.
  spine_ = new KorXgPiecewiseCurve(pieces, 0.0);
  double length = 0.0;
  if (!KorGtCurveLengthMeasurer(spine_, tolerance, 0).length(length, nullptr) || !(length > tolerance)) {
    status = 2;
    return;
  }
  // Each piece spans one unit of parameter, so this checks about 100 places per piece.
  for (double t = spine_->start_param(); t <= spine_->end_param(); t += 0.01) {
    if (Tangent(*spine_, t).length() == 0.0) {
      status = 2;
      return;
    }
  }
  length_ = length;
  for (std::size_t i = 0; i < supports.size(); ++i)
    if (supports[i]) supports_.push_back(supports[i]);
  valid_ = true;
}

KorXgMovingFrame::~KorXgMovingFrame() {
  delete spine_;
}

double KorXgMovingFrame::start_param() const {
  return spine_ ? spine_->start_param() : 0.0;
}
double KorXgMovingFrame::end_param() const {
  return spine_ ? spine_->end_param() : 0.0;
}

void KorXgMovingFrame::evaluate(double t, KorEvalLimit limit, Kor3dPoint* point, Kor3dVector* d1, Kor3dVector* d2,
                                Kor3dVector* d3) const {
  if (spine_) spine_->evaluate(t, limit, point, d1, d2, d3);
}

bool KorXgMovingFrame::get_param(const Kor3dPoint& point, double& t, bool) const {
  if (!valid_) return false;
  // The search is global, so the incoming value of t does not act as a seed.
  return KorCg_distance(point, spine_, 0.0, t, nullptr, nullptr, true, nullptr, 8).ok();
}

bool KorXgMovingFrame::support_normal(const Kor3dPoint& at, Kor3dVector& normal) const {
  // Supports farther away than this are ignored: reach 0.1 on a spine of length 200 gives 20.
  double best = reach_ * length_;
  bool found = false;
  auto consider = [&](const KorCgSurface* surface, bool reversed) {
    if (!surface) return;
    KorUVPar uv = surface->uv_min();
    double d = 0.0;
    if (KelCgSrfDistPt(surface, at, 0.0, uv, d).failed() || d > best) return;
    Kor3dVector n;
    // `best` shrinks only once a normal is known; otherwise a surface without one could shut out a
    // farther surface that has one.
    if (!surface->normal(uv, n)) return;
    best = d;
    normal = reversed ? -n : n;
    found = true;
  };
  for (const KorCgEntity* e : supports_) {
    if (auto* face = dynamic_cast<const KorBrFace*>(e)) {
      consider(face->geometry(), face->reversed_to_shell_normal());
    } else if (auto* shell = dynamic_cast<const KorBrShell*>(e)) {
      for (std::size_t i = 0; i < shell->n_faces(); ++i)
        consider(shell->face(i)->geometry(), shell->face(i)->reversed_to_shell_normal());
    } else if (auto* surface = dynamic_cast<const KorCgSurface*>(e)) {
      consider(surface, false);
    }
  }
  return found;
}

// Walks from the start of the spine on every call, so the result does not depend on earlier calls
// but the cost grows with t. Step 0.3 on parameters 0..2 gives h = 0.6, and t = 1.5 is reached
// through 0.6, 1.2 and 1.5.
Kor3dVector KorXgMovingFrame::carried_normal(double t) const {
  const double start = spine_->start_param();
  const double h = step_ * (spine_->end_param() - start);
  Kor3dPoint x0 = spine_->position(start);
  Kor3dVector t0 = Tangent(*spine_, start);
  Kor3dVector r = Kor3d_orthogonal_vector(t0);
  double s = start;
  while (s < t) {
    const double next = std::min(t, s + h);
    const Kor3dPoint x1 = spine_->position(next);
    const Kor3dVector t1 = Tangent(*spine_, next);
    r = Reflect(x0, t0, r, x1, t1);
    x0 = x1;
    t0 = t1;
    s = next;
  }
  return r;
}

bool KorXgMovingFrame::local_frame(double t, Kor3dCoordSys& frame, const Kor3dCoordSys*) const {
  if (!valid_ || !std::isfinite(t)) return false;
  t = std::min(std::max(t, spine_->start_param()), spine_->end_param());
  const Kor3dPoint p = spine_->position(t);
  const Kor3dVector tangent = Tangent(*spine_, t);
  Kor3dVector n;
  bool ok = !supports_.empty() && support_normal(p, n);
  // The support normal is used only for the part perpendicular to the tangent. If it runs along
  // the tangent nothing usable is left, and the carried normal takes over as it does with no
  // support in reach.
  if (ok) {
    n = n - tangent * (n % tangent);
    ok = n.length() > 1e-12;
  }
  if (!ok) {
    n = carried_normal(t);
    n = n - tangent * (n % tangent);
  }
  if (!(n.length() > 0.0)) return false;
  n = n / n.length();
  // The axes are the normal, tangent cross normal, and the tangent; with both inputs of unit
  // length and perpendicular they form a right-handed frame.
  frame = Kor3dCoordSys(p, n, tangent * n, tangent);
  return true;
}
