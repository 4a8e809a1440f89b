// KorBtWireExtendOperator: lengthens a wire at its start and end. At each end
// the extension type says how far:
//   None              the end stays
//   ByValue           by the extension value (a length along the
//                     continuation)
//   ToObject          along the continuation (the tangent line, or for G2 the
//                     osculating circle, at most one turn) up to the bounding
//                     element of that end (a face or a shell: the first hit
//                     of its faces inside their trimming)
//   ToFaceBoundary    along the straight line in the parameters of the face
//                     given as that end's bounding element (or the nearest
//                     face of a shell given) whose image starts along the end
//                     tangent, up to the face's loops
//   ToSurfaceBoundary the same up to the surface's parameter box
//   ToShellBoundary   the same on the nearest face of the shell given as
//                     bounding element, carried on across the shell's faces
//                     (through the exit point, along the exit direction) up
//                     to its free boundary
// and the continuation type how: G1 a straight segment along the end
// tangent; G2 a circular arc with the end's tangent and curvature (straight
// where the curvature vanishes). The boundary kinds follow the face (G1). The
// extension becomes a new edge at that end of a copy of the wire; curves
// fitted on a face report their measured deviation (get_deviation).
//
// Failures (KorBtErr numbers): no wire or a wire without edges (NoInput), a
// negative or non-finite value (BadSetting), ToObject without a bounding
// element or without a hit (GeometryFailed).
#pragma once

#include "KorBt.h"
#include "KorBtOperator.h"
#include "KorCg.h"
#include "KorGt.h"

class KorBrWire;
class KorCgEntity;

class KOR_OPERATORS_API KorBtWireExtendOperator : public KorBtOperator {
 public:
  // Wire, extension types at start and end, continuity at start and end,
  // bounding elements at start and end, extension values at start and end,
  // recorder, model resolution, bend angle, maximum gap, operator mode,
  // continuity of approximations, tolerance, smoothing.
  KorBtWireExtendOperator(KorBrWire* wire = nullptr, KorBt::WireExtendType start_type = KorBt::None,
                          KorBt::WireExtendType end_type = KorBt::None,
                          KorBt::WireContinuationType start_continuity = KorBt::G1_Continuation,
                          KorBt::WireContinuationType end_continuity = KorBt::G1_Continuation,
                          const KorCgEntity* start_bound = nullptr, const KorCgEntity* end_bound = nullptr,
                          double start_value = 0.0, double end_value = 0.0, KorObjectDependency* recorder = nullptr,
                          double model_resolution = 0.001, double bend_angle = 0.026, double max_gap = 0.1,
                          KorGt::OperatorMode mode = KorGt::SHAPE_BIASED,
                          KorCg::TransitionQuality continuity = KorCg::C2, double tolerance = 0.005,
                          double smoothing = 0.2);
  KorBtWireExtendOperator(const KorBtWireExtendOperator&) = delete;
  KorBtWireExtendOperator& operator=(const KorBtWireExtendOperator&) = delete;
  ~KorBtWireExtendOperator() override;

  void set_wire_to_extend(KorBrWire* wire) { wire_ = wire; }
  KorBrWire* get_wire_to_extend() const { return wire_; }
  void set_bounding_element_at_start(const KorCgEntity* element) { bound_[0] = element; }
  void set_bounding_element_at_end(const KorCgEntity* element) { bound_[1] = element; }
  const KorCgEntity* get_bounding_element_at_start() const { return bound_[0]; }
  const KorCgEntity* get_bounding_element_at_end() const { return bound_[1]; }
  void set_wire_extend_at_start(KorBt::WireExtendType type) { type_[0] = type; }
  void set_wire_extend_at_end(KorBt::WireExtendType type) { type_[1] = type; }
  KorBt::WireExtendType get_wire_extend_at_start() const { return type_[0]; }
  KorBt::WireExtendType get_wire_extend_at_end() const { return type_[1]; }
  void set_continuity_at_start(KorBt::WireContinuationType c) { continuity_[0] = c; }
  void set_continuity_at_end(KorBt::WireContinuationType c) { continuity_[1] = c; }
  KorBt::WireContinuationType get_continuity_at_start() const { return continuity_[0]; }
  KorBt::WireContinuationType get_continuity_at_end() const { return continuity_[1]; }
  void set_extension_value_at_start(double value) { value_[0] = value; }
  void set_extension_value_at_end(double value) { value_[1] = value; }
  double get_extension_value_at_start() const { return value_[0]; }
  double get_extension_value_at_end() const { return value_[1]; }
  void set_snap_to_face_boundary(bool flag) { snap_ = flag; }
  bool get_snap_to_face_boundary() const { return snap_; }
  void set_matching_algorithm(int algorithm) { matching_ = algorithm; }
  int get_matching_algorithm() const { return matching_; }
  void set_trim_at_selfintersection(bool flag) { trim_self_ = flag; }
  bool get_trim_at_selfintersection() const { return trim_self_; }

  void clear() override;
  KorResult perform_operation() override;
  // Copies of the wire ("Wire") and of the bounding elements: one shared by
  // both ends as "Bnd", else "StartBnd" and "EndBnd".
  KorResult get_input_model(KorBrContainer* container) const override;
  // The extended wire.
  KorResult get_result_model(KorBrContainer* container) const override;
  KorBrWire* get_result_wire() const { return result_; }
  double get_deviation() const { return deviation_; }

 private:
  void release_result();

  KorBrWire* wire_ = nullptr;
  const KorCgEntity* bound_[2] = {nullptr, nullptr};
  KorBt::WireExtendType type_[2] = {KorBt::None, KorBt::None};
  KorBt::WireContinuationType continuity_[2] = {KorBt::G1_Continuation, KorBt::G1_Continuation};
  double value_[2] = {0.0, 0.0};
  bool snap_ = false;
  int matching_ = 0;
  bool trim_self_ = false;
  KorBrWire* result_ = nullptr;
  double deviation_ = 0.0;
};
