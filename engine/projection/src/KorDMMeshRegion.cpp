// KorDMMeshRegion: the selected vertices of a scan mesh, versioned, with the
// flat, circular and selection rules and the region display.
#include "KorDMMeshRegion.h"

#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorDMObject.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorList.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorScMeshOp.h"
#include "KorScRegionSelection.h"
#include "KorScVertexGrid.h"
#include "KorStMeshFlatAreaOperator.h"

namespace {

constexpr const char* kMeshRegionSource = "kordmmeshregion";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtRegionUndoWithoutMesh = 147;
constexpr int kAtRegionDeleteInvalid = 154;
constexpr int kAtRegionNoVersion = 185;
constexpr int kAtRegionReloadNoVersion = 194;
constexpr int kAtRegionNotAMesh = 203;
constexpr int kAtRegionBadAngle = 230;
constexpr int kAtRegionResetFailed = 287;
constexpr int kAtRegionBadRadius = 330;
constexpr int kAtRegionAlreadyHeld = 450;
constexpr int kAtRegionNotHeld = 461;

// An angle of pi/2 minus the angle tolerance or more takes the component.
constexpr double kMeshRegionHalfPi = 1.5707963267948966;

// The scan attribute's settings the region writes: five fixed at creation,
// then the six display values (see KorDaGaScanAttrib's layout).
constexpr std::size_t kAtRegionFixedSettings = 14;
constexpr std::size_t kAtRegionValueSettings = 19;

}  // namespace

// One version of the region. The keys are pointers into one particular version of the mesh and are
// not owned, so they have to be translated whenever the mesh is replaced by a copy; update_region
// does that.
class KorDMMeshRegion::LocalData : public KorDMData {
 public:
  explicit LocalData(KorDMMeshRegion* region) : owner(region) {}
  // Copies the keys as they are, so a fresh copy still points into the mesh its source pointed
  // into.
  LocalData* clone(bool copy_contents) const override {
    auto* copy = new LocalData(owner);
    if (copy_contents)
      for (KorScHashMapIterator<KorScVertex*, int> it(selected_vertices); !it.done(); it.next())
        copy->selected_vertices.enter(it.key(), 0);
    return copy;
  }
  void clear() override {}
  KorScHashMap<KorScVertex*, int> selected_vertices;  // every value 0
  KorDMMeshRegion* owner;
};

// An object that is not a mesh is only reported and construction goes on; the rules then find no
// mesh and return false.
KorDMMeshRegion::KorDMMeshRegion(KorDMObject* mesh_object)
    : mesh_object_(mesh_object), versions_(new LocalData(this), this, false) {
  if (!mesh_object_ || !mesh_object_->is_mesh()) qrt_soft_assertion(kMeshRegionSource, kAtRegionNotAMesh);
}

// The vertex grid and the display attribute belong to the region; the mesh object and the view are
// only referenced.
KorDMMeshRegion::~KorDMMeshRegion() {
  delete vertex_grid_;
  vertex_grid_ = nullptr;
  delete region_attrib_;
  region_attrib_ = nullptr;
  mesh_object_ = nullptr;
  view_ = nullptr;
}

KorDMMeshRegion::LocalData* KorDMMeshRegion::data() const {
  return static_cast<LocalData*>(versions_.current());
}

// Looked up anew on each call, because preparing a modification can put a different mesh behind
// the object. Null without an object or when its working entity is not a KorScMesh.
KorScMesh* KorDMMeshRegion::mesh() const {
  return mesh_object_ ? dynamic_cast<KorScMesh*>(mesh_object_->get_working_entity()) : nullptr;
}

// ---- display ------------------------------------------------------------------------------------------

void KorDMMeshRegion::attach_view(KorDiDraw* view) {
  if (view == view_) return;
  view_ = view;
  if (mesh_object_) mesh_object_->attach_view(view);
}

void KorDMMeshRegion::set_view_level(KorDM::ViewLevel level) {
  if (level == view_level_) return;
  view_level_ = level;
  if (mesh_object_) mesh_object_->set_view_level(level);
}

