// Analytic test surfaces: the surface base, sphere, torus, the surface-spline
// wrapper and the spline-curve family on a surface spline.
#include "Utl2MSurface.h"

#include <algorithm>
#include <cmath>

#include "KorAssert.h"
#include "KorSb.h"
#include "UtlMdVecop.h"

namespace {
constexpr const char* kSurfaceSource = "kernelutil/testgeometry/utl2msurface";
constexpr const char* kSphereSource = "kernelutil/testgeometry/utl2msphere";
constexpr const char* kTorusSource = "kernelutil/testgeometry/utl2mtorus";
constexpr const char* kSurfaceSplineSource = "kernelutil/testgeometry/utl2msplfunction";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSurfaceDim = 36;
constexpr int kAtSphereBendIndex = 171;
constexpr int kAtSphereInvalidPhi = 214;
constexpr int kAtSphereInvalidTheta = 226;
constexpr int kAtSphereEmptyAngle = 243;
constexpr int kAtTorusBendIndex = 122;
constexpr int kAtSplineBendIndex = 88;
constexpr int kAtSurfaceSplineValueNull = 104;
constexpr int kAtSurfaceSplineDerivativeNull = 126;

constexpr double kPi = 3.14159265358979323846;
// The sphere's constructor, restrict_map and is_periodic share this constant; is_periodic compares
// with it exactly, so they must keep using the same value.
constexpr double kSurfaceTwoPi = 2 * kPi;

void surface_debug_open(KorJournal& journal, const char* name, int indent) {
  journal << kor_blankstring(indent) << name << " begin {\n\n";
}
void surface_debug_parent(KorJournal& journal, const char* name, int indent) {
  journal << "\n" << kor_blankstring(indent + Kor_DebugIndentStep()) << "Parent class of this " << name << ":\n";
}
void surface_debug_close(KorJournal& journal, const char* name, int indent) {
  journal << "\n" << kor_blankstring(indent) << name << " end   }\n";
}

// Writes the three coordinates and zeros into the further ones (only as many
// as the surface has).
void write_xyz(int dim, double x, double y, double z, double* out) {
  // Callers apply the embedded map to out in place afterwards, so each of the dim coordinates has
  // to be set here, including the zeros beyond the third.
  const double xyz[3] = {x, y, z};
  for (int i = 0; i < dim; ++i) out[i] = i < 3 ? xyz[i] : 0.0;
}

// Narrows (a_start, a_end, p_start, p_end) to [lo, hi]: every parameter of the
// narrowed range keeps its point.
void narrow(double& a_start, double& a_end, double& p_start, double& p_end, double lo, double hi) {
  if (a_end - a_start <= 0) qrt_soft_assertion(kSphereSource, kAtSphereEmptyAngle);
  // Both fractions are taken from the old angles before these are overwritten. Narrowing angles
  // 0..2 pi with parameters 0..1 to [pi / 2, pi] gives s_lo = 0.25 and s_hi = 0.5, hence the
  // parameters 0.25..0.5.
  const double s_lo = (lo - a_start) / (a_end - a_start);
  const double s_hi = (hi - a_start) / (a_end - a_start);
  // Copies are needed because p_start is replaced before p_end is computed from both old ends.
  const double old_start = p_start;
  const double old_end = p_end;
  a_start = lo;
  a_end = hi;
  p_start = (1 - s_lo) * old_start + s_lo * old_end;
  p_end = (1 - s_hi) * old_start + s_hi * old_end;
}
}  // namespace

// --- Utl2MSurface -------------------------------------------------------------

Utl2MSurface::Utl2MSurface(int dim) : map_(dim) {
  // The report does not stop construction. A Utl2MSplFunction made from a null spline passes
  // dimension 0 and so reports here.
  if (dim < 3) qrt_soft_assertion(kSurfaceSource, kAtSurfaceDim);
}

