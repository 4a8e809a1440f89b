// The kernel's 3D values: Kor3dVector, Kor3dPoint, Kor3dDirection (unit),
// Kor3dCoordSys, Kor3dTransform (affine; rigid motions included), Kor3dLine,
// Kor3dPlane and Kor3dBBox, with the kernel's tolerant tests (Kor3dResObj).
// All are trivially copyable values with inline arithmetic and no virtual
// functions.
//
// Operators: point - point is a vector, point + vector and point + point are
// points, vector * vector (and direction * direction) is the vector (cross)
// product with the left operand first, vector % vector is the dot product.
// Components are indexed 0 (x), 1 (y), 2 (z).
//
// Tolerant tests (tolerances of Kor3dResObj):
//   Kor3dPoint::geom_equal      distance <= same_point_tol
//   Kor3dVector::geom_zero      length <= same_point_tol
//   parallel / orthogonal       sine / cosine of the angle <= same_angle_tol;
//                               a null vector is parallel and orthogonal to
//                               every vector
//   Kor3dDirection::geom_equal  angle <= same_angle_tol
//   Kor3dPoint::out_of_range    distance from the origin > model_extent
//
// Soft assertions (qrt_assertion_handler):
//   "kor3dvalue" 38      component index above 2 (answers the z component)
//   "kor3ddirection" 31  a direction made from a null or non-finite vector:
//                        the result is the null direction (0, 0, 0), which
//                        is_null() reports
//   "kor3dcoordsys" 44   axis index above 2 (answers the null vector)
//   "kor3dtransform" 73  inverse of a singular transform (answers identity)
//   "kor3dline" 57       parameter of a point on a line with a null vector
//                        (answers 0)
//   "kor3dplane" 62      plane through three collinear points (answers the
//                        plane through the first point with a normal
//                        orthogonal to the points' line)
//
// Debug dumps (debug(journal, level, flag, indent), nothing at level 1 or
// below; the flag is not used): one line of the indentation, the class name
// and the values in the journal's number format, ended by korEndExpr:
//   "Kor3dPoint (1, 2, 3)"   "Kor3dVector (1, 2, 3)"   "Kor3dDirection (0, 0, 1)"
//   "Kor3dLine point (0, 0, 0) vector (1, 0, 0)"
//   "Kor3dPlane origin (0, 0, 0) normal (0, 0, 1) x-axis (1, 0, 0)"
//   "Kor3dCoordSys origin (0, 0, 0) x (1, 0, 0) y (0, 1, 0) z (0, 0, 1)"
//   "Kor3dTransform (1, 0, 0, 0 | 0, 1, 0, 0 | 0, 0, 1, 0)" (rows: matrix, translation)
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBaseExport.h"
#include "KorUVPar.h"

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAt3dNullDirection = 31;
inline constexpr int kAt3dValueIndex = 38;
inline constexpr int kAt3dCoordSysAxisIndex = 44;
inline constexpr int kAt3dLineNullVector = 57;
}  // namespace kor_detail

class KorJournal;
using KorDebug = int;

class Kor3dDirection;
class Kor3dTransform;

namespace Kor3d {
// Outcome of intersecting two lines.
enum IntersectionType : int {
  Degenerate = 0,    // one of the lines has a null vector
  Parallel = 1,      // parallel lines apart from each other
  Coincident = 2,    // the same line
  Intersecting = 3,  // the lines meet (closest points within same_point_tol)
  Skew = 4,          // closest points found, farther apart than same_point_tol
};
}  // namespace Kor3d

namespace kor_detail {
inline double component(const double* c, std::size_t i) {
  if (i > 2) {
    qrt_soft_assertion("kor3dvalue", kAt3dValueIndex);
    return c[2];
  }
  return c[i];
}
// The unit vector along (x, y, z) into `out`, for any finite non-null
// vector: the components are first scaled by the largest magnitude, so that
// squaring neither overflows (1e160) nor underflows (1e-160, 1e-200,
// subnormals). Answers false, leaving `out` as it is, for a null vector or a
// component that is not finite.
inline bool scaled_unit(double x, double y, double z, double out[3]) {
  const double m = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
  if (!(m > 0.0) || !std::isfinite(m) || std::isnan(x) || std::isnan(y) || std::isnan(z)) return false;
  const double sx = x / m, sy = y / m, sz = z / m;
  const double len = std::sqrt(sx * sx + sy * sy + sz * sz);
  out[0] = sx / len;
  out[1] = sy / len;
  out[2] = sz / len;
  return true;
}
}  // namespace kor_detail

