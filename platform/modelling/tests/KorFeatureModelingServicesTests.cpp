// Greville abscissae, local frames and difference vectors: computing the
// vectors between two entities of one structure and placing them again in
// the first entity's frames gives back the second's Greville points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorFeatureModelingServices.h"
#include "KorSbQrtBSpline.h"

namespace {

// A degree 2 x 3 spline face of 3 x 4 poles over [0, 2] x [0, 3], lifted by `bump`.
KorBrFace* FmsGridFace(double bump) {
  // Pole counts follow from the multiplicities: their sum less degree plus one. That gives 6 - 3 =
  // 3 poles in u and 8 - 4 = 4 in v. Both parameters run from 0 to 1; the 2 by 3 extent comes from
  // the pole coordinates.
  const KorSbQrtBSpline bu(2, {0.0, 1.0}, {3, 3});
  const KorSbQrtBSpline bv(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  // Poles are appended with u running fastest, the opposite of the difference vectors in the
  // surface test, where v runs fastest. A zero bump leaves every pole in z = 0.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 3; ++i) points.append(Kor3dPoint(i, j, bump * std::sin(i + 2.0 * j)));
  return new KorBrFace(new KorCgSplineSurface(bu, bv, points, nullptr, true), true);
}

// A cubic spline edge of 6 poles, lifted and bent by `bump`.
KorBrEdge* FmsCurveEdge(double bump) {
  // Here 4 + 1 + 1 + 4 = 10 knots less 4 give the six poles, and the breaks set the parameter
  // range 0 to 3 that the edge uses in full.
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0, 3.0}, {4, 1, 1, 4});
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 6; ++i) points.append(Kor3dPoint(i, bump * std::cos(i), bump * i * 0.3));
  auto* curve = new KorCgSplineCurve(basis, points, nullptr);
  return new KorBrEdge(curve, KorInterval(0.0, 3.0), false, nullptr, nullptr);
}

TEST(FeatureModelingServices, SurfaceVectorsPlacedAgainGiveTheSecondsGrevillePoints) {
  std::unique_ptr<KorBrFace> first(FmsGridFace(0.0)), second(FmsGridFace(0.7));
  FeatureModelingServices services(first.get(), second.get());
  int id = FeatureModelingServices::Undetermined;
  ASSERT_TRUE(services.DetermineTransformID(id));
  EXPECT_EQ(id, FeatureModelingServices::SurfaceFrames);
  KorArray<double> u, v;
  ASSERT_TRUE(services.CalculateGrevilleAbscissae(u, v, 1, nullptr));
  ASSERT_EQ(u.size(), 3u);
  ASSERT_EQ(v.size(), 4u);
  // Each abscissa averages `degree` consecutive knots: (0 + 1) / 2 in u and (0 + 0 + 1) / 3 in v.
  EXPECT_NEAR(u[1], 0.5, 1e-15);
  EXPECT_NEAR(v[1], 1.0 / 3.0, 1e-15);
  KorArray<Kor3dVector> vectors;
  ASSERT_TRUE(services.ComputeDiffVectors(u, v, id, vectors));
  ASSERT_EQ(vectors.size(), 12u);
  // k advances with the inner v loop, so vector k belongs to i * 4 + j.
  std::size_t k = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    for (std::size_t j = 0; j < v.size(); ++j, ++k) {
      Kor3dCoordSys frame;
      ASSERT_TRUE(FeatureModelingServices::GetFrame(first->geometry(), KorUVPar(u[i], v[j]), frame, nullptr, id));
      // The vector components are lengths along the frame's axes, so the sum lands on the second
      // face only if this frame equals the one the vectors were computed in.
      const Kor3dPoint moved = frame.origin() + frame.x_axis() * vectors[k].x() + frame.y_axis() * vectors[k].y() +
                               frame.z_axis() * vectors[k].z();
      EXPECT_NEAR(moved.distance(second->geometry()->position(KorUVPar(u[i], v[j]))), 0.0, 1e-12);
    }
  }
  // Flat first face: the frame is (x, y, z) and the difference is the lift in w.
  EXPECT_NEAR(vectors[5].x(), 0.0, 1e-12);
  // Index 5 is i = 1, j = 1, an inner point. Both faces share the x and y of their poles, so only
  // z can differ.
  EXPECT_NEAR(vectors[5].y(), 0.0, 1e-12);
  int ou = 0, ov = 0;
  KorArray<double> bu, bv;
  KorArray<int> mu, mv;
  ASSERT_TRUE(services.FillOrdersBreaksAndMults(ou, ov, bu, bv, mu, mv));
  // Orders are degree plus one, so degrees 2 and 3 report 3 and 4.
  EXPECT_EQ(ou, 3);
  EXPECT_EQ(ov, 4);
  EXPECT_EQ(mv.size(), 2u);
  EXPECT_EQ(mv[0], 4);
}

