// KorDMObject: geometry change: preparing an object before its entity is
// edited in place (a face keeps the previous versions of its half-edge
// objects bound to the previous face's edges) and taking a new entity over
// (in place, through the face factory for a half-edge, or by rebuilding a
// face or mesh that stays in its sets).
#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorDMFaceFactory.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPrepareInvalid = 550;
constexpr int kAtPrepareHalfEdgeMother = 554;
constexpr int kAtPrepareFewVersions = 567;
constexpr int kAtPrepareHalfEdgeVersions = 594;
constexpr int kAtPrepareHalfEdgeGeometry = 600;
constexpr int kAtPrepareEdgeCountOff = 608;
constexpr int kAtUpdateSurfaceRefused = 1565;
constexpr int kAtUpdateHalfEdgeRefused = 1584;
constexpr int kAtUpdateEdgeCountOff = 1594;

constexpr const char* kDMObjectGeometrySource = "kordmobject";

void diredges_of(const KorBrFace* face, KorArray<KorBrDirEdge*>& out) {
  out.set_size(0);
  if (!face) return;
  for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
    const KorBrBoundary* boundary = face->boundary(b);
    if (!boundary) continue;
    for (KorBrLoop* loop : {boundary->loop1(), boundary->loop2()})
      if (loop)
        for (std::size_t k = 0; k < loop->n_diredges(); ++k) out.append(loop->diredge(k));
  }
}

}  // namespace

bool KorDMObject::prepare_for_geometry_modification() {
  if (!is_valid()) qrt_soft_assertion(kDMObjectGeometrySource, kAtPrepareInvalid);
  if (is_valid() && is_half_edge()) {
    const KorDMFaceStructure* structure = face_structure();
    if (!structure || structure->face_info.size() != 1)
      qrt_soft_assertion(kDMObjectGeometrySource, kAtPrepareHalfEdgeMother);
    KorDMObject* face = get_mother_face();
    return face && face->prepare_for_geometry_modification();
  }
  if (!is_valid() || !get_working_entity() || !is_face()) return KorDMGeometry::prepare_for_geometry_modification();
  if (!KorDMGeometry::prepare_for_geometry_modification()) return false;
  // Without versioning (no cache, or no step open) the face was changed in
  // place: there is no previous face to bind to.
  if (!get_cache() || !get_cache()->get_prepare_for_modification_mode() || get_cache()->get_preview_mode()) return true;
  KorArray<KorDMGeometry_Data*> versions;
  KorDMGeometry::get_all_data(versions);
  if (versions.size() < 2) {
    qrt_soft_assertion(kDMObjectGeometrySource, kAtPrepareFewVersions);
    return true;
  }
  const KorBrFace* previous = KorBrFace::cast(versions[versions.size() - 2]->get_stored_entity());
  const KorBrFace* current = KorBrFace::cast(get_working_entity());
  KorArray<KorBrDirEdge*> old_edges;
  KorArray<KorBrDirEdge*> new_edges;
  diredges_of(previous, old_edges);
  diredges_of(current, new_edges);
  const KorArray<KorDMObject*> half_edges = get_half_edges();
  std::size_t i = 0;
  for (; i < old_edges.size() && i < half_edges.size(); ++i) {
    KorDMObject* half_edge = half_edges[i];
    if (!half_edge) continue;
    half_edge->KorDMGeometry::current_data_for_mod();
    half_edge->KorCMDataSet<KorDMObject_Data>::prepare_for_modification(true);
    KorArray<KorDMObject_Data*> object_versions;
    half_edge->KorCMDataSet<KorDMObject_Data>::get_all_data(object_versions);
    if (object_versions.size() < 2)
      qrt_soft_assertion(kDMObjectGeometrySource, kAtPrepareHalfEdgeVersions);
    else
      object_versions[object_versions.size() - 2]->related_dir_edge = old_edges[i];
    KorArray<KorDMGeometry_Data*> geometry_versions;
    half_edge->KorDMGeometry::get_all_data(geometry_versions);
    if (geometry_versions.size() < 2)
      qrt_soft_assertion(kDMObjectGeometrySource, kAtPrepareHalfEdgeGeometry);
    else
      geometry_versions[geometry_versions.size() - 2]->bind_entity(old_edges[i]->geometry(), false);
    // The current versions follow the face's working copy.
    if (i < new_edges.size() && new_edges[i] != old_edges[i]) {
      half_edge->current_data_mutable()->related_dir_edge = new_edges[i];
      KorDMGeometry_Data* now = half_edge->KorDMGeometry::current_data_for_mod();
      if (now) now->bind_entity(new_edges[i]->geometry(), false);
      half_edge->delete_discretization();
    }
  }
  if (old_edges.size() != half_edges.size()) qrt_soft_assertion(kDMObjectGeometrySource, kAtPrepareEdgeCountOff);
  return true;
}

