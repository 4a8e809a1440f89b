// Quick surfacing: curve hulls and the knots where the selected curves meet.
//
// A knot is found for every closest approach of two curves closer than the gap
// tolerance; knots near one another on a curve are merged, every curve of a
// knot gets a parameter for every partner (repair), curves that touch the
// network at one knot only are detached (removal of simple knots, repeated
// until none is left), and each curve keeps a single averaged parameter per
// knot when three or more curves meet there (simplification). The kernel's
// closest-approach operators run only for pairs whose hulls (a segment with a
// radius per curve) may come within the gap tolerance.
#include <cmath>

#include "KelCgDist.h"
#include "KelCgFit.h"
#include "KorAssert.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorHeap.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtQsHullClosedCurve = 952;
constexpr int kAtQsHullZeroAxis = 984;
constexpr int kAtQsPairListOutOfStep = 1119;
constexpr int kAtQsMergeEmptyCurveKnots = 1350;
constexpr int kAtQsMergePartnerKept = 1387;
constexpr int kAtQsMergeKnotNotListed = 1402;
constexpr int kAtQsEnterNoKnot = 1436;
constexpr int kAtQsEnterExistingFirst = 1448;
constexpr int kAtQsEnterExistingSecond = 1458;
constexpr int kAtQsKnotPointEvaluation = 1499;
constexpr int kAtQsRepairEmptyMap = 1525;
constexpr int kAtQsAverageNullCurve = 1559;
constexpr int kAtQsAverageNoCurve = 1589;
constexpr int kAtQsDetachNoMap = 1629;
constexpr int kAtQsDetachEmptiedMap = 1646;
constexpr int kAtQsDeleteKnotMapLeft = 1683;
constexpr int kAtQsSortNoParameter = 1803;
constexpr int kAtQsParameterNoMap = 1821;
constexpr int kAtQsParameterEmptyMap = 1822;
constexpr int kAtQsInnerFirstTangent = 1856;
constexpr int kAtQsInnerSecondTangent = 1857;
constexpr int kAtQsEnterNoParameter = 4774;

// The distance accuracy handed to the kernel's closest-approach operators; it
// does not depend on the gap tolerance.
constexpr double kQsCandidateTolerance = 0.02;

// The curve parameter, or index + fraction of a polygon parameter.
double qs_knot_param_value(const KorDMPar* par) {
  // The cast of a null pointer is null too, so a missing parameter and one of another kind both
  // give 0.0. A caller that must tell this from a real parameter 0 tests the pointer first, as
  // sort_knots does.
  if (const auto* curve_par = dynamic_cast<const KorDMCurvePar*>(par)) return curve_par->get_param();
  if (const auto* polygon_par = dynamic_cast<const KorDMPolygonPar*>(par)) return polygon_par->get_param();
  return 0.0;
}

// The point of the parameter on the object's current entity.
bool qs_knot_evaluate(const KorDMObject* curve, const KorDMPar* par, Kor3dPoint& point) {
  const KorCgEntity* entity = curve ? curve->get_working_entity() : nullptr;
  return entity && par && par->evaluate(*entity, point);
}

// The tangent of the curve at the parameter.
bool qs_knot_tangent(const KorDMObject* curve, const KorDMPar* par, Kor3dVector& tangent) {
  const KorCgEntity* entity = curve ? curve->get_working_entity() : nullptr;
  return entity && par && par->evaluate_directions(*entity, nullptr, &tangent);
}

// Deletes an inner map of a knot with its parameters.
void qs_knot_delete_map(KorScHashMap<KorDMObject*, KorDMPar*>* map) {
  // The map owns its parameters but not the objects that serve as keys. Null is accepted so that
  // callers can pass an unfilled slot.
  if (!map) return;
  for (const auto& entry : *map) delete entry.second;
  delete map;
}

// One closest-approach pair of two curves as the kernel answers it.
struct QsKnotCandidate {
  Kor3dPoint point;
  double distance = 0.0;
  // For a polygon this is the index of the point before the position and par1 the fraction beyond
  // it. For any other curve the segment stays 0 and par1 is the curve's own parameter.
  int segment1 = 0;
  double par1 = 0.0;
  int segment2 = 0;
  double par2 = 0.0;
};

// Point of a polygon at segment + fraction, staying inside the point list.
Kor3dPoint qs_knot_polygon_point(const KorArray<Kor3dPoint>& points, int segment, double fraction) {
  const std::size_t i = static_cast<std::size_t>(segment);
  // A position on the last point has no next point to blend with: of 4 points, segment 3 gives
  // points[3] whatever the fraction, while segment 1 with 0.25 gives a quarter of points[2] and
  // three quarters of points[1]. The caller drops negative segments before, since the unsigned
  // index could not hold them.
  if (i + 1 >= points.size()) return points[points.size() - 1];
  return Kor3dPoint(fraction * points[i + 1].vector() + (1.0 - fraction) * points[i].vector());
}

