// BLXCLAKorDiagFlatRegionDisc: the flat-region diagnosis under a flat disc.
// The kernel's flat-region analysis (type 2) projects every vertex of the
// tessellated disc onto the body's faces; the outputs are the largest
// projection distance, the direction of least curvature under the disc's
// centre and the absolute value on every disc vertex; the result body is
// the disc mesh.
//
// Run: PreRun; no body: 1; a disc that cannot be built (radius not above 0
// or not finite, centre or normal not finite or null, fewer than 1
// isoparametric step in u or v): 2, before any analysis (it would otherwise
// end as 6 through an empty result); the body to a container (5 on failure);
// the disc surface (BLXDiagFlatRegionDiscSurface.h), tessellated by
// isoparameters (5 when no mesh); the analysis (5 on failure); the outputs;
// the disc mesh to the result container (deleted on failure); the result
// body (6). PostRun on every path.
#pragma once

#include "BLXCLADiagFlatRegionDisc.h"
#include "BLXDiagFlatRegionDiscParameters.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"

class BLXCLAKorDiagFlatRegionDisc
    : public BLXOperatorPlugin<BLXCLADiagFlatRegionDisc, BLXDiagFlatRegionDiscParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorDiagFlatRegionDisc)
 public:
  BLXCLAKorDiagFlatRegionDisc();
  ~BLXCLAKorDiagFlatRegionDisc() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  int Analyse();
};
