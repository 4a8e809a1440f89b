// Triangle hierarchy and point grid of the analyses.
#include "KorAnalysisSpatial.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kor_analysis {

// Answers two questions of nearness: whether a triangle comes nearer to a point than a distance,
// and which points lie within a radius. TriangleTree collects corners in add; build then derives a
// plane and a sphere per triangle and splits order_ into nodes. The search any_within walks these
// nodes, and point_triangle_distance decides on the triangles that no bound rejects. Triangles
// added after build stay unseen until build runs again. PointGrid sorts point indices by packed
// cell key in its constructor, and within searches those keys. It keeps a reference to the
// caller's points, which must outlive it unchanged.
double point_triangle_distance(const Kor3dPoint& p, const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c) {
  // Closest point by the Voronoi regions of the triangle's features.
  const Kor3dVector ab = b - a, ac = c - a, ap = p - a;
  const double d1 = ab % ap, d2 = ac % ap;
  if (d1 <= 0.0 && d2 <= 0.0) return p.distance(a);
  const Kor3dVector bp = p - b;
  const double d3 = ab % bp, d4 = ac % bp;
  if (d3 >= 0.0 && d4 <= d3) return p.distance(b);
  // vc, vb and va are the unscaled barycentric weights of c, b and a; one that is not positive
  // puts p's foot on or beyond the opposite edge. With a = (0,0,0), b = (2,0,0), c = (0,2,0) and p
  // = (1,-1,0), d1 = 2, d2 = -2, d3 = -2 and d4 = -2, so vc = -8 and the closest point is a + ab *
  // 2/4 = (1,0,0), at distance 1.
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return p.distance(a + ab * (d1 / (d1 - d3)));
  const Kor3dVector cp = p - c;
  const double d5 = ab % cp, d6 = ac % cp;
  if (d6 >= 0.0 && d5 <= d6) return p.distance(c);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return p.distance(a + ac * (d2 / (d2 - d6)));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
    return p.distance(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
  // The weights sum to the squared length of ab x ac, which is 0 for a triangle without area. The
  // quotient is then not finite and the corners alone decide.
  const double denom = 1.0 / (va + vb + vc);
  if (!std::isfinite(denom)) return std::min({p.distance(a), p.distance(b), p.distance(c)});
  return p.distance(a + ab * (vb * denom) + ac * (vc * denom));
}

void TriangleTree::add(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c) {
  triangles_.push_back(a);
  triangles_.push_back(b);
  triangles_.push_back(c);
}

void TriangleTree::build() {
  nodes_.clear();
  // Each triangle's plane: the distance from it bounds the distance from
  // the triangle from below, which rejects most candidates at one product.
  planes_.assign(4 * size(), 0.0);
  spheres_.assign(4 * size(), 0.0);
  for (std::size_t t = 0; t < size(); ++t) {
    const Kor3dPoint g = (triangles_[3 * t] + triangles_[3 * t + 1] + triangles_[3 * t + 2]) / 3.0;
    spheres_[4 * t] = g.x();
    spheres_[4 * t + 1] = g.y();
    spheres_[4 * t + 2] = g.z();
    // A triangle is convex, so a ball about the centroid that reaches the farthest corner holds
    // all of it.
    spheres_[4 * t + 3] =
        std::max({g.distance(triangles_[3 * t]), g.distance(triangles_[3 * t + 1]), g.distance(triangles_[3 * t + 2])});
    Kor3dVector n = (triangles_[3 * t + 1] - triangles_[3 * t]) * (triangles_[3 * t + 2] - triangles_[3 * t]);
    // A degenerate triangle keeps its zero plane, which any_within reads as "no plane". Its sphere
    // must be written before this line, being the only bound left for it.
    if (!n.normalize()) continue;
    planes_[4 * t] = n.x();
    planes_[4 * t + 1] = n.y();
    planes_[4 * t + 2] = n.z();
    planes_[4 * t + 3] = n % triangles_[3 * t].vector();
  }
  order_.resize(size());
  std::iota(order_.begin(), order_.end(), 0);
  if (!order_.empty()) build_node(0, static_cast<int>(order_.size()));
}

int TriangleTree::build_node(int first, int count) {
  // The index is taken before the children exist, so the root is node 0, where any_within starts.
  // Nodes are addressed by index because the recursion grows nodes_ and may move them.
  const int index = static_cast<int>(nodes_.size());
  nodes_.push_back(Node());
  Kor3dBBox box, centres;
  for (int i = first; i < first + count; ++i) {
    const int t = order_[i];
    for (int k = 0; k < 3; ++k) box.add(triangles_[3 * t + k]);
    // The split axis comes from the spread of the centroids, so one long triangle does not decide
    // it by its corners.
    centres.add((triangles_[3 * t] + triangles_[3 * t + 1] + triangles_[3 * t + 2]) / 3.0);
  }
  nodes_[index].box = box;
  fit_slab(nodes_[index], first, count);
  if (count <= 8) {
    nodes_[index].first = first;
    nodes_[index].count = count;
    return index;
  }
  const Kor3dVector extent = centres.diagonal();
  const int axis = extent.x() >= extent.y() && extent.x() >= extent.z() ? 0 : (extent.y() >= extent.z() ? 1 : 2);
  const int mid = first + count / 2;
  // Only a partition about the median is needed, not a full sort. The corner sums order like the
  // centroids, as dividing by 3 changes nothing. The cut goes by count (9 triangles give 4 and 5),
  // so the recursion ends even when all centroids coincide.
  std::nth_element(order_.begin() + first, order_.begin() + mid, order_.begin() + first + count, [&](int s, int t) {
    const double cs = triangles_[3 * s][axis] + triangles_[3 * s + 1][axis] + triangles_[3 * s + 2][axis];
    const double ct = triangles_[3 * t][axis] + triangles_[3 * t + 1][axis] + triangles_[3 * t + 2][axis];
    return cs < ct;
  });
  const int left = build_node(first, mid - first);
  const int right = build_node(mid, first + count - mid);
  nodes_[index].left = left;
  nodes_[index].right = right;
  return index;
}

double TriangleTree::box_distance(const Kor3dBBox& box, const Kor3dPoint& p) {
  // Squared: the search compares squares.
  const double* lo = box.min().data();
  const double* hi = box.max().data();
  const double* x = p.data();
  double s = 0.0;
  // At most one of the two terms counts per axis. For the unit box and p = (3, 0.5, -2), x adds 4,
  // y adds nothing and z adds 4, giving 8.
  for (int k = 0; k < 3; ++k) {
    const double below = lo[k] - x[k], above = x[k] - hi[k];
    if (below > 0.0) s += below * below;
    if (above > 0.0) s += above * above;
  }
  return s;
}

void TriangleTree::fit_slab(Node& node, int first, int count) const {
  // The axis: the area-weighted mean normal of the triangles (the slab holds
  // for any axis; this one makes it thin on a smooth patch).
  double axis[3] = {0.0, 0.0, 0.0}, centre[3] = {0.0, 0.0, 0.0};
  for (int i = first; i < first + count; ++i) {
    const int t = order_[i];
    // Left unnormalised, the cross product has twice the triangle's area as its length, which is
    // what weights the mean.
    const Kor3dVector n = (triangles_[3 * t + 1] - triangles_[3 * t]) * (triangles_[3 * t + 2] - triangles_[3 * t]);
    for (int k = 0; k < 3; ++k) {
      axis[k] += n[k];
      centre[k] += (triangles_[3 * t][k] + triangles_[3 * t + 1][k] + triangles_[3 * t + 2][k]) / (3.0 * count);
    }
  }
  const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  // Normals that cancel, as on a closed patch, give no axis. The node's axis then stays zero and
  // node_distance uses the box alone.
  if (!(length > 0.0) || !std::isfinite(length)) return;
  for (int k = 0; k < 3; ++k) axis[k] /= length;
  double low = HUGE_VAL, high = -HUGE_VAL, radius = 0.0;
  for (int i = first; i < first + count; ++i)
    for (int c = 0; c < 3; ++c) {
      const Kor3dPoint& q = triangles_[3 * order_[i] + c];
      const double d[3] = {q.x() - centre[0], q.y() - centre[1], q.z() - centre[2]};
      const double along = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
      low = std::min(low, along);
      high = std::max(high, along);
      // The distance from the axis line by Pythagoras; rounding can push the difference slightly
      // below 0, hence the clamp before the root.
      radius = std::max(radius, std::sqrt(std::max(0.0, d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - along * along)));
    }
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(radius)) return;
  for (int k = 0; k < 3; ++k) node.axis[k] = axis[k], node.centre[k] = centre[k];
  // A rounding margin keeps the bound below the true distance.
  const double margin = 1e-12 * (1.0 + length + radius + std::fabs(low) + std::fabs(high));
  node.low = low - margin;
  node.high = high + margin;
  node.radius = radius + margin;
}

