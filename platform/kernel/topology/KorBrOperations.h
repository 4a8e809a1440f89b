// B-rep operations: geometry replacement, building shells from faces (with
// sewing of coincident edges and vertices) and wires from curves, and the
// small queries and edits on wires and faces that operators use.
#pragma once

#include "Kor3d.h"
#include "Kor3dResObj.h"
#include "KorArray.h"
#include "KorInterval.h"
#include "KorResult.h"
#include "KorTopologyExport.h"

class KorBrDirEdge;
class KorBrEdge;
class KorBrFace;
class KorBrShell;
class KorBrSurfaceCurve;
class KorBrVertex;
class KorBrWire;
class KorCgCurve;
class KorCgSurface;

// ---- geometry replacement -----------------------------------------------------
// Each function takes the new geometry over in every case: on success it is
// installed (the old geometry is deleted), on failure it is deleted (passing
// the geometry the entity already has keeps it). Failure for a null entity or
// null or invalid geometry.
//
// Face: the face takes the surface and its surface curves follow it. A
// natural face whose new surface has another uv box gets its boundary curves
// mapped linearly onto the new box. With update_topology every edge of the
// face gets a new space curve S(c(t)) of its directed edge (within the edge's
// check tolerance, at least 1e-6 times the face's size) and the vertices move
// onto the new surface; edges shared with other faces follow this face.
KOR_TOPOLOGY_API KorResult KorBr_replace_geometry(KorBrFace* face, KorCgSurface* surface, bool update_topology);
// Edge: the edge takes the curve over the curve's whole range. With
// update_vertices the vertices move to the curve's ends (in the edge's sense).
KOR_TOPOLOGY_API KorResult KorBr_replace_geometry(KorBrEdge* edge, KorCgCurve* curve, bool update_vertices);
// Edge, over the given range (which must lie in the curve's range).
KOR_TOPOLOGY_API KorResult KorBr_replace_geometry(KorBrEdge* edge, KorCgCurve* curve, const KorInterval& range,
                                                  bool update_vertices);
// Directed edge: surface curve 0 becomes the curve (which keeps its surface
// reference when it has one, else takes the directed edge's surface) over the
// interval (which must lie in the curve's range); the face loses its
// natural-boundary flag. With update_edge the
// directed edge's edge gets the new space curve S(c(t)) over the interval (in
// the edge's sense) and its vertices move to its ends.
KOR_TOPOLOGY_API KorResult KorBr_replace_geometry(KorBrDirEdge* diredge, KorBrSurfaceCurve* curve,
                                                  const KorInterval& interval, bool update_edge);

// ---- shells ---------------------------------------------------------------------
struct KorBrShellOptions {
  // Vertices closer than this become one; edges between the same vertices
  // whose curves agree within it (checked at five inner points) become one.
  double tolerance = Kor3dResObj::same_point_tol();
  bool sew = true;
  bool orientate = true;
  int orientation_mode = 0;  // passed to KorBrShell::orientate_normal
};

// What sewing kept: the vertices and edges that stay (in face order), the
// count of edges left free because merging would have made them non-manifold,
// and the kept edges such a refused merge would have joined (each once).
struct KorBrSewing {
  KorArray<KorBrVertex*> vertices;
  KorArray<KorBrEdge*> edges;
  int refused_edges = 0;
  KorArray<KorBrEdge*> non_manifold_edges;
};

// Sews the faces: coincident vertices (within the tolerance) become one, the
// first in face order staying; then an edge between the same vertices as an
// earlier one whose curve agrees with it at check_points inner points is
// replaced by that one (its directed edges change over, with
// reversed_from_edge adjusted). Without non_manifold_edges an edge that would
// get more than two uses stays free (and is counted). With only_free_edges
// only edges used once before sewing are merged (with each other).
// Coincident vertices are found through a spatial hash and edges are matched
// only against edges between the same vertices: no all-pairs search.
KOR_TOPOLOGY_API KorBrSewing KorBr_sew_faces(const KorArray<KorBrFace*>& faces, double tolerance, int check_points,
                                             bool non_manifold_edges = true, bool only_free_edges = false);

