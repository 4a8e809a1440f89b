// KorBrEdge: a B-rep edge: a space curve (owned, may be missing) over a
// parameter range, a start and an end vertex (counted references, may be
// missing), a tolerance, a degenerated flag and the directed edges that use
// it (in the order they were attached).
//
// Direction: the edge runs from its start vertex to its end vertex. Its curve
// runs the same way (curve(range.start) at the start vertex) unless the
// geometry is marked reversed (geometry_reversed_from_edge), then
// curve(range.end) lies at the start vertex.
//
// Tolerance used by the checks: the largest of the edge's tolerance, its
// vertices' tolerances and the kernel's point tolerance (check_tolerance()).
#pragma once

#include <cstddef>

#include "Kor3dResObj.h"
#include "KorBrEntity.h"
#include "KorCgCurve.h"
#include "KorInterval.h"
#include "KorTopologyExport.h"

class KOR_TOPOLOGY_API KorBrEdge : public KorBrEntity {
  KOR_DECLARE_TYPE(KorBrEdge, KorBrEntity)
 public:
  KorBrEdge();
  // Assembles an edge without checks (KorBrFactory::construct_edge checks).
  // The curve is taken over; the vertices get a counted reference each (the
  // same vertex at both ends makes a closed edge).
  KorBrEdge(KorCgCurve* curve, const KorInterval& range, bool degenerated, KorBrVertex* start, KorBrVertex* end,
            double tolerance = Kor3dResObj::same_point_tol());
  // Releases the vertices and deletes the curve. Directed edges that still
  // use the edge hold a reference, so this runs after they let go.
  ~KorBrEdge() override;

  KOR_BR_CAST(KorBrEdge)
  // A copy with its own curve and its own copies of the vertices (one copy
  // for a closed edge); no directed edges.
  KorBrEdge* clone() const override;

  // ---- geometry
  // The space curve (null when missing); `reversed` receives
  // geometry_reversed_from_edge().
  const KorCgCurve* geometry(bool* reversed = nullptr) const;
  KorCgCurve* geometry(bool* reversed = nullptr);
  bool geometry_reversed_from_edge() const { return geometry_reversed_; }
  void set_geometry_reversed_from_edge(bool reversed) { geometry_reversed_ = reversed; }
  // Replaces the curve (taken over; the old one is deleted, the same curve is
  // kept) and the range, without checks.
  void attach_geometry(KorCgCurve* curve, const KorInterval& range);
  // Hands the curve to the caller; the edge keeps no curve.
  KorCgCurve* detach_geometry();
  const KorInterval& range() const { return range_; }
  void set_range(const KorInterval& range) { range_ = range; }

  // ---- tolerance and flags
  double tolerance() const { return tolerance_; }
  // A negative or non-finite value is refused (failure, unchanged).
  KorResult set_tolerance(double tolerance);
  double check_tolerance() const;
  bool is_degenerated() const { return degenerated_; }
  void set_degenerated(bool degenerated) { degenerated_ = degenerated; }

  // ---- vertices
  KorBrVertex* start_vertex() const { return vertices_[0]; }
  KorBrVertex* end_vertex() const { return vertices_[1]; }
  KorBrVertex* vertex(bool at_end) const { return vertices_[at_end ? 1 : 0]; }
  // The vertex at the other end of `vertex` (null when `vertex` is not one of
  // the edge's); for a closed edge the same vertex.
  KorBrVertex* other_vertex(const KorBrVertex* vertex) const;
  // Puts a vertex at one end (counted reference), releasing the previous one.
  void attach_vertex(KorBrVertex* vertex, bool at_end);
  void detach_vertex(bool at_end) { attach_vertex(nullptr, at_end); }
  // Start and end vertex are the same vertex.
  bool is_closed() const { return vertices_[0] && vertices_[0] == vertices_[1]; }

  // Points of the edge at its start and at its end, in the edge's direction:
  // from the curve when there is one, else from the vertices. False when
  // neither gives a point.
  bool start_point(Kor3dPoint& point) const;
  bool end_point(Kor3dPoint& point) const;
  // Curve parameter at the edge's start and end (range ends, swapped when the
  // geometry is reversed).
  double start_param() const { return geometry_reversed_ ? range_.end() : range_.start(); }
  double end_param() const { return geometry_reversed_ ? range_.start() : range_.end(); }

  // ---- uses
  std::size_t n_diredges() const { return diredges_.size(); }
  KorBrDirEdge* diredge(std::size_t index) const { return index < diredges_.size() ? diredges_[index] : nullptr; }

  // ---- checks
  bool is_valid() const override;
  // The range lies in the curve's range, the curve reaches both vertices
  // within check_tolerance() and a degenerated edge is short.
  KorResult check_validity() const override;
  Kor3dBBox bbox() const override;
  // Transforms the curve and the vertices.
  KorResult transform(const Kor3dTransform& transformation) override;

 private:
  friend class KorBrDirEdge;
  friend class KorBrVertex;
  void attach_diredge(KorBrDirEdge* diredge);
  void detach_diredge(KorBrDirEdge* diredge);

  KorCgCurve* curve_ = nullptr;
  KorInterval range_;
  bool geometry_reversed_ = false;
  bool degenerated_ = false;
  double tolerance_ = Kor3dResObj::same_point_tol();
  KorBrVertex* vertices_[2] = {nullptr, nullptr};
  KorArray<KorBrDirEdge*> diredges_;
};
