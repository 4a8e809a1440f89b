// KorDMFuncGenerate::post_process: a generated entity turned into the
// representation and order asked with set_parameter (one-segment Bezier,
// B-spline, polygon or mesh) and wrapped as the result object. Exact
// conversions where the kernel forms allow them, otherwise a least-squares
// re-approximation through the entity's discretisation points; a scan mesh
// asked for as a patch is replaced by a patch over its selected region,
// projected onto it in a temporary session of its own.
#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCg.h"
#include "KorAssert.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMApprox.h"
#include "KorDMFuncGenerate.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiagOptions.h"
#include "KorInterval.h"
#include "KorSb.h"
#include "KorSbQrtBSpline.h"
#include "KorScElements.h"
#include "KorScRegionSelection.h"
#include "KorScScan.h"
#include "ScTesselationFactory.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPostNullEntity = 435;
constexpr int kAtPostMeshSetRefused = 458;
constexpr int kAtPostMeshNoRegion = 467;
constexpr int kAtPostMeshAttachRefused = 475;
constexpr int kAtPostMeshNoPatch = 482;
constexpr int kAtPostMeshNestedFailed = 485;
constexpr int kAtPostMeshProjectionFailed = 506;
constexpr int kAtPostMeshPatchRemoveRefused = 512;
constexpr int kAtPostMeshRemoveRefused = 521;
constexpr int kAtPostPolygonFitFailed = 572;
constexpr int kAtPostCurveFitFailed = 634;
constexpr int kAtPostSurfaceLayout = 685;
constexpr int kAtPostSurfaceFitFailed = 718;
constexpr int kAtPostNotBezier = 751;
constexpr int kAtPostNotSpline = 853;
constexpr int kAtPostCurveNotTessellated = 908;
constexpr int kAtPostNotMesh = 931;
constexpr int kAtPostRepTypeUnknown = 938;
constexpr int kAtPostAddRefused = 945;
constexpr int kAtPostNoEntity = 948;

constexpr const char* kDMFuncGeneratePostSource = "kordmfuncgenerate";

// The order asked, within what the kernel builds: below 1 nothing is raised,
// above the highest degree + 1 the highest degree is the target.
int gpp_order(int order) {
  return std::clamp(order, 1, KorSb::max_degree() + 1);
}

// The one-segment basis of `degree` over [0, 1] that the Bezier forms map onto.
KorSbQrtBSpline gpp_unit_basis(int degree) {
  return KorSbQrtBSpline(degree, KorInterval(0.0, 1.0), 2, 0);
}

// A one-segment, clamped, polynomial basis (a Bezier piece in spline form).
bool gpp_one_segment(const KorSbQrtBSpline& basis) {
  return basis.is_valid() && basis.n_bp() == 2 && !basis.is_periodic();
}

// `value` mapped by (value - from) / (to - from), or shifted by -from when
// the range is empty.
double gpp_normalise(double value, double from, double to) {
  return to == from ? value - from : (value - from) / (to - from);
}

// Raises a curve or surface of the given kinds to degree order - 1 where it
// is lower (the raise itself is exact and not examined); false for an
// entity of another kind.
template <class Curve, class Surface>
bool gpp_raise_degree(KorCgEntity* entity, int order) {
  if (auto* curve = dynamic_cast<Curve*>(entity); curve && curve->is_valid()) {
    if (curve->degree() < order - 1) KelCgCrvChangeDegree(curve, order - 1, nullptr);
    return true;
  }
  if (auto* surface = dynamic_cast<Surface*>(entity); surface && surface->is_valid()) {
    const int du = surface->degree_u(), dv = surface->degree_v();
    if (du < order - 1 || dv < order - 1) {
      const int degrees[2] = {std::max(du, order - 1), std::max(dv, order - 1)};
      KelCgSrfChangeDegrees(surface, degrees, nullptr);
    }
    return true;
  }
  return false;
}

