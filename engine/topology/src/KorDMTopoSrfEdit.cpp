// Editing the surface mesh: replacing a vertex of a face, gluing two boundary
// edges into one shared edge, inserting vertices into an edge, splitting a
// vertex between fans of faces, removing a vertex from the middle of a side
// and taking a freed connection apart. Faces are never edited in place: the
// object's adjuster replaces a face by a new one, the records of the old
// face's edges are saved before and put back after.
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "KorAssert.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoInternal.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtGlueBadNumber = 4801;
constexpr int kAtGlueNotBoundary = 4802;
constexpr int kAtGlueWrongVertices = 4803;
constexpr int kAtGlueFaceWithoutEdge = 4804;
constexpr int kAtGlueForeignElement = 4805;
constexpr int kAtGlueNoCorner = 4811;
constexpr int kAtGlueFirstNeighbourInner = 4922;
constexpr int kAtGlueOtherFirstNeighbourInner = 4927;
constexpr int kAtGlueSecondNeighbourInner = 4941;
constexpr int kAtGlueOtherSecondNeighbourInner = 4946;
constexpr int kAtGlueFacesCoincide = 4976;
constexpr int kAtGlueFaceNoAttribute = 4983;
constexpr int kAtGlueOtherFaceNoAttribute = 4991;
constexpr int kAtGlueEdgeNoRecord = 5005;
constexpr int kAtGlueNoAdjuster = 5020;
constexpr int kAtGlueReplaceFailed = 5022;
constexpr int kAtGlueCornerMissingFrom = 5028;
constexpr int kAtGlueCornerMissingTo = 5033;
constexpr int kAtGlueCornerMissingFrom2 = 5044;
constexpr int kAtGlueCornerMissingTo2 = 5049;
constexpr int kAtGlueSharedEdgeNoRecord = 5066;
constexpr int kAtGlueSharedFirstObject = 5075;
constexpr int kAtGlueSharedSecondObject = 5076;
constexpr int kAtGlueNewEdgeInner = 5095;
constexpr int kAtGlueSavedHasSecond = 5110;
constexpr int kAtGlueFirstLeftEdges = 5192;
constexpr int kAtGlueSecondLeftEdges = 5199;
constexpr int kAtDisconnectFanOpen = 5337;
constexpr int kAtDisconnectNoNewEdge = 5390;
constexpr int kAtSplitNoCorner = 5465;
constexpr int kAtSplitCornerRefused = 5470;
constexpr int kAtSplitEdgeNoRecord = 5507;
constexpr int kAtSplitFaceNoObject = 5511;
constexpr int kAtSplitEdgeOtherObject = 5528;
constexpr int kAtInsertEdgeMissing = 6287;
constexpr int kAtInsertEdgeNoRecord = 6288;
constexpr int kAtInsertBadInput = 6290;
constexpr int kAtInsertEdgeNotInFace = 6333;
constexpr int kAtInsertNoAdjuster = 6341;
constexpr int kAtInsertReplaceFailed = 6343;
constexpr int kAtInsertPieceInner = 6354;
constexpr int kAtInsertPieceHasRecord = 6370;
constexpr int kAtRemoveNoFaceAttribute = 6506;
constexpr int kAtRemoveNotOnce = 6528;
constexpr int kAtRemoveEdgeNoRecord = 6545;
constexpr int kAtRemoveNoAdjuster = 6563;
constexpr int kAtRemoveReplaceFailed = 6565;
constexpr int kAtReplaceVertexNoFace = 7901;
constexpr int kAtReplaceVertexEdgeMissing = 7902;
constexpr int kAtReplaceVertexNoAdjuster = 7903;
constexpr int kAtReplaceVertexRefused = 7904;
constexpr int kAtReplaceVertexSavedSecond = 7905;

constexpr const char* kSrfEditSource = "kordmtoposrf";

using SavedRecord = std::shared_ptr<KorDMSrfCont>;

// Answers null for a null face, a face without attribute and a face whose attribute is of another
// class, so callers need only one test.
KorDMObject* edit_face_object(const KorScFace* face) {
  const auto* a = face ? dynamic_cast<const KorDMSrfObjectAttrib*>(face->attribute()) : nullptr;
  return a ? a->object() : nullptr;
}

KorDMSrfTopoAdjust* edit_adjuster(const KorDMObject* object) {
  return object ? dynamic_cast<KorDMSrfTopoAdjust*>(object->get_topo_adjuster()) : nullptr;
}

// The copy is held by a shared pointer so that one saved record can stand at several list
// positions; insert_vertices recognises the pieces of a divided edge by comparing these pointers.
SavedRecord edit_copy_record(const KorDMSrfCont& record) {
  auto copy = std::make_shared<KorDMSrfCont>();
  copy->copy(record);
  return copy;
}

// Gives an edge a new record holding a copy of `saved`; false when refused.
bool edit_attach_copy(KorScEdge* edge, const KorDMSrfCont& saved) {
  // The attribute is deleted here only when the edge is null or refuses it; an accepted one is
  // left to the edge.
  auto* attribute = new KorDMSrfContAttrib();
  if (!edge || !edge->set_attribute(attribute)) {
    delete attribute;
    return false;
  }
  attribute->srf_cont().copy(saved);
  return true;
}

