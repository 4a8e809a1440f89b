// Reference counting, handles, meta classes, the dictionary of implementations
// and extension views, in-process class objects and the allocation switch.
#include <gtest/gtest.h>

#include "DRXAllocation.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "DRXTestComponentItf.h"

namespace {
// Live count of TestCircle objects, derived classes included, kept by the two constructors and the
// destructor. Tests compare it with absolute numbers such as 0 and 1, so a test that leaves a
// circle unreleased breaks the checks of later tests in the same process.
int g_liveCircles = 0;
}

class TestCircle : public DRXITestCircle {
  DRX_DECLARE_CLASS(TestCircle)
 public:
  explicit TestCircle(double r = 1.0) : radius(r) { ++g_liveCircles; }
  // Adds to the live count because the destructor takes one off for copies too. The member counted
  // is left out of the list, so a copy starts again at 0.
  TestCircle(const TestCircle& o) : DRXITestCircle(o), radius(o.radius) { ++g_liveCircles; }
  ~TestCircle() override { --g_liveCircles; }
  // The factor 3.0 keeps expected areas exact: radius 2.0 gives 12.0.
  double Area() override { return 3.0 * radius * radius; }
  double Radius() override { return radius; }
  double radius;
  // State behind TestCircleCounter. It sits in the object and not in the view, so the view itself
  // has nothing to keep.
  int counted = 0;
};
DRX_IMPLEMENT_CLASS(TestCircle, DRXITestCircle)

class TestBigCircle : public TestCircle {
  DRX_DECLARE_CLASS(TestBigCircle)
 public:
  TestBigCircle() : TestCircle(10.0) {}
};
// The late type differs from the class name on purpose of lookup: dictionary entries for this
// class use "TestBigCircleLT", while IsA answers "TestBigCircle".
DRX_IMPLEMENT_CLASS_AS(TestBigCircle, TestCircle, "TestBigCircleLT")

class TestInstanceTyped : public TestCircle {
 public:
  // Gives single objects a late type in addition to that of their class, so dictionary entries
  // under "TestInstanceLT" apply to them as well as those for TestCircle.
  const char* GetInstanceLateType() const override { return "TestInstanceLT"; }
};

class TestCircleCounter : public DRXExtension<DRXITestCounter> {
 public:
  using DRXExtension<DRXITestCounter>::DRXExtension;
  int Increment() override { return ++Circle().counted; }
  int Value() override { return Circle().counted; }

 private:
  // The cast is unchecked. It holds because CreateCircleCounter is registered for TestCircle only,
  // so the extended object is a TestCircle or derived from it; registering the creator for an
  // unrelated class would break this.
  TestCircle& Circle() { return *static_cast<TestCircle*>(GetExtendedObject()); }
};

static DRXBaseUnknown* CreateCircleCounter(DRXBaseUnknown* o) {
  return new TestCircleCounter(o);
}
// Stands for a creator that fails. QueryInterface reports its null as E_OUTOFMEMORY, not as a
// missing interface.
static DRXBaseUnknown* CreateNothing(DRXBaseUnknown*) {
  return nullptr;
}
// Answers with the object itself and takes no reference, which is possible because the object
// already implements the interface by inheritance.
static DRXBaseUnknown* CreateSelf(DRXBaseUnknown* o) {
  return o;
}

