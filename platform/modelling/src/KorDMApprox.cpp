// Least-squares refit of curves and surfaces on their own basis.
#include "KorDMApprox.h"

#include <Eigen/Dense>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "KorBrSurfaceCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbBasisFuns.h"
#include "KorSbQrtBSpline.h"

namespace {

bool approx_finite_point(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// The columns of a basis matrix between which each row's non-zero values
// lie (first, one past the last; a row of zeros has none).
using ApproxRowColumns = std::vector<std::array<int, 2>>;

// The least-squares system of the fit: `a` (rows x free control points), `b`
// (rows x 3, or x 1 with a direction) and the column of each control point
// (-1 for a fixed one); answers the number of free control points. With
// `columns`, each sample's row is read between its columns only (the others
// are zero and add nothing).
int build_fit_system(const Eigen::MatrixXd& basis, const KorArray<Kor3dPoint>& present,
                     const KorArray<Kor3dPoint>& points, const std::vector<bool>& is_free,
                     const std::vector<std::array<int, 3>>& second_differences, double weight,
                     const Kor3dDirection* direction, Eigen::MatrixXd& a, Eigen::MatrixXd& b, std::vector<int>& column,
                     const ApproxRowColumns* columns = nullptr) {
  const int n = static_cast<int>(present.size());
  const int m = static_cast<int>(points.size());
  column.assign(n, -1);
  int f = 0;
  for (int j = 0; j < n; ++j)
    if (is_free[j]) column[j] = f++;
  if (f == 0) return 0;
  const int dims = direction ? 1 : 3;
  const int rows = m + (weight > 0.0 ? static_cast<int>(second_differences.size()) : 0);
  a = Eigen::MatrixXd::Zero(rows, f);
  b = Eigen::MatrixXd::Zero(rows, dims);
  const Eigen::Vector3d d =
      direction ? Eigen::Vector3d(direction->x(), direction->y(), direction->z()) : Eigen::Vector3d::Zero();
  for (int i = 0; i < m; ++i) {
    Eigen::Vector3d residual(points[i].x(), points[i].y(), points[i].z());
    const int first = columns ? (*columns)[static_cast<std::size_t>(i)][0] : 0;
    const int end = columns ? (*columns)[static_cast<std::size_t>(i)][1] : n;
    for (int j = first; j < end; ++j) {
      // A basis function that vanishes at the sample adds nothing to the
      // row (the matrix starts at zero) nor to the right-hand side.
      if (basis(i, j) == 0.0) continue;
      const Eigen::Vector3d p(present[j].x(), present[j].y(), present[j].z());
      // Fixed control points stay; with a direction every point keeps its
      // present position and moves only along d (unknown: the height).
      if (column[j] < 0 || direction) residual -= basis(i, j) * p;
      if (column[j] >= 0) a(i, column[j]) = basis(i, j);
    }
    if (direction)
      b(i, 0) = residual.dot(d);
    else
      b.row(i) = residual.transpose();
  }
  if (weight > 0.0) {
    const double s = std::sqrt(weight);
    int r = m;
    for (const auto& t : second_differences) {
      const double c[3] = {1.0, -2.0, 1.0};
      Eigen::Vector3d fixed = Eigen::Vector3d::Zero();
      for (int k = 0; k < 3; ++k) {
        const int j = t[k];
        const Eigen::Vector3d p(present[j].x(), present[j].y(), present[j].z());
        if (column[j] >= 0) a(r, column[j]) += s * c[k];
        if (column[j] < 0 || direction) fixed += s * c[k] * p;
      }
      if (direction)
        b(r, 0) = -fixed.dot(d);
      else
        b.row(r) = -fixed.transpose();
      ++r;
    }
  }
  return f;
}

// The new control points from the factorised system; false when the free
// control points are not determined or the solution is not finite.
bool finish_fit(const Eigen::ColPivHouseholderQR<Eigen::MatrixXd>& qr, int f, const Eigen::MatrixXd& b,
                const std::vector<int>& column, const KorArray<Kor3dPoint>& present, const Kor3dDirection* direction,
                KorArray<Kor3dPoint>& result) {
  const int n = static_cast<int>(present.size());
  result = present;
  if (qr.rank() < f) return false;
  const Eigen::MatrixXd x = qr.solve(b);
  if (!x.allFinite()) return false;
  for (int j = 0; j < n; ++j) {
    if (column[j] < 0) continue;
    if (direction)
      result[j] = present[j] + x(column[j], 0) * direction->vector();
    else
      result[j] = Kor3dPoint(x(column[j], 0), x(column[j], 1), x(column[j], 2));
  }
  return true;
}

// The fit over n control points (with their present positions), a basis
// matrix (samples x control points), the free control points and the pairs
// of second differences; writes the new positions into `result`.
bool solve(const Eigen::MatrixXd& basis, const KorArray<Kor3dPoint>& present, const KorArray<Kor3dPoint>& points,
           const std::vector<bool>& is_free, const std::vector<std::array<int, 3>>& second_differences, double weight,
           const Kor3dDirection* direction, KorArray<Kor3dPoint>& result) {
  Eigen::MatrixXd a, b;
  std::vector<int> column;
  const int f = build_fit_system(basis, present, points, is_free, second_differences, weight, direction, a, b, column);
  result = present;
  if (f == 0) return true;
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(a);
  qr.setThreshold(1e-12);
  return finish_fit(qr, f, b, column, present, direction, result);
}

double measure(const std::function<Kor3dPoint(std::size_t)>& at, const KorArray<Kor3dPoint>& points,
               const Kor3dDirection* direction) {
  double worst = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Kor3dVector e = at(i) - points[i];
    worst = std::max(worst, direction ? std::fabs(e % direction->vector()) : e.length());
  }
  return worst;
}

// Outer rows of control points a surface fit keeps, per side: u = min,
// u = max, v = min, v = max.
struct ApproxFixedRows {
  int u_low = 0, u_high = 0, v_low = 0, v_high = 0;
  bool none() const { return u_low == 0 && u_high == 0 && v_low == 0 && v_high == 0; }
};

// The fit of a tensor grid of samples (u running fastest) without options:
// the least-squares solution separates into a fit along u and one along v,
// C = Bu+ P (Bv+)^T, with the same answer as the full system at a fraction
// of its cost. Kept outer rows leave a product of free indices, so the fit
// still separates: the kept rows' share is taken off the samples and the
// free block is C_f = Bu_f+ (P - Bu C_kept Bv^T) (Bv_f+)^T. False when the
// parameters are no such grid or a direction's basis matrix is rank deficient
// (the full system would be too).
bool approx_grid_fit(const KorCgControlPointSurface& cp, const KorArray<KorUVPar>& parameters,
                     const KorArray<Kor3dPoint>& points, const ApproxFixedRows& fixed, KorArray<Kor3dPoint>& result,
                     bool& is_grid) {
  is_grid = false;
  const std::size_t m = parameters.size();
  if (m == 0) return false;
  std::size_t gu = 0;
  while (gu < m && parameters[gu].v() == parameters[0].v()) ++gu;
  if (gu < 2 || m % gu != 0) return false;
  const std::size_t gv = m / gu;
  for (std::size_t j = 0; j < gv; ++j)
    for (std::size_t i = 0; i < gu; ++i) {
      const KorUVPar& uv = parameters[i + gu * j];
      if (uv.u() != parameters[i].u() || uv.v() != parameters[gu * j].v()) return false;
    }
  is_grid = true;
  const KorSbQrtBSpline& basis_u = cp.basis_u();
  const KorSbQrtBSpline& basis_v = cp.basis_v();
  const std::size_t nu = basis_u.n_coeff(), nv = basis_v.n_coeff();
  if (gu < nu || gv < nv) return false;
  Eigen::MatrixXd bu(static_cast<Eigen::Index>(gu), static_cast<Eigen::Index>(nu));
  Eigen::MatrixXd bv(static_cast<Eigen::Index>(gv), static_cast<Eigen::Index>(nv));
  std::vector<double> values(std::max(nu, nv));
  for (std::size_t i = 0; i < gu; ++i) {
    basis_u.eval_all(parameters[i].u(), 0, values.data());
    for (std::size_t k = 0; k < nu; ++k) bu(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k)) = values[k];
  }
  for (std::size_t j = 0; j < gv; ++j) {
    basis_v.eval_all(parameters[gu * j].v(), 0, values.data());
    for (std::size_t k = 0; k < nv; ++k) bv(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(k)) = values[k];
  }
  // The free block of control points: [u0, u1) x [v0, v1).
  const auto u0 = static_cast<Eigen::Index>(fixed.u_low), u1 = static_cast<Eigen::Index>(nu) - fixed.u_high;
  const auto v0 = static_cast<Eigen::Index>(fixed.v_low), v1 = static_cast<Eigen::Index>(nv) - fixed.v_high;
  result.set_size(nu * nv);
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i) result[i + nu * j] = cp.control_point(i, j);
  if (u0 >= u1 || v0 >= v1) return true;
  const Eigen::MatrixXd bu_free = bu.middleCols(u0, u1 - u0), bv_free = bv.middleCols(v0, v1 - v0);
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qu(bu_free), qv(bv_free);
  qu.setThreshold(1e-12);
  qv.setThreshold(1e-12);
  if (qu.rank() < u1 - u0 || qv.rank() < v1 - v0) return false;
  for (int c = 0; c < 3; ++c) {
    Eigen::MatrixXd p(static_cast<Eigen::Index>(gu), static_cast<Eigen::Index>(gv));
    for (std::size_t j = 0; j < gv; ++j)
      for (std::size_t i = 0; i < gu; ++i)
        p(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = points[i + gu * j][static_cast<std::size_t>(c)];
    if (!fixed.none()) {
      // The kept rows' share of the samples (the free block counts as zero).
      Eigen::MatrixXd kept = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(nu), static_cast<Eigen::Index>(nv));
      for (std::size_t j = 0; j < nv; ++j)
        for (std::size_t i = 0; i < nu; ++i) {
          const auto ii = static_cast<Eigen::Index>(i), jj = static_cast<Eigen::Index>(j);
          if (ii < u0 || ii >= u1 || jj < v0 || jj >= v1)
            kept(ii, jj) = cp.control_point(i, j)[static_cast<std::size_t>(c)];
        }
      p -= bu * kept * bv.transpose();
    }
    const Eigen::MatrixXd along_u = qu.solve(p);                                     // free u x gv
    const Eigen::MatrixXd coefficients = qv.solve(along_u.transpose()).transpose();  // free u x free v
    if (!coefficients.allFinite()) return false;
    for (Eigen::Index j = v0; j < v1; ++j)
      for (Eigen::Index i = u0; i < u1; ++i) {
        Kor3dPoint& q = result[static_cast<std::size_t>(i) + nu * static_cast<std::size_t>(j)];
        const double value = coefficients(i - u0, j - v0);
        q = Kor3dPoint(c == 0 ? value : q.x(), c == 1 ? value : q.y(), c == 2 ? value : q.z());
      }
  }
  return true;
}