// Needs a view on the first call, when the attribute is made and its five fixed settings, 14 to
// 18, are written; the six display values follow from 19. For example show = true and third = 1
// write first, 1, second, 1, 2, 0.
void KorDMMeshRegion::set_view_parameter(bool show, int first, int second, int third) {
  if (!mesh_object_) return;
  if (!region_attrib_ && view_) {
    region_attrib_ = view_->create_attribute(mesh_object_->get_working_entity());
    if (auto* attribute = dynamic_cast<KorDaGaAttrib*>(region_attrib_))
      attribute->set_settings(kAtRegionFixedSettings, {0, 1, 0, 2, 3});
  }
  if (!region_attrib_) return;
  if (auto* attribute = dynamic_cast<KorDaGaAttrib*>(region_attrib_))
    attribute->set_settings(kAtRegionValueSettings,
                            {static_cast<double>(first), show ? 1.0 : 0.0, static_cast<double>(second),
                             static_cast<double>(third), third == 1 ? 2.0 : 1.0, show ? 0.0 : 1.0});
  mesh_object_->set_view_mode(true, region_attrib_, nullptr, nullptr);
  mesh_object_->draw(true);
}

void KorDMMeshRegion::redraw() {
  if (mesh_object_) mesh_object_->draw(true);
}

// ---- the rules -----------------------------------------------------------------------------------------

void KorDMMeshRegion::begin_rule() {
  // carried_ maps the vertices a rule collected at its start to their counterparts in the present
  // mesh. Each rule collects from the present mesh, so entries of an earlier rule must not survive
  // into it.
  carried_.clear();
}

// The vertex changes state only when the mesh would change (the mesh's
// select / deselect decide); the versions are prepared before the mesh is
// touched.
bool KorDMMeshRegion::update_region(bool add, KorScVertex* vertex) {
  KorScMesh* m = mesh();
  if (!m || !vertex) return false;
  // The caller's list was collected before the first change, so after a mesh copy it still names
  // vertices of the old mesh.
  if (KorScVertex** moved = carried_.find(vertex)) vertex = *moved;
  // Leaving here for a vertex already in the wanted state keeps a rule without effect from
  // creating versions.
  if (!m->contains(vertex) || m->is_selected(vertex) == add) return false;
  prepare_for_modification(true);
  KorScMesh* now = mesh();
  if (!now) return false;
  if (now != m) {
    // A copy of the mesh: carry the region's and the rule's vertices over.
    KorScHashMap<KorScVertex*, KorScVertex*> copy;
    // Pairs old and new vertices by position, which relies on the copy iterating its vertices in
    // the same order as its source.
    KorScMeshVertexIterator a(m), b(now);
    for (; !a.done() && !b.done(); a.next(), b.next()) copy.enter(a.current_item(), b.current_item());
    if (data()) {
      KorScHashMap<KorScVertex*, int> moved;
      for (KorScHashMapIterator<KorScVertex*, int> it(data()->selected_vertices); !it.done(); it.next())
        if (KorScVertex** v = copy.find(it.key())) moved.enter(*v, 0);
      data()->selected_vertices = moved;
    }
    // The first copy within a rule gives the map directly. A later one is chained on: with A to B
    // carried and B to C copied, the entry becomes A to C, so the rule's original pointers stay
    // usable as keys.
    if (carried_.empty()) {
      carried_ = copy;
    } else {
      for (auto& entry : carried_)
        if (KorScVertex** v = copy.find(entry.second)) entry.second = *v;
    }
    KorScVertex** v = copy.find(vertex);
    if (!v) return false;
    vertex = *v;
    m = now;
  }
  if (add) {
    if (!m->select(vertex)) return false;
    if (!data()) return true;
    // A mismatch between the mesh's marks and the stored set is reported, not fatal; the vertex is
    // entered all the same.
    if (data()->selected_vertices.contains(vertex)) qrt_soft_assertion(kMeshRegionSource, kAtRegionAlreadyHeld);
    data()->selected_vertices.enter(vertex, 0);
    return true;
  }
  if (!m->deselect(vertex)) return false;
  if (!data()) return true;
  if (!data()->selected_vertices.contains(vertex)) qrt_soft_assertion(kMeshRegionSource, kAtRegionNotHeld);
  data()->selected_vertices.remove(vertex);
  return true;
}

