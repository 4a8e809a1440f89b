// The N-sided constrained fill: settings, the failure switch, the run with
// its single surface or several surfaces, and the measured deviations.
#include "KorFill.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <algorithm>
#include <cmath>
#include <limits>

#include "KelCgDist.h"
#include "KorApFit.h"
#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurfaceJet.h"
#include "KorFailureSwitch.h"
#include "KorFillInternal.h"
#include "KorGtBoundaryContinuity.h"
#include "KorGtDomainMode.h"
#include "KorGtTransfinitePatch.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {
// Shared by the KorFill objects rather than held by one, so an armed number goes to whichever
// run() takes it first.
KorFailureSwitch<int> g_fill_failure;  // armed with the failure number
}  // namespace

void KorFill::set_next_failure(int number) {
  g_fill_failure.arm(number);
}

// Only stores its arguments. In a single-surface run the result container and the recorder are
// first used once the shell exists, so both must still be alive then.
KorFill::KorFill(int surface_journal_type, KorObjectDependency* recorder, KorBtContainer* result,
                 KorBtContainer* temporary, bool use_target_qualifier, bool recognize_shell_topology,
                 bool check_reference_input, bool behaviour_of_version5, bool behaviour_of_version6)
    : journal_type_(surface_journal_type),
      recorder_(recorder),
      result_(result),
      temporary_(temporary),
      use_target_qualifier_(use_target_qualifier),
      recognize_shell_topology_(recognize_shell_topology),
      check_reference_input_(check_reference_input),
      behaviour5_(behaviour_of_version5),
      behaviour6_(behaviour_of_version6) {}

KorFill::~KorFill() = default;

// Fill type 1 also needs a reference, type 2 builds several surfaces around a star, and other
// values give one surface without a reference. Values are not checked here but in run().
void KorFill::set_parameter(int fill_type, double max_gap, double max_kink) {
  fill_type_ = fill_type;
  max_gap_ = max_gap;
  max_kink_ = max_kink;
}

// The container is kept by pointer and read in run(), so it must outlive that call.
void KorFill::set_curves(KorBtContainer* curves, const KorArray<int>& continuities,
                         const KorArray<Kor3dPoint>& positions) {
  curves_ = curves;
  codes_ = continuities;
  positions_ = positions;
}

// `max_iterations` counts refits after the first: 0 allows one fit, 2 up to three, and a negative
// value sets no limit.
void KorFill::set_single_surface(bool trim, double min_kink, int max_iterations) {
  trim_ = trim;
  min_kink_ = min_kink;
  max_iterations_ = max_iterations;
}

// Used for fill type 2 only. run() refuses an order outside 2 to 8, and lists of different length,
// since position i belongs with plane i.
void KorFill::set_multiple_surface(int order, double edge_influence, double flatness,
                                   const KorArray<Kor3dPoint>& positions, const KorArray<Kor3dPlane>& planes,
                                   double scaling) {
  order_ = order;
  edge_influence_ = edge_influence;
  flatness_ = flatness;
  star_positions_ = positions;
  star_planes_ = planes;
  scaling_ = scaling;
  scaling_used_ = scaling;
}

// After a single-surface run the lists are parallel, one entry per boundary piece. A run that
// stopped before measuring gives -1 and empty lists.
double KorFill::point_deviations(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = point_positions_;
  values = point_values_;
  return point_max_;
}

// Negative angle measures are stored as 0, so a 0 here does not prove that an angle was measured.
double KorFill::angle_deviations(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = angle_positions_;
  values = angle_values_;
  return angle_max_;
}

// Deviations are left alone, so a failure after the measurement, such as a refused trim, still
// lets the caller read them.
KorResult KorFill::fail(int number, const char* message) {
  error_ = number;
  // A failed run has no result whose continuity could be reported.
  states_.clear();
  return KorResult::failure(message);
}

