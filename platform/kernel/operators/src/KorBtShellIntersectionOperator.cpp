// KorBtShellIntersectionOperator: intersection curves of two shells, seeded
// from both faces' grids, traced and refined onto both surfaces, fitted and
// chained into wires.
#include "KorBtShellIntersectionOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KorBr.h"
#include "KorBtModelSupport.h"

KorBtShellIntersectionOperator::KorBtShellIntersectionOperator(
    const KorBrShell* first, const KorBrShell* second, KorObjectDependency* recorder, double precision, bool fix_gap,
    bool inactive_region, double model_resolution, double bend_angle, double max_gap, KorGt::OperatorMode mode,
    KorCg::TransitionQuality continuity, double tolerance, double smoothing)
    : KorBtOperator(model_resolution, bend_angle, max_gap, mode, tolerance, -1, smoothing, continuity, precision),
      first_(first),
      second_(second),
      precision_(precision),
      fix_gap_(fix_gap),
      inactive_(inactive_region) {
  set_dependency_recorder(recorder);
}

KorBtShellIntersectionOperator::~KorBtShellIntersectionOperator() {
  release_results();
}

void KorBtShellIntersectionOperator::release_results() {
  for (KorBrWire* w : wires_) korbt_detail::release(w);
  wires_.set_size(0);
  deviation_ = 0.0;
}

void KorBtShellIntersectionOperator::clear() {
  release_results();
  first_ = second_ = nullptr;
}

KorResult KorBtShellIntersectionOperator::get_input_model(KorBrContainer* container) const {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(first_);
  names.append("Shell1");
  inputs.append(second_);
  names.append("Shell2");
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorBtShellIntersectionOperator::get_result_model(KorBrContainer* container) const {
  KorArray<KorCgEntity*> results;
  for (KorBrWire* w : wires_) results.append(w);
  return korbt_detail::add_results(results, container);
}

KorResult KorBtShellIntersectionOperator::perform_operation() {
  return KorBtErr::make_result(2, KorBtErr::NotSupported, "not handled yet");
}
