// KorDMFuncGenerate (first cut): parameters, the automatic and scan-region
// patches through their common core, and the static steps.
#include "KorDMFuncGenerate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "KorAssert.h"
#include "KorCgBezierSurface.h"
#include "KorCgControlPointCurve.h"
#include "KorCgControlPointSurface.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorIterator.h"
#include "KorJournal.h"
#include "KorSb.h"
#include "KorScElements.h"
#include "KorStVertexFitPlaneOperator.h"
#include "KorUVPar.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtGenerateInitRefused = 999;

constexpr const char* kDMFuncGenerateSource = "kordmfuncgenerate";

// Share of each half extent by which the patch reaches beyond the points' box.
constexpr double kAutoPatchMargin = 0.001;

// Weight of the fit's regularisation relative to the mean diagonal of the
// data's normal matrix: small enough not to bias a well-determined fit,
// large enough to keep control points without data in place.
constexpr double kGenFitRegularisation = 1e-7;
// Bernstein polynomials of `degree` at t into b[0..degree].
void gen_bernstein(int degree, double t, std::vector<double>& b) {
  b.assign(degree + 1, 0.0);
  b[0] = 1.0;
  const double s = 1.0 - t;
  for (int k = 1; k <= degree; ++k) {
    double saved = 0.0;
    for (int i = 0; i < k; ++i) {
      const double temp = b[i];
      b[i] = saved + s * temp;
      saved = t * temp;
    }
    b[k] = saved;
  }
}

// Solves the symmetric positive definite system m x = rhs (n x n, row-major)
// in place by Cholesky factorisation; each column of rhs (n x cols) becomes a
// solution. False when the matrix is not positive definite or a value is not
// finite.
bool gen_solve_spd(std::vector<double>& m, std::vector<double>& rhs, int n, int cols) {
  for (int j = 0; j < n; ++j) {
    double d = m[j * n + j];
    for (int k = 0; k < j; ++k) d -= m[j * n + k] * m[j * n + k];
    if (!(d > 0.0) || !std::isfinite(d)) return false;
    const double l = std::sqrt(d);
    m[j * n + j] = l;
    for (int i = j + 1; i < n; ++i) {
      double v = m[i * n + j];
      for (int k = 0; k < j; ++k) v -= m[i * n + k] * m[j * n + k];
      m[i * n + j] = v / l;
    }
  }
  for (int c = 0; c < cols; ++c) {
    for (int i = 0; i < n; ++i) {
      double v = rhs[i * cols + c];
      for (int k = 0; k < i; ++k) v -= m[i * n + k] * rhs[k * cols + c];
      rhs[i * cols + c] = v / m[i * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
      double v = rhs[i * cols + c];
      for (int k = i + 1; k < n; ++k) v -= m[k * n + i] * rhs[k * cols + c];
      rhs[i * cols + c] = v / m[i * n + i];
      if (!std::isfinite(rhs[i * cols + c])) return false;
    }
  }
  return true;
}

}  // namespace

KorDMFuncGenerate::KorDMFuncGenerate() = default;

KorDMFuncGenerate::~KorDMFuncGenerate() {
  object_set_ = nullptr;
  result_object_ = nullptr;
  generated_ = nullptr;
}

KorDMFuncGenerate::KorDMFuncGenerate(const KorDMFuncGenerate& other)
    : KorDMFunc(other),
      has_parameters_(other.has_parameters_),
      object_set_(other.object_set_),
      rep_type_(other.rep_type_),
      order_(other.order_),
      use_relative_tolerance_(other.use_relative_tolerance_),
      relative_tolerance_(other.relative_tolerance_),
      tolerance_(other.tolerance_),
      smoothing_factor_(other.smoothing_factor_),
      result_object_(other.result_object_),
      fit_points_(other.fit_points_),
      deviation_(other.deviation_),
      input_type_(other.input_type_) {}

KorDMFuncGenerate& KorDMFuncGenerate::operator=(const KorDMFuncGenerate& other) {
  if (this == &other) return *this;
  KorDMFunc::operator=(other);
  has_parameters_ = other.has_parameters_;
  object_set_ = other.object_set_;
  rep_type_ = other.rep_type_;
  order_ = other.order_;
  use_relative_tolerance_ = other.use_relative_tolerance_;
  relative_tolerance_ = other.relative_tolerance_;
  tolerance_ = other.tolerance_;
  smoothing_factor_ = other.smoothing_factor_;
  result_object_ = other.result_object_;
  fit_points_ = other.fit_points_;
  generated_ = nullptr;
  deviation_ = other.deviation_;
  input_type_ = other.input_type_;
  return *this;
}

