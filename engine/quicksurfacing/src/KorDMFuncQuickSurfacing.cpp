// The quick-surfacing function: its undoable data with the deep undo copy,
// the parameter record with its persistent form, the parameter setter with
// its change detection, the run steps and the undo slots.
#include "KorDMFuncQuickSurfacing.h"

#include <numbers>

#include "KorAssert.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDiDraw.h"
#include "KorObject.h"
#include "KorSb.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtQsDeleteInvalid = 520;
constexpr int kAtQsDeleteRemove = 526;
constexpr int kAtQsPrepareNoData = 559;
constexpr int kAtQsReloadNoData = 568;
constexpr int kAtQsParameterRefused = 619;
constexpr int kAtQsAuxPointerChanged = 632;
constexpr int kAtQsObjectSetChanged = 633;
constexpr int kAtQsTopoChanged = 634;
constexpr int kAtQsInit = 907;
constexpr int kAtQsDoit = 916;
constexpr int kAtQsExit = 923;
constexpr int kAtQsSetDataShort = 4736;

// Deletes the owned lists of a face's side arrays and empties them.
template <class T>
void qs_delete_lists(KorArray<KorArray<T>*>& lists) {
  // Null entries do no harm here, because deleting a null pointer does nothing.
  for (KorArray<T>* list : lists) delete list;
  lists.resize(0);
}

// The copy of a record in the undo copy's map from originals to copies (null
// for null or a record that has none).
template <class T>
T* qs_mapped(const KorScHashMap<const T*, T*>& map, const T* original) {
  // The map's find gives the address of the stored pointer, or null when the key is absent, hence
  // the double pointer.
  T* const* found = original ? map.find(original) : nullptr;
  return found ? *found : nullptr;
}

}  // namespace

// ---- records ---------------------------------------------------------------------------------------

KorDMFuncQuickSurfacing::Knot::~Knot() {
  // The knot frees its curve parameters here. The knots and connections it points to belong to the
  // lists of the undoable data and are freed there.
  clear_pars();
}

// Frees the two-level map from curve to inner map to parameter. The parameters and the inner maps
// are owned by the knot; the curve objects serve as keys and are left alone.
void KorDMFuncQuickSurfacing::Knot::clear_pars() {
  for (const auto& entry : curve_pars) {
    KorScHashMap<KorDMObject*, KorDMPar*>* inner_map = entry.second;
    if (!inner_map) continue;
    for (const auto& par : *inner_map) delete par.second;
    delete inner_map;
  }
  curve_pars.clear();
}

// A face owns its nested side lists but not the connections inside them. Two faces can share one
// connection through its face1 and face2, so freeing connections here would free some of them
// twice; delete_connections does that work instead.
KorDMFuncQuickSurfacing::Face::~Face() {
  qs_delete_lists(sides);
  qs_delete_lists(side_reversed);
}

// Gives the knot the next creation number. Those numbers decide which end of a connection is its
// start, so they must stay distinct. The knot is not yet in knots(); the caller has to append it,
// and that list then owns it.
KorDMFuncQuickSurfacing::Knot* KorDMFuncQuickSurfacing::new_knot() {
  auto* knot = new Knot();
  knot->serial = ++next_knot_serial_;
  return knot;
}

// Frees the connections through the lists filed under their start knots. A connection must sit in
// one such list and no more, or it would be deleted twice; the links arrays of the knots hold the
// same pointers without owning them.
void KorDMFuncQuickSurfacing::delete_connections(KorScHashMap<Knot*, KorArray<Connection*>*>& connections) {
  for (const auto& entry : connections) {
    KorArray<Connection*>* list = entry.second;
    if (!list) continue;
    for (Connection* connection : *list) delete connection;
    delete list;
  }
  connections.clear();
}

void KorDMFuncQuickSurfacing::delete_faces(KorArray<Face*>& faces) {
  for (Face* face : faces) delete face;
  faces.resize(0);
}

void KorDMFuncQuickSurfacing::delete_knots(KorArray<Knot*>& knots) {
  for (Knot* knot : knots) delete knot;
  knots.resize(0);
}

// ---- the undoable data -----------------------------------------------------------------------------

KorDMFuncQuickSurfacing::LocalData::~LocalData() {
  clear();
}

