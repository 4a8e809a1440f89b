// KorDMRef: versioned objects, references and parameters of the global
// modeller, its notifications, crowning attachment, relation building and
// undo slots.
#include "KorDMRef.h"

#include <cmath>

#include "KorAssert.h"
#include "KorDMCrowningLinks.h"
#include "KorDMObject.h"
#include "KorDMRefBase.h"
#include "KorDMTopo.h"
#include "KorDMTopoUtils.h"

namespace {

constexpr const char* kRefSource = "kordmref";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtRefWrongSet = 310;
constexpr int kAtRefEmptyHolder = 322;
constexpr int kAtRefCrowningFailed = 335;
constexpr int kAtRefNoVersion = 348;
constexpr int kAtRefReloadNoVersion = 352;
constexpr int kAtRefDeleteInvalid = 361;
constexpr int kAtRefRunModificationType = 377;
constexpr int kAtRefBadParameter = 390;
constexpr int kAtRefComponentsWithoutTopo = 404;
constexpr int kAtRefRelationExitFailed = 417;

bool ref_finite_direction(const Kor3dDirection& d) {
  const Kor3dVector v = d.vector();
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()) && !d.is_null();
}

// A crowning failure is only reported; the change the caller has already made to its own data
// stays in place.
void ref_crowning_check(bool ok) {
  if (!ok) qrt_soft_assertion(kRefSource, kAtRefCrowningFailed);
}

}  // namespace

// One data version: the objects with their relation holders, the references
// with their evaluation flags, the parameters and the crowning function.
class KorDMRef::LocalData : public KorDMData {
 public:
  explicit LocalData(KorDMRef* owner) : owner_(owner) {}
  ~LocalData() override { release_all(); }
  void clear() override {}
  // Each version gets Holder allocations of its own, so deleting a holder in one version leaves no
  // dangling pointer in another. The crowning pointer is copied as it is. Without contents, the
  // copy has empty maps, default parameters and no crowning.
  LocalData* clone(bool copy_contents) const override {
    auto* copy = new LocalData(owner_);
    if (!copy_contents) return copy;
    for (const auto& [object, holder] : objects) copy->objects.enter(object, holder ? new Holder(*holder) : nullptr);
    copy->ref_objects = ref_objects;
    copy->params = params;
    copy->func_crowning = func_crowning;
    return copy;
  }
  KorDMRef* owner() const { return owner_; }
  // The keys stay and the holders become null, which makes a second call harmless: the modeller's
  // destructor calls this before ~LocalData does so again.
  void release_all() {
    for (auto& entry : objects) {
      delete entry.second;
      entry.second = nullptr;
    }
  }

  KorScHashMap<KorDMObject*, Holder*> objects;
  KorScHashMap<KorDMObject*, int> ref_objects;
  Params params;
  KorDMFuncCrowning* func_crowning = nullptr;  // not owned

 private:
  KorDMRef* owner_;
};

KorDMRef::KorDMRef() : versions_(new LocalData(this), this, false) {}

KorDMRef::~KorDMRef() {
  delete_rigid_components();
  for (auto& entry : face_adjust_infos_) delete entry.second;
  face_adjust_infos_.clear();
  working_relations_.clear();
  run_holds_.clear();
  // Relations go while the view is still known, so that their display items
  // leave the view with them.
  for (std::size_t i = 0; i < versions_.count(); ++i) static_cast<LocalData*>(versions_.version(i))->release_all();
  journal_ = nullptr;
  topology_ = nullptr;
  view_ = nullptr;
}

// Null when there is no current version. The map accessors below dereference the result unchecked,
// so callers have to test data() first.
KorDMRef::LocalData* KorDMRef::data() const {
  return static_cast<LocalData*>(versions_.current());
}
KorScHashMap<KorDMObject*, KorDMRef::Holder*>& KorDMRef::objects() const {
  return data()->objects;
}
KorScHashMap<KorDMObject*, int>& KorDMRef::ref_objects() const {
  return data()->ref_objects;
}
// Returns a reference to the pointer, so that attaching and detaching write straight into the
// current version.
KorDMFuncCrowning*& KorDMRef::func_crowning() const {
  return data()->func_crowning;
}

