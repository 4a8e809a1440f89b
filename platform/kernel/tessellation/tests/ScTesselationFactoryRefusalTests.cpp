// Tests of the refusals of the tessellation: bad entities, bad settings, an
// open trimming loop, the vertex limit, and the test failure switch.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorScScan.h"
#include "ScTesselationFactory.h"

namespace {

// Puts the tessellation factory into situations it must refuse and checks that the refusal comes
// back as a null mesh, a failed result and a telling message. Most tests prepare an entity and a
// factory, then hand both to one helper that runs three tessellation entry points in turn on that
// same factory. The last two tests instead arm a failure count that is static, hence shared by all
// factories in the process, so a count left over would reach into tests that run later.
struct RefusalFaceDeleter {
  void operator()(KorBrFace* face) const { delete face; }
};
using RefusalFacePtr = std::unique_ptr<KorBrFace, RefusalFaceDeleter>;
using MeshPtr = std::unique_ptr<ScTriangleMesh>;

// Expects the tessellation to fail with a message containing `words`.
void expect_refusal(ScTesselationFactory& f, const KorObject* entity, const char* words) {
  ScTriangleMesh dummy;
  ScTriangleMesh* mesh = &dummy;  // a value that must be overwritten
  KorResult r = f.tesselate(entity, mesh);
  EXPECT_EQ(mesh, nullptr) << words;
  EXPECT_TRUE(r.failed()) << words;
  EXPECT_TRUE(r.message().contains(words)) << "expected \"" << words << "\" in \"" << r.message().c_str() << "\"";
  // Compared before the next call, since each tessellation replaces the stored result; the message
  // check at the end therefore sees the outcome of the scan call.
  EXPECT_EQ(f.last_result(), r);
  // Owning pointers free a mesh that is returned against expectation, so a failed check does not
  // also leak.
  MeshPtr again(f.tesselate_triangles(entity));
  EXPECT_EQ(again, nullptr);
  std::unique_ptr<KorScScan> scan(f.tesselate(entity));
  EXPECT_EQ(scan, nullptr);
  EXPECT_TRUE(f.last_result().message().contains(words));
}

TEST(ScTesselationFactoryRefusal, EntitiesThatAreNoSurfaceOrFace) {
  ScTesselationFactory f;
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  // A face by type but without geometry, so it gets past the type check that stops the line and is
  // refused for its missing surface.
  KorBrFace bare;
  expect_refusal(f, nullptr, "no entity");
  expect_refusal(f, &line, "neither a surface nor a face");
  expect_refusal(f, &bare, "no surface");
}

TEST(ScTesselationFactoryRefusal, BadSettings) {
  RefusalFacePtr face(KorBrTest_make_planar_square());
  struct Case {
    const char* words;
    void (*set)(ScTesselationFactory&);
  };
  const Case cases[] = {
      {"tolerance must be above 0", [](ScTesselationFactory& f) { f.set_tesselation_by_absolute_tolerance(0.0); }},
      {"tolerance must be above 0", [](ScTesselationFactory& f) { f.set_tesselation_by_absolute_tolerance(-1.0); }},
      {"tolerance must be above 0",
       [](ScTesselationFactory& f) {
         // NaN compares false with everything, so a plain "tolerance <= 0" test would let it
         // through; infinity below is above 0 and needs its own check too.
         f.set_tesselation_by_relative_tolerance(std::numeric_limits<double>::quiet_NaN());
       }},
      {"tolerance must be above 0",
       [](ScTesselationFactory& f) {
         f.set_tesselation_by_absolute_tolerance(std::numeric_limits<double>::infinity());
       }},
      {"at least 1", [](ScTesselationFactory& f) { f.set_tesselation_by_isoparameter(0, 4); }},
      {"at least 1", [](ScTesselationFactory& f) { f.set_tesselation_by_isoparameter(4, -2); }},
      {"vertex limit",
       [](ScTesselationFactory& f) {
         // A 20 x 20 grid on the untrimmed square needs 21 * 21 = 441 vertices, well over 100.
         f.set_max_vertices(100);
         f.set_tesselation_by_isoparameter(20, 20);
       }},
      {"unknown tessellation mode", [](ScTesselationFactory& f) { f.set_tesselation_mode(5, 0.1); }},
  };
  for (const Case& c : cases) {
    // A fresh factory for each case keeps settings such as the limit of 100 vertices from leaking
    // into the next one.
    ScTesselationFactory f;
    c.set(f);
    expect_refusal(f, face.get(), c.words);
  }
}

TEST(ScTesselationFactoryRefusal, FaceWhoseLoopIsNotClosed) {
  RefusalFacePtr face(KorBrTest_make_square_with_hole(0.25));
  KorBrLoop* outer = face->boundary(0)->loop1();
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->n_diredges(), 4u);
  KorBrDirEdge* side = outer->diredge(1);
  // Once detached, the edge no longer belongs to the loop, so the test deletes it; the three sides
  // left cannot close.
  ASSERT_TRUE(outer->detach_diredge(side).ok());
  delete side;
  ScTesselationFactory f;
  expect_refusal(f, face.get(), "not closed");
}

