// Path services: splitting, resolving, file information and access.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DRXPaths.h"

namespace {

// Checks path functions against a table of split cases and against real entries such as /,
// /dev/null and the temporary folder. SplitCase holds a path with its expected parts and feeds the
// parameterised test. The other functions return 0 or -1, and the refusal of a write access is a
// switch outside the test that the next write check uses up.
struct SplitCase {
  const char* path;
  const char* folder;
  const char* name;
};

class DRXSplitPathTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(DRXSplitPathTable, SplitsAtTheLastSeparator) {
  // The non-empty start values show that both outputs are overwritten, even when a part is empty
  // or the path is null.
  DRXString folder("x"), name("y");
  DRXSplitPath(GetParam().path, folder, name);
  EXPECT_EQ(folder, GetParam().folder);
  EXPECT_EQ(name, GetParam().name);
}

// The separator is dropped from the folder unless the folder is the root: "/a/b/" gives "/a/b" and
// an empty name, but "/c.blix" gives "/".
INSTANTIATE_TEST_SUITE_P(Paths, DRXSplitPathTable,
                         ::testing::Values(SplitCase{"/a/b/c.blix", "/a/b", "c.blix"},
                                           SplitCase{"c.blix", "", "c.blix"}, SplitCase{"/c.blix", "/", "c.blix"},
                                           SplitCase{"/a/b/", "/a/b", ""}, SplitCase{"", "", ""},
                                           SplitCase{nullptr, "", ""}));

TEST(DRXPaths, RealPathHasNoTrailingSeparatorAndResolvesDots) {
  const std::string tmp = std::filesystem::temp_directory_path().string();
  DRXString resolved;
  ASSERT_EQ(DRXGetRealPath(DRXString(tmp + "/./"), resolved), 0);
  EXPECT_NE(resolved.str().back(), '/');
  // A failed call must leave this text as it is, both for a missing folder and for an empty path.
  DRXString untouched("keep");
  EXPECT_EQ(DRXGetRealPath(DRXString("/no/such/folder/here"), untouched), -1);
  EXPECT_EQ(untouched, "keep");
  EXPECT_EQ(DRXGetRealPath(DRXString(), untouched), -1);
}

TEST(DRXPaths, FileInfoMarksFolders) {
  DRXFileInfo info;
  ASSERT_EQ(DRXGetFileInfo("/", info), 0);
  EXPECT_NE(info.mode & DRXFileInfoDirectory, 0u);
  ASSERT_EQ(DRXGetFileInfo("/dev/null", info), 0);
  EXPECT_EQ(info.mode & DRXFileInfoDirectory, 0u);
  EXPECT_EQ(DRXGetFileInfo("/no/such/file", info), -1);
  EXPECT_EQ(DRXGetFileInfo(nullptr, info), -1);
}

TEST(DRXPaths, WriteAccessCanBeRefusedOnce) {
  const std::string tmp = std::filesystem::temp_directory_path().string();
  // Mode 2 asks for write access and mode 0 for existence, as with POSIX access. Mode 9 has a bit
  // outside the valid range 0 to 7 and is refused.
  EXPECT_EQ(DRXFileAccess(tmp.c_str(), 2), 0);
  DRXRefuseNextWriteAccess();
  EXPECT_EQ(DRXFileAccess(tmp.c_str(), 2), -1);
  EXPECT_EQ(DRXFileAccess(tmp.c_str(), 2), 0);
  EXPECT_EQ(DRXFileAccess("/no/such/folder", 0), -1);
  EXPECT_EQ(DRXFileAccess(tmp.c_str(), 9), -1);
  // Clearing the switches keeps an armed refusal from reaching a later test.
  DRXClearPathSwitches();
}

}  // namespace
