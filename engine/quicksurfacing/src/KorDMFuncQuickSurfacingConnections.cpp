// Quick surfacing: connections between neighbouring knots that are not inner,
// the fallback network of degenerate selections, the point copies between
// connections, the orientation test of a connection's end normals and the
// face-walk step.
//
// A connection runs along one curve, or along several curves joined smoothly
// at inner knots, from the knot with the lower creation number to the other
// one; it carries the polyline of its stretch (the knot points at both ends,
// the curve's refined polygon approximation or the polygon's own vertices in
// between) and the directions in which it leaves its start and reaches its
// end.
#include <algorithm>
#include <cmath>

#include "KelCg.h"
#include "KelCgDist.h"
#include "KorAssert.h"
#include "KorCgPolygon.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorInterval.h"
#include "KorSbBSpline.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtQsConnShortChain = 1895;
constexpr int kAtQsWalkNoNext = 1950;
constexpr int kAtQsWalkNotTwoCurves = 1959;
constexpr int kAtQsWalkCurveTooShort = 1972;
constexpr int kAtQsWalkNotAtCurveEnd = 1985;
constexpr int kAtQsStretchNull = 2001;
constexpr int kAtQsStretchNoCommonCurve = 2048;
constexpr int kAtQsStretchPolygonMissing = 2109;
constexpr int kAtQsStretchCurveMissing = 2163;
constexpr int kAtQsStretchNoCurve = 2166;
constexpr int kAtQsTangent1Failed = 2174;
constexpr int kAtQsTangent2NoPolygon = 2184;
constexpr int kAtQsTangent2Evaluation = 2189;
constexpr int kAtQsTangent2ShortWindow = 2202;
constexpr int kAtQsWalkStepRefused = 2755;
constexpr int kAtQsWalkNullKnot = 2758;
constexpr int kAtQsWalkNoNewKnot = 2783;
constexpr int kAtQsWalkForeignLink = 2807;
constexpr int kAtQsWalkNormalDirection = 2830;
constexpr int kAtQsSpecialTwoCurvesKind = 3313;
constexpr int kAtQsSpecialCrossingKind = 3388;
constexpr int kAtQsSpecialCurvesDiffer = 3458;
constexpr int kAtQsSpecialNoCurveEntity = 3492;
constexpr int kAtQsSpecialNoPolygonEntity = 3506;
constexpr int kAtQsSpecialSideKind = 3509;

// Closest-point accuracy of the polygon tangent estimation.
constexpr double kQsTangentDistanceTolerance = 0.02;
// Resolution argument of the polygon approximation of a curve stretch.
constexpr int kQsStretchResolution = 10;

// The strict order of knot records: creation numbers.
bool qs_conn_knot_before(const KorDMFuncQuickSurfacing::Knot* a, const KorDMFuncQuickSurfacing::Knot* b) {
  // Strict means a knot does not come before itself; compute_single_connection relies on this to
  // drop a walk that returns to its own start.
  return a->serial < b->serial;
}

// The direction of a vector; the fallback when the vector is null (no unit
// direction can be made from it).
Kor3dDirection qs_conn_direction(const Kor3dVector& v, const Kor3dDirection& fallback) {
  // Written as a negated comparison so that a NaN length is caught together with zero; the second
  // test catches infinite lengths.
  if (!(v.sq_length() > 0.0) || !std::isfinite(v.sq_length())) return fallback;
  return Kor3dDirection(v);
}

// Index and fraction of a polygon parameter (fraction 0 when absent).
bool qs_conn_polygon_position(const KorDMPar* par, int& index, double& fraction) {
  // A null parameter fails the cast as well, so callers may pass the result of a failed lookup.
  // The outputs are left alone in that case.
  const auto* polygon_par = dynamic_cast<const KorDMPolygonPar*>(par);
  if (!polygon_par) return false;
  index = polygon_par->get_index();
  fraction = polygon_par->get_fraction();
  return true;
}

// The direction of the polygon's segment at a position: where the fitted
// tangent cannot be had, the direction stays this one.
Kor3dDirection qs_conn_segment_direction(const KorCgPolygon& polygon, int index, double fraction,
                                         const Kor3dDirection& fallback) {
  Kor3dVector tangent;
  const KorDMPolygonPar par(index, &fraction);
  if (!par.evaluate_directions(polygon, nullptr, &tangent)) return fallback;
  return qs_conn_direction(tangent, fallback);
}

// The first parameter of the curve's inner map at the knot.
const KorDMPar* qs_conn_first_parameter(const KorDMFuncQuickSurfacing::Knot* knot, KorDMObject* curve) {
  // An unknown curve, a null inner map and an empty one all give null, which callers then notice
  // through their failed cast.
  const auto* const* map = knot->curve_pars.find(curve);
  if (!map || !*map || (*map)->empty()) return nullptr;
  return (*map)->begin()->second;
}

}  // namespace

