// Curve jets, the default curve evaluation, and the analytic curves: line,
// ellipse and polygon.
#include "KorCgCurve.h"
#include "KorAssert.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"

#include <algorithm>
#include <cmath>

// Derives geometry from one primitive, evaluate, which fills the outputs whose pointers are not
// null. KorCgCurveDefaultEval builds positions, derivatives, directions, jets and a parameter
// tolerance on that call, and KorCgCurve adds a sampled box and a split made from clone and
// trim_extend. Line, ellipse and polygon store their own data and are edited in place; after
// reverse, the point at t is the old one at start + end - t. Between two vectors, * is the cross
// product and % the dot product.
KOR_DEFINE_TYPE(KorCgEntity);
KOR_DEFINE_TYPE(KorCgCurve);
KOR_DEFINE_TYPE(KorCgLine);
KOR_DEFINE_TYPE(KorCgEllipse);
KOR_DEFINE_TYPE(KorCgPolygon);

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPolygonPointOutside = 1;

KorResult fail(const char* why) {
  return KorResult::failure(KorString(why));
}
bool finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
bool finite(const Kor3dPoint& p) {
  return finite(p.vector());
}
}  // namespace

// ---------------------------------------------------------------------------
// Jets

Kor3dVector KorCgCurveJet::derivative(int order) const {
  // Order 0 is the position read as a vector. d_ begins with the first derivative, so order 2
  // reads d_[1].
  if (order <= 0) return position_.vector();
  if (order > 3) return Kor3dVector();
  return d_[order - 1];
}

void KorCgCurveJet::set_derivative(int order, const Kor3dVector& d) {
  if (order >= 1 && order <= 3) d_[order - 1] = d;
}

// On a zero or NaN first derivative the caller's tangent stays untouched, so test the result
// before using it.
bool KorCgCurveJet::unit_tangent(Kor3dVector& tangent) const {
  const double l = d_[0].length();
  if (!(l > 0.0)) return false;
  tangent = d_[0] / l;
  return true;
}

// Computes (d1 x d2) x d1 / |d1|^4, which does not depend on the speed of the parametrization and
// points towards the centre of curvature. On a circle of radius 2, d1 = (0, 2, 0) and d2 = (-2, 0,
// 0) give (-8, 0, 0) / 16 = (-0.5, 0, 0), of length 1/2.
Kor3dVector KorCgCurveJet::curvature_vector() const {
  const double l2 = d_[0].sq_length();
  if (!(l2 > 0.0)) return Kor3dVector();
  return ((d_[0] * d_[1]) * d_[0]) / (l2 * l2);
}

double KorCgCurveJet::curvature() const {
  return curvature_vector().length();
}

// Zero where d1 and d2 are parallel, since no osculating plane exists there. For the helix (cos t,
// sin t, t) at 0, b = (0, -1, 1) and d3 = (0, -1, 0) give 1 / 2.
double KorCgCurveJet::torsion() const {
  const Kor3dVector b = d_[0] * d_[1];
  const double b2 = b.sq_length();
  if (!(b2 > 0.0)) return 0.0;
  return (b % d_[2]) / b2;
}

bool KorCgSurfaceJet::unit_normal(Kor3dVector& normal) const {
  const Kor3dVector n = d_[0] * d_[1];
  const double l = n.length();
  if (!(l > 0.0)) return false;
  normal = n / l;
  return true;
}

// ---------------------------------------------------------------------------
// Default evaluation

Kor3dPoint KorCgCurveDefaultEval::position(double t) const {
  Kor3dPoint p;
  evaluate(t, KorEvalFromRight, &p);
  return p;
}

Kor3dPoint KorCgCurveDefaultEval::start_position() const {
  Kor3dPoint p;
  evaluate(start_param(), KorEvalFromRight, &p);
  return p;
}

Kor3dPoint KorCgCurveDefaultEval::end_position() const {
  Kor3dPoint p;
  // The limit from the left keeps the evaluation on the last piece of the range.
  evaluate(end_param(), KorEvalFromLeft, &p);
  return p;
}

