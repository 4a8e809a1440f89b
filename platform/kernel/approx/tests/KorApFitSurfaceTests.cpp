// Tests of the two-parameter fits: scattered (korap_fit_surface) and gridded
// (korap_fit_surface_grid): reproduction on the own basis, agreement of the
// two solvers, kept boundary rows, fairing, derivative observations,
// under-determined grids and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KorApFit.h"

namespace {

// Checks the two solvers for tensor-product spline surfaces, one for scattered observations and
// one for a full grid. A random surface with a fixed seed is the usual truth: grid_values samples
// it, and grid_data turns the same samples into scattered observations, so both solvers can be
// given identical data and compared coefficient by coefficient. Values are stored as three numbers
// per point with u running fastest, and the helpers and the grid solver rely on that layout.
// Further tests cover kept boundary rows, fairing and periodic directions. Failing calls must
// leave the surface as it was.
KorSbQrt2Spline random_surface(const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  KorSbQrt2Spline s(bu, bv, 3);
  for (std::size_t k = 0; k < s.coeffs().size(); ++k) s.coeff_data()[k] = d(gen);
  return s;
}

// The arrays are compared entry by entry over the length of a, so both surfaces must be built on
// the same two bases.
double max_coeff_diff(const KorSbQrt2Spline& a, const KorSbQrt2Spline& b) {
  double m = 0.0;
  for (std::size_t k = 0; k < a.coeffs().size(); ++k) m = std::max(m, std::fabs(a.coeffs()[k] - b.coeffs()[k]));
  return m;
}

// Returns n evenly spaced values from a to b with both ends included; n must be at least 2, since
// n - 1.0 is the divisor.
std::vector<double> even(double a, double b, int n) {
  std::vector<double> t(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) t[static_cast<std::size_t>(i)] = a + (b - a) * i / (n - 1.0);
  return t;
}

// Values of s on the grid us x vs (u fastest).
std::vector<double> grid_values(const KorSbQrt2Spline& s, const std::vector<double>& us,
                                const std::vector<double>& vs) {
  std::vector<double> out(3 * us.size() * vs.size());
  // Point (i, j) starts at 3 * (i + j * us.size()). With 23 values in u, the point i = 2, j = 1 is
  // number 25 and starts at entry 75.
  for (std::size_t j = 0; j < vs.size(); ++j)
    for (std::size_t i = 0; i < us.size(); ++i) s.evaluate(us[i], vs[j], out.data() + 3 * (i + j * us.size()));
  return out;
}

// Takes values in the layout of grid_values and adds them as separate observations. The order of
// the points is the same as on the grid, so index arithmetic must match in both helpers.
KorApSurfaceData grid_data(const std::vector<double>& values, const std::vector<double>& us,
                           const std::vector<double>& vs) {
  KorApSurfaceData data(3);
  for (std::size_t j = 0; j < vs.size(); ++j)
    for (std::size_t i = 0; i < us.size(); ++i) data.add_point(us[i], vs[j], values.data() + 3 * (i + j * us.size()));
  return data;
}

// The basis is built on the first call and shared by reference afterwards. The multiplicities sum
// to 11, and 11 less degree + 1 gives the 7 coefficients. The double breakpoint at 0.5 lowers the
// smoothness there to a continuous first derivative.
const KorSbQrtBSpline& basis_u() {
  static const KorSbQrtBSpline b(3, {0.0, 0.3, 0.5, 1.0}, {4, 1, 2, 4});  // 7 coefficients
  return b;
}
// Degree, breakpoints and range differ from those in u, so a solver that swapped the two
// directions would not pass. The multiplicities sum to 7, less 3 gives 4 coefficients.
const KorSbQrtBSpline& basis_v() {
  static const KorSbQrtBSpline b(2, {-1.0, 0.0, 2.0}, {3, 1, 3});  // 4 coefficients
  return b;
}

TEST(KorApFitSurface, ScatteredSamplesOfTheOwnBasisAreReproduced) {
  const KorSbQrt2Spline truth = random_surface(basis_u(), basis_v(), 1);
  std::mt19937 gen(2);
  // The ranges match the parameter ranges of the two bases, because an observation outside them
  // makes the fit fail.
  std::uniform_real_distribution<double> du(0.0, 1.0), dv(-1.0, 2.0);
  KorApSurfaceData data(3);
  double p[3];
  // There are 7 x 4 = 28 coefficients per component, so 300 random points overdetermine the
  // surface and the truth is the one solution.
  for (int k = 0; k < 300; ++k) {
    const double u = du(gen), v = dv(gen);
    truth.evaluate(u, v, p);
    data.add_point(u, v, p);
  }
  KorSbQrt2Spline fitted(basis_u(), basis_v(), 3);
  KorApFitReport report;
  ASSERT_TRUE(korap_fit_surface(fitted, data, {}, &report).normal());
  EXPECT_LT(max_coeff_diff(truth, fitted), 1e-9);
  EXPECT_LT(report.max_deviation, 1e-10);
  EXPECT_EQ(report.n_observations, 300u);
}

TEST(KorApFitSurface, GridAndScatteredSolversAgree) {
  const KorSbQrt2Spline truth = random_surface(basis_u(), basis_v(), 3);
  const std::vector<double> us = even(0.0, 1.0, 23), vs = even(-1.0, 2.0, 17);
  // Data off the spline space, so that the least-squares solution is not trivial.
  std::vector<double> values = grid_values(truth, us, vs);
  // The sine changes from entry to entry, so the disturbance cannot be followed by 28
  // coefficients, and it is the same in every run. The check that the deviation exceeds 0.01
  // confirms that a real residual is left.
  for (std::size_t k = 0; k < values.size(); ++k) values[k] += 0.1 * std::sin(7.0 * k);

  KorSbQrt2Spline g(basis_u(), basis_v(), 3), s(basis_u(), basis_v(), 3);
  KorApFitReport rg, rs;
  ASSERT_TRUE(korap_fit_surface_grid(g, us.size(), us.data(), vs.size(), vs.data(), values.data(), {}, &rg).normal());
  ASSERT_TRUE(korap_fit_surface(s, grid_data(values, us, vs), {}, &rs).normal());
  EXPECT_LT(max_coeff_diff(g, s), 1e-10);
  EXPECT_NEAR(rg.max_deviation, rs.max_deviation, 1e-10);
  EXPECT_NEAR(rg.rms_deviation, rs.rms_deviation, 1e-10);
  EXPECT_GT(rg.max_deviation, 0.01);

  // Exact samples: the grid fit reproduces the spline.
  KorSbQrt2Spline exact(basis_u(), basis_v(), 3);
  const std::vector<double> clean = grid_values(truth, us, vs);
  // The report rg is reused here, so the checks below see the values of this second grid fit.
  ASSERT_TRUE(korap_fit_surface_grid(exact, us.size(), us.data(), vs.size(), vs.data(), clean.data(), {}, &rg).ok());
  EXPECT_LT(max_coeff_diff(truth, exact), 1e-10);
  EXPECT_LT(rg.max_deviation, 1e-10);
}

TEST(KorApFitSurface, KeptBoundaryRowsStayAndBothSolversAgree) {
  const KorSbQrt2Spline start = random_surface(basis_u(), basis_v(), 5);
  const KorSbQrt2Spline other = random_surface(basis_u(), basis_v(), 6);
  const std::vector<double> us = even(0.0, 1.0, 15), vs = even(-1.0, 2.0, 12);
  KorApSurfaceFitOptions opt;
  // A value of k keeps k + 1 rows of coefficients. Here 1 keeps the rows i = 0 and i = 1, and the
  // 0 below keeps the single row j = nv - 1.
  opt.keep_boundary[0] = 1;  // u = start: boundary and cross tangent
  opt.keep_boundary[3] = 0;  // v = end: boundary
  const std::size_t nu = start.n_coeff_u(), nv = start.n_coeff_v();
  // States which coefficients the options above hold fixed and must be changed together with them.
  // Of the 28 coefficients, 8 + 7 - 2 = 13 are kept and 15 are free.
  auto kept = [&](std::size_t i, std::size_t j) { return i <= 1 || j == nv - 1; };

  // Data of another shape: the kept rows stay, both solvers agree.
  const std::vector<double> values = grid_values(other, us, vs);
  // Kept rows are taken from the surface passed in, so both fits have to begin as copies of start
  // and not as empty surfaces.
  KorSbQrt2Spline g = start, s = start;
  ASSERT_TRUE(korap_fit_surface_grid(g, us.size(), us.data(), vs.size(), vs.data(), values.data(), opt).ok());
  ASSERT_TRUE(korap_fit_surface(s, grid_data(values, us, vs), opt).ok());
  EXPECT_LT(max_coeff_diff(g, s), 1e-10);
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i)
      for (int c = 0; c < 3; ++c)
        if (kept(i, j)) {
          // The comparison is exact because kept coefficients must not be recomputed, not even to
          // within rounding.
          EXPECT_EQ(g.coeff(i, j, c), start.coeff(i, j, c)) << i << " " << j;
        }