// ---- all connections --------------------------------------------------------------------------------------------

void KorDMFuncQuickSurfacing::compute_connections() {
  // The order of the stages matters. Knots are sorted along their curves because neighbours are
  // found by list position, then inner knots are marked because the walks pass through them, and
  // only then are connections built. The lists are copied before looping, so the work done inside
  // cannot disturb the iteration.
  KorArray<KorDMObject*> curves;
  for (const auto& entry : selected_curves()) curves.append(entry.first);
  for (KorDMObject* curve : curves) sort_knots(curve);
  for (Knot* knot : knots()) check_for_inner_knot(knot);
  const KorArray<Knot*> all = knots();
  for (Knot* knot : all) {
    if (!knot || knot->inner) continue;
    KorArray<KorDMObject*> knot_curves;
    for (const auto& entry : knot->curve_pars) knot_curves.append(entry.first);
    for (KorDMObject* curve : knot_curves) {
      Info* const* info = selected_curves().find(curve);
      if (!info || !*info) continue;
      const KorArray<Knot*> list = (*info)->curve_knots;
      // The loop continues after a match, since a knot can occur more than once in a curve's list.
      for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k] != knot) continue;
        // Stretches are tried from both ends, and compute_single_connection accepts just one
        // attempt. For neighbouring knots with numbers 1 and 4, neither inner, the call from 1
        // builds the connection and the call from 4 returns null.
        if (k > 0) compute_single_connection(knot, list[k - 1], curve);
        if (k + 1 < list.size()) compute_single_connection(knot, list[k + 1], curve);
      }
    }
  }
}

// With a curve, b is merely the first neighbour, and the real end is found by walking through
// inner knots. Without a curve, the result is a straight two-point connection between a and b.
// Either way the start has the lower creation number, and the connection is filed under its start
// knot and linked at both ends. Null is returned when nothing was built.
KorDMFuncQuickSurfacing::Connection* KorDMFuncQuickSurfacing::compute_single_connection(Knot* a, Knot* b,
                                                                                        KorDMObject* curve) {
  if (!a || !b) return nullptr;
  KorArray<Knot*> chain;
  Knot* start = a;
  Knot* end = b;
  KorDMObject* last_curve = curve;
  if (curve) {
    find_next_non_inner_knot(a, end, chain, last_curve);
    // Built only from the end whose knot comes first; a walk back to its
    // own start builds nothing.
    if (!end || !qs_conn_knot_before(a, end)) return nullptr;
    if (chain.size() < 2) {
      qrt_soft_assertion(kAssertSource, kAtQsConnShortChain);
      return nullptr;
    }
  } else if (qs_conn_knot_before(b, a)) {
    // A straight connection has no second attempt from the other side, so the ends are exchanged
    // here instead of refusing the call.
    start = b;
    end = a;
  }
  auto* connection = new Connection();
  connection->start = start;
  connection->end = end;
  connection->first_curve = curve;
  connection->last_curve = curve ? last_curve : nullptr;
  KorArray<Connection*>** list = connections().find(start);
  // The list for a start knot is created with its first connection.
  if (!list || !*list) {
    connections().enter(start, new KorArray<Connection*>());
    list = connections().find(start);
  }
  (*list)->append(connection);
  start->links.append(connection);
  end->links.append(connection);
  if (curve) {
    // Neighbouring stretches share an inner knot. For a chain A, i, B the point of i ends the
    // first stretch and begins the second; add_point_to_connection stores it once.
    for (std::size_t i = 1; i < chain.size(); ++i) add_points_to_connection(connection, chain[i - 1], chain[i]);
  } else {
    add_point_to_connection(connection, start->point);
    add_point_to_connection(connection, end->point);
    // There is no curve to take a direction from, so both ends get the z direction.
    connection->start_dir = Kor3dDirection::z_dir();
    connection->end_dir = Kor3dDirection::z_dir();
  }
  return connection;
}

