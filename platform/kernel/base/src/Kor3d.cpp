// Out-of-line parts of the kernel's 3D values: frames and transforms
// (construction, inversion, rotations), line and plane intersections, plane
// construction, the rotation-matrix helpers and the debug dumps.
#include "Kor3d.h"

#include <cmath>

#include "KorJournal.h"
#include "KorMatrix.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPlaneThroughCollinearPoints = 62;
constexpr int kAtSingularTransform = 73;

void write_triple(KorJournal& journal, double x, double y, double z) {
  journal << "(" << x << ", " << y << ", " << z << ")";
}
void write_triple(KorJournal& journal, const Kor3dVector& v) {
  write_triple(journal, v.x(), v.y(), v.z());
}

// Starts a one-line dump; false when the level asks for nothing.
bool begin_dump(KorJournal& journal, KorDebug level, int indent, const char* name) {
  // A level of 0 or 1 prints nothing. The name and indentation are written only past this test, so
  // a caller must return at once on false and otherwise close the line itself with korEndExpr.
  if (level <= 1) return false;
  Kor_DebugIndentation(journal, indent);
  journal << name;
  return true;
}

// Rotation matrix by `angle` about the unit axis k (Rodrigues).
void rotation_matrix(const Kor3dVector& k, double angle, double r[3][3]) {
  // The matrix is c I + s [k]x + t k kT, a rotation only for a k of length 1. For k = (0, 0, 1)
  // and a quarter turn c = 0, s = 1, t = 1, so r[1][0] = 1 and r[0][1] = -1: x turns into y.
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double x = k.x(), y = k.y(), z = k.z();
  r[0][0] = c + t * x * x;
  r[0][1] = t * x * y - s * z;
  r[0][2] = t * x * z + s * y;
  r[1][0] = t * x * y + s * z;
  r[1][1] = c + t * y * y;
  r[1][2] = t * y * z - s * x;
  r[2][0] = t * x * z - s * y;
  r[2][1] = t * y * z + s * x;
  r[2][2] = c + t * z * z;
}

}  // namespace

// ---- Debug dumps

void Kor3dVector::debug(KorJournal& journal, KorDebug level, bool, int indent) const {
  if (!begin_dump(journal, level, indent, "Kor3dVector ")) return;
  write_triple(journal, *this);
  journal << korEndExpr;
}

void Kor3dPoint::debug(KorJournal& journal, KorDebug level, bool, int indent) const {
  if (!begin_dump(journal, level, indent, "Kor3dPoint ")) return;
  write_triple(journal, x(), y(), z());
  journal << korEndExpr;
}

void Kor3dDirection::debug(KorJournal& journal, KorDebug level, bool, int indent) const {
  if (!begin_dump(journal, level, indent, "Kor3dDirection ")) return;
  write_triple(journal, x(), y(), z());
  journal << korEndExpr;
}

void Kor3dLine::debug(KorJournal& journal, KorDebug level, bool, int indent) const {
  if (!begin_dump(journal, level, indent, "Kor3dLine point ")) return;
  write_triple(journal, point_.vector());
  journal << " vector ";
  write_triple(journal, vector_);
  journal << korEndExpr;
}

void Kor3dPlane::debug(KorJournal& journal, KorDebug level, bool, int indent) const {
  if (!begin_dump(journal, level, indent, "Kor3dPlane origin ")) return;
  write_triple(journal, origin_.vector());
  journal << " normal ";
  write_triple(journal, normal_.vector());
  journal << " x-axis ";
  write_triple(journal, x_axis_.vector());
  journal << korEndExpr;
}

void Kor3dCoordSys::debug(KorJournal& journal, KorDebug level, bool, int indent) const {
  if (!begin_dump(journal, level, indent, "Kor3dCoordSys origin ")) return;
  write_triple(journal, origin_.vector());
  journal << " x ";
  write_triple(journal, axes_[0]);
  journal << " y ";
  write_triple(journal, axes_[1]);
  journal << " z ";
  write_triple(journal, axes_[2]);
  journal << korEndExpr;
}

void Kor3dTransform::debug(KorJournal& journal, KorDebug level, bool, int indent) const {
  if (!begin_dump(journal, level, indent, "Kor3dTransform (")) return;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) journal << " | ";
    journal << m_[i][0] << ", " << m_[i][1] << ", " << m_[i][2] << ", " << t_[i];
  }
  journal << ")" << korEndExpr;
}

