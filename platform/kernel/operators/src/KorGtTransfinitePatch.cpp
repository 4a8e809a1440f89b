// Transfinite patches from boundary curves and their supports.
#include "KorGtTransfinitePatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "KelCg.h"
#include "KelCgDist.h"
#include "KorApFit.h"
#include "KorCgCurve.h"
#include "KorCgJets.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGtResultCheck.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrtBSpline.h"

namespace {
using Derivs = std::array<Kor3dVector, 3>;  // position (as vector), first, second cross derivative

// Hermite basis on [0, 1]: end e (0 or 1), derivative order k, of degree 2m+1.
double Hermite(int e, int k, int m, double t) {
  const double s = e == 0 ? t : 1.0 - t;
  const double sign = (e == 1 && (k % 2) == 1) ? -1.0 : 1.0;  // mirror for the far end
  double value = 0.0;
  if (m <= 0) {
    value = k == 0 ? 1.0 - s : 0.0;
  } else if (m == 1) {
    if (k == 0) value = 2 * s * s * s - 3 * s * s + 1;
    if (k == 1) value = s * s * s - 2 * s * s + s;
  } else {
    const double s2 = s * s, s3 = s2 * s, s4 = s3 * s, s5 = s4 * s;
    if (k == 0) value = 1 - 10 * s3 + 15 * s4 - 6 * s5;
    if (k == 1) value = s - 6 * s3 + 8 * s4 - 3 * s5;
    if (k == 2) value = 0.5 * (s2 - 3 * s3 + 3 * s4 - s5);
  }
  return sign * value;
}

int CurveSegments(const KorCgCurve* curve) {
  if (auto* cp = dynamic_cast<const KorCgControlPointCurve*>(curve)) return static_cast<int>(cp->basis().n_segments());
  return 1;
}

// One boundary edge as a function of s in [0, 1].
struct Edge {
  const KorCgCurve* curve = nullptr;
  bool reversed = false;
  bool straight = false;
  Kor3dPoint a, b;  // straight edge
  double t0 = 0.0, t1 = 1.0;
  std::vector<double> table;  // arc length: curve parameter at equal fractions of the length
  int segments = 1;

  double param(double s) const {
    const double r = reversed ? 1.0 - s : s;
    if (table.empty()) return t0 + (t1 - t0) * r;
    const double x = std::clamp(r, 0.0, 1.0) * (table.size() - 1);
    const size_t i = std::min(static_cast<size_t>(x), table.size() - 2);
    const double f = x - i;
    return table[i] + (table[i + 1] - table[i]) * f;
  }
  Kor3dPoint point(double s) const {
    if (straight) return a + (b - a) * s;
    return curve->position(param(s));
  }
  // First and second derivative in s.
  void derivs(double s, Kor3dVector& d1, Kor3dVector& d2) const {
    if (straight) {
      d1 = b - a;
      d2 = Kor3dVector();
      return;
    }
    if (table.empty()) {
      Kor3dPoint p;
      Kor3dVector c1, c2;
      curve->evaluate(param(s), KorEvalFromRight, &p, &c1, &c2);
      const double scale = (t1 - t0) * (reversed ? -1.0 : 1.0);
      d1 = c1 * scale;
      d2 = c2 * (scale * scale);
      return;
    }
    const double h = 1e-4;
    const double lo = std::max(0.0, s - h), hi = std::min(1.0, s + h);
    const double mid = 0.5 * (lo + hi);
    d1 = (point(hi) - point(lo)) / (hi - lo);
    const Kor3dPoint pm = point(mid);
    d2 = ((point(hi) - pm) - (pm - point(lo))) / (0.25 * (hi - lo) * (hi - lo));
  }
};

bool Closest(const std::vector<const KorCgSurface*>& supports, const Kor3dPoint& p, const KorCgSurface*& which,
             KorUVPar& uv) {
  double best = 0.0;
  which = nullptr;
  for (const KorCgSurface* s : supports) {
    KorUVPar found;
    double d = 0.0;
    if (KelCgSrfDistPt(s, p, 0.0, found, d).failed()) continue;
    if (!which || d < best) {
      which = s;
      best = d;
      uv = found;
    }
  }
  return which != nullptr;
}

struct PatchSide {
  Edge edge;
  std::vector<const KorCgSurface*> supports;
  int transition = 0;
  bool continue_iso = true;
  // Isoparametric support: the support, its cross direction (0 u, 1 v) and
  // the scale of its cross parameter.
  const KorCgSurface* iso = nullptr;
  int iso_dir = -1;
  double iso_scale = 1.0;
  // Sampled support normals at equal fractions of the edge (taken in place of the supports).
  std::vector<Kor3dVector> normals;
  // Closest points of the edge on each of its supports at equal fractions of the edge, found
  // once (feet[i * supports + k]): each evaluation searches every support locally from its foot
  // at the nearest fraction instead of over the whole support.
  std::vector<KorUVPar> feet;

