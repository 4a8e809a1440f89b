// Benchmarks of the kernel geometry stand-in on a bicubic 20 x 20 B-spline
// surface (one core): random-uv point evaluation, position with first
// partials, grid evaluation reusing the basis, seeded and global closest
// points, and the least-squares fit of 400 x 400 gridded samples onto 40 x 40
// poles beside a plain dense normal-equation solve of the same problem.
// Counters report items per second (points, or samples for the fit).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

#include "KelCgDist.h"
#include "KorApFit.h"
#include "KorCgSplineSurface.h"

namespace {

constexpr int kPoles = 20;
constexpr std::size_t kBatch = 4096;

// Clamped uniform bicubic basis with n coefficients over [0, 1].
KorSbQrtBSpline uniform_basis(int degree, int n) {
  return KorSbQrtBSpline(degree, KorInterval(0.0, 1.0), static_cast<size_t>(n - degree + 1), 1);
}

// A wavy bicubic 20 x 20 surface over [0, 1]^2 (fixed seed).
const KorCgSplineSurface& test_surface() {
  static const KorCgSplineSurface surface = [] {
    std::mt19937 gen(20240611);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    KorArray<Kor3dPoint> pts;
    for (int j = 0; j < kPoles; ++j)
      for (int i = 0; i < kPoles; ++i) {
        const double x = i / (kPoles - 1.0), y = j / (kPoles - 1.0);
        pts.append(
            Kor3dPoint(x + noise(gen), y + noise(gen), 0.2 * std::sin(3.0 * x) * std::cos(2.0 * y) + noise(gen)));
      }
    const KorSbQrtBSpline b = uniform_basis(3, kPoles);
    return KorCgSplineSurface(b, b, pts, nullptr, true);
  }();
  return surface;
}

std::vector<double> random_params(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  std::vector<double> out(n);
  for (double& x : out) x = dist(gen);
  return out;
}

void BM_PointEvalRandomUV(benchmark::State& state) {
  const KorCgSplineSurface& s = test_surface();
  const std::vector<double> u = random_params(kBatch, 1), v = random_params(kBatch, 2);
  for (auto _ : state) {
    for (std::size_t k = 0; k < kBatch; ++k) {
      Kor3dPoint p = s.point_at(u[k], v[k]);
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_PointEvalRandomUV);

void BM_PointAndFirstDerivs(benchmark::State& state) {
  const KorCgSplineSurface& s = test_surface();
  const std::vector<double> u = random_params(kBatch, 3), v = random_params(kBatch, 4);
  double out[9];
  for (auto _ : state) {
    for (std::size_t k = 0; k < kBatch; ++k) {
      s.evaluate_derivs(u[k], v[k], 1, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_PointAndFirstDerivs);

void BM_GridEvalReusedBasis(benchmark::State& state) {
  const KorCgSplineSurface& s = test_surface();
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::vector<double> params(n);
  for (std::size_t i = 0; i < n; ++i) params[i] = i / (n - 1.0);
  const KorSbGridBasis gu(s.basis_u(), params.data(), n, 0), gv(s.basis_v(), params.data(), n, 0);
  std::vector<double> out(3 * n * n);
  for (auto _ : state) {
    s.evaluate_grid(gu, gv, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * n));
}
BENCHMARK(BM_GridEvalReusedBasis)->Arg(100)->Arg(400);

// Points 0.02 off the surface along its normal, seeds 0.02 away in uv.
struct ProjectionCase {
  std::vector<Kor3dPoint> points;
  std::vector<KorUVPar> seeds;
};

const ProjectionCase& projection_case() {
  static const ProjectionCase pc = [] {
    ProjectionCase c;
    const KorCgSplineSurface& s = test_surface();
    const std::vector<double> u = random_params(kBatch, 5), v = random_params(kBatch, 6);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> off(-0.02, 0.02);
    for (std::size_t k = 0; k < kBatch; ++k) {
      const double uu = 0.05 + 0.9 * u[k], vv = 0.05 + 0.9 * v[k];
      const KorUVPar uv(uu, vv);
      c.points.push_back(s.position(uv) + s.normal(uv) * 0.02);
      c.seeds.emplace_back(uu + off(gen), vv + off(gen));
    }
    return c;
  }();
  return pc;
}

void BM_ClosestPointSeeded(benchmark::State& state) {
  const KorCgSplineSurface& s = test_surface();
  const ProjectionCase& pc = projection_case();
  KorUVPar uv;
  double d = 0.0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < kBatch; ++k) {
      KelCgSrfDistPt(&s, pc.points[k], 1e-6, uv, d, pc.seeds[k]);
      benchmark::DoNotOptimize(uv);
      benchmark::DoNotOptimize(d);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
  state.counters["time_per_point"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBatch,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClosestPointSeeded);

void BM_ClosestPointGlobal(benchmark::State& state) {
  const KorCgSplineSurface& s = test_surface();
  const ProjectionCase& pc = projection_case();
  KorUVPar uv;
  double d = 0.0;
  std::size_t k = 0;
  for (auto _ : state) {
    KelCgSrfDistPt(&s, pc.points[k], 1e-6, uv, d);
    benchmark::DoNotOptimize(uv);
    k = (k + 1) % kBatch;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ClosestPointGlobal);

// 400 x 400 gridded samples of a wavy graph over [0, 1]^2 (three values each,
// u fastest) and their parameters.
struct FitCase {
  static constexpr std::size_t n = 400;
  std::vector<double> us;
  std::vector<double> values;
};

const FitCase& fit_case() {
  static const FitCase fc = [] {
    FitCase c;
    const std::size_t n = FitCase::n;
    c.us.resize(n);
    for (std::size_t i = 0; i < n; ++i) c.us[i] = i / (n - 1.0);
    c.values.resize(3 * n * n);
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        double* p = c.values.data() + 3 * (i + j * n);
        p[0] = c.us[i];
        p[1] = c.us[j];
        p[2] = 0.3 * std::sin(4.0 * c.us[i]) * std::cos(3.0 * c.us[j]) + 0.05 * std::sin(25.0 * c.us[i] * c.us[j]);
      }
    return c;
  }();
  return fc;
}

// Largest distance between the spline and the samples over the whole grid.
double grid_deviation(const KorSbQrt2Spline& spline, const FitCase& c) {
  const std::size_t n = FitCase::n;
  std::vector<double> out(3 * n * n);
  spline.evaluate_grid(c.us.data(), n, c.us.data(), n, out.data());
  double worst = 0.0;
  for (std::size_t k = 0; k < n * n; ++k) {
    const double dx = out[3 * k] - c.values[3 * k], dy = out[3 * k + 1] - c.values[3 * k + 1],
                 dz = out[3 * k + 2] - c.values[3 * k + 2];
    worst = std::max(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return worst;
}

// Milliseconds of processor time (the process's, page faults included) of
// one run of `call`: the first call of a fit in the process, cold.
template <class Call>
double first_call_ms(const Call& call) {
  timespec t0{}, t1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  call();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  return 1e3 * static_cast<double>(t1.tv_sec - t0.tv_sec) + 1e-6 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
}

void BM_GridFit400To40(benchmark::State& state) {
  const FitCase& c = fit_case();
  const std::size_t n = FitCase::n;
  const std::vector<double>& us = c.us;
  const std::vector<double>& values = c.values;
  const KorSbQrtBSpline b = uniform_basis(3, 40);
  KorSbQrt2Spline spline(b, b, 3);
  KorApFitReport report;
  KorResult r;
  auto call = [&] {
    r = korap_fit_surface_grid(spline, n, us.data(), n, us.data(), values.data(), {}, &report);
    benchmark::DoNotOptimize(spline.coeff_data());
  };
  state.counters["first_call_ms"] = first_call_ms(call);
  for (auto _ : state) {
    call();
    if (r.failed()) state.SkipWithError(r.message().c_str());
  }
  // The report's deviation against an independent measure over every sample.
  state.counters["measured_deviation"] = grid_deviation(spline, c);
  state.counters["max_deviation"] = report.max_deviation;
  state.counters["time_per_fit"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * n));
}
BENCHMARK(BM_GridFit400To40)->Unit(benchmark::kMillisecond);

// The reference for the fit above: the same least-squares problem solved the
// plain way, with dense matrices. B (400 x 40) holds the basis functions at
// the parameters (the same in u and v); per coordinate the coefficients X
// solve the normal equations (B^T B) X (B^T B) = B^T Y B of the 400 x 400
// samples Y, with two dense products and a Cholesky factor. No deviation is
// measured; the counter reports the one measured here once, afterwards.
void BM_GridFit400To40PlainNormalEquations(benchmark::State& state) {
  const FitCase& c = fit_case();
  const std::size_t n = FitCase::n;
  const KorSbQrtBSpline b = uniform_basis(3, 40);
  const int m = static_cast<int>(b.n_coeff());
  KorSbQrt2Spline spline(b, b, 3);
  bool first = true;
  for (auto _ : state) {
    timespec t0{};
    if (first) clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
    const KorSbGridBasis grid(b, c.us.data(), n, 0);
    Eigen::MatrixXd B = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(n), m);
    for (std::size_t i = 0; i < n; ++i)
      for (int a = 0; a <= grid.degree(); ++a)
        B(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(grid.index(i)[a])) = grid.values(i, 0)[a];
    const Eigen::LLT<Eigen::MatrixXd> llt(B.transpose() * B);
    double* coeff = spline.coeff_data();
    for (int k = 0; k < 3; ++k) {
      const Eigen::Map<const Eigen::MatrixXd, 0, Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>> Y(
          c.values.data() + k, static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n),
          Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>(static_cast<Eigen::Index>(3 * n), 3));
      const Eigen::MatrixXd R = B.transpose() * Y * B;
      const Eigen::MatrixXd X = llt.solve(llt.solve(R).transpose()).transpose();
      for (int q = 0; q < m; ++q)
        for (int p = 0; p < m; ++p) coeff[3 * (p + static_cast<std::size_t>(q) * m) + k] = X(p, q);
    }
    benchmark::DoNotOptimize(spline.coeff_data());
    if (first) {
      timespec t1{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
      state.counters["first_call_ms"] =
          1e3 * static_cast<double>(t1.tv_sec - t0.tv_sec) + 1e-6 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
      first = false;
    }
  }
  state.counters["max_deviation"] = grid_deviation(spline, c);
  state.counters["time_per_fit"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * n));
}
BENCHMARK(BM_GridFit400To40PlainNormalEquations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