// ---- Frames

bool Kor3dCoordSys::is_orthonormal() const {
  const double tol = Kor3dResObj::same_angle_tol();
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(axes_[i].length() - 1.0) > tol) return false;
    // The index wraps round, so the three passes test the pairs (0,1), (1,2) and (2,0).
    if (std::fabs(axes_[i] % axes_[(i + 1) % 3]) > tol) return false;
  }
  // Unit length and right angles also hold for a left-handed frame such as x, y, -z; its
  // determinant of -1 rejects it here.
  return determinant() > 0.0;
}

Kor3dPoint Kor3dCoordSys::to_local(const Kor3dPoint& global) const {
  // Direction 0 selects the inverted frame, so each call inverts anew. A frame with dependent axes
  // raises the constructor's soft assertion and the point goes through the default transform.
  return Kor3dTransform(*this, 0).apply(global);
}

// ---- Transforms

Kor3dTransform::Kor3dTransform(const Kor3dCoordSys& frame, int direction)
    : Kor3dTransform(frame.x_axis(), frame.y_axis(), frame.z_axis(), frame.origin().vector()) {
  // Any nonzero direction keeps the map from frame coordinates to global ones, which cannot fail;
  // 0 replaces it by its inverse.
  if (direction != 0) return;
  Kor3dTransform into;
  if (!invert(into)) {
    qrt_soft_assertion("kor3dtransform", kAtSingularTransform);
    *this = Kor3dTransform();
    return;
  }
  *this = into;
}

Kor3dTransform Kor3dTransform::rotation(const Kor3dPoint& center, const Kor3dVector& axis, double angle) {
  const double len = axis.length();
  // The negated comparison also catches a NaN length. An unusable axis gives the default transform
  // without an assertion.
  if (!(len > 0.0) || !std::isfinite(len)) return Kor3dTransform();
  Kor3dTransform r;
  rotation_matrix(axis / len, angle, r.m_);
  const Kor3dVector c = center.vector();
  const Kor3dVector rc = r.apply(c);
  // The translation c - Rc holds the center fixed. With center (1, 0, 0) and a quarter turn about
  // z, Rc is (0, 1, 0) and the translation (1, -1, 0), which takes the center back to (1, 0, 0).
  r.set_translation(c - rc);
  return r;
}

bool Kor3dTransform::is_rigid(double tolerance) const {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Dot product of columns i and j, which must match the identity matrix. The translation
      // plays no part in rigidity.
      const double dot = m_[0][i] * m_[0][j] + m_[1][i] * m_[1][j] + m_[2][i] * m_[2][j];
      if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > tolerance) return false;
    }
  }
  // Mirrors pass the column test but have determinant -1 and are refused here. NaN entries slip
  // through the comparisons above and fail this one.
  return std::fabs(determinant() - 1.0) <= tolerance;
}

bool Kor3dTransform::is_identity(double tolerance) const {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(t_[i]) > tolerance) return false;
    for (int j = 0; j < 3; ++j)
      if (std::fabs(m_[i][j] - (i == j ? 1.0 : 0.0)) > tolerance) return false;
  }
  return true;
}

// The result is built in a local and stored only on success, so `inverse` is untouched on false
// and may be this very transform.
bool Kor3dTransform::invert(Kor3dTransform& inverse) const {
  Kor3dTransform r;
  if (is_rigid()) {
    // Orthonormal matrix: the transpose is the exact inverse.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m_[i][j] = m_[j][i];
  } else {
    const double det = determinant();
    // An absolute bound that keeps 1 / det finite, not a test of conditioning: a uniform scale of
    // 0.001 has determinant 1e-9 and is still inverted.
    if (!std::isfinite(det) || std::fabs(det) < 1e-300) return false;
    const double inv = 1.0 / det;
    // Adjugate over determinant: entry [i][j] takes the cofactor of [j][i], hence the swapped
    // indices. For a diagonal of 2, 4, 5 the determinant is 40 and the first entry 4 * 5 / 40 =
    // 0.5.
    r.m_[0][0] = (m_[1][1] * m_[2][2] - m_[1][2] * m_[2][1]) * inv;
    r.m_[0][1] = (m_[0][2] * m_[2][1] - m_[0][1] * m_[2][2]) * inv;
    r.m_[0][2] = (m_[0][1] * m_[1][2] - m_[0][2] * m_[1][1]) * inv;
    r.m_[1][0] = (m_[1][2] * m_[2][0] - m_[1][0] * m_[2][2]) * inv;
    r.m_[1][1] = (m_[0][0] * m_[2][2] - m_[0][2] * m_[2][0]) * inv;
    r.m_[1][2] = (m_[0][2] * m_[1][0] - m_[0][0] * m_[1][2]) * inv;
    r.m_[2][0] = (m_[1][0] * m_[2][1] - m_[1][1] * m_[2][0]) * inv;
    r.m_[2][1] = (m_[0][1] * m_[2][0] - m_[0][0] * m_[2][1]) * inv;
    r.m_[2][2] = (m_[0][0] * m_[1][1] - m_[0][1] * m_[1][0]) * inv;
  }
  // From y = Mx + t follows x = M'y - M't, with M' the inverse matrix. A scale of 2 with
  // translation (4, 0, 0) inverts to a scale of 0.5 with translation (-2, 0, 0).
  const Kor3dVector t = r.apply(translation_vector());
  r.set_translation(-t);
  inverse = r;
  return true;
}