class KOR_BASE_API Kor3dVector {
 public:
  constexpr Kor3dVector() = default;
  constexpr Kor3dVector(double x, double y, double z) : c_{x, y, z} {}

  constexpr double x() const { return c_[0]; }
  constexpr double y() const { return c_[1]; }
  constexpr double z() const { return c_[2]; }
  constexpr void set(double x, double y, double z) {
    c_[0] = x;
    c_[1] = y;
    c_[2] = z;
  }
  double operator[](std::size_t i) const { return kor_detail::component(c_, i); }
  constexpr const double* data() const { return c_; }

  constexpr Kor3dVector operator+(const Kor3dVector& o) const {
    return {c_[0] + o.c_[0], c_[1] + o.c_[1], c_[2] + o.c_[2]};
  }
  constexpr Kor3dVector operator-(const Kor3dVector& o) const {
    return {c_[0] - o.c_[0], c_[1] - o.c_[1], c_[2] - o.c_[2]};
  }
  constexpr Kor3dVector operator-() const { return {-c_[0], -c_[1], -c_[2]}; }
  constexpr Kor3dVector operator*(double s) const { return {c_[0] * s, c_[1] * s, c_[2] * s}; }
  constexpr Kor3dVector operator/(double s) const { return {c_[0] / s, c_[1] / s, c_[2] / s}; }
  friend constexpr Kor3dVector operator*(double s, const Kor3dVector& v) { return v * s; }
  constexpr Kor3dVector& operator+=(const Kor3dVector& o) { return *this = *this + o; }
  constexpr Kor3dVector& operator-=(const Kor3dVector& o) { return *this = *this - o; }
  constexpr Kor3dVector& operator*=(double s) { return *this = *this * s; }
  constexpr Kor3dVector& operator/=(double s) { return *this = *this / s; }
  // Vector (cross) product, this operand first.
  constexpr Kor3dVector operator*(const Kor3dVector& o) const {
    return {c_[1] * o.c_[2] - c_[2] * o.c_[1], c_[2] * o.c_[0] - c_[0] * o.c_[2], c_[0] * o.c_[1] - c_[1] * o.c_[0]};
  }
  // Dot product.
  constexpr double operator%(const Kor3dVector& o) const { return c_[0] * o.c_[0] + c_[1] * o.c_[1] + c_[2] * o.c_[2]; }
  constexpr Kor3dVector cross(const Kor3dVector& o) const { return *this * o; }
  constexpr double dot(const Kor3dVector& o) const { return *this % o; }
  friend constexpr bool operator==(const Kor3dVector& a, const Kor3dVector& b) {
    return a.c_[0] == b.c_[0] && a.c_[1] == b.c_[1] && a.c_[2] == b.c_[2];
  }

  constexpr double sq_length() const { return *this % *this; }
  double length() const { return std::sqrt(sq_length()); }
  // Scales to length 1 (any finite non-null vector, whatever its magnitude);
  // a null vector or one with a component that is not finite stays and
  // answers false. Where the squared length is safely inside the range of
  // doubles it divides by the length directly (the same bits as always),
  // elsewhere it scales first.
  bool normalize() {
    const double sq = sq_length();
    if (sq >= 1e-280 && sq <= 1e280) {
      *this /= std::sqrt(sq);
      return true;
    }
    return kor_detail::scaled_unit(c_[0], c_[1], c_[2], c_);
  }
  // The unit vector along this one (the null vector for a null vector).
  Kor3dVector normalized() const {
    Kor3dVector v = *this;
    v.normalize();
    return v;
  }
  // The direction of this vector (soft assertion and null direction for a
  // null vector).
  Kor3dDirection direction() const;

