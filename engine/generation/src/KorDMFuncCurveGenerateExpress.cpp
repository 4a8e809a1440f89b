// KorDMFuncCurveGenerate, express curves: points taken from pick lines on a
// drawing plane or, along the pick direction, on the modifier's projection
// objects; the short Bezier segments of the segment variant; the previews
// (the curve with a temporary next point, the tangent line, the rubber band);
// snapping of the first and the last point to the ends of the snap objects.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "KorAssert.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMPick.h"
#include "KorDMPickInfo.h"
#include "KorDMProjBase.h"
#include "KorDMSessionLinks.h"
#include "KorDMTopoParams.h"
#include "KorDbItemKey.h"
#include "KorHashMap.h"

namespace {

// Report source of the curve-generation function.
constexpr const char* kCrvExpressSource = "kordmfunccurvegenerate";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtExpressWrongMode = 837;
constexpr int kAtExpressBadInput = 846;
constexpr int kAtExpressRemoveWithPreview = 859;
constexpr int kAtExpressNoTangentHit = 951;
constexpr int kAtSnapKeysTwice = 657;
constexpr int kAtSnapBeforeStart = 1140;
constexpr int kAtSnapNoCurveOrPolygon = 1219;
constexpr int kAtSnapNotEvaluable = 1224;
constexpr int kAtSnapNoPickContext = 1245;

// Samples of one express segment (one in a preview).
constexpr int kExpressSamples = 10;
// Share of the way from the last point toward the pick line that one rubber
// band step goes.
constexpr double kExpressRubberStep = 0.1;

bool express_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}
bool express_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
// A pick line (and plane) the express operations can work with.
bool express_usable_line(const Kor3dLine& line) {
  return express_finite(line.point()) && express_finite(line.vector()) && !line.vector().geom_zero();
}
bool express_usable_plane(const Kor3dPlane& plane) {
  return express_finite(plane.origin()) && express_finite(plane.normal().vector()) && !plane.normal().is_null();
}

// The degree-1 Bezier curve from a to b.
KorCgBezierCurve* express_line_curve(const Kor3dPoint& a, const Kor3dPoint& b) {
  return new KorCgBezierCurve(KorArray<Kor3dPoint>{a, b});
}

// The object type under which the set is attached to the modifier; 0 when
// it is not attached (no report: callers treat that as "not projected").
KorDM::ObjectType express_set_type(const KorDMModify* modifier, const KorDMObjectSet* set) {
  if (!modifier || !set || !modifier->has_object_set(set)) return 0;
  return set->get_object_type(const_cast<KorDMModify*>(modifier));
}

// Places the jets: along the pick direction onto the modifier's projection
// objects when the set's role is projected, else onto the plane along the
// pick direction. `directions` receives one direction per jet (the pick
// direction, or the plane's normal). False when any jet found no place.
bool express_place_jets(const KorDMModify* modifier, const KorDMObjectSet* set, const Kor3dDirection& direction,
                        const Kor3dPlane& plane, KorArray<KorDMJet>& jets, KorArray<Kor3dDirection>& directions) {
  directions.clear();
  KorDMProjBase* base = modifier ? modifier->get_proj_base() : nullptr;
  const KorScHashMap<KorDMObject*, void*>* objects = modifier ? modifier->get_objects(3) : nullptr;
  const KorDM::ObjectType type = express_set_type(modifier, set);
  const bool projected = base && objects && !objects->empty() &&
                         ((type == 1 && modifier->project_geometry()) || (type == 2 && modifier->project_reference()));
  bool placed = true;
  if (projected) {
    KorDMParam::Proj saved(4, false, false, 50.0, 0.0, true, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir());
    base->get_parameter(saved);
    KorDMParam::Proj along = saved;
    along.along_direction = true;
    along.limit_distance = false;
    along.approximation_value = 0.0;
    along.object_option = false;
    along.adjust_pick_line = false;
    base->set_parameter(along);
    base->set_proj_direction(direction);
    for (KorDMJet& jet : jets) {
      Kor3dPoint hit = jet.position;
      if (!base->project_point(jet.position, hit)) placed = false;
      jet.position = hit;
      directions.append(direction);
    }
    // The record puts the stored direction back; the projectors follow it
    // only through set_proj_direction.
    base->set_parameter(saved);
    if (!(saved.direction == direction)) base->set_proj_direction(saved.direction);
    return placed;
  }
  for (KorDMJet& jet : jets) {
    double t = 0.0;
    Kor3dPoint hit;
    if (plane.intersect(Kor3dLine(jet.position, direction), t, &hit))
      jet.position = hit;
    else
      placed = false;
    directions.append(plane.normal());
  }
  return placed;
}

