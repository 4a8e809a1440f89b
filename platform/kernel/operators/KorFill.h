// KorFill: the N-sided constrained fill of a closed boundary.
//
// Boundary: the curves, edges and wires of the curve container, chained into
// one closed loop (end to start, a piece reversed where it fits the other way
// round; gaps up to MaxGap are closed). Corners are the joints where the loop
// turns by more than MaxKink.
//
// Neighbours: the face a boundary edge belongs to (with shell topology
// recognised), else the projection-base surface (surfaces, faces, shells of
// the projection containers) that the piece lies on within MaxGap.
//
// Required continuities: code 0 G0, 1 G1, 2 G2 per boundary piece. With
// positions, each code goes to the piece nearest its position; without them,
// in loop order. Missing codes mean G0; extra codes are ignored.
//
// Single surface (fill type other than 1 and 2): a bicubic B-spline over the
// boundary's best-fit plane, as a height field h(x, y) over the loop's box in
// that plane (the x, y coordinates are reproduced exactly by the control
// net), minimising the thin-plate energy  int h_xx^2 + 2 h_xy^2 + h_yy^2
// under, at boundary samples,
//   G0  h = the boundary's height,
//   G1  grad h = the gradient of the neighbour's tangent plane (its normal),
//   G2  the second derivative across the boundary = that of the neighbour's
//       normal curvature in the same 3D direction,
// all as heavily weighted least squares. The segment count is doubled (from 8
// up to 64, or the options' maximum segmentation) until the measured errors
// meet the approximation options' G0 length, G1 angle and G2 relative
// tolerances (the G2 tolerance read as percent). Type 1 also draws the inside
// toward the reference surface (its samples over the loop, weighted as
// data). With trim the result is a face trimmed to the loop (one loop of
// pcurves), otherwise the untrimmed surface's face; the face goes in a shell
// into the result container.
//
// Measured errors: along each piece, at samples between those used for the
// fit, the point error |S(x, y) - C(t)| (S over the plane foot of the curve
// point), the angle between the fill's and the neighbour's normals
// (orientation ignored) and the relative difference of the normal curvatures
// across the boundary, |k_f - k_n| / max(|k_f|, |k_n|, 0.1 / L) with L the
// loop's diameter (a floor so that nearly flat stretches do not count as
// large relative errors). continuity_states per piece: the highest level up
// to the required one whose errors (and those of every lower level) are
// within tolerance, -1 when not even G0 is; none after a failed run.
//
// Multiple surfaces (type 2): the loop's corners (joints turning more than
// MaxKink; every joint when fewer than three do) split it into N sides; N
// four-sided patches around a star point (the first given star position and
// plane, else the loop's centroid lifted along the fill plane's normal by
// Flatness times the loop's diameter), patch k spanned by the second half of
// side k-1, the first half of side k and the spokes from the two midpoints
// to the star. A spoke is a cubic leaving the boundary into the hole (in the
// neighbour's tangent plane) with EdgeInfluence times its chord as tangent
// length, and arriving at the star in the star plane with ScalingFactor times
// the chord. Along each spoke a ribbon surface turns from the boundary's
// tangent to the star plane's direction across the spoke; both patches of a
// spoke take it as their G1 support, so they meet G1 there, and all meet the
// star plane at the star. The patches are built by the transfinite core (G1
// or G2 toward the boundary's neighbours where asked). The star must lie over
// the inside of the loop (else 105). Measured per piece: the distance of the
// patches' boundary halves from the curve and their normal angle to the
// neighbour. The star data used are answered; the order setting is kept.
//
// Domain mode (KorGtDomainMode.h): 0 results over [0, 1]^2, 1 over their arc
// lengths.
//
// Error numbers after a failed run (error_number()):
//   100 open loop                   101 self-intersecting loop (also in its plane)
//   102 continuity without neighbour  103 degenerate loop (no area, too short)
//   104 reference not covering the loop  105 inconsistent star data
//   106 unusable settings (non-finite gap, kink, tolerance, scaling, flatness
//       or influence; a continuity code outside 0..2; an order outside 2..8)
//   107 the result folds or leaves model space (a neighbour nearly
//       perpendicular to the fill plane, non-finite coefficients)
//   108 no usable boundary piece (no curve, edge or wire in the container)
//   109 the fill surface was made but its face could not be trimmed to the
//       boundary loop (with trimming on)
// A failed run's message names the reason ("fill: <reason>").
// selection_ok() is false without curves, or (type 1) without reference.
//
// Failure switch (tests): set_next_failure(number) makes the next run fail
// with that error number (0 gives an unnumbered failure).
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorGtApproximationOptions.h"
#include "KorGtOperatorResultQualities.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBtContainer;
class KorObjectDependency;

class KOR_OPERATORS_API KorFill {
 public:
  // Error numbers (see above).
  enum Error : int {
    OpenLoop = 100,
    SelfIntersectingLoop = 101,
    ContinuityWithoutNeighbour = 102,
    DegenerateLoop = 103,
    ReferenceNotCovering = 104,
    InconsistentStarData = 105,
    UnusableSettings = 106,
    UnsoundResult = 107,
    NoBoundary = 108,
    UntrimmableFace = 109
  };

