// KorInterval: a closed parameter interval [start, end]. An interval whose
// start lies above its end is empty; the default interval is empty (start 1,
// end 0).
#pragma once

#include <algorithm>

class KorInterval {
 public:
  constexpr KorInterval() = default;
  constexpr KorInterval(double start, double end) : start_(start), end_(end) {}

  static constexpr KorInterval empty_interval() { return KorInterval(); }

  constexpr double start() const { return start_; }
  constexpr double end() const { return end_; }
  constexpr void set(double start, double end) {
    start_ = start;
    end_ = end;
  }
  constexpr void set_start(double start) { start_ = start; }
  constexpr void set_end(double end) { end_ = end; }

  // True when start lies above end (NaN ends count as empty too).
  constexpr bool is_empty() const { return !(start_ <= end_); }
  // end - start; 0 for an empty interval.
  constexpr double length() const { return is_empty() ? 0.0 : end_ - start_; }
  constexpr double mid() const { return 0.5 * (start_ + end_); }
  // start_ <= value <= end_, widened by `tolerance` at both ends.
  constexpr bool contains(double value, double tolerance = 0.0) const {
    return !is_empty() && start_ - tolerance <= value && value <= end_ + tolerance;
  }
  // The value at fraction t (0 start, 1 end) and the fraction of a value
  // (0 for an interval of length 0).
  constexpr double param(double t) const { return start_ + t * (end_ - start_); }
  constexpr double fraction(double value) const {
    const double len = end_ - start_;
    return len == 0.0 ? 0.0 : (value - start_) / len;
  }
  // The value clamped into the interval (unchanged for an empty interval).
  constexpr double clamp(double value) const { return is_empty() ? value : std::min(std::max(value, start_), end_); }
  // Widens the interval to hold `value` (an empty interval becomes [value, value]).
  constexpr void include(double value) {
    if (is_empty()) {
      start_ = end_ = value;
    } else {
      start_ = std::min(start_, value);
      end_ = std::max(end_, value);
    }
  }
  // The common part (empty when the intervals do not meet).
  constexpr KorInterval intersection(const KorInterval& other) const {
    if (is_empty() || other.is_empty()) return KorInterval();
    return KorInterval(std::max(start_, other.start_), std::min(end_, other.end_));
  }

  friend constexpr bool operator==(const KorInterval& a, const KorInterval& b) {
    return a.start_ == b.start_ && a.end_ == b.end_;
  }

 private:
  double start_ = 1.0;
  double end_ = 0.0;
};