// next and curve are both input and output: they come in as the first neighbour and the starting
// curve and leave as the knot reached and the curve that reached it. If c1 joins A to inner knot i
// and c2 joins i to B, the chain becomes A, i, B and curve ends as c2.
void KorDMFuncQuickSurfacing::find_next_non_inner_knot(Knot* knot, Knot*& next, KorArray<Knot*>& chain,
                                                       KorDMObject*& curve) {
  if (!next) {
    qrt_soft_assertion(kAssertSource, kAtQsWalkNoNext);
    return;
  }
  chain.append(knot);
  // Every step passes an inner knot; more steps than knots means a loop of
  // inner knots that never reaches a knot that is not inner.
  const std::size_t step_limit = knots().size() + 1;
  for (std::size_t step = 0;; ++step) {
    if (!next->inner) {
      chain.append(next);
      return;
    }
    chain.append(next);
    // An inner knot should lie on two curves, the one just walked and the one that continues it.
    if (next->curve_pars.size() != 2) qrt_soft_assertion(kAssertSource, kAtQsWalkNotTwoCurves);
    KorDMObject* continuing = nullptr;
    auto it = next->curve_pars.begin();
    // Picks the curve that is not the current one, whichever of the two the map lists first.
    if (it != next->curve_pars.end()) {
      continuing = it->first;
      if (continuing == curve) {
        ++it;
        continuing = it != next->curve_pars.end() ? it->first : nullptr;
      }
    }
    curve = continuing;
    Info* const* info = continuing ? selected_curves().find(continuing) : nullptr;
    if (!info || !*info || (*info)->curve_knots.size() < 2 || step > step_limit) {
      qrt_soft_assertion(kAssertSource, kAtQsWalkCurveTooShort);
      // Setting the end back to the starting knot is the failure signal: the caller's order test
      // then fails and no connection is built.
      next = knot;
      return;
    }
    const KorArray<Knot*>& list = (*info)->curve_knots;
    // The inner knot has to be an end of the continuing curve, so the next knot is its one
    // neighbour there: the second in the list or the second to last.
    if (list.first() == next) {
      next = list[1];
    } else if (list.last() == next) {
      next = list[list.size() - 2];
    } else {
      qrt_soft_assertion(kAssertSource, kAtQsWalkNotAtCurveEnd);
      chain.append(next);
      return;
    }
  }
}

// ---- points of a connection ----------------------------------------------------------------------------------------

