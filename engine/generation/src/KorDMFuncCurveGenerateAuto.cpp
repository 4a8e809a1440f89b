// KorDMFuncCurveGenerate, automatic curves: a loose collection of polygon
// entities (polylines traced on scan data, say) is sorted into chains whose
// ends meet within the chain tolerance (the entity sorter of kelcg_sort_t);
// each chain becomes one point set, and one curve is built per set. Also the
// deviation of the curves that the express and automatic modes fit to the
// Hermite interpolation of their point sets.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "KorAssert.h"
#include "KorCgCurve.h"
#include "KorCgPolygon.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "kelcg_sort_t.h"

namespace {

// Report source of the curve-generation function.
constexpr const char* kCrvAutoSource = "kordmfunccurvegenerate";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtAutoRefused = 1256;
constexpr int kAtAutoEntityTwice = 1262;
constexpr int kAtAutoNotFinite = 1263;
constexpr int kAtAutoNoEnds = 1297;
constexpr int kAtAutoCurveInChain = 1384;
constexpr int kAtAutoNullPolygon = 1419;
constexpr int kAtAutoOtherEntity = 1422;

// Appends the polygon's points, forwards or backwards, skipping a point
// equal to the one before it. The first point of an entity that joins a
// chain is its junction with the entity before: within `join` of the last
// point it is that point again, so the junction occurs once.
void auto_append_polygon(const KorCgPolygon& polygon, bool reversed, double join, KorArray<Kor3dPoint>& points,
                         KorArray<Kor3dPoint>& curve_points) {
  const std::size_t n = polygon.n_points();
  for (std::size_t k = 0; k < n; ++k) {
    const Kor3dPoint& p = polygon.points()[reversed ? n - 1 - k : k];
    if (!points.empty() && (p.geom_equal(points.last()) || (k == 0 && p.distance(points.last()) < join))) continue;
    points.append(p);
    curve_points.append(p);
  }
}

bool auto_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Whether the entity's points (a polygon's) or ends (any other curve) are
// finite; other entities have none to check.
bool auto_finite_entity(const KorCgEntity* entity) {
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity)) {
    for (const Kor3dPoint& p : polygon->points())
      if (!auto_finite(p)) return false;
    return true;
  }
  if (const auto* curve = dynamic_cast<const KorCgCurveEval*>(entity))
    return auto_finite(curve->start_position()) && auto_finite(curve->end_position());
  return true;
}

// Samples of each span of the Hermite interpolation that the deviation
// compares (the span's start included, its end being the next span's start).
constexpr int kAutoSpanSamples = 9;

// The cubic Hermite interpolation of points p0, p1 with tangents d0, d1 over
// a span of length h, at the ratio c of the span.
Kor3dPoint auto_hermite(const Kor3dPoint& p0, const Kor3dPoint& p1, const Kor3dVector& d0, const Kor3dVector& d1,
                        double h, double c) {
  const double f = 1.0 - c;
  return p0 + (p1 - p0) * (c * c * (3.0 - 2.0 * c)) + (d0 * f - d1 * c) * (f * c * h);
}

}  // namespace

bool KorDMFuncCurveGenerate::set_auto_curve(const KorArray<KorCgEntity*>& entities) {
  if (crv_mode_ != 4 || !auto_entities_.empty()) {
    qrt_soft_assertion(kCrvAutoSource, kAtAutoRefused);
    return false;
  }
  // The function owns the entities from here on: one given twice would be
  // deleted twice.
  std::vector<const KorCgEntity*> sorted;
  for (const KorCgEntity* entity : entities)
    if (entity) sorted.push_back(entity);
  std::sort(sorted.begin(), sorted.end(), std::less<const KorCgEntity*>());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    qrt_soft_assertion(kCrvAutoSource, kAtAutoEntityTwice);
    return false;
  }
  // Points that are not finite would reach the chains and the fit.
  for (const KorCgEntity* entity : sorted)
    if (!auto_finite_entity(entity)) {
      qrt_soft_assertion(kCrvAutoSource, kAtAutoNotFinite);
      return false;
    }
  auto_entities_ = entities;
  return compute_auto_curve();
}