// Members are copied by hand after the base class part; a data member added to the class has to be
// added here as well.
Utl2MSurface& Utl2MSurface::operator=(const Utl2MSurface& other) {
  if (this == &other) return *this;
  KorAp2MFunction::operator=(other);
  dig_u_ = other.dig_u_;
  dig_v_ = other.dig_v_;
  deriv_u_ = other.deriv_u_;
  deriv_v_ = other.deriv_v_;
  adjust_u_ = other.adjust_u_;
  adjust_v_ = other.adjust_v_;
  map_ = other.map_;
  return *this;
}

// Only the two pure first derivatives can be offered, each with its own switch; mixed and higher
// orders are refused whatever the switches say. Position and side of the limit play no part.
bool Utl2MSurface::derivative_available(KorSurfaceParConst, double, KorEvalLimit, int order_u, int order_v) const {
  if (order_u == 1 && order_v == 0) return deriv_u_;
  if (order_u == 0 && order_v == 1) return deriv_v_;
  return false;
}

void Utl2MSurface::set_derivatives_available(bool u, bool v) {
  deriv_u_ = u;
  deriv_v_ = v;
}

// With a switch on, the sphere and the torus deliver the first derivative in that direction ten
// times its true size; points stay as they are.
void Utl2MSurface::set_adjust_derivatives(bool u, bool v) {
  adjust_u_ = u;
  adjust_v_ = v;
}

// Each direction has its own list, chosen by digpar_ar. Handing a surface its own list back
// changes nothing.
void Utl2MSurface::digitize(KorSurfaceParDir dir, const KorArray<double>& params) {
  KorArray<double>& own = digpar_ar(dir);
  if (&own == &params) return;
  own = params;
}

// Called by the derived classes' debug functions one indentation step deeper than their own text,
// and it calls its own parent in the same way, so the dump nests like the inheritance.
void Utl2MSurface::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int step = Kor_DebugIndentStep();
  surface_debug_open(journal, "Utl2MSurface", indent);
  journal << kor_blankstring(indent + step) << "Embedded affine map / rigid motion:\n\n";
  map_.debug(journal, level, indent + step);
  surface_debug_parent(journal, "Utl2MSurface", indent);
  KorAp2MFunction::debug(journal, level, indent + step);
  surface_debug_close(journal, "Utl2MSurface", indent);
}

// --- Utl2MSphere --------------------------------------------------------------

Utl2MSphere::Utl2MSphere(int dim, double radius)
    : Utl2MSurface(dim),
      phi_start_(0),
      phi_end_(kSurfaceTwoPi),
      theta_start_(-kPi / 2),
      theta_end_(kPi / 2),
      u_start_(0),
      u_end_(kSurfaceTwoPi),
      v_start_(-kPi / 2),
      v_end_(kPi / 2),
      R_(radius) {}

// A parameter range of length 0 stands for its start angle.
double Utl2MSphere::phi(double u) const {
  // Two linear steps: u to a fraction s of the parameter range, then s to the angle range. With u
  // in [10, 20] and angles pi / 2..pi, u = 15 gives s = 0.5 and the angle 3 pi / 4. The blend
  // returns the end angles themselves at s = 0 and s = 1.
  const double s = u_end_ != u_start_ ? (u - u_start_) / (u_end_ - u_start_) : 0.0;
  return (1 - s) * phi_start_ + s * phi_end_;
}

// Angle of elevation above the equator: with the full range, the start of v is the pole at -R on
// the third axis and the end of v the pole at +R.
double Utl2MSphere::theta(double v) const {
  const double s = v_end_ != v_start_ ? (v - v_start_) / (v_end_ - v_start_) : 0.0;
  return (1 - s) * theta_start_ + s * theta_end_;
}

// Changes the parameters only. The angles stay, so the same piece of the sphere is run through at
// another speed. An interval with start > end leaves its direction alone; one of length 0 is
// accepted, and phi() or theta() then returns the start angle.
void Utl2MSphere::set_param_range(KorInterval u, KorInterval v) {
  if (u.start() <= u.end()) {
    u_start_ = u.start();
    u_end_ = u.end();
  }
  if (v.start() <= v.end()) {
    v_start_ = v.start();
    v_end_ = v.end();
  }
}