// Replaces `entity` by `target` fitted to the input's discretisation points
// at its parameters mapped onto [0, 1]; the input is deleted. A failed fit
// leaves no entity.
void gpp_refit_curve(KorCgEntity*& entity, KorCgBezierCurve* target, double smoothing, double& deviation) {
  // The temporary object takes the input over and deletes it at the end.
  std::unique_ptr<KorDMObject> sampled(new KorDMObject(entity, nullptr));
  entity = target;
  const KorCgEntity* input = sampled->get_working_entity();
  KorDMDiscretization* disc = sampled->get_discretization_for_mod(1);
  const std::size_t n = disc ? std::min(disc->n_points(), disc->parameters().size()) : 0;
  bool fitted = false;
  if (input && input->is_valid() && n > 0) {
    KorArray<Kor3dPoint>& points = disc->get_new_points();
    KorArray<double>& parameters = disc->get_parameters();
    const double t0 = parameters[0], t1 = parameters[n - 1];
    const double scale = t1 == t0 ? 1.0 : 1.0 / (t1 - t0);
    for (std::size_t i = 0; i < n; ++i) {
      if (const KorDMPar* par = disc->par(i)) par->evaluate(*input, points[i]);
      parameters[i] = (parameters[i] - t0) * scale;
    }
    KorDMApprox approx;
    fitted = approx.curve(target, parameters, points, &smoothing, nullptr, 0, 0);
    if (fitted) deviation = approx.get_deviation();
  }
  if (!fitted) {
    // The placeholder shape is no result.
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostCurveFitFailed);
    delete entity;
    entity = nullptr;
  }
}

// The same for a surface over its rows of discretisation points, row and
// in-row parameters mapped onto [0, 1] by the first and last row value and
// the first row's range.
void gpp_refit_surface(KorCgEntity*& entity, KorCgBezierSurface* target, double smoothing, double& deviation) {
  std::unique_ptr<KorDMObject> sampled(new KorDMObject(entity, nullptr));
  entity = target;
  const KorCgEntity* input = sampled->get_working_entity();
  KorDMDiscretization* disc = sampled->get_discretization_for_mod(1);
  bool fitted = false;
  // Rows r and points per row k from the row offsets; without a row (fewer
  // than two offsets) or with a parameter list of another length the layout
  // cannot be read.
  const std::size_t n_offsets = disc ? disc->row_offsets().size() : 0;
  const std::size_t rows = n_offsets < 2 ? 0 : n_offsets - 1;
  const std::size_t per_row = rows && disc->row_offsets()[1] > disc->row_offsets()[0]
                                  ? (disc->row_offsets()[1] - disc->row_offsets()[0]) / 3
                                  : 0;
  if (!input || !input->is_valid()) {
    // An empty entity has nothing to sample.
  } else if (rows == 0 || per_row == 0 || disc->parameters().size() != rows * (per_row + 1) ||
             disc->n_points() != rows * per_row) {
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostSurfaceLayout);
  } else {
    KorArray<Kor3dPoint>& points = disc->get_new_points();
    for (std::size_t i = 0; i < points.size(); ++i)
      if (const KorDMPar* par = disc->par(i)) par->evaluate(*input, points[i]);
    KorArray<double>& parameters = disc->get_parameters();
    const double a0 = parameters[0], a1 = parameters[rows - 1];
    for (std::size_t r = 0; r < rows; ++r) parameters[r] = gpp_normalise(parameters[r], a0, a1);
    const double b0 = parameters[rows], b1 = parameters[rows + per_row - 1];
    for (std::size_t i = rows; i < parameters.size(); ++i) parameters[i] = gpp_normalise(parameters[i], b0, b1);
    KorDMApprox approx;
    fitted = approx.surface(target, disc->row_offsets(), parameters, points, &smoothing, nullptr);
    if (fitted) deviation = approx.get_deviation();
  }
  if (!fitted) {
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostSurfaceFitFailed);
    delete entity;
    entity = nullptr;
  }
}

// Replaces the polygon by a curve of the order asked (Bezier for
// representation 1, a one-segment spline otherwise) fitted to its points at
// chord-length parameters on [0, 1].
void gpp_polygon_to_curve(KorCgEntity*& entity, int rep_type, int order_asked, double smoothing, double& deviation) {
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity);
  const KorArray<Kor3dPoint> points = polygon->points();
  KorArray<double> parameters(points.size(), 0.0);
  for (std::size_t i = 1; i < points.size(); ++i) parameters[i] = parameters[i - 1] + points[i].distance(points[i - 1]);
  if (!points.empty()) {
    const double first = parameters[0], last = parameters.last();
    for (double& t : parameters) t = gpp_normalise(t, first, last);
  }
  delete entity;
  const int order = std::max(gpp_order(order_asked), 2);
  const KorArray<Kor3dPoint> placeholders(static_cast<std::size_t>(order), Kor3dPoint());
  KorCgControlPointCurve* curve = nullptr;
  if (rep_type == 1)
    curve = new KorCgBezierCurve(placeholders, nullptr);
  else
    curve = new KorCgSplineCurve(gpp_unit_basis(order - 1), placeholders, nullptr);
  entity = curve;
  KorDMApprox approx;
  if (approx.curve(curve, parameters, points, &smoothing, nullptr, 0, 0)) {
    deviation = approx.get_deviation();
    return;
  }
  // The placeholder shape is no result.
  qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostPolygonFitFailed);
  delete entity;
  entity = nullptr;
}

}  // namespace

