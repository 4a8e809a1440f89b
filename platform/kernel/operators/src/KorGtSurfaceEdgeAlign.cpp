// Alignment of a surface's boundary control rows to Bezier strips along its
// sides: one least-squares step per cross-derivative order.
#include "KorGtSurfaceEdgeAlign.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Kor3dResObj.h"
#include "KorCgJets.h"
#include "KorGtBlockLeastSquares.h"
#include "KorSbQrtBSpline.h"
#include "KorXgBezierSurfaceStrip.h"

namespace {

// A sample parameter may lie this far (relative) outside the surface's range
// and is then evaluated at the range end.
constexpr double kAlignRangeSlack = 1e-9;
// Level of a control point that no strip reaches. It lies above every order from 0 to 3, so
// std::min replaces it with any real distance, and the order loop never takes such a point as an
// unknown.
constexpr int kAlignUnclaimed = 99;
// Stride of the target table: order k of sample m sits at m * kAlignOrders + k, even when fewer
// orders are evaluated.
constexpr size_t kAlignOrders = 4;

// Full multiplicity at both ends makes the derivative of order k at an end depend on the first k +
// 1 rows there and no others. Solving order by order rests on this.
bool align_clamped(const KorSbQrtBSpline& b) {
  return b.is_valid() && b.is_clamped() && b.n_bp() >= 2 && b.bp_mult(0) >= b.degree() + 1 &&
         b.bp_mult(b.n_bp() - 1) >= b.degree() + 1;
}

// Distance of control point (i, j) behind side s (0 v-min, 1 u-max, 2 v-max, 3 u-min).
int align_distance(int s, int i, int j, int nu, int nv) {
  // With nu = 5, side 1 gives distance 0 for i = 4 and 1 for i = 3.
  switch (s) {
    case 0:
      return j;
    case 1:
      return nu - 1 - i;
    case 2:
      return nv - 1 - j;
    default:
      return i;
  }
}

// All basis functions (derivative `order`) at t, from the inside at the ends,
// into `values` (n_coeff of them).
void align_basis(const KorSbQrtBSpline& b, double t, int order, double* values) {
  std::fill(values, values + b.n_coeff(), 0.0);
  // At the upper end the last segment lies to the left, so the limit has to come from there.
  const KorEvalLimit limit = t >= b.end_param() ? KorEvalFromLeft : KorEvalFromRight;
  b.eval_all(t, order, values, limit);
}

std::vector<double> align_basis(const KorSbQrtBSpline& b, double t, int order) {
  std::vector<double> values(b.n_coeff(), 0.0);
  align_basis(b, t, order, values.data());
  return values;
}

// Moves the rows behind each side so that the surface's cross derivatives match the strips at the
// samples, for the orders first_order to last_order. All input is checked first. The solving runs
// on a copy, so a failure leaves the caller's points unchanged.
KorResult align_orders(KorMatrix<Kor3dPoint>& points, const KorMatrix<double>& weights, const KorSbQrtBSpline& bu,
                       const KorSbQrtBSpline& bv, const KorGtSurfaceEdgeStrips& in, int first_order, int last_order) {
  const int nu = static_cast<int>(points.rows());
  const int nv = static_cast<int>(points.cols());
  if (nu == 0 || nv == 0) return KorResult::failure("surface without control points");
  if (!align_clamped(bu) || !align_clamped(bv)) return KorResult::failure("surface bases not clamped or invalid");
  if (bu.n_coeff() != static_cast<size_t>(nu) || bv.n_coeff() != static_cast<size_t>(nv))
    return KorResult::failure("bases do not match the control points");
  // An empty weight matrix means a polynomial net. Equal positive weights cancel out and are
  // accepted too; the negated comparisons also turn away NaN.
  if (weights.rows() != 0 || weights.cols() != 0) {
    if (weights.rows() != points.rows() || weights.cols() != points.cols())
      return KorResult::failure("weight matrix of another size");
    const double w0 = weights(0, 0);
    for (size_t i = 0; i < weights.rows(); ++i)
      for (size_t j = 0; j < weights.cols(); ++j)
        if (!(weights(i, j) == w0) || !(w0 > 0.0)) return KorResult::failure("rational nets are not aligned");
  }
  for (size_t i = 0; i < points.rows(); ++i)
    for (size_t j = 0; j < points.cols(); ++j) {
      const Kor3dPoint& p = points(i, j);
      if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
        return KorResult::failure("control point not finite");
    }
  // Highest order each side can prescribe, -1 without a strip. A side below first_order adds no
  // equations in this call, but its rows still claim their levels below and so stay fixed.
  int highest[4];
  for (int s = 0; s < 4; ++s) {
    highest[s] = in.strips[s] ? std::min(in.strips[s]->highest_row(), 3) : -1;
    if (highest[s] < first_order) continue;
    const KorArray<double>* list = (s % 2 == 0) ? in.samples_u : in.samples_v;
    const KorArray<double>* tp = in.strip_params[s];
    if (!list || !tp || list->size() != tp->size()) return KorResult::failure("wrong strip length");
    const KorSbQrtBSpline& along = (s % 2 == 0) ? bu : bv;
    const KorSbQrtBSpline& cross = (s % 2 == 0) ? bv : bu;
    const int n_cross = (s % 2 == 0) ? nv : nu;
    const int top = std::min(highest[s], last_order);
    // Order top reaches top + 1 rows deep, and a basis of lower degree has no such derivative to
    // set.
    if (n_cross < top + 1 || cross.degree() < top) return KorResult::failure("too few rows across a side");
    // For the range [0, 1] the slack is 1e-9 * 2 = 2e-9.
    const double slack = kAlignRangeSlack * (along.end_param() - along.start_param() + 1.0);
    for (size_t m = 0; m < list->size(); ++m) {
      const double a = (*list)[m];
      if (!std::isfinite(a) || !std::isfinite((*tp)[m]) || a < along.start_param() - slack ||
          a > along.end_param() + slack)
        return KorResult::failure("sample outside the surface");
    }
  }
  // The level of a control point is its smallest distance to a side whose strip reaches it, and it
  // is solved at that order only. With nu = nv = 6 and strips up to order 1 on sides 0 and 3,
  // point (1, 0) has distances 0 and 1: it gets level 0 and is a known value when side 3 is solved
  // at order 1.
  std::vector<int> level(static_cast<size_t>(nu * nv), kAlignUnclaimed);
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j)
      for (int s = 0; s < 4; ++s) {
        const int d = align_distance(s, i, j, nu, nv);
        if (d <= highest[s])
          level[static_cast<size_t>(i * nv + j)] = std::min(level[static_cast<size_t>(i * nv + j)], d);
      }

