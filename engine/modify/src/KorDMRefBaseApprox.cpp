// Entity fitting of a reference relation: the object's entity follows its
// moved discretisation points (a fit, or a smoothed fit of displacements added
// to the base fit), its moved polygon points, or its moved defining points.
#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMRef.h"
#include "KorDMRefBase.h"
#include "KorDMUtils.h"

namespace {

constexpr const char* kFitSource = "kordmrefbase";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFitSurfaceSearch = 1210;
constexpr int kAtFitSurfaceRepair = 1225;
constexpr int kAtFitReplaceRefused = 1240;
constexpr int kAtFitCountMismatch = 1262;
constexpr int kAtFitOtherKind = 1290;
constexpr int kAtFitBadPolygonIndex = 1301;
constexpr int kAtFitNotFinite = 1305;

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
    if (!b || b->n_control_points() != c->n_control_points()) return;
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

// Sides of a surface's sample grid (ints {nu, nv}, reals the u values then
// the v values, point i + nu * j) whose followed points all stay where the
// surface now is (positions), or do not move (displacements), and that lie
// on the surface's own parameter bounds: the fit keeps their outer rows of
// control points, so a boundary the references leave in place stays exactly
// in place instead of taking the least-squares error of the interior.
unsigned fit_unmoved_sides(const KorCgControlPointSurface& surface, const KorDMDiscretization& d,
                           const KorArray<Kor3dPoint>& points, bool displacements) {
  const KorArray<int>& ints = d.ints();
  const KorArray<double>& reals = d.reals();
  if (ints.size() != 2 || ints[0] < 2 || ints[1] < 2) return 0;
  const auto gu = static_cast<std::size_t>(ints[0]), gv = static_cast<std::size_t>(ints[1]);
  if (reals.size() != gu + gv || points.size() < gu * gv) return 0;
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  const double eps_u = 1e-9 * std::fabs(hi.u() - lo.u()), eps_v = 1e-9 * std::fabs(hi.v() - lo.v());
  const auto at = [&](std::size_t i, std::size_t j) {
    const Kor3dPoint& p = points[i + gu * j];
    if (displacements) return p.vector().geom_zero();
    return p.geom_equal(surface.position(KorUVPar(reals[i], reals[gu + j])));
  };
  const auto column_stays = [&](std::size_t i) {
    for (std::size_t j = 0; j < gv; ++j)
      if (!at(i, j)) return false;
    return true;
  };
  const auto row_stays = [&](std::size_t j) {
    for (std::size_t i = 0; i < gu; ++i)
      if (!at(i, j)) return false;
    return true;
  };
  unsigned sides = 0;
  if (std::fabs(reals[0] - lo.u()) <= eps_u && column_stays(0)) sides |= KorDMApprox::kSideUMin;
  if (std::fabs(reals[gu - 1] - hi.u()) <= eps_u && column_stays(gu - 1)) sides |= KorDMApprox::kSideUMax;
  if (std::fabs(reals[gu] - lo.v()) <= eps_v && row_stays(0)) sides |= KorDMApprox::kSideVMin;
  if (std::fabs(reals[gu + gv - 1] - hi.v()) <= eps_v && row_stays(gv - 1)) sides |= KorDMApprox::kSideVMax;
  return sides;
}

// Takes points in space into the parameter plane of a surface: each point is
// searched on the surface (along `along` when given, else its closest point)
// and becomes (u, v, z) of its foot point. A search that fails or finds no
// surface parameter is reported and stops the conversion (false): its point
// would otherwise stand as a parameter.
bool fit_points_to_parameter_space(const KorCgSurface* surface, const Kor3dDirection* along,
                                   KorArray<Kor3dPoint>& points, std::size_t n, double z) {
  if (!surface) {
    qrt_soft_assertion(kFitSource, kAtFitSurfaceSearch);
    return false;
  }
  KorCgEntity* held = const_cast<KorCgSurface*>(surface);
  auto* carrier = new KorDMGeometry(held, nullptr);
  bool ok = true;
  {
    KorDMFastOps search(true, true);
    search.add_object(carrier, 3);
    for (std::size_t i = 0; i < n && i < points.size() && ok; ++i) {
      KorResult result;
      KorDMGeometry* found = nullptr;
      KorDMPar* par = nullptr;
      Kor3dVector offset;
      if (along)
        search.intersect_with_a_line(points[i], along->vector(), result, found, par, offset, 0, nullptr, nullptr,
                                     false);
      else
        search.find_closest_point(points[i], result, found, par, offset, 0, nullptr, nullptr);
      const auto* uv_par = dynamic_cast<const KorDMSurfacePar*>(par);
      if (result.failed() || found != carrier || !uv_par) {
        qrt_soft_assertion(kFitSource, kAtFitSurfaceSearch);
        ok = false;
      } else {
        points[i] = Kor3dPoint(uv_par->get_uv().u(), uv_par->get_uv().v(), z);
      }
      delete par;
    }
  }
  // The surface belongs to the curve's owner: hand it back before the carrier goes.
  carrier->release_entity();
  delete carrier;
  return ok;
}

// A curve on a surface whose parameter-space points left the surface's range
// takes back the definition it had before (reported when that fails).
void fit_keep_inside(KorDMObject* geometry, KorCgCurve* curve, const KorCgCurve* saved) {
  if (!saved || check_for_inside_validity(geometry, false, curve)) return;
  if (!update_qrt_curve_from_qrt_curve(curve, saved, false).ok()) qrt_soft_assertion(kFitSource, kAtFitSurfaceRepair);
}

}  // namespace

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
  // Whoever watches the entity learns that its coefficients changed.
  entity->notify();
  return true;
}

