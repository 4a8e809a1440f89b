// Entity fitting of a reference relation: the object's entity follows its
// moved discretisation points (a fit, or a smoothed fit of displacements added
// to the base fit), its moved polygon points, or its moved defining points.
#include <cmath>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMRef.h"
#include "KorDMRefBase.h"

namespace {

constexpr const char* kFitSource = "kordmrefbase";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFitSurfaceCurve = 1210;
constexpr int kAtFitReplaceRefused = 1240;
constexpr int kAtFitCountMismatch = 1262;
constexpr int kAtFitOtherKind = 1290;
constexpr int kAtFitBadPolygonIndex = 1301;
constexpr int kAtFitNotFinite = 1305;

// Looks at no more than the first n points and accepts a shorter array if its points are finite,
// so callers check the count themselves.
bool fit_finite(const KorArray<Kor3dPoint>& points, std::size_t n) {
  for (std::size_t i = 0; i < n && i < points.size(); ++i)
    if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y()) || !std::isfinite(points[i].z())) return false;
  return true;
}

// Adds the base fit's control points to the entity's (which hold the fitted
// displacements).
void fit_add_base(KorCgEntity* entity, const KorCgEntity* base) {
  if (auto* c = dynamic_cast<KorCgControlPointCurve*>(entity)) {
    const auto* b = dynamic_cast<const KorCgControlPointCurve*>(base);
    // Control points are paired by index, so differing counts leave the entity as it is.
    if (!b || b->n_control_points() != c->n_control_points()) return;
    // A base point at z = 10 with a fitted displacement of 0.5 gives 10.5.
    for (std::size_t i = 0; i < c->n_control_points(); ++i)
      c->set_control_point(i, b->control_point(i) + c->control_point(i).vector());
  } else if (auto* s = dynamic_cast<KorCgControlPointSurface*>(entity)) {
    const auto* b = dynamic_cast<const KorCgControlPointSurface*>(base);
    if (!b || b->n_control_points_u() != s->n_control_points_u() || b->n_control_points_v() != s->n_control_points_v())
      return;
    for (std::size_t i = 0; i < s->n_control_points_u(); ++i)
      for (std::size_t j = 0; j < s->n_control_points_v(); ++j)
        s->set_control_point(i, j, b->control_point(i, j) + s->control_point(i, j).vector());
  }
}

}  // namespace

// Overwrites the control points of a curve or surface. All checks come before the first write, so
// false means an unchanged entity. Surplus points are ignored. For surfaces j runs fastest: with
// nu = 4 and nv = 3, control point (2, 1) takes points[7].
bool write_control_points(KorCgEntity* entity, const KorArray<Kor3dPoint>& points) {
  auto* curve = dynamic_cast<KorCgControlPointCurve*>(entity);
  auto* surface = dynamic_cast<KorCgControlPointSurface*>(entity);
  if (!curve && !surface) {
    qrt_soft_assertion(kFitSource, kAtFitOtherKind);
    return false;
  }
  const std::size_t nu = curve ? curve->n_control_points() : surface->n_control_points_u();
  const std::size_t nv = curve ? 1 : surface->n_control_points_v();
  // Fewer points than control points would leave the entity half written.
  if (points.size() < nu * nv) {
    qrt_soft_assertion(kFitSource, kAtFitCountMismatch);
    return false;
  }
  if (!fit_finite(points, nu * nv)) {
    qrt_soft_assertion(kFitSource, kAtFitNotFinite);
    return false;
  }
  // set_control_point keeps the weight of a rational entity.
  for (std::size_t i = 0; i < nu; ++i)
    for (std::size_t j = 0; j < nv; ++j) {
      if (curve)
        curve->set_control_point(i, points[i]);
      else
        surface->set_control_point(i, j, points[i * nv + j]);
    }
  return true;
}

