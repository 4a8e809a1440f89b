// Quick surfacing built with tangent continuity: the tangent planes that
// neighbouring surfaces share along the network's curves and along the inner
// lines of a face, and the rows of every surface's net set from them. Each
// connection carries one field of plane normals, blended along it from the
// planes of its two knots (fitted to the tangents of the edges meeting
// there); every face reads its boundary pieces' planes from
// the fields of its connections, so the two faces of a shared curve meet the
// same planes and are tangent to each other by construction. The inner lines
// of a face of three, five or more sides leave each side and reach the face's
// centre inside those planes.
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "KelCgFit.h"
#include "KorCgControlPointCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMFuncQuickSurfacingInternal.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMTopo.h"
#include "KorDMTopoParams.h"

namespace {

// Samples of every joined piece at which the joins are measured, spread
// over it up to near its ends.
constexpr int kQstpJoinSamples = 20;

// Points of an inner line between a side's middle and the face's centre.
constexpr int kQstpInnerPoints = 17;
// Samples of an edge at which the surface's normal is held in the plane.
constexpr int kQstpEdgeSamples = 16;
// Weight of keeping the fitted net against the planes (relative to the size
// of the surface): small, it only settles what the planes leave open.
constexpr double kQstpKeepNet = 1e-2;
// Weight of keeping the fitted cross derivative's part across an edge
// inside the plane (relative to holding the plane). It only keeps that part
// from falling onto the edge's tangent: the fitted value is not the one the
// planes ask for, and at 0.1 it held strongly curved five- and six-sided
// faces (and their neighbours) up to 1.3e-2 rad off the planes; below about
// 3e-3 the nets begin to fold.
constexpr double kQstpKeepAcross = 0.01;
// Samples of an edge at which a held net's normals are compared with the
// planes; the share of the angle tolerance (each of two neighbours may
// miss by it) beyond which a net gets more degrees, and how many; the
// angle tolerance when the topology manager gives none.
constexpr int kQstpMissSamples = 24;
constexpr double kQstpRaiseShare = 0.5;
constexpr int kQstpRaiseDegree = 2;
constexpr double kQstpAngleTolerance = 1e-2;
// One less than the points in each direction of the grid at which a net
// with more degrees is checked against folding.
constexpr int kQstpSideSamples = 8;
// The highest degree of a face's estimated surface (a polynomial height)
// and its number of terms; the weight (relative to the fit's size) that
// holds the terms of the highest degree its boundary leaves open at nothing,
// and the factor by which that weight falls for each lower degree.
constexpr int kQstpHeightDegree = 3;
constexpr int kQstpHeightTerms = (kQstpHeightDegree + 1) * (kQstpHeightDegree + 2) / 2;
constexpr double kQstpHeightSettle = 1e-9;
constexpr double kQstpHeightSettleStep = 1e-2;

using QstpLine = KorDMFuncQuickSurfacing::TangentLine;

// The plane normal at the point of the line nearest to p, interpolated
// between the line's points; false for a line without points.
bool qstp_normal_at(const QstpLine& line, const Kor3dPoint& p, Kor3dVector& normal, double* distance = nullptr) {
  const std::size_t n = line.points.size();
  if (n == 0 || line.normals.size() != n) return false;
  double best = INFINITY;
  if (n == 1) {
    normal = line.normals[0];
    best = p.distance(line.points[0]);
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Kor3dVector v = line.points[i + 1] - line.points[i];
    const double length2 = v.sq_length();
    double t = length2 > 0.0 ? ((p - line.points[i]) % v) / length2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double d = p.distance(line.points[i] + v * t);
    if (d < best) {
      best = d;
      normal = line.normals[i] * (1.0 - t) + line.normals[i + 1] * t;
    }
  }
  if (distance) *distance = best;
  return true;
}

// The unit tangent of a polyline at its first point (from its end when
// `from_end`), from the parabola through its first three points.
Kor3dVector qstp_end_tangent(const KorArray<Kor3dPoint>& points, bool from_end) {
  const std::size_t n = points.size();
  if (n < 2) return Kor3dVector(0.0, 0.0, 0.0);
  const Kor3dPoint& p0 = from_end ? points[n - 1] : points[0];
  const Kor3dPoint& p1 = from_end ? points[n - 2] : points[1];
  const double h1 = p0.distance(p1);
  if (n < 3) return (p1 - p0).normalized();
  const Kor3dPoint& p2 = from_end ? points[n - 3] : points[2];
  const double h2 = p1.distance(p2);
  if (!(h1 > 0.0) || !(h2 > 0.0)) return (p1 - p0).normalized();
  const Kor3dVector d = (p1 - p0) * ((h1 + h2) / (h1 * h2)) - (p2 - p0) * (h1 / (h2 * (h1 + h2)));
  return d.normalized();
}

// The tangent of a polyline at point k: central inside, from the parabola
// through the last three points at an end (a one-sided difference would turn
// it by half the bend of the end segment).
Kor3dVector qstp_polyline_tangent(const KorArray<Kor3dPoint>& points, std::size_t k) {
  const std::size_t n = points.size();
  if (n < 2) return Kor3dVector(0.0, 0.0, 0.0);
  if (k == 0 || k + 1 >= n) return qstp_end_tangent(points, k != 0) * (k == 0 ? 1.0 : -1.0);
  return points[k + 1] - points[k - 1];
}

// The vector without its part along the axis, at unit length; the vector
// itself when that leaves nothing.
Kor3dVector qstp_across(const Kor3dVector& v, const Kor3dVector& axis) {
  const double a2 = axis.sq_length();
  Kor3dVector w = a2 > 0.0 ? v - axis * ((v % axis) / a2) : v;
  if (!(w.length() > 1e-12 * v.length())) w = v;
  return w.normalized();
}

// A face's estimated surface: a polynomial height over the plane fitted to
// its boundary, fitted to the boundary's points (a surface that is a graph
// of low degree over that plane is met exactly, and a curved one of small
// extent closely). The coordinates are scaled by the boundary's size.
struct QstpHeight {
  Kor3dPoint origin;
  Kor3dVector ex, ey, ez;
  double scale = 1.0;
  int degree = 0;
  double c[kQstpHeightTerms] = {};
  bool valid = false;

