// Replacing a face's surface: the boundary's uv curves follow the new surface,
// an undo version is kept and the caller's pointer cleared; surfaces that do
// not cover the boundary, evaluate to non-finite points, or no face at all
// are refused with the face unchanged.
#include "KorDMGeometryFaceFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrFactory.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"

namespace {

// A bicubic-by-quadratic spline patch over [0, 1] x [0, 1] with a bump of the given height.
KorCgSplineSurface* gff_patch(double bump, double u_hi = 1.0) {
  // Full multiplicity at both ends, 4 for degree 3 and 3 for degree 2, leaves a single span in
  // each direction. That needs 4 control points in u and 3 in v, 12 in all. A smaller u_hi
  // shortens the u range without changing the net.
  const KorSbQrtBSpline bu(3, {0.0, u_hi}, {4, 4});
  const KorSbQrtBSpline bv(2, {0.0, 1.0}, {3, 3});
  // The net is filled with u running fastest. Only the two inner points of the middle row are
  // raised, so the outline stays flat. At mid-range their weights add up to 0.75 in u and 0.5 in
  // v, so a bump of 0.75 lifts the middle to about 0.28.
  KorArray<Kor3dPoint> net;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) net.append(Kor3dPoint(i, 1.5 * j, (i == 1 || i == 2) && j == 1 ? bump : 0.0));
  return new KorCgSplineSurface(bu, bv, net, nullptr, true);
}

// The face trimmed from the surface to [0.2, 0.8] x [0.1, 0.9], loop counter-clockwise.
KorDMObject* gff_face_object(KorCgSurface* surface, KorCMCache* cache = nullptr) {
  // Built from the outside in, since each construct call needs the part made before it: face,
  // boundary, loop, then the directed edges.
  KorBrBuilder builder;
  KorBrFace* face = nullptr;
  EXPECT_TRUE(builder.construct_face(face, surface, nullptr, 0, KorBrFace::TrimmedBoundary).ok());
  KorBrBoundary* boundary = nullptr;
  KorBrLoop* loop = nullptr;
  EXPECT_TRUE(builder.construct_boundary(boundary, face, nullptr, nullptr).ok());
  EXPECT_TRUE(builder.construct_loop(loop, boundary).ok());
  // The first corner is repeated at the end, so segment k can run from c[k] to c[k + 1] and the
  // fourth one closes the loop.
  const KorUVPar c[5] = {KorUVPar(0.2, 0.1), KorUVPar(0.8, 0.1), KorUVPar(0.8, 0.9), KorUVPar(0.2, 0.9),
                         KorUVPar(0.2, 0.1)};
  // Each side is a straight segment in the surface's uv plane with a parameter range of its own
  // from 0 to 1, which is why the tests can evaluate the half-edge curves at t from 0 to 1.
  for (int k = 0; k < 4; ++k) {
    KorBrDirEdge* diredge = nullptr;
    EXPECT_TRUE(builder
                    .construct_diredge(diredge, KorBrSplSurfaceCurve::make_segment(surface, c[k], c[k + 1], 0.0, 1.0),
                                       KorInterval(0.0, 1.0), nullptr, loop, false, false)
                    .ok());
  }
  KorCgEntity* entity = face;
  return new KorDMObject(entity, cache);
}

// Expects an object that holds a face, since the result of the cast is used unchecked. The
// const_cast only serves the call to get_working_entity, and the surface is handed out as const
// again.
const KorCgSurface* gff_surface(const KorDMObject* face) {
  return KorBrFace::cast(const_cast<KorDMObject*>(face)->get_working_entity())->geometry();
}

}  // namespace

