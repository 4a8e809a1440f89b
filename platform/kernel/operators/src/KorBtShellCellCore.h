// The shell-to-surface core shared by the single cell and the surface from a
// shell: the outer loop of free edges of a set of faces, the turn of the loop
// at each vertex, and one cell spanned by four corners of that loop.
//
// Outer loop: the free edges (used by one directed edge of the faces) of one
// connected set of faces without holes, chained end to start (1e-4). Failure
// (selection not acceptable) for no face, a face with a hole or without a
// surface, faces in pieces, free edges that are not one loop, or fewer than
// four loop edges. Each loop edge remembers its edge, the face it bounds and
// the uv of its ends there (seeds that spare later searches a global start).
//
// Cell: the four corners split the loop into four sides (chains of edges,
// each edge taking its own parameter length). The Coons patch of the sides
// gives the cell's parametrization and the frame the result is judged against
// (no fold, no collapse). The shaping faces are the reference when one is
// given, else the support. With approximate the cell's inside points are the
// shaping faces' closest points (the first pass from the Coons patch's points,
// every later one from the cell before it, each search seeded from a
// neighbouring sample's foot); without, the inside is faired from the
// boundary alone.
//
// The fit: one B-spline of the limits' degree per direction, starting at the
// limits' segments, uniform breakpoints, max(3, degree) samples per span. Its
// outer coefficient rows interpolate the four sides (held); with continuity 1
// the next rows also hold the cross tangents in the shaping faces' tangent
// planes, their normals sampled once per side (257 feet along the side, each
// search seeded from the one before). Segments grow (at most `iterations`
// times, up to the limits' maximum) by the factor the deviation asks,
// (deviation / tolerance)^(1/(degree + 1)) with a margin, between 1.25 and 2,
// until the deviation from the shaping faces, measured halfway between the
// samples, is within the tolerance. While the fit's own samples lie more than
// twice the tolerance away it grows by their distance without measuring.
//
// Deviations: support, the distance of the cell's points halfway between the
// fit's samples from the support (always the support, also when a reference
// shapes the cell); boundary, the distance of the cell's sides from the
// loop's sides (17 samples each).
//
// Trim: the face is bounded by the outer loop itself, one edge per loop edge
// (its curve, a straight pcurve along the cell's side).
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorBrFace.h"
#include "KorResult.h"

class KorBrEdge;
class KorBtContainer;
class KorCgCurve;
class KorCgSplineSurface;
class KorGtApproximationOptions;

namespace korbt_shell {

struct LoopEdge {
  KorCgCurve* curve = nullptr;  // in loop direction, owned by the loop
  Kor3dPoint start, end;
  const KorBrEdge* edge = nullptr;  // the faces' edge it came from
  std::size_t face = 0;             // the face it bounds, and the uv of its ends there
  KorUVPar start_uv, end_uv;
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

// Degree and segment range of one direction of the cell.
struct CellLimits {
  int degree = 3;
  int start_segments = 4;
  int max_segments = 64;
};

// The limits of direction dir (0 u, 1 v) from the options' orders and
// segmentation: degree within 1..9 (order = degree + 1, 3 unless the orders
// ask otherwise), at most 64 segments, starting at 4 or the options' minimum.
CellLimits cell_limits(const KorGtApproximationOptions& options, int dir);

struct CellSettings {
  bool approximate = true;
  int iterations = 4;
  double tolerance = 1e-3;
  int continuity = 0;  // 1: cross tangents in the shaping faces' tangent planes
  // Faces that shape the cell in place of the support (none: the support).
  const std::vector<const KorBrFace*>* reference = nullptr;
  CellLimits limits[2];
  bool trim = false;  // the face bounded by the outer loop (CellResult::face)
};

struct CellResult {
  // The cell, or with trim the face on it (the cell is then the face's).
  std::unique_ptr<KorCgSplineSurface> cell;
  std::unique_ptr<KorBrFace> face;
  // The deviation from the shaping faces (the support's without a reference).
  double shaped_max = -1.0;
  double support_max = -1.0;
  KorArray<Kor3dPoint> support_points, support_feet;  // on the cell, on the faces
  KorArray<double> support_values;
  double boundary_max = -1.0;
  KorArray<Kor3dPoint> boundary_points;
  KorArray<double> boundary_values;
  // The faces' edges of the loop in the order of the sides (the trimmed face's edges' order).
  std::vector<const KorBrEdge*> loop_edges;
};

// corners: four loop vertex indices (vertex k is where edge k starts) in
// loop order. The loop's curves go into the cell's sides (the loop is empty
// afterwards).
KorResult make_cell(const std::vector<const KorBrFace*>& faces, Loop& loop, const std::size_t corners[4],
                    const CellSettings& settings, CellResult& out);

}  // namespace korbt_shell
