// KorDMProj: collecting modifications, the run (init, doit, exit) with its
// rigid groups and topology re-adjustment, and the deviation refresh.
#include "KorDMProj.h"

#include "KorAssert.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtProjGroupsWithoutTopo = 198;
constexpr int kAtProjMemberHadMotion = 237;

constexpr const char* kDMProjSource = "kordmproj";

// Objects that the step projects as free-form: property 0 or 3.
bool proj_free_form(const KorDMObject* object) {
  // An object without a property counts as type 0 and is therefore projected as free-form.
  const KorDMProperty* property = object->get_property();
  const int type = property ? property->get_type() : 0;
  return type == 0 || type == 3;
}

}  // namespace

KorDMProj::KorDMProj(const KorDMProjBase* proj_base) : proj_base_(proj_base) {}

KorDMProj::~KorDMProj() {
  // Only the rigid groups and the adjust info belong to this object and are deleted; the other
  // pointers are borrowed and just dropped.
  free_run();
  journal_ = nullptr;
  topo_ = nullptr;
  proj_base_ = nullptr;
  view_ = nullptr;
}

// A copy takes the base and the collected settings but not a running state: sharing the groups or
// the adjust info would make both objects delete them.
KorDMProj::KorDMProj(const KorDMProj& other) : proj_base_(other.proj_base_) {
  take_settings(other);
}

KorDMProj& KorDMProj::operator=(const KorDMProj& other) {
  // Self-assignment must stop here, since the steps below would end this object's own run and
  // empty its object list.
  if (this == &other) return *this;
  free_run();
  active_ = false;
  objects_.clear();
  proj_base_ = other.proj_base_;
  take_settings(other);
  return *this;
}

void KorDMProj::take_settings(const KorDMProj& other) {
  modified_objects_ = other.modified_objects_;
  topo_ = other.topo_;
  journal_ = other.journal_;
  debug_level_ = other.debug_level_;
  view_ = other.view_;
  view_level_ = other.view_level_;
}

void KorDMProj::free_groups() {
  for (KorScHashMap<KorDMObject*, void*>* group : rigid_components_) {
    // The map stores motions as void*, so the cast is needed for the right destructor to run. The
    // keys are not owned and stay alive.
    for (const auto& entry : *group) delete static_cast<KorDMRigidMotion*>(entry.second);
    delete group;
  }
  rigid_components_.clear();
}

void KorDMProj::free_run() {
  free_groups();
  delete adjust_info_;
  adjust_info_ = nullptr;
}

KorDMProjBase* KorDMProj::base() const {
  return const_cast<KorDMProjBase*>(proj_base_);
}

// Tests null and surface curves before asking the base, which must be set; init checks that before
// it calls this.
bool KorDMProj::projected_by_base(KorDMObject* object) const {
  return object && !object->is_surface_curve() && base()->is_projected(object);
}

// Returns true only when no topology was attached before, so replacing one gives false.
bool KorDMProj::attach_topo(const KorDMTopo* topo) {
  const bool first = topo_ == nullptr;
  topo_ = const_cast<KorDMTopo*>(topo);
  return first;
}

void KorDMProj::attach_view(KorDiDraw* view) {
  print_string(journal_, debug_level_, "in: KorDMProj::attach_view", 1);
  view_ = view;
}

void KorDMProj::set_view_level(KorDM::ViewLevel level) {
  print_string(journal_, debug_level_, "in: KorDMProj::set_view_level", 1);
  view_level_ = level;
}

void KorDMProj::draw() {
  print_string(journal_, debug_level_, "in: KorDMProj::draw", 1);
}

bool KorDMProj::object_is_modified(KorDMObject* object, KorDM::ModificationType type) {
  // During a run the report is accepted but not recorded, because init has already fixed what the
  // run works on.
  if (active_ || !object) return true;
  int* known = modified_objects_.find(object);
  if (!known) {
    modified_objects_.enter(object, type);
    return true;
  }
  const int current = *known;
  // Type 2 is final, type 0 gives way to anything, and any other type gives way only to 2. Reports
  // 0, 1, 0, 2, 1 for one object leave 0, 1, 1, 2, 2.
  if (current != 2 && type != current && (current == 0 || type == 2)) *known = type;
  return true;
}

