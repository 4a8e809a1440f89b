// Creation of a component served by a real shared module through the module
// dictionary: both interfaces, foreign identifiers, injected failures, the
// module's own failures passed on unchanged, and the dictionary reader's
// handling of bad files. What every module must do itself (its exports, its
// one class identifier, E_NOTIMPL and E_OUTOFMEMORY) is checked for all
// modules by the module contract test (platform/testing/modules).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DRXComponentRuntime.h"
#include "DRXEnvironment.h"
#include "DRXTestComponentItf.h"

namespace {

// The module file the build wrote for the test component.
std::string ModulePath() {
  std::ifstream in(BLX_MODULE_DICTIONARY);
  std::string id, path;
  // Reads an identifier and then the rest of the line as the path, so paths may contain blanks.
  // The separating blank stays in front and is cut off on return. Lines whose identifier does not
  // parse are passed over.
  while (in >> id && std::getline(in, path)) {
    GUID g{};
    if (DRXGuidParse(id, g) && g == CLSID_DRXTestComponent) return path.substr(path.find_first_not_of(' '));
  }
  // Empty means no entry was found; callers assert on this before using the path.
  return std::string();
}

// Files made by WriteFile, removed in TearDown. A test that calls WriteFile therefore has to use
// the HostComponentModule fixture.
std::vector<std::string> g_written;

std::string WriteFile(const std::string& name, const std::string& content) {
  // Per process: tests run in parallel.
  const std::string path = testing::TempDir() + "/" + std::to_string(::getpid()) + "-" + name;
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // test names it. Binary mode keeps the line ends as given.
  std::ofstream(path, std::ios::binary) << content;
  g_written.push_back(path);
  return path;
}

class HostComponentModule : public testing::Test {
 protected:
  // Runs even when an ASSERT leaves a test early, so neither files nor armed failure switches
  // carry over to the next test.
  void TearDown() override {
    for (const std::string& path : g_written) std::remove(path.c_str());
    g_written.clear();
    DRXClearCreateInstanceSwitches();
    DRXClearAllocationFailure();
  }
};

// Points the runtime at another module dictionary for one scope. The destructor blanks the
// variable instead of restoring an earlier value, so overrides must not be nested.
class DictionaryOverride {
 public:
  explicit DictionaryOverride(const std::string& path) { DRXPutEnv(("DRX_MODULE_DICTIONARY=" + path).c_str()); }
  ~DictionaryOverride() { DRXPutEnv("DRX_MODULE_DICTIONARY="); }
};

// The result code is optional. On failure raw stays null and the returned handle is empty, so a
// caller may test either one.
DRXITestGreeter_var CreateGreeter(HRESULT* code = nullptr) {
  DRXITestGreeter* raw = nullptr;
  const HRESULT hr =
      DRXCreateInstance(CLSID_DRXTestComponent, nullptr, 0, IID_DRXITestGreeter, reinterpret_cast<void**>(&raw));
  if (code) *code = hr;
  return DRXAdopt(raw);
}

TEST_F(HostComponentModule, CreatesTheComponentAndAnswersBothInterfaces) {
  HRESULT hr = E_FAIL;
  DRXITestGreeter_var greeter = CreateGreeter(&hr);
  ASSERT_EQ(hr, S_OK) << DRXGetCreateInstanceDiagnostic().c_str();
  ASSERT_TRUE(greeter);
  EXPECT_EQ(greeter->GetRefCount(), 1u);
  EXPECT_EQ(greeter->Greet("host"), "Hello, host");
  EXPECT_STREQ(greeter->IsA(), "DRXTestComponentImpl");

  DRXITestCounter_var counter = greeter;  // the module's tie, found through the dictionary
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->Increment(), 1);
  EXPECT_EQ(counter->Increment(), 2);
  EXPECT_TRUE(counter->IsEqual(greeter));
  // Converting to an unsupported interface gives an empty handle, not an error.
  EXPECT_FALSE(DRXITestShape_var(greeter));

  DRXITestGreeter_var second = CreateGreeter();
  ASSERT_TRUE(second);
  // The count is kept by the module across its objects: greeter and second make 2.
  EXPECT_EQ(second->LiveInstances(), 2);
  EXPECT_EQ(DRXITestCounter_var(second)->Value(), 0) << "each object has its own view";

  // The order matters: with greeter gone, the first object lives only through its view, and
  // clearing counter then drops the number from 2 to 1.
  greeter = NULL_var;
  EXPECT_EQ(second->LiveInstances(), 2) << "the counter view still holds the first object";
  counter = NULL_var;
  EXPECT_EQ(second->LiveInstances(), 1);
}

