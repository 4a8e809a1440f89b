// Helpers of the quick-surfacing network tests (knots and connections): a
// function whose selected curves are entered directly (objects without cache,
// owned by the scene), access to the private knot and connection steps, and
// the tests' own measures (distance of a point from a curve, parameter
// evaluation).
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <vector>

#include "KelCgDist.h"
#include "KorArray.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"

struct QsNetworkTag {};

template <>
struct KorDMFuncQuickSurfacingTestAccess<QsNetworkTag> {
  using F = KorDMFuncQuickSurfacing;
  static void hulls(F& f) { f.compute_hulls(); }
  static bool compare_hulls(F& f, KorDMObject* a, KorDMObject* b) { return f.compare_hulls(a, b); }
  static void all_knots(F& f, bool remove_simple) { f.compute_all_knots(remove_simple); }
  static void knots_of_pair(F& f, KorDMObject* a, KorDMObject* b) { f.compute_knots(a, b); }
  static void repair(F& f) { f.repair_knots(); }
  static void remove_simple(F& f) { f.remove_simple_knots(); }
  static void simplify(F& f) { f.simplify_knots(); }
  static void connections(F& f) { f.compute_connections(); }
  static bool special_connections(F& f) { return f.compute_special_connections(); }
  static bool next_knot(F& f, F::Knot*& knot, int& index) { return f.find_next_knot(knot, index); }
  static bool align(F& f, F::Connection* c) { return f.align_connection(c); }
  static void polygon_tangent(F& f, const KorCgPolygon* polygon, int index, double fraction, Kor3dDirection& dir) {
    f.compute_polygon_tangent2(polygon, index, fraction, dir);
  }
  static F::Knot* new_knot(F& f) { return f.new_knot(); }
  // Every connection of the map, list after list.
  static std::vector<F::Connection*> all_connections(const F& f) {
    std::vector<F::Connection*> all;
    for (const auto& entry : f.connections())
      for (F::Connection* c : *entry.second) all.push_back(c);
    return all;
  }
};

using QsNetworkAccess = KorDMFuncQuickSurfacingTestAccess<QsNetworkTag>;

// A function with the factory's angles and refinement tolerance whose curves
// are entered directly into its selection; the scene owns the curve objects
// and takes them out of the selection before they end.
struct QsNetworkScene {
  explicit QsNetworkScene(double gap = 0.5, double corner_deg = 10.0, double turn_deg = 25.0)
      : function(corner_deg, turn_deg, 0.01, 3, false) {
    function.gap_tolerance() = gap;
  }
  ~QsNetworkScene() {
    for (const auto& entry : function.selected_curves()) delete entry.second;
    function.selected_curves().clear();
    for (KorDMObject* object : objects) object->delete_object(false);
  }
  QsNetworkScene(const QsNetworkScene&) = delete;
  QsNetworkScene& operator=(const QsNetworkScene&) = delete;

  KorDMObject* add(KorCgEntity* entity) {
    auto* object = new KorDMObject(entity, nullptr);
    objects.push_back(object);
    function.selected_curves().enter(object, new KorDMFuncQuickSurfacing::Info());
    return object;
  }
  KorDMObject* line(const Kor3dPoint& a, const Kor3dPoint& b) { return add(new KorCgBezierCurve({a, b})); }
  KorDMObject* cubic(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c, const Kor3dPoint& d) {
    return add(new KorCgBezierCurve({a, b, c, d}));
  }
  KorDMObject* polygon(std::initializer_list<Kor3dPoint> points) {
    return add(new KorCgPolygon(KorArray<Kor3dPoint>(points)));
  }

  // Hulls, then the knots of the whole selection.
  void knots(bool remove_simple = true) {
    QsNetworkAccess::hulls(function);
    QsNetworkAccess::all_knots(function, remove_simple);
  }
  // Knots with the removal of simple knots, then the connections.
  void network(bool remove_simple = true) {
    knots(remove_simple);
    QsNetworkAccess::connections(function);
  }
  const KorDMFuncQuickSurfacing::Info& info(KorDMObject* curve) { return **function.selected_curves().find(curve); }

  KorDMFuncQuickSurfacing function;
  std::vector<KorDMObject*> objects;
};

// The point of a parameter on the object's entity (NaN when it fails).
inline Kor3dPoint qs_net_eval(const KorDMObject* curve, const KorDMPar* par) {
  Kor3dPoint p;
  if (!curve || !par || !par->evaluate(*curve->get_working_entity(), p)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return Kor3dPoint(nan, nan, nan);
  }
  return p;
}

// The distance of a point from the object's curve or polygon, measured by the
// kernel's closest-point search on the curve (a polygon as its segments).
inline double qs_net_distance(const KorDMObject* curve, const Kor3dPoint& p) {
  const KorCgEntity* entity = curve->get_working_entity();
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity)) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < polygon->n_points(); ++i) {
      const Kor3dPoint a = polygon->get_point(i), b = polygon->get_point(i + 1);
      const Kor3dVector v = b - a;
      double t = v.sq_length() > 0.0 ? ((p - a) % v) / v.sq_length() : 0.0;
      t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
      best = std::fmin(best, p.distance(a + v * t));
    }
    return best;
  }
  double t = 0.0, d = std::numeric_limits<double>::infinity();
  KelCgCrvDistPt(dynamic_cast<const KorCgCurve*>(entity), p, 1e-9, t, d);
  return d;
}