// The polygon position (segment, fraction) of a spline parameter 0..1 over
// a polygon of n points.
void qs_knot_polygon_position(double par, std::size_t n, int& segment, double& fraction) {
  // With n = 5 a parameter of 0.6 gives x = 2.4, hence segment 2 and fraction 0.4. Parameter 1
  // gives segment 4 and fraction 0, the last point itself. The clamps must come before the cast to
  // int, which is undefined for a value that is not a number.
  double x = static_cast<double>(n - 1) * par;
  if (!std::isfinite(x) || x < 0.0) x = 0.0;
  if (x > static_cast<double>(n - 1)) x = static_cast<double>(n - 1);
  segment = static_cast<int>(x);
  fraction = x - segment;
}

// The kernel curve of an object, with a spline through its points in place
// of a polygon (made into `owned`, which the caller frees).
const KorCgCurve* qs_knot_curve_of(const KorDMObject* object, KorCgSplineCurve*& owned) {
  const KorCgEntity* entity = object->get_working_entity();
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity)) {
    // For a polygon the result is the caller's spline and ends with it. In the other case it
    // points into the object and must not be deleted, which is why the two are told apart by
    // `owned`.
    if (!KelCgCrvConvertPolygonToSpline(polygon->points(), owned).is_ok()) return nullptr;
    return owned;
  }
  return dynamic_cast<const KorCgCurve*>(entity);
}

}  // namespace

// ---- hulls ----------------------------------------------------------------------------------------------------

void KorDMFuncQuickSurfacing::compute_hulls() {
  const double gap = gap_tolerance();
  for (const auto& entry : selected_curves()) {
    KorDMObject* curve = entry.first;
    Info* info = entry.second;
    if (!info) continue;
    // The knot list is emptied together with the hull, so the hulls have to be computed before the
    // knots. A later call would cut the curves off from knots that still hold their parameters.
    info->curve_knots.resize(0);
    info->hull_axis = Kor3dLine();
    info->hull_radius = 0.0;
    const KorCgEntity* entity = curve ? curve->get_working_entity() : nullptr;
    KorDMDiscretization* discretization = entity ? curve->get_discretization_for_mod(2) : nullptr;
    if (!discretization || discretization->n_points() == 0) continue;
    const std::size_t n = discretization->n_points();
    Kor3dPoint a, b;
    qs_knot_evaluate(curve, discretization->par(0), a);
    qs_knot_evaluate(curve, discretization->par(n - 1), b);
    // The chord of a closed curve would have no length and so no direction to measure along. With
    // 9 points the chord then ends at point 4 instead of point 8.
    if (a.geom_equal(b)) {
      // A closed curve: its chord runs to the middle point.
      qs_knot_evaluate(curve, discretization->par(n / 2), b);
      if (a.geom_equal(b)) qrt_soft_assertion(kAssertSource, kAtQsHullClosedCurve);
    }
    const Kor3dLine chord(a, b);
    const bool line_has_length = chord.vector().sq_length() > 0.0;
    // The range starts as the chord itself and can only grow. For a chord from x = 0 to x = 10, a
    // point bulging out to x = 12 has t = 1.2 and moves the far end of the axis to 12.
    double t_min = 0.0, t_max = 1.0, radius = 0.0;
    KorArray<Kor3dPoint>& points = discretization->get_new_points();
    for (std::size_t i = 0; i < n; ++i) {
      Kor3dPoint p = points[i];
      qs_knot_evaluate(curve, discretization->par(i), p);
      // The stored points are refreshed from the current entity while the parameters stay as they
      // are. Where there is nothing to evaluate, p still holds the stored point and the hull is
      // built from that.
      points[i] = p;
      const double t = line_has_length ? chord.find_parameter(p) : 0.0;
      const double d = chord.distance(p);
      if (t < t_min) t_min = t;
      if (t > t_max) t_max = t;
      if (d > radius) radius = d;
    }
    const Kor3dPoint a_ext = chord.evaluate(t_min);
    const Kor3dPoint b_ext = chord.evaluate(t_max);
    Kor3dVector v = b_ext - a_ext;
    // This test also guards the division by the length below.
    if (v.geom_zero()) {
      qrt_soft_assertion(kAssertSource, kAtQsHullZeroAxis);
      v = Kor3dVector(0.0, 0.0, 0.0);
    } else {
      // Each end is pushed out by the gap, so an axis of length 10 with a gap of 0.5 becomes 11
      // long. The radius is stored without the gap, because compare_hulls allows for it across the
      // axes.
      v = v * (gap / v.length());
    }
    info->hull_axis = Kor3dLine(a_ext - v, b_ext + v);
    info->hull_radius = radius;
  }
}