  bool geom_zero(double tolerance = Kor3dResObj::same_point_tol()) const { return length() <= tolerance; }
  bool parallel(const Kor3dVector& o) const {
    return (*this * o).length() <= Kor3dResObj::same_angle_tol() * length() * o.length();
  }
  bool orthogonal(const Kor3dVector& o) const {
    return std::fabs(*this % o) <= Kor3dResObj::same_angle_tol() * length() * o.length();
  }
  // Angle to the other vector in [0, pi]; 0 when either is null.
  double angle(const Kor3dVector& o) const { return std::atan2((*this * o).length(), *this % o); }
  // The part of this vector along `o` (null for a null `o`).
  Kor3dVector project_onto(const Kor3dVector& o) const {
    const double q = o.sq_length();
    return q > 0.0 ? o * ((*this % o) / q) : Kor3dVector();
  }

  void apply(const Kor3dTransform& transform);
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const;

 private:
  double c_[3] = {0.0, 0.0, 0.0};
};

class KOR_BASE_API Kor3dPoint {
 public:
  constexpr Kor3dPoint() = default;
  constexpr Kor3dPoint(double x, double y, double z) : c_{x, y, z} {}
  constexpr explicit Kor3dPoint(const Kor3dVector& v) : c_{v.x(), v.y(), v.z()} {}

  constexpr double x() const { return c_[0]; }
  constexpr double y() const { return c_[1]; }
  constexpr double z() const { return c_[2]; }
  constexpr void set(double x, double y, double z) {
    c_[0] = x;
    c_[1] = y;
    c_[2] = z;
  }
  double operator[](std::size_t i) const { return kor_detail::component(c_, i); }
  constexpr const double* data() const { return c_; }
  // The position vector (from the origin).
  constexpr Kor3dVector vector() const { return {c_[0], c_[1], c_[2]}; }

  constexpr Kor3dVector operator-(const Kor3dPoint& o) const {
    return {c_[0] - o.c_[0], c_[1] - o.c_[1], c_[2] - o.c_[2]};
  }
  constexpr Kor3dPoint operator+(const Kor3dVector& v) const { return {c_[0] + v.x(), c_[1] + v.y(), c_[2] + v.z()}; }
  constexpr Kor3dPoint operator-(const Kor3dVector& v) const { return {c_[0] - v.x(), c_[1] - v.y(), c_[2] - v.z()}; }
  constexpr Kor3dPoint operator+(const Kor3dPoint& o) const {
    return {c_[0] + o.c_[0], c_[1] + o.c_[1], c_[2] + o.c_[2]};
  }
  constexpr Kor3dPoint operator*(double s) const { return {c_[0] * s, c_[1] * s, c_[2] * s}; }
  constexpr Kor3dPoint operator/(double s) const { return {c_[0] / s, c_[1] / s, c_[2] / s}; }
  friend constexpr Kor3dPoint operator*(double s, const Kor3dPoint& p) { return p * s; }
  constexpr Kor3dPoint& operator+=(const Kor3dVector& v) { return *this = *this + v; }
  constexpr Kor3dPoint& operator-=(const Kor3dVector& v) { return *this = *this - v; }
  friend constexpr bool operator==(const Kor3dPoint& a, const Kor3dPoint& b) {
    return a.c_[0] == b.c_[0] && a.c_[1] == b.c_[1] && a.c_[2] == b.c_[2];
  }

  constexpr double sq_distance(const Kor3dPoint& o) const { return (*this - o).sq_length(); }
  double distance(const Kor3dPoint& o) const { return (*this - o).length(); }
  bool geom_equal(const Kor3dPoint& o, double tolerance = Kor3dResObj::same_point_tol()) const {
    return distance(o) <= tolerance;
  }
  bool out_of_range() const { return !(vector().length() <= Kor3dResObj::model_extent()); }
  // (1 - t) a + t b.
  static constexpr Kor3dPoint interpolate(const Kor3dPoint& a, const Kor3dPoint& b, double t) {
    return a + (b - a) * t;
  }

  void apply(const Kor3dTransform& transform);
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const;

 private:
  double c_[3] = {0.0, 0.0, 0.0};
};

