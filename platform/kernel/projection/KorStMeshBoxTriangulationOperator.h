// KorStMeshBoxTriangulationOperator: triangulates the points of a scan in
// place: the scan's vertices get triangular faces.
//
// Choices, written down once:
// - Box type 1: all points form one box and are triangulated in their
//   best-fit plane (least-squares plane through the centroid): a Delaunay
//   triangulation of the points' coordinates in that plane. The other box
//   types are not supported (Error). The two further box arguments are
//   accepted and not consulted.
// - Tolerance mode 0: the first tolerance value is the longest edge (3D
//   length, model units) a triangle may have; longer triangles are dropped,
//   so gaps and concave borders of the scan stay open. A value that is not
//   positive keeps every triangle. Other modes are not supported (Error).
// - Points within 1e-12 of the box size of an earlier point in the plane get
//   no triangle. Ties of the Delaunay criterion (points on one circle, e.g.
//   grids) are broken by a deterministic perturbation of 1e-10 of the box
//   size, applied only to the plane coordinates the criterion reads.
// - Triangles are oriented so that their normals point to the side of the
//   fitted plane whose normal has its largest component positive.
// - make_overlaps and optimize are accepted and not consulted.
// - Refused (Error, scan unchanged): no scan, fewer than three vertices, a
//   scan that has faces already, points that do not span a plane.
#pragma once

#include <cstddef>

#include "Kor3d.h"
#include "KorProjectionExport.h"
#include "KorResult.h"

class KorScScan;

class KOR_PROJECTION_API KorStMeshBoxTriangulationOperator {
 public:
  explicit KorStMeshBoxTriangulationOperator(KorScScan* scan) : scan_(scan) {}

  void set_make_overlaps(bool on) { make_overlaps_ = on; }
  void set_optimize(bool on) { optimize_ = on; }
  void set_tolerance_type(int mode, double value, double second) {
    tolerance_mode_ = mode;
    tolerance_ = value;
    tolerance2_ = second;
  }
  void set_box_type(int type, int count, const Kor3dVector& size) {
    box_type_ = type;
    box_count_ = count;
    box_size_ = size;
  }
  KorResult perform_operation();
  // Triangles made by the last successful operation.
  std::size_t n_triangles() const { return n_triangles_; }

 private:
  KorScScan* scan_;
  bool make_overlaps_ = false;
  bool optimize_ = false;
  int tolerance_mode_ = 0;
  double tolerance_ = 0.0;
  double tolerance2_ = 0.0;
  int box_type_ = 1;
  int box_count_ = 0;
  Kor3dVector box_size_{1, 1, 1};
  std::size_t n_triangles_ = 0;
};
