// The single-cell operator's own component, its localization and its journal.
#include "BLXSingleCellParameters.h"

// Defines the identifiers that the header only declares from the same list, then supplies the
// version table, the cell-restructuring localization and the journal that passes kernel text on to
// the trace journal.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXSingleCellIdentifiers.def"
#undef DRX_GUID

const BLXSingleCellParameters::Table& BLXSingleCellParameters::VersionTable() {
  BLXUnknownVersionPolicy every;
  // A stored version the table does not know is answered with S_OK, so it is accepted.
  every.result = S_OK;
  static const Table table{&GUID_BLXSingleCellParameters, 0, {{BLXVersionCondition::Any(), {}}}, every};
  return table;
}

BLXSingleCellParameters::BLXSingleCellParameters() : BLXPluginParameters(VersionTable()) {}
BLXSingleCellParameters::~BLXSingleCellParameters() = default;

BLXPluginCellRestructuringLocalization* BLXMakeSingleCellCellRestructuringLocalization() {
  return BLXPluginCellRestructuringLocalization::Make(
      {{BLXVersionCondition::Any(),
        [](BLXCellRestructuringMappingParameters& c) { c.DisableUsageOfBezierSingleCellMode(); }}});
}

BLXSingleCellJournal::BLXSingleCellJournal() = default;
BLXSingleCellJournal::~BLXSingleCellJournal() = default;

void BLXSingleCellJournal::flush() {
  // The base must be named: a plain flush() would call this override again without end.
  BLXTraceJournal::flush();
}

void BLXSingleCellJournal::append_to_journal(const KorString& text) {
  BLXTraceJournal::append_to_journal(text.c_str());
}
