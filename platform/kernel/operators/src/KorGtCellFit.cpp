// One face's surface approximated as a non-rational B-spline on its own
// parametrisation, and the measured old-to-new distance.
#include "KorGtCellFit.h"

#include <algorithm>

#include "KorCgPlane.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGtApproximationOptions.h"
#include "KorGtOperatorResultQualities.h"
#include "KorGtSurfaceOffsetOperator.h"
#include "KorSbQrtBSpline.h"

namespace {
// The plane as the bilinear B-spline of its uv range (exact: the plane is
// affine in uv), raised to the smallest orders the options ask for.
KorCgSplineSurface* plane_as_spline(const KorCgPlane* plane, const KorGtApproximationOptions& options) {
  const KorUVPar lo = plane->uv_min(), hi = plane->uv_max();
  // Degree 1 with both end knots doubled gives two control points per direction, hence the four
  // corners below.
  const KorSbQrtBSpline bu(1, {lo.u(), hi.u()}, {2, 2});
  const KorSbQrtBSpline bv(1, {lo.v(), hi.v()}, {2, 2});
  KorArray<Kor3dPoint> net;
  // The corners are listed with u running fastest: (lo,lo), (hi,lo), (lo,hi), (hi,hi).
  net.append(plane->position(lo));
  net.append(plane->position(KorUVPar(hi.u(), lo.v())));
  net.append(plane->position(KorUVPar(lo.u(), hi.v())));
  net.append(plane->position(hi));
  auto* spline = new KorCgSplineSurface(bu, bv, net, nullptr, true);
  int min_order = -1, max_order = -1;
  options.get_approximation_order(2, 0, min_order, max_order);
  // Order is degree plus one, so a minimum order of 4 raises the degree to 3. The spline already
  // has order 2, so smaller or unset minimums need nothing.
  if (min_order > 2) spline->change_degree_u(min_order - 1);
  options.get_approximation_order(2, 1, min_order, max_order);
  if (min_order > 2) spline->change_degree_v(min_order - 1);
  return spline;
}
}  // namespace

namespace korgt_detail {

bool surface_meets_options(const KorCgSurface* s, const KorGtApproximationOptions& options) {
  // A null surface also fails this cast and returns false.
  const auto* spline = dynamic_cast<const KorCgSplineSurface*>(s);
  if (!spline || spline->is_rational()) return false;
  int order[2], segments[2];
  if (!KorGtOperatorResultQualitiesServices::surface_orders_and_segments(s, order, segments)) return false;
  for (int dir = 0; dir < 2; ++dir) {
    // Bounds that stay at -1, or are zero, are not enforced below.
    int min_order = -1, max_order = -1, min_segments = -1, max_segments = -1;
    options.get_approximation_order(2, dir, min_order, max_order);
    options.get_segmentation_range(2, dir, min_segments, max_segments);
    if (min_order > 0 && order[dir] < min_order) return false;
    if (max_order > 0 && order[dir] > max_order) return false;
    if (min_segments > 0 && segments[dir] < min_segments) return false;
    if (max_segments > 0 && segments[dir] > max_segments) return false;
  }
  return true;
}

KorResult approximate_surface(const KorCgSurface* s, const KorGtApproximationOptions& options,
                              std::unique_ptr<KorCgSurface>& made) {
  // Cleared first, so that every failure return leaves made null.
  made.reset();
  if (const auto* plane = dynamic_cast<const KorCgPlane*>(s)) {
    made.reset(plane_as_spline(plane, options));
    return KorResult();
  }
  KorGtSurfaceOffsetOperator fit;
  fit.set_approximation_options(options);
  fit.set_surface(s);
  fit.set_offset_distance(0.0);
  const KorResult r = fit.perform_operation();
  if (r.failed()) return r;
  // The fitted entity belongs to this function once fetched: made takes it over if it is a
  // surface, otherwise it is deleted before the failure returns.
  KorCgEntity* entity = nullptr;
  fit.get_offset_surface(entity);
  made.reset(dynamic_cast<KorCgSurface*>(entity));
  if (!made) {
    delete entity;
    return KorResult::failure("the fit gave no surface");
  }
  // Returns the fit's own result rather than a fresh success, so a warning from it reaches the
  // caller.
  return r;
}

int measurement_samples(const KorCgSurface* made, int at_least) {
  constexpr int kMostSamples = 129;
  int order[2], segments[2];
  if (!KorGtOperatorResultQualitiesServices::surface_orders_and_segments(made, order, segments)) return at_least;
  // Segment counts of 10 and 3 give 41 samples, while 50 would give 201 and is cut to 129. The
  // upper limit rises with at_least because std::clamp needs its low bound not above its high one.
  return std::clamp(4 * std::max(segments[0], segments[1]) + 1, at_least, std::max(at_least, kMostSamples));
}

double measured_distance(const KorCgSurface* old, const KorCgSurface* made, int samples,
                         const std::function<KorUVPar(const KorUVPar&)>& map, Kor3dPoint& point, Kor3dPoint& position) {
  // If no grid point shows a distance above zero, 0 is returned and point and position keep the
  // caller's values.
  double worst = 0.0;
  const KorUVPar lo = old->uv_min(), hi = old->uv_max();
  for (int iu = 0; iu < samples; ++iu)
    for (int iv = 0; iv < samples; ++iv) {
      // Requires samples of at least 2, since one sample would divide zero by zero; the grid
      // includes the box's edges.
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * iu / (samples - 1.0),
                        lo.v() + (hi.v() - lo.v()) * iv / (samples - 1.0));
      const Kor3dPoint a = old->position(uv), b = made->position(map ? map(uv) : uv);
      if (a.distance(b) > worst) {
        worst = a.distance(b);
        point = a;
        position = b;
      }
    }
  return worst;
}

}  // namespace korgt_detail
