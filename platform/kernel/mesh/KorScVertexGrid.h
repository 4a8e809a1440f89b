// KorScVertexGrid: a uniform spatial grid over mesh vertices for radius and
// nearest-vertex queries.
//
// The grid takes the vertices' positions when it is built: vertices added to
// the mesh later are not in it, and a vertex moved later is still found at
// its old position. The grid holds vertex addresses; a vertex removed from
// its mesh must not be queried afterwards (rebuild the grid instead).
//
// With a frame, the grid works in the frame's coordinates: has_transform()
// is true and transform() maps model points into them; queries take points
// in grid coordinates (map a model point with transform() first).
// Dimension 3 bins the space in cubes and measures 3D distances; dimension 2
// bins the frame's x-y plane in squares and measures distances in that plane
// (a radius query then finds a cylinder along the frame's z axis).
#pragma once

#include <cstddef>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorIterator.h"
#include "KorMeshExport.h"
#include "KorScElements.h"

class KOR_MESH_API KorScVertexGrid {
 public:
  // Builds the grid over the vertices that `vertices` yields (null items are
  // skipped). `box` and `n_vertices` are the caller's sizing hints (the box
  // of the vertices and their count); the grid measures the points it is
  // given and sizes itself from them, so a wrong hint costs nothing.
  // `per_cell` is the mean number of vertices a cell should hold (2.0 when
  // not positive). A dimension other than 2 is taken as 3.
  KorScVertexGrid(int dimension, const Kor3dBBox& box, KorIterator<KorScVertex*>& vertices, std::size_t n_vertices,
                  double per_cell = 2.0, const Kor3dCoordSys* frame = nullptr);
  KorScVertexGrid(int dimension, const Kor3dBBox& box, KorIterator<KorScVertex*>&& vertices, std::size_t n_vertices,
                  double per_cell = 2.0, const Kor3dCoordSys* frame = nullptr)
      : KorScVertexGrid(dimension, box, vertices, n_vertices, per_cell, frame) {}

  int dimension() const { return dimension_; }
  std::size_t n_vertices() const { return points_.size(); }
  bool has_transform() const { return has_transform_; }
  const Kor3dTransform& transform() const { return to_grid_; }

  // Appends to `found` every vertex within `radius` (inclusive) of `centre`
  // (grid coordinates), in the order in which the vertices were given.
  void find_vertices(const Kor3dPoint& centre, double radius, KorArray<KorScVertex*>& found) const;
  // The vertex nearest to `point` (grid coordinates); the earlier given one
  // on a tie; null for an empty grid.
  KorScVertex* find_closest(const Kor3dPoint& point) const;

 private:
  long cell_of(double value, int axis) const;
  std::size_t cell_index(long i, long j, long k) const;
  double distance(const Kor3dPoint& a, const Kor3dPoint& b) const;
  // Indices (ascending) of the points within `radius` of `centre`.
  void collect(const Kor3dPoint& centre, double radius, std::vector<std::size_t>& hits) const;

  int dimension_;
  bool has_transform_ = false;
  Kor3dTransform to_grid_;
  Kor3dPoint origin_;
  double cell_size_ = 1.0;
  long cells_[3] = {1, 1, 1};
  std::vector<KorScVertex*> vertices_;  // in given order
  std::vector<Kor3dPoint> points_;      // grid coordinates at build time
  std::vector<std::vector<std::size_t>> bins_;
};
