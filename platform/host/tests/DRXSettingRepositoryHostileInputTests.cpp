// Writes of values that could not be read back: refused as a whole, and the
// key keeps what it held.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DRXSettingRepository.h"

namespace {

class HostileSettings : public testing::Test {
 protected:
  void TearDown() override { DRXSettingRepository::ResetAllForTests(); }
};

TEST_F(HostileSettings, NonFiniteValuesAreRefusedWithoutTouchingTheKey) {
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("HostileSettingsTest");
  ASSERT_NE(r, nullptr);
  const double stored[] = {0.25, -3.0};
  ASSERT_EQ(r->WriteSetting("Pair", stored, 2), 2);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double hostile[][2] = {{1.0, nan}, {nan, 1.0}, {1.0, inf}, {-inf, 1.0}};
  for (const auto& values : hostile) {
    EXPECT_EQ(r->WriteSetting("Pair", values, 2), 0) << values[0] << " " << values[1];
    double read[2] = {9.0, 9.0};
    EXPECT_EQ(r->ReadSetting("Pair", read, 2), 2);
    EXPECT_EQ(read[0], 0.25);
    EXPECT_EQ(read[1], -3.0);
    EXPECT_EQ(r->WriteSetting("Fresh", values, 2), 0);
    EXPECT_FALSE(r->HasSetting("Fresh")) << "a refused write creates no key";
  }
  // Extreme finite values still go through and read back exactly.
  const double extreme[] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
  ASSERT_EQ(r->WriteSetting("Extreme", extreme, 2), 2);
  double read[2] = {0.0, 0.0};
  ASSERT_EQ(r->ReadSetting("Extreme", read, 2), 2);
  EXPECT_EQ(read[0], extreme[0]);
  EXPECT_EQ(read[1], extreme[1]);
}

}  // namespace
