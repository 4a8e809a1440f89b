// ScTesselationFactory: turns a surface (KorCgSurface, over its whole uv box)
// or a face (KorBrFace, trimmed by its loops or with its natural boundary)
// into a triangle mesh: a kernel mesh (a KorScScan from tesselate, a
// KorScMesh1 from tesselate_as_mesh) or the plain ScTriangleMesh.
//
// Modes:
//   1 absolute tolerance  every point of every triangle lies within the
//                         tolerance of the surface point of the same (u, v)
//                         (the chordal deviation, measured and kept in the
//                         mesh); boundary points lie on the trimming curves
//   2 relative tolerance  as 1 with tolerance = value * length of the
//                         diagonal of the entity's box
//   0 isoparametric       the uv box divided into steps_u x steps_v cells; the
//                         grid points inside the face are vertices, boundary
//                         chords span at most one cell; no tolerance applies
// The edge length, when set above 0, also limits the length in space of every
// triangle edge (in every mode). Defaults: mode 1 with tolerance 0.01 (model
// units), no edge length, uv and normal generation off, at most 1,000,000
// vertices per mesh.
//
// A mesh answers the settings of the factory at the time of the call: uv per
// vertex when uv generation is on, the face's unit normal per vertex (the
// surface normal, reversed for a face of orientation 1; where the surface
// normal vanishes, the mean of the adjacent triangle normals) when normal
// generation is on. The vertices of a kernel mesh always carry their (u, v)
// (KorScVertex::uv), whatever the uv setting, since its callers rely on it;
// their normals follow the normal setting. Kernel meshes have one face per
// triangle (vertex cycle as in the ScTriangleMesh, vertices in the same
// order), with the edges shared between neighbouring triangles, and no
// element attributes.
//
// Results: tesselate returns a new mesh that the caller owns, or null with a
// failed last_result() saying why (no entity, an entity that is neither a
// surface nor a face, a face without surface, an open or crossing trimming
// loop, a bad setting, too many vertices needed). A mesh whose measured
// deviation exceeds the tolerance (a surface too irregular to be followed)
// comes with a warning result.
//
// Test switch: fail_next(n) makes the next n tessellations (of any factory in
// the process) fail with the given result and return null.
#pragma once

#include <cstddef>

#include "KorObject.h"
#include "KorResult.h"
#include "KorTessellationExport.h"
#include "ScTriangleMesh.h"

class KorJournal;
class KorScMesh;
class KorScScan;

class KOR_TESSELLATION_API ScTesselationFactory {
 public:
  enum Mode : int { ByIsoparameter = 0, ByAbsoluteTolerance = 1, ByRelativeTolerance = 2 };

  // The journal (not owned, may be null) receives one line per tessellation.
  explicit ScTesselationFactory(KorJournal* journal = nullptr);

  void set_tesselation_by_absolute_tolerance(double tolerance);
  void set_tesselation_by_relative_tolerance(double tolerance);
  void set_tesselation_by_isoparameter(int steps_u, int steps_v);
  // Mode 1 (absolute) or 2 (relative) with its tolerance; mode 0 keeps the
  // current step counts. Another mode makes the next tessellation fail.
  void set_tesselation_mode(int mode, double value);
  // Longest edge in space; 0 or less: no limit.
  void set_edge_length(double length);
  void set_normal_generation(bool on) { normals_ = on; }
  void set_uv_attribute_generation(bool on) { uvs_ = on; }
  void set_max_vertices(std::size_t count) { max_vertices_ = count; }

  int tesselation_mode() const { return mode_; }
  double tolerance() const { return tolerance_; }
  int steps_u() const { return steps_u_; }
  int steps_v() const { return steps_v_; }
  double edge_length() const { return edge_length_; }
  bool normal_generation() const { return normals_; }
  bool uv_attribute_generation() const { return uvs_; }
  std::size_t max_vertices() const { return max_vertices_; }

  // A new kernel mesh of the surface or face (owned by the caller), or null.
  KorScScan* tesselate(const KorObject* entity);
  KorScMesh* tesselate_as_mesh(const KorObject* entity);
  // A new triangle mesh of the surface or face (owned by the caller), or null.
  ScTriangleMesh* tesselate_triangles(const KorObject* entity);
  // The same with the result: mesh is set on success (and on a warning),
  // null on failure; a mesh the pointer held before is not touched.
  KorResult tesselate(const KorObject* entity, ScTriangleMesh*& mesh);
  // Copies a triangle mesh into the kernel mesh `target` (empty or not; the
  // triangles are added), with uv on every vertex when the triangle mesh has
  // them and normals when it has them.
  static KorResult copy_to_kernel_mesh(const ScTriangleMesh& triangles, KorScMesh& target);

  // Result of the last tessellation of this factory.
  const KorResult& last_result() const { return last_; }

  // ---- test switch
  static void fail_next(
      int count = 1, const KorResult& result = KorResult::failure("tessellation refused by the test failure switch"));
  static int pending_failures();

 private:
  KorJournal* journal_;
  int mode_ = ByAbsoluteTolerance;
  double tolerance_ = 0.01;
  int steps_u_ = 1;
  int steps_v_ = 1;
  double edge_length_ = 0.0;
  bool normals_ = false;
  bool uvs_ = false;
  std::size_t max_vertices_ = 1000000;
  KorResult last_;
};
