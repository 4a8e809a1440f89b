// KorScMeshConstOp: connected components, vertex normals and curvatures,
// feature values and feature-line extraction.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

#include "KorJournal.h"
#include "KorScFailure.h"
#include "KorScIterators.h"
#include "KorScMeshOp.h"

namespace {

// Solves the n x n system (row-major `m`, right side `r`) by LU
// decomposition with partial pivoting; false when a pivot falls below `tiny`
// relative to the largest matrix entry.
bool solve(int n, const double* m, const double* r, double* x) {
  double scale = 0.0;
  for (int i = 0; i < n * n; ++i) scale = std::max(scale, std::fabs(m[i]));
  // Rejects an all-zero matrix. The negated test also catches a matrix holding only NaN, because
  // std::max keeps the old value when compared with NaN.
  if (!(scale > 0.0)) return false;
  // The limit follows the size of the entries, so scaling the whole system does not change which
  // systems count as singular; a largest entry of 4 gives 4e-12.
  const double tiny = scale * 1e-12;
  const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> a(m, n, n);
  const Eigen::PartialPivLU<Eigen::MatrixXd> lu(a);
  // U's diagonal holds the pivots, and PartialPivLU does not report singularity itself. Written as
  // a negated comparison, the test also refuses NaN pivots. On failure x stays unwritten.
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(lu.matrixLU()(i, i)) > tiny)) return false;
  const Eigen::VectorXd solution = lu.solve(Eigen::Map<const Eigen::VectorXd>(r, n));
  for (int i = 0; i < n; ++i) x[i] = solution(i);
  return true;
}

// Least-squares fit of Z = A X^2 + B XY + C Y^2 (+ D X + E Y) with `n_terms`
// 3 or 5; coefficients into `coef`.
bool fit_quadric(const KorArray<Kor3dPoint>& pts, int n_terms, double* coef) {
  // Room for the 5 x 5 case. With three terms only the first nine entries are used, packed with
  // stride n_terms as solve() expects, so entry (1,2) sits at index 5.
  double m[25] = {0.0};
  double r[5] = {0.0};
  // Accumulates the normal equations: the sum of row^T * row on the left and of row * z on the
  // right. Too few or badly placed points make this matrix singular, which solve() reports.
  for (const Kor3dPoint& p : pts) {
    const double row[5] = {p.x() * p.x(), p.x() * p.y(), p.y() * p.y(), p.x(), p.y()};
    for (int i = 0; i < n_terms; ++i) {
      for (int j = 0; j < n_terms; ++j) m[i * n_terms + j] += row[i] * row[j];
      r[i] += row[i] * p.z();
    }
  }
  // Clears the slope terms after a three-term fit, so the caller can always read five
  // coefficients.
  for (int i = n_terms; i < 5; ++i) coef[i] = 0.0;
  return solve(n_terms, m, r, coef);
}

// Writes `value` as the element's double attribute; false when the element
// holds an attribute of another kind.
bool put_value(KorScElement& element, double value) {
  if (KorScDoubleAttrib* a = KorScDoubleAttrib::cast(element.attribute())) {
    a->set_value(value);
    return true;
  }
  // The cast has failed here, so an attribute that is present is of another kind and must not be
  // replaced.
  if (element.attribute()) return false;
  return element.set_attribute(new KorScDoubleAttrib(value));
}

// Removes a value left by an earlier run, so that extraction cannot mistake it for a current one.
// Attributes of other kinds stay.
void drop_value(KorScElement& element) {
  if (KorScDoubleAttrib::cast(element.attribute())) element.remove_attribute();
}

// Leaves `value` untouched when the element has no double attribute.
bool get_value(const KorScElement& element, double& value) {
  const KorScDoubleAttrib* a = KorScDoubleAttrib::cast(element.attribute());
  if (a) value = a->value();
  return a != nullptr;
}

