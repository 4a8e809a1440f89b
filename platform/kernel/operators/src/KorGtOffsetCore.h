// The offset surface computation behind KorGtSurfaceOffsetOperator: the exact
// offset S + d N of a surface over a parameter box (constant or bilinearly
// blended corner distances), its exact plane cases, and the approximation by
// a B-spline fitted on a grid and refined until the measured deviation meets
// the tolerance (see KorGtSurfaceOffsetOperator.h for the method).
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorGtApproximationOptions.h"
#include "KorGtResultCheck.h"
#include "KorResult.h"
#include "KorUVPar.h"

class KorCgSurface;
class KorJournal;
class KorSbGridBasis;

struct KorGtOffsetRequest {
  const KorCgSurface* surface = nullptr;
  KorUVPar lo, hi;                // the box the result covers
  KorUVPar corner_lo, corner_hi;  // the box whose corners carry the distances
  bool variable = false;
  double distance[4] = {0.0, 0.0, 0.0, 0.0};           // constant: [0]; variable: corner slots
  double sign = 1.0;                                   // +1 along the normal, -1 against it
  const KorGtApproximationOptions* options = nullptr;  // null: defaults
  KorJournal* journal = nullptr;
};

struct KorGtOffsetOutcome {
  KorCgSurface* surface = nullptr;  // the result, owned by the caller
  double deviation = 0.0;           // largest measured parameter-matched distance
  KorUVPar uv;                      // where it occurs
  Kor3dPoint exact;                 // the exact offset there
  Kor3dPoint result;                // the result surface there
  double tolerance = 0.0;           // the tolerance worked to
  int passes = 0;                   // fit passes
  bool tolerance_met = false;
  // Why a run was refused for what it would have made (RESULT_SOUND when it
  // was not): the exact offset or the fitted result folds, collapses, is
  // inside out or leaves the model space, or the distance alone would.
  KorGt::ResultDefect defect = KorGt::RESULT_SOUND;
};

// Evaluates the exact offset of a request on parameter grids.
class KorGtExactOffset {
 public:
  explicit KorGtExactOffset(const KorGtOffsetRequest& request) : rq_(request) {}

  // The signed distance at (u, v): the constant distance, or the bilinear
  // blend of the corner distances over the corner box (continued outside).
  double distance(double u, double v) const;
  // O(u_i, v_j) for every grid point into out (three values each, u fastest),
  // and, when su and sv are given, the surface's first partials there. Fails
  // on a degenerate normal or a non-finite evaluation, naming the parameter.
  KorResult evaluate_grid(const std::vector<double>& us, const std::vector<double>& vs, std::vector<double>& out,
                          std::vector<double>* su = nullptr, std::vector<double>* sv = nullptr) const;
  // Row blocks of one grid: prepare_columns once for the columns us (the
  // surface's u basis there, for control-point surfaces), then evaluate_rows
  // for the rows vs[0..nv) into out (nu * nv * 3 values) and, when given, the
  // partials into su and sv. gv and work are scratch kept by the caller.
  KorResult prepare_columns(const std::vector<double>& us, KorSbGridBasis& gu) const;
  KorResult evaluate_rows(const std::vector<double>& us, const KorSbGridBasis& gu, const double* vs, std::size_t nv,
                          double* out, double* su, double* sv, KorSbGridBasis& gv, std::vector<double>& work) const;

 private:
  // Unit normal at (u, v); where Su x Sv vanishes, the limit from inside the
  // box (nudged along v, then u, then both). False when that fails as well.
  bool limit_normal(double u, double v, Kor3dVector& n) const;

  const KorGtOffsetRequest& rq_;
};

// Computes the offset surface of the request. Failure: nothing in the outcome.
// Warning: a result that misses the tolerance (limits reached).
KorResult korgt_offset_surface(const KorGtOffsetRequest& request, KorGtOffsetOutcome& outcome);

// Gives back the calling thread's offset buffers (see
// KorGtSurfaceOffsetOperator::release_workspaces).
void korgt_release_offset_scratch();
