// The retrieval object: current and all elements, input operations with their
// refusals, filling elements without input, and the contextual re-aggregation.
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXGSMMultiSelExtensionTestSupport.h"

using namespace BLXMultiSelTest;

// Drives the retrieval object on a multi-selection built by Part::NewMultiSel and compares its
// answers with what the support helpers read from the host interfaces. Without a component,
// GetCurrentElement must answer the first variant; with the variable-offset component it must
// answer the second one and report the switch.
TEST(MultiSelRetrieveObj, CurrentElementIsTheActiveVariantOrTheOneOfTheComponent) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1});
  BLXMultiSelRetrieveObj retrieve(ms);
  BLXIAttributeAccess_var current;
  // Starts as true, so that the first expectation of false can hold only if the call writes the
  // flag.
  bool switched = true;
  ASSERT_EQ(retrieve.GetCurrentElement(current, nullptr, &switched), S_OK);
  EXPECT_EQ(BLXGetSpecObject(current), Variant(ms, 1));
  EXPECT_FALSE(switched);
  ASSERT_EQ(retrieve.GetCurrentElement(current, &IID_BLXISurfaceOffset2Variable, &switched), S_OK);
  EXPECT_EQ(BLXGetSpecObject(current), Variant(ms, 2));
  EXPECT_TRUE(switched);
  BLXListOfSpecObj all;
  ASSERT_EQ(retrieve.GetAllElements(all), S_OK);
  ASSERT_EQ(all.size(), 4u);  // two variant elements, then the two elements
  EXPECT_EQ(BLXGetSpecObject(all[1]), Variant(ms, 2));
  // Variants take the indices 0 and 1, so index 3 is the second element holding an input, index 1
  // in the list of Elements.
  EXPECT_EQ(BLXGetSpecObject(all[3]), Elements(ms)[1]);
}

// Input operations refuse other types and empty lists without a host call.
struct InputRefusal {
  // Becomes the suffix of the test name, so it has to be unique and made of letters, digits or
  // underscores, as googletest demands.
  const char* name;
  // Receives the retrieval object and the datums 0 and 2. The first is already an input of the
  // multi-selection and the second is not, which lets one list serve the cases about inputs held
  // already.
  std::function<HRESULT(BLXMultiSelRetrieveObj&, const BLXListOfSpecObj&)> call;
};

class MultiSelRetrieveRefusals : public ::testing::TestWithParam<InputRefusal> {};

// Runs one refused call per parameter and requires E_FAIL. Comparing the element pointers before
// and after shows that no element was added, removed or recreated, and the input count that none
// was emptied.
TEST_P(MultiSelRetrieveRefusals, LeaveTheElementsAlone) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1});
  const std::vector<DRXSpecObject*> before = Elements(ms);
  BLXMultiSelRetrieveObj retrieve(ms);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(GetParam().call(retrieve, part.Surfaces({0, 2})), E_FAIL);
  EXPECT_EQ(Elements(ms), before);
  EXPECT_EQ(Inputs(ms).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MultiSelRetrieveRefusals,
    ::testing::Values(
        InputRefusal{"GetInputsOfTypeThree",
                     [](BLXMultiSelRetrieveObj& r, const BLXListOfSpecObj&) {
                       BLXListOfSpecObj out;
                       return r.GetInputs(3, out);
                     }},
        InputRefusal{"CountTypeZero",
                     [](BLXMultiSelRetrieveObj& r, const BLXListOfSpecObj&) {
                       int n = 0;
                       return r.CountInputs(0, n);
                     }},
        InputRefusal{"RemoveAllOfTypeThree",
                     [](BLXMultiSelRetrieveObj& r, const BLXListOfSpecObj&) { return r.RemoveAllInputs(3); }},
        InputRefusal{"AddEmptyList",
                     [](BLXMultiSelRetrieveObj& r, const BLXListOfSpecObj&) { return r.AddInputs({}, 1, true); }},
        InputRefusal{"RemoveEmptyList",
                     [](BLXMultiSelRetrieveObj& r, const BLXListOfSpecObj&) { return r.RemoveInputs({}, 1); }},
        InputRefusal{"AddAnInputHeldAlready",
                     [](BLXMultiSelRetrieveObj& r, const BLXListOfSpecObj& l) { return r.AddInputs(l, 1, false); }},
        InputRefusal{
            "ReplaceByAnInputHeldAlready",
            [](BLXMultiSelRetrieveObj& r, const BLXListOfSpecObj& l) { return r.ReplaceInput(l[1], l[0], 1); }},
        InputRefusal{"ReplaceOfTypeTwo", [](BLXMultiSelRetrieveObj& r,
                                            const BLXListOfSpecObj& l) { return r.ReplaceInput(l[0], l[1], 2); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MultiSelRetrieveObj, FillEmptyElementsCountsInputsOfTheTypeAsked) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1});
  // Both elements hold type-1 inputs; none holds one of type 2 (which the
  // surface-offset elements do not take): nothing is filled, nothing fails
  // for want of a type-1 slot.
  BLXMultiSelRetrieveObj retrieve(ms);
  // The value -1 shows that the refused call still writes its count, as 0.
  int used = -1;
  BLXAssertionRecorder hooks;
  EXPECT_EQ(retrieve.FillEmptyElements(part.Surfaces({3}), 2, used), E_FAIL);
  EXPECT_EQ(used, 0);
  // An element without a type-1 input is filled.
  ASSERT_EQ(As<DRXIGSMMultiSelAccess>(Elements(ms)[1])->SetElem(nullptr, 1), S_OK);
  // A second retrieval object is made after the element was emptied, so the result does not depend
  // on what the first one may hold.
  BLXMultiSelRetrieveObj again(ms);
  // Two surfaces are offered for one empty element: datum 3 takes the slot beside datum 0, datum 4
  // stays unused, and the count is 1.
  EXPECT_EQ(again.FillEmptyElements(part.Surfaces({3, 4}), 1, used), S_OK);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(Inputs(ms), (std::vector<DRXSpecObject*>{part.Datum(0), part.Datum(3)}));
}

TEST(MultiSelRetrieveObj, ObjectsOfTheCurrentElementMoveInFrontOfTheMultiSelection) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0});
  DRXSpecObject* owned = part.Model()->CreateBRepReference(part.Datum(1), 0, 0);
  DRXSpecObject* template1 = Variant(ms, 1);
  // Places the object under the first variant, the current element, which makes it a candidate for
  // the move.
  ASSERT_EQ(owned->SetParent(template1), S_OK);
  DRXSpecObject* parent = ms->GetParent();
  // Taken as a baseline after the setup, so that only the redraw caused by the re-aggregation is
  // counted.
  const int redraws = DRXRedrawCount(parent);
  EXPECT_EQ(BLXContextualReaggregateObject(ms, owned), S_OK);
  EXPECT_EQ(owned->GetParent(), parent);
  const auto& children = parent->GetChildren();
  const auto at = std::find(children.begin(), children.end(), owned);
  ASSERT_NE(at, children.end());
  EXPECT_EQ(*(at + 1), ms);  // just in front of the multi-selection
  EXPECT_EQ(DRXRedrawCount(parent), redraws + 1);
  // Not among the current element's descendants: 1, nothing moves.
  EXPECT_EQ(BLXContextualReaggregateObject(ms, part.Datum(2)), 1);
  // An empty list is a success with nothing to do, unlike the answer 1 for an object that does not
  // belong to the current element.
  EXPECT_EQ(BLXContextualReaggregateObjects(ms, {}), S_OK);
}
