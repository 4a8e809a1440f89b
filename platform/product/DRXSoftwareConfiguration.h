// The software configuration of a model, its topology context and operator
// journal: DRXSoftwareConfiguration, DRXTopData, DRXCGMJournalList.
//
// A software configuration keeps, per component identifier, the algorithm
// version under which the component was first used in the model, in the order
// the entries were made.
#pragma once

#include <utility>
#include <vector>

#include "BLXProductServicesExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXGuid.h"
#include "DRXString.h"

class BLX_PRODUCT_SERVICES_API DRXSoftwareConfiguration : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXSoftwareConfiguration)
 public:
  DRXSoftwareConfiguration() = default;
  ~DRXSoftwareConfiguration() override;

  bool HasVersion(const GUID& component) const noexcept;
  // The stored version, or -1 when the configuration holds none.
  short GetVersion(const GUID& component) const noexcept;
  // Stores `version` only when the configuration holds none for the component;
  // true when it was stored.
  bool RegisterVersion(const GUID& component, short version);
  // Stores or replaces the version (used to preset a model's configuration).
  void SetVersion(const GUID& component, short version);
  bool RemoveVersion(const GUID& component) noexcept;
  int GetEntryCount() const noexcept { return static_cast<int>(entries_.size()); }
  // Entry 1 .. GetEntryCount(); false outside.
  bool GetEntry(int position, GUID& component, short& version) const noexcept;

 private:
  std::vector<std::pair<GUID, short>> entries_;
};

// Operator journal: the record of an operation, bound to a configuration and
// possibly to a parent journal. It keeps one reference on its configuration.
class BLX_PRODUCT_SERVICES_API DRXCGMJournalList {
 public:
  explicit DRXCGMJournalList(DRXSoftwareConfiguration* configuration = nullptr, DRXCGMJournalList* parent = nullptr);
  ~DRXCGMJournalList();
  DRXCGMJournalList(const DRXCGMJournalList&) = delete;
  DRXCGMJournalList& operator=(const DRXCGMJournalList&) = delete;

  DRXSoftwareConfiguration* GetConfiguration() const noexcept { return configuration_; }
  DRXCGMJournalList* GetParent() const noexcept { return parent_; }
  void AddItem(const DRXString& item) { items_.Append(item); }
  int GetItemCount() const noexcept { return items_.Size(); }
  const DRXListValDRXString& GetItems() const noexcept { return items_; }

 private:
  DRXSoftwareConfiguration* configuration_;
  DRXCGMJournalList* parent_;  // not owned
  DRXListValDRXString items_;
};

// Topology context of an operation: a software configuration (one reference
// kept) and a journal (not owned).
class BLX_PRODUCT_SERVICES_API DRXTopData {
 public:
  explicit DRXTopData(DRXSoftwareConfiguration* configuration = nullptr, DRXCGMJournalList* journal = nullptr);
  DRXTopData(const DRXTopData& other);
  DRXTopData& operator=(const DRXTopData& other);
  ~DRXTopData();

  DRXSoftwareConfiguration* GetSoftwareConfiguration() const noexcept { return configuration_; }
  void SetSoftwareConfiguration(DRXSoftwareConfiguration* configuration);
  DRXCGMJournalList* GetJournal() const noexcept { return journal_; }
  void SetJournal(DRXCGMJournalList* journal) noexcept { journal_ = journal; }

 private:
  DRXSoftwareConfiguration* configuration_ = nullptr;
  DRXCGMJournalList* journal_ = nullptr;
};