bool usable_options(const double* smoothing, const Kor3dDirection* direction) {
  if (smoothing && !(std::isfinite(*smoothing) && *smoothing >= 0.0)) return false;
  if (direction && direction->is_null()) return false;
  return true;
}

}  // namespace

// The recent plain curve fits, most recent first.
struct KorDMApprox::CurveFits {
  struct Entry {
    Eigen::MatrixXd basis;
    std::vector<bool> is_free;
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr;
  };
  static constexpr std::size_t kKept = 8;
  std::vector<std::unique_ptr<Entry>> entries;

  // The factorisation of the fit on `basis` with the free control points
  // `is_free` (a matrix of the system `a`), made when it is not kept.
  const Eigen::ColPivHouseholderQR<Eigen::MatrixXd>& factor(const Eigen::MatrixXd& basis,
                                                            const std::vector<bool>& is_free,
                                                            const Eigen::MatrixXd& a) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Entry& e = *entries[i];
      if (e.is_free != is_free || e.basis.rows() != basis.rows() || e.basis.cols() != basis.cols() ||
          !(e.basis.array() == basis.array()).all())
        continue;
      std::rotate(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i),
                  entries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return entries.front()->qr;
    }
    auto entry = std::make_unique<Entry>();
    entry->basis = basis;
    entry->is_free = is_free;
    entry->qr.setThreshold(1e-12);
    entry->qr.compute(a);
    if (entries.size() >= kKept) entries.pop_back();
    entries.insert(entries.begin(), std::move(entry));
    return entries.front()->qr;
  }
};