class KOR_BASE_API Kor3dDirection {
 public:
  // The z direction (0, 0, 1).
  constexpr Kor3dDirection() = default;
  // The unit vector along (x, y, z); a null or non-finite vector reports a
  // soft assertion and gives the null direction.
  Kor3dDirection(double x, double y, double z) { assign(x, y, z); }
  explicit Kor3dDirection(const Kor3dVector& v) { assign(v.x(), v.y(), v.z()); }
  // The axis directions.
  static constexpr Kor3dDirection x_dir() { return Kor3dDirection(Raw{}, 1.0, 0.0, 0.0); }
  static constexpr Kor3dDirection y_dir() { return Kor3dDirection(Raw{}, 0.0, 1.0, 0.0); }
  static constexpr Kor3dDirection z_dir() { return Kor3dDirection(Raw{}, 0.0, 0.0, 1.0); }

  constexpr double x() const { return c_[0]; }
  constexpr double y() const { return c_[1]; }
  constexpr double z() const { return c_[2]; }
  double operator[](std::size_t i) const { return kor_detail::component(c_, i); }
  constexpr const double* data() const { return c_; }
  constexpr Kor3dVector vector() const { return {c_[0], c_[1], c_[2]}; }
  constexpr operator Kor3dVector() const { return vector(); }  // NOLINT: a direction is a vector
  // True for the null direction made from a null vector.
  constexpr bool is_null() const { return c_[0] == 0.0 && c_[1] == 0.0 && c_[2] == 0.0; }

  constexpr Kor3dDirection operator-() const { return Kor3dDirection(Raw{}, -c_[0], -c_[1], -c_[2]); }
  constexpr void reverse() { *this = -*this; }
  // Vector (cross) product; dot product; scaling.
  constexpr Kor3dVector operator*(const Kor3dDirection& o) const { return vector() * o.vector(); }
  constexpr Kor3dVector operator*(const Kor3dVector& o) const { return vector() * o; }
  constexpr double operator%(const Kor3dDirection& o) const { return vector() % o.vector(); }
  constexpr double operator%(const Kor3dVector& o) const { return vector() % o; }
  constexpr Kor3dVector operator*(double s) const { return vector() * s; }
  friend constexpr Kor3dVector operator*(double s, const Kor3dDirection& d) { return d.vector() * s; }
  friend constexpr bool operator==(const Kor3dDirection& a, const Kor3dDirection& b) {
    return a.c_[0] == b.c_[0] && a.c_[1] == b.c_[1] && a.c_[2] == b.c_[2];
  }

  double angle(const Kor3dDirection& o) const { return vector().angle(o.vector()); }
  bool geom_equal(const Kor3dDirection& o) const { return angle(o) <= Kor3dResObj::same_angle_tol(); }
  bool parallel(const Kor3dDirection& o) const { return vector().parallel(o.vector()); }
  bool orthogonal(const Kor3dDirection& o) const { return vector().orthogonal(o.vector()); }

  // Maps the direction as a vector and normalises it again.
  void apply(const Kor3dTransform& transform);
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const;

 private:
  struct Raw {};
  constexpr Kor3dDirection(Raw, double x, double y, double z) : c_{x, y, z} {}
  // Any finite non-null vector gives a unit vector (kor_detail::scaled_unit,
  // which scales before it squares). A vector whose length is already 1 to within a few rounding errors is kept as it
  // is, which makes the normalisation idempotent: a direction written out and read back is the same direction, bit for
  // bit.
  void assign(double x, double y, double z) {
    if (std::fabs(x * x + y * y + z * z - 1.0) <= 4.0 * std::numeric_limits<double>::epsilon()) {
      c_[0] = x;
      c_[1] = y;
      c_[2] = z;
      return;
    }
    if (!kor_detail::scaled_unit(x, y, z, c_)) {
      c_[0] = c_[1] = c_[2] = 0.0;
      qrt_soft_assertion("kor3ddirection", kor_detail::kAt3dNullDirection);
    }
  }
  double c_[3] = {0.0, 0.0, 1.0};
};

inline Kor3dDirection Kor3dVector::direction() const {
  return Kor3dDirection(*this);
}

