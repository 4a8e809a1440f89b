// KorDMProjBase: versioned projection objects, parameters and the automatic
// projection type, attachments, undo slots, and the projectors with point
// projection.
#include "KorDMProjBase.h"

#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCMCache.h"
#include "KorCgPolygon.h"
#include "KorDMMeshRegion.h"
#include "KorDMModifierLinks.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMProjBaseLinks.h"
#include "KorDMSessionLinks.h"
#include "KorDiDraw.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorScRegionSelection.h"
#include "KorScScan.h"
#include "KorStMeshBoxTriangulationOperator.h"
#include "KorStMeshRemovalOperator.h"
#include "ScTesselationFactory.h"

namespace {

constexpr const char* kProjBaseSource = "kordmprojbase";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtProjDeleteInvalid = 429;
constexpr int kAtProjNoVersion = 458;
constexpr int kAtProjReloadNoVersion = 467;
constexpr int kAtProjMeshBoxNotInSearchOnDelete = 1799;
constexpr int kAtProjMeshBoxNotInSearchOnCheck = 1824;
constexpr int kAtProjDirectionBeforeParameters = 1844;
constexpr int kAtProjBadDirection = 1845;
constexpr int kAtProjTessellationFailed = 1948;
constexpr int kAtProjScanLineRefused = 1963;
constexpr int kAtProjTriangulationFailed = 1979;
constexpr int kAtProjTooFewMeshBoxPoints = 1993;
constexpr int kAtProjBadType = 2018;
constexpr int kAtProjBadValue = 2020;
constexpr int kAtProjCopyNoSet = 670;
constexpr int kAtProjCopyNoRegion = 698;
constexpr int kAtProjSplitRemoveRefused = 779;
constexpr int kAtProjSplitAddRestRefused = 781;
constexpr int kAtProjSplitAddRegionRefused = 783;
constexpr int kAtProjCopyStoreFailed = 795;
constexpr int kAtProjSplitUnstoreFailed = 800;

bool projbase_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

bool projbase_usable_direction(const Kor3dDirection& d) {
  const double len = d.vector().length();
  return std::isfinite(len) && len > 0.0;
}

// Kinds of a projection object's entity.
bool projbase_is_point_cloud(const KorDMObject* object) {
  const auto* mesh = dynamic_cast<const KorScMesh*>(object->get_working_entity());
  return mesh && mesh->n_vertices() > 0 && mesh->n_faces() == 0;
}

bool projbase_is_surface_like(const KorDMObject* object) {
  if (object->is_gen_surface()) return true;
  const auto* mesh = dynamic_cast<const KorScMesh*>(object->get_working_entity());
  return mesh && mesh->n_vertices() > 0 && mesh->n_faces() > 0;
}

// The links of the core to the projection base (KorDMProjBaseLinks.h),
// installed when the library loads.
[[maybe_unused]] const bool kProjBaseLinksInstalled = [] {
  kordm_proj_base::Links links;
  links.add_proj_object = [](KorDMProjBase& base, KorDMObject* object, bool update) {
    return base.add_proj_object(object, update);
  };
  links.remove_proj_object = [](KorDMProjBase& base, KorDMObject* object, bool update) {
    return base.remove_proj_object(object, update);
  };
  kordm_proj_base::install(links);
  return true;
}();

}  // namespace

class KorDMProjBase::LocalData : public KorDMData {
 public:
  LocalData* clone(bool copy_contents) const override {
    auto* copy = new LocalData();
    if (copy_contents) {
      copy->objects = objects;
      copy->n_meshes = n_meshes;
      copy->feature_line_used = feature_line_used;
      copy->feature_edges = feature_edges;
      copy->feature_mesh = feature_mesh;  // one more reference
      copy->feature_object_prepared = feature_object_prepared;
    }
    return copy;
  }
  void clear() override {
    objects.clear();
    n_meshes = 0;
    feature_line_used = false;
    feature_edges.clear();
    feature_mesh.reset();
    feature_object_prepared = false;
  }
  // Projection object -> its mesh region (KorDMMeshRegion*; null for others).
  KorScHashMap<KorDMObject*, void*> objects;
  int n_meshes = 0;
  // ---- mesh feature lines: in use (an extraction or explicit set and no free
  // since); the edges of all scan meshes, mesh after mesh; the mesh handed to
  // every extraction of the current lines; whether the feature-line object
  // holds the current edges.
  bool feature_line_used = false;
  KorArray<KorScEdge*> feature_edges;
  KorRCPtr<KorScMesh> feature_mesh;
  bool feature_object_prepared = false;
};