Kor3dVector KorCgCurveDefaultEval::derivative(double t, int order, KorEvalLimit limit) const {
  Kor3dPoint p;
  Kor3dVector d[3];
  if (order <= 0) return position(t).vector();
  if (order > 3) return Kor3dVector();
  evaluate(t, limit, &p, &d[0], order >= 2 ? &d[1] : nullptr, order >= 3 ? &d[2] : nullptr);
  return d[order - 1];
}

Kor3dVector KorCgCurveDefaultEval::direction(double t, KorEvalLimit limit) const {
  const Kor3dVector d = derivative(t, 1, limit);
  const double l = d.length();
  if (l > 0.0) return d / l;
  // a vanishing first derivative: the direction of the first non-zero one
  for (int k = 2; k <= 3; ++k) {
    const Kor3dVector e = derivative(t, k, limit);
    const double le = e.length();
    // At t - h the first derivative is about -h times the second, so a left limit runs against an
    // even-order derivative; for the third, h is squared and the sign stays. Example: (t*t, 0, 0)
    // at t = 0 has the second derivative (2, 0, 0), giving (-1, 0, 0) from the left and (1, 0, 0)
    // from the right.
    if (le > 0.0) return (limit == KorEvalFromLeft && (k % 2 == 0)) ? -e / le : e / le;
  }
  return Kor3dVector();
}

void KorCgCurveDefaultEval::evaluate_jet(double t, KorEvalLimit limit, KorCgCurveJet& jet, int order) const {
  Kor3dPoint p;
  Kor3dVector d1, d2, d3;
  const int o = std::max(0, std::min(order, 3));
  evaluate(t, limit, &p, o >= 1 ? &d1 : nullptr, o >= 2 ? &d2 : nullptr, o >= 3 ? &d3 : nullptr);
  jet = KorCgCurveJet(p, d1, d2, d3, o);
}

bool KorCgCurveDefaultEval::closed() const {
  return start_position().geom_equal(end_position());
}

// Reports the two range ends as the breaks. A curve with inner breaks must override this together
// with discont, because callers use the count to index the other.
size_t KorCgCurveDefaultEval::n_discont(int) const {
  return 2;
}

double KorCgCurveDefaultEval::discont(size_t k, int) const {
  return k == 0 ? start_param() : end_param();
}

// Turns the point tolerance into parameter units: a step dt moves the point by about speed * dt.
// With a top sampled speed of 10, a point tolerance of 0.001 becomes 0.0001. The general parameter
// tolerance is the lower bound, and also the answer when no sampled speed is above zero.
double KorCgCurveDefaultEval::same_par_tol() const {
  const double a = start_param(), b = end_param();
  double speed = 0.0;
  for (int i = 0; i <= 8; ++i) speed = std::max(speed, derivative(a + (b - a) * i / 8.0, 1).length());
  if (!(speed > 0.0)) return Kor3dResObj::same_par_tol();
  return std::max(Kor3dResObj::same_par_tol(), Kor3dResObj::same_point_tol() / speed);
}

Kor3dBBox KorCgCurve::bbox() const {
  Kor3dBBox box;
  const double a = start_param(), b = end_param();
  for (int i = 0; i <= 64; ++i) box.add(position(a + (b - a) * i / 64.0));
  return box;
}

// The clone is trimmed first because it can be discarded on failure while this curve is still
// whole. On success the caller owns second; on failure second is null.
KorResult KorCgCurve::split_right(double t, KorCgCurve*& second) {
  second = nullptr;
  const double a = start_param(), b = end_param();
  // The negated form refuses NaN as well as the two ends, which would leave one half empty.
  if (!(t > a && t < b)) return fail("KorCgCurve::split_right: parameter not inside the range");
  KorCgCurve* right = clone();
  KorResult r = right->trim_extend(KorInterval(t, b));
  if (r.failed()) {
    delete right;
    return r;
  }
  r = trim_extend(KorInterval(a, t));
  if (r.failed()) {
    delete right;
    return r;
  }
  second = right;
  return KorResult();
}