void KorDMFuncGenerate::set_parameter(KorDMObjectSet* set, int rep_type, int order, bool use_relative_tolerance,
                                      int relative_tolerance, double tolerance, double smoothing_factor) {
  object_set_ = set;
  rep_type_ = rep_type;
  order_ = order;
  use_relative_tolerance_ = use_relative_tolerance;
  relative_tolerance_ = relative_tolerance;
  tolerance_ = tolerance;
  smoothing_factor_ = smoothing_factor;
  has_parameters_ = true;
  result_object_ = nullptr;
}

bool KorDMFuncGenerate::generate_auto_patch(const Kor3dPlane* plane, KorCgEntity*& patch) {
  print_string(get_dbf(), get_dbf_level(), "in: KorDMFuncGenerate::generate_auto_patch", 1);
  patch = nullptr;
  generated_ = nullptr;
  fit_points_.clear();
  deviation_ = -1.0;
  const KorDMModify* modifier = get_modifier();
  if (!modifier) return false;

  // Discretisation points and control points of every object to modify.
  std::vector<std::unique_ptr<KorScVertex1>> owned;
  KorArray<KorScVertex*> vertices;
  const auto collect = [&](const Kor3dPoint& p) {
    owned.push_back(std::make_unique<KorScVertex1>(p));
    vertices.append(owned.back().get());
  };
  if (const KorScHashMap<KorDMObject*, void*>* objects = modifier->get_objects(1)) {
    for (const auto& entry : *objects) {
      KorDMObject* object = entry.first;
      const KorCgEntity* e = object ? object->get_working_entity() : nullptr;
      if (!e) continue;
      if (const KorDMDiscretization* disc = object->get_discretization(1)) {
        for (std::size_t i = 0; i < disc->n_points(); ++i) {
          Kor3dPoint point;
          const KorDMPar* par = disc->par(i);
          if (par && par->evaluate(*e, point)) collect(point);
        }
      }
      if (is_control_point_curve(e)) {
        const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(e);
        const int n = curve ? static_cast<int>(curve->n_control_points()) : 0;
        for (int i = 0; i < n; ++i) collect(KorDMCurveKP(i).geometry(*e));
      } else if (const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(e)) {
        const int nu = static_cast<int>(surface->n_control_points_u());
        const int nv = static_cast<int>(surface->n_control_points_v());
        for (int i = 0; i < nu; ++i)
          for (int j = 0; j < nv; ++j) collect(KorDMSurfaceKP(i, j).geometry(*e));
      }
    }
  }
  if (vertices.is_empty()) return false;

  Kor3dPlane flat;
  if (plane) {
    flat = *plane;
  } else {
    KorArrayValueIterator<KorScVertex*> it(vertices);
    KorStVertexFitPlaneOperator fit(&it);
    if (fit.perform_operation().failed()) return false;
    flat = fit.get_fitting_plane();
  }
  const Kor3dCoordSys frame(flat.origin(), flat.x_axis().vector(), flat.y_axis().vector(), flat.normal().vector());
  const Kor3dTransform to_frame(frame, 0);
  const Kor3dTransform from_frame(frame, 1);
  for (KorScVertex* vertex : vertices) {
    Kor3dPoint local = to_frame.apply(vertex->geometry());
    local.set(local.x(), local.y(), 0.0);
    // A plane or point that is not finite flattens nothing: no patch.
    if (!vertex->set_geometry(from_frame.apply(local))) return false;
  }
  if (!auto_patch_core(vertices, patch)) return false;
  for (const KorScVertex* vertex : vertices) fit_points_.push_back(vertex->point());
  generated_ = patch;
  return true;
}