// Drops the records but leaves the settings, such as order and tolerances, as they are. The
// selected curves and new surfaces are objects outside this data: their pointers are forgotten
// here, while delete_object and the function's destructor end the objects themselves. The order of
// the three deletions is free, since the destructors of knots and faces do not follow links to
// other records.
void KorDMFuncQuickSurfacing::LocalData::clear() {
  for (const auto& entry : selected_curves) delete entry.second;
  selected_curves.clear();
  new_surfaces.resize(0);
  delete_knots(knots);
  delete_connections(connections);
  delete_faces(faces);
}

// Without copy the twin has the same owner and nothing else taken over. With copy the records are
// duplicated in passes: knots, connections and faces are created first, each noted in a map from
// original to copy, and the links between them are translated once their targets exist. If two
// faces share connection C, both copied faces therefore point to the single copy of C. A pointer
// carried over untranslated would tie two undo versions together.
KorDMFuncQuickSurfacing::LocalData* KorDMFuncQuickSurfacing::LocalData::clone(bool copy) const {
  auto* twin = new LocalData(owner);
  if (!copy) return twin;
  twin->gap_tolerance = gap_tolerance;
  twin->smoothing_factor = smoothing_factor;
  twin->order = order;
  twin->segments = segments;
  twin->rep_type = rep_type;
  twin->relative = relative;
  twin->relative_value = relative_value;
  twin->absolute_value = absolute_value;
  // This copies pointers, so both versions name the same surface objects.
  twin->new_surfaces = new_surfaces;

  KorScHashMap<const Knot*, Knot*> knot_map;
  for (const Knot* knot : knots) {
    auto* fresh = new Knot();
    // The creation number is kept and not drawn anew from new_knot, so the start and end order of
    // the copied connections still agrees with their knots.
    fresh->serial = knot->serial;
    fresh->point = knot->point;
    fresh->inner = knot->inner;
    fresh->normal = knot->normal;
    fresh->link_used = knot->link_used;
    // The group link is not carried over and is not mapped later either, so a copied knot has no
    // group until some code sets one.
    fresh->group = nullptr;
    for (const auto& entry : knot->curve_pars) {
      auto* inner_map = new KorScHashMap<KorDMObject*, KorDMPar*>();
      // Parameters are owned by their knot, so each version needs its own clones; shared ones
      // would be deleted twice by clear_pars.
      if (entry.second)
        for (const auto& par : *entry.second) inner_map->enter(par.first, par.second ? par.second->clone() : nullptr);
      fresh->curve_pars.enter(entry.first, inner_map);
    }
    // Knots are appended in the original order, so index i means the same knot in both versions.
    // The pass that fills other_knots and links depends on this.
    twin->knots.append(fresh);
    knot_map.enter(knot, fresh);
  }
  auto map_knot = [&knot_map](const Knot* knot) { return qs_mapped(knot_map, knot); };

  KorScHashMap<const Connection*, Connection*> connection_map;
  for (const auto& entry : connections) {
    auto* list = new KorArray<Connection*>();
    if (entry.second) {
      for (const Connection* connection : *entry.second) {
        // A null connection keeps its place as a null entry, so positions in the list match the
        // original.
        Connection* fresh = nullptr;
        if (connection) {
          fresh = new Connection();
          // The ends can be mapped now because all knots are already copied. face1 and face2 have
          // to wait until the faces have been made.
          fresh->start = map_knot(connection->start);
          fresh->end = map_knot(connection->end);
          fresh->consistent = connection->consistent;
          fresh->first_curve = connection->first_curve;
          fresh->last_curve = connection->last_curve;
          fresh->start_dir = connection->start_dir;
          fresh->end_dir = connection->end_dir;
          fresh->points = connection->points;
          connection_map.enter(connection, fresh);
        }
        list->append(fresh);
      }
    }
    // The key is translated too: the twin's map must be keyed by its own knots, or lookups by
    // start knot would fail.
    twin->connections.enter(map_knot(entry.first), list);
  }
  auto map_connection = [&connection_map](const Connection* connection) {
    return qs_mapped(connection_map, connection);
  };

  KorScHashMap<const Face*, Face*> face_map;
  for (const Face* face : faces) {
    auto* fresh = new Face();
    face_map.enter(face, fresh);
    // A null side becomes an empty list, and so does a null flag array below, so the side index
    // still pairs sides with side_reversed.
    for (const KorArray<Connection*>* side : face->sides) {
      auto* list = new KorArray<Connection*>();
      if (side)
        for (const Connection* connection : *side) list->append(map_connection(connection));
      fresh->sides.append(list);
    }
    for (const KorArray<bool>* flags : face->side_reversed)
      fresh->side_reversed.append(flags ? new KorArray<bool>(*flags) : new KorArray<bool>());
    fresh->side_pars = face->side_pars;
    fresh->piece_points = face->piece_points;
    fresh->piece_pars = face->piece_pars;
    fresh->inner_points = face->inner_points;
    fresh->inner_pars = face->inner_pars;
    fresh->surfaces = face->surfaces;
    twin->faces.append(fresh);
  }
  auto map_face = [&face_map](const Face* face) { return qs_mapped(face_map, face); };

  // Second pass over the knots, possible now that both maps are filled. Link order is kept because
  // link_used refers to links by position: flag 2 speaks about link 2.
  for (std::size_t i = 0; i < knots.size(); ++i) {
    Knot* fresh = twin->knots[i];
    for (const Knot* other : knots[i]->other_knots) fresh->other_knots.append(map_knot(other));
    for (const Connection* link : knots[i]->links) fresh->links.append(map_connection(link));
  }
  // Closes the cycle between connections and faces. A connection without a face on one side gets
  // null there, as qs_mapped passes null through.
  for (const auto& entry : connection_map) {
    entry.second->face1 = map_face(entry.first->face1);
    entry.second->face2 = map_face(entry.first->face2);
  }
  // The curve objects stay the same keys in both versions, while the Info records are new. A null
  // Info comes back as an empty one, so the twin has a record for each selected curve.
  for (const auto& entry : selected_curves) {
    auto* info = new Info();
    if (entry.second) {
      info->hull_axis = entry.second->hull_axis;
      info->hull_radius = entry.second->hull_radius;
      for (const Knot* knot : entry.second->curve_knots) info->curve_knots.append(map_knot(knot));
    }
    twin->selected_curves.enter(entry.first, info);
  }
  return twin;
}

