// Affine subspaces of n-space and the sampled distances of curves.
#include "UtlMdSubSpace.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KorLa.h"
#include "UtlMdVecop.h"

namespace {
// Represents an affine subspace as a point on it, point_, and a frame of orthonormal axes, frame_,
// and measures distances between subspaces and along curves. Constructors that take several points
// use the first as base and hand the differences to the frame, which turns them into axes.
// Projection and distance then work in coordinates along those axes. The curve functions at the
// end do not use the class: they evaluate curves at evenly spaced parameters, so their answers are
// as fine as the sample count.
int subspace_items_per_line(const KorJournal& journal, int indent) {
  const int width = journal.width();
  return width >= 1 ? (80 - indent) / width : 6;
}

// Base point and difference matrix of a list of points; false when the list
// is empty, its first point has no component or a later point has another
// size.
bool split_points(const KorArray<KorArray<double>>& points, KorArray<double>& base, KorLaDblMat& D) {
  if (points.empty() || points[0].empty()) return false;
  const int n = static_cast<int>(points[0].size());
  const int m = static_cast<int>(points.size());
  base = points[0];
  // One column for each point after the first; a single point gives no columns and thus a subspace
  // without directions.
  D = KorLaDblMat(n, m - 1, 0.0);
  for (int i = 1; i < m; ++i) {
    const KorArray<double>& p = points[static_cast<std::size_t>(i)];
    // By now base is set and D may be partly filled, so callers must drop both on false, as the
    // constructors below do.
    if (p.size() != base.size()) return false;
    for (int j = 0; j < n; ++j) D(j, i - 1) = p[static_cast<std::size_t>(j)] - base[static_cast<std::size_t>(j)];
  }
  return true;
}

// The parameter of sample i of count over [t0, t1]: count 1 samples t0.
double sample_param(int i, int count, double t0, double t1) {
  if (count <= 1) return t0;
  // The 1.0 forces a division in double: sample 2 of 5 gives 0.5. The last sample has s = 1 and
  // hits t1 exactly.
  const double s = i / (count - 1.0);
  return (1 - s) * t0 + s * t1;
}
}  // namespace

MdAffSubSpace::MdAffSubSpace(int n, int k) : point_(md_origin(n)), frame_(n, k) {}

MdAffSubSpace::MdAffSubSpace(const KorArray<double>& p) : point_(p), frame_(static_cast<int>(p.size()), 0) {}

// The line through p and q. Empty points or points of different sizes leave both members default
// constructed, as in the other constructors that check their input.
MdAffSubSpace::MdAffSubSpace(const KorArray<double>& p, const KorArray<double>& q) {
  const int n = static_cast<int>(p.size());
  if (n <= 0 || q.size() != p.size()) return;
  KorLaDblMat D(n, 1, 0.0);
  for (int j = 0; j < n; ++j) D(j, 0) = q[static_cast<std::size_t>(j)] - p[static_cast<std::size_t>(j)];
  point_ = p;
  frame_ = MdOrthoFrame(D);
}

MdAffSubSpace::MdAffSubSpace(const KorArray<double>& p, const KorArray<double>& q, const KorArray<double>& r) {
  const int n = static_cast<int>(p.size());
  if (n <= 0 || q.size() != p.size() || r.size() != p.size()) return;
  KorLaDblMat D(n, 2, 0.0);
  for (int j = 0; j < n; ++j) {
    D(j, 0) = q[static_cast<std::size_t>(j)] - p[static_cast<std::size_t>(j)];
    D(j, 1) = r[static_cast<std::size_t>(j)] - p[static_cast<std::size_t>(j)];
  }
  point_ = p;
  frame_ = MdOrthoFrame(D);
}

// The point must have as many components as the frame's ambient space, or neither is taken over.
MdAffSubSpace::MdAffSubSpace(const KorArray<double>& p, const MdOrthoFrame& F) {
  if (p.empty() || static_cast<int>(p.size()) != F.dim_ambient_space()) return;
  point_ = p;
  frame_ = F;
}

