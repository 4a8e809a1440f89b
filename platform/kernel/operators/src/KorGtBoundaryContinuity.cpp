// Continuity of a surface against its neighbours along a boundary side.
#include "KorGtBoundaryContinuity.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KelCgDist.h"
#include "KorCgCurve.h"
#include "KorCgJets.h"
#include "KorCgSurface.h"

namespace {
// Walks along one side of a surface's parameter box and records the worst gap, normal angle,
// curvature difference and curvature-rate difference against neighbouring surfaces, or only the
// gap to a curve. For each sample korgt_boundary_uv gives the parameter, Nearest finds the closest
// neighbour and its foot point, and the orders are then tried in rising sequence. A sample whose
// frame or step fails drops its remaining orders but keeps the lower ones already noted. Note
// holds the running maximum and its position, and each foot point found seeds the next search.
constexpr double kCurvatureFloor = 1e-6;

// Normal curvature of the surface at uv in the tangent direction d (d need
// not be tangent: its tangential part counts); n is the normal to use.
bool NormalCurvature(const KorCgSurfaceEval& surface, const KorUVPar& uv, const Kor3dVector& d, const Kor3dVector& n,
                     double& curvature, KorUVVec* step = nullptr) {
  KorCgSurfaceJet jet;
  surface.evaluate_jet(uv, jet, 2);
  const Kor3dVector& su = jet.du();
  const Kor3dVector& sv = jet.dv();
  const double g11 = su % su, g12 = su % sv, g22 = sv % sv;
  const double det = g11 * g22 - g12 * g12;
  // Rejects vanishing or parallel derivatives. Both sides scale with the fourth power of length,
  // so the test does not depend on the units.
  if (!(det > 1e-30 * (g11 + g22) * (g11 + g22))) return false;
  const double r1 = d % su, r2 = d % sv;
  // Solves for a and b so that a * su + b * sv is the projection of d onto the tangent plane. With
  // su = (2,0,0), sv = (0,1,0) and d = (1,0,5), r1 = 2, det = 4 and a = 0.5, which gives t =
  // (1,0,0).
  const double a = (g22 * r1 - g12 * r2) / det;
  const double b = (g11 * r2 - g12 * r1) / det;
  const Kor3dVector t = a * su + b * sv;
  const double len2 = t % t;
  if (!(len2 > 0.0)) return false;
  // Second fundamental form along t. Its sign follows n, so two surfaces compare properly only
  // with normals on the same side; dividing by len2 removes the length of d.
  const double second = a * a * (jet.duu() % n) + 2.0 * a * b * (jet.duv() % n) + b * b * (jet.dvv() % n);
  curvature = second / len2;
  if (step) {
    const double len = std::sqrt(len2);
    *step = KorUVVec(a / len, b / len);
  }
  return std::isfinite(curvature);
}

double Clamp(double x, double lo, double hi) {
  return std::max(lo, std::min(hi, x));
}

struct Neighbours {
  const KorCgSurface* const* list;
  int n;
  // seeds[k] has a meaning only where seeded[k] is true; it is the last foot parameter found on
  // neighbour k.
  std::vector<KorUVPar> seeds;
  std::vector<bool> seeded;
};

// The nearest neighbour to p: index, uv and foot point.
bool Nearest(Neighbours& nb, const Kor3dPoint& p, int& which, KorUVPar& uv, Kor3dPoint& foot, double& distance) {
  which = -1;
  distance = 0.0;
  for (int k = 0; k < nb.n; ++k) {
    const KorCgSurface* s = nb.list[k];
    KorUVPar found;
    double d = 0.0;
    Kor3dPoint f;
    KorResult r =
        nb.seeded[k] ? KelCgSrfDistPt(s, p, 0.0, found, d, nb.seeds[k], &f) : KelCgSrfDistPt(s, p, 0.0, found, d, &f);
    // A neighbour whose search fails is passed over and keeps its earlier seed; the function
    // returns false only if every one fails.
    if (r.failed()) continue;
    // A seeded search may stop in a local minimum: confirm far answers globally.
    if (nb.seeded[k] && d > 1e-6) {
      KorUVPar g;
      double dg = 0.0;
      Kor3dPoint fg;
      if (!KelCgSrfDistPt(s, p, 0.0, g, dg, &fg).failed() && dg < d) {
        found = g;
        d = dg;
        f = fg;
      }
    }
    nb.seeds[k] = found;
    nb.seeded[k] = true;
    // The strict comparison lets the lower index win a tie.
    if (which < 0 || d < distance) {
      which = k;
      distance = d;
      uv = found;
      foot = f;
    }
  }
  return which >= 0;
}

bool SideOk(const KorCgSurfaceEval& surface, int side, int samples) {
  // At least two samples are needed because the callers divide by samples - 1.
  if (side < 0 || side > 3 || samples < 2) return false;
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  return std::isfinite(lo.u()) && std::isfinite(hi.u()) && std::isfinite(lo.v()) && std::isfinite(hi.v()) &&
         hi.u() > lo.u() && hi.v() > lo.v();
}

void Note(KorGtBoundaryContinuity& out, int order, double value, const Kor3dPoint& where) {
  // A negative stored deviation is always replaced, so a first value of 0 is recorded too; on
  // equal values the earlier position stays.
  if (!(value <= out.deviation[order]) || out.deviation[order] < 0.0) {
    out.deviation[order] = value;
    out.position[order] = where;
  }
}
}  // namespace

