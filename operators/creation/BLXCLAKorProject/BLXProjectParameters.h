// BLXProjectParameters: the project operator's own parameter component (head
// version 7) and its two localizations.
//   stored  CurveJournalType  UseIntermediateRoot  ReparamOnDomain3  Qualify  MergeWires  RefineOnDivide
//   0       1                 false                true              true     false       false
//   1..4    2..5              false                true              true     false       false
//   5       5                 true                 false             true     false       false
//   6       5                 true                 true              false    false       false
//   7, head 5                 true                 true              false    true        true
//   other   unchanged, assertion, E_FAIL
#pragma once

#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXProjectIdentifiers.def"
#undef DRX_GUID

struct BLXProjectBehaviour {
  int CurveJournalType = 5;
  bool UseIntermediateRoot = true;
  bool CurveReparametrizationOnDomain3 = true;
  bool QualifyCopyTargets = false;
  bool MergeSeparateWires = true;
  bool RefineOnDivideParameters = true;
};

class BLXProjectParameters : public BLXPluginParameters<BLXProjectBehaviour> {
 public:
  static constexpr short HeadVersion = 7;
  BLXProjectParameters();
  ~BLXProjectParameters() override;
  static const Table& VersionTable();
};

// Cell fusion type 1 from stored version 6 on (and the head), else 0.
BLXPluginApproximationLocalization* BLXMakeProjectApproximationLocalization();
// From version 2 on (and the head) the enabled switch is honoured and target
// qualifiers are inherited, before that the opposite; Bezier single cells off always.
BLXPluginCellRestructuringLocalization* BLXMakeProjectCellRestructuringLocalization();
