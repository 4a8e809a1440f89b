// Setting repositories, in memory and saved under DRX_SETTINGS_PATH.
#include "DRXSettingRepository.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "DRXEnvironment.h"

namespace {

// Keeps named sets of settings as lists of strings, with numbers turned to text on writing and
// parsed again on reading. Each repository holds three maps: reads and writes work on current_,
// Commit and Rollback copy between it and committed_, and ResetToAdminValues fills it from admin_.
// The disk is touched when a repository is created, reloaded or saved; a commit alone stays in
// memory. This registry owns the repositories by name and carries two failure switches shared by
// all of them, each used up by the next read or write that gets past its argument checks.
struct Registry {
  std::map<std::string, std::unique_ptr<DRXSettingRepository>> repositories;
  bool failNextRead = false;
  bool failNextWrite = false;
};

// Never destroyed: repository pointers handed out stay valid until the process ends.
Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

bool ConsumeReadFailure() {
  Registry& r = TheRegistry();
  const bool fail = r.failNextRead;
  r.failNextRead = false;
  return fail;
}

bool ConsumeWriteFailure() {
  Registry& r = TheRegistry();
  const bool fail = r.failNextWrite;
  r.failNextWrite = false;
  return fail;
}

std::string Text(int v) {
  DRXString s;
  s.BuildFromNum(v, "%d");
  return s.str();
}

std::string Text(double v) {
  DRXString s;
  s.BuildFromNum(v, "%.17g");
  return s.str();
}

// Returns how many values were filled in, or 0 on failure. With three values stored and a count of
// 5 it sets the first three, leaves the other two as the caller had them and returns 3.
template <class T>
int ReadValues(const std::map<std::string, std::vector<std::string>>& store, const char* key, T* values, int count) {
  if (!key || !values || count <= 0) return 0;
  if (ConsumeReadFailure()) return 0;
  auto it = store.find(key);
  if (it == store.end()) return count;  // no stored value: the caller's defaults stand
  const auto& stored = it->second;
  const int n = static_cast<int>(stored.size()) < count ? static_cast<int>(stored.size()) : count;
  // Parsing goes to a scratch list first, so a bad value in the middle leaves the caller's array
  // untouched.
  std::vector<T> parsed(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (!DRXString(stored[static_cast<std::size_t>(i)]).ConvertToNum(parsed[static_cast<std::size_t>(i)])) return 0;
  for (int i = 0; i < n; ++i) values[i] = parsed[static_cast<std::size_t>(i)];
  return n;
}

// Only values that read back can be stored: a NaN or an infinity would make every
// later read of the key fail, the finite values beside it included.
bool Storable(int) {
  return true;
}
bool Storable(double v) {
  return std::isfinite(v);
}

// All or nothing: a refused write leaves what the key held.
template <class T>
int WriteValues(std::map<std::string, std::vector<std::string>>& store, const char* key, const T* values, int count) {
  if (!key || !values || count <= 0) return 0;
  if (ConsumeWriteFailure()) return 0;
  for (int i = 0; i < count; ++i)
    if (!Storable(values[i])) return 0;
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(Text(values[i]));
  store[key] = std::move(texts);
  return count;
}

constexpr const char* kFileHeader = "DRXSettings 1";
constexpr std::streamoff kMaxFileBytes = 16 * 1024 * 1024;

// Tabs separate fields and newlines separate entries in the file, so neither may appear raw in a
// key or value. Doubling the backslash lets Unescape tell a real one from an escape.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// False for an unknown escape or a lone backslash at the end.
bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// The values stored in the file, or an empty store when there is none or it does not read.
std::map<std::string, std::vector<std::string>> ReadStore(const std::string& path) {
  std::map<std::string, std::vector<std::string>> store;
  if (path.empty()) return store;
  std::ifstream in(path, std::ios::binary);
  if (!in) return store;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileBytes) return store;
  in.seekg(0);
  std::string line;
  if (!std::getline(in, line) || line != kFileHeader) return store;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Cuts the line at its tabs: a key, a tab, 10, a tab and 20 gives three fields, the key and
    // two values. A line with no tab gives a key with an empty list.
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    std::string key;
    if (fields.empty() || !Unescape(fields[0], key) || key.empty()) continue;
    std::vector<std::string> values;
    bool ok = true;
    for (std::size_t i = 1; i < fields.size() && ok; ++i) {
      std::string v;
      ok = Unescape(fields[i], v);
      values.push_back(std::move(v));
    }
    // A line with a bad escape is skipped alone and the rest still loads; when a key comes twice,
    // the later line wins.
    if (ok) store[key] = std::move(values);
  }
  return store;
}

