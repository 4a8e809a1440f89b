// KorScVertexGrid: binning of vertex positions in a uniform grid and the
// radius and nearest-vertex queries on it.
#include "KorScVertexGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Sorts vertex positions into the cells of a uniform grid so that a query looks at nearby cells
// first. The constructor fills vertices_ and points_ in step, picks a cell size and stores indices
// into both in bins_. collect walks the cells for find_vertices and find_closest, which turn its
// indices back into vertices. Positions are stored at construction, so a vertex moved later is
// still found at its old place. Query centres are compared with the stored points as given, so
// with a frame they must be in grid coordinates.
bool finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

}  // namespace

KorScVertexGrid::KorScVertexGrid(int dimension, const Kor3dBBox& box, KorIterator<KorScVertex*>& vertices,
                                 std::size_t n_vertices, double per_cell, const Kor3dCoordSys* frame)
    : dimension_(dimension == 2 ? 2 : 3) {
  (void)box;
  if (frame) {
    to_grid_ = Kor3dTransform(*frame, 0);
    has_transform_ = true;
  }
  vertices_.reserve(n_vertices);
  points_.reserve(n_vertices);
  Kor3dBBox extent;
  for (vertices.reset(); !vertices.done(); vertices.next()) {
    KorScVertex* v = vertices.current_item();
    if (!v) continue;
    const Kor3dPoint p = has_transform_ ? to_grid_.apply(v->geometry()) : v->geometry();
    vertices_.push_back(v);
    points_.push_back(p);
    extent.add(p);
  }
  if (points_.empty()) {
    bins_.assign(1, {});
    return;
  }
  // The negated test replaces NaN as well as zero and negative values.
  if (!(per_cell > 0.0)) per_cell = 2.0;
  origin_ = extent.min();
  const Kor3dVector size = extent.max() - extent.min();
  // Cell edge from the volume (area) of the non-flat axes and the wanted
  // number of cells; at most about four cells per vertex.
  const double wanted = std::max(1.0, static_cast<double>(points_.size()) / per_cell);
  double measure = 1.0;
  int used = 0;
  for (int axis = 0; axis < dimension_; ++axis)
    if (size[axis] > 0.0) {
      measure *= size[axis];
      ++used;
    }
  // With 100 points, 2 per cell and an extent of 10 x 5 x 0, wanted is 50, measure 50 and used 2,
  // so the edge is 1. Flat axes are left out because a zero factor would make the edge zero.
  cell_size_ = used > 0 ? std::pow(measure / wanted, 1.0 / used) : 1.0;
  if (!(cell_size_ > 0.0) || !std::isfinite(cell_size_)) cell_size_ = 1.0;
  const double limit = 4.0 * static_cast<double>(points_.size()) + 8.0;
  // Long thin extents can need far more cells than wanted. Two points over 1000 x 0.001 start at
  // edge 1 with 1001 cells against a limit of 16; eleven enlargements bring the edge to about 86.5
  // and the count to 12.
  for (;;) {
    double total = 1.0;
    for (int axis = 0; axis < dimension_; ++axis) {
      // The extra cell takes points on the upper limit: with size 10 and edge 1, the value 10
      // falls in cell 10 of 0 to 10.
      cells_[axis] = static_cast<long>(std::floor(size[axis] / cell_size_)) + 1;
      total *= static_cast<double>(cells_[axis]);
    }
    if (total <= limit) break;
    cell_size_ *= 1.5;
  }
  std::size_t n_cells = 1;
  for (int axis = 0; axis < dimension_; ++axis) n_cells *= static_cast<std::size_t>(cells_[axis]);
  bins_.assign(n_cells, {});
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const Kor3dPoint& p = points_[i];
    bins_[cell_index(cell_of(p.x(), 0), cell_of(p.y(), 1), dimension_ == 3 ? cell_of(p.z(), 2) : 0)].push_back(i);
  }
}