  // The basis values along each side at its samples serve every order (one
  // row of n_coeff values per sample).
  std::vector<double> along_values[4];
  // The indices of the non-zero ones per sample (from along_first[s][m] to
  // along_first[s][m + 1] in along_nonzero[s]), in the net's order.
  std::vector<int> along_nonzero[4];
  // Holds one entry more than there are samples; the leading 0 lets sample m read its range as [m,
  // m + 1] without a special case.
  std::vector<size_t> along_first[4];
  for (int s = 0; s < 4; ++s) {
    if (highest[s] < first_order) continue;
    const bool along_u = (s % 2 == 0);
    const KorSbQrtBSpline& along = along_u ? bu : bv;
    const KorArray<double>& list = along_u ? *in.samples_u : *in.samples_v;
    const size_t width = along.n_coeff();
    along_values[s].resize(list.size() * width);
    along_first[s].assign(1, 0);
    for (size_t m = 0; m < list.size(); ++m) {
      double* values = along_values[s].data() + m * width;
      // Samples that passed the check within the slack are pulled back into the range here.
      align_basis(along, std::clamp(list[m], along.start_param(), along.end_param()), 0, values);
      for (size_t i = 0; i < width; ++i)
        if (values[i] != 0.0) along_nonzero[s].push_back(static_cast<int>(i));
      along_first[s].push_back(along_nonzero[s].size());
    }
  }

  // The strips' cross derivatives at the samples, every order from one
  // evaluation of the rows (kAlignOrders per sample).
  std::vector<Kor3dVector> targets[4];
  for (int s = 0; s < 4; ++s) {
    if (highest[s] < first_order) continue;
    const KorArray<double>& tp = *in.strip_params[s];
    const int top = std::min(highest[s], last_order);
    targets[s].resize(tp.size() * kAlignOrders);
    for (size_t m = 0; m < tp.size(); ++m)
      if (!in.strips[s]->evaluate_cross_derivatives(tp[m], top, targets[s].data() + m * kAlignOrders))
        return KorResult::failure("strip not evaluable");
  }