  // The supports' closest point to p, the edge point at fraction f (the whole supports without feet).
  bool ClosestOnSupports(double f, const Kor3dPoint& p, const KorCgSurface*& which, KorUVPar& uv) const {
    const size_t n = supports.size(), samples = n ? feet.size() / n : 0;
    if (samples < 2) return Closest(supports, p, which, uv);
    const size_t i = static_cast<size_t>(std::lround(std::clamp(f, 0.0, 1.0) * (samples - 1)));
    double best = 0.0;
    which = nullptr;
    for (size_t k = 0; k < n; ++k) {
      KorUVPar found;
      double d = 0.0;
      if (KelCgSrfDistPt(supports[k], p, 0.0, found, d, feet[i * n + k]).failed()) continue;
      if (!which || d < best) {
        which = supports[k];
        best = d;
        uv = found;
      }
    }
    return which != nullptr;
  }

  bool has_support() const { return !supports.empty() || normals.size() >= 2; }
  // The sampled normal at the edge fraction s (linear between samples, unit length).
  Kor3dVector normal_at(double s) const {
    const double x = std::clamp(s, 0.0, 1.0) * (normals.size() - 1);
    const size_t i = std::min(static_cast<size_t>(x), normals.size() - 2);
    const double f = x - i;
    Kor3dVector n = normals[i] * (1.0 - f) + normals[i + 1] * f;
    const double length = n.length();
    return length > 0.0 ? n / length : normals[i];
  }
};

// Second fundamental form of the surface at uv applied to the tangent T.
double SecondForm(const KorCgSurface& s, const KorUVPar& uv, const Kor3dVector& T, const Kor3dVector& n) {
  KorCgSurfaceJet jet;
  s.evaluate_jet(uv, jet, 2);
  const Kor3dVector &su = jet.du(), &sv = jet.dv();
  const double g11 = su % su, g12 = su % sv, g22 = sv % sv;
  const double det = g11 * g22 - g12 * g12;
  if (!(det > 0.0)) return 0.0;
  const double r1 = T % su, r2 = T % sv;
  const double a = (g22 * r1 - g12 * r2) / det, b = (g11 * r2 - g12 * r1) / det;
  return a * a * (jet.duu() % n) + 2 * a * b * (jet.duv() % n) + b * b * (jet.dvv() % n);
}

// Fits one row of boundary coefficients: values(t) for t in [0, 1] on the basis, the ends held exactly.
bool FitRow(const KorSbQrtBSpline& basis, const std::function<Kor3dPoint(double)>& value,
            std::vector<Kor3dPoint>& row) {
  const std::size_t n = basis.n_coeff();
  KorSbQrt1Spline curve(basis, 3);
  KorApCurveData data(3);
  const int samples = static_cast<int>(3 * n + 1);
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / (samples - 1);
    const Kor3dPoint p = value(t);
    if (i == 0 || i == samples - 1)
      data.add_constraint(t, p);
    else
      data.add_point(t, p);
  }
  if (korap_fit_curve(curve, data).failed()) return false;
  row.resize(n);
  for (std::size_t k = 0; k < n; ++k) row[k] = Kor3dPoint(curve.coeff(k, 0), curve.coeff(k, 1), curve.coeff(k, 2));
  return true;
}
}  // namespace

struct KorGtTransfiniteInterpolant::Impl {
  int n_sides = 0;
  std::array<PatchSide, 4> sides;  // in patch order (after the alternative)
  int alternative = 0;
  int m_u = 0, m_v = 0;  // Hermite orders of the u and v interpolants
  Kor3dPoint c00, c10, c11, c01;
  // Corner derivative tables: dY[j][k][l][e] = d^l/dv^l of the k-th u-cross data of u-side j at v = e;
  // dX[j][l][k][e] = d^k/du^k of the l-th v-cross data of v-side j at u = e.
  Kor3dVector dY[4][3][3][2];
  Kor3dVector dX[4][3][3][2];
  double t1[4] = {0, 0, 0, 0};

  // Side position as a function of the running patch parameter r, with derivatives in r.
  Kor3dPoint B(int j, double r) const {
    return (j == 0 || j == 1) ? sides[j].edge.point(r) : sides[j].edge.point(1.0 - r);
  }
  void Bd(int j, double r, Kor3dVector& d1, Kor3dVector& d2) const {
    if (j == 0 || j == 1) {
      sides[j].edge.derivs(r, d1, d2);
    } else {
      sides[j].edge.derivs(1.0 - r, d1, d2);
      d1 = -d1;
    }
  }

  // Plain Coons cross derivatives (first, second) of side j at running parameter r.
  // The sides' first and second derivatives at their ends (r = 0, 1), kept by Prepare.
  Kor3dVector end_d1[4][2], end_d2[4][2];

