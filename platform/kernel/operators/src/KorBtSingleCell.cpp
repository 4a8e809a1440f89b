// One cell in place of a support of faces, on the shell-to-surface core.
#include "KorBtSingleCell.h"

#include <algorithm>
#include <memory>

#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBtShellCellCore.h"
#include "KorCgSplineSurface.h"
#include "KorFailureSwitch.h"
#include "KorObjectDependency.h"

namespace {
// The switch is shared by the whole process: arming it fails the next perform_operation, whichever
// object runs it.
KorFailureSwitch<> g_single_cell_failure;
}  // namespace

KorBtSingleCell::KorBtSingleCell() = default;

KorBtSingleCell::~KorBtSingleCell() {
  // Results that were not fetched still belong to this object and are deleted with it.
  for (KorCgEntity* e : results_) delete e;
}

void KorBtSingleCell::set_next_failure() {
  g_single_cell_failure.arm(true);
}

// Ownership passes to the caller here. Emptying the list keeps the destructor from deleting the
// objects a second time, and a repeated call appends nothing.
void KorBtSingleCell::get_result_objects(KorArray<KorCgEntity*>& objects) {
  for (KorCgEntity* e : results_) objects.append(e);
  results_.clear();
}

void KorBtSingleCell::get_temporary_objects(KorArray<KorCgEntity*>&) {}

// A maximum of -1 with empty lists means that nothing was measured in the last run.
double KorBtSingleCell::get_deviation_support(KorArray<Kor3dPoint>& points, KorArray<double>& values) const {
  points = support_points_;
  values = support_values_;
  return support_max_;
}

double KorBtSingleCell::get_deviation_boundary(KorArray<Kor3dPoint>& points, KorArray<double>& values) const {
  points = boundary_points_;
  values = boundary_values_;
  return boundary_max_;
}

// Reduces the support to its faces and their outer loop, picks four loop vertices as corners, lets
// make_cell build the surface, then wraps it in a face and a shell kept in results_. selection_ok_
// turns false just for missing faces or an unusable loop, so a caller can tell a bad selection
// from a failed build.
KorResult KorBtSingleCell::perform_operation() {
  selection_ok_ = true;
  // Cleared before the first possible return, so a failed run does not show the numbers of an
  // earlier one.
  support_max_ = boundary_max_ = -1.0;
  support_points_.clear();
  boundary_points_.clear();
  support_values_.clear();
  boundary_values_.clear();
  qualities_.clear();
  if (g_single_cell_failure.take()) {
    return KorResult::failure("single cell: failure asked for");
  }
  if (iterations_ < 0) return KorResult::failure("single cell: a negative iteration count");
  // The selection's faces, and the reference's when it is used.
  std::vector<const KorBrFace*> faces, referenceFaces;
  korbt_shell::collect_faces(support_, faces);
  if (faces.empty()) {
    selection_ok_ = false;
    return KorResult::failure("single cell: no face");
  }
  if (use_reference_) {
    KorArray<KorBtContainer*> reference;
    reference.append(reference_);
    korbt_shell::collect_faces(reference, referenceFaces);
    for (const KorBrFace* f : referenceFaces)
      if (!f->geometry()) referenceFaces.clear();
    if (referenceFaces.empty()) {
      selection_ok_ = false;
      return KorResult::failure("single cell: a reference without faces");
    }
  }
  // The outer loop of the support's free edges.
  korbt_shell::Loop loop;
  const KorResult found = korbt_shell::outer_loop(faces, loop);
  if (found.failed()) {
    selection_ok_ = false;
    return found;
  }
  // The four sharpest corners: the loop vertices with the largest turns.
  const std::size_t n = loop.edges.size();
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::vector<double> turn(n);
  for (std::size_t k = 0; k < n; ++k) turn[k] = loop.turn(k);
  // Being stable, the sort lets the earlier vertex win between equal turns. Turns 0.1, 1.5, 1.5,
  // 0, 1.6, 1.4 give the order 4, 1, 2, 5 and so on.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return turn[a] > turn[b]; });
  std::size_t corners[4] = {order[0], order[1], order[2], order[3]};
  // Back from order of sharpness to loop order: 4, 1, 2, 5 becomes 1, 2, 4, 5.
  std::sort(corners, corners + 4);
  korbt_shell::CellSettings settings;
  settings.approximate = approximate_;
  settings.iterations = iterations_;
  settings.tolerance = options_.effective_tolerance();
  settings.continuity = continuity_;
  // Points at a local vector, which has to stay alive until make_cell has returned.
  settings.reference = use_reference_ ? &referenceFaces : nullptr;
  settings.limits[0] = korbt_shell::cell_limits(options_, 0);
  settings.limits[1] = korbt_shell::cell_limits(options_, 1);
  settings.trim = trim_;
  korbt_shell::CellResult made;
  const KorResult built = korbt_shell::make_cell(faces, loop, corners, settings, made);
  // Copied before the result is tested, so a failed build still reports the support deviation it
  // got; the boundary values stay cleared in that case.
  support_points_ = made.support_points;
  support_values_ = made.support_values;
  support_max_ = made.support_max;
  if (built.failed()) return built;
  boundary_points_ = made.boundary_points;
  boundary_values_ = made.boundary_values;
  boundary_max_ = made.boundary_max;
  // Read before the release() calls below empty the smart pointers; the qualities at the end still
  // need the surface.
  const KorCgSurface* measured = made.face ? made.face->geometry() : made.cell.get();
  KorBrFace* face = made.face ? made.face.release() : new KorBrFace(made.cell.release(), true);
  KorBrShell* shell = nullptr;
  // Until a shell exists the face belongs to this method, which therefore deletes it on failure.
  if (KorBr_CreateShell(face, shell).failed() || !shell) {
    delete face;
    return KorResult::failure("single cell: no shell");
  }
  results_.push_back(shell);
  if (recorder_) {
    for (const KorBrFace* f : faces) recorder_->record_dependency(f, face, KorObjectDependency::Merge);
    if (trim_) {
      // The outer loop's edges live on in the trimmed face's edges, in loop order.
      KorArray<KorBrDirEdge*> kept;
      face->get_diredges(kept);
      // Edges are paired by position, up to the shorter of the two lists; a pair with a missing
      // edge is skipped.
      for (std::size_t k = 0; k < kept.size() && k < made.loop_edges.size(); ++k)
        if (made.loop_edges[k] && kept[k]->edge())
          recorder_->record_dependency(made.loop_edges[k], kept[k]->edge(), KorObjectDependency::Modification);
    }
  }
  // An approximated cell is rated by its shaped_max, an exact one by its boundary deviation.
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(
      qualities_, measured, approximate_ ? made.shaped_max : boundary_max_, -1.0);
  return KorResult::success();
}
