// The difference-vector inspection through the inspection factory: vectors
// computed between two faces or two curves of one structure and applied to
// the first give back the second's Greville points; structure, normal flag
// and refusals (short or non-finite vector lists, empty boundaries, objects
// of several entities).
#include <gtest/gtest.h>

#include <cmath>

#include "BLXInspectTestSupport.h"
#include "BLXInspectionItf.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {

// A degree 2 x 3 spline surface of 3 x 4 poles over [0, 2] x [0, 3], lifted by `bump`.
// With x0 the poles start at x = x0: neighbouring patches share a pole row.
KorCgSplineSurface* DiffGridSurface(double bump, double x0 = 0.0) {
  const KorSbQrtBSpline bu(2, {0.0, 1.0}, {3, 3});
  const KorSbQrtBSpline bv(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 3; ++i) points.append(Kor3dPoint(x0 + i, j, bump * std::sin(x0 + i + 2.0 * j)));
  return new KorCgSplineSurface(bu, bv, points, nullptr, true);
}

// Two patches side by side sewn into one shell.
KorBrShell* DiffTwoCellShell(double bump, double gap) {
  KorArray<KorBrFace*> faces;
  faces.append(new KorBrFace(DiffGridSurface(bump), true));
  faces.append(new KorBrFace(DiffGridSurface(bump, 2.0 + gap), true));
  KorBrShell* shell = nullptr;
  return KorBr_CreateShell(faces, shell).ok() ? shell : nullptr;
}

KorBrShell* DiffGridShell(double bump, unsigned char reversed = 0) {
  return KorBrTest_make_shell(new KorBrFace(DiffGridSurface(bump), true), reversed);
}

KorCgSplineCurve* DiffCurve(double bump) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0, 3.0}, {4, 1, 1, 4});
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 6; ++i) points.append(Kor3dPoint(i, bump * std::cos(i), bump * i * 0.3));
  return new KorCgSplineCurve(basis, points, nullptr);
}

KorBrWire* DiffWire(double bump) {
  KorArray<KorCgCurve*> curves;
  curves.append(DiffCurve(bump));
  KorArray<KorBrWire*> wires;
  if (KorBr_CreateWires(curves, wires, 1e-6, 0).failed()) return nullptr;
  return wires[0];
}

struct DiffFixture {
  BLXInspectTestPart part;
  BLXIDiffVectorInspection_var inspection;
  DRXListValDRXISpecObject_var boundaries;
  DiffFixture() {
    BLXIBaseInspection_var base;
    EXPECT_GE(BLXCreateBaseInspection(IID_BLXIDiffVectorInspection, base, part.Factory()), 0);
    inspection = BLXIDiffVectorInspection_var(base);
    boundaries.Append(part.Datum({DiffWire(0.0)}));
  }
  void Use(DRXISpecObject_var primary, DRXISpecObject_var secondary) {
    inspection->SetInputObject(primary);
    inspection->SetReferenceObject(secondary);
    inspection->SetBoundaryObjects(boundaries);
  }
};

TEST(BLXKorDiffVector, SurfaceVectorsAppliedGiveBackTheSecondsGrevillePoints) {
  DiffFixture f;
  f.Use(f.part.Datum({DiffGridShell(0.0)}), f.part.Datum({DiffGridShell(0.8)}));
  DRXListValDRXMathVector vectors;
  ASSERT_EQ(f.inspection->ComputeDifferenceVectors(vectors), S_OK);
  ASSERT_EQ(vectors.Size(), 12);
  DRXListValDRXMathPoint points;
  DRXListValDRXMathVector moves;
  ASSERT_EQ(f.inspection->ApplyDifferenceVectors(vectors, points, moves), S_OK);
  ASSERT_EQ(points.Size(), 12);
  std::unique_ptr<KorCgSplineSurface> target(DiffGridSurface(0.8));
  // Greville points of a single Bezier patch: u in {0, 1/2, 1}, v in {0, 1/3, 2/3, 1}; U outer, V inner.
  int k = 1;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j, ++k) {
      const Kor3dPoint expected = target->position(KorUVPar(i / 2.0, j / 3.0));
      const DRXMathPoint moved = points[k] + moves[k];
      EXPECT_NEAR(moved.DistanceTo(DRXMathPoint(expected.x(), expected.y(), expected.z())), 0.0, 1e-12) << k;
    }
  }
  int ou = 0, ov = 0;
  DRXRawCollint mu, mv;
  DRXRawColldouble bu, bv;
  ASSERT_EQ(f.inspection->GetOrdersBreaksAndMultiplicities(ou, ov, mu, mv, bu, bv), S_OK);
  EXPECT_EQ(ou, 3);
  EXPECT_EQ(ov, 4);
  ASSERT_EQ(mv.Size(), 2);
  EXPECT_EQ(mv[1], 4);
  EXPECT_EQ(bu[2], 1.0);
}

