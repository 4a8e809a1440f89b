// KorBtProjectPoint and KorBtProjectCurve: points and a curve projected onto
// support surfaces, and KorBt_insert_plane_direction_in_container.
//
// Supports: every container of the list gives its surfaces, faces and the
// faces of its shells. On a face the projection must land inside the face's
// trimming (param_in_face) unless basic surface is set, when the face's whole
// surface counts.
// Directions: type 0 along the support normals (the closest point); type 1
// along a vector (set_vector) or a direction element (set_direction: the
// normal of the plane the container holds, see below): the nearest
// intersection of the line through the point along the direction, either way.
// A hit farther from its point than the maximal distance (when above 0) is
// dropped.
//
// Points: every vertex of the point containers, each projected to a new
// vertex (a result object). perform_operation fails with error 100 when no
// point projects at all.
// Curve: the first curve of the curve container (a curve, an edge or a wire
// of one edge). It is sampled (at least 64 samples, 16 per polynomial piece);
// where samples find no hit the curve splits, and each run of hits becomes
// one piece, fitted by a cubic B-spline through the exact projections,
// segments doubled until the largest distance of exact projections halfway
// between the samples from the piece is within the tolerance (the
// approximation options' effective tolerance). Those distances are the
// deviation values (get_deviation), the midpoints their positions. The
// pieces become wires (one wire per piece; merged when asked and the pieces
// meet). Extrapolation of a start or an end (non-zero value, with the flag)
// continues the piece's end tangentially by the distance from the curve's
// own end to the piece's, so a piece that stops short of the curve's end
// reaches as far. Error 100 when nothing projects.
//
// The journal types, domains, intermediate root, refinement switch, force
// adapt and parameter mapping are kept for callers and tests to read.
// Failure switch (tests): set_next_failure(error) makes the next
// perform_operation of either operator fail with that error number.
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorGtApproximationOptions.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBtContainer;
class KorCgEntity;
class KorCgSurface;
class KorObjectDependency;

// How result curves are reparametrized.
struct KorApParameterMappingParameters {
  int curve_reparametrization = 1;
  int mode = 0;
  double tolerance = 0.0;
  int continuity = 0;
  int algorithm = 1;
  int mapping_type = 0;
  int parameter_type = 0;
  bool each_discont_fix_point = true;
};

class KOR_OPERATORS_API KorBtProjectBase {
 public:
  virtual ~KorBtProjectBase();
  void set_curve_journal_type(int type) { curve_journal_type_ = type; }
  int curve_journal_type() const { return curve_journal_type_; }
  void set_dependency_recorder(KorObjectDependency* recorder) { recorder_ = recorder; }
  void set_qualify_copy_targets_flag(bool flag) { qualify_ = flag; }
  bool qualify_copy_targets_flag() const { return qualify_; }
  void set_support(const KorArray<KorBtContainer*>& supports) { supports_ = supports; }
  void set_maximal_distance(double distance) { max_distance_ = distance; }
  double maximal_distance() const { return max_distance_; }
  void set_basic_surface(bool basic) { basic_ = basic; }
  void set_direction_type(int type) { direction_type_ = type; }
  int direction_type() const { return direction_type_; }
  void set_vector(const Kor3dVector& vector) {
    vector_ = vector;
    direction_type_ = 1;
  }
  void set_direction(KorBtContainer* direction) {
    direction_ = direction;
    direction_type_ = 1;
  }
  void set_approximation_parameters(const KorGtApproximationOptions& options) { options_ = options; }
  void set_journal_output_type(int type) { journal_output_type_ = type; }
  int journal_output_type() const { return journal_output_type_; }

  virtual KorResult perform_operation() = 0;
  // The error number of the last failure (100: nothing projects; 0 none).
  int kor_error_number() const { return error_; }
  // Result objects (handed over: the caller's after the call) and temporary objects.
  void get_result_objects(KorArray<KorCgEntity*>& objects);
  void get_temporary_objects(KorArray<KorCgEntity*>& objects);