KorDMApprox::CurveFitsHolder::CurveFitsHolder() = default;
KorDMApprox::CurveFitsHolder::~CurveFitsHolder() = default;
KorDMApprox::CurveFitsHolder::CurveFitsHolder(const CurveFitsHolder&) {}
KorDMApprox::CurveFitsHolder& KorDMApprox::CurveFitsHolder::operator=(const CurveFitsHolder&) {
  fits.reset();
  return *this;
}

bool KorDMApprox::curve(KorCgCurve* target, const KorArray<double>& parameters, const KorArray<Kor3dPoint>& points,
                        const double* smoothing, const Kor3dDirection* direction, int start_level, int end_level) {
  if (KorBrSurfaceCurve* on_surface = KorBrSurfaceCurve::cast(target)) {
    // The uv curve is fitted in the parameter plane to the (u, v) of the
    // points; the surface curve then takes its control points.
    if (direction || on_surface->is_rational() || !on_surface->uv_curve().is_valid()) return false;
    std::unique_ptr<KorCgControlPointCurve> planar(
        static_cast<KorCgControlPointCurve*>(on_surface->uv_curve().clone()));
    KorArray<Kor3dPoint> uv_points(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) uv_points[i] = Kor3dPoint(points[i].x(), points[i].y(), 0.0);
    if (!curve(planar.get(), parameters, uv_points, smoothing, nullptr, start_level, end_level)) return false;
    for (std::size_t j = 0; j < planar->n_control_points(); ++j) {
      const Kor3dPoint p = planar->control_point(j);
      on_surface->set_control_point(j, KorUVPar(p.x(), p.y()));
    }
    return true;
  }
  auto* cp = dynamic_cast<KorCgControlPointCurve*>(target);
  if (!cp || !cp->is_valid() || cp->is_rational() || parameters.size() != points.size() ||
      !usable_options(smoothing, direction))
    return false;
  const int n = static_cast<int>(cp->n_control_points());
  if (start_level < 0 || end_level < 0 || start_level + end_level > n) return false;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!std::isfinite(parameters[i]) || !approx_finite_point(points[i])) return false;
  KorArray<Kor3dPoint> present;
  cp->get_control_points(present);
  // Basis values at the parameters, as the curve's own evaluation takes them
  // (the same span and the same non-zero functions, so the same numbers).
  const KorSbQrtBSpline& curve_basis = cp->basis();
  const int p = curve_basis.degree();
  Eigen::MatrixXd basis = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(points.size()), n);
  // The columns each sample's functions fall in: the fit and the measure
  // below read its row there only.
  ApproxRowColumns columns(points.size(), std::array<int, 2>{n, 0});
  double values[KORSB_MAX_DEGREE + 1];
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double t = curve_basis.map_param(parameters[i], KorEvalFromRight);
    const std::size_t span = curve_basis.span(t, KorEvalFromRight);
    curve_basis.basis(span, t, values);
    for (int j = 0; j <= p; ++j) {
      const int c = static_cast<int>(curve_basis.coeff_index(span - p + j));
      basis(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(c)) += values[j];
      columns[i][0] = std::min(columns[i][0], c);
      columns[i][1] = std::max(columns[i][1], c + 1);
    }
  }
  std::vector<bool> is_free(static_cast<std::size_t>(n), true);
  for (int j = 0; j < start_level; ++j) is_free[static_cast<std::size_t>(j)] = false;
  for (int j = 0; j < end_level; ++j) is_free[static_cast<std::size_t>(n - 1 - j)] = false;
  const double weight = smoothing ? *smoothing : 0.0;
  // (The second differences weigh in with a smoothing only.)
  std::vector<std::array<int, 3>> differences;
  if (weight > 0.0)
    for (int j = 0; j + 2 < n; ++j) differences.push_back({j, j + 1, j + 2});
  KorArray<Kor3dPoint> result;
  if (weight == 0.0 && !direction) {
    Eigen::MatrixXd a, b;
    std::vector<int> column;
    const int f = build_fit_system(basis, present, points, is_free, differences, 0.0, nullptr, a, b, column, &columns);
    result = present;
    if (f > 0) {
      if (!curve_fits_.fits) curve_fits_.fits = std::make_unique<CurveFits>();
      if (!finish_fit(curve_fits_.fits->factor(basis, is_free, a), f, b, column, present, nullptr, result))
        return false;
    }
  } else if (!solve(basis, present, points, is_free, differences, weight, direction, result)) {
    return false;
  }
  for (int j = 0; j < n; ++j)
    if (cp->set_control_point(static_cast<std::size_t>(j), result[static_cast<std::size_t>(j)]).failed()) {
      for (int k = 0; k < n; ++k)
        cp->set_control_point(static_cast<std::size_t>(k), present[static_cast<std::size_t>(k)]);
      return false;
    }
  // The fitted curve at the samples from the same basis values its own
  // evaluation takes there (the functions in the curve's order).
  KorArray<Kor3dPoint> fitted;
  cp->get_control_points(fitted);
  deviation_ = measure(
      [&](std::size_t i) {
        Kor3dVector sum;
        for (int j = columns[i][0]; j < columns[i][1]; ++j) {
          const double value = basis(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
          if (value != 0.0) sum = sum + value * fitted[static_cast<std::size_t>(j)].vector();
        }
        return Kor3dPoint(sum);
      },
      points, direction);
  ++n_fits_;
  return true;
}