// Cuts the sphere down to an angle window and adjusts the parameter range so that a kept parameter
// still gives the same point. The two directions are handled independently: a refused phi is
// reported and left alone, and theta is still processed. An interval with start > end means no
// change, while one with equal ends is refused.
void Utl2MSphere::restrict_map(KorInterval phi, KorInterval theta) {
  if (phi.start() <= phi.end()) {
    // The limits are those of the whole sphere, not of the current window, so a later call can
    // widen it again. From angles pi / 2..pi with u in 0.25..0.5, asking for 0..2 pi gives the
    // fractions -1 and 3 in narrow, and u returns to 0..1.
    if (phi.start() >= 0 && phi.end() > phi.start() && phi.end() <= kSurfaceTwoPi) {
      narrow(phi_start_, phi_end_, u_start_, u_end_, phi.start(), phi.end());
    } else {
      qrt_soft_assertion(kSphereSource, kAtSphereInvalidPhi);
    }
  }
  if (theta.start() <= theta.end()) {
    if (theta.start() >= -kPi / 2 && theta.end() > theta.start() && theta.end() <= kPi / 2) {
      narrow(theta_start_, theta_end_, v_start_, v_end_, theta.start(), theta.end());
    } else {
      qrt_soft_assertion(kSphereSource, kAtSphereInvalidTheta);
    }
  }
}

// The unmapped sphere sits at the origin, so its centre is the image of the origin under the
// embedded map. The array is empty for dimension 0, where there is nothing to transform.
KorArray<double> Utl2MSphere::center() const {
  KorArray<double> c = md_origin(dim());
  if (!c.empty()) transform_point(c.data());
  return c;
}

// A sphere has no inner bends, so the ends of the parameter range are the only valid answers;
// another index is reported and gives 1e20.
double Utl2MSphere::bend_param(KorSurfaceParDir dir, std::uint64_t index) const {
  if (index <= 1) {
    if (dir == KorDirU) return index == 0 ? u_start_ : u_end_;
    return index == 0 ? v_start_ : v_end_;
  }
  qrt_soft_assertion(kSphereSource, kAtSphereBendIndex);
  return 1e20;
}

// Exact comparison works for an untouched sphere because the constructor stores these very values.
// A window that leaves out part of the turn is open, and v is never periodic, since it runs from
// pole to pole instead of round.
bool Utl2MSphere::is_periodic(KorSurfaceParDir dir) const {
  return dir == KorDirU && phi_start_ == 0 && phi_end_ == kSurfaceTwoPi;
}

// Polar coordinates around the origin, then the embedded map. With R = 2 and the default ranges, u
// = v = 0 gives (2, 0, 0), and u = pi / 2 with v = 0 gives (0, 2, 0) before the map.
bool Utl2MSphere::native_value(double u, double v, double* out) const {
  const double p = phi(u);
  const double t = theta(v);
  write_xyz(dim(), R_ * std::cos(t) * std::cos(p), R_ * std::cos(t) * std::sin(p), R_ * std::sin(t), out);
  transform_point(out);
  return true;
}

