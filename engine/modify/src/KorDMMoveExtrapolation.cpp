// The extrapolation move: the saved curve or surface re-parameterised onto
// the range the cursor asks for, and the corner mode of surfaces with its
// parameter map (transform_par).
#include "KorDMMoveExtrapolation.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCg.h"
#include "KelCgDist.h"
#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMApprox.h"
#include "KorDMFastOps.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMUtils.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtExtrapolationNoParOrObject = 661;
constexpr int kAtExtrapolationParOutside = 662;
constexpr int kAtExtrapolationBadMode = 712;
constexpr int kAtExtrapolationRepick = 746;
constexpr int kAtExtrapolationBadStep = 760;
constexpr int kAtExtrapolationSearchTrafo = 849;
constexpr int kAtExtrapolationCurveKind = 887;
constexpr int kAtExtrapolationCurveTrafo = 928;
constexpr int kAtExtrapolationCurveRestore = 957;
constexpr int kAtExtrapolationSurfaceSearch = 1027;
constexpr int kAtExtrapolationSurfaceTrafo = 1179;
constexpr int kAtExtrapolationHalfEdgeKind = 1212;
constexpr int kAtCornerReset = 1245;
constexpr int kAtCornerLineA = 1363;
constexpr int kAtCornerLineB = 1374;
constexpr int kAtCornerFit = 1419;
constexpr int kAtCornerHalfEdgePoint = 1452;
constexpr int kAtCornerHalfEdgeFit = 1467;
constexpr int kAtCornerCrossChords = 1549;

constexpr const char* kExtrapolationSource = "kordmmove";
// Widenings of one search before it gives up (each adds 10% of the range).
constexpr int kExtrapolationMaxWidenings = 200;

bool extrapolation_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Whether a curve or surface stays inside the model space (its box).
bool extrapolation_in_model(const KorCgEntity& entity) {
  const Kor3dBBox box = entity.bbox();
  return extrapolation_finite(box.min().vector()) && extrapolation_finite(box.max().vector()) &&
         !box.min().out_of_range() && !box.max().out_of_range();
}

// Separates the kinds whose re-parameterised result runs over [0, 1] from the rest. For these, a
// parameter found on an extension has to be mapped back into the range that was asked for.
bool extrapolation_is_bezier(const KorCgEntity* e) {
  return dynamic_cast<const KorCgBezierCurve*>(e) || is_bezier_surface_curve(e) ||
         dynamic_cast<const KorCgBezierSurface*>(e);
}

// In the curve search, a parameter found on a spline's extension is taken as it is. A curve that
// is neither Bezier nor spline is reported there, and its parameter is used unmapped too.
bool extrapolation_is_spline(const KorCgEntity* e) {
  return dynamic_cast<const KorCgSplineCurve*>(e) || is_spline_surface_curve(e) ||
         dynamic_cast<const KorCgSplineSurface*>(e);
}

// A missing ratio counts as 1.0, which leaves the range alone because the callers scale by (ratio
// - 1).
double extrapolation_ratio(const KorArray<double>& ratios, std::size_t i) {
  return i < ratios.size() ? ratios[i] : 1.0;
}

}  // namespace

