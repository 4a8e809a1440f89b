// The smoothing function: local cubic fits over a polygon's points with a
// tolerance check, express smoothing around the picked point, and the
// smoothing refit of a curve.
#include "KorDMFuncSmooth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "BLXmath.h"
#include "KorAssert.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMApprox.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMPick.h"
#include "KorDMPickInfo.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiagOptions.h"
#include "KorHashMap.h"
#include "KorHeap.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSmoothBadStaticPolygon = 99;
constexpr int kAtSmoothBadStaticCurve = 119;
constexpr int kAtSmoothBadExpress = 139;
constexpr int kAtSmoothLineOutsideExpress = 156;
constexpr int kAtSmoothPickWithoutParameter = 247;
constexpr int kAtSmoothNothingPicked = 250;
constexpr int kAtSmoothNoPick = 253;
constexpr int kAtSmoothBadProjection = 166;
constexpr int kAtSmoothProjectionFailed = 323;
constexpr int kAtSmoothEmptyRange = 289;
constexpr int kAtSmoothCurveEvaluation = 345;
constexpr int kAtSmoothCurveRefit = 348;
constexpr int kAtSmoothNothingToDo = 351;
constexpr int kAtSmoothZeroChord = 492;
constexpr int kAtSmoothLocalFit = 504;

constexpr const char* kSmoothSource = "kordmfuncsmooth";

// A static run repeats the smoothing step and its tolerance clamp this many times; an express run
// does both once per doit.
constexpr int kSmoothStaticPasses = 10;
constexpr int kSmoothProjectionTypeAuto = 4;
// KorDMApprox smoothing weight of a local fit with fewer than four points.
constexpr double kSmoothUnderdeterminedWeight = 1000.0;

// The control points lie evenly spaced on the x axis, matching the starting values of
// working_control_. The caller owns the returned curve.
KorCgCurve* smooth_new_working_curve() {
  return new KorCgBezierCurve(
      {Kor3dPoint(0.0, 0.0, 0.0), Kor3dPoint(1.0, 0.0, 0.0), Kor3dPoint(2.0, 0.0, 0.0), Kor3dPoint(3.0, 0.0, 0.0)});
}

// The cubic Bezier with control points p at t.
Kor3dPoint smooth_bezier_point(const Kor3dPoint p[4], double t) {
  const double s = 1.0 - t;
  // The four weights sum to one: at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, at t = 0 the result is
  // p[0], and at t = 1 it is p[3].
  const double b[4] = {s * s * s, 3.0 * s * s * t, 3.0 * s * t * t, t * t * t};
  double x = 0.0, y = 0.0, z = 0.0;
  for (int j = 0; j < 4; ++j) {
    x += b[j] * p[j].x();
    y += b[j] * p[j].y();
    z += b[j] * p[j].z();
  }
  return Kor3dPoint(x, y, z);
}

