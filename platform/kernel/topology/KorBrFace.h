// KorBrFace: a B-rep face: a surface (owned), its boundaries (each one or two
// loops of directed edges), a natural-boundary flag and an orientation flag.
//
// Orientation: one byte, 0 or 1. 0: the face's normal is its surface's normal
// Su x Sv; 1: the face's normal is the reverse. Inside a shell the face's
// normal is the shell's (outward after KorBrShell::orientate_normal), so the
// same flag answers reversed_to_shell_normal() (true for 1) and
// orientation_to_shell() (+1 for 0, -1 for 1).
//
// Natural boundary: the face covers its surface's whole uv box. The
// constructor with natural_boundary true builds that boundary: one loop of
// four directed edges along the sides v = vmin, u = umax, v = vmax, u = umin
// (in this loop order, counter-clockwise in uv). Each surface curve is the
// straight uv segment in the direction of increasing parameter with its
// parameter equal to the running surface parameter (sides 3 and 4 are
// traversed reversed_from_loop); each edge carries the surface's
// isoparametric curve in spline form over the same parameter range and runs
// with its surface curve; the corners are four vertices (corners that
// coincide in space share one vertex and a side shorter than the point
// tolerance gives a degenerated edge).
//
// The face is also a surface evaluator (KorCgSurfaceEval): uv range,
// positions, derivatives and normals are those of its surface (unoriented).
// oriented_normal() gives the face's normal.
//
// Inside test (param_in_face): the loops are polygonised in uv (each surface
// curve within 1e-7 of the uv box diagonal) and the even-odd rule decides;
// a natural face tests its uv box. The polygons are cached until
// invalidate_cache() or a change of the face's geometry or boundaries.
#pragma once

#include <cstddef>
#include <memory>

#include "KorArray.h"
#include "KorBrEntity.h"
#include "KorCgSurface.h"
#include "KorInterval.h"
#include "KorIterator.h"
#include "KorTopologyExport.h"
#include "KorUVPar.h"

struct KorBrFaceCache;

class KOR_TOPOLOGY_API KorBrFace : public KorBrEntity, public KorCgSurfaceEval {
  KOR_DECLARE_TYPE(KorBrFace, KorBrEntity)
 public:
  // Values of the boundary condition passed to the constructor.
  enum Condition : int { NaturalBoundary = 1, TrimmedBoundary = 2 };

  // A face without surface and boundaries.
  KorBrFace();
  // A face on the surface (taken over): with natural_boundary the natural
  // boundary is built (see above); without, the face has no boundary yet.
  KorBrFace(KorCgSurface* surface, bool natural_boundary);
  // A face on the surface (taken over) with the given boundaries (each takes
  // a counted reference; null entries and boundaries that belong to a face
  // are skipped). orientation: -1 for a face reversed to its shell's normal,
  // anything else not reversed. condition: NaturalBoundary sets the
  // natural-boundary flag (the boundaries are kept as given).
  KorBrFace(KorCgSurface* surface, const KorArray<KorBrBoundary*>& boundaries, int orientation, int condition);
  KorBrFace(KorCgSurface* surface, KorIterator<KorBrBoundary*>& boundaries, int orientation, int condition);
  // Releases the boundaries, then deletes the surface.
  ~KorBrFace() override;

  KOR_BR_CAST(KorBrFace)
  // A deep copy with its own surface; the copied surface curves refer to it.
  KorBrFace* clone() const override;

  // ---- surface
  KorCgSurface* geometry() const { return surface_; }
  // Replaces the surface (taken over; the old one is deleted unless it is the
  // same) and re-points every surface curve of the face that referred to the
  // old surface. No other change.
  void attach_geometry(KorCgSurface* surface);
  // Hands the surface to the caller; the face's surface curves keep referring
  // to it.
  KorCgSurface* detach_geometry();

  // ---- boundaries
  std::size_t n_boundaries() const { return boundaries_.size(); }
  KorBrBoundary* boundary(std::size_t index) const { return index < boundaries_.size() ? boundaries_[index] : nullptr; }
  // Appends a boundary (counted reference). Refused for null or a boundary
  // that belongs to a face.
  KorResult attach_boundary(KorBrBoundary* boundary);
  // Hands a boundary back (no delete); failure when it is not here.
  KorResult detach_boundary(KorBrBoundary* boundary);
  // Every directed edge in face order: boundaries in index order, in each
  // the first loop then the second, in each loop the directed edges in order.
  void get_diredges(KorArray<KorBrDirEdge*>& diredges) const;
  // Every edge once, in the order of first use in face order.
  void get_edges(KorArray<KorBrEdge*>& edges) const;