void KorDMFuncQuickSurfacing::add_points_to_connection(Connection* c, Knot* a, Knot* b) {
  // Appends the stretch from a to b and, at an end that is not inner, sets the connection's
  // direction. Curve and polygon tangents follow the growing parameter, so they are turned round
  // when the stretch runs against it.
  if (!c || !a || !b) {
    qrt_soft_assertion(kAssertSource, kAtQsStretchNull);
    return;
  }
  KorDMObject* curve = nullptr;
  // The curve is known at the connection's two ends. Between two inner knots it has to be looked
  // up as the first curve that both knots lie on.
  if (!a->inner)
    curve = c->first_curve;
  else if (!b->inner)
    curve = c->last_curve;
  if (!curve) {
    for (const auto& entry : a->curve_pars) {
      if (b->curve_pars.contains(entry.first)) {
        curve = entry.first;
        break;
      }
    }
    if (!curve) qrt_soft_assertion(kAssertSource, kAtQsStretchNoCommonCurve);
  }
  if (!curve) {
    qrt_soft_assertion(kAssertSource, kAtQsStretchNoCurve);
    return;
  }
  const KorDMPar* par_a = qs_conn_first_parameter(a, curve);
  const KorDMPar* par_b = qs_conn_first_parameter(b, curve);
  const KorCgEntity* entity = curve->get_working_entity();

  if (curve->is_polygon()) {
    const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity);
    int i_a = 0, i_b = 0;
    double f_a = 0.0, f_b = 0.0;
    if (!polygon || !qs_conn_polygon_position(par_a, i_a, f_a) || !qs_conn_polygon_position(par_b, i_b, f_b)) {
      qrt_soft_assertion(kAssertSource, kAtQsStretchPolygonMissing);
      return;
    }
    // A polygon position is compared as index plus fraction: 2.5 is halfway along segment 2, and
    // 5.0 is vertex 5.
    const bool forward = i_a + f_a <= i_b + f_b;
    if (!a->inner) {
      // The plain segment direction is the starting value, since compute_polygon_tangent2 leaves
      // its argument unchanged when no fit is possible.
      Kor3dDirection dir = qs_conn_segment_direction(*polygon, i_a, f_a, c->start_dir);
      compute_polygon_tangent2(polygon, i_a, f_a, dir);
      c->start_dir = forward ? dir : -dir;
    }
    if (!b->inner) {
      Kor3dDirection dir = qs_conn_segment_direction(*polygon, i_b, f_b, c->end_dir);
      compute_polygon_tangent2(polygon, i_b, f_b, dir);
      c->end_dir = forward ? dir : -dir;
    }
    const int lo_i = forward ? i_a : i_b;
    const double lo_f = forward ? f_a : f_b;
    const int hi_i = forward ? i_b : i_a;
    const double hi_f = forward ? f_b : f_a;
    // The polygon's own vertices strictly between the two positions.
    const long n = static_cast<long>(polygon->n_points());
    // Positions on a vertex must not repeat it. From 2.5 to 5.0, first is 3 and last is 4, because
    // vertex 5 is the end itself. Index 2 with fraction 1 is really vertex 3, so first becomes 4.
    // Two positions inside one segment, such as 2.2 and 2.7, give first 3 and last 2, and no
    // vertex is added.
    long first = lo_i + (lo_f > 0.0 ? 1 : 0) + (lo_f == 1.0 ? 1 : 0);
    long last = hi_i - (hi_f == 0.0 ? 1 : 0);
    first = std::max(first, 0L);
    last = std::min(last, n - 1);
    add_point_to_connection(c, a->point);
    if (forward) {
      for (long v = first; v <= last; ++v) add_point_to_connection(c, polygon->get_point(static_cast<std::size_t>(v)));
    } else {
      for (long v = last; v >= first; --v) add_point_to_connection(c, polygon->get_point(static_cast<std::size_t>(v)));
    }
    add_point_to_connection(c, b->point);
    return;
  }

  if (curve->is_curve()) {
    const auto* kernel_curve = dynamic_cast<const KorCgCurve*>(entity);
    const auto* curve_par_a = dynamic_cast<const KorDMCurvePar*>(par_a);
    const auto* curve_par_b = dynamic_cast<const KorDMCurvePar*>(par_b);
    if (!kernel_curve || !curve_par_a || !curve_par_b) {
      qrt_soft_assertion(kAssertSource, kAtQsStretchCurveMissing);
      return;
    }
    const double t_a = curve_par_a->get_param();
    const double t_b = curve_par_b->get_param();
    const bool forward = t_a <= t_b;
    if (!a->inner) {
      // Where the derivative vanishes, the direction already stored in the connection serves as
      // the fallback.
      const Kor3dDirection dir = qs_conn_direction(kernel_curve->derivative(t_a, 1), c->start_dir);
      c->start_dir = forward ? dir : -dir;
    }
    if (!b->inner) {
      const Kor3dDirection dir = qs_conn_direction(kernel_curve->derivative(t_b, 1), c->end_dir);
      c->end_dir = forward ? dir : -dir;
    }
    KorArray<Kor3dPoint> points;
    KorArray<double> params;
    // The interval needs its bounds in ascending order, so the walking direction is restored below
    // when the points are appended.
    const KorInterval interval(std::min(t_a, t_b), std::max(t_a, t_b));
    // If the approximation fails, the point list is emptied and the stretch becomes a straight
    // line between the two knot points.
    if (KelCgCrvApproxPlgn(kernel_curve, kQsStretchResolution, points, params, &interval).is_ok())
      refine_point_set(points, kernel_curve);
    else
      points.resize(0);
    add_point_to_connection(c, a->point);
    const std::size_t n = points.size();
    // The first and last approximation points are left out, as the knots' own points stand for the
    // ends; fewer than three points leave nothing in between.
    if (n >= 3) {
      if (forward) {
        for (std::size_t k = 1; k + 1 < n; ++k) add_point_to_connection(c, points[k]);
      } else {
        // The test compares before it decrements, so the unsigned index cannot wrap. With n = 5
        // the loop visits 3, 2 and 1.
        for (std::size_t k = n - 1; k-- > 1;) add_point_to_connection(c, points[k]);
      }
    }
    add_point_to_connection(c, b->point);
    return;
  }

  qrt_soft_assertion(kAssertSource, kAtQsStretchNoCurve);
}

void KorDMFuncQuickSurfacing::add_point_to_connection(Connection* c, const Kor3dPoint& p) {
  if (!c) return;
  // A point is compared with the last one stored, which prevents zero-length segments where
  // stretches meet. A later return to an earlier point is still kept.
  if (!c->points.empty() && c->points.last().geom_equal(p)) return;
  c->points.append(p);
}

// ---- polygon tangents ----------------------------------------------------------------------------------------------

void KorDMFuncQuickSurfacing::compute_polygon_tangent1(const KorCgPolygon* polygon, int index, double fraction,
                                                       Kor3dDirection& dir) {
  // Takes the polygon's own tangent at the position without any fitting. On failure dir keeps the
  // caller's value.
  Kor3dVector tangent;
  const KorDMPolygonPar par(index, &fraction);
  if (!polygon || !par.evaluate_directions(*polygon, nullptr, &tangent) || !(tangent.sq_length() > 0.0)) {
    qrt_soft_assertion(kAssertSource, kAtQsTangent1Failed);
    return;
  }
  dir = Kor3dDirection(tangent);
}

