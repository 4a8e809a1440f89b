// The surface half of the topology manager, orientation, renewal and copy: the
// edges of a face turned to run with its boundary, a surface adjuster renewed
// after a mesh change, and the deep copy of the surface mesh.
#include "KorDMTopoSrfInternal.h"

// ---- orientation, renewal and copy -----------------------------------------------------------

void KorDMTopoOrientFaceEdges(KorDMObject* obj, KorScFace* face) {
  // A null face gives a count of zero, so the loop below is skipped and nothing is asserted.
  const std::size_t n = face ? face->n_vertices() : 0;
  for (std::size_t i = 0; i < n; ++i) {
    KorScEdge* edge = face->edge(i);
    KorDMSrfCont* r = topo_srf_record(edge);
    if (!r) {
      qrt_soft_assertion(kTopoSrfSource, kAtOrientNoAttribute);
      continue;
    }
    if (r->data.samples.empty()) {
      // A record without samples has nothing to orient.
      qrt_soft_assertion(kTopoSrfSource, kAtOrientNoSamples);
      continue;
    }
    const KorUVPar uv_start = KorDMTopoGetUVPar(obj, edge->start_vertex());
    const KorUVPar uv_end = KorDMTopoGetUVPar(obj, edge->end_vertex());
    // Both flags can be true when the same object lies on both sides of the edge. Each side is
    // then checked on its own, against par1 for the first and par2 for the second.
    const bool first = r->object1 == obj;
    const bool second = r->object2 == obj;
    if (!first && !second) {
      qrt_soft_assertion(kTopoSrfSource, kAtOrientNeitherSide);
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      if ((side == 0 && !first) || (side == 1 && !second)) continue;
      auto uv_of = [&](const KorDMSrfContSingleData* s) { return sample_uv(side == 0 ? s->par1 : s->par2); };
      // The first sample alone decides the direction. If the edge's start vertex is at (0,0), its
      // end at (1,0), and this side's samples run from (1,0) to (0,0), the distance is 1; with a
      // tolerance below that, the side is reversed.
      if (KorDMTopoUVDistance(uv_of(r->data.samples[0]), uv_start) > kOrientTolerance)
        reverse_record(*r, side == 0, side == 1);
      // The test is repeated because a reversal does not prove a match: the samples may fit
      // neither end. A mismatch is only reported, and the record stays as the step above left it.
      if (KorDMTopoUVDistance(uv_of(r->data.samples[0]), uv_start) > kOrientTolerance)
        qrt_soft_assertion(kTopoSrfSource, side == 0 ? kAtOrientFirstStart : kAtOrientSecondStart);
      if (KorDMTopoUVDistance(uv_of(r->data.samples.last()), uv_end) > kOrientTolerance)
        qrt_soft_assertion(kTopoSrfSource, side == 0 ? kAtOrientFirstEnd : kAtOrientSecondEnd);
    }
  }
}

// Builds a new adjuster from the object and faces of the old one and installs it on that object.
// The early returns leave the object's current adjuster in place.
void KorDMTopoRenewSrfAdjuster(KorDMSrfTopoAdjust* adjuster, KorDiDraw* view, KorDM::ViewLevel level) {
  KorDMObject* object = adjuster ? adjuster->get_object() : nullptr;
  if (!object) {
    qrt_soft_assertion(kTopoSrfSource, kAtRenewOtherObject);
    return;
  }
  const KorArray<KorScFace*> faces = adjuster->get_faces();
  KorDMTopoAdjust* fresh = nullptr;
  if (object->is_surface()) {
    // A surface is expected to have exactly one face. With several, the assertion fires and the
    // last one is used; with none, there is nothing to build on.
    if (faces.size() != 1) qrt_soft_assertion(kTopoSrfSource, kAtRenewFaceCount);
    if (faces.empty()) return;
    fresh = new KorDMSrfTopoAdjustSurface(object, faces.last(), view, level);
  } else if (object->is_face()) {
    fresh = new KorDMSrfTopoAdjustFace(object, faces, view, level);
  } else {
    qrt_soft_assertion(kTopoSrfSource, kAtRenewOtherObject);
    return;
  }
  install_adjuster(object, fresh);
}

