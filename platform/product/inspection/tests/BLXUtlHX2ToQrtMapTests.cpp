// Host domains and cells mapped to kernel entities: new copies of the
// shell, wire, face or edge, compared with the originals by sampling; the
// directive's stand-alone-face flag; the cells handed back; refusals.
#include <gtest/gtest.h>

#include <memory>

#include "BLXUtlHX2ToQrtMap.h"
#include "DRXObjectModeler.h"
#include "DRXTopology.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"

namespace {

// Builds a host body with three members and maps its domains and cells back to kernel entities.
// Domains and cells are numbered from 1 in the order the members were added: the cube, the
// one-face cylinder shell, then the wire. The body takes the members over, so the fixture's raw
// pointers serve only for comparison. Mapped entities belong to the caller, and each test puts
// them in a unique_ptr before it reuses the output pointer.
class BLXUtlHX2ToQrtMapTest : public ::testing::Test {
 protected:
  BLXUtlHX2ToQrtMapTest() : body_("Body"), factory_(DRXAdopt(new DRXGeoFactory)) {
    shell_ = KorBrTest_make_unit_cube();
    // The 1 puts the face into its shell reversed, which gives the face cell test an orientation
    // worth checking.
    square_ = KorBrTest_make_shell(KorBrTest_make_quarter_cylinder_face(2.0, 3.0), 1);
    wire_ = KorBrTest_make_isoparametric_wire(square_->face(0)->geometry(), 1, 0.5);
    body_.AddMember(shell_);
    body_.AddMember(square_);
    body_.AddMember(wire_);
  }
  DRXBody body_;
  DRXGeoFactory_var factory_;
  KorBrShell* shell_;
  KorBrShell* square_;
  KorBrWire* wire_;
};

TEST_F(BLXUtlHX2ToQrtMapTest, ADomainBecomesANewCopyOfItsShellOrWire) {
  BLXUtlHX2ToQrtDirective directive(factory_);
  directive.set_try_to_keep_iso_curves(true);
  KorCgEntity* entity = nullptr;
  KorArray<KorCgEntity*> cells;
  ASSERT_TRUE(BLXUtlHX2ToQrtMap::map_domain(directive, body_.GetDomain(1), entity, &cells).ok());
  // Takes ownership right after the call, so a failing assertion further down does not leak the
  // copy.
  std::unique_ptr<KorCgEntity> owned(entity);
  const KorBrShell* copy = KorBrShell::cast(entity);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, shell_);
  ASSERT_EQ(copy->n_faces(), 6u);
  ASSERT_EQ(cells.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    // The cells are pointers into the copy, in face order, and are not owned separately.
    EXPECT_EQ(cells[i], copy->face(i));
    EXPECT_NE(copy->face(i), shell_->face(i));
    EXPECT_EQ(copy->face(i)->orientation(), shell_->face(i)->orientation());
    for (double s : {0.1, 0.5, 0.9}) {
      // Samples (0.1, 0.9), (0.5, 0.5) and (0.9, 0.1); the unequal pairs would show up swapped u
      // and v directions.
      const KorUVPar uv(s, 1.0 - s);
      EXPECT_NEAR((copy->face(i)->position(uv) - shell_->face(i)->position(uv)).length(), 0.0, 1e-12);
    }
  }

  ASSERT_TRUE(BLXUtlHX2ToQrtMap::map_domain(directive, body_.GetDomain(3), entity, nullptr).ok());
  std::unique_ptr<KorCgEntity> ownedWire(entity);
  const KorBrWire* wire = KorBrWire::cast(entity);
  ASSERT_TRUE(wire);
  ASSERT_EQ(wire->n_edges(), wire_->n_edges());
  const KorBrEdge* e = wire->edge(0);
  const KorBrEdge* f = wire_->edge(0);
  for (double s : {0.0, 0.3, 1.0}) {
    const double t = e->range().start() + s * e->range().length();
    // Both curves are evaluated at the same t, so the copy must keep the parameters of the
    // original and not just its shape.
    EXPECT_NEAR((e->geometry()->position(t) - f->geometry()->position(t)).length(), 0.0, 1e-12);
  }
}

TEST_F(BLXUtlHX2ToQrtMapTest, AFaceCellBecomesAFaceOrAShellOfOneFace) {
  BLXUtlHX2ToQrtDirective directive(factory_);
  const DRXCell* cell = body_.GetDomain(2)->GetCell(1);
  KorCgEntity* entity = nullptr;
  KorArray<KorCgEntity*> cells;
  // Stand alone: the face itself, its orientation flag kept.
  directive.set_stand_alone_face_as_shell(false);
  ASSERT_TRUE(BLXUtlHX2ToQrtMap::map_cell(directive, cell, entity, &cells).ok());
  std::unique_ptr<KorCgEntity> face(entity);
  ASSERT_TRUE(KorBrFace::cast(entity));
  // The lone face has no shell to hold the reversal, so the face's own flag carries it.
  EXPECT_EQ(KorBrFace::cast(entity)->orientation(), 1);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0], entity);
  const KorUVPar mid(square_->face(0)->range_u().mid(), square_->face(0)->range_v().mid());
  EXPECT_NEAR((KorBrFace::cast(entity)->position(mid) - square_->face(0)->position(mid)).length(), 0.0, 1e-12);
  // As a shell of one face.
  directive.set_stand_alone_face_as_shell(true);
  ASSERT_TRUE(BLXUtlHX2ToQrtMap::map_cell(directive, cell, entity, nullptr).ok());
  std::unique_ptr<KorCgEntity> shell(entity);
  ASSERT_TRUE(KorBrShell::cast(entity));
  ASSERT_EQ(KorBrShell::cast(entity)->n_faces(), 1u);
  // With a shell around it, the same reversal shows as -1 in the face's orientation to that shell.
  EXPECT_EQ(KorBrShell::cast(entity)->face(0)->orientation_to_shell(), -1);
  // An edge cell gives the edge.
  ASSERT_TRUE(BLXUtlHX2ToQrtMap::map_cell(directive, body_.GetDomain(3)->GetCell(1), entity, nullptr).ok());
  std::unique_ptr<KorCgEntity> edge(entity);
  EXPECT_TRUE(KorBrEdge::cast(entity));
}

TEST_F(BLXUtlHX2ToQrtMapTest, RefusalsLeaveNoEntity) {
  // The braces matter: with parentheses this line would declare a function instead of a directive
  // with a null factory.
  BLXUtlHX2ToQrtDirective none{DRXGeoFactory_var()};
  BLXUtlHX2ToQrtDirective directive(factory_);
  KorArray<KorCgEntity*> cells;
  // A non-null marker that is never dereferenced, so the null check after the first refusal proves
  // that the call reset it.
  KorCgEntity* entity = reinterpret_cast<KorCgEntity*>(&cells);
  EXPECT_TRUE(BLXUtlHX2ToQrtMap::map_domain(none, body_.GetDomain(1), entity, &cells).failed());
  EXPECT_EQ(entity, nullptr);
  EXPECT_TRUE(BLXUtlHX2ToQrtMap::map_domain(directive, nullptr, entity, &cells).failed());
  EXPECT_TRUE(BLXUtlHX2ToQrtMap::map_cell(none, body_.GetDomain(1)->GetCell(1), entity, &cells).failed());
  EXPECT_TRUE(BLXUtlHX2ToQrtMap::map_cell(directive, nullptr, entity, &cells).failed());
  EXPECT_EQ(entity, nullptr);
  // The same array went through all four refusals, so none of them left a cell behind.
  EXPECT_TRUE(cells.empty());
}

}  // namespace
