// The sparse Cholesky factor of the closing solve's large systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "BLXbasicsExport.h"

namespace kor_topo_detail {

// The Cholesky factor of the symmetric definite matrices of one sparsity
// pattern. The unknowns are ordered by minimum degree (approximate external
// degrees on the quotient graph of the elimination), then along the
// elimination tree in postorder; columns of the factor with the same
// structure form supernodes, which are factored front by front
// (multifrontal), dense within each front. On the closing solve's systems of
// several thousand unknowns (nets coupled along their shared sides) the
// envelope of any banded ordering fills far beyond the factor's own
// nonzeros: this factor does a fraction of the envelope factor's work.
// The order of every operation depends on the pattern alone: a matrix
// factors to the same values bit for bit wherever it is factored.
class BLX_BASICS_API NetSparseFactor {
 public:
  // The pattern: n unknowns, adjacent[start[v] .. start[v + 1]) the other
  // unknowns that share a nonzero with unknown v (each pair listed from both
  // ends).
  NetSparseFactor(std::size_t n, const std::vector<std::size_t>& start, const std::vector<std::size_t>& adjacent);

  std::size_t size() const { return n_; }
  // The entries of the lower triangle the factor reads, (row, column) with
  // row >= column in the callers' numbering, in the order factor() takes
  // them.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries() const { return entries_; }
  // The number of values a factor holds.
  std::size_t factor_size() const { return factor_size_; }
  // The multiply-add pairs of a factorisation (its work).
  double work() const { return work_; }

  // Factors the matrix whose entry k of entries() is values[at[k]] into
  // `factor`; false where the matrix is not definite.
  bool factor(const double* values, const std::vector<std::size_t>& at, std::vector<double>& factor) const;
  // Solves with such a factor for `count` right-hand sides x[c] (in the
  // callers' numbering), each replaced by its solution.
  void solve(const std::vector<double>& factor, double* const* x, int count) const;

 private:
  struct Supernode {
    std::size_t first = 0, columns = 0;  // its columns in the factor's order
    std::size_t rows_at = 0, rows = 0;   // its rows: rows_[rows_at .. rows_at + rows)
    std::size_t values_at = 0;           // its rows x columns block of the factor, row by row
    std::size_t entries_at = 0;          // its entries: entries_[entries_at .. next one's)
    std::size_t map_at = 0;              // where its update rows go in its parent's rows: map_[map_at ..)
    std::size_t children = 0;            // how many supernodes update it
    long parent = -1;
  };
  template <int W>
  bool factor_fronts(const double* values, const std::vector<std::size_t>& at, std::vector<double>& factor) const;
  bool factor_wide(const double* values, const std::vector<std::size_t>& at, std::vector<double>& factor) const;
  template <int W>
  void substitute(const double* factor, double* const y[3]) const;
  void substitute_wide(const double* factor, double* const y[3]) const;

  std::size_t n_ = 0;
  std::vector<std::uint32_t> order_;  // the callers' unknown at each place of the factor's order
  std::vector<Supernode> nodes_;
  std::vector<std::uint32_t> rows_;  // per supernode its rows (places, ascending)
  std::vector<std::uint32_t> map_;   // per supernode the places of its update rows among its parent's rows
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries_;
  std::vector<std::uint32_t> entry_to_;  // per entry its place in its supernode's front (row * rows + column)
  std::size_t factor_size_ = 0, front_size_ = 0, stack_size_ = 0, widest_ = 0;
  double work_ = 0.0;
};

}  // namespace kor_topo_detail
