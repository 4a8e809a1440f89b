// KorBtShellReassemblyOperator: sewing of the faces of several shells into
// shells, with the non-manifold rules and the two grouping modes.
#include "KorBtShellReassemblyOperator.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "KorBr.h"
#include "KorBtCopyFactory.h"
#include "KorBtModelSupport.h"
#include "KorObjectDependency.h"

namespace {
struct UnionFind {
  explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  std::size_t find(std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void unite(std::size_t a, std::size_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
  std::vector<std::size_t> parent;
};

// The faces using the edge, each once.
void faces_of(const KorBrEdge* e, KorArray<KorBrFace*>& faces) {
  faces.set_size(0);
  for (std::size_t i = 0; i < e->n_diredges(); ++i) {
    KorBrFace* f = e->diredge(i)->face();
    if (f && !faces.contains(f)) faces.append(f);
  }
}
}  // namespace

KorBtShellReassemblyOperator::KorBtShellReassemblyOperator(KorObjectDependency* recorder, bool non_manifold_edges,
                                                           bool non_manifold_vertices, int check_points,
                                                           double model_resolution, bool merge_mode)
    : nm_edges_(non_manifold_edges),
      nm_vertices_(non_manifold_vertices),
      check_points_(check_points),
      merge_(merge_mode) {
  set_dependency_recorder(recorder);
  set_model_resolution(model_resolution);
}

KorBtShellReassemblyOperator::~KorBtShellReassemblyOperator() {
  release_results();
}

void KorBtShellReassemblyOperator::add_shell(KorBrShell* shell) {
  if (shell && !shells_.contains(shell)) shells_.append(shell);
}

void KorBtShellReassemblyOperator::release_results() {
  for (KorBrShell* s : results_) korbt_detail::release(s);
  results_.set_size(0);
}

void KorBtShellReassemblyOperator::clear() {
  release_results();
  shells_.set_size(0);
}

KorResult KorBtShellReassemblyOperator::perform_operation() {
  release_results();
  if (shells_.empty()) return KorBtErr::make_result(2, KorBtErr::NoInput, "no shells to assemble");
  const double tol = get_model_resolution();
  if (!(tol > 0.0) || !std::isfinite(tol))
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "the model resolution is not positive");
  if (check_points_ < 1) return KorBtErr::make_result(2, KorBtErr::BadSetting, "fewer than one check point");
  begin_recording();

  // Copies of every shell in one run; their faces are taken out of the copies.
  KorArray<const KorCgEntity*> related;
  for (std::size_t i = 1; i < shells_.size(); ++i) related.append(shells_[i]);
  KorBtCopyFactory copier;
  KorArray<KorBrShell*> copies;
  copies.append(copier.make_copy(shells_[0], &related));
  for (const KorCgEntity* c : related) copies.append(KorBrShell::cast(const_cast<KorCgEntity*>(c)));
  KorArray<KorBrFace*> faces;
  KorArray<const KorBrFace*> sources;
  std::vector<std::size_t> group;
  bool copied = true;
  for (std::size_t s = 0; s < copies.size(); ++s) {
    KorBrShell* c = copies[s];
    if (!c) {
      copied = false;
      continue;
    }
    for (std::size_t i = 0; i < c->n_faces(); ++i) {
      faces.append(c->face(i));
      sources.append(shells_[s]->face(i));
      group.push_back(s);
    }
  }
  for (KorBrFace* f : faces) korbt_detail::hold(f);
  for (KorBrShell* c : copies) {
    if (!c) continue;
    while (c->n_faces() > 0) c->remove_face(c->face(c->n_faces() - 1));
    delete c;
  }
  auto drop_faces = [&faces]() {
    for (KorBrFace* f : faces) korbt_detail::release(f);
  };
  if (!copied) {
    drop_faces();
    return KorBtErr::make_result(2, KorBtErr::InvalidInput, "a shell cannot be copied");
  }
  for (std::size_t i = 0; i < faces.size(); ++i) {
    KorResult r = faces[i]->check_validity();
    if (r.failed()) {
      drop_faces();
      return KorBtErr::make_result(2, KorBtErr::InvalidInput, "face " + std::to_string(i) + ": " + r.message().c_str());
    }
  }