Kor3dTransform Kor3dTransform::inverse() const {
  Kor3dTransform r;
  // The returned value alone does not reveal a singular matrix; a caller that has to react to one
  // should use invert and its answer.
  if (!invert(r)) {
    qrt_soft_assertion("kor3dtransform", kAtSingularTransform);
    return Kor3dTransform();
  }
  return r;
}

// ---- Lines

Kor3d::IntersectionType Kor3dLine::intersect(const Kor3dLine& other, double& s, double& t, Kor3dPoint* point) const {
  const Kor3dVector& d1 = vector_;
  const Kor3dVector& d2 = other.vector_;
  // Must come first, since a null vector has no direction to compare or solve for. The outputs are
  // still set, to parameters 0 and this line's point.
  if (!(d1.sq_length() > 0.0) || !(d2.sq_length() > 0.0)) {
    s = t = 0.0;
    if (point) *point = point_;
    return Kor3d::Degenerate;
  }
  const Kor3dVector r = point_ - other.point_;
  // Parallel lines would drive the denominator below towards 0. They have no unique closest pair,
  // so this line's point is taken with its counterpart on the other line.
  if (d1.parallel(d2)) {
    s = 0.0;
    t = other.find_parameter(point_);
    if (point) *point = Kor3dPoint::interpolate(point_, other.evaluate(t), 0.5);
    return other.distance(point_) <= Kor3dResObj::same_point_tol() ? Kor3d::Coincident : Kor3d::Parallel;
  }
  // Closest points: the gap r + s d1 - t d2 must be orthogonal to both vectors, giving two linear
  // equations in s and t. For the x axis and a line from (2, -3, 0) along (0, 1, 0), r = (-2, 3,
  // 0), d = -2, e = 3 and the denominator is 1, so s = 2 and t = 3.
  const double a = d1 % d1, b = d1 % d2, c = d2 % d2, d = d1 % r, e = d2 % r;
  const double denom = a * c - b * b;
  s = (b * e - c * d) / denom;
  t = (a * e - b * d) / denom;
  const Kor3dPoint p1 = evaluate(s);
  const Kor3dPoint p2 = other.evaluate(t);
  // For skew lines this is the middle of the shortest connection and lies on neither line.
  if (point) *point = Kor3dPoint::interpolate(p1, p2, 0.5);
  return p1.distance(p2) <= Kor3dResObj::same_point_tol() ? Kor3d::Intersecting : Kor3d::Skew;
}

// ---- Planes

Kor3dPlane::Kor3dPlane(const Kor3dPoint& origin, const Kor3dDirection& normal) : origin_(origin), normal_(normal) {
  x_axis_ = normal_.is_null() ? Kor3dDirection::x_dir() : Kor3dDirection(Kor3d_orthogonal_vector(normal_.vector()));
}

Kor3dPlane::Kor3dPlane(const Kor3dPoint& origin, const Kor3dDirection& normal, const Kor3dVector& x_reference)
    : Kor3dPlane(origin, normal) {
  const Kor3dVector in_plane = x_reference - x_reference.project_onto(normal_.vector());
  // The length ratio is the sine of the angle between reference and normal. A null reference, or
  // one almost along the normal, keeps the x axis chosen by the delegated constructor.
  if (in_plane.length() > Kor3dResObj::same_angle_tol() * x_reference.length()) x_axis_ = Kor3dDirection(in_plane);
}