// True means that the pair has to be examined by compute_knots, not that the curves meet. Every
// case that cannot be decided here answers true, so doubt costs time but loses no knot.
bool KorDMFuncQuickSurfacing::compare_hulls(KorDMObject* a, KorDMObject* b) {
  Info* const* info_a = selected_curves().find(a);
  Info* const* info_b = selected_curves().find(b);
  if (!info_a || !info_b || !*info_a || !*info_b) return true;
  const Kor3dLine& p = (*info_a)->hull_axis;
  const Kor3dLine& q = (*info_b)->hull_axis;
  double s = 0.0, t = 0.0;
  const Kor3d::IntersectionType type = p.intersect(q, s, t);
  // Such axes have no single pair of closest points, so s and t could not be relied on below.
  if (type == Kor3d::Degenerate || type == Kor3d::Parallel) return true;
  bool s_out = s < 0.0 || s > 1.0;
  bool t_out = t < 0.0 || t > 1.0;
  // When one closest point lies beyond its axis, it is moved to the nearer end and the other is
  // found again from there. With s = 1.3 and t = 0.4, s becomes 1 and t is recomputed. If that
  // takes t outside 0..1 as well, the branch for two outside points decides.
  if (s_out && !t_out) {
    s = s < 0.0 ? 0.0 : 1.0;
    t = q.find_parameter(p.evaluate(s));
    t_out = t < 0.0 || t > 1.0;
  } else if (t_out && !s_out) {
    t = t < 0.0 ? 0.0 : 1.0;
    s = p.find_parameter(q.evaluate(t));
    s_out = s < 0.0 || s > 1.0;
  }
  double d = 0.0;
  if (s_out && t_out) {
    d = p.evaluate(0.0).distance(q.evaluate(0.0));
    d = std::fmin(d, p.evaluate(0.0).distance(q.evaluate(1.0)));
    d = std::fmin(d, p.evaluate(1.0).distance(q.evaluate(0.0)));
    d = std::fmin(d, p.evaluate(1.0).distance(q.evaluate(1.0)));
  } else {
    d = p.evaluate(s).distance(q.evaluate(t));
  }
  // A non-finite hull prunes nothing: the kernel operators decide.
  if (!std::isfinite(d)) return true;
  // With a gap of 0.1 and radii 0.3 and 0.2, axes 0.55 apart leave 0.05 and the pair is examined,
  // while 0.7 leaves 0.2 and it is skipped. The negated form also answers true when a radius is
  // not a number.
  return !(gap_tolerance() < d - (*info_a)->hull_radius - (*info_b)->hull_radius);
}

// ---- knots of the selection -------------------------------------------------------------------------------------

void KorDMFuncQuickSurfacing::compute_all_knots(bool remove_simple) {
  KorArray<KorDMObject*> curves;
  curves.reserve(selected_curves().size());
  for (const auto& entry : selected_curves()) curves.append(entry.first);
  const std::size_t n = curves.size();
  for (std::size_t i = 0; i < n; ++i) {
    // j runs down from n - 1 to i + 1, so each pair comes up once: for three curves (0, 2), (0,
    // 1), (1, 2). The sequence matters, as each pair joins or merges knots that earlier pairs have
    // made.
    for (std::size_t j = n; j-- > i + 1;) {
      if (!selected_curves().contains(curves[i]) || !selected_curves().contains(curves[j])) {
        qrt_soft_assertion(kAssertSource, kAtQsPairListOutOfStep);
        continue;
      }
      if (compare_hulls(curves[i], curves[j])) compute_knots(curves[i], curves[j]);
    }
  }
  // These steps depend on their order. Repair must see the parameters by partner, and removal
  // looks up a detached curve as partner in the other curves' maps. Simplification replaces those
  // keys by the curve itself and therefore comes last.
  repair_knots();
  if (remove_simple) remove_simple_knots();
  simplify_knots();
}