// A vector orthogonal to `v` with the same length (the null vector for a
// null vector).
inline Kor3dVector Kor3d_orthogonal_vector(const Kor3dVector& v) {
  const double ax = std::fabs(v.x()), ay = std::fabs(v.y()), az = std::fabs(v.z());
  // Cross with the axis least aligned with v.
  Kor3dVector w = (ax <= ay && ax <= az) ? v * Kor3dVector(1, 0, 0)
                  : (ay <= az)           ? v * Kor3dVector(0, 1, 0)
                                         : v * Kor3dVector(0, 0, 1);
  const double len = w.length();
  return len > 0.0 ? w * (v.length() / len) : Kor3dVector();
}

// A frame: an origin and three axis vectors (not necessarily orthonormal).
class KOR_BASE_API Kor3dCoordSys {
 public:
  // The global frame: origin (0, 0, 0), axes (1, 0, 0), (0, 1, 0), (0, 0, 1).
  constexpr Kor3dCoordSys() = default;
  constexpr Kor3dCoordSys(const Kor3dPoint& origin, const Kor3dVector& x, const Kor3dVector& y, const Kor3dVector& z)
      : origin_(origin), axes_{x, y, z} {}

  constexpr const Kor3dPoint& origin() const { return origin_; }
  constexpr const Kor3dPoint& basepoint() const { return origin_; }
  // Axis 0 (x), 1 (y) or 2 (z); any other index reports a soft assertion and
  // answers the null vector.
  Kor3dVector axis(int index) const {
    if (index < 0 || index > 2) {
      qrt_soft_assertion("kor3dcoordsys", kor_detail::kAt3dCoordSysAxisIndex);
      return Kor3dVector();
    }
    return axes_[index];
  }
  constexpr const Kor3dVector& x_axis() const { return axes_[0]; }
  constexpr const Kor3dVector& y_axis() const { return axes_[1]; }
  constexpr const Kor3dVector& z_axis() const { return axes_[2]; }
  constexpr void set_origin(const Kor3dPoint& origin) { origin_ = origin; }
  void set_axis(int index, const Kor3dVector& axis) {
    if (index < 0 || index > 2) {
      qrt_soft_assertion("kor3dcoordsys", kor_detail::kAt3dCoordSysAxisIndex);
      return;
    }
    axes_[index] = axis;
  }

  // Unit axes, pairwise orthogonal (within same_angle_tol), right-handed.
  bool is_orthonormal() const;
  // Determinant of the axes (x * y) % z.
  constexpr double determinant() const { return (axes_[0] * axes_[1]) % axes_[2]; }

  // Coordinates of a global point in this frame, and back.
  Kor3dPoint to_local(const Kor3dPoint& global) const;
  Kor3dPoint to_global(const Kor3dPoint& local) const {
    return origin_ + axes_[0] * local.x() + axes_[1] * local.y() + axes_[2] * local.z();
  }

  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const;

 private:
  Kor3dPoint origin_;
  Kor3dVector axes_[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
};

// Affine map p -> M p + t (M a 3 x 3 matrix). Rigid motions, scalings and
// general affine maps alike; composition, inverse and application to points
// (with translation) and vectors (without).
class KOR_BASE_API Kor3dTransform {
 public:
  // The identity.
  constexpr Kor3dTransform() = default;
  // The map whose matrix has the given columns (images of the x, y and z
  // unit vectors) and the given translation.
  constexpr Kor3dTransform(const Kor3dVector& col0, const Kor3dVector& col1, const Kor3dVector& col2,
                           const Kor3dVector& translation)
      : m_{{col0.x(), col1.x(), col2.x()}, {col0.y(), col1.y(), col2.y()}, {col0.z(), col1.z(), col2.z()}},
        t_{translation.x(), translation.y(), translation.z()} {}
  // The map into the frame's coordinates (direction 0: global -> local) or
  // out of them (direction 1, or any non-zero value: local -> global).
  Kor3dTransform(const Kor3dCoordSys& frame, int direction);

