// The framework's multi-selection services on the test feature type:
// propagation filtered by attribute type, display properties carried along,
// selection sets from the definitions, and the conversion's factory servant.
#include <gtest/gtest.h>

#include "BLXFeatureSupportTestSupport.h"
#include "BLXGSMMultiSelAccessBase.h"

using namespace BLXSupportTest;

namespace {
// Gives the test feature its selection interface; the tests reach it through BLXISelection_var on
// the spec object.
DRXBaseUnknown* CreateSelection(DRXBaseUnknown* e) {
  return DRXNew<BLXFeatureSelection>(e);
}
// Adding an interface to the test type changes nothing the other cases use.
const bool g_selectionRegistered = DRXDictionary::Register("BLXSupportTestLT", IID_BLXISelection, CreateSelection);
}  // namespace

TEST(GSMMultiSelFramework, PropagationFilterNamesAttributeTypesByNumber) {
  Part part;
  DRXSpecObject* from = part.New();
  DRXSpecObject* to = part.New();
  ASSERT_TRUE(from && to);
  // Both values differ from the defaults 7 and 2.5, so the target shows which of them were copied.
  Access(from)->SetIntAttrib(0, 11, nullptr);
  Access(from)->SetParmLengthAttrib(0, 4.0, nullptr);
  // The propagation methods are called on the base class, hence the cast. The handle is a
  // temporary, so base depends on the feature keeping its attribute object alive.
  auto* base = dynamic_cast<BLXFeatureAttributeBase*>(Access(from).get());
  const GUID* own[] = {&kOwn};
  const BLXListOfInt parameters{10, 11};
  // Copies the own component but limits it to the listed attribute types: the length changes from
  // 2.5 to 4.0 while the count keeps its default 7.
  ASSERT_EQ(base->PropagateFeatureAttributes(to, 0, own, 1, &parameters), S_OK);
  int count = 0;
  double length = 0.0;
  Access(to)->GetIntAttrib(0, count, nullptr);
  Access(to)->GetParmAttrib(0, length, nullptr);
  EXPECT_EQ(count, 7);  // ints are type 2: not copied
  EXPECT_DOUBLE_EQ(length, 4.0);
  // A null filter sets no limit, so now the integer goes over too.
  ASSERT_EQ(base->PropagateFeatureAttributes(to, 0, own, 1, nullptr), S_OK);
  Access(to)->GetIntAttrib(0, count, nullptr);
  EXPECT_EQ(count, 11);

  // Written straight to the spec object under the property interface's identifier, as the test
  // feature has no component for it. The copy is looked up under the same identifier, type and
  // index.
  from->SetAttribute(IID_BLXIPropertyAccess, DRXAttrType::Bool, 2, DRXAttrValue{{1.0}, {}, {}, {}});
  ASSERT_EQ(base->PropagateGraphicProperties(to), S_OK);
  const DRXAttrValue* carried = to->FindAttribute(IID_BLXIPropertyAccess, DRXAttrType::Bool, 2);
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->numbers, std::vector<double>{1.0});
  EXPECT_EQ(base->PropagateGraphicProperties(nullptr), E_FAIL);
}

TEST(GSMMultiSelFramework, SelectionSetsFollowTheDefinitions) {
  ASSERT_TRUE(g_selectionRegistered);
  Part part;
  DRXSpecObject* feature = part.New();
  BLXISelection_var selection(static_cast<DRXBaseUnknown*>(feature));
  ASSERT_TRUE(selection);
  // Both start opposite to the expected answer, so the checks hold only if the call writes them.
  int attribute = -1;
  bool list = true;
  // Set 0 leads to the single attribute "Input"; its accepted types, read below, are those of
  // kTypes.
  ASSERT_EQ(selection->GetSelectionSetAttribute(0, attribute, list, nullptr), S_OK);
  EXPECT_EQ(attribute, 0);
  EXPECT_FALSE(list);
  std::vector<int> types;
  EXPECT_EQ(selection->GetSelectionTypes(0, types, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(types, std::vector<int>{5});
  const BLXListOfSpecObj one{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(part.Datum()))};
  ASSERT_EQ(selection->SetSelectionSet(0, one, nullptr), S_OK);
  BLXListOfSpecObj read;
  ASSERT_EQ(selection->GetSelectionSet(0, read, nullptr), S_OK);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(BLXGetSpecObject(read[0]), part.Datum());
  EXPECT_EQ(BLXCheckSelectionForSelectionSet(selection, one, 0, nullptr, 1, 0, 0), S_OK);
  EXPECT_EQ(selection->SetSelectionSet(0, {one[0], one[0]}, nullptr), E_FAIL);  // a single attribute
  // Index 7 is beyond the one set this feature has.
  EXPECT_EQ(selection->GetSelectionSet(7, read, nullptr), E_FAIL);
  // "Input" alone forms a selection set; the list "Subs" of the same component does not count as
  // one.
  EXPECT_EQ(selection->GetNSelectionSets(nullptr), 1);
  EXPECT_EQ(selection->GetRoleSelectionSet(0, attribute), E_NOTIMPL);
}

TEST(GSMMultiSelFramework, FactoryServantOnlyForTheFeatureFactory) {
  DRXBaseUnknown_var servant;
  EXPECT_EQ(BLXCreateCLAShpFactoryServant(IID_BLXIFeatureFactory, servant), S_OK);
  EXPECT_TRUE(BLXIFeatureFactory_var(servant.get()));
  // servant still holds the factory from the first call, so the check after this line shows that a
  // refused interface also empties the output.
  EXPECT_EQ(BLXCreateCLAShpFactoryServant(IID_BLXISelection, servant), E_FAIL);
  EXPECT_FALSE(servant);
  // A null type name or creation function is turned down with false and not stored.
  EXPECT_FALSE(BLXRegisterGSMMultiSelTest(nullptr, nullptr));
  EXPECT_EQ(BLXFindGSMMultiSelTest("BLXSupportTestNoSuchLT"), nullptr);
  EXPECT_EQ(BLXMakeGSMMultiSel(nullptr), nullptr);
}