// The number of points does not fix the dimension, because dependent points add no direction;
// random_subspace therefore checks dim_subspace after this call.
MdAffSubSpace::MdAffSubSpace(const KorArray<KorArray<double>>& points) {
  KorArray<double> base;
  KorLaDblMat D;
  if (!split_points(points, base, D)) return;
  point_ = base;
  frame_ = MdOrthoFrame(D);
}

// Passes k on to the frame, so the dimension asked for need not follow from the number of points.
MdAffSubSpace::MdAffSubSpace(int k, const KorArray<KorArray<double>>& points) {
  KorArray<double> base;
  KorLaDblMat D;
  if (!split_points(points, base, D)) return;
  point_ = base;
  frame_ = MdOrthoFrame(k, D);
}

const MdAffSubSpace& MdAffSubSpace::operator=(const MdAffSubSpace& other) {
  if (this != &other) {
    point_ = other.point_;
    frame_ = other.frame_;
  }
  return *this;
}

void MdAffSubSpace::transform(const MdAffineMap& g) {
  // Point and frame must go through the same map, or the axes would no longer belong to the moved
  // point.
  g.act_on_points(point_);
  frame_.transform(g);
}

void MdAffSubSpace::swap_orientation() {
  const int k = dim_subspace();
  // Reversing one axis flips the orientation but leaves the set of points as it is. A single point
  // has no axis to reverse.
  if (k > 0) frame_.revert_axis(k - 1);
}

// Keeps the part of x - point_ that lies along the axes. For the line through (0, 1) along the
// first axis, x = (3, 5) gives the difference (3, 4), the component (3, 0) and the result (3, 1).
// A size mismatch returns an empty array.
const KorArray<double> MdAffSubSpace::project_point(const KorArray<double>& x) const {
  if (x.size() != point_.size() || point_.empty()) return KorArray<double>();
  return md_sum(point_, frame_.frame_component(md_difference(x, point_)));
}

// Finds p on this subspace and q on the other that are nearest to each other, and returns their
// distance. Mismatched dimensions return -1e20 and leave p, q and r alone. For two single points
// no system is solved, so r keeps the caller's value.
double MdAffSubSpace::distance(const MdAffSubSpace& other, KorArray<double>& p, KorArray<double>& q, int& r) const {
  const int n = dim_ambient_space();
  if (n <= 0 || other.dim_ambient_space() != n || point_.size() != static_cast<std::size_t>(n) ||
      other.point_.size() != static_cast<std::size_t>(n))
    return -1e20;
  const KorLaDblMat& A = frame_.axes_matrix();
  const KorLaDblMat& B = other.frame_.axes_matrix();
  const int k1 = A.cols();
  const int k2 = B.cols();
  KorArray<double> pp = point_;
  KorArray<double> qq = other.point_;
  if (k1 + k2 > 0) {
    KorLaDblMat M(n, k1 + k2, 0.0);
    KorLaDblMat rhs(n, 1, 0.0);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < k1; ++j) M(i, j) = A(i, j);
      // Seeks s and t with point_ + A s = other.point_ + B t, that is A s - B t = rhs, hence the
      // minus sign. Subspaces that do not meet have no exact solution; the remainder rhs - M X
      // equals q - p, so the smallest remainder gives the distance.
      for (int j = 0; j < k2; ++j) M(i, k1 + j) = -B(i, j);
      rhs(i, 0) = other.point_[static_cast<std::size_t>(i)] - point_[static_cast<std::size_t>(i)];
    }
    KorLaDblMat X;
    korla_linearsolve(M, rhs, X, md_epsilon(), &r, nullptr);
    if (X.rows() == k1 + k2 && X.cols() == 1) {
      for (int i = 0; i < n; ++i) {
        // X holds the k1 coordinates along A first, then the k2 along B. For the first axis of the
        // plane and the point (3, 4), X is 3, p is (3, 0) and the distance is 4.
        for (int j = 0; j < k1; ++j) pp[static_cast<std::size_t>(i)] += A(i, j) * X(j, 0);
        for (int j = 0; j < k2; ++j) qq[static_cast<std::size_t>(i)] += B(i, j) * X(k1 + j, 0);
      }
    }
  }
  p = pp;
  q = qq;
  return md_distance(p, q);
}

