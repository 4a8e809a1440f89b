// Splitting a shell into single-face shells: one shell per face with nothing
// shared between them, the original left as it was, split records, and the
// failures (no shell, a failed split, nothing to reassemble).
#include <gtest/gtest.h>

#include <memory>

#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtShellOperator.h"
#include "KorObjectDependency.h"

namespace {
TEST(KorBtShellOperator, TheCubeBecomesSixShellsOfOneFaceEach) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  cube->set_edge_tolerance(2e-3);
  KorObjectDependency recorder;
  KorBtShellOperator splitter(&recorder);
  ASSERT_TRUE(splitter.disassemble(cube.get()).ok());
  EXPECT_EQ(splitter.n_pieces(), 6u);
  KorBtContainer target;
  KorArray<KorBrShell*> shells;
  ASSERT_TRUE(splitter.reassemble(&target, &shells).ok());
  EXPECT_EQ(splitter.n_pieces(), 0u);
  ASSERT_EQ(shells.size(), 6u);
  EXPECT_EQ(target.size(), 6u);
  KorArray<KorBrEdge*> seen;
  for (std::size_t i = 0; i < shells.size(); ++i) {
    const KorBrShell* shell = shells[i];
    ASSERT_EQ(shell->n_faces(), 1u);
    EXPECT_TRUE(shell->check_validity().ok());
    EXPECT_EQ(shell->edge_tolerance(), 2e-3);
    EXPECT_EQ(shell->face(0)->orientation(), cube->face(i)->orientation());
    EXPECT_EQ(shell->face(0)->bbox().min(), cube->face(i)->bbox().min());
    KorArray<KorBrEdge*> edges;
    shell->get_edges(edges);
    EXPECT_EQ(edges.size(), 4u);
    for (KorBrEdge* e : edges) {
      EXPECT_FALSE(seen.contains(e)) << "an edge is shared between two pieces";
      seen.append(e);
    }
  }
  // The original keeps its faces and shared edges.
  EXPECT_EQ(cube->n_faces(), 6u);
  KorArray<KorBrEdge*> cubeEdges;
  cube->get_edges(cubeEdges);
  EXPECT_EQ(cubeEdges.size(), 12u);
  // Each face recorded as split into its piece, each piece as making its shell.
  std::size_t splits = 0;
  for (std::size_t i = 0; i < recorder.n_records(); ++i)
    if (recorder.record(i).type == KorObjectDependency::Split) ++splits;
  EXPECT_EQ(splits, 6u);
  EXPECT_EQ(recorder.n_records(), 12u);
}

TEST(KorBtShellOperator, FailuresKeepNothing) {
  KorBtShellOperator splitter;
  KorBtContainer target;
  EXPECT_TRUE(splitter.disassemble(nullptr).failed());
  EXPECT_TRUE(splitter.reassemble(&target).failed());
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  KorBtShellOperator::set_next_failure();
  EXPECT_TRUE(splitter.disassemble(cube.get()).failed());
  EXPECT_EQ(splitter.n_pieces(), 0u);
  // The switch is spent: the next split works; pieces never reassembled go with the operator.
  EXPECT_TRUE(splitter.disassemble(cube.get()).ok());
  EXPECT_TRUE(splitter.reassemble(nullptr).failed());
  EXPECT_EQ(splitter.n_pieces(), 6u);
  EXPECT_TRUE(target.empty());
}
}  // namespace
