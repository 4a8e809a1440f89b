// KorDMFuncCrowning: the crowning field. One basis function per vector on the
// reference (a tensor product of two bumps over the normalised parameter
// square), the interpolation system solved through lminv_, the coefficients
// and the evaluation of the displaced reference.
#include <algorithm>
#include <cmath>

#include "BLXmath.h"
#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgSurface.h"
#include "KorDMFastOps.h"
#include "KorDMFuncCrowning.h"
#include "KorDMFuncCrowningData.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFieldMatrixCount = 1116;
constexpr int kAtFieldInversionFailed = 1127;
constexpr int kAtFieldAdjustNotCurrent = 1320;

constexpr const char* kCrowningFieldSource = "kordmfunccrowning";

// A parameter within this distance of 0 or 1 takes the boundary branch of P.
constexpr double kFieldBoundaryCentre = 1e-5;

// The surface of a reference object (a face's underlying surface). A face is
// no surface itself, so the plain surface is tried first (the common case).
const KorCgSurface* field_reference_surface(const KorDMObject* object) {
  if (!object) return nullptr;
  KorCgEntity* entity = object->get_working_entity();
  if (const auto* surface = dynamic_cast<const KorCgSurface*>(entity)) return surface;
  if (const KorBrFace* face = KorBrFace::cast(entity)) return dynamic_cast<const KorCgSurface*>(face->geometry());
  return nullptr;
}

// (u, v) mapped onto [0, 1]^2 over the surface's range (clamped).
KorUVPar field_normalised(const KorCgSurface& surface, const KorUVPar& uv) {
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  double c[2] = {uv.u(), uv.v()};
  for (int i = 0; i < 2; ++i) {
    const double extent = hi[i] - lo[i];
    if (extent != 0.0) c[i] = (c[i] - lo[i]) / extent;
    c[i] = std::clamp(c[i], 0.0, 1.0);
  }
  return KorUVPar(c[0], c[1]);
}

// The clamped quadratic B-spline basis of two equal segments on [0, 1]
// (knots 0 0 0 0.5 1 1 1) at t, written out per segment.
void field_quadratic_basis(double t, double* B) {
  if (t < 0.5) {
    const double a = 2.0 * t;
    B[0] = (1.0 - a) * (1.0 - a);
    B[1] = a * (2.0 - 1.5 * a);
    B[2] = 0.5 * a * a;
    B[3] = 0.0;
  } else {
    const double b = 2.0 * t - 1.0;
    B[0] = 0.0;
    B[1] = 0.5 * (1.0 - b) * (1.0 - b);
    B[2] = 0.5 + b * (1.0 - 1.5 * b);
    B[3] = b * b;
  }
}

// The clamped linear basis of two equal segments on [0, 1] (hats at 0, 0.5, 1).
void field_linear_basis(double x, double* B) {
  B[0] = x < 0.5 ? 1.0 - 2.0 * x : 0.0;
  B[1] = x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
  B[2] = x < 0.5 ? 0.0 : 2.0 * x - 1.0;
}

// x^k for the small exponents of the transition (k >= 0).
double field_power(double x, int k) {
  double r = 1.0;
  for (int i = 0; i < k; ++i) r *= x;
  return r;
}

int field_boundary_case(double x, double border) {
  if (x < border) return 2;
  if (x > 1.0 - border) return 3;
  return 1;
}

// F: the transition profile of degree T over the reparametrised t.
inline double field_function_value(int T, int boundary_case, double t) {
  if (boundary_case == 1) return field_power(t * (1.0 - t), T);
  const double s = boundary_case == 2 ? 1.0 - t : t;  // the side where the bump is 1
  const double high = field_power(s, 2 * T - 2);
  double value = high * s;
  if (T >= 2) value += (2 * T - 1) * (1.0 - s) * high;
  return value;
}

using FieldAxis = KorDMFuncCrowning::LocalData::FieldAxis;

