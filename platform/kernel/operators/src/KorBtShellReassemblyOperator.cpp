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
constexpr int kReassemblyClosestSamples = 64;

struct ReassemblyUnionFind {
  explicit ReassemblyUnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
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

// The parameter of the curve over the range closest to p.
double reassembly_closest_param(const KorCgCurve& c, const KorInterval& range, const Kor3dPoint& p) {
  double best_t = range.start();
  double best = p.distance(c.position(best_t));
  for (int k = 1; k <= kReassemblyClosestSamples; ++k) {
    const double t = range.param(k / static_cast<double>(kReassemblyClosestSamples));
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
    const double df = d1 % d1 + r % d2;
    if (!(std::fabs(df) > 0.0)) break;
    t = std::clamp(t - (r % d1) / df, range.start(), range.end());
  }
  return p.distance(c.position(t)) <= best ? t : best_t;
}

// T-junctions: a vertex lying inside a free edge (one use) within the
// resolution splits that edge there, so that the pieces can be sewn; with
// suppress_self a vertex of the edge's own input shell never splits it.
// Candidates: the vertices sorted by x, each edge looking at those inside
// its widened box. The number of splits.
int split_at_t_junctions(const KorArray<KorBrFace*>& faces, const std::vector<std::size_t>& group, double tol,
                         bool suppress_self) {
  struct Mark {
    Kor3dPoint p;
    const KorBrVertex* v;
    std::size_t g;
  };
  std::vector<Mark> marks;
  std::vector<std::pair<KorBrEdge*, std::size_t>> queue;
  std::unordered_map<const KorBrVertex*, bool> seen;
  KorArray<KorBrEdge*> face_edges;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    faces[i]->get_edges(face_edges);
    for (KorBrEdge* e : face_edges) {
      if (e->n_diredges() == 1 && !e->is_degenerated() && !e->is_closed()) queue.emplace_back(e, group[i]);
      for (const KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
        if (v && v->geometry_attached() && !seen[v]) {
          seen[v] = true;
          marks.push_back({v->geometry(), v, group[i]});
        }
    }
  }
  std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.p.x() < b.p.x(); });
  KorBrBuilder builder;
  int splits = 0;
  while (!queue.empty() && splits < 100000) {
    auto [e, g] = queue.back();
    queue.pop_back();
    KorBrDirEdge* d = e->n_diredges() == 1 ? e->diredge(0) : nullptr;
    const KorBrSurfaceCurve* c = d ? d->surface_curve(0) : nullptr;
    Kor3dPoint a, b;
    if (!c || !e->start_point(a) || !e->end_point(b)) continue;
    Kor3dBBox box = e->bbox();
    box.enlarge(tol);
    const auto first = std::lower_bound(marks.begin(), marks.end(), box.min().x(),
                                        [](const Mark& m, double x) { return m.p.x() < x; });
    for (auto m = first; m != marks.end() && m->p.x() <= box.max().x(); ++m) {
      if (!box.contains(m->p) || m->v == e->start_vertex() || m->v == e->end_vertex()) continue;
      if ((suppress_self && m->g == g) || m->p.distance(a) <= tol || m->p.distance(b) <= tol) continue;
      const KorInterval range = d->interval();
      const double t = reassembly_closest_param(*c, range, m->p);
      if (c->position(t).distance(m->p) > tol || t <= range.param(1e-9) || t >= range.param(1.0 - 1e-9)) continue;
      KorBrDirEdge* second = nullptr;
      if (builder.split_diredge(d, t, second).ok() && second && second->edge()) {
        ++splits;
        queue.emplace_back(e, g);
        queue.emplace_back(second->edge(), g);
        break;
      }
    }
  }
  return splits;
}

