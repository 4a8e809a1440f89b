// The exact offset of a surface: its distance (constant or blended from the
// corners), the limit normal at degenerate points, and its points on grids of
// parameters, evaluated a block of rows at a time.
#include "KorGtOffsetCore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <queue>

#include "Kor3dResObj.h"
#include "KorApFit.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGt.h"
#include "KorGtOffsetCoreInternal.h"
#include "KorGtOwnBasis.h"
#include "KorJournal.h"
#include "KorSb.h"
#include "KorSbQrt2Spline.h"

// Computes points displaced from a surface along its unit normal by a signed distance.
// evaluate_grid prepares the u basis once with prepare_columns and passes all rows to
// evaluate_rows, which can equally be called for a block of rows with the same gu and with gv and
// work reused. There the normal is the cross product of the two partials, or comes from
// limit_normal where that product vanishes, and distance() scales it. Grids hold three doubles per
// point with u running fastest.
double KorGtExactOffset::distance(double u, double v) const {
  if (!rq_.variable) return rq_.sign * rq_.distance[0];
  const double du = rq_.corner_hi.u() - rq_.corner_lo.u(), dv = rq_.corner_hi.v() - rq_.corner_lo.v();
  // The fractions are not clamped, so parameters outside the corner box extrapolate the blend. A
  // box without width in a direction takes 0, the minimum corner's side, instead of dividing by
  // zero.
  const double s = du > 0.0 ? (u - rq_.corner_lo.u()) / du : 0.0;
  const double t = dv > 0.0 ? (v - rq_.corner_lo.v()) / dv : 0.0;
  const double* d = rq_.distance;
  // The four weights add up to 1. At s = t = 0.5 each corner counts 0.25, so distances 1, 2, 3 and
  // 4 blend to 2.5.
  const double value = (1 - s) * (1 - t) * d[KorGt::CORNER_UMIN_VMIN] + (1 - s) * t * d[KorGt::CORNER_UMIN_VMAX] +
                       s * t * d[KorGt::CORNER_UMAX_VMAX] + s * (1 - t) * d[KorGt::CORNER_UMAX_VMIN];
  return rq_.sign * value;
}

bool KorGtExactOffset::limit_normal(double u, double v, Kor3dVector& n) const {
  const double hu = 1e-7 * (rq_.hi.u() - rq_.lo.u()), hv = 1e-7 * (rq_.hi.v() - rq_.lo.v());
  // The step points towards the far half of the range, so a point on the upper boundary is probed
  // from inside the domain.
  const double su = u < 0.5 * (rq_.lo.u() + rq_.hi.u()) ? 1.0 : -1.0;
  const double sv = v < 0.5 * (rq_.lo.v() + rq_.hi.v()) ? 1.0 : -1.0;
  // A step in v alone comes first, then u alone, then both. The first neighbour with a usable
  // cross product decides, and n stays untouched when none has one.
  const double steps[3][2] = {{0.0, sv * hv}, {su * hu, 0.0}, {su * hu, sv * hv}};
  for (const auto& st : steps) {
    Kor3dPoint p;
    Kor3dVector a, b;
    rq_.surface->evaluate(KorUVPar(u + st[0], v + st[1]), &p, &a, &b);
    Kor3dVector c = a * b;
    const double scale = a.sq_length() + b.sq_length();
    const double len = c.length();
    // Both len and scale grow with the square of the derivatives' size, so the ratio test does not
    // depend on the model's units.
    if (offset_is_finite(len) && scale > 0.0 && len > 1e-12 * scale) {
      n = c / len;
      return true;
    }
  }
  return false;
}

KorResult KorGtExactOffset::evaluate_grid(const std::vector<double>& us, const std::vector<double>& vs,
                                          std::vector<double>& out, std::vector<double>* su,
                                          std::vector<double>* sv) const {
  const std::size_t n = us.size() * vs.size() * 3;
  out.resize(n);
  if (su) su->resize(n);
  if (sv) sv->resize(n);
  KorSbGridBasis gu, gv;
  std::vector<double> work;
  if (prepare_columns(us, gu).failed()) return fail("the surface could not be evaluated on the sample grid");
  return evaluate_rows(us, gu, vs.data(), vs.size(), out.data(), su ? su->data() : nullptr, sv ? sv->data() : nullptr,
                       gv, work);
}