bool KorDMApprox::surface(KorCgSurface* target, const KorArray<KorUVPar>& parameters,
                          const KorArray<Kor3dPoint>& points, const double* smoothing, const Kor3dDirection* direction,
                          int start_level, int end_level) {
  const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(target);
  if (!cp) return false;
  const int nu = static_cast<int>(cp->n_control_points_u());
  const int nv = static_cast<int>(cp->n_control_points_v());
  if (start_level < 0 || end_level < 0 || start_level + end_level > std::min(nu, nv)) return false;
  return fit_surface(target, parameters, points, smoothing, direction, {start_level, end_level, start_level, end_level},
                     start_level == 0 && end_level == 0);
}

bool KorDMApprox::surface_keeping_sides(KorCgSurface* target, const KorArray<int>& ints, const KorArray<double>& reals,
                                        const KorArray<Kor3dPoint>& points, unsigned kept_sides,
                                        const double* smoothing) {
  const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(target);
  if (!cp || ints.size() != 2) return false;
  const long gu = ints[0], gv = ints[1];
  if (gu < 1 || gv < 1 || static_cast<std::size_t>(gu + gv) != reals.size() ||
      static_cast<std::size_t>(gu * gv) != points.size())
    return false;
  KorArray<KorUVPar> uv;
  for (long j = 0; j < gv; ++j)
    for (long i = 0; i < gu; ++i)
      uv.append(KorUVPar(reals[static_cast<std::size_t>(i)], reals[static_cast<std::size_t>(gu + j)]));
  // A periodic direction has no outer rows to keep.
  const bool open_u = !cp->basis_u().is_periodic(), open_v = !cp->basis_v().is_periodic();
  const std::array<int, 4> rows = {
      open_u && (kept_sides & kSideUMin) ? 1 : 0, open_u && (kept_sides & kSideUMax) ? 1 : 0,
      open_v && (kept_sides & kSideVMin) ? 1 : 0, open_v && (kept_sides & kSideVMax) ? 1 : 0};
  return fit_surface(target, uv, points, smoothing, nullptr, rows, true);
}