// Works in three stages: the kernel's pairs become candidates, candidates near one another shrink
// to one record per meeting place, and each record is entered into a new, an existing or a merged
// knot. Results therefore depend on the knots already listed for both curves.
void KorDMFuncQuickSurfacing::compute_knots(KorDMObject* a, KorDMObject* b) {
  if (!a || !b) return;
  Info* const* found_a = selected_curves().find(a);
  Info* const* found_b = selected_curves().find(b);
  if (!found_a || !found_b || !*found_a || !*found_b) return;
  Info* info_a = *found_a;
  Info* info_b = *found_b;
  const double gap = gap_tolerance();

  // Candidates: every closest-approach pair of the two curves.
  KorArray<QsKnotCandidate> candidates;
  const auto* polygon_a = dynamic_cast<const KorCgPolygon*>(a->get_working_entity());
  const auto* polygon_b = dynamic_cast<const KorCgPolygon*>(b->get_working_entity());
  if (polygon_a && polygon_b) {
    const KorArray<Kor3dPoint>& pa = polygon_a->points();
    const KorArray<Kor3dPoint>& pb = polygon_b->points();
    KorArray<double> sq_dist, par_a, par_b;
    KorArray<int> seg_a, seg_b;
    if (pa.size() >= 2 && pb.size() >= 2 &&
        KelCgPlgnDistPlgn(pa, pb, kQsCandidateTolerance, sq_dist, seg_a, par_a, seg_b, par_b).is_ok()) {
      for (std::size_t i = 0; i < sq_dist.size(); ++i) {
        QsKnotCandidate c;
        c.segment1 = seg_a[i];
        c.par1 = par_a[i];
        c.segment2 = seg_b[i];
        c.par2 = par_b[i];
        // A negative segment cannot be turned into a point index, so the pair is left out.
        if (c.segment1 < 0 || c.segment2 < 0) continue;
        const Kor3dPoint on_a = qs_knot_polygon_point(pa, c.segment1, c.par1);
        const Kor3dPoint on_b = qs_knot_polygon_point(pb, c.segment2, c.par2);
        c.point = Kor3dPoint(0.5 * on_a.vector() + 0.5 * on_b.vector());
        // The polygon operator answers squared distances, while the gap test and the comparison of
        // candidates need lengths, as the curve operator gives them.
        c.distance = std::sqrt(sq_dist[i]);
        candidates.append(c);
      }
    }
  } else {
    KorCgSplineCurve* spline_a = nullptr;
    KorCgSplineCurve* spline_b = nullptr;
    const KorCgCurve* curve_a = a->get_working_entity() ? qs_knot_curve_of(a, spline_a) : nullptr;
    const KorCgCurve* curve_b = b->get_working_entity() ? qs_knot_curve_of(b, spline_b) : nullptr;
    KorArray<double> par_a, par_b, dist;
    if (curve_a && curve_b &&
        KelCgCrvDistCrv(curve_a, curve_b, kQsCandidateTolerance, par_a, par_b, dist, nullptr).is_ok()) {
      for (std::size_t i = 0; i < dist.size(); ++i) {
        QsKnotCandidate c;
        // The point is taken halfway between the curves while par_a and par_b are still spline
        // parameters.
        c.point = Kor3dPoint(0.5 * curve_b->position(par_b[i]).vector() + 0.5 * curve_a->position(par_a[i]).vector());
        c.distance = dist[i];
        c.par1 = par_a[i];
        c.par2 = par_b[i];
        // A spline parameter means nothing to the polygon it was made from, so it is turned into
        // segment and fraction. This overwrites the par1 copied above.
        if (polygon_a) qs_knot_polygon_position(par_a[i], polygon_a->n_points(), c.segment1, c.par1);
        if (polygon_b) qs_knot_polygon_position(par_b[i], polygon_b->n_points(), c.segment2, c.par2);
        candidates.append(c);
      }
    }
    // curve_a and curve_b may point to these splines, so they are freed after the last position
    // has been read.
    delete spline_a;
    delete spline_b;
  }

  // Clustering: one record per intersection, the closest pair of each.
  KorArray<IntersectInfo*> kept;
  for (const QsKnotCandidate& c : candidates) {
    // Written as a negation so that a distance that is not a number is rejected too.
    if (!(c.distance < gap)) continue;
    bool in_cluster = false;
    IntersectInfo* worse = nullptr;
    for (IntersectInfo* k : kept) {
      // With a gap of 0.1, a candidate 0.15 from a record belongs to it, and one 0.5 away starts
      // its own. If it is closer than several records nearby, the last of them is replaced.
      if (k->point.distance(c.point) < 2.0 * gap) {
        in_cluster = true;
        if (k->distance > c.distance) worse = k;
      }
    }
    IntersectInfo* target = worse;
    if (!in_cluster) {
      target = new IntersectInfo();
      kept.append(target);
    }
    // The candidate lies near a record that is at least as close, so it adds nothing.
    if (!target) continue;
    // Point and parameters are replaced together, so they keep describing the same pair. Later
    // candidates are then measured from the new point.
    target->point = c.point;
    target->distance = c.distance;
    target->segment1 = c.segment1;
    target->par1 = c.par1;
    target->segment2 = c.segment2;
    target->par2 = c.par2;
  }

  // Each record joins the knot structure.
  for (IntersectInfo* record : kept) {
    // Each curve is asked for its own knot at this place. The answers decide whether the record
    // opens a knot, brings the other curve into one, or joins two knots.
    Knot* knot_a = find_knot(a, record->point);
    Knot* knot_b = find_knot(b, record->point);
    Knot* knot = nullptr;
    if (!knot_a && !knot_b) {
      // The new knot gets its position from update_point below, once both parameters are in. It
      // must be set before the next record, because find_knot compares positions.
      knot = new_knot();
      knots().append(knot);
      info_a->curve_knots.append(knot);
      info_b->curve_knots.append(knot);
    } else if (knot_a && !knot_b) {
      info_b->curve_knots.append(knot_a);
      knot = knot_a;
    } else if (!knot_a && knot_b) {
      info_a->curve_knots.append(knot_b);
      knot = knot_b;
    } else if (knot_a == knot_b) {
      knot = knot_a;
    } else {
      // Two distinct knots that share a curve are never merged.
      bool shared = knot_b->curve_pars.contains(a);
      // A curve that already runs through both knots would list the merged knot twice and mix
      // parameters from two places along it. In that case both knots stay as they are and the
      // record is dropped.
      for (const auto& entry : knot_b->curve_pars) {
        Info* const* info_c = selected_curves().find(entry.first);
        if (info_c && *info_c && (*info_c)->curve_knots.contains(knot_a)) shared = true;
      }
      if (shared) {
        delete record;
        continue;
      }
      // The inner maps of knot_b move over to knot_a. A curve new to knot_a brings its whole map;
      // otherwise the parameters move one by one, a partner already there keeps its parameter, and
      // the rest of the map is freed.
      for (const auto& entry : knot_b->curve_pars) {
        KorDMObject* c = entry.first;
        KorScHashMap<KorDMObject*, KorDMPar*>* map_b = entry.second;
        Info* const* info_c = selected_curves().find(c);
        if (info_c && *info_c) {
          KorArray<Knot*>& list = (*info_c)->curve_knots;
          if (list.empty()) qrt_soft_assertion(kAssertSource, kAtQsMergeEmptyCurveKnots);
          // The entry is replaced in place. The check above has made sure that knot_a is not in
          // this list yet.
          for (Knot*& listed : list)
            if (listed == knot_b) listed = knot_a;
        }
        KorScHashMap<KorDMObject*, KorDMPar*>** map_a = knot_a->curve_pars.find(c);
        if (map_a && *map_a) {
          if (map_b) {
            for (const auto& par : *map_b) {
              if ((*map_a)->contains(par.first)) {
                qrt_soft_assertion(kAssertSource, kAtQsMergePartnerKept);
                delete par.second;
              } else {
                (*map_a)->enter(par.first, par.second);
              }
            }
            delete map_b;
          }
        } else {
          knot_a->curve_pars.enter(c, map_b ? map_b : new KorScHashMap<KorDMObject*, KorDMPar*>());
        }
      }
      // The maps now belong to knot_a or have been freed. Without clearing, deleting knot_b would
      // free them again.
      knot_b->curve_pars.clear();
      std::size_t listed = 0;
      // Going backwards keeps the indices still to be visited valid after a removal.
      for (std::size_t i = knots().size(); i-- > 0;) {
        if (knots()[i] != knot_b) continue;
        knots().remove(i);
        ++listed;
      }
      if (listed != 1) qrt_soft_assertion(kAssertSource, kAtQsMergeKnotNotListed);
      delete knot_b;
      knot = knot_a;
    }
    if (!knot) {
      qrt_soft_assertion(kAssertSource, kAtQsEnterNoKnot);
      delete record;
      continue;
    }
    // The parameters of both curves at the knot, one per partner.
    const auto enter_parameter = [&](KorDMObject* curve, KorDMObject* partner, int segment, double par,
                                     int existing_at) {
      KorScHashMap<KorDMObject*, KorDMPar*>** found = knot->curve_pars.find(curve);
      KorScHashMap<KorDMObject*, KorDMPar*>* map = found ? *found : nullptr;
      if (!map) {
        map = new KorScHashMap<KorDMObject*, KorDMPar*>();
        knot->curve_pars.enter(curve, map);
      }
      // The first parameter entered for a partner stays; replacing it here would lose the old one
      // without freeing it.
      if (map->contains(partner)) {
        qrt_soft_assertion(kAssertSource, existing_at);
        return;
      }
      KorDMPar* parameter = nullptr;
      if (curve->is_curve())
        parameter = new KorDMCurvePar(par);
      else if (curve->is_polygon())
        parameter = new KorDMPolygonPar(segment, &par);
      if (!parameter) {
        // No parameter is entered for an object that is neither curve nor
        // polygon: every reader of the maps may then rely on its entries.
        qrt_soft_assertion(kAssertSource, kAtQsEnterNoParameter);
        return;
      }
      map->enter(partner, parameter);
    };
    // The meeting is entered in both directions: the map of a gets a parameter under b, and the
    // map of b one under a. The point is averaged afterwards so that it counts both.
    enter_parameter(a, b, record->segment1, record->par1, kAtQsEnterExistingFirst);
    enter_parameter(b, a, record->segment2, record->par2, kAtQsEnterExistingSecond);
    update_point(knot);
    delete record;
  }
}

