// Projected points, strings and lists, and the curve-set and surface-set
// projectors (see KelCgProj.h for the rules).
#include "KelCgProj.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "KelCgDist.h"
#include "KorBrFace.h"
#include "KorCgCurve.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSurface.h"

namespace {

// Each coordinate is tested because one NaN would make later distance comparisons false, and a
// search would then silently find nothing instead of refusing.
bool proj_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

bool proj_usable_direction(const Kor3dDirection& d) {
  // One length test covers both refusals, zero and non-finite, so callers may divide by the length
  // or normalise afterwards.
  const double len = d.vector().length();
  return std::isfinite(len) && len > 0.0;
}

// Closest point of the segment a + f (b - a), f in [0, 1], to p.
double proj_segment_fraction(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& p) {
  const Kor3dVector ab = b - a;
  const double l2 = ab % ab;
  // Coincident end points give a zero-length segment; returning 0 avoids the division and picks a.
  // The negated test also catches NaN.
  if (!(l2 > 0.0)) return 0.0;
  // With a = (0,0,0), b = (4,0,0) and p = (1,3,0) this is 4/16 = 0.25; for p = (6,0,0) it is 24/16
  // = 1.5, clamped to 1, which is b.
  return std::clamp(((p - a) % ab) / l2, 0.0, 1.0);
}

// One candidate answer of one curve.
struct ProjCandidate {
  // While this is false, t and foot hold defaults and must not be used as an answer.
  bool found = false;
  bool true_answer = false;  // a perpendicular foot or a hit on the line
  // The value candidates are ranked by, smaller being better: the distance to the point in point
  // queries, the distance to the line in line queries. Starting at infinity lets the first finite
  // distance win.
  double key = std::numeric_limits<double>::infinity();
  double t = 0.0;
  Kor3dPoint foot;
};

ProjCandidate proj_polygon_closest(const KorCgPolygon* polygon, const Kor3dPoint& p) {
  ProjCandidate c;
  const KorArray<Kor3dPoint>& pts = polygon->points();
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const double f = proj_segment_fraction(pts[i], pts[i + 1], p);
    const Kor3dPoint foot = pts[i] + f * (pts[i + 1] - pts[i]);
    const double d = foot.distance(p);
    // A later segment must be closer by more than the tolerance, so on equal distances the earlier
    // segment stays. A vertex shared by two segments gives the same parameter from either side (i
    // + 1, or i + 1 with fraction 0).
    if (d < c.key - kProjTolerance) {
      c.found = true;
      c.key = d;
      // A foot a quarter of the way along segment 2 gets the parameter 2.25.
      c.t = static_cast<double>(i) + f;
      c.foot = foot;
      // Clamped only at the open ends of the polyline.
      c.true_answer = !((i == 0 && f <= 0.0) || (i + 2 == pts.size() && f >= 1.0));
    }
  }
  return c;
}

ProjCandidate proj_curve_closest(const KorCgCurve* curve, const Kor3dPoint& p, double eps) {
  ProjCandidate c;
  double t = 0.0, d = 0.0;
  KelCgDistInfo info;
  // A failed search leaves found false, so project_point passes over this curve and goes on with
  // the others.
  if (KelCgCrvDistPt(curve, p, eps, t, d, nullptr, &info).failed()) return c;
  c.found = true;
  c.key = d;
  c.t = t;
  c.foot = curve->position(t);
  // An answer at the end of the range still counts as true on a closed curve, where the end is
  // just the seam, and when the point itself lies on the curve within the tolerance.
  c.true_answer = !info.on_boundary || curve->closed() || d <= kProjTolerance;
  return c;
}

