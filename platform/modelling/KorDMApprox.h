// KorDMApprox: the modelling layer's fitting: refits a curve or a surface in
// place on its own basis (same degree, knots and number of control points)
// to sample points at given parameters, by least squares.
//
// - Levels: a start level k keeps the first k control points of the entity as
//   they are (a clamped basis then keeps the end point for k = 1, also the
//   first derivative for k = 2 and the second for k = 3); the end level does
//   the same at the other end. For a surface the start level holds on the
//   sides u = min and v = min, the end level on u = max and v = max (the
//   outer rows of control points).
// - Kept sides (`surface_keeping_sides`): the outer row of control points of
//   each named side stays as it is, so the fitted surface keeps that boundary
//   curve exactly (a clamped basis); the rest is the least-squares fit of the
//   samples with those rows held.
// - Smoothing: a weight w > 0 adds w times the sum of the squared second
//   differences of the control points (along u and along v on surfaces) to
//   the squared residuals.
// - Direction: with a direction d the control points move only along d and
//   the fit matches the heights of the points along d.
// - The measured deviation is the largest distance (along d with a
//   direction) between a sample point and the fitted entity at its
//   parameter, evaluated on the result.
// - Displacement form (`surface` with sample flags): the work surface's
//   control points are replaced by the displacement field that takes the
//   given values at the active samples (uvs: u, v per sample) and the given
//   u and v derivatives at the listed samples (an index into the samples,
//   active or not). The least-squares solution of smallest norm is taken, so
//   control points whose basis functions reach no constraint become zero;
//   with an index list (entries i + n_u * j) only those control points may be
//   non-zero; with a direction the field runs along it and only the heights
//   along it are matched. With a smoothing weight w > 0 the field is instead
//   the least-squares fit that adds w times the sum of the squared second
//   differences of its control points along u and along v (and 1e-6 w times
//   their squares) to the squared residuals, then corrected four times
//   towards the constraints with the same weights: control points that no
//   constraint reaches continue the field smoothly instead of dropping to
//   zero, and constraints that hardly reach a control point no longer blow
//   it up. The measured maximum residual (values and
//   derivatives, on the result's own evaluation) must be within the
//   tolerance, else false with the work surface untouched. Refused as well:
//   sizes that do not agree, a sample index out of range, values that are not
//   finite, a negative or non-finite tolerance or smoothing weight, a
//   rational or non-spline surface.
// - Grid form of the surface fit (the discretization's integer and real
//   arrays, KorDMDiscretization): ints {nu, nv}, reals the nu u values then
//   the nv v values, point i + nu * j at (u_i, v_j). With a direction d its
//   points are (h, 0, 0): h the absolute height d . p the surface is to reach
//   at the sample. The masked form leaves out the samples whose flag is false;
//   its four constraint arrays (points, vectors and their indices) must be
//   empty: constraints are not supported (refused otherwise).
// - Row form of the surface fit (the discretization's fitting layout,
//   KorDMDiscretization::row_offsets and parameters): row offsets counting
//   coordinates (three per point; the first 0, rising, one past the last
//   row's end = 3 * number of points), the row parameters (v) followed by
//   the in-row parameters (u) of every point, row after row. Rows may differ
//   in length. Refused: fewer than two offsets (no row), offsets that do not
//   start at 0, fall, are no multiple of 3 or do not end at the points'
//   count, a parameter list of another length. Points and direction as in
//   the other forms.
// - Curves with a direction read ordinary 3D points (their heights along d
//   are matched); a caller holding signed displacements h from the curve's
//   present points passes present point + h d.
// - Curves on surfaces (KorBrSurfaceCurve): the points are parameter-space
//   points, (u, v) in x and y (z is ignored); the uv curve is fitted to them
//   and the deviation is measured in the parameter plane. No direction.
// - Refused (false, entity untouched): a rational, non-control-point or
//   invalid entity, parameter and point arrays of different sizes, values
//   that are not finite, a null direction, a level beyond the control
//   points, or data that do not determine the free control points (rank
//   deficient without smoothing).
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorModellingExport.h"
#include "KorUVPar.h"

