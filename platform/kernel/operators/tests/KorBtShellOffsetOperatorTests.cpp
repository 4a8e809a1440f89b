// Tests of KorBtShellOffsetOperator and of KorBtOperator's error numbers: the
// offset of a 2 x 2 wave shell at its distance within the tolerance with the
// input's topology, the input and result models, and the failures (among them
// closed shells offset inside out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtShellOffsetOperator.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestMeasures.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {

// The wave z = 0.87 sin(x) sin(y) over [0, 4]^2 (a bicubic spline of 12 x 12
// control points) cut at its knots x = 2 and y = 2 into four faces, sewn into
// one open shell: the faces meet smoothly.
KorBrShell* offset_wave_shell() {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(12, 4.0));
  KorArray<KorBrFace*> faces;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      KorCgSplineSurface* part = wave->clone();
      part->trim_extend(KorInterval(2.0 * i, 2.0 * i + 2.0), KorInterval(2.0 * j, 2.0 * j + 2.0));
      faces.append(new KorBrFace(part, true));
    }
  KorBrShell* shell = nullptr;
  KorBr_CreateShell(faces, shell);
  return shell;
}

TEST(KorBtErr, NumbersTravelWithTheResult) {
  const KorResult r = KorBtErr::make_result(2, 6, "no operator");
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(KorBtErr::error_number(r), 6);
  EXPECT_EQ(KorBtErr::error_number(KorBtErr::make_result(1, 42)), 42);
  EXPECT_TRUE(KorBtErr::make_result(1, 3).is_warning());
  EXPECT_EQ(KorBtErr::error_number(KorResult::failure("KorBt error x: text")), 0);
  EXPECT_EQ(KorBtErr::error_number(KorResult()), 0);
}

TEST(KorBtShellOffsetOperator, DefaultsAreTheKernelSettings) {
  KorBtShellOffsetOperator op;
  EXPECT_EQ(op.get_model_resolution(), 0.01);
  EXPECT_EQ(op.get_bend_angle(), 0.02618);
  EXPECT_EQ(op.get_max_gap(), 0.05);
  EXPECT_EQ(op.get_offset_algorithm(), 0);
  EXPECT_FALSE(op.get_side_surface_flag());
}

TEST(KorBtShellOffsetOperator, OffsetsAWaveShellAtItsDistanceKeepingTheTopology) {
  std::unique_ptr<KorBrShell> shell(offset_wave_shell());
  ASSERT_NE(shell, nullptr);
  KorBrTopologicalObjDependency recorder;
  KorBtShellOffsetOperator op(shell.get(), false, &recorder, 0.5);
  op.set_tolerance(1e-3);
  const KorResult r = op.perform_operation();
  ASSERT_TRUE(r.normal()) << r.message().c_str();
  const KorBrShell* result = op.get_result_shell();
  ASSERT_NE(result, nullptr);
  EXPECT_LE(op.get_deviation(), 1e-3);
  EXPECT_GT(op.get_deviation(), 0.0);
  // The faces meet smoothly: the two offsets of a seam agree within twice
  // the tolerance.
  EXPECT_LT(op.get_max_edge_gap(), 2e-3);
  KorArray<KorBrEdge*> edges;
  KorArray<KorBrVertex*> vertices;
  result->get_edges(edges);
  result->get_vertices(vertices);
  EXPECT_EQ(result->n_faces(), 4u);
  EXPECT_EQ(edges.size(), 12u);
  EXPECT_EQ(vertices.size(), 9u);
  EXPECT_TRUE(result->check_validity().ok()) << result->check_validity().message().c_str();
  for (std::size_t f = 0; f < 4; ++f) {
    const KorBrFace* in = shell->face(f);
    const double d = in->reversed_to_shell_normal() ? -0.5 : 0.5;
    const KorCgSurface& s = *in->geometry();
    const KorCgTestDeviation dev = KorCgTest_offset_deviation(
        *result->face(f)->geometry(), s, s.uv_min(), s.uv_max(), [d](const KorUVPar&) { return d; }, 31);
    EXPECT_LE(dev.deviation, 1e-3) << "face " << f;
  }
  // Models: the input copy is named "Shell", the result is the offset shell;
  // the recorder knows the offset came from the shell.
  KorBrContainer input, output;
  ASSERT_TRUE(op.get_input_model(&input).ok());
  ASSERT_EQ(input.size(), 1u);
  EXPECT_NE(input.member(0), shell.get());
  ASSERT_NE(input.member(0)->name(), nullptr);
  EXPECT_EQ(*input.member(0)->name(), KorString("Shell"));
  ASSERT_TRUE(op.get_result_model(&output).ok());
  EXPECT_EQ(output.member(0), result);
  KorArray<const KorObject*> targets;
  recorder.get_target_objects(shell.get(), targets);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], result);
}