bool KorDMRefBase::approx_entity(KorCgEntity* entity, KorArray<Kor3dPoint>& points, KorDMObject* geometry) {
  if (!geometry || !entity) return false;
  const KorDMDiscretization* d = geometry->get_discretization(sample_level(geometry));
  if (!d) return false;
  const double* smoothing = modeller_ ? &modeller_->working_.smoothing_factor : nullptr;
  if (is_curve(entity)) {
    if (auto* on_surface = KorBrSurfaceCurve::cast(entity)) return approx_surface_curve(on_surface, points, geometry);
    auto* curve = static_cast<KorCgCurve*>(entity);
    if (!difference_mode_ || !is_control_point_curve(entity)) return approx_.curve(curve, d->reals(), points);
    if (!modeller_) return false;
    if (!approx_.curve(curve, d->reals(), points, smoothing)) return false;
    fit_add_base(entity, base_fit_);
    return true;
  }
  if (is_surface(entity)) {
    auto* surface = static_cast<KorCgSurface*>(entity);
    auto* spline = dynamic_cast<KorCgControlPointSurface*>(entity);
    const bool displacements = difference_mode_ && spline;
    const unsigned kept = spline ? fit_unmoved_sides(*spline, *d, points, displacements) : 0;
    if (!displacements)
      return kept ? approx_.surface_keeping_sides(surface, d->ints(), d->reals(), points, kept)
                  : approx_.surface(surface, d->ints(), d->reals(), points);
    if (!modeller_) return false;
    if (!kept) {
      if (!approx_.surface(surface, d->ints(), d->reals(), points, smoothing)) return false;
      fit_add_base(entity, base_fit_);
      return true;
    }
    // The displacements are fitted on a copy whose kept rows hold no
    // displacement; the entity changes only when the fit succeeds.
    const std::unique_ptr<KorCgControlPointSurface> work(static_cast<KorCgControlPointSurface*>(spline->clone()));
    for (std::size_t i = 0; i < work->n_control_points_u(); ++i)
      for (std::size_t j = 0; j < work->n_control_points_v(); ++j) work->set_control_point(i, j, Kor3dPoint());
    if (!approx_.surface_keeping_sides(work.get(), d->ints(), d->reals(), points, kept, smoothing)) return false;
    for (std::size_t i = 0; i < work->n_control_points_u(); ++i)
      for (std::size_t j = 0; j < work->n_control_points_v(); ++j)
        spline->set_control_point(i, j, work->control_point(i, j));
    fit_add_base(entity, base_fit_);
    return true;
  }
  if (is_mesh(entity)) return true;
  if (auto* polygon = dynamic_cast<KorCgPolygon*>(entity)) {
    if (defining_points_) {
      rebuild_from_defining_points(points);
      return true;
    }
    const std::size_t n = d->n_points();
    if (points.size() < n) {
      qrt_soft_assertion(kFitSource, kAtFitCountMismatch);
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const auto* par = dynamic_cast<const KorDMPolygonPar*>(d->par(i));
      const int index = par ? par->get_index() : -1;
      if (index < 0 || static_cast<std::size_t>(index) >= polygon->n_points()) {
        qrt_soft_assertion(kFitSource, kAtFitBadPolygonIndex);
        continue;
      }
      polygon->set_point(static_cast<std::size_t>(index), points[i]);
    }
    return true;
  }
  qrt_soft_assertion(kFitSource, kAtFitOtherKind);
  return false;
}