// Returns the first listed knot closer than the gap, not the nearest one, so the order of the list
// can decide between two. Null means that the curve has no knot there or is not selected.
KorDMFuncQuickSurfacing::Knot* KorDMFuncQuickSurfacing::find_knot(KorDMObject* curve, const Kor3dPoint& p) {
  Info* const* info = selected_curves().find(curve);
  if (!info || !*info) return nullptr;
  const double gap = gap_tolerance();
  for (Knot* knot : (*info)->curve_knots)
    if (knot && knot->point.distance(p) < gap) return knot;
  return nullptr;
}

// The new point is the mean over all parameters of the knot, so a curve with two partners counts
// twice: two parameters at x = 0 and one at x = 0.3 give 0.1. A knot without parameters goes to
// the origin.
void KorDMFuncQuickSurfacing::update_point(Knot* knot) {
  if (!knot) return;
  const Kor3dPoint previous = knot->point;
  Kor3dVector sum(0.0, 0.0, 0.0);
  std::size_t count = 0;
  for (const auto& entry : knot->curve_pars) {
    if (!entry.second) continue;
    for (const auto& par : *entry.second) {
      Kor3dPoint q;
      if (qs_knot_evaluate(entry.first, par.second, q)) {
        sum += q.vector();
      } else {
        qrt_soft_assertion(kAssertSource, kAtQsKnotPointEvaluation);
        // The previous position stands in for a parameter that cannot be evaluated, so the mean is
        // not pulled towards the origin.
        sum += previous.vector();
      }
      ++count;
    }
  }
  knot->point = Kor3dPoint(count > 0 ? sum / static_cast<double>(count) : sum);
}