// A fresh one-sided record (levels reset) on an edge without one.
KorDMSrfCont* edit_attach_fresh(KorScEdge* edge, KorDMObject* object, KorDM::SrfEdgeInfo number,
                                KorDMObject* edge_object) {
  // Fills side 1 only. Ownership follows the same pattern as in edit_attach_copy, and the returned
  // pointer refers into the attribute now held by the edge.
  auto* attribute = new KorDMSrfContAttrib();
  if (!edge || !edge->set_attribute(attribute)) {
    delete attribute;
    return nullptr;
  }
  KorDMSrfCont& r = attribute->srf_cont();
  r.object1 = object;
  r.srf_edge_info1 = number;
  r.edge_object1 = edge_object;
  r.cont_info.reset();
  return &r;
}

// Side 2 of `to` becomes side 1 of `from` (object, edge number, half-edge object, fixed flags).
void edit_take_second_side(KorDMSrfCont& to, const KorDMSrfCont& from) {
  // Only the identity of the side and its fixed flags move across; the levels and sampled data of
  // `to` stay as they were, so callers run update_edge afterwards.
  to.object2 = from.object1;
  to.srf_edge_info2 = from.srf_edge_info1;
  to.edge_object2 = from.edge_object1;
  to.cont_info.fixed2 = from.cont_info.fixed1;
}

void edit_clear_second_side(KorDMSrfCont& r) {
  r.object2 = nullptr;
  r.srf_edge_info2 = 0;
  r.edge_object2 = nullptr;
  // Writes one false flag for each of the four orders. The levels and the frozen data are not
  // touched here, so split_vertex updates the edge and refills that data next.
  r.cont_info.fixed2 = KorArray<bool>(4, false);
}

// Refills the frozen data of both sides from the objects' entities.
void edit_refill_fix_data(KorDMSrfCont& r) {
  if (r.object1) r.data.fill_fix_data(r.object1->get_working_entity(), nullptr);
  if (r.object2) r.data.fill_fix_data(nullptr, r.object2->get_working_entity());
}

// One saved copy per edge of the face (edge i from vertex i to i + 1); null
// where the edge is missing, has no record, or `boundary_only` skips it.
std::vector<SavedRecord> edit_save_face_records(const KorScFace* face, bool boundary_only, int at_missing,
                                                int at_no_record) {
  // Must be called before the face is replaced. Entry i always belongs to the edge starting at
  // vertex i, because skipped edges still push a null; callers rely on this index when they
  // restore the records.
  std::vector<SavedRecord> saved;
  const std::size_t n = face->n_vertices();
  for (std::size_t i = 0; i < n; ++i) {
    // For the last edge i + 1 equals the vertex count, so this relies on vertex() wrapping round
    // to the first vertex.
    const KorScEdge* e = face->vertex(i)->find_adj_edge(face->vertex(i + 1));
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
    if (!e && at_missing) qrt_soft_assertion(kSrfEditSource, at_missing);
    if (e && !r) qrt_soft_assertion(kSrfEditSource, at_no_record);
    saved.push_back(r && (!boundary_only || e->is_boundary()) ? edit_copy_record(*r) : nullptr);
  }
  return saved;
}

// The distinct faces around a vertex.
std::vector<KorScFace*> edit_faces_at(const KorScVertex* vertex) {
  // Returns a separate list, so a caller can replace faces while going through it even though that
  // changes the edges around the vertex.
  std::vector<KorScFace*> faces;
  for (std::size_t i = 0; i < vertex->n_adj_edges(); ++i) {
    const KorScEdge* e = vertex->adj_edge(i);
    for (std::size_t k = 0; k < e->n_adj_faces(); ++k)
      if (std::find(faces.begin(), faces.end(), e->adj_face(k)) == faces.end()) faces.push_back(e->adj_face(k));
  }
  return faces;
}

// The face's neighbour of `v` that is not `w`.
KorScVertex* edit_other_neighbour(const KorScFace* face, const KorScVertex* v, const KorScVertex* w) {
  // v has two neighbours in the face; if the next one is w, the previous one is the answer. For a
  // face (v, w, x, y) this gives y.
  KorScVertex* next = face->next_vertex(v);
  return next == w ? face->prev_vertex(v) : next;
}

// The face's other edge at v (not `edge`).
KorScEdge* edit_other_edge_at(const KorScFace* face, const KorScVertex* v, const KorScEdge* edge) {
  KorScEdge* next = face->next_edge(v);
  return next == edge ? face->prev_edge(v) : next;
}

// Free means that all four levels are 1 and neither side has a fixed flag. An empty flag array
// counts as nothing fixed.
bool edit_is_free_record(const KorDMSrfCont& r) {
  const KorDMContInfo& c = r.cont_info;
  if (c.pos_info != 1 || c.tan_info != 1 || c.cur_info != 1 || c.tor_info != 1) return false;
  for (bool f : c.fixed1)
    if (f) return false;
  for (bool f : c.fixed2)
    if (f) return false;
  return true;
}

