// Tests of host bodies with kernel content: making a body from a container or
// an entity (taken over or copied), reading the container back, and the
// failure paths, which must leave the caller's objects with the caller.
#include <gtest/gtest.h>

#include "BLXKorBody.h"
#include "DRXAllocation.h"
#include "KorBr.h"
#include "KorBrTestShapes.h"

namespace {

// Makes host bodies from kernel containers and single entities, then reads the content back and
// follows who owns it. The plain creation functions take the object over and set the caller's
// pointer to null on success; the Copy functions duplicate it and leave the caller's object alone.
// After a failure the caller still owns the object and must destroy it. Reference counts and
// remembered addresses are used to tell these cases apart.
struct KorBody : ::testing::Test {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  // Runs even when an ASSERT ends a test early, so a forced allocation failure cannot leak into
  // the next test.
  ~KorBody() override { DRXClearAllocationFailure(); }

  // A container with one bicubic face and one planar square.
  static KorBtContainer* TwoFaces() {
    // The caller owns the result until a body takes it over; otherwise it must go to
    // KorBt_destroy_container.
    KorBtContainer* container = new KorBtContainer;
    container->add_member(KorBrTest_make_bicubic_face());
    container->add_member(KorBrTest_make_planar_square(2.0));
    return container;
  }
};

// The two parameters differ, so a copy with u and v exchanged would generally give another point.
const KorUVPar kBodyProbe(0.3, 0.7);

TEST_F(KorBody, TakesTheContainerOverAndHandsItBack) {
  KorBtContainer* container = TwoFaces();
  // The creation call clears container, so the address is kept here to prove later that the body
  // holds the same object and not a copy.
  KorBtContainer* const original = container;
  BLXBody_var body;
  ASSERT_EQ(BLXCreateBodyFromContainer(factory, container, body), S_OK);
  EXPECT_EQ(container, nullptr);
  ASSERT_NE(body, NULL_var);
  EXPECT_TRUE(factory->Contains(body));
  EXPECT_EQ(BLXGetBodyContainer(body), original);
  EXPECT_EQ(BLXGetBodyContainer(body)->size(), 2u);
}

TEST_F(KorBody, DisposingOfTheBodyDestroysItsContainer) {
  KorBtContainer* container = TwoFaces();
  KorCgEntity* watched = container->member(0);
  watched->add_ref();  // our own hold, to see the container let go
  // One reference belongs to the container and one to the test.
  ASSERT_EQ(watched->n_refs(), 2);
  BLXBody_var body;
  ASSERT_EQ(BLXCreateBodyFromContainer(factory, container, body), S_OK);
  ASSERT_EQ(DestroyBLXBody(factory, body), S_OK);
  EXPECT_EQ(body, NULL_var);
  // The container's reference is gone and only the test's own is left, which the next line gives
  // back.
  EXPECT_EQ(watched->n_refs(), 1);
  KorBr_release(watched);
}

TEST_F(KorBody, FailuresLeaveTheContainerWithTheCaller) {
  KorBtContainer* container = TwoFaces();
  BLXBody_var body = factory->CreateBody();  // cleared by every call
  DRXGeoFactory_var none;
  EXPECT_EQ(BLXCreateBodyFromContainer(none, container, body), E_INVALIDARG);
  EXPECT_NE(container, nullptr);
  EXPECT_EQ(body, NULL_var);
  KorBtContainer* null_container = nullptr;
  EXPECT_EQ(BLXCreateBodyFromContainer(factory, null_container, body), E_INVALIDARG);

  // Taken before the forced failure, to show that no half-made body stays registered in the
  // factory.
  const int bodies = factory->GetBodyCount();
  // With 0 the very next allocation fails, so the creation call cannot finish.
  DRXFailAllocationAfter(0);
  EXPECT_EQ(BLXCreateBodyFromContainer(factory, container, body), E_OUTOFMEMORY);
  EXPECT_NE(container, nullptr);
  EXPECT_EQ(body, NULL_var);
  EXPECT_EQ(factory->GetBodyCount(), bodies);
  // Still the caller's duty, since none of the failed calls took the container.
  KorBt_destroy_container(container);
}

TEST_F(KorBody, CopiesAreDeepAndKeepTheGeometry) {
  KorBtContainer* container = TwoFaces();
  BLXBody_var body;
  ASSERT_EQ(BLXCreateBodyFromContainerCopy(factory, container, body), S_OK);
  const KorBtContainer* held = BLXGetBodyContainer(body);
  ASSERT_NE(held, nullptr);
  ASSERT_NE(held, container);
  ASSERT_EQ(held->size(), container->size());
  for (std::size_t i = 0; i < held->size(); ++i) {
    const KorBrFace* mine = KorBrFace::cast(container->member(i));
    const KorBrFace* copy = KorBrFace::cast(held->member(i));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mine);
    // Copying the face alone would not be enough: with a shared surface, a change to one body's
    // geometry would reach the other.
    EXPECT_NE(copy->geometry(), mine->geometry());
    EXPECT_EQ(copy->position(kBodyProbe), mine->position(kBodyProbe));
  }
  // The caller's container is untouched and still the caller's.
  EXPECT_EQ(container->size(), 2u);
  // A count of 1 shows that the copy did not keep a reference to the original face.
  EXPECT_EQ(container->member(0)->n_refs(), 1);
  KorBt_destroy_container(container);
  BLXBody_var other;
  EXPECT_EQ(BLXCreateBodyFromContainerCopy(factory, nullptr, other), E_INVALIDARG);
}