TEST(BLXKorDiffVector, CurveVectorsAppliedGiveBackTheSecondsGrevillePoints) {
  DiffFixture f;
  f.Use(f.part.Datum({DiffWire(0.3)}), f.part.Datum({DiffWire(1.2)}));
  DRXListValDRXMathVector vectors;
  ASSERT_EQ(f.inspection->ComputeDifferenceVectors(vectors), S_OK);
  ASSERT_EQ(vectors.Size(), 6);
  DRXListValDRXMathPoint points;
  DRXListValDRXMathVector moves;
  ASSERT_EQ(f.inspection->ApplyDifferenceVectors(vectors, points, moves), S_OK);
  std::unique_ptr<KorCgSplineCurve> target(DiffCurve(1.2));
  const double greville[6] = {0.0, 1.0 / 3.0, 1.0, 2.0, 8.0 / 3.0, 3.0};
  for (int i = 0; i < 6; ++i) {
    const Kor3dPoint expected = target->position(greville[i]);
    EXPECT_NEAR((points[i + 1] + moves[i + 1]).DistanceTo(DRXMathPoint(expected.x(), expected.y(), expected.z())), 0.0,
                1e-12)
        << i;
  }
}

TEST(BLXKorDiffVector, NormalFlagTurnsTheVectorsBothWays) {
  DiffFixture plain, reversed;
  plain.Use(plain.part.Datum({DiffGridShell(0.2)}), plain.part.Datum({DiffGridShell(0.9)}));
  reversed.Use(reversed.part.Datum({DiffGridShell(0.2, 1)}), reversed.part.Datum({DiffGridShell(0.9)}));
  DRXListValDRXMathVector a, b;
  ASSERT_EQ(plain.inspection->ComputeDifferenceVectors(a), S_OK);
  ASSERT_EQ(reversed.inspection->ComputeDifferenceVectors(b), S_OK);
  for (int k = 1; k <= a.Size(); ++k) EXPECT_NEAR((a[k] + b[k]).Norm(), 0.0, 1e-12);
  // Applying (u, v, w) with the flag moves as (-u, -v, -w) would without it.
  DRXListValDRXMathPoint pa, pb;
  DRXListValDRXMathVector ma, mb;
  ASSERT_EQ(plain.inspection->ApplyDifferenceVectors(a, pa, ma), S_OK);
  ASSERT_EQ(reversed.inspection->ApplyDifferenceVectors(b, pb, mb), S_OK);
  for (int k = 1; k <= ma.Size(); ++k) EXPECT_NEAR((ma[k] - mb[k]).Norm(), 0.0, 1e-12);
}