// Written beside the target and renamed over it, so that a reader never sees half a file.
bool WriteStore(const std::string& path, const std::map<std::string, std::vector<std::string>>& store) {
  const std::string temporary = path + ".tmp";
  {
    // The stream lives in its own block so that the file is closed before it is renamed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << kFileHeader << '\n';
    for (const auto& [key, values] : store) {
      out << Escape(key);
      for (const auto& v : values) out << '\t' << Escape(v);
      out << '\n';
    }
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Both maps start equal, so a Rollback before the first Commit returns to the values loaded from
// the file.
DRXSettingRepository::DRXSettingRepository(const char* name) : name_(name) {
  current_ = ReadStore(GetStoragePath(name).str());
  committed_ = current_;
}

// An empty result means the repository lives in memory only: ReadStore then gives an empty store
// and SaveRepository skips the file. Folder /tmp/s with name ui gives /tmp/s/ui.drxsettings.
DRXString DRXSettingRepository::GetStoragePath(const char* name) {
  const char* folder = DRXGetEnv("DRX_SETTINGS_PATH");
  if (!folder || !*folder || !name || !*name) return DRXString();
  // The name becomes a file name: letters, digits, '_', '-' and '.', no "..".
  const std::string n(name);
  if (n.find("..") != std::string::npos) return DRXString();
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return DRXString();
  std::string path(folder);
  if (path.back() != '/') path += '/';
  return DRXString(path + name + ".drxsettings");
}

// Drops uncommitted changes, and committed ones that were not saved; admin values stay.
HRESULT DRXSettingRepository::Reload() {
  current_ = ReadStore(GetStoragePath(name_.c_str()).str());
  committed_ = current_;
  return S_OK;
}

// Creates the repository on first use and hands back the same object for that name afterwards. The
// registry keeps ownership, so the caller must not delete the pointer.
DRXSettingRepository* DRXSettingRepository::GetRepository(const char* name, int, int, void*) {
  if (!name || !*name) return nullptr;
  auto& repositories = TheRegistry().repositories;
  auto it = repositories.find(name);
  if (it == repositories.end())
    it = repositories.emplace(name, std::unique_ptr<DRXSettingRepository>(new DRXSettingRepository(name))).first;
  return it->second.get();
}

int DRXSettingRepository::ReadSetting(const char* key, int* values, int count) {
  return ReadValues(current_, key, values, count);
}

int DRXSettingRepository::ReadSetting(const char* key, double* values, int count) {
  return ReadValues(current_, key, values, count);
}

// A missing key counts as success and leaves text as the caller's default; a key stored with no
// values fails. Of a list, the first value is given.
int DRXSettingRepository::ReadSetting(const char* key, DRXString& text) {
  if (!key) return 0;
  if (ConsumeReadFailure()) return 0;
  auto it = current_.find(key);
  if (it == current_.end()) return 1;
  if (it->second.empty()) return 0;
  text = DRXString(it->second.front());
  return 1;
}

int DRXSettingRepository::WriteSetting(const char* key, const int* values, int count, int) {
  return WriteValues(current_, key, values, count);
}

int DRXSettingRepository::WriteSetting(const char* key, const double* values, int count, int) {
  return WriteValues(current_, key, values, count);
}

int DRXSettingRepository::WriteSetting(const char* key, const DRXString& text, int) {
  if (!key) return 0;
  if (ConsumeWriteFailure()) return 0;
  current_[key] = {text.str()};
  return 1;
}

bool DRXSettingRepository::HasSetting(const char* key) const {
  return key && current_.count(key) != 0;
}

HRESULT DRXSettingRepository::RemoveSetting(const char* key) {
  if (!key) return E_INVALIDARG;
  return current_.erase(key) ? S_OK : S_FALSE;
}

HRESULT DRXSettingRepository::Commit() {
  committed_ = current_;
  return S_OK;
}

HRESULT DRXSettingRepository::Rollback() {
  current_ = committed_;
  return S_OK;
}

// Replaces the whole working set, so keys without an admin value vanish from it. The committed
// values are untouched: Rollback returns to them, Commit makes the reset last.
HRESULT DRXSettingRepository::ResetToAdminValues() {
  current_ = admin_;
  return S_OK;
}

// Commits first, so the changes stay committed even when writing the file fails with E_FAIL.
HRESULT DRXSettingRepository::SaveRepository() {
  Commit();
  const DRXString path = GetStoragePath(name_.c_str());
  if (path.IsNull()) return S_OK;
  return WriteStore(path.str(), committed_) ? S_OK : E_FAIL;
}

void DRXSettingRepository::SetAdminSetting(const char* key, const DRXString& text) {
  if (key) admin_[key] = {text.str()};
}

void DRXSettingRepository::FailNextRead() noexcept {
  TheRegistry().failNextRead = true;
}
void DRXSettingRepository::FailNextWrite() noexcept {
  TheRegistry().failNextWrite = true;
}

// Empties the repositories without destroying them, because callers may still hold pointers from
// GetRepository. Files already saved stay on disk.
void DRXSettingRepository::ResetAllForTests() {
  Registry& r = TheRegistry();
  for (auto& [name, repository] : r.repositories) {
    repository->current_.clear();
    repository->committed_.clear();
    repository->admin_.clear();
  }
  r.failNextRead = r.failNextWrite = false;
}
