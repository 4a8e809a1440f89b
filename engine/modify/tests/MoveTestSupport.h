// Shared fixtures of the move-strategy tests: modelled objects around test
// curves and surfaces (deleted with the fixture), and independent sampling
// of their geometry.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "KorArray.h"
#include "KorBrTestShapes.h"
#include "KorCgJets.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMApprox.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMTopo.h"

// Owns the objects a test makes; deletes them (no cache) at the end.
class MoveObjects {
 public:
  MoveObjects() = default;
  MoveObjects(const MoveObjects&) = delete;
  MoveObjects& operator=(const MoveObjects&) = delete;
  ~MoveObjects() {
    for (KorDMObject* object : objects_) object->delete_object(false);
  }
  KorDMObject* add(KorCgEntity* entity, KorDMProperty* property = nullptr) {
    auto* object = new KorDMObject(entity, nullptr);
    if (property) object->set_property(property);
    objects_.push_back(object);
    return object;
  }

 private:
  std::vector<KorDMObject*> objects_;
};

// The object's working entity as a curve or a surface (null for another kind).
inline const KorCgCurve* move_curve_of(const KorDMObject* object) {
  return dynamic_cast<const KorCgCurve*>(object->get_working_entity());
}
inline const KorCgSurface* move_surface_of(const KorDMObject* object) {
  return dynamic_cast<const KorCgSurface*>(object->get_working_entity());
}

// A bicubic Bezier patch over [0, 1]^2 whose control point (i, j) is f(i / 3, j / 3).
template <class F>
KorCgBezierSurface* move_bezier_patch(F f) {
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) points.append(f(i / 3.0, j / 3.0));
  return new KorCgBezierSurface(3, 3, points, nullptr, true);
}

// A cubic spline surface with n x m control points over [0, 1]^2, control
// point (i, j) at f(i / (n - 1), j / (m - 1)).
template <class F>
KorCgSplineSurface* move_spline_surface(int n, int m, F f) {
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  const KorSbQrtBSpline bv(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(m - 2), 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) points.append(f(i / (n - 1.0), j / (m - 1.0)));
  return new KorCgSplineSurface(bu, bv, points, nullptr, true);
}

// A cubic spline curve with n control points over [0, 1] at f(i / (n - 1)).
template <class F>
KorCgSplineCurve* move_spline_curve(int n, F f) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < n; ++i) points.append(f(i / (n - 1.0)));
  return new KorCgSplineCurve(basis, points);
}

// A 6 x 6 cubic spline patch fitted to the sphere of radius `radius` about
// the origin over polar angles [0.3, 0.9] and azimuths [0, 0.6]; `deviation`
// receives the fit's measured deviation.
inline KorCgSplineSurface* move_sphere_patch(double radius, double& deviation) {
  auto on_sphere = [radius](double s, double t) {
    const double theta = 0.3 + 0.6 * s, phi = 0.6 * t;
    return Kor3dPoint(radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi),
                      radius * std::cos(theta));
  };
  KorCgSplineSurface* surface = move_spline_surface(6, 6, on_sphere);
  KorArray<KorUVPar> parameters;
  KorArray<Kor3dPoint> points;
  for (int j = 0; j <= 20; ++j)
    for (int i = 0; i <= 20; ++i) {
      parameters.append(KorUVPar(i / 20.0, j / 20.0));
      points.append(on_sphere(i / 20.0, j / 20.0));
    }
  KorDMApprox approx;
  approx.surface(surface, parameters, points);
  deviation = approx.get_deviation();
  return surface;
}

// The largest of f(u, v) over an n x n grid of the unit square.
template <class F>
double move_max_over_grid(int n, F f) {
  double worst = 0.0;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) worst = std::max(worst, f(i / static_cast<double>(n), j / static_cast<double>(n)));
  return worst;
}

// The graph z = move_row_height(x, y) of a cubic polynomial as a row of
// `pieces` bicubic spline surfaces of n x n control points, piece k over
// [k, k + 1] x [0, 1] in (x, y) with the parameters (u, v) = (x - k, y). The
// control points are the polynomial's blossoms at the knots, so every piece
// is exactly the graph and neighbours meet with C2 continuity.
inline double move_row_height(double x, double y) {
  return 0.15 * x * x - 0.04 * x * x * x + 0.2 * y * y - 0.05 * y * y * y + 0.1 * x * y;
}
inline std::vector<KorCgSplineSurface*> move_surface_row(int n, int pieces) {
  // Blossoms of 1, s, s^2, s^3 at the knots of control point i (uniform
  // clamped cubic knots over [0, 1], n - 3 spans), shifted by `start`.
  auto powers = [n](int i, double start) {
    auto knot = [n](int k) { return std::clamp((k - 3) / static_cast<double>(n - 3), 0.0, 1.0); };
    const double t1 = start + knot(i + 1), t2 = start + knot(i + 2), t3 = start + knot(i + 3);
    return std::vector<double>{1.0, (t1 + t2 + t3) / 3.0, (t1 * t2 + t1 * t3 + t2 * t3) / 3.0, t1 * t2 * t3};
  };
  // move_row_height as coefficients of x^p y^q.
  const double a[4][4] = {{0.0, 0.0, 0.2, -0.05}, {0.0, 0.1, 0.0, 0.0}, {0.15, 0.0, 0.0, 0.0}, {-0.04, 0.0, 0.0, 0.0}};
  std::vector<KorCgSplineSurface*> row;
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  for (int k = 0; k < pieces; ++k) {
    KorArray<Kor3dPoint> points;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const std::vector<double> x = powers(i, k), y = powers(j, 0.0);
        double z = 0.0;
        for (int p = 0; p < 4; ++p)
          for (int q = 0; q < 4; ++q) z += a[p][q] * x[p] * y[q];
        points.append(Kor3dPoint(x[1], y[1], z));
      }
    row.push_back(new KorCgSplineSurface(basis, basis, points, nullptr, true));
  }
  return row;
}

// Three clamped cubic curves of seven control points cut at 4 and 8 from one
// cubic spline with simple inner knots over [0, 12]: they meet with C2
// continuity. The caller owns them.
inline std::vector<KorCgCurve*> move_c2_chain() {
  return KorBrTest_make_cubic_chain(3);
}

// The jet of an object's curve at its start or end (from inside the curve).
inline KorCgCurveJet move_curve_jet(const KorDMObject* object, bool at_end) {
  const auto* c = static_cast<const KorCgCurve*>(object->get_working_entity());
  Kor3dPoint p;
  Kor3dVector d1, d2, d3;
  c->evaluate(at_end ? c->end_param() : c->start_param(), at_end ? KorEvalFromLeft : KorEvalFromRight, &p, &d1, &d2,
              &d3);
  return KorCgCurveJet(p, d1, d2, d3);
}

// Switches the topology on (continuity kept, tolerances 1e-6) and connects
// its objects where they meet, asking for G2.
inline void move_join_g2(KorDMTopo& topo) {
  topo.set_parameter(KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false,
                                      false, false, false, 28, 24, 11, 19));
  topo.connect_all(2, 2, 2, 1, nullptr);
}