double TriangleTree::node_distance(const Node& node, const Kor3dPoint& p) {
  const double boxed = box_distance(node.box, p);
  if (node.axis[0] == 0.0 && node.axis[1] == 0.0 && node.axis[2] == 0.0) return boxed;
  const double d[3] = {p.x() - node.centre[0], p.y() - node.centre[1], p.z() - node.centre[2]};
  const double along = d[0] * node.axis[0] + d[1] * node.axis[1] + d[2] * node.axis[2];
  const double outside = along > node.high ? along - node.high : (along < node.low ? node.low - along : 0.0);
  const double across = std::sqrt(std::max(0.0, d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - along * along));
  const double beyond = across > node.radius ? across - node.radius : 0.0;
  // Box and slab are both lower bounds, so the larger one is too, and it rejects more. For a slab
  // with axis z, heights 0 to 0 and radius 1 about the origin, p = (4,0,4) is 4 outside and 3
  // beyond, so the slab gives 16 + 9 = 25.
  return std::max(boxed, outside * outside + beyond * beyond);
}

bool TriangleTree::any_within(const Kor3dPoint& p, double distance) const {
  // A tree that was not built, or a distance that is 0, negative or NaN, finds nothing.
  if (nodes_.empty() || !(distance > 0.0)) return false;
  const double squared = distance * distance;
  // A pop adds at most two children, so about one sibling waits per level. Halving an int count
  // down to 8 takes fewer than 32 levels, well inside 128.
  int stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    // The question is strictly "nearer than", so a bound equal to the distance already rules the
    // node out.
    if (node_distance(node, p) >= squared) continue;
    if (node.left < 0) {
      for (int i = node.first; i < node.first + node.count; ++i) {
        const int t = order_[i];
        const double* plane = &planes_[4 * t];
        const bool flat = plane[0] != 0.0 || plane[1] != 0.0 || plane[2] != 0.0;
        // For a degenerate triangle the stored plane is all zeros, so off is 0 and the test below
        // rejects nothing.
        const double off = std::fabs(plane[0] * p.x() + plane[1] * p.y() + plane[2] * p.z() - plane[3]);
        if (off >= distance) continue;
        // And the disc about the centroid in the triangle's plane that holds
        // it: the distance is at least sqrt(off^2 + (across - R)^2), across
        // the distance of p's foot on the plane from the centroid (with no
        // plane: the distance from the bounding sphere).
        const double* sphere = &spheres_[4 * t];
        const double dx = p.x() - sphere[0], dy = p.y() - sphere[1], dz = p.z() - sphere[2];
        const double centroid = dx * dx + dy * dy + dz * dz;
        if (flat) {
          const double across = std::sqrt(std::max(0.0, centroid - off * off));
          // Shrinking the excess a little keeps rounding from lifting the bound above the true
          // distance and losing a triangle.
          const double beyond = across > sphere[3] ? (across - sphere[3]) * (1.0 - 1e-12) : 0.0;
          if (off * off + beyond * beyond >= squared) continue;
        } else {
          const double reach = distance + sphere[3];
          if (centroid >= reach * reach) continue;
        }
        if (point_triangle_distance(p, triangles_[3 * t], triangles_[3 * t + 1], triangles_[3 * t + 2]) < distance)
          return true;
      }
      continue;
    }
    if (top + 2 <= 128) {
      stack[top++] = node.left;
      stack[top++] = node.right;
    }
  }
  return false;
}