bool KorDMProj::init() {
  if (active_) {
    // A second init ends the run instead of starting another.
    exit();
    return false;
  }
  if (!proj_base_ || modified_objects_.empty()) return false;

  objects_.clear();
  KorArray<KorDMObject*> collected;
  for (const auto& entry : modified_objects_) collected.append(entry.first);
  for (KorDMObject* object : collected)
    if (proj_free_form(object) && projected_by_base(object)) objects_.append(object);
  // Starts with the free-form objects and later gains the members of the kept rigid groups, so
  // that the topology is prepared for everything that will move.
  KorArray<KorDMObject*> adjusted(objects_);

  if (topo_) {
    // The topology hands out new maps; motions of older ones must not leak.
    free_groups();
    topo_->get_movable_rigid_components(rigid_components_, false);
  } else if (!rigid_components_.empty()) {
    qrt_soft_assertion(kDMProjSource, kAtProjGroupsWithoutTopo);
  }

  KorArray<KorScHashMap<KorDMObject*, void*>*> kept;
  for (KorScHashMap<KorDMObject*, void*>* group : rigid_components_) {
    // One modified, projected member is enough to keep a group, and then all its members move
    // together. With one modified object out of three, all three get a motion.
    bool keep = false;
    for (const auto& entry : *group)
      if (!entry.first->is_surface_curve() && in_modified(entry.first) && projected_by_base(entry.first)) {
        keep = true;
        break;
      }
    if (!keep) {
      for (const auto& entry : *group) delete static_cast<KorDMRigidMotion*>(entry.second);
      delete group;
      continue;
    }
    KorArray<KorDMObject*> members;
    for (const auto& entry : *group)
      if (!entry.first->is_surface_curve()) members.append(entry.first);
    for (KorDMObject* member : members) {
      adjusted.append(member);
      void*& slot = (*group)[member];
      if (slot) {
        qrt_soft_assertion(kDMProjSource, kAtProjMemberHadMotion);
        delete static_cast<KorDMRigidMotion*>(slot);
      }
      slot = new KorDMRigidMotion(member);
      // This member moves only because its group does, so nobody has reported it yet and it is
      // told here.
      if (!in_modified(member)) member->is_modified(0, false);
    }
    kept.append(group);
  }
  // The discarded groups are already deleted, so their pointers must leave the list or free_groups
  // would delete them again.
  rigid_components_ = kept;

  if (!adjust_info_) adjust_info_ = new KorDMTopoAdjustInfo(false);
  if (topo_ && !adjusted.empty()) {
    topo_->prepare_adjust(adjusted, true, true, *adjust_info_, nullptr);
    KorArray<KorDMObject*> affected;
    for (const auto* map : {&adjust_info_->crv_objects, &adjust_info_->srf_objects, &adjust_info_->drawn_in_objects})
      for (const auto& entry : *map)
        if (affected.find(entry.first) < 0) affected.append(entry.first);
    // An object may occur in several of the three maps; the list above holds it once, so it is
    // notified once.
    for (KorDMObject* object : affected)
      if (!in_modified(object)) object->is_modified(0, false);
  }
  active_ = true;
  return true;
}

bool KorDMProj::doit(const KorDMProjDiagOptions& options) {
  if (!active_ || !proj_base_) return false;
  bool result = true;
  // A failed object makes the result false but does not stop the run; the remaining objects, the
  // groups and the topology are still handled.
  for (KorDMObject* object : objects_)
    if (!base()->project_object(object, options, topo_)) result = false;

  for (KorScHashMap<KorDMObject*, void*>* group : rigid_components_) {
    // Points, targets and weights are gathered over the whole group and must start empty, since
    // one common motion is computed from them for all its members.
    rigid_points_.clear();
    rigid_targets_.clear();
    rigid_weights_.clear();
    bool no_rotation = false;
    for (const auto& entry : *group)
      if (!base()->project_rigid_object(entry.first, rigid_points_, rigid_targets_, rigid_weights_, no_rotation))
        result = false;
    rigid_info_ = KorDMRigidMotion::Info();
    KorDMRigidMotion::compute_info(no_rotation, rigid_points_, rigid_targets_, rigid_weights_, rigid_info_);
    for (const auto& entry : *group) {
      auto* motion = static_cast<KorDMRigidMotion*>(entry.second);
      // Init creates no motion for surface curves, so their slot may be null.
      if (!motion) continue;
      // Under a cache the current version gets its own entity first, so that
      // the previous version keeps the shape from before the move.
      entry.first->prepare_for_geometry_modification();
      motion->init(false);
      motion->apply(rigid_info_, true);
      base()->compute_deviation(entry.first, options);
    }
  }
  // Comes last, so that the topology is adjusted to the final shapes of both the free-form objects
  // and the rigid groups.
  if (topo_ && adjust_info_) topo_->adjust(*adjust_info_);
  return result;
}

bool KorDMProj::exit() {
  const bool was_active = active_;
  active_ = false;
  free_run();
  objects_.clear();
  // The collected modifications go even when no run was active, so the next init needs new
  // reports.
  modified_objects_.clear();
  return was_active;
}

bool KorDMProj::compute_deviation(const KorDMProjDiagOptions& options) {
  if (!proj_base_ || !active_ || modified_objects_.empty()) return false;
  KorArray<KorDMObject*> objects;
  // Covers every reported object, including those that init left out of objects_ because of their
  // property.
  for (const auto& entry : modified_objects_) objects.append(entry.first);
  for (KorDMObject* object : objects) base()->compute_deviation(object, options);
  return true;
}