// Clamps to the grid. With origin 0, edge 2 and 5 cells, -3 gives 0, 7 gives 3 and 99 gives 4.
long KorScVertexGrid::cell_of(double value, int axis) const {
  const double c = std::floor((value - origin_[static_cast<std::size_t>(axis)]) / cell_size_);
  if (!(c >= 0.0)) return 0;
  return std::min(static_cast<long>(std::min(c, 1e15)), cells_[axis] - 1);
}

// The first axis runs fastest: in a grid 4 cells wide and 3 high, (1, 2, 0) is cell (0 * 3 + 2) *
// 4 + 1 = 9.
std::size_t KorScVertexGrid::cell_index(long i, long j, long k) const {
  return static_cast<std::size_t>((k * cells_[1] + j) * cells_[0] + i);
}

double KorScVertexGrid::distance(const Kor3dPoint& a, const Kor3dPoint& b) const {
  if (dimension_ == 2) return std::hypot(a.x() - b.x(), a.y() - b.y());
  return a.distance(b);
}

void KorScVertexGrid::collect(const Kor3dPoint& centre, double radius, std::vector<std::size_t>& hits) const {
  long lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int axis = 0; axis < dimension_; ++axis) {
    const double c = centre[static_cast<std::size_t>(axis)];
    const double o = origin_[static_cast<std::size_t>(axis)];
    // A query box reaching past the grid is clamped; one entirely beside it
    // finds nothing.
    if (c + radius < o || c - radius > o + static_cast<double>(cells_[axis]) * cell_size_) return;
    lo[axis] = cell_of(c - radius, axis);
    hi[axis] = cell_of(c + radius, axis);
  }
  // In two dimensions the third range stays 0 to 0, so the outer loop runs once. The cells cover a
  // box around the query circle or sphere, hence the distance test on each point.
  for (long k = lo[2]; k <= hi[2]; ++k)
    for (long j = lo[1]; j <= hi[1]; ++j)
      for (long i = lo[0]; i <= hi[0]; ++i)
        for (std::size_t index : bins_[cell_index(i, j, k)])
          if (distance(points_[index], centre) <= radius) hits.push_back(index);
  // Sorting restores the order in which the vertices were entered, whatever cells they lie in.
  std::sort(hits.begin(), hits.end());
}

void KorScVertexGrid::find_vertices(const Kor3dPoint& centre, double radius, KorArray<KorScVertex*>& found) const {
  // The negated comparison refuses a NaN radius too; radius 0 still finds vertices exactly at the
  // centre.
  if (points_.empty() || !(radius >= 0.0) || !finite(centre)) return;
  std::vector<std::size_t> hits;
  collect(centre, radius, hits);
  for (std::size_t index : hits) found.append(vertices_[index]);
}

KorScVertex* KorScVertexGrid::find_closest(const Kor3dPoint& point) const {
  if (points_.empty() || !finite(point)) return nullptr;
  // Growing radius queries: once a query finds vertices, the nearest of them
  // is the nearest of all (everything else lies beyond the radius). The
  // bound reaches every cell of the grid.
  const Kor3dPoint far_corner(origin_.x() + static_cast<double>(cells_[0]) * cell_size_,
                              origin_.y() + static_cast<double>(cells_[1]) * cell_size_,
                              origin_.z() + static_cast<double>(cells_[2]) * cell_size_);
  // By the triangle inequality no point of the grid is farther away than the way over the origin
  // to the far corner.
  const double bound = distance(point, origin_) + distance(origin_, far_corner) + cell_size_;
  // With edge 1 and bound 6 the radii tried are 1, 2, 4 and 6.
  for (double radius = cell_size_;; radius *= 2.0) {
    const double r = std::min(radius, bound);
    std::vector<std::size_t> hits;
    collect(point, r, hits);
    if (!hits.empty()) {
      std::size_t best = hits[0];
      double best_distance = distance(points_[best], point);
      for (std::size_t index : hits) {
        const double d = distance(points_[index], point);
        // Strictly less, so among equally near vertices the one entered first wins.
        if (d < best_distance) {
          best = index;
          best_distance = d;
        }
      }
      return vertices_[best];
    }
    if (r >= bound) return nullptr;
  }
}