void MdAffSubSpace::debug(KorJournal& journal, KorDebug level, int indent) const {
  // Levels below 2 print nothing, level 2 prints the dimensions, and higher levels add the point
  // and the basis.
  if (level < 2) return;
  const int inner_indent = indent + Kor_DebugIndentStep();
  const KorString pad = kor_blankstring(indent);
  const KorString inner = kor_blankstring(inner_indent);
  journal << pad << "MdAffSubSpace begin {\n\n";
  journal << inner << dim_subspace() << "-dimensional subspace of"
          << " the Euclidean space of dimension " << dim_ambient_space() << korEndExpr;
  if (level > 2) {
    journal << "\n" << inner << "Here is some point I pass through:" << korEndExpr;
    kor_arraydebug(journal, point_, subspace_items_per_line(journal, inner_indent), journal.width(),
                   journal.precision(), inner_indent);
    journal << "\n" << inner << "And this is some orthonormal basis of my vector space:\n";
    frame_.debug(journal, level, inner_indent);
  }
  journal << "\n" << pad << "MdAffSubSpace end   }\n";
}

// Compares the curves at equal parameters, so one path run through at two speeds has a positive
// distance. For t and t * t on [0, 1] with count 3 the samples differ by 0, 0.25 and 0, and the
// result is 0.25.
double utl_md_dist(const KorAp1MFunction& f, const KorAp1MFunction& g, int count) {
  const int d = f.dim();
  const double t0 = f.start_param();
  const double t1 = f.end_param();
  // The interval ends must match exactly; a rounding difference already makes the curves
  // incompatible and the answer 1e20.
  const bool compatible = d == g.dim() && t0 == g.start_param() && t1 == g.end_param();
  // Counts below 1 sample nothing: the largest of no distances is 0, also for
  // incompatible curves.
  const int samples = count > 0 ? count : 0;
  if (d < 1 || (!compatible && samples > 0)) return 1e20;
  const std::size_t dd = static_cast<std::size_t>(d);
  std::vector<double> P(dd * static_cast<std::size_t>(samples), 0.0);
  std::vector<double> Q(P.size(), 0.0);
  for (int i = 0; i < samples; ++i) {
    const double t = sample_param(i, samples, t0, t1);
    f.value(t, P.data() + static_cast<std::size_t>(i) * dd);
    g.value(t, Q.data() + static_cast<std::size_t>(i) * dd);
  }
  double largest = 0.0;
  for (int i = 0; i < samples; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * dd;
    // Squares keep the order of distances, so one root at the end is enough.
    largest = std::max(largest, korla_sq_norm(d, P.data() + at, Q.data() + at));
  }
  return std::sqrt(largest);
}

namespace {
// Extreme distance of the point from count samples of f; `larger` picks the
// maximum. `none` is the answer when nothing could be measured.
double sampled_extreme(const KorArray<double>& point, const KorAp1MFunction& f, int count, bool larger, double none) {
  const int d = f.dim();
  if (d < 1 || static_cast<std::size_t>(d) != point.size()) return none;
  if (count < 1) return none;
  const double t0 = f.start_param();
  const double t1 = f.end_param();
  // One sample takes the start parameter.
  const double step = count > 1 ? (t1 - t0) / (count - 1.0) : 0.0;
  double result = none;
  KorArray<double> v(static_cast<std::size_t>(d), 0.0);
  for (int i = 0; i < count; ++i) {
    const double t = i * step + t0;
    // A sample the curve cannot evaluate is skipped; if that happens to all of them, the caller
    // gets none.
    if (!f.value(t, v.data())) continue;
    const double dist = md_distance(point, v);
    if (larger ? !(result > dist) : !(result < dist)) result = dist;
  }
  return result;
}
}  // namespace

double utl_md_dist_max(const KorArray<double>& point, const KorAp1MFunction& f, int count) {
  // -1e20 lies below any distance, so the first measured sample replaces it; the minimum starts
  // from 1e20 for the same reason.
  return sampled_extreme(point, f, count, true, -1e20);
}

double utl_md_dist_min(const KorArray<double>& point, const KorAp1MFunction& f, int count) {
  return sampled_extreme(point, f, count, false, 1e20);
}
