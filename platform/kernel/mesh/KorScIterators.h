// Iterators over kernel meshes, all with the kernel iterator protocol
// (reset, done, current_item, next; first() resets and answers the first
// item, null when there is none):
//   KorScMeshVertexIterator / KorScMeshEdgeIterator / KorScMeshFaceIterator
//       the mesh's vertices, edges or faces in creation order; with
//       `selected_only` true only the selected ones (same order);
//   KorScFaceVertexIterator  the vertices of a face in its cyclic order;
//   KorScFaceEdgeIterator    the edges of a face in its cyclic order (edge i
//       joins vertex i and i + 1), each once;
//   KorScVertexAdjEdgeIterator  the edges at a vertex in attachment order;
//   KorScVertexAdjFaceIterator  the distinct faces at a vertex, in the order
//       they are first met walking the vertex's edges and each edge's faces;
//   KorScEdgeAdjFaceIterator    the faces of an edge in creation order, or the
//       faces across from a given face.
//
// The iterators refer to their mesh or element, which must outlive them.
// Removing elements other than the current one keeps an iterator valid;
// removing the current element ends its guarantees (collect first, then
// remove).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KorIterator.h"
#include "KorMeshExport.h"
#include "KorScMesh.h"

template <class T>
class KorScMeshElementIterator : public KorIterator<T*> {
 public:
  // With `selected_only` the iterator starts from the mesh's list of selected
  // elements (put in creation order), so that it takes time in proportion to
  // them; should elements be created, removed, selected or deselected while
  // it runs, it goes on along the creation order from its current element,
  // as a walk over all elements would.
  void reset() override {
    picked_.clear();
    position_ = 0;
    walking_ = !selected_only_ || !mesh_;
    if (walking_) {
      current_ = head();
      skip();
      return;
    }
    picked_ = mesh_->selected_[kind()];
    std::sort(picked_.begin(), picked_.end(),
              [](const KorScElement* a, const KorScElement* b) { return a->tag_ < b->tag_; });
    stamp_ = mesh_->structure_stamp();
    selection_serial_ = mesh_->selection_serial_;
    current_ = picked_.empty() ? nullptr : picked_[0];
  }
  bool done() const override { return current_ == nullptr; }
  void next() override {
    if (!current_) return;
    if (!walking_ && (mesh_->structure_stamp() != stamp_ || mesh_->selection_serial_ != selection_serial_))
      walking_ = true;
    if (walking_) {
      current_ = current_->next_;
      skip();
      return;
    }
    ++position_;
    current_ = position_ < picked_.size() ? picked_[position_] : nullptr;
  }
  T* current_item() const override { return static_cast<T*>(current_); }

 protected:
  KorScMeshElementIterator(const KorScMesh* mesh, bool selected_only) : mesh_(mesh), selected_only_(selected_only) {}
  virtual KorScElement* head() const = 0;
  // Which of the mesh's selection lists holds the elements of this kind.
  virtual int kind() const = 0;
  const KorScMesh* mesh_;

 private:
  void skip() {
    while (selected_only_ && current_ && !current_->selected_) current_ = current_->next_;
  }
  bool selected_only_;
  bool walking_ = true;
  KorScElement* current_ = nullptr;
  std::vector<KorScElement*> picked_;
  std::size_t position_ = 0;
  std::uint64_t stamp_ = 0;
  std::uint64_t selection_serial_ = 0;
};

class KOR_MESH_API KorScMeshVertexIterator : public KorScMeshElementIterator<KorScVertex> {
 public:
  explicit KorScMeshVertexIterator(const KorScMesh* mesh, bool selected_only = false)
      : KorScMeshElementIterator(mesh, selected_only) {
    reset();
  }

 protected:
  KorScElement* head() const override { return mesh_ ? mesh_->first_vertex() : nullptr; }
  int kind() const override { return 0; }
};

class KOR_MESH_API KorScMeshEdgeIterator : public KorScMeshElementIterator<KorScEdge> {
 public:
  explicit KorScMeshEdgeIterator(const KorScMesh* mesh, bool selected_only = false)
      : KorScMeshElementIterator(mesh, selected_only) {
    reset();
  }

 protected:
  KorScElement* head() const override { return mesh_ ? mesh_->first_edge() : nullptr; }
  int kind() const override { return 1; }
};

class KOR_MESH_API KorScMeshFaceIterator : public KorScMeshElementIterator<KorScFace> {
 public:
  explicit KorScMeshFaceIterator(const KorScMesh* mesh, bool selected_only = false)
      : KorScMeshElementIterator(mesh, selected_only) {
    reset();
  }

 protected:
  KorScElement* head() const override { return mesh_ ? mesh_->first_face() : nullptr; }
  int kind() const override { return 2; }
};