// Point of the polyline nearest to the line o + s d; key: distance to the line.
ProjCandidate proj_polygon_to_line(const KorCgPolygon* polygon, const Kor3dPoint& o, const Kor3dVector& d) {
  ProjCandidate c;
  const KorArray<Kor3dPoint>& pts = polygon->points();
  const double dd = d % d;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const Kor3dVector e = pts[i + 1] - pts[i], w = pts[i] - o;
    const double ee = e % e, ed = e % d, ew = e % w, dw = d % w;
    const double den = ee * dd - ed * ed;
    double f;
    // The threshold is relative to both lengths, so it does not depend on the scale of the model.
    // A zero-length segment has den = 0 and also takes the other branch, so there is no division
    // by zero.
    if (den > 1e-14 * ee * dd) {
      // Minimises the distance between segment and line over both parameters. For o at the origin,
      // d = (1,0,0) and a segment from (2,-1,0) to (2,3,0): ee = 16, ed = 0, ew = -4, dw = 2,
      // hence f = 4/16 = 0.25 and the point (2,0,0).
      f = std::clamp((ed * dw - dd * ew) / den, 0.0, 1.0);
    } else {  // parallel: the segment point nearest to o along the line
      f = proj_segment_fraction(pts[i], pts[i + 1], o);
    }
    const Kor3dPoint on = pts[i] + f * e;
    // The foot on the line is computed from the clamped point, so dist stays the real distance
    // when f was cut to 0 or 1.
    const double s = ((on - o) % d) / dd;
    const double dist = on.distance(o + s * d);
    // Distances within the tolerance become exactly 0, so all hits rank as equal and rounding
    // noise cannot decide between them; the distance to o does.
    const double key = dist > kProjTolerance ? dist : 0.0;
    // On the line: the nearer to o wins.
    const bool better = key < c.key - kProjTolerance ||
                        (key <= kProjTolerance && c.key <= kProjTolerance && on.distance(o) < c.foot.distance(o));
    if (!c.found || better) {
      c.found = true;
      c.key = key;
      c.t = static_cast<double>(i) + f;
      c.foot = on;
      c.true_answer = dist <= kProjTolerance;
    }
  }
  return c;
}

ProjCandidate proj_curve_to_line(const KorCgCurve* curve, const Kor3dPoint& o, const Kor3dVector& unit) {
  ProjCandidate c;
  // The line over the stretch that can come nearest to the curve's box.
  const Kor3dBBox box = curve->bbox();
  // Half the diagonal reaches from the box centre to its corners, and projecting onto the line
  // never lengthens a distance, so the stretch covers the whole box. The extra 1.0 keeps the line
  // from having zero length when the box is a single point.
  const double radius = 0.5 * box.diagonal().length() + 1.0;
  // A length along the line only because the direction has length 1, which the caller must ensure.
  // With the centre at mid = 10 and a diagonal of 3, the stretch runs from 7.5 to 12.5.
  const double mid = (box.center() - o) % unit;
  const double s0 = mid - radius, s1 = mid + radius;
  const KorCgLine line(o + s0 * unit, (s1 - s0) * unit);
  KorArray<double> ta, tb, dist;
  // The three arrays are read by the same index: ta holds parameters on the curve, tb those on the
  // line, which are not needed here.
  if (KelCgCrvDistCrv(curve, &line, kProjTolerance, ta, tb, dist).failed() || dist.empty()) return c;
  for (std::size_t k = 0; k < dist.size(); ++k) {
    const Kor3dPoint foot = curve->position(ta[k]);
    const double key = dist[k] > kProjTolerance ? dist[k] : 0.0;
    // Same ranking as for polygons, so that find_closest_point_to_line can compare candidates of
    // both kinds.
    const bool better = key < c.key - kProjTolerance ||
                        (key <= kProjTolerance && c.key <= kProjTolerance && foot.distance(o) < c.foot.distance(o));
    if (!c.found || better) {
      c.found = true;
      c.key = key;
      c.t = ta[k];
      c.foot = foot;
      c.true_answer = dist[k] <= kProjTolerance;
    }
  }
  return c;
}

}  // namespace

// ---- strings and lists -------------------------------------------------------------

KelCgProjString::~KelCgProjString() {
  // The string deletes its points, so a point must come from new and belong to one string only.
  for (KelCgProjPoint* p : points_) delete p;
}

void KelCgProjString::append(KelCgProjPoint* point) {
  // Keeping nulls out lets sort_by_ref_values read first() after testing just for an empty string.
  if (point) points_.append(point);
}

KelCgProjStringList::~KelCgProjStringList() {
  clear();
}

void KelCgProjStringList::append(KelCgProjString* string) {
  if (string) strings_.append(string);
}

KelCgProjString* KelCgProjStringList::shift() {
  if (strings_.empty()) return nullptr;
  KelCgProjString* first = strings_[0];
  KorArray<KelCgProjString*> rest;
  // Only pointers move, and the first string leaves the array undeleted, so the list can no longer
  // free it. Each call copies the rest, which makes emptying a long list this way quadratic.
  for (std::size_t i = 1; i < strings_.size(); ++i) rest.append(strings_[i]);
  strings_ = rest;
  return first;
}

