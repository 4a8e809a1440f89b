// Boy's surface: value and first derivatives in closed form.
#include "UtlBoySurface.h"

#include <cmath>

namespace {
// Evaluates a two-parameter surface through powers of one complex number, with first derivatives
// by the product rule. power_table feeds both native_value and derivative, which build the same d,
// A and N, so a change to the formula in one must be repeated in the other. The constructor
// samples the surface to find the scale sigma_ that gives the requested height, and later
// evaluations rely on it.
constexpr double kBoyTwoPi = 6.283185307179586;
// The tables are indexed by exponent, so slots 0, 2 and 4 stay zero.
constexpr int kPowers[4] = {1, 3, 5, 6};

// Real and imaginary parts of w^k (w = v e^(iu)) for k = 1, 3, 5, 6, and
// their derivatives in u or in v.
struct PowerTable {
  double re[7] = {}, im[7] = {};
  double dre[7] = {}, dim[7] = {};
};

PowerTable power_table(double u, double v, int along /* 0 none, 1 u, 2 v */) {
  PowerTable E;
  for (int k : kPowers) {
    const double vk = std::pow(v, k);
    E.re[k] = std::cos(k * u) * vk;
    E.im[k] = std::sin(k * u) * vk;
    if (along == 1) {
      E.dre[k] = -k * vk * std::sin(k * u);
      E.dim[k] = k * vk * std::cos(k * u);
    } else if (along == 2) {
      // A separate power instead of vk / v keeps v = 0 finite: for k = 1, pow(0, 0) is 1.
      const double vk1 = std::pow(v, k - 1);
      E.dre[k] = k * vk1 * std::cos(k * u);
      E.dim[k] = k * vk1 * std::sin(k * u);
    }
  }
  return E;
}

struct Vec3 {
  double x[3] = {0, 0, 0};
};

double dot2(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1];
}
double dot3(const Vec3& a, const Vec3& b) {
  return a.x[0] * b.x[0] + a.x[1] * b.x[1] + a.x[2] * b.x[2];
}

// (s A) d for the 3 x 2 matrix A.
Vec3 apply(double s, const double A[3][2], const double* d) {
  Vec3 r;
  for (int i = 0; i < 3; ++i) r.x[i] = s * A[i][0] * d[0] + s * A[i][1] * d[1];
  return r;
}
}  // namespace

UtlBoySurface::UtlBoySurface(KorInterval u, KorInterval v, double height, double kappa, double delta)
    : Utl2MSurface(3), sigma_(100), kappa_(kappa), delta_(delta) {
  // A reversed interval selects the default range: a full turn in u, and 0 to 1 in v.
  if (u.start() <= u.end()) {
    u_start_ = u.start();
    u_end_ = u.end();
  } else {
    u_start_ = 0;
    u_end_ = kBoyTwoPi;
  }
  if (v.start() <= v.end()) {
    v_start_ = v.start();
    v_end_ = v.end();
  } else {
    v_start_ = 0;
    v_end_ = 1;
  }
  // The intervals must be set by now, since the 50 by 50 grid spans them with both ends included.
  // Output is proportional to sigma_, so the trial value 100 can be rescaled: a z range of 250 and
  // a height of 10 give 10 * 100 / 250 = 4.
  double smallest = 1e20, largest = -1e20;
  double p[3];
  for (int i = 0; i < 50; ++i) {
    for (int j = 0; j < 50; ++j) {
      const double uu = (u_end_ - u_start_) / 49 * i + u_start_;
      const double vv = (v_end_ - v_start_) / 49 * j + v_start_;
      value(uu, vv, p);
      if (p[2] < smallest) smallest = p[2];
      if (p[2] > largest) largest = p[2];
    }
  }
  sigma_ = height * 100 / (largest - smallest);
}

double UtlBoySurface::bend_param(KorSurfaceParDir dir, std::uint64_t index) const {
  if (dir == KorDirU) return index == 0 ? u_start_ : u_end_;
  return index == 0 ? v_start_ : v_end_;
}

bool UtlBoySurface::is_periodic(KorSurfaceParDir dir) const {
  // The comparison is exact, so a full turn that starts anywhere but 0 is not reported as
  // periodic.
  return dir == KorDirU && u_start_ == 0 && u_end_ == kBoyTwoPi;
}