TEST(ScTesselationFactoryRefusal, VertexLimit) {
  RefusalFacePtr face(KorBrTest_make_square_with_hole(0.25));
  ScTesselationFactory f;
  // A chord within 1e-6 of the circle of radius 0.25 spans about sqrt(8 * 1e-6 / 0.25) = 0.0057
  // radians, so the hole alone needs some 1100 points. At 0.05 about 5 chords suffice.
  f.set_tesselation_by_absolute_tolerance(1e-6);
  f.set_max_vertices(50);
  expect_refusal(f, face.get(), "more than 50 vertices");
  // The limit concerns the mesh asked for; a coarser tolerance fits.
  f.set_tesselation_by_absolute_tolerance(0.05);
  MeshPtr mesh(f.tesselate_triangles(face.get()));
  ASSERT_NE(mesh, nullptr) << f.last_result().message().c_str();
  EXPECT_LE(mesh->n_vertices(), 50u);
}

TEST(ScTesselationFactoryRefusal, TestSwitchFailsTheNextCalls) {
  RefusalFacePtr face(KorBrTest_make_planar_square());
  ScTesselationFactory first;
  ScTesselationFactory second;
  ScTesselationFactory::fail_next(2);
  EXPECT_EQ(ScTesselationFactory::pending_failures(), 2);
  EXPECT_EQ(first.tesselate_triangles(face.get()), nullptr);
  EXPECT_TRUE(first.last_result().failed());
  EXPECT_TRUE(first.last_result().message().contains("test failure switch"));
  // The switch counts calls of every factory.
  std::unique_ptr<KorScScan> refused(second.tesselate(face.get()));
  EXPECT_EQ(refused, nullptr);
  EXPECT_TRUE(second.last_result().failed());
  EXPECT_EQ(ScTesselationFactory::pending_failures(), 0);
  // With the count used up, the factory that failed before works again and its stored result is
  // replaced.
  MeshPtr mesh(first.tesselate_triangles(face.get()));
  EXPECT_NE(mesh, nullptr);
  EXPECT_TRUE(first.last_result().normal());
}

TEST(ScTesselationFactoryRefusal, TestSwitchWithAChosenResult) {
  RefusalFacePtr face(KorBrTest_make_planar_square());
  ScTesselationFactory f;
  ScTesselationFactory::fail_next(1, KorResult::failure("out of memory in the tessellator"));
  ScTriangleMesh* mesh = nullptr;
  KorResult r = f.tesselate(face.get(), mesh);
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(r, KorResult::failure("out of memory in the tessellator"));

  // A result that is not a failure still makes the call fail.
  ScTesselationFactory::fail_next(1, KorResult::warning("only a warning"));
  r = f.tesselate(face.get(), mesh);
  EXPECT_EQ(mesh, nullptr);
  // The warning is raised to a failure, but its message is kept.
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.message(), "only a warning");
  // Clears the shared count even if a call above did not use it up.
  ScTesselationFactory::fail_next(0);
}

}  // namespace