// The factors of P for the bump centred at centre with shape s.
FieldAxis field_axis(double s, int boundary_case, double centre) {
  FieldAxis a;
  a.given_case = boundary_case;
  if (centre < kFieldBoundaryCentre)
    boundary_case = 2;
  else if (1.0 - centre < kFieldBoundaryCentre)
    boundary_case = 3;
  a.boundary_case = boundary_case;
  a.centre = centre;
  if (boundary_case == 1) {
    const double k = (1.5 - (1.0 - s / 6.0) * s) * 0.75 / std::max(centre, 1.0 - centre);
    a.low[0] = s / 6.0;
    a.low[1] = 0.5 - k * centre / 3.0;
    a.high[0] = 0.5 + (1.0 - centre) * k / 3.0;
    a.high[1] = 1.0 - s / 6.0;
  } else if (s <= 1.0) {
    a.low[0] = boundary_case == 3 ? s / 2.0 : 1.0 - s / 2.0;
  } else {
    a.low[0] = boundary_case == 3 ? (s + 1.0) / 4.0 : (3.0 - s) / 4.0;
  }
  return a;
}

// P: x reparametrised for the bump of the given factors.
inline double field_axis_value(const FieldAxis& a, double x) {
  double B[4];
  double p = 0.0;
  if (a.boundary_case == 1) {
    const double centre = a.centre;
    const bool left = x <= centre;
    const double t = std::clamp(left ? x / centre : (x - centre) / (1.0 - centre), 0.0, 1.0);
    field_quadratic_basis(t, B);
    if (left)
      p = a.low[0] * B[1] + a.low[1] * B[2] + 0.5 * B[3];
    else
      p = 0.5 * B[0] + a.high[0] * B[1] + a.high[1] * B[2] + B[3];
  } else {
    field_linear_basis(std::clamp(x, 0.0, 1.0), B);
    p = a.low[0] * B[1] + B[2];
  }
  return std::clamp(p, 0.0, 1.0);
}

inline double field_parameter_value(double s, int boundary_case, double centre, double x) {
  return field_axis_value(field_axis(s, boundary_case, centre), x);
}

// The basis function of parameter i of the field at the normalised uv.
inline double field_trans_poly_value(const KorDMFuncCrowning::LocalData& d, std::size_t i, const KorUVPar& uv) {
  const KorUVPar& c = d.parameter_array[i];
  const int cu = d.boundary_case_u[i], cv = d.boundary_case_v[i];
  const double fv = field_function_value(d.transition, cv, field_parameter_value(d.shape, cv, c.v(), uv.v()));
  const double fu = field_function_value(d.transition, cu, field_parameter_value(d.shape, cu, c.u(), uv.u()));
  return fv * fu;
}

}  // namespace

double KorDMFuncCrowning::compute_function_value(int boundary_case, double t) const {
  return field_function_value(data() ? data()->transition : 1, boundary_case, t);
}

double KorDMFuncCrowning::compute_parameter_value(int boundary_case, double centre, double x) {
  return field_parameter_value(data() ? data()->shape : 1.0, boundary_case, centre, x);
}

double KorDMFuncCrowning::compute_trans_poly_value(int l, const KorUVPar& uv) {
  return field_trans_poly_value(*data(), static_cast<std::size_t>(l), uv);
}

const KorArray<KorUVPar>& KorDMFuncCrowning::parameter_array() const {
  return data()->parameter_array;
}
const KorArray<int>& KorDMFuncCrowning::index_array() const {
  return data()->index_array;
}
const KorArray<Kor3dVector>& KorDMFuncCrowning::coefficients() const {
  return data()->coeff;
}