  static constexpr Kor3dTransform translation(const Kor3dVector& v) {
    return Kor3dTransform({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, v);
  }
  // Rotation by `angle` (radians, right-handed) about the axis through
  // `center` along `axis` (the identity for a null axis).
  static Kor3dTransform rotation(const Kor3dPoint& center, const Kor3dVector& axis, double angle);
  // Uniform scaling about `center`.
  static constexpr Kor3dTransform scaling(const Kor3dPoint& center, double factor) {
    return Kor3dTransform({factor, 0, 0}, {0, factor, 0}, {0, 0, factor}, center.vector() * (1.0 - factor));
  }

  constexpr double matrix(int row, int col) const { return m_[row][col]; }
  constexpr void set_matrix(int row, int col, double value) { m_[row][col] = value; }
  constexpr Kor3dVector translation_vector() const { return {t_[0], t_[1], t_[2]}; }
  constexpr void set_translation(const Kor3dVector& t) {
    t_[0] = t.x();
    t_[1] = t.y();
    t_[2] = t.z();
  }
  constexpr Kor3dVector column(int col) const { return {m_[0][col], m_[1][col], m_[2][col]}; }

  constexpr Kor3dVector apply(const Kor3dVector& v) const {
    return {m_[0][0] * v.x() + m_[0][1] * v.y() + m_[0][2] * v.z(),
            m_[1][0] * v.x() + m_[1][1] * v.y() + m_[1][2] * v.z(),
            m_[2][0] * v.x() + m_[2][1] * v.y() + m_[2][2] * v.z()};
  }
  constexpr Kor3dPoint apply(const Kor3dPoint& p) const {
    const Kor3dVector v = apply(p.vector());
    return {v.x() + t_[0], v.y() + t_[1], v.z() + t_[2]};
  }
  Kor3dDirection apply(const Kor3dDirection& d) const { return Kor3dDirection(apply(d.vector())); }

  // a * b maps like applying b first, then a.
  friend constexpr Kor3dTransform operator*(const Kor3dTransform& a, const Kor3dTransform& b) {
    Kor3dTransform r;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j)
        r.m_[i][j] = a.m_[i][0] * b.m_[0][j] + a.m_[i][1] * b.m_[1][j] + a.m_[i][2] * b.m_[2][j];
      r.t_[i] = a.m_[i][0] * b.t_[0] + a.m_[i][1] * b.t_[1] + a.m_[i][2] * b.t_[2] + a.t_[i];
    }
    return r;
  }

  constexpr double determinant() const {
    return m_[0][0] * (m_[1][1] * m_[2][2] - m_[1][2] * m_[2][1]) -
           m_[0][1] * (m_[1][0] * m_[2][2] - m_[1][2] * m_[2][0]) +
           m_[0][2] * (m_[1][0] * m_[2][1] - m_[1][1] * m_[2][0]);
  }
  // Orthonormal matrix with determinant +1 (within `tolerance` per entry of
  // M^T M - I and of det - 1).
  bool is_rigid(double tolerance = 1e-12) const;
  bool is_identity(double tolerance = 0.0) const;
  // The inverse map into `inverse`; false for a singular matrix (|det| below
  // 1e-300 or not finite), leaving `inverse` unchanged.
  bool invert(Kor3dTransform& inverse) const;
  // The inverse map; a singular transform reports a soft assertion and
  // answers the identity.
  Kor3dTransform inverse() const;

  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const;

 private:
  double m_[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  double t_[3] = {0.0, 0.0, 0.0};
};

inline void Kor3dVector::apply(const Kor3dTransform& transform) {
  *this = transform.apply(*this);
}
inline void Kor3dPoint::apply(const Kor3dTransform& transform) {
  *this = transform.apply(*this);
}
inline void Kor3dDirection::apply(const Kor3dTransform& transform) {
  *this = transform.apply(*this);
}

// A line p + t v. The parameter t is 0 at the point and 1 at the point plus
// the vector (a line through two points runs from the first to the second).
class KOR_BASE_API Kor3dLine {
 public:
  // Through the origin along (0, 0, 1).
  constexpr Kor3dLine() = default;
  constexpr Kor3dLine(const Kor3dPoint& point, const Kor3dVector& vector) : point_(point), vector_(vector) {}
  constexpr Kor3dLine(const Kor3dPoint& point, const Kor3dDirection& direction)
      : point_(point), vector_(direction.vector()) {}
  constexpr Kor3dLine(const Kor3dPoint& from, const Kor3dPoint& to) : point_(from), vector_(to - from) {}