// Projects p onto the line through a and b and clamps the parameter to the segment. For a =
// (0,0,0), b = (2,0,0), p = (3,1,0), t is 6 / 4 = 1.5, clamped to 1, so the distance is measured
// to b. A zero-length segment uses t = 0, that is, a.
double segment_distance(const Kor3dPoint& p, const Kor3dPoint& a, const Kor3dPoint& b) {
  const Kor3dVector ab = b - a;
  const double len2 = ab.sq_length();
  double t = len2 > 0.0 ? ((p - a) % ab) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return p.distance(a + ab * t);
}

// Unit normal of face `f`, turned when `flip` (a neighbour that runs through
// the shared edge the same way has the opposite orientation).
Kor3dVector oriented_face_normal(const KorScFace* f, bool flip) {
  // A face whose area vector cannot be normalized yields the default vector; the caller tests for
  // zero before using an angle.
  Kor3dVector n = f->area_vector();
  if (!n.normalize()) return Kor3dVector();
  return flip ? -n : n;
}

}  // namespace

void KorScMeshConstOp::trace(const char* text) const {
  if (journal_) *journal_ << "KorScMeshConstOp " << text << korEndExpr;
}

// Breadth-first walk along edges from the seed. The result sets are added to, not cleared, and
// `faces` may be null. A seed without edges yields just itself as the vertex part.
KorResult KorScMeshConstOp::find_component(KorScVertex* seed, KorScVertexSet* vertices, KorScFaceSet* faces) const {
  trace("find_component");
  if (kor_sc_injected_failure(KorScFailPoint::FindComponent))
    return KorResult::failure("find_component: failure injected");
  if (!mesh_) return KorResult::failure("find_component: no mesh");
  if (!seed) return KorResult::failure("find_component: the seed vertex is null");
  if (!mesh_->contains(seed)) return KorResult::failure("find_component: the seed vertex belongs to another mesh");
  if (!vertices) return KorResult::failure("find_component: no vertex set to fill");
  // Kept apart from `vertices`, which the caller may pass partly filled; using that set as the
  // visited mark would stop the walk at vertices already in it.
  KorScVertexSet visited;
  std::deque<KorScVertex*> queue{seed};
  visited.enter(seed, 0);
  while (!queue.empty()) {
    KorScVertex* v = queue.front();
    queue.pop_front();
    if (!vertices->contains(v)) vertices->enter(v, 0);
    if (faces) {
      KorScVertexAdjFaceIterator it(v);
      // A face is met again from its other vertices, hence the test before entering it.
      for (it.reset(); !it.done(); it.next())
        if (!faces->contains(it.current_item())) faces->enter(it.current_item(), 0);
    }
    for (KorScEdge* e : v->adj_edges()) {
      KorScVertex* w = e->other_vertex(v);
      if (!visited.contains(w)) {
        // Marked when queued rather than when taken out, so a vertex reached over several edges is
        // queued once.
        visited.enter(w, 0);
        queue.push_back(w);
      }
    }
  }
  return KorResult::success();
}

// Adds the area vectors without normalizing them, so faces with longer vectors weigh more. If the
// sum is zero or not finite, the normal stored at the vertex is used; without one the result is
// false and `normal` is unchanged.
bool KorScMeshConstOp::vertex_normal(const KorScVertex* vertex, Kor3dDirection& normal) {
  if (!vertex) return false;
  Kor3dVector sum;
  KorScVertexAdjFaceIterator it(vertex);
  for (it.reset(); !it.done(); it.next()) sum += it.current_item()->area_vector();
  const double len = sum.length();
  if (len > 0.0 && std::isfinite(len)) {
    normal = Kor3dDirection(sum);
    return true;
  }
  if (!vertex->has_normal()) return false;
  normal = vertex->normal();
  return true;
}