// Whether an object other than a coordinate system has entries in both corners.
bool edit_corners_pinch(KorDMSrfCorner& a, KorDMSrfCorner& b) {
  for (const KorDMCornerObjData* da : a.objects) {
    // Empty entries and coordinate systems are passed over, so a coordinate system may be present
    // in both corners without blocking a glue.
    if (!da || !da->object || da->object->is_coord_sys()) continue;
    for (const KorDMCornerObjData* db : b.objects)
      if (db && db->object == da->object) return true;
  }
  return false;
}

// Moves every corner entry of `from` into `to`.
void edit_move_corner(KorScVertex* from, KorScVertex* to, int at_from, int at_to) {
  KorDMSrfCorner* source = kor_topo_detail::srf_vertex_corner(from);
  KorDMSrfCorner* target = kor_topo_detail::srf_vertex_corner(to);
  // Both corners are looked up and checked before anything moves; if either is missing it is
  // reported and both stay as they are.
  if (!source) qrt_soft_assertion(kSrfEditSource, at_from);
  if (!target) qrt_soft_assertion(kSrfEditSource, at_to);
  if (!source || !target) return;
  for (KorDMCornerObjData*& entry : source->objects)
    if (entry) target->append(entry);
  source->remove(nullptr);
}

}  // namespace

// ---- replacing a vertex ---------------------------------------------------------------------

void KorDMTopo::replace_vertex(KorScFace* face, KorScVertex* old_vertex, KorScVertex* new_vertex) {
  // Swaps the vertex in the face's list, lets the adjuster replace the face, then restores the
  // saved records edge by edge. Without an object or one of the vertices it returns before
  // anything changes.
  KorDMObject* object = edit_face_object(face);
  if (!object) qrt_soft_assertion(kSrfEditSource, kAtReplaceVertexNoFace);
  if (!face || !object || !old_vertex || !new_vertex) return;
  // Taken before the replacement, because afterwards the old edges can no longer be relied on to
  // hold the records. The list keeps its length and order, so saved[j] still fits the edge from
  // list[j] to list[j + 1].
  std::vector<SavedRecord> saved =
      edit_save_face_records(face, false, kAtReplaceVertexEdgeMissing, kAtReplaceVertexEdgeMissing);
  KorArray<KorScVertex*> list = face->vertices();
  for (KorScVertex*& v : list)
    if (v == old_vertex) v = new_vertex;
  KorDMSrfTopoAdjust* adjuster = edit_adjuster(object);
  if (!adjuster) {
    qrt_soft_assertion(kSrfEditSource, kAtReplaceVertexNoAdjuster);
    return;
  }
  if (!adjuster->replace_face(surface_topo(), face, list)) {
    qrt_soft_assertion(kSrfEditSource, kAtReplaceVertexRefused);
    return;
  }
  std::vector<KorScEdge*> shared;
  const std::size_t n = list.size();
  for (std::size_t j = 0; j < n; ++j) {
    KorScEdge* e = list[j]->find_adj_edge(list[(j + 1) % n]);
    if (!e || !saved[j]) continue;
    KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
    // There are three cases. An edge without a record gets the saved copy. An edge whose record
    // names another object and has a free second side now joins two faces, so this face becomes
    // side 2. Any other record is left unchanged.
    if (!r) {
      edit_attach_copy(e, *saved[j]);
    } else if (r->object1 != saved[j]->object1 && !r->object2) {
      // A saved record with its own second side cannot be merged completely: only its first side
      // is taken over, so the case is reported.
      if (saved[j]->object2) qrt_soft_assertion(kSrfEditSource, kAtReplaceVertexSavedSecond);
      edit_take_second_side(*r, *saved[j]);
      shared.push_back(e);
    }
  }
  // The updates wait until the loop has finished, so none of them runs while other edges of the
  // face still lack their records.
  for (KorScEdge* e : shared) update_edge(e, nullptr, nullptr);
  KorDMTopoOrientFaceEdges(object, face);
  KorDMTopoRenewSrfAdjuster(adjuster, view_, view_level_);
}

// ---- gluing two boundary edges --------------------------------------------------------------