  // Data of the start shape from a start whose free rows were scrambled: the
  // free rows are recovered exactly.
  KorSbQrt2Spline scrambled = start;
  // The kept rows must stay those of start: the data come from start, and a wrong fixed row could
  // not be corrected by the free ones.
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i)
      if (!kept(i, j))
        for (int c = 0; c < 3; ++c) scrambled.coeff(i, j, c) = other.coeff(i, j, c);
  const std::vector<double> own = grid_values(start, us, vs);
  KorApFitReport report;
  ASSERT_TRUE(
      korap_fit_surface_grid(scrambled, us.size(), us.data(), vs.size(), vs.data(), own.data(), opt, &report).ok());
  EXPECT_LT(max_coeff_diff(scrambled, start), 1e-10);
  EXPECT_LT(report.max_deviation, 1e-10);
}

TEST(KorApFitSurface, SmoothingLowersTheThinPlateEnergy) {
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 9, 1);  // 10 x 10 coefficients
  const std::vector<double> t = even(0.0, 1.0, 40);
  std::vector<double> values(3 * t.size() * t.size());
  std::mt19937 gen(11);
  std::normal_distribution<double> noise(0.0, 0.02);
  for (std::size_t j = 0; j < t.size(); ++j)
    for (std::size_t i = 0; i < t.size(); ++i) {
      double* p = values.data() + 3 * (i + j * t.size());
      p[0] = t[i];
      p[1] = t[j];
      // Noise goes into the height alone, while x and y remain the exact parameters, so smoothing
      // has to act on the bumps in z.
      p[2] = std::sin(3.0 * t[i]) * t[j] + noise(gen);
    }
  for (bool grid : {true, false}) {
    double previous = 0.0;
    // The weights rise from zero, and a run is compared with the one before it. The run with
    // weight 0 has no predecessor and just sets the first energy.
    for (double smoothing : {0.0, 1e-3, 1e-1}) {
      KorSbQrt2Spline s(b, b, 3);
      KorApSurfaceFitOptions opt;
      opt.smoothing = smoothing;
      KorApFitReport report;
      // Both branches receive the same noisy values, once as a grid and once as scattered
      // observations, so the energy must fall for either solver.
      const KorResult r =
          grid ? korap_fit_surface_grid(s, t.size(), t.data(), t.size(), t.data(), values.data(), opt, &report)
               : korap_fit_surface(s, grid_data(values, t, t), opt, &report);
      ASSERT_TRUE(r.ok()) << r.message().c_str();
      const double e = korap_fairing_energy(s, 2);
      if (smoothing > 0.0) {
        EXPECT_LT(e, previous) << (grid ? "grid " : "scattered ") << smoothing;
        EXPECT_GT(report.smoothing_weight, 0.0);
      }
      previous = e;
    }
  }
}