TEST_F(KorBody, EntitiesAreTakenOverOrCopied) {
  // Declared as the base type because the function clears the caller's pointer, and a KorBrFace*
  // cannot bind to a reference to KorCgEntity*.
  KorCgEntity* face = KorBrTest_make_bicubic_face();
  KorCgEntity* const original = face;
  BLXBody_var body;
  ASSERT_EQ(BLXCreateBodyFromEntity(factory, face, body), S_OK);
  EXPECT_EQ(face, nullptr);
  ASSERT_NE(BLXGetBodyContainer(body), nullptr);
  EXPECT_EQ(BLXGetBodyContainer(body)->member(0), original);

  KorBrFace* mine = KorBrTest_make_planar_square();
  BLXBody_var copied;
  ASSERT_EQ(BLXCreateBodyFromEntityCopy(factory, mine, copied), S_OK);
  const KorCgEntity* copy = BLXGetBodyContainer(copied)->member(0);
  EXPECT_NE(copy, mine);
  EXPECT_EQ(KorBrFace::cast(copy)->position(kBodyProbe), mine->position(kBodyProbe));
  // A new entity that nobody holds has count 0, and copying must not change that.
  EXPECT_EQ(mine->n_refs(), 0);

  // A failed body leaves the entity with the caller.
  KorCgEntity* entity = mine;
  DRXFailAllocationAfter(0);
  BLXBody_var refused;
  EXPECT_EQ(BLXCreateBodyFromEntity(factory, entity, refused), E_OUTOFMEMORY);
  EXPECT_EQ(entity, mine);
  // The count must be back at 0, with no reference left over from the failed attempt, before the
  // face can be deleted directly.
  EXPECT_EQ(mine->n_refs(), 0);
  delete mine;
  KorCgEntity* null_entity = nullptr;
  EXPECT_EQ(BLXCreateBodyFromEntity(factory, null_entity, refused), E_INVALIDARG);
  EXPECT_EQ(BLXCreateBodyFromEntityCopy(factory, nullptr, refused), E_INVALIDARG);
}

TEST_F(KorBody, BodiesWithoutKernelContentGiveNoContainer) {
  EXPECT_EQ(BLXGetBodyContainer(nullptr), nullptr);
  BLXBody_var plain = factory->CreateBody();
  EXPECT_EQ(BLXGetBodyContainer(plain), nullptr);

  KorCgEntity* face = KorBrTest_make_planar_square();
  BLXBody_var body;
  ASSERT_EQ(BLXCreateBodyFromEntity(factory, face, body), S_OK);
  // DestroyBLXBody clears only the handle it is given, so this second one still reaches the
  // disposed body.
  BLXBody_var kept = body;  // a handle that outlives the disposal
  ASSERT_EQ(DestroyBLXBody(factory, body), S_OK);
  EXPECT_TRUE(kept->IsDisposed());
  // Disposal has destroyed the content, so the answer is null although the handle itself is valid.
  EXPECT_EQ(BLXGetBodyContainer(kept), nullptr);
}

TEST_F(KorBody, FirstFaceComesFromTheFirstShell) {
  EXPECT_EQ(BLXGetBodyFirstFace(nullptr), nullptr);
  BLXBody_var plain = factory->CreateBody();
  EXPECT_EQ(BLXGetBodyFirstFace(plain), nullptr);

  // A bare face is not inside a shell.
  KorCgEntity* face = KorBrTest_make_planar_square();
  BLXBody_var bare;
  ASSERT_EQ(BLXCreateBodyFromEntity(factory, face, bare), S_OK);
  EXPECT_EQ(BLXGetBodyFirstFace(bare), nullptr);

  KorBrShell* cube = KorBrTest_make_unit_cube();
  // Can be compared after the hand-over because the shell is taken over, not copied, and keeps its
  // faces.
  const KorBrFace* first = cube->face(0);
  // A separate base pointer for the call to clear.
  KorCgEntity* entity = cube;
  BLXBody_var body;
  ASSERT_EQ(BLXCreateBodyFromEntity(factory, entity, body), S_OK);
  EXPECT_EQ(BLXGetBodyFirstFace(body), first);
}

TEST_F(KorBody, ABodyOutlivesItsFactory) {
  BLXBody_var body;
  {
    // Destroyed at the end of this block, while body is declared outside it and lives on.
    DRXGeoFactory_var local = DRXAdopt(new DRXGeoFactory);
    KorCgEntity* face = KorBrTest_make_bicubic_face();
    ASSERT_EQ(BLXCreateBodyFromEntity(local, face, body), S_OK);
  }
  // The factory let go of the body but the handle keeps it and its content.
  ASSERT_NE(BLXGetBodyContainer(body), nullptr);
  EXPECT_EQ(BLXGetBodyContainer(body)->size(), 1u);
}

}  // namespace
