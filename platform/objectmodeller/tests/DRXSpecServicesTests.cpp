// Services around the life of spec objects: the objects pointing at one, the
// positions of a father's children, the procedural view, a father letting go
// of a child, the life-cycle removal, and the update switches that raise.
#include <gtest/gtest.h>

#include "DRXError.h"
#include "DRXErrorContext.h"
#include "DRXSpecServices.h"

namespace {

// Each test builds its own part model with features of one late-registered type, links or nests
// them, and checks results by pointer identity, through the classes or through interface handles
// made from the same object. Switches armed with DRXOMFailNext force the failure paths. TearDown
// clears any switch left armed, so it can't reach the next test.
const GUID kSpecServicesLinks = DRXGuidFromText("C7E1A95B-2F40-4D6C-8B13-5A9D0E7F2C84");
constexpr const char* kSpecServicesType = "DRXSpecServicesTestLT";
const bool kSpecServicesTypeKnown = DRXRegisterLateType(kSpecServicesType);

void SpecServicesLink(DRXSpecObject* from, std::vector<DRXSpecObject*> to,
                      DRXAttrType type = DRXAttrType::SpecObjList) {
  DRXAttrValue value;
  for (DRXSpecObject* o : to) value.objects.push_back(o->GetId());
  from->SetAttribute(kSpecServicesLinks, type, 0, value);
}

class SpecServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test creates features of an
    // unregistered type.
    ASSERT_TRUE(kSpecServicesTypeKnown);
    model_ = DRXGetPartModel(document_);
  }
  void TearDown() override { DRXOMClearFailures(); }
  DRXSpecObject* New(DRXSpecObject* parent = nullptr) { return model_->CreateFeature(kSpecServicesType, parent); }

  DRX_var<DRXDocument> document_ = DRXAdopt(new DRXDocument("Part"));
  DRXPartModel* model_ = nullptr;
};

// The status comes back separately because an empty list can mean either no references or a failed
// query. The entries are destroyed on return, leaving only the plain access pointers for
// comparison.
std::vector<DRXBaseUnknown*> PointingAt(DRXSpecObject* object, HRESULT& status) {
  std::vector<std::unique_ptr<DRXSpecPointing>> entries;
  status = DRXListPointingObjects(object, entries);
  std::vector<DRXBaseUnknown*> out;
  for (const auto& e : entries) out.push_back(e->GetAccess());
  return out;
}

DRXBaseUnknown* SpecServicesUnknown(DRXSpecObject* o) {
  return static_cast<DRXBaseUnknown*>(o);
}

}  // namespace

TEST_F(SpecServices, PointingObjectsAreTheOthersThatReferToIt) {
  DRXSpecObject* target = New();
  DRXSpecObject* list = New();
  DRXSpecObject* single = New();
  DRXSpecObject* unrelated = New();
  SpecServicesLink(single, {target}, DRXAttrType::SpecObj);
  // Naming the target twice in one list must still give a single entry for the list.
  SpecServicesLink(list, {unrelated, target, target});
  // The self-reference must not show up among the target's pointing objects.
  SpecServicesLink(target, {target, unrelated});
  HRESULT status = E_FAIL;
  // The list was created before the single link but filled after it, so this order follows
  // creation, not linking.
  EXPECT_EQ(PointingAt(target, status),
            (std::vector<DRXBaseUnknown*>{SpecServicesUnknown(list), SpecServicesUnknown(single)}));
  EXPECT_EQ(status, S_OK);
  EXPECT_EQ(PointingAt(unrelated, status),
            (std::vector<DRXBaseUnknown*>{SpecServicesUnknown(target), SpecServicesUnknown(list)}));
  // The handle keeps the object in memory after Remove, so the query below still gets a valid
  // pointer.
  DRXSpecObject_var gone(New());
  gone->Remove();
  EXPECT_TRUE(PointingAt(gone.get(), status).empty());
  EXPECT_EQ(status, E_FAIL);
}

