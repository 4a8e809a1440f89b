// The search accelerator of the modelling layer (see the header for the
// rules): registration, boxes, closest points and line hits of every kind of
// object, undo.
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
// A failed distance call gives an Answer with `found` unset, which the callers skip. On success
// `par` holds the curve parameter of the foot; with `interval`, the search is limited to that part
// of the curve.
Answer curve_closest(const KorCgCurve* curve, const Kor3dPoint& p, const KorInterval* interval = nullptr) {
  Answer a;
  double t = 0.0, d = 0.0;
  KelCgDistInfo info;
  if (KelCgCrvDistPt(curve, p, KorDMFastOps::kTolerance, t, d, interval, &info).failed()) return a;
  a.found = true;
  // A closed curve has no end to be held at, and a point that lies on the end within tolerance is
  // a true hit, so neither counts as clamped.
  a.clamped = info.on_boundary && !curve->closed() && d > KorDMFastOps::kTolerance;
  a.distance = d;
  a.foot = curve->position(t);
  a.par = std::make_unique<KorDMCurvePar>(t);
  return a;
}

// Projects the point on each segment in turn and keeps the nearest foot. This relies on a fresh
// Answer starting with a distance larger than any real one.
Answer polygon_closest(const KorCgPolygon* polygon, const Kor3dPoint& p) {
  Answer a;
  const KorArray<Kor3dPoint>& pts = polygon->points();
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The last point is paired with itself, so a polyline of one point still gives an answer. With
    // more points this extra step only repeats the end of the segment before it.
    const std::size_t j = i + 1 < pts.size() ? i + 1 : i;
    const double f = segment_fraction(pts[i], pts[j], p);
    const Kor3dPoint foot = pts[i] + f * (pts[j] - pts[i]);
    const double d = (foot - p).length();
    // A later segment must be nearer by more than the tolerance, so at a shared vertex the earlier
    // segment stays.
    if (d < a.distance - KorDMFastOps::kTolerance) {
      a.found = true;
      a.distance = d;
      a.foot = foot;
      // The parameter is a vertex number, not a position along the segment: between points 4 and
      // 5, a fraction of 0.3 gives 4 and 0.7 gives 5.
      a.par = std::make_unique<KorDMPolygonPar>(static_cast<int>(f <= 0.5 ? i : j));
      // Held at an end means before the first point or past the last one. With three points the
      // second test can first apply at i = 1, where j + 1 = 3.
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

// Works in up to three stages: the nearest point of the whole surface if it lies inside the loops,
// else an inner minimum found from a grid, then every edge curve, with the nearest candidate kept.
// Whichever stage wins, `par` is a surface parameter.
Answer face_closest(const KorBrFace* face, const Kor3dPoint& p) {
  const KorCgSurface* surface = face->geometry();
  Answer a = surface_closest(surface, p);
  if (a.found && face->param_in_face(static_cast<KorDMSurfacePar*>(a.par.get())->get_uv())) return a;
  // The rejected answer must go completely: its distance is that of the untrimmed surface, and
  // would otherwise beat the edge candidates compared with it below.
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
        // Both borders of the parameter range are sampled. With u from 0 to 2 the step is 0.125,
        // and i = 8 gives u = 1.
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
    // With no grid point inside the loops there is no start, and this stage is skipped. The
    // refined point is tested against the loops again, because the search runs on the untrimmed
    // surface and may leave the face.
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
  // The edges are tried even after an inner minimum was found, since that minimum is only local
  // and a boundary point may be nearer.
  for (const KorBrDirEdge* edge : edges) {
    const KorBrSurfaceCurve* curve = edge ? edge->surface_curve(0) : nullptr;
    if (!curve) continue;
    // The edge may use only a part of its curve; without the range a foot beyond the edge's ends
    // could be returned.
    const KorInterval range = edge->range();
    Answer e = curve_closest(curve, p, &range);
    if (!e.found || e.distance >= a.distance - KorDMFastOps::kTolerance) continue;
    // The curve parameter has to be read before `e.par` is replaced, because the assignment
    // destroys the object that holds it.
    const double t = static_cast<KorDMCurvePar*>(e.par.get())->get_param();
    e.par = std::make_unique<KorDMSurfacePar>(curve->uv(t));
    e.clamped = e.distance > KorDMFastOps::kTolerance;  // on the face's boundary
    a = std::move(e);
  }
  return a;
}

// Tries triangles, then line edges, then bare vertices, and goes on to the next kind only when
// nothing was found. The queries of the class ask the mesh's tree first and come here when that
// tree has no triangles. `par` is a vertex number in every case.
Answer mesh_closest(const KorScMesh* mesh, const Kor3dPoint& p) {
  Answer a;
  KorArray<Kor3dPoint> points;
  KorArray<int> tris;
  mesh_triangles(mesh, points, tris);
  // Three consecutive entries of `tris` are the vertex numbers of one triangle; an incomplete
  // group at the end is ignored.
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
    // `ends` holds two point numbers per edge, so the edges need not be connected or in order.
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

// Picks the search by the class of the entity. The specific kinds are tested before surface and
// curve in general, so that a face is limited by its loops and a polyline answers with a vertex
// number. A null or unlisted entity gives an empty Answer.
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
  // Compares sizes without sign, so on a full line a hit at s = -2 replaces one at s = 5. Hits
  // equal within the tolerance keep the first.
  if (a.found && std::fabs(s) >= std::fabs(a.s) - KorDMFastOps::kTolerance) return;
  a.found = true;
  a.s = s;
  a.foot = point;
  a.distance = distance;
  a.par = std::move(par);
}

// Intersects the line with the surface; with `face` given, only hits inside its loops count. These
// are true hits, so the distance is 0 and no `reach` is needed.
Answer surface_hit(const KorCgSurface* surface, const KorBrFace* face, const Kor3dPoint& o, const Kor3dVector& d,
                   bool forward) {
  Answer a;
  KorArray<KelCgLineSrfHit> hits;
  // The range stands for the half line from the origin on. It is passed only with `forward`;
  // otherwise the null range leaves the line unlimited in both directions.
  const KorInterval range(0.0, 1e300);
  if (KelCgSrfIntersectLine(surface, Kor3dLine(o, d), KorDMFastOps::kTolerance, hits, forward ? &range : nullptr)
          .failed())
    return a;
  for (const KelCgLineSrfHit& hit : hits) {
    // The loop test comes before the hits are compared, so a near hit in a hole can't hide a
    // farther one on the face.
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
  // Setting both derivatives of the squared distance to zero gives two linear equations in f and
  // s, with `den` as their determinant. It vanishes for a parallel or zero-length segment, where f
  // = 0 is taken. Example: d = (1,0,0) from the origin and a segment from (3,-1,0) to (3,3,0) give
  // ee = 16, ed = 0, ew = -4, dw = 3, den = 16, so f = 0.25 and s = 3.
  const double den = ee * dd - ed * ed;
  double f = den > 1e-300 ? std::clamp((ed * dw - dd * ew) / den, 0.0, 1.0) : 0.0;
  // Computed from the clamped f, so that s belongs to the segment's end when the lines approach
  // each other beyond it. The division needs a direction of nonzero length, which
  // intersect_with_a_line checks first.
  double s = (ed * f + dw) / dd;
  // The nearest line point lies behind the origin, so the origin takes its place and f is found
  // anew as the origin's projection on the segment. Keeping the old f would give a point that
  // isn't the nearest to the origin.
  if (forward && s < 0.0) {
    s = 0.0;
    f = ee > 0.0 ? std::clamp(-ew / ee, 0.0, 1.0) : 0.0;
  }
  const Kor3dPoint on = p0 + f * e;
  const double dist = (on - (o + s * d)).length();
  if (dist > reach) return;
  // Here the distance to the line decides, not the position along it: a nearer approach replaces
  // an earlier one even if its s is larger.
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
  // The second condition lets a polyline of one point run once, with that point as both ends. Its
  // zero length makes f = 0, so the number i + 1, which would not exist, is never returned.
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

// Treats the line as a finite curve and asks for the closest approach of the two curves. Accepts
// it only within `reach`; `s` is returned in units of `d`, as in the other searches.
Answer curve_hit(const KorCgCurve* curve, const Kor3dPoint& o, const Kor3dVector& d, bool forward, double reach,
                 const Kor3dBBox& box) {
  Answer a;
  // The line over the stretch that can reach the curve's box.
  const double len = d.length();
  if (len <= 0.0) return a;
  const Kor3dVector unit = d * (1.0 / len);
  // The sphere round the box centre with this radius holds the whole box and the reach around it,
  // so the line stretch mid ± radius misses nothing that could count.
  const double radius = 0.5 * box.diagonal().length() + reach;
  const double mid = (box.center() - o) % unit;
  const double s0 = forward ? std::max(0.0, mid - radius) : mid - radius;
  // With `forward` and a box wholly behind the origin, both limits would fall together or cross;
  // the small addition keeps the line piece from having zero length.
  const double s1 = std::max(s0 + 1e-12, mid + radius);
  const KorCgLine line(o + s0 * unit, (s1 - s0) * unit);
  KorArray<double> ta, tb, dist;
  if (KelCgCrvDistCrv(curve, &line, KorDMFastOps::kTolerance, ta, tb, dist).failed() || dist.empty()) return a;
  if (dist[0] > reach) return a;
  a.found = true;
  a.distance = dist[0];
  a.foot = curve->position(ta[0]);
  // `tb` is a fraction of the piece, turned first into a length along the line and then into units
  // of `d`. With s0 = 4, s1 = 10, a fraction of 0.5 and len = 2, the length is 7 and s = 3.5.
  a.s = (s0 + tb[0] * (s1 - s0)) / len;
  a.par = std::make_unique<KorDMCurvePar>(ta[0]);
  return a;
}

// Picks the line search by class. Faces and surfaces answer only with true hits, while polylines,
// line meshes and curves, which a line seldom meets exactly, answer within `reach`.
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
  // An empty box gives no stretch to sample. The negated comparison also turns away a direction
  // whose square is not a number.
  if (box.is_empty() || !(dd > 0.0)) return best;
  auto line_param = [&](const Kor3dPoint& p) {
    const double s = ((p - o) % d) / dd;
    return forward ? std::max(0.0, s) : s;
  };
  const double len = std::sqrt(dd);
  const double mid = line_param(box.center());
  // Divided by the direction's length because s counts in multiples of `d`: a half diagonal of 6
  // with a direction of length 2 spans 3 on each side.
  const double half = (0.5 * box.diagonal().length() + KorDMFastOps::kTolerance) / len;
  const double s0 = forward ? std::max(0.0, mid - half) : mid - half;
  const double s1 = std::max(s0, mid + half);
  // The distance that comes with an answer is measured to the sample point. It is replaced by the
  // distance from the foot to the line, so that answers from different samples can be compared.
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
  // The 33 samples make 32 steps: from s0 = 0 to s1 = 8 they lie 0.25 apart. Many starts are
  // needed because the refinement below only improves the minimum it starts near.
  for (int k = 0; k < kSamples; ++k) take(closest_of(o + (s0 + (s1 - s0) * k / (kSamples - 1)) * d));
  for (int iteration = 0; best.found && iteration < 50; ++iteration) {
    const double before = best.distance;
    // Takes the line point nearest to the current foot and searches the entity again from there.
    // The loop ends when a round gains no more than the tolerance, or after 50 rounds.
    take(closest_of(o + best.s * d));
    if (!(best.distance < before - KorDMFastOps::kTolerance)) break;
  }
  return best;
}

}  // namespace

// The trees by mesh: an object taken out and registered again (or moved
// in the registration order) keeps its tree.
struct KorDMFastOps::MeshTrees {
  // Keyed by the entity pointer, which the map does not own; update_boxes and undo_redo remove
  // entries whose mesh may no longer be registered.
  std::unordered_map<const KorCgEntity*, std::unique_ptr<MeshTree>> trees;
};

// Without `undo`, enable_undo refuses to save. Without `boxes`, every query measures all boxes
// anew and marks the trees stale.
KorDMFastOps::KorDMFastOps(bool undo, bool boxes) : undo_(undo), cache_boxes_(boxes) {}

// Returns the up-to-date tree of object i, built at first use, or null when the object is not a
// mesh. The map keeps ownership, so the pointer must not be held beyond the query.
const KorDMFastOps::MeshTree* KorDMFastOps::mesh_tree(std::size_t i) {
  if (!mesh_trees_) mesh_trees_ = std::make_unique<MeshTrees>();
  const auto* mesh = dynamic_cast<const KorScMesh*>(objects_[i].object->get_working_entity());
  if (!mesh) return nullptr;
  std::unique_ptr<MeshTree>& tree = mesh_trees_->trees[mesh];
  // Vertices moved through the mesh are caught up with at every use; the
  // stale mark (boxes dropped) makes the tree check for a changed structure.
  if (tree && (tree->stale || tree->serial != mesh->geometry_serial())) {
    // A refit keeps the tree's structure. When it fails, the tree is dropped and the line after
    // this block builds a new one from the mesh.
    if (tree->refit(mesh))
      tree->stale = false;
    else
      tree.reset();
  }
  if (!tree) tree = std::make_unique<MeshTree>(mesh);
  return tree.get();
}

// Defined here, where MeshTrees is a complete type, as deleting it through `mesh_trees_` requires.
KorDMFastOps::~KorDMFastOps() = default;

bool KorDMFastOps::contains(const KorDMGeometry* object) const {
  for (const Entry& e : objects_)
    if (e.object == object) return true;
  return false;
}

// Null and already registered objects are refused. The object is not copied, so it must stay alive
// while registered; `kind` is what the `pick_types` of a query are compared with.
bool KorDMFastOps::add_object(KorDMGeometry* object, int kind) {
  if (!object || contains(object)) return false;
  objects_.append(Entry{object, kind});
  boxes_valid_ = false;
  return true;
}

bool KorDMFastOps::update_discretization(KorDMGeometry* object) {
  if (!object || !contains(object)) return false;
  const KorDMDiscretization* old = object->get_discretization(1);
  // The level must be read before the deletion below, since `old` belongs to the discretization
  // that is deleted. An object that had none gets level 1.
  const int level = old ? old->level() : 1;
  object->delete_discretization();
  object->get_discretization(level);
  boxes_valid_ = false;
  return true;
}

bool KorDMFastOps::remove_object(KorDMGeometry* object) {
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i].object != object) continue;
    // Copies the rest in order instead of moving the last entry into the gap, because the
    // registration order decides ties in the queries.
    KorArray<Entry> kept;
    for (std::size_t j = 0; j < objects_.size(); ++j)
      if (j != i) kept.append(objects_[j]);
    objects_ = kept;
    boxes_valid_ = false;
    return true;
  }
  return false;
}

