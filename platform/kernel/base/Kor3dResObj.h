// Kor3dResObj: the kernel's model resolution, the tolerances every geometric
// comparison of the kernel uses. Fixed for the process:
//   same_point_tol  1e-6   two points closer than this are the same point
//                          (model units, millimetres)
//   same_par_tol    1e-9   two curve or surface parameters closer than this
//                          are the same parameter
//   same_angle_tol  1e-9   radians; two directions at a smaller angle are the
//                          same, vectors within it are parallel or orthogonal
//   model_extent    1e6    radius of the model space about the origin:
//                          points farther from the origin are out of range
#pragma once

class Kor3dResObj {
 public:
  static constexpr double same_point_tol() { return 1e-6; }
  static constexpr double same_par_tol() { return 1e-9; }
  static constexpr double same_angle_tol() { return 1e-9; }
  static constexpr double model_extent() { return 1e6; }
};
