// Shared helpers of the BLXbasics tests: a database item key that compares by
// number, stored directions of extreme magnitudes and the re-reading of a
// parameter record, test curves and a dome patch, an owner that deletes test objects
// without a cache, the access to the projection base's curve-string steps,
// and the 2 x 2 patchwork of pieces of one quadric that the surface-topology
// tests share.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KorArray.h"
#include "KorCMCache.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorDMObject.h"
#include "KorDMProjBase.h"
#include "KorDMSrfCorner.h"
#include "KorDMTopo.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoCont.h"
#include "KorDbItemKey.h"
#include "KorGeneralAttribute.h"
#include "KorSb.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorString.h"

// Stored directions at the extremes of a double's range (large, tiny and
// subnormal components) that every record storing a direction must read.
inline const std::vector<Kor3dVector>& basics_extreme_directions() {
  static const std::vector<Kor3dVector> directions = {Kor3dVector(1e160, 1e160, 1e160), Kor3dVector(1e-200, 0, 0),
                                                      Kor3dVector(1e-160, -1e-160, 0),  Kor3dVector(0, 3e-310, 4e-310),
                                                      Kor3dVector(1e300, 1, 1e-300),    Kor3dVector(-1e308, 1e308, 0)};
  return directions;
}

// Reads the stored arrays of a parameter record, writes the record read and
// reads that again: each read must succeed, and the second writing must give
// the arrays of the first, bit for bit (a stored setting survives any number
// of loads). Answers the arrays of the first writing (empty when a read
// failed).
template <class Record>
std::pair<KorArray<int>, KorArray<double>> basics_record_reread(const KorArray<int>& ints,
                                                                const KorArray<double>& doubles) {
  std::pair<KorArray<int>, KorArray<double>> out;
  const KorArray<const KorDbItemKey*> no_keys;
  std::unique_ptr<KorGeneralAttribute> first(Record::map_attribute(ints, doubles, no_keys));
  EXPECT_TRUE(first) << "stored arrays refused";
  if (!first) return out;
  KorArray<KorDbItemKey*> keys;
  EXPECT_TRUE(first->map_attribute(out.first, out.second, keys));
  std::unique_ptr<KorGeneralAttribute> second(Record::map_attribute(out.first, out.second, no_keys));
  EXPECT_TRUE(second) << "the record's own arrays refused";
  if (!second) return {};
  KorArray<int> ints2;
  KorArray<double> doubles2;
  EXPECT_TRUE(second->map_attribute(ints2, doubles2, keys));
  EXPECT_EQ(ints2, out.first);
  EXPECT_EQ(doubles2, out.second);
  return out;
}

// True when the three values from `at` are a unit vector along `v` (to a few
// rounding errors, measured in extended precision).
inline bool basics_unit_along(const KorArray<double>& d, std::size_t at, const Kor3dVector& v) {
  const long double x = d[at], y = d[at + 1], z = d[at + 2];
  const long double vx = v.x(), vy = v.y(), vz = v.z();
  const long double vlen = std::sqrt(vx * vx + vy * vy + vz * vz);
  const long double tol = 1e-15L;
  return std::fabs(std::sqrt(x * x + y * y + z * z) - 1.0L) <= tol && std::fabs(x - vx / vlen) <= tol &&
         std::fabs(y - vy / vlen) <= tol && std::fabs(z - vz / vlen) <= tol;
}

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

// A cubic curve lying `lift` above the plane z = 0.2 x + 0.1 y, measured in
// z (every control point is lifted alike); its distance from the plane
// along the normal is lift / sqrt(1.05).
inline KorCgSplineCurve* basics_test_curve_over_tilted_plane(double lift) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
    const double s = static_cast<double>(i) / static_cast<double>(basis.n_coeff() - 1);
    const double x = 3.0 * s, y = 1.0 + std::sin(2.0 * s);
    points.append(Kor3dPoint(x, y, 0.2 * x + 0.1 * y + lift));
  }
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

// ---- the quadric patchwork of the surface-topology tests

// Tolerances (distance, tangent angle, curvature ratio, torsion angle).
inline KorDMParam::Topo basics_quadric_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-3, 0.05, 1e-3, 1e-6, 1e-3, 0.05, 1e-3, false, false, false,
                          false, 28, 24, 11, 19);
}

// The quadric of the patchwork: 0.2 (u - 1)^2 + 0.15 (v - 1)^2 + 0.1 u v.
inline constexpr KorCgTestQuadraticGraph kBasicsQuadric{0.2, 0.15, 0.1, 1.0, 1.0};

// The piece of that quadric over [u0, u0 + 1] x [v0, v0 + 1] (see
// KorCgTest_make_graph_piece for `push`), versioned under `cache` when one is
// given.
inline KorDMObject* basics_quadric_piece(double u0, double v0, double push = 0.0, KorCMCache* cache = nullptr) {
  KorCgEntity* e = KorCgTest_make_graph_piece(kBasicsQuadric, u0, v0, push);
  return new KorDMObject(e, cache);
}

// The four pieces A (lower left), B (lower right), C (upper left), D (upper
// right) of the quadric over [0, 2]^2, connected by connect_all.
struct BasicsPatchwork {
  explicit BasicsPatchwork(double push_b = 0.0)
      : a(basics_quadric_piece(0.0, 0.0)),
        b(basics_quadric_piece(1.0, 0.0, push_b)),
        c(basics_quadric_piece(0.0, 1.0)),
        d(basics_quadric_piece(1.0, 1.0)) {
    topo->set_parameter(basics_quadric_settings());
    for (KorDMObject* o : {a, b, c, d}) topo->add_object(o, false);
    topo->connect_all(2, 2, 2, 1, nullptr);
  }
  ~BasicsPatchwork() {
    for (KorDMObject* o : {a, b, c, d}) {
      topo->remove_object(o, false);
      o->delete_object(false);
    }
    topo->delete_object(false);
  }
  // The records of the inner edges.
  std::vector<const KorDMSrfCont*> shared() const {
    std::vector<const KorDMSrfCont*> records;
    for (KorScMeshEdgeIterator it(topo->surface_topo()); !it.done(); it.next()) {
      auto* attribute = dynamic_cast<KorDMSrfContAttrib*>(it.current_item()->attribute());
      if (it.current_item()->is_inner() && attribute) records.push_back(&attribute->srf_cont());
    }
    return records;
  }
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  KorDMObject *a, *b, *c, *d;
};

// The inner vertex of the patchwork: the one whose corner holds four entries.
inline KorScVertex* basics_patchwork_inner_vertex(KorDMTopo* topo) {
  for (KorScMeshVertexIterator it(topo->surface_topo()); !it.done(); it.next()) {
    auto* attribute = dynamic_cast<KorDMSrfCornerAttrib*>(it.current_item()->attribute());
    if (attribute && attribute->srf_corner().n_objects() == 4) return it.current_item();
  }
  return nullptr;
}
