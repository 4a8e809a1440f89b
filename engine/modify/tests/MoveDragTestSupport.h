// Shared fixtures of the move function's drag tests: a modifier with one
// object to modify and the move function on it, a drag prepared by hand
// (pick and strategy), and sampling of the moved curve.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorCgSplineCurve.h"
#include "KorDMControl.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMMoveKP.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMPickInfo.h"
#include "KorDiDraw.h"
#include "MoveTestSupport.h"

struct DragSettings {
  int move_mode = 0;
  KorArray<bool> locks = KorArray<bool>(3, false);
  bool fixed_step = false;
  double step_length = 0.0;
  double step_angle = 0.0;
  Kor3dDirection move_direction = Kor3dDirection::z_dir();
  KorArray<int> laws = KorArray<int>(2, 0);
  bool show_pick = false;
  bool show_label = false;
};

inline KorDMParam::Move drag_record(const DragSettings& s) {
  return KorDMParam::Move(2, 1, s.move_mode, s.locks, KorArray<bool>(2, false), s.laws, s.fixed_step, s.step_length,
                          s.step_angle, s.move_direction, Kor3dPoint(), Kor3dDirection::z_dir(), 5.0, true, false,
                          s.show_pick, s.show_label, 1);
}

// A modifier with one object to modify and the move function on it. The
// drag is prepared by hand: a pick on the object and a strategy that moves
// every key point of the object with the full displacement (or turns it by
// the full angle in move mode 6).
struct DragSession {
  explicit DragSession(KorCgEntity* entity, KorDiDraw* view = nullptr)
      : modifier(nullptr, nullptr, view, nullptr), objects(&control, 1, 1) {
    object = new KorDMObject(entity, nullptr);
    objects.add_object(object, true, false);
    objects.attach_to_modifier(&modifier, 1);
    function.attach_modifier(&modifier);
  }
  // Sets the record and the drag (view direction, measure direction, scale,
  // frame), installs pick and strategy and runs init.
  void start(const DragSettings& s, KorDMPickInfo* pick, const Kor3dVector& view = Kor3dVector(0, 0, -1),
             const Kor3dDirection& measure = Kor3dDirection::y_dir(), double scale = 1.0,
             Kor3dCoordSys* frame = nullptr) {
    function.set_general_parameter(drag_record(s));
    function.set_move_dynamic_init(Kor3dLine(pick->get_original_point(), view), KorArray<double>(2, 1.0), measure,
                                   scale, frame, 1, 1, object, 1, 0.1, KorDMFuncMove::EdgeInfos(), 3, 2);
    function.pick_ref() = pick;
    auto* move = new KorDMMoveKP(object, no_par);
    if (is_curve(object->get_working_entity()))
      function.add_modified_curve_kps_kp(object, false, KorArray<KorDMKP*>(), move, 1.0);
    else
      function.add_modified_surface_kps_kp(object, false, KorArray<KorDMKP*>(), move, 1.0);
    install(move);
  }
  void install(KorDMMove* move) {
    function.modified_infos() = new KorDMFuncMove::MoveTable;
    function.modified_infos()->enter(object, new KorRCPtr<KorDMMove>(move));
    function.set_move_dynamic_init();
    bool reinit = false, references = false;
    ASSERT_TRUE(function.init(reinit, references));
  }
  KorDMPar* no_par = nullptr;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects;
  KorDMObject* object = nullptr;
  KorDMFuncMove function;
};

inline KorCgSplineCurve* drag_curve() {
  return move_spline_curve(7, [](double t) { return Kor3dPoint(2.0 + 6.0 * t, std::sin(2.0 * t), 0.3 * t); });
}

// A key-point pick of control point 3 of a curve.
inline KorDMPickKP* drag_cp_pick(KorDMObject* object, int index = 3) {
  return new KorDMPickKP(object, KorArray<KorDMKP*>(1, new KorDMCurveKP(index)), KorArray<double>(1, 1.0));
}

inline std::vector<Kor3dPoint> drag_samples(const KorDMObject* object) {
  std::vector<Kor3dPoint> out;
  for (int k = 0; k <= 24; ++k) out.push_back(move_curve_of(object)->position(k / 24.0));
  return out;
}

// Largest distance between the curve now and the start samples moved by d.
inline double drag_gap(const KorDMObject* object, const std::vector<Kor3dPoint>& start, const Kor3dVector& d) {
  const std::vector<Kor3dPoint> now = drag_samples(object);
  double worst = 0.0;
  for (std::size_t k = 0; k < now.size(); ++k) worst = std::max(worst, now[k].distance(start[k] + d));
  return worst;
}