TEST(BLXKorDiffVector, RefusalsLeaveTheOutputs) {
  DiffFixture f;
  DRXISpecObject_var first = f.part.Datum({DiffGridShell(0.0)});
  DRXISpecObject_var two = f.part.Datum({DiffGridShell(0.0), DiffGridShell(1.0)});
  f.Use(first, f.part.Datum({DiffGridShell(0.5)}));
  DRXListValDRXMathVector vectors;
  ASSERT_EQ(f.inspection->ComputeDifferenceVectors(vectors), S_OK);
  const DRXMathPoint marker(7, 7, 7);
  DRXListValDRXMathPoint points;
  DRXListValDRXMathVector moves;
  points.Append(marker);
  // Fewer vectors than Greville points, a non-finite vector.
  DRXListValDRXMathVector shortList = vectors;
  shortList.RemovePosition(12);
  EXPECT_EQ(f.inspection->ApplyDifferenceVectors(shortList, points, moves), E_FAIL);
  DRXListValDRXMathVector bad = vectors;
  bad[3] = DRXMathVector(NAN, 0, 0);
  EXPECT_EQ(f.inspection->ApplyDifferenceVectors(bad, points, moves), E_FAIL);
  ASSERT_EQ(points.Size(), 1);
  EXPECT_EQ(points[1], marker);
  // A secondary object of two entities.
  f.inspection->SetInputObject(first);
  f.inspection->SetReferenceObject(two);
  int ou = 9, ov = 9;
  DRXRawCollint mu, mv;
  DRXRawColldouble bu, bv;
  EXPECT_EQ(f.inspection->GetOrdersBreaksAndMultiplicities(ou, ov, mu, mv, bu, bv), E_FAIL);
  EXPECT_EQ(ou, 9);
  EXPECT_EQ(f.inspection->ComputeDifferenceVectors(vectors), E_FAIL);
  EXPECT_EQ(vectors.Size(), 12);
  // No boundaries: both computations refuse at once.
  DRXListValDRXISpecObject_var none;
  f.inspection->SetBoundaryObjects(none);
  f.inspection->SetReferenceObject(first);
  EXPECT_EQ(f.inspection->ComputeDifferenceVectors(vectors), E_FAIL);
  EXPECT_EQ(f.inspection->ApplyDifferenceVectors(vectors, points, moves), E_FAIL);
  EXPECT_EQ(vectors.Size(), 12);
  // A face against a curve.
  f.inspection->SetBoundaryObjects(f.boundaries);
  f.inspection->SetReferenceObject(f.boundaries[1]);
  EXPECT_EQ(f.inspection->ComputeDifferenceVectors(vectors), E_FAIL);
}

TEST(BLXKorDiffVector, TwoCellPrimaryGoesThroughItsSimplifiedBody) {
  DiffFixture f;
  DRXISpecObject_var joined = f.part.Datum({DiffTwoCellShell(0.4, 0.0)});
  f.Use(joined, joined);
  BLXBody_var body;
  ASSERT_EQ(f.inspection->CreateSimplifiedBody(body), S_OK);
  ASSERT_TRUE(body);
  EXPECT_TRUE(f.part.Factory()->Contains(body.get()));
  DestroyBLXBody(f.part.Factory(), body);
  // One merged surface of 5 x 4 Greville points: a unit lift in w moves
  // every base point by the unit normal of the joined surface.
  DRXListValDRXMathVector lift;
  for (int k = 0; k < 20; ++k) lift.Append(DRXMathVector(0, 0, 1));
  DRXListValDRXMathPoint points;
  DRXListValDRXMathVector moves;
  ASSERT_EQ(f.inspection->ApplyDifferenceVectors(lift, points, moves), S_OK);
  ASSERT_EQ(points.Size(), 20);
  std::unique_ptr<KorCgSplineSurface> left(DiffGridSurface(0.4)), right(DiffGridSurface(0.4, 2.0));
  const double us[5] = {0.0, 0.5, 1.0, 1.5, 2.0};
  int k = 1;
  for (double u : us) {
    for (int j = 0; j < 4; ++j, ++k) {
      // At the joint (a crease) the frame is that of the piece after it.
      const KorCgSplineSurface* s = u < 1.0 ? left.get() : right.get();
      const KorUVPar at(u < 1.0 ? u : u - 1.0, j / 3.0);
      const Kor3dPoint p = s->position(at);
      Kor3dVector n;
      s->normal(at, n);
      EXPECT_NEAR(points[k].DistanceTo(DRXMathPoint(p.x(), p.y(), p.z())), 0.0, 1e-12) << k;
      EXPECT_NEAR((moves[k] - DRXMathVector(n.x(), n.y(), n.z())).Norm(), 0.0, 1e-12) << k;
    }
  }
  // Cells apart stay two: the first one is used.
  DRXISpecObject_var apart = f.part.Datum({DiffTwoCellShell(0.4, 0.5)});
  f.inspection->SetInputObject(apart);
  ASSERT_EQ(f.inspection->ApplyDifferenceVectors(lift, points, moves), S_OK);
  EXPECT_EQ(points.Size(), 12);
}

}  // namespace