namespace {
// Cell indices -1 .. kGridLastCell per axis fit the key's 21 bits.
constexpr long kGridLastCell = (1L << 21) - 2;

// The cell of an offset along one axis, clamped to the packing: a value
// that is not finite or beyond the packing is never cast.
long grid_cell(double offset, double cell) {
  // Points of the grid get cells from 0 up; -1 collects whatever lies below the origin. With cell
  // 1, an offset of 2.5 gives 2 and one of -7 gives -1.
  const double c = std::floor(offset / cell);
  if (!(c >= -1.0)) return -1;  // also NaN
  return c >= static_cast<double>(kGridLastCell) ? kGridLastCell : static_cast<long>(c);
}
}  // namespace

bool PointGrid::fits(const std::vector<Kor3dPoint>& points, double cell) {
  if (!(cell > 0.0) || !std::isfinite(cell)) return false;
  Kor3dBBox box;
  for (const Kor3dPoint& p : points) {
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z())) return false;
    box.add(p);
  }
  if (box.is_empty()) return true;
  const Kor3dVector span = box.max() - box.min();
  // Finite corners can still have a span that overflows, so the span is tested again.
  const double widest = std::max({span.x(), span.y(), span.z()});
  return std::isfinite(widest) && widest / cell < static_cast<double>(kGridLastCell - 1);
}