// Collects the complete vertex set first and changes the mesh afterwards, so a mesh copy cannot
// disturb the search. An angle of 0.5 grows a flat area from the seed, while 1.6 takes the seed's
// whole component. Returns true only if at least one vertex changed state.
bool KorDMMeshRegion::flat_region(KorScVertex* seed, double max_angle, bool add) {
  if (!mesh_object_) return false;
  if (!std::isfinite(max_angle) || max_angle < 0.0) {
    qrt_soft_assertion(kMeshRegionSource, kAtRegionBadAngle);
    return false;
  }
  KorScMesh* m = mesh();
  if (!m) return false;
  std::unique_ptr<KorScVertexSet> set;
  if (max_angle < kMeshRegionHalfPi - Kor3dResObj::same_angle_tol()) {
    KorStMeshFlatAreaOperator op(m, seed);
    op.set_mode(0);
    op.set_max_angle(max_angle);
    if (op.perform_operation().ok()) set.reset(op.get_result());
  } else {
    set = std::make_unique<KorScVertexSet>();
    set->enter(seed, 0);
    if (!KorScMeshConstOp(m).find_component(seed, set.get(), nullptr).ok()) set.reset();
  }
  if (!set) return false;
  begin_rule();
  bool changed = false;
  for (KorScBMapIter<KorScVertex*, int> it(*set); !it.done(); it.next())
    if (update_region(add, it.key())) changed = true;
  if (changed) redraw();
  return changed;
}

bool KorDMMeshRegion::circular_region(const Kor3dPoint& centre, double radius, bool add) {
  if (!mesh_object_) return false;
  // One test covers three coordinates, since an infinite or NaN term makes the sum non-finite. A
  // sum that overflows, such as 1e308 + 1e308, is refused too.
  if (!std::isfinite(radius) || radius < 0.0 || !std::isfinite(centre.x() + centre.y() + centre.z())) {
    qrt_soft_assertion(kMeshRegionSource, kAtRegionBadRadius);
    return false;
  }
  KorScMesh* m = mesh();
  // The grid is kept between calls and rebuilt once the object presents another mesh, as happens
  // after update_region caused a copy; its vertices would otherwise belong to the old one.
  if (!vertex_grid_ || (m && m != grid_mesh_)) {
    if (!m) return false;
    delete vertex_grid_;
    vertex_grid_ = new KorScVertexGrid(3, m->bbox(), KorScMeshVertexIterator(m), m->n_vertices(), 2.0, nullptr);
    grid_mesh_ = m;
  }
  Kor3dPoint query = centre;
  // The search runs in the grid's own coordinates, so the centre has to be brought there first.
  if (vertex_grid_->has_transform()) query = vertex_grid_->transform().apply(centre);
  KorArray<KorScVertex*> found;
  vertex_grid_->find_vertices(query, radius, found);
  begin_rule();
  bool changed = false;
  for (KorScVertex* vertex : found)
    if (update_region(add, vertex)) changed = true;
  if (changed) redraw();
  return changed;
}

bool KorDMMeshRegion::selected_region(const KorScRegionSelection& selection, bool add) {
  if (!mesh_object_) return false;
  KorScMesh* m = mesh();
  if (!m) return false;
  begin_rule();
  bool changed = false;
  // A mesh with faces is selected by facets, taking all vertices of each; one without faces, a
  // bare point set, is selected by its vertices.
  if (m->n_faces() > 0) {
    KorList<KorScFace*> faces;
    selection.select_facets(KorScMeshFaceIterator(m), faces, false, false);
    // Neighbouring faces share vertices, so the same vertex comes up repeatedly; update_region
    // returns false from the second time on. The faces remain those of the mesh at the start of
    // the rule, and carried_ translates their vertices.
    for (std::size_t i = 0; i < faces.size(); ++i)
      for (KorScVertex* vertex : faces[i]->vertices())
        if (update_region(add, vertex)) changed = true;
  } else {
    KorList<KorScVertex*> vertices;
    selection.select_vertices(KorScMeshVertexIterator(m), vertices, true, false);
    for (std::size_t i = 0; i < vertices.size(); ++i)
      if (update_region(add, vertices[i])) changed = true;
  }
  if (changed) redraw();
  return changed;
}

