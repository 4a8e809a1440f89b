// What the parts of the modelling-geometry layer (parameters and key points,
// versioned geometry, parameterisations) share: the shared owner of an
// entity, checks of points and vectors, and the casts of entities to curves
// and surfaces.
#pragma once

#include "KorDMGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <utility>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgControlPointSurface.h"
#include "KorCgJets.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorHashMap.h"
#include "KorJournal.h"
#include "KorSbQrtBSpline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

// Shared owner of one entity of the geometry versions.
struct KorDMEntityHolder {
  KorCgEntity* entity = nullptr;
  bool owned = true;
  ~KorDMEntityHolder() {
    if (owned) delete entity;
  }
};

namespace {

inline bool finite_point(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

inline bool finite_vector(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

inline std::shared_ptr<KorDMEntityHolder> hold(KorCgEntity* entity, bool owned) {
  if (!entity) return nullptr;
  auto holder = std::make_shared<KorDMEntityHolder>();
  holder->entity = entity;
  holder->owned = owned;
  return holder;
}

const KorCgCurve* as_curve(const KorCgEntity* e) {
  return dynamic_cast<const KorCgCurve*>(e);
}
const KorCgSurface* as_surface(const KorCgEntity* e) {
  return dynamic_cast<const KorCgSurface*>(e);
}

// Family of an entity for update_geometry: 1 curves (polygons included),
// 2 surfaces, 3 faces, 4 meshes, 5 coordinate systems, 0 anything else.
inline int family(const KorCgEntity* e) {
  if (!e) return 0;
  if (as_curve(e)) return 1;
  if (as_surface(e)) return 2;
  if (KorBrFace::cast(const_cast<KorCgEntity*>(e))) return 3;
  if (dynamic_cast<const KorScMesh*>(e)) return 4;
  if (dynamic_cast<const KorDMCoordSys*>(e)) return 5;
  return 0;
}

// Same class and the same control structure (degree, counts, breakpoints).
inline bool same_structure(const KorCgEntity* a, const KorCgEntity* b) {
  if (const auto* ca = dynamic_cast<const KorCgControlPointCurve*>(a)) {
    const auto* cb = dynamic_cast<const KorCgControlPointCurve*>(b);
    return cb && ca->basis().equals(cb->basis()) && ca->is_rational() == cb->is_rational();
  }
  if (const auto* sa = KorBrSurfaceCurve::cast(a)) {
    const auto* sb = KorBrSurfaceCurve::cast(b);
    return sb && sa->uv_curve().basis().equals(sb->uv_curve().basis()) && sa->is_rational() == sb->is_rational();
  }
  if (const auto* pa = dynamic_cast<const KorCgPolygon*>(a)) {
    const auto* pb = dynamic_cast<const KorCgPolygon*>(b);
    return pb && pa->n_points() == pb->n_points();
  }
  if (const auto* sa = dynamic_cast<const KorCgControlPointSurface*>(a)) {
    const auto* sb = dynamic_cast<const KorCgControlPointSurface*>(b);
    return sb && sa->basis_u().equals(sb->basis_u()) && sa->basis_v().equals(sb->basis_v()) &&
           sa->is_rational() == sb->is_rational();
  }
  return true;
}

}  // namespace

namespace {

inline KorCgControlPointSurface* control_surface(const KorCgEntity& entity) {
  if (auto* s = dynamic_cast<KorCgControlPointSurface*>(const_cast<KorCgEntity*>(&entity))) return s;
  if (KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(&entity)))
    return dynamic_cast<KorCgControlPointSurface*>(face->geometry());
  return nullptr;
}

}  // namespace
