// Model-quality inspection: gaps and kinks along the inner edges.
#include "KorIhVDAModelInspectionOperator.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "KelCgDist.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorFailureSwitch.h"

namespace {
// Compares the two faces at each inner edge by walking sample points along the edge's curve and
// taking the closest point and normal on either face. perform_inspection gathers the faces from
// the entities, keeps the edges that are met exactly twice, and lets FootOn find both feet of a
// sample. The distance between the feet gives the gap, the angle between the normals the kink. An
// edge adds at most one report of either kind, holding its largest value. The failure switch is
// shared by all operators in the process.
KorFailureSwitch<> g_model_inspection_failure;

struct FaceFoot {
  Kor3dPoint point;
  Kor3dVector normal;
};

// The face's closest point, searched locally from the previous sample's (seeded) and
// confirmed globally when the local search ends farther than 1e-7.
bool FootOn(const KorBrFace* face, const Kor3dPoint& p, KorUVPar& uv, bool& seeded, FaceFoot& out) {
  const KorCgSurface* s = face->geometry();
  if (!s) return false;
  double d = 0.0;
  // The start is a copy of uv because the search also writes its answer there.
  bool found = seeded && KelCgSrfDistPt(s, p, 0.0, uv, d, KorUVPar(uv), &out.point).ok() && d <= 1e-7;
  if (!found) {
    // This search gets no start, so it also recovers when the local one settled on the wrong part
    // of the face. Its uv starts the next sample's search.
    if (KelCgSrfDistPt(s, p, 0.0, uv, d, &out.point).failed()) return false;
    seeded = true;
  }
  return s->normal(uv, out.normal);
}
}  // namespace

void KorIhVDAModelInspectionOperator::set_next_failure() {
  g_model_inspection_failure.arm(true);
}

KorIhVDAModelInspectionOperator::KorIhVDAModelInspectionOperator(const KorArray<KorCgEntity*>& entities,
                                                                 const KorIhVDAModelTolerances& tolerances)
    : entities_(entities), tolerances_(tolerances) {}

KorResult KorIhVDAModelInspectionOperator::perform_inspection(int mode) {
  if (g_model_inspection_failure.take()) {
    return KorResult::failure("VDA inspection: failure asked for");
  }
  const KorIhVDAModelTolerances& t = tolerances_;
  // Checked for every mode. Fewer than two points would make the sample fraction below divide by
  // zero.
  if (!std::isfinite(t.model_resolution) || !std::isfinite(t.min_g1_quality) || !std::isfinite(t.max_g1_quality) ||
      t.quality_points < 2)
    return KorResult::failure("VDA inspection: unusable tolerances");
  if (mode != 3) return KorResult::success();
  // The inner edges and their two faces, in the order met.
  std::vector<const KorBrFace*> faces;
  for (KorCgEntity* e : entities_) {
    if (auto* f = KorBrFace::cast(e)) faces.push_back(f);
    if (auto* s = KorBrShell::cast(e))
      for (std::size_t k = 0; k < s->n_faces(); ++k) faces.push_back(s->face(k));
  }
  std::vector<const KorBrEdge*> edges;
  std::map<const KorBrEdge*, std::vector<const KorBrFace*>> owners;
  for (const KorBrFace* f : faces) {
    KorArray<KorBrDirEdge*> list;
    f->get_diredges(list);
    for (KorBrDirEdge* d : list) {
      const KorBrEdge* edge = d->edge();
      if (!edge || edge->is_degenerated()) continue;
      // The lookup creates an empty list at the first meeting, so an edge enters the vector once.
      // Walking the vector rather than the map keeps the reports in the order met, not in pointer
      // order.
      if (owners[edge].empty()) edges.push_back(edge);
      owners[edge].push_back(f);
    }
  }
  for (const KorBrEdge* edge : edges) {
    const std::vector<const KorBrFace*>& two = owners[edge];
    // One owner means a free border, three or more a branching; neither has a clear pair to
    // compare.
    if (two.size() != 2 || !edge->geometry()) continue;
    const KorCgCurve* curve = edge->geometry();
    double gap = -1.0, kink = -1.0;
    Kor3dPoint gapAt, kinkAt;
    KorUVPar uvA, uvB;
    // Reset for each edge, so that its first sample is searched globally on both faces.
    bool seededA = false, seededB = false;
    for (int i = 0; i < t.quality_points; ++i) {
      const double s = static_cast<double>(i) / (t.quality_points - 1);
      const Kor3dPoint p = curve->position(edge->start_param() + s * (edge->end_param() - edge->start_param()));
      FaceFoot a, b;
      // Reports of the edges finished before the failure stay in reports_.
      if (!FootOn(two[0], p, uvA, seededA, a) || !FootOn(two[1], p, uvB, seededB, b))
        return KorResult::failure("VDA inspection: no closest point on a face");
      const double d = a.point.distance(b.point);
      if (d > t.model_resolution && d > gap) {
        gap = d;
        gapAt = p;
      }
      double angle = a.normal.angle(b.normal);
      // With the interpretation on, a negative orientation flips its normal and the full angle
      // counts, so a fold back of 3.1 stays 3.1. Otherwise opposite normals count as smooth: 3.1
      // becomes about 0.04.
      if (t.transition_quality_interpretation) {
        const int oa = two[0]->orientation_to_shell(), ob = two[1]->orientation_to_shell();
        angle = (a.normal * static_cast<double>(oa)).angle(b.normal * static_cast<double>(ob));
      } else {
        angle = std::min(angle, 3.14159265358979323846 - angle);
      }
      // Angles above the upper limit are left out, not capped: with limits 0.01 and 0.5, an angle
      // of 0.8 is no kink.
      if (angle > t.min_g1_quality && angle <= t.max_g1_quality && angle > kink) {
        kink = angle;
        kinkAt = p;
      }
    }
    if (gap >= 0.0) reports_.push_back({KorIhVDAModelReport::Gap, edge, gap, gapAt});
    if (kink >= 0.0) reports_.push_back({KorIhVDAModelReport::Kink, edge, kink, kinkAt});
  }
  return KorResult::success();
}