// ---------------------------------------------------------------------------
// Line

KorCgLine::KorCgLine(const Kor3dPoint& root, const Kor3dVector& direction, const KorInterval& range)
    : root_(root), dir_(direction), range_(range) {}

// The direction may have any length above zero. It is the speed of the line, so normalizing it
// would move the points that belong to given parameters.
bool KorCgLine::is_valid() const {
  return finite(root_) && finite(dir_) && dir_.length() > 0.0 && !range_.is_empty() && std::isfinite(range_.start()) &&
         std::isfinite(range_.end());
}

Kor3dBBox KorCgLine::bbox() const {
  return Kor3dBBox(position(range_.start()), position(range_.end()));
}

// Both moved values are checked before either is stored, so a failure leaves the line as it was.
KorResult KorCgLine::transform(const Kor3dTransform& t) {
  const Kor3dPoint root = t.apply(root_);
  const Kor3dVector dir = t.apply(dir_);
  if (!finite(root) || !finite(dir)) return fail("KorCgLine::transform: a moved value is not a finite number");
  root_ = root;
  dir_ = dir;
  return KorResult();
}

void KorCgLine::evaluate(double t, KorEvalLimit, Kor3dPoint* p, Kor3dVector* d1, Kor3dVector* d2,
                         Kor3dVector* d3) const {
  if (p) *p = root_ + dir_ * t;
  if (d1) *d1 = dir_;
  if (d2) *d2 = Kor3dVector();
  if (d3) *d3 = Kor3dVector();
}

KorResult KorCgLine::reverse() {
  // P'(t) = P(a + b - t) = (root + (a + b) dir) - t dir
  const double s = range_.start() + range_.end();
  // The root must move first, as it needs the old direction. With the range 2 to 5, s is 7, and
  // the new point at 2 is root + 7 dir - 2 dir, the old point at 5.
  root_ = root_ + dir_ * s;
  dir_ = -dir_;
  return KorResult();
}

KorResult KorCgLine::trim_extend(const KorInterval& range) {
  if (range.is_empty() || !(range.end() > range.start()) || !std::isfinite(range.start()) ||
      !std::isfinite(range.end()))
    return fail("KorCgLine::trim_extend: empty or infinite range");
  range_ = range;
  return KorResult();
}

// ---------------------------------------------------------------------------
// Ellipse

KorCgEllipse::KorCgEllipse(double start, double end, const Kor3dPoint& center, const Kor3dVector& axis1,
                           const Kor3dVector& axis2)
    : start_(start), end_(end), center_(center), a1_(axis1), a2_(axis2) {}

Kor3dVector KorCgEllipse::plane_normal() const {
  const Kor3dVector n = a1_ * a2_;
  const double l = n.length();
  return l > 0.0 ? n / l : Kor3dVector();
}

// The axes need not be perpendicular or equally long. They must not be parallel, which is what the
// non-zero cross product ensures.
bool KorCgEllipse::is_valid() const {
  return finite(center_) && finite(a1_) && finite(a2_) && std::isfinite(start_) && std::isfinite(end_) &&
         end_ > start_ && (a1_ * a2_).length() > 0.0;
}

void KorCgEllipse::evaluate(double t, KorEvalLimit, Kor3dPoint* p, Kor3dVector* d1, Kor3dVector* d2,
                            Kor3dVector* d3) const {
  // t is an angle in radians: axis 1 is reached at 0 and axis 2 at pi / 2. The third derivative is
  // the first with its sign changed.
  const double c = std::cos(t), n = std::sin(t);
  if (p) *p = center_ + a1_ * c + a2_ * n;
  if (d1) *d1 = a1_ * (-n) + a2_ * c;
  if (d2) *d2 = a1_ * (-c) + a2_ * (-n);
  if (d3) *d3 = a1_ * n + a2_ * (-c);
}