PointGrid::PointGrid(const std::vector<Kor3dPoint>& points, double cell) : points_(points), cell_(cell) {
  Kor3dBBox box;
  for (const Kor3dPoint& p : points) box.add(p);
  // With the origin at the box minimum no grid point has a negative offset.
  origin_ = box.is_empty() ? Kor3dPoint() : box.min();
  cell_of_.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Kor3dVector d = points[i] - origin_;
    cell_of_[i] = key(grid_cell(d.x(), cell_), grid_cell(d.y(), cell_), grid_cell(d.z(), cell_));
  }
  sorted_.resize(points.size());
  std::iota(sorted_.begin(), sorted_.end(), 0);
  // Stable, so the points of one cell keep their input order and within lists them repeatably.
  std::stable_sort(sorted_.begin(), sorted_.end(), [&](int a, int b) { return cell_of_[a] < cell_of_[b]; });
  keys_.resize(points.size());
  for (std::size_t i = 0; i < sorted_.size(); ++i) keys_[i] = cell_of_[sorted_[i]];
}

long PointGrid::key(long i, long j, long k) const {
  // Indices -1 .. kGridLastCell (21 bits per axis).
  return ((i + 1) << 42) | ((j + 1) << 21) | (k + 1);
}

void PointGrid::within(const Kor3dPoint& p, double radius, std::vector<int>& found) const {
  // Cleared before the early return, so no indices of a former call remain.
  found.clear();
  const Kor3dVector d = p - origin_;
  const long ci = grid_cell(d.x(), cell_), cj = grid_cell(d.y(), cell_), ck = grid_cell(d.z(), cell_);
  // The reach in cells, at most the packing's width (a radius that is not
  // finite or above 0 finds nothing).
  if (!(radius >= 0.0)) return;
  const double cells = std::ceil(radius / cell_);
  // The cap is tested before the cast, so an infinite radius is never cast; the capped reach
  // covers the whole packing from any cell. A radius of 1.5 with cell 1 gives reach 2, that is up
  // to 25 columns.
  const long reach = cells < static_cast<double>(kGridLastCell) ? static_cast<long>(cells) : kGridLastCell + 1;
  const double squared = radius * radius;
  // A query outside the packing was clamped to its nearest end, which only widens the range of
  // cells visited here. The exact distance test then drops the surplus.
  for (long i = std::max(ci - reach, -1L); i <= std::min(ci + reach, kGridLastCell); ++i)
    for (long j = std::max(cj - reach, -1L); j <= std::min(cj + reach, kGridLastCell); ++j) {
      // The cells of one (i, j) column are consecutive keys: one search for
      // the column's first, then along the sorted keys.
      const long k0 = std::max(ck - reach, -1L);
      const long last = key(i, j, std::min(ck + reach, kGridLastCell));
      for (auto it = std::lower_bound(keys_.begin(), keys_.end(), key(i, j, k0)); it != keys_.end() && *it <= last;
           ++it) {
        const int index = sorted_[static_cast<std::size_t>(it - keys_.begin())];
        const Kor3dPoint& q = points_[index];
        const double dx = q.x() - p.x(), dy = q.y() - p.y(), dz = q.z() - p.z();
        // Inclusive, unlike any_within: a point at exactly the radius is listed, so radius 0 finds
        // coincident points.
        if (dx * dx + dy * dy + dz * dz <= squared) found.push_back(index);
      }
    }
}

}  // namespace kor_analysis
