// The flat area around a seed vertex and the removal of vertices with what
// hangs on them (rules in the headers).
#include <algorithm>
#include <cmath>
#include <vector>

#include "KorScElements.h"
#include "KorScMeshOp.h"
#include "KorStMeshFlatAreaOperator.h"
#include "KorStMeshRemovalOperator.h"

namespace {

// The faces around a vertex, each once, in the order of its edges.
void flatarea_faces_of(const KorScVertex* vertex, std::vector<KorScFace*>& faces) {
  // A face usually has two edges at the vertex and so turns up twice, hence the search before
  // adding. The search is linear, which suits the few faces around one vertex.
  faces.clear();
  for (KorScEdge* edge : vertex->adj_edges())
    for (std::size_t i = 0; i < edge->n_adj_faces(); ++i) {
      KorScFace* face = edge->adj_face(i);
      if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
    }
}

}  // namespace

// Floods outwards from the seed across shared edges. Each face is compared with the seed's normal
// rather than with its neighbour, so on a gently bending surface the area ends once the total tilt
// exceeds max_angle_.
KorResult KorStMeshFlatAreaOperator::perform_operation() {
  result_.reset();
  if (!mesh_) return KorResult::failure(KorString("flat area: no mesh"));
  if (!mesh_->contains(seed_)) return KorResult::failure(KorString("flat area: seed not of the mesh"));
  if (mode_ != 0) return KorResult::failure(KorString("flat area: unsupported mode"));
  if (!std::isfinite(max_angle_) || max_angle_ < 0.0)
    return KorResult::failure(KorString("flat area: maximum angle negative or not finite"));
  Kor3dDirection reference;
  if (!KorScMeshConstOp::vertex_normal(seed_, reference))
    return KorResult::failure(KorString("flat area: seed without a normal"));
  auto flat = [&](const KorScFace* face) {
    Kor3dDirection n;
    // Rounding can push the product of two unit vectors just past 1, where acos gives NaN; the
    // clamp prevents that. A face without a normal counts as not flat.
    return face->normal(n) && std::acos(std::clamp(n.vector() % reference.vector(), -1.0, 1.0)) <= max_angle_;
  };
  auto set = std::make_unique<KorScVertexSet>();
  // The seed is in the result even when none of its faces is flat.
  set->enter(seed_, 0);
  KorHashMap<const KorScFace*, int> visited;
  std::vector<KorScFace*> queue, around;
  flatarea_faces_of(seed_, around);
  for (KorScFace* face : around)
    if (flat(face)) {
      visited.enter(face, 0);
      queue.push_back(face);
    }
  // An index is used because the queue grows inside the loop, which would invalidate iterators.
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const KorScFace* face = queue[next];
    for (KorScVertex* v : face->vertices())
      if (!set->contains(v)) set->enter(v, 0);
    for (std::size_t i = 0; i < face->n_edges(); ++i) {
      KorScFace* other = face->edge(i)->other_face(face);
      if (!other || visited.contains(other)) continue;
      // Marked before the test, so a face rejected here is not tested again from another side.
      visited.enter(other, 0);
      if (flat(other)) queue.push_back(other);
    }
  }
  // Handed over only at the end, so a failed run leaves result_ empty.
  result_ = std::move(set);
  return KorResult::success();
}

void KorStMeshRemovalOperator::define_removal_vertices(const KorScVertexSet& vertices) {
  vertices_.clear();
  // Only the keys are copied, so later changes to the set do not alter the list.
  for (KorScBMapIter<KorScVertex*, int> it(vertices); !it.done(); it.next()) vertices_.append(it.key());
}

void KorStMeshRemovalOperator::define_removal_vertices(const KorArray<KorScVertex*>& vertices) {
  vertices_ = vertices;
}

KorResult KorStMeshRemovalOperator::perform_operation() {
  n_vertices_ = n_faces_ = n_skipped_ = 0;
  if (!mesh_) return KorResult::failure(KorString("removal: no mesh"));
  KorHashMap<const KorScVertex*, int> seen;
  std::vector<KorScFace*> faces;
  for (KorScVertex* vertex : vertices_) {
    // A repeat first: a vertex removed already must not be read again.
    if (seen.contains(vertex) || !mesh_->contains(vertex)) {
      ++n_skipped_;
      continue;
    }
    seen.enter(vertex, 0);
    // The faces are collected up front because removing them changes the adjacency being walked.
    // Faces go first, then edges, then the bare vertex; the edge loop takes index 0 until none is
    // left.
    flatarea_faces_of(vertex, faces);
    for (KorScFace* face : faces)
      if (mesh_->remove_face(face)) ++n_faces_;
    while (vertex->n_adj_edges() > 0) mesh_->remove_edge(vertex->adj_edge(0));
    if (mesh_->remove_vertex(vertex)) ++n_vertices_;
  }
  return KorResult::success();
}