// Chooses the fit by the entity's kind and writes the result into the entity, with parameters from
// the object's discretisation. In difference mode the points of control point entities are
// displacements, otherwise positions.
bool KorDMRefBase::approx_entity(KorCgEntity* entity, KorArray<Kor3dPoint>& points, KorDMObject* geometry) {
  if (!geometry || !entity) return false;
  const KorDMDiscretization* d = geometry->get_discretization(1);
  if (!d) return false;
  // Null only without a modeller, and the difference branches return false in that case before
  // using it. The plain fits take no smoothing.
  const double* smoothing = modeller_ ? &modeller_->working_.smoothing_factor : nullptr;
  if (is_curve(entity)) {
    if (is_surface_curve(entity)) {
      // Curves on surfaces follow through their surface's topology, not here.
      qrt_soft_assertion(kFitSource, kAtFitSurfaceCurve);
      return false;
    }
    auto* curve = static_cast<KorCgCurve*>(entity);
    // A curve without control points gets the plain fit even in difference mode, as there is
    // nothing to add the base fit to.
    if (!difference_mode_ || !is_control_point_curve(entity)) return approx_.curve(curve, d->reals(), points);
    if (!modeller_) return false;
    if (!approx_.curve(curve, d->reals(), points, smoothing)) return false;
    // Between the fit and this call the entity holds bare displacements, so the base has to be
    // added before anyone uses it as geometry.
    fit_add_base(entity, base_fit_);
    return true;
  }
  if (is_surface(entity)) {
    auto* surface = static_cast<KorCgSurface*>(entity);
    if (!difference_mode_ || !dynamic_cast<KorCgControlPointSurface*>(entity))
      return approx_.surface(surface, d->ints(), d->reals(), points);
    if (!modeller_) return false;
    if (!approx_.surface(surface, d->ints(), d->reals(), points, smoothing)) return false;
    fit_add_base(entity, base_fit_);
    return true;
  }
  // A mesh counts as done without reading the points.
  if (is_mesh(entity)) return true;
  if (auto* polygon = dynamic_cast<KorCgPolygon*>(entity)) {
    if (defining_points_) {
      // This works on object_ rather than on the entity passed in, and tells of failures by
      // reports alone.
      rebuild_from_defining_points(points);
      return true;
    }
    const std::size_t n = d->n_points();
    if (points.size() < n) {
      qrt_soft_assertion(kFitSource, kAtFitCountMismatch);
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      // The parameter names the polygon vertex, so point i need not belong to vertex i: if point 0
      // carries index 4, it moves vertex 4. A parameter of another type becomes -1 and is reported
      // below.
      const auto* par = dynamic_cast<const KorDMPolygonPar*>(d->par(i));
      const int index = par ? par->get_index() : -1;
      if (index < 0 || static_cast<std::size_t>(index) >= polygon->n_points()) {
        qrt_soft_assertion(kFitSource, kAtFitBadPolygonIndex);
        // Only this point is skipped; the others still move their vertices.
        continue;
      }
      polygon->set_point(static_cast<std::size_t>(index), points[i]);
    }
    return true;
  }
  qrt_soft_assertion(kFitSource, kAtFitOtherKind);
  return false;
}

// Replaces the geometry of object_ according to its kind: two points for a line, three for an
// ellipse, one per control point for splines. Too few or non-finite points are reported and leave
// the geometry as it was.
void KorDMRefBase::rebuild_from_defining_points(const KorArray<Kor3dPoint>& points) {
  if (!object_) return;
  const KorCgEntity* entity = object_->get_working_entity();
  // For a face, the geometry beneath it decides the kind.
  if (const KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(entity))) entity = face->geometry();
  if (const auto* line = dynamic_cast<const KorCgLine*>(entity)) {
    if (points.size() < 2 || !fit_finite(points, 2)) {
      qrt_soft_assertion(kFitSource, kAtFitCountMismatch);
      return;
    }
    // Position and direction come from the points, while the parameter range is kept from the old
    // line.
    const KorCgLine rebuilt(points[0], points[1] - points[0], KorInterval(line->start_param(), line->end_param()));
    if (object_->update_geometry(&rebuilt, false) == KorDMGeometry::Refused)
      qrt_soft_assertion(kFitSource, kAtFitReplaceRefused);
    return;
  }
  if (dynamic_cast<const KorCgEllipse*>(entity)) {
    if (points.size() < 3 || !fit_finite(points, 3)) {
      qrt_soft_assertion(kFitSource, kAtFitCountMismatch);
      return;
    }
    // Unlike the line, the range comes from ellipse_interval_ and not from the present entity.
    KorCgEllipse rebuilt(ellipse_interval_.start(), ellipse_interval_.end(), points[0], points[1] - points[0],
                         points[2] - points[0]);
    rebuilt.normalize();
    if (object_->update_geometry(&rebuilt, false) == KorDMGeometry::Refused)
      qrt_soft_assertion(kFitSource, kAtFitReplaceRefused);
    return;
  }
  if (is_surface_curve(entity)) {
    qrt_soft_assertion(kFitSource, kAtFitSurfaceCurve);
    return;
  }
  if (is_control_point_curve(entity) || dynamic_cast<const KorCgControlPointSurface*>(entity)) {
    // The working entity is fetched again after the preparation, and a face unwrapped again, so
    // that the points go into the prepared entity and not into the one examined above.
    object_->prepare_for_geometry_modification();
    KorCgEntity* target = object_->get_working_entity();
    if (KorBrFace* face = KorBrFace::cast(target)) target = face->geometry();
    // Count and finiteness are checked in there, hence no test in this branch.
    write_control_points(target, points);
    return;
  }
  qrt_soft_assertion(kFitSource, kAtFitOtherKind);
}