Kor3dBBox KorCgEllipse::bbox() const {
  Kor3dBBox box;
  box.add(start_position());
  box.add(end_position());
  // extremes per coordinate: derivative of a1_k cos s + a2_k sin s vanishes at atan2(a2_k, a1_k) + k pi
  for (int k = 0; k < 3; ++k) {
    const double s0 = std::atan2(a2_[k], a1_[k]);
    for (int m = -4; m <= 4; ++m) {
      const double t = s0 + m * 3.14159265358979323846;
      // The range ends are already in the box, so extremes strictly inside are what is left to
      // add. With axes (2, 0, 0) and (0, 1, 0) over 0 to pi, the y coordinate gives s0 = pi / 2
      // and adds the top of the arc, y = 1.
      if (t > start_ && t < end_) box.add(position(t));
    }
  }
  return box;
}

KorResult KorCgEllipse::transform(const Kor3dTransform& t) {
  const Kor3dPoint center = t.apply(center_);
  const Kor3dVector a1 = t.apply(a1_), a2 = t.apply(a2_);
  if (!finite(center) || !finite(a1) || !finite(a2))
    return fail("KorCgEllipse::transform: a moved value is not a finite number");
  center_ = center;
  a1_ = a1;
  a2_ = a2;
  return KorResult();
}

KorResult KorCgEllipse::reverse() {
  // P'(t) = P(a + b - t); with cos(ab - t) = cos ab cos t + sin ab sin t and
  // sin(ab - t) = sin ab cos t - cos ab sin t:
  // P'(t) = c + cos t (a1 cos ab + a2 sin ab) + sin t (a1 sin ab - a2 cos ab)
  const double ab = start_ + end_;
  // Both new axes are formed from the old ones before either is stored. For the range 0 to pi / 2
  // the axes simply change places, so the new start is the old end.
  const Kor3dVector b1 = a1_ * std::cos(ab) + a2_ * std::sin(ab);
  const Kor3dVector b2 = a1_ * std::sin(ab) - a2_ * std::cos(ab);
  a1_ = b1;
  a2_ = b2;
  return KorResult();
}

// Replaces the axes by perpendicular ones and shifts the range by the same angle, so the arc and
// its ends stay put while the parameter of a given point changes.
KorResult KorCgEllipse::normalize() {
  if (!is_valid()) return fail("KorCgEllipse::normalize: degenerate ellipse");
  // principal axes: P(s) = c + a1 cos s + a2 sin s; choose phi with
  // (a1 cos phi + a2 sin phi) . (-a1 sin phi + a2 cos phi) = 0
  const double A = a1_ % a1_, B = a2_ % a2_, C = a1_ % a2_;
  // With axes (1, 0, 0) and (0, 2, 0), A = 1, B = 4 and C = 0, so phi = pi / 2 and the new axes
  // are (0, 2, 0) and (-1, 0, 0). A start of 0 becomes -pi / 2, which still gives the old start
  // point.
  const double phi = 0.5 * std::atan2(2.0 * C, A - B);
  Kor3dVector b1 = a1_ * std::cos(phi) + a2_ * std::sin(phi);
  Kor3dVector b2 = a1_ * (-std::sin(phi)) + a2_ * std::cos(phi);
  double shift = phi;
  // This choice of phi already puts the longer axis first, so the swap matters for nearly equal
  // lengths, where rounding can reverse them. Negating one axis keeps the plane normal.
  if (b2.length() > b1.length()) {
    // rotate by a quarter turn so that axis_1 is the longer one
    const Kor3dVector t1 = b2, t2 = -b1;
    b1 = t1;
    b2 = t2;
    shift += 0.5 * 3.14159265358979323846;
  }
  a1_ = b1;
  a2_ = b2;
  start_ -= shift;
  end_ -= shift;
  return KorResult();
}

