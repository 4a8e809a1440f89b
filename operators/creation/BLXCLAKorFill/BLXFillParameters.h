// BLXFillParameters: the fill operator's own parameter component (head
// version 7), with its behaviour settings by stored version:
//   stored   journal  shell topology,   continuity positions,  version 5  version 6  qualify copy
//                     target qualifier  check reference                              targets
//   0        2        false             false                  false      false      true
//   1        2        true              false                  false      false      true
//   2, 3     3        true              false                  false      false      true
//   4        3        true              true                   false      false      true
//   5        3        true              true                   true       false      true
//   6        3        true              true                   true       true       true
//   7, head  3        true              true                   true       true       false
// A stored version above the head first writes the three version-problem
// lines to the trace journal. A version outside -1..7 writes the first two,
// raises a soft assertion and leaves the journal type 0 (the run then stops
// with state 4); its booleans are true except where the version lies below
// the version that turns them on (shell topology and target qualifier:
// anything but 0; qualify copy targets: below 7). The adaptation answers
// success in every case.
//
// The approximation localization sets the cell fusion type 1 for stored
// versions 7 and the head, 0 for 0 to 6. The cell-restructuring localization
// enables the specialised operator and the ignoring of the enabled switch for
// stored versions 0 and 1, disables both for every other version, then
// disables the Bezier single-cell mode in every case.
#pragma once

#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXFillIdentifiers.def"
#undef DRX_GUID

struct BLXFillBehaviour {
  int SurfaceJournalType = 0;
  bool RecognizeShellTopology = true;
  bool UseTargetQualifierForFaceCreation = true;
  bool UseContinuityPositions = true;
  bool CheckReferenceInput = true;
  bool BehaviourOfVersion5 = true;
  bool BehaviourOfVersion6 = true;
  bool QualifyCopyTargets = false;
};

class BLXFillParameters : public BLXPluginParameters<BLXFillBehaviour> {
 public:
  static constexpr short HeadVersion = 7;

  BLXFillParameters();
  ~BLXFillParameters() override;

  static const Table& VersionTable();
  // The whole adaptation for a stored version (lines, assertion, settings);
  // always S_OK.
  static HRESULT AdaptTo(short stored, BLXFillBehaviour& settings);

 protected:
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* own) override;
};

BLXPluginApproximationLocalization* BLXMakeFillApproximationLocalization();
BLXPluginCellRestructuringLocalization* BLXMakeFillCellRestructuringLocalization();
