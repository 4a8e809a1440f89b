// Whole sides of spline surfaces joined row by row: the control-point rows
// along one side of a non-rational spline surface (SideRows), whether two
// sides run on one basis (same_side_basis), and the join of pairs of sides
// (join_side_rows): the boundary rows become one, and with tangent planes the
// next rows inside are turned onto one line through the boundary point. Used
// by the shell offset (its joining algorithms) and the chessboard
// approximation (common boundaries of the cells).
#pragma once

#include <cstddef>
#include <vector>

#include "Kor3d.h"

class KorCgSplineSurface;
class KorSbQrtBSpline;

namespace korbt_detail {

// Control point k along a side, `depth` rows inside. Sides: 0 u = min,
// 1 u = max, 2 v = min, 3 v = max.
struct SideRows {
  KorCgSplineSurface* s;
  int side;
  std::size_t count() const;
  std::size_t across() const;
  std::size_t i(std::size_t k, std::size_t depth) const;
  std::size_t j(std::size_t k, std::size_t depth) const;
  Kor3dPoint at(std::size_t k, std::size_t depth) const;
  void set(std::size_t k, std::size_t depth, const Kor3dPoint& p);
  const KorSbQrtBSpline& along() const;
};

// Same degree and count along the side, and knot vectors that agree once
// mapped onto [0, 1] (the second read backwards when reversed).
bool same_side_basis(const KorSbQrtBSpline& a, const KorSbQrtBSpline& b, bool reversed);

// Two sides on one basis to be joined; `reversed` when b runs against a. A
// fixed side keeps its rows: the other one takes them over (two fixed sides
// stay as they are).
struct SideJoin {
  SideRows a, b;
  bool reversed = false;
  bool fixed_a = false;
  bool fixed_b = false;
};

// The boundary rows of every pair become their mean (or the fixed side's
// row), repeated `passes` times so that rows ending at a corner shared by
// several seams settle on one point. With `tangent` the next rows inside
// (not their ends where the neighbouring side is joined too) are then turned
// onto one line through the boundary point, their lengths in one ratio along
// the side, so that the cross derivatives are parallel (common tangent
// planes); a fixed side's row stays and only the other turns onto its line.
void join_side_rows(std::vector<SideJoin>& pairs, bool tangent, int passes);

}  // namespace korbt_detail
