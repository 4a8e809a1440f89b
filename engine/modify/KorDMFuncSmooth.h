// KorDMFuncSmooth: the smoothing function (function id 6). It fairs a
// polygon object statically over a range of points (ten passes) or around
// the point under the pick line while the user drags (one pass per step),
// refits a curve object to its own discretisation with a smoothing weight,
// and projects a polygon onto target entities. A pass moves every point of the range to where a cubic Bezier
// fitted through its neighbours passes (the largest displacement first),
// then pulls each point back so that none ends farther than the tolerance
// from where it started. The fits are KorDMApprox's least squares (the local
// cubic in closed form): its smoothing weight is
// 0 with four fit points, 1000 with fewer, and the curve smoothing value for
// curves.
#pragma once

#include <cstddef>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDMFunc.h"

class KorCgCurve;
class KorCgEntity;
class KorCgPolygon;
class KorDMObject;

class BLX_BASICS_API KorDMFuncSmooth : public KorDMFunc {
 public:
  KorDMFuncSmooth();
  ~KorDMFuncSmooth() override;
  // The function holds its working curve and the caller's pick line.
  KorDMFuncSmooth(const KorDMFuncSmooth&) = delete;
  KorDMFuncSmooth& operator=(const KorDMFuncSmooth&) = delete;

  void delete_object() override;

  // Mode 1 on a polygon: the points first ... end - 2 move (first below 1
  // counts 1, end below 1 or beyond the points counts the number of points).
  // A null object, no polygon, or a tolerance that is not a positive number:
  // reported, mode 0.
  void set_static_polygon_smoothing(KorDMObject* polygon, double tolerance, int first, int end);
  // Mode 1 on a curve with the smoothing weight of the refit.
  void set_static_curve_smoothing(KorDMObject* curve, double value);
  // Mode 2 on a polygon, no pick line yet.
  void set_express_polygon_smoothing_init(KorDMObject* polygon, double tolerance, double radius);
  // The pick line of the next drag step (kept as a copy); reported outside
  // mode 2, stored all the same.
  void set_express_polygon_smoothing_doit(const Kor3dLine& line);

  // Mode 3: the polygon is projected onto the targets at the next doit; the
  // targets move into the function (the entities are deleted after the
  // projection). No polygon or no target: reported, mode 0, the targets
  // dropped (their entities are left to the caller).
  void set_polygon_projection(KorDMObject* polygon, KorArray<KorCgEntity*> targets);

  bool init(bool& run_global_modeller, bool& references) override;
  // Smooths; true in every case.
  bool doit(bool references) override;
  bool exit() override;

  int get_mode() const { return mode_; }
  const KorDMObject* get_object() const { return object_; }
  double get_tolerance() const { return tolerance_; }
  double get_radius() const { return radius_; }
  bool has_pick_line() const { return has_line_; }
  std::size_t n_projection_targets() const { return targets_.size(); }

 private:
  void clear();
  bool express_range();
  void smooth_polygon_polynomial(KorCgPolygon& polygon, int passes);
  void polynomial_smoothing_step(KorCgPolygon& polygon);
  bool compute_new_position(const KorCgPolygon& polygon, int i, Kor3dPoint& point);
  void check_polygon_tolerance(KorCgPolygon& polygon);
  void smooth_curve();
  void project_polygon();

  int mode_ = 0;
  KorDMObject* object_ = nullptr;  // not owned
  double tolerance_ = 0.0;
  int first_ = 0;
  int end_ = 0;
  double radius_ = 0.0;
  Kor3dLine line_;
  bool has_line_ = false;
  KorArray<KorCgEntity*> targets_;  // consumed by one projection
  KorArray<Kor3dPoint> start_points_;
  KorCgCurve* working_curve_ = nullptr;  // owned; the last local fit after a run
  Kor3dPoint working_control_[4];        // control points of the current local fit
  // The current local fit: up to four points and their chord-length parameters.
  double fit_parameters_[4] = {};
  Kor3dPoint fit_points_[4];
  int n_fit_ = 0;
  double point_parameter_ = 0.0;
  double fit_value_ = 0.0;
};
