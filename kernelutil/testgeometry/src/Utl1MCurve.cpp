// Analytic test curves: the curve base, the circular arc, the spline wrapper
// and the C1 cubic approximation of a circular arc.
#include "Utl1MCurve.h"

#include <algorithm>
#include <cmath>

#include "KorAssert.h"
#include "KorSb.h"
#include "UtlMdVecop.h"

namespace {
// Each soft assertion in this file passes one of these two names with a fixed position;
// approx_circle_C1 reports under the circle's name.
constexpr const char* kCircleSource = "kernelutil/testgeometry/utl1mcircle";
constexpr const char* kSplineSource = "kernelutil/testgeometry/utl1msplfunction";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCircleValueDim = 97;
constexpr int kAtCircleDerivativeDim = 131;
constexpr int kAtCircleBendIndex = 188;
constexpr int kAtApproxPieces = 251;
constexpr int kAtSplineOutsideRange = 142;
constexpr int kAtSplineValueNull = 111;
constexpr int kAtSplineDerivativeNull = 161;

constexpr double kCurveTwoPi = 6.283185307179586;

// Opening line, own-line indentation and parent block of the debug dumps.
void debug_open(KorJournal& journal, const char* name, int indent) {
  journal << kor_blankstring(indent) << name << " begin {\n\n";
}
void debug_parent(KorJournal& journal, const char* name, int indent) {
  journal << "\n" << kor_blankstring(indent + Kor_DebugIndentStep()) << "Parent class of this " << name << ":\n";
}
void debug_close(KorJournal& journal, const char* name, int indent) {
  journal << "\n" << kor_blankstring(indent) << name << " end   }\n";
}
}  // namespace

// --- Utl1MCurve ---------------------------------------------------------------

Utl1MCurve::Utl1MCurve(int dim) : map_(dim) {}

// Members are copied by hand after the base class part, so a data member added to the class must
// be added here too, or assignment leaves the target with its old value.
Utl1MCurve& Utl1MCurve::operator=(const Utl1MCurve& other) {
  if (this == &other) return *this;
  KorAp1MFunction::operator=(other);
  dig_ = other.dig_;
  deriv_on_ = other.deriv_on_;
  adjust_ = other.adjust_;
  map_ = other.map_;
  return *this;
}

// Handing the curve its own list back changes nothing. While is_digitized() holds, the
// native_value functions below accept only parameters that korap_contain finds in this list.
void Utl1MCurve::digitize(const KorArray<double>& params) {
  if (&params == &dig_) return;
  dig_ = params;
}

// Each debug function prints its own data and then calls its parent's one indentation step deeper,
// so the dump nests like the inheritance.
void Utl1MCurve::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int step = Kor_DebugIndentStep();
  debug_open(journal, "Utl1MCurve", indent);
  journal << kor_blankstring(indent + step) << "Embedded affine map / rigid motion:\n\n";
  map_.debug(journal, level, indent + step);
  debug_parent(journal, "Utl1MCurve", indent);
  KorAp1MFunction::debug(journal, level, indent + step);
  debug_close(journal, "Utl1MCurve", indent);
}

// --- Utl1MCircle --------------------------------------------------------------

Utl1MCircle::Utl1MCircle(int dim, double r, double alpha, double t_start, double t_end)
    : Utl1MCurve(dim), t_start_(t_start), t_end_(t_end), r_(r), alpha_(alpha) {}

// The arc has no inner bends, just the two ends of its range.
double Utl1MCircle::bend_param(std::uint64_t index) const {
  if (index == 0) return t_start_;
  if (index == 1) return t_end_;
  qrt_soft_assertion(kCircleSource, kAtCircleBendIndex);
  return 1e20;
}

// Compares the signed aperture with one positive full turn, within 1e-14; an aperture of pi is
// open.
bool Utl1MCircle::is_periodic() const {
  return std::fabs(alpha_ - kCurveTwoPi) < md_epsilon();
}

bool Utl1MCircle::derivative_available(double, KorEvalLimit, int order) const {
  if (order > 1) return false;
  return deriv_on();
}

