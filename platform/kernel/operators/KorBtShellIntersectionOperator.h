// KorBtShellIntersectionOperator: the intersection curves of two shells.
// For every pair of faces whose boxes meet, seed points come from both
// faces' parameter grids (cells whose points change side of the other
// surface's tangent plane); each seed is refined onto both surfaces (Newton
// on S1(u1, v1) = S2(u2, v2)), and the curve is traced from it both ways
// along N1 x N2, every point refined again, until it leaves a face or closes.
// Each traced curve is fitted by a cubic spline through its points, spans
// doubled until the distance of refined intersection points halfway between
// the samples from the fit is within the intersection precision (that
// distance is the measured deviation). The curves are chained into wires;
// with the fix-gap flag, ends closer than the maximum gap are joined. Points
// must lie inside both faces' trimming unless the inactive-region flag is
// set, which intersects the untrimmed surfaces.
//
// Failures (KorBtErr numbers): a shell missing (NoInput), a precision that is
// not positive (BadSetting). Shells that do not meet give no wires (success,
// warning).
#pragma once

#include "KorArray.h"
#include "KorBtOperator.h"
#include "KorCg.h"
#include "KorGt.h"

class KorBrShell;
class KorBrWire;

class KOR_OPERATORS_API KorBtShellIntersectionOperator : public KorBtOperator {
 public:
  // First and second shell, recorder, intersection precision, fix-gap flag,
  // inactive-region flag, model resolution, bend angle, maximum gap,
  // operator mode, continuity, tolerance, smoothing.
  KorBtShellIntersectionOperator(const KorBrShell* first = nullptr, const KorBrShell* second = nullptr,
                                 KorObjectDependency* recorder = nullptr, double precision = 1e-7, bool fix_gap = true,
                                 bool inactive_region = false, double model_resolution = 0.02,
                                 double bend_angle = 0.026, double max_gap = 0.1,
                                 KorGt::OperatorMode mode = KorGt::SHAPE_BIASED,
                                 KorCg::TransitionQuality continuity = KorCg::C2, double tolerance = 0.005,
                                 double smoothing = 0.2);
  KorBtShellIntersectionOperator(const KorBtShellIntersectionOperator&) = delete;
  KorBtShellIntersectionOperator& operator=(const KorBtShellIntersectionOperator&) = delete;
  ~KorBtShellIntersectionOperator() override;

  void set_shells_to_intersect(const KorBrShell* first, const KorBrShell* second) {
    first_ = first;
    second_ = second;
  }
  const KorBrShell* get_first_shell() const { return first_; }
  const KorBrShell* get_second_shell() const { return second_; }
  void set_intersection_precision(double precision) { precision_ = precision; }
  double get_intersection_precision() const { return precision_; }
  void set_fix_gap_flag(bool flag) { fix_gap_ = flag; }
  bool get_fix_gap_flag() const { return fix_gap_; }
  void set_inactive_region_intersection_flag(bool flag) { inactive_ = flag; }
  bool get_inactive_region_intersection_flag() const { return inactive_; }

  void clear() override;
  KorResult perform_operation() override;
  // Copies of the shells named "Shell1" and "Shell2".
  KorResult get_input_model(KorBrContainer* container) const override;
  // The intersection wires.
  KorResult get_result_model(KorBrContainer* container) const override;
  const KorArray<KorBrWire*>& get_result_wires() const { return wires_; }
  double get_deviation() const { return deviation_; }

 private:
  void release_results();

  const KorBrShell* first_ = nullptr;
  const KorBrShell* second_ = nullptr;
  double precision_ = 1e-7;
  bool fix_gap_ = true;
  bool inactive_ = false;
  KorArray<KorBrWire*> wires_;
  double deviation_ = 0.0;
};