// Differentiates the formula of native_value by hand, so the two must be changed together. An
// unsupported order or a range of length 0 returns false before out is written.
bool Utl2MSphere::native_derivative(double u, double v, KorEvalLimit, KorEvalLimit, int order_u, int order_v,
                                    double* out) const {
  const double p = phi(u);
  const double t = theta(v);
  const int n = dim();
  bool adjust = false;
  if (order_u == 1 && order_v == 0) {
    if (!(u_end_ != u_start_)) return false;  // no derivative over a range of length 0
    // Chain rule factor from parameter to angle: 1 for the default range, 2 pi when the full turn
    // is spread over u in [0, 1].
    const double k = (phi_end_ - phi_start_) / (u_end_ - u_start_);
    // The third coordinate does not depend on u, hence the 0. The vector shrinks with cos(t) and
    // vanishes at the poles, where a whole u line falls onto one point.
    write_xyz(n, -std::sin(p) * R_ * std::cos(t) * k, R_ * std::cos(t) * std::cos(p) * k, 0.0, out);
    adjust = adjust_derivatives(KorDirU);
  } else if (order_u == 0 && order_v == 1) {
    if (!(v_end_ != v_start_)) return false;
    const double k = (theta_end_ - theta_start_) / (v_end_ - v_start_);
    write_xyz(n, -std::cos(p) * R_ * std::sin(t) * k, -R_ * std::sin(t) * std::sin(p) * k, R_ * std::cos(t) * k, out);
    adjust = adjust_derivatives(KorDirV);
  } else {
    return false;
  }
  // Scaling before the map gives the same result as scaling after it, because only the linear part
  // acts on a derivative.
  if (adjust) {
    for (int i = 0; i < n; ++i) out[i] *= 10;
  }
  transform_vector(out);
  return true;
}

// Prints the angle window, not the parameter range that set_param_range chooses.
void Utl2MSphere::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int step = Kor_DebugIndentStep();
  const KorString inner = kor_blankstring(indent + step);
  surface_debug_open(journal, "Utl2MSphere", indent);
  journal << inner << "radius = " << R_ << "\n" << korEndExpr;
  journal << inner << "range (in polar coordinates): " << korEndExpr;
  journal << inner << "phi  : " << phi_start_ << ", " << phi_end_ << korEndExpr;
  journal << inner << "theta: " << theta_start_ << ", " << theta_end_ << korEndExpr;
  surface_debug_parent(journal, "Utl2MSphere", indent);
  Utl2MSurface::debug(journal, level, indent + step);
  surface_debug_close(journal, "Utl2MSphere", indent);
}

// --- Utl2MTorus ---------------------------------------------------------------

Utl2MTorus::Utl2MTorus(int dim, double r, double R)
    : Utl2MSurface(dim), u_start_(0), u_end_(kSurfaceTwoPi), v_start_(0), v_end_(kSurfaceTwoPi), r_(r), R_(R) {}

// Reparametrises only: phi() and theta() spread one full turn over whatever range is set, so the
// torus stays complete. An interval with start > end leaves its direction unchanged.
void Utl2MTorus::set_param_range(KorInterval u, KorInterval v) {
  if (u.start() <= u.end()) {
    u_start_ = u.start();
    u_end_ = u.end();
  }
  if (v.start() <= v.end()) {
    v_start_ = v.start();
    v_end_ = v.end();
  }
}

// A parameter range of length 0 stands for the angle 0.
double Utl2MTorus::phi(double u) const {
  return u_end_ != u_start_ ? (u - u_start_) / (u_end_ - u_start_) * 2 * kPi : 0.0;
}

// Angle around the tube, where 0 is the outermost circle and pi the innermost one.
double Utl2MTorus::theta(double v) const {
  return v_end_ != v_start_ ? (v - v_start_) / (v_end_ - v_start_) * 2 * kPi : 0.0;
}

double Utl2MTorus::bend_param(KorSurfaceParDir dir, std::uint64_t index) const {
  if (index > 1) qrt_soft_assertion(kTorusSource, kAtTorusBendIndex);
  if (dir == KorDirU) return index == 0 ? u_start_ : u_end_;
  return index == 0 ? v_start_ : v_end_;
}

// Tests the range first, in a negated form that also rejects NaN, and leaves out untouched on
// failure.
bool Utl2MTorus::native_value(double u, double v, double* out) const {
  if (!(u_start_ <= u && u <= u_end_) || !(v_start_ <= v && v <= v_end_)) return false;
  const double p = phi(u);
  const double t = theta(v);
  // Distance from the axis of the torus. With r_ = 1 and R_ = 3 it is 4 at theta = 0 and 2 at
  // theta = pi, so u = v = 0 gives the point (4, 0, 0) before the map.
  const double ring = r_ * std::cos(t) + R_;
  write_xyz(dim(), ring * std::cos(p), ring * std::sin(p), r_ * std::sin(t), out);
  transform_point(out);
  return true;
}