Kor3dPlane::Kor3dPlane(const Kor3dPoint& p0, const Kor3dPoint& p1, const Kor3dPoint& p2) : origin_(p0) {
  const Kor3dVector u = p1 - p0;
  const Kor3dVector w = p2 - p0;
  const Kor3dVector n = u * w;
  // The cross product's length is the sine of the angle at p0 times both edge lengths, so the test
  // does not depend on the triangle's size. Coincident points fail it too, as 0 is not greater
  // than 0.
  if (!(n.length() > Kor3dResObj::same_angle_tol() * u.length() * w.length())) {
    qrt_soft_assertion("kor3dplane", kAtPlaneThroughCollinearPoints);
    // Collinear points still give a plane containing their line, with p2 supplying the direction
    // when p1 equals p0. If all three coincide, normal and x axis keep their default values.
    const Kor3dVector line = u.sq_length() > 0.0 ? u : w;
    if (line.sq_length() > 0.0) {
      normal_ = Kor3dDirection(Kor3d_orthogonal_vector(line));
      x_axis_ = Kor3dDirection(line);
    }
    return;
  }
  normal_ = Kor3dDirection(n);
  x_axis_ = Kor3dDirection(u);
}

// On false, t and point are left unwritten; a line lying in the plane also answers false.
bool Kor3dPlane::intersect(const Kor3dLine& line, double& t, Kor3dPoint* point) const {
  // A null line vector counts as orthogonal to the normal.
  if (line.vector().orthogonal(normal_.vector())) return false;
  const double along = line.vector() % normal_.vector();
  // With the plane z = 0, normal (0, 0, 1), and a line from (0, 0, 5) along (0, 0, -2), t = -5 /
  // -2 = 2.5.
  t = -signed_distance(line.point()) / along;
  if (point) *point = line.evaluate(t);
  return true;
}

void Kor3dPlane::apply(const Kor3dTransform& transform) {
  const Kor3dVector x = transform.apply(x_axis_.vector());
  // Two in-plane directions are transformed and the normal rebuilt from them, because a
  // transformed normal would not stay perpendicular under shear or uneven scaling. Both must be
  // computed before the members they read are overwritten.
  const Kor3dVector y = transform.apply((normal_ * x_axis_));
  origin_ = transform.apply(origin_);
  normal_ = Kor3dDirection(x * y);
  x_axis_ = Kor3dDirection(x);
}

// ---- Rotation matrices

bool Kor3d_get_rotation_matrix(const Kor3dVector& from, const Kor3dVector& to, KorMatrix<double>& rotation,
                               bool inverse) {
  rotation.set_size(3, 3);
  // The identity stays in place for unusable vectors, where the answer is false, and for equal
  // directions, where it is true.
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const double la = from.length(), lb = to.length();
  bool done = la > 0.0 && lb > 0.0 && std::isfinite(la) && std::isfinite(lb);
  if (done) {
    const Kor3dVector a = from / la, b = to / lb;
    const Kor3dVector axis = a * b;
    const double sine = axis.length(), cosine = a % b;
    if (sine > 1e-15) {
      // atan2 of sine and cosine stays accurate near 0 and half a turn, where an arc cosine loses
      // digits. The threshold above keeps the division by sine meaningful.
      rotation_matrix(axis / sine, std::atan2(sine, cosine), r);
    } else if (cosine < 0.0) {
      // Opposite directions: a half turn about an axis orthogonal to both.
      const Kor3dVector k = Kor3d_orthogonal_vector(a).normalized();
      rotation_matrix(k, M_PI, r);
    }
  }
  // The inverse of a rotation is its transpose. The matrix is filled even when the answer is
  // false.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rotation(i, j) = inverse ? r[j][i] : r[i][j];
  return done;
}

bool Kor3d_apply(const KorMatrix<double>& matrix, Kor3dVector& v) {
  if (matrix.rows() != 3 || matrix.cols() != 3) return false;
  // The elements are read row by row, so m[3] starts the second row. The new vector is complete
  // before v is overwritten.
  const double* m = matrix.data();
  v = Kor3dVector(m[0] * v.x() + m[1] * v.y() + m[2] * v.z(), m[3] * v.x() + m[4] * v.y() + m[5] * v.z(),
                  m[6] * v.x() + m[7] * v.y() + m[8] * v.z());
  return true;
}
