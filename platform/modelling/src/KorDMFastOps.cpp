// The search accelerator of the modelling layer (see the header for the rules).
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

double box_distance(const Kor3dBBox& box, const Kor3dPoint& p) {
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
bool line_meets_box(const Kor3dBBox& box, const Kor3dPoint& o, const Kor3dVector& d, bool forward) {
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
double segment_fraction(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& p) {
  const Kor3dVector ab = b - a;
  const double l2 = ab % ab;
  if (l2 <= 0.0) return 0.0;
  return std::clamp(((p - a) % ab) / l2, 0.0, 1.0);
}

// Closest point of triangle abc to p (regions of the triangle's plane).
Kor3dPoint triangle_closest(const Kor3dPoint& p, const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c) {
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
bool triangle_hit(const Kor3dPoint& o, const Kor3dVector& d, const Kor3dPoint& a, const Kor3dPoint& b,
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

void diredges(const KorBrFace* face, KorArray<KorBrDirEdge*>& out) {
  for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
    const KorBrBoundary* boundary = face->boundary(b);
    if (!boundary) continue;
    for (KorBrLoop* loop : {boundary->loop1(), boundary->loop2()})
      if (loop)
        for (std::size_t k = 0; k < loop->n_diredges(); ++k) out.append(loop->diredge(k));
  }
}

// Every vertex's number (iteration order) and point.
void mesh_vertex_numbers(const KorScMesh* mesh, KorArray<Kor3dPoint>& points,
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
void mesh_triangles(const KorScMesh* mesh, KorArray<Kor3dPoint>& points, KorArray<int>& triangles,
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
void mesh_line_edges(const KorScMesh* mesh, KorArray<Kor3dPoint>& points, KorArray<int>& ends) {
  KorScHashMap<const KorScVertex*, int> numbers;
  mesh_vertex_numbers(mesh, points, numbers);
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    const KorScEdge* edge = it.current_item();
    if (edge->n_adj_faces() > 0 || !edge->start_vertex() || !edge->end_vertex()) continue;
    ends.append(*numbers.find(edge->start_vertex()));
    ends.append(*numbers.find(edge->end_vertex()));
  }
}

int nearest_vertex(const KorArray<Kor3dPoint>& points, const int* tri, const Kor3dPoint& p) {
  int best = tri[0];
  for (int i = 1; i < 3; ++i)
    if ((points[tri[i]] - p).length() < (points[best] - p).length()) best = tri[i];
  return best;
}

Answer curve_closest(const KorCgCurve* curve, const Kor3dPoint& p, const KorInterval* interval = nullptr) {
  Answer a;
  double t = 0.0, d = 0.0;
  KelCgDistInfo info;
  if (KelCgCrvDistPt(curve, p, KorDMFastOps::kTolerance, t, d, interval, &info).failed()) return a;
  a.found = true;
  a.clamped = info.on_boundary && !curve->closed() && d > KorDMFastOps::kTolerance;
  a.distance = d;
  a.foot = curve->position(t);
  a.par = std::make_unique<KorDMCurvePar>(t);
  return a;
}

Answer polygon_closest(const KorCgPolygon* polygon, const Kor3dPoint& p) {
  Answer a;
  const KorArray<Kor3dPoint>& pts = polygon->points();
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const std::size_t j = i + 1 < pts.size() ? i + 1 : i;
    const double f = segment_fraction(pts[i], pts[j], p);
    const Kor3dPoint foot = pts[i] + f * (pts[j] - pts[i]);
    const double d = (foot - p).length();
    if (d < a.distance - KorDMFastOps::kTolerance) {
      a.found = true;
      a.distance = d;
      a.foot = foot;
      a.par = std::make_unique<KorDMPolygonPar>(static_cast<int>(f <= 0.5 ? i : j));
      a.clamped = d > KorDMFastOps::kTolerance && ((i == 0 && f <= 0.0) || (j + 1 >= pts.size() && f >= 1.0));
    }
  }
  return a;
}

Answer surface_closest(const KorCgSurface* surface, const Kor3dPoint& p) {
  Answer a;
  KorUVPar uv;
  double d = 0.0;
  Kor3dPoint foot;
  KelCgDistInfo info;
  if (KelCgSrfDistPt(surface, p, KorDMFastOps::kTolerance, uv, d, &foot, &info).failed()) return a;
  a.found = true;
  a.clamped = info.on_boundary && d > KorDMFastOps::kTolerance;
  a.distance = d;
  a.foot = foot;
  a.par = std::make_unique<KorDMSurfacePar>(uv);
  return a;
}

Answer face_closest(const KorBrFace* face, const Kor3dPoint& p) {
  const KorCgSurface* surface = face->geometry();
  Answer a = surface_closest(surface, p);
  if (a.found && face->param_in_face(static_cast<KorDMSurfacePar*>(a.par.get())->get_uv())) return a;
  a = Answer();
  // The surface's nearest point lies outside the loops: the face's nearest
  // point is an inner local minimum or lies on the boundary. Inner minima
  // are searched from the nearest inside point of a 17 x 17 grid.
  if (surface) {
    const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
    double best = kInf;
    KorUVPar start;
    for (int i = 0; i <= 16; ++i)
      for (int j = 0; j <= 16; ++j) {
        const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / 16.0, lo.v() + (hi.v() - lo.v()) * j / 16.0);
        if (!face->param_in_face(uv)) continue;
        const double d = (surface->position(uv) - p).length();
        if (d < best) {
          best = d;
          start = uv;
        }
      }
    KorUVPar uv;
    double d = 0.0;
    Kor3dPoint foot;
    if (best < kInf && KelCgSrfDistPt(surface, p, KorDMFastOps::kTolerance, uv, d, start, &foot).ok() &&
        face->param_in_face(uv)) {
      a.found = true;
      a.distance = d;
      a.foot = foot;
      a.par = std::make_unique<KorDMSurfacePar>(uv);
    }
  }
  KorArray<KorBrDirEdge*> edges;
  diredges(face, edges);
  for (const KorBrDirEdge* edge : edges) {
    const KorBrSurfaceCurve* curve = edge ? edge->surface_curve(0) : nullptr;
    if (!curve) continue;
    const KorInterval range = edge->range();
    Answer e = curve_closest(curve, p, &range);
    if (!e.found || e.distance >= a.distance - KorDMFastOps::kTolerance) continue;
    const double t = static_cast<KorDMCurvePar*>(e.par.get())->get_param();
    e.par = std::make_unique<KorDMSurfacePar>(curve->uv(t));
    e.clamped = e.distance > KorDMFastOps::kTolerance;  // on the face's boundary
    a = std::move(e);
  }
  return a;
}

Answer mesh_closest(const KorScMesh* mesh, const Kor3dPoint& p) {
  Answer a;
  KorArray<Kor3dPoint> points;
  KorArray<int> tris;
  mesh_triangles(mesh, points, tris);
  for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
    const Kor3dPoint foot = triangle_closest(p, points[tris[t]], points[tris[t + 1]], points[tris[t + 2]]);
    const double d = (foot - p).length();
    if (d < a.distance - KorDMFastOps::kTolerance) {
      a.found = true;
      a.distance = d;
      a.foot = foot;
      a.par = std::make_unique<KorDMPolygonPar>(nearest_vertex(points, &tris[t], foot));
    }
  }
  if (!a.found && tris.empty()) {  // a line mesh: the nearest point of its edges
    KorArray<Kor3dPoint> line_points;
    KorArray<int> ends;
    mesh_line_edges(mesh, line_points, ends);
    for (std::size_t e = 0; e + 1 < ends.size(); e += 2) {
      const Kor3dPoint& p0 = line_points[ends[e]];
      const Kor3dPoint& p1 = line_points[ends[e + 1]];
      const double f = segment_fraction(p0, p1, p);
      const Kor3dPoint foot = p0 + f * (p1 - p0);
      const double d = (foot - p).length();
      if (d < a.distance - KorDMFastOps::kTolerance) {
        a.found = true;
        a.distance = d;
        a.foot = foot;
        a.par = std::make_unique<KorDMPolygonPar>(f <= 0.5 ? ends[e] : ends[e + 1]);
      }
    }
  }
  if (!a.found && !points.empty()) {  // a mesh of vertices only
    for (std::size_t i = 0; i < points.size(); ++i) {
      const double d = (points[i] - p).length();
      if (d < a.distance - KorDMFastOps::kTolerance) {
        a.found = true;
        a.distance = d;
        a.foot = points[i];
        a.par = std::make_unique<KorDMPolygonPar>(static_cast<int>(i));
      }
    }
  }
  return a;
}

Answer closest(const KorCgEntity* entity, const Kor3dPoint& p) {
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) return face_closest(face, p);
  if (const auto* mesh = dynamic_cast<const KorScMesh*>(entity)) return mesh_closest(mesh, p);
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity)) return polygon_closest(polygon, p);
  if (const auto* surface = dynamic_cast<const KorCgSurface*>(entity)) return surface_closest(surface, p);
  if (const auto* curve = dynamic_cast<const KorCgCurve*>(entity)) return curve_closest(curve, p);
  return Answer();
}

