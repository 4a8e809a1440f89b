// Tests of the failure-injection switch of the mesh library: chosen calls
// fail like refused input and change nothing; internal element making is
// not affected.
#include <gtest/gtest.h>

#include "KorMeshTestSupport.h"
#include "KorScFailure.h"
#include "KorScMeshOp.h"
#include "KorScScan.h"

namespace {

// Exercises the switch that makes chosen mesh calls fail on demand. A test arms a fail point,
// makes the call, expects a refusal and then checks that the mesh has kept its element counts. The
// switch lives outside the mesh objects, so the fixture resets it after each test to keep leftover
// failures out of the next one.
class KorScFailureInjection : public ::testing::Test {
 protected:
  void TearDown() override { kor_sc_fail_reset(); }
};

TEST_F(KorScFailureInjection, SkipThenFailThenSucceed) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v;
  // The points (0,0), (1,1), (2,4), (3,9) lie on a parabola, so no three are in line and each
  // triangle has an area.
  for (int i = 0; i < 4; ++i) v.append(mesh.create_vertex(Kor3dPoint(i, i * i, 0)));
  // One failure is armed behind one call that is let through. The pending count is 1, so the
  // skipped call is not part of it.
  kor_sc_fail_next(KorScFailPoint::CreateFace, 1, 1);
  EXPECT_EQ(kor_sc_pending_failures(KorScFailPoint::CreateFace), 1);
  EXPECT_NE(mesh.create_face({v[0], v[1], v[2]}), nullptr);  // skipped
  KorResult result;
  EXPECT_EQ(mesh.create_face({v[0], v[2], v[3]}, &result), nullptr);
  EXPECT_TRUE(result.message().contains("failure injected")) << result.message().c_str();
  EXPECT_EQ(mesh.n_faces(), 1u);
  // Still the three edges of the first triangle: the failed call left no edges behind.
  EXPECT_EQ(mesh.n_edges(), 3u);
  EXPECT_NE(mesh.create_face({v[0], v[2], v[3]}), nullptr);  // switch spent
  EXPECT_EQ(kor_sc_pending_failures(KorScFailPoint::CreateFace), 0);
}

TEST_F(KorScFailureInjection, EveryPointFailsItsCall) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 1, 1);
  KorScVertex* loose = mesh.create_vertex(Kor3dPoint(7, 7, 7));
  KorScEdge* wire = mesh.create_edge(loose, v[0]);
  KorScMeshConstOp read(&mesh);
  KorScMeshModOp write(&mesh);
  KorScVertexSet set;
  KorArray<KorScEdge*> edges;

  // Each point is armed for a single failure just before its call, so that call uses it up and the
  // next step starts with nothing pending.
  kor_sc_fail_next(KorScFailPoint::CreateVertex, 1);
  EXPECT_EQ(mesh.create_vertex(Kor3dPoint()), nullptr);
  kor_sc_fail_next(KorScFailPoint::CreateEdge, 1);
  EXPECT_EQ(mesh.create_edge(loose, v[3]), nullptr);
  kor_sc_fail_next(KorScFailPoint::RemoveEdge, 1);
  EXPECT_FALSE(mesh.remove_edge(wire));
  kor_sc_fail_next(KorScFailPoint::RemoveFace, 1);
  EXPECT_FALSE(mesh.remove_face(mesh.first_face()));
  kor_sc_fail_next(KorScFailPoint::FindComponent, 1);
  EXPECT_TRUE(read.find_component(v[0], &set, nullptr).failed());
  kor_sc_fail_next(KorScFailPoint::InitFeatureLines, 1);
  EXPECT_TRUE(read.init_feature_lines(KorScMeshConstOp::FeatureBoundary).failed());
  kor_sc_fail_next(KorScFailPoint::ExtractFeatureLines, 1);
  EXPECT_TRUE(
      read.extract_feature_lines(KorScMeshConstOp::FeatureBoundary, 0, edges, nullptr, false, nullptr).failed());
  kor_sc_fail_next(KorScFailPoint::RetriangulateFace, 1);
  EXPECT_TRUE(write.retriangulate_face(mesh.first_face(), nullptr).failed());
  // Four grid vertices and the loose one, four sides and the wire, one quad: the same as before
  // the failed calls.
  EXPECT_EQ(mesh.n_vertices(), 5u);
  EXPECT_EQ(mesh.n_edges(), 5u);
  EXPECT_EQ(mesh.n_faces(), 1u);
  EXPECT_TRUE(mesh.check().ok());

  kor_sc_fail_next(KorScFailPoint::RemoveVertex, 2);
  EXPECT_FALSE(mesh.remove_vertex(v[0]));
  // Only one of the two armed failures has been used. Arming with 0 clears the other, or removing
  // loose below would fail.
  kor_sc_fail_next(KorScFailPoint::RemoveVertex, 0);  // off again
  ASSERT_TRUE(mesh.remove_edge(wire));
  EXPECT_TRUE(mesh.remove_vertex(loose));
}

TEST_F(KorScFailureInjection, InternalElementMakingIsNotAffected) {
  // Faces make their edges, scans their vertices, copies and retriangulations
  // their elements without passing the switch.
  kor_sc_fail_next(KorScFailPoint::CreateEdge, 100);
  // 100 is far more than the elements made below, so an internal step that passed the switch would
  // be bound to fail.
  kor_sc_fail_next(KorScFailPoint::CreateVertex, 100);
  KorScScan scan;
  ASSERT_TRUE(
      scan.add_scan_line({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)}).ok());
  KorScFace* quad = scan.create_face(scan.scan_line(0));
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(scan.n_edges(), 4u);
  // Armed only now because the direct create_face call above passes this switch itself.
  kor_sc_fail_next(KorScFailPoint::CreateFace, 100);
  KorScScan* copy = scan.clone();
  EXPECT_EQ(copy->n_faces(), 1u);
  KorScMeshModOp op(copy);
  EXPECT_TRUE(op.retriangulate_face(copy->first_face(), nullptr).ok());
  // Cutting a quad gives 4 - 2 = 2 triangles.
  EXPECT_EQ(copy->n_faces(), 2u);
  EXPECT_TRUE(copy->check().ok());
  delete copy;
}

}  // namespace