bool KorDMTopo::glue_edges(KorScFace* face, KorScEdge* edge, KorScVertex* first, KorScVertex* second,
                           KorScFace* other_face, KorScEdge* other_edge, KorScVertex* other_first,
                           KorScVertex* other_second, KorDM::PosInfo pos, const Kor3dVector& vector, KorDM::TanInfo tan,
                           double angle, KorDM::CurInfo cur, KorDM::TorInfo tor) {
  // Joins other_edge onto edge by replacing other_first with first and other_second with second in
  // other_face. All refusals come before the replacement; after it come corners, edge records, the
  // remaining faces, orientation and the removal of the merged vertices, in that order. Null
  // arguments are refused without a report.
  if (!face || !edge || !first || !second || !other_face || !other_edge || !other_first || !other_second) return false;
  KorScMesh* mesh = surface_topo();
  const auto refuse = [](int at) {
    qrt_soft_assertion(kSrfEditSource, at);
    return false;
  };
  if (!std::isfinite(vector.x()) || !std::isfinite(vector.y()) || !std::isfinite(vector.z()) || !std::isfinite(angle))
    return refuse(kAtGlueBadNumber);
  // The membership test comes before any element is dereferenced below. A missing mesh is refused
  // with the same report.
  for (const KorScElement* element : std::initializer_list<const KorScElement*>{face, edge, first, second, other_face,
                                                                                other_edge, other_first, other_second})
    if (!mesh || !mesh->contains(element)) return refuse(kAtGlueForeignElement);
  // Each edge must have a free side, since the result carries exactly these two faces.
  if (edge == other_edge || !edge->is_boundary() || !other_edge->is_boundary()) return refuse(kAtGlueNotBoundary);
  if (!edge->has_vertex(first) || edge->other_vertex(first) != second || !other_edge->has_vertex(other_first) ||
      other_edge->other_vertex(other_first) != other_second)
    return refuse(kAtGlueWrongVertices);
  if (!face->contains(edge) || !other_face->contains(other_edge)) return refuse(kAtGlueFaceWithoutEdge);
  KorDMSrfCorner* c_first = kor_topo_detail::srf_vertex_corner(first);
  KorDMSrfCorner* c_second = kor_topo_detail::srf_vertex_corner(second);
  KorDMSrfCorner* c_other_first = kor_topo_detail::srf_vertex_corner(other_first);
  KorDMSrfCorner* c_other_second = kor_topo_detail::srf_vertex_corner(other_second);
  if (!c_first || !c_second || !c_other_first || !c_other_second) return refuse(kAtGlueNoCorner);
  // No pinching: one object may not end up twice around one vertex.
  if (first != other_first && edit_corners_pinch(*c_first, *c_other_first)) return false;
  if (second != other_second && edit_corners_pinch(*c_second, *c_other_second)) return false;

  // These are the vertices next to the glued edge on each face, found on the side away from that
  // edge.
  KorScVertex* n_first = edit_other_neighbour(face, first, second);
  KorScVertex* n_second = edit_other_neighbour(face, second, first);
  KorScVertex* o_first = edit_other_neighbour(other_face, other_first, other_second);
  KorScVertex* o_second = edit_other_neighbour(other_face, other_second, other_first);
  // If both faces continue to the same vertex, their edges from first and other_first to it fall
  // together as well. Both must then be boundary edges, or the joined edge would carry more than
  // two faces.
  if (n_first == o_first) {
    const KorScEdge* a = first->find_adj_edge(n_first);
    const KorScEdge* b = other_first->find_adj_edge(o_first);
    if (!a || !a->is_boundary()) return refuse(kAtGlueFirstNeighbourInner);
    if (!b || !b->is_boundary()) return refuse(kAtGlueOtherFirstNeighbourInner);
  }
  if (n_second == o_second) {
    const KorScEdge* a = second->find_adj_edge(n_second);
    const KorScEdge* b = other_second->find_adj_edge(o_second);
    if (!a || !a->is_boundary()) return refuse(kAtGlueSecondNeighbourInner);
    if (!b || !b->is_boundary()) return refuse(kAtGlueOtherSecondNeighbourInner);
  }
  // Vertices are exchanged in place, so position j of the mapped list still matches edge j of the
  // old face and with it saved[j].
  KorArray<KorScVertex*> mapped = other_face->vertices();
  for (KorScVertex*& v : mapped) {
    if (v == other_first)
      v = first;
    else if (v == other_second)
      v = second;
  }
  // Refuses the case where both faces would have the same vertices, for example two quads whose
  // other two corners already coincide. Faces with different vertex counts cannot coincide and
  // skip the search.
  if (mapped.size() == face->n_vertices()) {
    bool all = true;
    for (KorScVertex* v : face->vertices()) all = all && std::find(mapped.begin(), mapped.end(), v) != mapped.end();
    if (all) return refuse(kAtGlueFacesCoincide);
  }
  // The objects and the adjuster are looked up before the replacement, so a missing one is still a
  // refusal without changes.
  KorDMObject* object = edit_face_object(face);
  if (!object) return refuse(kAtGlueFaceNoAttribute);
  KorDMObject* other = edit_face_object(other_face);
  if (!other) return refuse(kAtGlueOtherFaceNoAttribute);
  KorDMSrfTopoAdjust* adjuster = edit_adjuster(other);
  if (!adjuster) return refuse(kAtGlueNoAdjuster);

  std::vector<SavedRecord> saved = edit_save_face_records(other_face, false, kAtGlueEdgeNoRecord, kAtGlueEdgeNoRecord);
  // The replacement is one step: when it is refused nothing has changed.
  if (!adjuster->replace_face(mesh, other_face, mapped)) return refuse(kAtGlueReplaceFailed);

  // The corner entries move only when the vertices differ; for a shared vertex source and target
  // would be the same corner.
  if (first != other_first) edit_move_corner(other_first, first, kAtGlueCornerMissingFrom, kAtGlueCornerMissingTo);
  if (second != other_second)
    edit_move_corner(other_second, second, kAtGlueCornerMissingFrom2, kAtGlueCornerMissingTo2);

  const std::size_t n = mapped.size();
  for (std::size_t j = 0; j < n; ++j) {
    KorScEdge* e = mapped[j]->find_adj_edge(mapped[(j + 1) % n]);
    const SavedRecord& s = saved[j];
    KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
    // This is the requested connection. The other face becomes side 2 of the existing record, and
    // the levels passed by the caller are applied together with the offset vector and the angle.
    if (e == edge) {
      if (!r || !s) {
        qrt_soft_assertion(kSrfEditSource, kAtGlueSharedEdgeNoRecord);
        continue;
      }
      edit_take_second_side(*r, *s);
      // The two object checks only report a mismatch; the levels are applied either way.
      if (r->object1 != object) qrt_soft_assertion(kSrfEditSource, kAtGlueSharedFirstObject);
      if (r->object2 != other) qrt_soft_assertion(kSrfEditSource, kAtGlueSharedSecondObject);
      kor_topo_detail::set_free_levels(r->cont_info, pos, tan, cur, tor);
      update_edge(e, &vector, &angle);
    } else if (!r) {
      // An edge without a record is expected to be new and on the boundary, and it receives the
      // record of the old edge at the same position.
      if (!e || !e->is_boundary()) qrt_soft_assertion(kSrfEditSource, kAtGlueNewEdgeInner);
      if (s) edit_attach_copy(e, *s);
    } else if (s && r->object1 != s->object1 && !r->object2) {
      // Another edge has closed as well, as happens when the two faces continue to a common
      // neighbour. It takes the same vector and angle, but its levels stay as its record has them.
      if (s->object2) qrt_soft_assertion(kSrfEditSource, kAtGlueSavedHasSecond);
      edit_take_second_side(*r, *s);
      update_edge(e, &vector, &angle);
      r->data.fill_fix_data(nullptr, r->object2 ? r->object2->get_working_entity() : nullptr);
    }
  }
  // Other faces may still hang on other_first. They are moved one by one from a list made
  // beforehand, because each replacement changes the edges around that vertex.
  if (first != other_first && other_first->n_adj_edges() > 0)
    for (KorScFace* f : edit_faces_at(other_first))
      if (f != other_face) replace_vertex(f, other_first, first);
  if (second != other_second && other_second->n_adj_edges() > 0)
    for (KorScFace* f : edit_faces_at(other_second))
      if (f != other_face) replace_vertex(f, other_second, second);
  KorDMTopoOrientFaceEdges(other, other_face);
  KorDMTopoRenewSrfAdjuster(adjuster, view_, view_level_);
  // The vertex is deleted only once no edge uses it; if some are left, that is reported and the
  // vertex stays in the mesh.
  if (first != other_first) {
    if (other_first->n_adj_edges() > 0)
      qrt_soft_assertion(kSrfEditSource, kAtGlueFirstLeftEdges);
    else
      mesh->remove_vertex(other_first);
  }
  if (second != other_second) {
    if (other_second->n_adj_edges() > 0)
      qrt_soft_assertion(kSrfEditSource, kAtGlueSecondLeftEdges);
    else
      mesh->remove_vertex(other_second);
  }
  // Refreshes the corners around both kept vertices. The glued edge joins first and second, so
  // each of them is also refreshed as the other's neighbour.
  for (KorScVertex* v : {first, second})
    for (std::size_t i = 0; i < v->n_adj_edges(); ++i) refresh_corner(v->adj_edge(i)->other_vertex(v));
  return true;
}