  // pa, pb: the points of sides 0 and 2 at u = r (j = 0, 2), or of sides 1 and 3 at v = r (j = 1, 3).
  void CoonsCross(int j, double r, const Kor3dPoint& pa, const Kor3dPoint& pb, Kor3dVector& c1, Kor3dVector& c2) const {
    if (j == 0 || j == 2) {  // d/dv at v = 0 or 1, u = r
      const double u = r;
      const int e = j == 0 ? 0 : 1;
      const Kor3dVector &b3 = end_d1[3][e], &b3d = end_d2[3][e], &b1 = end_d1[1][e], &b1d = end_d2[1][e];
      c1 = (pb - pa) + (1 - u) * b3 + u * b1 - ((1 - u) * (c01 - c00) + u * (c11 - c10));
      c2 = (1 - u) * b3d + u * b1d;
    } else {  // d/du at u = 1 or 0, v = r
      const double v = r;
      const int e = j == 1 ? 1 : 0;
      const Kor3dVector &b0 = end_d1[0][e], &b0d = end_d2[0][e], &b2 = end_d1[2][e], &b2d = end_d2[2][e];
      c1 = (1 - v) * b0 + v * b2 + (pa - pb) - ((1 - v) * (c10 - c00) + v * (c11 - c01));
      c2 = (1 - v) * b0d + v * b2d;
    }
  }

  // Cross data of side j at r: position, first and second cross derivative.
  Derivs Cross(int j, double r) const {
    const int a = (j == 0 || j == 2) ? 0 : 1;
    return CrossWith(j, r, B(a, r), B(a + 2, r));
  }
  // The same from the side points at r (pa, pb as for CoonsCross), evaluated once by the caller.
  Derivs CrossWith(int j, double r, const Kor3dPoint& pa, const Kor3dPoint& pb) const {
    Derivs d;
    const Kor3dPoint& p = j < 2 ? pa : pb;
    d[0] = p - Kor3dPoint();
    CoonsCross(j, r, pa, pb, d[1], d[2]);
    const PatchSide& side = sides[j];
    if (side.transition < 1 || !side.has_support()) return d;
    if (side.supports.empty()) {
      // Sampled normals: the cross derivative turned into the sampled tangent plane (G1).
      const Kor3dVector n = side.normal_at((j == 0 || j == 1) ? r : 1.0 - r);
      d[1] = d[1] - (d[1] % n) * n;
      return d;
    }
    const KorCgSurface* s = nullptr;
    KorUVPar uv;
    if (!side.ClosestOnSupports((j == 0 || j == 1) ? r : 1.0 - r, p, s, uv)) return d;
    if (s == side.iso) {
      KorCgSurfaceJet jet;
      s->evaluate_jet(uv, jet, 2);
      Kor3dVector t = (side.iso_dir == 0 ? jet.du() : jet.dv()) * side.iso_scale;
      Kor3dVector t2 = (side.iso_dir == 0 ? jet.duu() : jet.dvv()) * (side.iso_scale * side.iso_scale);
      if (t % d[1] < 0.0) t = -t;
      d[1] = t;
      if (side.transition >= 2) d[2] = t2;
      return d;
    }
    Kor3dVector n;
    if (!s->normal(uv, n)) return d;
    d[1] = d[1] - (d[1] % n) * n;
    if (side.transition >= 2) d[2] = d[2] - (d[2] % n) * n + SecondForm(*s, uv, d[1], n) * n;
    return d;
  }

  // Derivatives of order 0..3 in r of the cross data at the end e (0 or 1), one-sided differences.
  void EndDerivs(int j, int e, Kor3dVector out[3][3]) const {
    const double h = 1e-3;
    Derivs f[4];
    for (int i = 0; i < 4; ++i) f[i] = Cross(j, e == 0 ? i * h : 1.0 - i * h);
    const double sgn = e == 0 ? 1.0 : -1.0;
    for (int k = 0; k < 3; ++k) {
      out[k][0] = f[0][k];
      out[k][1] = sgn * (-11.0 * f[0][k] + 18.0 * f[1][k] - 9.0 * f[2][k] + 2.0 * f[3][k]) / (6.0 * h);
      out[k][2] = (2.0 * f[0][k] - 5.0 * f[1][k] + 4.0 * f[2][k] - 1.0 * f[3][k]) / (h * h);
    }
  }

  // The corner points and the sides' end derivatives, on which the plain Coons cross derivatives rest.
  void PrepareCorners() {
    if (n_sides == 2) return;
    c00 = Kor3dPoint() + 0.5 * ((B(0, 0) - Kor3dPoint()) + (B(3, 0) - Kor3dPoint()));
    c10 = Kor3dPoint() + 0.5 * ((B(0, 1) - Kor3dPoint()) + (B(1, 0) - Kor3dPoint()));
    c11 = Kor3dPoint() + 0.5 * ((B(1, 1) - Kor3dPoint()) + (B(2, 1) - Kor3dPoint()));
    c01 = Kor3dPoint() + 0.5 * ((B(2, 0) - Kor3dPoint()) + (B(3, 1) - Kor3dPoint()));
    for (int j = 0; j < 4; ++j)
      for (int e = 0; e < 2; ++e) Bd(j, e, end_d1[j][e], end_d2[j][e]);
  }

