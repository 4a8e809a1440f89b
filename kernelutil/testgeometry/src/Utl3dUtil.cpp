// 3D test utilities and random polylines on the kernel's 3D values.
#include "Utl3dUtil.h"

#include <algorithm>
#include <cmath>

#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "UtlRandom.h"

namespace {
// Generates random 3D test shapes and the vector arithmetic behind them. A random direction is
// scaled into vectors, points, lines and planes; brown walks from such a point, close_polygon
// leads an open polyline back to its start, and brownie_points finds self-crossings through
// intersect_lines. Between two vectors * is the cross product and % the dot product. The shapes
// depend on the order of the random draws, so reordering draws changes them.
constexpr const char* k3dUtilSource = "kernelutil/testgeometry/utl_3dutil";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtOrthogonalFailed = 163;
constexpr int kAtIntersectionApart = 262;
constexpr int kAtCloseTooFewPoints = 395;
constexpr int kAtCloseEndNotEqual = 431;
constexpr int kAtCloseSizeWrong = 434;
constexpr int kAtCloseNotClosed = 468;
constexpr int kAtBrowniePointOnOneEdge = 571;

constexpr double k3dUtilPi = 3.14159265358979323846;

void write_xyz(KorJournal& journal, const char* title, double x, double y, double z) {
  journal << title << " x = " << x << " y = " << y << " z = " << z << korEndExpr;
}

Kor3dVector dir(const Kor3dVector& v) {
  return v.direction().vector();
}
}  // namespace

// With y = 1 - x, the components x and y are never both zero, so there is a vector to normalise on
// each draw: x = 1 gives y = 0, x = -1 gives y = 2.
Kor3dDirection random_direction() {
  const double x = random_value(-1, 1);
  const double z = random_value(-1, 1);
  return Kor3dDirection(x, 1 - x, z);
}

Kor3dVector random_vector(double len) {
  const double f = random_value(-0.2, 0.2);
  const Kor3dDirection d = random_direction();
  return d.vector() * ((f + 1) * len);
}

Kor3dPoint random_point(double len) {
  return Kor3dPoint(random_vector(len));
}

Kor3dLine random_line(double a, double b) {
  const double h = a / 3;
  // Named values fix the order of the draws, which C++ leaves open for function arguments.
  const double x = random_value(-h, h);
  const double y = random_value(-h, h);
  const double z = random_value(-h, h);
  const Kor3dVector v = random_vector(b);
  return Kor3dLine(Kor3dPoint(x, y, z), v);
}

Kor3dPlane random_plane(double a) {
  const Kor3dLine line = random_line(a, 1);
  return Kor3dPlane(line.point(), line.vector().direction());
}

bool numerical_same(const Kor3dPoint& a, const Kor3dPoint& b) {
  const double x[3] = {a.x(), a.y(), a.z()}, y[3] = {b.x(), b.y(), b.z()};
  return same_values(3, x, y, 1e-11);
}

bool numerical_same(const Kor3dVector& a, const Kor3dVector& b) {
  const double x[3] = {a.x(), a.y(), a.z()}, y[3] = {b.x(), b.y(), b.z()};
  return same_values(3, x, y, 1e-11);
}

bool numerical_same(const Kor3dDirection& a, const Kor3dDirection& b) {
  const double x[3] = {a.x(), a.y(), a.z()}, y[3] = {b.x(), b.y(), b.z()};
  return same_values(3, x, y, 1e-11);
}

void write_point(KorJournal& journal, const Kor3dPoint& p) {
  write_xyz(journal, "Point Coordinates :", p.x(), p.y(), p.z());
}

void write_vector(KorJournal& journal, const Kor3dVector& v) {
  write_xyz(journal, "Vector Components :", v.x(), v.y(), v.z());
}

void write_direction(KorJournal& journal, const Kor3dDirection& d) {
  write_xyz(journal, "Direction Components :", d.x(), d.y(), d.z());
}

// Zeroes the smallest component of v, swaps the other two with one sign changed, and rescales to
// the length of v. (1, 2, 3) leads to (0, -3, 2), with dot product -6 + 6 = 0. On a tie the last
// matching branch wins. v must not be zero, since w would be zero too.
Kor3dVector orthogonal_vector(const Kor3dVector& v) {
  const double x = v.x(), y = v.y(), z = v.z();
  const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  Kor3dVector w;
  if (ax <= std::min(ay, az)) w = Kor3dVector(0, -z, y);
  if (ay <= std::min(az, ax)) w = Kor3dVector(-z, 0, x);
  if (az <= std::min(ax, ay)) w = Kor3dVector(-y, x, 0);
  const Kor3dVector result = dir(w) * std::sqrt(x * x + y * y + z * z);
  if (!result.orthogonal(v)) qrt_soft_assertion(k3dUtilSource, kAtOrthogonalFailed);
  return result;
}