// Hits keep the smallest |s|.
void keep_hit(Answer& a, double s, const Kor3dPoint& point, double distance, std::unique_ptr<KorDMPar> par) {
  if (a.found && std::fabs(s) >= std::fabs(a.s) - KorDMFastOps::kTolerance) return;
  a.found = true;
  a.s = s;
  a.foot = point;
  a.distance = distance;
  a.par = std::move(par);
}

Answer surface_hit(const KorCgSurface* surface, const KorBrFace* face, const Kor3dPoint& o, const Kor3dVector& d,
                   bool forward) {
  Answer a;
  KorArray<KelCgLineSrfHit> hits;
  const KorInterval range(0.0, 1e300);
  if (KelCgSrfIntersectLine(surface, Kor3dLine(o, d), KorDMFastOps::kTolerance, hits, forward ? &range : nullptr)
          .failed())
    return a;
  for (const KelCgLineSrfHit& hit : hits) {
    if (face && !face->param_in_face(hit.uv)) continue;
    keep_hit(a, hit.s, hit.point, 0.0, std::make_unique<KorDMSurfacePar>(hit.uv));
  }
  return a;
}

// Closest approach of segment p0 + f (p1 - p0) and line o + s d (s >= 0
// with forward): keeps it in `a` when within `reach` and nearer than before;
// the parameter names the nearer end (number n0 or n1).
void keep_segment_approach(Answer& a, const Kor3dPoint& p0, const Kor3dPoint& p1, int n0, int n1, const Kor3dPoint& o,
                           const Kor3dVector& d, bool forward, double reach) {
  const double dd = d % d;
  const Kor3dVector e = p1 - p0, w = p0 - o;
  const double ee = e % e, ed = e % d, ew = e % w, dw = d % w;
  const double den = ee * dd - ed * ed;
  double f = den > 1e-300 ? std::clamp((ed * dw - dd * ew) / den, 0.0, 1.0) : 0.0;
  double s = (ed * f + dw) / dd;
  if (forward && s < 0.0) {
    s = 0.0;
    f = ee > 0.0 ? std::clamp(-ew / ee, 0.0, 1.0) : 0.0;
  }
  const Kor3dPoint on = p0 + f * e;
  const double dist = (on - (o + s * d)).length();
  if (dist > reach) return;
  if (!a.found || dist < a.distance - KorDMFastOps::kTolerance) {
    a.found = true;
    a.distance = dist;
    a.s = s;
    a.foot = on;
    a.par = std::make_unique<KorDMPolygonPar>(f <= 0.5 ? n0 : n1);
  }
}

