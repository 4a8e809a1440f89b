// Joining whole sides of spline surfaces row by row.
#include "KorBtSideRows.h"

#include <cmath>

#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace korbt_detail {

// Sides 0 and 1 lie at constant u, so their rows run along v; for sides 2 and 3 it is the other
// way round.
std::size_t SideRows::count() const {
  return side < 2 ? s->n_control_points_v() : s->n_control_points_u();
}

std::size_t SideRows::across() const {
  return side < 2 ? s->n_control_points_u() : s->n_control_points_v();
}

// On a max side the depth counts back from the last point: with 5 points in u, side 1 at depth 1
// gives i = 3. Depth must stay below across(), or the unsigned subtraction wraps.
std::size_t SideRows::i(std::size_t k, std::size_t depth) const {
  return side == 0 ? depth : side == 1 ? s->n_control_points_u() - 1 - depth : k;
}

std::size_t SideRows::j(std::size_t k, std::size_t depth) const {
  return side == 2 ? depth : side == 3 ? s->n_control_points_v() - 1 - depth : k;
}

Kor3dPoint SideRows::at(std::size_t k, std::size_t depth) const {
  return s->control_point(i(k, depth), j(k, depth));
}

// Writes into the surface itself, so a neighbouring side that shares the corner point sees the
// change at once.
void SideRows::set(std::size_t k, std::size_t depth, const Kor3dPoint& p) {
  s->set_control_point(i(k, depth), j(k, depth), p);
}

const KorSbQrtBSpline& SideRows::along() const {
  return side < 2 ? s->basis_v() : s->basis_u();
}

bool same_side_basis(const KorSbQrtBSpline& a, const KorSbQrtBSpline& b, bool reversed) {
  if (a.degree() != b.degree() || a.n_coeff() != b.n_coeff()) return false;
  const std::size_t n = a.n_coeff() + static_cast<std::size_t>(a.degree()) + 1;
  const double a0 = a.knots()[0], a1 = a.knots()[n - 1], b0 = b.knots()[0], b1 = b.knots()[n - 1];
  if (!(a1 > a0) || !(b1 > b0)) return false;
  for (std::size_t k = 0; k < n; ++k) {
    const double x = (a.knots()[k] - a0) / (a1 - a0);
    // Example for reversed: degree 1, a = 0 0 1 3 3 and b = 0 0 2 3 3. At k = 2, x is 1/3 and y is
    // 1 - 2/3, so they agree.
    const double y = reversed ? 1.0 - (b.knots()[n - 1 - k] - b0) / (b1 - b0) : (b.knots()[k] - b0) / (b1 - b0);
    if (std::fabs(x - y) > 1e-9) return false;
  }
  return true;
}

void join_side_rows(std::vector<SideJoin>& pairs, bool tangent, int passes) {
  // Whether the side next to the start (or end) of a side's row is joined.
  auto joined_side = [&](const SideRows& r, bool at_start) {
    // A row of side 0 or 1 starts at side 2 and ends at side 3; a row of side 2 or 3 starts at
    // side 0 and ends at side 1.
    const int next = r.side < 2 ? (at_start ? 2 : 3) : (at_start ? 0 : 1);
    for (const SideJoin& q : pairs)
      if ((q.a.s == r.s && q.a.side == next) || (q.b.s == r.s && q.b.side == next)) return true;
    return false;
  };
  for (int pass = 0; pass < passes; ++pass)
    for (SideJoin& p : pairs) {
      if (p.fixed_a && p.fixed_b) continue;
      // The count comes from `a` alone, so both sides must have equally many points, which
      // same_side_basis checks.
      const std::size_t n = p.a.count();
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t kb = p.reversed ? n - 1 - k : k;
        const Kor3dPoint mid = p.fixed_a   ? p.a.at(k, 0)
                               : p.fixed_b ? p.b.at(kb, 0)
                                           : p.a.at(k, 0) + (p.b.at(kb, 0) - p.a.at(k, 0)) * 0.5;
        if (!p.fixed_a) p.a.set(k, 0, mid);
        if (!p.fixed_b) p.b.set(kb, 0, mid);
      }
    }
  if (!tangent) return;
  for (SideJoin& p : pairs) {
    if (p.fixed_a && p.fixed_b) continue;
    const std::size_t n = p.a.count();
    // With only two rows across, the row at depth 1 would be the opposite boundary, which must not
    // move here.
    if (n < 3 || p.a.across() < 3 || p.b.across() < 3) continue;
    auto kb = [&](std::size_t k) { return p.reversed ? n - 1 - k : k; };
    double sum_a = 0.0, sum_b = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      sum_a += p.a.at(k, 1).distance(p.a.at(k, 0));
      sum_b += p.b.at(kb(k), 1).distance(p.a.at(k, 0));
    }
    if (!(sum_a > 0.0) || !(sum_b > 0.0)) continue;
    const double ratio = sum_b / sum_a;
    // An end may move too where neither surface's neighbouring side is
    // joined (a free boundary there).
    const bool free_start = !joined_side(p.a, true) && !joined_side(p.b, !p.reversed);
    const bool free_end = !joined_side(p.a, false) && !joined_side(p.b, p.reversed);
    // The end point at depth 1 also lies on the neighbouring side's boundary row, so moving it
    // would open a seam already joined there.
    for (std::size_t k = free_start ? 0 : 1; k < (free_end ? n : n - 1); ++k) {
      const Kor3dPoint mid = p.a.at(k, 0);
      const Kor3dVector da = p.a.at(k, 1) - mid, db = p.b.at(kb(k), 1) - mid;
      const double la = std::sqrt(da % da), lb = std::sqrt(db % db);
      if (!(la > 0.0) || !(lb > 0.0)) continue;
      if (p.fixed_a) {
        // The point of `b` goes opposite a's direction but keeps its own distance lb from the
        // boundary.
        p.b.set(kb(k), 1, mid - da * (lb / la));
        continue;
      }
      if (p.fixed_b) {
        p.a.set(k, 1, mid - db * (la / lb));
        continue;
      }
      // The two directions point away from the seam on opposite sides, so their difference is the
      // averaged line. It vanishes when both point the same way, and the point is then left alone.
      Kor3dVector t = da * (1.0 / la) - db * (1.0 / lb);
      const double lt = std::sqrt(t % t);
      if (!(lt > 0.0)) continue;
      t = t * (1.0 / lt);
      // Keeps the total length while imposing the ratio: la = 1, lb = 3 and ratio 2 give 4/3 and
      // 8/3, together still 4.
      const double length_a = (la + lb) / (1.0 + ratio);
      p.a.set(k, 1, mid + t * length_a);
      p.b.set(kb(k), 1, mid - t * (length_a * ratio));
    }
  }
}

}  // namespace korbt_detail
