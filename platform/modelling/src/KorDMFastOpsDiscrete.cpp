// The search accelerator's discrete line search: the faces, edges and lone
// vertices of meshes that a line crosses or passes within an aperture.
#include "KorDMFastOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "KelCgDist.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorDMGeometry.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

#include "KorDMFastOpsInternal.h"

namespace {

// One candidate element of the discrete search.
struct DiscreteHit {
  bool found = false;
  double distance = kInf;   // to the line
  double s = 0.0;           // line parameter of the foot
  std::size_t object = 0;   // registration index
  std::size_t element = 0;  // faces first, then edges, then vertices
  KorArray<KorScVertex*> vertices;
  KorArray<double> weights;
};

bool discrete_better(const DiscreteHit& a, const DiscreteHit& b) {
  if (!b.found) return true;
  const double tol = KorDMFastOps::kTolerance;
  if (a.distance < b.distance - tol) return true;
  if (a.distance > b.distance + tol) return false;
  if (std::fabs(a.s) < std::fabs(b.s) - tol) return true;
  if (std::fabs(a.s) > std::fabs(b.s) + tol) return false;
  if (a.object != b.object) return a.object < b.object;
  return a.element < b.element;
}

void discrete_offer(DiscreteHit& hit, std::size_t index, DiscreteHit& best) {
  hit.found = true;
  hit.object = index;
  if (discrete_better(hit, best)) best = std::move(hit);
}

double discrete_cross2(double ax, double ay, double bx, double by) {
  return ax * by - ay * bx;
}

// The cell parameters (a, b) in [0, 1]^2 where the line (o, d) crosses the
// bilinear patch over p[0..3] (cell order): the patch is projected along the
// line onto a plane, where the line becomes the point h and the patch the map
// (a, b) -> a e + b f + a b g; the quadratic in b is solved and each root
// polished by Newton steps. Up to two crossings.
int discrete_bilinear_cross(const Kor3dPoint* p, const Kor3dPoint& o, const Kor3dVector& d, double* as, double* bs) {
  const Kor3dVector dn = d * (1.0 / d.length());
  const Kor3dVector helper = std::fabs(dn.x()) < 0.9 ? Kor3dVector(1.0, 0.0, 0.0) : Kor3dVector(0.0, 1.0, 0.0);
  Kor3dVector x = helper * dn;
  x = x * (1.0 / x.length());
  const Kor3dVector y = dn * x;
  auto flat = [&](const Kor3dVector& v, double& vx, double& vy) {
    vx = v % x;
    vy = v % y;
  };
  double ex, ey, fx, fy, gx, gy, hx, hy;
  flat(p[1] - p[0], ex, ey);
  flat(p[3] - p[0], fx, fy);
  flat((p[0] - p[1]) + (p[2] - p[3]), gx, gy);
  flat(o - p[0], hx, hy);
  const double scale = std::max({std::fabs(ex), std::fabs(ey), std::fabs(fx), std::fabs(fy), 1e-300});
  const double k2 = discrete_cross2(gx, gy, fx, fy);
  const double k1 = discrete_cross2(ex, ey, fx, fy) + discrete_cross2(hx, hy, gx, gy);
  const double k0 = discrete_cross2(hx, hy, ex, ey);
  double roots[2];
  int n_roots = 0;
  const double eps = 1e-14 * scale * scale;
  if (std::fabs(k2) <= eps) {
    if (std::fabs(k1) <= eps) return 0;
    roots[n_roots++] = -k0 / k1;
  } else {
    const double disc = k1 * k1 - 4.0 * k0 * k2;
    if (disc < 0.0) return 0;
    const double q = -0.5 * (k1 + std::copysign(std::sqrt(disc), k1));
    roots[n_roots++] = q / k2;
    if (q != 0.0) roots[n_roots++] = k0 / q;
  }
  const double margin = 1e-12;
  int n = 0;
  for (int r = 0; r < n_roots; ++r) {
    double b = roots[r];
    const double dx = ex + gx * b, dy = ey + gy * b;
    double a = std::fabs(dx) >= std::fabs(dy) ? (hx - fx * b) / dx : (hy - fy * b) / dy;
    if (!std::isfinite(a) || !std::isfinite(b)) continue;
    for (int it = 0; it < 3; ++it) {
      const double rx = ex * a + fx * b + gx * a * b - hx, ry = ey * a + fy * b + gy * a * b - hy;
      const double j11 = ex + gx * b, j12 = fx + gx * a, j21 = ey + gy * b, j22 = fy + gy * a;
      const double det = j11 * j22 - j12 * j21;
      if (!(std::fabs(det) > 1e-300)) break;
      a -= (rx * j22 - ry * j12) / det;
      b -= (j11 * ry - j21 * rx) / det;
    }
    if (a < -margin || a > 1.0 + margin || b < -margin || b > 1.0 + margin) continue;
    a = std::clamp(a, 0.0, 1.0);
    b = std::clamp(b, 0.0, 1.0);
    bool again = false;
    for (int k = 0; k < n; ++k) again = again || (std::fabs(as[k] - a) < 1e-12 && std::fabs(bs[k] - b) < 1e-12);
    if (again) continue;
    as[n] = a;
    bs[n] = b;
    ++n;
  }
  return n;
}

// Line (o, d) against triangle abc: barycentric weights of a, b, c and the
// line parameter.
bool discrete_triangle_cross(const Kor3dPoint& o, const Kor3dVector& d, const Kor3dPoint& a, const Kor3dPoint& b,
                             const Kor3dPoint& c, double w[3], double& s) {
  double uv[2];
  if (!triangle_hit(o, d, a, b, c, s, uv)) return false;
  w[1] = std::clamp(uv[0], 0.0, 1.0);
  w[2] = std::clamp(uv[1], 0.0, 1.0 - w[1]);
  w[0] = 1.0 - w[1] - w[2];
  return true;
}

// Closest approach of the line (o, d) and the segment pq: the segment
// fraction t in [0, 1], the line parameter s and the distance.
void discrete_segment_approach(const Kor3dPoint& o, const Kor3dVector& d, const Kor3dPoint& p, const Kor3dPoint& q,
                               double& t, double& s, double& distance) {
  const Kor3dVector e = q - p, w0 = p - o;
  const double dd = d % d, de = d % e, ee = e % e, dw = d % w0, ew = e % w0;
  const double denom = dd * ee - de * de;
  t = ee > 0.0 && denom > 1e-14 * dd * ee ? std::clamp((de * dw - dd * ew) / denom, 0.0, 1.0) : 0.0;
  const Kor3dPoint foot = p + t * e;
  s = ((foot - o) % d) / dd;
  distance = (foot - (o + s * d)).length();
}

// The best element of one mesh for the line; `hit.object` is set by the caller.
// The crossed faces among `faces` (the faces the line may cross, with their
// positions in the face order, ascending).
void discrete_face_search(const std::vector<std::pair<int, KorScFace*>>& faces, const Kor3dPoint& o,
                          const Kor3dVector& d, bool forward, std::size_t index, DiscreteHit& best) {
  auto offer = [&](DiscreteHit& hit) { discrete_offer(hit, index, best); };
  for (const auto& [position, face] : faces) {
    const auto element = static_cast<std::size_t>(position);
    const std::size_t k = face->n_vertices();
    if (k < 3) continue;
    Kor3dBBox box;
    for (std::size_t i = 0; i < k; ++i) box.add(face->vertex(i)->point());
    box.enlarge(KorDMFastOps::kTolerance);
    if (!line_meets_box(box, o, d, forward)) continue;
    if (k == 4) {
      const Kor3dPoint p[4] = {face->vertex(0)->point(), face->vertex(1)->point(), face->vertex(2)->point(),
                               face->vertex(3)->point()};
      double as[2], bs[2];
      const int n = discrete_bilinear_cross(p, o, d, as, bs);
      for (int r = 0; r < n; ++r) {
        const double a = as[r], b = bs[r];
        DiscreteHit hit;
        hit.distance = 0.0;
        hit.element = element;
        hit.weights = KorArray<double>{(1.0 - a) * (1.0 - b), a * (1.0 - b), a * b, (1.0 - a) * b};
        Kor3dPoint foot;
        for (int i = 0; i < 4; ++i) foot = foot + hit.weights[i] * p[i];
        hit.s = ((foot - o) % d) / (d % d);
        if (forward && hit.s < 0.0) continue;
        face->get_vertices(hit.vertices);
        offer(hit);
      }
      continue;
    }
    for (std::size_t i = 1; i + 1 < k; ++i) {
      double w[3], s = 0.0;
      if (!discrete_triangle_cross(o, d, face->vertex(0)->point(), face->vertex(i)->point(),
                                   face->vertex(i + 1)->point(), w, s))
        continue;
      if (forward && s < 0.0) continue;
      DiscreteHit hit;
      hit.distance = 0.0;
      hit.s = s;
      hit.element = element;
      face->get_vertices(hit.vertices);
      for (std::size_t j = 0; j < k; ++j) hit.weights.append(0.0);
      hit.weights[0] = w[0];
      hit.weights[i] = w[1];
      hit.weights[i + 1] = w[2];
      offer(hit);
    }
  }
}

// The edges and lone vertices within the aperture; their element numbers
// follow `first_element` in list order.
void discrete_edge_search(const std::vector<KorScEdge*>& edges, const std::vector<KorScVertex*>& lone,
                          const Kor3dPoint& o, const Kor3dVector& d, bool forward, double aperture,
                          std::size_t first_element, std::size_t index, DiscreteHit& best) {
  std::size_t element = first_element;
  auto offer = [&](DiscreteHit& hit) { discrete_offer(hit, index, best); };
  for (KorScEdge* edge : edges) {
    const std::size_t this_element = element++;
    KorScVertex* a = edge->start_vertex();
    KorScVertex* b = edge->end_vertex();
    if (!a || !b) continue;
    double t = 0.0, s = 0.0, distance = 0.0;
    discrete_segment_approach(o, d, a->point(), b->point(), t, s, distance);
    if (distance > aperture || (forward && s < 0.0)) continue;
    DiscreteHit hit;
    hit.distance = distance;
    hit.s = s;
    hit.element = this_element;
    if (t <= 0.0 || t >= 1.0) {
      hit.vertices.append(t <= 0.0 ? a : b);
      hit.weights.append(1.0);
    } else {
      hit.vertices = KorArray<KorScVertex*>{a, b};
      hit.weights = KorArray<double>{1.0 - t, t};
    }
    offer(hit);
  }
  for (KorScVertex* v : lone) {
    const std::size_t this_element = element++;
    const double s = ((v->point() - o) % d) / (d % d);
    const double distance = (v->point() - (o + s * d)).length();
    if (distance > aperture || (forward && s < 0.0)) continue;
    DiscreteHit hit;
    hit.distance = distance;
    hit.s = s;
    hit.element = this_element;
    hit.vertices.append(v);
    hit.weights.append(1.0);
    offer(hit);
  }
}

}  // namespace

