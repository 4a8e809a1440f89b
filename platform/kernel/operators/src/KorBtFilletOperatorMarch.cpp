// The fillet operator's march: the station solved (the ball tangent to the
// three shells or of the minimum radius), the seed station, the curvature
// check, resampling and the march along the supports.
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
#include "KorBtFilletOperatorInternal.h"
#include "KorBtShellTrimOperator.h"
#include "KorBtSkin.h"
#include "KorCgCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

// Rolls a ball between two supports while it touches a limit shell, and records its positions as
// stations. The seed step samples the limit, fixes the orientation signs of the shells and solves
// a first station; the march steps along the spine from there to an end, and resampling spaces the
// stations evenly. All three rely on one Newton iteration for the centre and radius in a plane
// across the spine. They share the contacts and each shell's last face as starting points for the
// closest-point search, so a rejected step must put the contacts back. The signs must be set
// before marching or resampling.
bool KorBtFilletOperator::Work::solve(const Kor3dPoint& o, const Kor3dVector& t, Station& station, bool lost[3],
                                      bool& below_minimum) {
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
      // Linearised tangency: moving the centre by dc and the radius by dr changes d - r by n % dc
      // - dr, and that change has to cancel the present d - r. With d = 5.2 and r = 5 the right
      // side is -0.2.
      a[row][0] = n.x();
      a[row][1] = n.y();
      a[row][2] = n.z();
      a[row][3] = -1.0;
      a[row][4] = -(d - r);
    }
    // The last row holds the centre in the plane through o normal to t. Without it the ball could
    // slide along the supports and the system would have one equation too few.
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
    // One step moves at most by the radius, or by 1e-3 when the radius is smaller, so that a tiny
    // radius can still grow. With r = 2 and a move of 8 the step factor is 0.25.
    const double size = std::max(r, 1e-3);
    const double move = std::max(dc.length(), std::fabs(x[3]));
    if (move > size) step = size / move;  // damped far from the solution
    c = c + dc * step;
    r += x[3] * step;
    // Once the radius falls below the minimum it is pinned there and the limit leaves the
    // equations for the rest of this call. The convergence test is skipped because the centre must
    // first be solved for the new system.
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
    // A looser bound, accepted from the fourth iteration on. A damped step cannot pass it, since
    // its length is then the full allowed size.
    if (move * step < 1e-10 * (1.0 + r) && it > 2) {
      converged = true;
      break;
    }
  }
  // The contacts in the loop belong to the centre before its last step; the station needs those of
  // the final centre.
  for (int k = 0; k < 3; ++k)
    if (!fillet_closest(shells[k], c, contacts[k]))
      return stop(MarchingStopped, k == 2 ? LimitLost : k + 1, "no contact");
  if (!converged || !(r > 0.0)) {
    if (below_minimum) return stop(MarchingStopped, BelowMinimumRadius, "no ball of the minimum radius fits");
    // The shell with the largest remaining residual is named as the cause of the failure.
    int worst = 0;
    for (int k = 1; k < 3; ++k)
      if (std::fabs(residual[k]) > std::fabs(residual[worst])) worst = k;
    return stop(MarchingStopped, worst == 2 ? LimitLost : Newton1 + worst, "Newton failed");
  }
  // The ball touches every shell it is tangent to (the minimum-radius ball
  // only the supports).
  for (int k = 0; k < (below_minimum ? 2 : 3); ++k) {
    const double d = (c - contacts[k].point) % contacts[k].normal;
    // The final contacts can differ from those of the last equations, so tangency is measured
    // again. A tolerance of 1e-3 and r = 5 allow 1e-6 + 6e-7 = 1.6e-6.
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
    // A centre lying on the limit gives no direction, so the reversed normal of the limit stands
    // in.
    if (!toward.normalize()) toward = -contacts[2].normal;
    station.contact[2] = c + toward * r;
    station.normal[2] = -toward;
  }
  // Along the path each tangency gives n[k] % c' = r', so c' is perpendicular to both normal
  // differences and parallel to their cross product.
  Kor3dVector spine = (station.normal[0] - station.normal[1]) * (station.normal[0] - station.normal[2]);
  if (below_minimum || !spine.normalize()) {
    // With a fixed radius, or with normal differences that are parallel, the spine is taken normal
    // to the plane holding n[0] - n[1] and the line from the centre to the third contact.
    spine = (station.normal[0] - station.normal[1]) * (station.contact[2] - c);
    if (!spine.normalize()) spine = t;
  }
  // Callers count on a spine that points along the t they passed in; the march multiplies it by
  // its sign afterwards.
  if (spine % t < 0.0) spine = -spine;
  station.spine = spine;
  return true;
}

