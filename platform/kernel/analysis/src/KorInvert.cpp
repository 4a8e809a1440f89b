// Faces to reverse for normals that agree with a reference face.
#include "KorInvert.h"

#include <cmath>
#include <deque>
#include <vector>

#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorCgCurve.h"

namespace {
// One boundary edge of a face as the face runs it: from `from` to `to`
// (already turned by the loop, the directed edge and the face's orientation).
struct InvertRun {
  Kor3dPoint from, to, middle;
};

bool Runs(const KorBrFace* face, std::vector<InvertRun>& runs) {
  KorArray<KorBrDirEdge*> diredges;
  face->get_diredges(diredges);
  for (std::size_t i = 0; i < diredges.size(); ++i) {
    const KorBrDirEdge* d = diredges[i];
    const KorBrEdge* edge = d ? d->edge() : nullptr;
    const KorCgCurve* curve = edge ? edge->geometry() : nullptr;
    InvertRun run;
    if (!curve || edge->is_degenerated() || !edge->start_point(run.from) || !edge->end_point(run.to)) continue;
    run.middle = curve->position(edge->range().mid());
    const bool against = d->reversed_from_edge() != d->reversed_from_loop();
    if (against != face->reversed_to_shell_normal()) std::swap(run.from, run.to);
    runs.push_back(run);
  }
  return !runs.empty();
}

// +1: the faces agree along a shared edge, -1: they disagree, 0: no shared edge.
int Relation(const std::vector<InvertRun>& a, const std::vector<InvertRun>& b, double tol) {
  for (const InvertRun& ra : a) {
    for (const InvertRun& rb : b) {
      if (ra.middle.distance(rb.middle) > tol) continue;
      if (ra.from.distance(rb.to) <= tol && ra.to.distance(rb.from) <= tol) return +1;
      if (ra.from.distance(rb.from) <= tol && ra.to.distance(rb.to) <= tol) return -1;
    }
  }
  return 0;
}
}  // namespace

KorInvert::KorInvert(int mode, const KorCgEntity* reference, double tolerance, bool& ok) {
  reference_ = dynamic_cast<const KorBrFace*>(reference);
  tolerance_ = tolerance;
  ok_ = mode == 1 && reference_ && std::isfinite(tolerance) && tolerance > 0.0;
  ok = ok_;
}

KorResult KorInvert::make_result(const KorArray<KorCgEntity*>& entities, KorArray<KorArray<bool>>& result) const {
  if (!ok_) return KorResult::failure("KorInvert: not ready");
  // Nodes: the entities, then the reference when it is not among them.
  std::vector<const KorBrFace*> faces;
  for (std::size_t i = 0; i < entities.size(); ++i) faces.push_back(dynamic_cast<const KorBrFace*>(entities[i]));
  std::size_t start = faces.size();
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (faces[i] == reference_) start = std::min(start, i);
  if (start == faces.size()) faces.push_back(reference_);
  std::vector<std::vector<InvertRun>> runs(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (faces[i]) Runs(faces[i], runs[i]);
  std::vector<int> state(faces.size(), 0);  // 0 not reached, +1 agrees, -1 to be reversed
  state[start] = +1;
  std::deque<std::size_t> queue{start};
  while (!queue.empty()) {
    const std::size_t a = queue.front();
    queue.pop_front();
    for (std::size_t b = 0; b < faces.size(); ++b) {
      if (state[b] != 0 || !faces[b] || faces[b] == faces[a]) continue;
      const int relation = Relation(runs[a], runs[b], tolerance_);
      if (relation == 0) continue;
      state[b] = state[a] * relation;
      queue.push_back(b);
    }
  }
  result.clear();
  for (std::size_t i = 0; i < entities.size(); ++i) {
    KorArray<bool> one;
    if (faces[i] == reference_) {
      one.append(false);
    } else if (state[i] != 0) {
      one.append(state[i] < 0);
    }
    result.append(one);
  }
  return KorResult::success();
}
