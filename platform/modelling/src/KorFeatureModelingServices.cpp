// Greville abscissae, local frames and difference vectors of spline faces and
// curves.
#include "KorFeatureModelingServices.h"

#include <cmath>

#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {
// Null comes back both for a null face and for a face whose geometry is not a control-point
// surface, so callers test one pointer for both cases.
const KorCgControlPointSurface* SplineOf(const KorBrFace* face) {
  return face ? dynamic_cast<const KorCgControlPointSurface*>(face->geometry()) : nullptr;
}
const KorCgControlPointCurve* SplineOf(const KorBrEdge* edge) {
  return edge ? dynamic_cast<const KorCgControlPointCurve*>(edge->geometry()) : nullptr;
}

// Coefficient i gets the mean of the p knots from index i + 1 on. With degree 2 and knots 0 0 0 1
// 1 1 the three results are 0, 0.5 and 1. The highest index read is n_coeff - 1 + p, so repeated
// knots must be listed one by one.
void Greville(const KorSbQrtBSpline& basis, KorArray<double>& out) {
  out.clear();
  KorArray<double> knots;
  basis.get_knots(knots);
  const int p = basis.degree();
  for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
    double sum = 0.0;
    for (int k = 1; k <= p; ++k) sum += knots[i + k];
    // Degree 0 has no knots to average, and dividing by p would fail, so the knot at i stands in.
    out.append(p > 0 ? sum / p : knots[i]);
  }
}

// Maps t linearly without clamping: t = 3 in [2, 4] goes to 5 in [0, 10]. A source range of zero
// length gives the start of the target range instead of a division by zero.
double Proportional(double t, const KorInterval& from, const KorInterval& to) {
  const double f = from.length() > 0.0 ? (t - from.start()) / from.length() : 0.0;
  return to.start() + f * to.length();
}

// The dot products are true coordinates only for unit, mutually perpendicular axes, which both
// GetFrame overloads produce.
Kor3dVector Local(const Kor3dCoordSys& frame, const Kor3dVector& d) {
  return Kor3dVector(d % frame.x_axis(), d % frame.y_axis(), d % frame.z_axis());
}
}  // namespace

FeatureModelingServices::FeatureModelingServices(const KorCgEntity* first, const KorCgEntity* second)
    : first_(first), second_(second) {}

void FeatureModelingServices::SetBoundaryObjects(const KorArray<KorCgEntity*>& boundaries, int) {
  boundaries_ = boundaries;
}

// Null entities are skipped, so one spline face or edge is enough. A face paired with an edge
// clears both flags and fails, leaving id untouched.
bool FeatureModelingServices::DetermineTransformID(int& id) const {
  bool faces = true, edges = true, any = false;
  for (const KorCgEntity* e : {first_, second_}) {
    if (!e) continue;
    any = true;
    faces = faces && SplineOf(dynamic_cast<const KorBrFace*>(e));
    edges = edges && SplineOf(dynamic_cast<const KorBrEdge*>(e));
  }
  if (!any || (!faces && !edges)) return false;
  id = faces ? SurfaceFrames : CurveFrames;
  return true;
}

bool FeatureModelingServices::CalculateGrevilleAbscissae(KorArray<double>& u, KorArray<double>& v, int computation,
                                                         const KorCgEntity* entity) const {
  // A given entity overrides computation, which otherwise picks the first (0) or second (1)
  // object; other values select nothing.
  const KorCgEntity* of = entity ? entity : (computation == 0 ? first_ : computation == 1 ? second_ : nullptr);
  if (!of) return false;
  if (auto* s = SplineOf(dynamic_cast<const KorBrFace*>(of))) {
    Greville(s->basis_u(), u);
    Greville(s->basis_v(), v);
    return u.size() > 0 && v.size() > 0;
  }
  if (auto* c = SplineOf(dynamic_cast<const KorBrEdge*>(of))) {
    Greville(c->basis(), u);
    // A curve has one parameter, so values left in v by an earlier call must go.
    v.clear();
    return u.size() > 0;
  }
  return false;
}

bool FeatureModelingServices::GetNormalFlag() const {
  auto* face = dynamic_cast<const KorBrFace*>(first_);
  return face && face->reversed_to_shell_normal();
}

// The y axis is built from z and x, not taken from Sv, so the frame stays orthonormal even where
// Su and Sv are not perpendicular. The previous frame plays no part here.
bool FeatureModelingServices::GetFrame(const KorCgSurface* surface, const KorUVPar& uv, Kor3dCoordSys& frame,
                                       const Kor3dCoordSys*, int id) {
  if (!surface || id != SurfaceFrames) return false;
  Kor3dPoint p;
  Kor3dVector su, sv;
  surface->evaluate(uv, &p, &su, &sv);
  const Kor3dVector n = su * sv;
  // The negated comparisons reject NaN as well as zero, before the divisions below; parallel or
  // vanishing derivatives end here.
  if (!(su.length() > 0.0) || !(n.length() > 0.0)) return false;
  const Kor3dVector e1 = su / su.length(), e3 = n / n.length();
  frame = Kor3dCoordSys(p, e1, e3 * e1, e3);
  return true;
}

