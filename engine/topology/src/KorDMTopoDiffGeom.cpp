// Differential-geometry helpers: chain-rule derivatives, form contractions,
// curve jets, cross-boundary sets and screw normals.
#include "KorDMTopoDiffGeom.h"

#include <algorithm>
#include <cmath>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgJets.h"
#include "KorCgSurface.h"
#include "KorDMGeometry.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtJetOtherKind = 2911;
constexpr int kAtSetOtherKind = 2944;
constexpr int kAtSetBadInput = 2952;

constexpr const char* kTopoDiffGeomSource = "kordmtopo_utils";

bool finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
bool finite(const KorUVVec& v) {
  return std::isfinite(v.du()) && std::isfinite(v.dv());
}

// The unit vector of v, or false when v vanishes or is not finite (no
// report: the screw functions answer false instead).
bool unit(const Kor3dVector& v, Kor3dDirection& d) {
  const double length = v.length();
  // Written as a negated comparison so that a NaN length is refused together with zero.
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  d = Kor3dDirection(v);
  return true;
}

}  // namespace

// First derivative along d by the chain rule, with d taken as a constant direction in the
// parameter plane.
Kor3dVector get_dx(const KorUVVec& d, const Kor3dVector& xu, const Kor3dVector& xv) {
  return d.du() * xu + d.dv() * xv;
}

Kor3dVector get_d2x(const KorUVVec& a, const KorUVVec& b, const Kor3dVector& xuu, const Kor3dVector& xuv,
                    const Kor3dVector& xvv) {
  // The mixed partial takes both orders of a and b. With a equal to b this becomes the second
  // derivative along one straight parameter line, where the mixed term counts twice.
  return a.du() * b.du() * xuu + (a.dv() * b.du() + a.du() * b.dv()) * xuv + a.dv() * b.dv() * xvv;
}

Kor3dVector get_d3x(const KorUVVec& a, const KorUVVec& b, const KorUVVec& c, const Kor3dVector& xuuu,
                    const Kor3dVector& xuuv, const Kor3dVector& xuvv, const Kor3dVector& xvvv) {
  const double au = a.du(), av = a.dv(), bu = b.du(), bv = b.dv(), cu = c.du(), cv = c.dv();
  // Each mixed partial collects the three ways to pick its odd factor. For a = b = c = (1, 2) the
  // factors of xuuu, xuuv, xuvv and xvvv are 1, 6, 12 and 8.
  return au * bu * cu * xuuu + (av * bu * cu + au * bu * cv + au * bv * cu) * xuuv +
         (av * bu * cv + au * bv * cv + av * bv * cu) * xuvv + av * bv * cv * xvvv;
}

// The same contraction as get_d2x with scalar coefficients. It is symmetric in a and b, so a = (1,
// 0) with b = (0, 1) gives m in either order.
double get_F2(const KorUVVec& a, const KorUVVec& b, const double& l, const double& m, const double& n) {
  return l * a.du() * b.du() + m * (a.du() * b.dv() + a.dv() * b.du()) + n * a.dv() * b.dv();
}

double get_F3(const KorUVVec& a, const KorUVVec& b, const KorUVVec& c, const double& p, const double& q,
              const double& r, const double& s) {
  const double au = a.du(), av = a.dv(), bu = b.du(), bv = b.dv(), cu = c.du(), cv = c.dv();
  return p * au * bu * cu + q * (av * bu * cu + au * bu * cv + au * bv * cu) +
         r * (av * bu * cv + au * bv * cv + av * bv * cu) + s * av * bv * cv;
}

// When the parameter is not finite or the entity is of another kind, the call reports and leaves
// jet as the caller passed it in.
void compute_jet(const KorCgEntity* entity, const double& t, const KorEvalLimit& limit, KorDMJet& jet) {
  if (!std::isfinite(t)) {
    qrt_soft_assertion(kTopoDiffGeomSource, kAtJetOtherKind);
    return;
  }
  if (is_surface_curve(entity)) {
    const auto* curve = KorBrSurfaceCurve::cast(entity);
    KorUVPar uv;
    KorUVVec d1, d2, d3;
    curve->evaluate_uv(t, limit, uv, &d1, &d2, &d3);
    // The jet of a surface curve lives in the parameter plane: u and v take the places of x and y,
    // and z is 0. Its lengths are therefore parameter lengths, not lengths in space.
    jet.position = Kor3dPoint(uv.u(), uv.v(), 0.0);
    jet.d1 = Kor3dVector(d1.du(), d1.dv(), 0.0);
    jet.d2 = Kor3dVector(d2.du(), d2.dv(), 0.0);
    jet.d3 = Kor3dVector(d3.du(), d3.dv(), 0.0);
    return;
  }
  if (is_polygon(entity) || is_curve(entity)) {
    static_cast<const KorCgCurve*>(entity)->evaluate(t, limit, &jet.position, &jet.d1, &jet.d2, &jet.d3);
    return;
  }
  qrt_soft_assertion(kTopoDiffGeomSource, kAtJetOtherKind);
}

