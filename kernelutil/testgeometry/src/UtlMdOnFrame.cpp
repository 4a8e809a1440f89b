// Orthonormal frames and affine maps of n-space on the kernel's dense matrix.
#include "UtlMdOnFrame.h"

#include <cmath>
#include <vector>

#include "KorAssert.h"
#include "UtlMdVecop.h"
#include "UtlRandom.h"

namespace {
// Builds orthonormal frames, held as matrix columns, and affine maps, held as square matrices of
// size n + 1 that act on row vectors from the right. The linear part fills the upper left block,
// the translation the last row, and the last column is zero down to a final 1. In a product the
// left map therefore acts first. Maps given relative to a frame are built as P.inv() * g * P,
// where P leads from frame coordinates to the surrounding space. Constructors that reject their
// input return early and leave the matrix empty.
constexpr const char* kMdOnFrameSource = "kernelutil/testgeometry/utl_md_onframe";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtAxisIndex = 118;

// Items per line of the debug dumps: 6, or what fits into 80 columns.
int items_per_line(const KorJournal& journal, int indent) {
  const int width = journal.width();
  return width >= 1 ? (80 - indent) / width : 6;
}
}  // namespace

// --- MdOrthoFrame -------------------------------------------------------------

MdOrthoFrame::MdOrthoFrame(int n, int k) {
  if (n <= 0 || k < 0 || k > n) return;
  // The last argument fills the diagonal, so the axes are the first k unit vectors.
  axes_ = KorLaDblMat(n, k, 1.0);
}

MdOrthoFrame::MdOrthoFrame(int k, const KorLaDblMat& M) {
  const int n = M.rows();
  const int c = M.cols();
  if (n <= 0 || k < 0 || k > n) return;
  axes_ = KorLaDblMat(n, k, 0.0);
  // Gives exactly k axes: a column of M that is missing or depends on the earlier axes is replaced
  // by a direction orthogonal to them. With k = 3 and columns (1, 0, 0) and (2, 0, 0), only the
  // first is used and two axes are filled in.
  for (int i = 0; i < k; ++i) {
    bool ok = false;
    if (i < c) ok = GramSchmidt(n, i, md_epsilon(), n, axes_.data(), M.column(i), axes_.column(i));
    if (!ok) GramSchmidt(n, i, n, axes_.data(), axes_.column(i));
  }
}

MdOrthoFrame::MdOrthoFrame(const KorLaDblMat& M) {
  const int n = M.rows();
  const int c = M.cols();
  if (n <= 0) return;
  axes_ = KorLaDblMat(n, c, 0.0);
  int i = 0;
  // i counts the accepted columns, and a rejected one leaves its slot for the next. Columns (1, 0,
  // 0), (2, 0, 0), (0, 1, 0) give two axes, so the frame can have fewer axes than M has columns.
  for (int j = 0; j < c; ++j) {
    if (GramSchmidt(n, i, md_epsilon(), n, axes_.data(), M.column(j), axes_.column(i))) ++i;
  }
  axes_.resize(n, i, true);
}

KorArray<double> MdOrthoFrame::axis(int i) const {
  const int n = dim_ambient_space();
  if (i < 0 || i >= dim_frame_space()) {
    qrt_soft_assertion(kMdOnFrameSource, kAtAxisIndex);
    return KorArray<double>();
  }
  KorArray<double> out(static_cast<std::size_t>(n), 0.0);
  for (int j = 0; j < n; ++j) out[static_cast<std::size_t>(j)] = axes_(j, i);
  return out;
}

void MdOrthoFrame::complete() {
  const int n = dim_ambient_space();
  const int k = dim_frame_space();
  if (n <= 0) return;
  // The old entries must survive the resize, because the new axes are made orthogonal to the first
  // k columns.
  axes_.resize(n, n, true);
  for (int i = k; i < n; ++i) GramSchmidt(n, i, n, axes_.data(), axes_.column(i));
}

