// KorGtFlatRegionOperator: how flat the analysed faces are around each
// vertex of their meshes (types 0 and 1), or under a flat disc (type 2).
//
// Type 0: for each vertex p with normal n (its face's normal at its uv), the
// points of all input meshes within the ball radius of p (a grid over the
// points answers the range query): when every one stays within the
// curvature radius (a height) of the tangent plane at p, the value is 0;
// otherwise the largest angle between n and the normals at those points.
// Type 1: ball radius x the largest absolute principal curvature of the face
// at the vertex's uv; a curvature below the zero-curvature tolerance counts
// as 0. The value goes onto every vertex as a KorScDoubleAttrib.
// Type 2 (disc): every vertex of the disc mesh is projected along the disc's
// normal (the mesh's vertex normal) onto the input faces (the nearest
// intersection of the line, either way, inside a face); its value is the
// angle between the disc normal and the face's normal there (0 and no value
// change where the line meets no face). get_max_distance gives the largest
// projection distance, get_minimal_curvature_direction the principal
// direction of least absolute curvature of the face at the projection of
// the disc's centre (the zero vector when the centre meets no face). Type 2
// takes its faces without meshes.
//
// Failures: no input surface (types 0 and 1) or no disc (type 2), a face
// without surface, a null mesh for types 0 and 1, a ball radius that is not
// above 0 or NaN (types 0 and 1), a negative or NaN curvature radius or
// zero-curvature tolerance, a type outside 0..2, a mesh vertex outside the
// model space (type 0: "KorGtFlatRegionOperator: a mesh vertex lies outside
// the model space").
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorAnalysisExport.h"
#include "KorGtOperator.h"

class KorBrFace;
class KorScMesh;

class KOR_ANALYSIS_API KorGtFlatRegionOperator : public KorGtOperator {
 public:
  explicit KorGtFlatRegionOperator(int type = 0) : type_(type) {}
  void set_flat_region_type(int type) { type_ = type; }
  int get_flat_region_type() const { return type_; }
  void set_curvature_radius(double radius) { curvature_radius_ = radius; }
  void set_ball_radius(double radius) { ball_radius_ = radius; }
  void set_zero_curvature_tolerance(double tolerance) { zero_tolerance_ = tolerance; }
  void set_tolerated_deviation(double deviation) { tolerated_ = deviation; }
  double get_tolerated_deviation() const { return tolerated_; }
  // The face and its mesh (null for type 2); neither owned.
  void add_input_surface(const KorBrFace* face, KorScMesh* mesh);
  // The disc's centre, radius and mesh (not owned).
  void set_input_disc(const Kor3dPoint& centre, double radius, KorScMesh* mesh);
  void clear() override;
  KorResult perform_operation() override;
  double get_max_distance() const { return max_distance_; }
  Kor3dVector get_minimal_curvature_direction() const { return min_direction_; }

 private:
  KorResult flat_angles();
  KorResult curvatures();
  KorResult disc();
  struct Input {
    const KorBrFace* face;
    KorScMesh* mesh;
  };
  int type_;
  double curvature_radius_ = 0.0;
  double ball_radius_ = 0.0;
  double zero_tolerance_ = 0.0;
  double tolerated_ = 0.0;
  std::vector<Input> inputs_;
  Kor3dPoint disc_centre_;
  double disc_radius_ = 0.0;
  KorScMesh* disc_mesh_ = nullptr;
  double max_distance_ = 0.0;
  Kor3dVector min_direction_;
};
