/*
 * Thins a sequence of points in two passes and then measures the result. The first pass merges
 * points lying too close together, and the second replaces runs by chords as long as the points
 * passed over stay within deviation_. Both passes work on indices into the input, so the chord
 * test also sees points the first pass dropped. The first and last input points always survive.
 */
#include "KorStPointFilterOperator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

double point_filter_segment_distance(const Kor3dPoint& p, const Kor3dPoint& a, const Kor3dPoint& b) {
  const Kor3dVector ab = b - a;
  const double len2 = ab.sq_length();
  // Coinciding ends would mean a division by zero below, so the segment is treated as a point.
  if (len2 <= 0.0) return p.distance(a);
  const double s = std::clamp(((p - a) % ab) / len2, 0.0, 1.0);
  return p.distance(a + ab * s);
}

}  // namespace

KorResult KorStPointFilterOperator::perform_operation() {
  result_.clear();
  max_deviation_ = 0.0;
  const std::size_t n = points_.size();
  // The negated comparisons also reject NaN, which would slip through a plain `< 0.0`.
  if (mode_ != 1 || n < 2 || !(tolerance_ >= 0.0) || !(deviation_ >= 0.0) || !std::isfinite(tolerance_) ||
      !std::isfinite(deviation_))
    return KorResult::failure(KorString("point filter: bad input"));
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dPoint& p = points_[i];
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
      return KorResult::failure(KorString("point filter: point not finite"));
  }
  // Merge points closer than the tolerance (indices into the input).
  std::vector<std::size_t> kept{0};
  // The distance is taken to the last point kept, not to the previous input point. With tolerance
  // 1 and x = 0, 0.6, 1.2, the point 0.6 goes and 1.2 stays.
  for (std::size_t i = 1; i + 1 < n; ++i)
    if (points_[i].distance(points_[kept.back()]) >= tolerance_) kept.push_back(i);
  // The end point displaces a close predecessor; the size check protects the first point.
  if (kept.size() > 1 && points_[n - 1].distance(points_[kept.back()]) < tolerance_) kept.pop_back();
  kept.push_back(n - 1);
  // Thin: the next point is the last of the run whose chords keep every input point in between.
  auto chord_holds = [&](std::size_t a, std::size_t b) {
    for (std::size_t k = a + 1; k < b; ++k)
      if (point_filter_segment_distance(points_[k], points_[a], points_[b]) > deviation_) return false;
    return true;
  };
  std::vector<std::size_t> thin{kept[0]};
  std::size_t at = 0;
  while (at + 1 < kept.size()) {
    // The direct successor is taken untested, so the loop always advances. Extension stops at the
    // first chord that fails, even if a longer one would hold.
    std::size_t next = at + 1;
    while (next + 1 < kept.size() && chord_holds(kept[at], kept[next + 1])) ++next;
    thin.push_back(kept[next]);
    at = next;
  }
  for (std::size_t i : thin) result_.append(points_[i]);
  // Measure: every input point against the thinned polyline.
  for (std::size_t i = 0; i < n; ++i) {
    double best = points_[i].distance(result_[0]);
    for (std::size_t j = 0; j + 1 < result_.size(); ++j)
      best = std::min(best, point_filter_segment_distance(points_[i], result_[j], result_[j + 1]));
    max_deviation_ = std::max(max_deviation_, best);
  }
  return KorResult::success();
}
