// Shared scene of the crowning tests: a modifier whose objects to modify are
// flat bicubic plates and whose single reference is a bilinear plane over
// [0, 100]^2 (u along x, v along y, so a point (x, y, 0) has the plane
// parameter (x / 100, y / 100)), and the crowning function of the modifier.
#pragma once

#include <memory>

#include "GlobalModellingTestSupport.h"
#include "KorCMCache.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncCrowning.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorSbQrtBSpline.h"

inline KorCgSplineSurface* crown_test_plane(double z) {
  const KorSbQrtBSpline basis(1, KorInterval(0.0, 1.0), 2, 1);
  const KorArray<Kor3dPoint> points{{0, 0, z}, {100, 0, z}, {0, 100, z}, {100, 100, z}};
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

struct CrowningScene {
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObjectSet references{&control, 1, 2};
  KorDMObject* plate = nullptr;
  KorDMObject* upper = nullptr;  // a second plate 10 above the first (optional)
  KorDMObject* plane = nullptr;
  std::unique_ptr<KorDMFuncCrowning> crowning;

  // The plate has n x n control points; only_kp: the modeller moves it
  // through its control points, else it refits it.
  explicit CrowningScene(bool with_upper = false, bool with_reference = true, int n = 10, bool only_kp = true) {
    KorCgEntity* plate_entity = gm_surface(n, 0.0, 100.0, 0.0, 0.0);
    plate = new KorDMObject(plate_entity, nullptr);
    objects.add_object(plate, true, false);
    if (with_upper) {
      KorCgEntity* upper_entity = gm_surface(4, 0.0, 100.0, 10.0, 0.0);
      upper = new KorDMObject(upper_entity, nullptr);
      objects.add_object(upper, true, false);
    }
    objects.attach_to_modifier(&modifier, 1);
    if (with_reference) {
      KorCgEntity* plane_entity = crown_test_plane(0.0);
      plane = new KorDMObject(plane_entity, nullptr);
      references.add_object(plane, true, false);
      references.attach_to_modifier(&modifier, 2);
    }
    modifier.set_parameter_glob_mod(gm_params(3, false, only_kp));
    crowning = std::make_unique<KorDMFuncCrowning>(&modifier);
  }
  ~CrowningScene() { crowning.reset(); }
  CrowningScene(const CrowningScene&) = delete;
  CrowningScene& operator=(const CrowningScene&) = delete;

  // Sets the parameters (which attaches the function to the modeller).
  bool params(int transition, bool apply, double border, double shape) {
    return crowning->set_parameter(false, false, 0.0, transition, apply, border, shape, &control);
  }
  // A vector along +z of the given length at (x, y) of the plate.
  bool vector_at(double x, double y, double length, KorDMObject* on = nullptr) {
    Kor3dPoint foot;
    Kor3dDirection direction;
    return crowning->define_vector(-1, on ? on : plate, Kor3dPoint(x, y, on == upper && on ? 10.0 : 0.0), length, foot,
                                   direction);
  }
  // The static steps of the function: init (which makes the system current).
  void run_init() {
    bool a = false, b = false;
    crowning->init(a, b);
    crowning->exit();
  }
};

// The scene under a cache: a flat n x n bicubic plate over [0, 100]^2 that the
// modifier's run refits, the plane as reference, and the crowning function as
// the modifier's static function.
struct CachedCrowningScene {
  KorCMCache cache;
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, &cache};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObjectSet references{&control, 1, 2};
  KorDMObject* plate = nullptr;
  std::unique_ptr<KorDMFuncCrowning> crowning;

  explicit CachedCrowningScene(int n = 10) {
    KorCgEntity* plate_entity = gm_surface(n, 0.0, 100.0, 0.0, 0.0);
    KorCgEntity* plane_entity = crown_test_plane(0.0);
    plate = new KorDMObject(plate_entity, &cache);
    objects.add_object(plate, true, false);
    objects.attach_to_modifier(&modifier, 1);
    references.add_object(new KorDMObject(plane_entity, &cache), true, false);
    references.attach_to_modifier(&modifier, 2);
    modifier.set_parameter_glob_mod(gm_params(3, false, false));
    crowning = std::make_unique<KorDMFuncCrowning>(&modifier);
    modifier.attach_static_function(crowning.get());
  }
  ~CachedCrowningScene() { crowning.reset(); }
  CachedCrowningScene(const CachedCrowningScene&) = delete;
  CachedCrowningScene& operator=(const CachedCrowningScene&) = delete;

  bool define(double x, double y, double length) {
    Kor3dPoint foot;
    Kor3dDirection direction;
    return crowning->define_vector(-1, plate, Kor3dPoint(x, y, 0.0), length, foot, direction);
  }
  bool run() { return modifier.apply_static_function(Kor3dDirection::z_dir(), KorDMControl::get_output()); }
  // The z components of the vectors, in order.
  KorArray<double> vector_heights() const {
    double shape, border;
    int transition;
    bool apply;
    KorArray<Kor3dPoint> points;
    KorArray<Kor3dVector> vectors;
    crowning->get_data(shape, border, transition, apply, points, vectors);
    KorArray<double> z;
    for (const Kor3dVector& v : vectors) z.append(v.z());
    return z;
  }
};
