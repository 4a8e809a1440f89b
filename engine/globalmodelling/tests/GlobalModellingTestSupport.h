// Shared helpers of the global-modelling tests: test surfaces and curves, an
// owner of cacheless modelling objects (deleted after the modeller that uses
// them), parameter records and sampling of entities against expected
// positions.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

#include "KorArray.h"
#include "KorCgCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorSbQrtBSpline.h"

// An n x n bicubic spline surface over x, y in [x0, x0 + size] with heights
// z + amplitude sin(x) cos(y) at its control points (u along x, v along y).
inline KorCgSplineSurface* gm_surface(int n, double x0, double size, double z, double amplitude) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = x0 + size * i / (n - 1), y = x0 + size * j / (n - 1);
      points.append(Kor3dPoint(x, y, z + amplitude * std::sin(x) * std::cos(y)));
    }
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

// A cubic spline curve of 6 control points over [0, 1], running along x from
// x0 over 5 with a wave in y, at height z.
inline KorCgSplineCurve* gm_curve(double x0, double z) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 6; ++i) points.append(Kor3dPoint(x0 + i, 1.0 + 0.5 * std::sin(i), z));
  return new KorCgSplineCurve(basis, points);
}

// A copy of the entity moved by `by` (the caller owns it).
template <class Entity>
Entity* gm_moved(const Entity& entity, const Kor3dVector& by) {
  Entity* copy = entity.clone();
  copy->transform(Kor3dTransform::translation(by));
  return copy;
}

// Owns cacheless modelling objects; declare it before the modeller so that
// the modeller goes first.
class GmObjects {
 public:
  GmObjects() = default;
  GmObjects(const GmObjects&) = delete;
  GmObjects& operator=(const GmObjects&) = delete;
  ~GmObjects() {
    for (KorDMObject* object : objects_) object->delete_object(false);
  }
  KorDMObject* add(KorCgEntity* entity, int property = 0) {
    auto* object = new KorDMObject(entity, nullptr);
    if (property != 0) {
      KorDMProperty* p = new KorDMProperty(property);
      object->set_property(p);
    }
    objects_.append(object);
    return object;
  }

 private:
  KorArray<KorDMObject*> objects_;
};

inline KorDMParam::GlobMod gm_params(int outside_mode = 3, bool rotation = false, bool only_kp = false,
                                     bool use_max_deviation = false, double max_deviation = 50.0,
                                     double smoothing = 0.0) {
  return KorDMParam::GlobMod(true, outside_mode, rotation, false, Kor3dDirection::z_dir(), only_kp, use_max_deviation,
                             max_deviation, smoothing);
}

// Largest distance between a curve and the expected positions at 41
// parameters over its range.
inline double gm_curve_gap(const KorCgCurve& curve, const std::function<Kor3dPoint(double)>& expected) {
  double worst = 0.0;
  for (int k = 0; k <= 40; ++k) {
    const double t = curve.start_param() + (curve.end_param() - curve.start_param()) * k / 40.0;
    worst = std::max(worst, curve.position(t).distance(expected(t)));
  }
  return worst;
}

// The same for a surface on an 11 x 11 grid of its range.
inline double gm_surface_gap(const KorCgSurface& surface, const std::function<Kor3dPoint(const KorUVPar&)>& expected) {
  double worst = 0.0;
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / 10.0, lo.v() + (hi.v() - lo.v()) * j / 10.0);
      worst = std::max(worst, surface.position(uv).distance(expected(uv)));
    }
  return worst;
}
