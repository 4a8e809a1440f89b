// Deviations of a multi-selection gathered over its elements.
#include <gtest/gtest.h>

#include "BLXGSMMultiSelExtensionTestSupport.h"

using namespace BLXMultiSelTest;

// The elements are not updated here, so they have no cells to measure. The calls then return 1,
// which is no error, and must still reset their outputs.
TEST(GSMMultiSelDeviation, ElementsWithoutCellsGiveNothing) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1});
  BLXIDeviation_var deviation = As<BLXIDeviation>(ms);
  DRXCkeParm_var parameter;
  // Neither 5 is an expected result, so the -1.0 and 0 below must have been stored by the call.
  double value = 5.0;
  int kind = 5;
  EXPECT_EQ(deviation->GetMaxDeviation(0, parameter, value, kind), 1);
  EXPECT_FALSE(parameter);
  EXPECT_EQ(value, -1.0);
  EXPECT_EQ(kind, 0);
  // Both lists start filled, which makes the later check prove that they were emptied.
  std::vector<DRXMathPoint> points(2);
  BLXListOfParm parameters(1);
  EXPECT_EQ(deviation->GetGraphicalDeviations(0, points, parameters, kind), 1);
  EXPECT_TRUE(points.empty() && parameters.empty());
  int types = 0;
  EXPECT_EQ(deviation->NDeviationTypes(types), S_OK);
  EXPECT_EQ(types, 1);
}

// Elements 0 and 2 are built and element 1 is not, so the gathered result must come from the two
// built ones only.
TEST(GSMMultiSelDeviation, LargestDeviationOfTheBuiltElementsWins) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1, 2});
  const std::vector<DRXSpecObject*> elements = Elements(ms);
  ASSERT_EQ(elements[0]->Update(), S_OK);
  ASSERT_EQ(elements[2]->Update(), S_OK);
  // Known deviations on the two built elements; the third has no cells.
  As<BLXIAttributeAccess>(elements[0])->SetParmLengthAttrib(A::DeviationValue, 0.002, &IID_BLXISurfaceOffset2);
  // The magnitudes are compared, 0.007 against 0.002, but the result keeps its sign, hence -0.007.
  As<BLXIAttributeAccess>(elements[2])->SetParmLengthAttrib(A::DeviationValue, -0.007, &IID_BLXISurfaceOffset2);
  for (int k : {0, 2}) As<BLXIAttributeAccess>(elements[k])->SetPointAttrib(A::DeviationPosition, {1, 2, 3}, nullptr);
  // At 0.5 this would win over both others if the unbuilt element were counted.
  As<BLXIAttributeAccess>(elements[1])->SetParmLengthAttrib(A::DeviationValue, 0.5, &IID_BLXISurfaceOffset2);
  BLXIDeviation_var deviation = As<BLXIDeviation>(ms);
  DRXCkeParm_var parameter;
  double value = 0.0;
  int kind = 0;
  ASSERT_EQ(deviation->GetMaxDeviation(0, parameter, value, kind), S_OK);
  ASSERT_TRUE(parameter);
  EXPECT_NEAR(parameter->GetLengthValue(), -0.007, 1e-12);  // the largest in magnitude
  EXPECT_EQ(kind, 1);
  std::vector<DRXMathPoint> points;
  BLXListOfParm parameters;
  ASSERT_EQ(deviation->GetGraphicalDeviations(0, points, parameters, kind), S_OK);
  // Each built element contributes one point and one parameter, so two of each are expected from
  // three elements.
  EXPECT_EQ(points.size(), 2u);
  EXPECT_EQ(parameters.size(), 2u);
}
