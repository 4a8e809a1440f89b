// Move strategies: the base (parameter, middle of the domain, symmetry
// layout, the shared placement, refit and restore of a step) and the offset
// move along the normals.
#include "KorDMMove.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCgDist.h"
#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMApprox.h"
#include "KorDMFastOps.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMUtils.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMoveNoObject = 132;
constexpr int kAtOffsetNoParOrObject = 265;
constexpr int kAtOffsetSearch = 356;
constexpr int kAtOffsetCurveFit = 378;
constexpr int kAtOffsetSurfaceFit = 385;
constexpr int kAtOffsetOtherKind = 388;
constexpr int kAtOffsetRestore = 397;
constexpr int kAtOffsetBadValue = 399;

constexpr const char* kMoveSource = "kordmmove";

// Gives the surface behind a face or the surface itself, and null for curves and other entities.
const KorCgSurface* move_surface_of(const KorCgEntity* entity) {
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) return face->geometry();
  return dynamic_cast<const KorCgSurface*>(entity);
}

// Gives 0 for an entity that is neither a surface curve nor a control-point curve; sample_level
// and the constructor handle that value separately.
std::size_t move_n_control_points(const KorCgEntity* entity) {
  if (const auto* sc = KorBrSurfaceCurve::cast(entity)) return sc->n_control_points();
  if (const auto* cp = dynamic_cast<const KorCgControlPointCurve*>(entity)) return cp->n_control_points();
  return 0;
}

// The direction of the offset at a parameter: a surface's unit normal; a
// curve's unit principal normal; a surface curve's normal within its surface
// (surface normal x tangent). Zero where there is none.
Kor3dVector offset_direction(const KorCgEntity& entity, const KorDMPar& par, Kor3dPoint& point) {
  Kor3dVector direction;
  if (const auto* sp = dynamic_cast<const KorDMSurfacePar*>(&par)) {
    // A failed evaluation may have left something in the direction, so it is set back to zero, the
    // mark for no normal.
    if (!sp->srf_evaluate(entity, &point, &direction, nullptr, nullptr)) direction = Kor3dVector();
    return direction;
  }
  // The point is evaluated before the early returns, so that a sample without a direction still
  // has its position.
  par.evaluate(entity, point);
  const auto* cp = dynamic_cast<const KorDMCurvePar*>(&par);
  const auto* curve = dynamic_cast<const KorCgCurve*>(&entity);
  if (!cp || !curve || dynamic_cast<const KorCgPolygon*>(&entity)) return direction;
  const double t = cp->get_param();
  const Kor3dVector d1 = curve->derivative(t, 1);
  // Written as a negated comparison so that a NaN length is turned away together with a zero one.
  if (!(d1.sq_length() > 0.0)) return direction;
  if (const auto* sc = KorBrSurfaceCurve::cast(&entity)) {
    if (!sc->surface_ref()) return direction;
    Kor3dVector n;
    if (!sc->surface_ref()->normal(sc->uv(t), n)) return direction;
    direction = n * d1;
  } else {
    const Kor3dVector d2 = curve->derivative(t, 2);
    // Takes from the second derivative its part along the tangent. For d1 = (2,0,0) and d2 =
    // (3,4,0) the factor is 6/4 = 1.5, which leaves (0,4,0) and, normalised, (0,1,0).
    direction = d2 - ((d2 % d1) / d1.sq_length()) * d1;
  }
  // The limit is relative to the tangent's length. On a straight piece the remainder is rounding
  // noise, which would normalise to an arbitrary direction.
  if (!(direction.length() > 1e-12 * d1.length()) || !direction.normalize()) return Kor3dVector();
  return direction;
}

bool move_point_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

}  // namespace

// Gives the entity that a move changes, which for a face is its surface. It is no copy: changes
// reach the object directly.
KorCgEntity* KorDMMove::working_entity(const KorDMObject* moved) {
  if (!moved) return nullptr;
  KorCgEntity* working = moved->get_working_entity();
  if (auto* face = dynamic_cast<KorBrFace*>(working)) return face->geometry();
  return working;
}

