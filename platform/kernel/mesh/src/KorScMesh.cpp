// KorScMesh and KorScMesh1: building and removing elements under the
// structure rules, selection, copying, the entity operations and the
// structure check and dump.
#include "KorScMesh.h"

#include <atomic>
#include <cmath>
#include <string>
#include <utility>

#include "KorJournal.h"
#include "KorScFailure.h"
#include "KorScIterators.h"

// Builds and edits a mesh held as three linked chains of vertices, edges and faces, which own
// their elements. The public building and removing calls check their arguments first and only then
// hand over to unchecked helpers such as new_face and delete_edge, so a refused call changes
// nothing. Elements enter and leave the chains through link and unlink, which drop the cached
// vertex index, bounding box and move log as needed and draw a new structure stamp. Copying walks
// the source chains in order and uses the same helpers on the target, while check tests the links
// that these helpers maintain.
KOR_DEFINE_TYPE(KorScMesh);
KOR_DEFINE_TYPE(KorScMesh1);

namespace {

bool finite_point(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Writes a failure into the optional result and answers `value`.
template <class T>
T refuse(KorResult* result, const std::string& message, T value) {
  if (result) *result = KorResult::failure(KorString(message));
  return value;
}

void succeed(KorResult* result) {
  if (result) *result = KorResult::success();
}

}  // namespace

std::uint64_t KorScMesh::new_structure_stamp() {
  // The counter is shared by all meshes, so a stamp drawn for one mesh is not drawn again for
  // another, even one created later at the same address.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

KorScMesh::~KorScMesh() {
  destroy_all();
}

// Serves both the destructor and clear. vertex_removing is not called for the vertices deleted
// here, so a derived class that keeps vertex pointers must empty its own lists when it overrides
// clear.
void KorScMesh::destroy_all() {
  // Faces first, then edges, then vertices: no element outlives one it
  // points to. Tags keep counting.
  for (Chain* chain : {&faces_, &edges_, &vertices_}) {
    KorScElement* e = chain->head;
    while (e) {
      KorScElement* next = e->next_;
      delete e;
      e = next;
    }
    chain->head = chain->tail = nullptr;
    chain->count = 0;
  }
  for (auto& list : selected_) list.clear();
  ++selection_serial_;
  vertex_index_valid_ = false;
  vertex_index_.clear();
  structure_stamp_ = new_structure_stamp();
  points_changed();
}

// Builds the table from number to vertex on the first call after a vertex was linked or unlinked;
// later calls only look it up. A number at or beyond the vertex count gives null.
KorScVertex* KorScMesh::vertex_by_number(std::size_t number) const {
  if (!vertex_index_valid_) {
    vertex_index_.clear();
    for (KorScElement* e = vertices_.head; e; e = e->next_) vertex_index_.append(static_cast<KorScVertex*>(e));
    vertex_index_valid_ = true;
  }
  return number < vertex_index_.size() ? vertex_index_[number] : nullptr;
}

long KorScMesh::vertex_number(const KorScVertex* vertex) const {
  if (!contains(vertex)) return -1;
  // Tags rise along the chain; without removals they are the numbers.
  if (vertices_.next_tag == static_cast<long>(vertices_.count)) return vertex->tag();
  // Called only to have the index filled. The search then finds the first tag that is not below
  // the wanted one: with tags 0, 2 and 5 left after removals, the vertex with tag 5 gets number 2.
  vertex_by_number(0);
  std::size_t lo = 0, hi = vertex_index_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (vertex_index_[mid]->tag() < vertex->tag())
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < vertex_index_.size() && vertex_index_[lo] == vertex ? static_cast<long>(lo) : -1;
}

void KorScMesh::link(Chain& chain, KorScElement* element) {
  if (&chain == &vertices_) vertex_index_valid_ = false;
  structure_stamp_ = new_structure_stamp();
  points_changed();
  element->mesh_ = this;
  // The counter is not turned back by unlink, so tags are not reused and rise along the chain,
  // which the binary search in vertex_number needs.
  element->tag_ = chain.next_tag++;
  element->prev_ = chain.tail;
  element->next_ = nullptr;
  if (chain.tail) {
    chain.tail->next_ = element;
  } else {
    chain.head = element;
  }
  chain.tail = element;
  ++chain.count;
}

void KorScMesh::unlink(Chain& chain, KorScElement* element) {
  if (&chain == &vertices_) vertex_index_valid_ = false;
  structure_stamp_ = new_structure_stamp();
  // Taking out an element of any kind empties the move log, so the log cannot keep the address of
  // a vertex that is about to be deleted. Deleting the element is left to the caller.
  points_changed();
  if (element->prev_) {
    element->prev_->next_ = element->next_;
  } else {
    chain.head = element->next_;
  }
  if (element->next_) {
    element->next_->prev_ = element->prev_;
  } else {
    chain.tail = element->prev_;
  }
  element->prev_ = element->next_ = nullptr;
  --chain.count;
}

// ---- building -----------------------------------------------------------------

KorScVertex* KorScMesh::create_vertex(const Kor3dPoint& point, KorResult* result) {
  if (kor_sc_injected_failure(KorScFailPoint::CreateVertex))
    return refuse<KorScVertex*>(result, "create_vertex: failure injected", nullptr);
  if (!finite_point(point))
    return refuse<KorScVertex*>(result, "create_vertex: the point has a coordinate that is not finite", nullptr);
  succeed(result);
  return new_vertex(point);
}

KorScVertex* KorScMesh::new_vertex(const Kor3dPoint& point) {
  auto* v = new KorScVertex1(point);
  link(vertices_, v);
  return v;
}

KorScEdge* KorScMesh::create_edge(KorScVertex* start, KorScVertex* end, KorResult* result) {
  if (kor_sc_injected_failure(KorScFailPoint::CreateEdge))
    return refuse<KorScEdge*>(result, "create_edge: failure injected", nullptr);
  if (!start || !end) return refuse<KorScEdge*>(result, "create_edge: a vertex is null", nullptr);
  if (!contains(start) || !contains(end))
    return refuse<KorScEdge*>(result, "create_edge: a vertex does not belong to this mesh", nullptr);
  if (start == end) return refuse<KorScEdge*>(result, "create_edge: start and end are the same vertex", nullptr);
  // One edge per pair of vertices is a rule that new_face builds on: it looks an edge up by its
  // two ends and takes the first one found.
  if (start->find_adj_edge(end))
    return refuse<KorScEdge*>(result, "create_edge: an edge already joins the two vertices", nullptr);
  succeed(result);
  return new_edge(start, end);
}

KorScEdge* KorScMesh::new_edge(KorScVertex* start, KorScVertex* end) {
  auto* e = new KorScEdge(start, end);
  link(edges_, e);
  start->edges_.append(e);
  end->edges_.append(e);
  return e;
}

// Tests a vertex cycle without changing anything. The face given as `leaving` is not counted on
// its edges, because replace_face takes it off them before the new face is attached.
bool KorScMesh::check_cycle(const KorArray<KorScVertex*>& vertices, const KorScFace* leaving, const char* call,
                            KorResult* result) const {
  const std::string name(call);
  const std::size_t n = vertices.size();
  if (n < 3) return refuse(result, name + ": a face needs at least three vertices, got " + std::to_string(n), false);
  KorScVertexSet seen;
  for (std::size_t i = 0; i < n; ++i) {
    KorScVertex* v = vertices[i];
    if (!v) return refuse(result, name + ": vertex " + std::to_string(i) + " is null", false);
    if (!contains(v))
      return refuse(result, name + ": vertex " + std::to_string(i) + " does not belong to this mesh", false);
    if (seen.contains(v))
      return refuse(result,
                    name + ": vertex " + std::to_string(i) + " repeats vertex " + std::to_string(seen.retrieve(v)) +
                        " (a face's vertices must be distinct)",
                    false);
    seen.enter(v, static_cast<int>(i));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const KorScEdge* e = vertices[i]->find_adj_edge(vertices[(i + 1) % n]);
    if (!e) continue;
    // An edge shared by the leaving face and one other face counts as used once and passes. With
    // two faces that stay, the new face would be a third, so the cycle is refused.
    std::size_t used = e->faces_.size();
    if (leaving && e->faces_.contains(const_cast<KorScFace*>(leaving))) --used;
    if (used >= 2)
      return refuse(result,
                    name + ": the edge between vertex " + std::to_string(i) + " and vertex " +
                        std::to_string((i + 1) % n) + " already has two faces",
                    false);
  }
  return true;
}

KorScFace* KorScMesh::create_face(const KorArray<KorScVertex*>& vertices, KorResult* result) {
  if (kor_sc_injected_failure(KorScFailPoint::CreateFace))
    return refuse<KorScFace*>(result, "create_face: failure injected", nullptr);
  if (!check_cycle(vertices, nullptr, "create_face", result)) return nullptr;
  succeed(result);
  return new_face(vertices);
}

KorScFace* KorScMesh::replace_face(KorScFace* face, const KorArray<KorScVertex*>& vertices, KorResult* result) {
  if (kor_sc_injected_failure(KorScFailPoint::CreateFace))
    return refuse<KorScFace*>(result, "replace_face: failure injected", nullptr);
  if (!face) return refuse<KorScFace*>(result, "replace_face: the face is null", nullptr);
  if (!contains(face))
    return refuse<KorScFace*>(result, "replace_face: the face does not belong to this mesh", nullptr);
  if (!check_cycle(vertices, face, "replace_face", result)) return nullptr;
  // The attribute is taken off first because detach_face deletes the face, whose destructor would
  // delete the attribute too. The edge list is copied because it goes with the face as well.
  KorScAttrib* attribute = face->release_attribute();
  const KorArray<KorScEdge*> old_edges = face->edges_;
  detach_face(face);
  KorScFace* fresh = new_face(vertices);
  // Unused edges go only after the new face is in place, so edges that both cycles use survive
  // with their tags and attributes. Replacing a, b, c by a, b, d keeps the edge ab and deletes bc
  // and ca unless another face uses them.
  for (KorScEdge* e : old_edges)
    if (e->is_wire()) delete_edge(e);
  if (attribute) fresh->set_attribute(attribute);
  succeed(result);
  return fresh;
}

// Expects a cycle that check_cycle accepts. Edge i joins vertex i to the next one, the modulo
// closing the ring; an existing edge is reused whatever its direction, and a missing one is
// created in the direction of the cycle.
KorScFace* KorScMesh::new_face(const KorArray<KorScVertex*>& vertices) {
  const std::size_t n = vertices.size();
  auto* face = new KorScFace();
  face->vertices_ = vertices;
  face->edges_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    KorScVertex* a = vertices[i];
    KorScVertex* b = vertices[(i + 1) % n];
    KorScEdge* e = a->find_adj_edge(b);
    if (!e) e = new_edge(a, b);
    face->edges_.append(e);
    e->faces_.append(face);
  }
  link(faces_, face);
  return face;
}

// ---- removing -----------------------------------------------------------------

void KorScMesh::drop_selection(KorScElement* element) {
  if (!element->selected_) return;
  // The concrete type decides which of the three selection lists holds the element. It has to
  // leave that list before it is deleted, since the list keeps bare pointers.
  const SelectionKind kind = dynamic_cast<KorScVertex*>(element) ? kSelVertices
                             : dynamic_cast<KorScEdge*>(element) ? kSelEdges
                                                                 : kSelFaces;
  set_selected(element, false, kind);
}

bool KorScMesh::remove_vertex(KorScVertex* vertex, KorResult* result) {
  if (kor_sc_injected_failure(KorScFailPoint::RemoveVertex))
    return refuse(result, "remove_vertex: failure injected", false);
  if (!vertex) return refuse(result, "remove_vertex: the vertex is null", false);
  if (!contains(vertex)) return refuse(result, "remove_vertex: the vertex does not belong to this mesh", false);
  if (vertex->n_adj_edges() > 0)
    return refuse(
        result,
        "remove_vertex: the vertex still has " + std::to_string(vertex->n_adj_edges()) + " edge(s); remove them first",
        false);
  // The hook runs while the vertex is still linked and intact, so that a derived class can look it
  // up and take it off its own lists.
  vertex_removing(vertex);
  drop_selection(vertex);
  unlink(vertices_, vertex);
  delete vertex;
  succeed(result);
  return true;
}

// Requires an edge without faces, because no face's edge list is corrected here. The end vertices
// stay, even when this was their last edge.
void KorScMesh::delete_edge(KorScEdge* edge) {
  for (KorScVertex* v : {edge->start_, edge->end_}) {
    const long at = v->edges_.find(edge);
    if (at >= 0) v->edges_.remove(static_cast<std::size_t>(at));
  }
  drop_selection(edge);
  unlink(edges_, edge);
  delete edge;
}

bool KorScMesh::remove_edge(KorScEdge* edge, KorResult* result) {
  if (kor_sc_injected_failure(KorScFailPoint::RemoveEdge))
    return refuse(result, "remove_edge: failure injected", false);
  if (!edge) return refuse(result, "remove_edge: the edge is null", false);
  if (!contains(edge)) return refuse(result, "remove_edge: the edge does not belong to this mesh", false);
  if (!edge->is_wire())
    return refuse(
        result,
        "remove_edge: the edge is used by " + std::to_string(edge->n_adj_faces()) + " face(s); remove them first",
        false);
  delete_edge(edge);
  succeed(result);
  return true;
}

// Deletes the face but leaves its edges, including those that now have no face. remove_face and
// replace_face clear these away, using a copy of the edge list made beforehand.
void KorScMesh::detach_face(KorScFace* face) {
  for (KorScEdge* e : face->edges_) {
    const long at = e->faces_.find(face);
    if (at >= 0) e->faces_.remove(static_cast<std::size_t>(at));
  }
  drop_selection(face);
  unlink(faces_, face);
  delete face;
}

bool KorScMesh::remove_face(KorScFace* face, KorResult* result) {
  if (kor_sc_injected_failure(KorScFailPoint::RemoveFace))
    return refuse(result, "remove_face: failure injected", false);
  if (!face) return refuse(result, "remove_face: the face is null", false);
  if (!contains(face)) return refuse(result, "remove_face: the face does not belong to this mesh", false);
  const KorArray<KorScEdge*> edges = face->edges_;
  detach_face(face);
  // When two triangles share one edge, removing one of them deletes its two outer edges and keeps
  // the shared one. The vertices all remain.
  for (KorScEdge* e : edges)
    if (e->is_wire()) delete_edge(e);
  succeed(result);
  return true;
}

void KorScMesh::clear() {
  destroy_all();
}

// ---- selection ----------------------------------------------------------------

bool KorScMesh::set_selected(KorScElement* element, bool on, SelectionKind kind) {
  // True is answered only when the state changes, and only then does the serial move. `kind` must
  // name the list that fits the element's type, because the element's slot is an index into that
  // list.
  if (!contains(element) || element->selected_ == on) return false;
  element->selected_ = on;
  ++selection_serial_;
  std::vector<KorScElement*>& list = selected_[kind];
  if (on) {
    element->selection_slot_ = list.size();
    list.push_back(element);
  } else {
    // The last element takes the place of the one leaving.
    KorScElement* last = list.back();
    // With a, b, c selected, deselecting a moves c into slot 0 and leaves c, b: no search is
    // needed, but the selection order is not kept. An element that is itself the last is written
    // onto its own place and then popped.
    list[element->selection_slot_] = last;
    last->selection_slot_ = element->selection_slot_;
    list.pop_back();
  }
  return true;
}

bool KorScMesh::reset_selection() {
  ++selection_serial_;
  for (auto& list : selected_) {
    for (KorScElement* e : list) e->selected_ = false;
    list.clear();
  }
  return true;
}

// ---- vertex moves ---------------------------------------------------------------

bool KorScMesh::moved_vertices_since(std::uint64_t since, std::vector<const KorScVertex*>& moved) const {
  moved.clear();
  // The log holds one entry per serial step after log_start_: with log_start_ at 10 and the serial
  // at 15, asking since 12 gives the last three entries, and asking since 15 gives none but still
  // succeeds. A vertex moved twice is listed twice. On false the caller has to read every point
  // again.
  if (since < log_start_ || since > geometry_serial_) return false;
  moved.assign(moved_log_.begin() + static_cast<std::ptrdiff_t>(since - log_start_), moved_log_.end());
  return true;
}

void KorScMesh::vertex_moved(const KorScVertex* vertex, const Kor3dPoint& old_point) {
  ++geometry_serial_;
  // The log keeps the latest moves up to a share of the vertex count (past
  // it a reader is as quick reading every point again): when full, its older
  // half goes, so that readers that looked recently can still catch up.
  const std::size_t limit = vertices_.count / 8 + 64;
  if (moved_log_.size() >= limit) {
    const std::size_t dropped = moved_log_.size() / 2;
    moved_log_.erase(moved_log_.begin(), moved_log_.begin() + static_cast<std::ptrdiff_t>(dropped));
    // With 800 vertices the limit is 164, so a full log loses its 82 oldest entries and log_start_
    // rises by 82. This keeps the log's size equal to geometry_serial_ minus log_start_ once the
    // new move is entered.
    log_start_ += dropped;
  }
  moved_log_.push_back(vertex);
  if (!box_known_) return;
  // A point leaving a face of the box may have been the only one there: the
  // box is measured again when next asked for.
  const Kor3dPoint& lo = box_.min();
  const Kor3dPoint& hi = box_.max();
  for (int k = 0; k < 3; ++k) {
    if (old_point[k] == lo[k] || old_point[k] == hi[k]) {
      box_known_ = false;
      return;
    }
  }
  // The old point touched no side of the box, so other vertices still hold every side and adding
  // the new position keeps the box exact.
  box_.add(vertex->point());
}

// Covers changes that the log does not describe, such as linking, unlinking or transforming.
// Raising log_start_ to the new serial makes moved_vertices_since answer false for every serial
// handed out earlier.
void KorScMesh::points_changed() {
  ++geometry_serial_;
  moved_log_.clear();
  log_start_ = geometry_serial_;
  box_known_ = false;
}

// ---- copying ------------------------------------------------------------------

namespace {

void copy_attribute(const KorScElement& source, KorScElement& target) {
  if (!source.attribute()) return;
  KorScAttrib* copy = source.attribute()->clone();
  if (copy && !target.set_attribute(copy)) delete copy;
}

}  // namespace

// A null face set stands for all faces and a null vertex set for all vertices. Giving only a face
// set therefore still copies every vertex; an empty vertex set limits the copy to the vertices
// that the chosen faces need.
KorScMesh* KorScMesh::copy_elements(const KorScFaceSet* faces, const KorScVertexSet* vertices,
                                    KorScVertexMap* vertex_map, KorScFaceMap* face_map, bool with_selection,
                                    KorScMesh* target) const {
  // The vertices that copied faces need.
  KorScVertexSet needed;
  for (KorScFace* f = first_face(); f; f = static_cast<KorScFace*>(f->next_))
    if (!faces || faces->contains(f))
      for (KorScVertex* v : f->vertices_) needed.enter(v, 0);

  KorScVertexMap vmap;
  for (KorScVertex* v = first_vertex(); v; v = static_cast<KorScVertex*>(v->next_)) {
    if (!needed.contains(v) && vertices && !vertices->contains(v)) continue;
    KorScVertex* c = target->new_vertex(v->point_);
    c->uv_ = v->uv_;
    c->has_uv_ = v->has_uv_;
    c->normal_ = v->normal_;
    c->has_normal_ = v->has_normal_;
    copy_attribute(*v, *c);
    if (with_selection && v->selected_) target->select(c);
    vmap.enter(v, c);
  }
  for (KorScEdge* e = first_edge(); e; e = static_cast<KorScEdge*>(e->next_)) {
    // An edge without faces comes along when both its ends were copied, an edge with faces when at
    // least one of them is copied. In the second case the ends are in vmap already, since the
    // vertices of copied faces were gathered as needed.
    bool wanted = false;
    if (e->is_wire()) {
      wanted = vmap.contains(e->start_) && vmap.contains(e->end_);
    } else {
      for (KorScFace* f : e->faces_) wanted = wanted || !faces || faces->contains(f);
    }
    if (!wanted) continue;
    // Edges are made before faces so that they keep the source's order, direction and attributes;
    // new_face then finds them instead of creating bare ones.
    KorScEdge* c = target->new_edge(vmap.retrieve(e->start_), vmap.retrieve(e->end_));
    copy_attribute(*e, *c);
    if (with_selection && e->selected_) target->select(c);
  }
  for (KorScFace* f = first_face(); f; f = static_cast<KorScFace*>(f->next_)) {
    if (faces && !faces->contains(f)) continue;
    KorArray<KorScVertex*> cycle;
    cycle.reserve(f->vertices_.size());
    for (KorScVertex* v : f->vertices_) cycle.append(vmap.retrieve(v));
    KorScFace* c = target->new_face(cycle);
    copy_attribute(*f, *c);
    if (with_selection && f->selected_) target->select(c);
    if (face_map) face_map->enter(f, c);
  }
  if (vertex_map)
    for (const auto& [v, c] : vmap) vertex_map->enter(v, c);
  // Runs last, when all elements exist, so that a derived class can translate its own vertex
  // pointers. It gets the local map because the caller's may be null.
  target->copy_extra(*this, vmap);
  return target;
}

KorScMesh* KorScMesh::duplicate(const KorScFaceSet* faces, const KorScVertexSet* vertices, KorScVertexMap* vertex_map,
                                KorScFaceMap* face_map) const {
  // new_empty is virtual, so the duplicate has the class that the source's override creates.
  // Selection is left behind here, whereas copy_all_from carries it over.
  return copy_elements(faces, vertices, vertex_map, face_map, false, new_empty());
}

void KorScMesh::copy_all_from(const KorScMesh& source) {
  source.copy_elements(nullptr, nullptr, nullptr, nullptr, true, this);
}

void KorScMesh::copy_extra(const KorScMesh&, const KorScVertexMap&) {}

void KorScMesh::vertex_removing(KorScVertex*) {}

KorScMesh1* KorScMesh1::clone() const {
  auto* copy = new KorScMesh1(0);
  copy->copy_all_from(*this);
  return copy;
}

// ---- entity -------------------------------------------------------------------

bool KorScMesh::is_valid() const {
  for (KorScVertex* v = first_vertex(); v; v = static_cast<KorScVertex*>(v->next_))
    if (!finite_point(v->point_)) return false;
  return true;
}

Kor3dBBox KorScMesh::bbox() const {
  // The box is measured on the first request after points_changed or after a vertex left one of
  // its sides; in between, vertex_moved keeps it up to date.
  if (!box_known_) {
    box_ = Kor3dBBox();
    for (KorScVertex* v = first_vertex(); v; v = static_cast<KorScVertex*>(v->next_)) box_.add(v->point_);
    box_known_ = true;
  }
  return box_;
}

KorResult KorScMesh::transform(const Kor3dTransform& transformation) {
  Kor3dTransform inverse;
  if (!transformation.invert(inverse)) return KorResult::failure("transform: the transformation is singular");
  // All points are mapped and tested before the first one is written back, so a failure leaves the
  // mesh as it was.
  KorArray<Kor3dPoint> points;
  points.reserve(n_vertices());
  for (KorScVertex* v = first_vertex(); v; v = static_cast<KorScVertex*>(v->next_)) {
    const Kor3dPoint p = transformation.apply(v->point_);
    if (!finite_point(p)) return KorResult::failure("transform: a mapped point is not finite");
    points.append(p);
  }
  std::size_t i = 0;
  for (KorScVertex* v = first_vertex(); v; v = static_cast<KorScVertex*>(v->next_), ++i) {
    v->point_ = points[i];
    if (!v->has_normal_) continue;
    // Normals follow the inverse transpose of the linear part.
    const Kor3dVector n = v->normal_.vector();
    // The matrix indices are swapped to read the transpose. Doubling x turns a normal along (1, 1,
    // 0) into (0.5, 1, 0), which is still at right angles to the surface direction (1, -1, 0), now
    // (2, -1, 0).
    const Kor3dVector m(inverse.matrix(0, 0) * n.x() + inverse.matrix(1, 0) * n.y() + inverse.matrix(2, 0) * n.z(),
                        inverse.matrix(0, 1) * n.x() + inverse.matrix(1, 1) * n.y() + inverse.matrix(2, 1) * n.z(),
                        inverse.matrix(0, 2) * n.x() + inverse.matrix(1, 2) * n.y() + inverse.matrix(2, 2) * n.z());
    v->normal_ = Kor3dDirection(m);
  }
  // The points were written directly and not through set_geometry, so the box and the move log are
  // reset once here for the whole mesh.
  points_changed();
  return KorResult::success();
}

// ---- check and dump -----------------------------------------------------------

KorResult KorScMesh::check() const {
  auto fail = [](const std::string& text) { return KorResult::failure(KorString("check: " + text)); };
  std::size_t count = 0, selected = 0;
  for (KorScVertex* v = first_vertex(); v; v = static_cast<KorScVertex*>(v->next_), ++count) {
    const std::string name = "vertex " + std::to_string(v->tag_);
    if (v->mesh_ != this) return fail(name + " names another mesh");
    if (v->selected_) ++selected;
    for (std::size_t i = 0; i < v->edges_.size(); ++i) {
      const KorScEdge* e = v->edges_[i];
      if (!contains(e)) return fail(name + " lists an edge of another mesh");
      if (!e->has_vertex(v)) return fail(name + " lists an edge that does not end at it");
      // find gives the first position, so an edge listed at positions 1 and 3 is caught when i
      // reaches 3.
      if (v->edges_.find(const_cast<KorScEdge*>(e)) != static_cast<long>(i)) return fail(name + " lists an edge twice");
    }
  }
  if (count != vertices_.count || selected != n_selected_vertices()) return fail("vertex counts are off");
  count = selected = 0;
  for (KorScEdge* e = first_edge(); e; e = static_cast<KorScEdge*>(e->next_), ++count) {
    const std::string name = "edge " + std::to_string(e->tag_);
    if (e->mesh_ != this) return fail(name + " names another mesh");
    if (e->selected_) ++selected;
    if (!contains(e->start_) || !contains(e->end_)) return fail(name + " has a vertex of another mesh");
    if (e->start_ == e->end_) return fail(name + " is a loop");
    if (!e->start_->edges_.contains(e) || !e->end_->edges_.contains(e)) return fail(name + " is missing at a vertex");
    // find_adj_edge returns the first match in the start vertex's list, so of two parallel edges
    // the one listed later there fails this test.
    if (e->start_->find_adj_edge(e->end_) != e) return fail(name + " runs parallel to another edge");
    if (e->faces_.size() > 2) return fail(name + " has more than two faces");
    for (const KorScFace* f : e->faces_)
      if (!contains(f) || !f->contains(e)) return fail(name + " lists a face that does not use it");
  }
  if (count != edges_.count || selected != n_selected_edges()) return fail("edge counts are off");
  count = selected = 0;
  for (KorScFace* f = first_face(); f; f = static_cast<KorScFace*>(f->next_), ++count) {
    const std::string name = "face " + std::to_string(f->tag_);
    if (f->mesh_ != this) return fail(name + " names another mesh");
    if (f->selected_) ++selected;
    const std::size_t n = f->vertices_.size();
    if (n < 3 || f->edges_.size() != n) return fail(name + " has a broken cycle");
    for (std::size_t i = 0; i < n; ++i) {
      KorScVertex* a = f->vertices_[i];
      KorScVertex* b = f->vertices_[(i + 1) % n];
      if (!contains(a)) return fail(name + " has a vertex of another mesh");
      if (f->vertices_.find(a) != static_cast<long>(i)) return fail(name + " repeats a vertex");
      const KorScEdge* e = f->edges_[i];
      if (!contains(e) || !e->has_vertex(a) || !e->has_vertex(b)) return fail(name + " has an edge off its cycle");
      if (!e->faces_.contains(f)) return fail(name + " is missing at one of its edges");
    }
  }
  if (count != faces_.count || selected != n_selected_faces()) return fail("face counts are off");
  // set_selected trusts the stored slot when it takes an element out, so a wrong slot would push a
  // different element off the list.
  for (const auto& list : selected_)
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!contains(list[i]) || !list[i]->selected_ || list[i]->selection_slot_ != i)
        return fail("the list of selected elements is off");
  return KorResult::success();
}

