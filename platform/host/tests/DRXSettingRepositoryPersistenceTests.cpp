// Setting repositories saved under DRX_SETTINGS_PATH and read back on first use.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DRXEnvironment.h"
#include "DRXSettingRepository.h"

namespace {

// A temporary settings folder named by DRX_SETTINGS_PATH for the life of the object.
class ScopedSettingsFolder {
 public:
  // Remembers any earlier value of the variable before replacing it, so that the destructor can
  // put it back.
  ScopedSettingsFolder() {
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/drxsettingsXXXXXX";
    folder_ = ::mkdtemp(pattern);
    const char* old = DRXGetEnv("DRX_SETTINGS_PATH");
    had_ = old != nullptr;
    // The text is copied now because the variable that old points to is about to change.
    if (had_) old_ = old;
    DRXPutEnv(("DRX_SETTINGS_PATH=" + folder_).c_str());
  }
  ~ScopedSettingsFolder() {
    // The temporary string behind c_str() lives until the end of the full expression, so the
    // pointer is valid during the call. Without an earlier value the empty assignment removes the
    // variable.
    DRXPutEnv(had_ ? ("DRX_SETTINGS_PATH=" + old_).c_str() : "DRX_SETTINGS_PATH=");
    std::filesystem::remove_all(folder_);
    // Repositories outlive a test, so they are reset here to keep one test's values out of the
    // next.
    DRXSettingRepository::ResetAllForTests();
  }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string old_;
  bool had_ = false;
};

TEST(DRXSettingRepositoryPersistence, SavedValuesReadBackAfterReload) {
  ScopedSettingsFolder folder;
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("PersistA");
  ASSERT_NE(r, nullptr);
  const int values[] = {7, -3};
  ASSERT_EQ(r->WriteSetting("Numbers", values, 2), 2);
  // Tab and newline separate fields and lines in the file and the backslash starts an escape, so
  // this text reads back only if all three are escaped on saving.
  ASSERT_EQ(r->WriteSetting("Text", DRXString("a\tb\\c\nd")), 1);
  ASSERT_EQ(r->SaveRepository(), S_OK);
  r->WriteSetting("Numbers", values, 1);  // not saved: lost by the reload
  ASSERT_EQ(r->Reload(), S_OK);
  int read[2] = {0, 0};
  EXPECT_EQ(r->ReadSetting("Numbers", read, 2), 2);
  EXPECT_EQ(read[0], 7);
  EXPECT_EQ(read[1], -3);
  DRXString text;
  EXPECT_EQ(r->ReadSetting("Text", text), 1);
  EXPECT_EQ(text, "a\tb\\c\nd");
}

TEST(DRXSettingRepositoryPersistence, UnsavedRepositoryReloadsEmpty) {
  ScopedSettingsFolder folder;
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("PersistB");
  const int v = 5;
  r->WriteSetting("K", &v, 1);
  // Commit keeps the value in memory only; the file is written by SaveRepository. With no file to
  // read, Reload leaves the repository empty.
  r->Commit();
  r->Reload();
  EXPECT_FALSE(r->HasSetting("K"));
}

TEST(DRXSettingRepositoryPersistence, MalformedLinesAreSkipped) {
  ScopedSettingsFolder folder;
  {
    std::ofstream out(folder.Folder() + "/PersistC.drxsettings");
    // After the header come one valid line, a key with the unknown escape \q, a line with an empty
    // key, and a key that ends in an unfinished escape with no value.
    out << "DRXSettings 1\nGood\t4\nBad\\q\t1\n\t9\nAlso\\\n";
  }
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("PersistC");
  r->Reload();
  int v = 0;
  EXPECT_EQ(r->ReadSetting("Good", &v, 1), 1);
  EXPECT_EQ(v, 4);
  EXPECT_FALSE(r->HasSetting("Bad\\q"));
  EXPECT_FALSE(r->HasSetting(""));
}

TEST(DRXSettingRepositoryPersistence, FileWithoutHeaderIsIgnored) {
  ScopedSettingsFolder folder;
  {
    std::ofstream out(folder.Folder() + "/PersistD.drxsettings");
    // The line would be valid below the header "DRXSettings 1"; without that header the whole file
    // is ignored.
    out << "Key\t1\n";
  }
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("PersistD");
  r->Reload();
  EXPECT_FALSE(r->HasSetting("Key"));
}

TEST(DRXSettingRepositoryPersistence, UnwritableFolderFailsTheSave) {
  ScopedSettingsFolder folder;
  // /dev/null is not a folder, so nothing can be created below it whatever rights the process has.
  // The guard object still restores the value from before the test.
  DRXPutEnv("DRX_SETTINGS_PATH=/dev/null/none");
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("PersistE");
  const int v = 1;
  r->WriteSetting("K", &v, 1);
  EXPECT_EQ(r->SaveRepository(), E_FAIL);
  int read = 0;
  EXPECT_EQ(r->ReadSetting("K", &read, 1), 1);  // still committed in memory
  EXPECT_EQ(read, 1);
}

TEST(DRXSettingRepositoryPersistence, NamesThatAreNoFileNamesAreNotStored) {
  ScopedSettingsFolder folder;
  // A name with a separator could lead out of the settings folder, so it gets a null path. Dots
  // within a name are allowed, as Good.Name shows.
  EXPECT_TRUE(DRXSettingRepository::GetStoragePath("../escape").IsNull());
  EXPECT_TRUE(DRXSettingRepository::GetStoragePath("a/b").IsNull());
  EXPECT_EQ(DRXSettingRepository::GetStoragePath("Good.Name").str(), folder.Folder() + "/Good.Name.drxsettings");
}

}  // namespace