  // The journal type, recorder and containers are kept (not owned); the flags
  // are kept for callers and tests to read.
  KorFill(int surface_journal_type, KorObjectDependency* recorder, KorBtContainer* result, KorBtContainer* temporary,
          bool use_target_qualifier, bool recognize_shell_topology, bool check_reference_input,
          bool behaviour_of_version5, bool behaviour_of_version6);
  ~KorFill();
  KorFill(const KorFill&) = delete;
  KorFill& operator=(const KorFill&) = delete;

  void set_domain_mode(int mode) { domain_mode_ = mode; }
  void set_parameter(int fill_type, double max_gap, double max_kink);
  void set_curves(KorBtContainer* curves, const KorArray<int>& continuities, const KorArray<Kor3dPoint>& positions);
  void set_reference(KorBtContainer* reference) { reference_ = reference; }
  void set_projection_base(const KorArray<KorBtContainer*>& base) { projection_base_ = base; }
  void set_single_surface(bool trim, double min_kink, int max_iterations);
  void set_multiple_surface(int order, double edge_influence, double flatness, const KorArray<Kor3dPoint>& positions,
                            const KorArray<Kor3dPlane>& planes, double scaling);
  void set_approximation_parameters(const KorGtApproximationOptions& options) { options_ = options; }
  void set_journal_output_type(int type) { journal_output_type_ = type; }
  void set_qualify_copy_targets_flag(bool flag) { qualify_copy_targets_ = flag; }

  KorResult run();
  int error_number() const { return error_; }
  bool selection_ok() const { return selection_ok_; }

  void continuity_states(KorArray<int>& states) const { states = states_; }
  // Star data used by a type 2 run (empty otherwise); star_plane also answers
  // the scaling factor used (the input value before a run).
  void star_position(KorArray<Kor3dPoint>& positions) const { positions = star_positions_used_; }
  void star_plane(KorArray<Kor3dPlane>& planes, double& scaling) const {
    planes = star_planes_used_;
    scaling = scaling_used_;
  }
  void star_normal_direction(KorArray<Kor3dVector>& normals) const { normals = star_normals_; }
  // Maxima (-1 before a successful run), one value and its position per
  // boundary piece in loop order.
  double point_deviations(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const;
  double angle_deviations(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const;
  // Largest relative curvature difference over the G2 pieces (-1 without).
  double curvature_deviation() const { return curvature_max_; }
  const KorGtOperatorResultQualities& result_qualities() const { return qualities_; }
  // Corners found on the loop (joints turning more than MaxKink).
  int n_corners() const { return corners_; }

  // Settings kept for tests to read.
  int surface_journal_type() const { return journal_type_; }
  bool use_target_qualifier() const { return use_target_qualifier_; }
  bool recognize_shell_topology() const { return recognize_shell_topology_; }
  bool check_reference_input() const { return check_reference_input_; }
  bool behaviour_of_version5() const { return behaviour5_; }
  bool behaviour_of_version6() const { return behaviour6_; }
  int domain_mode() const { return domain_mode_; }
  int journal_output_type() const { return journal_output_type_; }
  bool qualify_copy_targets() const { return qualify_copy_targets_; }
  const KorArray<Kor3dPoint>& continuity_positions() const { return positions_; }
  const KorGtApproximationOptions& approximation_parameters() const { return options_; }

  static void set_next_failure(int number);

  struct Impl;

 private:
  KorResult fail(int number, const char* message);
  KorResult run_multiple(Impl& impl, double tol0, double tol1);

  int journal_type_;
  KorObjectDependency* recorder_;
  KorBtContainer* result_;
  [[maybe_unused]] KorBtContainer* temporary_;
  bool use_target_qualifier_, recognize_shell_topology_, check_reference_input_, behaviour5_, behaviour6_;
  int domain_mode_ = 0;
  int fill_type_ = 0;
  double max_gap_ = 1e-3, max_kink_ = 0.5;
  KorBtContainer* curves_ = nullptr;
  KorArray<int> codes_;
  KorArray<Kor3dPoint> positions_;
  KorBtContainer* reference_ = nullptr;
  KorArray<KorBtContainer*> projection_base_;
  bool trim_ = false;
  double min_kink_ = 0.0;
  int max_iterations_ = -1;
  int order_ = 4;
  double edge_influence_ = 1.0, flatness_ = 0.0, scaling_ = 1.0;
  KorArray<Kor3dPoint> star_positions_;
  KorArray<Kor3dPlane> star_planes_;
  KorGtApproximationOptions options_;
  int journal_output_type_ = 2;
  bool qualify_copy_targets_ = false;

  int error_ = 0;
  bool selection_ok_ = true;
  KorArray<int> states_;
  KorArray<Kor3dPoint> star_positions_used_;
  KorArray<Kor3dPlane> star_planes_used_;
  KorArray<Kor3dVector> star_normals_;
  double scaling_used_ = 1.0;
  double point_max_ = -1.0, angle_max_ = -1.0, curvature_max_ = -1.0;
  KorArray<Kor3dPoint> point_positions_, angle_positions_;
  KorArray<double> point_values_, angle_values_;
  KorGtOperatorResultQualities qualities_;
  int corners_ = 0;
};
