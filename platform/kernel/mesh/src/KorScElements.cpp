// Mesh elements: attribute ownership, vertex adjacency queries, edge and face
// queries and face geometry (area vector, centroid).
#include "KorScElements.h"

#include <cmath>

#include "KorScIterators.h"

// ---- KorScElement -----------------------------------------------------------

KorScElement::~KorScElement() {
  // Releasing first clears the attribute's link to its holder, so the attribute's destructor does
  // not write back into an element that is being destroyed.
  delete release_attribute();
}

// On success the element owns the attribute and the former one is deleted; on false, for null or
// an attribute that another element holds, nothing changes hands. Setting the attribute already
// held returns early, since the steps below would delete the very object they had just stored.
bool KorScElement::set_attribute(const KorScAttrib* attribute) {
  if (!attribute) return false;
  if (attribute == attribute_) return true;
  // An attribute held elsewhere would end up deleted twice.
  if (attribute->holder_ && attribute->holder_ != this) return false;
  auto* taken = const_cast<KorScAttrib*>(attribute);
  KorScAttrib* former = release_attribute();
  attribute_ = taken;
  taken->holder_ = this;
  delete former;
  return true;
}

bool KorScElement::remove_attribute() {
  KorScAttrib* former = release_attribute();
  delete former;
  return former != nullptr;
}

// Hands the attribute over undeleted with both links cut, so the receiver must delete it or attach
// it to an element again, as replace_face does.
KorScAttrib* KorScElement::release_attribute() {
  KorScAttrib* former = attribute_;
  attribute_ = nullptr;
  if (former) former->holder_ = nullptr;
  return former;
}

// ---- KorScVertex ------------------------------------------------------------

KorScVertex::~KorScVertex() = default;

bool KorScVertex::set_geometry(const Kor3dPoint& point) {
  if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(point.z())) return false;
  const Kor3dPoint old = point_;
  point_ = point;
  // The point is stored before the mesh is told, because vertex_moved reads the new position from
  // the vertex and needs the old one to judge whether its cached box still holds.
  if (mesh()) mesh()->vertex_moved(this, old);
  return true;
}

std::size_t KorScVertex::n_adj_faces() const {
  std::size_t n = 0;
  KorScVertexAdjFaceIterator it(this);
  for (it.reset(); !it.done(); it.next()) ++n;
  return n;
}

KorScEdge* KorScVertex::find_adj_edge(const KorScVertex* other) const {
  if (!other || other == this) return nullptr;
  for (KorScEdge* e : edges_)
    if (e->other_vertex(this) == other) return e;
  return nullptr;
}

bool KorScVertex::is_boundary() const {
  for (const KorScEdge* e : edges_)
    if (!e->is_inner()) return true;
  return false;
}

// ---- KorScEdge --------------------------------------------------------------

KorScFace* KorScEdge::other_face(const KorScFace* face) const {
  if (faces_.size() != 2 || !face) return nullptr;
  if (faces_.data()[0] == face) return faces_.data()[1];
  if (faces_.data()[1] == face) return faces_.data()[0];
  return nullptr;
}

// ---- KorScFace --------------------------------------------------------------

bool KorScFace::edge_reversed(std::size_t i) const {
  const KorScEdge* e = edge(i);
  return e && e->start_vertex() != vertex(i);
}

long KorScFace::index_of(const KorScVertex* v) const {
  return v ? vertices_.find(const_cast<KorScVertex*>(v)) : -1;
}

long KorScFace::index_of(const KorScEdge* e) const {
  return e ? edges_.find(const_cast<KorScEdge*>(e)) : -1;
}

KorScVertex* KorScFace::next_vertex(const KorScVertex* v) const {
  const long i = index_of(v);
  return i < 0 ? nullptr : vertex(static_cast<std::size_t>(i) + 1);
}

KorScVertex* KorScFace::prev_vertex(const KorScVertex* v) const {
  const long i = index_of(v);
  // Adding the size before subtracting one keeps the unsigned index from running below zero: for i
  // = 0 in a triangle it becomes 2. Larger sums rely on vertex() counting round the cycle.
  return i < 0 ? nullptr : vertex(static_cast<std::size_t>(i) + vertices_.size() - 1);
}

KorScEdge* KorScFace::next_edge(const KorScVertex* v) const {
  const long i = index_of(v);
  return i < 0 ? nullptr : edge(static_cast<std::size_t>(i));
}

KorScEdge* KorScFace::prev_edge(const KorScVertex* v) const {
  const long i = index_of(v);
  return i < 0 ? nullptr : edge(static_cast<std::size_t>(i) + edges_.size() - 1);
}

Kor3dVector KorScFace::area_vector() const {
  // Newell's method, taken about the centroid for accuracy far from the
  // origin.
  const std::size_t n = vertices_.size();
  if (n < 3) return Kor3dVector();
  const Kor3dPoint c = centroid();
  Kor3dVector sum;
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dVector a = vertices_.data()[i]->geometry() - c;
    const Kor3dVector b = vertices_.data()[(i + 1) % n]->geometry() - c;
    // The product is the cross product. A unit square gives four terms of length 0.5 that add up
    // to 2, so the halved sum has length 1, the area, and points to the side from which the cycle
    // runs counter-clockwise.
    sum += a * b;
  }
  return sum * 0.5;
}

bool KorScFace::normal(Kor3dDirection& normal) const {
  const Kor3dVector a = area_vector();
  // The negated comparison also turns away a NaN length, which a test for zero would let through.
  if (!(a.length() > 0.0) || !std::isfinite(a.length())) return false;
  normal = Kor3dDirection(a);
  return true;
}

Kor3dPoint KorScFace::centroid() const {
  const std::size_t n = vertices_.size();
  if (n == 0) return Kor3dPoint();
  Kor3dVector sum;
  for (const KorScVertex* v : vertices_) sum += v->geometry().vector();
  return Kor3dPoint(sum / static_cast<double>(n));
}

// ---- iterators --------------------------------------------------------------

KorScVertexAdjFaceIterator::KorScVertexAdjFaceIterator(const KorScVertex* vertex) {
  if (!vertex) return;
  for (const KorScEdge* e : vertex->adj_edges())
    for (std::size_t i = 0; i < e->n_adj_faces(); ++i) {
      KorScFace* f = e->adj_face(i);
      // A face meets the vertex with two of its edges and so turns up twice in this walk; the test
      // enters it once, which n_adj_faces relies on.
      if (!faces_.contains(f)) faces_.append(f);
    }
}