class KorCgCurve;
class KorCgSurface;

class KOR_MODELLING_API KorDMApprox {
 public:
  KorDMApprox() = default;

  bool curve(KorCgCurve* curve, const KorArray<double>& parameters, const KorArray<Kor3dPoint>& points,
             const double* smoothing = nullptr, const Kor3dDirection* direction = nullptr, int start_level = 0,
             int end_level = 0);
  bool surface(KorCgSurface* surface, const KorArray<KorUVPar>& parameters, const KorArray<Kor3dPoint>& points,
               const double* smoothing = nullptr, const Kor3dDirection* direction = nullptr, int start_level = 0,
               int end_level = 0);

  // Sides of a surface for `surface_keeping_sides`.
  static constexpr unsigned kSideUMin = 1, kSideUMax = 2, kSideVMin = 4, kSideVMax = 8;
  // The grid form (ints {nu, nv}, reals the u values then the v values)
  // keeping the outer row of control points on every side named in
  // `kept_sides`; sides in a periodic direction have none and are ignored.
  bool surface_keeping_sides(KorCgSurface* surface, const KorArray<int>& ints, const KorArray<double>& reals,
                             const KorArray<Kor3dPoint>& points, unsigned kept_sides,
                             const double* smoothing = nullptr);

  bool surface(KorCgSurface* work, const KorArray<bool>& active, const KorArray<int>* indices,
               const KorArray<double>& uvs, const KorArray<Kor3dPoint>& offsets,
               const KorArray<Kor3dVector>& du_offsets, const KorArray<int>& du_samples,
               const KorArray<Kor3dVector>& dv_offsets, const KorArray<int>& dv_samples, double tolerance,
               const Kor3dDirection* direction = nullptr, double smoothing = 0.0);
  bool surface(KorCgSurface* surface, const KorArray<int>& ints, const KorArray<double>& reals,
               const KorArray<Kor3dPoint>& points, const double* smoothing = nullptr,
               const Kor3dDirection* direction = nullptr);
  bool surface(KorCgSurface* surface, const KorArray<std::size_t>& row_offsets, const KorArray<double>& parameters,
               const KorArray<Kor3dPoint>& points, const double* smoothing = nullptr,
               const Kor3dDirection* direction = nullptr);
  bool surface(KorCgSurface* surface, const KorArray<bool>& flags, const KorArray<int>& ints,
               const KorArray<double>& reals, const KorArray<Kor3dPoint>& points,
               const KorArray<Kor3dPoint>& constraint_points, const KorArray<int>& constraint_point_indices,
               const KorArray<Kor3dVector>& constraint_vectors, const KorArray<int>& constraint_vector_indices,
               const double* smoothing = nullptr, const Kor3dDirection* direction = nullptr);

  // Deviation of the last successful fit (0 before any).
  double get_deviation() const { return deviation_; }
  int n_fits() const { return n_fits_; }

 private:
  // The surface fit with `rows` outer control rows kept on the sides u = min,
  // u = max, v = min, v = max; the separable grid path only when allowed.
  bool fit_surface(KorCgSurface* surface, const KorArray<KorUVPar>& parameters, const KorArray<Kor3dPoint>& points,
                   const double* smoothing, const Kor3dDirection* direction, const std::array<int, 4>& rows,
                   bool grid_allowed);

  // Factorised systems of recent curve fits without smoothing or direction,
  // by basis matrix and fixed ends: the edge rows of a surface topology are
  // refitted through the same parameters on the same bases again and again,
  // and only the points change. Copies start without.
  struct CurveFits;
  struct CurveFitsHolder {
    CurveFitsHolder();
    ~CurveFitsHolder();
    CurveFitsHolder(const CurveFitsHolder&);
    CurveFitsHolder& operator=(const CurveFitsHolder&);
    std::unique_ptr<CurveFits> fits;
  };

  double deviation_ = 0.0;
  int n_fits_ = 0;
  CurveFitsHolder curve_fits_;
};