// Where a pick on a snap object puts the point: the nearer end of the
// object (judged by the pick's parameter on its stored entity) when that end
// lies within the tolerance of the snap line, else the picked point on the
// object's working entity. False when the picked point itself lies farther
// than the tolerance from the snap line.
bool express_snap_to_pick(const KorDMPickPT& picked, const Kor3dLine& snap_line, double tolerance, Kor3dPoint& point) {
  const KorDMObject* object = picked.get_object();
  if (!object || snap_line.distance(picked.geometry(true)) > tolerance) return false;
  const std::unique_ptr<KorDMPar> par(picked.parameter());
  const auto* original = dynamic_cast<const KorCgCurve*>(object->get_stored_entity());
  bool chosen = false;
  Kor3dPoint end;
  if (object->is_curve() && original && par && par->kind() == KorDMPar::Curve) {
    const double t = static_cast<const KorDMCurvePar&>(*par).get_param();
    const double t0 = original->start_param(), t1 = original->end_param();
    const bool start = t1 > t0 ? (t - t0) / (t1 - t0) < 0.5 : true;
    end = start ? original->start_position() : original->end_position();
    chosen = true;
  } else if (object->is_polygon() && original && par && par->kind() == KorDMPar::Polygon) {
    const auto* polygon = static_cast<const KorCgPolygon*>(original);
    const int index = static_cast<const KorDMPolygonPar&>(*par).get_index();
    const bool start = index < static_cast<int>(polygon->n_points() / 2);
    end = start ? polygon->start_position() : polygon->end_position();
    chosen = true;
  } else if (!object->is_curve() && !object->is_polygon()) {
    qrt_soft_assertion(kCrvExpressSource, kAtSnapNoCurveOrPolygon);
  }
  if (chosen && snap_line.distance(end) <= tolerance) {
    point = end;
    return true;
  }
  Kor3dPoint on_object;
  const KorCgEntity* working = object->get_working_entity();
  if (par && working && par->evaluate(*working, on_object))
    point = on_object;
  else
    qrt_soft_assertion(kCrvExpressSource, kAtSnapNotEvaluable);
  return true;
}

// The segment from the last jet's position h toward the pick line: m is
// where the tangent line passes the pick line, r the pick line's point
// there, w the point `follow` of the way from m to r. The segment leaves h
// with the last jet's derivatives (up to the first for a quadratic, the
// second for a cubic); `control_points` receives its control points and
// `jets` its samples at i / n (n samples, one in a preview).
void express_segment(const KorDMJet& last, const Kor3dPoint& m, const Kor3dPoint& r, double follow, double length,
                     int degree, bool preview, KorArray<Kor3dPoint>& control_points, KorArray<KorDMJet>& jets) {
  const Kor3dPoint& h = last.position;
  const Kor3dPoint w = m + (r - m) * follow;
  const double i_weight = std::min(length, h.distance(m)) / length;
  const double j_weight = std::min(length, m.distance(w)) / length;
  const double k_weight = 1.0 - i_weight;
  control_points.clear();
  int level = 0;
  if (degree == 2 || last.d2.geom_zero()) {
    control_points.append(h);
    control_points.append(k_weight * (0.5 * h + 0.5 * m) +
                          i_weight * (((1.0 + j_weight) / 2.0) * m + ((1.0 - j_weight) / 2.0) * h));
    control_points.append(k_weight * m + i_weight * w);
    level = 2;
  } else {
    control_points.append(h);
    control_points.append(0.66 * h + 0.34 * m);
    control_points.append(
        k_weight * (0.34 * h + 0.66 * m) +
        i_weight * (0.5 * (0.34 * m + 0.66 * w) + 0.5 * ((0.34 + 0.66 * j_weight) * m + 0.66 * (1.0 - j_weight) * h)));
    control_points.append(k_weight * m + i_weight * w);
    level = 3;
  }
  KorCgBezierCurve segment(control_points);
  KorDMTopoSetCrvDerivative(&segment, 2, level, 0, last);
  segment.get_control_points(control_points);
  const int n = preview ? 1 : kExpressSamples;
  for (int i = 1; i <= n; ++i) {
    KorDMJet jet;
    segment.evaluate(static_cast<double>(i) / n, KorEvalFromLeft, &jet.position, &jet.d1, &jet.d2);
    jets.append(jet);
  }
}

}  // namespace

