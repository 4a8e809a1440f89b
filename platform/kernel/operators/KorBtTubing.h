// KorBtTubing: a tube of circular sections, or of arcs, along a guide,
// oriented by a moving-frame body (KorBtMovingFrameBody.h).
//
// Section at a guide point G with the frame's x axis X (made normal to the
// guide's tangent T) and y = T x X: the arc from the start to the end angle,
// measured from X toward y, of radius r around C = G + offset X (offset the
// centre offset: -radius puts the guide on the tube at angle 0). The close
// flag closes an arc by its chord (a second, planar face of the shell). The
// blend grows the radius from 0 over the blend distance (along the guide) at
// both ends, r(s) = radius b(s / d) with b(x) = 3x^2 - 2x^3 below 1.
// Support surfaces (references) trim the tube where its guide enters them:
// the tube runs over the first stretch of the guide on the side of every
// support surface that the guide's start lies on; each cut section is a trim
// curve. The guide's two parameters are relative, within [0, 1].
//
// Additional curves, by flag (set_parameter takes them in the order kinds 2,
// 3, 0, 1): kind 0 the axis (the centres), 1 the start
// section, 2 the end section, 3 the trim curves; each goes to the result
// container and to auxiliary container `kind` when one is given.
// Local plane: the plane of the first section (base C, axes X and y).
// Circular deviation: sampled radial error of the surface against the
// exact section circles (one value per face row of samples, the largest with
// its position). Reference deviation: the trim curves' sampled distance to
// their support surface (one value per trim curve).
//
// Error numbers after a failed perform_operation (error_number()):
//   100 radius not positive, not finite or above the guide's smallest
//       curvature radius
//   101 frames not covering the guide (the frame spine away from it)
//   102 unusable settings (non-finite angles, blend distance or guide
//       parameters, an empty arc, a guide that is not usable)
// Failure switch (tests): set_next_failure(number); 0 gives an unnumbered
// failure. Run observer (tests): set_run_observer.
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorBtOperator.h"
#include "KorGtApproximationOptions.h"
#include "KorGtOperatorResultQualities.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBtContainer;
class KorCgEntity;
class KorCgPlane;

class KOR_OPERATORS_API KorBtTubing : public KorBtOperator {
 public:
  enum Error : int { BadRadius = 100, FramesNotCovering = 101, UnusableSettings = 102 };

  KorBtTubing();
  ~KorBtTubing() override;

  void set_surface_journal_type(int type) { journal_type_ = type; }
  void set_use_target_qualifier_for_face_creation(bool use) { target_qualifier_ = use; }
  void set_recognize_shell_topology(bool recognize) { shell_topology_ = recognize; }
  void set_tolerance(double gap, double angle, double third, double min_kink);
  void set_domain_mode(int mode) { domain_mode_ = mode; }
  void set_guide(KorBtContainer* guide, double first, double second);
  void set_reference(const KorArray<KorBtContainer*>& supports) { supports_ = supports; }
  void set_moving_frame(KorBtContainer* frames) { frames_ = frames; }
  void set_parameter(double radius, bool close, double start_angle, double end_angle, bool blend, double blend_distance,
                     double center_offset, bool end_section, bool trim_curves, bool axis, bool start_section,
                     bool behaviour6);
  void set_auxiliary_containers(const KorArray<KorBtContainer*>& containers) { auxiliary_ = containers; }
  void set_approximation_parameters(const KorGtApproximationOptions& options) { options_ = options; }
  void set_journal_output_type(int type) { journal_output_type_ = type; }

  KorResult perform_operation() override;
  int error_number() const { return error_; }
  const KorGtOperatorResultQualities& result_qualities() const { return qualities_; }
  // Adds the tube (a shell) and the additional curves to the container.
  void get_result_objects(KorBtContainer* container);
  void get_temporary_objects(KorBtContainer* container) { (void)container; }
  double get_deviation_circular(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const;
  double get_deviation_reference(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const;
  // A new plane owned by the caller, null before a successful run.
  KorCgPlane* get_local_plane() const;

  // Settings kept for tests to read.
  int surface_journal_type() const { return journal_type_; }
  bool use_target_qualifier() const { return target_qualifier_; }
  bool recognize_shell_topology() const { return shell_topology_; }
  void tolerance(double& gap, double& angle, double& third, double& kink) const;
  int domain_mode() const { return domain_mode_; }
  double radius() const { return radius_; }
  bool close() const { return close_; }
  double start_angle() const { return start_; }
  double end_angle() const { return end_; }
  bool blend() const { return blend_; }
  double blend_distance() const { return blend_distance_; }
  double center_offset() const { return offset_; }
  // Additional-curve flags by kind 0..3 (axis, start, end, trim curves).
  bool additional(int kind) const { return kind >= 0 && kind < 4 && additional_[kind]; }
  bool behaviour6() const { return behaviour6_; }
  int n_auxiliary_containers() const { return static_cast<int>(auxiliary_.size()); }
  int n_references() const { return static_cast<int>(supports_.size()); }
  int journal_output_type() const { return journal_output_type_; }

  static void set_next_failure(int number);
  using Observer = void (*)(const KorBtTubing&, void* data);
  static void set_run_observer(Observer observer, void* data);

  struct Deviation {
    double maximum = -1.0;
    KorArray<Kor3dPoint> positions;
    KorArray<double> values;
  };

 private:
  // The failure switch and the settings that no guide can answer.
  KorResult check_settings();
  // The options' one-value set_tolerance stays hidden: tubing takes the four values above.
  using KorBtOperator::set_tolerance;

  KorResult fail(int number, const char* message);
  void clear_results();

  int journal_type_ = 0;
  bool target_qualifier_ = true, shell_topology_ = true;
  double gap_ = 0.02, angle_ = 0.01, third_ = 0.0, kink_ = 0.0;
  int domain_mode_ = 0;
  KorBtContainer* guide_ = nullptr;
  double first_ = 0.0, second_ = 1.0;
  KorArray<KorBtContainer*> supports_;
  KorBtContainer* frames_ = nullptr;
  double radius_ = 1.0, start_ = 0.0, end_ = 0.0, blend_distance_ = 0.0, offset_ = 0.0;
  bool close_ = false, blend_ = false, behaviour6_ = true;
  bool additional_[4] = {false, false, false, false};
  KorArray<KorBtContainer*> auxiliary_;
  KorGtApproximationOptions options_;
  int journal_output_type_ = 2;

  int error_ = 0;
  KorGtOperatorResultQualities qualities_;
  Deviation circular_, reference_;
  bool has_plane_ = false;
  Kor3dPoint plane_base_;
  Kor3dVector plane_u_, plane_v_;
  // Results of the last run, owned until handed out: the tube, then the
  // additional curves with their kinds.
  std::vector<KorCgEntity*> results_;
  std::vector<int> kinds_;
};