// The feature-line members of the current version; a version always exists
// while the base does (the data set starts with one and never drops the last).
bool& KorDMProjBase::feature_line_used() const {
  return data()->feature_line_used;
}
KorArray<KorScEdge*>& KorDMProjBase::feature_edges() const {
  return data()->feature_edges;
}
KorRCPtr<KorScMesh>& KorDMProjBase::feature_mesh() const {
  return data()->feature_mesh;
}
bool& KorDMProjBase::feature_object_prepared() const {
  return data()->feature_object_prepared;
}

KorDMProjBase::KorDMProjBase(KorCMCache* cache) : cache_(cache), versions_(new LocalData(), this, false) {
  KorCgEntity* polygon = new KorCgPolygon();
  control_polygon_object_ = new KorDMGeometry(polygon, nullptr);
}

// No trace here: the journal may be gone before the base. Every mesh region
// goes, valid or not; none is marked deleted first, since that would prepare
// its mesh object, which may be gone before the base.
KorDMProjBase::~KorDMProjBase() {
  for (KorDMMeshRegion* region : mesh_regions_) delete region;
  mesh_regions_.clear();
  delete curve_projector_;
  delete surface_projector_;
  if (mesh_box_object_) mesh_box_search_.remove_object(mesh_box_object_);
  delete mesh_box_object_;
  delete control_polygon_object_;
  control_polygon_object_ = nullptr;
  // The feature-line object goes with the base; under a cache the cache
  // destroys it once no version needs it.
  feature_line_search_.remove_object(feature_line_object_);
  if (feature_line_object_ && !cache_) feature_line_object_->delete_object(false);
  feature_line_object_ = nullptr;
  for (KorAttrib*& attribute : feature_attributes_) {
    delete attribute;
    attribute = nullptr;
  }
  clear_feature_display();
}

KorDMProjBase::LocalData* KorDMProjBase::data() const {
  return static_cast<LocalData*>(versions_.current());
}

// ---- parameters -------------------------------------------------------------------------------

void KorDMProjBase::set_parameter(const KorDMParam::Proj& record) {
  parameters_set_ = true;
  projection_type_ = record.projection_type;
  if (projection_type_ < 1 || projection_type_ > 4) qrt_soft_assertion(kProjBaseSource, kAtProjBadType);
  along_direction_ = record.along_direction;
  limit_distance_ = record.limit_distance;
  // Values that cannot be used keep the previous ones.
  if (std::isfinite(record.max_distance) && record.max_distance >= 0.0)
    max_distance_ = record.max_distance;
  else
    qrt_soft_assertion(kProjBaseSource, kAtProjBadValue);
  if (std::isfinite(record.approximation_value))
    approximation_value_ = record.approximation_value;
  else
    qrt_soft_assertion(kProjBaseSource, kAtProjBadValue);
  if (projbase_usable_direction(record.direction))
    projection_direction_ = record.direction;
  else
    qrt_soft_assertion(kProjBaseSource, kAtProjBadValue);
  project_control_points_ = record.object_option;
  adjust_pick_line_ = record.adjust_pick_line;
  extra_value_ = record.projection_value;
  // Changed mesh display values reach every mesh region.
  if (mesh_view_flag_ != record.show_regions || mesh_view_values_[0] != record.region_value_1 ||
      mesh_view_values_[1] != record.region_value_2 || mesh_view_values_[2] != record.region_value_3) {
    mesh_view_flag_ = record.show_regions;
    mesh_view_values_[0] = record.region_value_1;
    mesh_view_values_[1] = record.region_value_2;
    mesh_view_values_[2] = record.region_value_3;
    for (KorDMMeshRegion* region : current_regions())
      region->set_view_parameter(mesh_view_flag_, mesh_view_values_[0], mesh_view_values_[1], mesh_view_values_[2]);
  }
}

KorDMMeshRegion* KorDMProjBase::get_mesh_region(KorDMObject* object) const {
  if (!data()) return nullptr;
  void* const* region = data()->objects.find(object);
  return region ? static_cast<KorDMMeshRegion*>(*region) : nullptr;
}

void KorDMProjBase::get_parameter(KorDMParam::Proj& record) const {
  record.projection_type = projection_type_;
  record.along_direction = along_direction_;
  record.limit_distance = limit_distance_;
  record.max_distance = max_distance_;
  record.approximation_value = approximation_value_;
  record.object_option = project_control_points_;
  record.adjust_pick_line = adjust_pick_line_;
  record.show_regions = mesh_view_flag_;
  record.region_value_1 = mesh_view_values_[0];
  record.region_value_2 = mesh_view_values_[1];
  record.region_value_3 = mesh_view_values_[2];
  record.projection_value = extra_value_;
  record.direction = projection_direction_;
}

