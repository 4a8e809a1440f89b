// Object projection: curves, polygons, surfaces, faces, meshes and
// coordinate systems moved onto the projection objects, by their samples or
// by their control points, and rigid objects' point pairs.
//
// The result is always computed on a copy of the object's entity and
// installed only on success (update_geometry, or the vertices of a mesh moved
// in place), so a failed projection and a test run leave the object as it was.
#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMRigidMotion.h"
#include "KorDMSessionLinks.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

constexpr const char* kProjObjectSource = "kordmprojbase";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtObjectPairLengthsDiffer = 2270;
constexpr int kAtObjectWeightLengthsDiffer = 2271;
constexpr int kAtObjectControlPointsUnsupported = 2360;
constexpr int kAtObjectSampleNotEvaluated = 2397;
constexpr int kAtObjectPolygonReference = 2640;
constexpr int kAtObjectOtherReference = 2645;
constexpr int kAtObjectSortFailed = 2756;
constexpr int kAtObjectFrameHitNotEvaluated = 2860;
constexpr int kAtObjectMeshVertexMissing = 3000;
constexpr int kAtObjectPolygonIndexMissing = 3015;
constexpr int kAtObjectFrameAxisZero = 3315;
constexpr int kAtObjectFrameMotionFailed = 3333;
constexpr int kAtObjectCurveCountDiffers = 3356;
constexpr int kAtObjectSurfaceCountDiffers = 3366;
constexpr int kAtObjectWriteBackUnsupported = 3375;
constexpr int kAtObjectCentroidNotProjected = 3396;
constexpr int kAtObjectInstallRefused = 3400;

// The property type of an object (0 without a property).
int projobj_property(const KorDMObject* object) {
  const KorDMProperty* property = object->get_property();
  return property ? property->get_type() : 0;
}

// The entity whose shape the projection writes: a face's surface.
KorCgEntity* projobj_shape(KorCgEntity* entity) {
  if (KorBrFace* face = KorBrFace::cast(entity)) return face->geometry();
  return entity;
}

// The discretization level whose samples pin down every control point of a
// curve or surface (at least twice as many samples as control points in each
// direction, plus one): curves get 16 * level + 1 samples, surfaces and faces
// 8 * level + 1 a direction. A coarser grid leaves the fit rank deficient.
int projobj_sample_level(KorCgEntity* entity) {
  const KorCgEntity* shape = projobj_shape(entity);
  if (const auto* c = dynamic_cast<const KorCgControlPointCurve*>(shape))
    return std::max<int>(1, static_cast<int>((c->n_control_points() + 7) / 8));
  if (const auto* s = dynamic_cast<const KorCgControlPointSurface*>(shape))
    return std::max<int>(1, static_cast<int>((std::max(s->n_control_points_u(), s->n_control_points_v()) + 3) / 4));
  return 1;
}

void projobj_pair(KorArray<Kor3dPoint>* sources, KorArray<Kor3dPoint>* projected, KorArray<double>* weights,
                  const Kor3dPoint& from, const Kor3dPoint& to) {
  if (!sources || !projected || !weights) return;
  sources->append(from);
  projected->append(to);
  weights->append(1.0);
}

}  // namespace

bool KorDMProjBase::project_object(KorDMObject* object, const KorDMProjDiagOptions& options, KorDMTopo* topology) {
  if (!object || object->is_surface_curve()) return false;
  const int property = projobj_property(object);
  if (property != 0 && property != 3) return false;
  return project_object(object, false, &options, topology, nullptr, nullptr, nullptr);
}

