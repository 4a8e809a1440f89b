// BLXExtract3d: directions read from the geometry of host bodies.
#include "BLXExtract3d.h"

#include <cmath>

#include "BLXKorBody.h"
#include "KorBr.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"

namespace {

// Samples taken along a curve or across a face to tell whether it is
// straight or planar, and to sum a curve's area vector.
constexpr int kCurveSamples = 64;
// Six steps each way, ends included, give a grid of 7 by 7 points.
constexpr int kFaceSamples = 6;

// Relative tolerance of straightness and planarity: distances from the chord
// or plane within this share of the geometry's size count as on it.
constexpr double kFlatShare = 1e-9;

// Writing the test as !(n > 0.0) also rejects NaN, which n <= 0.0 would let through. On failure
// `out` is not touched.
bool Unit(Kor3dVector v, Kor3dVector& out) {
  const double n = v.length();
  if (!(n > 0.0) || !std::isfinite(n)) return false;
  out = v / n;
  return true;
}

// Direction of a curve over [t0, t1], the sense flipped when `reversed`.
bool CurveDirection(const KorCgCurve& curve, double t0, double t1, bool reversed, int method, Kor3dVector& out) {
  if (!(t1 > t0) || !std::isfinite(t0) || !std::isfinite(t1)) return false;
  Kor3dPoint points[kCurveSamples + 1];
  for (int i = 0; i <= kCurveSamples; ++i) points[i] = curve.position(t0 + (t1 - t0) * i / kCurveSamples);
  const Kor3dVector chord = points[kCurveSamples] - points[0];
  double size = 0.0;
  // The length of the sampled polygon serves as the scale, since the chord of a closed curve is
  // zero. A length of 100 gives a tolerance of 1e-7.
  for (int i = 1; i <= kCurveSamples; ++i) size += (points[i] - points[i - 1]).length();
  if (!(size > 0.0) || !std::isfinite(size)) return false;
  const double flat = kFlatShare * size;
  Kor3dVector along;
  bool straight = Unit(chord, along);
  for (int i = 1; straight && i < kCurveSamples; ++i) {
    const Kor3dVector off = points[i] - points[0];
    // Here % is the dot product and * between vectors the cross product. Taking away the part
    // along the chord leaves the distance from it.
    if ((off - along * (off % along)).length() > flat) straight = false;
  }
  Kor3dVector result;
  if (straight || method == 0) {
    // A chord within the tolerance counts as closed, since rounding alone could decide its
    // direction.
    if (!Unit(chord, result) || chord.length() <= flat) return false;
  } else {
    // Area vector of the polygon closed by the chord (Newell's sum).
    Kor3dVector area(0.0, 0.0, 0.0);
    for (int i = 0; i <= kCurveSamples; ++i) {
      // Measuring from the first point keeps the products small for curves far from the origin.
      // The index wraps from 64 to 0 to close the polygon.
      const Kor3dVector a = points[i] - points[0];
      const Kor3dVector b = points[(i + 1) % (kCurveSamples + 1)] - points[0];
      area += a * b;
    }
    // The sum is twice the enclosed area, hence the half: a unit square sums to length 2. An area
    // is compared, so the length tolerance is squared.
    if (!Unit(area, result) || area.length() * 0.5 <= flat * flat) return false;
    // The area vector exists for a twisted curve too, so each sample must also lie in the plane
    // through the first point.
    for (int i = 1; i <= kCurveSamples; ++i)
      if (std::fabs((points[i] - points[0]) % result) > flat) return false;
  }
  // Running a curve backwards turns both its chord and its area normal round, so one flip serves
  // both methods.
  out = reversed ? -result : result;
  return true;
}

// Oriented normal of a planar surface over its uv box; `sign` -1 flips it.
bool PlaneNormal(const KorCgSurfaceEval& surface, int sign, Kor3dVector& out) {
  const KorUVPar lo = surface.uv_min();
  const KorUVPar hi = surface.uv_max();
  Kor3dVector first;
  // The normal at the middle of the box is the reference that every grid point is compared with.
  if (!surface.normal(KorUVPar(0.5 * (lo.u() + hi.u()), 0.5 * (lo.v() + hi.v())), first)) return false;
  const Kor3dPoint origin = surface.position(lo);
  // The diagonal plus one side, so the size does not rest on a single pair of corners that might
  // coincide.
  const double size =
      (surface.position(hi) - origin).length() + (surface.position(KorUVPar(hi.u(), lo.v())) - origin).length();
  if (!(size > 0.0) || !std::isfinite(size)) return false;
  for (int i = 0; i <= kFaceSamples; ++i)
    for (int j = 0; j <= kFaceSamples; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / kFaceSamples, lo.v() + (hi.v() - lo.v()) * j / kFaceSamples);
      Kor3dVector n;
      // For unit normals the cross product's length is the sine of the angle between them; the
      // limit comes to 1e-6.
      if (!surface.normal(uv, n) || (n * first).length() > kFlatShare * 1e3) return false;
      if (std::fabs((surface.position(uv) - origin) % first) > kFlatShare * size) return false;
    }
  out = sign < 0 ? -first : first;
  return true;
}

bool EdgeDirection(const KorBrEdge& edge, int method, Kor3dVector& out) {
  bool reversed = false;
  // The call also fills `reversed`, which must reach CurveDirection so that the result follows the
  // edge's sense.
  const KorCgCurve* curve = edge.geometry(&reversed);
  if (!curve) return false;
  return CurveDirection(*curve, edge.range().start(), edge.range().end(), reversed, method, out);
}

bool FaceDirection(const KorBrFace* face, Kor3dVector& out) {
  return face && face->geometry() && PlaneNormal(*face, face->orientation_to_shell(), out);
}

bool MemberDirection(const KorCgEntity* member, int method, Kor3dVector& out) {
  if (auto* curve = dynamic_cast<const KorCgCurve*>(member))
    return CurveDirection(*curve, curve->start_param(), curve->end_param(), false, method, out);
  if (auto* edge = dynamic_cast<const KorBrEdge*>(member)) return EdgeDirection(*edge, method, out);
  if (auto* wire = dynamic_cast<const KorBrWire*>(member))
    return wire->edge(0) && EdgeDirection(*wire->edge(0), method, out);
  if (auto* shell = dynamic_cast<const KorBrShell*>(member)) return FaceDirection(shell->face(0), out);
  if (auto* face = dynamic_cast<const KorBrFace*>(member)) return FaceDirection(face, out);
  if (auto* plane = dynamic_cast<const KorCgPlane*>(member)) return PlaneNormal(*plane, 1, out);
  return false;
}

}  // namespace

HRESULT BLXExtract3d::DirectionFromCurveOrPlane(const BLXBody_var& body, DRXMathVector& direction, int orientation,
                                                int method) {
  if ((orientation != 1 && orientation != -1) || (method != 0 && method != 1)) return E_INVALIDARG;
  const KorBtContainer* container = BLXGetBodyContainer(body);
  if (!container) return E_FAIL;
  for (KorCgEntity* member : *container) {
    Kor3dVector found;
    // A member without a direction is skipped, not fatal: a closed curve with method 0 followed by
    // a plane yields the plane's normal.
    if (!MemberDirection(member, method, found)) continue;
    if (orientation < 0) found = -found;
    // Written only once a direction is found, which keeps the caller's value intact on failure.
    direction = DRXMathVector(found[0], found[1], found[2]);
    return S_OK;
  }
  return E_FAIL;
}
