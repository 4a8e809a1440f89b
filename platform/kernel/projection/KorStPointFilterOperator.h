// KorStPointFilterOperator: thins out the points of a polyline.
//
// The rules, written down once (mode 1, the only mode):
// - The first and the last point are always kept.
// - Merging: walking from the first point, a point closer than the tolerance
//   to the last kept point is dropped (the last point replaces the kept point
//   before it instead, unless that is the first point).
// - Thinning: from each kept point the following points are skipped while
//   every original point in between lies within the deviation of the chord
//   from the kept point to the next candidate; so every original point stays within the
//   deviation of the thinned polyline (get_max_deviation measures it).
// - Refused (Error, result cleared): another mode, fewer than two points, a
//   point that is not finite, a tolerance or deviation that is negative or
//   not a number.
#pragma once

#include "Kor3d.h"
#include "KorArray.h"
#include "KorProjectionExport.h"
#include "KorResult.h"

class KOR_PROJECTION_API KorStPointFilterOperator {
 public:
  explicit KorStPointFilterOperator(const KorArray<Kor3dPoint>& points) : points_(points) {}

  void set_mode(int mode) { mode_ = mode; }
  void set_tolerance(double tolerance) { tolerance_ = tolerance; }
  void set_deviation(double deviation) { deviation_ = deviation; }

  KorResult perform_operation();

  // The thinned points of the last successful operation (empty otherwise).
  const KorArray<Kor3dPoint>& get_points() const { return result_; }
  // Largest distance of an input point from the thinned polyline.
  double get_max_deviation() const { return max_deviation_; }

 private:
  KorArray<Kor3dPoint> points_;
  KorArray<Kor3dPoint> result_;
  int mode_ = 1;
  double tolerance_ = 0.0;
  double deviation_ = 0.0;
  double max_deviation_ = 0.0;
};