// Point of a polyline nearest to the line, within `reach`.
Answer polygon_hit(const KorCgPolygon* polygon, const Kor3dPoint& o, const Kor3dVector& d, bool forward, double reach) {
  Answer a;
  const KorArray<Kor3dPoint>& pts = polygon->points();
  for (std::size_t i = 0; i + 1 < pts.size() || (pts.size() == 1 && i == 0); ++i) {
    const std::size_t j = pts.size() > 1 ? i + 1 : i;
    keep_segment_approach(a, pts[i], pts[j], static_cast<int>(i), static_cast<int>(i + 1), o, d, forward, reach);
  }
  return a;
}

// Point of a line mesh's edges nearest to the line, within `reach`.
Answer mesh_line_hit(const KorScMesh* mesh, const Kor3dPoint& o, const Kor3dVector& d, bool forward, double reach) {
  Answer a;
  KorArray<Kor3dPoint> points;
  KorArray<int> ends;
  mesh_line_edges(mesh, points, ends);
  for (std::size_t e = 0; e + 1 < ends.size(); e += 2)
    keep_segment_approach(a, points[ends[e]], points[ends[e + 1]], ends[e], ends[e + 1], o, d, forward, reach);
  return a;
}

Answer curve_hit(const KorCgCurve* curve, const Kor3dPoint& o, const Kor3dVector& d, bool forward, double reach,
                 const Kor3dBBox& box) {
  Answer a;
  // The line over the stretch that can reach the curve's box.
  const double len = d.length();
  if (len <= 0.0) return a;
  const Kor3dVector unit = d * (1.0 / len);
  const double radius = 0.5 * box.diagonal().length() + reach;
  const double mid = (box.center() - o) % unit;
  const double s0 = forward ? std::max(0.0, mid - radius) : mid - radius;
  const double s1 = std::max(s0 + 1e-12, mid + radius);
  const KorCgLine line(o + s0 * unit, (s1 - s0) * unit);
  KorArray<double> ta, tb, dist;
  if (KelCgCrvDistCrv(curve, &line, KorDMFastOps::kTolerance, ta, tb, dist).failed() || dist.empty()) return a;
  if (dist[0] > reach) return a;
  a.found = true;
  a.distance = dist[0];
  a.foot = curve->position(ta[0]);
  a.s = (s0 + tb[0] * (s1 - s0)) / len;
  a.par = std::make_unique<KorDMCurvePar>(ta[0]);
  return a;
}

