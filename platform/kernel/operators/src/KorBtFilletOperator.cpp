// KorBtFilletOperator: the rolling ball between two supports and a limit, its
// sections skinned into the fillet, the supports trimmed and sewn to it.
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

namespace {
int g_fillet_next_condition = -1;
int g_fillet_next_indicator = 0;
bool g_fillet_next_at_merge = false;
KorBtFilletOperator::Observer g_fillet_observer = nullptr;
void* g_fillet_observer_data = nullptr;

constexpr int kFilletMaxStations = 4096;
constexpr int kFilletNewtonSteps = 40;
constexpr int kFilletRefinements = 7;
constexpr int kFilletSeedGrid = 12;
constexpr int kFilletCheckRows = 4;      // samples between two stations in the checks
constexpr int kFilletCheckCols = 8;      // samples across a section in the checks
constexpr int kFilletEnvelopeCols = 32;  // samples across the fillet against the rolling-ball surface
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

bool fillet_inside(const FilletShell& s, const KorBrFace* face, const KorUVPar& uv, const KelCgDistInfo& info) {
  if (info.on_boundary) return false;
  if (s.whole_surface) return true;
  return face->param_in_face(uv);
}

// The closest contact of the shell to p: the last face first (from the last
// uv), then every face; an inside foot wins over an outside one.
bool fillet_closest(FilletShell& s, const Kor3dPoint& p, FilletContact& contact) {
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

// Gaussian elimination with partial pivoting of a small dense system.
bool fillet_solve(int n, double a[4][5], double x[4]) {
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (!(std::fabs(a[pivot][col]) > 1e-14)) return false;
    for (int c = 0; c <= n; ++c) std::swap(a[col][c], a[pivot][c]);
    for (int r = col + 1; r < n; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int c = col; c <= n; ++c) a[r][c] -= f * a[col][c];
    }
  }
  for (int r = n - 1; r >= 0; --r) {
    double s = a[r][n];
    for (int c = r + 1; c < n; ++c) s -= a[r][c] * x[c];
    x[r] = s / a[r][r];
  }
  return true;
}

