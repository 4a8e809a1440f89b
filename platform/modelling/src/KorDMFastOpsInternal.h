// What the parts of the search accelerator (closest points and line hits,
// the discrete line search) share: boxes, triangles and the triangles of a
// mesh, and the bounding-volume tree of a mesh's triangles.
#pragma once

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

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

// One answer of one object.
struct Answer {
  bool found = false;
  double distance = kInf;  // closest point: to the query; line hit: to the line
  double s = 0.0;          // line hit: line parameter
  Kor3dPoint foot;
  std::unique_ptr<KorDMPar> par;
  bool clamped = false;  // closest point: held at a border, not a true foot
};

inline double box_distance(const Kor3dBBox& box, const Kor3dPoint& p) {
  if (box.is_empty()) return kInf;
  double sq = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double c = p[i];
    const double d = c < box.min()[i] ? box.min()[i] - c : (c > box.max()[i] ? c - box.max()[i] : 0.0);
    sq += d * d;
  }
  return std::sqrt(sq);
}

// Whether the line (s >= 0 only with forward) meets the box.
inline bool line_meets_box(const Kor3dBBox& box, const Kor3dPoint& o, const Kor3dVector& d, bool forward) {
  if (box.is_empty()) return false;
  double lo = forward ? 0.0 : -kInf;
  double hi = kInf;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0) {
      if (o[i] < box.min()[i] || o[i] > box.max()[i]) return false;
      continue;
    }
    double a = (box.min()[i] - o[i]) / d[i];
    double b = (box.max()[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
    if (lo > hi) return false;
  }
  return true;
}

// Closest point of segment ab to p: fraction in [0, 1].
inline double segment_fraction(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& p) {
  const Kor3dVector ab = b - a;
  const double l2 = ab % ab;
  if (l2 <= 0.0) return 0.0;
  return std::clamp(((p - a) % ab) / l2, 0.0, 1.0);
}

// Closest point of triangle abc to p (regions of the triangle's plane).
inline Kor3dPoint triangle_closest(const Kor3dPoint& p, const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c) {
  const Kor3dVector ab = b - a, ac = c - a, ap = p - a;
  const double d1 = ab % ap, d2 = ac % ap;
  if (d1 <= 0.0 && d2 <= 0.0) return a;
  const Kor3dVector bp = p - b;
  const double d3 = ab % bp, d4 = ac % bp;
  if (d3 >= 0.0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return a + (d1 / (d1 - d3)) * ab;
  const Kor3dVector cp = p - c;
  const double d5 = ab % cp, d6 = ac % cp;
  if (d6 >= 0.0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return a + (d2 / (d2 - d6)) * ac;
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
  const double denom = 1.0 / (va + vb + vc);
  return a + (vb * denom) * ab + (vc * denom) * ac;
}

// Line (o, d) against triangle abc (Moeller-Trumbore): line parameter s and,
// with `uv`, the barycentric weights of b and c (not clamped).
inline bool triangle_hit(const Kor3dPoint& o, const Kor3dVector& d, const Kor3dPoint& a, const Kor3dPoint& b,
                         const Kor3dPoint& c, double& s, double* uv = nullptr) {
  const Kor3dVector e1 = b - a, e2 = c - a;
  const Kor3dVector h = d * e2;
  const double det = e1 % h;
  if (!(std::fabs(det) >= 1e-300)) return false;
  const double inv = 1.0 / det;
  const Kor3dVector t = o - a;
  const double u = (t % h) * inv;
  if (u < -1e-12 || u > 1.0 + 1e-12) return false;
  const Kor3dVector q = t * e1;
  const double v = (d % q) * inv;
  if (v < -1e-12 || u + v > 1.0 + 1e-12) return false;
  s = (e2 % q) * inv;
  if (uv) {
    uv[0] = u;
    uv[1] = v;
  }
  return true;
}

inline void diredges(const KorBrFace* face, KorArray<KorBrDirEdge*>& out) {
  for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
    const KorBrBoundary* boundary = face->boundary(b);
    if (!boundary) continue;
    for (KorBrLoop* loop : {boundary->loop1(), boundary->loop2()})
      if (loop)
        for (std::size_t k = 0; k < loop->n_diredges(); ++k) out.append(loop->diredge(k));
  }
}

// Every vertex's number (iteration order) and point.
inline void mesh_vertex_numbers(const KorScMesh* mesh, KorArray<Kor3dPoint>& points,
                                KorScHashMap<const KorScVertex*, int>& numbers) {
  int n = 0;
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) {
    numbers.enter(it.current_item(), n++);
    points.append(it.current_item()->point());
  }
}