// Fits a quadric to the neighbours in a tangent frame at the vertex and returns the sum of the
// squared principal curvatures. Being squared, ridges and valleys both give positive values, and a
// plane gives 0.
bool KorScMeshConstOp::vertex_curvature(const KorScVertex* vertex, double& value) {
  Kor3dDirection normal;
  if (!vertex_normal(vertex, normal)) return false;
  // Neighbours: the vertices of the faces around the vertex and the ends of
  // its edges; the next ring too when fewer than five were found.
  KorScVertexSet ring;
  auto gather = [&ring, vertex](const KorScVertex* centre) {
    for (const KorScEdge* e : centre->adj_edges()) {
      KorScVertex* w = e->other_vertex(centre);
      if (w != vertex && !ring.contains(w)) ring.enter(w, 0);
    }
    KorScVertexAdjFaceIterator it(centre);
    for (it.reset(); !it.done(); it.next())
      for (KorScVertex* w : it.current_item()->vertices())
        if (w != vertex && !ring.contains(w)) ring.enter(w, 0);
  };
  gather(vertex);
  if (ring.size() < 5) {
    // Copied first because gather() enters vertices into `ring`, which must not change while it is
    // being iterated.
    KorArray<KorScVertex*> first;
    for (const auto& [w, unused] : ring) first.append(w);
    for (KorScVertex* w : first) gather(w);
  }
  // Even the smaller quadric has three unknowns.
  if (ring.size() < 3) return false;

  const Kor3dVector n = normal.vector();
  // e1, e2 and n form the local frame: e1 and e2 span the tangent plane and n is the height axis.
  Kor3dVector e1 = Kor3d_orthogonal_vector(n);
  e1.normalize();
  const Kor3dVector e2 = n * e1;
  const Kor3dPoint& p = vertex->geometry();
  // The mean neighbour distance is the unit of length for the fit, which keeps the matrix entries
  // comparable in size whatever the model's scale. It is zero when all neighbours coincide with
  // the vertex.
  double h = 0.0;
  for (const auto& [w, unused] : ring) h += w->geometry().distance(p);
  h /= static_cast<double>(ring.size());
  if (!(h > 0.0)) return false;
  KorArray<Kor3dPoint> local;
  for (const auto& [w, unused] : ring) {
    // Dividing height and position alike by h leaves slopes unchanged but multiplies second
    // derivatives by h; with h = 2 and a fitted A of 0.5, fxx becomes 2 * 0.5 / 2 = 0.5.
    const Kor3dVector d = (w->geometry() - p) / h;
    local.append(Kor3dPoint(d % e1, d % e2, d % n));
  }
  double c[5];
  // The five-term fit needs at least six neighbours, one more than its unknowns. With fewer, or
  // when it is singular, the three-term fit is used, which takes the slopes as zero.
  bool fitted = ring.size() >= 6 && fit_quadric(local, 5, c);
  if (!fitted) fitted = fit_quadric(local, 3, c);
  if (!fitted) return false;
  // Back to model units: second-order terms scale with 1 / h, slopes stay.
  const double fxx = 2.0 * c[0] / h, fxy = c[1] / h, fyy = 2.0 * c[2] / h, fx = c[3], fy = c[4];
  // Shape operator S = I^-1 II of the graph z = f(x, y) at the vertex.
  const double E = 1.0 + fx * fx, F = fx * fy, G = 1.0 + fy * fy;
  const double w = std::sqrt(1.0 + fx * fx + fy * fy);
  const double L = fxx / w, M = fxy / w, N = fyy / w;
  // Equals 1 + fx^2 + fy^2, so it is at least 1 and the divisions below need no zero test.
  const double det = E * G - F * F;
  const double s11 = (G * L - F * M) / det, s12 = (G * M - F * N) / det;
  const double s21 = (E * M - F * L) / det, s22 = (E * N - F * M) / det;
  // trace(S^2) = k1^2 + k2^2.
  value = s11 * s11 + 2.0 * s12 * s21 + s22 * s22;
  return std::isfinite(value);
}

