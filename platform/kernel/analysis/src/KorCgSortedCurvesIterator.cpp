// KorCgSortedCurvesIterator: chaining of curves by their meeting ends
// (strategy 0: nearest free end, list order on ties).
#include "KorCgSortedCurvesIterator.h"

#include <cmath>
#include <limits>

#include "KorCgCurve.h"

namespace {
struct End {
  Kor3dPoint point;
  Kor3dVector out;  // unit tangent leaving the curve at this end (into the curve)
};

// The curve's ends: tangents pointing into the curve from each end.
void ends(const KorCgCurve* curve, End& start, End& end) {
  start.point = curve->start_position();
  end.point = curve->end_position();
  start.out = curve->direction(curve->start_param(), KorEvalFromRight);
  end.out = -curve->direction(curve->end_param(), KorEvalFromLeft);
}
}  // namespace

KorCgSortedCurvesIterator::KorCgSortedCurvesIterator(const KorArray<KorCgCurve*>& curves, const double* tolerance,
                                                     const double* angle, int strategy, int options) {
  if (!tolerance || !(*tolerance > 0.0) || !std::isfinite(*tolerance)) return;
  if (angle && !(*angle >= 0.0)) return;
  if (strategy != 0 || options != 0) return;
  valid_ = true;
  const double tol = *tolerance;
  const std::size_t n = curves.size();
  std::vector<End> starts(n), finishes(n);
  std::vector<bool> used(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (!curves[i]) {
      used[i] = true;
      continue;
    }
    ends(curves[i], starts[i], finishes[i]);
  }
  // The tangent turn where a chain running along `arrive` continues into
  // `leave` (both unit; a zero vector turns by nothing).
  auto turn_ok = [&](const Kor3dVector& arrive, const Kor3dVector& leave) {
    if (!angle) return true;
    if (arrive.sq_length() == 0.0 || leave.sq_length() == 0.0) return true;
    return arrive.angle(leave) <= *angle;
  };
  // Best free end near `p`, where the chain arrives running along `arrive`;
  // returns the curve index or -1, and whether the curve's end (not its
  // start) is the one that meets.
  auto best = [&](const Kor3dPoint& p, const Kor3dVector& arrive, bool& at_end) -> long {
    long found = -1;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
      if (used[i]) continue;
      for (int side = 0; side < 2; ++side) {
        const End& e = side == 0 ? starts[i] : finishes[i];
        const double d = p.distance(e.point);
        if (d <= tol && d < nearest && turn_ok(arrive, e.out)) {
          nearest = d;
          found = static_cast<long>(i);
          at_end = side == 1;
        }
      }
    }
    return found;
  };
  for (std::size_t first = 0; first < n; ++first) {
    if (used[first]) continue;
    used[first] = true;
    std::vector<Link> chain{{curves[first], false}};
    Kor3dPoint head = starts[first].point, tail = finishes[first].point;
    Kor3dVector head_dir = -starts[first].out;  // running backwards off the front
    Kor3dVector tail_dir = -finishes[first].out;
    // Closed when the chain's ends meet (a single curve: when it is closed itself).
    auto closes = [&]() { return head.distance(tail) <= tol; };
    bool closed = closes();
    // Grow at the end.
    while (!closed) {
      bool at_end = false;
      const long k = best(tail, tail_dir, at_end);
      if (k < 0) break;
      used[k] = true;
      chain.push_back({curves[k], at_end});
      tail = at_end ? starts[k].point : finishes[k].point;
      tail_dir = at_end ? -starts[k].out : -finishes[k].out;
      closed = closes();
    }
    // Grow at the front.
    while (!closed) {
      bool at_end = false;
      const long k = best(head, head_dir, at_end);
      if (k < 0) break;
      used[k] = true;
      // The front link runs towards the chain: a curve meeting with its end runs forward.
      chain.insert(chain.begin(), Link{curves[k], !at_end});
      head = at_end ? starts[k].point : finishes[k].point;
      head_dir = at_end ? -starts[k].out : -finishes[k].out;
      closed = closes();
    }
    chains_.push_back(std::move(chain));
    closed_.push_back(closed);
  }
}
