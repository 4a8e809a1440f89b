// The host's 3D mathematics values: DRXMathVector, DRXMathPoint,
// DRXMathDirection (unit vector) and DRXMathPlane, with the list types the
// product passes them in (DRXListValDRXMathPoint, DRXListValDRXMathVector,
// DRXListValDRXMathDirection, DRXListValDRXMathPlane, DRXListPtrDRXMathVector).
//
// Header only; plain values, no virtual functions.
//
// Choices callers rely on:
// - Coordinates are doubles in model units (millimetres).
// - Operators: point - point is a vector, point +/- vector a point,
//   vector * vector the dot product and vector ^ vector the cross product (left
//   operand first).
// - Normalize() of a null or non-finite vector leaves the vector unchanged and
//   answers -1 (0 on success).
// - A DRXMathDirection is always of unit length. Made from a null or non-finite
//   vector it becomes the x axis (1, 0, 0) and IsValid() on the source answers
//   false; the default direction is the x axis too.
// - The default plane is the xy plane through the origin (first direction x,
//   second direction y, normal z).
// - Equality (==) is exact, as the collections' Locate needs; the tolerant
//   tests take an explicit tolerance.
#pragma once

#include <cmath>

#include "DRXCollections.h"

// Three coordinates with the host's accessors, shared by points and vectors.
class DRXMathCoords {
 public:
  constexpr DRXMathCoords() = default;
  constexpr DRXMathCoords(double x, double y, double z) : c_{x, y, z} {}
  explicit constexpr DRXMathCoords(const double coords[3]) : c_{coords[0], coords[1], coords[2]} {}

  constexpr double GetX() const { return c_[0]; }
  constexpr double GetY() const { return c_[1]; }
  constexpr double GetZ() const { return c_[2]; }
  constexpr void SetX(double x) { c_[0] = x; }
  constexpr void SetY(double y) { c_[1] = y; }
  constexpr void SetZ(double z) { c_[2] = z; }
  constexpr void GetCoord(double& x, double& y, double& z) const {
    x = c_[0];
    y = c_[1];
    z = c_[2];
  }
  constexpr void GetCoord(double coords[3]) const {
    coords[0] = c_[0];
    coords[1] = c_[1];
    coords[2] = c_[2];
  }
  constexpr void SetCoord(double x, double y, double z) {
    c_[0] = x;
    c_[1] = y;
    c_[2] = z;
  }
  constexpr void SetCoord(const double coords[3]) { SetCoord(coords[0], coords[1], coords[2]); }
  bool IsFinite() const { return std::isfinite(c_[0]) && std::isfinite(c_[1]) && std::isfinite(c_[2]); }

 protected:
  double c_[3] = {0.0, 0.0, 0.0};
};

class DRXMathVector : public DRXMathCoords {
 public:
  using DRXMathCoords::DRXMathCoords;

  constexpr double SquareNorm() const { return c_[0] * c_[0] + c_[1] * c_[1] + c_[2] * c_[2]; }
  double Norm() const { return std::sqrt(SquareNorm()); }
  // Scales to length 1: 0, or -1 for a null or non-finite vector (unchanged).
  int Normalize() {
    const double n = Norm();
    if (!(n > 0.0) || !std::isfinite(n)) return -1;
    c_[0] /= n;
    c_[1] /= n;
    c_[2] /= n;
    return 0;
  }
  // Length at most `tolerance`.
  bool IsNull(double tolerance = 0.0) const { return Norm() <= tolerance; }

  constexpr double Dot(const DRXMathVector& o) const { return c_[0] * o.c_[0] + c_[1] * o.c_[1] + c_[2] * o.c_[2]; }
  constexpr DRXMathVector Cross(const DRXMathVector& o) const {
    return {c_[1] * o.c_[2] - c_[2] * o.c_[1], c_[2] * o.c_[0] - c_[0] * o.c_[2], c_[0] * o.c_[1] - c_[1] * o.c_[0]};
  }
  // Angle to `o` in [0, pi]; 0 when either is null.
  double GetAngleTo(const DRXMathVector& o) const { return std::atan2(Cross(o).Norm(), Dot(o)); }