bool KorDMRefBase::approx_surface_curve(KorBrSurfaceCurve* curve, KorArray<Kor3dPoint>& points, KorDMObject* geometry) {
  const KorDMDiscretization* d = geometry->get_discretization(sample_level(geometry));
  if (!d) return false;
  const std::size_t n = d->n_points();
  if (points.size() < n || d->reals().size() < n) {
    qrt_soft_assertion(kFitSource, kAtFitCountMismatch);
    return false;
  }
  // Displacements are taken onto the base fit: the followed points are then
  // positions like those of a plain step.
  if (difference_mode_) {
    const auto* base = dynamic_cast<const KorCgCurve*>(base_fit_);
    if (!base) return false;
    for (std::size_t i = 0; i < n; ++i) points[i] = base->position(d->reals()[i]) + points[i].vector();
  }
  const std::unique_ptr<KorCgCurve> saved(static_cast<KorCgCurve*>(curve->clone()));
  const Kor3dDirection* along = modeller_ && modeller_->working_.projection ? &modeller_->working_.direction : nullptr;
  KorArray<double> parameters(n);
  for (std::size_t i = 0; i < n; ++i) parameters[i] = d->reals()[i];
  if (!fit_points_to_parameter_space(curve->surface_ref(), along, points, n, 1.0)) return false;
  points.resize(n);
  const bool fitted = approx_.curve(curve, parameters, points);
  if (fitted) fit_keep_inside(geometry, curve, saved.get());
  return fitted;
}

void KorDMRefBase::rebuild_from_defining_points(const KorArray<Kor3dPoint>& points) {
  if (!object_) return;
  const KorCgEntity* entity = object_->get_working_entity();
  if (const KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(entity))) entity = face->geometry();
  if (const auto* line = dynamic_cast<const KorCgLine*>(entity)) {
    if (points.size() < 2 || !fit_finite(points, 2)) {
      qrt_soft_assertion(kFitSource, kAtFitCountMismatch);
      return;
    }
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
    KorCgEllipse rebuilt(ellipse_interval_.start(), ellipse_interval_.end(), points[0], points[1] - points[0],
                         points[2] - points[0]);
    rebuilt.normalize();
    if (object_->update_geometry(&rebuilt, false) == KorDMGeometry::Refused)
      qrt_soft_assertion(kFitSource, kAtFitReplaceRefused);
    return;
  }
  if (const KorBrSurfaceCurve* on_surface = KorBrSurfaceCurve::cast(entity)) {
    const std::size_t n = on_surface->n_control_points();
    if (points.size() != n) {
      qrt_soft_assertion(kFitSource, kAtFitCountMismatch);
      return;
    }
    KorArray<Kor3dPoint> uv_points = points;
    const Kor3dDirection* along =
        modeller_ && modeller_->working_.projection ? &modeller_->working_.direction : nullptr;
    if (!fit_points_to_parameter_space(on_surface->surface_ref(), along, uv_points, n, 0.0)) return;
    object_->prepare_for_geometry_modification();
    auto* target = KorBrSurfaceCurve::cast(object_->get_working_entity());
    if (!target) return;
    const std::unique_ptr<KorCgCurve> saved(static_cast<KorCgCurve*>(target->clone()));
    for (std::size_t i = 0; i < n; ++i) target->set_control_point(i, KorUVPar(uv_points[i].x(), uv_points[i].y()));
    fit_keep_inside(object_, target, saved.get());
    return;
  }
  if (is_control_point_curve(entity) || dynamic_cast<const KorCgControlPointSurface*>(entity)) {
    object_->prepare_for_geometry_modification();
    KorCgEntity* target = object_->get_working_entity();
    if (KorBrFace* face = KorBrFace::cast(target)) target = face->geometry();
    write_control_points(target, points);
    return;
  }
  qrt_soft_assertion(kFitSource, kAtFitOtherKind);
}
