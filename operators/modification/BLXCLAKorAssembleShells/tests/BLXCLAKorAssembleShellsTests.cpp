// The assemble-shells operator through the component runtime: the unit
// cube's six faces sewn into one closed shell, the centre and normal of a
// half cylinder, three faces on one edge refused (9) or sewn when permitted,
// a closed body passing through, input spec indices that count reassembled
// inputs only, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXIAssembleShellsOperator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"

using namespace BLXBodyFixtures;

namespace {
// The arc of x^2 + z^2 = 100 between two angles (degrees), 0 <= y <= 20,
// exact and rational, Su x Sv away from the y axis.
KorBrFace* AssembleArcFace(double a0, double a1) {
  // The arc is a single rational quadratic span, so its middle control point lies at radius r /
  // cos(h) on the bisecting angle and carries the weight cos(h). For 0 to 60 degrees h is 30
  // degrees, which gives radius 11.547 and weight 0.866. The arc must stay below 180 degrees,
  // where cos(h) would reach 0.
  const double r = 10.0, pi = std::acos(-1.0);
  const double s = a0 * pi / 180.0, e = a1 * pi / 180.0, m = 0.5 * (s + e), h = 0.5 * (e - s);
  // u is the straight direction along y and v follows the arc. The inner loop below runs over y,
  // so the control points are stored with the u index changing fastest; swapping the loops would
  // mix up the net.
  const KorSbQrtBSpline u(1, {0.0, 1.0}, {2, 2});
  const KorSbQrtBSpline v(2, {0.0, 1.0}, {3, 3});
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  const double rm = r / std::cos(h);
  for (auto [x, z, w] :
       {std::tuple{r * std::cos(s), r * std::sin(s), 1.0}, std::tuple{rm * std::cos(m), rm * std::sin(m), std::cos(h)},
        std::tuple{r * std::cos(e), r * std::sin(e), 1.0}})
    for (double y : {0.0, 20.0}) {
      points.push_back(Kor3dPoint(x, y, z));
      weights.push_back(w);
    }
  return new KorBrFace(new KorCgSplineSurface(u, v, points, &weights, true), true);
}

// A unit square in z = 0 turned about the x axis and moved.
KorBrFace* AssemblePage(double angle, const Kor3dVector& at = Kor3dVector()) {
  // The turn comes first because its axis passes through the origin: a square that was moved
  // beforehand would be swung around the axis. The side lying on the x axis stays where it is for
  // every angle.
  KorBrFace* face = KorBrTest_make_planar_square();
  face->transform(Kor3dTransform::rotation(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), angle));
  face->transform(Kor3dTransform::translation(at));
  return face;
}