  static int n_terms(int degree) { return (degree + 1) * (degree + 2) / 2; }
  int n_terms() const { return n_terms(degree); }
  void coords(const Kor3dPoint& p, double& x, double& y) const {
    const Kor3dVector d = p - origin;
    x = (d % ex) / scale;
    y = (d % ey) / scale;
  }
  // The monomials x^i y^j of total degree up to `degree` (by degree, then
  // by falling i) and their derivatives at (x, y).
  static void terms(int degree, double x, double y, double* f, double* fx, double* fy) {
    double px[kQstpHeightDegree + 1], py[kQstpHeightDegree + 1];
    px[0] = py[0] = 1.0;
    for (int k = 1; k <= degree; ++k) {
      px[k] = px[k - 1] * x;
      py[k] = py[k - 1] * y;
    }
    int at = 0;
    for (int d = 0; d <= degree; ++d)
      for (int i = d; i >= 0; --i) {
        const int j = d - i;
        if (f) f[at] = px[i] * py[j];
        if (fx) fx[at] = i > 0 ? i * px[i - 1] * py[j] : 0.0;
        if (fy) fy[at] = j > 0 ? j * px[i] * py[j - 1] : 0.0;
        ++at;
      }
  }
  // The point of the surface above (x, y) and its derivatives there.
  Kor3dPoint point(double x, double y, Kor3dVector* dx = nullptr, Kor3dVector* dy = nullptr) const {
    double f[kQstpHeightTerms], fx[kQstpHeightTerms], fy[kQstpHeightTerms];
    terms(degree, x, y, f, fx, fy);
    double h = 0.0, hx = 0.0, hy = 0.0;
    for (int k = 0; k < n_terms(); ++k) {
      h += c[k] * f[k];
      hx += c[k] * fx[k];
      hy += c[k] * fy[k];
    }
    if (dx) *dx = (ex + ez * hx) * scale;
    if (dy) *dy = (ey + ez * hy) * scale;
    return origin + (ex * x + ey * y + ez * h) * scale;
  }
  Kor3dVector unit_normal(double x, double y) const {
    Kor3dVector dx, dy;
    point(x, y, &dx, &dy);
    return (dx * dy).normalized();
  }
};

// The estimated surface of a face from the points of its boundary pieces
// (its normal on the side of `up`); not valid where they span no plane or
// the fit fails. (A quartic height follows the boundary no closer where it
// matters and wanders more inside.)
QstpHeight qstp_fit_height(const KorArray<KorArray<Kor3dPoint>>& pieces, const Kor3dVector& up) {
  QstpHeight height;
  height.degree = kQstpHeightDegree;
  const std::size_t n = static_cast<std::size_t>(height.n_terms());
  KorArray<Kor3dPoint> all;
  for (const KorArray<Kor3dPoint>& piece : pieces)
    for (const Kor3dPoint& p : piece) all.append(p);
  if (all.size() < n) return height;
  Kor3dVector sum(0.0, 0.0, 0.0);
  for (const Kor3dPoint& p : all) sum += p.vector();
  height.origin = Kor3dPoint(sum * (1.0 / static_cast<double>(all.size())));
  Kor3dVector normal = Kor3d_fit_plane_to_points(all, false).normal.vector();
  if (!(normal.length() > 0.5)) return height;
  if (normal % up < 0.0) normal = -normal;
  height.ez = normal.normalized();
  Kor3dVector ex = std::fabs(height.ez.x()) < 0.9 ? Kor3dVector(1.0, 0.0, 0.0) : Kor3dVector(0.0, 1.0, 0.0);
  ex = ex - height.ez * (ex % height.ez);
  if (!ex.normalize()) return height;
  height.ex = ex;
  height.ey = height.ez * ex;
  double size = 0.0;
  for (const Kor3dPoint& p : all) size = std::fmax(size, p.distance(height.origin));
  if (!(size > 0.0)) return height;
  height.scale = size;
  std::vector<double> a(n * n, 0.0), b(n, 0.0);
  for (const Kor3dPoint& p : all) {
    double x = 0.0, y = 0.0;
    height.coords(p, x, y);
    const double h = ((p - height.origin) % height.ez) / size;
    double f[kQstpHeightTerms];
    QstpHeight::terms(height.degree, x, y, f, nullptr, nullptr);
    for (std::size_t r = 0; r < n; ++r) {
      b[r] += f[r] * h;
      for (std::size_t q = 0; q < n; ++q) a[r * n + q] += f[r] * f[q];
    }
  }
  // What the boundary leaves open (a cubic that vanishes on three straight
  // sides, a quadratic on a conic) is settled by keeping the terms of the
  // highest degree, then of each lower one, as small as the points allow: a
  // boundary on a graph of second degree gets that graph.
  double trace = 0.0;
  for (std::size_t r = 0; r < n; ++r) trace += a[r * n + r];
  std::size_t r = 3;
  for (int d = 2; d <= height.degree; ++d) {
    const double weight = kQstpHeightSettle * std::pow(kQstpHeightSettleStep, height.degree - d);
    for (int k = 0; k <= d; ++k, ++r) a[r * n + r] += weight * trace;
  }
  if (!qs_solve_dense(a, b, n)) return height;
  for (std::size_t k = 0; k < n; ++k) height.c[k] = b[k];
  height.valid = true;
  return height;
}

// The surface edges in the order of a surface's boundaries, as corner
// fractions (u0, v0) -> (u1, v1).
struct QstpEdge {
  double u0, v0, u1, v1;
};
constexpr QstpEdge kQstpEdges[4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};

// The normal (not normalised) of a surface at a point of its unit square.
Kor3dVector qstp_unit_normal(const KorCgSurface& surface, double fu, double fv, Kor3dPoint& p) {
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  Kor3dVector du, dv;
  surface.evaluate(KorUVPar(lo.u() + (hi.u() - lo.u()) * fu, lo.v() + (hi.v() - lo.v()) * fv), &p, &du, &dv);
  return du * dv;
}

using QstpKnot = KorDMFuncQuickSurfacing::Knot;
using QstpConnection = KorDMFuncQuickSurfacing::Connection;

// The plane normal of every knot from the tangents there (a plane fitted to
// them where there are two or more, turned like the knot's normal; else the
// knot's normal).
std::map<const QstpKnot*, Kor3dVector> qstp_knot_normals(
    const std::map<const QstpKnot*, KorArray<Kor3dVector>>& tangents) {
  std::map<const QstpKnot*, Kor3dVector> knot_normals;
  for (const auto& entry : tangents) {
    Kor3dVector normal = entry.first->normal.vector();
    KorArray<Kor3dPoint> cross;
    cross.append(entry.first->point);
    for (const Kor3dVector& d : entry.second) {
      cross.append(entry.first->point + d);
      cross.append(entry.first->point - d);
    }
    if (cross.size() >= 5) {
      const Kor3dVector fitted = Kor3d_fit_plane_to_points(cross, false).normal.vector();
      if (fitted.length() > 0.5) normal = fitted % normal < 0.0 ? -fitted : fitted;
    }
    knot_normals.emplace(entry.first, normal);
  }
  return knot_normals;
}

// The field of a connection: its knots' normals blended by the length along
// it, each turned square to the connection.
QstpLine qstp_connection_line(const QstpConnection* c, const std::map<const QstpKnot*, Kor3dVector>& knot_normals,
                              const QstpHeight* first, const QstpHeight* second) {
  QstpLine line;
  line.points = c->points;
  const Kor3dVector n0 = knot_normals.at(c->start);
  Kor3dVector n1 = knot_normals.at(c->end);
  if (n0 % n1 < 0.0) n1 = -n1;
  KorArray<double> lengths;
  lengths.append(0.0);
  for (std::size_t k = 1; k < c->points.size(); ++k)
    lengths.append(lengths.last() + c->points[k].distance(c->points[k - 1]));
  const double total = lengths.last();
  // The faces' estimated surfaces give the planes along the curve (their
  // normals averaged where two faces share it); the differences from the
  // knots' planes at its ends are spread along it, so that every curve
  // through a knot meets it in the knot's plane. Without estimates the
  // knots' normals are blended along the curve.
  const QstpHeight* heights[2] = {first && first->valid ? first : nullptr, second && second->valid ? second : nullptr};
  const std::size_t n = c->points.size();
  KorArray<Kor3dVector> estimate;
  for (std::size_t k = 0; k < n && (heights[0] || heights[1]); ++k) {
    const double w = total > 0.0 ? lengths[k] / total : 0.0;
    const Kor3dVector blend = n0 * (1.0 - w) + n1 * w;
    Kor3dVector sum(0.0, 0.0, 0.0);
    for (const QstpHeight* h : heights) {
      if (!h) continue;
      double x = 0.0, y = 0.0;
      h->coords(c->points[k], x, y);
      const Kor3dVector normal = h->unit_normal(x, y);
      sum += normal % blend < 0.0 ? -normal : normal;
    }
    if (!sum.normalize()) {
      estimate.resize(0);
      break;
    }
    estimate.append(sum);
  }
  for (std::size_t k = 0; k < n; ++k) {
    const double w = total > 0.0 ? lengths[k] / total : 0.0;
    const Kor3dVector normal = estimate.size() == n
                                   ? estimate[k] + (n0 - estimate[0]) * (1.0 - w) + (n1 - estimate[n - 1]) * w
                                   : n0 * (1.0 - w) + n1 * w;
    line.normals.append(qstp_across(normal, qstp_polyline_tangent(c->points, k)));
  }
  return line;
}

// A boundary piece with the planes of the connections it runs on (`own`, the
// nearest at each point), in one orientation along the piece.
QstpLine qstp_piece_line(const KorArray<Kor3dPoint>& points, const KorArray<const QstpLine*>& own) {
  QstpLine line;
  line.points = points;
  for (const Kor3dPoint& p : line.points) {
    Kor3dVector normal(0.0, 0.0, 1.0);
    double best = INFINITY;
    for (const QstpLine* c : own) {
      Kor3dVector candidate;
      double d = INFINITY;
      if (qstp_normal_at(*c, p, candidate, &d) && d < best) {
        best = d;
        normal = candidate;
      }
    }
    line.normals.append(normal);
  }
  // One orientation along the piece, also where it passes from one
  // connection to the next.
  for (std::size_t i = 0; i < line.points.size(); ++i) {
    line.normals[i] = qstp_across(line.normals[i], qstp_polyline_tangent(line.points, i));
    if (i > 0 && line.normals[i] % line.normals[i - 1] < 0.0) line.normals[i] = -line.normals[i];
  }
  return line;
}

// The net of `fitted` with the control points inside it set so that the
// normals along every edge that has planes (`lines`, in surface order
// v = 0, u = 1, v = 1, u = 0) follow them; the edges stay. Null where there
// is nothing to set or the solve fails.
std::unique_ptr<KorCgControlPointSurface> qstp_hold_planes(const KorCgControlPointSurface& fitted,
                                                           const QstpLine* const lines[4]) {
  const std::size_t nu = fitted.n_control_points_u(), nv = fitted.n_control_points_v();
  if (nu < 3 || nv < 3) return nullptr;

  // The unknowns: the control points inside the net (the edges stay).
  struct Index {
    std::size_t i, j;
  };
  std::vector<Index> inside;
  for (std::size_t i = 1; i + 1 < nu; ++i)
    for (std::size_t j = 1; j + 1 < nv; ++j) inside.push_back(Index{i, j});
  const std::size_t n = 3 * inside.size();

  // The surface is linear in its control points: the net with the inside
  // at the origin gives the fixed part of every derivative, a net that is
  // zero but for one inside point at (1, 0, 0) that point's weight in it.
  auto copy = [&fitted]() {
    return std::unique_ptr<KorCgControlPointSurface>(dynamic_cast<KorCgControlPointSurface*>(fitted.clone()));
  };
  std::unique_ptr<KorCgControlPointSurface> fixed = copy();
  if (!fixed) return nullptr;
  for (const Index& x : inside) fixed->set_control_point(x.i, x.j, Kor3dPoint(0.0, 0.0, 0.0));
  std::vector<std::unique_ptr<KorCgControlPointSurface>> units;
  for (std::size_t k = 0; k < inside.size(); ++k) {
    units.push_back(copy());
    if (!units.back()) return nullptr;
    for (std::size_t i = 0; i < nu; ++i)
      for (std::size_t j = 0; j < nv; ++j) units.back()->set_control_point(i, j, Kor3dPoint(0.0, 0.0, 0.0));
    units.back()->set_control_point(inside[k].i, inside[k].j, Kor3dPoint(1.0, 0.0, 0.0));
  }

  double extent = 0.0;
  for (std::size_t i = 0; i < nu; ++i)
    for (std::size_t j = 0; j < nv; ++j)
      extent = std::fmax(extent, fitted.control_point(i, j).distance(fitted.control_point(0, 0)));
  if (!(extent > 0.0)) return nullptr;

  // Least squares: the cross derivative along every edge square to the
  // plane's normal (each condition divided by the derivative's length, so
  // that it weighs as an angle), and the inside kept near the fitted net.
  std::vector<double> a(n * n, 0.0), b(n, 0.0);
  std::vector<double> row(n, 0.0);
  const KorUVPar lo = fitted.uv_min(), hi = fitted.uv_max();
  int conditions = 0;
  for (int e = 0; e < 4; ++e) {
    const QstpLine* line = lines[e];
    if (!line) continue;
    const QstpEdge& edge = kQstpEdges[e];
    for (int k = 0; k < kQstpEdgeSamples; ++k) {
      const double s = (k + 0.5) / kQstpEdgeSamples;
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * (edge.u0 + (edge.u1 - edge.u0) * s),
                        lo.v() + (hi.v() - lo.v()) * (edge.v0 + (edge.v1 - edge.v0) * s));
      Kor3dPoint p;
      Kor3dVector du, dv;
      fitted.evaluate(uv, &p, &du, &dv);
      const Kor3dVector along = e % 2 == 0 ? du : dv;
      const Kor3dVector across = e % 2 == 0 ? dv : du;
      Kor3dVector normal;
      if (!qstp_normal_at(*line, p, normal)) continue;
      normal = normal - along * ((normal % along) / along.sq_length());
      if (!normal.normalize() || !(across.length() > 0.0)) continue;
      const double weight = 1.0 / across.length();
      // Two conditions: the cross derivative square to the normal, and its
      // part across the edge inside the plane kept as fitted (more weakly),
      // so that it cannot fall onto the edge's tangent where the normal
      // would vanish.
      const Kor3dVector inward = (normal * along).normalized();
      Kor3dVector fdu, fdv;
      fixed->evaluate(uv, nullptr, &fdu, &fdv);
      const Kor3dVector fixed_across = e % 2 == 0 ? fdv : fdu;
      std::vector<double> coefficient(inside.size(), 0.0);
      for (std::size_t x = 0; x < inside.size(); ++x) {
        Kor3dVector udu, udv;
        units[x]->evaluate(uv, nullptr, &udu, &udv);
        coefficient[x] = (e % 2 == 0 ? udv : udu).x() * weight;
      }
      const Kor3dVector directions[2] = {normal, inward * kQstpKeepAcross};
      const double targets[2] = {0.0, (across % inward) * weight * kQstpKeepAcross};
      for (int d = 0; d < 2; ++d) {
        const double rhs = targets[d] - (fixed_across % directions[d]) * weight;
        for (std::size_t x = 0; x < inside.size(); ++x) {
          row[3 * x] = coefficient[x] * directions[d].x();
          row[3 * x + 1] = coefficient[x] * directions[d].y();
          row[3 * x + 2] = coefficient[x] * directions[d].z();
        }
        for (std::size_t r = 0; r < n; ++r) {
          if (row[r] == 0.0) continue;
          for (std::size_t q = 0; q < n; ++q) a[r * n + q] += row[r] * row[q];
          b[r] += row[r] * rhs;
        }
      }
      ++conditions;
    }
  }
  if (conditions == 0) return nullptr;
  const double keep = (kQstpKeepNet / extent) * (kQstpKeepNet / extent);
  for (std::size_t x = 0; x < inside.size(); ++x) {
    const Kor3dPoint p = fitted.control_point(inside[x].i, inside[x].j);
    for (std::size_t d = 0; d < 3; ++d) {
      a[(3 * x + d) * n + 3 * x + d] += keep;
      b[3 * x + d] += keep * p.vector()[d];
    }
  }
  if (!qs_solve_dense(a, b, n)) return nullptr;
  std::unique_ptr<KorCgControlPointSurface> result = copy();
  if (!result) return nullptr;
  for (std::size_t x = 0; x < inside.size(); ++x)
    result->set_control_point(inside[x].i, inside[x].j, Kor3dPoint(b[3 * x], b[3 * x + 1], b[3 * x + 2]));
  return result;
}

