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
// an offset algorithm other than 0 (BadSetting), a face whose offset fails
// (GeometryFailed) or is refused because it would fold, collapse or leave the
// model space (ResultRefused). A face whose offset misses the tolerance at
// the fit limits gives a warning. A shared edge whose two offsets part by more
// than the maximum gap becomes two free edges, one on each face's offset
// (sharing the vertices, tolerant by the distance of their ends), with a
// warning naming the gap; a smaller gap makes the shared edge that tolerant.
//
// Side faces (side-surface flag): along every free edge of the input a ruled
// face joins the edge to its offset (both fitted on one cubic basis within
// the tolerance, measured: get_side_deviation); the offset faces and the side
// faces are stitched into the result shell.
#pragma once

#include "KorArray.h"
#include "KorBtOperator.h"
#include "KorCg.h"
#include "KorGt.h"

class KorBrShell;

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

  void clear() override;
  KorResult perform_operation() override;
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
};
