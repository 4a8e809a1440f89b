// Private meshing core of the tessellation: a constrained Delaunay
// triangulation of a region of a surface's parameter plane, bounded by loops
// of uv curves, refined until the triangles follow the surface within a
// chordal tolerance (or laid over a fixed isoparametric grid).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "Kor3d.h"
#include "KorCgSurface.h"
#include "KorResult.h"
#include "KorUVPar.h"

namespace sc_detail {

// A piece of trimming boundary: uv(t) for t running from t_start to t_end
// (in either order: the loop runs that way).
struct UvPiece {
  std::function<KorUVPar(double)> uv;
  double t_start = 0.0;
  double t_end = 1.0;
};

struct Domain {
  const KorCgSurfaceEval* surface = nullptr;
  // A box of the parameter plane that holds the region.
  KorUVPar uv_min;
  KorUVPar uv_max;
  // Closed loops, each piece starting where the previous one ends (outer and
  // inner loops alike; the region is what lies inside an odd number of
  // loops). Empty: the region is the box itself.
  std::vector<std::vector<UvPiece>> loops;
  // Exact inside test of the region for points that the refinement adds
  // (empty: every point of the box is inside).
  std::function<bool(const KorUVPar&)> inside;
};

struct Settings {
  // 0: isoparametric grid of iso_u x iso_v cells; 1: chordal tolerance.
  int mode = 1;
  double tolerance = 0.01;
  int iso_u = 1;
  int iso_v = 1;
  // Longest edge in space (0: no limit).
  double edge_length = 0.0;
  std::size_t max_vertices = 1000000;
};

struct RawMesh {
  std::vector<KorUVPar> uv;
  std::vector<Kor3dPoint> xyz;
  std::vector<int> triangles;  // index triples, counter-clockwise in the uv plane
  double deviation = 0.0;      // measured largest distance of the mesh from the surface
};

// Meshes the region. A failure leaves `mesh` empty; a warning keeps the mesh
// (the tolerance was not reached everywhere).
KorResult triangulate(const Domain& domain, const Settings& settings, RawMesh& mesh);

}  // namespace sc_detail