// Fits a curve through the vertices around the position and takes its tangent at the point closest
// to it. dir is the fallback as well as the result. The tangent follows the growing vertex index,
// so the caller turns it for a stretch that runs the other way.
void KorDMFuncQuickSurfacing::compute_polygon_tangent2(const KorCgPolygon* polygon, int index, double fraction,
                                                       Kor3dDirection& dir) {
  if (!polygon) {
    qrt_soft_assertion(kAssertSource, kAtQsTangent2NoPolygon);
    return;
  }
  Kor3dPoint x;
  const KorDMPolygonPar par(index, &fraction);
  if (!par.evaluate(*polygon, x)) {
    qrt_soft_assertion(kAssertSource, kAtQsTangent2Evaluation);
    return;
  }
  // A window of up to five vertices beyond the segment on each side, fitted
  // unsmoothed by a cubic Bezier curve.
  const long n = static_cast<long>(polygon->n_points());
  // On a vertex the window must reach into both adjoining segments. Index 7 with fraction 0 gives
  // lo 6 and hi 8, hence vertices 1 to 13; fraction 1 gives lo 7 and hi 9, hence 2 to 14. The ends
  // are then cut to the polygon's range.
  const long lo = fraction == 0.0 ? index - 1L : index;
  const long hi = fraction == 1.0 ? index + 2L : index + 1L;
  const long first = std::max(lo - 5, 0L);
  const long last = std::min(hi + 5, n - 1);
  KorArray<Kor3dPoint> window;
  for (long v = first; v <= last; ++v) window.append(polygon->get_point(static_cast<std::size_t>(v)));
  if (window.size() < 2) {
    qrt_soft_assertion(kAssertSource, kAtQsTangent2ShortWindow);
    return;
  }
  // The fitting routines work from the function's own settings, so these are borrowed for the fit
  // and put back. No return may be placed between the change and the restoration, or the user's
  // settings would be lost.
  const int saved_order = order();
  const int saved_rep_type = rep_type();
  const double saved_smoothing = smoothing_factor();
  order() = 4;
  rep_type() = 1;
  smoothing_factor() = 0.2;
  KorArray<double> params;
  compute_parameters(window, params);
  KorDMObject* curve_object = nullptr;
  KorSbBSpline* basis = nullptr;
  compute_approximating_curve(window, params, false, curve_object, basis);
  // The basis comes back through the argument list but is not needed for the tangent, so it is
  // freed at once.
  delete basis;
  order() = saved_order;
  rep_type() = saved_rep_type;
  smoothing_factor() = saved_smoothing;
  if (!curve_object) return;
  const auto* fitted = dynamic_cast<const KorCgCurve*>(curve_object->get_working_entity());
  double t = 0.0, distance = 0.0;
  if (fitted && KelCgCrvDistPt(fitted, x, kQsTangentDistanceTolerance, t, distance).is_ok())
    dir = qs_conn_direction(fitted->derivative(t, 1), dir);
  // The fitted curve was a helper object and ends here, whether or not a closest point was found.
  curve_object->delete_object(false);
}

// ---- fallback network ----------------------------------------------------------------------------------------------