// Maps t linearly to an angle between 0 and alpha, places the point on a circle around the origin
// in the first two coordinates, then applies the embedded map. With r = 3, alpha = pi and range
// [0, 2], t = 1 gives phi = pi / 2 and (0, 3, 0, ...) before the map. A false return leaves out
// untouched.
bool Utl1MCircle::native_value(double t, double* out) const {
  const int n = dim();
  if (n < 2) qrt_soft_assertion(kCircleSource, kAtCircleValueDim);
  // The negated form also rejects a NaN parameter.
  if (!(t_start_ <= t && t <= t_end_)) return false;
  if (is_digitized() && !korap_contain(dig_param(), t)) return false;
  // A range of length 0 holds the start point only.
  const double phi = t_end_ > t_start_ ? (t - t_start_) / (t_end_ - t_start_) * alpha_ : 0.0;
  // A curve of fewer than two dimensions writes only the coordinates it has.
  const double xy[2] = {r_ * std::cos(phi), r_ * std::sin(phi)};
  for (int i = 0; i < n; ++i) out[i] = i < 2 ? xy[i] : 0.0;
  transform_point(out);
  return true;
}

bool Utl1MCircle::native_derivative(double t, KorEvalLimit limit, int order, double* out) const {
  const int n = dim();
  if (n < 2) qrt_soft_assertion(kCircleSource, kAtCircleDerivativeDim);
  if (!derivative_available(t, limit, order)) return false;
  // No derivative over a range of length 0 (or an empty one).
  if (!(t_end_ > t_start_)) return false;
  const double phi = (t - t_start_) / (t_end_ - t_start_) * alpha_;
  // Chain rule factor d phi / d t: with alpha = pi over [0, 2] it is pi / 2, so the tangent has
  // length r * pi / 2 before the map.
  const double k = alpha_ / (t_end_ - t_start_);
  const double xy[2] = {-r_ * std::sin(phi) * k, r_ * std::cos(phi) * k};
  for (int i = 0; i < n; ++i) out[i] = i < 2 ? xy[i] : 0.0;
  // A tangent is a direction, so it must not pick up the map's translation as the point in
  // native_value does.
  transform_vector(out);
  // With the switch on, the delivered derivative is ten times the true one; values are not
  // affected.
  if (adjust_derivatives()) {
    for (int i = 0; i < n; ++i) out[i] *= 10;
  }
  return true;
}

void Utl1MCircle::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int step = Kor_DebugIndentStep();
  const KorString inner = kor_blankstring(indent + step);
  debug_open(journal, "Utl1MCircle", indent);
  journal << inner << "Radius: " << r_ << "\n";
  journal << inner << "Angle of aperture: ";
  if (is_periodic()) {
    journal << "2 PI (full circle).\n";
  } else {
    journal << alpha_ << " .\n";
  }
  debug_parent(journal, "Utl1MCircle", indent);
  Utl1MCurve::debug(journal, level, indent + step);
  debug_close(journal, "Utl1MCircle", indent);
}

// --- Utl1MSplFunction ---------------------------------------------------------

Utl1MSplFunction::Utl1MSplFunction(const KorSbQrt1Spline* s) : Utl1MCurve(s ? s->dim() : 0), spline_(s) {}

// At least 2, because the two ends of the range count as bends even when the spline has no inner
// discontinuity; bend_param uses this count to recognise the last index.
std::uint64_t Utl1MSplFunction::n_bend() const {
  if (!spline_) return 2;
  return std::max<std::uint64_t>(korsb_n_discont(spline_->qrt_bspline(), 1), 2);
}

double Utl1MSplFunction::bend_param(std::uint64_t index) const {
  if (!spline_) return 0.0;
  if (index == 0) return spline_->start_param();
  if (index + 1 == n_bend()) return spline_->end_param();
  return korsb_discont_param(spline_->qrt_bspline(), static_cast<std::size_t>(index), 1);
}

bool Utl1MSplFunction::is_periodic() const {
  return spline_ && spline_->bp_mult(0) < spline_->degree();
}

// Degree minus boundary multiplicity is the order of continuity across the seam: a cubic with
// multiplicity 2 gives 1, a clamped one with 4 gives -1, the same answer as for no spline.
int Utl1MSplFunction::bnd_transition_quality() const {
  if (!spline_) return -1;
  return spline_->degree() - spline_->bp_mult(0);
}

// A parameter outside the range is reported but does not change the answer, which rests on the
// order and the switch alone.
bool Utl1MSplFunction::derivative_available(double t, KorEvalLimit, int order) const {
  if (!(start_param() <= t && t <= end_param())) qrt_soft_assertion(kSplineSource, kAtSplineOutsideRange);
  return order == 1 && deriv_on();
}

bool Utl1MSplFunction::native_value(double t, double* out) const {
  if (!spline_) {
    qrt_soft_assertion(kSplineSource, kAtSplineValueNull);
    return false;
  }
  if (!(start_param() <= t && t <= end_param())) return false;
  if (is_digitized() && !korap_contain(dig_param(), t)) return false;
  spline_->evaluate(t, 0, out, 1, false);
  transform_point(out);
  return true;
}

