// Tests of the protocol-file table (slots and result codes, user integers),
// the progress handler that never cancels, and the file-location entry
// points. The table is process-wide: every test closes what it opened and
// puts the user integers back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "KorUtmProtocol.h"

namespace {
namespace fs = std::filesystem;

// Restores the protocol table while alive: slots that were free at the start
// are closed and freed at the end, and the user integers get their values
// back.
class ProtocolTableGuard {
 public:
  ProtocolTableGuard() {
    for (int i = 0; i < 10; ++i) {
      ints_[i] = KorUtm_Protocol::get_user_int(i);
      was_free_[i] = KorUtm_Protocol::get_file_pointer(i) == nullptr;
    }
    static int counter = 0;
    folder_ =
        fs::temp_directory_path() / ("korutm_protocol_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(folder_);
  }
  ~ProtocolTableGuard() {
    for (int i = 0; i < 10; ++i) {
      KorUtm_Protocol::set_user_int(i, ints_[i]);
      if (was_free_[i]) KorUtm_Protocol::close_file(KorUtm_Protocol::get_file_pointer(i));
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string file(const char* name) const { return (folder_ / name).string(); }
  // A slot that is free now (the table may be used by the program around).
  int free_slot() const {
    for (int i = 9; i >= 0; --i) {
      if (!KorUtm_Protocol::get_file_pointer(i)) return i;
    }
    return -1;
  }

 private:
  int ints_[10];
  bool was_free_[10];
  fs::path folder_;
};
}  // namespace

TEST(KorUtmProtocol, OpenFileResultCodes) {
  ProtocolTableGuard guard;
  const int slot = guard.free_slot();
  ASSERT_GE(slot, 0);
  const std::string path = guard.file("p.txt");
  FILE* marker = reinterpret_cast<FILE*>(&guard);  // never dereferenced
  struct Case {
    const char* what;
    const char* path;
    const char* mode;
    int index;
    KorUtm_Protocol::eRet code;
  };
  const std::string missing = guard.file("no_such_folder/p.txt");
  const Case failures[] = {
      {"index 10", path.c_str(), "w", 10, KorUtm_Protocol::eBadIndex},
      {"index -1", path.c_str(), "w", -1, KorUtm_Protocol::eBadIndex},
      {"unopenable path", missing.c_str(), "w", slot, KorUtm_Protocol::eOpenFailed},
      {"null path", nullptr, "w", slot, KorUtm_Protocol::eOpenFailed},
      {"null mode", path.c_str(), nullptr, slot, KorUtm_Protocol::eOpenFailed},
  };
  for (const Case& c : failures) {
    FILE* out = marker;
    EXPECT_EQ(KorUtm_Protocol::open_file(c.path, c.mode, c.index, &out), c.code) << c.what;
    EXPECT_EQ(out, marker) << c.what;
    EXPECT_EQ(KorUtm_Protocol::get_file_pointer(slot), nullptr) << c.what;
  }

  FILE* opened = nullptr;
  ASSERT_EQ(KorUtm_Protocol::open_file(path.c_str(), "w", slot, &opened), KorUtm_Protocol::eOk);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(KorUtm_Protocol::get_file_pointer(slot), opened);
  // A busy slot is not opened over, even for a path that could be opened.
  FILE* out = marker;
  EXPECT_EQ(KorUtm_Protocol::open_file(guard.file("q.txt").c_str(), "w", slot, &out), KorUtm_Protocol::eSlotBusy);
  EXPECT_EQ(out, marker);
  EXPECT_EQ(KorUtm_Protocol::get_file_pointer(slot), opened);
  EXPECT_FALSE(fs::exists(guard.file("q.txt")));

  std::fputs("protocol", opened);
  EXPECT_EQ(KorUtm_Protocol::close_file(opened), KorUtm_Protocol::eOk);
  EXPECT_EQ(KorUtm_Protocol::get_file_pointer(slot), nullptr);
  EXPECT_EQ(fs::file_size(path), 8u);
  // The slot can be opened again.
  ASSERT_EQ(KorUtm_Protocol::open_file(path.c_str(), "a", slot, nullptr), KorUtm_Protocol::eOk);
  EXPECT_NE(KorUtm_Protocol::get_file_pointer(slot), nullptr);
}

TEST(KorUtmProtocol, CloseFileOfNullAndOfForeignFiles) {
  ProtocolTableGuard guard;
  EXPECT_EQ(KorUtm_Protocol::close_file(nullptr), KorUtm_Protocol::eOk);
  FILE* foreign = std::fopen(guard.file("foreign.txt").c_str(), "w");
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(KorUtm_Protocol::close_file(foreign), KorUtm_Protocol::eBadIndex);
  // Still open: it can be written and closed by its owner.
  EXPECT_GE(std::fputs("still open", foreign), 0);
  EXPECT_EQ(std::fclose(foreign), 0);
  EXPECT_EQ(KorUtm_Protocol::get_file_pointer(10), nullptr);
  EXPECT_EQ(KorUtm_Protocol::get_file_pointer(-1), nullptr);
}

TEST(KorUtmProtocol, UserIntegers) {
  ProtocolTableGuard guard;
  struct Case {
    int index;
    int value;
    KorUtm_Protocol::eRet code;
    int read_back;
  };
  const Case cases[] = {{9, -7, KorUtm_Protocol::eOk, -7},
                        {0, 2147483647, KorUtm_Protocol::eOk, 2147483647},
                        {10, 5, KorUtm_Protocol::eBadIndex, 0},
                        {-1, 5, KorUtm_Protocol::eBadIndex, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(KorUtm_Protocol::set_user_int(c.index, c.value), c.code) << c.index;
    EXPECT_EQ(KorUtm_Protocol::get_user_int(c.index), c.read_back) << c.index;
  }
}

TEST(KorUtmProgressHandler, NeverCancels) {
  KorUtmProgressHandler handler;
  KorProgressHandler& base = handler;
  EXPECT_FALSE(base.is_cancelled());
  for (unsigned step : {0u, 1u, 1000u, 4294967295u}) base.report_progress(step);
  EXPECT_FALSE(base.is_cancelled());
}

TEST(KorUtlLocateFile, LeavesTheListEmpty) {
  KorArray<KorString> files{KorString("a"), KorString("b")};
  KorUtl_locate_file("name", "folder", files);
  EXPECT_TRUE(files.empty());
  KorUtl_locate_file(nullptr, nullptr, files);
  EXPECT_TRUE(files.empty());
  process_directory("folder", nullptr, nullptr, 3);
}
