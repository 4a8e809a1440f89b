// Spatial searches of the analyses (private to the library): a bounding
// volume hierarchy over triangles that answers whether any triangle comes
// nearer to a point than a distance, and a uniform grid over points that
// lists the points within a distance.
#pragma once

#include <cstddef>
#include <vector>

#include "Kor3d.h"

namespace kor_analysis {

// Closest distance of point p from the triangle (a, b, c).
double point_triangle_distance(const Kor3dPoint& p, const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c);

class TriangleTree {
 public:
  void add(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c);
  // Builds the hierarchy over the triangles added so far.
  void build();
  std::size_t size() const { return triangles_.size() / 3; }
  // Whether a triangle lies nearer to p than `distance`.
  bool any_within(const Kor3dPoint& p, double distance) const;

 private:
  // Besides its box, a node bounds its triangles by a flat disc slab: along
  // a unit axis (the mean of their normals) the corners' heights lie within
  // [low, high]; across it they lie within `radius` of the centre's
  // projection. For any axis every point of the triangles' hull obeys both,
  // so the distance of p from the node is at least
  //   sqrt(outside(height)^2 + max(0, across - radius)^2).
  // On a smooth mesh the slab is thin and rejects the many nodes whose boxes
  // reach into a ball that only grazes the mesh.
  struct Node {
    Kor3dBBox box;
    double axis[3] = {0.0, 0.0, 0.0};  // zero: no slab bound
    double low = 0.0, high = 0.0;
    double centre[3] = {0.0, 0.0, 0.0};
    double radius = 0.0;
    int left = -1, right = -1;  // children, or -1 for a leaf
    int first = 0, count = 0;   // triangles of a leaf (indices into order_)
  };
  int build_node(int first, int count);
  // Squared distance of p from the box (0 inside).
  static double box_distance(const Kor3dBBox& box, const Kor3dPoint& p);
  // The node's disc slab (see Node) from its triangles.
  void fit_slab(Node& node, int first, int count) const;
  // Squared lower bound of the distance of p from the node's triangles.
  static double node_distance(const Node& node, const Kor3dPoint& p);

  std::vector<Kor3dPoint> triangles_;  // three points per triangle
  std::vector<double> planes_;         // per triangle: unit normal and offset (zero normal when degenerate)
  std::vector<double> spheres_;        // per triangle: centroid and the largest distance of a corner from it
  std::vector<int> order_;
  std::vector<Node> nodes_;
};

class PointGrid {
 public:
  // Whether the points and the cell size fit the grid's packing (finite
  // points, a finite cell above 0, about two million cells across the
  // points' box per axis). A grid of points that do not fit still answers
  // without undefined behaviour, but its cells are clamped: callers refuse
  // such input first.
  static bool fits(const std::vector<Kor3dPoint>& points, double cell);
  // Points with a cell size (about the search radius).
  PointGrid(const std::vector<Kor3dPoint>& points, double cell);
  // Indices of the points within `radius` of p (grouped by cell).
  void within(const Kor3dPoint& p, double radius, std::vector<int>& found) const;

 private:
  long key(long i, long j, long k) const;
  const std::vector<Kor3dPoint>& points_;
  double cell_;
  Kor3dPoint origin_;
  std::vector<long> cell_of_;  // per point
  std::vector<int> sorted_;    // point indices sorted by cell key
  std::vector<long> keys_;     // sorted keys, parallel to sorted_
};

}  // namespace kor_analysis