Answer line_hit(const KorCgEntity* entity, const Kor3dPoint& o, const Kor3dVector& d, bool forward, double reach,
                const Kor3dBBox& box) {
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity))
    return surface_hit(face->geometry(), face, o, d, forward);
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity))
    return polygon_hit(polygon, o, d, forward, reach);
  if (const auto* mesh = dynamic_cast<const KorScMesh*>(entity)) return mesh_line_hit(mesh, o, d, forward, reach);
  if (const auto* surface = dynamic_cast<const KorCgSurface*>(entity))
    return surface_hit(surface, nullptr, o, d, forward);
  if (const auto* curve = dynamic_cast<const KorCgCurve*>(entity)) return curve_hit(curve, o, d, forward, reach, box);
  return Answer();
}

bool is_curve_kind(const KorCgEntity* e) {
  return dynamic_cast<const KorCgCurve*>(e) != nullptr;
}

// The point of the entity nearest to the line (s >= 0 with forward): the
// best of 33 line samples over the box, each taken to its closest point on
// the entity, refined by alternating projections. `distance` is to the line,
// `s` the line parameter of the foot on the line.
template <class Closest>
Answer line_miss(const Kor3dPoint& o, const Kor3dVector& d, bool forward, const Kor3dBBox& box,
                 const Closest& closest_of) {
  Answer best;
  const double dd = d % d;
  if (box.is_empty() || !(dd > 0.0)) return best;
  auto line_param = [&](const Kor3dPoint& p) {
    const double s = ((p - o) % d) / dd;
    return forward ? std::max(0.0, s) : s;
  };
  const double len = std::sqrt(dd);
  const double mid = line_param(box.center());
  const double half = (0.5 * box.diagonal().length() + KorDMFastOps::kTolerance) / len;
  const double s0 = forward ? std::max(0.0, mid - half) : mid - half;
  const double s1 = std::max(s0, mid + half);
  auto take = [&](Answer a) {
    if (!a.found) return;
    const double s = line_param(a.foot);
    const double dist = (a.foot - (o + s * d)).length();
    if (best.found && !(dist < best.distance - KorDMFastOps::kTolerance)) return;
    a.s = s;
    a.distance = dist;
    best = std::move(a);
  };
  constexpr int kSamples = 33;
  for (int k = 0; k < kSamples; ++k) take(closest_of(o + (s0 + (s1 - s0) * k / (kSamples - 1)) * d));
  for (int iteration = 0; best.found && iteration < 50; ++iteration) {
    const double before = best.distance;
    take(closest_of(o + best.s * d));
    if (!(best.distance < before - KorDMFastOps::kTolerance)) break;
  }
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

// The trees by mesh: an object taken out and registered again (or moved
// in the registration order) keeps its tree.
struct KorDMFastOps::MeshTrees {
  std::unordered_map<const KorCgEntity*, std::unique_ptr<MeshTree>> trees;
};

KorDMFastOps::KorDMFastOps(bool undo, bool boxes) : undo_(undo), cache_boxes_(boxes) {}

const KorDMFastOps::MeshTree* KorDMFastOps::mesh_tree(std::size_t i) {
  if (!mesh_trees_) mesh_trees_ = std::make_unique<MeshTrees>();
  const auto* mesh = dynamic_cast<const KorScMesh*>(objects_[i].object->get_working_entity());
  if (!mesh) return nullptr;
  std::unique_ptr<MeshTree>& tree = mesh_trees_->trees[mesh];
  // Vertices moved through the mesh are caught up with at every use; the
  // stale mark (boxes dropped) makes the tree check for a changed structure.
  if (tree && (tree->stale || tree->serial != mesh->geometry_serial())) {
    if (tree->refit(mesh))
      tree->stale = false;
    else
      tree.reset();
  }
  if (!tree) tree = std::make_unique<MeshTree>(mesh);
  return tree.get();
}

KorDMFastOps::~KorDMFastOps() = default;

bool KorDMFastOps::contains(const KorDMGeometry* object) const {
  for (const Entry& e : objects_)
    if (e.object == object) return true;
  return false;
}

bool KorDMFastOps::add_object(KorDMGeometry* object, int kind) {
  if (!object || contains(object)) return false;
  objects_.append(Entry{object, kind});
  boxes_valid_ = false;
  return true;
}

bool KorDMFastOps::update_discretization(KorDMGeometry* object) {
  if (!object || !contains(object)) return false;
  const KorDMDiscretization* old = object->get_discretization(1);
  const int level = old ? old->level() : 1;
  object->delete_discretization();
  object->get_discretization(level);
  boxes_valid_ = false;
  return true;
}

bool KorDMFastOps::remove_object(KorDMGeometry* object) {
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i].object != object) continue;
    KorArray<Entry> kept;
    for (std::size_t j = 0; j < objects_.size(); ++j)
      if (j != i) kept.append(objects_[j]);
    objects_ = kept;
    boxes_valid_ = false;
    return true;
  }
  return false;
}

