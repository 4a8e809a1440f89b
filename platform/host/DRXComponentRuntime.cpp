// DRXCreateInstance: module dictionary, module loading and class factories.
#include "DRXComponentRuntime.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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
  // Why the dictionary was not read (too large, unreadable); empty when it was.
  std::string dictionaryProblem;
  // Loaded modules (never unloaded) and their entries, per file.
  std::map<std::string, DRXGetClassObjectFunction> entries;
  // Modules loaded by name (never unloaded).
  std::set<std::string> loadedByName;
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

// Largest dictionary read; a larger one is refused as a whole (the build writes a
// line of about a hundred bytes per served class).
constexpr long long kMaxDictionaryBytes = 4LL * 1024 * 1024;
// Longest line accepted in the dictionary; longer ones are skipped without being kept.
constexpr std::size_t kMaxDictionaryLine = 8192;

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

void ParseDictionaryLine(const std::string& raw, std::map<CLSID, std::string>& modules) {
  const std::string line = Trim(raw);
  if (line.empty() || line[0] == '#') return;
  std::size_t sep = 0;
  while (sep < line.size() && !std::isspace(static_cast<unsigned char>(line[sep]))) ++sep;
  GUID clsid{};
  if (!DRXGuidParse(std::string_view(line).substr(0, sep), clsid)) return;
  const std::string module = Trim(line.substr(sep));
  if (module.empty() || module.find('\0') != std::string::npos) return;
  modules.emplace(clsid, module);  // the first line for an identifier wins
}

// Reads the dictionary in blocks: neither the file nor one of its lines is ever held
// beyond its limit, also when the file grows while it is read.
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
  st.dictionaryProblem.clear();
  if (!exists) return;
  const std::string tooLarge =
      "the module dictionary " + path + " is larger than " + std::to_string(kMaxDictionaryBytes) + " bytes";
  if (size > kMaxDictionaryBytes) {
    st.dictionaryProblem = tooLarge;
    return;
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    st.dictionaryProblem = "cannot read the module dictionary " + path;
    return;
  }
  std::map<CLSID, std::string> modules;
  std::string line;
  bool overlong = false, pending = false;
  auto finish = [&]() {
    if (!overlong) ParseDictionaryLine(line, modules);
    line.clear();
    overlong = pending = false;
  };
  long long total = 0;
  char buffer[16384];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    total += static_cast<long long>(got);
    if (total > kMaxDictionaryBytes) {
      std::fclose(in);
      st.dictionaryProblem = tooLarge;
      return;
    }
    for (std::size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        finish();
        continue;
      }
      pending = true;
      if (line.size() < kMaxDictionaryLine)
        line += c;
      else
        overlong = true;
    }
  }
  std::fclose(in);
  if (pending) finish();
  st.modules = std::move(modules);
}

// Checks that dlopen can map the module file without reaching beyond its end: the
// loader maps the segments' file ranges, and a truncated copy makes it fault (SIGBUS)
// on the missing pages instead of failing. The ELF header, the program header table,
// every segment's file range and the section header table (the last part a linker
// writes) must lie inside the file. False with the reason otherwise.
bool CheckModuleFile(const std::string& file, std::string& why) {
  using Ehdr = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
  using Phdr = std::conditional_t<sizeof(void*) == 8, Elf64_Phdr, Elf32_Phdr>;
  constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  constexpr unsigned char kData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot open it (") + std::strerror(errno) + ")";
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "not a regular file";
    return false;
  }
  const unsigned long long size = static_cast<unsigned long long>(info.st_size);
  // The range [offset, offset + count * each) lies inside the file (no overflow).
  auto inside = [size](unsigned long long offset, unsigned long long count, unsigned long long each) {
    if (offset > size) return false;
    return each == 0 || count <= (size - offset) / each;
  };
  auto readAt = [fd](void* to, std::size_t count, unsigned long long offset) {
    return ::pread(fd, to, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
  };

  Ehdr header{};
  if (size < sizeof header || !readAt(&header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    why = "not an ELF shared object";
    return false;
  }
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != kData || header.e_type != ET_DYN) {
    why = "not a shared object for this platform";
    return false;
  }
  if (header.e_phentsize != sizeof(Phdr) || header.e_phnum == 0 ||
      !inside(header.e_phoff, header.e_phnum, sizeof(Phdr))) {
    why = "truncated or damaged: its program headers lie outside the file";
    return false;
  }
  if (header.e_shoff != 0 && !inside(header.e_shoff, header.e_shnum == 0 ? 1 : header.e_shnum, header.e_shentsize)) {
    why = "truncated: its section headers lie outside the file";
    return false;
  }
  std::vector<Phdr> segments(header.e_phnum);
  if (!readAt(segments.data(), segments.size() * sizeof(Phdr), header.e_phoff)) {
    why = "cannot read its program headers";
    return false;
  }
  for (const Phdr& segment : segments) {
    if (segment.p_filesz != 0 && !inside(segment.p_offset, 1, segment.p_filesz)) {
      why = "truncated: a segment reaches beyond the end of the file";
      return false;
    }
  }
  return true;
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
    if (!st.dictionaryProblem.empty()) {
      st.diagnostic = "cannot look up " + DRXGuidToText(clsid) + ": " + st.dictionaryProblem;
      return E_FAIL;
    }
    st.diagnostic = "no module serves " + DRXGuidToText(clsid);
    return E_NOTIMPL;
  }
  const std::string& file = it->second;
  if (auto loaded = st.entries.find(file); loaded != st.entries.end()) {
    entry = loaded->second;
    return S_OK;
  }
  std::string why;
  if (!CheckModuleFile(file, why)) {
    st.diagnostic = "cannot load " + file + ": " + why;
    return E_FAIL;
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

HRESULT DRXLoadModuleByName(const char* libraryName) {
  if (!libraryName || !*libraryName) return E_INVALIDARG;
  for (const char* c = libraryName; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '-') return E_INVALIDARG;
  RuntimeState& st = State();
  LoadDictionary(st, DictionaryPath());
  const std::string wanted = std::string("lib") + libraryName + ".so";
  for (const auto& [clsid, file] : st.modules) {
    const std::string::size_type slash = file.find_last_of('/');
    if (file.substr(slash == std::string::npos ? 0 : slash + 1) != wanted) continue;
    if (st.loadedByName.count(file)) return S_OK;
    std::string why;
    if (!CheckModuleFile(file, why)) {
      st.diagnostic = "cannot load " + file + ": " + why;
      return E_FAIL;
    }
    if (!::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      const char* error = ::dlerror();
      st.diagnostic = "cannot load " + file + ": " + (error ? error : "unknown error");
      return E_FAIL;
    }
    st.loadedByName.insert(file);
    st.diagnostic.clear();
    return S_OK;
  }
  st.diagnostic = std::string("no module is named ") + libraryName;
  return E_FAIL;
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