// ---- the parameter record --------------------------------------------------------------------------

KorDMFuncQuickSurfacingParameter::KorDMFuncQuickSurfacingParameter(const KorDMFuncQuickSurfacingParameter& other)
    : KorDMFuncParameter(other) {
  *this = other;
}

// aux_pointer and object_set are copied as bare pointers, so both records refer to the same
// objects afterwards.
KorDMFuncQuickSurfacingParameter& KorDMFuncQuickSurfacingParameter::operator=(
    const KorDMFuncQuickSurfacingParameter& other) {
  if (this == &other) return *this;
  aux_pointer = other.aux_pointer;
  object_set = other.object_set;
  order = other.order;
  segments = other.segments;
  level = other.level;
  rep_type = other.rep_type;
  relative = other.relative;
  relative_value = other.relative_value;
  absolute_value = other.absolute_value;
  smoothing_factor = other.smoothing_factor;
  gap_tolerance = other.gap_tolerance;
  return *this;
}

// The two pointers are borrowed: they are dropped here, not deleted.
KorDMFuncQuickSurfacingParameter::~KorDMFuncQuickSurfacingParameter() {
  aux_pointer = nullptr;
  object_set = nullptr;
}

// The caller receives a new record and has to delete it.
KorDMFuncParameter* KorDMFuncQuickSurfacingParameter::clone() const {
  return new KorDMFuncQuickSurfacingParameter(*this);
}

// Reads the layout that get_data writes, so the two must change together; the first two arrays are
// ignored. Sizes are checked before the first assignment, so short input leaves the record
// untouched, while surplus entries are accepted and skipped. Ranges are not checked here:
// set_parameter clamps the values when the record is applied.
bool KorDMFuncQuickSurfacingParameter::set_data(const KorArray<int>&, const KorArray<double>&,
                                                const KorArray<int>& ints2, const KorArray<double>& doubles2) {
  if (ints2.size() < 6 || doubles2.size() < 3) {
    qrt_soft_assertion("kordmfuncquicksurfacing", kAtQsSetDataShort);
    return false;
  }
  order = ints2[0];
  segments = ints2[1];
  level = ints2[2];
  rep_type = ints2[3];
  // Any nonzero value reads as true, although get_data writes just 0 or 1.
  relative = ints2[4] != 0;
  relative_value = ints2[5];
  absolute_value = doubles2[0];
  smoothing_factor = doubles2[1];
  gap_tolerance = doubles2[2];
  return true;
}

