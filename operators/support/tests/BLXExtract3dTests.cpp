// Tests of the directions read from curve and plane bodies: lines, edges and
// wires give their sense, planar faces their oriented normal, other curves the
// chord or their plane's normal by method; everything else fails and leaves
// the caller's vector alone.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXBodyFixtures.h"
#include "BLXExtract3d.h"
#include "DRXAllocation.h"
#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"

namespace {

constexpr double kExtractTol = 1e-12;
constexpr double kUntouched = 7.0;

struct Extract3d : ::testing::Test {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);

  // Runs the extraction from a vector that no answer can equal.
  HRESULT Read(const BLXBody_var& body, int orientation, int method, DRXMathVector& out) {
    out = DRXMathVector(kUntouched, kUntouched, kUntouched);
    return BLXExtract3d::DirectionFromCurveOrPlane(body, out, orientation, method);
  }
};

void ExpectUntouched(const DRXMathVector& got) {
  EXPECT_EQ(got.GetX(), kUntouched);
  EXPECT_EQ(got.GetY(), kUntouched);
  EXPECT_EQ(got.GetZ(), kUntouched);
}

void ExpectDirection(const DRXMathVector& got, double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  EXPECT_NEAR(got.GetX(), x / n, kExtractTol);
  EXPECT_NEAR(got.GetY(), y / n, kExtractTol);
  EXPECT_NEAR(got.GetZ(), z / n, kExtractTol);
}

TEST_F(Extract3d, LineGivesItsSenseAndOrientationReversesIt) {
  for (int method : {0, 1})
    for (int orientation : {1, -1}) {
      BLXBody_var body = BLXBodyFixtures::EntityBody(
          factory, new KorCgLine(Kor3dPoint(1.0, 2.0, 3.0), Kor3dVector(0.0, 3.0, 4.0), KorInterval(-2.0, 5.0)));
      DRXMathVector d;
      ASSERT_EQ(Read(body, orientation, method, d), S_OK);
      ExpectDirection(d, 0.0, 3.0 * orientation, 4.0 * orientation);
    }
}

TEST_F(Extract3d, WireGivesItsFirstEdgesSense) {
  for (bool reversed : {false, true}) {
    KorBrFace* square = KorBrTest_make_planar_square(2.0);
    const KorCgSurface* surface = square->geometry();
    const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
    // The wire keeps v = v-min and runs in u: from P(u-min) to P(u-max).
    Kor3dVector along = surface->position(KorUVPar(hi.u(), lo.v())) - surface->position(lo);
    if (reversed) along = -along;
    BLXBody_var body = BLXBodyFixtures::WireBody(factory, surface, 1, lo.v(), reversed);
    KorBr_release(square);
    ASSERT_NE(body, NULL_var);
    DRXMathVector d;
    ASSERT_EQ(Read(body, 1, 0, d), S_OK);
    ExpectDirection(d, along[0], along[1], along[2]);
  }
}

TEST_F(Extract3d, PlanarFaceGivesItsOrientedNormal) {
  for (unsigned char flag : {0, 1}) {
    KorBrFace* square = KorBrTest_make_planar_square(2.0);
    const KorCgSurface* surface = square->geometry();
    const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
    // Normal from three corner points: (P(u1, v0) - P00) x (P(u0, v1) - P00).
    const Kor3dPoint p00 = surface->position(lo);
    Kor3dVector n =
        (surface->position(KorUVPar(hi.u(), lo.v())) - p00) * (surface->position(KorUVPar(lo.u(), hi.v())) - p00);
    if (flag) n = -n;
    BLXBody_var body = BLXBodyFixtures::ShellBody(factory, square, flag);
    ASSERT_NE(body, NULL_var);
    DRXMathVector d;
    ASSERT_EQ(Read(body, 1, 1, d), S_OK);
    ExpectDirection(d, n[0], n[1], n[2]);
    ASSERT_EQ(Read(body, -1, 0, d), S_OK);
    ExpectDirection(d, -n[0], -n[1], -n[2]);
  }
}

// Circle arcs of radius 2 about (1, 1, 1) in the plane z = 1, counter-clockwise.
struct ArcCase {
  double start, end;
  int method;
  HRESULT expected;
  double x, y, z;
};

TEST_F(Extract3d, OtherCurvesTakeTheChordOrTheirPlanesNormalByMethod) {
  const double pi = std::acos(-1.0);
  const ArcCase cases[] = {
      {0.0, pi, 0, S_OK, -1.0, 0.0, 0.0},         // half circle: chord from (3, 1) to (-1, 1)
      {0.0, pi, 1, S_OK, 0.0, 0.0, 1.0},          // its plane, turning counter-clockwise
      {0.0, 0.5 * pi, 0, S_OK, -1.0, 1.0, 0.0},   // quarter: chord from (3, 1) to (1, 3)
      {0.0, 2.0 * pi, 1, S_OK, 0.0, 0.0, 1.0},    // full circle: its plane's normal
      {0.0, 2.0 * pi, 0, E_FAIL, 0.0, 0.0, 0.0},  // full circle: no chord
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "arc " << c.start << ".." << c.end << " method " << c.method);
    BLXBody_var body =
        BLXBodyFixtures::EntityBody(factory, new KorCgEllipse(c.start, c.end, Kor3dPoint(1.0, 1.0, 1.0),
                                                              Kor3dVector(2.0, 0.0, 0.0), Kor3dVector(0.0, 2.0, 0.0)));
    DRXMathVector d;
    ASSERT_EQ(Read(body, 1, c.method, d), c.expected);
    if (c.expected == S_OK)
      ExpectDirection(d, c.x, c.y, c.z);
    else
      ExpectUntouched(d);
  }
}

TEST_F(Extract3d, BodiesWithoutADirectionFailAndLeaveTheVectorAlone) {
  BLXBody_var curved = BLXBodyFixtures::ShellBody(factory, KorBrTest_make_bicubic_face());
  BLXBody_var cylinder = BLXBodyFixtures::ShellBody(factory, KorBrTest_make_quarter_cylinder_face(1.0, 2.0));
  BLXBody_var none;
  for (const BLXBody_var* body : {&curved, &cylinder, &none}) {
    DRXMathVector d;
    EXPECT_EQ(Read(*body, 1, 1, d), E_FAIL);
    ExpectUntouched(d);
  }
}

TEST_F(Extract3d, RefusesUnknownOrientationsAndMethods) {
  BLXBody_var body =
      BLXBodyFixtures::EntityBody(factory, new KorCgLine(Kor3dPoint(0.0, 0.0, 0.0), Kor3dVector(1.0, 0.0, 0.0)));
  const int bad[][2] = {{0, 0}, {2, 1}, {1, 2}, {1, -1}};
  for (const auto& b : bad) {
    DRXMathVector d;
    EXPECT_EQ(Read(body, b[0], b[1], d), E_INVALIDARG);
    ExpectUntouched(d);
  }
}

}  // namespace