void KelCgProjStringList::clear() {
  for (KelCgProjString* s : strings_) delete s;
  // Emptying the array after the deletes keeps the destructor or a second clear() from deleting
  // the strings again.
  strings_.clear();
}

KorResult KelCgProjStringList::sort_by_ref_values(double tol) {
  // The negated comparison catches NaN as well as negative values; isfinite then rules out
  // infinity.
  if (!(tol >= 0.0) || !std::isfinite(tol)) return KorResult::failure(KorString("sort_by_ref_values: bad tolerance"));
  // All strings are checked before anything moves, so a refusal cannot leave the list half sorted.
  for (const KelCgProjString* s : strings_) {
    if (s->empty()) return KorResult::failure(KorString("sort_by_ref_values: empty string"));
    if (!std::isfinite(s->first()->ref_value()))
      return KorResult::failure(KorString("sort_by_ref_values: reference value not finite"));
  }
  std::stable_sort(strings_.begin(), strings_.end(), [tol](const KelCgProjString* a, const KelCgProjString* b) {
    return a->first()->ref_value() < b->first()->ref_value() - tol;
  });
  return KorResult();
}

// ---- parallel projection -------------------------------------------------------------

bool KelCgProjOntoSurfaceParall::set_direction(const Kor3dDirection& direction) {
  if (!proj_usable_direction(direction)) return false;
  direction_ = direction;
  return true;
}

// ---- projector onto curves --------------------------------------------------------------

KelCgProjOntoCrvSet::KelCgProjOntoCrvSet(KorIterator<KorCgEntity*>& entities) {
  for (entities.reset(); !entities.done(); entities.next()) {
    // A null item also casts to null and is skipped.
    const auto* curve = dynamic_cast<const KorCgCurve*>(entities.current_item());
    if (!curve) continue;
    // Such a polygon has no segment to search. The order in which curves are kept matters: it
    // decides ties in the projections.
    if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve); polygon && polygon->n_points() < 2) continue;
    curves_.append(curve);
  }
}

KorResult KelCgProjOntoCrvSet::project_point(const Kor3dPoint& point, KelCgProjPoint*& projected,
                                             const double* eps) const {
  // Cleared before the first check so that each error return leaves null. An earlier point held by
  // the caller's pointer is not deleted.
  projected = nullptr;
  if (!proj_finite(point)) return KorResult::failure(KorString("project_point: point not finite"));
  // An unusable eps falls back to the default instead of being refused. It has no effect on
  // polygons, which are solved in closed form.
  const double accuracy = eps && *eps > 0.0 && std::isfinite(*eps) ? *eps : kProjTolerance;
  ProjCandidate best;
  const KorCgCurve* best_curve = nullptr;
  for (const KorCgCurve* curve : curves_) {
    const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve);
    ProjCandidate c = polygon ? proj_polygon_closest(polygon, point) : proj_curve_closest(curve, point, accuracy);
    // The lead must exceed the tolerance: with 2.0 found first, a later curve at 2.0 - 5e-10 does
    // not replace it.
    if (c.found && (!best.found || c.key < best.key - kProjTolerance)) {
      best = c;
      best_curve = curve;
    }
  }
  if (!best.found) return KorResult::failure(KorString("project_point: no curve"));
  projected = new KelCgProjPoint(best.foot, KorUVPar(best.t, 0.0), best.foot.distance(point), 0.0, best_curve);
  return best.true_answer ? KorResult() : KorResult::warning(KorString("project_point: clamped to an end"));
}

KorResult KelCgProjOntoCrvSet::find_closest_point_to_line(const Kor3dPoint& point, const Kor3dDirection& direction,
                                                          KelCgProjPoint*& projected) const {
  projected = nullptr;
  if (!proj_finite(point) || !proj_usable_direction(direction))
    return KorResult::failure(KorString("find_closest_point_to_line: bad point or direction"));
  // proj_curve_to_line relies on the unit length; the check above has already excluded a zero
  // vector.
  const Kor3dVector unit = direction.vector().normalized();
  ProjCandidate best;
  const KorCgCurve* best_curve = nullptr;
  for (const KorCgCurve* curve : curves_) {
    const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve);
    ProjCandidate c = polygon ? proj_polygon_to_line(polygon, point, unit) : proj_curve_to_line(curve, point, unit);
    if (!c.found) continue;
    // Any hit beats a miss. Two hits 5 and 3 away from the point both have key 0, so the one at 3
    // wins even if given later; misses are ranked by their distance to the line.
    const bool better =
        !best.found || c.key < best.key - kProjTolerance ||
        (c.key <= kProjTolerance && best.key <= kProjTolerance && c.foot.distance(point) < best.foot.distance(point));
    if (better) {
      best = c;
      best_curve = curve;
    }
  }
  if (!best.found) return KorResult::failure(KorString("find_closest_point_to_line: no curve"));
  // The stored distance is measured to the given point, not to the line: from the origin along x,
  // a foot at (3,4,0) gets 5 although it is 4 away from the line.
  projected = new KelCgProjPoint(best.foot, KorUVPar(best.t, 0.0), best.foot.distance(point), 0.0, best_curve);
  return best.true_answer ? KorResult() : KorResult::warning(KorString("find_closest_point_to_line: line misses"));
}

