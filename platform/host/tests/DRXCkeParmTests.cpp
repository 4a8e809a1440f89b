// Knowledge parameters: readings, value texts, refusals of non-finite values,
// manipulators and the factories' failure switches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DRXCkeParm.h"

namespace {
// Takes over the reference that came with the factory's pointer. Null is allowed and gives an
// empty handle, which the failure test relies on.
DRXCkeParm_var Adopted(DRXCkeParm* parameter) {
  return DRXAdopt(parameter);
}
}  // namespace

TEST(HostCkeParm, ReadingsAndTextsFollowTheKind) {
  DRXCkeParmFactory* factory = DRXGetVolatileParmFactory();
  ASSERT_NE(factory, nullptr);
  const DRXCkeParmDictionary* d = DRXCkeParmDictionary::Get();
  struct Row {
    DRXCkeParm_var parameter;
    double lengthReading;
    const char* text;
  };
  // Inputs are in metres, square metres and radians. The length reading is in millimetres, so
  // 0.025 reads 25, while the other kinds read back unchanged. The area text scales by 1000 twice:
  // 2.0 becomes 2e+06mm2. Half of pi is shown as 90deg.
  const Row rows[] = {
      {Adopted(factory->CreateLength("L", 0.025)), 25.0, "25mm"},
      {Adopted(factory->CreateAngle("A", std::acos(-1.0) / 2)), std::acos(-1.0) / 2, "90deg"},
      {Adopted(factory->CreateDimension("S", 2.0, d->FindMagnitude("AREA"))), 2.0, "2e+06mm2"},
      {Adopted(factory->CreateDimension("R", 1.5, d->FindMagnitude("DIMENSIONLESS"))), 1.5, "1.5"},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(r.parameter);
    EXPECT_DOUBLE_EQ(r.parameter->GetLengthValue(), r.lengthReading);
    EXPECT_EQ(r.parameter->GetValueText(), r.text);
  }
  // Indexes refer to the order of the table: 3 is the dimensionless row and 0 the length.
  EXPECT_TRUE(rows[3].parameter->GetType()->IsAKindOf(d->GetMagnitudeType()));
  EXPECT_FALSE(rows[0].parameter->GetType()->IsAKindOf(d->GetRealType()));
}

TEST(HostCkeParm, NonFiniteValuesAreRefused) {
  DRXCkeParmFactory* factory = DRXGetVolatileParmFactory();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(factory->CreateLength("L", nan), nullptr);
  DRXCkeParm_var p = Adopted(factory->CreateLength("L", 1.0));
  EXPECT_EQ(p->SetValue(std::numeric_limits<double>::infinity()), E_FAIL);
  // A refused SetValue must leave the earlier value in place.
  EXPECT_EQ(p->GetValue(), 1.0);
  DRXCkeParmManipulator_var m = DRXAdopt(factory->CreateManipulator());
  // The arguments are low value, low code, high value and high code; one non-finite bound is
  // enough for refusal.
  EXPECT_EQ(m->SetRange(nan, 3, 1.0, 0), E_FAIL);
  EXPECT_EQ(m->SetStep(nan), E_FAIL);
  EXPECT_FALSE(m->HasStep());
}

TEST(HostCkeParm, ManipulatorKeepsRangeAndSteps) {
  DRXCkeParmManipulator_var m = DRXAdopt(DRXGetVolatileParmFactory()->CreateManipulator());
  ASSERT_EQ(m->SetRange(0.0, 3, 9999.0, 0), S_OK);
  double low, high;
  int lowCode, highCode;
  m->GetRange(low, lowCode, high, highCode);
  EXPECT_EQ(lowCode, 3);
  EXPECT_EQ(high, 9999.0);
  m->SetStep(1.0);
  // Steps add up instead of replacing one another, so two are listed. SetCurrentStep then picks
  // 1.0 from them without adding a third.
  m->SetStep(0.5);
  m->SetCurrentStep(1.0);
  EXPECT_EQ(m->GetSteps().size(), 2u);
  EXPECT_EQ(m->GetCurrentStep(), 1.0);
}

TEST(HostCkeParm, FailureSwitchesFailTheNextCallOnce) {
  // An armed switch is used up by the next call: the first request gives null and the second
  // works.
  DRXCkeFailNext(DRXCkeFailPoint::VolatileFactory);
  EXPECT_EQ(DRXGetVolatileParmFactory(), nullptr);
  EXPECT_NE(DRXGetVolatileParmFactory(), nullptr);
  DRXCkeFailNext(DRXCkeFailPoint::CreateParm);
  EXPECT_EQ(DRXGetVolatileParmFactory()->CreateLength("L", 1.0), nullptr);
  // The switch was spent by CreateLength, so this null comes from copying a null parameter.
  DRXCkeParm_var copy = Adopted(DRXGetVolatileParmFactory()->Copy(nullptr, false));
  EXPECT_FALSE(copy);
  DRXCkeClearFailures();
}