void MdOrthoFrame::revert_axis(int i) {
  if (i < 0 || i >= dim_frame_space()) return;
  for (int j = 0; j < dim_ambient_space(); ++j) axes_(j, i) = -axes_(j, i);
}

void MdOrthoFrame::transform(const MdAffineMap& g) {
  const int n = dim_ambient_space();
  const int k = dim_frame_space();
  if (g.dim() != n || n <= 0 || k <= 0) return;
  // Axes are directions, so only the linear part of g applies. The images need not be orthonormal;
  // rebuilding the frame restores that and drops dependent images, so a singular g can lower the
  // number of axes.
  KorLaDblMat images = axes_;
  g.act_on_vectors(k, images.data());
  *this = MdOrthoFrame(images);
}

void MdOrthoFrame::normal_frame(MdOrthoFrame& out) const {
  const int n = dim_ambient_space();
  const int k = dim_frame_space();
  MdOrthoFrame full(*this);
  full.complete();
  KorLaDblMat normal(n, n - k, 0.0);
  // After completion, columns k to n - 1 span everything orthogonal to this frame. Work happens on
  // copies, so out may be this same frame.
  for (int i = k; i < n; ++i) {
    for (int j = 0; j < n; ++j) normal(j, i - k) = full.axes_(j, i);
  }
  out.axes_ = normal;
}

const KorArray<double> MdOrthoFrame::frame_component(const KorArray<double>& v) const {
  const int n = dim_ambient_space();
  if (n <= 0 || v.size() != static_cast<std::size_t>(n)) return KorArray<double>();
  if (dim_frame_space() == 0) return md_origin(n);
  const KorLaDblMat row(1, n, v.data());
  // The first product gives the coordinates of v along the axes, the second turns them back into a
  // vector. With the axes x and y in 3-space, (3, 4, 5) gives (3, 4) and then (3, 4, 0);
  // normal_component leaves (0, 0, 5).
  const KorLaDblMat projected = (row * axes_) * axes_.tr();
  KorArray<double> out(static_cast<std::size_t>(n), 0.0);
  for (int j = 0; j < n; ++j) out[static_cast<std::size_t>(j)] = projected(0, j);
  return out;
}

const KorArray<double> MdOrthoFrame::normal_component(const KorArray<double>& v) const {
  return md_difference(v, frame_component(v));
}

void MdOrthoFrame::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int inner_indent = indent + Kor_DebugIndentStep();
  const KorString pad = kor_blankstring(indent);
  const KorString inner = kor_blankstring(inner_indent);
  const int n = dim_ambient_space();
  journal << pad << "{  Debug MdOrthoFrame begin "
          << "\n\n";
  journal << inner << dim_frame_space() << "-frame in " << n << "-space.\n";
  if (level > 2) {
    journal << "\n" << inner << "Axes:";
    // The dump covers the first n stored values (the first axis); a frame
    // without axes has none to show.
    const int count = static_cast<int>(axes_.n_elements()) < n ? static_cast<int>(axes_.n_elements()) : n;
    kor_arraydebug(journal, count, axes_.data(), items_per_line(journal, inner_indent), journal.width(),
                   journal.precision(), inner_indent);
  }
}

// --- MdAffineMap --------------------------------------------------------------

MdAffineMap::MdAffineMap(int n) {
  if (n < 0) return;
  m_ = KorLaDblMat(n + 1, n + 1, 1.0);
}

MdAffineMap::MdAffineMap(const KorArray<double>& t) {
  const int n = static_cast<int>(t.size());
  m_ = KorLaDblMat(n + 1, n + 1, 0.0);
  if (n <= 0) return;
  m_.set_diagonal(1.0, 0);
  // The translation goes into the last row: for t = (5, 7) that row is 5, 7, 1.
  for (int j = 0; j < n; ++j) m_(n, j) = t[static_cast<std::size_t>(j)];
}

