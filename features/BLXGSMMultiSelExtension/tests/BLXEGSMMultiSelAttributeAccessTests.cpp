// The attribute access of a multi-selection of surface-offset elements: shared
// reads and writes, refused components, and the input attribute as the list of
// all inputs (reorder, exchange, empty, fill and add).
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXGSMMultiSelExtensionTestSupport.h"

using namespace BLXMultiSelTest;

// The constant template gets 1.5 directly and the multi-selection must read that value back, which
// shows who answers reads. The write of 2.0 through the multi-selection must then reach both
// templates and all three elements, the active template first.
TEST(GSMMultiSelAttributeAccess, SharedWriteReachesTemplatesAndElementsActiveFirst) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1, 2});
  ASSERT_TRUE(ms);
  ASSERT_EQ(Elements(ms).size(), 3u);
  BLXIAttributeAccess_var access = As<BLXIAttributeAccess>(ms);
  As<BLXIAttributeAccess>(Variant(ms, 1))
      ->SetParmLengthAttrib(A::OffsetDistanceConstant, 1.5, &IID_BLXISurfaceOffset2Shared);
  double read = 0.0;
  ASSERT_EQ(access->GetParmAttrib(A::OffsetDistanceConstant, read, &IID_BLXISurfaceOffset2Shared), S_OK);
  EXPECT_DOUBLE_EQ(read, 1.5);  // the active template's value

  // Taken after the direct write of 1.5, so the later comparison proves that the shared write
  // itself raised the active template's stamp.
  const long before = Variant(ms, 1)->GetChangeStamp();
  ASSERT_EQ(access->SetParmLengthAttrib(A::OffsetDistanceConstant, 2.0, &IID_BLXISurfaceOffset2Shared), S_OK);
  // Two templates and three elements make the five. Template 1 must stay at index 0, because the
  // stamp loop compares every later entry with five[0]; another order here would test a different
  // rule.
  std::vector<DRXSpecObject*> five{Variant(ms, 1), Variant(ms, 2)};
  for (DRXSpecObject* e : Elements(ms)) five.push_back(e);
  for (DRXSpecObject* f : five) EXPECT_DOUBLE_EQ(Distance(f), 2.0);
  // Active template first: the others were written after it.
  for (std::size_t i = 1; i < five.size(); ++i) EXPECT_GT(five[i]->GetChangeStamp(), five[0]->GetChangeStamp());
  EXPECT_GT(five[0]->GetChangeStamp(), before);
  // The write brought the elements up to date: each offsets its own surface by 2 mm.
  const std::vector<DRXSpecObject*> inputs = Inputs(ms);
  // Element i must belong to input i: the order of creation {0, 1, 2} is kept in both lists, so
  // the same index serves the element, its input and the datum.
  for (std::size_t i = 0; i < 3; ++i) {
    DRXSpecObject* e = Elements(ms)[i];
    EXPECT_TRUE(e->IsUpToDate());
    EXPECT_EQ(e->GetResultStatus(), 1);
    EXPECT_EQ(inputs[i], part.Datum(static_cast<int>(i)));
    EXPECT_LT(std::fabs(OffsetError(e, inputs[i], 2.0)), 0.01);
  }
}

// A refused call must also leave the elements as they were, so the return code and the stored flag
// are both checked. A component that is given but not served yields E_FAIL, a null one
// E_INVALIDARG.
TEST(GSMMultiSelAttributeAccess, WritesToOtherComponentsAreRefusedUnchanged) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1});
  BLXIAttributeAccess_var access = As<BLXIAttributeAccess>(ms);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(access->SetBoolAttrib(A::OffsetInvertFlagConstant, 1, &IID_BLXISurfaceOffset2), E_FAIL);
  for (DRXSpecObject* e : Elements(ms)) {
    // The 7 is neither flag value, so the check passes only if the getter really stores 0. A 1
    // here would mean that the refused write had still reached an element.
    unsigned char flag = 7;
    As<BLXIAttributeAccess>(e)->GetBoolAttrib(A::OffsetInvertFlagConstant, flag, &IID_BLXISurfaceOffset2);
    EXPECT_EQ(flag, 0);
  }
  unsigned char flag = 0;
  EXPECT_EQ(access->GetBoolAttrib(A::OffsetInvertFlagConstant, flag, &IID_BLXISurfaceOffset2), E_FAIL);
  EXPECT_EQ(access->SetIntAttrib(A::OffsetTypeValue, 2, nullptr), E_INVALIDARG);
  DRXBaseUnknown_var object;
  BLXListOfSpecObj list;
  // Single-object reads of the input attribute fail whether or not a list is passed, because on a
  // multi-selection the inputs are served through the list methods.
  EXPECT_EQ(access->GetSpecObjAttrib(0, object, &IID_BLXISurfaceOffset2, 1, &list), E_FAIL);
  EXPECT_EQ(access->GetSpecObjAttrib(0, object, &IID_BLXISurfaceOffset2, 0, nullptr), E_FAIL);
  EXPECT_EQ(access->SwapObjectsInList(0, 1, 2, &IID_BLXISurfaceOffset2), E_NOTIMPL);
  EXPECT_EQ(access->GetNDefinitionComponents(), 0);
  EXPECT_EQ(access->GetDefinitionComponentAccessKey(0), nullptr);
  // The approximation access answers through the current element's component.
  double tolerance = -1.0;
  ASSERT_EQ(As<BLXIApproximationAccess>(ms)->GetTolerance(tolerance), S_OK);
  // The tolerance is written to template 1 alone, through its own attribute access. Seeing 0.0375
  // through the multi-selection then shows that the approximation access asks the active template
  // and keeps no value of its own.
  ASSERT_EQ(As<BLXIAttributeAccess>(Variant(ms, 1))->SetDoubleAttrib(0, 0.0375, &IID_BLXIApproximation), S_OK);
  double doubled = tolerance;
  ASSERT_EQ(As<BLXIApproximationAccess>(ms)->GetTolerance(doubled), S_OK);
  EXPECT_DOUBLE_EQ(doubled, 0.0375);
}

