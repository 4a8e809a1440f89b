// The crowning field: the bump profile F and the reparametrisation P against
// their formulas evaluated here, the field's interpolation of the vectors
// (measured on the displaced reference), its vanishing on the square's
// border, apply off, no vector on the reference and a singular system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "CrowningTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorDMGeometry.h"

namespace {

// Clamped quadratic B-spline basis on the knots 0 0 0 0.5 1 1 1, written out
// piece by piece.
void field_test_quadratic(double t, double B[4]) {
  if (t <= 0.5) {
    const double a = 2.0 * t;
    B[0] = (1 - a) * (1 - a);
    B[1] = 2 * a - 1.5 * a * a;
    B[2] = 0.5 * a * a;
    B[3] = 0.0;
  } else {
    const double b = 2.0 * t - 1.0;
    B[0] = 0.0;
    B[1] = 0.5 * (1 - b) * (1 - b);
    B[2] = 0.5 + b - 1.5 * b * b;
    B[3] = b * b;
  }
}

double field_test_P(int boundary_case, double c, double x, double s) {
  if (c < 1e-5)
    boundary_case = 2;
  else if (1 - c < 1e-5)
    boundary_case = 3;
  double p;
  if (boundary_case == 1) {
    const bool left = x <= c;
    const double t = std::clamp(left ? x / c : (x - c) / (1 - c), 0.0, 1.0);
    double B[4];
    field_test_quadratic(t, B);
    const double k = (1.5 - (1 - s / 6) * s) * 0.75 * std::min(1 / c, 1 / (1 - c));
    p = left ? (s / 6) * B[1] + (0.5 - k * c / 3) * B[2] + 0.5 * B[3]
             : 0.5 * B[0] + (0.5 + (1 - c) * k / 3) * B[1] + (1 - s / 6) * B[2] + B[3];
  } else {
    const double b1 = std::max(0.0, 1 - std::fabs(2 * x - 1)), b2 = std::max(0.0, 2 * x - 1);
    const double e =
        s <= 1 ? (boundary_case == 3 ? s / 2 : 1 - s / 2) : (boundary_case == 3 ? (s + 1) / 4 : (3 - s) / 4);
    p = e * b1 + b2;
  }
  return std::clamp(p, 0.0, 1.0);
}

}  // namespace

TEST(KorDMFuncCrowningField, ProfileFollowsTransitionAndCase) {
  struct Case {
    int transition, boundary_case;
    double t, expected;
  };
  const Case cases[] = {
      {1, 1, 0.5, 0.25},    {2, 1, 0.5, 0.0625},  {3, 1, 0.2, 0.004096}, {1, 2, 0.3, 0.7},
      {2, 2, 0.3, 0.784},   {3, 2, 0.3, 0.52822}, {1, 3, 0.3, 0.3},      {2, 3, 0.3, 0.216},
      {3, 3, 0.7, 0.52822}, {2, 2, 0.0, 1.0},     {2, 2, 1.0, 0.0},      {3, 3, 1.0, 1.0},
  };
  CrowningScene scene;
  for (const Case& c : cases) {
    scene.params(c.transition, true, 0.1, 1.0);
    EXPECT_NEAR(scene.crowning->compute_function_value(c.boundary_case, c.t), c.expected, 1e-12)
        << "T " << c.transition << " case " << c.boundary_case << " t " << c.t;
  }
  scene.params(2, true, 0.1, 1.0);
  // Transition 2 at the low border: (1 - t)^3 + 3 t (1 - t)^2 everywhere.
  for (double t = 0.0; t <= 1.0; t += 0.125)
    EXPECT_NEAR(scene.crowning->compute_function_value(2, t), std::pow(1 - t, 3) + 3 * t * (1 - t) * (1 - t), 1e-12);
}

