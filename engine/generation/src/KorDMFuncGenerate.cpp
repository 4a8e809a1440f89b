// KorDMFuncGenerate: parameters, the automatic, region and scan-region
// patches, the hand-over of the result object and the static steps.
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
#include "KorDMPick.h"
#include "KorDMPickInfo.h"
#include "KorDMProjBase.h"
#include "KorDMSessionLinks.h"
#include "KorDbItemKey.h"
#include "KorExtendedDbObj.h"
#include "KorIterator.h"
#include "KorJournal.h"
#include "KorSb.h"
#include "KorScElements.h"
#include "KorScMeshOp.h"
#include "KorScScan.h"
#include "KorStVertexFitPlaneOperator.h"
#include "KorUVPar.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtGenerateBadParameters = 160;
constexpr int kAtGenerateRegionRefused = 340;
constexpr int kAtGenerateRegionPointNotPicked = 375;
constexpr int kAtGenerateRegionTooSmall = 389;
constexpr int kAtGenerateKeyRemoveFailed = 965;
constexpr int kAtGenerateStoreFailed = 974;
constexpr int kAtGenerateInitRefused = 999;

// One source name serves every report here, so a report is told apart by its position constant.
constexpr const char* kDMFuncGenerateSource = "kordmfuncgenerate";

// Share of each half extent by which the patch reaches beyond the points' box.
constexpr double kAutoPatchMargin = 0.001;

bool gen_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// The vectors are wrapped as points so that gen_finite serves for them too.
bool gen_finite_plane(const Kor3dPlane& plane) {
  return gen_finite(plane.origin()) && gen_finite(Kor3dPoint(plane.normal().vector())) &&
         gen_finite(Kor3dPoint(plane.x_axis().vector()));
}

// Whether the closed polygon spans an area: the length of its vector area,
// divided by its largest side, exceeds the same-point tolerance (so that
// coincident, collinear and folded outlines span none).
bool gen_polygon_spans_area(const KorArray<Kor3dPoint>& points) {
  // With no points the loop does not run, side stays 0 and the answer is false.
  const std::size_t n = points.size();
  Kor3dVector area;
  double side = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dPoint& a = points[i];
    const Kor3dPoint& b = points[(i + 1) % n];
    // Sums the fan of triangles from points[0] as half cross products. They are signed, so an
    // outline folded back on itself cancels out. A unit square gives 0 + 0.5 + 0.5 + 0, a vector
    // of length 1.
    area = area + (a - points[0]) * (b - points[0]) * 0.5;
    side = std::max(side, a.distance(b));
  }
  // Area over side is a length, which is what makes it comparable with a point tolerance: a strip
  // of 10 by 0.001 gives 0.01 / 10 = 0.001. The test on side comes first so that coincident points
  // do not divide by zero.
  return side > 0.0 && area.length() / side > Kor3dResObj::same_point_tol();
}

}  // namespace

KorDMFuncGenerate::KorDMFuncGenerate() = default;

// Only forgets the pointers and deletes nothing: a result object not yet fetched with
// get_new_object is not released here.
KorDMFuncGenerate::~KorDMFuncGenerate() {
  object_set_ = nullptr;
  result_object_ = nullptr;
  generated_ = nullptr;
}

// Copies pointers, not what they point to, so both functions then refer to the same object set and
// result object. generated_ is deliberately not taken from the other function.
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
      input_type_(other.input_type_),
      fit_points_(other.fit_points_),
      deviation_(other.deviation_) {}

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
  input_type_ = other.input_type_;
  fit_points_ = other.fit_points_;
  // The patch last generated is not carried over, in line with the copy constructor.
  generated_ = nullptr;
  deviation_ = other.deviation_;
  return *this;
}