TEST(GSMMultiSelAttributeAccess, ElementsRefuseDeletionAndTheirOwnInputsTwice) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1});
  // Starts as allowed, so the 0 expected below has to come from the element's answer.
  int allowed = 1;
  DRXUnicodeString message;
  As<DRXICCPable>(Elements(ms)[0])->CanBeDeleted({}, allowed, message);
  EXPECT_EQ(allowed, 0);
  EXPECT_FALSE(message.str().empty());
  // The host refuses an input it holds, a null input and other types.
  DRXIGSMMultiSel_var host = As<DRXIGSMMultiSel>(ms);
  EXPECT_EQ(host->AddInput(part.Datum(0), 1), E_FAIL);
  EXPECT_EQ(host->AddInput(nullptr, 1), E_FAIL);
  // Datum 3 is not held yet, so this refusal comes from the type 3 and not from the duplicate rule
  // tested with datum 0.
  EXPECT_EQ(host->AddInput(part.Datum(3), 3), E_FAIL);
  EXPECT_EQ(Elements(ms).size(), 2u);
}

// The steps build on each other: the inputs go from {0, 1, 2} through a mere reorder to {0, 3, 2}
// and then to none. A return of 1 means that nothing had to be done, S_OK that something changed.
// Moving a step changes which of the two is expected.
TEST(GSMMultiSelAttributeAccess, InputListWritesAddReplaceAndRemoveElements) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1, 2});
  BLXIAttributeAccess_var access = As<BLXIAttributeAccess>(ms);
  const std::vector<DRXSpecObject*> first = Elements(ms);
  // The ids are collected while the elements exist, because the removal at the end can only be
  // checked by looking them up in the model, not through the old pointers.
  std::vector<int> ids;
  for (DRXSpecObject* e : first) ids.push_back(e->GetId());

  // The same inputs in another order: nothing to do.
  EXPECT_EQ(access->SetListOfSpecObjAttrib(A::Surface, part.Surfaces({2, 0, 1}), &IID_BLXISurfaceOffset2), 1);
  EXPECT_EQ(Elements(ms), first);

  // One input exchanged: its element takes the new one, the others stay.
  ASSERT_EQ(access->SetListOfSpecObjAttrib(A::Surface, part.Surfaces({0, 3, 2}), &IID_BLXISurfaceOffset2), S_OK);
  // Comparing pointers shows that the exchange from datum 1 to datum 3 reused the element at index
  // 1 instead of deleting it and making another.
  EXPECT_EQ(Elements(ms), first);
  EXPECT_EQ(Inputs(ms), (std::vector<DRXSpecObject*>{part.Datum(0), part.Datum(3), part.Datum(2)}));
  // The exchanged element is updated explicitly before its geometry is measured. No distance was
  // set in this test, so the offset is checked against the initial 1 mm.
  ASSERT_EQ(first[1]->Update(), S_OK);
  EXPECT_EQ(first[1]->GetResultStatus(), 1);
  EXPECT_LT(std::fabs(OffsetError(first[1], part.Datum(3), 1.0)), 0.01);  // rebuilt on the new surface

  BLXListOfSpecObj read;
  ASSERT_EQ(access->GetListOfSpecObjAttrib(A::Surface, read, &IID_BLXISurfaceOffset2, 0), S_OK);
  EXPECT_EQ(read.size(), 3u);
  // With a last argument of 1 the list holds the elements themselves, so its first entry is
  // first[0] and not a datum.
  ASSERT_EQ(access->GetListOfSpecObjAttrib(A::Surface, read, &IID_BLXISurfaceOffset2, 1), S_OK);
  EXPECT_EQ(BLXGetSpecObject(read[0]), first[0]);
  int size = 0;
  EXPECT_EQ(access->GetListOfSpecObjSize(A::Surface, size, &IID_BLXISurfaceOffset2, 0), S_OK);
  EXPECT_EQ(size, 3);
  // The component of the inactive variant reads as an empty list.
  EXPECT_EQ(access->GetListOfSpecObjSize(A::Surface, size, &IID_BLXISurfaceOffset2Variable, 0), S_OK);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(access->SetListOfSpecObjAttrib(A::Surface, part.Surfaces({4}), &IID_BLXISurfaceOffset2Variable), E_FAIL);
  // The inactive component already reads as empty, so clearing it changes nothing and gives 1,
  // while giving it a surface is an error. The active inputs survive this call, as the S_OK of the
  // next clearing shows.
  EXPECT_EQ(access->SetListOfSpecObjAttrib(A::Surface, {}, &IID_BLXISurfaceOffset2Variable), 1);

  // An empty list removes every input and element; again, nothing to remove.
  EXPECT_EQ(access->SetListOfSpecObjAttrib(A::Surface, {}, &IID_BLXISurfaceOffset2), S_OK);
  EXPECT_TRUE(Elements(ms).empty());
  for (int id : ids) EXPECT_FALSE(part.Model()->Find(id));
  EXPECT_EQ(access->SetListOfSpecObjAttrib(A::Surface, {}, &IID_BLXISurfaceOffset2), 1);
}

