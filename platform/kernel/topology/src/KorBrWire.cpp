// KorBrWire: a chain of edges, the sense of each edge and the wire's shape.
#include "KorBrWire.h"

#include <algorithm>
#include <string>

#include "KorBrCopier.h"
#include "KorBrEdge.h"
#include "KorBrGeom.h"
#include "KorBrVertex.h"

// Holds an ordered list of edges, each with a counted reference, and works out how they join. The
// sense of an edge is not stored: get_senses derives it from shared vertices, or from distances
// where no vertex is shared, and the end vertices and the shape build on that. The shape is
// stored, but inserting or removing an edge sets it back to Unknown until evaluate_shape is
// called.
KOR_DEFINE_TYPE(KorBrWire);

KorBrWire::KorBrWire(double vertex_tolerance) : vertex_tolerance_(vertex_tolerance) {}

KorBrWire::KorBrWire(const KorArray<KorBrEdge*>& edges, double vertex_tolerance, WireShape shape)
    : vertex_tolerance_(vertex_tolerance) {
  for (KorBrEdge* e : edges)
    if (e) add_edge(e);
  // The shape is set after the loop because each added edge resets it to Unknown. It is taken from
  // the caller unchecked. Null entries and repeated edges are left out.
  shape_ = shape;
}

KorBrWire::KorBrWire(KorIterator<KorBrEdge*>& edges, double vertex_tolerance, WireShape shape)
    : vertex_tolerance_(vertex_tolerance) {
  for (edges.reset(); !edges.done(); edges.next())
    if (KorBrEdge* e = edges.current_item()) add_edge(e);
  shape_ = shape;
}

KorBrWire::~KorBrWire() {
  KorArray<KorBrEdge*> held;
  // The list is emptied before the edges are released, so the wire no longer names an edge that
  // goes away.
  held.swap(edges_);
  for (KorBrEdge* e : held) KorBr_release(e);
}

KorBrWire* KorBrWire::clone() const {
  KorBrCopier copier;
  return copier.copy_wire(this);
}

KorResult KorBrWire::add_edge(KorBrEdge* edge) {
  return insert_edge(edges_.size(), edge);
}

// An edge can be in the wire once only. An index equal to the count appends, which is how add_edge
// uses it, and a refused call changes nothing.
KorResult KorBrWire::insert_edge(std::size_t index, KorBrEdge* edge) {
  if (!edge) return kor_br::fail("KorBrWire::insert_edge: no edge");
  if (edges_.contains(edge)) return kor_br::fail("KorBrWire::insert_edge: the edge is in the wire already");
  if (index > edges_.size()) return kor_br::fail("KorBrWire::insert_edge: position beyond the edges");
  edges_.insert(index, edge);
  edge->add_ref();
  shape_ = Unknown;
  return KorResult();
}

KorResult KorBrWire::remove_edge(KorBrEdge* edge) {
  const long at = edge ? edges_.find(edge) : -1;
  if (at < 0) return kor_br::fail("KorBrWire::remove_edge: the edge is not in the wire");
  edges_.remove(static_cast<std::size_t>(at));
  edge->remove_ref();
  shape_ = Unknown;
  return KorResult();
}

KorResult KorBrWire::rotate(std::size_t index) {
  if (index >= edges_.size()) return kor_br::fail("KorBrWire::rotate: index beyond the edges");
  // With edges a, b, c, d and index 1 the order becomes b, c, d, a.
  std::rotate(edges_.begin(), edges_.begin() + index, edges_.end());
  return KorResult();
}

namespace {

bool point_of(const KorBrEdge* e, bool at_end, Kor3dPoint& p) {
  const KorBrVertex* v = e->vertex(at_end);
  // The vertex is preferred to the curve end, the other way round from KorBrEdge::start_point, so
  // that edges meeting in one vertex have gap 0.
  if (v && v->geometry_attached()) {
    p = v->geometry();
    return true;
  }
  return at_end ? e->end_point(p) : e->start_point(p);
}

double gap(const KorBrEdge* a, bool a_end, const KorBrEdge* b, bool b_end) {
  Kor3dPoint p, q;
  // A missing point gives a huge distance, so this pairing loses against one that can be measured.
  if (!point_of(a, a_end, p) || !point_of(b, b_end, q)) return 1e300;
  return p.distance(q);
}

}  // namespace

