// Shared helpers of the B-rep tests: small builders and structural counts.
#pragma once

#include <cmath>
#include <memory>

#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgSplineSurface.h"

namespace breptest {

// Owns an entity for the length of a test.
template <class T>
struct Deleter {
  void operator()(T* t) const { delete t; }
};
template <class T>
using Owned = std::unique_ptr<T, Deleter<T>>;

// The faces in one shell as they are: neither sewn nor oriented (null when
// the shell is refused).
inline Owned<KorBrShell> unsewn_shell(const KorArray<KorBrFace*>& faces) {
  KorBrShellOptions options;
  options.sew = false;
  options.orientate = false;
  KorBrShell* shell = nullptr;
  if (KorBr_CreateShell(faces, shell, &options).failed()) return nullptr;
  return Owned<KorBrShell>(shell);
}

// A straight spline curve from a to b over [t0, t1].
inline KorCgSplineCurve* segment(const Kor3dPoint& a, const Kor3dPoint& b, double t0 = 0.0, double t1 = 1.0) {
  KorArray<Kor3dPoint> pts{a, b};
  return new KorCgSplineCurve(KorSbQrtBSpline(1, {t0, t1}, {2, 2}), pts, nullptr);
}

// The unit plane z = 0 over [0, 1]^2 (u = x, v = y).
inline KorCgPlane* unit_plane() {
  return new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
}

// The face's unit normal at the middle of its uv box.
inline Kor3dVector centre_normal(const KorBrFace* face, Kor3dPoint* point = nullptr) {
  KorInterval u, v;
  face->get_uv_ranges(u, v);
  const KorUVPar uv(u.mid(), v.mid());
  Kor3dVector n;
  face->oriented_normal(uv, n);
  if (point) *point = face->geometry()->position(uv);
  return n;
}

// How far the face's normal at its uv centre points away from `centre`:
// normal . (point - centre); positive for an outward normal.
inline double outwardness(const KorBrFace* face, const Kor3dPoint& centre) {
  Kor3dPoint p;
  const Kor3dVector n = centre_normal(face, &p);
  return n % (p - centre);
}

// Directed edges of the shell's faces that use the edge.
inline std::size_t uses_in(const KorBrShell* shell, const KorBrEdge* edge) {
  return shell->n_uses(edge);
}

}  // namespace breptest