KorResult KorCgEllipse::trim_extend(const KorInterval& range) {
  if (range.is_empty() || !(range.end() > range.start()) || !std::isfinite(range.start()) ||
      !std::isfinite(range.end()))
    return fail("KorCgEllipse::trim_extend: empty or infinite range");
  start_ = range.start();
  end_ = range.end();
  return KorResult();
}

// ---------------------------------------------------------------------------
// Polygon

KorCgPolygon::KorCgPolygon(const KorArray<Kor3dPoint>& points) : pts_(points) {}

Kor3dPoint KorCgPolygon::get_point(size_t i) const {
  if (i >= pts_.size()) {
    qrt_soft_assertion("korcgpolygon", kAtPolygonPointOutside);
    return Kor3dPoint();
  }
  return pts_[i];
}

KorResult KorCgPolygon::set_point(size_t i, const Kor3dPoint& p) {
  if (i >= pts_.size()) return fail("KorCgPolygon::set_point: index beyond the points");
  if (!finite(p)) return fail("KorCgPolygon::set_point: point is not finite");
  pts_[i] = p;
  return KorResult();
}

KorResult KorCgPolygon::set_points(const KorArray<Kor3dPoint>& points) {
  for (const Kor3dPoint& p : points)
    if (!finite(p)) return fail("KorCgPolygon::set_points: point is not finite");
  pts_ = points;
  return KorResult();
}

KorResult KorCgPolygon::add_point(const Kor3dPoint& p, const double*, size_t index) {
  if (!finite(p)) return fail("KorCgPolygon::add_point: point is not finite");
  // An index of -1 cast to size_t asks for an append, and so does an index equal to the size.
  // Smaller indices insert in front of that point.
  if (index == static_cast<size_t>(-1) || index >= pts_.size()) {
    if (index != static_cast<size_t>(-1) && index > pts_.size())
      return fail("KorCgPolygon::add_point: index beyond the points");
    pts_.append(p);
    return KorResult();
  }
  pts_.insert(index, p);
  return KorResult();
}

KorResult KorCgPolygon::remove_point(size_t i) {
  if (i >= pts_.size()) return fail("KorCgPolygon::remove_point: index beyond the points");
  pts_.remove(i);
  return KorResult();
}

KorResult KorCgPolygon::remove_points(const KorArray<int>& indices) {
  std::vector<int> idx(indices.begin(), indices.end());
  std::sort(idx.begin(), idx.end());
  // Duplicates have to go, or the second removal would hit the neighbour that moved into the gap.
  // The indices are then checked before the first removal, so a bad one changes nothing.
  idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
  for (int i : idx)
    if (i < 0 || static_cast<size_t>(i) >= pts_.size())
      return fail("KorCgPolygon::remove_points: index beyond the points");
  // Going from the highest index down keeps the remaining, lower indices valid.
  for (auto it = idx.rbegin(); it != idx.rend(); ++it) pts_.remove(static_cast<size_t>(*it));
  return KorResult();
}

Kor3dBBox KorCgPolygon::bbox() const {
  Kor3dBBox box;
  for (const Kor3dPoint& p : pts_) box.add(p);
  return box;
}

// All or nothing, as for the other curves.
KorResult KorCgPolygon::transform(const Kor3dTransform& t) {
  KorArray<Kor3dPoint> moved = pts_;
  for (Kor3dPoint& p : moved) {
    p = t.apply(p);
    if (!finite(p)) return fail("KorCgPolygon::transform: a moved point is not a finite number");
  }
  pts_ = moved;
  return KorResult();
}