// An empty region counts as success and creates no version. Otherwise the mesh's whole selection
// is reset, and the keys need no translation after a mesh copy because the set is emptied.
bool KorDMMeshRegion::remove_region_mesh() {
  if (!mesh_object_ || !data() || data()->selected_vertices.empty()) return true;
  // Versions first, so that the reset happens on the present mesh version.
  prepare_for_modification(true);
  KorScMesh* m = mesh();
  if (!m || !m->reset_selection()) qrt_soft_assertion(kMeshRegionSource, kAtRegionResetFailed);
  if (data()) data()->selected_vertices.clear();
  redraw();
  return true;
}

// ---- read-out ------------------------------------------------------------------------------------------

std::size_t KorDMMeshRegion::n_selected_vertices() const {
  return data() ? data()->selected_vertices.size() : 0;
}

bool KorDMMeshRegion::contains(const KorScVertex* vertex) const {
  return data() && data()->selected_vertices.contains(const_cast<KorScVertex*>(vertex));
}

// The map belongs to the current version: fetch it again after a rule or an undo step instead of
// keeping the pointer.
const KorScHashMap<KorScVertex*, int>* KorDMMeshRegion::get_selected_vertices() const {
  return data() ? &data()->selected_vertices : nullptr;
}

// ---- undo slots ----------------------------------------------------------------------------------------

bool KorDMMeshRegion::enable_undo(int code, int depth) {
  return versions_.enable_undo(code, depth) != nullptr;
}

// Switches the region's version, then rebuilds the mesh's marks from it. The stored keys belong to
// one mesh version, so the mesh object must already present the matching one when this runs.
bool KorDMMeshRegion::undo_redo(int code) {
  const KorDMData* before = versions_.current();
  const KorDMData* after = versions_.undo_redo(code);
  const bool changed = after && after != before;
  if (mesh_object_ && changed && mesh_object_->is_valid()) {
    KorScMesh* m = mesh();
    // The step led to a version in which the region is deleted, so no marks may remain.
    if (!is_valid()) {
      if (m) m->reset_selection();
      redraw();
    } else if (m) {
      // Selecting only adds marks; without the reset, vertices held by the version just left would
      // stay marked.
      m->reset_selection();
      for (KorScHashMapIterator<KorScVertex*, int> it(data()->selected_vertices); !it.done(); it.next())
        m->select(it.key());
      redraw();
    }
  } else if (changed) {
    qrt_soft_assertion(kMeshRegionSource, kAtRegionUndoWithoutMesh);
  }
  return changed;
}

// The mesh object is prepared first and may then present a new mesh, so pointers from before this
// call have to be checked against mesh() again. The result speaks of the region's version alone,
// not of a mesh copy.
bool KorDMMeshRegion::prepare_for_modification(bool keep_contents) {
  if (mesh_object_) mesh_object_->prepare_for_geometry_modification();
  const KorDMData* before = versions_.current();
  const KorDMData* after = versions_.prepare_for_modification(keep_contents);
  if (!after) qrt_soft_assertion(kMeshRegionSource, kAtRegionNoVersion);
  return after && after != before;
}

// Deletion is itself a version, marked inactive, so that an undo step can return to an active one.
// Calling it on an invalid region is reported but still carried out.
void KorDMMeshRegion::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kMeshRegionSource, kAtRegionDeleteInvalid);
  prepare_for_modification(false);
  if (data()) {
    data()->clear();
    data()->set_active(false);
  }
}

bool KorDMMeshRegion::is_valid() const {
  return data() && data()->is_active();
}

// An inactive region must stay in memory while a second version exists, since undo could make it
// active again.
bool KorDMMeshRegion::is_physically_deletable() const {
  return !data() || (!data()->is_active() && versions_.count() == 1);
}

// Nothing is recomputed; the result only tells whether a current version exists.
bool KorDMMeshRegion::reload_current_data() {
  if (!versions_.current()) qrt_soft_assertion(kMeshRegionSource, kAtRegionReloadNoVersion);
  return versions_.current() != nullptr;
}