// ---- inserting vertices into an edge --------------------------------------------------------

bool KorDMTopo::insert_vertices(KorDMObject* obj, KorScFace*& face, KorScEdge* edge,
                                const KorArray<KorScVertex*>& vertices) {
  if (!face) return false;
  KorScMesh* mesh = surface_topo();
  // A null edge and an edge outside the face both lead to -1, so the single test k < 0 covers
  // them.
  const long k = edge ? face->index_of(edge) : -1;
  // Inserted vertices must belong to the mesh, must not be in the face yet and must not repeat.
  // The search for repeats covers only the entries before i, so each pair is compared once.
  bool bad = !mesh || !mesh->contains(face) || edit_face_object(face) != obj || k < 0 || vertices.is_empty();
  for (std::size_t i = 0; !bad && i < vertices.size(); ++i)
    bad = !vertices[i] || !mesh->contains(vertices[i]) || face->contains(vertices[i]) ||
          std::find(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(i), vertices[i]) !=
              vertices.begin() + static_cast<std::ptrdiff_t>(i);
  // The edge is dereferenced only when bad is false, which already rules out a null edge.
  if (bad || !edge->is_boundary()) {
    qrt_soft_assertion(kSrfEditSource, kAtInsertBadInput);
    return false;
  }
  // Only boundary edges are saved. Inner ones get a null entry, and the restore loop skips them.
  std::vector<SavedRecord> saved = edit_save_face_records(face, true, kAtInsertEdgeMissing, kAtInsertEdgeNoRecord);
  const std::size_t at = static_cast<std::size_t>(k);
  KorScVertex* from = face->vertex(at);
  // The new vertices are given in the edge's own direction from start to end, while the face may
  // run along the edge the other way.
  const bool forward = from == edge->start_vertex();
  if (!forward && from != edge->end_vertex()) {
    qrt_soft_assertion(kSrfEditSource, kAtInsertEdgeNotInFace);
    return false;
  }
  KorArray<KorScVertex*> list;
  std::vector<SavedRecord> records;
  for (std::size_t i = 0; i < face->n_vertices(); ++i) {
    list.append(face->vertex(i));
    records.push_back(saved[i]);
    if (i != at) continue;
    for (std::size_t m = 0; m < vertices.size(); ++m) {
      // For vertices p, q and a face that runs from the edge's end to its start, the list becomes
      // end, q, p, start.
      list.append(forward ? vertices[m] : vertices[vertices.size() - 1 - m]);
      // The same pointer is repeated for each inserted vertex, so two new vertices give three
      // equal entries, one for each piece of the divided edge.
      records.push_back(saved[i]);
    }
  }
  KorDMSrfTopoAdjust* adjuster = edit_adjuster(obj);
  if (!adjuster) {
    qrt_soft_assertion(kSrfEditSource, kAtInsertNoAdjuster);
    return false;
  }
  if (!adjuster->replace_face(mesh, face, list)) {
    qrt_soft_assertion(kSrfEditSource, kAtInsertReplaceFailed);
    return false;
  }
  const std::size_t n = list.size();
  for (std::size_t j = 0; j < n; ++j) {
    if (!records[j]) continue;
    KorScEdge* e = list[j]->find_adj_edge(list[(j + 1) % n]);
    if (!e || !e->is_boundary()) {
      qrt_soft_assertion(kSrfEditSource, kAtInsertPieceInner);
      continue;
    }
    const SavedRecord& s = records[j];
    // Each saved record is a separate copy, so equal pointers at neighbouring positions occur only
    // among the pieces of the divided edge. Both neighbours are tested, with wrap-around, so the
    // first and last piece are found too.
    const bool piece = s == records[(j + 1) % n] || s == records[(j + n - 1) % n];
    if (piece) {
      // A piece should be a new edge; one that already carries an attribute is reported and not
      // overwritten.
      if (e->attribute()) {
        qrt_soft_assertion(kSrfEditSource, kAtInsertPieceHasRecord);
        continue;
      }
      // A piece starts with a reset one-sided record that keeps the old side number and edge
      // object. It does not take the saved copy, whose data belonged to the whole edge.
      if (edit_attach_fresh(e, obj, s->srf_edge_info1, s->edge_object1)) update_edge(e, nullptr, nullptr);
    } else if (!e->attribute()) {
      edit_attach_copy(e, *s);
    }
  }
  KorDMTopoOrientFaceEdges(obj, face);
  KorDMTopoRenewSrfAdjuster(adjuster, view_, view_level_);
  return true;
}

