// KorBtMovingFrame: a family of local frames along a spine curve, handed out
// as a moving-frame body (KorBtMovingFrameBody.h).
//
// Spine and second curve: the first curve, edge or one-edge wire of their
// containers, read over relative parameters r in [0, 1] of their range.
// Trim mode 0 takes the whole curve, 1 the stretch between the two relative
// parameters (within [0, 1]), 2 the same stretch where values outside [0, 1]
// extend the curve tangentially by that fraction of its length. A pair that is
// equal, reversed or not finite is refused under trim modes 1 and 2.
//
// Frame modes (set_parameter): 0 the x axis follows a fixed direction
// projected into the normal plane of the spine; 1 rotation-minimising frames
// from the start frame (double reflection), the start x axis from the fixed
// direction when there is one, else from the coordinate axis least parallel to
// the start tangent; 2 the x axis points to the second curve at the coupled
// parameter; 3 the x axis follows the normal of the alignment surfaces at the
// spine point's closest point (oriented by the face's orientation when the
// shell normal is considered, else kept continuous from station to station).
// The fixed direction is the plane's normal (a plane, or a shell or face on a
// plane), else the plane vector, else the alignment direction (a plane made by
// KorBt_insert_plane_direction_in_container), else the alignment vector. In
// mode 3 alignment surfaces win over the direction unless priority is set.
// With alignment set, the direction gives the y axis instead (x = y x T).
// Flip x turns the x axis over; flip y is kept for readers (the body stores x
// only, y = T x x).
//
// Coupling (mode 2): each coupling container holds two vertices, or a curve or
// edge, whose two points lie one on the spine and one on the second curve
// (within the gap tolerance, the first of set_tolerance; either order); the
// spine fractions and second-curve fractions of the pairs, with the stretch
// ends, give the map: piecewise linear for
// continuity 0, monotone cubic (C1) for 1 and 2. Without coupling the map is
// linear between the two stretches.
//
// Stations: uniform in the spine's relative parameter, dense enough that the
// tangent turns less than 0.025 rad between two and at least two per span of
// the spine (at least 33, at most 1025).
//
// Error numbers after a failed perform_operation (error_number()):
//   100 degenerate spine (none, zero length, vanishing tangent, bad pair)
//   101 unusable second curve (missing in mode 2, bad pair, reaching the spine)
//   102 alignment lost (no direction, direction along the tangent, no surface)
//   103 bad coupling (a vertex off a curve, a map that does not increase)
// Failure switch (tests): set_next_failure(number); 0 gives an unnumbered
// failure. Run observer (tests): set_run_observer sees the settings of each run.
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorBtMovingFrameBody.h"
#include "KorBtOperator.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBrShell;
class KorBtContainer;

class KOR_OPERATORS_API KorBtMovingFrame : public KorBtOperator {
 public:
  enum Error : int { DegenerateSpine = 100, UnusableSecondCurve = 101, AlignmentLost = 102, BadCoupling = 103 };

  KorBtMovingFrame();
  ~KorBtMovingFrame() override;

  void set_surface_journal_type(int type) { journal_type_ = type; }
  void set_domain_mode(int mode) { domain_mode_ = mode; }
  // Gap tolerance, angle tolerance, a third value kept, minimum kink (a
  // negative or non-finite kink is taken as 0).
  void set_tolerance(double gap, double angle, double third, double min_kink);
  void set_spine(KorBtContainer* spine, double first, double second, int trim_mode);
  void set_plane(KorBtContainer* plane, const Kor3dVector& vector);
  void set_second_curve(KorBtContainer* curve, double first, double second, int trim_mode);
  void set_align_surface(const KorArray<KorBtContainer*>& surfaces) { align_surfaces_ = surfaces; }
  void set_alignment_direction(KorBtContainer* direction, const Kor3dVector& vector);
  void set_parameter(int frame_mode, bool priority, bool alignment);
  void set_flip(bool x, bool y) {
    flip_x_ = x;
    flip_y_ = y;
  }
  void set_bend_smooth_type(int type) { bend_smooth_type_ = type; }
  void set_coupling(const KorArray<KorBtContainer*>& vertices, int coupling_type, int mapping_type, int continuity,
                    int parameter_type, int algorithm);
  void set_consider_shell_normal(bool consider) { consider_shell_normal_ = consider; }
  void set_journal_output_type(int type) { journal_output_type_ = type; }