TEST(KorApFitSurface, DerivativeObservationsAreMatched) {
  // Positions of a plane plus u- and v-derivatives of a tilted plane at the
  // boundary: consistent data (the plane z = x + 2 y) are met exactly.
  const KorSbQrtBSpline b(2, KorInterval(0.0, 1.0), 3, 1);
  KorSbQrt2Spline s(b, b, 3);
  KorApSurfaceData data(3);
  for (double u : even(0.0, 1.0, 6))
    for (double v : even(0.0, 1.0, 6)) data.add_point(u, v, Kor3dPoint(u, v, u + 2.0 * v));
  // On the plane the surface is (u, v, u + 2 v), so its u derivative is (1, 0, 1) and its v
  // derivative is (0, 1, 2). The second call uses the loop value as u and places the observation
  // on the side v = 1.
  for (double v : even(0.0, 1.0, 4)) {
    data.add_derivative(0.0, v, 1, 0, Kor3dVector(1, 0, 1), 10.0);
    data.add_derivative(v, 1.0, 0, 1, Kor3dVector(0, 1, 2), 10.0);
  }
  KorApFitReport report;
  ASSERT_TRUE(korap_fit_surface(s, data, {}, &report).normal());
  EXPECT_LT(report.max_deviation, 1e-10);
  EXPECT_LT(report.max_derivative_deviation, 1e-10);
}