// Whether the faces can be sewn under the tolerance (the shell assemblies ask
// before they change anything): every face lies inside the model space (its
// vertices within Kor3dResObj::model_extent() of the origin, its box within
// that distance along each axis), and the tolerance is small against the
// model: it must not reach from one vertex of a face to another of the same
// face (vertices closer than the same-point tolerance are one point anyway),
// as sewing would merge them and collapse the face's edges between them. The
// failure names the face and the distance; outside_model (when given) tells
// whether a face leaves the model space (else the tolerance is at fault).
KOR_TOPOLOGY_API KorResult KorBr_check_sewing_scale(const KorArray<KorBrFace*>& faces, double tolerance,
                                                    bool* outside_model = nullptr);

// Makes a shell of the faces: every face is checked (check_validity), then
// coincident vertices and edges of different faces are merged (the first one
// in face order stays, the directed edges of a merged edge change over to it
// with reversed_from_edge adjusted), the shell takes the faces, its shape is
// evaluated and its normals oriented. Failure (no shell, the faces stay with
// the caller unchanged) for an empty list, a null or repeated face, a face
// that fails its check or belongs to a shell; faces that cannot be oriented
// fail too, but stay sewn. With sewing, faces and a tolerance that
// KorBr_check_sewing_scale refuses fail before anything changes.
KOR_TOPOLOGY_API KorResult KorBr_CreateShell(const KorArray<KorBrFace*>& faces, KorBrShell*& shell,
                                             const KorBrShellOptions* options = nullptr);
KOR_TOPOLOGY_API KorResult KorBr_CreateShell(KorBrFace* face, KorBrShell*& shell,
                                             const KorBrShellOptions* options = nullptr);

// ---- wires ----------------------------------------------------------------------
// Chains the curves into wires; each curve becomes an edge over its whole
// range. sorter 0: in list order, a new wire starts when a curve meets
// neither end of the current wire; sorter 1: each wire grows at both ends by
// any unused curve that meets it (the first in list order). Curves meet when
// end points lie within the tolerance; a curve is reversed in the wire when
// needed (its edge then runs backward in the wire). A wire whose ends meet is
// closed on one vertex. On success the curves are taken over and the wires
// appended to `wires` (owned by the caller); failure for a null or invalid
// curve, an empty list or a negative tolerance, with nothing taken.
KOR_TOPOLOGY_API KorResult KorBr_CreateWires(const KorArray<KorCgCurve*>& curves, KorArray<KorBrWire*>& wires,
                                             double tolerance, int sorter);

// The first and the last vertex the wire passes. Failure without edges.
KOR_TOPOLOGY_API KorResult KorBr_get_wire_end_vertices(const KorBrWire* wire, KorBrVertex*& start, KorBrVertex*& end);
// Whether the wire traverses the edge from its start to its end vertex
// (false for an edge that is not in the wire).
KOR_TOPOLOGY_API bool KorBr_is_forward_edge(const KorBrEdge* edge, const KorBrWire* wire);
// Rotates a closed wire so that it starts at the vertex (the wire's start
// stays with a null vertex). Failure for a wire that is not closed or a
// vertex it does not pass.
KOR_TOPOLOGY_API KorResult KorBr_rotate_closed_wire(KorBrWire* wire, const KorBrVertex* vertex);

// ---- faces ----------------------------------------------------------------------
// Whether the face's boundary is one loop along four isoparametric lines
// (a uv rectangle); u and v receive the rectangle. A natural face answers
// true with its surface's box only when accept_natural is set.
KOR_TOPOLOGY_API bool KorBr_face_is_trimmed_at_isocurves(const KorBrFace* face, KorInterval& u, KorInterval& v,
                                                         bool accept_natural);
// Resizes a planar face with a natural boundary (on a KorCgPlane) so that its
// uv box covers the projection of the box's eight corners onto the plane;
// the natural boundary is rebuilt. Failure for any other face or an empty box.
KOR_TOPOLOGY_API KorResult KorBr_resize_planar_face(KorBrFace* face, const Kor3dBBox& box);
// A new space curve (owned by the caller) that follows the directed edge in
// its own direction: a copy of the edge's curve over the edge's range
// (reversed when the directed edge runs against the curve) when the edge has
// a curve, else S(c(t)) over the interval approximated within the tolerance
// (KorBrUtils::KorBrSurfaceCurve_Get3dCurve).
KOR_TOPOLOGY_API KorResult KorBr_get_curve3d_from_diredge(const KorBrDirEdge* diredge, double tolerance,
                                                          KorCgCurve*& curve);
