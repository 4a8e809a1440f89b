// KorGtSurfaceOffsetOperator: the offset of a surface or of a face,
// O(u, v) = S(u, v) + d(u, v) N(u, v), as a B-spline surface within the
// approximation tolerance, with the deviation of the result from the exact
// offset measured by dense sampling.
//
// Inputs
//   surface   set_surface(surface): the offset covers the surface's uv range.
//             set_surface(face): the face's surface is offset; with
//             set_result_as_untrimmed_surface(true) the result covers the
//             face's parameter box (the uv box of its boundary), otherwise the
//             whole uv range of the surface. Either way the result keeps the
//             parametrisation of the surface: the face's trimming curves stay
//             valid on it. The operator reads its inputs and never owns them.
//   distance  constant: set_offset_distance(d). Variable: four corner
//             distances in the kernel's corner order (KorGt::CornerSlot: slots
//             (umin,vmin), (umin,vmax), (umax,vmax), (umax,vmin) of the corner
//             box); d(u, v) is their bilinear blend over the corner box and its
//             bilinear continuation outside. The corner box is the face's
//             parameter box for a face and the uv range for a surface.
//   direction true (default): along the surface normal N = Su x Sv / |Su x Sv|;
//             false: along -N.
//
// Method. Planes with a constant distance give the shifted plane and planes
// with a variable distance the bilinear spline that is the offset; both exact.
// Any other surface is approximated: the exact offset is sampled on a grid
// and fitted by least squares (fast gridded fit of the approximation module)
// on a B-spline basis that starts from the surface's own basis restricted to
// the covered box: its breakpoints, the degree raised to at least 3, and at
// each inner breakpoint one continuity order less than the surface has there
// (the offset of a C^k surface is C^(k-1)), unless the options ask for more
// continuity (get_geometry_continuity). Surfaces without control points start
// from four cubic segments per direction. The deviation is then measured and
// spans whose samples miss the tolerance are split at their middle (the
// direction that causes the error first), or the degree is raised, as the
// bettering strategy says, until the tolerance is met, the segment or order
// limits are reached or the error stops improving.
//
// Deviation. Measured as the parameter-matched distance |R(u, v) - O(u, v)|
// between the result R and the exact offset O on a check grid of
// 2 * (degree + 1) steps per span and direction (the fit's samples and the
// points halfway between them; more steps when a direction has few spans, at
// least 48 per direction), then followed from the largest sample by a local
// pattern search between the check points. The parameter-matched distance is
// never smaller than the distance of O(u, v) from the result surface, so it
// bounds the true deviation from above. get_deviation gives the largest value
// found, O there ("point") and R there ("position").
//
// Tolerance: effective_tolerance() of the approximation options: the options'
// tolerance when the deviation tolerance is in use, else 1e-3 model units.
// Limits: the order range, segmentation range and maximum segmentation of
// (2, 0) for u and (2, 1) for v where set; otherwise degree 3 to 9 and at most
// 128 segments per direction (or twice the surface's own segments when that is
// more). At most 16 fit passes, and no pass beyond 250000 coefficients. A result that misses the tolerance at a limit
// is still returned, with a warning and its measured deviation.
//
// Failures (KorResult failed, no result): no surface or face, a face without
// a surface, an invalid surface, a NaN or infinite distance, a NaN or
// infinite tolerance while the deviation tolerance is in use, an empty or
// inverted box, a degenerate normal (Su x Sv vanishing, also in the limit from
// inside) at a sample of the covered box, a minimum segmentation whose first
// pass would pass the coefficient bound.
//
// Refusals (failures that say what the result would have been, read with
// get_result_defect; see KorGtResultCheck): a distance longer than the model
// space's radius, refused before any work (RESULT_OUTSIDE_MODEL); an exact
// offset that, judged on the first pass's check grid by its difference
// quotients, leaves the model space, folds (a distance beyond a radius of
// curvature on the concave side: RESULT_FOLDED), collapses (a distance equal
// to it: RESULT_COLLAPSED) or comes back inside out (beyond it everywhere:
// RESULT_INSIDE_OUT), refused before any fit; and a fitted result that, with
// its own partials on the check grid, does any of these.
#pragma once