// Resets the outputs, checks the settings, prepares the loop through Impl, then either hands over
// to run_multiple or fits one surface, refining until the pieces meet their tolerances or a limit
// is reached. Missing the tolerances is not a failure: the last surface is kept and the states and
// deviations show the shortfall.
KorResult KorFill::run() {
  error_ = 0;
  selection_ok_ = true;
  states_.clear();
  star_positions_used_.clear();
  star_planes_used_.clear();
  star_normals_.clear();
  point_max_ = angle_max_ = curvature_max_ = -1.0;
  point_positions_.clear();
  angle_positions_.clear();
  point_values_.clear();
  angle_values_.clear();
  qualities_.clear();
  corners_ = 0;
  // Taken after the reset but before the input checks, so the armed number is reported even when
  // there are no curves.
  if (const std::optional<int> injected = g_fill_failure.take()) {
    return fail(*injected, "fill: failure asked for");
  }
  // An empty selection is a warning: error_ stays 0 and only selection_ok_ tells it apart.
  if (!curves_ || curves_->empty() || (fill_type_ == 1 && (!reference_ || reference_->empty()))) {
    selection_ok_ = false;
    return KorResult::warning("fill: nothing to fill");
  }
  if (!Finite(max_gap_) || !Finite(max_kink_) || !Finite(min_kink_) || max_gap_ < 0.0)
    return fail(UnusableSettings, "fill: unusable gap or kink");
  const double tol0 =
      options_.get_G0_length_tolerance() > 0.0 ? options_.get_G0_length_tolerance() : options_.effective_tolerance();
  // The G2 tolerance is set in percent and compared as a fraction: 5 becomes 0.05.
  const double tol1 = options_.get_G1_angle_tolerance(), tol2 = options_.get_G2_relative_tolerance() / 100.0;
  // A NaN tolerance would make each `>` test in the fit loop false and so pass any surface as met.
  if (!Finite(tol0) || !Finite(tol1) || !Finite(tol2) || tol1 <= 0.0 || tol2 <= 0.0)
    return fail(UnusableSettings, "fill: unusable tolerances");
  if (fill_type_ == 2) {
    if (!Finite(scaling_) || !Finite(flatness_) || !Finite(edge_influence_) || order_ < 2 || order_ > 8)
      return fail(UnusableSettings, "fill: unusable star settings");
    if (star_positions_.size() != star_planes_.size()) return fail(InconsistentStarData, "fill: star lists differ");
    for (const Kor3dPlane& p : star_planes_)
      if (p.normal().is_null()) return fail(InconsistentStarData, "fill: a star plane without normal");
    for (const Kor3dPoint& p : star_positions_)
      if (!Finite(p.x()) || !Finite(p.y()) || !Finite(p.z())) return fail(UnusableSettings, "fill: star position");
  }

  Impl impl(*this);
  impl.gap = std::max(max_gap_, 1e-6);
  // Each step returns 0 or the error number to report. The order matters: chaining needs the
  // gathered pieces, and the plane is oriented by the direction of the chained loop.
  if (int e = impl.gather()) return fail(e, "fill: no boundary piece");
  if (int e = impl.chain()) return fail(e, "fill: the boundary is not closed");
  corners_ = impl.corners();
  if (int e = impl.plane()) return fail(e, "fill: the loop cannot be filled");
  if (int e = impl.neighbours()) return fail(e, "fill: continuity settings");
  std::vector<Eigen::Vector3d> refData;
  if (fill_type_ == 1)
    if (int e = impl.reference(refData)) return fail(e, "fill: the reference does not cover the loop");
  if (fill_type_ == 2) return run_multiple(impl, tol0, tol1);

  int maxSegments = options_.get_maximum_segmentation(2, 0);
  if (maxSegments <= 0) maxSegments = 64;
  maxSegments = std::min(maxSegments, 64);
  // With a limit of 20 the fits use 8, 16 and 20 segments; with a limit of 5 the first fit already
  // uses 5.
  int segments = std::min(8, maxSegments);
  std::unique_ptr<KorCgSplineSurface> surface;
  Impl::Measure measured;
  for (int pass = 0;; ++pass) {
    int error = 0;
    std::unique_ptr<KorCgSplineSurface> next(impl.fit(segments, refData, error));
    if (!next) return fail(error ? error : UnsoundResult, "fill: no surface");
    measured = impl.measure(*next, segments);
    surface = std::move(next);
    bool met = true;
    for (std::size_t k = 0; k < impl.pieces.size(); ++k) {
      const int req = impl.pieces[k].required;
      // A negative g1 or g2 does not block `met`, yet the state computed further down will not
      // credit that level.
      if (measured.g0[k] > tol0 || (req >= 1 && measured.g1[k] > tol1) || (req >= 2 && measured.g2[k] > tol2))
        met = false;
    }
    if (met || segments >= maxSegments || (max_iterations_ >= 0 && pass >= max_iterations_)) break;
    segments = std::min(2 * segments, maxSegments);
  }
  // Outputs from the measurement.
  point_max_ = angle_max_ = 0.0;
  for (std::size_t k = 0; k < impl.pieces.size(); ++k) {
    const int req = impl.pieces[k].required;
    // The state climbs one level at a time and stops at the required one: with 2 required, G0 and
    // G1 within tolerance but G2 beyond it, the result is 1. It stays -1 when even the gap is too
    // large.
    int state = -1;
    if (measured.g0[k] <= tol0) state = 0;
    if (state == 0 && req >= 1 && measured.g1[k] >= 0.0 && measured.g1[k] <= tol1) state = 1;
    if (state == 1 && req >= 2 && measured.g2[k] >= 0.0 && measured.g2[k] <= tol2) state = 2;
    states_.append(state);
    point_values_.append(measured.g0[k]);
    point_positions_.append(measured.p0[k]);
    point_max_ = std::max(point_max_, measured.g0[k]);
    const double g1 = std::max(0.0, measured.g1[k]);
    angle_values_.append(g1);
    angle_positions_.append(measured.p1[k]);
    angle_max_ = std::max(angle_max_, g1);
    // Stays -1 when no piece has a curvature measure, unlike the point and angle maxima, which
    // start from 0 here.
    if (measured.g2[k] >= 0.0) curvature_max_ = std::max(curvature_max_, measured.g2[k]);
  }
  double lu = 1.0, lv = 1.0;
  // The lengths are read before the domain is changed, and make_shell receives them; in other
  // modes they stay 1.
  if (domain_mode_ == KorGtDomain::ArcLength) {
    korgt_domain_lengths(*surface, domain_mode_, lu, lv);
    if (korgt_apply_domain_mode(*surface, domain_mode_).failed()) return fail(UnsoundResult, "fill: domain");
  }
  // Must come after the maxima are final and before release(), which leaves `surface` null.
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(qualities_, surface.get(),
                                                                                     point_max_, angle_max_);
  KorBrShell* shell = impl.make_shell(surface.release(), lu, lv);
  // The surface is sound here: only the face on it failed, which with
  // trimming on means its loop did not make a valid boundary.
  if (!shell && trim_)
    return fail(
        UntrimmableFace,
        ("fill: the fill surface could not be trimmed to the boundary loop (" + impl.shell_refusal + ")").c_str());
  if (!shell) return fail(UnsoundResult, "fill: no face");
  // Until the container accepts the shell it belongs to this function, hence the delete on
  // refusal.
  if (!result_ || result_->add_member(shell).failed()) {
    delete shell;
    return fail(UnsoundResult, "fill: the result cannot be kept");
  }
  // Reached only once the shell is kept, so a failed single-surface run records nothing here;
  // pieces without a neighbour surface are left out.
  if (recorder_)
    for (const FillPiece& p : impl.pieces)
      if (p.neighbour) recorder_->record_dependency(p.curve, shell, KorObjectDependency::Merge);
  return KorResult::success();
}
