// The best-fit motion of location pairs (Kabsch, Umeyama) and its application.
#include "KorAdjust.h"

#include <Eigen/Dense>
#include <cmath>

#include "KorCgEntity.h"

namespace {
// Fits a motion to points and their displacement vectors, then moves entities by it. adjust_motion
// turns each pair into a source and a target position, settles the pivot and translation, fits the
// rotation about that pivot, and last the scale along the rotated points. Each stage uses the one
// before, so their order matters. adjust hands the single resulting transform to every entity.
Eigen::Vector3d eigen_of(const Kor3dPoint& p) {
  return {p.x(), p.y(), p.z()};
}
Eigen::Vector3d eigen_of(const Kor3dVector& v) {
  return {v.x(), v.y(), v.z()};
}
bool finite(const Eigen::Vector3d& v) {
  return v.allFinite();
}
}  // namespace

bool adjust_motion(const KorArray<Kor3dPoint>& points, const KorArray<Kor3dVector>& vectors, bool compensation,
                   bool translation, bool rotation, bool scale, Kor3dTransform& motion) {
  motion = Kor3dTransform();
  if (points.size() != vectors.size()) return false;
  const std::size_t n = points.size();
  std::vector<Eigen::Vector3d> p(n), q(n);
  for (std::size_t i = 0; i < n; ++i) {
    p[i] = eigen_of(points[i]);
    q[i] = p[i] + eigen_of(vectors[i]);
    if (!finite(p[i]) || !finite(q[i])) return false;
  }
  if (n == 0) return true;

  // Pivot, translation and the pairs the rotation and scale fit.
  Eigen::Vector3d pivot = Eigen::Vector3d::Zero(), t = Eigen::Vector3d::Zero();
  std::size_t first = 0;
  // Without translation t stays zero, so the points turn about their own centroid. In the other
  // branch the first pair is met exactly and left out of the sums.
  if (compensation || !translation) {
    for (const auto& x : p) pivot += x;
    pivot /= double(n);
    if (translation) {
      Eigen::Vector3d mean = Eigen::Vector3d::Zero();
      for (const auto& x : q) mean += x;
      t = mean / double(n) - pivot;
    }
  } else {
    pivot = p[0];
    t = q[0] - p[0];
    first = 1;
  }
  // a_i about the pivot, b_i the images about the moved pivot.
  Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
  double spread = 0.0;
  for (std::size_t i = first; i < n; ++i) {
    const Eigen::Vector3d a = p[i] - pivot, b = q[i] - pivot - t;
    covariance += b * a.transpose();
    spread += a.squaredNorm();
  }
  const double tiny = 1e-24 * (1.0 + spread);
  Eigen::Matrix3d r = Eigen::Matrix3d::Identity();
  if (rotation && spread > tiny && covariance.norm() > tiny) {
    Eigen::JacobiSVD<Eigen::Matrix3d> svd(covariance, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::Matrix3d d = Eigen::Matrix3d::Identity();
    // A negative determinant means the best orthogonal fit is a reflection. Flipping the axis of
    // the smallest singular value gives the nearest proper rotation.
    if ((svd.matrixU() * svd.matrixV().transpose()).determinant() < 0.0) d(2, 2) = -1.0;
    r = svd.matrixU() * d * svd.matrixV().transpose();
  }
  double s = 1.0;
  if (scale && spread > tiny) {
    double along = 0.0;
    for (std::size_t i = first; i < n; ++i) along += (q[i] - pivot - t).dot(r * (p[i] - pivot));
    // With compensation, x = 0, 2 going to 0, 6 gives pivot 1, t 2, along 6, spread 2 and s = 3. A
    // ratio that is not positive would collapse or mirror the points, so s stays 1.
    if (along / spread > 0.0) s = along / spread;
  }
  const Eigen::Matrix3d m = s * r;
  const Eigen::Vector3d offset = pivot + t - m * pivot;
  motion = Kor3dTransform(Kor3dVector(m(0, 0), m(1, 0), m(2, 0)), Kor3dVector(m(0, 1), m(1, 1), m(2, 1)),
                          Kor3dVector(m(0, 2), m(1, 2), m(2, 2)), Kor3dVector(offset.x(), offset.y(), offset.z()));
  return true;
}

bool adjust(const KorArray<KorCgEntity*>& entities, const KorArray<Kor3dPoint>& points,
            const KorArray<Kor3dVector>& vectors, bool compensation, bool translation, bool rotation, bool scale) {
  Kor3dTransform motion;
  if (!adjust_motion(points, vectors, compensation, translation, rotation, scale, motion)) return false;
  // Checked before anything moves, so a null entry leaves all entities in place.
  for (const KorCgEntity* entity : entities)
    if (!entity) return false;
  bool moved = true;
  for (KorCgEntity* entity : entities) moved = entity->transform(motion).ok() && moved;
  return moved;
}