void KorDMRef::trace(const char* text) const {
  print_string(journal_, debug_level_, text, 1);
}

// ---- attachments ---------------------------------------------------------------------

bool KorDMRef::attach_topo(KorDMTopo* topo) {
  // Read before the overwrite: a later call still replaces the topology but returns false, unless
  // null was attached in between.
  const bool first = topology_ == nullptr;
  topology_ = topo;
  return first;
}

void KorDMRef::attach_journal(KorJournal* journal) {
  journal_ = journal;
  reference_search_.attach_journal(journal);
}

void KorDMRef::set_debug_level(KorDebug level) {
  debug_level_ = level;
  // Level 1 is passed to the reference search as 0; other levels go through unchanged.
  reference_search_.set_debug_level(level == 1 ? 0 : level);
}

void KorDMRef::attach_view(KorDiDraw* view) {
  trace("in: KorDMRef::attach_view");
  if (view == view_) return;
  view_ = view;
  draw();
}

void KorDMRef::set_view_level(KorDM::ViewLevel level) {
  trace("in: KorDMRef::set_view_level");
  if (level == view_level_) return;
  view_level_ = level;
  draw();
}

void KorDMRef::draw() {
  trace("in: KorDMRef::draw");
  if (!data()) return;
  for (const auto& entry : objects())
    if (entry.second && entry.second->get()) entry.second->get()->draw();
}

// ---- parameters ------------------------------------------------------------------------

bool KorDMRef::params_differ(const Params& a, const Params& b) {
  if (a.outside_mode != b.outside_mode || a.rotation != b.rotation || a.projection != b.projection) return true;
  // Values that are switched off do not count. Two records that both have projection off and
  // differ only in direction are equal here, so set_parameter() keeps the relations, yet still
  // stores the new direction.
  if (a.projection && !a.direction.geom_equal(b.direction)) return true;
  if (a.only_kp != b.only_kp || a.use_max_deviation != b.use_max_deviation) return true;
  if (a.use_max_deviation && a.max_deviation != b.max_deviation) return true;
  return a.smoothing_factor != b.smoothing_factor;
}

KorDMRef::Params KorDMRef::version_params() const {
  return data() ? data()->params : Params();
}

void KorDMRef::write_version_params(const Params& p) {
  if (data()) data()->params = p;
}

void KorDMRef::get_parameter(KorDMParam::GlobMod& parameter) const {
  // Reads the current version and not working_; after undo_redo() the two can differ until
  // enable_undo() writes working_ back.
  const Params p = version_params();
  parameter.outside_mode = p.outside_mode;
  parameter.rotation = p.rotation;
  parameter.along_direction = p.projection;
  parameter.direction = p.direction;
  parameter.key_point_option = p.only_kp;
  parameter.limit_deviation = p.use_max_deviation;
  parameter.max_deviation = p.max_deviation;
  parameter.smoothing_factor = p.smoothing_factor;
}

bool KorDMRef::set_parameter(const KorDMParam::GlobMod& parameter) {
  trace("in: KorDMRef::set_parameter");
  // A direction, deviation or smoothing factor that is not a number would
  // reach every followed point: refuse the record as a whole.
  if (!ref_finite_direction(parameter.direction) || !std::isfinite(parameter.max_deviation) ||
      !std::isfinite(parameter.smoothing_factor) || parameter.smoothing_factor < 0.0) {
    qrt_soft_assertion(kRefSource, kAtRefBadParameter);
    return false;
  }
  Params p;
  // Clamped to 1..3: 0 becomes 1 and 7 becomes 3.
  p.outside_mode = parameter.outside_mode < 1 ? 1 : (parameter.outside_mode > 3 ? 3 : parameter.outside_mode);
  p.rotation = parameter.rotation;
  p.projection = parameter.along_direction;
  p.direction = parameter.direction;
  p.only_kp = parameter.key_point_option;
  p.use_max_deviation = parameter.limit_deviation;
  p.max_deviation = parameter.max_deviation;
  p.smoothing_factor = parameter.smoothing_factor;
  // Relations were built for the old parameters, so a difference that counts drops them all. The
  // version is prepared first, because dropping writes to the current data.
  if (params_differ(p, working_)) {
    prepare_for_modification(true);
    drop_all_relations();
  }
  write_version_params(p);
  working_ = p;
  // update_relations() and init() do nothing useful until this is set, so parameters have to be
  // given before the first run.
  parameters_set_ = true;
  return true;
}

