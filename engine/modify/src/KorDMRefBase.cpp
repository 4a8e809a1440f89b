// KorDMRefBase: building a reference relation from an object's discretisation
// or defining points, its activation and evaluation, and its display.
#include "KorDMRefBase.h"

#include <cmath>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMCrowningLinks.h"
#include "KorDMGeometry.h"
#include "KorDMMove.h"
#include "KorDMObject.h"
#include "KorDMRef.h"
#include "KorDMRefBaseInfo.h"
#include "KorDMTopoParams.h"
#include "KorDMUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

constexpr const char* kRelationSource = "kordmrefbase";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtRelEvaluationFailed = 410;
constexpr int kAtRelDefiningKind = 436;
constexpr int kAtRelCrowningNotSurface = 478;
constexpr int kAtRelParameterLeft = 487;
constexpr int kAtRelRigidRefPosition = 495;
constexpr int kAtRelListGiven = 560;
constexpr int kAtRelListMissing = 572;
constexpr int kAtRelDisplayLists = 640;
constexpr int kAtRelCrowningReset = 402;
constexpr int kAtRelReferenceNotEvaluable = 482;

// Property type as the modeller reads it: 0 free-form, 1 kept, 2 rigid.
int relation_property(const KorDMObject* object) {
  // A null object or one without a property counts as type 0, so callers may pass either without a
  // check.
  const KorDMProperty* property = object ? object->get_property() : nullptr;
  return property ? property->get_type() : 0;
}

// A face's foot point counts as inside only when it lies inside the face's
// loops and is a true foot: the offset stands on the surface (a foot held at
// the face's boundary has an offset with a tangential part).
bool relation_inside_face(const KorBrFace* face, const KorUVPar& uv, const Kor3dVector& offset) {
  if (!face || !face->geometry() || !face->param_in_face(uv)) return false;
  // An offset of at most 1e-9 has no usable direction, so a point lying on the surface passes on
  // the loop test alone. The negated comparison also sends a NaN length down this path.
  const double length = offset.length();
  if (!(length > 1e-9)) return true;
  Kor3dVector n;
  if (!face->geometry()->normal(uv, n) || !(n.length() > 0.0)) return false;
  // The cosine between normal and offset must reach 1 - 1e-6, which allows a tilt of about 0.08
  // degrees. The absolute value accepts points on either side of the face, and multiplying by both
  // lengths avoids normalising.
  return std::fabs(n % offset) >= (1.0 - 1e-6) * n.length() * length;
}

// For a face this gives the surface beneath it, for anything else the working entity itself. The
// object must not be null.
const KorCgEntity* relation_surface_of(const KorDMObject* object) {
  const KorCgEntity* entity = object->get_working_entity();
  if (const KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(entity))) return face->geometry();
  return entity;
}

// The search names a mesh vertex by its number in the mesh's vertex order (a
// polygon parameter); the infos hold the vertex itself, so that they evaluate
// on the mesh. Other parameters are handed back as they are.
KorDMPar* relation_mesh_vertex_par(const KorDMObject* found, KorDMPar* par) {
  const auto* mesh = found ? dynamic_cast<const KorScMesh*>(found->get_working_entity()) : nullptr;
  // Only a polygon parameter found on a mesh is converted. Past this line the function owns par,
  // so the caller must go on with the returned pointer and drop its own.
  if (!mesh || !par || par->kind() != KorDMPar::Polygon) return par;
  const int wanted = static_cast<const KorDMPolygonPar*>(par)->get_index();
  int n = 0;
  KorScVertex* vertex = nullptr;
  for (KorScMeshVertexIterator it(mesh); !it.done() && !vertex; it.next(), ++n)
    if (n == wanted) vertex = it.current_item();
  delete par;
  // A number beyond the last vertex leaves vertex null and yields a null parameter. The caller
  // then fails to evaluate it and keeps the point fixed.
  return vertex ? new KorDMMeshPar(vertex) : nullptr;
}