  constexpr DRXMathVector operator+(const DRXMathVector& o) const {
    return {c_[0] + o.c_[0], c_[1] + o.c_[1], c_[2] + o.c_[2]};
  }
  constexpr DRXMathVector operator-(const DRXMathVector& o) const {
    return {c_[0] - o.c_[0], c_[1] - o.c_[1], c_[2] - o.c_[2]};
  }
  constexpr DRXMathVector operator-() const { return {-c_[0], -c_[1], -c_[2]}; }
  constexpr DRXMathVector operator*(double s) const { return {c_[0] * s, c_[1] * s, c_[2] * s}; }
  constexpr DRXMathVector operator/(double s) const { return {c_[0] / s, c_[1] / s, c_[2] / s}; }
  friend constexpr DRXMathVector operator*(double s, const DRXMathVector& v) { return v * s; }
  // Dot product.
  constexpr double operator*(const DRXMathVector& o) const { return Dot(o); }
  // Cross product.
  constexpr DRXMathVector operator^(const DRXMathVector& o) const { return Cross(o); }
  constexpr DRXMathVector& operator+=(const DRXMathVector& o) { return *this = *this + o; }
  constexpr DRXMathVector& operator-=(const DRXMathVector& o) { return *this = *this - o; }
  constexpr DRXMathVector& operator*=(double s) { return *this = *this * s; }
  constexpr DRXMathVector& operator/=(double s) { return *this = *this / s; }
  friend constexpr bool operator==(const DRXMathVector& a, const DRXMathVector& b) {
    return a.c_[0] == b.c_[0] && a.c_[1] == b.c_[1] && a.c_[2] == b.c_[2];
  }
};

class DRXMathPoint : public DRXMathCoords {
 public:
  using DRXMathCoords::DRXMathCoords;

  constexpr double SquareDistanceTo(const DRXMathPoint& o) const { return (*this - o).SquareNorm(); }
  double DistanceTo(const DRXMathPoint& o) const { return std::sqrt(SquareDistanceTo(o)); }
  // Distance at most `tolerance`.
  bool IsEqualTo(const DRXMathPoint& o, double tolerance) const { return DistanceTo(o) <= tolerance; }

  constexpr DRXMathVector operator-(const DRXMathPoint& o) const {
    return {c_[0] - o.c_[0], c_[1] - o.c_[1], c_[2] - o.c_[2]};
  }
  constexpr DRXMathPoint operator+(const DRXMathVector& v) const {
    return {c_[0] + v.GetX(), c_[1] + v.GetY(), c_[2] + v.GetZ()};
  }
  constexpr DRXMathPoint operator-(const DRXMathVector& v) const {
    return {c_[0] - v.GetX(), c_[1] - v.GetY(), c_[2] - v.GetZ()};
  }
  constexpr DRXMathPoint& operator+=(const DRXMathVector& v) { return *this = *this + v; }
  constexpr DRXMathPoint& operator-=(const DRXMathVector& v) { return *this = *this - v; }
  friend constexpr bool operator==(const DRXMathPoint& a, const DRXMathPoint& b) {
    return a.c_[0] == b.c_[0] && a.c_[1] == b.c_[1] && a.c_[2] == b.c_[2];
  }
};

class DRXMathDirection {
 public:
  // The x axis.
  constexpr DRXMathDirection() = default;
  // The unit vector along (x, y, z); the x axis for a null or non-finite vector.
  DRXMathDirection(double x, double y, double z) { Assign(x, y, z); }
  explicit DRXMathDirection(const DRXMathVector& v) { Assign(v.GetX(), v.GetY(), v.GetZ()); }
  static constexpr DRXMathDirection XAxis() { return DRXMathDirection(Raw{}, DRXMathVector(1.0, 0.0, 0.0)); }
  static constexpr DRXMathDirection YAxis() { return DRXMathDirection(Raw{}, DRXMathVector(0.0, 1.0, 0.0)); }
  static constexpr DRXMathDirection ZAxis() { return DRXMathDirection(Raw{}, DRXMathVector(0.0, 0.0, 1.0)); }

  constexpr double GetX() const { return v_.GetX(); }
  constexpr double GetY() const { return v_.GetY(); }
  constexpr double GetZ() const { return v_.GetZ(); }
  constexpr void GetCoord(double& x, double& y, double& z) const { v_.GetCoord(x, y, z); }
  constexpr void GetCoord(double coords[3]) const { v_.GetCoord(coords); }
  // Normalises; the x axis for a null or non-finite vector.
  void SetCoord(double x, double y, double z) { Assign(x, y, z); }

  // True when (x, y, z) can be made a direction (finite and not null).
  static bool IsValid(double x, double y, double z) {
    const double n = std::sqrt(x * x + y * y + z * z);
    return n > 0.0 && std::isfinite(n);
  }

  constexpr const DRXMathVector& GetVector() const { return v_; }
  constexpr operator DRXMathVector() const { return v_; }  // NOLINT: a direction is a vector
  constexpr DRXMathDirection operator-() const { return DRXMathDirection(Raw{}, -v_); }
  constexpr double operator*(const DRXMathVector& o) const { return v_.Dot(o); }
  constexpr DRXMathVector operator^(const DRXMathVector& o) const { return v_.Cross(o); }
  constexpr DRXMathVector operator*(double s) const { return v_ * s; }
  friend constexpr DRXMathVector operator*(double s, const DRXMathDirection& d) { return d.v_ * s; }
  friend constexpr bool operator==(const DRXMathDirection& a, const DRXMathDirection& b) { return a.v_ == b.v_; }

