// The curve-generation function's curve construction: chord parameters and
// tangent estimates of a point set, the curves built from the point sets
// (kept in step with the function's curve objects and joined in the
// topology), the polygon-to-curve conversion, the curve points after an
// adjustment and the curves taken from given entities.
#include <algorithm>
#include <cmath>

#include "KelCg.h"
#include "KorAssert.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"
#include "KorDMApprox.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoConnectPar.h"
#include "KorSbQrtBSpline.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCrvBuildNotEvaluable = 1510;
constexpr int kAtCrvBuildOutOfStep = 1513;
constexpr int kAtCrvBuildNoBoundaries = 1575;
constexpr int kAtCrvBuildBoundaryRefused = 1591;
constexpr int kAtCrvBuildNotNaturalBoundary = 1608;
constexpr int kAtCrvBuildIsoRefused = 1647;
constexpr int kAtCrvBuildNoCurve = 1659;
constexpr int kAtCrvBuildCurveRefused = 1675;
constexpr int kAtCrvBuildSplineContinuity = 1845;
constexpr int kAtCrvBuildRepeatedPoint = 1846;
constexpr int kAtCrvBuildBezierContinuity = 1881;
constexpr int kAtCrvBuildTopoRemove = 1922;
constexpr int kAtCrvBuildSurplusRemove = 1930;
constexpr int kAtCrvBuildNewAdd = 1947;
constexpr int kAtCrvBuildReplaceRemove = 1960;
constexpr int kAtCrvBuildReplaceAdd = 1967;
constexpr int kAtCrvBuildTopoAdd = 1972;
constexpr int kAtCrvBuildConnect = 2016;
constexpr int kAtCrvBuildPolygonConversion = 2112;
constexpr int kAtCrvBuildEntityCount = 2122;
constexpr int kAtCrvBuildRepType = 2170;
constexpr int kAtCrvBuildParameterCount = 2182;
constexpr int kAtCrvBuildRatioBelow = 2203;
constexpr int kAtCrvBuildRatioAbove = 2209;
constexpr int kAtCrvBuildApproxFailed = 2226;
constexpr int kAtCrvBuildShortSet = 2243;

// Knot vector of a clamped spline: breakpoints with their multiplicities.
KorSbQrtBSpline crvbuild_basis(int degree, const KorArray<double>& breakpoints, const KorArray<int>& mults) {
  return KorSbQrtBSpline(degree, breakpoints, mults);
}

}  // namespace

// ---- chord parameters and tangents ----------------------------------------------------------------