// The point of the parameter on the reference, where the infos evaluate it.
bool relation_parameter_point(const KorDMObject* found, const KorDMPar* par, Kor3dPoint& point) {
  // A null object, entity or parameter gives false, as does a point with a NaN or infinite
  // coordinate, so no such value can enter an offset.
  const KorCgEntity* entity = found ? found->get_stored_entity() : nullptr;
  return par && entity && par->evaluate(*entity, point) && std::isfinite(point.x()) && std::isfinite(point.y()) &&
         std::isfinite(point.z());
}

}  // namespace

KorDMRefBase::KorDMRefBase(KorDMObject* object, KorDMRef* modeller)
    : object_(object), rigid_motion_(object), modeller_(modeller) {
  KorCgEntity* polygon = new KorCgPolygon();
  // This private polygon object stands in for the object as geometry_ whenever only its defining
  // points follow the references.
  polygon_object_ = new KorDMObject(polygon, nullptr);
}

KorDMRefBase::~KorDMRefBase() {
  // The infos and display items go first: clear_display still needs modeller_ to reach the view,
  // so the pointers are reset only afterwards.
  delete_infos();
  delete base_fit_;
  base_fit_ = nullptr;
  clear_display();
  if (polygon_object_) polygon_object_->delete_object(false);
  polygon_object_ = nullptr;
  object_ = nullptr;
  modeller_ = nullptr;
  geometry_ = nullptr;
}

void KorDMRefBase::delete_infos() {
  // The array owns its infos. Null entries are harmless here, which matters because
  // update_relation fills the array with nulls before building.
  for (KorDMRefBaseInfo* info : infos_) delete info;
  infos_.clear();
}

bool KorDMRefBase::has_reference(const KorDMObject* object) const {
  return references_.contains(const_cast<KorDMObject*>(object));
}

bool KorDMRefBase::fast_flag(const KorDMRefBaseInfo* info) const {
  // An info without a reference object, such as one for a fixed point, is never fast. The flag
  // itself is kept per reference object in the modeller's map, and a reference missing from that
  // map also gives false.
  if (!info || !modeller_ || !info->get_ref_object() || !modeller_->data()) return false;
  const int* flag = modeller_->ref_objects().find(info->get_ref_object());
  return flag && *flag != 0;
}

// Loads the points that define the entity's shape into the private polygon and returns false for a
// kind it cannot handle. The order in which points are stored here is the order in which they
// later come back for rebuilding.
bool KorDMRefBase::fill_defining_points(const KorCgEntity* entity) {
  auto* polygon = dynamic_cast<KorCgPolygon*>(polygon_object_->get_working_entity());
  if (!polygon) return false;
  KorArray<Kor3dPoint> points;
  // Stays true for lines and ellipses, whose discretisation is therefore dropped on every call.
  // The other kinds compare point counts and keep the discretisation when the number is unchanged.
  bool resized = true;
  if (const auto* line = dynamic_cast<const KorCgLine*>(entity)) {
    points = {line->root_point(), line->root_point() + line->direction()};
  } else if (const auto* ellipse = dynamic_cast<const KorCgEllipse*>(entity)) {
    // Centre and axis points say nothing about where an arc starts and ends, so the parameter
    // interval is kept separately.
    ellipse_interval_ = KorInterval(ellipse->start_param(), ellipse->end_param());
    points = {ellipse->center(), ellipse->center() + ellipse->axis_1(), ellipse->center() + ellipse->axis_2()};
  } else if (const KorBrSurfaceCurve* on_surface = KorBrSurfaceCurve::cast(entity)) {
    // A curve on a surface is defined by the surface points over its uv
    // control points; the rebuild takes them back into the parameter plane.
    const KorCgSurface* surface = on_surface->surface_ref();
    if (!surface) {
      qrt_soft_assertion(kRelationSource, kAtRelDefiningKind);
      return false;
    }
    for (std::size_t i = 0; i < on_surface->n_control_points(); ++i)
      points.append(surface->position(on_surface->control_point(i)));
    // The count has to be compared before set_points below replaces the polygon's old points.
    resized = points.size() != polygon->n_points();
  } else if (const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(entity)) {
    curve->get_control_points(points);
    resized = points.size() != polygon->n_points();
  } else if (const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(entity)) {
    // u index outer, v index inner.
    surface->get_control_points(points, false);
    resized = points.size() != polygon->n_points();
  } else {
    qrt_soft_assertion(kRelationSource, kAtRelDefiningKind);
    return false;
  }
  polygon->set_points(points);
  if (resized) polygon_object_->delete_discretization();
  return true;
}

