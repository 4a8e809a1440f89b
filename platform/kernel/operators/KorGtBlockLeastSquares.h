// The minimum-norm least-squares solution of a sparse system with three
// right-hand sides, solved block by block: unknowns that no equation couples,
// directly or through other unknowns, fall into separate blocks, and each
// block is solved on its own equations. The answer is the one of the whole
// system (the minimum-norm solution of a block-diagonal system is made of the
// blocks' minimum-norm solutions) at a fraction of its cost when the blocks
// are small. Equations that reach no unknown change nothing.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "KorOperatorsExport.h"

// One equation: the coefficients of the unknowns it reaches (unknown index,
// coefficient; an index may repeat, the coefficients then add up) and its
// three right-hand sides.
struct KorGtSparseEquation {
  std::vector<std::pair<int, double>> terms;
  std::array<double, 3> rhs = {0.0, 0.0, 0.0};
};

// x receives n_unknowns rows; an unknown that no equation reaches is 0.
// False for an index outside 0 .. n_unknowns - 1 (x is then left empty).
KOR_OPERATORS_API bool KorGt_solve_least_squares_by_blocks(int n_unknowns,
                                                           const std::vector<KorGtSparseEquation>& equations,
                                                           std::vector<std::array<double, 3>>& x);