bool KorDMFastOps::selected(const Entry& entry, int pick_mode, const KorArray<int>* pick_types,
                            const KorScHashMap<KorDMGeometry*, void*>* filter) const {
  const KorCgEntity* entity = entry.object->get_working_entity();
  if (!entity) return false;
  if (pick_mode == 3 && !is_curve_kind(entity)) return false;
  if (pick_mode == 2 && is_curve_kind(entity)) return false;
  if (pick_types) {
    bool listed = false;
    for (int type : *pick_types)
      listed = listed || type == entry.kind || (type == KorDMFastOps::kPickSurfacesAndMeshes && !is_curve_kind(entity));
    if (!listed) return false;
  }
  if (filter && !filter->contains(entry.object)) return false;
  return true;
}

void KorDMFastOps::update_boxes() {
  if (boxes_valid_ && cache_boxes_ && boxes_.size() == objects_.size() && mesh_serials_.size() == objects_.size()) {
    // A mesh whose vertices moved since its box was measured gets it anew.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      const auto* mesh = dynamic_cast<const KorScMesh*>(objects_[i].object->get_working_entity());
      if (!mesh || mesh->geometry_serial() == mesh_serials_[i]) continue;
      boxes_[i] = mesh->bbox();
      mesh_serials_[i] = mesh->geometry_serial();
    }
    return;
  }
  if (mesh_trees_) {
    // Trees of meshes no longer registered go; the others are refitted at
    // their next use.
    std::unordered_set<const KorCgEntity*> registered;
    for (const Entry& e : objects_) registered.insert(e.object->get_working_entity());
    auto& trees = mesh_trees_->trees;
    for (auto it = trees.begin(); it != trees.end();) {
      if (!it->second || !registered.count(it->first)) {
        it = trees.erase(it);
      } else {
        it->second->stale = true;
        ++it;
      }
    }
  }
  boxes_.clear();
  mesh_serials_.clear();
  for (const Entry& e : objects_) {
    const KorCgEntity* entity = e.object->get_working_entity();
    boxes_.append(entity ? entity->bbox() : Kor3dBBox());
    const auto* mesh = dynamic_cast<const KorScMesh*>(entity);
    mesh_serials_.push_back(mesh ? mesh->geometry_serial() : 0);
  }
  boxes_valid_ = true;
}

