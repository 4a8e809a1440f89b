// KorIhVDAModelInspectionOperator: the model-quality inspection of shells
// and faces after the automotive data-exchange checks.
//
// perform_inspection(3) checks every inner edge (an edge with two directed
// edges among the entities' faces) at `quality_points` points evenly spaced
// along it (ends included): the two faces' closest points to the edge point
// and their unit normals. It reports
//   a gap   where the two faces' points lie farther apart than the model
//           resolution (value: the largest distance, at its edge point);
//   a kink  where the angle between the normals (orientation ignored) lies
//           above the minimum and at most the maximum G1 quality (value:
//           the largest such angle).
// One report per edge and kind. With transition-quality interpretation the
// angle is that between the oriented normals (face orientation flags taken
// into account). Other modes inspect nothing and succeed. Failure for a
// non-finite tolerance or fewer than two quality points, or a closest point
// that cannot be found. Failure switch (tests): set_next_failure().
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorCgEntity;
class KorBrEdge;

struct KorIhVDAModelTolerances {
  double model_resolution = 0.001;
  double min_g1_quality = 0.0;
  double max_g1_quality = 3.14159265358979323846;
  int quality_points = 90;
  bool transition_quality_interpretation = false;
};

struct KorIhVDAModelReport {
  enum Kind : int { Gap = 0, Kink = 1 };
  Kind kind = Gap;
  const KorBrEdge* edge = nullptr;
  double value = 0.0;
  Kor3dPoint position;
};

class KOR_OPERATORS_API KorIhVDAModelInspectionOperator {
 public:
  KorIhVDAModelInspectionOperator(const KorArray<KorCgEntity*>& entities, const KorIhVDAModelTolerances& tolerances);

  void set_tolerances(const KorIhVDAModelTolerances& tolerances) { tolerances_ = tolerances; }
  void clear_reports() { reports_.clear(); }
  KorResult perform_inspection(int mode);
  std::size_t n_reports() const { return reports_.size(); }
  const KorIhVDAModelReport& report(std::size_t k) const { return reports_[k]; }

  static void set_next_failure();

 private:
  KorArray<KorCgEntity*> entities_;
  KorIhVDAModelTolerances tolerances_;
  std::vector<KorIhVDAModelReport> reports_;
};