// ---- splitting a vertex ----------------------------------------------------------------------

void KorDMTopo::split_vertex(KorScVertex* vertex, KorScEdge* from_edge, KorScEdge* to_edge,
                             const KorArray<KorScFace*>& faces, KorScVertex*& new_vertex) {
  // Moves the given faces from vertex to a new vertex at the same place. from_edge and to_edge
  // bound that fan, and an inner edge among them can come apart into two boundary edges. The
  // output is null if the split does not take place.
  new_vertex = nullptr;
  KorScMesh* mesh = surface_topo();
  if (!vertex || !from_edge || !to_edge || !mesh) return;
  // The far ends and the boundary states are read now, because replacing the faces changes which
  // vertices these edges join and how many faces they carry.
  KorScVertex* w1 = from_edge->other_vertex(vertex);
  KorScVertex* w2 = to_edge->other_vertex(vertex);
  const bool b1 = from_edge->is_boundary();
  const bool b2 = to_edge->is_boundary();
  KorDMSrfCorner* corner = kor_topo_detail::srf_vertex_corner(vertex);
  if (!corner) {
    qrt_soft_assertion(kSrfEditSource, kAtSplitNoCorner);
    return;
  }
  new_vertex = mesh->create_vertex(vertex->geometry());
  if (!new_vertex) return;
  auto* attribute = new KorDMSrfCornerAttrib();
  // A refused corner attribute is reported but does not stop the split; the new vertex then has no
  // corner, and the trimming further down is skipped.
  if (!new_vertex->set_attribute(attribute)) {
    delete attribute;
    qrt_soft_assertion(kSrfEditSource, kAtSplitCornerRefused);
  } else {
    attribute->srf_corner().copy(*corner);
  }
  std::vector<KorDMObject*> moved;
  for (KorScFace* f : faces) {
    // The object has to be read before replace_vertex, which takes this face out of the mesh and
    // puts another in its place.
    KorDMObject* o = edit_face_object(f);
    if (o && std::find(moved.begin(), moved.end(), o) == moved.end()) moved.push_back(o);
    replace_vertex(f, vertex, new_vertex);
  }
  // Looks at up to four edges: from the old and from the new vertex to each far end.
  for (KorScVertex* v : {vertex, new_vertex}) {
    for (int k = 0; k < 2; ++k) {
      // An edge that was on the boundary before the split had only one side, so it has nothing to
      // separate.
      if (k == 0 ? b1 : b2) continue;
      KorScEdge* e = v->find_adj_edge(k == 0 ? w1 : w2);
      if (!e) continue;
      KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
      if (e->is_boundary()) {
        if (!r) {
          qrt_soft_assertion(kSrfEditSource, kAtSplitEdgeNoRecord);
          continue;
        }
        KorDMObject* o = edit_face_object(e->adj_face(0));
        if (!o) qrt_soft_assertion(kSrfEditSource, kAtSplitFaceNoObject);
        // The record keeps the side whose face is still there. If it named A and B and the
        // remaining face belongs to B, B moves to side 1 with its number, edge object and flags,
        // and side 2 is then cleared.
        if (o && o == r->object2) {
          r->object1 = r->object2;
          r->srf_edge_info1 = r->srf_edge_info2;
          r->edge_object1 = r->edge_object2;
          r->cont_info.fixed1 = r->cont_info.fixed2;
        } else if (o && o != r->object1) {
          qrt_soft_assertion(kSrfEditSource, kAtSplitEdgeOtherObject);
        }
        edit_clear_second_side(*r);
      }
      if (!r) continue;
      // The update comes before the frozen data is refilled, and both also run for an edge that is
      // still inner.
      update_edge(e, nullptr, nullptr);
      edit_refill_fix_data(*r);
    }
  }
  // The corner entries are divided by object: moved objects leave the old corner, and all others
  // leave the copy at the new vertex.
  for (KorDMObject* o : moved) corner->remove(o);
  if (KorDMSrfCorner* fresh = kor_topo_detail::srf_vertex_corner(new_vertex)) {
    // The objects are gathered first because removing entries while walking fresh->objects would
    // change the list being read.
    std::vector<KorDMObject*> others;
    for (const KorDMCornerObjData* d : fresh->objects)
      if (d && std::find(moved.begin(), moved.end(), d->object) == moved.end()) others.push_back(d->object);
    for (KorDMObject* o : others) fresh->remove(o);
  }
  refresh_corner(vertex);
  refresh_corner(new_vertex);
}