// The vertex number of every vertex of each face, fanned into triangles:
// (a, b, c) triples of numbers and the points.
// With `faces`, the position of each triangle's face in the face order.
inline void mesh_triangles(const KorScMesh* mesh, KorArray<Kor3dPoint>& points, KorArray<int>& triangles,
                           std::vector<int>* faces = nullptr) {
  KorScHashMap<const KorScVertex*, int> numbers;
  mesh_vertex_numbers(mesh, points, numbers);
  int position = 0;
  for (KorScMeshFaceIterator it(mesh); !it.done(); it.next(), ++position) {
    const KorScFace* face = it.current_item();
    const std::size_t k = face->n_vertices();
    for (std::size_t i = 1; i + 1 < k; ++i) {
      triangles.append(*numbers.find(face->vertex(0)));
      triangles.append(*numbers.find(face->vertex(i)));
      triangles.append(*numbers.find(face->vertex(i + 1)));
      if (faces) faces->push_back(position);
    }
  }
}

// The face-less edges of a mesh (a line mesh such as extracted feature
// lines): (a, b) pairs of vertex numbers in iteration order, and the points.
inline void mesh_line_edges(const KorScMesh* mesh, KorArray<Kor3dPoint>& points, KorArray<int>& ends) {
  KorScHashMap<const KorScVertex*, int> numbers;
  mesh_vertex_numbers(mesh, points, numbers);
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    const KorScEdge* edge = it.current_item();
    if (edge->n_adj_faces() > 0 || !edge->start_vertex() || !edge->end_vertex()) continue;
    ends.append(*numbers.find(edge->start_vertex()));
    ends.append(*numbers.find(edge->end_vertex()));
  }
}

inline int nearest_vertex(const KorArray<Kor3dPoint>& points, const int* tri, const Kor3dPoint& p) {
  int best = tri[0];
  for (int i = 1; i < 3; ++i)
    if ((points[tri[i]] - p).length() < (points[best] - p).length()) best = tri[i];
  return best;
}

}  // namespace

// Triangles of one mesh in a bounding-volume tree (leaves of up to eight
// triangles, split at the median of the longest axis of their centres),
// kept while the mesh object holds the same entity. When the search's
// caches are dropped the tree is refitted (points read again, boxes
// measured again, shape kept) as long as no element of the mesh was
// created or removed since the build; otherwise it is built anew. Answers equal those of the plain loop over the
// triangles: on equal distances (or line parameters) the triangle met first in the mesh's face order wins.
struct KorDMFastOps::MeshTree {
  struct Node {
    Kor3dBBox box;
    int left = -1, right = -1;  // children, or -1 at a leaf
    int first = 0, count = 0;   // leaf: triangles order[first .. first + count)
  };
  const KorCgEntity* entity = nullptr;
  KorArray<Kor3dPoint> points;
  KorArray<int> tris;
  std::vector<int> order;
  std::vector<Node> nodes;

  std::vector<Kor3dBBox> boxes;     // per triangle
  std::vector<Kor3dPoint> centres;  // per triangle, of its box

