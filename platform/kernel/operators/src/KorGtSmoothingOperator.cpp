// The smoothing operator: faired least squares on the geometry's own basis
// (see KorGtSmoothingOperator.h).
#include "KorGtSmoothingOperator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGtFairing.h"
#include "KorGtOwnBasis.h"
#include "KorGtResultCheck.h"

namespace {
using namespace korgt_fair;
using korgt_basis::curve_spline;
using korgt_basis::keep_level;
using korgt_basis::surface_spline;

// Fairs one spline surface or curve while keeping its basis, then moves the coefficients between
// original and faired values by the blend factor. A run drops the old result, checks the settings,
// fits against samples of the original and, on request, fits again after moving the sample
// parameters to the closest points. The outcome is checked, its deviation from the original is
// measured, and the result is stored as an owned object that the getters clone. Since original and
// result share one basis, their coefficients can be blended one by one.
void blend_coefficients(const std::vector<double>& original, double blend, double* faired) {
  for (std::size_t i = 0; i < original.size(); ++i) faired[i] = original[i] + blend * (faired[i] - original[i]);
}

// Moves every sample to the parameter of its closest point on `result`
// (Newton steps on |R(u, v) - P|^2 from the sample's own parameter, kept in
// the range).
void move_to_closest(const KorSbQrt2Spline& result, SurfaceSamples& samples) {
  const double u0 = result.start_param_u(), u1 = result.end_param_u();
  const double v0 = result.start_param_v(), v1 = result.end_param_v();
  // Six vectors of three: the point at 0, the first derivatives in u and v at 3 and 6, then uu, uv
  // and vv at 9, 12 and 15.
  double d[18];
  for (std::size_t s = 0; s < samples.u.size(); ++s) {
    double u = samples.u[s], v = samples.v[s];
    const double* P = samples.values.data() + 3 * s;
    for (int it = 0; it < 8; ++it) {
      result.evaluate_derivs(u, v, 2, d);
      double r[3], gu = 0, gv = 0, huu = 0, huv = 0, hvv = 0;
      for (int k = 0; k < 3; ++k) r[k] = d[k] - P[k];
      for (int k = 0; k < 3; ++k) {
        gu += d[3 + k] * r[k];
        gv += d[6 + k] * r[k];
        // The second derivative times the residual makes this the full Newton matrix, not just the
        // Gauss-Newton part.
        huu += d[3 + k] * d[3 + k] + d[9 + k] * r[k];
        huv += d[3 + k] * d[6 + k] + d[12 + k] * r[k];
        hvv += d[6 + k] * d[6 + k] + d[15 + k] * r[k];
      }
      const double det = huu * hvv - huv * huv;
      // Without a positive finite determinant the step could lead away from the minimum, so the
      // sample keeps the parameters reached so far.
      if (!(det > 0.0) || !std::isfinite(det)) break;
      const double su = -(hvv * gu - huv * gv) / det, sv = -(huu * gv - huv * gu) / det;
      u = std::clamp(u + su, u0, u1);
      v = std::clamp(v + sv, v0, v1);
      // Tests the step before clamping, relative to the range. A sample pressed against a border
      // therefore goes on until the eight rounds are used up.
      if (std::fabs(su) < 1e-14 * (1.0 + std::fabs(u1 - u0)) && std::fabs(sv) < 1e-14 * (1.0 + std::fabs(v1 - v0)))
        break;
    }
    samples.u[s] = u;
    samples.v[s] = v;
  }
}

// The same search in one parameter, with point, first and second derivative at 0, 3 and 6 of the
// buffer.
void move_to_closest(const KorSbQrt1Spline& result, CurveSamples& samples) {
  const double t0 = result.start_param(), t1 = result.end_param();
  double d[9];
  for (std::size_t s = 0; s < samples.t.size(); ++s) {
    double t = samples.t[s];
    const double* P = samples.values.data() + 3 * s;
    for (int it = 0; it < 8; ++it) {
      result.evaluate(t, 2, d, KorEvalFromRight, true);
      double g = 0, h = 0;
      for (int k = 0; k < 3; ++k) {
        const double r = d[k] - P[k];
        g += d[3 + k] * r;
        h += d[3 + k] * d[3 + k] + d[6 + k] * r;
      }
      // Where the second derivative is not positive, a Newton step would head for a maximum, so
      // the search stops at the present parameter.
      if (!(h > 0.0) || !std::isfinite(h)) break;
      const double step = -g / h;
      t = std::clamp(t + step, t0, t1);
      if (std::fabs(step) < 1e-14 * (1.0 + std::fabs(t1 - t0))) break;
    }
    samples.t[s] = t;
  }
}

// The soundness check of the result against the original on the grid
// us x vs (both on one pair of bases: the grid evaluator serves both).
KorGtResultCheckReport check_result(const KorSbQrt2Spline& result, const KorSbQrt2Spline& original,
                                    const std::vector<double>& us, const std::vector<double>& vs) {
  const KorSbGridBasis gu(result.qrt_bspline_u(), us.data(), us.size(), 1);
  const KorSbGridBasis gv(result.qrt_bspline_v(), vs.data(), vs.size(), 1);
  KorGtResultCheck check;
  if (result.dim() == 3 && original.dim() == 3) {
    // Strips of rows through buffers of a few kilobytes, in the grid's own
    // order (the report names the first defective sample).
    const std::size_t strip = std::max<std::size_t>(1, 256 / std::max<std::size_t>(us.size(), 1));
    // Strips hold about 256 samples: 50 columns give 5 rows, and more than 128 columns give a
    // single row. The buffer holds five such blocks: points, two derivatives of the result and two
    // of the original.
    const std::size_t n = strip * us.size() * 3;
    std::vector<double> buffer(5 * n);
    double *p = buffer.data(), *ru = p + n, *rv = ru + n, *su = rv + n, *sv = su + n;
    bool ok = true;
    for (std::size_t j0 = 0; ok && j0 < vs.size(); j0 += strip) {
      const std::size_t j1 = std::min(vs.size(), j0 + strip);
      // The chain stops at the first failed evaluation, so a partly filled strip is not added to
      // the check.
      ok = result.evaluate_grid_rows(gu, gv, j0, j1, p).ok() &&
           result.evaluate_grid_rows(gu, gv, j0, j1, ru, 1, 0).ok() &&
           result.evaluate_grid_rows(gu, gv, j0, j1, rv, 0, 1).ok() &&
           original.evaluate_grid_rows(gu, gv, j0, j1, su, 1, 0).ok() &&
           original.evaluate_grid_rows(gu, gv, j0, j1, sv, 0, 1).ok();
      if (ok) check.add_grid(us.data(), us.size(), vs.data() + j0, j1 - j0, p, ru, rv, su, sv);
    }
    if (ok) return check.report();
    // Forgets the strips already added; the pointwise pass below starts over and would count them
    // twice.
    check.reset();
  }
  // Point by point (not expected: the fit keeps the bases).
  for (double v : vs)
    for (double u : us) {
      // Filled with NaN so that values an evaluation leaves unwritten cannot pass for real ones.
      double r[9] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN}, o[9] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
      result.evaluate_derivs(u, v, 1, r);
      original.evaluate_derivs(u, v, 1, o);
      check.add_frame(KorUVPar(u, v), r, r + 3, r + 6, o + 3, o + 6);
    }
  return check.report();
}

