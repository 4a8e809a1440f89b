// BLXCLAKorPatchFromCurves: the first-generation patch-from-curves operator
// plug-in. It builds one face from a body of two to four boundary curves
// through the kernel operator KorPatchFromCurves and reports the G0 to G3
// deviation reached along each edge with its position.
//
// Run: model cleared, PreRun; output, component and input checks (3, 4,
// Check()), each ending the run at once; the curves to a container (2); the
// consistency check (2); the kernel's settings and make_result (a failure: 5);
// cell restructuring and the result body (6); PostRun and SetState on every
// path. No result-quality check. The alternative is read, never written back.
// Edge indices of the result getters run 1 to 4; the fields read -1.0 (and
// the origin) until a successful run writes them; G2 reads in percent.
#pragma once

#include "BLXCLAPatchFromCurves.h"
#include "BLXOperatorPlugin.h"
#include "BLXPatchFromCurvesParameters.h"
#include "BLXPluginModule.h"

class BLXCLAKorPatchFromCurves : public BLXOperatorPlugin<BLXCLAPatchFromCurves, BLXPatchFromCurvesParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorPatchFromCurves)
 public:
  BLXCLAKorPatchFromCurves();
  ~BLXCLAKorPatchFromCurves() override;

  int Run() override;

  double GetG0DeviationEdge(int edge) override { return Value(0, edge); }
  double GetG1DeviationEdge(int edge) override { return Value(1, edge); }
  double GetG2DeviationEdge(int edge) override;
  double GetG3DeviationEdge(int edge) override { return Value(3, edge); }
  DRXMathPoint GetG0DeviationPositionEdge(int edge) override { return Position(0, edge); }
  DRXMathPoint GetG1DeviationPositionEdge(int edge) override { return Position(1, edge); }
  DRXMathPoint GetG2DeviationPositionEdge(int edge) override { return Position(2, edge); }
  DRXMathPoint GetG3DeviationPositionEdge(int edge) override { return Position(3, edge); }

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  int BuildPatch();
  double Value(int order, int edge);
  DRXMathPoint Position(int order, int edge);

  double deviation_[4][4];  // [order][edge - 1]
  DRXMathPoint position_[4][4];
};