// The largest angle between the surface's normals along its edges that have
// planes and those planes, at samples spread over each edge up to near its
// ends (infinite where a normal vanishes).
double qstp_plane_miss(const KorCgControlPointSurface& surface, const QstpLine* const lines[4]) {
  double miss = 0.0;
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  for (int e = 0; e < 4; ++e) {
    if (!lines[e]) continue;
    const QstpEdge& edge = kQstpEdges[e];
    for (int k = 0; k <= kQstpMissSamples; ++k) {
      const double s = (k + 0.25) / (kQstpMissSamples + 0.5);
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * (edge.u0 + (edge.u1 - edge.u0) * s),
                        lo.v() + (hi.v() - lo.v()) * (edge.v0 + (edge.v1 - edge.v0) * s));
      Kor3dPoint p;
      Kor3dVector du, dv;
      surface.evaluate(uv, &p, &du, &dv);
      Kor3dVector normal;
      if (!qstp_normal_at(*lines[e], p, normal)) continue;
      const Kor3dVector along = e % 2 == 0 ? du : dv;
      if (!(along.length() > 0.0)) return INFINITY;
      normal = normal - along * ((normal % along) / along.sq_length());
      Kor3dVector own = du * dv;
      if (!normal.normalize() || !own.normalize()) return INFINITY;
      miss = std::fmax(miss, std::acos(std::fmin(1.0, std::fabs(own % normal))));
    }
  }
  return miss;
}

