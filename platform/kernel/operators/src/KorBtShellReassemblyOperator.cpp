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
// Samples of a curve when the closest point to it is sought, before Newton
// steps refine the best one.
constexpr int kClosestSamples = 64;

// Distance of p from the curve over the range.
double curve_distance(const KorCgCurve& c, const KorInterval& range, const Kor3dPoint& p) {
  double best_t = range.start();
  double best = p.distance(c.position(best_t));
  for (int k = 1; k <= kClosestSamples; ++k) {
    const double t = range.param(k / static_cast<double>(kClosestSamples));
    const double d = p.distance(c.position(t));
    if (d < best) {
      best = d;
      best_t = t;
    }
  }
  double t = best_t;
  for (int it = 0; it < 8; ++it) {
    Kor3dPoint q;
    Kor3dVector d1, d2;
    c.evaluate(t, KorEvalFromRight, &q, &d1, &d2);
    const Kor3dVector r = q - p;
    const double f = r % d1;
    const double df = d1 % d1 + r % d2;
    if (!(std::fabs(df) > 0.0)) break;
    t = std::clamp(t - f / df, range.start(), range.end());
  }
  return std::min(best, p.distance(c.position(t)));
}

// Whether edge b follows edge a within tol at n inner points of a.
bool curves_agree(const KorBrEdge* a, const KorBrEdge* b, double tol, int n) {
  const KorCgCurve* ca = a->geometry();
  const KorCgCurve* cb = b->geometry();
  if (!ca || !cb) return false;
  for (int k = 1; k <= n; ++k) {
    const double t = a->range().param(k / (n + 1.0));
    if (curve_distance(*cb, b->range(), ca->position(t)) > tol) return false;
  }
  return true;
}

// Whether b runs the same way as a.
bool same_direction(const KorBrEdge* a, const KorBrEdge* b) {
  if (!a->is_closed()) return a->start_vertex() == b->start_vertex();
  const KorCgCurve* ca = a->geometry();
  const KorCgCurve* cb = b->geometry();
  const double ta = a->range().param(a->geometry_reversed_from_edge() ? 2.0 / 3.0 : 1.0 / 3.0);
  const double tb = b->range().param(b->geometry_reversed_from_edge() ? 2.0 / 3.0 : 1.0 / 3.0);
  const double tb2 = b->range().param(b->geometry_reversed_from_edge() ? 1.0 / 3.0 : 2.0 / 3.0);
  const Kor3dPoint pa = ca->position(ta);
  return pa.distance(cb->position(tb)) <= pa.distance(cb->position(tb2));
}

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

  // Vertices: the first of each cluster within the resolution stays.
  KorArray<KorBrEdge*> edges, face_edges;
  for (const KorBrFace* f : faces) {
    f->get_edges(face_edges);
    for (KorBrEdge* e : face_edges)
      if (!edges.contains(e)) edges.append(e);
  }
  KorArray<KorBrVertex*> vertices;
  for (const KorBrEdge* e : edges)
    for (KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
      if (v && !vertices.contains(v)) vertices.append(v);
  std::unordered_map<const KorBrVertex*, KorBrVertex*> rep;
  KorArray<KorBrVertex*> kept;
  for (KorBrVertex* v : vertices) {
    KorBrVertex* r = v;
    if (v->geometry_attached())
      for (KorBrVertex* k : kept)
        if (k->geometry().distance(v->geometry()) <= tol) {
          r = k;
          break;
        }
    if (r == v) kept.append(v);
    rep[v] = r;
  }
  for (KorBrEdge* e : edges)
    for (bool at_end : {false, true}) {
      KorBrVertex* v = e->vertex(at_end);
      if (v && rep[v] != v) e->attach_vertex(rep[v], at_end);
    }

  // Edges between merged vertices whose curves agree merge; more than two
  // uses only when non-manifold edges are permitted.
  KorResult result;
  int refused_edges = 0;
  KorArray<KorBrEdge*> kept_edges;
  for (KorBrEdge* e : edges) {
    KorBrEdge* match = nullptr;
    bool refused = false;
    if (!e->is_degenerated()) {
      for (KorBrEdge* k : kept_edges) {
        const bool same_pair = (k->start_vertex() == e->start_vertex() && k->end_vertex() == e->end_vertex()) ||
                               (k->start_vertex() == e->end_vertex() && k->end_vertex() == e->start_vertex());
        if (!same_pair || k->is_degenerated() || !curves_agree(e, k, tol, check_points_)) continue;
        if (k->n_diredges() + e->n_diredges() > 2 && !nm_edges_) {
          refused = true;
          continue;
        }
        match = k;
        break;
      }
    }
    if (!match) {
      if (refused) ++refused_edges;
      kept_edges.append(e);
      continue;
    }
    const bool same = same_direction(match, e);
    KorArray<KorBrDirEdge*> uses;
    for (std::size_t i = 0; i < e->n_diredges(); ++i) uses.append(e->diredge(i));
    for (KorBrDirEdge* d : uses) {
      if (!same) d->set_reversed_from_edge(!d->reversed_from_edge());
      d->attach_edge(match);  // the last change lets go of e
    }
  }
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
