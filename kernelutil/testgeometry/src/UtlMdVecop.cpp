// Vector operations of n-space on KorArray<double> and the Gram-Schmidt steps.
#include "UtlMdVecop.h"

#include <algorithm>
#include <cmath>

#include "KorAssert.h"
#include "KorLa.h"

namespace {
// Supplies the n-space arithmetic that the random geometry and the subspaces are built on. Lengths
// and products go to the korla routines, while sums, differences and combinations are formed here
// and returned as new arrays. Operands of different sizes are handled in two ways: distance and
// scalar product report them and use the common components, the others return an empty array. The
// two GramSchmidt functions extend an orthonormal basis, the second by choosing a start vector for
// the first.
constexpr const char* kMdVecopSource = "kernelutil/testgeometry/utl_md_vecop";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtDistanceSizes = 41;
constexpr int kAtScalarProductSizes = 67;

int size_of(const KorArray<double>& x) {
  // Capped at the largest int, since a bigger size would not survive the cast.
  return static_cast<int>(std::min<std::size_t>(x.size(), 0x7fffffff));
}

bool equal_sizes(const KorArray<double>& x, const KorArray<double>& y) {
  return x.size() == y.size();
}
}  // namespace

double md_epsilon() {
  return 1e-14;
}

double md_length(const KorArray<double>& x) {
  return korla_norm(size_of(x), x.data());
}

double md_distance(const KorArray<double>& x, const KorArray<double>& y) {
  if (!equal_sizes(x, y)) qrt_soft_assertion(kMdVecopSource, kAtDistanceSizes);
  // Over the components both have: a shorter y is never read past its end.
  return korla_norm(std::min(size_of(x), size_of(y)), x.data(), y.data());
}

bool md_normalize(KorArray<double>& x) {
  // False means there was no positive length to divide by; random_normal uses this to draw again.
  return korla_normalize(size_of(x), x.data()) > 0.0;
}

double md_scalar_product(const KorArray<double>& x, const KorArray<double>& y) {
  if (!equal_sizes(x, y)) qrt_soft_assertion(kMdVecopSource, kAtScalarProductSizes);
  return korla_scalprod(std::min(size_of(x), size_of(y)), x.data(), y.data(), false, false);
}

KorArray<double> md_axis(int n, int i) {
  // This also covers n <= 0, where no index is in range.
  if (i < 0 || i >= n) return KorArray<double>();
  KorArray<double> e(static_cast<std::size_t>(n), 0.0);
  e[static_cast<std::size_t>(i)] = 1.0;
  return e;
}

KorArray<double> md_origin(int n) {
  return KorArray<double>(n > 0 ? static_cast<std::size_t>(n) : 0, 0.0);
}

KorArray<double> md_ortho_vector(const KorArray<double>& x) {
  KorArray<double> out(x.size(), 0.0);
  korla_ortho_vec(size_of(x), x.data(), out.data());
  return out;
}

KorArray<double> md_sum(const KorArray<double>& x, const KorArray<double>& y) {
  if (!equal_sizes(x, y)) return KorArray<double>();
  KorArray<double> out(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = x[i] + y[i];
  return out;
}

KorArray<double> md_difference(const KorArray<double>& x, const KorArray<double>& y) {
  if (!equal_sizes(x, y)) return KorArray<double>();
  KorArray<double> out(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = x[i] - y[i];
  return out;
}

KorArray<double> md_vector_product(const KorArray<double>& x, const KorArray<double>& y) {
  if (!equal_sizes(x, y)) return KorArray<double>();
  const std::size_t n = x.size();
  // One entry for each pair j < k. The inner test keeps n - 1 from wrapping below 0 for an empty
  // input.
  const std::size_t m = n * (n - (n > 0 ? 1 : 0)) / 2;
  KorArray<double> out(m, 0.0);
  if (m == 0) return out;
  // Filling from the back with alternating signs yields the usual cross product for n = 3: pair
  // (0, 1) goes to entry 2, (0, 2) negated to entry 1 and (1, 2) to entry 0.
  std::size_t index = m - 1;
  double sign = 1.0;
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t k = j + 1; k < n; ++k) {
      out[index] = (x[j] * y[k] - x[k] * y[j]) * sign;
      // After the last pair this wraps around, but the index is not used again.
      --index;
      sign = -sign;
    }
  }
  return out;
}

KorArray<double> md_lincomb(double a, const KorArray<double>& x) {
  KorArray<double> out(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = a * x[i];
  return out;
}

KorArray<double> md_lincomb(double a, const KorArray<double>& x, double b, const KorArray<double>& y) {
  if (!equal_sizes(x, y)) return KorArray<double>();
  KorArray<double> out(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = a * x[i] + b * y[i];
  return out;
}

KorArray<double> md_lincomb(double a, const KorArray<double>& x, double b, const KorArray<double>& y, double c,
                            const KorArray<double>& z) {
  if (!equal_sizes(x, y) || !equal_sizes(x, z)) return KorArray<double>();
  KorArray<double> out(x.size(), 0.0);
  // The order of the additions decides the rounding, so regrouping them can change the last bits.
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = (b * y[i] + a * x[i]) + c * z[i];
  return out;
}

// Removes from v its parts along the k basis vectors, stored ld apart, and normalizes the rest:
// basis (1, 0) and v = (3, 4) leave (0, 4), so out is (0, 1). The basis must be orthonormal, and
// out must not overlap v, which is read again in each step.
bool GramSchmidt(int n, int k, double eps, int ld, const double* basis, const double* v, double* out) {
  if (n <= 0 || out == nullptr || v == nullptr) return false;
  std::copy(v, v + n, out);
  for (int j = 0; j < k; ++j) {
    const double* b = basis + static_cast<std::ptrdiff_t>(j) * ld;
    // Classical step: the projections are taken of the input vector, not of
    // the running remainder.
    const double s = korla_scalprod(n, b, v, false, false);
    for (int i = 0; i < n; ++i) out[i] -= s * b[i];
  }
  const double len = korla_normalize(n, out);
  // A remainder that is not a finite length (NaN input) fails like a short one.
  if (!(len >= eps) || !std::isfinite(len)) {
    std::fill(out, out + n, 0.0);
    return false;
  }
  // With eps = 0 a zero remainder passes the test above and is turned down here.
  return len > 0.0;
}

// Starts from the coordinate axis that the basis covers least. For an orthonormal basis the sums w
// add up to k, so with k < n the smallest is at most k / n and a clear remainder is left. With the
// first two axes of 3-space as basis, w is 1, 1, 0 and axis 2 is taken.
bool GramSchmidt(int n, int k, int ld, const double* basis, double* out) {
  if (n <= 0 || out == nullptr) return false;
  int axis = 0;
  double best = 1.0;
  for (int i = 0; i < n; ++i) {
    double w = 0.0;
    for (int j = 0; j < k; ++j) {
      const double c = basis[static_cast<std::ptrdiff_t>(j) * ld + i];
      w += c * c;
    }
    if (w < best) {
      axis = i;
      best = w;
    }
  }
  const KorArray<double> start = md_axis(n, axis);
  return GramSchmidt(n, k, 1e-14, ld, basis, start.data(), out);
}