// Stores the values that extract_feature_lines later compares with its threshold: on edges for
// sharp bends, on vertices for curvature, highlight and split lines. Elements without a computable
// value lose any old one.
KorResult KorScMeshConstOp::init_feature_lines(FeatureType kind, const Kor3dDirection* direction) {
  trace("init_feature_lines");
  if (kor_sc_injected_failure(KorScFailPoint::InitFeatureLines))
    return KorResult::failure("init_feature_lines: failure injected");
  if (!mesh_) return KorResult::failure("init_feature_lines: no mesh");
  if (kind < FeatureBoundary || kind > FeatureSplitLine)
    return KorResult::failure(KorString("init_feature_lines: unknown feature kind " + std::to_string(int(kind))));
  if ((kind == FeatureHighlight || kind == FeatureSplitLine) && (!direction || direction->is_null()))
    return KorResult::failure("init_feature_lines: highlight and split lines need a direction");
  std::size_t kept = 0;
  // Boundary edges are recognised from topology during extraction, so there is nothing to store.
  if (kind == FeatureBoundary) return KorResult::success();
  if (kind == FeatureSharpBend) {
    KorScMeshEdgeIterator it(mesh_);
    for (it.reset(); !it.done(); it.next()) {
      KorScEdge* e = it.current_item();
      bool computed = false;
      double angle = 0.0;
      if (e->is_inner()) {
        const KorScFace* f0 = e->adj_face(0);
        const KorScFace* f1 = e->adj_face(1);
        // Consistently oriented neighbours run through their shared edge in opposite directions.
        // Equal flags mean the second face is turned over, and its normal is flipped; otherwise a
        // flat pair would measure as a half turn instead of 0.
        const bool same_way = f0->edge_reversed(static_cast<std::size_t>(f0->index_of(e))) ==
                              f1->edge_reversed(static_cast<std::size_t>(f1->index_of(e)));
        const Kor3dVector n0 = oriented_face_normal(f0, false);
        const Kor3dVector n1 = oriented_face_normal(f1, same_way);
        if (!n0.geom_zero(0.0) && !n1.geom_zero(0.0)) {
          angle = n0.angle(n1);
          computed = true;
        }
      }
      if (computed) {
        if (!put_value(*e, angle)) ++kept;
      } else {
        drop_value(*e);
      }
    }
  } else {
    KorScMeshVertexIterator it(mesh_);
    for (it.reset(); !it.done(); it.next()) {
      KorScVertex* v = it.current_item();
      double value = 0.0;
      bool computed = false;
      if (kind == FeatureCurvature) {
        computed = vertex_curvature(v, value);
      } else {
        Kor3dDirection n;
        if (vertex_normal(v, n)) {
          computed = true;
          // The clamp absorbs rounding beyond -1 and 1. Highlight stores the angle to the
          // direction, split line the cosine, so a normal perpendicular to the direction stores 0
          // for a split line.
          const double c = std::clamp(n % *direction, -1.0, 1.0);
          value = kind == FeatureHighlight ? n.angle(*direction) : c;
        }
      }
      if (computed) {
        if (!put_value(*v, value)) ++kept;
      } else {
        drop_value(*v);
      }
    }
  }
  // Only a warning, since the remaining elements did receive their values.
  if (kept > 0)
    return KorResult::warning(KorString("init_feature_lines: " + std::to_string(kept) +
                                        " element(s) hold an attribute of another kind and got no value"));
  return KorResult::success();
}