// Every test asks Create for its own operator, while the geometry factory is shared by the
// operator and the input bodies of one test.
class AssembleModule : public ::testing::Test {
 protected:
  // The runtime hands out the general operator interface, which is converted to the assemble
  // interface on return. The status is checked with EXPECT because the ASSERT macros of GoogleTest
  // cannot be used in a function that returns a value.
  BLXIAssembleShellsOperator_var Create() {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory.get());
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXIAssembleShellsOperator, op, f, &topData), S_OK);
    return BLXIAssembleShellsOperator_var(op.get());
  }
  // Run, GetResult and GetOperatorId are called through the general interface, the input and
  // output accessors through the specific one.
  static BLXITopologicalOperator_var Base(BLXIAssembleShellsOperator* op) { return BLXITopologicalOperator_var(op); }
  // Fetching the result also matters for the order of calls: an operator whose result is still
  // waiting answers the next Run with 3, as the Failures test shows.
  BLXBody_var Take(BLXIAssembleShellsOperator* op) {
    BLXBody_var result;
    EXPECT_EQ(Base(op)->GetResult(result), S_OK);
    return result;
  }
  // Members of other kinds are skipped and the container's order is kept, so tests may address the
  // shells by position.
  static std::vector<const KorBrShell*> Shells(const BLXBody* body) {
    std::vector<const KorBrShell*> shells;
    for (KorCgEntity* member : *BLXGetBodyContainer(body))
      if (const KorBrShell* s = KorBrShell::cast(member)) shells.push_back(s);
    return shells;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(AssembleModule, CubeFacesBecomeOneClosedShell) {
  BLXIAssembleShellsOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  EXPECT_EQ(*Base(op)->GetOperatorId(), "BLXCLAKorAssembleShells");
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  DRXListValBLXBody_var inputs;
  // Each face becomes a body of its own, so no edge or vertex is shared before the run.
  for (KorBrFace* f : faces) inputs.Append(ShellBody(factory, f));
  op->SetSurfaces(inputs);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result = Take(op);
  const auto shells = Shells(result);
  ASSERT_EQ(shells.size(), 1u);
  const KorBrShell* shell = shells[0];
  KorArray<KorBrEdge*> edges;
  KorArray<KorBrVertex*> vertices;
  shell->get_edges(edges);
  shell->get_vertices(vertices);
  // Six separate squares have 24 edges and 24 corners. Sewing leaves 24 / 2 = 12 edges, as two
  // faces meet on each, and 24 / 3 = 8 vertices, as three faces meet in each.
  EXPECT_EQ(shell->n_faces(), 6u);
  EXPECT_EQ(edges.size(), 12u);
  EXPECT_EQ(vertices.size(), 8u);
  // Consistent normals: all outward or all inward.
  int outward = 0;
  for (std::size_t f = 0; f < 6; ++f) {
    Kor3dVector n;
    const KorBrFace* face = shell->face(f);
    // The middle of the parameter range is a point inside the face, away from the sewn borders.
    const KorUVPar mid(0.5 * (face->uv_min().u() + face->uv_max().u()),
                       0.5 * (face->uv_min().v() + face->uv_max().v()));
    ASSERT_TRUE(face->oriented_normal(mid, n));
    // The sign of the product with the vector from the cube's centre to the face tells outward
    // from inward; the length of n does not matter.
    if (n % (face->position(mid) - Kor3dPoint(0.5, 0.5, 0.5)) > 0.0) ++outward;
  }
  // Which side the shell faces is left open, but a mixed count such as 5 would mean that one face
  // is turned against its neighbours.
  EXPECT_TRUE(outward == 0 || outward == 6) << outward;
  EXPECT_EQ(op->GetNumberOfResultShells(), 1);
  ASSERT_EQ(op->GetShellNormalDirections().Size(), 1);
  EXPECT_NEAR(op->GetShellNormalDirections()[1].GetX() * op->GetShellNormalDirections()[1].GetX() +
                  op->GetShellNormalDirections()[1].GetY() * op->GetShellNormalDirections()[1].GetY() +
                  op->GetShellNormalDirections()[1].GetZ() * op->GetShellNormalDirections()[1].GetZ(),
              1.0, 1e-12);
  // The pointer list holds the 1-based start of each shell's run in the index list, closed by one
  // position past the end. Here shell 1 owns the entries 1 to 7 - 1 = 6, one for each input face.
  ASSERT_EQ(op->GetInputSpecIndicesPointer().Size(), 2);
  EXPECT_EQ(op->GetInputSpecIndicesPointer()[1], 1);
  EXPECT_EQ(op->GetInputSpecIndicesPointer()[2], 7);
  ASSERT_EQ(op->GetInputSpecIndices().Size(), 6);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(op->GetInputSpecIndices()[i], i);
  // The test sets no resolution, so this is the operator's default.
  EXPECT_EQ(op->GetModelResolution(), 0.001);
}

TEST_F(AssembleModule, HalfCylinderFootPointAndNormal) {
  BLXIAssembleShellsOperator_var op = Create();
  DRXListValBLXBody_var inputs;
  // Neighbouring arcs end on the same straight lines, at 60 and at 120 degrees, and are sewn
  // there.
  for (auto [a0, a1] : {std::pair{0.0, 60.0}, std::pair{60.0, 120.0}, std::pair{120.0, 180.0}})
    inputs.Append(ShellBody(factory, AssembleArcFace(a0, a1)));
  op->SetSurfaces(inputs);
  ASSERT_EQ(Base(op)->Run(), 0);
  ASSERT_EQ(op->GetShellNormalFootPoints().Size(), 1);
  const DRXMathPoint foot = op->GetShellNormalFootPoints()[1];
  const DRXMathDirection normal = op->GetShellNormalDirections()[1];
  // The foot point is the middle of the whole shell, not of one input: at 90 degrees and half the
  // height the surface point is (10 cos 90, 10, 10 sin 90) = (0, 10, 10). The normal there is
  // radial, hence +z.
  EXPECT_NEAR(foot.GetX(), 0.0, 1e-9);
  EXPECT_NEAR(foot.GetY(), 10.0, 1e-9);
  EXPECT_NEAR(foot.GetZ(), 10.0, 1e-9);
  EXPECT_NEAR(normal.GetX(), 0.0, 1e-9);
  EXPECT_NEAR(normal.GetY(), 0.0, 1e-9);
  EXPECT_NEAR(normal.GetZ(), 1.0, 1e-9);
  ASSERT_EQ(Shells(Take(op)).size(), 1u);
}

TEST_F(AssembleModule, ThreeFacesOnOneEdge) {
  for (const unsigned char permitted : {0, 1}) {
    BLXIAssembleShellsOperator_var op = Create();
    DRXListValBLXBody_var inputs;
    // All three pages keep their side from (0, 0, 0) to (1, 0, 0), while the opposite sides are
    // about 0.035 apart per 2 degrees, far above the default resolution of 0.001. Only that one
    // edge is therefore shared by three faces.
    for (double angle : {0.0, 2.0, 4.0}) inputs.Append(ShellBody(factory, AssemblePage(angle)));
    op->SetSurfaces(inputs);
    // Both permissions are switched together, since the ends of the shared edge also join all
    // three faces.
    op->SetEdgesNonManifoldPermitted(permitted);
    op->SetVerticesNonManifoldPermitted(permitted);
    if (!permitted) {
      EXPECT_EQ(Base(op)->Run(), 9);
      // One position is reported for the refused edge, its midpoint.
      ASSERT_EQ(op->GetNonManifoldPositions().Size(), 1);
      EXPECT_NEAR(op->GetNonManifoldPositions()[1].GetX(), 0.5, 1e-12);
      EXPECT_NEAR(op->GetNonManifoldPositions()[1].GetY(), 0.0, 1e-12);
      EXPECT_NEAR(op->GetNonManifoldPositions()[1].GetZ(), 0.0, 1e-12);
      continue;
    }
    ASSERT_EQ(Base(op)->Run(), 0);
    const auto shells = Shells(Take(op));
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_EQ(shells[0]->n_faces(), 3u);
  }
}

// Inputs 1 and 3 are sewn, input 2 (the closed cube) passes through: the
// input numbers are 1 and 2, the cube is counted by its container's size.
TEST_F(AssembleModule, PassThroughAndInputNumbers) {
  BLXIAssembleShellsOperator_var op = Create();
  DRXListValBLXBody_var inputs;
  // The two pages cover x from 5 to 6 and from 6 to 7, so they meet on the line x = 6.
  inputs.Append(ShellBody(factory, AssemblePage(0.0, Kor3dVector(5, 0, 0))));
  inputs.Append(CubeBody(factory));
  inputs.Append(ShellBody(factory, AssemblePage(0.0, Kor3dVector(6, 0, 0))));
  op->SetSurfaces(inputs);
  ASSERT_EQ(Base(op)->Run(), 0);
  EXPECT_EQ(op->GetNumberOfResultShells(), 2);
  // Only the sewn shell gets a foot point, although two shells are counted in the result.
  EXPECT_EQ(op->GetShellNormalFootPoints().Size(), 1);
  ASSERT_EQ(op->GetInputSpecIndices().Size(), 2);
  EXPECT_EQ(op->GetInputSpecIndices()[1], 1);
  EXPECT_EQ(op->GetInputSpecIndices()[2], 2);
  const auto shells = Shells(Take(op));
  ASSERT_EQ(shells.size(), 2u);
  // The sewn shell comes first and the cube after it, although the cube stood between the two
  // pages in the input.
  EXPECT_EQ(shells[0]->n_faces(), 2u);
  EXPECT_EQ(shells[1]->n_faces(), 6u);
}

TEST_F(AssembleModule, Failures) {
  // Each row fixes the inputs, the resolution and the state expected from Run; the last row is the
  // counterpart that must succeed.
  struct Case {
    const char* name;
    int inputs;  // 0 none, 1 one face, 2 a body without kernel content
    double resolution;
    int state;
  } cases[] = {{"Empty", 0, 0.001, 5},
               {"NegativeResolution", 1, -1.0, 5},
               {"NaNResolution", 1, std::nan(""), 5},
               {"NoContent", 2, 0.001, 2},
               {"LoneShellPassesThrough", 1, 0.001, 0}};
  for (const Case& c : cases) {
    BLXIAssembleShellsOperator_var op = Create();
    DRXListValBLXBody_var inputs;
    if (c.inputs == 1) inputs.Append(ShellBody(factory, AssemblePage(0.0)));
    if (c.inputs == 2) inputs.Append(factory->CreateBody());
    op->SetSurfaces(inputs);
    op->SetModelResolution(c.resolution);
    BLXAssertionRecorder hooks;
    EXPECT_EQ(Base(op)->Run(), c.state) << c.name;
  }
  // State 3 needs a successful run whose result is still held, so this part uses a fresh operator
  // and never calls GetResult.
  BLXIAssembleShellsOperator_var op = Create();
  DRXListValBLXBody_var inputs;
  inputs.Append(ShellBody(factory, AssemblePage(0.0)));
  op->SetSurfaces(inputs);
  ASSERT_EQ(Base(op)->Run(), 0);
  EXPECT_EQ(Base(op)->Run(), 3);  // the result was not taken
}
}  // namespace
