// KorGtHeadImpactOperator: where a head-form ball can touch the analysed
// faces, and how sharply they are curved there.
//
// Inputs: analysed faces with their meshes (add_input_surface; each vertex
// carries its uv on the face, as the tessellation gives it), obstacle faces
// offset by their own distance (add_separate_surface), and faces on which
// the head meets the analysed faces through a layer of their own thickness
// d (add_individual_surface). An inverted face is approached from the other
// side.
//
// For each vertex of each input mesh: n is the face's normal at the vertex
// (the surface normal, reversed for orientation 1 and again when inverted);
// the ball of the ball radius R lies on the n side tangent at the vertex,
// centre c = p + R n (R + d when the vertex lies on an individual face, within
// the mesh tolerance). The vertex is touched when no triangle of the input
// meshes or of the obstacles (the separate faces tessellated within the mesh
// tolerance and moved by their distance along their normal) comes nearer to
// c than R - mesh tolerance (a bounding volume hierarchy over all triangles).
// A touched vertex gets the signed principal curvature of largest magnitude
// of its face at its uv, convex (bending away from the ball) positive,
// concave negative; on an individual face of thickness d it is k / (1 + d k),
// the curvature of the layer's outer side; the value is clamped to the
// curvature range. An untouched vertex gets 0. Where the surface's frame
// degenerates (a pole) the curvature is taken a thousandth of the uv box
// towards the box's centre. The value goes onto the vertex as a
// KorScDoubleAttrib (replacing any attribute it had), on every vertex.
// Touched vertices whose value exceeds 1 / curvature radius are counted
// (get_number_of_sharp_vertices).
//
// Failures: no input surface, a face without surface or a null mesh, a ball
// radius or mesh tolerance that is not above 0 (or NaN), a curvature range
// that is empty or NaN, a separate or individual distance that is not
// finite, a separate face that cannot be tessellated.
#pragma once

#include <vector>

#include "KorAnalysisExport.h"
#include "KorGtOperator.h"

class KorBrFace;
class KorScMesh;

class KOR_ANALYSIS_API KorGtHeadImpactOperator : public KorGtOperator {
 public:
  KorGtHeadImpactOperator() = default;
  void set_ball_radius(double radius) { ball_radius_ = radius; }
  void set_curvature_radius(double radius) { curvature_radius_ = radius; }
  void set_curvature_range(double low, double high) {
    range_low_ = low;
    range_high_ = high;
  }
  void set_mesh_tolerance(double tolerance) { mesh_tolerance_ = tolerance; }
  // The face and its mesh (neither owned; both must outlive the run).
  void add_input_surface(const KorBrFace* face, KorScMesh* mesh, bool inverted);
  void add_separate_surface(const KorBrFace* face, double distance, bool inverted);
  void add_individual_surface(const KorBrFace* face, double distance, bool inverted);
  void clear() override;
  KorResult perform_operation() override;
  int get_number_of_sharp_vertices() const { return sharp_; }

 private:
  struct Input {
    const KorBrFace* face;
    KorScMesh* mesh;
    bool inverted;
  };
  struct Other {
    const KorBrFace* face;
    double distance;
    bool inverted;
  };
  double ball_radius_ = 80.0;
  double curvature_radius_ = 10.0;
  double range_low_ = -100.0, range_high_ = 100.0;
  double mesh_tolerance_ = 0.1;
  std::vector<Input> inputs_;
  std::vector<Other> separate_;
  std::vector<Other> individual_;
  int sharp_ = 0;
};