void KorDMFuncCurveGenerate::update_data(int set_index) {
  // Fills the parameters and tangents of one point set from its chords. The interpolating builder,
  // the fit in convert_to_curve and the deviation measure read them, so this must run after the
  // points, including a closing point, are final.
  if (set_index < 0 || static_cast<std::size_t>(set_index) >= point_infos().size()) return;
  PointInfo* info = point_infos()[static_cast<std::size_t>(set_index)];
  const KorArray<Kor3dPoint>& P = info->points;
  const std::size_t n = P.size();
  KorArray<double>& t = info->parameters;
  KorArray<Kor3dVector>& T = info->tangents;
  if (n < 2) {
    qrt_soft_assertion(kAssertSource, kAtCrvBuildShortSet);
    t.resize(n);
    T.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      t[i] = 0.0;
      T[i] = Kor3dVector(0.0, 0.0, 0.0);
    }
    return;
  }
  t.resize(n);
  t[0] = 0.0;
  for (std::size_t i = 1; i < n; ++i) t[i] = t[i - 1] + P[i - 1].distance(P[i]);
  // Chords of length 3 and 1 give 0, 3, 4 and then 0, 0.75, 1. The last value is set rather than
  // divided so that it is exactly 1. If all points coincide the total is 0 and the parameters
  // remain 0, which avoids a division by zero.
  if (t[n - 1] > 0.0) {
    const double total = t[n - 1];
    for (std::size_t i = 1; i + 1 < n; ++i) t[i] /= total;
    t[n - 1] = 1.0;
  }
  // Chord slopes m_j = (P_j+1 - P_j) / (t_j+1 - t_j); a chord of zero length has a zero slope.
  const std::size_t n_slopes = n - 1;
  KorArray<Kor3dVector> m(n_slopes, Kor3dVector(0.0, 0.0, 0.0));
  KorArray<double> h(n_slopes, 0.0);
  for (std::size_t j = 0; j < n_slopes; ++j) {
    h[j] = t[j + 1] - t[j];
    if (h[j] > 0.0) m[j] = (P[j + 1] - P[j]) / h[j];
  }
  const Kor3dVector zero(0.0, 0.0, 0.0);
  T.resize(n);
  const bool closed = !open();
  for (std::size_t i = 0; i < n; ++i) {
    Kor3dVector a, b, c, d;
    double h1 = 0.0;
    double h2 = 0.0;
    if (closed) {
      // The slopes wrap: before P_0 comes the last chord, after P_n-1 the first.
      const auto slope = [&](long j) {
        const long k = static_cast<long>(n_slopes);
        // In C++ the remainder of a negative number is negative, hence the second step: with 3
        // slopes, j = -1 gives -1, then 2, the last chord. As the closing point repeats the first
        // one, both see the same four slopes and get the same tangent, which keeps the seam
        // smooth.
        return m[static_cast<std::size_t>(((j % k) + k) % k)];
      };
      const long ii = static_cast<long>(i);
      b = slope(ii - 1);
      c = slope(ii);
      a = n <= 2 ? b : slope(ii - 2);
      d = n <= 2 ? c : slope(ii + 1);
    } else {
      // Around point i, a and b are the slopes before it, c and d those after it. Near the ends of
      // an open set a missing outer slope takes the value of its inner neighbour.
      b = i == 0 ? zero : m[i - 1];
      c = i + 1 >= n ? zero : m[i];
      a = i < 2 ? b : m[i - 2];
      d = i + 2 >= n ? c : m[i + 1];
      h1 = i == 0 ? 0.0 : h[i - 1];
      h2 = i + 1 >= n ? 0.0 : h[i];
    }
    if (closed || (i >= 2 && i + 3 <= n)) {
      const double w1 = (b - a).length();
      const double w2 = (d - c).length();
      if (w1 + w2 <= 0.0) {
        T[i] = zero;
      } else {
        // The side whose slopes change less gets more weight. With w1 = 1 and w2 = 3, w is 0.25,
        // so the tangent is a quarter of c and three quarters of b; a corner on one side thus
        // hardly bends the other.
        const double w = w1 / (w1 + w2);
        T[i] = c * w + b * (1.0 - w);
      }
    } else if (i == 1 || i + 2 == n) {
      // Next to an open end the slopes are averaged by chord length: b = 2 over 0.25 and c = 4
      // over 0.75 give 3.5. With two points, one of the lengths is 0 and the tangent is the chord
      // slope itself.
      T[i] = h1 + h2 <= 0.0 ? zero : (b * h1 + c * h2) / (h1 + h2);
      // End tangents follow from their neighbour, so that the mean of the two equals the chord
      // slope, as on a parabola. With b = 2 and T[1] = 3.5 the start gets 0.5. This is why the
      // loop sets nothing at the ends of a longer open set.
      if (i == 1) T[0] = b * 2.0 - T[1];
      if (i + 2 == n) T[n - 1] = c * 2.0 - T[n - 2];
    }
  }
}

// ---- curve construction ---------------------------------------------------------------------------