  int build(int first, int count) {
    Node node;
    node.first = first;
    node.count = count;
    Kor3dBBox around;
    for (int i = first; i < first + count; ++i) {
      node.box.add(boxes[order[i]]);
      around.add(centres[order[i]]);
    }
    const int id = static_cast<int>(nodes.size());
    nodes.push_back(node);
    if (count <= 8) return id;
    const Kor3dVector extent = around.diagonal();
    const int axis = extent.x() >= extent.y() && extent.x() >= extent.z() ? 0 : (extent.y() >= extent.z() ? 1 : 2);
    const int mid = first + count / 2;
    std::nth_element(order.begin() + first, order.begin() + mid, order.begin() + first + count, [&](int a, int b) {
      const double ca = centres[a][axis], cb = centres[b][axis];
      return ca < cb || (ca == cb && a < b);
    });
    const int left = build(first, mid - first);
    const int right = build(mid, first + count - mid);
    nodes[id].left = left;
    nodes[id].right = right;
    return id;
  }
  std::vector<int> tri_faces;                   // per triangle: its face's position in the face order
  std::vector<KorScFace*> face_list;            // the faces in the face order
  std::vector<KorScEdge*> wire_edges;           // edges without face, in the edge order
  std::vector<KorScVertex*> lone_vertices;      // vertices without edge, in the vertex order
  std::vector<const KorScVertex*> vertex_list;  // point k's vertex, in the vertex order
  std::uint64_t stamp = 0;                      // the mesh's structure stamp at the build
  bool stale = false;                           // the points may have moved since the last fit

