// The flat-region (disc) diagnosis plug-in module: BLXCLAKorDiagFlatRegionDisc
// and its run, served by CLSID_BLXFactoryAccessKorDiagFlatRegionDisc.
#include "BLXCLAKorDiagFlatRegionDisc.h"

#include <memory>
#include <vector>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXDiagFlatRegionDiscSurface.h"
#include "BLXDiagnosisVertexValues.h"
#include "BLXIDiagFlatRegionDiscOperator.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgSplineSurface.h"
#include "KorGtFlatRegionOperator.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtResultNotPlain = 230;
}  // namespace

BLXCLAKorDiagFlatRegionDisc::BLXCLAKorDiagFlatRegionDisc() = default;

BLXCLAKorDiagFlatRegionDisc::~BLXCLAKorDiagFlatRegionDisc() = default;

HRESULT BLXCLAKorDiagFlatRegionDisc::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters}, {DataMapping}, {OpaqueOperationBehaviour}});
}

// The checks are graded: a missing body is reported before the disc settings are looked at, and
// Analyse starts only when both are usable. A radius of 0 with a body set thus ends as 2, without
// a body as 1. FinishRun closes every path.
int BLXCLAKorDiagFlatRegionDisc::Run() {
  BeginRun();
  int state = BLXOperatorState::NoInput;
  if (GetShell()) state = Check() != BLXOperatorState::Success ? BLXOperatorState::UnusableInput : Analyse();
  return FinishRun(state);
}

// Failures are kept in result instead of returning early, so that every path reaches DeliverMeshes
// with whatever mesh exists.
int BLXCLAKorDiagFlatRegionDisc::Analyse() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  ScTesselationFactory tessellator(nullptr);
  tessellator.set_tesselation_by_isoparameter(GetIsoStepsU(), GetIsoStepsV());
  tessellator.set_normal_generation(true);
  tessellator.set_uv_attribute_generation(true);
  KorGtFlatRegionOperator analysis(0);
  analysis.set_flat_region_type(2);
  analysis.set_tolerated_deviation(GetDistance());

  KorBtContainer* container = nullptr;
  KorResult result = adaptor.get_container(GetShell(), container, BLXTopAdaptor::PlaneMapAsHeld);
  if (result.ok() && container) {
    // The faces are added without a mesh, because the values are wanted on the vertices of the
    // disc and not on the body.
    for (KorCgEntity* member : *container)
      if (auto* shell = dynamic_cast<KorBrShell*>(member))
        for (std::size_t i = 0; i < shell->n_faces(); ++i)
          if (KorBrFace* face = shell->face(i)) analysis.add_input_surface(face, nullptr);
  } else {
    result = KorResult(KorResult::Error, "the body cannot be converted");
  }

  const Kor3dPoint centre = BLXConvert3d::Point(GetDiscCenter());
  std::unique_ptr<KorCgBezierSurface> disc(
      BLXMakeFlatRegionDisc(centre, BLXConvert3d::Direction(GetDiscNormal()), GetDiscRadius()));
  KorScMesh* mesh = nullptr;
  // The disc may be null while result is still ok; mesh then stays null, and that alone turns the
  // state into a kernel failure further down.
  if (disc && result.ok()) {
    mesh = tessellator.tesselate_as_mesh(disc.get());
    if (!mesh) result = KorResult(KorResult::Error, "the disc cannot be tessellated");
  }
  if (mesh) {
    // The disc goes in after all faces and before the operation, which leaves its values on the
    // vertices of this mesh.
    analysis.set_input_disc(centre, GetDiscRadius(), mesh);
    result = analysis.perform_operation();
    if (result.ok()) {
      SetMaxDistance(analysis.get_max_distance());
      const Kor3dVector direction = analysis.get_minimal_curvature_direction();
      // A zero vector has no direction to normalise, so the direction output is then left as it
      // was.
      if (direction.sq_length() > 0.0) SetDirection(BLXConvert3d::Direction(Kor3dDirection(direction)));
      DRXRawColldouble values;
      // No per-mesh counts are requested, as there is just one mesh.
      BLXCollectVertexValues({mesh}, true, values, nullptr);
      SetVertexFlatAngles(values);
    }
  }
  disc.reset();
  int state = result.ok() && mesh ? BLXOperatorState::Success : BLXOperatorState::KernelFailure;
  // The mesh is handed over even when the analysis failed, because DeliverMeshes also disposes of
  // meshes that do not become the result.
  std::vector<KorScMesh*> meshes;
  if (mesh) meshes.push_back(mesh);
  return DeliverMeshes(meshes, state, kAtResultNotPlain);
}

BLX_PLUGIN_MODULE(BLXCLAKorDiagFlatRegionDisc, BLXCLADiagFlatRegionDisc, CLSID_BLXFactoryAccessKorDiagFlatRegionDisc,
                  BLXIDiagFlatRegionDiscOperator)