void KorDMFuncCurveGenerate::generate_curve(bool preview) {
  // Rebuilds the curves from the point sets. Closed sets are closed for the duration, entities are
  // built by mode, then matched to the function's curve objects and joined, and the sets are
  // opened again. The set_point, insert_point and remove_point edits end here.
  prepare_for_modification(true);
  // These arrays run parallel to the points of the last build, so they are emptied before the
  // builders append to them.
  update_objects().resize(0);
  delete_all(update_kps());
  delete_all(update_pars());
  if (point_infos().empty()) point_infos().append(new PointInfo);
  // Too few points for a curve: the curves of an earlier build are removed too.
  if (point_infos()[0]->points.size() < 2) {
    clear(true);
    return;
  }
  // Lets get_new_curves know that a final build is still due.
  last_preview_ = preview;

  KorArray<KorCgEntity*> curves;
  KorArray<int> point_map;
  KorArray<bool> closed_sets(point_infos().size(), false);
  const int rep = rep_type();
  for (std::size_t k = 0; k < point_infos().size(); ++k) {
    PointInfo* info = point_infos()[k];
    KorArray<Kor3dPoint>& P = info->points;
    // A later set of fewer than two points has no span to build.
    if (P.size() < 2 && k > 0) continue;
    // The repeated first point lets the builders treat a closed set like an open one.
    // reopen_closed_sets removes it at the end, guided by closed_sets.
    if (!open()) {
      P.append(P[0]);
      closed_sets[k] = true;
    }
    if (crv_mode_ == 2 && rep == 1) {
      build_bezier_pieces(P, curves, point_map);
    } else if (crv_mode_ == 2) {
      build_control_spline(P, curves, point_map);
    } else if (crv_mode_ == 1) {
      build_interpolating_curves(static_cast<int>(k), curves, point_map);
    } else {
      // The parameters are taken while the set still has its closing point, to match the polygon
      // built from the same points. Representation 3 keeps the polygon and needs none.
      if (rep != 3) update_data(static_cast<int>(k));
      curves.append(new KorCgPolygon(P));
    }
  }
  if (crv_mode_ >= 3 && rep != 3) convert_to_curve(curves);

  keep_curve_objects(curves);
  // point_map holds a curve index per point, and the objects for those indices exist only after
  // keep_curve_objects has run.
  for (int index : point_map) update_objects().append(new_curves()[static_cast<std::size_t>(index)]);
  if (crv_mode_ <= 2 && object_set_) connect_curve_objects();
  if (!open()) reopen_closed_sets(closed_sets);
}

// Control-point mode, Bezier pieces: the points taken order at a time (each
// piece starting on the last point of the one before).
void KorDMFuncCurveGenerate::build_bezier_pieces(const KorArray<Kor3dPoint>& P, KorArray<KorCgEntity*>& curves,
                                                 KorArray<int>& point_map) {
  // With order 4, seven points give the pieces 0 to 3 and 3 to 6. Six points give 0 to 3 and 3 to
  // 5, the last piece being of lower degree.
  const int ord = order();
  const std::size_t n = P.size();
  std::size_t s = 0;
  while (s < n) {
    const std::size_t c = std::min(static_cast<std::size_t>(ord), n - s);
    // A single leftover point already closes the piece before it; stopping here also ends the
    // loop, as s would no longer advance.
    if (c < 2) break;
    KorArray<Kor3dPoint> control;
    for (std::size_t j = 0; j < c; ++j) control.append(P[s + j]);
    for (std::size_t j = 0; j < c; ++j) {
      // The shared point was recorded as the last one of the previous piece. Skipping it keeps one
      // entry per point, which update_points depends on.
      if (j == 0 && s > 0) continue;
      point_map.append(static_cast<int>(curves.size()));
      update_kps().append(new KorDMCurveKP(static_cast<int>(j)));
    }
    curves.append(new KorCgBezierCurve(control));
    s += c - 1;
  }
}

// Control-point mode, spline: the points as control points of one clamped
// spline of the order (less with fewer points) on integer breakpoints.
void KorDMFuncCurveGenerate::build_control_spline(const KorArray<Kor3dPoint>& P, KorArray<KorCgEntity*>& curves,
                                                  KorArray<int>& point_map) {
  const std::size_t n = P.size();
  // Six points at order 4 give breakpoints 0, 1, 2, 3 with multiplicities 4, 1, 1, 4: ten knots,
  // which is points plus order, as a spline requires. With three points the order drops to 3 and a
  // single span 0 to 1 remains.
  const std::size_t order_k = std::min(static_cast<std::size_t>(order()), n);
  KorArray<double> breakpoints;
  KorArray<int> mults;
  for (std::size_t i = 0; i + order_k <= n; ++i) {
    breakpoints.append(static_cast<double>(i));
    mults.append(1);
  }
  breakpoints.append(static_cast<double>(n + 1 - order_k));
  mults.append(1);
  mults[0] = static_cast<int>(order_k);
  mults.last() = static_cast<int>(order_k);
  const int index = static_cast<int>(curves.size());
  curves.append(new KorCgSplineCurve(crvbuild_basis(static_cast<int>(order_k) - 1, breakpoints, mults), P));
  for (std::size_t i = 0; i < n; ++i) {
    point_map.append(index);
    update_kps().append(new KorDMCurveKP(static_cast<int>(i)));
  }
}