// Normal curvature of the surface at uv in the tangent direction w, with
// respect to the normal n.
double fillet_normal_curvature(const KorCgSurfaceEval& surface, const KorUVPar& uv, const Kor3dVector& w,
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
bool fillet_arc(const Kor3dPoint& c, const Kor3dPoint& a, const Kor3dPoint& b, Kor3dPoint& middle, double& weight) {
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
bool fillet_circumcentre(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c, Kor3dPoint& centre) {
  const Kor3dVector ea = a - c, eb = b - c;
  const Kor3dVector axis = ea * eb;
  const double area2 = axis % axis;
  if (!(area2 > 1e-20 * (ea % ea) * (eb % eb))) return false;
  centre = c + ((eb * (ea % ea) - ea * (eb % eb)) * axis) / (2.0 * area2);
  return true;
}

// The quintic Bezier piece from a (derivatives da, dda) to b (db, ddb).
void fillet_quintic(const Kor3dPoint& a, const Kor3dVector& da, const Kor3dVector& dda, const Kor3dPoint& b,
                    const Kor3dVector& db, const Kor3dVector& ddb, Kor3dPoint out[6]) {
  out[0] = a;
  out[1] = a + da / 5.0;
  out[2] = Kor3dPoint(out[1].vector() * 2.0 - out[0].vector() + dda / 20.0);
  out[5] = b;
  out[4] = b - db / 5.0;
  out[3] = Kor3dPoint(out[4].vector() * 2.0 - out[5].vector() + ddb / 20.0);
}

double fillet_angle_between_normals(const Kor3dVector& a, const Kor3dVector& b) {
  const double angle = a.angle(b);
  return std::min(angle, kFilletPi - angle);
}
}  // namespace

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
  bool solve(const Kor3dPoint& o, const Kor3dVector& t, Station& station, bool lost[3], bool& below_minimum) {
    Kor3dPoint c = station.centre;
    double r = station.radius;
    below_minimum = false;
    bool converged = false;
    double residual[3] = {0, 0, 0};
    for (int it = 0; it < kFilletNewtonSteps; ++it) {
      for (int k = 0; k < 3; ++k)
        if (!fillet_closest(shells[k], c, contacts[k]))
          return stop(MarchingStopped, k == 2 ? LimitLost : k + 1, "no contact");
      const int n_shells = below_minimum ? 2 : 3;
      double a[4][5];
      int row = 0;
      for (int k = 0; k < n_shells; ++k, ++row) {
        const Kor3dVector& n = contacts[k].normal;
        const double d = (c - contacts[k].point) % n;
        residual[k] = d - r;
        a[row][0] = n.x();
        a[row][1] = n.y();
        a[row][2] = n.z();
        a[row][3] = -1.0;
        a[row][4] = -(d - r);
      }
      a[row][0] = t.x();
      a[row][1] = t.y();
      a[row][2] = t.z();
      a[row][3] = 0.0;
      a[row][4] = -((c - o) % t);
      ++row;
      double x[4] = {0, 0, 0, 0};
      if (below_minimum) {
        // r is fixed: drop its column.
        for (int q = 0; q < 3; ++q) a[q][3] = a[q][4];
        if (!fillet_solve(3, a, x)) break;
        x[3] = 0.0;
      } else if (!fillet_solve(4, a, x)) {
        break;
      }
      const Kor3dVector dc(x[0], x[1], x[2]);
      double step = 1.0;
      const double size = std::max(r, 1e-3);
      const double move = std::max(dc.length(), std::fabs(x[3]));
      if (move > size) step = size / move;  // damped far from the solution
      c = c + dc * step;
      r += x[3] * step;
      if (!below_minimum && op.has_min_radius_ && r < op.min_radius_) {
        below_minimum = true;
        r = op.min_radius_;
        continue;
      }
      if (!std::isfinite(r) || !std::isfinite(c.x()) || !std::isfinite(c.y()) || !std::isfinite(c.z())) break;
      if (move < 1e-12 * (1.0 + c.vector().length() + r)) {
        converged = true;
        break;
      }
      if (move * step < 1e-10 * (1.0 + r) && it > 2) {
        converged = true;
        break;
      }
    }
    for (int k = 0; k < 3; ++k)
      if (!fillet_closest(shells[k], c, contacts[k]))
        return stop(MarchingStopped, k == 2 ? LimitLost : k + 1, "no contact");
    if (!converged || !(r > 0.0)) {
      if (below_minimum) return stop(MarchingStopped, BelowMinimumRadius, "no ball of the minimum radius fits");
      int worst = 0;
      for (int k = 1; k < 3; ++k)
        if (std::fabs(residual[k]) > std::fabs(residual[worst])) worst = k;
      return stop(MarchingStopped, worst == 2 ? LimitLost : Newton1 + worst, "Newton failed");
    }
    // The ball touches every shell it is tangent to (the minimum-radius ball
    // only the supports).
    for (int k = 0; k < (below_minimum ? 2 : 3); ++k) {
      const double d = (c - contacts[k].point) % contacts[k].normal;
      if (std::fabs(d - r) > 1e-3 * tolerance + 1e-7 * (1.0 + r)) {
        if (below_minimum) return stop(MarchingStopped, BelowMinimumRadius, "no ball of the minimum radius fits");
        return stop(MarchingStopped, k == 2 ? LimitLost : Newton1 + k, "Newton failed");
      }
    }
    station.centre = c;
    station.radius = r;
    for (int k = 0; k < 3; ++k) {
      station.contact[k] = contacts[k].point;
      station.normal[k] = contacts[k].normal;
      lost[k] = !contacts[k].inside;
    }
    if (below_minimum) {
      // The section passes the ball's point nearest the limit.
      Kor3dVector toward = contacts[2].point - c;
      if (!toward.normalize()) toward = -contacts[2].normal;
      station.contact[2] = c + toward * r;
      station.normal[2] = -toward;
    }
    Kor3dVector spine = (station.normal[0] - station.normal[1]) * (station.normal[0] - station.normal[2]);
    if (below_minimum || !spine.normalize()) {
      spine = (station.normal[0] - station.normal[1]) * (station.contact[2] - c);
      if (!spine.normalize()) spine = t;
    }
    if (spine % t < 0.0) spine = -spine;
    station.spine = spine;
    return true;
  }

  // The seed station: a sample of the limit between the supports.
  bool seed(Station& station) {
    const KorBrShell* limit = shells[2].shell;
    bool found = false;
    double best = HUGE_VAL;
    Kor3dPoint q_best, p1_best, p2_best;
    KorUVPar uv_best;
    const KorBrFace* face_best = nullptr;
    for (std::size_t k = 0; k < limit->n_faces(); ++k) {
      const KorBrFace* face = limit->face(k);
      if (!face || !face->geometry()) continue;
      KorInterval ur, vr;
      if (face->get_uv_ranges(ur, vr).failed()) continue;
      for (int i = 0; i <= kFilletSeedGrid; ++i)
        for (int j = 0; j <= kFilletSeedGrid; ++j) {
          const KorUVPar uv(ur.start() + (ur.end() - ur.start()) * (i + 0.5) / (kFilletSeedGrid + 1),
                            vr.start() + (vr.end() - vr.start()) * (j + 0.5) / (kFilletSeedGrid + 1));
          if (!face->param_in_face(uv)) continue;
          const Kor3dPoint q = face->position(uv);
          FilletContact c1, c2;
          if (!fillet_closest(shells[0], q, c1) || !fillet_closest(shells[1], q, c2)) continue;
          const Kor3dVector across = c2.point - c1.point;
          if (!((q - c1.point) % across > 0.0) || !((q - c2.point) % across < 0.0)) continue;
          const double d1 = q.distance(c1.point), d2 = q.distance(c2.point);
          // Halfway between the supports, nearest the limit's middle row.
          const double score = std::fabs(d1 - d2) + 1e-3 * std::fabs(i - 0.5 * kFilletSeedGrid) * (d1 + d2);
          if (score < best) {
            best = score;
            found = true;
            q_best = q;
            p1_best = c1.point;
            p2_best = c2.point;
            uv_best = uv;
            face_best = face;
          }
        }
    }
    if (!found) return stop(NoStartCircle, 0, "the limit does not lie between the supports");
    // Orientations: the supports toward each other, the limit toward the
    // region the supports span.
    FilletContact c1, c2;
    shells[0].sign = shells[1].sign = shells[2].sign = 1.0;
    fillet_closest(shells[0], q_best, c1);
    fillet_closest(shells[1], q_best, c2);
    const Kor3dVector across = p2_best - p1_best;
    const double width = across.length();
    if (!(width > 0.0)) return stop(NoStartCircle, 0, "the supports touch");
    if (c1.normal % across < 0.0) shells[0].sign = -1.0;
    if (c2.normal % across > 0.0) shells[1].sign = -1.0;
    const double facing1 = std::fabs(c1.normal % across) / width, facing2 = std::fabs(c2.normal % across) / width;
    if (facing1 < 0.1 || facing2 < 0.1) return stop(NoStartCircle, 0, "the supports do not face each other");
    Kor3dVector n3;
    if (!face_best->oriented_normal(uv_best, n3)) return stop(NoStartCircle, 0, "the limit has no normal");
    const Kor3dPoint centre1 =
        Kor3dPoint((op.shells_[0]->bbox().center().vector() + op.shells_[1]->bbox().center().vector()) * 0.5);
    if (n3 % (centre1 - q_best) < 0.0) shells[2].sign = -1.0;
    n3 = n3 * shells[2].sign;
    if (std::fabs(n3 % (across / width)) > 0.99)
      return stop(NoStartCircle, 0, "the limit does not lie between the supports");
    station.radius = 0.5 * width;
    station.centre = q_best + n3 * station.radius;
    Kor3dVector t = c1.normal * shells[0].sign * (n3);
    if (!t.normalize()) t = across * n3;
    if (!t.normalize()) return stop(NoStartCircle, 0, "no spine direction");
    for (int k = 0; k < 3; ++k) contacts[k] = FilletContact();
    bool lost[3];
    bool below = false;
    const Kor3dPoint o = station.centre;
    if (!solve(o, t, station, lost, below)) {
      if (condition == MarchingStopped && indicator != BelowMinimumRadius)
        return stop(NoStartCircle, 0, "no circle at the start");
      return false;
    }
    if (lost[0] || lost[1] || lost[2]) return stop(NoStartCircle, 0, "the start circle touches outside the shells");
    return true;
  }

  // Curvature check of a station: no support may curve toward the ball
  // more tightly than the ball.
  bool curvature_ok(const Station& s) {
    for (int k = 0; k < 2; ++k) {
      Kor3dVector w = (s.contact[2] - s.contact[k]);
      w = w - s.normal[k] * (w % s.normal[k]);
      if (!w.normalize()) continue;
      FilletContact c = contacts[k];
      if (!fillet_closest(shells[k], s.centre, c)) continue;
      const double kappa = fillet_normal_curvature(*c.face, c.uv, w, s.normal[k]);
      if (kappa * s.radius > 1.0 + 1e-9)
        return stop(MarchingStopped, Curvature1 + k, "the support curves tighter than the ball");
    }
    return true;
  }

  // The stations again, evenly spaced along the centres' path (the ends
  // kept), `count` spans: the skinning interpolates over even parameters.
  bool resample(std::vector<Station>& stations, int count) {
    const std::size_t n = stations.size();
    std::vector<double> along(n, 0.0);
    for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + stations[i].centre.distance(stations[i - 1].centre);
    const double length = along.back();
    if (!(length > 0.0) || count < 1) return true;
    shells[0].whole_surface = shells[1].whole_surface = true;
    std::vector<Station> out;
    out.push_back(stations.front());
    std::size_t i = 0;
    for (int j = 1; j < count; ++j) {
      const double target = length * j / count;
      while (i + 2 < n && along[i + 1] < target) ++i;
      const double span = along[i + 1] - along[i];
      const double f = span > 0.0 ? std::clamp((target - along[i]) / span, 0.0, 1.0) : 0.0;
      Station st = stations[i];
      st.centre = stations[i].centre + (stations[i + 1].centre - stations[i].centre) * f;
      st.radius = stations[i].radius + (stations[i + 1].radius - stations[i].radius) * f;
      Kor3dVector t = stations[i].spine * (1.0 - f) + stations[i + 1].spine * f;
      if (!t.normalize()) t = stations[i].spine;
      for (int k = 0; k < 3; ++k) fillet_closest(shells[k], st.centre, contacts[k]);
      bool lost[3];
      bool below = false;
      const Kor3dPoint o = st.centre;
      if (!solve(o, t, st, lost, below)) return false;
      out.push_back(st);
    }
    out.push_back(stations.back());
    stations.swap(out);
    return true;
  }

  // Marches from `from` in direction sign * spine until an end; appends the
  // stations (not `from`) to `out`. `end` is the index of the end (0 first).
  bool march(const Station& from, double sign, double step, int end, std::vector<Station>& out) {
    Station current = from;
    for (int k = 0; k < 3; ++k) fillet_closest(shells[k], current.centre, contacts[k]);
    const bool support_surface = op.extend_[end] || (op.match_[end] && op.match_natural_);
    shells[0].whole_surface = shells[1].whole_surface = support_surface;
    int guard = 0;
    double h = step;
    while (true) {
      if (++guard > kFilletMaxStations || out.size() > static_cast<std::size_t>(kFilletMaxStations))
        return stop(MarchingStopped, 0, "too many stations");
      const Kor3dVector t = current.spine * sign;
      Station next = current;
      next.centre = current.centre + t * h;
      bool lost[3];
      bool below = false;
      const FilletContact saved[3] = {contacts[0], contacts[1], contacts[2]};
      if (!solve(next.centre, t, next, lost, below)) {
        // Beyond a shell's edge the ball has no solution: an end.
        const int failed_condition = condition, failed_indicator = indicator;
        const char* failed_message = message;
        condition = indicator = 0;
        bool outside = false;
        for (int k = 0; k < 3; ++k) {
          FilletContact c = saved[k];
          lost[k] = !fillet_closest(shells[k], current.centre + t * h, c) || !c.inside;
          outside = outside || lost[k];
          contacts[k] = saved[k];
        }
        if (!outside) {
          if (h > step * 1e-3 && failed_condition == MarchingStopped && failed_indicator >= Newton1 &&
              failed_indicator <= LimitLost) {
            h *= 0.5;
            continue;
          }
          return stop(failed_condition, failed_indicator, failed_message);
        }
      } else if ((next.spine = next.spine * sign).angle(current.spine) > 0.2 && h > step * 1e-3) {
        for (int k = 0; k < 3; ++k) contacts[k] = saved[k];
        h *= 0.5;
        continue;
      } else if (!lost[0] && !lost[1] && !lost[2]) {
        if (!curvature_ok(next)) return false;
        out.push_back(next);
        current = next;
        h = std::min(step, h * 2.0);
        continue;
      }
      // An end lies within this step: find the last station inside.
      for (int k = 0; k < 3; ++k) contacts[k] = saved[k];
      double lo = 0.0, hi = h;
      Station inside = current;
      for (int it = 0; it < 40 && hi - lo > 1e-9 * (1.0 + step); ++it) {
        const double mid = 0.5 * (lo + hi);
        Station probe = current;
        probe.centre = current.centre + t * mid;
        bool l[3];
        bool b = false;
        const bool solved = solve(probe.centre, t, probe, l, b);
        condition = indicator = 0;
        if (!solved || l[0] || l[1] || l[2]) {
          hi = mid;
        } else {
          lo = mid;
          inside = probe;
          inside.spine = inside.spine * sign;
        }
      }
      // Which shells the fillet leaves here: probed a little beyond.
      Station beyond = current;
      const double reach = std::min(h, lo + std::max(tolerance, 1e-6 * (1.0 + step)));
      beyond.centre = current.centre + t * reach;
      bool leaving[3] = {false, false, false};
      bool b = false;
      if (!solve(beyond.centre, t, beyond, leaving, b)) {
        condition = indicator = 0;
        leaving[0] = lost[0];
        leaving[1] = lost[1];
        leaving[2] = lost[2];
      }
      if (lo > 0.0) {
        if (!curvature_ok(inside)) return false;
        out.push_back(inside);
      }
      if (leaving[2] || (!leaving[0] && !leaving[1])) return true;  // the limit ends the fillet
      if (op.match_[end] || op.extend_[end]) return true;
      return stop(MarchingStopped, leaving[0] ? Boundary1 : Boundary2, "a support ends before the limit");
    }
  }
};