  // The scale of an isoparametric support's cross partial in the patch's cross parameter: the span of
  // the support's cross parameter between the side and the opposite side where the support reaches
  // across the hole (a hole cut from the support itself), else the length of the plain Coons cross
  // derivative measured in the support's partial (a neighbour that ends at the side).
  double IsoScale(int j, const KorCgSurface& s, int dir, double along) const {
    const int opposite = (j + 2) % 4;
    const double fractions[3] = {0.25, 0.5, 0.75};
    double spans[3], ratios[3];
    bool across = true;
    double size = 0.0;
    for (int i = 0; i < 4; ++i) size = std::max(size, B(i, 0.0).distance(B(i, 1.0)));
    for (int i = 0; i < 3; ++i) {
      const double r = fractions[i];
      const int a = (j == 0 || j == 2) ? 0 : 1;
      const Kor3dPoint pa = B(a, r), pb = B(a + 2, r);
      const Kor3dPoint p = j < 2 ? pa : pb;
      KorUVPar uv, far;
      double d = 0.0, dfar = 0.0;
      if (KelCgSrfDistPt(&s, p, 0.0, uv, d).failed()) return 0.0;
      KorCgSurfaceJet jet;
      s.evaluate_jet(uv, jet, 1);
      const Kor3dVector t = dir == 0 ? jet.du() : jet.dv();
      Kor3dVector c1, c2;
      CoonsCross(j, r, pa, pb, c1, c2);
      const double tt = t % t;
      ratios[i] = tt > 0.0 ? std::fabs(c1 % t) / tt : 0.0;
      const Kor3dPoint q = B(opposite, r);
      if (KelCgSrfDistPt(&s, q, 0.0, far, dfar).failed() || dfar > 1e-6 * std::max(size, 1.0)) {
        across = false;
      } else {
        spans[i] = std::fabs((dir == 0 ? far.u() : far.v()) - along);
        if (!(spans[i] > 0.0)) across = false;
      }
    }
    if (across) {
      const double mean = (spans[0] + spans[1] + spans[2]) / 3.0;
      bool agree = true;
      for (double x : spans) agree = agree && std::fabs(x - mean) <= 1e-6 * mean;
      if (agree) return mean;
    }
    return (ratios[0] + ratios[1] + ratios[2]) / 3.0;
  }