// The frame has x along the tangent and y along a reference vector r. With a previous frame r is
// carried along the curve with little twist; without one it is just some perpendicular to the
// tangent.
bool FeatureModelingServices::GetFrame(const KorCgCurve* curve, double t, Kor3dCoordSys& frame,
                                       const Kor3dCoordSys* previous, int id) {
  if (!curve || id != CurveFrames) return false;
  Kor3dPoint p;
  Kor3dVector d;
  curve->evaluate(t, KorEvalFromRight, &p, &d);
  if (!(d.length() > 0.0)) return false;
  const Kor3dVector tangent = d / d.length();
  Kor3dVector r;
  if (previous) {
    // Double reflection: the previous frame moved to the new point and tangent.
    const Kor3dVector v1 = p - previous->origin();
    const double c1 = v1 % v1;
    Kor3dVector rl = previous->y_axis(), tl = previous->x_axis();
    // Reflects across the plane midway between the two origins: with v1 = (2, 0, 0), rl = (0.6,
    // 0.8, 0) becomes (-0.6, 0.8, 0). Coinciding origins define no such plane, so the step is
    // skipped.
    if (c1 > 0.0) {
      rl = rl - v1 * (2.0 / c1 * (v1 % rl));
      tl = tl - v1 * (2.0 / c1 * (v1 % tl));
    }
    // The second reflection takes the reflected old tangent onto the new one; if they already
    // agree, c2 is 0 and rl is kept.
    const Kor3dVector v2 = tangent - tl;
    const double c2 = v2 % v2;
    r = c2 > 0.0 ? rl - v2 * (2.0 / c2 * (v2 % rl)) : rl;
  } else {
    r = Kor3d_orthogonal_vector(tangent);
  }
  // Removes any part of r left along the tangent, so that the three axes stay perpendicular after
  // rounding.
  r = r - tangent * (r % tangent);
  if (!(r.length() > 0.0)) return false;
  r = r / r.length();
  frame = Kor3dCoordSys(p, tangent, r, tangent * r);
  return true;
}

// u and v are parameters of the second object. Each is carried proportionally to the first, and
// the offset between the two points is expressed in the first object's local frame. For faces v
// runs fastest, so pair (i, j) lands at i * v.size() + j. Use the vectors only on true, as a
// failing frame stops the loop midway.
bool FeatureModelingServices::ComputeDiffVectors(const KorArray<double>& u, const KorArray<double>& v, int id,
                                                 KorArray<Kor3dVector>& vectors) const {
  vectors.clear();
  const double sign = GetNormalFlag() ? -1.0 : 1.0;
  auto* f1 = dynamic_cast<const KorBrFace*>(first_);
  auto* f2 = dynamic_cast<const KorBrFace*>(second_);
  if (id == SurfaceFrames && SplineOf(f1) && SplineOf(f2)) {
    const KorCgSurface* s1 = f1->geometry();
    const KorCgSurface* s2 = f2->geometry();
    for (std::size_t i = 0; i < u.size(); ++i) {
      for (std::size_t j = 0; j < v.size(); ++j) {
        const KorUVPar at1(Proportional(u[i], s2->range_u(), s1->range_u()),
                           Proportional(v[j], s2->range_v(), s1->range_v()));
        Kor3dCoordSys frame;
        if (!GetFrame(s1, at1, frame, nullptr, id)) return false;
        vectors.append(Local(frame, s2->position(KorUVPar(u[i], v[j])) - frame.origin()) * sign);
      }
    }
    return vectors.size() > 0;
  }
  auto* e1 = dynamic_cast<const KorBrEdge*>(first_);
  auto* e2 = dynamic_cast<const KorBrEdge*>(second_);
  if (id == CurveFrames && SplineOf(e1) && SplineOf(e2)) {
    const KorCgCurve* c1 = e1->geometry();
    const KorCgCurve* c2 = e2->geometry();
    Kor3dCoordSys frame, previous;
    for (std::size_t i = 0; i < u.size(); ++i) {
      // GetFrame overwrites frame, so the last one is saved first. Each frame depends on its
      // predecessor, which makes the order of u matter; the first gets no predecessor because
      // frame is still default-built.
      previous = frame;
      const double t1 = Proportional(u[i], c2->range(), c1->range());
      if (!GetFrame(c1, t1, frame, i > 0 ? &previous : nullptr, id)) return false;
      vectors.append(Local(frame, c2->position(u[i]) - frame.origin()) * sign);
    }
    return vectors.size() > 0;
  }
  return false;
}

// Describes the second object, whose parameters ComputeDiffVectors also takes. An order is the
// degree plus one; for a curve order_v is 0 and the v arrays are emptied.
bool FeatureModelingServices::FillOrdersBreaksAndMults(int& order_u, int& order_v, KorArray<double>& breaks_u,
                                                       KorArray<double>& breaks_v, KorArray<int>& mults_u,
                                                       KorArray<int>& mults_v) const {
  if (auto* s = SplineOf(dynamic_cast<const KorBrFace*>(second_))) {
    order_u = s->basis_u().degree() + 1;
    order_v = s->basis_v().degree() + 1;
    s->basis_u().get_bp(breaks_u, mults_u);
    s->basis_v().get_bp(breaks_v, mults_v);
    return true;
  }
  if (auto* c = SplineOf(dynamic_cast<const KorBrEdge*>(second_))) {
    order_u = c->basis().degree() + 1;
    order_v = 0;
    c->basis().get_bp(breaks_u, mults_u);
    breaks_v.clear();
    mults_v.clear();
    return true;
  }
  return false;
}
