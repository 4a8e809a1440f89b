// Display properties and result description of a multi-selection.
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXGSMMultiSelExtensionTestSupport.h"

using namespace BLXMultiSelTest;

// A property written through the multi-selection must arrive at template 1 and both elements, but
// not at the template of the inactive variant.
TEST(GSMMultiSelPropertyAccess, SettersReachTheCurrentElementAndEveryElement) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1});
  BLXIPropertyAccess_var properties = As<BLXIPropertyAccess>(ms);
  ASSERT_EQ(properties->SetBoolProperty(3, 1), S_OK);
  ASSERT_EQ(properties->SetDoubleProperty(0, 4.5), S_OK);
  // Template 1 is the current element while variant 1 is active, so it is checked together with
  // the elements.
  std::vector<DRXSpecObject*> touched{Variant(ms, 1)};
  for (DRXSpecObject* e : Elements(ms)) touched.push_back(e);
  for (DRXSpecObject* f : touched) {
    unsigned char uv = 0;
    double scale = 0.0;
    As<BLXIPropertyAccess>(f)->GetBoolProperty(3, uv);
    As<BLXIPropertyAccess>(f)->GetDoubleProperty(0, scale);
    EXPECT_EQ(uv, 1);
    EXPECT_DOUBLE_EQ(scale, 4.5);
  }
  double scale = 0.0;
  // Unlike the shared offset distance, which is written to both templates, a display property
  // leaves template 2 at its 1.0.
  As<BLXIPropertyAccess>(Variant(ms, 2))->GetDoubleProperty(0, scale);
  EXPECT_DOUBLE_EQ(scale, 1.0);  // the other variant element is not an element
  unsigned char uv = 0;
  EXPECT_EQ(properties->GetBoolProperty(3, uv), S_OK);
  EXPECT_EQ(uv, 1);
  // The surface-offset features have no long properties: the first refusal ends the walk.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(properties->SetDRXLONG32Property(0, 3), E_FAIL);
  EXPECT_EQ(properties->SetDefaults(), E_FAIL);
}

// The two list methods differ in what they take: the additional results include elements that were
// never updated, the result bodies only built ones.
TEST(GSMMultiSelResultDescription, DescribesWireframeAndAppendsElements) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1});
  BLXIResultDescription_var description = As<BLXIResultDescription>(ms);
  DRXUnicodeString text;
  int may = 0;
  description->GetResultTypeDescription(text);
  description->MayResultBeMultidimensional(may);
  EXPECT_EQ(text.str(), "Wireframe");
  EXPECT_EQ(may, 1);
  auto* results = dynamic_cast<BLXEGSMMultiSelResultDescription*>(description.get());
  ASSERT_TRUE(results);
  // The list starts with one foreign object. Appending two elements gives 3, with the foreign one
  // still at index 0, so the call must not clear its argument.
  BLXListOfSpecObj objects = part.Surfaces({4});
  ASSERT_EQ(results->GetListOfAdditionalResultSpecObjects(objects, 0), S_OK);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(BLXGetSpecObject(objects[0]), part.Datum(4));
  BLXListOfSpecObj bodies;
  // Only the second element is updated, which is why one body is expected and why it is that
  // element.
  ASSERT_EQ(Elements(ms)[1]->Update(), S_OK);
  ASSERT_EQ(results->GetResultBodies(bodies), S_OK);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(BLXGetSpecObject(bodies[0]), Elements(ms)[1]);
}