// ---- objects and references ----------------------------------------------------------------

bool KorDMRef::add_object(KorDMObject* object, bool) {
  trace("in: KorDMRef::add_object");
  if (!object || !data() || objects().contains(object)) return false;
  prepare_for_modification(true);
  // A null holder marks an object whose relation is still to be built; update_relations() fills it
  // in.
  objects().enter(object, nullptr);
  if (func_crowning()) ref_crowning_check(kordm_crowning::add_object(func_crowning(), object, true));
  return true;
}

bool KorDMRef::remove_object(KorDMObject* object, bool) {
  trace("in: KorDMRef::remove_object");
  if (!object || !data() || !objects().contains(object)) return false;
  prepare_for_modification(true);
  // The holder is looked up only after the version has been prepared, since the current data may
  // by then be another copy with its own holders. A null holder is fine for delete.
  delete *objects().find(object);
  objects().remove(object);
  working_relations_.remove(object);
  // The object may go with its removal: no component of a run keeps it.
  for (auto* component : rigid_components_) component->remove(object);
  if (func_crowning()) ref_crowning_check(kordm_crowning::remove_object(func_crowning(), object, true));
  return true;
}

bool KorDMRef::add_ref_object(KorDMObject* object, bool, bool evaluation) {
  trace("in: KorDMRef::add_ref_object");
  if (!object || !data() || ref_objects().contains(object)) return false;
  prepare_for_modification(true);
  // Has to be read before the object is entered: only a first reference that is a coordinate
  // system sets the flag, and a second reference clears it again.
  single_coordsys_ = ref_objects().empty() && object->is_coord_sys();
  ref_objects().enter(object, evaluation ? 1 : 0);
  reference_search_.add_object(object, 3);
  // No existing relation was built with this reference in mind, so all of them go, not just those
  // that has_reference() would find.
  drop_all_relations();
  if (func_crowning()) ref_crowning_check(kordm_crowning::add_ref_object(func_crowning(), object));
  return true;
}

bool KorDMRef::set_evaluation(KorDMObject* object, bool evaluation) {
  trace("in: KorDMRef::set_evaluation");
  if (!object || !data() || !ref_objects().contains(object)) return false;
  const int flag = evaluation ? 1 : 0;
  // An unchanged flag counts as success, but opens no version and keeps the relations.
  if (*ref_objects().find(object) == flag) return true;
  prepare_for_modification(true);
  ref_objects().enter(object, flag);
  drop_relations_on(object);
  return true;
}

bool KorDMRef::remove_ref_object(KorDMObject* object, bool) {
  trace("in: KorDMRef::remove_ref_object");
  if (!object || !data() || !ref_objects().contains(object)) return false;
  prepare_for_modification(true);
  ref_objects().remove(object);
  reference_search_.remove_object(object);
  // Taken after the removal. With a coordinate system A and another reference B, removing B leaves
  // A alone and turns the flag from false to true; then all relations are dropped, including those
  // that never used B.
  const bool single = compute_single_coordsys();
  drop_relations_on(object);
  if (single != single_coordsys_) drop_all_relations();
  single_coordsys_ = single;
  if (func_crowning()) ref_crowning_check(kordm_crowning::remove_ref_object(func_crowning(), object));
  return true;
}

bool KorDMRef::compute_single_coordsys() const {
  if (!data() || ref_objects().size() != 1) return false;
  return ref_objects().begin()->first->is_coord_sys();
}

// ---- notifications --------------------------------------------------------------------------

void KorDMRef::record_modification(KorScHashMap<KorDMObject*, int>& record, KorDMObject* object, int type) {
  int* recorded = record.find(object);
  if (!recorded) {
    record.enter(object, type);
    return;
  }
  // Type 2 sticks, 0 gives way to any other type, and anything else gives way only to 2. The
  // sequence 0, 1, 0, 2, 1 is recorded as 0, 1, 1, 2, 2.
  if (*recorded != 2 && type != *recorded && (*recorded == 0 || type == 2)) *recorded = type;
}