KorBtFilletOperator::KorBtFilletOperator(KorBrShell* support1, KorBrShell* support2, KorBrShell* limit,
                                         KorObjectDependency* recorder, double offset, bool change_support1,
                                         bool change_support2, bool change_limit)
    : shells_{support1, support2, limit}, offset_(offset), change_{change_support1, change_support2, change_limit} {
  set_dependency_recorder(recorder);
}

KorBtFilletOperator::~KorBtFilletOperator() {
  clear_results();
}

void KorBtFilletOperator::clear_results() {
  delete fillet_;
  fillet_ = nullptr;
  for (KorBrShell* s : trimmed_) delete s;
  for (KorBrShell* s : merged_) delete s;
  for (KorCgEntity* e : intermediate_) delete e;
  trimmed_.clear();
  merged_.clear();
  intermediate_.clear();
  results_built_ = false;
}

void KorBtFilletOperator::set_next_failure(int condition, int indicator, bool at_merge) {
  g_fillet_next_condition = condition;
  g_fillet_next_indicator = indicator;
  g_fillet_next_at_merge = at_merge;
}

void KorBtFilletOperator::set_run_observer(Observer observer, void* data) {
  g_fillet_observer = observer;
  g_fillet_observer_data = data;
}

void KorBtFilletOperator::set_extend(bool first, bool second) {
  extend_[0] = first;
  extend_[1] = second;
}
void KorBtFilletOperator::set_match_edgecurves(bool first, bool second) {
  match_[0] = first;
  match_[1] = second;
}
void KorBtFilletOperator::set_continuity_to_shell(int shell, int quality) {
  if (shell == 0 || shell == 1) quality_[shell] = quality;
}
void KorBtFilletOperator::set_midradius(double radius) {
  has_min_radius_ = true;
  min_radius_ = radius;
}
void KorBtFilletOperator::set_trim_underlying_shell(int shell, bool trim) {
  if (shell == 0 || shell == 1) trim_[shell] = trim;
}

