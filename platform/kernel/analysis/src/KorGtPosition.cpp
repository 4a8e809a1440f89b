// Centres of faces and shells and the closest point of a shell.
#include "KorGtPosition.h"

#include <cmath>
#include <limits>

#include "KelCgDist.h"
#include "KorArray.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrUtils.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorGtShellCenter.h"

namespace {
bool Finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// The closest point of one face to the point: inside its boundary when
// `trimmed`, else over the whole surface.
bool ClosestOnFace(const Kor3dPoint& point, const KorBrFace* face, bool trimmed, Kor3dPoint& foot, KorUVPar& uv,
                   double& distance, int& where) {
  const KorCgSurface* surface = face ? face->geometry() : nullptr;
  if (!surface) return false;
  KorUVPar found = surface->uv_min();
  double d = 0.0;
  Kor3dPoint at;
  // The foot is first sought on the untrimmed surface, because if it falls inside the face no
  // boundary point can be nearer.
  if (KelCgSrfDistPt(surface, point, 0.0, found, d, &at).failed()) return false;
  if (!trimmed || face->natural_boundary() || face->param_in_face(found)) {
    foot = at;
    uv = found;
    distance = d;
    where = 0;
    return true;
  }
  // The unconstrained foot leaves the face: the nearest point of its boundary.
  KorArray<KorBrEdge*> edges;
  face->get_edges(edges);
  bool any = false;
  double best = std::numeric_limits<double>::infinity();
  Kor3dPoint bestPoint;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const KorCgCurve* curve = edges[i] ? static_cast<const KorBrEdge*>(edges[i])->geometry() : nullptr;
    if (!curve) continue;
    const KorInterval range = edges[i]->range();
    double t = range.start(), dc = 0.0;
    // Passing the edge's range keeps the foot on the part of the curve that the edge uses; an edge
    // that fails is skipped and the others still compete.
    if (KelCgCrvDistPt(curve, point, 0.0, t, dc, &range).failed()) continue;
    if (dc < best) {
      best = dc;
      bestPoint = curve->position(t);
      any = true;
    }
  }
  if (!any) return false;
  KorUVPar onSurface = found;
  double gap = 0.0;
  Kor3dPoint snapped;
  // The edge curve may run slightly off the surface, so the boundary point is projected only to
  // obtain its uv. The foot and distance returned remain those of the curve point, and the gap is
  // dropped.
  if (KelCgSrfDistPt(surface, bestPoint, 0.0, onSurface, gap, &snapped).failed()) return false;
  foot = bestPoint;
  uv = onSurface;
  distance = best;
  where = 1;
  return true;
}
}  // namespace

// Takes the middle of the parameter box: ranges 0..4 and 0..2 give (2, 1). This is a centre in
// parameters, not of area. The outputs are written only on success.
KorResult KorGt_center(const KorBrFace* face, KorUVPar& uv, Kor3dPoint* point) {
  if (!face || !face->geometry()) return KorResult::failure("KorGt_center: no face");
  KorInterval u, v;
  if (KorBrUtils::KorBrFace_GetUVRanges(face, u, v).failed() || u.is_empty() || v.is_empty())
    return KorResult::failure("KorGt_center: no parameter box");
  KorUVPar middle(u.mid(), v.mid());
  // In a trimmed face the box middle can fall into a hole or outside a concave boundary, and then
  // any inside point replaces it.
  if (!face->natural_boundary() && !face->param_in_face(middle)) {
    if (KorBrUtils::KorBrFace_GetInsideUv(face, middle).failed())
      return KorResult::failure("KorGt_center: no inside point");
  }
  uv = middle;
  if (point) *point = face->geometry()->position(middle);
  return KorResult::success();
}

KorResult KorGt_center(const KorBrShell* shell, KorBrFace*& face, KorUVPar& uv, Kor3dPoint* point) {
  if (!shell || shell->n_faces() == 0) return KorResult::failure("KorGt_center: no shell");
  // One face without a surface refuses the whole shell here, whereas KorGt_project_point passes
  // over such a face.
  for (std::size_t f = 0; f < shell->n_faces(); ++f)
    if (!shell->face(f) || !shell->face(f)->geometry()) return KorResult::failure("KorGt_center: face without surface");
  KorBrFace* found = nullptr;
  KorUVPar at;
  Kor3dPoint foot;
  if (KorGt_shell_center(shell, found, at, foot).failed() || !found)
    return KorResult::failure("KorGt_center: shell without area");
  face = found;
  uv = at;
  if (point) *point = foot;
  return KorResult::success();
}

// Asks ClosestOnFace for each face and keeps the nearest answer. `where` is 0 for a foot found on
// the surface and 1 for one taken from a boundary edge, so it stays 0 when `trimmed` is false.
// Outputs are untouched on failure.
KorResult KorGt_project_point(const Kor3dPoint& point, const KorBrShell* shell, bool trimmed, Kor3dPoint& foot,
                              KorBrFace*& face, KorUVPar& uv, int& where) {
  if (!shell || shell->n_faces() == 0) return KorResult::failure("KorGt_project_point: no shell");
  if (!Finite(point)) return KorResult::failure("KorGt_project_point: point not finite");
  double best = std::numeric_limits<double>::infinity();
  KorBrFace* bestFace = nullptr;
  Kor3dPoint bestFoot;
  KorUVPar bestUv;
  int bestWhere = 0;
  for (std::size_t f = 0; f < shell->n_faces(); ++f) {
    KorBrFace* current = shell->face(f);
    Kor3dPoint at;
    KorUVPar par;
    double d = 0.0;
    int w = 0;
    if (!ClosestOnFace(point, current, trimmed, at, par, d, w)) continue;
    // The strict comparison gives a tie, such as a foot on an edge shared by two faces, to the
    // face with the lower index.
    if (d < best) {
      best = d;
      bestFace = current;
      bestFoot = at;
      bestUv = par;
      bestWhere = w;
    }
  }
  if (!bestFace) return KorResult::failure("KorGt_project_point: no face answered");
  foot = bestFoot;
  face = bestFace;
  uv = bestUv;
  where = bestWhere;
  return KorResult::success();
}
