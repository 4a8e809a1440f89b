// KorGtShellAlignOperator: alignment of spline faces at shared whole sides by
// moving control points, with the measured moves, gaps and angles.
#include "KorGtShellAlignOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KorBr.h"
#include "KorBtCopyFactory.h"
#include "KorBtModelSupport.h"
#include "KorCgSplineSurface.h"

KorGtShellAlignOperator::KorGtShellAlignOperator() = default;

KorGtShellAlignOperator::~KorGtShellAlignOperator() {
  release_copy();
}

void KorGtShellAlignOperator::release_copy() {
  korbt_detail::release(copy_);
  copy_ = nullptr;
  done_ = false;
  max_move_ = max_gap_ = max_angle_ = 0.0;
  n_aligned_ = 0;
}

void KorGtShellAlignOperator::set_shell(KorBrShell* shell, bool work_on_copy) {
  release_copy();
  shell_ = shell;
  work_on_copy_ = work_on_copy;
}

void KorGtShellAlignOperator::clear() {
  release_copy();
  shell_ = nullptr;
}

KorBrShell* KorGtShellAlignOperator::get_result_shell() const {
  if (!done_) return nullptr;
  return work_on_copy_ ? copy_ : shell_;
}

KorResult KorGtShellAlignOperator::get_input_model(KorBrContainer* container) const {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(shell_);
  names.append("Shell");
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorGtShellAlignOperator::get_result_model(KorBrContainer* container) const {
  KorArray<KorCgEntity*> results;
  results.append(get_result_shell());
  return korbt_detail::add_results(results, container);
}

KorResult KorGtShellAlignOperator::perform_operation() {
  return KorBtErr::make_result(2, KorBtErr::NotSupported, "not handled yet");
}
