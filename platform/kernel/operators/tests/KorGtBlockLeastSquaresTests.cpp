// Block-wise minimum-norm least squares against the dense solution of the
// whole system: the rows of a net's sides (opposite sides apart, neighbouring
// sides coupled at their common corner), rank-deficient blocks, unknowns no
// equation reaches, equations without unknowns, and refused indices.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "KorGtBlockLeastSquares.h"

namespace {

// A system over the boundary rows of an n x n net: each side's equations
// reach a window of `width` consecutive unknowns along its own row; with
// `corners` the windows at a side's ends run into the rows of the
// neighbouring sides (the shared corner points), coupling them.
struct BlockCase {
  const char* name;
  int n;
  int width;
  bool sides[4];
  bool corners;
  int duplicate_column;  // an unknown whose coefficients repeat another's (-1 none)
  int empty_equations;   // equations reaching no unknown
};

// Index of boundary point k (0 .. n-1) of side s; neighbouring sides share
// their corner points.
int block_case_index(int n, int s, int k) {
  const int perimeter = 4 * (n - 1);
  return (s * (n - 1) + k) % perimeter;
}

std::vector<KorGtSparseEquation> block_case_system(const BlockCase& c, int& unknowns) {
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  unknowns = 4 * (c.n - 1);
  std::vector<KorGtSparseEquation> equations;
  for (int s = 0; s < 4; ++s) {
    if (!c.sides[s]) continue;
    const int first = c.corners ? 0 : 1, last = c.corners ? c.n - 1 : c.n - 2;
    for (int m = 0; m < 3 * c.n; ++m) {
      KorGtSparseEquation e;
      const int start = first + m * (last - first - c.width + 1) / (3 * c.n - 1);
      for (int k = start; k < start + c.width; ++k) {
        const int index = block_case_index(c.n, s, k);
        if (index == c.duplicate_column) continue;
        const double coefficient = value(random);
        e.terms.emplace_back(index, coefficient);
        if (index + 1 == c.duplicate_column) e.terms.emplace_back(c.duplicate_column, coefficient);
      }
      e.rhs = {value(random), value(random), value(random)};
      equations.push_back(e);
    }
  }
  for (int k = 0; k < c.empty_equations; ++k) {
    KorGtSparseEquation e;
    e.rhs = {1.0, -2.0, 3.0};
    equations.push_back(e);
  }
  return equations;
}

// The minimum-norm solution of the whole system, dense.
Eigen::MatrixXd block_case_whole(int unknowns, const std::vector<KorGtSparseEquation>& equations) {
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(equations.size()), unknowns);
  Eigen::MatrixXd b(static_cast<Eigen::Index>(equations.size()), 3);
  for (std::size_t r = 0; r < equations.size(); ++r) {
    for (const auto& t : equations[r].terms) a(static_cast<Eigen::Index>(r), t.first) += t.second;
    for (int k = 0; k < 3; ++k) b(static_cast<Eigen::Index>(r), k) = equations[r].rhs[static_cast<std::size_t>(k)];
  }
  return a.completeOrthogonalDecomposition().solve(b);
}

class KorGtBlockLeastSquaresCase : public ::testing::TestWithParam<BlockCase> {};

TEST_P(KorGtBlockLeastSquaresCase, BlocksGiveTheMinimumNormSolutionOfTheWholeSystem) {
  const BlockCase& c = GetParam();
  int unknowns = 0;
  const std::vector<KorGtSparseEquation> equations = block_case_system(c, unknowns);
  std::vector<std::array<double, 3>> x;
  ASSERT_TRUE(KorGt_solve_least_squares_by_blocks(unknowns, equations, x));
  ASSERT_EQ(x.size(), static_cast<std::size_t>(unknowns));
  const Eigen::MatrixXd whole = block_case_whole(unknowns, equations);
  const double scale = std::max(1.0, whole.cwiseAbs().maxCoeff());
  for (int k = 0; k < unknowns; ++k)
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(x[static_cast<std::size_t>(k)][static_cast<std::size_t>(d)], whole(k, d), 1e-12 * scale)
          << "unknown " << k << " coordinate " << d;
}

INSTANTIATE_TEST_SUITE_P(
    KorGtBlockLeastSquares, KorGtBlockLeastSquaresCase,
    ::testing::Values(BlockCase{"OppositeSides", 8, 4, {true, false, true, false}, false, -1, 0},
                      BlockCase{"AllSidesApart", 8, 4, {true, true, true, true}, false, -1, 0},
                      BlockCase{"CornerSharingSides", 8, 4, {true, true, true, false}, true, -1, 0},
                      BlockCase{"AllSidesAroundTheCorners", 10, 3, {true, true, true, true}, true, -1, 0},
                      BlockCase{"RankDeficientBlock", 8, 4, {true, false, true, false}, false, 3, 0},
                      BlockCase{"OneSideLeavesUnknownsUnreached", 8, 4, {false, true, false, false}, false, -1, 0},
                      BlockCase{"EquationsWithoutUnknowns", 8, 4, {true, true, false, false}, true, -1, 3}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(KorGtBlockLeastSquares, AnIndexOutsideTheUnknownsIsRefused) {
  for (int bad : {-1, 5}) {
    std::vector<KorGtSparseEquation> equations(1);
    equations[0].terms = {{0, 1.0}, {bad, 2.0}};
    std::vector<std::array<double, 3>> x(2, {1.0, 1.0, 1.0});
    EXPECT_FALSE(KorGt_solve_least_squares_by_blocks(5, equations, x)) << bad;
    EXPECT_TRUE(x.empty()) << bad;
  }
}

}  // namespace