MdAffineMap::MdAffineMap(int n, const KorArray<int>& p) {
  if (n <= 0 || p.size() > static_cast<std::size_t>(n)) return;
  MdAffineMap T(n);
  const int size = static_cast<int>(p.size());
  // Coordinate i moves to place p[i], so p = (1, 2, 0) takes (a, b, c) to (c, a, b). Clearing the
  // diagonal must come first, or an entry with p[i] = i would lose its 1. A repeated target makes
  // two equal rows, which the rigid motion test rejects.
  for (int i = 0; i < size; ++i) {
    const int target = p[static_cast<std::size_t>(i)];
    if (target < 0 || target >= size) break;
    T.m_(i, i) = 0.0;
    T.m_(i, target) = 1.0;
  }
  if (T.is_rigid_motion()) m_ = T.m_;
}

MdAffineMap::MdAffineMap(const KorArray<double>& origin, const MdOrthoFrame& F) {
  const int n = static_cast<int>(origin.size());
  const int k = F.dim_frame_space();
  if (n <= 0 || F.dim_ambient_space() != n) return;
  KorLaDblMat M(n + 1, n + 1, 0.0);
  const KorLaDblMat& axes = F.axes_matrix();
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < k; ++i) M(j, i) = axes(j, i);
  }
  // Complete the axes; the stride is the n + 1 rows of M, and only the first
  // n entries of each column take part.
  for (int i = k; i < n; ++i) GramSchmidt(n, i, n + 1, M.data(), M.column(i));
  // Axes were built as columns for GramSchmidt but are needed as rows. The origin has to be
  // written after the transpose, or it would land in the last column.
  M.transpose();
  for (int j = 0; j < n; ++j) M(n, j) = origin[static_cast<std::size_t>(j)];
  M(n, n) = 1.0;
  m_ = M;
}

MdAffineMap::MdAffineMap(const MdAffineMap& g, const KorArray<double>& origin, const MdOrthoFrame& F) {
  // Read from left to right: go to frame coordinates, apply g there, and come back.
  const MdAffineMap P(origin, F);
  *this = P.inv() * g * P;
}

MdAffineMap::MdAffineMap(const KorArray<double>& origin, const MdOrthoFrame& F, double angle) {
  const int n = static_cast<int>(origin.size());
  if (n <= 0 || F.dim_ambient_space() != n || F.dim_frame_space() != 2) return;
  MdAffineMap R(n);
  // With row vectors, the first axis goes to (cos, sin), so a positive angle turns the first frame
  // axis towards the second. Directions orthogonal to both stay fixed.
  R.m_(0, 0) = std::cos(angle);
  R.m_(0, 1) = std::sin(angle);
  R.m_(1, 0) = -std::sin(angle);
  R.m_(1, 1) = std::cos(angle);
  MdOrthoFrame F2(F);
  F2.complete();
  const MdAffineMap P(origin, F2);
  *this = P.inv() * R * P;
}

MdAffineMap::MdAffineMap(const KorArray<double>& p, const KorArray<double>& normal) {
  const int n = static_cast<int>(p.size());
  if (n <= 0 || normal.size() != p.size() || !(md_length(normal) > 0.0)) return;
  const KorLaDblMat M(n, 1, normal.data());
  const MdOrthoFrame along(M);
  MdOrthoFrame F;
  along.normal_frame(F);
  F.complete();
  const MdAffineMap P(md_origin(n), F);
  const MdAffineMap T(n);
  *this = P.inv() * T * P;
}

const MdAffineMap& MdAffineMap::operator=(const MdAffineMap& other) {
  if (this != &other) m_ = other.m_;
  return *this;
}

// Tests that the rows of the linear part are orthonormal within 10 * md_epsilon(). The translation
// plays no part, and reflections pass too, because the sign of the determinant is not examined.
bool MdAffineMap::is_rigid_motion() const {
  const int n = dim();
  if (n <= 0) return false;
  KorLaDblMat L(n, n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) L(i, j) = m_(i, j);
  }
  const KorLaDblMat product = L * L.tr();
  const KorLaDblMat identity(n, n, 1.0);
  return same_values(n * n, identity.data(), product.data(), 10 * md_epsilon());
}