bool KorDMFuncCrowning::recompute_relation() {
  if (!data()) return false;
  if (data()->init_crowning_mode != 0) return true;
  KorDMObject* reference = data()->ref_object;
  const KorCgSurface* surface = field_reference_surface(reference);
  if (!surface) return false;
  prepare_for_modification(true);
  LocalData& d = *data();
  d.parameter_array.clear();
  d.index_array.clear();
  KorDMFastOps search(false, true);
  search.add_object(reference, 3);
  for (std::size_t j = 0; j < d.vector_infos.size(); ++j) {
    KorResult result;
    KorDMGeometry* found = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    search.find_closest_point(d.vector_infos[j]->point, result, found, par, offset, 0, nullptr, nullptr);
    if (!result.failed() && found == reference && par && par->kind() == KorDMPar::Surface) {
      d.parameter_array.append(field_normalised(*surface, static_cast<const KorDMSurfacePar*>(par)->get_uv()));
      d.index_array.append(static_cast<int>(j));
    }
    delete par;
  }
  const std::size_t n = d.parameter_array.size();
  d.boundary_case_u.clear();
  d.boundary_case_v.clear();
  d.field_axes.clear();
  for (const KorUVPar& p : d.parameter_array) {
    d.boundary_case_u.append(field_boundary_case(p.u(), d.border));
    d.boundary_case_v.append(field_boundary_case(p.v(), d.border));
    d.field_axes.append(field_axis(d.shape, d.boundary_case_v.last(), p.v()));
    d.field_axes.append(field_axis(d.shape, d.boundary_case_u.last(), p.u()));
  }
  d.axes_shape = d.shape;
  // Row k: the parameter k; column l: the basis function of parameter l.
  d.matrix.clear();
  d.matrix.reserve(n * n);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t l = 0; l < n; ++l) d.matrix.append(field_trans_poly_value(d, l, d.parameter_array[k]));
  if (d.matrix.size() != n * n) qrt_soft_assertion(kCrowningFieldSource, kAtFieldMatrixCount);
  d.matinv.set_size(n * n, 0.0);
  if (n > 0) {
    // lminv_ reads the matrix column by column and writes the inverse row by
    // row: for the row-wise matrix A here, matinv[k n + i] is A^-1(i, k).
    const int m = static_cast<int>(n);
    int status = 0;
    lminv_(&m, &m, d.matrix.data(), d.matinv.data(), &status);
    bool finite = status == 0;
    for (std::size_t i = 0; finite && i < n * n; ++i) finite = std::isfinite(d.matinv[i]);
    if (!finite) {
      qrt_soft_assertion(kCrowningFieldSource, kAtFieldInversionFailed);
      std::fill(d.matinv.begin(), d.matinv.end(), 0.0);
    }
  }
  adjust_crowning();
  return true;
}

void KorDMFuncCrowning::adjust_crowning() {
  if (!data()) return;
  if (data()->init_crowning_mode != 0) qrt_soft_assertion(kCrowningFieldSource, kAtFieldAdjustNotCurrent);
  prepare_for_modification(true);
  LocalData& d = *data();
  const std::size_t n = d.parameter_array.size();
  d.coeff.set_size(n, Kor3dVector());
  const bool system = d.matinv.size() == n * n && d.index_array.size() == n;
  for (std::size_t i = 0; i < n; ++i) {
    Kor3dVector c;
    if (d.apply && system)
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = static_cast<std::size_t>(d.index_array[k]);
        if (j < d.vector_infos.size()) c = c + d.matinv[k * n + i] * d.vector_infos[j]->vector;
      }
    d.coeff[i] = c;
  }
}

bool KorDMFuncCrowning::get_ref_position(const KorDMPar* par, Kor3dPoint& point) {
  init_crowning();
  if (!data() || !par || par->kind() != KorDMPar::Surface) return false;
  const KorCgSurface* surface = field_reference_surface(data()->ref_object);
  if (!surface) return false;
  const KorUVPar& uv = static_cast<const KorDMSurfacePar*>(par)->get_uv();
  Kor3dPoint position;
  if (!par->evaluate(*surface, position)) return false;
  const KorUVPar x = field_normalised(*surface, uv);
  const LocalData& d = *data();
  const std::size_t n = std::min(d.parameter_array.size(), d.coeff.size());
  Kor3dVector displacement;
  if (d.field_axes.size() == 2 * d.parameter_array.size() && d.axes_shape == d.shape) {
    const FieldAxis* axes = d.field_axes.data();
    const int T = d.transition;
    for (std::size_t i = 0; i < n; ++i) {
      const FieldAxis& av = axes[2 * i];
      const FieldAxis& au = axes[2 * i + 1];
      const double fv = field_function_value(T, av.given_case, field_axis_value(av, x.v()));
      const double fu = field_function_value(T, au.given_case, field_axis_value(au, x.u()));
      displacement = displacement + (fv * fu) * d.coeff[i];
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) displacement = displacement + field_trans_poly_value(d, i, x) * d.coeff[i];
  }
  point = position + displacement;
  return true;
}
