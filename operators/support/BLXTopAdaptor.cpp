// The kernel model of an operator run: body conversion, the model's
// containers and recorder, and the result body.
#include "BLXTopAdaptor.h"

#include <algorithm>
#include <unordered_set>

#include "BLXCellRestructuringParameters.h"
#include "BLXKorBody.h"
#include "BLXTopAdaptorFailure.h"
#include "BLXTopOperator.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrEntity.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBtCopyFactory.h"
#include "KorCgSurface.h"
#include "KorObjectDependency.h"

// Holds the kernel side of an operator run: copies of the input bodies, the containers for result,
// temporary and auxiliary content, and the dependency recorder. Input conversion goes through
// convert, which keeps each container in inputs_, so callers receive pointers they do not own.
// Finished containers become host bodies by copying, which needs a bound operator with a geometry
// factory. clear_model ends a run: it destroys the input and auxiliary containers, making pointers
// to them invalid, and empties the rest for reuse.
BLXTopAdaptor::BLXTopAdaptor()
    : result_(new KorBtContainer), temporary_(new KorBtContainer), recorder_(new KorBrTopologicalObjDependency) {}

BLXTopAdaptor::~BLXTopAdaptor() {
  // Must come first, as it still uses the two containers and the recorder released below.
  clear_model();
  KorBt_destroy_container(result_);
  KorBt_destroy_container(temporary_);
  delete recorder_;
}

KorObjectDependency* BLXTopAdaptor::dependency_recorder() const {
  return recorder_;
}

namespace {

// The plane a face lies on, as a new plane whose normal is the face's; null
// when the face is not on a plane.
KorCgPlane* FacePlane(const KorBrFace* face) {
  if (!face) return nullptr;
  const KorCgPlane* plane = dynamic_cast<const KorCgPlane*>(face->geometry());
  if (!plane) return nullptr;
  // A clone, so the face's own geometry stays as it is; the caller owns the copy.
  KorCgPlane* copy = plane->clone();
  // Orientation 1 means the face's normal runs against its plane's. Exchanging u and v reverses
  // the plane's normal, since the cross product of the two directions changes sign.
  if (face->orientation() == 1 && !copy->swap_uv().ok()) {
    delete copy;
    return nullptr;
  }
  return copy;
}

// Plane map mode 1: the face (bare or the only face of a shell) a member
// stands for when it lies on a plane.
const KorBrFace* PlanarFaceOf(const KorCgEntity* member) {
  // Whether the face really is planar is decided later, in FacePlane. A shell of several faces
  // gives null and so stays a shell.
  if (const KorBrFace* face = KorBrFace::cast(member)) return face;
  if (const KorBrShell* shell = KorBrShell::cast(member)) return shell->n_faces() == 1 ? shell->face(0) : nullptr;
  return nullptr;
}

// Plane map mode 1 on the copies: every planar face (bare or the only face of
// a shell) is replaced by its plane, in place, keeping the container order.
KorResult MapPlanes(KorBtContainer* container) {
  // Works on a snapshot of the members, because the container is emptied and filled again in the
  // same order.
  KorArray<KorCgEntity*> members;
  container->get_members_in_order_of_addition(members);
  KorArray<KorCgEntity*> mapped;
  KorArray<bool> is_new;
  bool any = false;
  for (KorCgEntity* member : members) {
    if (KorCgPlane* plane = FacePlane(PlanarFaceOf(member))) {
      mapped.append(plane);
      is_new.append(true);
      any = true;
    } else {
      member->add_ref();  // kept through the re-filling below
      mapped.append(member);
      is_new.append(false);
    }
  }
  if (!any) {
    // Nothing to replace: the references taken above are given back and the container is left
    // untouched.
    for (KorCgEntity* member : mapped) member->remove_ref();
    return KorResult();
  }
  container->clear();  // the replaced copies go here
  KorResult result;
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    KorCgEntity* entity = mapped[i];
    const bool added = container->add_member(entity).normal();
    if (is_new[i]) {
      if (!added) {
        // A refused plane belongs to nobody else, so it is deleted here. The loop still goes on,
        // so that each remaining entity is either added or released.
        delete entity;
        result = KorResult::failure("BLXTopAdaptor: a plane was refused by the container");
      }
    } else {
      // Released only after add_member, so the entity is held throughout the move. If it was
      // refused and no reference is left, it is deleted below.
      entity->remove_ref();
      if (!added) {
        if (entity->n_refs() == 0) delete entity;
        result = KorResult::failure("BLXTopAdaptor: a member was refused by the container");
      }
    }
  }
  return result;
}

}  // namespace