TEST(KorApFitSurface, UnderDeterminedGridIsFaired) {
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 8, 1);  // 10 coefficients
  // Four values in u cannot determine 10 coefficients, while 30 in v are ample. One weak direction
  // is enough to make the whole grid under-determined.
  const std::vector<double> us = even(0.0, 1.0, 4), vs = even(0.0, 1.0, 30);
  std::vector<double> values(3 * us.size() * vs.size());
  for (std::size_t j = 0; j < vs.size(); ++j)
    for (std::size_t i = 0; i < us.size(); ++i) {
      double* p = values.data() + 3 * (i + j * us.size());
      p[0] = us[i];
      p[1] = vs[j];
      p[2] = us[i] * vs[j];
    }
  KorSbQrt2Spline g(b, b, 3), s(b, b, 3);
  KorApFitReport rg, rs;
  const KorResult r = korap_fit_surface_grid(g, us.size(), us.data(), vs.size(), vs.data(), values.data(), {}, &rg);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.is_warning());
  EXPECT_TRUE(rg.underdetermined);
  EXPECT_LT(rg.max_deviation, 1e-5);
  ASSERT_TRUE(korap_fit_surface(s, grid_data(values, us, vs), {}, &rs).ok());
  EXPECT_TRUE(rs.underdetermined);
  EXPECT_LT(rs.max_deviation, 1e-5);
  // The bilinear data are reproduced between the samples too (smallest energy).
  double p[3];
  // The value u = 0.4 lies between the samples at 1/3 and 2/3, so the result there comes from
  // fairing. The expected height is 0.4 * 0.5 = 0.2.
  g.evaluate(0.4, 0.5, p);
  EXPECT_NEAR(p[2], 0.2, 1e-4);
}

TEST(KorApFitSurface, PeriodicDirectionIsFitted) {
  // Multiplicity 1 at both ends, instead of degree + 1, is what makes this basis periodic; the
  // check below confirms it before the fits depend on it.
  const KorSbQrtBSpline per(3, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}, {1, 1, 1, 1, 1, 1});
  ASSERT_TRUE(per.is_periodic());
  const KorSbQrt2Spline truth = random_surface(per, basis_v(), 12);
  const std::vector<double> us = even(0.0, 1.0, 31), vs = even(-1.0, 2.0, 11);
  const std::vector<double> values = grid_values(truth, us, vs);
  KorSbQrt2Spline g(per, basis_v(), 3), s(per, basis_v(), 3);
  ASSERT_TRUE(korap_fit_surface_grid(g, us.size(), us.data(), vs.size(), vs.data(), values.data()).normal());
  ASSERT_TRUE(korap_fit_surface(s, grid_data(values, us, vs)).normal());
  EXPECT_LT(max_coeff_diff(truth, g), 1e-9);
  EXPECT_LT(max_coeff_diff(truth, s), 1e-9);
  // A closed direction has no boundary row that could be held fixed, so asking to keep the side u
  // = start must fail in both solvers.
  KorApSurfaceFitOptions keep;
  keep.keep_boundary[0] = 0;
  EXPECT_TRUE(korap_fit_surface_grid(g, us.size(), us.data(), vs.size(), vs.data(), values.data(), keep).failed());
  EXPECT_TRUE(korap_fit_surface(s, grid_data(values, us, vs), keep).failed());
}

