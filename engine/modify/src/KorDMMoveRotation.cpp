// The rotation move: per-point frames and law weights at construction, the
// closed-form rotation and refit at each step.
#include "KorDMMoveRotation.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgPolygon.h"
#include "KorCgSurface.h"
#include "KorDMApprox.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMUtils.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrtBSpline.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtRotationNoParOrObject = 410;
constexpr int kAtRotationBadFrame = 411;
constexpr int kAtRotationParOutside = 412;
constexpr int kAtRotationSearch = 601;
constexpr int kAtRotationBadAngle = 602;
constexpr int kAtRotationCurveFit = 626;
constexpr int kAtRotationSurfaceFit = 633;
constexpr int kAtRotationOtherKind = 636;
constexpr int kAtRotationRestore = 645;

constexpr const char* kRotationSource = "kordmmove";

bool rotation_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// A missing law, a failed evaluation or a value that is not finite gives weight 0, so the point
// stays where it is.
double rotation_law_value(const KorSbQrt1Spline* law_spline, double t) {
  if (!law_spline) return 0.0;
  double value = 0.0;
  return law_spline->evaluate(t, 0, &value) && std::isfinite(value) ? value : 0.0;
}

// A law over a basis for one direction; none without basis or degree entry.
KorSbQrt1Spline* rotation_law(KorSbQrtBSpline* basis, double t, const KorArray<int>& degrees, std::size_t entry) {
  // Takes over the basis at once, so it is freed on each way out, including the early return for a
  // missing degree.
  std::unique_ptr<KorSbQrtBSpline> owned(basis);
  if (!owned || entry >= degrees.size() || !std::isfinite(t)) return nullptr;
  return law(*owned, t, degrees[entry]);
}

}  // namespace

// Stores for each sample point its start position, its radial and tangential vectors about the
// axis and its weight. A step then needs only a sine and a cosine per point. Early returns leave
// the move without a snapshot.
KorDMMoveRotation::KorDMMoveRotation(KorDMObject* moved, KorDMPar*& parameter, const KorArray<int>& law_degrees,
                                     const Kor3dPoint& centre, const Kor3dDirection& axis_direction)
    : KorDMMove(moved, parameter) {
  if (!par || !object) qrt_soft_assertion(kRotationSource, kAtRotationNoParOrObject);
  if (!object) return;
  const Kor3dVector axis = axis_direction.vector();
  // The decomposition further down holds only for a unit axis. The negated comparison also rejects
  // a length that is NaN.
  if (!rotation_finite(centre.vector()) || !rotation_finite(axis) || !(std::fabs(axis.length() - 1.0) < 1e-6)) {
    qrt_soft_assertion(kRotationSource, kAtRotationBadFrame);
    return;
  }
  KorCgEntity* entity = working_entity(object);
  KorDMDiscretization* disc = entity ? object->get_discretization_for_mod(sample_level(entity)) : nullptr;
  if (!entity || !disc) return;
  const auto* curve = dynamic_cast<const KorCgCurve*>(entity);
  const auto* surface = dynamic_cast<const KorCgSurface*>(entity);
  const bool is_curve_like = curve != nullptr;

  std::unique_ptr<KorSbQrt1Spline> law_u, law_v;
  // A pick off the object gives no law: nothing turns.
  const bool pick_usable = par && par_in_range();
  if (par && !pick_usable) qrt_soft_assertion(kRotationSource, kAtRotationParOutside);
  if (!pick_usable) {
    // no laws: every weight stays 0
  } else if (const auto* cp = dynamic_cast<const KorDMCurvePar*>(par); cp && is_curve_like) {
    law_u.reset(rotation_law(base_3d(entity, 0.0, 0.0), cp->get_param(), law_degrees, 0));
  } else if (const auto* pp = dynamic_cast<const KorDMPolygonPar*>(par); pp && is_curve_like) {
    law_u.reset(rotation_law(base_3d(entity, 0.0, 0.0), pp->get_param(), law_degrees, 0));
  } else if (const auto* sp = dynamic_cast<const KorDMSurfacePar*>(par); sp && surface) {
    // A surface needs one law per direction, with the first degree for u and the second for v. The
    // weight of a point is the product of both, so a missing law in either direction makes all
    // weights 0.
    law_u.reset(rotation_law(base_u(entity), sp->get_uv().u(), law_degrees, 0));
    law_v.reset(rotation_law(base_v(entity), sp->get_uv().v(), law_degrees, 1));
  }

  Kor3dPoint mirror_centre = centre;
  Kor3dVector mirror_axis = axis;
  if (symmetry) {
    mirror_centre = symmetry->get_image(centre);
    const Kor3dVector& n = symmetry->get_normal();
    // Reflects the axis in the symmetry plane: the part along the normal changes sign. With the
    // normal (1,0,0), the axis (1,0,0) becomes (-1,0,0), while (0,0,1) stays as it is.
    mirror_axis = axis - (2.0 * (axis % n)) * n;
  }
  const std::size_t n_points = disc->n_points();
  start_points.set_size(n_points);
  laws.set_size(n_points);
  radials.set_size(n_points);
  tangentials.set_size(n_points);
  on_plane.set_size(n_points);
  const double curve_tol = curve ? curve->same_par_tol() : 0.0;
  const KorUVVec surface_tol = surface ? surface->same_par_tol() : KorUVVec();
  // The component of the parameter that runs across the symmetry plane: 0 for u, 1 for v.
  const std::size_t d = mirror_dir == 0 ? 0 : 1;
  for (std::size_t i = 0; i < n_points; ++i) {
    const KorDMPar* at = disc->par(i);
    Kor3dPoint p;
    if (at) at->evaluate(*entity, p);
    start_points[i] = p;
    // The point's parameter: (t, 0) on curves and polygons, uv on surfaces.
    KorUVPar s;
    if (const auto* sp = dynamic_cast<const KorDMSurfacePar*>(at))
      s = sp->get_uv();
    else if (const auto* pp = dynamic_cast<const KorDMPolygonPar*>(at))
      s = KorUVPar(pp->get_param(), 0.0);
    else
      s = KorUVPar(disc->param(i), 0.0);
    bool plane = false;
    bool mirrored = false;
    if (symmetry) {
      if (is_curve_like)
        plane = mirror_dir == 1 || std::fabs(s.u() - mid_par.u()) <= curve_tol;
      else
        plane = std::fabs(s[d] - mid_par[d]) <= surface_tol[d];
      // A point counts as mirrored when it lies in the half opposite to the pick. Curves with
      // mirror direction 1 have all points on the plane and so no mirrored half.
      if (!plane && (!is_curve_like || mirror_dir == 0))
        mirrored = picked_lower_half ? s[d] > mid_par[d] : s[d] < mid_par[d];
    }
    on_plane[i] = plane;
    const Kor3dPoint& c = mirrored ? mirror_centre : centre;
    const Kor3dVector& a = mirrored ? mirror_axis : axis;
    const Kor3dVector r = p - c;
    // What is left of r after removing its part along the axis; this is the arm that turns.
    radials[i] = r - (r % a) * a;
    // A reflection reverses the sense of turning, so the far half turns about the negated mirror
    // axis. Without the sign both halves would turn the same way and the symmetry would be lost.
    tangentials[i] = mirrored ? (-a) * r : a * r;
    // The weight is looked up at the partner's parameter, so both halves get equal weights. With
    // the middle at 0.5, a point at 0.8 reads the law at 0.2.
    if (mirrored) s = d == 0 ? KorUVPar(2.0 * mid_par.u() - s.u(), s.v()) : KorUVPar(s.u(), 2.0 * mid_par.v() - s.v());
    if (is_curve_like)
      laws[i] = rotation_law_value(law_u.get(), s.u());
    else
      laws[i] = rotation_law_value(law_u.get(), s.u()) * rotation_law_value(law_v.get(), s.v());
  }
  // The copy keeps the entity as it was before the first step; modify takes the surface curve for
  // the placement on the face from it.
  snapshot = entity->clone();
  // Where every weight is 0 nothing turns: the steps leave the geometry as it is (no refit).
  usable = std::any_of(laws.begin(), laws.end(), [](double w) { return w != 0.0; });
}

