// The flat-region (shell) diagnosis plug-in module: BLXCLAKorDiagFlatRegionShell
// and its run, served by CLSID_BLXFactoryAccessKorDiagFlatRegionShell.
#include "BLXCLAKorDiagFlatRegionShell.h"

#include <vector>

#include "BLXAssertion.h"
#include "BLXDiagFlatRegionShellTolerance.h"
#include "BLXDiagnosisVertexValues.h"
#include "BLXIDiagFlatRegionShellOperator.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorGtFlatRegionOperator.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtResultNotPlain = 190;
}  // namespace

BLXCLAKorDiagFlatRegionShell::BLXCLAKorDiagFlatRegionShell() = default;

BLXCLAKorDiagFlatRegionShell::~BLXCLAKorDiagFlatRegionShell() = default;

HRESULT BLXCLAKorDiagFlatRegionShell::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters}, {DataMapping}, {OpaqueOperationBehaviour}});
}

// Conversion, tessellation and analysis follow one another, and the meshes are collected on the
// way. The analysis writes its values onto these same meshes, which are then read for the outputs
// and delivered as the result.
int BLXCLAKorDiagFlatRegionShell::Run() {
  BeginRun();
  if (!GetShell()) return FinishRun(BLXOperatorState::NoInput);
  BLXTopAdaptor& adaptor = GetAdaptor();
  int state = BLXOperatorState::Success;
  KorBtContainer* container = nullptr;
  KorResult result = adaptor.get_container(GetShell(), container, BLXTopAdaptor::PlaneMapAsHeld);
  std::vector<KorScMesh*> meshes;
  if (result.ok() && container) {
    const int type = static_cast<int>(GetFlatRegionType());
    ScTesselationFactory tessellator(nullptr);
    tessellator.set_tesselation_by_absolute_tolerance(GetTolerance());
    // The edge length limit applies only when it is both enabled and positive; otherwise the
    // tolerance alone controls the meshes.
    if (GetTesselationLengthEnabled() && GetTesselationLength() > 0.0)
      tessellator.set_edge_length(GetTesselationLength());
    if (type == 0) tessellator.set_normal_generation(true);
    tessellator.set_uv_attribute_generation(true);
    const double d = GetDistance(), L = GetLength();
    KorGtFlatRegionOperator analysis(0);
    // The operator's types are not the kernel's: 1 becomes 0, while 0 and 2 both become 1. Type 0
    // differs from type 2 only in the normals requested above.
    analysis.set_flat_region_type(type == 1 ? 0 : 1);
    analysis.set_curvature_radius(d);
    analysis.set_ball_radius(L * 0.5);
    // With L = 100 and d = 1 the ball radius is 50, the arc radius 10004 / 8 = 1250.5 and the
    // tolerance about 0.0008.
    analysis.set_zero_curvature_tolerance(BLXFlatRegionZeroCurvatureTolerance(L, d));
    int ignored = 0;
    for (KorCgEntity* member : *container) {
      auto* shell = dynamic_cast<KorBrShell*>(member);
      if (!shell) continue;
      for (std::size_t i = 0; i < shell->n_faces(); ++i) {
        KorBrFace* face = shell->face(i);
        if (!face) continue;
        KorScMesh* mesh = tessellator.tesselate_as_mesh(face);
        // A face that cannot be tessellated is counted and left out of the analysis; the remaining
        // faces still give a result.
        if (!mesh) {
          ++ignored;
          continue;
        }
        analysis.add_input_surface(face, mesh);
        meshes.push_back(mesh);
      }
    }
    // This is a state of its own and not a kernel failure: result stays ok, and the analysis is
    // skipped.
    if (meshes.empty()) {
      state = 21;
      SetErrorClassification(InputErrorClass);
    }
    // The count is reported only beside at least one mesh. When all six faces of a cube are
    // refused, the output is 0 and not 6.
    SetNumberOfIgnoredFaces(meshes.empty() ? 0 : ignored);
    if (!meshes.empty()) result = analysis.perform_operation();
  }
  if (result.ok()) {
    DRXRawColldouble values;
    DRXRawCollint counts;
    // The values of all meshes stand in one list; the counts tell where each mesh's part ends.
    BLXCollectVertexValues(meshes, true, values, &counts);
    SetVertexFlatAngles(values);
    SetVertexFlatAnglesPerMesh(counts);
  }
  // A kernel failure takes precedence over the state set so far, and it makes DeliverMeshes drop
  // the meshes.
  if (!result.ok()) state = BLXOperatorState::KernelFailure;
  return FinishRun(DeliverMeshes(meshes, state, kAtResultNotPlain));
}

BLX_PLUGIN_MODULE(BLXCLAKorDiagFlatRegionShell, BLXCLADiagFlatRegionShell, CLSID_BLXFactoryAccessKorDiagFlatRegionShell,
                  BLXIDiagFlatRegionShellOperator)
