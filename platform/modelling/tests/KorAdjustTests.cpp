// Tests of the best-fit motion: a known rigid motion recovered and applied
// exactly to a face, translation only, scale only, the first pair met
// without compensation, and the refused inputs.
#include "KorAdjust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "KorBrFace.h"
#include "KorBrTestShapes.h"

namespace {
// The quarter turn about z followed by the move (1, 2, 3).
Kor3dPoint AdjustTurnAndMove(const Kor3dPoint& p) {
  return Kor3dPoint(-p.y() + 1.0, p.x() + 2.0, p.z() + 3.0);
}

void AdjustPairs(const KorArray<Kor3dPoint>& from, Kor3dPoint (*image)(const Kor3dPoint&), KorArray<Kor3dVector>& v) {
  v.clear();
  for (const Kor3dPoint& p : from) v.append(image(p) - p);
}

TEST(KorAdjust, RigidMotionMovesTheFaceExactly) {
  std::unique_ptr<KorBrFace> original(KorBrTest_make_bicubic_face());
  KorBrFace* face = original->clone();
  KorArray<KorCgEntity*> entities;
  entities.append(face);
  KorArray<Kor3dPoint> points;
  points.append(Kor3dPoint(0.0, 0.0, 0.0));
  points.append(Kor3dPoint(1.0, 0.0, 0.2));
  points.append(Kor3dPoint(0.0, 1.0, 0.5));
  KorArray<Kor3dVector> vectors;
  AdjustPairs(points, AdjustTurnAndMove, vectors);
  ASSERT_TRUE(adjust(entities, points, vectors, true, true, true, false));
  double worst = 0.0;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      const KorUVPar uv(i / 10.0, j / 10.0);
      worst = std::max(worst, (face->position(uv) - AdjustTurnAndMove(original->position(uv))).length());
    }
  EXPECT_LT(worst, 1e-9);
  delete face;
}

TEST(KorAdjust, AllowedKinds) {
  KorArray<Kor3dPoint> points;
  points.append(Kor3dPoint(0.0, 0.0, 0.0));
  points.append(Kor3dPoint(2.0, 0.0, 0.0));
  points.append(Kor3dPoint(0.0, 4.0, 1.0));
  KorArray<Kor3dVector> vectors;
  AdjustPairs(points, AdjustTurnAndMove, vectors);
  Kor3dTransform motion;

  // Translation only: the mean difference vector.
  ASSERT_TRUE(adjust_motion(points, vectors, true, true, false, false, motion));
  const Kor3dVector mean = (vectors[0] + vectors[1] + vectors[2]) / 3.0;
  EXPECT_LT((motion.translation_vector() - mean).length(), 1e-12);
  EXPECT_EQ(motion.matrix(0, 0), 1.0);
  EXPECT_EQ(motion.matrix(0, 1), 0.0);

  // Scale alone: images at twice the distance from the centroid.
  const Kor3dPoint centre((points[0].vector() + points[1].vector() + points[2].vector()) / 3.0);
  KorArray<Kor3dVector> doubled;
  for (const Kor3dPoint& p : points) doubled.append(p - centre);
  ASSERT_TRUE(adjust_motion(points, doubled, true, false, false, true, motion));
  EXPECT_NEAR(motion.matrix(0, 0), 2.0, 1e-12);
  EXPECT_NEAR(motion.matrix(1, 1), 2.0, 1e-12);
  EXPECT_LT((motion.apply(centre) - centre).length(), 1e-12);

  // Without compensation the first pair is met exactly, the rest fitted.
  KorArray<Kor3dVector> noisy = vectors;
  noisy[1] = noisy[1] + Kor3dVector(0.05, -0.02, 0.01);
  noisy[2] = noisy[2] + Kor3dVector(-0.03, 0.04, 0.0);
  ASSERT_TRUE(adjust_motion(points, noisy, false, true, true, false, motion));
  EXPECT_LT((motion.apply(points[0]) - (points[0] + noisy[0])).length(), 1e-12);
  ASSERT_TRUE(adjust_motion(points, noisy, true, true, true, false, motion));
  EXPECT_GT((motion.apply(points[0]) - (points[0] + noisy[0])).length(), 1e-4);
  EXPECT_NEAR(motion.determinant(), 1.0, 1e-12);
}

TEST(KorAdjust, UndeterminedAndRefusedInputs) {
  Kor3dTransform motion = Kor3dTransform::translation(Kor3dVector(1.0, 0.0, 0.0));
  KorArray<Kor3dPoint> points;
  KorArray<Kor3dVector> vectors;
  ASSERT_TRUE(adjust_motion(points, vectors, true, true, true, true, motion));  // no pairs: identity
  EXPECT_EQ(motion.translation_vector().length(), 0.0);
  EXPECT_EQ(motion.matrix(2, 2), 1.0);

  // One pair: rotation and scale undetermined, the translation met.
  points.append(Kor3dPoint(1.0, 1.0, 1.0));
  vectors.append(Kor3dVector(0.5, 0.0, 0.0));
  ASSERT_TRUE(adjust_motion(points, vectors, true, true, true, true, motion));
  EXPECT_EQ(motion.matrix(0, 0), 1.0);
  EXPECT_LT((motion.apply(points[0]) - Kor3dPoint(1.5, 1.0, 1.0)).length(), 1e-15);

  // Coincident fitting points: no spread, only the mean translation.
  points.append(Kor3dPoint(1.0, 1.0, 1.0));
  vectors.append(Kor3dVector(1.5, 0.0, 0.0));
  ASSERT_TRUE(adjust_motion(points, vectors, true, true, true, true, motion));
  EXPECT_EQ(motion.matrix(0, 0), 1.0);
  EXPECT_EQ(motion.matrix(1, 0), 0.0);
  EXPECT_LT((motion.translation_vector() - Kor3dVector(1.0, 0.0, 0.0)).length(), 1e-15);
  points.remove(1);
  vectors.remove(1);

  KorArray<Kor3dVector> shorter;
  EXPECT_FALSE(adjust_motion(points, shorter, true, true, true, true, motion));
  KorArray<Kor3dVector> nan;
  nan.append(Kor3dVector(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0));
  EXPECT_FALSE(adjust_motion(points, nan, true, true, true, true, motion));
  KorArray<KorCgEntity*> entities;
  entities.append(nullptr);
  EXPECT_FALSE(adjust(entities, points, vectors, true, true, true, true));
}
}  // namespace