bool KorDMFuncCurveGenerate::set_point_express(const Kor3dLine& pick_line, const Kor3dPlane& plane, bool remove,
                                               double tolerance, bool preview) {
  if (crv_mode_ != 3) {
    qrt_soft_assertion(kCrvExpressSource, kAtExpressWrongMode);
    return false;
  }
  if (!express_usable_line(pick_line) || !express_usable_plane(plane) || !std::isfinite(tolerance) || tolerance < 0.0) {
    qrt_soft_assertion(kCrvExpressSource, kAtExpressBadInput);
    return false;
  }
  delete_previews();
  prepare_for_modification(true);
  PointInfo& info = *first_point_info();
  const Kor3dDirection direction = pick_line.direction();

  bool result = false;
  if (remove) {
    if (preview) qrt_soft_assertion(kCrvExpressSource, kAtExpressRemoveWithPreview);
    // Each list gives up its last entry only where it has one: a sample
    // that repeats the last point is a point without a jet.
    while (!info.points.empty() && pick_line.distance(info.points.last()) <= tolerance) {
      info.points.remove(info.points.size() - 1);
      if (!info.curve_points.empty()) info.curve_points.remove(info.curve_points.size() - 1);
      if (!info.jets.empty()) info.jets.remove(info.jets.size() - 1);
      result = true;
    }
    if (result || preview) generate_curve(preview);
    return result;
  }

  // ---- the new jets: the pick line's point, a rubber-band step or the samples of a segment
  const bool has_last = !info.jets.empty();
  KorDMJet last;
  if (has_last) last = info.jets.last();
  const Kor3dPoint p = pick_line.point();
  KorArray<KorDMJet> jets;
  KorArray<Kor3dPoint> control_points;
  bool plain = !(express_type_ >= 2 && has_last && express_degree_ >= 2 && !last.d1.geom_zero());
  if (!plain) {
    const Kor3dLine tangent(last.position, last.d1);
    double s = 0.0, t = 0.0;
    const Kor3d::IntersectionType type = tangent.intersect(pick_line, s, t);
    if (type != Kor3d::Intersecting && type != Kor3d::Skew) {
      qrt_soft_assertion(kCrvExpressSource, kAtExpressNoTangentHit);
      plain = true;
    } else {
      express_segment(last, tangent.evaluate(std::fabs(s)), pick_line.evaluate(t), follow_factor_, express_length_,
                      express_degree_, preview, control_points, jets);
    }
  }
  if (plain) {
    KorDMJet jet;
    jet.position = p;
    if (express_type_ == 3 && has_last) {
      const Kor3dPoint e = Kor3dLine(last.position, direction).image(p);
      jet.position = e + (p - e) * kExpressRubberStep;
    }
    jets.append(jet);
  }

  KorArray<Kor3dDirection> directions;
  result = express_place_jets(get_modifier(), object_set_, direction, plane, jets, directions);
  if (result) {
    pick_tolerance_ = tolerance;
    pick_direction_ = direction;
    KorDMJet& newest = jets.last();
    if (!preview && info.points.empty()) {
      express_started_ = true;
      snap_point(newest.position);
    }
    // Previews.
    if (express_type_ == 3) {
      const Kor3dPlane through(newest.position, directions.last());
      double t = 0.0;
      Kor3dPoint hit = newest.position;
      if (!through.intersect(pick_line, t, &hit)) hit = newest.position;
      preview_line_ = express_line_curve(newest.position, hit);
    } else if (express_type_ == 2) {
      if (!control_points.empty()) {
        control_points.last() = newest.position;
        preview_segment_ = new KorCgBezierCurve(control_points);
      }
      if (has_last && newest.d1.geom_zero()) newest.d1 = newest.position - last.position;
      const Kor3dVector reach = newest.d1.geom_zero() ? Kor3dVector() : newest.d1.normalized() * express_length_;
      preview_line_ = express_line_curve(newest.position, newest.position + reach);
    }
    if (express_type_ == 2 && !preview && info.points.size() == 1 && has_last && last.d1.geom_zero()) {
      // The second pick only gives the start tangent.
      info.jets.last().d1 = newest.d1;
    } else {
      for (const KorDMJet& jet : jets)
        if (info.points.empty() || !jet.position.geom_equal(info.points.last())) info.points.append(jet.position);
      if (!preview)
        for (const KorDMJet& jet : jets) {
          if (!info.curve_points.empty() && jet.position.geom_equal(info.curve_points.last())) break;
          info.curve_points.append(jet.position);
          info.jets.append(jet);
        }
    }
  }
  if (result || preview) generate_curve(preview);
  return result;
}