// ---- projector onto surfaces ---------------------------------------------------------------

KelBrProjOntoSrfSet::KelBrProjOntoSrfSet(const KelCgProjOntoSurfaceParall& projection,
                                         KorIterator<KorCgEntity*>& entities, bool)
    : projection_(projection) {
  for (entities.reset(); !entities.done(); entities.next()) {
    KorCgEntity* e = entities.current_item();
    if (const auto* face = dynamic_cast<const KorBrFace*>(e)) {
      // A face without geometry is left out, so the surface of a target is never null.
      if (face->geometry()) targets_.append(Target{face->geometry(), face});
    } else if (const auto* surface = dynamic_cast<const KorCgSurface*>(e)) {
      targets_.append(Target{surface, nullptr});
    }
  }
}

KorResult KelBrProjOntoSrfSet::project_curve_discrete(const KorCgCurve* curve, int n, KelCgProjStringList& list) const {
  if (!curve) return KorResult::failure(KorString("project_curve_discrete: no curve"));
  const Kor3dDirection& d = projection_.get_direction();
  if (!proj_usable_direction(d)) return KorResult::failure(KorString("project_curve_discrete: zero direction"));
  const double t0 = curve->start_param(), t1 = curve->end_param();
  if (!std::isfinite(t0) || !std::isfinite(t1))
    return KorResult::failure(KorString("project_curve_discrete: range not finite"));
  // At least two samples also keep the divisor count - 1 below from being zero.
  const int count = std::max(2, n);
  // Not owned here: a new string goes into the list at once, and this pointer merely marks the one
  // still open.
  KelCgProjString* current = nullptr;
  long current_target = -1;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    // The range 0 to 10 with n = 5 gives 0, 2.5, 5, 7.5 and 10. The last sample takes t1 itself,
    // so rounding cannot push it off the end of the curve.
    const double t = i + 1 == count ? t1 : t0 + (t1 - t0) * i / (count - 1);
    const Kor3dPoint sample = curve->position(t);
    long hit_target = -1;
    KelCgLineSrfHit best;
    for (std::size_t k = 0; k < targets_.size(); ++k) {
      KorArray<KelCgLineSrfHit> hits;
      if (KelCgSrfIntersectLine(targets_[k].surface, Kor3dLine(sample, d.vector()), kProjTolerance, hits).failed())
        continue;
      for (const KelCgLineSrfHit& h : hits) {
        // Hits outside the loops are dropped before the comparison, so a near one cannot hide a
        // farther hit that lies inside the face.
        if (targets_[k].face && !targets_[k].face->param_in_face(h.uv)) continue;
        // The absolute value treats both sides of the sample alike: a hit at s = -2 beats one at s
        // = 3.
        if (hit_target < 0 || std::fabs(h.s) < std::fabs(best.s) - kProjTolerance) {
          best = h;
          hit_target = static_cast<long>(k);
        }
      }
    }
    if (hit_target < 0) {
      // Closing the string here makes a later hit on the same target start a new one: the sequence
      // A, A, miss, A, B gives three strings.
      current = nullptr;
      current_target = -1;
      continue;
    }
    any = true;
    // Targets are compared by index, not by surface, so two faces on one surface get separate
    // strings even though their references are equal.
    if (!current || hit_target != current_target) {
      current = new KelCgProjString(targets_[hit_target].surface);
      list.append(current);
      current_target = hit_target;
    }
    current->append(
        new KelCgProjPoint(best.point, best.uv, best.point.distance(sample), t, targets_[hit_target].surface));
  }
  // A miss of all samples adds nothing to the list, and strings from earlier calls remain in it.
  return any ? KorResult() : KorResult::warning(KorString("project_curve_discrete: no sample hits"));
}
