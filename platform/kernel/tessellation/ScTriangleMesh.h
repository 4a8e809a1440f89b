// ScTriangleMesh: the triangle mesh a tessellation produces: vertex positions
// on the surface, optionally the (u, v) of every vertex and the face's unit
// normal there, triangles as index triples, and the deviation from the
// surface that was measured when the mesh was made.
//
// Orientation: every triangle runs counter-clockwise seen from the side its
// vertex normals point to (the face's normal: the surface normal Su x Sv, or
// its reverse for a face of orientation 1).
#pragma once

#include <cstddef>
#include <utility>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorObject.h"
#include "KorTessellationExport.h"
#include "KorUVPar.h"

class KOR_TESSELLATION_API ScTriangleMesh : public KorObject {
  KOR_DECLARE_TYPE(ScTriangleMesh, KorObject)
 public:
  ScTriangleMesh() = default;
  ScTriangleMesh(const ScTriangleMesh&) = default;
  ScTriangleMesh& operator=(const ScTriangleMesh&) = default;
  ScTriangleMesh* clone() const override { return new ScTriangleMesh(*this); }

  std::size_t n_vertices() const { return positions_.size(); }
  std::size_t n_triangles() const { return indices_.size() / 3; }

  // Vertex i (an index beyond the vertices answers a neutral value through
  // the array's checked access).
  const Kor3dPoint& position(std::size_t i) const { return positions_[i]; }
  // Whether every vertex carries its (u, v), its normal.
  bool has_uv() const { return !positions_.is_empty() && uvs_.size() == positions_.size(); }
  bool has_normals() const { return !positions_.is_empty() && normals_.size() == positions_.size(); }
  const KorUVPar& uv(std::size_t i) const { return uvs_[i]; }
  const Kor3dVector& normal(std::size_t i) const { return normals_[i]; }

  // Vertex indices of triangle t (false, and the outputs untouched, for an
  // index beyond the triangles).
  bool triangle(std::size_t t, int& a, int& b, int& c) const;

  const KorArray<Kor3dPoint>& positions() const { return positions_; }
  const KorArray<KorUVPar>& uvs() const { return uvs_; }
  const KorArray<Kor3dVector>& normals() const { return normals_; }
  // Three vertex indices per triangle.
  const KorArray<int>& triangle_indices() const { return indices_; }

  // Sum of the triangle areas in space.
  double area() const;
  Kor3dBBox bbox() const;
  // Largest distance found between a point of a triangle and the surface
  // point of the same (u, v), sampled at ten points per triangle when the
  // mesh was made.
  double deviation() const { return deviation_; }

  // ---- building (used by the tessellation)
  void clear();
  void set_deviation(double deviation) { deviation_ = deviation; }
  std::size_t add_vertex(const Kor3dPoint& position) { return positions_.append(position); }
  void set_uvs(KorArray<KorUVPar>&& uvs) { uvs_ = std::move(uvs); }
  void set_normals(KorArray<Kor3dVector>&& normals) { normals_ = std::move(normals); }
  void add_triangle(int a, int b, int c);

 private:
  KorArray<Kor3dPoint> positions_;
  KorArray<KorUVPar> uvs_;
  KorArray<Kor3dVector> normals_;
  KorArray<int> indices_;
  double deviation_ = 0.0;
};
