// What the parts of the fillet operator (the march of the rolling ball, the
// run and its results) share: limits of the march, the contact of the ball with
// a shell, small geometric helpers and the state of one run.
#pragma once

#include <Eigen/Dense>

#include "KorBtFilletOperator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCgDist.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorBtShellTrimOperator.h"
#include "KorBtSkin.h"
#include "KorCgCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

// A named namespace rather than an anonymous one: KorBtFilletOperator::Work, a class of the
// operator, holds these types. The using-directive below makes the names as
// visible as anonymous ones (to later files of a unity batch too), so they
// follow the same rule: unique in the target.
namespace korbt_fillet {
constexpr int kFilletMaxStations = 4096;
constexpr int kFilletNewtonSteps = 40;
constexpr int kFilletRefinements = 7;
constexpr int kFilletSeedGrid = 12;
constexpr int kFilletCheckRows = 4;            // samples between two stations in the checks
constexpr int kFilletCheckCols = 8;            // samples across a section in the checks
constexpr int kFilletEnvelopeCols = 32;        // samples across the fillet against the rolling-ball surface
constexpr double kFilletPeakAllowance = 1.05;  // the reported deviation over the largest one measured
constexpr double kFilletPi = 3.14159265358979323846;

// A contact of the ball with one shell.
struct FilletContact {
  const KorBrFace* face = nullptr;
  KorUVPar uv;
  Kor3dPoint point;
  Kor3dVector normal;  // toward the ball
  bool inside = false;
};

// One shell as the march sees it: its faces, the orientation chosen at the
// start, the face of the last contact, and whether its faces' surfaces count
// instead of the faces.
struct FilletShell {
  const KorBrShell* shell = nullptr;
  double sign = 1.0;
  std::size_t last = 0;
  bool whole_surface = false;
};

inline bool fillet_inside(const FilletShell& s, const KorBrFace* face, const KorUVPar& uv, const KelCgDistInfo& info) {
  if (info.on_boundary) return false;
  if (s.whole_surface) return true;
  return face->param_in_face(uv);
}

// The closest contact of the shell to p: the last face first (from the last
// uv), then every face; an inside foot wins over an outside one.
inline bool fillet_closest(FilletShell& s, const Kor3dPoint& p, FilletContact& contact) {
  const std::size_t n = s.shell->n_faces();
  if (n == 0) return false;
  auto try_face = [&](std::size_t k, const KorUVPar* seed, FilletContact& out) {
    const KorBrFace* face = s.shell->face(k);
    const KorCgSurface* surface = face ? face->geometry() : nullptr;
    if (!surface) return false;
    KorUVPar uv;
    double distance = 0.0;
    Kor3dPoint foot;
    KelCgDistInfo info;
    const KorResult r = seed ? KelCgSrfDistPt(surface, p, 1e-11, uv, distance, *seed, &foot, &info)
                             : KelCgSrfDistPt(surface, p, 1e-11, uv, distance, &foot, &info);
    if (r.failed()) return false;
    Kor3dVector normal;
    if (!face->oriented_normal(uv, normal)) return false;
    out.face = face;
    out.uv = uv;
    out.point = foot;
    out.normal = normal * s.sign;
    out.inside = fillet_inside(s, face, uv, info);
    return true;
  };
  if (contact.face && s.last < n && s.shell->face(s.last) == contact.face) {
    const KorUVPar seed = contact.uv;
    FilletContact local;
    if (try_face(s.last, &seed, local) && local.inside) {
      contact = local;
      return true;
    }
  }
  bool found = false;
  double best = HUGE_VAL;
  bool best_inside = false;
  for (std::size_t k = 0; k < n; ++k) {
    FilletContact c;
    if (!try_face(k, nullptr, c)) continue;
    const double d = c.point.distance(p);
    if (!found || (c.inside && !best_inside) || (c.inside == best_inside && d < best)) {
      contact = c;
      s.last = k;
      best = d;
      best_inside = c.inside;
      found = true;
    }
  }
  return found;
}

// Solves the n x n system (n up to 4) whose right side is column n of `a`,
// by LU decomposition with partial pivoting; false when a pivot is not above
// 1e-14 (or not a number).
inline bool fillet_solve(int n, const double a[4][5], double x[4]) {
  Eigen::MatrixXd m(n, n);
  Eigen::VectorXd r(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) m(i, j) = a[i][j];
    r(i) = a[i][n];
  }
  const Eigen::PartialPivLU<Eigen::MatrixXd> lu(m);
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(lu.matrixLU()(i, i)) > 1e-14)) return false;
  const Eigen::VectorXd solution = lu.solve(r);
  for (int i = 0; i < n; ++i) x[i] = solution(i);
  return true;
}