// Measure 0 penalises second derivatives, 1 third derivatives and 2 both. Direction 1 drops the v
// weight, 2 drops the u weight, and 0 keeps both.
Energy make_energy(int measure, int direction, double wu, double wv) {
  Energy e;
  e.orders = measure == 0 ? std::vector<int>{2} : (measure == 1 ? std::vector<int>{3} : std::vector<int>{2, 3});
  e.weight_u = direction == 2 ? 0.0 : wu;
  e.weight_v = direction == 1 ? 0.0 : wv;
  return e;
}
}  // namespace

// Stores the settings unchecked; validate() tests them when the operation runs. The surface and
// curve are not owned and must outlive the run.
KorGtSmoothingOperator::KorGtSmoothingOperator(const KorCgSurface* surface, const KorCgCurve* curve, int algorithm,
                                               double smoothing_factor, double blend_factor, double weight_u,
                                               double weight_v, int direction)
    : surface_(surface),
      curve_(curve),
      algorithm_(algorithm),
      factor_(smoothing_factor),
      blend_(blend_factor),
      weight_u_(weight_u),
      weight_v_(weight_v),
      direction_(direction) {}

KorGtSmoothingOperator::~KorGtSmoothingOperator() {
  reset_result();
}

// Boundaries count from 1 but are stored from 0. A rejected index or quality leaves the stored
// conditions as they were.
KorResult KorGtSmoothingOperator::set_boundary_condition(int index, int quality) {
  if (index < 1 || index > 4) return KorResult::failure("smoothing: boundary index outside 1..4");
  if (quality < KorCg::DC || quality > KorCg::C_inf) return KorResult::failure("smoothing: unknown transition quality");
  conditions_[index - 1] = quality;
  return KorResult::success();
}