KorDMGeometry::UpdateResult KorDMObject::update_geometry(const KorCgEntity* entity, bool recompute_diagnosis) {
  UpdateResult result = KorDMGeometry::update_geometry(entity, false);
  if (result == Refused) {
    if (is_half_edge() && is_surface_curve() && entity && KorBrSurfaceCurve::cast(entity)) {
      KorBrSurfaceCurve* curve = KorBrSurfaceCurve::cast(entity)->clone();
      // The curve describes uv on this face's surface: it refers to it, not
      // to the surface instance of whoever gave it.
      if (const KorBrDirEdge* diredge = get_related_dir_edge())
        if (const KorBrSurfaceCurve* own = diredge->surface_curve(0)) curve->set_surface_ref(own->surface_ref());
      KorDMFaceFactory factory(this, curve, true);
      delete curve;  // null when the factory took it
      result = ClassChanged;
    } else if (is_face() && entity && KorBrFace::cast(const_cast<KorCgEntity*>(entity))) {
      const KorBrFace* given = KorBrFace::cast(const_cast<KorCgEntity*>(entity));
      if (same_face_layout(KorBrFace::cast(get_working_entity()), given)) {
        result = KorDMGeometry::update_geometry(given->geometry(), false);
        if (result == Refused) qrt_soft_assertion(kDMObjectGeometrySource, kAtUpdateSurfaceRefused);
        KorArray<KorBrDirEdge*> edges;
        diredges_of(given, edges);
        const KorArray<KorDMObject*> half_edges = get_half_edges();
        for (std::size_t i = 0; i < edges.size() && i < half_edges.size(); ++i) {
          if (!half_edges[i]) continue;
          const UpdateResult own = half_edges[i]->update_geometry(edges[i]->geometry(), false);
          if (own == Refused)
            qrt_soft_assertion(kDMObjectGeometrySource, kAtUpdateHalfEdgeRefused);
          else if (own == ClassChanged)
            result = ClassChanged;
          else if (own == StructureChanged && result == SameStructure)
            result = StructureChanged;
        }
        if (edges.size() != half_edges.size()) qrt_soft_assertion(kDMObjectGeometrySource, kAtUpdateEdgeCountOff);
      }
    }
  }
  if (is_surface_curve() && !is_half_edge() && entity && KorBrSurfaceCurve::cast(entity)) {
    const KorBrSurfaceCurve* own = KorBrSurfaceCurve::cast(get_working_entity());
    const KorBrSurfaceCurve* given = KorBrSurfaceCurve::cast(entity);
    if (own && own->surface_ref() && given->surface_ref() &&
        update_qrt_surface_from_qrt_surface(const_cast<KorCgSurface*>(own->surface_ref()), given->surface_ref(), false)
            .ok()) {
      is_modified(0, recompute_diagnosis);
      draw(true);
      return SameStructure;
    }
  }
  if (result == Refused) {
    const bool face_face = is_face() && entity && KorBrFace::cast(const_cast<KorCgEntity*>(entity));
    const bool mesh_mesh = is_mesh() && dynamic_cast<const KorScMesh*>(entity);
    if (!face_face && !mesh_mesh) {
      draw(true);
      return Refused;
    }
    // Rebuilt: the object leaves its sets and comes back; it stays alive and
    // valid in between (rebuilding_ keeps the sets' removal from ending it).
    rebuilding_ = true;
    KorArray<KorDMObjectSet*> sets;
    if (const KorDMObject_Data* data = object_data())
      for (const auto& entry : data->object_sets) sets.append(entry.first);
    for (KorDMObjectSet* set : sets) set->remove_object(this, false, true);
    KorCgEntity* copy = entity->clone();
    if (mesh_mesh) {
      set_geometry(copy);
      prepare_for_geometry_modification();
      generate_mesh_info();
    } else {
      KorDMObject_Data* data = object_data_for_mod();
      data->face_structure = new KorDMFaceStructure(this);
      // The previous face stays with the previous geometry version (undo).
      set_geometry(copy);
      generate_face_info();
    }
    for (KorDMObjectSet* set : sets) set->add_object(this, false, true);
    rebuilding_ = false;
    draw(true);
    return ClassChanged;
  }
  is_modified(static_cast<KorDM::ModificationType>(result), recompute_diagnosis);
  draw(true);
  return result;
}
