// Block-wise minimum-norm least squares of sparse systems (see the header).
#include "KorGtBlockLeastSquares.h"

#include <Eigen/Dense>
#include <algorithm>
#include <numeric>

namespace {

// A block whose normal matrix has a Cholesky factor with no diagonal entry
// below this share of the largest one is solved through that factor (its
// least-squares solution is then unique, so the minimum-norm one; a step of
// refinement on the equations' residual restores the accuracy the squared
// condition costs); any other block by a complete orthogonal decomposition.
constexpr double kBlockCholeskyRatio = 1e-4;

// The least-squares solution of one block through its normal equations;
// false where the block is too close to rank deficient for them.
bool block_by_normal_equations(const std::vector<KorGtSparseEquation>& equations, const std::vector<std::size_t>& rows,
                               const std::vector<int>& column, int size, Eigen::MatrixXd& solution) {
  const Eigen::Index n = size;
  Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(n, n);
  Eigen::MatrixXd atb = Eigen::MatrixXd::Zero(n, 3);
  // Each equation's coefficients per column of the block (an index named
  // twice adds up).
  std::vector<double> dense(static_cast<std::size_t>(size), 0.0);
  std::vector<int> used;
  const auto gather = [&](const KorGtSparseEquation& e) {
    used.clear();
    for (const auto& t : e.terms) {
      const int c = column[static_cast<std::size_t>(t.first)];
      if (dense[static_cast<std::size_t>(c)] == 0.0 && std::find(used.begin(), used.end(), c) == used.end())
        used.push_back(c);
      dense[static_cast<std::size_t>(c)] += t.second;
    }
  };
  for (std::size_t r : rows) {
    const KorGtSparseEquation& e = equations[r];
    gather(e);
    for (int a : used) {
      const double ca = dense[static_cast<std::size_t>(a)];
      for (int b : used) normal(a, b) += ca * dense[static_cast<std::size_t>(b)];
      for (int k = 0; k < 3; ++k) atb(a, k) += ca * e.rhs[static_cast<std::size_t>(k)];
    }
    for (int a : used) dense[static_cast<std::size_t>(a)] = 0.0;
  }
  const Eigen::LLT<Eigen::MatrixXd> llt(normal);
  if (llt.info() != Eigen::Success) return false;
  const Eigen::VectorXd diagonal = llt.matrixLLT().diagonal();
  if (!(diagonal.minCoeff() > kBlockCholeskyRatio * diagonal.maxCoeff())) return false;
  solution = llt.solve(atb);
  // One step of refinement: the normal equations of the residual.
  Eigen::MatrixXd correction = Eigen::MatrixXd::Zero(n, 3);
  for (std::size_t r : rows) {
    const KorGtSparseEquation& e = equations[r];
    gather(e);
    double residual[3] = {e.rhs[0], e.rhs[1], e.rhs[2]};
    for (int a : used)
      for (int k = 0; k < 3; ++k) residual[k] -= dense[static_cast<std::size_t>(a)] * solution(a, k);
    for (int a : used) {
      for (int k = 0; k < 3; ++k) correction(a, k) += dense[static_cast<std::size_t>(a)] * residual[k];
      dense[static_cast<std::size_t>(a)] = 0.0;
    }
  }
  solution += llt.solve(correction);
  return solution.allFinite();
}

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
    Eigen::MatrixXd solution;
    if (!block_by_normal_equations(equations, rows[b], column, size[b], solution)) {
      const Eigen::Index m = static_cast<Eigen::Index>(rows[b].size());
      Eigen::MatrixXd a = Eigen::MatrixXd::Zero(m, size[b]);
      Eigen::MatrixXd rhs(m, 3);
      for (Eigen::Index r = 0; r < m; ++r) {
        const KorGtSparseEquation& e = equations[rows[b][static_cast<std::size_t>(r)]];
        for (const auto& t : e.terms) a(r, column[static_cast<std::size_t>(t.first)]) += t.second;
        rhs.row(r) << e.rhs[0], e.rhs[1], e.rhs[2];
      }
      solution = a.completeOrthogonalDecomposition().solve(rhs);
    }
    for (std::size_t k : members[b]) {
      const Eigen::Index c = column[k];
      x[k] = {solution(c, 0), solution(c, 1), solution(c, 2)};
    }
  }
  return true;
}