TEST(FeatureModelingServices, CurveVectorsRideRotationMinimisingFrames) {
  std::unique_ptr<KorBrEdge> first(FmsCurveEdge(0.4)), second(FmsCurveEdge(1.1));
  FeatureModelingServices services(first.get(), second.get());
  int id = FeatureModelingServices::Undetermined;
  ASSERT_TRUE(services.DetermineTransformID(id));
  EXPECT_EQ(id, FeatureModelingServices::CurveFrames);
  KorArray<double> u, v;
  ASSERT_TRUE(services.CalculateGrevilleAbscissae(u, v, 0, nullptr));
  // One abscissa per pole; a curve has no second direction, so v stays empty.
  EXPECT_EQ(u.size(), 6u);
  EXPECT_EQ(v.size(), 0u);
  KorArray<Kor3dVector> vectors;
  ASSERT_TRUE(services.ComputeDiffVectors(u, v, id, vectors));
  Kor3dCoordSys frame, previous;
  for (std::size_t i = 0; i < u.size(); ++i) {
    // Each frame is built from the one before it, so the points must be visited in rising order
    // and the old frame saved before GetFrame overwrites it. The first point has no predecessor
    // and passes null.
    previous = frame;
    ASSERT_TRUE(FeatureModelingServices::GetFrame(first->geometry(), u[i], frame, i ? &previous : nullptr, id));
    EXPECT_NEAR(frame.x_axis() % frame.y_axis(), 0.0, 1e-12);
    EXPECT_NEAR(frame.z_axis().length(), 1.0, 1e-12);
    const Kor3dPoint moved = frame.origin() + frame.x_axis() * vectors[i].x() + frame.y_axis() * vectors[i].y() +
                             frame.z_axis() * vectors[i].z();
    EXPECT_NEAR(moved.distance(second->geometry()->position(u[i])), 0.0, 1e-12);
  }
}

TEST(FeatureModelingServices, RefusesMixedOrMissingEntities) {
  std::unique_ptr<KorBrFace> face(FmsGridFace(0.0));
  std::unique_ptr<KorBrEdge> edge(FmsCurveEdge(0.0));
  int id = FeatureModelingServices::Undetermined;
  EXPECT_FALSE(FeatureModelingServices(face.get(), edge.get()).DetermineTransformID(id));
  EXPECT_FALSE(FeatureModelingServices(nullptr, nullptr).DetermineTransformID(id));
  // Neither refusal may write a transform id, so the initial value must survive both calls.
  EXPECT_EQ(id, FeatureModelingServices::Undetermined);
  KorArray<double> u, v;
  EXPECT_FALSE(FeatureModelingServices(nullptr, face.get()).CalculateGrevilleAbscissae(u, v, 0, nullptr));
  Kor3dCoordSys frame;
  // The surface and parameter are usable here, so the undetermined id alone must cause the
  // refusal.
  EXPECT_FALSE(FeatureModelingServices::GetFrame(face->geometry(), KorUVPar(0.5, 0.5), frame, nullptr,
                                                 FeatureModelingServices::Undetermined));
}

}  // namespace
