// KorDMModify: the global-modelling and projection settings and the
// projection diagnoses with their display.
#include "KorDMModify.h"

#include <algorithm>
#include <cmath>

#include "Kor3d.h"
#include "KorAssert.h"
#include "KorCMCache.h"
#include "KorDMFunc.h"
#include "KorDMModifyInternal.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMTopo.h"

// ---- global-modelling settings ---------------------------------------------------------------------

bool KorDMModify::set_parameter_glob_mod(const KorDMParam::GlobMod& parameter) {
  print_string(journal_, debug_, "in: KorDMModify::set_parameter_ref", 1);
  // A refused parameter leaves gm_active_ and the pick levels as they were.
  if (!glob_modeller_.set_parameter(parameter)) return false;
  // The pick levels follow the flag (pick_view_level).
  gm_active_ = parameter.pick_references;
  sync_pick_levels();
  return true;
}

void KorDMModify::get_parameter_glob_mod(KorDMParam::GlobMod& parameter) const {
  print_string(journal_, debug_, "in: KorDMModify::get_parameter_ref", 1);
  glob_modeller_.get_parameter(parameter);
  // Written after the modeller has filled the parameter, so that the caller sees the flag the pick
  // levels follow.
  parameter.pick_references = gm_active_;
}

// ---- projection settings ---------------------------------------------------------------------------

namespace {

// True for exactly one object that is a coordinate system; a null or empty map, or one with two
// entries, gives false. The loop returns at its first entry and serves to reach the single
// element.
bool only_coordinate_system(const KorScHashMap<KorDMObject*, void*>* objects) {
  if (!objects || objects->size() != 1) return false;
  for (const auto& entry : *objects) return entry.first->is_coord_sys();
  return false;
}

}  // namespace

// The tests run by precedence: the main switch, then a lone coordinate system, then the automatic
// choice, then the user's flag. Under the automatic choice two objects and one reference project
// the geometry alone, while no objects and one reference project the reference alone. A lone
// coordinate system turns on both.
bool KorDMModify::project_geometry() const {
  if (!proj_control_.projection_on) return false;
  if (only_coordinate_system(proj_base_ ? proj_base_->get_proj_objects() : nullptr)) return true;
  if (only_coordinate_system(data() ? &data()->references : nullptr)) return true;
  if (proj_control_.automatic_choice) return data() && !data()->objects.empty();
  return proj_control_.geometry_flag;
}

bool KorDMModify::project_reference() const {
  if (!proj_control_.projection_on) return false;
  if (only_coordinate_system(proj_base_ ? proj_base_->get_proj_objects() : nullptr)) return true;
  if (only_coordinate_system(data() ? &data()->references : nullptr)) return true;
  // The demand for an empty object map keeps the automatic choice from projecting both roles at
  // once.
  if (proj_control_.automatic_choice) return data() && data()->objects.empty() && !data()->references.empty();
  return proj_control_.reference_flag;
}

// ---- projection diagnoses --------------------------------------------------------------------------

void KorDMModify::get_parameter_proj(KorDMParam::ProjControl& parameter) const {
  print_string(journal_, debug_, "in: KorDMModify::get_parameter_proj", 1);
  parameter.diagnosis_switch = proj_control_.diagnosis_switch;
  parameter.projection_on = proj_control_.projection_on;
  parameter.geometry_flag = proj_control_.geometry_flag;
  parameter.reference_flag = proj_control_.reference_flag;
  parameter.automatic_choice = proj_control_.automatic_choice;
  parameter.options = diag_options_;
}

void KorDMModify::set_parameter_proj(const KorDMParam::ProjControl& parameter) {
  print_string(journal_, debug_, "in: KorDMModify::set_parameter_proj", 1);
  bool recompute = false;
  bool redraw = false;
  // The copy reports through its two flags what the changed options call for; the tests below can
  // add to them.
  diag_options_.copy(parameter.options, recompute, redraw);
  if (parameter.diagnosis_switch != proj_control_.diagnosis_switch) recompute = true;
  // Both answers are taken before and after proj_control_ is replaced, because the flags alone do
  // not tell whether a role's projection really changes.
  const bool g0 = project_geometry();
  const bool r0 = project_reference();
  proj_control_ = parameter;
  const bool g1 = project_geometry();
  const bool r1 = project_reference();
  // Switches the display of one object's diagnosis; objects without a diagnosis are passed over.
  auto show = [](KorDMObject* object, bool on) {
    if (KorDMProjDiag* diagnosis = object->get_proj_diag()) {
      diagnosis->prepare_for_modification(true);
      diagnosis->set_activity(on);
    }
  };
  // Switching a role on needs new deviations, while switching it off needs just a redraw.
  if (g1 != g0) {
    (g1 ? recompute : redraw) = true;
    if (data())
      for (const auto& entry : data()->objects) show(entry.first, g1);
  }
  if (r1 != r0) {
    (r1 ? recompute : redraw) = true;
    if (data())
      for (const auto& entry : data()->references) show(entry.first, r1);
  }
  // Without a projection base the last known type stands in, so no change of type is seen.
  const int type = proj_base_ ? proj_base_->get_current_projection_type() : last_projection_type_;
  if (type != last_projection_type_) {
    last_projection_type_ = type;
    recompute = true;
    // Type 1 leaves surfaces without a diagnosis display; curves and meshes
    // keep theirs.
    if (data()) {
      // Comes after the role switches above and overrides them for surfaces: under type 1 they are
      // hidden even if g1 is true, and on leaving type 1 they return to g1.
      for (const auto& entry : data()->objects)
        if (dmmodify_is_surface_or_face(entry.first)) show(entry.first, type == 1 ? false : g1);
      for (const auto& entry : data()->references)
        if (dmmodify_is_surface_or_face(entry.first)) show(entry.first, type == 1 ? false : r1);
    }
  }
  if (recompute)
    recompute_proj_diag(nullptr);
  else if (redraw)
    draw_proj_diag(nullptr);
}