// All given conditions must hold together. Mode 3 admits only curves and mode 2 everything but
// curves; other modes don't restrict the kind here. An object without a working entity is never
// selected.
bool KorDMFastOps::selected(const Entry& entry, int pick_mode, const KorArray<int>* pick_types,
                            const KorScHashMap<KorDMGeometry*, void*>* filter) const {
  const KorCgEntity* entity = entry.object->get_working_entity();
  if (!entity) return false;
  if (pick_mode == 3 && !is_curve_kind(entity)) return false;
  if (pick_mode == 2 && is_curve_kind(entity)) return false;
  // One matching entry is enough, but an empty list selects nothing, unlike a null pointer, which
  // leaves the kinds unrestricted.
  if (pick_types) {
    bool listed = false;
    for (int type : *pick_types)
      listed = listed || type == entry.kind || (type == KorDMFastOps::kPickSurfacesAndMeshes && !is_curve_kind(entity));
    if (!listed) return false;
  }
  // Only the presence of the key counts; the value stored with it is not looked at.
  if (filter && !filter->contains(entry.object)) return false;
  return true;
}

// Has to run before `boxes_` is used, as the queries index it by the position in `objects_`.
// Cached boxes are kept while valid, except for meshes whose serial changed; other kinds keep
// theirs until `boxes_valid_` is cleared.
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
      // Empty slots go as well. Erasing returns the next position, so the iterator is advanced by
      // hand only when the entry stays.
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
    // An object without an entity still gets a box, and a non-mesh gets serial 0 below, so that
    // both arrays stay parallel to `objects_`.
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
  // The outputs are set to "nothing found" first, so the early return below leaves null pointers
  // and an error. `offset` is written only on success.
  object = nullptr;
  par = nullptr;
  n_searched_ = 0;
  result = KorResult(KorResult::Error, KorString("KorDMFastOps: nothing found"));
  update_boxes();
  KorArray<std::size_t> order;
  KorArray<double> bound;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    // Computed for unselected objects too, because `bound` is indexed by object number, not by
    // position in `order`.
    bound.append(box_distance(boxes_[i], point));
    if (selected(objects_[i], pick_mode, pick_types, filter)) order.append(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return bound[a] < bound[b]; });
  Answer best;
  std::size_t best_index = 0;
  for (std::size_t i : order) {
    // The distance to the box can't exceed the distance to its object, and the order is ascending,
    // so nothing later can win: with a best of 2, a bound of 2.5 ends the search. The added
    // tolerance still lets ties be searched.
    if (best.found && bound[i] > best.distance + kTolerance) break;
    ++n_searched_;
    const MeshTree* tree = mesh_tree(i);
    Answer a =
        tree && !tree->tris.empty() ? tree->closest(point) : closest(objects_[i].object->get_working_entity(), point);
    if (!a.found) continue;
    // Within the tolerance the object registered first wins, whatever the search order: if object
    // 3 answered first, object 1 at the same distance replaces it.
    const bool better = !best.found || a.distance < best.distance - kTolerance ||
                        (a.distance <= best.distance + kTolerance && i < best_index);
    if (!better) continue;
    best = std::move(a);
    best_index = i;
  }
  if (!best.found) return;
  // Mode 1 only adds a warning when the foot is held at a border; object, parameter and offset are
  // filled in all the same.
  result = pick_mode == 1 && best.clamped ? KorResult(KorResult::Warning, KorString("KorDMFastOps: held at a border"))
                                          : KorResult();
  object = objects_[best_index].object;
  // Ownership passes to the caller, who has to delete the parameter.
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
  // The negated test also catches a length that is not a number; an infinite one is caught by the
  // second test.
  if (!(direction.length() > 0.0) || !std::isfinite(direction.length())) return;
  update_boxes();
  Kor3dBBox all;
  for (const Kor3dBBox& box : boxes_) all.add(box);
  // The catch distance is a thousandth of the diagonal round all registered objects, selected or
  // not: a diagonal of 500 gives 0.5. Registering a large object therefore widens it for the
  // others.
  const double reach = std::max(kTolerance, 1e-3 * all.diagonal().length());
  Answer best;
  std::size_t best_index = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (!selected(objects_[i], pick_mode, pick_types, filter)) continue;
    Kor3dBBox grown = boxes_[i];
    // Without the enlargement, a line passing just outside the box of a thin curve would be
    // rejected before the near approach is tested.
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
  // Second pass, only when nothing was hit and such answers are switched on. The boxes reject
  // nothing here, and the object nearest to the line wins, not the first one along it.
  if (!best.found && line_miss_answers_) {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (!selected(objects_[i], pick_mode, pick_types, filter)) continue;
      // Objects already tried in the first pass are counted again.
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
  // An answer farther from the line than the tolerance is still returned, but with a warning.
  result =
      best.distance <= kTolerance ? KorResult() : KorResult(KorResult::Warning, KorString("KorDMFastOps: near miss"));
  object = objects_[best_index].object;
  par = best.par.release();
  // Leads from the line's origin to the foot on the object, so after a near miss its end lies off
  // the line.
  offset = best.foot - origin;
}

// Saves the list of registered objects under `code`, replacing an earlier state with the same
// code. Only the registration is saved, not the shape of the objects. The second argument is
// unused.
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

// Brings back the list saved under `code`; an unknown code changes nothing and returns false. The
// current list is not saved first, so returning to it needs an enable_undo before this call. Saved
// states stay available for further calls.
bool KorDMFastOps::undo_redo(int code) {
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    if (codes_[i] != code) continue;
    objects_ = saved_[i];
    current_code_ = code;
    // All trees are dropped here rather than marked stale; those needed are built anew at their
    // next use.
    if (mesh_trees_) mesh_trees_->trees.clear();
    boxes_valid_ = false;
    return true;
  }
  return false;
}
