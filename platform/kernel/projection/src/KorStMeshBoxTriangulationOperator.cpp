// Box triangulation of a scan: Delaunay in the points' best-fit plane by
// incremental insertion (Bowyer-Watson) with a walk from the last triangle,
// points inserted along a snake order of grid cells so that walks stay short.
#include "KorStMeshBoxTriangulationOperator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "KelCgFit.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScScan.h"

namespace {

// Triangles are marked dead and stay in the array, so the indices held in n and in the work lists
// remain valid throughout the insertion.
struct MeshBoxTri {
  int v[3];
  int n[3];  // neighbour across the edge opposite v[i], -1 at the hull
  bool alive;
};

// Twice the signed area of a, b, c: positive when c lies left of the line from a to b. For (0,0),
// (1,0), (0,1) it gives 1; swapping the last two gives -1.
double mesh_box_orient(const double* a, const double* b, const double* c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// > 0 when d lies inside the circle through the counter-clockwise a, b, c.
double mesh_box_incircle(const double* a, const double* b, const double* c, const double* d) {
  // Taking d as the origin keeps the products below small, which loses fewer digits than forming
  // them from the raw coordinates.
  const double adx = a[0] - d[0], ady = a[1] - d[1];
  const double bdx = b[0] - d[0], bdy = b[1] - d[1];
  const double cdx = c[0] - d[0], cdy = c[1] - d[1];
  const double ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
  return adx * (bdy * cd - bd * cdy) - ady * (bdx * cd - bd * cdx) + ad * (bdx * cdy - bdy * cdx);
}

class MeshBoxDelaunay {
 public:
  // Good for a single run only: run appends three helper corners to xy_ and adds to tris_ without
  // clearing either.
  explicit MeshBoxDelaunay(std::vector<double> xy) : xy_(std::move(xy)) {}

  // Triangles over the input points (indices), counter-clockwise.
  std::vector<MeshBoxTri> run(double size) {
    // At least one point is required, since xy_[0] is read unconditionally; the operator below
    // passes three or more.
    const int n = static_cast<int>(xy_.size() / 2);
    double lo[2] = {xy_[0], xy_[1]}, hi[2] = {xy_[0], xy_[1]};
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 2; ++k) {
        lo[k] = std::min(lo[k], xy_[2 * i + k]);
        hi[k] = std::max(hi[k], xy_[2 * i + k]);
      }
    const double cx = 0.5 * (lo[0] + hi[0]), cy = 0.5 * (lo[1] + hi[1]);
    // The enclosing helper triangle reaches 50 sizes from the centre. With size 2 and centre
    // (0,0), r is 100 and the corners are (-100,-100), (100,-100) and (0,100), which is
    // counter-clockwise. Their indices n to n + 2 tell them apart from input points later.
    const double r = 50.0 * size;
    xy_.insert(xy_.end(), {cx - r, cy - r, cx + r, cy - r, cx, cy + r});
    tris_.push_back(MeshBoxTri{{n, n + 1, n + 2}, {-1, -1, -1}, true});
    // Insertion order: rows of grid cells, alternating direction.
    const int cells = std::max(1, static_cast<int>(std::sqrt(n / 8.0)));
    std::vector<std::pair<std::int64_t, int>> order;
    order.reserve(n);
    // The floor avoids dividing by zero when the points share one coordinate.
    const double wx = std::max(hi[0] - lo[0], 1e-300), wy = std::max(hi[1] - lo[1], 1e-300);
    for (int i = 0; i < n; ++i) {
      // The largest coordinate would land in row number `cells`, one past the last, so it is
      // clamped back. The column is treated the same way.
      const std::int64_t row =
          std::min<std::int64_t>(cells - 1, static_cast<std::int64_t>((xy_[2 * i + 1] - lo[1]) / wy * cells));
      std::int64_t col =
          std::min<std::int64_t>(cells - 1, static_cast<std::int64_t>((xy_[2 * i] - lo[0]) / wx * cells));
      // Odd rows run backwards. With 3 cells, row 1 turns columns 0, 1, 2 into 2, 1, 0, so key 3
      // is the rightmost cell, right beside key 2 at the end of row 0.
      if (row % 2) col = cells - 1 - col;
      order.emplace_back(row * cells + col, i);
    }
    // Pairs compare by cell key and then by point index, so the order is fully determined by the
    // input.
    std::stable_sort(order.begin(), order.end());
    const double same = 1e-12 * size;
    for (const auto& o : order) insert(o.second, same);
    std::vector<MeshBoxTri> out;
    // Dead triangles and those touching a helper corner are dropped, so the indices returned refer
    // to input points.
    for (const MeshBoxTri& t : tris_)
      if (t.alive && t.v[0] < n && t.v[1] < n && t.v[2] < n) out.push_back(t);
    return out;
  }

 private:
  const double* p(int i) const { return &xy_[2 * static_cast<std::size_t>(i)]; }

  // Walks from `start` towards q, crossing the first edge that has q strictly on its outer side. A
  // point on an edge does not cross it. `start` must be a living triangle, because the walk
  // follows neighbour links without looking at alive.
  int locate(int start, const double* q) const {
    int t = start;
    const int limit = static_cast<int>(tris_.size()) + 8;
    for (int steps = 0; steps < limit; ++steps) {
      const MeshBoxTri& tri = tris_[t];
      int next = -1;
      for (int i = 0; i < 3; ++i) {
        if (mesh_box_orient(p(tri.v[(i + 1) % 3]), p(tri.v[(i + 2) % 3]), q) < 0.0) {
          next = tri.n[i];
          break;
        }
      }
      // This also ends the walk when q is beyond an edge with no neighbour, so the triangle
      // returned need not contain q in that case.
      if (next < 0) return t;
      t = next;
    }
    // The walk cycled (round-off): look at every triangle.
    for (int k = 0; k < static_cast<int>(tris_.size()); ++k) {
      const MeshBoxTri& tri = tris_[k];
      if (!tri.alive) continue;
      if (mesh_box_orient(p(tri.v[0]), p(tri.v[1]), q) >= 0.0 && mesh_box_orient(p(tri.v[1]), p(tri.v[2]), q) >= 0.0 &&
          mesh_box_orient(p(tri.v[2]), p(tri.v[0]), q) >= 0.0)
        return k;
    }
    return -1;
  }

  void insert(int pi, double same) {
    // The pointer into xy_ stays valid because run has added the helper corners before the first
    // insertion and nothing grows xy_ afterwards.
    const double* q = p(pi);
    const int start = locate(last_, q);
    if (start < 0) return;
    for (int i = 0; i < 3; ++i) {
      // Returning here leaves the triangulation untouched, so the skipped point is a corner of no
      // triangle.
      const double* v = p(tris_[start].v[i]);
      if (std::fabs(v[0] - q[0]) <= same && std::fabs(v[1] - q[1]) <= same) return;  // a repeated point
    }
    // The cavity: triangles whose circumcircle holds q, grown from the start.
    bad_.clear();
    // The start triangle joins without the circle test, so the cavity has at least one triangle
    // even when rounding would reject it.
    stack_.assign(1, start);
    // A triangle is marked dead as it is pushed, not as it is popped; otherwise two cavity
    // neighbours could push it twice.
    tris_[start].alive = false;
    while (!stack_.empty()) {
      const int t = stack_.back();
      stack_.pop_back();
      bad_.push_back(t);
      for (int i = 0; i < 3; ++i) {
        const int nb = tris_[t].n[i];
        if (nb < 0 || !tris_[nb].alive) continue;
        const MeshBoxTri& o = tris_[nb];
        if (mesh_box_incircle(p(o.v[0]), p(o.v[1]), p(o.v[2]), q) > 0.0) {
          tris_[nb].alive = false;
          stack_.push_back(nb);
        }
      }
    }
    // New triangles over the cavity's border edges.
    fresh_.clear();
    for (int t : bad_) {
      for (int i = 0; i < 3; ++i) {
        const int nb = tris_[t].n[i];
        // A dead neighbour belongs to the cavity, so the shared edge is interior and vanishes.
        // Edges with a living neighbour or none form the border.
        if (nb >= 0 && !tris_[nb].alive) continue;
        const int a = tris_[t].v[(i + 1) % 3], b = tris_[t].v[(i + 2) % 3];
        const int id = static_cast<int>(tris_.size());
        // Corners and neighbour are copied to integers first, as push_back may move the array. The
        // border edge keeps its direction, so (a, b, pi) is counter-clockwise, and nb goes in slot
        // 2, opposite pi.
        tris_.push_back(MeshBoxTri{{a, b, pi}, {-1, -1, nb}, true});
        // The outer neighbour still points at the dead triangle t; it must be turned to the new
        // one, or later walks would step into dead triangles.
        if (nb >= 0)
          for (int k = 0; k < 3; ++k)
            if (tris_[nb].n[k] == t) tris_[nb].n[k] = id;
        fresh_.push_back(id);
      }
    }
    // Link the new triangles with each other: (a, b, q) meets the one
    // starting at b across its edge (b, q) and the one ending at a across (q, a).
    for (int id : fresh_) {
      // The reference is usable here because this loop adds no triangles. Each pair is tried,
      // which is acceptable as long as a cavity's border stays short.
      MeshBoxTri& t = tris_[id];
      for (int other : fresh_) {
        if (other == id) continue;
        if (tris_[other].v[0] == t.v[1]) t.n[0] = other;
        if (tris_[other].v[1] == t.v[0]) t.n[1] = other;
      }
    }
    // The next walk begins at a triangle just made. It is alive and, thanks to the cell order,
    // usually close to the next point.
    last_ = fresh_.empty() ? last_ : fresh_.back();
  }

  std::vector<double> xy_;
  std::vector<MeshBoxTri> tris_;
  std::vector<int> bad_, stack_, fresh_;
  // Index 0 is the helper triangle, where the first walk starts.
  int last_ = 0;
};

}  // namespace