// Except for boundaries, this needs init_feature_lines to have run with the same kind: the stored
// numbers carry no record of which kind wrote them.
KorResult KorScMeshConstOp::extract_feature_lines(FeatureType kind, double threshold, KorArray<KorScEdge*>& edges,
                                                  KorScMesh* feature_mesh, bool nearest_chain,
                                                  const Kor3dPoint* point) const {
  trace("extract_feature_lines");
  if (kor_sc_injected_failure(KorScFailPoint::ExtractFeatureLines))
    return KorResult::failure("extract_feature_lines: failure injected");
  if (!mesh_) return KorResult::failure("extract_feature_lines: no mesh");
  if (kind < FeatureBoundary || kind > FeatureSplitLine)
    return KorResult::failure(KorString("extract_feature_lines: unknown feature kind " + std::to_string(int(kind))));
  // Comparisons with NaN are false, so such a threshold would otherwise give an empty result that
  // looks like success.
  if (std::isnan(threshold)) return KorResult::failure("extract_feature_lines: the threshold is not a number");
  // A vertex without a value counts as outside the region.
  auto in_region = [threshold](const KorScVertex* v) {
    double value = 0.0;
    return get_value(*v, value) && value >= threshold;
  };
  KorArray<KorScEdge*> found;
  KorScMeshEdgeIterator it(mesh_);
  for (it.reset(); !it.done(); it.next()) {
    KorScEdge* e = it.current_item();
    bool take = false;
    switch (kind) {
      case FeatureBoundary:
        take = e->is_boundary();
        break;
      case FeatureSharpBend: {
        double value = 0.0;
        take = e->is_inner() && get_value(*e, value) && value >= threshold;
        break;
      }
      default:
        // Takes the rim of the region: both ends inside and at least one adjacent face with a
        // vertex outside. With threshold 0.5 and a triangle valued 0.8, 0.6 and 0.2, this face
        // selects only the edge between the first two.
        if (in_region(e->start_vertex()) && in_region(e->end_vertex())) {
          for (std::size_t i = 0; i < e->n_adj_faces() && !take; ++i)
            for (const KorScVertex* w : e->adj_face(i)->vertices())
              if (!in_region(w)) {
                take = true;
                break;
              }
        }
        break;
    }
    if (take) found.append(e);
  }

  if (nearest_chain && point && !found.is_empty()) {
    std::size_t best = 0;
    double best_distance = 0.0;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const double d =
          segment_distance(*point, found[i]->start_vertex()->geometry(), found[i]->end_vertex()->geometry());
      // On equal distances the edge found first wins.
      if (i == 0 || d < best_distance) {
        best = i;
        best_distance = d;
      }
    }
    // Grows from the nearest edge through shared vertices, staying within the found edges. At a
    // branching vertex all branches are followed, so the chain may be a network rather than a
    // single line.
    KorScEdgeSet candidates, chain;
    for (KorScEdge* e : found) candidates.enter(e, 0);
    std::deque<KorScEdge*> queue{found[best]};
    chain.enter(found[best], 0);
    while (!queue.empty()) {
      const KorScEdge* e = queue.front();
      queue.pop_front();
      for (const KorScVertex* v : {e->start_vertex(), e->end_vertex()})
        for (KorScEdge* next : v->adj_edges())
          if (candidates.contains(next) && !chain.contains(next)) {
            chain.enter(next, 0);
            queue.push_back(next);
          }
    }
    // Filtering `found` instead of copying the set keeps the edges in mesh iteration order.
    KorArray<KorScEdge*> kept;
    for (KorScEdge* e : found)
      if (chain.contains(e)) kept.append(e);
    found = kept;
  }

  if (feature_mesh) {
    // Maps each source vertex to its one copy, so edges that meet in the mesh also meet in the
    // feature mesh.
    KorScVertexMap copies;
    auto copy_of = [&copies, feature_mesh](KorScVertex* v) {
      KorScVertex* c = copies.retrieve(v);
      if (!c) {
        c = feature_mesh->create_vertex(v->geometry(), nullptr);
        copies.enter(v, c);
      }
      return c;
    };
    for (KorScEdge* e : found) feature_mesh->create_edge(copy_of(e->start_vertex()), copy_of(e->end_vertex()), nullptr);
  }
  // Appended, so edges already in the caller's array remain.
  edges.append(found);
  return KorResult::success();
}

// Covers the double values found on vertices, whichever vertex kind was stored last. Vertices
// without one are skipped, and if none has a value, min and max are left as they were.
KorResult KorScMeshConstOp::get_feature_curvature_range(double& min, double& max) const {
  if (!mesh_) return KorResult::failure("get_feature_curvature_range: no mesh");
  bool any = false;
  KorScMeshVertexIterator it(mesh_);
  for (it.reset(); !it.done(); it.next()) {
    double value = 0.0;
    if (!get_value(*it.current_item(), value)) continue;
    // The first value sets both ends, so the caller's initial min and max have no influence.
    if (!any) {
      min = max = value;
      any = true;
    } else {
      min = std::min(min, value);
      max = std::max(max, value);
    }
  }
  if (!any) return KorResult::failure("get_feature_curvature_range: no vertex carries a curvature value");
  return KorResult::success();
}
