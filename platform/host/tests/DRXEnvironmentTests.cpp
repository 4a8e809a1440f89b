// Environment presence, values and removal.
#include <gtest/gtest.h>

#include "DRXEnvironment.h"

namespace {

// A variable assigned an empty value is removed, so one name can go from absent to set,
// overwritten and absent again, leaving nothing behind for later tests. Requests that are null,
// lack a name or lack an equals sign return -1.
TEST(HostEnvironment, PresenceValueAndRemoval) {
  EXPECT_EQ(DRXGetEnv("BLX_HOST_TEST_VARIABLE"), nullptr);
  ASSERT_EQ(DRXPutEnv("BLX_HOST_TEST_VARIABLE=some value=with equals"), 0);
  ASSERT_NE(DRXGetEnv("BLX_HOST_TEST_VARIABLE"), nullptr);
  // The first equals sign ends the name; later ones belong to the value.
  EXPECT_STREQ(DRXGetEnv("BLX_HOST_TEST_VARIABLE"), "some value=with equals");
  ASSERT_EQ(DRXPutEnv("BLX_HOST_TEST_VARIABLE=1"), 0);
  EXPECT_STREQ(DRXGetEnv("BLX_HOST_TEST_VARIABLE"), "1");
  ASSERT_EQ(DRXPutEnv("BLX_HOST_TEST_VARIABLE="), 0);
  EXPECT_EQ(DRXGetEnv("BLX_HOST_TEST_VARIABLE"), nullptr);
  EXPECT_EQ(DRXPutEnv("BLX_HOST_TEST_VARIABLE="), 0) << "removing an absent variable is fine";
}

TEST(HostEnvironment, MalformedRequests) {
  for (const char* bad : {static_cast<const char*>(nullptr), "", "NOEQUALS", "=value"})
    EXPECT_EQ(DRXPutEnv(bad), -1) << (bad ? bad : "null");
  EXPECT_EQ(DRXGetEnv(nullptr), nullptr);
  EXPECT_EQ(DRXGetEnv(""), nullptr);
}

}  // namespace