bool KorDMApprox::fit_surface(KorCgSurface* target, const KorArray<KorUVPar>& parameters,
                              const KorArray<Kor3dPoint>& points, const double* smoothing,
                              const Kor3dDirection* direction, const std::array<int, 4>& rows, bool grid_allowed) {
  auto* cp = dynamic_cast<KorCgControlPointSurface*>(target);
  if (!cp || !cp->is_valid() || cp->is_rational() || parameters.size() != points.size() ||
      !usable_options(smoothing, direction))
    return false;
  const int nu = static_cast<int>(cp->n_control_points_u());
  const int nv = static_cast<int>(cp->n_control_points_v());
  const ApproxFixedRows fixed{rows[0], rows[1], rows[2], rows[3]};
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!std::isfinite(parameters[i].u()) || !std::isfinite(parameters[i].v()) || !approx_finite_point(points[i]))
      return false;
  if ((!smoothing || *smoothing == 0.0) && !direction && grid_allowed && !cp->basis_u().is_periodic() &&
      !cp->basis_v().is_periodic()) {
    KorArray<Kor3dPoint> grid_result;
    bool is_grid = false;
    const bool fitted = approx_grid_fit(*cp, parameters, points, fixed, grid_result, is_grid);
    if (is_grid) {
      if (!fitted) return false;
      for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
          cp->set_control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j),
                                grid_result[static_cast<std::size_t>(i + nu * j)]);
      deviation_ = measure([&](std::size_t k) { return cp->position(parameters[k]); }, points, nullptr);
      ++n_fits_;
      return true;
    }
  }
  // Control point (i, j) is number i + nu * j.
  KorArray<Kor3dPoint> present;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      present.append(cp->control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j)));
  std::unique_ptr<KorCgControlPointSurface> probe(static_cast<KorCgControlPointSurface*>(cp->clone()));
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      probe->set_control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j), Kor3dPoint());
  const int n = nu * nv;
  Eigen::MatrixXd basis(static_cast<Eigen::Index>(points.size()), n);
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      probe->set_control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j), Kor3dPoint(1, 0, 0));
      for (std::size_t k = 0; k < points.size(); ++k)
        basis(static_cast<Eigen::Index>(k), i + nu * j) = probe->position(parameters[k]).x();
      probe->set_control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j), Kor3dPoint());
    }
  std::vector<bool> is_free(static_cast<std::size_t>(n), true);
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      if (i < fixed.u_low || j < fixed.v_low || i >= nu - fixed.u_high || j >= nv - fixed.v_high)
        is_free[static_cast<std::size_t>(i + nu * j)] = false;
  std::vector<std::array<int, 3>> differences;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i + 2 < nu; ++i) differences.push_back({i + nu * j, i + 1 + nu * j, i + 2 + nu * j});
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j + 2 < nv; ++j) differences.push_back({i + nu * j, i + nu * (j + 1), i + nu * (j + 2)});
  KorArray<Kor3dPoint> result;
  if (!solve(basis, present, points, is_free, differences, smoothing ? *smoothing : 0.0, direction, result))
    return false;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      cp->set_control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j),
                            result[static_cast<std::size_t>(i + nu * j)]);
  deviation_ = measure([&](std::size_t k) { return cp->position(parameters[k]); }, points, direction);
  ++n_fits_;
  return true;
}

