// Host bodies, geometry factories and DestroyBLXBody.
#include <gtest/gtest.h>

#include "BLXBody.h"
#include "DRXAllocation.h"

namespace {

// Follows host bodies from their creation by a factory to their disposal and checks who still
// refers to them. The factory and each handle hold one reference, so the expected counts show
// whether a body was let go. TestContent counts its live instances in an int owned by the test,
// which reveals when disposal destroys the content.
struct TestContent : BLXBodyContent {
  explicit TestContent(int* alive) : alive(alive) { ++*alive; }
  ~TestContent() override { --*alive; }
  int* alive;
};

TEST(ProductBodies, DestroyDisposesAndClearsTheHandle) {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  int contents = 0;
  BLXBody_var body = factory->CreateBody();
  ASSERT_TRUE(body);
  body->SetContent(std::make_shared<TestContent>(&contents));
  EXPECT_EQ(body->GetFactory(), factory.get());
  EXPECT_EQ(factory->GetBodyCount(), 1);
  EXPECT_EQ(body->GetRefCount(), 2u) << "the factory and the handle";
  ASSERT_NE(body->GetContentAs<TestContent>(), nullptr);

  BLXBody_var keeper = body;  // someone else still holds it
  EXPECT_EQ(DestroyBLXBody(factory, body), S_OK);
  EXPECT_FALSE(body);
  EXPECT_EQ(factory->GetBodyCount(), 0);
  EXPECT_TRUE(keeper->IsDisposed());
  EXPECT_EQ(keeper->GetFactory(), nullptr);
  EXPECT_EQ(contents, 0) << "disposal drops the content";
  // The factory, body and keeper made three references; destroying gave up the first two.
  EXPECT_EQ(keeper->GetRefCount(), 1u);

  EXPECT_EQ(DestroyBLXBody(factory, body), S_FALSE) << "a null handle";
  BLXBody_var again = keeper;
  EXPECT_EQ(DestroyBLXBody(factory, again), E_FAIL) << "already disposed";
  // The handle is cleared even though the call failed.
  EXPECT_FALSE(again);
}

TEST(ProductBodies, DestroyFindsTheBodysOwnFactory) {
  DRXGeoFactory_var owner = DRXAdopt(new DRXGeoFactory);
  DRXGeoFactory_var other = DRXAdopt(new DRXGeoFactory);
  DRXGeoFactory_var none;
  BLXBody_var a = owner->CreateBody();
  BLXBody_var b = owner->CreateBody();
  EXPECT_NE(a->GetTag(), b->GetTag());
  // Passing the wrong factory, or none as below, still removes the body from its owner's count.
  EXPECT_EQ(DestroyBLXBody(other, a), S_OK);
  EXPECT_EQ(DestroyBLXBody(none, b), S_OK);
  EXPECT_EQ(owner->GetBodyCount(), 0);
}

TEST(ProductBodies, FactoryLetsGoOfItsBodiesAndCastsWork) {
  BLXBody_var survivor;
  {
    DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
    survivor = factory->CreateBody();
    BLXBody_var dropped = factory->CreateBody();
    DRXBaseUnknown_var unknown = survivor;
    BLXBody_var cast = unknown;  // through QueryInterface
    EXPECT_EQ(cast.get(), survivor.get());
    DRXGeoFactory_var notAFactory = unknown;
    // A body does not answer as a factory, so the conversion leaves a null handle.
    EXPECT_FALSE(notAFactory);
  }
  ASSERT_TRUE(survivor);
  // The factory ended with the scope, giving up its reference and clearing the body's link back to
  // it.
  EXPECT_EQ(survivor->GetFactory(), nullptr);
  EXPECT_EQ(survivor->GetRefCount(), 1u);
}

TEST(ProductBodies, CreationFailure) {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  // Makes the next allocation fail, and only that one: the second CreateBody succeeds without a
  // reset.
  DRXFailAllocationAfter(0);
  EXPECT_FALSE(factory->CreateBody());
  EXPECT_EQ(factory->GetBodyCount(), 0);
  EXPECT_TRUE(factory->CreateBody());
  EXPECT_EQ(factory->Remove(nullptr), E_FAIL);
}

TEST(ProductBodies, BodyListsLocateHandles) {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  DRXListValBLXBody_var bodies;
  BLXBody_var a = factory->CreateBody(), b = factory->CreateBody();
  bodies.Append(a);
  bodies.Append(b);
  EXPECT_EQ(bodies.Locate(b), 2);
  // The factory, the handle b and the list entry each hold one reference.
  EXPECT_EQ(b->GetRefCount(), 3u);
  bodies.RemoveAll();
  EXPECT_EQ(b->GetRefCount(), 2u);
}

}  // namespace