// The least-squares cubic Bezier over [0, 1] through the points at the
// parameters, with `weight` times the sum of the squared second differences
// of the control points added (KorDMApprox's fit on the cubic's own basis,
// solved here in closed form: four normal equations per coordinate). False
// when the points do not determine the control points.
bool smooth_fit_cubic(const double* t, const Kor3dPoint* q, int n, double weight, Kor3dPoint out[4]) {
  // Normal equations of the fit: a sums the products of the basis values and r sums the basis
  // values times the point coordinates. Every point adds a matrix of rank one, so fewer than four
  // points cannot make a regular without the weighted term below.
  double a[4][4] = {};
  double r[4][3] = {};
  for (int k = 0; k < n; ++k) {
    const double u = t[k], s = 1.0 - u;
    const double b[4] = {s * s * s, 3.0 * s * s * u, 3.0 * s * u * u, u * u * u};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) a[i][j] += b[i] * b[j];
      r[i][0] += b[i] * q[k].x();
      r[i][1] += b[i] * q[k].y();
      r[i][2] += b[i] * q[k].z();
    }
  }
  // The term costs nothing when the control points are evenly spaced on a straight line, so it
  // fills the missing rank without pulling against such a solution. With two points at parameters
  // 0 and 1 the result is the straight segment between them.
  if (weight > 0.0) {
    // Second differences (1, -2, 1) over control points 0-2 and 1-3.
    for (int d = 0; d < 2; ++d) {
      const double c[3] = {1.0, -2.0, 1.0};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[d + i][d + j] += weight * c[i] * c[j];
    }
  }
  // The largest entry makes the singularity test below relative, so it does not depend on the size
  // of the weight. With no points and no weight the matrix stays zero and the fit is refused here.
  double scale = 0.0;
  for (auto& row : a)
    for (double v : row) scale = std::max(scale, std::fabs(v));
  if (!(scale > 0.0)) return false;
  // The normal equations by BLXmath's least-squares solver (no constraints,
  // three right-hand sides, each row's coordinates together). The solver
  // leaves the triangle of its factorisation in the matrix: a diagonal entry
  // at or below 1e-12 of the largest matrix entry counts as singular.
  double matrix[16], rhs[12], x[4][3];
  // The matrix is laid out column by column, while rhs keeps x, y and z of one row next to each
  // other. The solution comes back in the same order, so x[c] holds the coordinates of control
  // point c.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) matrix[i + 4 * j] = a[i][j];
    for (int k = 0; k < 3; ++k) rhs[k + 3 * i] = r[i][k];
  }
  const int n_rhs = 3, n_unknowns = 4, n_constraints = 0, n_rows = 4;
  double no_constraints = 0.0;
  int status = 0;
  lglse_(&n_rhs, &n_unknowns, &n_constraints, &n_rows, &no_constraints, &no_constraints, matrix, rhs, &x[0][0],
         &status);
  if (status != 0) return false;
  // The negated comparison also refuses a NaN on the diagonal.
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(matrix[i + 4 * i]) > 1e-12 * scale)) return false;
  // The output is written point by point, so a failure here can leave it partly filled.
  // compute_new_position therefore passes a local array and copies it to working_control_ on
  // success.
  for (int c = 0; c < 4; ++c) {
    if (!std::isfinite(x[c][0]) || !std::isfinite(x[c][1]) || !std::isfinite(x[c][2])) return false;
    out[c] = Kor3dPoint(x[c][0], x[c][1], x[c][2]);
  }
  return true;
}

}  // namespace

KorDMFuncSmooth::KorDMFuncSmooth() : working_curve_(smooth_new_working_curve()) {
  for (int j = 0; j < 4; ++j) working_control_[j] = Kor3dPoint(j, 0.0, 0.0);
}

KorDMFuncSmooth::~KorDMFuncSmooth() {
  clear();
}

void KorDMFuncSmooth::delete_object() {
  KorDMFunc::delete_object();
  clear();
}

// Setting the pointer to null makes a repeated call harmless, as happens when delete_object is
// followed by the destructor. Afterwards compute_new_position sees no working curve and declines
// to move points.
void KorDMFuncSmooth::clear() {
  delete working_curve_;
  working_curve_ = nullptr;
}

// The range is stored as given and clipped in smooth_polygon_polynomial, where the number of
// points is known. The points that move are first to end - 2. Refused input sets mode 0, which
// makes init fail and doit do nothing; the negated comparison refuses a NaN tolerance too.
void KorDMFuncSmooth::set_static_polygon_smoothing(KorDMObject* polygon, double tolerance, int first, int end) {
  if (!polygon || !polygon->is_polygon() || !(tolerance > 0.0) || !std::isfinite(tolerance)) {
    qrt_soft_assertion(kSmoothSource, kAtSmoothBadStaticPolygon);
    mode_ = 0;
    return;
  }
  tolerance_ = tolerance;
  mode_ = 1;
  object_ = polygon;
  first_ = first;
  end_ = end;
}

// The value shares tolerance_ with the polygon modes, but smooth_curve passes it to the refit
// instead of using it as a clamp distance.
void KorDMFuncSmooth::set_static_curve_smoothing(KorDMObject* curve, double value) {
  if (!curve || !curve->is_curve() || !(value > 0.0) || !std::isfinite(value)) {
    qrt_soft_assertion(kSmoothSource, kAtSmoothBadStaticCurve);
    mode_ = 0;
    return;
  }
  tolerance_ = value;
  mode_ = 1;
  object_ = curve;
}

// Call this before set_express_polygon_smoothing_doit. It drops any earlier line, so express_range
// finds nothing to move until a new one is set. The point range is left alone because
// express_range derives it from the line.
void KorDMFuncSmooth::set_express_polygon_smoothing_init(KorDMObject* polygon, double tolerance, double radius) {
  if (!polygon || !polygon->is_polygon() || !(tolerance > 0.0) || !std::isfinite(tolerance) || !(radius > 0.0) ||
      !std::isfinite(radius)) {
    qrt_soft_assertion(kSmoothSource, kAtSmoothBadExpress);
    mode_ = 0;
    return;
  }
  tolerance_ = tolerance;
  radius_ = radius;
  mode_ = 2;
  object_ = polygon;
  has_line_ = false;
}