// Chooses the sampling level so that about two samples fall on each control point, 2n - 1 in all,
// at 16 samples per level for curves and 8 for surfaces. A curve with 20 control points needs 39
// samples, (39 + 15) / 16 = 3 levels. A surface of 10 by 6 counts 10 and needs 19, (19 + 7) / 8 =
// 3.
int KorDMMove::sample_level(const KorCgEntity* entity) {
  std::size_t count = 0;
  int per_level = 16;
  if (const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(move_surface_of(entity))) {
    count = std::max(surface->n_control_points_u(), surface->n_control_points_v());
    per_level = 8;
  } else {
    count = move_n_control_points(entity);
  }
  // Besides giving the lowest level, this keeps 2 * count - 1 from wrapping round in the unsigned
  // type.
  if (count == 0) return 1;
  const std::size_t needed = 2 * count - 1;
  return std::max(1, static_cast<int>((needed + per_level - 1) / per_level));
}

// Takes over the parameter and sets the caller's pointer to null, so that it has one owner; the
// destructor deletes it. This holds even when the object is missing and the rest is left out.
KorDMMove::KorDMMove(KorDMObject* moved, KorDMPar*& parameter) : object(moved), par(parameter) {
  parameter = nullptr;
  if (!object) {
    qrt_soft_assertion(kMoveSource, kAtMoveNoObject);
    return;
  }
  const KorCgEntity* entity = working_entity(object);
  // The polygon is tested before the curve, because its parameter runs over point indices: five
  // points give the middle 2.0.
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity);
  const auto* curve = polygon ? nullptr : dynamic_cast<const KorCgCurve*>(entity);
  const KorCgSurface* surface = move_surface_of(entity);
  if (polygon && polygon->n_points() > 0) {
    mid_par = KorUVPar(0.5 * static_cast<double>(polygon->n_points() - 1), 0.0);
  } else if (curve) {
    mid_par = KorUVPar(0.5 * (curve->start_param() + curve->end_param()), 0.0);
  } else if (surface) {
    mid_par = KorUVPar(0.5 * (surface->uv_min().u() + surface->uv_max().u()),
                       0.5 * (surface->uv_min().v() + surface->uv_max().v()));
  }
  const KorDMProperty* property = object->get_property();
  const auto* symmetric = dynamic_cast<const KorDMPropertySymmetric*>(property);
  // Past this point the symmetry layout is set up, for a valid symmetric property of type 3 only;
  // other objects keep the middle parameter alone.
  if (!symmetric || symmetric->get_type() != 3 || !symmetric->is_valid()) return;
  const Kor3dVector n = symmetric->get_normal();
  if ((polygon && polygon->n_points() > 0) || curve) {
    const Kor3dPoint first = polygon ? polygon->get_point(0) : curve->start_position();
    const Kor3dPoint last = polygon ? polygon->get_point(polygon->n_points() - 1) : curve->end_position();
    const Kor3dVector chord = last - first;
    // The chord's component along the normal. With n = (0,0,1) the chord (3,0,4) gives d = 4 and
    // 32 > 25, so the mirror runs along the curve; the chord (4,0,3) gives 18 < 25 and takes the
    // other branch.
    const double d = chord % n;
    // Within 45 degrees of the normal, strictly: 2 d^2 > |chord|^2 (exact at the tie).
    if (2.0 * d * d > chord.sq_length()) {
      mirror_dir = 0;
      const std::size_t count = polygon ? polygon->n_points() : move_n_control_points(curve);
      // An empty count gives 0, where the subtraction would wrap round.
      last_index = count > 0 ? count - 1 : 0;
      // The picked parameter decides the half, with the middle itself counted as lower; without a
      // fitting parameter the sign of d decides.
      if (const auto* pp = dynamic_cast<const KorDMPolygonPar*>(par))
        picked_lower_half = pp->get_param() <= mid_par.u();
      else if (const auto* cp = dynamic_cast<const KorDMCurvePar*>(par))
        picked_lower_half = cp->get_param() <= mid_par.u();
      else
        picked_lower_half = d <= 0.0;
    } else {
      mirror_dir = 1;
    }
  } else if (surface) {
    const auto* control = dynamic_cast<const KorCgControlPointSurface*>(surface);
    Kor3dPoint p;
    Kor3dVector su, sv;
    surface->evaluate(mid_par, &p, &su, &sv);
    // Cosine between the u direction and the plane's normal, and below it the same for v. A
    // vanishing derivative counts as 0, so a degenerate direction does not win.
    const double e = su.length() > 0.0 ? (su % n) / su.length() : 0.0;
    const double f = sv.length() > 0.0 ? (sv % n) / sv.length() : 0.0;
    const auto* sp = dynamic_cast<const KorDMSurfacePar*>(par);
    // The direction closer to the normal is the one that is mirrored; a tie goes to v.
    if (std::fabs(e) > std::fabs(f)) {
      mirror_dir = 0;
      const std::size_t count = control ? control->n_control_points_u() : 0;
      last_index = count > 0 ? count - 1 : 0;
      picked_lower_half = sp ? sp->get_uv().u() <= mid_par.u() : e <= 0.0;
    } else {
      mirror_dir = 1;
      const std::size_t count = control ? control->n_control_points_v() : 0;
      last_index = count > 0 ? count - 1 : 0;
      picked_lower_half = sp ? sp->get_uv().v() <= mid_par.v() : f <= 0.0;
    }
  } else {
    // Neither a curve nor a surface: no layout exists, so the symmetry is not taken over.
    return;
  }
  // A copy of its own, which the destructor deletes; the property stays with the object.
  symmetry = symmetric->clone();
}