bool KorDMProjBase::is_projected(KorDMObject* object) {
  if (!object) return false;
  return project_object(object, true, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool KorDMProjBase::project_rigid_object(KorDMObject* object, KorArray<Kor3dPoint>& sources,
                                         KorArray<Kor3dPoint>& projected, KorArray<double>& weights,
                                         bool& along_direction) {
  if (projected.size() != sources.size()) qrt_soft_assertion(kProjObjectSource, kAtObjectPairLengthsDiffer);
  if (weights.size() != sources.size()) qrt_soft_assertion(kProjObjectSource, kAtObjectWeightLengthsDiffer);
  along_direction = along_direction_;
  if (!object || object->is_surface_curve() || projobj_property(object) != 2) return false;
  return project_object(object, false, nullptr, nullptr, &sources, &projected, &weights);
}

// The state of one object projection, shared by its steps.
struct KorDMProjBase::ObjectRun {
  KorDMObject* object = nullptr;
  bool test_only = false;
  const KorDMProjDiagOptions* options = nullptr;
  KorDMTopo* topology = nullptr;
  // Point pairs of a rigid object (all three or none).
  KorArray<Kor3dPoint>* sources = nullptr;
  KorArray<Kor3dPoint>* projected = nullptr;
  KorArray<double>* weights = nullptr;
  bool pairs = false;
  KorDMProjDiag* diagnosis = nullptr;
  KorCgEntity* object_entity = nullptr;
  // What is projected: the object, or its control points as a polygon.
  KorDMGeometry* target = nullptr;
  bool control_points = false;
  KorCgEntity* entity = nullptr;
  // A coordinate system's frame, and where its origin and z axis go.
  Kor3dCoordSys frame;
  Kor3dPoint origin;
  Kor3dVector axis;
  bool moved = false;
  int type = 0;
  const Kor3dDirection* fit_direction = nullptr;
  bool result = false;
};

bool KorDMProjBase::project_object(KorDMObject* object, bool test_only, const KorDMProjDiagOptions* options,
                                   KorDMTopo* topology, KorArray<Kor3dPoint>* sources, KorArray<Kor3dPoint>* projected,
                                   KorArray<double>* weights) {
  print_string(journal_, debug_, "in: KorDMProjBase::project_object", 1);
  construct_projectors();
  ObjectRun r;
  r.object = object;
  r.test_only = test_only;
  r.options = options;
  r.topology = topology;
  r.sources = sources;
  r.projected = projected;
  r.weights = weights;
  r.pairs = sources != nullptr;
  r.diagnosis = r.pairs ? nullptr : object->get_proj_diag();
  if (!test_only) {
    if (options && r.diagnosis) r.diagnosis->reset();
    if (!r.pairs) object->prepare_for_geometry_modification();
  }
  r.object_entity = object->get_working_entity();
  if (!r.object_entity) return false;

  object_choose_target(r);
  r.entity = r.target->get_working_entity();
  r.frame = r.target->get_coord_sys(false);
  r.origin = r.frame.origin();
  r.type = get_current_projection_type();
  r.fit_direction = along_direction_ ? &projection_direction_ : nullptr;

  if (r.type == 1 && (curve_projector_ || feature_line_used()))
    object_onto_curves(r);
  else if (r.type == 2 || (r.type == 3 && mesh_box_object_))
    object_onto_surfaces(r);

  if (r.target->is_coord_sys())
    object_move_frame(r);
  else if (r.control_points && !test_only && !r.pairs && r.result)
    object_write_back_control_points(r);

  if (r.pairs && projected && !along_direction_ && !sources->empty() && sources->size() == projected->size())
    object_adjust_rigid_pairs(*sources, *projected);

  if (!test_only && projobj_property(object) != 0) kordm_session::apply_property(object, true);
  // A projection object that moved: the searches measure it again.
  if (!test_only && r.result && is_proj_object(object)) {
    surface_search_.objects_changed();
    mesh_box_search_.objects_changed();
  }
  return r.result;
}

// Control-point mode: the object's control points, as a polygon, become
// what is projected; otherwise the object itself.
void KorDMProjBase::object_choose_target(ObjectRun& r) {
  KorDMObject* object = r.object;
  r.target = object;
  r.control_points = false;
  if (project_control_points_ && control_polygon_object_ &&
      (object->is_curve() || object->is_surface() || object->is_face())) {
    KorCgEntity* shape = projobj_shape(r.object_entity);
    KorArray<Kor3dPoint> points;
    if (const auto* c = dynamic_cast<const KorCgControlPointCurve*>(shape)) {
      for (std::size_t i = 0; i < c->n_control_points(); ++i)
        points.append(KorDMCurveKP(static_cast<int>(i)).geometry(*shape));
    } else if (const auto* s = dynamic_cast<const KorCgControlPointSurface*>(shape)) {
      const std::size_t nu = s->n_control_points_u(), nv = s->n_control_points_v();
      for (std::size_t u = 0; u < nu; ++u)
        for (std::size_t v = 0; v < nv; ++v)
          points.append(KorDMSurfaceKP(static_cast<int>(u), static_cast<int>(v)).geometry(*shape));
    }
    if (points.empty()) {
      qrt_soft_assertion(kProjObjectSource, kAtObjectControlPointsUnsupported);
    } else {
      KorCgEntity* polygon = new KorCgPolygon(points);
      control_polygon_object_->set_geometry(polygon);
      control_polygon_object_->delete_discretization();
      r.target = control_polygon_object_;
      r.control_points = true;
    }
  }
}

// Installs a copy that was written; the object keeps its geometry when the
// copy is refused.
bool KorDMProjBase::object_install(KorDMGeometry* into, KorCgEntity* written) {
  std::unique_ptr<KorCgEntity> owned(written);
  if (into == control_polygon_object_) {
    KorCgEntity* given = owned.release();
    into->set_geometry(given);
    return true;
  }
  if (into->update_geometry(owned.get(), false) == KorDMGeometry::Refused) {
    qrt_soft_assertion(kProjObjectSource, kAtObjectInstallRefused);
    return false;
  }
  return true;
}

bool KorDMProjBase::object_any_accepted(const KelCgProjStringList& list) const {
  for (std::size_t s = 0; s < list.size(); ++s)
    for (std::size_t i = 0; i < list[s]->size(); ++i)
      if (accepted((*list[s])[i]->distance())) return true;
  return false;
}

// Curves from their projected strings: pairs, or the re-approximation.
bool KorDMProjBase::object_finish_curve(ObjectRun& r, KelCgProjStringList& list, const Kor3dDirection* direction) {
  auto* source = static_cast<KorCgCurve*>(r.entity);
  if (r.test_only) return object_any_accepted(list);
  if (r.pairs) {
    bool any = false;
    for (std::size_t s = 0; s < list.size(); ++s)
      for (std::size_t i = 0; i < list[s]->size(); ++i) {
        const KelCgProjPoint* p = (*list[s])[i];
        if (!p || !accepted(p->distance())) continue;
        projobj_pair(r.sources, r.projected, r.weights, source->position(p->ref_value()), p->position());
        any = true;
      }
    return any;
  }
  std::unique_ptr<KorCgCurve> work(static_cast<KorCgCurve*>(source->clone()));
  KorArray<int> levels;
  curve_fix_boundary(r.target, source, work.get(), list, levels, r.topology);
  if (!curve_approx(work.get(), list, levels, direction)) return false;
  return object_install(r.target, work.release());
}

// Projection type 1 (onto curves and feature lines): curves by their
// samples, polygons by their points, a coordinate system by its origin.
void KorDMProjBase::object_onto_curves(ObjectRun& r) {
  KorDMGeometry* target = r.target;
  KorCgEntity* entity = r.entity;
  if (target->is_curve() && !target->is_polygon()) {
    const KorDMDiscretization* disc = target->get_discretization(projobj_sample_level(entity));
    KelCgProjStringList list;
    KelCgProjString* string = nullptr;
    for (std::size_t i = 0; disc && i < disc->n_points(); ++i) {
      Kor3dPoint q;
      if (!disc->par(i) || !disc->par(i)->evaluate(*entity, q)) {
        qrt_soft_assertion(kProjObjectSource, kAtObjectSampleNotEvaluated);
        continue;
      }
      KelCgProjPoint* hit = curve_search(q, true);
      if (!hit) continue;
      hit->set_ref_value(disc->param(i));
      hit->set_distance(hit->position().distance(q));
      if (!string) {
        string = new KelCgProjString();
        list.append(string);
      }
      string->append(hit);
    }
    if (!list.empty()) r.result = object_finish_curve(r, list, nullptr);
  } else if (target->is_polygon()) {
    const auto* polygon = static_cast<const KorCgPolygon*>(entity);
    KorArray<Kor3dPoint> output = polygon->points();
    for (std::size_t i = 0; i < output.size(); ++i) {
      std::unique_ptr<KelCgProjPoint> hit(curve_search(polygon->get_point(i), true));
      if (!hit || !accepted(hit->position().distance(polygon->get_point(i)))) continue;
      r.result = true;
      if (r.pairs)
        projobj_pair(r.sources, r.projected, r.weights, polygon->get_point(i), hit->position());
      else
        output[i] = hit->position();
    }
    if (r.result && !r.test_only && !r.pairs) object_install(target, new KorCgPolygon(output));
  } else if (target->is_coord_sys()) {
    object_frame_onto_curves(r);
  }
}

// A coordinate system's origin to the nearest curve hit, its axis to the
// hit curve's tangent; a strictly closer feature-line hit wins.
void KorDMProjBase::object_frame_onto_curves(ObjectRun& r) {
  Kor3dPoint& origin = r.origin;
  const Kor3dPoint from = origin;
  if (std::unique_ptr<KelCgProjPoint> hit{curve_search(origin, false)}) {
    origin = hit->position();
    r.moved = true;
    const KorCgEntity* reference = hit->reference();
    if (dynamic_cast<const KorCgPolygon*>(reference)) {
      qrt_soft_assertion(kProjObjectSource, kAtObjectPolygonReference);
      r.axis = r.frame.z_axis();
    } else if (const auto* curve = dynamic_cast<const KorCgCurve*>(reference)) {
      r.axis = curve->derivative(hit->uv().u(), 1);
    } else {
      qrt_soft_assertion(kProjObjectSource, kAtObjectOtherReference);
    }
  }
  // A feature-line hit strictly closer than the curve hit moves the
  // origin there; a line of mesh edges gives no tangent, so the axis is z.
  Kor3dPoint feature;
  if (feature_line_used() && feature_line_hit(from, feature) &&
      (!r.moved || feature.distance(from) < origin.distance(from))) {
    origin = feature;
    r.axis = Kor3dVector(0, 0, 1);
    r.moved = true;
  }
}

// Projection types 2 and 3 (onto surfaces, onto mesh boxes).
void KorDMProjBase::object_onto_surfaces(ObjectRun& r) {
  KorDMFastOps& search = r.type == 2 ? surface_search_ : mesh_box_search_;
  if (r.target->is_coord_sys())
    object_frame_onto_surfaces(r, search);
  else if (r.type == 2 && r.target->is_curve() && !r.target->is_polygon())
    object_curve_onto_surfaces(r);
  else if (r.entity)
    object_pointwise(r, search);
}

// A coordinate system's origin to the nearest hit, its axis to the normal
// of a hit surface (z otherwise).
void KorDMProjBase::object_frame_onto_surfaces(ObjectRun& r, KorDMFastOps& search) {
  Kor3dPoint hit;
  KorDMGeometry* hit_object = nullptr;
  KorUVPar uv;
  if (search_point(search, r.origin, hit, &hit_object, &uv) && accepted(hit.distance(r.origin))) {
    r.axis = Kor3dVector(0, 0, 1);
    if (hit_object && hit_object->is_gen_surface()) {
      Kor3dVector normal;
      if (KorDMSurfacePar(uv).srf_evaluate(*hit_object->get_working_entity(), nullptr, &normal, nullptr, nullptr))
        r.axis = normal;
      else
        qrt_soft_assertion(kProjObjectSource, kAtObjectFrameHitNotEvaluated);
    }
    r.origin = hit;
    r.moved = true;
  }
}

// A curve onto the surfaces (type 2): projected along the direction by the
// surface projector, sampled onto the surfaces (meshes, or without a
// direction), then re-approximated.
void KorDMProjBase::object_curve_onto_surfaces(ObjectRun& r) {
  const KorDMProjDiagOptions* options = r.options;
  auto* curve = static_cast<KorCgCurve*>(r.entity);
  const KorDMDiscretization* disc = r.target->get_discretization(projobj_sample_level(r.entity));
  int n = disc ? static_cast<int>(disc->n_points()) : 0;
  if (along_direction_ && options) n = std::max(n, options->discretization);
  KelCgProjStringList list;
  if (along_direction_ && surface_projector_) {
    surface_projector_->set_projection(parallel_projection_);
    surface_projector_->project_curve_discrete(curve, n, list);
  }
  if (n_meshes_in_projector() > 0 || !along_direction_) {
    auto* string = new KelCgProjString();
    sample_curve_onto_surfaces(curve, n, string, &surface_search_, along_direction_,
                               along_direction_ ? &projection_direction_ : nullptr);
    if (string->empty()) {
      delete string;
    } else {
      if (along_direction_)
        for (std::size_t i = 0; i < string->size(); ++i) {
          KelCgProjPoint* p = (*string)[i];
          if ((p->position() - curve->position(p->ref_value())) % projection_direction_.vector() < 0.0)
            p->set_distance(-std::fabs(p->distance()));
        }
      list.append(string);
      if (list.sort_by_ref_values(curve->same_par_tol()).failed())
        qrt_soft_assertion(kProjObjectSource, kAtObjectSortFailed);
    }
  }
  if (!list.empty()) {
    r.result = object_finish_curve(r, list, r.fit_direction);
    if (r.result && !r.test_only && !r.pairs && along_direction_ && options)
      mark_string_transitions(list, options->values, dynamic_cast<KorDMCurveProjDiag*>(r.diagnosis));
  }
}

// Point-wise: surfaces and faces by their sample grid, meshes by their
// vertices, polygons by their points, curves (type 3) by their samples.
void KorDMProjBase::object_pointwise(ObjectRun& r, KorDMFastOps& search) {
  KorDMGeometry* target = r.target;
  KorCgEntity* entity = r.entity;
  const bool pairs = r.pairs;
  KorCgEntity* source = projobj_shape(entity);
  const KorDMDiscretization* disc = target->get_discretization(projobj_sample_level(entity));
  const bool surface_target = target->is_gen_surface();
  const bool curve_target = target->is_curve() && !target->is_polygon();
  const std::size_t count = disc ? disc->n_points() : 0;
  work_points_.set_size(count);
  work_flags_ = KorArray<bool>(count, false);
  work_parameters_.clear();
  KorArray<Kor3dPoint> curve_points;
  bool all_ok = true;
  for (std::size_t i = 0; i < count; ++i) {
    Kor3dPoint q;
    if (!disc->par(i) || !disc->par(i)->evaluate(*source, q)) q = disc->points()[i];
    Kor3dPoint h = q;
    const bool ok = search_point(search, q, h) && accepted(h.distance(q));
    work_points_[i] = q;
    if (ok) {
      r.moved = true;
      if (pairs) projobj_pair(r.sources, r.projected, r.weights, q, h);
      work_points_[i] = h;
    }
    if (!pairs && surface_target) {
      if (along_direction_) work_points_[i] = Kor3dPoint(projection_direction_ % work_points_[i].vector(), 0, 0);
      work_flags_[i] = ok;
      all_ok = all_ok && ok;
    }
    if (!pairs && curve_target && ok) {
      curve_points.append(h);
      work_parameters_.append(disc->param(i));
    }
  }
  if (r.test_only || !r.moved || pairs) {
    r.result = r.moved;
  } else if (surface_target) {
    std::unique_ptr<KorCgEntity> work(source->clone());
    auto* surface = static_cast<KorCgSurface*>(work.get());
    const KorArray<Kor3dPoint> no_points;
    const KorArray<Kor3dVector> no_vectors;
    const KorArray<int> no_indices;
    const bool fitted =
        all_ok ? approx_.surface(surface, disc->ints(), disc->reals(), work_points_, &approximation_value_,
                                 r.fit_direction)
               : approx_.surface(surface, work_flags_, disc->ints(), disc->reals(), work_points_, no_points, no_indices,
                                 no_vectors, no_indices, &approximation_value_, r.fit_direction);
    r.result = fitted && object_install(target, work.release());
  } else if (target->is_mesh()) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto* par = dynamic_cast<const KorDMMeshPar*>(disc->par(i));
      KorScVertex* vertex = par ? par->get_vertex() : nullptr;
      if (!vertex) {
        qrt_soft_assertion(kProjObjectSource, kAtObjectMeshVertexMissing);
        continue;
      }
      vertex->set_geometry(work_points_[i]);
    }
    r.result = true;
  } else if (target->is_polygon()) {
    auto* work = static_cast<KorCgPolygon*>(entity->clone());
    for (std::size_t i = 0; i < count; ++i) {
      const auto* par = dynamic_cast<const KorDMPolygonPar*>(disc->par(i));
      if (!par || par->get_index() < 0) {
        qrt_soft_assertion(kProjObjectSource, kAtObjectPolygonIndexMissing);
        continue;
      }
      work->set_point(static_cast<std::size_t>(par->get_index()), work_points_[i]);
    }
    r.result = object_install(target, work);
  } else if (curve_target && !curve_points.empty()) {
    std::unique_ptr<KorCgEntity> work(entity->clone());
    r.result = approx_.curve(static_cast<KorCgCurve*>(work.get()), work_parameters_, curve_points,
                             &approximation_value_, r.fit_direction, 0, 0) &&
               object_install(target, work.release());
  }
}