// Copies in dependency order: vertices, faces, edge records, then face attributes and adjusters.
// The objects themselves are not duplicated; their new adjusters refer to the faces of the copy.
void KorDMTopo::copy_srf_structure(KorScMesh* source, KorScMesh*& target, KorDiDraw* view, KorDM::ViewLevel level) {
  if (target) {
    // The caller's mesh would be lost: nothing is copied.
    qrt_soft_assertion(kTopoSrfSource, kAtSrfCopyTargetSet);
    return;
  }
  target = new KorScMesh1(0);
  // A null source still leaves the caller with an empty mesh in target, not a null pointer.
  if (!source) return;
  KorScHashMap<const KorScVertex*, KorScVertex*> vmap;
  for (KorScMeshVertexIterator it(source); !it.done(); it.next()) {
    const KorScVertex* v = it.current_item();
    KorScVertex* copy = target->create_vertex(v->point());
    vmap.enter(v, copy);
    if (const KorDMSrfCorner* corner = topo_srf_corner(v)) {
      auto* attribute = new KorDMSrfCornerAttrib();
      attribute->srf_corner().copy(*corner);
      // The attribute is deleted here only when the vertex refuses it; once accepted, it must not
      // be freed by this function.
      if (!copy->set_attribute(attribute)) delete attribute;
    }
  }
  std::vector<std::pair<const KorScFace*, KorScFace*>> face_pairs;
  for (KorScMeshFaceIterator it(source); !it.done(); it.next()) {
    const KorScFace* f = it.current_item();
    KorArray<KorScVertex*> vertices;
    for (KorScVertex* v : f->vertices()) {
      KorScVertex** mapped = vmap.find(v);
      vertices.append(mapped ? *mapped : nullptr);
    }
    // The pair is stored even if no face was created; the attribute pass below tests for null and
    // skips it.
    face_pairs.emplace_back(f, target->create_face(vertices));
  }
  for (KorScMeshEdgeIterator it(source); !it.done(); it.next()) {
    const KorScEdge* e = it.current_item();
    const KorDMSrfCont* r = topo_srf_record(e);
    if (!r) continue;
    KorScVertex** a = vmap.find(e->start_vertex());
    KorScVertex** b = vmap.find(e->end_vertex());
    if (!a || !b) {
      qrt_soft_assertion(kTopoSrfSource, kAtCopyEdgeVertexMissing);
      continue;
    }
    // Edges are not created explicitly here, so this lookup relies on the faces having been built
    // first.
    KorScEdge* te = (*a)->find_adj_edge(*b);
    if (!te) {
      qrt_soft_assertion(kTopoSrfSource, kAtCopyEdgeMissing);
      continue;
    }
    auto* attribute = new KorDMSrfContAttrib();
    attribute->srf_cont().copy(*r);
    // The copied edge may run the other way. If the source runs A to B and the copy B' to A', both
    // sides are reversed so that the samples again begin at the edge's start vertex.
    if (te->start_vertex() != *a) reverse_record(attribute->srf_cont(), true, true);
    if (!te->set_attribute(attribute)) delete attribute;
  }
  KorArray<KorDMObject*> face_objects;
  KorScHashMap<KorDMObject*, KorArray<KorScFace*>*> face_lists;
  for (const auto& pair : face_pairs) {
    const auto* attribute = dynamic_cast<const KorDMSrfObjectAttrib*>(pair.first->attribute());
    if (!attribute || !pair.second) {
      qrt_soft_assertion(kTopoSrfSource, kAtCopyFaceNoAttribute);
      continue;
    }
    auto* copy = new KorDMSrfObjectAttrib(*attribute);
    if (!pair.second->set_attribute(copy)) delete copy;
    KorDMObject* object = attribute->object();
    if (object && object->is_surface()) {
      // A surface adjuster takes a single face, so it can be installed at once. A face object may
      // own several mesh faces, which must be collected first.
      install_adjuster(object, new KorDMSrfTopoAdjustSurface(object, pair.second, view, level));
    } else if (object && object->is_face()) {
      // Faces belonging in turn to F, G and F give F a list of two and G a list of one, and
      // face_objects holds F, G in order of first appearance.
      KorArray<KorScFace*>** list = face_lists.find(object);
      if (!list) {
        face_lists.enter(object, new KorArray<KorScFace*>());
        face_objects.append(object);
        list = face_lists.find(object);
      }
      (*list)->append(pair.second);
    } else {
      qrt_soft_assertion(kTopoSrfSource, kAtCopyOtherObject);
    }
  }
  for (KorDMObject* object : face_objects) {
    KorArray<KorScFace*>* list = *face_lists.find(object);
    install_adjuster(object, new KorDMSrfTopoAdjustFace(object, *list, view, level));
    // The list is freed right after the adjuster is built, so the adjuster must not keep a
    // reference to it.
    delete list;
  }
}