bool UtlBoySurface::native_value(double u, double v, double* out) const {
  const PowerTable E = power_table(u, v, 0);
  const double d[2] = {2 * (kappa_ * E.re[3] + E.re[6] - 1), 2 * (kappa_ * E.im[3] + E.im[6])};
  const double A[3][2] = {{3 * (E.im[5] - E.im[1]), 3 * (E.re[1] - E.re[5])},
                          {3 * (-E.re[5] - E.re[1]), 3 * (-E.im[5] - E.im[1])},
                          {2 * E.im[6], 2 * (-E.re[6] - 1)}};
  const double s = 1 / dot2(d, d);
  // Each row of A, paired with d, gives the real part of a complex quotient. At v = 0 all three
  // are zero and only delta_ keeps N from vanishing: with sigma_ = 100 and delta_ = 2, q is 25 and
  // the point is (0, 0, -50).
  Vec3 N = apply(s, A, d);
  N.x[2] += delta_;
  const double q = sigma_ / dot3(N, N);
  out[0] = q * N.x[0];
  out[1] = q * N.x[1];
  out[2] = -q * N.x[2];
  return true;
}

void UtlBoySurface::derivative(double u, double v, bool along_u, double* out) const {
  const PowerTable E = power_table(u, v, along_u ? 1 : 2);
  const double d[2] = {2 * (kappa_ * E.re[3] + E.re[6] - 1), 2 * (kappa_ * E.im[3] + E.im[6])};
  const double A[3][2] = {{3 * (E.im[5] - E.im[1]), 3 * (E.re[1] - E.re[5])},
                          {3 * (-E.re[5] - E.re[1]), 3 * (-E.im[5] - E.im[1])},
                          {2 * E.im[6], 2 * (-E.re[6] - 1)}};
  const double dd[2] = {2 * (kappa_ * E.dre[3] + E.dre[6]), 2 * (kappa_ * E.dim[3] + E.dim[6])};
  const double dA[3][2] = {{3 * (E.dim[5] - E.dim[1]), 3 * (E.dre[1] - E.dre[5])},
                           {3 * (-E.dre[5] - E.dre[1]), 3 * (-E.dim[5] - E.dim[1])},
                           {2 * E.dim[6], -2 * E.dre[6]}};
  const double s = 1 / dot2(d, d);
  const double ds = -2 * s * s * dot2(dd, d);
  Vec3 N = apply(s, A, d);
  N.x[2] += delta_;
  // One term per factor of s A d; delta_ is constant and drops out.
  const Vec3 a = apply(ds, A, d), b = apply(s, dA, d), c = apply(s, A, dd);
  Vec3 dN;
  for (int i = 0; i < 3; ++i) dN.x[i] = (a.x[i] + b.x[i]) + c.x[i];
  const double t = 1 / dot3(N, N);
  const double dt = -2 * t * t * dot3(dN, N);
  for (int i = 0; i < 3; ++i) out[i] = (dt * N.x[i] + t * dN.x[i]) * sigma_;
  out[2] = -out[2];
}

void UtlBoySurface::deriv_u(double u, double v, double* out) const {
  derivative(u, v, true, out);
}

void UtlBoySurface::deriv_v(double u, double v, double* out) const {
  derivative(u, v, false, out);
}

// Orders other than a single first derivative, including 0 and 0 or 1 and 1, return false and
// leave out untouched.
bool UtlBoySurface::native_derivative(double u, double v, KorEvalLimit, KorEvalLimit, int order_u, int order_v,
                                      double* out) const {
  if (order_u == 1 && order_v == 0) {
    deriv_u(u, v, out);
    return true;
  }
  if (order_u == 0 && order_v == 1) {
    deriv_v(u, v, out);
    return true;
  }
  return false;
}

void UtlBoySurface::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  const int step = Kor_DebugIndentStep();
  const KorString outer = kor_blankstring(indent);
  journal << outer << "UtlBoySurface begin {\n\n";
  journal << "\n" << kor_blankstring(indent + step) << "Parent class of this UtlBoySurface:\n";
  Utl2MSurface::debug(journal, level, indent + step);
  journal << "\n" << outer << "UtlBoySurface end   }\n";
}
