// The moving-frame body: the form in which the moving-frames operator hands a
// family of frames along a spine to the sweep, the tubing and local-plane
// readers.
//
// The body is one shell of one face on a ruled B-spline surface
//   F(u, w) = C(u) + w X(u),  w in [0, 1],
// C running along the spine and X the unit x axis of the frame at C(u),
// normal to the spine's tangent T; the frame's y axis is T x X. The rails
// C and C + X are cubic splines through the frames' stations (uniform in u),
// so that X read from the ruling at any u lies within the interpolation error
// of the computed frames (far below the angle tolerance 0.01 rad at the
// station density used). u runs over [0, 1] (domain mode 0) or over the arc
// length of the middle ruling (domain mode 1, KorGtDomainMode.h), linearly
// over the spine stretch the frames cover.
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBrShell;
class KorBtContainer;
class KorCgEntity;
class KorCgSurface;

// A new shell (owned by the caller) of the body through the stations:
// origins[i] and unit x axes xs[i] at u = i / (n - 1) before the domain mode.
// Fails for fewer than two stations, sizes that differ, non-finite values or
// an x axis that is not of unit length within 1e-6.
KOR_OPERATORS_API KorResult KorBt_make_moving_frame_body(const std::vector<Kor3dPoint>& origins,
                                                         const std::vector<Kor3dVector>& xs, int domain_mode,
                                                         KorBrShell*& shell);

// The ruled surface of a moving-frame body: the member (or first member of a
// container) that is a shell of one face, a face or a surface whose surface is
// a strip (a spline surface of degree 1 and two control rows in w). Null
// otherwise (the body is not a strip).
KOR_OPERATORS_API const KorCgSurface* KorBt_moving_frame_surface(const KorCgEntity* member);
KOR_OPERATORS_API const KorCgSurface* KorBt_moving_frame_surface(const KorBtContainer* container);

// The frame at u (clamped to the surface's range): origin C(u), unit tangent
// T, unit x axis X (made normal to T), y = T x X. False when the ruling or
// the tangent vanishes there.
struct KorBtFrame {
  Kor3dPoint origin;
  Kor3dVector tangent, x, y;
};
KOR_OPERATORS_API bool KorBt_moving_frame_at(const KorCgSurface* surface, double u, KorBtFrame& frame);