TEST(KorDMFuncCrowningField, ReparametrisationMatchesItsFormulaForEveryShape) {
  CrowningScene scene;
  const double centres[] = {0.0, 4e-6, 0.1, 0.3, 0.5, 0.8, 1.0 - 4e-6, 1.0};
  for (double s : {0.0, 0.5, 1.0, 1.5, 2.0, 3.0}) {
    scene.params(1, true, 0.1, s);
    for (int boundary_case : {1, 2, 3})
      for (double c : centres)
        for (int k = 0; k <= 20; ++k) {
          const double x = k / 20.0;
          EXPECT_NEAR(scene.crowning->compute_parameter_value(boundary_case, c, x),
                      field_test_P(boundary_case, c, x, s), 1e-12)
              << "shape " << s << " case " << boundary_case << " centre " << c << " x " << x;
        }
    // An inner bump peaks at its centre, runs from 0 to 1, and its two halves
    // meet with the same slope.
    for (double c : {0.2, 0.5, 0.7}) {
      EXPECT_NEAR(scene.crowning->compute_parameter_value(1, c, c), 0.5, 1e-12);
      EXPECT_NEAR(scene.crowning->compute_parameter_value(1, c, 0.0), 0.0, 1e-12);
      EXPECT_NEAR(scene.crowning->compute_parameter_value(1, c, 1.0), 1.0, 1e-12);
      const double h = 1e-6;
      const double left = (0.5 - scene.crowning->compute_parameter_value(1, c, c - h)) / h;
      const double right = (scene.crowning->compute_parameter_value(1, c, c + h) - 0.5) / h;
      if (s > 0.0 && s < 3.0) {
        EXPECT_NEAR(left, right, 1e-4 * std::max(1.0, std::fabs(left))) << s << " " << c;
      }
    }
  }
  // Shape 1 makes the boundary reparametrisation the identity.
  scene.params(1, true, 0.1, 1.0);
  for (int k = 0; k <= 10; ++k) {
    EXPECT_NEAR(scene.crowning->compute_parameter_value(2, 0.05, k / 10.0), k / 10.0, 1e-12);
    EXPECT_NEAR(scene.crowning->compute_parameter_value(3, 0.95, k / 10.0), k / 10.0, 1e-12);
  }
}

namespace {

// Places vectors at the given (x, y) of the plate with the given 3D vectors
// and makes the system current.
void field_test_place(CrowningScene& scene, const std::vector<std::pair<double, double>>& at,
                      const std::vector<Kor3dVector>& vectors) {
  for (std::size_t i = 0; i < at.size(); ++i) ASSERT_TRUE(scene.vector_at(at[i].first, at[i].second, 1.0)) << i;
  for (std::size_t i = 0; i < at.size(); ++i)
    ASSERT_TRUE(scene.crowning->set_vector(static_cast<int>(i), Kor3dDirection(vectors[i]), vectors[i].length()));
  scene.run_init();
  ASSERT_EQ(scene.crowning->init_crowning_mode(), 0);
}

// The crowned reference minus the plain one at (x, y).
Kor3dVector field_test_displacement(CrowningScene& scene, double x, double y) {
  const KorUVPar uv(x / 100.0, y / 100.0);
  const KorDMSurfacePar par(uv);
  Kor3dPoint crowned;
  EXPECT_TRUE(scene.crowning->get_ref_position(&par, crowned));
  const auto* surface = dynamic_cast<const KorCgSurface*>(scene.plane->get_working_entity());
  return crowned - surface->position(uv);
}

}  // namespace