// Interpolation mode: through the points of set k at their chord parameters,
// with the estimated tangents for continuity 1 and above, as Bezier pieces
// or one spline; raised to the order.
void KorDMFuncCurveGenerate::build_interpolating_curves(int set_index, KorArray<KorCgEntity*>& curves,
                                                        KorArray<int>& point_map) {
  const int ord = order();
  const int cont = continuity();
  // Must come first: t and T below refer to the arrays it fills.
  update_data(set_index);
  const PointInfo* info = point_infos()[static_cast<std::size_t>(set_index)];
  const KorArray<Kor3dPoint>& P = info->points;
  const std::size_t n = P.size();
  const KorArray<double>& t = info->parameters;
  const KorArray<Kor3dVector>& T = info->tangents;
  const std::size_t first_curve = curves.size();
  if (rep_type() == 1) {
    for (std::size_t i = 0; i + 1 < n; ++i) {
      // A cubic's end derivative is three times its first control leg divided by the span, so a
      // third of the span times the tangent places the inner control points. Without continuity
      // the two end points alone make a straight piece.
      const double d = (t[i + 1] - t[i]) / 3.0;
      if (cont < 0) qrt_soft_assertion(kAssertSource, kAtCrvBuildBezierContinuity);
      KorArray<Kor3dPoint> control;
      control.append(P[i]);
      if (cont >= 1) {
        control.append(P[i] + T[i] * d);
        control.append(P[i + 1] - T[i + 1] * d);
      }
      control.append(P[i + 1]);
      const int index = static_cast<int>(curves.size());
      // A point is recorded at the start of the piece that begins there, and the last one at the
      // end of the last piece. Three points give curves 0, 1, 1 with parameters 0, 0, 1.
      point_map.append(index);
      update_pars().append(new KorDMCurvePar(0.0));
      if (i + 2 == n) {
        point_map.append(index);
        update_pars().append(new KorDMCurvePar(1.0));
      }
      curves.append(new KorCgBezierCurve(control));
    }
  } else {
    if (cont < 0) qrt_soft_assertion(kAssertSource, kAtCrvBuildSplineContinuity);
    // Double inner knots in a cubic leave the first derivative continuous. Three points then have
    // multiplicities 4, 2, 4, ten knots for six control points; the linear case has 2, 1, 2, five
    // knots for three.
    KorArray<int> mults(n, cont >= 1 ? 2 : 1);
    mults[0] = cont >= 1 ? 4 : 2;
    mults[n - 1] = cont >= 1 ? 4 : 2;
    KorArray<Kor3dPoint> control;
    if (cont >= 1) {
      control.append(P[0]);
      for (std::size_t i = 0; i + 1 < n; ++i) {
        const double d = (t[i + 1] - t[i]) / 3.0;
        control.append(P[i] + T[i] * d);
        control.append(P[i + 1] - T[i + 1] * d);
      }
      control.append(P[n - 1]);
    } else {
      control = P;
    }
    // A point that repeats its predecessor (a closed set ending on its
    // first point) leaves no breakpoint span: no spline for this set.
    const KorSbQrtBSpline basis = crvbuild_basis(cont >= 1 ? 3 : 1, t, mults);
    // Returning before the update arrays are filled leaves them empty, and update_points then
    // falls back to the entered points.
    if (!basis.is_valid()) {
      qrt_soft_assertion(kAssertSource, kAtCrvBuildRepeatedPoint);
      return;
    }
    const int index = static_cast<int>(curves.size());
    curves.append(new KorCgSplineCurve(basis, control));
    for (std::size_t i = 0; i < n; ++i) {
      point_map.append(index);
      update_pars().append(new KorDMCurvePar(t[i]));
    }
  }
  for (std::size_t i = first_curve; i < curves.size(); ++i) {
    auto* curve = static_cast<KorCgCurve*>(curves[i]);
    // The pieces start as degree 1 or 3 and are only ever raised: order 6 takes a cubic to degree
    // 5. The lower limit on the order in set_parameter leaves room for the continuity.
    if (curve->degree() < ord - 1) KelCgCrvChangeDegree(curve, ord - 1);
  }
}