// Hand-made derivatives of the formula in native_value; a change to one needs the same change in
// the other. Only the linear part of the map is applied, as a tangent has no position.
bool Utl2MTorus::native_derivative(double u, double v, KorEvalLimit, KorEvalLimit, int order_u, int order_v,
                                   double* out) const {
  const double p = phi(u);
  const double t = theta(v);
  const int n = dim();
  bool adjust = false;
  if (order_u == 1 && order_v == 0) {
    if (!(u_end_ != u_start_)) return false;  // no derivative over a range of length 0
    // A full turn lies over the range, so the factor is 2 pi divided by its length: 1 for the
    // default range, 2 pi for [0, 1].
    const double k = 2 * kPi / (u_end_ - u_start_);
    const double ring = r_ * std::cos(t) + R_;
    write_xyz(n, -std::sin(p) * ring * k, std::cos(p) * ring * k, 0.0, out);
    adjust = adjust_derivatives(KorDirU);
  } else if (order_u == 0 && order_v == 1) {
    if (!(v_end_ != v_start_)) return false;
    const double k = 2 * kPi / (v_end_ - v_start_);
    write_xyz(n, -std::cos(p) * r_ * std::sin(t) * k, -std::sin(p) * r_ * std::sin(t) * k, std::cos(t) * r_ * k, out);
    adjust = adjust_derivatives(KorDirV);
  } else {
    return false;
  }
  if (adjust) {
    for (int i = 0; i < n; ++i) out[i] *= 10;
  }
  transform_vector(out);
  return true;
}

void Utl2MTorus::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int step = Kor_DebugIndentStep();
  const KorString inner = kor_blankstring(indent + step);
  surface_debug_open(journal, "Utl2MTorus", indent);
  journal << inner << "r = " << r_ << "\n" << korEndExpr;
  journal << inner << "R = " << R_ << "\n" << korEndExpr;
  surface_debug_parent(journal, "Utl2MTorus", indent);
  Utl2MSurface::debug(journal, level, indent + step);
  surface_debug_close(journal, "Utl2MTorus", indent);
}

// --- Utl2MSplFunction ---------------------------------------------------------

Utl2MSplFunction::Utl2MSplFunction(const KorSbQrt2Spline* s) : Utl2MSurface(s ? s->dim() : 0), spline_(s) {}

const KorSbQrtBSpline& Utl2MSplFunction::bspline(KorSurfaceParDir dir) const {
  static const KorSbQrtBSpline none;
  if (!spline_) return none;
  return dir == KorDirU ? spline_->qrt_bspline_u() : spline_->qrt_bspline_v();
}

std::uint64_t Utl2MSplFunction::n_bend(KorSurfaceParDir dir) const {
  // The two ends of the range count as bends even when the basis has no inner discontinuity, hence
  // the minimum of 2.
  return std::max<std::uint64_t>(korsb_n_discont(bspline(dir), 1), 2);
}

double Utl2MSplFunction::bend_param(KorSurfaceParDir dir, std::uint64_t index) const {
  if (index >= n_bend(dir)) qrt_soft_assertion(kSurfaceSplineSource, kAtSplineBendIndex);
  return korsb_discont_param(bspline(dir), static_cast<std::size_t>(index), 1);
}

bool Utl2MSplFunction::is_periodic(KorSurfaceParDir dir) const {
  const KorSbQrtBSpline& b = bspline(dir);
  // The breakpoint count is tested first because the empty basis has no multiplicity to read. A
  // boundary multiplicity below the degree marks a closed direction: 2 for a cubic is periodic,
  // the clamped 4 is not.
  return b.n_bp() > 0 && b.bp_mult(0) < b.degree();
}

