// Tests of KorBtShellReassemblyOperator: sewing the cube's faces given as six
// shells in both grouping modes, the non-manifold rules for edges and
// vertices, and the failures (among them faces beyond the model space and
// resolutions that are not small against the model).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtShellReassemblyOperator.h"

namespace {

using ShellList = std::vector<std::unique_ptr<KorBrShell>>;

// The six faces of the unit cube, each in a shell of its own.
ShellList cube_shells() {
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  ShellList shells;
  for (KorBrFace* f : faces) shells.emplace_back(KorBrTest_make_shell(f));
  return shells;
}

// A unit square in z = 0 turned about the x axis by `angle` and moved by `at`.
std::unique_ptr<KorBrShell> page(double angle, const Kor3dVector& at = Kor3dVector(0, 0, 0)) {
  KorBrFace* face = KorBrTest_make_planar_square();
  face->transform(Kor3dTransform::rotation(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), angle));
  face->transform(Kor3dTransform::translation(at));
  return std::unique_ptr<KorBrShell>(KorBrTest_make_shell(face));
}

std::size_t distinct_vertices(const KorArray<KorBrShell*>& shells) {
  KorArray<KorBrVertex*> all, some;
  for (const KorBrShell* s : shells) {
    s->get_vertices(some);
    for (KorBrVertex* v : some)
      if (!all.contains(v)) all.append(v);
  }
  return all.size();
}

std::size_t distinct_edges(const KorArray<KorBrShell*>& shells) {
  KorArray<KorBrEdge*> all, some;
  for (const KorBrShell* s : shells) {
    s->get_edges(some);
    for (KorBrEdge* e : some)
      if (!all.contains(e)) all.append(e);
  }
  return all.size();
}

TEST(KorBtShellReassemblyOperator, SewsTheCubeIntoOneClosedShellOrKeepsSixSharingEdges) {
  ShellList shells = cube_shells();
  for (bool merge : {true, false}) {
    KorBtShellReassemblyOperator op(nullptr, false, false, 3, 1e-6, merge);
    for (auto& s : shells) op.add_shell(s.get());
    op.add_shell(shells[0].get());  // held already: nothing changes
    EXPECT_EQ(op.get_shells().size(), 6u);
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.normal()) << r.message().c_str();
    const KorArray<KorBrShell*>& out = op.get_result_shells();
    EXPECT_EQ(out.size(), merge ? 1u : 6u);
    EXPECT_EQ(distinct_edges(out), 12u);
    EXPECT_EQ(distinct_vertices(out), 8u);
    if (merge) {
      EXPECT_EQ(out[0]->shape(), KorBrShell::Closed);
      EXPECT_EQ(out[0]->n_faces(), 6u);
    }
  }
  // The inputs are untouched: six shells of one face with four edges each.
  for (auto& s : shells) {
    KorArray<KorBrEdge*> edges;
    s->get_edges(edges);
    EXPECT_EQ(edges.size(), 4u);
  }
}

TEST(KorBtShellReassemblyOperator, ThirdFaceAtAnEdgeOnlyWhenNonManifoldEdgesArePermitted) {
  // Three pages on the x axis.
  auto a = page(0.0), b = page(2.0), c = page(4.0);
  for (bool permitted : {false, true}) {
    KorBtShellReassemblyOperator op(nullptr, permitted, false, 3, 1e-6, true);
    op.add_shell(a.get());
    op.add_shell(b.get());
    op.add_shell(c.get());
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.ok()) << r.message().c_str();
    EXPECT_EQ(r.is_warning(), !permitted);
    const KorArray<KorBrShell*>& out = op.get_result_shells();
    // Not permitted: two pages share the edge, the third keeps its own one.
    EXPECT_EQ(distinct_edges(out), permitted ? 10u : 11u);
    if (permitted) {
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0]->shape(), KorBrShell::NonManifold);
    }
  }
}

TEST(KorBtShellReassemblyOperator, FacesMeetingAtACornerOnlyKeepTwoVerticesUnlessPermitted) {
  auto a = page(0.0), b = page(0.0, Kor3dVector(1, 1, 0));
  for (bool permitted : {false, true}) {
    KorBtShellReassemblyOperator op(nullptr, false, permitted, 3, 1e-6, true);
    op.add_shell(a.get());
    op.add_shell(b.get());
    ASSERT_TRUE(op.perform_operation().ok());
    EXPECT_EQ(op.get_result_shells().size(), 2u);
    EXPECT_EQ(distinct_vertices(op.get_result_shells()), permitted ? 7u : 8u);
  }
}