  KorResult perform_operation() override;
  int error_number() const { return error_; }
  // Adds the body (a shell of one face) to the container.
  void get_result_objects(KorBtContainer* container);
  // Adds what the run set aside (nothing is set aside by this stand-in).
  void get_temporary_objects(KorBtContainer* container) { (void)container; }

  // Frames at the stations of the last successful run.
  const std::vector<KorBtFrame>& frames() const { return frames_; }

  // Settings kept for callers and tests to read.
  int surface_journal_type() const { return journal_type_; }
  int domain_mode() const { return domain_mode_; }
  void tolerance(double& gap, double& angle, double& third, double& kink) const;
  int frame_mode() const { return frame_mode_; }
  bool priority() const { return priority_; }
  bool alignment() const { return alignment_; }
  bool flip_x() const { return flip_x_; }
  bool flip_y() const { return flip_y_; }
  int bend_smooth_type() const { return bend_smooth_type_; }
  bool coupling_set() const { return coupling_set_; }
  void coupling(int& type, int& mapping, int& continuity, int& parameter, int& algorithm) const;
  int n_coupling_vertices() const { return static_cast<int>(coupling_vertices_.size()); }
  bool consider_shell_normal() const { return consider_shell_normal_; }
  int journal_output_type() const { return journal_output_type_; }
  int spine_trim_mode() const { return spine_trim_; }
  int second_curve_trim_mode() const { return second_trim_; }
  const Kor3dVector& plane_vector() const { return plane_vector_; }
  const Kor3dVector& alignment_vector() const { return alignment_vector_; }
  bool has_plane() const { return plane_ != nullptr; }
  bool has_second_curve() const { return second_ != nullptr; }
  bool has_alignment_direction() const { return direction_ != nullptr; }
  int n_align_surfaces() const { return static_cast<int>(align_surfaces_.size()); }

  static void set_next_failure(int number);
  // Test hook: called with the operator at the start of every
  // perform_operation (null: none).
  using Observer = void (*)(const KorBtMovingFrame&, void* data);
  static void set_run_observer(Observer observer, void* data);

  struct Impl;

 private:
  // The options' one-value set_tolerance stays hidden: a frame takes the four values above.
  using KorBtOperator::set_tolerance;

  KorResult fail(int number, const char* message);

  int journal_type_ = 0;
  int domain_mode_ = 0;
  double gap_ = 0.02, angle_ = 0.01, third_ = 0.0, kink_ = 0.0;
  KorBtContainer* spine_ = nullptr;
  double spine_first_ = 0.0, spine_second_ = 1.0;
  int spine_trim_ = 0;
  KorBtContainer* plane_ = nullptr;
  Kor3dVector plane_vector_;
  KorBtContainer* second_ = nullptr;
  double second_first_ = 0.0, second_second_ = 1.0;
  int second_trim_ = 0;
  KorArray<KorBtContainer*> align_surfaces_;
  KorBtContainer* direction_ = nullptr;
  Kor3dVector alignment_vector_;
  int frame_mode_ = 1;
  bool priority_ = false, alignment_ = false, flip_x_ = false, flip_y_ = false;
  int bend_smooth_type_ = 0;
  bool coupling_set_ = false;
  KorArray<KorBtContainer*> coupling_vertices_;
  int coupling_type_ = 0, mapping_type_ = 0, continuity_ = 0, parameter_type_ = 0, algorithm_ = 0;
  bool consider_shell_normal_ = true;
  int journal_output_type_ = 2;

  int error_ = 0;
  std::vector<KorBtFrame> frames_;
  KorBrShell* body_ = nullptr;  // owned until handed to a container
};