namespace {

bool approx_finite_vector(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// All basis functions of derivative order d at t, from the inside at the end.
std::vector<double> approx_basis_row(const KorSbQrtBSpline& b, double t, int d) {
  std::vector<double> values(b.n_coeff(), 0.0);
  b.eval_all(t, d, values.data(), t >= b.end_param() ? KorEvalFromLeft : KorEvalFromRight);
  return values;
}

}  // namespace

// Corrections of a smoothed displacement fit towards its constraints.
constexpr int kSmoothingCorrections = 4;

bool KorDMApprox::surface(KorCgSurface* work, const KorArray<bool>& active, const KorArray<int>* indices,
                          const KorArray<double>& uvs, const KorArray<Kor3dPoint>& offsets,
                          const KorArray<Kor3dVector>& du_offsets, const KorArray<int>& du_samples,
                          const KorArray<Kor3dVector>& dv_offsets, const KorArray<int>& dv_samples, double tolerance,
                          const Kor3dDirection* direction, double smoothing) {
  auto* cp = dynamic_cast<KorCgControlPointSurface*>(work);
  if (!cp || !cp->is_valid() || cp->is_rational() || !std::isfinite(tolerance) || tolerance < 0.0) return false;
  if (!std::isfinite(smoothing) || smoothing < 0.0) return false;
  if (direction && direction->is_null()) return false;
  const std::size_t n_samples = active.size();
  if (offsets.size() != n_samples || uvs.size() != 2 * n_samples || du_offsets.size() != du_samples.size() ||
      dv_offsets.size() != dv_samples.size())
    return false;
  for (std::size_t k = 0; k < uvs.size(); ++k)
    if (!std::isfinite(uvs[k])) return false;
  for (std::size_t k = 0; k < n_samples; ++k)
    if (!approx_finite_point(offsets[k])) return false;
  for (std::size_t k = 0; k < du_samples.size(); ++k)
    if (du_samples[k] < 0 || static_cast<std::size_t>(du_samples[k]) >= n_samples ||
        !approx_finite_vector(du_offsets[k]))
      return false;
  for (std::size_t k = 0; k < dv_samples.size(); ++k)
    if (dv_samples[k] < 0 || static_cast<std::size_t>(dv_samples[k]) >= n_samples ||
        !approx_finite_vector(dv_offsets[k]))
      return false;
  const KorSbQrtBSpline& bu = cp->basis_u();
  const KorSbQrtBSpline& bv = cp->basis_v();
  const int nu = static_cast<int>(cp->n_control_points_u());
  const int nv = static_cast<int>(cp->n_control_points_v());
  const int n = nu * nv;
  std::vector<int> column(static_cast<std::size_t>(n), -1);
  int f = 0;
  if (indices) {
    for (std::size_t k = 0; k < indices->size(); ++k) {
      const int c = (*indices)[k];
      if (c < 0 || c >= n) return false;
      if (column[static_cast<std::size_t>(c)] < 0) column[static_cast<std::size_t>(c)] = f++;
    }
  } else {
    for (int c = 0; c < n; ++c) column[static_cast<std::size_t>(c)] = f++;
  }
  // One condition row per active value and per derivative: (sample, du order, dv order, target).
  struct Condition {
    std::size_t sample;
    int du, dv;
    Kor3dVector target;
  };
  std::vector<Condition> conditions;
  for (std::size_t k = 0; k < n_samples; ++k)
    if (active[k]) conditions.push_back({k, 0, 0, offsets[k].vector()});
  for (std::size_t k = 0; k < du_samples.size(); ++k)
    conditions.push_back({static_cast<std::size_t>(du_samples[k]), 1, 0, du_offsets[k]});
  for (std::size_t k = 0; k < dv_samples.size(); ++k)
    conditions.push_back({static_cast<std::size_t>(dv_samples[k]), 0, 1, dv_offsets[k]});
  const int dims = direction ? 1 : 3;
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(conditions.size()), f);
  Eigen::MatrixXd b = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(conditions.size()), dims);
  for (std::size_t r = 0; r < conditions.size(); ++r) {
    const Condition& c = conditions[r];
    const double u = std::clamp(uvs[2 * c.sample], bu.start_param(), bu.end_param());
    const double v = std::clamp(uvs[2 * c.sample + 1], bv.start_param(), bv.end_param());
    const std::vector<double> nu_row = approx_basis_row(bu, u, c.du);
    const std::vector<double> nv_row = approx_basis_row(bv, v, c.dv);
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        const int col = column[static_cast<std::size_t>(i + nu * j)];
        if (col >= 0)
          a(static_cast<Eigen::Index>(r), col) =
              nu_row[static_cast<std::size_t>(i)] * nv_row[static_cast<std::size_t>(j)];
      }
    if (direction)
      b(static_cast<Eigen::Index>(r), 0) = c.target % direction->vector();
    else
      b.row(static_cast<Eigen::Index>(r)) = Eigen::RowVector3d(c.target.x(), c.target.y(), c.target.z());
  }
  Eigen::MatrixXd x = Eigen::MatrixXd::Zero(f, dims);
  if (!conditions.empty() && f > 0 && smoothing > 0.0) {
    // Normal equations of the residuals and the weighted second differences
    // of the free control points along u and along v, with a far smaller
    // weight on the points themselves (the differences leave bilinear fields
    // free): sparse, one band per direction.
    std::vector<Eigen::Triplet<double>> terms;
    Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(f, dims);
    std::vector<std::pair<int, double>> nonzero;
    for (Eigen::Index r = 0; r < a.rows(); ++r) {
      nonzero.clear();
      for (int c = 0; c < f; ++c)
        if (a(r, c) != 0.0) nonzero.emplace_back(c, a(r, c));
      for (const auto& [ci, vi] : nonzero) {
        rhs.row(ci) += vi * b.row(r);
        for (const auto& [cj, vj] : nonzero) terms.emplace_back(ci, cj, vi * vj);
      }
    }
    const auto difference = [&](int c0, int c1, int c2) {
      if (c0 < 0 || c1 < 0 || c2 < 0) return;
      const int cols[3] = {c0, c1, c2};
      const double w[3] = {1.0, -2.0, 1.0};
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) terms.emplace_back(cols[p], cols[q], smoothing * w[p] * w[q]);
    };
    const auto col = [&](int i, int j) { return column[static_cast<std::size_t>(i + nu * j)]; };
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i + 2 < nu; ++i) difference(col(i, j), col(i + 1, j), col(i + 2, j));
    for (int i = 0; i < nu; ++i)
      for (int j = 0; j + 2 < nv; ++j) difference(col(i, j), col(i, j + 1), col(i, j + 2));
    for (int c = 0; c < f; ++c) terms.emplace_back(c, c, 1e-6 * smoothing);
    Eigen::SparseMatrix<double> normal(f, f);
    normal.setFromTriplets(terms.begin(), terms.end());
    const Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(normal);
    if (ldlt.info() != Eigen::Success) return false;
    x = ldlt.solve(rhs);
    // Corrections with the same matrix take the field on towards the
    // constraints where they determine it, while the weight still holds the
    // directions they hardly reach (iterated regularisation).
    for (int step = 0; step < kSmoothingCorrections; ++step) x += ldlt.solve(a.transpose() * (b - a * x));
  } else if (!conditions.empty() && f > 0) {
    x = a.completeOrthogonalDecomposition().solve(b);
  }
  if (!x.allFinite()) return false;
  std::unique_ptr<KorCgControlPointSurface> result(static_cast<KorCgControlPointSurface*>(cp->clone()));
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      const int col = column[static_cast<std::size_t>(i + nu * j)];
      Kor3dPoint p;
      if (col >= 0)
        p = direction ? Kor3dPoint(x(col, 0) * direction->vector()) : Kor3dPoint(x(col, 0), x(col, 1), x(col, 2));
      if (p.out_of_range()) return false;
      result->set_control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j), p);
    }
  // The residual measured on the result's own evaluation.
  double worst = 0.0;
  for (const Condition& c : conditions) {
    const KorUVPar uv(uvs[2 * c.sample], uvs[2 * c.sample + 1]);
    KorCgSurfaceJet jet;
    result->evaluate_jet(uv, jet, 1, uv.u() >= bu.end_param() ? KorEvalFromLeft : KorEvalFromRight,
                         uv.v() >= bv.end_param() ? KorEvalFromLeft : KorEvalFromRight);
    const Kor3dVector got = c.du ? jet.du() : (c.dv ? jet.dv() : jet.position().vector());
    const Kor3dVector e = got - c.target;
    worst = std::max(worst, direction ? std::fabs(e % direction->vector()) : e.length());
  }
  if (!(worst <= tolerance)) return false;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      cp->set_control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j),
                            result->control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j)));
  deviation_ = worst;
  ++n_fits_;
  return true;
}