  void Prepare() {
    if (n_sides == 2) {
      m_u = m_v = 0;
      return;
    }
    m_v = std::max(sides[0].transition, sides[2].transition);
    m_u = std::max(sides[1].transition, sides[3].transition);
    if (n_sides == 2) m_u = m_v = 0;
    for (int j = 0; j < 4; ++j) {
      for (int e = 0; e < 2; ++e) {
        Kor3dVector d[3][3];
        EndDerivs(j, e, d);
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) {
            if (j == 1 || j == 3)
              dY[j][k][l][e] = d[k][l];
            else
              dX[j][k][l][e] = d[k][l];
          }
      }
    }
    // Twist disagreement per patch corner: (0,0) sides 0/3, (1,0) 0/1, (1,1) 2/1, (0,1) 2/3.
    const int vside[4] = {0, 0, 2, 2}, uside[4] = {3, 1, 1, 3}, ue[4] = {0, 1, 1, 0}, ve[4] = {0, 0, 1, 1};
    for (int c = 0; c < 4; ++c) {
      const PatchSide& a = sides[vside[c]];
      const PatchSide& b = sides[uside[c]];
      double mismatch = 0.0;
      if (a.transition >= 1 && b.transition >= 1 && a.has_support() && b.has_support()) {
        const Kor3dVector wa = dX[vside[c]][1][1][ue[c]];
        const Kor3dVector wb = dY[uside[c]][1][1][ve[c]];
        const double scale = std::max(wa.length(), wb.length());
        mismatch = scale > 1e-12 ? (wa - wb).length() / scale : 0.0;
        if (mismatch < 1e-4) mismatch = 0.0;  // within the differences' own accuracy
      }
      t1[(c + alternative) % 4] = mismatch;
    }
  }

  // The interpolant from precomputed cross data of the four sides along the lines u and v.
  Kor3dPoint Evaluate(double u, double v, const Derivs& x0, const Derivs& x2, const Derivs& y1,
                      const Derivs& y3) const {
    if (n_sides == 2) return Kor3dPoint() + x0[0] + y1[0] - (B(1, 0) - Kor3dPoint());
    Kor3dVector p1, p2, p21, p12;
    for (int k = 0; k <= m_u; ++k) p1 += Hermite(0, k, m_u, u) * y3[k] + Hermite(1, k, m_u, u) * y1[k];
    for (int l = 0; l <= m_v; ++l) p2 += Hermite(0, l, m_v, v) * x0[l] + Hermite(1, l, m_v, v) * x2[l];
    for (int l = 0; l <= m_v; ++l)
      for (int k = 0; k <= m_u; ++k) {
        for (int e = 0; e < 2; ++e) {
          const double hv = Hermite(e, l, m_v, v);
          p21 += hv * (Hermite(0, k, m_u, u) * dY[3][k][l][e] + Hermite(1, k, m_u, u) * dY[1][k][l][e]);
          const double hu = Hermite(e, k, m_u, u);
          p12 += hu * (Hermite(0, l, m_v, v) * dX[0][l][k][e] + Hermite(1, l, m_v, v) * dX[2][l][k][e]);
        }
      }
    const int p = std::max(m_u, m_v) + 1;
    const double du = std::pow(std::min(u, 1.0 - u), p), dv = std::pow(std::min(v, 1.0 - v), p);
    const double alpha = du + dv > 0.0 ? du / (du + dv) : 0.5;
    return Kor3dPoint() + p1 + p2 - (alpha * p21 + (1.0 - alpha) * p12);
  }

  Kor3dPoint Position(double u, double v) const {
    if (n_sides == 2) {
      const double a = alternative ? v : u, b = alternative ? u : v;
      return Evaluate(a, b, Derivs{B(0, a) - Kor3dPoint()}, Derivs{}, Derivs{B(1, b) - Kor3dPoint()}, Derivs{});
    }
    const Kor3dPoint b0 = B(0, u), b2 = B(2, u), b1 = B(1, v), b3 = B(3, v);
    return Evaluate(u, v, CrossWith(0, u, b0, b2), CrossWith(2, u, b0, b2), CrossWith(1, v, b1, b3),
                    CrossWith(3, v, b1, b3));
  }

  // Positions on the grid us x vs (u fastest), and the plain Coons partials as reference frame.
  void Grid(const std::vector<double>& us, const std::vector<double>& vs, std::vector<double>& pts,
            std::vector<double>* su, std::vector<double>* sv) const {
    if (n_sides == 2) {
      pts.resize(us.size() * vs.size() * 3);
      if (su) su->resize(pts.size());
      if (sv) sv->resize(pts.size());
      for (size_t j = 0; j < vs.size(); ++j)
        for (size_t i = 0; i < us.size(); ++i) {
          const Kor3dPoint p = Position(us[i], vs[j]);
          const size_t o = (i + j * us.size()) * 3;
          Kor3dVector a, b, dd;
          Bd(0, alternative ? vs[j] : us[i], a, dd);
          Bd(1, alternative ? us[i] : vs[j], b, dd);
          if (alternative) std::swap(a, b);
          for (int c = 0; c < 3; ++c) {
            pts[o + c] = p[c];
            if (su && sv) {
              (*su)[o + c] = a[c];
              (*sv)[o + c] = b[c];
            }
          }
        }
      return;
    }
    std::vector<Derivs> x0(us.size()), x2(us.size()), y1(vs.size()), y3(vs.size());
    for (size_t i = 0; i < us.size(); ++i) {
      if (n_sides == 2) {
        x0[i][0] = B(0, us[i]) - Kor3dPoint();
      } else {
        x0[i] = Cross(0, us[i]);
        x2[i] = Cross(2, us[i]);
      }
    }
    for (size_t j = 0; j < vs.size(); ++j) {
      if (n_sides == 2) {
        y1[j][0] = B(1, vs[j]) - Kor3dPoint();
      } else {
        y1[j] = Cross(1, vs[j]);
        y3[j] = Cross(3, vs[j]);
      }
    }
    pts.resize(us.size() * vs.size() * 3);
    if (su) su->resize(pts.size());
    if (sv) sv->resize(pts.size());
    for (size_t j = 0; j < vs.size(); ++j)
      for (size_t i = 0; i < us.size(); ++i) {
        const Kor3dPoint p = Evaluate(us[i], vs[j], x0[i], x2[i], y1[j], y3[j]);
        const size_t o = (i + j * us.size()) * 3;
        for (int c = 0; c < 3; ++c) pts[o + c] = p[c];
        if (su && sv) {
          Kor3dVector a, b;
          ReferenceFrame(us[i], vs[j], a, b);
          for (int c = 0; c < 3; ++c) {
            (*su)[o + c] = a[c];
            (*sv)[o + c] = b[c];
          }
        }
      }
  }

  // Whether side j's first cross derivative is held in the B-spline (a G1 or G2 side with supports).
  bool HoldsTangent(int j) const { return n_sides > 2 && sides[j].transition >= 1 && sides[j].has_support(); }

  // Sets the spline's boundary rows of coefficients: row 0 of each side interpolates the side
  // (fitted as a curve on the side's basis, corners exact); the next row holds the cross tangent
  // of each side that carries one. Where two held tangent rows meet the coefficient is shared.
  // keep receives the levels for the surface fit (u start, u end, v start, v end).
  bool HoldBoundary(KorSbQrt2Spline& spline, int keep[4]) const {
    const KorSbQrtBSpline& bu = spline.qrt_bspline_u();
    const KorSbQrtBSpline& bv = spline.qrt_bspline_v();
    const int du = static_cast<int>(bu.degree()), dv = static_cast<int>(bv.degree());
    const std::size_t nu = bu.n_coeff(), nv = bv.n_coeff();
    if (nu < 2 || nv < 2) return false;
    auto put = [&](std::size_t iu, std::size_t iv, const Kor3dPoint& p) {
      for (int c = 0; c < 3; ++c) spline.coeff(iu, iv, c) = p[c];
    };
    std::vector<Kor3dPoint> row;
    // Positions: v = 0, v = 1 along u; u = 0, u = 1 along v.
    for (int e = 0; e < 2; ++e) {
      if (!FitRow(
              bu, [&](double t) { return Position(t, e); }, row))
        return false;
      for (std::size_t i = 0; i < nu; ++i) put(i, e ? nv - 1 : 0, row[i]);
      if (!FitRow(
              bv, [&](double t) { return Position(e, t); }, row))
        return false;
      for (std::size_t j = 0; j < nv; ++j) put(e ? nu - 1 : 0, j, row[j]);
    }
    // Cross tangents: the clamped uniform basis has d/dv at v = 0 equal to degree / span * (row 1 - row 0).
    // Side 0 at v = 0, side 1 at u = 1, side 2 at v = 1, side 3 at u = 0.
    const double hu = 1.0 / (nu - du), hv = 1.0 / (nv - dv);
    std::vector<int> hits(nu * nv, 0);
    std::vector<Kor3dVector> sum(nu * nv);
    for (int j = 0; j < 4; ++j) {
      keep[j == 0 ? 2 : j == 1 ? 1 : j == 2 ? 3 : 0] = 0;
      if (!HoldsTangent(j) || nu < 4 || nv < 4) continue;
      keep[j == 0 ? 2 : j == 1 ? 1 : j == 2 ? 3 : 0] = 1;
      const bool along_u = j == 0 || j == 2;
      const double step = (along_u ? hv / dv : hu / du) * (j == 0 || j == 3 ? 1.0 : -1.0);
      auto value = [&](double r) {
        const Kor3dPoint p = along_u ? Position(r, j == 2 ? 1.0 : 0.0) : Position(j == 1 ? 1.0 : 0.0, r);
        return p + step * Cross(j, r)[1];
      };
      if (!FitRow(along_u ? bu : bv, value, row)) return false;
      // The row's end coefficients belong to the neighbouring sides' position rows.
      for (std::size_t k = 1; k + 1 < row.size(); ++k) {
        const std::size_t iu = along_u ? k : (j == 1 ? nu - 2 : 1);
        const std::size_t iv = along_u ? (j == 2 ? nv - 2 : 1) : k;
        sum[iu + iv * nu] += row[k] - Kor3dPoint();
        ++hits[iu + iv * nu];
      }
    }
    for (std::size_t iv = 0; iv < nv; ++iv)
      for (std::size_t iu = 0; iu < nu; ++iu)
        if (hits[iu + iv * nu]) put(iu, iv, Kor3dPoint() + sum[iu + iv * nu] / hits[iu + iv * nu]);
    return true;
  }

  // Partials of the plain Coons patch (translational surface for two sides).
  void ReferenceFrame(double u, double v, Kor3dVector& pu, Kor3dVector& pv) const {
    Kor3dVector b0, b1, b2, b3, dd;
    Bd(0, u, b0, dd);
    Bd(1, v, b1, dd);
    if (n_sides == 2) {
      pu = b0;
      pv = b1;
      return;
    }
    Bd(2, u, b2, dd);
    Bd(3, v, b3, dd);
    pu = (1 - v) * b0 + v * b2 + (B(1, v) - B(3, v)) - ((1 - v) * (c10 - c00) + v * (c11 - c01));
    pv = (B(2, u) - B(0, u)) + (1 - u) * b3 + u * b1 - ((1 - u) * (c01 - c00) + u * (c11 - c10));
  }
};