const KorCgSurface* KorBtFilletOperator::fillet_surface() const {
  if (fillet_ && fillet_->n_faces() > 0) return fillet_->face(0)->geometry();
  if (!merged_.empty() && merged_[0]->n_faces() > 0) return merged_[0]->face(0)->geometry();
  return nullptr;
}

KorResult KorBtFilletOperator::fail(int condition, int indicator, const char* message) {
  error_.number = condition;
  error_.indicators.clear();
  if (indicator > 0) error_.indicators.push_back(indicator);
  stations_.clear();
  clear_results();
  return KorBtErr::make_result(2, condition, message);
}

void KorBtFilletOperator::get_deviation_values(KorArray<double>& values) const {
  values = deviation_values_;
}
void KorBtFilletOperator::get_deviation_points(KorArray<Kor3dPoint>& points) const {
  points = deviation_points_;
}
void KorBtFilletOperator::get_manipulator_planes(KorArray<Kor3dPlane>& planes) const {
  planes = planes_;
}

KorResult KorBtFilletOperator::perform_operation() {
  error_ = ErrorCondition();
  merge_error_ = ErrorCondition();
  merge_result_ = KorResult();
  clear_results();
  stations_.clear();
  qualities_.clear();
  deviation_values_.clear();
  deviation_points_.clear();
  planes_.clear();
  if (g_fillet_observer) g_fillet_observer(*this, g_fillet_observer_data);
  if (g_fillet_next_condition >= 0 && !g_fillet_next_at_merge) {
    const int condition = g_fillet_next_condition, indicator = g_fillet_next_indicator;
    g_fillet_next_condition = -1;
    return fail(condition, indicator, "fillet: failure switch");
  }
  for (KorBrShell* s : shells_)
    if (!s || s->n_faces() == 0) return fail(BadSettings, 0, "a shell is missing or has no face");
  if (!std::isfinite(offset_)) return fail(BadSettings, 0, "the offset is not finite");
  if (has_min_radius_ && !(std::isfinite(min_radius_) && min_radius_ >= 0.0))
    return fail(BadSettings, 0, "the minimum radius is negative or not finite");
  const bool by_segment_tolerance = segment_type_ >= 4 && segment_type_ <= 6;
  if (by_segment_tolerance && !(std::isfinite(seg_tolerance_) && seg_tolerance_ >= 0.0))
    return fail(BadSettings, 0, "the segment tolerance is negative or not finite");
  for (int k = 0; k < 2; ++k)
    if (quality_[k] == 6) return fail(MarchingStopped, ContinuityUnreachable, "G3 continuity is not reachable");
  const bool g2[2] = {quality_[0] == 4, quality_[1] == 4};

  Work work(*this);
  for (int k = 0; k < 3; ++k) work.shells[k].shell = shells_[k];
  work.tolerance = options_.effective_tolerance();
  if (!(work.tolerance > 0.0) || !std::isfinite(work.tolerance))
    work.tolerance = KorGtApproximationOptions::default_tolerance();
  if (by_segment_tolerance && seg_tolerance_ > 0.0) work.tolerance = seg_tolerance_;
  work.g1_tolerance = options_.get_G1_angle_tolerance();
  if (!(work.g1_tolerance > 0.0) || !std::isfinite(work.g1_tolerance)) work.g1_tolerance = 0.0087;
  work.g2_tolerance = options_.get_G2_relative_tolerance();
  if (!(work.g2_tolerance > 0.0) || !std::isfinite(work.g2_tolerance)) work.g2_tolerance = 5.0;

  Station seed;
  if (!work.seed(seed)) return fail(work.condition, work.indicator, work.message);
  if (!work.curvature_ok(seed)) return fail(work.condition, work.indicator, work.message);

  // Step from the fillet's size: the shells' extent bounds the length.
  const Kor3dBBox box = shells_[2]->bbox();
  const double extent = box.diagonal().length();
  int fixed_count = segment_type_ == 1 ? 9 : segment_type_ == 2 ? 17 : 0;
  double step = fixed_count > 0 ? extent / (fixed_count - 1) : std::max(seed.radius, extent / 16.0);
  step = std::min(step, extent / 4.0);
  if (!(step > 0.0)) return fail(NoStartCircle, 0, "the limit has no extent");

  std::unique_ptr<KorCgSplineSurface> surface;
  const bool rational = !g2[0] && !g2[1];
  std::vector<Station> stations;
  double g0 = 0.0, g1 = 0.0;
  for (int pass = 0; pass < kFilletRefinements; ++pass) {
    std::vector<Station> back, ahead;
    if (!work.march(seed, -1.0, step, 0, back)) return fail(work.condition, work.indicator, work.message);
    if (!work.march(seed, 1.0, step, 1, ahead)) return fail(work.condition, work.indicator, work.message);
    stations.assign(back.rbegin(), back.rend());
    stations.push_back(seed);
    stations.insert(stations.end(), ahead.begin(), ahead.end());
    if (stations.size() < 2) return fail(MarchingStopped, LimitLost, "the fillet has no length");
    {
      double length = 0.0;
      for (std::size_t i = 1; i < stations.size(); ++i) length += stations[i].centre.distance(stations[i - 1].centre);
      const int spans = fixed_count > 0 && pass == 0 ? fixed_count - 1
                                                     : std::max(1, static_cast<int>(std::ceil(length / step - 1e-9)));
      if (!work.resample(stations, spans)) return fail(work.condition, work.indicator, work.message);
    }
    // Sections.
    const int n_u = static_cast<int>(stations.size());
    std::vector<Kor3dPoint> poles;
    std::vector<double> weights;
    // The section of a station's ball: its poles (and weights) appended; false with the message when it
    // folds.
    const char* folds = "";
    auto section_of = [&](const Station& s, std::vector<Kor3dPoint>& out_poles, std::vector<double>& out_weights) {
      const double r = s.radius + offset_;
      if (!(r > 1e-9 * (1.0 + s.radius))) {
        folds = "the offset folds the section";
        return false;
      }
      if (s.centre.out_of_range()) {
        folds = "the fillet leaves model space";
        return false;
      }
      Kor3dPoint p[3];
      for (int k = 0; k < 3; ++k) p[k] = s.centre + (s.contact[k] - s.centre) * (r / s.radius);
      // The section is the ball's characteristic circle, where the rolling ball touches the fillet: the
      // circle through the three contacts on the ball (a great circle only where the radius stays put).
      Kor3dPoint circle = s.centre;
      if (!fillet_circumcentre(p[0], p[1], p[2], circle)) circle = s.centre;
      if (rational) {
        Kor3dPoint m1, m2;
        double w1 = 1.0, w2 = 1.0;
        if (!fillet_arc(circle, p[0], p[2], m1, w1) || !fillet_arc(circle, p[2], p[1], m2, w2)) {
          folds = "the section turns by half a circle or more";
          return false;
        }
        out_poles.insert(out_poles.end(), {p[0], m1, p[2], m2, p[1]});
        out_weights.insert(out_weights.end(), {1.0, w1, 1.0, w2, 1.0});
      } else {
        // Two quintic pieces, each meeting the ball's arc data at p3 and a
        // support's normal curvature at its contact (G2) or the ball's (G1).
        Kor3dPoint half[2][6];
        for (int k = 0; k < 2; ++k) {
          const Kor3dVector ea = p[k] - circle, eb = p[2] - circle;
          const double angle = ea.angle(eb);
          if (!(angle < kFilletPi - 1e-6) || !(angle > 1e-9)) {
            folds = "the section turns by half a circle or more";
            return false;
          }
          Kor3dVector axis = ea * eb;
          if (!axis.normalize()) {
            folds = "the section degenerates";
            return false;
          }
          const double rc = ea.length();  // the characteristic circle's radius
          const double length = rc * angle;
          Kor3dVector ta = axis * ea, tb = axis * eb;
          ta.normalize();
          tb.normalize();
          double kappa_a = 1.0 / rc;
          Kor3dVector toward_a = -(ea / ea.length());
          if (g2[k]) {
            // The support's normal curvature along the section, for the
            // parallel curve at the offset.
            FilletContact c;
            work.shells[k].whole_surface = true;
            if (fillet_closest(work.shells[k], s.contact[k], c)) {
              const double kappa = fillet_normal_curvature(*c.face, c.uv, ta, s.normal[k]);
              const double denominator = 1.0 + offset_ * kappa;
              kappa_a = std::fabs(denominator) > 1e-12 ? kappa / denominator : kappa;
              toward_a = s.normal[k];
            }
          }
          const Kor3dVector toward_b = -(eb / eb.length());
          fillet_quintic(p[k], ta * length, toward_a * (kappa_a * length * length), p[2], tb * length,
                         toward_b * (length * length / rc), half[k]);
        }
        for (int j = 0; j < 6; ++j) out_poles.push_back(half[0][j]);
        for (int j = 4; j >= 0; --j) out_poles.push_back(half[1][j]);
      }
      return true;
    };
    for (const Station& s : stations)
      if (!section_of(s, poles, weights)) return fail(MarchingStopped, SectionFolds, folds);
    const KorSbQrtBSpline basis_v =
        rational ? KorSbQrtBSpline(2, {0.0, 0.5, 1.0}, {3, 2, 3}) : KorSbQrtBSpline(5, {0.0, 0.5, 1.0}, {6, 5, 6});
    surface.reset(korbt_skin_sections(poles, rational ? &weights : nullptr, n_u, basis_v));
    if (!surface) return fail(MarchingStopped, SectionFolds, "the sections cannot be skinned");

    // Checks between the stations: the distance from the exact rolling-ball surface, the G1 angle (and
    // the G2 curvature) along both supports. The exact balls are solved at equal steps between the
    // stations (the stations' own balls among them); the rolling-ball surface is their envelope, so a
    // point's signed distance from it is the smallest of |x - c| - r over the balls near it (refined
    // by a parabola through the three smallest), which also sees a point inside a neighbouring ball.
    g0 = 0.0;
    g1 = 0.0;
    double g2_worst = 0.0;
    bool fine = true;
    constexpr int per_span = kFilletCheckRows + 1;
    std::vector<Kor3dPoint> ball_centres(static_cast<std::size_t>((n_u - 1) * per_span + 1));
    std::vector<double> ball_radii(ball_centres.size());
    for (int i = 0; i < n_u; ++i) {
      ball_centres[static_cast<std::size_t>(i * per_span)] = stations[i].centre;
      ball_radii[static_cast<std::size_t>(i * per_span)] = stations[i].radius + offset_;
    }
    for (int i = 0; i + 1 < n_u; ++i)
      for (int q = 1; q <= kFilletCheckRows; ++q) {
        const double f = static_cast<double>(q) / per_span;
        Station exact = stations[i];
        exact.centre = stations[i].centre + (stations[i + 1].centre - stations[i].centre) * f;
        exact.radius = stations[i].radius + (stations[i + 1].radius - stations[i].radius) * f;
        bool lost[3];
        bool below = false;
        for (int k = 0; k < 3; ++k) fillet_closest(work.shells[k], exact.centre, work.contacts[k]);
        const Kor3dPoint o = exact.centre;
        if (!work.solve(o, stations[i].spine, exact, lost, below))
          return fail(work.condition, work.indicator, work.message);
        ball_centres[static_cast<std::size_t>(i * per_span + q)] = exact.centre;
        ball_radii[static_cast<std::size_t>(i * per_span + q)] = exact.radius + offset_;
        if (rational) continue;
        // Quintic sections: the exact section of this ball (two Bezier pieces over v in [0, 0.5] and
        // [0.5, 1]) against the surface, each point searched from where it would be skinned.
        std::vector<Kor3dPoint> section;
        std::vector<double> unused;
        if (!section_of(exact, section, unused) || section.size() != 11)
          return fail(MarchingStopped, SectionFolds, folds);
        const double u = (i + static_cast<double>(q) / per_span) / (n_u - 1);
        for (int j = 1; j < kFilletCheckCols; ++j) {
          const double v = static_cast<double>(j) / kFilletCheckCols;
          const int piece = v < 0.5 ? 0 : 1;
          const double t = piece == 0 ? 2.0 * v : 2.0 * v - 1.0;
          Kor3dPoint b[6];
          for (int k = 0; k < 6; ++k) b[k] = section[static_cast<std::size_t>(5 * piece + k)];
          for (int level = 5; level > 0; --level)
            for (int k = 0; k < level; ++k) b[k] = Kor3dPoint(b[k].vector() * (1.0 - t) + b[k + 1].vector() * t);
          KorUVPar uv;
          double d = 0.0;
          if (KelCgSrfDistPt(surface.get(), b[0], 1e-10, uv, d, KorUVPar(u, v)).failed()) d = HUGE_VAL;
          g0 = std::max(g0, d);
        }
      }
    auto envelope_distance = [&](const Kor3dPoint& x, int index) {
      const int last = static_cast<int>(ball_centres.size()) - 1;
      auto e = [&](int j) { return x.distance(ball_centres[static_cast<std::size_t>(j)]) - ball_radii[j]; };
      int best = std::clamp(index, 0, last);
      double value = e(best);
      for (int j = std::max(0, index - 2 * per_span); j <= std::min(last, index + 2 * per_span); ++j)
        if (e(j) < value) {
          value = e(j);
          best = j;
        }
      // The parabola through three neighbouring balls (kept inside the sequence at its ends); its
      // vertex counts where it lies between the outer two.
      if (last >= 2) {
        const int mid = std::clamp(best, 1, last - 1);
        const double a = e(mid - 1), b = e(mid), c = e(mid + 1);
        const double curvature = a - 2.0 * b + c;
        if (curvature > 0.0) {
          const double offset = 0.5 * (a - c) / curvature;  // vertex at mid + offset
          if (std::fabs(offset) <= 1.0) value = std::min(value, b - (c - a) * (c - a) / (8.0 * curvature));
        }
      }
      return value;
    };
    for (int i = 0; i + 1 < n_u && fine; ++i) {
      for (int q = 1; q <= kFilletCheckRows; ++q) {
        const double f = static_cast<double>(q) / per_span;
        const double u = (i + f) / (n_u - 1);
        if (rational) {
          for (int j = 0; j <= kFilletEnvelopeCols; ++j) {
            const double v = static_cast<double>(j) / kFilletEnvelopeCols;
            const Kor3dPoint x = surface->position(KorUVPar(u, v));
            g0 = std::max(g0, std::fabs(envelope_distance(x, i * per_span + q)));
          }
        }
        for (int k = 0; k < 2; ++k) {
          const double v = k == 0 ? 0.0 : 1.0;
          KorCgSurfaceJet jet;
          surface->evaluate_jet(KorUVPar(u, v), jet, 2);
          Kor3dVector n;
          if (!jet.unit_normal(n)) return fail(MarchingStopped, SectionFolds, "the fillet folds");
          FilletContact c = work.contacts[k];
          work.shells[k].whole_surface = true;
          if (!fillet_closest(work.shells[k], jet.position(), c)) continue;
          const double angle = fillet_angle_between_normals(n, c.normal);
          g1 = std::max(g1, angle);
          g0 = std::max(g0, std::fabs(jet.position().distance(c.point) - std::fabs(offset_)));
          if (g2[k]) {
            Kor3dVector across = k == 0 ? jet.dv() : -jet.dv();
            across = across - c.normal * (across % c.normal);
            if (across.normalize()) {
              const Kor3dVector nf = n % c.normal > 0.0 ? n : -n;
              const double kf = fillet_normal_curvature(*surface, KorUVPar(u, v), across, nf);
              const double ks = fillet_normal_curvature(*c.face, c.uv, across, c.normal);
              const double scale = std::max({std::fabs(kf), std::fabs(ks), 1e-6});
              g2_worst = std::max(g2_worst, 100.0 * std::fabs(kf - ks) / scale);
            }
          }
        }
      }
    }
    // The end spans once more, every eighth, each row against the exact ball solved there: in the end
    // spans the skinning's error peaks off the rows above.
    for (int i : {0, n_u - 2}) {
      if (!rational || i < 0) continue;
      for (int k = 1; k < 8; ++k) {
        const double f = k / 8.0;
        Station exact = stations[i];
        exact.centre = stations[i].centre + (stations[i + 1].centre - stations[i].centre) * f;
        exact.radius = stations[i].radius + (stations[i + 1].radius - stations[i].radius) * f;
        bool lost[3];
        bool below = false;
        for (int c = 0; c < 3; ++c) fillet_closest(work.shells[c], exact.centre, work.contacts[c]);
        const Kor3dPoint o = exact.centre;
        if (!work.solve(o, stations[i].spine, exact, lost, below))
          return fail(work.condition, work.indicator, work.message);
        const double u = (i + f) / (n_u - 1);
        const int index = i * per_span + static_cast<int>(std::lround(f * per_span));
        for (int j = 0; j <= kFilletEnvelopeCols; ++j) {
          const Kor3dPoint x = surface->position(KorUVPar(u, static_cast<double>(j) / kFilletEnvelopeCols));
          const double own = x.distance(exact.centre) - (exact.radius + offset_);
          g0 = std::max(g0, std::fabs(std::min(own, envelope_distance(x, index))));
        }
      }
    }
    fine = g0 <= work.tolerance && g1 <= work.g1_tolerance && g2_worst <= work.g2_tolerance;
    if (fine) break;
    if (pass + 1 == kFilletRefinements) {
      if (g2_worst > work.g2_tolerance)
        return fail(MarchingStopped, ContinuityUnreachable, "the G2 tolerance is not reached");
      break;
    }
    step *= 0.5;
  }
  stations_ = stations;

  // Folding: the surface normal must exist everywhere sampled.
  for (int i = 0; i <= 16; ++i)
    for (int j = 0; j <= 8; ++j) {
      Kor3dVector n;
      if (!surface->normal(KorUVPar(i / 16.0, j / 8.0), n))
        return fail(MarchingStopped, SectionFolds, "the fillet folds");
    }

  // Measured outputs along the three contacts.
  {
    const double vs[3] = {0.0, 1.0, 0.5};
    const int samples = std::max(33, 4 * static_cast<int>(stations.size()));
    for (int k = 0; k < 3; ++k) {
      double worst0 = 0.0, worst1 = 0.0;
      Kor3dPoint at0 = stations.front().contact[k], at1 = at0;
      FilletShell shell = work.shells[k];
      shell.whole_surface = true;
      FilletContact c;
      for (int i = 0; i <= samples; ++i) {
        const double u = static_cast<double>(i) / samples;
        KorCgSurfaceJet jet;
        surface->evaluate_jet(KorUVPar(u, vs[k]), jet, 1);
        Kor3dVector n;
        if (!jet.unit_normal(n) || !fillet_closest(shell, jet.position(), c)) continue;
        const double d = jet.position().distance(c.point);
        if (d >= worst0) {
          worst0 = d;
          at0 = jet.position();
        }
        const double a = fillet_angle_between_normals(n, c.normal);
        if (a >= worst1) {
          worst1 = a;
          at1 = jet.position();
        }
      }
      deviation_values_.append(worst0);
      deviation_points_.append(at0);
      deviation_values_.append(worst1);
      deviation_points_.append(at1);
    }
    const std::size_t picks[3] = {0, stations.size() / 2, stations.size() - 1};
    for (std::size_t i : picks) {
      const Station& s = stations[i];
      planes_.append(Kor3dPlane(s.centre, Kor3dDirection(s.spine), s.contact[0] - s.centre));
    }
  }

  auto* face = new KorBrFace(surface.release(), true);
  KorArray<KorBrFace*> faces;
  faces.append(face);
  const double tolerance = std::max(work.tolerance, 1e-6);
  fillet_ = new KorBrShell(faces, tolerance, tolerance);
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(qualities_, fillet_, g0, g1);
  if (detailed_) {
    begin_recording();
    record(shells_[2], fillet_, KorObjectDependency::Generation);
  }
  return KorResult();
}

