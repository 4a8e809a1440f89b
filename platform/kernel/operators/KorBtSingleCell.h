// KorBtSingleCell: one surface (a single cell) in place of a support of one
// or more faces.
//
// The support's faces (faces, and the faces of shells, of every support
// container) must form one connected piece without holes: one outer loop of
// free edges (edges used by one directed edge of the selection), at least four
// of them. Otherwise is_selection_ok() is false and perform_operation fails.
// The outer loop is split into four sides at its four sharpest corners (the
// vertices where the boundary turns most); each side runs along its chain of
// edges, each edge taking its own parameter length. The Coons patch of the
// four sides gives the cell's parametrization and the frame the result is
// judged against (it must not fold against it).
//
// Shaping: the cell follows the support, or the reference when one is used
// (set_reference(true, container of faces); a reference without faces makes
// the selection not ok). With approximate-support the cell's inside points are
// the shaping faces' closest points (the first pass from the Coons patch's
// points, every later one from the cell before it); without, the inside is
// faired from the boundary alone.
//
// The fit: one B-spline, degree 3 unless the options' orders ask otherwise
// (degree within 1..9, order = degree + 1), 4 segments per direction to start
// (at least the options' minimum), uniform breakpoints, max(3, degree) samples
// per span. Its outer coefficient rows interpolate the four sides (held); with
// continuity 1 the next rows also hold the cross tangents in the shaping
// faces' tangent planes, their normals sampled once per side (257 feet along
// the side, each search seeded from the one before). Segments grow (at most
// the maximal iterations times, up to the options' maximum, never above 64)
// by the factor the deviation asks, (deviation / tolerance)^(1/(degree + 1)),
// with a margin, between 1.25 and 2, until the deviation from the shaping
// faces, measured halfway between the samples, is within the tolerance. While
// the fit's own samples lie more than twice the tolerance away, it grows by
// their distance without measuring.
//
// Trim: with trim the face is bounded by the outer loop itself, one edge per
// free edge of the support (its curve, a straight pcurve along the cell's
// side), and the dependency recorder hears each loop edge's successor
// (Modification); without, the face has the cell's natural boundary.
//
// Deviations: support, the distance of the cell's points halfway between the
// fit's samples from the support (closest points); boundary, the distance of
// the cell's boundary points from the four sides. Result qualities: orders and
// segments of the cell, G0 the deviation from the shaping faces (from the
// sides without approximate-support).
//
// Journal types are kept for callers and tests to read. Failure switch
// (tests): set_next_failure() fails the next run.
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