KorDMMoveRotation::~KorDMMoveRotation() {
  delete snapshot;
  delete approx;
}

// Each step starts from the stored start points, so value is the whole angle in radians since
// construction and not an increment. Two calls with 0.1 aim at the same points as one.
void KorDMMoveRotation::modify(const Kor3dVector&, double value, const KorArray<double>&, KorDMFastOps* ops,
                               Kor3dLine*) {
  if (!object || !usable) return;
  if (!std::isfinite(value)) {
    qrt_soft_assertion(kRotationSource, kAtRotationBadAngle);
    return;
  }
  KorCgEntity* entity = working_entity(object);
  KorDMDiscretization* disc = entity ? object->get_discretization_for_mod(sample_level(entity)) : nullptr;
  // The stored arrays are indexed by sample number. If the discretization now has another number
  // of points, they no longer belong together and the step is dropped.
  if (!entity || !disc || disc->n_points() != start_points.size()) return;
  KorArray<Kor3dPoint> points;
  points.set_size(start_points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double theta = value * laws[i];
    // Rotation in closed form, relative to the start point. For the radial (1,0,0), the tangential
    // (0,1,0) and a quarter turn, the offset is (-1,1,0), which takes (1,0,0) to (0,1,0).
    points[i] = start_points[i] + (std::cos(theta) - 1.0) * radials[i] + std::sin(theta) * tangentials[i];
    // Points on the symmetry plane are put back on it, since the turn may carry them off.
    if (on_plane[i] && symmetry) points[i] = symmetry->get_plane_image(points[i]);
  }
  KorCgCurve* before = nullptr;
  if (const auto* sc = KorBrSurfaceCurve::cast(snapshot)) {
    // The curve is copied before the refit, so that restore_if_outside has the state before this
    // step to go back to.
    before = static_cast<KorCgCurve*>(entity->clone());
    place_on_face(*sc, ops, *disc, points, kAtRotationSearch);
  }
  // The sample points are overwritten only after a successful refit and not for curves on a face,
  // where before is set.
  if (refit(entity, *disc, points, approx, kAtRotationCurveFit, kAtRotationSurfaceFit, kAtRotationOtherKind) && !before)
    disc->points() = points;
  restore_if_outside(entity, before, kAtRotationRestore);
}
