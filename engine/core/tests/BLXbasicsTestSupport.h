// Shared helpers of the BLXbasics tests: a database item key that compares by
// number, test curves and a dome patch, an owner that deletes test objects
// without a cache and the access to the projection base's curve-string steps.
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMProjBase.h"
#include "KorDMTopo.h"
#include "KorDMTopoCont.h"
#include "KorDbItemKey.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorString.h"

// An item key addressing item `number`; keys with the same number address
// the same item.
class BasicsTestItemKey : public KorDbItemKey {
 public:
  explicit BasicsTestItemKey(int number) : number_(number) {}
  KorDynObj* clone() const override { return new BasicsTestItemKey(number_); }
  bool is_valid() const override { return true; }
  bool is_same_key(const KorDbItemKey* other) const override {
    const auto* o = dynamic_cast<const BasicsTestItemKey*>(other);
    return o && o->number_ == number_;
  }
  std::size_t hash_value() const override { return static_cast<std::size_t>(number_); }
  KorString get_path() const override { return KorString("item"); }
  int number() const { return number_; }

 private:
  int number_;
};

// A cubic spline curve through a wave of the given height over [0, 2].
inline KorCgSplineCurve* basics_test_curve(double lift = 1.0) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 2.0), 3, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(static_cast<double>(i), (i % 2 ? lift : -lift), 0.0));
  return new KorCgSplineCurve(basis, points);
}

// A bicubic spline patch of 5 x 5 control points over [0, 10] x [0, 6],
// [0, 1] x [0, 1] in uv, bulging by up to `bulge` in z.
inline KorCgSplineSurface* basics_test_dome(double bulge = 2.0) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      const double a = i / 4.0, b = j / 4.0;
      points.append(Kor3dPoint(10.0 * a, 6.0 * b, bulge * 16.0 * a * (1 - a) * b * (1 - b)));
    }
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

// One curve joint of a topology as its record holds it.
struct BasicsTopoJoint {
  KorDMObject* object1 = nullptr;
  KorDM::CrvParInfo end1 = 0;
  KorDMObject* object2 = nullptr;
  KorDM::CrvParInfo end2 = 0;
  KorDMContInfo cont;
};

// The records of a topology's curve mesh that carry something: a second
// side, a level other than 1 or a fixed flag (free ends are left out).
inline KorArray<BasicsTopoJoint> basics_topo_joints(const KorDMTopo& topo) {
  KorArray<BasicsTopoJoint> joints;
  if (!topo.curve_topo()) return joints;
  for (KorScMeshVertexIterator it(topo.curve_topo()); !it.done(); it.next()) {
    const KorDMCrvCont* r = KorDMTopo::crv_record(it.current_item());
    if (!r) continue;
    const KorDMContInfo& c = r->cont_info;
    const bool fixed = c.fixed1[0] || c.fixed1[1] || c.fixed1[2] || c.fixed1[3];
    if (!r->object2 && c.pos_info == 1 && c.tan_info == 1 && c.cur_info == 1 && c.tor_info == 1 && !fixed) continue;
    joints.append({r->object1, r->crv_par_info1, r->object2, r->crv_par_info2, c});
  }
  return joints;
}

// Reaches the private curve-string steps of the projection base.
class KorDMProjBaseTestAccess {
 public:
  static void derivative(const KorDMProjBase& base, const KorCgCurve* source, double t, const KorCgEntity* reference,
                         const KorUVPar& uv, int& level, Kor3dPoint& p, Kor3dVector& d1, Kor3dVector& d2) {
    base.compute_boundary_derivative(source, t, reference, uv, level, p, d1, d2);
  }
  static bool approx(KorDMProjBase& base, KorCgCurve* curve, const KelCgProjStringList& list,
                     KorArray<double>& parameters) {
    const bool done = base.curve_approx(curve, list, KorArray<int>{0, 0}, nullptr);
    parameters = base.work_parameters_;
    return done;
  }
  // Deviation the base's last fit reported.
  static double fit_deviation(const KorDMProjBase& base) { return base.approx_.get_deviation(); }
  // The scan pick on one mesh, and the pick core on a parameter (taken over); null for no pick.
  static KorDMPickKP* scan_pick(KorDMProjBase& base, KorDMObject* object, const Kor3dLine& line) {
    KorDMPickKP* pick = nullptr;
    base.scan_region_pick(object, line, pick);
    return pick;
  }
  static KorDMPickKP* scan_pick_core(KorDMProjBase& base, KorDMObject* object, KorDMPar* par) {
    KorDMPickKP* pick = nullptr;
    base.scan_pick_core(object, par, pick);
    return pick;
  }
};
