// Splitting a face along isolines: pieces on restricted copies of the
// surface whose boundaries together give the face's (areas add up, the
// split line shared), holes going with their side, and refusals that hand
// out nothing; and the uv resolution of a face.
#include "KorBrFaceSplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSurface.h"

namespace {

// Splits faces at lines of constant u or v and checks the pieces by their uv areas, surface ranges
// and boundaries. The pieces belong to the caller, so each test releases them through delete_all,
// which also empties the array for the next call. Refused splits must leave that array empty. The
// last test checks how a tolerance in space is turned into steps in u and v.
void delete_all(KorArray<KorBrFace*>& faces) {
  for (KorBrFace* face : faces) delete face;
  faces.clear();
}

}  // namespace

TEST(KorBrFaceSplit, AlongUTheTwoPiecesCoverTheSquare) {
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square(2.0));
  KorArray<KorBrFace*> pieces;
  const KorResult result = KorGt_split_face_at_isolines(square.get(), {KorGtIsoline{0, 0.25}}, pieces);
  ASSERT_TRUE(result.ok()) << result.message().c_str();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE(pieces[0]->check_validity().ok());
  EXPECT_TRUE(pieces[1]->check_validity().ok());
  // The areas are measured in uv, where the square has area 1 whatever its side: 0.25 and 0.75 of
  // it.
  EXPECT_NEAR(KorBrTest_uv_area(*pieces[0]), 0.25, 1e-9);
  EXPECT_NEAR(KorBrTest_uv_area(*pieces[1]), 0.75, 1e-9);
  // Below first: its surface ends at the line, the other begins there.
  EXPECT_DOUBLE_EQ(pieces[0]->geometry()->uv_max().u(), 0.25);
  EXPECT_DOUBLE_EQ(pieces[1]->geometry()->uv_min().u(), 0.25);
  Kor3dPoint p;
  pieces[1]->geometry()->evaluate(KorUVPar(0.25, 1.0), &p);
  // With side 2, u = 0.25 and v = 1 give the point (0.5, 2, 0), so the restricted surface keeps
  // the original parameters.
  EXPECT_NEAR(p.distance(Kor3dPoint(0.5, 2.0, 0.0)), 0.0, 1e-12);
  delete_all(pieces);
}

TEST(KorBrFaceSplit, AHoleGoesWithItsSideAndACrossedHoleIsRefused) {
  std::unique_ptr<KorBrFace> holed(KorBrTest_make_square_with_hole(0.25));
  const double whole = KorBrTest_uv_area(*holed);
  KorArray<KorBrFace*> pieces;
  // The hole has radius 0.25 about (0.5, 0.5) and spans v from 0.25 to 0.75. The line at 0.2
  // passes below it, so the upper piece receives the hole as its second boundary.
  ASSERT_TRUE(KorGt_split_face_at_isolines(holed.get(), {KorGtIsoline{1, 0.2}}, pieces).ok());
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0]->n_boundaries(), 1u);
  EXPECT_EQ(pieces[1]->n_boundaries(), 2u);
  EXPECT_NEAR(KorBrTest_uv_area(*pieces[0]) + KorBrTest_uv_area(*pieces[1]), whole, 1e-6);
  EXPECT_TRUE(pieces[1]->check_validity().ok());
  delete_all(pieces);
  // The line u = 0.5 runs through the middle of the hole.
  const KorResult crossed = KorGt_split_face_at_isolines(holed.get(), {KorGtIsoline{0, 0.5}}, pieces);
  EXPECT_FALSE(crossed.ok());
  EXPECT_TRUE(pieces.empty());
}

TEST(KorBrFaceSplit, RefusalsHandOutNothing) {
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square(1.0));
  KorArray<KorBrFace*> pieces;
  EXPECT_FALSE(KorGt_split_face_at_isolines(nullptr, {KorGtIsoline{0, 0.5}}, pieces).ok());
  // 1.5 lies outside the face's range; the calls below try NaN and a direction that is neither 0
  // nor 1.
  EXPECT_FALSE(KorGt_split_face_at_isolines(square.get(), {KorGtIsoline{0, 1.5}}, pieces).ok());
  EXPECT_FALSE(
      KorGt_split_face_at_isolines(square.get(), {KorGtIsoline{0, std::numeric_limits<double>::quiet_NaN()}}, pieces)
          .ok());
  EXPECT_FALSE(KorGt_split_face_at_isolines(square.get(), {KorGtIsoline{2, 0.5}}, pieces).ok());
  EXPECT_TRUE(pieces.empty());
  // Two lines: four pieces.
  ASSERT_TRUE(KorGt_split_face_at_isolines(square.get(), {KorGtIsoline{0, 0.5}, KorGtIsoline{1, 0.5}}, pieces).ok());
  EXPECT_EQ(pieces.size(), 4u);
  delete_all(pieces);
}

TEST(KorBrFaceSplit, UvResolutionIsTheToleranceOverTheLargestDerivative) {
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square(4.0));
  const KorUVVec resolution = KorBrFace_uv_resolution(*square);
  // The derivatives of a square of side 4 have length 4, so a tolerance of 1e-6 becomes 2.5e-7 in
  // each parameter.
  EXPECT_NEAR(resolution.u(), 1e-6 / 4.0, 1e-18);
  EXPECT_NEAR(resolution.v(), 1e-6 / 4.0, 1e-18);
}
