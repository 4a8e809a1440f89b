// KorBrVertex: a B-rep vertex: a point (which may be missing), a tolerance
// and the list of the edges that use it (in the order they were attached).
#pragma once

#include <cstddef>

#include "Kor3d.h"
#include "Kor3dResObj.h"
#include "KorBrEntity.h"
#include "KorTopologyExport.h"

class KOR_TOPOLOGY_API KorBrVertex : public KorBrEntity {
  KOR_DECLARE_TYPE(KorBrVertex, KorBrEntity)
 public:
  // A vertex without geometry (tolerance: the kernel's point tolerance).
  KorBrVertex();
  KorBrVertex(const Kor3dPoint& point, double tolerance = Kor3dResObj::same_point_tol());
  // Detached from no edge here: the edges hold references, so a vertex in
  // use is never deleted by its edges' holders before the edges go.
  ~KorBrVertex() override;

  KOR_BR_CAST(KorBrVertex)
  // A lone copy (point, tolerance and propagating attributes; no edges).
  KorBrVertex* clone() const override;

  // ---- geometry
  const Kor3dPoint& geometry() const { return point_; }
  bool geometry_attached() const { return has_point_; }
  void set_geometry(const Kor3dPoint& point) {
    point_ = point;
    has_point_ = true;
  }
  void detach_geometry() { has_point_ = false; }

  // ---- tolerance (never below the kernel's point tolerance when used)
  double tolerance() const { return tolerance_; }
  // A negative or non-finite value is refused (failure, unchanged).
  KorResult set_tolerance(double tolerance);

  // ---- edges around the vertex
  std::size_t n_edges() const { return edges_.size(); }
  KorBrEdge* edge(std::size_t index) const { return index < edges_.size() ? edges_[index] : nullptr; }

  // ---- KorCgEntity
  bool is_valid() const override;
  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& transformation) override;

 private:
  friend class KorBrEdge;
  void attach_edge(KorBrEdge* edge);
  void detach_edge(KorBrEdge* edge);

  Kor3dPoint point_;
  bool has_point_ = false;
  double tolerance_ = Kor3dResObj::same_point_tol();
  KorArray<KorBrEdge*> edges_;
};
