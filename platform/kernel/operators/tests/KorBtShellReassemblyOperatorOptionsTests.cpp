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
#include "KorCgSurface.h"

namespace {
using OptionShells = std::vector<std::unique_ptr<KorBrShell>>;

// Turning about the x axis leaves the square's side from (0,0,0) to (1,0,0) in place, so pages
// made with different angles coincide along that one edge and nowhere else.
std::unique_ptr<KorBrShell> OptionPage(double angle) {
  KorBrFace* face = KorBrTest_make_planar_square();
  face->transform(Kor3dTransform::rotation(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), angle));
  return std::unique_ptr<KorBrShell>(KorBrTest_make_shell(face));
}

// Sewing the input faces moves them instead of copying them: the face pointers kept in `faces`
// must turn up again in the result, and the input shells end up empty. That is why the shells are
// built afresh here and can't serve a second run.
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
  // Six squares bring 24 edges and 24 corners. Each cube edge joins two of those edges and each
  // cube corner three of those corners, which leaves 12 and 8.
  EXPECT_EQ(edges.size(), 12u);
  EXPECT_EQ(vertices.size(), 8u);
  EXPECT_EQ(shell->shape(), KorBrShell::Closed);
  for (auto& s : shells) EXPECT_EQ(s->n_faces(), 0u);
}

TEST(KorBtShellReassemblyOptions, ThreeFacesOnOneEdge) {
  for (const bool permitted : {false, true}) {
    OptionShells pages;
    for (double angle : {0.0, 2.0, 4.0}) pages.push_back(OptionPage(angle));
    // The second argument permits non-manifold edges and the third non-manifold vertices; both are
    // switched together, so the refusal set below only takes effect in the first pass.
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
    // The midpoint is the same whichever way the edge runs: (0,0,0) and (1,0,0) give (0.5,0,0),
    // the middle of the common side.
    EXPECT_LT(((a + b.vector()) * 0.5).distance(Kor3dPoint(0.5, 0.0, 0.0)), 1e-12);
    EXPECT_TRUE(op.get_non_manifold_vertices().empty());  // the edge's ends are not named again
    EXPECT_TRUE(op.get_result_shells().empty());
  }
}

// The top edge of a 2 x 1 rectangle meets two unit squares: the squares'
// shared corner splits it, and the three faces sew along three edges. With
// self projection suppressed the same happens (the corner is of other shells).
TEST(KorBtShellReassemblyOptions, TJunctionsSplitAndSew) {
  for (const bool suppress : {false, true}) {
    const KorInterval wide(0.0, 2.0), unit(0.0, 1.0);
    OptionShells shells;
    // The rectangle covers x 0 to 2 and y 0 to 1. The squares moved up by 1 cover x 0 to 1 and 1
    // to 2, so their common corner (1,1,0) falls in the middle of the rectangle's top edge.
    shells.emplace_back(KorBrTest_make_shell(new KorBrFace(
        new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &wide, &unit), true)));
    for (double x : {0.0, 1.0}) {
      KorBrFace* square = KorBrTest_make_planar_square();
      square->transform(Kor3dTransform::translation(Kor3dVector(x, 1.0, 0.0)));
      shells.emplace_back(KorBrTest_make_shell(square));
    }
    KorBtShellReassemblyOperator op(nullptr, false, false, 3, 0.001, true);
    op.set_refuse_non_manifold(true);
    op.set_use_only_boundary_edges(true);
    op.set_suppress_self_projection(suppress);
    for (auto& s : shells) op.add_shell(s.get());
    ASSERT_TRUE(op.perform_operation().ok());
    ASSERT_EQ(op.get_result_shells().size(), 1u);
    const KorBrShell* shell = op.get_result_shells()[0];
    EXPECT_EQ(shell->n_faces(), 3u);
    KorArray<KorBrEdge*> edges;
    shell->get_edges(edges);
    int shared = 0;
    for (const KorBrEdge* e : edges)
      if (shell->n_uses(e) == 2) ++shared;
    // Two are the halves of the split top edge, the third is the side at x = 1 between the
    // squares.
    EXPECT_EQ(shared, 3);
    // The split gives the rectangle 5 edges, the squares bring 4 each: 13 in all, less one for
    // each of the 3 sewn pairs.
    EXPECT_EQ(edges.size(), 10u);
    // The rectangle's boundary has gained an edge and a vertex, so each face has to be valid again
    // by itself, not just joined to its neighbours.
    for (std::size_t f = 0; f < shell->n_faces(); ++f) EXPECT_TRUE(shell->face(f)->check_validity().ok());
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
    // Compares identity, not shape: a shell passed through is the caller's own object, still owned
    // by `cube`, while with the option set the result is a different shell that also has six
    // faces.
    EXPECT_EQ(op.get_result_shells()[0] == cube.get(), !disabled);
    EXPECT_EQ(op.get_result_shells()[0]->n_faces(), 6u);
  }
}
}  // namespace
