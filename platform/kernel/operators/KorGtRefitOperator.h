// KorGtRefitOperator: refits a source surface onto projection targets.
//
// Method: the source is sampled over its uv box (Gauss-Legendre nodes,
// degree + 2 per span and direction of the working basis); every sample is
// projected onto the targets: normal projection takes the closest point of
// all target surfaces, direction projection the hit of the line through the
// sample along the direction nearest to the sample. Projections farther than
// the maximum distance (when it is used) are dropped. The result keeps the
// source's basis (degree and breakpoints; a plane starts as the bilinear
// spline raised to degree 3) and is fitted to the projected points by least
// squares at the samples' parameters (when every sample found a target the
// samples are a grid and the same problem is solved separably, a banded
// solve per direction); boundary conditions keep coefficient
// rows of the source as the smoothing operator does (DC none, C0 the
// boundary, C1 also the cross tangents, C2 / C3 more rows). The
// result-to-target distance is then measured at the points halfway between
// the samples (closest point on the targets, each distance found to a
// thousandth of the tolerance; along each row of check points the closest
// point follows from its neighbour's, each row starting with a global
// search). Between the check points the distance may rise above them: at
// every local maximum of the checked distances within a fifth of the largest,
// parabolas through its neighbours along u and v put the peak, measured there
// (global search), then again at the top of the parabolas a quarter step
// around it; these count like check points, so the reported deviation bounds
// the distance between the checks as well (to the accuracy of the searches).
// While the distance misses the tolerance (effective_tolerance() of the
// approximation options) the spans whose check points miss it are split at
// their middle (every span when the control point distribution flag is off),
// within the options' maximum segmentation (default 64 per direction), then
// the degree is raised up to the maximum order (default degree 9). At most 12
// passes; the passes also stop when the distance improves by less than a
// tenth (kept boundary rows away from the targets, for example): the result
// then comes with a warning.
//
// Direction projection of the samples: for a polynomial spline target the
// target's samples (breakpoints and degree + 1 steps per span) are projected
// once per run onto the plane across the direction and their cells binned
// there; a sample's line then tries the cells over its foot (each cell as two
// triangles, slightly enlarged) and refines every crossing by Gauss-Newton on
// the surface and the line (a start within a quarter cell of a crossing
// already found is not refined again). When cells were tried and none gave a hit, and
// for other targets, the general line/surface intersection decides.
//
// Targets: add_projection_target takes a container (its faces, shells'
// faces, and surfaces) or a face or a surface; the operator reads them, never
// owns them. With the first target model flag (default on) a hit must lie
// inside the target face's boundary; off, a face's whole surface counts.
//
// Minimum hit fraction (the constructor's last value, 0.005 for the plug-in):
// when fewer than this fraction of the samples find a target, the refit has
// no result ("no hit"); the fit needs targets over the face, not a touch.
//
// The second target model flag, the fixed-direction extension flag and the
// parameter classification flag are kept for the callers that set them; this
// kernel's refit does not read them.
//
// Failures (no result): no source or no target, an unsupported or rational
// source, a NaN or negative maximum distance, a null direction for direction
// projection, too few hits, a singular fit.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Kor3d.h"
#include "KorCg.h"
#include "KorGtOperator.h"
#include "KorOperatorsExport.h"
#include "KorUVPar.h"

class KorBrFace;
class KorCgEntity;
class KorCgSurface;

class KOR_OPERATORS_API KorGtRefitOperator : public KorGtOperator {
 public:
  KorGtRefitOperator(bool normal_projection, const Kor3dDirection& direction, bool use_max_distance,
                     double max_distance, double min_hit_fraction);
  ~KorGtRefitOperator() override;
  KorGtRefitOperator(const KorGtRefitOperator&) = delete;
  KorGtRefitOperator& operator=(const KorGtRefitOperator&) = delete;

  void add_projection_target(const KorCgEntity* target);
  void set_source_model(const KorCgSurface* surface) { source_ = surface; }
  // Natural boundary direction 1 v-min, 2 u-max, 3 v-max, 4 u-min; fails for
  // another index or an unknown quality.
  KorResult set_boundary_condition(int direction, int quality);
  void set_controlpoint_distribution_flag(bool adaptive) { adaptive_ = adaptive; }
  void set_target_model_flags(bool respect_boundaries, bool second) {
    respect_boundaries_ = respect_boundaries;
    second_flag_ = second;
  }
  void set_fixed_direction_target_model_extension_flag(bool extend) { extension_ = extend; }
  void set_use_parameter_classification(bool classify) { classify_ = classify; }

  void clear() override;
  KorResult perform_operation() override;

  // A copy of the result surface, owned by the caller.
  KorResult get_result(KorCgEntity*& result) const;
  // The largest result-to-target distance measured, the target point and the
  // result point there.
  KorResult get_deviation(Kor3dPoint& point, Kor3dPoint& position, double& value) const;
  int get_number_of_passes() const { return passes_; }

 private:
  struct Target {
    const KorCgSurface* surface;
    const KorBrFace* face;  // null for a bare surface
  };
  // A target's samples binned across the projection direction (see the
  // source): built once per run for direction projection.
  struct LineGrid;
  // The projection of p onto the targets: false without a hit.
  bool project(const Kor3dPoint& p, Kor3dPoint& hit) const;
  // Distance of p to the nearest target point: a global search per target,
  // or (global false) a local one from the target's last foot point; with
  // `ahead` > 0 (p is that many of the previous step further along a line of
  // points) from the foot extrapolated along the last two.
  double distance_to_targets(const Kor3dPoint& p, Kor3dPoint& foot, bool global, double accuracy,
                             double ahead = 0.0) const;

  bool normal_;
  Kor3dDirection direction_;
  bool use_max_;
  double max_distance_;
  double min_hit_fraction_;
  std::vector<Target> targets_;
  std::vector<std::unique_ptr<LineGrid>> grids_;                  // per target during a run (null: the general search)
  mutable std::vector<std::pair<KorUVPar, bool>> seeds_;          // last foot point per target
  mutable std::vector<std::pair<KorUVPar, bool>> earlier_seeds_;  // the one before, on the same line
  const KorCgSurface* source_ = nullptr;
  int conditions_[4] = {0, 0, 0, 0};
  bool adaptive_ = true;
  bool respect_boundaries_ = true;
  bool second_flag_ = false;
  bool extension_ = false;
  bool classify_ = true;

  KorCgSurface* result_ = nullptr;  // owned
  double deviation_ = 0.0;
  Kor3dPoint point_, position_;
  int passes_ = 0;
};