  explicit MeshTree(const KorScMesh* mesh) : entity(mesh) {
    mesh_triangles(mesh, points, tris, &tri_faces);
    stamp = mesh->structure_stamp();
    serial = mesh->geometry_serial();
    vertex_list.reserve(points.size());
    for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) vertex_list.push_back(it.current_item());
    for (KorScMeshFaceIterator it(mesh); !it.done(); it.next()) face_list.push_back(it.current_item());
    for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next())
      if (it.current_item()->n_adj_faces() == 0) wire_edges.push_back(it.current_item());
    for (KorScMeshVertexIterator it(mesh); !it.done(); it.next())
      if (it.current_item()->n_adj_edges() == 0) lone_vertices.push_back(it.current_item());
    const std::size_t n = tris.size() / 3;
    order.resize(n);
    std::iota(order.begin(), order.end(), 0);
    boxes.resize(n);
    centres.resize(n);
    for (std::size_t t = 0; t < n; ++t) {
      for (int k = 0; k < 3; ++k) boxes[t].add(points[tris[3 * t + k]]);
      centres[t] = boxes[t].center();
    }
    nodes.reserve(n / 4 + 1);
    if (n > 0) build(0, static_cast<int>(n));
  }
  // Brings the tree up to the mesh's points: the vertices the mesh logged as
  // moved since the last fit are read (every point when the mesh cannot
  // tell), and the boxes of their triangles and of the nodes above them are
  // measured anew; the shape stays. False (tree untouched) when an element
  // was created or removed since the build.
  bool refit(const KorScMesh* mesh) {
    if (mesh->structure_stamp() != stamp) return false;
    if (mesh->geometry_serial() == serial) return true;
    std::vector<const KorScVertex*> moved_vertices;
    const bool logged = mesh->moved_vertices_since(serial, moved_vertices);
    serial = mesh->geometry_serial();
    if (!logged) {
      refit_all();
      return true;
    }
    prepare_catch_up();
    ++epoch;
    std::vector<int> dirty_leaves;
    for (const KorScVertex* v : moved_vertices) {
      const long tag = v->tag();
      const int k = tag >= 0 && static_cast<std::size_t>(tag) < point_of_tag.size() ? point_of_tag[tag] : -1;
      if (k < 0 || vertex_list[k] != v || v->point() == points[k]) continue;
      points[k] = v->point();
      for (int j = tri_start[k]; j < tri_start[k + 1]; ++j) {
        const int t = tri_list[j];
        boxes[t] = Kor3dBBox();
        for (int c = 0; c < 3; ++c) boxes[t].add(points[tris[3 * t + c]]);
        const int leaf = leaf_of_tri[t];
        if (node_epoch[leaf] != epoch) {
          node_epoch[leaf] = epoch;
          dirty_leaves.push_back(leaf);
        }
      }
    }
    // Leaves first, then every node above a changed leaf, each once, children
    // before parents (a parent's number is below its children's).
    std::vector<int> dirty_nodes;
    for (int leaf : dirty_leaves) {
      Node& node = nodes[leaf];
      node.box = Kor3dBBox();
      for (int j = node.first; j < node.first + node.count; ++j) node.box.add(boxes[order[j]]);
      for (int up = parent[leaf]; up >= 0 && node_epoch[up] != epoch; up = parent[up]) {
        node_epoch[up] = epoch;
        dirty_nodes.push_back(up);
      }
    }
    std::sort(dirty_nodes.begin(), dirty_nodes.end(), std::greater<int>());
    for (int id : dirty_nodes) {
      Node& node = nodes[id];
      node.box = nodes[node.left].box;
      node.box.add(nodes[node.right].box);
    }
    return true;
  }
  // Reads every point again and measures the boxes of the moved triangles
  // and of every node anew.
  void refit_all() {
    std::vector<char> moved(points.size(), 0);
    bool any = false;
    for (std::size_t k = 0; k < vertex_list.size(); ++k) {
      const Kor3dPoint& p = vertex_list[k]->point();
      if (p == points[k]) continue;
      points[k] = p;
      moved[k] = 1;
      any = true;
    }
    if (!any) return;
    for (std::size_t t = 0; t < boxes.size(); ++t) {
      if (!moved[tris[3 * t]] && !moved[tris[3 * t + 1]] && !moved[tris[3 * t + 2]]) continue;
      boxes[t] = Kor3dBBox();
      for (int k = 0; k < 3; ++k) boxes[t].add(points[tris[3 * t + k]]);
    }
    // Children come after their parent: from the last node back every
    // child is measured before its parent.
    for (std::size_t i = nodes.size(); i-- > 0;) {
      Node& node = nodes[i];
      node.box = Kor3dBBox();
      if (node.left >= 0) {
        node.box.add(nodes[node.left].box);
        node.box.add(nodes[node.right].box);
      } else {
        for (int j = node.first; j < node.first + node.count; ++j) node.box.add(boxes[order[j]]);
      }
    }
  }
  // The maps the catching up needs, made at its first use: point by vertex
  // tag, the triangles of each point, the leaf of each triangle, the parent
  // of each node.
  void prepare_catch_up() {
    if (!parent.empty() || nodes.empty()) return;
    long top = -1;
    for (const KorScVertex* v : vertex_list) top = std::max(top, v->tag());
    point_of_tag.assign(static_cast<std::size_t>(top + 1), -1);
    for (std::size_t k = 0; k < vertex_list.size(); ++k) point_of_tag[vertex_list[k]->tag()] = static_cast<int>(k);
    const std::size_t n_tris = tris.size() / 3;
    tri_start.assign(points.size() + 1, 0);
    for (int p : tris) ++tri_start[p + 1];
    for (std::size_t k = 0; k < points.size(); ++k) tri_start[k + 1] += tri_start[k];
    tri_list.resize(tris.size());
    std::vector<int> fill(tri_start.begin(), tri_start.end() - 1);
    for (std::size_t t = 0; t < n_tris; ++t)
      for (int c = 0; c < 3; ++c) tri_list[fill[tris[3 * t + c]]++] = static_cast<int>(t);
    leaf_of_tri.assign(n_tris, 0);
    parent.assign(nodes.size(), -1);
    node_epoch.assign(nodes.size(), 0);
    for (std::size_t id = 0; id < nodes.size(); ++id) {
      const Node& node = nodes[id];
      if (node.left >= 0) {
        parent[node.left] = parent[node.right] = static_cast<int>(id);
      } else {
        for (int j = node.first; j < node.first + node.count; ++j) leaf_of_tri[order[j]] = static_cast<int>(id);
      }
    }
  }
  std::uint64_t serial = 0;  // the mesh's geometry serial at the last fit
  std::vector<int> point_of_tag, tri_start, tri_list, leaf_of_tri, parent;
  std::vector<std::uint64_t> node_epoch;
  std::uint64_t epoch = 0;
  Answer closest(const Kor3dPoint& p) const {
    Answer a;
    int best_t = -1;
    std::vector<int> stack;
    if (!nodes.empty()) stack.push_back(0);
    while (!stack.empty()) {
      const Node& n = nodes[stack.back()];
      stack.pop_back();
      if (a.found && box_distance(n.box, p) > a.distance + KorDMFastOps::kTolerance) continue;
      if (n.left >= 0) {
        const bool left_first = box_distance(nodes[n.left].box, p) <= box_distance(nodes[n.right].box, p);
        stack.push_back(left_first ? n.right : n.left);
        stack.push_back(left_first ? n.left : n.right);
        continue;
      }
      for (int i = n.first; i < n.first + n.count; ++i) {
        const int t = order[i];
        const Kor3dPoint foot =
            triangle_closest(p, points[tris[3 * t]], points[tris[3 * t + 1]], points[tris[3 * t + 2]]);
        const double d = (foot - p).length();
        const bool better = !a.found || d < a.distance - KorDMFastOps::kTolerance ||
                            (d <= a.distance + KorDMFastOps::kTolerance && t < best_t);
        if (!better) continue;
        a.found = true;
        a.distance = d;
        a.foot = foot;
        best_t = t;
      }
    }
    if (a.found) a.par = std::make_unique<KorDMPolygonPar>(nearest_vertex(points, &tris[3 * best_t], a.foot));
    return a;
  }
  // Calls leaf(t) for every triangle t in a leaf whose box, grown by
  // `grow`, the line meets.
  template <class Leaf>
  void walk_line(const Kor3dPoint& o, const Kor3dVector& d, bool forward, double grow, Leaf&& leaf) const {
    std::vector<int> stack;
    if (!nodes.empty()) stack.push_back(0);
    while (!stack.empty()) {
      const Node& n = nodes[stack.back()];
      stack.pop_back();
      Kor3dBBox grown = n.box;
      grown.enlarge(grow);
      if (!line_meets_box(grown, o, d, forward)) continue;
      if (n.left >= 0) {
        stack.push_back(n.right);
        stack.push_back(n.left);
        continue;
      }
      for (int i = n.first; i < n.first + n.count; ++i) leaf(order[i]);
    }
  }
  // The face positions (ascending, each once) of the triangles whose boxes,
  // grown by `grow`, the line meets: every face the line can cross.
  void faces_near(const Kor3dPoint& o, const Kor3dVector& d, bool forward, double grow, std::vector<int>& out) const {
    out.clear();
    walk_line(o, d, forward, grow, [&](int t) {
      Kor3dBBox box = boxes[t];
      box.enlarge(grow);
      if (line_meets_box(box, o, d, forward)) out.push_back(tri_faces[t]);
    });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  Answer hit(const Kor3dPoint& o, const Kor3dVector& d, bool forward) const {
    Answer a;
    int best_t = -1;
    walk_line(o, d, forward, KorDMFastOps::kTolerance, [&](int t) {
      double s = 0.0;
      if (!triangle_hit(o, d, points[tris[3 * t]], points[tris[3 * t + 1]], points[tris[3 * t + 2]], s)) return;
      if (forward && s < 0.0) return;
      const bool better = !a.found || std::fabs(s) < std::fabs(a.s) - KorDMFastOps::kTolerance ||
                          (std::fabs(s) <= std::fabs(a.s) + KorDMFastOps::kTolerance && t < best_t);
      if (!better) return;
      a.found = true;
      a.s = s;
      a.foot = o + s * d;
      a.distance = 0.0;
      best_t = t;
    });
    if (a.found) a.par = std::make_unique<KorDMPolygonPar>(nearest_vertex(points, &tris[3 * best_t], a.foot));
    return a;
  }
};