bool KorDMFuncQuickSurfacing::compute_special_connections() {
  // A new knot at an end of the curve, the curve's only knot parameter there.
  const auto end_knot = [this](KorDMObject* curve, bool at_end) -> Knot* {
    // The parameter type follows the curve's geometry: the first or last vertex index for a
    // polygon, the start or end of the range for a kernel curve. Other geometry gives null before
    // a knot is created.
    KorDMPar* par = nullptr;
    if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve->get_working_entity())) {
      par = new KorDMPolygonPar(at_end ? static_cast<int>(polygon->n_points()) - 1 : 0);
    } else if (const auto* kernel_curve = dynamic_cast<const KorCgCurve*>(curve->get_working_entity())) {
      par = new KorDMCurvePar(at_end ? kernel_curve->end_param() : kernel_curve->start_param());
    }
    if (!par) return nullptr;
    Knot* knot = new_knot();
    auto* map = new KorScHashMap<KorDMObject*, KorDMPar*>();
    map->enter(curve, par);
    knot->curve_pars.enter(curve, map);
    // From here on the knot belongs to knots(), so the branches below never free it themselves.
    knots().append(knot);
    if (Info* const* info = selected_curves().find(curve); info && *info) (*info)->curve_knots.append(knot);
    // This comes after the parameter has been entered, since the new knot has no point of its own
    // yet.
    update_point(knot);
    return knot;
  };
  // Whether the far end of the curve seen from x is the end of its range
  // (ties included).
  const auto far_end_is_end = [](KorDMObject* curve, const Kor3dPoint& x) {
    const auto* kernel_curve = dynamic_cast<const KorCgCurve*>(curve->get_working_entity());
    return x.distance(kernel_curve->end_position()) >= x.distance(kernel_curve->start_position());
  };
  // With a curve, compute_single_connection returns null when called from the later knot, so the
  // earlier one is put first.
  const auto along = [this](Knot* k1, Knot* k2, KorDMObject* curve) {
    return qs_conn_knot_before(k1, k2) ? compute_single_connection(k1, k2, curve)
                                       : compute_single_connection(k2, k1, curve);
  };
  const auto is_line = [](KorDMObject* curve) { return curve && (curve->is_curve() || curve->is_polygon()); };

  // Handles three selections: two curves without any knot, two curves meeting in a single knot,
  // and one connection with a side curve at both ends. Each branch collects four corners in order
  // around the face and supplies the missing sides; create_single_face then receives the ring. Any
  // other selection returns false.
  KorArray<Knot*> corners;
  if (knots().empty() && selected_curves().size() == 2) {
    for (const auto& entry : selected_curves()) {
      KorDMObject* curve = entry.first;
      if (!is_line(curve) || !curve->get_working_entity()) {
        qrt_soft_assertion(kAssertSource, kAtQsSpecialTwoCurvesKind);
        return false;
      }
      Knot* s = end_knot(curve, false);
      Knot* e = end_knot(curve, true);
      if (!s || !e) {
        qrt_soft_assertion(kAssertSource, kAtQsSpecialTwoCurvesKind);
        return false;
      }
      corners.append(s);
      corners.append(e);
      along(s, e, curve);
    }
    const Kor3dPoint& s1 = corners[0]->point;
    const Kor3dPoint& e1 = corners[1]->point;
    const Kor3dPoint& s2 = corners[2]->point;
    const Kor3dPoint& e2 = corners[3]->point;
    // The joining sides run from corner 0 to 3 and from 1 to 2, so the second curve is reversed if
    // that makes them shorter. For lines from (0,0) to (1,0) and from (0,1) to (1,1), the like
    // ends are 2 apart in total against about 2.83 crosswise; the swap keeps the sides from
    // crossing.
    if (s1.distance(s2) + e1.distance(e2) < s1.distance(e2) + e1.distance(s2)) std::swap(corners[2], corners[3]);
    compute_single_connection(corners[0], corners[3], nullptr);
    compute_single_connection(corners[1], corners[2], nullptr);
  } else if (knots().size() == 1 && knots()[0] && !knots()[0]->inner && knots()[0]->curve_pars.size() == 2) {
    Knot* k = knots()[0];
    KorArray<KorDMObject*> curves;
    for (const auto& entry : k->curve_pars) curves.append(entry.first);
    KorArray<Connection*> stretches;
    for (KorDMObject* curve : curves) {
      if (!is_line(curve) || !curve->get_working_entity()) {
        qrt_soft_assertion(kAssertSource, kAtQsSpecialCrossingKind);
        return false;
      }
      // The part of the curve towards the end farther from the crossing is used; at equal distance
      // the end of the range wins.
      Knot* far = end_knot(curve, far_end_is_end(curve, k->point));
      if (!far) {
        qrt_soft_assertion(kAssertSource, kAtQsSpecialCrossingKind);
        return false;
      }
      stretches.append(along(k, far, curve));
      // The crossing knot is inserted after the first far end, giving the ring far end, crossing,
      // far end, with the fourth corner to follow.
      if (corners.empty()) {
        corners.append(far);
        corners.append(k);
      } else {
        corners.append(far);
      }
    }
    Knot* n1 = corners[0];
    Knot* n2 = corners[2];
    Knot* m = new_knot();
    // Completes a parallelogram. With k at (0,0,0), n1 at (4,0,0) and n2 at (0,3,0), the new
    // corner is (4,3,0).
    m->point = Kor3dPoint(n1->point.vector() + n2->point.vector() - k->point.vector());
    knots().append(m);
    corners.append(m);
    // m is the newest knot, so these connections start at n2 and n1 rather than at m; copy_points
    // works out the direction by itself.
    Connection* m_n2 = compute_single_connection(m, n2, nullptr);
    Connection* m_n1 = compute_single_connection(m, n1, nullptr);
    // The two new sides are translated copies of the opposite curve stretches.
    copy_points(stretches[0], m_n2, n2->point - k->point);
    copy_points(stretches[1], m_n1, n1->point - k->point);
  } else {
    Connection* single = nullptr;
    if (connections().size() == 1) {
      const KorArray<Connection*>* list = connections().begin()->second;
      if (list && list->size() == 1) single = (*list)[0];
    }
    // Both ends must lie on exactly two curves: the connection's own one and one side curve.
    if (!single || !single->start || !single->end || single->start->curve_pars.size() != 2 ||
        single->end->curve_pars.size() != 2)
      return false;
    if (single->first_curve != single->last_curve) qrt_soft_assertion(kAssertSource, kAtQsSpecialCurvesDiffer);
    // Both side curves are measured from this same knot when their far ends are chosen. It is
    // copied as a value because new knots are appended during the loop.
    const Kor3dPoint seen_from = knots()[0]->point;
    // Pairs each end with the connection's curve there, so that curve can be skipped and the other
    // one taken as the side.
    const std::pair<Knot*, KorDMObject*> ends[2] = {{single->start, single->first_curve},
                                                    {single->end, single->last_curve}};
    for (const auto& [knot, own_curve] : ends) {
      KorArray<KorDMObject*> curves;
      for (const auto& entry : knot->curve_pars) curves.append(entry.first);
      for (KorDMObject* curve : curves) {
        if (!curve || curve == own_curve) continue;
        if (!curve->get_working_entity()) {
          qrt_soft_assertion(kAssertSource,
                             curve->is_polygon() ? kAtQsSpecialNoPolygonEntity : kAtQsSpecialNoCurveEntity);
          return false;
        }
        if (!is_line(curve)) {
          qrt_soft_assertion(kAssertSource, kAtQsSpecialSideKind);
          return false;
        }
        Knot* far = end_knot(curve, far_end_is_end(curve, seen_from));
        if (!far) {
          qrt_soft_assertion(kAssertSource, kAtQsSpecialSideKind);
          return false;
        }
        along(knot, far, curve);
        // The first side is stored far end first and the second knot first, so the four corners
        // follow each other round the face.
        if (corners.empty()) {
          corners.append(far);
          corners.append(knot);
        } else {
          corners.append(knot);
          corners.append(far);
        }
      }
    }
    if (corners.size() != 4) return false;
    Connection* closing = compute_single_connection(corners[3], corners[0], nullptr);
    // The first offset belongs to the start of the existing connection (corner 1) and the second
    // to its end (corner 2), so the copy is stretched to meet both far ends.
    copy_points(single, closing, corners[0]->point - corners[1]->point, corners[3]->point - corners[2]->point);
  }
  if (corners.empty()) return false;
  create_single_face(corners);
  return true;
}