// Empties all four arrays first, so nothing from an earlier use remains, then writes six integers
// and three doubles. aux_pointer and object_set are not part of the persistent form; a restored
// record needs its object set filled in before set_parameter will take it.
bool KorDMFuncQuickSurfacingParameter::get_data(KorArray<int>& ints1, KorArray<double>& doubles1, KorArray<int>& ints2,
                                                KorArray<double>& doubles2) const {
  ints1.resize(0);
  doubles1.resize(0);
  ints2.resize(0);
  doubles2.resize(0);
  ints2.append(order);
  ints2.append(segments);
  ints2.append(level);
  ints2.append(rep_type);
  ints2.append(relative ? 1 : 0);
  ints2.append(relative_value);
  doubles2.append(absolute_value);
  doubles2.append(smoothing_factor);
  doubles2.append(gap_tolerance);
  return true;
}

// ---- construction ----------------------------------------------------------------------------------

KorDMFuncQuickSurfacing::KorDMFuncQuickSurfacing(double corner_angle_deg, double turn_angle_deg,
                                                 double refine_tolerance, int adjust_passes, bool tangent)
    : corner_angle_(corner_angle_deg * std::numbers::pi / 180.0),
      turn_angle_(turn_angle_deg * std::numbers::pi / 180.0),
      refine_tolerance_(refine_tolerance),
      adjust_passes_(adjust_passes),
      tangent_info_(tangent ? 2 : 1),
      display_attributes_(5, nullptr),
      display_items_(5, nullptr),
      data_(new LocalData(this)),
      data_set_(data_, this, false) {}

KorDMFuncQuickSurfacing::~KorDMFuncQuickSurfacing() {
  // The selected curve objects belong to the function and to no set: those
  // still alive in any version end with it (each once).
  KorScHashMap<KorDMObject*, int> curves;
  // Several versions may hold the same selected curve. Collecting the curves as map keys first
  // makes a curve found in three versions appear once.
  for (std::size_t v = 0; v < data_set_.count(); ++v)
    if (const auto* version = static_cast<const LocalData*>(data_set_.version(v)))
      for (const auto& entry : version->selected_curves) curves.enter(entry.first, 0);
  // The registration test comes before the pointer is followed, because a curve may have ended
  // already while an older version still lists it.
  for (const auto& entry : curves)
    if (KorDMObject::is_registered(entry.first) && entry.first->is_valid()) entry.first->delete_object(false);
  for (KorAttrib* attribute : display_attributes_) delete attribute;
  display_attributes_.resize(0);
  // The keys the view handed out are the function's; the view (which may
  // have ended before the function) is not asked again.
  for (KorDiItemKey* key : display_items_) delete key;
  display_items_.resize(0);
  aux_pointer_ = nullptr;
  object_set_ = nullptr;
  proj_base_ = nullptr;
  topo_ = nullptr;
}

// ---- parameters ------------------------------------------------------------------------------------

