// What the parts of quick surfacing share beyond the function's own header.
#pragma once

#include <cstddef>
#include <vector>

// Solves a x = b (n x n, row after row, both overwritten; x comes back in b)
// by elimination with partial pivoting; false when the system is singular
// or the solution is not finite.
bool qs_solve_dense(std::vector<double>& a, std::vector<double>& b, std::size_t n);
