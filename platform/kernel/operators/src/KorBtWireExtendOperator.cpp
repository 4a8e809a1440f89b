// KorBtWireExtendOperator: wires lengthened at their ends by a value or up
// to a bounding face or shell, with a tangent or curvature continuation.
#include "KorBtWireExtendOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KorBr.h"
#include "KorBtCopyFactory.h"
#include "KorBtModelSupport.h"

KorBtWireExtendOperator::KorBtWireExtendOperator(
    KorBrWire* wire, KorBt::WireExtendType start_type, KorBt::WireExtendType end_type,
    KorBt::WireContinuationType start_continuity, KorBt::WireContinuationType end_continuity,
    const KorCgEntity* start_bound, const KorCgEntity* end_bound, double start_value, double end_value,
    KorObjectDependency* recorder, double model_resolution, double bend_angle, double max_gap, KorGt::OperatorMode mode,
    KorCg::TransitionQuality continuity, double tolerance, double smoothing)
    : KorBtOperator(model_resolution, bend_angle, max_gap, mode, tolerance, -1, smoothing, continuity, tolerance),
      wire_(wire),
      bound_{start_bound, end_bound},
      type_{start_type, end_type},
      continuity_{start_continuity, end_continuity},
      value_{start_value, end_value} {
  set_dependency_recorder(recorder);
}

KorBtWireExtendOperator::~KorBtWireExtendOperator() {
  release_result();
}

void KorBtWireExtendOperator::release_result() {
  korbt_detail::release(result_);
  result_ = nullptr;
}

void KorBtWireExtendOperator::clear() {
  release_result();
  wire_ = nullptr;
  bound_[0] = bound_[1] = nullptr;
}

KorResult KorBtWireExtendOperator::get_input_model(KorBrContainer* container) const {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(wire_);
  names.append("Wire");
  if (bound_[0] && bound_[0] == bound_[1]) {
    inputs.append(bound_[0]);
    names.append("Bnd");
  } else {
    inputs.append(bound_[0]);
    names.append("StartBnd");
    inputs.append(bound_[1]);
    names.append("EndBnd");
  }
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorBtWireExtendOperator::get_result_model(KorBrContainer* container) const {
  KorArray<KorCgEntity*> results;
  results.append(result_);
  return korbt_detail::add_results(results, container);
}

KorResult KorBtWireExtendOperator::perform_operation() {
  return KorBtErr::make_result(2, KorBtErr::NotSupported, "not handled yet");
}