 private:
  struct Raw {};
  constexpr DRXMathDirection(Raw, const DRXMathVector& v) : v_(v) {}
  void Assign(double x, double y, double z) {
    DRXMathVector v(x, y, z);
    if (!v.IsFinite() || v.Normalize() != 0) v = DRXMathVector(1.0, 0.0, 0.0);
    v_ = v;
  }

  DRXMathVector v_{1.0, 0.0, 0.0};
};

// A plane: an origin and two directions spanning it. The normal is the unit
// cross product of the two directions (first ^ second).
class DRXMathPlane {
 public:
  // The xy plane through the origin.
  constexpr DRXMathPlane() = default;
  // Through `origin`, spanned by two vectors; the second is made orthogonal to
  // the first within the plane. Vectors that do not span a plane (null or
  // parallel) give the plane through `origin` orthogonal to the first vector
  // when it is not null, else the xy plane through `origin`.
  DRXMathPlane(const DRXMathPoint& origin, const DRXMathVector& first, const DRXMathVector& second) {
    Set(origin, first, second);
  }
  // Through `origin` with the given normal (the xy plane's normal for a null one).
  static DRXMathPlane FromNormal(const DRXMathPoint& origin, const DRXMathVector& normal) {
    DRXMathVector n = normal;
    if (!n.IsFinite() || n.Normalize() != 0)
      return DRXMathPlane(origin, DRXMathVector(1, 0, 0), DRXMathVector(0, 1, 0));
    // Any vector orthogonal to n, crossed with the least aligned axis.
    const double ax = std::fabs(n.GetX()), ay = std::fabs(n.GetY()), az = std::fabs(n.GetZ());
    const DRXMathVector axis = (ax <= ay && ax <= az) ? DRXMathVector(1, 0, 0)
                               : (ay <= az)           ? DRXMathVector(0, 1, 0)
                                                      : DRXMathVector(0, 0, 1);
    const DRXMathVector first = axis ^ n;
    return DRXMathPlane(origin, first, n ^ first);
  }

  constexpr const DRXMathPoint& GetOrigin() const { return origin_; }
  constexpr const DRXMathDirection& GetFirstDirection() const { return first_; }
  constexpr const DRXMathDirection& GetSecondDirection() const { return second_; }
  DRXMathDirection GetNormal() const { return DRXMathDirection(first_.GetVector() ^ second_.GetVector()); }
  void SetOrigin(const DRXMathPoint& origin) { origin_ = origin; }

  // Signed distance of a point along the normal.
  double SignedDistanceTo(const DRXMathPoint& p) const { return GetNormal() * (p - origin_); }
  double DistanceTo(const DRXMathPoint& p) const { return std::fabs(SignedDistanceTo(p)); }
  // Orthogonal projection of a point onto the plane.
  DRXMathPoint Project(const DRXMathPoint& p) const {
    const DRXMathDirection n = GetNormal();
    return p - n * (n * (p - origin_));
  }
  // The point origin + a * first + b * second.
  DRXMathPoint EvalPoint(double a, double b) const { return origin_ + first_ * a + second_ * b; }

  friend bool operator==(const DRXMathPlane& a, const DRXMathPlane& b) {
    return a.origin_ == b.origin_ && a.first_ == b.first_ && a.second_ == b.second_;
  }

 private:
  void Set(const DRXMathPoint& origin, const DRXMathVector& first, const DRXMathVector& second) {
    origin_ = origin;
    DRXMathVector u = first;
    if (!u.IsFinite() || u.Normalize() != 0) {
      first_ = DRXMathDirection::XAxis();
      second_ = DRXMathDirection::YAxis();
      return;
    }
    DRXMathVector v = second - u * (u * second);
    if (!v.IsFinite() || v.Normalize() != 0) {
      *this = FromNormal(origin, u);
      return;
    }
    first_ = DRXMathDirection(u);
    second_ = DRXMathDirection(v);
  }

  DRXMathPoint origin_;
  DRXMathDirection first_ = DRXMathDirection::XAxis();
  DRXMathDirection second_ = DRXMathDirection::YAxis();
};

using DRXListValDRXMathPoint = DRXListVal<DRXMathPoint>;
using DRXListValDRXMathVector = DRXListVal<DRXMathVector>;
using DRXListValDRXMathDirection = DRXListVal<DRXMathDirection>;
using DRXListValDRXMathPlane = DRXListVal<DRXMathPlane>;
using DRXListPtrDRXMathVector = DRXListPtr<DRXMathVector>;