  constexpr const Kor3dPoint& point() const { return point_; }
  constexpr const Kor3dPoint& origin() const { return point_; }
  constexpr const Kor3dVector& vector() const { return vector_; }
  Kor3dDirection direction() const { return Kor3dDirection(vector_); }
  constexpr void set_point(const Kor3dPoint& p) { point_ = p; }
  constexpr void set_vector(const Kor3dVector& v) { vector_ = v; }
  // True when the vector is null (within same_point_tol).
  bool is_degenerate() const { return vector_.geom_zero(); }

  constexpr Kor3dPoint evaluate(double t) const { return point_ + vector_ * t; }
  // Parameter of the foot point of `p` (soft assertion and 0 for a line
  // with an exactly null vector).
  double find_parameter(const Kor3dPoint& p) const {
    const double q = vector_.sq_length();
    if (!(q > 0.0)) {
      qrt_soft_assertion("kor3dline", kor_detail::kAt3dLineNullVector);
      return 0.0;
    }
    return ((p - point_) % vector_) / q;
  }
  // The foot point of `p` on the line.
  Kor3dPoint image(const Kor3dPoint& p) const { return evaluate(find_parameter(p)); }
  double distance(const Kor3dPoint& p) const {
    const double q = vector_.sq_length();
    if (!(q > 0.0)) return p.distance(point_);
    return ((p - point_) * vector_).length() / std::sqrt(q);
  }
  // Closest points of the two lines: `s` on this line, `t` on `other`, and
  // (when asked) the middle of the two closest points. Parallel and
  // coincident lines give s = 0 and the foot parameter t of this line's
  // point on `other`; a degenerate line gives s = t = 0.
  Kor3d::IntersectionType intersect(const Kor3dLine& other, double& s, double& t, Kor3dPoint* point = nullptr) const;

  void apply(const Kor3dTransform& transform) {
    point_ = transform.apply(point_);
    vector_ = transform.apply(vector_);
  }
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const;

 private:
  Kor3dPoint point_;
  Kor3dVector vector_{0.0, 0.0, 1.0};
};

// A plane: an origin, a unit normal and an in-plane x axis; the y axis is
// normal * x. Plane parameters (u, v) run along x and y from the origin.
class KOR_BASE_API Kor3dPlane {
 public:
  // The xy plane: origin (0, 0, 0), normal (0, 0, 1), x axis (1, 0, 0).
  constexpr Kor3dPlane() = default;
  // Through `origin` with the given normal; the x axis is chosen orthogonal
  // to the normal.
  Kor3dPlane(const Kor3dPoint& origin, const Kor3dDirection& normal);
  // As above, with the x axis along the part of `x_reference` in the plane
  // (chosen as above when that part is null).
  Kor3dPlane(const Kor3dPoint& origin, const Kor3dDirection& normal, const Kor3dVector& x_reference);
  // Through three points: origin p0, x axis towards p1, normal
  // (p1 - p0) * (p2 - p0). Collinear points report a soft assertion.
  Kor3dPlane(const Kor3dPoint& p0, const Kor3dPoint& p1, const Kor3dPoint& p2);

  constexpr const Kor3dDirection& normal() const { return normal_; }
  constexpr const Kor3dPoint& origin() const { return origin_; }
  constexpr const Kor3dDirection& x_axis() const { return x_axis_; }
  Kor3dDirection y_axis() const { return Kor3dDirection(normal_ * x_axis_); }