TEST_F(HostComponentModule, CreatingForAnInterfaceTheObjectDoesNotAnswer) {
  void* out = nullptr;
  EXPECT_EQ(DRXCreateInstance(CLSID_DRXTestComponent, nullptr, 0, IID_DRXITestUnanswered, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  DRXITestGreeter_var greeter = CreateGreeter();
  ASSERT_TRUE(greeter);
  // Exactly 1, because the count includes this greeter; a leaked instance from the refused call
  // would make it 2.
  EXPECT_EQ(greeter->LiveInstances(), 1) << "the refused instance was released";
}

TEST_F(HostComponentModule, ForeignClassIdentifierIsNotServed) {
  void* out = reinterpret_cast<void*>(1);
  // No dictionary entry names this identifier, which gives E_NOTIMPL and a diagnostic text, and
  // the output is reset from its non-null start value.
  EXPECT_EQ(DRXCreateInstance(CLSID_DRXTestForeign, nullptr, 0, IID_DRXITestGreeter, &out), E_NOTIMPL);
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(DRXGetCreateInstanceDiagnostic().IsNull());
  EXPECT_EQ(DRXCreateInstance(CLSID_DRXTestComponent, nullptr, 0, IID_DRXITestGreeter, nullptr), E_INVALIDARG);
}

TEST_F(HostComponentModule, InjectedFailures) {
  const HRESULT codes[] = {E_FAIL, E_OUTOFMEMORY, E_NOTIMPL, E_INVALIDARG};
  for (HRESULT code : codes) {
    // The armed code has to reach the caller unchanged, together with a null output.
    DRXFailNextCreateInstance(code);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(DRXCreateInstance(CLSID_DRXTestComponent, nullptr, 0, IID_DRXITestGreeter, &out), code);
    EXPECT_EQ(out, nullptr);
  }
  // Success with a null pointer: code that checks only the HRESULT would go on to use null, so
  // callers need to test the pointer too.
  DRXSucceedNextCreateInstanceWithNull();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DRXCreateInstance(CLSID_DRXTestComponent, nullptr, 0, IID_DRXITestGreeter, &out), S_OK);
  EXPECT_EQ(out, nullptr);

  EXPECT_TRUE(CreateGreeter()) << "a switch serves one call only";
  // Armed and cleared without a call in between, so the creation that follows must succeed.
  DRXFailNextCreateInstance(E_FAIL);
  DRXClearCreateInstanceSwitches();
  EXPECT_TRUE(CreateGreeter());
}

TEST_F(HostComponentModule, AllocationFailuresInsideTheModule) {
  for (int successes : {0, 1}) {  // the class factory, then the instance
    // With 0 the factory allocation fails; with 1 the factory is made and the instance fails. Both
    // have to come back as E_OUTOFMEMORY through the module boundary.
    DRXFailAllocationAfter(successes);
    HRESULT hr = S_OK;
    EXPECT_FALSE(CreateGreeter(&hr));
    EXPECT_EQ(hr, E_OUTOFMEMORY) << "allocation " << successes;
  }
  DRXClearAllocationFailure();
  DRXITestGreeter_var greeter = CreateGreeter();
  ASSERT_TRUE(greeter);
  EXPECT_EQ(greeter->LiveInstances(), 1);
  // Armed after the greeter exists, so the next allocation is the one for its view. The handle
  // assignment has no result code and shows the failure as null.
  DRXFailAllocationAfter(0);  // the counter view
  DRXITestCounter_var counter = greeter;
  EXPECT_FALSE(counter);
  DRXClearAllocationFailure();
  // The same assignment now works, so a failed view must not be remembered as missing.
  counter = greeter;
  EXPECT_TRUE(counter);
}

TEST_F(HostComponentModule, DictionaryReaderSkipsWhatItCannotUse) {
  const std::string module = ModulePath();
  ASSERT_FALSE(module.empty());
  // The line of 9000 characters is over the reader's limit of 8192. The usable entry has leading
  // and trailing blanks and a carriage return, which must be stripped from the path. The last line
  // repeats the identifier with another path, and the first usable entry wins.
  const std::string content = "# comment line\n\n   \nnot-a-guid /nowhere.so\n" + std::string(9000, 'x') + "\n" +
                              DRXGuidToText(CLSID_DRXTestComponent) + "\n" +  // no module: skipped
                              "  " + DRXGuidToText(CLSID_DRXTestComponent) + "   " + module + "  \r\n" +
                              DRXGuidToText(CLSID_DRXTestComponent) + " /second/entry/ignored.so\n";
  DictionaryOverride use(WriteFile("messy.dict", content));
  DRXITestGreeter_var greeter = CreateGreeter();
  EXPECT_TRUE(greeter) << DRXGetCreateInstanceDiagnostic().c_str();
}

TEST_F(HostComponentModule, BrokenModuleEntries) {
  Dl_info info{};
  // Asks the dynamic loader which file holds this runtime function. That gives a library which
  // loads properly but lacks the module entry point, unlike the missing file and the text file.
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&DRXGetCreateInstanceDiagnostic), &info), 0);
  const std::string hostLibrary = info.dli_fname;  // a library without DRXDllGetClassObject
  const std::string text = WriteFile("not-a-module.so", "plain text\n");
  struct Case {
    std::string module;
    HRESULT expected;
  } cases[] = {{"/no/such/module.so", E_FAIL}, {text, E_FAIL}, {hostLibrary, E_FAIL}};
  int index = 0;
  for (const Case& c : cases) {
    // Lives for one round only, so the variable is blank again before the next case and before the
    // missing dictionary below.
    DictionaryOverride use(WriteFile("broken" + std::to_string(++index) + ".dict",
                                     DRXGuidToText(CLSID_DRXTestForeign) + " " + c.module + "\n"));
    void* out = nullptr;
    EXPECT_EQ(DRXCreateInstance(CLSID_DRXTestForeign, nullptr, 0, IID_DRXITestGreeter, &out), c.expected) << c.module;
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(DRXGetCreateInstanceDiagnostic().IsNull());
  }
  DictionaryOverride missing(testing::TempDir() + "/no-such.dict");
  void* out = nullptr;
  // A missing dictionary counts as having no entries, hence E_NOTIMPL; an entry whose module
  // cannot be used gives E_FAIL.
  EXPECT_EQ(DRXCreateInstance(CLSID_DRXTestComponent, nullptr, 0, IID_DRXITestGreeter, &out), E_NOTIMPL);
}

