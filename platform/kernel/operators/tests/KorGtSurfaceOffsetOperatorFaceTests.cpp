// Tests of KorGtSurfaceOffsetOperator on faces: the face's parameter box as
// corner box and, for an untrimmed result, as the covered box; trimmed faces.
#include <gtest/gtest.h>

#include <memory>

#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorGt.h"
#include "KorGtSurfaceOffsetOperator.h"
#include "KorOperatorsTestSupport.h"

using namespace offset_test;

namespace {

// Offsets faces instead of bare surfaces and compares the outcome with exact offsets worked out by
// the test support. A face has two parameter boxes that may differ, the one its boundary covers
// and the one of its surface, and the tests pin down which of them the operator uses. The usual
// order is to hand over the face, set the distance, perform, and then fetch the result through the
// helper below. That helper takes ownership of the entity handed out and returns null when it is
// not a surface.
std::unique_ptr<KorCgSurface> face_offset_result(const KorGtSurfaceOffsetOperator& op) {
  KorCgEntity* e = nullptr;
  EXPECT_TRUE(op.get_offset_surface(e).ok());
  return std::unique_ptr<KorCgSurface>(dynamic_cast<KorCgSurface*>(e));
}

// A face whose boundary covers [0, 2] x [0, 1] of a surface that reaches
// beyond it to [-0.5, 2.5] x [-0.25, 1.5]: the natural face of the bicubic,
// then its surface replaced by the extended one (the boundary stays, and is
// no longer the natural one).
std::unique_ptr<KorBrFace> make_inner_face() {
  auto face = std::make_unique<KorBrFace>(make_bicubic().release(), true);
  // The extension is made on a clone, so the face keeps a valid surface until the replacement is
  // attached.
  KorCgSurface* extended = face->geometry()->clone();
  EXPECT_TRUE(extended->trim_extend(KorInterval(-0.5, 2.5), KorInterval(-0.25, 1.5)).ok());
  face->attach_geometry(extended);
  face->set_natural_boundary(false);
  return face;
}

TEST(FaceOffset, CornerParametersAreThoseOfTheFaceBox) {
  const auto face = make_inner_face();
  KorGtSurfaceOffsetOperator op;
  op.set_surface(face.get());
  const double d[4] = {1, 2, 3, 4};
  bool ok = false;
  KorUVPar uv[4];
  op.set_offset_distance(d, ok, uv);
  ASSERT_TRUE(ok);
  // The corners run (lo, lo), (lo, hi), (hi, hi), (hi, lo), so the distance 3 belongs to (2, 1).
  // Taken from the extended surface, the first corner would be (-0.5, -0.25) instead.
  const KorUVPar expected[4] = {{0, 0}, {0, 1}, {2, 1}, {2, 0}};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(uv[k], expected[k]) << k;
}

TEST(FaceOffset, UntrimmedResultCoversTheFaceBoxAndMeetsTheCorners) {
  const auto face = make_inner_face();
  const KorCgSurface& surface = *face->geometry();
  const double d[4] = {0.5, 1.0, 1.5, 2.0};
  const KorUVPar lo(0, 0), hi(2, 1);
  for (bool untrimmed : {true, false}) {
    SCOPED_TRACE(untrimmed);
    KorGtSurfaceOffsetOperator op;
    op.set_surface(face.get());
    op.set_offset_distance(d);
    op.set_result_as_untrimmed_surface(untrimmed);
    ASSERT_TRUE(op.perform_operation().normal());
    const auto result = face_offset_result(op);
    ASSERT_TRUE(result);
    if (untrimmed) {
      EXPECT_EQ(result->uv_min(), lo);
      EXPECT_EQ(result->uv_max(), hi);
    } else {
      EXPECT_EQ(result->uv_min(), surface.uv_min());
      EXPECT_EQ(result->uv_max(), surface.uv_max());
    }
    const double tol = op.get_used_tolerance();
    for (int k = 0; k < 4; ++k) {
      // The corners come from the face box in both modes: even when the result spans the larger
      // surface, d[k] has to be met at the face's corner and not at the surface's.
      const KorUVPar c = KorGt::corner_parameter(k, lo, hi);
      EXPECT_LE(result->position(c).distance(exact_offset(surface, c, d[k])), tol) << k;
    }
    // Inside, the distance is the blend over the face box (continued outside
    // it for the whole surface).
    for (const KorUVPar& p : {KorUVPar(1.0, 0.5), KorUVPar(0.3, 0.8), KorUVPar(-0.4, 1.4)}) {
      // The point (-0.4, 1.4) lies outside [0, 2] x [0, 1], where the untrimmed result has no
      // surface to evaluate. The centre (1.0, 0.5) is checked in both modes, with the mean
      // distance 1.25.
      if (untrimmed && (p.u() < 0 || p.v() > 1)) continue;
      EXPECT_LE(result->position(p).distance(exact_offset(surface, p, blend(d, lo, hi, p))), tol);
    }
  }
}

TEST(FaceOffset, TrimmedPlanarFaceGivesTheShiftedPlane) {
  for (bool spline_surface : {false, true}) {
    std::unique_ptr<KorBrFace> face(KorBrTest_make_square_with_hole(0.25, spline_surface));
    ASSERT_TRUE(face);
    KorGtSurfaceOffsetOperator op(face.get(), 5.0);
    op.set_result_as_untrimmed_surface(true);
    ASSERT_TRUE(op.perform_operation().normal());
    const auto result = face_offset_result(op);
    // The type of the surface decides and not its shape: a flat spline surface does not come back
    // as a plane.
    EXPECT_EQ(result->isA(KorCgPlane::type_id()), !spline_surface);
    for (double u : {0.0, 0.5, 1.0})
      for (double v : {0.0, 0.3, 1.0}) EXPECT_NEAR(result->position(KorUVPar(u, v)).z(), 5.0, 1e-9);
    Kor3dPoint a, b;
    // Starting at 1.0 makes the check below fail if the deviation were left unwritten.
    double deviation = 1.0;
    ASSERT_TRUE(op.get_deviation(a, b, deviation).ok());
    EXPECT_LE(deviation, 1e-9);
  }
}

TEST(FaceOffset, CurvedFixtureFaceWithinTolerance) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  ASSERT_TRUE(face);
  KorGtSurfaceOffsetOperator op;
  op.set_surface(face.get());
  // A negative distance goes against the surface normal, so the independent measurement below is
  // given the same signed value.
  op.set_offset_distance(-0.2);
  op.set_tolerance(1e-4);
  ASSERT_TRUE(op.perform_operation().normal());
  const auto result = face_offset_result(op);
  const double independent = independent_deviation(
      *face->geometry(), *result, result->uv_min(), result->uv_max(), [](const KorUVPar&) { return -0.2; }, 60, 500);
  Kor3dPoint a, b;
  double deviation = 0.0;
  ASSERT_TRUE(op.get_deviation(a, b, deviation).ok());
  EXPECT_LE(deviation, 1e-4);
  // Two samplings rarely hit the same worst point, hence the margin of ten percent; the tiny
  // constant covers rounding when the deviation is close to zero.
  EXPECT_LE(independent, deviation * 1.1 + 1e-12);
}

TEST(FaceOffset, FaceWithoutSurfaceIsRefused) {
  KorBrFace empty;
  KorGtSurfaceOffsetOperator op;
  op.set_surface(&empty);
  op.set_offset_distance(1.0);
  EXPECT_TRUE(op.perform_operation().failed());
  const double d[4] = {1, 1, 1, 1};
  // Starts as true, so that the false expected below must have been written by the operator.
  bool ok = true;
  KorUVPar uv[4];
  op.set_offset_distance(d, ok, uv);
  EXPECT_FALSE(ok);
}

}  // namespace