KorGtTransfiniteInterpolant::KorGtTransfiniteInterpolant() : impl_(std::make_unique<Impl>()) {}
KorGtTransfiniteInterpolant::~KorGtTransfiniteInterpolant() = default;

KorResult KorGtTransfiniteInterpolant::set(const std::vector<KorGtPatchSide>& input, int alternative) {
  Impl& im = *impl_;
  im = Impl();
  const int n = static_cast<int>(input.size());
  if (n < 2 || n > 4) return KorResult::failure("transfinite patch: two to four sides are needed");
  std::array<PatchSide, 4> given;
  for (int k = 0; k < n; ++k) {
    const KorGtPatchSide& in = input[k];
    if (!in.curve || !in.curve->is_valid()) return KorResult::failure("transfinite patch: a side without a curve");
    Edge& e = given[k].edge;
    e.curve = in.curve;
    e.reversed = in.reversed;
    e.t0 = in.curve->start_param();
    e.t1 = in.curve->end_param();
    e.segments = CurveSegments(in.curve);
    if (in.arc_length) {
      const int pieces = 64;
      double total = 0.0;
      if (KelCgCrvArcLength(in.curve, e.t0, e.t1, total).failed() || !(total > 0.0))
        return KorResult::failure("transfinite patch: a side without length");
      e.table.resize(pieces + 1);
      e.table[0] = e.t0;
      for (int i = 1; i < pieces; ++i) {
        double t = e.t0;
        if (KelCgCrvParamAtArcLength(in.curve, e.t0, total * i / pieces, t).failed())
          return KorResult::failure("transfinite patch: arc length not found");
        e.table[i] = t;
      }
      e.table[pieces] = e.t1;
    }
    given[k].supports = in.supports;
    if (in.supports.empty() && in.normals.size() >= 2) {
      // Sampled normals: unit length, each turned to agree with the one before.
      std::vector<Kor3dVector>& normals = given[k].normals;
      for (const Kor3dVector& n : in.normals) {
        const double length = n.length();
        if (!(length > 0.0) || !std::isfinite(length))
          return KorResult::failure("transfinite patch: a sampled normal is zero or not finite");
        Kor3dVector unit = n / length;
        if (!normals.empty() && unit % normals.back() < 0.0) unit = -unit;
        normals.push_back(unit);
      }
    }
    given[k].transition = std::clamp(in.transition, 0, 2);
    given[k].continue_iso = in.continue_isoparametric;
  }
  int count = n;
  if (n == 3) {
    Edge& e = given[3].edge;
    e.straight = true;
    e.a = given[2].edge.point(1.0);
    e.b = given[0].edge.point(0.0);
    count = 4;
  }
  im.n_sides = n;
  im.alternative = n == 2 ? (alternative & 1) : ((alternative % 4) + 4) % 4;
  if (n == 2) {
    im.sides[0] = given[0];
    im.sides[1] = given[1];
  } else {
    for (int j = 0; j < 4; ++j) im.sides[j] = given[(j + im.alternative) % count];
  }
  im.PrepareCorners();
  // Isoparametric supports: five samples of the side on its nearest support.
  for (int j = 0; j < 4; ++j) {
    PatchSide& side = im.sides[j];
    if (side.transition < 1 || side.supports.empty() || !side.continue_iso || (j >= 2 && n == 2)) continue;
    KorUVPar uvs[5];
    const KorCgSurface* s = nullptr;
    bool same = true;
    for (int i = 0; i < 5 && same; ++i) {
      const KorCgSurface* w = nullptr;
      if (!Closest(side.supports, side.edge.point(i / 4.0), w, uvs[i]) || (s && w != s)) same = false;
      s = w;
    }
    if (!same || !s) continue;
    const KorInterval ru = s->range_u(), rv = s->range_v();
    bool uconst = true, vconst = true;
    for (int i = 1; i < 5; ++i) {
      if (std::fabs(uvs[i].u() - uvs[0].u()) > 1e-7 * ru.length()) uconst = false;
      if (std::fabs(uvs[i].v() - uvs[0].v()) > 1e-7 * rv.length()) vconst = false;
    }
    if (uconst == vconst) continue;
    side.iso = s;
    side.iso_dir = uconst ? 0 : 1;
    side.iso_scale = uconst ? ru.length() : rv.length();
    if (n > 2) {
      const double scale = im.IsoScale(j, *s, side.iso_dir, uconst ? uvs[0].u() : uvs[0].v());
      if (scale > 0.0 && std::isfinite(scale)) side.iso_scale = scale;
    }
  }
  // The supports' feet along each G1/G2 side, found once.
  for (int j = 0; j < 4; ++j) {
    PatchSide& side = im.sides[j];
    if (side.transition < 1 || side.supports.empty() || (j >= 2 && n == 2)) continue;
    const int samples = 33;
    for (int i = 0; i < samples && !side.supports.empty(); ++i) {
      const Kor3dPoint p = side.edge.point(static_cast<double>(i) / (samples - 1));
      for (const KorCgSurface* support : side.supports) {
        KorUVPar uv;
        double d = 0.0;
        if (KelCgSrfDistPt(support, p, 0.0, uv, d).failed()) {
          side.feet.clear();  // searched over the whole supports then
          i = samples;
          break;
        }
        side.feet.push_back(uv);
      }
    }
  }
  im.Prepare();
  return KorResult::success();
}

