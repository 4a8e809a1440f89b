// The approximation of one face's surface as a non-rational B-spline on its
// own parametrisation, shared by the in-place shell approximation and the
// chessboard approximation: whether a surface already meets the options, a
// plane as its exact bilinear spline, the fit of any other surface (the
// surface-offset core at distance 0, refined until the tolerance is met or a
// limit is reached), and the measured old-to-new distance.
#pragma once

#include <functional>
#include <memory>

#include "Kor3d.h"
#include "KorResult.h"
#include "KorUVPar.h"

class KorCgSurface;
class KorGtApproximationOptions;

namespace korgt_detail {

// A non-rational B-spline surface whose orders and segment counts lie in the
// option ranges.
bool surface_meets_options(const KorCgSurface* s, const KorGtApproximationOptions& options);

// The surface as a non-rational B-spline within the options on the same
// parametrisation (`made`, owned by the caller): a plane exactly (its
// bilinear spline, raised to the smallest orders asked), any other surface
// fitted. A fit that misses the tolerance at the limits gives a warning;
// failure (made null) when no fit can be made.
KorResult approximate_surface(const KorCgSurface* s, const KorGtApproximationOptions& options,
                              std::unique_ptr<KorCgSurface>& made);

// Samples per direction for measuring `made`: at least `at_least`, and four
// per segment of a control-point surface so that no segment's bulge falls
// between them, up to 129.
int measurement_samples(const KorCgSurface* made, int at_least);

// The largest distance between `old` and `made` over a samples x samples grid
// of `old`'s parameter box, `made` evaluated at map(uv of old) (the same
// parameter when map is empty); the old and the new point there.
double measured_distance(const KorCgSurface* old, const KorCgSurface* made, int samples,
                         const std::function<KorUVPar(const KorUVPar&)>& map, Kor3dPoint& point, Kor3dPoint& position);

}  // namespace korgt_detail