TEST(KorBtShellReassemblyOperator, FailuresCarryTheirNumbers) {
  ShellList shells = cube_shells();
  struct Row {
    const char* name;
    bool with_shells;
    double resolution;
    int check_points;
    int number;
  } rows[] = {
      {"no shells", false, 1e-6, 3, KorBtErr::NoInput},
      {"zero resolution", true, 0.0, 3, KorBtErr::BadSetting},
      {"NaN resolution", true, std::nan(""), 3, KorBtErr::BadSetting},
      {"no check point", true, 1e-6, 0, KorBtErr::BadSetting},
  };
  for (const Row& row : rows) {
    KorBtShellReassemblyOperator op(nullptr, false, false, row.check_points, row.resolution, true);
    if (row.with_shells)
      for (auto& s : shells) op.add_shell(s.get());
    const KorResult r = op.perform_operation();
    EXPECT_TRUE(r.failed()) << row.name;
    EXPECT_EQ(KorBtErr::error_number(r), row.number) << row.name;
    EXPECT_TRUE(op.get_result_shells().empty()) << row.name;
  }
  KorBtShellReassemblyOperator op;
  op.add_shell(shells[0].get());
  KorBrContainer input;
  ASSERT_TRUE(op.get_input_model(&input).ok());
  ASSERT_EQ(input.size(), 1u);
  EXPECT_EQ(*input.member(0)->name(), KorString("Shells"));
}

// Hostile scales: a resolution that reaches from one vertex of a face to
// another (it merged the cube into six invalid shells with only a warning),
// and faces beyond the model space (far enough out, the vertex grid's cell
// index overflowed). Each is refused before any change; the inputs keep their
// faces.
TEST(KorBtShellReassemblyOperator, ScalesBeyondTheModelAreRefused) {
  struct Row {
    const char* name;
    Kor3dVector at;  // the cube's shells moved by this
    double resolution;
    int number;  // 0: sewn into one closed shell
  } rows[] = {
      {"HalfTheEdge", Kor3dVector(0, 0, 0), 0.5, 0},
      {"NearTheEdgeOfTheModel", Kor3dVector(5e5, -5e5, 5e5), 1e-6, 0},
      {"TheEdge", Kor3dVector(0, 0, 0), 1.0, KorBtErr::BadSetting},
      {"Two", Kor3dVector(0, 0, 0), 2.0, KorBtErr::BadSetting},
      {"LargestDoubles", Kor3dVector(0, 0, 0), 1e300, KorBtErr::BadSetting},
      {"Infinite", Kor3dVector(0, 0, 0), INFINITY, KorBtErr::BadSetting},
      {"BeyondTheModel", Kor3dVector(2e6, 0, 0), 1e-6, KorBtErr::InvalidInput},
      {"FarBeyondTheModel", Kor3dVector(1e13, 0, 0), 1e-6, KorBtErr::InvalidInput},
      {"FarBelow", Kor3dVector(0, -1e250, 0), 1e-6, KorBtErr::InvalidInput},
  };
  for (const Row& row : rows) {
    ShellList shells = cube_shells();
    for (auto& s : shells) s->transform(Kor3dTransform::translation(row.at));
    for (bool sew_inputs : {false, true}) {
      KorBtShellReassemblyOperator op(nullptr, false, false, 3, row.resolution, true);
      op.set_sew_input_faces(sew_inputs);
      for (auto& s : shells) op.add_shell(s.get());
      const KorResult r = op.perform_operation();
      EXPECT_EQ(KorBtErr::error_number(r), row.number) << row.name << ": " << r.message().c_str();
      if (row.number == 0) {
        ASSERT_EQ(op.get_result_shells().size(), 1u) << row.name;
        EXPECT_EQ(op.get_result_shells()[0]->shape(), KorBrShell::Closed) << row.name;
        EXPECT_TRUE(op.get_result_shells()[0]->check_validity().ok()) << row.name;
        break;  // the inputs gave their faces away
      }
      EXPECT_TRUE(r.failed()) << row.name;
      EXPECT_TRUE(op.get_result_shells().empty()) << row.name;
      for (auto& s : shells) EXPECT_EQ(s->n_faces(), 1u) << row.name;
    }
  }
}

}  // namespace