// The faces using the edge, each once.
void reassembly_faces_of(const KorBrEdge* e, KorArray<KorBrFace*>& faces) {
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
  if (!passed_through_)
    for (KorBrShell* s : results_) korbt_detail::release(s);
  passed_through_ = false;
  results_.set_size(0);
  for (KorBrFace* f : refused_faces_) korbt_detail::release(f);
  refused_faces_.set_size(0);
  nm_edge_list_.set_size(0);
  nm_vertex_list_.set_size(0);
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
  if (shells_.size() == 1 && !no_pass_through_) {
    // A lone shell comes back unchanged.
    results_.append(shells_[0]);
    passed_through_ = true;
    return KorResult();
  }
  begin_recording();

  // Copies of every shell in one run; their faces are taken out of the copies.
  KorArray<const KorCgEntity*> related;
  KorArray<KorBrShell*> copies;
  if (sew_inputs_) {
    // The input faces themselves: the input shells are emptied below.
    for (KorBrShell* s : shells_) copies.append(s);
  } else {
    for (std::size_t i = 1; i < shells_.size(); ++i) related.append(shells_[i]);
    KorBtCopyFactory copier;
    copies.append(copier.make_copy(shells_[0], &related));
    for (const KorCgEntity* c : related) copies.append(KorBrShell::cast(const_cast<KorCgEntity*>(c)));
  }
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
      sources.append(sew_inputs_ ? c->face(i) : shells_[s]->face(i));
      group.push_back(s);
    }
  }
  for (KorBrFace* f : faces) korbt_detail::hold(f);
  for (KorBrShell* c : copies) {
    if (!c) continue;
    while (c->n_faces() > 0) c->remove_face(c->face(c->n_faces() - 1));
    if (!sew_inputs_) delete c;
  }
  auto drop_faces = [&faces]() {
    for (KorBrFace* f : faces) korbt_detail::release(f);
  };
  // After a refusal the input faces go back to their shells.
  auto restore_faces = [&]() {
    if (!sew_inputs_) return;
    for (std::size_t i = 0; i < faces.size(); ++i) shells_[group[i]]->add_face(faces[i]);
  };
  if (!copied) {
    drop_faces();
    return KorBtErr::make_result(2, KorBtErr::InvalidInput, "a shell cannot be copied");
  }
  for (std::size_t i = 0; i < faces.size(); ++i) {
    KorResult r = faces[i]->check_validity();
    if (r.failed()) {
      restore_faces();
      drop_faces();
      return KorBtErr::make_result(2, KorBtErr::InvalidInput, "face " + std::to_string(i) + ": " + r.message().c_str());
    }
  }

  // Faces beyond the model space, and a resolution that would merge vertices
  // of one face (collapsing its edges), are refused before any change.
  bool outside_model = false;
  const KorResult scale = KorBr_check_sewing_scale(faces, tol, &outside_model);
  if (scale.failed()) {
    restore_faces();
    drop_faces();
    return KorBtErr::make_result(2, outside_model ? KorBtErr::InvalidInput : KorBtErr::BadSetting,
                                 scale.message().c_str());
  }

  split_at_t_junctions(faces, group, tol, suppress_self_);

  // Vertices: the first of each cluster within the resolution stays. Edges
  // between merged vertices whose curves agree merge; more than two uses only
  // when non-manifold edges are permitted.
  KorResult result;
  const KorBrSewing sewing = KorBr_sew_faces(faces, tol, check_points_, nm_edges_, boundary_only_);
  const KorArray<KorBrVertex*>& kept = sewing.vertices;
  const KorArray<KorBrEdge*>& kept_edges = sewing.edges;
  const int refused_edges = sewing.refused_edges;
  if (refuse_nm_) nm_edge_list_ = sewing.non_manifold_edges;
  if (refused_edges > 0 && !refuse_nm_)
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
      ReassemblyUnionFind fans(around.size());
      KorArray<KorBrFace*> fa, fb;
      for (std::size_t i = 0; i < around.size(); ++i) {
        reassembly_faces_of(around[i], fa);
        for (std::size_t j = i + 1; j < around.size(); ++j) {
          reassembly_faces_of(around[j], fb);
          for (KorBrFace* f : fa)
            if (fb.contains(f)) fans.unite(i, j);
        }
      }
      bool split = false;
      for (std::size_t i = 0; i < around.size() && !split; ++i) split = fans.find(i) != fans.find(0);
      if (split && refuse_nm_) {
        // The ends of a refused edge fall apart through that refusal alone:
        // the edge names the place.
        bool end_of_refused = false;
        for (const KorBrEdge* e : nm_edge_list_)
          end_of_refused = end_of_refused || e->start_vertex() == v || e->end_vertex() == v;
        if (!end_of_refused) nm_vertex_list_.append(v);
        continue;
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

  if (!nm_edge_list_.empty() || !nm_vertex_list_.empty()) {
    // Refused: the lists name entities of faces that stay alive until the
    // next run or clear (back in their input shells, or held here).
    restore_faces();
    if (!sew_inputs_)
      for (KorBrFace* f : faces) refused_faces_.append(f);
    else
      drop_faces();
    return KorBtErr::make_result(2, NonManifold,
                                 std::to_string(nm_edge_list_.size()) + " non-manifold edges, " +
                                     std::to_string(nm_vertex_list_.size()) + " non-manifold vertices");
  }

  // Groups of faces: connected pieces (merge mode) or the input shells.
  ReassemblyUnionFind pieces(faces.size());
  if (merge_) {
    std::unordered_map<const KorBrFace*, std::size_t> index;
    for (std::size_t i = 0; i < faces.size(); ++i) index[faces[i]] = i;
    KorArray<KorBrFace*> users;
    for (KorBrEdge* e : kept_edges) {
      reassembly_faces_of(e, users);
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
