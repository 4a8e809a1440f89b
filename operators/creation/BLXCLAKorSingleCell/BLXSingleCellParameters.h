// BLXSingleCellParameters: the single-cell operator's own parameter component
// (head version 0, no behaviour settings; every version accepted), its
// cell-restructuring localization (the Bezier single-cell mode off for every
// version), and BLXSingleCellJournal: a kernel journal whose text goes to the
// product trace journal.
#pragma once

#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"
#include "BLXTraceJournal.h"
#include "KorJournal.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXSingleCellIdentifiers.def"
#undef DRX_GUID

class BLXSingleCellParameters : public BLXPluginParameters<BLXNoBehaviourSettings> {
 public:
  BLXSingleCellParameters();
  ~BLXSingleCellParameters() override;
  static const Table& VersionTable();
};

BLXPluginCellRestructuringLocalization* BLXMakeSingleCellCellRestructuringLocalization();

// Flush flushes the trace journal; text output hands the text to the trace
// journal's append_to_journal; precision and width are the kernel journal's.
class BLXSingleCellJournal : public KorJournal, public BLXTraceJournal {
 public:
  BLXSingleCellJournal();
  ~BLXSingleCellJournal() override;
  void flush() override;
  void append_to_journal(const KorString& text) override;
  using BLXTraceJournal::append_to_journal;
};