// Rebuilds the infos from the current shapes: choose the geometry to sample, find a reference for
// each sample point, then prepare weights or a base fit. It must run before init, which looks up
// changed references in references_. Objects of property type 1 are left alone.
void KorDMRefBase::update_relation() {
  if (!modeller_) return;
  modeller_->trace("in: KorDMRefBase::update_relation");
  if (!object_ || relation_property(object_) == 1) return;
  KorDMRef& m = *modeller_;
  KorDMFuncCrowning* crowning = m.get_crowning();
  if (crowning && !kordm_crowning::reset_object(crowning, object_))
    qrt_soft_assertion(kRelationSource, kAtRelCrowningReset);
  const bool single = m.single_coordsys_;
  // With a single coordinate system every point follows the first entry of the modeller's
  // reference map, and no search is made.
  KorDMObject* single_reference =
      single && m.data() && !m.ref_objects().empty() ? m.ref_objects().begin()->first : nullptr;
  // The flag belongs to the modeller and is cleared here, so the first relation updated after a
  // change refreshes the references for the relations that follow.
  if (m.discretisation_dirty_) {
    for (const auto& entry : m.ref_objects()) m.reference_search_.update_discretization(entry.first);
    m.discretisation_dirty_ = false;
    if (single_reference) m.coordsys_transform_ = Kor3dTransform(single_reference->get_coord_sys(false), 0);
  }
  // Mode.
  const KorCgEntity* entity = object_->get_working_entity();
  const bool shape_object = object_->is_curve() || object_->is_gen_surface();
  // Defining points are used only for free-form curves and surfaces. Rigid objects and other kinds
  // are sampled through their own discretisation.
  defining_points_ =
      polygon_object_ && relation_property(object_) == 0 && shape_object && (m.working_.only_kp || single);
  geometry_ = object_;
  if (defining_points_) {
    const KorCgEntity* source = object_->is_face() ? relation_surface_of(object_) : entity;
    if (fill_defining_points(source)) {
      geometry_ = polygon_object_;
    } else {
      defining_points_ = false;
      // A null geometry_ ends this update just below and also makes doit return false, so an
      // entity without usable defining points is not moved.
      geometry_ = nullptr;
    }
  }
  if (!geometry_) return;
  const KorDMDiscretization* d = geometry_->get_discretization(sample_level(geometry_));
  const KorCgEntity* g_entity = geometry_->get_working_entity();
  if (!d || !g_entity) return;
  const std::size_t n = d->n_points();
  references_.clear();
  delete_infos();
  // There is one info per discretisation point, and doit relies on info i belonging to new point
  // i. Both sides must therefore use the same sample level.
  infos_.resize(n);
  for (std::size_t i = 0; i < n; ++i) infos_[i] = nullptr;

  // A single coordinate system overrides the rigid property: the points are then followed directly
  // instead of being collected for a rigid motion.
  const bool rigid = !single && relation_property(object_) == 2;
  weights_.clear();
  if (rigid) {
    initial_points_.resize(n);
    weights_.resize(n);
    rigid_motion_.init(false);
  } else if (!single && m.working_.smoothing_factor > 0.0 && (geometry_->is_curve() || geometry_->is_gen_surface())) {
    // Start points are needed only for rigid weighting and for the smoothing base fit. An empty
    // array tells the loop below not to record them.
    initial_points_.resize(n);
  } else {
    initial_points_.clear();
  }
  if (single_reference) references_.enter(single_reference, 0);

  // A negative low means that no distance has been recorded yet; real distances cannot be
  // negative.
  double low = -1.0, high = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    Kor3dPoint x;
    // The position is evaluated on the entity rather than read from the discretisation, which can
    // be kept while the polygon's points change. The stored point serves only as a fallback.
    const KorDMPar* point_par = d->par(i);
    if (!point_par || !point_par->evaluate(*g_entity, x)) {
      qrt_soft_assertion(kRelationSource, kAtRelEvaluationFailed);
      x = d->points()[i];
    }
    if (!initial_points_.empty()) initial_points_[i] = x;
    if (single) {
      infos_[i] = new KorDMRefBaseCoordSys(single_reference, x, m.coordsys_transform_);
      continue;
    }
    KorResult result;
    KorDMGeometry* found_geometry = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    // Along a direction the whole line is searched, so that points on
    // either side of a reference follow it.
    if (m.working_.projection)
      m.reference_search_.intersect_with_a_line(x, m.working_.direction.vector(), result, found_geometry, par, offset,
                                                0, nullptr, nullptr, false);
    else
      m.reference_search_.find_closest_point(x, result, found_geometry, par, offset, 0, nullptr, nullptr);
    // The search gives the foot point minus the point; the infos keep the
    // offset from the foot point to the point.
    offset = offset * -1.0;
    auto* found = dynamic_cast<KorDMObject*>(found_geometry);
    // Four cases pin a point: a failed search, a result that is no KorDMObject, a warning while
    // crowning, and an offset beyond the permitted deviation. With a limit of 5, an offset of
    // length 6 pins the point and one of length 5 does not.
    bool fixed = result.failed() || !found || (result.is_warning() && crowning) ||
                 (m.working_.use_max_deviation && offset.length() > m.working_.max_deviation);
    bool inside = true;
    if (!fixed) {
      const bool on_surface = par && found->is_gen_surface() && par->kind() == KorDMPar::Surface;
      const KorUVPar uv = on_surface ? static_cast<const KorDMSurfacePar*>(par)->get_uv() : KorUVPar();
      // In this mode the inside flag stays true and no second search is made, so a point is not
      // dropped for lying outside its reference.
      if (m.working_.outside_mode == 3) {
        if (on_surface && !inside_parameter_range(relation_surface_of(found), uv, nullptr, nullptr)) {
          delete par;
          par = new KorDMSurfacePar(uv);
        }
      } else {
        if (on_surface) {
          bool snapped = false;
          // Faces are tested against their loops and the direction of the offset, plain surfaces
          // only against their parameter range. Other references rely on the search result being
          // normal.
          inside = found->is_face() ? relation_inside_face(KorBrFace::cast(found->get_working_entity()), uv, offset)
                                    : inside_parameter_range(relation_surface_of(found), uv, &snapped, nullptr);
        } else {
          inside = result.normal();
        }
        if (!inside) {
          // Mode 1 pins an outside point. Otherwise a surface reference triggers a second search,
          // while a curve or other reference is kept although the point lies outside it.
          if (m.working_.outside_mode == 1) {
            fixed = true;
          } else if (found->is_gen_surface()) {
            // The old parameter belongs to the first reference and must be freed before the second
            // search writes to the same pointer.
            delete par;
            par = nullptr;
            KorScHashMap<KorDMGeometry*, void*> filter;
            filter.enter(found, nullptr);
            KorResult second;
            KorDMGeometry* second_geometry = nullptr;
            Kor3dVector second_offset;
            m.reference_search_.find_closest_point(x, second, second_geometry, par, second_offset, 2, nullptr, &filter);
            auto* second_found = dynamic_cast<KorDMObject*>(second_geometry);
            if (second.failed() || !second_found) {
              fixed = true;
            } else {
              found = second_found;
              // The second search uses the same sign convention, so its offset is reversed too.
              // Reference, parameter and offset must change together, since the info is built from
              // all three.
              offset = second_offset * -1.0;
            }
          }
        }
      }
    }
    // The crowning field lives on a reference surface: a point whose
    // reference is not a surface or face stays where it is.
    if (!fixed && crowning && !found->is_gen_surface()) {
      qrt_soft_assertion(kRelationSource, kAtRelCrowningNotSurface);
      fixed = true;
    }
    // The infos follow the reference at the parameter's own point. Where the
    // search's foot is not that point (the nearest vertex of a polygon or a
    // mesh stands for a foot between vertices), the offset is taken from the
    // parameter's point, so that an unmoved reference leaves the point where
    // it is. A parameter the reference cannot evaluate keeps the point fixed.
    if (!fixed && !crowning) {
      // The call may free par and return another pointer or null, so the result has to replace it
      // before anything else uses it.
      par = relation_mesh_vertex_par(found, par);
      Kor3dPoint at;
      if (!relation_parameter_point(found, par, at)) {
        qrt_soft_assertion(kRelationSource, kAtRelReferenceNotEvaluable);
        fixed = true;
      } else if ((at + offset).distance(x) > 1e-9) {
        // Example: for x = (0,0,5) with its foot at (0.4,0,0), the offset is (-0.4,0,5). If the
        // parameter names the vertex (0,0,0), the sum misses x by 0.4, so the offset becomes
        // (0,0,5).
        offset = x - at;
      }
    }
    if (fixed) {
      // No info takes over the parameter of a fixed point, so it is freed here. It may be null,
      // which delete accepts.
      delete par;
      infos_[i] = new KorDMRefBaseFix(x);
      if (rigid) {
        weights_[i] = 0.0;
        // A fixed point counts as distance zero, which pulls the lower end of the weight scale
        // down to zero.
        low = 0.0;
      }
      continue;
    }
    if (crowning) {
      infos_[i] = new KorDMRefBaseCrowning(crowning, found, par, offset);
    } else if (m.working_.rotation && found->is_gen_surface()) {
      // Rotation needs a surface normal to follow, so curves and other references fall through to
      // plain translation. The inside flag is still false for a point that went through the second
      // search.
      infos_[i] = new KorDMRefBaseRotate(found, par, x, offset, inside);
    } else {
      infos_[i] = new KorDMRefBaseTranslate(found, par, offset);
    }
    // The info is expected to take the parameter and leave this pointer null. One that is still
    // set is reported and freed.
    if (par) {
      qrt_soft_assertion(kRelationSource, kAtRelParameterLeft);
      delete par;
    }
    // Each reference is entered once however many points follow it. init uses this map to decide
    // whether a change concerns this object.
    if (!references_.contains(found)) references_.enter(found, 0);
    if (rigid) {
      Kor3dPoint r;
      if (!infos_[i]->get_ref_position(r, true)) {
        qrt_soft_assertion(kRelationSource, kAtRelRigidRefPosition);
        r = initial_points_[i];
      }
      // For now the weight holds the raw distance from the point to its reference position. It can
      // be scaled only after the loop, when the smallest and largest distances are known.
      weights_[i] = (r - initial_points_[i]).length();
      if (weights_[i] > high) high = weights_[i];
      if (low < 0.0 || weights_[i] < low) low = weights_[i];
    }
  }

  delete base_fit_;
  base_fit_ = nullptr;
  difference_mode_ = false;
  if (!single) {
    if (rigid) {
      // Distances are mapped linearly onto 1 to 10: with low 2 and high 8, a distance of 5 gives 3
      // * 9 / 6 + 1 = 5.5. Equal distances would divide by zero, so all weights are then 1.
      for (double& w : weights_) w = low < high ? (w - low) * 9.0 / (high - low) + 1.0 : 1.0;
    } else if (m.working_.smoothing_factor > 0.0 && (geometry_->is_curve() || geometry_->is_gen_surface())) {
      const KorCgEntity* source =
          geometry_->is_face() ? relation_surface_of(geometry_) : geometry_->get_working_entity();
      // A clone is fitted to the unmoved points, so the object itself stays untouched. If the fit
      // succeeds, doit works with displacements; if not, the clone is dropped and doit uses full
      // positions.
      base_fit_ = source ? source->clone() : nullptr;
      KorArray<Kor3dPoint> points = initial_points_;
      if (base_fit_ && approx_entity(base_fit_, points, geometry_)) {
        difference_mode_ = true;
      } else {
        delete base_fit_;
        base_fit_ = nullptr;
      }
    }
  }
  draw();
}

