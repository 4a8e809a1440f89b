// KorBtShellOffsetOperator: the offset of a shell. Every face is offset along
// the shell normal by the surface-offset core (KorGtSurfaceOffsetOperator)
// within the approximation tolerance, the result surface keeping the face's
// parametrisation, so that its trimming stays; the faces of one copy of the
// shell take their offsets with shared edges and vertices rebuilt on them, so
// the result has the input's topology (same faces, edges and vertices).
//
// Measured: the largest deviation of a face's offset from its exact offset
// (get_deviation), and the largest gap between the two faces' offset curves
// of a shared edge (get_max_edge_gap, sampled).
//
// Failures (KorBtErr numbers): no shell (NoInput), a non-finite distance or
// an offset algorithm other than 0, 4 or 5 (BadSetting), a face whose offset fails
// (GeometryFailed) or is refused because it would fold, collapse or leave the
// model space, and a closed shell whose offset would enclose its volume inside
// out or not at all (faces that passed each other, as a cube offset inward by
// more than half its width; korgt_check_enclosed_volume) (ResultRefused). A face whose offset misses the tolerance at
// the fit limits gives a warning. A shared edge whose two offsets part by more
// than the maximum gap becomes two free edges, one on each face's offset
// (sharing the vertices, tolerant by the distance of their ends), with a
// warning naming the gap; a smaller gap makes the shared edge that tolerant.
//
// Side faces (side-surface flag): along every free edge of the input a ruled
// face joins the edge to its offset (both fitted on one cubic basis within
// the tolerance, measured: get_side_deviation); the offset faces and the side
// faces are stitched into the result shell.
//
// Step-wise run (the global offset drives it this way):
//   perform_operation_step(3) analyses the shell before any offset:
//     n_problem_shells()   1 when a face would fold, 0 otherwise: a face whose
//                          radius of curvature on the offset side is not above
//                          |d| at a sample of its surface (kAnalysisSamples per
//                          direction over the surface's uv range);
//     n_bend_contours(k)   chains of shared edges (joined at vertices) whose
//                          face normals part by more than the transition
//                          flat-limit angle, sampled along the edge; k = 0
//                          convex all along, 1 concave all along, 2 both.
//   perform_operation() then offsets; perform_operation_done() is true once
//   an offset succeeded and until the next run or clear.
// Settings read by the run: flip_shell_normal() turns the shell normal (the
// offset side) for the next runs; set_approximation_type(0) together with
// set_order_increase(du, dv) asks every result surface for the order of the
// face's surface plus the increase in each direction (clamped to the
// kernel's largest order); set_offset_algorithm: 0 faces one by one; 4 the
// offsets of two faces sharing a whole side, when both are non-rational
// spline surfaces on the same basis along that side, meet on one boundary
// curve (their boundary control rows become their mean, repeated so that
// rows ending at a vertex of several seams settle on one point); 5 as 4, and
// the next rows inside are turned onto one line through each boundary point
// with one length ratio along the side, so that the cross derivatives are
// parallel there (common tangent planes; the rows' ends move only where the
// neighbouring side is a free boundary, so a vertex of several seams keeps a
// small angle). Faces changed by 4 or 5 are measured again against their
// exact offsets (a 65 x 65 grid of their surface range); their deviation
// becomes the larger of the two measurements.
// Results after a successful run:
//   get_offset_entities   hands the offset shell over (then owned by the
//                         caller; the operator forgets it);
//   get_deviations        per face of the input, in face order: the exact
//                         offset point, the result point there and their
//                         measured distance;
//   get_edge_deviations   per shared edge of the input, on the offset faces:
//                         kind 1 the largest gap of the two offsets (sampled),
//                         kind 2 the largest angle between their normals
//                         (radians, kEdgeAngleSamples samples), with where;
//   get_temporary_objects nothing is kept aside (the list is emptied);
//   get_result_qualities  orders, segment counts and the deviations of the
//                         offset faces.
#pragma once

#include "Kor3d.h"
#include "KorArray.h"
#include "KorBtOperator.h"
#include "KorCg.h"
#include "KorGt.h"
#include "KorGtOperatorResultQualities.h"

class KorBrFace;
class KorBrShell;
class KorCgEntity;

class KOR_OPERATORS_API KorBtShellOffsetOperator : public KorBtOperator {
 public:
  // Shell, side-surface flag, recorder, offset distance, the smallest degree
  // of the result surfaces, whether results cover the whole surface (false:
  // the face's trimming is kept on the surface's range), model resolution,
  // bend angle, maximum gap, operator mode, geometry continuity, tolerance,
  // face-trim precision, offset algorithm, operation behaviour.
  KorBtShellOffsetOperator(KorBrShell* shell = nullptr, bool side_surface_flag = false,
                           KorObjectDependency* recorder = nullptr, double offset_distance = 0.0, int min_degree = 3,
                           bool untrimmed_result = false, double model_resolution = 0.01, double bend_angle = 0.02618,
                           double max_gap = 0.05, KorGt::OperatorMode mode = KorGt::SHAPE_BIASED,
                           KorCg::TransitionQuality continuity = KorCg::C2, double tolerance = 0.1,
                           double face_trim_precision = 0.05, int offset_algorithm = 0, int behaviour = 0);
  KorBtShellOffsetOperator(const KorBtShellOffsetOperator&) = delete;
  KorBtShellOffsetOperator& operator=(const KorBtShellOffsetOperator&) = delete;
  ~KorBtShellOffsetOperator() override;