// The caller owns the result. Null comes back for a null object or one that is neither curve nor
// polygon, whereas an empty or null map still gives a parameter, at 0.
KorDMPar* KorDMFuncQuickSurfacing::create_average_parameter(KorDMObject* curve,
                                                            KorScHashMap<KorDMObject*, KorDMPar*>* pars) {
  if (!curve) {
    qrt_soft_assertion(kAssertSource, kAtQsAverageNullCurve);
    return nullptr;
  }
  const bool is_polygon = curve->is_polygon();
  if (!is_polygon && !curve->is_curve()) {
    qrt_soft_assertion(kAssertSource, kAtQsAverageNoCurve);
    return nullptr;
  }
  double mean = 0.0;
  std::size_t count = 0;
  if (pars) {
    for (const auto& entry : *pars) {
      if (!entry.second) continue;
      // Polygon positions are averaged as index + fraction, which lets the mean cross into another
      // segment: 2.5 and 3.75 give 3.125, hence segment 3 and fraction 0.125.
      mean += qs_knot_param_value(entry.second);
      ++count;
    }
  }
  if (count > 0) mean /= static_cast<double>(count);
  // The conversion to an int segment below is undefined for a value that is not finite.
  if (!std::isfinite(mean)) mean = 0.0;
  if (!is_polygon) return new KorDMCurvePar(mean);
  // A polygon position: index truncated towards zero, the rest as fraction.
  const double whole = std::trunc(mean);
  const double fraction = mean - whole;
  return new KorDMPolygonPar(static_cast<int>(whole), &fraction);
}

