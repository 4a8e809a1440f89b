// DRXCreateInstance: module dictionary, module loading and class factories.
#include "DRXComponentRuntime.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "DRXEnvironment.h"

#ifndef BLX_MODULE_DICTIONARY
#define BLX_MODULE_DICTIONARY ""
#endif

DRX_IMPLEMENT_INTERFACE(IClassFactory, DRXBaseUnknown)

namespace {

struct RuntimeState {
  std::map<CLSID, DRXGetClassObjectFunction> inProcess;
  // Parsed module dictionary, re-read when its path, size or time changes.
  std::string dictionaryPath;
  long long dictionarySize = -1;
  long long dictionaryTime = -1;
  std::map<CLSID, std::string> modules;
  // Loaded modules (never unloaded) and their entries, per file.
  std::map<std::string, DRXGetClassObjectFunction> entries;
  std::string diagnostic;
  bool failNext = false;
  HRESULT failCode = E_FAIL;
  bool nullNext = false;
};

// Never destroyed: components may be created and released by static objects
// until the very end of the process.
RuntimeState& State() {
  static auto* state = new RuntimeState;
  return *state;
}

// Longest line accepted in the dictionary; longer ones are skipped.
constexpr std::size_t kMaxDictionaryLine = 8192;

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

void LoadDictionary(RuntimeState& st, const std::string& path) {
  struct stat info {};
  const bool exists = !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  const long long size = exists ? static_cast<long long>(info.st_size) : -1;
  const long long time =
      exists ? static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec : -1;
  if (path == st.dictionaryPath && size == st.dictionarySize && time == st.dictionaryTime) return;
  st.dictionaryPath = path;
  st.dictionarySize = size;
  st.dictionaryTime = time;
  st.modules.clear();
  if (!exists) return;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > kMaxDictionaryLine) continue;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::size_t sep = 0;
    while (sep < line.size() && !std::isspace(static_cast<unsigned char>(line[sep]))) ++sep;
    GUID clsid{};
    if (!DRXGuidParse(std::string_view(line).substr(0, sep), clsid)) continue;
    const std::string module = Trim(line.substr(sep));
    if (module.empty() || module.find('\0') != std::string::npos) continue;
    st.modules.emplace(clsid, module);  // the first line for an identifier wins
  }
}

std::string DictionaryPath() {
  if (const char* env = DRXGetEnv("DRX_MODULE_DICTIONARY")) return env;
  return BLX_MODULE_DICTIONARY;
}

// The class-object entry serving `clsid`; E_NOTIMPL when none, E_FAIL when the
// module cannot be loaded or has no entry.
HRESULT FindEntry(RuntimeState& st, const CLSID& clsid, DRXGetClassObjectFunction& entry) {
  entry = nullptr;
  if (auto it = st.inProcess.find(clsid); it != st.inProcess.end()) {
    entry = it->second;
    return S_OK;
  }
  LoadDictionary(st, DictionaryPath());
  auto it = st.modules.find(clsid);
  if (it == st.modules.end()) {
    st.diagnostic = "no module serves " + DRXGuidToText(clsid);
    return E_NOTIMPL;
  }
  const std::string& file = it->second;
  if (auto loaded = st.entries.find(file); loaded != st.entries.end()) {
    entry = loaded->second;
    return S_OK;
  }
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    st.diagnostic = "cannot load " + file + ": " + (why ? why : "unknown error");
    return E_FAIL;
  }
  ::dlerror();
  void* symbol = ::dlsym(handle, "DRXDllGetClassObject");
  if (!symbol) {
    st.diagnostic = file + " has no DRXDllGetClassObject";
    return E_FAIL;  // the module stays loaded: modules are never unloaded
  }
  entry = reinterpret_cast<DRXGetClassObjectFunction>(symbol);
  st.entries.emplace(file, entry);
  return S_OK;
}

}  // namespace

HRESULT DRXCreateInstance(const CLSID& clsid, DRXBaseUnknown* /*outer*/, DWORD /*context*/, const IID& iid,
                          void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  RuntimeState& st = State();
  if (st.failNext) {
    st.failNext = false;
    st.diagnostic = "failure injected by a test";
    return st.failCode;
  }
  if (st.nullNext) {
    st.nullNext = false;
    st.diagnostic.clear();
    return S_OK;
  }

  DRXGetClassObjectFunction entry = nullptr;
  HRESULT hr = FindEntry(st, clsid, entry);
  if (FAILED(hr)) return hr;

  void* factoryPtr = nullptr;
  hr = entry(clsid, IID_IClassFactory, &factoryPtr);
  if (FAILED(hr)) {
    st.diagnostic = "the module refused the class object of " + DRXGuidToText(clsid);
    return hr;
  }
  if (!factoryPtr) {
    st.diagnostic = "the module answered no class factory for " + DRXGuidToText(clsid);
    return E_FAIL;
  }
  auto* factory = static_cast<IClassFactory*>(factoryPtr);
  hr = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  if (FAILED(hr)) {
    st.diagnostic = "the class factory of " + DRXGuidToText(clsid) + " failed";
    return hr;  // the code and whatever pointer came back go to the caller unchanged
  }
  st.diagnostic.clear();
  return hr;
}

DRXString DRXGetCreateInstanceDiagnostic() {
  return DRXString(State().diagnostic);
}

bool DRXRegisterClassObject(const CLSID& clsid, DRXGetClassObjectFunction getClassObject) noexcept {
  if (!getClassObject) return false;
  try {
    return State().inProcess.emplace(clsid, getClassObject).second;
  } catch (...) {
    return false;
  }
}

void DRXFailNextCreateInstance(HRESULT code) noexcept {
  State().failNext = true;
  State().failCode = code;
  State().nullNext = false;
}

void DRXSucceedNextCreateInstanceWithNull() noexcept {
  State().nullNext = true;
  State().failNext = false;
}

void DRXClearCreateInstanceSwitches() noexcept {
  State().failNext = false;
  State().nullNext = false;
}
