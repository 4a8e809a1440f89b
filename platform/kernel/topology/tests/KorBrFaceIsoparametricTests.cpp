// KorBrFace::extract_isoparametric_curve: one curve over the whole range of
// the running parameter, appended with its interval; nothing outside the face.
#include <gtest/gtest.h>

#include <memory>

#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"

// Extracts curves of constant u or v from a bicubic face and compares them with the face at nine
// parameters each. Results are appended to the caller's array, and the caller deletes the curves.
// Bad requests must fail and append nothing.
TEST(FaceIsoparametric, OneCurveOverTheRunningRange) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  KorArray<KorCgCurve*> curves;
  KorArray<KorInterval> intervals;
  // The first argument names the fixed parameter: 1 holds v at 0.25 while u runs, 0 holds u.
  ASSERT_TRUE(face->extract_isoparametric_curve(1, 0.25, curves, &intervals).ok());
  ASSERT_TRUE(face->extract_isoparametric_curve(0, 0.75, curves, nullptr).ok());
  ASSERT_EQ(curves.size(), 2u);
  // Passing null for the intervals is allowed, so two curves come with one interval.
  ASSERT_EQ(intervals.size(), 1u);
  EXPECT_EQ(intervals[0].start(), 0.0);
  EXPECT_EQ(intervals[0].end(), 1.0);
  for (int i = 0; i <= 8; ++i) {
    const double t = i / 8.0;
    EXPECT_LT(curves[0]->position(t).distance(face->position(KorUVPar(t, 0.25))), 1e-12);
    EXPECT_LT(curves[1]->position(t).distance(face->position(KorUVPar(0.75, t))), 1e-12);
  }
  for (KorCgCurve* c : curves) delete c;
}

TEST(FaceIsoparametric, NothingOutsideTheFace) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  KorArray<KorCgCurve*> curves;
  EXPECT_TRUE(face->extract_isoparametric_curve(1, 1.5, curves, nullptr).failed());
  EXPECT_TRUE(face->extract_isoparametric_curve(0, -0.1, curves, nullptr).failed());
  // 2 names neither parameter.
  EXPECT_TRUE(face->extract_isoparametric_curve(2, 0.5, curves, nullptr).failed());
  EXPECT_TRUE(face->extract_isoparametric_curve(1, std::nan(""), curves, nullptr).failed());
  // A default-constructed face has no surface to take a curve from.
  KorBrFace empty;
  EXPECT_TRUE(empty.extract_isoparametric_curve(1, 0.5, curves, nullptr).failed());
  EXPECT_TRUE(curves.empty());
}