Kor3dPoint KorGtTransfiniteInterpolant::position(double u, double v) const {
  return impl_->Position(u, v);
}

double KorGtTransfiniteInterpolant::corner_t1(int corner) const {
  return corner >= 0 && corner < 4 ? impl_->t1[corner] : 0.0;
}

bool KorGtTransfiniteInterpolant::hold_boundary(KorSbQrt2Spline& spline, int keep[4]) const {
  return impl_->n_sides > 2 && impl_->HoldBoundary(spline, keep);
}

int KorGtTransfiniteInterpolant::degree() const {
  return std::max(impl_->m_u, impl_->m_v) >= 2 ? 5 : 3;
}

KorResult korgt_transfinite_patch(const std::vector<KorGtPatchSide>& sides, int alternative, double tolerance,
                                  KorCgSplineSurface*& result, KorGtTransfiniteReport* report) {
  result = nullptr;
  if (!std::isfinite(tolerance) || tolerance <= 0.0)
    return KorResult::failure("transfinite patch: the tolerance must be positive and finite");
  KorGtTransfiniteInterpolant interpolant;
  KorResult set = interpolant.set(sides, alternative);
  if (set.failed()) return set;
  const KorGtTransfiniteInterpolant::Impl& im = *interpolant.impl_;
  const int degree = interpolant.degree();
  int seg_u = std::max({1, im.sides[0].edge.segments, im.n_sides > 2 ? im.sides[2].edge.segments : 1});
  int seg_v = std::max({1, im.sides[1].edge.segments, im.n_sides > 2 ? im.sides[3].edge.segments : 1});
  seg_u = std::min(seg_u, 32);
  seg_v = std::min(seg_v, 32);

  KorGtTransfiniteReport local;
  std::unique_ptr<KorCgSplineSurface> best;
  for (int pass = 0; pass < 8; ++pass) {
    const int nu = seg_u * (degree + 2) + 1, nv = seg_v * (degree + 2) + 1;
    std::vector<double> us(nu), vs(nv);
    for (int i = 0; i < nu; ++i) us[i] = static_cast<double>(i) / (nu - 1);
    for (int j = 0; j < nv; ++j) vs[j] = static_cast<double>(j) / (nv - 1);
    std::vector<double> pts, su, sv;
    im.Grid(us, vs, pts, &su, &sv);
    for (double x : pts)
      if (!std::isfinite(x)) return KorResult::failure("transfinite patch: the surface is not finite");

    KorSbQrtBSpline bu(degree, KorInterval(0.0, 1.0), seg_u + 1, 1);
    KorSbQrtBSpline bv(degree, KorInterval(0.0, 1.0), seg_v + 1, 1);
    KorSbQrt2Spline spline(bu, bv, 3);
    KorApSurfaceFitOptions options;
    if (!im.HoldBoundary(spline, options.keep_boundary))
      return KorResult::failure("transfinite patch: the boundary rows could not be fitted");
    KorApFitReport fit;
    if (korap_fit_surface_grid(spline, nu, us.data(), nv, vs.data(), pts.data(), options, &fit).failed())
      return KorResult::failure("transfinite patch: the fit failed");
    auto surface = std::make_unique<KorCgSplineSurface>();
    if (surface->set_spl2_map(new KorSbQrt2Spline(spline)).failed())
      return KorResult::failure("transfinite patch: no surface");

    // Soundness against the plain Coons frame on the fit's grid.
    std::vector<double> ru(pts.size()), rv(pts.size()), rp(pts.size());
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        Kor3dPoint p;
        Kor3dVector a, b;
        surface->evaluate(KorUVPar(us[i], vs[j]), &p, &a, &b);
        const size_t o = (i + j * static_cast<size_t>(nu)) * 3;
        for (int c = 0; c < 3; ++c) {
          rp[o + c] = p[c];
          ru[o + c] = a[c];
          rv[o + c] = b[c];
        }
      }
    KorGtResultCheck check;
    check.add_grid(us.data(), nu, vs.data(), nv, rp.data(), ru.data(), rv.data(), su.data(), sv.data());
    const KorGtResultCheckReport verdict = check.report();
    if (!verdict.sound()) return verdict.result("transfinite patch");
    if (verdict.judged == 0) return KorResult::failure("transfinite patch: the result collapsed");

    // Deviation from the interpolant on the fit grid and halfway between.
    std::vector<double> mu(2 * nu - 1), mv(2 * nv - 1);
    for (int i = 0; i < 2 * nu - 1; ++i) mu[i] = static_cast<double>(i) / (2 * nu - 2);
    for (int j = 0; j < 2 * nv - 1; ++j) mv[j] = static_cast<double>(j) / (2 * nv - 2);
    std::vector<double> exact;
    im.Grid(mu, mv, exact, nullptr, nullptr);
    double worst = 0.0;
    Kor3dPoint where;
    for (size_t j = 0; j < mv.size(); ++j)
      for (size_t i = 0; i < mu.size(); ++i) {
        const Kor3dPoint r = surface->point_at(mu[i], mv[j]);
        const size_t o = (i + j * mu.size()) * 3;
        const Kor3dPoint e(exact[o], exact[o + 1], exact[o + 2]);
        const double d = r.distance(e);
        if (d > worst) {
          worst = d;
          where = r;
        }
      }
    local.fit_deviation = worst;
    local.fit_position = where;
    local.segments_u = seg_u;
    local.segments_v = seg_v;
    local.degree = degree;
    best = std::move(surface);
    if (worst <= tolerance) {
      local.tolerance_met = true;
      break;
    }
    local.tolerance_met = false;
    if (seg_u >= 32 && seg_v >= 32) break;
    seg_u = std::min(seg_u * 2, 32);
    seg_v = std::min(seg_v * 2, 32);
  }
  for (int c = 0; c < 4; ++c) local.corner_t1[c] = interpolant.corner_t1(c);
  if (report) *report = local;
  result = best.release();
  return local.tolerance_met ? KorResult::success()
                             : KorResult::warning("transfinite patch: the tolerance was not reached");
}
