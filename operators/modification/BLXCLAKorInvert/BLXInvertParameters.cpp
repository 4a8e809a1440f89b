// The invert operator's own parameter component and its version table.
#include "BLXInvertParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXInvertIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 30;  // a stored version the table does not know
}  // namespace

const BLXInvertParameters::Table& BLXInvertParameters::VersionTable() {
  static const Table table = [] {
    BLXUnknownVersionPolicy policy = BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownVersion);
    policy.settings = BLXUnknownVersionPolicy::HeadSettings;
    policy.traceLines = 2;
    return Table{&GUID_BLXInvertParameters,
                 HeadVersion,
                 {{BLXVersionCondition::Only({0}), {0}}, {BLXVersionCondition::Only({1, -1}), {1}}},
                 policy};
  }();
  return table;
}

BLXInvertParameters::BLXInvertParameters() : BLXPluginParameters(VersionTable()) {}

BLXInvertParameters::~BLXInvertParameters() = default;