  bool natural_boundary() const { return natural_; }
  void set_natural_boundary(bool natural) { natural_ = natural; }
  // Lets go of the boundaries and builds the natural boundary of the surface
  // (see above). Failure without a valid surface (the face then has no
  // boundary).
  KorResult rebuild_natural_boundary();

  // ---- orientation
  unsigned char orientation() const { return reversed_; }
  // Only 0 and 1 are taken; any other value is refused (failure, unchanged).
  KorResult set_orientation(unsigned char orientation);
  bool reversed_to_shell_normal() const { return reversed_ != 0; }
  void set_reversed_to_shell_normal(bool reversed) { reversed_ = reversed ? 1 : 0; }
  int orientation_to_shell() const { return reversed_ ? -1 : 1; }
  // The face's unit normal at uv (the surface normal, reversed for
  // orientation 1). False where the surface normal vanishes.
  bool oriented_normal(const KorUVPar& uv, Kor3dVector& normal) const;

  KorBrShell* shell() const { return shell_; }

  // ---- parameter domain
  // Whether uv lies in the face (on the boundary counts as inside).
  // `on_boundary` receives whether uv lies within `tolerance` of a boundary
  // polygon; tolerance < 0 uses 1e-9 of the uv box diagonal.
  bool param_in_face(const KorUVPar& uv, bool* on_boundary = nullptr, double tolerance = -1.0) const;
  // Isoparametric curve of the face's surface over the whole range of the
  // running parameter: kind 1 keeps v = value (runs in u), kind 0 keeps u =
  // value (runs in v). One new curve (owned by the caller) is appended to
  // `curves` and, when given, its parameter range to `intervals`. A value
  // outside the surface's range of the kept parameter (beyond the parameter
  // tolerance), a kind other than 0 and 1, a non-finite value or a face
  // without a surface append nothing and fail.
  KorResult extract_isoparametric_curve(int kind, double value, KorArray<KorCgCurve*>& curves,
                                        KorArray<KorInterval>* intervals) const;
  // The uv box of the face's boundary (the surface's box for a natural face).
  KorResult get_uv_ranges(KorInterval& u, KorInterval& v) const;
  // The loops' uv polygons in face order (closed: the last point repeats the
  // first), one per loop; the signed area of each (positive counter-clockwise).
  void get_uv_polygons(KorArray<KorArray<KorUVPar>>& polygons, KorArray<double>* signed_areas = nullptr) const;
  // Exchanges u and v of the surface and of every surface curve of the face;
  // the orientation flag toggles so that the face's normal stays.
  KorResult flip_u_v();

  // ---- KorCgSurfaceEval (the surface's, unoriented; no surface: zero values)
  KorUVPar uv_min() const override;
  KorUVPar uv_max() const override;
  void evaluate_jet(const KorUVPar& uv, KorCgSurfaceJet& jet, int order = 1, KorEvalLimit limit_u = KorEvalFromRight,
                    KorEvalLimit limit_v = KorEvalFromRight) const override;
  using KorCgSurfaceEval::evaluate;
  // Position, first and second partials at uv (null outputs skipped).
  void evaluate(const KorUVPar& uv, Kor3dPoint* p, Kor3dVector* du, Kor3dVector* dv, Kor3dVector* duu, Kor3dVector* duv,
                Kor3dVector* dvv) const;
  Kor3dVector du(const KorUVPar& uv) const;
  Kor3dVector dv(const KorUVPar& uv) const;

  // ---- checks and cache
  void invalidate_cache() override;
  bool is_valid() const override;
  // A valid surface; at least one boundary; every boundary, loop and directed
  // edge valid; every surface curve on the face's surface; every loop closed
  // in space; loops oriented with the material on the left (the signed uv
  // areas of all loops add up to a positive area).
  KorResult check_validity() const override;
  // The box of the surface restricted to the face's uv box, with the boxes of
  // the edges.
  Kor3dBBox bbox() const override;
  // Transforms the surface and every edge and vertex of the face once.
  KorResult transform(const Kor3dTransform& transformation) override;

 private:
  friend class KorBrShell;
  friend class KorBrBoundary;
  void build_natural_boundary();
  const KorBrFaceCache& cache() const;

  KorCgSurface* surface_ = nullptr;
  KorArray<KorBrBoundary*> boundaries_;
  KorBrShell* shell_ = nullptr;
  unsigned char reversed_ = 0;
  bool natural_ = false;
  mutable std::unique_ptr<KorBrFaceCache> cache_;
};
