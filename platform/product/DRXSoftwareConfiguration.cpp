// Software configuration, topology context and operator journal.
#include "DRXSoftwareConfiguration.h"

// Stores component versions in a flat list in insertion order, searched linearly, with one entry
// per component. RegisterVersion keeps an existing entry while SetVersion overwrites it. The
// journal and the topology context each hold a counted reference on their configuration; links to
// journals are plain pointers, so the journal must outlive their use.
DRX_IMPLEMENT_CLASS(DRXSoftwareConfiguration, DRXBaseUnknown)

DRXSoftwareConfiguration::~DRXSoftwareConfiguration() = default;

// Tells a stored -1 from a missing entry, which GetVersion cannot.
bool DRXSoftwareConfiguration::HasVersion(const GUID& component) const noexcept {
  for (const auto& e : entries_)
    if (e.first == component) return true;
  return false;
}

short DRXSoftwareConfiguration::GetVersion(const GUID& component) const noexcept {
  for (const auto& e : entries_)
    if (e.first == component) return e.second;
  return -1;
}

bool DRXSoftwareConfiguration::RegisterVersion(const GUID& component, short version) {
  if (HasVersion(component)) return false;
  entries_.emplace_back(component, version);
  return true;
}

void DRXSoftwareConfiguration::SetVersion(const GUID& component, short version) {
  for (auto& e : entries_) {
    if (e.first == component) {
      // Replaced in place, so the entry keeps its position.
      e.second = version;
      return;
    }
  }
  entries_.emplace_back(component, version);
}

bool DRXSoftwareConfiguration::RemoveVersion(const GUID& component) noexcept {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == component) {
      // Later entries move up: after removing the second of three, the third answers to position
      // 2. The loop must end here because erase invalidates the iterator.
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

bool DRXSoftwareConfiguration::GetEntry(int position, GUID& component, short& version) const noexcept {
  // Positions start at 1, so 1 reads index 0; out of range, both outputs stay untouched.
  if (position < 1 || position > GetEntryCount()) return false;
  component = entries_[static_cast<std::size_t>(position - 1)].first;
  version = entries_[static_cast<std::size_t>(position - 1)].second;
  return true;
}

// ---- DRXCGMJournalList -----------------------------------------------------------------

DRXCGMJournalList::DRXCGMJournalList(DRXSoftwareConfiguration* configuration, DRXCGMJournalList* parent)
    : configuration_(configuration), parent_(parent) {
  // Balanced by the destructor; copying is deleted, so no second journal can release this
  // reference.
  if (configuration_) configuration_->AddRef();
}

DRXCGMJournalList::~DRXCGMJournalList() {
  if (configuration_) configuration_->Release();
}

// ---- DRXTopData ------------------------------------------------------------------------

DRXTopData::DRXTopData(DRXSoftwareConfiguration* configuration, DRXCGMJournalList* journal) : journal_(journal) {
  SetSoftwareConfiguration(configuration);
}

DRXTopData::DRXTopData(const DRXTopData& other) : journal_(other.journal_) {
  SetSoftwareConfiguration(other.configuration_);
}

DRXTopData& DRXTopData::operator=(const DRXTopData& other) {
  if (this != &other) {
    SetSoftwareConfiguration(other.configuration_);
    journal_ = other.journal_;
  }
  return *this;
}

DRXTopData::~DRXTopData() {
  SetSoftwareConfiguration(nullptr);
}

void DRXTopData::SetSoftwareConfiguration(DRXSoftwareConfiguration* configuration) {
  // Taking the new reference first keeps the object alive when it is set over itself.
  if (configuration) configuration->AddRef();
  if (configuration_) configuration_->Release();
  configuration_ = configuration;
}