// Takes all parameters or none. Order and representation are stored unchecked: post_process clamps
// the order and reports a representation it does not know. generate_region_ref refuses to run
// until this has succeeded once.
void KorDMFuncGenerate::set_parameter(KorDMObjectSet* set, int rep_type, int order, bool use_relative_tolerance,
                                      int relative_tolerance, double tolerance, double smoothing_factor) {
  // A tolerance or smoothing factor that is not finite would reach every
  // tessellation and approximation: refused, the parameters stay as they were.
  if (!std::isfinite(tolerance) || !std::isfinite(smoothing_factor)) {
    qrt_soft_assertion(kDMFuncGenerateSource, kAtGenerateBadParameters);
    return;
  }
  object_set_ = set;
  rep_type_ = rep_type;
  order_ = order;
  use_relative_tolerance_ = use_relative_tolerance;
  relative_tolerance_ = relative_tolerance;
  tolerance_ = tolerance;
  smoothing_factor_ = smoothing_factor;
  has_parameters_ = true;
  // A result made with the former parameters no longer counts. It is forgotten, not deleted, so
  // fetch it with get_new_object beforehand.
  result_object_ = nullptr;
}

// Gathers sample and control points of the objects to modify, flattens them into one plane and
// lets auto_patch_core lay a rectangle over them. On success the patch goes to the caller, while
// generated_ keeps the same pointer.
bool KorDMFuncGenerate::generate_auto_patch(const Kor3dPlane* plane, KorCgEntity*& patch) {
  print_string(get_dbf(), get_dbf_level(), "in: KorDMFuncGenerate::generate_auto_patch", 1);
  // Output and state are reset before the first refusal, so a failed call leaves no patch, points
  // or deviation of an earlier one behind.
  patch = nullptr;
  generated_ = nullptr;
  fit_points_.clear();
  deviation_ = -1.0;
  const KorDMModify* modifier = get_modifier();
  if (!modifier) return false;
  if (plane && !gen_finite_plane(*plane)) return false;

  // Discretisation points and control points of every object to modify.
  std::vector<std::unique_ptr<KorScVertex1>> owned;
  KorArray<KorScVertex*> vertices;
  const auto collect = [&](const Kor3dPoint& p) {
    // The vertices live in owned until the function returns, and vertices holds bare pointers to
    // them. Growth of owned moves the smart pointers, not the vertices, so those pointers stay
    // valid.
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
          // A parameter that cannot be evaluated is left out without failing the whole patch.
          if (par && par->evaluate(*e, point)) collect(point);
        }
      }
      // Control points are added because they can lie well outside the curve or surface they
      // shape; the patch then covers the control net too.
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

  // The plane: the given one, else the one fitted to the points. A failed
  // fit leaves no plane to flatten into: nothing is made.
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
    // Flattening drops the height in the plane's own frame. With the plane z = 5, axes along the
    // global ones and origin (0, 0, 5), the point (1, 2, 7) becomes (1, 2, 2), then (1, 2, 0), and
    // returns as (1, 2, 5).
    Kor3dPoint local = to_frame.apply(vertex->geometry());
    local.set(local.x(), local.y(), 0.0);
    // A point that is not finite flattens nothing: no patch.
    if (!vertex->set_geometry(from_frame.apply(local))) return false;
  }
  // The core fits a plane of its own, so the chosen plane reaches it only through the flattened
  // points.
  if (!auto_patch_core(vertices, patch)) return false;
  // Records the flattened positions, not the original ones, and copies them because the vertices
  // end with this call.
  for (const KorScVertex* vertex : vertices) fit_points_.push_back(vertex->point());
  generated_ = patch;
  return true;
}

