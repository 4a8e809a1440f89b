// KorUVPar (a point (u, v) of a surface's parameter plane) and KorUVVec (a
// difference of two such points). Plain, trivially copyable values.
#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>

#include "Kor3dResObj.h"

class KorUVVec {
 public:
  constexpr KorUVVec() = default;
  constexpr KorUVVec(double du, double dv) : du_(du), dv_(dv) {}

  constexpr double du() const { return du_; }
  constexpr double dv() const { return dv_; }
  constexpr double u() const { return du_; }
  constexpr double v() const { return dv_; }
  constexpr void set(double du, double dv) {
    du_ = du;
    dv_ = dv;
  }
  // Components by index 0 (u) and 1 (v); any other index answers v.
  constexpr double operator[](std::size_t i) const { return i == 0 ? du_ : dv_; }

  double length() const { return std::hypot(du_, dv_); }
  constexpr double sq_length() const { return du_ * du_ + dv_ * dv_; }
  // Dot product.
  constexpr double operator%(const KorUVVec& o) const { return du_ * o.du_ + dv_ * o.dv_; }
  // The z component of the cross product (du1 dv2 - dv1 du2).
  constexpr double cross(const KorUVVec& o) const { return du_ * o.dv_ - dv_ * o.du_; }
  // True when shorter than the parameter tolerance.
  bool geom_zero() const { return length() <= Kor3dResObj::same_par_tol(); }

  constexpr KorUVVec operator+(const KorUVVec& o) const { return {du_ + o.du_, dv_ + o.dv_}; }
  constexpr KorUVVec operator-(const KorUVVec& o) const { return {du_ - o.du_, dv_ - o.dv_}; }
  constexpr KorUVVec operator-() const { return {-du_, -dv_}; }
  constexpr KorUVVec operator*(double s) const { return {du_ * s, dv_ * s}; }
  constexpr KorUVVec operator/(double s) const { return {du_ / s, dv_ / s}; }
  friend constexpr KorUVVec operator*(double s, const KorUVVec& v) { return v * s; }
  friend constexpr bool operator==(const KorUVVec& a, const KorUVVec& b) { return a.du_ == b.du_ && a.dv_ == b.dv_; }

 private:
  double du_ = 0.0;
  double dv_ = 0.0;
};

class KorUVPar {
 public:
  constexpr KorUVPar() = default;
  constexpr KorUVPar(double u, double v) : u_(u), v_(v) {}

  constexpr double u() const { return u_; }
  constexpr double v() const { return v_; }
  constexpr void set_u(double u) { u_ = u; }
  constexpr void set_v(double v) { v_ = v; }
  constexpr void set(double u, double v) {
    u_ = u;
    v_ = v;
  }
  // Coordinates by index 0 (u) and 1 (v); any other index answers v.
  constexpr double operator[](std::size_t i) const { return i == 0 ? u_ : v_; }

  double distance(const KorUVPar& o) const { return std::hypot(u_ - o.u_, v_ - o.v_); }
  // Equal within the parameter tolerance.
  bool geom_equal(const KorUVPar& o) const { return distance(o) <= Kor3dResObj::same_par_tol(); }

  constexpr KorUVVec operator-(const KorUVPar& o) const { return {u_ - o.u_, v_ - o.v_}; }
  constexpr KorUVPar operator+(const KorUVVec& d) const { return {u_ + d.du(), v_ + d.dv()}; }
  constexpr KorUVPar operator-(const KorUVVec& d) const { return {u_ - d.du(), v_ - d.dv()}; }
  constexpr KorUVPar& operator+=(const KorUVVec& d) {
    u_ += d.du();
    v_ += d.dv();
    return *this;
  }
  // Component-wise blend: (1 - t) a + t b.
  static constexpr KorUVPar interpolate(const KorUVPar& a, const KorUVPar& b, double t) {
    return {a.u_ + t * (b.u_ - a.u_), a.v_ + t * (b.v_ - a.v_)};
  }
  friend constexpr bool operator==(const KorUVPar& a, const KorUVPar& b) { return a.u_ == b.u_ && a.v_ == b.v_; }

 private:
  double u_ = 0.0;
  double v_ = 0.0;
};

static_assert(std::is_trivially_copyable_v<KorUVPar> && std::is_trivially_copyable_v<KorUVVec>);