bool KorDMFuncGenerate::post_process(KorCgEntity*& entity) {
  result_object_ = nullptr;
  deviation_ = -1.0;
  if (!entity) {
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostNullEntity);
    return false;
  }
  input_type_ = entity->type();
  double deviation = 0.0;
  const int order = gpp_order(order_);

  if ((rep_type_ == 1 || rep_type_ == 2) && is_mesh(entity)) post_mesh_to_patch(entity);

  if ((rep_type_ == 1 || rep_type_ == 2) && is_polygon(entity)) {
    gpp_polygon_to_curve(entity, rep_type_, order_, smoothing_factor_, deviation);
  } else if (rep_type_ == 1) {
    auto* spline_curve = dynamic_cast<KorCgSplineCurve*>(entity);
    auto* spline_surface = dynamic_cast<KorCgSplineSurface*>(entity);
    if (spline_curve && gpp_one_segment(spline_curve->basis()) && !spline_curve->is_rational()) {
      KorArray<Kor3dPoint> points;
      spline_curve->get_control_points(points);
      delete entity;
      entity = new KorCgBezierCurve(points, nullptr);
    } else if (spline_curve) {
      const int degree = spline_curve->is_valid() ? spline_curve->degree() : 0;
      const std::size_t n = static_cast<std::size_t>(std::max(degree + 1, order));
      gpp_refit_curve(entity, new KorCgBezierCurve(KorArray<Kor3dPoint>(n, Kor3dPoint()), nullptr), smoothing_factor_,
                      deviation);
    } else if (spline_surface && gpp_one_segment(spline_surface->basis_u()) &&
               gpp_one_segment(spline_surface->basis_v()) && !spline_surface->is_rational()) {
      const int nu = static_cast<int>(spline_surface->n_control_points_u());
      const int nv = static_cast<int>(spline_surface->n_control_points_v());
      KorArray<Kor3dPoint> points;
      spline_surface->get_control_points(points, false);
      delete entity;
      entity = new KorCgBezierSurface(nu - 1, nv - 1, points, nullptr, false);
    } else if (spline_surface) {
      const int du = spline_surface->is_valid() ? spline_surface->degree_u() : 0;
      const int dv = spline_surface->is_valid() ? spline_surface->degree_v() : 0;
      const int tu = std::max(du, order - 1), tv = std::max(dv, order - 1);
      const KorArray<Kor3dPoint> placeholders(static_cast<std::size_t>((tu + 1) * (tv + 1)), Kor3dPoint());
      gpp_refit_surface(entity, new KorCgBezierSurface(tu, tv, placeholders, nullptr, false), smoothing_factor_,
                        deviation);
    }
    if (entity && !gpp_raise_degree<KorCgBezierCurve, KorCgBezierSurface>(entity, order)) {
      qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostNotBezier);
      delete entity;
      entity = nullptr;
    }
  } else if (rep_type_ == 2) {
    if (auto* bezier = dynamic_cast<KorCgBezierCurve*>(entity); bezier && bezier->is_valid()) {
      KorArray<Kor3dPoint> points;
      KorArray<double> weights;
      bezier->get_control_points(points);
      if (bezier->is_rational()) bezier->get_weights(weights);
      auto* spline =
          new KorCgSplineCurve(gpp_unit_basis(bezier->degree()), points, bezier->is_rational() ? &weights : nullptr);
      delete entity;
      entity = spline;
    } else if (auto* patch = dynamic_cast<KorCgBezierSurface*>(entity); patch && patch->is_valid()) {
      KorArray<Kor3dPoint> points;
      KorArray<double> weights;
      patch->get_control_points(points, false);
      if (patch->is_rational()) patch->get_weights(weights, false);
      auto* spline = new KorCgSplineSurface(gpp_unit_basis(patch->degree_u()), gpp_unit_basis(patch->degree_v()),
                                            points, patch->is_rational() ? &weights : nullptr, false);
      delete entity;
      entity = spline;
    }
    if (entity && !gpp_raise_degree<KorCgSplineCurve, KorCgSplineSurface>(entity, order)) {
      qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostNotSpline);
      delete entity;
      entity = nullptr;
    }
  } else if (rep_type_ == 3) {
    if (is_gen_curve(entity) && !is_polygon(entity)) {
      // A curve is not converted; it fails below.
      qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostCurveNotTessellated);
    } else if (is_gen_surface(entity)) {
      ScTesselationFactory factory(nullptr);
      if (use_relative_tolerance_)
        factory.set_tesselation_mode(ScTesselationFactory::ByRelativeTolerance, relative_tolerance_);
      else
        factory.set_tesselation_mode(ScTesselationFactory::ByAbsoluteTolerance, tolerance_);
      KorCgEntity* mesh = factory.tesselate(entity);
      delete entity;
      entity = mesh;
    }
    if (entity && !is_polygon(entity) && !is_mesh(entity)) {
      qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostNotMesh);
      delete entity;
      entity = nullptr;
    }
  } else {
    // Another representation: the entity is kept as it is.
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostRepTypeUnknown);
  }

  if (!entity) {
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostNoEntity);
    return false;
  }
  const KorDMModify* modifier = get_modifier();
  result_object_ = new KorDMObject(entity, modifier ? modifier->get_cache() : nullptr);
  deviation_ = deviation;
  if (object_set_ && !object_set_->add_object(result_object_, true, true))
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostAddRefused);
  return true;
}