// An index outside 1 to 4 is answered with DC, the same value clear() sets, rather than an error.
int KorGtSmoothingOperator::get_boundary_condition(int index) const {
  return index >= 1 && index <= 4 ? conditions_[index - 1] : KorCg::DC;
}

void KorGtSmoothingOperator::set_parametrization_methods(const KorArray<int>& methods) {
  methods_.clear();
  for (std::size_t i = 0; i < methods.size(); ++i) methods_.push_back(methods[i]);
}

// Frees the owned results and nulls them, so it can be called repeatedly: before each run, after a
// failed one, from clear() and from the destructor.
void KorGtSmoothingOperator::reset_result() {
  delete result_surface_;
  delete result_curve_;
  result_surface_ = nullptr;
  result_curve_ = nullptr;
  has_result_ = false;
  deviation_ = 0.0;
  point_ = Kor3dPoint();
  position_ = Kor3dPoint();
}

// Forgets the input and the boundary conditions; factors, weights, direction and methods stay for
// the next use.
void KorGtSmoothingOperator::clear() {
  reset_result();
  surface_ = nullptr;
  curve_ = nullptr;
  for (int& c : conditions_) c = KorCg::DC;
}

// The first test catches both wrong cases at once: with two inputs or with none, the comparisons
// are equal. The blend factor only has to be finite, so values below 0 or above 1 pass and
// extrapolate.
KorResult KorGtSmoothingOperator::validate() const {
  if ((surface_ != nullptr) == (curve_ != nullptr))
    return KorResult::failure("smoothing: give exactly one surface or one curve");
  if (algorithm_ != kFairingAlgorithm) return KorResult::failure("smoothing: smoothing algorithm not provided");
  if (!std::isfinite(factor_) || factor_ < 0.0) return KorResult::failure("smoothing: invalid smoothing factor");
  if (!std::isfinite(blend_)) return KorResult::failure("smoothing: invalid blend factor");
  if (!std::isfinite(weight_u_) || !std::isfinite(weight_v_) || weight_u_ < 0.0 || weight_v_ < 0.0)
    return KorResult::failure("smoothing: invalid direction weights");
  if (direction_ < 0 || direction_ > 2) return KorResult::failure("smoothing: smoothing direction outside 0..2");
  if (measure_ < 0 || measure_ > 2) return KorResult::failure("smoothing: quality measure outside 0..2");
  for (int m : methods_)
    if (m != 0 && m != 1) return KorResult::failure("smoothing: parametrization method outside 0..1");
  return KorResult::success();
}

// The old result goes before validation, so after a rejected run the getters report no result
// instead of an outdated one.
KorResult KorGtSmoothingOperator::perform_operation() {
  reset_result();
  KorResult r = validate();
  if (r.failed()) return r;
  r = surface_ ? smooth_surface() : smooth_curve();
  if (r.failed()) reset_result();
  return r;
}