// Sides 2 and 3 run backwards to close the loop. For a box from (0,0) to (2,1) and r = 0.25, sides
// 0 to 3 give (0.5,0), (2,0.25), (1.5,1) and (0,0.75).
KorUVPar korgt_boundary_uv(const KorCgSurfaceEval& surface, int side, double r) {
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  const double u = lo.u() + (hi.u() - lo.u()) * r;
  const double v = lo.v() + (hi.v() - lo.v()) * r;
  const double ub = hi.u() - (hi.u() - lo.u()) * r;
  const double vb = hi.v() - (hi.v() - lo.v()) * r;
  // Counter-clockwise in uv, so that n x t points into the surface.
  switch (side) {
    case 0:
      return KorUVPar(u, lo.v());
    case 1:
      return KorUVPar(hi.u(), v);
    case 2:
      return KorUVPar(ub, hi.v());
    default:
      return KorUVPar(lo.u(), vb);
  }
}

KorResult korgt_measure_boundary_continuity(const KorCgSurfaceEval& surface, int side, const KorCgSurface& neighbour,
                                            int samples, int order, KorGtBoundaryContinuity& out) {
  const KorCgSurface* list[1] = {&neighbour};
  return korgt_measure_boundary_continuity(surface, side, list, 1, samples, order, out);
}