// Prepares what the steps start from: a clone of the entity, its parameter range and the pick as a
// point in space. Faces also get either a spline copy trimmed to the face range (mode 0) or copies
// of their half-edge curves (other modes), and their pick is then searched again on the surface
// the steps use. If the object or its entity is missing, saved_entity is not set here and modify()
// relies on that to do nothing.
KorDMMoveExtrapolation::KorDMMoveExtrapolation(KorDMObject* moved, KorDMPar*& parameter, bool corner, bool ratio,
                                               bool both, KorDM::SrfEdgeInfo edge_info)
    : KorDMMove(moved, parameter), corner_mode(corner), ratio_mode(ratio), both_sides(both), edge(edge_info) {
  chord_points.set_size(4);
  chord_vectors.set_size(3);
  if (!par || !object) qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationNoParOrObject);
  if (!object) return;
  KorCgEntity* entity = working_entity(object);
  if (!entity) return;
  if (par && !par_in_range()) {
    // A pick off the object has no end or edge to move: the steps do nothing.
    qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationParOutside);
    delete par;
    par = nullptr;
  }
  // The steps compute their result from this clone and not from the entity they write to, so
  // repeated cursor moves do not pile up one extrapolation on another.
  saved_entity = entity->clone();
  if (extrapolation_is_spline(entity)) object->is_modified(1, false);
  if (const auto* curve = dynamic_cast<const KorCgCurve*>(saved_entity)) {
    extent = KorInterval(curve->start_param(), curve->end_param());
    // The comparison is exact. With an extent of [0, 1], a pick at 0 moves the start, while a pick
    // at 0.3 or at 1 moves the end.
    if (const auto* cp = dynamic_cast<const KorDMCurvePar*>(par)) picked_lower_half = cp->get_param() == extent.start();
  } else if (object->is_face()) {
    get_parameter_range(object, face_min, face_max);
    auto* surface = dynamic_cast<KorCgSurface*>(entity);
    KorCgSurface* search = surface;
    if (object->get_modeling_mode() != 0) {
      if (object->get_modeling_mode() != 1) qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationBadMode);
      // Every face in mode 1 keeps its half-edge curves: the corner step
      // re-places them, the re-parameterising step of a Bezier surface maps them.
      for (KorDMObject* half_edge : object->get_half_edges()) {
        const auto* sc = half_edge ? KorBrSurfaceCurve::cast(half_edge->get_working_entity()) : nullptr;
        // The clones belong to edge_curves and are freed in the destructor; the half-edge objects
        // are merely referred to.
        if (sc) edge_curves.append({half_edge, sc->clone()});
      }
    } else if (surface) {
      // Trimming the spline copy to the face range puts the face's border on the surface's own
      // border, which the exact edge tests in modify_surface() depend on. If creation or trimming
      // fails, work_surface stays unset and the steps fall back to the saved surface.
      KorCgSplineSurface* spline = nullptr;
      if (KelCgSrfCreateSplineSurface(surface, spline).ok()) {
        work_surface = spline;
        if (work_surface->trim_extend(KorInterval(face_min.u(), face_max.u()), KorInterval(face_min.v(), face_max.v()))
                .failed()) {
          delete work_surface;
          work_surface = nullptr;
        }
      }
      if (work_surface) search = work_surface;
    }
    // The pick again, on the surface the steps search.
    if (search && par) {
      // The old parameter is turned into a point in space before it is deleted, since that point
      // is what the new search on the other surface starts from.
      Kor3dPoint point;
      par->evaluate(*surface, point);
      delete par;
      par = nullptr;
      KorCgEntity* wrapped = search;
      auto* temporary = new KorDMObject(wrapped, nullptr);
      KorDMFastOps ops(false, true);
      ops.add_object(temporary, 3);
      KorResult result;
      KorDMGeometry* hit = nullptr;
      Kor3dVector offset;
      ops.find_closest_point(point, result, hit, par, offset, 2, nullptr, nullptr);
      if (result.failed() || !par) qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationRepick);
      ops.remove_object(temporary);
      // The temporary object just borrows the surface, which is either the object's own or
      // work_surface and is needed later. It therefore has to let go of it before it is deleted.
      temporary->release_entity();
      temporary->delete_object(false);
    }
  }
  // This point stays fixed for the whole move: modify() adds the displacement to it, so the
  // displacement counts from the pick and not from the previous step.
  if (par) par->evaluate(*saved_entity, picked_point);
}

// Frees what the move itself owns: the saved entity, the trimmed spline copy, the half-edge clones
// and the approximation that corner_step() creates on first use.
KorDMMoveExtrapolation::~KorDMMoveExtrapolation() {
  delete saved_entity;
  delete work_surface;
  for (auto& entry : edge_curves) delete entry.second;
  delete approx;
}

// Turns the displacement into a target point and passes it to the curve or surface step, which
// rewrites the working entity in place. The unnamed arguments have no effect on this move.
void KorDMMoveExtrapolation::modify(const Kor3dVector& displacement, double, const KorArray<double>& ratios,
                                    KorDMFastOps*, Kor3dLine* pick_line) {
  if (!object || !saved_entity) return;
  // One NaN or infinite value rejects the whole step before anything is written, so the entity
  // keeps the shape of the last good step.
  bool usable = extrapolation_finite(displacement);
  for (double r : ratios) usable = usable && std::isfinite(r);
  if (!usable) {
    qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationBadStep);
    return;
  }
  KelCgProjectionInfo projection;
  // A zero or non-finite line direction is ignored, and the distance searches then run with the
  // default projection info.
  if (pick_line && extrapolation_finite(pick_line->vector()) && pick_line->vector().length() > 0.0) {
    projection.direction_type = 1;
    projection.vector = pick_line->vector();
  }
  const Kor3dPoint target = picked_point + displacement;
  KorCgEntity* entity = working_entity(object);
  if (auto* curve = dynamic_cast<KorCgCurve*>(entity))
    modify_curve(curve, target, projection, ratios);
  else if (auto* surface = dynamic_cast<KorCgSurface*>(entity))
    modify_surface(surface, target, projection, ratios);
}

