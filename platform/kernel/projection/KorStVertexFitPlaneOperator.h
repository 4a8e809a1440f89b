// KorStVertexFitPlaneOperator: the least-squares plane of a set of mesh
// vertices, with the box of the vertices in the plane's frame.
//
// The rules, written down once:
// - The plane passes through the centroid of the vertices; its normal is the
//   direction of least spread (the eigenvector of the smallest eigenvalue of
//   the vertices' scatter matrix), which minimises the sum of squared
//   distances of the vertices to the plane.
// - The frame (get_coordsys) is orthonormal and right-handed: origin the
//   centroid, x the direction of largest spread, z the normal, y = z * x.
//   Signs: the normal and x each have their component of largest magnitude
//   positive (the first of equal ones), so that points in the global xy
//   plane give the normal (0, 0, 1).
// - get_bbox_on_fitting_plane is the box of the vertices in that frame's
//   coordinates (x, y in the plane, z the signed distance to it).
// - get_max_deviation is the largest distance of a vertex from the plane,
//   measured on the vertices.
// - Refused (Error, results cleared): no iterator, fewer than three vertices,
//   a vertex that is not finite or lies outside model space, and vertices
//   that do not span a plane (coincident or on one line: the root mean
//   square spread across the direction of largest spread is at most
//   same_point_tol).
// Null items of the iterator are skipped.
#pragma once

#include "Kor3d.h"
#include "KorIterator.h"
#include "KorProjectionExport.h"
#include "KorResult.h"

class KorScVertex;

class KOR_PROJECTION_API KorStVertexFitPlaneOperator {
 public:
  // The iterator is not owned and must live until perform_operation returns.
  explicit KorStVertexFitPlaneOperator(KorIterator<KorScVertex*>* vertices) : vertices_(vertices) {}

  KorResult perform_operation();

  // Results of the last successful operation (the xy plane, an empty box,
  // the global frame and 0 before or after a refusal).
  const Kor3dPlane& get_fitting_plane() const { return plane_; }
  const Kor3dBBox& get_bbox_on_fitting_plane() const { return box_; }
  const Kor3dCoordSys& get_coordsys() const { return frame_; }
  double get_max_deviation() const { return max_deviation_; }
  int n_vertices() const { return n_vertices_; }

 private:
  KorIterator<KorScVertex*>* vertices_;
  Kor3dPlane plane_;
  Kor3dBBox box_;
  Kor3dCoordSys frame_;
  double max_deviation_ = 0.0;
  int n_vertices_ = 0;
};
