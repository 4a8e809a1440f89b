// KorScRegionSelection: classification of points against the region (box or
// view-plane polygon prism) and the selection of vertices and faces.
#include "KorScRegionSelection.h"

#include <algorithm>
#include <cmath>

namespace {

// Decides whether points lie in a region and builds vertex and face selections from the answer.
// classify returns 1 for inside, 0 for on the border within kTol and -1 for outside; is_selected
// turns that into yes or no, and both selection loops rely on it. The loops append to the caller's
// list, in the order of the iterator they are given.
constexpr double kTol = Kor3dResObj::same_point_tol();

// Projects p on the line ab and clamps to the segment: for a = (0,0), b = (2,0), p = (3,0), t is
// 1.5, becomes 1, and the distance is 1. If a equals b, t stays 0 and the distance to that point
// results.
double segment_distance(const KorUVPar& p, const KorUVPar& a, const KorUVPar& b) {
  const KorUVVec ab = b - a;
  const double len2 = ab.sq_length();
  double t = len2 > 0.0 ? ((p - a) % ab) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return p.distance(a + ab * t);
}

}  // namespace

KorScRegionSelection::KorScRegionSelection(const Kor3dCoordSys& view, const KorArray<KorUVPar>& polygon)
    : kind_(ViewPolygon), origin_(view.origin()), x_axis_(view.x_axis()), y_axis_(view.y_axis()), polygon_(polygon) {
  const double xx = x_axis_ % x_axis_, yy = y_axis_ % y_axis_, xy = x_axis_ % y_axis_;
  // The left side is xx * yy times the squared sine of the angle between the axes. Writing the
  // test negated also marks zero-length and NaN axes as degenerate.
  degenerate_ = !(xx * yy - xy * xy > 1e-24 * xx * yy) || polygon_.size() < 3;
}

int KorScRegionSelection::classify(const Kor3dPoint& point) const {
  if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(point.z())) return -1;
  switch (kind_) {
    case Everything:
      return 1;
    case Box: {
      if (box_.is_empty() || !box_.contains(point, kTol)) return -1;
      // A box with no thickness along an axis gives 0 for each point it contains.
      for (std::size_t a = 0; a < 3; ++a)
        if (point[a] <= box_.min()[a] + kTol || point[a] >= box_.max()[a] - kTol) return 0;
      return 1;
    }
    case ViewPolygon: {
      if (degenerate_) return -1;
      // Coordinates in the view plane, along the prism's axis.
      const Kor3dVector d = point - origin_;
      const double xx = x_axis_ % x_axis_, yy = y_axis_ % y_axis_, xy = x_axis_ % y_axis_;
      const double dx = d % x_axis_, dy = d % y_axis_;
      // Solves for the coordinates along axes that need not be perpendicular or of unit length.
      // With axes (2,0,0) and (0,1,0), d = (4,3,5) gives det 4 and p = (2,3); the part along the
      // prism drops out.
      const double det = xx * yy - xy * xy;
      const KorUVPar p((dx * yy - dy * xy) / det, (dy * xx - dx * xy) / det);
      const std::size_t n = polygon_.size();
      bool inside = false;
      for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const KorUVPar& a = polygon_[i];
        const KorUVPar& b = polygon_[j];
        if (segment_distance(p, a, b) <= kTol) return 0;
        // Even-odd crossing count. The one-sided comparison counts a corner shared by two edges
        // consistently and skips horizontal edges, so b.v() - a.v() is not zero below.
        if ((a.v() > p.v()) != (b.v() > p.v())) {
          const double u = a.u() + (p.v() - a.v()) * (b.u() - a.u()) / (b.v() - a.v());
          if (p.u() < u) inside = !inside;
        }
      }
      return inside ? 1 : -1;
    }
  }
  return -1;
}

// Inversion comes last, so a point that classify puts outside, even one that is not finite, is
// selected when invert is set.
bool KorScRegionSelection::is_selected(const Kor3dPoint& point, bool on_border, bool invert) const {
  const int c = classify(point);
  const bool picked = c > 0 || (c == 0 && on_border);
  return picked != invert;
}

void KorScRegionSelection::select_vertices(KorIterator<KorScVertex*>& vertices, KorList<KorScVertex*>& selected,
                                           bool on_border, bool invert) const {
  for (vertices.reset(); !vertices.done(); vertices.next()) {
    KorScVertex* v = vertices.current_item();
    if (v && is_selected(v->geometry(), on_border, invert)) selected.append(v);
  }
}

// Only vertices are tested, with the border counted as inside. invert applies to the whole face:
// with partial it selects the faces that have no vertex in the region.
void KorScRegionSelection::select_facets(KorIterator<KorScFace*>& faces, KorList<KorScFace*>& selected, bool partial,
                                         bool invert) const {
  for (faces.reset(); !faces.done(); faces.next()) {
    KorScFace* f = faces.current_item();
    if (!f || f->n_vertices() == 0) continue;
    std::size_t in = 0;
    for (const KorScVertex* v : f->vertices())
      if (is_selected(v->geometry(), true, false)) ++in;
    const bool picked = partial ? in > 0 : in == f->n_vertices();
    if (picked != invert) selected.append(f);
  }
}