// The result still belongs to the knot and must not be deleted. Before simplification a curve may
// hold several parameters, and whichever the map yields first is returned.
KorDMPar* KorDMFuncQuickSurfacing::find_parameter(Knot* knot, KorDMObject* curve) {
  if (!knot) return nullptr;
  KorScHashMap<KorDMObject*, KorDMPar*>** map = knot->curve_pars.find(curve);
  if (!map || !*map) {
    qrt_soft_assertion(kAssertSource, kAtQsParameterNoMap);
    return nullptr;
  }
  for (const auto& entry : **map)
    if (entry.second) return entry.second;
  qrt_soft_assertion(kAssertSource, kAtQsParameterEmptyMap);
  return nullptr;
}

void KorDMFuncQuickSurfacing::repair_knots() {
  for (Knot* knot : knots()) {
    if (!knot) continue;
    for (const auto& entry : knot->curve_pars) {
      KorDMObject* c = entry.first;
      KorScHashMap<KorDMObject*, KorDMPar*>* map = entry.second;
      if (!map) continue;
      if (map->empty()) {
        // Nothing to average: a parameter made from no parameter would be
        // a guess.
        qrt_soft_assertion(kAssertSource, kAtQsRepairEmptyMap);
        continue;
      }
      // The missing partners are collected before any is entered, so the average rests on measured
      // parameters alone. If curve 1 met 2, and 2 met 3, the map of curve 1 lacks 3 and gets a
      // copy of its parameter for 2.
      KorArray<KorDMObject*> missing;
      for (const auto& other : knot->curve_pars)
        if (other.first != c && !map->contains(other.first)) missing.append(other.first);
      if (missing.empty()) continue;
      KorDMPar* average = create_average_parameter(c, map);
      if (!average) continue;
      // Each entry owns its parameter, so every partner needs a clone of its own; a shared one
      // would be freed several times.
      for (KorDMObject* partner : missing) map->enter(partner, average->clone());
      delete average;
    }
  }
}

void KorDMFuncQuickSurfacing::simplify_knots() {
  for (Knot* knot : knots()) {
    if (!knot) continue;
    for (auto& entry : knot->curve_pars) {
      KorScHashMap<KorDMObject*, KorDMPar*>* map = entry.second;
      // Where two curves meet, each map has one entry, which stays under its partner.
      if (!map || map->size() <= 1) continue;
      KorDMPar* average = create_average_parameter(entry.first, map);
      if (!average) continue;
      // The average has to exist before this, since it is computed from the parameters freed here.
      qs_knot_delete_map(map);
      auto* single = new KorScHashMap<KorDMObject*, KorDMPar*>();
      // The single parameter is entered under the curve itself, so a lookup by partner no longer
      // finds it.
      single->enter(entry.first, average);
      entry.second = single;
    }
    // Each simplified curve now counts once, so the mean can move and is taken again.
    update_point(knot);
  }
}

// Every round detaches the curves that have exactly one knot, then deletes knots left with one
// curve. That can leave a neighbour with one knot, so a dangling chain disappears over several
// rounds. It ends because knot lists never grow here and each detached curve's list is emptied.
void KorDMFuncQuickSurfacing::remove_simple_knots() {
  for (;;) {
    KorArray<Knot*> affected;
    bool detached = false;
    for (const auto& entry : selected_curves()) {
      KorDMObject* c = entry.first;
      Info* info = entry.second;
      if (!info || info->curve_knots.size() != 1) continue;
      detached = true;
      Knot* knot = info->curve_knots[0];
      // The curve stays selected with an empty list, so later rounds pass it by.
      info->curve_knots.resize(0);
      if (!knot) continue;
      KorScHashMap<KorDMObject*, KorDMPar*>** map = knot->curve_pars.find(c);
      if (!map) {
        qrt_soft_assertion(kAssertSource, kAtQsDetachNoMap);
      } else {
        qs_knot_delete_map(*map);
        knot->curve_pars.remove(c);
      }
      for (const auto& other : knot->curve_pars) {
        KorScHashMap<KorDMObject*, KorDMPar*>* other_map = other.second;
        if (!other_map) continue;
        // The other curves still hold a parameter for the detached one as their partner, and it
        // has to go as well.
        if (KorDMPar** par = other_map->find(c)) {
          delete *par;
          other_map->remove(c);
          // An emptied map is expected when one curve remains, because it has no partner left.
          if (other_map->empty() && knot->curve_pars.size() != 1)
            qrt_soft_assertion(kAssertSource, kAtQsDetachEmptiedMap);
        }
      }
      // Knots are deleted after the pass over the curves, since another curve of the same pass may
      // still have this knot as its single entry.
      if (!affected.contains(knot)) affected.append(knot);
    }
    if (!detached) return;
    for (Knot* knot : affected) {
      if (knot->curve_pars.size() != 1) continue;
      const auto& last = *knot->curve_pars.begin();
      KorDMObject* d = last.first;
      // The remaining curve must forget the knot before it is deleted, or its list would keep a
      // dangling pointer.
      if (Info* const* info_d = selected_curves().find(d); info_d && *info_d) {
        KorArray<Knot*>& list = (*info_d)->curve_knots;
        for (std::size_t i = list.size(); i-- > 0;)
          if (list[i] == knot) list.remove(i);
      }
      for (std::size_t i = knots().size(); i-- > 0;)
        if (knots()[i] == knot) knots().remove(i);
      if (last.second && !last.second->empty()) qrt_soft_assertion(kAssertSource, kAtQsDeleteKnotMapLeft);
      delete knot;  // frees the remaining map with its parameters
    }
  }
}

