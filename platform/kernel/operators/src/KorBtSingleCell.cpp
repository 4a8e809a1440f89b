// One cell in place of a support of faces.
#include "KorBtSingleCell.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCg.h"
#include "KelCgDist.h"
#include "KorApFit.h"
#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBtShellCellCore.h"
#include "KorCgSplineSurface.h"
#include "KorGtBoundaryContinuity.h"
#include "KorGtResultCheck.h"
#include "KorGtTransfinitePatch.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {
bool g_fail_next = false;
}  // namespace

KorBtSingleCell::KorBtSingleCell() = default;

KorBtSingleCell::~KorBtSingleCell() {
  for (KorCgEntity* e : results_) delete e;
}

void KorBtSingleCell::set_next_failure() {
  g_fail_next = true;
}

void KorBtSingleCell::get_result_objects(KorArray<KorCgEntity*>& objects) {
  for (KorCgEntity* e : results_) objects.append(e);
  results_.clear();
}

void KorBtSingleCell::get_temporary_objects(KorArray<KorCgEntity*>&) {}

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

KorResult KorBtSingleCell::perform_operation() {
  selection_ok_ = true;
  support_max_ = boundary_max_ = -1.0;
  support_points_.clear();
  boundary_points_.clear();
  support_values_.clear();
  boundary_values_.clear();
  qualities_.clear();
  if (g_fail_next) {
    g_fail_next = false;
    return KorResult::failure("single cell: failure asked for");
  }
  if (iterations_ < 0) return KorResult::failure("single cell: a negative iteration count");
  // The selection's faces and the outer loop of their free edges.
  std::vector<const KorBrFace*> faces;
  korbt_shell::collect_faces(support_, faces);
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
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return turn[a] > turn[b]; });
  std::size_t corners[4] = {order[0], order[1], order[2], order[3]};
  std::sort(corners, corners + 4);
  korbt_shell::CellSettings settings;
  settings.approximate = approximate_;
  settings.iterations = iterations_;
  settings.tolerance = options_.effective_tolerance();
  korbt_shell::CellResult made;
  const KorResult built = korbt_shell::make_cell(faces, loop, corners, settings, made);
  support_points_ = made.support_points;
  support_values_ = made.support_values;
  support_max_ = made.support_max;
  if (built.failed()) return built;
  boundary_points_ = made.boundary_points;
  boundary_values_ = made.boundary_values;
  boundary_max_ = made.boundary_max;
  std::unique_ptr<KorCgSplineSurface> cell = std::move(made.cell);
  const KorCgSurface* measured = cell.get();
  auto* face = new KorBrFace(cell.release(), true);
  KorBrShell* shell = nullptr;
  if (KorBr_CreateShell(face, shell).failed() || !shell) {
    delete face;
    return KorResult::failure("single cell: no shell");
  }
  results_.push_back(shell);
  if (recorder_)
    for (const KorBrFace* f : faces) recorder_->record_dependency(f, face, KorObjectDependency::Merge);
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(
      qualities_, measured, approximate_ ? support_max_ : boundary_max_, -1.0);
  return KorResult::success();
}
