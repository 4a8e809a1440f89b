// Faces to reverse for agreeing normals, checked on the faces of the unit
// cube (sewn, and as loose faces with mixed orientations) by the outward
// normal test: after the reversals every face's normal points the way the
// reference face's does, relative to the cube's centre.
#include <gtest/gtest.h>

#include <memory>

#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrUtils.h"
#include "KorCgSurface.h"
#include "KorInvert.h"

namespace {

// +1 when the face's oriented normal at its box middle points away from the cube's centre.
int OutwardSign(const KorBrFace* face, bool reverse) {
  KorInterval u, v;
  KorBrUtils::KorBrFace_GetUVRanges(face, u, v);
  const KorUVPar at(u.mid(), v.mid());
  Kor3dVector n;
  face->oriented_normal(at, n);
  if (reverse) n = -n;
  return n % (face->geometry()->position(at) - Kor3dPoint(0.5, 0.5, 0.5)) > 0.0 ? 1 : -1;
}

TEST(KorInvert, LooseFacesWithMixedOrientationsAllComeToAgree) {
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  ASSERT_EQ(faces.size(), 6u);
  KorArray<KorCgEntity*> entities;
  for (std::size_t i = 0; i < 5; ++i) entities.append(faces[i]);  // an open box
  for (std::size_t reference = 0; reference < 5; ++reference) {
    bool ok = false;
    KorInvert invert(1, faces[reference], 1e-6, ok);
    ASSERT_TRUE(ok);
    KorArray<KorArray<bool>> result;
    ASSERT_TRUE(invert.make_result(entities, result).ok());
    ASSERT_EQ(result.size(), 5u);
    EXPECT_FALSE(result[reference][0]);
    const int want = OutwardSign(faces[reference], false);
    int flips = 0;
    for (std::size_t i = 0; i < 5; ++i) {
      ASSERT_EQ(result[i].size(), 1u);
      EXPECT_EQ(OutwardSign(faces[i], result[i][0]), want) << reference << " " << i;
      flips += result[i][0] ? 1 : 0;
    }
    EXPECT_GT(flips, 0);
  }
  for (std::size_t i = 0; i < faces.size(); ++i) delete faces[i];
}

TEST(KorInvert, SewnCubeAgreesAndFarFacesAreNotReached) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  std::unique_ptr<KorBrFace> far(KorBrTest_make_planar_square(0.5));
  ASSERT_TRUE(far->transform(Kor3dTransform::translation(Kor3dVector(5, 5, 5))).ok());
  KorArray<KorCgEntity*> entities;
  for (std::size_t i = 0; i < cube->n_faces(); ++i) entities.append(cube->face(i));
  entities.append(far.get());
  entities.append(cube.get());
  bool ok = false;
  KorInvert invert(1, cube->face(2), 1e-6, ok);
  ASSERT_TRUE(ok);
  KorArray<KorArray<bool>> result;
  ASSERT_TRUE(invert.make_result(entities, result).ok());
  ASSERT_EQ(result.size(), 8u);
  for (std::size_t i = 0; i < 6; ++i) {
    ASSERT_EQ(result[i].size(), 1u);
    EXPECT_FALSE(result[i][0]);
  }
  EXPECT_TRUE(result[6].empty());
  EXPECT_TRUE(result[7].empty());
}

TEST(KorInvert, RefusesOtherModesReferencesAndTolerances) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_planar_square());
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  bool ok = true;
  KorInvert(0, face.get(), 1e-6, ok);
  EXPECT_FALSE(ok);
  KorInvert(1, cube.get(), 1e-6, ok);
  EXPECT_FALSE(ok);
  KorInvert(1, face.get(), -1.0, ok);
  EXPECT_FALSE(ok);
  KorInvert refused(1, face.get(), NAN, ok);
  KorArray<KorArray<bool>> result;
  EXPECT_FALSE(refused.make_result(KorArray<KorCgEntity*>(), result).ok());
}

}  // namespace