bool KorDMFuncQuickSurfacing::set_parameter(KorDMFuncQuickSurfacingParameter& parameter) {
  // Applies a record: it is checked, clamped, compared with the current settings, stored, and then
  // as little as possible is recomputed. The first accepted call binds the object set and stores
  // the values without computing or drawing; later calls act on changes.
  const KorDMModify* modifier = get_modifier();
  if (!parameter.object_set || !modifier || (has_parameters_ && parameter.object_set != object_set_)) {
    qrt_soft_assertion(kAssertSource, kAtQsParameterRefused);
    return false;
  }
  const KorDM::ObjectType type = parameter.object_set->get_object_type();
  // The binding is made once. Afterwards the same object set must be passed again, while a
  // different auxiliary pointer or topology is reported but does not stop the call.
  if (!has_parameters_) {
    aux_pointer_ = parameter.aux_pointer;
    object_set_ = parameter.object_set;
    topo_ = modifier->get_topo(type);
  } else {
    if (parameter.aux_pointer != aux_pointer_) qrt_soft_assertion(kAssertSource, kAtQsAuxPointerChanged);
    if (parameter.object_set != object_set_) qrt_soft_assertion(kAssertSource, kAtQsObjectSetChanged);
    if (!object_set_ || modifier->get_topo(type) != topo_) qrt_soft_assertion(kAssertSource, kAtQsTopoChanged);
  }

  // Clamping writes into the caller's record and has to precede the comparison below. Level 5, for
  // instance, becomes 2; compared unclamped, it would count as a change on each call although 2 is
  // already stored.
  if (parameter.level < 0) parameter.level = 0;
  if (parameter.level > 2) parameter.level = 2;
  if (parameter.rep_type < 1) parameter.rep_type = 1;
  if (parameter.rep_type > 3) parameter.rep_type = 3;
  // A curve needs two control points (the surface nets divide by order - 1)
  // and the kernel has a largest degree; a B-spline at least one span.
  if (parameter.order < 2) parameter.order = 2;
  // Order is degree plus one, so a largest degree of 9 would permit orders up to 10.
  if (parameter.order > KorSb::max_degree() + 1) parameter.order = KorSb::max_degree() + 1;
  if (parameter.segments < 1) parameter.segments = 1;

  bool structure_change = false;
  bool surface_change = false;
  bool keep_objects = false;
  if (has_parameters_) {
    // Doubles compare by inequality: a NaN always counts as a change.
    structure_change = gap_tolerance() != parameter.gap_tolerance;
    surface_change = smoothing_factor() != parameter.smoothing_factor || order() != parameter.order ||
                     segments() != parameter.segments || rep_type() != parameter.rep_type ||
                     level_ != parameter.level || relative() != parameter.relative ||
                     relative_value() != parameter.relative_value || absolute_value() != parameter.absolute_value;
    // The existing surface objects can stay when the structure is unchanged, the level is the
    // same, and both the old and the new representation are 1 or 2. Going from 1 to 2 keeps them;
    // going from 2 to 3, or changing the level, asks compute_surfaces for new ones.
    keep_objects = !structure_change && surface_change && (rep_type() == 1 || rep_type() == 2) &&
                   (parameter.rep_type == 1 || parameter.rep_type == 2) && parameter.level == level_;
  }
  // This must run before the assignments below. It may switch data_ to another version, and values
  // written earlier would land in the version kept for undo.
  if (structure_change || surface_change) prepare_for_modification(true);

  has_parameters_ = true;
  order() = parameter.order;
  segments() = parameter.segments;
  level_ = parameter.level;
  rep_type() = parameter.rep_type;
  relative() = parameter.relative;
  relative_value() = parameter.relative_value;
  absolute_value() = parameter.absolute_value;
  smoothing_factor() = parameter.smoothing_factor;
  gap_tolerance() = parameter.gap_tolerance;

  // A new gap tolerance reaches down to the structure, so surfaces are rebuilt on top of it and
  // any surface change is covered as well.
  if (structure_change) {
    compute_structure();
    compute_surfaces(true);
    draw();
  } else if (surface_change) {
    compute_surfaces(!keep_objects);
    draw();
  }
  // False at this point tells the caller that the existing surface objects were kept; it does not
  // mean failure.
  return !keep_objects;
}

// Hands back the values as set_parameter stored them, after clamping: an order requested as 1
// comes back as 2.
void KorDMFuncQuickSurfacing::get_parameter(KorDMFuncQuickSurfacingParameter& parameter) const {
  parameter.aux_pointer = aux_pointer_;
  parameter.object_set = object_set_;
  parameter.gap_tolerance = gap_tolerance();
  parameter.smoothing_factor = smoothing_factor();
  parameter.order = order();
  parameter.segments = segments();
  parameter.rep_type = rep_type();
  parameter.relative = relative();
  parameter.relative_value = relative_value();
  parameter.absolute_value = absolute_value();
}

// The reference points into the current version of the data. An undo step or a modification can
// switch versions, so callers should not hold on to it.
const KorArray<KorDMObject*>& KorDMFuncQuickSurfacing::get_new_surfaces() const {
  return data_->new_surfaces;
}

// ---- steps -----------------------------------------------------------------------------------------

