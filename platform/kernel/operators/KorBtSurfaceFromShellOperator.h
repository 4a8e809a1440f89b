// KorBtSurfaceFromShellOperator: one surface in place of a shell of faces that
// covers a four-sided region, on the shell-to-surface core of the single cell.
//
// Steps of perform_operation:
//   2  the outer loop of the shell's free edges and its surface corners: the
//      loop vertices where the loop turns by more than the bend angle, in loop
//      order (the boundary-as-polygon flag makes every loop vertex a corner);
//   3  the surface spanned by the four corners chosen with
//      set_surface_corners, fitted to the shell (closest points) within the
//      approximation options' tolerance, its orders and segments within the
//      options' (degree 3 and 4 to 64 segments by default); the cell runs
//      from corner 1 to 2 in u, from 1 to 4 in v.
// set_surface_corners takes four 1-based indices into the surface corners;
// an index of 0, outside the list or given twice is refused (false), and so
// are four corners that do not follow the loop (either way round).
//
// get_deviation: the largest distance between the shell and the surface
// (point a on the shell, point b on the surface, measured halfway between the
// fit's samples) and the largest distance of the surface's sides from the
// loop's sides (point c on the loop side where the boundary point d is
// nearest it is approximated by d itself; the value is exact). Failure before
// a successful step 3.
//
// The constructor's integer and real arguments (orders and smoothing
// weights of other systems) are kept for tests to read. Failure switch
// (tests): set_next_failure() fails the next perform_operation.
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorGtApproximationOptions.h"
#include "KorGtOperatorResultQualities.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBrShell;
class KorCgSurface;
class KorObjectDependency;

class KOR_OPERATORS_API KorBtSurfaceFromShellOperator {
 public:
  KorBtSurfaceFromShellOperator(const KorBrShell* shell, KorObjectDependency* recorder, double bend_angle, int order_u,
                                int order_v, double weight_u, double weight_v);
  ~KorBtSurfaceFromShellOperator();
  KorBtSurfaceFromShellOperator(const KorBtSurfaceFromShellOperator&) = delete;
  KorBtSurfaceFromShellOperator& operator=(const KorBtSurfaceFromShellOperator&) = delete;

  // Forgets the results of earlier steps.
  void clear();
  void set_object_dependency(KorObjectDependency* recorder) { recorder_ = recorder; }
  void set_bend_angle(double angle) { bend_angle_ = angle; }
  double bend_angle() const { return bend_angle_; }
  void set_boundary_as_polygon_flag(bool flag) { polygon_ = flag; }
  KorGtApproximationOptions& approximation_options() { return options_; }

  KorResult perform_operation(int step);
  void get_surface_corners(KorArray<Kor3dPoint>& corners) const { corners = corners_; }
  // After step 2: surface corner `corner` (1-based) and the loop's first
  // derivatives there, u along the loop edge leaving the corner, v along the
  // edge entering it turned round (both pointing away from the corner; not
  // normalised, zero where the curve has none). Failure before step 2 or for
  // a corner out of range.
  KorResult get_surface_uv_directions(int corner, Kor3dPoint& point, Kor3dVector& u, Kor3dVector& v) const;
  bool set_surface_corners(int first, int second, int third, int fourth);
  // The surface of step 3, handed over (null before, or when taken).
  KorCgSurface* get_surface();
  KorResult get_deviation(Kor3dPoint& shell_point, Kor3dPoint& surface_point, double& deviation, Kor3dPoint& loop_point,
                          Kor3dPoint& boundary_point, double& boundary_deviation) const;
  const KorGtOperatorResultQualities& get_result_qualities() const { return qualities_; }

  int order_u() const { return order_u_; }
  int order_v() const { return order_v_; }
  double weight_u() const { return weight_u_; }
  double weight_v() const { return weight_v_; }

  static void set_next_failure();

  struct State;

 private:
  const KorBrShell* shell_;
  KorObjectDependency* recorder_;
  double bend_angle_;
  int order_u_, order_v_;
  double weight_u_, weight_v_;
  bool polygon_ = false;
  KorGtApproximationOptions options_;
  std::unique_ptr<State> state_;
  KorArray<Kor3dPoint> corners_;
  std::vector<std::size_t> corner_vertices_;  // loop vertex of each surface corner
  int chosen_[4] = {0, 0, 0, 0};
  std::unique_ptr<KorCgSurface> surface_;
  bool measured_ = false;
  double deviation_ = -1.0, boundary_deviation_ = -1.0;
  Kor3dPoint shell_point_, surface_point_, boundary_point_;
  KorGtOperatorResultQualities qualities_;
};