// Keeps exactly one curve object per built curve (taken out of the
// topology, given the new geometry or replaced, surplus ones removed) and
// joins them into the topology again.
void KorDMFuncCurveGenerate::keep_curve_objects(KorArray<KorCgEntity*>& curves) {
  KorDMTopo* topo = set_topo();
  // Objects leave the topology before their geometry changes and the kept ones are added again
  // below.
  for (KorDMObject* curve : new_curves())
    if (!topo || !topo->remove_object(curve, false)) qrt_soft_assertion(kAssertSource, kAtCrvBuildTopoRemove);
  const std::size_t m = curves.size();
  // With three objects and two curves, the object at index 2 is removed, from the database too.
  if (new_curves().size() > m) {
    for (std::size_t i = m; i < new_curves().size(); ++i)
      remove_curve_object(new_curves()[i], true, kAtCrvBuildSurplusRemove);
    new_curves().resize(m);
  }
  for (std::size_t i = 0; i < m; ++i) {
    KorCgEntity* curve = curves[i];
    if (i < new_curves().size()) {
      KorDMObject* object = new_curves()[i];
      // Updating in place keeps the object and thus pointers such as changed_curve_. If the object
      // refuses the geometry, a new object takes over the built entity; otherwise that entity is
      // deleted here. Either way the caller must not use the entries of curves afterwards.
      if (object->update_geometry(curve, true) == KorDMObject::Refused) {
        remove_curve_object(object, true, kAtCrvBuildReplaceRemove);
        object = new KorDMObject(curve, get_cache());
        object->attach_view(get_view());
        object->set_view_level(get_view_level());
        new_curves()[i] = object;
        if (!object_set_ || !object_set_->add_object(object, true, true))
          qrt_soft_assertion(kAssertSource, kAtCrvBuildReplaceAdd);
      } else {
        delete curve;
      }
      if (!topo || !topo->add_object(object, false)) qrt_soft_assertion(kAssertSource, kAtCrvBuildTopoAdd);
    } else {
      auto* object = new KorDMObject(curve, get_cache());
      object->attach_view(get_view());
      object->set_view_level(get_view_level());
      new_curves().append(object);
      if (!object_set_ || !object_set_->add_object(object, true, true))
        qrt_soft_assertion(kAssertSource, kAtCrvBuildNewAdd);
    }
  }
}