// The set is written at the very end, so after a report it still holds what the caller put in.
void compute_set(const KorCgEntity* entity, const KorUVPar& uv, const KorUVVec& dir, KorDMSet& set) {
  // A surface is no face: the one cast answers for the common case (the
  // edge step sets every sample of both sides of every edge here).
  const KorCgSurfaceEval* surface = dynamic_cast<const KorCgSurface*>(entity);
  if (!surface && is_face(entity)) surface = static_cast<const KorBrFace*>(entity)->geometry();
  if (!surface) {
    qrt_soft_assertion(kTopoDiffGeomSource, kAtSetOtherKind);
    return;
  }
  if (!std::isfinite(uv.u()) || !std::isfinite(uv.v()) || !finite(dir)) {
    qrt_soft_assertion(kTopoDiffGeomSource, kAtSetBadInput);
    return;
  }
  KorCgSurfaceJet x;
  surface->evaluate_jet(uv, x, 3);
  // The normal from the jet's first derivatives; at a pole (where they are
  // parallel) the surface's own limit of it.
  Kor3dVector n = x.du() * x.dv();
  // The cross product vanishes where the two first derivatives are parallel, and then the branch
  // below asks the surface itself for a normal.
  const double length = n.length();
  if (length > 0.0 && std::isfinite(length))
    n = n / length;
  else if (!surface->normal(uv, n) || !(n.length() > 0.0)) {
    qrt_soft_assertion(kTopoDiffGeomSource, kAtSetBadInput);
    return;
  }
  const Kor3dVector d1 = get_dx(dir, x.du(), x.dv());
  const Kor3dVector d2 = get_d2x(dir, dir, x.duu(), x.duv(), x.dvv());
  const Kor3dVector d3 = get_d3x(dir, dir, dir, x.duuu(), x.duuv(), x.duvv(), x.dvvv());
  set.point = x.position();
  // The offsets lead from the boundary point to the next three control points of the cubic that
  // has these derivatives. display_set_jet in the display code inverts exactly these formulas, so
  // the two must change together.
  set.offset1 = d1 * (1.0 / 3.0);
  set.offset2 = d1 * (2.0 / 3.0) + d2 * (1.0 / 6.0);
  set.offset3 = d1 + d2 * 0.5 + d3 * (1.0 / 6.0);
  set.normal = Kor3dDirection(n);
}

// Finds a direction perpendicular to v whose cosine with n is c; the sign of s chooses between the
// two solutions. With v along x, n along z, c = 0.5 and s > 0 the result is about (0, -0.866,
// 0.5).
bool KorDMTopoScrewNormal(double c, double s, const Kor3dDirection& n, Kor3dDirection& result, const Kor3dVector& v) {
  if (!std::isfinite(c) || !std::isfinite(s) || !finite(n.vector()) || !finite(v)) return false;
  // At these cosines the direction can only be n or its opposite, so what remains is to test it
  // against v. The result is written before that test and stays changed when the answer is false.
  if (c == -1.0 || c == 1.0) {
    result = c == 1.0 ? n : -n;
    return result.vector().orthogonal(v);
  }
  if (v.parallel(n.vector())) return false;
  const Kor3dVector w = v * n.vector();
  Kor3dDirection e, f;
  // Here e is the part of n perpendicular to v, and f is perpendicular to both v and n. Turning
  // within the plane of e and f keeps the result perpendicular to v.
  if (!unit(w * v, e) || !unit(w, f)) return false;
  const double l = e % n;
  // No direction perpendicular to v comes closer to n than e does. If n stands 30 degrees off v, l
  // is 0.5 and a cosine of 0.8 is out of reach.
  if (std::fabs(l) < std::fabs(c)) return false;
  // Since f is perpendicular to n, the cosine of k * e + m * f with n is k * l, which gives k = c
  // / l.
  const double k = c / l;
  const double m = std::sqrt(std::max(0.0, 1.0 - k * k));
  Kor3dDirection out;
  if (!unit(s > 0.0 ? k * e + m * f : k * e - m * f, out)) return false;
  result = out;
  return true;
}