  // Collects the moves of all orders; it is copied back only after the last order has succeeded.
  KorMatrix<Kor3dPoint> work = points;
  std::vector<int> column(static_cast<size_t>(nu * nv), -1);
  std::vector<int> cross_nonzero;
  std::vector<KorGtSparseEquation> equations;
  std::vector<std::array<double, 3>> delta;
  std::vector<int> unknown;  // i * nv + j
  // The orders must rise: the equations of order k also contain the rows nearer to the side, which
  // have to be in their final place by then.
  for (int k = first_order; k <= last_order; ++k) {
    unknown.clear();
    for (int i = 0; i < nu; ++i)
      for (int j = 0; j < nv; ++j)
        if (level[static_cast<size_t>(i * nv + j)] == k) unknown.push_back(i * nv + j);
    // -1 marks a point that is not solved at this order and enters the equations only through the
    // right-hand side.
    std::fill(column.begin(), column.end(), -1);
    for (size_t c = 0; c < unknown.size(); ++c) column[static_cast<size_t>(unknown[c])] = static_cast<int>(c);
    // The equations' storage is kept from order to order.
    size_t used = 0;
    for (int s = 0; s < 4; ++s) {
      // A strip that ends below order k prescribes nothing here.
      if (highest[s] < k) continue;
      const bool along_u = (s % 2 == 0);
      const KorSbQrtBSpline& cross = along_u ? bv : bu;
      const bool at_max = (s == 1 || s == 2);
      const double cross_at = at_max ? cross.end_param() : cross.start_param();
      std::vector<double> cross_values = align_basis(cross, cross_at, k);
      // Turns the derivative to point into the surface. At the upper end that runs against the
      // parameter, so odd orders change sign and even ones do not.
      if (at_max && k % 2 == 1)
        for (double& c : cross_values) c = -c;
      cross_nonzero.clear();
      for (size_t i = 0; i < cross_values.size(); ++i)
        if (cross_values[i] != 0.0) cross_nonzero.push_back(static_cast<int>(i));
      const KorArray<double>& tp = *in.strip_params[s];
      for (size_t m = 0; m < tp.size(); ++m) {
        const Kor3dVector& target = targets[s][m * kAlignOrders + static_cast<size_t>(k)];
        const double* along_m = along_values[s].data() + m * static_cast<size_t>(along_u ? nu : nv);
        // The vector grows only when no used entry is left. The reference taken next stays valid
        // while the equation is filled, as nothing is appended meanwhile.
        if (used == equations.size()) equations.emplace_back();
        KorGtSparseEquation& e = equations[used++];
        e.terms.clear();
        // Starts as the target and loses the contribution of every control point at its present
        // place, the unknown ones included. The solution is therefore a displacement, not a
        // position.
        Eigen::Vector3d r(target.x(), target.y(), target.z());
        // Only the control points whose basis functions do not vanish there
        // take part (in the net's order, as every product with a zero does
        // nothing).
        const int* along_nz = along_nonzero[s].data() + along_first[s][m];
        const size_t along_count = along_first[s][m + 1] - along_first[s][m];
        // The first index always runs over u, so along and cross swap roles on sides 1 and 3.
        const int* nonzero_u = along_u ? along_nz : cross_nonzero.data();
        const size_t count_u = along_u ? along_count : cross_nonzero.size();
        const int* nonzero_v = along_u ? cross_nonzero.data() : along_nz;
        const size_t count_v = along_u ? cross_nonzero.size() : along_count;
        for (size_t a = 0; a < count_u; ++a)
          for (size_t b = 0; b < count_v; ++b) {
            const int i = nonzero_u[a], j = nonzero_v[b];
            const double c = along_u ? along_m[static_cast<size_t>(i)] * cross_values[static_cast<size_t>(j)]
                                     : cross_values[static_cast<size_t>(i)] * along_m[static_cast<size_t>(j)];
            if (c == 0.0) continue;
            const Kor3dPoint& p = work(static_cast<size_t>(i), static_cast<size_t>(j));
            r -= c * Eigen::Vector3d(p.x(), p.y(), p.z());
            // Points already placed, or claimed by no strip, have no column; their share is
            // already in r.
            const int col = column[static_cast<size_t>(i * nv + j)];
            if (col >= 0) e.terms.emplace_back(col, c);
          }
        // The three coordinates share one set of coefficients and differ only in the right-hand
        // side.
        e.rhs = {r.x(), r.y(), r.z()};
      }
    }
    // Drops equations left from a lower order to which more sides contributed.
    equations.resize(used);
    // No unknowns arise, for example, where neighbouring sides have claimed all rows at lower
    // levels.
    if (unknown.empty() || equations.empty()) continue;
    // The unknowns behind opposite sides share no sample, and those of
    // neighbouring sides only through the samples near their common corner:
    // the system falls into independent blocks, solved one by one.
    if (!KorGt_solve_least_squares_by_blocks(static_cast<int>(unknown.size()), equations, delta))
      return KorResult::failure("alignment system not solvable");
    for (size_t c = 0; c < unknown.size(); ++c) {
      // Undoes i * nv + j: with nv = 5, the unknown 13 is point (2, 3).
      const size_t i = static_cast<size_t>(unknown[c] / nv), j = static_cast<size_t>(unknown[c] % nv);
      const Kor3dPoint moved = work(i, j) + Kor3dVector(delta[c][0], delta[c][1], delta[c][2]);
      if (!std::isfinite(moved.x()) || !std::isfinite(moved.y()) || !std::isfinite(moved.z()) || moved.out_of_range())
        return KorResult::failure("aligned control point leaves model space");
      // Written back at once, so the next order computes its residuals from the moved point.
      work(i, j) = moved;
    }
  }
  points = work;
  return KorResult::success();
}

}  // namespace

