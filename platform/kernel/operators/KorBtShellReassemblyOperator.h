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
// positive or fewer than one check point (BadSetting), a face that fails its
// check (InvalidInput). A piece that cannot be oriented gives a warning.
#pragma once

#include "KorArray.h"
#include "KorBtOperator.h"

class KorBrShell;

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
};
