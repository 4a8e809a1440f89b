// KorBtSingleCell: one surface (a single cell) in place of a support of one
// or more faces.
//
// The support's faces (faces, and the faces of shells, of every support
// container) must form one connected piece without holes: one outer loop of
// free edges (edges used by one directed edge of the selection). Otherwise
// is_selection_ok() is false and perform_operation fails. The outer loop is
// split into four sides at its four sharpest corners (the vertices where the
// boundary turns most); each side runs along its chain of edges, each edge
// taking its own parameter length. A Coons patch of the four sides gives the
// cell's parametrization; with approximate-support the cell's points are the
// support's closest points to the Coons patch's, otherwise the Coons patch
// itself (the inside faired from the boundary alone). One cubic B-spline is
// fitted to a grid of those points, segments doubled (at most the maximal
// iterations times) until the support deviation is within the tolerance.
// With trim the face keeps the outer loop as its boundary: the cell spans
// exactly that loop, so its natural boundary is that loop.
//
// Deviations: support, the distance of the cell's points halfway between the
// fit's samples from the support (closest points); boundary, the distance of
// the cell's boundary points from the four sides.
//
// Continuity, reference, journal types are kept for callers and tests to
// read. Failure switch (tests): set_next_failure() fails the next run.
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorGtApproximationOptions.h"
#include "KorGtOperatorResultQualities.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBtContainer;
class KorCgEntity;
class KorCgSurface;
class KorObjectDependency;

class KOR_OPERATORS_API KorBtSingleCell {
 public:
  KorBtSingleCell();
  ~KorBtSingleCell();
  KorBtSingleCell(const KorBtSingleCell&) = delete;
  KorBtSingleCell& operator=(const KorBtSingleCell&) = delete;

  void set_surface_journal_type(int type) { surface_journal_type_ = type; }
  int surface_journal_type() const { return surface_journal_type_; }
  void set_dependency_recorder(KorObjectDependency* recorder) { recorder_ = recorder; }
  void set_support(const KorArray<KorBtContainer*>& support) { support_ = support; }
  void set_reference(bool use, KorBtContainer* reference) {
    use_reference_ = use;
    reference_ = reference;
  }
  bool use_reference() const { return use_reference_; }
  KorBtContainer* reference() const { return reference_; }
  void set_trim(bool trim) { trim_ = trim; }
  bool trim() const { return trim_; }
  void set_continuity(int continuity) { continuity_ = continuity; }
  int continuity() const { return continuity_; }
  void set_maximal_iterations(int iterations) { iterations_ = iterations; }
  int maximal_iterations() const { return iterations_; }
  void set_approximate_support(bool approximate) { approximate_ = approximate; }
  bool approximate_support() const { return approximate_; }
  void set_approximation_parameters(const KorGtApproximationOptions& options) { options_ = options; }
  void set_journal_output_type(int type) { journal_output_type_ = type; }
  int journal_output_type() const { return journal_output_type_; }

  KorResult perform_operation();
  bool is_selection_ok() const { return selection_ok_; }
  // The result shell (handed over) and temporary objects.
  void get_result_objects(KorArray<KorCgEntity*>& objects);
  void get_temporary_objects(KorArray<KorCgEntity*>& objects);
  // Maxima (-1 before a run), points and values.
  double get_deviation_support(KorArray<Kor3dPoint>& points, KorArray<double>& values) const;
  double get_deviation_boundary(KorArray<Kor3dPoint>& points, KorArray<double>& values) const;
  const KorGtOperatorResultQualities& get_result_qualities() const { return qualities_; }

  static void set_next_failure();

 private:
  int surface_journal_type_ = 0;
  KorObjectDependency* recorder_ = nullptr;
  KorArray<KorBtContainer*> support_;
  bool use_reference_ = false;
  KorBtContainer* reference_ = nullptr;
  bool trim_ = false;
  int continuity_ = 0;
  int iterations_ = 4;
  bool approximate_ = true;
  KorGtApproximationOptions options_;
  int journal_output_type_ = 0;
  bool selection_ok_ = true;
  std::vector<KorCgEntity*> results_;
  double support_max_ = -1.0, boundary_max_ = -1.0;
  KorArray<Kor3dPoint> support_points_, boundary_points_;
  KorArray<double> support_values_, boundary_values_;
  KorGtOperatorResultQualities qualities_;
};