// Whether the surface's normals, at a grid over it (up to near its edges,
// where a corner may have none), all turn less than a
// right angle from those of the fitted surface it was made from (a net
// that folds turns them over somewhere).
bool qstp_keeps_side(const KorCgControlPointSurface& surface, const KorCgControlPointSurface& fitted) {
  for (int i = 0; i <= kQstpSideSamples; ++i)
    for (int j = 0; j <= kQstpSideSamples; ++j) {
      const double fu = (i + 0.5) / (kQstpSideSamples + 1), fv = (j + 0.5) / (kQstpSideSamples + 1);
      Kor3dPoint p;
      if (!(qstp_unit_normal(surface, fu, fv, p) % qstp_unit_normal(fitted, fu, fv, p) > 0.0)) return false;
    }
  return true;
}

}  // namespace

bool KorDMFuncQuickSurfacing::compute_tangent_planes(TangentPlanes& planes, const NetworkShifts* shifts) {
  planes.lines.clear();
  if (tangent_info_ != 2 || faces().empty()) return false;
  // Surfaces projected onto projection objects afterwards would not keep
  // the planes: such builds are joined by the topology readjustment.
  const KorDMModify* modifier = get_modifier();
  const KorScHashMap<KorDMObject*, void*>* targets = modifier ? modifier->get_objects(3) : nullptr;
  if (proj_base_ && targets && !targets->empty()) return false;
  for (const Face* face : faces()) {
    if (!face) return false;
    const std::size_t n = face->sides.size();
    // A face of two sides (its middle surfaces meet around two inner points)
    // is joined by the readjustment.
    if (n < 3) return false;
    const std::size_t n_pieces = n == 4 ? 4 : 2 * n;
    const std::size_t n_inner = n == 4 ? 0 : n;
    if (face->piece_points.size() < n_pieces || face->inner_points.size() < n_inner ||
        face->inner_pars.size() < n_inner)
      return false;
    for (std::size_t k = 0; k < n_pieces; ++k)
      if (face->piece_points[k].size() < 2) return false;
  }

  // The plane of every knot: fitted to the tangents there of the faces'
  // edges that meet at it (the plane of the two tangents at a knot of two),
  // turned like the knot's normal. A face's corner contributes the tangents
  // of its fitted boundary curves, which its surfaces take; where the knot
  // lies inside a side, the connection's own tangent counts.
  std::map<const Knot*, KorArray<Kor3dVector>> tangents;
  auto add_tangent = [&tangents](const Knot* knot, const Kor3dVector& d) {
    KorArray<Kor3dVector>& list = tangents[knot];
    for (const Kor3dVector& other : list)
      if ((other - d).length() < 1e-9 || (other + d).length() < 1e-9) return;
    list.append(d);
  };
  // The unit tangent of the boundary curve fitted to a piece, at its start
  // or end (null when the fit fails).
  // A piece as its surfaces' edge follows it: displaced by the smoothing
  // of its curves where that is made once for both faces.
  auto fit_points = [shifts](const Face* face, std::size_t k) {
    return shifts ? shifted_points(*face, face->piece_points[k], *shifts, true) : face->piece_points[k];
  };
  auto fitted_tangents = [this, shifts](const KorArray<Kor3dPoint>& points, const KorArray<double>& pars, bool own,
                                        Kor3dVector& at_start, Kor3dVector& at_end) {
    KorDMObject* object = nullptr;
    KorSbBSpline* basis = nullptr;
    compute_approximating_curve(points, pars, false, object, basis, !shifts, own);
    at_start = at_end = Kor3dVector(0.0, 0.0, 0.0);
    const auto* curve = object ? dynamic_cast<const KorCgControlPointCurve*>(object->get_working_entity()) : nullptr;
    KorArray<Kor3dPoint> control;
    if (curve && curve->is_valid()) curve->get_control_points(control);
    const std::size_t m = control.size();
    if (m >= 2) {
      at_start = (control[1] - control[0]).normalized();
      at_end = (control[m - 2] - control[m - 1]).normalized();
    }
    if (object) object->delete_object(false);
    delete basis;
  };
  std::map<std::pair<const Connection*, bool>, bool> at_corner;
  for (const Face* face : faces()) {
    const std::size_t n = face->sides.size();
    for (std::size_t s = 0; s < n; ++s) {
      const KorArray<Connection*>* side = face->sides[s];
      const KorArray<bool>* flags = s < face->side_reversed.size() ? face->side_reversed[s] : nullptr;
      if (!side || side->empty() || !flags || flags->size() != side->size()) return false;
      for (const Connection* c : *side)
        if (!c || !c->start || !c->end || c->points.size() < 2) return false;
      // The side runs from corner s (where its first connection begins in
      // the walk) to corner s + 1.
      const Connection* first = side->first();
      const Connection* last = side->last();
      const bool first_back = flags->first(), last_back = flags->last();
      const std::size_t head = n == 4 ? s : 2 * s, tail = n == 4 ? s : 2 * s + 1;
      if (tail >= face->piece_pars.size() || face->piece_pars[head].size() != face->piece_points[head].size() ||
          face->piece_pars[tail].size() != face->piece_points[tail].size())
        return false;
      // A four-sided face's side is one piece: one fit gives both ends.
      Kor3dVector d0, d1, unused;
      if (head == tail) {
        fitted_tangents(fit_points(face, head), face->piece_pars[head], fits_at_own_parameters(face), d0, d1);
      } else {
        fitted_tangents(fit_points(face, head), face->piece_pars[head], fits_at_own_parameters(face), d0, unused);
        fitted_tangents(fit_points(face, tail), face->piece_pars[tail], fits_at_own_parameters(face), unused, d1);
      }
      if (d0.length() > 0.5) add_tangent(first_back ? first->end : first->start, d0);
      if (d1.length() > 0.5) add_tangent(last_back ? last->start : last->end, d1);
      at_corner[{first, first_back}] = true;
      at_corner[{last, !last_back}] = true;
    }
  }
  for (const Face* face : faces())
    for (const KorArray<Connection*>* side : face->sides)
      for (const Connection* c : *side)
        for (const bool at_end : {false, true})
          if (!at_corner.count({c, at_end}))
            add_tangent(at_end ? c->end : c->start, qstp_end_tangent(c->points, at_end));
  const std::map<const Knot*, Kor3dVector> knot_normals = qstp_knot_normals(tangents);

  // The estimated surface of every face, fitted to its boundary pieces as
  // its surfaces' edges follow them.
  std::map<const Face*, QstpHeight> heights;
  for (const Face* face : faces()) {
    const std::size_t n = face->sides.size();
    const std::size_t n_pieces = n == 4 ? 4 : 2 * n;
    KorArray<KorArray<Kor3dPoint>> pieces;
    for (std::size_t k = 0; k < n_pieces; ++k) pieces.append(fit_points(face, k));
    const Connection* c = face->sides.first() && !face->sides.first()->empty() ? face->sides.first()->first() : nullptr;
    const auto up = c ? knot_normals.find(c->start) : knot_normals.end();
    heights.emplace(face, qstp_fit_height(pieces, up != knot_normals.end() ? up->second : Kor3dVector(0.0, 0.0, 1.0)));
  }
  auto height_of = [&heights](const Face* face) -> const QstpHeight* {
    const auto found = face ? heights.find(face) : heights.end();
    return found != heights.end() ? &found->second : nullptr;
  };

  // The field of every connection: the knots' normals blended by the length
  // along it, each turned square to the connection.
  std::map<const Connection*, QstpLine> along;
  for (const Face* face : faces()) {
    for (const KorArray<Connection*>* side : face->sides) {
      if (!side) return false;
      for (const Connection* c : *side) {
        if (!c || !c->start || !c->end || c->points.size() < 2) return false;
        if (along.count(c)) continue;
        const QstpLine line = qstp_connection_line(c, knot_normals, height_of(c->face1), height_of(c->face2));
        along.emplace(c, line);
      }
    }
  }

  struct InnerLine {
    Face* face;
    std::size_t index;
    QstpLine line;
  };
  std::vector<InnerLine> inner_lines;
  for (Face* face : faces()) {
    const std::size_t n = face->sides.size();
    KorArray<const QstpLine*> own;
    for (const KorArray<Connection*>* side : face->sides)
      for (const Connection* c : *side) own.append(&along.at(c));
    // Each boundary piece takes the planes of the connection it runs on.
    const std::size_t n_pieces = n == 4 ? 4 : 2 * n;
    for (std::size_t k = 0; k < n_pieces; ++k) {
      const QstpLine line = qstp_piece_line(fit_points(face, k), own);
      planes.lines[&face->piece_points[k]] = line;
    }
    if (n == 4) continue;

    // The middles of the sides with their planes, the centre between them
    // and its plane.
    KorArray<Kor3dPoint> middles;
    KorArray<Kor3dVector> normals;
    Kor3dVector sum(0.0, 0.0, 0.0);
    Kor3dVector centre_normal(0.0, 0.0, 0.0);
    for (std::size_t s = 0; s < n; ++s) {
      const QstpLine& half = planes.lines[&face->piece_points[2 * s + 1]];
      middles.append(half.points.first());
      Kor3dVector normal = half.normals.first();
      if (!normals.empty() && normal % normals.first() < 0.0) normal = -normal;
      normals.append(normal);
      sum += half.points.first().vector();
      centre_normal += normal;
    }
    const Kor3dPoint average(sum * (1.0 / static_cast<double>(n)));
    // The middles' average lies off a curved face by about as much as the
    // middles' tangent planes, followed to it, lie off on the other side:
    // half of that correction puts a face curved like a paraboloid's
    // through its centre exactly.
    Kor3dVector correction(0.0, 0.0, 0.0);
    for (std::size_t s = 0; s < n; ++s)
      correction += normals[s] * (normals[s] % (average - middles[s])) * (0.5 / static_cast<double>(n));
    Kor3dPoint centre = average - correction;
    const QstpHeight* height = height_of(face);
    // With an estimated surface, the centre lies on it above the middles'
    // centroid, with its normal there.
    double xc = 0.0, yc = 0.0;
    if (height && height->valid) {
      for (std::size_t s = 0; s < n; ++s) {
        double x = 0.0, y = 0.0;
        height->coords(middles[s], x, y);
        xc += x / static_cast<double>(n);
        yc += y / static_cast<double>(n);
      }
      centre = height->point(xc, yc);
      const Kor3dVector normal = height->unit_normal(xc, yc);
      centre_normal = normal % centre_normal < 0.0 ? -normal : normal;
    }
    if (!centre_normal.normalize()) return false;

    // Each inner line: the cubic from the side's middle to the centre that
    // leaves and arrives along the chord turned into the planes there, or,
    // with an estimated surface, along the line above the straight way
    // between them on it (turned into the planes). Its planes follow the
    // estimated surface, turned at both ends into the planes there.
    for (std::size_t s = 0; s < n; ++s) {
      const Kor3dPoint m = middles[s];
      const Kor3dVector chord = centre - m;
      const double length = chord.length();
      if (!(length > 0.0)) return false;
      Kor3dVector t0 = qstp_across(chord, normals[s]) * length;
      Kor3dVector t1 = qstp_across(chord, centre_normal) * length;
      double xs = 0.0, ys = 0.0;
      Kor3dVector lift0, lift1;
      if (height && height->valid) {
        height->coords(m, xs, ys);
        Kor3dVector dx, dy;
        height->point(xs, ys, &dx, &dy);
        lift0 = dx * (xc - xs) + dy * (yc - ys);
        height->point(xc, yc, &dx, &dy);
        lift1 = dx * (xc - xs) + dy * (yc - ys);
        t0 = lift0 - normals[s] * ((lift0 % normals[s]) / normals[s].sq_length());
        t1 = lift1 - centre_normal * (lift1 % centre_normal);
      }
      Kor3dVector start_normal, end_normal;
      if (height && height->valid) {
        start_normal = height->unit_normal(xs, ys);
        if (start_normal % normals[s] < 0.0) start_normal = -start_normal;
        end_normal = centre_normal;
      }
      QstpLine line;
      for (int k = 0; k < kQstpInnerPoints; ++k) {
        const double t = static_cast<double>(k) / (kQstpInnerPoints - 1);
        const double t2 = t * t, t3 = t2 * t;
        const Kor3dPoint p(m.vector() * (2 * t3 - 3 * t2 + 1) + t0 * (t3 - 2 * t2 + t) +
                           centre.vector() * (-2 * t3 + 3 * t2) + t1 * (t3 - t2));
        const Kor3dVector d = (centre - m) * (6 * t - 6 * t2) + t0 * (3 * t2 - 4 * t + 1) + t1 * (3 * t2 - 2 * t);
        line.points.append(p);
        Kor3dVector normal = normals[s] * (1.0 - t) + centre_normal * t;
        if (height && height->valid) {
          double x = 0.0, y = 0.0;
          height->coords(p, x, y);
          Kor3dVector estimate = height->unit_normal(x, y);
          if (estimate % normal < 0.0) estimate = -estimate;
          normal = estimate + (normals[s] - start_normal) * (1.0 - t) + (centre_normal - end_normal) * t;
        }
        line.normals.append(qstp_across(normal, d));
      }
      inner_lines.push_back({face, s, line});
    }
  }
  // Only a complete set of planes changes the faces' inner lines.
  for (const InnerLine& inner : inner_lines) {
    Face* face = inner.face;
    face->inner_points[inner.index] = inner.line.points;
    // The cubic's own parameters: a fit at them gives the cubic back with
    // the tangents it leaves and reaches the planes by (chord lengths would
    // turn them where the line bends).
    KorArray<double>& pars = face->inner_pars[inner.index];
    pars.resize(0);
    for (int k = 0; k < kQstpInnerPoints; ++k) pars.append(static_cast<double>(k) / (kQstpInnerPoints - 1));
    planes.lines[&face->inner_points[inner.index]] = inner.line;
  }
  return true;
}

