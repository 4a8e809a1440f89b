// Small meshes shared by the mesh tests: a grid of quads, a closed cube with
// outward faces, a triangulated sphere, and an attribute that counts its live
// instances (to see attributes freed with their elements).
#pragma once

#include <cmath>
#include <cstddef>

#include "KorScMesh.h"

// Generic attribute counting how many instances are alive.
class CountedAttrib : public KorScAttrib {
 public:
  explicit CountedAttrib(int id = 0) : id(id) { ++live; }
  ~CountedAttrib() override { --live; }
  int id;
  static inline int live = 0;
};

// nx x ny quads over [0, nx] x [0, ny] in the plane z = 0, counter-clockwise
// seen from +z. Vertex (i, j) is vertex number j * (nx + 1) + i.
inline KorArray<KorScVertex*> build_grid(KorScMesh& mesh, int nx, int ny) {
  KorArray<KorScVertex*> v;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) v.append(mesh.create_vertex(Kor3dPoint(i, j, 0)));
  auto at = [&](int i, int j) { return v[static_cast<std::size_t>(j * (nx + 1) + i)]; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) mesh.create_face({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
  return v;
}

// The unit cube [0, 1]^3 with six outward quads.
inline KorArray<KorScVertex*> build_cube(KorScMesh& mesh) {
  KorArray<KorScVertex*> v;
  for (int k = 0; k < 8; ++k) v.append(mesh.create_vertex(Kor3dPoint(k & 1, (k >> 1) & 1, (k >> 2) & 1)));
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) mesh.create_face({v[f[0]], v[f[1]], v[f[2]], v[f[3]]});
  return v;
}

// A sphere of radius r about the origin: `rings` latitude rings of `sectors`
// vertices plus the two poles, triangles outward.
inline void build_sphere(KorScMesh& mesh, double r, int rings, int sectors) {
  const double pi = 3.141592653589793;
  KorArray<KorScVertex*> v;
  KorScVertex* north = mesh.create_vertex(Kor3dPoint(0, 0, r));
  for (int i = 1; i <= rings; ++i) {
    const double theta = pi * i / (rings + 1);
    for (int j = 0; j < sectors; ++j) {
      const double phi = 2 * pi * j / sectors;
      v.append(mesh.create_vertex(
          Kor3dPoint(r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta))));
    }
  }
  KorScVertex* south = mesh.create_vertex(Kor3dPoint(0, 0, -r));
  auto at = [&](int i, int j) { return v[static_cast<std::size_t>(i * sectors + (j % sectors))]; };
  for (int j = 0; j < sectors; ++j) mesh.create_face({north, at(0, j), at(0, j + 1)});
  for (int i = 0; i + 1 < rings; ++i)
    for (int j = 0; j < sectors; ++j) {
      mesh.create_face({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      mesh.create_face({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  for (int j = 0; j < sectors; ++j) mesh.create_face({south, at(rings - 1, j + 1), at(rings - 1, j)});
}