KorResult BLXTopAdaptor::convert(const BLXBody* body, KorBtContainer*& container, int plane_map_mode,
                                 const KorString* name) {
  // Cleared first, so every failure leaves the caller with null.
  container = nullptr;
  if (BLXTopAdaptor_take_failure(BLXTopAdaptorFailPoint::Conversion))
    return KorResult::failure("BLXTopAdaptor: conversion failure injected");
  if (plane_map_mode != PlaneMapAsHeld && plane_map_mode != PlaneMapAsPlane)
    return KorResult::failure("BLXTopAdaptor: unknown plane map mode");
  if (!body) return KorResult::failure("BLXTopAdaptor: no body");
  const KorBtContainer* source = BLXGetBodyContainer(body);
  if (!source) return KorResult::failure("BLXTopAdaptor: the body holds no kernel content");
  // Only copies altered neither by plane mapping nor by a name may be shared between conversions.
  const bool plain = plane_map_mode == PlaneMapAsHeld && (!name || name->is_empty());
  if (plain) {
    // A body converted again in the same model: the same copies, in a container of their own.
    for (const auto& [from, copies] : converted_) {
      if (from != source) continue;
      KorBtContainer* again = new KorBtContainer;
      // The new container holds the same entities, not new copies, so a change to an entity
      // reached through one container shows in the other.
      for (KorCgEntity* member : *copies) again->add_member(member);
      inputs_.push_back(again);
      container = again;
      return KorResult();
    }
  }

  KorBtContainer* made = new KorBtContainer;
  KorBtCopyFactory copier;  // conversion copies are not recorded
  // Every copy names the body entity it came from (get_zpk_source_object_from_object).
  copier.set_source_marking(true);
  KorResult result = copier.copy_container(source, made);
  // Planes are mapped before naming, so the name goes to the members that remain in the final
  // container.
  if (result.ok() && plane_map_mode == PlaneMapAsPlane) result = MapPlanes(made);
  if (result.ok() && name && !name->is_empty()) {
    for (KorCgEntity* member : *made)
      if (KorBrEntity* entity = KorBrEntity::cast(member)) entity->set_name(*name);
  }
  if (!result.ok()) {
    // The container is not yet in inputs_, so nothing else would release it.
    KorBt_destroy_container(made);
    return result;
  }
  inputs_.push_back(made);
  if (plain) converted_.emplace_back(source, made);
  container = made;
  return result;
}

KorResult BLXTopAdaptor::get_container(const BLXBody* body, KorBtContainer*& container, int plane_map_mode,
                                       const KorString* name) {
  return convert(body, container, plane_map_mode, name);
}

KorResult BLXTopAdaptor::get_containers(const DRXListValBLXBody_var& bodies, KorArray<KorBtContainer*>& containers,
                                        int plane_map_mode) {
  containers.clear();
  KorResult result;
  for (const BLXBody_var& body : bodies) {
    KorBtContainer* container = nullptr;
    result.merge(convert(body, container, plane_map_mode, nullptr));
    if (!result.ok()) {
      // The list is all or nothing. Containers converted before the failure stay in inputs_ and
      // are released by clear_model.
      containers.clear();
      return result;
    }
    containers.append(container);
  }
  return result;
}

void BLXTopAdaptor::make_auxiliary_containers(int count) {
  // The old set is destroyed whatever the new count, so pointers obtained earlier become invalid.
  // A count of zero or less leaves none.
  for (KorBtContainer* container : auxiliary_) KorBt_destroy_container(container);
  auxiliary_.clear();
  for (int i = 0; i < count; ++i) auxiliary_.push_back(new KorBtContainer);
}

KorBtContainer* BLXTopAdaptor::auxiliary_container(int index) const {
  if (index < 0 || index >= static_cast<int>(auxiliary_.size())) return nullptr;
  return auxiliary_[static_cast<std::size_t>(index)];
}