bool KorBtFilletOperator::Work::seed(Station& station) {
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
        // The 13 samples per direction sit in the middles of equal cells, from 0.5/13 to 12.5/13
        // of the range, so none falls on the end of a range.
        const KorUVPar uv(ur.start() + (ur.end() - ur.start()) * (i + 0.5) / (kFilletSeedGrid + 1),
                          vr.start() + (vr.end() - vr.start()) * (j + 0.5) / (kFilletSeedGrid + 1));
        if (!face->param_in_face(uv)) continue;
        const Kor3dPoint q = face->position(uv);
        FilletContact c1, c2;
        if (!fillet_closest(shells[0], q, c1) || !fillet_closest(shells[1], q, c2)) continue;
        const Kor3dVector across = c2.point - c1.point;
        // The sample must project strictly between the two support feet; a point beyond either
        // support is no start.
        if (!((q - c1.point) % across > 0.0) || !((q - c2.point) % across < 0.0)) continue;
        const double d1 = q.distance(c1.point), d2 = q.distance(c2.point);
        // Halfway between the supports, nearest the limit's middle row.
        const double score = std::fabs(d1 - d2) + 1e-3 * std::fabs(i - 0.5 * kFilletSeedGrid) * (d1 + d2);
        // The row penalty is small against the imbalance of the distances: with d1 + d2 = 10, row
        // 0 adds 0.06 and row 6 adds nothing.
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
  // The signs go back to 1 so that the tests below see the faces' own normals; a sign left from
  // before would turn the choice round.
  shells[0].sign = shells[1].sign = shells[2].sign = 1.0;
  fillet_closest(shells[0], q_best, c1);
  fillet_closest(shells[1], q_best, c2);
  const Kor3dVector across = p2_best - p1_best;
  const double width = across.length();
  if (!(width > 0.0)) return stop(NoStartCircle, 0, "the supports touch");
  if (c1.normal % across < 0.0) shells[0].sign = -1.0;
  if (c2.normal % across > 0.0) shells[1].sign = -1.0;
  const double facing1 = std::fabs(c1.normal % across) / width, facing2 = std::fabs(c2.normal % across) / width;
  // A cosine below 0.1 means the normal is more than about 84 degrees away from the line between
  // the supports.
  if (facing1 < 0.1 || facing2 < 0.1) return stop(NoStartCircle, 0, "the supports do not face each other");
  Kor3dVector n3;
  if (!face_best->oriented_normal(uv_best, n3)) return stop(NoStartCircle, 0, "the limit has no normal");
  const Kor3dPoint centre1 =
      Kor3dPoint((op.shells_[0]->bbox().center().vector() + op.shells_[1]->bbox().center().vector()) * 0.5);
  // The limit's normal is turned toward the midpoint of the two supports' box centres, the side on
  // which the ball has to lie.
  if (n3 % (centre1 - q_best) < 0.0) shells[2].sign = -1.0;
  n3 = n3 * shells[2].sign;
  // A limit normal within about 8 degrees of the line between the supports would leave no room for
  // the ball beside the limit.
  if (std::fabs(n3 % (across / width)) > 0.99)
    return stop(NoStartCircle, 0, "the limit does not lie between the supports");
  // The start ball touches the limit at the sample. For parallel planar supports 10 apart the
  // radius guess of 5 is already exact.
  station.radius = 0.5 * width;
  station.centre = q_best + n3 * station.radius;
  Kor3dVector t = c1.normal * shells[0].sign * (n3);
  if (!t.normalize()) t = across * n3;
  if (!t.normalize()) return stop(NoStartCircle, 0, "no spine direction");
  // Cleared contacts make the first closest-point search look at every face instead of starting
  // from an old uv.
  for (int k = 0; k < 3; ++k) contacts[k] = FilletContact();
  bool lost[3];
  bool below = false;
  const Kor3dPoint o = station.centre;
  if (!solve(o, t, station, lost, below)) {
    // A radius below the minimum keeps its own indicator; other failures of the iteration are
    // reported as a missing start circle.
    if (condition == MarchingStopped && indicator != BelowMinimumRadius)
      return stop(NoStartCircle, 0, "no circle at the start");
    return false;
  }
  if (lost[0] || lost[1] || lost[2]) return stop(NoStartCircle, 0, "the start circle touches outside the shells");
  return true;
}