void KorDMFastOps::intersect_with_a_line_discrete(const Kor3dPoint& origin, const Kor3dVector& direction,
                                                  KorResult& result, KorDMGeometry*& object,
                                                  KorArray<KorScVertex*>& vertices, KorArray<double>& weights,
                                                  int /*pick_mode*/, bool faces_only, const KorArray<int>* pick_types,
                                                  const KorScHashMap<KorDMGeometry*, int>* filter, bool forward_only) {
  object = nullptr;
  vertices.clear();
  weights.clear();
  n_searched_ = 0;
  result = KorResult(KorResult::Error, KorString("KorDMFastOps: nothing hit"));
  const double length = direction.length();
  if (!(length > 0.0) || !std::isfinite(length)) return;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(origin[i])) return;
  update_boxes();
  DiscreteHit best;
  std::vector<int> positions;
  std::vector<std::pair<int, KorScFace*>> faces;
  std::vector<KorScEdge*> edges;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    const Entry& entry = objects_[i];
    const auto* mesh = dynamic_cast<const KorScMesh*>(entry.object->get_working_entity());
    if (!mesh || mesh->is_empty()) continue;
    if (filter && !filter->is_empty() && !filter->contains(entry.object)) continue;
    if (pick_types) {
      bool listed = false;
      for (int type : *pick_types) listed = listed || type == entry.kind || type == kPickSurfacesAndMeshes;
      if (!listed) continue;
    }
    const double aperture = std::max(kTolerance, kDiscreteAperture * boxes_[i].diagonal().length());
    Kor3dBBox grown = boxes_[i];
    grown.enlarge(faces_only ? kTolerance : aperture);
    if (!line_meets_box(grown, origin, direction, forward_only)) continue;
    ++n_searched_;
    const MeshTree* tree = mesh_tree(i);
    if (!tree) continue;
    faces.clear();
    tree->faces_near(origin, direction, forward_only, kTolerance, positions);
    for (int position : positions) faces.emplace_back(position, tree->face_list[static_cast<std::size_t>(position)]);
    discrete_face_search(faces, origin, direction, forward_only, i, best);
    if (faces_only || (best.found && best.distance == 0.0)) continue;
    // Edges near the line: those of the faces whose boxes, grown by the
    // aperture, the line meets (in face order, each once), then the edges
    // without face.
    edges.clear();
    tree->faces_near(origin, direction, forward_only, aperture, positions);
    for (int position : positions) {
      const KorScFace* face = tree->face_list[static_cast<std::size_t>(position)];
      for (std::size_t k = 0; k < face->n_edges(); ++k)
        if (std::find(edges.begin(), edges.end(), face->edge(k)) == edges.end()) edges.push_back(face->edge(k));
    }
    edges.insert(edges.end(), tree->wire_edges.begin(), tree->wire_edges.end());
    discrete_edge_search(edges, tree->lone_vertices, origin, direction, forward_only, aperture, mesh->n_faces(), i,
                         best);
  }
  if (!best.found) return;
  result = KorResult();
  object = objects_[best.object].object;
  vertices = best.vertices;
  weights = best.weights;
}