bool KorDMRef::object_is_modified(KorDMObject* object, KorDM::ModificationType type) {
  trace("in: KorDMRef::object_is_modified");
  if (!object || !data() || !objects().contains(object)) {
    qrt_soft_assertion(kRefSource, kAtRefWrongSet);
    return false;
  }
  // During a run the notification is accepted but neither recorded nor passed on, and the relation
  // in use is not dropped.
  if (active_) return true;
  record_modification(object_modifications_, object, type);
  // An object without a holder has nothing to drop, so no version is prepared for it.
  if (*objects().find(object)) {
    prepare_for_modification(true);
    drop_relation(object);
  }
  if (func_crowning()) ref_crowning_check(kordm_crowning::object_is_modified(func_crowning(), object, type));
  return true;
}

bool KorDMRef::ref_object_is_modified(KorDMObject* object, KorDM::ModificationType type) {
  trace("in: KorDMRef::ref_object_is_modified");
  if (!object || !data() || !ref_objects().contains(object)) {
    qrt_soft_assertion(kRefSource, kAtRefWrongSet);
    return false;
  }
  // During a run only types 0 and 2 are accepted, and even these are not recorded.
  if (active_) {
    if (type != 0 && type != 2) {
      qrt_soft_assertion(kRefSource, kAtRefRunModificationType);
      return false;
    }
    return true;
  }
  record_modification(reference_modifications_, object, type);
  // Only type 2 invalidates the relations on this reference; other types are recorded and passed
  // to the crowning while the relations stay.
  if (type == 2) {
    prepare_for_modification(true);
    drop_relations_on(object);
  }
  if (func_crowning()) ref_crowning_check(kordm_crowning::ref_object_is_modified(func_crowning(), object, type));
  return true;
}

void KorDMRef::reset_modification() {
  object_modifications_.clear();
  reference_modifications_.clear();
}

// ---- crowning ----------------------------------------------------------------------------------

bool KorDMRef::attach_crowning(KorDMFuncCrowning* crowning) {
  // One crowning at a time: another is refused until detach_crowning(). The pointer belongs to the
  // version, so undo_redo() can bring an earlier one back, and the crowning has to outlive the
  // versions that name it.
  if (!data() || func_crowning() || !crowning) return false;
  prepare_for_modification(true);
  func_crowning() = crowning;
  drop_all_relations();
  return true;
}

bool KorDMRef::detach_crowning() {
  if (!data() || !func_crowning()) return false;
  prepare_for_modification(true);
  func_crowning() = nullptr;
  drop_all_relations();
  return true;
}

KorDMFuncCrowning* KorDMRef::get_crowning() const {
  return data() ? func_crowning() : nullptr;
}

// ---- relations ---------------------------------------------------------------------------------

void KorDMRef::drop_relation(KorDMObject* object) {
  // Callers prepare the version beforehand. The object itself stays registered with a null holder,
  // so the next update_relations() builds a fresh relation.
  Holder** holder = objects().find(object);
  if (!holder || !*holder) return;
  delete *holder;
  *holder = nullptr;
}

void KorDMRef::drop_all_relations() {
  if (!data()) return;
  for (auto& entry : objects()) {
    delete entry.second;
    entry.second = nullptr;
  }
}

void KorDMRef::drop_relations_on(const KorDMObject* reference) {
  if (!data()) return;
  for (auto& entry : objects()) {
    if (!entry.second) continue;
    const KorDMRefBase* relation = entry.second->get();
    // Holders whose relation is null fall through and are dropped too, which lets them be rebuilt.
    if (relation && !relation->has_reference(reference)) continue;
    delete entry.second;
    entry.second = nullptr;
  }
}

