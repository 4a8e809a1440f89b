// Least-squares fitting on a fixed basis (approximation module KorAp): the
// coefficients of a KorSbQrt1Spline or KorSbQrt2Spline are chosen so that the
// function passes near given values (and derivatives) at given parameters,
// optionally faired by a smoothing term and held to exact constraints.
//
// Objective:  sum_k w_k |d^o_k F(t_k) - y_k|^2  +  lambda * E(F)
//   E is the fairing energy of order k (KorApFitOptions::fairing_order): for a
//   curve the integral of |F^(k)|^2 over the range, for a surface the integral
//   of sum_i C(k, i) |d^k F / du^i dv^(k-i)|^2 (k = 2: the thin-plate energy
//   |Fuu|^2 + 2 |Fuv|^2 + |Fvv|^2).
//   lambda = smoothing * trace(data normal matrix) / trace(energy matrix): the
//   smoothing value is relative, independent of the scale of the data and of
//   the parametrisation. smoothing 0 is a plain least-squares fit.
//
// Under-determined data (fewer independent observations than coefficients, or
// spans without data) are solved with the fairing term: without a smoothing
// value a minimal weight (1e-8 relative) fixes what the data leave free, and
// where even the energy leaves freedom the smallest coefficients are taken.
// The report then says `underdetermined`.
//
// Every fit reports the deviation it measured by evaluating the fitted
// function at the data parameters against the data values (not an estimate
// from the solver).
//
// Failures (KorResult failed, spline unchanged): invalid spline, dimension
// mismatch, no observation with a positive weight, non-finite parameters,
// values or weights, negative weights, parameters outside the basis range
// (periodic bases wrap), derivative orders outside 0..3, contradicting
// constraints, boundary rows kept on a periodic direction.
#pragma once

#include <cstddef>
#include <vector>

#include "Kor3d.h"
#include "KorApproxExport.h"
#include "KorArray.h"
#include "KorResult.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"

struct KorApFitOptions {
  // Relative weight of the fairing term (0: none). See the banner.
  double smoothing = 0.0;
  // Derivative order of the fairing energy: 1 stretching, 2 bending (default),
  // 3 change of bending. Must be 1..3.
  int fairing_order = 2;
};

// Surfaces: boundary rows of coefficients kept from the spline's current
// coefficients, per side (0 u = start, 1 u = end, 2 v = start, 3 v = end):
// -1 none, 0 the boundary row (the boundary curve stays), 1 also the next row
// (the cross tangents stay), and so on. On a clamped basis keeping level L
// keeps the boundary and its cross derivatives up to order L. A direction with
// a kept side must be clamped.
struct KorApSurfaceFitOptions : KorApFitOptions {
  int keep_boundary[4] = {-1, -1, -1, -1};
};

struct KorApFitReport {
  // Largest and root-mean-square distance between the fitted function and the
  // position observations, measured at their parameters.
  double max_deviation = 0.0;
  double rms_deviation = 0.0;
  // Position observation of the largest distance (index among all observations
  // in the order they were given) and its parameters (u, v; curves use u).
  std::size_t max_index = 0;
  double max_param_u = 0.0;
  double max_param_v = 0.0;
  // Largest difference at the derivative observations and at the exact
  // constraints, measured the same way.
  double max_derivative_deviation = 0.0;
  double max_constraint_deviation = 0.0;
  // Absolute weight lambda of the fairing term that was used.
  double smoothing_weight = 0.0;
  // The data alone did not determine every coefficient.
  bool underdetermined = false;
  std::size_t n_observations = 0;
};

// Observations of a one-parameter fit.
class KOR_APPROX_API KorApCurveData {
 public:
  struct Item {
    double t;
    int order;           // 0 position, 1..3 derivative
    double weight;       // observations only (constraints carry 1)
    std::size_t offset;  // first value in values()
  };

  explicit KorApCurveData(int dim = 3) : dim_(dim < 1 ? 1 : dim) {}
  int dim() const { return dim_; }

  // The function should pass near value (dim values) at t.
  void add_point(double t, const double* value, double weight = 1.0) { add(obs_, t, 0, value, weight); }
  void add_point(double t, const Kor3dPoint& p, double weight = 1.0) { add(obs_, t, 0, p.data(), weight); }
  // Its derivative of the given order (1..3) should come near value at t.
  void add_derivative(double t, int order, const double* value, double weight = 1.0) {
    add(obs_, t, order, value, weight);
  }
  void add_derivative(double t, int order, const Kor3dVector& d, double weight = 1.0) {
    add(obs_, t, order, d.data(), weight);
  }
  // Exact constraint: the derivative of the given order (0..3) equals value at t.
  void add_constraint(double t, int order, const double* value) { add(cons_, t, order, value, 1.0); }
  void add_constraint(double t, int order, const Kor3dVector& d) { add(cons_, t, order, d.data(), 1.0); }
  void add_constraint(double t, const Kor3dPoint& p) { add(cons_, t, 0, p.data(), 1.0); }
  // Points at parameters (the same count; dim must be 3).
  void add_points(const KorArray<double>& params, const KorArray<Kor3dPoint>& points,
                  const KorArray<double>* weights = nullptr);

