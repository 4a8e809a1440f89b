// Setting repositories: defaults, typed reads, commit and rollback, failures.
#include <gtest/gtest.h>

#include "DRXSettingRepository.h"

namespace {

// Exercises repositories in memory: one object per name, typed values with counts, and a committed
// state that Rollback returns to. Reads and writes return the number of values handled, or 0 when
// refused. Repositories are shared through GetRepository and several tests use the same name, so
// the fixture resets them after each test.
class HostSettings : public testing::Test {
 protected:
  void TearDown() override { DRXSettingRepository::ResetAllForTests(); }
};

TEST_F(HostSettings, OneRepositoryPerName) {
  DRXSettingRepository* a = DRXSettingRepository::GetRepository("BLXExtIOOptions", 0, 1, nullptr);
  ASSERT_NE(a, nullptr);
  // The name alone selects the repository; the additional arguments of the first call make no
  // difference.
  EXPECT_EQ(DRXSettingRepository::GetRepository("BLXExtIOOptions"), a);
  EXPECT_NE(DRXSettingRepository::GetRepository("BLXCLAShpAss"), a);
  EXPECT_EQ(a->GetName(), "BLXExtIOOptions");
  EXPECT_EQ(DRXSettingRepository::GetRepository(""), nullptr);
  EXPECT_EQ(DRXSettingRepository::GetRepository(nullptr), nullptr);
}

TEST_F(HostSettings, MissingKeysReadAsTheCallersDefault) {
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("HostSettingsTest");
  int value = 1;
  // A missing key counts as success and leaves the caller's value in place, so the result does not
  // tell whether the key exists. HasSetting does.
  EXPECT_EQ(r->ReadSetting("IdImportPoints", &value, 1), 1);
  EXPECT_EQ(value, 1);
  DRXString text("1");
  EXPECT_EQ(r->ReadSetting("Local", text), 1);
  EXPECT_EQ(text, "1");
}

TEST_F(HostSettings, TypedWritesAndReads) {
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("HostSettingsTest");
  const int pair[] = {2, -7};
  EXPECT_EQ(r->WriteSetting("Pair", pair, 2), 2);
  int read[3] = {0, 0, 99};
  // Three values are requested but two are stored, so the result is 2 and the third element keeps
  // its 99.
  EXPECT_EQ(r->ReadSetting("Pair", read, 3), 2) << "no more than stored";
  EXPECT_EQ(read[0], 2);
  EXPECT_EQ(read[1], -7);
  EXPECT_EQ(read[2], 99);
  const double tolerance = 0.001;
  EXPECT_EQ(r->WriteSetting("Tolerance", &tolerance, 1), 1);
  double d = 0;
  EXPECT_EQ(r->ReadSetting("Tolerance", &d, 1), 1);
  EXPECT_EQ(d, 0.001);
  EXPECT_EQ(r->WriteSetting("Local", DRXString("0")), 1);
  DRXString text("1");
  EXPECT_EQ(r->ReadSetting("Local", text), 1);
  EXPECT_EQ(text, "0");

  int asInt = 5;
  EXPECT_EQ(r->WriteSetting("Name", DRXString("abc")), 1);
  // Unlike a missing key, a stored value of the wrong kind makes the read fail with 0; the
  // caller's 5 stays.
  EXPECT_EQ(r->ReadSetting("Name", &asInt, 1), 0) << "a text does not read as a number";
  EXPECT_EQ(asInt, 5);
  // A null key, a null buffer and a count below 1 are each refused with 0.
  EXPECT_EQ(r->ReadSetting(nullptr, &asInt, 1), 0);
  EXPECT_EQ(r->ReadSetting("Pair", static_cast<int*>(nullptr), 1), 0);
  EXPECT_EQ(r->ReadSetting("Pair", read, 0), 0);
  EXPECT_EQ(r->WriteSetting("Pair", pair, -1), 0);
}

TEST_F(HostSettings, CommitRollbackAndAdministratorValues) {
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("HostSettingsTest");
  r->SetAdminSetting("Local", "1");
  r->WriteSetting("Local", DRXString("0"));
  r->Commit();
  r->WriteSetting("Local", DRXString("1"));
  r->WriteSetting("Extra", DRXString("x"));
  // The committed state holds Local as "0", so this undoes the later "1" and drops Extra.
  // ResetToAdminValues then puts the administrator's "1" in place of "0".
  r->Rollback();
  DRXString text;
  r->ReadSetting("Local", text);
  EXPECT_EQ(text, "0");
  EXPECT_FALSE(r->HasSetting("Extra"));
  r->ResetToAdminValues();
  r->ReadSetting("Local", text);
  EXPECT_EQ(text, "1");
  EXPECT_EQ(r->RemoveSetting("Local"), S_OK);
  // Removing an absent key gives S_FALSE, which is still a success code; SUCCEEDED would not tell
  // the two results apart.
  EXPECT_EQ(r->RemoveSetting("Local"), S_FALSE);
}

TEST_F(HostSettings, InjectedFailures) {
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("HostSettingsTest");
  const int one = 1;
  // The injected failure applies to one call: the next write returns 0 and creates no key, and the
  // same write then succeeds.
  DRXSettingRepository::FailNextWrite();
  EXPECT_EQ(r->WriteSetting("Key", &one, 1), 0);
  EXPECT_FALSE(r->HasSetting("Key"));
  EXPECT_EQ(r->WriteSetting("Key", &one, 1), 1);
  DRXSettingRepository::FailNextRead();
  int value = 0;
  // The failed read leaves value at 0 and the stored 1 intact, as the following read shows.
  EXPECT_EQ(r->ReadSetting("Key", &value, 1), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(r->ReadSetting("Key", &value, 1), 1);
  EXPECT_EQ(value, 1);
}

}  // namespace
