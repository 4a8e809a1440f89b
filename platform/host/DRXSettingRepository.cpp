// In-memory setting repositories.
#include "DRXSettingRepository.h"

#include <cmath>
#include <memory>

namespace {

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

template <class T>
int ReadValues(const std::map<std::string, std::vector<std::string>>& store, const char* key, T* values, int count) {
  if (!key || !values || count <= 0) return 0;
  if (ConsumeReadFailure()) return 0;
  auto it = store.find(key);
  if (it == store.end()) return count;  // no stored value: the caller's defaults stand
  const auto& stored = it->second;
  const int n = static_cast<int>(stored.size()) < count ? static_cast<int>(stored.size()) : count;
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

}  // namespace

DRXSettingRepository::DRXSettingRepository(const char* name) : name_(name) {}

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

HRESULT DRXSettingRepository::ResetToAdminValues() {
  current_ = admin_;
  return S_OK;
}

HRESULT DRXSettingRepository::SaveRepository() {
  return Commit();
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

void DRXSettingRepository::ResetAllForTests() {
  Registry& r = TheRegistry();
  for (auto& [name, repository] : r.repositories) {
    repository->current_.clear();
    repository->committed_.clear();
    repository->admin_.clear();
  }
  r.failNextRead = r.failNextWrite = false;
}