  constexpr double signed_distance(const Kor3dPoint& p) const { return (p - origin_) % normal_.vector(); }
  double distance(const Kor3dPoint& p) const { return std::fabs(signed_distance(p)); }
  bool contains(const Kor3dPoint& p, double tolerance = Kor3dResObj::same_point_tol()) const {
    return distance(p) <= tolerance;
  }
  // The foot point of `p` in the plane.
  constexpr Kor3dPoint project(const Kor3dPoint& p) const { return p - normal_.vector() * signed_distance(p); }
  // Plane parameters of the foot point of `p`.
  KorUVPar find_parameter(const Kor3dPoint& p) const {
    const Kor3dVector d = p - origin_;
    return {d % x_axis_.vector(), d % (normal_ * x_axis_)};
  }
  Kor3dPoint evaluate(double u, double v) const { return origin_ + x_axis_.vector() * u + (normal_ * x_axis_) * v; }
  Kor3dPoint evaluate(const KorUVPar& uv) const { return evaluate(uv.u(), uv.v()); }
  // Where the line meets the plane: its parameter `t` and (when asked) the
  // point; false when the line is parallel to the plane (or degenerate).
  bool intersect(const Kor3dLine& line, double& t, Kor3dPoint* point = nullptr) const;

  void apply(const Kor3dTransform& transform);
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const;

 private:
  Kor3dPoint origin_;
  Kor3dDirection normal_;
  Kor3dDirection x_axis_ = Kor3dDirection::x_dir();
};

// Axis-aligned box. The default box is empty; adding points widens it.
class Kor3dBBox {
 public:
  constexpr Kor3dBBox() = default;
  constexpr Kor3dBBox(const Kor3dPoint& a, const Kor3dPoint& b)
      : min_(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z())),
        max_(std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z())) {}

  constexpr bool is_empty() const { return !(min_.x() <= max_.x() && min_.y() <= max_.y() && min_.z() <= max_.z()); }
  constexpr const Kor3dPoint& min() const { return min_; }
  constexpr const Kor3dPoint& max() const { return max_; }
  constexpr Kor3dPoint center() const { return (min_ + max_) * 0.5; }
  // max - min; the null vector for an empty box.
  constexpr Kor3dVector diagonal() const { return is_empty() ? Kor3dVector() : max_ - min_; }

  constexpr void add(const Kor3dPoint& p) {
    min_ = Kor3dPoint(std::min(min_.x(), p.x()), std::min(min_.y(), p.y()), std::min(min_.z(), p.z()));
    max_ = Kor3dPoint(std::max(max_.x(), p.x()), std::max(max_.y(), p.y()), std::max(max_.z(), p.z()));
  }
  constexpr void add(const Kor3dBBox& b) {
    if (b.is_empty()) return;
    add(b.min_);
    add(b.max_);
  }
  // Widens the box by `d` on every side (a non-empty box only).
  constexpr void enlarge(double d) {
    if (is_empty()) return;
    min_ = min_ - Kor3dVector(d, d, d);
    max_ = max_ + Kor3dVector(d, d, d);
  }
  constexpr bool contains(const Kor3dPoint& p, double tolerance = 0.0) const {
    return !is_empty() && p.x() >= min_.x() - tolerance && p.x() <= max_.x() + tolerance &&
           p.y() >= min_.y() - tolerance && p.y() <= max_.y() + tolerance && p.z() >= min_.z() - tolerance &&
           p.z() <= max_.z() + tolerance;
  }
  constexpr bool intersects(const Kor3dBBox& b, double tolerance = 0.0) const {
    return !is_empty() && !b.is_empty() && min_.x() <= b.max_.x() + tolerance && b.min_.x() <= max_.x() + tolerance &&
           min_.y() <= b.max_.y() + tolerance && b.min_.y() <= max_.y() + tolerance &&
           min_.z() <= b.max_.z() + tolerance && b.min_.z() <= max_.z() + tolerance;
  }

 private:
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  Kor3dPoint min_{kInf, kInf, kInf};
  Kor3dPoint max_{-kInf, -kInf, -kInf};
};

static_assert(std::is_trivially_copyable_v<Kor3dPoint> && std::is_trivially_copyable_v<Kor3dVector> &&
              std::is_trivially_copyable_v<Kor3dDirection> && std::is_trivially_copyable_v<Kor3dLine> &&
              std::is_trivially_copyable_v<Kor3dPlane> && std::is_trivially_copyable_v<Kor3dCoordSys> &&
              std::is_trivially_copyable_v<Kor3dTransform> && std::is_trivially_copyable_v<Kor3dBBox>);