int KorDMProjBase::get_current_projection_type() const {
  if (projection_type_ != 4) return projection_type_;
  const LocalData* d = data();
  if (!d || d->objects.empty()) return 3;
  // What the projection objects are.
  bool c = false, s = false, p = false;
  for (const auto& entry : d->objects) {
    const KorDMObject* object = entry.first;
    if (!object) continue;
    if (object->is_gen_curve()) c = true;
    if (projbase_is_surface_like(object)) s = true;
    if (projbase_is_point_cloud(object)) p = true;
    if (c && s && p) break;
  }
  // What is being modified.
  bool mc = false, ms = false, seen = false;
  if (!modifier_) {
    mc = true;
  } else {
    if (kordm_modifier::project_geometry(modifier_)) {
      if (const auto* objects = kordm_modifier::get_objects(modifier_, 1)) {
        seen = !objects->empty();
        for (const auto& entry : *objects) {
          if (!entry.first) continue;
          if (entry.first->is_gen_curve()) mc = true;
          if (entry.first->is_gen_surface()) ms = true;
        }
      }
    }
    if (!(mc && ms) && kordm_modifier::project_reference(modifier_)) {
      if (const auto* references = kordm_modifier::get_objects(modifier_, 2)) {
        seen = seen || !references->empty();
        for (const auto& entry : *references) {
          if (!entry.first) continue;
          if (entry.first->is_gen_curve() || entry.first->is_coord_sys()) mc = true;
          if (entry.first->is_gen_surface()) ms = true;
        }
      }
    }
    if (!mc && !ms && !seen) mc = true;
  }
  if (d->feature_line_used && mc) return 1;
  if (c && s) return 3;
  if (c) return mc && !ms && !p ? 1 : 3;
  return s && !p ? 2 : 3;
}

// ---- projection objects ----------------------------------------------------------------------------

bool KorDMProjBase::add_proj_object(KorDMObject* object, bool) {
  print_string(journal_, debug_, "in: KorDMProjBase::add_proj_object", 1);
  if (!object || !data() || data()->objects.contains(object)) return false;
  prepare_for_modification(true);
  if (!data()) return false;
  if (object->is_gen_surface() || object->is_mesh()) {
    if (surface_search_.add_object(object, 3)) searched_objects_.append(object);
  }
  if (pick_prepared_ && object->is_mesh() && scan_pick_search_.add_object(object, 3))
    scan_picked_objects_.append(object);
  KorDMMeshRegion* region = nullptr;
  if (object->is_mesh()) {
    ++data()->n_meshes;
    region = new KorDMMeshRegion(object);
    region->attach_view(view_);
    region->set_view_level(view_level_);
    region->set_view_parameter(mesh_view_flag_, mesh_view_values_[0], mesh_view_values_[1], mesh_view_values_[2]);
    mesh_regions_.append(region);
  }
  data()->objects.enter(object, region);
  delete_projectors();
  return true;
}

bool KorDMProjBase::remove_proj_object(KorDMObject* object, bool) {
  print_string(journal_, debug_, "in: KorDMProjBase::remove_proj_object", 1);
  if (!object || !data() || !data()->objects.contains(object)) return false;
  prepare_for_modification(true);
  if (!data()) return false;
  if (object->is_gen_surface() || object->is_mesh()) {
    if (surface_search_.remove_object(object)) {
      KorArray<KorDMObject*> kept;
      for (KorDMObject* o : searched_objects_)
        if (o != object) kept.append(o);
      searched_objects_ = kept;
    }
    if (object->is_mesh()) --data()->n_meshes;
  }
  if (scan_pick_search_.remove_object(object)) {
    KorArray<KorDMObject*> kept;
    for (KorDMObject* o : scan_picked_objects_)
      if (o != object) kept.append(o);
    scan_picked_objects_ = kept;
  }
  data()->objects.remove(object);
  delete_projectors();
  return true;
}

bool KorDMProjBase::is_proj_object(KorDMObject* object) const {
  return data() && data()->objects.contains(object);
}

const KorScHashMap<KorDMObject*, void*>* KorDMProjBase::get_proj_objects() const {
  return data() ? &data()->objects : nullptr;
}

int KorDMProjBase::n_meshes_in_projector() const {
  return data() ? data()->n_meshes : 0;
}

void KorDMProjBase::disable_pick_preparation() {
  if (!data() || data()->objects.empty()) pick_prepared_ = false;
}

// ---- scan regions ----------------------------------------------------------------------------------