// Keeps the part of v along the axis and turns the rest; the axis may have any non-zero length.
// The sine term uses v * k, so a quarter turn about z takes (1, 0, 0) to (0, -1, 0).
Kor3dVector rotate_vector(const Kor3dVector& v, const Kor3dVector& axis, double theta) {
  const Kor3dVector k = dir(axis);
  const double p = k % v;
  return (k * p + (v - k * p) * std::cos(theta)) + (v * k) * std::sin(theta);
}

double triple_product(const Kor3dVector& a, const Kor3dVector& b, const Kor3dVector& c) {
  return (a * b) % c;
}

// Works on segments from p to p + e, with s along the first and t along the second. Crossing p1 +
// s e1 = p2 + t e2 with e1 leaves t, with e2 leaves s. Parallel edges must be excluded by the
// caller, because g % n vanishes for them. out is set only on true.
bool intersect_lines(const Kor3dPoint& p1, const Kor3dVector& e1, const Kor3dPoint& p2, const Kor3dVector& e2,
                     Kor3dPoint& out) {
  const Kor3dPoint A = p1 + e1;
  const Kor3dPoint B = p2 + e2;
  const Kor3dVector n = dir(e1 * e2);
  const Kor3dVector g = (B - p2) * (A - p1);
  double t = (((p1 - p2) * (A - p1)) % n) / (g % n);
  double s = (((p1 - p2) * (B - p2)) % n) / (g % n);
  // A hit slightly beyond an end still counts if that end lies within point tolerance of the other
  // line. The t block below uses the s snapped here.
  if (s <= 0 && p1.geom_equal(p2 + e2 * t)) {
    s = 0;
  } else if (s >= 1 && A.geom_equal(p2 + e2 * t)) {
    s = 1;
  }
  if (t <= 0 && p2.geom_equal(p1 + e1 * s)) {
    t = 0;
  } else if (t >= 1 && B.geom_equal(p1 + e1 * s)) {
    t = 1;
  }
  // The negated form also rejects NaN parameters, for which these comparisons are false.
  if (!(0 <= s && s <= 1 && 0 <= t && t <= 1)) return false;
  const Kor3dPoint X = p1 + dir(e1) * (e1.length() * s);
  const Kor3dPoint Y = p2 + dir(e2) * (e2.length() * t);
  if (!X.geom_equal(Y)) qrt_soft_assertion(k3dUtilSource, kAtIntersectionApart);
  out = (X + Y) * 0.5;
  return true;
}

bool point_on_line(const Kor3dPoint& p, const Kor3dPoint& q, const Kor3dVector& e) {
  return p.geom_equal(q + (e * ((p - q) % e)) * (1 / (e % e)));
}

Kor3dPoint linear_interpolation(double t, KorArray<Kor3dPoint>* ctrl, KorArray<Kor3dPoint>* left,
                                KorArray<Kor3dPoint>* right) {
  if (ctrl == nullptr) return Kor3dPoint(0, 0, 0);
  KorArray<Kor3dPoint> work = *ctrl;
  const std::size_t n = work.size();
  if (left) left->set_size(n);
  if (right) right->set_size(n);
  // De Casteljau's scheme: each pass shortens work by one, its first entry going to left and its
  // last to right, filled from the back. Values 0, 4, 4 at t = 0.5 become 2, 4 and then 3, so left
  // is 0, 2, 3 and right is 3, 4, 4.
  for (std::size_t i = 0; i < n; ++i) {
    if (left) (*left)[i] = work[0];
    if (right) (*right)[n - 1 - i] = work[n - 1 - i];
    for (std::size_t j = 0; j + 1 + i < n; ++j) work[j] = ((1 - t) * work[j]) + (work[j + 1] * t);
  }
  return n == 0 ? Kor3dPoint(0, 0, 0) : work[0];
}

void distort_triangle(Kor3dPoint& p1, Kor3dPoint p2, Kor3dPoint p3, double x) {
  const Kor3dVector a = p1 - p2;
  const Kor3dVector b = p1 - p3;
  // q equals p2 + p3 - p1, the fourth corner of the parallelogram, so factors of 1 with h = 0
  // would give back p1; x sets how far the result strays from that.
  const Kor3dPoint q = (p1 - a) - b;
  x = std::fabs(x);
  const double s1 = random_value(1 - x, 1 + x);
  const double s2 = random_value(1 - x, 1 + x);
  const Kor3dVector n = dir(a * b);
  const double h = random_value(-x, x) * ((b.length() + a.length()) * 0.5);
  p1 = ((q + a * s1) + b * s2) + n * h;
}