// The parameter and the symmetry copy belong to the move, while the object is merely let go.
KorDMMove::~KorDMMove() {
  delete par;
  delete symmetry;
  par = nullptr;
  symmetry = nullptr;
  object = nullptr;
}

// Tests whether the parameter's kind fits the entity and lies in its domain. Polygons are tested
// by index without tolerance; curves and surfaces allow their own parameter tolerance at both
// ends, so on 0 to 1 with tolerance 0.001 the value 1.0005 still passes. A kind that does not
// match gives false.
bool KorDMMove::par_in_range() const {
  const KorCgEntity* entity = working_entity(object);
  if (!par || !entity) return false;
  if (const auto* pp = dynamic_cast<const KorDMPolygonPar*>(par)) {
    const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity);
    return polygon && pp->get_index() >= 0 && static_cast<std::size_t>(pp->get_index()) < polygon->n_points();
  }
  if (const auto* cp = dynamic_cast<const KorDMCurvePar*>(par)) {
    const auto* curve = dynamic_cast<const KorCgCurve*>(entity);
    if (!curve || dynamic_cast<const KorCgPolygon*>(entity)) return false;
    const double t = cp->get_param(), tol = curve->same_par_tol();
    return t >= curve->start_param() - tol && t <= curve->end_param() + tol;
  }
  if (const auto* sp = dynamic_cast<const KorDMSurfacePar*>(par)) {
    const KorCgSurface* surface = move_surface_of(entity);
    if (!surface) return false;
    const KorUVPar uv = sp->get_uv(), lo = surface->uv_min(), hi = surface->uv_max();
    const KorUVVec tol = surface->same_par_tol();
    return uv.u() >= lo.u() - tol.u() && uv.u() <= hi.u() + tol.u() && uv.v() >= lo.v() - tol.v() &&
           uv.v() <= hi.v() + tol.v();
  }
  return false;
}

// Turns space points into places on the face, overwriting each with (u, v, 1). The search uses ops
// if given, else the surface directly, and falls back on the sample's own parameter. Points of a
// snapshot that is not a surface curve stay as they are.
void KorDMMove::place_on_face(const KorCgCurve& snapshot, KorDMFastOps* ops, const KorDMDiscretization& disc,
                              KorArray<Kor3dPoint>& points, int at_failed) const {
  const auto* sc = KorBrSurfaceCurve::cast(&snapshot);
  if (!sc) return;
  const KorCgSurface* surface = sc->surface_ref();
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Taken from the snapshot, so the fallback is the place before the first step and not that of
    // the last one.
    const KorUVPar own = sc->uv(disc.param(i));
    KorUVPar uv = own;
    bool found = false;
    if (ops) {
      KorResult result;
      KorDMGeometry* hit = nullptr;
      KorDMPar* hit_par = nullptr;
      Kor3dVector offset;
      ops->find_closest_point(points[i], result, hit, hit_par, offset, 0, nullptr, nullptr);
      // Both conditions are needed: the hit must carry a surface parameter and the search must
      // have succeeded.
      if (const auto* sp = dynamic_cast<const KorDMSurfacePar*>(hit_par); sp && result.ok()) {
        uv = sp->get_uv();
        found = true;
      }
      // The search hands its parameter over to this loop, so it is deleted after each point, used
      // or not.
      delete hit_par;
    } else if (surface) {
      double distance = 0.0;
      found = KelCgSrfDistPt(surface, points[i], 0.0, uv, distance).ok();
    }
    if (!found) {
      // No closest point: the sample keeps its own place on the face.
      qrt_soft_assertion(kMoveSource, at_failed);
      uv = own;
    }
    points[i] = Kor3dPoint(uv.u(), uv.v(), 1.0);
  }
}