// ---- order along a curve and inner knots ---------------------------------------------------------------------

void KorDMFuncQuickSurfacing::sort_knots(KorDMObject* curve) {
  // check_for_inner_knot tells the ends of a curve by the first and last knot of this list, so the
  // list has to be sorted before it runs.
  Info* const* info = selected_curves().find(curve);
  if (!info || !*info) return;
  KorArray<Knot*>& list = (*info)->curve_knots;
  KorPriQueue<Knot*, double> queue(false);
  for (Knot* knot : list) {
    const KorDMPar* par = find_parameter(knot, curve);
    const double key = par ? qs_knot_param_value(par) : 0.0;
    // A knot without a usable key is dropped from the curve's list, though the knot itself keeps
    // the curve in its map.
    if (!par || !std::isfinite(key)) {
      qrt_soft_assertion(kAssertSource, kAtQsSortNoParameter);
      continue;
    }
    queue.insert(knot, key);
  }
  std::size_t taken = 0;
  Knot* knot = nullptr;
  while (queue.remove_top(&knot)) list[taken++] = knot;
  // All knots went into the queue before the list was overwritten. Of 5 knots with one dropped, 4
  // are written back and the stale fifth entry is cut off.
  list.resize(taken);
}

void KorDMFuncQuickSurfacing::check_for_inner_knot(Knot* knot) {
  if (!knot) return;
  // The flag is set anew on each call: a knot without curves counts as inner, and one with a
  // single curve or more than two does not. Every early return below, except that for equal
  // curves, leaves it false.
  knot->inner = knot->curve_pars.empty();
  if (knot->curve_pars.size() != 2) return;
  auto it = knot->curve_pars.begin();
  KorDMObject* c1 = it->first;
  const KorScHashMap<KorDMObject*, KorDMPar*>* map1 = it->second;
  ++it;
  KorDMObject* c2 = it->first;
  const KorScHashMap<KorDMObject*, KorDMPar*>* map2 = it->second;
  if (c1 == c2) {
    knot->inner = true;
    return;
  }
  const KorDMPar* p1 = map1 && !map1->empty() ? map1->begin()->second : nullptr;
  const KorDMPar* p2 = map2 && !map2->empty() ? map2->begin()->second : nullptr;
  Kor3dVector d1, d2;
  if (!qs_knot_tangent(c1, p1, d1)) {
    qrt_soft_assertion(kAssertSource, kAtQsInnerFirstTangent);
    return;
  }
  if (!qs_knot_tangent(c2, p2, d2)) {
    qrt_soft_assertion(kAssertSource, kAtQsInnerSecondTangent);
    return;
  }
  Info* const* info1 = selected_curves().find(c1);
  Info* const* info2 = selected_curves().find(c2);
  if (!info1 || !*info1 || !info2 || !*info2) return;
  // Both tangents are turned to run the same way where the curves continue
  // each other.
  const KorArray<Knot*>& list1 = (*info1)->curve_knots;
  const KorArray<Knot*>& list2 = (*info2)->curve_knots;
  if (list1.empty() || list2.empty()) return;
  // A curve that starts at the knot has a tangent leading away from it, and turning it makes it
  // arrive. One that ends there arrives already. A knot in the middle of the list is no end, so
  // the curves do not continue each other.
  if (list1.first() == knot)
    d1 = -d1;
  else if (list1.last() != knot)
    return;
  // The second curve is treated the other way round, so that its tangent leaves the knot. If both
  // curves start here along -x and +x, d1 is turned to +x, d2 stays +x and the angle is 0.
  if (list2.last() == knot)
    d2 = -d2;
  else if (list2.first() != knot)
    return;
  // A smooth passage gives an angle near 0, and a bend of the corner angle or more keeps the knot
  // as a corner.
  knot->inner = std::fabs(d1.angle(d2)) < corner_angle();
}