  static void set_next_failure(int error);

 protected:
  struct Hit {
    Kor3dPoint point;
    double distance = 0.0;
  };
  // The projection of p (false when it misses every support or lies beyond the maximal distance).
  bool Project(const Kor3dPoint& p, Hit& hit) const;
  bool PrepareSupports();
  bool TakeFailureSwitch();

  std::vector<KorCgEntity*> results_;  // owned until handed over
  int error_ = 0;
  KorGtApproximationOptions options_;

 private:
  int curve_journal_type_ = 0;
  KorObjectDependency* recorder_ = nullptr;
  bool qualify_ = false;
  KorArray<KorBtContainer*> supports_;
  double max_distance_ = 0.0;
  bool basic_ = false;
  int direction_type_ = 0;
  Kor3dVector vector_;
  KorBtContainer* direction_ = nullptr;
  int journal_output_type_ = 0;
  struct Support {
    const KorCgSurface* surface;
    const class KorBrFace* face;  // null for a bare surface
  };
  std::vector<Support> prepared_;
  Kor3dVector along_;
};

class KOR_OPERATORS_API KorBtProjectPoint : public KorBtProjectBase {
 public:
  KorBtProjectPoint();
  ~KorBtProjectPoint() override;
  void set_point(const KorArray<KorBtContainer*>& points) { points_ = points; }
  KorResult perform_operation() override;

 private:
  KorArray<KorBtContainer*> points_;
};

class KOR_OPERATORS_API KorBtProjectCurve : public KorBtProjectBase {
 public:
  KorBtProjectCurve();
  ~KorBtProjectCurve() override;
  void set_curve(KorBtContainer* curve) { curve_ = curve; }
  void set_merge_separate_wires(bool merge) { merge_ = merge; }
  bool merge_separate_wires() const { return merge_; }
  void set_refine_on_divide_parameters(bool refine) { refine_ = refine; }
  bool refine_on_divide_parameters() const { return refine_; }
  void set_force_adapt(bool adapt) { force_adapt_ = adapt; }
  bool force_adapt() const { return force_adapt_; }
  void set_use_intermediate_root(bool use) { intermediate_root_ = use; }
  bool use_intermediate_root() const { return intermediate_root_; }
  void set_domain(int domain) { domain_ = domain; }
  int domain() const { return domain_; }
  void set_extrapolation(int start, int end, bool enabled) {
    extrapolate_start_ = start;
    extrapolate_end_ = end;
    extrapolate_ = enabled;
  }
  bool extrapolation() const { return extrapolate_; }
  void set_parameter_mapping_parameters(const KorApParameterMappingParameters& p) { mapping_ = p; }
  const KorApParameterMappingParameters& parameter_mapping_parameters() const { return mapping_; }

  KorResult perform_operation() override;
  // The largest deviation (-1 before a successful run), the values and their positions.
  double get_deviation(KorArray<double>& values, KorArray<Kor3dPoint>& positions) const;
  void get_begin_end_positions(KorArray<Kor3dPoint>& begin, KorArray<Kor3dPoint>& end) const;

 private:
  KorBtContainer* curve_ = nullptr;
  bool merge_ = false, refine_ = false, force_adapt_ = false, intermediate_root_ = false, extrapolate_ = false;
  int domain_ = 0, extrapolate_start_ = 0, extrapolate_end_ = 0;
  KorApParameterMappingParameters mapping_;
  double max_deviation_ = -1.0;
  KorArray<double> values_;
  KorArray<Kor3dPoint> positions_, begins_, ends_;
};

// The direction element: a line, a straight edge (or a wire of one), a
// planar face (bare or the only face of a shell) or a plane of the container
// becomes a plane whose normal is its direction (the line's direction, the
// face's normal), in place of the member, which goes to the temporary
// container. Failure (nothing changed) for a null or empty container or a
// member of another kind.
KOR_OPERATORS_API KorResult KorBt_insert_plane_direction_in_container(KorBtContainer* container,
                                                                      KorBtContainer* temporary);
