// The dictionary of implementations.
#include "DRXDictionary.h"

#include <map>
#include <string>
#include <utility>

namespace {
using Key = std::pair<std::string, IID>;
// Never destroyed: static objects of any library may still look things up while
// the process ends.
std::map<Key, DRXCreator>& Entries() {
  static auto* entries = new std::map<Key, DRXCreator>;
  return *entries;
}
}  // namespace

bool DRXDictionary::Register(const char* typeName, const IID& iid, DRXCreator creator) noexcept {
  if (!typeName || !*typeName || !creator) return false;
  try {
    return Entries().emplace(Key(typeName, iid), creator).second;
  } catch (...) {
    return false;
  }
}

DRXCreator DRXDictionary::Lookup(const char* typeName, const IID& iid) noexcept {
  if (!typeName) return nullptr;
  try {
    auto& entries = Entries();
    auto it = entries.find(Key(typeName, iid));
    return it == entries.end() ? nullptr : it->second;
  } catch (...) {
    return nullptr;
  }
}

int DRXDictionary::Count() noexcept {
  return static_cast<int>(Entries().size());
}
