// Principal curvatures and directions from the fundamental forms.
#include "KorAnalysisCurvature.h"

#include <algorithm>
#include <cmath>

#include "KorCgJets.h"
#include "KorCgSurface.h"

namespace kor_analysis {

namespace {
// Eigenvector (in uv) of the shape operator W = [[a, b], [c, d]] for kappa,
// as a space direction.
Kor3dVector direction_of(double kappa, double a, double b, double c, double d, const Kor3dVector& su,
                         const Kor3dVector& sv) {
  double du = b, dv = kappa - a;
  if (std::hypot(kappa - d, c) > std::hypot(du, dv)) {
    du = kappa - d;
    dv = c;
  }
  Kor3dVector dir = su * du + sv * dv;
  if (!dir.normalize()) dir = su.normalized();  // umbilic: every direction is principal
  return dir;
}
}  // namespace

bool principal_curvatures(const KorCgSurfaceEval& surface, const KorUVPar& uv_in, bool flip, Curvature& out) {
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  const KorUVPar centre((lo.u() + hi.u()) * 0.5, (lo.v() + hi.v()) * 0.5);
  KorUVPar uv = uv_in;
  for (int attempt = 0; attempt <= 20; ++attempt) {
    KorCgSurfaceJet jet;
    surface.evaluate_jet(uv, jet, 2);
    const Kor3dVector su = jet.du(), sv = jet.dv();
    Kor3dVector n = su * sv;
    const double scale = su.sq_length() + sv.sq_length();
    if (n.length() > 1e-9 * scale && n.normalize()) {
      if (flip) n = -n;
      const double E = su % su, F = su % sv, G = sv % sv;
      const double L = jet.duu() % n, M = jet.duv() % n, N = jet.dvv() % n;
      const double det = E * G - F * F;
      // The shape operator W = I^-1 II; its eigenvalues from the trace and
      // the off-diagonal terms, which keeps umbilics (a sphere) exact.
      const double a = (G * L - F * M) / det, b = (G * M - F * N) / det;
      const double c = (E * M - F * L) / det, d = (E * N - F * M) / det;
      const double half = 0.5 * (a + d);
      const double root = std::sqrt(std::max(0.0, 0.25 * (a - d) * (a - d) + b * c));
      double e1 = half + root, e2 = half - root;
      if (std::fabs(e2) > std::fabs(e1)) std::swap(e1, e2);
      // Bending towards the normal's side is concave: negate.
      const double c1 = -e1, c2 = -e2;
      out.k1 = c1;
      out.k2 = c2;
      out.normal = n;
      out.d1 = direction_of(e1, a, b, c, d, su, sv);
      out.d2 = (n * out.d1).normalized();
      return std::isfinite(c1) && std::isfinite(c2);
    }
    const double f = 1e-3 * (attempt + 1);
    uv = KorUVPar(uv_in.u() + (centre.u() - uv_in.u()) * f, uv_in.v() + (centre.v() - uv_in.v()) * f);
  }
  return false;
}

}  // namespace kor_analysis
