// KorBrDirEdge: a directed edge: one use of an edge in a loop of a face. It
// holds its surface curves (owned; index 0 is its geometry, further curves
// may describe it on other surfaces), the parameter interval it uses on them,
// its edge (a counted reference, may be missing), and two flags:
//   reversed_from_edge  the directed edge runs against its edge (its start,
//                       curve(interval.start), lies at the edge's end vertex)
//   reversed_from_loop  its loop traverses it backwards, from
//                       curve(interval.end) to curve(interval.start)
// A digitisation (t, u, v triples with the tolerance it was made for) may be
// attached from outside (KorBrUtils::KorBrDiredge_AttachExternalTolDig).
#pragma once

#include <cstddef>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorBrEntity.h"
#include "KorInterval.h"
#include "KorTopologyExport.h"
#include "KorUVPar.h"

class KorCgSurface;

// A digitisation of a directed edge: n points as (t, u, v) triples in the
// order of increasing t, and the tolerance it was made for.
struct KorBrTolDig {
  double tolerance = 0.0;
  KorArray<double> tuv;
  std::size_t n_points() const { return tuv.size() / 3; }
};

class KOR_TOPOLOGY_API KorBrDirEdge : public KorBrEntity {
  KOR_DECLARE_TYPE(KorBrDirEdge, KorBrEntity)
 public:
  KorBrDirEdge();
  // Assembles a directed edge without checks (KorBrFactory::construct_diredge
  // checks). The surface curve is taken over (may be null); the edge gets a
  // counted reference (may be null).
  KorBrDirEdge(KorBrSurfaceCurve* curve, const KorInterval& interval, KorBrEdge* edge, bool reversed_from_loop,
               bool reversed_from_edge);
  // Deletes the surface curves and releases the edge.
  ~KorBrDirEdge() override;

  KOR_BR_CAST(KorBrDirEdge)
  // A lone copy with copies of the surface curves (same surface) and a copy
  // of the edge with its vertices.
  KorBrDirEdge* clone() const override;

  // ---- surface curves
  std::size_t n_surface_curves() const { return curves_.size(); }
  KorBrSurfaceCurve* surface_curve(std::size_t index = 0) const {
    return index < curves_.size() ? curves_[index] : nullptr;
  }
  // The surface curve that lies on `surface`; with null, surface curve 0.
  KorBrSurfaceCurve* geometry(const KorCgSurface* surface = nullptr) const;
  // Puts a surface curve at `index` (taken over; the one there is deleted
  // unless it is the same curve); index n_surface_curves() appends. Beyond
  // that: failure, and the curve is left to the caller.
  KorResult attach_geometry(KorBrSurfaceCurve* curve, std::size_t index = 0);
  // Hands surface curve `index` to the caller (null when there is none); the
  // later curves move down.
  KorBrSurfaceCurve* detach_geometry(std::size_t index = 0);

  // ---- interval on the surface curves
  const KorInterval& range() const { return interval_; }
  const KorInterval& interval() const { return interval_; }
  void set_range(const KorInterval& interval) { interval_ = interval; }
  void set_interval(const KorInterval& interval) { interval_ = interval; }

  // ---- flags
  bool reversed_from_loop() const { return reversed_from_loop_; }
  void set_reversed_from_loop(bool reversed) { reversed_from_loop_ = reversed; }
  bool reversed_from_edge() const { return reversed_from_edge_; }
  void set_reversed_from_edge(bool reversed) { reversed_from_edge_ = reversed; }

  // ---- topology
  KorBrEdge* edge() const { return edge_; }
  // Replaces the edge (counted reference), releasing the previous one.
  void attach_edge(KorBrEdge* edge);
  void detach_edge() { attach_edge(nullptr); }
  KorBrLoop* loop() const { return loop_; }
  KorBrFace* face() const;
  // The face's surface, else the surface of surface curve 0.
  const KorCgSurface* surface() const;

  // ---- points
  // uv and space point at the start (interval.start) and at the end
  // (interval.end) of the directed edge. False without a surface curve.
  bool get_start_point(KorUVPar& uv, Kor3dPoint& point) const;
  bool get_end_point(KorUVPar& uv, Kor3dPoint& point) const;
  // The same in the direction of the loop.
  bool get_loop_start_point(KorUVPar& uv, Kor3dPoint& point) const;
  bool get_loop_end_point(KorUVPar& uv, Kor3dPoint& point) const;
  // Curve parameter where the loop enters and leaves the directed edge.
  double loop_start_param() const { return reversed_from_loop_ ? interval_.end() : interval_.start(); }
  double loop_end_param() const { return reversed_from_loop_ ? interval_.start() : interval_.end(); }
  // Vertices at the directed edge's own start and end, and in loop order
  // (null without an edge).
  KorBrVertex* start_vertex() const;
  KorBrVertex* end_vertex() const;
  KorBrVertex* loop_start_vertex() const;
  KorBrVertex* loop_end_vertex() const;
  // The loop runs along the edge's direction (neither or both flags set).
  bool loop_runs_along_edge() const { return reversed_from_loop_ == reversed_from_edge_; }

  // ---- digitisation
  const KorBrTolDig* tol_dig() const { return tol_dig_; }
  // Takes over a digitisation (null removes the present one).
  void set_tol_dig(KorBrTolDig* digitisation);

  // ---- checks
  bool is_valid() const override;
  // A surface curve exists, the interval is not empty and lies in the curve's
  // range, and with an edge its ends meet the edge's vertices.
  KorResult check_validity() const override;
  Kor3dBBox bbox() const override;
  // Transforms the edge (the surface curves follow their surface).
  KorResult transform(const Kor3dTransform& transformation) override;

 private:
  friend class KorBrLoop;
  friend class KorBrEdge;

  KorArray<KorBrSurfaceCurve*> curves_;
  KorInterval interval_;
  KorBrEdge* edge_ = nullptr;
  KorBrLoop* loop_ = nullptr;
  bool reversed_from_loop_ = false;
  bool reversed_from_edge_ = false;
  KorBrTolDig* tol_dig_ = nullptr;
};