// Turns a corner outline into a patch: four remaining corners give a bilinear surface, any other
// number from three up a triangulated mesh.
bool KorDMFuncGenerate::generate_region_ref(const KorArray<Kor3dPoint>& points, bool project_in_plane,
                                            const Kor3dPlane& plane, KorCgEntity*& patch) {
  print_string(get_dbf(), get_dbf_level(), "in: KorDMFuncGenerate::generate_region_ref", 1);
  patch = nullptr;
  generated_ = nullptr;
  fit_points_.clear();
  deviation_ = -1.0;
  KorDMModify* modifier = const_cast<KorDMModify*>(get_modifier());
  if (!has_parameters_ || !modifier) return false;
  bool finite = gen_finite_plane(plane);
  for (const Kor3dPoint& p : points) finite = finite && gen_finite(p);
  if (points.size() < 3 || !finite) {
    qrt_soft_assertion(kDMFuncGenerateSource, kAtGenerateRegionRefused);
    return false;
  }

  // Each point into the plane or picked on the objects along its normal;
  // repeats of the point kept last are dropped.
  KorArray<Kor3dPoint> kept;
  const Kor3dVector normal = plane.normal().vector();
  for (const Kor3dPoint& p : points) {
    Kor3dPoint q;
    if (project_in_plane) {
      q = plane.evaluate(plane.find_parameter(p));
    } else {
      KorDMPick* pick = modifier->get_pick(1);
      // The hit is owned here and freed at the end of each turn; without a pick object there is no
      // hit.
      std::unique_ptr<KorDMPickPT> hit(pick ? pick->pick_point(Kor3dLine(p, normal), 0, nullptr, nullptr, nullptr)
                                            : nullptr);
      if (!hit || !gen_finite(hit->geometry(false))) {
        qrt_soft_assertion(kDMFuncGenerateSource, kAtGenerateRegionPointNotPicked);
        // A missed point is dropped and the rest go on, which can change the kind of patch: five
        // points with one miss leave four corners and so a Bezier surface.
        continue;
      }
      q = hit->geometry(false);
    }
    // Compares with the last kept point only: A, A, B, C becomes A, B, C, but in A, B, A, C both A
    // remain.
    if (kept.is_empty() || !q.geom_equal(kept.last())) kept.append(q);
  }
  // An outline given closed, such as A, B, C, A, loses its repeated end, since the loop is closed
  // implicitly.
  if (kept.size() > 1 && kept.last().geom_equal(kept[0])) kept.remove_last();
  // Fewer than three corners, or an outline spanning no area (coincident,
  // collinear or folded back on itself), bounds no region.
  if (kept.size() <= 2 || !gen_polygon_spans_area(kept)) {
    qrt_soft_assertion(kDMFuncGenerateSource, kAtGenerateRegionTooSmall);
    return false;
  }

  if (kept.size() == 4) {
    // Loop order P0, P1, P2, P3 to the control net P0, P1, P3, P2.
    std::swap(kept[2], kept[3]);
    // Degree 1 by 1 passes through all four corners even when picked corners do not lie in one
    // plane.
    patch = new KorCgBezierSurface(1, 1, kept, nullptr, false);
  } else {
    auto* scan = new KorScScan();
    KorArray<KorScVertex*> loop;
    // Vertices are created in outline order, which the face loop relies on.
    for (const Kor3dPoint& q : kept) loop.append(scan->create_vertex(q));
    KorScFace* face = scan->create_face(loop);
    KorScMeshModOp(scan, nullptr).retriangulate_face(face, nullptr);
    patch = scan;
  }
  // For four corners this records the control net order P0, P1, P3, P2, because kept was swapped
  // above; otherwise it is the outline order.
  for (const Kor3dPoint& q : kept) fit_points_.push_back(q);
  generated_ = patch;
  return true;
}

// Lays a patch over the selected scan region, using the modifier's projection base when none is
// given. Unlike generate_auto_patch, it leaves the vertices where they are.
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
  KorArray<KorScVertex*> vertices;
  proj_base->get_scan_region(vertices);
  if (vertices.is_empty()) return false;
  if (!auto_patch_core(vertices, patch)) return false;
  for (const KorScVertex* vertex : vertices)
    if (vertex) fit_points_.push_back(vertex->point());
  generated_ = patch;
  return true;
}

