// KorBtShellTrimOperator: faces trimmed along closed wires on them.
#include "KorBtShellTrimOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KorBr.h"
#include "KorBtCopyFactory.h"
#include "KorBtModelSupport.h"

KorBtShellTrimOperator::KorBtShellTrimOperator(KorBrShell* shell, const KorArray<const KorBrWire*>* boundary,
                                               KorObjectDependency* recorder, bool keep_trivial_faces,
                                               double model_resolution, double bend_angle, double max_gap,
                                               KorGt::OperatorMode mode, KorCg::TransitionQuality continuity,
                                               double tolerance, double precision)
    : KorBtOperator(model_resolution, bend_angle, max_gap, mode, tolerance, -1, 0.0, continuity, precision),
      shell_(shell),
      keep_trivial_(keep_trivial_faces) {
  set_trim_boundary(boundary);
  set_dependency_recorder(recorder);
}

KorBtShellTrimOperator::~KorBtShellTrimOperator() {
  release_result();
}

void KorBtShellTrimOperator::set_trim_boundary(const KorArray<const KorBrWire*>* wires) {
  wires_.set_size(0);
  if (wires) wires_ = *wires;
}

void KorBtShellTrimOperator::release_result() {
  korbt_detail::release(result_);
  result_ = nullptr;
  deviation_ = 0.0;
}

void KorBtShellTrimOperator::clear() {
  release_result();
  shell_ = nullptr;
  wires_.set_size(0);
}

KorResult KorBtShellTrimOperator::get_input_model(KorBrContainer* container) const {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(shell_);
  names.append("Shell");
  for (const KorBrWire* w : wires_) {
    inputs.append(w);
    names.append("TrimBoundary");
  }
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorBtShellTrimOperator::get_result_model(KorBrContainer* container) const {
  KorArray<KorCgEntity*> results;
  results.append(result_);
  return korbt_detail::add_results(results, container);
}

KorResult KorBtShellTrimOperator::perform_operation() {
  return KorBtErr::make_result(2, KorBtErr::NotSupported, "not handled yet");
}