bool KorDMFuncQuickSurfacing::init(bool& run_global_modeller, bool& references) {
  // Both outputs are set to false before the position is reported. No surface work happens in this
  // step; set_parameter starts the computation.
  run_global_modeller = false;
  references = false;
  qrt_soft_assertion(kAssertSource, kAtQsInit);
  return true;
}

bool KorDMFuncQuickSurfacing::doit(bool) {
  qrt_soft_assertion(kAssertSource, kAtQsDoit);
  return true;
}

bool KorDMFuncQuickSurfacing::exit() {
  qrt_soft_assertion(kAssertSource, kAtQsExit);
  return true;
}

// ---- undo slots ------------------------------------------------------------------------------------

bool KorDMFuncQuickSurfacing::prepare_for_modification(bool keep) {
  // Returns whether data_ moved to another version, so false can also mean that the current
  // version is simply used further. Without data from the set, data_ keeps its old value.
  const KorDMData* before = data_;
  auto* data = static_cast<LocalData*>(data_set_.prepare_for_modification(keep, get_cache()));
  if (!data) {
    qrt_soft_assertion(kAssertSource, kAtQsPrepareNoData);
    return false;
  }
  data_ = data;
  return data_ != before;
}

// Points data_ back to the set's current version. If there is none, the old pointer stays, and the
// base class still reloads its part and decides the result.
bool KorDMFuncQuickSurfacing::reload_current_data() {
  auto* data = static_cast<LocalData*>(data_set_.current());
  if (!data) {
    qrt_soft_assertion(kAssertSource, kAtQsReloadNoData);
  } else {
    data_ = data;
  }
  return KorDMFunc::reload_current_data();
}

bool KorDMFuncQuickSurfacing::enable_undo(int code, int range) {
  auto* data = static_cast<LocalData*>(data_set_.enable_undo(code, range));
  // A refused call (bad arguments) leaves the current version in place.
  data_ = data ? data : static_cast<LocalData*>(data_set_.current());
  // The base is called even after a refusal, so both sides see the same request; the result is
  // true when both accepted it.
  const bool base = KorDMFunc::enable_undo(code, range);
  return base && data != nullptr;
}

// Moves the function's own data first and then the base. A change in either one triggers a redraw
// and returns true; when the set has no version to offer, data_ stays put.
bool KorDMFuncQuickSurfacing::undo_redo(int code) {
  const KorDMData* before = data_;
  if (auto* data = static_cast<LocalData*>(data_set_.undo_redo(code))) data_ = data;
  const bool base = KorDMFunc::undo_redo(code);
  if (base || data_ != before) {
    draw();
    return true;
  }
  return base;
}

// Validity is the active flag of the current version, so undoing a deletion makes the function
// valid again by switching to an active version.
bool KorDMFuncQuickSurfacing::is_valid() const {
  return data_ && data_->is_active();
}

// An inactive function may still be brought back by undo, so it can go for good only when no
// second version is left.
bool KorDMFuncQuickSurfacing::is_physically_deletable() const {
  return !data_ || (!data_->is_active() && data_set_.count() == 1);
}

// The undo step comes first, so the lists emptied below belong to the new version and the earlier
// one can restore them.
void KorDMFuncQuickSurfacing::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kAssertSource, kAtQsDeleteInvalid);
  prepare_for_modification(true);
  // The list is copied and emptied before the removals, so the loop does not depend on the
  // function's own list while the objects leave the set.
  const KorArray<KorDMObject*> surfaces = new_surfaces();
  new_surfaces().resize(0);
  for (KorDMObject* surface : surfaces) {
    // A missing object set is treated like a refused removal: it is reported, and the loop goes on
    // with the remaining surfaces.
    if (!object_set_ || !object_set_->remove_object(surface, false, true))
      qrt_soft_assertion(kAssertSource, kAtQsDeleteRemove);
  }
  // The selected curve objects are the function's own: they end with it (in
  // a session with a cache the step keeps them for undo).
  for (const auto& entry : selected_curves())
    if (entry.first && KorDMObject::is_registered(entry.first) && entry.first->is_valid())
      entry.first->delete_object(false);
  // The base runs while this data is still valid, then the data ends.
  KorDMFunc::delete_object();
  // Records are dropped before the flag is cleared, and the redraw comes last so that it sees the
  // ended state.
  data_->clear();
  data_->set_active(false);
  draw();
}
