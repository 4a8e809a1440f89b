// KorDMGeometryFaceFactory: a face object's surface replaced by another one.
#include "KorDMGeometryFaceFactory.h"

#include <cmath>
#include <memory>
#include <typeinfo>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorCgSurface.h"
#include "KorDMObject.h"
#include "KorDMUtils.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtGeometryFaceRefused = 31;
constexpr int kAtGeometryFaceUncovered = 44;
constexpr int kAtGeometryFaceNotFinite = 52;
constexpr int kAtGeometryFaceFailed = 67;

constexpr const char* kGeometryFaceSource = "kordmgeometryfacefactory";

// Whether the surface evaluates to finite points over a grid of its domain.
bool geometry_face_surface_finite(const KorCgSurface& surface) {
  const KorUVPar lo = surface.uv_min();
  const KorUVPar hi = surface.uv_max();
  constexpr int kSteps = 8;
  for (int i = 0; i <= kSteps; ++i)
    for (int j = 0; j <= kSteps; ++j) {
      const Kor3dPoint p =
          surface.position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / kSteps, lo.v() + (hi.v() - lo.v()) * j / kSteps));
      if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z())) return false;
    }
  return true;
}

}  // namespace

KorDMGeometryFaceFactory::KorDMGeometryFaceFactory(KorDMObject* face_object, KorCgSurface*& surface, bool take_over) {
  KorBrFace* face =
      face_object && face_object->is_face() ? KorBrFace::cast(face_object->get_working_entity()) : nullptr;
  if (!face || !face->geometry() || !surface || surface == face->geometry()) {
    qrt_soft_assertion(kGeometryFaceSource, kAtGeometryFaceRefused);
    return;
  }
  if (!geometry_face_surface_finite(*surface)) {
    qrt_soft_assertion(kGeometryFaceSource, kAtGeometryFaceNotFinite);
    return;
  }
  // The boundary keeps its uv curves, so the new surface must span their box.
  KorUVPar lo(0.0, 0.0);
  KorUVPar hi(0.0, 0.0);
  get_parameter_range(face_object, lo, hi);
  const KorUVPar slo = surface->uv_min();
  const KorUVPar shi = surface->uv_max();
  const KorUVVec tol = surface->same_par_tol();
  if (lo.u() < slo.u() - tol.u() || lo.v() < slo.v() - tol.v() || hi.u() > shi.u() + tol.u() ||
      hi.v() > shi.v() + tol.v()) {
    qrt_soft_assertion(kGeometryFaceSource, kAtGeometryFaceUncovered);
    return;
  }
  // The change goes through a copy of the face so that the object keeps the previous face as an undo version.
  std::unique_ptr<KorBrFace> copy(face->clone());
  KorCgSurface* current = copy ? copy->geometry() : nullptr;
  bool ok = false;
  if (current && typeid(*current) == typeid(*surface)) {
    ok = update_qrt_surface_from_qrt_surface(current, surface, false).ok();
  } else if (current) {
    ok = KorBr_replace_geometry(copy.get(), surface->clone(), false).ok();  // takes the clone over in every case
  }
  if (!ok || face_object->update_geometry(copy.get(), false) == KorDMGeometry::Refused) {
    qrt_soft_assertion(kGeometryFaceSource, kAtGeometryFaceFailed);
    return;
  }
  if (take_over) {
    delete surface;
    surface = nullptr;
  }
  for (KorDMObject* half_edge : face_object->get_half_edges())
    if (half_edge) half_edge->delete_discretization();
  replaced_ = true;
}