void KorDMFuncSmooth::set_express_polygon_smoothing_doit(const Kor3dLine& line) {
  if (mode_ != 2) qrt_soft_assertion(kSmoothSource, kAtSmoothLineOutsideExpress);
  line_ = line;
  has_line_ = true;
}

// Earlier targets are dropped before the checks, so a refused call cannot leave old ones behind
// for a later projection.
void KorDMFuncSmooth::set_polygon_projection(KorDMObject* polygon, KorArray<KorCgEntity*> targets) {
  targets_.clear();
  if (!polygon || !polygon->is_polygon() || targets.empty()) {
    qrt_soft_assertion(kSmoothSource, kAtSmoothBadProjection);
    mode_ = 0;
    return;
  }
  mode_ = 3;
  object_ = polygon;
  targets_ = std::move(targets);
}

// Without an object neither output is written; past that test both are set even when init then
// fails. references becomes true when a mode is set and the modifier classes the object as type 2.
bool KorDMFuncSmooth::init(bool& run_global_modeller, bool& references) {
  if (!object_) return false;
  run_global_modeller = false;
  const KorDMModify* modifier = get_modifier();
  references = mode_ >= 1 && modifier && object_->get_object_type(const_cast<KorDMModify*>(modifier)) == 2;
  if (!modifier) return false;
  if (mode_ < 1 || mode_ > 3) return false;
  if (!object_->prepare_for_geometry_modification()) return false;
  object_->is_modified(0, false);
  return true;
}

// Ends the mode but keeps the object, tolerance and range. One of the setters has to select a mode
// again before the next init can succeed.
bool KorDMFuncSmooth::exit() {
  mode_ = 0;
  return true;
}

// The result is true on every path, so problems inside a step show up as soft assertions and not
// in the return value.
bool KorDMFuncSmooth::doit(bool) {
  if (mode_ == 0 || !object_) return true;
  if (object_->is_polygon()) {
    auto* polygon = dynamic_cast<KorCgPolygon*>(object_->get_working_entity());
    // Projection comes before the null test on the polygon because it works on object_ and does
    // not use the cast entity.
    if (mode_ == 3) {
      project_polygon();
      return true;
    }
    if (!polygon) {
      qrt_soft_assertion(kSmoothSource, kAtSmoothNothingToDo);
      return true;
    }
    int passes = kSmoothStaticPasses;
    if (mode_ == 2) {
      if (!express_range()) return true;
      passes = 1;
    }
    smooth_polygon_polynomial(*polygon, passes);
    return true;
  }
  if (object_->is_curve() && mode_ == 1) {
    smooth_curve();
    return true;
  }
  qrt_soft_assertion(kSmoothSource, kAtSmoothNothingToDo);
  return true;
}

// The run of points around the picked one within the radius of the pick line
// (first ... end - 2); false when nothing is to move.
bool KorDMFuncSmooth::express_range() {
  const KorDMModify* modifier = get_modifier();
  KorDMPick* pick =
      modifier ? modifier->get_pick(object_->get_object_type(const_cast<KorDMModify*>(modifier))) : nullptr;
  if (!pick) {
    qrt_soft_assertion(kSmoothSource, kAtSmoothNoPick);
    return false;
  }
  // A missing line is no error: the express mode may have been set up before any line was given,
  // so this returns without a report.
  if (!has_line_) return false;
  KorScHashMap<KorDMObject*, int> filter;
  filter.insert(object_, 1);
  KorDMPickKP* picked = pick->pick_control_point(line_, 0, nullptr, &filter, false, nullptr);
  if (!picked) {
    qrt_soft_assertion(kSmoothSource, kAtSmoothNothingPicked);
    return false;
  }
  // The parameter is read before the hit is deleted and outlives it. From here on this function
  // must delete it, on the failing path as well.
  KorDMPar* parameter = picked->parameter();
  delete picked;
  const auto* par = dynamic_cast<const KorDMPolygonPar*>(parameter);
  if (!par) {
    delete parameter;
    qrt_soft_assertion(kSmoothSource, kAtSmoothPickWithoutParameter);
    return false;
  }
  // The polygon point nearest to the picked place.
  const int index = static_cast<int>(std::lround(par->get_param()));
  // par points to the same object, so the index has to be read before this delete.
  delete parameter;
  // The cast is not tested here because doit calls this function after finding the same cast
  // non-null.
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(object_->get_working_entity());
  const int n = static_cast<int>(polygon->n_points());
  if (index < 0 || index >= n) return false;
  const KorArray<Kor3dPoint>& points = polygon->points();
  // The radius is measured from the pick line, not from the picked point, so even the picked point
  // can be out of reach and then nothing moves.
  if (!(line_.distance(points[index]) <= radius_)) return false;
  // The run grows both ways and stops at the first point outside the radius, so a later stretch
  // that comes back near the line is left out. With index 4 and points 3 to 6 in reach, first_
  // becomes 3 and end_ becomes 6, then 8 once 2 is added, which makes end_ - 2 the last point to
  // move.
  first_ = index;
  end_ = index;
  while (first_ > 0 && line_.distance(points[first_ - 1]) <= radius_) --first_;
  while (end_ + 1 < n && line_.distance(points[end_ + 1]) <= radius_) ++end_;
  end_ += 2;
  return true;
}

