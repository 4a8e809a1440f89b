// Quick surfacing: the intake of the selected curves, the order of the
// structure steps, clearing the structure, the conversion of the surfaces
// into meshes, chord-length parameters and the knot points.
#include <cmath>

#include "KorAssert.h"
#include "KorCgCurve.h"
#include "KorCgPolygon.h"
#include "KorCurvedDiagnosisResult.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorScScan.h"
#include "ScTesselationFactory.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtQsIntakeEmpty = 712;
constexpr int kAtQsIntakeTooSmall = 749;
constexpr int kAtQsIntakeNotFinite = 751;
constexpr int kAtQsIntakeRemovePoint = 780;
constexpr int kAtQsIntakeTooFewPoints = 781;
constexpr int kAtQsIntakeSplitPolygon = 793;
constexpr int kAtQsIntakeClosedPolygon = 813;
constexpr int kAtQsIntakeNoPolygon = 826;
constexpr int kAtQsIntakeClosedCurve = 852;
constexpr int kAtQsIntakeUnknownKind = 867;
constexpr int kAtQsIntakeNothingAccepted = 875;
constexpr int kAtQsConvertRemove = 4204;
constexpr int kAtQsConvertAdd = 4210;
constexpr int kAtQsParametersEmpty = 4337;

bool qs_intake_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Whether every point of a polygon, or samples along a curve, are numbers
// (a bounding box passes over coordinates that are no number).
bool qs_intake_finite_entity(const KorCgEntity* entity) {
  // Every vertex of a polygon is tested, while the samples taken further down from other curves
  // could step over a single bad one.
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity)) {
    for (const Kor3dPoint& point : polygon->points())
      if (!qs_intake_finite(point)) return false;
    return true;
  }
  if (const auto* curve = dynamic_cast<const KorCgCurve*>(entity)) {
    const double start = curve->start_param();
    const double end = curve->end_param();
    if (!std::isfinite(start) || !std::isfinite(end)) return false;
    // The seventeen samples include both ends of the range: for parameters 0 to 4 they lie 0.25
    // apart, from 0 through 4.
    for (int k = 0; k <= 16; ++k)
      if (!qs_intake_finite(curve->position(start + (end - start) * k / 16.0))) return false;
  }
  // An entity that is neither polygon nor curve also passes, because its kind is judged later, in
  // set_selected_curves, which reports and deletes it there.
  return true;
}

}  // namespace

