// KorGtSmoothingOperator: fairs one surface or one curve on its own basis.
//
// Method (smoothing algorithm 4, the only one this kernel provides): the
// coefficients c minimise
//     sum_k w_k |F(t_k) - P_k|^2  +  lambda E(F)
// where P_k are dense samples of the original (Gauss-Legendre nodes, degree +
// 2 per span and direction, weighted by their quadrature weights), E the
// fairing energy chosen by the quality measure (0 bending: second
// derivatives; 1 change of bending: third derivatives; 2 both, each scaled to
// unit trace), and lambda = smoothing factor * trace(data) / trace(energy),
// the relative weight of the fitting library: independent of the scale and
// the parametrisation. For surfaces the energy is the tensor-product one,
// sum_i C(k, i) |d^k F / du^i dv^(k-i)|^2; smoothing direction 1 keeps only
// the pure u term (fairs along u), 2 only the pure v term, 0 all of them
// (the pure u / v terms weighted by the constructor's u / v weights, mixed
// terms by their geometric mean).
// Result = original + blend factor * (faired - original), coefficient by
// coefficient (blend 0 or smoothing 0: the original itself).
//
// Boundary conditions: per natural boundary direction of a surface (1
// v-min, 2 u-max, 3 v-max, 4 u-min) or curve end (1 start, 2 end), the
// transition quality keeps coefficient rows: DC none (the side moves freely),
// C0 the boundary row (the boundary stays), G1/C1 also the next row (cross
// tangents stay), G2/C2 three rows, G3/C3 and above four rows. A curve
// without available derivatives (set_derivative_available(false)) keeps only
// C0 at its ends.
//
// Parametrisation methods: 0 keeps the sample parameters (the fit above);
// 1 adds a pass in which every sample moves to the parameter of its closest
// point on the first result before the fit is repeated (the samples then
// pull the result along the surface less). set_parameter_fit(true) asks for
// that pass too. An empty list means method 0.
//
// Geometry: polynomial control-point surfaces and curves on their own basis;
// a plane and a line are first written exactly as a degree-1 spline. Other
// kinds and rational geometry fail.
//
// Deviation: the largest parameter-matched distance |R(uv) - S(uv)| between
// the result and the original, on a grid of 4 (degree + 1) steps per span
// and direction, refined by a pattern search from the largest sample; it
// bounds the distance of the result from the original from above.
// get_deviation gives the point on the original and the one on the result.
//
// Failures (perform_operation failed, no result): no or unsupported
// geometry, both or neither of surface and curve, non-finite or negative
// smoothing factor, non-finite blend factor, direction outside 0..2, quality
// measure outside 0..2, a parametrisation method other than 0 and 1, another
// algorithm than 4, boundary conditions on a periodic direction, a singular
// fit, a result that folds, collapses or leaves the model space (checked as
// KorGtResultCheck does).
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorCg.h"
#include "KorGtOperator.h"
#include "KorOperatorsExport.h"

class KorCgCurve;
class KorCgSurface;

class KOR_OPERATORS_API KorGtSmoothingOperator : public KorGtOperator {
 public:
  // The fairing fit.
  static constexpr int kFairingAlgorithm = 4;

  // Surface or curve (one of them; neither may be set later), algorithm,
  // smoothing factor, blend factor, weights of the pure u and v terms of a
  // surface's energy, smoothing direction. The operator reads its inputs and
  // never owns them.
  KorGtSmoothingOperator(const KorCgSurface* surface = nullptr, const KorCgCurve* curve = nullptr,
                         int algorithm = kFairingAlgorithm, double smoothing_factor = 0.5, double blend_factor = 1.0,
                         double weight_u = 1.0, double weight_v = 1.0, int direction = 0);
  ~KorGtSmoothingOperator() override;
  KorGtSmoothingOperator(const KorGtSmoothingOperator&) = delete;
  KorGtSmoothingOperator& operator=(const KorGtSmoothingOperator&) = delete;

  void set_surface(const KorCgSurface* surface) { surface_ = surface; }
  void set_curve(const KorCgCurve* curve) { curve_ = curve; }
  // Natural boundary direction 1..4 of a surface or end 1..2 of a curve; the
  // condition applies to whichever entity is smoothed. Fails (nothing
  // stored) for an index outside 1..4 or a quality outside DC..C_inf.
  KorResult set_boundary_condition(int index, int quality);
  int get_boundary_condition(int index) const;
  void set_derivative_available(bool available) { derivatives_ = available; }
  void set_parameter_fit(bool fit) { parameter_fit_ = fit; }
  void set_smoothing_factor(double factor) { factor_ = factor; }
  void set_blend_factor(double blend) { blend_ = blend; }
  void set_smoothing_direction(int direction) { direction_ = direction; }
  void set_quality_criterion(int measure) { measure_ = measure; }
  void set_parametrization_methods(const KorArray<int>& methods);
  void set_smoothing_algorithm(int algorithm) { algorithm_ = algorithm; }

  double get_smoothing_factor() const { return factor_; }
  double get_blend_factor() const { return blend_; }
  int get_smoothing_direction() const { return direction_; }
  int get_quality_criterion() const { return measure_; }
  int get_smoothing_algorithm() const { return algorithm_; }
  const std::vector<int>& get_parametrization_methods() const { return methods_; }

  void clear() override;
  KorResult perform_operation() override;

  // The largest deviation, the original's point and the result's point
  // there; fails before a successful perform_operation.
  KorResult get_deviation(Kor3dPoint& point, Kor3dPoint& position, double& deviation) const;
  // Copies of the result, owned by the caller; fail (null) without one.
  KorResult get_result_surface(KorCgSurface*& surface) const;
  KorResult get_result_curve(KorCgCurve*& curve) const;

 private:
  // The options' per-direction smoothing factors stay hidden: smoothing takes one factor.
  using KorGtOperator::get_smoothing_factor;
  using KorGtOperator::set_smoothing_factor;

  KorResult validate() const;
  KorResult smooth_surface();
  KorResult smooth_curve();
  void reset_result();

  const KorCgSurface* surface_ = nullptr;
  const KorCgCurve* curve_ = nullptr;
  int algorithm_;
  double factor_;
  double blend_;
  double weight_u_;
  double weight_v_;
  int direction_;
  int measure_ = 0;
  std::vector<int> methods_;
  int conditions_[4] = {KorCg::DC, KorCg::DC, KorCg::DC, KorCg::DC};
  bool derivatives_ = true;
  bool parameter_fit_ = false;

  KorCgSurface* result_surface_ = nullptr;  // owned
  KorCgCurve* result_curve_ = nullptr;      // owned
  bool has_result_ = false;
  double deviation_ = 0.0;
  Kor3dPoint point_;
  Kor3dPoint position_;
};