void KorDMProjBase::reenter_scan(KorDMObject* object) {
  if (surface_search_.remove_object(object)) surface_search_.add_object(object, 3);
}

void KorDMProjBase::get_scan_region(KorArray<KorScVertex*>& vertices) const {
  vertices.clear();
  if (!data()) return;
  for (const auto& entry : data()->objects) {
    if (!entry.second || !entry.first) continue;
    const auto* mesh = dynamic_cast<const KorScMesh*>(entry.first->get_working_entity());
    if (!mesh) continue;
    for (KorScMeshVertexIterator it(mesh, true); !it.done(); it.next()) vertices.append(it.current_item());
  }
}

bool KorDMProjBase::scan_region_selection(const KorScRegionSelection& selection, bool add, bool clear_first) {
  bool changed = false;
  if (!data()) return false;
  scan_feature_line_free(false);
  KorArray<KorDMObject*> meshes;
  for (const auto& entry : data()->objects)
    if (entry.second) meshes.append(entry.first);
  for (KorDMObject* object : meshes) {
    KorDMMeshRegion* region = get_mesh_region(object);
    if (!region) continue;
    if (clear_first) changed = region->remove_region_mesh() || changed;
    if (region->selected_region(selection, add)) changed = true;
    reenter_scan(object);
  }
  if (changed) scan_regions_changed(true);
  return changed;
}

void KorDMProjBase::scan_region_free(KorDMObject* keep) {
  if (!data()) return;
  if (!keep) scan_feature_line_free(false);
  bool cleared = false;
  KorArray<KorDMObject*> meshes;
  for (const auto& entry : data()->objects)
    if (entry.second && entry.first && entry.first != keep) meshes.append(entry.first);
  for (KorDMObject* object : meshes) {
    const auto* mesh = dynamic_cast<const KorScMesh*>(object->get_working_entity());
    KorDMMeshRegion* region = get_mesh_region(object);
    if (!mesh || !region || !mesh->anything_selected()) continue;
    region->remove_region_mesh();
    reenter_scan(object);
    cleared = true;
  }
  if (cleared) scan_regions_changed(keep == nullptr);
}

namespace {

// A face belongs to a scan region when it is selected itself or every one of
// its vertices is (regions select vertices).
bool projbase_face_in_region(const KorScMesh& mesh, const KorScFace* face) {
  if (mesh.is_selected(face)) return true;
  for (KorScVertex* v : face->vertices())
    if (!mesh.is_selected(v)) return false;
  return !face->vertices().empty();
}

// A copy of the mesh's faces inside (or outside) its region, without the
// vertices that no edge reaches.
KorScMesh* projbase_region_piece(const KorScMesh& mesh, bool inside) {
  KorScFaceSet faces;
  for (KorScMeshFaceIterator it(&mesh); !it.done(); it.next())
    if (projbase_face_in_region(mesh, it.current_item()) == inside) faces.enter(it.current_item(), 0);
  KorScMesh* piece = mesh.duplicate(&faces, nullptr, nullptr, nullptr);
  if (!piece) return nullptr;
  KorArray<KorScVertex*> isolated;
  for (KorScMeshVertexIterator it(piece); !it.done(); it.next())
    if (it.current_item()->n_adj_edges() == 0) isolated.append(it.current_item());
  KorStMeshRemovalOperator removal(piece);
  removal.define_removal_vertices(isolated);
  removal.perform_operation();
  return piece;
}

}  // namespace

