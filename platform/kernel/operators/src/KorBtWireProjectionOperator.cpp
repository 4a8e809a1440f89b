// KorBtWireProjectionOperator: wires projected onto a shell, normally or along
// a direction, fitted as surface curves on the faces hit.
#include "KorBtWireProjectionOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KorBr.h"
#include "KorBtModelSupport.h"

KorBtWireProjectionOperator::KorBtWireProjectionOperator(
    const KorBrWire* wire, const KorBrShell* shell, const KorBtContainer* support, ProjectionMode mode,
    ProjectionType type, Kor3dDirection direction, KorObjectDependency* recorder, double model_resolution,
    double bend_angle, double max_gap, KorGt::OperatorMode op_mode, KorCg::TransitionQuality continuity,
    double tolerance, double smoothing, bool /*surface_curves*/, double /*junction_tolerance*/, double precision,
    int min_degree, int max_degree, bool far_test, bool /*keep_orientation*/, bool /*close*/,
    KorCg::TransitionQuality /*start_continuity*/, KorCg::TransitionQuality /*end_continuity*/,
    int /*max_segmentation*/, int /*density*/, ParametrizationType /*parametrization*/)
    : KorBtOperator(model_resolution, bend_angle, max_gap, op_mode, tolerance, -1, smoothing, continuity, precision),
      wire_(wire),
      shell_(shell),
      support_(support),
      mode_(mode),
      type_(type),
      direction_(direction),
      far_test_(far_test),
      precision_(precision),
      min_degree_(min_degree),
      max_degree_(max_degree) {
  set_dependency_recorder(recorder);
}

KorBtWireProjectionOperator::~KorBtWireProjectionOperator() {
  release_results();
}

void KorBtWireProjectionOperator::release_results() {
  for (KorBrWire* w : wires_) korbt_detail::release(w);
  wires_.set_size(0);
  deviation_ = 0.0;
  dropped_ = 0;
}

void KorBtWireProjectionOperator::clear() {
  release_results();
  wire_ = nullptr;
  shell_ = nullptr;
}

KorResult KorBtWireProjectionOperator::get_input_model(KorBrContainer* container) const {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(wire_);
  names.append("ProjectionWire");
  inputs.append(shell_);
  names.append("TargetShell");
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorBtWireProjectionOperator::get_result_model(KorBrContainer* container) const {
  KorArray<KorCgEntity*> results;
  for (KorBrWire* w : wires_) results.append(w);
  return korbt_detail::add_results(results, container);
}

KorResult KorBtWireProjectionOperator::perform_operation() {
  return KorBtErr::make_result(2, KorBtErr::NotSupported, "not handled yet");
}