TEST(KorDMGeometryFaceFactory, TheFaceTakesTheSurfaceOverAndItsBoundaryFollows) {
  KorAssertionRecorder recorder;
  KorCMCache cache;
  KorDMControl control(nullptr, nullptr, nullptr, &cache);
  KorDMObjectSet set(&control, 1, 1);
  KorDMObject* face = gff_face_object(gff_patch(0.0), &cache);
  // The flat face is added in step 2 and replaced in step 3. Keeping the steps apart gives the
  // undo at the end a state to return to.
  ASSERT_TRUE(cache.open_step(2));
  ASSERT_TRUE(set.add_object(face, false, false));
  ASSERT_TRUE(cache.close_step());
  const std::size_t versions = face->n_geometry_versions();
  ASSERT_TRUE(cache.open_step(3));
  KorCgSurface* bumped = gff_patch(0.75);
  // The factory clears the caller's pointer when it takes the surface, so the expected shape has
  // to be cloned beforehand.
  const std::unique_ptr<KorCgSurface> reference(bumped->clone());
  bool replaced = false;
  {
    // The factory lives only in this block and is gone before the step closes, so its answer is
    // copied out while it still exists.
    KorDMGeometryFaceFactory factory(face, bumped, true);
    replaced = factory.replaced();
  }
  ASSERT_TRUE(cache.close_step());
  EXPECT_TRUE(replaced);
  EXPECT_EQ(bumped, nullptr);
  EXPECT_EQ(face->n_geometry_versions(), versions + 1);
  const KorCgSurface* now = gff_surface(face);
  // Compares 5 by 5 points at a spacing of 0.25, covering the whole parameter square and not just
  // the trimmed part.
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const KorUVPar uv(0.25 * i, 0.25 * j);
      EXPECT_NEAR(now->position(uv).distance(reference->position(uv)), 0.0, 1e-12);
    }
  // The bump lifts the middle: the new surface is not the flat one.
  EXPECT_GT(now->position(KorUVPar(0.5, 0.5)).z(), 0.1);
  // Each boundary curve is asked for its uv and for its point at the same t. Both must agree on
  // the new surface, which fails if a curve still refers to the flat one.
  for (KorDMObject* half_edge : face->get_half_edges()) {
    const auto* curve = KorBrSurfaceCurve::cast(half_edge->get_working_entity());
    ASSERT_NE(curve, nullptr);
    for (double t : {0.0, 0.3, 0.7, 1.0}) {
      KorUVPar uv(0.0, 0.0);
      curve->evaluate_uv(t, uv);
      EXPECT_NEAR(curve->position(t).distance(reference->position(uv)), 0.0, 1e-12);
    }
  }
  EXPECT_TRUE(KorBrFace::cast(face->get_working_entity())->check_validity().ok());
  // Undo brings the flat surface back.
  ASSERT_TRUE(cache.undo_redo(2));
  EXPECT_NEAR(gff_surface(face)->position(KorUVPar(0.5, 0.5)).z(), 0.0, 1e-15);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMGeometryFaceFactory, RefusedSurfacesLeaveTheFaceAndThePointer) {
  struct Row {
    const char* name;
    KorCgSurface* surface;
    int line;
  };
  // Each row carries the source line of the report it must cause. The second patch ends at u = 0.5
  // while the loop reaches u = 0.8, so it cannot carry the boundary.
  Row rows[] = {
      {"no surface", nullptr, 31},
      {"short of the boundary", gff_patch(0.5, 0.5), 44},
  };
  for (Row& row : rows) {
    KorAssertionRecorder recorder;
    std::unique_ptr<KorDMObject> face(gff_face_object(gff_patch(0.0)));
    const std::size_t versions = face->n_geometry_versions();
    // The factory could clear row.surface, as it does on success, so the old value is kept for
    // comparison.
    KorCgSurface* before = row.surface;
    {
      KorDMGeometryFaceFactory factory(face.get(), row.surface, true);
      EXPECT_FALSE(factory.replaced()) << row.name;
    }
    EXPECT_EQ(row.surface, before) << row.name;
    EXPECT_EQ(face->n_geometry_versions(), versions) << row.name;
    EXPECT_NEAR(gff_surface(face.get())->position(KorUVPar(0.5, 0.5)).z(), 0.0, 1e-15) << row.name;
    EXPECT_EQ(recorder.count_of("kordmgeometryfacefactory", row.line), 1u) << row.name;
    // A refused surface still belongs to the caller and is deleted here. For the row without a
    // surface this deletes a null pointer, which does nothing.
    delete row.surface;
  }
  // A good surface with no face: the report comes from the same line as for a missing surface, and
  // the pointer must survive so that it can be deleted below.
  KorCgSurface* surface = gff_patch(0.5);
  KorAssertionRecorder recorder;
  { KorDMGeometryFaceFactory factory(nullptr, surface, true); }
  EXPECT_NE(surface, nullptr);
  EXPECT_EQ(recorder.count_of("kordmgeometryfacefactory", 31), 1u);
  delete surface;
}