void KorDMFuncQuickSurfacing::impose_tangent_planes(KorDMObject* object,
                                                    const KorArray<Kor3dPoint>* const boundaries[4],
                                                    const TangentPlanes& planes) {
  const auto* fitted = object ? dynamic_cast<const KorCgControlPointSurface*>(object->get_working_entity()) : nullptr;
  if (!fitted || !fitted->is_valid() || fitted->is_rational()) return;
  const QstpLine* lines[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int e = 0; e < 4; ++e) {
    const auto found = boundaries[e] ? planes.lines.find(boundaries[e]) : planes.lines.end();
    if (found != planes.lines.end()) lines[e] = &found->second;
  }
  std::unique_ptr<KorCgControlPointSurface> result = qstp_hold_planes(*fitted, lines);
  if (!result) return;

  // A net whose rows beside the edges cannot follow the planes along all of
  // its edges at once (a strongly curved corner surface of a face of three,
  // five or six sides, whose planes turn along every side) gets two more
  // degrees in both directions: the same surface and edges with more rows
  // to hold the planes by. It is kept only where it holds them better and
  // does not fold.
  double angle_tolerance = kQstpAngleTolerance;
  if (topo_) {
    const KorDMParam::Topo given = topo_->get_parameter();
    if (given.tolerances_1[1] > 0.0 && std::isfinite(given.tolerances_1[1])) angle_tolerance = given.tolerances_1[1];
  }
  const double miss = qstp_plane_miss(*result, lines);
  if (miss > kQstpRaiseShare * angle_tolerance) {
    std::unique_ptr<KorCgControlPointSurface> raised(dynamic_cast<KorCgControlPointSurface*>(fitted->clone()));
    if (raised && raised->change_degree_u(raised->degree_u() + kQstpRaiseDegree).ok() &&
        raised->change_degree_v(raised->degree_v() + kQstpRaiseDegree).ok()) {
      std::unique_ptr<KorCgControlPointSurface> held = qstp_hold_planes(*raised, lines);
      if (held && qstp_plane_miss(*held, lines) < miss && qstp_keeps_side(*held, *fitted)) result = std::move(held);
    }
  }
  object->update_geometry(result.get(), false);
}