bool KorDMFuncGenerate::generate_scan_region_patch(KorCgEntity*& patch, const KorDMProjBase* proj_base) {
  patch = nullptr;
  generated_ = nullptr;
  fit_points_.clear();
  deviation_ = -1.0;
  if (!proj_base) {
    const KorDMModify* modifier = get_modifier();
    proj_base = modifier ? modifier->get_proj_base() : nullptr;
  }
  if (!proj_base) return false;
  if (order_ > KorSb::max_degree() + 1) return false;
  const int degree = std::max(order_, 2) - 1;
  KorArray<KorScVertex*> vertices;
  proj_base->get_scan_region(vertices);
  if (vertices.is_empty()) return false;

  KorArrayValueIterator<KorScVertex*> it(vertices);
  KorStVertexFitPlaneOperator fit(&it);
  if (fit.perform_operation().failed()) return false;
  const Kor3dBBox& fitted = fit.get_bbox_on_fitting_plane();
  const Kor3dPoint c = fitted.center();
  Kor3dBBox box = fitted;
  box.add(fitted.min() + (fitted.min() - c) * kAutoPatchMargin);
  box.add(fitted.max() + (fitted.max() - c) * kAutoPatchMargin);
  const double x0 = box.min().x(), y0 = box.min().y();
  const double dx = box.max().x() - x0, dy = box.max().y() - y0;
  const double tol = Kor3dResObj::same_point_tol();
  if (!(dx > tol) || !(dy > tol)) return false;
  const Kor3dTransform to_frame(fit.get_coordsys(), 0);
  const Kor3dTransform to_global(fit.get_coordsys(), 1);

  // Heights above the plane: normal equations of the Bernstein tensor basis
  // with a membrane term between neighbouring control heights.
  const int n = degree + 1, unknowns = n * n;
  std::vector<double> m(static_cast<std::size_t>(unknowns) * unknowns, 0.0), rhs(unknowns, 0.0);
  std::vector<double> bu, bv, phi(unknowns);
  std::vector<Kor3dPoint> points;
  points.reserve(vertices.size());
  for (KorScVertex* vertex : vertices) {
    if (!vertex) continue;
    const Kor3dPoint local = to_frame.apply(vertex->point());
    const double u = (local.x() - x0) / dx, v = (local.y() - y0) / dy;
    if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(local.z())) return false;
    gen_bernstein(degree, std::clamp(u, 0.0, 1.0), bu);
    gen_bernstein(degree, std::clamp(v, 0.0, 1.0), bv);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) phi[i + j * n] = bu[i] * bv[j];
    for (int a = 0; a < unknowns; ++a) {
      if (phi[a] == 0.0) continue;
      rhs[a] += phi[a] * local.z();
      for (int b = 0; b < unknowns; ++b) m[a * unknowns + b] += phi[a] * phi[b];
    }
    points.push_back(vertex->point());
  }
  if (points.empty()) return false;
  double trace = 0.0;
  for (int a = 0; a < unknowns; ++a) trace += m[a * unknowns + a];
  const double lambda = kGenFitRegularisation * trace / unknowns;
  const auto couple = [&](int a, int b) {
    m[a * unknowns + a] += lambda;
    m[b * unknowns + b] += lambda;
    m[a * unknowns + b] -= lambda;
    m[b * unknowns + a] -= lambda;
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (i + 1 < n) couple(i + j * n, i + 1 + j * n);
      if (j + 1 < n) couple(i + j * n, i + (j + 1) * n);
    }
  if (!gen_solve_spd(m, rhs, unknowns, 1)) return false;

  KorArray<Kor3dPoint> net;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      net.append(to_global.apply(Kor3dPoint(x0 + dx * i / degree, y0 + dy * j / degree, rhs[i + j * n])));
  patch = new KorCgBezierSurface(degree, degree, net, nullptr, true);
  fit_points_ = std::move(points);
  generated_ = patch;
  return true;
}

KorDMObject* KorDMFuncGenerate::get_new_object(bool store, KorDbItemKey* key) {
  if (store || key) return nullptr;
  KorDMObject* object = result_object_;
  result_object_ = nullptr;
  return object;
}

bool KorDMFuncGenerate::auto_patch_core(const KorArray<KorScVertex*>& vertices, KorCgEntity*& patch) {
  KorArrayValueIterator<KorScVertex*> it(vertices);
  KorStVertexFitPlaneOperator fit(&it);
  if (fit.perform_operation().failed()) return patch != nullptr;
  const Kor3dBBox& fitted = fit.get_bbox_on_fitting_plane();
  const Kor3dTransform to_global(fit.get_coordsys(), 1);

  const Kor3dPoint c = fitted.center();
  Kor3dBBox box = fitted;
  box.add(fitted.min() + (fitted.min() - c) * kAutoPatchMargin);
  box.add(fitted.max() + (fitted.max() - c) * kAutoPatchMargin);

  const double z0 = box.min().z();
  KorArray<Kor3dPoint> corners;
  corners.append(to_global.apply(Kor3dPoint(box.min().x(), box.min().y(), z0)));
  corners.append(to_global.apply(Kor3dPoint(box.max().x(), box.min().y(), z0)));
  corners.append(to_global.apply(Kor3dPoint(box.min().x(), box.max().y(), z0)));
  corners.append(to_global.apply(Kor3dPoint(box.max().x(), box.max().y(), z0)));
  const double tol = Kor3dResObj::same_point_tol();
  if (corners[0].distance(corners[1]) > tol && corners[0].distance(corners[2]) > tol)
    patch = new KorCgBezierSurface(1, 1, corners, nullptr, false);
  return patch != nullptr;
}

bool KorDMFuncGenerate::init(bool& run_global_modeller, bool& references) {
  run_global_modeller = false;
  KorDM::ObjectType type = 0;
  if (object_set_) type = object_set_->get_object_type(const_cast<KorDMModify*>(get_modifier()));
  references = object_set_ && type == 2;
  if (result_object_ && object_set_ && (type == 1 || type == 2)) {
    result_object_->is_modified(0, false);
    return true;
  }
  qrt_soft_assertion(kDMFuncGenerateSource, kAtGenerateInitRefused);
  return false;
}

bool KorDMFuncGenerate::doit(bool) {
  return result_object_ != nullptr;
}

bool KorDMFuncGenerate::exit() {
  return true;
}
