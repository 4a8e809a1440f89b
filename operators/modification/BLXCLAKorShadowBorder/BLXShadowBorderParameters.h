// BLXShadowBorderParameters: the shadow-border operator's own parameter
// component (head version 6) with its eight behaviour flags, set from the
// version stored in the model (1 true, 0 false):
//   stored   per face  wires  space  angle  reverse  qualify  head  close
//   0        1         0      1      0      0        1        0     0
//   1, 2     0         1      1      0      0        1        0     0
//   3        0         1      0      1      0        1        0     0
//   4        0         1      0      0      1        1        0     0
//   5        0         1      0      0      1        0        0     0
//   6, head  0         1      0      0      1        0        1     1
//   other    unchanged, assertion, E_FAIL (registration fails)
// The constructor gives the flags their head values. Where each flag acts is
// told in BLXShadowBorderComputation.h.
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXShadowBorderIdentifiers.def"
#undef DRX_GUID

struct BLXShadowBorderBehaviour {
  unsigned char ApproximateCurvesPerFace = 0;
  unsigned char ApproximateWires = 1;
  unsigned char SurfaceTraceAsSpaceCurves = 0;
  unsigned char ChainAngleLimit = 0;
  unsigned char ReverseDraftAngle = 1;
  unsigned char QualifyCopyTargets = 0;
  unsigned char HeadBehaviour = 1;
  unsigned char CloseWires = 1;
};

class BLXShadowBorderParameters : public BLXPluginParameters<BLXShadowBorderBehaviour> {
 public:
  static constexpr short HeadVersion = 6;

  BLXShadowBorderParameters();
  ~BLXShadowBorderParameters() override;

  static const Table& VersionTable();
};