TEST_F(HostComponentModule, LoadsAModuleOfTheDictionaryByItsName) {
  const std::string path = ModulePath();
  ASSERT_FALSE(path.empty());
  std::string name = path.substr(path.find_last_of('/') + 1);
  ASSERT_EQ(name.rfind("lib", 0), 0u);
  // Takes off three characters at both ends, six in total: libAbc.so has nine characters and
  // leaves Abc. The check above makes sure of the prefix.
  name = name.substr(3, name.size() - 6);  // lib<name>.so
  EXPECT_EQ(DRXLoadModuleByName(name.c_str()), S_OK);
  EXPECT_EQ(DRXLoadModuleByName(name.c_str()), S_OK);  // once loaded, loaded
  EXPECT_EQ(DRXLoadModuleByName("NoSuchModuleAnywhere"), E_FAIL);
  EXPECT_NE(DRXGetCreateInstanceDiagnostic().str().find("NoSuchModuleAnywhere"), std::string::npos);
  // Only plain names are accepted. Empty names, path parts, blanks and dots are refused as invalid
  // arguments, whereas a well-formed but unknown name gives E_FAIL.
  for (const char* bad : {"", "../lib", "a/b", "a b", "x.so"}) EXPECT_EQ(DRXLoadModuleByName(bad), E_INVALIDARG) << bad;
  EXPECT_EQ(DRXLoadModuleByName(nullptr), E_INVALIDARG);
  // A file the dictionary names that is no loadable module.
  const std::string folder = testing::TempDir() + "/" + std::to_string(::getpid()) + "-byname";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/libBrokenByName.so") << "not an ELF file";
  // The lookup goes by the file name in the path, so the identifier on this line only has to be
  // well formed.
  DictionaryOverride dictionary(
      WriteFile("byname.dict", "11111111-2222-3333-4444-555555555555 " + folder + "/libBrokenByName.so\n"));
  EXPECT_EQ(DRXLoadModuleByName("BrokenByName"), E_FAIL);
  EXPECT_NE(DRXGetCreateInstanceDiagnostic().str().find("cannot load"), std::string::npos);
  // The folder was not made through WriteFile, so TearDown does not know it and the test removes
  // it itself.
  std::filesystem::remove_all(folder);
}

}  // namespace