void KorDMRef::update_relations(bool recompute) {
  trace("in: KorDMRef::update_relations");
  if (!parameters_set_ || !data() || ref_objects().empty()) return;
  discretisation_dirty_ = true;
  bool changed = recompute;
  // New relations are collected first and entered after the loop: preparing the version may
  // replace the map being walked, and entering would change it during the walk.
  KorArray<KorDMObject*> new_objects;
  KorArray<KorDMRefBase*> new_relations;
  for (const auto& [object, holder] : objects()) {
    if (!holder) {
      auto* relation = new KorDMRefBase(object, this);
      relation->update_relation();
      new_objects.append(object);
      new_relations.append(relation);
      changed = true;
      continue;
    }
    // An empty holder is reported and passed over, not replaced; only a null holder leads to a new
    // relation.
    if (!holder->get()) {
      qrt_soft_assertion(kRefSource, kAtRefEmptyHolder);
      continue;
    }
    // Relations created in this call were already updated above, so recompute concerns only those
    // that existed before.
    if (recompute) holder->get()->update_relation();
  }
  if (!new_relations.empty()) {
    prepare_for_modification(true);
    for (std::size_t i = 0; i < new_relations.size(); ++i)
      objects().enter(new_objects[i], new Holder(new_relations[i]));
  }
  if (func_crowning() && changed) ref_crowning_check(kordm_crowning::recompute_relation(func_crowning()));
}

// ---- the run -------------------------------------------------------------------------------------

void KorDMRef::delete_rigid_components() {
  // The component maps are owned here, but the relations inside them are not and must not be
  // deleted with them.
  for (auto* component : rigid_components_) delete component;
  rigid_components_.clear();
}

// Starts a run: builds missing relations, initialises them and sorts them into two groups, single
// ones in working_relations_ and those moved together in rigid_components_. It then prepares the
// affected objects for new geometry. Calls to doit() follow, and exit() ends the run. A false
// result leaves no run active.
bool KorDMRef::init() {
  trace("in: KorDMRef::init");
  bool result = false;
  if (!active_ && parameters_set_ && data() && !objects().empty() && !ref_objects().empty()) {
    update_relations(false);
    active_ = true;
    working_relations_.clear();
    for (const auto& [object, holder] : objects()) {
      KorDMRefBase* relation = holder ? holder->get() : nullptr;
      if (!relation || !relation->init(false)) continue;
      working_relations_.enter(object, relation);
      result = true;
    }
    // Objects with property type 2 may take part only through a component. Each one found in a
    // moving component is struck off this list; those left at the end are exited and taken out of
    // the run.
    KorScHashMap<KorDMObject*, KorDMRefBase*> rigid_candidates;
    for (const auto& [object, relation] : working_relations_)
      if (object->get_property() && object->get_property()->get_type() == 2) rigid_candidates.enter(object, relation);

    if (topology_) {
      // The same rotation flag is given to compute_info() in doit(); components and their fitted
      // motion have to agree on it.
      topology_->get_movable_rigid_components(rigid_components_, !working_.rotation);
    } else if (!rigid_components_.empty()) {
      qrt_soft_assertion(kRefSource, kAtRefComponentsWithoutTopo);
      delete_rigid_components();
    }
    KorArray<KorScHashMap<KorDMObject*, void*>*> kept;
    for (auto* component : rigid_components_) {
      // A component needs at least one member whose relation was initialised; otherwise it is
      // deleted at once.
      bool moving = false;
      for (const auto& entry : *component)
        if (working_relations_.contains(entry.first)) moving = true;
      if (!moving) {
        delete component;
        continue;
      }
      // Members the modeller holds no relation for (not objects to modify,
      // or relations dropped), and members that cannot be activated, are
      // left out: the component moves what it can move.
      KorArray<KorDMObject*> members;
      // The members are copied out because the loop below enters into and removes from the
      // component itself.
      for (const auto& entry : *component) members.append(entry.first);
      for (KorDMObject* member : members) {
        KorDMRefBase* relation = get_relation(member);
        bool joins = relation != nullptr;
        // A member initialised above changes groups, so that doit() does not move it both singly
        // and with its component. One that is not in the working group gets its chance through
        // init(true).
        if (joins && working_relations_.contains(member)) {
          working_relations_.remove(member);
        } else if (joins) {
          joins = relation->init(true);
        }
        rigid_candidates.remove(member);
        if (joins) {
          // The relation is stored as void* in the component's map; doit() and the holds below
          // cast it back to KorDMRefBase, so nothing else may be entered here.
          component->enter(member, relation);
        } else {
          component->remove(member);
        }
      }
      if (component->empty()) {
        delete component;
        continue;
      }
      kept.append(component);
    }
    // Rejected components have been deleted, so the old array must not be used beyond this point.
    rigid_components_ = kept;
    for (const auto& entry : rigid_candidates) {
      if (!working_relations_.contains(entry.first)) continue;
      entry.second->exit();
      working_relations_.remove(entry.first);
    }
    // The run's maps contain bare relation pointers; these additional holders accompany them until
    // exit() has emptied the maps.
    run_holds_.clear();
    for (const auto& entry : working_relations_) run_holds_.append(Holder(entry.second));
    for (auto* component : rigid_components_)
      for (const auto& entry : *component) run_holds_.append(Holder(static_cast<KorDMRefBase*>(entry.second)));
  }

  KorArray<KorDMObject*> prepared;
  if (active_) {
    // With a crowning every object is prepared and the run goes ahead even if no relation could be
    // initialised. Without one, only the objects in the two groups are prepared.
    if (func_crowning()) {
      for (const auto& entry : objects()) prepared.append(entry.first);
      result = true;
    } else if (result) {
      for (const auto& entry : working_relations_) prepared.append(entry.first);
      for (auto* component : rigid_components_)
        for (const auto& entry : *component) prepared.append(entry.first);
    }
  }
  if (result && active_) {
    // Receives adjust_info_ and face_adjust_infos_, which doit() later hands to adjust_aux(); both
    // calls have to work on the same pair.
    if (topology_)
      prepare_adjust_aux(false, true, false, false, prepared, *topology_, adjust_info_, face_adjust_infos_, nullptr,
                         nullptr);
    for (KorDMObject* object : prepared) {
      object->prepare_for_geometry_modification();
      object->is_modified(0, false);
    }
  } else {
    active_ = false;
    working_relations_.clear();
    delete_rigid_components();
    run_holds_.clear();
  }
  return result;
}