// Joins each curve object to the next (and the last to the first of a
// closed set) in the topology of the function's object type, with the
// continuity asked for.
void KorDMFuncCurveGenerate::connect_curve_objects() {
  const KorDM::ObjectType type = get_object_type();
  if (type != 1 && type != 2) return;
  const int cont = continuity();
  const Kor3dVector zero(0.0, 0.0, 0.0);
  KorDMTopo* connect_topo = get_modifier() ? get_modifier()->get_topo(type) : nullptr;
  const std::size_t total = new_curves().size();
  // Three closed curves are joined 0-1, 1-2 and 2-0, an open row without the last pair. The test
  // for zero keeps the unsigned subtraction from wrapping around.
  const std::size_t count = open() ? (total > 0 ? total - 1 : 0) : total;
  for (std::size_t i = 0; i < count; ++i) {
    KorDMObject* first = new_curves()[i];
    KorDMObject* second = new_curves()[(i + 1) % total];
    const auto* c1 = first->is_curve() ? static_cast<const KorCgCurve*>(first->get_working_entity()) : nullptr;
    const auto* c2 = second->is_curve() ? static_cast<const KorCgCurve*>(second->get_working_entity()) : nullptr;
    // The end of the first curve meets the start of the second; objects that are not curves are
    // taken to run from 0 to 1.
    KorDMTopoConnectPar par1(c1 ? c1->end_param() : 1.0);
    KorDMTopoConnectPar par2(c2 ? c2->start_param() : 0.0);
    KorDMTopoAdjustInfo* info = nullptr;
    KorArray<KorDMObject*> objects;
    // The continuity becomes three settings, each 2 when that level is asked for and 1 otherwise:
    // 0 gives 1, 1, 1; 1 gives 2, 1, 1; 2 gives 2, 2, 1; and 3 gives 2, 2, 2.
    const bool connected =
        connect_topo && connect_topo->connect_single(first, second, par1, par2, true, 2, zero, cont >= 1 ? 2 : 1, 0.0,
                                                     cont >= 2 ? 2 : 1, cont == 3 ? 2 : 1, info, objects);
    // Any info handed back belongs to this function, whether or not the join succeeded.
    delete info;
    if (!connected) qrt_soft_assertion(kAssertSource, kAtCrvBuildConnect);
  }
}

// A closed set gives back the first point appended to it, and the last
// update entries that belonged to that point.
void KorDMFuncCurveGenerate::reopen_closed_sets(const KorArray<bool>& closed_sets) {
  for (std::size_t k = 0; k < point_infos().size(); ++k)
    if (closed_sets[k]) point_infos()[k]->points.resize(point_infos()[k]->points.size() - 1);
  // A closed set of four points was built with five and so has five entries. Dropping the last
  // brings the arrays back to four, the count update_points compares with the points.
  if (!update_objects().empty()) update_objects().resize(update_objects().size() - 1);
  if (!update_kps().empty()) {
    delete update_kps().last();
    update_kps().resize(update_kps().size() - 1);
  }
  if (!update_pars().empty()) {
    delete update_pars().last();
    update_pars().resize(update_pars().size() - 1);
  }
}

// ---- polygon conversion ---------------------------------------------------------------------------

void KorDMFuncCurveGenerate::convert_to_polygon() {
  prepare_for_modification(true);
  for (KorDMObject* curve : new_curves())
    if (curve && curve->is_curve()) qrt_soft_assertion(kAssertSource, kAtCrvBuildPolygonConversion);
}