// Coordinate-system motion: origin to the hit, z axis turned onto the hit's
// axis on the side of the old z axis.
void KorDMProjBase::object_move_frame(ObjectRun& r) {
  const Kor3dCoordSys& frame = r.frame;
  if (r.moved && !r.test_only) {
    KorArray<Kor3dPoint> from{frame.origin()}, to{r.origin};
    const Kor3dVector z = frame.z_axis();
    if (r.axis.length() > 0.0) {
      Kor3dVector a = r.axis * (z.length() / r.axis.length());
      if (a % z < 0.0) a = -1.0 * a;
      const Kor3dVector g = a * z;
      if (g.length() > 0.0) {
        from.append(frame.origin() + z);
        to.append(r.origin + a);
        from.append(frame.origin() + g);
        to.append(r.origin + g);
      }
    } else {
      qrt_soft_assertion(kProjObjectSource, kAtObjectFrameAxisZero);
    }
    const KorArray<double> ones(from.size(), 1.0);
    KorDMRigidMotion::Info info;
    if (KorDMRigidMotion::compute_info(from.size() == 1, from, to, ones, info)) {
      auto* work = static_cast<KorDMCoordSys*>(r.entity->clone());
      KorDMRigidMotion motion(nullptr);
      motion.apply_to(work, info);
      r.result = object_install(r.target, work);
    } else {
      qrt_soft_assertion(kProjObjectSource, kAtObjectFrameMotionFailed);
    }
  } else if (r.moved) {
    r.result = true;
  }
}