TEST(KorBtShellOffsetOperator, SideFacesJoinTheFreeBoundaryToItsOffset) {
  std::unique_ptr<KorBrShell> shell(offset_wave_shell());
  KorBtShellOffsetOperator op(shell.get(), true, nullptr, 0.5);
  op.set_tolerance(1e-3);
  const KorResult r = op.perform_operation();
  ASSERT_TRUE(r.normal()) << r.message().c_str();
  KorBrShell* result = op.get_result_shell();
  ASSERT_NE(result, nullptr);
  // Four offset faces and one ruled face along each of the 8 free edges: the
  // side faces share their ends with each other and their outer sides with
  // the offset faces; their inner sides stay free.
  EXPECT_EQ(result->n_faces(), 12u);
  KorArray<KorBrEdge*> edges;
  KorArray<KorBrVertex*> vertices;
  result->get_edges(edges);
  result->get_vertices(vertices);
  EXPECT_EQ(edges.size(), 28u);
  EXPECT_EQ(vertices.size(), 17u);
  std::size_t free_edges = 0;
  for (const KorBrEdge* e : edges) free_edges += result->n_uses(e) == 1 ? 1 : 0;
  EXPECT_EQ(free_edges, 8u);
  EXPECT_EQ(result->shape(), KorBrShell::Open);
  EXPECT_GT(op.get_side_deviation(), 0.0);
  EXPECT_LE(op.get_side_deviation(), 0.01);
  // Every free edge lies on the input's boundary.
  KorArray<KorBrEdge*> input_edges;
  shell->get_edges(input_edges);
  for (const KorBrEdge* e : edges) {
    if (result->n_uses(e) != 1) continue;
    const Kor3dPoint mid = e->geometry()->position(e->range().mid());
    EXPECT_LE(std::fabs(mid.x() * (4.0 - mid.x()) * mid.y() * (4.0 - mid.y())), 1e-6);
  }
}

TEST(KorBtShellOffsetOperator, OffsetsPartingBeyondTheMaximumGapGiveAWarning) {
  std::unique_ptr<KorBrShell> shell(offset_wave_shell());
  KorBtShellOffsetOperator op(shell.get(), false, nullptr, 0.5);
  op.set_tolerance(1e-3);
  op.set_max_gap(1e-9);
  const KorResult r = op.perform_operation();
  EXPECT_TRUE(r.is_warning());
  EXPECT_NE(std::string(r.message().c_str()).find("part"), std::string::npos) << r.message().c_str();
  const KorBrShell* result = op.get_result_shell();
  ASSERT_NE(result, nullptr);
  // The four inner edges became two free edges each, on their faces' offsets.
  KorArray<KorBrEdge*> edges;
  KorArray<KorBrVertex*> vertices;
  result->get_edges(edges);
  result->get_vertices(vertices);
  EXPECT_EQ(edges.size(), 16u);
  EXPECT_EQ(vertices.size(), 9u);
  for (const KorBrEdge* e : edges) EXPECT_EQ(result->n_uses(e), 1u);
  for (std::size_t f = 0; f < result->n_faces(); ++f) {
    const KorResult v = result->face(f)->check_validity();
    EXPECT_TRUE(v.ok()) << f << ": " << v.message().c_str();
  }
}

TEST(KorBtShellOffsetOperator, FailuresCarryTheirNumbers) {
  std::unique_ptr<KorBrShell> shell(offset_wave_shell());
  struct Row {
    const char* name;
    KorBrShell* shell;
    double distance;
    int algorithm;
    int number;
  } rows[] = {
      {"no shell", nullptr, 0.5, 0, KorBtErr::NoInput},
      {"NaN distance", shell.get(), std::numeric_limits<double>::quiet_NaN(), 0, KorBtErr::BadSetting},
      {"unknown algorithm", shell.get(), 0.5, 3, KorBtErr::BadSetting},
      {"folding distance", shell.get(), 3.0, 0, KorBtErr::ResultRefused},
  };
  for (const Row& row : rows) {
    KorBtShellOffsetOperator op(row.shell, false, nullptr, row.distance);
    op.set_offset_algorithm(row.algorithm);
    const KorResult r = op.perform_operation();
    EXPECT_TRUE(r.failed()) << row.name;
    EXPECT_EQ(KorBtErr::error_number(r), row.number) << row.name << ": " << r.message().c_str();
    EXPECT_EQ(op.get_result_shell(), nullptr) << row.name;
  }
}

}  // namespace