// Turns both normals by one common angle, each in the plane perpendicular to its own v, until
// their cosine is c. Vectors v1 and v2 that point against each other are refused.
bool KorDMTopoScrewNormals(double c, double s, Kor3dDirection& n1, const Kor3dVector& v1, Kor3dDirection& n2,
                           const Kor3dVector& v2) {
  if (!std::isfinite(c) || !std::isfinite(s) || !finite(n1.vector()) || !finite(n2.vector()) || !finite(v1) ||
      !finite(v2))
    return false;
  if (v1 % v2 < 0.0) return false;
  if (std::fabs(c) == 1.0) {
    // For a cosine of 1 or -1 both normals must lie on one line. The mean, with n2 flipped when c
    // is -1, is made perpendicular to v1 + v2, and n1 and n2 are overwritten before the final test
    // against v1 and v2.
    const Kor3dVector u = n1.vector() + c * n2.vector();
    const Kor3dVector w = v1 + v2;
    // A vanishing mean normal has no direction: refuse instead of writing NaN.
    Kor3dDirection mean;
    if (!unit((w * u) * w, mean)) return false;
    n1 = mean;
    n2 = c > 0.0 ? mean : -mean;
    return n1.vector().orthogonal(v1) && n2.vector().orthogonal(v2);
  }
  Kor3dDirection e1, f1, e2, f2;
  // The frames have opposite handedness: f1 comes from v1 * n1 but f2 from n2 * v2. A common angle
  // therefore turns the normals in opposite senses about their vectors.
  if (!unit((v1 * n1.vector()) * v1, e1) || !unit(v1 * n1.vector(), f1) || !unit(v2 * (n2.vector() * v2), e2) ||
      !unit(n2.vector() * v2, f2))
    return false;
  const double dee = e1 % e2, dff = f1 % f2;
  // For a common angle th the cosine of the turned normals is p + q * cos(2 * th) + r * sin(2 *
  // th).
  const double p = (dee + dff) / 2.0, q = (dee - dff) / 2.0, r = ((f1 % e2) + (f2 % e1)) / 2.0;
  const double phi = std::atan2(q, r);
  const double k = phi != 0.0 ? q / std::sin(phi) : r / std::cos(phi);
  if (std::fabs(k) <= 1e-10) {
    if (std::fabs(c - dee) < 1e-10) {
      n1 = e1;
      n2 = e2;
      return true;
    }
    return false;
  }
  // Solving for the angle leaves sin(2 * th + phi) = qq, which has no solution beyond 1 in size.
  const double qq = (c - p) / k;
  if (std::fabs(qq) > 1.0) return false;
  const double alpha = std::asin(qq);
  auto wrap = [](double th) {
    while (th < -M_PI / 2.0) th += M_PI;
    while (th > M_PI / 2.0) th -= M_PI;
    return th;
  };
  // Two angles within a half turn solve the equation. With phi = 0 and qq = 0.5 they are 15
  // degrees and, after wrapping -105, 75 degrees. A half turn flips both normals and so keeps
  // their cosine.
  const double th1 = wrap((alpha - phi) / 2.0);
  const double th2 = wrap((-alpha - phi - M_PI) / 2.0);
  auto turned = [&](double th, Kor3dVector& m1, Kor3dVector& m2) {
    m1 = std::cos(th) * e1 + std::sin(th) * f1;
    m2 = std::cos(th) * e2 + std::sin(th) * f2;
  };
  Kor3dVector m1, m2;
  // Without a sign the smaller turn wins. Otherwise the first root is kept if the triple product
  // of m1, m2 and v1 has the sign of s, and if not the second root is taken without a further
  // test.
  if (s == 0.0) {
    turned(std::fabs(th2) <= std::fabs(th1) ? th2 : th1, m1, m2);
  } else {
    turned(th1, m1, m2);
    if (!(((m1 * m2) % v1) * s > 0.0)) turned(th2, m1, m2);
  }
  Kor3dDirection out1, out2;
  if (!unit(m1, out1) || !unit(m2, out2)) return false;
  // Written after both vectors could be normalised, so a refusal just above leaves the caller's
  // normals alone.
  n1 = out1;
  n2 = out2;
  return true;
}

// Takes the least value around each sample and returns the greatest of these, so a narrow peak
// does not count. If the window covers one neighbour on each side, the values 1, 9, 1 give 1,
// while 1, 5, 5, 5, 1 give 5. An empty list gives 0, and the result is never below 0.
double KorDMTopoHeldLargestCurvature(const std::vector<std::pair<double, double>>& samples) {
  double out = 0.0;
  // Both window ends only move forward, so the samples must be sorted by their first value.
  std::size_t first = 0, last = 0;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    while (samples[first].first < samples[k].first - kDMHeldCurvatureReach) ++first;
    while (last + 1 < samples.size() && samples[last + 1].first <= samples[k].first + kDMHeldCurvatureReach) ++last;
    double least = samples[k].second;
    for (std::size_t j = first; j <= last; ++j) least = std::min(least, samples[j].second);
    out = std::max(out, least);
  }
  return out;
}
