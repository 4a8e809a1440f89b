// Mesh operators:
//   KorScMeshConstOp  reading operations on a mesh: the connected component
//                     of a vertex, feature values and feature lines (boundary,
//                     sharp bends, curvature, highlight and split lines);
//   KorScMeshModOp    changing operations: retriangulation of a face.
//
// Feature values live on the mesh elements as KorScDoubleAttrib (edges for
// sharp bends, vertices for curvature, highlight and split lines), so that
// picks can read them and later extractions reuse them. An element that
// carries an attribute of another kind keeps it and gets no value.
//
// Choices of this kernel:
//   - vertex normals are the area-weighted mean of the normals of the faces
//     around the vertex (a stored vertex normal is used for a vertex without
//     faces);
//   - sharp bend (kind 2): on an inner edge the angle in [0, pi] between the
//     normals of its two faces; other edges get no value;
//   - curvature (kind 3): k1^2 + k2^2, the sum of the squared principal
//     curvatures (2 / r^2 on a sphere of radius r), from a least-squares
//     quadric fitted over the vertex's neighbours in its normal frame;
//   - highlight (kind 4): the angle in [0, pi] between the vertex normal and
//     the direction;
//   - split line (kind 5): the cosine between the vertex normal and the
//     direction (in [-1, 1]);
//   - extraction: kind 1 gives the boundary edges (one face); kind 2 the inner
//     edges whose value is at or above the threshold; kinds 3 to 5 the edges
//     along the border of the region where the vertex value is at or above
//     the threshold (both ends in the region, one of the edge's faces having
//     a vertex outside it). Edges come in the mesh's edge order.
#pragma once

#include <cstddef>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorMeshExport.h"
#include "KorResult.h"
#include "KorScMesh.h"

class KorJournal;

class KOR_MESH_API KorScMeshConstOp {
 public:
  enum FeatureType : int {
    FeatureBoundary = 1,
    FeatureSharpBend = 2,
    FeatureCurvature = 3,
    FeatureHighlight = 4,
    FeatureSplitLine = 5,
  };

  // The operator works on `mesh`, which must outlive it. The journal, when
  // given, receives one line per operation.
  explicit KorScMeshConstOp(KorScMesh* mesh, KorJournal* journal = nullptr) : mesh_(mesh), journal_(journal) {}

  // Enters into `vertices` every vertex connected to `seed` through edges, in
  // breadth-first order from the seed (edges of a vertex in attachment
  // order); the seed is entered first when it is not in the set yet. `faces`,
  // when given, receives every face of the component in the same walk.
  // Fails for a null seed, a seed of another mesh or a null vertex set.
  KorResult find_component(KorScVertex* seed, KorScVertexSet* vertices, KorScFaceSet* faces) const;

  // Computes the feature values of the kind and leaves them on the mesh.
  // Highlight and split line need a direction (failure without one). Stale
  // values of the same element class from an earlier run are replaced or,
  // where no value can be computed, removed.
  KorResult init_feature_lines(FeatureType kind, const Kor3dDirection* direction = nullptr);

  // Appends to `edges` the mesh edges of the feature kind at the threshold
  // (see the header comment), using the values an earlier init left. When
  // `feature_mesh` is given, each found edge is also copied into it as a
  // face-less edge between copies of its vertices (vertices shared within
  // one call stay shared). With `nearest_chain` and a `point`, only the edges
  // connected (through shared vertices) to the found edge nearest the point
  // are kept.
  KorResult extract_feature_lines(FeatureType kind, double threshold, KorArray<KorScEdge*>& edges,
                                  KorScMesh* feature_mesh, bool nearest_chain, const Kor3dPoint* point) const;

  // The smallest and largest vertex value on the mesh, as the last vertex
  // kind initialisation (curvature) left them. Fails when no vertex has a
  // value.
  KorResult get_feature_curvature_range(double& min, double& max) const;

  // Area-weighted vertex normal; without faces of some area the stored
  // normal; false when there is neither.
  static bool vertex_normal(const KorScVertex* vertex, Kor3dDirection& normal);
  // k1^2 + k2^2 at the vertex; false when too few neighbours span a fit.
  static bool vertex_curvature(const KorScVertex* vertex, double& value);

 private:
  void trace(const char* text) const;

  KorScMesh* mesh_;
  KorJournal* journal_;
};

class KOR_MESH_API KorScMeshModOp {
 public:
  explicit KorScMeshModOp(KorScMesh* mesh, KorJournal* journal = nullptr) : mesh_(mesh), journal_(journal) {}

  // Replaces a face with more than three vertices by triangles over the same
  // vertices (ear clipping in the plane of the face's area vector, so that a
  // simple non-convex polygon is cut inside). The face's edges stay with
  // their attributes; the new diagonals are new edges; the face's attribute
  // goes with the face. The triangles follow the face's cycle orientation and
  // are appended to `new_faces` when given. A triangle is left as it is
  // (success). Fails, changing nothing, for a null face or one of another
  // mesh, a degenerate face (no area), an outline that leaves no ear to cut,
  // or when a diagonal would join vertices that another edge already joins.
  // An outline that crosses itself is not detected: it is cut as given.
  KorResult retriangulate_face(KorScFace* face, KorArray<KorScFace*>* new_faces);

 private:
  KorScMesh* mesh_;
  KorJournal* journal_;
};