bool KorDMFuncCurveGenerate::preview(const Kor3dLine& pick_line, const Kor3dPlane& plane) {
  if (!parameters_set_) return false;
  if (!express_usable_line(pick_line)) {
    qrt_soft_assertion(kCrvExpressSource, kAtExpressBadInput);
    return false;
  }
  prepare_for_modification(true);
  const std::size_t count = first_point_info()->points.size();
  if (count == 0) return false;
  bool shown = false;
  if (crv_mode_ == 1 || crv_mode_ == 2) {
    KorArray<Kor3dPoint>& points = point_infos()[0]->points;
    const Kor3dPoint foot = pick_line.image(points.last());
    if (!foot.geom_equal(points.last())) {
      points.append(foot);
      shown = true;
    }
    generate_curve(true);
  } else {
    shown = set_point_express(pick_line, plane, false, 0.0, true);
  }
  if (shown) {
    // Take the temporary point back; of the lists that record per point
    // what it drives, only those the mode filled give up an entry.
    if (!point_infos().empty()) point_infos()[0]->points.resize(count);
    if (!update_objects().empty()) update_objects().remove(update_objects().size() - 1);
    if (!update_kps().empty()) {
      delete update_kps().last();
      update_kps().remove(update_kps().size() - 1);
    }
    if (!update_pars().empty()) {
      delete update_pars().last();
      update_pars().remove(update_pars().size() - 1);
    }
  }
  return shown;
}

void KorDMFuncCurveGenerate::set_snap_objects(const KorArray<const KorDbItemKey*>& keys) {
  if (!snap_keys_.empty()) qrt_soft_assertion(kCrvExpressSource, kAtSnapKeysTwice);
  if (&keys == &snap_keys_) return;
  snap_keys_ = keys;
}

bool KorDMFuncCurveGenerate::snap_point(Kor3dPoint& point) {
  if (!express_started_) qrt_soft_assertion(kCrvExpressSource, kAtSnapBeforeStart);
  const KorDMModify* modifier = get_modifier();
  if (!object_set_ || !modifier) {
    qrt_soft_assertion(kCrvExpressSource, kAtSnapNoPickContext);
    return false;
  }
  KorDMPick* pick = modifier->get_pick(express_set_type(modifier, object_set_));
  if (!pick) {
    qrt_soft_assertion(kCrvExpressSource, kAtSnapNoPickContext);
    return false;
  }
  // The snap objects, loaded for this pick only.
  KorExtendedDbObj* const db = kordm_session::db_obj(object_set_->get_control());
  KorArray<KorDMObject*> loaded;
  KorScHashMap<KorDMObject*, int> filter;
  for (const KorDbItemKey* key : snap_keys_) {
    if (!key || !db) continue;
    KorDbItemKey* copy = dynamic_cast<KorDbItemKey*>(key->clone());
    if (!copy) continue;
    bool ok = false;
    auto* object = new KorDMObject(db, copy, &ok, nullptr);
    delete copy;
    if (ok && pick->add_object(object, false)) {
      filter.enter(object, 0);
      loaded.append(object);
    } else {
      object->delete_object(false);
    }
  }
  bool snapped = false;
  // Without snap objects there is nothing to snap to (an empty filter would
  // let every registered object answer).
  if (!loaded.empty()) {
    const Kor3dLine snap_line(point, pick_direction_);
    KorArray<KorDM::PickType> types{1};
    std::unique_ptr<KorDMPickPT> picked(pick->pick_point(snap_line, 0, &types, &filter, nullptr));
    snapped = picked && express_snap_to_pick(*picked, snap_line, pick_tolerance_, point);
  }
  for (KorDMObject* object : loaded) {
    pick->remove_object(object, false);
    object->delete_object(false);
  }
  return snapped;
}
