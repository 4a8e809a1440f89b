// The output of a modelling step: reset, append (to itself too) and the
// withdrawal of objects that end.
#include "KorDMOutput.h"

#include <gtest/gtest.h>

#include "BLXbasicsTestSupport.h"
#include "KorDMObject.h"

namespace {

KorDMObject* output_test_object() {
  KorCgEntity* entity = basics_test_curve();
  return new KorDMObject(entity, nullptr);
}

}  // namespace

TEST(KorDMOutput, AppendKeepsOrderAndMergesTheMaps) {
  KorDMObject* a = output_test_object();
  KorDMObject* b = output_test_object();
  KorDMOutput first;
  KorDMOutput second;
  first.objects.append(a);
  second.objects.append(b);
  second.objects.append(a);
  second.map1.enter(b, nullptr);
  second.map2.enter(a, nullptr);
  first.append(second);
  EXPECT_EQ(first.objects, (KorArray<KorDMObject*>{a, b, a}));
  EXPECT_TRUE(first.map1.contains(b));
  EXPECT_TRUE(first.map2.contains(a));
  // Appending an output to itself copies it first: the list doubles.
  second.append(second);
  EXPECT_EQ(second.objects, (KorArray<KorDMObject*>{b, a, b, a}));
  first.reset();
  EXPECT_TRUE(first.objects.empty() && first.map1.empty() && first.map2.empty());
  KorDMOutput assigned;
  assigned = second;
  EXPECT_EQ(assigned.objects, second.objects);
  delete a;
  delete b;
}

TEST(KorDMOutput, AnObjectThatEndsLeavesEveryOutput) {
  KorDMObject* a = output_test_object();
  KorDMObject* b = output_test_object();
  KorDMOutput output;
  output.objects.append(a);
  output.objects.append(b);
  output.objects.append(a);
  output.map1.enter(a, nullptr);
  delete a;
  EXPECT_EQ(output.objects, (KorArray<KorDMObject*>{b}));
  EXPECT_FALSE(output.map1.contains(a));
  delete b;
  EXPECT_TRUE(output.objects.empty());
}