// ---- point copies --------------------------------------------------------------------------------------------------

void KorDMFuncQuickSurfacing::copy_points(const Connection* src, Connection* dst, const Kor3dVector& offset) {
  // With equal offsets the blend gives that offset at any weight, so this is a plain shift.
  copy_points(src, dst, offset, offset);
}

void KorDMFuncQuickSurfacing::copy_points(const Connection* src, Connection* dst, const Kor3dVector& offset1,
                                          const Kor3dVector& offset2) {
  if (!src || !dst || !src->start || !src->end || !dst->start || !dst->end) return;
  // The source is copied first, so resizing the destination cannot disturb it even if both are the
  // same connection.
  const KorArray<Kor3dPoint> source = src->points;
  const std::size_t n = source.size();
  const Kor3dPoint shifted_start = src->start->point + offset1;
  // The destination may run the other way, so its end nearer to the shifted source start decides
  // the order of the points; a tie counts as reversed.
  const bool same_way = dst->start->point.distance(shifted_start) < dst->end->point.distance(shifted_start);
  dst->points.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dPoint& p = source[same_way ? i : n - 1 - i];
    const double d1 = p.distance(src->start->point);
    const double d2 = p.distance(src->end->point);
    // The weight is 0 at the source start and 1 at its end. A point 1 away from the start and 3
    // from the end gets 0.25, so it moves by three quarters of offset1 and one quarter of offset2.
    // If both distances are practically zero, the division is avoided.
    const double w = d1 + d2 > 1e-20 ? d1 / (d1 + d2) : d1;
    dst->points[i] = p + (1.0 - w) * offset1 + w * offset2;
  }
}

// ---- orientation and face walk -------------------------------------------------------------------------------------

bool KorDMFuncQuickSurfacing::align_connection(Connection* c) {
  // Tells whether the normals at the two ends point to opposite sides of the connection. An
  // incomplete connection counts as agreeing.
  if (!c || !c->start || !c->end) return false;
  const KorArray<Kor3dPoint>& points = c->points;
  const std::size_t n = points.size();
  // A point between the ends splits the connection in two, so each end is judged by the chord of
  // its own half even when the line bends. With fewer than three points the midpoint of the ends
  // is used.
  Kor3dPoint middle;
  if (n >= 3)
    middle = points[n / 2];
  else if (n > 0)
    middle = Kor3dPoint(0.5 * points.first().vector() + 0.5 * points.last().vector());
  else
    middle = Kor3dPoint(0.5 * c->start->point.vector() + 0.5 * c->end->point.vector());
  const Kor3dVector u1 = middle - c->start->point;
  const Kor3dVector u2 = c->end->point - middle;
  const Kor3dVector q1 = c->start->normal * c->start_dir;
  const Kor3dVector q2 = c->end->normal * c->end_dir;
  // Here * is the cross product and % the dot product. For a straight line along x with normals z
  // and -z, the side vectors are y and -y, the products with the chords point along z and -z, and
  // their dot product is negative: true. With both normals z it is positive: false.
  return ((u1 * q1) % (u2 * q2)) < 0.0;
}