bool KorBtFilletOperator::Work::curvature_ok(const Station& s) {
  for (int k = 0; k < 2; ++k) {
    Kor3dVector w = (s.contact[2] - s.contact[k]);
    // The direction toward the third contact is projected into the support's tangent plane, which
    // gives the direction of the section there.
    w = w - s.normal[k] * (w % s.normal[k]);
    if (!w.normalize()) continue;
    FilletContact c = contacts[k];
    if (!fillet_closest(shells[k], s.centre, c)) continue;
    const double kappa = fillet_normal_curvature(*c.face, c.uv, w, s.normal[k]);
    // The product compares the support's curvature with the ball's. For a ball of radius 5, a
    // support curving toward it with radius 4 gives 1.25 and stops; radius 6 gives 0.83 and
    // passes.
    if (kappa * s.radius > 1.0 + 1e-9)
      return stop(MarchingStopped, Curvature1 + k, "the support curves tighter than the ball");
  }
  return true;
}

bool KorBtFilletOperator::Work::resample(std::vector<Station>& stations, int count) {
  const std::size_t n = stations.size();
  std::vector<double> along(n, 0.0);
  for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + stations[i].centre.distance(stations[i - 1].centre);
  const double length = along.back();
  // A path without length, such as a single station, is left as it is and counts as success.
  if (!(length > 0.0) || count < 1) return true;
  // Stations between the kept ends are solved on the supports' full surfaces, so the supports'
  // trimming does not affect them. The flags stay set on return.
  shells[0].whole_surface = shells[1].whole_surface = true;
  std::vector<Station> out;
  out.push_back(stations.front());
  std::size_t i = 0;
  for (int j = 1; j < count; ++j) {
    // Targets are equal fractions of the path length: length 12 and count 4 give 3, 6 and 9. They
    // grow with j, so i never has to go back.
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
    // The blended centre lies on a chord; solving in its plane brings it back to a tangent ball.
    // On failure the caller's stations are unchanged, as the swap comes last.
    if (!solve(o, t, st, lost, below)) return false;
    out.push_back(st);
  }
  out.push_back(stations.back());
  stations.swap(out);
  return true;
}

bool KorBtFilletOperator::Work::march(const Station& from, double sign, double step, int end,
                                      std::vector<Station>& out) {
  Station current = from;
  for (int k = 0; k < 3; ++k) fillet_closest(shells[k], current.centre, contacts[k]);
  // At an extended or naturally matched end the supports count as whole surfaces, so their
  // trimming does not end the march. The limit's own flag is not touched here.
  const bool support_surface = op.extend_[end] || (op.match_[end] && op.match_natural_);
  shells[0].whole_surface = shells[1].whole_surface = support_surface;
  int guard = 0;
  double h = step;
  while (true) {
    // The guard also counts retries with a halved step, so the loop ends even when no station is
    // added.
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
      // The failure is kept aside and cleared, because an end of the fillet is a normal result.
      condition = indicator = 0;
      bool outside = false;
      for (int k = 0; k < 3; ++k) {
        FilletContact c = saved[k];
        lost[k] = !fillet_closest(shells[k], current.centre + t * h, c) || !c.inside;
        outside = outside || lost[k];
        contacts[k] = saved[k];
      }
      if (!outside) {
        // With every foot still inside, a shorter step may succeed. From the full step this allows
        // ten halvings, down to step/1024, before the saved failure is reported.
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
    // Bisection keeps lo at an offset where the ball touches inside the shells and hi at one where
    // it does not. With h = step = 1 it ends after 29 halvings.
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
    // The probe goes just past the last inside offset, but not past the step: lo = 0.4, h = 1 and
    // a tolerance of 1e-3 give 0.401.
    const double reach = std::min(h, lo + std::max(tolerance, 1e-6 * (1.0 + step)));
    beyond.centre = current.centre + t * reach;
    bool leaving[3] = {false, false, false};
    bool b = false;
    // Without a ball there, the shells lost by the whole step decide.
    if (!solve(beyond.centre, t, beyond, leaving, b)) {
      condition = indicator = 0;
      leaving[0] = lost[0];
      leaving[1] = lost[1];
      leaving[2] = lost[2];
    }
    // With lo still 0 the last inside station is the current one, which must not be added twice.
    if (lo > 0.0) {
      if (!curvature_ok(inside)) return false;
      out.push_back(inside);
    }
    if (leaving[2] || (!leaving[0] && !leaving[1])) return true;  // the limit ends the fillet
    // A support may run out first where this end is matched or extended; elsewhere it stops the
    // run, with the last inside station already stored.
    if (op.match_[end] || op.extend_[end]) return true;
    return stop(MarchingStopped, leaving[0] ? Boundary1 : Boundary2, "a support ends before the limit");
  }
}