namespace {
// A shell of the quarter cylinder of radius 20 (normal away from the axis).
KorBrShell* offset_cylinder_shell() {
  return KorBrTest_make_shell(KorBrTest_make_quarter_cylinder_face(20.0, 10.0));
}
}  // namespace

// The unit cube offset inward by more than half its width: each face alone
// is a sound plane, but opposite faces passed each other and the shell came
// back inside out (it was handed over with a warning only). By exactly half
// it collapses. Offsets short of that, outward or inward, are still made.
TEST(KorBtShellOffsetOperatorSteps, ClosedShellsOffsetInsideOutAreRefused) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  ASSERT_NEAR(cube->enclosed_volume(), 1.0, 1e-9);
  struct Row {
    double distance;
    bool flip;  // the offset side turned: a positive distance goes inward
    bool refused;
  } rows[] = {{-0.6, false, true}, {-2.0, false, true},  {-0.5, false, true}, {-1e5, false, true},
              {0.6, true, true},   {-0.3, false, false}, {0.5, false, false}, {0.3, true, false}};
  for (const Row& row : rows) {
    KorBtShellOffsetOperator op(cube.get(), false, nullptr, row.distance);
    if (row.flip) op.flip_shell_normal();
    ASSERT_TRUE(op.perform_operation_step(3).ok());
    const KorResult r = op.perform_operation();
    const std::string name = std::to_string(row.distance) + (row.flip ? " flipped" : "");
    if (!row.refused) {
      EXPECT_FALSE(r.failed()) << name << ": " << r.message().c_str();
      ASSERT_NE(op.get_result_shell(), nullptr) << name;
      EXPECT_GT(op.get_result_shell()->enclosed_volume(), 0.0) << name;
      continue;
    }
    EXPECT_TRUE(r.failed()) << name;
    EXPECT_EQ(KorBtErr::error_number(r), KorBtErr::ResultRefused) << name << ": " << r.message().c_str();
    const std::string message = r.message().c_str();
    EXPECT_TRUE(message.find("inside out") != std::string::npos || message.find("collapsed") != std::string::npos)
        << name << ": " << message;
    EXPECT_EQ(op.get_result_shell(), nullptr) << name;
    EXPECT_FALSE(op.perform_operation_done()) << name;
  }
}

TEST(KorBtShellOffsetOperatorSteps, AnalysisFindsFoldingFacesOnTheOffsetSide) {
  std::unique_ptr<KorBrShell> shell(offset_cylinder_shell());
  struct Case {
    double distance;
    bool flip;
    int problems;
  } cases[] = {{25.0, false, 0}, {25.0, true, 1}, {15.0, true, 0}, {-25.0, false, 1}, {20.0, true, 1}};
  for (const Case& c : cases) {
    KorBtShellOffsetOperator op(shell.get(), false, nullptr, c.distance);
    if (c.flip) op.flip_shell_normal();
    ASSERT_TRUE(op.perform_operation_step(3).ok());
    EXPECT_EQ(op.n_problem_shells(), c.problems) << c.distance << " flip " << c.flip;
  }
}

TEST(KorBtShellOffsetOperatorSteps, BendContoursOfTheCubeAreConvexOrConcaveBySide) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  KorBtShellOffsetOperator op(cube.get(), false, nullptr, 0.1);
  op.set_transition_flat_limit_angle_tolerance(0.01);
  ASSERT_TRUE(op.perform_operation_step(3).ok());
  // Twelve edges joined at the corners: one chain.
  EXPECT_EQ(op.n_bend_contours(0), 1);
  EXPECT_EQ(op.n_bend_contours(1), 0);
  EXPECT_EQ(op.n_bend_contours(2), 0);
  op.flip_shell_normal();
  ASSERT_TRUE(op.perform_operation_step(3).ok());
  EXPECT_EQ(op.n_bend_contours(0), 0);
  EXPECT_EQ(op.n_bend_contours(1), 1);
  // The smooth wave has no bend above the default flat limit.
  std::unique_ptr<KorBrShell> wave(offset_wave_shell());
  KorBtShellOffsetOperator smooth(wave.get(), false, nullptr, 0.5);
  smooth.set_transition_flat_limit_angle_tolerance(0.01);
  ASSERT_TRUE(smooth.perform_operation_step(3).ok());
  EXPECT_EQ(smooth.n_bend_contours(0) + smooth.n_bend_contours(1) + smooth.n_bend_contours(2), 0);
  EXPECT_TRUE(smooth.perform_operation_step(2).failed());
}

