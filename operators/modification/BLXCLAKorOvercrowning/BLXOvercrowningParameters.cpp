// The overcrowning operator's own parameter component, its version table and
// its data-mapping localization.
#include "BLXOvercrowningParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXOvercrowningIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtOvercrowningUnknownVersion = 30;  // a stored version the table does not know
}  // namespace

const BLXOvercrowningParameters::Table& BLXOvercrowningParameters::VersionTable() {
  static const Table table{&GUID_BLXOvercrowningParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0, 1}), {1}}, {BLXVersionCondition::Only({2, -1}), {0}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtOvercrowningUnknownVersion)};
  return table;
}

BLXOvercrowningParameters::BLXOvercrowningParameters() : BLXPluginParameters(VersionTable()) {}

BLXOvercrowningParameters::~BLXOvercrowningParameters() = default;