// Vertex i lies at parameter i, and the first derivative is constant along a segment. Beyond
// either end, the first or last segment is continued in a straight line.
void KorCgPolygon::evaluate(double t, KorEvalLimit limit, Kor3dPoint* p, Kor3dVector* d1, Kor3dVector* d2,
                            Kor3dVector* d3) const {
  const size_t n = pts_.size();
  if (d2) *d2 = Kor3dVector();
  if (d3) *d3 = Kor3dVector();
  if (n == 0) {
    if (p) *p = Kor3dPoint();
    if (d1) *d1 = Kor3dVector();
    return;
  }
  if (n == 1) {
    if (p) *p = pts_[0];
    if (d1) *d1 = Kor3dVector();
    return;
  }
  long seg;
  // NaN also takes this branch, which keeps it away from the cast to an integer.
  if (!(t >= 0.0)) {
    seg = 0;
  } else {
    const double f = std::floor(t);
    seg = static_cast<long>(std::min(f, static_cast<double>(n - 2)));
    // At an inner vertex the left limit belongs to the segment that ends there: with four points,
    // t = 2 uses segment 1 from the left and segment 2 from the right.
    if (limit == KorEvalFromLeft && t == f && seg > 0 && t <= static_cast<double>(n - 1)) seg -= 1;
    // At the end parameter the step above may have gone back one segment too far. With four points
    // and t = 3, the cap gives 2, the left limit makes it 1, and this restores 2.
    if (t == static_cast<double>(n - 1)) seg = static_cast<long>(n) - 2;
  }
  const Kor3dVector d = pts_[seg + 1] - pts_[seg];
  if (p) *p = pts_[seg] + d * (t - static_cast<double>(seg));
  if (d1) *d1 = d;
}

size_t KorCgPolygon::n_discont(int quality) const {
  if (pts_.size() < 2) return pts_.size();
  // Up to quality 1 the curve counts as unbroken between its ends; above that, each vertex is a
  // break, ends included.
  return quality <= 1 ? 2 : pts_.size();
}

double KorCgPolygon::discont(size_t k, int quality) const {
  if (pts_.size() < 2) return 0.0;
  if (quality <= 1) return k == 0 ? 0.0 : end_param();
  return static_cast<double>(std::min(k, pts_.size() - 1));
}

KorResult KorCgPolygon::reverse() {
  pts_.reverse();
  return KorResult();
}

KorResult KorCgPolygon::trim_extend(const KorInterval& range) {
  if (pts_.size() < 2) return fail("KorCgPolygon::trim_extend: fewer than two points");
  if (range.is_empty() || !(range.end() > range.start()) || !std::isfinite(range.start()) ||
      !std::isfinite(range.end()))
    return fail("KorCgPolygon::trim_extend: empty or infinite range");
  KorArray<Kor3dPoint> np;
  np.append(position(range.start()));
  for (size_t i = 0; i < pts_.size(); ++i) {
    const double t = static_cast<double>(i);
    if (t > range.start() && t < range.end()) np.append(pts_[i]);
  }
  Kor3dPoint e;
  evaluate(range.end(), KorEvalFromLeft, &e);
  np.append(e);
  pts_ = std::move(np);
  return KorResult();
}

// Works on the vertices directly, because trim_extend renumbers the parameters. Splitting four
// points at 1.5 gives p0, p1, P and P, p2, p3.
KorResult KorCgPolygon::split_right(double t, KorCgCurve*& second) {
  second = nullptr;
  if (pts_.size() < 2) return fail("KorCgPolygon::split_right: fewer than two points");
  if (!(t > 0.0 && t < end_param())) return fail("KorCgPolygon::split_right: parameter not inside the range");
  const Kor3dPoint at = position(t);
  const size_t seg = static_cast<size_t>(std::floor(t));
  KorArray<Kor3dPoint> left, right;
  for (size_t i = 0; i <= seg; ++i) left.append(pts_[i]);
  // When t hits a vertex, the loop has already added that point, and a second copy would make a
  // segment of length zero.
  if (!(t == static_cast<double>(seg))) left.append(at);
  right.append(at);
  for (size_t i = seg + 1; i < pts_.size(); ++i) right.append(pts_[i]);
  pts_ = std::move(left);
  second = new KorCgPolygon(right);
  return KorResult();
}