// Fits the entity to the moved samples, one branch per kind, and reports a failure at the position
// given for that kind. The points must match the discretization in number and order.
bool KorDMMove::refit(KorCgEntity* entity, const KorDMDiscretization& disc, const KorArray<Kor3dPoint>& points,
                      KorDMApprox*& approx, int at_curve, int at_surface, int at_other) const {
  // Created on first use and handed back through the reference, so the caller keeps it for later
  // steps and has to delete it.
  if (!approx) approx = new KorDMApprox();
  // A surface curve cannot be fitted in place: it is converted into a curve of its own, that one
  // is fitted, converted back onto the surface, and the result is copied into the original. Each
  // stage runs only if the one before it succeeded, so a failed fit or conversion leaves the
  // original as it was.
  if (auto* sc = KorBrSurfaceCurve::cast(entity)) {
    KorArray<double> parameters;
    for (std::size_t i = 0; i < disc.n_points(); ++i) parameters.append(disc.param(i));
    auto* surface = const_cast<KorCgSurface*>(sc->surface_ref());
    std::unique_ptr<KorCgCurve> lift(convert_surface_curve(sc, true, nullptr, 1.0));
    bool fitted = lift && approx->curve(lift.get(), parameters, points);
    std::unique_ptr<KorCgCurve> back(fitted ? convert_surface_curve(lift.get(), true, surface, 1.0) : nullptr);
    fitted = back && update_qrt_curve_from_qrt_curve(sc, back.get(), true).ok();
    if (!fitted) qrt_soft_assertion(kMoveSource, at_curve);
    return fitted;
  }
  if (auto* curve = dynamic_cast<KorCgControlPointCurve*>(entity)) {
    KorArray<double> parameters;
    for (std::size_t i = 0; i < disc.n_points(); ++i) parameters.append(disc.param(i));
    const bool fitted = approx->curve(curve, parameters, points);
    if (!fitted) qrt_soft_assertion(kMoveSource, at_curve);
    return fitted;
  }
  if (auto* surface = dynamic_cast<KorCgSurface*>(entity)) {
    KorArray<KorUVPar> parameters;
    for (std::size_t i = 0; i < disc.n_points(); ++i) {
      const auto* sp = dynamic_cast<const KorDMSurfacePar*>(disc.par(i));
      // A sample without a surface parameter still adds an entry, which keeps parameters and
      // points the same length.
      parameters.append(sp ? sp->get_uv() : KorUVPar());
    }
    const bool fitted = approx->surface(surface, parameters, points);
    if (!fitted) qrt_soft_assertion(kMoveSource, at_surface);
    return fitted;
  }
  qrt_soft_assertion(kMoveSource, at_other);
  return false;
}

// Undoes a step that left the valid region by copying the earlier curve back. With no earlier
// curve nothing is checked. The earlier curve is deleted in either case and the caller's pointer
// set to null.
void KorDMMove::restore_if_outside(KorCgEntity* entity, KorCgCurve*& before, int at_restore) const {
  if (before && !check_for_inside_validity(object, false, entity)) {
    auto* curve = dynamic_cast<KorCgCurve*>(entity);
    if (!curve || update_qrt_curve_from_qrt_curve(curve, before, true).failed())
      qrt_soft_assertion(kMoveSource, at_restore);
  }
  delete before;
  before = nullptr;
}

// ---- offset move ----------------------------------------------------------------

KorDMMoveOffset::KorDMMoveOffset(KorDMObject* moved, KorDMPar*& parameter) : KorDMMove(moved, parameter) {
  if (!par || !object) qrt_soft_assertion(kMoveSource, kAtOffsetNoParOrObject);
  // The copy is made before any step, and all offsets are measured from it. Without an entity it
  // is not made, and modify then does nothing.
  if (const KorCgEntity* entity = working_entity(object)) snapshot = entity->clone();
}

KorDMMoveOffset::~KorDMMoveOffset() {
  delete snapshot;
  delete start_points;
  delete start_normals;
  delete approx;
}