// One step of a walk around a face. knot and index come in as the current knot and the link to
// leave by; they go out as the knot reached and the link to take next, or -1 when none qualifies.
// The result is true at a corner or when the walk cannot go on, and false for a smooth passage or
// a refused step.
bool KorDMFuncQuickSurfacing::find_next_knot(Knot*& knot, int& index) {
  if (!knot) {
    qrt_soft_assertion(kAssertSource, kAtQsWalkStepRefused);
    qrt_soft_assertion(kAssertSource, kAtQsWalkNullKnot);
    return false;
  }
  // A link outside the knot's flags is refused: nothing is marked.
  if (index < 0 || static_cast<std::size_t>(index) >= knot->link_used.size() ||
      static_cast<std::size_t>(index) >= knot->links.size() || !knot->links[static_cast<std::size_t>(index)]) {
    qrt_soft_assertion(kAssertSource, kAtQsWalkStepRefused);
    return false;
  }
  const auto used = static_cast<std::size_t>(index);
  if (knot->link_used[used]) qrt_soft_assertion(kAssertSource, kAtQsWalkStepRefused);
  // The flag is set at the knot being left and not at the far end, so the same connection can
  // still be walked once in the opposite direction.
  knot->link_used[used] = true;
  Connection* c = knot->links[used];
  Kor3dVector arrival;
  // start_dir leaves the start and end_dir reaches the end, so walking backwards means arriving at
  // the start against start_dir. Leaving directions below are turned by the same rule.
  if (knot == c->start) {
    knot = c->end;
    arrival = c->end_dir.vector();
  } else {
    knot = c->start;
    arrival = -c->start_dir.vector();
  }
  if (!knot) {
    qrt_soft_assertion(kAssertSource, kAtQsWalkNoNewKnot);
    return false;
  }
  // Local frame: x the arrival direction in the tangent plane, y to its left
  // about the knot normal.
  const Kor3dVector n = knot->normal.vector();
  // With normal z and arrival along x, y comes out as the y axis and x as the x axis. The second
  // product also removes any part of the arrival direction along the normal.
  const Kor3dVector y = (n * arrival).normalized();
  const Kor3dVector x = (y * n).normalized();
  index = -1;
  double best = 0.0;
  for (std::size_t j = 0; j < knot->links.size(); ++j) {
    Connection* e = knot->links[j];
    // The link just walked is excluded so the walk does not turn back on it; a link beyond the end
    // of the flags counts as unused.
    if (!e || e == c || (j < knot->link_used.size() && knot->link_used[j])) continue;
    Kor3dVector leaving;
    if (e->start == knot) {
      leaving = e->start_dir.vector();
    } else {
      if (e->end != knot) qrt_soft_assertion(kAssertSource, kAtQsWalkForeignLink);
      leaving = -e->end_dir.vector();
    }
    const double r_x = leaving % x;
    const double r_y = leaving % y;
    const double s = std::sqrt(r_x * r_x + r_y * r_y);
    if (!(s > 0.0)) {
      qrt_soft_assertion(kAssertSource, kAtQsWalkNormalDirection);
      continue;
    }
    const double cosine = r_x / s;
    // Ranks the links so that the sharpest left turn wins. A left turn of 90 degrees gives 0,
    // straight ahead -1, a right turn of 90 degrees -2 and straight back -3. Left turns therefore
    // beat straight ahead, which beats right turns, and among right turns the gentlest is best.
    // Equal ranks keep the link found first.
    const double rank = r_y > 0.0 ? -cosine : cosine - 2.0;
    if (index < 0 || rank > best) {
      best = rank;
      index = static_cast<int>(j);
    }
  }
  // No free link is left at this knot: the walk ends here, reported as a corner with index -1.
  if (index < 0) return true;
  double turn = 0.0;
  // A rank below -1 is a right turn, and adding 2 gives back its cosine: -2 becomes 0, which is 90
  // degrees. A right turn beyond turn_angle() ends the walk. The clamp keeps rounding from pushing
  // the value outside the range of acos.
  if (best < -1.0) {
    turn = std::acos(std::clamp(best + 2.0, -1.0, 1.0));
    if (turn > turn_angle()) {
      index = -1;
      return true;
    }
  } else {
    // For a left turn or straight ahead the rank is the negated cosine, so -1 gives an angle of 0.
    turn = std::acos(std::clamp(-best, -1.0, 1.0));
  }
  return std::fabs(turn) > corner_angle();
}
