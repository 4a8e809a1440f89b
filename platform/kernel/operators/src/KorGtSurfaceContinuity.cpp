// Surface-jet deviation measures: distance, normal angle, and the relative
// differences of the normal curvature across the edge and of its derivative.
#include "KorGtSurfaceContinuity.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "KorCgJets.h"

namespace {

constexpr double kSrfDevInfinity = std::numeric_limits<double>::infinity();
constexpr double kSrfDevVanishing = 1e-9;

bool srf_vec_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool srf_jet_finite(const KorCgSurfaceJet& jet, int order) {
  const Kor3dPoint& p = jet.position();
  if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z())) return false;
  for (int n = 1; n <= order; ++n)
    for (int j = 0; j <= n; ++j)
      if (!srf_vec_finite(jet.partial(n - j, j))) return false;
  return true;
}

// Cross direction of a jet across T: the parameter direction (a, b) whose
// image a Su + b Sv is the unit vector normal x T, and the unit normal.
struct SrfCross {
  bool ok = false;
  double a = 0.0, b = 0.0;
  Kor3dVector normal;
};

SrfCross srf_cross(const KorCgSurfaceJet& jet, const Kor3dVector& t, const Kor3dVector* side) {
  SrfCross c;
  Kor3dVector n = jet.du().cross(jet.dv());
  const double len = n.length();
  if (!(len > 0.0)) return c;
  n = n * (1.0 / len);
  if (side && n.dot(*side) < 0.0) n = n * -1.0;
  Kor3dVector d = n.cross(t);
  const double dl = d.length();
  if (!(dl > 0.0)) return c;
  d = d * (1.0 / dl);
  // Solve d = a Su + b Sv in the tangent plane (normal equations).
  const double e = jet.du().dot(jet.du()), f = jet.du().dot(jet.dv()), g = jet.dv().dot(jet.dv());
  const double det = e * g - f * f;
  if (!(std::fabs(det) > 0.0)) return c;
  const double p = d.dot(jet.du()), q = d.dot(jet.dv());
  c.a = (g * p - f * q) / det;
  c.b = (e * q - f * p) / det;
  c.normal = n;
  c.ok = true;
  return c;
}

Kor3dVector srf_second(const KorCgSurfaceJet& j, double a, double b) {
  return j.duu() * (a * a) + j.duv() * (2 * a * b) + j.dvv() * (b * b);
}

Kor3dVector srf_third(const KorCgSurfaceJet& j, double a, double b) {
  return j.duuu() * (a * a * a) + j.duuv() * (3 * a * a * b) + j.duvv() * (3 * a * b * b) + j.dvvv() * (b * b * b);
}

double srf_relative(double k1, double k2) {
  const double sum = std::fabs(k1) + std::fabs(k2);
  // Values this small are rounding noise of vanishing quantities.
  if (!(sum > kSrfDevVanishing)) return 0.0;
  const double r = std::fabs(k1 - k2) / sum;
  return std::isfinite(r) ? r : kSrfDevInfinity;
}

// Normal curvature across T and its derivative along the cross direction.
bool srf_cross_curvature(const KorCgSurfaceJet& jet, const Kor3dVector& t, const Kor3dVector* side, double& k,
                         double& dk) {
  const SrfCross c = srf_cross(jet, t, side);
  if (!c.ok) return false;
  const Kor3dVector d1 = jet.du() * c.a + jet.dv() * c.b;  // unit
  const Kor3dVector d2 = srf_second(jet, c.a, c.b);
  const Kor3dVector d3 = srf_third(jet, c.a, c.b);
  k = d2.dot(c.normal);
  dk = d3.dot(c.normal) - 3.0 * k * d1.dot(d2);
  return std::isfinite(k) && std::isfinite(dk);
}

Kor3dVector srf_first_normal(const KorCgSurfaceJet& jet) {
  Kor3dVector n = jet.du().cross(jet.dv());
  const double len = n.length();
  return len > 0.0 ? n * (1.0 / len) : Kor3dVector();
}

// The relative difference across T of the normal curvatures (order 2) or of
// their derivatives (order 3).
double srf_cross_deviation(const KorCgSurfaceJet& jet1, const KorCgSurfaceJet& jet2, const Kor3dVector& t, int type,
                           int order) {
  if (type != 0 || !srf_jet_finite(jet1, order) || !srf_jet_finite(jet2, order) || !srf_vec_finite(t))
    return kSrfDevInfinity;
  const Kor3dVector side = srf_first_normal(jet1);
  double k1 = 0, k2 = 0, d1 = 0, d2 = 0;
  if (!srf_cross_curvature(jet1, t, nullptr, k1, d1) || !srf_cross_curvature(jet2, t, &side, k2, d2))
    return kSrfDevInfinity;
  return order == 2 ? srf_relative(k1, k2) : srf_relative(d1, d2);
}

}  // namespace

double KorGt_G0_deviation(const KorCgSurfaceJet& jet1, const KorCgSurfaceJet& jet2, const Kor3dVector* offset) {
  if (!srf_jet_finite(jet1, 0) || !srf_jet_finite(jet2, 0) || (offset && !srf_vec_finite(*offset)))
    return kSrfDevInfinity;
  const Kor3dPoint p1 = offset ? jet1.position() + *offset : jet1.position();
  return p1.distance(jet2.position());
}

double KorGt_G1_deviation(const KorCgSurfaceJet& jet1, const KorCgSurfaceJet& jet2, double required_angle) {
  if (!std::isfinite(required_angle) || !srf_jet_finite(jet1, 1) || !srf_jet_finite(jet2, 1)) return kSrfDevInfinity;
  const Kor3dVector n1 = srf_first_normal(jet1), n2 = srf_first_normal(jet2);
  if (n1.length() == 0.0 || n2.length() == 0.0) return std::fabs(M_PI / 2 - required_angle);
  // Either orientation of the second side: its parametrisation may run the other way.
  const double angle = std::atan2(n1.cross(n2).length(), n1.dot(n2));
  return std::min(std::fabs(angle - required_angle), std::fabs(M_PI - angle - required_angle));
}

double KorGt_G2_deviation(const KorCgSurfaceJet& jet1, const KorCgSurfaceJet& jet2, const Kor3dVector& edge_direction,
                          int type) {
  return srf_cross_deviation(jet1, jet2, edge_direction, type, 2);
}

double KorGt_G3_deviation(const KorCgSurfaceJet& jet1, const KorCgSurfaceJet& jet2, const Kor3dVector& edge_direction,
                          int type) {
  return srf_cross_deviation(jet1, jet2, edge_direction, type, 3);
}