// Finds the new range [lo, hi] from the ratio or from a search towards the target, enforces a
// minimum width, re-parameterises the base curve onto it and copies the result into the entity.
// Surface curves are worked on as flat uv curves and converted back onto their mother surface for
// distance tests and for the final result.
void KorDMMoveExtrapolation::modify_curve(KorCgCurve* entity, const Kor3dPoint& target,
                                          const KelCgProjectionInfo& projection, const KorArray<double>& ratios) {
  const auto* saved = dynamic_cast<const KorCgCurve*>(saved_entity);
  // Without a pick there is no picked end to follow the cursor.
  if (!saved || !par) return;
  const auto* surface_curve = KorBrSurfaceCurve::cast(entity);
  auto* mother = surface_curve ? const_cast<KorCgSurface*>(surface_curve->surface_ref()) : nullptr;
  const bool bezier = extrapolation_is_bezier(saved);
  const bool spline = extrapolation_is_spline(saved);
  // A copy of the surface curve as it was before this step, handed to restore_if_outside() at the
  // end. An early return after this line has to delete it first; plain curves have none.
  KorCgCurve* before = surface_curve ? static_cast<KorCgCurve*>(entity->clone()) : nullptr;
  const double eps = Kor3dResObj::same_point_tol();
  // The smallest width the new range may have, so that the curve cannot collapse to a point or
  // turn round.
  const double w = 10.0 * saved->same_par_tol();
  // The base: the saved curve, a surface curve lifted into its uv plane.
  std::unique_ptr<KorCgCurve> lift(
      surface_curve ? convert_surface_curve(const_cast<KorCgCurve*>(saved), true, nullptr, 1.0) : nullptr);
  const KorCgCurve* base = surface_curve ? lift.get() : saved;
  if (!base) {
    delete before;
    return;
  }
  const bool at_start = picked_lower_half;
  double lo = extent.start(), hi = extent.end();
  // A ratio scales the length and moves the picked end alone. With an extent of [0, 2] and a ratio
  // of 1.5, the end goes to 3, or the start goes to -1; a ratio below 1 shortens the curve.
  if (ratio_mode) {
    const double length = extent.length();
    const double r = extrapolation_ratio(ratios, 0);
    if (at_start)
      lo -= (r - 1.0) * length;
    else
      hi += (r - 1.0) * length;
  } else {
    // The search begins with the range the previous step left in extent, so it can follow the
    // cursor outwards or back inwards. A range narrower than w is first widened on the picked
    // side, with the other end held.
    KorInterval search = extent;
    if (!(search.length() >= w))
      search = at_start ? KorInterval(search.end() - w, search.end()) : KorInterval(search.start(), search.start() + w);
    // Starting just above the model extent lets the first round accept any distance that is below
    // the extent.
    double best = Kor3dResObj::model_extent() + eps;
    // Each round extends the base to the search range and looks for the point nearest to the
    // target, starting at the picked end. A gain of more than eps moves that end and widens the
    // range by a tenth of its current length, so [0, 1] grows to [0, 1.1] and then to [0, 1.21].
    // Without such a gain the search ends.
    for (int round = 0; round < kExtrapolationMaxWidenings; ++round) {
      KorCgCurve* extended = nullptr;
      if (KelCgCurveParamTrafo(base, search.start(), search.end(), extended).failed() || !extended) {
        qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationSearchTrafo);
        break;
      }
      std::unique_ptr<KorCgCurve> owned(extended);
      // The target lies in space, so a surface curve has to be measured on its mother surface and
      // not as the flat uv curve it was extended as.
      std::unique_ptr<KorCgCurve> on_surface(surface_curve ? convert_surface_curve(extended, true, mother, 1.0)
                                                           : nullptr);
      const KorCgCurve* probe = surface_curve ? on_surface.get() : extended;
      // The extension has left the model space: the search stops here.
      if (!probe || !extrapolation_in_model(*probe)) break;
      const double t0 = at_start ? probe->start_param() : probe->end_param();
      double t = t0, d = best;
      if (KelCgCrvDistPt(probe, target, eps, t, d, t0, nullptr, projection).failed()) break;
      const bool improved = d < best - eps;
      if (improved) {
        // A Bezier extension answers in [0, 1], so the parameter is mapped into the search range:
        // 0.5 on [0, 1.1] becomes 0.55.
        double end = t;
        if (bezier)
          end = search.start() + t * (search.end() - search.start());
        else if (!spline)
          qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationCurveKind);
        if (at_start)
          extent.set_start(end);
        else
          extent.set_end(end);
        const double grow = 0.1 * search.length();
        search = at_start ? KorInterval(search.start() - grow, search.end())
                          : KorInterval(search.start(), search.end() + grow);
      }
      best = d;
      if (!improved) break;
    }
    lo = extent.start();
    hi = extent.end();
  }
  const double base_start = base->start_param(), base_end = base->end_param();
  // With one moving end, the clamp keeps it at least w away from the fixed end. If hi is 1 and w
  // is 0.001, a cursor that asks for lo = 1.2 gets 0.999.
  if ((!symmetry || mirror_dir == 1) && !both_sides) {
    if (at_start)
      lo = std::min(lo, hi - w);
    else
      hi = std::max(hi, lo + w);
  } else {
    // With both ends moving, the opposite end takes the same shift in the other direction: on [0,
    // 1], a start dragged to -0.2 puts the end at 1.2. Dragged to 0.6, the ends would cross at
    // 0.4, and the range becomes w wide around mid_par instead.
    if (at_start)
      hi = hi + (base_start - lo);
    else
      lo = lo - (hi - base_end);
    if (hi - lo < w) {
      lo = mid_par.u() - 0.5 * w;
      hi = mid_par.u() + 0.5 * w;
    }
  }
  KorCgCurve* result = nullptr;
  // The negated test also rejects a NaN in either bound, which a plain lo >= hi would let through.
  if (!(lo < hi) || KelCgCurveParamTrafo(base, lo, hi, result).failed() || !result) {
    qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationCurveTrafo);
    delete before;
    return;
  }
  // Bezier results keep [0, 1] already; other kinds get the base's range back.
  if (!bezier) {
    KorCgEntity* adjusted = result;
    adjust_parameter_range(const_cast<KorCgCurve*>(base), adjusted);
    result = dynamic_cast<KorCgCurve*>(adjusted);
  }
  std::unique_ptr<KorCgCurve> owned_result(result);
  if (surface_curve && result) owned_result.reset(convert_surface_curve(result, true, mother, 1.0));
  if (!owned_result || update_qrt_curve_from_qrt_curve(entity, owned_result.get(), false).failed())
    qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationCurveTrafo);
  // This runs after a failed update as well, because the report above does not return.
  restore_if_outside(entity, before, kAtExtrapolationCurveRestore);
}