// Two surfaces are written to a selection whose only element has lost its input. The element's
// distance tells which path was taken: 2.5 for the filled one, 1.0 for the added one.
TEST(GSMMultiSelAttributeAccess, NewInputsFillAnEmptyElementFirstAndOnlyAddedOnesArePostProcessed) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0});
  BLXIGSMMultiSelVariantManager_var variants = As<BLXIGSMMultiSelVariantManager>(ms);
  ASSERT_EQ(variants->SetVariant(2), S_OK);
  // The variable template's distances differ from the shared distance (1 mm).
  for (int i = 0; i < 4; ++i)
    As<BLXIAttributeAccess>(Variant(ms, 2))->SetParmLengthAttrib(i, 2.5, &IID_BLXISurfaceOffset2Variable);
  DRXSpecObject* kept = Elements(ms).at(0);
  ASSERT_EQ(As<DRXIGSMMultiSelAccess>(kept)->SetElem(nullptr, 1), S_OK);  // an element without input
  // The element still exists but counts no input, which is the state the list write below has to
  // fill.
  ASSERT_EQ(Inputs(ms).size(), 0u);

  BLXIAttributeAccess_var access = As<BLXIAttributeAccess>(ms);
  // The first surface goes into the empty element and the second needs a new one, so 1 element
  // becomes 2 and the kept one stays at index 0.
  ASSERT_EQ(access->SetListOfSpecObjAttrib(A::Surface, part.Surfaces({1, 2}), &IID_BLXISurfaceOffset2Variable), S_OK);
  const std::vector<DRXSpecObject*> elements = Elements(ms);
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0], kept);
  EXPECT_EQ(Inputs(ms), (std::vector<DRXSpecObject*>{part.Datum(1), part.Datum(2)}));
  auto distance = [](DRXSpecObject* e) {
    // A read that stores nothing leaves 0.0, which matches neither 2.5 nor 1.0 and so fails the
    // test.
    double d = 0.0;
    As<BLXIAttributeAccess>(e)->GetParmAttrib(0, d, &IID_BLXISurfaceOffset2Variable);
    return d;
  };
  EXPECT_DOUBLE_EQ(distance(elements[0]), 2.5);  // filled: the template's values
  EXPECT_DOUBLE_EQ(distance(elements[1]), 1.0);  // added: post-processed from the shared distance
}

// The part is written, destroyed and read back, so whatever is found afterwards comes from the
// file alone.
TEST(GSMMultiSelAttributeAccess, MultiSelectionSavedInAPartFileKeepsElementsAndInputs) {
  // This has to be a writable array, because mkdtemp replaces the X characters in place with the
  // name of the folder it creates.
  char pattern[] = "/tmp/blxmsXXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  const std::string path = folder + "/part.DRXPart";
  // Declared outside the block, since the id is the only handle on the multi-selection that
  // outlives the first part.
  int id = 0;
  {
    Part part;
    DRXSpecObject* ms = part.NewMultiSel({0, 2});
    id = ms->GetId();
    std::string message;
    ASSERT_TRUE(DRXWritePartFile(*part.Document(), path.c_str(), message)) << message;
  }
  std::string message;
  DRX_var<DRXDocument> read = DRXAdopt(DRXReadPartFile(path.c_str(), message));
  ASSERT_TRUE(read) << message;
  DRXSpecObject* ms = DRXGetPartModel(read)->Find(id);
  ASSERT_TRUE(ms);
  ASSERT_EQ(Elements(ms).size(), 2u);
  const std::vector<DRXSpecObject*> inputs = Inputs(ms);
  ASSERT_EQ(inputs.size(), 2u);
  // The inputs are compared by name, as the datums of the first part are gone. The names count
  // from 1, so the indices 0 and 2 used above become Datum1 and Datum3.
  EXPECT_EQ(inputs[0]->GetDatumBody()->GetName(), "Datum1");
  EXPECT_EQ(inputs[1]->GetDatumBody()->GetName(), "Datum3");
  // The file has to go first, because rmdir removes only an empty folder.
  std::remove(path.c_str());
  ::rmdir(folder.c_str());
}