KorResult KorGtSmoothingOperator::smooth_surface() {
  KorSbQrt2Spline original;
  KorResult r = surface_spline(surface_, "smoothing", original);
  if (r.failed()) return r;
  KorSbQrt2Spline result = original;
  // With a zero factor or zero blend the result would equal the original, so fairing and checking
  // are skipped and a copy is delivered.
  const bool changes = factor_ > 0.0 && blend_ != 0.0;
  if (changes) {
    Keep keep;
    // Natural boundary directions 1 v-min, 2 u-max, 3 v-max, 4 u-min.
    keep.level[2] = keep_level(conditions_[0]);
    // The levels are ordered u-min, u-max, v-min, v-max, unlike the boundary numbers: boundary 2,
    // u-max, is conditions_[1] and goes to level[1], but boundary 4, u-min, goes to level[0].
    keep.level[1] = keep_level(conditions_[1]);
    keep.level[3] = keep_level(conditions_[2]);
    keep.level[0] = keep_level(conditions_[3]);
    const Energy energy = make_energy(measure_, direction_, weight_u_, weight_v_);
    r = fair_surface_self(result, energy, factor_, keep);
    if (r.failed()) return r;
    // Either the flag or a single method of value 1 in the list asks for the second fit.
    const bool closest = parameter_fit_ || std::find(methods_.begin(), methods_.end(), 1) != methods_.end();
    if (closest) {
      SurfaceSamples samples;
      self_samples(original, samples);
      // The first faired surface serves only to find better parameters. The second fit starts from
      // the original again, so the fairing is not applied twice.
      move_to_closest(result, samples);
      result = original;
      r = fair_surface(result, samples, energy, factor_, keep);
      if (r.failed()) return r;
    }
    // A blend of 0.5 turns an original 2 and a faired 4 into 3; a blend of 1 keeps the faired
    // value.
    blend_coefficients(original.coeffs(), blend_, result.coeff_data());
  }

  auto* spline = new KorSbQrt2Spline(result);
  auto surface = std::make_unique<KorCgSplineSurface>();
  r = surface->set_spl2_map(spline);
  if (r.failed()) return r;

  const KorSbQrtBSpline& bu = result.qrt_bspline_u();
  const KorSbQrtBSpline& bv = result.qrt_bspline_v();
  // The sampling grows with degree and segments: degree 3 with 5 segments gives 4 * 4 * 5 = 80
  // steps. At least one segment is counted, so the number is never zero.
  const int steps_u = 4 * (bu.degree() + 1) * static_cast<int>(std::max<std::size_t>(bu.n_segments(), 1));
  const int steps_v = 4 * (bv.degree() + 1) * static_cast<int>(std::max<std::size_t>(bv.n_segments(), 1));
  const double u0 = bu.start_param(), u1 = bu.end_param(), v0 = bv.start_param(), v1 = bv.end_param();
  if (changes) {
    // The result keeps the original's orientation and stays in the model space.
    std::vector<double> us(std::min(steps_u, 200) + 1), vs(std::min(steps_v, 200) + 1);
    // The check grid is capped at 201 values per direction, while the deviation below uses the
    // full step counts.
    for (std::size_t i = 0; i < us.size(); ++i) us[i] = u0 + (u1 - u0) * i / (us.size() - 1);
    for (std::size_t j = 0; j < vs.size(); ++j) vs[j] = v0 + (v1 - v0) * j / (vs.size() - 1);
    const KorGtResultCheckReport check = check_result(result, original, us, vs);
    // An unsound surface is not stored: the report's own result is returned and the unique_ptr
    // frees the surface.
    if (!check.sound()) return check.result("smoothing");
  }
  double u, v, pa[3], pb[3];
  deviation_ = spline_deviation(original, result, u0, u1, v0, v1, steps_u, steps_v, u, v, pa, pb);
  point_ = Kor3dPoint(pa[0], pa[1], pa[2]);
  position_ = Kor3dPoint(pb[0], pb[1], pb[2]);
  // Ownership passes to the member only after the last step that can fail.
  result_surface_ = surface.release();
  has_result_ = true;
  return KorResult::success();
}