// Moves only the outermost row behind each side that has a strip.
KorResult KorGt_align_surface_edge_g0(KorMatrix<Kor3dPoint>& points, const KorMatrix<double>& weights,
                                      const KorSbQrtBSpline& basis_u, const KorSbQrtBSpline& basis_v,
                                      const KorGtSurfaceEdgeStrips& strips) {
  return align_orders(points, weights, basis_u, basis_v, strips, 0, 0);
}

// Places the boundary row first and then the row behind it, in one call.
KorResult KorGt_align_surface_edge_g1(KorMatrix<Kor3dPoint>& points, const KorMatrix<double>& weights,
                                      const KorSbQrtBSpline& basis_u, const KorSbQrtBSpline& basis_v,
                                      const KorGtSurfaceEdgeStrips& strips) {
  return align_orders(points, weights, basis_u, basis_v, strips, 0, 1);
}

// Solves order 2 alone. Rows 0 and 1 behind the strips are taken as they stand, so they should be
// aligned beforehand; a later change to them would disturb the second derivatives set here.
KorResult KorGt_align_surface_edge_g2(KorMatrix<Kor3dPoint>& points, const KorMatrix<double>& weights,
                                      const KorSbQrtBSpline& basis_u, const KorSbQrtBSpline& basis_v,
                                      const KorGtSurfaceEdgeStrips& strips) {
  return align_orders(points, weights, basis_u, basis_v, strips, 2, 2);
}

// Solves order 3 alone and takes the three rows nearer to each side as they stand, so it belongs
// after the lower orders.
KorResult KorGt_align_surface_edge_g3(KorMatrix<Kor3dPoint>& points, const KorMatrix<double>& weights,
                                      const KorSbQrtBSpline& basis_u, const KorSbQrtBSpline& basis_v,
                                      const KorGtSurfaceEdgeStrips& strips) {
  return align_orders(points, weights, basis_u, basis_v, strips, 3, 3);
}

// Runs all orders from 0 to the level in one call. The level is clamped: -1 acts as 0 and 7 as 3.
KorResult KorGt_align_surface_edge_up_to(KorMatrix<Kor3dPoint>& points, const KorMatrix<double>& weights,
                                         const KorSbQrtBSpline& basis_u, const KorSbQrtBSpline& basis_v,
                                         const KorGtSurfaceEdgeStrips& strips, int level) {
  return align_orders(points, weights, basis_u, basis_v, strips, 0, std::clamp(level, 0, 3));
}
