// KorBrWire: a chain of edges (counted references, in wire order) with a
// vertex tolerance and a shape.
//
// Sense of an edge in the wire: the wire traverses each edge either from its
// start vertex to its end vertex (forward) or back. The first edge is forward
// unless only its start vertex connects to the second edge; each later edge
// is forward when its start vertex is the point the wire has reached (the
// same vertex, or within the vertex tolerance when there is no common
// vertex), else backward.
//
// Shape (WireShape, stored; evaluate_shape() computes it):
//   Unknown 0       not evaluated, or no edges
//   Closed 1        the chain ends where it starts
//   Disconnected 2  two consecutive edges do not meet
//   Open 3          a connected chain with two ends
//   Point 4         every edge is degenerated
#pragma once

#include <cstddef>

#include "Kor3dResObj.h"
#include "KorArray.h"
#include "KorBrEntity.h"
#include "KorIterator.h"
#include "KorTopologyExport.h"

class KOR_TOPOLOGY_API KorBrWire : public KorBrEntity {
  KOR_DECLARE_TYPE(KorBrWire, KorBrEntity)
 public:
  enum WireShape : int { Unknown = 0, Closed = 1, Disconnected = 2, Open = 3, Point = 4 };

  explicit KorBrWire(double vertex_tolerance = Kor3dResObj::same_point_tol());
  // A wire of the edges (each takes a counted reference; null entries are
  // skipped) with the given shape (kept as given; evaluate_shape computes it).
  KorBrWire(const KorArray<KorBrEdge*>& edges, double vertex_tolerance, WireShape shape = Unknown);
  KorBrWire(KorIterator<KorBrEdge*>& edges, double vertex_tolerance, WireShape shape = Unknown);
  // Releases the edges.
  ~KorBrWire() override;

  KOR_BR_CAST(KorBrWire)
  // A deep copy: edges, curves and vertices copied, shared vertices shared.
  KorBrWire* clone() const override;

  // ---- edges
  std::size_t n_edges() const { return edges_.size(); }
  KorBrEdge* edge(std::size_t index) const { return index < edges_.size() ? edges_[index] : nullptr; }
  long index_of(const KorBrEdge* edge) const { return edges_.find(const_cast<KorBrEdge*>(edge)); }
  // Appends (or inserts before `index`) an edge (counted reference). Refused
  // for null or an edge already in this wire. The shape becomes Unknown.
  KorResult add_edge(KorBrEdge* edge);
  KorResult insert_edge(std::size_t index, KorBrEdge* edge);
  // Hands an edge back (no delete); failure when it is not here.
  KorResult remove_edge(KorBrEdge* edge);
  // Rotates the edge order so that edge `index` comes first.
  KorResult rotate(std::size_t index);

  // ---- traversal
  // Whether the wire traverses edge `index` from its start to its end vertex.
  bool is_forward(std::size_t index) const;
  // The senses of all edges at once.
  void get_senses(KorArray<bool>& forward) const;
  // The first vertex the wire passes and the last (null without edges or
  // when the end edge has no vertex there).
  KorBrVertex* start_vertex() const;
  KorBrVertex* end_vertex() const;

  // ---- tolerance and shape
  double vertex_tolerance() const { return vertex_tolerance_; }
  void set_vertex_tolerance(double tolerance) { vertex_tolerance_ = tolerance; }
  WireShape shape() const { return shape_; }
  void set_shape(WireShape shape) { shape_ = shape; }
  // Computes and stores the shape. With `geometric` false consecutive edges
  // meet only through a common vertex; with true also when their end points
  // lie within the vertex tolerance.
  WireShape evaluate_shape(bool geometric);

  bool is_valid() const override;
  KorResult check_validity() const override;
  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& transformation) override;

 private:
  KorArray<KorBrEdge*> edges_;
  double vertex_tolerance_;
  WireShape shape_ = Unknown;
};
