// The contract of every component module, checked once for all of them: each
// line of the module dictionary the build writes (<build>/lib/drx_modules.dict,
// "<class identifier> <module file>") is one case. A module
//  - has one dictionary line of its own: its class identifier and its file
//    appear on no other line, and the file is there;
//  - loads with dlopen(RTLD_NOW | RTLD_LOCAL) and exports DRXDllGetClassObject;
//  - serves exactly its own class identifier: a class factory (one reference)
//    that makes an object, E_NOTIMPL with a cleared pointer for every other
//    identifier of the dictionary and for one that no module serves,
//    E_INVALIDARG without a place for the answer;
//  - answers E_OUTOFMEMORY with a cleared pointer when its class factory, or
//    the object, cannot be allocated;
//  - is found by the host runtime through the dictionary (DRXCreateInstance).
// A module joins by being declared with blx_plugin; nothing is written here.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "DRXAllocation.h"
#include "DRXComponentRuntime.h"
#include "DRXGuid.h"

namespace {

// One line of the module dictionary.
struct ModuleEntry {
  int line = 0;
  std::string text;  // the whole line, for messages
  bool parsed = false;
  GUID clsid{};
  std::string path;
  std::string name;  // test name: the module file's stem
};

void PrintTo(const ModuleEntry& e, std::ostream* os) {
  *os << e.name << " (dictionary line " << e.line << ")";
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The module's file stem ("lib" and the extension dropped) as a test name.
std::string StemName(const std::string& path) {
  std::string stem = path.substr(path.find_last_of('/') + 1);
  if (stem.rfind("lib", 0) == 0) stem = stem.substr(3);
  stem = stem.substr(0, stem.find('.'));
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return stem.empty() ? std::string("module") : stem;
}

// Every line that is not blank and no comment, as the host runtime reads them.
// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
std::vector<ModuleEntry> ReadDictionary() {
  std::vector<ModuleEntry> entries;
  std::ifstream in(BLX_MODULE_DICTIONARY);
  std::string raw;
  std::map<std::string, int> names;
  for (int number = 1; std::getline(in, raw); ++number) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    ModuleEntry e;
    e.line = number;
    e.text = line;
    const auto space = line.find_first_of(" \t");
    if (space != std::string::npos) {
      e.path = Trim(line.substr(space));
      e.parsed = DRXGuidParse(line.substr(0, space), e.clsid) && !e.path.empty();
    }
    e.name = StemName(e.path);
    if (++names[e.name] > 1) e.name += "_" + std::to_string(names[e.name]);
    entries.push_back(e);
  }
  return entries;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

const std::vector<ModuleEntry>& Dictionary() {
  static const std::vector<ModuleEntry> entries = ReadDictionary();
  return entries;
}

// No module serves this identifier.
const GUID kServedByNoModule = {0x7d1e0c55, 0x43a2, 0x4f0b, {0x9e, 0x61, 0x0a, 0x5c, 0x28, 0xd4, 0x3b, 0x17}};

TEST(ModuleDictionary, ListsEveryModuleOnceWithItsOwnClass) {
  const std::vector<ModuleEntry>& entries = Dictionary();
  ASSERT_FALSE(entries.empty()) << "no module in " << BLX_MODULE_DICTIONARY;
  std::set<std::string> identifiers;
  std::set<std::string> files;
  for (const ModuleEntry& e : entries) {
    ASSERT_TRUE(e.parsed) << "line " << e.line << " is not \"<class identifier> <module file>\": " << e.text;
    EXPECT_TRUE(identifiers.insert(DRXGuidToText(e.clsid)).second) << "class served twice: " << e.text;
    EXPECT_TRUE(files.insert(e.path).second) << "module listed twice: " << e.text;
    EXPECT_FALSE(e.clsid == kServedByNoModule);
  }
}

class ModuleContract : public ::testing::TestWithParam<ModuleEntry> {
 protected:
  void TearDown() override { DRXClearAllocationFailure(); }

  // The module's entry, loaded as the host runtime loads modules; null with
  // a failure recorded when it cannot be reached.
  DRXGetClassObjectFunction Entry() {
    const ModuleEntry& e = GetParam();
    if (!e.parsed) {
      ADD_FAILURE() << "unreadable dictionary line " << e.line << ": " << e.text;
      return nullptr;
    }
    void* handle = dlopen(e.path.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept loaded, as the runtime keeps modules
    if (!handle) {
      ADD_FAILURE() << dlerror();
      return nullptr;
    }
    auto entry = reinterpret_cast<DRXGetClassObjectFunction>(dlsym(handle, "DRXDllGetClassObject"));
    if (!entry) ADD_FAILURE() << e.path << " does not export DRXDllGetClassObject";
    return entry;
  }
};

TEST_P(ModuleContract, FileIsThereAndExportsItsEntry) {
  const ModuleEntry& e = GetParam();
  ASSERT_TRUE(e.parsed) << e.text;
  EXPECT_EQ(e.path.front(), '/') << "the dictionary names modules by absolute path: " << e.path;
  std::ifstream file(e.path, std::ios::binary);
  EXPECT_TRUE(file.good()) << e.path;
  EXPECT_NE(Entry(), nullptr);
}

TEST_P(ModuleContract, ServesExactlyItsOwnClass) {
  DRXGetClassObjectFunction entry = Entry();
  ASSERT_NE(entry, nullptr);
  const GUID own = GetParam().clsid;

  void* pointer = nullptr;
  ASSERT_EQ(entry(own, IID_IClassFactory, &pointer), S_OK);
  ASSERT_NE(pointer, nullptr);
  IClassFactory_var factory = DRXAdopt(static_cast<IClassFactory*>(pointer));
  EXPECT_EQ(factory->GetRefCount(), 1u);
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_DRXBaseUnknown, &object), S_OK);
  ASSERT_NE(object, nullptr);
  DRX_var<DRXBaseUnknown> made = DRXAdopt(static_cast<DRXBaseUnknown*>(object));
  EXPECT_EQ(made->GetRefCount(), 1u);

  std::vector<GUID> others{kServedByNoModule};
  for (const ModuleEntry& e : Dictionary())
    if (e.parsed && !(e.clsid == own)) others.push_back(e.clsid);
  for (const GUID& other : others) {
    pointer = reinterpret_cast<void*>(1);
    EXPECT_EQ(entry(other, IID_IClassFactory, &pointer), E_NOTIMPL) << DRXGuidToText(other);
    EXPECT_EQ(pointer, nullptr) << DRXGuidToText(other);
  }
  EXPECT_EQ(entry(own, IID_IClassFactory, nullptr), E_INVALIDARG);
}

TEST_P(ModuleContract, AnswersOutOfMemory) {
  DRXGetClassObjectFunction entry = Entry();
  ASSERT_NE(entry, nullptr);
  const GUID own = GetParam().clsid;

  // The class factory cannot be allocated.
  DRXFailAllocationAfter(0);
  void* pointer = reinterpret_cast<void*>(1);
  EXPECT_EQ(entry(own, IID_IClassFactory, &pointer), E_OUTOFMEMORY);
  EXPECT_EQ(pointer, nullptr);
  DRXClearAllocationFailure();

  // The object cannot be allocated.
  ASSERT_EQ(entry(own, IID_IClassFactory, &pointer), S_OK);
  IClassFactory_var factory = DRXAdopt(static_cast<IClassFactory*>(pointer));
  DRXFailAllocationAfter(0);
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_DRXBaseUnknown, &object), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
  DRXClearAllocationFailure();
}

TEST_P(ModuleContract, IsFoundByTheRuntimeThroughTheDictionary) {
  const ModuleEntry& e = GetParam();
  ASSERT_TRUE(e.parsed) << e.text;
  void* object = nullptr;
  ASSERT_EQ(DRXCreateInstance(e.clsid, nullptr, 0, IID_DRXBaseUnknown, &object), S_OK)
      << DRXGetCreateInstanceDiagnostic().c_str();
  ASSERT_NE(object, nullptr);
  DRX_var<DRXBaseUnknown> made = DRXAdopt(static_cast<DRXBaseUnknown*>(object));
  EXPECT_EQ(made->GetRefCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleContract, ::testing::ValuesIn(Dictionary()),
                         [](const ::testing::TestParamInfo<ModuleEntry>& info) { return info.param.name; });

}  // namespace