// Takes ownership of the entities: each one ends up either inside a selected object or deleted, so
// the caller must not use the pointers afterwards and must not list the same one twice. An empty
// list is reported and leaves the earlier selection as it was, whereas a list from which nothing
// is accepted still clears that selection.
void KorDMFuncQuickSurfacing::set_selected_curves(const KorArray<KorCgEntity*>& entities) {
  if (entities.empty()) {
    qrt_soft_assertion(kAssertSource, kAtQsIntakeEmpty);
    return;
  }
  prepare_for_modification(true);
  for (const auto& entry : selected_curves()) {
    if (entry.first) entry.first->delete_object(false);
    delete entry.second;
  }
  selected_curves().clear();

  KorCMCache* cache = get_cache();
  // From here on the selection holds the object together with its own new Info record; both are
  // ended by the loop above when the next selection comes in.
  auto take_curve = [this, cache](KorCgEntity* entity) {
    auto* object = new KorDMObject(entity, cache);
    selected_curves().enter(object, new Info());
  };
  const double tolerance = refine_tolerance_;

  for (KorCgEntity* given : entities) {
    KorCgEntity* entity = given;
    if (!entity) continue;
    // A diagnosis result only carries a curve. The curve is cloned before the result is deleted,
    // so that the steps below work on an entity of their own; a result without a curve is dropped
    // without a report.
    if (auto* result = dynamic_cast<KorCurvedDiagnosisResult*>(entity)) {
      const KorCgCurve* curve = result->get_curve();
      entity = curve ? curve->clone() : nullptr;
      delete result;
      if (!entity) continue;
    }
    const Kor3dBBox box = entity->bbox();
    // A box with a coordinate that is no number would pass every size test.
    if (box.is_empty() || !qs_intake_finite(box.min()) || !qs_intake_finite(box.max()) ||
        !qs_intake_finite_entity(entity)) {
      qrt_soft_assertion(kAssertSource, kAtQsIntakeNotFinite);
      delete entity;
      continue;
    }
    if (box.diagonal().length() < tolerance) {
      qrt_soft_assertion(kAssertSource, kAtQsIntakeTooSmall);
      delete entity;
      continue;
    }
    if (is_polygon(entity)) {
      auto* polygon = dynamic_cast<KorCgPolygon*>(entity);
      if (!polygon) {
        qrt_soft_assertion(kAssertSource, kAtQsIntakeNoPolygon);
        delete entity;
        continue;
      }
      std::size_t n = polygon->n_points();
      // Ends that nearly meet are both moved to their midpoint so that they coincide exactly. With
      // a tolerance of 0.01, ends at x = 0 and x = 0.002 both go to x = 0.001.
      if (n >= 2 && polygon->get_point(0).distance(polygon->get_point(n - 1)) < tolerance) {
        const Kor3dPoint middle = (polygon->get_point(0) + polygon->get_point(n - 1)) * 0.5;
        polygon->set_point(0, middle);
        polygon->set_point(n - 1, middle);
      }
      // Runs from the back, so that a removal shifts only points already compared. For five points
      // k takes 3, 2, 1, 0, and of two close neighbours the one with the lower index stays.
      // Starting at 0 for fewer than two points keeps the unsigned index from wrapping.
      for (std::size_t k = n >= 2 ? n - 1 : 0; k-- > 0;) {
        if (polygon->get_point(k).distance(polygon->get_point(k + 1)) < tolerance &&
            polygon->remove_point(k + 1).failed())
          qrt_soft_assertion(kAssertSource, kAtQsIntakeRemovePoint);
      }
      n = polygon->n_points();
      // Merged down to a single point: nothing left to surface.
      if (n < 2) {
        qrt_soft_assertion(kAssertSource, kAtQsIntakeTooFewPoints);
        delete polygon;
        continue;
      }
      // A closed polygon is taken as two open pieces. A square stored as five points, the last
      // repeating the first, is cut at parameter 2, the corner opposite its start.
      if (polygon->closed()) {
        KorCgCurve* second = nullptr;
        // Split at the middle of the parameter range 0 .. n - 1.
        if (n > 2 && polygon->split_right(0.5 * static_cast<double>(n - 1), second).failed())
          qrt_soft_assertion(kAssertSource, kAtQsIntakeSplitPolygon);
        // Testing one piece is enough: both run between the start point and the cut, so their end
        // gaps agree. A polygon through A, B, A, C, A is cut at A again, and is therefore rejected
        // as a whole.
        if (n > 2 && second && second->start_position().distance(second->end_position()) >= tolerance) {
          take_curve(second);
        } else {
          delete second;
          qrt_soft_assertion(kAssertSource, kAtQsIntakeClosedPolygon);
          delete polygon;
          continue;
        }
      }
      take_curve(polygon);
    } else if (is_curve(entity)) {
      auto* curve = static_cast<KorCgCurve*>(entity);
      // Other curves count as closed by the distance of their ends alone, and the ends are not
      // moved together. The cut is at the middle of the parameter range, at 4 for a range of 2 to
      // 6, which need not be the middle of the length.
      if (curve->start_position().distance(curve->end_position()) < tolerance) {
        KorCgCurve* second = nullptr;
        const bool split =
            curve->split_right(0.5 * curve->start_param() + 0.5 * curve->end_param(), second).ok() && second;
        if (split && second->start_position().distance(second->end_position()) >= tolerance) {
          take_curve(second);
        } else {
          qrt_soft_assertion(kAssertSource, kAtQsIntakeClosedCurve);
          delete second;
          delete curve;
          continue;
        }
      }
      // Reached by an open curve and also by a closed one after its split, when the second piece
      // has already been taken.
      take_curve(curve);
    } else {
      qrt_soft_assertion(kAssertSource, kAtQsIntakeUnknownKind);
      delete entity;
    }
  }

  if (selected_curves().empty()) {
    qrt_soft_assertion(kAssertSource, kAtQsIntakeNothingAccepted);
    // The knots and connections named the curves that just ended: no record
    // may keep a pointer to them.
    clear_structure();
    draw();
    return;
  }
  compute_hulls();
  compute_structure();
  compute_surfaces(true);
  draw();
}

// The array is emptied first, so it ends with one point per knot, in the order of the knot list.
// The list must hold no null entries.
void KorDMFuncQuickSurfacing::get_knots(KorArray<Kor3dPoint>& points) const {
  points.resize(0);
  for (const Knot* knot : knots()) points.append(knot->point);
}

