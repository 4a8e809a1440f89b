// What the parts of the closest-point code (curves and polylines, surfaces,
// lines against surfaces) share: iteration limits, tolerances, argument checks,
// the filling of the caller's information record and the minima of a sampled
// grid.
#pragma once

#include "KelCgDist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "KorApEval.h"

using korap::CurvePoint;
using korap::SurfaceEvaluator;

namespace {

constexpr int kMaxIterations = 40;
constexpr int kMaxHalvings = 12;
constexpr std::size_t kMaxStarts = 8;

inline double tolerance_of(double eps) {
  return eps > 0.0 && std::isfinite(eps) ? eps : Kor3dResObj::same_point_tol();
}

// The piece 0 .. m - 1 of a cell that holds the scaled parameter s (the
// last piece from m on, the first below 1); a parameter that is not a
// number falls in the first piece instead of reaching an integer cast.
inline int dist_piece_index(double s, int m) {
  if (!(s >= 1.0)) return 0;
  if (!(s < static_cast<double>(m))) return m - 1;
  return static_cast<int>(s);
}

inline bool finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

inline KorResult dist_fail(const char* where, const char* what) {
  return KorResult::failure(KorString(where) + ": " + what);
}

inline KorResult curve_range(const KorCgCurve* c, const KorInterval* interval, double& lo, double& hi) {
  if (!c || !c->is_valid()) return KorResult::failure("invalid curve");
  if (interval) {
    if (interval->is_empty() || !std::isfinite(interval->start()) || !std::isfinite(interval->end()))
      return KorResult::failure("empty or invalid interval");
    lo = interval->start();
    hi = interval->end();
  } else {
    lo = c->start_param();
    hi = c->end_param();
  }
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return KorResult::failure("invalid curve range");
  return KorResult::success();
}
inline void fill_info(KelCgDistInfo* info, int iterations, int starts, bool converged, bool boundary) {
  if (!info) return;
  info->iterations = iterations;
  info->n_starts = starts;
  info->converged = converged;
  info->on_boundary = boundary;
}

inline KorResult surface_box(const KorCgSurface* s, KorUVPar& lo, KorUVPar& hi) {
  if (!s || !s->is_valid()) return KorResult::failure("invalid surface");
  lo = s->uv_min();
  hi = s->uv_max();
  if (!std::isfinite(lo.u()) || !std::isfinite(lo.v()) || !std::isfinite(hi.u()) || !std::isfinite(hi.v()) ||
      hi.u() < lo.u() || hi.v() < lo.v())
    return KorResult::failure("invalid surface range");
  return KorResult::success();
}

// Local minima of a sampled grid (u fastest), best first: the samples that no
// neighbour (of the eight, fewer at the border) undercuts. The window is
// clamped to the grid instead of testing each neighbour against the border,
// and includes the sample itself, which never undercuts itself.
inline std::vector<std::size_t> grid_minima(const std::vector<double>& d2, std::size_t nu, std::size_t nv) {
  std::vector<std::size_t> out;
  for (std::size_t j = 0; j < nv; ++j) {
    const std::size_t j0 = j > 0 ? j - 1 : 0, j1 = j + 1 < nv ? j + 1 : j;
    for (std::size_t i = 0; i < nu; ++i) {
      const std::size_t i0 = i > 0 ? i - 1 : 0, i1 = i + 1 < nu ? i + 1 : i;
      const double d = d2[i + j * nu];
      bool minimum = true;
      for (std::size_t jj = j0; jj <= j1 && minimum; ++jj) {
        const double* row = d2.data() + jj * nu;
        for (std::size_t ii = i0; ii <= i1; ++ii)
          if (row[ii] < d) {
            minimum = false;
            break;
          }
      }
      if (minimum) out.push_back(i + j * nu);
    }
  }
  std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return d2[a] < d2[b]; });
  return out;
}

}  // namespace