// Control-point write-back into a copy of the object's shape.
void KorDMProjBase::object_write_back_control_points(ObjectRun& r) {
  const auto* polygon = static_cast<const KorCgPolygon*>(control_polygon_object_->get_working_entity());
  KorCgEntity* shape = projobj_shape(r.object_entity);
  std::unique_ptr<KorCgEntity> work(shape->clone());
  bool written = true;
  if (auto* c = dynamic_cast<KorCgControlPointCurve*>(work.get())) {
    if (c->n_control_points() != polygon->n_points()) {
      qrt_soft_assertion(kProjObjectSource, kAtObjectCurveCountDiffers);
      written = false;
    }
    for (std::size_t i = 0; written && i < polygon->n_points(); ++i)
      KorDMCurveKP(static_cast<int>(i)).set_geometry(*work, polygon->get_point(i));
  } else if (auto* s = dynamic_cast<KorCgControlPointSurface*>(work.get())) {
    const std::size_t nu = s->n_control_points_u(), nv = s->n_control_points_v();
    if (nu * nv != polygon->n_points()) {
      qrt_soft_assertion(kProjObjectSource, kAtObjectSurfaceCountDiffers);
      written = false;
    }
    for (std::size_t u = 0; written && u < nu; ++u)
      for (std::size_t v = 0; v < nv; ++v)
        KorDMSurfaceKP(static_cast<int>(u), static_cast<int>(v)).set_geometry(*work, polygon->get_point(u * nv + v));
  } else {
    qrt_soft_assertion(kProjObjectSource, kAtObjectWriteBackUnsupported);
    written = false;
  }
  r.result = written && object_install(r.object, work.release());
}

// Rigid adjustment: each projected point at its source point's distance
// from the centroid, staying on the references.
void KorDMProjBase::object_adjust_rigid_pairs(const KorArray<Kor3dPoint>& sources, KorArray<Kor3dPoint>& projected) {
  Kor3dVector cs, cp;
  const double inv = 1.0 / static_cast<double>(sources.size());
  for (std::size_t j = 0; j < sources.size(); ++j) {
    cs = cs + inv * sources[j].vector();
    cp = cp + inv * projected[j].vector();
  }
  Kor3dPoint centre(cp.x(), cp.y(), cp.z());
  Kor3dPoint on;
  if (project_point(centre, on))
    centre = on;
  else
    qrt_soft_assertion(kProjObjectSource, kAtObjectCentroidNotProjected);
  const Kor3dPoint source_centre(cs.x(), cs.y(), cs.z());
  for (std::size_t j = 0; j < sources.size(); ++j) {
    const double r = source_centre.distance(sources[j]);
    for (int pass = 0; pass < 3; ++pass) {
      const Kor3dVector v = projected[j] - centre;
      if (!(v.length() > 0.0)) break;
      projected[j] = centre + v * (r / v.length());
      if (!project_point(projected[j], on)) break;
      projected[j] = on;
    }
  }
}
