// The adjuster base: working copies of an object's geometry per entity slot.
#include "KorDMTopoAdjust.h"

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgBezierSurface.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCurveUpdateFailed = 71;
constexpr int kAtSurfaceUpdateFailed = 77;
constexpr int kAtPolygonCountsDiffer = 84;
constexpr int kAtTopoAdjustOtherKind = 91;

constexpr const char* kDMTopoAdjustSource = "kordmtopoadjust";

// The entity of the slot; a face gives its surface.
KorCgEntity* slot_entity(KorDMObject* object, bool second_slot) {
  if (!object) return nullptr;
  KorCgEntity* entity = second_slot ? object->get_stored_entity() : object->get_working_entity();
  // A face keeps its geometry in a separate surface, and that surface is what gets cloned and
  // written back.
  if (KorBrFace* face = KorBrFace::cast(entity)) return face->geometry();
  return entity;
}

}  // namespace

KorDMTopoAdjust::~KorDMTopoAdjust() {
  delete first_copy_;
  delete second_copy_;
}

// Frees the slot's copy and nulls it, so that a later reset or the destructor does not delete it
// again.
void KorDMTopoAdjust::reset_copy(bool second_slot) {
  delete copy_slot(second_slot);
  copy_slot(second_slot) = nullptr;
}

void KorDMTopoAdjust::generate_copy(bool second_slot) {
  // The old copy goes first, so with no object, no entity or a mesh the slot ends up null and
  // update_from_copy() then leaves the object alone.
  reset_copy(second_slot);
  KorCgEntity* entity = slot_entity(object_, second_slot);
  if (!entity || is_mesh(entity)) return;
  copy_slot(second_slot) = entity->clone();
}

// Writes the working copy's geometry back into the object's existing entity instead of swapping
// the entity. The target's type picks the branch, and the copy stays in its slot.
void KorDMTopoAdjust::update_from_copy(bool second_slot) {
  KorCgEntity* copy = copy_slot(second_slot);
  KorCgEntity* target = slot_entity(object_, second_slot);
  if (!copy || !target) return;
  if (dynamic_cast<KorCgControlPointCurve*>(target) || KorBrSurfaceCurve::cast(target)) {
    // The cast of the copy is unchecked: it relies on the slot still holding the same kind of
    // entity that generate_copy() cloned.
    if (!update_qrt_curve_from_qrt_curve(static_cast<KorCgCurve*>(target), static_cast<KorCgCurve*>(copy), false).ok())
      qrt_soft_assertion(kDMTopoAdjustSource, kAtCurveUpdateFailed);
  } else if (dynamic_cast<KorCgControlPointSurface*>(target)) {
    if (!update_qrt_surface_from_qrt_surface(static_cast<KorCgSurface*>(target), static_cast<KorCgSurface*>(copy),
                                             false)
             .ok())
      qrt_soft_assertion(kDMTopoAdjustSource, kAtSurfaceUpdateFailed);
  } else if (auto* polygon = dynamic_cast<KorCgPolygon*>(target)) {
    // Here the copy's type is checked. A differing point count is reported and the points are set
    // all the same, while a copy that is no polygon leaves the target unchanged.
    const auto* source = dynamic_cast<const KorCgPolygon*>(copy);
    if (!source || source->n_points() != polygon->n_points())
      qrt_soft_assertion(kDMTopoAdjustSource, kAtPolygonCountsDiffer);
    if (source) polygon->set_points(source->points());
  } else {
    qrt_soft_assertion(kDMTopoAdjustSource, kAtTopoAdjustOtherKind);
  }
}
