// KorGtShellAlignOperator: aligns the faces of a shell at their shared edges
// by moving control points. Two spline faces with natural boundaries that
// share an edge along a whole side of both surfaces, with the same number of
// control points along that side, are aligned to the quality asked:
//   DC   nothing moves
//   C0   the two boundary rows of control points move to their middle, so
//        the surfaces meet along the edge
//   G1   as C0, and the rows next to it move so that the cross vectors of
//        the two sides become parallel with one common ratio: the tangent
//        planes agree along the whole edge
//   C1   as G1 with the ratio of the two sides' parameter speeds, so that
//        the cross derivatives match
// Other layouts (trimmed faces, sides of unequal rows, edges on part of a
// side) are left as they are with a warning; qualities above C1 fail naming
// the quality. Measured after the run: the largest control-point move, the
// largest gap between the two surfaces along aligned edges and the largest
// angle between their normals there (sampled at 33 points per edge).
//
// set_shell(shell, true) works on a copy of the shell (the caller's shell is
// untouched, the aligned copy is the result); set_shell(shell, false) aligns
// the caller's shell itself.
#pragma once

#include "KorBtOperator.h"
#include "KorCg.h"

class KorBrShell;

class KOR_OPERATORS_API KorGtShellAlignOperator : public KorGtOperator {
 public:
  KorGtShellAlignOperator();
  KorGtShellAlignOperator(const KorGtShellAlignOperator&) = delete;
  KorGtShellAlignOperator& operator=(const KorGtShellAlignOperator&) = delete;
  ~KorGtShellAlignOperator() override;

  void set_shell(KorBrShell* shell, bool work_on_copy);
  // The shell as given.
  KorBrShell* get_shell() const { return shell_; }
  void set_align_quality(KorCg::TransitionQuality quality) { quality_ = quality; }
  KorCg::TransitionQuality get_align_quality() const { return quality_; }

  void clear() override;
  KorResult perform_operation() override;
  // A copy of the shell named "Shell".
  KorResult get_input_model(KorBrContainer* container) const override;
  // The aligned shell.
  KorResult get_result_model(KorBrContainer* container) const override;
  KorBrShell* get_result_shell() const;

  double get_largest_move() const { return max_move_; }
  double get_measured_gap() const { return max_gap_; }
  double get_measured_angle() const { return max_angle_; }
  int get_n_aligned_edges() const { return n_aligned_; }

 private:
  void release_copy();

  KorBrShell* shell_ = nullptr;
  KorBrShell* copy_ = nullptr;
  bool work_on_copy_ = false;
  bool done_ = false;
  KorCg::TransitionQuality quality_ = KorCg::G1;
  double max_move_ = 0.0;
  double max_gap_ = 0.0;
  double max_angle_ = 0.0;
  int n_aligned_ = 0;
};