void KorDMProjBase::scan_region_copy(bool split, KorArray<KorDMObject*>& objects, KorDMOutput& output,
                                     KorDMObjectSet* set, bool store) {
  objects.clear();
  output.reset();
  if (!set) {
    qrt_soft_assertion(kProjBaseSource, kAtProjCopyNoSet);
    return;
  }
  if (!data()) return;
  KorArray<KorDMObject*> meshes;
  for (const auto& entry : data()->objects) {
    const auto* mesh = entry.first ? dynamic_cast<const KorScMesh*>(entry.first->get_working_entity()) : nullptr;
    if (entry.second && mesh && mesh->anything_selected()) meshes.append(entry.first);
  }
  const KorDMControl* control = set->get_control();
  KorExtendedDbObj* db = kordm_session::db_obj(control);
  for (KorDMObject* source : meshes) {
    const auto* mesh = dynamic_cast<const KorScMesh*>(source->get_working_entity());
    if (!get_mesh_region(source) || !mesh) {
      qrt_soft_assertion(kProjBaseSource, kAtProjCopyNoRegion);
      continue;
    }
    const std::size_t first_new = objects.size();
    KorCgEntity* rest = projbase_region_piece(*mesh, false);
    if (rest) objects.append(new KorDMObject(rest, cache_));
    const bool to_store = store && control;
    if (split) {
      // The region's piece is made on the base's cache too, so that undoing
      // the split under a cache versions both pieces.
      KorCgEntity* inside = projbase_region_piece(*mesh, true);
      if (inside) objects.append(new KorDMObject(inside, cache_));
      // The source leaves the database before it leaves the set: a set that
      // lets its last object go deletes it.
      if (to_store && !source->remove_from_db()) qrt_soft_assertion(kProjBaseSource, kAtProjSplitUnstoreFailed);
      if (!set->remove_object(source, true, true)) qrt_soft_assertion(kProjBaseSource, kAtProjSplitRemoveRefused);
      if (objects.size() > first_new && !set->add_object(objects[first_new], true, true))
        qrt_soft_assertion(kProjBaseSource, kAtProjSplitAddRestRefused);
      if (objects.size() > first_new + 1 && !set->add_object(objects[first_new + 1], true, true))
        qrt_soft_assertion(kProjBaseSource, kAtProjSplitAddRegionRefused);
    }
    if (!to_store) continue;
    // Every new object is stored once (the objects of earlier meshes are
    // already in the database).
    for (std::size_t i = first_new; i < objects.size(); ++i)
      if (!objects[i]->store_in_db(db, false)) qrt_soft_assertion(kProjBaseSource, kAtProjCopyStoreFailed);
  }
}

// ---- attachments ----------------------------------------------------------------------------------

void KorDMProjBase::attach_journal(KorJournal* journal) {
  print_string(journal_, debug_, "in: KorDMProjBase::attach_journal", 1);
  journal_ = journal;
  feature_line_search_.attach_journal(journal);
  surface_search_.attach_journal(journal);
  mesh_box_search_.attach_journal(journal);
}

void KorDMProjBase::attach_modifier(KorDMModify* modifier) {
  print_string(journal_, debug_, "in: KorDMProjBase::attach_modifier", 1);
  modifier_ = modifier;
}

void KorDMProjBase::attach_view(KorDiDraw* view) {
  print_string(journal_, debug_, "in: KorDMProjBase::attach_view", 1);
  if (view == view_) return;
  // The feature-line items of the former view go with it.
  clear_feature_display();
  view_ = view;
  for (KorDMMeshRegion* region : current_regions()) region->attach_view(view);
}

void KorDMProjBase::set_debug_level(KorDebug level) {
  print_string(journal_, debug_, "in: KorDMProjBase::set_debug_level", 1);
  debug_ = level;
  feature_line_search_.set_debug_level(level);
  surface_search_.set_debug_level(level);
  mesh_box_search_.set_debug_level(level);
}

void KorDMProjBase::set_view_level(KorDM::ViewLevel level) {
  print_string(journal_, debug_, "in: KorDMProjBase::set_view_level", 1);
  if (level == view_level_) return;
  view_level_ = level;
  draw_feature_line();
  for (KorDMMeshRegion* region : current_regions()) region->set_view_level(level);
}

KorArray<KorDMMeshRegion*> KorDMProjBase::current_regions() const {
  KorArray<KorDMMeshRegion*> regions;
  if (!data()) return regions;
  for (const auto& entry : data()->objects)
    if (entry.second) regions.append(static_cast<KorDMMeshRegion*>(entry.second));
  return regions;
}

// ---- undo slots -------------------------------------------------------------------------------------

bool KorDMProjBase::enable_undo(int code, int depth) {
  const bool exists = versions_.enable_undo(code, depth) != nullptr;
  // A region no version needs any more goes; the others keep their order.
  KorArray<KorDMMeshRegion*> kept;
  for (KorDMMeshRegion* region : mesh_regions_) {
    region->enable_undo(code, depth);
    if (region->is_physically_deletable()) {
      // No version keeps pointing at it.
      for (std::size_t i = 0; i < versions_.count(); ++i)
        for (auto& entry : static_cast<LocalData*>(versions_.version(i))->objects)
          if (entry.second == region) entry.second = nullptr;
      delete region;
    } else
      kept.append(region);
  }
  mesh_regions_ = kept;
  surface_search_.enable_undo(code, depth);
  mesh_box_search_.enable_undo(code, depth);
  return exists;
}