void KorDMFuncSmooth::smooth_polygon_polynomial(KorCgPolygon& polygon, int passes) {
  // The clamp measures from these positions, taken before the first pass, so the passes of one run
  // together cannot carry a point beyond the tolerance.
  start_points_ = polygon.points();
  const int n = static_cast<int>(polygon.n_points());
  // Both polygon ends stay fixed. For ten points, a first_ of 0 and an end_ of 0 become 1 and 10,
  // so points 1 to 8 move. Fewer than three points leave an empty range, which is reported.
  if (first_ < 1) first_ = 1;
  if (end_ < 1 || end_ > n) end_ = n;
  if (end_ - 2 < first_) {
    qrt_soft_assertion(kSmoothSource, kAtSmoothEmptyRange);
    return;
  }
  // Clamping after each pass makes the next pass fit to points that already keep the tolerance.
  for (int pass = 0; pass < passes; ++pass) {
    polynomial_smoothing_step(polygon);
    check_polygon_tolerance(polygon);
  }
  // The working curve shows the last local fit.
  if (auto* cubic = dynamic_cast<KorCgBezierCurve*>(working_curve_))
    cubic->set_points(
        KorArray<Kor3dPoint>{working_control_[0], working_control_[1], working_control_[2], working_control_[3]});
  object_->reset_object();
}

// Works in two rounds: the first measures how far each point would move while the polygon is still
// unchanged, and the second moves the points in the order the queue gives by that distance.
void KorDMFuncSmooth::polynomial_smoothing_step(KorCgPolygon& polygon) {
  KorPriQueue<int, double> queue(true);
  Kor3dPoint moved;
  for (int i = first_; i <= end_ - 2; ++i) {
    if (compute_new_position(polygon, i, moved)) queue.insert(i, moved.distance(polygon.points()[i]));
  }
  // The position is computed again because neighbours moved earlier in this loop change the fit.
  for (int i : queue.ordered_items()) {
    if (compute_new_position(polygon, i, moved)) polygon.set_point(static_cast<std::size_t>(i), moved);
  }
}

// Fits a cubic to up to two neighbours on either side, leaving out point i itself, and takes the
// place on it midway between the nearest two. On a false return for a valid index, point holds the
// current position.
bool KorDMFuncSmooth::compute_new_position(const KorCgPolygon& polygon, int i, Kor3dPoint& point) {
  const int n = static_cast<int>(polygon.n_points());
  if (i < 0 || i >= n) return false;
  const Kor3dPoint* points = polygon.points().data();  // i - 2 ... i + 2 checked below
  point = points[i];
  if (i < 1 || i + 1 >= n || !working_curve_) return false;
  // Next to an end one outer neighbour is missing: for i = 1 in a polygon of ten points the fit
  // uses points 0, 2 and 3.
  n_fit_ = 0;
  if (i >= 2) fit_points_[n_fit_++] = points[i - 2];
  fit_points_[n_fit_++] = points[i - 1];
  fit_points_[n_fit_++] = points[i + 1];
  if (i + 2 < n) fit_points_[n_fit_++] = points[i + 2];
  double chord = 0.0;
  fit_parameters_[0] = 0.0;
  const int before = i >= 2 ? 1 : 0;  // index of point i - 1 among the fit points
  for (int k = 1; k < n_fit_; ++k) {
    chord += fit_points_[k].distance(fit_points_[k - 1]);
    fit_parameters_[k] = chord;
  }
  // Parameters follow the chord lengths between the fit points. For neighbours at 0, 1, 3 and 4 on
  // a line, the point gets 2; after division by the chord of 4 the parameters are 0, 0.25, 0.75
  // and 1, and the point's is 0.5.
  point_parameter_ = 0.5 * (fit_parameters_[before] + fit_parameters_[before + 1]);
  // Coinciding neighbours give no length to divide by, so the point keeps its place.
  if (!(chord > 0.0)) {
    qrt_soft_assertion(kSmoothSource, kAtSmoothZeroChord);
    return false;
  }
  for (int k = 0; k < n_fit_; ++k) fit_parameters_[k] /= chord;
  point_parameter_ /= chord;
  // Four points at distinct parameters determine the cubic exactly and need no added term; with
  // two or three the weight supplies what is missing.
  fit_value_ = n_fit_ == 4 ? 0.0 : kSmoothUnderdeterminedWeight;
  Kor3dPoint control[4];
  if (smooth_fit_cubic(fit_parameters_, fit_points_, n_fit_, fit_value_, control)) {
    for (int j = 0; j < 4; ++j) working_control_[j] = control[j];
  } else {
    qrt_soft_assertion(kSmoothSource, kAtSmoothLocalFit);
  }
  point = smooth_bezier_point(working_control_, point_parameter_);
  return true;
}