void KorDMModify::set_parameter_face_topo(KorDM::ObjectType type, const KorDMParam::Topo& parameter) {
  print_string(journal_, debug_, "in: KorDMModify::set_parameter_topo", 1);
  // Any type other than 1 is stored as the reference parameter.
  KorDMParam::Topo& stored = type == 1 ? topo_parameter_ : ref_topo_parameter_;
  stored = parameter;
  // Forced on whatever the caller passed, both in the stored copy and for the faces below.
  stored.topology_on = true;
  const KorScHashMap<KorDMObject*, void*>* objects = get_objects(type);
  if (!objects) return;
  // The faces are gathered first, so that their update runs outside the iteration and cannot upset
  // it by changing the map.
  KorArray<KorDMObject*> faces;
  for (const auto& entry : *objects)
    if (entry.first->is_face()) faces.append(entry.first);
  for (KorDMObject* face : faces) face->set_parameter_face_topo(stored);
}

// Recomputes one diagnosis, or with null those of both roles by calling itself per object. Without
// a projection base, or without a valid diagnosis, nothing is computed or counted.
void KorDMModify::recompute_proj_diag(KorDMObject* object) {
  print_string(journal_, debug_, "in: KorDMModify::recompute_proj_diag", 1);
  if (!object) {
    for (KorDMObject* o : objects_of_both_roles()) recompute_proj_diag(o);
    return;
  }
  if (!proj_base_) return;
  KorDMProjDiag* diagnosis = object->get_proj_diag();
  if (!diagnosis || !diagnosis->is_valid()) return;
  // Under projection type 1 surfaces and faces stay hidden.
  if (const KorDMProj* step = step_of(object))
    diagnosis->set_activity((step == &proj_geometry_ ? project_geometry() : project_reference()) &&
                            !(last_projection_type_ == 1 && dmmodify_is_surface_or_face(object)));
  proj_base_->compute_deviation(object, diag_options_);
  ++n_diag_recomputes_;
}

void KorDMModify::draw_proj_diag(KorDMObject* object) {
  print_string(journal_, debug_, "in: KorDMModify::draw_proj_diag", 1);
  if (object) {
    redraw_proj_diag(object);
    return;
  }
  for (KorDMObject* o : objects_of_both_roles()) redraw_proj_diag(o);
}

// Common end of the drawing paths. It accepts null and objects without a valid diagnosis, and
// counts only the redraws it carries out.
void KorDMModify::redraw_proj_diag(KorDMObject* object) {
  KorDMProjDiag* diagnosis = object ? object->get_proj_diag() : nullptr;
  if (!diagnosis || !diagnosis->is_valid()) return;
  diagnosis->draw(diag_options_, view_, view_level_);
  ++n_diag_redraws_;
}

bool KorDMModify::update_color_tolerance(double& tolerance) {
  print_string(journal_, debug_, "in: KorDMModify::update_color_tolerance", 1);
  // The samples are measured afresh first, since the maximum below is read from them.
  recompute_proj_diag(nullptr);
  tolerance = 0.0;
  bool met = false;
  for (KorDMObject* object : objects_of_both_roles()) {
    const KorDMProjDiag* diagnosis = object->get_proj_diag();
    if (!diagnosis) continue;
    // A diagnosis counts as met even if none of its samples is projected; the tolerance may then
    // be 0 with the call still succeeding.
    met = true;
    tolerance = std::max(tolerance, dmmodify_largest_deviation(*diagnosis, diag_options_));
  }
  if (!met) return false;
  // Rounds to two decimals, halves upwards: 0.125 becomes 12.5, then 13, then 0.13, while 0.004
  // becomes 0.
  tolerance = std::floor(tolerance * 100.0 + 0.5) / 100.0;
  // The tolerance belongs at index 3, so four entries are needed. On refusal the caller still
  // holds the computed value, but the options stay unchanged.
  if (diag_options_.values.size() < 4) {
    qrt_soft_assertion(kDMModifySource, kAtColorToleranceNoEntry);
    return false;
  }
  diag_options_.values[3] = tolerance;
  draw_proj_diag(nullptr);
  return true;
}
