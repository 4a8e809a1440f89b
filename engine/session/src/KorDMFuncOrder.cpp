// The order function and apply_minimum_order.
#include "KorDMFuncOrder.h"

#include <algorithm>
#include <memory>

#include "KelCg.h"
#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoUtils.h"
#include "KorDMUtils.h"
#include "KorSb.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtBadMode = 198;
constexpr int kAtNothingSelected = 218;
constexpr int kAtDegreeNotChanged = 234;
constexpr int kAtNotTaken = 237;
constexpr int kAtOtherEntity = 380;

constexpr const char* kFuncOrderSource = "kordmfuncorder";

// Clamps a degree into the range. With low 3 and high 5, degree 2 gives 3, 4 stays 4 and 6 gives
// 5. If low exceeds high, high wins.
int target_degree(int degree, int low, int high) {
  return std::min(std::max(degree, low), high);
}

// A null entity gives false here and in the next two helpers' casts, so callers may pass one
// without a test.
bool is_cp_curve(const KorCgEntity* entity) {
  return dynamic_cast<const KorCgControlPointCurve*>(entity) != nullptr;
}

bool is_cp_surface_curve(const KorCgEntity* entity) {
  return dynamic_cast<const KorBrBezSurfaceCurve*>(entity) || dynamic_cast<const KorBrSplSurfaceCurve*>(entity);
}

// The surface of a surface or a face entity (null for anything else).
const KorCgSurface* surface_of(const KorCgEntity* entity) {
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) return face->geometry();
  return dynamic_cast<const KorCgSurface*>(entity);
}

// Null when the object or its geometry data is missing, which is_candidate takes as not eligible.
KorCgEntity* working_entity(const KorDMObject* object) {
  const KorDMGeometry_Data* data = object ? object->current_geometry_data() : nullptr;
  return data ? data->get_working_entity() : nullptr;
}

// The candidates an object stands for: a face worked through its half-edge
// objects gives those, any other object itself.
void add_candidates(KorDMObject* object, KorArray<KorDMObject*>& out) {
  // The object must not be null. A face in modelling mode 2 is never added itself, so without
  // half-edge objects it contributes nothing.
  if (object->is_face() && object->get_modeling_mode() == 2) {
    for (KorDMObject* half_edge : object->get_half_edges())
      if (half_edge) out.append(half_edge);
    return;
  }
  out.append(object);
}

}  // namespace

KorDMFuncOrder::KorDMFuncOrder() : adjust_info(false) {}

// adjust_map is left out on purpose of ownership: the destructor deletes its values, so copied
// pointers would be deleted twice. A copy starts with an empty map.
KorDMFuncOrder::KorDMFuncOrder(const KorDMFuncOrder& other)
    : KorDMFunc(other),
      mode(other.mode),
      object_type(other.object_type),
      object(other.object),
      change_curves(other.change_curves),
      change_surfaces(other.change_surfaces),
      change_faces(other.change_faces),
      min_degree_u(other.min_degree_u),
      min_degree_v(other.min_degree_v),
      max_degree_u(other.max_degree_u),
      max_degree_v(other.max_degree_v),
      objects(other.objects),
      adjust_info(other.adjust_info) {}

// As in the copy constructor, adjust_map is not taken over; this object keeps its own entries.
KorDMFuncOrder& KorDMFuncOrder::operator=(const KorDMFuncOrder& other) {
  if (this == &other) return *this;
  KorDMFunc::operator=(other);
  mode = other.mode;
  object_type = other.object_type;
  object = other.object;
  change_curves = other.change_curves;
  change_surfaces = other.change_surfaces;
  change_faces = other.change_faces;
  min_degree_u = other.min_degree_u;
  min_degree_v = other.min_degree_v;
  max_degree_u = other.max_degree_u;
  max_degree_v = other.max_degree_v;
  objects = other.objects;
  adjust_info = other.adjust_info;
  return *this;
}

KorDMFuncOrder::~KorDMFuncOrder() {
  for (const auto& entry : adjust_map) delete entry.second;
  adjust_map.clear();
}

void KorDMFuncOrder::set_change_global_order(KorDM::ObjectType type, bool curves, bool surfaces, bool faces, int min_u,
                                             int min_v, int max_u, int max_v) {
  mode = 1;
  object_type = type;
  change_curves = curves;
  change_surfaces = surfaces;
  change_faces = faces;
  min_degree_u = min_u;
  min_degree_v = min_v;
  max_degree_u = max_u;
  max_degree_v = max_v;
}