// Works like the curve step but in u and v separately: which borders move, how far, and whether
// the opposite border follows. The resulting range is applied to the whole surface or, in corner
// mode, passed on to corner_step().
void KorDMMoveExtrapolation::modify_surface(KorCgSurface* entity, const Kor3dPoint& target,
                                            const KelCgProjectionInfo& projection, const KorArray<double>& ratios) {
  const KorCgSurface* s = work_surface ? work_surface : dynamic_cast<const KorCgSurface*>(saved_entity);
  const auto* pick = dynamic_cast<const KorDMSurfacePar*>(par);
  if (!s || !pick) return;
  const bool mode0 = object->get_modeling_mode() == 0;
  const double pu = pick->get_uv().u(), pv = pick->get_uv().v();
  const double umin = s->uv_min().u(), vmin = s->uv_min().v(), umax = s->uv_max().u(), vmax = s->uv_max().v();
  // A border moves if the pick lies exactly on it and edge either names it or is 0. With edge 0, a
  // pick on the corner (umin, vmin) moves both borders, while edge 1 limits the same pick to vmin.
  const bool e_umin = pu == umin && (edge == 0 || edge == 4);
  const bool e_vmin = pv == vmin && (edge == 0 || edge == 1);
  const bool e_umax = pu == umax && (edge == 0 || edge == 2);
  const bool e_vmax = pv == vmax && (edge == 0 || edge == 3);
  const double du = umax - umin, dv = vmax - vmin;
  double u = pu, v = pv;
  KorUVPar lo(umin, vmin), hi(umax, vmax);
  const double eps = Kor3dResObj::same_point_tol();
  const bool bezier = extrapolation_is_bezier(s);
  // The first ratio belongs to u and the second to v. With du = 4 and a ratio of 1.25, a picked
  // umax of 4 moves to 5.
  if (ratio_mode) {
    if (e_umin)
      u -= (extrapolation_ratio(ratios, 0) - 1.0) * du;
    else if (e_umax)
      u += (extrapolation_ratio(ratios, 0) - 1.0) * du;
    if (e_vmin)
      v -= (extrapolation_ratio(ratios, 1) - 1.0) * dv;
    else if (e_vmax)
      v += (extrapolation_ratio(ratios, 1) - 1.0) * dv;
  } else {
    KorUVPar found;
    double best = 0.0;
    // The first search runs on the surface as it is and sets the distance that the extensions have
    // to beat. If that search fails, u and v stay at the pick.
    if (KelCgSrfDistPt(s, target, eps, found, best, KorUVPar(pu, pv), nullptr, projection).ok()) {
      u = found.u();
      v = found.v();
      // The widening is a fixed tenth of the original range on the picked borders, so for du = 1
      // the upper bound runs 1.1, 1.2, 1.3. A pick on no border gives zero steps and skips the
      // loop.
      const KorUVVec lower(e_umin ? 0.1 * du : 0.0, e_vmin ? 0.1 * dv : 0.0);
      const KorUVVec upper(e_umax ? 0.1 * du : 0.0, e_vmax ? 0.1 * dv : 0.0);
      KorUVPar wlo = lo, whi = hi;
      for (int round = 0; round < kExtrapolationMaxWidenings && (lower.length() > 0.0 || upper.length() > 0.0);
           ++round) {
        wlo = wlo - lower;
        whi = whi + upper;
        KorCgSurface* extended = nullptr;
        if (KelCgSurfaceParamTrafo(s, wlo, whi, extended).failed() || !extended) {
          qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationSurfaceSearch);
          break;
        }
        std::unique_ptr<KorCgSurface> owned(extended);
        if (!extrapolation_in_model(*extended)) break;
        // A Bezier extension runs over [0, 1]^2: the search starts and answers there.
        const KorUVPar start = bezier
                                   ? KorUVPar((u - wlo.u()) / (whi.u() - wlo.u()), (v - wlo.v()) / (whi.v() - wlo.v()))
                                   : KorUVPar(u, v);
        double d = best;
        if (KelCgSrfDistPt(extended, target, eps, found, d, start, nullptr, projection).failed()) break;
        // Without a gain of more than eps the search ends, and u and v keep the values of the last
        // better round.
        if (!(d < best - eps)) break;
        best = d;
        // Maps the [0, 1] answer back into the extended range: 0.5 between 0 and 1.1 gives 0.55.
        u = bezier ? found.u() * whi.u() + (1.0 - found.u()) * wlo.u() : found.u();
        v = bezier ? found.v() * whi.v() + (1.0 - found.v()) * wlo.v() : found.v();
      }
    }
  }
  const KorUVVec tol = s->same_par_tol();
  const double wu = 10.0 * tol.u(), wv = 10.0 * tol.v();
  // Symmetry takes precedence over both_sides: it makes the mirrored direction two-sided and
  // leaves the other one-sided.
  const bool two_u = symmetry ? mirror_dir == 0 : both_sides;
  const bool two_v = symmetry ? mirror_dir == 1 : both_sides;
  // Computes the new range [a, b] of one direction, which holds the old range on entry. Two-sided
  // on [0, 1], a maximum border dragged to 1.3 gives [-0.3, 1.3]. Dragged to 0.3 it would give 0.7
  // and 0.3, so the range falls back to the minimum width around mid. One-sided and with no border
  // picked, nothing changes.
  auto apply = [](bool two_sided, bool min_edge, bool max_edge, double x, double xmin, double xmax, double width,
                  double mid, double& a, double& b) {
    if (!two_sided) {
      if (min_edge)
        a = std::min(x, xmax - width);
      else if (max_edge)
        b = std::max(x, xmin + width);
      return;
    }
    if (min_edge) {
      a = x;
      b = b + (xmin - x);
    } else if (max_edge) {
      a = a + (xmax - x);
      b = x;
    }
    if (b - a < width) {
      a = mid - 0.5 * width;
      b = mid + 0.5 * width;
    }
  };
  double lou = lo.u(), hiu = hi.u(), lov = lo.v(), hiv = hi.v();
  apply(two_u, e_umin, e_umax, u, umin, umax, wu, mid_par.u(), lou, hiu);
  apply(two_v, e_vmin, e_vmax, v, vmin, vmax, wv, mid_par.v(), lov, hiv);
  const KorCgSurface* base = s;
  if (mode0 && work_surface) {
    const auto* full = dynamic_cast<const KorCgSurface*>(saved_entity);
    if (!full) return;
    // The range was found for the face's part of the surface and is carried over to the full
    // surface at the same scale. With a full range of [0, 10], a face range of [2, 6] and a found
    // range of [2, 8], the scale is 1.5 and the full surface gets [-1, 14]. Its parameters 2 and 6
    // then land on 2 and 8, as the search asked.
    const double su = (hiu - lou) / (face_max.u() - face_min.u());
    const double sv = (hiv - lov) / (face_max.v() - face_min.v());
    lou -= (face_min.u() - full->uv_min().u()) * su;
    lov -= (face_min.v() - full->uv_min().v()) * sv;
    hiu -= (face_max.u() - full->uv_max().u()) * su;
    hiv -= (face_max.v() - full->uv_max().v()) * sv;
    base = full;
  } else if (!mode0) {
    // In the other modes the new range has to keep covering the face, so a drag inwards stops at
    // the face's own range.
    lou = std::min(lou, face_min.u());
    lov = std::min(lov, face_min.v());
    hiu = std::max(hiu, face_max.u());
    hiv = std::max(hiv, face_max.v());
  }
  lo = KorUVPar(lou, lov);
  hi = KorUVPar(hiu, hiv);
  if (corner_mode) {
    corner_step(entity, base, lo, hi, e_umin, e_vmin, e_umax, e_vmax, KorUVPar(pu, pv));
    return;
  }
  KorCgSurface* result = nullptr;
  if (KelCgSurfaceParamTrafo(base, lo, hi, result).failed() || !result) {
    qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationSurfaceTrafo);
    return;
  }
  // In mode 0 the old parameter range is put back, so the face's range keeps its numbers while the
  // shape beneath it grows or shrinks.
  if (mode0 && !extrapolation_is_bezier(base)) {
    KorCgEntity* adjusted = result;
    adjust_parameter_range(const_cast<KorCgSurface*>(base), adjusted);
    result = dynamic_cast<KorCgSurface*>(adjusted);
  }
  std::unique_ptr<KorCgSurface> owned(result);
  if (!mode0 && extrapolation_is_bezier(base)) {
    // The Bezier result runs over [0, 1]^2: the half-edges' uv follow.
    for (auto& [half_edge, saved_curve] : edge_curves) {
      auto* current = KorBrSurfaceCurve::cast(half_edge->get_working_entity());
      if (!current || !(extrapolation_is_bezier(saved_curve) || extrapolation_is_spline(saved_curve))) {
        qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationHalfEdgeKind);
        continue;
      }
      // The uv are computed from the saved curve and not from the current one, so repeated steps
      // do not compound. With lo = 0 and hi = 1.25, a control point at u = 1 moves to 0.8, which
      // is the same place on the extended surface.
      for (std::size_t j = 0; j < saved_curve->n_control_points() && j < current->n_control_points(); ++j) {
        const KorUVPar ab = saved_curve->control_point(j);
        const KorDMCurveKP kp(static_cast<int>(j));
        kp.set_geometry(*current,
                        Kor3dPoint((ab.u() - lo.u()) / (hi.u() - lo.u()), (ab.v() - lo.v()) / (hi.v() - lo.v()), 0.0));
      }
    }
  }
  if (!owned || update_qrt_surface_from_qrt_surface(entity, owned.get(), false).failed())
    qrt_soft_assertion(kExtrapolationSource, kAtExtrapolationSurfaceTrafo);
}