// The first edge is turned so that it leads to the second, then each edge starts where the one
// before it ended. For e0 from A to B and e1 from C to B the result is forward, reversed, and the
// walk ends at C.
void KorBrWire::get_senses(KorArray<bool>& forward) const {
  forward.clear();
  const std::size_t n = edges_.size();
  if (n == 0) return;
  const KorBrEdge* e0 = edges_[0];
  bool f0 = true;
  if (n > 1) {
    const KorBrEdge* e1 = edges_[1];
    const auto touches = [&](const KorBrVertex* v) { return v && (v == e1->start_vertex() || v == e1->end_vertex()); };
    // The end is tested first, so two edges sharing both vertices leave the first one forward.
    if (touches(e0->end_vertex())) {
      f0 = true;
    } else if (touches(e0->start_vertex())) {
      f0 = false;
    } else {
      const double from_end = std::min(gap(e0, true, e1, false), gap(e0, true, e1, true));
      const double from_start = std::min(gap(e0, false, e1, false), gap(e0, false, e1, true));
      // Without a shared vertex the closer end decides, and a tie keeps the edge forward.
      f0 = from_end <= from_start;
    }
  }
  forward.append(f0);
  const KorBrEdge* prev = e0;
  bool prev_forward = f0;
  for (std::size_t i = 1; i < n; ++i) {
    const KorBrEdge* e = edges_[i];
    // This is the vertex where the previous edge ends when walked in its own sense, which is its
    // start vertex if it is reversed.
    const KorBrVertex* reached = prev->vertex(prev_forward);
    bool f;
    if (reached && e->start_vertex() == reached) {
      f = true;
    } else if (reached && e->end_vertex() == reached) {
      f = false;
    } else {
      f = gap(prev, prev_forward, e, false) <= gap(prev, prev_forward, e, true);
    }
    forward.append(f);
    prev = e;
    prev_forward = f;
  }
}

bool KorBrWire::is_forward(std::size_t index) const {
  // All senses are worked out anew on each call, so a loop over the edges should call get_senses
  // once instead. An index out of range gives false.
  KorArray<bool> senses;
  get_senses(senses);
  return index < senses.size() ? senses[index] : false;
}

KorBrVertex* KorBrWire::start_vertex() const {
  if (edges_.is_empty()) return nullptr;
  const bool f = is_forward(0);
  // A forward edge begins at its start vertex, a reversed one at its end vertex.
  return edges_[0]->vertex(!f);
}

KorBrVertex* KorBrWire::end_vertex() const {
  if (edges_.is_empty()) return nullptr;
  KorArray<bool> senses;
  get_senses(senses);
  return edges_.last()->vertex(senses.last());
}

// The result is stored as well as returned. No edges give Unknown and only degenerated edges give
// Point, before any joints are looked at.
KorBrWire::WireShape KorBrWire::evaluate_shape(bool geometric) {
  const std::size_t n = edges_.size();
  if (n == 0) return shape_ = Unknown;
  bool all_degenerated = true;
  for (const KorBrEdge* e : edges_)
    if (!e->is_degenerated()) all_degenerated = false;
  if (all_degenerated) return shape_ = Point;
  KorArray<bool> senses;
  get_senses(senses);
  const double tol = std::max(vertex_tolerance_, Kor3dResObj::same_point_tol());
  auto meet = [&](const KorBrEdge* a, bool a_end, const KorBrEdge* b, bool b_end) {
    const KorBrVertex* va = a->vertex(a_end);
    const KorBrVertex* vb = b->vertex(b_end);
    // Sharing a vertex is enough by itself; distance counts only when geometric is set.
    if (va && va == vb) return true;
    return geometric && gap(a, a_end, b, b_end) <= tol;
  };
  for (std::size_t i = 1; i < n; ++i)
    if (!meet(edges_[i - 1], senses[i - 1], edges_[i], !senses[i])) return shape_ = Disconnected;
  // A single edge is compared with itself here, so it is Closed when both its ends meet.
  return shape_ = meet(edges_.last(), senses.last(), edges_[0], !senses[0]) ? Closed : Open;
}

bool KorBrWire::is_valid() const {
  return check_validity().ok();
}

// Each edge is checked by itself; whether neighbours join is left to evaluate_shape.
KorResult KorBrWire::check_validity() const {
  if (edges_.is_empty()) return kor_br::fail("KorBrWire: no edges");
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    KorResult r = edges_[i]->check_validity();
    if (r.failed()) return kor_br::fail("KorBrWire: edge " + std::to_string(i) + ": " + r.message().c_str());
  }
  return KorResult();
}

Kor3dBBox KorBrWire::bbox() const {
  Kor3dBBox box;
  for (const KorBrEdge* e : edges_) box.add(e->bbox());
  return box;
}

KorResult KorBrWire::transform(const Kor3dTransform& transformation) {
  KorResult r;
  // Neighbouring edges share vertices, so these are gathered once and moved after the curves. In a
  // triangle they turn up six times but three are moved. Calling KorBrEdge::transform for each
  // edge would move them twice.
  KorArray<KorBrVertex*> vertices;
  for (KorBrEdge* e : edges_) {
    if (e->geometry()) r.merge(e->geometry()->transform(transformation));
    for (KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
      if (v && !vertices.contains(v)) vertices.append(v);
  }
  for (KorBrVertex* v : vertices) v->transform(transformation);
  return r;
}