int Utl2MSplFunction::bnd_transition_quality(KorSurfaceParDir dir) const {
  const KorSbQrtBSpline& b = bspline(dir);
  if (b.n_bp() == 0) return -1;
  // Order of continuity across the seam: a cubic with boundary multiplicity 2 gives 1, a clamped
  // one gives -1, which is also the answer for an empty basis.
  return b.degree() - b.bp_mult(0);
}

bool Utl2MSplFunction::native_value(double u, double v, double* out) const {
  if (!spline_) {
    qrt_soft_assertion(kSurfaceSplineSource, kAtSurfaceSplineValueNull);
    return false;
  }
  spline_->evaluate(u, v, out, 1, 1);
  transform_point(out);
  return true;
}

bool Utl2MSplFunction::native_derivative(double u, double v, KorEvalLimit limit_u, KorEvalLimit limit_v, int order_u,
                                         int order_v, double* out) const {
  if (!spline_) {
    qrt_soft_assertion(kSurfaceSplineSource, kAtSurfaceSplineDerivativeNull);
    return false;
  }
  // Just one first derivative at a time is served. Other orders, (0, 0) among them, return false
  // before the spline is evaluated.
  const bool along_u = order_u == 1 && order_v == 0;
  const bool along_v = order_u == 0 && order_v == 1;
  if (!along_u && !along_v) return false;
  spline_->evaluate(u, v, order_u, order_v, out, limit_u, limit_v);
  transform_vector(out);
  return true;
}

// Without a spline the heading is still printed, followed directly by the parent's part.
void Utl2MSplFunction::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int step = Kor_DebugIndentStep();
  surface_debug_open(journal, "Utl2MSplFunction", indent);
  journal << kor_blankstring(indent + step) << "Embedded KorSbQrt2Spline:\n";
  if (spline_) spline_->debug(journal, level, indent + step);
  surface_debug_parent(journal, "Utl2MSplFunction", indent);
  Utl2MSurface::debug(journal, level, indent + step);
  surface_debug_close(journal, "Utl2MSplFunction", indent);
}

// --- Utl2MSplineFamily --------------------------------------------------------

Utl2MSplineFamily::Utl2MSplineFamily(const KorSbQrt2Spline* s, const KorSbQrtBSpline* cross)
    : KorAp2MSplineCurveFamily(s ? s->qrt_bspline_u() : KorSbQrtBSpline(0, KorInterval(1, 0), 2, 0),
                               cross ? *cross : KorSbQrtBSpline(), 3),
      surface_(s) {}

// Supplies the coefficients of one curve of the family: it extracts the surface's isoline at t and
// copies its coefficients in stored order. At most n_line_coeffs() values are written, so out
// needs that much room. Without a surface, line stays as default constructed.
bool Utl2MSplineFamily::u_line_coeffs(double t, double* out) const {
  KorSbQrt1Spline line;
  if (surface_) surface_->isoline(1, t, line);
  // No more values than the family's curves hold.
  const std::size_t count = std::min(line.coeffs().size(), n_line_coeffs());
  for (std::size_t i = 0; i < count; ++i) out[i] = line.coeffs()[i];
  return true;
}

// Unlike the dumps above, each line is ended with korEndExpr, and the parent's part is printed
// after the embedded surface.
void Utl2MSplineFamily::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int step = Kor_DebugIndentStep();
  const KorString outer = kor_blankstring(indent);
  const KorString inner = kor_blankstring(indent + step);
  journal << korEndExpr;
  journal << outer << "Utl2MSplineFamily begin {\n" << korEndExpr;
  journal << inner << "Embedded Surface: " << korEndExpr;
  if (surface_) surface_->debug(journal, level, indent + step);
  journal << korEndExpr;
  journal << inner << "Parent class of this KorAp2MSplineCurveFamily:" << korEndExpr;
  KorAp2MSplineCurveFamily::debug(journal, level, indent + step);
  journal << korEndExpr;
  journal << outer << "Utl2MSplineFamily end }" << korEndExpr;
}
