// Helpers of the curve-generation tests: a session scene (database, view,
// control, modifier with its topology settings, one object set of objects to
// modify, the function as dynamic function), access to the function's
// private construction steps, and the tests' own derivative measure of a
// curve end (arc-length derivatives from the kernel's evaluation).
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BLXbasicsTestSupport.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCgSplineCurve.h"
#include "KorDMControl.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTestDatabase.h"
#include "KorDMTopo.h"
#include "KorDiDraw.h"

class KorDMFuncCurveGenerateTestAccess {
 public:
  static KorDMFuncCurveGenerate::LocalData& data(KorDMFuncCurveGenerate& f) { return *f.local_data_; }
  static void generate_curve(KorDMFuncCurveGenerate& f, bool preview) { f.generate_curve(preview); }
  static void convert_to_curve(KorDMFuncCurveGenerate& f, KorArray<KorCgEntity*>& entities) {
    f.convert_to_curve(entities);
  }
  static void update_data(KorDMFuncCurveGenerate& f, int set_index) { f.update_data(set_index); }
  // Replaces the point sets by new ones holding `sets` (no curve built).
  static void set_point_sets(KorDMFuncCurveGenerate& f, const KorArray<KorArray<Kor3dPoint>>& sets) {
    f.prepare_for_modification(true);
    for (KorDMFuncCurveGenerate::PointInfo* info : f.point_infos()) delete info;
    f.point_infos().resize(0);
    for (const KorArray<Kor3dPoint>& points : sets) {
      auto* info = new KorDMFuncCurveGenerate::PointInfo;
      info->points = points;
      info->curve_points = points;
      f.point_infos().append(info);
    }
  }
};

// A session with one object set of objects to modify (type 1) whose modifier
// runs the function; with a cache the session versions under it.
struct CrvGenScene {
  explicit CrvGenScene(KorCMCache* cache = nullptr)
      : control(&db, nullptr, &view, cache), modifier(control.get_proj_base(), nullptr, &view, cache) {
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
    modifier.attach_dynamic_function(&function);
    modifier.get_topo(1)->set_parameter(basics_quadric_settings());
  }
  // set_parameter with the usual options (none, chain tolerance 0.1).
  bool configure(int order, int segments, int continuity, int mode, int rep_type, bool open, double smoothing = 0.0) {
    return function.set_parameter(&objects, order, segments, continuity, mode, 1, rep_type, open, false, 0, 0.0,
                                  smoothing, 0.1, false);
  }
  void append_points(const KorArray<Kor3dPoint>& points) {
    for (const Kor3dPoint& p : points) EXPECT_TRUE(function.set_point(1000, p));
  }
  const KorArray<KorDMObject*>& curves() { return function.get_new_curves(false); }
  static const KorCgControlPointCurve* curve_of(const KorDMObject* object) {
    return object ? dynamic_cast<const KorCgControlPointCurve*>(object->get_working_entity()) : nullptr;
  }

  KorDMTestDatabase db;
  KorDiDraw view;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects{&control, 1, 1};
  KorDMFuncCurveGenerate function;
};

// The reports of a recorder other than the two that every drawing makes
// while the session has no curve display attribute (kordmfunccurvegenerate
// 2470 and 2531).
inline std::vector<std::pair<std::string, int>> crvgen_reports(const KorAssertionRecorder& recorder) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& report : recorder.stems_and_lines())
    if (report.first != "kordmfunccurvegenerate" || (report.second != 2470 && report.second != 2531))
      out.push_back(report);
  return out;
}

// Success when the recorder holds no report beyond the drawing ones; the
// failure lists them.
inline ::testing::AssertionResult crvgen_quiet(const KorAssertionRecorder& recorder) {
  const auto reports = crvgen_reports(recorder);
  if (reports.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ::testing::PrintToString(reports);
}

// A spatial zig-zag: no three consecutive points collinear, chords of
// different lengths.
inline KorArray<Kor3dPoint> crvgen_zigzag(std::size_t n) {
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i);
    points.append(Kor3dPoint(x + 0.3 * std::sin(1.7 * x), (i % 2 ? 1.0 : -0.5) + 0.1 * x, 0.4 * std::cos(0.9 * x)));
  }
  return points;
}

// Arc-length derivatives of a curve at t (first to third), from the
// kernel's parameter derivatives by the chain rule.
struct CrvGenArcJet {
  Kor3dPoint position;
  Kor3dVector x1, x2, x3;
};

inline CrvGenArcJet crvgen_arc_jet(const KorCgCurve& curve, double t, KorEvalLimit limit) {
  CrvGenArcJet jet;
  Kor3dVector d1, d2, d3;
  curve.evaluate(t, limit, &jet.position, &d1, &d2, &d3);
  const double v = d1.length();
  const double v1 = (d1 % d2) / v;                                           // dv/dt
  const double v2 = ((d2 % d2) + (d1 % d3)) / v - (d1 % d2) * v1 / (v * v);  // d2v/dt2
  const double ts = 1.0 / v;
  const double tss = -v1 / (v * v * v);
  const double tsss = (-v2 / (v * v * v) + 3.0 * v1 * v1 / (v * v * v * v)) / v;
  jet.x1 = d1 * ts;
  jet.x2 = d2 * (ts * ts) + d1 * tss;
  jet.x3 = d3 * (ts * ts * ts) + d2 * (3.0 * ts * tss) + d1 * tsss;
  return jet;
}

// The levels two curve ends meet: the largest k (0..3) such that the
// positions and the arc-length derivatives up to k agree within the relative
// tolerance (-1 when even the positions differ).
inline int crvgen_joint_level(const KorCgCurve& a, const KorCgCurve& b, double tolerance) {
  const CrvGenArcJet ja = crvgen_arc_jet(a, a.end_param(), KorEvalFromLeft);
  const CrvGenArcJet jb = crvgen_arc_jet(b, b.start_param(), KorEvalFromRight);
  if (ja.position.distance(jb.position) > tolerance) return -1;
  const Kor3dVector da[3] = {ja.x1, ja.x2, ja.x3};
  const Kor3dVector db[3] = {jb.x1, jb.x2, jb.x3};
  int level = 0;
  for (int k = 0; k < 3; ++k) {
    const double scale = std::max(1.0, std::max(da[k].length(), db[k].length()));
    if ((da[k] - db[k]).length() > tolerance * scale) break;
    level = k + 1;
  }
  return level;
}