KorResult BLXTopAdaptor::get_result_body(BLXBody_var& body) {
  body = NULL_var;
  if (BLXTopAdaptor_take_failure(BLXTopAdaptorFailPoint::ResultBody))
    return KorResult::failure("BLXTopAdaptor: result body failure injected");
  if (!operator_) return KorResult::failure("BLXTopAdaptor: no operator bound");
  DRXGeoFactory_var factory = operator_->GetFactory();
  if (!factory) return KorResult::failure("BLXTopAdaptor: the operator has no geometry factory");
  // An empty result is a success with a null body, so callers must test the body as well. A
  // missing operator or factory is reported before this.
  if (result_->empty()) return KorResult();
  const HRESULT hr = BLXCreateBodyFromContainerCopy(factory, result_, body);
  if (FAILED(hr)) return KorResult::failure("BLXTopAdaptor: the result body cannot be made");
  return KorResult();
}

KorResult BLXTopAdaptor::get_auxiliary_body(std::size_t index, BLXBody_var& body) {
  body = NULL_var;
  // Limits the index before it is narrowed to int. An index of 4294967296 could otherwise wrap to
  // 0 and pick the first container; limited to 1073741824 it finds none.
  const KorBtContainer* container = auxiliary_container(static_cast<int>(std::min<std::size_t>(index, 1u << 30)));
  if (!container) return KorResult::failure("BLXTopAdaptor: no auxiliary container of that index");
  if (!operator_) return KorResult::failure("BLXTopAdaptor: no operator bound");
  DRXGeoFactory_var factory = operator_->GetFactory();
  if (!factory) return KorResult::failure("BLXTopAdaptor: the operator has no geometry factory");
  if (container->empty()) return KorResult();
  if (FAILED(BLXCreateBodyFromContainerCopy(factory, container, body)))
    return KorResult::failure("BLXTopAdaptor: the auxiliary body cannot be made");
  return KorResult();
}

void BLXTopAdaptor::clear_model() {
  for (KorBtContainer* container : inputs_) KorBt_destroy_container(container);
  inputs_.clear();
  // These entries point at containers just destroyed, so they must go too, or a later conversion
  // would reuse them.
  converted_.clear();
  make_auxiliary_containers(0);
  // Emptied rather than destroyed, so the result and temporary containers remain usable for the
  // next run.
  result_->clear();
  temporary_->clear();
  recorder_->clear();
}

KorResult BLXTopAdaptor::count_container(const KorBtContainer* container,
                                         const BLXCellRestructuringParameters& parameters) {
  // Reset first, so a failed call leaves zero counts and not those of an earlier container.
  counts_ = BodyCounts();
  if (!container) return KorResult::failure("count_container: no container");
  const int type = static_cast<int>(parameters.GetRestructuringType());
  // The type matters only when restructuring is enabled; otherwise an unknown type is ignored.
  if (parameters.GetCellRestructuringEnabled() && (type < 0 || type > 2))
    return KorResult::failure("count_container: unknown restructuring type");
  // Cells are told apart by address, so a shared one counts once. A box whose six faces share
  // their edges gives 6 faces, 12 edges and 8 vertices, although its faces list 24 edges.
  std::unordered_set<const void*> faces, edges, vertices;
  auto count_face = [&](const KorBrFace* face) {
    if (!face || !faces.insert(face).second) return;
    KorArray<KorBrEdge*> face_edges;
    face->get_edges(face_edges);
    for (const KorBrEdge* e : face_edges) {
      // The vertices of an edge already seen were entered with it, so the edge can be skipped.
      if (!e || !edges.insert(e).second) continue;
      if (e->start_vertex()) vertices.insert(e->start_vertex());
      if (e->end_vertex()) vertices.insert(e->end_vertex());
    }
  };
  for (const KorCgEntity* member : *container) {
    if (const auto* shell = dynamic_cast<const KorBrShell*>(member)) {
      ++counts_.shells;
      for (std::size_t k = 0; k < shell->n_faces(); ++k) count_face(shell->face(k));
    } else if (const auto* face = dynamic_cast<const KorBrFace*>(member)) {
      // Members other than shells and faces add nothing, so the edges of a bare wire are not
      // counted.
      count_face(face);
    }
  }
  counts_.faces = static_cast<int>(faces.size());
  counts_.edges = static_cast<int>(edges.size());
  counts_.vertices = static_cast<int>(vertices.size());
  return KorResult();
}