// The limit goes on to evaluate, since the derivatives from the left and the right may differ at a
// breakpoint.
bool Utl1MSplFunction::native_derivative(double t, KorEvalLimit limit, int order, double* out) const {
  if (!spline_) {
    qrt_soft_assertion(kSplineSource, kAtSplineDerivativeNull);
    return false;
  }
  if (!derivative_available(t, limit, order)) return false;
  spline_->evaluate(t, 1, out, limit, false);
  transform_vector(out);
  if (adjust_derivatives()) {
    for (int i = 0; i < dim(); ++i) out[i] *= 10;
  }
  return true;
}

void Utl1MSplFunction::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int step = Kor_DebugIndentStep();
  debug_open(journal, "Utl1MSplFunction", indent);
  journal << kor_blankstring(indent + step) << "Embedded KorSbQrt1Spline:\n";
  if (spline_) spline_->debug(journal, level, indent + step);
  debug_parent(journal, "Utl1MSplFunction", indent);
  Utl1MCurve::debug(journal, level, indent + step);
  debug_close(journal, "Utl1MSplFunction", indent);
}

// --- approx_circle_C1 ---------------------------------------------------------

void approx_circle_C1(int dim, double r, double alpha, double t_start, double t_end, int n, KorSbQrt1Spline& out) {
  // Returns before out is touched; n is a divisor further down.
  if (n < 1) {
    qrt_soft_assertion(kCircleSource, kAtApproxPieces);
    return;
  }
  const std::size_t count = static_cast<std::size_t>(n) + 1;
  KorArray<double> bps(count, 0.0);
  // Multiplicity 3 inside and 4 at the ends make each piece a cubic Bezier segment that shares its
  // end points with its neighbours. The basis then has 3n + 1 coefficients: for n = 4 the
  // multiplicities sum to 4 + 3 * 3 + 4 = 17, less the order 4 gives 13.
  KorArray<int> mults(count, 3);
  bps[0] = t_start;
  for (int i = 1; i < n; ++i) {
    const double s = static_cast<double>(i) / n;
    bps[static_cast<std::size_t>(i)] = (1 - s) * t_start + s * t_end;
  }
  // Set directly, so the last breakpoint is exactly t_end without the rounding of the blend.
  bps[count - 1] = t_end;
  mults[0] = 4;
  mults[count - 1] = 4;
  const KorSbQrtBSpline basis(3, bps, mults);
  out = KorSbQrt1Spline(basis, dim);

  const double theta = alpha / n;
  // Length of the tangent arms of one piece, 4/3 r tan(theta / 4). For r = 1 and a quarter circle
  // h is about 0.5523, and the control points are (1, 0), (1, 0.5523), (0.5523, 1) and (0, 1).
  const double h = std::tan(theta * 0.25) * (r * 4 / 3);
  const double c[4][2] = {{r, 0.0},
                          {r, h},
                          {r * std::cos(theta) + h * std::sin(theta), r * std::sin(theta) - h * std::cos(theta)},
                          {r * std::cos(theta), r * std::sin(theta)}};
  out.coeff(0, 0) = c[0][0];
  for (int j = 1; j <= 3; ++j) {
    out.coeff(static_cast<std::size_t>(j), 0) = c[j][0];
    out.coeff(static_cast<std::size_t>(j), 1) = c[j][1];
  }
  // The other pieces are the first one rotated by i * theta. Their point j = 0 is the last point
  // of the piece before and is already stored, so j starts at 1. For four quarter pieces with r =
  // 1, i = 1 and j = 3 write (-1, 0) to coefficient 6.
  for (int i = 1; i < n; ++i) {
    const double co = std::cos(i * theta);
    const double si = std::sin(i * theta);
    for (int j = 1; j <= 3; ++j) {
      const std::size_t index = static_cast<std::size_t>(3 * i + j);
      out.coeff(index, 0) = c[j][0] * co - c[j][1] * si;
      out.coeff(index, 1) = c[j][0] * si + c[j][1] * co;
    }
  }
  // Equal arms and equal parameter steps make the pieces meet with equal derivatives, so a cubic
  // can go down to multiplicity 2 (C1) here. This must follow the loops above, whose index 3 * i +
  // j assumes multiplicity 3.
  for (int i = 1; i < n; ++i) out.reduce_mult(static_cast<std::size_t>(i), 2);
  // A full circle also joins smoothly at its seam; boundary multiplicity 2 is below the degree 3,
  // which is what Utl1MSplFunction::is_periodic tests.
  if (std::fabs(alpha - kCurveTwoPi) < md_epsilon()) out.reduce_bnd_mult(2);
}
