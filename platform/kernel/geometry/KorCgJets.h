// KorCgCurveJet and KorCgSurfaceJet: position and derivatives of a curve or a
// surface at one parameter, with the differential-geometric quantities built
// on them (unit tangent, curvature vector, torsion; unit normal).
#pragma once

#include "Kor3d.h"
#include "KorGeometryExport.h"

class KOR_GEOMETRY_API KorCgCurveJet {
 public:
  KorCgCurveJet() = default;
  KorCgCurveJet(const Kor3dPoint& position, const Kor3dVector& d1, const Kor3dVector& d2, const Kor3dVector& d3,
                int jet_degree = 3)
      : position_(position), d_{d1, d2, d3}, degree_(jet_degree) {}

  const Kor3dPoint& position() const { return position_; }
  // Derivative of order 1..3 (order 0 gives the position as a vector).
  Kor3dVector derivative(int order) const;
  const Kor3dVector& d1() const { return d_[0]; }
  const Kor3dVector& d2() const { return d_[1]; }
  const Kor3dVector& d3() const { return d_[2]; }
  void set_position(const Kor3dPoint& p) { position_ = p; }
  void set_derivative(int order, const Kor3dVector& d);

  // How many derivatives the jet carries (0 position only .. 3 up to torsion).
  int jet_degree() const { return degree_; }
  void set_jet_degree(int degree) { degree_ = degree < 0 ? 0 : (degree > 3 ? 3 : degree); }

  // Unit tangent; false (and the tangent untouched) for a zero first derivative.
  bool unit_tangent(Kor3dVector& tangent) const;
  // Curvature vector (d1 x d2) x d1 / |d1|^4: points to the centre of curvature
  // with length 1 / radius; zero for a zero first derivative.
  Kor3dVector curvature_vector() const;
  double curvature() const;
  // Torsion (d1 x d2) . d3 / |d1 x d2|^2; 0 where the curvature vanishes.
  double torsion() const;

 private:
  Kor3dPoint position_;
  Kor3dVector d_[3];
  int degree_ = 3;
};

class KOR_GEOMETRY_API KorCgSurfaceJet {
 public:
  // Partial derivatives by (i, j) = orders in u and v, total order <= 3, in the
  // slot order S, Su, Sv, Suu, Suv, Svv, Suuu, Suuv, Suvv, Svvv.
  static int slot(int i, int j) {
    const int n = i + j;
    return n * (n + 1) / 2 + j;
  }

  KorCgSurfaceJet() = default;
  const Kor3dPoint& position() const { return position_; }
  void set_position(const Kor3dPoint& p) { position_ = p; }
  // The partial d^(i+j) S / du^i dv^j (1 <= i + j <= 3).
  const Kor3dVector& partial(int i, int j) const { return d_[slot(i, j) - 1]; }
  void set_partial(int i, int j, const Kor3dVector& v) { d_[slot(i, j) - 1] = v; }
  const Kor3dVector& du() const { return d_[0]; }
  const Kor3dVector& dv() const { return d_[1]; }
  const Kor3dVector& duu() const { return d_[2]; }
  const Kor3dVector& duv() const { return d_[3]; }
  const Kor3dVector& dvv() const { return d_[4]; }
  const Kor3dVector& duuu() const { return d_[5]; }
  const Kor3dVector& duuv() const { return d_[6]; }
  const Kor3dVector& duvv() const { return d_[7]; }
  const Kor3dVector& dvvv() const { return d_[8]; }
  int order() const { return order_; }
  void set_order(int order) { order_ = order; }
  // Unit normal Su x Sv; false (normal untouched) where it vanishes.
  bool unit_normal(Kor3dVector& normal) const;

 private:
  Kor3dPoint position_;
  Kor3dVector d_[9];
  int order_ = 0;
};