// Decides whether the relation takes part in the coming modification. doit and apply_rigid_motion
// do nothing unless this has returned true. With force set, the check for changed references is
// skipped.
bool KorDMRefBase::init(bool force) {
  active_ = false;
  if (!object_ || relation_property(object_) == 1) return false;
  if (force) {
    active_ = true;
  } else if (modeller_) {
    for (const auto& entry : modeller_->reference_modifications_)
      if (references_.contains(entry.first)) active_ = true;
  }
  vertex_positions_.clear();
  const bool single = modeller_ && modeller_->single_coordsys_;
  // Vertices are gathered only for meshes that doit moves point by point. A rigid mesh is left out
  // because its points are merely collected for the motion.
  if (active_ && geometry_ && geometry_->is_mesh() && (relation_property(object_) == 0 || single)) {
    const KorDMDiscretization* d = geometry_->get_discretization(sample_level(geometry_));
    const std::size_t n = d ? d->n_points() : 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto* par = dynamic_cast<const KorDMMeshPar*>(d->par(i));
      KorScVertex* vertex = par ? par->get_vertex() : nullptr;
      // A null is appended when a parameter names no vertex, so that entry i still belongs to
      // discretisation point i.
      vertex_positions_.append(vertex);
    }
  }
  return active_;
}

