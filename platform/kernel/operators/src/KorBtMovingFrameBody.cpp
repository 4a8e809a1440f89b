// The moving-frame body: building the ruled strip and reading frames from it.
#include "KorBtMovingFrameBody.h"

#include <algorithm>
#include <cmath>

#include "KelCgFit.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorGtDomainMode.h"
#include "KorSbQrtBSpline.h"

namespace {
// Turns stations into a one-face shell and reads frames back from such a surface. The strip is
// ruled between two rails, one through the origins and one a unit step along each x axis, so u
// runs along the spine and v across it. The surface lookup accepts any member of that shape, and
// KorBt_moving_frame_at then recovers origin, tangent and axes at a given u. Frames read between
// stations come from the fitted rails and are made orthogonal again.
bool frame_body_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}
bool frame_body_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
}  // namespace

// On failure shell is null and nothing built here is left over; on success the caller owns the new
// shell.
KorResult KorBt_make_moving_frame_body(const std::vector<Kor3dPoint>& origins, const std::vector<Kor3dVector>& xs,
                                       int domain_mode, KorBrShell*& shell) {
  shell = nullptr;
  if (origins.size() < 2 || origins.size() != xs.size()) return KorResult::failure("moving-frame body: stations");
  KorArray<Kor3dPoint> rail0, rail1;
  for (std::size_t i = 0; i < origins.size(); ++i) {
    if (!frame_body_finite(origins[i]) || !frame_body_finite(xs[i]) || std::fabs(xs[i].length() - 1.0) > 1e-6)
      return KorResult::failure("moving-frame body: station not frame_body_finite or x axis not of unit length");
    rail0.append(origins[i]);
    rail1.append(origins[i] + xs[i]);
  }
  // The degree must stay below the number of points: two stations give degree 1, three give 2,
  // four or more give 3.
  const int degree = origins.size() >= 4 ? 3 : static_cast<int>(origins.size()) - 1;
  KorCgSplineCurve* c0 = nullptr;
  KorCgSplineCurve* c1 = nullptr;
  // When the first rail fails the second is not attempted, so c1 is still null and deleting it
  // does nothing.
  if (KelCgCrvConvertPolygonToSpline(rail0, c0, degree).failed() ||
      KelCgCrvConvertPolygonToSpline(rail1, c1, degree).failed()) {
    delete c0;
    delete c1;
    return KorResult::failure("moving-frame body: rails");
  }
  KorArray<Kor3dPoint> p0, p1, net;
  c0->get_control_points(p0);
  c1->get_control_points(p1);
  // The net holds the whole origin rail first and then the whole offset rail, which is the row
  // order for two control points across.
  for (const Kor3dPoint& p : p0) net.append(p);
  for (const Kor3dPoint& p : p1) net.append(p);
  // The basis is copied before its curve is deleted. It serves both rails, hence the check below
  // that they have equally many control points.
  const KorSbQrtBSpline basis_u(c0->basis());
  delete c0;
  delete c1;
  const KorSbQrtBSpline basis_w(1, {0.0, 1.0}, {2, 2});
  auto* surface = new KorCgSplineSurface();
  if (p0.size() != p1.size() || surface->set(basis_u, basis_w, net, nullptr, true).failed()) {
    delete surface;
    return KorResult::failure("moving-frame body: surface");
  }
  if (domain_mode == 1 && korgt_apply_domain_mode(*surface, 1).failed()) {
    delete surface;
    return KorResult::failure("moving-frame body: domain");
  }
  KorArray<KorBrFace*> faces;
  faces.append(new KorBrFace(surface, true));
  shell = new KorBrShell(faces, 1e-6, 1e-6);
  return KorResult();
}

// Returns a surface still owned by the member, or null for a shell with several faces and for
// anything but a non-rational spline that is linear with two control points across.
const KorCgSurface* KorBt_moving_frame_surface(const KorCgEntity* member) {
  const KorCgSurface* surface = nullptr;
  if (const auto* shell = dynamic_cast<const KorBrShell*>(member)) {
    if (shell->n_faces() != 1) return nullptr;
    surface = shell->face(0)->geometry();
  } else if (const auto* face = dynamic_cast<const KorBrFace*>(member)) {
    surface = face->geometry();
  } else {
    surface = dynamic_cast<const KorCgSurface*>(member);
  }
  const auto* spline = dynamic_cast<const KorCgControlPointSurface*>(surface);
  if (!spline || !spline->is_valid() || spline->is_rational() || spline->degree_v() != 1 ||
      spline->n_control_points_v() != 2 || spline->n_control_points_u() < 2)
    return nullptr;
  return spline;
}

// Looks at the first member alone; later ones are not searched.
const KorCgSurface* KorBt_moving_frame_surface(const KorBtContainer* container) {
  if (!container || container->empty()) return nullptr;
  return KorBt_moving_frame_surface(container->member(0));
}

bool KorBt_moving_frame_at(const KorCgSurface* surface, double u, KorBtFrame& frame) {
  // NaN has to be refused before the clamp, which would pass it through.
  if (!surface || !std::isfinite(u)) return false;
  u = std::clamp(u, surface->uv_min().u(), surface->uv_max().u());
  const double w0 = surface->uv_min().v(), w1 = surface->uv_max().v();
  Kor3dPoint a, b;
  Kor3dVector du, dv;
  surface->evaluate(KorUVPar(u, w0), &a, &du, &dv);
  surface->evaluate(KorUVPar(u, w1), &b);
  Kor3dVector t = du;
  if (!t.normalize()) return false;
  // Between stations the ruling need not be perpendicular to the tangent or of unit length. With t
  // = (1, 0, 0) and b - a = (0.1, 1, 0), x becomes (0, 1, 0).
  Kor3dVector x = (b - a) - t * ((b - a) % t);
  if (!x.normalize()) return false;
  frame.origin = a;
  frame.tangent = t;
  frame.x = x;
  frame.y = t * x;
  return true;
}