// ---- removing a vertex from one face ---------------------------------------------------------

bool KorDMTopo::remove_vertex(KorScFace* face, KorScVertex* vertex, KorDM::SrfEdgeInfo number,
                              KorDMObject* edge_object) {
  // Takes the vertex out of this one face only; deleting it from the mesh is left to the caller.
  // number and edge_object describe the edge that closes the gap.
  if (!face) return false;
  KorDMObject* object = edit_face_object(face);
  if (!object) {
    qrt_soft_assertion(kSrfEditSource, kAtRemoveNoFaceAttribute);
    return false;
  }
  KorArray<KorScVertex*> list;
  for (KorScVertex* v : face->vertices())
    if (v != vertex) list.append(v);
  // The shortened list must have exactly one vertex less, which rules out a vertex that is absent
  // or occurs twice, and at least three must remain. A quad can lose a vertex, a triangle cannot.
  if (list.size() + 1 != face->n_vertices() || list.size() < 3) {
    qrt_soft_assertion(kSrfEditSource, kAtRemoveNotOnce);
    return false;
  }
  const std::size_t n = list.size();
  // The records are saved by the pairs of the new list. After taking v1 out of (v0, v1, v2, v3),
  // the pair v0, v2 normally has no edge yet, so its entry is null and is not reported.
  std::vector<SavedRecord> saved;
  for (std::size_t j = 0; j < n; ++j) {
    const KorScEdge* e = list[j]->find_adj_edge(list[(j + 1) % n]);
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
    if (e && !r) qrt_soft_assertion(kSrfEditSource, kAtRemoveEdgeNoRecord);
    saved.push_back(r ? edit_copy_record(*r) : nullptr);
  }
  KorDMSrfTopoAdjust* adjuster = edit_adjuster(object);
  if (!adjuster) {
    qrt_soft_assertion(kSrfEditSource, kAtRemoveNoAdjuster);
    return false;
  }
  if (!adjuster->replace_face(surface_topo(), face, list)) {
    qrt_soft_assertion(kSrfEditSource, kAtRemoveReplaceFailed);
    return false;
  }
  for (std::size_t j = 0; j < n; ++j) {
    KorScEdge* e = list[j]->find_adj_edge(list[(j + 1) % n]);
    // An edge that still carries its attribute is left alone, which protects the records of edges
    // shared with other faces.
    if (!e || e->attribute()) continue;
    // A null entry marks the edge that closes the gap. It gets a fresh record with the given
    // number and edge object and is then updated.
    if (saved[j])
      edit_attach_copy(e, *saved[j]);
    else if (edit_attach_fresh(e, object, number, edge_object))
      update_edge(e, nullptr, nullptr);
  }
  KorDMTopoOrientFaceEdges(object, face);
  KorDMTopoRenewSrfAdjuster(adjuster, view_, view_level_);
  return true;
}

// ---- taking a freed connection apart ---------------------------------------------------------