// Moves single corners instead of whole borders. It resets the surface, builds the four new sides
// as uv polylines, sends each sample's parameter through transform_par(), and fits the surface to
// the positions found there. Where half-edge curves were saved, they are then re-placed on the
// fitted face.
void KorDMMoveExtrapolation::corner_step(KorCgSurface* entity, const KorCgSurface* base, const KorUVPar& lo,
                                         const KorUVPar& hi, bool e_umin, bool e_vmin, bool e_umax, bool e_vmax,
                                         const KorUVPar& pick) {
  // The step starts from the base shape again, because the entity still holds the fit of the
  // previous step and would otherwise be extrapolated twice.
  if (update_qrt_surface_from_qrt_surface(entity, base, false).failed()) {
    qrt_soft_assertion(kExtrapolationSource, kAtCornerReset);
    return;
  }
  auto* control = dynamic_cast<KorCgControlPointSurface*>(entity);
  const int previous_method = control ? control->outside_evaluation_method() : 4;
  // The new corners can lie beyond the surface's range, and position() is evaluated there below.
  // The previous method is set again at the end, so a return added in between has to restore it
  // too.
  if (control) control->set_outside_evaluation_method(4, 1.0, 1.0);
  const KorUVPar mn = entity->uv_min(), mx = entity->uv_max();
  // The corners run round the range: (min, min), (max, min), (max, max), (min, max). The flags,
  // the mirror pairs and the side table all rely on this order.
  const KorUVPar old_corners[4] = {mn, KorUVPar(mx.u(), mn.v()), mx, KorUVPar(mn.u(), mx.v())};
  const bool a = pick.u() <= (mn.u() + mx.u()) * 0.5;
  const bool b = pick.v() > (mn.v() + mx.v()) * 0.5;
  // Flag 2i tells whether corner i moves in u, and flag 2i + 1 whether it moves in v. A pick on
  // umax in the lower half of v sets flag 2 alone, so just corner 1 follows; a pick exactly in the
  // middle counts as the lower half.
  bool flags[8] = {e_umin && !b, e_vmin && a,  e_umax && !b, e_vmin && !a,
                   e_umax && b,  e_vmax && !a, e_umin && b,  e_vmax && a};
  if (symmetry) {
    // Each pair joins the same coordinate of two mirrored corners: pairs_u couples corners 0 with
    // 1 and 3 with 2, pairs_v couples 0 with 3 and 1 with 2. If one of a pair moves, both do.
    static const int pairs_u[4][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}};
    static const int pairs_v[4][2] = {{0, 6}, {1, 7}, {2, 4}, {3, 5}};
    const auto& pairs = mirror_dir == 0 ? pairs_u : pairs_v;
    for (const auto& pair : pairs) flags[pair[0]] = flags[pair[1]] = flags[pair[0]] || flags[pair[1]];
  }
  KorUVPar n[4] = {old_corners[0], old_corners[1], old_corners[2], old_corners[3]};
  if (flags[0]) n[0].set_u(lo.u());
  if (flags[1]) n[0].set_v(lo.v());
  if (flags[2]) n[1].set_u(hi.u());
  if (flags[3]) n[1].set_v(lo.v());
  if (flags[4]) n[2].set_u(hi.u());
  if (flags[5]) n[2].set_v(hi.v());
  if (flags[6]) n[3].set_u(lo.u());
  if (flags[7]) n[3].set_v(hi.v());

  KorDMFastOps ops(true, true);
  ops.add_object(object, 3);
  // Side i: start and end corner, whether it runs in u, and the count of control points along it.
  static const int side_corners[4][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};
  KorArray<KorArray<KorUVPar>> sides;
  sides.set_size(4);
  for (int i = 0; i < 4; ++i) {
    const int c0 = side_corners[i][0], c1 = side_corners[i][1];
    const bool runs_u = i % 2 == 0;
    KorArray<KorUVPar>& side = sides[static_cast<std::size_t>(i)];
    side.append(n[c0]);
    // Samples are needed when an end of the side has moved across its running direction. Otherwise
    // the side stays on its old parameter line, and its two corners describe it fully.
    const bool moved_across = runs_u ? (flags[2 * c0 + 1] || flags[2 * c1 + 1]) : (flags[2 * c0] || flags[2 * c1]);
    if (moved_across) {
      const Kor3dLine line_a(entity->position(n[c0]), entity->position(n[c1]));
      const Kor3dLine line_b(entity->position(old_corners[c0]), entity->position(old_corners[c1]));
      const KorUVPar middle((n[c0].u() + n[c1].u()) * 0.5, (n[c0].v() + n[c1].v()) * 0.5);
      const Kor3dVector direction = entity->normal(middle);
      std::size_t count = 0;
      if (control) count = runs_u ? control->n_control_points_u() : control->n_control_points_v();
      const double old_across = runs_u ? old_corners[c0].v() : old_corners[c0].u();
      // Takes 2 * count - 1 inner points, so four control points give seven samples at 1/8 to 7/8.
      // A surface without control points gets none, and the side remains a straight uv line.
      for (std::size_t k = 1; count > 0 && k < 2 * count; ++k) {
        const double fraction = static_cast<double>(k) / static_cast<double>(2 * count);
        KorResult result;
        KorDMGeometry* hit = nullptr;
        KorDMPar* hit_a = nullptr;
        Kor3dVector offset;
        // The whole line: the surface may lie on either side of the chord.
        ops.intersect_with_a_line(line_a.evaluate(fraction), direction, result, hit, hit_a, offset, 0, nullptr, nullptr,
                                  false);
        std::unique_ptr<KorDMPar> owned_a(hit_a);
        const auto* sa = dynamic_cast<const KorDMSurfacePar*>(hit_a);
        // No hit (the chord point lies beyond the range): no sample. A hit
        // that is not a surface parameter is reported.
        if (result.failed() || !sa) {
          if (hit_a) qrt_soft_assertion(kExtrapolationSource, kAtCornerLineA);
          continue;
        }
        // The sample is kept even if the second line below finds nothing; just its drift
        // correction is then left out.
        side.append(sa->get_uv());
        KorDMPar* hit_b = nullptr;
        ops.intersect_with_a_line(line_b.evaluate(fraction), direction, result, hit, hit_b, offset, 0, nullptr, nullptr,
                                  false);
        std::unique_ptr<KorDMPar> owned_b(hit_b);
        const auto* sb = dynamic_cast<const KorDMSurfacePar*>(hit_b);
        if (result.failed() || !sb) {
          if (hit_b) qrt_soft_assertion(kExtrapolationSource, kAtCornerLineB);
          continue;
        }
        // The old chord's drift off its own side.
        KorUVPar& last = side[side.size() - 1];
        // Projecting the old chord should give the old side, and any distance from it comes from
        // the surface's curvature. That error is taken off the new sample: with the old side at v
        // = 0, an old hit at 0.03 and a new hit at -0.17 give -0.20.
        if (runs_u)
          last.set_v(last.v() - (sb->get_uv().v() - old_across));
        else
          last.set_u(last.u() - (sb->get_uv().u() - old_across));
      }
    }
    side.append(n[c1]);
  }
  last_sides = sides;
  KorDMDiscretization* disc = object->get_discretization_for_mod(sample_level(entity));
  if (disc) {
    KorArray<KorUVPar> parameters;
    KorArray<Kor3dPoint> points;
    for (std::size_t i = 0; i < disc->n_points(); ++i) {
      const auto* sp = dynamic_cast<const KorDMSurfacePar*>(disc->par(i));
      const KorUVPar uv = sp ? sp->get_uv() : KorUVPar();
      // The fit pairs the unchanged parameter with the position at the mapped one, so the new
      // surface has at uv what the old one had at the mapped place. All points are collected
      // before the fit changes the entity.
      KorUVPar mapped = uv;
      transform_par(mapped, entity, sides);
      parameters.append(uv);
      points.append(entity->position(mapped));
    }
    if (!approx) approx = new KorDMApprox();
    if (!approx->surface(entity, parameters, points)) {
      qrt_soft_assertion(kExtrapolationSource, kAtCornerFit);
    } else {
      disc->points() = points;
    }
  }
  if (object->get_modeling_mode() != 0 && object->is_face()) {
    // The searches below have to meet the fitted face, so its discretization is refreshed first.
    ops.update_discretization(object);
    const auto* saved_surface = dynamic_cast<const KorCgSurface*>(saved_entity);
    for (auto& [half_edge, saved_curve] : edge_curves) {
      KorDMDiscretization* edge_disc =
          half_edge->get_discretization_for_mod(sample_level(half_edge->get_working_entity()));
      KorCgEntity* edge_entity = half_edge->get_working_entity();
      if (!edge_disc || !edge_entity || !saved_surface) continue;
      KorArray<Kor3dPoint> points;
      for (std::size_t j = 0; j < edge_disc->n_points(); ++j) {
        // A half-edge sample keeps its place in space: its saved uv gives a point on the saved
        // surface, and the closest point on the new face gives the new uv.
        const KorUVPar uv = saved_curve->uv(edge_disc->param(j));
        const Kor3dPoint place = saved_surface->position(uv);
        KorResult result;
        KorDMGeometry* hit = nullptr;
        KorDMPar* found = nullptr;
        Kor3dVector offset;
        ops.find_closest_point(place, result, hit, found, offset, 0, nullptr, nullptr);
        std::unique_ptr<KorDMPar> owned(found);
        const auto* sp = dynamic_cast<const KorDMSurfacePar*>(found);
        if (result.failed() || !sp) {
          qrt_soft_assertion(kExtrapolationSource, kAtCornerHalfEdgePoint);
          // The saved uv stands in for a failed search, so that points still has one entry for
          // each sample of the discretization.
          points.append(Kor3dPoint(uv.u(), uv.v(), 0.0));
          continue;
        }
        points.append(Kor3dPoint(sp->get_uv().u(), sp->get_uv().v(), 0.0));
      }
      refit(edge_entity, *edge_disc, points, approx, kAtCornerHalfEdgeFit, kAtCornerHalfEdgeFit, kAtCornerHalfEdgeFit);
    }
  }
  ops.remove_object(object);
  if (control) control->set_outside_evaluation_method(previous_method, 1.0, 1.0);
}