void KorDMFuncQuickSurfacing::largest_inner_deviation(double& angle, double& gap) {
  angle = 0.0;
  gap = 0.0;
  for (const Face* face : faces()) {
    if (!face) continue;
    const std::size_t n = face->sides.size();
    if (n < 3 || n == 4 || face->surfaces.size() != n) continue;
    // Surface i ends along inner line i + 1 at v = 1 (from its side at u = 1
    // to the centre at u = 0); surface i + 1 begins along it at u = 0 (from
    // the centre at v = 1 to the side at v = 0).
    for (std::size_t i = 0; i < n; ++i) {
      const KorDMObject* first = face->surfaces[i];
      const KorDMObject* second = face->surfaces[(i + 1) % n];
      const auto* a = first ? dynamic_cast<const KorCgSurface*>(first->get_working_entity()) : nullptr;
      const auto* b = second ? dynamic_cast<const KorCgSurface*>(second->get_working_entity()) : nullptr;
      if (!a || !b) continue;
      for (int sample = 0; sample < kQstpJoinSamples; ++sample) {
        const double t = (sample + 0.5) / kQstpJoinSamples;
        Kor3dPoint pa, pb;
        const Kor3dVector na = qstp_unit_normal(*a, 1.0 - t, 1.0, pa);
        const Kor3dVector nb = qstp_unit_normal(*b, 0.0, t, pb);
        gap = std::fmax(gap, pa.distance(pb));
        const double la = na.length(), lb = nb.length();
        if (!(la > 0.0) || !(lb > 0.0)) {
          angle = INFINITY;
          continue;
        }
        angle = std::fmax(angle, std::acos(std::fmin(1.0, std::fabs(na % nb) / (la * lb))));
      }
    }
  }
}
