// The selection sets of a multi-selection: the input set as a list of all
// inputs, the other answers forwarded to the current element.
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXGSMMultiSelExtensionTestSupport.h"

using namespace BLXMultiSelTest;

// The same set 0 is a list when asked of the multi-selection and a single input when asked of an
// element. Reading it returns all inputs, writing it exchanges them.
TEST(GSMMultiSelSelection, InputSetIsAListOnTheMultiSelectionAndSingleOnElements) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1, 2});
  BLXISelection_var selection = As<BLXISelection>(ms);
  // The starting values differ from the expected 0 and true, so both outputs must be stored by the
  // call.
  int attribute = -5;
  bool list = false;
  ASSERT_EQ(selection->GetSelectionSetAttribute(0, attribute, list, &IID_BLXISurfaceOffset2), S_OK);
  EXPECT_EQ(attribute, 0);
  EXPECT_TRUE(list);
  // The flag is still true from the call before, so the element has to store false itself.
  ASSERT_EQ(As<BLXISelection>(Elements(ms)[0])->GetSelectionSetAttribute(0, attribute, list, &IID_BLXISurfaceOffset2),
            S_OK);
  EXPECT_FALSE(list);
  int set = -1;
  // The reverse question: attribute 0, asked for as a list, leads back to set 0.
  EXPECT_EQ(selection->GetAttributeSelectionSet(0, true, &IID_BLXISurfaceOffset2, set), S_OK);
  EXPECT_EQ(set, 0);
  std::vector<int> types;
  bool multiple = false;
  ASSERT_EQ(selection->GetSelectionTypes(0, types, &IID_BLXISurfaceOffset2, &multiple, nullptr), S_OK);
  EXPECT_EQ(types, (std::vector<int>{5, 13}));
  EXPECT_TRUE(multiple);
  EXPECT_EQ(selection->GetNSelectionSets(&IID_BLXISurfaceOffset2Variable), 3);  // the variable element's sets

  BLXListOfSpecObj objects;
  ASSERT_EQ(selection->GetSelectionSet(0, objects, &IID_BLXISurfaceOffset2), S_OK);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(BLXGetSpecObject(objects[2]), part.Datum(2));
  const std::vector<DRXSpecObject*> elements = Elements(ms);
  // The inputs go from {0, 1, 2} to {0, 4, 2}. Only index 1 differs, so its element takes datum 4
  // and the element pointers stay the same, as with a write of the input attribute.
  ASSERT_EQ(selection->SetSelectionSet(0, part.Surfaces({0, 4, 2}), &IID_BLXISurfaceOffset2), S_OK);
  EXPECT_EQ(Elements(ms), elements);  // one input replaced, no element added or removed
  EXPECT_EQ(Inputs(ms)[1], part.Datum(4));
  int state = -1;
  bool flag = true;
  EXPECT_EQ(selection->GetSelectionSetState(0, &IID_BLXISurfaceOffset2, state, flag), S_OK);
}

// The methods that return a result code refuse a null component with E_INVALIDARG, while the two
// yes-or-no questions still answer.
TEST(GSMMultiSelSelection, RefusesNullComponentsAndRoleQuestions) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0});
  BLXISelection_var selection = As<BLXISelection>(ms);
  BLXListOfSpecObj objects;
  int attribute = 0, set = 0, state = 0;
  bool list = false, flag = false;
  EXPECT_EQ(selection->GetSelectionSet(0, objects, nullptr), E_INVALIDARG);
  EXPECT_EQ(selection->SetSelectionSet(0, objects, nullptr), E_INVALIDARG);
  EXPECT_EQ(selection->GetSelectionSetAttribute(0, attribute, list, nullptr), E_INVALIDARG);
  EXPECT_EQ(selection->GetAttributeSelectionSet(0, false, nullptr, set), E_INVALIDARG);
  EXPECT_EQ(selection->GetSelectionSetState(0, nullptr, state, flag), E_INVALIDARG);
  // A null component gives fixed answers here: a BRep selection is allowed, multiple objects are
  // not.
  EXPECT_TRUE(selection->BRepSelectionAllowed(0, nullptr));
  EXPECT_FALSE(selection->MultipleObjectsAllowed(0, nullptr));
  BLXAssertionRecorder hooks;
  EXPECT_EQ(selection->GetRoleSelectionSet(0, set), E_NOTIMPL);
  EXPECT_EQ(selection->GetRequestedBehavior(0, set), E_NOTIMPL);
  // Without an active element there is no current element.
  ASSERT_GE(As<BLXIMatrixConfiguration>(ms)->FinishConfiguration(), S_OK);
  // This method returns a count, so the missing current element shows as -1. The check has to come
  // last, because finishing the configuration leaves the multi-selection without an active
  // template.
  EXPECT_EQ(selection->GetNSelectionSets(&IID_BLXISurfaceOffset2), -1);
}