void KorDMFuncGenerate::post_mesh_to_patch(KorCgEntity*& entity) {
  // A session of its own: a projection base without cache (deleted after
  // the modifier), a modifier on it without journal, view or cache.
  auto* proj_base = new KorDMProjBase(nullptr);
  auto* modifier = new KorDMModify(proj_base, nullptr, nullptr, nullptr);
  proj_base->set_parameter(KorDMParam::Proj(3, true, false, 0.0, 0.0, false, false, false, 0, 0, 0, 5,
                                            Kor3dDirection(Kor3dVector(0, 0, 1))));
  modifier->set_parameter_proj(KorDMParam::ProjControl(true, true, true, false, false, KorDMProjDiagOptions()));

  auto* mesh_object = new KorDMObject(entity, nullptr);
  entity = nullptr;
  auto* mesh_set = new KorDMObjectSet(nullptr, -1, 0);
  if (!mesh_set->add_object(mesh_object, true, true))
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostMeshSetRefused);
  proj_base->add_proj_object(mesh_object, false);
  if (!proj_base->scan_region_selection(KorScRegionSelection(), true, true))
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostMeshNoRegion);

  auto* patch_set = new KorDMObjectSet(nullptr, -1, 0);
  if (!patch_set->attach_to_modifier(modifier, 1))
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostMeshAttachRefused);
  auto nested = std::make_unique<KorDMFuncGenerate>();
  nested->set_parameter(patch_set, 1, order_, use_relative_tolerance_, relative_tolerance_, tolerance_,
                        smoothing_factor_);
  modifier->attach_static_function(nested.get());

  KorCgEntity* patch = nullptr;
  KorArray<KorScVertex*> vertices;
  proj_base->get_scan_region(vertices);
  if (!vertices.is_empty()) nested->auto_patch_core(vertices, patch);
  if (!patch) qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostMeshNoPatch);
  if (patch && !nested->post_process(patch)) qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostMeshNestedFailed);

  // The nested result object stays the nested function's while the static
  // run projects it (its init asks for it), then is taken over.
  KorDMObject* patch_object = nested->result_object_;
  if (patch_object) {
    Kor3dVector normal(0, 0, 1);
    const KorCgEntity* surface = patch_object->get_working_entity();
    const KorDMDiscretization* disc = patch_object->get_discretization(1);
    if (surface && disc && disc->n_points() > 0 && disc->par(0))
      disc->par(0)->evaluate_directions(*surface, &normal, nullptr);
    KorDMOutput output;
    if (!modifier->apply_static_function(Kor3dDirection(normal), output))
      qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostMeshProjectionFailed);
    modifier->detach_static_function();
    nested->result_object_ = nullptr;
    // The patch leaves the session; its object goes with the removal.
    entity = patch_object->release_entity();
    if (!patch_set->remove_object(patch_object, true, true)) {
      qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostMeshPatchRemoveRefused);
      patch_object->delete_object(false);
    }
  }
  modifier->detach_static_function();

  proj_base->remove_proj_object(mesh_object, false);
  // Without a patch the mesh itself goes on (and fails the patch forms).
  KorCgEntity* mesh = entity ? nullptr : mesh_object->release_entity();
  if (!mesh_set->remove_object(mesh_object, true, true))
    qrt_soft_assertion(kDMFuncGeneratePostSource, kAtPostMeshRemoveRefused);
  if (!entity) entity = mesh;

  delete patch_set;
  delete mesh_set;
  nested.reset();
  delete modifier;
  delete proj_base;
}
