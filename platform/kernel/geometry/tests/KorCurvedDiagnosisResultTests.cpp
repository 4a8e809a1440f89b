// The diagnosed-curve wrapper: it owns its curve, copies it deeply, follows
// transformations and is invalid without a curve or with a value that is
// not finite.
#include "KorCurvedDiagnosisResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "KorCgLine.h"

// Moves a clone and then compares it with the untouched original, so a curve shared between the
// two would show up as a moved original; the second case covers the null curve and the NaN value.
TEST(KorCurvedDiagnosisResult, CopiesItsCurveAndFollowsTransformations) {
  KorCurvedDiagnosisResult result(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)), 0.5);
  ASSERT_TRUE(result.is_valid());
  std::unique_ptr<KorCurvedDiagnosisResult> copy(result.clone());
  ASSERT_NE(copy->get_curve(), result.get_curve());
  EXPECT_EQ(copy->get_value(), 0.5);
  // Three unit axes followed by a translation of 2 along z: the line's point at parameter 1 goes
  // from (1, 0, 0) to (1, 0, 2), while the original keeps z = 0.
  const Kor3dTransform shift(Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1), Kor3dVector(0, 0, 2));
  ASSERT_TRUE(copy->transform(shift).ok());
  Kor3dPoint moved, kept;
  copy->get_curve()->evaluate(1.0, KorEvalFromLeft, &moved);
  result.get_curve()->evaluate(1.0, KorEvalFromLeft, &kept);
  EXPECT_NEAR(moved.z(), 2.0, 1e-12);
  EXPECT_NEAR(kept.z(), 0.0, 1e-12);
  EXPECT_NEAR(copy->bbox().max().z(), 2.0, 1e-12);
}

TEST(KorCurvedDiagnosisResult, WithoutCurveOrFiniteValueIsInvalidAndRefusesTransformation) {
  KorCurvedDiagnosisResult empty(nullptr);
  EXPECT_FALSE(empty.is_valid());
  EXPECT_FALSE(empty.transform(Kor3dTransform()).ok());
  // A real line is passed here, so the rejection comes from the NaN and not from a null curve.
  KorCurvedDiagnosisResult nan(new KorCgLine(Kor3dPoint(), Kor3dVector(0, 1, 0)),
                               std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(nan.is_valid());
}