bool KorDMApprox::surface(KorCgSurface* target, const KorArray<int>& ints, const KorArray<double>& reals,
                          const KorArray<Kor3dPoint>& points, const double* smoothing,
                          const Kor3dDirection* direction) {
  KorArray<bool> all(points.size(), true);
  return surface(target, all, ints, reals, points, {}, {}, {}, {}, smoothing, direction);
}

bool KorDMApprox::surface(KorCgSurface* target, const KorArray<std::size_t>& row_offsets,
                          const KorArray<double>& parameters, const KorArray<Kor3dPoint>& points,
                          const double* smoothing, const Kor3dDirection* direction) {
  if (!target || row_offsets.size() < 2 || row_offsets[0] != 0) return false;
  const std::size_t rows = row_offsets.size() - 1;
  for (std::size_t r = 0; r < rows; ++r)
    if (row_offsets[r + 1] < row_offsets[r]) return false;
  if (row_offsets[rows] % 3 != 0 || row_offsets[rows] / 3 != points.size() || parameters.size() != rows + points.size())
    return false;
  KorArray<KorUVPar> uv(points.size());
  for (std::size_t r = 0; r < rows; ++r) {
    if (row_offsets[r] % 3 != 0) return false;
    for (std::size_t k = row_offsets[r] / 3; k < row_offsets[r + 1] / 3; ++k)
      uv[k] = KorUVPar(parameters[rows + k], parameters[r]);
  }
  return surface(target, uv, points, smoothing, direction);
}