// Sets the total offset and not an increment: a call with 1 followed by one with 2 ends at
// distance 2 from the start. The samples are moved along the stored start normals and the entity
// is refitted to them.
void KorDMMoveOffset::modify(const Kor3dVector&, double value, const KorArray<double>&, KorDMFastOps* ops, Kor3dLine*) {
  if (!object || !snapshot) return;
  if (!std::isfinite(value)) {
    qrt_soft_assertion(kMoveSource, kAtOffsetBadValue);
    return;
  }
  KorCgEntity* entity = working_entity(object);
  KorDMDiscretization* disc = object->get_discretization_for_mod(sample_level(entity));
  if (!entity || !disc) return;
  const std::size_t n = disc->n_points();
  // Filled on the first step only, from the snapshot; taking them from the moved entity would make
  // the offsets add up.
  if (!start_points) {
    start_points = new KorArray<Kor3dPoint>();
    start_normals = new KorArray<Kor3dVector>();
    start_points->set_size(n);
    start_normals->set_size(n);
    for (std::size_t i = 0; i < n; ++i) {
      Kor3dPoint p;
      const KorDMPar* at = disc->par(i);
      (*start_normals)[i] = at ? offset_direction(*snapshot, *at, p) : Kor3dVector();
      (*start_points)[i] = p;
    }
    KorArray<Kor3dVector>& normals = *start_normals;
    // A control-point curve turns its normals onto one side, starting at the pick.
    const auto* picked = dynamic_cast<const KorDMCurvePar*>(par);
    if (picked && is_control_point_curve(snapshot) && n > 0) {
      // Points without a normal (straight pieces) take their neighbour's first.
      for (std::size_t i = 1; i < n; ++i)
        if (normals[i].sq_length() == 0.0) normals[i] = normals[i - 1];
      // The forward pass cannot fill zeros at the beginning, so this one runs backwards. The
      // normals 0, 0, a, 0 become 0, 0, a, a and then a, a, a, a.
      for (std::size_t i = n - 1; i-- > 0;)
        if (normals[i].sq_length() == 0.0) normals[i] = normals[i + 1];
      // Finds the first sample at or after the pick, whose normal sets the side for the whole
      // curve.
      std::size_t k = 0;
      while (k < n && disc->param(k) < picked->get_param()) ++k;
      // A pick beyond the last sample uses the last one.
      if (k >= n) k = n - 1;
      // Works outwards from k, so that each normal is compared with a neighbour already turned.
      // With k = 2 the sequence up, down, up, down becomes up throughout.
      for (std::size_t i = k; i-- > 0;)
        if (normals[i] % normals[i + 1] < 0.0) normals[i] = -normals[i];
      for (std::size_t i = k + 1; i < n; ++i)
        if (normals[i] % normals[i - 1] < 0.0) normals[i] = -normals[i];
    }
  }
  // Start data and samples are paired by index, so a discretization whose size has changed since
  // the first step cannot be used.
  if (start_points->size() != n) return;
  KorArray<Kor3dPoint> points;
  points.set_size(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A negative value moves to the other side: from (1,0,0) with normal (0,0,1) and value -2.5
    // the point becomes (1,0,-2.5). A zero normal leaves the sample in place.
    points[i] = (*start_points)[i] + value * (*start_normals)[i];
    // Checked for all samples before the refit, so that a bad one ends the step with the entity
    // untouched.
    if (!move_point_finite(points[i])) {
      qrt_soft_assertion(kMoveSource, kAtOffsetBadValue);
      return;
    }
  }
  KorCgCurve* before = nullptr;
  if (const auto* sc = KorBrSurfaceCurve::cast(snapshot)) {
    // Cloned from the entity as it is now, not from the snapshot, so that a refused step returns
    // to the previous one and not to the start.
    before = static_cast<KorCgCurve*>(entity->clone());
    place_on_face(*sc, ops, *disc, points, kAtOffsetSearch);
  }
  // Surface curves are left out because their points now hold (u, v, 1) and not positions in
  // space.
  if (refit(entity, *disc, points, approx, kAtOffsetCurveFit, kAtOffsetSurfaceFit, kAtOffsetOtherKind) && !before)
    disc->points() = points;
  // Called after a failed refit as well, since it also deletes the clone.
  restore_if_outside(entity, before, kAtOffsetRestore);
}