  // The shell is read, never owned or changed.
  void set_shell(KorBrShell* shell) { shell_ = shell; }
  KorBrShell* get_shell() const { return shell_; }
  void set_offset_distance(double distance) { distance_ = distance; }
  double get_offset_distance() const { return distance_; }
  void set_side_surface_flag(bool flag) { side_surfaces_ = flag; }
  bool get_side_surface_flag() const { return side_surfaces_; }
  void set_face_trim_precision(double precision) { trim_precision_ = precision; }
  double get_face_trim_precision() const { return trim_precision_; }
  void set_offset_algorithm(int algorithm) { algorithm_ = algorithm; }
  int get_offset_algorithm() const { return algorithm_; }
  int get_min_degree() const { return min_degree_; }

  // Transition flat-limit angle (radians) of the bend analysis; the bend
  // angle of the constructor until set.
  void set_transition_flat_limit_angle_tolerance(double angle) { flat_limit_ = angle; }
  double get_transition_flat_limit_angle_tolerance() const {
    return flat_limit_ >= 0.0 ? flat_limit_ : get_bend_angle();
  }
  // 0: the result orders follow the input orders plus the order increase;
  // -1 (after construction): the approximation options decide.
  void set_approximation_type(int type) { approximation_type_ = type; }
  int get_approximation_type() const { return approximation_type_; }
  void set_order_increase(int du, int dv) {
    order_increase_[0] = du;
    order_increase_[1] = dv;
  }
  void get_order_increase(int& du, int& dv) const {
    du = order_increase_[0];
    dv = order_increase_[1];
  }
  // Turns the offset side for the following runs (twice: back).
  void flip_shell_normal() { flip_ = !flip_; }
  bool get_flip_shell_normal() const { return flip_; }

  void clear() override;
  KorResult perform_operation() override;
  using KorGtOperator::perform_operation_step;
  // Step 3: the analysis (see above); other steps are refused (BadSetting).
  KorResult perform_operation_step(int step);
  int n_problem_shells() const { return n_problem_shells_; }
  int n_bend_contours(int kind) const { return kind >= 0 && kind < 3 ? bend_contours_[kind] : 0; }
  bool perform_operation_done() const { return done_; }

  // Hands the offset shell of the last run over (one entry; the caller owns
  // it, the operator forgets it). Empty when there is none.
  KorResult get_offset_entities(KorArray<KorBrShell*>& shells);
  // Per face, in face order; failure before a successful run.
  KorResult get_deviations(KorArray<Kor3dPoint>& exact, KorArray<Kor3dPoint>& result, KorArray<double>& values) const;
  // Per shared edge; failure before a successful run.
  KorResult get_edge_deviations(KorArray<Kor3dPoint>& gap_points, KorArray<double>& gaps,
                                KorArray<Kor3dPoint>& angle_points, KorArray<double>& angles) const;
  void get_temporary_objects(KorArray<KorCgEntity*>& objects) const { objects.clear(); }
  const KorGtOperatorResultQualities& get_result_qualities() const { return qualities_; }
  // A copy of the shell named "Shell".
  KorResult get_input_model(KorBrContainer* container) const override;
  // The offset shell.
  KorResult get_result_model(KorBrContainer* container) const override;

  // The offset shell of the last run (held by the operator), or null.
  KorBrShell* get_result_shell() const { return result_; }
  double get_deviation() const { return deviation_; }
  double get_max_edge_gap() const { return max_gap_found_; }
  double get_side_deviation() const { return side_deviation_; }

 private:
  void release_result();
  KorResult add_side_faces(KorBrShell*& offset);
  // The sign of the offset side relative to the kernel normal of the face.
  bool offset_along_normal(const KorBrFace* face) const;

  KorBrShell* shell_ = nullptr;
  double distance_ = 0.0;
  bool side_surfaces_ = false;
  int min_degree_ = 3;
  bool untrimmed_ = false;
  double trim_precision_ = 0.05;
  int algorithm_ = 0;
  KorBrShell* result_ = nullptr;
  double deviation_ = 0.0;
  double max_gap_found_ = 0.0;
  double side_deviation_ = 0.0;
  double flat_limit_ = -1.0;
  int approximation_type_ = -1;
  int order_increase_[2] = {0, 0};
  bool flip_ = false;
  bool done_ = false;
  int n_problem_shells_ = 0;
  int bend_contours_[3] = {0, 0, 0};
  KorArray<Kor3dPoint> dev_exact_, dev_result_;
  KorArray<double> dev_values_;
  KorArray<Kor3dPoint> gap_points_, angle_points_;
  KorArray<double> gaps_, angles_;
  KorGtOperatorResultQualities qualities_;
};