namespace {

void write_attribute(KorJournal& journal, const KorScElement& element) {
  journal << " attribute " << (element.attribute() ? element.attribute()->class_name().c_str() : "none");
}

void write_point(KorJournal& journal, const Kor3dPoint& p) {
  journal << p.x() << ' ' << p.y() << ' ' << p.z();
}

}  // namespace

// Level 1 writes the summary line only; from level 2 on, each element gets a line of its own.
// Elements are named by tag and not by number, so a name stays the same when other elements are
// removed.
void KorScMesh::debug(KorJournal& journal, KorDebug level, bool, int indent) const {
  if (level < 1) return;
  Kor_DebugIndentation(journal, indent);
  journal << class_name() << " vertices " << n_vertices() << " edges " << n_edges() << " faces " << n_faces()
          << " selected " << (n_selected_vertices() + n_selected_edges() + n_selected_faces()) << korEndExpr;
  if (level < 2) return;
  const int inner = indent + Kor_DebugIndentStep();
  for (KorScVertex* v = first_vertex(); v; v = static_cast<KorScVertex*>(v->next_)) {
    Kor_DebugIndentation(journal, inner);
    journal << "vertex " << v->tag_ << " point ";
    write_point(journal, v->point_);
    journal << " edges " << v->edges_.size();
    write_attribute(journal, *v);
    journal << korEndExpr;
  }
  for (KorScEdge* e = first_edge(); e; e = static_cast<KorScEdge*>(e->next_)) {
    Kor_DebugIndentation(journal, inner);
    journal << "edge " << e->tag_ << " vertices " << e->start_->tag_ << ' ' << e->end_->tag_ << " faces "
            << e->faces_.size();
    write_attribute(journal, *e);
    journal << korEndExpr;
  }
  for (KorScFace* f = first_face(); f; f = static_cast<KorScFace*>(f->next_)) {
    Kor_DebugIndentation(journal, inner);
    journal << "face " << f->tag_ << " vertices";
    for (const KorScVertex* v : f->vertices_) journal << ' ' << v->tag_;
    write_attribute(journal, *f);
    journal << korEndExpr;
  }
}