MdAffineMap MdAffineMap::inv() const {
  MdAffineMap result;
  if (m_.rows() == 0) return result;
  const int n = dim();
  result.m_ = KorLaDblMat(n + 1, n + 1, 1.0);
  if (is_rigid_motion()) {
    // For x' = x L + t with orthonormal L, the inverse is x = (x' - t) L^T: the block is
    // transposed and the new translation is -t L^T. A pure shift by (5, 7) becomes one by (-5,
    // -7).
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) result.m_(i, j) = m_(j, i);
    }
    for (int i = 0; i < n; ++i) {
      double t = 0.0;
      for (int j = 0; j < n; ++j) t -= m_(n, j) * m_(i, j);
      result.m_(n, i) = t;
    }
    result.m_(n, n) = 1.0;
  } else {
    result.m_ = m_.inv();
  }
  return result;
}

MdAffineMap MdAffineMap::operator*(const MdAffineMap& b) const {
  // Two empty maps make the empty map; other mismatches the identity of 0-space.
  if (m_.rows() == 0 && b.m_.rows() == 0) return MdAffineMap();
  const int m = dim() == b.dim() ? dim() : 0;
  MdAffineMap R(m);
  if (m > 0) R.m_ = m_ * b.m_;
  // Resetting the last column removes rounding errors that would otherwise build up over repeated
  // products.
  for (int i = 0; i < m; ++i) R.m_(i, m) = 0.0;
  R.m_(m, m) = 1.0;
  return R;
}

const MdAffineMap& MdAffineMap::operator*=(const MdAffineMap& b) {
  const int n = dim();
  // A dimension mismatch leaves this map unchanged, whereas operator* returns the identity of
  // 0-space.
  if (n != b.dim() || n <= 0) return *this;
  m_ *= b.m_;
  for (int i = 0; i < n; ++i) m_(i, n) = 0.0;
  m_(n, n) = 1.0;
  return *this;
}

void MdAffineMap::act_on_vectors(int count, double* values) const {
  const int n = dim();
  if (count <= 0 || n <= 0 || values == nullptr) return;
  // Each vector is copied first, because its entries are overwritten while later sums still need
  // the old ones. The translation is left out here; act_on_points adds it.
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int c = 0; c < count; ++c) {
    double* x = values + static_cast<std::ptrdiff_t>(c) * n;
    for (int j = 0; j < n; ++j) v[static_cast<std::size_t>(j)] = x[j];
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += v[static_cast<std::size_t>(k)] * m_(k, j);
      x[j] = s;
    }
  }
}

void MdAffineMap::act_on_vectors(KorArray<double>& values) const {
  const int n = dim();
  if (n <= 0) return;
  // The division rounds down, so a trailing partial vector stays untouched: 7 values in 3-space
  // are two vectors and one leftover.
  act_on_vectors(static_cast<int>(values.size() / static_cast<std::size_t>(n)), values.data());
}

void MdAffineMap::act_on_points(int count, double* values) const {
  const int n = dim();
  if (count <= 0 || n <= 0 || values == nullptr) return;
  // The linear part must come before the translation, or the shift itself would be transformed.
  act_on_vectors(count, values);
  for (int i = 0; i < count * n; ++i) values[i] = values[i] + m_(n, i % n);
}

void MdAffineMap::act_on_points(KorArray<double>& values) const {
  const int n = dim();
  if (n <= 0) return;
  act_on_points(static_cast<int>(values.size() / static_cast<std::size_t>(n)), values.data());
}

void MdAffineMap::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int step = Kor_DebugIndentStep();
  const KorString pad = kor_blankstring(indent);
  const KorString inner = kor_blankstring(indent + step);
  journal << pad << "MdAffineMap begin {\n\n";
  journal << inner << (is_rigid_motion() ? "Rigid motion of the " : "Affine map of the ") << m_.rows() - 1
          << "-dimensional space.\n";
  // The matrix itself is printed only above level 2.
  if (level > 2) m_.debug(journal, level, true, indent + step);
  journal << "\n" << pad << "MdAffineMap end   }\n";
}