int KorDMRefBase::sample_level(KorDMObject* geometry) {
  return geometry ? KorDMMove::sample_level(geometry->get_working_entity()) : 1;
}

// Evaluates the infos into the discretisation's new points. Free-form objects, and any object
// under a single coordinate system, are then refitted at once; rigid ones only add their points,
// targets and weights to the caller's lists.
bool KorDMRefBase::doit(KorArray<Kor3dPoint>* points, KorArray<Kor3dPoint>* targets, KorArray<double>* weights) {
  if (!geometry_ || !active_) return false;
  KorDMDiscretization* d = geometry_->get_discretization_for_mod(sample_level(geometry_));
  if (!d) return false;
  KorArray<Kor3dPoint>& N = d->get_new_points();
  // The smaller size bounds the loop in case the discretisation was rebuilt with another point
  // count since the infos were made.
  const std::size_t n = N.size() < infos_.size() ? N.size() : infos_.size();
  if (modeller_) {
    for (std::size_t i = 0; i < n; ++i) {
      const KorDMRefBaseInfo* info = infos_[i];
      if (!info) continue;
      const bool fast = fast_flag(info);
      if (difference_mode_) {
        Kor3dVector v;
        info->get_difference(v, fast);
        // In difference mode the new points hold displacement vectors stored as points, not
        // positions, and must not be read as locations.
        N[i] = Kor3dPoint(v.x(), v.y(), v.z());
      } else if (!vertex_positions_.empty()) {
        info->get_position(N[i], fast);
        // Mesh vertices receive their new position directly, in addition to the new points.
        if (i < vertex_positions_.size() && vertex_positions_[i]) vertex_positions_[i]->set_geometry(N[i]);
      } else {
        info->get_position(N[i], fast);
      }
    }
  }
  const bool single = modeller_ && modeller_->single_coordsys_;
  if (relation_property(object_) == 0 || single) {
    if (modeller_ && !single) {
      // Lists passed for a directly fitted object are reported but neither read nor filled, and
      // the work carries on.
      for (const void* list :
           {static_cast<const void*>(points), static_cast<const void*>(targets), static_cast<const void*>(weights)})
        if (list) qrt_soft_assertion(kRelationSource, kAtRelListGiven);
    }
    // Preparing the entity for change drops its discretisation: keep the
    // followed points first.
    KorArray<Kor3dPoint> followed = N;
    // The private polygon is not prepared, since only the object's own entity is about to be
    // changed; meshes are skipped as well.
    if (geometry_ == object_ && !geometry_->is_mesh()) geometry_->prepare_for_geometry_modification();
    KorCgEntity* entity = geometry_->get_working_entity();
    // For a face the fit works on the surface beneath it, not on the face entity.
    if (KorBrFace* face = KorBrFace::cast(entity)) entity = face->geometry();
    return approx_entity(entity, followed, geometry_);
  }
  bool missing = false;
  for (const void* list :
       {static_cast<const void*>(points), static_cast<const void*>(targets), static_cast<const void*>(weights)})
    if (!list) {
      // The loop does not stop at the first null, so each missing list gets its own report before
      // the method gives up.
      qrt_soft_assertion(kRelationSource, kAtRelListMissing);
      missing = true;
    }
  if (missing) return false;
  for (std::size_t i = 0; i < initial_points_.size() && i < N.size() && i < weights_.size(); ++i) {
    // Entries are appended, so several relations can add to the same lists. Index i must mean the
    // same point in all three, which is why they grow together.
    points->append(initial_points_[i]);
    targets->append(N[i]);
    weights->append(weights_[i]);
  }
  // False here does not signal an error: the object's shape has not been changed yet, as the
  // motion is applied later through apply_rigid_motion.
  return false;
}