void KorDMFuncCurveGenerate::convert_to_curve(KorArray<KorCgEntity*>& entities) {
  // Entity e is paired with point set e, so both lists must be in the same order.
  if (entities.size() != point_infos().size()) qrt_soft_assertion(kAssertSource, kAtCrvBuildEntityCount);
  const std::size_t count = std::min(entities.size(), point_infos().size());
  for (std::size_t e = 0; e < count; ++e) {
    const PointInfo* info = point_infos()[e];
    const KorArray<Kor3dPoint>& P = info->points;
    const KorArray<double>& t = info->parameters;
    const KorArray<Kor3dVector>& T = info->tangents;
    const std::size_t n = P.size();
    if (!is_polygon(entities[e]) || n < 2) continue;
    // The order cannot exceed the number of points to be fitted.
    const int m = static_cast<int>(std::min(static_cast<std::size_t>(order()), n));
    KorCgCurve* curve = nullptr;
    if (rep_type() == 1) {
      // The control points are placeholders; up to the fit the curve serves only for its degree
      // and parameter range.
      curve = new KorCgBezierCurve(KorArray<Kor3dPoint>(static_cast<std::size_t>(m), Kor3dPoint()));
    } else if (rep_type() == 2) {
      // The limit keeps the control points, m + s - 1 of them, from outnumbering the points. Six
      // points, order 4 and 10 requested segments give 3 segments on knots 0, 1/3, 2/3, 1 and six
      // control points.
      const int s = std::min(segments(), static_cast<int>(n) - m + 1);
      KorArray<double> knots;
      KorArray<int> mults;
      for (int i = 0; i <= s; ++i) {
        knots.append(static_cast<double>(i) / s);
        mults.append(1);
      }
      mults[0] = m;
      mults.last() = m;
      curve = new KorCgSplineCurve(crvbuild_basis(m - 1, knots, mults),
                                   KorArray<Kor3dPoint>(static_cast<std::size_t>(m + s - 1), Kor3dPoint()));
    } else {
      qrt_soft_assertion(kAssertSource, kAtCrvBuildRepType);
      return;
    }
    // The polygon keeps its place when the parameters do not match its points.
    if (t.size() != n || T.size() != n) {
      qrt_soft_assertion(kAssertSource, kAtCrvBuildParameterCount);
      delete curve;
      continue;
    }
    KorArray<double> d;
    KorArray<Kor3dPoint> samples;
    {
      // The wrapper is needed just to obtain the parameters of a discretization. They are copied
      // out because the discretization comes from the wrapper, and the entity is released before
      // the scope ends so that the curve survives for the fit.
      KorCgEntity* held = curve;
      KorDMGeometry geometry(held, nullptr);
      const KorDMDiscretization* disc = geometry.get_discretization(1);
      const std::size_t k = disc ? disc->n_points() : 0;
      for (std::size_t j = 0; j < k; ++j) d.append(disc->param(j));
      geometry.release_entity();
    }
    const std::size_t k = d.size();
    samples.resize(k);
    for (std::size_t j = 0; j < k; ++j) {
      // The first and last samples are the end points themselves, free of rounding from the
      // interpolation.
      if (j == 0) {
        samples[j] = P[0];
        continue;
      }
      if (j + 1 == k) {
        samples[j] = P[n - 1];
        continue;
      }
      // Finds the span that contains the parameter. With t = 0, 0.25, 1 and d = 0.4, i becomes 2,
      // the span 0.75 and the ratio 0.2, for which the far point weighs 0.104. A span of zero
      // length takes ratio 0 instead of dividing.
      std::size_t i = 1;
      while (i + 1 < n && d[j] > t[i]) ++i;
      const double span = t[i] - t[i - 1];
      double c = span > 0.0 ? (d[j] - t[i - 1]) / span : 0.0;
      if (c < 0.0) {
        qrt_soft_assertion(kAssertSource, kAtCrvBuildRatioBelow);
        c = 0.0;
      } else if (c > 1.0) {
        qrt_soft_assertion(kAssertSource, kAtCrvBuildRatioAbove);
        c = 1.0;
      }
      const double f = 1.0 - c;
      // Cubic Hermite interpolation: the two position weights sum to one.
      samples[j] =
          P[i - 1] + (P[i] - P[i - 1]) * (c * c * (3.0 - 2.0 * c)) + (T[i - 1] * f - T[i] * c) * (f * c * span);
    }
    // The fit gets the address of a copy, so the stored parameter cannot be altered by it.
    double smoothing = smoothing_factor();
    if (!KorDMApprox().curve(curve, d, samples, &smoothing, nullptr, 0, 0)) {
      // The polygon stays: a curve whose fit failed would keep placeholder control points.
      qrt_soft_assertion(kAssertSource, kAtCrvBuildApproxFailed);
      delete curve;
      continue;
    }
    // The fitted curve replaces the polygon in the list, and the polygon is freed here.
    delete entities[e];
    entities[e] = curve;
  }
}

// ---- curve points after an adjustment -------------------------------------------------------------