// A changed data version means other projection objects: every projector
// goes (the mesh box too, since it was built from the objects of the other
// version). Then the codes are negated so that check_projectors drops a
// projector built after the state gone back to.
bool KorDMProjBase::undo_redo(int code) {
  const KorDMData* before = versions_.current();
  const KorDMData* after = versions_.undo_redo(code);
  const bool changed = after && after != before;
  for (KorDMMeshRegion* region : mesh_regions_) region->undo_redo(code);
  surface_search_.undo_redo(code);
  mesh_box_search_.undo_redo(code);
  if (changed) {
    // The version gone to keeps its feature lines (freeing them here would
    // change that version in place): only the projectors go, the search
    // measures the feature-line object afresh and the lines are redrawn.
    drop_projectors();
    feature_line_search_.remove_object(feature_line_object_);
    draw_feature_line();
    sync_surface_search();
    sync_scan_pick_search();
  }
  for (int& c : projector_codes_) c = -std::abs(c);
  return changed;
}

bool KorDMProjBase::prepare_for_modification(bool keep_contents) {
  const KorDMData* before = versions_.current();
  const KorDMData* after = versions_.prepare_for_modification(keep_contents, cache_);
  if (!after) qrt_soft_assertion(kProjBaseSource, kAtProjNoVersion);
  return after && after != before;
}

// The surface search holds exactly the surfaces, faces and meshes of the
// current version, in the map's order.
void KorDMProjBase::sync_surface_search() {
  for (KorDMObject* object : searched_objects_) surface_search_.remove_object(object);
  searched_objects_.clear();
  const LocalData* d = data();
  if (!d) return;
  for (const auto& entry : d->objects) {
    KorDMObject* object = entry.first;
    if (!object || !(object->is_gen_surface() || object->is_mesh())) continue;
    if (surface_search_.add_object(object, 3)) searched_objects_.append(object);
  }
}

void KorDMProjBase::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kProjBaseSource, kAtProjDeleteInvalid);
  prepare_for_modification(false);
  if (versions_.current()) {
    versions_.current()->clear();
    versions_.current()->set_active(false);
  }
  sync_surface_search();
  sync_scan_pick_search();
}

bool KorDMProjBase::is_physically_deletable() const {
  const KorDMData* d = versions_.current();
  return !d || (!d->is_active() && versions_.count() == 1);
}

bool KorDMProjBase::is_valid() const {
  return versions_.current() && versions_.current()->is_active();
}

bool KorDMProjBase::reload_current_data() {
  if (versions_.current()) return true;
  qrt_soft_assertion(kProjBaseSource, kAtProjReloadNoVersion);
  return false;
}

// ---- projectors --------------------------------------------------------------------------------------

bool KorDMProjBase::has_projector(int which) const {
  if (which == 0) return curve_projector_ != nullptr;
  if (which == 1) return surface_projector_ != nullptr;
  if (which == 2) return mesh_box_object_ != nullptr;
  return false;
}

void KorDMProjBase::drop_mesh_box(int position) {
  if (!mesh_box_object_) return;
  if (!mesh_box_search_.remove_object(mesh_box_object_)) qrt_soft_assertion(kProjBaseSource, position);
  delete mesh_box_object_;
  mesh_box_object_ = nullptr;
}

void KorDMProjBase::delete_projectors() {
  print_string(journal_, debug_, "in: KorDMProjBase::delete_projectors", 1);
  scan_feature_line_free(true);
  drop_projectors();
}

void KorDMProjBase::drop_projectors() {
  delete curve_projector_;
  curve_projector_ = nullptr;
  delete surface_projector_;
  surface_projector_ = nullptr;
  drop_mesh_box(kAtProjMeshBoxNotInSearchOnDelete);
}

// A projector is stale when it was built after the state an undo or redo
// went to (its code above the current one).
void KorDMProjBase::check_projectors() {
  print_string(journal_, debug_, "in: KorDMProjBase::check_projectors", 1);
  const int current = KorDMUndoRedo::get_current_undo_code();
  if (-projector_codes_[0] > current) {
    delete curve_projector_;
    curve_projector_ = nullptr;
  }
  if (-projector_codes_[1] > current) {
    delete surface_projector_;
    surface_projector_ = nullptr;
  }
  if (-projector_codes_[2] > current) drop_mesh_box(kAtProjMeshBoxNotInSearchOnCheck);
  for (int& c : projector_codes_) c = std::abs(c);
}

// The entities a projector of type 1 (curves and polygons of more than one
// point) or 2 (surfaces and faces) is built over, in the map's order.
void KorDMProjBase::collect_entities(int type, KorArray<KorCgEntity*>& entities) const {
  entities.clear();
  const LocalData* d = data();
  if (!d) return;
  for (const auto& entry : d->objects) {
    KorDMObject* object = entry.first;
    if (!object || !object->get_working_entity()) continue;
    if (type == 1 && object->is_gen_curve()) {
      const auto* polygon = dynamic_cast<const KorCgPolygon*>(object->get_working_entity());
      if (polygon && polygon->n_points() <= 1) continue;
      entities.append(object->get_working_entity());
    } else if (type == 2 && object->is_gen_surface()) {
      entities.append(object->get_working_entity());
    }
  }
}