void KorDMFastOps::find_closest_point(const Kor3dPoint& point, KorResult& result, KorDMGeometry*& object,
                                      KorDMPar*& par, Kor3dVector& offset, int pick_mode,
                                      const KorArray<int>* pick_types,
                                      const KorScHashMap<KorDMGeometry*, void*>* filter) {
  object = nullptr;
  par = nullptr;
  n_searched_ = 0;
  result = KorResult(KorResult::Error, KorString("KorDMFastOps: nothing found"));
  update_boxes();
  KorArray<std::size_t> order;
  KorArray<double> bound;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    bound.append(box_distance(boxes_[i], point));
    if (selected(objects_[i], pick_mode, pick_types, filter)) order.append(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return bound[a] < bound[b]; });
  Answer best;
  std::size_t best_index = 0;
  for (std::size_t i : order) {
    if (best.found && bound[i] > best.distance + kTolerance) break;
    ++n_searched_;
    const MeshTree* tree = mesh_tree(i);
    Answer a =
        tree && !tree->tris.empty() ? tree->closest(point) : closest(objects_[i].object->get_working_entity(), point);
    if (!a.found) continue;
    const bool better = !best.found || a.distance < best.distance - kTolerance ||
                        (a.distance <= best.distance + kTolerance && i < best_index);
    if (!better) continue;
    best = std::move(a);
    best_index = i;
  }
  if (!best.found) return;
  result = pick_mode == 1 && best.clamped ? KorResult(KorResult::Warning, KorString("KorDMFastOps: held at a border"))
                                          : KorResult();
  object = objects_[best_index].object;
  par = best.par.release();
  offset = best.foot - point;
}

void KorDMFastOps::intersect_with_a_line(const Kor3dPoint& origin, const Kor3dVector& direction, KorResult& result,
                                         KorDMGeometry*& object, KorDMPar*& par, Kor3dVector& offset, int pick_mode,
                                         const KorArray<int>* pick_types,
                                         const KorScHashMap<KorDMGeometry*, void*>* filter, bool forward_only) {
  object = nullptr;
  par = nullptr;
  n_searched_ = 0;
  result = KorResult(KorResult::Error, KorString("KorDMFastOps: nothing hit"));
  if (!(direction.length() > 0.0) || !std::isfinite(direction.length())) return;
  update_boxes();
  Kor3dBBox all;
  for (const Kor3dBBox& box : boxes_) all.add(box);
  const double reach = std::max(kTolerance, 1e-3 * all.diagonal().length());
  Answer best;
  std::size_t best_index = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (!selected(objects_[i], pick_mode, pick_types, filter)) continue;
    Kor3dBBox grown = boxes_[i];
    grown.enlarge(reach);
    if (!line_meets_box(grown, origin, direction, forward_only)) continue;
    ++n_searched_;
    const MeshTree* tree = mesh_tree(i);
    Answer a = tree && !tree->tris.empty() ? tree->hit(origin, direction, forward_only)
                                           : line_hit(objects_[i].object->get_working_entity(), origin, direction,
                                                      forward_only, reach, boxes_[i]);
    if (!a.found) continue;
    // The nearest hit along the line; a surface hit before a near miss of a curve.
    const double key = std::fabs(a.s) * direction.length();
    const double best_key = best.found ? std::fabs(best.s) * direction.length() : kInf;
    if (best.found && !(key < best_key - kTolerance)) continue;
    best = std::move(a);
    best_index = i;
  }
  if (!best.found && line_miss_answers_) {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (!selected(objects_[i], pick_mode, pick_types, filter)) continue;
      ++n_searched_;
      const MeshTree* tree = mesh_tree(i);
      const KorCgEntity* entity = objects_[i].object->get_working_entity();
      Answer a = line_miss(origin, direction, forward_only, boxes_[i], [&](const Kor3dPoint& p) {
        return tree && !tree->tris.empty() ? tree->closest(p) : closest(entity, p);
      });
      if (!a.found || (best.found && !(a.distance < best.distance - kTolerance))) continue;
      best = std::move(a);
      best_index = i;
    }
  }
  if (!best.found) return;
  result =
      best.distance <= kTolerance ? KorResult() : KorResult(KorResult::Warning, KorString("KorDMFastOps: near miss"));
  object = objects_[best_index].object;
  par = best.par.release();
  offset = best.foot - origin;
}

bool KorDMFastOps::enable_undo(int code, int) {
  if (!undo_) return false;
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    if (codes_[i] == code) {
      saved_[i] = objects_;
      current_code_ = code;
      return true;
    }
  }
  codes_.append(code);
  saved_.append(objects_);
  current_code_ = code;
  return true;
}

bool KorDMFastOps::undo_redo(int code) {
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    if (codes_[i] != code) continue;
    objects_ = saved_[i];
    current_code_ = code;
    if (mesh_trees_) mesh_trees_->trees.clear();
    boxes_valid_ = false;
    return true;
  }
  return false;
}

// ---- discrete line search -------------------------------------------------------------------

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