KorResult KorBtFilletOperator::build_results() {
  if (results_built_) return merge_result_;
  results_built_ = true;
  auto merge_fail = [&](int indicator, const char* message) {
    merge_error_.number = TrimFailed;
    merge_error_.indicators.clear();
    if (indicator > 0) merge_error_.indicators.push_back(indicator);
    merge_result_ = KorBtErr::make_result(2, TrimFailed, message);
    return merge_result_;
  };
  if (!fillet_) return merge_fail(0, "no fillet to merge");
  if (g_fillet_next_condition >= 0 && g_fillet_next_at_merge) {
    const int condition = g_fillet_next_condition, indicator = g_fillet_next_indicator;
    g_fillet_next_condition = -1;
    merge_error_.number = condition;
    merge_error_.indicators.clear();
    if (indicator > 0) merge_error_.indicators.push_back(indicator);
    merge_result_ = KorBtErr::make_result(2, condition, "fillet: failure switch");
    return merge_result_;
  }
  if (!trim_[0] && !trim_[1]) {
    merged_.push_back(fillet_);
    fillet_ = nullptr;
    return merge_result_;
  }
  const KorCgSurface* surface = fillet_->face(0)->geometry();
  const double tolerance = fillet_->edge_tolerance();
  KorArray<KorBrFace*> sewn;
  sewn.append(fillet_->face(0)->clone());
  for (int k = 0; k < 2; ++k) {
    if (!trim_[k]) continue;
    // The contact curve: the fillet's boundary along this support.
    KorCgCurve* curve = nullptr;
    if (surface->extract_isoparametric_curve(1, k == 0 ? 0.0 : 1.0, curve).failed() || !curve)
      return merge_fail(ContactLost1 + k, "no contact curve");
    KorArray<KorCgCurve*> curves;
    curves.append(curve);
    KorArray<KorBrWire*> wires;
    if (KorBr_CreateWires(curves, wires, tolerance, 0).failed() || wires.size() != 1) {
      delete curve;
      return merge_fail(ContactLost1 + k, "no contact wire");
    }
    std::unique_ptr<KorBrWire> wire(wires[0]);
    KorArray<const KorBrWire*> trim_wires;
    trim_wires.append(wire.get());
    KorBrShell* pieces[2] = {nullptr, nullptr};
    const KorGt::SideIndicator sides[2] = {KorGt::LEFT_SIDE, KorGt::RIGHT_SIDE};
    for (int side = 0; side < 2; ++side) {
      std::unique_ptr<KorBrShell> copy(shells_[k]->clone());
      KorBtShellTrimOperator trim(copy.get(), &trim_wires, nullptr, true, std::min(1e-6, tolerance * 1e-2));
      trim.set_side_of_result(sides[side]);
      if (trim.perform_operation().failed() || !trim.get_result_shell()) {
        for (KorBrShell* piece : pieces) delete piece;
        return merge_fail(Boundary1 + k, "the support cannot be trimmed along its contact");
      }
      pieces[side] = trim.get_result_shell()->clone();
    }
    // The piece kept lies away from the limit (against the section's
    // direction at the contact); the other is cut off.
    const Station& s = stations_[stations_.size() / 2];
    Kor3dVector toward_limit = s.contact[2] - s.contact[k];
    toward_limit = toward_limit - s.normal[k] * (toward_limit % s.normal[k]);
    if ((pieces[0]->bbox().center() - s.contact[k]) % toward_limit >
        (pieces[1]->bbox().center() - s.contact[k]) % toward_limit)
      std::swap(pieces[0], pieces[1]);
    trimmed_.push_back(pieces[0]);
    intermediate_.push_back(pieces[1]);
    if (detailed_) {
      begin_recording();
      record(shells_[k], pieces[0], KorObjectDependency::Split);
    }
    for (std::size_t f = 0; f < pieces[0]->n_faces(); ++f) sewn.append(pieces[0]->face(f)->clone());
  }
  // The limit is dropped between the contacts.
  intermediate_.push_back(shells_[2]->clone());
  KorBrShellOptions options;
  options.tolerance = std::max(tolerance, 1e-5);
  KorBrShell* merged = nullptr;
  if (KorBr_CreateShell(sewn, merged, &options).failed() || !merged) {
    for (KorBrFace* f : sewn) delete f;
    return merge_fail(SectionFolds, "the fillet and the supports cannot be sewn");
  }
  if (merged->evaluate_shape() != KorBrShell::Open) {
    delete merged;
    return merge_fail(SectionFolds, "the fillet and the supports do not form one shell");
  }
  merged_.push_back(merged);
  return merge_result_;
}

namespace {
// Appends the held entities to the caller's array, which owns them from then on.
template <class Entity>
void fillet_hand_over(std::vector<Entity*>& held, KorArray<Entity*>& out) {
  for (Entity* e : held) out.append(e);
  held.clear();
}
}  // namespace

KorResult KorBtFilletOperator::get_result_shells(KorArray<KorBrShell*>& shells) {
  const KorResult r = build_results();
  if (!r.failed()) fillet_hand_over(trimmed_, shells);
  return r;
}

KorResult KorBtFilletOperator::get_merged_results(KorArray<KorBrShell*>& shells) {
  const KorResult r = build_results();
  if (!r.failed()) fillet_hand_over(merged_, shells);
  return r;
}

void KorBtFilletOperator::get_intermediate_entities(KorArray<KorCgEntity*>& entities) {
  fillet_hand_over(intermediate_, entities);
}
