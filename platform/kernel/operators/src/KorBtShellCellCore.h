// The shell-to-surface core shared by the single cell and the surface from a
// shell: the outer loop of free edges of a set of faces, the turn of the loop
// at each vertex, and one cell spanned by four corners of that loop.
//
// Outer loop: the free edges (used by one directed edge of the faces) of one
// connected set of faces without holes, chained end to start (1e-4). Failure
// (selection not acceptable) for no face, a face with a hole or without a
// surface, faces in pieces, free edges that are not one loop, or fewer than
// four loop edges.
//
// Cell: the four corners split the loop into four sides (chains of edges,
// each edge taking its own parameter length). A Coons patch of the sides
// gives the cell's parametrization; with approximate-support the cell's
// points are the faces' closest points to the Coons patch's (each pass from
// the cell before, the rim always from the sides), otherwise the Coons patch
// itself. One cubic B-spline is fitted to a grid of those points, segments
// doubled from 4 (at most 64, `iterations` times) until the support deviation
// (halfway between the fit's samples) is within the tolerance. The result is
// checked against the Coons frame (no fold, no collapse). Boundary deviation:
// the distance of the cell's sides from the loop's sides (17 samples each).
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorResult.h"

class KorBrFace;
class KorBtContainer;
class KorCgCurve;
class KorCgSplineSurface;

namespace korbt_shell {

struct LoopEdge {
  KorCgCurve* curve = nullptr;  // in loop direction, owned by the loop
  Kor3dPoint start, end;
};

class Loop {
 public:
  Loop() = default;
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  void release();
  std::vector<LoopEdge> edges;
  // The angle by which the loop turns where edge k starts.
  double turn(std::size_t k) const;
};

// The faces, and the faces of the shells, of the containers.
void collect_faces(const KorArray<KorBtContainer*>& containers, std::vector<const KorBrFace*>& faces);

KorResult outer_loop(const std::vector<const KorBrFace*>& faces, Loop& loop);

struct CellSettings {
  bool approximate = true;
  int iterations = 4;
  double tolerance = 1e-3;
};

struct CellResult {
  std::unique_ptr<KorCgSplineSurface> cell;
  double support_max = -1.0;
  KorArray<Kor3dPoint> support_points, support_feet;  // on the cell, on the faces
  KorArray<double> support_values;
  double boundary_max = -1.0;
  KorArray<Kor3dPoint> boundary_points;
  KorArray<double> boundary_values;
};

// corners: four loop vertex indices (vertex k is where edge k starts) in
// loop order. The loop's curves go into the cell's sides (the loop is empty
// afterwards).
KorResult make_cell(const std::vector<const KorBrFace*>& faces, Loop& loop, const std::size_t corners[4],
                    const CellSettings& settings, CellResult& out);

}  // namespace korbt_shell