void KorDMTopo::disconnect_edge(KorScEdge* edge) {
  // Works through a queue of vertices, starting with both ends of the edge. At each vertex it
  // first separates fans at free inner edges, then separates fans that only touch at the vertex,
  // and finally drops the vertex if it has become superfluous in the middle of a side.
  KorScMesh* mesh = surface_topo();
  if (!edge || !mesh || !mesh->contains(edge)) return;
  std::deque<KorScVertex*> queue{edge->start_vertex(), edge->end_vertex()};
  std::vector<KorScVertex*> removed;
  const auto is_free = [](const KorScEdge* e) {
    // An edge without a record imposes nothing and therefore counts as free.
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
    return !r || edit_is_free_record(*r);
  };
  // Walks around v from `start` across `face`, collecting faces up to an edge
  // for which `stop` holds; answers that edge (null when the walk runs out).
  const auto walk = [](KorScVertex* v, KorScEdge* start, KorScFace* face, KorArray<KorScFace*>& collected,
                       const auto& stop) -> KorScEdge* {
    KorScEdge* current = start;
    // A fan has no more faces than the vertex has edges, so this limit ends the walk even if the
    // stop condition is never met.
    for (std::size_t guard = 0; face && guard <= v->n_adj_edges(); ++guard) {
      collected.append(face);
      KorScEdge* next = edit_other_edge_at(face, v, current);
      if (!next || stop(next)) return next;
      // The next face lies across the edge just reached; when there is none, the loop ends and the
      // answer is null.
      KorScFace* across = next->other_face(face);
      current = next;
      face = across;
    }
    return nullptr;
  };
  std::size_t guard = 0;
  // Splitting adds vertices and queues more work. The limit is computed again on each pass from
  // the current vertex count, so it grows with the mesh but still bounds the loop.
  while (!queue.empty() && guard++ < 4 * (mesh->n_vertices() + 4)) {
    KorScVertex* v = queue.front();
    queue.pop_front();
    // The pointer is looked up among the removed vertices before the mesh is asked, so a deleted
    // vertex is skipped on its address alone.
    if (std::find(removed.begin(), removed.end(), v) != removed.end() || !mesh->contains(v)) continue;
    std::vector<KorScEdge*> boundary;
    KorScEdge* free_edge = nullptr;
    for (KorScEdge* e : v->adj_edges()) {
      if (e->is_boundary())
        boundary.push_back(e);
      else if (e->is_inner() && is_free(e))
        free_edge = e;
    }
    if (free_edge) {
      KorArray<KorScFace*> collected;
      // Starts in the face beyond free_edge as seen from its first face, and collects faces up to
      // the next edge where the surface may open: a boundary edge or another free one.
      KorScEdge* stop = walk(v, free_edge, free_edge->other_face(free_edge->adj_face(0)), collected,
                             [&](const KorScEdge* e) { return e->is_boundary() || !e->attribute() || is_free(e); });
      // If the walk comes back to free_edge, it is the only opening in a closed ring of faces, and
      // the vertex cannot be divided there.
      if (stop && stop != free_edge && !collected.is_empty()) {
        KorScVertex* fresh = nullptr;
        split_vertex(v, free_edge, stop, collected, fresh);
        // Both vertices go back into the queue because either may still have free edges or several
        // fans.
        queue.push_back(v);
        if (fresh) queue.push_back(fresh);
      }
      continue;
    }
    while (!boundary.empty()) {
      KorScEdge* s = boundary.front();
      boundary.erase(boundary.begin());
      KorArray<KorScFace*> collected;
      // Crosses the whole fan from one boundary edge to the one at its other end, so boundary
      // edges are used up in pairs.
      KorScEdge* t = walk(v, s, s->adj_face(0), collected, [](const KorScEdge* e) { return e->is_boundary(); });
      auto in_b = std::find(boundary.begin(), boundary.end(), t);
      // The end edge must be one of the boundary edges not yet paired; otherwise the fan does not
      // close properly, and the vertex is reported and left.
      if (!t || in_b == boundary.end()) {
        qrt_soft_assertion(kSrfEditSource, kAtDisconnectFanOpen);
        break;
      }
      boundary.erase(in_b);
      // While boundary edges remain, another fan still hangs on this vertex, so this one moves to
      // a new vertex. With four boundary edges the first pair is split off and the second stays.
      if (!collected.is_empty() && !boundary.empty()) {
        KorScVertex* fresh = nullptr;
        split_vertex(v, s, t, collected, fresh);
        continue;
      }
      const KorDMSrfCont* rs = kor_topo_detail::srf_edge_record(s);
      const KorDMSrfCont* rt = kor_topo_detail::srf_edge_record(t);
      // The last fan is reduced only if it is a single face and both edges carry the same side
      // number and edge object, meaning the vertex merely interrupts one side. A triangle is left
      // alone because it cannot lose a vertex.
      if (collected.size() != 1 || !rs || !rt || rs->srf_edge_info1 != rt->srf_edge_info1 ||
          rs->edge_object1 != rt->edge_object1 || collected[0]->n_vertices() <= 3)
        continue;
      // The neighbours are read before the removal, since s and t belong to the face that is
      // replaced; a and b are needed to find the joined edge.
      KorScVertex* a = s->other_vertex(v);
      KorScVertex* b = t->other_vertex(v);
      if (!remove_vertex(collected[0], v, rs->srf_edge_info1, rs->edge_object1)) continue;
      // The address is remembered only if the mesh really removed the vertex, because it may still
      // be waiting in the queue.
      if (mesh->remove_vertex(v)) removed.push_back(v);
      KorScEdge* joined = a->find_adj_edge(b);
      KorDMSrfCont* r = kor_topo_detail::srf_edge_record(joined);
      if (!r) {
        qrt_soft_assertion(kSrfEditSource, kAtDisconnectNoNewEdge);
        break;
      }
      // The joined edge is updated first, and the frozen data is refilled afterwards, as in
      // split_vertex.
      update_edge(joined, nullptr, nullptr);
      edit_refill_fix_data(*r);
      break;
    }
  }
}