// Walks n cyclic positions from a start position, forwards (order >= 0) or
// backwards (order < 0).
class KorScCyclicWalk {
 public:
  KorScCyclicWalk(std::size_t count, std::size_t start, int order)
      : count_(count), start_(count ? start % count : 0), backwards_(order < 0) {}
  void reset() { step_ = 0; }
  bool done() const { return step_ >= count_; }
  void next() {
    if (!done()) ++step_;
  }
  std::size_t position() const {
    return backwards_ ? (start_ + count_ - step_ % count_) % count_ : (start_ + step_) % count_;
  }

 private:
  std::size_t count_;
  std::size_t start_;
  bool backwards_;
  std::size_t step_ = 0;
};

// The vertices of a face from `start` (vertex 0 when null or not in the
// face), forwards along the cycle for order 1 (any order >= 0), backwards for
// order -1 (any order < 0); each vertex once.
class KOR_MESH_API KorScFaceVertexIterator : public KorIterator<KorScVertex*> {
 public:
  explicit KorScFaceVertexIterator(const KorScFace* face, const KorScVertex* start = nullptr, int order = 1)
      : face_(face), walk_(face ? face->n_vertices() : 0, start_index(face, start), order) {}
  void reset() override { walk_.reset(); }
  bool done() const override { return walk_.done(); }
  void next() override { walk_.next(); }
  KorScVertex* current_item() const override { return done() ? nullptr : face_->vertex(walk_.position()); }

 private:
  static std::size_t start_index(const KorScFace* face, const KorScVertex* start) {
    const long at = face && start ? face->index_of(start) : -1;
    return at < 0 ? 0 : static_cast<std::size_t>(at);
  }
  const KorScFace* face_;
  KorScCyclicWalk walk_;
};

// The edges of a face from `start` (edge 0 when null or not in the face),
// forwards for order 1 (>= 0), backwards for order -1 (< 0); each edge once.
class KOR_MESH_API KorScFaceEdgeIterator : public KorIterator<KorScEdge*> {
 public:
  explicit KorScFaceEdgeIterator(const KorScFace* face, const KorScEdge* start = nullptr, int order = 1)
      : face_(face), walk_(face ? face->n_edges() : 0, start_index(face, start), order) {}
  void reset() override { walk_.reset(); }
  bool done() const override { return walk_.done(); }
  void next() override { walk_.next(); }
  KorScEdge* current_item() const override { return done() ? nullptr : face_->edge(walk_.position()); }
  // Whether the current edge runs against the face's cycle.
  bool current_reversed() const { return !done() && face_->edge_reversed(walk_.position()); }

 private:
  static std::size_t start_index(const KorScFace* face, const KorScEdge* start) {
    const long at = face && start ? face->index_of(start) : -1;
    return at < 0 ? 0 : static_cast<std::size_t>(at);
  }
  const KorScFace* face_;
  KorScCyclicWalk walk_;
};

class KOR_MESH_API KorScVertexAdjEdgeIterator : public KorIterator<KorScEdge*> {
 public:
  explicit KorScVertexAdjEdgeIterator(const KorScVertex* vertex) : vertex_(vertex) {}
  void reset() override { index_ = 0; }
  bool done() const override { return !vertex_ || index_ >= vertex_->n_adj_edges(); }
  void next() override {
    if (!done()) ++index_;
  }
  KorScEdge* current_item() const override { return done() ? nullptr : vertex_->adj_edge(index_); }

 private:
  const KorScVertex* vertex_;
  std::size_t index_ = 0;
};

class KOR_MESH_API KorScVertexAdjFaceIterator : public KorIterator<KorScFace*> {
 public:
  explicit KorScVertexAdjFaceIterator(const KorScVertex* vertex);
  void reset() override { index_ = 0; }
  bool done() const override { return index_ >= faces_.size(); }
  void next() override {
    if (!done()) ++index_;
  }
  KorScFace* current_item() const override { return done() ? nullptr : faces_.data()[index_]; }

 private:
  KorArray<KorScFace*> faces_;  // gathered at construction
  std::size_t index_ = 0;
};

// The faces of an edge. Without `start` every face in creation order. With a
// `start` face of the edge, the walk begins at that face and yields the faces
// across from it: the other face of an inner edge, nothing on a boundary
// edge. A start face that is not on the edge is treated as null.
class KOR_MESH_API KorScEdgeAdjFaceIterator : public KorIterator<KorScFace*> {
 public:
  explicit KorScEdgeAdjFaceIterator(const KorScEdge* edge, const KorScFace* start = nullptr)
      : edge_(edge), skip_(edge && start ? start : nullptr) {
    reset();
  }
  void reset() override {
    index_ = 0;
    skip();
  }
  bool done() const override { return !edge_ || index_ >= edge_->n_adj_faces(); }
  void next() override {
    if (done()) return;
    ++index_;
    skip();
  }
  KorScFace* current_item() const override { return done() ? nullptr : edge_->adj_face(index_); }

 private:
  void skip() {
    while (!done() && skip_ && edge_->adj_face(index_) == skip_) ++index_;
  }
  const KorScEdge* edge_;
  const KorScFace* skip_;
  std::size_t index_ = 0;
};
