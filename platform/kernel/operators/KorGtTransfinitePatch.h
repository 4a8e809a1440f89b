// KorGtTransfinitePatch: one surface patch spanned by two to four boundary
// curves, with the cross-boundary derivatives of each side taken from the
// side's support surfaces, as a B-spline within a tolerance. The creation
// operators (patch from curves, single cell) build on it.
//
// Sides run in boundary order: side k+1 starts where side k ends. The patch
// P(u, v) over [0, 1]^2 has side 0 at v = 0 (running with u), side 1 at u = 1
// (with v), side 2 at v = 1 (against u), side 3 at u = 0 (against v). Corner
// k is where side k starts (corner 0 is P(0, 0), joining side 4 to side 1).
//   two sides     the translational surface P(u, v) = E1(u) + E2(v) - E2(0)
//   three sides   a straight fourth side from the end of side 3 to the start
//                 of side 1 (a point when they meet: a three-sided patch)
//   four sides    a Coons patch
// Each side carries a transition: 0 position only; 1 (G1) the first cross
// derivative taken from the supports; 2 (G2) also the second. Where a side
// runs along an isoparametric line of its support the support's own partials
// are continued, scaled to the patch's parameter: by the span of the support's
// cross parameter between the side and the opposite side where the support
// reaches across the hole (a hole cut from the support), else so that they
// match the plain Coons cross derivative's length there (a neighbour of any
// size that ends at the side); otherwise the
// cross derivative of the plain Coons patch is turned into the support's
// tangent plane and, for G2, its normal part set to the support's normal
// curvature. The supports' closest points are searched once over the whole
// supports at 33 points of each side; every later evaluation searches each
// support locally from its foot at the nearest of them. A side may instead
// carry its supports' normals, sampled once by the caller (G1 only): the
// cross derivative is then turned into the plane of the normal interpolated
// there. The interpolant is the Boolean sum of the
// Hermite interpolants in u and in v (cubic, or quintic with a G2 side); the
// corner term is blended Gregory-like between the two directions' corner
// data, so each side keeps its own derivatives where the corner twists
// disagree. T1 of a corner is that disagreement, |w_a - w_b| /
// max(|w_a|, |w_b|) of the two twists (0 when both vanish).
//
// Alternatives 0..3 choose the corner that becomes P(0, 0) (two sides: 0 or
// 1, the second exchanging u and v); every alternative gives the same surface.
//
// The B-spline: degree 3 (5 with a G2 side), uniform breakpoints. Its
// boundary rows of coefficients are held: the outer row of each side
// interpolates the side (a curve fit on the side's basis, corners exact), and
// for a G1 or G2 side with supports the next row holds the cross tangent
// taken from the supports (where two such rows meet the shared coefficient is
// their mean). Only the inside is then fitted by least squares to a sample
// grid, segments doubled until the deviation from
// the interpolant, measured on a grid halfway between the fit's samples, is
// within the tolerance or 64 segments are reached (a warning then).
//
// Failures: fewer than two or more than four sides, a missing or invalid
// curve, a non-finite tolerance, a result that folds or collapses inside
// (KorGtResultCheck against the interpolant's own sampling), or is not finite.
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorCgCurve;
class KorCgSplineSurface;
class KorCgSurface;
class KorSbQrt2Spline;

struct KorGtPatchSide {
  // The side's curve (not owned) and whether it runs against the boundary
  // order; its parameter range maps linearly onto the side, or by arc length.
  const KorCgCurve* curve = nullptr;
  bool reversed = false;
  bool arc_length = false;
  // Support surfaces (not owned) and the transition wanted toward them.
  std::vector<const KorCgSurface*> supports;
  int transition = 0;
  // Whether a side along an isoparametric line of its support continues the
  // support's own partials (scaled to the patch's parameter, see above). Off,
  // the cross derivative of the plain Coons patch is turned into the
  // support's tangent plane there too.
  bool continue_isoparametric = true;
  // In place of supports (G1 only): the supports' normals sampled at equal
  // fractions of the side, normals[i] at fraction i / (n - 1) as the side runs
  // in boundary order (orientation free). A caller that found the feet once
  // spares the interpolant a closest-point search per evaluation.
  std::vector<Kor3dVector> normals;
};

struct KorGtTransfiniteReport {
  // Largest distance of the B-spline from the interpolant, and where.
  double fit_deviation = 0.0;
  Kor3dPoint fit_position;
  // Corner twist mismatch per corner (0 where not both sides have supports).
  double corner_t1[4] = {0.0, 0.0, 0.0, 0.0};
  int segments_u = 0, segments_v = 0, degree = 0;
  bool tolerance_met = true;
};

// Builds the patch (a new surface owned by the caller).
KOR_OPERATORS_API KorResult korgt_transfinite_patch(const std::vector<KorGtPatchSide>& sides, int alternative,
                                                    double tolerance, KorCgSplineSurface*& result,
                                                    KorGtTransfiniteReport* report = nullptr);

// The interpolant itself, for measuring: P at (u, v) for the given sides.
class KOR_OPERATORS_API KorGtTransfiniteInterpolant {
 public:
  KorGtTransfiniteInterpolant();
  ~KorGtTransfiniteInterpolant();
  KorGtTransfiniteInterpolant(const KorGtTransfiniteInterpolant&) = delete;
  KorGtTransfiniteInterpolant& operator=(const KorGtTransfiniteInterpolant&) = delete;

  KorResult set(const std::vector<KorGtPatchSide>& sides, int alternative);
  Kor3dPoint position(double u, double v) const;
  double corner_t1(int corner) const;
  int degree() const;
  // Sets the spline's boundary rows as the patch does (three or four sides):
  // the outer row of each side interpolates the side, a G1 or G2 side with
  // supports (or sampled normals) also holds its cross-tangent row, on the
  // spline's own bases (each direction its degree). keep receives the kept
  // levels for korap_fit_surface_grid (u start, u end, v start, v end). False
  // for two sides or too few coefficients.
  bool hold_boundary(KorSbQrt2Spline& spline, int keep[4]) const;

 private:
  friend KOR_OPERATORS_API KorResult korgt_transfinite_patch(const std::vector<KorGtPatchSide>&, int, double,
                                                             KorCgSplineSurface*&, KorGtTransfiniteReport*);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