  // Vertices: the first of each cluster within the resolution stays. Edges
  // between merged vertices whose curves agree merge; more than two uses only
  // when non-manifold edges are permitted.
  KorResult result;
  const KorBrSewing sewing = KorBr_sew_faces(faces, tol, check_points_, nm_edges_);
  const KorArray<KorBrVertex*>& kept = sewing.vertices;
  const KorArray<KorBrEdge*>& kept_edges = sewing.edges;
  const int refused_edges = sewing.refused_edges;
  if (refused_edges > 0)
    result.merge(KorBtErr::make_result(1, KorBtErr::TopologyFailed,
                                       std::to_string(refused_edges) + " edges left free: they would be non-manifold"));

  // Vertices around which the faces fall into separate fans are split, one
  // vertex per fan, unless non-manifold vertices are permitted.
  if (!nm_vertices_) {
    for (KorBrVertex* v : kept) {
      KorArray<KorBrEdge*> around;
      for (std::size_t i = 0; i < v->n_edges(); ++i)
        if (!around.contains(v->edge(i))) around.append(v->edge(i));
      if (around.size() < 2) continue;
      // Edges at v are joined when a face uses both.
      UnionFind fans(around.size());
      KorArray<KorBrFace*> fa, fb;
      for (std::size_t i = 0; i < around.size(); ++i) {
        faces_of(around[i], fa);
        for (std::size_t j = i + 1; j < around.size(); ++j) {
          faces_of(around[j], fb);
          for (KorBrFace* f : fa)
            if (fb.contains(f)) fans.unite(i, j);
        }
      }
      std::unordered_map<std::size_t, KorBrVertex*> vertex_of_fan;
      for (std::size_t i = 0; i < around.size(); ++i) {
        const std::size_t root = fans.find(i);
        if (root == fans.find(0)) continue;
        KorBrVertex*& nv = vertex_of_fan[root];
        if (!nv) nv = new KorBrVertex(v->geometry(), v->tolerance());
        for (bool at_end : {false, true})
          if (around[i]->vertex(at_end) == v) around[i]->attach_vertex(nv, at_end);
      }
    }
  }

  // Groups of faces: connected pieces (merge mode) or the input shells.
  UnionFind pieces(faces.size());
  if (merge_) {
    std::unordered_map<const KorBrFace*, std::size_t> index;
    for (std::size_t i = 0; i < faces.size(); ++i) index[faces[i]] = i;
    KorArray<KorBrFace*> users;
    for (KorBrEdge* e : kept_edges) {
      faces_of(e, users);
      for (std::size_t k = 1; k < users.size(); ++k) pieces.unite(index[users[0]], index[users[k]]);
    }
  } else {
    for (std::size_t i = 1; i < faces.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (group[j] == group[i]) {
          pieces.unite(i, j);
          break;
        }
  }
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (std::find(roots.begin(), roots.end(), pieces.find(i)) == roots.end()) roots.push_back(pieces.find(i));
  for (std::size_t root : roots) {
    KorArray<KorBrFace*> members;
    for (std::size_t i = 0; i < faces.size(); ++i)
      if (pieces.find(i) == root) members.append(faces[i]);
    KorBrShell* shell = new KorBrShell(members, tol, tol);
    korbt_detail::hold(shell);
    KorResult o = shell->orientate_normal(0);
    if (o.failed())
      result.merge(
          KorBtErr::make_result(1, KorBtErr::TopologyFailed, KorString("a shell cannot be oriented: ") + o.message()));
    shell->evaluate_shape();
    results_.append(shell);
  }
  for (std::size_t i = 0; i < faces.size(); ++i) record(sources[i], faces[i], KorObjectDependency::Copy);
  drop_faces();
  return result;
}

KorResult KorBtShellReassemblyOperator::get_input_model(KorBrContainer* container) const {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  for (const KorBrShell* s : shells_) {
    inputs.append(s);
    names.append("Shells");
  }
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorBtShellReassemblyOperator::get_result_model(KorBrContainer* container) const {
  KorArray<KorCgEntity*> results;
  for (KorBrShell* s : results_) results.append(s);
  return korbt_detail::add_results(results, container);
}