// The checks come before the first create_face, so a failure leaves the scan unchanged. The arrays
// vertices and points and the pairs in xy share one index, which lets triangle corners be mapped
// straight back to scan vertices.
KorResult KorStMeshBoxTriangulationOperator::perform_operation() {
  n_triangles_ = 0;
  if (!scan_) return KorResult::failure(KorString("mesh box: no scan"));
  if (box_type_ != 1) return KorResult::failure(KorString("mesh box: box type not supported"));
  if (tolerance_mode_ != 0) return KorResult::failure(KorString("mesh box: tolerance mode not supported"));
  if (scan_->n_faces() > 0) return KorResult::failure(KorString("mesh box: the scan has faces already"));
  if (scan_->n_vertices() < 3) return KorResult::failure(KorString("mesh box: fewer than three points"));
  KorArray<KorScVertex*> vertices;
  KorArray<Kor3dPoint> points;
  for (KorScMeshVertexIterator it(scan_); !it.done(); it.next()) {
    vertices.append(it.current_item());
    points.append(it.current_item()->point());
  }
  Kor3dPlane plane;
  if (KelCgPlaneFit(points, plane).failed()) return KorResult::failure(KorString("mesh box: points span no plane"));
  const Kor3dVector ex = plane.x_axis().vector();
  Kor3dVector ey = plane.y_axis().vector();
  // Orientation: the triangles' normal has its largest component positive.
  const Kor3dVector normal = ex * ey;
  int major = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(normal[k]) > std::fabs(normal[major])) major = k;
  // Negating ey mirrors the plane coordinates and reverses the normal together, so
  // counter-clockwise triangles face the chosen way. A normal of (0,0,-1) becomes (0,0,1).
  if (normal[major] < 0.0) ey = -1.0 * ey;
  Kor3dBBox box;
  for (const Kor3dPoint& q : points) box.add(q);
  const double size = std::max(box.diagonal().length(), 1e-300);
  // Plane coordinates, perturbed deterministically to break circle ties.
  std::vector<double> xy(2 * points.size());
  // The fixed seed makes the same input give the same mesh. The multiplication below relies on
  // unsigned wrap-around.
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto jitter = [&seed, size]() {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, and dividing by 2^53 gives a value in [0, 1). The offset is then
    // within 1e-10 of size either way, for example 1e-9 for a scan of size 10.
    return (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5) * 2e-10 * size;
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Kor3dVector w = points[i] - plane.origin();
    xy[2 * i] = (w % ex) + jitter();
    xy[2 * i + 1] = (w % ey) + jitter();
  }
  MeshBoxDelaunay delaunay(std::move(xy));
  const std::vector<MeshBoxTri> tris = delaunay.run(size);
  // A zero, negative or non-finite tolerance switches the edge length limit off.
  const bool limit = tolerance_ > 0.0 && std::isfinite(tolerance_);
  KorArray<KorScVertex*> corners;
  for (const MeshBoxTri& t : tris) {
    const Kor3dPoint &a = points[t.v[0]], &b = points[t.v[1]], &c = points[t.v[2]];
    // Lengths are measured between the original space points, not the perturbed plane coordinates,
    // and a single long edge drops the triangle.
    if (limit && (a.distance(b) > tolerance_ || b.distance(c) > tolerance_ || c.distance(a) > tolerance_)) continue;
    // The cross product's length is twice the triangle's area in space, compared with a bound that
    // scales with size squared.
    if (((b - a) * (c - a)).length() <= 1e-24 * size * size) continue;  // collapsed
    corners.clear();
    corners.append(vertices[t.v[0]]);
    corners.append(vertices[t.v[1]]);
    corners.append(vertices[t.v[2]]);
    if (scan_->create_face(corners)) ++n_triangles_;
  }
  // Success is reported even if every triangle was filtered out; n_triangles_ tells how many faces
  // were made.
  return KorResult();
}
