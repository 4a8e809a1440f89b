// BLXRefitParameters: the refit operator's own parameter component (head
// version 5) with its seven behaviour flags, set from the stored version:
//   stored   distribution first second classification extension copy direction
//   new obj  1            1     0      1              0         0    1
//   0, 1     0            0     0      0              1         1    0
//   2        1            1     0      1              1         1    0
//   3        1            1     0      1              0         1    0
//   4        1            1     0      1              0         0    0
//   5, head  1            1     0      1              0         0    1
//   other    unchanged, assertion, E_FAIL (registration fails)
// And the localization of its cell-restructuring mapping: the specialised
// operator instead of the generic one only for stored version 0 of this
// component.
#pragma once

#include "BLXOperatorComponentParametersLocalization.h"
#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXRefitIdentifiers.def"
#undef DRX_GUID

struct BLXRefitBehaviour {
  unsigned char ControlPointDistributionEnabled = 1;
  unsigned char TargetModelFirstFlag = 1;
  unsigned char TargetModelSecondFlag = 0;
  unsigned char ParameterClassificationEnabled = 1;
  unsigned char FixedDirectionTargetModelExtension = 0;
  // Second dependency option of the copies of the object containers.
  unsigned char CopyDependencyOption = 0;
  unsigned char DirectionFromCurveOrPlaneMethod = 1;
};

class BLXRefitParameters : public BLXPluginParameters<BLXRefitBehaviour> {
 public:
  static constexpr short HeadVersion = 5;

  BLXRefitParameters();
  ~BLXRefitParameters() override;

  static const Table& VersionTable();
};

class BLXRefitCellRestructuringMappingParametersLocalization
    : public BLXCellRestructuringMappingParametersLocalization {
 public:
  // Disables the specialised-instead-of-generic operator for stored version
  // -1 (head) or above 0 of `own`, enables it otherwise; 0 (E_FAIL without
  // a component or own component).
  HRESULT Localize(BLXCellRestructuringMappingParameters* component,
                   const BLXOperatorComponentParameters* own) override;
};
