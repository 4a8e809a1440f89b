// KorBtShellReassemblyOperator: sews the faces of several shells. Copies of
// all faces (one copy run) are sewn: vertices within the model resolution
// merge (the first one met stays), edges between merged vertices merge when
// their curves agree within the resolution at the check points. An edge that
// would be used by more than two faces is merged only when non-manifold
// edges are permitted; a vertex around which the faces fall into separate
// fans is split again (one vertex per fan) unless non-manifold vertices are
// permitted. In shell-merge mode every connected piece of faces becomes one
// shell; in topology-recognition mode every input shell stays one shell
// (edges sewn across shells are shared between them). Result shells are
// oriented (outward when closed) and their shapes evaluated.
//
// Failures (KorBtErr numbers): no shells (NoInput), a resolution that is not
// positive, or not small against the model (it would merge two vertices of
// one face), or fewer than one check point (BadSetting), a face that fails its
// check or lies outside the model space (InvalidInput). A piece that cannot
// be oriented gives a warning.
//
// Options of the shell-assembly callers (all off by default):
//  - set_sew_input_faces: the result shells hold the input faces themselves
//    (taken out of the input shells, which are left empty) instead of copies,
//    so that callers can follow each face from input to result;
//  - set_refuse_non_manifold: an edge that would be used by more than two
//    faces, or a vertex around which the faces fall into separate fans, is
//    not left free or split but refuses the run with error number
//    NonManifold (23) unless permitted; get_non_manifold_edges and
//    get_non_manifold_vertices then name them (entities of the faces sewn;
//    the ends of a refused edge are not named as vertices again);
//  - set_use_only_boundary_edges: only free edges (one use in their input)
//    are sewn;
//  - T-junctions: a vertex lying inside a free edge within the resolution
//    splits that edge there (always); set_suppress_self_projection keeps a
//    shell's own vertices from splitting its own edges;
//  - set_disable_pass_through_of_a_single_shell: otherwise a lone input
//    shell comes back unchanged (the input shell itself is the result, not
//    sewn and not owned by the operator).
// Vertices are clustered through a spatial hash of cell size the resolution,
// and edges are matched only against edges between the same merged
// vertices: no all-pairs search.
#pragma once

#include "KorArray.h"
#include "KorBtOperator.h"

class KorBrEdge;
class KorBrFace;
class KorBrShell;
class KorBrVertex;

class KOR_OPERATORS_API KorBtShellReassemblyOperator : public KorBtOperator {
 public:
  // Recorder, non-manifold edges permitted, non-manifold vertices permitted,
  // check points per edge, model resolution, shell-merge mode.
  KorBtShellReassemblyOperator(KorObjectDependency* recorder = nullptr, bool non_manifold_edges = false,
                               bool non_manifold_vertices = false, int check_points = 3, double model_resolution = 0.02,
                               bool merge_mode = true);
  KorBtShellReassemblyOperator(const KorBtShellReassemblyOperator&) = delete;
  KorBtShellReassemblyOperator& operator=(const KorBtShellReassemblyOperator&) = delete;
  ~KorBtShellReassemblyOperator() override;

  // Appends a shell (read, not owned); null or a shell already held changes
  // nothing.
  void add_shell(KorBrShell* shell);
  const KorArray<KorBrShell*>& get_shells() const { return shells_; }
  void set_edges_non_manifold_permitted(bool permitted) { nm_edges_ = permitted; }
  bool get_edges_non_manifold_permitted() const { return nm_edges_; }
  void set_vertices_non_manifold_permitted(bool permitted) { nm_vertices_ = permitted; }
  bool get_vertices_non_manifold_permitted() const { return nm_vertices_; }
  void set_number_of_check_points(int n) { check_points_ = n; }
  int get_number_of_check_points() const { return check_points_; }
  void set_shell_merge_mode() { merge_ = true; }
  void set_topology_recognition_mode() { merge_ = false; }
  bool get_shell_merge_mode() const { return merge_; }

  // Error number of a refused non-manifold result.
  static constexpr int NonManifold = 23;

  void set_sew_input_faces(bool sew) { sew_inputs_ = sew; }
  void set_refuse_non_manifold(bool refuse) { refuse_nm_ = refuse; }
  void set_use_only_boundary_edges(bool only) { boundary_only_ = only; }
  void set_suppress_self_projection(bool suppress) { suppress_self_ = suppress; }
  bool get_suppress_self_projection() const { return suppress_self_; }
  void set_disable_pass_through_of_a_single_shell() { no_pass_through_ = true; }
  // After a refusal with NonManifold: the offending edges and vertices.
  const KorArray<KorBrEdge*>& get_non_manifold_edges() const { return nm_edge_list_; }
  const KorArray<KorBrVertex*>& get_non_manifold_vertices() const { return nm_vertex_list_; }
  // The result shells as a range.
  KorBrShell* const* shells_begin() const { return results_.begin(); }
  KorBrShell* const* shells_end() const { return results_.end(); }

  // Forgets the shells and the results.
  void clear() override;
  KorResult perform_operation() override;
  // Copies of the shells, each named "Shells".
  KorResult get_input_model(KorBrContainer* container) const override;
  // The result shells.
  KorResult get_result_model(KorBrContainer* container) const override;
  const KorArray<KorBrShell*>& get_result_shells() const { return results_; }

 private:
  void release_results();

  KorArray<KorBrShell*> shells_;
  bool nm_edges_ = false;
  bool nm_vertices_ = false;
  int check_points_ = 3;
  bool merge_ = true;
  KorArray<KorBrShell*> results_;
  bool sew_inputs_ = false;
  bool refuse_nm_ = false;
  bool boundary_only_ = false;
  bool suppress_self_ = false;
  bool no_pass_through_ = false;
  bool passed_through_ = false;  // results_ holds the lone input shell, not owned
  KorArray<KorBrEdge*> nm_edge_list_;
  KorArray<KorBrVertex*> nm_vertex_list_;
  KorArray<KorBrFace*> refused_faces_;  // copies held while the lists above name their entities
};