// Hands the result object over to the caller and forgets it, so a second call returns null until
// post_process makes another. Failures to store or to remove the keyed item are reported, but the
// object is still returned.
KorDMObject* KorDMFuncGenerate::get_new_object(bool store_in_database, KorDbItemKey* key) {
  KorDMObject* object = result_object_;
  const KorDMControl* control = store_in_database && object_set_ ? object_set_->get_control() : nullptr;
  KorExtendedDbObj* db = kordm_session::db_obj(control);

  if (key && db) {
    const KorCgEntity* original = object ? object->get_stored_entity() : nullptr;
    // The key is passed on only if the stored entity is of the type that post_process was given;
    // otherwise the item under the key is deleted, unless protected.
    if (original && input_type_ && original->isA(input_type_)) {
      object->set_db_item_key(db, key);
    } else {
      const bool removed = !db->is_item_protected(key) && db->delete_item(key).ok();
      if (!removed) qrt_soft_assertion(kDMFuncGenerateSource, kAtGenerateKeyRemoveFailed);
    }
  }
  // The key is taken over and freed on every path, used or not; the caller must not touch it
  // afterwards.
  delete key;

  if (control) {
    if (object && db && object->store_in_db(db, false)) {
      result_object_ = nullptr;
      return object;
    }
    qrt_soft_assertion(kDMFuncGenerateSource, kAtGenerateStoreFailed);
  }
  result_object_ = nullptr;
  return object;
}

// Fits a plane to the vertices and spans their bounding box in it with a bilinear patch. A failed
// fit leaves patch as it came in, so callers pass it as null.
bool KorDMFuncGenerate::auto_patch_core(const KorArray<KorScVertex*>& vertices, KorCgEntity*& patch) {
  KorArrayValueIterator<KorScVertex*> it(vertices);
  KorStVertexFitPlaneOperator fit(&it);
  if (fit.perform_operation().failed()) return patch != nullptr;
  const Kor3dBBox& fitted = fit.get_bbox_on_fitting_plane();
  const Kor3dTransform to_global(fit.get_coordsys(), 1);

  const Kor3dPoint c = fitted.center();
  Kor3dBBox box = fitted;
  // Widens about the centre of the untouched box: an extent from 0 to 10 has centre 5 and becomes
  // -0.005 to 10.005.
  box.add(fitted.min() + (fitted.min() - c) * kAutoPatchMargin);
  box.add(fitted.max() + (fitted.max() - c) * kAutoPatchMargin);

  // The patch lies at the lowest height of the widened box, on one side of the points rather than
  // through their middle.
  const double z0 = box.min().z();
  KorArray<Kor3dPoint> corners;
  // Corners run along x first, then y, the order the control net expects.
  corners.append(to_global.apply(Kor3dPoint(box.min().x(), box.min().y(), z0)));
  corners.append(to_global.apply(Kor3dPoint(box.max().x(), box.min().y(), z0)));
  corners.append(to_global.apply(Kor3dPoint(box.min().x(), box.max().y(), z0)));
  corners.append(to_global.apply(Kor3dPoint(box.max().x(), box.max().y(), z0)));
  const double tol = Kor3dResObj::same_point_tol();
  // The margin is proportional, so a zero extent stays zero: points on one line give no patch.
  if (corners[0].distance(corners[1]) > tol && corners[0].distance(corners[2]) > tol)
    patch = new KorCgBezierSurface(1, 1, corners, nullptr, false);
  return patch != nullptr;
}

// Accepts the run only with a result object, hence after post_process, and an object set of type 1
// or 2 for this modifier. references is set even when the run is refused.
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

// Computes nothing, since post_process has already built the result; it only confirms that one is
// there.
bool KorDMFuncGenerate::doit(bool) {
  return result_object_ != nullptr;
}

// The result object is kept past the end of the run, for get_new_object to hand over.
bool KorDMFuncGenerate::exit() {
  return true;
}
