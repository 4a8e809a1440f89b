// Tests of the options of KorBtShellReassemblyOperator for shell assembly:
// sewing the input faces themselves, refusing non-manifold results with
// error 23 (or sewing when permitted), free edges only, and the lone shell
// that passes through.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtShellReassemblyOperator.h"

namespace {
using OptionShells = std::vector<std::unique_ptr<KorBrShell>>;

std::unique_ptr<KorBrShell> OptionPage(double angle) {
  KorBrFace* face = KorBrTest_make_planar_square();
  face->transform(Kor3dTransform::rotation(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), angle));
  return std::unique_ptr<KorBrShell>(KorBrTest_make_shell(face));
}

TEST(KorBtShellReassemblyOptions, SewsTheInputFacesOfTheCube) {
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  OptionShells shells;
  for (KorBrFace* f : faces) shells.emplace_back(KorBrTest_make_shell(f));
  KorBtShellReassemblyOperator op(nullptr, false, false, 3, 0.001, true);
  op.set_sew_input_faces(true);
  op.set_refuse_non_manifold(true);
  op.set_use_only_boundary_edges(true);
  for (auto& s : shells) op.add_shell(s.get());
  ASSERT_TRUE(op.perform_operation().ok());
  ASSERT_EQ(op.shells_end() - op.shells_begin(), 1);
  const KorBrShell* shell = *op.shells_begin();
  EXPECT_EQ(shell->n_faces(), 6u);
  for (KorBrFace* f : faces) EXPECT_GE(shell->index_of(f), 0);  // the input faces themselves
  KorArray<KorBrEdge*> edges;
  KorArray<KorBrVertex*> vertices;
  shell->get_edges(edges);
  shell->get_vertices(vertices);
  EXPECT_EQ(edges.size(), 12u);
  EXPECT_EQ(vertices.size(), 8u);
  EXPECT_EQ(shell->shape(), KorBrShell::Closed);
  for (auto& s : shells) EXPECT_EQ(s->n_faces(), 0u);
}

TEST(KorBtShellReassemblyOptions, ThreeFacesOnOneEdge) {
  for (const bool permitted : {false, true}) {
    OptionShells pages;
    for (double angle : {0.0, 2.0, 4.0}) pages.push_back(OptionPage(angle));
    KorBtShellReassemblyOperator op(nullptr, permitted, permitted, 3, 0.001, true);
    op.set_refuse_non_manifold(true);
    for (auto& p : pages) op.add_shell(p.get());
    const KorResult r = op.perform_operation();
    if (permitted) {
      ASSERT_TRUE(r.ok());
      ASSERT_EQ(op.get_result_shells().size(), 1u);
      EXPECT_EQ(op.get_result_shells()[0]->n_faces(), 3u);
      continue;
    }
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(KorBtErr::error_number(r), KorBtShellReassemblyOperator::NonManifold);
    ASSERT_EQ(op.get_non_manifold_edges().size(), 1u);
    Kor3dPoint a, b;
    ASSERT_TRUE(op.get_non_manifold_edges()[0]->start_point(a));
    ASSERT_TRUE(op.get_non_manifold_edges()[0]->end_point(b));
    EXPECT_LT(((a + b.vector()) * 0.5).distance(Kor3dPoint(0.5, 0.0, 0.0)), 1e-12);
    EXPECT_TRUE(op.get_non_manifold_vertices().empty());  // the edge's ends are not named again
    EXPECT_TRUE(op.get_result_shells().empty());
  }
}

TEST(KorBtShellReassemblyOptions, LoneShellPassesThroughUnlessDisabled) {
  for (const bool disabled : {false, true}) {
    std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
    KorBtShellReassemblyOperator op(nullptr, false, false, 3, 0.001, true);
    op.add_shell(cube.get());
    if (disabled) op.set_disable_pass_through_of_a_single_shell();
    ASSERT_TRUE(op.perform_operation().ok());
    ASSERT_EQ(op.get_result_shells().size(), 1u);
    EXPECT_EQ(op.get_result_shells()[0] == cube.get(), !disabled);
    EXPECT_EQ(op.get_result_shells()[0]->n_faces(), 6u);
  }
}
}  // namespace
