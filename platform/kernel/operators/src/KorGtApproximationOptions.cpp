// KorGtApproximationOptions: per-direction settings and the effective
// tolerance; KorGtOperator: the settings constructor.
#include "KorGtApproximationOptions.h"

#include <cmath>

#include "KorGtOperator.h"

// Stores smoothing, order and segmentation settings in dirs_, one entry for each (dim, dir) pair
// that slot() accepts. For other pairs the setters return false and change nothing, while the
// getters report 0.0 for smoothing and -1 for the integers. The KorGtOperator constructor fills
// the same settings through these setters. effective_tolerance() decides which tolerance finally
// applies.
KorGtApproximationOptions::KorGtApproximationOptions() = default;

double KorGtApproximationOptions::effective_tolerance() const {
  const double t = get_tolerance();
  // The stored tolerance counts only while the deviation flag is on and the value is finite and
  // positive; a NaN, an infinity, zero or a negative value falls through to the default.
  if (use_deviation_tolerance() && std::isfinite(t) && t > 0.0) return t;
  return default_tolerance();
}

int KorGtApproximationOptions::slot(int dim, int dir) {
  if (dim == 1 && dir == 0) return 0;
  // Pair (1, 0) takes index 0, (2, 0) takes 1 and (2, 1) takes 2, so dirs_ needs at least three
  // entries.
  if (dim == 2 && (dir == 0 || dir == 1)) return 1 + dir;
  return -1;
}

double KorGtApproximationOptions::get_smoothing_factor(int dim, int dir) const {
  const int s = slot(dim, dir);
  return s < 0 ? 0.0 : dirs_[s].smoothing;
}

bool KorGtApproximationOptions::set_smoothing_factor(int dim, int dir, double value) {
  const int s = slot(dim, dir);
  if (s < 0) return false;
  dirs_[s].smoothing = value;
  return true;
}

void KorGtApproximationOptions::get_approximation_order(int dim, int dir, int& min_order, int& max_order) const {
  const int s = slot(dim, dir);
  // Both outputs are written even for a refused pair, so the caller's variables end up defined
  // either way.
  min_order = s < 0 ? -1 : dirs_[s].min_order;
  max_order = s < 0 ? -1 : dirs_[s].max_order;
}

bool KorGtApproximationOptions::set_approximation_order(int dim, int dir, int min_order, int max_order) {
  const int s = slot(dim, dir);
  if (s < 0) return false;
  dirs_[s].min_order = min_order;
  dirs_[s].max_order = max_order;
  return true;
}

int KorGtApproximationOptions::get_default_order(int dim, int dir) const {
  const int s = slot(dim, dir);
  return s < 0 ? -1 : dirs_[s].default_order;
}

bool KorGtApproximationOptions::set_default_order(int dim, int dir, int order) {
  const int s = slot(dim, dir);
  if (s < 0) return false;
  dirs_[s].default_order = order;
  return true;
}

void KorGtApproximationOptions::get_segmentation_range(int dim, int dir, int& min_segments, int& max_segments) const {
  const int s = slot(dim, dir);
  min_segments = s < 0 ? -1 : dirs_[s].min_segments;
  max_segments = s < 0 ? -1 : dirs_[s].max_segments;
}

bool KorGtApproximationOptions::set_segmentation_range(int dim, int dir, int min_segments, int max_segments) {
  const int s = slot(dim, dir);
  if (s < 0) return false;
  dirs_[s].min_segments = min_segments;
  dirs_[s].max_segments = max_segments;
  return true;
}

int KorGtApproximationOptions::get_maximum_segmentation(int dim, int dir) const {
  const int s = slot(dim, dir);
  return s < 0 ? -1 : dirs_[s].maximum_segmentation;
}

bool KorGtApproximationOptions::set_maximum_segmentation(int dim, int dir, int value) {
  const int s = slot(dim, dir);
  if (s < 0) return false;
  dirs_[s].maximum_segmentation = value;
  return true;
}

KorGtOperator::KorGtOperator(double model_resolution, double bend_angle, double max_gap, KorGt::OperatorMode mode,
                             double tolerance, int max_order, double smoothing, KorCg::TransitionQuality continuity,
                             double precision)
    : KorGtModelTolerances(model_resolution, bend_angle, max_gap) {
  set_approximation_mode(mode);
  // Without this flag effective_tolerance() would ignore the tolerance set on the next line.
  use_deviation_tolerance(true);
  set_tolerance(tolerance);
  // These are exactly the pairs slot() accepts, so the setters' results need no check in the loop.
  const int pairs[3][2] = {{1, 0}, {2, 0}, {2, 1}};
  for (const auto& p : pairs) {
    // A minimum of -1 sets no lower bound, since surface_meets_options compares only bounds above
    // zero.
    set_approximation_order(p[0], p[1], -1, max_order);
    set_smoothing_factor(p[0], p[1], smoothing);
  }
  set_geometry_continuity(continuity);
  set_precision(precision);
}

KorResult KorGtOperator::get_input_model(KorBrContainer* container) const {
  return container ? KorResult() : KorResult::failure("get_input_model: no container");
}

KorResult KorGtOperator::get_result_model(KorBrContainer* container) const {
  return container ? KorResult() : KorResult::failure("get_result_model: no container");
}
