// KorDMFuncGenerate (first cut): parameters, the automatic and scan-region
// patches through their common core, and the static steps.
#include "KorDMFuncGenerate.h"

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
#include "KorScElements.h"
#include "KorStVertexFitPlaneOperator.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtGenerateInitRefused = 999;

constexpr const char* kDMFuncGenerateSource = "kordmfuncgenerate";

// Share of each half extent by which the patch reaches beyond the points' box.
constexpr double kAutoPatchMargin = 0.001;

}  // namespace

KorDMFuncGenerate::KorDMFuncGenerate() = default;

KorDMFuncGenerate::~KorDMFuncGenerate() {
  object_set_ = nullptr;
  result_object_ = nullptr;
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
  return auto_patch_core(vertices, patch);
}

bool KorDMFuncGenerate::generate_scan_region_patch(KorCgEntity*& patch, const KorDMProjBase* proj_base) {
  patch = nullptr;
  if (!proj_base) {
    const KorDMModify* modifier = get_modifier();
    proj_base = modifier ? modifier->get_proj_base() : nullptr;
  }
  if (!proj_base) return false;
  KorArray<KorScVertex*> vertices;
  proj_base->get_scan_region(vertices);
  if (vertices.is_empty()) return false;
  return auto_patch_core(vertices, patch);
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
