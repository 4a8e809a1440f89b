// Block-wise minimum-norm least squares of sparse systems (see the header).
#include "KorGtBlockLeastSquares.h"

#include <Eigen/Dense>
#include <numeric>

namespace {

int block_root(std::vector<int>& parent, int k) {
  while (parent[static_cast<std::size_t>(k)] != k) {
    parent[static_cast<std::size_t>(k)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(k)])];
    k = parent[static_cast<std::size_t>(k)];
  }
  return k;
}

}  // namespace

bool KorGt_solve_least_squares_by_blocks(int n_unknowns, const std::vector<KorGtSparseEquation>& equations,
                                         std::vector<std::array<double, 3>>& x) {
  x.clear();
  if (n_unknowns < 0) return false;
  for (const KorGtSparseEquation& e : equations)
    for (const auto& t : e.terms)
      if (t.first < 0 || t.first >= n_unknowns) return false;
  const std::size_t n = static_cast<std::size_t>(n_unknowns);
  x.assign(n, {0.0, 0.0, 0.0});
  // Unknowns joined by an equation share a block.
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  for (const KorGtSparseEquation& e : equations)
    for (std::size_t k = 1; k < e.terms.size(); ++k) {
      const int a = block_root(parent, e.terms[0].first), b = block_root(parent, e.terms[k].first);
      if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    }
  // Blocks numbered by their first unknown; columns in the unknowns' order.
  std::vector<int> block(n, -1), column(n, -1);
  std::vector<int> size;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t r = static_cast<std::size_t>(block_root(parent, static_cast<int>(k)));
    if (block[r] < 0) {
      block[r] = static_cast<int>(size.size());
      size.push_back(0);
    }
    block[k] = block[r];
    column[k] = size[static_cast<std::size_t>(block[k])]++;
  }
  std::vector<std::vector<std::size_t>> rows(size.size());
  for (std::size_t r = 0; r < equations.size(); ++r)
    if (!equations[r].terms.empty())
      rows[static_cast<std::size_t>(block[static_cast<std::size_t>(equations[r].terms[0].first)])].push_back(r);
  std::vector<std::vector<std::size_t>> members(size.size());
  for (std::size_t k = 0; k < n; ++k) members[static_cast<std::size_t>(block[k])].push_back(k);
  for (std::size_t b = 0; b < size.size(); ++b) {
    if (rows[b].empty()) continue;
    const Eigen::Index m = static_cast<Eigen::Index>(rows[b].size());
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(m, size[b]);
    Eigen::MatrixXd rhs(m, 3);
    for (Eigen::Index r = 0; r < m; ++r) {
      const KorGtSparseEquation& e = equations[rows[b][static_cast<std::size_t>(r)]];
      for (const auto& t : e.terms) a(r, column[static_cast<std::size_t>(t.first)]) += t.second;
      rhs.row(r) << e.rhs[0], e.rhs[1], e.rhs[2];
    }
    const Eigen::MatrixXd solution = a.completeOrthogonalDecomposition().solve(rhs);
    for (std::size_t k : members[b]) {
      const Eigen::Index c = column[k];
      x[k] = {solution(c, 0), solution(c, 1), solution(c, 2)};
    }
  }
  return true;
}