KorResult KorGtExactOffset::prepare_columns(const std::vector<double>& us, KorSbGridBasis& gu) const {
  // For other surface kinds gu stays as it was passed in; evaluate_rows makes the same type test
  // and then does not read it.
  if (!rq_.surface->isA(KorCgControlPointSurface::type_id())) return KorResult();
  const auto& cps = static_cast<const KorCgControlPointSurface&>(*rq_.surface);
  return gu.init(cps.basis_u(), us.data(), us.size(), 1);
}

KorResult KorGtExactOffset::evaluate_rows(const std::vector<double>& us, const KorSbGridBasis& gu, const double* vs,
                                          std::size_t nv, double* out, double* su, double* sv, KorSbGridBasis& gv,
                                          std::vector<double>& work) const {
  const std::size_t nu = us.size(), n = nu * nv;
  // The buffer holds the points plus whichever partials the caller did not ask for. With su null
  // and sv given that is 6n doubles, DU starting at 3n; with both null it is 9n and DV starts at
  // 6n.
  work.resize(n * 3 * (1 + (su ? 0 : 1) + (sv ? 0 : 1)));
  double* P = work.data();
  double* DU = su ? su : P + n * 3;
  double* DV = sv ? sv : P + n * 3 * (su ? 1 : 2);
  const KorCgSurface& s = *rq_.surface;
  if (s.isA(KorCgControlPointSurface::type_id())) {
    const auto& cps = static_cast<const KorCgControlPointSurface&>(s);
    // The size test catches a u basis prepared for a different set of columns, which would not
    // match the buffers laid out for nu.
    if (gu.size() != nu || gv.init(cps.basis_v(), vs, nv, 1).failed() || cps.evaluate_grid(gu, gv, P, DU, DV).failed())
      return fail("the surface could not be evaluated on the sample grid");
  } else {
    for (std::size_t j = 0; j < nv; ++j)
      for (std::size_t i = 0; i < nu; ++i) {
        Kor3dPoint p;
        Kor3dVector a, b;
        s.evaluate(KorUVPar(us[i], vs[j]), &p, &a, &b);
        const std::size_t k = (i + j * nu) * 3;
        for (int c = 0; c < 3; ++c) {
          P[k + c] = p[c];
          DU[k + c] = a[c];
          DV[k + c] = b[c];
        }
      }
  }
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i) {
      const std::size_t k = (i + j * nu) * 3;
      const Kor3dVector a(DU[k], DU[k + 1], DU[k + 2]), b(DV[k], DV[k + 1], DV[k + 2]);
      Kor3dVector c = a * b;
      const double scale = a.sq_length() + b.sq_length();
      const double len = c.length();
      Kor3dVector nrm;
      if (offset_is_finite(len) && scale > 0.0 && len > 1e-12 * scale) {
        nrm = c / len;
      } else if (!offset_is_finite(len) || !offset_is_finite(scale) || !limit_normal(us[i], vs[j], nrm)) {
        char text[160];
        std::snprintf(text, sizeof text, "degenerate normal at (%.9g, %.9g): the offset is not defined there", us[i],
                      vs[j]);
        return fail(text);
      }
      const double d = distance(us[i], vs[j]);
      // The point itself is the surface's own at (u, v); only the direction may have been borrowed
      // from a neighbour.
      for (int q = 0; q < 3; ++q) out[k + q] = P[k + q] + d * nrm[q];
      if (!offset_is_finite(out[k]) || !offset_is_finite(out[k + 1]) || !offset_is_finite(out[k + 2])) {
        char text[160];
        std::snprintf(text, sizeof text, "the surface gives no finite point at (%.9g, %.9g)", us[i], vs[j]);
        return fail(text);
      }
    }
  return KorResult();
}