void close_polygon(KorArray<Kor3dPoint>& pts, bool flag, int size) {
  const std::size_t n = pts.size();
  if (n < 2) {
    qrt_soft_assertion(k3dUtilSource, kAtCloseTooFewPoints);
    return;
  }
  const Kor3dPoint first = pts[0];
  if (!first.geom_equal(pts[n - 1])) {
    const Kor3dVector D = pts[n - 1] - first;
    // Takes the inner points backwards, each turned by roughly half a turn about the chord D, as a
    // return path to the start. With n = 4 this adds two points, and the closing point makes 7 =
    // 2n - 1.
    for (std::size_t i = n - 2; i >= 1; --i) {
      pts.append(first + rotate_vector(pts[i] - first, D, random_value(0.9, 1.1) * k3dUtilPi));
    }
    const Kor3dPoint closing = first + dir(D) * (random_value(-0.3, 0.3) * Kor3dResObj::same_point_tol());
    pts.append(closing);
    if (!closing.geom_equal(first)) qrt_soft_assertion(k3dUtilSource, kAtCloseEndNotEqual);
    if (pts.size() != 2 * n - 1) qrt_soft_assertion(k3dUtilSource, kAtCloseSizeWrong);
    const std::size_t c = pts.size();
    // Makes the last edge run back almost along the first. With fewer than 5 points, pts[c - 2]
    // would be pts[1], the end of the first edge itself.
    if (flag && c >= 5) {
      Kor3dVector w = rotate_vector(pts[1] - pts[0], D, random_value(-0.05, 0.05));
      w = w * random_value(0.5, 1.5);
      pts[c - 2] = pts[c - 1] + w;
    }
    const std::size_t m = static_cast<std::size_t>(std::max(size, flag ? 5 : 3));
    while (pts.size() > m) {
      const int k = static_cast<int>(pts.size());
      pts.remove(static_cast<std::size_t>(random_switch(flag ? k - 4 : k - 2) + 1));
    }
  }
  if (!pts[0].geom_equal(pts[pts.size() - 1])) qrt_soft_assertion(k3dUtilSource, kAtCloseNotClosed);
}

// h turns about o, which is perpendicular to it, so the walk stays in one plane. flag adds a
// sideways drift of up to 0.3 b per step and limits each turn to 36 degrees either way.
void brown(double a, double b, KorArray<Kor3dPoint>& pts, int count, bool flag) {
  const Kor3dPoint p0 = random_point(a);
  Kor3dVector h = p0.vector();
  const Kor3dVector o = orthogonal_vector(h);
  const Kor3dVector side = dir(o);
  pts.set_size(0);
  pts.append(p0);
  Kor3dPoint c = p0;
  if (count < 2) count = 2;
  const double reach = flag ? 20 * b : 8 * b;
  for (;;) {
    const double theta = flag ? random_value(-0.4, 0.4) * 0.5 * k3dUtilPi : random_value(-2, 2) * k3dUtilPi;
    h = rotate_vector(h, o, theta);
    random_value(0, 1.2);  // drawn, not used: every step has the length b
    h = dir(h) * b;
    c = c + h;
    if (flag) c = c + side * (random_value(-0.3, 0.3) * b);
    pts.append(c);
    const std::size_t size = pts.size();
    if ((c.distance(p0) > reach && size >= 3) || size >= static_cast<std::size_t>(count)) break;
  }
  // Fit into the model space: scale about p0 so that the farthest point
  // beyond the model space lies at model_extent - |p0| from p0.
  const double r0 = p0.vector().length();
  double farthest = -1;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    if (!pts[k].out_of_range()) continue;
    const double d = pts[k].distance(p0);
    if (d > farthest) farthest = d;
  }
  if (farthest > 0) {
    const double s = (Kor3dResObj::model_extent() - r0) / farthest;
    KorArray<Kor3dVector> edges(pts.size());
    // Edges are taken before any point moves, because the next loop overwrites the points. With an
    // extent of 500, r0 = 100 and farthest = 800, s is 0.5.
    for (std::size_t k = 1; k < pts.size(); ++k) edges[k] = pts[k] - pts[k - 1];
    for (std::size_t k = 1; k < pts.size(); ++k) pts[k] = pts[k - 1] + edges[k] * s;
  }
}

void brownie_points(KorArray<Kor3dPoint>& pts, KorArray<Kor3dPoint>& out) {
  out.set_size(0);
  const std::size_t n = pts.size();
  for (std::size_t i = 3; i < n; ++i) {
    const Kor3dVector E = pts[i - 2] - pts[i - 3];
    // Starting at i skips the neighbouring edge, which shares an end point with E. With n = 4,
    // only edges 0-1 and 2-3 are compared.
    for (std::size_t j = i; j < n; ++j) {
      const Kor3dVector F = pts[j] - pts[j - 1];
      Kor3dPoint P;
      if (!E.parallel(F) && intersect_lines(pts[i - 3], E, pts[j - 1], F, P)) {
        out.append(P);
        break;
      }
    }
  }
  for (std::size_t p = 0; p < out.size(); ++p) {
    const Kor3dPoint& P = out[p];
    int holding = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const Kor3dVector F = pts[k + 1] - pts[k];
      if (P.geom_equal(pts[k] + (F * ((P - pts[k]) % F)) * (1 / (F % F)))) ++holding;
    }
    if (holding < 2) qrt_soft_assertion(k3dUtilSource, kAtBrowniePointOnOneEdge);
  }
}