TEST(KorDMFuncCrowningField, FieldCarriesEveryVectorAtItsOwnParameter) {
  std::mt19937 rng(4711u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Setting {
    int transition;
    double border, shape;
  };
  // Every point lies inside the border, so that no two basis functions
  // coincide (those of one border band do not depend on their centre), and
  // the shape stays below 2.5, where a bump's plateau around its centre
  // widens so far that neighbours' rows become equal.
  const Setting settings[] = {{1, 0.1, 1.0}, {2, 0.0, 0.0}, {3, 0.05, 2.0}, {2, 0.11, 1.5}, {1, 0.08, 0.5}};
  for (int count : {1, 2, 5, 12, 20}) {
    for (const Setting& setting : settings) {
      KorAssertionRecorder recorder;
      CrowningScene scene;
      scene.params(setting.transition, true, setting.border, setting.shape);
      // Points jittered inside the cells of a 5 x 4 grid over [12, 88]^2, so
      // that no two coincide; vectors in every direction.
      std::vector<std::pair<double, double>> at;
      std::vector<Kor3dVector> vectors;
      for (int i = 0; i < count; ++i) {
        const int cell = (i * 7) % 20;
        at.emplace_back(12.0 + 16.0 * (cell % 5) + 12.0 * unit(rng), 12.0 + 19.0 * (cell / 5) + 14.0 * unit(rng));
        vectors.emplace_back(10 * unit(rng) - 5, 10 * unit(rng) - 5, 10 * unit(rng) - 5);
      }
      field_test_place(scene, at, vectors);
      ASSERT_EQ(scene.crowning->parameter_array().size(), static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        const Kor3dVector d = field_test_displacement(scene, at[i].first, at[i].second);
        EXPECT_LT((d - vectors[i]).length(), 1e-9) << count << " vectors, T " << setting.transition << " border "
                                                   << setting.border << " shape " << setting.shape << " vector " << i;
      }
      EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
    }
  }
}

TEST(KorDMFuncCrowningField, InnerBumpsVanishOnTheBorderAndApplyOffGivesThePlainReference) {
  CrowningScene scene;
  scene.params(2, true, 0.1, 1.5);
  field_test_place(scene, {{30, 40}, {70, 60}, {50, 20}}, {{0, 0, 5}, {1, 2, -3}, {0, 0, 2}});
  EXPECT_GT(field_test_displacement(scene, 50, 50).length(), 1.0);
  for (int k = 0; k <= 10; ++k) {
    const double a = 10.0 * k;
    for (const auto& [x, y] : {std::pair{0.0, a}, std::pair{100.0, a}, std::pair{a, 0.0}, std::pair{a, 100.0}})
      EXPECT_LT(field_test_displacement(scene, x, y).length(), 1e-12) << x << " " << y;
  }
  // Apply off: no coefficient, no displacement; on again: the vectors are back.
  EXPECT_TRUE(scene.params(2, false, 0.1, 1.5));
  for (const Kor3dVector& c : scene.crowning->coefficients()) EXPECT_EQ(c.length(), 0.0);
  EXPECT_EQ(field_test_displacement(scene, 30, 40).length(), 0.0);
  EXPECT_TRUE(scene.params(2, true, 0.1, 1.5));
  EXPECT_LT((field_test_displacement(scene, 30, 40) - Kor3dVector(0, 0, 5)).length(), 1e-9);
}

TEST(KorDMFuncCrowningField, WithoutVectorsTheReferenceIsPlain) {
  CrowningScene scene;
  scene.params(1, true, 0.1, 1.0);
  scene.run_init();
  EXPECT_TRUE(scene.crowning->recompute_relation());
  EXPECT_TRUE(scene.crowning->parameter_array().is_empty());
  EXPECT_EQ(field_test_displacement(scene, 25, 75).length(), 0.0);
}

TEST(KorDMFuncCrowningField, ASingularSystemGivesNoBulgeAndNoNaN) {
  KorAssertionRecorder recorder;
  CrowningScene scene(true);
  scene.params(1, true, 0.1, 1.0);
  // Two foot points above each other share their reference parameter.
  ASSERT_TRUE(scene.vector_at(50, 50, 3.0));
  ASSERT_TRUE(scene.vector_at(50, 50, -2.0, scene.upper));
  scene.run_init();
  EXPECT_TRUE(scene.crowning->recompute_relation());
  EXPECT_TRUE(recorder.contains("kordmfunccrowning", 1127));
  ASSERT_EQ(scene.crowning->coefficients().size(), 2u);
  for (const Kor3dVector& c : scene.crowning->coefficients()) EXPECT_EQ(c.length(), 0.0);
  const Kor3dVector d = field_test_displacement(scene, 50, 50);
  EXPECT_TRUE(std::isfinite(d.x()) && std::isfinite(d.y()) && std::isfinite(d.z()));
  EXPECT_EQ(d.length(), 0.0);
}