// Restricts the change to one object and leaves the three change flags as they are, since init
// ignores them in this mode.
void KorDMFuncOrder::set_change_local_order(KorDMObject* local, int min_u, int min_v, int max_u, int max_v) {
  mode = 2;
  object = local;
  min_degree_u = min_u;
  min_degree_v = min_v;
  max_degree_u = max_u;
  max_degree_v = max_v;
  // The type is determined with the modifier attached at this moment and is not refreshed by init,
  // so attach the modifier before this call. A null object gives type 0, and init then selects
  // nothing.
  object_type = local ? local->get_object_type(const_cast<KorDMModify*>(get_modifier())) : 0;
}

// True when the object's entity has a degree outside the limits. With limits 3 to 7, a curve of
// degree 2 or 9 qualifies and one of degree 5 does not, so objects already in range are left
// alone.
bool KorDMFuncOrder::is_candidate(KorDMObject* candidate, bool use_flags) const {
  const KorCgEntity* entity = working_entity(candidate);
  if (!entity) return false;
  const bool surface_curve = is_cp_surface_curve(entity);
  if (is_cp_curve(entity) || surface_curve) {
    // Surface curves follow the flag for faces, not the one for curves.
    if (use_flags && !(surface_curve ? change_faces : change_curves)) return false;
    const int degree = static_cast<const KorCgCurve*>(entity)->degree();
    return degree != target_degree(degree, min_degree_u, max_degree_u);
  }
  const bool face = dynamic_cast<const KorBrFace*>(entity) != nullptr;
  const bool surface = !face && dynamic_cast<const KorCgSurface*>(entity) != nullptr;
  if (!face && !surface) return false;
  if (use_flags && !(face ? change_faces : change_surfaces)) return false;
  const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(surface_of(entity));
  // A face or surface without control point geometry has no degree to change here.
  if (!cp) return false;
  const int du = cp->degree_u();
  const int dv = cp->degree_v();
  // One direction out of range is enough; doit then sets both, and the direction in range keeps
  // its degree.
  return du != target_degree(du, min_degree_u, max_degree_u) || dv != target_degree(dv, min_degree_v, max_degree_v);
}

// Collects the objects to change and prepares them and their topology; doit then works on this
// list. Returns false without a modifier or when nothing is selected. Object type 2 means
// references, which selects topology 2 instead of 1.
bool KorDMFuncOrder::init(bool& run_global_modeller, bool& references) {
  run_global_modeller = false;
  references = object_type == 2;
  KorDMModify* modifier = const_cast<KorDMModify*>(get_modifier());
  if (!modifier) return false;
  KorArray<KorDMObject*> selected;
  if (mode == 1) {
    KorArray<KorDMObject*> candidates;
    if (const auto* all = modifier->get_objects(object_type))
      for (const auto& entry : *all) add_candidates(entry.first, candidates);
    for (KorDMObject* candidate : candidates)
      if (is_candidate(candidate, true)) selected.append(candidate);
  } else if (mode == 2) {
    const auto* all = modifier->get_objects(object_type);
    // A local object has to be in the modifier's set for its type, except that a surface curve is
    // accepted without being listed.
    const bool held = object && ((all && all->contains(object)) || object->is_surface_curve());
    // A face can be changed directly in modelling mode 1 only. In global mode, a face in mode 2 is
    // replaced by its half-edge objects instead.
    const bool face_ok = object && (!object->is_face() || object->get_modeling_mode() == 1);
    if (held && face_ok && is_candidate(object, false)) selected.append(object);
  } else {
    // An unknown mode selects nothing, so the empty selection is reported as well and init returns
    // false.
    qrt_soft_assertion(kFuncOrderSource, kAtBadMode);
  }
  objects = selected;
  for (KorDMObject* changed : objects) {
    changed->prepare_for_geometry_modification();
    changed->is_modified(1, false);
  }
  // The protocol appends the faces and neighbours it draws in; the pass
  // changes those itself, this function only its own objects.
  KorArray<KorDMObject*> extended = objects;
  if (KorDMTopo* topo = modifier->get_topo(references ? 2 : 1))
    prepare_adjust_aux(false, true, true, true, extended, *topo, adjust_info, adjust_map, nullptr, nullptr);
  if (objects.empty()) qrt_soft_assertion(kFuncOrderSource, kAtNothingSelected);
  return !objects.empty();
}

