// KorScMeshModOp: retriangulation of a polygon face by ear clipping in the
// face's plane.
#include <cmath>
#include <string>

#include "KorJournal.h"
#include "KorScFailure.h"
#include "KorScMeshOp.h"

namespace {

// Replaces one polygon face of a mesh by triangles over the same vertices. The outline is
// projected into the plane of the face, corners are cut off one by one as ears until three
// positions remain, and the diagonals this creates are compared with the edges already in the
// mesh. All of that works on positions 0 to n - 1 in the outline, not on mesh elements. The mesh
// is changed only after the last check has passed, so a refused face stays as it was.
struct Flat {
  double x;
  double y;
};

// Twice the signed area of abc, positive for a left turn at b: (0,0), (1,0), (0,1) gives 1 * 1 - 0
// * 0 = 1.
double cross(const Flat& a, const Flat& b, const Flat& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether p lies inside or on the triangle abc (counter-clockwise).
bool in_triangle(const Flat& p, const Flat& a, const Flat& b, const Flat& c, double eps) {
  return cross(a, b, p) >= -eps && cross(b, c, p) >= -eps && cross(c, a, p) >= -eps;
}

}  // namespace

// A triangle is reported back as itself, without any change to the mesh. The resulting faces are
// appended to new_faces, which keeps what it already held and may be null.
KorResult KorScMeshModOp::retriangulate_face(KorScFace* face, KorArray<KorScFace*>* new_faces) {
  if (journal_) *journal_ << "KorScMeshModOp retriangulate_face" << korEndExpr;
  if (kor_sc_injected_failure(KorScFailPoint::RetriangulateFace))
    return KorResult::failure("retriangulate_face: failure injected");
  if (!mesh_) return KorResult::failure("retriangulate_face: no mesh");
  if (!face) return KorResult::failure("retriangulate_face: the face is null");
  if (!mesh_->contains(face)) return KorResult::failure("retriangulate_face: the face belongs to another mesh");
  const std::size_t n = face->n_vertices();
  if (n == 3) {
    if (new_faces) new_faces->append(face);
    return KorResult::success();
  }
  Kor3dVector normal = face->area_vector();
  const double area = normal.length();
  if (!normal.normalize()) return KorResult::failure("retriangulate_face: the face has no area");

  // The outline in the face's plane, counter-clockwise about the normal.
  Kor3dVector ex = Kor3d_orthogonal_vector(normal);
  ex.normalize();
  // In this order ex, ey and the normal form a right-handed frame, so convex corners give a
  // positive cross below.
  const Kor3dVector ey = normal * ex;
  const Kor3dPoint origin = face->centroid();
  KorArray<Flat> flat;
  for (const KorScVertex* v : face->vertices()) {
    const Kor3dVector d = v->geometry() - origin;
    flat.append(Flat{d % ex, d % ey});
  }
  // Cross products are areas, so the tolerance grows with the face: an area of 4 gives 4e-12.
  const double eps = area * 1e-12;

  // Ear clipping over the remaining positions.
  KorArray<std::size_t> left;
  for (std::size_t i = 0; i < n; ++i) left.append(i);
  KorArray<std::size_t> triangles;  // three positions each
  // Each pass cuts one ear or fails, so the loop ends. A pentagon loses two ears here and its last
  // three positions form the third triangle, n - 2 in all.
  while (left.size() > 3) {
    bool clipped = false;
    const std::size_t m = left.size();
    for (std::size_t k = 0; k < m && !clipped; ++k) {
      const std::size_t ia = left[(k + m - 1) % m], ib = left[k], ic = left[(k + 1) % m];
      const Flat &a = flat[ia], &b = flat[ib], &c = flat[ic];
      if (cross(a, b, c) <= eps) continue;  // reflex or flat corner
      bool empty = true;
      for (std::size_t j = 0; j < m && empty; ++j) {
        const std::size_t ip = left[j];
        if (ip == ia || ip == ib || ip == ic) continue;
        // The tolerance counts points on the border as inside, so an ear whose diagonal touches
        // another remaining vertex is passed over.
        if (in_triangle(flat[ip], a, b, c, eps)) empty = false;
      }
      if (!empty) continue;
      triangles.append(ia);
      triangles.append(ib);
      triangles.append(ic);
      left.remove(k);
      clipped = true;
    }
    if (!clipped) return KorResult::failure("retriangulate_face: the face outline cannot be cut into triangles");
  }
  triangles.append(left[0]);
  triangles.append(left[1]);
  triangles.append(left[2]);

  // A diagonal must not reuse an edge outside the face: that edge would be
  // taken into the triangles.
  const KorArray<KorScVertex*> cycle = face->vertices();
  for (std::size_t t = 0; t < triangles.size(); t += 3)
    for (int s = 0; s < 3; ++s) {
      const std::size_t p = triangles[t + s], q = triangles[t + (s + 1) % 3];
      // Neighbouring positions are a side of the outline, including the closing one: with n = 5, p
      // = 4 and q = 0 match because (4 + 1) % 5 is 0.
      const bool side = (p + 1) % n == q || (q + 1) % n == p;
      if (!side && cycle[p]->find_adj_edge(cycle[q]))
        return KorResult::failure(KorString("retriangulate_face: a diagonal would reuse the edge between vertex " +
                                            std::to_string(p) + " and vertex " + std::to_string(q)));
    }

  // First change to the mesh. The vertices were copied into cycle beforehand because the outline
  // is still needed once the face is detached.
  mesh_->detach_face(face);
  for (std::size_t t = 0; t < triangles.size(); t += 3) {
    KorArray<KorScVertex*> tri{cycle[triangles[t]], cycle[triangles[t + 1]], cycle[triangles[t + 2]]};
    KorScFace* f = mesh_->new_face(tri);
    if (new_faces) new_faces->append(f);
  }
  return KorResult::success();
}
