// KorBtWireProjectionOperator: projects a wire onto a target shell. Each edge
// of the wire is sampled; each sample goes to the closest point of the
// shell's faces inside their loops (normal projection) or to the nearest hit
// of the line through it along the projection direction (directional
// projection). With the far test, samples farther than the far distance from
// their projection are dropped. Runs of projected samples on one face become
// surface curves on that face: cubic splines in the face's parameters,
// spans doubled until the distance of exact projections halfway between the
// samples from the curve is within the projection precision (that distance
// is the measured deviation). The pieces become edges of result wires (a new
// wire where a run breaks).
//
// Projection modes: 0 and 1 project normally; 2 uses the projection type and
// direction set on the operator.
//
// Failures (KorBtErr numbers): no wire or no shell (NoInput), a precision or
// far distance that is not positive (BadSetting), nothing projected
// (GeometryFailed).
#pragma once

#include "Kor3d.h"
#include "KorArray.h"
#include "KorBtOperator.h"
#include "KorCg.h"
#include "KorGt.h"

class KorBrShell;
class KorBrWire;
class KorBtContainer;

class KOR_OPERATORS_API KorBtWireProjectionOperator : public KorBtOperator {
 public:
  enum ProjectionMode { AutomaticMode = 0, NormalMode = 1, OperatorSettingsMode = 2 };
  enum ProjectionType { NormalProjection = 0, DirectionalProjection = 1 };
  enum ParametrizationType { NaturalParametrization = 0, ChordLengthParametrization = 1 };

  // Wire, shell, support container (kept, unused), projection mode and type,
  // direction, recorder, model resolution, bend angle, maximum gap, operator
  // mode, continuity, tolerance, smoothing, surface-curve flag, junction
  // tolerance, projection precision, smallest and largest degree, far test,
  // keep-orientation flag, close flag, start and end continuity, largest
  // segmentation exponent, sample density, parametrisation.
  KorBtWireProjectionOperator(
      const KorBrWire* wire = nullptr, const KorBrShell* shell = nullptr, const KorBtContainer* support = nullptr,
      ProjectionMode mode = AutomaticMode, ProjectionType type = NormalProjection,
      Kor3dDirection direction = Kor3dDirection(0, 0, 1), KorObjectDependency* recorder = nullptr,
      double model_resolution = 0.02, double bend_angle = 0.026, double max_gap = 0.1,
      KorGt::OperatorMode op_mode = KorGt::SHAPE_BIASED, KorCg::TransitionQuality continuity = KorCg::C2,
      double tolerance = 0.005, double smoothing = 0.2, bool surface_curves = true, double junction_tolerance = 1e-4,
      double precision = 0.005, int min_degree = 3, int max_degree = 6, bool far_test = false,
      bool keep_orientation = false, bool close = false, KorCg::TransitionQuality start_continuity = KorCg::G2,
      KorCg::TransitionQuality end_continuity = KorCg::G2, int max_segmentation = 4, int density = 1,
      ParametrizationType parametrization = NaturalParametrization);
  KorBtWireProjectionOperator(const KorBtWireProjectionOperator&) = delete;
  KorBtWireProjectionOperator& operator=(const KorBtWireProjectionOperator&) = delete;
  ~KorBtWireProjectionOperator() override;

  void set_wire_to_project(const KorBrWire* wire) { wire_ = wire; }
  const KorBrWire* get_wire_to_project() const { return wire_; }
  void set_projection_shell(const KorBrShell* shell) { shell_ = shell; }
  const KorBrShell* get_projection_shell() const { return shell_; }
  void set_projection_mode(int mode) { mode_ = mode; }
  int get_projection_mode() const { return mode_; }
  void set_projection_type(int type) { type_ = type; }
  int get_projection_type() const { return type_; }
  void set_projection_direction(const Kor3dDirection& direction) { direction_ = direction; }
  const Kor3dDirection& get_projection_direction() const { return direction_; }
  void set_far_test_flag(bool flag) { far_test_ = flag; }
  bool get_far_test_flag() const { return far_test_; }
  void set_far_distance(double distance) { far_distance_ = distance; }
  double get_far_distance() const { return far_distance_; }
  void set_projection_precision(double precision) { precision_ = precision; }
  double get_projection_precision() const { return precision_; }

  void clear() override;
  KorResult perform_operation() override;
  // Copies of the wire ("ProjectionWire") and the shell ("TargetShell").
  KorResult get_input_model(KorBrContainer* container) const override;
  // The projected wires.
  KorResult get_result_model(KorBrContainer* container) const override;
  const KorArray<KorBrWire*>& get_result_wires() const { return wires_; }
  double get_deviation() const { return deviation_; }
  int get_n_dropped_samples() const { return dropped_; }

 private:
  void release_results();

  const KorBrWire* wire_ = nullptr;
  const KorBrShell* shell_ = nullptr;
  [[maybe_unused]] const KorBtContainer* support_ = nullptr;
  int mode_ = 0;
  int type_ = 0;
  Kor3dDirection direction_ = Kor3dDirection(0, 0, 1);
  bool far_test_ = false;
  double far_distance_ = 1.0;
  double precision_ = 0.005;
  [[maybe_unused]] int min_degree_ = 3;
  [[maybe_unused]] int max_degree_ = 6;
  KorArray<KorBrWire*> wires_;
  double deviation_ = 0.0;
  int dropped_ = 0;
};