TEST(KorBtShellOffsetOperatorSteps, RunHandsOverTheShellWithMeasuredDeviations) {
  std::unique_ptr<KorBrShell> shell(offset_wave_shell());
  KorBtShellOffsetOperator op(shell.get(), false, nullptr, 0.5);
  op.set_tolerance(1e-3);
  KorArray<Kor3dPoint> exact, at;
  KorArray<double> values;
  EXPECT_FALSE(op.perform_operation_done());
  EXPECT_TRUE(op.get_deviations(exact, at, values).failed());
  ASSERT_TRUE(op.perform_operation().ok());
  ASSERT_TRUE(op.perform_operation_done());
  ASSERT_TRUE(op.get_deviations(exact, at, values).ok());
  ASSERT_EQ(values.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_LE(values[i], 1e-3);
    EXPECT_NEAR(exact[i].distance(at[i]), values[i], 1e-12);
  }
  KorArray<Kor3dPoint> gap_at, angle_at;
  KorArray<double> gaps, angles;
  ASSERT_TRUE(op.get_edge_deviations(gap_at, gaps, angle_at, angles).ok());
  ASSERT_EQ(gaps.size(), 4u);  // the four inner seams
  ASSERT_EQ(angles.size(), 4u);
  for (double g : gaps) EXPECT_LT(g, 2e-3);
  EXPECT_TRUE(op.get_result_qualities().has_orders());
  EXPECT_EQ(op.get_result_qualities().get_g0_deviation(), op.get_deviation());
  KorArray<KorBrShell*> handed;
  ASSERT_TRUE(op.get_offset_entities(handed).ok());
  ASSERT_EQ(handed.size(), 1u);
  std::unique_ptr<KorBrShell> mine(handed[0]);
  EXPECT_EQ(op.get_result_shell(), nullptr);
  EXPECT_EQ(mine->n_faces(), 4u);
  KorArray<KorCgEntity*> temporary;
  op.get_temporary_objects(temporary);
  EXPECT_TRUE(temporary.empty());
}

TEST(KorBtShellOffsetOperatorSteps, OrderIncreaseRaisesTheInputOrders) {
  std::unique_ptr<KorBrShell> shell(offset_wave_shell());
  KorBtShellOffsetOperator op(shell.get(), false, nullptr, 0.5);
  op.set_approximation_type(0);
  op.set_order_increase(1, 2);
  ASSERT_TRUE(op.perform_operation().ok());
  for (std::size_t f = 0; f < 4; ++f) {
    const auto* s = dynamic_cast<const KorCgSplineSurface*>(op.get_result_shell()->face(f)->geometry());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->degree_u(), 4);
    EXPECT_EQ(s->degree_v(), 5);
  }
}

TEST(KorBtShellOffsetOperatorSteps, AlgorithmsFourAndFiveJoinTheSeams) {
  std::unique_ptr<KorBrShell> shell(offset_wave_shell());
  double largest_angle[3] = {0.0, 0.0, 0.0};
  const int algorithms[3] = {0, 4, 5};
  for (int k = 0; k < 3; ++k) {
    KorBtShellOffsetOperator op(shell.get(), false, nullptr, 0.5);
    op.set_tolerance(1e-3);
    op.set_offset_algorithm(algorithms[k]);
    ASSERT_TRUE(op.perform_operation().ok()) << algorithms[k];
    KorArray<Kor3dPoint> gap_at, angle_at;
    KorArray<double> gaps, angles;
    ASSERT_TRUE(op.get_edge_deviations(gap_at, gaps, angle_at, angles).ok());
    for (std::size_t i = 0; i < gaps.size(); ++i) {
      if (k > 0) {
        EXPECT_LT(gaps[i], 1e-9) << algorithms[k];
      }
      largest_angle[k] = std::max(largest_angle[k], angles[i]);
    }
    // Still within the tolerance of the exact offset, as measured again.
    EXPECT_LE(op.get_deviation(), 1e-3) << algorithms[k];
  }
  // 5 turns the seams' normals together (what remains sits at the vertex
  // where four faces meet), well inside the G1 tolerance of the transitions.
  EXPECT_LT(largest_angle[2], largest_angle[1] / 3);
  EXPECT_LT(largest_angle[2], 0.00873 / 4);
  KorBtShellOffsetOperator refused(shell.get(), false, nullptr, 0.5);
  refused.set_offset_algorithm(3);
  EXPECT_TRUE(refused.perform_operation().failed());
}
