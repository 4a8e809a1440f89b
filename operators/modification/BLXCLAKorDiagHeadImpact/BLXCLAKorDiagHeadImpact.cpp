// The head-impact diagnosis plug-in module: BLXCLAKorDiagHeadImpact and its
// run, served by CLSID_BLXFactoryAccessKorDiagHeadImpact.
#include "BLXCLAKorDiagHeadImpact.h"

#include <vector>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXDiagHeadImpactShells.h"
#include "BLXDiagnosisVertexValues.h"
#include "BLXIDiagHeadImpactOperator.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorGtHeadImpactOperator.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtResultNotPlain = 260;

// The faces of the shells of `container`, in order, each with `add`.
template <class Add>
void ForEachShellFace(const KorBtContainer* container, Add add) {
  // Members that are not shells, null members and null faces are passed over without a message.
  // All faces of one shell come in an unbroken run before the next shell starts, and Run relies on
  // that when it works out the inverted flag once per shell.
  for (KorCgEntity* member : *container)
    if (auto* shell = dynamic_cast<KorBrShell*>(member))
      for (std::size_t i = 0; i < shell->n_faces(); ++i)
        if (KorBrFace* face = shell->face(i)) add(shell, face);
}

// Separate or individual faces: only when the value list is not empty and
// the bodies give as many containers as there are values.
KorResult AddOtherSurfaces(BLXTopAdaptor& adaptor, const DRXListValBLXBody_var& bodies, const DRXRawColldouble& values,
                           const DRXRawCollint& flags, KorGtHeadImpactOperator& analysis, bool individual) {
  KorResult result;
  // Without values the bodies are not even converted; the untouched result counts as ok, so Run
  // carries on with the analysis.
  if (values.Size() < 1) return result;
  KorArray<KorBtContainer*> containers;
  result = adaptor.get_containers(bodies, containers, BLXTopAdaptor::PlaneMapAsHeld);
  // A count mismatch is not an error: the result is still ok here, so three bodies with two values
  // add no surface and the run can end with state 0.
  if (result.failed() || static_cast<int>(containers.size()) != values.Size()) return result;
  for (std::size_t i = 0; i < containers.size(); ++i) {
    // DRX lists are 1-based while the containers are 0-based, so container 0 takes value 1 and
    // flag 1. The inverting flag is 1 here, whereas IsShellInverted looks for -1.
    const int position = static_cast<int>(i) + 1;
    // A flag list shorter than the value list gives no flag: not inverted.
    const bool inverted = flags.IsValidPosition(position) && flags[position] == 1;
    // Every face of a body gets the same value and the same flag, however many shells the body
    // has.
    ForEachShellFace(containers[i], [&](KorBrShell*, KorBrFace* face) {
      if (individual)
        analysis.add_individual_surface(face, values[position], inverted);
      else
        analysis.add_separate_surface(face, values[position], inverted);
    });
  }
  return result;
}
}  // namespace

BLXCLAKorDiagHeadImpact::BLXCLAKorDiagHeadImpact() = default;

BLXCLAKorDiagHeadImpact::~BLXCLAKorDiagHeadImpact() = default;

HRESULT BLXCLAKorDiagHeadImpact::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters}, {DataMapping}, {OpaqueOperationBehaviour}});
}

int BLXCLAKorDiagHeadImpact::Run() {
  BeginRun();
  if (!GetObjectW()) return FinishRunWithoutPostRun(BLXOperatorState::UnusableInput);
  BLXTopAdaptor& adaptor = GetAdaptor();
  int state = BLXOperatorState::Success;
  KorBtContainer* container = nullptr;
  KorResult result = adaptor.get_container(GetObjectW(), container, BLXTopAdaptor::PlaneMapAsHeld);
  std::vector<KorScMesh*> meshes;
  if (result.ok() && container) {
    ScTesselationFactory tessellator(nullptr);
    tessellator.set_tesselation_by_absolute_tolerance(GetTolerance());
    if (GetLengthEnabled() && GetLength() > 0.0) tessellator.set_edge_length(GetLength());
    tessellator.set_normal_generation(true);
    tessellator.set_uv_attribute_generation(true);
    KorGtHeadImpactOperator analysis;
    analysis.set_curvature_radius(GetCurvatureRadius());
    analysis.set_ball_radius(GetRadius());
    analysis.set_curvature_range(-100.0, 100.0);
    analysis.set_mesh_tolerance(0.1);
    const DRXRawCollint flags = GetInvertNormalFlags();
    KorArray<Kor3dPoint> points;
    // The foot points are converted once, before the loop, because IsShellInverted goes through
    // them again for each shell.
    BLXConvert3d::PointArray(GetShellNormalFootPoints(), points);
    int ignored = 0;
    const KorBrShell* current = nullptr;
    bool inverted = false;
    ForEachShellFace(container, [&](KorBrShell* shell, KorBrFace* face) {
      // The foot point search projects points onto face after face, so it runs only when the shell
      // changes and its answer is kept for the other faces of that shell.
      if (shell != current) {
        current = shell;
        inverted = IsShellInverted(shell, points, flags);
      }
      KorScMesh* mesh = tessellator.tesselate_as_mesh(face);
      // A face without a mesh is left out of both the analysis and the result; the run goes on
      // with the remaining faces.
      if (!mesh) {
        ++ignored;
        return;
      }
      analysis.add_input_surface(face, mesh, inverted);
      // The order of this list fixes the order of the vertex values and of the counts: entry 1 of
      // the counts belongs to the first mesh, not to the first face, once a face has been ignored.
      meshes.push_back(mesh);
    });
    // State 21 does not end the run. The other bodies are still converted below, and a failure
    // there replaces 21 with the kernel failure state.
    if (meshes.empty()) {
      state = 21;
      SetErrorClassification(InputErrorClass);
    }
    // The count is reported only beside at least one mesh: one failed face of six gives 1, but six
    // failed faces give 0 together with state 21.
    SetNumberOfIgnoredFaces(meshes.empty() ? 0 : ignored);
    result = AddOtherSurfaces(adaptor, GetSeparateObjects(), GetSeparateParams(), GetInvertSeparateNormalFlags(),
                              analysis, false);
    if (result.ok())
      result = AddOtherSurfaces(adaptor, GetIndividualObjects(), GetIndividualParams(),
                                GetInvertIndividualNormalFlags(), analysis, true);
    // The analysis must come after all input, separate and individual surfaces have been added,
    // and it is skipped when there is no mesh to carry values.
    if (result.ok() && !meshes.empty()) result = analysis.perform_operation();
  }
  // With no mesh this stores empty lists. After a failure the outputs are not set here, since the
  // meshes may not carry finished values.
  if (result.ok()) {
    DRXRawColldouble values;
    DRXRawCollint counts;
    BLXCollectVertexValues(meshes, false, values, &counts);
    SetVertexCurvatures(values);
    SetVertexCurvaturesPerMesh(counts);
  }
  if (!result.ok()) state = BLXOperatorState::KernelFailure;
  return FinishRun(DeliverMeshes(meshes, state, kAtResultNotPlain));
}

BLX_PLUGIN_MODULE(BLXCLAKorDiagHeadImpact, BLXCLADiagHeadImpact, CLSID_BLXFactoryAccessKorDiagHeadImpact,
                  BLXIDiagHeadImpactOperator)
