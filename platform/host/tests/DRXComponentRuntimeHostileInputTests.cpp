// Hostile module dictionaries and module files: a dictionary far above its size
// limit is refused without being read into memory, long lines are skipped while
// reading, and a truncated module file is refused before the loader maps it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DRXComponentRuntime.h"
#include "DRXEnvironment.h"
#include "DRXTestComponentItf.h"

namespace {

// The module file the build wrote for the test component.
std::string TestComponentModuleFile() {
  std::ifstream in(BLX_MODULE_DICTIONARY);
  std::string id, path;
  while (in >> id && std::getline(in, path)) {
    GUID g{};
    if (DRXGuidParse(id, g) && g == CLSID_DRXTestComponent) return path.substr(path.find_first_not_of(' '));
  }
  return std::string();
}

class HostileDictionary : public testing::Test {
 protected:
  void TearDown() override {
    DRXPutEnv("DRX_MODULE_DICTIONARY=");
    for (const std::string& path : written_) std::remove(path.c_str());
  }
  // Per process: tests run in parallel.
  std::string Path(const std::string& name) {
    const std::string path = testing::TempDir() + "/" + std::to_string(::getpid()) + "-" + name;
    written_.push_back(path);
    return path;
  }
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static void Use(const std::string& dictionary) { DRXPutEnv(("DRX_MODULE_DICTIONARY=" + dictionary).c_str()); }
  static HRESULT Create(const CLSID& clsid) {
    DRXITestGreeter* raw = nullptr;
    const HRESULT hr = DRXCreateInstance(clsid, nullptr, 0, IID_DRXITestGreeter, reinterpret_cast<void**>(&raw));
    DRXITestGreeter_var keep = DRXAdopt(raw);
    return hr;
  }

  std::vector<std::string> written_;
};

long PeakResidentKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(HostileDictionary, HugeDictionaryIsRefusedWithoutBeingRead) {
  // 256 MiB of zero bytes without a newline: one line, never to be held in memory.
  const std::string path = Path("huge.dict");
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 256L * 1024 * 1024), 0);
  ::close(fd);
  Use(path);
  const long before = PeakResidentKiB();
  EXPECT_EQ(Create(CLSID_DRXTestComponent), E_FAIL);
  const long grown = PeakResidentKiB() - before;
  EXPECT_LT(grown, 32L * 1024) << "KiB of peak memory taken by reading the dictionary";
  const std::string why = DRXGetCreateInstanceDiagnostic().str();
  EXPECT_NE(why.find("larger than 4194304 bytes"), std::string::npos) << why;
}

TEST_F(HostileDictionary, LongLinesAreSkippedAtTheLimit) {
  const std::string module = TestComponentModuleFile();
  ASSERT_FALSE(module.empty());
  const std::string entry = DRXGuidToText(CLSID_DRXTestComponent) + " " + module;
  ASSERT_LT(entry.size(), 8000u);
  struct Case {
    std::size_t length;  // of the line, padded with trailing blanks
    HRESULT expected;
  } cases[] = {{8192, S_OK}, {8193, E_NOTIMPL}, {3u << 20, E_NOTIMPL}};
  int index = 0;
  for (const Case& c : cases) {
    const std::string line = entry + std::string(c.length - entry.size(), ' ');
    Use(Write("long" + std::to_string(++index) + ".dict", "# padded entry\n" + line + "\n"));
    EXPECT_EQ(Create(CLSID_DRXTestComponent), c.expected) << c.length;
  }
  // An overlong line without a newline at the end, after a good entry: the entry stays.
  Use(Write("tail.dict", entry + "\n" + std::string(1u << 20, 'x')));
  EXPECT_EQ(Create(CLSID_DRXTestComponent), S_OK) << DRXGetCreateInstanceDiagnostic().c_str();
}

TEST_F(HostileDictionary, TruncatedModuleIsRefusedBeforeLoading) {
  const std::string module = TestComponentModuleFile();
  ASSERT_FALSE(module.empty());
  std::ifstream in(module, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(image.size(), 4096u);
  // Cut in the ELF header, after it (program headers missing), inside the loaded
  // segments, and one byte short of the whole file.
  const std::size_t cuts[] = {0, 16, 64, 300, image.size() / 3, image.size() / 2, image.size() - 1};
  int index = 0;
  for (std::size_t cut : cuts) {
    const std::string copy = Write("truncated" + std::to_string(++index) + ".so", image.substr(0, cut));
    Use(Write("truncated" + std::to_string(index) + ".dict", DRXGuidToText(CLSID_DRXTestForeign) + " " + copy + "\n"));
    EXPECT_EQ(Create(CLSID_DRXTestForeign), E_FAIL) << "cut at " << cut;
    const std::string why = DRXGetCreateInstanceDiagnostic().str();
    EXPECT_NE(why.find("cannot load " + copy), std::string::npos) << why;
  }
  // The module itself still loads.
  DRXPutEnv("DRX_MODULE_DICTIONARY=");
  EXPECT_EQ(Create(CLSID_DRXTestComponent), S_OK) << DRXGetCreateInstanceDiagnostic().c_str();
}

}  // namespace