// Carries out one step of an active run and may be repeated until exit(). Single relations work on
// their own, while a component first collects points, targets and weights from all its members,
// fits one motion to them and applies that same motion to each member, which keeps the component
// rigid.
bool KorDMRef::doit() {
  trace("in: KorDMRef::doit");
  if (!active_) return false;
  bool result = false;
  for (const auto& entry : working_relations_)
    if (entry.second->doit(nullptr, nullptr, nullptr)) result = true;
  for (auto* component : rigid_components_) {
    // Emptied for each component, or the points of the previous one would enter this fit.
    fit_points_.clear();
    fit_targets_.clear();
    fit_weights_.clear();
    for (const auto& entry : *component)
      static_cast<KorDMRefBase*>(entry.second)->doit(&fit_points_, &fit_targets_, &fit_weights_);
    motion_info_ = KorDMRigidMotion::Info();
    KorDMRigidMotion::compute_info(!working_.rotation, fit_points_, fit_targets_, fit_weights_, motion_info_);
    for (const auto& entry : *component) static_cast<KorDMRefBase*>(entry.second)->apply_rigid_motion(motion_info_);
  }
  // Comes last, when singles and components have been moved.
  if (topology_) adjust_aux(*topology_, adjust_info_, face_adjust_infos_);
  return result;
}

bool KorDMRef::exit() {
  trace("in: KorDMRef::exit");
  const bool was_active = active_;
  active_ = false;
  // The bare pointers go before the holders that accompany them.
  working_relations_.clear();
  delete_rigid_components();
  run_holds_.clear();
  if (data())
    for (const auto& entry : objects()) {
      KorDMRefBase* relation = entry.second ? entry.second->get() : nullptr;
      if (relation && !relation->exit()) qrt_soft_assertion(kRefSource, kAtRefRelationExitFailed);
    }
  return was_active;
}

// ---- accessors --------------------------------------------------------------------------------