TEST(KorApFitSurface, BadInputFailsAndLeavesTheSplineUnchanged) {
  const KorSbQrt2Spline start = random_surface(basis_u(), basis_v(), 13);
  const std::vector<double> us = even(0.0, 1.0, 8), vs = even(-1.0, 2.0, 8);
  std::vector<double> values = grid_values(start, us, vs);
  KorSbQrt2Spline s = start;
  std::vector<double> bad_u = us;
  // The basis in u ends at 1.0, so 1.5 lies outside. The other seven values are good, which shows
  // that a single one is enough for a refusal.
  bad_u[3] = 1.5;
  EXPECT_TRUE(korap_fit_surface_grid(s, us.size(), bad_u.data(), vs.size(), vs.data(), values.data()).failed());
  // A value that is not finite anywhere in the grid (the corners meet only
  // the corner coefficient, which a kept boundary keeps), with and without
  // kept boundary rows.
  const std::size_t last = values.size() - 1;
  KorApSurfaceFitOptions kept_sides;
  kept_sides.keep_boundary[1] = 0;
  kept_sides.keep_boundary[3] = 0;
  // Entry 5 is the z of the second point, 0 the x of the first corner and last the z of the
  // opposite corner. With three bad values and two sets of options this makes 18 calls.
  for (std::size_t at : {std::size_t{5}, std::size_t{0}, last})
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)})
      for (const KorApSurfaceFitOptions& o : {KorApSurfaceFitOptions(), kept_sides}) {
        std::vector<double> bad_values = values;
        bad_values[at] = bad;
        EXPECT_TRUE(
            korap_fit_surface_grid(s, us.size(), us.data(), vs.size(), vs.data(), bad_values.data(), o).failed())
            << at << " " << bad;
      }

  EXPECT_TRUE(korap_fit_surface_grid(s, 0, us.data(), vs.size(), vs.data(), values.data()).failed());
  EXPECT_TRUE(korap_fit_surface_grid(s, us.size(), us.data(), vs.size(), vs.data(), nullptr).failed());
  KorApSurfaceFitOptions opt;
  opt.keep_boundary[2] = -3;
  EXPECT_TRUE(korap_fit_surface_grid(s, us.size(), us.data(), vs.size(), vs.data(), values.data(), opt).failed());

  KorApSurfaceData data = grid_data(values, us, vs);
  // The two orders are added up, so 2 in u and 2 in v count as a fourth derivative and are
  // refused.
  data.add_derivative(0.5, 0.5, 2, 2, Kor3dVector(0, 0, 0));  // total order 4
  EXPECT_TRUE(korap_fit_surface(s, data).failed());
  KorApSurfaceData outside = grid_data(values, us, vs);
  // The range in v ends at 2.0, so v = 2.5 is outside although u is valid.
  outside.add_point(0.5, 2.5, Kor3dPoint(0, 0, 0));
  EXPECT_TRUE(korap_fit_surface(s, outside).failed());
  KorApSurfaceData negative = grid_data(values, us, vs);
  negative.add_point(0.5, 0.5, Kor3dPoint(0, 0, 0), -1.0);
  EXPECT_TRUE(korap_fit_surface(s, negative).failed());
  // The first data set has dimension 2 against a surface of dimension 3. The second has the right
  // dimension but holds no observation.
  EXPECT_TRUE(korap_fit_surface(s, KorApSurfaceData(2)).failed());
  EXPECT_TRUE(korap_fit_surface(s, KorApSurfaceData(3)).failed());
  // One check covers the failing calls above, since they all worked on the same s. The difference
  // must be exactly zero.
  EXPECT_EQ(max_coeff_diff(s, start), 0.0);
  // A default-constructed surface has no usable basis, so the fit must fail even though the data
  // are good.
  KorSbQrt2Spline invalid;
  EXPECT_TRUE(korap_fit_surface(invalid, grid_data(values, us, vs)).failed());
}

}  // namespace
