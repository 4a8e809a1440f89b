// BLXGlobalSurfaceOffsetParameters: the global surface-offset operator's own
// parameter component (head version 2) with its two behaviour flags, set
// from the version stored in the model:
//   stored 0          OffsetAlgorithm4Enabled false, OffsetAlgorithm5Allowed false
//   stored 1          true, false
//   stored 2, head    true, true
//   any other         unchanged, assertion, E_FAIL (registration fails)
//
// BLXGlobalSurfaceOffsetApproximationMappingParametersLocalization: the
// localization of the approximation mapping, made at attachment with three
// values copied from the inputs then (the specific approximation flag, the
// result constraint, the approximation tolerance length). It acts only when
// the approximation mapping's stored version is 0 and the copied flag is set:
//   constraint 2   SetChangeTolerance(true), SetTolerance(length)
//   any other      SetApproximationMode(1), SetForceEnableTolerance(true),
//                  SetChangePrecision(true), SetPrecision(length)
// It answers S_OK in every case (E_FAIL only without a component).
#pragma once

#include "BLXApproximationMappingParameters.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXGlobalSurfaceOffsetIdentifiers.def"
#undef DRX_GUID

struct BLXGlobalSurfaceOffsetBehaviour {
  // The kernel is told offset algorithm 4; false after construction.
  unsigned char OffsetAlgorithm4Enabled = 0;
  // The kernel may be told algorithm 5 (environment WKTR19HF10GlobalOffset).
  unsigned char OffsetAlgorithm5Allowed = 0;
};

class BLXGlobalSurfaceOffsetParameters : public BLXPluginParameters<BLXGlobalSurfaceOffsetBehaviour> {
 public:
  static constexpr short HeadVersion = 2;

  BLXGlobalSurfaceOffsetParameters();
  ~BLXGlobalSurfaceOffsetParameters() override;

  static const Table& VersionTable();
};

class BLXGlobalSurfaceOffsetApproximationMappingParametersLocalization
    : public BLXApproximationMappingParametersLocalization {
 public:
  BLXGlobalSurfaceOffsetApproximationMappingParametersLocalization(bool specificApproximation, int resultConstraint,
                                                                   double toleranceLength);
  HRESULT Localize(BLXApproximationMappingParameters* component, const BLXOperatorComponentParameters* own) override;

 private:
  bool specific_;
  int constraint_;
  double tolerance_;
};
