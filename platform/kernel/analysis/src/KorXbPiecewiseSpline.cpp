// Piecewise surface spline functions, their isolines and sampling.
#include "KorXbPiecewiseSpline.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Evaluates spline curves, holds surface pieces that can be cut into such curves at constant v,
// and orders and samples splines. The surface class owns the pieces appended to it; its isoline
// finds the piece whose v range holds the parameter and moves the resulting curve into a Qrt1
// object, which then yields points. The two free functions work on their arguments alone and share
// no state with the classes.
bool KorXbPiecewiseQrt1Spline::evaluate(double t, KorEvalLimit limit, Kor3dPoint* xyz, Kor3dVector*, Kor3dVector*,
                                        Kor3dVector*) const {
  if (empty() || (spline_.dim() != 3 && spline_.dim() != 4)) return false;
  double v[4] = {0, 0, 0, 1};
  if (!spline_.evaluate(t, 0, v, limit)) return false;
  // Four-dimensional splines carry a weight last: (2, 4, 6, 2) stands for the point (1, 2, 3).
  const double w = spline_.dim() == 4 ? v[3] : 1.0;
  if (!(w != 0.0)) return false;
  if (xyz) *xyz = Kor3dPoint(v[0] / w, v[1] / w, v[2] / w);
  return true;
}

KorXbPiecewiseQrt2Spline::~KorXbPiecewiseQrt2Spline() {
  for (KorSbQrt2Spline* p : pieces_) delete p;
}

// On success the piece belongs to this object and the caller's pointer is nulled; on refusal the
// caller keeps both pointer and ownership.
bool KorXbPiecewiseQrt2Spline::append(KorSurfaceParConst kind, KorSbQrt2Spline*& spline) {
  if (kind != KorConstV || !spline || !spline->is_valid()) return false;
  pieces_.push_back(spline);
  spline = nullptr;
  return true;
}

double KorXbPiecewiseQrt2Spline::start_param(int direction) const {
  double s = std::numeric_limits<double>::infinity();
  for (const KorSbQrt2Spline* p : pieces_) s = std::min(s, direction == 0 ? p->start_param_u() : p->start_param_v());
  return pieces_.empty() ? 0.0 : s;
}

double KorXbPiecewiseQrt2Spline::end_param(int direction) const {
  double e = -std::numeric_limits<double>::infinity();
  for (const KorSbQrt2Spline* p : pieces_) e = std::max(e, direction == 0 ? p->end_param_u() : p->end_param_v());
  return pieces_.empty() ? 0.0 : e;
}

KorResult KorXbPiecewiseQrt2Spline::isoline(KorSurfaceParConst kind, double t, KorXbPiecewiseQrt1Spline& out) const {
  if (kind != KorConstV || pieces_.empty() || !std::isfinite(t))
    return KorResult::failure("KorXbPiecewiseQrt2Spline: no isoline");
  // Parameters beyond the ends are answered with the end isoline, not refused.
  t = std::min(std::max(t, start_param(1)), end_param(1));
  const KorSbQrt2Spline* holder = nullptr;
  // With pieces over v 0..1 and 1..2, t = 1 lies in both and the second is taken. A t in a gap
  // between pieces finds no holder and fails below.
  for (const KorSbQrt2Spline* p : pieces_)
    if (t >= p->start_param_v() && t <= p->end_param_v() && (!holder || p->start_param_v() > holder->start_param_v()))
      holder = p;  // the later one in v at a joint
  if (!holder) return KorResult::failure("KorXbPiecewiseQrt2Spline: no piece holds the parameter");
  KorSbQrt1Spline line;
  KorResult r = holder->isoline(KorConstV, t, line);
  if (r.failed()) return r;
  out.set(std::move(line));
  return KorResult::success();
}

bool korxb_piecewise_sort_surfaces(std::vector<KorXbPiecewiseQrt2Spline*>& surfaces) {
  if (surfaces.empty()) return false;
  for (const KorXbPiecewiseQrt2Spline* s : surfaces)
    if (!s) return false;
  // Insertion sort: stable, and few pieces.
  for (std::size_t i = 1; i < surfaces.size(); ++i) {
    for (std::size_t j = i; j > 0; --j) {
      const KorXbPiecewiseQrt2Spline* a = surfaces[j - 1];
      const KorXbPiecewiseQrt2Spline* b = surfaces[j];
      // Orders by v start and then by u start; full ties do not swap, which keeps their input
      // order.
      const bool before = b->start_param(1) < a->start_param(1) ||
                          (b->start_param(1) == a->start_param(1) && b->start_param(0) < a->start_param(0));
      if (!before) break;
      std::swap(surfaces[j - 1], surfaces[j]);
    }
  }
  return true;
}

bool korxb_piecewise_approx_param(const KorSbQrtBSpline& bspline, KorArray<double>& params, int mode) {
  params.clear();
  if (mode != 1 || !bspline.is_valid() || bspline.n_bp() < 2) return false;
  // A degree 3 spline gets 5 samples per span, so span 0..1 gives 0, 0.2, 0.4, 0.6 and 0.8. Its
  // end is left to the next span, which avoids doubled values at breakpoints, and the last
  // breakpoint is appended after the loop.
  const int per = bspline.degree() + 2;
  for (std::size_t s = 0; s + 1 < bspline.n_bp(); ++s) {
    const double a = bspline.bp_val(s), b = bspline.bp_val(s + 1);
    for (int k = 0; k < per; ++k) params.append(a + (b - a) * k / per);
  }
  params.append(bspline.bp_val(bspline.n_bp() - 1));
  return true;
}
