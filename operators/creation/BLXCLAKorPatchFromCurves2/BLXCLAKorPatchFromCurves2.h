// BLXCLAKorPatchFromCurves2: the patch-from-curves operator plug-in, second
// generation. It builds one face bounded by up to four edge bodies, each with
// its supports, through the kernel operator KorPatchFromCurves2, and reports
// the deviations reached along each edge and at each corner.
//
// Run: model cleared, PreRun; output, component and input checks (3, 4,
// Check()); edge and support bodies to containers (supports merged per edge,
// each entity once); edge 1 or 2 without container: 2; the kernel operator
// with the tolerances, approximation, deviation type and journaling; the
// consistency check (its codes mapped by BLXPatchFromCurves2MapConsistencyCode
// to 21-29 with their arguments, or 2); the settings of the build and
// make_result (edge deviations, alternative written back); the result-quality
// check (21 to 31); cell restructuring and the result body (6). The corner
// fields are written whenever the consistency check ran. PostRun and SetState
// on every path.
//
// Result fields read -1.0 (and the origin) until a run writes them; G2 edge
// deviations and T1 corner deviations read in percent.
#pragma once

#include "BLXCLAPatchFromCurves2.h"
#include "BLXOperatorPlugin.h"
#include "BLXPatchFromCurves2Parameters.h"
#include "BLXPluginModule.h"

class BLXCLAKorPatchFromCurves2 : public BLXOperatorPlugin<BLXCLAPatchFromCurves2, BLXPatchFromCurves2Parameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorPatchFromCurves2)
 public:
  BLXCLAKorPatchFromCurves2();
  ~BLXCLAKorPatchFromCurves2() override;

  int Run() override;

  double GetG0DeviationEdge(int index) override { return Edge(0, index); }
  double GetG1DeviationEdge(int index) override { return Edge(1, index); }
  double GetG2DeviationEdge(int index) override;
  double GetG3DeviationEdge(int index) override { return Edge(3, index); }
  DRXMathPoint GetG0DeviationPositionEdge(int index) override { return EdgePosition(0, index); }
  DRXMathPoint GetG1DeviationPositionEdge(int index) override { return EdgePosition(1, index); }
  DRXMathPoint GetG2DeviationPositionEdge(int index) override { return EdgePosition(2, index); }
  DRXMathPoint GetG3DeviationPositionEdge(int index) override { return EdgePosition(3, index); }
  double GetG0DeviationCorner(int index) override;
  double GetG1DeviationCorner(int index) override;
  double GetT1DeviationCorner(int index) override;
  DRXMathPoint GetPositionCorner(int index) override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  int BuildPatch();
  double Edge(int order, int index);
  DRXMathPoint EdgePosition(int order, int index);

  double edge_[4][4];  // [order G0..G3][edge]
  DRXMathPoint edgePosition_[4][4];
  double cornerG0_[4];
  double cornerG1_[4];
  double cornerT1_[4];
  DRXMathPoint cornerPosition_[4];
};