void KorDMFuncSmooth::check_polygon_tolerance(KorCgPolygon& polygon) {
  for (int i = first_; i <= end_ - 2; ++i) {
    const Kor3dPoint current = polygon.points()[i];
    const Kor3dPoint& start = start_points_[i];
    const double d = current.distance(start);
    // A point too far out is pulled back along its displacement. With tolerance 0.1 and a move of
    // 0.5, f is 0.2 and the point ends 0.1 from its start.
    if (d >= tolerance_ && d != 0.0) {
      const double f = tolerance_ / d;
      polygon.set_point(static_cast<std::size_t>(i), start + (current - start) * f);
    }
  }
}

// Samples the curve at its discretization parameters and hands the samples to the refit of that
// same curve. Sampling must be finished before the refit starts, so that the points describe the
// curve as it was.
void KorDMFuncSmooth::smooth_curve() {
  auto* curve = dynamic_cast<KorCgCurve*>(object_->get_working_entity());
  const KorDMDiscretization* discretization = object_->get_discretization(1);
  if (!curve || !discretization) {
    qrt_soft_assertion(kSmoothSource, kAtSmoothCurveRefit);
    return;
  }
  KorArray<double> parameters;
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < discretization->n_points(); ++i) {
    const double t = discretization->param(i);
    Kor3dPoint p;
    curve->evaluate(t, KorEvalFromRight, &p);
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z())) {
      qrt_soft_assertion(kSmoothSource, kAtSmoothCurveEvaluation);
      // Skipping before both appends keeps parameters and points paired by index.
      continue;
    }
    parameters.append(t);
    points.append(p);
  }
  KorDMApprox refit;
  const double value = tolerance_;
  if (!refit.curve(curve, parameters, points, &value, nullptr, 0, 0))
    qrt_soft_assertion(kSmoothSource, kAtSmoothCurveRefit);
  object_->reset_object();
}

void KorDMFuncSmooth::project_polygon() {
  KorDMProjBase base(nullptr);
  KorArray<KorDMObject*> wrappers;
  for (KorCgEntity* target : targets_) {
    KorCgEntity* entity = target;
    auto* wrapper = new KorDMObject(entity, nullptr);
    wrappers.append(wrapper);
    base.add_proj_object(wrapper, false);
  }
  // The targets serve one projection; another needs a new call of set_polygon_projection.
  targets_.clear();
  // The projection type follows the targets (curves, surfaces or meshes).
  base.set_parameter(KorDMParam::Proj(kSmoothProjectionTypeAuto, false, false, 0.0, 0.0, false, false, false, 0, 0, 0,
                                      5, Kor3dDirection::z_dir()));
  const KorDMProjDiagOptions options;
  if (!base.project_object(object_, options, nullptr)) qrt_soft_assertion(kSmoothSource, kAtSmoothProjectionFailed);
  object_->reset_object();
  // The wrappers have to live until the projection is done. Each is taken out of base before it is
  // deleted, so base does not keep a pointer to a deleted object.
  for (KorDMObject* wrapper : wrappers) {
    base.remove_proj_object(wrapper, false);
    wrapper->delete_object(false);
  }
}