// Normal curvature of the surface at uv in the tangent direction w, with
// respect to the normal n.
inline double fillet_normal_curvature(const KorCgSurfaceEval& surface, const KorUVPar& uv, const Kor3dVector& w,
                                      const Kor3dVector& n) {
  KorCgSurfaceJet jet;
  surface.evaluate_jet(uv, jet, 2);
  const Kor3dVector &su = jet.du(), &sv = jet.dv();
  const double e = su % su, f = su % sv, g = sv % sv;
  const double det = e * g - f * f;
  if (!(std::fabs(det) > 1e-300)) return 0.0;
  const double bu = w % su, bv = w % sv;
  const double a = (g * bu - f * bv) / det, b = (e * bv - f * bu) / det;
  const Kor3dVector tangent = su * a + sv * b;
  const double len2 = tangent % tangent;
  if (!(len2 > 0.0)) return 0.0;
  return (n % (jet.duu() * (a * a) + jet.duv() * (2.0 * a * b) + jet.dvv() * (b * b))) / len2;
}

// The control point and weight of the exact rational quadratic arc of centre
// c from a to b (the shorter arc; the angle must lie below pi).
inline bool fillet_arc(const Kor3dPoint& c, const Kor3dPoint& a, const Kor3dPoint& b, Kor3dPoint& middle,
                       double& weight) {
  const Kor3dVector ea = a - c, eb = b - c;
  const double r = ea.length();
  const double angle = ea.angle(eb);
  if (!(r > 0.0) || !(angle < kFilletPi - 1e-6)) return false;
  if (angle < 1e-12) {
    middle = Kor3dPoint((a.vector() + b.vector()) * 0.5);
    weight = 1.0;
    return true;
  }
  Kor3dVector bisector = ea + eb;
  if (!bisector.normalize()) return false;
  weight = std::cos(0.5 * angle);
  middle = c + bisector * (r / weight);
  return true;
}

// The centre of the circle through a, b and c; false when they lie (nearly) on one line.
inline bool fillet_circumcentre(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c, Kor3dPoint& centre) {
  const Kor3dVector ea = a - c, eb = b - c;
  const Kor3dVector axis = ea * eb;
  const double area2 = axis % axis;
  if (!(area2 > 1e-20 * (ea % ea) * (eb % eb))) return false;
  centre = c + ((eb * (ea % ea) - ea * (eb % eb)) * axis) / (2.0 * area2);
  return true;
}

// The quintic Bezier piece from a (derivatives da, dda) to b (db, ddb).
inline void fillet_quintic(const Kor3dPoint& a, const Kor3dVector& da, const Kor3dVector& dda, const Kor3dPoint& b,
                           const Kor3dVector& db, const Kor3dVector& ddb, Kor3dPoint out[6]) {
  out[0] = a;
  out[1] = a + da / 5.0;
  out[2] = Kor3dPoint(out[1].vector() * 2.0 - out[0].vector() + dda / 20.0);
  out[5] = b;
  out[4] = b - db / 5.0;
  out[3] = Kor3dPoint(out[4].vector() * 2.0 - out[5].vector() + ddb / 20.0);
}

inline double fillet_angle_between_normals(const Kor3dVector& a, const Kor3dVector& b) {
  const double angle = a.angle(b);
  return std::min(angle, kFilletPi - angle);
}
}  // namespace korbt_fillet

using namespace korbt_fillet;

// The state of one run.
struct KorBtFilletOperator::Work {
  KorBtFilletOperator& op;
  FilletShell shells[3];
  FilletContact contacts[3];
  double tolerance = 1e-3;
  double g1_tolerance = 0.0087;
  double g2_tolerance = 5.0;  // percent
  int condition = 0, indicator = 0;
  const char* message = "";

  explicit Work(KorBtFilletOperator& o) : op(o) {}

  bool stop(int c, int i, const char* text) {
    condition = c;
    indicator = i;
    message = text;
    return false;
  }

  // Solves the station: ball tangent to the three shells (or of the minimum
  // radius, touching the supports) with its centre in the plane through o
  // normal to t. `station` holds the start values and receives the result.
  // `lost` receives the contacts that lie outside their shells.
  bool solve(const Kor3dPoint& o, const Kor3dVector& t, Station& station, bool lost[3], bool& below_minimum);

  // The seed station: a sample of the limit between the supports.
  bool seed(Station& station);

  // Curvature check of a station: no support may curve toward the ball
  // more tightly than the ball.
  bool curvature_ok(const Station& s);

  // The stations again, evenly spaced along the centres' path (the ends
  // kept), `count` spans: the skinning interpolates over even parameters.
  bool resample(std::vector<Station>& stations, int count);

  // Marches from `from` in direction sign * spine until an end; appends the
  // stations (not `from`) to `out`. `end` is the index of the end (0 first).
  bool march(const Station& from, double sign, double step, int end, std::vector<Station>& out);
};
