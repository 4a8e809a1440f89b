// The centre point of a shell: nearest shell point to its area centroid.
#include "KorGtShellCenter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "KorBrFace.h"
#include "KorBrShell.h"

namespace {
// Lays a grid of 24 by 24 cell midpoints over each usable face, sums the points weighted by area
// into a centroid, and takes the nearest sample as a start. Gauss-Newton steps on that sample's
// face then pull the point closer. The returned point is evaluated from the final uv, so face, uv
// and point agree.
constexpr int kShellCenterCells = 24;
}  // namespace

// A failure is dropped here: it shows only as a null face with a default uv and point.
Kor3dPoint KorGt_shell_center(const KorBrShell* shell, KorBrFace*& face, KorUVPar& uv) {
  face = nullptr;
  uv = KorUVPar();
  Kor3dPoint point;
  KorGt_shell_center(shell, face, uv, point);
  return point;
}

// On failure the three outputs are left as the caller passed them.
KorResult KorGt_shell_center(const KorBrShell* shell, KorBrFace*& face, KorUVPar& uv, Kor3dPoint& point) {
  if (!shell || shell->n_faces() == 0) return KorResult::failure("KorGt_shell_center: no shell");
  struct Sample {
    Kor3dPoint point;
    KorBrFace* face;
    KorUVPar uv;
  };
  std::vector<Sample> samples;
  Kor3dVector weighted;
  double area = 0.0;
  for (std::size_t f = 0; f < shell->n_faces(); ++f) {
    KorBrFace* current = shell->face(f);
    if (!current || !current->geometry()) continue;
    KorInterval ur, vr;
    if (current->get_uv_ranges(ur, vr).failed()) continue;
    const double du = (ur.end() - ur.start()) / kShellCenterCells, dv = (vr.end() - vr.start()) / kShellCenterCells;
    for (int i = 0; i < kShellCenterCells; ++i)
      for (int j = 0; j < kShellCenterCells; ++j) {
        // Midpoints keep samples off the box edges: a range 0 to 24 gives 0.5, 1.5, up to 23.5.
        const KorUVPar at(ur.start() + (i + 0.5) * du, vr.start() + (j + 0.5) * dv);
        if (!current->natural_boundary() && !current->param_in_face(at)) continue;
        Kor3dPoint p;
        Kor3dVector su, sv;
        current->evaluate(at, &p, &su, &sv);
        // Length of the cross product times the cell size, the cell's approximate area; a
        // degenerate cell weighs nothing.
        const double w = (su * sv).length() * du * dv;
        weighted = weighted + p.vector() * w;
        area += w;
        samples.push_back({p, current, at});
      }
  }
  if (!(area > 0.0) || !std::isfinite(area) || samples.empty())
    return KorResult::failure("KorGt_shell_center: shell without area");
  const Kor3dPoint centroid(weighted / area);
  const Sample* best = &samples[0];
  for (const Sample& s : samples)
    if (s.point.distance(centroid) < best->point.distance(centroid)) best = &s;

  // Gauss-Newton on the face's surface towards the centroid's foot point.
  KorBrFace* target = best->face;
  KorInterval ur, vr;
  target->get_uv_ranges(ur, vr);
  double u = best->uv.u(), v = best->uv.v();
  for (int it = 0; it < 30; ++it) {
    Kor3dPoint p;
    Kor3dVector su, sv;
    target->evaluate(KorUVPar(u, v), &p, &su, &sv);
    const Kor3dVector r = p - centroid;
    const double a = su % su, b = su % sv, c = sv % sv, ru = r % su, rv = r % sv;
    // Determinant of the 2 by 2 normal equations; at zero the tangents are parallel and no step
    // exists.
    const double det = a * c - b * b;
    if (!(std::fabs(det) > 0.0)) break;
    const double nu = std::clamp(u - (c * ru - b * rv) / det, ur.start(), ur.end());
    const double nv = std::clamp(v - (a * rv - b * ru) / det, vr.start(), vr.end());
    // A step that would leave the trimmed face is dropped, keeping the last u and v inside.
    if (!target->natural_boundary() && !target->param_in_face(KorUVPar(nu, nv))) break;
    const bool done = std::fabs(nu - u) + std::fabs(nv - v) <= 1e-15 * (1.0 + std::fabs(u) + std::fabs(v));
    u = nu;
    v = nv;
    if (done) break;
  }
  face = target;
  uv = KorUVPar(u, v);
  point = target->position(uv);
  return KorResult::success();
}