// Needs the list and adjust data left by init. One object's failure does not stop the others; the
// result is true only if every object was changed and accepted.
bool KorDMFuncOrder::doit(bool references) {
  KorDMModify* modifier = const_cast<KorDMModify*>(get_modifier());
  if (objects.empty() || !modifier) return false;
  bool all_changed = true;
  for (KorDMObject* changed : objects) {
    const KorCgEntity* entity = working_entity(changed);
    std::unique_ptr<KorCgEntity> result;
    bool failed = false;
    if (is_cp_curve(entity) || is_cp_surface_curve(entity)) {
      auto* curve = const_cast<KorCgCurve*>(static_cast<const KorCgCurve*>(entity));
      const auto* surface_curve = KorBrSurfaceCurve::cast(entity);
      // The work is done on a separate curve, so a failure leaves the object's entity in place. A
      // surface curve is converted without a surface here and converted again with its own surface
      // after the degree change.
      std::unique_ptr<KorCgCurve> copy(surface_curve ? convert_surface_curve(curve, true, nullptr, 1.0)
                                                     : static_cast<KorCgCurve*>(curve->clone()));
      if (!copy) {
        failed = true;
      } else {
        KelCgCrvChangeDegree(copy.get(), target_degree(copy->degree(), min_degree_u, max_degree_u));
        if (surface_curve) {
          // The argument is evaluated before reset destroys the old curve, so the conversion still
          // reads a live one. A null result empties copy and counts as failure below.
          copy.reset(
              convert_surface_curve(copy.get(), true, const_cast<KorCgSurface*>(surface_curve->surface_ref()), 1.0));
          if (!copy) failed = true;
        }
        if (copy) {
          if (const auto* line = dynamic_cast<const KorCgLine*>(copy.get())) {
            const Kor3dPoint root = line->root_point();
            // A line is replaced by a Bezier curve with two control points, which has degree 1.
            // The new curve is built before reset destroys the line.
            copy.reset(new KorCgBezierCurve({root, root + line->direction()}));
          }
          // The outcome is judged by the degree reached, measured against the target for the
          // entity's own degree. If 2 should become 3, any other final degree fails.
          failed = failed || copy->degree() != target_degree(curve->degree(), min_degree_u, max_degree_u);
          result = std::move(copy);
        }
      }
    } else if (surface_of(entity)) {
      const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(surface_of(entity));
      if (!cp) {
        failed = true;
      } else {
        // For a face this clones its geometry, so the entity handed to update_geometry is a
        // surface and not a face.
        std::unique_ptr<KorCgSurface> clone(cp->clone());
        const int degrees[2] = {target_degree(cp->degree_u(), min_degree_u, max_degree_u),
                                target_degree(cp->degree_v(), min_degree_v, max_degree_v)};
        KelCgSrfChangeDegrees(clone.get(), degrees);
        failed = clone->degree_u() != degrees[0] || clone->degree_v() != degrees[1];
        result = std::move(clone);
      }
    } else {
      qrt_soft_assertion(kFuncOrderSource, kAtOtherEntity);
      failed = true;
    }
    if (failed) {
      // The object keeps its own entity untouched.
      qrt_soft_assertion(kFuncOrderSource, kAtDegreeNotChanged);
      all_changed = false;
      continue;
    }
    // A plain pointer is passed and result keeps ownership, so the new entity is destroyed at the
    // end of this iteration, whether it was refused or not.
    if (changed->update_geometry(result.get(), false) == KorDMGeometry::Refused) {
      qrt_soft_assertion(kFuncOrderSource, kAtNotTaken);
      all_changed = false;
    }
  }
  // The adjustment runs even if some objects failed, since others may have changed.
  if (KorDMTopo* topo = modifier->get_topo(references ? 2 : 1)) adjust_aux(*topo, adjust_info, adjust_map);
  return all_changed;
}

// Degree is order minus one: order 4 gives a lower limit of 3, so degree 2 rises to 3 while 5
// stays, provided the maximum allows it. Order 1 or less, or a degree above the maximum, returns
// false before anything is attached.
bool apply_minimum_order(KorDMControl* control, KorDMModify* modifier, int order) {
  const int n = order - 1;
  const int max = KorSb::max_degree();
  if (n > max || n < 1 || !modifier || !control) return false;
  KorDMFuncOrder function;
  modifier->attach_static_function(&function);
  function.set_change_global_order(1, true, true, true, n, n, max, max);
  const bool done = modifier->apply_static_function(Kor3dDirection(0.0, 0.0, 1.0), KorDMControl::get_output());
  // The function is a local variable, so it has to be detached before the return; otherwise the
  // modifier would be left with a pointer to a destroyed object.
  modifier->detach_static_function();
  return done;
}