void KorDMProjBase::construct_projectors() {
  print_string(journal_, debug_, "in: KorDMProjBase::construct_projectors", 1);
  check_projectors();
  if (!data()) return;
  // A projection object that holds another entity now (a modification, an
  // undo of one) makes the projectors over the old entities useless.
  bool same = true;
  std::size_t k = 0;
  for (const auto& entry : data()->objects) {
    const KorCgEntity* e = entry.first ? entry.first->get_working_entity() : nullptr;
    if (k >= seen_entities_.size() || seen_entities_[k] != e) {
      same = false;
      break;
    }
    ++k;
  }
  if (!same || k != seen_entities_.size()) {
    seen_entities_.clear();
    for (const auto& entry : data()->objects)
      seen_entities_.append(entry.first ? entry.first->get_working_entity() : nullptr);
    KorArray<KorCgEntity*> entities;
    collect_entities(1, entities);
    if (curve_projector_ && !(entities == curve_entities_)) {
      delete curve_projector_;
      curve_projector_ = nullptr;
    }
    collect_entities(2, entities);
    if (!(entities == surface_entities_)) {
      delete surface_projector_;
      surface_projector_ = nullptr;
      surface_entities_ = entities;
      surface_search_.objects_changed();
    }
  }
  const int type = get_current_projection_type();
  if (type == 1 && !curve_projector_) {
    projector_codes_[0] = KorDMUndoRedo::get_current_undo_code();
    collect_entities(1, curve_entities_);
    if (!curve_entities_.empty()) {
      KorArrayValueIterator<KorCgEntity*> it(curve_entities_);
      curve_projector_ = new KelCgProjOntoCrvSet(it);
      ++builds_[0];
    }
  } else if (type == 2 && !surface_projector_) {
    projector_codes_[1] = KorDMUndoRedo::get_current_undo_code();
    collect_entities(2, surface_entities_);
    if (!surface_entities_.empty()) {
      KorArrayValueIterator<KorCgEntity*> it(surface_entities_);
      surface_projector_ = new KelBrProjOntoSrfSet(parallel_projection_, it, false);
      ++builds_[1];
    }
  } else if (type == 3) {
    if (mesh_box_object_) {
      mesh_box_search_.add_object(mesh_box_object_, 3);
    } else {
      projector_codes_[2] = KorDMUndoRedo::get_current_undo_code();
      build_mesh_box();
    }
  }
}

// One scan line per projection object: polygon points, mesh vertices (the
// selected ones when the mesh has a selection), the vertices of a surface's
// tessellation (isoparametric, 8 x 8 cells per face), or another object's
// discretization of level 3.
void KorDMProjBase::build_mesh_box() {
  const LocalData* d = data();
  auto scan = std::make_unique<KorScScan>();
  KorArray<Kor3dPoint> line;
  for (const auto& entry : d->objects) {
    KorDMObject* object = entry.first;
    if (!object || !object->get_working_entity()) continue;
    line.clear();
    const KorCgEntity* entity = object->get_working_entity();
    if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity)) {
      line = polygon->points();
    } else if (const auto* mesh = dynamic_cast<const KorScMesh*>(entity)) {
      for (KorScMeshVertexIterator it(mesh, mesh->anything_selected()); !it.done(); it.next())
        line.append(it.current_item()->point());
    } else if (object->is_gen_surface()) {
      ScTesselationFactory factory(nullptr);
      factory.set_tesselation_by_isoparameter(8, 8);
      std::unique_ptr<KorScScan> tessellation(factory.tesselate(entity));
      if (!tessellation) {
        qrt_soft_assertion(kProjBaseSource, kAtProjTessellationFailed);
      } else {
        for (KorScMeshVertexIterator it(tessellation.get()); !it.done(); it.next())
          line.append(it.current_item()->point());
      }
    } else if (const KorDMDiscretization* disc = object->get_discretization(3)) {
      for (std::size_t i = 0; i < disc->n_points(); ++i) {
        Kor3dPoint p;
        if (disc->par(i) && disc->par(i)->evaluate(*entity, p)) line.append(p);
      }
    }
    if (line.empty()) continue;
    if (!scan->add_scan_line(line).ok()) qrt_soft_assertion(kProjBaseSource, kAtProjScanLineRefused);
  }
  if (scan->n_vertices() < 3) {
    if (!d->objects.empty()) qrt_soft_assertion(kProjBaseSource, kAtProjTooFewMeshBoxPoints);
    return;
  }
  KorStMeshBoxTriangulationOperator op(scan.get());
  op.set_make_overlaps(false);
  op.set_optimize(false);
  op.set_tolerance_type(0, 10.0, 0.0);
  op.set_box_type(1, 0, Kor3dVector(1, 1, 1));
  if (!op.perform_operation().ok()) qrt_soft_assertion(kProjBaseSource, kAtProjTriangulationFailed);
  KorCgEntity* entity = scan.release();
  mesh_box_object_ = new KorDMGeometry(entity, nullptr);
  mesh_box_search_.add_object(mesh_box_object_, 3);
  ++builds_[2];
}