// The three entries cover a class late type equal to the class name, an instance late type and a
// class late type with its own text. The texts must match the late types declared above exactly,
// or the lookups find nothing.
DRXFillDictionary(TestCircle, DRXITestCounter, CreateCircleCounter)
    DRXFillDictionaryText("TestInstanceLT", DRXITestUnanswered, CreateNothing)
        DRXFillDictionaryText("TestBigCircleLT", DRXITestShape, CreateSelf)

            namespace {
  TEST(HostHandles, TakeAndLetGoOfReferences) {
    {
      // The new object starts with one reference, which DRXAdopt takes over without adding
      // another. The inner block ends the handles' lifetime before the final live count is
      // checked.
      DRXITestCircle_var a = DRXAdopt<DRXITestCircle>(new TestCircle);
      ASSERT_TRUE(a);
      EXPECT_EQ(a->GetRefCount(), 1u);
      DRXITestCircle_var b = a;
      EXPECT_EQ(a->GetRefCount(), 2u);
      // A move passes b's reference to c, so b becomes null and the count stays at 2.
      DRXITestCircle_var c(std::move(b));
      EXPECT_FALSE(b);
      EXPECT_EQ(a->GetRefCount(), 2u);
      // Assigning null gives c's reference back, leaving only the one held by a.
      c = NULL_var;
      EXPECT_EQ(a->GetRefCount(), 1u);
      DRXITestCircle* raw = a;
      DRXITestCircle_var d = raw;  // a raw pointer gets its own reference
      EXPECT_EQ(a->GetRefCount(), 2u);
      const DRXITestCircle_var& self = d;
      d = self;  // self-assignment keeps the count
      EXPECT_EQ(a->GetRefCount(), 2u);
      EXPECT_EQ(g_liveCircles, 1);
    }
    EXPECT_EQ(g_liveCircles, 0);
  }

  TEST(HostHandles, CastOnAssignmentGoesThroughQueryInterface) {
    DRXITestCircle_var circle = DRXAdopt<DRXITestCircle>(new TestCircle(2.0));
    DRXITestShape_var shape = circle;  // up the chain
    ASSERT_TRUE(shape);
    EXPECT_DOUBLE_EQ(shape->Area(), 12.0);
    EXPECT_EQ(circle->GetRefCount(), 2u);

    DRXITestCircle_var back;
    back = shape;  // down again: asked with QueryInterface
    ASSERT_TRUE(back);
    EXPECT_EQ(back.get(), circle.get());
    EXPECT_EQ(circle->GetRefCount(), 3u);

    DRXITestUnanswered_var none = circle;  // not supported: null, no reference taken
    EXPECT_FALSE(none);
    EXPECT_TRUE(none == NULL_var);
    EXPECT_EQ(circle->GetRefCount(), 3u);

    DRXBaseUnknown_var unknown = circle;
    DRXITestShape_var fromUnknown(unknown);
    EXPECT_EQ(fromUnknown.get(), shape.get());
    // Five holders: circle, shape, back, unknown and fromUnknown. The failed conversion to none
    // adds nothing.
    EXPECT_EQ(circle->GetRefCount(), 5u);
  }

  TEST(HostHandles, DetachHandsTheReferenceOver) {
    DRXITestCircle_var a = DRXAdopt<DRXITestCircle>(new TestCircle);
    // Detach empties the handle without releasing, so the caller now owes the Release below. That
    // call returns the remaining count, and 0 means the object is gone.
    DRXITestCircle* raw = a.Detach();
    EXPECT_FALSE(a);
    EXPECT_EQ(raw->GetRefCount(), 1u);
    EXPECT_EQ(raw->Release(), 0u);
    EXPECT_EQ(g_liveCircles, 0);
  }

  TEST(HostMeta, IsAKindOfWalksTheClassChain) {
    DRXITestCircle_var big = DRXAdopt<DRXITestCircle>(new TestBigCircle);
    EXPECT_STREQ(big->IsA(), "TestBigCircle");
    for (const char* name : {"TestBigCircle", "TestCircle", "DRXITestCircle", "DRXITestShape", "DRXBaseUnknown"})
      EXPECT_TRUE(big->IsAKindOf(name)) << name;
    // The counter comes from a dictionary entry and not from the class chain, so IsAKindOf denies
    // it although QueryInterface would deliver it.
    EXPECT_FALSE(big->IsAKindOf("DRXITestCounter"));
    EXPECT_FALSE(big->IsAKindOf(nullptr));
    EXPECT_STREQ(TestCircle::ClassName(), "TestCircle");
    EXPECT_STREQ(TestBigCircle::MetaObject().LateType(), "TestBigCircleLT");
    // Compares addresses, not contents: the meta class must point at the very IID constant.
    EXPECT_EQ(DRXITestCircle::MetaObject().InterfaceId(), &IID_DRXITestCircle);
    EXPECT_EQ(DRXMetaClass::FindInterface(IID_DRXITestShape), &DRXITestShape::MetaObject());
    EXPECT_EQ(DRXMetaClass::FindInterface("DRXITestCounter"), &DRXITestCounter::MetaObject());
  }

  TEST(HostDictionary, ExtensionViewIsMadeOnceAndLivesWithTheObject) {
    DRXITestCircle_var circle = DRXAdopt<DRXITestCircle>(new TestCircle);
    // The assignment queries the circle for an interface its class does not implement; the
    // dictionary leads to CreateCircleCounter, which makes the view.
    DRXITestCounter_var counter = circle;
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->Increment(), 1);
    EXPECT_EQ(circle->GetRefCount(), 2u) << "the view counts on the object";

    DRXITestCounter_var again = circle;
    EXPECT_EQ(again.get(), counter.get()) << "one view per object and interface";
    // Continues at 2 because both handles share one view and one object.
    EXPECT_EQ(again->Increment(), 2);

    DRXITestCircle_var fromView = counter;  // the view answers the object's interfaces
    EXPECT_EQ(fromView.get(), circle.get());
    EXPECT_TRUE(counter->IsEqual(circle));

    // These three releases leave counter as the last holder, so the object must survive here and
    // die only when counter is cleared.
    circle = NULL_var;
    fromView = NULL_var;
    again = NULL_var;
    EXPECT_EQ(g_liveCircles, 1) << "the view keeps the object alive";
    counter = NULL_var;
    EXPECT_EQ(g_liveCircles, 0);
  }

  TEST(HostDictionary, ExtensionsFollowTheLateTypes) {
    // Registered for TestCircle: found for the derived class with its own late type.
    DRXITestCircle_var big = DRXAdopt<DRXITestCircle>(new TestBigCircle);
    // No entry joins "TestBigCircleLT" with the counter, so the lookup has to go on to the base
    // class and its late type "TestCircle".
    DRXITestCounter_var counter = big;
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->Increment(), 1);

    // Instance late type first: its creator fails.
    DRXITestCircle_var typed = DRXAdopt<DRXITestCircle>(new TestInstanceTyped);
    // Starting from a non-null value shows that a failed query really resets the output.
    void* out = reinterpret_cast<void*>(1);
    // An entry whose creator returns null gives E_OUTOFMEMORY; having no entry at all gives
    // E_NOINTERFACE, as QueryInterfaceContract checks.
    EXPECT_EQ(typed->QueryInterface(IID_DRXITestUnanswered, &out), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(typed->GetRefCount(), 1u);
    DRXITestCounter_var viaClass = typed;  // class late types still serve the rest
    EXPECT_TRUE(viaClass);
  }

  TEST(HostDictionary, RegistrationRules) {
    // Compared relatively, since the dictionary is shared by the process and already holds the
    // entries registered above.
    const int before = DRXDictionary::Count();
    EXPECT_EQ(DRXDictionary::Lookup("TestCircle", IID_DRXITestCounter), &CreateCircleCounter);
    EXPECT_FALSE(DRXDictionary::Register("TestCircle", IID_DRXITestCounter, &CreateNothing)) << "first one wins";
    EXPECT_EQ(DRXDictionary::Lookup("TestCircle", IID_DRXITestCounter), &CreateCircleCounter);
    EXPECT_FALSE(DRXDictionary::Register(nullptr, IID_DRXITestCounter, &CreateNothing));
    EXPECT_FALSE(DRXDictionary::Register("", IID_DRXITestCounter, &CreateNothing));
    EXPECT_FALSE(DRXDictionary::Register("Other", IID_DRXITestCounter, nullptr));
    EXPECT_EQ(DRXDictionary::Lookup("TestCircle", IID_DRXITestShape), nullptr);
    EXPECT_EQ(DRXDictionary::Lookup(nullptr, IID_DRXITestShape), nullptr);
    EXPECT_TRUE(DRXDictionary::Register("Other", IID_DRXITestCounter, &CreateNothing));
    // Only "Other" was new. The duplicate and the calls with a null or empty late type or a null
    // creator must leave the count alone.
    EXPECT_EQ(DRXDictionary::Count(), before + 1);
  }

  TEST(HostRuntime, QueryInterfaceContract) {
    DRXITestCircle_var circle = DRXAdopt<DRXITestCircle>(new TestCircle);
    EXPECT_EQ(circle->QueryInterface(IID_DRXITestShape, nullptr), E_INVALIDARG);
    void* out = nullptr;
    EXPECT_EQ(circle->QueryInterface(IID_DRXITestUnanswered, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(circle->QueryInterfaceByName("DRXITestShape", &out), S_OK);
    // The void pointer has to be cast to exactly the interface that was asked for before it is
    // compared or released.
    EXPECT_EQ(static_cast<DRXITestShape*>(out), static_cast<DRXITestShape*>(circle.get()));
    static_cast<DRXITestShape*>(out)->Release();
    EXPECT_EQ(circle->QueryInterfaceByName("NoSuchInterface", &out), E_NOINTERFACE);
    EXPECT_EQ(circle->GetRefCount(), 1u);

    // A creator answering the object itself adds no view and no extra reference.
    DRXITestCircle_var big = DRXAdopt<DRXITestCircle>(new TestBigCircle);
    ASSERT_EQ(big->QueryInterface(IID_DRXITestShape, reinterpret_cast<void**>(&out)), S_OK);
    static_cast<DRXITestShape*>(out)->Release();
    // Back at 1 after the Release: a view kept for the creator's answer would still show up here.
    EXPECT_EQ(big->GetRefCount(), 1u);
  }

  TEST(HostRuntime, CopyOfAnObjectIsANewObject) {
    DRXITestCircle_var circle = DRXAdopt<DRXITestCircle>(new TestCircle(3.0));
    DRXITestCounter_var counter = circle;  // the original has a view
    auto* copy = new TestCircle(*static_cast<TestCircle*>(circle.get()));
    // The source has two references at this point, from circle and counter, yet the copy begins
    // with its own count of 1.
    EXPECT_EQ(copy->GetRefCount(), 1u);
    EXPECT_DOUBLE_EQ(copy->Radius(), 3.0);
    // Built from a raw pointer, so the handle takes a separate reference and the one from new
    // stays with copy until the Release at the end.
    DRXITestCounter_var copyCounter = static_cast<DRXITestCircle*>(copy);
    EXPECT_NE(copyCounter.get(), counter.get()) << "views are not copied";
    copyCounter = NULL_var;
    copy->Release();
  }

  // Serves the one class identifier passed to DRXServeClassObject, with a factory that makes
  // TestCircle objects.
  HRESULT ServeInProcessCircle(const CLSID& clsid, const IID& iid, void** out) {
    return DRXServeClassObject<DRXClassFactoryOf<TestCircle>>(clsid, CLSID_DRXTestInProcess, iid, out);
  }

  // The result is ignored because a repeated registration is refused harmlessly. Tests can
  // therefore call this in any order, or run alone.
  void EnsureInProcessCircle() {
    DRXRegisterClassObject(CLSID_DRXTestInProcess, &ServeInProcessCircle);
  }

  TEST(HostRuntime, InProcessClassObjects) {
    EnsureInProcessCircle();
    EXPECT_FALSE(DRXRegisterClassObject(CLSID_DRXTestInProcess, &ServeInProcessCircle)) << "first one wins";
    EXPECT_FALSE(DRXRegisterClassObject(CLSID_DRXTestForeign, nullptr));

    DRXITestShape* shape = nullptr;
    ASSERT_EQ(
        DRXCreateInstance(CLSID_DRXTestInProcess, nullptr, 0, IID_DRXITestShape, reinterpret_cast<void**>(&shape)),
        S_OK);
    ASSERT_NE(shape, nullptr);
    // The caller holds the sole reference; the factory used on the way must not keep one.
    EXPECT_EQ(shape->GetRefCount(), 1u);
    EXPECT_EQ(g_liveCircles, 1);
    shape->Release();
    EXPECT_EQ(g_liveCircles, 0);

    void* out = nullptr;
    // The instance is made before the interface is refused, so the creation path has to release it
    // again.
    EXPECT_EQ(DRXCreateInstance(CLSID_DRXTestInProcess, nullptr, 0, IID_DRXITestUnanswered, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_liveCircles, 0) << "a refused query must not leak the instance";
  }

  TEST(HostRuntime, AllocationSwitch) {
    // The argument is the number of allocations that still succeed: with 1, the first passes, the
    // second returns null and the third passes again.
    DRXFailAllocationAfter(1);
    int* first = DRXNew<int>(1);
    int* second = DRXNew<int>(2);
    int* third = DRXNew<int>(3);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr) << "the switch fires once";
    delete first;
    delete third;

    EnsureInProcessCircle();
    void* out = nullptr;
    DRXFailAllocationAfter(0);  // the class factory
    EXPECT_EQ(DRXCreateInstance(CLSID_DRXTestInProcess, nullptr, 0, IID_DRXITestShape, &out), E_OUTOFMEMORY);
    // The factory takes the one permitted allocation, so the failure falls on the TestCircle
    // itself.
    DRXFailAllocationAfter(1);  // the instance
    EXPECT_EQ(DRXCreateInstance(CLSID_DRXTestInProcess, nullptr, 0, IID_DRXITestShape, &out), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
    // Disarms the switch so that no pending failure reaches a later test.
    DRXClearAllocationFailure();
    EXPECT_EQ(g_liveCircles, 0);
  }

}  // namespace