#include "Kor3d.h"
#include "KorGtOperator.h"
#include "KorGtOperatorResultQualities.h"
#include "KorGtResultCheck.h"
#include "KorOperatorsExport.h"
#include "KorUVPar.h"

class KorBrFace;
class KorCgEntity;
class KorCgSurface;
class KorJournal;

class KOR_OPERATORS_API KorGtSurfaceOffsetOperator : public KorGtOperator {
 public:
  // The offset keeps its buffers per thread from one run to the next (at most
  // 16 MB are kept after a run); this gives the calling thread's back.
  static void release_workspaces();

  // The default limits when the options set none.
  static constexpr int default_max_segments() { return 128; }
  static constexpr int default_max_degree() { return 9; }

  // `entity` may be null or a surface (anything else makes perform_operation
  // fail); `direction` as set_offset_direction; `journal` receives a trace of
  // the passes (null: none; not owned).
  explicit KorGtSurfaceOffsetOperator(const KorCgEntity* entity = nullptr, double distance = 0.0, bool direction = true,
                                      KorJournal* journal = nullptr);
  ~KorGtSurfaceOffsetOperator() override;
  KorGtSurfaceOffsetOperator(const KorGtSurfaceOffsetOperator&) = delete;
  KorGtSurfaceOffsetOperator& operator=(const KorGtSurfaceOffsetOperator&) = delete;

  // The surface to offset (replaces a face given before).
  void set_surface(const KorCgSurface* surface);
  // The face to offset (replaces a surface given before).
  void set_surface(const KorBrFace* face);

  // Constant distance.
  void set_offset_distance(double distance);
  // Four corner distances in the kernel's corner order (KorGt::CornerSlot).
  void set_offset_distance(const double distances[4]);
  // The same, and the corner parameters of the current surface or face in
  // corner_uv (the corners the distances belong to). ok is false (corner_uv
  // left as given) when no surface or face is set yet or its box is empty;
  // the distances are taken either way.
  void set_offset_distance(const double distances[4], bool& ok, KorUVPar corner_uv[4]);
  void set_offset_direction(bool along_normal) { direction_ = along_normal; }
  void set_result_as_untrimmed_surface(bool untrimmed) { untrimmed_ = untrimmed; }

  bool get_offset_direction() const { return direction_; }
  bool get_result_as_untrimmed_surface() const { return untrimmed_; }
  bool is_variable_offset() const { return variable_; }
  // The constant distance, or the corner distance of slot 0..3.
  double get_offset_distance(int slot = 0) const;

  void clear() override;
  KorResult perform_operation() override;

  // A copy of the offset surface, owned by the caller; fails (null) before a
  // successful perform_operation.
  KorResult get_offset_surface(KorCgEntity*& surface) const;
  // The largest measured deviation, the exact offset point there and the
  // result surface point there; fails before a successful perform_operation.
  KorResult get_deviation(Kor3dPoint& point, Kor3dPoint& position, double& deviation) const;
  // The parameter of the largest deviation.
  KorResult get_deviation_parameter(KorUVPar& uv) const;
  // Orders, segment counts and the G0 deviation of the result.
  KorResult get_result_qualities(KorGtOperatorResultQualities& qualities) const;
  // The tolerance the last run worked to, and how many fit passes it took.
  double get_used_tolerance() const { return used_tolerance_; }
  int get_number_of_passes() const { return passes_; }
  // Why the last run was refused for its result (RESULT_SOUND when it was
  // not, or failed for another reason).
  KorGt::ResultDefect get_result_defect() const { return defect_; }

 private:
  void reset_result();

  const KorCgSurface* surface_ = nullptr;
  const KorBrFace* face_ = nullptr;
  bool entity_not_surface_ = false;
  bool variable_ = false;
  double distance_[4] = {0.0, 0.0, 0.0, 0.0};
  bool direction_ = true;
  bool untrimmed_ = false;

  KorCgSurface* result_ = nullptr;  // owned
  bool has_result_ = false;
  double deviation_ = 0.0;
  Kor3dPoint exact_point_;
  Kor3dPoint result_point_;
  KorUVPar deviation_uv_;
  double used_tolerance_ = 0.0;
  int passes_ = 0;
  KorGt::ResultDefect defect_ = KorGt::RESULT_SOUND;
};