// Rebuilds the structure from the selected curves. The projection base runs with working
// parameters during the steps and gets its own back at the end, so an early return added in
// between would have to restore them too.
void KorDMFuncQuickSurfacing::compute_structure() {
  clear_structure();
  // Stays null when there is no object set or modifier, or when projection is switched off for the
  // set's type. Without a curve to refine against, refine_point_set then leaves its points
  // unchanged.
  proj_base_ = nullptr;
  const KorDMModify* modifier = get_modifier();
  if (object_set_ && modifier) {
    const KorDM::ObjectType type = object_set_->get_object_type();
    // Types 1 and 2 each follow their own switch of the modifier; any other type is projected
    // regardless of both.
    const bool applies = type == 1 ? modifier->project_geometry() : type == 2 ? modifier->project_reference() : true;
    if (applies) proj_base_ = modifier->get_proj_base();
  }
  KorDMParam::Proj saved(4, false, false, 50.0, 0.0, true, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir());
  if (proj_base_) {
    proj_base_->get_parameter(saved);
    // The object option and the region settings are carried over from the saved parameters, and
    // the smoothing factor takes the fifth place; the rest are fixed for the computation.
    const KorDMParam::Proj working(2, false, false, 0.0, smoothing_factor(), saved.object_option, false,
                                   saved.show_regions, saved.region_value_1, saved.region_value_2, saved.region_value_3,
                                   5, Kor3dDirection::z_dir());
    proj_base_->set_parameter(working);
  }
  compute_all_knots(true);
  compute_connections();
  compute_normals();
  compute_faces();
  if (faces().empty()) compute_special_face();
  if (proj_base_) proj_base_->set_parameter(saved);
}

// Drops what was derived from the curves but keeps the curves selected. Their knot lists are
// emptied before the knots are deleted, so that no curve record goes on listing ended knots.
void KorDMFuncQuickSurfacing::clear_structure() {
  prepare_for_modification(true);
  for (const auto& entry : selected_curves())
    if (entry.second) entry.second->curve_knots.resize(0);
  delete_knots(knots());
  delete_connections(connections());
  delete_faces(faces());
}

// Replaces each new surface by its mesh in the same slot of the list, and does nothing for
// representation types other than 3.
void KorDMFuncQuickSurfacing::convert_objects() {
  if (rep_type() != 3) return;
  prepare_for_modification(true);
  KorArray<KorDMObject*>& surfaces = new_surfaces();
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    KorDMObject* surface = surfaces[i];
    if (!surface) continue;
    ScTesselationFactory factory(nullptr);
    if (relative())
      factory.set_tesselation_mode(2, static_cast<double>(relative_value()));
    else
      factory.set_tesselation_mode(1, absolute_value());
    KorCgEntity* mesh = factory.tesselate(surface->get_working_entity());
    // A surface that yields no mesh stays as it is in the list, the faces and the set.
    if (!mesh) continue;
    auto* object = new KorDMObject(mesh, get_cache());
    // Faces listing the surface list its mesh from now on: no pointer to the
    // ended surface stays.
    for (Face* face : faces())
      for (KorDMObject*& listed : face->surfaces)
        if (listed == surface) listed = object;
    // Removal from the set ends the surface (the set's rule): it is not
    // deleted a second time here.
    if (!object_set_ || !object_set_->remove_object(surface, false, true)) {
      qrt_soft_assertion(kAssertSource, kAtQsConvertRemove);
      // Without a set there is no removal that would end the surface, so it is ended here.
      if (!object_set_) surface->delete_object(false);
    }
    surfaces[i] = object;
    if (!object_set_ || !object_set_->add_object(object, false, true))
      qrt_soft_assertion(kAssertSource, kAtQsConvertAdd);
  }
}

// Gives each point its summed chord length divided by the total. Points (0,0,0), (3,0,0) and
// (3,1,0) have sums 0, 3 and 4 and get 0, 0.75 and 1. Repeated points share a parameter, which
// fit_approximating_curve allows for by checking for a zero span. Empty input is reported and
// gives an empty array.
void KorDMFuncQuickSurfacing::compute_parameters(const KorArray<Kor3dPoint>& points, KorArray<double>& pars) const {
  pars.resize(0);
  if (points.empty()) {
    qrt_soft_assertion(kAssertSource, kAtQsParametersEmpty);
    return;
  }
  pars.append(0.0);
  for (std::size_t i = 1; i < points.size(); ++i) pars.append(pars[i - 1] + points[i - 1].distance(points[i]));
  const double total = pars[pars.size() - 1];
  // When all points coincide the parameters stay zero, one per point; dividing would turn them
  // into values that are no number.
  if (total == 0.0) return;
  for (double& par : pars) par /= total;
}