void KorDMFuncCurveGenerate::update_points() {
  // Brings the curve points in line with the stored curves by evaluating the entries that the last
  // build recorded. Which array matches the number of points tells whether control points or
  // parameters are to be used.
  if (!parameters_set_ || (crv_mode_ != 1 && crv_mode_ != 2) || point_infos().empty()) return;
  prepare_for_modification(true);
  PointInfo* info = point_infos()[0];
  KorArray<Kor3dPoint>& P = info->points;
  KorArray<Kor3dPoint>& C = info->curve_points;
  const std::size_t n = P.size();
  if (n != update_objects().size()) {
    // The records do not belong to these points, so the entered points stand in for the curve
    // points.
    C = P;
  } else if (n == update_kps().size()) {
    C.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
      const KorCgEntity* original = update_objects()[j] ? update_objects()[j]->get_stored_entity() : nullptr;
      if (!original || !update_kps()[j]) {
        qrt_soft_assertion(kAssertSource, kAtCrvBuildNotEvaluable);
        continue;
      }
      C[j] = update_kps()[j]->geometry(*original);
      // With Bezier pieces the entered points follow the control points, so the next build starts
      // from the adjusted shape. The control spline leaves them as entered.
      if (rep_type() == 1) P[j] = C[j];
    }
  } else if (n == update_pars().size()) {
    // Interpolated points are evaluated at their parameters and change only the curve points. An
    // entry that cannot be evaluated is reported and keeps the value it had.
    C.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
      const KorCgEntity* original = update_objects()[j] ? update_objects()[j]->get_stored_entity() : nullptr;
      Kor3dPoint point;
      if (!original || !update_pars()[j] || !update_pars()[j]->evaluate(*original, point)) {
        qrt_soft_assertion(kAssertSource, kAtCrvBuildNotEvaluable);
        continue;
      }
      C[j] = point;
    }
  } else {
    qrt_soft_assertion(kAssertSource, kAtCrvBuildOutOfStep);
  }
}

// ---- curves from entities -------------------------------------------------------------------------

void KorDMFuncCurveGenerate::wrap_new_curve(KorCgEntity* entity, int line) {
  auto* object = new KorDMObject(entity, get_cache());
  object->attach_view(get_view());
  object->set_view_level(get_view_level());
  if (!object_set_ || !object_set_->add_object(object, true, true)) qrt_soft_assertion(kAssertSource, line);
  // The object joins the list even if the object set refused it; the refusal is only reported.
  new_curves().append(object);
}

bool KorDMFuncCurveGenerate::create_boundary_curves(KorArray<KorCgEntity*> entities) {
  if (entities.empty()) {
    qrt_soft_assertion(kAssertSource, kAtCrvBuildNoBoundaries);
    return false;
  }
  // Null entries are skipped, so a list holding nothing else still returns true, with no curves.
  prepare_for_modification(true);
  new_curves().resize(0);
  for (KorCgEntity* entity : entities)
    if (entity) wrap_new_curve(entity, kAtCrvBuildBoundaryRefused);
  return true;
}

bool KorDMFuncCurveGenerate::create_iso_curve(KorBrSurfaceCurve* boundary, double t) {
  int side = 0;
  bool reversed = false;
  // The null test must stay first, as the later ones use the boundary.
  if (!boundary || !std::isfinite(t) || !boundary->is_natural_boundary(side, reversed) || !boundary->surface_ref()) {
    qrt_soft_assertion(kAssertSource, kAtCrvBuildNotNaturalBoundary);
    return false;
  }
  const KorUVPar uv = boundary->uv(t);
  // On sides 1 and 3 the u value at t is held, with 0 as the direction; on the others it is v,
  // with 1. At (0.3, 0.8) on side 2, the curve is extracted at 0.8.
  const bool kind = !(side == 1 || side == 3);
  const double value = kind ? uv.v() : uv.u();
  prepare_for_modification(true);
  new_curves().resize(0);
  KorCgCurve* iso = nullptr;
  boundary->surface_ref()->extract_isoparametric_curve(kind ? 1 : 0, value, iso);
  // The pointer stays null when nothing could be extracted, and the function then returns false
  // with an empty list.
  if (iso) wrap_new_curve(iso, kAtCrvBuildIsoRefused);
  return !new_curves().empty();
}

bool KorDMFuncCurveGenerate::create_curve(KorCgCurve* curve) {
  // Curves on a surface are refused. A refused curve is not deleted here, so it remains the
  // caller's.
  if (!curve || KorBrSurfaceCurve::cast(curve)) {
    qrt_soft_assertion(kAssertSource, kAtCrvBuildNoCurve);
    return false;
  }
  prepare_for_modification(true);
  new_curves().resize(0);
  wrap_new_curve(curve, kAtCrvBuildCurveRefused);
  return !new_curves().empty();
}
