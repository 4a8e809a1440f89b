// One surface in place of a four-sided shell, on the shell-to-surface core.
#include "KorBtSurfaceFromShellOperator.h"

#include <algorithm>
#include <cmath>

#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBtShellCellCore.h"
#include "KorCgCurve.h"
#include "KorCgSplineSurface.h"
#include "KorFailureSwitch.h"

namespace {
// Shared by all operators of the process; the next perform_operation of either step takes the
// failure.
KorFailureSwitch<> g_surface_from_shell_failure;
}  // namespace

// What step 2 finds and step 3 uses up: the shell's faces and their outer loop. Without it the
// corner queries fail.
struct KorBtSurfaceFromShellOperator::State {
  std::vector<const KorBrFace*> faces;
  korbt_shell::Loop loop;
};

void KorBtSurfaceFromShellOperator::set_next_failure() {
  g_surface_from_shell_failure.arm(true);
}

KorBtSurfaceFromShellOperator::KorBtSurfaceFromShellOperator(const KorBrShell* shell, KorObjectDependency* recorder,
                                                             double bend_angle, int order_u, int order_v,
                                                             double weight_u, double weight_v)
    : shell_(shell),
      recorder_(recorder),
      bend_angle_(bend_angle),
      order_u_(order_u),
      order_v_(order_v),
      weight_u_(weight_u),
      weight_v_(weight_v) {}

KorBtSurfaceFromShellOperator::~KorBtSurfaceFromShellOperator() = default;

// Drops the chosen corners along with the old loop, as their numbers refer to that loop's corner
// list. Deviations of -1 stand for not measured.
void KorBtSurfaceFromShellOperator::clear() {
  state_.reset();
  corners_.clear();
  corner_vertices_.clear();
  std::fill(chosen_, chosen_ + 4, 0);
  surface_.reset();
  measured_ = false;
  deviation_ = boundary_deviation_ = -1.0;
  qualities_.clear();
}

// Corners are numbered from 1. This works between step 2 and step 3, because step 3 discards the
// loop.
KorResult KorBtSurfaceFromShellOperator::get_surface_uv_directions(int corner, Kor3dPoint& point, Kor3dVector& u,
                                                                   Kor3dVector& v) const {
  if (!state_ || corner < 1 || corner > static_cast<int>(corner_vertices_.size()))
    return KorResult::failure("surface from shell: no such surface corner");
  const std::vector<korbt_shell::LoopEdge>& edges = state_->loop.edges;
  const std::size_t n = edges.size();
  const std::size_t k = corner_vertices_[static_cast<std::size_t>(corner - 1)];
  const korbt_shell::LoopEdge& leaving = edges[k];
  // The edge before vertex k, wrapping at the start: for k = 0 of four edges it is edge 3.
  const korbt_shell::LoopEdge& entering = edges[(k + n - 1) % n];
  point = leaving.start;
  u = leaving.curve ? leaving.curve->derivative(leaving.curve->start_param(), 1, KorEvalFromRight) : Kor3dVector();
  // The entering edge runs towards the corner, so its end derivative is negated; u and v then both
  // point away from the corner.
  v = entering.curve ? -entering.curve->derivative(entering.curve->end_param(), 1, KorEvalFromLeft) : Kor3dVector();
  return KorResult::success();
}

// Takes four different corner numbers, counted from 1, and stores them only when they pass, so a
// refused call leaves the earlier choice in place.
bool KorBtSurfaceFromShellOperator::set_surface_corners(int first, int second, int third, int fourth) {
  const int chosen[4] = {first, second, third, fourth};
  const int n = static_cast<int>(corners_.size());
  for (int i = 0; i < 4; ++i) {
    if (chosen[i] < 1 || chosen[i] > n) return false;
    for (int j = 0; j < i; ++j)
      if (chosen[j] == chosen[i]) return false;
  }
  // The corners must follow the loop, one way round or the other.
  const int d1 = (chosen[1] - chosen[0] + n) % n, d2 = (chosen[2] - chosen[0] + n) % n,
            d3 = (chosen[3] - chosen[0] + n) % n;
  // Steps from the first corner, modulo n, must rise or fall throughout. With n = 6 the choice 5,
  // 6, 2, 3 gives 1, 3, 4 and is forward; 3, 2, 6, 5 gives 5, 3, 2 and is backward; 1, 3, 2, 4
  // gives 2, 1, 3 and is refused.
  const bool forward = d1 < d2 && d2 < d3;
  const bool backward = d1 > d2 && d2 > d3;
  if (!forward && !backward) return false;
  std::copy(chosen, chosen + 4, chosen_);
  return true;
}

// The caller becomes the owner; a second call returns null until step 3 has built another surface.
KorCgSurface* KorBtSurfaceFromShellOperator::get_surface() {
  return surface_.release();
}