bool KorDMApprox::surface(KorCgSurface* target, const KorArray<bool>& flags, const KorArray<int>& ints,
                          const KorArray<double>& reals, const KorArray<Kor3dPoint>& points,
                          const KorArray<Kor3dPoint>& constraint_points, const KorArray<int>& constraint_point_indices,
                          const KorArray<Kor3dVector>& constraint_vectors,
                          const KorArray<int>& constraint_vector_indices, const double* smoothing,
                          const Kor3dDirection* direction) {
  if (!target || ints.size() != 2 || !constraint_points.empty() || !constraint_point_indices.empty() ||
      !constraint_vectors.empty() || !constraint_vector_indices.empty())
    return false;
  const long nu = ints[0], nv = ints[1];
  if (nu < 1 || nv < 1 || static_cast<std::size_t>(nu + nv) != reals.size() ||
      static_cast<std::size_t>(nu * nv) != points.size() || flags.size() != points.size())
    return false;
  if (direction && (direction->is_null() || !std::isfinite(direction->x() + direction->y() + direction->z())))
    return false;
  KorArray<KorUVPar> uv;
  KorArray<Kor3dPoint> kept;
  for (long j = 0; j < nv; ++j)
    for (long i = 0; i < nu; ++i) {
      const std::size_t k = static_cast<std::size_t>(i + nu * j);
      if (!flags[k]) continue;
      const KorUVPar par(reals[static_cast<std::size_t>(i)], reals[static_cast<std::size_t>(nu + j)]);
      if (!direction) {
        uv.append(par);
        kept.append(points[k]);
        continue;
      }
      // A point at height h along d: the present point moved along d.
      const double h = points[k].x();
      if (!std::isfinite(h) || !std::isfinite(par.u()) || !std::isfinite(par.v())) return false;
      const Kor3dPoint present = target->position(par);
      uv.append(par);
      kept.append(present + (h - (present.vector() % direction->vector())) * direction->vector());
    }
  return surface(target, uv, kept, smoothing, direction);
}