// Follows the surface path with one parameter. Only boundary conditions 1 and 2 count here, for
// the two ends of the curve.
KorResult KorGtSmoothingOperator::smooth_curve() {
  KorSbQrt1Spline original;
  KorResult r = curve_spline(curve_, "smoothing", original);
  if (r.failed()) return r;
  KorSbQrt1Spline result = original;
  if (factor_ > 0.0 && blend_ != 0.0) {
    Keep keep;
    keep.level[0] = keep_level(conditions_[0]);
    keep.level[1] = keep_level(conditions_[1]);
    // Without derivatives the ends are held at level 0 at most: a level 2 drops to 0, and a
    // negative level stays.
    if (!derivatives_)
      for (int& l : keep.level) l = std::min(l, 0);
    // The direction and the direction weights have no meaning for a curve, so fixed values replace
    // the members.
    const Energy energy = make_energy(measure_, 0, 1.0, 1.0);
    CurveSamples samples;
    self_samples(original, samples);
    r = fair_curve(result, samples, energy, factor_, keep);
    if (r.failed()) return r;
    const bool closest = parameter_fit_ || std::find(methods_.begin(), methods_.end(), 1) != methods_.end();
    if (closest) {
      move_to_closest(result, samples);
      result = original;
      r = fair_curve(result, samples, energy, factor_, keep);
      if (r.failed()) return r;
    }
    // Must come before the extent test below, because a blend above 1 can push coefficients beyond
    // both the original and the faired ones.
    blend_coefficients(original.coeffs(), blend_, result.coeff_data());
    for (double c : result.coeffs())
      if (!std::isfinite(c) || std::fabs(c) > Kor3dResObj::model_extent())
        return KorResult::failure("smoothing: the result leaves the model space");
  }
  auto curve = std::make_unique<KorCgSplineCurve>();
  r = curve->set_spl1_map(new KorSbQrt1Spline(result));
  if (r.failed()) return r;
  const KorSbQrtBSpline& b = result.qrt_bspline();
  // Twice as dense as for a surface direction: degree 3 with 5 segments gives 8 * 4 * 5 = 160
  // steps.
  const int steps = 8 * (b.degree() + 1) * static_cast<int>(std::max<std::size_t>(b.n_segments(), 1));
  double t, pa[3], pb[3];
  deviation_ = curve_deviation([&original](double s, double* o) { original.evaluate(s, 0, o); },
                               [&result](double s, double* o) { result.evaluate(s, 0, o); }, b.start_param(),
                               b.end_param(), steps, t, pa, pb);
  point_ = Kor3dPoint(pa[0], pa[1], pa[2]);
  position_ = Kor3dPoint(pb[0], pb[1], pb[2]);
  result_curve_ = curve.release();
  has_result_ = true;
  return KorResult::success();
}

// Without a result the three outputs are left untouched.
KorResult KorGtSmoothingOperator::get_deviation(Kor3dPoint& point, Kor3dPoint& position, double& deviation) const {
  if (!has_result_) return KorResult::failure("smoothing: no result");
  point = point_;
  position = position_;
  deviation = deviation_;
  return KorResult::success();
}

// Hands out a clone that the caller has to delete; the operator keeps its own. On failure the
// output is null.
KorResult KorGtSmoothingOperator::get_result_surface(KorCgSurface*& surface) const {
  surface = result_surface_ ? result_surface_->clone() : nullptr;
  return surface ? KorResult::success() : KorResult::failure("smoothing: no result surface");
}

KorResult KorGtSmoothingOperator::get_result_curve(KorCgCurve*& curve) const {
  curve = result_curve_ ? result_curve_->clone() : nullptr;
  return curve ? KorResult::success() : KorResult::failure("smoothing: no result curve");
}
