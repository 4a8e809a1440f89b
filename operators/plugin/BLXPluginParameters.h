// The own parameter component of an operator plug-in (component type 0),
// driven by a version table: each row names the stored versions it applies to
// and the behaviour settings of those versions; a version no row names is
// handled by the table's unknown-version policy (settings kept, oldest or head;
// assertion; trace lines; result). A plug-in declares its settings as a plain
// struct whose default values are the construction values, writes its table
// once as static data and derives its BLX<Op>Parameters from
// BLXPluginParameters<Settings>; the settings are then fields of the component.
#pragma once

#include <vector>

#include "BLXOperatorComponentParameters.h"
#include "BLXOperatorPluginExport.h"
#include "BLXVersionCondition.h"
#include "DRXGuid.h"
#include "DRXHostTypes.h"

// What the adaptation does with a stored version that no row of the table names.
struct BLXUnknownVersionPolicy {
  enum SettingsChoice {
    KeepSettings,    // leave the settings as they are
    OldestSettings,  // take the first row's settings
    HeadSettings     // take the settings of the head row
  };
  SettingsChoice settings = KeepSettings;
  // Reported to the product assertion hook when a source is given.
  const char* source = nullptr;
  int line = 0;
  // Lines written to the product trace journal before: 0 none; 2 "A version
  // problem found:" and "Stored version  = <v>"; 3 also "Current version = <head>".
  int traceLines = 0;
  // E_FAIL normally; S_OK for plug-ins whose adaptation accepts every version.
  HRESULT result = E_FAIL;

  // The two policies plug-ins take: accept a version the table does not know
  // and keep the settings, or refuse it, reported at source and line.
  static BLXUnknownVersionPolicy AcceptEvery() {
    BLXUnknownVersionPolicy policy;
    policy.result = S_OK;
    return policy;
  }
  static BLXUnknownVersionPolicy Refuse(const char* source, int line) {
    BLXUnknownVersionPolicy policy;
    policy.source = source;
    policy.line = line;
    return policy;
  }
};

template <class Settings>
struct BLXPluginVersionTable {
  struct Row {
    BLXVersionCondition versions;
    Settings settings;
  };
  const GUID* id;         // persisted identifier of the component (static data)
  short head;             // head version
  std::vector<Row> rows;  // first matching row wins; the first row holds the oldest settings
  BLXUnknownVersionPolicy unknown;
};

// Behaviour settings of plug-ins whose component has none.
struct BLXNoBehaviourSettings {};

class BLX_OPERATOR_PLUGIN_API BLXPluginParametersBase : public BLXOperatorComponentParameters {
 public:
  BLXPluginParametersBase(const GUID* id, short head, const BLXUnknownVersionPolicy& policy);
  ~BLXPluginParametersBase() override;

  const GUID& GetVersionId() const override;

  // Writes the version-problem lines to a local product trace journal: the
  // first two lines always, the third ("Current version = <head>") when lines is 3.
  static void WriteVersionProblem(short stored, short head, int lines);

 protected:
  short GetHeadVersion() const override { return head_; }
  // The row of GetVersion(), else the unknown-version policy.
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* own) override;
  // Applies the policy to GetVersion(); a plug-in with its own rules overrides it.
  virtual HRESULT AdaptUnknownVersion();

  // Sets the settings of the first row matching version; false when none matches.
  virtual bool ApplyRowOf(short version) = 0;
  virtual void ApplyOldestRow() = 0;
  virtual void ApplyHeadRow() = 0;

 private:
  const GUID* id_;
  short head_;
  BLXUnknownVersionPolicy policy_;
};

template <class Settings>
class BLXPluginParameters : public BLXPluginParametersBase, public Settings {
 public:
  using Table = BLXPluginVersionTable<Settings>;

  // table must be static data of the plug-in.
  explicit BLXPluginParameters(const Table& table)
      : BLXPluginParametersBase(table.id, table.head, table.unknown), table_(table) {}

  const Settings& GetBehaviour() const { return *this; }

 protected:
  bool ApplyRowOf(short version) override {
    for (const auto& row : table_.rows) {
      if (row.versions.Matches(version)) {
        static_cast<Settings&>(*this) = row.settings;
        return true;
      }
    }
    return false;
  }
  void ApplyOldestRow() override {
    if (!table_.rows.empty()) static_cast<Settings&>(*this) = table_.rows.front().settings;
  }
  void ApplyHeadRow() override { ApplyRowOf(-1); }

 private:
  const Table& table_;
};