bool KorDMRef::is_object(const KorDMObject* object) const {
  // The maps are keyed by non-const pointers; the cast serves the lookup only, and the object is
  // not changed.
  return data() && objects().contains(const_cast<KorDMObject*>(object));
}
bool KorDMRef::is_ref_object(const KorDMObject* object) const {
  return data() && ref_objects().contains(const_cast<KorDMObject*>(object));
}
std::size_t KorDMRef::n_objects() const {
  return data() ? objects().size() : 0;
}
std::size_t KorDMRef::n_ref_objects() const {
  return data() ? ref_objects().size() : 0;
}

// Null stands alike for no version, an unknown object and a relation that has been dropped or not
// yet built.
KorDMRefBase* KorDMRef::get_relation(const KorDMObject* object) const {
  if (!data()) return nullptr;
  Holder* const* holder = objects().find(const_cast<KorDMObject*>(object));
  return holder && *holder ? (*holder)->get() : nullptr;
}

int KorDMRef::get_evaluation(const KorDMObject* object) const {
  if (!data()) return -1;
  const int* flag = ref_objects().find(const_cast<KorDMObject*>(object));
  // -1 means not a reference, which differs from 0, a reference with evaluation off.
  return flag ? *flag : -1;
}

int KorDMRef::get_object_modification(const KorDMObject* object) const {
  const int* type = object_modifications_.find(const_cast<KorDMObject*>(object));
  // -1 means nothing recorded since the last reset, as 0 is itself a type that can be recorded.
  return type ? *type : -1;
}

int KorDMRef::get_ref_modification(const KorDMObject* object) const {
  const int* type = reference_modifications_.find(const_cast<KorDMObject*>(object));
  return type ? *type : -1;
}

// ---- undo slots --------------------------------------------------------------------------------

bool KorDMRef::enable_undo(int code, int depth) {
  // The reference search gets the same code and depth, so that undo_redo() can step both together.
  versions_.enable_undo(code, depth);
  reference_search_.enable_undo(code, depth);
  if (!is_valid()) return data() != nullptr;
  const bool single = compute_single_coordsys();
  // After an undo the version may hold other references or parameters than the working state. If
  // it has smoothing factor 0.1 and working_ has 0.2, the relations are dropped and 0.2 is written
  // into the version: the working parameters win.
  if (single != single_coordsys_ || params_differ(version_params(), working_)) {
    prepare_for_modification(true);
    drop_all_relations();
  }
  single_coordsys_ = single;
  write_version_params(working_);
  // Modification records thus count from the latest undo mark.
  reset_modification();
  return data() != nullptr;
}

// True only if another version became current. The coordinate system flag and working_ are not
// adjusted here; enable_undo() brings them and the version back in line.
bool KorDMRef::undo_redo(int code) {
  const KorDMData* before = versions_.current();
  const KorDMData* after = versions_.undo_redo(code);
  reference_search_.undo_redo(code);
  return after && after != before;
}

// Has to run before any write to the current data, and pointers into that data must be fetched
// again afterwards. The result tells whether the number of versions changed: false covers both a
// failure and a version that is simply reused, so it is no test for success.
bool KorDMRef::prepare_for_modification(bool keep_contents) {
  const std::size_t before = versions_.count();
  if (!versions_.prepare_for_modification(keep_contents)) {
    qrt_soft_assertion(kRefSource, kAtRefNoVersion);
    return false;
  }
  return versions_.count() != before;
}

// Loads nothing; it only confirms that a current version exists and reports when there is none.
bool KorDMRef::reload_current_data() {
  if (versions_.current()) return true;
  qrt_soft_assertion(kRefSource, kAtRefReloadNoVersion);
  return false;
}

void KorDMRef::delete_object() {
  if (!is_valid()) {
    qrt_soft_assertion(kRefSource, kAtRefDeleteInvalid);
    return;
  }
  // Asks for a version without contents, so that the relations and references need not be copied
  // just to be marked inactive.
  prepare_for_modification(false);
  if (!data()) return;
  data()->clear();
  data()->set_active(false);
}

bool KorDMRef::is_physically_deletable() const {
  const KorDMData* d = versions_.current();
  // An inactive object has to stay while a second version exists, since undo_redo() could return
  // to it. With one inactive version, or with no current one, it may go.
  return !d || (!d->is_active() && versions_.count() == 1);
}

bool KorDMRef::is_valid() const {
  return versions_.current() && versions_.current()->is_active();
}