TEST_F(SpecServices, ChildrenTakePositionsAndFeaturesTheirPlaceInTheView) {
  DRXSpecObject* father = New();
  DRXSpecObject* a = New(father);
  DRXSpecObject* b = New(father);
  DRXSpecObject* c = New(father);
  DRXSpecObject* outsider = New();
  DRXIDescendants_var descendants(SpecServicesUnknown(father));
  ASSERT_TRUE(descendants);
  // Positions count from 1: a is 1 and b is 2, which leaves 0 to mean "not a child".
  EXPECT_EQ(descendants->GetPosition(SpecServicesUnknown(b)), 2);
  EXPECT_EQ(descendants->GetPosition(SpecServicesUnknown(outsider)), 0);
  // Moving c to 1 shifts the others back: a, b, c becomes c, a, b.
  EXPECT_EQ(descendants->SetPosition(SpecServicesUnknown(c), 1), S_OK);
  EXPECT_EQ(father->GetChildren(), (std::vector<DRXSpecObject*>{c, a, b}));
  EXPECT_EQ(descendants->SetPosition(SpecServicesUnknown(outsider), 9), S_OK);  // a new child, past the end: the last
  EXPECT_EQ(father->GetChildren(), (std::vector<DRXSpecObject*>{c, a, b, outsider}));
  // Being a child already does not help: 0 is no position to move to.
  EXPECT_EQ(descendants->SetPosition(SpecServicesUnknown(a), 0), E_FAIL);

  // The view lists features in creation order until one is placed.
  const DRXSpecObject* first = model_->GetProceduralView().front();
  EXPECT_EQ(first, father);
  DRXIGSMProceduralView_var view(SpecServicesUnknown(outsider));
  ASSERT_TRUE(view);
  // The handle's own object is the one that moves, and 1 puts it after the reference: father, a,
  // b, c, outsider becomes father, a, outsider, b, c.
  EXPECT_EQ(view->InsertInProceduralView(descendants.get(), 1, SpecServicesUnknown(a)), S_OK);
  EXPECT_EQ(model_->GetProceduralView(), (std::vector<DRXSpecObject*>{father, a, outsider, b, c}));
  // With 0 the feature goes in front of the reference, so c leaves the end and comes before
  // father.
  EXPECT_EQ(model_->PlaceInProceduralView(c, father, 0), S_OK);
  EXPECT_EQ(model_->GetProceduralView(), (std::vector<DRXSpecObject*>{c, father, a, outsider, b}));
  // A feature can't be placed relative to itself, and the next check shows that a side other than
  // 0 or 1 is refused.
  EXPECT_EQ(model_->PlaceInProceduralView(c, c, 1), E_FAIL);
  EXPECT_EQ(model_->PlaceInProceduralView(c, father, 2), E_FAIL);
  DRXOMFailNext(DRXOMFailPoint::NoProceduralView);
  EXPECT_FALSE(DRXIGSMProceduralView_var(SpecServicesUnknown(b)));
}

TEST_F(SpecServices, FatherLetsGoOfAChildThatTheLifeCycleThenRemoves) {
  DRXSpecObject* father = New();
  DRXSpecObject_var child(New(father));
  DRXSpecObject* other = New();
  // Only the actual father can let go of the child. The refusal must leave the link intact for the
  // next call.
  EXPECT_EQ(other->RemoveChild(child.get(), 0), E_FAIL);
  EXPECT_EQ(father->RemoveChild(child.get(), 0), S_OK);
  EXPECT_TRUE(father->GetChildren().empty());
  EXPECT_EQ(child->GetParent(), nullptr);
  // Letting go only detaches the child; removing it is a separate step, done below through the
  // life cycle.
  EXPECT_FALSE(child->IsRemoved());
  DRXOMFailNext(DRXOMFailPoint::NoLifeCycle);
  EXPECT_FALSE(LifeCycleObject_var(SpecServicesUnknown(child.get())));
  // The armed switch was used up by the handle above, so the same conversion now succeeds.
  LifeCycleObject_var life(SpecServicesUnknown(child.get()));
  ASSERT_TRUE(life);
  life->remove(0);
  EXPECT_TRUE(child->IsRemoved());
}

TEST_F(SpecServices, UpdateSwitchesRaiseAHostErrorOrAnotherObject) {
  DRXSpecObject* feature = New();
  DRXOMFailNext(DRXOMFailPoint::RaiseInUpdate);
  DRXXHContext context;
  // Run absorbs a raised host error: it returns false and keeps the error for GetError.
  EXPECT_FALSE(context.Run([feature] { feature->Update(); }));
  DRX_var<DRXBaseUnknown> error = DRXAdopt(context.GetError());
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->IsAKindOf("DRXError"));
  DRXOMFailNext(DRXOMFailPoint::RaiseOtherInUpdate);
  DRXXHContext outer;
  // A raised object that is no host error is not absorbed; it leaves Run as an exception.
  EXPECT_THROW(outer.Run([feature] { feature->Update(); }), DRXRaisedObject);
  EXPECT_EQ(feature->Update(), S_OK);  // each switch fires once
}