KorResult korgt_measure_boundary_continuity(const KorCgSurfaceEval& surface, int side,
                                            const KorCgSurface* const* neighbours, int n_neighbours, int samples,
                                            int order, KorGtBoundaryContinuity& out) {
  out = KorGtBoundaryContinuity();
  if (!SideOk(surface, side, samples) || order < 0 || order > 3 || !neighbours || n_neighbours < 1)
    return KorResult::failure("continuity: bad side, sample count, order or neighbours");
  for (int k = 0; k < n_neighbours; ++k)
    if (!neighbours[k] || !neighbours[k]->is_valid()) return KorResult::failure("continuity: invalid neighbour");

  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  Kor3dPoint c0, c1;
  surface.evaluate(lo, &c0);
  surface.evaluate(hi, &c1);
  // Step of the curvature rates: a thousandth of the surface's size.
  double size = c0.distance(c1);
  {
    Kor3dPoint a, b;
    surface.evaluate(KorUVPar(lo.u(), hi.v()), &a);
    surface.evaluate(KorUVPar(hi.u(), lo.v()), &b);
    size = std::max(size, a.distance(b));
  }
  // The larger diagonal sets the step: a size of 200 gives 0.2, and anything below 1e-3 gives
  // 1e-6, so later divisions by h stay defined.
  const double h = std::max(size, 1e-3) * 1e-3;

  Neighbours nb{neighbours, n_neighbours, std::vector<KorUVPar>(n_neighbours), std::vector<bool>(n_neighbours, false)};
  for (int i = 0; i < samples; ++i) {
    // r reaches both 0 and 1, so the two corners of the side are measured as well.
    const double r = static_cast<double>(i) / (samples - 1);
    const KorUVPar uv = korgt_boundary_uv(surface, side, r);
    Kor3dPoint p;
    surface.evaluate(uv, &p);
    int which = -1;
    KorUVPar quv;
    Kor3dPoint q;
    double gap = 0.0;
    if (!Nearest(nb, p, which, quv, q, gap)) return KorResult::failure("continuity: no closest point on a neighbour");
    Note(out, 0, gap, p);
    if (order < 1) continue;
    const KorCgSurface& other = *neighbours[which];
    Kor3dVector ns, nn;
    if (!surface.normal(uv, ns) || !other.normal(quv, nn)) continue;  // degenerate frame: no angle there
    // Rounding can push the product of two unit normals just past 1, where acos would give NaN.
    const double cosine = Clamp(ns % nn, -1.0, 1.0);
    // The absolute value ignores which way each surface is oriented, so the angle lies between 0
    // and pi/2.
    const double angle = std::acos(std::fabs(cosine));
    Note(out, 1, angle, p);
    if (order < 2) continue;
    // Turns the neighbour's normal to the surface's side; otherwise equal bends would show
    // curvatures of opposite sign.
    if (cosine < 0.0) nn = -nn;
    // Boundary tangent in the side's running direction.
    const double dr = 1e-6;
    // Clamping r makes the difference one-sided at the corners, which is enough because only the
    // direction is used.
    const KorUVPar ahead = korgt_boundary_uv(surface, side, std::min(1.0, r + dr));
    const KorUVPar behind = korgt_boundary_uv(surface, side, std::max(0.0, r - dr));
    Kor3dPoint pa, pb;
    surface.evaluate(ahead, &pa);
    surface.evaluate(behind, &pb);
    Kor3dVector t = pa - pb;
    if (!t.normalize()) continue;
    Kor3dVector d = ns * t;
    if (!d.normalize()) continue;
    // The direction across the boundary is projected into the neighbour's tangent plane, so both
    // curvatures are taken along matching directions even where the normals differ.
    Kor3dVector dn = d - (d % nn) * nn;
    if (!dn.normalize()) continue;
    double ks = 0.0, kn = 0.0;
    KorUVVec ss, sn;
    if (!NormalCurvature(surface, uv, d, ns, ks, &ss) || !NormalCurvature(other, quv, dn, nn, kn, &sn)) continue;
    // Relative difference: 0.02 against 0.01 gives 0.5, and opposite signs can reach 2. The floor
    // keeps two nearly flat surfaces from dividing by almost zero.
    const double g2 = std::fabs(ks - kn) / std::max({std::fabs(ks), std::fabs(kn), kCurvatureFloor});
    Note(out, 2, g2, p);
    if (order < 3) continue;
    // One step h in space along d: inward on the surface, outward on the neighbour.
    Kor3dVector sdu, sdv, ndu, ndv;
    surface.evaluate(uv, nullptr, &sdu, &sdv);
    other.evaluate(quv, nullptr, &ndu, &ndv);
    // Length in space of the uv step, used to rescale it so that both surfaces move by about h.
    const double ls = (ss.du() * sdu + ss.dv() * sdv).length();
    const double ln = (sn.du() * ndu + sn.dv() * ndv).length();
    if (!(ls > 0.0) || !(ln > 0.0)) continue;
    KorUVPar uvIn(uv.u() + ss.du() * h / ls, uv.v() + ss.dv() * h / ls);
    KorUVPar uvOut(quv.u() - sn.du() * h / ln, quv.v() - sn.dv() * h / ln);
    // A step can leave the parameter box, for example near a corner; only the rate is then
    // skipped.
    if (!surface.in_range(uvIn) || !other.in_range(uvOut)) continue;
    Kor3dVector nsIn, nnOut;
    if (!surface.normal(uvIn, nsIn) || !other.normal(uvOut, nnOut)) continue;
    if (nnOut % nn < 0.0) nnOut = -nnOut;
    double ksIn = 0.0, knOut = 0.0;
    if (!NormalCurvature(surface, uvIn, d, nsIn, ksIn) || !NormalCurvature(other, uvOut, dn, nnOut, knOut)) continue;
    // Both rates are taken along d: from the boundary inward on the surface, and from outside up
    // to the boundary on the neighbour.
    const double rateS = (ksIn - ks) / h;
    const double rateN = (kn - knOut) / h;
    // The arctangent turns unbounded rates into angles, so rates of 1 and 0 differ by pi/4.
    Note(out, 3, std::fabs(std::atan(rateS) - std::atan(rateN)), p);
  }
  // Set only after the whole loop, so a search failure midway leaves this field at its default
  // although some deviations may be filled.
  out.samples = samples;
  return KorResult::success();
}

KorResult korgt_measure_boundary_distance(const KorCgSurfaceEval& surface, int side, const KorCgCurve& curve,
                                          int samples, KorGtBoundaryContinuity& out) {
  out = KorGtBoundaryContinuity();
  if (!SideOk(surface, side, samples) || !curve.is_valid())
    return KorResult::failure("continuity: bad side, sample count or curve");
  double seed = 0.0;
  bool seeded = false;
  for (int i = 0; i < samples; ++i) {
    const double r = static_cast<double>(i) / (samples - 1);
    Kor3dPoint p;
    surface.evaluate(korgt_boundary_uv(surface, side, r), &p);
    double t = 0.0, d = 0.0;
    KorResult found = seeded ? KelCgCrvDistPt(&curve, p, 0.0, t, d, seed) : KelCgCrvDistPt(&curve, p, 0.0, t, d);
    // The seeded answer may be only a local minimum, so a distant one is checked by an unseeded
    // search and replaced if that is nearer.
    if (seeded && !found.failed() && d > 1e-6) {
      double tg = 0.0, dg = 0.0;
      if (!KelCgCrvDistPt(&curve, p, 0.0, tg, dg).failed() && dg < d) {
        t = tg;
        d = dg;
      }
    }
    if (found.failed()) return KorResult::failure("continuity: no closest point on the curve");
    seed = t;
    seeded = true;
    Note(out, 0, d, p);
  }
  out.samples = samples;
  return KorResult::success();
}