// Second step for rigid objects, once a motion is available. An inactive relation returns false
// without moving anything.
bool KorDMRefBase::apply_rigid_motion(const KorDMRigidMotion::Info& info) {
  if (!active_) return false;
  return rigid_motion_.apply(info, false);
}

// ---- display -----------------------------------------------------------------------------

void KorDMRefBase::draw() {
  if (!modeller_ || !modeller_->view_) return;
  KorDiDraw* view = modeller_->view_;
  if (attributes_.empty()) {
    // Slot 0 belongs to the points without a reference and slot 1 to the offset vectors; both
    // arrays keep the same length.
    attributes_ = {nullptr, nullptr};
    item_keys_ = {nullptr, nullptr};
  }
  // These buffers are static and keep their contents between calls and across objects, so they
  // must be cleared before each use.
  static KorArray<Kor3dPoint> free_points, referenced_points;
  static KorArray<Kor3dVector> offsets;
  free_points.clear();
  referenced_points.clear();
  offsets.clear();
  if (modeller_->view_level_ != 2) {
    KorDMUtils_view3(view, item_keys_[0]);
    KorDMUtils_view3(view, item_keys_[1]);
    return;
  }
  for (const KorDMRefBaseInfo* info : infos_) {
    if (!info) continue;
    Kor3dPoint p, r;
    info->get_position(p, true);
    if (info->get_ref_position(r, true)) {
      referenced_points.append(p);
      // The vector runs from the point to its reference position, opposite to the offset held in
      // the infos.
      offsets.append(r - p);
    } else {
      free_points.append(p);
    }
  }
  if (free_points.empty()) {
    KorDMUtils_view3(view, item_keys_[0]);
  } else {
    KorDi3dPointArrayItem item(free_points, 0);
    if (KorDMUtils_view1(view, attributes_[0], &item))
      if (auto* a = dynamic_cast<KorDaGaAttrib*>(attributes_[0])) a->set_style(16, 3, 2);
    KorDMUtils_view2(view, attributes_[0], item_keys_[0], &item);
  }
  if (referenced_points.empty()) {
    KorDMUtils_view3(view, item_keys_[1]);
  } else {
    KorDi3dVectorArrayItem item(referenced_points, offsets);
    if (KorDMUtils_view1(view, attributes_[1], &item))
      if (auto* a = dynamic_cast<KorDaGaAttrib*>(attributes_[1])) a->set_style(16, 1, 1);
    KorDMUtils_view2(view, attributes_[1], item_keys_[1], &item);
  }
}

// Releases the items before the attributes and leaves both arrays empty, so a later draw sets up
// its two slots again. Calling it twice is harmless.
void KorDMRefBase::clear_display() {
  if (attributes_.size() != item_keys_.size()) qrt_soft_assertion(kRelationSource, kAtRelDisplayLists);
  KorDiDraw* view = modeller_ ? modeller_->view_ : nullptr;
  for (std::size_t i = 0; i < item_keys_.size(); ++i) {
    // With a view, the item is released through it; without one, it is deleted directly.
    if (view)
      KorDMUtils_view3(view, item_keys_[i]);
    else
      delete item_keys_[i];
    item_keys_[i] = nullptr;
  }
  for (KorAttrib* attribute : attributes_) delete attribute;
  attributes_.clear();
  item_keys_.clear();
}