  const std::vector<Item>& observations() const { return obs_; }
  const std::vector<Item>& constraints() const { return cons_; }
  const double* value(const Item& item) const { return values_.data() + item.offset; }
  void clear() {
    obs_.clear();
    cons_.clear();
    values_.clear();
  }

 private:
  void add(std::vector<Item>& list, double t, int order, const double* value, double weight);

  int dim_;
  std::vector<Item> obs_;
  std::vector<Item> cons_;
  std::vector<double> values_;
};

// Observations of a two-parameter fit.
class KOR_APPROX_API KorApSurfaceData {
 public:
  struct Item {
    double u, v;
    int order_u, order_v;  // (0, 0) position
    double weight;
    std::size_t offset;
  };

  explicit KorApSurfaceData(int dim = 3) : dim_(dim < 1 ? 1 : dim) {}
  int dim() const { return dim_; }

  void add_point(double u, double v, const double* value, double weight = 1.0) { add(u, v, 0, 0, value, weight); }
  void add_point(double u, double v, const Kor3dPoint& p, double weight = 1.0) { add(u, v, 0, 0, p.data(), weight); }
  // The partial derivative of orders (order_u, order_v) should come near value.
  void add_derivative(double u, double v, int order_u, int order_v, const double* value, double weight = 1.0) {
    add(u, v, order_u, order_v, value, weight);
  }
  void add_derivative(double u, double v, int order_u, int order_v, const Kor3dVector& d, double weight = 1.0) {
    add(u, v, order_u, order_v, d.data(), weight);
  }

  const std::vector<Item>& observations() const { return obs_; }
  const double* value(const Item& item) const { return values_.data() + item.offset; }
  void clear() {
    obs_.clear();
    values_.clear();
  }
  // Room for n observations, so that adding them moves nothing.
  void reserve(std::size_t n) {
    obs_.reserve(n);
    values_.reserve(n * static_cast<std::size_t>(dim_));
  }

 private:
  void add(double u, double v, int ou, int ov, const double* value, double weight);

  int dim_;
  std::vector<Item> obs_;
  std::vector<double> values_;
};

// Fits the coefficients of `spline` (basis and dimension kept) to the data.
KOR_APPROX_API KorResult korap_fit_curve(KorSbQrt1Spline& spline, const KorApCurveData& data,
                                         const KorApFitOptions& options = {}, KorApFitReport* report = nullptr);

// Adds exact constraints that keep the derivatives 0..level of `current` at
// its start (start_level) and end (end_level); -1 keeps nothing.
KOR_APPROX_API void korap_keep_ends(const KorSbQrt1Spline& current, int start_level, int end_level,
                                    KorApCurveData& data);

// Fits the coefficients of `spline` to scattered observations.
KOR_APPROX_API KorResult korap_fit_surface(KorSbQrt2Spline& spline, const KorApSurfaceData& data,
                                           const KorApSurfaceFitOptions& options = {},
                                           KorApFitReport* report = nullptr);

// Fast fit to gridded values: values[(i + j * n_u) * dim + c] is coordinate c
// at (us[i], vs[j]) (u fastest, like the coefficients). The tensor-product
// structure is solved direction by direction (first along v, then along u)
// with banded normal matrices. The fairing here is separable: each direction
// is faired with its own one-dimensional energy of the given order, weighted
// relatively as above; keep_boundary is honoured.
KOR_APPROX_API KorResult korap_fit_surface_grid(KorSbQrt2Spline& spline, std::size_t n_u, const double* us,
                                                std::size_t n_v, const double* vs, const double* values,
                                                const KorApSurfaceFitOptions& options = {},
                                                KorApFitReport* report = nullptr);

// Fairing energies as used by the fits (exact Gauss-Legendre integration).
KOR_APPROX_API double korap_fairing_energy(const KorSbQrt1Spline& spline, int order = 2);
KOR_APPROX_API double korap_fairing_energy(const KorSbQrt2Spline& spline, int order = 2);

// Chord-length parameters of n points (dim values each): params[0] = start,
// params[i] - params[i-1] proportional to |P_i - P_(i-1)|^exponent
// (exponent 1 chord length, 0.5 centripetal), params[n-1] = end. When every
// point coincides the parameters are uniform and a warning is returned.
// Fails for n = 0, a null array, NaN coordinates or start >= end.
KOR_APPROX_API KorResult korap_chord_length_params(std::size_t n, int dim, const double* points, double* params,
                                                   double start = 0.0, double end = 1.0, double exponent = 1.0);
KOR_APPROX_API KorResult korap_chord_length_params(const KorArray<Kor3dPoint>& points, KorArray<double>& params,
                                                   double start = 0.0, double end = 1.0, double exponent = 1.0);
