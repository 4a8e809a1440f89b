// BLXCLAKorRefit: the refit operator plug-in. The faces of the object
// shells are refitted onto the supports along a projection direction, each
// face's surface replaced by the kernel refit's result, with boundary
// conditions from the continuities of the boundary edges the face's sides
// run along (BLXRefitSides.h). Without topology creation each object shell
// is first split into single-face shells in the result; with it, the first
// object body is copied whole and the new surfaces are exchanged into its
// shells keeping their topology (edge and vertex tolerance: the model
// resolution).
//
// Run: PreRun; output, component and input checks (3, 4, Check()); the
// objects, the supports and the boundary edges converted (any failure, no
// object or no support: 1); the shells copied or split into the result (a
// split that does not give one shell per face, a failed copy: 6); the
// approximation tolerance switched on: 21 (input error, catalogue
// "BLXCLAKorRefit"); per face: crop, refit, result quality (21..31), the
// surface into the face, the support deviation raised; a face whose refit
// has no surface result is skipped; any other failure 6; the exchange of a
// shell failing: 22; cell restructuring and the result body (6); PostRun and
// SetState.
//
// Projection: type 0 normal, type 1 along the view direction (a zero vector
// along x), type 2 along the direction of the projection curve or plane
// (BLXExtract3d::DirectionFromCurveOrPlane, its method from the component's
// DirectionFromCurveOrPlaneMethod flag, x when the body gives none).
#pragma once

#include "BLXCLARefit.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXRefitParameters.h"
#include "Kor3d.h"
#include "KorArray.h"

class KorBrShell;
class KorBtCopyFactory;
class KorCgEntity;
class KorGtRefitOperator;
class KorGtShellExchangeGeometryOperator;

class BLXCLAKorRefit : public BLXOperatorPlugin<BLXCLARefit, BLXRefitParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorRefit)
 public:
  // Operation-specific states (classification 1).
  static constexpr int kToleranceEnabled = 21;
  static constexpr int kExchangeFailed = 22;

  BLXCLAKorRefit();
  ~BLXCLAKorRefit() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  // The object shells into the result container, single-face shells as
  // copies, the others split: 0, 1 for a null container, 6 on failure.
  int SplitIntoResult(const KorArray<KorBtContainer*>& objects, KorBtCopyFactory& copier);
  Kor3dDirection ProjectionDirection(const BLXRefitParameters& own);
  // The faces of one shell refitted; the state.
  int RefitShell(KorBrShell* shell, KorGtRefitOperator& refit, KorGtShellExchangeGeometryOperator& exchange);

  KorArray<KorCgEntity*> boundaryEdges_;  // of the current run's model, not owned
};
