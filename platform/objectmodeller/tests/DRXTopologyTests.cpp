// Host topology of bodies: domains and cells over a body's shells and wires,
// their type identifiers and orientations, face surfaces, inside parameter
// points and normals, checked against the kernel entities themselves.
#include <gtest/gtest.h>

#include <cmath>

#include "DRXObjectModeler.h"
#include "DRXTopology.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"

namespace {

TEST(DRXTopology, DomainsAreTheShellsAndWiresOfTheBodyInMemberOrder) {
  DRXBody body("Body");
  KorBrShell* cube = KorBrTest_make_unit_cube();
  KorBrFace* loose = KorBrTest_make_planar_square();
  KorBrShell* square = KorBrTest_make_shell(KorBrTest_make_planar_square(2.0), 1);
  KorBrWire* wire = KorBrTest_make_isoparametric_wire(square->face(0)->geometry(), 1, 0.0, true);
  ASSERT_TRUE(wire);
  ASSERT_TRUE(body.AddMember(cube));
  ASSERT_TRUE(body.AddMember(loose));  // a lone face is no domain
  ASSERT_TRUE(body.AddMember(square));
  ASSERT_TRUE(body.AddMember(wire));
  ASSERT_EQ(body.GetNbDomains(), 3);
  EXPECT_EQ(body.GetDomain(0), nullptr);
  EXPECT_EQ(body.GetDomain(4), nullptr);

  DRXDomain* first = body.GetDomain(1, 0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->IsATypeOf(0x8123005));
  EXPECT_FALSE(first->IsATypeOf(0x8012005));
  EXPECT_EQ(first->GetKorEntity(), cube);
  ASSERT_EQ(first->GetNbCells(), 6);
  for (int i = 1; i <= 6; ++i) {
    short o = 0;
    DRXCell* cell = first->GetCell(i, &o);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->IsATypeOf(0x8012005));
    EXPECT_EQ(cell->GetKorEntity(), cube->face(static_cast<std::size_t>(i - 1)));
    EXPECT_EQ(o, cube->face(static_cast<std::size_t>(i - 1))->orientation_to_shell());
    EXPECT_EQ(cell->GetOrientation(), 1);
  }
  short untouched = 7;
  EXPECT_EQ(first->GetCell(7, &untouched), nullptr);
  EXPECT_EQ(untouched, 7);

  short o = 0;
  DRXCell* reversed = body.GetDomain(2)->GetCell(1, &o);
  ASSERT_TRUE(reversed);
  EXPECT_EQ(o, -1);

  DRXDomain* third = body.GetDomain(3);
  EXPECT_TRUE(third->IsATypeOf(DRXWireTypeId));
  ASSERT_EQ(third->GetNbCells(), 1);
  DRXCell* edge = third->GetCell(1, &o);
  EXPECT_TRUE(edge->IsATypeOf(DRXEdgeTypeId));
  EXPECT_EQ(o, wire->is_forward(0) ? 1 : -1);
  EXPECT_EQ(edge->GetSurface(0), nullptr);
  DRXSurParam at;
  EXPECT_EQ(edge->GetParamInside(at), E_FAIL);
}

TEST(DRXTopology, DomainsFollowChangesOfTheMembers) {
  DRXBody body("Body");
  EXPECT_EQ(body.GetNbDomains(), 0);
  KorBrShell* shell = KorBrTest_make_shell(KorBrTest_make_planar_square());
  body.AddMember(shell);
  ASSERT_EQ(body.GetNbDomains(), 1);
  EXPECT_EQ(body.GetDomain(1)->GetNbCells(), 1);
  // A face added to the shell becomes a second cell.
  ASSERT_TRUE(shell->add_face(KorBrTest_make_quarter_cylinder_face(1.0, 1.0)).ok());
  EXPECT_EQ(body.GetDomain(1)->GetNbCells(), 2);
  body.ClearMembers();
  EXPECT_EQ(body.GetNbDomains(), 0);
  EXPECT_EQ(body.GetDomain(1), nullptr);
}

TEST(DRXTopology, FaceCellsShareTheirKernelSurfaceAndGiveInsidePointsAndNormals) {
  DRXBody body("Body");
  KorBrShell* holed = KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25));
  KorBrShell* cylinder = KorBrTest_make_shell(KorBrTest_make_quarter_cylinder_face(2.0, 3.0));
  body.AddMember(holed);
  body.AddMember(cylinder);

  // The middle of the holed square lies in the hole: the point is moved into the face.
  DRXCell* face = body.GetDomain(1)->GetCell(1);
  DRXSurface* surface = face->GetSurface(0);
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->GetKorSurface(), holed->face(0)->geometry());
  DRXSurParam at;
  ASSERT_EQ(face->GetParamInside(at), S_OK);
  EXPECT_TRUE(holed->face(0)->param_in_face(KorUVPar(at.u, at.v)));
  EXPECT_GT(std::hypot(at.u - 0.5, at.v - 0.5), 0.25 - 1e-9);

  // The cylinder's normal points away from its axis; its natural face gives the box middle.
  DRXCell* curved = body.GetDomain(2)->GetCell(1);
  ASSERT_EQ(curved->GetParamInside(at), S_OK);
  const KorBrFace* kernel = cylinder->face(0);
  EXPECT_DOUBLE_EQ(at.u, kernel->range_u().mid());
  EXPECT_DOUBLE_EQ(at.v, kernel->range_v().mid());
  DRXMathVector n;
  DRXMathPoint p;
  ASSERT_EQ(curved->GetSurface()->EvalNormal(at, n), S_OK);
  ASSERT_EQ(curved->GetSurface()->EvalPoint(at, p), S_OK);
  const Kor3dPoint expected = kernel->geometry()->position(KorUVPar(at.u, at.v));
  EXPECT_NEAR(p.GetX(), expected.x(), 1e-12);
  EXPECT_NEAR(std::hypot(p.GetX(), p.GetY()), 2.0, 1e-9);
  EXPECT_NEAR(n.GetX(), p.GetX() / 2.0, 1e-9);
  EXPECT_NEAR(n.GetY(), p.GetY() / 2.0, 1e-9);
  EXPECT_NEAR(n.GetZ(), 0.0, 1e-9);
  DRXMathVector untouched(7, 7, 7);
  EXPECT_EQ(curved->GetSurface()->EvalNormal(DRXSurParam{NAN, 0.5}, untouched), E_FAIL);
  EXPECT_EQ(untouched.GetX(), 7.0);

  // Two bodies holding the same shell see the same surface.
  DRXBody other("Other");
  other.AddMember(cylinder);
  EXPECT_EQ(other.GetDomain(1)->GetCell(1)->GetSurface()->GetKorSurface(), curved->GetSurface()->GetKorSurface());
}

}  // namespace
