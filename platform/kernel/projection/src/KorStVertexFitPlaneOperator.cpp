// KorStVertexFitPlaneOperator: principal axes of the vertices' scatter
// matrix (Eigen's self-adjoint solver), centred on the centroid.
#include "KorStVertexFitPlaneOperator.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "KorScElements.h"

namespace {

// Flips `v` so that its component of largest magnitude (the first of equal
// ones) is positive.
Kor3dVector fit_plane_oriented(const Kor3dVector& v) {
  // An eigenvector's sign is arbitrary; fixing it makes the frame repeatable. (0.1, -0.9, 0.2)
  // becomes (-0.1, 0.9, -0.2).
  int largest = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(v[static_cast<std::size_t>(i)]) > std::fabs(v[static_cast<std::size_t>(largest)])) largest = i;
  return v[static_cast<std::size_t>(largest)] < 0.0 ? v * -1.0 : v;
}

}  // namespace

// Results are reset first, so a failed run leaves no values from an earlier one. The points are
// copied out because they are needed three times: for the centroid, the scatter and the measuring.
KorResult KorStVertexFitPlaneOperator::perform_operation() {
  plane_ = Kor3dPlane();
  box_ = Kor3dBBox();
  frame_ = Kor3dCoordSys();
  max_deviation_ = 0.0;
  n_vertices_ = 0;
  if (!vertices_) return KorResult::failure(KorString("no vertices to fit"));

  std::vector<Kor3dPoint> points;
  for (vertices_->reset(); !vertices_->done(); vertices_->next()) {
    const KorScVertex* vertex = vertices_->current_item();
    // Null entries are skipped, whereas one bad position fails the whole fit.
    if (!vertex) continue;
    const Kor3dPoint& p = vertex->geometry();
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()) || p.out_of_range())
      return KorResult::failure(KorString("vertex not finite or outside model space"));
    points.push_back(p);
  }
  if (points.size() < 3) return KorResult::failure(KorString("fewer than three vertices"));

  Kor3dVector sum;
  for (const Kor3dPoint& p : points) sum = sum + p.vector();
  const Kor3dPoint centroid(sum / static_cast<double>(points.size()));
  Eigen::Matrix3d scatter = Eigen::Matrix3d::Zero();
  for (const Kor3dPoint& p : points) {
    const Kor3dVector d = p - centroid;
    const Eigen::Vector3d e(d.x(), d.y(), d.z());
    // The outer product sums to a symmetric matrix, as the self-adjoint solver requires.
    scatter += e * e.transpose();
  }
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(scatter);
  if (solver.info() != Eigen::Success) return KorResult::failure(KorString("plane fit did not converge"));
  // Eigenvalues ascend: 0 across the plane, 2 along the largest spread.
  const double second_spread = std::sqrt(std::max(0.0, solver.eigenvalues()(1)) / static_cast<double>(points.size()));
  // Collinear or coinciding points have almost no middle spread, which would leave the normal
  // undetermined. The negation also catches NaN.
  if (!(second_spread > Kor3dResObj::same_point_tol()))
    return KorResult::failure(KorString("vertices do not span a plane"));

  const auto column = [&](int i) {
    const Eigen::Vector3d c = solver.eigenvectors().col(i).normalized();
    return Kor3dVector(c(0), c(1), c(2));
  };
  const Kor3dVector z = fit_plane_oriented(column(0));
  Kor3dVector x = fit_plane_oriented(column(2));
  // Remove what rounding left of the normal in x, then complete the frame.
  x = x - z * (x % z);
  x = x / x.length();
  // Taken as a cross product so that the frame is right-handed; the sign of y therefore follows
  // from z and x and is not normalised itself.
  const Kor3dVector y = z * x;

  frame_ = Kor3dCoordSys(centroid, x, y, z);
  plane_ = Kor3dPlane(centroid, Kor3dDirection(z), x);
  for (const Kor3dPoint& p : points) {
    const Kor3dVector d = p - centroid;
    // The box is in frame coordinates, not model space, and local z is the signed distance from
    // the plane.
    const Kor3dPoint local(d % x, d % y, d % z);
    box_.add(local);
    max_deviation_ = std::max(max_deviation_, std::fabs(local.z()));
  }
  n_vertices_ = static_cast<int>(points.size());
  return KorResult::success();
}