bool KorDMProjBase::set_proj_direction(const Kor3dDirection& direction) {
  if (!parameters_set_) {
    qrt_soft_assertion(kProjBaseSource, kAtProjDirectionBeforeParameters);
    return false;
  }
  if (!projbase_usable_direction(direction)) {
    qrt_soft_assertion(kProjBaseSource, kAtProjBadDirection);
    return false;
  }
  projection_direction_ = direction;
  parallel_projection_.set_direction(direction);
  if (surface_projector_) surface_projector_->set_projection(parallel_projection_);
  construct_projectors();
  return parameters_set_;
}

// ---- point projection ----------------------------------------------------------------------------------

bool KorDMProjBase::accepted(double distance) const {
  return !limit_distance_ || std::fabs(distance) <= max_distance_;
}

KelCgProjPoint* KorDMProjBase::curve_search(const Kor3dPoint& point, bool with_feature_lines) {
  KelCgProjPoint* projected = nullptr;
  if (curve_projector_) {
    const KorResult r = along_direction_
                            ? curve_projector_->find_closest_point_to_line(point, projection_direction_, projected)
                            : curve_projector_->project_point(point, projected, nullptr);
    if (!r.ok() || !projected) {
      delete projected;
      projected = nullptr;
    }
  }
  // A feature-line hit strictly closer than the curve hit replaces its
  // position; without a curve hit it is the hit.
  Kor3dPoint feature;
  if (with_feature_lines && data() && feature_line_used() && feature_line_hit(point, feature)) {
    if (!projected)
      projected = new KelCgProjPoint(feature, KorUVPar(), 0.0, 0.0, nullptr);
    else if (feature.distance(point) < projected->position().distance(point))
      projected->set_position(feature);
  }
  return projected;
}

// Along the direction a hit must be a true one (code 0); a closest point may
// be held at a border (code 1).
bool KorDMProjBase::search_point(KorDMFastOps& search, const Kor3dPoint& point, Kor3dPoint& hit, KorDMGeometry** object,
                                 KorUVPar* uv) {
  KorResult result;
  KorDMGeometry* found = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  if (along_direction_)
    search.intersect_with_a_line(point, projection_direction_.vector(), result, found, par, offset, 1, nullptr, nullptr,
                                 false);
  else
    search.find_closest_point(point, result, found, par, offset, 1, nullptr, nullptr);
  std::unique_ptr<KorDMPar> owned(par);
  const bool ok = along_direction_ ? result.normal() : result.ok();
  if (!ok || !found) return false;
  hit = point + offset;
  if (object) *object = found;
  if (uv && par && par->kind() == KorDMPar::Surface) *uv = static_cast<const KorDMSurfacePar*>(par)->get_uv();
  return true;
}

bool KorDMProjBase::project_point(const Kor3dPoint& point, Kor3dPoint& result) {
  print_string(journal_, debug_, "in: KorDMProjBase::project_point", 1);
  // A point that is no number or lies outside the model space is bad input
  // like a bad parameter value: the searches below would meet distances that
  // overflow and answer with points that are no number.
  if (!projbase_finite(point) || point.out_of_range()) {
    qrt_soft_assertion(kProjBaseSource, kAtProjBadValue);
    return false;
  }
  construct_projectors();
  const int type = get_current_projection_type();
  if (type == 1) {
    std::unique_ptr<KelCgProjPoint> hit(curve_search(point, true));
    if (!hit || !projbase_finite(hit->position())) return false;
    result = hit->position();
    return accepted(hit->position().distance(point));
  }
  KorDMFastOps* search = type == 2 ? &surface_search_ : (type == 3 && mesh_box_object_ ? &mesh_box_search_ : nullptr);
  if (!search) return false;
  Kor3dPoint hit;
  if (!search_point(*search, point, hit) || !projbase_finite(hit)) return false;
  result = hit;
  return accepted(hit.distance(point));
}
