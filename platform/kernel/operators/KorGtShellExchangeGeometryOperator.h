// KorGtShellExchangeGeometryOperator: puts new surfaces into the faces of a
// shell and keeps the shell's topology: the edges and vertices stay, only
// their geometry follows the new surfaces.
//
// The face's surface curves are kept: a new surface must carry the face in
// the same uv domain (a refit of the face's surface does; a natural face whose
// new surface has another uv box has its boundary mapped linearly onto it, as
// KorBr_replace_geometry does).
//
// perform_operation, for the faces that got a surface (add_face_surface_relation):
//  1. Measures first, changes nothing yet. Every edge of those faces is seen
//     from each face of the shell that uses it, on that face's new surface
//     (or its present one): S(c(t)) of the directed edge. The edge gap is the
//     largest distance of either side's points from the other side (24
//     samples per side, closest points on the other side); a gap above the
//     maximum edge tolerance fails. Every vertex of those edges goes to the
//     mean of the ends that meet there (all edges of the shell at the
//     vertex, their faces' new or present surfaces); an end farther from that
//     point than the maximum vertex tolerance fails.
//  2. Installs the surfaces (KorBr_replace_geometry, no topology update).
//  3. Rebuilds every such edge: a free edge gets the space curve S(c(t)) of its
//     face (KorBrUtils::KorBrSurfaceCurve_Get3dCurve); an edge shared by two
//     faces gets a cubic spline fitted to the midpoints of the two sides,
//     running from vertex to vertex; the edge's tolerance grows to what the
//     new curve may miss either side by (half the gap plus the fit's measured
//     deviation) when that is more than it had. The vertices move, and a
//     vertex's tolerance grows to the largest distance of the ends that meet
//     there when that is more than it had.
// On failure nothing of the shell changed and the surfaces stay with the
// operator (deleted with it or by clear()).
//
// Failures: no shell, a relation for a face of another shell, a non-finite
// or negative maximum tolerance, a gap above a maximum (the message names
// the edge or vertex gap), a curve that cannot be rebuilt.
#pragma once

#include <vector>

#include "KorGtOperator.h"
#include "KorOperatorsExport.h"

class KorBrFace;
class KorBrShell;
class KorCgSurface;

class KOR_OPERATORS_API KorGtShellExchangeGeometryOperator : public KorGtOperator {
 public:
  // The shell (not owned; may be null until set_shell) and the two maximum
  // tolerances.
  KorGtShellExchangeGeometryOperator(KorBrShell* shell, double max_edge_tolerance, double max_vertex_tolerance);
  ~KorGtShellExchangeGeometryOperator() override;
  KorGtShellExchangeGeometryOperator(const KorGtShellExchangeGeometryOperator&) = delete;
  KorGtShellExchangeGeometryOperator& operator=(const KorGtShellExchangeGeometryOperator&) = delete;

  void set_shell(KorBrShell* shell) { shell_ = shell; }
  KorBrShell* shell() const { return shell_; }
  void set_max_shell_edge_tolerance(double tolerance) { max_edge_ = tolerance; }
  void set_max_shell_vertex_tolerance(double tolerance) { max_vertex_ = tolerance; }

  // The face is to take the surface, which the operator takes over in every
  // case (a null face or surface: failure, the surface deleted). A second
  // relation for the same face replaces the first (whose surface goes).
  KorResult add_face_surface_relation(KorBrFace* face, KorCgSurface* surface);
  std::size_t n_relations() const { return relations_.size(); }

  // Forgets the shell and the relations (their surfaces go); the tolerances stay.
  void clear() override;
  KorResult perform_operation() override;

  // What the last perform_operation measured.
  double get_max_edge_gap() const { return edge_gap_; }
  double get_max_vertex_gap() const { return vertex_gap_; }

 private:
  struct Relation {
    KorBrFace* face;
    KorCgSurface* surface;  // owned until installed
  };
  void drop_relations();

  KorBrShell* shell_;
  double max_edge_;
  double max_vertex_;
  std::vector<Relation> relations_;
  double edge_gap_ = 0.0;
  double vertex_gap_ = 0.0;
};