KorResult KorBtSurfaceFromShellOperator::get_deviation(Kor3dPoint& shell_point, Kor3dPoint& surface_point,
                                                       double& deviation, Kor3dPoint& loop_point,
                                                       Kor3dPoint& boundary_point, double& boundary_deviation) const {
  if (!measured_) return KorResult::failure("surface from shell: no surface built");
  shell_point = shell_point_;
  surface_point = surface_point_;
  deviation = deviation_;
  loop_point = boundary_point_;
  boundary_point = boundary_point_;
  boundary_deviation = boundary_deviation_;
  return KorResult::success();
}

// Runs in two calls. Step 2 finds the loop and offers its corners, the caller then picks four with
// set_surface_corners, and step 3 builds and measures the surface. Step 3 consumes the loop, so
// another surface needs step 2 and a new choice first.
KorResult KorBtSurfaceFromShellOperator::perform_operation(int step) {
  if (g_surface_from_shell_failure.take()) {
    return KorResult::failure("surface from shell: failure asked for");
  }
  if (!shell_) return KorResult::failure("surface from shell: no shell");
  if (step == 2) {
    clear();
    state_ = std::make_unique<State>();
    for (std::size_t k = 0; k < shell_->n_faces(); ++k) state_->faces.push_back(shell_->face(k));
    const KorResult found = korbt_shell::outer_loop(state_->faces, state_->loop);
    if (found.failed()) {
      state_.reset();
      return found;
    }
    if (!std::isfinite(bend_angle_)) return KorResult::failure("surface from shell: no usable bend angle");
    // Vertex k is the start of edge k. With polygon_ set each vertex is offered, otherwise those
    // that turn by more than the bend angle. Both lists grow together, so corner number c is entry
    // c - 1 in either.
    for (std::size_t k = 0; k < state_->loop.edges.size(); ++k)
      if (polygon_ || state_->loop.turn(k) > bend_angle_) {
        corner_vertices_.push_back(k);
        corners_.append(state_->loop.edges[k].start);
      }
    return KorResult::success();
  }
  if (step != 3) return KorResult::failure("surface from shell: unknown step");
  if (!state_ || state_->loop.edges.empty()) return KorResult::failure("surface from shell: step 2 first");
  // Zero cannot be a valid choice, as corner numbers start at 1, so it marks that none was made
  // since step 2.
  if (chosen_[0] == 0) return KorResult::failure("surface from shell: no corners chosen");
  korbt_shell::Loop& loop = state_->loop;
  const std::size_t n = loop.edges.size();
  std::size_t corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = corner_vertices_[static_cast<std::size_t>(chosen_[i] - 1)];
  // set_surface_corners has ensured one sense of travel, so comparing two of the three steps is
  // enough to tell which.
  const std::size_t d1 = (corners[1] + n - corners[0]) % n, d2 = (corners[2] + n - corners[0]) % n;
  if (d1 > d2) {
    // The corners run against the loop: turn the loop round (vertex k becomes n - k).
    std::vector<korbt_shell::LoopEdge> reversed;
    for (std::size_t j = 0; j < n; ++j) {
      // Edges are taken from the last to the first and each is turned as well: curve, end points
      // and their uv values have to change together for the loop to stay connected.
      korbt_shell::LoopEdge e = loop.edges[n - 1 - j];
      if (e.curve) e.curve->reverse();
      std::swap(e.start, e.end);
      std::swap(e.start_uv, e.end_uv);
      reversed.push_back(e);
    }
    loop.edges = reversed;
    // With n = 6, old vertex 2 becomes 4: new edge 4 is old edge 1 reversed and starts where that
    // one ended. The outer modulo keeps vertex 0 at 0 instead of 6.
    for (std::size_t& c : corners) c = (n - c) % n;
  }
  korbt_shell::CellSettings settings;
  settings.approximate = true;
  settings.iterations = 4;
  settings.tolerance = options_.effective_tolerance();
  settings.limits[0] = korbt_shell::cell_limits(options_, 0);
  settings.limits[1] = korbt_shell::cell_limits(options_, 1);
  korbt_shell::CellResult made;
  const KorResult built = korbt_shell::make_cell(state_->faces, loop, corners, settings, made);
  state_.reset();  // the loop's curves went into the cell's sides
  if (built.failed()) return built;
  deviation_ = made.support_max;
  // Looks up the place of the largest deviation. The exact comparison matches when the maximum was
  // copied from the list; without a match the points keep their former values.
  for (std::size_t k = 0; k < made.support_values.size(); ++k)
    if (made.support_values[k] == made.support_max) {
      surface_point_ = made.support_points[k];
      shell_point_ = made.support_feet[k];
      break;
    }
  boundary_deviation_ = made.boundary_max;
  for (std::size_t k = 0; k < made.boundary_values.size(); ++k)
    if (made.boundary_values[k] == made.boundary_max) {
      boundary_point_ = made.boundary_points[k];
      break;
    }
  measured_ = true;
  // Has to come before the move below, which empties made.cell.
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(qualities_, made.cell.get(),
                                                                                     deviation_, -1.0);
  surface_ = std::move(made.cell);
  return KorResult::success();
}