bool KorDMFuncCurveGenerate::compute_auto_curve() {
  remove_all_points();
  KorArray<Kor3dPoint> starts, ends;
  for (KorCgEntity* entity : auto_entities_) {
    Kor3dPoint start, end;
    const auto* curve = dynamic_cast<const KorCgCurveEval*>(entity);
    if ((is_curve(entity) || is_polygon(entity)) && curve) {
      start = curve->start_position();
      end = curve->end_position();
    } else {
      qrt_soft_assertion(kCrvAutoSource, kAtAutoNoEnds);
    }
    starts.append(start);
    ends.append(end);
  }
  KorArray<kelcg_sort_t<KorCgEntity*>::Chain> chains;
  sort_into_chains(auto_entities_, starts, ends, chain_tolerance_, chains);

  // Ends the sorter joined lie strictly within this distance.
  const double join =
      chain_tolerance_ >= Kor3dResObj::same_point_tol() ? chain_tolerance_ : Kor3dResObj::same_point_tol();
  for (const auto& chain : chains) {
    auto* info = new PointInfo();
    point_infos().append(info);
    for (const KelCgSortInfo<KorCgEntity*>& entry : chain) {
      if (!entry.entity) {
        qrt_soft_assertion(kCrvAutoSource, kAtAutoNullPolygon);
      } else if (is_curve(entry.entity)) {
        qrt_soft_assertion(kCrvAutoSource, kAtAutoCurveInChain);
      } else if (!is_polygon(entry.entity)) {
        qrt_soft_assertion(kCrvAutoSource, kAtAutoOtherEntity);
      } else {
        auto_append_polygon(*static_cast<const KorCgPolygon*>(entry.entity), entry.index == 1, join, info->points,
                            info->curve_points);
      }
    }
    if (info->points.size() < 2) {
      point_infos().remove(point_infos().size() - 1);
      delete info;
    }
  }
  if (!auto_entities_.empty() && point_infos().empty()) return false;
  generate_curve(false);
  return true;
}

double KorDMFuncCurveGenerate::get_conversion_deviation() const {
  if (crv_mode_ < 3 || rep_type() == 3) return 0.0;
  double deviation = 0.0;
  const std::size_t count = std::min(new_curves().size(), point_infos().size());
  for (std::size_t e = 0; e < count; ++e) {
    const KorDMObject* object = new_curves()[e];
    const auto* curve = object ? dynamic_cast<const KorCgCurve*>(object->get_working_entity()) : nullptr;
    if (!curve || is_polygon(curve)) continue;
    const PointInfo& info = *point_infos()[e];
    KorArray<Kor3dPoint> points = info.points;
    // A closed set was interpolated with its closing point.
    if (!open() && !points.empty() && info.parameters.size() == points.size() + 1) points.append(points[0]);
    const KorArray<double>& t = info.parameters;
    const KorArray<Kor3dVector>& tangents = info.tangents;
    const std::size_t n = points.size();
    if (n < 2 || t.size() != n || tangents.size() != n) continue;
    for (std::size_t i = 1; i < n; ++i) {
      const double h = t[i] - t[i - 1];
      const int samples = i + 1 == n ? kAutoSpanSamples + 1 : kAutoSpanSamples;
      for (int k = 0; k < samples; ++k) {
        const double c = static_cast<double>(k) / kAutoSpanSamples;
        const Kor3dPoint target = auto_hermite(points[i - 1], points[i], tangents[i - 1], tangents[i], h, c);
        deviation = std::max(deviation, curve->position(t[i - 1] + c * h).distance(target));
      }
    }
  }
  return deviation;
}