// Maps a uv of the old rectangle into the region bounded by the four new sides. Points at the same
// fraction of opposite side chords are joined, and the two joining lines cross at the image, to
// which the sides' bulge is added. If corner (1, 1) of the unit square moves to (1.5, 1) and the
// sides are straight, (0.5, 0.5) maps to (0.625, 0.5).
void KorDMMoveExtrapolation::transform_par(KorUVPar& par_uv, KorCgSurface* surface,
                                           const KorArray<KorArray<KorUVPar>>& sides) {
  if (!surface || sides.size() < 4) return;
  const KorUVPar mn = surface->uv_min(), mx = surface->uv_max();
  if (!(mx.u() > mn.u()) || !(mx.v() > mn.v())) {
    qrt_soft_assertion(kExtrapolationSource, kAtCornerCrossChords);
    return;
  }
  for (const KorArray<KorUVPar>& side : sides)
    if (side.size() < 2) {
      qrt_soft_assertion(kExtrapolationSource, kAtCornerCrossChords);
      return;
    }
  const double s = (par_uv.u() - mn.u()) / (mx.u() - mn.u());
  const double t = (par_uv.v() - mn.v()) / (mx.v() - mn.v());
  static const std::size_t slot_of_side[4] = {3, 0, 2, 1};
  // A side's correction counts fully on that side and fades to zero at the opposite one, so the
  // image follows the polylines at the border and blends between them inside.
  const double weights[4] = {1.0 - t, s, t, 1.0 - s};
  KorUVVec correction;
  KorUVVec c[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const KorArray<KorUVPar>& side = sides[i];
    const std::size_t p = i % 2;
    const double l = p == 0 ? s : t;
    const KorUVPar& first = side[0];
    const KorUVPar& last = side[side.size() - 1];
    c[i] = KorUVVec(first.u() * (1.0 - l) + last.u() * l, first.v() * (1.0 - l) + last.v() * l);
    chord_points[slot_of_side[i]] = c[i];
    for (std::size_t j = 0; j + 1 < side.size(); ++j) {
      const double a0 = side[j][p], a1 = side[j + 1][p], x = c[i][p];
      // The first segment that contains the chord point's running coordinate supplies the
      // correction, which is the polyline's offset from the chord there. If no segment contains
      // it, this side adds nothing.
      if (!(a0 <= x && x <= a1)) continue;
      // A segment with no length in the running direction uses its first point, which avoids a
      // division by zero.
      const double w = a1 - a0 == 0.0 ? 0.0 : (x - a0) / (a1 - a0);
      const KorUVVec q(side[j].u() * (1.0 - w) + side[j + 1].u() * w, side[j].v() * (1.0 - w) + side[j + 1].v() * w);
      correction = correction + (q - c[i]) * weights[i];
      break;
    }
  }
  const KorUVVec e0 = c[2] - c[0], e1 = c[3] - c[1], e2 = c[3] - c[0];
  chord_vectors[0] = e0;
  chord_vectors[1] = e1;
  chord_vectors[2] = e2;
  const double denominator = e0.u() * e1.v() - e1.u() * e0.v();
  if (!(std::fabs(denominator) > 0.0) || !std::isfinite(denominator)) {
    // Parallel cross chords: no crossing, the parameter stays.
    qrt_soft_assertion(kExtrapolationSource, kAtCornerCrossChords);
    return;
  }
  // The fraction along the line from c[0] to c[2] at which the line between c[1] and c[3] crosses
  // it. A crossing outside that stretch is reported but still used.
  const double a = (e2.u() * e1.v() - e1.u() * e2.v()) / denominator;
  if (a < -1e-20 || a > 1.0) qrt_soft_assertion(kExtrapolationSource, kAtCornerCrossChords);
  const KorUVVec image = c[2] * a + c[0] * (1.0 - a) + correction;
  // A non-finite image is dropped, and the caller's parameter keeps its old value.
  if (!std::isfinite(image.u()) || !std::isfinite(image.v())) return;
  par_uv = KorUVPar(image.u(), image.v());
}
