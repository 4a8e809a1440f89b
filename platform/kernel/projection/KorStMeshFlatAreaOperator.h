// KorStMeshFlatAreaOperator: the flat area of a mesh around a seed vertex.
//
// The rule, written down once:
// - The reference normal is the seed's vertex normal (area-weighted mean of
//   the normals of its faces; KorScMeshConstOp::vertex_normal).
// - A face is flat when its normal lies within the maximum angle of the
//   reference normal (angle at most max_angle, both in radians).
// - The area starts with the flat faces around the seed and grows across
//   edges: a flat face joins when it shares an edge with a face already in
//   the area. Faces that touch the area only at a vertex do not join through
//   that vertex.
// - The result is the seed followed by the vertices of the area's faces, in
//   the order in which the walk (breadth-first over faces, each face's
//   vertices in cycle order) first meets them. A seed without flat faces
//   around it gives the seed alone.
// - Mode 0 is the only mode. Refused (Error, no result): no mesh, a seed that
//   is null or of another mesh, a seed without a normal (no face of some area
//   and no stored normal), a maximum angle that is negative or not finite,
//   another mode.
#pragma once

#include <memory>

#include "KorProjectionExport.h"
#include "KorResult.h"
#include "KorScMesh.h"

class KOR_PROJECTION_API KorStMeshFlatAreaOperator {
 public:
  KorStMeshFlatAreaOperator(KorScMesh* mesh, KorScVertex* seed) : mesh_(mesh), seed_(seed) {}

  void set_mode(int mode) { mode_ = mode; }
  void set_max_angle(double angle) { max_angle_ = angle; }
  KorResult perform_operation();
  // Hands the vertex set of the last successful operation over to the caller
  // (who deletes it); null before, after a refusal and on a second call.
  KorScVertexSet* get_result() { return result_.release(); }

 private:
  KorScMesh* mesh_;
  KorScVertex* seed_;
  int mode_ = 0;
  double max_angle_ = 0.0;
  std::unique_ptr<KorScVertexSet> result_;
};
